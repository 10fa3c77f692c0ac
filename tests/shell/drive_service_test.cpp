// The drive service's tick with fakes behind guidance, positioning and the
// sound unit, driven by a fake clock: route points passed (via point
// dropped, "\Guide.dat" saved, the prompts), the first fix (505 once per
// acquisition, the program's clock), the voice prompts framed by statuses 3
// and 4, status 24, the once-a-second volume and brightness step, the
// statuses 20-23, the registry export interval and the GPS setup screen
// that stops everything.
#include "shell/drive_service.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "periodic_fixture.h"
#include "shell/system_bridge.h"

namespace {

using periodictest::PeriodicTest;
using periodictest::Status;
using periodictest::ValidFix;

// Each point lies 10000 further along both axes than the one before, so the comparisons against
// FirstPoint tell at once which via point is still ahead.
constexpr MapPoint kStart{66000000, 19700000};
constexpr MapPoint kVia1{66010000, 19710000};
constexpr MapPoint kVia2{66020000, 19720000};
constexpr MapPoint kGoal{66030000, 19730000};

// The PeriodicTest base supplies the fakes (m_links), the temporary folder (m_dir), the fake clock
// (m_clock) and Tick; these helpers only read the course singleton and the files it leaves.
class DriveServiceTest : public PeriodicTest {
protected:
    CMgrDriveService& Service() { return CMgrDriveService::Instance(); }
    CMgrConfigUIInfoCourseCurrent& Course() { return *CMgrConfigUIInfoCourseCurrent::Instance(); }

    // Via1 is added before via2, so via1 is the first to go when a route point is passed;
    // GetPointCount(1) is read throughout as the number of via points left.
    void CourseWithTwoVias() {
        Course().SetStartPoint(MakeCoursePos(kStart.x, kStart.y, u"출발"), 0);
        Course().SetDestination(MakeCoursePos(kGoal.x, kGoal.y, u"도착"));
        Course().AddWayPoint(MakeCoursePos(kVia1.x, kVia1.y, u"경유1"));
        Course().AddWayPoint(MakeCoursePos(kVia2.x, kVia2.y, u"경유2"));
        ASSERT_EQ(Course().GetPointCount(1), 2);
    }
    // The search covers every folder under m_dir and ignores case, so a course file saved as
    // "CourseCurrent.IDT" or in a subfolder still counts.
    bool CourseFileSaved() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.Path())) {
            std::string name = entry.path().filename().string();
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (name == "coursecurrent.idt") return true;
        }
        return false;
    }
    // Once the start point has gone, index 0 is the next via point while any remain and the
    // destination after that, as the table below shows.
    MapPoint FirstPoint() {
        _tagUISTRUCT_COURSEPOS p;
        Course().GetPoint(0, &p);
        return p.PosInfo.wcPosition;
    }
};

TEST_F(DriveServiceTest, RoutePointsPassedDropViaPointsSaveTheRouteAndAnnounce) {
    CourseWithTwoVias();
    m_links.guide.running = 1;
    m_links.guide.state = 4;
    // The marker byte lets the end of the test tell that the active request was copied into the
    // course with the saved route.
    m_links.activeRequest.bytes[0] = 0x5A;
    m_links.fix = ValidFix(2026, 3, 10, 12, 0, 0);

    struct Step {
        int32_t progress;
        int vias;               // via points left after the tick
        MapPoint first;         // the course's first point after the tick
        std::vector<int32_t> voice;
        int guideSaves;
    };
    // The progress is traced tick by tick. 300 only sets the base. The first rise to 301 is
    // recorded without passing anything. A repeated 301 does nothing. 302 passes via1, saves once
    // and plays 476. A jump to 318 drops only the one remaining via point and saves a second time,
    // with 477. The 505 appears on the first tick because the fix is already valid.
    const Step steps[] = {
        // (505: the first valid fix of the run)
        {300, 2, kVia1, {505}, 0},
        {301, 2, kVia1, {505}, 0},       // the first rise from 300 is only recorded
        {301, 2, kVia1, {505}, 0},       // no rise, nothing
        {302, 1, kVia2, {505, 476}, 1},  // a via point passed
        {318, 0, kGoal, {505, 476, 477}, 2},
    };
    // Voice ids and save counts are never cleared between steps, so each row holds the running
    // totals.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.progress);
        m_links.guide.routePointProgress = step.progress;
        Tick();
        EXPECT_EQ(Service().RoutePointProgress(), step.progress);
        EXPECT_EQ(Course().GetPointCount(1), step.vias);
        EXPECT_EQ(FirstPoint(), step.first);
        EXPECT_EQ(m_links.voiceIds, step.voice);
        EXPECT_EQ(m_links.guideSaves, step.guideSaves);
    }
    EXPECT_EQ(Course().GetStartPoint(nullptr), 0) << "the start point goes with the first valid fix";
    EXPECT_EQ(Course().GetRouteRequest().bytes[0], 0x5A) << "the saved route's request went into the course";
    EXPECT_TRUE(CourseFileSaved()) << "the course was saved with the route";

    // Guidance ends: the progress starts again from 300.
    m_links.guide.running = 0;
    Tick();
    EXPECT_EQ(Service().RoutePointProgress(), 300);
}

