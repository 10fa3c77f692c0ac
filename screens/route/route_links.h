#pragma once
// What the route screens (route progress, route information and the route
// comparison panel) reach outside themselves: the route planner and its
// settings, the guidance service and its settings, positioning, the
// interchange links of the search module, the message boxes, the status
// broadcasts and the chapter events.
//
// The program installs nothing: ProgramRouteScreenLinks is used unless a
// test puts its own links in place. Every call of the base class has a
// harmless answer, so a fake overrides only what it needs.
//
// The current course and the UI settings are read and written directly
// (their singletons): they are plain records on the main thread.
#include <cstdint>
#include <string>

#include "foundation/coords.h"
#include "settings/route_point_set.h"

// What the route screens show of one planned or guided route.
struct RouteScreenSummary {
    int32_t lengthM = -1;   // -1: no route
    int32_t timeS = -1;
    int32_t toll[6] = {-1, -1, -1, -1, -1, -1};  // by vehicle class
    std::u16string mainRoads[3];
};

class RouteScreenLinks {
public:
    virtual ~RouteScreenLinks() = default;

    // ---- route planner
    virtual int PlanRoute(const RouteRequest& request, int fullRange) { (void)request, (void)fullRange; return 0; }
    virtual int DoReRoute(const RouteRequest& request, int type) { (void)request, (void)type; return 0; }
    // 1 done, -700 failed, -701 or 0 still waiting.
    virtual int GetRouteStatus() { return 0; }
    // The planner's last error (-624 no road at the start, -625 at the goal).
    virtual int32_t LastRouteError() { return 0; }
    virtual int CheckGoalRoad(const MapPoint& goal) { (void)goal; return 1; }
    virtual void BFreeAllRouteResults() {}
    virtual int AddDetourLinks(int n, const int32_t* ids) { (void)ids; return n; }
    virtual int AddAvoidLinks(int n, const int32_t* ids) { (void)ids; return n; }
    virtual void RestoreAllLinkSets() {}
    virtual void ClearAllLinkSets() {}
    virtual int SelectAADSlot(int slot) { (void)slot; return -1; }
    virtual int GetRouteLinkCount() { return 0; }
    // The process-wide route request the drive screens re-plan with.
    virtual RouteRequest LoadRouteRequest() { return m_request; }
    virtual void StoreRouteRequest(const RouteRequest& request) { m_request = request; }

    // ---- guidance
    // 1 started; anything else failed.
    virtual int DoSimpleGathering() { return 1; }
    virtual int IsGatheringIdle() { return 1; }
    virtual void SetReRouteState(int32_t state) { (void)state; }
    virtual void SetPendingNotice(int32_t value) { (void)value; }
    virtual void StopGuidance() {}
    virtual void ClearGuideRoute() {}
    // 1, or -1 when the slot holds no gathered route.
    virtual int SetGuideRouteSlot(int slot) { (void)slot; return -1; }
    virtual void ClearRouteSlots() {}
    // 1 when gathered route slot n can be guided.
    virtual int IsRouteSlotReady(int slot) { (void)slot; return 0; }
    virtual void StartGuidance() {}
    // "\Guide.dat": 1 when saved.
    virtual int SaveGuideData() { return 0; }
    // 1 while guidance runs on a route.
    virtual int IsGuiding() { return 0; }
    // The route's link ids ahead of the car over limitM (none when not
    // guiding); the number written, at most max.
    virtual int RouteLinksAhead(int32_t limitM, int32_t* ids, int max) { (void)limitM, (void)ids, (void)max; return 0; }
    // The code of the next route point of guidance (302..317 a via point,
    // 318 the goal).
    virtual int32_t NextRoutePointCode() { return 0; }
    // The distance driven on the guided route.
    virtual int32_t DrivenDistanceM() { return 0; }
    // The summary of gathered route slot n, or of the guided route.
    virtual int SlotSummary(int slot, RouteScreenSummary* out) { (void)slot, (void)out; return 0; }
    virtual int GuidedSummary(RouteScreenSummary* out) { (void)out; return 0; }

    // ---- positioning
    virtual MapPoint CurrentPosition() { return {}; }
    virtual int32_t SpeedKmh() { return 0; }
    // 1 while the receiver gives a valid fix.
    virtual int FixValid() { return 0; }
    // Without a valid fix the course's start point becomes the GPS
    // settings' current position (under their lock).
    virtual void UseCourseStartAsPosition() {}
    // The map point under a screen point of the last frame; 0 without one.
    virtual int ScreenToMap(int32_t x, int32_t y, MapPoint* out) { (void)x, (void)y, (void)out; return 0; }
    virtual void ResetRouteMatch() {}

    // ---- search: the links of the interchange nearest to a point (entry
    // flag 1: the links entering the motorway); the count, at most max.
    virtual int NearestICLinks(const MapPoint& point, int entry, int32_t* ids, int max) {
        (void)point, (void)entry, (void)ids, (void)max;
        return 0;
    }

    // ---- shell
    virtual void BroadcastStatus(int32_t code, int32_t value) { (void)code, (void)value; }
    // The chapter message box with a text of table 2 (result bits of the
    // chapter message box; nobody to ask: the time-out).
    virtual uint32_t ShowMessage(int type, int textId, int timeoutMs) { (void)type, (void)textId, (void)timeoutMs; return 0x1000; }
    virtual bool MessageBoxOpen() { return false; }
    virtual void PostChapterEvent(int event) { (void)event; }
    virtual bool CompanionMode() { return false; }
    virtual int32_t DeferredRouteAction() { return 0; }
    virtual void ClearDeferredRouteAction() {}
    virtual int StartGuidanceWithRoute(int routeIndex) { (void)routeIndex; return 0; }
    virtual void EndGuidanceAndClearCourse(int flag) { (void)flag; }
    // Route results, route slots, re-route state and pending notice cleared.
    virtual void ClearRouteAndGuideState() {}
    virtual void PlayTouchCancel() {}
    // The remote-control selection flag that lets "BMSG_RMC_SEL" act.
    virtual bool RemoteSelectionAllowed() { return false; }
    virtual std::u16string AreaNameOfPoint(const MapPoint& point) { (void)point; return {}; }
    virtual void SaveCourse() {}
    // A UI text of a text table; empty without one.
    virtual std::u16string Text(int table, int textId) { (void)table, (void)textId; return {}; }

private:
    RouteRequest m_request;
};

void SetRouteScreenLinks(RouteScreenLinks* links);
RouteScreenLinks& GetRouteScreenLinks();
RouteScreenLinks& ProgramRouteScreenLinks();
