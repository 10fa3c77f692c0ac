// Route and course helpers with fakes behind guidance and the route
// planner: the sunrise and sunset table against the NOAA solar formulas at
// the demo district, the day/night decision and its status 16, guidance
// started on a new route (and the old route kept when the new one cannot
// be guided), guidance ended, junction image names, time by distance, the
// registered-place advisor, the traffic re-route offer and the settings
// reset warning.
#include "shell/route_course_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "foundation/nv_config.h"
#include "periodic_fixture.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "settings/recent_dest.h"

namespace {

using periodictest::PeriodicTest;
using periodictest::Status;
using periodictest::ValidFix;

// ---- the oracle: NOAA's general solar position formulas (fractional
// year, equation of time, declination, the hour angle of the sun's centre
// 0.833 degrees below the horizon), in local minutes at UTC + 9.
constexpr double kDemoLatitude = 37.5087;
// The longitude only moves the time of solar noon. Each degree east makes the sun's events 4
// minutes earlier, so 127.1144 degrees puts solar noon about 508.5 minutes before 12:00 UTC,
// before the hour angle and the equation of time are applied.
constexpr double kDemoLongitude = 127.1144;

// Adds the days before the month to the day, plus one after February in a leap year. For example,
// 1 March 2024 gives 59 + 1 + 1 = 61. The month must be 1 to 12.
int DayOfYear(int year, int month, int day) {
    static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kBefore[month - 1] + day + (leap && month > 2 ? 1 : 0);
}

// Returns local minutes after midnight. The fractional year g is 0 on 1 January. Sunrise takes the
// hour angle (4 minutes a degree) off solar noon and sunset adds it.
double NoaaMinutes(int year, int month, int day, bool sunrise) {
    const double pi = std::acos(-1.0);
    // A 365-day year is used for every year, leap or not.
    const double g = 2 * pi / 365 * (DayOfYear(year, month, day) - 1);
    const double eqtime = 229.18 * (0.000075 + 0.001868 * std::cos(g) - 0.032077 * std::sin(g) -
                                    0.014615 * std::cos(2 * g) - 0.040849 * std::sin(2 * g));
    const double decl = 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) - 0.006758 * std::cos(2 * g) +
                        0.000907 * std::sin(2 * g) - 0.002697 * std::cos(3 * g) + 0.00148 * std::sin(3 * g);
    const double lat = kDemoLatitude * pi / 180;
    // The acos argument leaves [-1, 1] only where the sun does not rise or set that day. At 37.5
    // degrees north it stays inside, so ha is never NaN here.
    const double ha = std::acos(std::cos(90.833 * pi / 180) / (std::cos(lat) * std::cos(decl)) -
                                std::tan(lat) * std::tan(decl)) * 180 / pi;
    const double utcMinutes = 720 - 4 * (kDemoLongitude + (sunrise ? ha : -ha)) - eqtime;
    // For sunrise, utcMinutes is negative because it falls on the previous UTC day. Adding 540
    // brings both events into the local day, so no wrap past 1440 is needed at this longitude.
    return utcMinutes + 9 * 60;
}

