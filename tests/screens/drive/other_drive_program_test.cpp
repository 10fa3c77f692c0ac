// The other drive screens in the whole program, headless on the demo root
// whose receiver is the recorded demo drive: from the drive screen to the
// eco screen and back; to the half-map screen (the window half as wide)
// and back (whole again); hidden while the guided route goes on (the drive
// service keeps running: the course progresses and the client window gets
// the turn and the speed) and shown again; and a route simulated to its
// destination from the eco screen's simulation panel. Goldens: a pixel
// differs when a channel is off by more than 8, at most 0.5 % may.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapdb/mgr_map.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "settings/course_current.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/screens/drive/drive_course_fixture.h"
#include "tests/shell/link_fixture.h"
#include "tests/shell/navi_process.h"
#include "tools/writers/nmea_drive_writer.h"
#include "tools/writers/route_fixture.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

// From the start notice to the drive screen; a touch beside the frequent
// destinations closes them.
constexpr const char* kToDriveScreen =
    "wait 1000\n"
    "expect-chapter 3\n"
    "touch 400 388\n"
    "wait 300\n"
    "expect-chapter 16\n"
    "touch 100 200\n"
    "wait 2000\n";

class OtherDriveProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.File("root");
        ASSERT_TRUE(navitest::CopyDemoRoot(root));
    }
    std::vector<std::string> NaviArgs() {
        return {"--root", root, "--headless", "--ipc", dir.File("ipc"), "--script", dir.File("script.txt"),
                "--trace", "3", "--local-time", "2026-12-12T14:30"};
    }
    int Run(const std::string& script) {
        dir.Write("script.txt", script);
        ChildProcess navi(BuiltProgram("program/navi"), NaviArgs());
        const int code = navi.Wait();
        output = navi.Output();
        return code;
    }
    // The first frame after the screen's activation was announced to the
    // other programs (status 19) before the next screen came.
    bool FirstFrameAnnounced(const std::string& activation) const {
        const size_t at = output.find(activation);
        if (at == std::string::npos) return false;
        const size_t status = output.find("[SHELL] status 19 0", at);
        const size_t next = output.find("Drive::ActiveChapter", at + activation.size());
        return status != std::string::npos && status < next;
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
    // The demo root's saved route guided while the car drives it at 90 km/h
    // (as the drive screen's own run does).
    void GuideTheDemoRoute() {
        CMgrMap map;
        ASSERT_EQ(map.Open(root), 1);
        writers::DriveOptions options = writers::DemoDriveOptions();
        options.speedKmh = 90;
        const std::vector<writers::DriveFix> drive = writers::PlanDrive(map, writers::DemoRouteLinks(), options);
        map.Close();
        ASSERT_FALSE(drive.empty());
        ASSERT_TRUE(platform::AtomicReplaceFile(platform::ResolveUnder(root, writers::kDemoDriveFile),
                                                writers::FormatNmeaDrive(drive, options)));
        ASSERT_TRUE(drivetest::SaveCourseOfDrive(root, drive));
    }

    testsupport::TempDir dir;
    std::string root;
    std::string output;
};

// Drive screen -> eco screen (event 32) -> back (34); -> half-map screen
// (30): the window is 400 wide, and back (22): 800 again.
TEST_F(OtherDriveProgramTest, TheEcoAndHalfMapScreensAndBack) {
    const std::string eco = dir.File("eco.ppm"), half = dir.File("half.ppm"), back = dir.File("back.ppm");
    const int code = Run(std::string(kToDriveScreen) +
                         "event 32\n"
                         "wait 2000\n"
                         "expect-chapter 33\n"
                         "screenshot " + eco + "\n"
                         // The panel's full-map button.
                         "touch 470 448\n"
                         "wait 1000\n"
                         "expect-chapter 16\n"
                         "event 30\n"
                         "wait 2000\n"
                         "expect-chapter 31\n"
                         "expect-window 400 480\n"
                         "screenshot " + half + "\n"
                         "event 22\n"
                         "wait 2000\n"
                         "expect-chapter 16\n"
                         "expect-window 800 480\n"
                         "screenshot " + back + "\n"
                         "quit\n");
    ASSERT_EQ(code, 0) << output;
    EXPECT_EQ(Count("ChapterEcoDrive::ActiveChapter"), 1u);
    EXPECT_EQ(Count("ChapterHalfDrive::DeActiveChapter"), 1u);
    EXPECT_TRUE(FirstFrameAnnounced("ChapterEcoDrive::ActiveChapter")) << output;
    EXPECT_TRUE(FirstFrameAnnounced("ChapterHalfDrive::ActiveChapter")) << output;
    ExpectGolden(eco, "eco_drive");
    ExpectGolden(half, "half_drive");
    testsupport::PpmImage picture;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(back, bytes));
    ASSERT_TRUE(testsupport::DecodePpm(bytes, &picture));
    EXPECT_EQ(picture.width, 800) << "the whole window again";
}

