// The full-map drive screen with the program's real threads, run in this
// process so that the thread checker sees every one of them: the draw
// module's thread drawing the frames, the guidance module's thread and the
// positioning threads replaying the recorded drive along a resumed guided
// route, the route and search modules beside them, and the main thread
// composing the screen over a few hundred ticks. The run ends normally on
// the drive screen.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "tests/screens/drive/drive_program_root.h"

namespace {

TEST(DriveThreadsProgramTest, TheDriveScreenOverAReplayedGuidedDriveWithEveryThreadRunning) {
    testsupport::TempDir dir;
    const std::string root = dir.File("root");
    std::string error;
    ASSERT_TRUE(drivetest::WriteDriveProgramRoot(root, &error)) << error;
    // The receiver's log drives the demo route at 60 km/h, whose saved
    // route and course the program resumes at start.
    const std::vector<uint32_t> links = writers::DemoRouteLinks();
    ASSERT_TRUE(drivetest::GuideRouteWhileDriving(root, links, links, 60, &error)) << error;
    drivetest::RegisterProgramScreens();
    // 60 s of the script's clock on the drive screen: some 400 updates of
    // the screen with a frame, guidance and a fix every second.
    dir.Write("script.txt",
              "wait 1000\n"
              "expect-chapter 3\n"
              "touch 400 388\n"
              "wait 300\n"
              "expect-chapter 16\n"
              "touch 100 200\n"
              "wait 60000\n"
              "expect-chapter 16\n"
              "quit\n");
    NaviOptions options;
    options.dataRoot = root;
    options.ipcFolder = dir.File("ipc");
    options.headless = true;
    options.scriptPath = dir.File("script.txt");
    options.traceLevel = 2;
    options.localTime = "2026-12-12T14:30";
    EXPECT_EQ(RunNavi(options), 0);
}

}  // namespace
