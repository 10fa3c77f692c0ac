#include "screens/drive/chapter_eco_drive.h"

#include <memory>

#include "foundation/debug_trace.h"
#include "platform/clock.h"
#include "render/module_draw.h"
#include "screens/drive/chapter_drive.h"
#include "screens/drive/drive_guide_view.h"
#include "screens/drive/drive_popups.h"
#include "screens/drive/eco_parts.h"
#include "screens/drive/map_view_popups.h"
#include "screens/drive/scene_handler.h"
#include "screens/drive/simulation_panel.h"
#include "screens/settings/menu_functions.h"
#include "settings/module_gps.h"
#include "settings/reg_dest.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/companion_link.h"
#include "shell/drive_service.h"
#include "shell/hw_control.h"
#include "shell/program_services.h"
#include "shell/route_course_helpers.h"
#include "shell/shell_services.h"
#include "shell/speech_link.h"
#include "shell/ui_utils.h"
#include "shell/window_messages.h"
#include "shell/window_place.h"
#include "uikit/board_manager.h"
#include "uikit/popup.h"

int32_t g_ecoQuietTicks = 0;

namespace {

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

}  // namespace

void AdoptRouteOnDriveScreen() {
    if (g_bAdoptRouteOnDrive != 1) return;
    g_bAdoptRouteOnDrive = 0;
    const int slot = FindRouteOptionSlot(g_nSelectedRouteOption);
    if (slot < 0 || StartGuidanceWithRoute(slot) != 1)
        DebugTrace(1, "[DRIVE] the route of option 0x%x was not adopted\n", g_nSelectedRouteOption);
}

// ---- ChapterEcoDrive -----------------------------------------------------------------

ChapterEcoDrive::ChapterEcoDrive(int32_t chapterId) : ChapterEcoDrive(chapterId, {kEcoReroutePopup, kEcoZoomPopup, false}) {
    DebugTrace(3, "ChapterEcoDrive::ChapterEcoDrive\n");
}

ChapterEcoDrive::ChapterEcoDrive(int32_t chapterId, const Kind& kind) : BaseChapterDrive(chapterId), m_kind(kind) {}

ChapterEcoDrive::~ChapterEcoDrive() {
    if (m_kind.half) return;
    DebugTrace(3, "ChapterEcoDrive::~ChapterEcoDrive\n");
    if (m_chapterId == 96) CMgrDriveService::Instance().SetMode(0);
}

void ChapterEcoDrive::ActiveChapter() {
    DebugTrace(3, "ChapterEcoDrive::ActiveChapter\n");
    if (NvBoardManager* host = ChapterBoardHost())
        if (host->LoadBoard(kEcoBoardId) != 1) DebugTrace(1, "[DRIVE] board %d not loaded\n", kEcoBoardId);
    BaseChapterDrive::ActiveChapter();
    AdoptRouteOnDriveScreen();
    PlayGuideStartPrompt();
    if (m_chapterId == 96) {
        CMgrDriveService::Instance().SetMode(1);
        if (StartRouteSimulationPanel() == 0) ChapterManager::PostChapterEvent(148);
    }
    ChapterManager::PostChapterEvent(1027);
    ActivateDriving();
    if (m_chapterId == 33) CompanionLink::Instance().SetReadyForDMB(1);
    const uint32_t now = platform::GetTickCount();
    ManualZoomLeft = ManualZoomRight = 1;
    ManualZoomLeftTick = ManualZoomRightTick = now - 5000;
}

void ChapterEcoDrive::ActivateDriving() {
    // The map control gets a picture of its own (the board's image is
    // shared through the pool); the painter draws half of the client.
    BoardHelper().FillControlImage(kDriveMapControl, 0);
    m_firstFrame = 0;
    m_updateState = 0;
    m_forceRedraw = 1;
    m_skipPopupCheck = 0;
    m_popupTick = 0;
    TakeEcoPendingRefresh();
    m_painter.Reset();
    m_advisor.Reset();
    CMgrDriveService::Instance().ResetStartFix();
    m_activatedTick = platform::GetTickCount();
}

void ChapterEcoDrive::DeActiveChapter() {
    BaseChapterDrive::DeActiveChapter();
    DeactivateDriving();
}

void ChapterEcoDrive::DeactivateDriving() {
    ManualZoomLeft = ManualZoomRight = 2;
    m_lcode.Clear();
    CompanionLink::Instance().SetReadyForDMB(0);
    CMgrDriveService::Instance().MarkStartFixed();
}

void ChapterEcoDrive::ResetRedraw() {
    m_forceRedraw = 1;
    m_updateState = 0;
    m_painter.Reset();
}

