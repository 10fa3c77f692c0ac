/*
 * Runs the interchange search screen over one fixed buffer of kICResultRows rows. Every key press,
 * option change and scroll move calls Search, which refills m_icResults from the search module and
 * repaints the visible page through FillRows. Tapping a row swaps the keyboard for the map panel,
 * marked by m_keyboardMode 255, and Update then calls RunPreview each frame on the selected row. A
 * panel press that InterchangePanelPress accepts calls Choose, which warns, stores the course
 * position in the shared UI info and posts the chosen event. m_topIndex and m_selectedIndex are
 * indexes into m_icResults, and DeActiveChapter keeps the keyboard state for the next activation.
 */
#include "screens/search/ic_search_screen.h"

#include <algorithm>
#include <cstring>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "screens/search/ic_parts.h"
#include "screens/search/search_chapter.h"
#include "search/module_sch.h"
#include "settings/dlg_info.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/shell_services.h"
#include "shell/ui_format.h"
#include "shell/ui_utils.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_list.h"
#include "uikit/ctrl_value.h"

namespace {

// Layout ids on board kSearchICBoard. The two option buttons are kOptionFirst and kOptionFirst + 1
// (10 and 11), and OnControlEvent switches on these same ids.
constexpr int32_t kTitle = 4;
constexpr int32_t kKeywordBox = 5;
constexpr int32_t kList = 6;
constexpr int32_t kScroll = 7;
constexpr int32_t kKeyboard = 8;
constexpr int32_t kOptionFirst = 10;
constexpr int32_t kPanel = 12;

}  // namespace

// The result buffer gets all kICResultRows rows here once, so Search only overwrites it and never
// resizes it.
ChapterSchByIC::ChapterSchByIC(int32_t chapterId)
    : BaseChapterBoard(chapterId), m_icResults(kICResultRows), m_textInput(std::make_unique<NvTextInput>()) {
    InitBoard(kSearchICBoard, 2, 3);
    m_textInput->SetMaxLength(kSearchKeywordMax);
}

ChapterSchByIC::~ChapterSchByIC() = default;

// Search, Choose and the trace all read the keyword through this, so a syllable still being
// composed already takes part in the search.
std::u16string ChapterSchByIC::Keyword() const {
    // The keyword box's text: the committed letters and the one being composed.
    return FitText(m_textInput->GetDisplayText());
}

void ChapterSchByIC::ActiveChapter() {
    // The entry mode is read before the base activation. It is kept even when there is no board
    // host, because Search and Choose depend on it.
    m_pointRole = GetEntryMode();
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    if (NvControl* title = ICControl(kTitle)) title->SetText(u"IC 검색", false, true);
    // The option group is emptied and rebuilt on every activation, then the remembered
    // m_optionButton is checked again.
    m_options.Clear();
    static const char16_t* const kOptions[2] = {u"거리순", u"이름순"};
    for (int i = 0; i < 2; ++i) {
        m_options.AddById(kOptionFirst + i);
        if (NvControl* c = ICControl(kOptionFirst + i)) c->SetText(kOptions[i], false, true);
    }
    m_options.SelectById(m_optionButton, true);
    if (NvCtrlComboBox* box = ICControlAs<NvCtrlComboBox>(kKeywordBox)) {
        _tagUISTRUCT_DLGINFO info;
        CMgrConfigUIDataDlgInfo::Instance()->GetDlgInfo(kDlgSearchIC, &info);
        // The combo box items are the recent keywords stored under kDlgSearchIC.
        box->SetItemCount(info.nRecentTextDataNum);
        for (int i = 0; i < info.nRecentTextDataNum; ++i) {
            const std::u16string text(DlgInfoRecentText(info, i));
            box->SetItemText(i, text.c_str());
        }
        // The field is restored from m_textInput, with the caret at its end, so a keyword typed
        // before deactivation is shown again.
        if (NvControl* field = box->GetTextControl()) {
            field->SetCaretEnable(true);
            field->SetText(m_textInput->GetDisplayText(), false, true);
            field->SetCaretIndex(static_cast<uint16_t>(m_textInput->GetLength()), true);
        }
    }
    LabelInterchangePanel(kPanel);
    NvCtrlList* list = ICControlAs<NvCtrlList>(kList);
    // With no list control the page size is 0, and FillRows then has no list to fill.
    m_rowsPerPage = list ? list->RowCount() : 0;
    if (list) list->SetSubTextMode(true);
    Search();
    // 255 means a row was being previewed when the screen was left. The panel comes back with the
    // keyboard reduced to its special key; any other value reopens the keyboard in that layout.
    if (m_keyboardMode == 255) {
        if (NvCtrlKeyboard* kb = ICControlAs<NvCtrlKeyboard>(kKeyboard)) kb->ShowSpecialKeyOnly(true);
        BoardHelper().ShowControl(kPanel, 1);
        m_preview.Refresh();
    } else {
        ShowKeyboard(m_keyboardMode);
    }
    m_fullRedraw = true;
}

