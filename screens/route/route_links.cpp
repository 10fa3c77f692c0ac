// The route screens' links of the running program: the route module and
// its settings, the guidance module and its settings, the GPS settings and
// module, the search module's interchange links and the shell's services.
// Guidance control goes through the periodic links, like the drive
// screens'.
#include "screens/route/route_links.h"

#include <algorithm>
#include <vector>

#include "guidance/module_svc.h"
#include "positioning/gps_module.h"
#include "render/module_draw.h"
#include "route/module_rp.h"
#include "screens/drive/map_painter.h"
#include "settings/course_current.h"
#include "settings/module_gps.h"
#include "settings/module_rp.h"
#include "settings/module_svc.h"
#include "shell/board_helper.h"
#include "shell/chapter_base.h"
#include "shell/chapter_manager.h"
#include "shell/companion_link.h"
#include "shell/external_link.h"
#include "shell/periodic_links.h"
#include "shell/route_course_helpers.h"
#include "shell/ui_format.h"
#include "uikit/message_box.h"

namespace {

RouteScreenSummary FromSvc(const SvcRouteSummary& s) {
    RouteScreenSummary out;
    out.lengthM = s.totalLengthM;
    out.timeS = s.totalTimeS;
    for (int i = 0; i < 6 && i < kTollVehicleClasses; ++i) out.toll[i] = s.tollTotals[i];
    for (int i = 0; i < 3; ++i) out.mainRoads[i] = s.mainRoads[i];
    return out;
}

class ProgramLinks : public RouteScreenLinks {
public:
    int PlanRoute(const RouteRequest& request, int fullRange) override {
        ModuleRP* rp = ModuleRP::Instance();
        return rp ? rp->PlanRoute(request, fullRange) : 0;
    }
    int DoReRoute(const RouteRequest& request, int type) override {
        ModuleRP* rp = ModuleRP::Instance();
        return rp ? rp->DoReRoute(request, type) : 0;
    }
    int GetRouteStatus() override {
        ModuleRP* rp = ModuleRP::Instance();
        return rp ? rp->GetRouteStatus() : 0;
    }
    int32_t LastRouteError() override {
        MgrConfigModuleRP* rp = MgrConfigModuleRP::Instance();
        return rp ? rp->GetLastError() : 0;
    }
    int CheckGoalRoad(const MapPoint& goal) override {
        ModuleRP* rp = ModuleRP::Instance();
        return rp ? rp->CheckGoalRoad(goal) : 1;
    }
    void BFreeAllRouteResults() override { GetPeriodicLinks().BFreeAllRouteResults(); }
    int AddDetourLinks(int n, const int32_t* ids) override {
        ModuleRP* rp = ModuleRP::Instance();
        return rp ? rp->AddDetourLinks(n, ids) : -1;
    }
    int AddAvoidLinks(int n, const int32_t* ids) override {
        ModuleRP* rp = ModuleRP::Instance();
        return rp ? rp->AddAvoidLinks(n, ids) : -1;
    }
    void RestoreAllLinkSets() override {
        if (ModuleRP* rp = ModuleRP::Instance()) rp->RestoreAllLinkSets();
    }
    void ClearAllLinkSets() override { GetPeriodicLinks().ClearAllLinkSets(); }
    int SelectAADSlot(int slot) override { return GetPeriodicLinks().SelectAADSlot(slot); }
    int GetRouteLinkCount() override { return GetPeriodicLinks().GetRouteLinkCount(); }
    RouteRequest LoadRouteRequest() override {
        MgrConfigModuleRP* rp = MgrConfigModuleRP::Instance();
        if (!rp) return {};
        MgrLock hold(*rp->GetLock());
        return DecodeRouteRequest(rp->RouteRequest());
    }
    void StoreRouteRequest(const RouteRequest& request) override {
        MgrConfigModuleRP* rp = MgrConfigModuleRP::Instance();
        if (!rp) return;
        MgrLock hold(*rp->GetLock());
        rp->RouteRequest() = EncodeRouteRequest(request);
    }