bool ChapterEcoDrive::ZoomPopupOpen() { return BoardHelper().IsPopupOpen(m_kind.zoomPopup) == 1; }

int32_t ChapterEcoDrive::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    // Until the first frame the screen takes no input, but only for a while.
    if (m_firstFrame == 0 && platform::GetTickCount() - m_activatedTick < kFirstFrameInputBoundMs) return 0;
    if (message == kChapterMsgLButtonDown) {
        BoardHelper helper;
        NvBoardManager* host = ChapterBoardHost();
        if (host && !helper.IsPopupOpen(m_kind.reroutePopup)) {
            NvCloseDuePopups(CurrentTickCount());
            host->ProcessInput(CurrentTickCount(), kChapterMsgLButtonDown, static_cast<uint32_t>(lParam), 0);
            int32_t id = 0, value = 0, action = 0;
            host->GetLastEvent(&id, &value, &action);
            host->DrawFrame(false, true);
            ControlDispatch(id, value, action, static_cast<int32_t>(lParam & 0xFFFF),
                            static_cast<int32_t>((lParam >> 16) & 0xFFFF));
        }
    } else if (Is(message, "BMSG_RMC_ZOOMIN")) {
        Zoom(-1);
    } else if (Is(message, "BMSG_RMC_ZOOMOUT")) {
        Zoom(+1);
    } else if (Is(message, "BMSG_RMC_MAPVIEW")) {
        if (UISettingRecord* r = UiRecord()) {
            int32_t& mode = r->eMapScreenMode == 2 ? r->eLeftMapMode : r->eRightMapMode;
            if (mode == 1 || mode == 2) {
                mode = mode == 1 ? 2 : 1;
                SaveMapSettings();
            }
        }
        ResetRedraw();
    } else if (Is(message, "BMSG_RMC_HOME")) {
        HomeOrOffice(true);
    } else if (Is(message, "BMSG_RMC_OFFICE")) {
        HomeOrOffice(false);
    } else if (Is(message, "BMSG_RMC_MAPMOVE")) {
        if (m_kind.half) {
            CompanionLink::Instance().SetWindowSize();
        } else if (m_chapterId == 33) {
            int32_t x = MainWindowScreenWidth() / 4, y = MainWindowScreenHeight() / 2;
            if (wParam == 0) y -= 100;
            else if (wParam == 1) y += 100;
            else if (wParam == 2) x -= 100;
            else if (wParam == 3) x += 100;
            MapMove(x, y);
        }
    } else if (Is(message, "BMSG_RMC_MENU")) {
        CompanionLink::Instance().ResizeAndPostEvent(m_chapterId, 14);
    } else if (Is(message, "BMSG_RMC_REGPOS")) {
        StoreLastPosition();
        CompanionLink::Instance().ResizeAndPostEvent(m_chapterId, 15);
    }
    return BaseChapterMU::OnMessage(message, wParam, lParam);
}

void ChapterEcoDrive::HomeOrOffice(bool home) {
    // Registered-place categories 1 home, 2 office.
    _tagUISTRUCT_REGDEST place;
    CMgrConfigUIDataRegDest* places = CMgrConfigUIDataRegDest::Instance();
    const bool exists =
        places && places->GetStoredItem(places->FindItemByCategory(home ? 1 : 2), &place) == 1;
    if (!exists) {
        ShowChapterMessageBoxById(1, home ? 148 : 149, 5000);
        return;
    }
    CMgrConfigUIFunctionsMainMenu menu;
    menu.DoMenuCommand(home ? 12010 : 12020, 2, 0);
    CompanionLink::Instance().ResizeAndPostEvent(m_chapterId, 0);
}

void ChapterEcoDrive::Zoom(int direction) {
    OverviewRestoreLevel = 13;
    UISettingRecord* r = UiRecord();
    if (!r) return;
    const bool left = r->eMapScreenMode == 2;
    int32_t& level = left ? r->eLeftZoomLevel : r->eRightZoomLevel;
    if (direction < 0 && level > kMinZoomLevel) {
        --level;
        SaveMapSettings();
    } else if (direction > 0 && level < kMaxZoomLevel) {
        ++level;
        SaveMapSettings();
    }
    (left ? ManualZoomLeft : ManualZoomRight) = 1;
    (left ? ManualZoomLeftTick : ManualZoomRightTick) = platform::GetTickCount();
    ResetRedraw();
}

