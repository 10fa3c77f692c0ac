/*
 * Stores a route course under a typed name in the saved-course store. OnInitBoard takes the course
 * handed over in the shared info object and clears it there, falling back to the current course
 * when nothing was handed over. ActiveChapter then counts the course's points and builds the point
 * list, the name field, and either the keyboard or the map panel. Update follows the scroll bar
 * and drives the preview. Events change the selection, scale and keyboard mode and call Refresh so
 * a later Update redraws the preview. Save checks the name, adds and saves the course, and puts
 * the store back when either step fails.
 */
#include "screens/route/course_save.h"

#include <algorithm>
#include <cstring>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "screens/search/keyword_list_parts.h"
#include "screens/search/search_chapter.h"
#include "screens/search/search_parts.h"
#include "settings/handover.h"
#include "settings/saved_course.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/ui_format.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_list.h"

namespace {

constexpr int32_t kImageGoal = 2730;
constexpr int32_t kImageViaBase = 2732;
constexpr uint16_t kRowIconAttr = 15;
constexpr char16_t kHere[] = u"현재위치";
constexpr char16_t kWholeCourse[] = u"현재경로";

std::u16string NameOf(const _tagUISTRUCT_COURSEPOS& p) { return std::u16string(CoursePosName(p)); }

}  // namespace

ChapterSaveCourse::ChapterSaveCourse(int32_t chapterId)
    : BaseChapterBoard(chapterId), m_store(CMgrConfigUIDataCourse::Instance()) {
    InitBoard(52, 2, 3);
    m_name.SetMaxLength(kNameChars);
}

void ChapterSaveCourse::OnInitBoard() {
    m_scale = 13;
    m_selected = -1;
    m_preview.Stop();
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // The pending course is taken and then zeroed, so a later opening with no new hand-over finds
    // it empty and uses the current course instead.
    _tagUISTRUCT_COURSEINFO body = info->PendingCourse;
    std::memset(static_cast<void*>(&info->PendingCourse), 0, sizeof info->PendingCourse);
    // Compared field by field: the padding after a point's name holds no value.
    if (body == _tagUISTRUCT_COURSEINFO{}) CMgrConfigUIInfoCourseCurrent::Instance()->CopyCourseTo(&body);
    m_course.Assign(body);
}

void ChapterSaveCourse::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    m_count = m_course.GetValidPointCount(0, 1);
    std::string traced;
    for (int i = 0; i < m_count; ++i) {
        _tagUISTRUCT_COURSEPOS p;
        if (m_course.GetPoint(i, &p)) traced += (i ? "|" : "") + platform::Utf16ToUtf8(NameOf(p));
    }
    DebugTrace(2, "[ROUTE] course save: %d points: %s\n", m_count, traced.c_str());
    // The point count and trace above are still done without a board host; only the control setup
    // is skipped.
    if (!ChapterBoardHost()) return;
    if (NvCtrlList* list = RouteControlAs<NvCtrlList>(kList)) list->SetSubTextMode(true);
    if (NvControl* panel = RouteControl(kPanel)) {
        StylePanelTexts(panel);
        for (int child : {5, 6, 7})
            if (NvControl* c = NvChildControl(panel, child)) c->SetCullFlag(true);
    }
    ShowName();
    Fill();
    if (NvCtrlListScroll* scroll = RouteControlAs<NvCtrlListScroll>(kScroll)) {
        scroll->SetTotalCount(m_count);
        scroll->SetTopIndex(m_firstRow);
    }
    // m_keyboardMode survives between activations, so returning to the screen restores either the
    // map panel with a fresh preview or the same keyboard layout.
    if (m_keyboardMode == kKeyboardHidden) {
        ReduceKeyboard();
        m_preview.Refresh();
    } else {
        ShowKeyboard(m_keyboardMode);
    }
    m_fullRedraw = true;
}

void ChapterSaveCourse::DeActiveChapter() {
    m_preview.Stop();
    BaseChapterBoard::DeActiveChapter();
}

void ChapterSaveCourse::ShowName() {
    if (NvControl* c = RouteControl(kName)) {
        c->SetText(m_name.GetDisplayText(), false, true);
        c->SetCaretEnable(true);
        c->SetCaretShow(true);
        c->SetCaretIndex(static_cast<uint16_t>(m_name.GetLength()), true);
        c->SetUpdateFlag(true);
    }
}

