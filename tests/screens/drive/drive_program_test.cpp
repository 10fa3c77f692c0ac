// The full-map drive screen in the whole program, headless on the demo root
// whose receiver is the recorded demo drive: the map follows the car at
// fixed script times (goldens: a pixel differs when a channel is off by
// more than 8, at most 0.5 % of the pixels may), the car mark sits at the
// matched position's pixel of the frame, green with the drive's valid fix,
// and status 19 is broadcast once, on the first frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <string>
#include <vector>

#include "mapdb/mgr_map.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "settings/course_current.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"
#include "tools/writers/demo_drives.h"
#include "tools/writers/nmea_drive_writer.h"
#include "tools/writers/route_fixture.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

class DriveProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.File("root");
        ASSERT_TRUE(navitest::CopyDemoRoot(root));
    }
    // Every run starts at the same time of day: the status strip shows the clock.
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

    // The root guides a route of these links at start (its saved route and
    // the course from the route's start to its end) while the receiver's log
    // drives it at a steady speed.
    void GuideRouteInRoot(const std::vector<uint32_t>& links, int32_t speedKmh, const std::u16string& goalName,
                          bool writeRoute) {
        CMgrMap map;
        ASSERT_EQ(map.Open(root), 1);
        writers::DriveOptions options = writers::DemoDriveOptions();
        options.speedKmh = speedKmh;
        const std::vector<writers::DriveFix> drive = writers::PlanDrive(map, links, options);
        map.Close();
        ASSERT_FALSE(drive.empty());
        ASSERT_TRUE(platform::AtomicReplaceFile(platform::ResolveUnder(root, writers::kDemoDriveFile),
                                                writers::FormatNmeaDrive(drive, options)));
        if (writeRoute) {
            std::string error;
            ASSERT_TRUE(writers::WriteGuideDat(root, links, &error)) << error;
        }
        CMgrConfigUIInfoCourseCurrent course;
        _tagUISTRUCT_COURSEPOS start, goal;
        start.PosInfo.wcPosition = drive.front().truth;
        goal.PosInfo.wcPosition = drive.back().truth;
        const std::u16string startName = u"출발지";
        std::copy(startName.begin(), startName.end(), start.PosInfo.szName);
        std::copy(goalName.begin(), goalName.end(), goal.PosInfo.szName);
        course.SetStartPoint(start, 1);
        course.SetDestination(goal);
        const std::string file = platform::ResolveUnder(root, "CourseCurrent.idt");
        ASSERT_EQ(course.Save(std::u16string(file.begin(), file.end()).c_str()), 1);
    }

    testsupport::TempDir dir;
    std::string root;
    std::string output;
};

// The car mark's first triangle (left of the tip) and second triangle
// (right of it) around the car's pixel (400, 360): the frame puts the car
// at half the width and three quarters of the height, heading up. The
// drive's fixes are at 10 o'clock local time, so the frames are asked by
// day. (The night flag of the request does not change the map's colours:
// the colour set is the driver's "eMapColor".) The frequent destinations
// shown at the start lie over the car: a touch beside them closes them.
TEST_F(DriveProgramTest, TheMapFollowsTheRecordedDriveWithTheCarMarkOnTheMatchedPosition) {
    for (const char* mode : {"day"}) {
        const std::string first = dir.File(std::string("drive_") + mode + "_2s.ppm");
        const std::string later = dir.File(std::string("drive_") + mode + "_7s.ppm");
        const int code = Run("wait 1000\n"
                             "expect-chapter 3\n"
                             "touch 400 388\n"
                             "wait 300\n"
                             "expect-chapter 16\n"
                             "touch 100 200\n"
                             "wait 2000\n"
                             "expect-pixel 396 355 5ADE64 8\n"
                             "expect-pixel 404 355 03860C 8\n"
                             "screenshot " + first + "\n"
                             "wait 5000\n"
                             "expect-pixel 396 355 5ADE64 8\n"
                             "screenshot " + later + "\n"
                             "quit\n");
        ASSERT_EQ(code, 0) << output;
        EXPECT_EQ(Count("[SHELL] status 19 0"), 1u) << "status 19 once, on the first frame";
        ExpectGolden(first, std::string("drive_") + mode + "_2s");
        ExpectGolden(later, std::string("drive_") + mode + "_7s");
    }
}

// The demo root's saved route guided while the car drives it: the course
// of that route (its start at the south-west corner, its destination at
// the north-east) is stored, and the receiver's log becomes a drive along
// the route at 90 km/h, so the program resumes guidance at start and the
// parts over the map follow it. At fixed times: the first turn (left,
// north) with its distance and the destination box, the turn after it once
// the car is on the second avenue, and the last stretch to the destination.
// A touch beside the frequent destinations shown at the start closes them.
TEST_F(DriveProgramTest, TheGuidedDemoRouteShowsItsTurnsAndTheDestinationBox) {
    GuideRouteInRoot(writers::DemoRouteLinks(), 90, u"한빛타워", false);
    const std::string shots[] = {dir.File("route_10s.ppm"), dir.File("route_30s.ppm"), dir.File("route_75s.ppm")};
    const int code = Run("wait 1000\n"
                         "expect-chapter 3\n"
                         "touch 400 388\n"
                         "wait 300\n"
                         "expect-chapter 16\n"
                         "touch 100 200\n"
                         "wait 9000\n"
                         "screenshot " + shots[0] + "\n"
                         "wait 20000\n"
                         "screenshot " + shots[1] + "\n"
                         "wait 45000\n"
                         "screenshot " + shots[2] + "\n"
                         "quit\n");
    ASSERT_EQ(code, 0) << output;
    EXPECT_EQ(Count("[STARTUP] saved route resumed"), 1u) << output;
    ExpectGolden(shots[0], "route_10s");
    ExpectGolden(shots[1], "route_30s");
    ExpectGolden(shots[2], "route_75s");
}

