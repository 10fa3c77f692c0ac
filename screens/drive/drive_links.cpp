// The drive screens' links of the running program: the route module and
// its settings, the guidance settings, the GPS settings and module, the UI
// settings and the status broadcasts. The guidance service's own calls go
// through the periodic links, which trace them until its module exists.
#include <algorithm>
#include <vector>

#include "foundation/debug_trace.h"
#include "guidance/module_svc.h"
#include "positioning/gps_module.h"
#include "route/module_rp.h"
#include "screens/drive/drive_base.h"
#include "settings/course_current.h"
#include "settings/module_gps.h"
#include "settings/module_rp.h"
#include "settings/module_svc.h"
#include "settings/module_tpeg.h"
#include "settings/ui_setting.h"
#include "shell/external_link.h"
#include "shell/periodic_links.h"
#include "shell/route_course_helpers.h"
#include "shell/shell_services.h"

namespace {

// When set through SetDriveRoutePlanner, DoReRoute, GetRouteStatus and SetStopFlag go to this
// planner instead of the route module's instance; null, the starting value, sends them to the
// route module.
DriveRoutePlanner* g_planner = nullptr;

// A course point as the re-route request takes it; invalid when missing.
DriveCoursePoint CoursePoint(const CMgrConfigUIInfoCourseCurrent& course, int slot) {
    // This default-constructed point is what comes back, untouched, when the slot has no position
    // or the position is not valid.
    DriveCoursePoint point;
    _tagUISTRUCT_COURSEPOS pos;
    // The goal slot is read with GetDestination and every other slot with GetPoint; only a result
    // of exactly 1 counts as found.
    const bool found = slot == kCourseSlotGoal ? course.GetDestination(&pos) == 1 : course.GetPoint(slot, &pos) == 1;
    if (!found || !pos.IsValid()) return point;
    point.valid = 1;
    point.positionType = pos.ePositionType;
    point.regionCheck = pos.eRegionCheck;
    point.position = pos.PosInfo.wcPosition;
    return point;
}

// Each override looks up its singleton through Instance() on every call and, when that is null (or
// the guidance module is not yet initialised), returns a fixed fallback: mostly 0, but -1 from
// IsOnRouteLink, CheckRouteContinuity and SinceLastRouteMs, and 1 from IsGatheringIdle.
class ProgramLinks : public DriveRouteLinks {
public:
    // Commands 1018 and 1019 of another program hold and release the
    // re-route and arrival decisions.
    int GuidanceHold() override { return AreHomeOfficeKeysBlocked() ? 1 : 0; }
    // The flags of the latest guidance update: off the route with a new
    // route wanted, and at the destination.
    int OffRouteFlag() override {
        // The flag is read from a fresh guidance state on each call; only offRoute equal to 1
        // gives 1.
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        return svc && svc->GetGuideState().offRoute == 1 ? 1 : 0;
    }
    int ArrivalFlag() override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        return svc && svc->GetGuideState().arrived == 1 ? 1 : 0;
    }
    int StampRerouteCheck(int flag) override {
        CModuleSVC* m = Guidance();
        return m ? m->StampRerouteCheck(flag) : 0;
    }
    // Without a running guidance module the answer is -1, which keeps "no module" apart from the
    // module's own results.
    int IsOnRouteLink() override {
        CModuleSVC* m = Guidance();
        return m ? m->IsOnRouteLink() : -1;
    }
    uint32_t GuideElapsedMs() override {
        CModuleSVC* m = Guidance();
        return m ? m->GetGuideElapsed() : 0;
    }
    int32_t RemainingDistanceM() override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        return svc ? svc->GetGuideState().remainLengthM : 0;
    }
    int32_t RemainingTimeS() override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        return svc ? svc->GetGuideState().remainTimeS : 0;
    }
    // The route option comes from the program-wide g_nSelectedRouteOption, not from the settings.
    int32_t CurrentRouteOption() override { return g_nSelectedRouteOption; }
    // Back on the guided route: route 0 is taken again with the trip
    // figures kept, and the course keeps the distance driven.
    void ResumeRouteZero() override {
        // Nothing happens, and the trip record is not touched, while the guidance module is
        // absent.
        CModuleSVC* m = Guidance();
        if (!m) return;
        // The trip record is taken before route 0 is started again and written back after it; the
        // progress timer is reset only once the record is back.
        const TripRecord kept = m->SaveProgress();
        ::StartGuidanceWithRoute(0);
        m->RestoreProgress(kept);
        m->ResetProgressTimer();
        if (CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance()) {
            // The driven distance is read from the guidance status after the restart and stored in
            // the course.
            course->m_nDrivingDistance = RouteProgress();
        }
    }
    int32_t RouteProgress() override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        return svc ? svc->GetStatus().drivenDistanceM : 0;
    }
    int CheckAlternativePassed() override {
        CModuleSVC* m = Guidance();
        return m ? m->CheckAlternativePassed() : 0;
    }
    int DoSimpleGathering() override {
        CModuleSVC* m = Guidance();
        return m ? m->DoSimpleGathering() : 0;
    }
    int IsGatheringIdle() override {
        CModuleSVC* m = Guidance();
        // A missing module counts as idle (1), so a caller waiting for idle gathering is not held
        // up.
        return m ? m->IsGatheringIdle() : 1;
    }
    int CheckAlternativeRoute() override {
        CModuleSVC* m = Guidance();
        return m ? m->CheckAlternativeRoute() : 0;
    }
    int32_t GuidanceState() override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        return svc ? svc->GetState() : 0;
    }
    int32_t ReRouteState() override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        return svc ? svc->GetReRouteState() : 0;
    }
    void SetReRouteState(int32_t state) override {
        if (CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance()) svc->SetReRouteState(state);
    }
    void SetPendingNotice(int32_t value) override { GetPeriodicLinks().SetPendingNotice(value); }
    int CheckRouteContinuity(int slot) override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        return svc ? svc->CheckRouteContinuity(slot) : -1;
    }
    int RouteLinksAhead(int32_t limitM, int32_t* ids, int max) override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        // A missing settings object, a null buffer or a buffer size of 0 or less copies nothing
        // and returns 0.
        if (!svc || !ids || max <= 0) return 0;
        // One locked copy of the route's links from the current one.
        int32_t count = 0, first = 0;
        // The lock covers GetUpcomingLinks and the copy, so count, first and the link array all
        // come from one guidance state.
        MgrLock hold(*svc->GetLock());
        if (!svc->GetUpcomingLinks(limitM, &count, &first)) return 0;
        const GuideRoute& route = svc->SelectedRoute();
        const int32_t* links = route.LinkIds();
        // The first upcoming link must lie inside the selected route's link array; otherwise
        // nothing is copied.
        if (!links || first < 0 || first >= route.linkCount) return 0;
        // The count is capped by the links left after first and by the buffer; for example, count
        // 10, linkCount 50, first 45 and max 8 give min(10, 5, 8) = 5, so ids[0..4] =
        // links[45..49].
        const int32_t n = std::min({count, route.linkCount - first, static_cast<int32_t>(max)});
        for (int32_t i = 0; i < n; ++i) ids[i] = links[first + i];
        // A negative count from GetUpcomingLinks makes n negative, so the loop copies nothing and
        // 0 is returned.
        return n < 0 ? 0 : n;
    }
    void StopGuidance() override { GetPeriodicLinks().StopGuidance(); }
    void ClearGuideRoute() override { GetPeriodicLinks().ClearGuideRoute(); }
    int SetGuideRouteSlot(int slot) override { return GetPeriodicLinks().SetGuideRouteSlot(slot); }
    int IsRouteSlotReady(int slot) override { return GetPeriodicLinks().IsRouteSlotReady(slot); }
    void StartGuidance() override { GetPeriodicLinks().StartGuidance(); }
    void ClearRouteSlots() override { GetPeriodicLinks().ClearRouteSlots(); }
    int SaveGuideData() override { return GetPeriodicLinks().SaveGuideData(); }
    void ResetTripInfo(int flag) override { GetPeriodicLinks().ResetTripInfo(flag); }
    void PushVoiceId(int32_t id) override { GetPeriodicLinks().PushVoiceId(id); }
    void PlayRerouteVoice() override {
        const uint32_t ids[1] = {10};
        // A single voice id goes to PlayVoice as a one-entry list, with its first two arguments 0.
        GetPeriodicLinks().PlayVoice(0, 0, ids, 1);
    }
    void EndGuidanceAndClearCourse() override { ::EndGuidanceAndClearCourse(1); }
    void ClearRouteAndGuideState() override { ::ClearRouteAndGuideState(); }

    // Match() fetches a new copy of the map-match record on each call; without GPS settings the
    // record stays zeroed, so status and road class read 0.
    int32_t MatchState() override { return Match().status; }
    int32_t MatchRoadClass() override { return Match().roadClass; }
    MapPoint MatchedPosition() override {
        CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance();
        return gps ? gps->GetMatchedPosition() : MapPoint{};
    }
    void ResetRouteMatch() override {
        if (CModuleGPS* gps = CModuleGPS::Instance()) gps->ResetRouteMatch();
    }

    int SumRouteResults() override {
        MgrConfigModuleRP* rp = MgrConfigModuleRP::Instance();
        return rp ? rp->SumRouteResults() : 0;
    }
    int32_t PlannerState() override {
        MgrConfigModuleRP* rp = MgrConfigModuleRP::Instance();
        return rp ? rp->GetState() : 0;
    }
    // A planner set through SetDriveRoutePlanner takes precedence over the route module.
    int DoReRoute(const RouteRequest& request, int type) override {
        if (g_planner) return g_planner->DoReRoute(request, type);
        ModuleRP* rp = ModuleRP::Instance();
        return rp ? rp->DoReRoute(request, type) : 0;
    }
    int GetRouteStatus() override {
        if (g_planner) return g_planner->GetRouteStatus();
        ModuleRP* rp = ModuleRP::Instance();
        return rp ? rp->GetRouteStatus() : 0;
    }
    int GetRouteLinkCount() override {
        ModuleRP* rp = ModuleRP::Instance();
        return rp ? rp->GetRouteLinkCount() : 0;
    }
    void BFreeAllRouteResults() override {
        if (ModuleRP* rp = ModuleRP::Instance()) rp->BFreeAllRouteResults();
    }
    void SetStopFlag(int flag) override {
        // Without a planner, the stop flag becomes the route module's search-cancel flag.
        if (g_planner) g_planner->SetStopFlag(flag);
        else if (ModuleRP* rp = ModuleRP::Instance()) rp->SetSearchCancel(flag);
    }
    void RestoreAllLinkSets() override {
        if (ModuleRP* rp = ModuleRP::Instance()) rp->RestoreAllLinkSets();
    }
    void ClearAllLinkSets() override {
        if (ModuleRP* rp = ModuleRP::Instance()) rp->ClearAllLinkSets();
    }
    void SelectAADSlot(int slot) override {
        if (ModuleRP* rp = ModuleRP::Instance()) rp->SelectAADSlot(slot);
    }
    void ClearDetourLinks() override {
        if (ModuleRP* rp = ModuleRP::Instance()) rp->ClearDetourLinks();
    }
    void AddDetourLinks(int n, const int32_t* ids) override {
        if (ModuleRP* rp = ModuleRP::Instance()) rp->AddDetourLinks(n, ids);
    }

    int32_t TpegAutoReroute() override { return Ui() ? Ui()->bTPEGAutoReRoute : 0; }
    int32_t RouteWithAlternative() override { return Ui() ? Ui()->bRouteWithAlternative : 0; }
    int32_t TpegAutoRerouteMinutes() override { return Ui() ? Ui()->yTPEGAutoReRouteTime : 0; }
    int TrafficYear() override {
        CMgrConfigModuleTPEG* tpeg = CMgrConfigModuleTPEG::Instance();
        return tpeg ? tpeg->GetTrafficTimeYear() : 0;
    }
    // Nothing is written without UI settings or a request.
    void CopyRouteOptions(RouteRequest* request) override {
        const UISettingRecord* r = Ui();
        if (!r || !request) return;
        const auto& o = r->lOptimumRouteOption;
        // The seven preferences are copied in this order: highway, city highway, toll road, lane3,
        // alley, U-turn detour, left-turn detour.
        request->sPref = {o.yHighWay, o.yCityHighWay, o.yTollRoad, o.yLane3, o.yAlley, o.yDetourUTurn, o.yDetourLeftTurn};
    }
    DriveCourse Course() override {
        DriveCourse out;
        CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
        if (!course) return out;
        out.start = CoursePoint(*course, kCourseSlotStart);
        // The course's point count is clamped to 0..kRouteRequestMaxVia, so the via array is never
        // indexed past its size, even for a negative count.
        out.viaCount = std::clamp(course->GetPointCount(1), 0, kRouteRequestMaxVia);
        // Via slots are the indices 0..viaCount-1, while start and goal use their own slot
        // constants.
        for (int i = 0; i < out.viaCount; ++i) out.via[i] = CoursePoint(*course, i);
        out.goal = CoursePoint(*course, kCourseSlotGoal);
        return out;
    }
    int32_t CourseTrafficWord() override {
        CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
        return course ? course->Body().bRouteWithTPEG : 0;
    }
    void SetCourseState(int32_t state) override {
        if (CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance()) {
            course->m_eRouteType = state;
        }
    }
    // A route taken while driving: its request and the distance driven go
    // into the course, whose body becomes the routed copy, and the course
    // is saved, so that a restart resumes the route it guides.
    void StoreRoutedCourse(const RouteRequest& request, int32_t progress) override {
        CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
        if (!course) return;
        // The request and distance go into the course before its body is copied into the routed
        // course, so the copy and the saved file hold them.
        course->RouteRequestData() = request;
        course->m_nDrivingDistance = progress;
        course->GetRoutedCourse().SetCourse(course->Body());
        // A failed save is only traced; the course in memory keeps the new route either way.
        if (course->Save(nullptr) != 1) DebugTrace(1, "[DRIVE] the course of the new route was not saved\n");
    }
    RouteRequest GlobalRouteRequest() override {
        MgrConfigModuleRP* rp = MgrConfigModuleRP::Instance();
        if (!rp) return {};
        // The request is decoded while the planner settings' lock is held, so it is not read
        // half-changed.
        MgrLock hold(*rp->GetLock());
        return DecodeRouteRequest(rp->RouteRequest());
    }
    void BroadcastStatus(int32_t code, int32_t value) override { ::BroadcastStatus(code, value); }

    // ---- the background alternative route: guidance settings, planner, search
    uint32_t LastAlternativeTick() override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        return svc ? svc->GetAlternativeSearchTick() : 0;
    }
    int AlternativeHeld() override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        return svc ? svc->GetAlternativeHeld() : 0;
    }
    int32_t BranchPassedDistanceM() override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        return svc ? svc->UpdateBranchPassedDistance() : 0;
    }
    uint32_t AlternativeCheckStamp() override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        return svc ? svc->GetReRouteStamp() : 0;
    }
    // The stamp is the settings' clock now (the screen passes now).
    void SetAlternativeCheckStamp(uint32_t) override {
        if (CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance()) svc->StampReRouteTime();
    }
    int32_t IncrementOffRouteCount() override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        return svc ? svc->IncrementReRouteCount() : 0;
    }
    void ResetOffRouteCount() override {
        if (CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance()) svc->ClearReRouteCount();
    }
    int32_t SinceLastRouteMs() override {
        ModuleRP* rp = ModuleRP::Instance();
        return rp ? rp->GetElapsedTicks(0) : -1;
    }
    // exitSide 1: the way off the motorway (the search module's side 0).
    int NearestICLinks(const MapPoint& point, int exitSide, int32_t* ids, int max) override {
        // A nonzero exitSide asks the search module for side 0, and 0 asks for side 1.
        return NearestInterchangeLinks(point.x, point.y, exitSide ? 0 : 1, ids, max);
    }

private:
    // The guidance module once it runs; null before.
    static CModuleSVC* Guidance() {
        // A module that exists but is not initialised counts as absent.
        CModuleSVC* m = CModuleSVC::Instance();
        return m && m->IsInitialised() ? m : nullptr;
    }
    static tagMAPMATCHINFO Match() {
        tagMAPMATCHINFO m{};
        if (CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance()) gps->GetMatchInfo(&m);
        return m;
    }
    static const UISettingRecord* Ui() {
        CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
        // The pointer points into the UI settings singleton's record; nothing is copied.
        return ui ? &ui->Record() : nullptr;
    }
};

}  // namespace

// Passing null hands the three planner calls back to the route module.
void SetDriveRoutePlanner(DriveRoutePlanner* planner) { g_planner = planner; }

DriveRouteLinks& ProgramDriveRouteLinks() {
    // One function-local instance, created on first call and shared by every caller.
    static ProgramLinks links;
    return links;
}
