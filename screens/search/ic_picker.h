#pragma once
// The interchange picker (chapter 91, board 69): the interchanges of the
// motorway nearest the route's start (mode 0) or destination (mode 1), or
// the car when that point is not set, listed in the motorway's order with
// the nearest chosen; the typed text filters them by their first letters
// (an initial consonant matches its syllables); the chosen one is
// previewed on the map panel and handed on as a course position (event 88).
// An interchange that cannot be entered and left both ways is taken after
// a warning.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screens/search/search_parts.h"
#include "search/ic_search.h"
#include "shell/chapter_base.h"
#include "uikit/text_input.h"

inline constexpr int32_t kChapterSelIC = 91;
inline constexpr int32_t kSelICBoard = 69;
inline constexpr int kSelICRawRows = 600;
inline constexpr int kSelICHighways = 40;
inline constexpr int kSelICRowsPerPage = 5;
// The keyboard hidden behind the map panel.
inline constexpr int32_t kSelICKeyboardHidden = 255;
// Events: chosen (on to the interchange route setting), the name search.
inline constexpr int32_t kEventICPicked = 88;
inline constexpr int32_t kEventICNameSearch = 89;

// Layout ids of board 69.
inline constexpr int32_t kSelICTitle = 4;
inline constexpr int32_t kSelICEdit = 5;
inline constexpr int32_t kSelICList = 6;
inline constexpr int32_t kSelICScroll = 7;
inline constexpr int32_t kSelICNameSearch = 8;
inline constexpr int32_t kSelICKeyboard = 9;
inline constexpr int32_t kSelICPanel = 10;

// The filtered rows of the typed text: the indexes of the raw rows whose
// names start with it (an initial consonant matching its syllables), in raw
// order, and the filtered row to choose: the first at or after the nearest
// interchange's raw index (0 when that lies past the last match; -1 with no
// match).
struct ICFilterResult {
    std::vector<int> rows;
    int preselected = -1;
};
ICFilterResult FilterInterchanges(const std::vector<std::u16string>& names, std::u16string_view typed, int nearest);

class ChapterSelIC : public BaseChapterBoard {
public:
    explicit ChapterSelIC(int32_t chapterId = kChapterSelIC);
    ~ChapterSelIC() override;

    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    // What tests read.
    int32_t Mode() const { return m_mode; }
    int32_t RawCount() const { return m_rawCount; }
    int32_t FilteredCount() const { return static_cast<int32_t>(m_filtered.size()); }
    int32_t SelectedIndex() const { return m_selected; }
    int32_t TopIndex() const { return m_top; }
    int32_t KeyboardState() const { return m_keyboardState; }
    int32_t Level() const { return m_level; }
    const ICListRow& Filtered(int i) const { return m_raw[static_cast<size_t>(m_filtered[static_cast<size_t>(i)])]; }
    std::u16string Typed() const;
    // Confirm: 0 when nothing is chosen (after its message), else 1.
    int Confirm();

private:
    void Fetch();
    void Filter();
    void Show();
    void RunPreview();
    void ShowKeyboard(int layout);
    void HideKeyboard();
    void ClearSelection();
    void ShowTyped();

    int32_t m_mode = 0;
    std::vector<ICListRow> m_raw;
    int32_t m_rawCount = 0;
    int32_t m_nearest = -1;
    int32_t m_highway = -1;
    std::vector<int> m_filtered;
    int32_t m_preselected = -1;
    int32_t m_shownCount = -1;  // the filtered count the list was last shown for
    int32_t m_top = 0;
    int32_t m_selected = -1;
    int32_t m_keyboardState = 0;
    int32_t m_level = 11;
    std::u16string m_highwayName;
    std::unique_ptr<NvTextInput> m_textInput;
    SearchMapPreview m_preview;
};
