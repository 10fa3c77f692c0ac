/*
 * The driving screens with a map share this message handling and this per-tick update. OnMessage
 * drops input until the first frame or a time bound. It then gives a message to the screen's own
 * handler, the touch path or the remote keys, and passes every message on to BaseChapterMU. Update
 * ends manual zoom holds, closes popups that timed out and runs the state machine: decide, frame,
 * compose, check, re-route. The update serial against the service serial makes the periodic
 * services run once per update, whichever path runs them. m_pendingFix carries a fix found outside
 * state 0 into the next decide.
 */
#include "screens/drive/map_drive_screen.h"

#include "foundation/debug_trace.h"
#include "platform/clock.h"
#include "screens/drive/drive_guide_view.h"
#include "screens/drive/map_view_popups.h"
#include "screens/drive/scene_handler.h"
#include "screens/drive/simulation_panel.h"
#include "screens/settings/menu_functions.h"
#include "settings/dev_log.h"
#include "settings/module_gps.h"
#include "settings/module_svc.h"
#include "settings/reg_dest.h"
#include "settings/ui_setting.h"
#include "shell/ad_banner.h"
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
#include "uikit/board_manager.h"
#include "uikit/popup.h"

namespace {

// Without the GPS module, a default MapPoint is returned.
MapPoint MatchedPosition() {
    CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance();
    return gps ? gps->GetMatchedPosition() : MapPoint{};
}

// An unregistered name gives id 0, which never matches, so message 0 is never taken for it.
bool Is(uint32_t message, const char* name) {
    const uint32_t id = RegisteredShellMessage(name);
    return id != 0 && message == id;
}

bool Guiding() {
    CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
    return svc && svc->IsGuiding() == 1;
}

}  // namespace

// If the registry is missing or the lookup fails, a message box shows text 148 for category 1 and
// text 149 for any other category, for 5000 ms. If it succeeds, menu command 12010 runs for
// category 1 and 12020 otherwise, then event 0 is posted.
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

void AdoptRouteOnDriveScreen() {
    // The flag is cleared before the attempt, so a failed adoption is only traced, never retried.
    if (g_bAdoptRouteOnDrive != 1) return;
    g_bAdoptRouteOnDrive = 0;
    const int slot = FindRouteOptionSlot(g_nSelectedRouteOption);
    if (slot < 0 || StartGuidanceWithRoute(slot) != 1)
        DebugTrace(1, "[DRIVE] the route of option 0x%x was not adopted\n", g_nSelectedRouteOption);
}

MapDriveScreen::MapDriveScreen(int32_t chapterId, const Kind& kind) : BaseChapterDrive(chapterId), m_kind(kind) {}

void MapDriveScreen::ActivateDriving(bool readyForDmb) {
    PrepareMapControl();
    AdoptRouteOnDriveScreen();
    PlayGuideStartPrompt();
    if (Simulating()) {
        CMgrDriveService::Instance().SetMode(1);
        // Without a route to simulate the screen goes back to the position.
        if (StartRouteSimulationPanel() == 0) ChapterManager::PostChapterEvent(148);
    }
    ChapterManager::PostChapterEvent(1027);
    // With m_firstFrame at 0, OnMessage drops input until the first compose or until
    // kFirstFrameInputBoundMs has passed since m_activatedTick.
    m_firstFrame = 0;
    m_updateState = 0;
    m_forceRedraw = 1;
    m_skipPopupCheck = 0;
    m_popupTick = 0;
    ScreenPainter().Reset();
    m_advisor.Reset();
    CMgrDriveService::Instance().ResetStartFix();
    if (readyForDmb) CompanionLink::Instance().SetReadyForDMB(1);
    m_bannerDone = 0;
    const uint32_t now = platform::GetTickCount();
    m_activatedTick = now;
    // Automatic zoom stays off for the first 10 s.
    ManualZoomLeft = ManualZoomRight = 1;
    // The hold tick is set 5000 ms back against the 15000 ms hold in Update, so the manual mark
    // ends 10000 ms after activation.
    ManualZoomLeftTick = ManualZoomRightTick = now - 5000;
}

void MapDriveScreen::DeactivateDriving() {
    BaseChapterDrive::DeActiveChapter();
    // Update only ends a hold whose value is 1, so value 2 stays until the next activation sets 1.
    ManualZoomLeft = ManualZoomRight = 2;
    m_lcode.Clear();
    CompanionLink::Instance().SetReadyForDMB(0);
    CMgrDriveService::Instance().MarkStartFixed();
}

// The screen returns to the decide state with a forced redraw, so the next decide goes to a new
// painter frame.
void MapDriveScreen::ResetRedraw() {
    m_forceRedraw = 1;
    m_updateState = 0;
    ScreenPainter().Reset();
}

bool MapDriveScreen::ZoomPopupOpen() {
    BoardHelper helper;
    // A popup id of 0 in Kind means that popup is not configured and is never checked.
    return (m_kind.zoomPopupA != 0 && helper.IsPopupOpen(m_kind.zoomPopupA)) ||
           (m_kind.zoomPopupB != 0 && helper.IsPopupOpen(m_kind.zoomPopupB));
}