    int DoSimpleGathering() override {
        CModuleSVC* svc = CModuleSVC::Instance();
        return svc ? svc->DoSimpleGathering() : -1;
    }
    int IsGatheringIdle() override {
        CModuleSVC* svc = CModuleSVC::Instance();
        return svc ? svc->IsGatheringIdle() : 1;
    }
    void SetReRouteState(int32_t state) override { GetPeriodicLinks().SetReRouteState(state); }
    void SetPendingNotice(int32_t value) override { GetPeriodicLinks().SetPendingNotice(value); }
    void StopGuidance() override { GetPeriodicLinks().StopGuidance(); }
    void ClearGuideRoute() override { GetPeriodicLinks().ClearGuideRoute(); }
    int SetGuideRouteSlot(int slot) override { return GetPeriodicLinks().SetGuideRouteSlot(slot); }
    void ClearRouteSlots() override { GetPeriodicLinks().ClearRouteSlots(); }
    int IsRouteSlotReady(int slot) override { return GetPeriodicLinks().IsRouteSlotReady(slot); }
    void StartGuidance() override { GetPeriodicLinks().StartGuidance(); }
    int SaveGuideData() override { return GetPeriodicLinks().SaveGuideData(); }
    int IsGuiding() override { return GetPeriodicLinks().Guidance().running; }
    int RouteLinksAhead(int32_t limitM, int32_t* ids, int max) override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        if (!svc || !ids || max <= 0) return 0;
        std::vector<int32_t> ahead;
        if (!svc->GetRouteLinksAhead(limitM, &ahead)) return 0;
        const int n = std::min(static_cast<int>(ahead.size()), max);
        std::copy(ahead.begin(), ahead.begin() + n, ids);
        return n;
    }
    int32_t NextRoutePointCode() override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        return svc ? svc->GetGuideState().nextRoutePointCode : 0;
    }
    int32_t DrivenDistanceM() override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        return svc ? svc->GetStatus().drivenDistanceM : 0;
    }
    int SlotSummary(int slot, RouteScreenSummary* out) override {
        CModuleSVC* svc = CModuleSVC::Instance();
        SvcRouteSummary s;
        if (!svc || svc->GetSlotSummary(slot, &s) != 1) return 0;
        if (out) *out = FromSvc(s);
        return 1;
    }
    int GuidedSummary(RouteScreenSummary* out) override {
        CModuleSVC* svc = CModuleSVC::Instance();
        SvcRouteSummary s;
        if (!svc || svc->GetActiveSummary(&s) != 1) return 0;
        if (out) *out = FromSvc(s);
        return 1;
    }

    MapPoint CurrentPosition() override {
        CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance();
        return gps ? gps->GetMatchedPosition() : MapPoint{};
    }
    int32_t SpeedKmh() override { return GetPeriodicLinks().Fix().speedKmh; }
    int FixValid() override { return GetPeriodicLinks().Fix().status == 'A' ? 1 : 0; }
    void UseCourseStartAsPosition() override { ::UseCourseStartAsPosition(); }
    int ScreenToMap(int32_t x, int32_t y, MapPoint* out) override {
        CModuleDraw* draw = CModuleDraw::Instance();
        return draw && draw->ScreenToMap(MapScreenPainter::GetActiveSplitView(), ScreenPoint{x, y}, out) == 1 ? 1 : 0;
    }
    void ResetRouteMatch() override {
        if (CModuleGPS* gps = CModuleGPS::Instance()) gps->ResetRouteMatch();
    }

    int NearestICLinks(const MapPoint& point, int entry, int32_t* ids, int max) override {
        return NearestInterchangeLinks(point.x, point.y, entry, ids, max);
    }

    void BroadcastStatus(int32_t code, int32_t value) override { ::BroadcastStatus(code, value); }
    uint32_t ShowMessage(int type, int textId, int timeoutMs) override {
        return AskDriverById(type, textId, timeoutMs);
    }
    bool MessageBoxOpen() override { return NvIsMessageBoxOpen(); }
    void PostChapterEvent(int event) override { ChapterManager::PostChapterEvent(event); }
    bool CompanionMode() override { return CompanionLink::IsCompanionMode(); }
    int32_t DeferredRouteAction() override { return RemoteControlHandler::Instance().GetRouteProgressRequest(); }
    void ClearDeferredRouteAction() override { RemoteControlHandler::Instance().ClearRouteProgressRequest(); }
    int StartGuidanceWithRoute(int routeIndex) override { return ::StartGuidanceWithRoute(routeIndex); }
    void EndGuidanceAndClearCourse(int flag) override { ::EndGuidanceAndClearCourse(flag); }
    void ClearRouteAndGuideState() override { ::ClearRouteAndGuideState(); }
    void PlayTouchCancel() override { ::PlayTouchCancel(); }
    std::u16string AreaNameOfPoint(const MapPoint& point) override {
        std::u16string name;
        GetAreaNameOfPoint(point, name);
        return name;
    }
    void SaveCourse() override {
        if (CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance()) course->Save(nullptr);
    }
    std::u16string Text(int table, int textId) override {
        const char16_t* text = BoardHelper::GetText(table, textId);
        return text ? std::u16string(text) : std::u16string();
    }
};

RouteScreenLinks* g_links = nullptr;

}  // namespace

void SetRouteScreenLinks(RouteScreenLinks* links) { g_links = links; }

RouteScreenLinks& GetRouteScreenLinks() { return g_links ? *g_links : ProgramRouteScreenLinks(); }

RouteScreenLinks& ProgramRouteScreenLinks() {
    static ProgramLinks links;
    return links;
}
