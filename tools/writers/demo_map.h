#pragma once
// A small fictional district near 127.0E 37.5N for the demo data root: a
// grid of five streets by five avenues and an expressway along its south
// edge with a service area, reached through a ramp with a toll gate, and a
// junction with a second expressway east of the grid.
//
// What guidance finds in it:
//   - turn codes at every crossing from the angle between the links: straight
//     on (within 30 degrees) is the unguided code 1, a left turn 19, a right
//     turn 13, anything sharper a U-turn 16; leaving the expressway onto the
//     ramp is an exit (103 right, 104 left), joining it an entry (100 right,
//     101 left); the ramp's grid end is toll gate 1 "푸른요금소" (94 leaving
//     the ramp, 95 entering it); onto a junction link (kind 4 or 5) the code
//     is 80 + the clock hour the way on points to (12 o'clock straight on,
//     3 right, 9 left: 91 for a way on 30 degrees to the left);
//   - east of the district the expressway reaches the junction "하늘IC"
//     (the end of its eastern link): it goes on east (toward "푸른시"), and
//     two junction links "하늘연결로" (kind 4, class 0) lead 30 degrees
//     north of east and then due north (toward "하늘시") onto the second
//     expressway "하늘고속도로", which runs north; they are driven both
//     ways, the way back from "하늘고속도로" to the junction; every link
//     there is of class 0;
//   - the main street's crossings are named "누리1가" to "누리5가", the
//     expressway junction "별빛IC"; the expressway leads toward "푸른시"
//     (east) and "솔내시" (west), the ramp toward "한빛지구"; westwards the
//     exit onto the ramp has an exit sign "S" 20300110 (part 1), the number
//     of its junction pictures;
//   - lanes on every link of two lanes or more, each way, one 16-bit word per
//     lane: the arrows in the high byte (0x01 U-turn, 0x02 left, 0x04 slight
//     left, 0x08 straight, 0x10 slight right, 0x20 right), 1 in the low
//     byte. They follow the ways on at the link's end (an exit or entry is
//     a slight turn; toll gates and junction links add no arrow): the
//     leftmost lane turns left, the rightmost turns right and, on three
//     lanes or more, goes straight on too, the lanes between go straight on;
//     of two lanes the left one goes straight on as well. Without a way
//     straight on the lanes split between left and right;
//   - the expressway's eastern link passes the rest area "푸른휴게소":
//     guidance reads it as the rest area's access road (kind 7);
//   - cameras: a speed camera (kind 1) in the middle of every link of the
//     main street and the expressway, both ways; section control along the
//     expressway eastwards, from a start camera (kind 7) near the west end of
//     its western link to an end camera (kind 8) near the east end of its
//     eastern link (the section counted as kDemoSectionLength100m x 100 m),
//     and westwards a section on the eastern link alone, from a start camera
//     near its east end to an end camera near its west end
//     (kDemoWestSectionLength100m x 100 m); a
//     signal camera (kind 4) where the second street's first block ends, a
//     bus-lane camera (kind 5) on the middle avenue's first block, and a
//     school zone (kind 2, in the safe-drive file) on the westmost avenue;
//   - toll gate 1 has a fixed fare (vehicle classes 1 to 6: 1100, 1300, 1500,
//     1800, 2100 and 900 won) and fares toward the gates beyond the district
//     (gate 2: 2500 won upward; gate 3: no fare; gate 4: go on from gate 2). The westmost avenue runs through
// a tunnel between the third and fourth street, and a one-way side road runs
// close beside the main street's first block between the same junctions. Every road-network file uses
// the same link numbers.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/coords.h"

