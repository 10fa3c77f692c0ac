// Guidance points gathered on the demo district (tools/writers/demo_map.h
// describes what guidance finds there). Each route is drawn here as its
// links in driving order (R(n): link n against its stored direction) with
// its start, via points and goal in the middle of their links; the expected
// points, flags, codes and texts are read off the district's description.
#include "guidance/collect_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "foundation/debug_trace.h"
#include "mapdb/mgr_map.h"
#include "mapdb/road_network.h"
#include "mapdb/service_map.h"
#include "mapdb/small_readers.h"
#include "platform/codepage.h"
#include "settings/course_current.h"
#include "settings/module_svc.h"
#include "support/temp_dir.h"
#include "tools/writers/demo_map.h"
#include "tools/writers/route_data_writer.h"

namespace {

constexpr int32_t R(int32_t n) { return n | 0x8000000; }
constexpr uint32_t kTurn = GUIDE_TURN, kToll = GUIDE_TOLL, kRest = GUIDE_REST, kGoal = GUIDE_GOAL;

const writers::DemoLink& Link(int32_t id) { return writers::DemoLinks().at(static_cast<size_t>((id & 0x7FFFFFF) - 1)); }

// The shape in the direction driven.
std::vector<MapPoint> Driven(int32_t id) {
    std::vector<MapPoint> s = Link(id).shape;
    if (id & 0x8000000) std::reverse(s.begin(), s.end());
    return s;
}
int32_t LengthM(int32_t id) {
    const auto s = Link(id).shape;
    int32_t m = 0;
    for (size_t i = 1; i < s.size(); ++i) m += static_cast<int32_t>(GetApproxDistance(s[i - 1], s[i]));
    return m;
}
// Route points stand on the second shape point of their links (the bend of
// a street, the first bend of the expressway).
MapPoint Middle(int32_t id) { return Driven(id)[1]; }
int32_t ToMiddleM(int32_t id) { return static_cast<int32_t>(GetApproxDistance(Driven(id)[0], Driven(id)[1])); }

struct Expected {
    int linkIndex;
    uint32_t flags;  // of the guidance point bits and the goal bit
    int code;
    const char16_t* text;
    int32_t price;
};

struct RouteCase {
    const char* what;
    std::vector<int32_t> links;
    std::vector<int> viaLinks;  // indexes of the links that hold via points
    std::vector<std::u16string> names;  // start, via..., goal (empty: plain)
    std::vector<Expected> points;
};

class CollectDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new testsupport::TempDir();
        ASSERT_TRUE(writers::WriteDemoMap(s_dir->Path()));
        ASSERT_EQ(CMgrMap::Instance()->Open(s_dir->Path()), 1) << CMgrMap::Instance()->LastOpenFailure();
    }
    static void TearDownTestSuite() {
        CMgrMap::Instance()->Close();
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override {
        toll.OpenAt(dir.File("Toll.dat"), CMgrMap::Instance()->TollGates());
        ASSERT_EQ(collect.Init(*CMgrMap::Instance(), &toll), 1);
        collect.SetCongestion([this](int32_t id) { return state(id); });
    }

    // The route's points in the middle of their links.
    std::vector<tagSVCROUTEPOINTIN> Points(const RouteCase& c) {
        std::vector<int> at{0};
        at.insert(at.end(), c.viaLinks.begin(), c.viaLinks.end());
        at.push_back(static_cast<int>(c.links.size()) - 1);
        std::vector<tagSVCROUTEPOINTIN> points;
        for (size_t k = 0; k < at.size(); ++k) {
            tagSVCROUTEPOINTIN p;
            p.linkIndex = at[k];
            p.position = Middle(c.links[static_cast<size_t>(at[k])]);
            p.offsetM = ToMiddleM(c.links[static_cast<size_t>(at[k])]);
            points.push_back(p);
        }
        return points;
    }
    // The route points' names live in the current course: its start, via
    // points and destination at the points' positions.
    static void FillCourse(const std::vector<tagSVCROUTEPOINTIN>& points, const std::vector<std::u16string>& names) {
        CMgrConfigUIInfoCourseCurrent& course = *CMgrConfigUIInfoCourseCurrent::Instance();
        course.Reset();
        if (names.size() != points.size()) return;
        const auto pos = [&](size_t k) { return MakeCoursePos(points[k].position.x, points[k].position.y, names[k]); };
        ASSERT_EQ(course.SetStartPoint(pos(0), 0), 1);
        ASSERT_EQ(course.SetDestination(pos(points.size() - 1)), 1);
        for (size_t k = 1; k + 1 < points.size(); ++k) ASSERT_EQ(course.AddWayPoint(pos(k)), 1);
    }
    int Gather(const RouteCase& c) {
        const std::vector<tagSVCROUTEPOINTIN> points = Points(c);
        FillCourse(points, c.names);
        std::vector<int32_t> traffic(c.links.size());
        for (size_t i = 0; i < c.links.size(); ++i) traffic[i] = c.links[i] & 0x7FFFFFF;  // traffic id = link number
        if (collect.SetRoute(static_cast<int>(c.links.size()), c.links.data(), traffic.data(),
                             static_cast<int>(points.size()), points.data()) != 1)
            return 0;
        return collect.Gather();
    }

    static testsupport::TempDir* s_dir;
    testsupport::TempDir dir;
    CMneCalTollPrice toll;
    CMneCollectData collect;
    std::function<int(int32_t)> state = [](int32_t) { return 0; };
};
testsupport::TempDir* CollectDataTest::s_dir = nullptr;

