#include "screens/drive/chapter_drive.h"

#include <memory>

#include "foundation/debug_trace.h"
#include "platform/clock.h"
#include "positioning/gps_module.h"
#include "screens/drive/chapter_eco_drive.h"
#include "screens/drive/drive_popups.h"
#include "screens/drive/map_move.h"
#include "screens/drive/map_view_popups.h"
#include "screens/drive/drive_guide_view.h"
#include "screens/drive/highway_panel.h"
#include "screens/drive/scene_handler.h"
#include "screens/drive/simulation_panel.h"
#include "screens/settings/menu_functions.h"
#include "render/module_draw.h"
#include "search/module_sch.h"
#include "settings/handover.h"
#include "settings/module_gps.h"
#include "settings/module_svc.h"
#include "settings/reg_dest.h"
#include "settings/theme_proposal.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/run_record.h"
#include "shell/chapter_manager.h"
#include "shell/program_services.h"
#include "shell/route_course_helpers.h"
#include "shell/companion_link.h"
#include "shell/drive_service.h"
#include "shell/external_link.h"
#include "shell/shell_services.h"
#include "shell/ui_utils.h"
#include "shell/window_messages.h"
#include "uikit/board_manager.h"
#include "uikit/popup.h"

int32_t g_driveQuietTicks = 0;

namespace {

int ProgramDriveServiceTick(int) { return CMgrDriveService::Instance().OnTimer(); }
DriveServiceTickFn g_driveTick = nullptr;

MapPoint MatchedPosition() {
    CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance();
    return gps ? gps->GetMatchedPosition() : MapPoint{};
}

UISettingRecord* UiRecord() {
    CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
    return ui ? &ui->Record() : nullptr;
}

void SaveMapSettings() {
    if (CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance()) ui->SaveMapSetting();
}

bool Is(uint32_t message, const char* name) {
    const uint32_t id = RegisteredShellMessage(name);
    return id != 0 && message == id;
}

bool Guiding() {
    CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
    return svc && svc->IsGuiding() == 1;
}

// The remote control's home (1) and office (2) keys: the registered place
// is routed to, or the driver is told it is not registered.
void RemoteRegisteredPlace(int32_t chapterId, int32_t category) {
    constexpr int kTextNoHome = 148, kTextNoOffice = 149;
    CMgrConfigUIDataRegDest* places = CMgrConfigUIDataRegDest::Instance();
    _tagUISTRUCT_REGDEST place;
    if (!places || places->GetStoredItem(places->FindItemByCategory(category), &place) != 1) {
        ShowChapterMessageBoxById(1, category == 1 ? kTextNoHome : kTextNoOffice, 5000);
        return;
    }
    CMgrConfigUIFunctionsMainMenu menu;
    menu.DoMenuCommand(category == 1 ? 12010 : 12020, 2, 0);
    CompanionLink::Instance().ResizeAndPostEvent(chapterId, 0);
}

}  // namespace

DriveMapPick& MapPickRecord() {
    static DriveMapPick pick;
    return pick;
}

void OpenIncidentFromMap(int32_t incidentRecord) {
    if (CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance()) {
        info->m_nIncidentRequest = 2;
        info->m_nIncidentRecord = incidentRecord;
    }
    ChapterManager::PostChapterEvent(20);
}

void SetDriveServiceTick(DriveServiceTickFn tick) { g_driveTick = tick; }
int RunDriveServiceTick(int mode) { return g_driveTick ? g_driveTick(mode) : ProgramDriveServiceTick(mode); }

// ---- ChapterDrive ----------------------------------------------------------------

ChapterDrive::ChapterDrive(int32_t chapterId) : BaseChapterDrive(chapterId) {
    DebugTrace(3, "ChapterDrive::ChapterDrive\n");
}

ChapterDrive::~ChapterDrive() {
    DebugTrace(3, "ChapterDrive::~ChapterDrive\n");
    if (m_chapterId == 95) CMgrDriveService::Instance().SetMode(0);
}

