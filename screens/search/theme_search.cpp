/*
 * Runs the theme search screen, including its around-a-place and course-list forms. On its first
 * activation the screen builds a request from the handed-over theme. Later activations search
 * again whenever the request differs from the one last sent, and otherwise restore the list as it
 * was. Update polls the module for the result count and pages, runs one map-preview step for the
 * chosen row, and draws the board. Choosing a place previews it. Choosing a course item reads its
 * stops and previews the whole course. The panel then shows the place on the map, opens the
 * course, or routes to the place or to every stop. Option radios, the area picker, recent keywords
 * and key presses each change the request and start a new search. The course-list form takes all
 * its rows in one call and pages them itself.
 */
#include "screens/search/theme_search.h"

#include <algorithm>
#include <cstring>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "screens/search/keyword_list_parts.h"
#include "screens/search/number_search.h"
#include "screens/search/search_chapter.h"
#include "search/module_sch.h"
#include "search/theme_search.h"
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

// Set on the list before each fill, ahead of the per-row icons.
constexpr uint16_t kRowIconAttr = 0x07;
// Shown in the panel's note when the preview ends with kNoMap; a shown picture sets the note to
// empty.
constexpr char16_t kNoMapNote[] = u"지도를 표시할 수 없습니다";

// The view ends at the first zero or at capacity, so a full buffer with no terminator is never
// read past its end.
std::u16string_view Terminated(const char16_t* text, size_t capacity) {
    size_t n = 0;
    while (n < capacity && text[n] != 0) ++n;
    return {text, n};
}

// Compares the whole struct byte by byte, keyword buffer included. ActiveChapter uses it to decide
// whether the request changed since it was last sent.
bool SameRequest(const SearchRequest& a, const SearchRequest& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

CModuleSCH* Module() { return CModuleSCH::Instance(); }

std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

}  // namespace

// ---- option groups -------------------------------------------------------------------------