// Gives 29 for a leap February. It bounds the second half-month, so the loop covers 16 to 29
// February in a leap year.
int DaysIn(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Splits an HHMM integer, for example 1824 gives 18 * 60 + 24 = 1104 minutes.
int HhmmToMinutes(int hhmm) { return hhmm / 100 * 60 + hhmm % 100; }

// Course() returns the course singleton that the helpers under test read and write, so the tests
// set up routes through it.
class RouteHelpersTest : public PeriodicTest {
protected:
    CMgrConfigUIInfoCourseCurrent& Course() { return *CMgrConfigUIInfoCourseCurrent::Instance(); }
};

TEST_F(RouteHelpersTest, SunTableMatchesTheSolarFormulasForEveryHalfMonth) {
    // Each entry serves a half-month: it lies within the sun's times over
    // those days, give or take 6 minutes (the table's times were taken at
    // the half-month's start).
    const int year = 2026;
    // Month halves are days 1 to 15 and days 16 to the month's end. Each half is checked
    // separately for sunrise and sunset.
    for (int month = 1; month <= 12; ++month) {
        for (int half = 0; half < 2; ++half) {
            const int first = half == 0 ? 1 : 16;
            const int last = half == 0 ? 15 : DaysIn(year, month);
            // The trace value reads as MMDD of the half's first day, for example 316 for 16 March.
            SCOPED_TRACE(month * 100 + first);
            for (bool rise : {true, false}) {
                // The sentinels are replaced on the first day, and every half has at least 13
                // days.
                double low = 1e9, high = -1e9;
                for (int day = first; day <= last; ++day) {
                    const double m = NoaaMinutes(year, month, day, rise);
                    low = std::min(low, m), high = std::max(high, m);
                }
                // Every day of the half-month gives the same entry.
                const int table = rise ? SunriseHhmm(month, first) : SunsetHhmm(month, first);
                for (int day = first; day <= last; ++day)
                    EXPECT_EQ(rise ? SunriseHhmm(month, day) : SunsetHhmm(month, day), table);
                // The entry may fall up to 6 minutes outside the earliest-to-latest range of the
                // formula's times for those days.
                EXPECT_GE(HhmmToMinutes(table), low - 6) << (rise ? "sunrise " : "sunset ") << table;
                EXPECT_LE(HhmmToMinutes(table), high + 6) << (rise ? "sunrise " : "sunset ") << table;
            }
        }
    }
    // A month or day out of range gives -1 instead of an entry.
    EXPECT_EQ(SunriseHhmm(13, 1), -1);
    EXPECT_EQ(SunsetHhmm(1, 32), -1);
}

TEST_F(RouteHelpersTest, DayAndNightAroundTheSolarTimesOfTheYear) {
    // Twenty minutes either side of the oracle's sunrise and sunset on the
    // first day of each half-month: the decision is certain there.
    for (int month = 1; month <= 12; ++month) {
        for (int day : {1, 16}) {
            SCOPED_TRACE(month * 100 + day);
            // Rounded to whole minutes so the probes can be split into hour and minute.
            const int rise = static_cast<int>(std::lround(NoaaMinutes(2026, month, day, true)));
            const int set = static_cast<int>(std::lround(NoaaMinutes(2026, month, day, false)));
            struct Probe {
                int minutes;
                int dayFlag;
            };
            // In order: night 20 minutes before sunrise, day 20 after, day 20 before sunset, night
            // 20 after, day at noon, night at midnight. Sunrise is never earlier than 00:20 here,
            // so no probe goes negative.
            for (const Probe& p : {Probe{rise - 20, 0}, Probe{rise + 20, 1}, Probe{set - 20, 1}, Probe{set + 20, 0},
                                   Probe{12 * 60, 1}, Probe{0, 0}}) {
                DayNightInputs in;
                in.hasTime = true;
                in.month = month, in.day = day, in.hour = p.minutes / 60, in.minute = p.minutes % 60;
                EXPECT_EQ(DecideDayNight(in).dayFlag, p.dayFlag) << in.hour << ":" << in.minute;
            }
        }
    }
}

TEST_F(RouteHelpersTest, DayNightDecisionPhasesAndModes) {
    struct Case {
        const char* name;
        int32_t mode;
        bool hasTime;
        int month, day, hour, minute;
        int32_t dayFlag, phase;
    };
    // 10 March: D = 702, N = 1824.
    const Case cases[] = {
        {"dawn", 0, true, 3, 10, 6, 45, 0, 0},
        {"sunrise", 0, true, 3, 10, 7, 2, 1, 1},
        {"before dawn", 0, true, 3, 10, 6, 1, 0, 3},
        {"dawn starts", 0, true, 3, 10, 6, 2, 0, 0},
        {"dusk", 0, true, 3, 10, 17, 24, 1, 2},
        {"day before dusk", 0, true, 3, 10, 17, 23, 1, 1},
        {"sunset", 0, true, 3, 10, 18, 24, 0, 3},
        {"midnight", 0, true, 3, 10, 0, 0, 0, 3},
        {"second half of March", 0, true, 3, 16, 6, 45, 1, 1},  // D = 642
        {"no time yet", 0, false, 3, 10, 23, 0, 1, 1},
        {"always day", 1, true, 3, 10, 23, 0, 1, 1},
        {"always night", 2, true, 3, 10, 12, 0, 0, 3},
    };
    // The expected phases show the bands: 0 in the hour before D (06:02 to 07:01), 1 from D, 2 in
    // the hour before N (17:24), and 3 from N. 06:01 is already phase 3. Without a time, or in
    // mode 1, the result is day. Mode 2 is always night.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DayNightInputs in;
        in.nightMode = c.mode;
        in.hasTime = c.hasTime;
        in.month = c.month, in.day = c.day, in.hour = c.hour, in.minute = c.minute;
        const DayNight d = DecideDayNight(in);
        EXPECT_EQ(d.dayFlag, c.dayFlag);
        EXPECT_EQ(d.phase, c.phase);
    }
    // The driver's own times: night from 20:00, day from 08:30.
    DayNightInputs user;
    // Mode 4 takes the driver's times instead of the table, so the June date does not matter.
    user.nightMode = 4;
    user.hasTime = true;
    user.userNightHhmm = 2000;
    user.userDayHhmm = 830;
    user.month = 6, user.day = 21;
    // Each boundary minute already belongs to the new state: 08:30 is day and 20:00 is night.
    for (auto [hour, minute, flag] : {std::tuple{8, 29, 0}, std::tuple{8, 30, 1}, std::tuple{19, 59, 1},
                                      std::tuple{20, 0, 0}}) {
        user.hour = hour, user.minute = minute;
        EXPECT_EQ(DecideDayNight(user).dayFlag, flag) << hour << ":" << minute;
    }
}

