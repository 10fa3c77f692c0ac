/*
 * The number-search screen on board 54. The area, and for road names a position, handed over by
 * the previous screen are read once at construction. After that the screen runs one of two
 * searches, chosen by the request kind: a synchronous number search through the search module, or
 * the base class's paged keyword search. In number mode every module row is kept in m_numberRows,
 * and each page is copied into the shared page buffer so the base list code can draw it;
 * RowMainText maps a buffer entry back to its module row. The radio buttons switch kind and clear
 * the keyword and the selection before searching again. A chosen row is named from the area name
 * plus its number and passed to the map or route helpers.
 */
#include "screens/search/number_search.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

#include "foundation/coords.h"
#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "search/module_sch.h"
#include "settings/handover.h"
#include "shell/ui_format.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_list.h"

namespace {

// Board 54 as the number search uses it: no area or category button, no
// options, no sub-places, no details.
SearchBoardLayout NumberLayout() {
    SearchBoardLayout layout;
    layout.boardId = kNumberSearchBoard;
    layout.title = kNumTitle;
    layout.area = -1;
    layout.keyword = kNumKeyword;
    layout.list = kNumList;
    layout.scroll = kNumScroll;
    layout.keyboard = kNumKeyboard;
    layout.category = -1;
    layout.panel = kNumPanel;
    layout.details = -1;
    layout.firstSubPlace = -100;
    layout.parentLabel = -1;
    layout.wordFirst = -1;
    return layout;
}

// Keyboard layout indices for ShowKeyboard: 2 shows the number keys, 0 the keyword keys.
constexpr int kNumberLayoutKeys = 2;
constexpr int kKeywordLayoutKeys = 0;
// Room for the area lister's rows while it names the area.
constexpr int kAreaListRows = 1000;

// Widens each byte to one UTF-16 unit, which fits the ASCII digits and units that snprintf writes
// here.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Stops at the first zero unit and never reads past capacity, so an unterminated fixed-size name
// field is read at most capacity units.
std::u16string_view Terminated(const char16_t* text, size_t capacity) {
    size_t n = 0;
    while (n < capacity && text[n] != 0) ++n;
    return {text, n};
}

// The leading decimal value with its sign, after leading blanks; saturated
// at the 32-bit range.
int32_t LeadingValue(std::u16string_view text) {
    // The accumulator stops at INT32_MAX + 1, so the 64-bit value cannot overflow on long digit
    // runs; the final clamp then maps "+99999999999" to INT32_MAX, while "-2147483648" stays
    // INT32_MIN. " -12x" gives -12, and text without digits gives 0.
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - u'0'), int64_t{std::numeric_limits<int32_t>::max()} + 1);
    if (negative) value = -value;
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

CModuleSCH* Module() { return CModuleSCH::Instance(); }

}  // namespace

// Empty text gives 0-0, which InRange accepts. The sub part is parsed from the dash itself, so the
// dash reads as a minus sign: "12-3" parses "-3" to -3, and abs gives 3. INT32_MIN has no positive
// counterpart for abs, so it becomes INT32_MAX, which InRange then rejects.
LotNumber ParseLotNumber(std::u16string_view text) {
    LotNumber number;
    if (text.empty()) return number;
    number.main = LeadingValue(text);
    const size_t dash = text.find(u'-');
    if (dash != std::u16string_view::npos) {
        const int32_t sub = LeadingValue(text.substr(dash));
        number.sub = sub == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : std::abs(sub);
    }
    return number;
}

// At most 40 units of the name are used; only bMountain == 1 inserts the " 산 " mark, for example
// "누리동 산 5 - 0".
std::u16string NumberRowText(const SearchNumberRow& row) {
    char number[48];
    std::snprintf(number, sizeof number, "%d - %d", row.wMainNo, row.wSubNo);
    return std::u16string(Terminated(row.szName, 40)) + (row.bMountain == 1 ? u" 산 " : u" ") + Ascii(number);
}

// The boundary sits between 999 m, shown in metres, and 1000 m, shown as "1.0km".
std::u16string NumberRowDistanceText(uint32_t metres) {
    char text[48];
    if (metres > 999) std::snprintf(text, sizeof text, "\\r[%.1fkm]", metres / 1000.0);
    else std::snprintf(text, sizeof text, "\\r[%um]", metres);
    return Ascii(text);
}

