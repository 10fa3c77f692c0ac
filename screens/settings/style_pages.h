#pragma once
// How the menus and the map's controls look and in which order the menu
// entries come: the menu style page (117), the map style page (116, applied
// to the screen at once), the menu order page (118), the sub-menu and tool
// bar page (120) and the screen style page (115) that resets both styles.
#include <memory>
#include <vector>

#include "settings/setting_snapshot.h"
#include "shell/chapter_base.h"

// The map style on the screen: the layout and colours of the map controls.
void ApplyMapStyle(int32_t templateIndex, int32_t colourIndex);

class ChapterMenuStylePage : public BaseChapterBoard {
public:
    explicit ChapterMenuStylePage(int32_t chapterId = 117);

    void ActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;
    CMgrConfigUISettingDlgUIStyleMenu& Record() { return m_record; }
    int CurrentMenu() const { return m_menu; }

private:
    void StoreAll();
    void Draw();

    CMgrConfigUISettingDlgUIStyleMenu m_record;
    int m_menu = 0;
};

class ChapterMapStylePage : public BaseChapterBoard {
public:
    explicit ChapterMapStylePage(int32_t chapterId = 116);

    void ActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;
    // Leaving without apply puts the stored style back on the screen.
    int32_t OnBack(int withSound) override;
    int32_t OnCurrentPosition() override;
    CMgrConfigUISettingDlgUIStyleMap& Record() { return m_record; }
    int PreviewPage() const { return m_page; }
    int32_t PreviewImage() const;

private:
    void StoreAndApply();
    void ShowStyle();
    void Draw();

    CMgrConfigUISettingDlgUIStyleMap m_record;
    int m_page = 1;
};

class ChapterMenuOrderPage : public BaseChapterBoard {
public:
    explicit ChapterMenuOrderPage(int32_t chapterId = 118);

    void ActiveChapter() override;
    void Update() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;
    int32_t OnCurrentPosition() override;

    void ToggleRow(int row);
    int MoveUp();
    int MoveDown();
    // The list into the record's menu (hidden entries after the shown
    // ones, the rest 0), stored and saved.
    void WriteBack();
    void Reload();
    const std::vector<int32_t>& Shown() const { return m_shown; }
    const std::vector<int>& Selected() const { return m_selected; }
    int Focus() const { return m_focus; }

private:
    void Draw();
    int32_t* Slots();

    std::unique_ptr<CMgrConfigUISettingDlgMenuOrder> m_own;
    CMgrConfigUISettingDlgMenuOrder* m_record = nullptr;
    std::vector<int32_t> m_shown;   // the entries the menu shows, in order
    std::vector<int32_t> m_hidden;  // stored entries the menu does not show now
    std::vector<int> m_selected;    // rows, ascending
    int m_focus = -1;
    int m_top = 0;
};

// Pages 120 and 115 share board 99.
class ChapterSubMenuStylePage : public BaseChapterBoard {
public:
    explicit ChapterSubMenuStylePage(int32_t chapterId = 120);

    void ActiveChapter() override;
    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;
    CMgrConfigUISettingDlgSubNHotMenu& Record() { return m_record; }

private:
    CMgrConfigUISettingDlgSubNHotMenu m_record;
};

class ChapterScreenStylePage : public BaseChapterBoard {
public:
    explicit ChapterScreenStylePage(int32_t chapterId = 115);

    int32_t OnControlEvent(int32_t controlId, int32_t value, int32_t action) override;
};
