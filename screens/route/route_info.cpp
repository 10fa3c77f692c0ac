/*
 * Runs the route information chapter: the planned routes, or the guided one, on a map control,
 * with route option toggles, zoom, drag, a summary and buttons to start or cancel guidance. m_mode
 * picks the layout and behaviour: mode 0 works on the planned routes by their slot
 * (FindRouteOptionSlot), while other modes use the guided route. Update runs m_updateState: 0 asks
 * m_painter for a frame, 1 shows it and refreshes the texts, 2 idles and runs a countdown that
 * starts guidance after the car moves. Handlers that change the view reset m_painter and set
 * m_updateState to 0. The screen shares the selected and planned options and the flags for the
 * next chapter with the rest of the program through globals.
 */
#include "screens/route/route_info.h"

#include <algorithm>

#include "foundation/debug_trace.h"
#include "platform/clock.h"
#include "screens/drive/scene_handler.h"
#include "screens/route/route_compare.h"
#include "settings/course_current.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/drive_service.h"
#include "settings/handover.h"
#include "shell/shell_services.h"
#include "shell/ui_format.h"
#include "shell/ui_utils.h"
#include "shell/window_messages.h"
#include "uikit/board_manager.h"

namespace {

using Course = CMgrConfigUIInfoCourseCurrent;
Course& CurrentCourse() { return *Course::Instance(); }

// An unregistered name yields 0 and never matches, even for a message value of 0.
bool Is(uint32_t message, const char* name) {
    const uint32_t id = RegisteredShellMessage(name);
    return id != 0 && message == id;
}

// The toggles of the alternatives by kind: 14..16 kind 1, 17..19 kind 2,
// 20..22 kind 4, 23..25 kind 8.
constexpr uint32_t kKinds[4] = {1, 2, 4, 8};

// Gives the index of the lowest kind bit present, so 0x204 gives 2; with no kind bit it falls back
// to 0.
int KindIndex(uint32_t bit) {
    for (int i = 0; i < 4; ++i)
        if (bit & kKinds[i]) return i;
    return 0;
}

constexpr int32_t kEventRePlan = 29;
constexpr int32_t kEventDriveNow = 94;
constexpr int32_t kTextStartGuidance = 99;
constexpr int32_t kTextGuidedRoute = 100;
constexpr int32_t kTextCancelQuestion = 125;
constexpr int32_t kTextBackupQuestion = 145;
constexpr int32_t kTextScaleBase = 253;

}  // namespace

// Maps a toggle id to its option bit. Ids 9..12 are the four kinds. Ids 14..25 are grouped in
// threes: the kind is k/3 and the alternative bit is 0x100 << (k%3). Id 19 gives k = 5, so 2 |
// 0x400 = 0x402. The comparison panel's radios 77..80 and 81..92 are first shifted onto 9..12 and
// 14..25, so 86 also gives 0x402. Any other id gives 0.
uint32_t ToggleOptionBit(int32_t id) {
    if (id >= 77 && id <= 80) id -= 68;        // 9..12
    else if (id >= 81 && id <= 92) id -= 67;   // 14..25
    if (id >= 9 && id <= 12) return kKinds[id - 9];
    if (id >= 14 && id <= 25) {
        const int k = id - 14;
        return kKinds[k / 3] | (0x100u << (k % 3));
    }
    return 0;
}

// The inverse of ToggleOptionBit: the first id in 9..25 with that bit, or 0. Skipping 13 stops bit
// 0 from resolving to id 13, whose bit is also 0. Panel ids 77..92 are never returned.
int32_t OptionToggle(uint32_t bit) {
    for (int32_t id = 9; id <= 25; ++id)
        if (id != 13 && ToggleOptionBit(id) == bit) return id;
    return 0;
}

// Answers 0 for any other option, and the caption is then left unset.
int OptionCaptionText(uint32_t bit) {
    switch (bit) {
    case 1: return 202;
    case 2: return 101;
    case 4: return 192;
    case 8: return 279;
    case 0x101: return 203;
    case 0x102: return 102;
    case 0x104: return 193;
    case 0x108: return 280;
    case 0x201: return 204;
    case 0x202: return 103;
    case 0x204: return 194;
    case 0x208: return 281;
    case 0x401: return 205;
    case 0x402: return 104;
    case 0x404: return 195;
    case 0x408: return 282;
    default: return 0;
    }
}

