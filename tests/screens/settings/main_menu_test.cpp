// The main menu and the point-search menu on the demo boards: tabs and
// pages (wrapping, the panel by buttons per page, the page text), the
// traffic setting, dimmed entries and what a press does, the clock, the
// exit question; goldens of both menus.
#include "screens/settings/main_menu.h"
#include "shell/board_helper.h"
#include "tests/screens/settings/menu_fixture.h"

namespace {

using menutest::kHome;
using menutest::PostedEvents;

class MainMenuTest : public menutest::MenuScreenTest {
protected:
    template <class Menu = ChapterMainMenu>
    Menu& OpenMenu(int32_t entryMode = 0) {
        return Open(std::make_unique<Menu>(), entryMode);
    }
};

TEST_F(MainMenuTest, NineEntriesAtFourAPageTurnAndWrap) {
    // Tab 1 stores nine entries among empty slots and one the main menu
    // never shows (21090).
    int32_t* tab = Settings().eArrMenuIDMainMenu[1];
    const int32_t stored[] = {21010, 0, 21020, 21030, 21090, 21040, 0, 21050, 21060, 21070, 21080, 11010};
    std::fill(tab, tab + kUIMainMenuPageItems, 0);
    std::copy(std::begin(stored), std::end(stored), tab);
    Settings().nArrMainMenuMaxPageItem[1] = 4;
    ChapterMainMenu& menu = OpenMenu();
    EXPECT_EQ(menu.Tab(), 0);
    Press(38);  // tab 1
    ASSERT_EQ(menu.Tab(), 1);
    EXPECT_EQ(menu.Entries().size(), 9u);
    // Panel 9 with buttons 10-13; the other panels hidden.
    for (int32_t panel : {2, 5, 14, 21}) EXPECT_FALSE(Shown(panel)) << panel;
    EXPECT_TRUE(Shown(9));
    EXPECT_TRUE(Shown(34));
    EXPECT_TRUE(Shown(35));
    struct Step {
        int32_t press;  // 0: none
        const char* text;
        int shownButtons;
    };
    const Step steps[] = {{0, "(1/3)", 4}, {34, "(2/3)", 4}, {34, "(3/3)", 1}, {34, "(1/3)", 4},
                          {35, "(3/3)", 1}, {35, "(2/3)", 4}};
    for (const Step& s : steps) {
        if (s.press) Press(s.press);
        SCOPED_TRACE(s.text);
        EXPECT_EQ(Text(36), s.text);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Shown(10 + i), i < s.shownButtons) << i;
    }
    Press(35);
    EXPECT_EQ(Text(10), "경로 정보");  // page 1 starts with 21010's label
    // Sixteen search entries at eight a page; the eight settings entries
    // fit one page, which has no page buttons.
    Press(37);
    EXPECT_EQ(menu.Tab(), 0);
    EXPECT_EQ(menu.Page(), 0);
    EXPECT_EQ(Text(36), "(1/2)");
    Press(39);
    EXPECT_EQ(menu.Tab(), 2);
    EXPECT_FALSE(Shown(34));
    EXPECT_FALSE(Shown(35));
    EXPECT_EQ(Text(36), "(1/1)");
}

// The stored buttons per page choose the panel: 2, 3, 4 and 6 their own,
// any other value the panel of 8. The sixteen search entries fill the pages.
TEST_F(MainMenuTest, ButtonsPerPageChooseThePanel) {
    const struct {
        int32_t stored;
        int32_t panel;
        int32_t firstButton;
        int buttons;
        const char* pageText;
    } kCases[] = {{2, 2, 3, 2, "(1/8)"},    {3, 5, 6, 3, "(1/6)"},    {4, 9, 10, 4, "(1/4)"},
                  {6, 14, 15, 6, "(1/3)"},  {8, 21, 22, 8, "(1/2)"},  {5, 21, 22, 8, "(1/2)"},
                  {0, 21, 22, 8, "(1/2)"},  {7, 21, 22, 8, "(1/2)"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored);
        Settings().nArrMainMenuMaxPageItem[0] = c.stored;
        m_screen.reset();
        OpenMenu();
        for (int32_t panel : {2, 5, 9, 14, 21}) EXPECT_EQ(Shown(panel), panel == c.panel) << panel;
        for (int i = 0; i < c.buttons; ++i) EXPECT_TRUE(Shown(c.firstButton + i)) << i;
        EXPECT_EQ(Text(36), c.pageText);
    }
}

TEST_F(MainMenuTest, TrafficSettingHidesTheTrafficTabAndEntries) {
    int32_t* tab0 = Settings().eArrMenuIDMainMenu[0];
    std::fill(tab0, tab0 + kUIMainMenuPageItems, 0);
    const int32_t stored[] = {41010, 11010, 31070, 32020, 41050, 60040};
    std::copy(std::begin(stored), std::end(stored), tab0);
    CMgrConfigGlobalData::Instance().m_tpeg = 0;
    ChapterMainMenu& menu = OpenMenu();
    EXPECT_EQ(menu.Entries(), std::vector<int32_t>{11010});
    EXPECT_EQ(Text(36), "(1/1)");
    EXPECT_TRUE(Dimmed(41));
    Press(41);
    EXPECT_EQ(menu.Tab(), 0);
    EXPECT_TRUE(PostedEvents().empty());
    // With traffic the tab opens and the stored traffic entries show.
    CMgrConfigGlobalData::Instance().m_tpeg = 1;
    menu.DeActiveChapter();
    menu.ActiveChapter();
    EXPECT_EQ(menu.Entries(), (std::vector<int32_t>{41010, 11010, 31070, 41050}));
    EXPECT_FALSE(Dimmed(41));
    Press(41);
    EXPECT_EQ(menu.Tab(), 3);
}

