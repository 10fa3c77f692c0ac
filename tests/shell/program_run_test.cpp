// The program run whole on the demo data root, headless, by scripts on the
// program's own clock: the splash, the start-up of every engine module and
// its failure, the hidden start, one instance per runtime folder, and a
// shut-down that stops every module and reports no leak.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "mapdb/mgr_map.h"
#include "platform/file_io.h"
#include "settings/module_gps.h"
#include "platform/paths.h"
#include "shell/navi_app.h"
#include "shell/sound_out.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"
#include "tools/writers/app_files_writer.h"
#include "tools/writers/nmea_drive_writer.h"
#include "tools/writers/route_fixture.h"
#include "tools/writers/settings_writer.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

class ProgramRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.File("root");
        ASSERT_TRUE(navitest::CopyDemoRoot(root));
    }
    // Runs the program headless on the script; its exit code.
    int Run(const std::string& script, std::vector<std::string> extra = {}) {
        dir.Write("script.txt", script);
        std::vector<std::string> args = {"--root", root, "--headless", "--ipc", dir.File("ipc"),
                                         "--script", dir.File("script.txt"), "--trace", "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        ChildProcess navi(BuiltProgram("program/navi"), args);
        const int code = navi.Wait();
        output = navi.Output();
        return code;
    }
    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
    void ExpectEveryModuleStopped(const std::vector<std::string>& modules) {
        for (const std::string& m : modules) EXPECT_TRUE(Has("[SHUTDOWN] " + m + " stopped")) << m;
        EXPECT_FALSE(Has("did not stop"));
        EXPECT_FALSE(Has("Leak[")) << "a memory heap reported a leak\n" << output;
    }

    testsupport::TempDir dir;
    std::string root;
    std::string output;
};

const std::vector<std::string> kAllModules = {"map data", "route planning", "guidance", "positioning",
                                              "drawing",  "search"};

TEST_F(ProgramRunTest, SplashThenEveryModuleStartsAndStops) {
    const std::string shot = dir.File("splash.ppm"), notice = dir.File("start_notice.ppm");
    const std::string mapScreen = dir.File("map_screen.ppm");
    // The map screen shows the time of day: the run's calendar is fixed.
    const int code = Run("expect-shown 1\n"
                         "expect-pixel 400 230 F0F0F5\n"   // the band across the picture
                         "expect-pixel 400 470 464646\n"   // the road
                         "screenshot " + shot + "\n"
                         "wait 1000\n"
                         "expect-chapter 3\n"   // the start notice after event 0
                         "screenshot " + notice + "\n"
                         "touch 400 388\n"
                         "wait 300\n"
                         "expect-chapter 16\n"
                         "screenshot " + mapScreen + "\n"
                         "quit\n",
                         {"--local-time", "2026-12-12T10:29"});
    EXPECT_EQ(code, 0) << output;
    for (const std::string& m : kAllModules) EXPECT_TRUE(Has("[STARTUP] " + m + " ready")) << m;
    ExpectEveryModuleStopped(kAllModules);
    const struct {
        std::string path;
        const char* golden;
        const char* name;
    } pictures[] = {{shot, "tests/shell/golden/splash.ppm", "splash"},
                    {notice, "tests/shell/golden/start_notice.ppm", "start_notice"},
                    {mapScreen, "tests/shell/golden/map_screen.ppm", "map_screen"}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(p.path, bytes));
        testsupport::PpmImage image;
        ASSERT_TRUE(testsupport::DecodePpm(bytes, &image));
        const testsupport::GoldenResult golden = testsupport::CompareWithGolden(image, p.golden, p.name);
        EXPECT_TRUE(golden.ok) << golden.message;
    }
}