// Image 2350..2353 by the kind in the low four bits; no kind gives 2350.
int32_t OptionKindImage(uint32_t bit) { return 2350 + KindIndex(bit & 0xF); }

ChapterRouteInfo::ChapterRouteInfo(int32_t chapterId) : BaseChapterMU(chapterId) {
    DebugTrace(3, "ChapterRouteInfo::ChapterRouteInfo\n");
}

ChapterRouteInfo::~ChapterRouteInfo() { DebugTrace(3, "ChapterRouteInfo::~ChapterRouteInfo\n"); }

// The board must be loaded and the scene proc set before SetupControls, and the base activation
// runs after the controls exist. The state reset that follows makes the first Update request a
// whole-route frame with the countdown waiting.
void ChapterRouteInfo::ActiveChapter() {
    DebugTrace(3, "ChapterRouteInfo::ActiveChapter\n");
    m_mode = GetEntryMode();
    if (NvBoardManager* host = ChapterBoardHost()) {
        if (host->LoadBoard(kRouteInfoBoard) != 1) DebugTrace(1, "[ROUTE] board %d not loaded\n", kRouteInfoBoard);
        host->SetCustomSceneProc(&m_sceneProc);
        ActivateSceneProc(&m_sceneProc);
    }
    SetupControls();
    BaseChapterMU::ActiveChapter();
    BoardHelper helper;
    int32_t width = 0, height = 0;
    // The painter keeps its previous size when the map control is missing or has no area.
    if (helper.GetControlSize(kRouteInfoMapControl, &width, &height) && width > 0 && height > 0) {
        m_painter.SetScreenSize(width, height);
        helper.FillControlImage(kRouteInfoMapControl, 0);
    }
    m_painter.Reset();
    m_updateState = 0;
    m_dragState = 1;
    m_pendingCentre = MapPoint{};
    m_wholeRoute = 1;
    m_countdown = kCountdownWaiting;
    m_stepTick = m_pauseTick = 0;
    // The course's result option starts as the currently selected option.
    CurrentCourse().m_nResultRouteWizardOption = g_nSelectedRouteOption;
    helper.SetControlOption(6, 0);
}

void ChapterRouteInfo::DeActiveChapter() {
    BaseChapterMU::DeActiveChapter();
    // Clearing the custom scene proc detaches the board from this chapter once it is inactive.
    if (NvBoardManager* host = ChapterBoardHost()) host->SetCustomSceneProc(nullptr);
    m_lcode.Clear();
}