void ChapterDrive::FitPainterToBoard() {
    BoardHelper helper;
    int32_t width = 0, height = 0;
    if (helper.GetControlSize(kDriveMapControl, &width, &height) && width > 0 && height > 0) {
        m_painter.SetScreenSize(width, height);
        // The map control gets a picture of its own (the script's image
        // is shared through the pool).
        helper.FillControlImage(kDriveMapControl, 0);
    }
}

void ChapterDrive::ActiveChapter() {
    DebugTrace(3, "ChapterDrive::ActiveChapter\n");
    if (NvBoardManager* host = ChapterBoardHost()) {
        if (host->LoadBoard(kDriveBoardId) != 1) DebugTrace(1, "[DRIVE] board %d not loaded\n", kDriveBoardId);
        host->SetCustomSceneProc(&m_sceneProc);
        ActivateSceneProc(&m_sceneProc);
    }
    SetActiveGuidePanel(&m_guidePanel);
    BaseChapterDrive::ActiveChapter();
    FitPainterToBoard();
    if (m_chapterId == 95) {
        CMgrDriveService::Instance().SetMode(1);
        // Without a route to simulate the screen goes back to the position.
        if (StartRouteSimulationPanel() == 0) ChapterManager::PostChapterEvent(148);
    }
    ChapterManager::PostChapterEvent(1027);
    m_firstFrame = 0;
    m_updateState = 0;
    m_forceRedraw = 1;
    m_skipPopupCheck = 0;
    m_popupTick = 0;
    m_painter.Reset();
    CMgrDriveService::Instance().ResetStartFix();
    if (m_chapterId == 16) CompanionLink::Instance().SetReadyForDMB(1);
    m_bannerDone = 0;
    const uint32_t now = platform::GetTickCount();
    m_activatedTick = now;
    ManualZoomLeft = ManualZoomRight = 1;
    ManualZoomLeftTick = ManualZoomRightTick = now - 5000;
}

void ChapterDrive::DeActiveChapter() {
    BaseChapterDrive::DeActiveChapter();
    if (ActiveGuidePanel() == &m_guidePanel) SetActiveGuidePanel(nullptr);
    HighwayPanelPart::ResetRoadMarkers();
    ManualZoomLeft = ManualZoomRight = 2;
    CompanionLink::Instance().SetReadyForDMB(0);
    CMgrDriveService::Instance().MarkStartFixed();
    if (NvBoardManager* host = ChapterBoardHost()) host->SetCustomSceneProc(nullptr);
}

void ChapterDrive::ResetRedraw() {
    m_forceRedraw = 1;
    m_updateState = 0;
    m_painter.Reset();
}

bool ChapterDrive::ZoomPopupOpen() {
    if (m_chapterId != 16) return false;
    BoardHelper helper;
    return helper.IsPopupOpen(kDriveZoomPopupA) || helper.IsPopupOpen(kDriveZoomPopupB);
}