// Every start mode ends on a map screen: the normal start through the start
// notice (its button, or its five-second time-out), the demonstration start
// through the notice too, the hidden start on the hidden map. Each screen on
// the way is checked by a few pixels of what the driver sees: the start
// notice's button, the demonstration notice without one, the map screen's
// bottom bar, its menu button and its speed sign; the hidden start paints
// nothing at all.
TEST_F(ProgramRunTest, EveryStartModeReachesAMapScreen) {
    const std::string notice = "expect-chapter 3\n"
                               "expect-pixel 400 20 D8E4E8\n"    // the notice's sky
                               "expect-pixel 400 388 3870A0\n";  // its button
    const std::string mapScreen = "expect-chapter 16\n"
                                  "expect-pixel 4 470 182838\n"     // the bottom bar beside its buttons
                                  "expect-pixel 60 450 4078B0\n"    // the menu button on it
                                  "expect-pixel 90 385 F8FCF8\n";   // the speed sign
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> settings;
        std::string script;
    };
    const Case cases[] = {
        {"normal start, the notice's button", {},
         "expect-shown 1\nwait 1000\n" + notice + "touch 400 388\nwait 300\n" + mapScreen + "quit\n"},
        {"normal start, the notice's time-out", {}, "wait 1000\n" + notice + "wait 6000\n" + mapScreen + "quit\n"},
        {"demonstration start", {{"DEMO", 1}},
         "wait 1000\nexpect-chapter 5\n"
         "expect-pixel 400 20 D8E4E8\n"
         "expect-pixel 400 388 B0C4D0\n"   // no button on the demonstration notice
         "wait 6000\n" + notice + "wait 6000\n" + mapScreen + "quit\n"},
        {"hidden start", {{"HIDEMODE", 1}},
         "expect-shown 0\nwait 1000\nexpect-chapter 4\n"
         "expect-shown 0\n"                 // the hidden map keeps the window hidden
         "expect-pixel 400 230 000000\n"    // no splash band was ever painted,
         "expect-pixel 400 470 000000\n"    // nor its road,
         "expect-pixel 60 450 000000\n"     // nor a map screen's bottom bar
         "quit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(appwriter::WriteAppSettings(root, c.settings));
        EXPECT_EQ(Run(c.script), 0) << output;
    }
}

TEST_F(ProgramRunTest, ModuleThatFailsEndsTheStartUpWithAMessageAndANonZeroExit) {
    // Without its base map the draw thread ends: the drawing module reports
    // -1, which is a failure, not a finished frame.
    ASSERT_TRUE(platform::RemoveFile(platform::ResolveUnder(root, "MAP\\Base.map")));
    const int code = Run("wait 1000\n"
                         "expect-shown 1\n"
                         "expect-pixel 400 240 600000\n"
                         "quit\n");
    EXPECT_EQ(code, kExitStartupFailed) << output;
    EXPECT_TRUE(Has("The program could not start: drawing failed (-1)")) << output;
    ExpectEveryModuleStopped({"drawing", "positioning", "guidance", "route planning", "map data"});
    EXPECT_FALSE(Has("search ready"));
}

TEST_F(ProgramRunTest, HiddenStartShowsNoSplash) {
    ASSERT_TRUE(appwriter::WriteAppSettings(root, {{"HIDEMODE", 1}}));
    const int code = Run("expect-shown 0\n"
                         "wait 1000\n"
                         "quit\n");
    EXPECT_EQ(code, 0) << output;
}

TEST_F(ProgramRunTest, ClosingDuringTheStartUpStopsWhatStarted) {
    // The first step closes the window while the start-up thread works.
    const int code = Run("close\n");
    EXPECT_EQ(code, 0) << output;
    EXPECT_FALSE(Has("did not end"));
    EXPECT_FALSE(Has("did not stop"));
    EXPECT_FALSE(Has("Leak["));
}

// The settings file gone by the end of a run (a card taken out): the end is
// traced and the whole shut-down still runs: every module stopped, last
// first (the positioning's parser closes the GPS log as it ends), the
// screens and the memory heaps released, and a normal exit.
TEST_F(ProgramRunTest, SettingsFileGoneAtTheEndStillRunsTheWholeShutDown) {
    const std::vector<std::string> args = {"--root", root, "--headless", "--ipc", dir.File("ipc"), "--trace", "2"};
    ChildProcess navi(BuiltProgram("program/navi"), args);
    ASSERT_TRUE(navi.WaitFor("[CHAPTER] chapter 3 shown")) << navi.Output();
    const std::string settings = platform::ResolveUnder(root, "APP\\system.ini");
    ASSERT_FALSE(settings.empty());
    ASSERT_TRUE(platform::RemoveFile(settings));
    navi.Signal(SIGTERM);
    EXPECT_EQ(navi.Wait(), 0) << navi.Output();
    output = navi.Output();
    EXPECT_TRUE(Has("has no APP\\system.ini")) << output;
    ExpectEveryModuleStopped(kAllModules);
    // Last first, and the end comes after all of them.
    size_t previous = output.find("has no APP\\system.ini");
    for (const char* m : {"search", "drawing", "positioning", "guidance", "route planning", "map data"}) {
        const size_t at = output.find(std::string("[SHUTDOWN] ") + m + " stopped");
        EXPECT_GT(at, previous) << m;
        previous = at;
    }
    EXPECT_GT(output.find("[MAIN] ended with 0"), previous);
}

