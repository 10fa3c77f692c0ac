/*
 * Serves three place lists with one chapter class: the recent destinations, the registered places
 * and the my-theme points. A variant table, picked by chapter id, gives each list its board,
 * dialog key and control ids. Rows are read through a PlaceListSource made by the factories below:
 * an adapter over the recent store, and a folder-aware template over the other two stores.
 * ApplyFilter gives the source the sort order, the typed keyword and the radius; Refill then
 * counts the places and reads one page into m_pageRows. Selection, delete, preview, route and map
 * actions all read the selected place again through the source by its position. Handovers to other
 * screens go through fields of the shared info object followed by a posted chapter event.
 */
#include "screens/places/place_list.h"

#include <algorithm>
#include <cstring>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "screens/places/place_parts.h"
#include "screens/search/keyword_list_parts.h"
#include "screens/search/search_chapter.h"
#include "search/module_sch.h"
#include "settings/dlg_info.h"
#include "settings/handover.h"
#include "settings/my_theme.h"
#include "settings/recent_dest.h"
#include "settings/reg_dest.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/ui_format.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_list.h"
#include "uikit/ctrl_value.h"

using namespace places;

namespace {

// The radius in metres for each radius button, in button order; the first button passes 0.
constexpr int32_t kRadiusMetres[5] = {0, 1000, 5000, 10000, 20000};
constexpr int32_t kRowPlainAttr = 15;
constexpr int32_t kRowMarkAttr = 50;
constexpr int32_t kRowMarkImage = 777;
constexpr char16_t kNothingChosen[] = u"항목이 선택되어 있지 않습니다.";
constexpr char16_t kNotDeleted[] = u"항목이 삭제되지 않았습니다.";

// The icon order of the registered places is their store's list 9; the
// my-theme store keeps its icon order as list 6, which its button asks for.
const PlaceListChapter::Variant kVariants[] = {
    {PlaceListChapter::kRecent, 62, u"ChapterSchByRecLoc", 12, 15, 3, {2, 4, 3, 0}, 18, 24},
    {PlaceListChapter::kRegistered, 63, u"ChapterSchByRegLoc", 12, 15, 4, {2, 4, 9, 3}, 19, 25},
    {PlaceListChapter::kMyTheme, 60, u"ChapterSchByRegTheme", 15, 18, 4,
     {2, 4, CMgrConfigUIDataMyTheme::kModeByIcon, 3}, 22, 28},
};

// ---- the stores as sources --------------------------------------------------

class RecentDestSource : public PlaceListSource {
public:
    RecentDestSource() : m_store(CMgrConfigUIDataRecentDest::Instance()) {}
    // The recent store takes the keyword and the radius in a single call.
    void SetFilter(const std::u16string& text, int32_t radiusM) override { m_store->SearchByName(text.c_str(), radiusM); }
    void SetOrder(int32_t order) override { m_store->SetSortMode(order); }
    int32_t Order() const override { return m_store->GetSortMode(); }
    int32_t Count() override { return m_store->GetCount(1); }
    bool Row(int32_t position, PlaceListRow& out) override {
        _tagUISTRUCT_RECENTDEST r;
        if (m_store->GetItem(position, &r, -1) != 1) return false;
        // The row is reset first, so the memo and flag fields that recent destinations lack keep
        // their defaults.
        out = PlaceListRow{};
        out.name = FieldText(r.PosInfo.szName, kCourseNameUnits);
        out.position = r.PosInfo.wcPosition;
        // The stored index is kept alongside the position for handing the place over.
        out.stored = m_store->GetStoredIndex(position, -1);
        return true;
    }
    bool Delete(int32_t position) override { return m_store->DeleteItem(position, -1, 1) == 1; }
    bool DeleteAll() override { return m_store->DeleteAll() == 1; }
    bool Save() override { return m_store->Save(nullptr) == 1; }
    // Clearing passes an empty keyword with radius 0.
    void ClearFilter() override { m_store->SearchByName(u"", 0); }

private:
    CMgrConfigUIDataRecentDest* m_store;
};

template <class Store>
class FolderPlaceSource : public PlaceListSource {
public:
    explicit FolderPlaceSource(Store* store) : m_store(store) {}
    void SetFilter(const std::u16string& text, int32_t radiusM) override {
        m_store->SetSearchText(text.c_str(), radiusM);
    }
    void SetOrder(int32_t order) override { m_store->SetSortOrder(order); }
    int32_t Order() const override { return m_store->GetSortOrder(); }
    // Count and Row both read the store's current folder, so this call decides which folder's
    // places are listed.
    void SetFolder(int32_t folder) override { m_store->SetCurrentFolder(folder); }
    int32_t Count() override { return m_store->GetItemCountInFolder(Store::kFolderCurrent, 0); }
    bool Row(int32_t position, PlaceListRow& out) override {
        // The position is resolved to a stored index first, and the record is read by that index.
        const int stored = m_store->GetStoredIndex(position, Store::kFolderCurrent, Store::kModeCurrent);
        typename Store::Record r;
        if (stored < 0 || m_store->GetStoredItem(stored, &r) != 1) return false;
        out = PlaceListRow{};
        out.name = FieldText(r.PosInfo.szName, kCourseNameUnits);
        out.position = r.PosInfo.wcPosition;
        out.stored = stored;
        // Only registered places give a memo (the second line) and an alarm flag, which marks the
        // row.
        if constexpr (std::is_same_v<Store, CMgrConfigUIDataRegDest>) {
            out.second = FieldText(r.szMemo, _tagUISTRUCT_REGDEST::kMemoUnits);
            out.flag = r.bAlramUse;
        }
        return true;
    }
    bool Delete(int32_t position) override {
        const int stored = m_store->GetStoredIndex(position, Store::kFolderCurrent, Store::kModeCurrent);
        // Deletion goes by the stored index of the position, so a position the store does not
        // resolve deletes nothing.
        return stored >= 0 && m_store->DeleteStoredItem(stored, 1) == 1;
    }
    bool Save() override { return m_store->Save(nullptr) == 1; }
    void ClearFilter() override {
        // Leaving resets the store's current folder to all folders and clears its search text.
        m_store->SetCurrentFolder(Store::kFolderAll);
        m_store->SetSearchText(u"", 0);
    }

private:
    Store* m_store;
};

}  // namespace

