// The driver's own safety points found ahead of the car: within 2000 m
// (the foundation's approximate distance), the point's direction within 20
// degrees of the car's heading, and the point lying in that direction.
#include "guidance/user_camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr MapPoint kCar{66585000, 19660000};

// A point whose approximate distance from `from` is exactly `metres`, at
// bearing 0 (north) or 180 (south).
MapPoint Along(int32_t metres, int sign, const MapPoint& from = kCar) {
    MapPoint p = from;
    while (static_cast<int32_t>(GetApproxDistance(from, p)) < metres) p.y += sign;
    return p;
}

_tagUISTRUCT_USERSAFEDEST Safe(int32_t index, const MapPoint& at, int32_t dir) {
    _tagUISTRUCT_USERSAFEDEST p;
    p.nIndex = index;
    p.nDir = dir;
    p.nLimit = 60;
    p.PosInfo.wcPosition = at;
    CMgrConfigUIDataUserSafeDest::TileOfPosition(at, p.TileIDx, p.TileIDy);
    return p;
}

TEST(UserCameraTest, BearingOfTheFourQuarters) {
    const int32_t unitsPerKmNorth = Along(1000, 1).y - kCar.y;
    struct Case {
        int32_t dx, dy, bearing;
    };
    // East-west units are shorter on the ground by cos(latitude).
    const int32_t east = static_cast<int32_t>(
        std::lround(unitsPerKmNorth / std::cos(kCar.y / static_cast<double>(kMapUnitsPerDegree) * M_PI / 180.0)));
    const Case cases[] = {{0, unitsPerKmNorth, 0},    {east, unitsPerKmNorth, 45}, {east, 0, 90},
                          {0, -unitsPerKmNorth, 180}, {-east, 0, 270},             {-east, unitsPerKmNorth, 315}};
    for (const Case& c : cases)
        EXPECT_NEAR(MapBearingDeg(kCar, {kCar.x + c.dx, kCar.y + c.dy}), c.bearing, 1) << c.dx << "," << c.dy;
    EXPECT_TRUE(HeadingsAgree(0, 20, 21));
    EXPECT_FALSE(HeadingsAgree(0, 21, 21));
    EXPECT_TRUE(HeadingsAgree(0, 340, 21));
    EXPECT_FALSE(HeadingsAgree(0, 339, 21));
    EXPECT_TRUE(HeadingsAgree(350, 10, 21));
}

TEST(UserCameraTest, FoundAheadByDistanceHeadingAndBearing) {
    struct Case {
        const char* what;
        int32_t metres;
        int sign;          // 1 north of the car, -1 south
        int32_t pointDir;  // the point's direction of travel
        int32_t heading;   // the car's
        int expected;
    };
    const Case cases[] = {
        {"1999 m ahead", 1999, 1, 0, 0, CMgrUserCameraService::kNew},
        {"2000 m ahead", 2000, 1, 0, 0, CMgrUserCameraService::kNone},
        {"close behind", 50, -1, 0, 0, CMgrUserCameraService::kNone},
        {"ahead, the other way", 500, 1, 180, 180, CMgrUserCameraService::kNone},
        {"behind, driving south", 500, -1, 180, 180, CMgrUserCameraService::kNew},
        {"heading 20 off", 500, 1, 0, 20, CMgrUserCameraService::kNew},
        {"heading 21 off", 500, 1, 0, 21, CMgrUserCameraService::kNone},
        {"heading 340", 500, 1, 0, 340, CMgrUserCameraService::kNew},
        // The point faces 30 degrees while it lies due north: its bearing
        // from the car does not match its direction.
        {"beside the way", 500, 1, 30, 30, CMgrUserCameraService::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMgrConfigUIDataUserSafeDest store(nullptr);
        ASSERT_EQ(store.AddItem(Safe(7, Along(c.metres, c.sign), c.pointDir), 1), 1);
        CMgrUserCameraService service;
        service.SetStore(&store);
        _tagUISTRUCT_USERSAFEDEST found;
        int32_t distance = 0;
        EXPECT_EQ(service.FindAhead(&found, &distance, kCar, c.heading), c.expected);
        if (c.expected == CMgrUserCameraService::kNew) {
            EXPECT_EQ(found.nIndex, 7);
            EXPECT_EQ(distance, c.metres);
        } else {
            EXPECT_EQ(found.nIndex, -1);
            EXPECT_EQ(distance, -1);
        }
    }
}

TEST(UserCameraTest, NearestWinsAndTheSamePointIsToldApart) {
    CMgrConfigUIDataUserSafeDest store(nullptr);
    ASSERT_EQ(store.AddItem(Safe(0, Along(900, 1), 0), 1), 1);
    ASSERT_EQ(store.AddItem(Safe(1, Along(400, 1), 0), 1), 1);
    CMgrUserCameraService service;
    service.SetStore(&store);
    _tagUISTRUCT_USERSAFEDEST found;
    int32_t distance = 0;
    EXPECT_EQ(service.FindAhead(&found, &distance, kCar, 0), CMgrUserCameraService::kNew);
    EXPECT_EQ(distance, 400);
    const int32_t nearIndex = found.nIndex;
    EXPECT_EQ(service.FindAhead(&found, &distance, kCar, 0), CMgrUserCameraService::kSame);
    EXPECT_EQ(found.nIndex, nearIndex);
    // Past the near one (now 100 m behind): the far one is new.
    const MapPoint on = Along(500, 1);
    EXPECT_EQ(service.FindAhead(&found, &distance, on, 0), CMgrUserCameraService::kNew);
    EXPECT_NE(found.nIndex, nearIndex);
    EXPECT_NEAR(distance, 400, 2);
}

TEST(UserCameraTest, EmptyStore) {
    CMgrConfigUIDataUserSafeDest store(nullptr);
    CMgrUserCameraService service;
    service.SetStore(&store);
    int32_t tileX = 0, tileY = 0;
    ASSERT_EQ(CMgrConfigUIDataUserSafeDest::TileOfPosition(kCar, tileX, tileY), 1);
    EXPECT_EQ(service.LoadTiles(tileX, tileY), CMgrUserCameraService::kNoPoints);
    _tagUISTRUCT_USERSAFEDEST found;
    int32_t distance = 0;
    EXPECT_EQ(service.FindAhead(&found, &distance, kCar, 0), CMgrUserCameraService::kNone);
    EXPECT_EQ(found.nIndex, -1);
    EXPECT_EQ(distance, -1);
}

}  // namespace
