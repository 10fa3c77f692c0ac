/*
 * Runs the folder edit screen for both the registered places and the my-theme points, as one
 * template built for each store. OnInitBoard takes the folder's stored index once from the shared
 * info object; a negative index, or a folder that cannot be read, means a new folder.
 * ActiveChapter counts the places filed in the folder through PlaceAt, fills a five-row page and
 * shows either the keyboard or the map panel. Update follows the scroll bar and steps the preview
 * on each frame. Save checks the name, writes the folder into the store and its file, and puts the
 * store back as it was when either write fails.
 */
#include "screens/places/folder_edit.h"

#include <algorithm>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "screens/places/place_parts.h"
#include "screens/search/keyword_list_parts.h"
#include "screens/search/search_chapter.h"
#include "settings/handover.h"
#include "shell/board_helper.h"
#include "shell/chapter_manager.h"
#include "shell/ui_format.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_button.h"
#include "uikit/ctrl_keyboard.h"
#include "uikit/ctrl_list.h"

using namespace places;

namespace {

// Returns null while no board is hosted, so every caller checks the pointer before using it.
NvControl* BoardControl(int32_t id) {
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

}  // namespace

template <class Store>
FolderEditChapter<Store>::FolderEditChapter(int32_t chapterId)
    : BaseChapterBoard(chapterId), m_store(Store::Instance()), m_info(CMgrConfigUIInfo::Instance()) {
    InitBoard(44, 2, 3);
    // The name field accepts at most kNameChars (16) characters.
    m_name.SetMaxLength(kNameChars);
}

template <class Store>
void FolderEditChapter<Store>::OnInitBoard() {
    // The handover is read and then reset to -1, so a later opening that does not set it starts a
    // new folder.
    m_folderIndex = m_info->EditFolderIndex;
    m_info->EditFolderIndex = -1;
    // Only a folder that can be read in stored order is edited; its name fills the field, and any
    // other index falls back to -1, which makes IsNew true.
    if (m_folderIndex >= 0 &&
        m_store->GetFolder(m_folderIndex, &m_folder, CMgrConfigUIDataFolder::kModeStored) == 1) {
        m_name.SetText(FieldText(m_folder.szFolderName, _tagUISTRUCT_FOLDERITEM::kNameChars).c_str());
    } else {
        m_folderIndex = -1;
    }
    // These are reset only here and not in ActiveChapter, so reactivating the screen keeps its
    // page, selection and keyboard layout.
    m_scale = 13;
    m_keyboardMode = 0;
    m_firstRow = 0;
    m_rowCount = 0;
    m_selected = -1;
}

template <class Store>
bool FolderEditChapter<Store>::PlaceAt(int32_t position, typename Store::Record& out) const {
    // A new folder has no stored index yet, so it lists no places.
    if (IsNew()) return false;
    // Maps a position in the folder's by-name order to a stored index, then reads the place by
    // that index; a negative index ends the list.
    const int stored = m_store->GetStoredIndex(position, m_folderIndex, Store::kModeByName);
    return stored >= 0 && m_store->GetStoredItem(stored, &out) == 1;
}

template <class Store>
void FolderEditChapter<Store>::ActiveChapter() {
    BaseChapterBoard::ActiveChapter();
    if (!ChapterBoardHost()) return;
    BoardHelper helper;
    // For an existing folder, the rows are counted by probing positions 0, 1, 2 and so on until
    // PlaceAt fails. A new folder keeps the count of 0 set in OnInitBoard.
    if (!IsNew()) {
        helper.SetControlText(kTitle, u"폴더 수정");
        m_rowCount = 0;
        typename Store::Record r;
        while (PlaceAt(m_rowCount, r)) ++m_rowCount;
    }
    if (NvCtrlList* list = dynamic_cast<NvCtrlList*>(BoardControl(kList))) list->SetSubTextMode(true);
    if (NvControl* panel = BoardControl(kPanel)) {
        StylePanelTexts(panel);
        for (int child : {5, 6, 7})
            if (NvControl* c = NvChildControl(panel, child)) c->SetCullFlag(true);
    }
    ShowName();
    Fill();
    if (auto* scroll = dynamic_cast<NvCtrlListScroll*>(BoardControl(kScroll))) {
        scroll->SetTotalCount(m_rowCount);
        scroll->SetTopIndex(m_firstRow);
    }
    // If the screen was left with the keyboard hidden for a selected place, the map panel returns
    // with a fresh preview. Otherwise the saved layout is shown, and a hidden keyboard comes back
    // in layout 0.
    if (m_keyboardMode == kKeyboardHidden && m_selected >= 0) {
        ShowListMapPanel(kKeyboard, kPanel);
        m_preview.Refresh();
    } else {
        ShowKeyboard(m_keyboardMode == kKeyboardHidden ? 0 : m_keyboardMode);
    }
    m_fullRedraw = true;
}

template <class Store>
void FolderEditChapter<Store>::DeActiveChapter() {
    // The preview is stopped on leaving, so RunPreview stays idle until a new Refresh.
    m_preview.Stop();
    BaseChapterBoard::DeActiveChapter();
}

template <class Store>
void FolderEditChapter<Store>::ShowName() {
    if (NvControl* c = BoardControl(kName)) {
        c->SetText(m_name.GetDisplayText(), false, true);
        c->SetCaretEnable(true);
        c->SetCaretShow(true);
        c->SetCaretIndex(static_cast<uint16_t>(m_name.GetLength()), true);
        c->SetUpdateFlag(true);
    }
}

template <class Store>
void FolderEditChapter<Store>::ShowKeyboard(int32_t layout) {
    // The layout is remembered for ActiveChapter. The preview stops because the keyboard takes the
    // map panel's place.
    m_keyboardMode = layout;
    m_preview.Stop();
    ShowListKeyboard(kKeyboard, kPanel, layout);
    m_fullRedraw = true;
}

template <class Store>
void FolderEditChapter<Store>::Fill() {
    NvCtrlList* list = dynamic_cast<NvCtrlList*>(BoardControl(kList));
    if (!list) return;
    list->ClearRows();
    // Bounded by both kRowsPerPage (5) and the control's own row count. The loop stops at the
    // first unreadable position, so the rows after it stay cleared.
    for (int i = 0; i < kRowsPerPage && i < list->RowCount(); ++i) {
        typename Store::Record r;
        if (!PlaceAt(m_firstRow + i, r)) break;
        std::u16string sub;
        FormatAreaNameWithDistance(r.PosInfo.wcPosition, sub);
        list->SetRowText(i, FieldText(r.PosInfo.szName, kCourseNameUnits).c_str(), false, false);
        list->SetRowText(i, sub.c_str(), true, false);
    }
    // The highlight is shown only when the selected place is on this page. For example, with
    // m_firstRow 5 and m_selected 7, row 2 is highlighted; with m_selected 3, the highlight is
    // cleared.
    if (m_selected >= m_firstRow && m_selected < m_firstRow + kRowsPerPage && m_selected < m_rowCount)
        list->SetCurSel(m_selected - m_firstRow);
    else
        list->ClearSelection();
    list->SetUpdateFlag(true);
    m_fullRedraw = true;
}

template <class Store>
void FolderEditChapter<Store>::Update() {
    // The scroll bar is polled on every Update. A moved top index is clamped to 0..m_rowCount-1 (0
    // when the list is empty) before the page is refilled; with 8 places and a reported top of 12,
    // m_firstRow becomes 7.
    if (auto* scroll = dynamic_cast<NvCtrlListScroll*>(BoardControl(kScroll));
        scroll && scroll->GetTopIndex() != m_firstRow) {
        m_firstRow = std::clamp(scroll->GetTopIndex(), 0, std::max(0, m_rowCount - 1));
        Fill();
    }
    RunPreview();
    BaseChapterBoard::Update();
}

template <class Store>
void FolderEditChapter<Store>::RunPreview() {
    // Refresh, called on a list pick or a zoom step, starts the preview; while it is idle nothing
    // is drawn.
    if (m_preview.GetState() == SearchMapPreview::kIdle) return;
    typename Store::Record r;
    // A selection that no longer reads as a place stops the preview instead of drawing a stale
    // one.
    if (!PlaceAt(m_selected, r)) {
        m_preview.Stop();
        return;
    }
    // Run is called on each frame until it stops reporting busy; only then is the panel labelled,
    // with the no-map case flagged.
    const int step = m_preview.Run(kPanel, r.PosInfo.wcPosition, CurrentSearchPosition(), m_scale);
    if (step == SearchMapPreview::kBusy) return;
    NvControl* panel = LabelListPreview(kPanel, step == SearchMapPreview::kNoMap, m_scale);
    if (!panel) return;
    std::u16string caption = FieldText(r.PosInfo.szName, kCourseNameUnits);
    // Only registered places carry a memo; a non-empty memo is added to the caption after the
    // name.
    if constexpr (std::is_same_v<Store, CMgrConfigUIDataRegDest>) {
        const std::u16string memo = FieldText(r.szMemo, _tagUISTRUCT_REGDEST::kMemoUnits);
        if (!memo.empty()) caption += u"\\n" + memo;
    }
    if (NvControl* c = NvChildControl(panel, 0)) c->SetText(caption.c_str(), false, true);
    ShowListMapPanel(kKeyboard, kPanel);
    panel->SetUpdateFlag(true);
    m_fullRedraw = true;
}

template <class Store>
int32_t FolderEditChapter<Store>::OnControlEvent(int32_t id, int32_t value, int32_t action) {
    NvCtrlList* list = dynamic_cast<NvCtrlList*>(BoardControl(kList));
    switch (id) {
        case kName:
            // The caret is taken from the control, so keys typed next are inserted where the
            // driver tapped.
            if (NvControl* c = BoardControl(kName)) m_name.SetCaretPos(c->GetCaretIndex());
            // Tapping the name brings back a hidden keyboard in layout 0 and drops the list
            // selection.
            if (m_keyboardMode == kKeyboardHidden) ShowKeyboard(0);
            m_selected = -1;
            if (list) list->ClearSelection();
            ShowName();
            return 1;
        case kList:
            // action is the tapped row on the page. Rows past the last place are ignored; with
            // m_firstRow 5 and 7 places, row 3 would be position 8 and is ignored.
            if (action < 0 || m_firstRow + action >= m_rowCount) return 1;
            m_selected = m_firstRow + action;
            // Picking a place hides the keyboard down to its special keys, shows the map panel and
            // restarts the preview.
            m_keyboardMode = kKeyboardHidden;
            if (NvCtrlKeyboard* kb = dynamic_cast<NvCtrlKeyboard*>(BoardControl(kKeyboard))) kb->ShowSpecialKeyOnly(true);
            BoardHelper().ShowControl(kPanel, 1);
            m_preview.Refresh();
            return 1;
        case kKeyboard:
            if (action >= 1 && action <= 4) {
                // Only the mode keys change the layout.
                ShowKeyboard(action - 1);
            } else if (action == kKeyboardActionKey) {
                // A character key goes into the name at the caret; a hidden keyboard is shown
                // again in layout 0.
                m_name.PressKey(value);
                if (m_keyboardMode == kKeyboardHidden) ShowKeyboard(0);
            }
            // Every keyboard event, mode key or character, drops the list selection.
            m_selected = -1;
            if (list) list->ClearSelection();
            ShowName();
            return 1;
        case kPanel:
            // Here the plus raises the scale.
            if (action == 2 && m_scale < kPreviewLevelMax) ++m_scale;
            else if (action == 3 && m_scale > kPreviewLevelMin) --m_scale;
            else return 1;
            m_preview.Refresh();
            return 1;
        case kSave:
            Save();
            return 1;
        default: return 0;
    }
}

template <class Store>
bool FolderEditChapter<Store>::Save() {
    const std::u16string name = m_name.GetDisplayText();
    // An empty name stops the save before anything in the store changes.
    if (name.empty()) {
        Notice(u"이름을 입력하여 주십시오.");
        return false;
    }
    // A name used by a different folder is refused. The folder's own index passes, so saving an
    // unchanged name works. For a new folder m_folderIndex is -1, so any match refuses.
    const int same = m_store->FindFolderByName(name.c_str());
    if (same >= 0 && same != m_folderIndex) {
        Notice(u"이미 동일한 이름의 폴더가 존재합니다.\n이름을 변경하여 주십시오.");
        return false;
    }
    SetFieldText(m_folder.szFolderName, _tagUISTRUCT_FOLDERITEM::kNameChars, name);
    // A folder that cannot be saved leaves the store as it was.
    _tagUISTRUCT_FOLDERITEM old;
    // The stored folder is read before it is overwritten, so a failed save can restore it; hadOld
    // is false for a new folder.
    const bool hadOld = !IsNew() && m_store->GetFolder(m_folderIndex, &old, CMgrConfigUIDataFolder::kModeStored) == 1;
    // A new folder is added; an existing one is overwritten at its stored index.
    const int stored = IsNew() ? m_store->AddFolder(m_folder, 1)
                               : m_store->SetFolder(m_folderIndex, m_folder, CMgrConfigUIDataFolder::kModeStored, 1);
    // The file is written only after the store accepted the folder; otherwise saved stays 0.
    const int saved = stored == 1 ? m_store->Save(nullptr) : 0;
    DebugTrace(2, "[PLACES] chapter %d: folder \"%s\" stored %d, saved %d\n", m_chapterId,
               platform::Utf16ToUtf8(name).c_str(), stored, saved);
    // Either failure is undone. A new folder is deleted again, and a rename puts the old record
    // back, but only when that record was read.
    if (stored != 1 || saved != 1) {
        if (stored == 1 && IsNew()) {
            // The new folder is the last one and holds no place.
            m_store->DeleteFolder(m_store->GetFolderCount() - 1, CMgrConfigUIDataFolder::kModeStored, 1);
        } else if (stored == 1 && hadOld) {
            m_store->SetFolder(m_folderIndex, old, CMgrConfigUIDataFolder::kModeStored, 1);
        }
        Notice(u"폴더를 저장하지 못했습니다.");
        return false;
    }
    Notice(IsNew() ? u"폴더가 추가되었습니다." : u"폴더가 수정되었습니다.");
    // On success the back event leaves the screen. The folder list reads the folder count again
    // when it is activated.
    ChapterManager::PostChapterEvent(kChapterEventBack);
    return true;
}

// The template is defined in this source file, so only these two explicit instantiations exist for
// the header's two aliases to link against.
template class FolderEditChapter<CMgrConfigUIDataRegDest>;
template class FolderEditChapter<CMgrConfigUIDataMyTheme>;