const RouteCase kRoutes[] = {
    {"left off the main street at its third crossing",
     {9, 10, 31}, {}, {}, {{1, kTurn, 19, u"누리3가에서 좌회전", -1}, {2, kGoal, 318, u"목적지", -1}}},
    {"two right turns with a via point between them",
     {21, 22, 9, 10, 11, R(34)}, {3}, {u"한빛역", u"새솔약국", u"한빛도서관"},
     {{1, kTurn, 13, u"누리1가에서 우회전", -1}, {4, kTurn, 13, u"누리4가에서 우회전", -1},
      {5, kGoal, 318, u"한빛도서관 도착", -1}}},
    // On the expressway every branch of the link counts: the rest area's
    // access road beside the exit flags the exit too.
    {"off the expressway through the toll gate",
     {41, 43, 21}, {}, {},
     {{0, kTurn | kRest, 104, u"푸른휴게소", -1}, {1, kToll | kTurn, 94, u"푸른요금소 (요금:1100원)", 1100},
      {2, kGoal, 318, u"목적지", -1}}},
    {"through the toll gate onto the expressway westwards",
     {R(21), R(43), R(41)}, {}, {},
     {{0, kToll | kTurn, 95, u"푸른요금소 (요금:1100원)", 1100},
      {1, kTurn, 100, u"별빛IC에서 솔내시 방면 오른쪽 고속(화)도로 입구", -1}, {2, kGoal, 318, u"목적지", -1}}},
    {"along the expressway past the rest area",
     {41, 42}, {}, {}, {{0, kTurn | kRest, 0, u"푸른휴게소", -1}, {1, kGoal, 318, u"목적지", -1}}},
    {"one link", {9}, {}, {}, {{0, kGoal, 318, u"목적지", -1}}},
};

TEST_F(CollectDataTest, GuidancePointsOfDrawnRoutes) {
    for (const RouteCase& c : kRoutes) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Gather(c), 1);
        const tagSVCROUTEDATA d = collect.Snapshot();
        ASSERT_EQ(d.guidePoints.size(), c.points.size());
        const int32_t origin = ToMiddleM(c.links.front());
        for (size_t k = 0; k < c.points.size(); ++k) {
            SCOPED_TRACE(k);
            const tagSVCGUIDEPOINT& p = d.guidePoints[k];
            const Expected& e = c.points[k];
            EXPECT_EQ(p.linkIndex, e.linkIndex);
            EXPECT_EQ(p.flags & (kGuidePointBits | GUIDE_GOAL), e.flags);
            EXPECT_EQ(p.turnCode, e.code);
            EXPECT_EQ(std::u16string(p.text), e.text) << platform::Utf16ToUtf8(p.text);
            EXPECT_EQ(p.tollPrice, e.price);
            // Distance from the origin to the point: the links up to its
            // own, less the part of the first link behind the start.
            int32_t upTo = 0;
            for (int i = 0; i <= e.linkIndex; ++i) upTo += LengthM(c.links[static_cast<size_t>(i)]);
            if (!(e.flags & kGoal)) {
                EXPECT_EQ(d.cumLengthM[e.linkIndex] - origin, upTo - origin);
            }
        }
        // Every link but those of guidance points has nothing to tell.
        for (size_t i = 0; i + 1 < c.links.size(); ++i) {
            bool isPoint = false;
            for (const Expected& e : c.points) isPoint |= e.linkIndex == static_cast<int>(i);
            if (!isPoint) {
                EXPECT_EQ(d.flags[i] & kGuidePointBits, 0u) << "link " << i;
            }
        }
        EXPECT_EQ(d.turnCode.back(), 318);
    }
}

