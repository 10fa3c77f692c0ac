/*
 * Lists the folders of one place store a page at a time on the picker board, with a first row for
 * all folders, and writes the chosen folder's stored index through a target pointer before going
 * back. ActiveChapter takes the target from the shared info, sizes the page, counts the rows and
 * fills the page. Update refills the page when the scroll bar moves, and OnControlEvent turns a
 * pressed page row into a folder index. Folders and CountInFolder use the theme-place store for
 * chapter 57 and the registered-place store otherwise, so both pickers run on the same code.
 */
#include "screens/search/folder_picker.h"

#include <algorithm>

#include "settings/handover.h"
#include "settings/my_theme.h"
#include "settings/reg_dest.h"
#include "shell/chapter_manager.h"
#include "uikit/board_manager.h"
#include "uikit/ctrl_list.h"

namespace {

// The folders' sorted order the pickers list (by name, the default folder
// first).
constexpr int kFolderOrder = CMgrConfigUIDataFolder::kModeByName;

// Null when there is no board host, so every caller has to check before use.
NvControl* BoardControl(int32_t id) {
    NvBoardManager* host = ChapterBoardHost();
    return host ? host->GetControl(id) : nullptr;
}

NvCtrlList* ListControl(int32_t id) {
    NvControl* c = BoardControl(id);
    return c && c->IsKindOf(&NvCtrlList::kClass) ? static_cast<NvCtrlList*>(c) : nullptr;
}

NvCtrlListScroll* ScrollControl(int32_t id) {
    NvControl* c = BoardControl(id);
    return c && c->IsKindOf(&NvCtrlListScroll::kClass) ? static_cast<NvCtrlListScroll*>(c) : nullptr;
}

// The name field may use all kNameChars with no terminator, so the view ends at the first zero or
// at the end of the field, whichever comes first.
std::u16string_view FolderName(const _tagUISTRUCT_FOLDERITEM& item) {
    const char16_t* end = std::find(item.szFolderName, item.szFolderName + _tagUISTRUCT_FOLDERITEM::kNameChars, u'\0');
    return std::u16string_view(item.szFolderName, static_cast<size_t>(end - item.szFolderName));
}

// A count of zero or less leaves the bare name, and 3 gives "name (3)". to_string yields ASCII
// digits, so each char widens to the same char16_t value.
std::u16string RowText(std::u16string_view name, int count) {
    std::u16string text(name);
    if (count > 0) {
        const std::string n = std::to_string(count);
        text += u" (";
        text.append(n.begin(), n.end());
        text += u")";
    }
    return text;
}

}  // namespace

ChapterFolderPicker::ChapterFolderPicker(int32_t chapterId) : BaseChapterBoard(chapterId) {
    InitBoard(kFolderPickerBoard, 2, 3);
}

CMgrConfigUIDataFolder& ChapterFolderPicker::Folders() const {
    if (m_chapterId == kChapterMyThemeFolderPicker) return *CMgrConfigUIDataMyTheme::Instance();
    return *CMgrConfigUIDataRegDest::Instance();
}

int ChapterFolderPicker::CountInFolder(int folder, int matching) const {
    if (m_chapterId == kChapterMyThemeFolderPicker)
        return CMgrConfigUIDataMyTheme::Instance()->GetItemCountInFolder(folder, matching);
    return CMgrConfigUIDataRegDest::Instance()->GetItemCountInFolder(folder, matching);
}

void ChapterFolderPicker::ActiveChapter() {
    // The target is read only until the chapter is marked initialised, and it is cleared in the
    // shared info so it is handed over once.
    if (!m_initialised) {
        CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
        m_target = info->PickTargetFolder;
        info->PickTargetFolder = nullptr;
    }
    BaseChapterBoard::ActiveChapter();
    // A page holds the picker's seven rows, or fewer when the board's list
    // has fewer.
    NvCtrlList* list = ListControl(kList);
    m_rowsPerPage = list ? std::min(kPageRows, list->RowCount()) : kPageRows;
    // One row more than there are folders: row 0 is all folders and row r > 0 is folder r-1 in
    // kFolderOrder. With 3 folders the rows are 0 to 3.
    m_totalRows = Folders().GetFolderCount() + 1;
    // A top row left from an earlier visit that now lies past the end restarts the page at the
    // top.
    if (m_topRow >= m_totalRows) m_topRow = 0;
    FillPage();
    if (NvCtrlListScroll* scroll = ScrollControl(kScroll)) {
        scroll->SetTotalCount(m_totalRows);
        scroll->SetTopIndex(m_topRow);
    }
    m_fullRedraw = true;
}

void ChapterFolderPicker::FillPage() {
    CMgrConfigUIDataFolder& folders = Folders();
    m_pageTexts.clear();
    for (int i = 0; i < m_rowsPerPage; ++i) {
        const int row = m_topRow + i;
        if (row == 0) {
            m_pageTexts.push_back(RowText(kAllFoldersText, CountInFolder(-1, 1)));
            continue;
        }
        _tagUISTRUCT_FOLDERITEM item;
        // When GetFolder returns anything but 1, the page ends early, so m_pageTexts may hold
        // fewer rows than m_rowsPerPage.
        if (folders.GetFolder(row - 1, &item, kFolderOrder) != 1) break;
        // The count is asked for by the folder's stored index, not by its sorted position.
        // OnControlEvent writes back that same stored index.
        m_pageTexts.push_back(RowText(FolderName(item), CountInFolder(folders.GetFolderIndex(row - 1, kFolderOrder), 0)));
    }
    NvCtrlList* list = ListControl(kList);
    if (!list) return;
    list->ClearRows();
    for (size_t i = 0; i < m_pageTexts.size(); ++i)
        list->SetRowText(static_cast<int>(i), m_pageTexts[i].c_str(), false, true);
    list->SetUpdateFlag(true);
}

void ChapterFolderPicker::Update() {
    if (NvCtrlListScroll* scroll = ScrollControl(kScroll); scroll && scroll->GetTopIndex() != m_topRow) {
        m_topRow = scroll->GetTopIndex();
        FillPage();
    }
    BaseChapterBoard::Update();
}

void ChapterFolderPicker::DeActiveChapter() {
    Folders().SetFolderFlag(1);
    BaseChapterBoard::DeActiveChapter();
}

int32_t ChapterFolderPicker::OnControlEvent(int32_t controlId, int32_t /*value*/, int32_t action) {
    if (controlId != kList) return 0;
    // action is the row's place on the page. With m_topRow 4, a press on page row 2 is row 6,
    // which is folder 5 in sorted order.
    const int row = m_topRow + action;
    // A row past the folders holds none: nothing to choose there.
    if (action < 0 || action >= m_rowsPerPage || row >= m_totalRows) return 0;
    // Row 0, the all-folders row, yields -1.
    const int32_t chosen = row > 0 ? Folders().GetFolderIndex(row - 1, kFolderOrder) : -1;
    if (m_target) *m_target = chosen;
    // The picker goes back whether or not a target was handed over.
    ChapterManager::PostChapterEvent(kChapterEventBack);
    return 1;
}