std::unique_ptr<PlaceListSource> MakeRecentDestSource() { return std::make_unique<RecentDestSource>(); }
std::unique_ptr<PlaceListSource> MakeRegDestSource() {
    return std::make_unique<FolderPlaceSource<CMgrConfigUIDataRegDest>>(CMgrConfigUIDataRegDest::Instance());
}
std::unique_ptr<PlaceListSource> MakeMyThemeSource() {
    return std::make_unique<FolderPlaceSource<CMgrConfigUIDataMyTheme>>(CMgrConfigUIDataMyTheme::Instance());
}

const PlaceListChapter::Variant& PlaceListChapter::VariantOf(int32_t chapterId) {
    // Any chapter id other than the recent and registered lists gets the my-theme variant.
    switch (chapterId) {
        case kChapterSchByRecLoc: return kVariants[0];
        case kChapterSchByRegLoc: return kVariants[1];
        default: return kVariants[2];
    }
}

PlaceListChapter::PlaceListChapter(int32_t chapterId, std::unique_ptr<PlaceListSource> source)
    : BaseChapterBoard(chapterId), m_variant(VariantOf(chapterId)), m_source(std::move(source)) {
    InitBoard(m_variant.boardId, 2, 3);
    m_textInput.SetMaxLength(kSearchKeywordMax);
    // The first sort button of the registered and my-theme lists, the last
    // (newest first) of the recent destinations.
    m_sortButton = m_variant.sortFirst + (m_variant.kind == kRecent ? m_variant.sortCount - 1 : 0);
    m_radiusButton = m_variant.radiusFirst;
    // The folder-based sources are given folder -1 when the chapter is built.
    if (m_variant.kind != kRecent) m_source->SetFolder(-1);
}

