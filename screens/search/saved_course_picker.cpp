/*
 * Runs the saved-course picker. The typed text filters the course store by name, FillPage lists
 * the matches from m_top as two-line rows built by SavedCourseRow, and choosing a row hides the
 * keyboard and previews the whole course on the map panel. Update follows the scroll bar, dims
 * delete and open without a valid choice, steps the preview and draws the board frame. Open and
 * RouteNow copy the chosen course into the shared current course and post an event, while Delete
 * asks, deletes, saves and filters again; m_selected counts across all matches, not within the
 * page.
 */
#include "screens/search/saved_course_picker.h"

#include <algorithm>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "screens/search/search_chapter.h"
#include "settings/dlg_info.h"
#include "settings/saved_course.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/shell_services.h"
#include "shell/ui_format.h"
#include "shell/ui_utils.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_list.h"
#include "uikit/ctrl_value.h"
#include "uikit/message_box.h"

namespace {

constexpr char16_t kNothingChosen[] = u"항목이 선택되지 않았습니다.";
constexpr char16_t kDeleteQuestion[] = u"선택하신 항목을 삭제하시겠습니까?";
constexpr char16_t kDeleteFailed[] = u"항목 삭제에 실패하였습니다.";
constexpr char16_t kOpenFailed[] = u"경로 열기에 실패하였습니다.";
constexpr int32_t kEventRouteNow = 12;
constexpr int32_t kEventOpenInRouteMenu = 16;
constexpr int kStoredOrder = CMgrConfigUIDataCourse::kModeStored;

// Looks the id up on the board host and casts only when the control is of kind T; null when there
// is no host, no control, or a control of another kind.
template <class T>
T* ControlAs(int32_t id) {
    NvBoardManager* host = ChapterBoardHost();
    NvControl* c = host ? host->GetControl(id) : nullptr;
    return c && c->IsKindOf(&T::kClass) ? static_cast<T*>(c) : nullptr;
}

std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

}  // namespace

// The first line is the course name with its count of valid points in brackets. The second depends
// on that count: three or more join the first point and the goal with a marker for the points
// between, two join them directly, one shows the goal alone, and none leaves it empty. For
// example, 4 valid points give "(4)" and "first>>..>>goal".
SavedCourseRowText SavedCourseRow(const _tagUISTRUCT_COURSEINFO& course) {
    CMgrConfigUIInfoCourse body;
    body.Assign(course);
    const int n = body.GetValidPointCount(0, 1);
    SavedCourseRowText text;
    text.first = std::u16string(SavedCourseName(course)) + FormatWide(" (%d)", n);
    _tagUISTRUCT_COURSEPOS first, last;
    body.GetPoint(0, &first);
    body.GetPoint(kCourseSlotGoal, &last);
    if (n >= 3) text.second = std::u16string(CoursePosName(first)) + u">>..>>" + std::u16string(CoursePosName(last));
    else if (n == 2) text.second = std::u16string(CoursePosName(first)) + u">>" + std::u16string(CoursePosName(last));
    else if (n == 1) text.second = std::u16string(CoursePosName(last));
    return text;
}

// Sets up the board and the text input for the filter, capped at kSearchKeywordMax; the input
// lives as long as the chapter.
ChapterSelRegCourse::ChapterSelRegCourse(int32_t chapterId)
    : BaseChapterBoard(chapterId), m_textInput(std::make_unique<NvTextInput>()) {
    InitBoard(kSelRegCourseBoard, 2, 3);
    m_textInput->SetMaxLength(kSearchKeywordMax);
}

ChapterSelRegCourse::~ChapterSelRegCourse() = default;

