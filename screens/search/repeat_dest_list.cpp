/*
 * Drives the frequent-destination screen. Each refresh asks the destination store to filter by the
 * typed name, copies at most one page of matches starting at m_top into m_page, and writes them as
 * two-line list rows. Choosing a row collapses the keyboard and asks the map preview panel to draw
 * the place; Update then steps that preview, dims the buttons that need a choice or a non-empty
 * list, and follows the scroll bar. Delete, register, show-on-map and route read the chosen place
 * again from the store by m_selected, which counts across all filtered matches rather than within
 * the page.
 */
#include "screens/search/repeat_dest_list.h"

#include <algorithm>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "screens/search/search_chapter.h"
#include "settings/dlg_info.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/route_point_helpers.h"
#include "shell/ui_format.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_list.h"
#include "uikit/ctrl_value.h"
#include "uikit/message_box.h"

namespace {

constexpr int32_t kEventRegisterPlace = 15;
constexpr int32_t kEventListSettings = 81;
constexpr int32_t kMessageBoxScript = 779;
constexpr uint16_t kMessageTimeoutMs = 5000;
constexpr char16_t kAskDeleteAll[] = u"모든 항목을 삭제하시겠습니까?";
constexpr char16_t kAskDeleteOne[] = u"선택하신 항목을 삭제하시겠습니까?";
constexpr char16_t kNotDeleted[] = u"항목이 삭제되지 않았습니다.";
constexpr char16_t kNothingChosen[] = u"항목이 선택되어 있지 않습니다.";

// Shows a two-button question with the shared script and timeout; true only when the box returns
// 1, the first button, so any other result counts as no.
bool AskYes(const char16_t* text) {
    return NvShowMessageBox(kMessageBoxScript, text, 2, u"예", u"아니오", nullptr, kMessageTimeoutMs, 0) == 1;
}

// One-button notice with the same script and timeout; its result is ignored.
void Report(const char16_t* text) {
    NvShowMessageBox(kMessageBoxScript, text, 1, u"확인", nullptr, nullptr, kMessageTimeoutMs, 0);
}

// The stored name is a fixed array of kCourseNameUnits units that need not end in a zero; the view
// stops at the first zero or at the array end, whichever comes first, so it never reaches past the
// field.
std::u16string_view NameOf(const _tagUISTRUCT_REPEATDEST& place) {
    const char16_t* name = place.PosInfo.szName;
    const char16_t* end = std::find(name, name + kCourseNameUnits, u'\0');
    return {name, static_cast<size_t>(end - name)};
}

}  // namespace

// Sets up the board and the text input that holds the filter keyword, capped at kSearchKeywordMax;
// the input lives as long as the chapter, so the typed text survives leaving and returning.
ChapterSchByRepLoc::ChapterSchByRepLoc(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(kRepLocBoard, 2, 3);
    m_input = std::make_unique<NvTextInput>();
    m_input->SetMaxLength(kSearchKeywordMax);
}

ChapterSchByRepLoc::~ChapterSchByRepLoc() = default;

