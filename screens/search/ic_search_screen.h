#pragma once
// The interchange search (chapter 93, board 57): motorway interchanges by
// name near the car, searched again at once on every keyword, option and
// scroll change (the results stay in the screen), one previewed on the map
// panel and handed to the interchange route setting as a course position
// (event 88) instead of being routed to.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "screens/search/search_parts.h"
#include "search/ic_search.h"
#include "shell/chapter_base.h"
#include "uikit/ctrl_button.h"
#include "uikit/text_input.h"

inline constexpr int32_t kChapterSchByIC = 93;
inline constexpr int32_t kSearchICBoard = 57;
inline constexpr int kICResultRows = 600;

class ChapterSchByIC : public BaseChapterBoard {
public:
    explicit ChapterSchByIC(int32_t chapterId = kChapterSchByIC);
    ~ChapterSchByIC() override;

    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    int32_t Count() const { return m_icCount; }
    int32_t TopIndex() const { return m_topIndex; }
    int32_t SelectedIndex() const { return m_selectedIndex; }
    int32_t Level() const { return m_level; }
    const ICRow& Row(int i) const { return m_icResults[static_cast<size_t>(i)]; }
    // Runs the search on the keyword box's text and refills the rows.
    void Search();
    // Step 7: the chosen interchange to the next screen; 0 when none is chosen.
    int Choose();

private:
    void FillRows();
    void RunPreview();
    void ShowKeyboard(int layout);
    void ClearSelection();
    std::u16string Keyword() const;

    std::vector<ICRow> m_icResults;
    int32_t m_icCount = 0;
    int32_t m_topIndex = 0;
    int32_t m_selectedIndex = -1;
    int32_t m_rowsPerPage = 0;
    int32_t m_level = 11;
    int32_t m_keyboardMode = 0;
    int32_t m_optionButton = 10;
    int32_t m_pointRole = 0;
    std::unique_ptr<NvTextInput> m_textInput;
    SearchMapPreview m_preview;
    NvRadioButtonGroup m_options;
};
