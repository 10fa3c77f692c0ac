// The GPS module: start with its results, the default and stored start
// position, the pick-up of new fixes as unmatched records, the simulator
// command gate, and stop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "foundation/system_settings.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "positioning/gps_fix.h"
#include "positioning/gps_module.h"
#include "positioning/gps_port.h"
#include "settings/module_gps.h"
#include "support/temp_dir.h"

namespace {

// Polls pred every millisecond until it holds, and gives up after 20 seconds of steady-clock time.
// True means pred held; false means the deadline passed first. pred is checked before the clock,
// so a pred that already holds returns at once without sleeping.
template <class Pred>
bool WaitUntil(Pred pred) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));   // polling slice
    }
    return true;
}

// Each test gets a fresh temp folder that serves as both the serial-port folder and the NAND path,
// with a pseudo-terminal linked in as COM2. A start on port 2 therefore finds a device, and a
// start on port 7 finds none. The module and its state block are reached through Instance(), so
// TearDown puts back every setting a test may change.
class GpsModule : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.File("ports"));
        SetSerialPortFolder(dir.File("ports"));
        // The NAND path points at the temp folder, which is where the tests write LastGPS.dat for
        // a start to read.
        settings.SetText(SYS_NANDPATH, std::u16string(dir.Path().begin(), dir.Path().end()));
        SetSystemSettingsSource(&settings);
        ASSERT_TRUE(pty.Open(nullptr));
        std::filesystem::create_symlink(pty.SlavePath(), dir.File("ports/COM2"));
        // A known factor of 0.5 lets a test see whether a start changed it (to 2.0 below) or left
        // it alone.
        SetGpsPredictionFactor(0.5);
    }
    void TearDown() override {
        // Stopping comes first, while the port folder and settings source are still set. On an
        // already stopped module Uninitialize returns 0, as the first test shows.
        CModuleGPS::Instance()->Uninitialize();
        CModuleGPS::Instance()->SetReplayReceiver(false);
        CModuleGPS::Instance()->SetReplayPaced(false);
        SetSerialPortFolder("");
        SetSystemSettingsSource(nullptr);
        SetGpsPredictionFactor(0.5);
    }
    // Returns -100 when Initialize refuses the start, a value apart from the states. Otherwise it
    // waits for the state block to reach running or stopped and returns the state it then reads.
    // If the wait times out, the state is read anyway, so the test's assertion shows whatever
    // state was reached.
    int Start(GpsStartBody body) {
        CModuleGPS* module = CModuleGPS::Instance();
        if (!module->Initialize(body)) return -100;
        CMgrConfigModuleGPS* block = CMgrConfigModuleGPS::Instance();
        // A failed start passes through 2 and ends at 7 with its thread.
        WaitUntil([&] {
            const int s = block->GetState();
            return s == kGpsStateRunning || s == kGpsStateStopped;
        });
        return block->GetState();
    }

    testsupport::TempDir dir;
    FixedSystemSettings settings;
    platform::PtyPair pty;
};

// Port 2 is the COM2 link to the pseudo-terminal, so the port opens. The interval of 2000 moves
// the prediction factor from 0.5 to 2.0. No LastGPS.dat exists yet, so the match info holds the
// default start position.
TEST_F(GpsModule, StartsOnceWithDefaultPositionAndStopsCleanly) {
    CMgrConfigModuleGPS* block = CMgrConfigModuleGPS::Instance();
    ASSERT_EQ(Start({2, 9600, 2000}), kGpsStateRunning);
    CModuleGPS* module = CModuleGPS::Instance();
    EXPECT_EQ(module->IsStarted(), 1);
    EXPECT_EQ(module->IsPortOpen(), 1);
    EXPECT_DOUBLE_EQ(GetGpsPredictionFactor(), 2.0);
    tagMAPMATCHINFO match;
    block->GetMatchInfo(&match);
    EXPECT_EQ(match.x, 66644575);
    EXPECT_EQ(match.y, 19665355);
    EXPECT_EQ(module->Initialize({2, 9600, 500}), 0) << "a second start does nothing";
    // Uninitialize returns 1 when it stops a started module and 0 once it is stopped, as the
    // second call shows.
    EXPECT_EQ(module->Uninitialize(), 1);
    EXPECT_EQ(block->GetState(), kGpsStateStopped);
    EXPECT_EQ(module->IsStarted(), 0);
    EXPECT_EQ(module->Uninitialize(), 0);
}

