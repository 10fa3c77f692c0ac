// The driver's theme points and registered places announced near the car,
// and the slogans of the areas it enters. Distances are the foundation's
// approximate distances; the sentence ids and slogan keys are the design's
// tables.
#include "guidance/user_points.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr MapPoint kCar{66585000, 19660000};  // in the demo district's corner of the map

// A point metres north of the car, placed so that the approximate distance
// is exactly that many metres.
MapPoint North(int32_t metres, const MapPoint& from = kCar) {
    MapPoint p = from;
    while (static_cast<int32_t>(GetApproxDistance(from, p)) < metres) ++p.y;
    return p;
}

struct Point {
    int32_t kind;
    MapPoint at;
};

SvcPointSource Source(const std::vector<Point>* points) {
    SvcPointSource s;
    s.count = [points] { return static_cast<int>(points->size()); };
    s.read = [points](int i, int32_t* kind, MapPoint* at) {
        *kind = (*points)[static_cast<size_t>(i)].kind;
        *at = (*points)[static_cast<size_t>(i)].at;
        return 1;
    };
    return s;
}

int32_t CheckAt(CMgrUserPointServiceBase& service, const MapPoint& car) {
    int32_t id = 0;
    return service.Check(car.x, car.y, &id) == 1 ? id : 0;
}

TEST(UserPointsTest, KindToSentence) {
    const int32_t theme[] = {0, 121, 120, 18, 17, 19, 0, 0};
    const int32_t place[] = {0, 15, 110, 112, 111, 113, 14, 16, 0};
    for (int32_t kind = 0; kind < 8; ++kind) EXPECT_EQ(CMgrUserThemeService::SentenceOf(kind), theme[kind]) << kind;
    for (int32_t kind = 0; kind < 9; ++kind) EXPECT_EQ(CMgrUserPoiService::SentenceOf(kind), place[kind]) << kind;
    EXPECT_EQ(CMgrUserThemeService::SentenceOf(-1), 0);
}

TEST(UserPointsTest, AnnouncedOnceWithin300Metres) {
    struct Case {
        int32_t metres;
        int32_t expected;
    };
    for (const Case c : {Case{250, 121}, Case{300, 121}, Case{301, 0}, Case{320, 0}, Case{1000, 0}}) {
        SCOPED_TRACE(c.metres);
        const std::vector<Point> points{{1, North(c.metres)}};
        CMgrUserThemeService theme;
        ASSERT_EQ(theme.Init(Source(&points)), 1);
        EXPECT_EQ(CheckAt(theme, kCar), c.expected);
    }
}

TEST(UserPointsTest, AgainOnlyAfterLeavingTheKilometreCircle) {
    const MapPoint place = North(2000);
    const std::vector<Point> points{{2, place}};
    CMgrUserPoiService poi;
    ASSERT_EQ(poi.Init(Source(&points)), 1);
    // The car drives north towards the place and past it.
    const MapPoint at250 = North(1750), at100 = North(1900), at600 = North(1400), away = North(800);
    EXPECT_EQ(CheckAt(poi, at600), 0);    // inside 1000 m, too far to tell
    EXPECT_EQ(CheckAt(poi, at250), 110);  // told
    EXPECT_EQ(CheckAt(poi, at100), 0);    // not again
    EXPECT_EQ(CheckAt(poi, at600), 0);
    EXPECT_EQ(CheckAt(poi, at250), 0);
    EXPECT_EQ(CheckAt(poi, away), 0);     // 1200 m: out of the circle
    EXPECT_EQ(CheckAt(poi, at250), 110);  // back: told again
}

TEST(UserPointsTest, NearestFirstThenTheNext) {
    const std::vector<Point> points{{3, North(200)}, {4, North(100)}};
    CMgrUserThemeService theme;
    ASSERT_EQ(theme.Init(Source(&points)), 1);
    EXPECT_EQ(CheckAt(theme, kCar), 17);  // kind 4, 100 m
    EXPECT_EQ(CheckAt(theme, kCar), 18);  // kind 3, 200 m
    EXPECT_EQ(CheckAt(theme, kCar), 0);
}

