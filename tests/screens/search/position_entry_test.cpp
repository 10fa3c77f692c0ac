// The typed places: latitude and longitude fields (their ranges, held on
// WGS-84 after a Bessel entry is shifted; minutes and seconds below 60;
// the decimals of the seconds), the number pad of both screens, the
// position-code screen's buttons by the code's length, and the ten-digit
// position code read in the order the program shows it.
#include <gtest/gtest.h>

#include <string>

#include "foundation/coords.h"
#include "foundation/geodesy.h"
#include "screens/search/position_entry.h"
#include "shell/board_helper.h"
#include "shell/lcode_block.h"
#include "tests/shell/shell_board_fixture.h"

namespace {

MapPoint Deg(double lon, double lat) {
    return {static_cast<int32_t>(lon * kMapUnitsPerDegree + 0.5), static_cast<int32_t>(lat * kMapUnitsPerDegree + 0.5)};
}

// The ranges hold on WGS-84: a Bessel entry is shifted first (in this area
// by about 10" north and 8" west), so near an edge the datum decides.
TEST(TypedLatLon, RangesAndFieldsDecide) {
    struct Case {
        const char* name;
        TypedAngle lat, lon;
        bool wgs84, bessel;   // accepted on either datum
    };
    const Case cases[] = {
        {"latitude 32", {u"32", u"0", u"0", u"0"}, {u"127", u"0", u"0", u"0"}, false, false},
        {"latitude 40", {u"40", u"0", u"0", u"0"}, {u"127", u"0", u"0", u"0"}, false, false},
        {"32 59' 55\" (33 00' 07\" on WGS-84)", {u"32", u"59", u"55", u"0"}, {u"127", u"0", u"0", u"0"}, false, true},
        {"39 59' 55\" (40 00' 04\" on WGS-84)", {u"39", u"59", u"55", u"0"}, {u"127", u"0", u"0", u"0"}, true, false},
        {"latitude 33", {u"33", u"0", u"0", u"0"}, {u"127", u"0", u"0", u"0"}, true, true},
        {"latitude 39 59' 59.99\"", {u"39", u"59", u"59", u"99"}, {u"127", u"0", u"0", u"0"}, true, false},
        {"longitude 123 59' 59.9\"", {u"37", u"0", u"0", u"0"}, {u"123", u"59", u"59", u"9"}, false, false},
        {"longitude 132", {u"37", u"0", u"0", u"0"}, {u"132", u"0", u"0", u"0"}, false, true},
        {"longitude 132 1'", {u"37", u"0", u"0", u"0"}, {u"132", u"1", u"0", u"0"}, false, false},
        {"longitude 124", {u"37", u"0", u"0", u"0"}, {u"124", u"0", u"0", u"0"}, true, false},
        {"longitude 131 59' 59.9\"", {u"37", u"0", u"0", u"0"}, {u"131", u"59", u"59", u"9"}, true, true},
        // 37 degrees 75 minutes is no angle (read as is it would be 38.25).
        {"minutes 75", {u"37", u"75", u"0", u"0"}, {u"127", u"0", u"0", u"0"}, false, false},
        {"minutes 60", {u"37", u"0", u"0", u"0"}, {u"127", u"60", u"0", u"0"}, false, false},
        {"seconds 60", {u"37", u"0", u"60", u"0"}, {u"127", u"0", u"0", u"0"}, false, false},
        {"an empty field", {u"37", u"", u"0", u"0"}, {u"127", u"0", u"0", u"0"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapPoint p;
        EXPECT_EQ(TypedLatLonToPoint(c.lat, c.lon, false, p), c.wgs84) << "WGS-84";
        EXPECT_EQ(TypedLatLonToPoint(c.lat, c.lon, true, p), c.bessel) << "Bessel";
    }
}

// The decimals field is read as a number divided by 10 until it is below
// 1: "25" is 0.25", "10" and "1" are 0.1".
TEST(TypedLatLon, DecimalsAreTheFractionOfTheSeconds) {
    const std::pair<const char16_t*, double> cases[] = {
        {u"25", 15.25}, {u"10", 15.1}, {u"1", 15.1}, {u"5", 15.5}, {u"0", 15.0}, {u"99", 15.99}, {u"00", 15.0},
    };
    for (const auto& [decimals, seconds] : cases) {
        SCOPED_TRACE(std::string(decimals, decimals + std::char_traits<char16_t>::length(decimals)));
        DmsAngle angle;
        ASSERT_TRUE(ReadTypedAngle({u"37", u"30", u"15", decimals}, angle));
        EXPECT_NEAR(angle.seconds, seconds, 1e-9);
        EXPECT_EQ(angle.minutes, 30);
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

// On board 59 show (6) and route (7) take a code of 4 (the second code
// file), 6 (a map-book code) or 10 digits (a position code) and no other.
class BookCodeBoardTest : public shelltest::ShellBoardTest {
protected:
    void SetUp() override { StartHost(); }
};

TEST_F(BookCodeBoardTest, ShowAndRouteAreEnabledForCodesOfFourSixOrTenDigits) {
    ChapterSchByBookCode screen(kChapterSchByBookCode);
    screen.ActiveChapter();
    bool enabled[12] = {};
    for (int length = 1; length <= 11; ++length) {
        screen.OnKey(length % 9);
        NvControl* show = BoardHelper::Control(ChapterSchByBookCode::kShow);
        NvControl* route = BoardHelper::Control(ChapterSchByBookCode::kRoute);
        ASSERT_TRUE(show && route);
        EXPECT_EQ(show->IsDimmed(), route->IsDimmed()) << length;
        enabled[length] = !show->IsDimmed();
    }
    for (int length = 1; length <= 11; ++length)
        EXPECT_EQ(enabled[length], length == 4 || length == 6 || length == 10) << length << " digits";
    screen.DeActiveChapter();
}

}  // namespace
