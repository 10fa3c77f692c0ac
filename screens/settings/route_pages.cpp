/*
 * Implements the route settings page (103), the route weights page (104) and the route conditions
 * pages (25, 26). Page 103 binds its record's default option, wizard and route-with switches to
 * controls; on apply it also copies option, wizard and TPEG into the current course's body. Page
 * 104 edits the routeOption that page 103's record puts into CMgrConfigUIInfo's hand-over slot
 * when control 32 is pressed, so its steps land in page 103's working copy. Pages 25 and 26 keep
 * four working values copied from the current course, redraw their checks through Refresh after
 * each event, and StartSearch writes the values back and posts event 12.
 */
#include "screens/settings/route_pages.h"

#include <string>

#include "foundation/critical_section.h"
#include "settings/course_current.h"
#include "settings/global_data.h"
#include "settings/handover.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/shell_services.h"

namespace {

// Board ids of the three page kinds, then the events posted: 102 by page 103's button 32, 12 once
// a search is set up, 28 by the course point controls 6, 9 and 10.
constexpr int32_t kBoardRoute = 11;
constexpr int32_t kBoardWeights = 10;
constexpr int32_t kBoardConditions = 51;
constexpr int32_t kEventWeightsPage = 102;
constexpr int32_t kEventRouteNow = 12;
constexpr int32_t kEventCoursePoints = 28;
// The remote's select key starts the search at most once in this time.
constexpr uint32_t kSelRepeatMs = 500;

// Display control and minus/plus controls of each weight, in weight order.
struct WeightControls {
    int32_t display, minus, plus;
};
// Row i matches index i of WeightField, so pressing control 44 (row 5's plus) steps yDetourUTurn,
// and row 5's value shows in control 41.
constexpr WeightControls kWeights[7] = {{22, 27, 28}, {23, 29, 30}, {24, 31, 32}, {25, 33, 34},
                                        {26, 35, 36}, {41, 43, 44}, {42, 45, 46}};

// Widens each char of the decimal text into a char16_t, which holds because std::to_string yields
// only ASCII digits and a minus sign; 7 gives u"7".
std::u16string Number(int value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

CMgrConfigUIInfoCourseCurrent& Course() { return *CMgrConfigUIInfoCourseCurrent::Instance(); }

}  // namespace

// ---- route page (103) --------------------------------------------------------

ChapterRouteSettingPage::ChapterRouteSettingPage(int32_t chapterId)
    : RecordPage(chapterId, {kBoardRoute, 39, 40, 46, 43, 44, true}, nullptr) {}

void ChapterRouteSettingPage::DeclareBindings() {
    CMgrConfigUISettingDlgRoute& r = *m_record;
    // Controls 11-14 store options 1-4; control 13, for one, is checked while the option is 3.
    for (int32_t v = 1; v <= 4; ++v) Radio(10 + v, &r.eDefaultRouteOption, v);
    // Option 5 and the wizard exclude each other.
    AddCheckBinding(15, &r.eDefaultRouteOption, 4, 5, kCheckModeEquals, &r.bRouteWithPeloxWizard, 4, 1, 0, 0, 0);
    AddCheckBinding(16, &r.bRouteWithPeloxWizard, 4, 1, kCheckModeEquals, &r.eDefaultRouteOption, 4, 5, 0, 0, 0);
    // Together with control 16, this is the wizard's pair: 17 is checked while the wizard field is
    // 0.
    Radio(17, &r.bRouteWithPeloxWizard, 0);
    OnOff(18, 19, &r.bRouteWithTPEG);
    OnOff(33, 34, &r.bRouteWithGoalDir);
    OnOff(35, 36, &r.bRouteWithGoalNear);
    OnOff(37, 38, &r.bRouteWithAlternative);
    // Button 32 posts kEventWeightsPage; OnPagePress has already filled the hand-over slot by
    // then.
    AddButtonRule4(32, nullptr, 0, 0, kEventWeightsPage, 0);
}

// A control stays visible only when its feature flag is exactly 1; the TPEG and alternative-route
// switches are hidden together with related controls.
void ChapterRouteSettingPage::HideMissing() {
    const CMgrConfigGlobalData& g = CMgrConfigGlobalData::Instance();
    HideUnless(g.m_tpeg, {18, 19, 5, 7, 10});
    HideUnless(g.m_alterRoute, {37, 38, 24, 27, 31});
}

// Runs before the bindings see the press, so the slot holds this record's routeOption before
// button 32's rule posts its event. Returning 0 lets the press reach the bindings.
int32_t ChapterRouteSettingPage::OnPagePress(int32_t controlId, int32_t, int32_t) {
    if (controlId == 32) CMgrConfigUIInfo::Instance()->m_pRouteOptionRecord = &m_record->routeOption;
    return 0;
}

// Only the option, wizard and TPEG reach the course body, and they are written before the base
// apply; the goal and alternative switches stay in the settings only.
int32_t ChapterRouteSettingPage::OnApply() {
    _tagUISTRUCT_COURSEINFO& body = Course().Body();
    body.eRouteOption = m_record->eDefaultRouteOption;
    body.bRouteWithPeloxWizard = m_record->bRouteWithPeloxWizard;
    body.bRouteWithTPEG = m_record->bRouteWithTPEG;
    return BaseChapterSetting::OnApply();
}

// ---- route option weights (104) ----------------------------------------------

ChapterRouteWeightPage::ChapterRouteWeightPage(int32_t chapterId)
    : RecordPage(chapterId, {kBoardWeights, 4, 5, 11, 8, 9, true},
                 TakeHandOver(CMgrConfigUIInfo::Instance()->m_pRouteOptionRecord)) {}

// Any index outside 0-6 gives null, so Weight then returns 0 and Step does nothing.
uint8_t* ChapterRouteWeightPage::WeightField(int weight) const {
    tagUISTRUCT_OPTIMUMROUTE& w = m_record->lOptimumRouteOption;
    uint8_t* fields[7] = {&w.yHighWay, &w.yCityHighWay, &w.yTollRoad,       &w.yLane3,
                          &w.yAlley,   &w.yDetourUTurn, &w.yDetourLeftTurn};
    return weight >= 0 && weight < 7 ? fields[weight] : nullptr;
}

uint8_t ChapterRouteWeightPage::Weight(int weight) const {
    const uint8_t* field = WeightField(weight);
    return field ? *field : 0;
}

void ChapterRouteWeightPage::Step(int weight, int delta) {
    uint8_t* field = WeightField(weight);
    if (!field) return;
    // Only the sign of delta counts: a delta of 3 still moves one step, and 10 plus a step stays
    // 10.
    if (delta > 0 && *field < 10) ++*field;
    else if (delta < 0 && *field > 0) --*field;
}

void ChapterRouteWeightPage::FillTexts() {
    // Every weight's number is rewritten, not only the changed one, and control 40 gets a fixed
    // label.
    for (int i = 0; i < 7; ++i) SetText(kWeights[i].display, Number(Weight(i)).c_str());
    SetText(40, u"좌회전 가중치");
}

// A minus or plus press is taken whole (1), so it goes no further; any other control returns 0.
int32_t ChapterRouteWeightPage::OnPagePress(int32_t controlId, int32_t, int32_t) {
    for (int i = 0; i < 7; ++i) {
        if (controlId != kWeights[i].minus && controlId != kWeights[i].plus) continue;
        Step(i, controlId == kWeights[i].plus ? 1 : -1);
        FillTexts();
        Redraw();
        return 1;
    }
    return 0;
}

// ---- route conditions (25, 26) -----------------------------------------------

ChapterRouteConditions::ChapterRouteConditions(int32_t chapterId) : BaseChapterBoard(chapterId) {
    // The working values are copied from the course once, here; later course changes don't reach
    // an existing page. m_keep is 1 only when the course's route type is kRouteTypeFromHereA.
    InitBoard(kBoardConditions, 2, 3);
    const CMgrConfigUIInfoCourseCurrent& course = Course();
    m_option = course.Body().eRouteOption;
    m_wizard = course.Body().bRouteWithPeloxWizard;
    m_traffic = course.Body().bRouteWithTPEG;
    m_keep = course.m_eRouteType == CMgrConfigUIInfoCourseCurrent::kRouteTypeFromHereA ? 1 : 0;
}

void ChapterRouteConditions::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    BoardHelper helper;
    // The title depends on the chapter id, the only thing that tells page 26 from page 25.
    helper.SetControlText(4, m_chapterId == 26 ? u"경로 재탐색" : u"경로 탐색 조건 지정");
    for (int mode = 1; mode <= 2; ++mode) {
        int index = 0;
        _tagUISTRUCT_COURSEPOS point;
        const bool found = Course().FindPointByPositionType(mode, &index, &point) != 0;
        // Controls 9 and 10 show the names of the points of position types 1 and 2; a type with no
        // point gets an empty text.
        helper.SetControlText(8 + mode, found ? std::u16string(CoursePosName(point)).c_str() : u"");
    }
    if (CMgrConfigGlobalData::Instance().m_tpeg != 1)
        for (int32_t id : {30, 31, 15, 19}) helper.ShowControl(id, 0);
    Refresh();
    if (NvBoardManager* host = ChapterBoardHost()) host->DrawFrame(true, true);
}