// A small network of its own, written through the writers: an approach
// road "솔빛IC" (kind 15, road number 3) of two links eastwards, the first
// with three lanes, the second with one (no lane record) and signs that
// differ from the first's; it ends at the junction "솔빛IC" with a right turn
// onto "바다로" (two links southwards, two lanes, one sign).
TEST(CollectDataOnData, LaneRecordMovesToItsJunctionAndNumberedRoadsAndSignsAreSummedUp) {
    const auto at = [](double lon, double lat) {
        return MapPoint{static_cast<int32_t>(lon * kMapUnitsPerDegree), static_cast<int32_t>(lat * kMapUnitsPerDegree)};
    };
    std::vector<writers::DemoLink> links(4);
    const char* names[4] = {"솔빛IC", "솔빛IC", "바다로", "바다로"};
    const std::vector<MapPoint> shapes[4] = {
        {at(127.100, 37.6), at(127.105, 37.6), at(127.110, 37.6)},
        {at(127.110, 37.6), at(127.112, 37.6), at(127.114, 37.6)},
        {at(127.114, 37.600), at(127.114, 37.598), at(127.114, 37.596)},
        {at(127.114, 37.596), at(127.114, 37.594), at(127.114, 37.592)},
    };
    const uint8_t laneCounts[4] = {3, 1, 2, 2};
    const uint16_t signs[4][3] = {{11, 12, 0}, {11, 0, 0}, {13, 0, 0}, {13, 0, 0}};
    for (int k = 0; k < 4; ++k) {
        writers::DemoLink& l = links[static_cast<size_t>(k)];
        l.number = static_cast<uint32_t>(k + 1);
        l.nameUtf8 = names[k];
        l.shape = shapes[k];
        l.roadClass = 2;
        l.linkKind = k < 2 ? 15 : 6;
        l.roadNumber = k < 2 ? 3 : 0;
        l.laneCount = laneCounts[k];
        l.twoWay = false;
        std::copy(std::begin(signs[k]), std::end(signs[k]), l.signIds);
    }
    links[1].crossingAtEnd = "솔빛IC";
    // The approach road's lanes: left and straight, straight, straight and
    // right (arrows 0x02 left, 0x08 straight, 0x20 right).
    links[0].laneArrows = {0x0A, 0x08, 0x28};
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(writers::WriteLinkMap(dir.Path(), links, &error)) << error;
    CMgrMap map;
    ASSERT_EQ(map.Open(dir.Path()), 1) << map.LastOpenFailure();
    CMneCalTollPrice toll;
    toll.OpenAt(std::string(), map.TollGates());
    CMneCollectData collect;
    ASSERT_EQ(collect.Init(map, &toll), 1);
    collect.SetCongestion([](int32_t) { return 0; });
    CMgrConfigUIInfoCourseCurrent::Instance()->Reset();
    const int32_t ids[4] = {1, 2, 3, 4};
    const int32_t traffic[4] = {1, 2, 3, 4};
    tagSVCROUTEPOINTIN points[2];
    points[0] = {0, shapes[0][1], static_cast<int32_t>(GetApproxDistance(shapes[0][0], shapes[0][1]))};
    points[1] = {3, shapes[3][1], static_cast<int32_t>(GetApproxDistance(shapes[3][0], shapes[3][1]))};
    std::vector<std::string> trace;
    const int level = GetDebugTraceLevel();
    SetDebugTraceLevel(2);
    SetDebugTraceSink([&](std::string_view line) { trace.emplace_back(line); }, false);
    ASSERT_EQ(collect.SetRoute(4, ids, traffic, 2, points), 1);
    const int gathered = collect.Gather();
    SetDebugTraceSink(nullptr);
    SetDebugTraceLevel(level);
    ASSERT_EQ(gathered, 1);
    const tagSVCROUTEDATA d = collect.Snapshot();

    // The right turn at the junction (code 13) and the goal.
    ASSERT_EQ(d.guidePoints.size(), 2u);
    EXPECT_EQ(d.guidePoints[0].linkIndex, 1);
    EXPECT_EQ(d.guidePoints[0].turnCode, 13);
    EXPECT_EQ(d.guidePoints[0].text, std::u16string(u"솔빛IC에서 우회전"));

    // The first link's lanes move to the junction's link: it and the link
    // after it carry the name "솔빛IC", the junction's name, and the second
    // has no lanes of its own. Class 32 (right) goes into the high half of
    // the lane codes whose arrows hold it: the rightmost lane (straight and
    // right) keeps its arrows and gets the one to follow.
    ASSERT_EQ(d.lanes.size(), 2u);
    EXPECT_EQ(d.lanes[0].linkIndex, 1);
    EXPECT_EQ(d.lanes[0].position, shapes[1].back());
    EXPECT_EQ(d.lanes[0].arrowClass, 32);
    ASSERT_EQ(d.lanes[0].wordCount, 3);
    EXPECT_EQ(d.lanes[0].words[0], 0x0A01u);
    EXPECT_EQ(d.lanes[0].words[1], 0x0801u);
    EXPECT_EQ(d.lanes[0].words[2], 0x00202801u);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "MoveLaneInfo(0) : 0 ==> 1\n"), trace.end());
    // The lanes of "바다로" lie before the goal under another name: straight.
    EXPECT_EQ(d.lanes[1].linkIndex, 2);
    EXPECT_EQ(d.lanes[1].arrowClass, 8);

    // Sections: the approach road's two links differ in their signs; the
    // second road's two links share theirs.
    ASSERT_EQ(d.sections.size(), 3u);
    const int32_t expectSigns[3][4] = {{11, 12, 0, 2}, {11, 0, 0, 1}, {13, 0, 0, 1}};
    const int expectLinks[3][2] = {{0, 0}, {1, 1}, {2, 3}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const tagSVCROADSECTION& s = d.sections[static_cast<size_t>(k)];
        EXPECT_EQ(s.firstLink, expectLinks[k][0]);
        EXPECT_EQ(s.lastLink, expectLinks[k][1]);
        EXPECT_EQ(s.numberId, k < 2 ? 3 : 0);
        for (int j = 0; j < 3; ++j) EXPECT_EQ(s.signIds[j], expectSigns[k][j]);
        EXPECT_EQ(s.signCount, expectSigns[k][3]);
    }
    // Main roads: the road numbered 3 once (both its sections summed, so it
    // is the longer entry) and "바다로", in route order.
    EXPECT_EQ(d.mainRoads[0], u"3");
    EXPECT_EQ(d.mainRoads[1], u"바다로");
    EXPECT_EQ(d.mainRoads[2], u"");
}

// Gathers a route over every link of a network drawn here, numbered from 1,
// from the second shape point of the first link to that of the last.
bool GatherOnLinks(const std::vector<writers::DemoLink>& links, tagSVCROUTEDATA* out) {
    testsupport::TempDir dir;
    std::string error;
    EXPECT_TRUE(writers::WriteLinkMap(dir.Path(), links, &error)) << error;
    CMgrMap map;
    if (map.Open(dir.Path()) != 1) return false;
    CMneCalTollPrice toll;
    toll.OpenAt(std::string(), map.TollGates());
    CMneCollectData collect;
    if (collect.Init(map, &toll) != 1) return false;
    collect.SetCongestion([](int32_t) { return 0; });
    CMgrConfigUIInfoCourseCurrent::Instance()->Reset();
    const int n = static_cast<int>(links.size());
    std::vector<int32_t> ids(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) ids[static_cast<size_t>(i)] = i + 1;
    const std::vector<MapPoint>& first = links.front().shape;
    const std::vector<MapPoint>& last = links.back().shape;
    tagSVCROUTEPOINTIN points[2];
    points[0] = {0, first[1], static_cast<int32_t>(GetApproxDistance(first[0], first[1]))};
    points[1] = {n - 1, last[1], static_cast<int32_t>(GetApproxDistance(last[0], last[1]))};
    if (collect.SetRoute(n, ids.data(), ids.data(), 2, points) != 1 || collect.Gather() != 1) return false;
    *out = collect.Snapshot();
    return true;
}

MapPoint AtDegrees(double lon, double lat) {
    return MapPoint{static_cast<int32_t>(lon * kMapUnitsPerDegree), static_cast<int32_t>(lat * kMapUnitsPerDegree)};
}