TEST_F(RouteHelpersTest, DayNightFromTheFixOrTheClockAndStatus16OncePerChange) {
    // No fix yet and no fix in this run: day.
    RunShellTimerJobs();
    EXPECT_EQ(GetDayNightState(), 1);
    EXPECT_EQ(GetDayNightPhase(), 1);
    EXPECT_EQ(m_links.StatusesWith(16), (std::vector<Status>{{16, 1}})) << "undecided to day is a change";

    // A valid fix at 19:00 on 10 March: night.
    m_links.fix = ValidFix(2026, 3, 10, 19, 0, 0);
    m_links.gpsState = 3;
    // Several ticks run while the state stays night. The expected list still gains only one status
    // 16 entry.
    for (int i = 0; i < 3; ++i) RunShellTimerJobs();
    EXPECT_EQ(GetDayNightState(), 0);
    EXPECT_EQ(m_links.StatusesWith(16), (std::vector<Status>{{16, 1}, {16, 0}}));

    // The fix is lost after the GPS was acquired: the program's clock
    // (12:00 in the fixture) decides.
    m_links.fix.status = 'V';
    CMgrConfigUIInfo::Instance()->m_bGpsAcquired = 1;
    RunShellTimerJobs();
    RunShellTimerJobs();
    EXPECT_EQ(GetDayNightState(), 1);
    EXPECT_EQ(m_links.StatusesWith(16), (std::vector<Status>{{16, 1}, {16, 0}, {16, 1}}));

    // The driver chooses night.
    CMgrConfigUISetting::Instance()->Record().eNightMode = 2;
    RunShellTimerJobs();
    EXPECT_EQ(GetDayNightState(), 0);
    EXPECT_EQ(GetDayNightPhase(), 3);
    // The forced night adds exactly one more status 16, the fourth.
    EXPECT_EQ(m_links.StatusesWith(16).size(), 4u);
}

