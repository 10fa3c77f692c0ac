/*
 * Four course-editing screens share this file: the route-point list (30), the interchange points
 * page (29), the insertion page (92) that places a chosen interchange in the course, and the order
 * page (88) that moves points up and down. The list and order pages fill a scrolling list one
 * window of rows at a time, starting at m_top, and fill it again whenever Update sees that the
 * scroll bar's top has changed. They also drive a map-panel preview through RoutePanelPreview: a
 * change only asks for a refresh, and RunPreview advances it on each Update until it stops being
 * busy. The insertion and order pages edit a working copy of the course and write it to the
 * current course only on confirm or apply. A selected slot passes between pages through
 * CMgrConfigUIInfo::m_nSelectIndex, which the page that receives it reads and then resets to -1.
 */
#include "screens/route/route_point_list.h"

#include <algorithm>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "screens/search/search_chapter.h"
#include "settings/handover.h"
#include "settings/module_svc.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/route_point_helpers.h"
#include "shell/ui_format.h"
#include "uikit/ctrl_list.h"
#include "uikit/ctrl_panel.h"

namespace {

// Rows drawn with their icon.
constexpr uint16_t kRouteRowIconAttr = 0x07;
constexpr char16_t kHereName[] = u"현재 위치";
constexpr char16_t kHereShort[] = u"현재위치";
constexpr char16_t kHereRow[] = u"현위치";
constexpr char16_t kWholeCourse[] = u"현재경로";
constexpr char16_t kAskDeleteAll[] = u"모든 항목을 삭제하시겠습니까?";
constexpr char16_t kAskDeleteOne[] = u"선택하신 항목을 삭제하시겠습니까?";
constexpr char16_t kNothingChosen[] = u"항목이 선택되어 있지 않습니다.";
constexpr char16_t kNoCourseToSave[] = u"목적지 정보가 없으므로\\n경로를 저장할 수 없습니다.";
constexpr char16_t kAskRemoveIC[] = u"진출입 IC를 제거하시겠습니까?";

// Copies the course point's name into an owned string, so it stays valid after the point record
// goes out of scope.
std::u16string NameOf(const _tagUISTRUCT_COURSEPOS& p) { return std::u16string(CoursePosName(p)); }

// Zero or a negative length gives an empty text, so the length field is blanked. Longer lengths
// are capped at INT32_MAX before the kilometre formatter. For example, 12345 m becomes the caption
// followed by the formatter's text for 12345.
std::u16string LengthText(int64_t metres) {
    if (metres <= 0) return {};
    return u"구간길이 : " + FormatDistanceKm(static_cast<int32_t>(std::min<int64_t>(metres, INT32_MAX)));
}

// The map panel's texts after a preview: the name, the level caption and,
// when the picture could not be had, the note.
void SetPanelTexts(int32_t panelId, const std::u16string& name, int32_t level, bool noMap) {
    // Without the panel nothing changes. The level caption is text table 1 at
    // kPreviewLevelTextBase + level, so each level has a text of its own. The note is set to an
    // empty string whenever the map could be had, which clears a note left by an earlier preview.
    NvControl* panel = RouteControl(panelId);
    if (!panel) return;
    if (NvControl* c = NvChildControl(panel, kPanelDetail)) c->SetText(name.c_str(), false, true);
    if (NvControl* c = NvChildControl(panel, kPanelLevelText))
        c->SetText(BoardHelper::GetText(1, kPreviewLevelTextBase + level), false, true);
    if (NvControl* c = NvChildControl(panel, kPanelNote))
        c->SetText(noMap ? u"지도를 표시할 수 없습니다" : u"", false, true);
    panel->SetUpdateFlag(true);
}

// Showing a child means clearing its cull flag. A missing panel or child is ignored.
void ShowPanelChild(int32_t panelId, int child, bool show) {
    NvControl* panel = RouteControl(panelId);
    NvControl* c = panel ? NvChildControl(panel, child) : nullptr;
    if (c) c->SetCullFlag(!show);
}

// One helper serves every id, and each id is shown or hidden in turn.
void ShowIds(std::initializer_list<int32_t> ids, bool show) {
    BoardHelper helper;
    for (int32_t id : ids) helper.ShowControl(id, show ? 1 : 0);
}

// Builds text for the trace only: the names of the filled slots joined by '|', with empty slots
// skipped.
std::string TraceNames(const CMgrConfigUIInfoCourse& course) {
    std::string out;
    for (int slot = 0; slot < kCourseSlots; ++slot) {
        _tagUISTRUCT_COURSEPOS p;
        if (!course.GetPoint(slot, &p)) continue;
        if (!out.empty()) out += '|';
        out += platform::Utf16ToUtf8(CoursePosName(p));
    }
    return out;
}

// The row icon of course point `slot`: the destination's flag for the
// course's destination, else the via flag of its number on the route (the
// via points already passed count).
int32_t PointIcon(const CMgrConfigUIInfoCourse& course, int slot, int passed) {
    // The goal flag applies only when the course has a destination and this slot is its last point
    // index. Otherwise the via flag counts the via points already passed. For example, with 2
    // passed, slot 0 gets kImageViaFlagBase + 2, so a remaining via point keeps the number it has
    // on the whole route.
    _tagUISTRUCT_COURSEPOS goal;
    if (course.GetDestination(&goal) && slot == course.GetLastPointIndex()) return kImageGoalFlag;
    return kImageViaFlagBase + slot + passed;
}

}  // namespace

