// A settings page in the whole program, headless on the demo root: from the
// map into the car-type page by its menu event, a type chosen and applied
// (the key in "\UISetting.ust"), then chosen again and left by back (the
// file unchanged byte for byte).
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
    ChildProcess navi(BuiltProgram("shell/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"), "--script",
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

}  // namespace