TEST_F(RouteHelpersTest, TheFirstTickHandsTheDriversBroadcasterToTrafficAndPublishesIt) {
    // eTPEGBS 1, 2 and 4 are the broadcasters 0, 1 and 2; anything else is
    // set back to 1 and saved.
    const struct {
        int32_t stored;
        int broadcaster;
        uint32_t published;
        bool saved;
    } kCases[] = {{1, 0, 1, false}, {2, 1, 2, false}, {4, 2, 4, false},
                  {0, 0, 1, true},  {3, 0, 1, true},  {-7, 0, 1, true}};
    const std::string settingsFile = m_dir.File("config/UISetting.ust");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored);
        // The handover happens once a run, so it is reset for each case. The fake's list and the
        // settings file are also cleared so each case's saving can be seen.
        ResetTrafficServiceHandover();
        m_links.trafficServices.clear();
        platform::RemoveFile(settingsFile);
        // 99 is preset so the test can tell whether the tick really overwrote TC.
        RegistryKeyStore::SetDword(RegistryHive::kCurrentUser, kDmbRegistryKey, u"TC", 99);
        CMgrConfigUISetting::Instance()->Record().eTPEGBS = c.stored;

        // Two ticks run, yet the expected list holds a single handover, which shows later ticks do
        // not repeat it.
        RunShellTimerJobs();
        RunShellTimerJobs();
        EXPECT_EQ(m_links.trafficServices, (std::vector<std::pair<int, int>>{{1, c.broadcaster}}))
            << "on, the broadcaster, and only once a run";
        uint32_t tc = 0;
        ASSERT_EQ(RegistryKeyStore::GetDword(RegistryHive::kCurrentUser, kDmbRegistryKey, u"TC", &tc), 1);
        EXPECT_EQ(tc, c.published);
        // The record itself is corrected to the published value. For stored values other than 1, 2
        // and 4, that is 1.
        EXPECT_EQ(CMgrConfigUISetting::Instance()->Record().eTPEGBS, static_cast<int32_t>(c.published));
        // The settings file is written only when the stored value had to be corrected.
        ASSERT_EQ(platform::IsRegularFile(settingsFile), c.saved);
        if (c.saved) {
            // Saved settings are lines of name|index=value separated by CRLF.
            EXPECT_NE(m_dir.Read("config/UISetting.ust").find("\r\neTPEGBS|1=1\r\n"), std::string::npos);
        }
    }
}

TEST_F(RouteHelpersTest, StartGuidanceKeepsTheOldRouteWhenTheNewOneCannotBeGuided) {
    // No route planned at all.
    EXPECT_EQ(StartGuidanceWithRoute(0), 0);
    EXPECT_TRUE(m_links.calls.empty());
    // A route, but its slot holds nothing guidance can take.
    m_links.routeLinks = 40;
    // The route exists (40 links), but slot 2 is not ready. Guidance refuses before stopping
    // anything, so the current route survives.
    EXPECT_EQ(StartGuidanceWithRoute(2), 0);
    EXPECT_TRUE(m_links.calls.empty()) << "guidance was not stopped nor its route cleared";
    EXPECT_EQ(m_links.guideSaves, 0);

    m_links.slotReady[2] = true;
    // The active request's byte is expected to end up in the course's route request after guidance
    // starts.
    m_links.activeRequest.bytes[0] = 0x3C;
    Course().SetStartPoint(MakeCoursePos(66000000, 19700000, u"출발"), 0);
    Course().SetDestination(MakeCoursePos(66100000, 19800000, u"도착"));
    Course().m_eRouteType = 9;  // not a new course: no history
    EXPECT_EQ(StartGuidanceWithRoute(2), 1);
    // The old guidance is stopped and cleared before the new slot is set. The route results and
    // slots are freed before guidance starts, and drawing is refreshed last.
    EXPECT_EQ(m_links.calls,
              (std::vector<std::string>{"StopGuidance", "ClearGuideRoute", "ResetRouteTracking", "SetGuideRouteSlot2",
                                        "SelectAADSlot2", "ClearAllLinkSets", "BFreeAllRouteResults",
                                        "ClearRouteSlots", "StartGuidance", "RefreshDrawSettings"}));
    EXPECT_EQ(m_links.guideSaves, 1);
    EXPECT_EQ(Course().GetRouteRequest().bytes[0], 0x3C);
    // Unlike the new-course case, the car position is left at {0, 0} here.
    EXPECT_EQ(m_links.position, (std::pair<int32_t, int32_t>{0, 0}));
}