// With no selection, an empty course, or the last row selected (the destination), the new point
// goes to the goal slot. Otherwise it goes right after the selection. For example, selected 1 of 4
// gives slot 2, and selected 3 of 4 gives kCourseSlotGoal.
int32_t RoutePointInsertSlot(int32_t selected, int32_t validCount) {
    if (selected < 0 || validCount <= 0 || selected >= validCount - 1) return kCourseSlotGoal;
    return selected + 1;
}

// Puts the selection on the last visible row when it would not fit otherwise. For example,
// selected 8 with 6 rows gives top 3, which shows rows 3..8. A selection within the first window,
// including -1, gives 0.
int32_t RoutePointFirstRow(int32_t selected, int32_t rows) {
    if (selected < rows || rows <= 0) return 0;
    return selected - rows + 1;
}

// =========================================================================== route-point list (30)

ChapterRoutePointList::ChapterRoutePointList(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(kRoutePointListBoard, 2, 3);
    // Back while a route is guided puts this course back.
    Course().BackupCourse(1);
}

// The point count is read before the selection is chosen, so that a selection past the end can be
// clamped to the last point. With an empty course this turns any selection into -1. A slot handed
// over in m_nSelectIndex wins over a just-added via point. Both hand-over values are reset whether
// they were used or not, so a later activation does not pick them up again.
void ChapterRoutePointList::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    CourseEditSlots& slots = CourseEditState();
    m_count = Course().GetValidPointCount(0, 1);
    // A point just set by the point-search menu, or the selection the
    // order page left, is chosen again.
    if (info->m_nSelectIndex >= 0) {
        m_selected = info->m_nSelectIndex;
        info->m_nSelectIndex = -1;
    } else if (slots.viaPointAdded) {
        m_selected = slots.lastAddedViaSlot;
    }
    slots.viaPointAdded = 0;
    slots.lastAddedViaSlot = -1;
    if (m_selected >= m_count) m_selected = m_count - 1;
    if (NvCtrlList* list = RouteControlAs<NvCtrlList>(kList)) {
        list->SetSubTextMode(true);
        // At least one row is assumed, even if the list reports none, so the window arithmetic
        // below always has a row to work with.
        m_rows = std::max(1, list->RowCount());
    }
    // Scrolls so the chosen point is visible when the page opens.
    m_top = RoutePointFirstRow(m_selected, m_rows);
    _tagUISTRUCT_COURSEPOS start;
    RouteSetText(kStartText, Course().GetStartPoint(&start) ? NameOf(start) : std::u16string(kHereName));
    if (NvControl* panel = RouteControl(kPreview)) {
        StylePanelTexts(panel);
        if (NvControl* c = NvChildControl(panel, kPanelAction)) c->SetText(u"경로탐색", false, true);
        if (NvControl* c = NvChildControl(panel, kPanelShow)) c->SetText(u"지도보기", false, true);
    }
    // Applies the visibility of the option panel chosen last, so coming back keeps the same set of
    // buttons.
    SwitchOptionPanel(m_optionPanel);
    FillList();
    SyncScroll();
    SyncButtons();
    // Only asks for a preview; the drawing happens step by step in Update through RunPreview.
    RequestPreview();
    m_fullRedraw = true;
}

// The preview is stopped before the base leaves the chapter, so no preview step runs against a
// board that is no longer shown.
void ChapterRoutePointList::DeActiveChapter() {
    m_preview.Stop();
    BaseChapterBoard::DeActiveChapter();
}

