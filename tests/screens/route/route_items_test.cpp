// The route item table over a small gathered route: the kinds in route
// order, each filter, and the links a detour avoids.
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

}  // namespace