int32_t MapDriveScreen::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    // Until the first frame the screen takes no input, but only for a while:
    // a screen whose frame never comes must not be dead.
    if (m_firstFrame == 0 && platform::GetTickCount() - m_activatedTick < kFirstFrameInputBoundMs) return 0;
    // The screen's own handler goes first. Every branch, including one the screen took, still
    // reaches BaseChapterMU::OnMessage.
    if (OnScreenMessage(message, wParam, lParam)) {
    } else if (message == kChapterMsgLButtonDown) {
        TouchDown(lParam);
    } else if (Is(message, "BMSG_RMC_ZOOMIN")) {
        Zoom(-1);
    } else if (Is(message, "BMSG_RMC_ZOOMOUT")) {
        Zoom(+1);
    } else if (Is(message, "BMSG_RMC_HOME")) {
        RemoteRegisteredPlace(m_chapterId, 1);
    } else if (Is(message, "BMSG_RMC_OFFICE")) {
        RemoteRegisteredPlace(m_chapterId, 2);
    } else if (Is(message, "BMSG_RMC_MENU")) {
        CompanionLink::Instance().ResizeAndPostEvent(m_chapterId, 14);
    } else if (Is(message, "BMSG_RMC_REGPOS")) {
        // The last position is stored before event 15 is posted.
        StoreLastPosition();
        CompanionLink::Instance().ResizeAndPostEvent(m_chapterId, 15);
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
    }
    return BaseChapterMU::OnMessage(message, wParam, lParam);
}

// Touches work while the route is planned: the first one beside the
// re-route popup closes it, as it closes every popup.
void MapDriveScreen::TouchDown(int64_t lParam) {
    NvBoardManager* host = ChapterBoardHost();
    if (!host) return;
    // A popup whose time-out passed since the last frame is gone already:
    // the touch goes to what lies under it.
    NvCloseDuePopups(CurrentTickCount());
    // lParam carries x in its low 16 bits and y in the next 16, so 0x00C80064 is x 100, y 200. The
    // board handles the down first, and its last event with those coordinates then goes to the
    // screen's dispatch.
    host->ProcessInput(CurrentTickCount(), kChapterMsgLButtonDown, static_cast<uint32_t>(lParam), 0);
    int32_t id = 0, value = 0, action = 0;
    host->GetLastEvent(&id, &value, &action);
    host->DrawFrame(false, true);
    if (m_kind.touchTickLog) CMgrDevLog::Instance().AddTickLog(u"LBUTTONDOWN::SceneM");
    ControlDispatch(id, value, action, static_cast<int32_t>(lParam & 0xFFFF),
                    static_cast<int32_t>((lParam >> 16) & 0xFFFF));
}

void MapDriveScreen::Zoom(int direction) {
    OverviewRestoreLevel = 13;
    CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
    if (!ui) return;
    UISettingRecord& r = ui->Record();
    const bool left = ZoomsLeftView();
    int32_t& level = left ? r.eLeftZoomLevel : r.eRightZoomLevel;
    // The level only changes, and is only saved, inside kMinZoomLevel..kMaxZoomLevel. At an end,
    // the view is still marked as manually zoomed, its hold restarts and the redraw is reset.
    if (direction < 0 && level > kMinZoomLevel) {
        --level;
        ui->SaveMapSetting();
    } else if (direction > 0 && level < kMaxZoomLevel) {
        ++level;
        ui->SaveMapSetting();
    }
    (left ? ManualZoomLeft : ManualZoomRight) = 1;
    (left ? ManualZoomLeftTick : ManualZoomRightTick) = platform::GetTickCount();
    ResetRedraw();
}

