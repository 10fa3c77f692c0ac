// The typed-place screens run whole in the program on the demo data root,
// headless, touched as a driver does: latitudes and longitudes at and
// beyond the country's range and a minute of 75 typed on the latitude and
// longitude screen (chapter 84); a map-book code routed to, the position
// code the route progress screen shows for it typed back on the code
// screen (chapter 85) landing on the same place.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "foundation/coords.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "shell/lcode_block.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;


constexpr const char* kToDrive = "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\n";
constexpr const char* kBoxOnly = "touch 400 312\n";
// The number pad of boards 55 and 59 (at 470, 110; keys 100 x 60, 104 x 64
// apart, three a row): keys 0..8 the digits 1..9, 9 the digit 0, 10 clear.
std::string Key(int k) {
    return "touch " + std::to_string(470 + 104 * (k % 3) + 50) + " " + std::to_string(110 + 64 * (k / 3) + 30) + "\n";
}
std::string Digits(const std::string& digits) {
    std::string steps;
    for (char c : digits)
        if (c >= '0' && c <= '9') steps += Key(c == '0' ? 9 : c - '1');
    return steps;
}
// Board 55: route (6) and show (7); board 59: show (6) and route (7).
constexpr const char* kLeftButton = "touch 545 442\n";
constexpr const char* kRightButton = "touch 705 442\n";

class PositionEntryRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.File("root");
        ASSERT_TRUE(navitest::CopyDemoRoot(root));
    }
    int Run(const std::string& script) {
        dir.Write("script.txt", script + "quit\n");
        ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"),
                                                       "--script", dir.File("script.txt"), "--trace", "2"});
        const int code = navi.Wait();
        output = navi.Output();
        return code;
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
        return n;
    }
    // The places the typed-place screens handed over, in order.
    std::vector<MapPoint> HandedOver() const {
        std::vector<MapPoint> points;
        const std::regex line(R"(\[SEARCH\] typed place .* at (-?\d+), (-?\d+) \()");
        for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
            points.push_back({std::stoi((*it)[1]), std::stoi((*it)[2])});
        return points;
    }
    void ExpectGolden(const std::string& shot, const std::string& name) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(shot, bytes)) << shot;
        testsupport::PpmImage image;
        ASSERT_TRUE(testsupport::DecodePpm(bytes, &image));
        const testsupport::GoldenResult result =
            testsupport::CompareWithGolden(image, "tests/screens/golden/" + name + ".ppm", name);
        EXPECT_TRUE(result.ok) << result.message;
    }

    testsupport::TempDir dir;
    std::string root;
    std::string output;
};

// Latitude degrees 32 and 40, longitude degrees 123 and 132 and a minute
// of 75 are refused with the notice and the screen stays; 33, 39, 124 and
// 131 are shown on the map.
TEST_F(PositionEntryRunTest, LatitudeAndLongitudeRanges) {
    struct Case {
        const char* digits;  // 2+2+2+2 latitude, 3+2+2+2 longitude
        bool accepted;
    };
    const Case cases[] = {
        {"32000000 127000000", false}, {"40000000 127000000", false}, {"37000000 123595990", false},
        {"37000000 132000000", false}, {"37750000 127000000", false}, {"33000000 127000000", true},
        {"39595999 127000000", true},  {"37000000 124000000", true},  {"37000000 131595990", true},
    };
    std::string script = std::string(kToDrive) + "event 78\nwait 300\nexpect-chapter 84\n";
    int accepted = 0;
    for (const Case& c : cases) {
        script += Key(10) + Digits(c.digits) + kRightButton + "wait 300\n";
        if (c.accepted) {
            ++accepted;
            script += "expect-chapter 19\nevent 90\nwait 300\nexpect-chapter 84\n";
        } else {
            script += std::string(kBoxOnly) + "wait 300\nexpect-chapter 84\n";
        }
    }
    script += Key(10) + Digits("37301525 127023050") + "wait 150\nscreenshot " + dir.File("lonlat.ppm") + "\n";
    ASSERT_EQ(Run(script), 0) << output;
    EXPECT_EQ(Count("[SEARCH] chapter 84: "), 5) << output;
    EXPECT_EQ(static_cast<int>(HandedOver().size()), accepted) << output;
    ExpectGolden(dir.File("lonlat.ppm"), "lonlat_entry");
}

// The map-book code of a demo place routed to: the route progress screen
// shows the place's position code; that code, typed on the code screen as
// it is shown, lands within 10 m of the place.
TEST_F(PositionEntryRunTest, ThePositionCodeShownLeadsBackToThePlace) {
    ASSERT_EQ(Run(std::string(kToDrive) + "event 79\nwait 300\nexpect-chapter 85\n" + Digits("120777") +
                  "wait 150\nscreenshot " + dir.File("bookcode.ppm") + "\n" + kRightButton +
                  "wait 300\nexpect-reached 18\n"),
              0)
        << output;
    const std::vector<MapPoint> first = HandedOver();
    ASSERT_EQ(first.size(), 1u) << output;
    std::u16string shown;
    ASSERT_TRUE(FormatPositionCode(first[0], &shown));
    const std::string code = platform::Utf16ToUtf8(shown);
    ASSERT_EQ(Run(std::string(kToDrive) + "event 79\nwait 300\nexpect-chapter 85\n" + Digits(code) + kLeftButton +
                  "wait 300\nexpect-chapter 19\nscreenshot " + dir.File("shown.ppm") + "\n"),
              0)
        << output;
    const std::vector<MapPoint> second = HandedOver();
    ASSERT_EQ(second.size(), 1u) << output;
    EXPECT_LE(GetApproxDistance(first[0], second[0]), 10u) << code;
    ExpectGolden(dir.File("bookcode.ppm"), "bookcode_entry");
    // The map shows the place under the same code.
    ExpectGolden(dir.File("shown.ppm"), "position_code_shown");
}

}  // namespace