// Rows are filled from m_top. The loop stops at the first slot past the count, or at a slot
// without a point, so the remaining rows stay empty after ClearRows. The list shows the selection
// only when it lies inside the window.
void ChapterRoutePointList::FillList() {
    NvCtrlList* list = RouteControlAs<NvCtrlList>(kList);
    if (!list) return;
    list->ClearRows();
    list->SetRowAttr(kRouteRowIconAttr);
    const CMgrConfigUIInfoCourse& course = Course();
    // The number of via points already passed goes into each row's icon number.
    const int passed = Course().GetViaIndex();
    for (int row = 0; row < m_rows; ++row) {
        const int slot = m_top + row;
        _tagUISTRUCT_COURSEPOS p;
        if (slot >= m_count || !course.GetPoint(slot, &p)) break;
        std::u16string area;
        GetAreaNameOfPoint(p.PosInfo.wcPosition, area);
        list->SetRowText(row, NameOf(p).c_str(), false, false);
        list->SetRowText(row, area.c_str(), true, false);
        list->SetRowIconRsc(row, 0, PointIcon(course, slot, passed), false);
        list->SetRowIconPos(row, 0, 6, 15, false);
    }
    if (m_selected >= m_top && m_selected < m_top + m_rows) list->SetCurSel(m_selected - m_top);
    else list->ClearSelection();
    list->SetUpdateFlag(true);
    DebugTrace(2, "[ROUTE] point list: %d points, selected %d, rows from %d: %s\n", m_count, m_selected, m_top,
               TraceNames(course).c_str());
}

void ChapterRoutePointList::SyncScroll() {
    if (NvCtrlListScroll* scroll = RouteControlAs<NvCtrlListScroll>(kScroll)) {
        scroll->SetTotalCount(m_count);
        scroll->SetTopIndex(m_top);
    }
}

// The first option panel (the interchange points) needs a destination. The order and save buttons
// need at least one point.
void ChapterRoutePointList::SyncButtons() {
    _tagUISTRUCT_COURSEPOS goal;
    RouteDim(kDeleteOne, m_selected < 0);
    RouteDim(kPanelSwitch1, !Course().GetDestination(&goal));
    RouteDim(kChangeOrder, m_count <= 0);
    RouteDim(kSaveCourse, m_count <= 0);
    // A course of 17 points (16 via points and the destination) takes no
    // further point.
    RouteDim(kAddPoint, m_count >= kCourseSlots);
}

void ChapterRoutePointList::SwitchOptionPanel(int32_t panel) {
    m_optionPanel = panel;
    // The rows' frames stay hidden: they would cover their buttons.
    ShowIds({kICPoints}, panel == kOptionPanel1);
    ShowIds({kAddPoint, kDeleteOne, kDeleteAll}, panel == kOptionPanel2);
    ShowIds({kLoadCourse, kSaveCourse, kChangeOrder}, panel == kOptionPanel3);
    m_fullRedraw = true;
}

void ChapterRoutePointList::RequestPreview() { m_preview.Refresh(); }

// Three cases decide the view. An empty course centres on the current position. A selected point
// centres on itself. Anything else fits the whole course at level 0 and sets m_fitted. Only the
// fitted case takes on the level the draw module reports when the step ends as shown, so later
// level steps start from the fitted level.
void ChapterRoutePointList::RunPreview() {
    if (m_preview.GetState() == RoutePanelPreview::kIdle) return;
    RoutePanelPreview::View view;
    view.level = m_level;
    _tagUISTRUCT_COURSEPOS p;
    bool single = true;
    if (m_count <= 0) {
        m_centre = RouteCurrentPosition();
        m_centreName = kHereShort;
        view.centre = m_centre;
    } else if (m_selected >= 0 && Course().GetPoint(m_selected, &p)) {
        m_centre = p.PosInfo.wcPosition;
        m_centreName = NameOf(p);
        view.centre = m_centre;
    } else {
        // The whole course, fitted by the draw module.
        single = false;
        m_fitted = true;
        m_centre = MapPoint{};
        m_centreName = kWholeCourse;
        view.mode = RoutePanelPreview::kViewCourse;
        view.level = 0;
    }
    int32_t drawn = m_level;
    const int step = m_preview.Run(kPreview, view, &drawn);
    // While the preview is busy, the texts are left as they were, so they change only once a step
    // ends.
    if (step == RoutePanelPreview::kBusy) return;
    if (!single && step == RoutePanelPreview::kShown) m_level = drawn;
    SetPanelTexts(kPreview, m_centreName, m_level, step == RoutePanelPreview::kNoMap);
    // The map-view button needs one point to move to, so it shows only for a single point of a
    // non-empty course. The route-search button shows for any non-empty course.
    ShowPanelChild(kPreview, kPanelShow, single && m_count > 0);
    ShowPanelChild(kPreview, kPanelAction, m_count > 0);
    // The length is the course's straight-line length measured from the current position, and it
    // is blank when that length is 0.
    RouteSetText(kLengthText, LengthText(CourseStraightLengthM(Course(), RouteCurrentPosition())));
    m_fullRedraw = true;
    DebugTrace(2, "[ROUTE] point list preview: %s at level %d\n", platform::Utf16ToUtf8(m_centreName).c_str(),
               m_level);
}

