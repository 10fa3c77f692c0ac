// The route guidance state on routes drawn here as tables: a straight road
// north of links of given lengths, guidance points, lane records and route
// points at chosen links. The expected distances are sums of those lengths.
#include "guidance/route_guide.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>

#include "guidance/collect_data.h"
#include "mapdb/mgr_map.h"
#include "mapdb/service_map.h"
#include "support/drawn_route.h"
#include "support/temp_dir.h"
#include "tools/writers/demo_map.h"

namespace {

// Lane codes as gathering leaves them: the lane map's word (arrows in its
// high byte) in the low half, the arrow to follow in the high half.
constexpr uint32_t kLeftStraight = 0x0A01, kStraight = 0x0801, kStraightRight = 0x2801, kNoArrow = 0x0001;
constexpr uint32_t Follow(uint32_t arrowClass, uint32_t word) { return arrowClass << 16 | word; }

using Drawn = DrawnRoute;
MapPoint North(int32_t metres) { return DrawnNorth(metres); }
tagSVCROUTEDATA Build(const Drawn& r) { return BuildDrawnRoute(r); }

// The car travelM along the route (on the link that holds that point).
SvcObserveResult At(const tagSVCROUTEDATA& d, int32_t travelM, int routePointIndex = 1) {
    SvcObserveResult r;
    int i = 0;
    while (d.cumLengthM[static_cast<size_t>(i)] < travelM) ++i;
    r.linkIndex = i;
    r.remainOnLinkM = d.cumLengthM[static_cast<size_t>(i)] - travelM;
    r.travelAbsM = travelM;
    r.routePointIndex = routePointIndex;
    r.guidePointIndex = d.nextGuidePoint[static_cast<size_t>(i)];
    r.position = North(travelM);
    return r;
}

tagSVCGUIDESTATE Update(const tagSVCROUTEDATA& d, const SvcObserveResult& at, int32_t carClass, int state = 4) {
    CMneRouteGuideService guide;
    guide.SetNameLookup([](int32_t) { return std::u16string(); });
    guide.BindSlot(&d, 1);
    tagMAPMATCHINFO match;
    match.status = 1;
    match.roadClass = carClass;
    match.linkId = d.linkIds[static_cast<size_t>(at.linkIndex)];
    const size_t li = static_cast<size_t>(at.linkIndex);
    tagSVCGUIDESTATE s;
    EXPECT_EQ(guide.Update(state, match, d.lengthM[li], d.timeS[li], at, &s), 1);
    return s;
}

TEST(RouteGuideTest, DistancesTimesAndNextEvents) {
    Drawn r;
    r.lengths = {400, 300, 500, 600};
    r.guideLinks = {1, 3};
    r.guideCodes = {19};
    r.viaLinks = {2};
    const tagSVCROUTEDATA d = Build(r);
    const tagSVCGUIDESTATE s = Update(d, At(d, 250), 3);
    EXPECT_EQ(s.totalLengthM, 1800);
    EXPECT_EQ(s.totalTimeS, 180);
    EXPECT_EQ(s.travelLengthM, 250);
    EXPECT_EQ(s.travelTimeS, 25);  // 40 s of the first link less 15 s for its 150 m left
    EXPECT_EQ(s.remainLengthM, 1550);
    EXPECT_EQ(s.remainTimeS, 155);
    EXPECT_EQ(s.nextRoutePointCode, 302);
    EXPECT_EQ(s.nextRoutePointLengthM, 1200);
    EXPECT_EQ(s.nextRoutePointRemainM, 950);
    ASSERT_EQ(s.eventCount, 2);
    EXPECT_EQ(s.eventCode[0], 19);
    EXPECT_EQ(s.eventDistanceM[0], 450);
    EXPECT_EQ(s.eventCode[1], 302);
    EXPECT_EQ(s.eventDistanceM[1], 500);
    EXPECT_EQ(s.onRoute, 1);
    EXPECT_EQ(std::u16string(s.road.name), u"누리로");

    // Past the turn: the via point and the goal.
    const tagSVCGUIDESTATE later = Update(d, At(d, 1000), 3);
    ASSERT_EQ(later.eventCount, 2);
    EXPECT_EQ(later.eventCode[0], 302);
    EXPECT_EQ(later.eventDistanceM[0], 200);
    EXPECT_EQ(later.eventCode[1], 318);
    EXPECT_EQ(later.eventDistanceM[1], 600);
}

TEST(RouteGuideTest, LanesShownByRoadClassAndDistance) {
    struct Case {
        int32_t roadClass;
        int32_t aheadM;
        int shown;
    };
    const Case cases[] = {{0, 1500, 1}, {0, 1600, 0}, {1, 1500, 1}, {1, 1501, 0}, {3, 500, 1}, {3, 501, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.roadClass << " at " << c.aheadM);
        Drawn r;
        r.lengths = std::vector<int32_t>(30, 100);
        r.roadClass = c.roadClass;
        r.guideLinks = {25, 29};
        r.guideCodes = {13};
        r.lanes = {{25, {kLeftStraight, kStraight, Follow(32, kStraightRight)}}};  // a right turn
        const tagSVCROUTEDATA d = Build(r);
        const tagSVCGUIDESTATE s = Update(d, At(d, 2600 - c.aheadM), c.roadClass);
        EXPECT_EQ(s.laneDisplay, c.shown);
        if (c.shown) {
            EXPECT_EQ(s.lanes[0].distanceM, c.aheadM);
            EXPECT_EQ(s.lanes[0].wordCount, 3);
            EXPECT_EQ(s.lanes[0].arrowLanes, 1);
            EXPECT_EQ(s.lanes[0].atGuidePoint, 1);
        }
    }
}

TEST(RouteGuideTest, SecondLaneSetKeepsEveryLaneOfTheFirstAndItsRunToFollow) {
    struct Case {
        int32_t roadClass;
        int32_t apartM;
        int sets;
    };
    const Case cases[] = {{0, 1000, 2}, {0, 1001, 1}, {4, 500, 2}, {4, 501, 1}};
    // The first point: a lane without arrows, two straight lanes to follow,
    // a turning lane, and one more straight lane to follow apart from the
    // run (it does not lead into the second point's lanes).
    const std::vector<uint32_t> first = {kNoArrow, Follow(8, kStraight), Follow(8, kStraightRight), 0x0201,
                                         Follow(8, kStraight)};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.roadClass << " apart " << c.apartM);
        // The first lane point at the end of link 1 (300 m from the start),
        // the guidance point's lanes apartM farther.
        Drawn r;
        r.lengths = {100, 200, c.apartM, 300};
        r.roadClass = c.roadClass;
        r.guideLinks = {2, 3};
        r.guideCodes = {13};
        r.lanes = {{1, first}, {2, {Follow(32, kStraightRight), kNoArrow}}};
        const tagSVCROUTEDATA d = Build(r);
        const tagSVCGUIDESTATE s = Update(d, At(d, 50), c.roadClass);
        EXPECT_EQ(s.laneDisplay, c.sets);
        EXPECT_EQ(s.lanes[0].distanceM, 250);
        ASSERT_EQ(s.lanes[0].wordCount, 5);
        if (c.sets == 2) {
            EXPECT_EQ(s.lanes[1].distanceM, 250 + c.apartM);
            EXPECT_EQ(s.lanes[1].atGuidePoint, 1);
            EXPECT_EQ(s.lanes[1].arrowLanes, 1);
            // Every lane of the first point stays; the arrow to follow stays
            // on its first run only.
            const uint32_t kept[] = {kNoArrow, Follow(8, kStraight), Follow(8, kStraightRight), 0x0201, kStraight};
            for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<uint32_t>(s.lanes[0].words[i]), kept[i]) << "lane " << i;
            EXPECT_EQ(s.lanes[0].arrowLanes, 2);
        } else {
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(static_cast<uint32_t>(s.lanes[0].words[i]), first[static_cast<size_t>(i)]) << "lane " << i;
            EXPECT_EQ(s.lanes[0].arrowLanes, 3);
        }
    }
}