NvControl* ChapterSelRegCourse::Control(int32_t id) const {
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

// Rebuilds the screen from stored state: the recent keywords go into the combo box and the typed
// text back into the field; the panel keeps the route label, and its show button and note are
// culled.
void ChapterSelRegCourse::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    if (NvCtrlComboBox* box = ControlAs<NvCtrlComboBox>(kRcEdit)) {
        _tagUISTRUCT_DLGINFO dlg;
        CMgrConfigUIDataDlgInfo::Instance()->GetDlgInfo(kDlgSelRegCourse, &dlg);
        box->SetItemCount(dlg.nRecentTextDataNum);
        for (int i = 0; i < dlg.nRecentTextDataNum; ++i) {
            const std::u16string text(DlgInfoRecentText(dlg, i));
            box->SetItemText(i, text.c_str());
        }
    }
    ShowTyped();
    if (NvControl* panel = Control(kRcPanel)) {
        StylePanelTexts(panel);
        if (NvControl* c = NvChildControl(panel, kPanelAction)) c->SetText(u"경로탐색", false, true);
        if (NvControl* c = NvChildControl(panel, kPanelShow)) c->SetCullFlag(true);
        if (NvControl* c = NvChildControl(panel, kPanelNote)) c->SetCullFlag(true);
    }
    // Two-line rows; the board indents their texts.
    if (NvCtrlList* list = ControlAs<NvCtrlList>(kRcList)) list->SetSubTextMode(true);
    m_count = -1;  // the page and the scroll are filled anew
    // The first FillPage resets the count and the scroll; the saved top is then clamped to the new
    // count and the page refilled from it, so a saved top of 8 with 6 matches becomes 5.
    const int32_t top = m_top;
    FillPage();
    m_top = std::clamp(top, 0, std::max(0, m_count - 1));
    if (NvCtrlListScroll* scroll = ControlAs<NvCtrlListScroll>(kRcScroll)) scroll->SetTopIndex(m_top);
    FillPage();
    // A hidden keyboard means a course was chosen, so the panel stays and the preview is redrawn.
    if (m_keyboardState == kSelRegCourseKeyboardHidden) {
        HideKeyboard();
        m_preview.Refresh();
    } else {
        ShowKeyboard(m_keyboardState);
    }
    m_fullRedraw = true;
}

void ChapterSelRegCourse::DeActiveChapter() {
    // Saves the keyboard's group unless the keyboard is hidden or the state is negative, then
    // clears the course that the preview had put on the map.
    if (NvCtrlKeyboard* kb = ControlAs<NvCtrlKeyboard>(kRcKeyboard);
        kb && m_keyboardState != kSelRegCourseKeyboardHidden && m_keyboardState >= 0)
        m_keyboardState = kb->Group();
    ClearSearchPreviewCourse();
    BaseChapterBoard::DeActiveChapter();
}

void ChapterSelRegCourse::ShowTyped() {
    NvControl* field = Control(kRcEdit);
    // Prefers the combo box's text part; when the control is not a combo box, the control itself
    // is used as the field.
    if (NvCtrlComboBox* box = ControlAs<NvCtrlComboBox>(kRcEdit)) field = box->GetTextControl();
    if (!field) return;
    field->SetCaretEnable(true);
    field->SetText(m_textInput->GetDisplayText(), false, true);
    field->SetCaretIndex(static_cast<uint16_t>(m_textInput->GetLength()), true);
}

void ChapterSelRegCourse::ShowKeyboard(int layout) {
    // Layouts are clamped to 0..2; the panel is hidden and the preview stopped before the keyboard
    // shows.
    m_keyboardState = std::clamp(layout, 0, 2);
    BoardHelper().ShowControl(kRcPanel, 0);
    m_preview.Stop();
    if (NvCtrlKeyboard* kb = ControlAs<NvCtrlKeyboard>(kRcKeyboard)) {
        kb->ShowSpecialKeyOnly(false);
        kb->SetMode(m_keyboardState, true);
    }
    m_fullRedraw = true;
}

void ChapterSelRegCourse::HideKeyboard() {
    m_keyboardState = kSelRegCourseKeyboardHidden;
    if (NvCtrlKeyboard* kb = ControlAs<NvCtrlKeyboard>(kRcKeyboard)) kb->ShowSpecialKeyOnly(true);
    BoardHelper().ShowControl(kRcPanel, 1);
    m_fullRedraw = true;
}