void ChapterEcoDrive::ControlDispatch(int32_t layoutId, int32_t value, int32_t action, int32_t x, int32_t y) {
    if (layoutId == 0) return;
    if (!m_kind.half && m_chapterId == 33 && layoutId == kDriveMapControl) {
        MapMove(x, y);
        return;
    }
    if (m_kind.half && layoutId == kDriveMapControl) CompanionLink::Instance().ResizeAndPostEvent(31, 22);
    const int result = DispatchSceneHandlerEvent({m_chapterId, &m_painter, layoutId, value, action});
    // A press in the zoom popup counts its time again from the press.
    if (TakeEcoPendingRefresh() == kEcoRefreshZoomPopup) m_popupTick = CurrentTickCount();
    BoardHelper helper;
    switch (result) {
    case kSceneRedrawBoard: helper.RedrawBoard(true); break;
    case kSceneNewFrame: ResetRedraw(); break;
    case kSceneKeepPopups:
        m_popupTick = CurrentTickCount();
        helper.RedrawBoard(true);
        break;
    case kSceneNewFrameKeepPopups:
        ResetRedraw();
        m_skipPopupCheck = 1;
        m_popupTick = CurrentTickCount();
        break;
    default: break;
    }
}

// A touch on the eco map opens the map-move screen at the touched point
// (no pick, no service-area check).
void ChapterEcoDrive::MapMove(int32_t x, int32_t y) {
    const DrawViewState* state = m_painter.GetRightViewState();
    CModuleDraw* draw = CModuleDraw::Instance();
    MapPoint map;
    if (!state || !draw || draw->ScreenToMap(1, ScreenPoint{x, y}, &map) != 1) return;
    DriveMapPick& pick = MapPickRecord();
    pick.viewFlag = state->directionFlag;
    pick.scaleLevel = state->scaleLevel;
    pick.positionKind = 3;
    pick.x = map.x;
    pick.y = map.y;
    MapScreenPainter::SetActiveSplitView(1);
    CompanionLink::Instance().ResizeAndPostEvent(m_chapterId, 13);
}

bool ChapterEcoDrive::RunServiceOnce() {
    m_serviceTickSerial = m_updateSerial;
    return RunDriveServiceTick(m_chapterId == 96 ? 1 : 0) == 1;
}

void ChapterEcoDrive::Update() {
    ++m_updateSerial;
    const uint32_t now = platform::GetTickCount();
    if (ManualZoomLeft == 1 && now - ManualZoomLeftTick >= kManualZoomHoldMs) ManualZoomLeft = 0;
    if (ManualZoomRight == 1 && now - ManualZoomRightTick >= kManualZoomHoldMs) ManualZoomRight = 0;
    if (ZoomPopupOpen() && CurrentTickCount() - m_popupTick >= kDrivePopupKeepMs)
        BoardHelper().ClosePopup(m_kind.zoomPopup);
    if (NvCloseDuePopups(CurrentTickCount()) > 0) BoardHelper().RedrawBoard(true);
    // A recognised speech result opens its search.
    if (SpeechRecogLink::IsOn() && SpeechRecogLink::Instance().HasResult()) {
        CompanionLink::Instance().ResizeAndPostEvent(m_chapterId, 44);
        return;
    }
    RunStateMachine();
    // The periodic services run on every tick, whatever the painter does.
    if (m_serviceTickSerial != m_updateSerial && RunServiceOnce()) m_pendingFix = 1;
}

void ChapterEcoDrive::RunStateMachine() {
    for (int pass = 0; pass < 5; ++pass) {
        switch (m_updateState) {
        case 0: {
            const bool newFix = RunServiceOnce() || m_pendingFix;
            m_pendingFix = 0;
            CaptureDriveGuideView();
            BoardHelper().ClosePopup(m_kind.reroutePopup);
            if (newFix || m_forceRedraw == 1) {
                m_forceRedraw = 0;
                if (m_skipPopupCheck != 1 && ZoomPopupOpen()) return;
                m_updateState = 1;
            } else {
                ++g_ecoQuietTicks;
                if (g_ecoQuietTicks % kDriveQuietTicksPerRefresh != 0) return;
                if (ZoomPopupOpen()) return;
                m_updateState = 2;
            }
            g_ecoQuietTicks = 0;
            m_skipPopupCheck = 0;
            break;
        }
        case 1: {
            const MapPoint matched = MatchedPosition();
            if (m_painter.Step(matched.x, matched.y) != 1) return;
            m_updateState = 2;
            break;
        }
        case 2:
            m_painter.Copy(kDriveMapControl, 0, 0);
            UpdateSceneHandlers({m_chapterId, &m_painter, kDriveMapControl});
            BoardHelper().RedrawBoard(true);
            // The other programs learn that the map is on screen, as from
            // the full-map screen.
            if (m_firstFrame == 0) {
                m_firstFrame = 1;
                Links().BroadcastStatus(kStatusFirstFrame, 0);
            }
            m_updateState = 3;
            break;
        case 3:
            CheckState();
            if (m_updateState != 4) return;
            break;
        case 4:
            StepRerouteState();
            return;
        default:
            m_updateState = 0;
            return;
        }
    }
}