// 999 m gives "현위치에서 999m"; 1500 m gives "현위치에서 1.5km".
std::u16string DistanceFromHereText(uint32_t metres) {
    char text[48];
    if (metres < 1000) std::snprintf(text, sizeof text, "%um", metres);
    else std::snprintf(text, sizeof text, "%.1fkm", metres / 1000.0);
    return u"현위치에서 " + Ascii(text);
}

// The base receives kind 0, and the dialog key that stores recent keywords depends on the chapter.
ChapterSchByStrNum::ChapterSchByStrNum(int32_t chapterId)
    : SearchChapterBase(chapterId, 0,
                        chapterId == kChapterSchByBuildingNumber ? kDlgSearchBuildingNumber : kDlgSearchLotNumber,
                        NumberLayout()) {
    m_request = SearchRequest{};
    m_numberRows.reserve(kNumberRowsMax);
    // The area and position the opener chose: the dong/li searches hand
    // them through the number-entry fields, the region pickers through
    // their request's result pointers. Read once, then cleared.
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // The number-entry fields take precedence; the region picker's pointers are used only when no
    // area was handed through them. The position is read only when an area is present.
    const uint32_t* area = info->NumberEntryArea;
    const MapPoint* position = info->NumberEntryRoad;
    if (!area) {
        area = info->m_RegionPick.pResultCode;
        position = info->m_RegionPick.pResultPos;
    }
    if (area) {
        m_request.uAreaCode = *area;
        if (position) m_handedPosition = *position;
    }
    // All four pointers are cleared whichever source was used, so a later opening does not pick up
    // stale values.
    info->NumberEntryArea = nullptr;
    info->NumberEntryRoad = nullptr;
    info->m_RegionPick.pResultCode = nullptr;
    info->m_RegionPick.pResultPos = nullptr;
    // The sent request keeps kind 0: the first activation always searches.
    m_sentRequest = m_request;
    // The kind is set only after the copy above, so the sent and current requests differ and the
    // first activation searches.
    m_request.SearchKindID = NumberKind();
    m_keyboardMode = kNumberLayoutKeys;

    // Only the area name is kept from the lister. The row buffer is scratch space, and a negative
    // count leaves m_areaName empty, which also leaves the title empty.
    if (m_request.uAreaCode != 0 && Module()) {
        std::vector<SearchAreaRow> rows(kAreaListRows);
        char16_t name[64] = {};
        const int n = chapterId == kChapterSchByBuildingNumber
                          ? Module()->GetNewAddrAreaList(m_request.uAreaCode, 1, name, rows.data(), kAreaListRows)
                          : Module()->GetAreaList(m_request.uAreaCode, 1, name, rows.data(), kAreaListRows);
        if (n >= 0) m_areaName = ArrowsToBlanks(Terminated(name, 40));
    }
}

// Kind 7 for chapter 48 and kind 6 otherwise.
uint32_t ChapterSchByStrNum::NumberKind() const {
    return m_chapterId == kChapterSchByBuildingNumber ? kNumberKindBuilding : kNumberKindLot;
}

void ChapterSchByStrNum::ActiveChapter() {
    SearchChapterBase::ActiveChapter();
    // The radio group is rebuilt and reselected from m_radio on each activation, after the base
    // has set up the board.
    if (!ChapterBoardHost()) return;
    m_radioGroup.Clear();
    m_radioGroup.AddById(kNumRadioNumber);
    m_radioGroup.AddById(kNumRadioKeyword);
    m_radioGroup.SelectById(m_radio, true);
    SetText(kNumRadioNumber, u"번지검색");
    SetText(kNumRadioKeyword, u"명칭검색");
    ShowLotTypeCaption();
    m_fullRedraw = true;
}

void ChapterSchByStrNum::ShowLotTypeCaption() { SetText(kNumLotType, m_mountain ? u"산번지" : u"번지"); }

// ---- searches ------------------------------------------------------------------------

