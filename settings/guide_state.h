#pragma once
// The guidance state the route guidance service fills on every guidance
// update (where the car is on the route and what lies ahead), and the
// pending voice sentence the guidance service leaves for the drive service
// to play. Both live in the guidance settings object; readers take a copy
// under its lock once per tick.
#include <cstdint>

#include "foundation/coords.h"

inline constexpr int kSvcLaneWordMax = 14;
inline constexpr int kSvcStateNameUnits = 64;  // with the terminator
inline constexpr int kSvcSentenceMax = 20;

// Match states of the position observer.
enum SvcMatchState : int32_t {
    kSvcMatchNoRoute = -1,
    kSvcMatchNone = 0,
    kSvcMatchArrived = 1,
    kSvcMatchOffReroute = 2,   // off the route, a new route is wanted
    kSvcMatchOffNoReroute = 3, // off the route, no new route (slow or special road)
    kSvcMatchOnRoute = 4,
};

// One set of lanes shown ahead.
struct SvcLaneSet {
    int32_t atGuidePoint = 0;  // the lane link is the next guidance point's link
    int32_t arrowValid = 0;
    MapPoint position{};       // where the lane link ends
    int32_t wordCount = 0;
    int32_t words[kSvcLaneWordMax] = {};  // lane codes: high half the arrow to follow, low half the lane's word
    int32_t arrowLanes = 0;    // lanes carrying an arrow to follow
    int32_t distanceM = 0;     // from the car to the lane point
};

// A road as the drive screens name it.
struct SvcRoadInfo {
    int32_t roadClass = 0;
    int32_t signCount = 0;
    int32_t signIds[3] = {};
    char16_t name[kSvcStateNameUnits] = {};
};

// The exit sign ahead, from the turn-by-turn record of a guidance point.
struct SvcExitSign {
    int32_t show = 0;       // 1 shown
    int32_t kind = 0;       // record kind of the turn-by-turn record
    int32_t number = 0;     // the sign's number (x 10000), or the record's number as stored
    int32_t subNumber = 0;
    int32_t distanceM = 0;  // to the guidance point the sign belongs to
};

// The high-pass lanes of the next toll gate: the record's lane kind and
// second value and the number of its lanes, and the lane numbers themselves
// (1-based, left to right).
inline constexpr int kSvcHipassLaneMax = 6;
struct SvcHipassLanes {
    int32_t found = 0;
    int32_t shown = 0;
    int32_t lanes[3] = {};  // lane kind (value 1), value 2, lane count
    int32_t numbers[kSvcHipassLaneMax] = {};
};

struct tagSVCGUIDESTATE {
    int32_t matchState = kSvcMatchNone;
    int32_t laneDisplay = 0;  // 0 none, 1 one set, 2 two sets
    SvcLaneSet lanes[2];
    SvcRoadInfo road;
    // Where the car is on the route.
    int32_t linkIndex = 0;
    int32_t routePointIndex = 0;
    int32_t guidePointIndex = 0;
    MapPoint matchedPosition{};
    int32_t matchSegment = 0;
    // Distances (m) and times (s).
    int32_t totalLengthM = 0;
    int32_t totalTimeS = 0;
    int32_t remainLengthM = 0;
    int32_t remainTimeS = 0;
    int32_t travelLengthM = 0;
    int32_t travelTimeS = 0;
    int32_t nextRoutePointCode = 0;  // 301.. via points, 318 the goal; 0 none left
    int32_t nextRoutePointLengthM = 0;  // from the origin
    int32_t nextRoutePointTimeS = 0;
    int32_t nextRoutePointRemainM = 0;  // from the car
    int32_t nextRoutePointRemainS = 0;
    int32_t linkLengthM = 0;
    int32_t linkTimeS = 0;
    // The next two events: route-point codes or turn codes.
    int32_t eventCount = 0;
    int32_t eventCode[2] = {};
    MapPoint eventPosition{};
    int32_t eventDistanceM[2] = {};  // the first from the car, the second from the first
    // Names of the next guidance point.
    char16_t junctionName[kSvcStateNameUnits] = {};
    char16_t directionName1[kSvcStateNameUnits] = {};
    char16_t directionName2[kSvcStateNameUnits] = {};
    char16_t nextRoadName[kSvcStateNameUnits] = {};
    SvcRoadInfo nextRoad;
    SvcExitSign exitSign;
    SvcHipassLanes hipass;
    // Flags.
    int32_t onRoute = 0;
    int32_t offRoute = 0;
    int32_t arrived = 0;
    int32_t nearVia = 0;
    int32_t junctionAhead = 0;
    int32_t repeatedLink = 0;
    int32_t showTurnImage = 0;
};

// A sentence of voice clip ids waiting for the drive service (84 bytes as
// the guidance settings keep it: the count and 20 ids).
struct SvcPendingVoice {
    int32_t count = 0;
    int32_t clips[kSvcSentenceMax] = {};
};
static_assert(sizeof(SvcPendingVoice) == 84);

// The safety-camera state of the latest guidance update: the camera warned
// about, the camera behind it and the section-control values.
// A camera as the state record carries it (ten 32-bit values).
struct SvcCameraInfo {
    int32_t id = 0;
    int32_t kindGroup = 0;
    int32_t speedLimitKmh = 0;
    int32_t kind = 0;
    int32_t sectionLengthM = 0;
    int32_t stage = 0;
    int32_t warningType = 0;
    int32_t distanceM = 0;
    int32_t x = 0, y = 0;
};
static_assert(sizeof(SvcCameraInfo) == 40);

// An active section (32 bytes).
struct tagSVCSECTIONINFO {
    int32_t active = 0;
    int32_t speedLimitKmh = 0;
    int32_t lengthM = 0;
    int32_t drivenM = 0;   // at most the length
    double allowedS = 0.0;
    double elapsedS = 0.0;
};
static_assert(sizeof(tagSVCSECTIONINFO) == 32);

// The camera state handed to the voice service and the screens (136 bytes).
struct tagSVCCAMERASTATE {
    int32_t shown = 0;
    int32_t announce = 0;
    int32_t reserved[2] = {};
    int32_t secondCamera = 0;
    SvcCameraInfo camera;
    SvcCameraInfo behind;   // with the second-camera flag (stage 0)
    int32_t fixed = 100;
    tagSVCSECTIONINFO section;
};
static_assert(sizeof(tagSVCCAMERASTATE) == 136);
