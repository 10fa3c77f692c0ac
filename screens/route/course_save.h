#pragma once
// The course save screen (chapter 90, board 52): the course handed over
// (or, without one, the current course) stored under a name in the saved
// courses ("\RegCourse.udt"), its points listed with a map preview of the
// chosen one, of the current position below them, or of the whole course.
// And chapter 126, board 96 with nothing but back and home. Main thread
// only.
#include <cstdint>
#include <string>

#include "screens/route/route_edit_parts.h"
#include "settings/course_current.h"
#include "shell/chapter_base.h"
#include "uikit/text_input.h"

inline constexpr int32_t kChapterSaveCourse = 90;
inline constexpr int32_t kChapterBoard126 = 126;

class CMgrConfigUIDataCourse;

class ChapterSaveCourse : public BaseChapterBoard {
public:
    static constexpr int32_t kName = 5;
    static constexpr int32_t kList = 6;
    static constexpr int32_t kScroll = 7;
    static constexpr int32_t kCancel = 8;
    static constexpr int32_t kSave = 9;
    static constexpr int32_t kKeyboard = 11;
    static constexpr int32_t kPanel = 12;
    static constexpr int32_t kRowsPerPage = 5;
    static constexpr int32_t kKeyboardHidden = 255;
    static constexpr int32_t kNameChars = 16;

    explicit ChapterSaveCourse(int32_t chapterId);

    void OnInitBoard() override;
    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    // The save checks in order; true when the course was stored and saved.
    bool Save();
    void SetName(const std::u16string& name) { m_name.SetText(name.c_str()); }
    const CMgrConfigUIInfoCourse& Course() const { return m_course; }
    int32_t PointCount() const { return m_count; }
    int32_t Scale() const { return m_scale; }

private:
    void Fill();
    void ShowName();
    void ShowKeyboard(int32_t layout);
    void ReduceKeyboard();
    void RunPreview();

    CMgrConfigUIDataCourse* m_store;
    CMgrConfigUIInfoCourse m_course;
    NvTextInput m_name;
    int32_t m_firstRow = 0;
    int32_t m_count = 0;
    int32_t m_selected = -1;
    int32_t m_scale = 13;
    bool m_wholeCourse = false;
    bool m_wholeTaken = false;
    int32_t m_keyboardMode = 0;
    RoutePanelPreview m_preview;
};

class ChapterBoard126 : public BaseChapterBoard {
public:
    explicit ChapterBoard126(int32_t chapterId) : BaseChapterBoard(chapterId) { InitBoard(96, 2, 3); }
};
