#pragma once
// A whole-program run on a copy of the demo data root: a script played
// headless, the program's trace kept, its screenshots compared with the
// goldens of one folder (a pixel differs when a channel is off by more
// than 8, at most 0.5 % may).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/file_io.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"

namespace navitest {

class ProgramRunFixture : public ::testing::Test {
protected:
    // goldenFolder: relative to the source tree, e.g. "tests/screens/settings/golden".
    explicit ProgramRunFixture(std::string goldenFolder) : m_goldenFolder(std::move(goldenFolder)) {}

    void SetUp() override {
        root = dir.File("root");
        ASSERT_TRUE(CopyDemoRoot(root));
    }
    // Plays script, then quits; returns the program's exit code.
    int Run(const std::string& script) {
        dir.Write("script.txt", script + "quit\n");
        ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"),
                                                       "--script", dir.File("script.txt"), "--trace", "2"});
        const int code = navi.Wait();
        output = navi.Output();
        return code;
    }
    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
    // The script step that takes the screenshot ExpectGolden(name) reads.
    std::string Shot(const std::string& name) { return "screenshot " + dir.File(name + ".ppm") + "\n"; }
    void ExpectGolden(const std::string& name) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(dir.File(name + ".ppm"), bytes)) << name;
        testsupport::PpmImage image;
        ASSERT_TRUE(testsupport::DecodePpm(bytes, &image));
        const testsupport::GoldenResult result =
            testsupport::CompareWithGolden(image, m_goldenFolder + "/" + name + ".ppm", name);
        EXPECT_TRUE(result.ok) << result.message;
    }

    testsupport::TempDir dir;
    std::string root;
    std::string output;

private:
    std::string m_goldenFolder;
};

}  // namespace navitest