// Stopping the preview makes RunPreview return at once until a later Refresh, so it cannot redraw
// the panel over the keyboard.
void ChapterSaveCourse::ShowKeyboard(int32_t layout) {
    m_keyboardMode = layout;
    m_preview.Stop();
    ShowListKeyboard(kKeyboard, kPanel, layout);
    m_fullRedraw = true;
}

void ChapterSaveCourse::ReduceKeyboard() {
    m_keyboardMode = kKeyboardHidden;
    ShowListMapPanel(kKeyboard, kPanel);
    m_fullRedraw = true;
}

// Shows at most kRowsPerPage points from m_firstRow, each with its area name as the sub text. The
// selection is lit only when it falls on the shown page.
void ChapterSaveCourse::Fill() {
    NvCtrlList* list = RouteControlAs<NvCtrlList>(kList);
    if (!list) return;
    list->ClearRows();
    for (int i = 0; i < kRowsPerPage && i < list->RowCount(); ++i) {
        const int slot = m_firstRow + i;
        _tagUISTRUCT_COURSEPOS p;
        if (slot >= m_count || !m_course.GetPoint(slot, &p)) break;
        std::u16string area;
        GetAreaNameOfPoint(p.PosInfo.wcPosition, area);
        list->SetRowText(i, NameOf(p).c_str(), false, false);
        list->SetRowText(i, area.c_str(), true, false);
        // The last point gets the goal image and each earlier point gets its own image by index.
        // With 3 points, rows 0 and 1 show 2732 and 2733, and row 2 shows 2730.
        list->SetRowIconRsc(i, 0, slot == m_count - 1 ? kImageGoal : kImageViaBase + slot, false);
        list->SetRowIconPos(i, 0, 6, 15, false);
    }
    list->SetRowAttr(kRowIconAttr);
    if (m_selected >= m_firstRow && m_selected < m_firstRow + kRowsPerPage) list->SetCurSel(m_selected - m_firstRow);
    else list->ClearSelection();
    list->SetUpdateFlag(true);
    m_fullRedraw = true;
}

void ChapterSaveCourse::Update() {
    if (NvCtrlListScroll* scroll = RouteControlAs<NvCtrlListScroll>(kScroll);
        scroll && scroll->GetTopIndex() != m_firstRow) {
        // Clamped to 0..m_count-1. With no points, the range collapses to 0.
        m_firstRow = std::clamp(scroll->GetTopIndex(), 0, std::max(0, m_count - 1));
        Fill();
    }
    RunPreview();
    BaseChapterBoard::Update();
}

// Picks what to preview from m_selected. A point index centres on that point. An index at or past
// m_count, set by tapping a row below the last point, centres on the car. Any other value (-1)
// shows the whole course.
void ChapterSaveCourse::RunPreview() {
    if (m_preview.GetState() == RoutePanelPreview::kIdle) return;
    RoutePanelPreview::View view;
    view.level = m_scale;
    std::u16string caption;
    bool whole = false;
    _tagUISTRUCT_COURSEPOS p;
    if (m_selected >= 0 && m_selected < m_count && m_course.GetPoint(m_selected, &p)) {
        view.centre = p.PosInfo.wcPosition;
        caption = NameOf(p);
    } else if (m_selected >= m_count) {
        view.centre = RouteCurrentPosition();
        caption = kHere;
    } else {
        // The whole course: the first such view lets the draw module fit it.
        whole = true;
        view.mode = RoutePanelPreview::kViewCourse;
        caption = kWholeCourse;
        if (!m_wholeTaken) {
            m_wholeTaken = true;
            m_wholeCourse = true;
            // Level 0 on the first whole-course view asks Run to choose the level. Only a drawn
            // level of 1..14 is then kept as m_scale; for example, a course fitted at 9 makes
            // later zooming start from 9.
            view.level = 0;
        }
    }
    int32_t drawn = m_scale;
    const int step = m_preview.Run(kPanel, view, &drawn);
    // While busy nothing is labelled, and the next Update calls Run again.
    if (step == RoutePanelPreview::kBusy) return;
    if (whole && m_wholeCourse && step == RoutePanelPreview::kShown && drawn >= 1 && drawn <= 14) m_scale = drawn;
    NvControl* panel = LabelListPreview(kPanel, step == RoutePanelPreview::kNoMap, m_scale);
    if (!panel) return;
    if (NvControl* c = NvChildControl(panel, 0)) c->SetText(caption.c_str(), false, true);
    // Marks the keyboard as hidden, since the panel now shows the map.
    ReduceKeyboard();
    panel->SetUpdateFlag(true);
    DebugTrace(2, "[ROUTE] course save preview: %s at level %d\n", platform::Utf16ToUtf8(caption).c_str(), m_scale);
}

