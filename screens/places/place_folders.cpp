/*
 * Lists the folders of the registered places and of the my-theme points, as one template built for
 * each store. Rows are positions in the chosen order (by name or newest); SelectedStoredIndex
 * turns a position into the stored index used for editing, picking and counting. New and Modify
 * hand a stored index (-1 for new) to the edit screen through the shared info object and post an
 * event. Choose writes the stored index into the pick target taken in OnInitBoard and goes back.
 * Delete removes an empty folder that is not at position 0, then moves the page, the selection and
 * the pick target to match.
 */
#include "screens/places/place_folders.h"

#include <algorithm>

#include "foundation/debug_trace.h"
#include "screens/places/place_parts.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/ui_format.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_button.h"
#include "uikit/ctrl_list.h"

using namespace places;

namespace {

const FolderListTexts kRegLocTexts = {u"삭제 가능한 항목이\n선택되어 있지 않습니다.",
                                      u"선택 하신 폴더를 삭제하시겠습니까?",
                                      u"수정 가능한 항목이\n선택되어 있지 않습니다."};
const FolderListTexts kThemeTexts = {u"삭제가능한 항목이\n선택되어 있지 않습니다.", u"선택하신 항목을 삭제하시겠습니까?",
                                     u"수정가능한 항목이\n선택되어 있지 않습니다."};

// Picks the notice texts of the store at compile time; any store other than the registered places
// gets the theme texts.
template <class Store>
const FolderListTexts& TextsOf() {
    if constexpr (std::is_same_v<Store, CMgrConfigUIDataRegDest>) return kRegLocTexts;
    else return kThemeTexts;
}

// Returns null while no board is hosted; callers check the pointer.
NvControl* BoardControl(int32_t id) {
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

}  // namespace

template <class Store>
FolderListChapter<Store>::FolderListChapter(int32_t chapterId)
    : BaseChapterBoard(chapterId), m_store(Store::Instance()), m_info(CMgrConfigUIInfo::Instance()),
      m_texts(TextsOf<Store>()) {
    InitBoard(36, 2, 3);
}

template <class Store>
std::u16string FolderListChapter<Store>::RowText(const std::u16string& name, int places) {
    // Example: "Home" with 3 places gives "Home (3)"; with 0 places the name is shown alone.
    return places > 0 ? name + FormatWide(" (%d)", places) : name;
}

template <class Store>
void FolderListChapter<Store>::OnInitBoard() {
    // Taken once: the folder-edit screens pushed over this one keep it.
    m_pickTarget = m_info->PickTargetFolder;
    // Cleared after it is taken, so an opening without a pick target leaves it null; Choose then
    // only goes back.
    m_info->PickTargetFolder = nullptr;
    m_firstRow = 0;
    m_selected = -1;
    // Each new opening starts at the top, with nothing selected, sorted by name.
    m_order = CMgrConfigUIDataFolder::kModeByName;
}

template <class Store>
void FolderListChapter<Store>::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    BoardHelper helper;
    helper.SetControlText(kSortByName, u"이름순");
    helper.SetControlText(kSortByDate, u"등록일");
    ShowSortPanel(false);
    // The count is read again on each activation, so a folder added on the edit screen shows on
    // return.
    m_rowCount = m_store->GetFolderCount();
    if (NvCtrlList* list = dynamic_cast<NvCtrlList*>(BoardControl(kList))) list->SetSubTextMode(false);
    Fill();
    if (auto* scroll = dynamic_cast<NvCtrlListScroll*>(BoardControl(kScroll))) {
        scroll->SetTotalCount(m_rowCount);
        scroll->SetTopIndex(m_firstRow);
    }
    UpdateButtons();
    m_fullRedraw = true;
}

template <class Store>
void FolderListChapter<Store>::Update() {
    // The scroll bar is polled; its top index is clamped to 0..m_rowCount-1 before the page is
    // refilled.
    if (auto* scroll = dynamic_cast<NvCtrlListScroll*>(BoardControl(kScroll));
        scroll && scroll->GetTopIndex() != m_firstRow) {
        m_firstRow = std::clamp(scroll->GetTopIndex(), 0, std::max(0, m_rowCount - 1));
        Fill();
    }
    BaseChapterBoard::Update();
}

template <class Store>
void FolderListChapter<Store>::DeActiveChapter() {
    // Leaving puts the store's folder sort back to stored order. This screen passes m_order
    // explicitly in its own calls.
    m_store->SetFolderSortMode(CMgrConfigUIDataFolder::kModeStored);
    BaseChapterBoard::DeActiveChapter();
}