PlaceListChapter::~PlaceListChapter() = default;

// ---- controls ------------------------------------------------------------------

NvControl* PlaceListChapter::Control(int32_t id) const {
    NvBoardManager* host = ChapterBoardHost();
    // Returns null for a negative id or while no board is hosted.
    return host && id >= 0 ? host->GetControl(id) : nullptr;
}

NvCtrlList* PlaceListChapter::List() const {
    NvControl* c = Control(kList);
    // The kind check returns null for a control of another class instead of casting it.
    return c && c->IsKindOf(&NvCtrlList::kClass) ? static_cast<NvCtrlList*>(c) : nullptr;
}

NvCtrlListScroll* PlaceListChapter::Scroll() const {
    NvControl* c = Control(kScroll);
    return c && c->IsKindOf(&NvCtrlListScroll::kClass) ? static_cast<NvCtrlListScroll*>(c) : nullptr;
}

NvCtrlKeyboard* PlaceListChapter::Keyboard() const {
    NvControl* c = Control(m_variant.keyboard);
    return c && c->IsKindOf(&NvCtrlKeyboard::kClass) ? static_cast<NvCtrlKeyboard*>(c) : nullptr;
}

NvCtrlComboBox* PlaceListChapter::KeywordBox() const {
    NvControl* c = Control(kKeyword);
    return c && c->IsKindOf(&NvCtrlComboBox::kClass) ? static_cast<NvCtrlComboBox*>(c) : nullptr;
}

int32_t PlaceListChapter::RadiusM() const {
    // The chosen button's offset indexes kRadiusMetres; for example, button radiusFirst+2 gives
    // 5000. An offset outside 0..4 gives 0.
    const int32_t i = m_radiusButton - m_variant.radiusFirst;
    return i >= 0 && i < 5 ? kRadiusMetres[i] : 0;
}

int32_t PlaceListChapter::Order() const {
    const int32_t i = m_sortButton - m_variant.sortFirst;
    // Button sortFirst+i gives orders[i]; an offset outside the variant's sortCount gives 1.
    return i >= 0 && i < m_variant.sortCount ? m_variant.orders[i] : 1;
}

// ---- activation -----------------------------------------------------------------