namespace writers {

struct DemoLink {
    uint32_t number = 0;
    std::string nameUtf8;
    std::vector<MapPoint> shape;  // in stored direction
    uint8_t roadClass = 0;        // 0 expressway .. 6 small street
    uint8_t linkKind = 0;
    bool twoWay = true;
    uint8_t laneCount = 0;
    // The lanes' arrows forwards, left to right, where a network of a test
    // wants its own; empty: from the ways on at the link's end.
    std::vector<uint8_t> laneArrows;
    int tollGate = 0;             // gate number on this link (0 none)
    bool serviceArea = false;
    uint8_t structureKind = 0;    // 0 ordinary, 1 bridge, 2 tunnel, 3 elevated, 4 underpass
    // Guidance: the names of the crossings at the link's start and end (the
    // junction a driver is told about when leaving the link there), and the
    // place the link leads toward in each direction (its direction sign).
    std::string crossingAtStart, crossingAtEnd;
    std::string towardForward, towardBackward;
    // The road's number (kind 15 roads are summed up by it) and the three
    // sign ids of its road-name sections (0: none).
    uint16_t roadNumber = 0;
    uint16_t signIds[3] = {};
    // An exit sign where the link, driven against its stored direction,
    // leads onto the next link of the table (its ramp): the 8 digits of the
    // turn-by-turn record ("S", part 1, shown from 500 m), which name the
    // junction pictures; the link's record then carries the two exit
    // attributes guidance looks for. Empty: none.
    std::string exitSignBackward;
};

// The network level of a road class (0 local street .. 3 expressway), the
// same in the road data of route planning and in the guidance records.
inline uint8_t DemoNetworkLevel(uint8_t roadClass) {
    return roadClass <= 1 ? 3 : roadClass <= 3 ? 2 : roadClass <= 5 ? 1 : 0;
}
// The side road beside the main street (link kDemoSideRoadLink) runs this
// far north of the street's junctions between its bends.
inline constexpr uint32_t kDemoSideRoadLink = 44;
inline constexpr double kDemoSideRoadOffsetDeg = 0.000134;  // about 15 m north

// East of the district the route kinds part ways: from the main street's
// east end to the village "푸른마을" (on the main street's latitude at this
// longitude) the recommended kind takes the main road "푸른대로" north, the
// highway kind the expressway south through toll gate 2, the free kind the
// short slow street "솔밭길" and the shortest kind the lane "솔밭샛길" that
// cuts the street's bend. The first of these links is kDemoEastFirstLink.
inline constexpr double kDemoVillageLon = 127.122;

// The towns around the district, where the roads leaving it lead: drawn as
// built-up land with their names at the far scales.
struct DemoTown {
    const char* name;
    double lon, lat;
    double radiusDeg;   // of the built-up land
};
inline constexpr DemoTown kDemoTowns[] = {
    {"솔내시", 126.850, 37.512, 0.028}, {"푸른시", 127.242, 37.497, 0.026},
    {"하늘시", 127.076, 37.640, 0.024}, {"푸른마을", 127.127, 37.519, 0.005},
};
inline constexpr uint32_t kDemoEastFirstLink = 49;

// The section-control length of the demo's expressway, in 100 m.
inline constexpr uint16_t kDemoSectionLength100m = 60;
inline constexpr uint16_t kDemoWestSectionLength100m = 28;

// The district's links, numbered from 1 without gaps.
const std::vector<DemoLink>& DemoLinks();

// The district's spoken names: every road, crossing, junction, gate and
// direction name with its clip in the demo voice banks' extended range
// (tools/demo_voice/make_vocabulary.py gives each the same id and text).
// A name record carries its clip id as its 24-bit value.
struct DemoSpokenName {
    const char* text;
    uint32_t clipId;
};
const std::vector<DemoSpokenName>& DemoSpokenNames();
// The clip of a name (0: not spoken).
uint32_t DemoNameClip(const std::string& text);

// Writes the road network, guidance records, names, lanes, turns, toll gate
// and service area into root/Map. True when every file was written.
// WriteLinkMap does the same for any links numbered from 1 without gaps
// (benchmarks write larger networks with it).
bool WriteDemoMap(const std::string& root, std::string* error = nullptr);
bool WriteLinkMap(const std::string& root, const std::vector<DemoLink>& links, std::string* error = nullptr);

// Every lane code guidance makes of the demo map's lanes: each lane word
// as it is, and with each of its arrows as the arrow to follow in the high
// half. The demo UI has a lane picture "LANE_%08X" for each.
std::vector<uint32_t> DemoLaneCodes();

// A tiled map file with one block per tile on every level (1 to 6) that the
// district touches; each block lists the links crossing the tile (u16 count,
// then u32 link id and u16 point count with the points, i32 x/y). For
// benchmarks and tests of the tiled map readers.
std::vector<uint8_t> BuildDemoTileContainer(bool packed);

}  // namespace writers