// Rebuilds the layout from m_mode and the planned options. All toggles are hidden first, then
// exactly one group is shown: control 29 with the selected option's image and caption for mode 1
// and above; the three alternatives of the planned kind when all three alternative bits are
// planned; otherwise the four kind toggles. m_radio is rebuilt to match, and its first item stands
// until RefreshRadio selects the real option.
void ChapterRouteInfo::SetupControls() {
    BoardHelper h;
    const Course& course = CurrentCourse();
    const _tagUISTRUCT_COURSEINFO& routed = course.GetRoutedCourse().Body();
    m_radio.Clear();
    h.ShowControl(2, 1);
    h.SetControlText(3, std::u16string(CoursePosName(routed.lStartPosInfo)).c_str());
    _tagUISTRUCT_COURSEPOS goal;
    std::u16string goalName;
    if (course.GetRoutedCourse().GetDestination(&goal)) goalName = std::u16string(CoursePosName(goal));
    h.SetControlText(4, goalName.c_str());

    for (int32_t id = 63; id <= 66; ++id) h.ShowControl(id, 1);
    h.SetControlStateImages(66, 2331, 2330);
    h.SetControlTextRes(66, 2, m_mode == 0 || m_mode == 2 ? kTextStartGuidance : kTextGuidedRoute);

    for (int32_t id = 8; id <= 25; ++id) h.ShowControl(id, 0);
    h.ShowControl(29, 0);
    for (int32_t id : {26, 28, 30, 31}) h.ShowControl(id, 0);
    const uint32_t selected = static_cast<uint32_t>(g_nSelectedRouteOption);
    if (m_mode != 0) {
        h.ShowControl(29, 1);
        h.SetControlAltImages(29, OptionKindImage(selected), 0);
        if (const int caption = OptionCaptionText(selected)) h.SetControlTextRes(29, 2, caption);
    } else if ((g_uPlannedRouteOptions & 0x700) == 0x700) {
        h.ShowControl(13, 1);
        const int k = KindIndex(g_uPlannedRouteOptions & 0xF);
        for (int i = 0; i < 3; ++i) {
            const int32_t id = 14 + k * 3 + i;
            h.ShowControl(id, 1);
            h.SetControlAltImages(id, 2350 + k, 0);
            m_radio.AddById(id);
        }
    } else {
        for (int32_t id = 8; id <= 12; ++id) h.ShowControl(id, 1);
        for (int32_t id = 9; id <= 12; ++id) {
            h.SetControlAltImages(id, 2350 + (id - 9), 0);
            m_radio.AddById(id);
        }
    }
    m_radio.SelectIndex(0, false);

    h.ShowControl(33, 1);
    h.ShowControl(38, 1);
    h.ShowControl(48, 0);
    if (m_mode != 0) {
        h.ShowControl(31, 1);
        h.ShowControl(30, 1);
    } else {
        // The compare button 26 appears in mode 0 when the alternatives are planned or when more
        // than one listed option has a route slot. Kinds 1 and 4 with slots give used = 2, so it
        // is shown.
        int used = 0;
        for (uint32_t bit : {1u, 2u, 4u, 8u, 0x101u, 0x102u, 0x104u, 0x108u})
            if (FindRouteOptionSlot(static_cast<int32_t>(bit)) >= 0) ++used;
        if ((g_uPlannedRouteOptions & 0x700) == 0x700 || used > 1) {
            h.ShowControl(26, 1);
            h.SetSubControlFlag(27, 0);
        }
        h.ShowControl(28, 1);
    }
}

// ---- input ---------------------------------------------------------------------------

int32_t ChapterRouteInfo::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    // Before the first frame is shown every message is dropped, without reaching the base chapter.
    if (!m_frameShown) return 0;
    // lParam packs x in its low 16 bits and y in the next 16.
    const int32_t x = static_cast<int32_t>(lParam & 0xFFFF);
    const int32_t y = static_cast<int32_t>((lParam >> 16) & 0xFFFF);
    if (message == kChapterMsgLButtonDown) {
        if (NvBoardManager* host = ChapterBoardHost()) {
            host->ProcessInput(CurrentTickCount(), kChapterMsgLButtonDown, static_cast<uint32_t>(lParam), 0);
            int32_t id = 0, value = 0, action = 0;
            host->GetLastEvent(&id, &value, &action);
            // A press on the map records the press point that later drags are measured from.
            if (id == kRouteInfoMapControl) {
                m_pressX = m_dragX = x;
                m_pressY = m_dragY = y;
            }
            if (id != 0) OnControl(id, value);
        }
    } else if (message == kWmMouseMove) {
        if (m_dragState == 2 || m_dragState == 3) {
            // State 2 (armed by control 1) becomes 3 on the first move the test accepts. Each move
            // then copies the old frame shifted by the drag and redraws, with no new map request.
            if (m_dragState == 3 || (x != m_pressX && y != m_pressY)) {
                m_dragState = 3;
                m_dragX = x;
                m_dragY = y;
                CopyFrame();
                BoardHelper helper;
                helper.RedrawBoard(true);
            }
        }
    } else if (message == kWmLButtonUp) {
        if (m_dragState == 2 || m_dragState == 3) {
            // A real drag (3) becomes 4 so RequestFrame re-centres on the drop. A press without a
            // drag goes back to 1. Either way a new frame is requested.
            m_dragState = m_dragState == 3 ? 4 : 1;
            m_painter.Reset();
            m_updateState = 0;
        }
        if (NvBoardManager* host = ChapterBoardHost())
            host->ProcessInput(CurrentTickCount(), kWmLButtonUp, static_cast<uint32_t>(lParam), 0);
    } else if (message == kWmSize) {
        m_painter.Reset();
        m_updateState = 0;
    } else if (Is(message, "BMSG_RMC_ZOOMIN")) {
        // A lower level is closer, so zooming in subtracts 1; SetLevel clamps the result.
        SetLevel(m_scaleLevel - 1);
    } else if (Is(message, "BMSG_RMC_ZOOMOUT")) {
        SetLevel(m_scaleLevel + 1);
    } else if (Is(message, "BMSG_RMC_CURPOS")) {
        StartGuidance();
    } else if (Is(message, kRmcSelName)) {
        if (GetRouteScreenLinks().RemoteSelectionAllowed()) StartGuidance();
    }
    (void)wParam;
    // Every message handled above still goes on to the base chapter.
    return BaseChapterMU::OnMessage(message, wParam, lParam);
}