void PlaceListChapter::ActiveChapter() {
    // The entry mode is read before activation. It picks the panel's action text (clamped to 0..2)
    // and is later passed to RouteToPlace.
    m_pointRole = GetEntryMode();
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    BoardHelper helper;
    if (m_variant.kind == kRecent) helper.SetControlText(kTitle, u"최근목적지");
    static const char16_t* const kSortTexts[] = {u"이름순", u"거리순", u"아이콘", u"최신순"};
    static const char16_t* const kRecentSortTexts[] = {u"이름순", u"거리순", u"최신순"};
    static const char16_t* const kRadiusTexts[] = {u"전체", u"1km", u"5km", u"10km", u"20km"};
    // Both groups are rebuilt on each activation from the variant's id ranges, then the remembered
    // buttons are selected again.
    m_sortGroup.Clear();
    m_radiusGroup.Clear();
    for (int i = 0; i < m_variant.sortCount; ++i) {
        m_sortGroup.AddById(m_variant.sortFirst + i);
        // The recent list has three sort texts and the other lists four, matching their sortCount
        // of 3 and 4.
        helper.SetControlText(m_variant.sortFirst + i, m_variant.kind == kRecent ? kRecentSortTexts[i] : kSortTexts[i]);
    }
    for (int i = 0; i < 5; ++i) {
        m_radiusGroup.AddById(m_variant.radiusFirst + i);
        helper.SetControlText(m_variant.radiusFirst + i, kRadiusTexts[i]);
    }
    m_sortGroup.SelectById(m_sortButton, true);
    m_radiusGroup.SelectById(m_radiusButton, true);
    if (NvControl* panel = Control(m_variant.panel)) {
        StylePanelTexts(panel);
        static const char16_t* const kAction[] = {u"바로탐색", u"위치추가", u"위치변경"};
        if (NvControl* action = NvChildControl(panel, 6))
            action->SetText(kAction[std::clamp(m_pointRole, 0, 2)], false, true);
        if (NvControl* show = NvChildControl(panel, 5)) show->SetText(u"지도보기", false, true);
    }
    if (NvCtrlList* list = List()) list->SetSubTextMode(true);
    // The keyword box is filled with the recent keywords stored under this list's dialog key.
    if (NvCtrlComboBox* box = KeywordBox()) {
        _tagUISTRUCT_DLGINFO info;
        CMgrConfigUIDataDlgInfo::Instance()->GetDlgInfo(m_variant.dialogKey, &info);
        box->SetItemCount(info.nRecentTextDataNum);
        for (int i = 0; i < info.nRecentTextDataNum; ++i) {
            const std::u16string text(DlgInfoRecentText(info, i));
            box->SetItemText(i, text.c_str());
        }
    }
    // The folder list may have changed the folder (or the folders).
    if (m_variant.kind != kRecent) m_source->SetFolder(m_folder);
    ApplyFilter();
    // The box's count once the places are counted.
    SetKeywordBox();
    if (NvCtrlListScroll* scroll = Scroll()) {
        scroll->SetTotalCount(m_placeCount);
        scroll->SetTopIndex(m_topIndex);
    }
    // With the keyboard hidden and a place selected, the map panel comes back with a fresh
    // preview; otherwise the saved layout is shown, and a hidden keyboard returns in layout 0.
    if (m_keyboardMode == kKeyboardHidden && ValidSelection()) {
        ReduceKeyboard();
        m_preview.Refresh();
    } else {
        ShowKeyboard(m_keyboardMode == kKeyboardHidden ? 0 : m_keyboardMode);
    }
    UpdateButtons();
    m_fullRedraw = true;
}

void PlaceListChapter::DeActiveChapter() {
    // The layout on screen is saved for the next activation, unless the keyboard is hidden or
    // shows only its special keys.
    if (NvCtrlKeyboard* kb = Keyboard(); kb && m_keyboardMode != kKeyboardHidden && !kb->SpecialKeyShowing())
        m_keyboardMode = kb->Group();
    m_preview.Stop();
    // The source's filter is cleared on leaving.
    m_source->ClearFilter();
    BaseChapterBoard::DeActiveChapter();
}

// ---- list ------------------------------------------------------------------------

void PlaceListChapter::ApplyFilter() {
    // Both settings are applied before Refill counts and reads the rows.
    m_source->SetOrder(Order());
    m_source->SetFilter(m_textInput.GetDisplayText(), RadiusM());
    Refill();
}

