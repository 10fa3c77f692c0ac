#pragma once
// The course-theme screen (chapter 56, board 47): one course of a theme,
// its name and length and the list of its stops. The whole course, one of
// its sub-courses or one stop is previewed on the map panel; a stop is
// shown on the map, searched around, kept as an own theme place or routed
// to; the whole course or a sub-course is routed as a whole (its stops
// become the route points) or a sub-course opened on a screen of its own.
//
// The course comes from the screen that opened it: its header row (the
// 188-byte theme row) in the hand-over object, with the theme it belongs
// to. Opening a sub-course hands its row over the same way, so the new
// screen knows the sub-course's name and stops.
#include <cstdint>
#include <string>
#include <vector>

#include "screens/search/search_parts.h"
#include "search/search_records.h"
#include "shell/chapter_base.h"

inline constexpr int32_t kChapterSchByCourseTheme = 56;
inline constexpr int32_t kCourseThemeBoard = 47;

// Layout ids of board 47.
inline constexpr int32_t kCtTitle = 4;
inline constexpr int32_t kCtCourseName = 5;
inline constexpr int32_t kCtList = 6;
inline constexpr int32_t kCtScroll = 7;
inline constexpr int32_t kCtLength = 8;
inline constexpr int32_t kCtWholeCourse = 9;
inline constexpr int32_t kCtPanel = 11;
inline constexpr int32_t kCtAround = 12;
inline constexpr int32_t kCtOwnTheme = 13;
inline constexpr int32_t kCtPhoto = 14;

// The course length text of the stops ("코스 길이 : ...").
std::u16string CourseLengthText(const SearchThemeRow* stops, int count);

class ChapterSchByCourseTheme : public BaseChapterBoard {
public:
    explicit ChapterSchByCourseTheme(int32_t chapterId = kChapterSchByCourseTheme);

    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    // What tests read.
    const SearchThemeRow& Header() const { return m_header; }
    int32_t StopCount() const { return m_stopCount; }
    int32_t SelectedIndex() const { return m_selected; }
    bool CourseShown() const { return m_courseFlag; }
    int32_t Level() const { return m_level; }
    const std::u16string& LengthText() const { return m_lengthText; }

private:
    void ReadStops();
    void FillRows();
    void SelectRow(int row);
    void ShowWholeCourse();
    void UpdatePanelButtons();
    void SetPointButtons(bool enabled);
    void RunPreview();
    void OnPanel(int32_t action);
    // The stops of what the course flag stands for: the sub-course chosen,
    // else the whole course.
    const SearchThemeRow* CourseStops(int* count) const;
    NvControl* Control(int32_t id) const;

    bool m_init = false;
    SearchRequest m_request;
    SearchRequest m_sent;
    bool m_sentOnce = false;
    std::u16string m_themeName;
    std::u16string m_courseName;
    SearchThemeRow m_header;
    SearchThemeRow m_current;
    std::vector<SearchThemeRow> m_stops;
    int32_t m_stopCount = 0;
    std::vector<SearchThemeRow> m_subStops;
    int32_t m_subStopCount = 0;
    std::u16string m_lengthText;
    int32_t m_rowsPerPage = 5;
    int32_t m_top = 0;
    int32_t m_selected = -1;
    bool m_newSearch = false;
    bool m_courseFlag = true;
    int32_t m_level = 0;
    int32_t m_pointRole = 0;
    SearchMapPreview m_preview;
};