TEST_F(RouteHelpersTest, StartGuidanceOnANewCourseRecordsItsPlacesAndTheStartPosition) {
    m_links.routeLinks = 40;
    m_links.slotReady[0] = true;
    Course().SetStartPoint(MakeCoursePos(66000000, 19700000, u"출발"), 0);
    Course().SetDestination(MakeCoursePos(66100000, 19800000, u"도착"));
    Course().AddWayPoint(MakeCoursePos(66050000, 19750000, u"경유"));
    Course().m_eRouteType = CMgrConfigUIInfoCourseCurrent::kRouteTypeNewGoal;
    CMgrConfigUIDataRecentDest& recent = *CMgrConfigUIDataRecentDest::Instance();
    // The count is taken first because the list may already hold entries from other runs.
    const int before = recent.GetCount(0);
    m_links.fix.status = 'V';
    EXPECT_EQ(StartGuidanceWithRoute(0), 1);
    // Only the via point and the destination are added, not the start. The count is capped at
    // kMaxItems.
    EXPECT_EQ(recent.GetCount(0), std::min(before + 2, CMgrConfigUIDataRecentDest::kMaxItems));
    _tagUISTRUCT_RECENTDEST newest;
    // The newest entry is at the last index, so the destination is added after the via point.
    ASSERT_EQ(recent.GetItem(recent.GetCount(0) - 1, &newest, 0), 1);
    EXPECT_EQ(CoursePosName(newest), u"도착") << "the destination comes after the via point";
    EXPECT_EQ(m_links.position, (std::pair<int32_t, int32_t>{66000000, 19700000}))
        << "without a valid fix the car stands at the course's start";
}

TEST_F(RouteHelpersTest, EndGuidanceDeletesTheSavedRouteAndClearsTheCourse) {
    int resets = 0;
    // The hook counts how often the course check is reset. The argument to
    // EndGuidanceAndClearCourse decides whether it runs.
    SetCourseCheckResetHook([&] { ++resets; });
    Course().SetDestination(MakeCoursePos(66100000, 19800000, u"도착"));
    // The via index is raised so that clearing it back to 0 can be seen.
    Course().IncrementViaIndex();
    EXPECT_EQ(EndGuidanceAndClearCourse(1), 1);
    EXPECT_EQ(m_links.calls, (std::vector<std::string>{"DeleteGuideFile"})) << "guidance was not running";
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(Course().GetDestination(nullptr), 0);
    EXPECT_EQ(Course().GetViaIndex(), 0);

    m_links.calls.clear();
    m_links.guide.running = 1;
    EXPECT_EQ(EndGuidanceAndClearCourse(0), 1);
    // When guidance is running, it is stopped and its route cleared and released before the saved
    // file is deleted. Argument 0 skips the reset hook.
    EXPECT_EQ(m_links.calls,
              (std::vector<std::string>{"StopGuidance", "ClearGuideRoute", "ReleaseRouteResults", "DeleteGuideFile"}));
    EXPECT_EQ(resets, 1);
    SetCourseCheckResetHook(nullptr);

    m_links.calls.clear();
    EXPECT_EQ(ClearRouteAndGuideState(), 1);
    // ClearRouteAndGuideState frees results and slots and zeroes the re-route state and pending
    // notice, but does not touch guidance.
    EXPECT_EQ(m_links.calls, (std::vector<std::string>{"BFreeAllRouteResults", "ClearRouteSlots", "SetReRouteState0",
                                                       "SetPendingNotice0"}));
}

