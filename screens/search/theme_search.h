#pragma once
// The theme screens (board 66): the places and courses of a theme chosen on
// the theme menu or the theme picker (chapter 51), every theme place within
// 5 km of a place (54) and the courses of a course list (53). A keyword and
// seven option groups (order, radius and five theme filters, each in a
// popup of radio buttons) narrow the list; a chosen row is previewed on the
// map panel, shown on the map, searched around, kept as an own theme place
// or routed to. A chosen course previews whole, opens on the course-theme
// screen (56) or is routed as a whole: its stops become the course's route
// points.
//
// Chapters 51 and 54 page their rows from the search thread; chapter 53
// reads its course list at once (at most 100 rows).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screens/search/search_parts.h"
#include "search/search_records.h"
#include "settings/course_current.h"
#include "shell/chapter_base.h"
#include "uikit/ctrl_button.h"
#include "uikit/text_input.h"

class NvCtrlList;
class NvCtrlListScroll;
class NvCtrlKeyboard;
class NvCtrlComboBox;

inline constexpr int32_t kChapterSchByThemeResult = 51;
inline constexpr int32_t kChapterSchByThemeCourseList = 53;
inline constexpr int32_t kChapterSchByThemeAround = 54;
inline constexpr int32_t kThemeSearchBoard = 66;
inline constexpr char16_t kDlgSearchTheme[] = u"ChapterSchByTheme";
inline constexpr int kThemeRowsPerPage = 5;
// Rows of a course list and stops of a course the screens read.
inline constexpr int kThemeCourseRowsMax = 100;
// The theme-around screen's radius.
inline constexpr uint32_t kThemeAroundRadius = 5000;
// A theme keyword holds at most this many characters (the request's field
// and its terminator).
inline constexpr int kThemeKeywordMax = static_cast<int>(kSchKeywordChars) - 1;

// Chapter events of the theme screens.
inline constexpr int32_t kEventThemeAround = 56;
inline constexpr int32_t kEventOwnTheme = 57;
inline constexpr int32_t kEventThemePhotos = 11;
inline constexpr int32_t kEventOpenCourse = 58;
inline constexpr int32_t kEventRouteProgress = 12;
inline constexpr int32_t kEventRoutePointList = 16;

// Layout ids of board 66.
inline constexpr int32_t kThTitle = 4;
inline constexpr int32_t kThArea = 5;
inline constexpr int32_t kThKeyword = 6;
inline constexpr int32_t kThList = 7;
inline constexpr int32_t kThScroll = 8;
inline constexpr int32_t kThAround = 9;
inline constexpr int32_t kThOwnTheme = 10;
inline constexpr int32_t kThPhoto = 11;
inline constexpr int32_t kThKeyboard = 14;
inline constexpr int32_t kThPanel = 29;

// One option group: its button, popup, radio buttons and the values the
// radios stand for, in radio order.
struct ThemeOptionGroup {
    int32_t button;
    int32_t popup;
    int32_t firstRadio;
    int count;
    uint16_t values[10];
};
inline constexpr int kThemeOptionGroups = 7;
extern const ThemeOptionGroup kThemeOptions[kThemeOptionGroups];
// The request field a group sets: the order, the radius and the five theme
// filters (second flag byte, second kind byte, kind byte, class byte, flag
// byte).
uint32_t ThemeOptionValue(const SearchRequest& request, int group);
void SetThemeOptionValue(SearchRequest& request, int group, uint32_t value);
// The radio of a group whose value the request holds (the group's first
// radio when none does).
int32_t ThemeOptionRadio(const SearchRequest& request, int group);

// The shared parts of the theme and course-theme screens.
// The icon of a theme row by its flag byte: bit 1, 2, 8, 4, 16 in that
// order, else the plain icon.
int32_t ThemeRowIcon(uint8_t flags);
// "%s\r[%dm]" below 1000 m, else "%s\r[%.1fKm]", with the row's second text.
std::u16string ThemeRowSubText(const SearchThemeRow& row);
std::u16string_view ThemeRowName(const SearchThemeRow& row);
// The row handed to the screen a theme row's buttons open: the themes
// around it (event 56), a new own theme of it (57), its photos (11).
void OpenThemesAround(const SearchThemeRow& row);
void OpenOwnThemeOf(const SearchThemeRow& row);
void OpenThemePhotosOf(const SearchThemeRow& row);
// The keyword into the request, cut to kThemeKeywordMax characters.
void SetThemeKeyword(SearchRequest& request, std::u16string_view text);
// The course a course's stops make for the preview: up to 17 of them.
_tagUISTRUCT_COURSEINFO CourseOfStops(const SearchThemeRow* stops, int count);