// The voice drive onto the expressway guided in the program: west on the
// expressway from beyond 하늘IC at 100 km/h (tools/writers/demo_drives.h),
// past the rest area 푸른휴게소 (2832 m on), the speed camera of 100 km/h
// in the middle of each expressway link, the section-control pair (its
// start about 3540 m on, its end about 6380 m on), out at 별빛IC (about
// 7080 m) onto the ramp with its camera of 50 km/h and through the toll
// gate 푸른요금소 (1100 won) to the goal on 별빛길. At fixed times:
//   22 s (about 600 m): the camera ahead with its limit, the highway panel
//     with the rest area and its services and the exit after it;
//   144 s (about 4000 m): the section gauge between the section cameras;
//   244 s (about 6800 m): the junction picture of the exit 별빛IC with its
//     distance bar;
//   270 s (about 7500 m): on the ramp, the toll gate ahead with its price
//     on the road line, the ramp's camera of 50 km/h and the over-speed
//     warning.
// The destination box shows throughout.
TEST_F(DriveProgramTest, TheExpresswayDriveShowsCamerasTheSectionTheTollGateAndTheRestArea) {
    std::vector<uint32_t> links;
    for (int32_t id : writers::DemoDriveExpressway().links) links.push_back(static_cast<uint32_t>(id));
    GuideRouteInRoot(links, 100, u"별빛마을", true);
    const std::string shots[] = {dir.File("expressway_22s.ppm"), dir.File("expressway_144s.ppm"),
                                 dir.File("expressway_270s.ppm"), dir.File("expressway_244s.ppm")};
    const int code = Run("wait 1000\n"
                         "expect-chapter 3\n"
                         "touch 400 388\n"
                         "wait 300\n"
                         "expect-chapter 16\n"
                         "touch 100 200\n"
                         "wait 20700\n"
                         "screenshot " + shots[0] + "\n"
                         "wait 122000\n"
                         "screenshot " + shots[1] + "\n"
                         "wait 100000\n"
                         "screenshot " + shots[3] + "\n"
                         "wait 26000\n"
                         "screenshot " + shots[2] + "\n"
                         "quit\n");
    ASSERT_EQ(code, 0) << output;
    EXPECT_EQ(Count("[STARTUP] saved route resumed"), 1u) << output;
    ExpectGolden(shots[0], "expressway_22s");
    ExpectGolden(shots[1], "expressway_144s");
    ExpectGolden(shots[2], "expressway_270s");
    // About 300 m before 별빛IC: the exit's junction picture over the left
    // view with its distance bar.
    ExpectGolden(shots[3], "expressway_244s");
}

// The remote control's keys on the drive screen (as other programs' commands
// 1012, 1002, 1013 and 1004): the next view layout and a zoom step saved in
// the map settings, the route information key without guidance doing
// nothing, and the home key routing to the registered home.
TEST_F(DriveProgramTest, RemoteControlKeysChangeTheViewAndRouteHome) {
    const std::string settings = root + "/User/Navi/Config/MapSetting.ust";
    auto value = [&](const std::string& key) {
        std::ifstream in(settings, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = text.find("\n" + key + "|1=");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size() + 4);
    };
    // The demo root starts with the program's map settings: one view drawn
    // with the right view's settings, in map mode 1, at level 12. The
    // layout cycle's row "one right view in mode 1" turns the right view to
    // mode 2, and the zoom keys serve that view.
    ASSERT_EQ(value("eMapScreenMode"), -1) << "no map settings saved yet";
    const int zoom = 12;
    const int code = Run("wait 1000\n"
                         "touch 400 388\n"
                         "wait 2500\n"
                         "expect-chapter 16\n"
                         "wait 9500\n"
                         "command 1012\nwait 500\n"
                         "command 1002\nwait 500\n"
                         "command 1013\nwait 500\n"
                         "expect-chapter 16\n"
                         "command 1004\nwait 3000\n"
                         "quit\n");
    ASSERT_EQ(code, 0) << output;
    EXPECT_EQ(value("eMapScreenMode"), 3);
    EXPECT_EQ(value("eLeftMapMode"), 1);
    EXPECT_EQ(value("eRightMapMode"), 2);
    EXPECT_EQ(value("eRightZoomLevel"), zoom - 1);
    EXPECT_EQ(Count("chapter 18 shown"), 1u) << "the home key plans the way home";
}

}  // namespace