// Port 7 has no entry in the ports folder, so opening it fails. Initialize still returns nonzero,
// since Start did not give -100, and the start ends in the stopped state.
TEST_F(GpsModule, PortThatCannotOpenFailsTheStartAndKeepsTheFactor) {
    EXPECT_EQ(Start({7, 9600, 0}), kGpsStateStopped);
    EXPECT_EQ(CModuleGPS::Instance()->IsStarted(), 0);
    EXPECT_DOUBLE_EQ(GetGpsPredictionFactor(), 0.5) << "interval 0 leaves k";
}

// The start reads the saved fix back as its first match position, in degrees times 524288: x = 127
// × 524288 = 66584576 and y = 37.5 × 524288 = 19660800.
TEST_F(GpsModule, StoredLastFixGivesTheStartPosition) {
    GpsFixRecord last = MakeResetGpsFix();
    SetFixPositionNmea(last, 12700.0, 3730.0);   // 127 E, 37.5 N
    last.headingDeg = 45;
    ASSERT_EQ(SaveLastGpsFix(dir.File("LastGPS.dat"), last), 1);
    ASSERT_EQ(Start({2, 9600, 500}), kGpsStateRunning);
    tagMAPMATCHINFO match;
    CMgrConfigModuleGPS::Instance()->GetMatchInfo(&match);
    EXPECT_EQ(match.x, 127 * 524288);
    // The truncating conversion may land one unit below 37.5 degrees.
    EXPECT_NEAR(match.y, 375 * 524288 / 10, 1);
    EXPECT_EQ(match.headingDeg, 45);
}

// A fix the matcher turns away (the filter not settled, as for a car
// standing under a poor sky) moves the car from the default place when the
// start had no last fix, and leaves the last fix's place when it had one.
TEST_F(GpsModule, AnUnsettledFixIsShownOnlyAfterAStartWithoutALastFix) {
    // Each pass first removes LastGPS.dat, so the pass without a last fix really has none. Each
    // pass ends with Uninitialize, so the next pass's Start is a fresh start rather than the
    // refused second one.
    for (const bool withLastFix : {false, true}) {
        SCOPED_TRACE(withLastFix ? "with a last fix" : "without a last fix");
        std::filesystem::remove(dir.File("LastGPS.dat"));
        if (withLastFix) {
            GpsFixRecord last = MakeResetGpsFix();
            SetFixPositionNmea(last, 12700.0, 3730.0);   // 127 E, 37.5 N
            ASSERT_EQ(SaveLastGpsFix(dir.File("LastGPS.dat"), last), 1);
        }
        ASSERT_EQ(Start({2, 9600, 500}), kGpsStateRunning);
        platform::FakeClock clock(10000);
        platform::ScopedClock use(clock);
        CMgrConfigModuleGPS* block = CMgrConfigModuleGPS::Instance();
        tagMAPMATCHINFO before;
        block->GetMatchInfo(&before);
        GpsFixRecord fix = MakeResetGpsFix();
        SetFixPositionNmea(fix, 13130.0, 3400.0);   // 131.5 E, 34 N
        fix.status = kGpsStatusValid;
        fix.satellitesInView = 8;
        fix.hdopX10 = 50;
        fix.settled = 0;
        block->PublishFix(fix);
        CModuleGPS* module = CModuleGPS::Instance();
        module->ProcessNewFix();
        tagMAPMATCHINFO after;
        block->GetMatchInfo(&after);
        // Without a last fix, the turned-away fix still moves the car: x = 131.5 × 524288 =
        // 68943872 and y = 34 × 524288 = 17825792. With a last fix, the position read before the
        // fix stays.
        EXPECT_EQ(after.x, withLastFix ? before.x : 1315 * 524288 / 10);
        EXPECT_EQ(after.y, withLastFix ? before.y : 34 * 524288);
        ASSERT_EQ(module->Uninitialize(), 1);
    }
}