void PlaceListChapter::Refill() {
    // Sort buttons call Refill directly; this check is where their new order reaches the source,
    // with the filter applied again.
    if (m_source->Order() != Order()) {
        m_source->SetOrder(Order());
        m_source->SetFilter(m_textInput.GetDisplayText(), RadiusM());
    }
    const int32_t count = std::max(0, m_source->Count());
    // A change in count sends the page back to the top. For example, 30 places at top 12 narrowed
    // to 4 by a keyword gives top 0.
    if (count != m_placeCount) {
        m_placeCount = count;
        m_topIndex = 0;
        if (NvCtrlListScroll* scroll = Scroll()) {
            scroll->SetTotalCount(m_placeCount);
            scroll->SetTopIndex(0);
        }
    }
    m_pageRows.clear();
    // Reads up to kRowsPerPage positions from m_topIndex. A row the source does not give is
    // skipped, so m_pageRows can be shorter and the later rows move up on screen.
    for (int32_t i = m_topIndex; i < m_topIndex + kRowsPerPage && i < m_placeCount; ++i) {
        PlaceListRow row;
        if (m_source->Row(i, row)) m_pageRows.push_back(row);  // a row the store does not give is skipped
    }
    NvCtrlList* list = List();
    std::string names;
    for (const PlaceListRow& row : m_pageRows) names += (names.empty() ? "" : "|") + platform::Utf16ToUtf8(row.name);
    DebugTrace(2, "[PLACES] chapter %d: %d places, rows from %d: %s\n", m_chapterId, m_placeCount, m_topIndex,
               names.c_str());
    // Without a list control the page rows are still kept, and SelectRow uses them.
    if (!list) return;
    list->ClearRows();
    for (int row = 0; row < static_cast<int>(m_pageRows.size()) && row < list->RowCount(); ++row) {
        const PlaceListRow& r = m_pageRows[static_cast<size_t>(row)];
        std::u16string sub;
        FormatAreaNameWithDistance(r.position, sub);
        list->SetRowText(row, r.name.c_str(), false, false);
        list->SetRowText(row, sub.c_str(), true, false);
        // In the registered list, a place whose flag is 1 gets the mark image in icon slot 0.
        if (m_variant.kind == kRegistered && r.flag == 1) {
            list->SetRowIconRsc(row, 0, kRowMarkImage, false);
            list->SetRowIconPos(row, 0, 6, 18, false);
        }
    }
    list->SetRowAttr(static_cast<uint16_t>(m_variant.kind == kRegistered ? kRowMarkAttr : kRowPlainAttr));
    // A selection is highlighted only when it falls among the rows actually read for this page.
    if (m_selectedIndex >= m_topIndex && m_selectedIndex < m_topIndex + static_cast<int32_t>(m_pageRows.size()))
        list->SetCurSel(m_selectedIndex - m_topIndex);
    else
        list->ClearSelection();
    list->SetUpdateFlag(true);
    m_fullRedraw = true;
}

void PlaceListChapter::UpdateButtons() {
    const bool valid = ValidSelection();
    // Delete, register-or-modify and details need a selection. On the recent list, button 8
    // (delete all) also needs at least one place.
    for (const int32_t id : {kDelete, kButton10, kDetails})
        if (NvControl* c = Control(id)) NvSetControlDisable(c, !valid, true);
    if (m_variant.kind == kRecent)
        if (NvControl* c = Control(kButton8)) NvSetControlDisable(c, m_placeCount <= 0, true);
}

void PlaceListChapter::SelectRow(int32_t row) {
    // row indexes m_pageRows; taps outside the rows read for the page are ignored.
    if (row < 0 || row >= static_cast<int32_t>(m_pageRows.size())) return;
    m_selectedIndex = m_topIndex + row;
    if (NvCtrlList* list = List()) list->SetCurSel(row);
    m_keyboardMode = kKeyboardHidden;
    ReduceKeyboard();
    m_preview.Refresh();
    UpdateButtons();
}

bool PlaceListChapter::SelectedRow(PlaceListRow& out) {
    // The place is read again by position through the source, so it follows the current filter and
    // order.
    return ValidSelection() && m_source->Row(m_selectedIndex, out);
}

// ---- keyboard and keyword -----------------------------------------------------------

void PlaceListChapter::ShowKeyboard(int32_t layout) {
    m_keyboardMode = layout;
    m_preview.Stop();
    ShowListKeyboard(m_variant.keyboard, m_variant.panel, layout);
    m_fullRedraw = true;
}

void PlaceListChapter::ReduceKeyboard() {
    ShowListMapPanel(m_variant.keyboard, m_variant.panel);
    m_fullRedraw = true;
}

void PlaceListChapter::SetKeywordBox() { ShowKeywordAndCount(kKeyword, m_textInput, m_placeCount); }

// ---- update -------------------------------------------------------------------------

void PlaceListChapter::Update() {
    if (NvCtrlListScroll* scroll = Scroll(); scroll && scroll->GetTopIndex() != m_topIndex) {
        // The scroll bar is polled; its top index is clamped to 0..m_placeCount-1 before the page
        // is refilled.
        m_topIndex = std::clamp(scroll->GetTopIndex(), 0, std::max(0, m_placeCount - 1));
        Refill();
    }
    UpdateButtons();
    m_sortGroup.SelectById(m_sortButton, false);
    m_radiusGroup.SelectById(m_radiusButton, false);
    RunPreview();
    BaseChapterBoard::Update();
}

