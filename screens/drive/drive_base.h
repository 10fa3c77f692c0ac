#pragma once
// The base of the driving screens: what every driving screen needs while
// guidance runs. The subclasses call these steps from their 150 ms update:
// whether the route must be planned again (off the route for 5 s, or the
// periodic traffic re-route), the background alternative route and its
// follow-up, the adoption of a finished route and the end of guidance at
// the destination.
//
// What the steps reach of guidance, positioning, the route planner and the
// course goes through DriveRouteLinks: the program's links, or a test's.
//
// Beyond the design:
// - "off the route for 5000 ms" is timed from the screen's own off-route
//   start tick (the first check that saw the flag), not from positioning's
//   tunnel-prediction time;
// - a traffic re-route time of 0 minutes means off;
// - TakeRouteResult checks the new route slot before it stops guidance and
//   keeps the old route when the slot cannot be guided;
// - the route's links ahead are taken from a locked copy, and the current
//   link index is checked against it;
// - the via slots of the request that the course leaves empty are zeroed;
// - every tick comparison is an unsigned difference (the tick wraps);
// - the blocking re-route is an update state with a deadline (StepReroute);
//   a screen left while it runs stops the planner and records the failure;
// - every re-route of update state 4 ends with status 7, also when the
//   planner refused or failed it, its deadline passed, the route could not
//   be taken or the screen was left: the other programs always hear the
//   end of what status 6 began.
#include <cstdint>

#include "foundation/coords.h"
#include "settings/route_point_set.h"
#include "shell/chapter_base.h"
#include "shell/lcode_block.h"
#include "shell/route_course_helpers.h"

// Re-route decisions (CheckReroute).
inline constexpr int32_t kRerouteOffRoute = 1;
inline constexpr int32_t kRerouteTraffic = 2;
inline constexpr int32_t kRerouteAlternativeDropped = 3;
inline constexpr int32_t kRerouteArrived = 4;
inline constexpr int32_t kRerouteNothing = 5;

// Re-route states of the guidance settings.
inline constexpr int32_t kReRouteIdle = 0;
inline constexpr int32_t kReRouteBackground = 1;
inline constexpr int32_t kReRouteGathering = 2;
inline constexpr int32_t kReRouteOffered = 3;
inline constexpr int32_t kReRouteStopped = 4;

// Route planner answers.
inline constexpr int kRouteDone = 1;
inline constexpr int kRouteFailed = -700;
inline constexpr int kRouteBusy = -701;

inline constexpr uint32_t kOffRouteHoldMs = 5000;
inline constexpr uint32_t kAlternativeMinMs = 60000;
inline constexpr uint32_t kAlternativeSpacingMs = 5000;
inline constexpr int32_t kEnoughDistanceM = 2000;
inline constexpr int32_t kEnoughTimeS = 300;
inline constexpr int32_t kDetourAheadM = 20000;
inline constexpr int kMaxDetourLinks = 4096;
// The route planner states in which the alternative search may start.
inline constexpr int32_t kPlannerStateIdleA = 16384;
inline constexpr int32_t kPlannerStateIdleB = 4096;
// How long a re-route may take before the screen stops it and reports it.
inline constexpr uint32_t kRerouteDeadlineMs = 60000;

// One course point as the request takes it.
struct DriveCoursePoint {
    int32_t valid = 0;
    int32_t positionType = 0;   // 1 interchange entry, 2 interchange exit
    int32_t regionCheck = 0;
    MapPoint position;
};
struct DriveCourse {
    DriveCoursePoint start;
    DriveCoursePoint via[kRouteRequestMaxVia];
    int32_t viaCount = 0;
    DriveCoursePoint goal;
};

