#pragma once
// The saved-course picker (board 46): the courses the driver saved, whose
// names match the typed text, five to a page. The chosen course is
// previewed whole on the map panel (the draw settings' preview course, so
// the current course stays as it is) and routed at once, opened in the
// route menu or deleted. Chapter 89 comes from the route menu and goes back
// to it; chapter 94 comes from the main menu and the drive screens and
// opens the route menu over itself.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "screens/search/search_parts.h"
#include "settings/course_current.h"
#include "shell/chapter_base.h"
#include "uikit/text_input.h"

inline constexpr int32_t kChapterSelRegCourse = 89;
inline constexpr int32_t kChapterSelRegCourseMenu = 94;
inline constexpr int32_t kSelRegCourseBoard = 46;
inline constexpr char16_t kDlgSelRegCourse[] = u"ChapterSelRegCourse";
inline constexpr int kSelRegCourseRows = 5;
// The keyboard hidden behind the map panel.
inline constexpr int32_t kSelRegCourseKeyboardHidden = 255;

// Layout ids of board 46.
inline constexpr int32_t kRcEdit = 5;
inline constexpr int32_t kRcList = 6;
inline constexpr int32_t kRcScroll = 7;
inline constexpr int32_t kRcDelete = 8;
inline constexpr int32_t kRcBack = 9;
inline constexpr int32_t kRcOpen = 10;
inline constexpr int32_t kRcKeyboard = 13;
inline constexpr int32_t kRcPanel = 14;

// The two lines of a saved course's row: "name (n)" with n its points
// (via points and destination), and "first>>..>>last" for three or more,
// "first>>last" for two, the destination alone for one, nothing for none.
struct SavedCourseRowText {
    std::u16string first;
    std::u16string second;
};
SavedCourseRowText SavedCourseRow(const _tagUISTRUCT_COURSEINFO& course);

class ChapterSelRegCourse : public BaseChapterBoard {
public:
    explicit ChapterSelRegCourse(int32_t chapterId = kChapterSelRegCourse);
    ~ChapterSelRegCourse() override;

    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    // What tests read.
    int32_t Count() const { return m_count; }
    int32_t TopIndex() const { return m_top; }
    int32_t SelectedIndex() const { return m_selected; }
    int32_t KeyboardState() const { return m_keyboardState; }
    int32_t Level() const { return m_level; }
    // The actions of the buttons: 1 done, 0 refused (after its message).
    int Delete();
    int Open();
    int RouteNow();

private:
    bool ValidSelection() const { return m_selected >= 0 && m_selected < m_count; }
    void FillPage();
    void ShowTyped();
    void ShowKeyboard(int layout);
    void HideKeyboard();
    void ClearSelection();
    void RunPreview();
    NvControl* Control(int32_t id) const;

    std::unique_ptr<NvTextInput> m_textInput;
    int32_t m_top = 0;
    int32_t m_count = -1;  // the count the page was last filled for
    int32_t m_selected = -1;
    int32_t m_keyboardState = 0;
    int32_t m_level = 13;
    bool m_firstDrawing = true;
    SearchMapPreview m_preview;
    _tagUISTRUCT_COURSEINFO m_previewCourse;
};
