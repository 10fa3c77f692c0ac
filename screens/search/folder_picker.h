#pragma once
// The folder pickers: the folders of the registered places (chapter 74) or
// of the driver's own theme places (chapter 57) on board 28, headed by a
// row for all folders, each with the number of places in it. The chosen
// folder's stored index (-1 for all folders) is written through the
// folder target the list screen left in the screen parameters, and the
// picker goes back.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/chapter_base.h"

class CMgrConfigUIDataFolder;

inline constexpr int32_t kChapterRegDestFolderPicker = 74;
inline constexpr int32_t kChapterMyThemeFolderPicker = 57;
inline constexpr int32_t kFolderPickerBoard = 28;
// Text of the all-folders row.
inline constexpr char16_t kAllFoldersText[] = u"전체폴더";

class ChapterFolderPicker : public BaseChapterBoard {
public:
    static constexpr int32_t kList = 5;
    static constexpr int32_t kScroll = 6;
    static constexpr int kPageRows = 7;

    explicit ChapterFolderPicker(int32_t chapterId);

    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    // What tests read: the rows of the page shown.
    const std::vector<std::u16string>& PageTexts() const { return m_pageTexts; }
    int32_t TopRow() const { return m_topRow; }
    int32_t TotalRows() const { return m_totalRows; }

private:
    // The folder list and the counts come from the place store of the
    // chapter.
    CMgrConfigUIDataFolder& Folders() const;
    int CountInFolder(int folder, int matching) const;
    void FillPage();

    int32_t* m_target = nullptr;
    int32_t m_topRow = 0;
    int32_t m_totalRows = 0;
    int32_t m_rowsPerPage = kPageRows;
    std::vector<std::u16string> m_pageTexts;
};