void ChapterEcoDrive::CheckState() {
    m_rerouteDecision = kRerouteNothing;
    DriveRouteLinks& links = Links();
    const bool simulation = !m_kind.half && m_chapterId == 96;
    const int checked = simulation ? 1 : CheckReroute(links.GlobalRouteRequest().sOption.bTP);
    if (m_rerouteDecision == kRerouteOffRoute || m_rerouteDecision == kRerouteTraffic) {
        links.SetCourseState(7);
        SetRouteRequest(links.GlobalRouteRequest());
        m_updateState = 4;
        return;
    }
    if (m_rerouteDecision == kRerouteArrived && !m_kind.half) {
        // The report of the trip that just ended, not of an earlier one.
        TripReportPart& report = TheTripReport();
        report.BuildTripReport(0);
        report.Open(m_chapterId);
    }
    if (m_rerouteDecision == kRerouteNothing && !simulation) m_advisor.Check();
    m_updateState = 0;
    if (checked == 1) PollRouteSearch();
}

void ChapterEcoDrive::StepRerouteState() {
    DriveRouteLinks& links = Links();
    const int32_t value = m_rerouteDecision == kRerouteTraffic ? 3 : 2;
    BoardHelper helper;
    if (!RerouteRunning()) {
        helper.OpenPopup(m_kind.reroutePopup, 1, 0, 1);
        helper.SetControlTextRes(m_kind.reroutePopup, 2, m_rerouteDecision == kRerouteTraffic ? 210 : 209);
        helper.RedrawBoard(true);
        links.BroadcastStatus(6, value);
        if (StartReroute() != 1) {
            links.BroadcastStatus(7, value);
            m_updateState = 0;
            return;
        }
    }
    RunServiceOnce();
    const int step = StepReroute();
    if (step == 0) {
        helper.RedrawBoard(false);
        return;
    }
    if (step == 1 && TakeRouteResult(links.GlobalRouteRequest()) == 1) {
        CMgrDriveService::Instance().ResetStartFix();
    } else {
        DebugTrace(1, "[DRIVE] re-route failed; the old route stays\n");
    }
    links.BroadcastStatus(7, value);
    m_updateState = 0;
    m_forceRedraw = 1;
}

// ---- ChapterHalfDrive --------------------------------------------------------------------

ChapterHalfDrive::ChapterHalfDrive() : ChapterEcoDrive(31, {kHalfReroutePopup, kHalfZoomPopup, true}) {
    DebugTrace(3, "ChapterHalfDrive::ChapterHalfDrive\n");
    m_forceRedraw = 1;
}

ChapterHalfDrive::~ChapterHalfDrive() { DebugTrace(3, "ChapterHalfDrive::~ChapterHalfDrive\n"); }

void ChapterHalfDrive::ActiveChapter() {
    DebugTrace(3, "ChapterHalfDrive::ActiveChapter\n");
    if (NvBoardManager* host = ChapterBoardHost())
        if (host->LoadBoard(kHalfBoardId) != 1) DebugTrace(1, "[DRIVE] board %d not loaded\n", kHalfBoardId);
    BaseChapterDrive::ActiveChapter();
    AdoptRouteOnDriveScreen();
    PlayGuideStartPrompt();
    ChapterManager::PostChapterEvent(1027);
    ActivateDriving();
    CompanionLink::Instance().SetReadyForDMB(1);
    PlaceMainWindow(0, 0, MainWindowScreenWidth() / 2, MainWindowScreenHeight());
    const uint32_t now = platform::GetTickCount();
    ManualZoomLeft = ManualZoomRight = 1;
    ManualZoomLeftTick = ManualZoomRightTick = now - 5000;
}

void ChapterHalfDrive::DeActiveChapter() {
    DebugTrace(3, "ChapterHalfDrive::DeActiveChapter\n");
    BaseChapterDrive::DeActiveChapter();
    // The next screen draws into the whole window again.
    RestoreMainWindow();
    DeactivateDriving();
}

// ---- ChapterHideDrive ----------------------------------------------------------------------

