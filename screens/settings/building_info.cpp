/*
 * Runs the facility search screen for one building, whose key is handed over through the screen
 * parameters. Typed keys, recent keywords, the sort buttons and the category picker each change
 * the request; every search happens in NewSearch. Update then resets the list, refills it from the
 * search module one page at a time as the scroll moves, and drives the map preview. A row press
 * copies that result into m_selected and shows its details; the panel and the details button turn
 * it into a course point in the screen's role. m_inputMode below 0 marks the details view, and
 * values 0 to 3 mark a keyboard mode.
 */
#include "screens/settings/building_info.h"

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
#include "shell/ui_format.h"
#include "shell/ui_utils.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_list.h"
#include "uikit/ctrl_value.h"

namespace {

constexpr int32_t kPreviewLevel = 13;
// eOrderBy values sent for the plain and the kind sort buttons.
constexpr uint8_t kSortPlainValue = 0;
constexpr uint8_t kSortKindValue = 3;
// Width at which SplitFacilityAddress breaks an address into two lines.
constexpr size_t kAddressLineChars = 13;

// Stops at the first zero or at capacity, whichever comes first, so a buffer filled to capacity
// without a terminator still yields capacity characters.
std::u16string_view Terminated(const char16_t* text, size_t capacity) {
    size_t n = 0;
    while (n < capacity && text[n] != 0) ++n;
    return {text, n};
}

std::u16string OrNoInformation(std::u16string_view text) {
    return text.empty() ? std::u16string(kNoInformation) : std::u16string(text);
}

CModuleSCH* Module() { return CModuleSCH::Instance(); }

std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

// Dark text on the white detail and panel frames.
void StyleDark(NvControl* c, uint8_t size) {
    // A null control is ignored; the colour and size are set for all four control states.
    if (!c) return;
    for (int state = 0; state < 4; ++state) {
        c->SetTextColor(state, 0x10, 0x18, 0x20, false);
        c->SetTextFontSize(state, size, false);
    }
}

}  // namespace

// ---- texts -------------------------------------------------------------------------------

std::u16string FacilityRowText(std::u16string_view name, int8_t floor) {
    // Floor 3 gives the name followed by "[3F] ", floor -2 gives "[B2] ", and floor 0 leaves the
    // name bare.
    if (floor > 0) return FormatWide("%s\\r[%dF] ", Utf8(name).c_str(), static_cast<int>(floor));
    if (floor < 0) return FormatWide("%s\\r[B%d] ", Utf8(name).c_str(), -static_cast<int>(floor));
    return std::u16string(name);
}

std::u16string FacilityPhoneText(uint16_t areaCode, uint32_t number) {
    // A zero area code or number shows no information; area 2 with number 12345678 gives "(02)
    // 1234-5678".
    if (areaCode == 0 || number == 0) return kNoInformation;
    return FormatWide("(0%d) %03d-%04d", static_cast<int>(areaCode), static_cast<int>(number / 10000),
                      static_cast<int>(number % 10000));
}

std::u16string FacilityDistanceText(uint32_t metres) {
    // Under 1000 m the distance is shown in whole metres; 2340 m gives 2.3 km.
    if (metres < 1000) return FormatWide("현위치에서 %dm", static_cast<int>(metres));
    return FormatWide("현위치에서 %.1fkm", metres / 1000.0);
}

void SplitFacilityAddress(std::u16string_view address, std::u16string* line1, std::u16string* line2) {
    std::u16string first, second;
    if (address.empty()) {
        first = kNoInformation;
    } else if (address.size() <= kAddressLineChars) {
        first = address;
    } else {
        size_t cut = kAddressLineChars;
        size_t blanks = 0, third = std::u16string_view::npos;
        for (size_t i = 0; i < address.size(); ++i)
            if (address[i] == u' ' && ++blanks == 3) third = i;
        if (std::count(address.begin(), address.end(), u' ') > 2 && third < kAddressLineChars) cut = third;
        first = address.substr(0, cut);
        second = address.substr(cut);
    }
    if (line1) *line1 = std::move(first);
    if (line2) *line2 = std::move(second);
}

std::u16string FacilityTitle(std::u16string_view building) {
    // Without a building name the title is the generic text alone.
    if (building.empty()) return u"시설물 정보";
    return std::u16string(building) + u" 시설물 정보";
}

// ---- the screen ----------------------------------------------------------------------------