void ChapterRouteInfo::OnControl(int32_t id, int32_t value) {
    BoardHelper h;
    const Course& course = CurrentCourse();
    // Toggle ids are recognised by having an option bit, which covers the panel's radios 77..92
    // too.
    if (ToggleOptionBit(id) != 0) {
        Toggle(id);
    } else {
        switch (id) {
        case 1:
            m_dragState = 2;
            // A press on the map arms a drag and leaves the whole-route view.
            m_wholeRoute = 0;
            break;
        case 3:
        case 4: {
            // Tapping the start (3) or goal (4) name centres the map on that point at level 11.
            m_scaleLevel = 11;
            m_wholeRoute = 0;
            _tagUISTRUCT_COURSEPOS point;
            if (id == 3) point = course.GetRoutedCourse().Body().lStartPosInfo;
            else course.GetRoutedCourse().GetDestination(&point);
            m_pendingCentre = point.PosInfo.wcPosition;
            m_painter.Reset();
            m_updateState = 0;
            break;
        }
        case 6:
            GetRouteScreenLinks().PlayTouchCancel();
            BackStep(kChapterEventBack);
            return;
        case 7:
        case 66:
            StartGuidance();
            return;
        case 26:
            if (RouteComparePanel* panel = RouteComparePanel::Find()) panel->Open();
            break;
        case 28: BackStep(24); return;
        case 30: BackStep(25); return;
        case 63:
        case 64:
            // The route item lists show the route on this screen: a planned
            // one by its slot, the guided one otherwise.
            CMgrConfigUIInfo::Instance()->m_nRouteIndexToShow =
                m_mode == 0 ? FindRouteOptionSlot(g_nSelectedRouteOption) : -1;
            BackStep(id == 63 ? 26 : 27);
            return;
        case 29:
            // Tapping the option box returns to the whole-route view.
            if (!m_wholeRoute) ShowWholeRoute();
            break;
        case 31:
            CancelRoute();
            return;
        case 50:
            // Opens the zoom popup with a 5000 ms time-out; RefreshScale then sets its slider and
            // image.
            h.OpenPopup(kRouteZoomPopup, 1, 5000, 0);
            for (int32_t sub = 53; sub <= 59; ++sub) h.SetSubControlFlag(sub, 1);
            RefreshScale();
            h.RedrawBoard(true);
            break;
        // The slider's value is used directly as the level.
        case 52: SetLevel(value); break;
        case 61: SetLevel(m_scaleLevel + 1); break;
        case 62: SetLevel(m_scaleLevel - 1); break;
        case 65:
            if (m_mode == 0) {
                const int slot = FindRouteOptionSlot(g_nSelectedRouteOption);
                // In mode 0, an option without a route slot starts nothing and ends in Pause.
                if (slot < 0) {
                    DebugTrace(1, "[ROUTE] option 0x%x has no route slot\n", g_nSelectedRouteOption);
                    break;
                }
                GetRouteScreenLinks().StartGuidanceWithRoute(slot);
            }
            g_bAdoptRouteOnDrive = 0;
            g_bGuideStartPromptPending = 0;
            GetRouteScreenLinks().PostChapterEvent(kEventDriveNow);
            return;
        default:
            break;
        }
    }
    // Cases that stay on this screen pause the countdown, so a tap delays the automatic start.
    Pause();
}

