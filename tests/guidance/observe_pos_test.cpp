// Which routes the position observer can follow: guidance is moved to a
// gathered slot only when this holds, so a slot it cannot take never ends
// the guidance of the route before it.
#include <gtest/gtest.h>

#include "guidance/collect_data.h"
#include "guidance/observe_pos.h"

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

}  // namespace