int32_t ChapterDrive::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    // Until the first frame the screen takes no input, but only for a while:
    // a screen whose frame never comes must not be dead.
    if (m_firstFrame == 0 && platform::GetTickCount() - m_activatedTick < kFirstFrameInputBoundMs) return 0;
    UISettingRecord* r = UiRecord();
    if (message == kWmSize) {
        FitPainterToBoard();
        ResetRedraw();
    } else if (message == kChapterMsgLButtonDown) {
        // Touches work while the route is planned: the first one beside the
        // re-route popup closes it, as it closes every popup.
        NvBoardManager* host = ChapterBoardHost();
        if (host) {
            // A popup whose time-out passed since the last frame is gone
            // already: the touch goes to what lies under it.
            NvCloseDuePopups(CurrentTickCount());
            host->ProcessInput(CurrentTickCount(), kChapterMsgLButtonDown, static_cast<uint32_t>(lParam), 0);
            int32_t id = 0, value = 0, action = 0;
            host->GetLastEvent(&id, &value, &action);
            host->DrawFrame(false, true);
            const int32_t x = static_cast<int32_t>(lParam & 0xFFFF);
            const int32_t y = static_cast<int32_t>((lParam >> 16) & 0xFFFF);
            ControlDispatch(id, value, action, x, y);
        }
    } else if (Is(message, "BMSG_RMC_ZOOMIN")) {
        Zoom(-1);
    } else if (Is(message, "BMSG_RMC_ZOOMOUT")) {
        Zoom(+1);
    } else if (Is(message, "BMSG_RMC_MAPVIEW")) {
        NextViewLayout();
        SaveMapSettings();
        ResetRedraw();
    } else if (Is(message, "BMSG_RMC_MAPMOVE")) {
        if (m_chapterId == 16) RemoteMapMove(wParam);
    } else if (Is(message, "BMSG_RMC_HOME")) {
        RemoteRegisteredPlace(m_chapterId, 1);
    } else if (Is(message, "BMSG_RMC_OFFICE")) {
        RemoteRegisteredPlace(m_chapterId, 2);
    } else if (Is(message, "BMSG_RMC_INFO")) {
        if (Guiding()) CompanionLink::Instance().ResizeAndPostEvent(m_chapterId, 91);
    } else if (Is(message, "BMSG_RMC_GUIDEEND")) {
        if (Guiding()) {
            CMgrConfigUIFunctionsMainMenu menu;
            menu.DoMenuCommand(21070, 2, 0);
            ResetRedraw();
        }
    } else if (Is(message, "BMSG_RMC_REROUTE")) {
        if (Guiding()) CompanionLink::Instance().ResizeAndPostEvent(m_chapterId, 92);
    } else if (Is(message, "BMSG_RMC_MENU")) {
        CompanionLink::Instance().ResizeAndPostEvent(m_chapterId, 14);
    } else if (Is(message, "BMSG_RMC_REGPOS")) {
        StoreLastPosition();
        CompanionLink::Instance().ResizeAndPostEvent(m_chapterId, 15);
    }
    (void)r;
    return BaseChapterMU::OnMessage(message, wParam, lParam);
}

void ChapterDrive::Zoom(int direction) {
    UISettingRecord* r = UiRecord();
    if (!r) return;
    OverviewRestoreLevel = 13;
    const int32_t s = r->eMapScreenMode;
    int side = 1;
    if (s == 2) side = 0;
    else if (s == 1) side = m_guidePanel.IsLeftSide() == 1 ? 1 : 0;
    int32_t& level = side == 0 ? r->eLeftZoomLevel : r->eRightZoomLevel;
    if (direction < 0 && level > kMinZoomLevel) {
        --level;
        SaveMapSettings();
    } else if (direction > 0 && level < kMaxZoomLevel) {
        ++level;
        SaveMapSettings();
    }
    (side == 0 ? ManualZoomLeft : ManualZoomRight) = 1;
    (side == 0 ? ManualZoomLeftTick : ManualZoomRightTick) = platform::GetTickCount();
    ResetRedraw();
}

void ChapterDrive::NextViewLayout() {
    UISettingRecord* r = UiRecord();
    if (!r) return;
    int32_t& s = r->eMapScreenMode;
    int32_t& l = r->eLeftMapMode;
    int32_t& rm = r->eRightMapMode;
    if (s == 2 && l == 1) {
        l = 2;
    } else if (s == 3 && rm == 1) {
        rm = 2;
    } else if (s == 2 || s == 3) {
        s = 1, l = 1, rm = 2;
    } else if (s == 1 && l == 1 && rm == 2) {
        l = 2, rm = 1;
    } else if (s == 1 && l == 2 && rm == 1) {
        l = 1, rm = 1;
    } else {
        s = 3, l = 1;
    }
}