bool ChapterSchByStrNum::PrepareRequest() {
    // Chapter 48's keyword search is centred on the handed-over road position with a 1000 m radius
    // and area 0; chapter 47 keeps the base preparation.
    if (m_chapterId == kChapterSchByBuildingNumber) {
        // Around the road the driver chose, over every area.
        m_request.nRadius = kBuildingKeywordRadius;
        m_request.ptCenter = {static_cast<uint32_t>(m_handedPosition.x), static_cast<uint32_t>(m_handedPosition.y)};
        m_request.uAreaCode = 0;
        return true;
    }
    return SearchChapterBase::PrepareRequest();
}

// A number search never goes through the base's request or paging path.
void ChapterSchByStrNum::StartSearch() {
    if (NumberMode()) {
        RunNumberSearch();
        return;
    }
    // PrepareRequest may zero the area for chapter 48, so the area is saved here and written back
    // into both requests. Later number searches and request comparisons then still see it.
    const uint32_t area = m_request.uAreaCode;
    SearchChapterBase::StartSearch();
    // The area was left out of this one request only.
    m_request.uAreaCode = area;
    m_sentRequest.uAreaCode = area;
}

// Runs synchronously. A typed number outside 0..9999, such as "10000" or "-5", skips the module
// call and lists 0 rows. An empty text parses to 0-0, which is in range, so it is still sent.
void ChapterSchByStrNum::RunNumberSearch() {
    ResetList();
    m_sentFlag = 1;
    m_firstPagePending = 0;
    m_sentRequest = m_request;
    m_numberRows.clear();
    m_lastNumber = ParseLotNumber(m_textInput->GetDisplayText());
    int count = 0;
    if (m_lastNumber.InRange() && Module()) {
        // The row vector is grown to the 200-row capacity for the module to write into, then cut
        // to the clamped count.
        m_numberRows.assign(kNumberRowsMax, SearchNumberRow{});
        count = m_chapterId == kChapterSchByBuildingNumber
                    ? Module()->SearchNewAddrNumber(m_request.uAreaCode, m_lastNumber.main, m_lastNumber.sub,
                                                    kNumberRowsMax, m_numberRows.data())
                    : Module()->SearchAddrLotNumber(m_request.uAreaCode, m_lastNumber.main, m_lastNumber.sub,
                                                    m_mountain, kNumberRowsMax, m_numberRows.data());
        // A failed search (-1) lists nothing, as an empty one does.
        count = std::clamp(count, 0, kNumberRowsMax);
        m_numberRows.resize(static_cast<size_t>(count));
    }
    m_totalCount = count;
    m_topIndex = 0;
    if (NvCtrlListScroll* scroll = Scroll()) {
        scroll->SetTotalCount(m_totalCount);
        scroll->SetTopIndex(0);
    }
    FillNumberPage();
    // Joined only for the trace line below.
    std::string names;
    for (const SearchNumberRow& row : m_numberRows)
        names += (names.empty() ? "" : "|") + platform::Utf16ToUtf8(NumberRowText(row));
    DebugTrace(2, "[SEARCH] chapter %d number %d-%d%s in %u: %d rows: %s\n", m_chapterId, m_lastNumber.main,
               m_lastNumber.sub, m_mountain ? " (mountain)" : "", m_request.uAreaCode, m_totalCount, names.c_str());
}

// The number of rows on the page is the total minus the top index, clamped to the buffer size.
// With 45 rows, top 40 and a 10-entry buffer, that gives 5. The buffer is cleared first, so
// entries past the last row stay empty.
void ChapterSchByStrNum::FillNumberPage() {
    const MapPoint here = CurrentSearchPosition();
    m_rowsOnPage = std::clamp(m_totalCount - m_topIndex, 0, static_cast<int32_t>(m_pageBuffer.size()));
    std::fill(m_pageBuffer.begin(), m_pageBuffer.end(), SearchResult{});
    for (int i = 0; i < m_rowsOnPage; ++i) {
        const SearchNumberRow& row = m_numberRows[static_cast<size_t>(m_topIndex + i)];
        SearchResult& result = m_pageBuffer[static_cast<size_t>(i)];
        // At most kSchNameChars - 1 units are copied, so the cleared entry keeps a terminating
        // zero.
        std::copy_n(row.szName, std::min<size_t>(40, kSchNameChars - 1), result.szName);
        result.uAreaCode = row.uAreaCode;
        result.pt = {row.x, row.y};
        result.nDistance = CalcApproxDistance(here.x, here.y, static_cast<int32_t>(row.x), static_cast<int32_t>(row.y));
        result.nAddrValue = row.wMainNo;
        result.wAddrValue = row.wSubNo;
    }
    FillRows();
    SetText(kNumKeyword, CountText(m_totalCount), true);
}