void ChapterRouteInfo::Toggle(int32_t id) {
    RouteScreenLinks& links = GetRouteScreenLinks();
    // A radio of the comparison panel closes the panel and acts as the screen toggle for the same
    // option: 86 gives 0x402, which gives id 19.
    if (id >= 77) {
        if (RouteComparePanel* panel = RouteComparePanel::Find()) panel->Close();
        id = OptionToggle(ToggleOptionBit(id));
    }
    const uint32_t bit = ToggleOptionBit(id);
    // Tapping the already selected option only brings back the whole-route view.
    if (m_radio.GetCheckedId() == id && static_cast<uint32_t>(g_nSelectedRouteOption) == bit) {
        if (!m_wholeRoute) ShowWholeRoute();
        Pause();
        return;
    }
    // Every bit of the option must be planned, so 0x402 needs both 2 and 0x400. A missing kind
    // toggle 9..12 asks for a re-plan with route option id - 8 (1..4); a missing alternative is
    // only traced.
    if ((g_uPlannedRouteOptions & bit) != bit) {
        if (id >= 9 && id <= 12) {
            Course& course = CurrentCourse();
            course.Body().eRouteOption = id - 8;
            course.m_eRouteType = 1;
            links.PostChapterEvent(kEventRePlan);
        } else {
            DebugTrace(2, "[ROUTE] option 0x%x is not planned\n", bit);
        }
        Pause();
        return;
    }
    m_radio.SelectById(id, true);
    g_nSelectedRouteOption = static_cast<int32_t>(bit);
    // The new option is published and copied into the course before the whole route is redrawn
    // with it.
    PublishRouteOptions();
    CurrentCourse().m_nResultRouteWizardOption = g_nSelectedRouteOption;
    ShowWholeRoute();
    Pause();
}

void ChapterRouteInfo::SetLevel(int32_t level) {
    // Any level change leaves the whole-route view and asks for a new frame; the painter adopts
    // the level on the next request.
    const int32_t clamped = std::clamp(level, kMinZoomLevel, kMaxZoomLevel);
    m_scaleLevel = clamped;
    m_wholeRoute = 0;
    m_painter.Reset();
    m_updateState = 0;
    RefreshScale();
}

void ChapterRouteInfo::ShowWholeRoute() {
    m_wholeRoute = 1;
    // Drag state 1 drops any pending drag, so the whole-route frame is not re-centred.
    m_dragState = 1;
    m_painter.Reset();
    m_updateState = 0;
}

void ChapterRouteInfo::BackStep(int32_t event) {
    // Flags for the chapter that the event opens: adopt the route only in mode 0, and keep the
    // start prompt pending in modes 0 and 2.
    g_bAdoptRouteOnDrive = m_mode == 0 ? 1 : 0;
    g_bGuideStartPromptPending = m_mode == 0 || m_mode == 2 ? 1 : 0;
    GetRouteScreenLinks().PostChapterEvent(event);
}

void ChapterRouteInfo::StartGuidance() {
    RouteScreenLinks& links = GetRouteScreenLinks();
    Course& course = CurrentCourse();
    switch (m_mode) {
    case 0: {
        const int slot = FindRouteOptionSlot(g_nSelectedRouteOption);
        if (slot < 0) {
            DebugTrace(1, "[ROUTE] option 0x%x has no route slot; guidance not started\n", g_nSelectedRouteOption);
            Pause();
            return;
        }
        links.StartGuidanceWithRoute(slot);
        g_bAdoptRouteOnDrive = 0;
        g_bGuideStartPromptPending = 1;
        break;
    }
    case 1:
        g_bAdoptRouteOnDrive = 0;
        g_bGuideStartPromptPending = 0;
        // While guiding with backup 2 in use, an unchanged course only clears the backup. A
        // changed one is restored from the backup after the driver confirms, and without
        // confirmation nothing starts. Without a fix, a valid course start is used as the
        // position.
        if (links.IsGuiding() && course.IsBackupUsed(2)) {
            if (course.IsSameAsBackup(2)) {
                course.ClearBackup(2);
            } else {
                if (links.ShowMessage(2, kTextBackupQuestion, 5000) != kMsgResultOk) {
                    Pause();
                    return;
                }
                course.RestoreBackup(2);
            }
        } else {
            _tagUISTRUCT_COURSEPOS start;
            if (course.GetStartPoint(&start) && start.IsValid() && !links.FixValid()) links.UseCourseStartAsPosition();
        }
        break;
    default:
        g_bAdoptRouteOnDrive = 0;
        g_bGuideStartPromptPending = 1;
        break;
    }
    links.PostChapterEvent(kChapterEventHome);
}

