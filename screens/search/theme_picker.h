#pragma once
// The theme picker (chapter 50, board 25): the theme tree of the search
// data in two lists. The left list holds the entries of the current level,
// the right one the children of the entry chosen on the left; a right-hand
// entry with children takes the picker one level down (the right list
// becomes the left one), a leaf is handed over: a course to the
// course-theme screen (event 58), a course list to its screen (55), any
// other theme to the theme results (59). The path label names the entries
// chosen on the way down; the rows' images tell the depth.
//
// The path holds five names, so the picker goes no deeper than depth 4: at
// the last level an entry with children is handed over as a theme (its
// items are those of its sub-levels too) instead of stepping down. The
// depth images are seven: a list whose depth has no image of its own takes
// the one nearest to it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "search/theme_search.h"
#include "shell/chapter_base.h"

inline constexpr int32_t kChapterSelTheme = 50;
inline constexpr int32_t kSelThemeBoard = 25;
inline constexpr int kThemePickerRows = 100;
inline constexpr int kThemePickerMaxDepth = 4;
inline constexpr int kThemePickerPathNames = 5;
// The depth images: the left rows take A[d], the right rows A[d + 1] and,
// dimmed, A[d + 4].
inline constexpr std::array<int32_t, 7> kThemeDepthImages = {679, 680, 681, 682, 692, 694, 695};
// Chapter events of the picker.
inline constexpr int32_t kEventThemeResults = 59;
inline constexpr int32_t kEventThemeCourseList = 55;

// Layout ids of board 25.
inline constexpr int32_t kTpTitle = 4;
inline constexpr int32_t kTpPath = 5;
inline constexpr int32_t kTpLeftList = 7;
inline constexpr int32_t kTpLeftScroll = 8;
inline constexpr int32_t kTpRightList = 9;
inline constexpr int32_t kTpRightScroll = 10;

// What choosing a right-hand entry does.
enum class ThemePick { kStepDown, kCourse, kCourseList, kTheme };
// By the entry's children, its flag and kind (ThemeCateFlag, ThemeCateKind)
// and the depth: an entry with children, or a flagged one that is neither
// a course nor a course list, steps down unless the depth is the last; a
// flagged childless course or course list is handed over as such; anything
// else as a theme.
ThemePick DecideThemePick(int children, uint8_t flag, uint8_t kind, int depth);
// The image of a list's rows at a depth (left: 0, right: 1) and state (1,
// 2, or 4 for the right list's dimmed rows): past the end of the table the
// last image; 0 for a depth the picker never has.
int32_t ThemeDepthImage(int list, int state, int depth);
// The path label: the names of depths 0 to depth joined by " / ".
std::u16string ThemePathText(const std::u16string* names, int depth);

class ChapterSelTheme : public BaseChapterBoard {
public:
    explicit ChapterSelTheme(int32_t chapterId = kChapterSelTheme);

    void ActiveChapter() override;
    void Update() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    // What tests read.
    int32_t Depth() const { return m_depth; }
    uint32_t ParentCode() const { return m_parent; }
    int32_t LeftCount() const { return static_cast<int32_t>(m_left.size()); }
    int32_t RightCount() const { return static_cast<int32_t>(m_right.size()); }
    std::u16string PathText() const { return ThemePathText(m_path.data(), m_depth); }

private:
    struct Row {
        ThemeCateRecord cate;
        int children = 0;
        int items = -1;  // counted when first shown
    };
    std::vector<Row> ListOf(uint32_t code) const;
    void FillLeft();
    void FillRight();
    void ShowList(bool right);
    void SetRowImages();
    void ShowPath();
    void OnRight(int row);
    void HandOver(const Row& row, ThemePick pick);
    NvControl* Control(int32_t id) const;

    bool m_init = false;
    std::u16string m_title;
    uint32_t m_parent = 0;
    std::vector<Row> m_left;
    std::vector<Row> m_right;
    int32_t m_leftTop = 0;
    int32_t m_leftSel = -1;  // page-relative
    int32_t m_rightTop = 0;
    int32_t m_rightSel = -1;
    int32_t m_depth = 0;
    std::array<std::u16string, kThemePickerPathNames> m_path;
};