// In number mode there is nothing to collect; the screen only follows the scroll bar, refilling
// the page when its top index changes.
void ChapterSchByStrNum::PollResults() {
    if (!NumberMode()) {
        SearchChapterBase::PollResults();
        return;
    }
    NvCtrlListScroll* scroll = Scroll();
    if (!scroll || m_totalCount <= 0 || scroll->GetTopIndex() == m_topIndex) return;
    // The index is clamped to the last row so a scroll value past the end still shows a page.
    m_topIndex = std::clamp(scroll->GetTopIndex(), 0, m_totalCount - 1);
    FillNumberPage();
    if (NvCtrlList* list = List()) {
        // The selection stays marked only while its row is on the page.
        if (m_selectedIndex >= m_topIndex && m_selectedIndex < m_topIndex + m_rowsOnPage)
            list->SetCurSel(m_selectedIndex - m_topIndex);
        else
            list->ClearSelection();
    }
}

// ---- rows and names ------------------------------------------------------------------------

std::u16string ChapterSchByStrNum::RowMainText(const SearchResult& result) const {
    // A number row is written from the search module's row behind it.
    const std::less<const SearchResult*> before;
    // std::less gives a total order even on unrelated pointers, so this safely tests whether the
    // reference lies inside the page buffer. Only then is it mapped back to the module row, at the
    // top index plus the offset.
    if (NumberMode() && !m_pageBuffer.empty() && !before(&result, m_pageBuffer.data()) &&
        before(&result, m_pageBuffer.data() + m_pageBuffer.size())) {
        const size_t index = static_cast<size_t>(m_topIndex) + static_cast<size_t>(&result - m_pageBuffer.data());
        if (index < m_numberRows.size()) return NumberRowText(m_numberRows[index]);
    }
    return std::u16string(Terminated(result.szName, kSchNameChars));
}

std::u16string ChapterSchByStrNum::RowSubTextOf(const SearchResult& result) const {
    // Number rows show the distance FillNumberPage measured from here; chapter 47's keyword rows
    // keep the base text.
    if (NumberMode()) return NumberRowDistanceText(result.nDistance);
    if (m_chapterId != kChapterSchByBuildingNumber) return SearchChapterBase::RowSubTextOf(result);
    // The keyword search of chapter 48 ran around the road: the rows tell
    // the distance from here.
    SearchResult fromHere = result;
    const MapPoint here = CurrentSearchPosition();
    fromHere.nDistance =
        CalcApproxDistance(here.x, here.y, static_cast<int32_t>(result.pt.x), static_cast<int32_t>(result.pt.y));
    return SearchChapterBase::RowSubTextOf(fromHere);
}

std::u16string ChapterSchByStrNum::DetailText(const SearchResult& result) {
    // The keyword radio uses the base preview text; number rows show the distance from here.
    if (m_radio == kNumRadioKeyword) return SearchChapterBase::DetailText(result);
    return DistanceFromHereText(result.nDistance);
}

// The keyword result is prefixed by the area name when one is known. The number form always puts a
// space after the area name, for example "누리동 12-3".
std::u16string ChapterSchByStrNum::ChosenName() const {
    if (!NumberMode()) {
        const std::u16string_view name = Terminated(m_current.szName, kSchNameChars);
        return m_areaName.empty() ? std::u16string(name) : m_areaName + u" " + std::u16string(name);
    }
    char number[48];
    std::snprintf(number, sizeof number, "%d-%d", m_chosenRow.wMainNo, m_chosenRow.wSubNo);
    return m_areaName + u" " + Ascii(number);
}

