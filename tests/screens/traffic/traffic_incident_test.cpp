// The traffic incident screens on board 84 over a table of incidents. No
// draw module runs here, so every map the screen asks for ends at once as a
// blank panel with its captions: the distance (999 m and 1.0 km), the
// current position without incidents, the zoom level kept within 1 to 14.
// Also: the text of an incident without a position, the kind tabs with the
// on-route one, the request to open at an incident on the third page or at
// one that is not listed, and rows past the list.
#include "screens/traffic/traffic_incident.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/handover.h"
#include "shell/board_helper.h"
#include "tests/screens/traffic/fake_traffic_lists.h"
#include "tests/shell/shell_board_fixture.h"
#include "uikit/ctrl_button.h"
#include "uikit/ctrl_list.h"
#include "uikit/nv_text.h"

namespace {

using traffictest::FakeIncident;
using traffictest::FakeTrafficLists;

constexpr int32_t kBaseX = 127 * 524288, kBaseY = 37 * 524288;

// Puts the incident distanceM units east of the base point and gives it detail text of its title
// plus a suffix, so the detail screen's lines can be checked.
FakeIncident At(std::u16string title, int32_t distanceM, uint16_t type = 1, bool onRoute = false) {
    FakeIncident i;
    i.type = type;
    i.title = title;
    i.text = title + u" 상세";
    i.x = kBaseX + distanceM;
    i.y = kBaseY;
    i.distanceM = distanceM;
    i.onRoute = onRoute;
    return i;
}

// Leaves x and y at 0, the struct's marker for no position, and the type at 1.
FakeIncident NoPosition(std::u16string title, std::u16string text) {
    FakeIncident i;
    i.title = title;
    i.text = text;
    return i;
}

class IncidentScreenTest : public shelltest::ShellBoardTest {
protected:
    void SetUp() override { StartHost(); }
    // The requests live on a shared instance that outlives each test, so they are cleared here, or
    // a later test's Open would act on them.
    void TearDown() override {
        CMgrConfigUIInfo::Instance()->m_nIncidentRequest = 0;
        CMgrConfigUIInfo::Instance()->m_nIncidentRecord = 0;
        ShellBoardTest::TearDown();
    }
    // The screen owns the source, so fake stays valid only while the returned screen lives; the
    // items are set without a receive, so no rebuilt answer comes first.
    std::unique_ptr<ChapterTrafficIncident> Open(std::vector<FakeIncident> items, bool mbc = false) {
        auto source = std::make_unique<FakeTrafficLists>();
        source->incidents = std::move(items);
        fake = source.get();
        std::unique_ptr<ChapterTrafficIncident> screen;
        if (mbc) screen = std::make_unique<ChapterMBCIncident>(23, std::move(source));
        else screen = std::make_unique<ChapterYTNIncident>(22, std::move(source));
        screen->ActiveChapter();
        screen->Update();
        return screen;
    }
    // Missing rows or texts read as an empty string, so rows past the list compare equal to u"".
    static std::u16string Row(int i) {
        NvCtrlRadioButton* row = BoardList(5)->Row(i);
        const char16_t* text = row ? row->GetText(false) : nullptr;
        return text ? text : u"";
    }
    // -1 means no row is highlighted.
    static int Highlighted() { return BoardList(5)->GetCurSel(); }
    static std::u16string Caption(int32_t id) {
        NvControl* c = BoardHelper::Control(id);
        const char16_t* text = c ? c->GetText(false) : nullptr;
        return text ? text : u"";
    }
    static std::u16string PanelChildText(int i) {
        NvControl* c = NvChildControl(BoardHelper::Control(18), i);
        const char16_t* text = c ? c->GetText(false) : nullptr;
        return text ? text : u"";
    }
    static bool Shown(int32_t id) { return BoardHelper().IsControlShown(id) == 1; }
    static std::vector<std::u16string> Lines() {
        std::vector<std::u16string> lines;
        NvTextML* ml = BoardHelper::Control(13)->GetTextML();
        for (int i = 0; ml && i < ml->LineCount(); ++i) lines.push_back(ml->LineText(i));
        return lines;
    }
    // Names run "사고 00", "사고 01" and on, at 100 m per step, so item 13 lies 1400 m away and is
    // captioned 1.4km.
    static std::vector<FakeIncident> Many(int n) {
        std::vector<FakeIncident> items;
        for (int i = 0; i < n; ++i) {
            std::u16string name = u"사고 ";
            name += static_cast<char16_t>(u'0' + i / 10);
            name += static_cast<char16_t>(u'0' + i % 10);
            items.push_back(At(name, 100 * (i + 1)));
        }
        return items;
    }