std::u16string PlaceListChapter::PreviewText(const PlaceListRow& row) const {
    // Registered places with a memo show it on a second line of the preview caption.
    if (m_variant.kind == kRegistered && !row.second.empty()) return row.name + u"\\n" + row.second;
    return row.name;
}

void PlaceListChapter::RunPreview() {
    if (m_preview.GetState() == SearchMapPreview::kIdle) return;
    PlaceListRow row;
    if (!SelectedRow(row)) {
        m_preview.Stop();
        return;
    }
    // The preview steps until it stops reporting busy, then labels the panel, with the no-map case
    // flagged.
    const int step = m_preview.Run(m_variant.panel, row.position, CurrentSearchPosition(), m_level);
    if (step == SearchMapPreview::kBusy) return;
    NvControl* panel = LabelListPreview(m_variant.panel, step == SearchMapPreview::kNoMap, m_level);
    if (!panel) return;
    if (NvControl* c = NvChildControl(panel, 0)) c->SetText(PreviewText(row).c_str(), false, true);
    ReduceKeyboard();
    panel->SetUpdateFlag(true);
}

// ---- events -------------------------------------------------------------------------

int32_t PlaceListChapter::OnControlEvent(int32_t id, int32_t value, int32_t action) {
    // Ids of 0 or below are not handled here.
    if (id <= 0) return 0;
    if (id == m_variant.keyboard) {
        // Mode keys 1..4 select layouts 0..3 and also drop the selection.
        if (action >= 1 && action <= 4) {
            // Only the mode keys change the layout.
            m_selectedIndex = -1;
            if (NvCtrlList* list = List()) list->ClearSelection();
            ShowKeyboard(action - 1);
            UpdateButtons();
        } else if (action == kKeyboardActionKey) {
            m_textInput.PressKey(value);
            m_selectedIndex = -1;
            // The box is updated with the new keyword before filtering and again after, when the
            // new count is known.
            SetKeywordBox();
            ApplyFilter();
            SetKeywordBox();
            UpdateButtons();
        }
        return 1;
    }
    if (id == kKeyword) {
        NvCtrlComboBox* box = KeywordBox();
        // Action 4 takes a recent keyword from the box; an out-of-range item index is ignored.
        if (action == 4 && box && value >= 0 && value < box->GetItemCount()) {
            m_textInput.SetText(FitText(box->GetItemText(value)).c_str());
            m_selectedIndex = -1;
            ApplyFilter();
            SetKeywordBox();
        } else if (action == 0) {
            if (box)
                if (NvControl* field = box->GetTextControl()) m_textInput.SetCaretPos(field->GetCaretIndex());
            if (m_keyboardMode == kKeyboardHidden || m_keyboardMode > 2) {
                m_selectedIndex = -1;
                if (NvCtrlList* list = List()) list->ClearSelection();
                ShowKeyboard(0);
            }
        }
        UpdateButtons();
        return 1;
    }
    if (id == kList) {
        SelectRow(action);
        return 1;
    }
    // A sort button only records itself and refills; Refill sees the changed order and applies it.
    if (id >= m_variant.sortFirst && id < m_variant.sortFirst + m_variant.sortCount) {
        m_sortButton = id;
        m_sortGroup.SelectById(id, true);
        Refill();
        SetKeywordBox();
        return 1;
    }
    // A radius button changes which places match, so the filter is applied again.
    if (id >= m_variant.radiusFirst && id < m_variant.radiusFirst + 5) {
        m_radiusButton = id;
        m_radiusGroup.SelectById(id, true);
        ApplyFilter();
        SetKeywordBox();
        UpdateButtons();
        return 1;
    }
    if (id == m_variant.panel) {
        // Action 2 lowers m_level and 3 raises it, the opposite of the folder edit screen's scale;
        // 5 shows the place on the map, and 6 or 7 routes to it.
        switch (action) {
            case 2:
                if (m_level > kPreviewLevelMin) --m_level;
                m_preview.Refresh();
                break;
            case 3:
                if (m_level < kPreviewLevelMax) ++m_level;
                m_preview.Refresh();
                break;
            case 5:
                if (ValidSelection()) OnShowOnMap();
                break;
            case 6:
            case 7:
                if (ValidSelection()) OnRoute();
                break;
            default: break;
        }
        return 1;
    }
    switch (id) {
        case kButton8:
            // Button 8 deletes everything on the recent list and opens the folders on the other
            // two lists.
            if (m_variant.kind == kRecent) OnDeleteAll();
            else OnFolders();
            return 1;
        case kDelete: OnDelete(); return 1;
        case kButton10: OnRegisterOrModify(); return 1;
        case kDetails:
            // Details exist only for my-theme points.
            if (m_variant.kind == kMyTheme) OnDetails();
            return 1;
        default: return 0;
    }
}

