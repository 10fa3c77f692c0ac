// The GPS status screen's texts, the sky plot and the repeat watch, held to
// the screen's rules by hand-worked values.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/geodesy.h"
#include "platform/codepage.h"
#include "screens/settings/gps_status.h"
#include "support/temp_dir.h"

namespace {

std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

DmsAngle Dms(int degrees, int minutes, double seconds) {
    DmsAngle a;
    a.degrees = static_cast<uint8_t>(degrees);
    a.minutes = static_cast<uint8_t>(minutes);
    a.seconds = seconds;
    return a;
}

TEST(GpsStatusTexts, TimeHdopAltitudeAndElapsed) {
    EXPECT_EQ(U8(GpsTimeText(10, 0, 3)), "10:00:03");
    EXPECT_EQ(U8(GpsTimeText(25, 3, 7)), "01:03:07");   // hour 25 shows as 1
    EXPECT_EQ(U8(GpsTimeText(24, 0, 0)), "00:00:00");

    const struct {
        int hdop;
        bool valid;
        const char* text;
    } hdops[] = {{100, true, "9.9"}, {99, true, "9.9"}, {255, true, "9.9"}, {5, true, "0.5"},
                 {10, true, "1.0"},  {47, true, "4.7"}, {12, false, "수신중"}};
    for (const auto& h : hdops) EXPECT_EQ(U8(GpsHdopText(h.hdop, h.valid)), h.text) << h.hdop;

    EXPECT_EQ(U8(GpsAltitudeText(0.0, true)), "0 m");
    EXPECT_EQ(U8(GpsAltitudeText(-12.0, true)), "0 m");
    EXPECT_EQ(U8(GpsAltitudeText(30.0, false)), "0 m");
    EXPECT_EQ(U8(GpsAltitudeText(30.0, true)), " 30.0 m");
    EXPECT_EQ(U8(GpsAltitudeText(1234.56, true)), "1234.6 m");

    EXPECT_EQ(U8(GpsElapsedText(3725000)), "1 시 2 분 5 초 / 6시간");
    EXPECT_EQ(U8(GpsElapsedText(999)), "0 시 0 분 0 초 / 6시간");
    EXPECT_EQ(U8(GpsElapsedText(6 * 3600 * 1000 + 59999)), "6 시 0 분 59 초 / 6시간");
}

TEST(GpsStatusTexts, DegreesMinutesSecondsWithTwoDigitHundredths) {
    // Hundredths below ten keep their leading zero ("3.06", never "3. 6").
    EXPECT_EQ(U8(GpsDmsText(Dms(37, 30, 3.0625), false, true)), "37 : 30 :  3.06");
    EXPECT_EQ(U8(GpsDmsText(Dms(37, 30, 57.25), false, true)), "37 : 30 : 57.25");
    EXPECT_EQ(U8(GpsDmsText(Dms(127, 5, 12.07), true, true)), "127 :  5 : 12.07");
    EXPECT_EQ(U8(GpsDmsText(Dms(127, 5, 12.07), true, false)), "  0 :  0 :  0.00");
    EXPECT_EQ(U8(GpsDmsText(Dms(37, 30, 57.25), false, false)), " 0 :  0 :  0.00");
}

TEST(GpsStatusTexts, PositionCodeGroupedThreeThreeFour) {
    // A point inside the cell of latitude code 45678 and longitude code
    // 23456 (thirds of an arc-second from 33 N / 125 E, plus 10000), given to
    // the screen in WGS-84 as the receiver reports it.
    DmsAngle besselLon, besselLat;
    ASSERT_EQ(PositionCodeToDms(23456, 45678, besselLon, besselLat), 1);
    besselLon.seconds += 1.0 / 6.0;
    besselLat.seconds += 1.0 / 6.0;
    GpsFixRecord fix;
    ConvertDatumDms(0, besselLon, besselLat, fix.longitude, fix.latitude);
    // The datum shift there and back moves the point by a fraction of a
    // cell, so the codes may end one off; the layout is exact: a blank, the
    // latitude code's first three digits, a blank, its last two and the
    // longitude code's first, a blank and the longitude code's last four.
    const std::string text = U8(GpsPositionCodeText(fix));
    ASSERT_EQ(text.size(), 13u) << text;
    EXPECT_EQ(text[0], ' ');
    EXPECT_EQ(text[4], ' ');
    EXPECT_EQ(text[8], ' ');
    const int latCode = std::stoi(text.substr(1, 3) + text.substr(5, 2));
    const int lonCode = std::stoi(text.substr(7, 1) + text.substr(9, 4));
    EXPECT_NEAR(latCode, 45678, 1) << text;
    EXPECT_NEAR(lonCode, 23456, 1) << text;

    // Outside the covered area (a zeroed fix) there is no code.
    EXPECT_EQ(U8(GpsPositionCodeText(GpsFixRecord{})), "000 000 0000");
}

TEST(GpsSkyPlot, NorthUpAzimuthClockwiseAndHiddenSatellites) {
    const SkyPlot plot{620, 222, 150};
    const struct {
        int16_t prn, elevation, azimuth, snr;
        bool plotted;
        int32_t x, y;
    } cases[] = {
        {5, 0, 90, 40, true, 770, 222},    // on the horizon due east: the plot's right edge
        {6, 90, 0, 40, true, 620, 222},    // overhead: the centre
        {7, 0, 0, 40, true, 620, 72},      // north on the horizon: the top
        {8, 45, 180, 40, true, 620, 297},  // half way up in the south
        {9, 0, 270, 35, true, 470, 222},   // west
        {10, -5, 90, 40, false, 0, 0},     // below the horizon
        {11, 91, 90, 40, false, 0, 0},     // no such elevation
        {0, 30, 90, 40, false, 0, 0},      // no PRN
        {12, 30, 90, 0, false, 0, 0},      // no signal
        {13, 30, 90, -1, false, 0, 0},     // the receiver gives none
    };
    for (const auto& c : cases) {
        GpsSatelliteInView sat;
        sat.prn = c.prn;
        sat.elevationDeg = c.elevation;
        sat.azimuthDeg = c.azimuth;
        sat.snr = c.snr;
        int32_t x = -1, y = -1;
        EXPECT_EQ(SkyPlotPosition(plot, sat, &x, &y), c.plotted) << c.prn;
        if (!c.plotted) continue;
        EXPECT_EQ(x, c.x) << c.prn;
        EXPECT_EQ(y, c.y) << c.prn;
    }
}

TEST(GpsFixWatch, AFixWhoseClockStandsStillIsShownEmptyAfterTenRepeats) {
    GpsFixWatch watch;
    GpsFixRecord fix;
    fix.hour = 10;
    fix.minute = 20;
    fix.second = 30;
    fix.status = 'A';
    fix.hdopX10 = 12;
    EXPECT_EQ(watch.Take(fix).status, 'A');   // a new time
    for (int repeat = 1; repeat <= 10; ++repeat) EXPECT_EQ(watch.Take(fix).status, 'A') << repeat;
    const GpsFixRecord stale = watch.Take(fix);   // the eleventh repeat
    EXPECT_EQ(stale.status, 0);
    EXPECT_EQ(stale.hdopX10, 0);
    EXPECT_EQ(stale.hour, 0);
    // A new second shows the fix again.
    fix.second = 31;
    EXPECT_EQ(watch.Take(fix).status, 'A');
}

TEST(GpsLogList, TheRootsGpsFilesByName) {
    testsupport::TempDir dir;
    dir.Write("b.gps", "$GPRMC\n");
    dir.Write("A.GPS", "$GPRMC\n");
    dir.Write("notes.txt", "x");
    dir.Write("sub/c.gps", "$GPRMC\n");
    std::filesystem::create_directories(dir.File("folder.gps"));
    const std::vector<std::string> logs = ListGpsLogs(dir.Path());
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0], dir.File("A.GPS"));
    EXPECT_EQ(logs[1], dir.File("b.gps"));
    EXPECT_TRUE(ListGpsLogs(dir.File("missing")).empty());
}

}  // namespace
