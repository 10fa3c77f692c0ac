// The route screens in the whole program, headless on the demo root with
// the real route planner and guidance, driven by scripts as a driver
// does: a place found by the name search is planned (route progress, then
// route information with the summary), the countdown of the recorded
// drive's speed starts guidance, a touch pauses it; route option "all"
// plans four routes between which the toggles and the comparison panel
// switch without planning again; a destination far from any road ends
// with its message and the end-of-planning status. Goldens: a pixel
// differs when a channel is off by more than 8, at most 0.5 % may.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/coords.h"
#include "foundation/geodesy.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

// From the start notice to the drive screen, the name search by its event
// 44, the keyword 한빛, the list by distance, the first place (한빛로주유소)
// and its route button.
constexpr const char* kToRoute =
    "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\nevent 44\nwait 300\nexpect-chapter 40\n"
    "type ㅎㅏㄴㅂㅣㅊ\nwait 600\ntouch 474 28\nwait 600\ntouch 170 140\nwait 900\ntouch 748 448\n";

class RouteProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.File("root");
        ASSERT_TRUE(navitest::CopyDemoRoot(root));
    }
    int Run(const std::string& script) {
        dir.Write("script.txt", script);
        ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"),
                                                       "--script", dir.File("script.txt"), "--trace", "3"});
        const int code = navi.Wait();
        output = navi.Output();
        return code;
    }
    size_t Count(const std::string& text) const {
        size_t n = 0;
        for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
        return n;
    }
    size_t Find(const std::string& text, size_t from = 0) const { return output.find(text, from); }
    void ExpectGolden(const std::string& shot, const std::string& name) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(shot, bytes)) << shot;
        testsupport::PpmImage image;
        ASSERT_TRUE(testsupport::DecodePpm(bytes, &image));
        const testsupport::GoldenResult golden =
            testsupport::CompareWithGolden(image, "tests/screens/route/golden/" + name + ".ppm", name);
        EXPECT_TRUE(golden.ok) << golden.message;
    }
    // The driver's UI settings file with one setting of its own (the
    // others take their defaults, as in an older file).
    void WriteUiSetting(const std::string& key, const std::string& value) {
        const std::string text = "nVersion|1=3288629\r\n" + key + "|1=" + value + "\r\n";
        ASSERT_TRUE(platform::AtomicReplaceFile(root + "/User/Navi/Config/UISetting.ust", text));
    }

    testsupport::TempDir dir;
    std::string root;
    std::string output;
};

// The place is planned and summed up; a touch pauses the countdown (still
// on the summary after 6 s), then the recorded drive's speed runs it down
// and guidance starts on the drive screen with the saved route written.
// Statuses of the route: 19 (the first map frame), 6 (planning), 7 (done).
TEST_F(RouteProgramTest, APlaceIsPlannedSummedUpAndGuidedAfterTheCountdown) {
    const std::string p18 = dir.File("progress.ppm"), p21 = dir.File("info.ppm");
    std::remove((root + "/Guide.dat").c_str());
    ASSERT_EQ(Run(std::string(kToRoute) + "wait 300\nexpect-reached 18\nscreenshot " + p18 +
                  "\nwait 1500\nexpect-chapter 21\ntouch 64 96\nwait 300\nscreenshot " + p21 +
                  "\nwait 6000\nexpect-chapter 21\nwait 12000\nexpect-chapter 16\nquit\n"),
              0)
        << output;
    const size_t active = Find("ChapterRouteProgress::ActiveChapter");
    ASSERT_NE(active, std::string::npos) << output;
    const size_t first = Find("[SHELL] status 19 0", active);
    const size_t planning = Find("[SHELL] status 6 1", active);
    const size_t done = Find("[SHELL] status 7 1", active);
    ASSERT_NE(first, std::string::npos) << output;
    ASSERT_NE(planning, std::string::npos) << output;
    ASSERT_NE(done, std::string::npos) << output;
    EXPECT_LT(first, planning);
    EXPECT_LT(planning, done);
    EXPECT_EQ(Count("[S4096] ROUTE PLANNING COMPLETION"), 1u);
    EXPECT_NE(Find("[ROUTE] summary option 0x1: "), std::string::npos);
    EXPECT_NE(Find("[ROUTE] countdown 0"), std::string::npos) << output;
    EXPECT_TRUE(platform::FileExists(root + "/Guide.dat"));
    ExpectGolden(p18, "route_progress");
    ExpectGolden(p21, "route_info");
}