void ChapterSelRegCourse::ClearSelection() {
    if (NvCtrlList* list = ControlAs<NvCtrlList>(kRcList)) list->ClearSelection();
    m_selected = -1;
}

// The name search runs again so that store indexes follow the typed text, and a change in the
// count resets the top and the scroll to 0. The rows drawn are the fewer of kSelRegCourseRows and
// the list's own row count.
void ChapterSelRegCourse::FillPage() {
    CMgrConfigUIDataCourse* store = CMgrConfigUIDataCourse::Instance();
    store->SearchByName(m_textInput->GetDisplayText());
    const int32_t count = std::max(0, store->GetCount(kStoredOrder));
    NvCtrlListScroll* scroll = ControlAs<NvCtrlListScroll>(kRcScroll);
    if (count != m_count) {
        m_count = count;
        m_top = 0;
        if (scroll) {
            scroll->SetTotalCount(m_count);
            scroll->SetTopIndex(0);
        }
    }
    NvCtrlList* list = ControlAs<NvCtrlList>(kRcList);
    if (!list) return;
    list->ClearRows();
    std::string shown;
    for (int i = 0; i < kSelRegCourseRows && i < list->RowCount(); ++i) {
        _tagUISTRUCT_COURSEINFO course;
        // Rows past the count stay blank.
        if (m_top + i >= m_count || store->GetItem(m_top + i, &course, kStoredOrder) != 1) continue;
        const SavedCourseRowText text = SavedCourseRow(course);
        list->SetRowText(i, text.first.c_str(), false, false);
        list->SetRowText(i, text.second.c_str(), true, false);
        shown += (shown.empty() ? "" : "|") + Utf8(text.first) + " " + Utf8(text.second);
    }
    // The highlight is set only when the choice falls on this page.
    if (m_selected >= m_top && m_selected < m_top + kSelRegCourseRows) list->SetCurSel(m_selected - m_top);
    else list->ClearSelection();
    list->SetUpdateFlag(true);
    m_fullRedraw = true;
    DebugTrace(2, "[SEARCH] saved courses \"%s\": %d, rows from %d: %s\n", Utf8(m_textInput->GetDisplayText()).c_str(),
               m_count, m_top, shown.c_str());
}

// Refuses without a choice, and also gives up while another message box is already open.
int ChapterSelRegCourse::Delete() {
    if (!ValidSelection()) {
        ShowChapterMessageBox(1, kNothingChosen, 5000);
        return 0;
    }
    // The question's buttons are "확인" and "아니오": no box type holds that pair.
    int style = 0;
    // The script and style are chosen for this chapter.
    const int32_t script = MessageBoxScriptForChapter(m_chapterId, &style);
    if (NvIsMessageBoxOpen() ||
        NvShowMessageBox(script, kDeleteQuestion, 2, u"확인", u"아니오", nullptr, 5000, style) != 1)
        return 0;
    CMgrConfigUIDataCourse* store = CMgrConfigUIDataCourse::Instance();
    if (store->DeleteItem(m_selected, kStoredOrder, 1) != 1) {
        ShowChapterMessageBox(1, kDeleteFailed, 5000);
        return 0;
    }
    store->Save(nullptr);
    store->SearchByName(m_textInput->GetDisplayText());
    const int32_t count = std::max(0, store->GetCount(kStoredOrder));
    // The page never runs past the end; the choice moves up one.
    int32_t top = m_top;
    // With a five-row page, 8 matches left and top 5: 5 + 5 > 8, so top becomes 4.
    if (top > 0 && top + kSelRegCourseRows > count) --top;
    if (m_selected > 0) --m_selected;
    m_count = count;
    // The clamp keeps top below the count, or at 0 when nothing is left.
    m_top = std::clamp(top, 0, std::max(0, count - 1));
    if (NvCtrlListScroll* scroll = ControlAs<NvCtrlListScroll>(kRcScroll)) {
        scroll->SetTotalCount(m_count);
        scroll->SetTopIndex(m_top);
    }
    // m_firstDrawing lets the next preview take its zoom afresh; an emptied list drops the choice
    // and brings the keyboard back.
    if (m_count > 0) {
        FillPage();
        m_firstDrawing = true;
        m_preview.Refresh();
    } else {
        m_selected = -1;
        FillPage();
        ShowKeyboard(0);
    }
    DebugTrace(2, "[SEARCH] saved course deleted: %d left, chosen %d\n", m_count, m_selected);
    return 1;
}