void ChapterDrive::RemoteMapMove(uint64_t direction) {
    UISettingRecord* r = UiRecord();
    const int32_t s = r ? r->eMapScreenMode : 3;
    const int32_t width = m_painter.ScreenWidth(), height = m_painter.ScreenHeight();
    int32_t x = width / 2;
    const int32_t y0 = height / 2;
    const int32_t mode = m_guidePanel.GetMode();
    if (mode == 1) {
        if (s == 1) x = m_guidePanel.IsLeftSide() == 1 ? width * 3 / 4 : width / 4;
    } else {
        x = (mode & ~0x14a) == 0 ? width * 3 / 4 : width / 4;
    }
    int32_t y = y0;
    if (direction == 0) y -= 100;
    else if (direction == 1) y += 100;
    else if (direction == 2) x -= 100;
    else if (direction == 3) x += 100;
    MapTouch(x, y, 0);
}

void ChapterDrive::ControlDispatch(int32_t layoutId, int32_t value, int32_t action, int32_t x, int32_t y) {
    if (layoutId == 0) return;
    UISettingRecord* r = UiRecord();
    if (m_chapterId == 16 && layoutId == kDriveMapControl) {
        MapTouch(x, y, r && r->eMapScreenMode == 2 ? 1 : 0);
        return;
    }
    if (m_chapterId == 16 && layoutId == kDriveLeftMapControl) {
        BoardHelper helper;
        int32_t cx = 0, cy = 0;
        helper.GetControlPos(kDriveSplitCopyControl, &cx, &cy, 0, 1);
        MapTouch(x, y - cy, 1);
        return;
    }
    const int result = DispatchSceneHandlerEvent({m_chapterId, &m_painter, layoutId, value, action});
    BoardHelper helper;
    switch (result) {
    case kSceneRedrawBoard:
        helper.RedrawBoard(true);
        break;
    case kSceneNewFrame:
        ResetRedraw();
        break;
    case kSceneKeepPopups:
        m_popupTick = CurrentTickCount();
        helper.RedrawBoard(true);
        break;
    case kSceneNewFrameKeepPopups:
        ResetRedraw();
        m_skipPopupCheck = 1;
        m_popupTick = CurrentTickCount();
        break;
    default:
        break;
    }
}

void ChapterDrive::MapTouch(int32_t x, int32_t y, int viewArgument) {
    const int viewIndex = viewArgument == 1 ? 0 : 1;
    DrawModuleSeam* draw = &CurrentDrawModule();
    const ScreenPoint point{x, y};
    int32_t found = 0;
    DriveMapPick& pick = MapPickRecord();
    if (draw && draw->PickPOI(viewIndex, point, &found) == 1) {
        pick.poiPickKind = 2;
        pick.poiPickId = found;
        OpenPlaceInformation(m_chapterId, found);
        return;
    }
    if (draw && draw->PickMapObject(viewIndex, point, &found) == 1) {
        OpenIncidentFromMap(found);
        return;
    }
    const DrawViewState* state = viewArgument == 1 ? m_painter.GetLeftViewState() : m_painter.GetRightViewState();
    if (!state) return;
    MapPoint map;
    if (!draw || draw->ScreenToMap(viewIndex, point, &map) != 1) return;
    if (map.x < kServiceAreaMinX || map.x > kServiceAreaMaxX || map.y < kServiceAreaMinY ||
        map.y > kServiceAreaMaxY)
        map = MatchedPosition();
    pick.viewFlag = state->directionFlag;
    pick.scaleLevel = state->scaleLevel;
    pick.positionKind = 3;
    pick.x = map.x;
    pick.y = map.y;
    MapScreenPainter::SetActiveSplitView(static_cast<uint8_t>(viewIndex));
    CompanionLink::Instance().ResizeAndPostEvent(m_chapterId, 13);
}