ChapterShowBuildingInfo::ChapterShowBuildingInfo(int32_t chapterId) : BaseChapterBoard(chapterId) {
    // The keyword input is capped at kBuildingKeywordMax characters.
    InitBoard(kBuildingBoardId, 2, 3);
    m_textInput = std::make_unique<NvTextInput>();
    m_textInput->SetMaxLength(kBuildingKeywordMax);
    m_request = SearchRequest{};
    m_lastRequest = SearchRequest{};
    m_selected = SearchResult{};
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // The building key is taken into the request, and the shared field is zeroed, so the handover
    // is used once.
    m_request.dBuildingKey = info->BuildingKey;
    info->BuildingKey = 0;
}

ChapterShowBuildingInfo::~ChapterShowBuildingInfo() = default;

// Null while no board host exists; every accessor and setter below depends on this.
NvControl* ChapterShowBuildingInfo::Control(int32_t id) const {
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

NvCtrlList* ChapterShowBuildingInfo::List() const {
    NvControl* c = Control(building::kList);
    // Null when the control is missing or is of another class, so callers test before use.
    return c && c->IsKindOf(&NvCtrlList::kClass) ? static_cast<NvCtrlList*>(c) : nullptr;
}

NvCtrlListScroll* ChapterShowBuildingInfo::Scroll() const {
    NvControl* c = Control(building::kScroll);
    return c && c->IsKindOf(&NvCtrlListScroll::kClass) ? static_cast<NvCtrlListScroll*>(c) : nullptr;
}

NvCtrlKeyboard* ChapterShowBuildingInfo::Keyboard() const {
    NvControl* c = Control(building::kKeyboard);
    return c && c->IsKindOf(&NvCtrlKeyboard::kClass) ? static_cast<NvCtrlKeyboard*>(c) : nullptr;
}

NvCtrlComboBox* ChapterShowBuildingInfo::KeywordBox() const {
    NvControl* c = Control(building::kKeyword);
    return c && c->IsKindOf(&NvCtrlComboBox::kClass) ? static_cast<NvCtrlComboBox*>(c) : nullptr;
}

// The keyword id is routed to the combo box's inner text field, because the combo itself does not
// show the text.
void ChapterShowBuildingInfo::SetText(int32_t id, std::u16string_view text, bool sub) {
    const std::u16string owned(text);
    if (id == building::kKeyword) {
        if (NvCtrlComboBox* box = KeywordBox())
            if (NvControl* field = box->GetTextControl()) field->SetText(owned.c_str(), sub, true);
        return;
    }
    if (NvControl* c = Control(id)) c->SetText(owned.c_str(), sub, true);
}

void ChapterShowBuildingInfo::Show(int32_t id, bool show) {
    // Missing controls are skipped before BoardHelper is asked to change them.
    if (!Control(id)) return;
    BoardHelper helper;
    helper.ShowControl(id, show ? 1 : 0);
}

void ChapterShowBuildingInfo::ActiveChapter() {
    // The role is read before base activation; role 0 labels the action buttons for direct
    // routing, and other roles for point checking.
    m_role = GetEntryMode();
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    static const char16_t* const kLabels[6] = {u"이름", u"Tel", u"주소", u"위치", u"분류", u"주차"};
    for (int i = 0; i < 6; ++i) {
        SetText(building::kFirstLabel + i, kLabels[i]);
        StyleDark(Control(building::kFirstLabel + i), 18);
    }
    for (int i = 0; i < 7; ++i) StyleDark(Control(building::kFirstValue + i), 20);
    const std::u16string action = m_role == 0 ? u"바로탐색" : u"지점확인";
    if (NvControl* panel = Control(building::kPanel)) {
        if (NvControl* c = NvChildControl(panel, building::kPanelDetailsButton)) c->SetText(u"상세정보", false, true);
        if (NvControl* c = NvChildControl(panel, building::kPanelRouteButton)) c->SetText(action.c_str(), false, true);
        for (int32_t child : {kPanelLevelDown, kPanelLevelUp})
            if (NvControl* c = NvChildControl(panel, child)) c->SetCullFlag(true);
        StylePanelTexts(panel);
    }
    SetText(building::kShowPanel, u"지도보기");
    SetText(building::kUsePoint, action);
    SetText(building::kSortPlain, u"기본순");
    SetText(building::kSortKind, u"업종순");
    // The sort group is rebuilt on every activation and reselects the remembered button.
    m_sortGroup.Clear();
    m_sortGroup.AddById(building::kSortPlain);
    m_sortGroup.AddById(building::kSortKind);
    m_sortGroup.SelectById(m_sortButton, true);
    Show(building::kDetails, false);
    ShowCategory();
    if (NvCtrlList* list = List()) {
        list->SetSubTextMode(true);
        m_rowsVisible = list->RowCount();
        // The page buffer is sized to the list's rows only once. m_rowsVisible is then capped to
        // the buffer, so a later activation with more rows cannot make Refill write past the
        // buffer.
        if (m_page.empty() && m_rowsVisible > 0) m_page.assign(static_cast<size_t>(m_rowsVisible), SearchResult{});
        m_rowsVisible = std::min(m_rowsVisible, static_cast<int32_t>(m_page.size()));
    }
    if (NvCtrlComboBox* box = KeywordBox()) {
        _tagUISTRUCT_DLGINFO info;
        CMgrConfigUIDataDlgInfo::Instance()->GetDlgInfo(kDlgBuildingInfo, &info);
        // The combo box is filled from the dialog's recent keywords, each cut to
        // kBuildingCandidateMax characters.
        box->SetItemCount(info.nRecentTextDataNum);
        for (int i = 0; i < info.nRecentTextDataNum; ++i) {
            const std::u16string text = FitText(DlgInfoRecentText(info, i), kBuildingCandidateMax);
            box->SetItemText(i, text.c_str());
        }
    }
    SetKeywordBox();
    // A new search runs on the first activation, or when any byte of the request differs from the
    // last searched one. For example, the category picker writes a new nSubCode through the
    // pointer set up in the kCategory case.
    if (!m_searchedOnce || std::memcmp(&m_request, &m_lastRequest, sizeof m_request) != 0) {
        ShowKeyboardMode(m_storedKeyboardMode);
        NewSearch();
    } else {
        // Back from the category picker with the same request: the list as
        // it was, its scroll position and the details or the keyboard.
        SetText(building::kKeyword, CountText(m_resultCount), true);
        if (NvCtrlListScroll* scroll = Scroll()) {
            scroll->SetTotalCount(m_resultCount);
            scroll->SetTopIndex(m_topIndex);
        }
        if (m_resultCount > 0) Refill();
        if (NvCtrlList* list = List()) {
            if (m_selectedIndex >= m_topIndex && m_selectedIndex < m_topIndex + m_rowsFilled)
                list->SetCurSel(m_selectedIndex - m_topIndex);
            else
                list->ClearSelection();
        }
        // Outside 0 to 3 means the details were up before leaving, so they are shown again.
        if (m_inputMode < 0 || m_inputMode > 3) ShowDetails();
        else ShowKeyboardMode(m_storedKeyboardMode);
    }
    m_fullRedraw = true;
}

void ChapterShowBuildingInfo::ShowCategory() {
    std::u16string label = u"전체";
    // A zero subcode shows the "all" label without asking the module; the category path is cut to
    // the text after its last arrow.
    if (m_request.nSubCode != 0 && Module()) {
        char16_t parent[32] = {};
        SearchCategoryRow rows[1];
        if (Module()->GetCategoryList(m_request.nSubCode, 1, parent, rows, 0) >= 0 && parent[0] != 0)
            label = FitText(TextAfterLastArrow(Terminated(parent, 32)), 32);
    }
    SetText(building::kCategory, label);
}

void ChapterShowBuildingInfo::SetKeywordBox() {
    NvCtrlComboBox* box = KeywordBox();
    NvControl* field = box ? box->GetTextControl() : nullptr;
    if (!field) return;
    // An empty input leaves the field's text alone, so a result count shown there stays.
    if (m_textInput->GetLength() > 0) field->SetText(m_textInput->GetDisplayText(), false, true);
    field->SetCaretEnable(true);
    field->SetCaretIndex(static_cast<uint16_t>(m_textInput->GetCaretPos()), true);
}

void ChapterShowBuildingInfo::ApplyKeyword() {
    // At most 18 characters go into the request, and the field always ends
    // with its terminator.
    const std::u16string text = FitText(m_textInput->GetDisplayText(), kBuildingKeywordMax);
    // The whole array is zeroed first, so a shorter keyword leaves nothing from a longer one
    // behind.
    std::fill(std::begin(m_request.szKeyword), std::end(m_request.szKeyword), u'\0');
    std::copy(text.begin(), text.end(), m_request.szKeyword);
    m_request.reserved96 = 0;
    // The centre is cleared here; NewSearch fills it with the current position.
    m_request.ptCenter = {};
}

void ChapterShowBuildingInfo::NewSearch() {
    const MapPoint here = CurrentSearchPosition();
    // The position is stamped before the copy, so m_lastRequest matches what was sent to the
    // module.
    m_request.ptCenter = {static_cast<uint32_t>(here.x), static_cast<uint32_t>(here.y)};
    m_lastRequest = m_request;
    m_searchedOnce = true;
    int count = 0;
    if (Module()) Module()->SearchBuildingFacilities(m_request, &count);
    // A negative count from the module is treated as zero results.
    m_resultCount = std::max(count, 0);
    // The list reset is left to the next Update, which sees this flag.
    m_newSearch = true;
    m_selectedIndex = -1;
    DebugTrace(2, "[BUILDING] keyword \"%s\" category %u order %d: %d facilities\n",
               Utf8(Terminated(m_request.szKeyword, kSchKeywordChars)).c_str(), m_request.nSubCode,
               static_cast<int>(m_request.eOrderBy), m_resultCount);
}

// Fetches up to m_rowsVisible results starting at m_topIndex into m_page. The rows count only when
// the module returns 1, and the count is clamped to 0..m_rowsVisible. Rows are cleared first, so a
// failed fetch leaves an empty page.
void ChapterShowBuildingInfo::Refill() {
    SetText(building::kKeyword, CountText(m_resultCount), true);
    NvCtrlList* list = List();
    std::fill(m_page.begin(), m_page.end(), SearchResult{});
    m_rowsFilled = 0;
    if (Module() && m_resultCount > 0 && !m_page.empty()) {
        int got = 0;
        if (Module()->GetBuildingFacilities(m_topIndex, m_rowsVisible, &got, m_page.data()) == 1)
            m_rowsFilled = std::clamp(got, 0, m_rowsVisible);
    }
    if (!list) return;
    list->ClearRows();
    list->SetRowAttr(0x07);
    std::string names;
    // Rows are also bounded by the list's own row count.
    for (int row = 0; row < m_rowsFilled && row < list->RowCount(); ++row) {
        const SearchResult& r = m_page[static_cast<size_t>(row)];
        const std::u16string_view name = Terminated(r.szName, kSchNameChars);
        const std::u16string main = FacilityRowText(name, static_cast<int8_t>(r.cFloor));
        std::u16string sub;
        FormatPointNameWithDistance(0, name, Terminated(r.szAddress, kSchAddressChars),
                                    static_cast<int32_t>(std::min<uint32_t>(r.nDistance, INT32_MAX)), sub);
        list->SetRowText(row, main.c_str(), false, false);
        list->SetRowText(row, sub.c_str(), true, false);
        list->SetRowIconRsc(row, 0, kNoSymbolImage, false);
        list->SetRowIconPos(row, 0, 6, 15, false);
        // The title comes from the first row's building name, once per screen object, since
        // nothing here resets m_titleSet.
        if (!m_titleSet) {
            m_title = FacilityTitle(Terminated(r.szBuilding, kSchNameChars));
            m_titleSet = true;
        }
        // Builds the trace text as name@floor entries joined by "|".
        names += (row ? "|" : "") + Utf8(name) + "@" + std::to_string(static_cast<int8_t>(r.cFloor));
    }
    SetText(building::kTitle, m_titleSet ? m_title : FacilityTitle({}));
    // With no rows, the list selection and the chosen index are both dropped.
    if (m_rowsFilled == 0) {
        list->ClearSelection();
        m_selectedIndex = -1;
    }
    list->SetUpdateFlag(true);
    DebugTrace(2, "[BUILDING] rows from %d: %s\n", m_topIndex, names.c_str());
}

void ChapterShowBuildingInfo::Update() {
    NvCtrlListScroll* scroll = Scroll();
    // A new search always restarts at the top of the list with the scroll reset to the new total.
    if (m_newSearch) {
        m_newSearch = false;
        m_topIndex = 0;
        m_rowsFilled = 0;
        if (scroll) {
            scroll->SetTotalCount(m_resultCount);
            scroll->SetTopIndex(0);
        }
        m_lastScrollTop = 0;
        Refill();
        m_fullRedraw = true;
    } else if (scroll && scroll->GetTopIndex() != m_lastScrollTop) {
        m_lastScrollTop = scroll->GetTopIndex();
        m_topIndex = m_lastScrollTop;
        Refill();
        if (NvCtrlList* list = List()) {
            if (m_selectedIndex >= m_topIndex && m_selectedIndex < m_topIndex + m_rowsFilled)
                list->SetCurSel(m_selectedIndex - m_topIndex);
            else
                list->ClearSelection();
        }
    }
    if (m_preview.GetState() != SearchMapPreview::kIdle) {
        // The preview gets the facility point and its entry point.
        const MapPoint centre{static_cast<int32_t>(m_selected.pt.x), static_cast<int32_t>(m_selected.pt.y)};
        const MapPoint second{static_cast<int32_t>(m_selected.ptEntry.x), static_cast<int32_t>(m_selected.ptEntry.y)};
        const int step = m_preview.Run(building::kPanel, centre, second, kPreviewLevel);
        // While the preview reports busy the panel is left alone; once it reports any other state,
        // the distance and phone text is written, and kNoMap adds the no-map note.
        if (step != SearchMapPreview::kBusy) {
            if (NvControl* panel = Control(building::kPanel)) {
                std::u16string detail;
                FormatDistanceAndPhone(m_selected, detail);
                if (NvControl* c = NvChildControl(panel, kPanelDetail)) c->SetText(detail.c_str(), false, true);
                if (NvControl* c = NvChildControl(panel, kPanelNote))
                    c->SetText(step == SearchMapPreview::kNoMap ? u"지도를 표시할 수 없습니다" : u"", false, true);
                panel->SetUpdateFlag(true);
            }
            m_fullRedraw = true;
        }
    }
    BaseChapterBoard::Update();
}

void ChapterShowBuildingInfo::ShowKeyboardMode(int mode) {
    // Modes are clamped to 0..3 and remembered for the next activation.
    m_storedKeyboardMode = std::clamp(mode, 0, 3);
    Show(building::kDetails, false);
    for (int i = 0; i < 6; ++i) Show(building::kFirstLabel + i, false);
    for (int i = 0; i < 7; ++i) Show(building::kFirstValue + i, false);
    Show(building::kShowPanel, false);
    Show(building::kUsePoint, false);
    Show(building::kPanel, false);
    // The preview stops whenever the keyboard takes over.
    m_preview.Stop();
    if (NvCtrlKeyboard* kb = Keyboard()) {
        kb->SetMode(m_storedKeyboardMode, true);
        kb->SetUpdateFlag(true);
    }
    m_fullRedraw = true;
}

void ChapterShowBuildingInfo::ShowDetails() {
    // The keyboard keeps only its special keys while the details are up.
    if (NvCtrlKeyboard* kb = Keyboard()) kb->ShowSpecialKeyOnly(true);
    Show(building::kPanel, false);
    m_preview.Stop();
    Show(building::kDetails, true);
    for (int i = 0; i < 6; ++i) Show(building::kFirstLabel + i, true);
    for (int i = 0; i < 7; ++i) Show(building::kFirstValue + i, true);
    Show(building::kShowPanel, true);
    Show(building::kUsePoint, true);
    const SearchResult& r = m_selected;
    std::u16string line1, line2;
    SplitFacilityAddress(Terminated(r.szAddress, kSchAddressChars), &line1, &line2);
    const std::u16string values[7] = {
        OrNoInformation(Terminated(r.szName, kSchNameChars)),
        FacilityPhoneText(r.wTelArea, r.uTelNumber),
        line1,
        line2,
        FacilityDistanceText(r.nDistance),
        OrNoInformation(Terminated(r.szCateName, kSchCateNameChars)),
        // The search data keeps no parking text for a facility.
        std::u16string(kNoInformation),
    };
    for (int i = 0; i < 7; ++i) SetText(building::kFirstValue + i, values[i]);
    m_fullRedraw = true;
}

void ChapterShowBuildingInfo::ShowPanel() {
    Show(building::kDetails, false);
    for (int i = 0; i < 6; ++i) Show(building::kFirstLabel + i, false);
    for (int i = 0; i < 7; ++i) Show(building::kFirstValue + i, false);
    Show(building::kShowPanel, false);
    Show(building::kUsePoint, false);
    Show(building::kPanel, true);
    // Refresh restarts the preview, and Update then drives it to completion.
    m_preview.Refresh();
    m_fullRedraw = true;
}

void ChapterShowBuildingInfo::RememberKeyword() {
    ::RememberKeyword(kDlgBuildingInfo, Terminated(m_request.szKeyword, kSchKeywordChars));
}

void ChapterShowBuildingInfo::UseAsCoursePoint(const char* from) {
    // Without a chosen row nothing happens, and the keyword is not remembered either.
    if (m_selectedIndex < 0) return;
    DebugTrace(2, "[BUILDING] course point from the %s in role %d\n", from, m_role);
    RememberKeyword();
    RouteToPlace(m_selected, Terminated(m_selected.szName, kSchNameChars), m_role);
}

// Returns 1 for every event handled here and 0 for any other id.
int32_t ChapterShowBuildingInfo::OnControlEvent(int32_t id, int32_t value, int32_t action) {
    switch (id) {
        case building::kKeyword: {
            NvCtrlComboBox* box = KeywordBox();
            // Action 4 with an index inside the combo's items picks a recent keyword, puts the
            // caret at its end and searches. If the details were up, it first returns to the
            // keyboard.
            if (action == 4 && box && value >= 0 && value < box->GetItemCount()) {
                m_textInput->SetText(FitText(box->GetItemText(value), kBuildingKeywordMax).c_str());
                m_textInput->SetCaretPos(m_textInput->GetLength());
                SetKeywordBox();
                ApplyKeyword();
                if (m_inputMode < 0 || m_inputMode > 3) {
                    m_inputMode = 0;
                    ShowKeyboardMode(m_storedKeyboardMode);
                    if (NvCtrlList* list = List()) list->ClearSelection();
                    m_selectedIndex = -1;
                }
                NewSearch();
            } else if (action == 0) {
                if (box)
                    if (NvControl* field = box->GetTextControl()) m_textInput->SetCaretPos(field->GetCaretIndex());
                if (m_inputMode < 0 || m_inputMode > 2) {
                    m_inputMode = 0;
                    ShowKeyboardMode(m_storedKeyboardMode);
                    if (NvCtrlList* list = List()) list->ClearSelection();
                    m_selectedIndex = -1;
                }
            }
            return 1;
        }
        case building::kList:
            // An empty row chooses nothing; the choice stays.
            if (action < 0 || action >= m_rowsFilled) return 1;
            // The chosen index is absolute, so top 20 and row 3 give 23. The row is copied, so a
            // later refill does not change the details, and -1 marks the details view.
            m_selectedIndex = m_topIndex + action;
            m_selected = m_page[static_cast<size_t>(action)];
            m_inputMode = -1;
            ShowDetails();
            return 1;
        case building::kBackEvent:
            ChapterManager::PostChapterEvent(90);
            return 1;
        case building::kKeyboard:
            // Actions 1 to 4 select keyboard modes 0 to 3 and drop the choice.
            if (action >= 1 && action <= 4) {
                m_inputMode = action - 1;
                ShowKeyboardMode(m_inputMode);
                if (NvCtrlList* list = List()) list->ClearSelection();
                m_selectedIndex = -1;
                return 1;
            }
            if (action == kKeyboardActionKey) {
                // Every key typed searches again.
                m_textInput->PressKey(value);
                // The keyword control's SetText is routed to the combo box's text field.
                SetText(building::kKeyword, m_textInput->GetDisplayText());
                SetKeywordBox();
                ApplyKeyword();
                NewSearch();
            }
            return 1;
        case building::kSortPlain:
        case building::kSortKind:
            // The button is remembered, so ActiveChapter reselects it after returning.
            m_sortButton = id;
            m_sortGroup.SelectById(id, true);
            m_request.eOrderBy = id == building::kSortPlain ? kSortPlainValue : kSortKindValue;
            NewSearch();
            m_fullRedraw = true;
            return 1;
        case building::kCategory: {
            // The pick request is reset, and its result pointer is aimed at m_request.nSubCode, so
            // the picker writes the new category straight into the request. ActiveChapter then
            // sees the request differ and searches again.
            CMgrConfigUIInfo::CategoryPickRequest& pick = CMgrConfigUIInfo::Instance()->m_CategoryPick;
            pick = CMgrConfigUIInfo::CategoryPickRequest{};
            pick.pFirstResult = &m_request.nSubCode;
            ChapterManager::PostChapterEvent(kEventCategoryPicker);
            return 1;
        }
        case building::kPanel:
            if (action == building::kPanelDetailsButton) {
                // The keyword is remembered before the details come back.
                RememberKeyword();
                ShowDetails();
            } else if (action == building::kPanelRouteButton) {
                // The same course point as control 32, in the screen's role.
                UseAsCoursePoint("map panel");
            }
            return 1;
        case building::kShowPanel:
            // The panel needs a chosen row; otherwise the press is consumed and nothing changes.
            if (m_selectedIndex >= 0) ShowPanel();
            return 1;
        case building::kUsePoint:
            UseAsCoursePoint("details");
            return 1;
        default: break;
    }
    return 0;
}
