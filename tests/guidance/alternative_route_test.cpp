// The rules that keep or drop an alternative route found while guiding: the
// routes part within 3 km ahead, at least 500 m have been driven, more than
// 2 km remain, the alternative is at most a fifth longer than what is left,
// and a short detour that rejoins the route soon (within 4, 2 or 1 km by the
// road class, at least half as long as the piece it replaces) is dropped.
// The routes are drawn as tables of link lengths.
#include "guidance/module_svc.h"

#include <gtest/gtest.h>

#include "support/drawn_route.h"

namespace {

struct Case {
    const char* what;
    int32_t roadClass;
    int32_t commonM;   // the shared link after the car's, before the parting
    int32_t replacedM; // the active route's piece between parting and meeting (L1)
    int32_t detourM;   // the alternative's piece (L2)
    int32_t afterM;    // shared after the meeting
    int32_t drivenM;   // on the first link (600 m long)
    int expected;
};

const Case kCases[] = {
    {"class 0: 3000 and 1600 dropped", 0, 100, 3000, 1600, 5000, 550, -1},
    {"class 0: 3000 and 1400 stays", 0, 100, 3000, 1400, 5000, 550, 1},
    {"class 1: 3000 and 1600 stays", 1, 100, 3000, 1600, 5000, 550, 1},
    {"class 1: 2000 and 1000 dropped", 1, 100, 2000, 1000, 5000, 550, -1},
    {"class 3: 1000 and 500 dropped", 3, 100, 1000, 500, 5000, 550, -1},
    {"class 3: 1000 and 499 stays", 3, 100, 1000, 499, 5000, 550, 1},
    {"parting 2999 m ahead", 3, 2949, 3000, 1600, 5000, 550, 1},
    {"parting 3000 m ahead", 3, 2950, 3000, 1600, 5000, 550, -1},
    {"499 m driven", 3, 100, 3000, 1600, 5000, 499, -1},
    {"2000 m left", 3, 100, 100, 40, 1750, 550, 1},
    {"1999 m left", 3, 100, 100, 40, 1749, 550, -1},
    // 8150 m left: 1630 m longer is a fifth, 1631 m more.
    {"a fifth longer", 3, 100, 3000, 4630, 5000, 550, 1},
    {"more than a fifth longer", 3, 100, 3000, 4631, 5000, 550, -1},
};

TEST(AlternativeRouteTest, KeptOrDroppedByTheRules) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Active: the car's link, the shared link, the replaced piece, the rest.
        DrawnRoute active;
        active.lengths = {600, c.commonM, c.replacedM, c.afterM};
        active.ids = {1000, 1001, 2000, 1003};
        active.roadClass = c.roadClass;
        active.guideLinks = {3};
        // The alternative planned from the car: the same links but the detour.
        DrawnRoute alt = active;
        alt.lengths = {600, c.commonM, c.detourM, c.afterM};
        alt.ids = {1000, 1001, 3000, 1003};
        const tagSVCROUTEDATA a = BuildDrawnRoute(active);
        tagSVCROUTEDATA b = BuildDrawnRoute(alt);
        b.totalLengthM -= c.drivenM;  // it starts where the car is

        tagSVCGUIDESTATE last;
        last.linkIndex = 0;
        last.travelLengthM = c.drivenM;
        last.remainLengthM = a.totalLengthM - c.drivenM;
        SvcAlternative found;
        EXPECT_EQ(EvaluateAlternativeRoute(a, b, last, &found), c.expected);
        if (c.expected == 1) {
            EXPECT_EQ(found.partIndex, 2);
            EXPECT_EQ(found.partLinkId, 3000);
            EXPECT_EQ(found.l1M, c.replacedM);
            EXPECT_EQ(found.l2M, c.detourM);
            // They part where the shared link ends.
            EXPECT_EQ(found.branchTravelM, 600 + c.commonM);
        }
    }
}

TEST(AlternativeRouteTest, RoutesThatNeverPartOrNeverMeet) {
    DrawnRoute active;
    active.lengths = {600, 100, 3000, 5000};
    active.ids = {1000, 1001, 2000, 1003};
    active.guideLinks = {3};
    const tagSVCROUTEDATA a = BuildDrawnRoute(active);
    tagSVCGUIDESTATE last;
    last.travelLengthM = 550;
    last.remainLengthM = a.totalLengthM - 550;
    SvcAlternative found;
    EXPECT_EQ(EvaluateAlternativeRoute(a, a, last, &found), -1);  // the same route
    DrawnRoute away = active;
    away.ids = {1000, 1001, 3000, 3001};  // parts and never comes back
    EXPECT_EQ(EvaluateAlternativeRoute(a, BuildDrawnRoute(away), last, &found), -1);
    DrawnRoute elsewhere = active;
    elsewhere.ids = {4000, 4001, 4002, 4003};  // does not start on the route
    EXPECT_EQ(EvaluateAlternativeRoute(a, BuildDrawnRoute(elsewhere), last, &found), -1);
}

}  // namespace