TEST_F(RouteHelpersTest, JunctionImageNamesByDayAndNightWithTheDayFallBack) {
    m_links.guide.crossImageId = 26001234;
    m_links.guide.crossImageSub = 3;
    // Names are a digit, a form letter, the image id, then _ and the sub number. For the S form,
    // the cases show the digit as 2 × kind, plus 1 at night.
    std::set<std::string> images = {"0Q26001234_3", "1S26001234_3", "2S26001234_3"};
    // The lambda captures images by reference, so the later clear() is visible to the lookup.
    SetCrossImageLookup([&](const std::string& name) { return images.count(name) != 0; });
    struct Case {
        int32_t nightMode;  // 1 day, 2 night
        int kind;           // -1: the Q form
        const char* name;
        int found;
    };
    const Case cases[] = {
        {1, -1, "0Q26001234_3", 1},
        {2, -1, "0Q26001234_3", 1},  // no night picture: the day one
        {2, 0, "1S26001234_3", 1},
        {1, 1, "2S26001234_3", 1},
        {2, 1, "2S26001234_3", 1},  // "3S..." missing: the day form of kind 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMgrConfigUISetting::Instance()->Record().eNightMode = c.nightMode;
        // UpdateDayNight applies the new night mode before the names are formatted.
        UpdateDayNight();
        std::string name;
        EXPECT_EQ(c.kind < 0 ? FormatCrossImageNameQ(&name) : FormatCrossImageNameS(c.kind, &name), 1);
        EXPECT_EQ(name, c.name);
        // With nullptr, the call only reports whether the chosen name exists. Every case here
        // exists.
        EXPECT_EQ(c.kind < 0 ? FormatCrossImageNameQ(nullptr) : FormatCrossImageNameS(c.kind, nullptr), c.found);
    }
    images.clear();
    // With no images at all, neither the night name nor the day fallback exists, so the result is
    // 0.
    EXPECT_EQ(FormatCrossImageNameQ(nullptr), 0);
    EXPECT_EQ(IsCrossImageClass26(2), 1);
    EXPECT_EQ(IsCrossImageClass26(1), 0) << "not a junction panel mode";
    EXPECT_EQ(IsCrossImageClass17(17999999), 1);
    EXPECT_EQ(IsCrossImageClass17(18000000), 0);
    SetCrossImageLookup(nullptr);
}

TEST_F(RouteHelpersTest, TimeByDistanceAndRoadClass) {
    struct Case {
        int32_t metres;
        int32_t roadClass;
        int seconds;
    };
    // Under 300 m and from 10000 m both give 0. Below 1000 m, class 5 matches class 0. From 1000 m
    // the class changes the result: 2000 m is 240 s on class 6, while 2999 m is 120 s on class 1.
    const Case cases[] = {
        {299, 0, 0},     {300, 0, 30},   {500, 0, 30},    {501, 0, 60},   {999, 5, 60},
        {1000, 0, 120},  {2999, 1, 120}, {3000, 1, 180},  {9999, 0, 360}, {10000, 0, 0},
        {5500, 3, 480},  {7000, 2, 720}, {1000, 6, 120},  {2000, 6, 240}, {9000, 7, 1080},
        {4200, -1, 420},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EstimateTimeFromDistance(c.metres, c.roadClass), c.seconds) << c.metres << " m, class " << c.roadClass;
    }
    // The one-argument form takes the class of the matched road, so 5500 m on class 3 gives 480 as
    // in the table.
    m_links.match.roadClass = 3;
    EXPECT_EQ(EstimateTimeFromDistance(5500), 480) << "the matched road's class";
}

TEST_F(RouteHelpersTest, RegisteredPlaceAdvisorAsksOnlyAwayFromThePlaceAndTheTimeOutDoesNothing) {
    CRegDestAdvisor advisor;
    m_links.duePlace = true;
    m_links.duePlaceAt = {66100000, 19800000};
    m_links.match.x = 66000000;  // about 17 km away
    m_links.match.y = 19700000;
    // The first check only records the time and returns 0 without looking up any place.
    EXPECT_EQ(advisor.Check(), 0);
    EXPECT_EQ(m_links.placeLookups, 0) << "the first check only starts the clock";
    m_clock.Advance(4000);
    advisor.Check();
    // The interval must strictly exceed 4000 ms.
    EXPECT_EQ(m_links.placeLookups, 0) << "4000 ms are not more than 4000";
    m_clock.Advance(1);
    advisor.Check();
    ASSERT_EQ(m_links.questions.size(), 1u);
    EXPECT_EQ(m_links.questions[0].text, u"회사 으로 안내할까요?");
    // The question is preceded by one chime and times out after 5000 ms. The fake's default answer
    // is the time-out, which sets no destination and sends no event.
    EXPECT_EQ(m_links.questions[0].timeoutMs, 5000);
    EXPECT_EQ(m_links.played.size(), 1u) << "the chime before the question";
    EXPECT_EQ(Course().GetDestination(nullptr), 0) << "the time-out is the negative answer";
    EXPECT_TRUE(m_links.events.empty());

    // With 0x8000 as the answer, the next check sets the due place as the destination with route
    // type 2 and sends event 12.
    m_links.answer = 0x8000;
    m_clock.Advance(4001);
    advisor.Check();
    _tagUISTRUCT_COURSEPOS goal;
    ASSERT_EQ(Course().GetDestination(&goal), 1);
    EXPECT_EQ(goal.PosInfo.wcPosition, m_links.duePlaceAt);
    EXPECT_EQ(Course().m_eRouteType, 2);
    EXPECT_EQ(m_links.events, (std::vector<int>{12}));

    // Within 500 m, while guiding or with the switch: never asked.
    const size_t asked = m_links.questions.size();
    m_links.match.x = m_links.duePlaceAt.x + 100;
    m_links.match.y = m_links.duePlaceAt.y;
    m_clock.Advance(4001);
    advisor.Check();
    m_links.match.x = 66000000;
    m_links.guide.running = 1;
    m_clock.Advance(4001);
    advisor.Check();
    m_links.guide.running = 0;
    SetNoAdviceSwitch(1);
    m_clock.Advance(4001);
    advisor.Check();
    EXPECT_EQ(m_links.questions.size(), asked);
}

