/*
 * Implements the eco, half-map and hidden driving screens and registers them with the factory.
 * ChapterEcoDrive builds a MapDriveScreen from its chapter, popups and the shared quiet-tick
 * counter, loads its board on activation, answers the remote map-mode and map-move messages, and
 * turns map touches into a map-move request. That request is written into the shared MapPickRecord
 * before the move event is posted. ChapterHalfDrive reuses the eco screen with the half flag and
 * shrinks the main window to the left half while it is active. ChapterHideDrive has no board: each
 * Update runs the drive service, the re-route check, search polling and the companion notices, and
 * steps a running re-route.
 */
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
#include "screens/drive/speed_parts.h"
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

// Every eco and half-map screen hands this counter's address to MapDriveScreen, so all their
// instances count into the same value.
int32_t g_ecoQuietTicks = 0;

namespace {

// Yields null when the UI setting manager has no instance; callers then skip their work.
UISettingRecord* UiRecord() {
    CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
    return ui ? &ui->Record() : nullptr;
}

// A name the shell has not registered gives id 0, which is refused, so an unregistered name never
// matches even a message of value 0.
bool Is(uint32_t message, const char* name) {
    const uint32_t id = RegisteredShellMessage(name);
    return id != 0 && message == id;
}

}  // namespace

// ---- ChapterEcoDrive -----------------------------------------------------------------

ChapterEcoDrive::ChapterEcoDrive(int32_t chapterId) : ChapterEcoDrive(chapterId, kEcoReroutePopup, kEcoZoomPopup, false) {
    DebugTrace(3, "ChapterEcoDrive::ChapterEcoDrive\n");
}

// The half screen passes -1 instead of 96 in the first option; the popups come from the arguments,
// and the counter is always g_ecoQuietTicks.
ChapterEcoDrive::ChapterEcoDrive(int32_t chapterId, int32_t reroutePopup, int32_t zoomPopup, bool half)
    : MapDriveScreen(chapterId, {half ? -1 : 96, reroutePopup, zoomPopup, 0, &g_ecoQuietTicks, false, false}),
      m_half(half) {
    // Only chapter 96 puts the car at the middle of the view.
    m_painter.SetCarAtMiddle(chapterId == 96);
}

ChapterEcoDrive::~ChapterEcoDrive() {
    // The half screen's destruction stops here; among the eco chapters only 96 sets the drive
    // service mode back to 0.
    if (m_half) return;
    DebugTrace(3, "ChapterEcoDrive::~ChapterEcoDrive\n");
    if (m_chapterId == 96) CMgrDriveService::Instance().SetMode(0);
}

void ChapterEcoDrive::ActiveChapter() {
    DebugTrace(3, "ChapterEcoDrive::ActiveChapter\n");
    // A board that fails to load is only traced, and activation goes on.
    if (NvBoardManager* host = ChapterBoardHost())
        if (host->LoadBoard(kEcoBoardId) != 1) DebugTrace(1, "[DRIVE] board %d not loaded\n", kEcoBoardId);
    BaseChapterDrive::ActiveChapter();
    // Chapter 33 passes true and chapter 96 false; the half screen always passes true.
    ActivateDriving(m_chapterId == 33);
}

void ChapterEcoDrive::PrepareMapControl() {
    // The map control gets a picture of its own (the board's image is
    // shared through the pool); the painter draws half of the client.
    BoardHelper().FillControlImage(kDriveMapControl, 0);
    // The pending eco refresh is taken here and its value dropped.
    TakeEcoPendingRefresh();
}

void ChapterEcoDrive::DeActiveChapter() { DeactivateDriving(); }