TEST_F(ProgramRunTest, DamagedSavedRouteIsNotResumedAndTheProgramStarts) {
    dir.Write("root/Guide.dat", "not a saved route");
    const int code = Run("wait 1000\nquit\n");
    EXPECT_EQ(code, 0) << output;
    EXPECT_TRUE(Has("[STARTUP] no saved route")) << output;
    EXPECT_TRUE(Has("[STARTUP] search ready"));
}

TEST_F(ProgramRunTest, SecondInstanceBringsTheFirstToTheFrontAndEnds) {
    const std::vector<std::string> args = {"--root", root, "--headless", "--ipc", dir.File("ipc"), "--trace", "2"};
    ChildProcess first(BuiltProgram("program/navi"), args);
    ASSERT_TRUE(first.WaitFor("[MAIN] data root")) << first.Output();
    ChildProcess second(BuiltProgram("program/navi"), args);
    EXPECT_EQ(second.Wait(), 0) << second.Output();
    EXPECT_NE(second.Output().find("another instance runs"), std::string::npos) << second.Output();
    EXPECT_TRUE(first.WaitFor("[FRAME] brought to the front")) << first.Output();
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0) << first.Output();
}

// The demo root has no receiver: its recorded drive is replayed in place of
// one, a second of the log per second of the script's clock, so the
// receiver's position at a script time is the drive's position of that
// second, run after run; and the drive starts again once it has ended.
TEST_F(ProgramRunTest, RecordedDriveMovesTheReceiverOnTheScriptClock) {
    CMgrMap map;
    ASSERT_EQ(map.Open(root), 1);
    const std::vector<writers::DriveFix> drive =
        writers::PlanDrive(map, writers::DemoDriveLinks(), writers::DemoDriveOptions());
    map.Close();
    ASSERT_GT(drive.size(), 400u);
    // A fix lies off the road by the receiver's noise (at most 6 m) and is
    // pushed ahead by the filter's prediction (half a second at 50 km/h,
    // 7 m); the car covers 14 m a second, so a fix a few seconds early or
    // late fails.
    constexpr int kToleranceM = 12;
    auto expectAt = [&](size_t second) {
        char line[96];
        std::snprintf(line, sizeof line, "expect-gps %.6f %.6f %d\n", drive[second].truth.x / double(kMapUnitsPerDegree),
                      drive[second].truth.y / double(kMapUnitsPerDegree), kToleranceM);
        return std::string(line);
    };
    // Second n of the drive again n seconds after its last one.
    const std::string again = "wait " + std::to_string((drive.size() - 300 + 10) * 1000) + "\n" + expectAt(10);
    const std::string script = "wait 10000\n" + expectAt(10) + "wait 50000\n" + expectAt(60) + "wait 240000\n" +
                               expectAt(300) + again + "quit\n";
    EXPECT_EQ(Run(script), 0) << output;
    EXPECT_TRUE(Has("replaying the GPS log")) << output;
}

