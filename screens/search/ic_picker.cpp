/*
 * Lets the driver pick a motorway interchange near the start (mode 0) or near the destination
 * (mode 1). Fetch loads the interchanges of the motorway nearest the reference point into m_raw.
 * Filter keeps those whose names match the key made from the typed text, and Show pages the
 * matches into the list and sets a default row. Typing goes through m_textInput and the on-screen
 * keyboard. Picking a row hides the keyboard and starts the map preview, which Update steps each
 * frame. Confirm writes the interchange as a course position into the shared info and posts
 * kEventICPicked.
 */
#include "screens/search/ic_picker.h"

#include <algorithm>

#include "foundation/debug_trace.h"
#include "foundation/nv_string.h"
#include "platform/codepage.h"
#include "screens/search/ic_parts.h"
#include "screens/search/search_chapter.h"
#include "search/module_sch.h"
#include "settings/course_current.h"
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

// Returns the matching indices into names, in order. preselected is the position in rows of the
// first match at or after index nearest; if there is none, it is the first match; it is -1 when
// nothing matches. Example: matches at 1, 4 and 5 with nearest 3 give rows {1,4,5} and preselected
// 1, which is name 4.
ICFilterResult FilterInterchanges(const std::vector<std::u16string>& names, std::u16string_view typed, int nearest) {
    ICFilterResult result;
    const NvString key = NvString(std::u16string(typed).c_str()).MakeChosungKey();
    for (size_t i = 0; i < names.size(); ++i) {
        if (!NvString(names[i].c_str()).MatchChosungKey(key)) continue;
        if (result.preselected < 0 && static_cast<int>(i) >= nearest) result.preselected = static_cast<int>(result.rows.size());
        result.rows.push_back(static_cast<int>(i));
    }
    if (result.preselected < 0 && !result.rows.empty()) result.preselected = 0;
    return result;
}

ChapterSelIC::ChapterSelIC(int32_t chapterId)
    : BaseChapterBoard(chapterId), m_raw(kSelICRawRows), m_textInput(std::make_unique<NvTextInput>()) {
    InitBoard(kSelICBoard, 2, 3);
    m_textInput->SetMaxLength(kSearchKeywordMax);
}

ChapterSelIC::~ChapterSelIC() = default;

std::u16string ChapterSelIC::Typed() const { return std::u16string(m_textInput->GetDisplayText()); }

void ChapterSelIC::ActiveChapter() {
    // Entry mode 1 picks the destination side, and any other mode picks the start.
    m_mode = GetEntryMode() == 1 ? 1 : 0;
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    if (NvCtrlList* list = ICControlAs<NvCtrlList>(kSelICList)) {
        list->SetSubTextMode(true);
        list->ClearSelection();
    }
    ShowTyped();
    LabelInterchangePanel(kSelICPanel);
    if (NvControl* c = ICControl(kSelICNameSearch)) c->SetText(u"이름검색", false, true);
    Fetch();
    Filter();
    Show();
    // The motorway table names the motorway of the nearest interchange.
    m_highwayName.clear();
    if (CModuleSCH* module = CModuleSCH::Instance()) {
        std::vector<ICHighway> highways(kSelICHighways);
        // The count from the module is clamped to the buffer, so a negative or oversized count
        // cannot index past highways.
        const int n = std::clamp(module->GetHighwayList(highways.data(), kSelICHighways), 0, kSelICHighways);
        // m_highway comes from Fetch above, so this lookup must follow it. An index of -1 or one
        // past n leaves the title empty.
        if (m_highway >= 0 && m_highway < n) m_highwayName = highways[static_cast<size_t>(m_highway)].name;
    }
    if (NvControl* title = ICControl(kSelICTitle)) title->SetText(m_highwayName.c_str(), false, true);
    // The state saved by DeActiveChapter decides what comes back: a hidden keyboard shows the
    // panel again and restarts the preview, and any other state restores that keyboard layout.
    if (m_keyboardState == kSelICKeyboardHidden) {
        HideKeyboard();
        m_preview.Refresh();
    } else {
        ShowKeyboard(m_keyboardState);
    }
    m_fullRedraw = true;
}

void ChapterSelIC::DeActiveChapter() {
    if (NvCtrlKeyboard* kb = ICControlAs<NvCtrlKeyboard>(kSelICKeyboard); kb && m_keyboardState != kSelICKeyboardHidden)
        m_keyboardState = kb->Group();
    BaseChapterBoard::DeActiveChapter();
}

