// The route item table over a small gathered route: the kinds in route
// order, each filter, the links a detour avoids, what the lists' preview of
// an item asks the draw module for, and the rows' icons with a road's
// number beside its icon.
//
//   origin (20 m into link 0)          via            goal
//   |--link 0 (100)--|--link 1 (200)--|--link 2 (50)--|--link 3 (150)--|
//   road "가람로" links 0-1             road "별빛길" links 2-3
//   turn "우회전" at the end of link 1 (300 m), the via point 30 m into
//   link 2 (350 m), after 별빛길 begins (300 m)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guidance/collect_data.h"
#include "platform/codepage.h"
#include "screens/route/route_items.h"
#include "support/temp_dir.h"
#include "tests/uikit/ui_test_fonts.h"
#include "uikit/nv_text.h"

namespace {

tagSVCROUTEDATA SmallRoute() {
    tagSVCROUTEDATA d;
    d.linkIds = {101, 102, 103, 104};
    d.lengthM = {100, 200, 50, 150};
    d.cumLengthM = {100, 300, 350, 500};
    d.shapeFirst = {0, 1, 2, 3};
    d.shape = {{1000, 1000}, {2000, 1000}, {3000, 1000}, {4000, 1000}};
    d.originOffsetM = 20;
    d.totalLengthM = 450;
    auto point = [](int32_t measure, int32_t code, const char16_t* text) {
        tagSVCROUTEPOINT p;
        p.measureM = measure;
        p.code = code;
        p.text = text;
        return p;
    };
    d.routePoints = {point(0, 300, u"출발"), point(330, 302, u"경유지"), point(460, 318, u"도착")};
    tagSVCGUIDEPOINT turn;
    turn.linkIndex = 1;
    turn.flags = GUIDE_TURN;
    std::copy_n(u"우회전", 3, turn.text);
    tagSVCGUIDEPOINT goal;
    goal.linkIndex = 3;
    goal.flags = GUIDE_GOAL;
    d.guidePoints = {turn, goal};
    tagSVCROADSECTION a;
    a.name = u"가람로";
    a.firstLink = 0;
    a.lastLink = 1;
    tagSVCROADSECTION b;
    b.name = u"별빛길";
    b.firstLink = 2;
    b.lastLink = 3;
    d.sections = {a, b};
    return d;
}

std::vector<std::string> Names(const RouteItemTable& t, const std::vector<int32_t>& rows) {
    std::vector<std::string> names;
    for (int32_t i : rows) names.push_back(platform::Utf16ToUtf8(t.items[static_cast<size_t>(i)].name));
    return names;
}

TEST(RouteItemTableTest, KindsInRouteOrderAndEachFilter) {
    const RouteItemTable t = BuildRouteItems(SmallRoute());
    struct Case {
        int32_t filter;
        std::vector<std::string> names;
    } cases[] = {
        // The goal's guidance point is the goal route point already.
        {kRouteItemFilterAll, {"출발", "가람로", "우회전", "별빛길", "경유지", "도착"}},
        {kRouteItemPoint, {"출발", "경유지", "도착"}},
        {kRouteItemRoad, {"가람로", "별빛길"}},
        {kRouteItemTurn, {"우회전"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(Names(t, FilterRouteItems(t, c.filter)), c.names);
    }
    // A road's stretch: from its first link's start to its last link's end.
    const RouteItem& road = t.items[static_cast<size_t>(FilterRouteItems(t, kRouteItemRoad)[1])];
    EXPECT_EQ(road.startM, 300);
    EXPECT_EQ(road.endM, 500);
    EXPECT_EQ(road.position, (MapPoint{3000, 1000}));
    EXPECT_EQ(t.totalLengthM, 450);
}

TEST(RouteItemTableTest, AvoidedLinksAreTheMarkedRoadsWholeAndNothingElse) {
    const RouteItemTable t = BuildRouteItems(SmallRoute());
    const std::vector<int32_t> all = FilterRouteItems(t, kRouteItemFilterAll);
    const std::vector<int32_t> roads = FilterRouteItems(t, kRouteItemRoad);
    EXPECT_EQ(AvoidLinksOf(t, roads), (std::vector<int32_t>{101, 102, 103, 104}));
    EXPECT_EQ(AvoidLinksOf(t, {roads[1]}), (std::vector<int32_t>{103, 104}));
    // Points and turns carry no links; nothing marked avoids nothing.
    EXPECT_TRUE(AvoidLinksOf(t, {all[0], all[2]}).empty());
    EXPECT_TRUE(AvoidLinksOf(t, {}).empty());
    EXPECT_TRUE(AvoidLinksOf(t, {-1, 99}).empty());
}

TEST(RouteItemTableTest, ARoadPastTheLinkTableIsLeftOut) {
    tagSVCROUTEDATA d = SmallRoute();
    d.sections[1].firstLink = 9;
    d.sections[1].lastLink = 12;
    const RouteItemTable t = BuildRouteItems(d);
    EXPECT_EQ(Names(t, FilterRouteItems(t, kRouteItemRoad)), std::vector<std::string>{"가람로"});
    EXPECT_TRUE(BuildRouteItems(tagSVCROUTEDATA{}).items.empty());
}

// A point or turn is centred at the list's level; the whole route and a
// road's stretch (its links, first to last) are fitted by the draw module
// the first time, then drawn at the list's level (after a zoom step).
TEST(RouteItemPreviewTest, PointsCentredRoutesAndRoadStretchesFitted) {
    const RouteItemTable t = BuildRouteItems(SmallRoute());
    const RouteItem& road = t.items[static_cast<size_t>(FilterRouteItems(t, kRouteItemRoad)[1])];   // 별빛길
    const RouteItem& via = t.items[static_cast<size_t>(FilterRouteItems(t, kRouteItemPoint)[1])];   // 경유지
    struct Case {
        const char* name;
        const RouteItem* item;
        int32_t slot;
        bool fittedBefore;
        uint8_t mode;
        int32_t level;
        int32_t firstLink, lastLink, sectionM;
    } cases[] = {
        {"road, first view", &road, -1, false, RoutePanelPreview::kViewRouteSections, 0, 2, 3, 200},
        {"road, zoomed", &road, -1, true, RoutePanelPreview::kViewRouteSections, 11, 2, 3, 200},
        {"point", &via, -1, false, RoutePanelPreview::kViewPoint, 11, 0, -1, 0},
        {"guided route", nullptr, -1, false, RoutePanelPreview::kViewGuidedRoute, 0, 0, -1, 450},
        {"planned route", nullptr, 2, true, RoutePanelPreview::kViewSlotRoute, 11, 0, -1, 450},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RouteItemPreview p = PlanRouteItemPreview(t, c.item, c.slot, 11, c.fittedBefore);
        EXPECT_EQ(p.view.mode, c.mode);
        EXPECT_EQ(p.view.level, c.level);
        EXPECT_EQ(p.fitted, c.item != &via);
        if (c.item == &via) {
            EXPECT_EQ(p.view.centre, via.position);
        } else {
            EXPECT_EQ(p.firstLink, c.firstLink);
            EXPECT_EQ(p.lastLink, c.lastLink);
        }
        EXPECT_EQ(p.sectionM, c.sectionM);
    }
}

class RouteItemRowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new testsupport::TempDir();
        ASSERT_TRUE(uitest::MakeTestFonts(s_dir->Path()));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static inline testsupport::TempDir* s_dir = nullptr;
};

// A road keeps its icon without a number; with one, the number stands on a
// plate beside the icon.
TEST_F(RouteItemRowTest, ARoadsNumberStandsBesideItsIcon) {
    RouteItem road;
    road.kind = kRouteItemRoad;
    road.imageCode = 1;
    const int32_t numbered = (road.roadNumber = 17, RouteItemIcon(road));
    road.roadNumber = 0;
    EXPECT_NE(RouteItemIcon(road), 0) << "a road numbered 0 keeps its icon";
    EXPECT_EQ(RouteItemIcon(road), numbered);
    EXPECT_EQ(RouteItemNumberText(road), u"");
    road.roadNumber = 17;
    EXPECT_EQ(RouteItemNumberText(road), u"17");
    RouteItem turn;
    turn.kind = kRouteItemTurn;
    turn.roadNumber = 17;
    EXPECT_EQ(RouteItemNumberText(turn), u"");

    // A 32 x 32 icon: a square of colour inside see-through pixels.
    constexpr uint16_t kIcon = 0x001F;
    std::unique_ptr<NvImageData> icon(NvCreateImageData(32, 32, 0xFF00FF, false));
    ASSERT_NE(icon, nullptr);
    for (int32_t y = 8; y < 24; ++y)
        for (int32_t x = 8; x < 24; ++x) icon->dib.SetPixel(x, y, kIcon);
    EXPECT_EQ(IconWithPlate(*icon, u""), nullptr);
    const std::unique_ptr<NvImageData> plated = IconWithPlate(*icon, u"17");
    ASSERT_NE(plated, nullptr);
    EXPECT_TRUE(plated->drawFlags & kImageDrawColorKey);
    EXPECT_EQ(plated->height, 32);
    ASSERT_GT(plated->width, 32 + 10);
    EXPECT_EQ(plated->Pixel(16, 16), kIcon);
    EXPECT_EQ(plated->Pixel(2, 2), kColorKey565);
    EXPECT_EQ(plated->Pixel(33, 16), kColorKey565) << "a gap between the icon and the plate";
    // The plate: its rim, then white with dark digits inside.
    int32_t rimX = 32;
    while (rimX < plated->width && plated->Pixel(rimX, 16) == kColorKey565) ++rimX;
    ASSERT_LT(rimX, plated->width);
    const uint16_t rim = plated->Pixel(rimX, 16);
    EXPECT_EQ(plated->Pixel(plated->width - 1, 16), rim);
    int ink = 0, white = 0;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = rimX + 1; x < plated->width - 1; ++x) {
            const uint16_t v = plated->Pixel(x, y);
            if (v == 0xFFFF) ++white;
            else if (v != kColorKey565 && v != rim) ++ink;
        }
    EXPECT_GT(white, ink);
    EXPECT_GT(ink, 20) << "the digits are drawn";
}

}  // namespace