    FakeTrafficLists* fake = nullptr;
};

TEST_F(IncidentScreenTest, MapCaptionsTellTheDistanceOrHere) {
    struct Case {
        std::vector<FakeIncident> items;
        std::u16string caption;
        bool panelTitle;
    };
    // 999 stays in metres, 1000 switches to kilometres with one decimal, 12345 becomes 12.3km; an
    // empty list captions the current position and hides the panel title.
    const Case cases[] = {
        {{At(u"추돌사고", 999)}, u"현위치에서 999m", true},
        {{At(u"추돌사고", 1000)}, u"현위치에서 1.0km", true},
        {{At(u"추돌사고", 12345)}, u"현위치에서 12.3km", true},
        {{}, u"현재위치", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.caption));
        auto screen = Open(c.items);
        EXPECT_TRUE(Shown(17));
        EXPECT_FALSE(Shown(12));
        EXPECT_EQ(screen->PanelStateNow(), ChapterTrafficIncident::kPanelIdle);
        EXPECT_EQ(Caption(19), c.caption);
        // The zoom caption's text id is 624 plus the level, so this expects the screen to open at
        // level 13.
        EXPECT_EQ(PanelChildText(4), BoardHelper::GetText(1, 624 + 13));
        const NvControl* title = NvChildControl(BoardHelper::Control(18), 7);
        EXPECT_EQ(!title->IsHidden(), c.panelTitle);
        if (!c.items.empty()) {
            EXPECT_EQ(screen->Centre().x, c.items[0].x);
            EXPECT_EQ(Highlighted(), 0);
        } else {
            EXPECT_EQ(Highlighted(), -1);
        }
    }
}

TEST_F(IncidentScreenTest, ZoomStaysWithinItsLevels) {
    auto screen = Open({At(u"공사", 500, 2)});
    // Twenty steps in either direction are more than the levels, so the zoom stops at 14 (text
    // 638) and then at 1 (text 625).
    for (int i = 0; i < 20; ++i) {
        screen->OnControlEvent(18, 0, 3);
        screen->Update();
    }
    EXPECT_EQ(screen->Zoom(), 14);
    EXPECT_EQ(PanelChildText(4), BoardHelper::GetText(1, 624 + 14));
    for (int i = 0; i < 20; ++i) {
        screen->OnControlEvent(18, 0, 2);
        screen->Update();
    }
    EXPECT_EQ(screen->Zoom(), 1);
    EXPECT_EQ(PanelChildText(4), BoardHelper::GetText(1, 625));
}

TEST_F(IncidentScreenTest, AnIncidentWithoutAPositionShowsItsText) {
    // The first row has no position, so the screen opens on its text, and its CR LF splits it into
    // two lines.
    auto screen = Open({NoPosition(u"가 집회", u"광장 주변 집회\r\n우회하십시오"), At(u"나 사고", 300)});
    EXPECT_TRUE(screen->TextShown());
    EXPECT_TRUE(Shown(12));
    EXPECT_FALSE(Shown(17));
    EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"광장 주변 집회", u"우회하십시오"}));

    // The one with a position: the map; its caption back to the text.
    screen->OnControlEvent(5, 0, 1);
    EXPECT_FALSE(screen->TextShown());
    screen->Update();
    EXPECT_EQ(Caption(19), u"현위치에서 300m");
    // Child 7 of the panel, the title, switches from the map to the incident's text.
    screen->OnControlEvent(18, 0, 7);
    EXPECT_TRUE(screen->TextShown());
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"나 사고 상세"});
    screen->OnControlEvent(15, 0, 0);
    EXPECT_FALSE(screen->TextShown());

    // Back to the first: the map button cannot show it (the message box
    // runs out its time here) and the text stays.
    screen->OnControlEvent(5, 0, 0);
    EXPECT_TRUE(screen->TextShown());
    screen->OnControlEvent(15, 0, 0);
    EXPECT_TRUE(screen->TextShown());
    EXPECT_EQ(Lines().front(), u"광장 주변 집회");
}