void MapDriveScreen::TakeSceneResult(int result) {
    BoardHelper helper;
    // Keeping popups restarts the zoom popup time-out in Update. The new-frame variant also lets
    // the next decide draw while a zoom popup is open. Other results are ignored.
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

bool MapDriveScreen::RunServiceOnce() {
    // Recording the serial stops Update from running the services a second time in this update.
    m_serviceTickSerial = m_updateSerial;
    return RunDriveServiceTick(Simulating() ? 1 : 0) == 1;
}

void MapDriveScreen::Update() {
    ++m_updateSerial;
    const uint32_t now = platform::GetTickCount();
    // Manual zoom ends after 15 s (compared by difference: the tick wraps).
    if (ManualZoomLeft == 1 && now - ManualZoomLeftTick >= kManualZoomHoldMs) ManualZoomLeft = 0;
    if (ManualZoomRight == 1 && now - ManualZoomRightTick >= kManualZoomHoldMs) ManualZoomRight = 0;
    // Both zoom popups close together once kDrivePopupKeepMs has passed since m_popupTick.
    if (ZoomPopupOpen() && CurrentTickCount() - m_popupTick >= kDrivePopupKeepMs) {
        BoardHelper helper;
        if (m_kind.zoomPopupA != 0) helper.ClosePopup(m_kind.zoomPopupA);
        if (m_kind.zoomPopupB != 0) helper.ClosePopup(m_kind.zoomPopupB);
    }
    // Frames may be a second or more apart: a popup closes on the tick its
    // time-out passes, not with the next frame.
    if (NvCloseDuePopups(CurrentTickCount()) > 0) BoardHelper().RedrawBoard(true);
    // A recognised speech result opens its search.
    if (SpeechRecogLink::IsOn() && SpeechRecogLink::Instance().HasResult()) {
        CompanionLink::Instance().ResizeAndPostEvent(m_chapterId, 44);
        // Returning here skips the state machine, the services, the re-route follow and the banner
        // for this tick.
        return;
    }
    RunStateMachine();
    // The periodic services run on every tick, whatever the painter does.
    if (m_serviceTickSerial != m_updateSerial && RunServiceOnce()) m_pendingFix = 1;
    // The re-route is followed beside the frames: a zoom or a touch that
    // starts the frame cycle again does not lose it.
    FollowReroute();
    // The banner refreshes once per activation, since ActivateDriving clears m_bannerDone.
    if (m_kind.refreshBanner && m_bannerDone == 0) {
        AdBanner::Instance().Refresh(now);
        m_bannerDone = 1;
    }
}

void MapDriveScreen::RunStateMachine() {
    // Up to five states run in one update: 0 goes to 1 or 2, 1 goes to 2, 2 goes to 3, 3 ends the
    // update and 4 starts the re-route. A state that returns early runs again on the next update.
    for (int pass = 0; pass < 5; ++pass) {
        switch (m_updateState) {
        case 0: {
            bool newFix = RunServiceOnce() || m_pendingFix;
            m_pendingFix = 0;
            // The parts draw from this tick's copy of the guidance state.
            CaptureDriveGuideView();
            // A panel change counts as a new fix and asks for a painter frame.
            if (UpdatePanel() == 1) newFix = true;
            if (!RerouteRunning()) BoardHelper().ClosePopup(m_kind.reroutePopup);
            if (newFix || m_forceRedraw == 1) {
                m_forceRedraw = 0;
                if (m_skipPopupCheck != 1 && ZoomPopupOpen()) return;
                m_updateState = 1;
            } else {
                // Kind must supply a valid counter. With kDriveQuietTicksPerRefresh at 10, the
                // 10th, 20th and later quiet ticks recompose the last frame without a painter
                // step. The counter is reset on both paths once state 0 is left.
                int32_t& quiet = *m_kind.quietTicks;
                ++quiet;
                if (quiet % kDriveQuietTicksPerRefresh != 0) return;
                if (ZoomPopupOpen()) return;
                m_updateState = 2;
            }
            *m_kind.quietTicks = 0;
            m_skipPopupCheck = 0;
            break;
        }
        case 1: {
            BeforeFrameStep();
            const MapPoint matched = MatchedPosition();
            // Until the painter reports 1, the state stays 1 and the step is retried on the next
            // update.
            if (ScreenPainter().Step(matched.x, matched.y) != 1) return;
            ++m_framesDrawn;
            m_updateState = 2;
            break;
        }
        case 2:
            ScreenPainter().Copy(kDriveMapControl, 0, 0);
            UpdateSceneHandlers({m_chapterId, &ScreenPainter(), kDriveMapControl});
            ComposeNotices();
            BoardHelper().RedrawBoard(true);
            // The first compose broadcasts kStatusFirstFrame once and ends the input block in
            // OnMessage.
            if (m_firstFrame == 0) {
                m_firstFrame = 1;
                Links().BroadcastStatus(kStatusFirstFrame, 0);
            }
            m_lcode.WritePosition(MatchedPosition());
            m_updateState = 3;
            break;
        case 3: {
            const int checked = RunRerouteCheck(Simulating());
            // When the check moved the state to 4, the loop goes on so the re-route starts in the
            // same update. State 3 itself sets no new state.
            if (m_updateState == 4) break;
            if (m_rerouteDecision == kRerouteArrived) OnArrival();
            if (m_rerouteDecision == kRerouteNothing && !Simulating() && !RerouteRunning()) m_advisor.Check();
            if (checked == 1) PollRouteSearch();
            return;
        }
        case 4:
            BeginReroute();
            return;
        // An unknown state resets to decide.
        default:
            m_updateState = 0;
            return;
        }
    }
}

void MapDriveScreen::OnRerouteShown(bool traffic) {
    BoardHelper helper;
    helper.OpenPopup(m_kind.reroutePopup, 1, 0, 1);
    // Text 210 is used for a traffic re-route, and 209 otherwise.
    helper.SetControlTextRes(m_kind.reroutePopup, 2, traffic ? 210 : 209);
    helper.RedrawBoard(true);
}

void MapDriveScreen::OnRerouteEnded(bool) {
    BoardHelper().ClosePopup(m_kind.reroutePopup);
    m_forceRedraw = 1;
}
