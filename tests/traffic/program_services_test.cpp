// What the program's traffic module asks of the rest of the program: the
// drive service's GPS-acquired flag decides whether receive times are
// stamped; bearings follow the compass; without a map or a search module an
// area has no code and no name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "foundation/coords.h"
#include "settings/handover.h"
#include "traffic/traffic_services.h"

namespace {

TEST(ProgramTrafficServices, AFixIsSeenOnceTheDriveServiceMarkedTheGpsAcquired) {
    ProgramTrafficServices services;
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    info->m_bGpsAcquired = 0;
    EXPECT_FALSE(services.HasGpsFixSinceStart());
    info->m_bGpsAcquired = 1;
    EXPECT_TRUE(services.HasGpsFixSinceStart());
    info->m_bGpsAcquired = 0;
}

TEST(ProgramTrafficServices, BearingsAreCompassDegreesLessTheHeading) {
    ProgramTrafficServices services;
    const MapPoint from{127 * kMapUnitsPerDegree, static_cast<int32_t>(37.5 * kMapUnitsPerDegree)};
    const MapPoint east{from.x + 20000, from.y}, north{from.x, from.y + 20000};
    struct Case {
        int heading;
        MapPoint to;
        int bearing;
    };
    for (const Case& c : {Case{0, east, 90}, Case{0, north, 0}, Case{90, east, 0}, Case{180, east, 270}}) {
        const int got = services.CalcRelativeBearing(c.heading, from, c.to);
        const int off = std::abs(got - c.bearing) % 360;
        EXPECT_LE(std::min(off, 360 - off), 1) << c.heading << " " << c.bearing << ": " << got;
    }
}

TEST(ProgramTrafficServices, WithoutMapOrSearchModuleAnAreaHasNoCodeAndNoName) {
    ProgramTrafficServices services;
    EXPECT_EQ(services.GetAddressCode({127 * kMapUnitsPerDegree, 37 * kMapUnitsPerDegree}), 0);
    std::u16string name = u"old";
    EXPECT_EQ(services.GetAreaName(1030, &name, 2), 0);
    EXPECT_TRUE(name.empty());
}

}  // namespace