// A scroll made by dragging the bar is noticed here and the rows are filled again. The preview
// then advances by one step every frame.
void ChapterRoutePointList::Update() {
    if (NvCtrlListScroll* scroll = RouteControlAs<NvCtrlListScroll>(kScroll); scroll && scroll->GetTopIndex() != m_top) {
        m_top = scroll->GetTopIndex();
        FillList();
    }
    RunPreview();
    BaseChapterBoard::Update();
}

// The add-point screen reads the slot from the course edit state, so the slot is stored before the
// event is posted.
void ChapterRoutePointList::OnAdd() {
    const int32_t slot = RoutePointInsertSlot(m_selected, m_count);
    CourseEditState().newViaSlot = slot;
    DebugTrace(2, "[ROUTE] point list: add at %d\n", slot);
    ChapterManager::PostChapterEvent(kEventAddPoint);
}

// After a delete, the point count is read again and the list goes back to its first row. The
// caller sets the selection beforehand.
void ChapterRoutePointList::AfterDelete() {
    m_top = 0;
    m_count = Course().GetValidPointCount(0, 1);
    FillList();
    SyncButtons();
    SyncScroll();
    RequestPreview();
    m_fullRedraw = true;
}

void ChapterRoutePointList::OnDeleteAll() {
    if (!RouteAskYes(kAskDeleteAll)) return;
    Course().Reset();
    m_selected = -1;
    AfterDelete();
}

void ChapterRoutePointList::OnDeleteOne() {
    if (m_selected < 0) {
        RouteTell(kNothingChosen);
        return;
    }
    if (!RouteAskYes(kAskDeleteOne)) return;
    // After the point is cleared, the selection moves up one row. Deleting row 0 leaves -1, so no
    // point is selected and the preview falls back to the whole course.
    Course().ClearPoint(m_selected, 1);
    m_selected = m_selected - 1;
    AfterDelete();
}

// The name buffer is zero-filled first, and at most kCourseNameUnits - 1 units are copied, so the
// name always ends with a terminator. With nothing selected, or the last point selected, the edit
// slot is the goal slot.
void ChapterRoutePointList::OnMapView() {
    CMgrConfigUIInfo::MapMoveRequest& request = CMgrConfigUIInfo::Instance()->m_MapMove;
    request.bPointGiven = 1;
    request.wcPosition = m_centre;
    std::fill(std::begin(request.szName), std::end(request.szName), u'\0');
    std::copy_n(m_centreName.begin(), std::min<size_t>(m_centreName.size(), kCourseNameUnits - 1), request.szName);
    const bool goal = m_selected < 0 || m_selected == m_count - 1;
    request.nEditSlot = goal ? kCourseSlotGoal : m_selected;
    CourseEditState().editedSlot = request.nEditSlot;
    request.nZoomLevel = m_level;
    ChapterManager::PostChapterEvent(kEventMapMove);
}

// Returns 1 for the controls handled here, including events that change nothing, and 0 for any
// other control id.
int32_t ChapterRoutePointList::OnControlEvent(int32_t controlId, int32_t value, int32_t action) {
    (void)value;
    switch (controlId) {
        case kChangeStart:
            CourseEditState().editedSlot = kCourseSlotStart;
            ChapterManager::PostChapterEvent(kEventChangePoint);
            return 1;
        case kList:
            // An empty row chooses nothing; the choice stays.
            if (action < 0 || action >= m_rows || m_top + action >= m_count) return 1;
            m_selected = m_top + action;
            // A choice made after a fitted whole-course view goes back to level 13, the default
            // level, because the fitted level belongs to the whole course.
            if (m_fitted) m_level = 13;
            m_fitted = false;
            SyncButtons();
            RequestPreview();
            return 1;
        case kPanelSwitch1: SwitchOptionPanel(kOptionPanel1); return 1;
        case kPanelSwitch2: SwitchOptionPanel(kOptionPanel2); return 1;
        case kPanelSwitch3: SwitchOptionPanel(kOptionPanel3); return 1;
        case kChangeOrder:
            CMgrConfigUIInfo::Instance()->m_nSelectIndex = m_selected;
            ChapterManager::PostChapterEvent(kEventOrder);
            return 1;
        case kClearSelection:
            m_selected = -1;
            FillList();
            SyncButtons();
            RequestPreview();
            return 1;
        case kPreview:
            switch (action) {
                case kPanelLevelDown:
                    // The level stays within 1..14. Clearing m_fitted means that choosing a row
                    // afterwards keeps the level set by hand.
                    m_level = std::max(m_level - 1, 1);
                    m_fitted = false;
                    RequestPreview();
                    return 1;
                case kPanelLevelUp:
                    m_level = std::min(m_level + 1, 14);
                    m_fitted = false;
                    RequestPreview();
                    return 1;
                case kPanelShow: OnMapView(); return 1;
                case kPanelAction:
                case kPanelAction2:
                    // The route type is set to a new goal before the route chapter is asked for.
                    Course().m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeNewGoal;
                    ChapterManager::PostChapterEvent(kEventRoute);
                    return 1;
                default: return 1;
            }
        case kICPoints: ChapterManager::PostChapterEvent(kEventICPoints); return 1;
        case kAddPoint: OnAdd(); return 1;
        case kDeleteAll: OnDeleteAll(); return 1;
        case kDeleteOne: OnDeleteOne(); return 1;
        case kLoadCourse: ChapterManager::PostChapterEvent(kEventLoadCourse); return 1;
        case kSaveCourse:
            if (m_count <= 0) {
                RouteTell(kNoCourseToSave);
                return 1;
            }
            ChapterManager::PostChapterEvent(kEventSaveCourse);
            return 1;
        default: return 0;
    }
}