void ChapterDrive::ProposeThemePoint() {
    CMgrConfigActiveTheme* theme = CMgrConfigActiveTheme::Instance();
    int32_t placeId = 0, value = 0;
    if (!theme || theme->ProposeTheme(MatchedPosition(), &placeId, &value) != 1) return;
    DriveMapPick& pick = MapPickRecord();
    pick.poiPickKind = 1;
    pick.poiPickId = placeId;
    pick.poiPickValue = value;
    OpenPlaceInformation(m_chapterId, placeId);
}

void ChapterDrive::ShowArrivalTripReport() {
    TripReportPart& report = TheTripReport();
    report.BuildTripReport(0);
    const UISettingRecord* r = UiRecord();
    if (r && r->bUseTrip) report.Open(m_chapterId);
}

int ChapterDrive::UpdateGuidePanel() {
    return m_guidePanel.Update(GuidePanelInputsOf(CurrentDriveGuideView(), UiRecord()));
}

bool ChapterDrive::RunServiceOnce() {
    m_serviceTickSerial = m_updateSerial;
    return RunDriveServiceTick(m_chapterId == 95 ? 1 : 0) == 1;
}

void ChapterDrive::Update() {
    ++m_updateSerial;
    const uint32_t now = platform::GetTickCount();
    // Manual zoom ends after 15 s (compared by difference: the tick wraps).
    if (ManualZoomLeft == 1 && now - ManualZoomLeftTick >= kManualZoomHoldMs) ManualZoomLeft = 0;
    if (ManualZoomRight == 1 && now - ManualZoomRightTick >= kManualZoomHoldMs) ManualZoomRight = 0;
    if (ZoomPopupOpen() && CurrentTickCount() - m_popupTick >= kDrivePopupKeepMs) {
        BoardHelper helper;
        helper.ClosePopup(kDriveZoomPopupA);
        helper.ClosePopup(kDriveZoomPopupB);
    }
    // Frames may be a second or more apart: a popup closes on the tick its
    // time-out passes, not with the next frame.
    if (NvCloseDuePopups(CurrentTickCount()) > 0) BoardHelper().RedrawBoard(true);
    RunStateMachine();
    // The periodic services run on every tick, whatever the painter does.
    if (m_serviceTickSerial != m_updateSerial && RunServiceOnce()) m_pendingFix = 1;
    // The re-route is followed beside the frames: a zoom or a touch that
    // starts the frame cycle again does not lose it.
    if (RerouteRunning()) FollowReroute();
    if (m_bannerDone == 0) m_bannerDone = 1;
}

