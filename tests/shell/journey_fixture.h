#pragma once
// The driver's journey on a copy of the demo root (tools/journey/): the
// receiver log "System.ini" names, and the program run on a journey script
// with its record.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "support/source_dir.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"

namespace navitest {

inline constexpr const char* kJourneyDrive = "Journey/JourneyDrive.gps";
inline constexpr const char* kJourneyParked = "Journey/JourneyParked.gps";

class JourneyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.File("root");
        ASSERT_TRUE(CopyDemoRoot(root));
    }
    // The root's receiver: "GPSREPLAY" of its "System.ini".
    void UseReceiverLog(const std::string& log) {
        const std::string ini = root + "/App/System.ini";
        std::ifstream in(ini, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string s = text.str();
        const size_t at = s.find("GPSREPLAY|2=");
        ASSERT_NE(at, std::string::npos);
        const size_t eol = s.find_first_of("\r\n", at);
        s.replace(at, eol - at, std::string("GPSREPLAY|2=") + log);
        ASSERT_TRUE(platform::AtomicReplaceFile(ini, s));
    }
    // The program's arguments for a script (a path under tools/journey, or
    // any other path) with the record in the test's folder.
    std::vector<std::string> JourneyArgs(const std::string& script, int traceLevel = 2) const {
        const std::string path =
            script.find('/') == std::string::npos ? testsupport::SourceFile("tools/journey/" + script) : script;
        return {"--root",   root, "--headless", "--ipc", dir.File("ipc"), "--script", path, "--record",
                dir.File("record"), "--trace", std::to_string(traceLevel), "--local-time", "2026-12-12T14:30"};
    }
    // Runs a script to its end; the exit code.
    int Run(const std::string& script) {
        ChildProcess navi(BuiltProgram("program/navi"), JourneyArgs(script));
        const int code = navi.Wait(1200000);
        output += navi.Output();
        return code;
    }

    testsupport::TempDir dir;
    std::string root;
    std::string output;
};

}  // namespace navitest