// The backup taken when the page was built is put back only while guiding, and only if it was
// used. It is cleared on every back, so it never outlives this visit.
int32_t ChapterRoutePointList::OnBack(int withSound) {
    CMgrConfigUIInfoCourseCurrent& course = Course();
    if (CMgrConfigModuleSVC::Instance()->IsGuiding() && course.IsBackupUsed(1)) {
        course.RestoreBackup(1);
        DebugTrace(2, "[ROUTE] point list: back while guiding, the course is restored: %s\n",
                   TraceNames(course).c_str());
    }
    course.ClearBackup(1);
    return BaseChapterBoard::OnBack(withSound);
}

// =========================================================================== interchange points (29)

ChapterCourseICPoints::ChapterCourseICPoints(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(kCourseICPointsBoard, 2, 3);
}

void ChapterCourseICPoints::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    Refresh();
    m_fullRedraw = true;
}

// Entry and exit are found by position types 1 and 2. Remove needs at least one of them. Both
// choose buttons are dimmed once GetPointCount(1) exceeds 15.
void ChapterCourseICPoints::Refresh() {
    const CMgrConfigUIInfoCourseCurrent& course = *CMgrConfigUIInfoCourseCurrent::Instance();
    _tagUISTRUCT_COURSEPOS entry, exit;
    const bool hasEntry = course.FindPointByPositionType(1, nullptr, &entry) == 1;
    const bool hasExit = course.FindPointByPositionType(2, nullptr, &exit) == 1;
    RouteSetText(kEntryName, hasEntry ? NameOf(entry) : std::u16string());
    RouteSetText(kExitName, hasExit ? NameOf(exit) : std::u16string());
    RouteDim(kRemove, !hasEntry && !hasExit);
    const bool full = course.GetPointCount(1) > 15;
    RouteDim(kChooseEntry, full);
    RouteDim(kChooseExit, full);
    DebugTrace(2, "[ROUTE] interchange points: entry \"%s\", exit \"%s\"\n",
               hasEntry ? platform::Utf16ToUtf8(NameOf(entry)).c_str() : "",
               hasExit ? platform::Utf16ToUtf8(NameOf(exit)).c_str() : "");
}

int32_t ChapterCourseICPoints::OnControlEvent(int32_t controlId, int32_t value, int32_t action) {
    (void)value, (void)action;
    switch (controlId) {
        case kChooseEntry: ChapterManager::PostChapterEvent(kEventEntry); return 1;
        case kChooseExit: ChapterManager::PostChapterEvent(kEventExit); return 1;
        case kRemove:
            // The second button reads "no"; only a yes removes the typed points and shows the page
            // again.
            if (RouteAskYes(kAskRemoveIC, u"아니요")) {
                CMgrConfigUIInfoCourseCurrent::Instance()->RemoveTypedPoints();
                Refresh();
                m_fullRedraw = true;
            }
            return 1;
        case kClose: OnBack(0); return 1;
        default: return 0;
    }
}

// =========================================================================== insertion page (92)

