// The menu in the whole program, headless on the demo root: from the map
// screen into the main menu, on to the theme menu and back, out of the
// program by the exit question, and the sub-menu edited on chapter 121 as
// the drive screen's quick menu after a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_io.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

TEST(MenuRun, MapToMenuToThemeMenuAndBackThenExit) {
    testsupport::TempDir dir;
    const std::string root = dir.File("root");
    ASSERT_TRUE(navitest::CopyDemoRoot(root));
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
    ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"), "--script",
                                                   dir.File("script.txt"), "--trace", "2",
                                                   "--local-time", "2026-12-12T10:29"});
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

// The exit question is a message box in the running program: the script
// goes on inside it. "아니오" and the 5 s time-out leave the menu as it was;
// "예" ends the program, so the last step is never reached.
TEST(MenuRun, TheExitQuestionAsksAndOnlyYesEnds) {
    testsupport::TempDir dir;
    const std::string root = dir.File("root");
    ASSERT_TRUE(navitest::CopyDemoRoot(root));
    const std::string asked = dir.File("asked.ppm"), answered = dir.File("answered.ppm");
    // The box (480 x 240) is centred: "예" is at (310, 312), "아니오" at (490, 312).
    dir.Write("script.txt",
              "wait 1000\n"
              "touch 400 388\n"
              "wait 300\n"
              "event 14\n"
              "wait 300\n"
              "expect-chapter 6\n"
              "touch 748 442\n"
              "wait 300\n"
              "screenshot " + asked + "\n"
              "touch 490 312\n"
              "wait 300\n"
              "expect-chapter 6\n"
              "screenshot " + answered + "\n"
              "touch 748 442\n"
              "wait 6000\n"
              "expect-chapter 6\n"
              "touch 748 442\n"
              "wait 300\n"
              "touch 310 312\n"
              "wait 300\n"
              "expect-chapter 999\n");
    ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"), "--script",
                                                   dir.File("script.txt"), "--trace", "2",
                                                   "--local-time", "2026-12-12T10:29"});
    EXPECT_EQ(navi.Wait(), 0) << navi.Output();
    for (const auto& [path, name] : {std::pair{asked, "exit_question"}, std::pair{answered, "exit_question_no"}}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(path, bytes)) << navi.Output();
        testsupport::PpmImage image;
        ASSERT_TRUE(testsupport::DecodePpm(bytes, &image));
        const testsupport::GoldenResult golden = testsupport::CompareWithGolden(
            image, std::string("tests/screens/settings/golden/") + name + ".ppm", name);
        EXPECT_TRUE(golden.ok) << golden.message;
    }
}

// The sub-menu edited on chapter 121 is what the drive screen's quick menu
// offers after the program is started again. Board 39: the right list's
// select-all check at the top right, remove and add between the lists, the
// left list's third row (11010, the name search: group 6's two entries come
// first), save at the bottom right; the drive board's quick-menu button at
// the bottom left.
TEST(MenuRun, TheSubMenuEditedOn121IsTheQuickMenuAfterARestart) {
    testsupport::TempDir dir;
    const std::string root = dir.File("root");
    ASSERT_TRUE(navitest::CopyDemoRoot(root));
    const auto run = [&](const std::string& script) {
        dir.Write("script.txt", script);
        ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"),
                                                       "--script", dir.File("script.txt"), "--trace", "2"});
        EXPECT_EQ(navi.Wait(), 0) << navi.Output();
        return navi.Output();
    };
    const std::string toMap = "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\n";
    // The frequent destinations offered at the start close after 10 s.
    const std::string quickMenu = "wait 10000\ntouch 110 450\nwait 300\n";
    run(toMap + "event 14\nwait 300\nevent 118\nwait 300\nevent 119\nwait 300\nexpect-chapter 121\n"
                "touch 736 36\nwait 200\ntouch 404 262\nwait 200\ntouch 148 193\nwait 200\ntouch 404 162\n"
                "wait 200\ntouch 744 442\nwait 300\nexpect-chapter 120\nquit\n");
    const std::string after = run(toMap + quickMenu + "quit\n");
    EXPECT_NE(after.find("[POPUP] quick menu of chapter 16: 11010\n"), std::string::npos) << after;
}

}  // namespace