void ChapterSelIC::ShowTyped() {
    NvControl* c = ICControl(kSelICEdit);
    // The edit may be a combo box; if so, its inner text control takes the text.
    if (NvCtrlComboBox* box = ICControlAs<NvCtrlComboBox>(kSelICEdit)) c = box->GetTextControl();
    if (!c) return;
    c->SetCaretEnable(true);
    c->SetText(m_textInput->GetDisplayText(), false, true);
    c->SetCaretIndex(static_cast<uint16_t>(m_textInput->GetLength()), true);
}

void ChapterSelIC::ShowKeyboard(int layout) {
    // Layouts are clamped to 0 to 3. While typing, the map panel is hidden and the preview is
    // stopped.
    m_keyboardState = std::clamp(layout, 0, 3);
    BoardHelper().ShowControl(kSelICPanel, 0);
    m_preview.Stop();
    if (NvCtrlKeyboard* kb = ICControlAs<NvCtrlKeyboard>(kSelICKeyboard)) {
        kb->ShowSpecialKeyOnly(false);
        kb->SetMode(m_keyboardState, true);
    }
    m_fullRedraw = true;
}

void ChapterSelIC::HideKeyboard() {
    m_keyboardState = kSelICKeyboardHidden;
    if (NvCtrlKeyboard* kb = ICControlAs<NvCtrlKeyboard>(kSelICKeyboard)) kb->ShowSpecialKeyOnly(true);
    BoardHelper().ShowControl(kSelICPanel, 1);
    m_fullRedraw = true;
}

void ChapterSelIC::ClearSelection() {
    if (NvCtrlList* list = ICControlAs<NvCtrlList>(kSelICList)) list->ClearSelection();
    m_selected = -1;
}

// ---- the list ------------------------------------------------------------------------------

void ChapterSelIC::Fetch() {
    // The start in mode 0, the destination in mode 1; the car when unset.
    _tagUISTRUCT_COURSEPOS point{};
    const CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
    const int got = m_mode == 0 ? course->GetStartPoint(&point) : course->GetDestination(&point);
    MapPoint reference = point.PosInfo.wcPosition;
    // A failed read or an invalid point falls back to the current search position.
    if (got != 1 || !point.IsValid()) reference = CurrentSearchPosition();
    std::fill(m_raw.begin(), m_raw.end(), ICListRow{});
    m_rawCount = 0;
    m_nearest = -1;
    m_highway = -1;
    CModuleSCH* module = CModuleSCH::Instance();
    if (!module) return;
    int count = 0, highway = -1;
    // The last flag is 1 for the start side and 0 for the destination side. A negative return
    // leaves the list empty, with m_nearest and m_highway at -1.
    const int nearest = module->GetHighwayICList(m_raw.data(), &count, &highway, static_cast<uint32_t>(reference.x),
                                                 static_cast<uint32_t>(reference.y), m_mode == 0 ? 1 : 0, -1);
    if (nearest < 0) return;
    m_rawCount = std::clamp(count, 0, kSelICRawRows);
    m_nearest = nearest;
    m_highway = highway;
}

void ChapterSelIC::Filter() {
    std::vector<std::u16string> names;
    names.reserve(static_cast<size_t>(m_rawCount));
    // The names are copied because each view points into m_raw.
    for (int i = 0; i < m_rawCount; ++i) names.emplace_back(InterchangeOf(m_raw[static_cast<size_t>(i)]).name);
    ICFilterResult result = FilterInterchanges(names, m_textInput->GetDisplayText(), m_nearest);
    m_filtered = std::move(result.rows);
    m_preselected = result.preselected;
}

void ChapterSelIC::Show() {
    const int32_t count = FilteredCount();
    // The top row and the default row are reset only when the match count changes. If the count
    // stays the same, the page and the chosen row stay too, even when different rows now match.
    if (count != m_shownCount) {
        m_shownCount = count;
        m_top = 0;
        // The nearest of the rows listed is chosen; none when nothing
        // matches.
        if (m_rawCount > 0) m_selected = count > 0 && m_preselected >= 0 && m_preselected < count ? m_preselected : -1;
    }
    NvCtrlList* list = ICControlAs<NvCtrlList>(kSelICList);
    const int rows = list ? std::min(list->RowCount(), kSelICRowsPerPage) : kSelICRowsPerPage;
    if (NvCtrlListScroll* scroll = ICControlAs<NvCtrlListScroll>(kSelICScroll)) {
        scroll->SetTotalCount(count);
        scroll->SetTopIndex(m_top);
    }
    if (!list) return;
    list->ClearRows();
    // The icon shows in every state of the row, chosen too.
    list->SetRowAttr(0x07);
    std::string shown;
    for (int row = 0; row < rows && m_top + row < count; ++row) {
        const Interchange ic = InterchangeOf(Filtered(m_top + row));
        SetInterchangeRow(*list, row, ic);
        shown += (shown.empty() ? "" : "|") + platform::Utf16ToUtf8(ic.name);
    }
    // A chosen row off the page is cleared in the list but kept in m_selected, so the preview and
    // Confirm still use it.
    if (m_selected >= m_top && m_selected < m_top + rows) list->SetCurSel(m_selected - m_top);
    else list->ClearSelection();
    list->SetUpdateFlag(true);
    m_fullRedraw = true;
    DebugTrace(2, "[SEARCH] interchanges of motorway %d (mode %d) typed \"%s\": %d of %d, chosen %d: %s\n", m_highway,
               m_mode, platform::Utf16ToUtf8(m_textInput->GetDisplayText()).c_str(), count, m_rawCount, m_selected,
               shown.c_str());
}

