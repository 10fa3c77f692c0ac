#pragma once
// The recorded drive of the driver's journey on the demo district, and the
// receiver log of the car parked after it.
//
//   The car rolls out of its parking place on the main street 누리대로 in the
//   middle of its first block, heading east, at walking pace while the driver
//   finds 가람로한식당 by name and plans the way there (the route: east along
//   누리대로 to 누리5가, left onto 은하길, left again onto 가람로 to the place,
//   which lies on the right-hand side driving west). It then drives east at
//   50 km/h, but turns left one crossing early, at 누리4가, onto 들꽃길
//   northwards. The new route keeps the place on the right-hand side: north
//   to 마루로 (one-way eastwards), right, right again onto 은하길 southwards,
//   right onto 가람로 westwards; the car follows it, stops at the place and
//   stays parked.
//
//                                     20
//   + ------- + ------- + ------- + -------> +     마루로 (street 4, one-way east)
//                                 ^ 36       | 40
//   + ------- + ------- + ------- + ---- G <-+     가람로 (street 3; 16 westwards)
//                                 ^ 35       | 39  (들꽃길 | 은하길)
//   + S -> 9 -+-- 10 ---+-- 11 -->+--- 12 ---+     누리대로 (street 2)
//
// S: the start, G: the place; the planned route goes on over 12 and 39; the
// car leaves it at 누리4가 and follows the new route over 35, 36, 20, 40 and
// 16 westwards.
//
// The parked log is a receiver without a fix (no satellites, as in a car
// park), so a program started on it keeps the position it last had.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/coords.h"
#include "tools/writers/nmea_drive_writer.h"

class CMgrMap;

namespace writers {

// In a folder of their own: the GPS log screen lists the root's own logs.
inline constexpr const char* kJourneyFolder = "Journey";
inline constexpr const char* kJourneyDriveFile = "Journey/JourneyDrive.gps";
inline constexpr const char* kJourneyParkedFile = "Journey/JourneyParked.gps";
// Seconds the car rolls out of its parking place at walking pace before it
// drives off from the start (below the speed at which the route information
// counts down), and stands at the place after it arrived (the log then
// starts again from its beginning).
inline constexpr int32_t kJourneyRollSeconds = 25;
inline constexpr int32_t kJourneyRollKmh = 5;
inline constexpr int32_t kJourneyParkedSeconds = 600;
// Where the car starts and where it stops (decimal degrees).
inline constexpr double kJourneyStartLon = 127.005, kJourneyStartLat = 37.516;
inline constexpr double kJourneyGoalLon = 127.034;

// The links the car drives, in order (bit 27: against the stored direction).
const std::vector<uint32_t>& JourneyDriveLinks();
// The fixes of the drive, one a second, the stands included.
std::vector<DriveFix> PlanJourneyDrive(CMgrMap& map);
// Plans the drive on the root's map (written before) and writes both logs.
bool WriteJourneyDrives(const std::string& root, std::string* error = nullptr);

}  // namespace writers