// Ramps at one junction on a small network drawn here: each leg a one-way
// link of about 440 m heading east, south or west from where the last one
// ended. A turn onto a junction link (kind 4) at three o'clock is code 83;
// going straight on is no guidance point.
TEST(CollectDataOnData, RampsInARowAtOneJunctionFoldIntoOne) {
    struct Leg {
        char heading;      // 'E', 'S', 'W'
        uint8_t kind;      // 4: a junction link
        const char* crossingAtEnd;
    };
    struct Case {
        const char* what;
        std::vector<Leg> legs;
        std::vector<std::pair<int, int>> points;  // link index, code
    };
    const Case cases[] = {
        {"two ramps with a plain link between them",
         {{'E', 6, "솔빛IC"}, {'S', 4, ""}, {'S', 6, "솔빛IC"}, {'W', 4, ""}, {'W', 6, ""}},
         {{0, 86}, {4, 318}}},
        {"two ramps on adjacent links",
         {{'E', 6, "솔빛IC"}, {'S', 4, "솔빛IC"}, {'W', 4, ""}, {'W', 6, ""}},
         {{0, 86}, {3, 318}}},
        {"two ramps at junctions of other names",
         {{'E', 6, "솔빛IC"}, {'S', 4, ""}, {'S', 6, "바다IC"}, {'W', 4, ""}, {'W', 6, ""}},
         {{0, 83}, {2, 83}, {4, 318}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<writers::DemoLink> links;
        double lon = 127.1, lat = 37.6;
        for (const Leg& leg : c.legs) {
            const double dLon = leg.heading == 'E' ? 0.005 : leg.heading == 'W' ? -0.005 : 0.0;
            const double dLat = leg.heading == 'S' ? -0.004 : 0.0;
            writers::DemoLink l;
            l.number = static_cast<uint32_t>(links.size() + 1);
            l.nameUtf8 = "바다로";
            l.shape = {AtDegrees(lon, lat), AtDegrees(lon + dLon / 2, lat + dLat / 2), AtDegrees(lon + dLon, lat + dLat)};
            l.roadClass = 2;
            l.linkKind = leg.kind;
            l.laneCount = 2;
            l.twoWay = false;
            l.crossingAtEnd = leg.crossingAtEnd;
            links.push_back(l);
            lon += dLon, lat += dLat;
        }
        tagSVCROUTEDATA d;
        ASSERT_TRUE(GatherOnLinks(links, &d));
        ASSERT_EQ(d.guidePoints.size(), c.points.size());
        for (size_t k = 0; k < c.points.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(d.guidePoints[k].linkIndex, c.points[k].first);
            EXPECT_EQ(d.guidePoints[k].turnCode, c.points[k].second);
        }
        // The folded point tells the turn of its new code: a U-turn.
        if (c.points.front().second == 86) {
            EXPECT_EQ(d.guidePoints[0].text, std::u16string(u"솔빛IC에서 로터리에서 유턴"));
        }
    }
}

// A route of at most 20 km names a road among its main roads only when it
// runs at least 5 % of the route on it: "바다로" east about 440 m either side
// of a stretch of "솔빛로" (the route starts and ends in the middle of the
// outer links).
TEST(CollectDataOnData, ShortRoadsAreNotAmongTheMainRoadsOfAShortRoute) {
    struct Case {
        double middleDeg;   // the length of the stretch, in degrees of longitude
        bool named;
    } cases[] = {
        {0.0008, true},    // about 71 m of about 952 m: 7.4 %
        {0.0003, false},   // about 26 m of about 908 m: 2.9 %
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.middleDeg);
        const double lat = 37.6;
        const double ends[4] = {127.1, 127.11, 127.11 + c.middleDeg, 127.12 + c.middleDeg};
        const char* names[3] = {"바다로", "솔빛로", "바다로"};
        std::vector<writers::DemoLink> links;
        for (int k = 0; k < 3; ++k) {
            writers::DemoLink l;
            l.number = static_cast<uint32_t>(k + 1);
            l.nameUtf8 = names[k];
            l.shape = {AtDegrees(ends[k], lat), AtDegrees((ends[k] + ends[k + 1]) / 2, lat), AtDegrees(ends[k + 1], lat)};
            l.roadClass = 3;
            l.laneCount = 2;
            links.push_back(l);
        }
        tagSVCROUTEDATA d;
        ASSERT_TRUE(GatherOnLinks(links, &d));
        EXPECT_EQ(d.mainRoads[0], u"바다로");
        EXPECT_EQ(d.mainRoads[1], c.named ? u"솔빛로" : u"");
        EXPECT_EQ(d.mainRoads[2], u"");
    }
}

TEST_F(CollectDataTest, RoutePointsTextsAndFlags) {
    const RouteCase& c = kRoutes[1];
    ASSERT_EQ(Gather(c), 1);
    const tagSVCROUTEDATA d = collect.Snapshot();
    ASSERT_EQ(d.routePoints.size(), 3u);
    EXPECT_EQ(d.routePoints[0].text, u"한빛역에서 출발");
    EXPECT_EQ(d.routePoints[0].code, 300);
    EXPECT_EQ(d.routePoints[1].text, u"새솔약국 경유");
    EXPECT_EQ(d.routePoints[1].code, 302);
    EXPECT_EQ(d.routePoints[1].flag, GuideViaFlag(1));
    EXPECT_EQ(d.routePoints[2].text, u"한빛도서관 도착");
    EXPECT_EQ(d.routePoints[2].code, 318);
    EXPECT_EQ(d.flags[0] & GUIDE_ORIGIN, static_cast<uint32_t>(GUIDE_ORIGIN));
    EXPECT_EQ(d.flags[3] & GuideViaFlag(1), GuideViaFlag(1));
    EXPECT_EQ(d.flags[5] & GUIDE_GOAL, static_cast<uint32_t>(GUIDE_GOAL));
    // Measures: the via point lies in the middle of the fourth link.
    const int32_t origin = ToMiddleM(21);
    EXPECT_EQ(d.routePoints[1].measureM, LengthM(21) + LengthM(22) + LengthM(9) + ToMiddleM(10) - origin);

    // Without names the plain texts.
    RouteCase plain = c;
    plain.names.clear();
    ASSERT_EQ(Gather(plain), 1);
    const tagSVCROUTEDATA q = collect.Snapshot();
    EXPECT_EQ(q.routePoints[0].text, u"출발지");
    EXPECT_EQ(q.routePoints[1].text, u"경유지");
    EXPECT_EQ(q.routePoints[2].text, u"목적지");
}

TEST_F(CollectDataTest, TollGateKindsPricesAndTotals) {
    ASSERT_EQ(Gather(kRoutes[2]), 1);  // starts on the expressway
    tagSVCROUTEDATA d = collect.Snapshot();
    ASSERT_EQ(d.tollGates.size(), 1u);
    EXPECT_EQ(d.tollGates[0].gateId, 1);
    EXPECT_EQ(d.tollGates[0].kind, kTollGateFirstOnHighway);
    const int32_t fare[6] = {1100, 1300, 1500, 1800, 2100, 900};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(d.tollTotals[c], fare[c]);
    EXPECT_EQ(collect.TollPriceOf(1), 1100);
    EXPECT_EQ(collect.TollPriceOf(2), -1);  // not on the route
    collect.SetVehicleClass(6);
    EXPECT_EQ(collect.TollPriceOf(1), 900);
    collect.SetVehicleClass(1);

    ASSERT_EQ(Gather(kRoutes[3]), 1);  // starts in the district
    d = collect.Snapshot();
    ASSERT_EQ(d.tollGates.size(), 1u);
    EXPECT_EQ(d.tollGates[0].kind, kTollGateFirstOffHighway);
    EXPECT_EQ(d.tollGates[0].price[0], 1100);
    // Entering the expressway from the ramp counts one highway entry.
    EXPECT_EQ(d.highwayEntry[0], 0);
    EXPECT_EQ(d.highwayEntry[1], 1);
}

TEST_F(CollectDataTest, LanesActivatedForTheNextTurn) {
    ASSERT_EQ(Gather(kRoutes[1]), 1);
    const tagSVCROUTEDATA d = collect.Snapshot();
    // Every link but the last has two lanes or more in the district.
    ASSERT_EQ(d.lanes.size(), 5u);
    // Lane codes: the lane map's word (arrows in its high byte: 0x02 left,
    // 0x08 straight, 0x20 right) in the low half, the arrow to follow in
    // the high half. The avenue before the right turn at 누리1가 (straight
    // on or right at the district's west edge): its right lane is the lane
    // to follow; its left lane, straight on only, stays as it was.
    const tagSVCLANEINFO& turn = d.lanes[1];
    EXPECT_EQ(turn.linkIndex, 1);
    EXPECT_EQ(turn.arrowClass, 32);
    ASSERT_EQ(turn.wordCount, 2);
    EXPECT_EQ(turn.words[0], 0x0801u);
    EXPECT_EQ(turn.words[1], 0x00202801u);
    // The link before it goes straight on in both lanes.
    const tagSVCLANEINFO& before = d.lanes[0];
    EXPECT_EQ(before.arrowClass, 8);
    EXPECT_EQ(before.words[0], 0x00080801u);
    EXPECT_EQ(before.words[1], 0x00082801u);
    // The main street's four lanes before the right turn at 누리4가: left,
    // straight, straight, straight and right.
    const tagSVCLANEINFO& main = d.lanes[4];
    EXPECT_EQ(main.linkIndex, 4);
    ASSERT_EQ(main.wordCount, 4);
    const uint32_t mainWords[] = {0x0201, 0x0801, 0x0801, 0x00202801};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(main.words[i], mainWords[i]) << "lane " << i;
    EXPECT_EQ(d.nextLane[0], 0);
    EXPECT_EQ(d.nextLane[5], -1);
}

// At the junction 하늘IC the way onto the junction link toward 하늘시 bears
// 30 degrees left (code 91, eleven o'clock); with the bend of the junction
// links (90) the point folds into 85. The expressway's lane that leads onto
// the junction link (its leftmost, a slight left) is the lane to follow.
TEST_F(CollectDataTest, AJunctionLinksClockHourGivesTheLaneToFollow) {
    int32_t east = 0, slip = 0, sky = 0;
    const auto& links = writers::DemoLinks();
    for (size_t i = 0; i < links.size(); ++i) {
        const writers::DemoLink& l = links[i];
        const int32_t id = static_cast<int32_t>(i) + 1;
        if (l.crossingAtEnd == "하늘IC" && l.linkKind != 4 && east == 0) east = id;
        if (l.nameUtf8 == "하늘연결로" && slip == 0) slip = id;
        if (l.nameUtf8 == "하늘고속도로" && slip != 0 && sky == 0 && Link(id).shape.front() == Link(slip + 1).shape.back()) sky = id;
    }
    ASSERT_NE(east, 0);
    ASSERT_NE(slip, 0);
    ASSERT_NE(sky, 0);
    const RouteCase route{"onto the junction links", {east, slip, slip + 1, sky}, {}, {}, {}};
    ASSERT_EQ(Gather(route), 1);
    const tagSVCROUTEDATA d = collect.Snapshot();
    ASSERT_FALSE(d.guidePoints.empty());
    EXPECT_EQ(d.guidePoints[0].linkIndex, 0);
    EXPECT_EQ(d.guidePoints[0].turnCode, 85);
    EXPECT_EQ(d.turnCode[0], 91);
    ASSERT_FALSE(d.lanes.empty());
    const tagSVCLANEINFO& lanes = d.lanes[0];
    EXPECT_EQ(lanes.linkIndex, 0);
    EXPECT_EQ(lanes.arrowClass, 4);
    ASSERT_GE(lanes.wordCount, 2);
    EXPECT_EQ(lanes.words[0], 0x00040401u);
    for (int i = 1; i < lanes.wordCount; ++i) EXPECT_EQ(lanes.words[i] >> 16, 0u) << "lane " << i;
}

TEST_F(CollectDataTest, SectionsMainRoadsAndEvents) {
    ASSERT_EQ(Gather(kRoutes[0]), 1);
    const tagSVCROUTEDATA d = collect.Snapshot();
    // 누리대로 over the first two links, 바람길 on the last.
    ASSERT_EQ(d.sections.size(), 2u);
    EXPECT_EQ(d.sections[0].name, u"누리대로");
    EXPECT_EQ(d.sections[0].firstLink, 0);
    EXPECT_EQ(d.sections[0].lastLink, 1);
    EXPECT_EQ(d.sections[1].name, u"바람길");
    EXPECT_EQ(d.section[2], 1);
    // Main roads: streets of class below 6 only; the avenue is class 6.
    EXPECT_EQ(d.mainRoads[0], u"누리대로");
    EXPECT_EQ(d.mainRoads[1], u"");
    // Events by link, then kind; the goal last.
    const std::vector<tagSVCEVENT> events = {
        {kSvcEventRoutePoint, 0, 0, 0, 0},
        {kSvcEventRoadName, 0, 0, 0, 0},
        {kSvcEventGuidePoint, 0, 1, d.cumLengthM[1] - ToMiddleM(9), d.cumTimeS[1]},
        {kSvcEventRoadName, 1, 2, 0, 0},
        {kSvcEventRoutePoint, 1, 2, d.totalLengthM, d.totalTimeS},
    };
    EXPECT_EQ(d.events, events);
    EXPECT_EQ(d.nextGuidePoint[0], 0);
    EXPECT_EQ(d.nextGuidePoint[2], 1);
    // The shape runs from the start to the goal.
    EXPECT_EQ(d.shape.front(), Middle(9));
    EXPECT_EQ(d.shape.back(), Middle(31));
}

// Link time: 3.6 x L / (factor x base speed) + turn delay, rounded; the
// numbers below are the tables' entries for each link.
int32_t HandTime(int32_t lengthM, double factor, double base, int delay) {
    return static_cast<int32_t>(std::floor(3.6 * lengthM / (static_cast<float>(factor) * static_cast<float>(base)) + delay + 0.5));
}

TEST_F(CollectDataTest, LinkTimesAndTotalsByHand) {
    // Main street (class 3, 4 lanes two-way -> column 2: 42 km/h, group 2),
    // straight on (delay 2), then left (category 4: 20); the avenue
    // (class 6, 2 lanes -> column 1: 34 km/h, group 3), the goal (delay 2).
    ASSERT_EQ(Gather(kRoutes[0]), 1);
    tagSVCROUTEDATA d = collect.Snapshot();
    const int32_t t0 = HandTime(LengthM(9), 1.095770, 42, 2);
    const int32_t t1 = HandTime(LengthM(10), 1.095770, 42, 20);
    const int32_t t2 = HandTime(LengthM(31), 1.095770, 34, 2);
    EXPECT_EQ(d.timeS, (std::vector<int32_t>{t0, t1, t2}));
    EXPECT_EQ(d.cumTimeS[2], t0 + t1 + t2);
    const int32_t total = LengthM(9) + LengthM(10) + LengthM(31);
    const int32_t originOff = ToMiddleM(9), goalRest = LengthM(31) - ToMiddleM(31);
    EXPECT_EQ(d.totalLengthM, total - originOff - goalRest);
    EXPECT_EQ(d.totalTimeS, t0 + t1 + t2 - t2 * goalRest / LengthM(31) - t0 * originOff / LengthM(9));

    // Jammed (state 4) on the second link: group 2's factor 0.266075.
    state = [](int32_t id) { return id == 10 ? 4 : 0; };
    ASSERT_EQ(collect.RecomputeTimes(), 1);
    d = collect.Snapshot();
    const int32_t jammed = HandTime(LengthM(10), 0.266075, 42, 20);
    EXPECT_EQ(d.timeS[1], jammed);
    EXPECT_EQ(d.cumTimeS[2], t0 + jammed + t2);

    // The expressway (class 0, 4 lanes -> column 2: 55 km/h, group 0) with
    // the exit (category 0: 0 s), the ramp (class 1, 1 lane two-way ->
    // column 0: 47 km/h, group 1) through the gate (category 5: 0 s), the
    // avenue to the goal.
    state = [](int32_t) { return 255; };  // no data counts as free flow
    ASSERT_EQ(Gather(kRoutes[2]), 1);
    d = collect.Snapshot();
    const int32_t e0 = HandTime(LengthM(41), 1.424501, 55, 0);
    const int32_t e1 = HandTime(LengthM(43), 1.095770, 47, 0);
    const int32_t e2 = HandTime(LengthM(21), 1.095770, 34, 2);
    EXPECT_EQ(d.timeS, (std::vector<int32_t>{e0, e1, e2}));
    const int32_t oOff = ToMiddleM(41), gRest = LengthM(21) - ToMiddleM(21);
    EXPECT_EQ(d.totalLengthM, LengthM(41) + LengthM(43) + LengthM(21) - oOff - gRest);
    EXPECT_EQ(d.totalTimeS, e0 + e1 + e2 - e2 * gRest / LengthM(21) - e0 * oOff / LengthM(41));
}

// Driving the whole expressway eastwards passes the rest area (with its
// services), both speed cameras and the section control from its start to its end camera.
TEST_F(CollectDataTest, RestAreaAndCamerasAlongTheExpressway) {
    const int32_t links[] = {41, 42};
    const int32_t traffic[] = {41, 42};
    tagSVCROUTEPOINTIN points[2];
    points[0].position = Link(41).shape.front();
    points[0].offsetM = 0;
    points[1].linkIndex = 1;
    points[1].position = Link(42).shape.back();
    points[1].offsetM = LengthM(42);
    ASSERT_EQ(collect.SetRoute(2, links, traffic, 2, points), 1);
    ASSERT_EQ(collect.Gather(), 1);
    const tagSVCROUTEDATA d = collect.Snapshot();
    ASSERT_EQ(d.guidePoints.size(), 2u);
    EXPECT_EQ(d.guidePoints[0].flags & GUIDE_REST, static_cast<uint32_t>(GUIDE_REST));
    EXPECT_EQ(std::u16string(d.guidePoints[0].text), u"푸른휴게소");
    // Its services, as the demo district's service-area record lists them.
    EXPECT_EQ(std::vector<int32_t>(d.guidePoints[0].serviceCodes,
                                   d.guidePoints[0].serviceCodes + d.guidePoints[0].serviceCount),
              (std::vector<int32_t>{100, 300, 400, 601}));
    EXPECT_EQ(d.guidePoints[1].serviceCount, 0);

    // Distance along the expressway's shape to its k-th point.
    const std::vector<MapPoint>& west = Link(41).shape;
    const std::vector<MapPoint>& east = Link(42).shape;
    auto alongWest = [&](size_t k) {
        int32_t m = 0;
        for (size_t i = 1; i <= k; ++i) m += static_cast<int32_t>(GetApproxDistance(west[i - 1], west[i]));
        return m;
    };
    auto alongEast = [&](size_t k) {
        int32_t m = LengthM(41);
        for (size_t i = 1; i <= k; ++i) m += static_cast<int32_t>(GetApproxDistance(east[i - 1], east[i]));
        return m;
    };
    const std::vector<SvcRouteCamera> cameras = ListRouteCameras(*CMgrMap::Instance(), d);
    struct Want {
        int link, kind, limit, sectionM;
        int32_t distanceM;
    };
    const Want want[] = {
        {0, 7, 100, writers::kDemoSectionLength100m * 100, alongWest(1)},  // section start
        {0, 1, 100, 0, alongWest(3)},                                      // speed camera in the middle
        {1, 1, 100, 0, alongEast(3)},
        {1, 8, 100, writers::kDemoSectionLength100m * 100, alongEast(5)},  // section end
    };
    ASSERT_EQ(cameras.size(), std::size(want));
    for (size_t k = 0; k < cameras.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(cameras[k].linkIndex, want[k].link);
        EXPECT_EQ(cameras[k].kind, want[k].kind);
        EXPECT_EQ(cameras[k].speedLimitKmh, want[k].limit);
        EXPECT_EQ(cameras[k].sectionLengthM, want[k].sectionM);
        EXPECT_EQ(cameras[k].distanceM, want[k].distanceM);
        EXPECT_EQ(cameras[k].file, 1);
    }
}

// The gathered tables handed to the guidance settings object as a
// candidate route: link ids, cumulative distances and times where the
// drive screens read them, the guidance points and the route's path, cut
// into one section per link that the drawing splits at the car: they run
// end to end, the first from the start in the middle of its link, the
// others along their links' shapes, the last to the goal.
TEST_F(CollectDataTest, HandedToTheGuidanceSettings) {
    ASSERT_EQ(Gather(kRoutes[1]), 1);
    const tagSVCROUTEDATA d = collect.Snapshot();
    GuideRoute route;
    ASSERT_EQ(collect.BuildGuideRoute(&route), 1);
    CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
    GuideRoutePoint none[1];
    ASSERT_EQ(svc->SetSlotRoute(2, std::move(route), none, 0), 1);
    MgrLock hold(*svc->GetLock());
    GuideRoute* slot = svc->SlotRoute(2);
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->linkCount, static_cast<int32_t>(d.linkIds.size()));
    for (int32_t i = 0; i < slot->linkCount; ++i) {
        EXPECT_EQ(slot->arrays[kGuideArrayLinkId][i], d.linkIds[static_cast<size_t>(i)]);
        EXPECT_EQ(slot->arrays[kGuideArrayDistanceM][i], d.cumLengthM[static_cast<size_t>(i)]);
        EXPECT_EQ(slot->arrays[kGuideArrayTimeS][i], d.cumTimeS[static_cast<size_t>(i)]);
    }
    ASSERT_EQ(slot->guidePoints.Count(), static_cast<int32_t>(d.guidePoints.size()));
    EXPECT_EQ(slot->guidePoints[0].guideType, 13);
    EXPECT_EQ(slot->guidePoints[0].linkIndex, 1);
    EXPECT_EQ(slot->pathPoints.Count(), static_cast<int32_t>(d.shape.size()));

    const std::vector<int32_t>& links = kRoutes[1].links;
    const int32_t n = static_cast<int32_t>(links.size());
    ASSERT_EQ(slot->sections.Count(), n);
    EXPECT_EQ(slot->sections[0].firstPathPoint, 0);
    EXPECT_EQ(slot->sections[n - 1].lastPathPoint, slot->pathPoints.Count() - 1);
    for (int32_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const GuideSection& s = slot->sections[i];
        ASSERT_LE(s.firstPathPoint, s.lastPathPoint);
        ASSERT_LT(s.lastPathPoint, slot->pathPoints.Count());
        if (i > 0) {
            EXPECT_EQ(s.firstPathPoint, slot->sections[i - 1].lastPathPoint + 1);
        }
        const std::vector<MapPoint> shape = Driven(links[static_cast<size_t>(i)]);
        const MapPoint begin = i == 0 ? Middle(links.front()) : shape.front();
        const MapPoint end = i == n - 1 ? Middle(links.back()) : shape.back();
        EXPECT_EQ(slot->pathPoints[s.firstPathPoint], begin);
        EXPECT_EQ(slot->pathPoints[s.lastPathPoint], end);
        if (i > 0 && i < n - 1) {
            const std::vector<MapPoint> drawn(slot->pathPoints.Data() + s.firstPathPoint,
                                              slot->pathPoints.Data() + s.lastPathPoint + 1);
            EXPECT_EQ(drawn, shape);
        }
    }
}