void ChapterRouteInfo::CancelRoute() {
    RouteScreenLinks& links = GetRouteScreenLinks();
    // Only a yes answer ends guidance; any other answer pauses and stays on the screen.
    if (links.ShowMessage(4, kTextCancelQuestion, 5000) != kMsgResultYes) {
        Pause();
        return;
    }
    links.EndGuidanceAndClearCourse(0);
    links.ClearRouteAndGuideState();
    g_bAdoptRouteOnDrive = 0;
    g_bGuideStartPromptPending = 0;
    links.PostChapterEvent(kChapterEventHome);
}

// ---- update ----------------------------------------------------------------------------

void ChapterRouteInfo::Update() { RunStateMachine(); }

void ChapterRouteInfo::RequestFrame() {
    RouteScreenLinks& links = GetRouteScreenLinks();
    // The drive service is held active while frames are requested and released in state 2.
    CMgrDriveService::Instance().SetActive(1);
    m_painter.SetOverview(m_wholeRoute);
    // The centre is chosen in this order: the whole route (zero centre with a fit area), a pending
    // start or goal centre, a finished drag, then the last shown centre. A zero point stands for
    // none.
    if (m_wholeRoute) {
        m_requestCentre = MapPoint{};
        FitIntoFreeMap();
    } else if (m_pendingCentre.x != 0 || m_pendingCentre.y != 0) {
        m_requestCentre = m_pendingCentre;
        m_pendingCentre = MapPoint{};
    } else if (m_dragState == 3 || m_dragState == 4) {
        MapPoint moved;
        // The new centre is the screen centre moved against the drag, so the map follows the
        // finger. On 800×480 with a drag from (400,240) to (450,260), the point at (350,220)
        // becomes the centre.
        const int32_t cx = m_painter.ScreenWidth() / 2 - (m_dragX - m_pressX);
        const int32_t cy = m_painter.ScreenHeight() / 2 - (m_dragY - m_pressY);
        if (links.ScreenToMap(cx, cy, &moved)) m_requestCentre = moved;
        m_dragState = 1;
        m_dragX = m_pressX, m_dragY = m_pressY;
    } else if (m_requestCentre.x == 0 && m_requestCentre.y == 0) {
        m_requestCentre = m_mapCentre;
    }
    m_painter.SetScaleLevel(m_scaleLevel);
    // Until the painter finishes (Step gives 1), the state stays 0 and the step is retried on the
    // next Update.
    if (m_painter.Step(m_requestCentre.x, m_requestCentre.y) != 1) return;
    // A fitted whole-route frame reports the level it chose, which is taken over and clamped for
    // the scale.
    if (m_wholeRoute && m_painter.LastState().valid && m_painter.LastState().scaleLevel > 0)
        m_scaleLevel = std::clamp<int32_t>(m_painter.LastState().scaleLevel, kMinZoomLevel, kMaxZoomLevel);
    m_updateState = 1;
}

// The whole route is fitted into the map left free by the panels: the
// title bar and the route option's box above, the option toggles' column
// on the left, the summary panels on the right and the buttons below.
void ChapterRouteInfo::FitIntoFreeMap() {
    BoardHelper h;
    BoardSection map;
    if (!h.GetControlRect(kRouteInfoMapControl, &map, 0)) return;
    BoardSection free = map;
    BoardSection r;
    // A panel counts only when it is shown and its rectangle can be read; r receives that
    // rectangle.
    auto shown = [&h, &r](int32_t id) { return h.IsControlShown(id) && h.GetControlRect(id, &r, 0); };
    for (int32_t id : {2, 29})
        if (shown(id)) free.top = std::max(free.top, r.bottom);
    for (int32_t id : {8, 13})
        if (shown(id)) free.left = std::max(free.left, r.right);
    for (int32_t id : {33, 38})
        if (shown(id)) free.right = std::min(free.right, r.left);
    for (int32_t id : {26, 28, 30, 31, 63, 64, 65, 66})
        if (shown(id)) free.bottom = std::min(free.bottom, r.top);
    // When the panels leave no room, the whole map is used.
    if (free.right <= free.left || free.bottom <= free.top) free = map;
    // The area is relative to the map control's top-left corner, as left, top, right, bottom.
    const int32_t area[4] = {free.left - map.left, free.top - map.top, free.right - map.left, free.bottom - map.top};
    // The trace is written only when the area differs from the last one kept in m_fitArea.
    if (area[0] != m_fitArea[0] || area[1] != m_fitArea[1] || area[2] != m_fitArea[2] || area[3] != m_fitArea[3])
        DebugTrace(3, "[ROUTE] whole route fitted into %d, %d - %d, %d\n", area[0], area[1], area[2], area[3]);
    std::copy(area, area + 4, m_fitArea);
    m_painter.SetFitArea(area[0], area[1], area[2], area[3]);
}

