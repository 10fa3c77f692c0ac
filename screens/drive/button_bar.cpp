/*
 * Fills the button row and trip figures along the edge of the drive screens. Activate picks the
 * chapter's layout ids and stores the speech button's rectangle. Update runs on each frame: it
 * decides from the guidance view, the guidance panel mode, the chapter and the UI settings which
 * buttons show, moves the panel and re-route buttons, and fills the trip panel. OnControlEvent
 * handles presses and shares the zoom level reference from WideZoomSetting with Update. Activate
 * must run first, because the ids in m_ids are zero until it does.
 */
#include "screens/drive/button_bar.h"

#include <algorithm>
#include <cstdlib>

#include "screens/drive/map_painter.h"
#include "screens/drive/map_view_popups.h"
#include "settings/course_current.h"
#include "settings/global_data.h"
#include "settings/module_tpeg.h"
#include "settings/ui_setting.h"
#include "shell/companion_link.h"
#include "shell/shell_services.h"
#include "shell/speech_link.h"
#include "shell/ui_format.h"
#include "uikit/board_manager.h"

namespace {

// Traffic counts as available only when the TPEG module exists and reports a traffic time year of
// 2008 or later; with no instance the answer is false.
bool TrafficAvailable() {
    CMgrConfigModuleTPEG* tpeg = CMgrConfigModuleTPEG::Instance();
    return tpeg && tpeg->GetTrafficTimeYear() >= 2008;
}

// A null text pointer becomes an empty string, so callers can append the result to other text
// without a check.
std::u16string Text2(int id) {
    const char16_t* t = BoardHelper::GetText(2, id);
    return t ? std::u16string(t) : std::u16string();
}

}  // namespace

// There are three id sets: one for chapter 31, one shared by chapters 33 and 96, and one for every
// other chapter. The values follow the field order of ButtonBarIds: routeOption, reroute, panel,
// the four trip ids, wide, speech, traffic.
ButtonBarIds ButtonBarIdsFor(int32_t chapter) {
    if (chapter == 31) return {62, 63, 48, 70, 71, 72, 73, 64, 66, 68};
    if (chapter == 33 || chapter == 96) return {65, 66, 51, 247, 248, 249, 250, 227, 229, 231};
    return {10, 134, 131, 296, 297, 298, 299, 280, 282, 284};
}

// Scans the option/text pairs in order. For example, option 514 gives 240, and option 3 matches no
// row and gives 0.
int32_t RouteOptionTextId(int32_t option) {
    static constexpr int32_t kTable[][2] = {
        {1, 246},    {2, 238},    {4, 242},   {8, 250},   {257, 247}, {513, 248}, {1025, 249}, {258, 239},
        {514, 240}, {1026, 241}, {260, 243}, {516, 244}, {1028, 245}, {264, 251}, {520, 252}, {1032, 253},
    };
    for (const auto& row : kTable)
        if (row[0] == option) return row[1];
    return 0;
}

// Integer division truncates toward zero. 150 s gives 2 and -150 s gives -2. 30 s divides to 0,
// which becomes 1, and -30 s becomes -1.
int32_t TripDelayMinutes(int32_t delayS) {
    if (delayS == 0) return 0;
    const int32_t m = delayS / 60;
    return m != 0 ? m : (delayS > 0 ? 1 : -1);
}

void DriveButtonBarSceneHandler::Activate(int32_t chapterId) {
    m_chapter = chapterId;
    m_ids = ButtonBarIdsFor(chapterId);
    // The traffic button moves into this stored rectangle when the speech button is hidden.
    m_helper.GetControlRect(m_ids.speech, &m_speechRect, 0);
}