void ChapterRouteConditions::Update() {
    Refresh();
    BaseChapterBoard::Update();
}

void ChapterRouteConditions::Refresh() {
    BoardHelper helper;
    // SetControlChecked touches only controls whose state differs, so each refresh redraws just
    // the changed ones.
    auto mark = [](int32_t id, bool on) { SetControlChecked(id, on); };
    for (int32_t v = 1; v <= 5; ++v) mark(20 + v, m_option == v);
    mark(26, m_wizard == 1);
    mark(27, m_wizard == 0);
    mark(30, m_traffic == 1);
    mark(31, m_traffic == 0);
    mark(28, m_keep == 1);
    mark(29, m_keep == 0);
    // A control's dim state is set only when it changes; a missing control is skipped.
    auto dim = [&helper](int32_t id, bool on) {
        NvControl* c = BoardHelper::Control(id);
        if (c && c->IsDimmed() != on) helper.SetControlDim(id, on ? 1 : 0);
    };
    // Wizard on (26) is dimmed while option 5 is chosen and option 5 (25) while the wizard is on,
    // keeping the two apart on screen; the keep pair is usable only on page 26.
    dim(26, m_option == 5);
    dim(25, m_wizard == 1);
    dim(28, m_chapterId != 26);
    dim(29, m_chapterId != 26);
}