void ChapterSchByIC::DeActiveChapter() {
    // The keyboard's group is saved only while the keyboard is up. This keeps 255, so the next
    // activation reopens the map panel.
    if (NvCtrlKeyboard* kb = ICControlAs<NvCtrlKeyboard>(kKeyboard); kb && m_keyboardMode != 255) m_keyboardMode = kb->Group();
    BaseChapterBoard::DeActiveChapter();
}

void ChapterSchByIC::ShowKeyboard(int layout) {
    // Any layout here replaces 255, so the panel is hidden and its preview is stopped together.
    m_keyboardMode = layout;
    BoardHelper().ShowControl(kPanel, 0);
    m_preview.Stop();
    if (NvCtrlKeyboard* kb = ICControlAs<NvCtrlKeyboard>(kKeyboard)) kb->SetMode(layout, true);
    m_fullRedraw = true;
}

void ChapterSchByIC::ClearSelection() {
    if (NvCtrlList* list = ICControlAs<NvCtrlList>(kList)) list->ClearSelection();
    // m_topIndex is left alone, so the page stays where it is.
    m_selectedIndex = -1;
}

void ChapterSchByIC::Search() {
    std::fill(m_icResults.begin(), m_icResults.end(), ICRow{});
    const MapPoint here = CurrentSearchPosition();
    // The side flag is the inverse of the entry role: role 0 searches with 1, and any other role
    // searches with 0.
    const int side = m_pointRole == 0 ? 1 : 0;
    int count = 0;
    if (CModuleSCH* module = CModuleSCH::Instance())
        module->SearchICByName(m_icResults.data(), &count, static_cast<uint32_t>(here.x), static_cast<uint32_t>(here.y),
                               side, Keyword(), m_optionButton == kOptionFirst ? 0 : 1);
    // Out-of-range counts are clamped: a reported 750 becomes 600 and -3 becomes 0.
    count = std::clamp(count, 0, kICResultRows);
    // Top and selection are reset only when the count changes. A new search that returns the same
    // count keeps both indexes, and they then point at the new results' rows.
    if (count != m_icCount) {
        m_icCount = count;
        m_topIndex = 0;
        m_selectedIndex = -1;
    }
    FillRows();
    std::string names;
    for (int i = 0; i < std::min(m_icCount, kICResultRows); ++i)
        names += (i ? "|" : "") + platform::Utf16ToUtf8(InterchangeOf(m_icResults[static_cast<size_t>(i)]).name);
    DebugTrace(2, "[SEARCH] chapter %d keyword \"%s\": %d interchanges: %s\n", m_chapterId,
               platform::Utf16ToUtf8(Keyword()).c_str(), m_icCount, names.c_str());
}

void ChapterSchByIC::FillRows() {
    NvCtrlList* list = ICControlAs<NvCtrlList>(kList);
    if (!list) return;
    list->ClearRows();
    list->SetRowAttr(65);
    // The highlight is set only when the selection lies on the visible page. With top 5 and 5 rows
    // per page, selection 7 highlights page row 2, while selection 12 clears the highlight.
    if (m_selectedIndex >= m_topIndex && m_selectedIndex < m_topIndex + m_rowsPerPage)
        list->SetCurSel(m_selectedIndex - m_topIndex);
    else
        list->ClearSelection();
    if (NvCtrlListScroll* scroll = ICControlAs<NvCtrlListScroll>(kScroll)) {
        scroll->SetTotalCount(m_icCount);
        scroll->SetTopIndex(m_topIndex);
    }
    // Rows stop at the page size or at the end of the results. With 7 results and top 5, only page
    // rows 0 and 1 are filled.
    for (int row = 0; row < m_rowsPerPage && m_topIndex + row < m_icCount; ++row)
        SetInterchangeRow(*list, row, InterchangeOf(m_icResults[static_cast<size_t>(m_topIndex + row)]));
    list->SetUpdateFlag(true);
    m_fullRedraw = true;
}

void ChapterSchByIC::RunPreview() {
    // This is called every frame from Update, so with no valid selection it returns without
    // touching the panel.
    if (m_selectedIndex < 0 || m_selectedIndex >= m_icCount) return;
    if (PreviewInterchange(m_preview, kPanel, kKeyboard, InterchangeOf(m_icResults[static_cast<size_t>(m_selectedIndex)]),
                           m_level))
        m_fullRedraw = true;
}