void ChapterDrive::RunStateMachine() {
    for (int pass = 0; pass < 5; ++pass) {
        switch (m_updateState) {
        case 0: {
            bool newFix = RunServiceOnce() || m_pendingFix;
            m_pendingFix = 0;
            // The parts draw from this tick's copy of the guidance state.
            CaptureDriveGuideView();
            if (UpdateGuidePanel() == 1) newFix = true;
            BoardHelper helper;
            if (!RerouteRunning()) helper.ClosePopup(kDriveReroutePopup);
            if (newFix || m_forceRedraw == 1) {
                m_forceRedraw = 0;
                if (m_skipPopupCheck != 1 && ZoomPopupOpen()) return;
                m_updateState = 1;
            } else {
                ++g_driveQuietTicks;
                if (g_driveQuietTicks % kDriveQuietTicksPerRefresh != 0) return;
                if (ZoomPopupOpen()) return;
                m_updateState = 2;
            }
            g_driveQuietTicks = 0;
            m_skipPopupCheck = 0;
            break;
        }
        case 1: {
            m_painter.SetPanelMode(m_guidePanel.GetMode(), m_guidePanel.IsLeftSide());
            const MapPoint matched = MatchedPosition();
            if (m_painter.Step(matched.x, matched.y) != 1) return;
            ++m_framesDrawn;
            m_updateState = 2;
            break;
        }
        case 2: {
            m_painter.Copy(kDriveMapControl, 0, 0);
            UpdateSceneHandlers({m_chapterId, &m_painter, kDriveMapControl});
            if (m_chapterId == 16) {
                OfferTrafficReroute(m_chapterId);
                ProposeThemePoint();
            }
            WarnUserSettingsReset();
            BoardHelper helper;
            helper.RedrawBoard(true);
            if (m_firstFrame == 0) {
                m_firstFrame = 1;
                BroadcastStatus(kStatusFirstFrame, 0);
            }
            m_lcode.WritePosition(MatchedPosition());
            m_updateState = 3;
            break;
        }
        case 3: {
            // While a re-route runs nothing new is decided.
            if (RerouteRunning()) {
                m_updateState = 0;
                return;
            }
            m_rerouteDecision = kRerouteNothing;
            DriveRouteLinks& links = Links();
            const int checked = m_chapterId == 95 ? 1 : CheckReroute(links.GlobalRouteRequest().sOption.bTP);
            if (m_rerouteDecision == kRerouteOffRoute || m_rerouteDecision == kRerouteTraffic) {
                links.SetCourseState(7);
                SetRouteRequest(links.GlobalRouteRequest());
                m_updateState = 4;
                break;
            }
            if (m_rerouteDecision == kRerouteArrived) ShowArrivalTripReport();
            if (m_rerouteDecision == kRerouteNothing && m_chapterId != 95) m_advisor.Check();
            m_updateState = 0;
            if (checked == 1) PollRouteSearch();
            return;
        }
        case 4:
            StartRerouteState();
            m_updateState = 0;
            return;
        default:
            m_updateState = 0;
            return;
        }
    }
}

// Update state 4 starts the re-route; it is followed on every tick after
// (FollowReroute) while the screen, the fixes and voice go on and touches
// still reach the screen.
void ChapterDrive::StartRerouteState() {
    DriveRouteLinks& links = Links();
    m_rerouteStatusValue = m_rerouteDecision == kRerouteTraffic ? 3 : 2;
    BoardHelper helper;
    helper.OpenPopup(kDriveReroutePopup, 1, 0, 1);
    helper.SetControlTextRes(kDriveReroutePopup, 2, m_rerouteDecision == kRerouteTraffic ? 210 : 209);
    helper.RedrawBoard(true);
    CMgrDriveService::Instance().EndVoiceDuck();
    links.BroadcastStatus(6, m_rerouteStatusValue);
    if (StartReroute() != 1) {
        DebugTrace(1, "[DRIVE] the route planner refused the re-route; the old route stays\n");
        runrecord::Reroute("failed");
        helper.ClosePopup(kDriveReroutePopup);
    }
}

// A failed re-route keeps the old route and sends no status 7: the other
// programs hear of a new route only when there is one.
void ChapterDrive::FollowReroute() {
    const int step = StepReroute();
    if (step == 0) return;
    DriveRouteLinks& links = Links();
    if (step == 1) {
        if (TakeRouteResult(links.GlobalRouteRequest()) == 1) {
            HighwayPanelPart::ResetRoadMarkers();
            CMgrDriveService::Instance().ResetStartFix();
            links.BroadcastStatus(7, m_rerouteStatusValue);
        } else {
            DebugTrace(1, "[DRIVE] the new route was not taken; the old route stays\n");
            runrecord::Reroute("failed");
        }
    }
    BoardHelper().ClosePopup(kDriveReroutePopup);
    m_forceRedraw = 1;
}

void RegisterDriveScreens(ChapterFactory& factory) {
    factory.Register(16, [](int32_t id) { return std::make_unique<ChapterDrive>(id); });
    factory.Register(95, [](int32_t id) { return std::make_unique<ChapterDrive>(id); });
    RegisterMapMoveScreen(factory);
    RegisterOtherDriveScreens(factory);
    InstallDrivePopupParts();
    InstallMapViewParts();
    InstallSceneHandlerHooks();
}