ChapterRoutePointInsert::ChapterRoutePointInsert(int32_t chapterId) : BaseChapterBoard(chapterId) {
    // m_base is a copy of the current course. The pending interchange is taken from the hand-over
    // object, which is then cleared, so it is used only once. Any interchange of the same type is
    // cleared from m_base. A pending type other than 2 is treated as an entry (type 1).
    InitBoard(kRoutePointInsertBoard, kBack, 3);
    m_base.Assign(CMgrConfigUIInfoCourseCurrent::Instance()->Body());
    // The chosen interchange waits in the hand-over object; it is taken.
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    m_pending = info->ChosenInterchange;
    info->ChosenInterchange = _tagUISTRUCT_COURSEPOS{};
    // An interchange of the same kind already in the course is the one
    // the new one replaces.
    int index = -1;
    if (m_base.FindPointByPositionType(m_pending.ePositionType == 2 ? 2 : 1, &index, nullptr) == 1)
        m_base.ClearPoint(index, 1);
    m_working.AssignFrom(m_base);
}

// Adds one row for the start in front of the valid points.
int32_t ChapterRoutePointInsert::RowCount() const { return 1 + m_working.GetValidPointCount(0, 1); }

void ChapterRoutePointInsert::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    RouteSetText(kPendingName, NameOf(m_pending));
    if (NvCtrlList* list = RouteControlAs<NvCtrlList>(kList)) list->SetSubTextMode(false);
    // Confirm stays dimmed until a place is chosen.
    RouteDim(kConfirm, m_insertIndex < 0);
    FillRows();
    m_fullRedraw = true;
}

// Always starts again from the base course, so choosing a new place moves the single inserted
// point instead of adding another one.
void ChapterRoutePointInsert::Rebuild() {
    m_working.AssignFrom(m_base);
    m_working.InsertPoint(m_insertIndex, m_pending);
}

// Row 0 is the start, and row a shows point a - 1. For example, row 1 gets kImageViaFlagBase, the
// same icon as slot 0 on the list page, unless it is the last point of a course with a
// destination.
void ChapterRoutePointInsert::FillRows() {
    NvCtrlList* list = RouteControlAs<NvCtrlList>(kList);
    const int rows = RowCount();
    if (NvCtrlListScroll* scroll = RouteControlAs<NvCtrlListScroll>(kScroll)) {
        scroll->SetTotalCount(rows);
        scroll->SetTopIndex(m_top);
    }
    if (!list) return;
    list->ClearRows();
    list->SetRowAttr(kRouteRowIconAttr);
    _tagUISTRUCT_COURSEPOS goal;
    const bool hasGoal = m_working.GetDestination(&goal) == 1;
    const int last = m_working.GetValidPointCount(0, 1) - 1;
    for (int r = 0; r < kRows && m_top + r < rows; ++r) {
        const int a = m_top + r;
        std::u16string name;
        int32_t icon = 0;
        if (a == 0) {
            _tagUISTRUCT_COURSEPOS start;
            name = m_working.GetStartPoint(&start) ? NameOf(start) : std::u16string(kHereRow);
        } else {
            _tagUISTRUCT_COURSEPOS p;
            if (m_working.GetPoint(a - 1, &p)) name = NameOf(p);
            icon = hasGoal && a - 1 == last ? kImageGoalFlag : kImageViaFlagBase - 1 + a;
        }
        list->SetRowText(r, name.c_str(), false, false);
        // The start's own mark (2333) is the map-move screen's start button
        // face on this UI, too wide for a row: the start row shows its text.
        if (a == 0) continue;
        list->SetRowIconRsc(r, 0, icon, false);
        list->SetRowIconPos(r, 0, 6, 15, false);
    }
    list->ClearSelection();
    list->SetUpdateFlag(true);
    DebugTrace(2, "[ROUTE] insertion rows (index %d): %s\n", m_insertIndex, TraceNames(m_working).c_str());
}

void ChapterRoutePointInsert::Update() {
    if (NvCtrlListScroll* scroll = RouteControlAs<NvCtrlListScroll>(kScroll); scroll && scroll->GetTopIndex() != m_top) {
        m_top = scroll->GetTopIndex();
        FillRows();
    }
    BaseChapterBoard::Update();
}