bool ChapterEcoDrive::OnScreenMessage(uint32_t message, uint64_t wParam, int64_t) {
    if (Is(message, "BMSG_RMC_MAPVIEW")) {
        if (UISettingRecord* r = UiRecord()) {
            // The reference writes straight into the setting record: the left view's mode while
            // eMapScreenMode is 2, otherwise the right view's.
            int32_t& mode = r->eMapScreenMode == 2 ? r->eLeftMapMode : r->eRightMapMode;
            // Only modes 1 and 2 swap and get saved; any other mode is kept, but the redraw is
            // reset either way.
            if (mode == 1 || mode == 2) {
                mode = mode == 1 ? 2 : 1;
                if (CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance()) ui->SaveMapSetting();
            }
        }
        ResetRedraw();
    } else if (Is(message, "BMSG_RMC_MAPMOVE")) {
        // The half screen answers by resizing the companion window; chapter 96 takes the message
        // without doing anything.
        if (m_half) {
            CompanionLink::Instance().SetWindowSize();
        } else if (m_chapterId == 33) {
            // The move starts at the centre of the left half: on an 800×480 screen (200, 240),
            // which wParam 0 turns into (200, 140), 1 into (200, 340), 2 into (100, 240) and 3
            // into (300, 240); any other value keeps the centre.
            int32_t x = MainWindowScreenWidth() / 4, y = MainWindowScreenHeight() / 2;
            if (wParam == 0) y -= 100;
            else if (wParam == 1) y += 100;
            else if (wParam == 2) x -= 100;
            else if (wParam == 3) x += 100;
            MapMove(x, y);
        }
    } else {
        // Only the two remote messages are claimed; every other message is reported as not
        // handled.
        return false;
    }
    return true;
}

bool ChapterEcoDrive::ZoomsLeftView() {
    const UISettingRecord* r = UiRecord();
    // With no settings record the zoom goes to the right view.
    return r && r->eMapScreenMode == 2;
}

void ChapterEcoDrive::ControlDispatch(int32_t layoutId, int32_t value, int32_t action, int32_t x, int32_t y) {
    // Layout id 0 is ignored.
    if (layoutId == 0) return;
    // On chapter 33 a map touch opens the map move directly and never reaches the scene handler.
    if (!m_half && m_chapterId == 33 && layoutId == kDriveMapControl) {
        MapMove(x, y);
        return;
    }
    // On the half screen a map touch posts event 22 for chapter 31 before the scene handler runs.
    if (m_half && layoutId == kDriveMapControl) CompanionLink::Instance().ResizeAndPostEvent(31, 22);
    // The handler's result is kept and handed to TakeSceneResult only after the zoom-popup refresh
    // has been checked.
    const int result = DispatchSceneHandlerEvent({m_chapterId, &m_painter, layoutId, value, action});
    // A press in the zoom popup counts its time again from the press.
    if (TakeEcoPendingRefresh() == kEcoRefreshZoomPopup) m_popupTick = CurrentTickCount();
    TakeSceneResult(result);
}

// A touch on the eco map opens the map-move screen at the touched point
// (no pick, no service-area check).
void ChapterEcoDrive::MapMove(int32_t x, int32_t y) {
    const DrawViewState* state = m_painter.GetRightViewState();
    CModuleDraw* draw = CModuleDraw::Instance();
    MapPoint map;
    // If the right view has no state, there is no draw module or the point does not convert in
    // view 1, nothing is recorded or posted.
    if (!state || !draw || draw->ScreenToMap(1, ScreenPoint{x, y}, &map) != 1) return;
    DriveMapPick& pick = MapPickRecord();
    // The right view's direction flag and scale go with the point, so the map-move screen opens
    // with the same frame; kind 3 marks a touched map point.
    pick.viewFlag = state->directionFlag;
    pick.scaleLevel = state->scaleLevel;
    pick.positionKind = 3;
    pick.x = map.x;
    pick.y = map.y;
    // Split view 1 is made active before event 13 is posted for this chapter.
    MapScreenPainter::SetActiveSplitView(1);
    CompanionLink::Instance().ResizeAndPostEvent(m_chapterId, 13);
}

// The report of the trip that just ended, not of an earlier one (the half
// screen shows none).
void ChapterEcoDrive::OnArrival() {
    if (m_half) return;
    TripReportPart& report = TheTripReport();
    report.BuildTripReport(0);
    report.Open(m_chapterId);
}

// ---- ChapterHalfDrive --------------------------------------------------------------------

ChapterHalfDrive::ChapterHalfDrive() : ChapterEcoDrive(31, kHalfReroutePopup, kHalfZoomPopup, true) {
    DebugTrace(3, "ChapterHalfDrive::ChapterHalfDrive\n");
    // The half screen alone starts with m_forceRedraw set.
    m_forceRedraw = 1;
}

ChapterHalfDrive::~ChapterHalfDrive() { DebugTrace(3, "ChapterHalfDrive::~ChapterHalfDrive\n"); }