template <class Store>
int32_t FolderListChapter<Store>::SelectedStoredIndex() const {
    // Returns -1 without a valid selection, so SelectedStoredIndex is only used after
    // ValidSelection has been checked.
    return ValidSelection() ? m_store->GetFolderIndex(m_selected, m_order) : -1;
}

template <class Store>
int FolderListChapter<Store>::PlacesIn(int32_t storedFolder) const {
    // Counted over every stored place: no list filter of the store counts.
    int n = 0;
    typename Store::Record r;
    // A full scan of every stored item. Fill calls it once per row, so one page can cost up to six
    // scans.
    for (int i = 0; i < m_store->GetItemCount(); ++i)
        if (m_store->GetStoredItem(i, &r) == 1 && r.nFolder == storedFolder) ++n;
    return n;
}

template <class Store>
void FolderListChapter<Store>::Fill() {
    NvCtrlList* list = dynamic_cast<NvCtrlList*>(BoardControl(kList));
    if (list) list->ClearRows();
    int shown = 0;
    for (int i = 0; i < kRowsPerPage; ++i) {
        _tagUISTRUCT_FOLDERITEM folder;
        // Reading stops at the first position the store does not give, so `shown` counts only the
        // folders drawn.
        if (m_store->GetFolder(m_firstRow + i, &folder, m_order) != 1) break;
        const int32_t stored = m_store->GetFolderIndex(m_firstRow + i, m_order);
        const std::u16string text =
            RowText(FieldText(folder.szFolderName, _tagUISTRUCT_FOLDERITEM::kNameChars), PlacesIn(stored));
        // A folder is written only into rows the control has, but it is still counted in `shown`
        // for the trace.
        if (list && i < list->RowCount()) list->SetRowText(i, text.c_str(), false, false);
        ++shown;
    }
    if (list) {
        if (m_selected >= m_firstRow && m_selected < m_firstRow + kRowsPerPage && m_selected < m_rowCount)
            list->SetCurSel(m_selected - m_firstRow);
        else
            list->ClearSelection();
        list->SetUpdateFlag(true);
    }
    BoardHelper helper;
    helper.SetControlText(kSortCaption, m_order == 2 ? u"이름순" : m_order == 3 ? u"등록일" : u"");
    DebugTrace(2, "[PLACES] chapter %d: %d folders, %d shown from %d, order %d\n", m_chapterId, m_rowCount, shown,
               m_firstRow, m_order);
    m_fullRedraw = true;
}

template <class Store>
void FolderListChapter<Store>::UpdateButtons() {
    const bool valid = ValidSelection();
    // Delete also stays disabled for position 0 of the current order, matching the refusal in
    // OnDelete.
    if (NvControl* c = BoardControl(kDelete)) NvSetControlDisable(c, !valid || m_selected == 0, true);
    if (NvControl* c = BoardControl(kModify)) NvSetControlDisable(c, !valid, true);
    if (NvControl* c = BoardControl(kChoose)) NvSetControlDisable(c, !valid, true);
    m_fullRedraw = true;
}

template <class Store>
void FolderListChapter<Store>::ShowSortPanel(bool show) {
    BoardHelper helper;
    for (const int32_t id : {kSortPanel, kSortByName, kSortByDate}) helper.ShowControl(id, show ? 1 : 0);
    m_fullRedraw = true;
}

