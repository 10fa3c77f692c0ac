#pragma once
// The place folders: the folders of the registered places (chapter 78) and
// of the my-theme points (chapter 61) on board 36, sorted by name or by
// registration date. The driver creates, renames and deletes folders here
// and, when a dialog or a list opened the screen to pick one, chooses the
// folder it writes back. The first folder (the default one) cannot be
// deleted; a folder that still holds places is not deleted either.
#include <cstdint>
#include <string>
#include <vector>

#include "settings/my_theme.h"
#include "settings/reg_dest.h"
#include "shell/chapter_base.h"

class CMgrConfigUIInfo;

// The texts in which the two twins differ.
struct FolderListTexts {
    const char16_t* nothingToDelete;
    const char16_t* askDelete;
    const char16_t* nothingToModify;
};

template <class Store>
class FolderListChapter : public BaseChapterBoard {
public:
    enum Control : int32_t {
        kSortCaption = 5,
        kNew = 6,
        kDelete = 7,
        kModify = 8,
        kChoose = 9,
        kList = 14,
        kScroll = 15,
        kSortPanel = 16,
        kSortByName = 17,
        kSortByDate = 18,
    };
    static constexpr int32_t kRowsPerPage = 6;
    static constexpr int32_t kMaxFolders = 52;

    explicit FolderListChapter(int32_t chapterId);

    void OnInitBoard() override;
    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    int32_t SelectedRow() const { return m_selected; }
    int32_t FirstRow() const { return m_firstRow; }

    // The text of a folder row: "name", or "name (n)" with its n places.
    static std::u16string RowText(const std::u16string& name, int places);
    // The page's first row after a delete left rowCount folders.
    static int32_t FirstRowAfterDelete(int32_t firstRow, int32_t rowCount);
    // The folder picked for the place being edited after the folder at
    // stored index `deleted` is gone (its own folder gone: the default one).
    static int32_t PickTargetAfterDelete(int32_t target, int32_t deleted);

private:
    bool ValidSelection() const { return m_selected >= 0 && m_selected < m_rowCount; }
    int32_t SelectedStoredIndex() const;
    int PlacesIn(int32_t storedFolder) const;
    void Fill();
    void UpdateButtons();
    void ShowSortPanel(bool show);
    void OnDelete();

    Store* m_store;
    CMgrConfigUIInfo* m_info;
    const FolderListTexts& m_texts;
    int32_t* m_pickTarget = nullptr;
    int32_t m_firstRow = 0;
    int32_t m_rowCount = 0;
    int32_t m_selected = -1;
    int32_t m_order = CMgrConfigUIDataFolder::kModeByName;
};

using ChapterMngRegLocFolder = FolderListChapter<CMgrConfigUIDataRegDest>;
using ChapterMngRegThemeFolder = FolderListChapter<CMgrConfigUIDataMyTheme>;