class DriveRouteLinks {
public:
    virtual ~DriveRouteLinks() = default;
    // ---- guidance settings and service
    virtual int GuidanceHold() { return 0; }
    virtual int OffRouteFlag() { return 0; }
    virtual int ArrivalFlag() { return 0; }
    virtual int32_t GuidanceState() { return 0; }
    virtual int32_t ReRouteState() { return 0; }
    virtual void SetReRouteState(int32_t state) { (void)state; }
    virtual void SetPendingNotice(int32_t value) { (void)value; }
    virtual int StampRerouteCheck(int flag) { (void)flag; return 0; }
    // 1 on a route link, 0 off, -1 unknown.
    virtual int IsOnRouteLink() { return 0; }
    // Back on route 0 with the progress kept (progress block saved, route 0
    // adopted, block restored, progress timer reset, course progress copied).
    virtual void ResumeRouteZero() {}
    virtual uint32_t LastAlternativeTick() { return 0; }
    virtual uint32_t GuideElapsedMs() { return 0; }
    virtual int32_t RemainingDistanceM() { return 0; }
    virtual int32_t RemainingTimeS() { return 0; }
    virtual int32_t CurrentRouteOption() { return 0; }
    // The route's link ids from the current link up to and including the
    // first whose distance from it exceeds limitM, from one locked copy
    // with the current index checked; the number written (at most max).
    virtual int RouteLinksAhead(int32_t limitM, int32_t* ids, int max) { (void)limitM, (void)ids, (void)max; return 0; }
    virtual int CheckAlternativePassed() { return 0; }
    virtual int DoSimpleGathering() { return 0; }
    virtual int IsGatheringIdle() { return 1; }
    virtual int CheckAlternativeRoute() { return 0; }
    virtual int CheckRouteContinuity(int slot) { (void)slot; return -1; }
    virtual int AlternativeHeld() { return 0; }
    // Updates and answers the distance driven past the alternative's branch.
    virtual int32_t BranchPassedDistanceM() { return 0; }
    virtual uint32_t AlternativeCheckStamp() { return 0; }
    virtual void SetAlternativeCheckStamp(uint32_t tick) { (void)tick; }
    virtual int32_t IncrementOffRouteCount() { return 0; }
    virtual void ResetOffRouteCount() {}
    virtual int32_t RouteProgress() { return 0; }
    virtual void StopGuidance() {}
    virtual void ClearGuideRoute() {}
    virtual int SetGuideRouteSlot(int slot) { (void)slot; return -1; }
    // 1 when route slot n holds a route guidance can take.
    virtual int IsRouteSlotReady(int slot) { (void)slot; return 0; }
    virtual void StartGuidance() {}
    virtual void ClearRouteSlots() {}
    virtual int SaveGuideData() { return 0; }
    virtual void ResetTripInfo(int flag) { (void)flag; }
    virtual void PushVoiceId(int32_t id) { (void)id; }
    virtual void PlayRerouteVoice() {}
    virtual void EndGuidanceAndClearCourse() {}
    virtual void ClearRouteAndGuideState() {}
    // ---- positioning
    virtual int32_t MatchState() { return 0; }
    virtual int32_t MatchRoadClass() { return 0; }
    virtual MapPoint MatchedPosition() { return {}; }
    virtual void ResetRouteMatch() {}
    // ---- route planner
    virtual int SumRouteResults() { return 0; }
    virtual int32_t PlannerState() { return 0; }
    virtual int32_t SinceLastRouteMs() { return -1; }
    virtual int DoReRoute(const RouteRequest& request, int type) { (void)request, (void)type; return 0; }
    virtual int GetRouteStatus() { return 0; }
    virtual int GetRouteLinkCount() { return 0; }
    virtual void BFreeAllRouteResults() {}
    virtual void SetStopFlag(int flag) { (void)flag; }
    virtual void RestoreAllLinkSets() {}
    virtual void ClearAllLinkSets() {}
    virtual void SelectAADSlot(int slot) { (void)slot; }
    virtual void ClearDetourLinks() {}
    virtual void AddDetourLinks(int n, const int32_t* ids) { (void)n, (void)ids; }
    virtual int NearestICLinks(const MapPoint& point, int exitSide, int32_t* ids, int max) {
        (void)point, (void)exitSide, (void)ids, (void)max;
        return 0;
    }
    // ---- settings and course
    virtual int32_t TpegAutoReroute() { return 0; }
    virtual int32_t RouteWithAlternative() { return 0; }
    virtual int32_t TpegAutoRerouteMinutes() { return 0; }
    virtual int TrafficYear() { return 0; }
    virtual void CopyRouteOptions(RouteRequest* request) { (void)request; }
    virtual DriveCourse Course() { return {}; }
    virtual int32_t CourseTrafficWord() { return 0; }
    virtual void SetCourseState(int32_t state) { (void)state; }
    // Step 5 of the adoption: the request and progress into the course,
    // the course's last-routed copy, the course saved.
    virtual void StoreRoutedCourse(const RouteRequest& request, int32_t progress) { (void)request, (void)progress; }
    // The program's route request (the drive screens re-plan with it).
    virtual RouteRequest GlobalRouteRequest() { return {}; }
    // ---- other programs
    virtual void BroadcastStatus(int32_t code, int32_t value) { (void)code, (void)value; }
};