// The scale popup (opened from the scale box once the map shows the start)
// pauses the countdown while it is up. It goes by itself after its 5 s, or
// at once with a touch beside it, and the map is drawn again where it was
// (the popup's dark ground gone); the countdown then runs down and guidance
// starts by itself.
TEST_F(RouteProgramTest, TheScalePopupGoesAndTheCountdownStartsGuidance) {
    const std::string toStart = std::string(kToRoute) + "wait 2000\nexpect-chapter 21\ntouch 185 28\nwait 1500\n";
    const std::string popupShown = "touch 700 92\nwait 300\nexpect-pixel 600 290 182839 8\n";
    const struct {
        const char* name;
        const char* close;
    } cases[] = {
        {"time-out", "wait 5500\n"},
        {"touch beside", "touch 300 420\nwait 300\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Run(toStart + popupShown + c.close + "expect-chapter 21\nexpect-pixel 600 290 F7EFEF 8\n" +
                      "wait 20000\nexpect-chapter 16\nquit\n"),
                  0)
            << output;
        EXPECT_NE(Find("[ROUTE] countdown 0"), std::string::npos) << output;
    }
}

// The whole route is fitted into the map the panels leave free: below the
// title bar and the route option's box, left of the summary panels, above
// the buttons. A tap on the map that does not drag it keeps the map where
// and as large as it was (the summary panels give way to the scale box).
TEST_F(RouteProgramTest, TheWholeRouteFitsTheFreeMapAndATapKeepsTheMap) {
    const std::string whole = dir.File("whole.ppm"), tapped = dir.File("tapped.ppm");
    ASSERT_EQ(Run(std::string(kToRoute) + "wait 2000\nexpect-chapter 21\nscreenshot " + whole +
                  "\ntouch 200 200\nwait 1500\nexpect-chapter 21\nscreenshot " + tapped + "\nquit\n"),
              0)
        << output;
    EXPECT_NE(Find("[ROUTE] whole route fitted into 132, 56 - 546, 426"), std::string::npos) << output;
    testsupport::PpmImage before, after;
    for (const auto& [file, image] : {std::pair{whole, &before}, std::pair{tapped, &after}}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(file, bytes)) << file;
        ASSERT_TRUE(testsupport::DecodePpm(bytes, image));
    }
    int same = 0, all = 0;
    for (int y = 130; y < 420; ++y) {
        for (int x = 0; x < 540; ++x) {
            ++all;
            const size_t at = (static_cast<size_t>(y) * before.width + x) * 3;
            bool equal = true;
            for (int k = 0; k < 3; ++k) equal = equal && std::abs(before.rgb[at + k] - after.rgb[at + k]) <= 8;
            if (equal) ++same;
        }
    }
    EXPECT_GT(same * 10, all * 9) << same << " of " << all << " pixels kept";
}

// Route option "all": four routes, planned once; the toggles and the
// comparison panel choose between them without planning again.
TEST_F(RouteProgramTest, OptionAllPlansFourRoutesTheTogglesSwitchBetween) {
    WriteUiSetting("eDefaultRouteOption", "5");
    const std::string p67 = dir.File("compare.ppm");
    ASSERT_EQ(Run(std::string(kToRoute) + "wait 2000\nexpect-chapter 21\n"
                                          "touch 64 156\nwait 600\n"
                                          "touch 55 452\nwait 300\nscreenshot " + p67 +
                  "\ntouch 513 80\nwait 600\nexpect-chapter 21\nquit\n"),
              0)
        << output;
    EXPECT_EQ(Count("[S4096] ROUTE PLANNING COMPLETION"), 4u) << output;
    EXPECT_EQ(Count("Slot) Success!!"), 4u) << "four routes gathered";
    const size_t first = Find("[ROUTE] summary option 0x1: ");
    const size_t second = Find("[ROUTE] summary option 0x2: ", first);
    const size_t fourth = Find("[ROUTE] summary option 0x4: ", second);
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_NE(second, std::string::npos) << output;
    EXPECT_NE(fourth, std::string::npos) << output;
    EXPECT_NE(Find("[ROUTE] comparison: 4 columns, chosen column 1"), std::string::npos) << output;
    ExpectGolden(p67, "route_compare");
}

