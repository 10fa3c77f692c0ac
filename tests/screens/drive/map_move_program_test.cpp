// The map-move screen in the whole program, headless on the demo root: a
// touch on the drive screen's map opens it at the touched point, a drag
// moves the centre, the destination button puts the centre into the course
// (near a road) or refuses it with the no-road notice (a field far from
// the district); a route question that runs out its time starts nothing;
// browsing returns to the current position after 10 s
// without a touch while the car drives at 15 km/h or more. Goldens: a pixel
// differs when a channel is off by more than 8, at most 0.5 % may.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

// From the start notice to the drive screen, then a touch on the map once
// the frequent destinations shown at the start (10 s) have closed.
const char kToMapMove[] =
    "wait 1000\n"
    "expect-chapter 3\n"
    "touch 400 388\n"
    "wait 2500\n"
    "expect-chapter 16\n"
    "wait 9500\n"
    "touch 300 260\n"
    "wait 1500\n"
    "expect-chapter 19\n";

class MapMoveProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.File("root");
        ASSERT_TRUE(navitest::CopyDemoRoot(root));
    }
    int Run(const std::string& script) {
        dir.Write("script.txt", script);
        ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"),
                                                       "--script", dir.File("script.txt"), "--trace", "3",
                                                       "--local-time", "2026-12-12T14:30"});
        const int code = navi.Wait();
        output = navi.Output();
        return code;
    }
    size_t Count(const std::string& text) const {
        size_t n = 0;
        for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
        return n;
    }
    void ExpectGolden(const std::string& shot, const std::string& name) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(shot, bytes)) << shot;
        testsupport::PpmImage image;
        ASSERT_TRUE(testsupport::DecodePpm(bytes, &image));
        const testsupport::GoldenResult golden =
            testsupport::CompareWithGolden(image, "tests/screens/drive/golden/" + name + ".ppm", name);
        EXPECT_TRUE(golden.ok) << golden.message;
    }

    testsupport::TempDir dir;
    std::string root;
    std::string output;
};

TEST_F(MapMoveProgramTest, ADraggedMapPutsItsCentreIntoTheCourseAsDestination) {
    const std::string opened = dir.File("map_move_opened.ppm");
    const std::string dragged = dir.File("map_move_dragged.ppm");
    const int code = Run(std::string(kToMapMove) +
                         "screenshot " + opened + "\n"
                         "drag 400 240 340 200 300\n"
                         "wait 1500\n"
                         "screenshot " + dragged + "\n"
                         "touch 608 446\n"
                         "wait 600\n"
                         "expect-chapter 19\n"
                         "quit\n");
    ASSERT_EQ(code, 0) << output;
    EXPECT_EQ(Count("[MAPMOVE] course point for slot 17"), 1u) << output;
    ExpectGolden(opened, "map_move_opened");
    ExpectGolden(dragged, "map_move_dragged");
}

TEST_F(MapMoveProgramTest, APointFarFromEveryRoadIsRefusedWithTheNoRoadNotice) {
    // Five steps to the wider views in the zoom popup, then four drags take
    // the centre some 12 km from the district.
    std::string script = std::string(kToMapMove) + "touch 700 36\nwait 500\n";
    for (int i = 0; i < 5; ++i) script += "touch 484 176\nwait 500\n";
    const std::string far = dir.File("map_move_far.ppm");
    script += "wait 5000\n"
              "drag 600 350 200 100 300\nwait 1500\n"
              "drag 600 350 200 100 300\nwait 1500\n"
              "drag 600 350 200 100 300\nwait 1500\n"
              "drag 600 350 200 100 300\n"
              "wait 1500\n"
              "screenshot " + far + "\n"
              "touch 608 446\n"
              "wait 600\n"
              "expect-chapter 19\n"
              "quit\n";
    ASSERT_EQ(Run(script), 0) << output;
    EXPECT_EQ(Count("refused for slot 17 (text 187)"), 1u) << output;
    EXPECT_EQ(Count("[MAPMOVE] course point for slot"), 0u);
    ExpectGolden(far, "map_move_far");
}

TEST_F(MapMoveProgramTest, BrowsingReturnsToTheCurrentPositionAfterTenSecondsAtSpeed) {
    const int code = Run(std::string(kToMapMove) +
                         "wait 5000\n"
                         "expect-chapter 19\n"
                         "wait 7000\n"
                         "expect-chapter 16\n"
                         "quit\n");
    ASSERT_EQ(code, 0) << output;
    EXPECT_EQ(Count("back to the current position"), 1u) << output;
}

