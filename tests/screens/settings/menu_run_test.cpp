// The menu in the whole program, headless on the demo root: from the map
// screen into the main menu, on to the theme menu and back, and out of the
// program by the exit question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_io.h"
#include "support/cached_folder.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

bool WriteDemoRoot(const std::string& dir) {
    ChildProcess make(BuiltProgram("tools/make_demo_root"), {dir});
    if (make.Wait(600000) != 0) return false;
    ChildProcess fonts(BuiltProgram("tools/font_convert"), {"--demo", "/usr/share/fonts/truetype/nanum", dir + "/Font"});
    return fonts.Wait(600000) == 0;
}

TEST(MenuRun, MapToMenuToThemeMenuAndBackThenExit) {
    testsupport::TempDir dir;
    const std::string root = dir.File("root");
    {
        navitest::ProgramLock lock;
        ASSERT_TRUE(testsupport::CopyCachedFolder("demo-root", WriteDemoRoot, root));
    }
    const std::string shot = dir.File("theme.ppm");
    // Layout of board 35: tab 0's third entry (11030, the theme menu) is
    // button 24; board 67's back is at the bottom left; the exit button is
    // at the bottom right and the box's "예" left of its middle.
    dir.Write("script.txt",
              "wait 1000\n"
              "expect-chapter 3\n"
              "touch 400 388\n"
              "wait 300\n"
              "expect-chapter 16\n"
              "event 14\n"
              "wait 300\n"
              "expect-chapter 6\n"
              "touch 493 155\n"
              "wait 300\n"
              "expect-chapter 49\n"
              "screenshot " + shot + "\n"
              "touch 68 442\n"
              "wait 300\n"
              "expect-chapter 6\n"
              "touch 748 442\n"
              "wait 300\n"
              "touch 310 312\n"
              "wait 300\n"
              "wait 300\n");
    ChildProcess navi(BuiltProgram("shell/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"), "--script",
                                                   dir.File("script.txt"), "--trace", "2"});
    const int code = navi.Wait();
    EXPECT_EQ(code, 0) << navi.Output();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(shot, bytes)) << navi.Output();
    testsupport::PpmImage image;
    ASSERT_TRUE(testsupport::DecodePpm(bytes, &image));
    const testsupport::GoldenResult golden =
        testsupport::CompareWithGolden(image, "tests/screens/settings/golden/theme_menu_run.ppm", "theme_menu_run");
    EXPECT_TRUE(golden.ok) << golden.message;
}

}  // namespace