// The route saved at the end of the last run ("Guide.dat", as the writers
// make it) comes back at start unless it is between 6 hours and 30 days old
// and the car still stands within 300 m of the course's start. The car is at
// the receiver's default position (no "LastGPS.dat"); the file's age is set
// on its time stamp, and the program runs in Korean time as the device does.
TEST_F(ProgramRunTest, SavedRouteIsResumedOrDroppedByItsAgeAndTheCarsPlace) {
    constexpr int32_t kCarX = CMgrConfigModuleGPS::kInitialX, kCarY = CMgrConfigModuleGPS::kInitialY;
    // About 2 km east of the car.
    constexpr int32_t kFarX = kCarX + 12000;
    struct Case {
        const char* name;
        int ageHours;
        int32_t startX;
        bool resumed;
    };
    const Case cases[] = {
        {"saved 5 hours ago, the car at the start", 5, kCarX, true},
        {"saved 2 days ago, the car at the start", 48, kCarX, false},
        {"saved 2 days ago, the car 2 km away", 48, kFarX, true},
        {"saved 31 days ago, the car at the start", 31 * 24, kCarX, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string guide = platform::ResolveUnder(root, "Guide.dat");
        std::string error;
        ASSERT_TRUE(writers::WriteDemoGuideDat(root, &error)) << error;
        std::error_code ec;
        std::filesystem::last_write_time(
            guide, std::filesystem::file_time_type::clock::now() - std::chrono::hours(c.ageHours), ec);
        ASSERT_FALSE(ec) << ec.message();
        // The current course: its start, and a destination in the district.
        std::string course;
        ASSERT_TRUE(settingswriter::SettingsFileBytes(
            {{"nVersion", 1, "841887792"},
             {"lStartPosInfo.PosInfo.wcPosition.x", 1, std::to_string(c.startX)},
             {"lStartPosInfo.PosInfo.wcPosition.y", 1, std::to_string(kCarY)},
             {"lCoursePosInfo000.PosInfo.wcPosition.x", 1, std::to_string(127 * 524288 + 10000)},
             {"lCoursePosInfo000.PosInfo.wcPosition.y", 1, std::to_string(375 * 524288 / 10 + 4000)}},
            course, &error))
            << error;
        dir.Write("root/CourseCurrent.idt", course);

        dir.Write("script.txt", "wait 1000\nquit\n");
        ChildProcess navi(BuiltProgram("program/navi"),
                          {"--root", root, "--headless", "--ipc", dir.File("ipc"), "--script", dir.File("script.txt"),
                           "--trace", "2"},
                          {"TZ=KST-9"});
        EXPECT_EQ(navi.Wait(), 0) << navi.Output();
        output = navi.Output();
        if (c.resumed) {
            EXPECT_TRUE(Has("[STARTUP] saved route resumed")) << output;
            EXPECT_TRUE(platform::IsRegularFile(guide));
        } else {
            EXPECT_TRUE(Has("[STARTUP] saved route dropped: it is old and the car stands at its start")) << output;
            EXPECT_FALSE(platform::IsRegularFile(guide)) << "a dropped route's file is deleted";
        }
    }
}

// Ctrl+C in the frame puts the map's coordinates on the clipboard, only with
// DEBUGVIEW on: "0", then the centre's longitude and latitude, then its grid
// metres.
TEST_F(ProgramRunTest, CtrlCCopiesTheMapCoordinatesOnlyWithDebugView) {
    for (int debugView : {1, 0}) {
        SCOPED_TRACE(debugView);
        ASSERT_TRUE(appwriter::WriteAppSettings(root, {{"DEBUGVIEW", debugView}}));
        EXPECT_EQ(Run("wait 1000\nkey ctrl+c\nquit\n"), 0) << output;
        const size_t at = output.find("[FRAME] coordinates to the clipboard: ");
        if (!debugView) {
            EXPECT_EQ(at, std::string::npos) << output;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << output;
        std::string line = output.substr(at + 38, output.find('\n', at) - at - 38);
        double f[5] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf\t%lf\t%lf\t%lf\t%lf", &f[0], &f[1], &f[2], &f[3], &f[4]), 5) << line;
        EXPECT_EQ(line.rfind("0\t", 0), 0u) << line;
        // Somewhere in the country, on the grid (east of 124 E, north of 33 N).
        EXPECT_GT(f[1], 124.0);
        EXPECT_GT(f[2], 33.0);
        EXPECT_GT(f[3], 0.0);
        EXPECT_GT(f[4], 0.0);
    }
}

// Other programs' commands, sent through the link to the program's window,
// switch the screens: from the map screen a place to show opens the map-move
// screen, a place to route to the route progress, the remote control's
// category key the category search and its other key chapter 34; the two
// keys do nothing outside the map screens.
TEST_F(ProgramRunTest, CommandsFromOtherProgramsSwitchTheScreens) {
    const char* toMap = "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\n";
    const char* atNotice = "wait 1000\nexpect-chapter 3\n";
    const struct {
        const char* name;
        const char* from;
        const char* command;
        int chapter;
    } cases[] = {
        {"a place to show", toMap, "1024 position 12706.8 3730.5 서울역", 19},
        {"a place to route to", toMap, "1025 position 12706.8 3730.5 서울역", 18},
        {"the category key", toMap, "1100 3", 35},
        {"the other key", toMap, "1101 0", 34},
        {"the category key on the start notice", atNotice, "1100 3", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = std::string(c.from) + "command " + c.command + "\nwait 300\nexpect-chapter " +
                                   std::to_string(c.chapter) + "\nquit\n";
        EXPECT_EQ(Run(script), 0) << output;
    }
}

// A text client named by command 1020 (navi_peer's --text-client) gets the
// receiver's latest RMC sentence as client message 103, its text with its
// terminator, from the running program's drive service: here the replayed
// drive's.
TEST_F(ProgramRunTest, TextClientGetsTheReceiversSentenceAsMessage103) {
    ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"), "--trace", "2"});
    ASSERT_TRUE(navi.WaitFor("[CHAPTER] chapter 3 shown")) << navi.Output();
    ChildProcess peer(BuiltProgram("tools/navi_peer"),
                      {"--folder", dir.File("ipc") + "/navi-windows", "--text-client", "--listen-ms", "-1"});
    ASSERT_TRUE(peer.WaitFor("\"kind\":\"copydata\",\"wParam\":103,")) << peer.Output();
    const size_t at = peer.Output().find("\"wParam\":103,");
    ASSERT_TRUE(peer.WaitFor("\n", 10000, at)) << peer.Output();
    const std::string& out = peer.Output();
    const std::string line = out.substr(at, out.find('\n', at) - at);
    EXPECT_NE(line.find("\"text\":\"$GPRMC,"), std::string::npos) << line;
    // The bytes are the sentence and its terminator: the text's length + 1.
    const size_t text = line.find("\"text\":\"") + 8;
    const std::string sentence = line.substr(text, line.rfind('"') - text);
    EXPECT_NE(line.find("\"bytes\":" + std::to_string(sentence.size() + 1) + ","), std::string::npos) << line;
    navi.Signal(SIGTERM);
    EXPECT_EQ(navi.Wait(), 0) << navi.Output();
}

// The sound unit opens at start with the "SWAMP" gain on both channels and,
// only when "SWVOLUMECTRL" is 1, the volume control's stored level (the
// condition value "SWVOLUME" kept under the program's registry key, 0 while
// "SWMUTE" is 1). A touch on the map
// screen's menu button plays the touch sound on channel 1 (the headless run's
// capture): at the device volume of the level ("WAVEOUT" 1), (5 L + 150) x
// 65535 / 225, and with its samples scaled by the gain (2000 thousandths
// doubles them). The start notice runs out its time, so the menu's touch is
// the run's only interface sound.
TEST_F(ProgramRunTest, SoundUnitTakesTheGainAndTheStoredVolume) {
    WaveClip touch;
    std::string error;
    ASSERT_TRUE(LoadWaveFile(platform::ResolveUnder(root, "MAP\\Wave\\TouchOK.wav"), touch, &error)) << error;
    ASSERT_EQ(touch.bitsPerSample, 16);
    int peak = 0;
    for (size_t i = 0; i + 1 < touch.samples.size(); i += 2) {
        const int sample = static_cast<int16_t>(touch.samples[i] | (touch.samples[i + 1] << 8));
        peak = std::max(peak, std::abs(sample));
    }
    ASSERT_GT(peak, 0);
    ASSERT_LT(peak, 16384);   // doubled, it stays below the limit
    const struct {
        const char* name;
        int swAmp, swVolumeControl, mute;
        int gain, level, volume, peak;
    } cases[] = {
        {"the program leaves the volume alone", 0, 0, 0, 0, 15, 65535, peak},
        {"its own volume at the stored level, the gain doubled", 2000, 1, 0, 2000, 7, 53884, 2 * peak},
        {"its own volume, muted", 0, 1, 1, 0, 0, 0, peak},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(appwriter::WriteAppSettings(
            root, {{"SWAMP", c.swAmp}, {"SWVOLUMECTRL", c.swVolumeControl}, {"WAVEOUT", 1}}));
        std::string values;
        ASSERT_TRUE(settingswriter::SettingsFileBytes({{"SWVOLUME", 1, "7"}, {"SWMUTE", 1, std::to_string(c.mute)}},
                                                      values, &error))
            << error;
        dir.Write("root/App/Registry/HKLM/Software/Varnick/Pelox.reg", values);
        const std::string script = "wait 1000\n"
                                   "expect-sound-levels " + std::to_string(c.gain) + " " + std::to_string(c.level) +
                                   "\nexpect-sound 1 0\n"
                                   "wait 6000\n"
                                   "expect-chapter 16\n"
                                   "wait 10000\n"
                                   "touch 60 450\n"
                                   "wait 300\n"
                                   "expect-sound 1 1 " + std::to_string(c.volume) + " " + std::to_string(c.peak) +
                                   "\nquit\n";
        EXPECT_EQ(Run(script), 0) << output;
    }
}

TEST_F(ProgramRunTest, BadScriptIsRefusedWithItsLine) {
    EXPECT_EQ(Run("wait 10\ntap 1 2\n"), kExitUsage);
    EXPECT_TRUE(Has("line 2")) << output;
}

}  // namespace
