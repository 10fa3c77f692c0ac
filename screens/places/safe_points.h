#pragma once
// The driver's own safety points ("\RegSafeDest.udt"):
//   chapter 148 (board 80) registers the matched position with the speed
//     limit pressed; chapter 151 (the same screen) is the speed choice of
//     the edit dialog, writing the limit into the point being edited;
//   chapter 149 (board 37) lists the points, filtered by a typed name, with
//     a map preview of the chosen one; it deletes points and opens
//   chapter 150 (board 79), the dialog that renames a point and changes its
//     limit.
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "screens/search/search_parts.h"
#include "settings/user_safe_dest.h"
#include "shell/chapter_base.h"
#include "uikit/ctrl_button.h"
#include "uikit/text_input.h"

class CMgrConfigUIInfo;

inline constexpr int32_t kChapterRegCurPosSafeLoc = 148;
inline constexpr int32_t kChapterMngRegSafeLoc = 149;
inline constexpr int32_t kChapterEditRegSafeLoc = 150;
inline constexpr int32_t kChapterSafeLocSpeed = 151;

// The limit (km/h) of a speed button (layout ids 6..15 give 30..120), 0
// for any other id; and back (-1 for a limit without a button).
int32_t SafeLocSpeedOfButton(int32_t layoutId);
int32_t SafeLocButtonOfSpeed(int32_t limit);
// Text table 1 id of a speed limit: 640..648 for 40..120, 639 otherwise.
int SafeLocSpeedTextId(int32_t limit);
// A list row: "%s [%dkm/h]\r%02d.%02d.%02d " (name, limit, year modulo 100,
// month, day of the registration time).
std::u16string SafeLocRowText(const _tagUISTRUCT_USERSAFEDEST& point);

class ChapterRegCurPosSafeLoc : public BaseChapterBoard {
public:
    static constexpr int32_t kTitle = 4;
    static constexpr int32_t kFirstSpeed = 6;
    static constexpr int32_t kLastSpeed = 15;

    explicit ChapterRegCurPosSafeLoc(int32_t chapterId);

    void OnInitBoard() override;
    void ActiveChapter() override;
    void Update() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    bool AddMode() const { return m_addMode; }
    bool PositionValid() const { return m_valid; }

private:
    CMgrConfigUIInfo* m_info;
    CMgrConfigUIDataUserSafeDest* m_store;
    NvRadioButtonGroup m_speeds;
    bool m_addMode = true;
    _tagUISTRUCT_USERSAFEDEST* m_target = nullptr;
    // Whether the matched position can be registered, and, apart from it,
    // whether the driver was told that it cannot: a press right after the
    // notice finds the position still invalid and registers nothing.
    bool m_valid = true;
    bool m_noticeShown = false;
    _tagUISTRUCT_USERSAFEDEST m_record{};
};

class ChapterMngRegSafeLoc : public BaseChapterBoard {
public:
    static constexpr int32_t kKeyword = 5;
    static constexpr int32_t kList = 6;
    static constexpr int32_t kScroll = 7;
    static constexpr int32_t kDelete = 8;
    static constexpr int32_t kModify = 9;
    static constexpr int32_t kClose = 10;
    static constexpr int32_t kKeyboard = 13;
    static constexpr int32_t kPanel = 14;
    static constexpr int32_t kRowsPerPage = 5;
    static constexpr int32_t kKeyboardHidden = 255;
    static constexpr char16_t kDialogKey[] = u"ChapterMngRegSafeLoc";

    explicit ChapterMngRegSafeLoc(int32_t chapterId);

    void OnInitBoard() override;
    void ActiveChapter() override;
    void Update() override;
    void DeActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    int32_t RowCount() const { return m_rowCount; }
    int32_t Selected() const { return m_selected; }
    int32_t Scale() const { return m_scale; }

private:
    bool ValidSelection() const { return m_selected >= 0 && m_selected < m_rowCount; }
    void Fill();
    void ShowKeyword();
    void ShowKeyboard(int32_t layout);
    void ReduceKeyboard();
    void RunPreview();
    void Delete();
    void Modify();

    CMgrConfigUIInfo* m_info;
    CMgrConfigUIDataUserSafeDest* m_store;
    NvTextInput m_search;
    int32_t m_firstRow = 0;
    int32_t m_rowCount = 0;
    int32_t m_selected = -1;
    int32_t m_scale = 13;
    int32_t m_keyboardMode = 0;
    SearchMapPreview m_preview;
};

class ChapterEditRegSafeLoc : public BaseChapterBoard {
public:
    static constexpr int32_t kSave = 6;
    static constexpr int32_t kCancel = 7;
    static constexpr int32_t kName = 11;
    static constexpr int32_t kSpeed = 12;
    static constexpr int32_t kKeyboard = 13;
    static constexpr int32_t kNameChars = 16;
    static constexpr int32_t kEventSpeed = 138;

    explicit ChapterEditRegSafeLoc(int32_t chapterId);

    void OnInitBoard() override;
    void ActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;

    const _tagUISTRUCT_USERSAFEDEST& Record() const { return m_record; }
    int32_t StoredIndex() const { return m_storedIndex; }

private:
    void ShowName();
    void ShowSpeed();

    CMgrConfigUIInfo* m_info;
    CMgrConfigUIDataUserSafeDest* m_store;
    int32_t m_storedIndex = 0;
    _tagUISTRUCT_USERSAFEDEST m_record{};
    NvTextInput m_name;
};