// Where each stop of a whole course goes: -1 appended, else the slot it is
// inserted at. A course of `held` points takes `count` more when they fit
// into its 17 slots; an insertion index of -1 or 17 (or one at or past the
// points held) appends, any other inserts from that slot on, so that no
// stop reaches the start's slot.
struct WholeCoursePlan {
    bool fits = false;
    std::vector<int> slots;
};
WholeCoursePlan PlanWholeCourse(int insertionIndex, int held, int count);
// Routes a whole course in the screen's point role: the question of keeping
// the course (roles 1 and 2), the stops added or inserted, the goal flag
// and the whole-course route request, event 12 or 16. A course that does
// not fit changes nothing and tells the driver. 1 when routed.
int RouteWholeCourse(const SearchThemeRow* stops, int count, int32_t pointRole);
inline constexpr char16_t kCourseTooLong[] = u"코스의 지점이 너무 많아\\n경로에 모두 넣을 수 없습니다.";
inline constexpr char16_t kKeepViaQuestion[] = u"설정한 경유지를 포함해서\\n경로를 탐색하시겠습니까?";

class ChapterSchByTheme : public BaseChapterBoard {
public:
    explicit ChapterSchByTheme(int32_t chapterId);
    ~ChapterSchByTheme() override;

    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    // What tests read.
    const SearchRequest& Request() const { return m_request; }
    int32_t TotalCount() const { return m_total; }
    int32_t TopIndex() const { return m_top; }
    int32_t SelectedIndex() const { return m_selected; }
    int32_t Level() const { return m_level; }
    int32_t KeyboardMode() const { return m_keyboardMode; }
    bool CourseChosen() const { return m_courseFlag; }
    int32_t CourseStopCount() const { return m_courseStopCount; }
    const SearchThemeRow& Current() const { return m_current; }
    std::u16string Title() const;

protected:
    // The screen's search: 51 and 54 on the search thread, 53 at once.
    virtual void StartSearch();
    virtual void PollResults();
    // The row of the page's row (null past the rows shown).
    virtual const SearchThemeRow* RowAt(int pageRow) const;
    virtual int32_t RowsShown() const { return m_rowsOnPage; }

    void StartNewSearch();
    void FetchPage();
    void FillRows();
    void ResetList();
    void SelectRow(int row);
    void UpdatePanelButtons();
    void SetPlaceButtons(bool enabled);
    void ShowKeyboard(int layout);
    void ReduceKeyboard();
    void ShowKeyword();
    void ApplyKeyword();
    void RunPreview();
    void ReadCourseStops(uint32_t key);
    void OnOptionButton(int group);
    bool OnOptionRadio(int32_t id);
    void OnPanel(int32_t action);
    std::u16string AreaLabel() const;

    NvControl* Control(int32_t id) const;
    NvCtrlList* List() const;
    NvCtrlListScroll* Scroll() const;
    NvCtrlKeyboard* Keyboard() const;
    NvCtrlComboBox* KeywordBox() const;
    void SetText(int32_t id, std::u16string_view text, bool sub = false);

    bool m_init = false;
    SearchRequest m_request;
    SearchRequest m_sent;
    bool m_sentOnce = false;
    std::unique_ptr<NvTextInput> m_textInput;
    std::u16string m_themeName;
    std::vector<SearchResult> m_page;
    std::vector<SearchThemeRow> m_listRows;
    std::vector<SearchThemeRow> m_courseStops;
    int32_t m_courseStopCount = 0;
    int32_t m_total = 0;
    int32_t m_rowsOnPage = 0;
    int32_t m_rowsPerPage = kThemeRowsPerPage;
    int32_t m_top = 0;
    int32_t m_selected = -1;
    bool m_newSearch = false;
    // The theme engine keeps one set of rows: reading a course's stops
    // replaces the results being paged, so the search runs again and the
    // page in view is fetched anew once it is back.
    bool m_refetchPending = false;
    // The keyboard opens on its Hangul layout (the keyword is a name).
    int32_t m_keyboardMode = 0;
    SearchThemeRow m_current;
    bool m_courseFlag = false;
    int32_t m_level = 13;
    int32_t m_pointRole = 0;
    SearchMapPreview m_preview;
    NvRadioButtonGroup m_groups[kThemeOptionGroups];
};

// Chapter 51: the places and courses of the chosen theme.
class ChapterSchByThemeResult : public ChapterSchByTheme {
public:
    explicit ChapterSchByThemeResult(int32_t chapterId = kChapterSchByThemeResult) : ChapterSchByTheme(chapterId) {}
};

// Chapter 54: every theme place within 5 km of the place handed over.
class ChapterSchByThemeAround : public ChapterSchByThemeResult {
public:
    explicit ChapterSchByThemeAround(int32_t chapterId = kChapterSchByThemeAround)
        : ChapterSchByThemeResult(chapterId) {}
};

// Chapter 53: the courses of a course list, read at once.
class ChapterSchByThemeCourseList : public ChapterSchByTheme {
public:
    explicit ChapterSchByThemeCourseList(int32_t chapterId = kChapterSchByThemeCourseList)
        : ChapterSchByTheme(chapterId) {}

protected:
    void StartSearch() override;
    void PollResults() override;
    const SearchThemeRow* RowAt(int pageRow) const override;
    int32_t RowsShown() const override;
};

// The record number of the group a course list entry stands for: the item
// of that number among the items of the theme code; -1 when there is none.
int ThemeCourseListRecord(uint32_t themeCode, int itemNumber);