// Copies the chosen course into the shared current course and posts the open event; unlike
// RouteNow, it does not remember the keyword.
int ChapterSelRegCourse::Open() {
    if (!ValidSelection()) {
        ShowChapterMessageBox(1, kNothingChosen, 5000);
        return 0;
    }
    CMgrConfigUIInfoCourseCurrent* current = CMgrConfigUIInfoCourseCurrent::Instance();
    if (CMgrConfigUIDataCourse::Instance()->CopyToCourse(m_selected, kStoredOrder, *current) != 1) {
        ShowChapterMessageBox(1, kOpenFailed, 5000);
        return 0;
    }
    DebugTrace(2, "[SEARCH] saved course %d opened: %d points\n", m_selected, current->GetValidPointCount(0, 1));
    ChapterManager::PostChapterEvent(kEventOpenInRouteMenu);
    return 1;
}

// Remembers the typed keyword, copies the course, marks it to be routed as a whole course and
// posts the route event; without a valid choice it returns 0 and shows nothing.
int ChapterSelRegCourse::RouteNow() {
    if (!ValidSelection()) return 0;
    const std::u16string typed(m_textInput->GetDisplayText());
    RememberKeyword(kDlgSelRegCourse, typed);
    CMgrConfigUIInfoCourseCurrent* current = CMgrConfigUIInfoCourseCurrent::Instance();
    if (CMgrConfigUIDataCourse::Instance()->CopyToCourse(m_selected, kStoredOrder, *current) != 1) {
        ShowChapterMessageBox(1, kOpenFailed, 5000);
        return 0;
    }
    current->m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeWholeCourse;
    DebugTrace(2, "[SEARCH] saved course %d routed: %d points\n", m_selected, current->GetValidPointCount(0, 1));
    ChapterManager::PostChapterEvent(kEventRouteNow);
    return 1;
}

// Re-reads the chosen course into m_previewCourse on every step, and a lost choice stops the
// preview. The course is handed to the map only on the request step and is cleared once a step
// ends.
void ChapterSelRegCourse::RunPreview() {
    if (m_preview.GetState() == SearchMapPreview::kIdle) return;
    if (!ValidSelection() ||
        CMgrConfigUIDataCourse::Instance()->GetItem(m_selected, &m_previewCourse, kStoredOrder) != 1) {
        m_preview.Stop();
        return;
    }
    if (m_preview.GetState() == SearchMapPreview::kRequest) SetSearchPreviewCourse(m_previewCourse);
    // The first drawing passes 0 in place of m_level; the level actually drawn is then kept, so
    // the zoom buttons step from it.
    const int step = m_preview.RunCourse(kRcPanel, m_firstDrawing ? 0 : m_level);
    if (step == SearchMapPreview::kBusy) return;
    ClearSearchPreviewCourse();
    if (step == SearchMapPreview::kShown && m_firstDrawing) {
        m_level = m_preview.DrawnLevel();
        m_firstDrawing = false;
    }
    NvControl* panel = Control(kRcPanel);
    if (!panel) return;
    const std::u16string name(SavedCourseName(m_previewCourse));
    if (NvControl* c = NvChildControl(panel, kPanelDetail)) c->SetText(name.c_str(), false, true);
    if (NvControl* c = NvChildControl(panel, kPanelLevelText))
        c->SetText(BoardHelper::GetText(1, kPreviewLevelTextBase + m_level), false, true);
    if (NvCtrlKeyboard* kb = ControlAs<NvCtrlKeyboard>(kRcKeyboard)) kb->ShowSpecialKeyOnly(true);
    panel->SetUpdateFlag(true);
    m_fullRedraw = true;
}

