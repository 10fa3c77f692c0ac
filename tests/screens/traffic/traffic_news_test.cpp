// The traffic news screens on board 84 over a table of news items: new
// items shown on the next update even while the receive time stays as it
// was (no valid fix yet), the category and order popups with their labels,
// rows past the list choosing nothing, each broadcaster's line rules in the
// text area and its pages.
#include "screens/traffic/traffic_news.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "shell/board_helper.h"
#include "tests/screens/traffic/fake_traffic_lists.h"
#include "tests/shell/shell_board_fixture.h"
#include "uikit/ctrl_list.h"
#include "uikit/nv_text.h"

namespace {

using traffictest::FakeNews;
using traffictest::FakeTrafficLists;

class NewsScreenTest : public shelltest::ShellBoardTest {
protected:
    void SetUp() override { StartHost(); }

    template <class Screen>
    std::unique_ptr<Screen> Open(std::vector<FakeNews> items) {
        const int32_t chapter = std::is_same_v<Screen, ChapterYTNNews> ? 134 : 144;
        auto source = std::make_unique<FakeTrafficLists>();
        source->news = std::move(items);
        fake = source.get();
        auto screen = std::make_unique<Screen>(chapter, std::move(source));
        screen->ActiveChapter();
        screen->Update();
        return screen;
    }
    static std::u16string Row(int i) {
        NvCtrlList* list = BoardList(5);
        NvCtrlRadioButton* row = list ? list->Row(i) : nullptr;
        const char16_t* text = row ? row->GetText(false) : nullptr;
        return text ? text : u"";
    }
    static int Highlighted() { return BoardList(5)->GetCurSel(); }
    static std::u16string Caption(int32_t id) {
        NvControl* c = BoardHelper::Control(id);
        const char16_t* text = c ? c->GetText(false) : nullptr;
        return text ? text : u"";
    }
    static bool Dimmed(int32_t id) { return BoardHelper::Control(id)->IsDimmed(); }
    // The text area's lines and the first one shown.
    static std::vector<std::u16string> Lines() {
        std::vector<std::u16string> lines;
        NvTextML* ml = BoardHelper::Control(13)->GetTextML();
        for (int i = 0; ml && i < ml->LineCount(); ++i) lines.push_back(ml->LineText(i));
        return lines;
    }
    static int TopLine() { return BoardHelper::Control(13)->GetTextML()->TopLine(); }
    static int VisibleLines() { return BoardHelper::Control(13)->GetTextML()->VisibleLines(); }

