/*
 * Three scene handlers draw over the drive screen from this tick's DriveGuideView and the active
 * guide panel mode: the junction view, the junction pattern and the destination box. Each Update
 * either hides its controls when the mode or the guidance does not apply, or fills them. Each
 * OnControlEvent returns 1 only for a tap it took. Both junction panels turn a distance into a
 * slider position and a text through the same helper. The destination box keeps its target and its
 * switch tick between updates, and Activate resets both.
 */
#include "screens/drive/junction_parts.h"

#include <algorithm>

#include "screens/drive/map_painter.h"
#include "screens/drive/part_digits.h"
#include "settings/course_current.h"
#include "settings/ui_setting.h"
#include "shell/route_course_helpers.h"
#include "shell/shell_services.h"
#include "shell/ui_format.h"
#include "uikit/board_manager.h"

int32_t JunctionBarScale(const RoadSignRecord& sign) { return IsRoadSignKindPrimary(sign) ? 1000 : 300; }

// The distance is clamped into 0..scale, and the clamped value is reported through shownM. The
// position rises from 0 at the scale's distance to 100 at the junction. For example, scale 300 and
// 120 m give (300 - 120) * 100 / 300 = 60; 500 m shows 300 at position 0; a negative distance
// shows 0 at position 100.
int32_t JunctionBarPos(int32_t distanceM, int32_t scale, int32_t* shownM) {
    const int32_t d = std::clamp(distanceM, 0, scale);
    if (shownM) *shownM = d;
    return scale > 0 ? (scale - d) * 100 / scale : 0;
}

namespace {

// The slider and the text take the same clamped distance, so the text never reads more than the
// bar's scale.
void DistanceBar(BoardHelper& helper, int32_t id, int32_t distanceM, const RoadSignRecord& sign) {
    int32_t shown = 0;
    helper.SetSlidebarPos(id, JunctionBarPos(distanceM, JunctionBarScale(sign), &shown));
    helper.SetControlText(id, FormatDistanceMOrKm(shown).c_str());
}

}  // namespace

// ---- junction view ------------------------------------------------------------------------

void JunctionViewSceneHandler::Activate(int32_t) { m_helper.SetControlTextStyle(97, 138); }

void JunctionViewSceneHandler::Update(const SceneDrawRecord& record) {
    const int32_t mode = ActiveGuidePanelMode();
    if (!(mode & 0xC0)) {
        m_helper.ShowControl(95, 0);
        return;
    }
    const DriveGuideView& v = CurrentDriveGuideView();
    const bool under = m_helper.IsControlShown(103) || m_helper.IsControlShown(225);
    // While control 103 or 225 is shown, the panel moves down by the screen height less 480, but
    // by no more than 54.
    m_helper.SetControlPos(95, 0, under ? std::min(NvToolkit().screen.height - 480, 54) : 0, 0);
    m_helper.ShowControl(95, 1);
    // The junction picture the painter drew for the panel, at the panel's
    // size; until the first one is drawn the panel keeps its own image.
    const DibImage565* picture = record.painter ? record.painter->GetPanelFrame() : nullptr;
    // The bitmap is only fetched once the painter has a frame, so a missing frame leaves the
    // control untouched.
    DibImage565* bitmap = picture ? m_helper.GetOwnControlBitmap(95) : nullptr;
    if (bitmap) {
        int32_t w = 0, h = 0;
        m_helper.GetControlSize(95, &w, &h);
        // Only the control's own width and height are copied, from the top left of the painter's
        // frame.
        MapScreenPainter::Blit(*bitmap, 0, 0, *picture, 0, 0, w, h);
        m_helper.RedrawControl(95);
    }
    DistanceBar(m_helper, 97, v.junctionDistanceM, v.roadSign);
}

int JunctionViewSceneHandler::OnControlEvent(const SceneEventRecord& e) {
    const int32_t mode = ActiveGuidePanelMode();
    // Only taps on 96 or 97 are taken, and only while a 0xC0 mode bit is set. The tap counts as
    // taken even when there is no active panel.
    if (!(mode & 0xC0) || (e.layoutId != 96 && e.layoutId != 97)) return 0;
    if (CGuidePanelMode* panel = ActiveGuidePanel()) panel->DismissSecondPanel(CurrentDriveGuideView().secondPanelId);
    return 1;
}

// ---- junction pattern ---------------------------------------------------------------------

void JunctionPatternSceneHandler::Activate(int32_t) {
    m_name.clear();
    m_helper.SetControlTextStyle(100, 138);
    m_helper.SetControlTextStyle(102, 138);
}

void JunctionPatternSceneHandler::Update(const SceneDrawRecord&) {
    const int32_t mode = ActiveGuidePanelMode();
    // Without any 0x3E mode bit, everything is hidden and the name is cleared, so the next showing
    // loads its picture again.
    if (!(mode & 0x3E)) {
        for (int32_t id : {98, 99, 100, 101, 102}) m_helper.ShowControl(id, 0);
        m_name.clear();
        m_helper.ReleaseControlImage(98);
        m_helper.ReleaseControlImage(101);
        return;
    }
    const DriveGuideView& v = CurrentDriveGuideView();
    DistanceBar(m_helper, mode == 32 ? 102 : 100, v.patternDistanceM, v.roadSign);
    std::string name;
    int32_t target = 98;
    // Modes made only of the 0x6 bits take the Q name, modes made only of the 0x18 bits take the S
    // name with 0, and mode 32 takes it with 1 on control 101. Any other mix returns after the
    // distance bar and leaves visibility as it was.
    if ((mode & ~0x6) == 0) {
        FormatCrossImageNameQ(&name);
    } else if ((mode & ~0x18) == 0) {
        FormatCrossImageNameS(0, &name);
    } else if (mode == 32) {
        FormatCrossImageNameS(1, &name);
        target = 101;
    } else {
        return;
    }
    // One pattern at a time: the controls of the other kind are hidden,
    // else after a change of mode the half-screen and the full-screen
    // pattern would lie one over the other.
    for (int32_t id : {98, 99, 100}) m_helper.ShowControl(id, target == 98 ? 1 : 0);
    for (int32_t id : {101, 102}) m_helper.ShowControl(id, target == 101 ? 1 : 0);
    if (target == 101) m_helper.ReleaseControlImage(98);
    // The pattern is loaded again only for another junction.
    if (!name.empty() && name != m_name) {
        m_helper.SetControlPackImage(target, std::u16string(name.begin(), name.end()));
        // Each load is counted and read back through ImageLoads.
        ++m_loads;
        m_name = name;
    }
}

