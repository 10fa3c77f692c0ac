// A settings page in the whole program, headless on the demo root: from the
// map into the car-type page by its menu event, a type chosen and applied
// (the key in "\UISetting.ust"), then chosen again and left by back (the
// file unchanged byte for byte); the speed-alarm page's reset question
// answered by touches on the box.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

std::string FindFile(const std::string& root, const std::string& name) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().filename() == name) return entry.path().string();
    return {};
}

std::string Bytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    platform::ReadWholeFile(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

int RunScript(testsupport::TempDir& dir, const std::string& root, const std::string& steps, std::string* output) {
    dir.Write("script.txt", "wait 1000\nexpect-chapter 3\ntouch 400 388\nwait 300\nexpect-chapter 16\n" + steps);
    ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"), "--script",
                                                   dir.File("script.txt"), "--trace", "2"});
    const int code = navi.Wait();
    *output = navi.Output();
    return code;
}

TEST(SettingPagesRun, CarTypeAppliedAndLeftByBack) {
    testsupport::TempDir dir;
    const std::string root = dir.File("root");
    ASSERT_TRUE(navitest::CopyDemoRoot(root));
    // Board 194: "6종 차량" is the third of the second row, apply at the
    // bottom right, back at the bottom left.
    std::string output;
    ASSERT_EQ(RunScript(dir, root,
                        "event 125\nwait 300\nexpect-chapter 127\n"
                        "touch 638 148\nwait 150\ntouch 724 446\nwait 300\nexpect-chapter 16\nquit\n",
                        &output),
              0)
        << output;
    const std::string file = FindFile(root, "UISetting.ust");
    ASSERT_FALSE(file.empty());
    const std::string applied = Bytes(file);
    EXPECT_NE(applied.find("eCarType|"), std::string::npos);
    EXPECT_NE(applied.find("eCarType|1=6\r\n"), std::string::npos) << applied.substr(applied.find("eCarType|"), 20);
    // "2종 차량", then back: nothing written.
    ASSERT_EQ(RunScript(dir, root,
                        "event 125\nwait 300\nexpect-chapter 127\n"
                        "touch 386 92\nwait 150\ntouch 68 446\nwait 300\nexpect-chapter 16\nquit\n",
                        &output),
              0)
        << output;
    EXPECT_EQ(Bytes(file), applied);
}

// The voice page (event 104), its speed-alarm button (control 24 of board
// 20) into board 17: off (control 18), limit 5 (control 23), then reset
// (control 6) and apply (control 7). The question box is centred: "예" at
// (310, 312), "아니오" at (490, 312).
TEST(SettingPagesRun, SpeedAlarmResetAskedAndAnsweredByTouch) {
    testsupport::TempDir dir;
    const std::string root = dir.File("root");
    ASSERT_TRUE(navitest::CopyDemoRoot(root));
    const std::string toPage = "event 104\nwait 300\nexpect-chapter 106\ntouch 386 148\nwait 300\nexpect-chapter 111\n";
    const std::string offAndFive = "touch 411 92\nwait 150\ntouch 411 204\nwait 150\n";
    const std::string reset = "touch 596 446\nwait 300\n";
    const std::string apply = "touch 724 446\nwait 300\n";
    struct Case {
        const char* name;
        const char* answer;
        const char* on;
        const char* limit;
    };
    const Case cases[] = {
        {"아니오 keeps the choices", "touch 490 312\nwait 300\n", "bSpeedOverAlram|1=0\r\n", "ySpeedOverAlramLimit|1=5\r\n"},
        {"예 puts the defaults back", "touch 310 312\nwait 300\n", "bSpeedOverAlram|1=1\r\n", "ySpeedOverAlramLimit|1=0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        ASSERT_EQ(RunScript(dir, root, toPage + offAndFive + reset + c.answer + apply + "quit\n", &output), 0) << output;
        const std::string stored = Bytes(FindFile(root, "UISetting.ust"));
        EXPECT_NE(stored.find(c.on), std::string::npos) << output;
        EXPECT_NE(stored.find(c.limit), std::string::npos);
    }
}

}  // namespace