// Every lookup goes through the board host, which can be absent; then null comes back and the
// callers skip their work.
NvControl* ChapterSchByRepLoc::Control(int32_t id) const {
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

// Returns null unless the control at that id really is a list, so a layout holding another kind of
// control is treated as missing; the three getters below follow the same rule.
NvCtrlList* ChapterSchByRepLoc::List() const {
    NvControl* c = Control(kList);
    return c && c->IsKindOf(&NvCtrlList::kClass) ? static_cast<NvCtrlList*>(c) : nullptr;
}

NvCtrlListScroll* ChapterSchByRepLoc::Scroll() const {
    NvControl* c = Control(kScroll);
    return c && c->IsKindOf(&NvCtrlListScroll::kClass) ? static_cast<NvCtrlListScroll*>(c) : nullptr;
}

NvCtrlKeyboard* ChapterSchByRepLoc::Keyboard() const {
    NvControl* c = Control(kKeyboard);
    return c && c->IsKindOf(&NvCtrlKeyboard::kClass) ? static_cast<NvCtrlKeyboard*>(c) : nullptr;
}

NvCtrlComboBox* ChapterSchByRepLoc::KeywordBox() const {
    NvControl* c = Control(kKeyword);
    return c && c->IsKindOf(&NvCtrlComboBox::kClass) ? static_cast<NvCtrlComboBox*>(c) : nullptr;
}

// A null display text counts as an empty filter.
std::u16string ChapterSchByRepLoc::FilterText() const {
    const char16_t* text = m_input->GetDisplayText();
    return text ? std::u16string(text) : std::u16string();
}

// The point role is read from the entry mode on every activation, so the action label and OnRoute
// follow how the chapter was entered this time.
void ChapterSchByRepLoc::ActiveChapter() {
    const bool first = !m_initialised;
    m_pointRole = GetEntryMode();
    BaseChapterBoard::ActiveChapter();
    if (first) {
        // The store's positions index the name filter's result from here on.
        Store().SetSortMode(CMgrConfigUIDataRepeatDest::kModeRanked);
        Store().SearchByName(FilterText().c_str(), 0);
    }
    // Without a host nothing can be shown; the store settings made above still hold.
    if (!ChapterBoardHost()) return;
    NvCtrlList* list = List();
    if (list) list->SetSubTextMode(true);
    // The board's list may hold fewer rows than a page.
    m_rowsPerPage = list ? std::min(kPageRows, list->RowCount()) : kPageRows;
    if (NvCtrlComboBox* box = KeywordBox()) {
        _tagUISTRUCT_DLGINFO info;
        CMgrConfigUIDataDlgInfo::Instance()->GetDlgInfo(kDlgRepLoc, &info);
        // At most seven recent keywords are offered; a negative stored count gives none.
        const int n = std::clamp(info.nRecentTextDataNum, 0, 7);
        box->SetItemCount(n);
        for (int i = 0; i < n; ++i) {
            const std::u16string text(DlgInfoRecentText(info, i));
            box->SetItemText(i, text.c_str());
        }
    }
    SetKeywordField();
    if (NvControl* panel = Control(kPanel)) {
        // The three labels match point roles 0, 1 and 2; the role is clamped so the array is never
        // overrun.
        static const char16_t* const kAction[3] = {u"바로탐색", u"위치추가", u"위치변경"};
        if (NvControl* action = NvChildControl(panel, kPanelAction))
            action->SetText(kAction[std::clamp(m_pointRole, 0, 2)], false, true);
        if (NvControl* show = NvChildControl(panel, kPanelShow)) show->SetText(u"지도보기", false, true);
        StylePanelTexts(panel);
    }
    // Refresh runs first so that SyncScroll passes on the count and top that Refresh has settled.
    Refresh();
    SyncScroll();
    // A collapsed keyboard means a place was chosen before leaving, so the panel stays and the
    // preview is redrawn; otherwise the keyboard returns in the layout that DeActiveChapter saved.
    if (m_keyboardMode == kCollapsed) {
        CollapseKeyboard();
        RequestPreview();
    } else {
        ShowKeyboard(m_keyboardMode);
    }
    m_fullRedraw = true;
}

void ChapterSchByRepLoc::DeActiveChapter() {
    // Saves the keyboard's current group so the next activation reopens the same layout; a
    // collapsed mode is kept as it is.
    if (NvCtrlKeyboard* kb = Keyboard(); kb && m_keyboardMode != kCollapsed) m_keyboardMode = kb->Group();
    BaseChapterBoard::DeActiveChapter();
}

void ChapterSchByRepLoc::SetKeywordField() {
    NvCtrlComboBox* box = KeywordBox();
    NvControl* field = box ? box->GetTextControl() : nullptr;
    if (!field) return;
    field->SetText(m_input->GetDisplayText(), false, true);
    field->SetCaretEnable(true);
    // Puts the caret after the last typed unit so that typing continues at the end.
    field->SetCaretIndex(static_cast<uint16_t>(m_input->GetLength()), true);
}

void ChapterSchByRepLoc::SyncScroll() {
    if (NvCtrlListScroll* scroll = Scroll()) {
        scroll->SetTotalCount(m_count);
        scroll->SetTopIndex(m_top);
    }
}

// The name search runs again each time, so the store's positions always index the current filter's
// matches. A change in the match count sends the page back to the top: typing a letter that cuts
// 12 matches to 3 resets m_top from 5 to 0. Rows are copied until the page is full, the matches
// end, or the store fails to return an item.
void ChapterSchByRepLoc::Refresh() {
    CMgrConfigUIDataRepeatDest& store = Store();
    store.SearchByName(FilterText().c_str(), 0);
    const int count = store.GetCount(1);
    if (count != m_count) {
        m_count = count;
        m_top = 0;
        SyncScroll();
    }
    m_page.clear();
    for (int i = 0; i < m_rowsPerPage; ++i) {
        _tagUISTRUCT_REPEATDEST place;
        if (m_top + i >= m_count || store.GetItem(m_top + i, &place, CMgrConfigUIDataRepeatDest::kModeCurrent) != 1)
            break;
        m_page.push_back(place);
    }
    NvCtrlList* list = List();
    if (!list) return;
    list->ClearRows();
    std::string names;
    for (size_t i = 0; i < m_page.size(); ++i) {
        const int row = static_cast<int>(i);
        const std::u16string name(NameOf(m_page[i]));
        list->SetRowText(row, name.c_str(), false, false);
        std::u16string sub;
        FormatAreaNameWithDistance(m_page[i].PosInfo.wcPosition, sub);
        list->SetRowText(row, sub.c_str(), true, false);
        // Collects the row names joined by bars, only for the trace line below.
        names += (i ? "|" : "") + platform::Utf16ToUtf8(name);
    }
    // The highlight is set only when the choice lies on this page: with m_top 5, choice 7 shows as
    // row 2, while choice 3 clears the highlight yet keeps m_selected.
    if (m_selected >= m_top && m_selected < m_top + static_cast<int>(m_page.size()) && m_selected < m_count)
        list->SetCurSel(m_selected - m_top);
    else
        list->ClearSelection();
    list->SetUpdateFlag(true);
    DebugTrace(2, "[SEARCH] chapter %d filter \"%s\": %d places, rows from %d: %s\n", m_chapterId,
               platform::Utf16ToUtf8(FilterText()).c_str(), m_count, m_top, names.c_str());
}

// Clamps the layout to 0..3, stops any preview that is running and culls the preview panel so the
// keyboard takes its place; after this m_keyboardMode never holds kCollapsed.
void ChapterSchByRepLoc::ShowKeyboard(int32_t layout) {
    m_keyboardMode = std::clamp(layout, 0, 3);
    m_preview.Stop();
    if (NvControl* panel = Control(kPanel)) {
        panel->SetCullFlag(true);
        panel->SetUpdateFlag(true);
    }
    if (NvCtrlKeyboard* kb = Keyboard()) {
        kb->ShowSpecialKeyOnly(false);
        kb->SetMode(m_keyboardMode, true);
        kb->SetUpdateFlag(true);
    }
    m_fullRedraw = true;
}

// Leaves only the keyboard's special key and brings the panel back; m_keyboardMode is left as it
// is, so callers that mean to stay collapsed set kCollapsed themselves.
void ChapterSchByRepLoc::CollapseKeyboard() {
    if (NvCtrlKeyboard* kb = Keyboard()) kb->ShowSpecialKeyOnly(true);
    if (NvControl* panel = Control(kPanel)) {
        panel->SetCullFlag(false);
        panel->SetUpdateFlag(true);
    }
    m_fullRedraw = true;
}

void ChapterSchByRepLoc::ClearSelection() {
    if (NvCtrlList* list = List()) list->ClearSelection();
    m_selected = -1;
}

// Only marks the preview for a redraw; the drawing happens step by step in RunPreview, which
// Update calls.
void ChapterSchByRepLoc::RequestPreview() {
    if (!ValidSelection()) return;
    m_preview.Refresh();
}

// Runs one preview step per Update while the preview is not idle, reading the chosen place fresh
// from the store each time. While a step reports busy nothing else changes; once it ends, the
// panel gets the place name and the zoom text for m_level, plus a note only when no map could be
// drawn.
void ChapterSchByRepLoc::RunPreview() {
    if (!ValidSelection() || m_preview.GetState() == SearchMapPreview::kIdle) return;
    _tagUISTRUCT_REPEATDEST place;
    if (Store().GetItem(m_selected, &place, CMgrConfigUIDataRepeatDest::kModeCurrent) != 1) return;
    const int step = m_preview.Run(kPanel, place.PosInfo.wcPosition, MapPoint{}, m_level);
    if (step == SearchMapPreview::kBusy) return;
    NvControl* panel = Control(kPanel);
    if (!panel) return;
    const std::u16string name(NameOf(place));
    if (NvControl* c = NvChildControl(panel, kPanelDetail)) c->SetText(name.c_str(), false, true);
    if (NvControl* c = NvChildControl(panel, kPanelLevelText))
        c->SetText(BoardHelper::GetText(1, kPreviewLevelTextBase + m_level), false, true);
    if (NvControl* c = NvChildControl(panel, kPanelNote))
        c->SetText(step == SearchMapPreview::kNoMap ? u"지도를 표시할 수 없습니다" : u"", false, true);
    CollapseKeyboard();
    panel->SetUpdateFlag(true);
}

void ChapterSchByRepLoc::DimIfChanged(int32_t id, bool dim) {
    NvControl* c = Control(id);
    // Touches the control only when its dimmed state differs from the one wanted.
    if (c && c->IsDimmed() != dim) NvSetControlDisable(c, dim, true);
}

void ChapterSchByRepLoc::Update() {
    // A scroll made by the driver is taken over and the page refilled before the buttons are
    // dimmed, so they judge the current count and choice.
    if (NvCtrlListScroll* scroll = Scroll(); scroll && scroll->GetTopIndex() != m_top) {
        m_top = scroll->GetTopIndex();
        Refresh();
    }
    DimIfChanged(kDeleteOne, !ValidSelection());
    DimIfChanged(kRegister, !ValidSelection());
    DimIfChanged(kDeleteAll, m_count <= 0);
    RunPreview();
    BaseChapterBoard::Update();
}

int32_t ChapterSchByRepLoc::OnControlEvent(int32_t controlId, int32_t value, int32_t action) {
    switch (controlId) {
        case kKeyword: {
            NvCtrlComboBox* box = KeywordBox();
            // A tap on the field copies its caret into the text input so keys land where the
            // driver pointed; a collapsed keyboard, or one in mode 3 or above, reopens in layout 0
            // and the choice is dropped.
            if (action == 0) {
                if (NvControl* field = box ? box->GetTextControl() : nullptr)
                    m_input->SetCaretPos(field->GetCaretIndex());
                if (m_keyboardMode == kCollapsed || m_keyboardMode >= 3) {
                    ShowKeyboard(0);
                    ClearSelection();
                }
            } else if (action == 4 && box && value >= 0 && value < box->GetItemCount()) {
                m_input->SetText(FitText(box->GetItemText(value)).c_str());
                SetKeywordField();
                ClearSelection();
                if (m_keyboardMode == kCollapsed || m_keyboardMode >= 3) ShowKeyboard(0);
                Refresh();
            }
            return 1;
        }
        case kList: {
            // A row without a place holds nothing to choose.
            if (action < 0 || action >= static_cast<int32_t>(m_page.size())) return 1;
            // The list reports a page row, and adding m_top turns it into an index over all
            // matches: row 2 on a page starting at 10 chooses match 12.
            m_selected = m_top + action;
            // Setting the mode to collapsed makes the next activation restore the panel rather
            // than the keyboard.
            m_keyboardMode = kCollapsed;
            CollapseKeyboard();
            RequestPreview();
            return 1;
        }
        case kDeleteAll: OnDeleteAll(); return 1;
        case kDeleteOne: OnDeleteOne(); return 1;
        case kRegister: OnRegister(); return 1;
        case kSettings: ChapterManager::PostChapterEvent(kEventListSettings); return 1;
        case kKeyboard:
            // Actions 1..4 only record layouts 0..3 and drop the choice; the filter is unchanged,
            // so no refresh is needed.
            if (action >= 1 && action <= 4) {
                ClearSelection();
                m_keyboardMode = action - 1;
                return 1;
            }
            // Only a key press edits the filter; every other keyboard action still falls through
            // to the refresh, which runs the search again on the typed text.
            if (action == kKeyboardActionKey) {
                m_input->PressKey(value);
                SetKeywordField();
            }
            if (NvCtrlComboBox* box = KeywordBox())
                if (NvControl* field = box->GetTextControl()) field->SetText(m_input->GetDisplayText(), false, true);
            ClearSelection();
            Refresh();
            return 1;
        case kPanel:
            switch (action) {
                case kPanelLevelDown:
                    // Zoom steps stay within kPreviewLevelMin..kPreviewLevelMax, and each step
                    // redraws the preview at the new level.
                    m_level = std::max(m_level - 1, kPreviewLevelMin);
                    RequestPreview();
                    return 1;
                case kPanelLevelUp:
                    m_level = std::min(m_level + 1, kPreviewLevelMax);
                    RequestPreview();
                    return 1;
                case kPanelShow: OnShowOnMap(); return 1;
                case kPanelAction:
                case kPanelAction2: OnRoute(); return 1;
                default: return 1;
            }
        default: return 0;
    }
}

// A refusal or a store failure leaves the screen as it was. After a success the count is read
// back, the page and the choice reset, an empty list brings the keyboard back, and the store is
// saved last.
void ChapterSchByRepLoc::OnDeleteAll() {
    if (!AskYes(kAskDeleteAll)) return;
    CMgrConfigUIDataRepeatDest& store = Store();
    if (store.RemoveAll() != 1) {
        Report(kNotDeleted);
        return;
    }
    m_count = store.GetCount(1);
    m_top = 0;
    m_selected = -1;
    SyncScroll();
    Refresh();
    if (m_count <= 0) ShowKeyboard(0);
    store.Save(nullptr);
}

void ChapterSchByRepLoc::OnDeleteOne() {
    if (!ValidSelection()) {
        Report(kNothingChosen);
        return;
    }
    if (!AskYes(kAskDeleteOne)) return;
    CMgrConfigUIDataRepeatDest& store = Store();
    if (store.RemoveItem(m_selected, CMgrConfigUIDataRepeatDest::kModeCurrent, 1) != 1) {
        Report(kNotDeleted);
        return;
    }
    m_count = store.GetCount(1);
    // The page moves up one row when it would otherwise end short: count 11 falls to 10 with top 6
    // on a five-row page, and since 10 < 11, top becomes 5. The choice moves to the match before
    // it.
    if (m_top > 0 && m_count < m_top + m_rowsPerPage) --m_top;
    if (m_selected > 0) --m_selected;
    SyncScroll();
    Refresh();
    // An emptied list drops the choice and reopens the keyboard instead of the preview.
    if (m_count > 0) {
        RequestPreview();
    } else {
        m_selected = -1;
        ShowKeyboard(0);
    }
    store.Save(nullptr);
}

// Hands the chosen place to the registration screen through the shared PendingRegDest, cleared
// first so that no field of an earlier request survives, then posts the registration event.
void ChapterSchByRepLoc::OnRegister() {
    _tagUISTRUCT_REPEATDEST place;
    if (!ValidSelection() || Store().GetItem(m_selected, &place, CMgrConfigUIDataRepeatDest::kModeCurrent) != 1) {
        Report(kNothingChosen);
        return;
    }
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    info->PendingRegDest = _tagUISTRUCT_REGDEST{};
    info->PendingRegDest.PosInfo = place.PosInfo;
    ChapterManager::PostChapterEvent(kEventRegisterPlace);
}

void ChapterSchByRepLoc::OnShowOnMap() {
    // The typed keyword is remembered as a recent entry before leaving. The request carries a
    // place only when a valid one can be read; otherwise only the zoom is set, and the event is
    // posted either way.
    RememberKeyword(kDlgRepLoc, FilterText());
    CMgrConfigUIInfo::MapMoveRequest& request = CMgrConfigUIInfo::Instance()->m_MapMove;
    _tagUISTRUCT_REPEATDEST place;
    if (ValidSelection() && Store().GetItem(m_selected, &place, CMgrConfigUIDataRepeatDest::kModeCurrent) == 1) {
        // A place type of 0 is sent as 1.
        request.bPointGiven = place.Type != 0 ? place.Type : 1;
        request.wcPosition = place.PosInfo.wcPosition;
        // The name buffer is zeroed first, so the copied name, which carries no terminator, still
        // ends in a zero.
        std::fill(std::begin(request.szName), std::end(request.szName), u'\0');
        const std::u16string_view name = NameOf(place);
        std::copy(name.begin(), name.end(), request.szName);
    }
    request.nZoomLevel = m_level;
    ChapterManager::PostChapterEvent(kEventShowPoint);
}

void ChapterSchByRepLoc::OnRoute() {
    // The keyword is remembered even when no valid place follows and nothing is routed.
    RememberKeyword(kDlgRepLoc, FilterText());
    _tagUISTRUCT_REPEATDEST place;
    if (!ValidSelection() || Store().GetItem(m_selected, &place, CMgrConfigUIDataRepeatDest::kModeCurrent) != 1)
        return;
    CoursePointChoice choice;
    choice.position = place.PosInfo.wcPosition;
    // The whole stored name array is copied, and the role is clamped to 0..2 before the choice is
    // handed on.
    std::copy(std::begin(place.PosInfo.szName), std::end(place.PosInfo.szName), choice.name);
    choice.mode = std::clamp(m_pointRole, 0, 2);
    DebugTrace(2, "[SEARCH] course point (role %d): %s at %d, %d\n", choice.mode,
               platform::Utf16ToUtf8(NameOf(place)).c_str(), choice.position.x, choice.position.y);
    SetSearchResultAsCoursePoint(choice);
}