int JunctionPatternSceneHandler::OnControlEvent(const SceneEventRecord& e) {
    const int32_t mode = ActiveGuidePanelMode();
    CGuidePanelMode* panel = ActiveGuidePanel();
    const int32_t id = CurrentDriveGuideView().junctionId;
    // Checking mode first is needed because mode 0 would also pass the bit test. Control 99
    // dismisses the view in the 0x6 modes; in the 0x18 modes, and control 101 in mode 32, it steps
    // the view.
    if (e.layoutId == 99 && mode && (mode & ~0x6) == 0) {
        if (panel) panel->DismissJunctionView(id);
        return 1;
    }
    if ((e.layoutId == 99 && mode && (mode & ~0x18) == 0) || (e.layoutId == 101 && mode == 32)) {
        if (panel) panel->StepJunctionView(id);
        return 1;
    }
    return 0;
}

// ---- destination box ----------------------------------------------------------------------

void DestinationInfoSceneHandler::Activate(int32_t) {
    // A switch tick of 0 means the alternation has not started; the first Update stores the
    // current tick.
    m_target = 1;
    m_switchTick = 0;
}

void DestinationInfoSceneHandler::Update(const SceneDrawRecord&) {
    const DriveGuideView& v = CurrentDriveGuideView();
    if (!v.guiding || ActiveGuidePanelMode() == 32) {
        m_helper.ShowControl(2, 0);
        return;
    }
    m_helper.ShowControl(2, 1);
    CMgrConfigUISetting* ui = UISetting();
    // Without a settings record, display mode 1 is used.
    const int32_t displayMode = ui ? ui->Record().eDestInfoMode : 1;
    const uint32_t now = CurrentTickCount();
    // A via code beyond the course's via points is not shown: the box
    // then stays on the destination.
    const int32_t viaIndex = v.NextViaIndex(CourseViaCount());
    const bool goalNext = v.routeProgress == kRouteProgressGoal || viaIndex < 0;
    // Within kDestSwitchMs of the last switch, the target only falls back to the destination when
    // no via point is next. After that, it toggles and the tick restarts. For example, a switch at
    // 10000 toggles at 15001, because 5001 has passed. Toggling is skipped when no via point is
    // next or when there is no route progress. The difference is unsigned, so a wrapped tick still
    // compares right.
    if (m_switchTick != 0 && now - m_switchTick < kDestSwitchMs) {
        if (goalNext) m_target = 1;
    } else if (m_switchTick != 0) {
        m_target = goalNext || v.routeProgress == kRouteProgressNone ? 1 : (m_target ? 0 : 1);
        m_switchTick = now;
    }
    if (m_switchTick == 0) m_switchTick = now;
    if (goalNext) m_target = 1;
    const bool dest = m_target == 1;
    m_helper.SetControlImage(3, dest ? 2730 : 2732 + viaIndex);
    const int32_t remainM = std::max(0, dest ? v.remainM : v.nextPointRemainM);
    m_helper.SetControlText(4, FormatDistanceNumber(remainM).c_str());
    m_helper.SetControlText(5, DistanceUnitText(remainM));
    const TargetTimeText time = TargetTime(dest ? v.remainS : v.nextPointRemainS, remainM, displayMode);
    m_helper.SetControlText(6, time.time.c_str());
    m_helper.SetControlTextRes(7, 2, time.labelId);
    // The whole trip: a route taken on the way (a re-route, a resumed
    // route) starts where the course had already driven its offset.
    const CMgrConfigUIInfoCourseCurrent* course = CurrentCourse();
    const int64_t driven = course ? std::max(0, course->m_nDrivingDistance) : 0;
    // In 64 bits: lengths near the 32-bit limit overflow "* 100".
    const int64_t total = int64_t{dest ? v.routeLengthM : v.nextPointLengthM} + driven;
    // For example, a 8000 m route after 2000 m already driven, with 6000 m remaining, gives a
    // total of 10000 and 40%. The clamp keeps a remainder larger than the total at 0.
    const int64_t done = total > 0 ? (total - remainM) * 100 / total : 0;
    m_helper.SetGaugePos(8, static_cast<int32_t>(std::clamp<int64_t>(done, 0, 100)));
}

int DestinationInfoSceneHandler::OnControlEvent(const SceneEventRecord& e) {
    // The tap is only taken while the box is shown. Modes 1 and 2 swap; any other value is left as
    // it is, but is still saved.
    if (e.layoutId != 9 || !m_helper.IsControlShown(2)) return 0;
    if (CMgrConfigUISetting* ui = UISetting()) {
        int32_t& mode = ui->Record().eDestInfoMode;
        if (mode == 1) mode = 2;
        else if (mode == 2) mode = 1;
        ui->SaveUISetting();
    }
    return 1;
}