void DriveButtonBarSceneHandler::Update(const SceneDrawRecord& record) {
    const int32_t chapter = record.chapterId;
    const DriveGuideView& v = CurrentDriveGuideView();
    const int32_t mode = ActiveGuidePanelMode();
    CMgrConfigUISetting* ui = UISetting();
    UISettingRecord* r = ui ? &ui->Record() : nullptr;
    // Only chapters 16 and 95 can be covered, and only while the panel mode is 32. Covering hides
    // the option, panel and re-route buttons and, on chapter 16, the whole lower row.
    const bool full = chapter == 16 || chapter == 95;
    const bool covered = full && mode == 32;
    // Route option.
    bool optionShown = v.guiding && !covered;
    m_helper.ShowControl(m_ids.routeOption, optionShown ? 1 : 0);
    if (optionShown) {
        m_helper.SetControlImage(m_ids.routeOption, v.routeFlag == 1 ? 2355 : 2354);
        CMgrConfigUIInfoCourseCurrent* course = CurrentCourse();
        int32_t textId = course ? RouteOptionTextId(course->Body().eRouteOption) : 246;
        // textId is 0 only when a course exists, because a missing course gives 246. The unknown
        // option is written back as 1, so the next frame finds text 246 directly.
        if (textId == 0) {
            course->Body().eRouteOption = 1;
            textId = 246;
        }
        m_helper.SetControlTextRes(m_ids.routeOption, 2, textId);
    }
    m_helper.ShowControl(m_ids.routeOption, optionShown ? 1 : 0);
    // Panel and re-route buttons.
    bool panelShown = v.panelValue != 0 && !covered;
    // On chapters 31 and 16, a pending re-route hides the panel button while the re-route button
    // is shown.
    if (v.rerouteFlag == 1 && (chapter == 31 || chapter == 16)) panelShown = false;
    const bool rerouteShown = v.rerouteFlag == 1 && !covered && (chapter == 31 || chapter == 33 || chapter == 16);
    if (full) {
        // A panel mode with no bits outside 0x3de uses anchors 132/136. Otherwise, split screen
        // mode 1 uses 133/135, and every other case uses 131/134.
        const bool panelSide = (mode & ~0x3de) == 0;
        const bool split = r && r->eMapScreenMode == 1;
        m_helper.MoveControlToControl(m_ids.panel, panelSide ? 132 : split ? 133 : 131, 0);
        m_helper.MoveControlToControl(m_ids.reroute, panelSide ? 136 : split ? 135 : 134, 0);
    }
    m_helper.ShowControl(m_ids.panel, panelShown ? 1 : 0);
    m_helper.ShowControl(m_ids.reroute, rerouteShown ? 1 : 0);
    // Wide view, speech and traffic.
    const bool rowShown = (chapter == 16 && !covered) || chapter == 31 || chapter == 33;
    m_helper.ShowControl(m_ids.wide, rowShown ? 1 : 0);
    if (rowShown) {
        bool right = true;
        // Only the returned level matters here. The box is checked while the served view's level
        // is at or above kWideViewZoomLevel.
        const int32_t level = WideZoomSetting(chapter, &right);
        m_helper.SetCheckBoxChecked(m_ids.wide, level >= kWideViewZoomLevel ? 1 : 0);
    }
    const bool speechOn = SpeechRecogLink::IsOn();
    m_helper.ShowControl(m_ids.speech, rowShown && speechOn ? 1 : 0);
    const bool trafficShown = rowShown && CMgrConfigGlobalData::Instance().m_tpeg != 0;
    m_helper.ShowControl(m_ids.traffic, trafficShown ? 1 : 0);
    if (trafficShown) {
        m_helper.SetControlStateImages(m_ids.traffic, TrafficAvailable() ? 2172 : 2173, 2174);
        // The traffic button takes the speech button's place, using the rectangle stored in
        // Activate.
        if (!speechOn) m_helper.SetControlRect(m_ids.traffic, m_speechRect, 0);
    }
    if (chapter == 16 || chapter == 31 || chapter == 33) TripPanel(v);
}

void DriveButtonBarSceneHandler::TripPanel(const DriveGuideView& v) {
    const int32_t ids[4] = {m_ids.tripImage, m_ids.tripDistance, m_ids.tripDelay, m_ids.tripValue};
    // Without a trip flag, all four trip controls are hidden and nothing is filled.
    if (!v.tripFlag) {
        for (int32_t id : ids) m_helper.ShowControl(id, 0);
        return;
    }
    for (int32_t id : ids) m_helper.ShowControl(id, 1);
    // The image flips once a second, based on whether the second count of the tick is odd or even.
    m_helper.SetControlImage(m_ids.tripImage, (CurrentTickCount() / 1000) % 2 ? 2635 : 2636);
    m_helper.SetControlText(m_ids.tripDistance,
                            v.tripDistanceM > 0 ? FormatDistanceWithUnit(v.tripDistanceM).c_str() : Text2(4).c_str());
    const int32_t minutes = TripDelayMinutes(v.tripDelayS);
    // A late or zero delay shows the minutes followed by text 6. An early delay shows its absolute
    // value followed by text 3; for example, -150 s gives -2 and shows "2" plus text 3.
    const std::u16string delay = minutes >= 0 ? FormatWide("%d", minutes) + Text2(6)
                                              : FormatWide("%d", std::abs(minutes)) + Text2(3);
    m_helper.SetControlText(m_ids.tripDelay, delay.c_str());
    m_helper.SetControlText(m_ids.tripValue,
                            v.tripValue != 0 ? (FormatWide("%d ", v.tripValue) + Text2(219)).c_str() : Text2(5).c_str());
}