// Hidden while the demo route is guided: the window is hidden, the drive
// service runs on (the course goes on: the screen shown again is further
// along), and the client window gets the turn image (client message 100)
// and the speed (102), which only the hidden screen sends.
TEST_F(OtherDriveProgramTest, HiddenTheRouteGoesOnAndTheClientGetsTheTurnAndSpeed) {
    GuideTheDemoRoute();
    const std::string folder = dir.File("ipc/navi-windows");
    linktest::ToolProcess peer("navi_peer", {"--folder", folder, "--listen-ms", "-1"});
    ASSERT_TRUE(peer.WaitSaw("\"listening\""));
    const std::string report = peer.Report();
    const size_t at = report.find("\"handle\":\"");
    ASSERT_NE(at, std::string::npos) << report;
    const uint32_t handle = static_cast<uint32_t>(std::stoul(report.substr(at + 10, 8), nullptr, 16));
    const std::string before = dir.File("before.ppm"), after = dir.File("after.ppm");
    const int code = Run(std::string(kToDriveScreen) +
                         "command 1007 " + std::to_string(handle) + "\n"
                         "wait 3000\n"
                         "screenshot " + before + "\n"
                         "event 31\n"
                         "wait 1000\n"
                         "expect-chapter 32\n"
                         "expect-shown 0\n"
                         "wait 20000\n"
                         "expect-shown 0\n"
                         "event 22\n"
                         "wait 1000\n"
                         "expect-chapter 16\n"
                         "expect-shown 1\n"
                         "wait 2000\n"
                         "screenshot " + after + "\n"
                         "quit\n");
    ASSERT_EQ(code, 0) << output;
    EXPECT_EQ(Count("ChapterHideDrive::ActiveChapter"), 1u);
    EXPECT_TRUE(peer.WaitSaw("\"wParam\":100,")) << peer.Report();
    EXPECT_TRUE(peer.WaitSaw("\"wParam\":102,")) << peer.Report();
    ExpectGolden(before, "hide_before");
    ExpectGolden(after, "hide_after");
}

// From the eco screen the guided route is simulated (route information,
// then its drive button's event 94 makes chapter 96): the simulation starts
// with its prompt, the panel's faster button steps the speed up to 800 km/h,
// and the car drives the route to its destination with the turn prompts on
// the way and the destination's announcement (the simulator then starts the
// route again, as designed).
TEST_F(OtherDriveProgramTest, ARouteSimulatedToItsDestinationFromThePanel) {
    GuideTheDemoRoute();
    const std::string start = dir.File("sim_start.ppm"), end = dir.File("sim_end.ppm");
    const int code = Run(std::string(kToDriveScreen) +
                         "event 32\n"
                         "wait 2000\n"
                         "expect-chapter 33\n"
                         "event 33\n"
                         "wait 3000\n"
                         "expect-chapter 21\n"
                         "event 94\n"
                         "wait 2000\n"
                         "expect-chapter 96\n"
                         "screenshot " + start + "\n"
                         // Faster three times: 200, 400, then 800 km/h.
                         "touch 236 340\n"
                         "wait 500\n"
                         "touch 236 340\n"
                         "wait 500\n"
                         "touch 236 340\n"
                         "wait 15000\n"
                         "screenshot " + end + "\n"
                         "wait 30000\n"
                         "quit\n");
    ASSERT_EQ(code, 0) << output;
    const size_t started = output.find("[SIM] simulation started at 100 km/h");
    ASSERT_NE(started, std::string::npos) << output;
    // The simulated drive's prompts: the turns on the way, then the
    // destination's announcement (turn code 318).
    const size_t turn = output.find("RouteGuide Play ==>", started);
    EXPECT_NE(turn, std::string::npos) << output;
    EXPECT_NE(output.find("TurnCode : 318", turn), std::string::npos) << output;
    ExpectGolden(start, "sim_start");
    ExpectGolden(end, "sim_end");
}


// The eco screen's map and remote keys: a touch on its map opens the
// map-move screen at that point (back returns to the eco screen); the
// office key (other programs' command 1005) plans the way to the
// registered office from the eco screen.
TEST_F(OtherDriveProgramTest, TheEcoMapOpensTheMapMoveAndTheOfficeKeyRoutesThere) {
    const int code = Run(std::string(kToDriveScreen) +
                         "event 32\n"
                         "wait 2000\n"
                         "expect-chapter 33\n"
                         "touch 200 240\n"
                         "wait 1500\n"
                         "expect-chapter 19\n"
                         "touch 46 446\n"
                         "wait 2000\n"
                         "expect-chapter 33\n"
                         "command 1005\n"
                         "wait 3000\n"
                         "quit\n");
    ASSERT_EQ(code, 0) << output;
    EXPECT_EQ(Count("ChapterMapMove::ActiveChapter"), 1u) << output;
    EXPECT_EQ(Count("chapter 18 shown"), 1u) << "the way to the office: " << output;
}

}  // namespace