// A log in place of the receiver: the port is not opened, and a replay paced
// by its caller steps only when told, one second of the log each time, that
// second's fix published by the time the step returns.
TEST_F(GpsModule, PacedReplayWithoutReceiverPublishesOneSecondPerStep) {
    // Builds one checksummed NMEA line from the XOR of every body character, two upper-case hex
    // digits and CRLF. The '$' is added afterwards, so it is not summed. The 8-byte tail fits '*',
    // the two digits, CR, LF and the terminator.
    auto sentence = [](const std::string& body) {
        unsigned sum = 0;
        for (char c : body) sum ^= static_cast<unsigned char>(c);
        char tail[8];
        std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
        return "$" + body + tail;
    };
    std::string log;
    // Three seconds, 01:00:00 to 01:00:02, each a GGA followed by an RMC with status A at the same
    // place and time. Each replay step thus has one complete second to publish.
    for (int second = 0; second < 3; ++second) {
        const std::string time = "01000" + std::to_string(second) + ".00";
        log += sentence("GPGGA," + time + ",3730.0000,N,12700.0000,E,1,08,1.0,30.0,M,20.0,M,,");
        log += sentence("GPRMC," + time + ",A,3730.0000,N,12700.0000,E,0.0,0.0,101226,,,A");
    }
    dir.Write("drive.gps", log);

    CModuleGPS* module = CModuleGPS::Instance();
    CMgrConfigModuleGPS* block = CMgrConfigModuleGPS::Instance();
    module->SetReplayReceiver(true);
    module->SetReplayPaced(true);
    // Both replay flags were set before this Start, and with them port 7 needs no device. TearDown
    // clears the flags again.
    ASSERT_EQ(Start({7, 9600, 500}), kGpsStateRunning) << "COM7 has no device, and none is needed";
    EXPECT_NE(module->IsPortOpen(), 1);
    ASSERT_EQ(module->PrepareReplay(dir.File("drive.gps")), 1);
    ASSERT_TRUE(module->StartReplay());
    for (int second = 0; second < 3; ++second) {
        SCOPED_TRACE(second);
        // The last second ends the log.
        EXPECT_EQ(module->StepReplayNow(10000), second < 2 ? 1 : 0);
        GpsFixRecord fix;
        block->GetFix(&fix);
        EXPECT_EQ(fix.status, kGpsStatusValid);
        // The fix's second equals the step count, so each step published the second it stepped
        // over.
        EXPECT_EQ(fix.second, second);
    }
    EXPECT_EQ(module->GetReplayState(), CMgrStateThread::kFinished);
    EXPECT_EQ(module->StepReplayNow(10000), 0) << "an ended replay does not step";
}

// The module is not started here: ProcessNewFix works on whatever the state block holds, and the
// fake clock at 10000 gives the pick-up tick.
TEST_F(GpsModule, PickUpPublishesUnmatchedRecordsInsideTheServiceArea) {
    platform::FakeClock clock(10000);
    platform::ScopedClock use(clock);
    CMgrConfigModuleGPS* block = CMgrConfigModuleGPS::Instance();
    CModuleGPS* module = CModuleGPS::Instance();
    tagMAPMATCHINFO before;
    block->GetMatchInfo(&before);
    block->TakeNewFix(nullptr);
    EXPECT_EQ(module->ProcessNewFix(), 2) << "no new fix";

    GpsFixRecord fix = MakeResetGpsFix();
    SetFixPositionNmea(fix, 13130.0, 3400.0);   // 131.5 E, 34 N
    fix.year = 2024;
    fix.month = 1;
    fix.day = 2;
    fix.hour = 3;
    fix.headingDeg = 270;
    // A fix the matcher accepts: settled, enough satellites, a usable HDOP.
    fix.settled = 1;
    fix.satellitesInView = 8;
    fix.hdopX10 = 10;
    block->PublishFix(fix);
    // 1 means the fix was picked up and published, with x and y at 131.5 × 524288 and 34 × 524288,
    // the heading and time copied, and the consume tick taken from the fake clock.
    EXPECT_EQ(module->ProcessNewFix(), 1);
    tagMAPMATCHINFO match;
    block->GetMatchInfo(&match);
    EXPECT_EQ(match.status, 0);
    EXPECT_EQ(match.x, 1315 * 524288 / 10);
    EXPECT_EQ(match.y, 34 * 524288);
    EXPECT_EQ(match.headingDeg, 270);
    EXPECT_DOUBLE_EQ(match.time, 1704164400.0);   // 2024-01-02 03:00:00 as local seconds
    EXPECT_EQ(block->GetConsumeTick(), 10000u);

    // 123 E and a southern fix lie outside: 0 and the old record stays.
    for (double lon : {12300.0, -13130.0}) {
        SetFixPositionNmea(fix, lon, lon < 0 ? -3400.0 : 3400.0);
        block->PublishFix(fix);
        EXPECT_EQ(module->ProcessNewFix(), 0);
        tagMAPMATCHINFO kept;
        block->GetMatchInfo(&kept);
        EXPECT_EQ(kept.x, match.x);
    }

    // Simulator commands run at most once a second after a pick-up.
    module->RequestSkipForward();
    EXPECT_EQ(module->RunPendingCommand(), 2);
    // At tick 10000, the pick-up's own tick, the skip does not run and the call returns 2. At
    // 11000 it runs and the call returns 1, and after that nothing is left, so the call returns 2.
    clock.Advance(1000);
    EXPECT_EQ(module->RunPendingCommand(), 1);
    EXPECT_EQ(module->RunPendingCommand(), 2);
}