    FakeTrafficLists* fake = nullptr;
};

TEST_F(NewsScreenTest, NewsArrivingWithoutAReceiveTimeShowOnTheNextUpdate) {
    auto screen = Open<ChapterYTNNews>({{1, u"첫 소식", u"하나"}});
    ASSERT_EQ(screen->Count(), 1);
    EXPECT_EQ(Row(0), u"첫 소식");
    EXPECT_EQ(Highlighted(), 0);
    EXPECT_EQ(screen->RowsPerPage(), 6);

    // No valid fix: the module keeps the receive time at zero, only its
    // rebuilt answer tells that the list was replaced.
    fake->ReceiveNews({{1, u"첫 소식", u"하나"}, {2, u"둘째 소식", u"둘"}});
    screen->Update();
    ASSERT_EQ(screen->Count(), 2);
    EXPECT_EQ(Row(1), u"첫 소식");   // by name
    EXPECT_EQ(Row(0), u"둘째 소식");
    const int makes = fake->newsMakes;
    screen->Update();
    EXPECT_EQ(fake->newsMakes, makes);   // nothing new, nothing made

    // A changed receive time makes the list again as well.
    fake->status.sNwsTime.wYear = 2026;
    screen->Update();
    EXPECT_EQ(fake->newsMakes, makes + 1);
}

TEST_F(NewsScreenTest, CategoryAndOrderPopupsFilterAndLabel) {
    auto screen = Open<ChapterMBCNews>({{1, u"속보 하나", u"a"}, {2, u"국제 하나", u"b"}, {4, u"스포츠 하나", u"c"}});
    EXPECT_EQ(Caption(9), u"전체");
    EXPECT_EQ(Caption(10), u"이름순");
    EXPECT_EQ(Caption(4), u"뉴스보기");
    EXPECT_EQ(screen->Count(), 3);

    screen->OnControlEvent(9, 0, 0);
    EXPECT_EQ(BoardHelper().IsPopupOpen(21), 1);
    screen->OnControlEvent(25, 0, 0);
    EXPECT_EQ(BoardHelper().IsPopupOpen(21), 0);
    EXPECT_EQ(Caption(9), u"속보");
    screen->Update();
    EXPECT_EQ(fake->lastNewsMask, 1);
    ASSERT_EQ(screen->Count(), 1);
    EXPECT_EQ(Row(0), u"속보 하나");
    EXPECT_EQ(Row(1), u"");

    // The category already shown still makes the list again.
    const int makes = fake->newsMakes;
    screen->OnControlEvent(25, 0, 0);
    screen->Update();
    EXPECT_EQ(fake->newsMakes, makes + 1);

    screen->OnControlEvent(41, 0, 0);
    EXPECT_EQ(Caption(10), u"분류별");
    screen->Update();
    EXPECT_EQ(fake->lastNewsOrder, 1);
}

TEST_F(NewsScreenTest, RowsPastTheListChooseNothing) {
    auto screen = Open<ChapterYTNNews>({{1, u"가", u"첫째"}, {1, u"나", u"둘째"}, {1, u"다", u"셋째"}});
    screen->OnControlEvent(5, 0, 2);
    screen->Update();
    EXPECT_EQ(screen->Selected(), 2);
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"셋째"});
    for (int row : {3, 5, 6}) {
        screen->OnControlEvent(5, 0, row);
        screen->Update();
        EXPECT_EQ(screen->Selected(), 2) << row;
        EXPECT_EQ(Highlighted(), 2) << row;
    }
}

TEST_F(NewsScreenTest, EachBroadcastersTextRulesAndPages) {
    {
        // A leading CR, space, CR; two lines two CRs apart; one CR at the end.
        auto screen = Open<ChapterYTNNews>({{1, u"t", u"\r \rfirst\r\rsecond\r"}});
        EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"first", u"second"}));
        EXPECT_TRUE(Dimmed(14));
        EXPECT_TRUE(Dimmed(16));
    }
    {
        auto screen = Open<ChapterMBCNews>({{1, u"t", u"a<br><br>b<br>"}});
        EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"a", u"b "}));
    }
    // Lines past one page: two pages, the buttons dimmed at the ends.
    const int perPage = 8;   // 336 pixels, lines 20 + 20 apart
    std::u16string text;
    for (int i = 0; i < perPage + 3; ++i) text += u"line" + std::u16string(1, static_cast<char16_t>(u'A' + i)) + u"\r";
    auto screen = Open<ChapterYTNNews>({{1, u"t", text}});
    ASSERT_EQ(VisibleLines(), perPage);
    EXPECT_EQ(screen->Detail().Pages(), 2);
    EXPECT_TRUE(Dimmed(14));
    EXPECT_FALSE(Dimmed(16));
    screen->OnControlEvent(16, 0, 0);
    EXPECT_EQ(screen->Detail().Page(), 1);
    EXPECT_FALSE(Dimmed(14));
    EXPECT_TRUE(Dimmed(16));
    EXPECT_EQ(TopLine(), 3);   // the last page shows the last eight lines
    screen->OnControlEvent(16, 0, 0);
    EXPECT_EQ(screen->Detail().Page(), 1);
    screen->OnControlEvent(14, 0, 0);
    EXPECT_EQ(screen->Detail().Page(), 0);
    EXPECT_EQ(TopLine(), 0);
}

TEST_F(NewsScreenTest, NoNewsLeavesEverythingEmpty) {
    auto screen = Open<ChapterYTNNews>({});
    EXPECT_EQ(screen->Count(), 0);
    EXPECT_EQ(Row(0), u"");
    EXPECT_EQ(Highlighted(), -1);
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(Dimmed(14));
    EXPECT_TRUE(Dimmed(16));
    // A press on an empty list chooses nothing.
    screen->OnControlEvent(5, 0, 0);
    screen->Update();
    EXPECT_EQ(screen->Selected(), 0);
    EXPECT_TRUE(Lines().empty());
}

}  // namespace