TEST_F(RouteHelpersTest, TrafficRerouteOfferedOncePerEvent) {
    m_links.guide.running = 1;
    // Guidance is running but no event is pending, so there is nothing to offer.
    EXPECT_EQ(OfferTrafficReroute(16), 0) << "no event";
    m_links.rerouteEvent = 7;
    m_links.answer = 0x8000;
    EXPECT_EQ(OfferTrafficReroute(16), 1);
    // An event already offered is not asked again. The question ids show a single 152.
    EXPECT_EQ(OfferTrafficReroute(16), 0) << "the same event again";
    EXPECT_EQ(m_links.questionIds, (std::vector<int>{152}));
    EXPECT_EQ(m_links.events, (std::vector<int>{20}));
    // Accepting sets the information record's traffic re-route flag, as well as sending event 20.
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_bTrafficReroute, 1);

    // An event that asks for a choice: the third button re-routes, the
    // first shows the event, the time-out does nothing.
    struct Case {
        uint16_t event;
        uint32_t answer;
        std::vector<int> events;
    };
    // Case 8 expects event 20, case 9 expects event 92, and case 10 expects nothing. Each case
    // asks question 151 instead of 152.
    const Case cases[] = {{8, 0x80000, {20}}, {9, 0x8000, {92}}, {10, 0x1000, {}}};
    for (const Case& c : cases) {
        m_links.events.clear();
        m_links.rerouteEvent = c.event;
        m_links.rerouteAsksChoice = 1;
        m_links.answer = c.answer;
        EXPECT_EQ(OfferTrafficReroute(16), 1);
        EXPECT_EQ(m_links.events, c.events);
        EXPECT_EQ(m_links.questionIds.back(), 151);
    }
    m_links.guide.running = 0;
    m_links.rerouteEvent = 11;
    // Not guiding returns 0 even though a new event is pending.
    EXPECT_EQ(OfferTrafficReroute(16), 0) << "only while guiding";
}

TEST_F(RouteHelpersTest, SettingsResetWarningOncePerDamagedFile) {
    // Takes any count left from earlier, so the warning starts from zero.
    TakeSettingsFileErrorCount();
    WarnUserSettingsReset();
    EXPECT_TRUE(m_links.questions.empty());
    // A damaged settings file is set aside and counted.
    m_dir.Write("config/UISetting.ini", "damaged");
    // Setting the damaged file aside is what raises the count the warning reads.
    ASSERT_EQ(NvConfigFile::BackupErrorFile(NvString::FromUtf8(m_dir.File("config/UISetting.ini"))), 1);
    ASSERT_EQ(GetSettingsFileErrorCount(), 1);
    WarnUserSettingsReset();
    // The first warning takes the count, so the second call asks nothing.
    WarnUserSettingsReset();
    ASSERT_EQ(m_links.questions.size(), 1u);
    EXPECT_EQ(m_links.questions[0].text, kSettingsFileErrorMessage);
    EXPECT_EQ(m_links.questions[0].timeoutMs, 5000);
}

}  // namespace