// The periodic services of one tick (mode 0 driving, 1 route simulation):
// 1 when a new position came: the drive service's tick (tests put their
// own in its place).
using DriveServiceTickFn = int (*)(int mode);
void SetDriveServiceTick(DriveServiceTickFn tick);
int RunDriveServiceTick(int mode);

// The route planner's re-route calls as the program's links make them:
// the route module, or a stand-in a whole-program test puts in its place.
class DriveRoutePlanner {
public:
    virtual ~DriveRoutePlanner() = default;
    virtual int DoReRoute(const RouteRequest& request, int type) = 0;
    virtual int GetRouteStatus() = 0;
    virtual void SetStopFlag(int flag) = 0;
};
// Null: the route module.
void SetDriveRoutePlanner(DriveRoutePlanner* planner);

void SetDriveRouteLinks(DriveRouteLinks* links);
DriveRouteLinks& GetDriveRouteLinks();
DriveRouteLinks& ProgramDriveRouteLinks();

class BaseChapterDrive : public BaseChapterMU {
public:
    explicit BaseChapterDrive(int32_t chapterId);

    void ActiveChapter() override;
    void DeActiveChapter() override;

    // 0 when decision 1 or 2 was made, else 1; the decision in RerouteDecision.
    int CheckReroute(int32_t trafficAllowed);
    void PollRouteSearch();
    // 1 when the planner took the screen's request.
    int RequestRoute();
    int GetRouteSearchState();
    int DoSimpleGathering();
    int FinishRouteSearch();
    void SetRouteRequest(const RouteRequest& request);
    void ClearRouteState();
    // 1 when the new route is guided.
    int TakeRouteResult(const RouteRequest& request);
    void FillRoutePoints();
    void CopyRouteOptions();

    // The re-route of update state 4 without holding the main thread: Start
    // asks the planner; Step follows it on each tick: 0 still running,
    // 1 the route is ready to be taken, -1 failed (planner failure,
    // gathering, or the deadline, which stops the planner; the failure is
    // traced and recorded). A screen left meanwhile stops the planner too.
    int StartReroute();
    int StepReroute();
    bool RerouteRunning() const { return m_rerouteStage != 0; }

    // Update state 3 of every driving screen: the re-route check (none in
    // route simulation). Decision 1 or 2 marks the course, takes the
    // program's request and enters update state 4 (0 is returned); else
    // update state 0 and the check's result (1 in simulation, 0 while a
    // re-route runs: nothing new is decided then). The screen then acts on
    // decisions 4 and 5 and follows the background re-route when 1.
    int RunRerouteCheck(bool simulation);
    // Update state 4 of every driving screen: status 6 (value 3 for the
    // traffic re-route, else 2), the screen's notice (OnRerouteShown) and the
    // planner asked. FollowReroute follows it on every later tick; both end
    // it with status 7 of the same value, the new route taken or not.
    void BeginReroute();
    void FollowReroute();

    int32_t RerouteDecision() const { return m_rerouteDecision; }
    const RouteRequest& Request() const { return m_routeRequest; }
    static int32_t PointKind(const DriveCoursePoint& point);

protected:
    DriveRouteLinks& Links() { return GetDriveRouteLinks(); }

    // What a screen shows while its re-route runs (traffic: the traffic
    // re-route) and what it does when it ended (taken: the new route is
    // guided). The base sends the statuses and resets the start fix.
    virtual void OnRerouteShown(bool traffic) { (void)traffic; }
    virtual void OnRerouteEnded(bool taken) { (void)taken; }
    // A screen left while its re-route runs stops it (status 7 goes out).
    void AbandonReroute();

    int32_t m_firstFrame = 0;
    int32_t m_updateState = 0;
    int32_t m_rerouteDecision = kRerouteNothing;
    RouteRequest m_routeRequest;
    CRegDestAdvisor m_advisor;
    // The car's position code for the car PC's other programs, written with
    // every composed frame.
    LCodeSharedMemory m_lcode;
    uint32_t m_offRouteSince = 0;
    bool m_offRouteTiming = false;
    // Ends a running re-route as failed; Stop also stops the planner.
    void StopReroute(const char* why);
    void EndReroute(const char* why);
    void EndRerouteRun(bool taken);

    int m_rerouteStage = 0;        // 0 none, 1 planning, 2 gathering
    uint32_t m_rerouteStartTick = 0;
    int32_t m_rerouteStatusValue = 2;   // statuses 6 and 7: 2 off the route, 3 traffic
};