const ThemeOptionGroup kThemeOptions[kThemeOptionGroups] = {
    {22, 30, 32, 3, {0, 1, 2}},
    {23, 35, 37, 5, {0, 1000, 5000, 10000, 20000}},
    {24, 42, 44, 6, {0, 2, 8, 4, 1, 16}},
    {25, 50, 52, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {26, 62, 64, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
    {27, 72, 74, 5, {0, 2, 1, 3, 4}},
    {28, 79, 81, 5, {0, 1, 2, 4, 8}},
};

// The group index picks the request field, in the same order as kThemeOptions. Any other group
// reads as 0.
uint32_t ThemeOptionValue(const SearchRequest& request, int group) {
    switch (group) {
        case 0: return request.eOrderBy;
        case 1: return request.nRadius;
        case 2: return request.wThemeMask2;
        case 3: return request.wThemeKind2;
        case 4: return request.wThemeKind;
        case 5: return request.wThemeClass;
        case 6: return request.wThemeMask;
        default: return 0;
    }
}

// Order is stored in 8 bits and the mask, kind and class fields in 16 bits; the radius is stored
// whole.
void SetThemeOptionValue(SearchRequest& request, int group, uint32_t value) {
    const uint16_t word = static_cast<uint16_t>(value);
    switch (group) {
        case 0: request.eOrderBy = static_cast<uint8_t>(value); break;
        case 1: request.nRadius = value; break;
        case 2: request.wThemeMask2 = word; break;
        case 3: request.wThemeKind2 = word; break;
        case 4: request.wThemeKind = word; break;
        case 5: request.wThemeClass = word; break;
        case 6: request.wThemeMask = word; break;
        default: break;
    }
}

// Looks the request's value up in the group's values. For group 1 with radius 5000, index 2 gives
// radio 35 + 2 = 37. A value missing from the table selects the group's first radio, and an
// unknown group gives -1.
int32_t ThemeOptionRadio(const SearchRequest& request, int group) {
    if (group < 0 || group >= kThemeOptionGroups) return -1;
    const ThemeOptionGroup& g = kThemeOptions[group];
    const uint32_t value = ThemeOptionValue(request, group);
    for (int i = 0; i < g.count; ++i)
        if (g.values[i] == value) return g.firstRadio + i;
    return g.firstRadio;
}

// ---- shared parts ----------------------------------------------------------------------------

int32_t ThemeRowIcon(uint8_t flags) {
    // The first set bit, checked in the order 1, 2, 8, 4, 16, picks the icon. Flags 6 give the
    // bit-2 icon 1130, and no flag gives 1132.
    if (flags & 1) return 1128;
    if (flags & 2) return 1130;
    if (flags & 8) return 1129;
    if (flags & 4) return 1131;
    if (flags & 16) return 1133;
    return 1132;
}

std::u16string_view ThemeRowName(const SearchThemeRow& row) { return Terminated(row.szName, kSchNameChars); }

// Stores the row's position as the around centre and its fitted name in a zeroed buffer; these are
// the values ActiveChapter reads when it runs as kChapterSchByThemeAround.
void OpenThemesAround(const SearchThemeRow& row) {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    info->ThemeAroundCentre = {static_cast<int32_t>(row.pt.x), static_cast<int32_t>(row.pt.y)};
    std::fill(std::begin(info->m_szThemeName), std::end(info->m_szThemeName), u'\0');
    const std::u16string name = FitText(ThemeRowName(row), CMgrConfigUIInfo::kThemeNameUnits - 1);
    std::copy(name.begin(), name.end(), info->m_szThemeName);
    ChapterManager::PostChapterEvent(kEventThemeAround);
}

// The pending theme is reset to a blank record first, so only its id and position come from the
// row.
void OpenOwnThemeOf(const SearchThemeRow& row) {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    info->PendingMyTheme = _tagUISTRUCT_MYTHEME{};
    info->PendingMyThemeIndex = 0;
    info->PendingMyTheme.nThemeID = static_cast<int32_t>(row.nThemeKey);
    info->PendingMyTheme.PosInfo =
        MakeCoursePos(static_cast<int32_t>(row.pt.x), static_cast<int32_t>(row.pt.y), ThemeRowName(row)).PosInfo;
    ChapterManager::PostChapterEvent(kEventOwnTheme);
}

// Photos start at index 0 of the row's record.
void OpenThemePhotosOf(const SearchThemeRow& row) {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    info->PhotoRecordId = row.nThemeKey;
    info->PhotoIndex = 0;
    ChapterManager::PostChapterEvent(kEventThemePhotos);
}

// Builds the address followed by the distance. For example, 850 gives "[850m]" and 12345 gives
// "[12.3km]".
std::u16string ThemeRowSubText(const SearchThemeRow& row) {
    std::u16string out(Terminated(row.szAddress, kSchAddressChars));
    out += row.nDistance < 1000 ? FormatWide("\\r[%dm]", static_cast<int>(row.nDistance))
                                : FormatWide("\\r[%.1fkm]", row.nDistance / 1000.0);
    return out;
}

// The whole keyword buffer is zeroed before the fitted text is copied, so no characters of a
// longer earlier keyword remain.
void SetThemeKeyword(SearchRequest& request, std::u16string_view text) {
    const std::u16string fitted = FitText(text, kThemeKeywordMax);
    std::fill(std::begin(request.szKeyword), std::end(request.szKeyword), u'\0');
    std::copy(fitted.begin(), fitted.end(), request.szKeyword);
}

// Turns up to kCourseSlots stops into course positions, and the first stop is also the start. A
// count of 0 or a null list gives an empty body. RunPreview uses it as the preview course.
_tagUISTRUCT_COURSEINFO CourseOfStops(const SearchThemeRow* stops, int count) {
    _tagUISTRUCT_COURSEINFO body;
    const int n = std::clamp(count, 0, kCourseSlots);
    for (int i = 0; i < n && stops; ++i)
        body.lCoursePosInfo[i] = MakeCoursePos(static_cast<int32_t>(stops[i].pt.x), static_cast<int32_t>(stops[i].pt.y),
                                               ThemeRowName(stops[i]));
    if (n > 0) body.lStartPosInfo = body.lCoursePosInfo[0];
    return body;
}

// The plan fits only when the stops fit in the free slots. Inside the held points, and below
// kCourseSlotGoal, stops go into consecutive slots from insertionIndex; for example, held 3 with
// index 1 and two stops gives slots 1 and 2. Anywhere else every slot is -1, meaning append.
WholeCoursePlan PlanWholeCourse(int insertionIndex, int held, int count) {
    WholeCoursePlan plan;
    held = std::clamp(held, 0, kCourseSlots);
    count = std::max(count, 0);
    plan.fits = count <= kCourseSlots - held;
    if (!plan.fits) return plan;
    const bool append = insertionIndex < 0 || insertionIndex >= held || insertionIndex >= kCourseSlotGoal;
    for (int k = 0; k < count; ++k) plan.slots.push_back(append ? -1 : insertionIndex + k);
    return plan;
}

// Works on a copy of the current course and returns 1 on success and 0 otherwise. Only a complete
// copy is assigned back, so a refusal leaves the current course untouched.
int RouteWholeCourse(const SearchThemeRow* stops, int count, int32_t pointRole) {
    if (!stops || count <= 0) return 0;
    CMgrConfigUIInfoCourseCurrent* current = CMgrConfigUIInfoCourseCurrent::Instance();
    bool keep = false;
    // Only a nonzero role asks whether to keep the present points. Role 0 always starts from an
    // empty course.
    if (pointRole != 0) keep = ShowChapterMessageBox(4, kKeepViaQuestion, 5000) == kMsgResultYes;
    CMgrConfigUIInfoCourse work;
    work.AssignFrom(*current);
    if (!keep) work.Reset();
    // Counted after any reset, so room is measured against the points that will remain.
    const int held = work.GetValidPointCount(0, 1);
    const int insertion = CMgrConfigUIInfo::Instance()->m_nSelectIndex;
    const WholeCoursePlan plan = PlanWholeCourse(insertion, held, count);
    if (!plan.fits) {
        DebugTrace(2, "[SEARCH] whole course of %d stops does not fit beside %d points\n", count, held);
        ShowChapterMessageBox(1, kCourseTooLong, 5000);
        return 0;
    }
    for (int k = 0; k < count; ++k) {
        const SearchThemeRow& s = stops[k];
        const _tagUISTRUCT_COURSEPOS pos = MakeCoursePos(static_cast<int32_t>(s.pt.x), static_cast<int32_t>(s.pt.y),
                                                         ThemeRowName(s), 0, 1);
        const int slot = plan.slots[static_cast<size_t>(k)];
        // A slot of -1 appends the stop as a via point. Otherwise the stop is inserted at its own
        // slot, and the consecutive slots keep the stops in their order.
        const bool ok = slot < 0 ? work.AddViaPoint(pos, 1) >= 0 : work.InsertPoint(slot, pos) == 1;
        if (!ok) {
            // Room was counted first: a refusal here leaves the course as
            // it was rather than half filled.
            ShowChapterMessageBox(1, kCourseTooLong, 5000);
            return 0;
        }
    }
    work.Body().bGoalUserPos = 1;
    current->Assign(work.Body());
    current->m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeWholeCourse;
    std::string names;
    // The joined point names only feed the trace line.
    for (int slot = 0; slot < kCourseSlots; ++slot) {
        _tagUISTRUCT_COURSEPOS p;
        if (current->GetPoint(slot, &p) == 1) names += (names.empty() ? "" : "|") + Utf8(CoursePosName(p));
    }
    DebugTrace(2, "[SEARCH] whole course routed (role %d, %s): %d points: %s\n", pointRole, keep ? "kept" : "new",
               current->GetValidPointCount(0, 1), names.c_str());
    ChapterManager::PostChapterEvent(pointRole != 0 ? kEventRoutePointList : kEventRouteProgress);
    return 1;
}

// Finds the entry whose code is themeCode in the module's list for that code with mode 0. It runs
// that entry's item search and returns the record of item itemNumber's key. The result is -1 with
// no module, code 0, a negative item, a code not listed or an unreadable item.
int ThemeCourseListRecord(uint32_t themeCode, int itemNumber) {
    CModuleSCH* module = Module();
    if (!module || themeCode == 0 || itemNumber < 0) return -1;
    std::vector<ThemeCateRecord> rows(100);
    ThemeCateRecord parent;
    const int n = module->GetThemeList(themeCode, 0, &parent, rows.data(), 100);
    for (int i = 0; i < n; ++i) {
        if (rows[static_cast<size_t>(i)].code != themeCode) continue;
        // Must run before GetThemeItemInfo so that the item number counts among this entry's
        // items. Its count is not checked here; GetThemeItemInfo's result guards the read.
        module->SearchThemeItems(rows[static_cast<size_t>(i)]);
        SearchThemeRow item;
        if (module->GetThemeItemInfo(itemNumber, &item) != 1) return -1;
        return module->GetThemeRecordOfKey(item.nThemeKey);
    }
    return -1;
}

// ---- the screen --------------------------------------------------------------------------------

ChapterSchByTheme::ChapterSchByTheme(int32_t chapterId)
    : BaseChapterBoard(chapterId),
      m_textInput(std::make_unique<NvTextInput>()),
      m_page(kThemeRowsPerPage),
      m_courseStops(kThemeCourseRowsMax) {
    InitBoard(kThemeSearchBoard, 2, 3);
    // The same limit SetThemeKeyword fits the request's keyword to.
    m_textInput->SetMaxLength(kThemeKeywordMax);
}

ChapterSchByTheme::~ChapterSchByTheme() = default;

NvControl* ChapterSchByTheme::Control(int32_t id) const {
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

// Each accessor returns null when the control is missing or of another kind, so callers check
// before use.
NvCtrlList* ChapterSchByTheme::List() const {
    NvControl* c = Control(kThList);
    return c && c->IsKindOf(&NvCtrlList::kClass) ? static_cast<NvCtrlList*>(c) : nullptr;
}

NvCtrlListScroll* ChapterSchByTheme::Scroll() const {
    NvControl* c = Control(kThScroll);
    return c && c->IsKindOf(&NvCtrlListScroll::kClass) ? static_cast<NvCtrlListScroll*>(c) : nullptr;
}

NvCtrlKeyboard* ChapterSchByTheme::Keyboard() const {
    NvControl* c = Control(kThKeyboard);
    return c && c->IsKindOf(&NvCtrlKeyboard::kClass) ? static_cast<NvCtrlKeyboard*>(c) : nullptr;
}

NvCtrlComboBox* ChapterSchByTheme::KeywordBox() const {
    NvControl* c = Control(kThKeyword);
    return c && c->IsKindOf(&NvCtrlComboBox::kClass) ? static_cast<NvCtrlComboBox*>(c) : nullptr;
}

// The keyword id writes into the combo box's text field rather than the box itself. The owned copy
// gives SetText a terminated string.
void ChapterSchByTheme::SetText(int32_t id, std::u16string_view text, bool sub) {
    const std::u16string owned(text);
    if (id == kThKeyword) {
        if (NvCtrlComboBox* box = KeywordBox())
            if (NvControl* field = box->GetTextControl()) field->SetText(owned.c_str(), sub, true);
        return;
    }
    if (NvControl* c = Control(id)) c->SetText(owned.c_str(), sub, true);
}

// The around form puts a fixed prefix before the theme name.
std::u16string ChapterSchByTheme::Title() const {
    if (m_chapterId == kChapterSchByThemeAround) return u"테마주변검색-" + m_themeName;
    return m_themeName;
}

// Area code 0, or a failed name lookup, gives a fixed label. Otherwise the text after the first
// '>' is used when something follows it, fitted to 32 units: "A>B" gives "B", "A>B>C" gives "B>C",
// and "A>" stays whole.
std::u16string ChapterSchByTheme::AreaLabel() const {
    if (m_request.uAreaCode == 0) return u"전국";
    char16_t name[64] = {};
    if (!Module() || Module()->GetAreaName(m_request.uAreaCode, name, 0) <= 0) return u"전국";
    const std::u16string_view text = Terminated(name, 64);
    const size_t arrow = text.find(u'>');
    return FitText(arrow == std::u16string_view::npos || arrow + 1 >= text.size() ? text : text.substr(arrow + 1), 32);
}

// ---- activation ------------------------------------------------------------------------------------

void ChapterSchByTheme::ActiveChapter() {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // Built on the first activation only. The request is centred on the current position with the
    // handed-over theme code. The around form instead takes the handed-over centre, the fixed
    // radius and no theme code. The course-list form selects the record of the handed-over item.
    if (!m_init) {
        m_init = true;
        m_keyboardMode = 3;
        m_request = SearchRequest{};
        m_request.SearchKindID = kSearchKindTheme;
        const MapPoint here = CurrentSearchPosition();
        m_request.ptCenter = {static_cast<uint32_t>(here.x), static_cast<uint32_t>(here.y)};
        m_request.nSubCode = static_cast<uint32_t>(info->m_nThemeCode);
        m_themeName = std::u16string(Terminated(info->m_szThemeName, CMgrConfigUIInfo::kThemeNameUnits));
        if (m_chapterId == kChapterSchByThemeAround) {
            m_request.SearchKindID = kSearchKindTheme2;
            m_request.ptCenter = {static_cast<uint32_t>(info->ThemeAroundCentre.x),
                                  static_cast<uint32_t>(info->ThemeAroundCentre.y)};
            m_request.nRadius = kThemeAroundRadius;
            m_request.nSubCode = 0;
        } else if (m_chapterId == kChapterSchByThemeCourseList) {
            const int record = ThemeCourseListRecord(m_request.nSubCode, info->m_nThemeWords[0]);
            // No such list: a record number past every record lists nothing.
            m_request.nOption = record < 0 ? UINT32_MAX : static_cast<uint32_t>(record);
        }
        // m_sent matches the new request, so only m_sentOnce being false forces the first search.
        m_sent = m_request;
    }
    // Read on each activation, since the entry mode decides the route button's caption and the
    // point role used for routing.
    m_pointRole = GetEntryMode();
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    SetText(kThTitle, Title());
    if (NvControl* panel = Control(kThPanel)) {
        StylePanelTexts(panel);
        if (NvControl* show = NvChildControl(panel, kPanelShow)) show->SetText(u"지도보기", false, true);
        if (NvControl* open = NvChildControl(panel, kPanelAction)) open->SetText(u"코스열기", false, true);
    }
    if (NvCtrlComboBox* box = KeywordBox()) {
        _tagUISTRUCT_DLGINFO dlg;
        CMgrConfigUIDataDlgInfo::Instance()->GetDlgInfo(kDlgSearchTheme, &dlg);
        box->SetItemCount(dlg.nRecentTextDataNum);
        for (int i = 0; i < dlg.nRecentTextDataNum; ++i) {
            const std::u16string text(DlgInfoRecentText(dlg, i));
            box->SetItemText(i, text.c_str());
        }
    }
    ShowKeyword();
    NvCtrlList* list = List();
    if (list) list->SetSubTextMode(true);
    // Limited both to the list's rows and to the page buffer, which holds kThemeRowsPerPage
    // results.
    m_rowsPerPage = list ? std::clamp(list->RowCount(), 0, kThemeRowsPerPage) : kThemeRowsPerPage;
    // Each group's radios are rebuilt and the one matching the request is selected. Its caption is
    // copied to the group's button, so the buttons show the current options.
    for (int g = 0; g < kThemeOptionGroups; ++g) {
        const ThemeOptionGroup& group = kThemeOptions[g];
        m_groups[g].Clear();
        for (int i = 0; i < group.count; ++i) m_groups[g].AddById(group.firstRadio + i);
        const int32_t radio = ThemeOptionRadio(m_request, g);
        m_groups[g].SelectById(radio, true);
        if (NvControl* c = Control(radio)) SetText(group.button, c->GetText(false) ? c->GetText(false) : u"");
    }
    SetText(kThArea, AreaLabel());
    SetPlaceButtons(false);
    UpdatePanelButtons();
    // The around form hides the around button and disables the area button, since its request is
    // centred on the handed-over place.
    if (m_chapterId == kChapterSchByThemeAround) {
        BoardHelper().ShowControl(kThAround, 0);
        if (NvControl* area = Control(kThArea)) NvSetControlDisable(area, true, true);
    }
    // A request that differs from the last one sent, for example one whose area code changed while
    // another screen was up, or one never sent, starts a new search on the first page. Otherwise
    // the kept count, page, selection and keyboard or map panel come back.
    if (!SameRequest(m_request, m_sent) || !m_sentOnce) {
        if (m_keyboardMode < 0) m_keyboardMode = 0;
        ShowKeyboard(m_keyboardMode);
        if (list) list->ClearSelection();
        m_selected = -1;
        StartNewSearch();
    } else {
        SetText(kThKeyword, CountText(m_total), true);
        if (NvCtrlListScroll* scroll = Scroll()) {
            scroll->SetTotalCount(m_total);
            scroll->SetTopIndex(m_top);
        }
        if (m_total > 0) {
            FillRows();
            if (list) {
                if (m_selected >= m_top && m_selected < m_top + RowsShown()) list->SetCurSel(m_selected - m_top);
                else list->ClearSelection();
            }
            SetPlaceButtons(m_selected >= 0 && !m_courseFlag);
        }
        // Modes 0..3 are keyboard layouts. -1 means the map panel was up, so its preview is
        // started again.
        if (m_keyboardMode >= 0 && m_keyboardMode <= 3) {
            ShowKeyboard(m_keyboardMode);
        } else {
            ReduceKeyboard();
            m_preview.Refresh();
        }
    }
    m_fullRedraw = true;
}

void ChapterSchByTheme::DeActiveChapter() {
    // The layout is kept only while the keyboard is up without its special keys, so the next
    // activation shows the same layout.
    if (NvCtrlKeyboard* kb = Keyboard(); kb && m_keyboardMode >= 0 && !kb->SpecialKeyShowing())
        m_keyboardMode = kb->Group();
    // Cleared so that course frames drawn elsewhere no longer show this screen's stops.
    ClearSearchPreviewCourse();
    BaseChapterBoard::DeActiveChapter();
}

void ChapterSchByTheme::ShowKeyword() {
    NvCtrlComboBox* box = KeywordBox();
    NvControl* field = box ? box->GetTextControl() : nullptr;
    if (!field) return;
    field->SetText(m_textInput->GetDisplayText(), false, true);
    field->SetCaretEnable(true);
    // The caret is put at the end of the entered text.
    field->SetCaretIndex(static_cast<uint16_t>(m_textInput->GetLength()), true);
}

void ChapterSchByTheme::ShowKeyboard(int layout) {
    // The layout is clamped to 0..3, and the preview is stopped while the keyboard is up.
    m_keyboardMode = std::clamp(layout, 0, 3);
    m_preview.Stop();
    ShowListKeyboard(kThKeyboard, kThPanel, m_keyboardMode);
    m_fullRedraw = true;
}

void ChapterSchByTheme::ReduceKeyboard() {
    // -1 marks the map panel as shown; ActiveChapter and the keyword handlers test for it.
    m_keyboardMode = -1;
    ShowListMapPanel(kThKeyboard, kThPanel);
    m_fullRedraw = true;
}

void ChapterSchByTheme::SetPlaceButtons(bool enabled) {
    for (int32_t id : {kThAround, kThOwnTheme, kThPhoto})
        if (NvControl* c = Control(id)) NvSetControlDisable(c, !enabled, true);
}

// The around, own-theme and photo buttons work only for a chosen place. A course culls the show
// button and a place culls the open button. The route button's caption depends on course or place
// and on whether the point role is 0.
void ChapterSchByTheme::UpdatePanelButtons() {
    NvControl* panel = Control(kThPanel);
    SetPlaceButtons(!m_courseFlag && m_selected >= 0);
    if (!panel) return;
    NvControl* show = NvChildControl(panel, kPanelShow);
    NvControl* open = NvChildControl(panel, kPanelAction);
    NvControl* route = NvChildControl(panel, kPanelAction2);
    if (route) {
        const char16_t* caption = m_courseFlag ? (m_pointRole == 0 ? u"코스탐색" : u"코스추가")
                                               : (m_pointRole == 0 ? u"바로탐색" : u"지점확인");
        route->SetText(caption, false, true);
    }
    if (open) open->SetCullFlag(!m_courseFlag);
    if (show) show->SetCullFlag(m_courseFlag);
    panel->SetUpdateFlag(true);
}

// ---- search -----------------------------------------------------------------------------------------

void ChapterSchByTheme::ResetList() {
    // Called before each search so that rows, selection, counts, scroll position and page buffer
    // of the previous search never show with the new one.
    if (NvCtrlList* list = List()) {
        list->ClearRows();
        list->ClearSelection();
    }
    m_selected = -1;
    m_rowsOnPage = 0;
    m_total = 0;
    m_top = 0;
    if (NvCtrlListScroll* scroll = Scroll()) {
        scroll->SetTotalCount(0);
        scroll->SetTopIndex(0);
    }
    std::fill(m_page.begin(), m_page.end(), SearchResult{});
    m_fullRedraw = true;
}

void ChapterSchByTheme::StartNewSearch() {
    // Back to the first page, with course mode and any pending refetch dropped, before the request
    // is sent.
    m_top = 0;
    m_courseFlag = false;
    m_refetchPending = false;
    StartSearch();
}

void ChapterSchByTheme::StartSearch() {
    SetPlaceButtons(false);
    ResetList();
    m_sentOnce = true;
    // Results are read later by PollResults only when the module accepts the request (returns 1).
    // Otherwise the count shows [0] at once.
    const int accepted = Module() ? Module()->DoSearch(m_request) : -1;
    // Updated even when the search fails, so an unchanged request is not sent again on
    // reactivation.
    m_sent = m_request;
    m_newSearch = accepted == 1;
    if (!m_newSearch) SetText(kThKeyword, CountText(0), true);
}

void ChapterSchByTheme::PollResults() {
    // Nothing is polled unless a search is new, a refetch is pending or results are held.
    if (!Module() || (!m_newSearch && !m_refetchPending && m_total == 0)) return;
    int count = 0;
    // Until the count can be read, m_newSearch and m_refetchPending stay set, so the next Update
    // tries again.
    if (Module()->GetSearchResultCount(&count) != 1) return;
    NvCtrlListScroll* scroll = Scroll();
    if (m_newSearch) {
        m_newSearch = false;
        m_top = 0;
        m_total = std::max(0, count);
        if (scroll) {
            scroll->SetTotalCount(m_total);
            scroll->SetTopIndex(0);
        }
        FetchPage();
        return;
    }
    // After SelectRow re-sent the search for a course, the count is read again and the current
    // page is fetched again. The code then goes on to follow the scroll bar.
    if (m_refetchPending) {
        m_refetchPending = false;
        m_total = std::max(0, count);
        if (scroll) scroll->SetTopIndex(m_top);
        FetchPage();
    }
    if (!scroll || scroll->GetTopIndex() == m_top) return;
    m_top = scroll->GetTopIndex();
    FetchPage();
}

// Fetches m_rowsPerPage results from m_top. A failed fetch leaves the page empty, but the count is
// still shown.
void ChapterSchByTheme::FetchPage() {
    m_rowsOnPage = 0;
    std::fill(m_page.begin(), m_page.end(), SearchResult{});
    if (Module() && m_total > 0) {
        int got = 0;
        if (Module()->GetSearchResult(m_request.SearchKindID, m_top, m_rowsPerPage, &got, m_page.data()) == 1)
            m_rowsOnPage = std::clamp(got, 0, m_rowsPerPage);
    }
    SetText(kThKeyword, CountText(m_total), true);
    FillRows();
}

const SearchThemeRow* ChapterSchByTheme::RowAt(int pageRow) const {
    // Only rows actually fetched on this page are returned.
    if (pageRow < 0 || pageRow >= m_rowsOnPage) return nullptr;
    return &m_page[static_cast<size_t>(pageRow)].ThemeRow;
}

void ChapterSchByTheme::FillRows() {
    NvCtrlList* list = List();
    if (!list) return;
    list->ClearRows();
    list->SetRowAttr(kRowIconAttr);
    std::string shown;
    const int rows = std::min<int>(RowsShown(), list->RowCount());
    for (int row = 0; row < rows; ++row) {
        const SearchThemeRow* r = RowAt(row);
        // Filling stops at the first row with no result, so the last page shows only its rows.
        if (!r) break;
        const std::u16string name(ThemeRowName(*r));
        const std::u16string sub = ThemeRowSubText(*r);
        list->SetRowText(row, name.c_str(), false, false);
        list->SetRowText(row, sub.c_str(), true, false);
        list->SetRowIconRsc(row, 0, ThemeRowIcon(r->bThemeFlag), false);
        list->SetRowIconPos(row, 0, 13, 8, false);
        shown += (shown.empty() ? "" : "|") + Utf8(name) + "@" + std::to_string(r->nDistance) + "#" +
                 std::to_string(ThemeRowIcon(r->bThemeFlag)) + (r->bThemeKind == kThemeItemCourse ? "(course)" : "");
    }
    // m_selected is an absolute index; it is shown only when it falls on the current page.
    if (m_selected >= m_top && m_selected < m_top + rows) list->SetCurSel(m_selected - m_top);
    else list->ClearSelection();
    list->SetUpdateFlag(true);
    m_fullRedraw = true;
    DebugTrace(2, "[SEARCH] chapter %d theme %u radius %u keyword \"%s\": %d results, rows from %d: %s\n", m_chapterId,
               m_request.nSubCode, m_request.nRadius, Utf8(Terminated(m_request.szKeyword, kSchKeywordChars)).c_str(),
               m_total, m_top, shown.c_str());
}

// ---- choosing ---------------------------------------------------------------------------------------

void ChapterSchByTheme::ReadCourseStops(uint32_t key) {
    // Reads the stops of a course item by a theme search for its record, with the same kind and
    // centre, keeping up to kThemeCourseRowsMax stops. An unknown key leaves no stops.
    std::fill(m_courseStops.begin(), m_courseStops.end(), SearchThemeRow{});
    m_courseStopCount = 0;
    CModuleSCH* module = Module();
    if (!module) return;
    const int record = module->GetThemeRecordOfKey(key);
    if (record < 0) return;
    SearchRequest request{};
    request.SearchKindID = m_request.SearchKindID;
    request.ptCenter = m_request.ptCenter;
    request.nOption = static_cast<uint32_t>(record);
    m_courseStopCount = std::clamp(module->DoThemeSearch(request, m_courseStops.data(), kThemeCourseRowsMax), 0,
                                   kThemeCourseRowsMax);
}

void ChapterSchByTheme::SelectRow(int row) {
    const SearchThemeRow* r = RowAt(row);
    if (!r) return;
    // Stored as an absolute index so the choice survives paging.
    m_selected = m_top + row;
    m_current = *r;
    if (m_current.bThemeKind == kThemeItemCourse) {
        ReadCourseStops(m_current.nThemeKey);
        m_courseFlag = true;
        // Level 0 lets RunCourse fit the whole course; a single place starts at level 13.
        m_level = 0;
        // The stops took the theme engine's rows: the results come back
        // before the list pages on.
        if (m_chapterId != kChapterSchByThemeCourseList && Module() && Module()->DoSearch(m_request) == 1)
            m_refetchPending = true;
    } else {
        m_courseFlag = false;
        m_level = 13;
    }
    CMgrConfigUIInfo::Instance()->PhotoRecordId = m_current.nThemeKey;
    UpdatePanelButtons();
    if (NvCtrlList* list = List()) list->SetCurSel(row);
    ReduceKeyboard();
    m_preview.Refresh();
    DebugTrace(2, "[SEARCH] chapter %d chose %s%s (%d stops)\n", m_chapterId, Utf8(ThemeRowName(m_current)).c_str(),
               m_courseFlag ? " (course)" : "", m_courseFlag ? m_courseStopCount : 0);
}

void ChapterSchByTheme::RunPreview() {
    // One preview step runs per frame. An idle preview costs nothing, and one without a chosen row
    // is stopped.
    if (m_preview.GetState() == SearchMapPreview::kIdle) return;
    if (m_selected < 0) {
        m_preview.Stop();
        return;
    }
    int step;
    if (m_courseFlag) {
        // The stops become the preview course only on the request step, so the draw module frames
        // them when the frame is asked for.
        if (m_preview.GetState() == SearchMapPreview::kRequest)
            SetSearchPreviewCourse(CourseOfStops(m_courseStops.data(), m_courseStopCount));
        step = m_preview.RunCourse(kThPanel, m_level);
    } else {
        const MapPoint at{static_cast<int32_t>(m_current.pt.x), static_cast<int32_t>(m_current.pt.y)};
        // The row's position serves as both the centre and the second point. Level 0 is raised to
        // the minimum 1 for a single place.
        step = m_preview.Run(kThPanel, at, at, std::max(m_level, kPreviewLevelMin));
    }
    if (step == SearchMapPreview::kBusy) return;
    // The preview course is cleared as soon as the preview ends, whether a picture was shown or no
    // map could be had.
    ClearSearchPreviewCourse();
    // A course previewed at level 0 takes back the level the draw module chose, so the level
    // buttons step from it.
    if (step == SearchMapPreview::kShown) m_level = m_preview.DrawnLevel();
    NvControl* panel = Control(kThPanel);
    if (!panel) return;
    const std::u16string detail = DistanceFromHereText(m_current.nDistance);
    if (NvControl* c = NvChildControl(panel, kPanelDetail)) c->SetText(detail.c_str(), false, true);
    if (NvControl* c = NvChildControl(panel, kPanelLevelText))
        c->SetText(BoardHelper::GetText(1, kPreviewLevelTextBase + std::max(m_level, kPreviewLevelMin)), false, true);
    if (NvControl* c = NvChildControl(panel, kPanelNote))
        c->SetText(step == SearchMapPreview::kNoMap ? kNoMapNote : u"", false, true);
    ReduceKeyboard();
    panel->SetUpdateFlag(true);
}

void ChapterSchByTheme::OnPanel(int32_t action) {
    // Level down stops at 1 and level up is clamped to 1..14; both redraw the preview. Every other
    // action needs a chosen row and remembers the request's keyword first.
    const bool valid = m_selected >= 0;
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    const std::u16string keyword(Terminated(m_request.szKeyword, kSchKeywordChars));
    switch (action) {
        case kPanelLevelDown:
            m_level = std::max(kPreviewLevelMin, m_level - 1);
            m_preview.Refresh();
            break;
        case kPanelLevelUp:
            m_level = std::clamp(m_level + 1, kPreviewLevelMin, kPreviewLevelMax);
            m_preview.Refresh();
            break;
        case kPanelShow:
            if (!valid || m_courseFlag) break;
            RememberKeyword(kDlgSearchTheme, keyword);
            ShowPlaceOnMap(ThemeRowName(m_current), {static_cast<int32_t>(m_current.pt.x), static_cast<int32_t>(m_current.pt.y)},
                           std::max(m_level, kPreviewLevelMin));
            break;
        case kPanelAction:
            if (!valid || !m_courseFlag) break;
            RememberKeyword(kDlgSearchTheme, keyword);
            // Hands over the course row the same way the theme picker does for a course: its key
            // in word 1 and the row in the result row, with the copy bounded by the smaller size.
            info->m_nThemeWords[1] = static_cast<int32_t>(m_current.nThemeKey);
            std::memcpy(info->m_abResultRow, &m_current, std::min(sizeof m_current, sizeof info->m_abResultRow));
            ChapterManager::PostChapterEvent(kEventOpenCourse);
            break;
        case kPanelAction2:
            if (!valid) break;
            RememberKeyword(kDlgSearchTheme, keyword);
            if (m_courseFlag) {
                // A course routes all its stops at once, while a place goes through RouteToPlace
                // in the screen's point role.
                RouteWholeCourse(m_courseStops.data(), m_courseStopCount, m_pointRole);
            } else {
                // Only the name and position of the place are filled in; the rest of the result
                // stays zero.
                SearchResult place{};
                const std::u16string name(ThemeRowName(m_current));
                std::copy(name.begin(), name.end(), place.szName);
                place.pt = m_current.pt;
                RouteToPlace(place, name, m_pointRole);
            }
            break;
        default: break;
    }
}

void ChapterSchByTheme::OnOptionButton(int group) {
    // Opens the group's popup. Its radios come back through OnOptionRadio.
    BoardHelper().OpenPopup(kThemeOptions[group].popup, 1, 0, 0);
    m_fullRedraw = true;
}

// Maps a radio id to its group and value. For id 44, group 2 starts at 42, so index 2 stores value
// 8 in wThemeMask2. The radio is selected, its caption goes to the button, the popup is closed and
// a new search starts. The result is false for an id in no group.
bool ChapterSchByTheme::OnOptionRadio(int32_t id) {
    for (int g = 0; g < kThemeOptionGroups; ++g) {
        const ThemeOptionGroup& group = kThemeOptions[g];
        if (id < group.firstRadio || id >= group.firstRadio + group.count) continue;
        SetThemeOptionValue(m_request, g, group.values[id - group.firstRadio]);
        m_groups[g].SelectById(id, true);
        if (NvControl* c = Control(id)) SetText(group.button, c->GetText(false) ? c->GetText(false) : u"");
        BoardHelper().ClosePopup(group.popup);
        if (NvCtrlList* list = List()) list->ClearSelection();
        m_selected = -1;
        StartNewSearch();
        m_fullRedraw = true;
        return true;
    }
    return false;
}

void ChapterSchByTheme::ApplyKeyword() {
    SetThemeKeyword(m_request, m_textInput->GetDisplayText());
}

int32_t ChapterSchByTheme::OnControlEvent(int32_t id, int32_t value, int32_t action) {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // Taken before the switch, so the place buttons act only for a chosen place and not for a
    // course.
    const bool placeChosen = m_selected >= 0 && !m_courseFlag;
    switch (id) {
        case kThArea: {
            if (m_chapterId == kChapterSchByThemeAround) return 1;
            if (NvCtrlList* list = List()) list->ClearSelection();
            m_selected = -1;
            CMgrConfigUIInfo::RegionPickRequest& pick = info->m_RegionPick;
            pick = CMgrConfigUIInfo::RegionPickRequest{};
            // The picker gets a pointer into the request itself. Should the code change,
            // ActiveChapter later sees a request unlike the one sent and searches again.
            pick.pResultCode = &m_request.uAreaCode;
            ChapterManager::PostChapterEvent(kEventAreaPicker);
            StartNewSearch();
            return 1;
        }
        case kThKeyword: {
            NvCtrlComboBox* box = KeywordBox();
            // Action 4 loads the chosen recent keyword, fitted, and searches at once. Action 0, a
            // tap on the field, moves the input's caret to the field's caret and brings up layout
            // 0 unless layout 0..2 is showing.
            if (action == 4 && box && value >= 0 && value < box->GetItemCount()) {
                m_textInput->SetText(FitText(box->GetItemText(value), kThemeKeywordMax).c_str());
                ShowKeyword();
                ApplyKeyword();
                if (m_keyboardMode < 0 || m_keyboardMode > 3) ShowKeyboard(0);
                if (NvCtrlList* list = List()) list->ClearSelection();
                m_selected = -1;
                StartNewSearch();
            } else if (action == 0) {
                if (box)
                    if (NvControl* field = box->GetTextControl()) m_textInput->SetCaretPos(field->GetCaretIndex());
                if (m_keyboardMode < 0 || m_keyboardMode > 2) {
                    ShowKeyboard(0);
                    if (NvCtrlList* list = List()) list->ClearSelection();
                    m_selected = -1;
                }
            }
            return 1;
        }
        case kThKeyboard:
            // Actions 1..4 switch to layouts 0..3 without searching. Any other action reapplies
            // the keyword and starts a new search, so each key press searches again.
            if (action >= 1 && action <= 4) {
                ShowKeyboard(action - 1);
                if (NvCtrlList* list = List()) list->ClearSelection();
                m_selected = -1;
                SetPlaceButtons(false);
                return 1;
            }
            if (action == kKeyboardActionKey) m_textInput->PressKey(value);
            ShowKeyword();
            ApplyKeyword();
            StartNewSearch();
            return 1;
        case kThList:
            SelectRow(action);
            return 1;
        case kThPanel:
            OnPanel(action);
            return 1;
        case kThAround:
            if (!placeChosen || m_chapterId == kChapterSchByThemeAround) return 1;
            OpenThemesAround(m_current);
            return 1;
        case kThOwnTheme:
            if (!placeChosen) return 1;
            OpenOwnThemeOf(m_current);
            return 1;
        case kThPhoto:
            if (!placeChosen) return 1;
            OpenThemePhotosOf(m_current);
            return 1;
        default: break;
    }
    // An id that is neither a fixed control nor an option button is tried as an option radio; 0
    // means the event was not handled.
    for (int g = 0; g < kThemeOptionGroups; ++g)
        if (id == kThemeOptions[g].button) {
            OnOptionButton(g);
            return 1;
        }
    return OnOptionRadio(id) ? 1 : 0;
}

void ChapterSchByTheme::Update() {
    // Results are polled before the preview step, and both run before the frame is drawn.
    PollResults();
    RunPreview();
    if (NvBoardManager* host = ChapterBoardHost()) {
        host->UpdateFrame(CurrentTickCount());
        host->DrawFrame(m_fullRedraw, m_present);
    }
    m_fullRedraw = false;
}

// ---- the course list -------------------------------------------------------------------------------

void ChapterSchByThemeCourseList::StartSearch() {
    // Gets every row in one call, at most kThemeCourseRowsMax, into m_listRows. Setting
    // m_newSearch makes the next PollResults show them, and m_sent is set before the call, as in
    // the base form.
    SetPlaceButtons(false);
    ResetList();
    m_sentOnce = true;
    m_sent = m_request;
    m_listRows.assign(kThemeCourseRowsMax, SearchThemeRow{});
    const int n = Module() ? Module()->DoThemeSearch(m_request, m_listRows.data(), kThemeCourseRowsMax) : 0;
    m_total = std::clamp(n, 0, kThemeCourseRowsMax);
    m_newSearch = true;
}

// Nothing is polled from the module. A new search shows its first page, and later frames follow
// the scroll bar, clamped to the rows held.
void ChapterSchByThemeCourseList::PollResults() {
    NvCtrlListScroll* scroll = Scroll();
    if (m_newSearch) {
        m_newSearch = false;
        m_top = 0;
        if (scroll) {
            scroll->SetTotalCount(m_total);
            scroll->SetTopIndex(0);
        }
        SetText(kThKeyword, CountText(m_total), true);
        FillRows();
        return;
    }
    if (!scroll || scroll->GetTopIndex() == m_top) return;
    m_top = std::clamp(scroll->GetTopIndex(), 0, std::max(0, m_total - 1));
    SetText(kThKeyword, CountText(m_total), true);
    FillRows();
}

int32_t ChapterSchByThemeCourseList::RowsShown() const {
    // Total 23 with top 20 and 10 rows per page gives 3. Beyond the end the result is 0.
    return std::clamp(m_total - m_top, 0, m_rowsPerPage);
}

// Reads the local rows at the absolute index top + row instead of the page buffer, so FillRows and
// SelectRow work from them.
const SearchThemeRow* ChapterSchByThemeCourseList::RowAt(int pageRow) const {
    if (pageRow < 0 || pageRow >= RowsShown()) return nullptr;
    const size_t i = static_cast<size_t>(m_top + pageRow);
    return i < m_listRows.size() ? &m_listRows[i] : nullptr;
}