// ---- preview, update ------------------------------------------------------------------------

void ChapterSelIC::RunPreview() {
    // With nothing chosen, no preview step runs.
    if (m_selected < 0 || m_selected >= FilteredCount()) return;
    if (PreviewInterchange(m_preview, kSelICPanel, kSelICKeyboard, InterchangeOf(Filtered(m_selected)), m_level))
        m_fullRedraw = true;
}

void ChapterSelIC::Update() {
    if (NvCtrlListScroll* scroll = ICControlAs<NvCtrlListScroll>(kSelICScroll); scroll && scroll->GetTopIndex() != m_top) {
        // The top row is clamped to 0 through count-1, so an empty list gives 0.
        m_top = std::clamp(scroll->GetTopIndex(), 0, std::max(0, FilteredCount() - 1));
        Show();
    }
    RunPreview();
    if (NvBoardManager* host = ChapterBoardHost()) {
        host->UpdateFrame(CurrentTickCount());
        host->DrawFrame(m_fullRedraw, m_present);
    }
    // The full-redraw request is dropped after each frame, so only frames that follow a change
    // redraw fully.
    m_fullRedraw = false;
}

// ---- choosing -----------------------------------------------------------------------------

int ChapterSelIC::Confirm() {
    if (m_selected < 0 || m_selected >= FilteredCount()) {
        TellChooseAnInterchange();
        return 0;
    }
    const ICListRow row = Filtered(m_selected);
    const Interchange ic = InterchangeOf(row);
    WarnOfOneWayInterchange(ic);
    const _tagUISTRUCT_COURSEPOS pos = InterchangeCoursePos(ic, m_mode == 1);
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // The position is written to both m_CoursePos and ChosenInterchange in the shared info.
    info->m_CoursePos = pos;
    info->ChosenInterchange = pos;
    DebugTrace(2, "[SEARCH] interchange chosen (mode %d): %s at %d, %d\n", m_mode, platform::Utf16ToUtf8(pos.PosInfo.szName).c_str(),
               pos.PosInfo.wcPosition.x, pos.PosInfo.wcPosition.y);
    ChapterManager::PostChapterEvent(kEventICPicked);
    return 1;
}

int32_t ChapterSelIC::OnControlEvent(int32_t id, int32_t value, int32_t action) {
    switch (id) {
        case kSelICEdit: {
            NvControl* field = ICControl(kSelICEdit);
            if (NvCtrlComboBox* box = ICControlAs<NvCtrlComboBox>(kSelICEdit)) field = box->GetTextControl();
            if (field) m_textInput->SetCaretPos(field->GetCaretIndex());
            // Tapping the field opens layout 0 only when the keyboard is hidden or in layout 3.
            // The selection is cleared so that RunPreview stops while typing.
            if (m_keyboardState == kSelICKeyboardHidden || m_keyboardState > 2) {
                ShowKeyboard(0);
                ClearSelection();
            }
            return 1;
        }
        case kSelICList:
            // Rows past the list hold nothing to choose.
            if (action < 0 || m_top + action >= FilteredCount()) return 1;
            m_selected = m_top + action;
            HideKeyboard();
            m_preview.Refresh();
            return 1;
        case kSelICNameSearch:
            CMgrConfigUIInfo::Instance()->m_strTextB = NvString(Typed().c_str());
            ChapterManager::PostChapterEvent(kEventICNameSearch);
            return 1;
        case kSelICKeyboard:
            if (action >= 1 && action <= 4) {
                // A mode key changes the layout only.
                m_keyboardState = action - 1;
                ClearSelection();
                return 1;
            }
            // Only kKeyboardActionKey passes its value to the input. Every other action just shows
            // the text again and refilters the list.
            if (action == kKeyboardActionKey) m_textInput->PressKey(value);
            ShowTyped();
            ClearSelection();
            Filter();
            Show();
            return 1;
        case kSelICPanel:
            // Confirm's result is not used. With nothing chosen, the note shows and the screen
            // stays.
            if (InterchangePanelPress(action, m_level, m_preview)) Confirm();
            return 1;
        default: return 0;
    }
}