// A link driven twice more than 500 m apart is marked: there and back
// along the main street marks the whole stretch between the two passes.
TEST_F(CollectDataTest, RepeatedLinks) {
    RouteCase back{"there and back", {9, 10, R(10), R(9)}, {}, {}, {}};
    ASSERT_EQ(Gather(back), 1);
    EXPECT_EQ(collect.Snapshot().repeatedMark, (std::vector<int32_t>{1, 1, 1, 1}));
    ASSERT_EQ(Gather(kRoutes[1]), 1);
    EXPECT_EQ(collect.Snapshot().repeatedMark, (std::vector<int32_t>(6, 0)));
}

// More route points than the course holds are gathered: the via points past
// the sixteenth have no bit and keep the last via code (318 is the goal's).
TEST_F(CollectDataTest, ViaPointsPastTheSixteenth) {
    RouteCase c = kRoutes[0];
    c.viaLinks.assign(18, 1);
    ASSERT_EQ(Gather(c), 1);
    const tagSVCROUTEDATA d = collect.Snapshot();
    ASSERT_EQ(d.routePoints.size(), 20u);
    struct Case {
        size_t point;
        uint32_t flag;
        int32_t code;
    };
    const Case cases[] = {{1, GuideViaFlag(1), 302}, {16, GuideViaFlag(16), 317}, {17, 0, 317},
                          {18, 0, 317},          {19, GUIDE_GOAL, 318}};
    for (const Case& e : cases) {
        SCOPED_TRACE(e.point);
        EXPECT_EQ(d.routePoints[e.point].flag, e.flag);
        EXPECT_EQ(d.routePoints[e.point].code, e.code);
    }
}