TEST(UserPointsTest, StoreLargerThanTheListGrowsItStepByStep) {
    // 250 places 500 m away and, last in the store, one 100 m away. The list
    // starts at 200 entries and grows by 200 per check while the store
    // holds more; the near place enters once the list reaches it.
    std::vector<Point> points(250, Point{1, North(500)});
    points.push_back({6, North(100)});
    CMgrUserPoiService poi;
    ASSERT_EQ(poi.Init(Source(&points)), 1);
    EXPECT_EQ(poi.Capacity(), 200);
    EXPECT_EQ(CheckAt(poi, kCar), 14);
    EXPECT_EQ(poi.Capacity(), 400);

    // The theme list: 20, growing by 20.
    std::vector<Point> themes(45, Point{1, North(500)});
    themes.push_back({5, North(100)});
    CMgrUserThemeService theme;
    ASSERT_EQ(theme.Init(Source(&themes)), 1);
    EXPECT_EQ(CheckAt(theme, kCar), 0);  // 40 entries: the near point is not among them
    EXPECT_EQ(theme.Capacity(), 40);
    EXPECT_EQ(CheckAt(theme, kCar), 19);  // 60 entries
    EXPECT_EQ(theme.Capacity(), 60);
}

TEST(UserPointsTest, EmptyStoreAndPointOnTheCar) {
    std::vector<Point> points;
    CMgrUserThemeService theme;
    ASSERT_EQ(theme.Init(Source(&points)), 1);
    EXPECT_EQ(CheckAt(theme, kCar), 0);
    points.push_back({1, kCar});  // distance 0 is not a candidate
    EXPECT_EQ(CheckAt(theme, kCar), 0);
    EXPECT_EQ(theme.Init(SvcPointSource{}), 0);
}

TEST(LocalSloganTest, SloganOfAreaCode) {
    struct Case {
        int32_t code;
        int32_t id;
    };
    const Case cases[] = {
        {180201, 1477}, {240301, 1365}, {189901, 1363},  // unlisted district of province 18
        {110301, 1325}, {100101, 1324}, {250101, 1497},  {250201, 1496}, {170501, 1334}, {171201, 1341},
        {171301, 1342}, {171501, 1342}, {230101, 1451}, {232301, 1473}, {232401, 1473}, {241301, 1489},
        {241701, 1489}, {242201, 1494}, {211301, 1424}, {260101, 0},     {90101, 0},     {0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CMgrLocalSloganService::SloganOf(c.code), c.id) << c.code;
}

TEST(LocalSloganTest, AreasAcrossDistrictsAndAProvinceBorder) {
    constexpr int32_t kA = 180201, kB = 180301, kOtherProvince = 240301;  // 1477, 1366, 1365
    struct Step {
        int32_t code;
        double timeS;
        int32_t expected;
    };
    const Step steps[] = {
        {kA, 0, 0},                   // the start area is not told
        {kA, 10, 0},                  // still in it
        {kB, 100, 1366},              // a new district
        {kA, 200, 0},                 // back within 30 minutes
        {kB, 2000, 1366},             // 1900 s after its last telling
        {kOtherProvince, 2100, 1365}, // over the province border
        {kA, 2200, 0},                // A was told at 0, but B was entered 200 s ago
        {kOtherProvince, 3000, 0},    // 900 s
        {kA, 4000, 1477},             // 4000 s after A, 2000 s after the earliest later entry
        {909999, 4100, 0},            // no slogan there: the current area stays
        {kA, 4200, 0},
    };
    CMgrLocalSloganService slogan;
    slogan.Init();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.timeS);
        EXPECT_EQ(slogan.Check(s.code, 0, 0, s.timeS), s.expected);
    }
}

TEST(LocalSloganTest, TheOldestOfTenIsForgotten) {
    CMgrLocalSloganService slogan;
    slogan.Init();
    // Districts 2201.. give 1428..; the first is the start area.
    EXPECT_EQ(slogan.Check(220101, 0, 0, 0), 0);
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(slogan.Check((2201 + k) * 100 + 1, 0, 0, k), 1428 + k) << k;
    // The eleventh took the place of the start area: told again at once.
    EXPECT_EQ(slogan.Check(220101, 0, 0, 20), 1428);
    // That took the place of the second; the third is still remembered.
    EXPECT_EQ(slogan.Check(220301, 0, 0, 21), 0);
}

}  // namespace