TEST(RouteGuideTest, NearAViaPointAlongTheRouteOrInAStraightLine) {
    struct Case {
        const char* what;
        int32_t alongM;
        int32_t lineM;  // straight-line distance of the via point from the car
        int nearVia;
    };
    const Case cases[] = {
        {"500 m along", 500, 5000, 1},
        {"501 m along, far away", 501, 5000, 0},
        {"600 m along, 150 m across", 600, 150, 1},
        {"600 m along, 200 m across", 600, 200, 1},
        {"600 m along, 201 m across", 600, 201, 0},
        {"600 m along, 250 m across", 600, 250, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawn r;
        r.lengths = {1000, c.alongM, 1000};
        r.guideLinks = {2};
        r.viaLinks = {1};
        tagSVCROUTEDATA d = Build(r);
        // The road bends back: the via point lies lineM from the car.
        SvcObserveResult at = At(d, 1000);
        d.routePoints[1].position = North(1000 + c.lineM);
        const tagSVCGUIDESTATE s = Update(d, at, 3);
        EXPECT_EQ(s.nearVia, c.nearVia);
    }
}

TEST(RouteGuideTest, TurnImageByCodeClassAndDistance) {
    struct Case {
        int32_t code;
        int32_t roadClass;
        int32_t aheadM;
        int shown;
    };
    const Case cases[] = {
        {13, 3, 300, 1}, {13, 3, 301, 0}, {13, 0, 100, 0},  {1, 3, 100, 1},   {92, 3, 100, 1},
        {93, 3, 100, 0}, {94, 3, 100, 0}, {97, 3, 100, 0},  {98, 3, 100, 1},  {299, 3, 100, 1},
        {40, 3, 100, 0}, {43, 3, 100, 0}, {44, 3, 100, 1},  {55, 3, 100, 0},  {60, 3, 100, 0},
        {64, 3, 100, 0}, {65, 3, 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " class " << c.roadClass << " at " << c.aheadM);
        Drawn r;
        r.lengths = {1000, 1000};
        r.roadClass = c.roadClass;
        r.guideLinks = {0, 1};
        r.guideCodes = {c.code};
        const tagSVCROUTEDATA d = Build(r);
        const tagSVCGUIDESTATE s = Update(d, At(d, 1000 - c.aheadM), c.roadClass);
        EXPECT_EQ(s.eventCode[0], c.code);
        EXPECT_EQ(s.showTurnImage, c.shown);
    }
}

// The high-pass lanes of the toll gate at the next guidance point: the
// gate's rows of the built-in table whose heading lies within 50 degrees of
// the gate link's last segment (the drawn road runs north, heading 0):
// gate 101 has (178: kind 0, lanes 1-4) and (356: kind 1, lanes 1-4), so
// the second; gate 102 has 62 and 245 only, none near north; a link
// without a gate looks nothing up.
TEST(RouteGuideTest, HighPassLanesOfTheTollGateAhead) {
    struct Case {
        int32_t gate;
        int found, kind, count;
        std::vector<int32_t> numbers;
    } cases[] = {
        {101, 1, 1, 4, {1, 2, 3, 4}},
        {102, 0, 0, 0, {}},
        {0, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gate " << c.gate);
        Drawn r;
        r.lengths = {400, 400, 400};
        r.guideLinks = {1, 2};
        r.guideCodes = {94};
        tagSVCROUTEDATA d = Build(r);
        for (size_t i = 0; i < d.linkIds.size(); ++i) {
            d.shape.push_back(North(d.cumLengthM[i] - d.lengthM[i]));
            d.shape.push_back(North(d.cumLengthM[i]));
            d.shapeFirst.push_back(static_cast<int32_t>(2 * i));
            d.shapeLast.push_back(static_cast<int32_t>(2 * i + 1));
            d.tollGateId.push_back(i == 1 ? c.gate : 0);
        }
        const tagSVCGUIDESTATE s = Update(d, At(d, 200), 0);
        EXPECT_EQ(s.hipass.found, c.found);
        EXPECT_EQ(s.hipass.lanes[0], c.kind);
        EXPECT_EQ(s.hipass.lanes[2], c.count);
        EXPECT_EQ(std::vector<int32_t>(s.hipass.numbers, s.hipass.numbers + c.count), c.numbers);
    }
}

// Exit signs from the turn-by-turn records of the points ahead. The route:
// links of 100 m, a turn at 2000 m (link 19) and one at 2500 m (link 24),
// the goal at 3000 m. A record's number reads N = class (2 digits), 3
// digits, the sign (3 digits) and the sub-number (1 digit).
struct ExitFixture {
    Drawn r;
    tagSVCROUTEDATA d;
    std::map<uint32_t, MneTurnInfo> records;  // by the from-link's id
    CMneRouteGuideService guide;

    explicit ExitFixture(int32_t roadClass = 3, int32_t exitDistanceM = 0) {
        r.lengths = std::vector<int32_t>(30, 100);
        r.roadClass = roadClass;
        r.guideLinks = {19, 24, 29};
        r.guideCodes = {13, 19};
        d = Build(r);
        for (int g = 0; g < 2; ++g) {
            d.guidePoints[static_cast<size_t>(g)].attributes[0] = 1;
            d.guidePoints[static_cast<size_t>(g)].attributes[1] = 2;
        }
        d.guidePoints[0].exitDistanceM = exitDistanceM;
        guide.SetNameLookup([](int32_t) { return std::u16string(); });
        guide.SetTurnLookup([this](uint32_t from, uint32_t, MneTurnInfo* out) {
            const auto it = records.find(from);
            if (it == records.end()) return false;
            *out = it->second;
            return true;
        });
    }
    void Record(int linkIndex, uint32_t kind, int32_t number, int32_t second = 0, int32_t showM = 0) {
        records[static_cast<uint32_t>(1000 + linkIndex)] = MneTurnInfo{0, kind, number, second, showM};
    }
    SvcExitSign At(int32_t travelM) {
        guide.BindSlot(&d, 1);
        tagMAPMATCHINFO match;
        match.roadClass = r.roadClass;
        const SvcObserveResult at = ::At(d, travelM);
        tagSVCGUIDESTATE s;
        EXPECT_EQ(guide.Update(4, match, 100, 10, at, &s), 1);
        return s.exitSign;
    }
};

TEST(RouteGuideTest, ExitSignsByRecordKindAndDistance) {
    struct Case {
        const char* what;
        int32_t roadClass, exitDistanceM;
        uint32_t kind;
        int32_t number, second, recordShowM;
        int32_t travelM;
        SvcExitSign expected;  // show, kind, number, sub-number, distance
    };
    const Case cases[] = {
        // An exit stretch of 500 m: nothing before it, pending for its
        // first 29 m, then the sign with the distance to the point.
        {"before the stretch", 3, 500, 1, 10012340, 0, 0, 1499, {0, 0, 0, 0, 0}},
        {"entering the stretch", 3, 500, 1, 10012340, 0, 0, 1500, {0, 0, 0, 0, 0}},
        {"28 m into it", 3, 500, 1, 10012340, 0, 0, 1528, {0, 0, 0, 0, 0}},
        {"29 m into it", 3, 500, 1, 10012340, 0, 0, 1529, {1, 1, 2340000, 0, 471}},
        {"two-part sign without its part", 3, 500, 1, 14012340, 0, 0, 1800, {0, 0, 0, 0, 0}},
        {"two-part sign", 3, 500, 1, 14012342, 0, 0, 1800, {1, 1, 2340000, 2, 200}},
        // Without a stretch a two-part sign shows within the record's distance.
        {"two-part, within 800 m", 3, 0, 1, 14023451, 0, 800, 1200, {1, 1, 3450000, 1, 800}},
        {"two-part, 801 m ahead", 3, 0, 1, 14023451, 0, 800, 1199, {0, 1, 3450000, 1, 801}},
        // Any other record as stored, within its distance or the class's.
        {"plain kind 1, town, 300 m", 3, 0, 1, 10023451, 7, 0, 1700, {1, 1, 10023451, 7, 300}},
        {"plain kind 1, town, 301 m", 3, 0, 1, 10023451, 7, 0, 1699, {0, 1, 10023451, 7, 301}},
        {"kind 2, highway, 1000 m", 0, 0, 2, 10023451, 3, 0, 1000, {1, 2, 10023451, 3, 1000}},
        {"kind 2, highway, 1001 m", 0, 0, 2, 10023451, 3, 0, 999, {0, 2, 10023451, 3, 1001}},
        {"kind 4, its own 450 m", 0, 0, 4, 12000005, 1, 450, 1550, {1, 4, 12000005, 1, 450}},
        {"no sign digits, two-part", 3, 0, 1, 14000001, 4, 0, 1700, {1, 1, 14000001, 4, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExitFixture f(c.roadClass, c.exitDistanceM);
        f.Record(19, c.kind, c.number, c.second, c.recordShowM);
        const SvcExitSign e = f.At(c.travelM);
        EXPECT_EQ(e.show, c.expected.show);
        EXPECT_EQ(e.kind, c.expected.kind);
        EXPECT_EQ(e.number, c.expected.number);
        EXPECT_EQ(e.subNumber, c.expected.subNumber);
        EXPECT_EQ(e.distanceM, c.expected.distanceM);
    }
}

TEST(RouteGuideTest, ExitSignWalksPastLaneRecordsAndKeepsOrClears) {
    // A lane-change record (kind 3) at the turn: the sign of the point after
    // it. A two-part sign there counts to that point and is shown from its
    // own reach (300 m in town) plus the 500 m between the two points.
    {
        ExitFixture f;
        f.Record(19, 3, 0);
        f.Record(24, 1, 15000003);
        EXPECT_EQ(f.At(1699).show, 0);
        const SvcExitSign e = f.At(1700);
        EXPECT_EQ(e.show, 1);
        EXPECT_EQ(e.number, 15000003);
        EXPECT_EQ(e.distanceM, 800);
    }
    // Only lane-change records before the goal: the sign stays as it was.
    {
        ExitFixture f;
        f.Record(19, 2, 10023451);
        ASSERT_EQ(f.At(1800).show, 1);
        f.Record(19, 3, 0);
        f.Record(24, 3, 0);
        const SvcExitSign kept = f.At(1850);
        EXPECT_EQ(kept.show, 1);
        EXPECT_EQ(kept.number, 10023451);
        EXPECT_EQ(kept.distanceM, 200);
        // A missing record clears it.
        f.records.clear();
        EXPECT_EQ(f.At(1860).show, 0);
    }
    // A point without both attributes, or a tunnel entry (96) on an
    // expressway, has no sign.
    {
        ExitFixture f(0);
        f.Record(19, 2, 10023451);
        ASSERT_EQ(f.At(1500).show, 1);
        f.d.guidePoints[0].attributes[1] = 0;
        EXPECT_EQ(f.At(1510).show, 0);
        f.d.guidePoints[0].attributes[1] = 2;
        f.d.guidePoints[0].turnCode = 96;
        EXPECT_EQ(f.At(1520).show, 0);
    }
    // A sign pending when the walk moves on to a plain record is shown at
    // once, at distance 0.
    {
        ExitFixture f(3, 500);
        f.Record(19, 1, 10012340);
        EXPECT_EQ(f.At(1510).show, 0);  // pending
        f.Record(19, 2, 10023451, 0, 100);
        const SvcExitSign e = f.At(1520);
        EXPECT_EQ(e.show, 1);
        EXPECT_EQ(e.number, 10023451);
        EXPECT_EQ(e.distanceM, 0);
    }
}

// Off the route the lanes ahead are looked for along the road: the matched
// link 1 (north, 150 m left on it) ends at a node where the road goes on
// onto link 2 (north) and, at a fork, link 3 (east); lanes on links 2 and 3.
// The current road is the matched link's record.
TEST(RouteGuideTest, OffTheRouteLanesAlongTheRoadAhead) {
    const auto at = [](double lon, double lat) {
        return MapPoint{static_cast<int32_t>(lon * kMapUnitsPerDegree), static_cast<int32_t>(lat * kMapUnitsPerDegree)};
    };
    struct Case {
        const char* what;
        int nextClass;    // link 2
        int forkClass;    // link 3; -1: no fork
        bool forkFirst;   // link 3 numbered before link 2
        int32_t nextM;    // length of link 2 (north), about
        int matchedLanes;
        bool shown;
    };
    const Case cases[] = {
        {"one road on, 300 m", 3, -1, false, 300, 0, true},
        {"one road on, lanes beyond 500 m", 3, -1, false, 400, 0, false},
        {"onto an expressway", 0, -1, false, 300, 0, false},
        {"fork of classes 3 and 9", 3, 9, false, 300, 0, true},
        {"fork of classes 9 and 3, listed the other way", 3, 9, true, 300, 0, true},
        {"fork of classes 3 and 5", 3, 5, false, 300, 0, false},
        {"fork of classes 8 and 9", 8, 9, false, 300, 0, false},
        {"lanes on the matched link", 3, -1, false, 300, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double lat0 = 37.6, latNode = 37.6 + 0.0018, lon = 127.1;  // about 200 m
        const double latEnd = latNode + c.nextM / 111000.0;
        std::vector<writers::DemoLink> links;
        writers::DemoLink matched;
        matched.shape = {at(lon, lat0), at(lon, latNode)};
        matched.roadClass = 3;
        matched.laneCount = static_cast<uint8_t>(c.matchedLanes);
        matched.signIds[0] = 7;
        matched.signIds[2] = 9;
        writers::DemoLink next;
        next.shape = {at(lon, latNode), at(lon, latEnd)};
        next.roadClass = static_cast<uint8_t>(c.nextClass);
        next.laneCount = 3;
        writers::DemoLink fork;
        fork.shape = {at(lon, latNode), at(lon + 0.003, latNode)};
        fork.roadClass = static_cast<uint8_t>(std::max(c.forkClass, 0));
        fork.laneCount = 2;
        links.push_back(matched);
        if (c.forkClass >= 0 && c.forkFirst) links.push_back(fork);
        links.push_back(next);
        if (c.forkClass >= 0 && !c.forkFirst) links.push_back(fork);
        for (size_t k = 0; k < links.size(); ++k) {
            links[k].number = static_cast<uint32_t>(k + 1);
            links[k].nameUtf8 = "누리로";
            links[k].twoWay = false;
        }
        const uint32_t nextId = c.forkClass >= 0 && c.forkFirst ? 3 : 2;
        testsupport::TempDir dir;
        std::string error;
        ASSERT_TRUE(writers::WriteLinkMap(dir.Path(), links, &error)) << error;
        CMgrMap map;
        ASSERT_EQ(map.Open(dir.Path()), 1);
        MneLinkGuideRecord nextRecord{};
        ASSERT_EQ(map.GetLinkRecord(nextId, &nextRecord), 1);

        CMneRouteGuideService guide;
        ASSERT_EQ(guide.Init(&map), 1);
        tagMAPMATCHINFO match;
        match.status = 1;
        match.linkId = 1;
        match.roadClass = 3;
        match.distanceToEndM = 150;
        tagSVCGUIDESTATE s;
        ASSERT_EQ(guide.Update(kSvcMatchOffReroute, match, 0, 0, SvcObserveResult(), &s), 1);
        EXPECT_EQ(s.laneDisplay, c.shown ? 1 : 0);
        // The current road is the matched link's: its class, name and signs.
        EXPECT_EQ(s.road.roadClass, 3);
        EXPECT_EQ(std::u16string(s.road.name), u"누리로");
        EXPECT_EQ(s.road.signCount, 2);
        EXPECT_EQ(std::vector<int32_t>(s.road.signIds, s.road.signIds + 3), (std::vector<int32_t>{7, 0, 9}));
        if (!c.shown) continue;
        if (c.matchedLanes) {
            EXPECT_EQ(s.lanes[0].distanceM, 150);
            EXPECT_EQ(s.lanes[0].position, links[0].shape.back());
        } else {
            EXPECT_EQ(s.lanes[0].distanceM, 150 + static_cast<int32_t>(nextRecord.length));
            EXPECT_EQ(s.lanes[0].position, next.shape.back());
            EXPECT_EQ(s.lanes[0].wordCount, 3);
        }
    }
}

TEST(RouteGuideTest, BadStateOrIndexesFillNothing) {
    Drawn r;
    r.lengths = {100, 100};
    r.guideLinks = {1};
    const tagSVCROUTEDATA d = Build(r);
    CMneRouteGuideService guide;
    guide.BindSlot(&d, 1);
    tagMAPMATCHINFO match;
    tagSVCGUIDESTATE s;
    s.linkIndex = 77;
    SvcObserveResult at = At(d, 50);
    EXPECT_EQ(guide.Update(5, match, 100, 10, at, &s), 0);
    EXPECT_EQ(guide.Update(-2, match, 100, 10, at, &s), 0);
    at.guidePointIndex = 1;  // one guidance point only
    EXPECT_EQ(guide.Update(4, match, 100, 10, at, &s), 0);
    at = At(d, 50);
    at.linkIndex = 2;
    EXPECT_EQ(guide.Update(4, match, 100, 10, at, &s), 0);
    EXPECT_EQ(s.linkIndex, 77);  // untouched
    // On the route or arrived, but no route bound: the bind fails.
    CMneRouteGuideService unbound;
    unbound.BindSlot(nullptr, 0);
    for (int state : {kSvcMatchOnRoute, kSvcMatchArrived}) {
        SCOPED_TRACE(state);
        EXPECT_EQ(unbound.Update(state, match, 100, 10, At(d, 50), &s), 0);
        EXPECT_EQ(s.linkIndex, 77);
    }
    EXPECT_EQ(unbound.Update(kSvcMatchNoRoute, match, 0, 0, SvcObserveResult(), &s), 1) << "no route, and none is claimed";
    // Off the route: only the kind and the road.
    match.roadClass = 5;
    EXPECT_EQ(guide.Update(2, match, 0, 0, At(d, 50), &s), 1);
    EXPECT_EQ(s.matchState, 2);
    EXPECT_EQ(s.offRoute, 1);
    EXPECT_EQ(s.road.roadClass, 5);
    EXPECT_EQ(s.eventCount, 0);
}

}  // namespace
