#pragma once
// The sub-menu editor (chapter 121, board 39) and the tool-bar editor
// (chapter 123, board 41): which menu entries the drive screens' sub-menu
// (14 ids) and tool bar (2 ids) offer. The left list holds the entries that
// can still be added, the right one the chosen entries in their order; add,
// remove, up and down change the chosen list, save writes it into the
// settings record and the UI settings file, back leaves everything as it was.
//
// The record comes from the settings page that opened the editor (its
// hand-over slot in the UI information, taken and cleared) or, without one,
// is the editor's own, loaded from the live UI settings.
#include <cstdint>
#include <memory>
#include <vector>

#include "screens/settings/menu_functions.h"
#include "settings/setting_snapshot.h"
#include "shell/chapter_base.h"

struct MenuEditorConfig {
    int32_t boardId;
    int maxChosen;
    int filterKind;
    int leftRows;
    int rightRows;
    bool rightScroll;
    bool titles;
    int32_t furtherEvent;  // the editor's own further board
};

// Layout ids of both editor boards.
inline constexpr int32_t kEditorBack = 2;
inline constexpr int32_t kEditorHome = 3;
inline constexpr int32_t kEditorTitleLeft = 4;
inline constexpr int32_t kEditorTitleRight = 5;
inline constexpr int32_t kEditorFurther = 6;
inline constexpr int32_t kEditorSelectAll = 7;
inline constexpr int32_t kEditorLeftList = 8;
inline constexpr int32_t kEditorLeftScroll = 9;
inline constexpr int32_t kEditorRightList = 10;
inline constexpr int32_t kEditorRightScroll = 11;
inline constexpr int32_t kEditorAdd = 12;
inline constexpr int32_t kEditorRemove = 13;
inline constexpr int32_t kEditorUp = 14;
inline constexpr int32_t kEditorDown = 15;
inline constexpr int32_t kEditorSave = 16;

inline constexpr char16_t kEditorTextNothingChosen[] = u"항목이 선택되어 있지 않습니다.";
inline constexpr char16_t kEditorTextTooMany[] = u"선택 항목이 너무 많습니다.";
inline constexpr char16_t kEditorTextAtTop[] = u"현재 항목이 가장 위에 있습니다.";
inline constexpr char16_t kEditorTextAtBottom[] = u"현재 항목이 가장 밑에 있습니다.";

// The record an editor edits and its id slots (owned when it is the
// editor's own).
struct EditorRecord {
    CMgrConfigUISettingDlg* record = nullptr;
    std::unique_ptr<CMgrConfigUISettingDlg> own;
    int32_t* ids = nullptr;
};

class ChapterMenuEditor : public BaseChapterUICommon {
public:
    ~ChapterMenuEditor() override;

    int32_t OnBoardLoaded() override;
    int32_t OnActivate() override;
    int32_t OnPreLButtonDown(int32_t controlId, int32_t value, int32_t action) override;
    int32_t OnApply() override;

    // The editing steps (the controls' work; tests call them directly).
    void ToggleLeft(int row);
    void ToggleRight(int row);
    void SelectAll(bool on);
    int Add();
    int Remove();
    int MoveUp();
    int MoveDown();
    void Save();

    const std::vector<int32_t>& Candidates() const { return m_candidates; }
    const std::vector<int32_t>& Available() const { return m_available; }
    const std::vector<int32_t>& Chosen() const { return m_chosen; }
    int Current() const { return m_current; }
    int LeftTop() const { return m_leftTop; }
    int RightTop() const { return m_rightTop; }

protected:
    ChapterMenuEditor(int32_t chapterId, const MenuEditorConfig& config, EditorRecord record);

private:
    void Rebuild();
    void Draw();
    void WriteRecord();
    int VisibleLeft() const;
    int VisibleRight() const;

    MenuEditorConfig m_config;
    std::unique_ptr<CMgrConfigUISettingDlg> m_ownRecord;
    CMgrConfigUISettingDlg* m_record;
    int32_t* m_ids;
    int m_idCount;
    std::vector<int32_t> m_candidates;
    std::vector<int32_t> m_available;
    std::vector<int32_t> m_chosen;
    std::vector<int32_t> m_leftSelected;   // in the order they were chosen
    std::vector<int32_t> m_rightSelected;
    int m_current = -1;                    // index into the chosen list
    int m_leftTop = 0;
    int m_rightTop = 0;
};

class ChapterSubMenuEditor : public ChapterMenuEditor {
public:
    explicit ChapterSubMenuEditor(int32_t chapterId = 121);
};

class ChapterToolBarEditor : public ChapterMenuEditor {
public:
    explicit ChapterToolBarEditor(int32_t chapterId = 123);
};