void ChapterRouteInfo::CopyFrame() {
    // Only a live drag (3) shifts the copied frame.
    const int32_t dx = m_dragState == 3 ? m_dragX - m_pressX : 0;
    const int32_t dy = m_dragState == 3 ? m_dragY - m_pressY : 0;
    m_painter.Copy(kRouteInfoMapControl, dx, dy);
    // The screen's parts over the map (the car's mark) on the frame as it
    // was drawn; a dragged frame shows the map alone.
    if (m_dragState != 3) UpdateSceneHandlers({m_chapterId, &m_painter, kRouteInfoMapControl});
}

void ChapterRouteInfo::ShowFrame() {
    RouteScreenLinks& links = GetRouteScreenLinks();
    CopyFrame();
    DebugTrace(3, "[ROUTE] frame: whole route %d, level %d, centre %d, %d\n", m_wholeRoute, m_scaleLevel,
               m_requestCentre.x, m_requestCentre.y);
    RefreshSummary();
    RefreshScale();
    RefreshRadio();
    // From here on, input is handled (see OnMessage).
    m_frameShown = 1;
    MapPoint centre;
    // The shown centre is read back from the screen centre; if that fails, the requested centre is
    // used. A zero point is never written to m_lcode.
    if (links.ScreenToMap(m_painter.ScreenWidth() / 2, m_painter.ScreenHeight() / 2, &centre)) m_mapCentre = centre;
    else if (m_requestCentre.x != 0 || m_requestCentre.y != 0) m_mapCentre = m_requestCentre;
    if (m_mapCentre.x != 0 || m_mapCentre.y != 0) m_lcode.WritePosition(m_mapCentre);
    BoardHelper helper;
    helper.RedrawBoard(true);
    m_updateState = 2;
}

void ChapterRouteInfo::RunStateMachine() {
    // Up to three passes let request, show and idle run in one Update. Any pass that leaves the
    // state unchanged, such as a frame not yet ready, ends it.
    for (int pass = 0; pass < 3; ++pass) {
        const int32_t before = m_updateState;
        switch (m_updateState) {
        case 0: RequestFrame(); break;
        case 1: ShowFrame(); break;
        default: {
            CMgrDriveService::Instance().SetActive(0);
            BoardHelper helper;
            RouteComparePanel* panel = RouteComparePanel::Find();
            // While the comparison panel or the zoom popup is open, the countdown stays paused.
            if ((panel && panel->IsOpen()) || helper.IsControlShown(kRouteZoomPopup)) Pause();
            else RunCountdown();
            return;
        }
        }
        if (m_updateState == before) return;
    }
}

void ChapterRouteInfo::Pause() {
    BoardHelper helper;
    // Pausing hides the countdown image; RunCountdown restarts waiting after kCountdownPauseMs.
    m_countdown = kCountdownPaused;
    m_pauseTick = platform::GetTickCount();
    if (helper.IsControlShown(kCountdownControl)) {
        helper.ShowControl(kCountdownControl, 0);
        helper.RedrawBoard(true);
    }
}

void ChapterRouteInfo::RunCountdown() {
    RouteScreenLinks& links = GetRouteScreenLinks();
    BoardHelper helper;
    const uint32_t now = platform::GetTickCount();
    if (m_countdown == kCountdownPaused) {
        if (now - m_pauseTick < kCountdownPauseMs) return;
        m_countdown = kCountdownWaiting;
        helper.ShowControl(kCountdownControl, 0);
        return;
    }
    bool step = false;
    // The countdown leaves waiting only when the speed exceeds the minimum; after that it steps
    // once per kCountdownStepMs while the value is in 1..5.
    if (m_countdown == kCountdownWaiting) step = links.SpeedKmh() > kCountdownMinSpeedKmh;
    else if (m_countdown >= 1 && m_countdown <= 5) step = now - m_stepTick >= kCountdownStepMs;
    if (!step) return;
    --m_countdown;
    m_stepTick = now;
    DebugTrace(2, "[ROUTE] countdown %d\n", m_countdown);
    // The value 0..5 picks image 2952 + value, and reaching 0 starts guidance.
    if (m_countdown >= 0 && m_countdown <= 5) {
        helper.ShowControl(kCountdownControl, 1);
        helper.SetControlImage(kCountdownControl, 2952 + m_countdown);
    }
    if (m_countdown == 0) {
        helper.RedrawBoard(true);
        StartGuidance();
        return;
    }
    helper.RedrawBoard(false);
}