void PlaceListChapter::OnDelete() {
    if (!ValidSelection()) {
        Notice(kNothingChosen);
        return;
    }
    if (!AskOkNo(u"선택하신 항목을 삭제하시겠습니까?")) return;
    if (!m_source->Delete(m_selectedIndex)) {
        Notice(kNotDeleted);
        return;
    }
    // The filter is applied again so the source's list no longer holds the deleted place before it
    // is counted.
    m_source->SetFilter(m_textInput.GetDisplayText(), RadiusM());
    m_placeCount = std::max(0, m_source->Count());
    // The page steps back one row when it would no longer be full, and never above the top.
    if (m_topIndex > 0 && m_topIndex + kRowsPerPage > m_placeCount) --m_topIndex;
    // The selection moves up one row; at 0 it stays.
    if (m_selectedIndex > 0) --m_selectedIndex;
    if (NvCtrlListScroll* scroll = Scroll()) {
        scroll->SetTotalCount(m_placeCount);
        scroll->SetTopIndex(m_topIndex);
    }
    Refill();
    // With places left, the preview follows the new selection; with none, the keyboard returns.
    if (m_placeCount > 0) {
        m_preview.Refresh();
    } else {
        m_selectedIndex = -1;
        ShowKeyboard(0);
    }
    // A failed file write is only traced; the place stays deleted in the store.
    if (!m_source->Save()) DebugTrace(1, "[PLACES] chapter %d: the store was not saved\n", m_chapterId);
    SetKeywordBox();
    UpdateButtons();
}

void PlaceListChapter::OnDeleteAll() {
    if (!AskOkNo(u"모든 항목을 삭제하시겠습니까?")) return;
    if (!m_source->DeleteAll()) {
        Notice(kNotDeleted);
        return;
    }
    // The count read again (0), the page back at the top.
    m_topIndex = 0;
    m_selectedIndex = -1;
    m_source->SetFilter(m_textInput.GetDisplayText(), RadiusM());
    // The filter is applied again before counting, as in OnDelete.
    m_placeCount = std::max(0, m_source->Count());
    if (NvCtrlListScroll* scroll = Scroll()) {
        scroll->SetTotalCount(m_placeCount);
        scroll->SetTopIndex(0);
    }
    Refill();
    ShowKeyboard(0);
    if (!m_source->Save()) DebugTrace(1, "[PLACES] chapter %d: the store was not saved\n", m_chapterId);
    // The recent keywords and areas of every search screen go too.
    CMgrConfigUIDataDlgInfo* dialogs = CMgrConfigUIDataDlgInfo::Instance();
    dialogs->RemoveAll();
    dialogs->Save(nullptr);
    // The keyword box is emptied to match the removed recent keywords.
    if (NvCtrlComboBox* box = KeywordBox()) box->SetItemCount(0);
    SetKeywordBox();
    UpdateButtons();
}