TEST_F(CollectDataTest, RefusedInputs) {
    const int32_t links[] = {9, 10};
    const int32_t traffic[] = {9, 10};
    tagSVCROUTEPOINTIN one[1];
    EXPECT_EQ(collect.SetRoute(2, links, traffic, 1, one), 0);  // fewer than two points
    tagSVCROUTEPOINTIN two[2];
    two[1].linkIndex = 5;
    EXPECT_EQ(collect.SetRoute(2, links, traffic, 2, two), 0);  // a point off the route
    EXPECT_EQ(collect.SetRoute(0, links, traffic, 2, two), 0);
    CMneCollectData unbound;
    EXPECT_EQ(unbound.Gather(), 0);
    EXPECT_EQ(unbound.RecomputeTimes(), 0);
    EXPECT_EQ(unbound.Init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &toll, nullptr, nullptr), 0);
    // A link the map does not know fails the gathering.
    const int32_t unknown[] = {9, 1999};
    two[1].linkIndex = 1;
    ASSERT_EQ(collect.SetRoute(2, unknown, traffic, 2, two), 1);
    EXPECT_EQ(collect.Gather(), 0);
}

// The main thread recomputes times and records toll passes while the
// guidance thread gathers: neither sees the other's tables half written
// (the threaded build checks the locking).
TEST_F(CollectDataTest, RecomputeAndTollPassesBesideGathering) {
    std::atomic<bool> stop{false};
    std::thread gatherer([&] {
        for (int k = 0; k < 30; ++k) EXPECT_EQ(Gather(kRoutes[k % 2 == 0 ? 2 : 0]), 1);
        stop = true;
    });
    int passes = 0;
    while (!stop) {
        collect.RecomputeTimes();
        toll.AddPassed(1 + passes % 2, passes);
        const tagSVCROUTEDATA d = collect.Snapshot();
        EXPECT_EQ(d.timeS.size(), d.linkIds.size());
        ++passes;
    }
    gatherer.join();
    EXPECT_GT(passes, 0);
}

