// The route comparison panel's cells: the distance texts, the layouts by
// the planned options, the chosen column (the alternative 0x400 is column
// 2) and the best value of each row.
#include <gtest/gtest.h>

#include "screens/route/route_compare.h"

namespace {

// Every vehicle-class entry of toll gets the same value; the other fields keep
// RouteScreenSummary's defaults.
RouteScreenSummary Route(int32_t lengthM, int32_t timeS, int32_t toll) {
    RouteScreenSummary r;
    r.lengthM = lengthM;
    r.timeS = timeS;
    for (int32_t& t : r.toll) t = toll;
    return r;
}

// 950 m shows "0.9 km" and 12999 m shows "12 km", so kilometres are cut down, not rounded. Yet 60
// m still shows "0.1 km", and a negative length shows nothing.
TEST(RouteCompareTest, DistanceTexts) {
    EXPECT_EQ(FormatCompareDistance(950), u"0.9 km");
    EXPECT_EQ(FormatCompareDistance(1000), u"1 km");
    EXPECT_EQ(FormatCompareDistance(12999), u"12 km");
    EXPECT_EQ(FormatCompareDistance(100), u"0.1 km");
    EXPECT_EQ(FormatCompareDistance(60), u"0.1 km");
    EXPECT_EQ(FormatCompareDistance(-1), u"");
}

TEST(RouteCompareTest, OptionsLayoutMarksTheChosenColumnAndTheBestOfEachRow) {
    // Kind 2 not planned: its column stays empty and is never best.
    const RouteScreenSummary routes[4] = {Route(5000, 600, 1200), RouteScreenSummary{}, Route(4000, 600, 0),
                                          Route(3000, 900, 2500)};
    // Planned options 1|4|8 with option 4 chosen: column 2 is chosen, and the checked radio is
    // radioFirst + 2 (77 + 2 = 79). The styles read as 159 plain, 160 chosen, 162 best and 163
    // both.
    const CompareCells cells = BuildCompareCells(1 | 4 | 8, 4, routes, 1);
    EXPECT_FALSE(cells.alternatives);
    EXPECT_EQ(cells.columns, 4);
    EXPECT_EQ(cells.chosenColumn, 2);
    EXPECT_EQ(cells.radioFirst, 77);
    EXPECT_EQ(cells.radioChecked, 79);
    EXPECT_EQ(cells.distance[0], u"5 km");
    EXPECT_EQ(cells.distance[1], u"");
    EXPECT_EQ(cells.time[1], u"");
    EXPECT_EQ(cells.toll[2], u"0원");
    EXPECT_EQ(cells.time[0], u"00:10");
    // Distance: column 3 best; time: a tie of columns 0 and 2, the left
    // one wins; toll: column 2 (0) best, also the chosen one.
    EXPECT_EQ(cells.style[0][0], 159);
    EXPECT_EQ(cells.style[0][1], 159);
    EXPECT_EQ(cells.style[0][2], 160);
    EXPECT_EQ(cells.style[0][3], 162);
    EXPECT_EQ(cells.style[1][0], 162);
    EXPECT_EQ(cells.style[1][2], 160);
    EXPECT_EQ(cells.style[2][2], 163);
}

TEST(RouteCompareTest, AlternativesLayoutTakesTheBitPositionOfTheChosenAlternative) {
    RouteScreenSummary routes[4] = {Route(5000, 600, 0), Route(5100, 620, 0), Route(4900, 640, 0),
                                    RouteScreenSummary{}};
    routes[0].mainRoads[0] = u"누리대로";
    routes[0].mainRoads[1] = u"한빛로";
    // Planned 0x702 (alternatives 0x100, 0x200 and 0x400 of kind 2) gives three columns, with
    // 0x402 in the third. Each column's option joins its alternative bit to kind 2, e.g. 0x100 | 2
    // = 0x102. The first two main roads are joined by a line break.
    const CompareCells cells = BuildCompareCells(0x702, 0x402, routes, 1);
    EXPECT_TRUE(cells.alternatives);
    EXPECT_EQ(cells.columns, 3);
    EXPECT_EQ(cells.chosenColumn, 2);
    EXPECT_EQ(cells.radioFirst, 84) << "kind 2: the second group of three";
    EXPECT_EQ(cells.radioChecked, 86);
    EXPECT_EQ(cells.option[0], 0x102);
    EXPECT_EQ(cells.option[2], 0x402);
    EXPECT_EQ(cells.roads[0], u"누리대로\n한빛로");
    EXPECT_EQ(cells.style[0][2], 163);
    EXPECT_EQ(cells.distance[3], u"");
}

TEST(RouteCompareTest, TollOfTheConfiguredVehicleClass) {
    RouteScreenSummary routes[4] = {Route(5000, 600, 0), RouteScreenSummary{}, RouteScreenSummary{},
                                    RouteScreenSummary{}};
    // Class entries 0..5 cost 1000..6000, so carType c shows toll[c - 1]: carType 3 gives 3000.
    for (int c = 0; c < 6; ++c) routes[0].toll[c] = 1000 * (c + 1);
    const struct {
        int32_t carType;
        const char16_t* toll;
    } cases[] = {{1, u"1000원"}, {3, u"3000원"}, {6, u"6000원"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.carType);
        const CompareCells cells = BuildCompareCells(1, 1, routes, c.carType);
        EXPECT_EQ(cells.toll[0], c.toll);
    }
}

}  // namespace