// A route simulator that writes down what it is told.
class RecordingSimulator : public GpsRouteSimulatorSeam {
public:
    bool LoadRoute() override { return log("load"), true; }
    void SetSpeedKmh(int kmh) override { log("speed " + std::to_string(kmh)); }
    void GoToStart() override { log("start"); }
    void AdvanceStep() override { log("step"); }
    void MoveToNextPoint() override { log("next"); }
    void MoveToPreviousPoint() override { log("previous"); }
    void GoToEntry(int entry, int remainderM) override {
        log("entry " + std::to_string(entry) + " +" + std::to_string(remainderM));
    }
    void SetPaused(bool paused) override {
        m_paused = paused;
        log(paused ? "pause" : "unpause");
    }
    bool IsPaused() const override { return m_paused; }
    void SetStepTick(uint32_t) override { log("tick"); }
    void RestartStepClock() override { log("clock"); }
    bool GetRecord(tagMAPMATCHINFO* out) override {
        out->status = 3;
        out->x = 66700000;
        out->y = 19700000;
        return true;
    }
    std::string Take() {
        std::string s = m_log;
        m_log.clear();
        return s;
    }

private:
    void log(const std::string& what) { m_log += (m_log.empty() ? "" : ", ") + what; }
    std::string m_log;
    bool m_paused = false;
};

// The recorder is installed into the shared module and removed at the end, before sim goes out of
// scope.
TEST_F(GpsModule, SimulatorCommandsReachTheSimulator) {
    platform::FakeClock clock(50000);
    platform::ScopedClock use(clock);
    RecordingSimulator sim;
    CModuleGPS* module = CModuleGPS::Instance();
    module->SetRouteSimulator(&sim);
    CMgrConfigModuleGPS* block = CMgrConfigModuleGPS::Instance();

    block->TakeNewMatchData();
    // Starting at 80 km/h loads the route, sets the speed, goes to the start and sets the step
    // tick, in that order. It also records the speed in the state block and copies the simulator's
    // record into the match info.
    module->StartRouteSimulation(80);
    EXPECT_EQ(sim.Take(), "load, speed 80, start, tick");
    EXPECT_EQ(block->GetSimulatorSpeedKmh(), 80);
    tagMAPMATCHINFO match;
    block->GetMatchInfo(&match);
    EXPECT_EQ(match.x, 66700000);
    // Each simulated position is new for guidance, once.
    EXPECT_EQ(block->TakeNewMatchData(), 1);
    EXPECT_EQ(block->TakeNewMatchData(), 0);
    // 1234 m of 5000: entry 1234 x 100 / 5000 = 24, and 1234 - 5000 x 24 / 100 = 34 m beyond.
    module->JumpTo(1234, 5000);
    EXPECT_EQ(sim.Take(), "entry 24 +34, tick");
    module->JumpTo(10, 0);
    EXPECT_EQ(sim.Take(), "tick") << "a route without length moves nowhere";
    block->TakeNewMatchData();
    module->StepAndPause();
    EXPECT_EQ(sim.Take(), "step, pause");
    EXPECT_EQ(block->TakeNewMatchData(), 1);
    module->Resume();
    EXPECT_EQ(sim.Take(), "clock, unpause");
    module->Resume();
    EXPECT_EQ(sim.Take(), "") << "not paused";
    // The queued jump runs one second later. Entry 4999 × 100 / 5000 = 99, and 4999 − 5000 × 99 /
    // 100 = 49 m beyond, followed by a step and a new step tick.
    module->RequestJump(4999, 5000);
    clock.Advance(1000);
    EXPECT_EQ(module->RunPendingCommand(), 1);
    EXPECT_EQ(sim.Take(), "entry 99 +49, step, tick");
    module->SetRouteSimulator(nullptr);
}

}  // namespace