int32_t ChapterRoutePointInsert::OnControlEvent(int32_t controlId, int32_t value, int32_t action) {
    (void)value;
    int32_t row = -1;
    if (controlId == kList) row = action;
    else if (controlId >= kFirstRow && controlId < kFirstRow + kRows) row = controlId - kFirstRow;
    if (row >= 0) {
        // Without a valid pending interchange, every row tap is ignored.
        if (!m_pending.IsValid()) return 1;
        int32_t index = m_top + row;
        // A row past the via points (after the destination), the chosen
        // row and the new point's own row choose nothing.
        const bool disabled = index >= RowCount() || index > m_base.GetPointCount(1) + (m_insertIndex >= 0 ? 1 : 0) ||
                              (m_insertIndex >= 0 && (index == m_insertIndex || index == m_insertIndex + 1));
        if (disabled) {
            if (NvCtrlList* list = RouteControlAs<NvCtrlList>(kList)) list->ClearSelection();
            return 1;
        }
        // Rows after the inserted point are one place later than in the base course, so the index
        // is moved back. For example, with the point inserted at 1, tapping row 4 shows base point
        // 2, and inserting at 3 puts the new point right after it.
        if (m_insertIndex >= 0 && m_insertIndex < index) --index;
        m_insertIndex = index;
        Rebuild();
        RouteDim(kConfirm, false);
        FillRows();
        return 1;
    }
    // The current course takes the working copy. The insertion index is handed over so that the
    // list page selects the new point.
    if (controlId == kConfirm) {
        if (m_insertIndex < 0) return 1;
        CMgrConfigUIInfoCourseCurrent::Instance()->Assign(m_working.Body());
        CMgrConfigUIInfo::Instance()->m_nSelectIndex = m_insertIndex;
        DebugTrace(2, "[ROUTE] interchange inserted at %d: %s\n", m_insertIndex, TraceNames(m_working).c_str());
        ChapterManager::PostChapterEvent(kEventDone);
        return 1;
    }
    return 0;
}

// =========================================================================== order page (88)

ChapterRoutePointOrder::ChapterRoutePointOrder(int32_t chapterId) : BaseChapterBoard(chapterId) {
    // Shares the list page's board. The working copy is taken once, at construction.
    InitBoard(kRoutePointListBoard, -1, 3);
    m_working.Assign(CMgrConfigUIInfoCourseCurrent::Instance()->Body());
}

void ChapterRoutePointOrder::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    if (info->m_nSelectIndex >= 0) {
        m_selected = info->m_nSelectIndex;
        info->m_nSelectIndex = -1;
    }
    const int count = m_working.GetValidPointCount(0, 1);
    // A hand-over past the end clears the selection here, whereas the list page clamps it to the
    // last point.
    if (m_selected >= count) m_selected = -1;
    if (NvCtrlList* list = RouteControlAs<NvCtrlList>(kList)) {
        list->SetSubTextMode(true);
        m_rows = std::max(1, list->RowCount());
    }
    m_top = RoutePointFirstRow(m_selected, m_rows);
    // The list screen's editing controls give way to the order buttons.
    ShowIds({ChapterRoutePointList::kChangeStart, ChapterRoutePointList::kPanelSwitch1,
             ChapterRoutePointList::kPanelSwitch2, ChapterRoutePointList::kPanelSwitch3,
             ChapterRoutePointList::kChangeOrder, ChapterRoutePointList::kOptionPanel1,
             ChapterRoutePointList::kICPoints, ChapterRoutePointList::kAddPoint, ChapterRoutePointList::kOptionPanel2,
             ChapterRoutePointList::kDeleteAll, ChapterRoutePointList::kDeleteOne,
             ChapterRoutePointList::kOptionPanel3, ChapterRoutePointList::kLoadCourse,
             ChapterRoutePointList::kSaveCourse},
            false);
    ShowIds({kUp, kDown, kApply, kCancel}, true);
    RouteSetText(kTitle, u"지점 순서 변경");
    _tagUISTRUCT_COURSEPOS start;
    RouteSetText(kStartText, m_working.GetStartPoint(&start) ? NameOf(start) : std::u16string(kHereName));
    if (NvControl* panel = RouteControl(kPreview)) {
        StylePanelTexts(panel);
        if (NvControl* c = NvChildControl(panel, kPanelShow)) c->SetCullFlag(true);
        if (NvControl* c = NvChildControl(panel, kPanelAction)) c->SetCullFlag(true);
    }
    FillList();
    m_preview.Refresh();
    m_fullRedraw = true;
}

void ChapterRoutePointOrder::FillList() {
    const int count = m_working.GetValidPointCount(0, 1);
    if (NvCtrlListScroll* scroll = RouteControlAs<NvCtrlListScroll>(kScroll)) {
        scroll->SetTotalCount(count);
        scroll->SetTopIndex(m_top);
    }
    RouteDim(kUp, m_selected < 0);
    RouteDim(kDown, m_selected < 0);
    NvCtrlList* list = RouteControlAs<NvCtrlList>(kList);
    if (!list) return;
    list->ClearRows();
    list->SetRowAttr(kRouteRowIconAttr);
    for (int r = 0; r < m_rows && m_top + r < count; ++r) {
        const int a = m_top + r;
        _tagUISTRUCT_COURSEPOS p;
        if (!m_working.GetPoint(a, &p)) break;
        std::u16string area;
        GetAreaNameOfPoint(p.PosInfo.wcPosition, area);
        list->SetRowText(r, NameOf(p).c_str(), false, false);
        list->SetRowText(r, area.c_str(), true, false);
        // The last point always gets the goal flag, and the others get the via flag of their slot,
        // with no count of passed via points.
        list->SetRowIconRsc(r, 0, a == count - 1 ? kImageGoalFlag : kImageViaFlagBase + a, false);
        list->SetRowIconPos(r, 0, 6, 15, false);
    }
    if (m_selected >= m_top && m_selected < m_top + m_rows) list->SetCurSel(m_selected - m_top);
    else list->ClearSelection();
    list->SetUpdateFlag(true);
    DebugTrace(2, "[ROUTE] point order: selected %d: %s\n", m_selected, TraceNames(m_working).c_str());
}

