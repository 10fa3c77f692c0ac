#pragma once
// The small screens of the menu group: the theme menu (chapter 49), the
// version screen (125), the editors' further boards (122, 124) and the
// sample screens (155, their index, and 156 to 160).
#include <cstdint>
#include <string>

#include "shell/chapter_base.h"
#include "shell/shell_services.h"
#include "uikit/ctrl_button.h"
#include "uikit/text_input.h"

struct MneVersionRecord;

// ---- theme menu

// Board 67: 5-9 the top-level theme categories (buttons 5, 9, 8, 6 and 7
// take rows 0 to 4 of the search database's list), 10 the speed-camera
// theme, 11 the driver's own themes.
class ChapterThemeMenu : public BaseChapterUICommon {
public:
    static constexpr int32_t kBoardId = 67;
    static constexpr int32_t kOwnThemes = 11;
    static constexpr int32_t kSpeedTheme = 10;
    static constexpr int32_t kEventCategory = 53;
    static constexpr int32_t kEventSpeed = 52;
    static constexpr int32_t kEventOwnThemes = 54;

    explicit ChapterThemeMenu(int32_t chapterId = 49);

    int32_t OnActivate() override;
    int32_t OnPreLButtonDown(int32_t controlId, int32_t value, int32_t action) override;

    // Stores the theme of a button (5..10) as the theme selection; 1 when
    // the control is one of them.
    int ChooseTheme(int32_t controlId);
};

inline constexpr char16_t kThemeMenuOwnText[] = u"마이 테마\\n내가 담은 테마";
inline constexpr char16_t kThemeMenuSpeedName[] = u"테마 SPEED 검색";

// ---- version screen

// Board 100: 18 the program line, 19-23 the dates of "\Map\Base.map",
// "\Map\Road.ndb", "\Search\nvr.sdb", "\Map\CameraT1.map" and
// "\Map\CameraT2.map"; control 6 goes back as well.
class ChapterVersionInfo : public BaseChapterBoard {
public:
    static constexpr int32_t kBoardId = 100;
    static constexpr int32_t kFirstText = 18;

    explicit ChapterVersionInfo(int32_t chapterId = 125);

    void ActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

private:
    CMgrModuleStarter m_starter;
};

// The six texts of the version screen (controls 18..23) from a version
// record: "Pelox Wiz PC (version)", then the five dates as "yy.mm.dd".
void FormatVersionTexts(const MneVersionRecord& record, std::u16string texts[6]);

// ---- plain boards

// A board with back (2) and home (3) and nothing else: the editors' further
// boards 122 and 124 and the samples 159 and 160 (board 56).
class ChapterPlainBoard : public BaseChapterBoard {
public:
    ChapterPlainBoard(int32_t chapterId, int32_t boardId);
};

// Chapter 155 (board 33), reached from the name search: the index of the
// samples. Buttons 5 to 9 open samples 156 to 160 (events 40, 144, 145, 146
// and 147).
class ChapterSampleIndex : public BaseChapterBoard {
public:
    static constexpr int32_t kBoardId = 33;
    static constexpr int32_t kFirstButton = 5;
    static constexpr int32_t kEvents[5] = {40, 144, 145, 146, 147};

    explicit ChapterSampleIndex(int32_t chapterId = 155);
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;
};

// Sample 157 (board 23): control 10 opens dynamic panel 16 above itself.
class ChapterSamplePanel : public BaseChapterBoard {
public:
    static constexpr int32_t kButton = 10;
    static constexpr int32_t kPanel = 16;

    explicit ChapterSamplePanel(int32_t chapterId = 157);
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

private:
    bool m_panelPlaced = false;
};

// Sample 158 (board 81, the building facility board): its keyword box,
// keyboard and list without a search. The typed text is kept as at most 36
// bytes (18 characters).
class ChapterSampleKeyword : public BaseChapterBoard {
public:
    static constexpr int32_t kBoardId = 81;
    static constexpr int32_t kKeyword = 5;
    static constexpr int32_t kList = 6;
    static constexpr int32_t kKeyboard = 9;
    static constexpr int32_t kPanel = 16;

    explicit ChapterSampleKeyword(int32_t chapterId = 158);
    void ActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    const std::u16string& Text() const { return m_text; }
    int32_t InputMode() const { return m_inputMode; }

private:
    void TakeText();

    NvRadioButtonGroup m_group;
    NvTextInput m_input;
    std::u16string m_text;
    int32_t m_inputMode = 0;
};