TEST_F(IncidentScreenTest, KindTabsAndTheRouteTab) {
    auto screen = Open({At(u"사고", 100, 1, true), At(u"공사", 200, 2, false), At(u"행사", 300, 4, true)});
    EXPECT_EQ(Caption(9), u"전체");
    EXPECT_EQ(Caption(10), u"이름순");
    // Opening asks for order 3; the fake does not sort, so rows keep table order.
    EXPECT_EQ(fake->lastIncidentOrder, 3);
    EXPECT_EQ(screen->Count(), 3);

    struct Case {
        int32_t button;
        std::u16string label;
        int mask, onRoute, count;
    };
    // The route tab keeps mask 255 but sets onRoute, leaving the two on-route items; mask 8
    // matches none of types 1, 2 and 4.
    const Case cases[] = {
        {34, u"경로상정보", 255, 1, 2}, {33, u"전체", 255, 0, 3}, {35, u"사고정보", 1, 0, 1},
        {36, u"공사정보", 2, 0, 1},     {37, u"집회정보", 4, 0, 1}, {38, u"기타정보", 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Control 9 opens popup 32 and a choice closes it; the new mask reaches the fake only on
        // the following Update.
        screen->OnControlEvent(9, 0, 0);
        EXPECT_EQ(BoardHelper().IsPopupOpen(32), 1);
        screen->OnControlEvent(c.button, 0, 0);
        EXPECT_EQ(BoardHelper().IsPopupOpen(32), 0);
        EXPECT_EQ(Caption(9), c.label);
        screen->Update();
        EXPECT_EQ(fake->lastIncidentMask, c.mask);
        EXPECT_EQ(fake->lastOnRoute, c.onRoute);
        EXPECT_EQ(screen->Count(), c.count);
    }
    screen->OnControlEvent(31, 0, 0);
    EXPECT_EQ(Caption(10), u"거리순");
    screen->Update();
    EXPECT_EQ(fake->lastIncidentOrder, 2);

    // New incidents before any receive time: shown on the next update.
    fake->ReceiveIncidents({At(u"사고", 100, 8), At(u"기타", 50, 8)});
    screen->Update();
    EXPECT_EQ(screen->Count(), 2);
}

TEST_F(IncidentScreenTest, RequestsFromOtherScreens) {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    {
        // 1: the incidents on the route.
        info->m_nIncidentRequest = 1;
        auto screen = Open({At(u"사고", 100, 1, true), At(u"공사", 200, 2)});
        // The request is consumed on opening, so it does not apply again.
        EXPECT_EQ(info->m_nIncidentRequest, 0);
        EXPECT_EQ(Caption(9), u"경로상정보");
        EXPECT_EQ(screen->Count(), 1);
    }
    {
        // 2: at record 13, on the third page of six rows.
        info->m_nIncidentRequest = 2;
        info->m_nIncidentRecord = 13;
        auto screen = Open(Many(15), true);
        EXPECT_EQ(info->m_nIncidentRequest, 0);
        EXPECT_EQ(info->m_nIncidentRecord, 0);
        // Six rows per page: record 13 lies on the page starting at 12 and is highlighted at row
        // 13 - 12 = 1, with rows 12 to 14 filled and row 3 empty.
        EXPECT_EQ(screen->Top(), 12);
        EXPECT_EQ(screen->Selected(), 13);
        EXPECT_EQ(Highlighted(), 1);
        EXPECT_EQ(Row(0), u"사고 12");
        EXPECT_EQ(Row(2), u"사고 14");
        EXPECT_EQ(Row(3), u"");
        ASSERT_TRUE(screen->HasCurrent());
        EXPECT_EQ(screen->Current().wRecord, 13);
        EXPECT_EQ(Caption(19), u"현위치에서 1.4km");
        // Served once: a later list starts from the top.
        fake->ReceiveIncidents(Many(15));
        screen->Update();
        // The request was consumed, so the rebuilt list starts at the top.
        EXPECT_EQ(screen->Top(), 0);
        EXPECT_EQ(screen->Selected(), 0);
    }
    {
        // A record that is not listed: the empty page after the last one.
        info->m_nIncidentRequest = 2;
        info->m_nIncidentRecord = 99;
        auto screen = Open(Many(15));
        // Fifteen rows fill pages at 0, 6 and 12, so a record not listed lands on the empty page
        // at 18 with no current incident.
        EXPECT_EQ(screen->Top(), 18);
        EXPECT_FALSE(screen->HasCurrent());
        EXPECT_EQ(Highlighted(), -1);
        EXPECT_EQ(Row(0), u"");
        EXPECT_EQ(Caption(19), u"현재위치");
    }
}

TEST_F(IncidentScreenTest, RowsPastTheListChooseNothing) {
    auto screen = Open({At(u"가", 100), At(u"나", 200)});
    screen->OnControlEvent(5, 0, 1);
    screen->Update();
    EXPECT_EQ(screen->Selected(), 1);
    // Rows 2, 5 and 6 hold no incident, so the selection, current record and highlight stay on row
    // 1.
    for (int row : {2, 5, 6}) {
        screen->OnControlEvent(5, 0, row);
        screen->Update();
        EXPECT_EQ(screen->Selected(), 1) << row;
        EXPECT_EQ(screen->Current().wRecord, 1) << row;
        EXPECT_EQ(Highlighted(), 1) << row;
    }
}

}  // namespace