void ChapterSchByStrNum::OnShowOnMap() {
    // The typed text is stored as a recent keyword under the screen's dialog key before leaving.
    RememberKeyword(m_dialogKey, m_textInput->GetDisplayText());
    ShowPlaceOnMap(ChosenName(), {static_cast<int32_t>(m_current.pt.x), static_cast<int32_t>(m_current.pt.y)},
                   Level());
}

void ChapterSchByStrNum::OnAction() {
    RememberKeyword(m_dialogKey, m_textInput->GetDisplayText());
    RouteToPlace(m_current, ChosenName(), m_pointRole);
}

// ---- controls ------------------------------------------------------------------------------

void ChapterSchByStrNum::ClearForModeChange() {
    // Empties the text, the keyword box, the request keyword and centre, and the selection, so the
    // search that follows starts from nothing.
    m_textInput->SetText(u"");
    SetKeywordBox(true);
    SetRequestKeyword(m_request, u"");
    m_request.ptCenter = {};
    if (NvCtrlList* list = List()) list->ClearSelection();
    m_selectedIndex = -1;
}

void ChapterSchByStrNum::OnRadio(int32_t id) {
    // Pressing the selected radio again only keeps it drawn as selected.
    if (id == m_radio) {
        m_radioGroup.SelectById(id, true);
        return;
    }
    m_radio = id;
    m_radioGroup.SelectById(id, true);
    ClearForModeChange();
    // The search then runs at once on the emptied text; in number mode that asks the module for
    // 0-0.
    if (id == kNumRadioNumber) {
        m_request.SearchKindID = NumberKind();
        ShowKeyboard(kNumberLayoutKeys);
    } else {
        m_request.SearchKindID = kNumberKindKeyword;
        ShowKeyboard(kKeywordLayoutKeys);
    }
    StartSearch();
}

void ChapterSchByStrNum::OnLotType() {
    // In keyword mode only the caption changes; the flag is applied by the next number search.
    m_mountain = m_mountain ? 0 : 1;
    ShowLotTypeCaption();
    if (m_radio != kNumRadioNumber) return;  // the next number search takes it
    if (NvCtrlList* list = List()) list->ClearSelection();
    m_selectedIndex = -1;
    // A negative keyboard mode means the keyboard is collapsed; the number keys are brought back.
    if (m_keyboardMode < 0) ShowKeyboard(kNumberLayoutKeys);
    StartSearch();
}

int32_t ChapterSchByStrNum::OnControlEvent(int32_t id, int32_t value, int32_t action) {
    switch (id) {
        case kNumLotType: OnLotType(); return 1;
        case kNumRadioNumber:
        case kNumRadioKeyword: OnRadio(id); return 1;
        case kNumList: {
            SelectRow(action);
            // In number mode the module row behind the selection is kept for ChosenName. In
            // chapter 48's keyword mode, the selected result's distance is measured again from the
            // current position.
            if (NumberMode() && m_selectedIndex >= 0 && m_selectedIndex < static_cast<int32_t>(m_numberRows.size()))
                m_chosenRow = m_numberRows[static_cast<size_t>(m_selectedIndex)];
            else if (!NumberMode() && m_selectedIndex >= 0 && m_chapterId == kChapterSchByBuildingNumber) {
                const MapPoint here = CurrentSearchPosition();
                m_current.nDistance = CalcApproxDistance(here.x, here.y, static_cast<int32_t>(m_current.pt.x),
                                                         static_cast<int32_t>(m_current.pt.y));
            }
            return 1;
        }
        case kNumKeyword: {
            // A collapsed keyboard comes back on the number keys in the
            // number search.
            const bool reset = (action == 4 && (m_keyboardMode < 0 || m_keyboardMode > 3)) ||
                               (action == 0 && (m_keyboardMode < 0 || m_keyboardMode > 2));
            const int32_t result = SearchChapterBase::OnControlEvent(id, value, action);
            if (reset && NumberMode()) {
                ShowKeyboard(kNumberLayoutKeys);
                if (NvCtrlList* list = List(); list && m_selectedIndex < 0) list->ClearSelection();
            }
            return result;
        }
        default: return SearchChapterBase::OnControlEvent(id, value, action);
    }
}
