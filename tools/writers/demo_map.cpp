#include "tools/writers/demo_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "platform/byte_cursor.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "tools/writers/area_map_writer.h"
#include "tools/writers/camera_writer.h"
#include "tools/writers/map_container_writer.h"
#include "tools/writers/road_network_writer.h"
#include "tools/writers/route_data_writer.h"
#include "tools/writers/service_map_writer.h"
#include "tools/writers/small_readers_writer.h"
#include "tools/writers/version_trailer_writer.h"

namespace writers {
namespace {

constexpr int32_t kUnits = kMapUnitsPerDegree;
// Grid origin 127.0E 37.5N; streets 0.01 degree apart east-west, 0.008
// degree apart north-south (about 880 m either way).
constexpr double kLon0 = 127.0, kLat0 = 37.5, kStepLon = 0.01, kStepLat = 0.008;
constexpr int kNodes = 5;

MapPoint At(double lon, double lat) {
    return {static_cast<int32_t>(lon * kUnits), static_cast<int32_t>(lat * kUnits)};
}

const char* const kStreets[kNodes] = {"한빛로", "새솔로", "누리대로", "가람로", "마루로"};    // east-west
const char* const kAvenues[kNodes] = {"별빛길", "솔내길", "바람길", "들꽃길", "은하길"};  // north-south
const char* const kExpressway = "푸른고속도로";
const char* const kMainCrossings[kNodes] = {"누리1가", "누리2가", "누리3가", "누리4가", "누리5가"};
const char* const kTollGateName = "푸른요금소";
const char* const kJunctionName = "하늘IC";
const char* const kSkyExpressway = "하늘고속도로";
const char* const kRestAreaName = "푸른휴게소";

// East of the district, from the main street's east end to the village
// "푸른마을", the four route kinds each find a road of their own (see
// demo_map.h); the lengths are what makes them differ:
//   - "푸른대로" (class 2, four lanes) leaves 누리5가 on a bridge over
//     "하늘고속도로" and parts at "푸른삼거리";
//   - a short slow street "솔밭길" (class 4, one lane, 6.1 km from the
//     fork with a bend through its middle) beside a longer fast main road
//     "푸른대로" arcing north (10.2 km);
//   - an expressway stretch arcing south (11.2 km): an entry ramp down to
//     the end of the expressway east of "하늘IC", on past it, and an exit
//     ramp through toll gate 2 "푸른마을요금소" up to the village;
//   - a narrow lane "솔밭샛길" (class 9) that cuts the street's bend short.
// Free-flow speeds of the planner's tables: the recommended kind drives
// the main road at 56 km/h and the street at 24 (its expressway at 58),
// the highway kind the expressway at 74 and the street at 36, the free
// kind the street at 36 and the main road at 56; the shortest kind counts
// metres.
template <typename Add>
void AddEastRoads(const MapPoint expresswayEnd, const Add& add) {
    const double lat = kLat0 + 2 * kStepLat;   // the main street's latitude
    const MapPoint nuri5 = At(kLon0 + 4 * kStepLon, lat), fork = At(127.062, lat), village = At(kDemoVillageLon, lat);
    DemoLink stem;
    stem.nameUtf8 = "푸른대로";
    stem.roadClass = 2;
    stem.linkKind = 6;
    stem.laneCount = 4;
    stem.structureKind = 1;   // over the expressway
    stem.shape = {nuri5, At(127.056, lat + 0.0002), fork};
    stem.crossingAtStart = kMainCrossings[4];
    stem.crossingAtEnd = "푸른삼거리";
    stem.towardForward = "푸른마을";
    add(stem);
    DemoLink arc = stem;   // the main road north round the hill to the village
    arc.structureKind = 0;
    arc.shape = {fork, At(127.074, 37.546), At(127.110, 37.546), village};
    arc.crossingAtStart = "푸른삼거리";
    arc.crossingAtEnd = "푸른마을";
    add(arc);
    const MapPoint bendStart = At(127.082, lat), bendEnd = At(127.097, lat);
    DemoLink street;
    street.nameUtf8 = "솔밭길";
    street.roadClass = 4;
    street.linkKind = 6;
    street.laneCount = 1;
    street.shape = {fork, bendStart};
    street.crossingAtStart = "푸른삼거리";
    add(street);
    street.shape = {bendStart, At(127.0895, lat - 0.0075), bendEnd};
    street.crossingAtStart.clear();
    add(street);
    street.shape = {bendEnd, village};
    street.crossingAtEnd = "푸른마을";
    add(street);
    DemoLink lane;
    lane.nameUtf8 = "솔밭샛길";
    lane.roadClass = 9;
    lane.linkKind = 6;
    lane.laneCount = 1;
    lane.shape = {bendStart, bendEnd};
    add(lane);
    DemoLink entry;
    entry.nameUtf8 = "푸른나들목";
    entry.roadClass = 1;
    entry.linkKind = 3;
    entry.laneCount = 1;
    entry.shape = {fork, At(127.070, 37.504), expresswayEnd};
    entry.crossingAtStart = "푸른삼거리";
    entry.towardForward = "푸른시";
    add(entry);
    DemoLink main;
    main.nameUtf8 = kExpressway;
    main.roadClass = 0;
    main.linkKind = 1;
    main.laneCount = 4;
    const MapPoint exitPoint = At(127.116, 37.478);
    main.shape = {expresswayEnd, At(127.096, 37.478), exitPoint};
    main.towardForward = "푸른시";
    add(main);
    DemoLink exit;
    exit.nameUtf8 = "푸른마을나들목";
    exit.roadClass = 1;
    exit.linkKind = 3;
    exit.laneCount = 1;
    exit.tollGate = 2;
    exit.shape = {exitPoint, At(127.122, 37.494), village};
    exit.crossingAtStart = "푸른마을요금소";
    exit.crossingAtEnd = "푸른마을";
    exit.towardForward = "푸른마을";
    add(exit);
    DemoLink villageStreet;   // where the four ways meet, on into the village
    villageStreet.nameUtf8 = "푸른마을길";
    villageStreet.roadClass = 6;
    villageStreet.linkKind = 6;
    villageStreet.laneCount = 2;
    villageStreet.shape = {village, At(kDemoVillageLon + 0.004, lat + 0.0004)};
    villageStreet.crossingAtStart = "푸른마을";
    add(villageStreet);
}

// The roads that leave the district for the towns around it (see
// demo_map.h's kDemoTowns): the expressway on west to 솔내시 and east to
// 푸른시, the second expressway on north to 하늘시, and the main road
// "솔내로" from the district's north-west corner west to 솔내시.
template <typename Add>
void AddRegionRoads(const Add& add) {
    DemoLink west;
    west.nameUtf8 = kExpressway;
    west.roadClass = 0;
    west.linkKind = 1;
    west.laneCount = 4;
    west.towardBackward = "솔내시";
    west.shape = {At(126.875, 37.505), At(126.92, 37.4935), At(126.97, 37.492)};
    add(west);
    DemoLink east = west;
    east.towardBackward.clear();
    east.towardForward = "푸른시";
    east.shape = {At(127.116, 37.478), At(127.17, 37.481), At(127.215, 37.492)};
    add(east);
    DemoLink north = west;
    north.nameUtf8 = kSkyExpressway;
    north.towardBackward.clear();
    north.towardForward = "하늘시";
    north.shape = {At(127.056, 37.520), At(127.058, 37.57), At(127.070, 37.615)};
    add(north);
    DemoLink road;
    road.nameUtf8 = "솔내로";
    road.roadClass = 2;
    road.linkKind = 6;
    road.laneCount = 4;
    road.towardForward = "솔내시";
    road.shape = {At(kLon0, kLat0 + 4 * kStepLat), At(126.95, 37.528), At(126.885, 37.518)};
    add(road);
}

std::vector<DemoLink> MakeLinks() {
    std::vector<DemoLink> links;
    auto add = [&](DemoLink l) {
        l.number = static_cast<uint32_t>(links.size() + 1);
        links.push_back(std::move(l));
    };
    // Streets (east-west): each block a gentle bend through its middle.
    for (int j = 0; j < kNodes; ++j) {
        for (int i = 0; i + 1 < kNodes; ++i) {
            DemoLink l;
            l.nameUtf8 = kStreets[j];
            const MapPoint a = At(kLon0 + i * kStepLon, kLat0 + j * kStepLat);
            const MapPoint b = At(kLon0 + (i + 1) * kStepLon, kLat0 + j * kStepLat);
            l.shape = {a, {(a.x + b.x) / 2, a.y + 40 * ((i % 2) ? 1 : -1)}, b};
            l.roadClass = j == 2 ? 3 : 5;  // the middle street is the district's main road
            l.linkKind = 6;
            l.laneCount = j == 2 ? 4 : 2;
            l.twoWay = j != 4;  // the northern street is one-way eastwards
            if (j == 2) {
                l.crossingAtStart = kMainCrossings[i];
                l.crossingAtEnd = kMainCrossings[i + 1];
            }
            if (i == 0 && j == 0) l.crossingAtStart = kTollGateName;
            add(l);
        }
    }
    // Avenues (north-south).
    for (int i = 0; i < kNodes; ++i) {
        for (int j = 0; j + 1 < kNodes; ++j) {
            DemoLink l;
            l.nameUtf8 = kAvenues[i];
            const MapPoint a = At(kLon0 + i * kStepLon, kLat0 + j * kStepLat);
            const MapPoint b = At(kLon0 + i * kStepLon, kLat0 + (j + 1) * kStepLat);
            l.shape = {a, {a.x + 30, (a.y + b.y) / 2}, b};
            l.roadClass = 6;
            l.linkKind = 6;
            l.laneCount = 2;
            if (j + 1 == 2) l.crossingAtEnd = kMainCrossings[i];
            if (j == 2) l.crossingAtStart = kMainCrossings[i];
            if (i == 0 && j == 0) l.crossingAtStart = kTollGateName;
            add(l);
        }
    }
    // The expressway south of the grid, two links joined at the toll gate,
    // with a service area on the eastern one; it meets the grid's
    // south-west corner through a ramp.
    std::vector<MapPoint> west, east;
    for (int k = 0; k <= 6; ++k) west.push_back(At(126.97 + k * 0.005, 37.492 + (k % 2) * 0.0004));
    for (int k = 0; k <= 6; ++k) east.push_back(At(127.0 + k * 0.008, 37.492 - (k % 3) * 0.0003));
    DemoLink w;
    w.nameUtf8 = kExpressway;
    w.shape = west;
    w.roadClass = 0;
    w.linkKind = 1;
    w.laneCount = 4;
    w.crossingAtEnd = "별빛IC";
    w.towardBackward = "솔내시";
    add(w);
    DemoLink e = w;
    e.shape = east;
    e.serviceArea = true;
    e.crossingAtEnd.clear();
    e.crossingAtStart = "별빛IC";
    e.towardBackward.clear();
    e.towardForward = "푸른시";
    e.exitSignBackward = "20300110";
    add(e);
    const size_t eastIndex = links.size() - 1;
    DemoLink ramp;
    ramp.nameUtf8 = "별빛나들목";
    ramp.shape = {east.front(), At(kLon0 + 0.0005, 37.496), At(kLon0, kLat0)};
    ramp.roadClass = 1;
    ramp.linkKind = 3;
    ramp.laneCount = 1;
    ramp.twoWay = true;
    ramp.tollGate = 1;
    ramp.crossingAtStart = "별빛IC";
    ramp.crossingAtEnd = kTollGateName;
    ramp.towardForward = "한빛지구";
    add(ramp);
    // A one-way side road (eastwards) beside the main street's first block,
    // between the same two junctions and about 15 m north of it on the way:
    // the place where a matcher must choose between two close parallel roads.
    const double mainLat = kLat0 + 2 * kStepLat, sideLat = mainLat + kDemoSideRoadOffsetDeg;
    DemoLink side;
    side.nameUtf8 = "누리옆길";
    side.shape = {At(kLon0, mainLat), At(kLon0 + 0.002, sideLat), At(kLon0 + 0.005, sideLat),
                  At(kLon0 + 0.008, sideLat), At(kLon0 + kStepLon, mainLat)};
    side.roadClass = 4;
    side.linkKind = 6;
    side.laneCount = 1;
    side.twoWay = false;
    add(side);
    // East of the district the expressway meets a second one at the junction
    // "하늘IC": it goes on east, and two junction links (kind 4) lead
    // north-east and then north onto "하늘고속도로". They carry traffic both
    // ways: "하늘고속도로" leads nowhere else, so a driver who has taken the
    // junction comes back down them to the expressway, west to the district
    // or on east. The turns onto junction links carry clock codes (see
    // TurnCode).
    const MapPoint junction = east.back();                          // 127.048E 37.492N
    const MapPoint bend = At(127.056, 37.492 + 0.008 * std::tan(M_PI / 6));   // 30 degrees north of east
    const MapPoint skyStart = At(127.056, 37.506);
    DemoLink onward = e;
    onward.shape = {junction, At(127.064, 37.4925), At(127.080, 37.492)};
    onward.serviceArea = false;
    onward.crossingAtStart = kJunctionName;
    add(onward);
    links[eastIndex].crossingAtEnd = kJunctionName;   // the eastern link's end is the junction
    DemoLink slip;
    slip.nameUtf8 = "하늘연결로";
    slip.roadClass = 0;
    slip.linkKind = 4;
    slip.laneCount = 1;
    slip.shape = {junction, {(junction.x + bend.x) / 2, (junction.y + bend.y) / 2}, bend};
    slip.crossingAtStart = kJunctionName;
    slip.crossingAtEnd = kJunctionName;
    slip.towardForward = "하늘시";
    add(slip);
    slip.shape = {bend, At(127.056, 37.501), skyStart};
    add(slip);
    DemoLink sky;
    sky.nameUtf8 = kSkyExpressway;
    sky.roadClass = 0;
    sky.linkKind = 1;
    sky.laneCount = 4;
    sky.shape = {skyStart, At(127.0565, 37.513), At(127.056, 37.520)};
    sky.towardForward = "하늘시";
    add(sky);
    links[kDemoTunnelLink - 1].structureKind = 2;
    AddEastRoads(onward.shape.back(), add);
    AddRegionRoads(add);
    return links;
}

uint32_t ShapeLengthM(const std::vector<MapPoint>& shape) {
    uint32_t m = 0;
    for (size_t i = 1; i < shape.size(); ++i) m += GetApproxDistance(shape[i - 1], shape[i]);
    return m;
}

// Level-2 tiles of every shape point.
std::set<std::pair<int, int>> TilesOf(const std::vector<MapPoint>& shape, int level) {
    std::set<std::pair<int, int>> tiles;
    const int32_t side = GetLevelTileSide(level);
    for (const auto& p : shape) tiles.insert({p.x / side, p.y / side});
    return tiles;
}

uint16_t Local12(int64_t mapValue, int64_t origin) {
    return static_cast<uint16_t>(std::clamp<int64_t>((mapValue - origin) / 4, 0, 4095));
}

// Heading in degrees (counterclockwise from east) of a segment.
double Heading(const MapPoint& a, const MapPoint& b) { return std::atan2(b.y - a.y, b.x - a.x) * 180.0 / M_PI; }

// The turn code from one link onto the next at their shared node: by the
// angle between them, and on the expressway's ramp the exit, entry and
// toll-gate codes (see demo_map.h).
uint8_t TurnCode(const DemoLink& from, bool fromReverse, const DemoLink& to, bool toReverse) {
    auto ordered = [](const DemoLink& l, bool reverse) {
        std::vector<MapPoint> s = l.shape;
        if (reverse) std::reverse(s.begin(), s.end());
        return s;
    };
    const std::vector<MapPoint> a = ordered(from, fromReverse), b = ordered(to, toReverse);
    double turn = Heading(b[0], b[1]) - Heading(a[a.size() - 2], a.back());
    while (turn > 180) turn -= 360;
    while (turn <= -180) turn += 360;
    const bool left = turn > 30 && turn <= 150, right = turn < -30 && turn >= -150;
    const bool straight = std::abs(turn) <= 30;
    // Onto a junction link: 80 + the clock hour the way on points to (12
    // o'clock straight ahead, 3 o'clock right, 9 o'clock left).
    if (to.linkKind == 4 || to.linkKind == 5) return static_cast<uint8_t>(80 + ((std::lround(-turn / 30) % 12) + 12) % 12);
    if (from.tollGate && !fromReverse && to.roadClass > 1) return 94;   // off the ramp through the gate
    if (to.tollGate && toReverse && from.roadClass > 1) return 95;      // through the gate onto the ramp
    if (from.roadClass == 0 && to.roadClass == 1) return right ? 103 : left ? 104 : 105;
    if (from.roadClass == 1 && to.roadClass == 0) return right ? 100 : left ? 101 : 102;
    if (straight) return 1;
    if (left) return 19;
    if (right) return 13;
    return 16;
}

// The lane arrow of a way on, by its turn code (the bits of demo_map.h);
// a junction link's by its clock hour; ways guidance gives no lanes for
// (toll gates) add none.
uint8_t LaneArrowOfTurn(uint8_t code) {
    if (code >= 80 && code <= 92) {
        static constexpr uint8_t kByHour[13] = {0x08, 0x10, 0x10, 0x20, 0x20, 0x20, 0x01, 0x02, 0x02, 0x02, 0x04, 0x04, 0x08};
        return kByHour[code - 80];
    }
    switch (code) {
    case 1: case 102: case 105: return 0x08;
    case 19: return 0x02;
    case 13: return 0x20;
    case 16: return 0x01;
    case 101: case 104: return 0x04;
    case 100: case 103: return 0x10;
    default: return 0;
    }
}

// The arrows of each of n lanes where the ways on carry the arrows `ways`:
// the leftmost lane turns left, the rightmost turns right and (on a road of
// three lanes or more) goes straight on too, the lanes between go straight
// on; of two lanes the left one goes straight on as well. Where the
// junction has no way straight on, the lanes split between left and right.
std::vector<uint8_t> LaneArrows(int n, uint8_t ways) {
    const uint8_t left = ways & 0x07, right = ways & 0x30, straight = ways & 0x08;
    std::vector<uint8_t> out;
    for (int k = 0; k < n; ++k) {
        uint8_t a;
        if (n == 1) a = ways;
        else if (k == 0) a = left ? (n == 2 ? left | straight : left) : straight ? straight : right;
        else if (k == n - 1) a = right ? right | straight : straight ? straight : left;
        else a = straight ? straight : k < n / 2 ? left : right;
        out.push_back(a ? a : ways);
    }
    return out;
}

// The 28 lane bytes of a lane record: one 16-bit word per lane, the arrows
// in its high byte, 1 in its low byte.
std::array<uint8_t, 28> LaneBytes(const std::vector<uint16_t>& words) {
    std::array<uint8_t, 28> bytes{};
    for (size_t k = 0; k < words.size() && k < 14; ++k) {
        bytes[2 * k] = static_cast<uint8_t>(words[k] & 0xFF);
        bytes[2 * k + 1] = static_cast<uint8_t>(words[k] >> 8);
    }
    return bytes;
}

// Nodes: where links start and end, to find the follow-on links.
struct Nodes {
    std::map<std::pair<int32_t, int32_t>, std::vector<uint32_t>> starts, ends;
    explicit Nodes(const std::vector<DemoLink>& links) {
        for (const auto& l : links) {
            starts[{l.shape.front().x, l.shape.front().y}].push_back(l.number);
            ends[{l.shape.back().x, l.shape.back().y}].push_back(l.number);
        }
    }
    // The ways on from a link's end (forwards) or start (travelled
    // backwards, two-way links only), at most eight.
    std::vector<PathTarget> WaysOn(const std::vector<DemoLink>& links, const DemoLink& l, bool reverse) const {
        const MapPoint node = reverse ? l.shape.front() : l.shape.back();
        std::vector<PathTarget> out;
        if (auto it = starts.find({node.x, node.y}); it != starts.end())
            for (uint32_t n : it->second)
                if (n != l.number) out.push_back({n, false, TurnCode(l, reverse, links[n - 1], false)});
        if (auto it = ends.find({node.x, node.y}); it != ends.end())
            for (uint32_t n : it->second)
                if (n != l.number && links[n - 1].twoWay)
                    out.push_back({n, true, TurnCode(l, reverse, links[n - 1], true)});
        if (out.size() > 8) out.resize(8);
        return out;
    }
};

// The lane words of a link driven one way: its lanes by the ways on at its
// end (see demo_map.h); none for a road of one lane.
std::vector<uint16_t> LaneWordsOf(const DemoLink& l, bool reverse, const std::vector<PathTarget>& waysOn) {
    if (l.laneCount < 2) return {};
    uint8_t ways = 0;
    for (const PathTarget& t : waysOn) ways |= LaneArrowOfTurn(t.value);
    const std::vector<uint8_t> arrows = !reverse && !l.laneArrows.empty() ? l.laneArrows : LaneArrows(l.laneCount, ways);
    std::vector<uint16_t> words;
    for (uint8_t a : arrows) words.push_back(static_cast<uint16_t>(a << 8 | 1));
    return words;
}

bool Put(const std::string& root, const char* name, const std::vector<uint8_t>& bytes, std::string* error) {
    return platform::AtomicReplaceFile(platform::ResolveUnder(root, name), bytes, error);
}

}  // namespace

const std::vector<DemoSpokenName>& DemoSpokenNames() {
    static const std::vector<DemoSpokenName> names = [] {
        const char* const texts[] = {
            "한빛로", "새솔로", "누리대로", "가람로", "마루로", "별빛길", "솔내길", "바람길", "들꽃길", "은하길",
            "푸른고속도로", "하늘고속도로", "별빛나들목", "누리옆길", "하늘연결로", "누리1가", "누리2가", "누리3가",
            "누리4가", "누리5가", "푸른요금소", "하늘IC", "별빛IC", "솔내시", "푸른시", "한빛지구", "하늘시", "푸른휴게소",
            "푸른대로", "푸른삼거리", "푸른마을", "솔밭길", "솔밭샛길", "푸른나들목", "푸른마을나들목", "푸른마을요금소", "푸른마을길", "솔내로",
        };
        std::vector<DemoSpokenName> out;
        for (const char* t : texts) out.push_back({t, 3101 + static_cast<uint32_t>(out.size())});
        return out;
    }();
    return names;
}

uint32_t DemoNameClip(const std::string& text) {
    for (const DemoSpokenName& n : DemoSpokenNames())
        if (text == n.text) return n.clipId;
    return 0;
}

const std::vector<DemoLink>& DemoLinks() {
    static const std::vector<DemoLink> links = MakeLinks();
    return links;
}

std::vector<uint32_t> DemoLaneCodes() {
    std::set<uint32_t> codes;
    const std::vector<DemoLink>& links = DemoLinks();
    const Nodes nodes(links);
    for (const auto& l : links)
        for (bool reverse : {false, true}) {
            if (reverse && !l.twoWay) continue;
            for (uint16_t word : LaneWordsOf(l, reverse, nodes.WaysOn(links, l, reverse))) {
                codes.insert(word);
                for (uint32_t bit = 1; bit <= 0x20; bit <<= 1)
                    if ((word >> 8) & bit) codes.insert(bit << 16 | word);
            }
        }
    return {codes.begin(), codes.end()};
}

bool WriteDemoMap(const std::string& root, std::string* error) { return WriteLinkMap(root, DemoLinks(), error); }

bool WriteLinkMap(const std::string& root, const std::vector<DemoLink>& links, std::string* error) {
    if (!platform::MakeDirectories(platform::ResolveUnder(root, "Map"))) {
        if (error) *error = "cannot create the Map folder";
        return false;
    }

    // Names first: the guidance records carry their ids.
    NameFileBuilder names;
    std::map<std::string, uint32_t> nameIds;
    for (const auto& l : links)
        if (!nameIds.count(l.nameUtf8)) nameIds[l.nameUtf8] = names.Add(l.nameUtf8, DemoNameClip(l.nameUtf8));
    auto nameId = [&](const std::string& text) -> uint32_t {
        if (text.empty()) return 0;
        if (!nameIds.count(text)) nameIds[text] = names.Add(text, DemoNameClip(text));
        return nameIds[text];
    };

    const Nodes nodes(links);

    std::map<uint32_t, ServiceRecord> guide;
    std::map<uint32_t, std::vector<MapPoint>> shapes;
    std::map<uint32_t, PathLists> paths;
    std::map<std::pair<int, int>, std::vector<LinkSegment>> cells;
    std::vector<LaneRecord> lanes;
    std::vector<TurnRecord> turns;
    std::map<uint32_t, uint32_t> turnsInGroup;
    for (const auto& l : links) {
        ServiceRecord r;
        r.length = ShapeLengthM(l.shape);
        r.roadClass = l.roadClass;
        r.byte13 = DemoNetworkLevel(l.roadClass);  // link level
        // Guidance reads the link past the rest area as the rest area's access.
        r.linkKind = l.serviceArea ? 7 : l.linkKind;
        r.byte15 = l.structureKind;
        r.twoWay = l.twoWay ? 1 : 0;
        r.setACode = l.twoWay ? 3 : 1;
        r.setBCode = l.tollGate ? 3 : 0;
        r.forward[0] = l.laneCount;
        r.backward[0] = l.twoWay ? l.laneCount : 0;
        // Per direction: the crossing where the link ends, and its sign.
        r.forward[1] = nameId(l.crossingAtEnd);
        r.backward[1] = l.twoWay ? nameId(l.crossingAtStart) : 0;
        r.forward[2] = nameId(l.towardForward);
        r.backward[2] = l.twoWay ? nameId(l.towardBackward) : 0;
        r.nameId = nameIds[l.nameUtf8];
        // The rest area's own name is the second name of the links of its
        // road that lead into it (where its guidance point is made).
        for (const auto& sa : links) {
            if (!sa.serviceArea || sa.number == l.number || sa.nameUtf8 != l.nameUtf8) continue;
            auto same = [](const MapPoint& a, const MapPoint& b) { return a.x == b.x && a.y == b.y; };
            if (same(l.shape.back(), sa.shape.front()) || same(l.shape.front(), sa.shape.back()) ||
                same(l.shape.front(), sa.shape.front()) || same(l.shape.back(), sa.shape.back()))
                r.value4 = nameId(kRestAreaName);
        }
        r.words[0] = l.roadNumber;
        for (int k = 0; k < 3; ++k) r.words[1 + k] = l.signIds[k];
        r.setAWord = static_cast<uint16_t>(l.roadClass == 0 ? 100 : 50);  // speed limit
        r.setBWord = static_cast<uint16_t>(l.tollGate);
        r.forwardValue = l.number * 10 + 1;
        r.backwardValue = l.number * 10 + 2;
        guide[l.number] = r;
        shapes[l.number] = l.shape;

        // Follow-on links: leaving the end node forwards; leaving the start
        // node when travelled backwards (two-way links only).
        paths[l.number].forward = nodes.WaysOn(links, l, false);
        if (l.twoWay) paths[l.number].backward = nodes.WaysOn(links, l, true);

        for (const auto& tile : TilesOf(l.shape, 2)) {
            const int64_t ox = static_cast<int64_t>(tile.first) * GetLevelTileSide(2);
            const int64_t oy = static_cast<int64_t>(tile.second) * GetLevelTileSide(2);
            LinkSegment s;
            s.a = l.roadClass;
            s.b = l.twoWay ? 2 : 1;
            s.linkId = l.number;
            s.x1 = Local12(l.shape.front().x, ox);
            s.y1 = Local12(l.shape.front().y, oy);
            s.x2 = Local12(l.shape.back().x, ox);
            s.y2 = Local12(l.shape.back().y, oy);
            s.value14 = guide[l.number].length;
            cells[tile].push_back(s);
        }

        for (uint8_t dir : {uint8_t{1}, uint8_t{0}}) {
            if (dir == 0 && !l.twoWay) continue;
            const std::vector<uint16_t> words =
                LaneWordsOf(l, dir == 0, dir == 1 ? paths[l.number].forward : paths[l.number].backward);
            if (words.empty()) continue;
            LaneRecord lane;
            lane.linkNumber = l.number;
            lane.direction = dir;
            lane.value4 = static_cast<uint8_t>(words.size());
            lane.lanes = LaneBytes(words);
            lanes.push_back(lane);
        }
        // A turn record for every way on; a group of 100 links holds at most
        // 255 records, so in a dense city the group's later links go without.
        uint32_t& inGroup = turnsInGroup[l.number / 100];
        for (const auto& t : paths[l.number].forward) {
            if (inGroup >= kGroupMaxRecords) break;
            turns.push_back({1, l.number, t.linkNumber, t.reverse ? 'E' : 'Q', "00000120", "1", "030"});
            ++inGroup;
        }
    }

    // Exit signs: the record of the link driven backwards onto the next
    // link, and the two exit attributes (the values at 8 and at 20) on the
    // link's own record.
    for (const auto& l : links) {
        if (l.exitSignBackward.empty() || !guide.count(l.number + 1)) continue;
        guide[l.number].value8 = 1;
        if (guide[l.number].words[0] == 0) guide[l.number].words[0] = 1;
        if (turnsInGroup[l.number / 100]++ >= kGroupMaxRecords) {
            if (error) *error = "no room for the exit sign of link " + std::to_string(l.number);
            return false;
        }
        turns.push_back({0, l.number, l.number + 1, 'S', l.exitSignBackward, "1", "050"});
    }

    std::map<int, std::vector<std::array<uint8_t, 20>>> gates;
    std::vector<ServiceArea> areas;
    std::map<uint32_t, int> areaLinks;
    // The gates' fares, sorted by the other gate: gate 1 (the district's
    // ramp) its own fixed fare, then the fares toward the gates beyond the
    // district; gate 2 (the village's exit) the fares from gate 1, its own
    // fixed fare for the stretch joined east of the junction with no gate
    // of its own, and the fare from gate 4.
    if (std::any_of(links.begin(), links.end(), [](const DemoLink& l) { return l.tollGate != 0; })) {
        gates[1] = {EncodeTollFare({1, 0, 0, {1100, 1300, 1500, 1800, 2100, 900}}),
                    EncodeTollFare({2, 0, 0, {2500, 2800, 3100, 3700, 4300, 2000}}),
                    EncodeTollFare({3, kTollFareNone, 0, {}}),
                    EncodeTollFare({4, kTollFareContinue, 2, {2500, 2800, 3100, 3700, 4300, 2000}})};
        gates[2] = {EncodeTollFare({1, 0, 0, {2500, 2800, 3100, 3700, 4300, 2000}}),
                    EncodeTollFare({2, 0, 0, {900, 1000, 1100, 1300, 1500, 700}}),
                    EncodeTollFare({4, 0, 0, {700, 800, 900, 1000, 1200, 500}})};
    }
    for (const auto& l : links) {
        if (l.serviceArea) {
            areaLinks[l.number] = static_cast<int>(areas.size());
            // Its services: a restaurant, a shop, toilets and a filling station.
            areas.push_back({kRestAreaName, {100, 300, 400, 601}});
        }
    }
    const ServiceAreaFiles saFiles = BuildServiceAreaFiles(areas, areaLinks);
    const std::vector<uint8_t> laneFile = BuildLaneFile(lanes, error);
    const std::vector<uint8_t> turnFile = BuildTbtFile(turns, error);
    if (laneFile.empty() || turnFile.empty()) return false;

    return Put(root, "Map\\RG.ndb", BuildServiceMap(guide), error) &&
           Put(root, "Map\\RoadLine.ndb", BuildRoadLine(shapes), error) &&
           Put(root, "Map\\Path.ndb", BuildPath(paths), error) &&
           Put(root, "Map\\Map.ndb", BuildLinkMap(cells), error) &&
           Put(root, "Map\\RN.ndb", names.Bytes(), error) &&
           Put(root, "Map\\Lane.ndb", laneFile, error) && Put(root, "Map\\TBT.ndb", turnFile, error) &&
           Put(root, "Map\\TG.ndb", BuildTollGateFile(gates), error) &&
           Put(root, "Map\\SA.ndb", saFiles.sa, error) && Put(root, "Map\\SAIdx.ndb", saFiles.index, error) &&
           WriteDemoCameras(root, error) && WriteDemoAreas(root, error) &&
           // The road network's release stamp, read by the version check.
           Put(root, "Map\\Road.ndb", BuildVersionTrailer({1, 2, 3, kDemoReleaseDate}), error);
}

std::vector<uint8_t> BuildDemoTileContainer(bool packed) {
    MapContainerWriter w(packed);
    for (int level = 1; level <= 6; ++level) {
        std::map<std::pair<int, int>, std::vector<const DemoLink*>> tiles;
        for (const auto& l : DemoLinks())
            for (const auto& tile : TilesOf(l.shape, level)) tiles[tile].push_back(&l);
        for (const auto& [tile, members] : tiles) {
            platform::ByteWriter block;
            block.U16(static_cast<uint16_t>(members.size()));
            for (const DemoLink* l : members) {
                block.U32(l->number);
                block.U16(static_cast<uint16_t>(l->shape.size()));
                for (const auto& p : l->shape) {
                    block.I32(p.x);
                    block.I32(p.y);
                }
            }
            w.AddBlock(level, tile.first, tile.second, block.Data());
        }
    }
    return w.Build();
}

}  // namespace writers