int32_t ChapterSelRegCourse::OnControlEvent(int32_t id, int32_t value, int32_t action) {
    switch (id) {
        case kRcEdit: {
            NvCtrlComboBox* box = ControlAs<NvCtrlComboBox>(kRcEdit);
            if (action == 4 && box && value >= 0 && value < box->GetItemCount()) {
                m_textInput->SetText(FitText(box->GetItemText(value)).c_str());
                ShowTyped();
                FillPage();
            } else if (action == 0 && box) {
                if (NvControl* field = box->GetTextControl()) m_textInput->SetCaretPos(field->GetCaretIndex());
            }
            // Any tap or pick in the edit box reopens a hidden keyboard in layout 0, drops the
            // choice and refills the page.
            if (m_keyboardState == kSelRegCourseKeyboardHidden || m_keyboardState > 2) {
                ShowKeyboard(0);
                ClearSelection();
                FillPage();
            }
            return 1;
        }
        case kRcList:
            // Rows past the count hold nothing to choose.
            if (action < 0 || m_top + action >= m_count) return 1;
            // The row is turned into an index over all matches; m_firstDrawing makes the new
            // course's first preview take its own zoom.
            m_selected = m_top + action;
            if (NvCtrlList* list = ControlAs<NvCtrlList>(kRcList)) list->SetCurSel(action);
            HideKeyboard();
            m_firstDrawing = true;
            m_preview.Refresh();
            return 1;
        case kRcDelete: Delete(); return 1;
        case kRcBack: ChapterManager::PostChapterEvent(90); return 1;
        case kRcOpen: Open(); return 1;
        case kRcKeyboard:
            if (action >= 1 && action <= 4) {
                // A mode key changes the layout only.
                m_keyboardState = std::min(action - 1, 2);
                ClearSelection();
                FillPage();
                return 1;
            }
            // Only the key action edits the text; every other keyboard action still refreshes the
            // field and the list.
            if (action == kKeyboardActionKey) m_textInput->PressKey(value);
            ShowTyped();
            ClearSelection();
            FillPage();
            return 1;
        case kRcPanel:
            switch (action) {
                case kPanelLevelDown:
                    // Zoom steps are clamped to the preview range and clear m_firstDrawing so that
                    // the chosen level is used.
                    m_level = std::max(kPreviewLevelMin, m_level - 1);
                    m_firstDrawing = false;
                    m_preview.Refresh();
                    break;
                case kPanelLevelUp:
                    m_level = std::min(kPreviewLevelMax, m_level + 1);
                    m_firstDrawing = false;
                    m_preview.Refresh();
                    break;
                // The show button and both action buttons all route the whole course.
                case kPanelShow:
                case kPanelAction:
                case kPanelAction2: RouteNow(); break;
                default: break;
            }
            return 1;
        default: return 0;
    }
}

void ChapterSelRegCourse::Update() {
    // A scroll made by the driver is clamped to the count before the page is refilled.
    if (NvCtrlListScroll* scroll = ControlAs<NvCtrlListScroll>(kRcScroll); scroll && scroll->GetTopIndex() != m_top) {
        m_top = std::clamp(scroll->GetTopIndex(), 0, std::max(0, m_count - 1));
        FillPage();
    }
    // A button changes only when its dimmed state equals ValidSelection, that is when it is out of
    // step: dimmed with a valid choice, or lit without one.
    for (int32_t id : {kRcDelete, kRcOpen})
        if (NvControl* c = Control(id); c && c->IsDimmed() == ValidSelection())
            NvSetControlDisable(c, !ValidSelection(), true);
    RunPreview();
    // Draws the board frame here with the current tick, then clears m_fullRedraw so that only a
    // later change forces a full redraw.
    if (NvBoardManager* host = ChapterBoardHost()) {
        host->UpdateFrame(CurrentTickCount());
        host->DrawFrame(m_fullRedraw, m_present);
    }
    m_fullRedraw = false;
}