ChapterHideDrive::ChapterHideDrive(int32_t chapterId) : BaseChapterDrive(chapterId) {
    DebugTrace(3, "ChapterHideDrive::ChapterHideDrive\n");
}

ChapterHideDrive::~ChapterHideDrive() { DebugTrace(3, "ChapterHideDrive::~ChapterHideDrive\n"); }

void ChapterHideDrive::ActiveChapter() {
    DebugTrace(3, "ChapterHideDrive::ActiveChapter\n");
    m_updateState = 0;
    ShowMainWindow(false);
    AdoptRouteOnDriveScreen();
}

void ChapterHideDrive::DeActiveChapter() {
    DebugTrace(3, "ChapterHideDrive::DeActiveChapter\n");
    ShowMainWindow(true);
    if (CompanionLink::IsCompanionMode()) RaiseMainWindow();
}

int32_t ChapterHideDrive::OnMessage(uint32_t, uint64_t, int64_t) { return 0; }

void ChapterHideDrive::Update() {
    DriveRouteLinks& links = Links();
    if (m_updateState == 4) {
        const int32_t value = m_rerouteDecision == kRerouteTraffic ? 3 : 2;
        if (!RerouteRunning()) {
            links.BroadcastStatus(6, value);
            if (StartReroute() != 1) {
                links.BroadcastStatus(7, value);
                m_updateState = 0;
                return;
            }
        }
        if (CMgrDriveService::Instance().IsActive()) RunDriveServiceTick(0);
        const int step = StepReroute();
        if (step == 0) return;
        if (step == 1 && TakeRouteResult(links.GlobalRouteRequest()) == 1)
            CMgrDriveService::Instance().ResetStartFix();
        else
            DebugTrace(1, "[DRIVE] re-route failed; the old route stays\n");
        links.BroadcastStatus(7, value);
        m_updateState = 0;
        return;
    }
    m_updateState = 0;
    // While the service is not held by a screen, the main window's timer
    // runs it (RunIfIdle).
    if (CMgrDriveService::Instance().IsActive()) RunDriveServiceTick(0);
    CaptureDriveGuideView();
    m_rerouteDecision = kRerouteNothing;
    const int checked = CheckReroute(links.GlobalRouteRequest().sOption.bTP);
    if (m_rerouteDecision == kRerouteOffRoute || m_rerouteDecision == kRerouteTraffic) {
        links.SetCourseState(7);
        m_updateState = 4;
        SetRouteRequest(links.GlobalRouteRequest());
        return;
    }
    if (checked == 1) {
        PollRouteSearch();
        SendNotices();
    }
}

// The turn, the speed mark and the speed for the companion program or the
// client window (shell/companion_link.h decides which gets them).
void ChapterHideDrive::SendNotices() {
    const DriveGuideView& v = CurrentDriveGuideView();
    TurnNotice turn;
    turn.valid = v.guiding != 0 && v.turnCount > 0;
    if (turn.valid) {
        turn.tbtCode = TurnTypeToTbtCode(v.turns[0].type);
        turn.distanceM = v.turns[0].distanceM;
    }
    SpeedMarkNotice mark;
    const DriveSafetyView& s = v.safety;
    mark.camera = s.cameraValid != 0;
    mark.cameraType = s.camera.kind;
    mark.cameraLimitKmh = s.camera.speedLimitKmh;
    mark.cameraDistanceM = s.cameraDistanceM;
    mark.section = s.sectionActive != 0;
    mark.sectionLimitKmh = s.sectionLimitKmh;
    mark.sectionTravelledM = s.sectionTravelledM;
    mark.sectionLengthM = s.sectionLengthM;
    mark.sectionTimeS = s.sectionElapsedS;
    CompanionLink& link = CompanionLink::Instance();
    link.NotifyTurn(turn);
    link.NotifySpeedMark(mark, v.fixSpeedKmh);
    link.NotifyValue(v.fixSpeedKmh);
}

// ---- registration ------------------------------------------------------------------------------

void RegisterOtherDriveScreens(ChapterFactory& factory) {
    factory.Register(33, [](int32_t id) { return std::make_unique<ChapterEcoDrive>(id); });
    factory.Register(96, [](int32_t id) { return std::make_unique<ChapterEcoDrive>(id); });
    factory.Register(31, [](int32_t) { return std::make_unique<ChapterHalfDrive>(); });
    factory.Register(4, [](int32_t id) { return std::make_unique<ChapterHideDrive>(id); });
    factory.Register(32, [](int32_t id) { return std::make_unique<ChapterHideDrive>(id); });
    InstallEcoParts();
    InstallSimulationPanel();
}