TEST_F(DriveServiceTest, AFailedGuideSaveLeavesTheCourseFileAndRequestAlone) {
    CourseWithTwoVias();
    // The whole guidance copy is reset first, so no field set by the fixture carries into this
    // run.
    m_links.guide = {};
    m_links.guide.running = 1;
    m_links.guide.state = 4;
    // A result of 0 makes the route save fail. The via point is still removed and 476 still plays,
    // but the course is not saved and the marked request is not copied into it.
    m_links.guideSaveResult = 0;
    m_links.activeRequest.bytes[0] = 0x77;
    for (int32_t p : {301, 302}) {
        m_links.guide.routePointProgress = p;
        Tick();
    }
    EXPECT_EQ(m_links.guideSaves, 1);
    EXPECT_EQ(Course().GetPointCount(1), 1) << "the passed via point still goes";
    EXPECT_NE(Course().GetRouteRequest().bytes[0], 0x77);
    EXPECT_FALSE(CourseFileSaved());
    EXPECT_EQ(m_links.voiceIds, (std::vector<int32_t>{476}));
}

// The start point is cleared only when guidance runs and the fix is 'A' in the same tick. A void
// fix with guidance running, or a valid fix without guidance, leaves it. State 3 is enough here;
// the other tests use 4.
TEST_F(DriveServiceTest, StartPointStaysWithoutAValidFixOrOutsideGuidance) {
    CourseWithTwoVias();
    m_links.guide.running = 1;
    m_links.guide.state = 3;
    m_links.fix.status = 'V';
    Tick();
    EXPECT_EQ(Course().GetStartPoint(nullptr), 1);
    m_links.guide.running = 0;
    m_links.fix.status = 'A';
    Tick();
    EXPECT_EQ(Course().GetStartPoint(nullptr), 1);
    m_links.guide.running = 1;
    Tick();
    EXPECT_EQ(Course().GetStartPoint(nullptr), 0);
    EXPECT_EQ(Service().IsStartCleared(), 1);
}

TEST_F(DriveServiceTest, GpsAcquiredOncePerAcquisitionAndTheProgramClockNotTheSystems) {
    // With m_timeSet on, a fix may move the program's clock. The machine's clock is read first so
    // the test can show that it stays where it was.
    CMgrConfigGlobalData::Instance().m_timeSet = 1;
    const platform::LocalDateTime before = platform::CurrentClock().LocalNow();
    m_links.fix.status = 'V';
    Tick();
    EXPECT_TRUE(m_links.voiceIds.empty());
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_bGpsAcquired, 0);

    // The fix turns valid an hour and a half ahead of the machine's clock.
    m_links.fix = ValidFix(2026, 3, 10, 13, 30, 0);
    Tick();
    EXPECT_EQ(m_links.voiceIds, (std::vector<int32_t>{505}));
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_bGpsAcquired, 1);
    const platform::LocalDateTime program = ProgramLocalTime();
    EXPECT_EQ(program.hour, 13);
    EXPECT_EQ(program.minute, 30);
    EXPECT_EQ(platform::CurrentClock().LocalNow().hour, before.hour) << "the machine's clock is never set";
    EXPECT_EQ(platform::GetLocalTime().minute, 30) << "the program's local time everywhere";

    // Later fixes neither announce nor move the clock again.
    m_links.fix = ValidFix(2026, 3, 10, 15, 0, 0);
    Tick();
    m_links.fix.status = 'V';
    Tick();
    m_links.fix.status = 'A';
    Tick();
    EXPECT_EQ(m_links.voiceIds, (std::vector<int32_t>{505}));
    EXPECT_EQ(ProgramLocalTime().hour, 13);

    // After a wake-up a loss of the fix allows one new announcement.
    OnPowerWakeup();
    m_links.voiceIds.clear();
    Tick();
    EXPECT_TRUE(m_links.voiceIds.empty()) << "still valid: no loss yet";
    m_links.fix.status = 'V';
    Tick();
    m_links.fix = ValidFix(2026, 3, 10, 16, 0, 0);
    Tick();
    Tick();
    EXPECT_EQ(m_links.voiceIds, (std::vector<int32_t>{505}));
    EXPECT_EQ(ProgramLocalTime().hour, 16);
}