// East of the district each route option takes a road of its own to the
// village hall 푸른마을회관 (found by the name search, route option "all",
// each toggle touched in turn). Worked by hand from the roads between the
// fork east of 누리5가 and the village: the main road north 10,166 m, the
// street 6,101 m, the expressway with its ramps 11,265 m, the street with
// the lane across its bend 5,299 m. The routes share what lies before and
// after, so each is longer than the shortest by its road's difference; only
// the expressway passes a toll gate. The comparison panel shows the four
// routes side by side, a road name too long for its column ending in "…".
TEST_F(RouteProgramTest, EachOptionTakesItsOwnRoadToTheVillageHall) {
    const struct {
        int option, toggleY, overShortestM;
        bool toll;
    } cases[] = {
        {0x1, 96, 10166 - 5299, false},
        {0x2, 156, 11265 - 5299, true},
        {0x4, 216, 6101 - 5299, false},
        {0x8, 276, 0, false},
    };
    WriteUiSetting("eDefaultRouteOption", "5");
    std::string script =
        "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\nevent 44\nwait 300\nexpect-chapter 40\n"
        "type ㅍㅜㄹㅡㄴㅁㅏㅇㅡㄹ\nwait 600\ntouch 170 140\nwait 900\ntouch 748 448\nwait 2000\nexpect-chapter 21\n";
    for (const auto& c : cases) script += "touch 64 " + std::to_string(c.toggleY) + "\nwait 600\n";
    const std::string p67 = dir.File("compare.ppm");
    ASSERT_EQ(Run(script + "touch 55 452\nwait 300\nscreenshot " + p67 + "\nquit\n"), 0) << output;
    int lengths[4] = {}, tolls[4] = {};
    for (int k = 0; k < 4; ++k) {
        char key[40];
        std::snprintf(key, sizeof key, "[ROUTE] summary option 0x%x: ", cases[k].option);
        const size_t at = output.rfind(key);
        ASSERT_NE(at, std::string::npos) << key << output;
        int seconds = 0;
        ASSERT_EQ(std::sscanf(output.c_str() + at + std::strlen(key), "%d m, %d s, toll %d", &lengths[k], &seconds,
                              &tolls[k]),
                  3);
    }
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(testing::Message() << "option " << cases[k].option);
        EXPECT_NEAR(lengths[k] - lengths[3], cases[k].overShortestM, 3);
        EXPECT_EQ(tolls[k] > 0, cases[k].toll) << tolls[k];
    }
    ExpectGolden(p67, "route_compare_east");
}

// A destination 20 km north of the district lies far from any road: the
// planner finds no road at the goal, the driver is told (message 144, a
// box that stays until its button is touched), planning ends with status 7
// and the drive screen comes back.
TEST_F(RouteProgramTest, ADestinationFarFromAnyRoadIsRefusedWithItsMessage) {
    double lon = 0, lat = 0;
    ASSERT_EQ(MapPointToNmea(MapPoint{66586673, 19660904 + 94000}, lon, lat), 1);
    char command[96];
    std::snprintf(command, sizeof command, "command 1025 position %.6f %.6f 먼곳\n", lon, lat);
    ASSERT_EQ(Run(std::string("wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\n") + command +
                  "wait 1800\nexpect-reached 18\n"
                  "touch 400 312\nwait 300\nexpect-chapter 16\nquit\n"),
              0)
        << output;
    EXPECT_NE(Find("[ROUTE] planning failed: error -625 (message 144)"), std::string::npos) << output;
    const size_t planning = Find("[SHELL] status 6 1");
    ASSERT_NE(planning, std::string::npos) << output;
    EXPECT_NE(Find("[SHELL] status 7 1", planning), std::string::npos) << output;
}

}  // namespace