void ChapterHalfDrive::ActiveChapter() {
    DebugTrace(3, "ChapterHalfDrive::ActiveChapter\n");
    if (NvBoardManager* host = ChapterBoardHost())
        if (host->LoadBoard(kHalfBoardId) != 1) DebugTrace(1, "[DRIVE] board %d not loaded\n", kHalfBoardId);
    BaseChapterDrive::ActiveChapter();
    ActivateDriving(true);
    // The window spans the full height and half the width from the origin, e.g. 400×480 on an
    // 800×480 screen, until DeActiveChapter restores it.
    PlaceMainWindow(0, 0, MainWindowScreenWidth() / 2, MainWindowScreenHeight());
}

void ChapterHalfDrive::DeActiveChapter() {
    DebugTrace(3, "ChapterHalfDrive::DeActiveChapter\n");
    // The next screen draws into the whole window again.
    DeactivateDriving();
    RestoreMainWindow();
}

// ---- ChapterHideDrive ----------------------------------------------------------------------

ChapterHideDrive::ChapterHideDrive(int32_t chapterId) : BaseChapterDrive(chapterId) {
    DebugTrace(3, "ChapterHideDrive::ChapterHideDrive\n");
}

ChapterHideDrive::~ChapterHideDrive() { DebugTrace(3, "ChapterHideDrive::~ChapterHideDrive\n"); }

void ChapterHideDrive::ActiveChapter() {
    DebugTrace(3, "ChapterHideDrive::ActiveChapter\n");
    // Each activation starts in state 0; RunRerouteCheck sets 4 when a re-route is due.
    m_updateState = 0;
    ShowMainWindow(false);
    AdoptRouteOnDriveScreen();
}

void ChapterHideDrive::DeActiveChapter() {
    DebugTrace(3, "ChapterHideDrive::DeActiveChapter\n");
    // A re-route still running is stopped before the window shows again.
    AbandonReroute();
    ShowMainWindow(true);
    // In companion mode the window is also raised.
    if (CompanionLink::IsCompanionMode()) RaiseMainWindow();
}

// The hidden screen handles no message.
int32_t ChapterHideDrive::OnMessage(uint32_t, uint64_t, int64_t) { return 0; }

void ChapterHideDrive::Update() {
    if (m_updateState == 4) {
        // BeginReroute sets the state back to 0, so the next tick returns to the periodic work.
        BeginReroute();
    } else {
        // While the service is not held by a screen, the main window's timer
        // runs it (RunIfIdle).
        if (CMgrDriveService::Instance().IsActive()) RunDriveServiceTick(0);
        // The guide view is captured before the check, so the notices read this tick's data.
        CaptureDriveGuideView();
        // Polling and notices run only when the check returns 1; they are skipped while a re-route
        // runs or has just been decided.
        if (RunRerouteCheck(false) == 1) {
            PollRouteSearch();
            SendNotices();
        }
    }
    // Runs in both branches; it returns at once when no re-route runs.
    FollowReroute();
}

// The turn, the speed mark and the speed for the companion program or the
// client window (shell/companion_link.h decides which gets them).
void ChapterHideDrive::SendNotices() {
    const DriveGuideView& v = CurrentDriveGuideView();
    TurnNotice turn;
    // The turn counts only while guiding with at least one turn; the first turn is sent, and an
    // invalid turn is still sent.
    turn.valid = v.guiding != 0 && v.turnCount > 0;
    if (turn.valid) {
        turn.tbtCode = TurnTypeToTbtCode(v.turns[0].type);
        turn.distanceM = v.turns[0].distanceM;
    }
    const SpeedMarkNotice mark = SpeedMarkNoticeOf(v.safety);
    CompanionLink& link = CompanionLink::Instance();
    link.NotifyTurn(turn);
    // The fix speed goes out twice: with the speed mark and on its own.
    link.NotifySpeedMark(mark, v.fixSpeedKmh);
    link.NotifyValue(v.fixSpeedKmh);
}

// ---- registration ------------------------------------------------------------------------------

void RegisterOtherDriveScreens(ChapterFactory& factory) {
    factory.Register(33, [](int32_t id) { return std::make_unique<ChapterEcoDrive>(id); });
    factory.Register(96, [](int32_t id) { return std::make_unique<ChapterEcoDrive>(id); });
    // Chapter 31 ignores the factory's id; ChapterHalfDrive always builds chapter 31.
    factory.Register(31, [](int32_t) { return std::make_unique<ChapterHalfDrive>(); });
    factory.Register(4, [](int32_t id) { return std::make_unique<ChapterHideDrive>(id); });
    factory.Register(32, [](int32_t id) { return std::make_unique<ChapterHideDrive>(id); });
    // The parts are installed after all five chapters are registered.
    InstallEcoParts();
    InstallSimulationPanel();
}