// ---- texts ------------------------------------------------------------------------------

bool ChapterRouteInfo::FetchSummary(RouteScreenSummary* out) {
    RouteScreenLinks& links = GetRouteScreenLinks();
    if (m_mode == 0) {
        const int slot = FindRouteOptionSlot(g_nSelectedRouteOption);
        // Mode 0 reads the selected option's slot; true only when the slot exists and the link
        // returns 1.
        return slot >= 0 && links.SlotSummary(slot, out) == 1;
    }
    return links.GuidedSummary(out) == 1;
}

void ChapterRouteInfo::RefreshSummary() {
    BoardHelper h;
    // Outside the whole-route view the summary panels give way to the scale box 48.
    if (!m_wholeRoute) {
        h.ShowControl(33, 0);
        h.ShowControl(38, 0);
        h.ShowControl(48, 1);
        return;
    }
    h.ShowControl(48, 0);
    RouteScreenSummary s;
    // A failed fetch shows a default-constructed summary instead of stale values.
    if (!FetchSummary(&s)) s = RouteScreenSummary{};
    m_summary = s;
    const std::u16string& a = s.mainRoads[0];
    const std::u16string& b = s.mainRoads[1];
    // The main-roads panel appears only for two different, non-empty names.
    if (!a.empty() && !b.empty() && a != b) {
        for (int32_t id = 33; id <= 36; ++id) h.ShowControl(id, 1);
        h.ShowControl(37, 0);
        h.SetControlText(34, a.c_str());
        h.SetControlText(35, b.c_str());
    } else {
        h.ShowControl(33, 0);
    }
    h.ShowControl(38, 1);
    // The car type is clamped to 1..6 and indexes toll 0..5; type 9 reads toll[5].
    const int32_t carType = std::clamp(CMgrConfigUISetting::Instance()->Record().eCarType, 1, 6);
    // Negative values stand for unknown and give empty texts.
    const std::u16string distance = s.lengthM >= 0 ? FormatDistanceKm(s.lengthM) : u"";
    const std::u16string toll = s.toll[carType - 1] >= 0 ? FormatWide("%d", s.toll[carType - 1]) : u"";
    const std::u16string time = s.timeS >= 0 ? FormatDurationHoursMinutes(s.timeS) : u"";
    h.SetControlText(40, distance.c_str());
    h.SetControlText(46, toll.c_str());
    h.SetControlText(43, time.c_str());
    DebugTrace(2, "[ROUTE] summary option 0x%x: %d m, %d s, toll %d\n", g_nSelectedRouteOption, s.lengthM, s.timeS,
               s.toll[carType - 1]);
}

void ChapterRouteInfo::RefreshScale() {
    BoardHelper h;
    // The scale is shown only outside the whole-route view.
    if (m_wholeRoute) return;
    h.ShowControl(48, 1);
    h.SetControlImage(49, 2071);
    // The caption resource is kTextScaleBase + level; the popup slider and image 3147 - level are
    // updated only while the popup is open.
    h.SetControlTextRes(50, 2, kTextScaleBase + m_scaleLevel);
    if (h.IsControlShown(kRouteZoomPopup)) {
        h.SetSlidebarPos(52, m_scaleLevel);
        h.SetControlImage(60, 3147 - m_scaleLevel);
    }
}

void ChapterRouteInfo::RefreshRadio() {
    if (m_mode != 0) return;
    const int32_t id = OptionToggle(static_cast<uint32_t>(g_nSelectedRouteOption));
    // Mode 0 only; an option without a screen toggle leaves the radio as it is.
    if (id != 0) m_radio.SelectById(id, true);
}