// The move functions return the point's new slot. The selection follows it only when that slot is
// within 0..kCourseSlots - 1. The window then scrolls as little as possible. For example, with 6
// rows and top 0, a move to 6 gives top 1.
void ChapterRoutePointOrder::Move(int direction) {
    if (m_selected < 0) return;
    const int moved = direction < 0 ? m_working.MovePointUp(m_selected) : m_working.MovePointDown(m_selected);
    if (moved >= 0 && moved < kCourseSlots) m_selected = moved;
    if (m_selected < m_top) m_top = m_selected;
    if (m_selected >= m_top + m_rows) m_top = m_selected - m_rows + 1;
    FillList();
    m_preview.Refresh();
}

// Calls the base OnBack directly, skipping this class's OnBack, so the hand-over of the selection
// to the list page survives.
void ChapterRoutePointOrder::Apply() {
    CMgrConfigUIInfoCourseCurrent::Instance()->Assign(m_working.Body());
    CMgrConfigUIInfo::Instance()->m_nSelectIndex = m_selected;
    BaseChapterBoard::OnBack(0);
}

// No fitting here. The preview centres on the selected point, or else on the start point, or else
// on the current position. The level is always the page's own, so no drawn level is asked for.
void ChapterRoutePointOrder::RunPreview() {
    if (m_preview.GetState() == RoutePanelPreview::kIdle) return;
    RoutePanelPreview::View view;
    view.level = m_level;
    std::u16string name;
    _tagUISTRUCT_COURSEPOS p;
    if (m_selected >= 0 && m_working.GetPoint(m_selected, &p)) {
        view.centre = p.PosInfo.wcPosition;
        name = NameOf(p);
    } else if (m_working.GetStartPoint(&p)) {
        view.centre = p.PosInfo.wcPosition;
        name = kWholeCourse;
    } else {
        view.centre = RouteCurrentPosition();
        name = kWholeCourse;
    }
    const int step = m_preview.Run(kPreview, view, nullptr);
    if (step == RoutePanelPreview::kBusy) return;
    SetPanelTexts(kPreview, name, m_level, step == RoutePanelPreview::kNoMap);
    RouteSetText(kLengthText, LengthText(CourseStraightLengthM(m_working, RouteCurrentPosition())));
    m_fullRedraw = true;
}

void ChapterRoutePointOrder::Update() {
    if (NvCtrlListScroll* scroll = RouteControlAs<NvCtrlListScroll>(kScroll); scroll && scroll->GetTopIndex() != m_top) {
        m_top = scroll->GetTopIndex();
        FillList();
    }
    RunPreview();
    BaseChapterBoard::Update();
}

int32_t ChapterRoutePointOrder::OnBack(int withSound) {
    // Leaving by the home or cancel road keeps the course as it was.
    CMgrConfigUIInfo::Instance()->m_nSelectIndex = -1;
    return BaseChapterBoard::OnBack(withSound);
}

int32_t ChapterRoutePointOrder::OnControlEvent(int32_t controlId, int32_t value, int32_t action) {
    (void)value;
    switch (controlId) {
        case kList: {
            const int count = m_working.GetValidPointCount(0, 1);
            // Taps below the last point do nothing, and the selection stays as it was.
            if (action < 0 || m_top + action >= count) return 1;
            m_selected = m_top + action;
            FillList();
            m_preview.Refresh();
            return 1;
        }
        case kClearSelection:
            m_selected = -1;
            FillList();
            m_preview.Refresh();
            return 1;
        case kUp: Move(-1); return 1;
        case kDown: Move(1); return 1;
        case kPreview:
            if (action == kPanelLevelDown) m_level = std::max(m_level - 1, 1);
            else if (action == kPanelLevelUp) m_level = std::min(m_level + 1, 14);
            else return 1;
            m_preview.Refresh();
            return 1;
        case 2:
        case kApply: Apply(); return 1;
        case kCancel: OnBack(1); return 1;
        default: return 0;
    }
}