// Returns a reference, so OnControlEvent writes straight into the settings record. Without
// settings, it returns one static dummy shared by all calls and leaves *right as the caller set
// it. On chapters 16 and 95, screen mode 3 serves the right view, mode 2 the left view, and other
// modes the right view only when the guidance panel is on the left.
int32_t& DriveButtonBarSceneHandler::WideZoomSetting(int32_t chapter, bool* right) {
    static int32_t none = 0;
    CMgrConfigUISetting* ui = UISetting();
    if (!ui) return none;
    UISettingRecord& r = ui->Record();
    *right = true;
    if (chapter == 16 || chapter == 95) {
        CGuidePanelMode* panel = ActiveGuidePanel();
        const bool panelLeft = panel && panel->IsLeftSide() == 1;
        *right = r.eMapScreenMode == 3 || (r.eMapScreenMode != 2 && panelLeft);
    }
    return *right ? r.eRightZoomLevel : r.eLeftZoomLevel;
}

// Return codes: 5 after posting a companion event, 2 when the press is handled here, 0 when it is
// not this bar's control. Option and re-route presses on other chapters are absorbed with 2.
int DriveButtonBarSceneHandler::OnControlEvent(const SceneEventRecord& e) {
    const int32_t chapter = e.chapterId;
    const int32_t id = e.layoutId;
    const bool acting = chapter == 31 || chapter == 33 || chapter == 16;
    if (id == m_ids.routeOption) {
        if (!acting) return 2;
        CompanionLink::Instance().ResizeAndPostEvent(chapter, 92);
        return 5;
    }
    if (id == m_ids.reroute) {
        if (!acting) return 2;
        // The course's route type is set to menu before event 12 is posted.
        if (CMgrConfigUIInfoCourseCurrent* course = CurrentCourse())
            course->m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeMenu;
        CompanionLink::Instance().ResizeAndPostEvent(chapter, 12);
        return 5;
    }
    if (id == m_ids.wide) {
        bool right = true;
        int32_t& level = WideZoomSetting(chapter, &right);
        // The level to come back to is shared with the zoom popups: a zoom
        // by hand in wide view makes it 13, so the view comes back at 12.
        if (m_helper.IsControlChecked(id)) {
            OverviewRestoreLevel = level;
            level = kWideViewZoomLevel;
        } else {
            // Unchecking restores the stored level, capped at kWideViewRestoreMax. A stored 9
            // gives 9, a stored 14 gives 12, and a stored 0 or less gives 12.
            level = std::min(OverviewRestoreLevel > 0 ? OverviewRestoreLevel : kWideViewRestoreMax, kWideViewRestoreMax);
        }
        if (CMgrConfigUISetting* ui = UISetting()) ui->SaveMapSetting();
        (right ? ManualZoomRightTick : ManualZoomLeftTick) = CurrentTickCount();
        return 2;
    }
    if (id == m_ids.speech) {
        RequestSpeechInput();
        return 2;
    }
    if (id == m_ids.traffic) {
        if (TrafficAvailable()) {
            CompanionLink::Instance().ResizeAndPostEvent(chapter, 41);
            return 5;
        }
        // Without traffic data, message box 147 is shown instead of posting event 41.
        ShowChapterMessageBoxById(1, 147, 5000);
        return 2;
    }
    // These three ids are absorbed with 2 on chapters 16 and 95.
    if ((chapter == 16 || chapter == 95) && id >= 296 && id <= 298) return 2;
    return 0;
}