void PlaceListChapter::OnRegisterOrModify() {
    PlaceListRow row;
    if (!SelectedRow(row)) {
        Notice(kNothingChosen);
        return;
    }
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    switch (m_variant.kind) {
        case kRecent: {
            // A new registered place from the recent destination.
            _tagUISTRUCT_REGDEST r;
            // A recent destination becomes a fresh registered record carrying only its region
            // check and position. The recent item is read by its position, and index -1 tells the
            // dialog it is a new place.
            CMgrConfigUIDataRegDest::ClearItemRecord(r);
            _tagUISTRUCT_RECENTDEST recent;
            if (CMgrConfigUIDataRecentDest::Instance()->GetItem(m_selectedIndex, &recent, -1) == 1) {
                r.eRegionCheck = recent.eRegionCheck;
                r.PosInfo = recent.PosInfo;
            }
            info->PendingRegDest = r;
            info->PendingRegDestIndex = -1;
            ChapterManager::PostChapterEvent(kEventRegister);
            return;
        }
        case kRegistered: {
            // The stored record is copied for the dialog; if it cannot be read, nothing is opened.
            if (CMgrConfigUIDataRegDest::Instance()->GetStoredItem(row.stored, &info->PendingRegDest) != 1) return;
            info->PendingRegDestIndex = row.stored;
            break;
        }
        case kMyTheme: {
            if (CMgrConfigUIDataMyTheme::Instance()->GetStoredItem(row.stored, &info->PendingMyTheme) != 1) return;
            info->PendingMyThemeIndex = row.stored;
            break;
        }
    }
    DebugTrace(2, "[PLACES] chapter %d: modify the place at stored index %d\n", m_chapterId, row.stored);
    // Both modify cases post the same event, with the record and its stored index already handed
    // over.
    ChapterManager::PostChapterEvent(kEventModify);
}

void PlaceListChapter::OnFolders() {
    // The folder list writes the chosen folder's stored index into m_folder; ActiveChapter passes
    // it to the source on return.
    CMgrConfigUIInfo::Instance()->PickTargetFolder = &m_folder;
    ChapterManager::PostChapterEvent(kEventFolders);
}

void PlaceListChapter::OnDetails() {
    PlaceListRow row;
    if (!SelectedRow(row)) {
        Notice(kNothingChosen);
        return;
    }
    _tagUISTRUCT_MYTHEME theme;
    SearchThemeRow item{};
    CModuleSCH* module = CModuleSCH::Instance();
    // Details need both the stored theme record and the search module's information for its theme
    // id; the module pointer may be null.
    if (CMgrConfigUIDataMyTheme::Instance()->GetStoredItem(row.stored, &theme) != 1 || !module ||
        module->FindThemeItemInfo(static_cast<uint32_t>(theme.nThemeID), &item) != 1) {
        Notice(u"상세보기 정보가 존재하지 않습니다.");
        return;
    }
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // The row is copied into the handover buffer up to the smaller of the two sizes.
    std::memcpy(info->m_abResultRow, &item, std::min(sizeof item, sizeof info->m_abResultRow));
    ChapterManager::PostChapterEvent(places::kEventDetails);
}

void PlaceListChapter::OnShowOnMap() {
    PlaceListRow row;
    if (!SelectedRow(row)) return;
    // The typed keyword is remembered under the list's dialog key before leaving for the map.
    RememberKeyword(m_variant.dialogKey, m_textInput.GetDisplayText());
    ShowPlaceOnMap(row.name, row.position, m_level);
}

void PlaceListChapter::OnRoute() {
    PlaceListRow row;
    if (!SelectedRow(row)) return;
    RememberKeyword(m_variant.dialogKey, m_textInput.GetDisplayText());
    SearchResult place;
    // The place's coordinates are converted to unsigned for the search result.
    place.pt = {static_cast<uint32_t>(row.position.x), static_cast<uint32_t>(row.position.y)};
    SetFieldText(place.szName, kSchNameChars, row.name);
    // The entry mode read on activation decides what routing to the place does.
    RouteToPlace(place, row.name, m_pointRole);
}