void ChapterSchByIC::Update() {
    // A scroll position that differs from m_topIndex came from the scroll control itself. The top
    // is adopted first and the whole search is then rerun, which repaints the page at the new top.
    if (NvCtrlListScroll* scroll = ICControlAs<NvCtrlListScroll>(kScroll); scroll && scroll->GetTopIndex() != m_topIndex) {
        m_topIndex = scroll->GetTopIndex();
        Search();
    }
    // The option group is forced back to m_optionButton whenever its checked id drifts from it.
    if (m_options.GetCheckedId() != m_optionButton) m_options.SelectById(m_optionButton, true);
    RunPreview();
    if (NvBoardManager* host = ChapterBoardHost()) {
        host->UpdateFrame(CurrentTickCount());
        host->DrawFrame(m_fullRedraw, m_present);
    }
    // Each full-redraw request lasts a single frame.
    m_fullRedraw = false;
}

int ChapterSchByIC::Choose() {
    // With no valid selection the driver is told to choose an interchange, and nothing is handed
    // on.
    if (m_selectedIndex < 0 || m_selectedIndex >= m_icCount) {
        TellChooseAnInterchange();
        return 0;
    }
    const ICRow& row = m_icResults[static_cast<size_t>(m_selectedIndex)];
    // The warning comes before the keyword is remembered and before the course position is stored
    // and the event posted.
    WarnOfOneWayInterchange(InterchangeOf(row));
    RememberKeyword(kDlgSearchIC, Keyword());
    // The second argument is true for any entry role other than 0.
    const _tagUISTRUCT_COURSEPOS pos = InterchangeCoursePos(InterchangeOf(row), m_pointRole != 0);
    CMgrConfigUIInfo::Instance()->ChosenInterchange = pos;
    DebugTrace(2, "[SEARCH] interchange chosen (role %d): %s\n", m_pointRole,
               platform::Utf16ToUtf8(pos.PosInfo.szName).c_str());
    ChapterManager::PostChapterEvent(kEventInterchangeChosen);
    return 1;
}

int32_t ChapterSchByIC::OnControlEvent(int32_t id, int32_t value, int32_t action) {
    switch (id) {
        case kKeywordBox: {
            NvCtrlComboBox* box = ICControlAs<NvCtrlComboBox>(kKeywordBox);
            NvControl* field = box ? box->GetTextControl() : nullptr;
            // Action 4 with a valid item index copies that recent keyword into the input and the
            // field.
            if (action == 4 && box && value >= 0 && value < box->GetItemCount()) {
                m_textInput->SetText(FitText(box->GetItemText(value)).c_str());
                if (field) {
                    field->SetText(m_textInput->GetDisplayText(), false, true);
                    field->SetCaretIndex(static_cast<uint16_t>(m_textInput->GetLength()), true);
                }
            } else if (action == 0 && field) {
                m_textInput->SetCaretPos(field->GetCaretIndex());
            }
            // Touching the box brings the keyboard back in layout 0 when the map panel has its
            // place (255) or when a layout above 2 is up.
            if (m_keyboardMode == 255 || m_keyboardMode > 2) ShowKeyboard(0);
            ClearSelection();
            return 1;
        }
        case kList:
            // The action is the page row. With top 10 and 12 results, action 3 gives 13, which is
            // past the end, so the selection is cleared.
            if (action < 0 || m_topIndex + action >= m_icCount) {
                ClearSelection();
                return 1;
            }
            m_selectedIndex = action + m_topIndex;
            m_keyboardMode = 255;
            BoardHelper().ShowControl(kPanel, 1);
            if (NvCtrlKeyboard* kb = ICControlAs<NvCtrlKeyboard>(kKeyboard)) kb->ShowSpecialKeyOnly(true);
            m_preview.Refresh();
            m_fullRedraw = true;
            return 1;
        case kKeyboard:
            // Actions 1 to 4 pick keyboard layouts 0 to 3.
            if (action >= 1 && action <= 4) {
                ShowKeyboard(action - 1);
                ClearSelection();
                return 1;
            }
            // Each key press updates the field, drops the selection and searches again at once.
            // All other keyboard actions are consumed without effect.
            if (action == kKeyboardActionKey) {
                m_textInput->PressKey(value);
                if (NvCtrlComboBox* box = ICControlAs<NvCtrlComboBox>(kKeywordBox))
                    if (NvControl* field = box->GetTextControl()) {
                        field->SetText(m_textInput->GetDisplayText(), false, true);
                        field->SetCaretIndex(static_cast<uint16_t>(m_textInput->GetLength()), true);
                    }
                ClearSelection();
                Search();
            }
            return 1;
        case kOptionFirst:
        case kOptionFirst + 1:
            // The new option is remembered and checked, and the search is rerun with its order
            // flag.
            m_optionButton = id;
            m_options.SelectById(id, true);
            Search();
            return 1;
        case kPanel:
            // InterchangePanelPress gets m_level by reference, and only a press it reports as true
            // leads to Choose.
            if (InterchangePanelPress(action, m_level, m_preview)) Choose();
            return 1;
        default: return 0;
    }
}
