#pragma once
// The folder edit screens on board 44: a new folder (chapters 80 and 62) or
// a folder's new name (81 and 63) for the registered places and the
// my-theme points, with the places filed in the folder listed beside the
// name and the chosen one previewed on the map panel.
#include <cstdint>
#include <string>
#include <vector>

#include "screens/search/search_parts.h"
#include "settings/my_theme.h"
#include "settings/reg_dest.h"
#include "shell/chapter_base.h"
#include "uikit/text_input.h"

class CMgrConfigUIInfo;

template <class Store>
class FolderEditChapter : public BaseChapterBoard {
public:
    enum Control : int32_t {
        kTitle = 4,
        kName = 5,
        kList = 6,
        kScroll = 7,
        kSave = 8,
        kKeyboard = 9,
        kPanel = 10,
    };
    static constexpr int32_t kRowsPerPage = 5;
    static constexpr int32_t kKeyboardHidden = 255;
    static constexpr int32_t kNameChars = 16;

    explicit FolderEditChapter(int32_t chapterId);

    void OnInitBoard() override;
    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    // The save checks in order; true when the folder was stored and saved.
    bool Save();
    int32_t Scale() const { return m_scale; }
    int32_t KeyboardMode() const { return m_keyboardMode; }

private:
    bool IsNew() const { return m_folderIndex < 0; }
    bool PlaceAt(int32_t position, typename Store::Record& out) const;
    void Fill();
    void ShowName();
    void ShowKeyboard(int32_t layout);
    void RunPreview();

    Store* m_store;
    CMgrConfigUIInfo* m_info;
    int32_t m_folderIndex = -1;
    _tagUISTRUCT_FOLDERITEM m_folder;
    NvTextInput m_name;
    int32_t m_firstRow = 0;
    int32_t m_rowCount = 0;
    int32_t m_selected = -1;
    int32_t m_scale = 13;
    int32_t m_keyboardMode = 0;
    SearchMapPreview m_preview;
};

using ChapterEditRegLocFolder = FolderEditChapter<CMgrConfigUIDataRegDest>;
using ChapterEditRegThemeFolder = FolderEditChapter<CMgrConfigUIDataMyTheme>;
