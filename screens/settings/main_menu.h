#pragma once
// The main menu (chapter 6, board 35) and its variant, the point-search menu
// (chapter 42, board 38). The buttons are not fixed: each tab shows the
// command ids stored for it in the UI settings, filtered for the main menu,
// a page at a time with 2, 3, 4, 6 or 8 buttons. A pressed entry runs its
// command (CMgrConfigUIFunctionsMainMenu::DoMenuCommand) and then posts its
// chapter event; dimmed entries do neither.
//
// The point-search menu shows tab 0 only, has a back button and no clock or
// exit, and hands the chosen place to the route-point list as a course
// point (its entry mode: 1 add, 2 replace).
#include <cstdint>
#include <vector>

#include "screens/settings/menu_functions.h"
#include "shell/chapter_base.h"

// Layout ids of the menu boards.
struct MainMenuLayout {
    int32_t boardId;
    int32_t backId;       // -1 none
    int32_t homeId;
    int32_t tabImageId;
    int32_t pageTextId;
    int32_t nextPageId;
    int32_t previousPageId;
    int32_t exitId;       // -1 none
    int32_t amPmId;       // -1 no clock
    int32_t clockId;
    int32_t tabButtonIds[5];  // -1: no such tab
    bool pointSearch;
};

class ChapterMainMenu : public BaseChapterUICommon {
public:
    static constexpr int kTabs = 5;
    static constexpr int kMaxButtons = 8;

    explicit ChapterMainMenu(int32_t chapterId = 6);

    int32_t OnCreate() override;
    int32_t OnBoardLoaded() override;
    int32_t OnActivate() override;
    int32_t OnUpdate() override;
    int32_t OnPreLButtonDown(int32_t controlId, int32_t value, int32_t action) override;
    int32_t OnPostProcess(int32_t controlId, int32_t postCode) override;

    // What the screen shows (tests).
    int Tab() const { return m_tab; }
    int Page() const { return m_page; }
    int PageCount() const;
    int ButtonsPerPage() const { return m_perPage; }
    const std::vector<int32_t>& Entries() const { return m_entries; }
    const MainMenuLayout& Layout() const { return m_layout; }
    // The button of slot i (0..n-1) of the current panel.
    int32_t ButtonId(int slot) const;

    // The tab, then page; both wrap as the page buttons do.
    void SelectTab(int tab);
    void NextPage();
    void PreviousPage();

protected:
    ChapterMainMenu(int32_t chapterId, const MainMenuLayout& layout);

    // The dim flag of an entry in this menu.
    virtual bool IsEntryDimmed(int32_t menuId) const;
    virtual void RunEntry(int32_t menuId);

    void BuildTab();
    void DrawPage();
    void UpdateClock();
    bool IsTabButton(int32_t controlId, int* tab) const;

    MainMenuLayout m_layout;
    CMgrConfigUIFunctionsMainMenu m_functions;
    std::vector<int32_t> m_entries;
    int32_t m_tab = 0;
    int m_page = 0;
    int m_perPage = 8;
    int32_t m_templateIndex = 0;
    int32_t m_tabAvailable[kTabs] = {1, 1, 1, 1, 1};
    int32_t m_dim[kMaxButtons] = {};
    int32_t m_clockMinute = -1;
};

class ChapterPointSearchMenu : public ChapterMainMenu {
public:
    explicit ChapterPointSearchMenu(int32_t chapterId = 42);

protected:
    bool IsEntryDimmed(int32_t menuId) const override;
    void RunEntry(int32_t menuId) override;
};

// The exit question of the main menu.
inline constexpr char16_t kMainMenuExitQuestion[] = u"내비게이션을 종료하시겠습니까?";
inline constexpr int32_t kChapterEventExit = 149;