// Each bad date is the first valid fix after a 'V' tick (with the prompts reset), so it is a fresh
// acquisition that would set the clock if it were accepted. The offset staying 0 shows that every
// case is rejected.
TEST_F(DriveServiceTest, AFixTimeOutOfRangeLeavesTheProgramClock) {
    CMgrConfigGlobalData::Instance().m_timeSet = 1;
    struct Case {
        int year, month, day, hour, minute, second;
    };
    const Case bad[] = {
        {1980, 1, 6, 0, 0, 0},     // a receiver without almanac
        {2026, 2, 30, 10, 0, 0},   // no such day
        {2026, 13, 1, 10, 0, 0},
        {2026, 3, 10, 24, 0, 0},
        {2026, 3, 10, 10, 60, 0},
        {2026, 3, 10, 10, 0, 61},
        {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : bad) {
        // The date is folded into one number for the trace, for example 2026, 2, 30 gives
        // 20260230.
        SCOPED_TRACE(c.year * 10000 + c.month * 100 + c.day);
        ResetShellPrompts();
        m_links.fix.status = 'V';
        Tick();
        m_links.fix = ValidFix(c.year, c.month, c.day, c.hour, c.minute, c.second);
        Tick();
        EXPECT_EQ(ProgramClockOffsetSeconds(), 0);
    }
    // This checks that the range test knows leap years rather than capping February at 28 days.
    EXPECT_EQ(SetProgramClockFrom(2024, 2, 29, 23, 59, 59), 1) << "a leap day is a real day";
}

// The first prompt goes to channel 0 with flag 1, takes all three pending ids in one call, and
// sends status 3 (payload 0) once. The duck stays pending until channel 0 is idle again.
TEST_F(DriveServiceTest, VoicePromptDucksTheOthersOnceAndRestoresWhenChannelZeroFallsIdle) {
    m_links.pendingVoice = {101, 102, 103};
    Tick();
    ASSERT_EQ(m_links.played.size(), 1u);
    EXPECT_EQ(m_links.played[0].channel, 0);
    EXPECT_EQ(m_links.played[0].flags, 1);
    EXPECT_EQ(m_links.played[0].ids, (std::vector<uint32_t>{101, 102, 103}));
    EXPECT_TRUE(m_links.pendingVoice.empty());
    EXPECT_EQ(m_links.StatusesWith(3), (std::vector<Status>{{3, 0}}));
    EXPECT_EQ(Service().IsDuckPending(), 1);

    // The voice still plays: the next prompt starts while the others are
    // ducked and does not duck them twice.
    m_links.voicePlaying = 1;
    Tick();
    m_links.pendingVoice = {104};
    Tick();
    EXPECT_EQ(m_links.played.size(), 2u);
    EXPECT_EQ(m_links.StatusesWith(3).size(), 1u);
    EXPECT_TRUE(m_links.StatusesWith(4).empty());

    m_links.voicePlaying = 0;
    Tick();
    // Two ticks pass after the voice stops before status 4 is checked, and it appears exactly
    // once.
    Tick();
    EXPECT_EQ(m_links.StatusesWith(4), (std::vector<Status>{{4, 0}}));
    EXPECT_EQ(Service().IsDuckPending(), 0);
    EXPECT_EQ(m_links.updates.back().first, 1) << "voice is allowed while channel 0 is idle";
}

// With the companion fake set, the same play and stop sequence turns into HoldAudio and
// ReleaseAudio calls, and neither status 3 nor status 4 is sent.
TEST_F(DriveServiceTest, CompanionModeHoldsAndReleasesAudioInsteadOfStatuses) {
    m_links.companion = true;
    m_links.pendingVoice = {7};
    m_links.voicePlaying = 1;
    Tick();
    m_links.voicePlaying = 0;
    Tick();
    EXPECT_EQ(m_links.calls, (std::vector<std::string>{"HoldAudio", "ReleaseAudio"}));
    EXPECT_TRUE(m_links.StatusesWith(3).empty());
    EXPECT_TRUE(m_links.StatusesWith(4).empty());
}

TEST_F(DriveServiceTest, DuckSwitchedOffStillPlaysThePromptWithoutDucking) {
    Service().SetDuckEnabled(0);
    m_links.pendingVoice = {9};
    Tick();
    EXPECT_EQ(m_links.played.size(), 1u);
    EXPECT_TRUE(m_links.pendingVoice.empty());
    EXPECT_TRUE(m_links.StatusesWith(3).empty());
    Tick();
    EXPECT_TRUE(m_links.StatusesWith(4).empty());
}

// Status 24 (payload 2) goes only when the LED control is on, the first clip is 3, 4 or 5, and the
// mode is not 1. Clips 2 and 6 fall outside that. In every case the prompt itself is still played.
TEST_F(DriveServiceTest, Status24ForSpeedPromptsWithLedControl) {
    CMgrConfigUISetting::Instance()->Record().eSpeedOverAlramType = 2;
    struct Case {
        int led;
        uint32_t firstClip;
        bool expected;
        int mode = 0;
    };
    // The route simulation (mode 1) plays the prompt without the lamp status.
    const Case cases[] = {{1, 3, true},  {1, 4, true},  {1, 5, true},       {1, 6, false},
                          {1, 2, false}, {0, 4, false}, {1, 4, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "clip " << c.firstClip << " led " << c.led << " mode " << c.mode);
        Service().SetMode(c.mode);
        m_links.statuses.clear();
        CMgrConfigGlobalData::Instance().m_ledControl = c.led;
        m_links.pendingVoice = {c.firstClip, 50};
        Tick();
        const std::vector<Status> expected = c.expected ? std::vector<Status>{{24, 2}} : std::vector<Status>{};
        EXPECT_EQ(m_links.StatusesWith(24), expected);
        EXPECT_TRUE(m_links.pendingVoice.empty()) << "the prompt is played";
    }
    // The service is a singleton, so its mode is put back for the tests that follow.
    Service().SetMode(0);
}

TEST_F(DriveServiceTest, VolumeAndBrightnessStepOncePerSecondInBroadcastMode) {
    CMgrConfigGlobalData::Instance().m_autoSoundBrightness = 1;
    UISettingRecord& ui = CMgrConfigUISetting::Instance()->Record();
    ui.bAutoVolumeBySpeed = 1;
    ui.bAutoBrightByTime = 1;
    m_links.fix = ValidFix(2026, 3, 10, 12, 0, 0, 65);
    m_clock.SetTick(10000);
    // The first tick at tick 10000 steps both values. 65 km/h gives volume step 3, and noon gives
    // brightness 10.
    Tick(0);
    // 12:00 of the machine's local clock gives brightness 10; 65 km/h step 3.
    EXPECT_EQ(m_links.StatusesWith(14), (std::vector<Status>{{14, 3}}));
    EXPECT_EQ(m_links.StatusesWith(15), (std::vector<Status>{{15, 10}}));
    m_links.fix.speedKmh = 100;
    for (int i = 0; i < 6; ++i) Tick();
    // The six default ticks and this one bring the clock to exactly 1000 ms after the first step.
    // That is not more than the interval, so no step happens; one more millisecond lets 100 km/h
    // step to 5.
    Tick(100);
    EXPECT_EQ(m_links.StatusesWith(14).size(), 1u) << "1000 ms since the last step is not more than 1000";
    Tick(1);
    EXPECT_EQ(m_links.StatusesWith(14), (std::vector<Status>{{14, 3}, {14, 5}}));
    EXPECT_EQ(m_links.StatusesWith(15).size(), 1u) << "the same hour is not broadcast again";

    // An invalid fix takes no speed step.
    m_links.fix.status = 'V';
    m_links.fix.speedKmh = 20;
    // After 1100 ms the interval has passed, but a 'V' fix takes no speed step, so the count stays
    // at two.
    Tick(1100);
    EXPECT_EQ(m_links.StatusesWith(14).size(), 2u);
    EXPECT_EQ(AutoBrightness::Instance().Rebase(), 1);
}

// Each tick sends one lamp triple: turn code, turn distance and camera type, with -1 meaning none.
// When guidance ends the turn fields drop to -1, while the camera type stays at 2.
TEST_F(DriveServiceTest, TurnAndCameraOfTheGuidanceCopyGoToTheLampStatuses) {
    // The statuses 20-23 themselves are the link's (its own tests).
    const int32_t code = 12;
    m_links.guide.running = 1;
    m_links.guide.state = 3;
    m_links.guide.turnCode = code;
    m_links.guide.turnDistanceM = 500;
    Tick();
    m_links.guide.cameraType = 2;
    Tick();
    // Guidance has ended: its copy still holds the last turn, which is no
    // longer ahead; the camera stays announced without a route.
    m_links.guide.running = 0;
    m_links.guide.state = 2;
    Tick();
    ASSERT_EQ(m_links.lamps.size(), 3u) << "once per tick";
    EXPECT_EQ(m_links.lamps[0], (std::vector<int32_t>{code, 500, -1}));
    EXPECT_EQ(m_links.lamps[1], (std::vector<int32_t>{code, 500, 2}));
    EXPECT_EQ(m_links.lamps[2], (std::vector<int32_t>{-1, -1, 2}));
}

TEST_F(DriveServiceTest, GpsStatusExportNeverCloserThanTwentySeconds) {
    // The registry store is pointed into the temporary folder here, and set back to "" at the end
    // so later tests do not write into it.
    RegistryKeyStore::SetFolder(m_dir.File("Registry"));
    CMgrConfigGlobalData::Instance().m_saveGps = 1;
    m_clock.SetTick(100000);
    m_links.fix = ValidFix(2026, 3, 10, 12, 0, 0);
    m_links.fix.latitudeNmea = 3730.5220;
    m_links.fix.longitudeNmea = 12706.8640;
    m_links.fix.altitudeM = 41.25;
    auto read = [] {
        uint32_t recv = 99;
        std::u16string lat;
        RegistryKeyStore::GetDword(RegistryHive::kCurrentUser, kDmbRegistryKey, u"GpsRecvStatus", &recv);
        RegistryKeyStore::GetString(RegistryHive::kCurrentUser, kDmbRegistryKey, u"GpsPositionLat", &lat);
        return std::make_pair(recv, lat);
    };
    Tick();
    // The latitude is written as text with seven decimals, and GpsRecvStatus is 1 for a valid fix.
    EXPECT_EQ(read(), std::make_pair(1u, std::u16string(u"3730.5220000")));
    std::u16string text;
    RegistryKeyStore::GetString(RegistryHive::kCurrentUser, kDmbRegistryKey, u"GpsPositionLon", &text);
    EXPECT_EQ(text, u"12706.8640000");
    RegistryKeyStore::GetString(RegistryHive::kCurrentUser, kDmbRegistryKey, u"GpsPositionAlt", &text);
    EXPECT_EQ(text, u"41.2500000");
    uint32_t mode = 0;
    RegistryKeyStore::GetDword(RegistryHive::kCurrentUser, kDmbRegistryKey, u"GpsPositionAbl", &mode);
    EXPECT_EQ(mode, 3u);

    // The fix is lost: the export follows only once 20000 ms have passed,
    // whichever caller runs the tick.
    m_links.fix.status = 'V';
    m_links.fix.latitudeNmea = 3731.0;
    Service().SetActive(1);
    Tick(19000);
    // While a drive screen holds the service active, RunIfIdle runs no tick, so the 19000 ms are
    // not followed by a second export.
    Service().RunIfIdle();  // held by a drive screen: not a second tick
    EXPECT_EQ(read().first, 1u);
    Service().SetActive(0);
    m_clock.Advance(999);
    Service().RunIfIdle();
    EXPECT_EQ(read().first, 1u) << "19999 ms";
    m_clock.Advance(1);
    Service().RunIfIdle();
    // At exactly 20000 ms the export runs, so this interval allows equality, unlike the 1000 ms
    // volume step. It writes status 0 and the new latitude even though the fix is void.
    EXPECT_EQ(read(), std::make_pair(0u, std::u16string(u"3731.0000000")));
    RegistryKeyStore::SetFolder("");
}

TEST_F(DriveServiceTest, GpsSetupScreenStopsTheWholeTick) {
    RegistryKeyStore::SetFolder(m_dir.File("Registry"));
    CMgrConfigGlobalData::Instance().m_saveGps = 1;
    CMgrConfigUIInfo::Instance()->m_bGpsSetupOpen = 1;
    m_links.pendingVoice = {5};
    m_links.fix = ValidFix(2026, 3, 10, 12, 0, 0);
    m_clock.SetTick(100000);
    // With the GPS setup screen open, Tick returns 0 and nothing runs: no fix pickup, no prompt,
    // no guidance update, and no registry key, despite a valid fix and m_saveGps.
    EXPECT_EQ(Tick(), 0);
    EXPECT_EQ(m_links.fixPickups, 0);
    EXPECT_TRUE(m_links.played.empty());
    EXPECT_TRUE(m_links.voiceIds.empty());
    EXPECT_TRUE(m_links.updates.empty());
    EXPECT_FALSE(RegistryKeyStore::KeyExists(RegistryHive::kCurrentUser, kDmbRegistryKey));
    RegistryKeyStore::SetFolder("");
}

TEST_F(DriveServiceTest, ResultAndGuidanceCallsByMode) {
    struct Case {
        int mode;
        int newFix;       // ProcessNewFix's answer
        int replayStep;   // the replay step's answer
        int result;
    };
    // In mode 0 the result is 1 only when ProcessNewFix answers 1, and it is passed to the single
    // guidance update. In mode 1 it follows the replay step's answer of 1, lands in newDataFlags,
    // and only the simple update is called.
    const Case cases[] = {{0, 1, 0, 1}, {0, 2, 1, 0}, {1, 0, 1, 1}, {1, 1, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.newFix);
        ResetAll();
        m_links.updates.clear();
        m_links.simpleUpdates.clear();
        m_links.newDataFlags = 0;
        m_links.newFix = c.newFix;
        m_links.replayStep = c.replayStep;
        Service().SetMode(c.mode);
        EXPECT_EQ(Tick(), c.result);
        if (c.mode == 0) {
            ASSERT_EQ(m_links.updates.size(), 1u);
            EXPECT_EQ(m_links.updates[0].second, c.result);
            EXPECT_TRUE(m_links.simpleUpdates.empty());
        } else {
            EXPECT_TRUE(m_links.updates.empty());
            EXPECT_EQ(m_links.simpleUpdates.size(), 1u);
            EXPECT_EQ(m_links.newDataFlags, c.result);
        }
    }
    // Guidance is not asked outside navigation mode.
    ResetAll();
    m_links.updates.clear();
    // eNaviMode 0 takes the tick out of navigation, so no guidance update is made at all.
    CMgrConfigUISetting::Instance()->Record().eNaviMode = 0;
    Tick();
    EXPECT_TRUE(m_links.updates.empty());
}

TEST_F(DriveServiceTest, GuidanceEndRequestEndsGuidanceAndClearsTheCourse) {
    CourseWithTwoVias();
    m_links.guide.running = 1;
    m_links.guide.state = 3;
    CMgrConfigUIInfo::Instance()->m_bRouteCancelRequest = 1;
    // A lambda without captures can still write a static local, which lets it convert to the plain
    // hook that SetTripSummaryRefreshHook takes.
    static int refreshed = -1;
    SetTripSummaryRefreshHook([](int flag) { refreshed = flag; });
    Tick();
    // The hook is removed straight after the tick, so no later tick in another test writes into
    // this test's variable.
    SetTripSummaryRefreshHook(nullptr);
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_bRouteCancelRequest, 0);
    // The end request runs these steps in exactly this order and clears its own flag. The course
    // is left with no valid points, and the trip summary is refreshed with 0.
    EXPECT_EQ(m_links.calls,
              (std::vector<std::string>{"ResetTripInfo0", "StopGuidance", "ClearGuideRoute", "ReleaseRouteResults",
                                        "DeleteGuideFile", "BFreeAllRouteResults", "ResetGuideData",
                                        "SetReRouteState0", "SetPendingNotice0"}));
    EXPECT_EQ(Course().GetValidPointCount(1, 1), 0);
}

}  // namespace