TEST_F(MapMoveProgramTest, TheFrequentDestinationsShowAtStartAndTheStatusPanelOpensTheViewAndZoomPopups) {
    const std::string repeat = dir.File("drive_repeat_dest_popup.ppm");
    const std::string view = dir.File("drive_view_popups.ppm");
    const std::string zoom = dir.File("drive_zoom_popup.ppm");
    const int code = Run("wait 1000\n"
                         "touch 400 388\n"
                         "wait 2500\n"
                         "expect-chapter 16\n"
                         "screenshot " + repeat + "\n"
                         "wait 9500\n"
                         "touch 642 38\n"
                         "wait 300\n"
                         "screenshot " + view + "\n"
                         "wait 6500\n"
                         "touch 702 38\n"
                         "wait 300\n"
                         "screenshot " + zoom + "\n"
                         "wait 5500\n"
                         "expect-chapter 16\n"
                         "quit\n");
    ASSERT_EQ(code, 0) << output;
    ExpectGolden(repeat, "drive_repeat_dest_popup");
    ExpectGolden(view, "drive_view_popups");
    ExpectGolden(zoom, "drive_zoom_popup");
}

TEST_F(MapMoveProgramTest, ARouteQuestionThatTimesOutKeepsTheViaPointAndStartsNothing) {
    // A destination, then a via point, then the route button: the question
    // whether to pass the via point runs out its time; the course keeps the
    // via point and no planning starts.
    const int code = Run(std::string(kToMapMove) +
                         "touch 608 446\nwait 600\n"
                         "drag 400 240 340 200 300\nwait 1500\n"
                         "touch 482 446\nwait 600\n"
                         "touch 734 446\nwait 600\n"
                         "wait 6000\n"
                         "expect-chapter 19\n"
                         "quit\n");
    ASSERT_EQ(code, 0) << output;
    EXPECT_EQ(Count("[MAPMOVE] course point for slot 0"), 1u) << output;
    EXPECT_EQ(Count("[MAPMOVE] question 127 answered 0x1000"), 1u) << output;
    EXPECT_EQ(Count("chapter 18 shown"), 0u) << "no planning on a time-out";
}

TEST_F(MapMoveProgramTest, TheStatusStripOpensTheQuickMenuTheVolumePopupAndTheLauncher) {
    // The volume popup opens only with the system setting "SNDBRI".
    {
        std::ofstream ini(root + "/App/System.ini", std::ios::app | std::ios::binary);
        ini << "SNDBRI|1=1\r\n";
    }
    const std::string quick = dir.File("drive_quick_menu.ppm");
    const std::string volume = dir.File("drive_volume_popup.ppm");
    const std::string launcher = dir.File("drive_launcher.ppm");
    const int code = Run("wait 1000\n"
                         "touch 400 388\n"
                         "wait 2500\n"
                         "expect-chapter 16\n"
                         "wait 9500\n"
                         "touch 110 450\n"
                         "wait 300\n"
                         "screenshot " + quick + "\n"
                         "wait 5500\n"
                         "touch 740 450\n"
                         "wait 300\n"
                         "screenshot " + volume + "\n"
                         "wait 5500\n"
                         // The demo root registers two programs.
                         "touch 700 140\n"
                         "wait 300\n"
                         "screenshot " + launcher + "\n"
                         "wait 5500\n"
                         "expect-chapter 16\n"
                         "quit\n");
    ASSERT_EQ(code, 0) << output;
    ExpectGolden(quick, "drive_quick_menu");
    ExpectGolden(volume, "drive_volume_popup");
    ExpectGolden(launcher, "drive_launcher");
}

// The shopping mall 누리몰, found by the name search and shown on the map:
// the building under the centre is the mall, its panel lists its floors
// (white behind the list, where the mall's grey roof lies without it), and
// its button opens the mall's facilities.
TEST_F(MapMoveProgramTest, TheBuildingUnderTheCentreListsItsFloorsAndOpensItsFacilities) {
    const int code = Run("wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\n"
                         "event 44\nwait 300\nexpect-chapter 40\ntype ㄴㄹㅁ\nwait 600\n"
                         "touch 170 140\nwait 900\n"   // the first row: 누리몰
                         "touch 640 448\nwait 1500\n"  // show on the map
                         "expect-chapter 19\n"
                         "expect-pixel 580 300 FFFFFF 8\n"
                         "touch 736 296\nwait 600\n"   // the panel's button
                         "expect-chapter 36\n"
                         "quit\n");
    ASSERT_EQ(code, 0) << output;
    EXPECT_EQ(Count("[BUILDING] keyword \"\" category 0 order 0: 19 facilities"), 1u) << output;
}

}  // namespace
