// The driver's journey killed at five points (a test each), each found in
// the program's own trace as it gets there (not by a timer): while the route
// is planned, while the map settings the driver changed are saved, while the
// saved route is written as guidance starts, at the re-route and at the
// arrival. Then the program is started again: it reaches the map screen,
// every file the root held before the journey is still there and not empty
// (the saved route aside, which the journey itself removes and writes), the
// stores load (nothing set aside or refused, the last fix whole) and no
// temporary file of a cut save is left, in the folders it saves in and the
// others.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "positioning/gps_fix.h"
#include "tests/shell/journey_fixture.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

// Regular files under root, relative to it.
std::set<std::string> FilesUnder(const std::string& root) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files.insert(std::filesystem::relative(entry.path(), root).string());
    }
    return files;
}

// A point of the journey: the trace line the journey passes first ("" none)
// and the one at which it is killed.
struct KillPoint {
    const char* name;
    const char* after;
    const char* marker;
};

const KillPoint kPoints[] = {
    {"TheRoutePlan", "[SCRIPT] note 3", "[SHELL] status 6 1"},
    {"ASettingsSave", "[SCRIPT] note 4", "[CFG] map settings: saving"},
    {"AGuidanceSave", "[SCRIPT] note 3", "[SVC] Guide.dat: saving"},
    {"TheReRoute", "[SCRIPT] note 5", "[SHELL] status 6 2"},
    {"TheArrival", "[SCRIPT] note 6", "[DRIVE] arrived: guidance ends"},
};

// Each point on a root of its own, so that the points run side by side.
class JourneyKillTest : public navitest::JourneyFixture, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(JourneyKillTest, KilledTheProgramStartsAgainWithEveryStoreWhole) {
    const KillPoint& p = GetParam();
    // The saved route comes and goes by design: the demo root's own is
    // dropped at start (no course of it), guidance writes one and the
    // arrival removes it. Whenever it is there, the restart must take it.
    std::set<std::string> before = FilesUnder(root);
    before.erase("Guide.dat");
    std::map<std::string, uintmax_t> sizes;
    for (const std::string& file : before) sizes[file] = std::filesystem::file_size(root + "/" + file);
    const std::string restart = dir.File("restart.txt");
    dir.Write("restart.txt",
              "wait 1000\nexpect-chapter 3\ntouch 400 388\nwait 300\nexpect-chapter 16\nwait 2000\nquit\n");
    UseReceiverLog(navitest::kJourneyDrive);
    {
        ChildProcess navi(BuiltProgram("program/navi"), JourneyArgs("journey.txt", 3));
        ASSERT_TRUE(navi.WaitFor(p.after, 600000)) << navi.Output();
        const size_t from = navi.Output().find(p.after);
        ASSERT_TRUE(navi.WaitFor(p.marker, 600000, from)) << navi.Output();
        navi.Signal(SIGKILL);
        EXPECT_EQ(navi.Wait(), -1) << "killed, not ended";
    }
    // Nothing the root held is lost or emptied.
    for (const std::string& file : before) {
        SCOPED_TRACE(file);
        const std::string path = root + "/" + file;
        ASSERT_TRUE(std::filesystem::exists(path));
        if (sizes[file] > 0) {
            EXPECT_GT(std::filesystem::file_size(path), 0u);
        }
    }
    // A kill in the guidance save's last moments leaves its temporary
    // beside the saved route, in a folder the restart may not save in.
    std::ofstream(root + "/Guide.dat.tmp4194305_0") << "cut short";
    UseReceiverLog(navitest::kJourneyParked);
    ChildProcess again(BuiltProgram("program/navi"), JourneyArgs(restart, 3));
    ASSERT_EQ(again.Wait(), 0) << again.Output();
    const std::string& out = again.Output();
    EXPECT_EQ(out.find("; set aside"), std::string::npos) << out;
    EXPECT_EQ(out.find("; not taken"), std::string::npos) << out;
    EXPECT_EQ(out.find("Guide.dat refused"), std::string::npos) << out;
    // The restart clears what the cut saves left.
    for (const std::string& file : FilesUnder(root)) {
        EXPECT_EQ(file.find(".tmp"), std::string::npos) << "left behind: " << file;
    }
    if (std::filesystem::exists(root + "/LastGPS.dat")) {
        GpsFixRecord fix;
        EXPECT_EQ(LoadLastGpsFix(root + "/LastGPS.dat", fix), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(AtFivePoints, JourneyKillTest, ::testing::ValuesIn(kPoints),
                         [](const ::testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.name); });

}  // namespace
