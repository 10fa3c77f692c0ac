// The typed places: latitude and longitude fields (their ranges, refused
// before any datum shift; minutes and seconds below 60), the number pad of
// both screens, and the ten-digit position code read in the order the
// program shows it.
#include <gtest/gtest.h>

#include <string>

#include "foundation/coords.h"
#include "foundation/geodesy.h"
#include "screens/search/position_entry.h"
#include "shell/lcode_block.h"

namespace {

MapPoint Deg(double lon, double lat) {
    return {static_cast<int32_t>(lon * kMapUnitsPerDegree + 0.5), static_cast<int32_t>(lat * kMapUnitsPerDegree + 0.5)};
}

TEST(TypedLatLon, RangesAndFieldsDecide) {
    struct Case {
        const char* name;
        TypedAngle lat, lon;
        bool accepted;
    };
    const Case cases[] = {
        {"latitude 32", {u"32", u"0", u"0", u"0"}, {u"127", u"0", u"0", u"0"}, false},
        {"latitude 40", {u"40", u"0", u"0", u"0"}, {u"127", u"0", u"0", u"0"}, false},
        {"longitude 123", {u"37", u"0", u"0", u"0"}, {u"123", u"59", u"59", u"9"}, false},
        {"longitude 132", {u"37", u"0", u"0", u"0"}, {u"132", u"0", u"0", u"0"}, false},
        {"latitude 33", {u"33", u"0", u"0", u"0"}, {u"127", u"0", u"0", u"0"}, true},
        {"latitude 39", {u"39", u"59", u"59", u"99"}, {u"127", u"0", u"0", u"0"}, true},
        {"longitude 124", {u"37", u"0", u"0", u"0"}, {u"124", u"0", u"0", u"0"}, true},
        {"longitude 131", {u"37", u"0", u"0", u"0"}, {u"131", u"59", u"59", u"9"}, true},
        // 37 degrees 75 minutes is no angle (read as is it would be 38.25).
        {"minutes 75", {u"37", u"75", u"0", u"0"}, {u"127", u"0", u"0", u"0"}, false},
        {"minutes 60", {u"37", u"0", u"0", u"0"}, {u"127", u"60", u"0", u"0"}, false},
        {"seconds 60", {u"37", u"0", u"60", u"0"}, {u"127", u"0", u"0", u"0"}, false},
        {"an empty field", {u"37", u"", u"0", u"0"}, {u"127", u"0", u"0", u"0"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool bessel : {false, true}) {
            MapPoint p;
            EXPECT_EQ(TypedLatLonToPoint(c.lat, c.lon, bessel, p), c.accepted) << bessel;
        }
    }
}

TEST(TypedLatLon, WgsFieldsGiveThePointAndBesselIsShifted) {
    // 37 30' 15.25" N, 127 02' 30.5" E on WGS-84, by hand: 37.504236 and
    // 127.041806 degrees.
    MapPoint p;
    ASSERT_TRUE(TypedLatLonToPoint({u"37", u"30", u"15", u"25"}, {u"127", u"2", u"30", u"5"}, false, p));
    const MapPoint expected = Deg(127.0 + 2.0 / 60 + 30.5 / 3600, 37.5 + 15.25 / 3600);
    EXPECT_NEAR(p.x, expected.x, 2);
    EXPECT_NEAR(p.y, expected.y, 2);
    // The same numbers on Bessel 1841 lie some hundred metres away (the
    // shift in this area is about 10" in latitude and -8" in longitude).
    MapPoint b;
    ASSERT_TRUE(TypedLatLonToPoint({u"37", u"30", u"15", u"25"}, {u"127", u"2", u"30", u"5"}, true, b));
    const uint32_t shiftM = GetApproxDistance(p, b);
    EXPECT_GT(shiftM, 200u);
    EXPECT_LT(shiftM, 500u);
    EXPECT_GT(b.y, p.y);
    EXPECT_LT(b.x, p.x);
}

TEST(PositionCode, ReadInTheOrderItIsShown) {
    // Demo places: the code the program shows for each, typed back, lands
    // within 10 m of it.
    for (const MapPoint& place : {Deg(127.003, 37.5081), Deg(127.0402, 37.527), Deg(126.53, 33.45)}) {
        std::u16string shown;
        ASSERT_TRUE(FormatPositionCode(place, &shown));
        ASSERT_EQ(shown.size(), 12u);  // "ddd ddd dddd"
        MapPoint typed;
        ASSERT_TRUE(PositionCodeToPoint(shown, typed));
        EXPECT_LE(GetApproxDistance(place, typed), 10u) << std::string(shown.begin(), shown.end());
        // The halves the other way round give no place in range, or a far one.
        std::u16string digits;
        for (char16_t ch : shown)
            if (ch != u' ') digits += ch;
        const std::u16string swapped = digits.substr(5) + digits.substr(0, 5);
        MapPoint wrong;
        if (PositionCodeToPoint(swapped, wrong)) {
            EXPECT_GT(GetApproxDistance(place, wrong), 1000u);
        }
    }
    // Latitude code 10000 is 33 N and longitude code 10000 is 125 E, both
    // on Bessel: the place lies within half a kilometre of 125 E / 33 N.
    MapPoint corner;
    ASSERT_TRUE(PositionCodeToPoint(u"1000010000", corner));
    EXPECT_LT(GetApproxDistance(corner, Deg(125.0, 33.0)), 500u);
    // Halves beyond their ranges (longitude up to 85600, 132 E on Bessel;
    // both from 10000).
    MapPoint out;
    EXPECT_FALSE(PositionCodeToPoint(u"3000085601", out));
    EXPECT_FALSE(PositionCodeToPoint(u"09999 10000", out));
    EXPECT_FALSE(PositionCodeToPoint(u"123456789", out));
}

TEST(LonLatKeypad, FullFieldsPassTheDigitOnAndDeleteStepsBack) {
    ChapterSchByLonLat screen(kChapterSchByLonLat);
    screen.OnKey(2);  // 3
    screen.OnKey(6);  // 7
    screen.OnKey(4);  // 5: the degrees are full, the minutes get it
    EXPECT_EQ(screen.Field(0), u"37");
    EXPECT_EQ(screen.Field(1), u"5");
    EXPECT_EQ(screen.Focused(), 1);
    screen.OnKey(11);  // delete the 5
    screen.OnKey(11);  // an empty field: back to the degrees, delete the 7
    EXPECT_EQ(screen.Focused(), 0);
    EXPECT_EQ(screen.Field(0), u"3");
    EXPECT_FALSE(screen.Complete());
    for (int i = 0; i < 20; ++i) screen.OnKey(9);  // zeros up to the last field, which refuses more
    EXPECT_EQ(screen.Field(4), u"000");
    EXPECT_EQ(screen.Field(7), u"00");
    EXPECT_TRUE(screen.Complete());
    screen.OnKey(10);
    EXPECT_EQ(screen.Focused(), 0);
    EXPECT_FALSE(screen.Complete());
}

TEST(BookCodeKeypad, SeventeenDigitsAndTheCaret) {
    ChapterSchByBookCode screen(kChapterSchByBookCode);
    screen.OnKey(11);  // delete at caret 0
    EXPECT_EQ(screen.Caret(), 0);
    for (int i = 0; i < 18; ++i) screen.OnKey(i % 10);
    EXPECT_EQ(screen.Code(), u"12345678901234567");  // the 18th digit is refused
    EXPECT_EQ(screen.Caret(), 17);
    screen.OnKey(11);
    EXPECT_EQ(screen.Code(), u"1234567890123456");
    screen.OnKey(10);
    EXPECT_EQ(screen.Code(), u"");
    EXPECT_EQ(screen.Caret(), 0);
}

}  // namespace
