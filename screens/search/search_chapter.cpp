/*
 * Runs the shared search screen: it builds a search request from the typed keyword and the area,
 * category, radius, order and word options, hands it to the search module, polls the module for
 * the result count and then fetches one page of results at a time into a page buffer shown in the
 * list. Two list modes share the controls: mode 1 is the main result list, and mode 0 is the
 * sub-places of one result, fetched at once from the module. ActiveChapter leads to ShowListMode,
 * which either restores the last results or calls StartSearch. Each Update then runs PollResults,
 * which calls FetchPage and FillRows, and steps the map preview. Picking a row sets m_keyboardMode
 * to -1, which stands for a preview showing instead of a keyboard layout (0..3), and shrinks the
 * keyboard so the map panel can show.
 */
#include "screens/search/search_chapter.h"

#include <algorithm>
#include <cstring>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "search/module_sch.h"
#include "settings/dlg_info.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/route_point_helpers.h"
#include "shell/shell_services.h"
#include "shell/speech_link.h"
#include "shell/ui_format.h"
#include "shell/ui_utils.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_list.h"
#include "uikit/ctrl_value.h"
#include "uikit/image_resource.h"
#include "uikit/message_box.h"

namespace {

// Metres sent for the five radius buttons, indexed by the button's offset from radiusFirst; the
// first button sends 0. RadiusLabels must list its five labels in the same order.
constexpr uint32_t kRadiusMetres[5] = {0, 1000, 5000, 10000, 20000};
// Shown by OnOptionChanged when the first word button (bMiddleWord 1) is chosen.
constexpr char16_t kMiddleWordNotice[] =
    u"중간어 검색은 완전어만 지원합니다.\\n \\n중간어 검색 가능: 가나다\\n중간어 검색 불가: ㄱㄴㄷ, 가나ㄷ";
// The row icon shows in the normal, touched and chosen states.
constexpr uint16_t kRowIconAttr = 0x07;
// Written into the panel's note when the preview reports kNoMap; any other finished step clears
// the note.
constexpr char16_t kNoMapNote[] = u"지도를 표시할 수 없습니다";

// Stops at the first NUL but never reads past capacity, so a name array filled to the brim without
// a terminator still gives a bounded view. Example: capacity 4 and "ab\0x" gives "ab"; "abcd" with
// no NUL gives all four characters.
std::u16string_view Terminated(const char16_t* text, size_t capacity) {
    size_t n = 0;
    while (n < capacity && text[n] != 0) ++n;
    return {text, n};
}

// The toolkit draws texts white unless told: the panel's texts stand on
// white frames.
void StyleDarkText(NvControl* c, bool sub, uint8_t size, uint16_t align) {
    // All four states get the same colour, size and alignment, so a touched or chosen control
    // keeps the dark text; sub picks the control's second text.
    for (int state = 0; state < 4; ++state) {
        c->SetTextColor(state, 0x10, 0x18, 0x20, sub);
        c->SetTextFontSize(state, size, sub);
        c->SetTextAlign(state, align, sub);
    }
}

// Compares the whole object byte for byte, keyword buffer included; ShowListMode uses it to tell
// whether the request changed since it was last sent.
bool SameRequest(const SearchRequest& a, const SearchRequest& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Can be null: every caller checks it before use.
CModuleSCH* Module() { return CModuleSCH::Instance(); }

}  // namespace

// Detail text: size 17, alignment 0 and an offset of 10,8 in each state. Note: size 18, alignment
// 5. Level text: size 16, alignment 5. A null panel or a missing child is skipped.
void StylePanelTexts(NvControl* panel) {
    if (!panel) return;
    if (NvControl* c = NvChildControl(panel, kPanelDetail)) {
        StyleDarkText(c, false, 17, 0);
        for (int state = 0; state < 4; ++state) c->SetTextOffset(state, 10, 8, false);
    }
    if (NvControl* c = NvChildControl(panel, kPanelNote)) StyleDarkText(c, false, 18, 5);
    if (NvControl* c = NvChildControl(panel, kPanelLevelText)) StyleDarkText(c, false, 16, 5);
}

SearchChapterBase::SearchChapterBase(int32_t chapterId, uint32_t kind, const char16_t* dialogKey,
                                     const SearchBoardLayout& layout)
    : BaseChapterBoard(chapterId), m_layout(layout), m_dialogKey(dialogKey) {
    // The request starts zeroed, with only the kind and the area code remembered for the search
    // dialog.
    InitBoard(layout.boardId, 2, 3);
    m_request = SearchRequest{};
    m_request.SearchKindID = kind;
    m_request.uAreaCode = CMgrConfigUIDataDlgInfo::Instance()->GetAreaCode(kDlgSearchName);
    m_radiusOption = layout.radiusFirst;
    m_orderOption = layout.orderFirst;
    // The word option starts on the second word button, which OnOptionChanged maps to bMiddleWord
    // 0, matching the zeroed request. Example: wordFirst 20 gives 21. A layout without word
    // buttons (wordFirst -1) gives -1.
    m_wordOption = layout.wordFirst >= 0 ? layout.wordFirst + 1 : -1;
    m_textInput = std::make_unique<NvTextInput>();
    m_textInput->SetMaxLength(kSearchKeywordMax);
    // The copies equal the request, so ShowListMode's comparison alone would not search on the
    // first activation; m_sentFlag forces that search.
    m_sentRequest = m_request;
    m_subRequest = m_request;
}

SearchChapterBase::~SearchChapterBase() = default;

// ---- controls ------------------------------------------------------------------

NvControl* SearchChapterBase::Control(int32_t id) const {
    // A layout gives -1 for a control its board lacks (word buttons, details), and no lookup is
    // made for it.
    if (id < 0) return nullptr;
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

NvCtrlList* SearchChapterBase::List() const {
    NvControl* c = Control(m_layout.list);
    // Type-checked cast: a control of another kind at that id gives null, and callers skip their
    // work. Scroll, Keyboard and KeywordBox do the same for their kinds.
    return c && c->IsKindOf(&NvCtrlList::kClass) ? static_cast<NvCtrlList*>(c) : nullptr;
}

NvCtrlListScroll* SearchChapterBase::Scroll() const {
    NvControl* c = Control(m_layout.scroll);
    return c && c->IsKindOf(&NvCtrlListScroll::kClass) ? static_cast<NvCtrlListScroll*>(c) : nullptr;
}

NvCtrlKeyboard* SearchChapterBase::Keyboard() const {
    NvControl* c = Control(m_layout.keyboard);
    return c && c->IsKindOf(&NvCtrlKeyboard::kClass) ? static_cast<NvCtrlKeyboard*>(c) : nullptr;
}

NvCtrlComboBox* SearchChapterBase::KeywordBox() const {
    NvControl* c = Control(m_layout.keyword);
    return c && c->IsKindOf(&NvCtrlComboBox::kClass) ? static_cast<NvCtrlComboBox*>(c) : nullptr;
}

void SearchChapterBase::ShowControl(int32_t id, bool show) {
    if (NvControl* c = Control(id)) {
        BoardHelper helper;
        // Shown or hidden through the board helper, then marked so the next frame redraws it; a
        // missing control is ignored.
        helper.ShowControl(id, show ? 1 : 0);
        c->SetUpdateFlag(true);
    }
}

void SearchChapterBase::SetText(int32_t id, std::u16string_view text, bool sub) {
    NvControl* c = Control(id);
    if (!c) return;
    // Copied into an owned string so the toolkit gets a NUL-terminated pointer.
    const std::u16string owned(text);
    // For the keyword id the text goes into the combo box's own text field; if that control is not
    // a combo box, the text is set on the control itself.
    if (NvCtrlComboBox* box = (id == m_layout.keyword) ? KeywordBox() : nullptr) {
        if (NvControl* field = box->GetTextControl()) field->SetText(owned.c_str(), sub, true);
        return;
    }
    c->SetText(owned.c_str(), sub, true);
}

// Read from the request, not the text input, so it is the keyword last applied to the search.
std::u16string SearchChapterBase::KeywordText() const { return std::u16string(RequestKeyword(m_request)); }

// ---- activation ----------------------------------------------------------------

void SearchChapterBase::ActiveChapter() {
    // Read before the base activation; role 0 labels the panel's action for routing at once, any
    // other role for checking the point.
    m_pointRole = GetEntryMode();
    BaseChapterBoard::ActiveChapter();
    // Without a board host there are no controls to set up.
    if (!ChapterBoardHost()) return;
    SetText(m_layout.title, TitleText());
    if (NvControl* panel = Control(m_layout.panel)) {
        if (NvControl* action = NvChildControl(panel, kPanelAction)) {
            const std::u16string text = ActionText();
            action->SetText(text.c_str(), false, true);
        }
        if (NvControl* show = NvChildControl(panel, kPanelShow)) show->SetText(u"지도보기", false, true);
        StylePanelTexts(panel);
    }
    if (NvCtrlComboBox* box = KeywordBox())
        if (NvControl* field = box->GetTextControl()) StyleDarkText(field, true, 16, 6);
    RefreshLabels();
    if (HasOptions()) {
        // The groups are emptied before being filled, so a second activation does not add each
        // button id twice.
        m_orderGroup.Clear();
        m_radiusGroup.Clear();
        m_wordGroup.Clear();
        static const char16_t* const kOrder[2] = {u"이름순", u"거리순"};
        for (int i = 0; i < 2; ++i) {
            m_orderGroup.AddById(m_layout.orderFirst + i);
            SetText(m_layout.orderFirst + i, kOrder[i]);
        }
        // Indexed 0..4 without a check: an override must return at least five labels.
        const std::vector<std::u16string> radius = RadiusLabels();
        for (int i = 0; i < 5; ++i) {
            m_radiusGroup.AddById(m_layout.radiusFirst + i);
            SetText(m_layout.radiusFirst + i, radius[static_cast<size_t>(i)]);
        }
        if (m_layout.wordFirst >= 0) {
            static const char16_t* const kWord[2] = {u"중간어", u"첫글자"};
            for (int i = 0; i < 2; ++i) {
                m_wordGroup.AddById(m_layout.wordFirst + i);
                SetText(m_layout.wordFirst + i, kWord[i]);
            }
            // After rebuilding, each group re-selects the option remembered from before.
            m_wordGroup.SelectById(m_wordOption, true);
        }
        m_orderGroup.SelectById(m_orderOption, true);
        m_radiusGroup.SelectById(m_radiusOption, true);
    }
    NvCtrlList* list = List();
    // Rows per page come from the list control; without a list no page can be fetched.
    m_rowsPerPage = list ? list->RowCount() : 0;
    if (list) list->SetSubTextMode(true);
    if (NvCtrlComboBox* box = KeywordBox()) {
        _tagUISTRUCT_DLGINFO info;
        CMgrConfigUIDataDlgInfo::Instance()->GetDlgInfo(m_dialogKey, &info);
        // The drop-down holds the recent keywords stored under this screen's dialog key.
        box->SetItemCount(info.nRecentTextDataNum);
        for (int i = 0; i < info.nRecentTextDataNum; ++i) {
            const std::u16string text(DlgInfoRecentText(info, i));
            box->SetItemText(i, text.c_str());
        }
        SetKeywordBox(true);
    }
    UpdateWordButtons();
    // Sized once, on the first activation that has a list, with zeroed records.
    if (m_pageBuffer.empty() && m_rowsPerPage > 0) m_pageBuffer.assign(static_cast<size_t>(m_rowsPerPage), SearchResult{});
    // The buffer was made for the board of the first activation: a page is
    // never more rows than it holds.
    m_rowsPerPage = std::min(m_rowsPerPage, static_cast<int32_t>(m_pageBuffer.size()));
    // Either restores the previous results or starts a new search.
    ShowListMode();
    m_fullRedraw = true;
}

void SearchChapterBase::ShowListMode() {
    // Every sub-place button is hidden first; FillRows shows the ones its rows need.
    for (int i = 0; i < kSubPlaceButtons; ++i) ShowControl(m_layout.firstSubPlace + i, false);
    if (m_listMode == 1) {
        ShowControl(m_layout.area, true);
        ShowControl(m_layout.keyword, true);
        ShowControl(m_layout.parentLabel, false);
        if (NvCtrlKeyboard* kb = Keyboard()) kb->SetLock(false);
        // Searches again when the request changed since it was sent or nothing was sent yet.
        // Example: if the area picker wrote a new code through the pointer OnAreaButton gave it,
        // uAreaCode differs and the old results are dropped.
        if (!SameRequest(m_request, m_sentRequest) || !m_sentFlag) {
            ShowKeyboard(m_keyboardMode >= 0 ? m_keyboardMode : 0);
            if (NvCtrlList* list = List()) list->ClearSelection();
            m_selectedIndex = -1;
            StartSearch();
            return;
        }
        // Otherwise the earlier count, scroll position, page and selection are put back; the
        // selection is highlighted only if it lies on the current page.
        SetText(m_layout.keyword, CountText(m_totalCount), true);
        if (NvCtrlListScroll* scroll = Scroll()) {
            scroll->SetTotalCount(m_totalCount);
            scroll->SetTopIndex(m_topIndex);
        }
        if (m_rowsOnPage > 0) FillRows();
        if (NvCtrlList* list = List()) {
            if (m_selectedIndex >= m_topIndex && m_selectedIndex < m_topIndex + m_rowsOnPage)
                list->SetCurSel(m_selectedIndex - m_topIndex);
            else
                list->ClearSelection();
        }
        // Modes 0..3 are keyboard layouts; -1 means a preview was showing, so the panel comes back
        // instead.
        if (m_keyboardMode >= 0 && m_keyboardMode <= 3) ShowKeyboard(m_keyboardMode);
        else {
            ReduceKeyboard();
            RefreshPreview();
        }
    } else {
        // Sub-place mode: the parent's name replaces the area button and keyword box, and the
        // keyboard is locked because typing has no effect there.
        ShowControl(m_layout.area, false);
        ShowControl(m_layout.keyword, false);
        ShowControl(m_layout.parentLabel, true);
        SetText(m_layout.parentLabel, m_parentName);
        if (NvCtrlKeyboard* kb = Keyboard()) kb->SetLock(true);
        FillSubRows();
        ReduceKeyboard();
        RefreshPreview();
    }
}

void SearchChapterBase::DeActiveChapter() {
    // The layout is remembered only while a full keyboard shows (not during a preview, nor when
    // only special keys show), so the next activation reopens the layout the user left.
    if (NvCtrlKeyboard* kb = Keyboard(); kb && m_keyboardMode >= 0 && !kb->SpecialKeyShowing())
        m_keyboardMode = kb->Group();
    BaseChapterBoard::DeActiveChapter();
}

// ---- keyboard and keyword ----------------------------------------------------------

void SearchChapterBase::ShowKeyboard(int layout) {
    // Any keyboard layout hides the panel and details and stops the preview, and m_keyboardMode
    // becomes that layout.
    m_keyboardMode = layout;
    ShowControl(m_layout.panel, false);
    ShowControl(m_layout.details, false);
    m_preview.Stop();
    if (NvCtrlKeyboard* kb = Keyboard()) {
        kb->SetMode(layout, true);
        kb->SetUpdateFlag(true);
    }
    m_fullRedraw = true;
}

void SearchChapterBase::ReduceKeyboard() {
    // Only the special keys stay, making room for the panel; m_keyboardMode is left as it is.
    if (NvCtrlKeyboard* kb = Keyboard()) kb->ShowSpecialKeyOnly(true);
    ShowControl(m_layout.panel, true);
    m_fullRedraw = true;
}

void SearchChapterBase::SetKeywordBox(bool withCaret) {
    NvCtrlComboBox* box = KeywordBox();
    if (!box) return;
    NvControl* field = box->GetTextControl();
    if (!field) return;
    field->SetText(m_textInput->GetDisplayText(), false, true);
    if (withCaret) {
        field->SetCaretEnable(true);
        // The caret goes to the end of the text; its index is cut to 16 bits.
        field->SetCaretIndex(static_cast<uint16_t>(m_textInput->GetLength()), true);
    }
}

void SearchChapterBase::UpdateWordButtons() {
    if (m_layout.wordFirst < 0 || !HasOptions()) return;
    // Keywords of fewer than two characters disable both word buttons; OnOptionChanged ignores a
    // dimmed word button.
    const bool shortWord = RequestKeyword(m_request).size() < 2;
    for (int i = 0; i < 2; ++i)
        if (NvControl* c = Control(m_layout.wordFirst + i)) NvSetControlDisable(c, shortWord, true);
}

void SearchChapterBase::ApplyKeyword() {
    SetRequestKeyword(m_request, m_textInput->GetDisplayText());
    // The centre is cleared here; PrepareRequest sets it again before the request is sent.
    m_request.reserved96 = 0;
    m_request.ptCenter = {};
    UpdateWordButtons();
}

void SearchChapterBase::OnKey(int32_t keyIndex) {
    // The key edits the text input first; the request is then rebuilt from its display text and
    // searched at once, so each key press starts a new search.
    m_textInput->PressKey(keyIndex);
    // Typing closes a place's preview: its map, details and route button
    // belong to a row of the list the new keyword replaces.
    if (m_keyboardMode < 0) ShowKeyboard(KeyboardGroup());
    // The old selection belongs to the replaced list.
    m_selectedIndex = -1;
    SetKeywordBox(true);
    ApplyKeyword();
    if (NvCtrlList* list = List()) list->ClearSelection();
    StartSearch();
}

int SearchChapterBase::KeyboardGroup() const {
    const NvCtrlKeyboard* kb = Keyboard();
    // Clamped into 0..3 so the value is a valid layout; 0 when the board has no keyboard.
    return kb ? std::clamp(kb->Group(), 0, 3) : 0;
}

// ---- search and pages ----------------------------------------------------------------

void SearchChapterBase::ResetList() {
    // Clears rows, selection, counts, scroll and page buffer so no record from the previous search
    // can show or be chosen.
    for (int i = 0; i < kSubPlaceButtons; ++i) ShowControl(m_layout.firstSubPlace + i, false);
    if (NvCtrlList* list = List()) {
        list->ClearRows();
        list->ClearSelection();
    }
    m_selectedIndex = -1;
    m_rowsOnPage = 0;
    m_totalCount = 0;
    m_topIndex = 0;
    if (NvCtrlListScroll* scroll = Scroll()) {
        scroll->SetTotalCount(0);
        scroll->SetTopIndex(0);
    }
    std::fill(m_pageBuffer.begin(), m_pageBuffer.end(), SearchResult{});
    m_fullRedraw = true;
}

bool SearchChapterBase::PrepareRequest() {
    // The search centres on the current position; the coordinates are cast to unsigned.
    const MapPoint here = CurrentSearchPosition();
    m_request.ptCenter = {static_cast<uint32_t>(here.x), static_cast<uint32_t>(here.y)};
    return true;
}

void SearchChapterBase::StartSearch() {
    ResetList();
    // Marks that a search was sent, so later activations can compare against m_sentRequest.
    m_sentFlag = 1;
    if (!PrepareRequest()) {
        // Nothing to search around: an empty list, nothing pending.
        m_sentRequest = m_request;
        m_firstPagePending = 0;
        SetText(m_layout.keyword, CountText(0), true);
        return;
    }
    // Only a return of 1 means the module took the search; a missing module counts as a refusal.
    const int accepted = Module() ? Module()->DoSearch(m_request) : -1;
    // Stored after PrepareRequest, so it includes the centre; an unchanged request on reactivation
    // then compares equal.
    m_sentRequest = m_request;
    DebugTrace(2, "[SEARCH] chapter %d starts kind %u in area %u, category %u, radius %u, order %u: \"%s\"\n",
               m_chapterId, m_request.SearchKindID, m_request.uAreaCode, m_request.nSubCode, m_request.nRadius,
               static_cast<unsigned>(m_request.eOrderBy), platform::Utf16ToUtf8(RequestKeyword(m_request)).c_str());
    if (accepted != 1) {
        // A search that never started is never polled: it shows an empty
        // list instead of waiting for a count that cannot come.
        DebugTrace(1, "[SEARCH] chapter %d: the search did not start\n", m_chapterId);
        m_firstPagePending = 0;
        SetText(m_layout.keyword, CountText(0), true);
        return;
    }
    // PollResults asks for the count on later updates until the module answers.
    m_firstPagePending = 1;
}

void SearchChapterBase::PollResults() {
    // Only the main list polls; sub-places are fetched at once.
    if (m_listMode != 1 || !Module()) return;
    // Nothing to poll: no first page is waiting and the last search found nothing.
    if (!m_firstPagePending && m_totalCount == 0) return;
    int count = 0;
    if (Module()->GetSearchResultCount(&count) != 1) return;  // busy: asked again on the next update
    NvCtrlListScroll* scroll = Scroll();
    // First answer: a negative count is taken as 0, the scroll goes to the top and the first page
    // is fetched.
    if (m_firstPagePending) {
        m_firstPagePending = 0;
        m_topIndex = 0;
        m_totalCount = std::max(0, count);
        if (scroll) {
            scroll->SetTotalCount(m_totalCount);
            scroll->SetTopIndex(0);
        }
        FetchPage();
        return;
    }
    // Later updates follow the scroll bar: when the user has moved its top index, the page from
    // that index is fetched. Example: with 5 rows per page, selection 7 and new top 5, row 2 is
    // highlighted; with top 10 the highlight is cleared.
    if (!scroll || scroll->GetTopIndex() == m_topIndex) return;
    m_topIndex = scroll->GetTopIndex();
    FetchPage();
    if (NvCtrlList* list = List()) {
        if (m_selectedIndex >= m_topIndex && m_selectedIndex < m_topIndex + m_rowsOnPage)
            list->SetCurSel(m_selectedIndex - m_topIndex);
        else
            list->ClearSelection();
    }
}

void SearchChapterBase::FetchPage() {
    m_rowsOnPage = 0;
    // The page buffer is zeroed before each fetch, so rows the module leaves unfilled hold empty
    // records.
    std::fill(m_pageBuffer.begin(), m_pageBuffer.end(), SearchResult{});
    if (Module() && !m_pageBuffer.empty() && m_totalCount > 0) {
        int got = 0;
        // Rows beyond the page size are never used even if the module reports more. Example: 8
        // reported with 5 rows per page gives 5.
        if (Module()->GetSearchResult(m_request.SearchKindID, m_topIndex, m_rowsPerPage, &got, m_pageBuffer.data()) == 1)
            m_rowsOnPage = std::clamp(got, 0, m_rowsPerPage);
    }
    SetText(m_layout.keyword, CountText(m_totalCount), true);
    FillRows();
    // Builds a trace of the page as name@distance entries joined by "|".
    std::string names;
    for (int i = 0; i < m_rowsOnPage; ++i)
        names += (i ? "|" : "") +
                 platform::Utf16ToUtf8(Terminated(m_pageBuffer[static_cast<size_t>(i)].szName, kSchNameChars)) + "@" +
                 std::to_string(m_pageBuffer[static_cast<size_t>(i)].nDistance);
    DebugTrace(2, "[SEARCH] chapter %d kind %u keyword \"%s\": %d results, rows from %d: %s\n", m_chapterId,
               m_request.SearchKindID, platform::Utf16ToUtf8(RequestKeyword(m_request)).c_str(), m_totalCount,
               m_topIndex, names.c_str());
    // After a voice search the first record is chosen and previewed at once; with no records and a
    // preview showing, layout 0 comes back. The flag is cleared either way.
    if (m_voicePending) {
        if (m_rowsOnPage > 0) {
            m_selectedIndex = 0;
            m_keyboardMode = -1;
            m_selectedMain = m_pageBuffer[0];
            m_current = m_selectedMain;
            ReduceKeyboard();
            RefreshPreview();
            if (NvCtrlList* list = List()) list->SetCurSel(0);
        } else if (m_keyboardMode == -1) {
            ShowKeyboard(0);
        }
        m_voicePending = 0;
    }
    m_fullRedraw = true;
}

std::u16string SearchChapterBase::RowMainText(const SearchResult& result) const {
    return std::u16string(Terminated(result.szName, kSchNameChars));
}

std::u16string SearchChapterBase::RowSubTextOf(const SearchResult& result) const {
    return RowSubText(m_request.SearchKindID, result);
}

// The right margin reaches from the button's left edge to the row's right edge, plus a 4-pixel
// gap. Example: row x 10, width 400 and button x 360 give 54.
int32_t SearchChapterBase::SubPlaceButtonMargin(NvCtrlList& list, int row) {
    const NvControl* button = Control(m_layout.firstSubPlace + row);
    const NvControl* line = list.Row(row);
    if (!button || !line) return 0;
    constexpr int32_t kGap = 4;
    return line->m_rect.x + line->m_rect.width - button->GetRect().x + kGap;
}

void SearchChapterBase::FillRows() {
    NvCtrlList* list = List();
    for (int i = 0; i < kSubPlaceButtons; ++i) ShowControl(m_layout.firstSubPlace + i, false);
    if (!list) return;
    list->ClearRows();
    list->SetRowAttr(kRowIconAttr);
    // Sub-place buttons need both a screen that has sub-places and the feature switch at 1.
    const bool subButtons = HasSubPlaces() && ShellSearchSwitches::Instance().subPlaceFeature == 1;
    // Bounded by both the fetched rows and the list's own row count.
    for (int row = 0; row < m_rowsOnPage && row < list->RowCount(); ++row) {
        const SearchResult& r = m_pageBuffer[static_cast<size_t>(row)];
        const std::u16string main = RowMainText(r);
        const std::u16string sub = RowSubTextOf(r);
        list->SetRowText(row, main.c_str(), false, false);
        list->SetRowText(row, sub.c_str(), true, false);
        // The place's map symbol, else the screen's own row image.
        const std::unique_ptr<NvImageData> symbol =
            RowIconImage() == kNoSymbolImage ? SearchRowSymbol(r.nCateCode) : nullptr;
        // A row uses the category's symbol only when the screen's row image is kNoSymbolImage; if
        // no symbol is found or it cannot be set, the resource image is used.
        if (!symbol || !list->SetRowIconImage(row, 0, symbol.get(), false))
            list->SetRowIconRsc(row, 0, RowIconImage(), false);
        // The icon stands at 6,15 in its row on every screen.
        list->SetRowIconPos(row, 0, 6, 15, false);
        // Six buttons at most: a seventh row's button would cover the
        // parent-name label below the list.
        const bool button = subButtons && r.bDetail && row < kSubPlaceButtons;
        if (button) ShowControl(m_layout.firstSubPlace + row, true);
        // The row's texts stop short of its sub-place button: the distance
        // stands beside the button, not under it.
        list->SetRowTextRightMargin(row, button ? SubPlaceButtonMargin(*list, row) : 0);
    }
    // An empty page leaves nothing to highlight.
    if (m_rowsOnPage == 0) list->ClearSelection();
    list->SetUpdateFlag(true);
}

void SearchChapterBase::FillSubRows() {
    NvCtrlList* list = List();
    if (!list) return;
    list->ClearRows();
    list->SetRowAttr(kRowIconAttr);
    // Rows shown from m_subTop. Example: 12 sub-places, top 10 and 5 rows per page give 2 rows; a
    // top past the total gives 0.
    m_subRowsOnPage = std::clamp(m_subTotal - m_subTop, 0, m_rowsPerPage);
    // All margins are reset, since sub-place mode shows no sub-place buttons.
    for (int row = 0; row < list->RowCount(); ++row) list->SetRowTextRightMargin(row, 0);
    for (int row = 0; row < m_subRowsOnPage; ++row) {
        const SearchResult& r = m_subResults[static_cast<size_t>(m_subTop + row)];
        const std::u16string main = RowMainText(r);
        const std::u16string sub = RowSubTextOf(r);
        list->SetRowText(row, main.c_str(), false, false);
        list->SetRowText(row, sub.c_str(), true, false);
        // Sub-places always try the category symbol, falling back to kNoSymbolImage.
        const std::unique_ptr<NvImageData> symbol = SearchRowSymbol(r.nCateCode);
        if (!symbol || !list->SetRowIconImage(row, 0, symbol.get(), false))
            list->SetRowIconRsc(row, 0, kNoSymbolImage, false);
        list->SetRowIconPos(row, 0, 6, 15, false);
    }
    if (NvCtrlListScroll* scroll = Scroll()) {
        scroll->SetTotalCount(m_subTotal);
        scroll->SetTopIndex(m_subTop);
    }
    // The selection is highlighted only while it lies on the shown rows.
    if (m_subSelected >= m_subTop && m_subSelected < m_subTop + m_subRowsOnPage)
        list->SetCurSel(m_subSelected - m_subTop);
    else
        list->ClearSelection();
    // The count label shows the sub-place total in this mode.
    SetText(m_layout.keyword, CountText(m_subTotal), true);
    list->SetUpdateFlag(true);
}

// ---- selection and preview ---------------------------------------------------------

void SearchChapterBase::SelectRow(int row) {
    if (m_listMode == 1) {
        // Rows past the page's records hold nothing to choose.
        if (row < 0 || row >= m_rowsOnPage) {
            if (NvCtrlList* list = List()) list->ClearSelection();
            return;
        }
        m_selectedIndex = row + m_topIndex;
        m_selectedMain = m_pageBuffer[static_cast<size_t>(row)];
        m_current = m_selectedMain;
    } else {
        if (row < 0 || row >= m_subRowsOnPage) {
            if (NvCtrlList* list = List()) list->ClearSelection();
            return;
        }
        m_subSelected = row + m_subTop;
        m_selectedSub = m_subResults[static_cast<size_t>(m_subSelected)];
        m_current = m_selectedSub;
    }
    // -1 marks the preview state that ShowListMode, DeActiveChapter and OnRemoconMessage test for.
    m_keyboardMode = -1;
    ReduceKeyboard();
    RefreshPreview();
}

void SearchChapterBase::RefreshPreview() {
    // With nothing chosen there is nothing to preview.
    const bool valid = m_listMode == 1 ? m_selectedIndex >= 0 : m_subSelected >= 0;
    if (!valid) return;
    // The note is cleared at once; RunPreview fills it when the preview step finishes.
    m_preview.Refresh();
    if (NvControl* panel = Control(m_layout.panel))
        if (NvControl* note = NvChildControl(panel, kPanelNote)) note->SetText(u"", false, true);
}

std::u16string SearchChapterBase::DetailText(const SearchResult& result) {
    std::u16string out;
    FormatDistanceAndPhone(result, out);
    return out;
}

// Called on every Update and by ApplySelection. Level() and the current place's point and entrance
// point are handed to the preview; while it reports kBusy nothing else changes.
void SearchChapterBase::RunPreview() {
    const int32_t level = Level();
    const MapPoint centre{static_cast<int32_t>(m_current.pt.x), static_cast<int32_t>(m_current.pt.y)};
    const MapPoint second{static_cast<int32_t>(m_current.ptEntry.x), static_cast<int32_t>(m_current.ptEntry.y)};
    const int step = m_preview.Run(m_layout.panel, centre, second, level);
    if (step == SearchMapPreview::kBusy) return;
    NvControl* panel = Control(m_layout.panel);
    if (!panel) return;
    const std::u16string detail = DetailText(m_current);
    if (NvControl* c = NvChildControl(panel, kPanelDetail)) c->SetText(detail.c_str(), false, true);
    DebugTrace(2, "[SEARCH] chapter %d preview of %s: %s\n", m_chapterId,
               platform::Utf16ToUtf8(Terminated(m_current.szName, kSchNameChars)).c_str(),
               platform::Utf16ToUtf8(detail).c_str());
    if (NvControl* c = NvChildControl(panel, kPanelLevelText))
        c->SetText(BoardHelper::GetText(1, kPreviewLevelTextBase + level), false, true);
    if (NvControl* c = NvChildControl(panel, kPanelNote)) c->SetText(step == SearchMapPreview::kNoMap ? kNoMapNote : u"", false, true);
    // The details button shows only when the screen has details and that switch is 1.
    if (m_layout.details >= 0) ShowControl(m_layout.details, HasDetails() && ShellSearchSwitches::Instance().showDetails == 1);
    ReduceKeyboard();
    panel->SetUpdateFlag(true);
    m_fullRedraw = true;
}

// ---- update and messages -----------------------------------------------------------

void SearchChapterBase::Update() {
    // A voice result is not taken while a remote-control scroll is in progress.
    if (HasVoiceAndRemocon() && !m_keyScrolling) TakeVoiceResult();
    if (m_listMode == 1) {
        PollResults();
    } else if (NvCtrlListScroll* scroll = Scroll(); scroll && scroll->GetTopIndex() != m_subTop) {
        m_subTop = std::clamp(scroll->GetTopIndex(), 0, std::max(0, m_subTotal - 1));
        FillSubRows();
    }
    RunPreview();
    if (NvBoardManager* host = ChapterBoardHost()) {
        // The frame is drawn on every update; m_fullRedraw is then reset, so each request for a
        // full redraw lasts one frame.
        host->UpdateFrame(CurrentTickCount());
        host->DrawFrame(m_fullRedraw, m_present);
    }
    m_fullRedraw = false;
}

int32_t SearchChapterBase::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    // The three remote-control messages are matched by their registered names as 1 select, 2 up
    // and 3 down.
    if (HasVoiceAndRemocon() && message != 0) {
        int which = 0;
        if (message == RegisteredShellMessage(kRmcSelName)) which = 1;
        else if (message == RegisteredShellMessage(kRmcUpName)) which = 2;
        else if (message == RegisteredShellMessage(kRmcDownName)) which = 3;
        if (which != 0) {
            // The message is consumed even when it is refused; the base sees it only when the
            // remote-control step acted.
            if (OnRemoconMessage(which, CurrentTickCount()) == 1) BaseChapterBoard::OnMessage(message, wParam, lParam);
            return 1;
        }
    }
    return BaseChapterBoard::OnMessage(message, wParam, lParam);
}

int32_t SearchChapterBase::OnControlEvent(int32_t id, int32_t value, int32_t action) {
    // Ids of 0 or below are not handled.
    if (id <= 0) return 0;
    if (id == m_layout.keyboard) {
        // Actions 1..4 switch to layouts 0..3; in sub-place mode they only shrink the keyboard
        // back. Layout 3 also rechecks the word buttons.
        if (action >= 1 && action <= 4) {
            if (m_listMode == 0) {
                ReduceKeyboard();
                return 1;
            }
            m_keyboardMode = action - 1;
            ShowKeyboard(m_keyboardMode);
            if (NvCtrlList* list = List()) list->ClearSelection();
            m_selectedIndex = -1;
            if (action == 4) UpdateWordButtons();
            return 1;
        }
        // Keys are typed only in the main list mode.
        if (action == kKeyboardActionKey && m_listMode == 1) OnKey(value);
        return 1;
    }
    if (id == m_layout.keyword) {
        NvCtrlComboBox* box = KeywordBox();
        // Action 4 picks a recent keyword: it is fitted, becomes the text and is searched at once.
        if (action == 4 && box && value >= 0 && value < box->GetItemCount()) {
            const std::u16string item = box->GetItemText(value);
            m_textInput->SetText(FitText(item).c_str());
            SetKeywordBox(true);
            ApplyKeyword();
            if (m_keyboardMode < 0 || m_keyboardMode > 3) ShowKeyboard(KeywordFieldLayout());
            StartSearch();
        } else if (action == 0) {
            if (box)
                if (NvControl* field = box->GetTextControl()) m_textInput->SetCaretPos(field->GetCaretIndex());
            if (m_keyboardMode < 0 || m_keyboardMode > 2) {
                ShowKeyboard(KeywordFieldLayout());
                if (NvCtrlList* list = List()) list->ClearSelection();
                m_selectedIndex = -1;
            }
        }
        return 1;
    }
    if (id == m_layout.list) {
        SelectRow(action);
        return 1;
    }
    if (id == m_layout.panel) {
        const bool valid = m_listMode == 1 ? m_selectedIndex >= 0 : m_subSelected >= 0;
        // The main list and the sub-places keep separate zoom levels; each change stops at
        // kPreviewLevelMin or kPreviewLevelMax.
        int32_t& level = m_listMode == 1 ? m_level : m_subLevel;
        switch (action) {
            case kPanelLevelDown:
                if (level > kPreviewLevelMin) --level;
                RefreshPreview();
                break;
            case kPanelLevelUp:
                if (level < kPreviewLevelMax) ++level;
                RefreshPreview();
                break;
            case kPanelShow:
                // Showing on the map and acting need a chosen record in the current mode.
                if (valid) OnShowOnMap();
                break;
            case kPanelAction:
            case kPanelAction2:
                if (valid) OnAction();
                break;
            default: break;
        }
        return 1;
    }
    if (id == m_layout.area) {
        OnAreaButton();
        return 1;
    }
    if (HasCategoryButton() && id == m_layout.category) {
        OnCategoryButton();
        return 1;
    }
    if (HasSubPlaces() && id >= m_layout.firstSubPlace && id < m_layout.firstSubPlace + kSubPlaceButtons) {
        OnSubPlaceButton(id - m_layout.firstSubPlace);
        return 1;
    }
    if (id == m_layout.details && HasDetails()) {
        // The building screen lists the facilities of the building the
        // place lies in (none for a place outside any building).
        double key = 0;
        // The key stays 0 when there is no module.
        if (Module()) Module()->FindBuildingOfPlace(m_current.nPOIID, &key);
        CMgrConfigUIInfo::Instance()->BuildingKey = key;
        ChapterManager::PostChapterEvent(kEventDetails);
        return 1;
    }
    if (HasOptions()) {
        // Order buttons are two from orderFirst, radius buttons five from radiusFirst, word
        // buttons two from wordFirst.
        const bool order = id >= m_layout.orderFirst && id < m_layout.orderFirst + 2;
        const bool radius = id >= m_layout.radiusFirst && id < m_layout.radiusFirst + 5;
        const bool word = m_layout.wordFirst >= 0 && id >= m_layout.wordFirst && id < m_layout.wordFirst + 2;
        if (order || radius || word) {
            OnOptionChanged(id);
            return 1;
        }
    }
    return 0;
}

std::vector<std::u16string> SearchChapterBase::RadiusLabels() const {
    return {u"전체", u"1km", u"5km", u"10km", u"20km"};
}

const uint32_t* SearchChapterBase::RadiusMetres() const { return kRadiusMetres; }

void SearchChapterBase::OnOptionChanged(int32_t id) {
    // The order sent is the button's offset: 0 for the first button, 1 for the second.
    if (id >= m_layout.orderFirst && id < m_layout.orderFirst + 2) {
        m_orderGroup.SelectById(id, true);
        // Touching the option already chosen re-selects it without a new search.
        if (id == m_orderOption) return;
        m_orderOption = id;
        m_request.eOrderBy = static_cast<uint8_t>(id - m_layout.orderFirst);
    } else if (id >= m_layout.radiusFirst && id < m_layout.radiusFirst + 5) {
        m_radiusGroup.SelectById(id, true);
        if (id == m_radiusOption) return;
        m_radiusOption = id;
        // Example: with radiusFirst 30, id 32 sends kRadiusMetres[2], 5000 metres.
        m_request.nRadius = RadiusMetres()[id - m_layout.radiusFirst];
    } else {
        if (NvControl* c = Control(id); c && c->IsDimmed()) return;
        m_wordGroup.SelectById(id, true);
        if (id == m_wordOption) return;
        m_wordOption = id;
        // Only the first word button sets bMiddleWord 1, and only that choice shows the notice.
        m_request.bMiddleWord = id == m_layout.wordFirst ? 1 : 0;
        if (m_request.bMiddleWord) ShowChapterMessageBox(1, kMiddleWordNotice, 5000);
    }
    StartSearch();
}

// ---- labels and pickers --------------------------------------------------------------

std::u16string SearchChapterBase::AreaLabel() const {
    // Area code 0, or a failed name lookup, gives the whole-country label; a found name is cut to
    // the part after its last arrow and fitted to 32.
    if (m_request.uAreaCode == 0) return u"전국";
    char16_t name[64] = {};
    if (Module() && Module()->GetAreaName(m_request.uAreaCode, name, 0) > 0)
        return FitText(TextAfterLastArrow(Terminated(name, 64)), 32);
    return u"전국";
}

std::u16string SearchChapterBase::CategoryLabel() const {
    // Category 0, or a failed lookup, gives the all-categories label; otherwise the parent name is
    // shortened the same way.
    if (m_request.nSubCode == 0) return u"전체";
    char16_t parent[32] = {};
    SearchCategoryRow rows[1];
    if (Module() && Module()->GetCategoryList(m_request.nSubCode, 1, parent, rows, 0) >= 0 && parent[0] != 0)
        return FitText(TextAfterLastArrow(Terminated(parent, 32)), 32);
    return u"전체";
}

void SearchChapterBase::RefreshLabels() {
    SetText(m_layout.area, AreaLabel());
    if (HasCategoryButton()) SetText(m_layout.category, CategoryLabel());
}

void SearchChapterBase::OnAreaButton() {
    CMgrConfigUIInfo::RegionPickRequest& pick = CMgrConfigUIInfo::Instance()->m_RegionPick;
    // The picker gets a pointer into this chapter's request, so the code it picks lands there;
    // ShowListMode's comparison then sees the change on return.
    pick = CMgrConfigUIInfo::RegionPickRequest{};
    pick.pResultCode = &m_request.uAreaCode;
    pick.strDialogKey = NvString(kDlgSearchName);
    ChapterManager::PostChapterEvent(kEventAreaPicker);
}

void SearchChapterBase::OnCategoryButton() {
    CMgrConfigUIInfo::CategoryPickRequest& pick = CMgrConfigUIInfo::Instance()->m_CategoryPick;
    pick = CMgrConfigUIInfo::CategoryPickRequest{};
    // The category picker likewise writes its first result straight into the request.
    pick.pFirstResult = &m_request.nSubCode;
    ChapterManager::PostChapterEvent(kEventCategoryPicker);
}

// ---- choosing --------------------------------------------------------------------------

std::u16string SearchChapterBase::ActionText() const { return m_pointRole == 0 ? u"바로탐색" : u"지점확인"; }

std::u16string SearchChapterBase::CoursePointName() const {
    const std::u16string_view name = Terminated(m_current.szName, kSchNameChars);
    // A sub-place's point name is built from the parent's name and its own.
    if (m_listMode == 0) return CoursePointNameOfSubPlace(m_parentName, name);
    return std::u16string(name);
}

void SearchChapterBase::OnShowOnMap() {
    // The keyword is stored among the recent ones before the screen is left.
    RememberKeyword(m_dialogKey, KeywordText());
    ShowPlaceOnMap(CoursePointName(), {static_cast<int32_t>(m_current.pt.x), static_cast<int32_t>(m_current.pt.y)},
                   Level());
}

void SearchChapterBase::OnAction() {
    RememberKeyword(m_dialogKey, KeywordText());
    RouteToPlace(m_current, CoursePointName(), m_pointRole);
}

int32_t SearchChapterBase::OnBack(int withSound) {
    // In sub-place mode, Back returns to the main list and its chosen record; only the main list
    // leaves the screen, releasing the module's search memory first.
    if (m_listMode == 0) {
        if (withSound) PlayTouchCancel();
        m_current = m_selectedMain;
        m_listMode = 1;
        // The sub-place's preview goes with its list: the keyboard is back.
        if (m_keyboardMode < 0) m_keyboardMode = KeyboardGroup();
        ShowListMode();
        return 1;
    }
    if (Module()) Module()->ReleaseSearchMemory();
    return BaseChapterBoard::OnBack(withSound);
}

int32_t SearchChapterBase::OnCurrentPosition() {
    // Search memory is released before leaving for the current position too.
    if (Module()) Module()->ReleaseSearchMemory();
    return BaseChapterBoard::OnCurrentPosition();
}

// ---- sub-places ------------------------------------------------------------------------

void SearchChapterBase::OnSubPlaceButton(int row) {
    // Only rows on the page that have one of the sub-place buttons can open sub-places.
    if (row < 0 || row >= m_rowsOnPage || row >= kSubPlaceButtons) return;
    const SearchResult& parent = m_pageBuffer[static_cast<size_t>(row)];
    // The sub request keeps the main request's settings but names the parent record.
    m_subRequest = m_request;
    m_subRequest.nRecordID = parent.nPOIID;
    m_parentName = std::u16string(Terminated(parent.szName, kSchNameChars));
    m_listMode = 0;
    m_subSelected = -1;
    m_subRowsOnPage = 0;
    m_subTotal = 0;
    m_subTop = 0;
    // Each opened parent starts at level 13.
    m_subLevel = 13;
    if (NvCtrlList* list = List()) {
        list->ClearRows();
        list->ClearSelection();
    }
    if (NvCtrlListScroll* scroll = Scroll()) {
        scroll->SetTotalCount(0);
        scroll->SetTopIndex(0);
    }
    if (NvCtrlKeyboard* kb = Keyboard()) kb->SetLock(true);
    // Searched before ShowListMode, so FillSubRows has rows to show.
    StartSubPlaceSearch();
    ShowListMode();
}

void SearchChapterBase::StartSubPlaceSearch() {
    const MapPoint here = CurrentSearchPosition();
    m_subRequest.ptCenter = {static_cast<uint32_t>(here.x), static_cast<uint32_t>(here.y)};
    m_subResults.assign(kSubPlaceRows, SearchResult{});
    // Synchronous: up to kSubPlaceRows records arrive at once, and the count is clamped into
    // 0..kSubPlaceRows.
    const int count = Module() ? Module()->GetPOIRecord(m_subRequest, m_subResults.data()) : 0;
    m_subTotal = std::clamp(count, 0, kSubPlaceRows);
    // The first sub-place is chosen at once, so the preview has a place.
    if (m_subTotal > 0) {
        m_selectedSub = m_subResults[0];
        m_current = m_selectedSub;
        m_subSelected = 0;
    }
}

// ---- voice and remote control ------------------------------------------------------------

void SearchChapterBase::TakeVoiceResult() {
    SpeechRecogLink& link = SpeechRecogLink::Instance();
    // Acts only when speech is on and holds a result; the result is cleared once taken.
    if (!SpeechRecogLink::IsOn() || !link.HasResult()) return;
    if (m_listMode == 0) {
        m_listMode = 1;
        SetText(m_layout.parentLabel, u"");
    }
    // FetchPage sees this flag and picks the first record of the voice search.
    m_voicePending = 1;
    const uint32_t area = static_cast<uint32_t>(link.GetResultValue());
    // The recognised value becomes the area code, both in the dialog info and in the request.
    CMgrConfigUIDataDlgInfo::Instance()->SetAreaCode(kDlgSearchName, area);
    m_request.uAreaCode = area;
    // The recognised text can be of any length: the keyword takes what fits.
    const std::u16string keyword = FitText(link.GetResultText());
    SetRequestKeyword(m_request, keyword);
    m_request.ptCenter = {};
    RefreshLabels();
    link.ClearResult();
    if (m_keyboardMode == -1) ShowKeyboard(0);
    m_textInput->SetText(keyword.c_str());
    SetKeywordBox(true);
    UpdateWordButtons();
    ShowListMode();
    StartSearch();
}

int SearchChapterBase::OnRemoconMessage(int which, uint32_t tickMs) {
    // Messages come through only when m_remocon accepts their time; a waiting voice result also
    // blocks them.
    if (!m_remocon.Accept(tickMs)) return 0;
    SpeechRecogLink& link = SpeechRecogLink::Instance();
    if (!SpeechRecogLink::IsOn() || link.HasResult()) return 0;
    switch (which) {
        case 1:
            // Select acts only while a preview shows, no search is pending and a record is chosen.
            if (m_keyboardMode != -1 || m_firstPagePending || m_voicePending) return 0;
            if (m_listMode == 1 ? m_selectedIndex < 0 : m_subSelected < 0) return 0;
            OnAction();
            return 1;
        case 2:
            // Scrolling flag held around the move so Update does not take a voice result
            // meanwhile.
            m_keyScrolling = 1;
            OnRemoconUp();
            m_keyScrolling = 0;
            return 1;
        case 3:
            m_keyScrolling = 1;
            OnRemoconDown();
            m_keyScrolling = 0;
            return 1;
        default: return 0;
    }
}

// No selection or highlight: the first row is chosen. At record 0 nothing moves. Chosen on the top
// row or off the page: the list scrolls up one and row 0 is chosen. Example: top 5 and record 5
// give top 4 and record 4. Otherwise the row above: top 5 and record 7 give record 6.
void SearchChapterBase::OnRemoconUp() {
    const bool main = m_listMode == 1;
    const int32_t total = main ? m_totalCount : m_subTotal;
    int32_t& top = main ? m_topIndex : m_subTop;
    const int32_t rows = main ? m_rowsOnPage : m_subRowsOnPage;
    const int32_t selected = main ? m_selectedIndex : m_subSelected;
    NvCtrlList* list = List();
    if (total <= 0 || rows <= 0) return;
    const int highlighted = list ? list->GetCurSel() : -1;
    if (selected < 0 || highlighted < 0) {
        ApplySelection(0);
        return;
    }
    if (selected == 0) return;
    if (selected <= top || selected >= top + rows) {
        top = std::max(0, top - 1);
        if (NvCtrlListScroll* scroll = Scroll()) scroll->SetTopIndex(top);
        if (main) FetchPage();
        else FillSubRows();
        ApplySelection(0);
        return;
    }
    ApplySelection(selected - top - 1);
}

// No selection: the page's last row is chosen. At the last record nothing moves. Chosen on the
// last row or off the page: the list scrolls down one and the new page's last row is chosen.
// Example: top 0, 5 rows, record 4 give top 1 and record 5. Otherwise the row below.
void SearchChapterBase::OnRemoconDown() {
    const bool main = m_listMode == 1;
    const int32_t total = main ? m_totalCount : m_subTotal;
    int32_t& top = main ? m_topIndex : m_subTop;
    const int32_t rows = main ? m_rowsOnPage : m_subRowsOnPage;
    const int32_t selected = main ? m_selectedIndex : m_subSelected;
    if (total <= 0 || rows <= 0) return;
    if (selected < 0) {
        ApplySelection(rows - 1);
        return;
    }
    if (selected >= total - 1) return;
    if (selected < top || selected >= top + rows - 1) {
        // The top never passes the last record.
        top = std::min(top + 1, std::max(0, total - 1));
        if (NvCtrlListScroll* scroll = Scroll()) scroll->SetTopIndex(top);
        if (main) FetchPage();
        else FillSubRows();
        ApplySelection((main ? m_rowsOnPage : m_subRowsOnPage) - 1);
        return;
    }
    ApplySelection(selected - top + 1);
}

void SearchChapterBase::ApplySelection(int row) {
    // The row is highlighted, chosen and previewed at once rather than on the next Update.
    if (NvCtrlList* list = List()) list->SetCurSel(row);
    SelectRow(row);
    RunPreview();
    m_fullRedraw = true;
}
