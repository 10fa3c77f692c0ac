#pragma once
// The two drives on the demo district that voice guidance and the drive
// screens are heard and seen on, as routes the route thread could have
// planned: the directed link ids in driving order (bit 27 against the
// link's stored direction), the legs' via points, and where the drive starts
// and ends (the second shape point of the first and the last link).
//
//   "main-avenue": east along the main street 누리대로 from the middle of
//   its first block, a right turn at 누리4가 onto 들꽃길 southwards, the goal
//   in the middle of that block.
//   "expressway": west on the expressway from east of the junction 하늘IC,
//   past the rest area, a speed camera and the westward section-control
//   pair, out at 별빛IC onto the ramp, through the toll gate 푸른요금소 and
//   north on 별빛길 to the goal in the middle of its second block.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/coords.h"

namespace writers {

inline constexpr int32_t kDemoReverse = 0x08000000;

struct DemoDrive {
    std::string name;
    std::vector<int32_t> links;
    std::vector<int> viaLinks;  // indexes into links of the legs' via points
    MapPoint start{}, goal{};
};

const DemoDrive& DemoDriveMainAvenue();
const DemoDrive& DemoDriveExpressway();
// By name; null when there is none.
const DemoDrive* FindDemoDrive(const std::string& name);
// A drive of the given links (numbers, "R" or "-" in front for against the
// stored direction): "9,10,11,R34". False when a link is not in the district.
bool ParseDemoDriveLinks(const std::string& text, DemoDrive* out);

// The shape of a directed link in driving order.
std::vector<MapPoint> DemoDrivenShape(int32_t linkId);
int32_t DemoLinkLengthM(int32_t linkId);

}  // namespace writers