// An exit announced ahead: a straight run of expressway whose first pair
// carries an exit-sign record (turn record kind 3) and whose exit carries a
// kind-1 record numbered 00000120 (digits 5 to 7 "012", not "000"). Drawn
// west to east; the second link is stored east to west, so the writer files
// the pair onto it as kind 3 ("E"):
//
//   1 ====> <==== 2 ====> 3 ====>
//                          \ 4 (ramp, north)
TEST(CollectExitTest, DistanceFromTheExitSignToTheExit) {
    testsupport::TempDir dir;
    auto at = [](double lon, double lat) {
        return MapPoint{static_cast<int32_t>(lon * kMapUnitsPerDegree), static_cast<int32_t>(lat * kMapUnitsPerDegree)};
    };
    auto road = [&](uint32_t number, std::vector<MapPoint> shape, uint8_t roadClass, uint8_t kind) {
        writers::DemoLink l;
        l.number = number;
        l.nameUtf8 = roadClass == 0 ? "동서고속도로" : "동쪽나들목";
        l.shape = std::move(shape);
        l.roadClass = roadClass;
        l.linkKind = kind;
        l.laneCount = roadClass == 0 ? 4 : 1;
        return l;
    };
    const std::vector<writers::DemoLink> links = {
        road(1, {at(127.00, 37.5), at(127.005, 37.5), at(127.01, 37.5)}, 0, 1),
        road(2, {at(127.02, 37.5), at(127.015, 37.5), at(127.01, 37.5)}, 0, 1),
        road(3, {at(127.02, 37.5), at(127.025, 37.5), at(127.03, 37.5)}, 0, 1),
        road(4, {at(127.03, 37.5), at(127.031, 37.503), at(127.032, 37.506)}, 1, 3),
    };
    ASSERT_TRUE(writers::WriteLinkMap(dir.Path(), links));
    CMneServiceMainMapFile service;
    CMnePathMapFile paths;
    CMneRoadLineMapFile lines;
    CMneNameMapFile names;
    CMneSAMapFile areas;
    CMneLinkMapFile cells;
    CMneExtLaneMapFile lanes;
    CMneExtTBTMapFile turns;
    CMneTollGateMapFile gates;
    const std::string root = dir.Path() + "/";
    for (int opened : {service.Open(root), paths.Open(root), lines.Open(root), names.Open(root), areas.Open(root),
                       cells.Open(root), lanes.Open(root), turns.Open(root), gates.Open(root)})
        ASSERT_EQ(opened, 1);
    CMneCalTollPrice toll;
    toll.OpenAt(std::string(), &gates);
    CMneCollectData collect;
    ASSERT_EQ(collect.Init(&service, &paths, &lines, &names, &areas, &cells, &toll, &lanes, &turns), 1);
    collect.SetCongestion([](int32_t) { return 0; });
    const int32_t route[] = {1, R(2), 3, 4};
    const int32_t traffic[] = {1, 2, 3, 4};
    tagSVCROUTEPOINTIN points[2];
    points[0].position = links[0].shape.front();
    points[1].linkIndex = 3;
    points[1].position = links[3].shape.back();
    points[1].offsetM = 500;  // a goal at the very start of its link would silence the exit
    ASSERT_EQ(collect.SetRoute(4, route, traffic, 2, points), 1);
    ASSERT_EQ(collect.Gather(), 1);
    const tagSVCROUTEDATA d = collect.Snapshot();
    ASSERT_EQ(d.guidePoints.size(), 2u);
    const tagSVCGUIDEPOINT& exit = d.guidePoints[0];
    EXPECT_EQ(exit.linkIndex, 2);
    EXPECT_EQ(exit.turnCode, 104);  // off the expressway to the left
    auto length = [&](size_t k) {
        int32_t m = 0;
        for (size_t i = 1; i < links[k].shape.size(); ++i) m += static_cast<int32_t>(GetApproxDistance(links[k].shape[i - 1], links[k].shape[i]));
        return m;
    };
    // From the end of the signed first link to the exit: links 2 and 3.
    EXPECT_EQ(exit.exitDistanceM, length(1) + length(2));

    // A goal at the very start of the ramp: the exit before it is not told.
    points[1].offsetM = 0;
    ASSERT_EQ(collect.SetRoute(4, route, traffic, 2, points), 1);
    ASSERT_EQ(collect.Gather(), 1);
    const tagSVCROUTEDATA g = collect.Snapshot();
    ASSERT_EQ(g.guidePoints.size(), 1u);
    EXPECT_EQ(g.guidePoints[0].turnCode, 318);
    EXPECT_EQ(g.turnCode[2], 0);
}

}  // namespace