int32_t ChapterRouteConditions::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    // The message != 0 test keeps a zero message from matching the registered id when that id is
    // zero.
    if (message != 0 && message == RegisteredShellMessage(kRmcSelName)) {
        const uint32_t now = CurrentTickCount();
        // The first select always passes. The unsigned subtraction survives tick wrap: last
        // 0xFFFFFF00 and now 0x50 give 336 ms, still under 500, so that select is dropped.
        if (m_selSeen && now - m_lastSelTick < kSelRepeatMs) return 0;
        m_selSeen = true;
        m_lastSelTick = now;
        StartSearch();
        return 0;
    }
    return BaseChapterBoard::OnMessage(message, wParam, lParam);
}

int32_t ChapterRouteConditions::OnControlEvent(int32_t controlId, int32_t, int32_t) {
    // Controls 21-25 store options 1-5; the keep pair counts only on page 26. Whatever the
    // control, Refresh runs, so the checks follow the members rather than the toolkit's own
    // toggling.
    if (controlId >= 21 && controlId <= 25) m_option = controlId - 20;
    else if (controlId == 26 || controlId == 27) m_wizard = controlId == 26 ? 1 : 0;
    else if (controlId == 30 || controlId == 31) m_traffic = controlId == 30 ? 1 : 0;
    else if ((controlId == 28 || controlId == 29) && m_chapterId == 26) m_keep = controlId == 28 ? 1 : 0;
    else if (controlId == 6 || controlId == 9 || controlId == 10) ChapterManager::PostChapterEvent(kEventCoursePoints);
    else if (controlId == 7) StartSearch();
    Refresh();
    return 0;
}

void ChapterRouteConditions::StartSearch() {
    CMgrConfigUIInfoCourseCurrent& course = Course();
    _tagUISTRUCT_COURSEINFO& body = course.Body();
    body.eRouteOption = m_option;
    body.bRouteWithPeloxWizard = m_wizard;
    body.bRouteWithTPEG = m_traffic;
    // The stored defaults follow the search's choice too, but are saved only when one of the three
    // values differs.
    CMgrConfigUISetting* live = CMgrConfigUISetting::Instance();
    bool changed = false;
    {
        // The lock covers only the compare and write; SaveUISetting runs after the scope has
        // released it.
        MgrLock hold(*live->GetLock());
        UISettingRecord& r = live->Record();
        if (r.eDefaultRouteOption != m_option || r.bRouteWithPeloxWizard != m_wizard || r.bRouteWithTPEG != m_traffic) {
            r.eDefaultRouteOption = m_option;
            r.bRouteWithPeloxWizard = m_wizard;
            r.bRouteWithTPEG = m_traffic;
            changed = true;
        }
    }
    if (changed) live->SaveUISetting();
    // Page 26 searches again. Any change of the course points against the routed course, or the
    // wizard, forces a whole-course search; otherwise m_keep picks between the two from-here
    // types.
    if (m_chapterId == 26) {
        course.ClearStartPoint();
        const CMgrConfigUIInfoCourse& routed = course.GetRoutedCourse();
        bool samePoints = course.GetValidPointCount(0, 1) == routed.GetValidPointCount(0, 1);
        // The loop stops at the first slot that differs, since samePoints turns false.
        for (int i = 0; samePoints && i < kCourseSlots; ++i)
            samePoints = course.Body().lCoursePosInfo[i] == routed.Body().lCoursePosInfo[i];
        if (!samePoints || m_wizard == 1) course.m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeWholeCourse;
        else if (m_keep == 1) course.m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeFromHereA;
        else course.m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeFromHereB;
    } else {
        // Page 25 always searches the whole course, whatever m_keep holds.
        course.m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeWholeCourse;
    }
    ChapterManager::PostChapterEvent(kEventRouteNow);
}