TEST_F(MainMenuTest, HomeIsDimmedWithoutAPlaceAndRoutesOnceWithOne) {
    // Default tab 0: 12010 is the ninth entry, on page 2 in the first button.
    ChapterMainMenu& menu = OpenMenu();
    Press(34);
    ASSERT_EQ(menu.Page(), 1);
    NvControl* home = m_host->GetControl(22);
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->IsDimmed());
    EXPECT_EQ(home->m_attr1, 15);       // its dimmed image in every state
    EXPECT_NE(home->m_images[4], nullptr);
    EXPECT_EQ(home->m_images[5], nullptr);
    const _tagUISTRUCT_COURSEINFO before = m_course->Body();
    Press(22);
    EXPECT_TRUE(PostedEvents().empty());
    EXPECT_TRUE(m_course->Body() == before);

    _tagUISTRUCT_REGDEST place;
    place.eCate = 1;
    place.PosInfo.wcPosition = kHome;
    place.PosInfo.szName[0] = u'집';
    ASSERT_EQ(CMgrConfigUIDataRegDest::Instance()->AddItem(place, 1), 1);
    // The page is kept while the menu lives.
    menu.DeActiveChapter();
    menu.ActiveChapter();
    ASSERT_EQ(menu.Page(), 1);
    home = m_host->GetControl(22);
    EXPECT_FALSE(home->IsDimmed());
    EXPECT_EQ(home->m_attr1, 97);
    Press(22);
    // One route event, from the course setter.
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{12});
    _tagUISTRUCT_COURSEPOS goal;
    ASSERT_EQ(m_course->GetDestination(&goal), 1);
    EXPECT_EQ(goal.PosInfo.wcPosition, kHome);
    // The same place as the start is refused, the course kept.
    m_course->SetStartPoint(MakeCoursePos(kHome.x, kHome.y, u"집"), 1);
    const _tagUISTRUCT_COURSEINFO startAtHome = m_course->Body();
    Press(22);
    EXPECT_TRUE(PostedEvents().empty());
    EXPECT_TRUE(m_course->Body() == startAtHome);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], platform::Utf16ToUtf8(kMenuTextSameAsStart));
}

TEST_F(MainMenuTest, EntryPressPostsItsEventAfterItsCommand) {
    ChapterMainMenu& menu = OpenMenu();
    (void)menu;
    Press(27);  // 11060, the category search: its parameters, then event 70
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_nCodeListKind, 43);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{70});
    // A route entry without a route is dimmed and does nothing.
    Press(38);
    EXPECT_TRUE(Dimmed(22));
    Press(22);
    EXPECT_TRUE(PostedEvents().empty());
}

TEST_F(MainMenuTest, ClockShowsMorningAndAfternoon) {
    struct Case {
        int hour, minute;
        const char* amPm;
        const char* clock;
    };
    const Case cases[] = {{12, 30, "오전", "12:30"}, {13, 5, "오후", "1:05"}, {0, 7, "오전", "12:07"}};
    ChapterMainMenu& menu = OpenMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        SetLocal(c.hour, c.minute);
        menu.Update();
        EXPECT_EQ(Text(30), c.amPm);
        EXPECT_EQ(Text(31), c.clock);
    }
}

// Activation empties the traffic tab's text, also where its board gives it
// one; the other tabs keep theirs.
TEST_F(MainMenuTest, ActivationEmptiesTheTrafficTabsText) {
    class LabelledTrafficTab : public ChapterMainMenu {
    public:
        int32_t OnBoardLoaded() override {
            BoardHelper().SetControlText(41, u"교통");
            return ChapterMainMenu::OnBoardLoaded();
        }
    };
    OpenMenu<LabelledTrafficTab>();
    EXPECT_EQ(Text(41), "");
    EXPECT_EQ(Text(37), "검색");
    EXPECT_EQ(Text(40), "부가");
}

TEST_F(MainMenuTest, ExitAsksAndOnlyYesEndsTheProgram) {
    OpenMenu();
    m_answerYes = false;
    Press(42);
    EXPECT_EQ(m_boxes, std::vector<std::string>{"내비게이션을 종료하시겠습니까?"});
    EXPECT_TRUE(PostedEvents().empty());
    m_answerYes = true;
    Press(42);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{149});
}

TEST_F(MainMenuTest, PointSearchMenuHandsTheCourseAPoint) {
    _tagUISTRUCT_REGDEST place;
    place.eCate = 1;
    place.PosInfo.wcPosition = kHome;
    ASSERT_EQ(CMgrConfigUIDataRegDest::Instance()->AddItem(place, 1), 1);
    CourseEditState() = CourseEditSlots();
    ChapterPointSearchMenu& menu = OpenMenu<ChapterPointSearchMenu>(1);
    EXPECT_EQ(menu.Tab(), 0);
    // 11050 (the fifth entry) and 12080 are dimmed here.
    EXPECT_TRUE(Dimmed(26));
    EXPECT_FALSE(Shown(35) && Text(35).empty());
    Press(33);
    EXPECT_TRUE(Dimmed(29));  // 12080, last of page 2
    // Home becomes a via point and the route-point list comes back (16,
    // not the route event).
    Press(22);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{16});
    _tagUISTRUCT_COURSEPOS via;
    ASSERT_EQ(m_course->GetPoint(0, &via), 1);
    EXPECT_EQ(via.PosInfo.wcPosition, kHome);
}

TEST_F(MainMenuTest, Goldens) {
    ChapterMainMenu& menu = OpenMenu();
    (void)menu;
    Golden("menu_main_search_tab");
    Press(38);
    Golden("menu_main_route_tab");
    m_screen.reset();
    OpenMenu<ChapterPointSearchMenu>(1);
    Golden("menu_point_search");
}

}  // namespace
