// Which routes the position observer can follow: guidance is moved to a
// gathered slot only when this holds, so a slot it cannot take never ends
// the guidance of the route before it; and how it moves on past a route
// point.
#include <gtest/gtest.h>

#include "guidance/collect_data.h"
#include "guidance/observe_pos.h"
#include "settings/guide_state.h"

namespace {

tagSVCROUTEDATA Route(size_t links, size_t lengths, size_t points) {
    tagSVCROUTEDATA d;
    for (size_t i = 0; i < links; ++i) d.linkIds.push_back(static_cast<int32_t>(100 + i));
    for (size_t i = 0; i < lengths; ++i) d.cumLengthM.push_back(static_cast<int32_t>(50 * (i + 1)));
    d.routePoints.resize(points);
    return d;
}

TEST(ObservePos, BindsOnlyARouteWithLinksLengthsAStartAndAGoal) {
    struct Case {
        const char* what;
        size_t links, lengths, points;
        bool bound;
    };
    const Case cases[] = {
        {"start, goal and three links", 3, 3, 2, true},
        {"with a via point", 3, 3, 3, true},
        {"no links", 0, 0, 2, false},
        {"lengths missing", 3, 2, 2, false},
        {"goal missing", 3, 3, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tagSVCROUTEDATA route = Route(c.links, c.lengths, c.points);
        EXPECT_EQ(CMneObserveCurrentPos::CanBind(&route), c.bound);
        CMneObserveCurrentPos observer;
        EXPECT_EQ(observer.Bind(&route), c.bound ? 1 : 0);
        EXPECT_EQ(observer.IsBound(), c.bound ? 1 : 0);
    }
    EXPECT_FALSE(CMneObserveCurrentPos::CanBind(nullptr));
}

// Four links of 200 m, a via point 100 m into the second (at 300 m from
// the start) and the goal 100 m into the fourth. A car first seen on the
// link after the via point's has passed the point when it is at most 100 m
// past it; further on the via point was never reached and stays the next.
TEST(ObservePos, OnTheLinkAfterARoutePointTheIndexMovesOnlyWithin100MetresOfIt) {
    tagSVCROUTEDATA d;
    for (int32_t i = 0; i < 4; ++i) {
        d.linkIds.push_back(100 + i);
        d.lengthM.push_back(200);
        d.cumLengthM.push_back(200 * (i + 1));
        d.timeS.push_back(20);
        d.nextGuidePoint.push_back(0);
    }
    d.routePoints.resize(3);
    d.routePoints[0].linkIndex = 0;
    d.routePoints[1].linkIndex = 1;
    d.routePoints[1].measureM = 300;
    d.routePoints[2].linkIndex = 3;
    d.routePoints[2].measureM = 700;
    struct Case {
        const char* what;
        int32_t travelM;  // from the route's start, on the third link (400..600)
        int32_t next;
    };
    const Case cases[] = {
        {"100 m past the via point", 400, 2},
        {"101 m past it", 401, 1},
        {"150 m past it", 450, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMneObserveCurrentPos observer;
        ASSERT_EQ(observer.Bind(&d), 1);
        tagMAPMATCHINFO m;
        m.status = 1;
        m.linkId = 102;
        m.distanceToEndM = 600 - c.travelM;
        SvcObserveResult at;
        EXPECT_EQ(observer.Observe(m, SvcObserveInput{}, &at, nullptr, nullptr), kSvcMatchOnRoute);
        EXPECT_EQ(at.linkIndex, 2);
        EXPECT_EQ(at.routePointIndex, c.next);
    }
}

}  // namespace