// Checks run in order: an empty name, then a name already in the store, each reported to the
// driver. The name is copied into a zeroed field and cut to kCourseNameUnits-1 units, so the field
// always ends in a zero.
bool ChapterSaveCourse::Save() {
    const std::u16string name = m_name.GetDisplayText();
    if (name.empty()) {
        RouteTell(u"이름을 입력하여 주십시오.");
        return false;
    }
    if (m_store->FindItemByName(name.c_str()) >= 0) {
        RouteTell(u"이미 동일한 이름의 코스가 존재합니다.\n이름을 변경하여 주십시오.");
        return false;
    }
    _tagUISTRUCT_COURSEINFO body = m_course.Body();
    std::fill(std::begin(body.szName), std::end(body.szName), u'\0');
    std::copy_n(name.begin(), std::min<size_t>(name.size(), kCourseNameUnits - 1), body.szName);
    // A course that cannot be saved leaves the store as it was (the oldest
    // course an add at 200 drops included).
    const std::vector<_tagUISTRUCT_COURSEINFO> before = m_store->CopyCourses();
    const int added = m_store->AddItem(body, 1);
    // Saving is attempted only after a successful add. A failure in either step restores the
    // snapshot taken before the add.
    const int saved = added == 1 ? m_store->Save(nullptr) : 0;
    DebugTrace(2, "[ROUTE] course \"%s\" of %d points added %d saved %d\n", platform::Utf16ToUtf8(name).c_str(), m_count,
               added, saved);
    if (added != 1 || saved != 1) {
        m_store->RestoreCourses(before);
        RouteTell(u"경로 저장에 실패하였습니다.");
        return false;
    }
    RouteTell(u"코스가 저장되었습니다.");
    // Only a successful save leaves the screen.
    ChapterManager::PostChapterEvent(kChapterEventBack);
    return true;
}

// Returns 1 for every control of this board, whether or not the action changed anything, and 0 for
// other ids.
int32_t ChapterSaveCourse::OnControlEvent(int32_t id, int32_t value, int32_t action) {
    NvCtrlList* list = RouteControlAs<NvCtrlList>(kList);
    switch (id) {
        case kName:
            // The caret position is read back from the control, so a key press lands where the
            // driver tapped.
            if (NvControl* c = RouteControl(kName)) m_name.SetCaretPos(c->GetCaretIndex());
            if (m_keyboardMode == kKeyboardHidden) ShowKeyboard(0);
            m_selected = -1;
            if (list) list->ClearSelection();
            ShowName();
            return 1;
        case kKeyboard:
            m_selected = -1;
            // Actions 1..3 choose layouts 0..2.
            if (action >= 1 && action <= 3) {
                // Only the mode keys change the layout.
                ShowKeyboard(action - 1);
            } else if (action == 4) {
                // The fourth key shows the whole course.
                ReduceKeyboard();
                m_preview.Refresh();
            } else if (action == kKeyboardActionKey) {
                m_name.PressKey(value);
            }
            Fill();
            ShowName();
            return 1;
        case kList:
            // A row action outside the page is ignored.
            if (action < 0 || action >= kRowsPerPage) return 1;
            // Leaving the whole-course view returns the zoom to level 13 instead of keeping the
            // fitted level.
            if (m_wholeCourse) {
                m_scale = 13;
                m_wholeCourse = false;
            }
            m_selected = m_firstRow + action;
            // A row below the last point is not lit: it previews where the car is.
            if (list && m_selected >= m_count) list->ClearSelection();
            ReduceKeyboard();
            m_preview.Refresh();
            return 1;
        case kPanel:
            // Action 2 lowers the level and action 3 raises it, each within
            // kPreviewLevelMin..kPreviewLevelMax. Any other action, or a step past the limit,
            // returns without a refresh.
            if (action == 2 && m_scale > kPreviewLevelMin) --m_scale;
            else if (action == 3 && m_scale < kPreviewLevelMax) ++m_scale;
            else return 1;
            m_preview.Refresh();
            return 1;
        // Save's result is not needed here: on success Save has already posted back.
        case kSave: Save(); return 1;
        case kCancel: ChapterManager::PostChapterEvent(kChapterEventBack); return 1;
        default: return 0;
    }
}