template <class Store>
int32_t FolderListChapter<Store>::OnControlEvent(int32_t id, int32_t /*value*/, int32_t action) {
    switch (id) {
        case kSortCaption:
            // The visibility of the by-name button serves as the panel's open state, so each tap
            // toggles the panel.
            ShowSortPanel(!BoardHelper().IsControlShown(kSortByName));
            return 1;
        case kSortByName:
        case kSortByDate:
            // The new order is applied without resetting m_firstRow or m_selected. The same
            // positions stay selected, and in the new order they can hold different folders.
            m_order = id == kSortByName ? CMgrConfigUIDataFolder::kModeByName : CMgrConfigUIDataFolder::kModeNewest;
            ShowSortPanel(false);
            Fill();
            UpdateButtons();
            return 1;
        case kList:
            // A tap on a row past the last folder leaves the selection as it was; the buttons are
            // still updated.
            if (m_firstRow + action < m_rowCount && action >= 0) m_selected = m_firstRow + action;
            UpdateButtons();
            return 1;
        case kNew:
            // No new folder is opened once the store holds kMaxFolders (52).
            if (m_store->GetFolderCount() >= kMaxFolders) {
                Notice(u"폴더를 더 이상 만들수 없습니다.");
                return 1;
            }
            // -1 tells the edit screen to start a new folder.
            m_info->EditFolderIndex = -1;
            ChapterManager::PostChapterEvent(kEventFolderNew);
            return 1;
        case kDelete:
            OnDelete();
            return 1;
        case kModify:
            if (!ValidSelection()) {
                Notice(m_texts.nothingToModify);
                return 1;
            }
            // The stored index is handed over because the edit screen reads the folder in stored
            // order.
            m_info->EditFolderIndex = SelectedStoredIndex();
            ChapterManager::PostChapterEvent(kEventFolderModify);
            return 1;
        case kChoose:
            if (!ValidSelection()) {
                Notice(u"폴더를 먼저 선택하여 주십시요.");
                return 1;
            }
            // The picker receives a stored index, never a position in the sorted list.
            if (m_pickTarget) *m_pickTarget = SelectedStoredIndex();
            ChapterManager::PostChapterEvent(kChapterEventBack);
            return 1;
        default: return 0;
    }
}

template <class Store>
int32_t FolderListChapter<Store>::FirstRowAfterDelete(int32_t firstRow, int32_t rowCount) {
    // Worked values for the registered places: firstRow 6 with 11 folders left gives 11 < 12, so
    // 5. For the themes: firstRow 6 with 13 folders gives 12 < 13, so 5; with 11 folders it stays
    // 6.
    if (firstRow == 0) return 0;
    // The two lists move their page differently: the place folders when the
    // page is no longer full, the theme folders while rows follow the page.
    if constexpr (std::is_same_v<Store, CMgrConfigUIDataRegDest>) {
        return rowCount < firstRow + kRowsPerPage ? firstRow - 1 : firstRow;
    } else {
        return firstRow + kRowsPerPage < rowCount ? firstRow - 1 : firstRow;
    }
}

template <class Store>
int32_t FolderListChapter<Store>::PickTargetAfterDelete(int32_t target, int32_t deleted) {
    // With a deleted index of 2: target 4 becomes 3, target 2 becomes 0, and target 1 stays 1.
    if (target > deleted) return target - 1;
    return target == deleted ? 0 : target;
}

template <class Store>
void FolderListChapter<Store>::OnDelete() {
    if (!ValidSelection()) {
        Notice(m_texts.nothingToDelete);
        return;
    }
    const int32_t stored = SelectedStoredIndex();
    // A folder that still holds places is refused before the driver is asked.
    if (PlacesIn(stored) > 0) {
        Notice(u"삭제하려는 폴더에 등록된 지점이 있습니다.");
        return;
    }
    // Position 0 of the current order is refused with the nothing-to-delete text.
    if (m_selected == 0) {
        Notice(m_texts.nothingToDelete);
        return;
    }
    if (!AskYesNo(m_texts.askDelete)) return;
    // The store moves the places of later folders down with their folders
    // (and its own current folder); nothing is renumbered here again.
    if (m_store->DeleteFolder(m_selected, m_order, 1) != 1) {
        Notice(u"항목이 삭제되지 않았습니다.");
        return;
    }
    if (m_pickTarget) *m_pickTarget = PickTargetAfterDelete(*m_pickTarget, stored);
    m_rowCount = m_store->GetFolderCount();
    m_firstRow = FirstRowAfterDelete(m_firstRow, m_rowCount);
    // The selection moves up one row. It is always above 0 here, because position 0 was refused.
    if (m_selected > 0) --m_selected;
    if (auto* scroll = dynamic_cast<NvCtrlListScroll*>(BoardControl(kScroll))) {
        scroll->SetTotalCount(m_rowCount);
        scroll->SetTopIndex(m_firstRow);
    }
    Fill();
    // A failed file write is only traced; the folder stays deleted in the store.
    if (m_store->Save(nullptr) != 1) DebugTrace(1, "[PLACES] chapter %d: the folders were not saved\n", m_chapterId);
    UpdateButtons();
}

// Explicit instantiations for the header's two aliases, since the template is defined in this
// source file.
template class FolderListChapter<CMgrConfigUIDataRegDest>;
template class FolderListChapter<CMgrConfigUIDataMyTheme>;
