// The driving screens' re-route steps against fake links: the decisions of
// CheckReroute, the re-route states of PollRouteSearch, the adoption of a
// finished route, the route points from the course, and the re-route of
// update state 4 that runs over ticks with a deadline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "screens/drive/drive_base.h"

namespace {

// Implements DriveRouteLinks with public fields the tests set: each query returns its field, and
// each action appends a short string to log, so a test checks which calls happened with Has and
// their order with iterator positions into log.
class FakeLinks : public DriveRouteLinks {
public:
    int GuidanceHold() override { return hold; }
    int OffRouteFlag() override { return offRoute; }
    int ArrivalFlag() override { return arrived; }
    int32_t GuidanceState() override { return guidanceState; }
    int32_t ReRouteState() override { return reState; }
    void SetReRouteState(int32_t s) override { reState = s; Log("state " + std::to_string(s)); }
    void SetPendingNotice(int32_t) override {}
    int IsOnRouteLink() override { return onRoute; }
    void ResumeRouteZero() override { Log("resume"); }
    uint32_t LastAlternativeTick() override { return lastAlternative; }
    uint32_t GuideElapsedMs() override { return guideMs; }
    int32_t RemainingDistanceM() override { return remainingM; }
    int32_t RemainingTimeS() override { return remainingS; }
    // Copies at most max ids and returns how many it copied, so an empty ahead list yields 0 and
    // no ids are written.
    int RouteLinksAhead(int32_t, int32_t* ids, int max) override {
        const int n = std::min(static_cast<int>(ahead.size()), max);
        for (int i = 0; i < n; ++i) ids[i] = ahead[i];
        return n;
    }
    int DoSimpleGathering() override { Log("gather"); return gatherResult; }
    int IsGatheringIdle() override { return gatheringIdle; }
    int CheckAlternativeRoute() override { return alternativeCheck; }
    int CheckRouteContinuity(int) override { return continuity; }
    int IsRouteSlotReady(int) override { return slotReady; }
    // Follows slotReady: 1 when the slot can be guided, -1 when not, which is what the "slot
    // cannot be guided" case depends on.
    int SetGuideRouteSlot(int) override { Log("slot"); return slotReady ? 1 : -1; }
    void StopGuidance() override { Log("stop"); }
    void StartGuidance() override { Log("start"); }
    int SaveGuideData() override { Log("save"); return saveResult; }
    void StoreRoutedCourse(const RouteRequest&, int32_t) override { Log("course"); }
    void PushVoiceId(int32_t id) override { Log("voice " + std::to_string(id)); }
    void EndGuidanceAndClearCourse() override { Log("end"); }
    int32_t MatchState() override { return matchState; }
    int32_t MatchRoadClass() override { return roadClass; }
    int SumRouteResults() override { return results; }
    int32_t PlannerState() override { return plannerState; }
    int32_t SinceLastRouteMs() override { return sinceRoute; }
    // Keeps the request so a test can read options such as sOption.bTP afterwards; a negative
    // rerouteResult such as -400 plays a planner that rejects the request.
    int DoReRoute(const RouteRequest& r, int type) override {
        Log("reroute " + std::to_string(type));
        lastRequest = r;
        return rerouteResult;
    }
    int GetRouteStatus() override { return routeStatus; }
    int GetRouteLinkCount() override { return linkCount; }
    void SetStopFlag(int f) override { Log("stopflag " + std::to_string(f)); }
    void BFreeAllRouteResults() override { Log("free"); }
    void AddDetourLinks(int n, const int32_t*) override { Log("detour " + std::to_string(n)); }
    int32_t TpegAutoReroute() override { return tpeg; }
    int32_t RouteWithAlternative() override { return alternative; }
    int32_t TpegAutoRerouteMinutes() override { return minutes; }
    int TrafficYear() override { return year; }
    DriveCourse Course() override { return course; }
    void BroadcastStatus(int32_t c, int32_t v) override { Log("status " + std::to_string(c) + " " + std::to_string(v)); }
    RouteRequest GlobalRouteRequest() override { return global; }

    bool Has(const std::string& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
    void Log(const std::string& s) { log.push_back(s); }

    // Defaults describe a quiet drive: on guidance, not off the route, not arrived, 10000 m and
    // 1000 s left, no traffic re-route and no alternative search, so each test changes only the
    // fields its case needs.
    int hold = 0, offRoute = 0, arrived = 0, guidanceState = 3, reState = 0, onRoute = 0;
    uint32_t lastAlternative = 0, guideMs = 0;
    int32_t remainingM = 10000, remainingS = 1000;
    std::vector<int32_t> ahead;
    int gatherResult = 1, gatheringIdle = 1, alternativeCheck = 0, continuity = 1, slotReady = 1, saveResult = 1;
    int32_t matchState = 1, roadClass = 3;
    int results = 0;
    int32_t plannerState = 16384, sinceRoute = -1;
    int rerouteResult = 1, routeStatus = 0, linkCount = 10;
    int32_t tpeg = 0, alternative = 0, minutes = 0;
    int year = 2026;
    DriveCourse course;
    RouteRequest global;
    RouteRequest lastRequest;
    std::vector<std::string> log;
};

// Exposes the base screen's protected route request and update state so tests can seed and read
// them without driving the screen's full update.
class Drive : public BaseChapterDrive {
public:
    Drive() : BaseChapterDrive(16) {}
    RouteRequest& MutableRequest() { return m_routeRequest; }
    int32_t UpdateState() const { return m_updateState; }
};

class DriveRerouteTest : public ::testing::Test {
protected:
    // The base screen reaches its links through this global. TearDown resets it to nullptr, so
    // nothing keeps pointing at this fixture's FakeLinks once the fixture is destroyed.
    void SetUp() override { SetDriveRouteLinks(&links); }
    void TearDown() override { SetDriveRouteLinks(nullptr); }

    // Declared before drive, so the fake clock is installed before the screen is built and every
    // tick the screen reads comes from clock.
    platform::FakeClock clock{1000000};
    platform::ScopedClock scoped{clock};
    FakeLinks links;
    Drive drive;
};

// The hold counts from the first off-route check. At kOffRouteHoldMs - 1 elapsed there is still no
// decision, and exactly at kOffRouteHoldMs the check returns 0 with kRerouteOffRoute, so the bound
// is inclusive.
TEST_F(DriveRerouteTest, OffTheRouteForFiveSecondsOfTheScreensOwnTime) {
    links.offRoute = 1;
    EXPECT_EQ(drive.CheckReroute(1), 1);
    EXPECT_EQ(drive.RerouteDecision(), kRerouteNothing);
    clock.Advance(kOffRouteHoldMs - 1);
    EXPECT_EQ(drive.CheckReroute(1), 1);
    EXPECT_EQ(drive.RerouteDecision(), kRerouteNothing);
    clock.Advance(1);
    EXPECT_EQ(drive.CheckReroute(1), 0);
    EXPECT_EQ(drive.RerouteDecision(), kRerouteOffRoute);
    // Back on the route: route 0 again, no decision.
    links.onRoute = 1;
    clock.Advance(10000);
    EXPECT_EQ(drive.CheckReroute(1), 1);
    EXPECT_TRUE(links.Has("resume"));
    // A background re-route is stopped when the car leaves the route.
    links.reState = kReRouteBackground;
    drive.CheckReroute(1);
    EXPECT_TRUE(links.Has("stopflag 1"));
    EXPECT_EQ(links.reState, kReRouteStopped);
}

TEST_F(DriveRerouteTest, TheOffRouteTimeWrapsWithTheTick) {
    // The tick starts 1000 ms below the 32-bit limit, so after the advance it reads smaller than
    // the start. The decision still fires, which shows the elapsed time is taken modulo the 32-bit
    // tick rather than from a plain comparison.
    clock.SetTick(0xFFFFFFFFull - 1000);
    links.offRoute = 1;
    drive.CheckReroute(1);
    clock.Advance(kOffRouteHoldMs + 10);   // the 32-bit tick wrapped
    EXPECT_EQ(drive.CheckReroute(1), 0);
    EXPECT_EQ(drive.RerouteDecision(), kRerouteOffRoute);
}

// Each row holds every other input at a due value and changes one of them. 5 minutes means due at
// 300000 ms guided, so 299999 is not yet due. 0 minutes turns the check off. Exactly 2000 m or
// exactly 300 s left blocks it, as do traffic data from 1999, allowed 0 and a guidance hold.
TEST_F(DriveRerouteTest, TrafficRerouteDecisions) {
    struct Case {
        const char* name;
        int32_t minutes;
        uint32_t guideMs;
        int32_t remainingM, remainingS;
        int year, allowed, hold;
        int32_t decision;
    };
    const Case cases[] = {
        {"due", 5, 300000, 3000, 400, 2026, 1, 0, kRerouteTraffic},
        {"not yet", 5, 299999, 3000, 400, 2026, 1, 0, kRerouteNothing},
        {"0 minutes is off", 0, 999999, 3000, 400, 2026, 1, 0, kRerouteNothing},
        {"exactly 2000 left", 5, 300000, 2000, 400, 2026, 1, 0, kRerouteNothing},
        {"exactly 300 s left", 5, 300000, 3000, 300, 2026, 1, 0, kRerouteNothing},
        {"old traffic data", 5, 300000, 3000, 400, 1999, 1, 0, kRerouteNothing},
        {"traffic not allowed", 5, 300000, 3000, 400, 2026, 0, 0, kRerouteNothing},
        {"guidance held", 5, 300000, 3000, 400, 2026, 1, 1, kRerouteNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh FakeLinks and Drive and points the global at it, so neither the
        // off-route timer nor logged calls carry over from one row to the next.
        FakeLinks fresh;
        fresh.tpeg = 1;
        fresh.minutes = c.minutes;
        fresh.guideMs = c.guideMs;
        fresh.remainingM = c.remainingM;
        fresh.remainingS = c.remainingS;
        fresh.year = c.year;
        fresh.hold = c.hold;
        SetDriveRouteLinks(&fresh);
        Drive d;
        const int result = d.CheckReroute(c.allowed);
        EXPECT_EQ(d.RerouteDecision(), c.decision);
        // The return value is 0 only when a traffic re-route is decided; every other row returns
        // 1.
        EXPECT_EQ(result, c.decision == kRerouteTraffic ? 0 : 1);
    }
}

// After 60000 ms of guidance with the alternative search on, the check broadcasts status 6 with
// value 4, passes the three links ahead as detour links, asks for re-route type 6 with bTP set,
// and leaves the search in the background state.
TEST_F(DriveRerouteTest, AlternativeSearchStartsInTheBackgroundWithTheLinksAhead) {
    links.alternative = 1;
    links.guideMs = 60000;
    links.ahead = {11, 12, 13};
    EXPECT_EQ(drive.CheckReroute(1), 1);
    EXPECT_TRUE(links.Has("status 6 4"));
    EXPECT_TRUE(links.Has("detour 3"));
    EXPECT_TRUE(links.Has("reroute 6"));
    EXPECT_EQ(links.reState, kReRouteBackground);
    EXPECT_EQ(links.lastRequest.sOption.bTP, 1);
    // Rejected by the planner: status 7, the state stays idle.
    FakeLinks rejected;
    rejected.alternative = 1;
    rejected.guideMs = 60000;
    rejected.rerouteResult = -400;
    SetDriveRouteLinks(&rejected);
    Drive d;
    d.CheckReroute(1);
    EXPECT_TRUE(rejected.Has("status 7 4"));
    EXPECT_EQ(rejected.reState, kReRouteIdle);
    EXPECT_FALSE(rejected.Has("detour 0")) << "no links ahead: no detour call";
}

// The arrival sentences must be queued as 501 first and 472 second, which the iterator comparison
// on the log checks; guidance is then ended and the course cleared.
TEST_F(DriveRerouteTest, ArrivalEndsGuidanceAndQueuesTheTwoSentencesInOrder) {
    links.arrived = 1;
    EXPECT_EQ(drive.CheckReroute(1), 1);
    EXPECT_EQ(drive.RerouteDecision(), kRerouteArrived);
    const auto first = std::find(links.log.begin(), links.log.end(), "voice 501");
    const auto second = std::find(links.log.begin(), links.log.end(), "voice 472");
    ASSERT_NE(first, links.log.end());
    ASSERT_NE(second, links.log.end());
    EXPECT_LT(first, second);
    EXPECT_TRUE(links.Has("end"));
}

// Rows trace the state machine. In the background state, busy keeps waiting, failed goes idle,
// done goes on to gathering, and any other status goes idle; every row that leaves the background
// state broadcasts status 7 with value 4. Gathering waits while the gathering is not idle, offers
// the alternative when the check finds one, and goes idle if the alternative breaks continuity.
TEST_F(DriveRerouteTest, PollRouteSearchFollowsTheReRouteStates) {
    struct Case {
        const char* name;
        int32_t state;
        int routeStatus;
        int gatheringIdle, alternativeCheck, continuity;
        int32_t expectedState;
        bool status7;
    };
    const Case cases[] = {
        {"background busy", kReRouteBackground, kRouteBusy, 1, 0, 1, kReRouteBackground, false},
        {"background failed", kReRouteBackground, kRouteFailed, 1, 0, 1, kReRouteIdle, true},
        {"background done", kReRouteBackground, kRouteDone, 1, 0, 1, kReRouteGathering, true},
        {"stopped done", kReRouteStopped, kRouteDone, 1, 0, 1, kReRouteIdle, true},
        {"unexpected status", kReRouteBackground, 0, 1, 0, 1, kReRouteIdle, true},
        {"gathering busy", kReRouteGathering, 0, 0, 1, 1, kReRouteGathering, false},
        {"alternative offered", kReRouteGathering, 0, 1, 1, 1, kReRouteOffered, false},
        {"alternative broken", kReRouteGathering, 0, 1, 1, -1, kReRouteIdle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLinks fresh;
        fresh.reState = c.state;
        fresh.routeStatus = c.routeStatus;
        fresh.gatheringIdle = c.gatheringIdle;
        fresh.alternativeCheck = c.alternativeCheck;
        fresh.continuity = c.continuity;
        SetDriveRouteLinks(&fresh);
        Drive d;
        d.PollRouteSearch();
        EXPECT_EQ(fresh.reState, c.expectedState);
        EXPECT_EQ(fresh.Has("status 7 4"), c.status7);
    }
}

// Back on the route while an alternative is offered (state 3) route 0 is
// taken again as when nothing runs (state 0); a re-route stopped by leaving
// the route frees what it found when it finishes anyway.
TEST_F(DriveRerouteTest, RouteZeroComesBackFromStatesZeroAndThreeAndAStoppedSearchFreesItsResults) {
    // Both offRoute and onRoute are set, so each row takes the back-on-route path. Route 0 is
    // resumed from the idle and offered states, but not while gathering.
    struct Case {
        int32_t state;
        bool resumed;
    } cases[] = {{kReRouteIdle, true}, {kReRouteOffered, true}, {kReRouteGathering, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        FakeLinks fresh;
        fresh.offRoute = 1;
        fresh.onRoute = 1;
        fresh.reState = c.state;
        SetDriveRouteLinks(&fresh);
        Drive d;
        d.CheckReroute(1);
        EXPECT_EQ(fresh.Has("resume"), c.resumed);
    }
    // A finished search frees its results only when it was stopped; a background search that
    // finishes goes on to gathering with its results kept.
    for (int32_t state : {kReRouteStopped, kReRouteBackground}) {
        SCOPED_TRACE(state);
        FakeLinks fresh;
        fresh.reState = state;
        fresh.routeStatus = kRouteDone;
        SetDriveRouteLinks(&fresh);
        Drive d;
        d.PollRouteSearch();
        EXPECT_EQ(fresh.Has("free"), state == kReRouteStopped);
    }
}

// The drop distance depends on road class: class 1 is dropped at 1200 m but not at 1199, class 4
// at 600, class 6 at 300 but not at 299, and class 7 already at 200.
TEST_F(DriveRerouteTest, OfferedAlternativeIsDroppedPastTheBranchByRoadClass) {
    struct Case {
        int32_t roadClass, passedM;
        bool dropped;
    };
    for (const Case c : {Case{1, 1199, false}, Case{1, 1200, true}, Case{4, 600, true}, Case{6, 299, false},
                         Case{6, 300, true}, Case{7, 200, true}}) {
        class Links : public FakeLinks {
        public:
            int32_t BranchPassedDistanceM() override { return passed; }
            // Returning the current tick makes the alternative check look fresh, so in these rows
            // only the distance past the branch can drop the offer.
            uint32_t AlternativeCheckStamp() override { return platform::GetTickCount(); }
            int32_t passed = 0;
        } fresh;
        fresh.reState = kReRouteOffered;
        fresh.roadClass = c.roadClass;
        fresh.passed = c.passedM;
        SetDriveRouteLinks(&fresh);
        Drive d;
        d.PollRouteSearch();
        EXPECT_EQ(fresh.reState == kReRouteIdle, c.dropped) << c.roadClass << " " << c.passedM;
    }
}

// Link count, continuity and slot readiness are checked before guidance is stopped, so a failing
// check returns 0 with the old guidance untouched. A failed save still returns 1 with guidance
// stopped, but the routed course is not stored.
TEST_F(DriveRerouteTest, TakeRouteResultChecksTheSlotBeforeStoppingGuidance) {
    struct Case {
        const char* name;
        int linkCount, continuity, slotReady, save;
        int result;
        bool stopped, courseSaved;
    };
    const Case cases[] = {
        {"taken", 10, 1, 1, 1, 1, true, true},
        {"no links", 0, 1, 1, 1, 0, false, false},
        {"not continuous", 10, -1, 1, 1, 0, false, false},
        {"slot cannot be guided", 10, 1, 0, 1, 0, false, false},
        {"save failed", 10, 1, 1, 0, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLinks fresh;
        fresh.linkCount = c.linkCount;
        fresh.continuity = c.continuity;
        fresh.slotReady = c.slotReady;
        fresh.saveResult = c.save;
        SetDriveRouteLinks(&fresh);
        Drive d;
        EXPECT_EQ(d.TakeRouteResult(RouteRequest{}), c.result);
        EXPECT_EQ(fresh.Has("stop"), c.stopped);
        EXPECT_EQ(fresh.Has("course"), c.courseSaved);
    }
}

// Every via slot is first filled with 777 and kind 9, so any slot FillRoutePoints fails to
// overwrite would show up.
TEST_F(DriveRerouteTest, RoutePointsFromTheCourseWithEmptySlotsZeroed) {
    RouteRequest& r = drive.MutableRequest();
    for (int i = 0; i < kRouteRequestMaxVia; ++i) {
        r.points.via[i] = MapPoint{777, 777};
        r.points.viaKind[i] = 9;
    }
    // Course points are laid out as {valid, type, region, position}. Via 1 is marked missing, and
    // slots from index 3 up lie beyond viaCount.
    links.course.start = {1, 0, 3, MapPoint{1, 2}};
    links.course.viaCount = 3;
    links.course.via[0] = {1, 1, 0, MapPoint{10, 10}};   // interchange entry
    links.course.via[1] = {0, 0, 0, MapPoint{}};          // missing
    links.course.via[2] = {1, 0, 2, MapPoint{30, 30}};
    links.course.goal = {1, 0, 0, MapPoint{40, 40}};
    drive.FillRoutePoints();
    EXPECT_EQ(r.points.start, (MapPoint{1, 2}));
    EXPECT_EQ(r.points.startKind, 4);
    EXPECT_EQ(r.points.viaCount, 3);
    EXPECT_EQ(r.points.viaKind[0], 5);
    // Both a missing point and the slots past viaCount come out as {0, 0} with kind 0, so no stale
    // values reach the request.
    EXPECT_EQ(r.points.via[1], (MapPoint{0, 0})) << "a missing course point leaves no stale bytes";
    EXPECT_EQ(r.points.viaKind[1], 0);
    EXPECT_EQ(r.points.viaKind[2], 3);
    EXPECT_EQ(r.points.via[5], (MapPoint{0, 0}));
    EXPECT_EQ(r.points.goal, (MapPoint{40, 40}));
    // The kinds by position type and region check.
    struct KindCase {
        int32_t type, region, kind;
    };
    // Type 1 gives kind 5 and type 2 with region 3 gives kind 6. For type 0, region 0 gives 1,
    // region 2 gives 3, region 3 gives 4, and regions 1 and 9 give 0.
    for (const KindCase k : {KindCase{1, 0, 5}, KindCase{2, 3, 6}, KindCase{0, 1, 0}, KindCase{0, 3, 4},
                             KindCase{0, 2, 3}, KindCase{0, 0, 1}, KindCase{0, 9, 0}})
        EXPECT_EQ(BaseChapterDrive::PointKind({1, k.type, k.region, {}}), k.kind) << k.type << "," << k.region;
}

// Every driving screen (the hidden map included) tells the other programs
// a re-route begins (status 6) and ends (status 7) with the value of its
// cause: 2 off the route, 3 for traffic.
TEST_F(DriveRerouteTest, TheReRouteStatusesCarryTheirCause) {
    const struct {
        const char* name;
        bool traffic;
        const char* begins;
        const char* ends;
    } cases[] = {
        {"off the route", false, "status 6 2", "status 7 2"},
        {"traffic", true, "status 6 3", "status 7 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLinks fresh;
        if (c.traffic) {
            fresh.global.sOption.bTP = 1;
            fresh.tpeg = 1;
            fresh.minutes = 5;
            fresh.guideMs = 300000;
            fresh.remainingM = 3000;
            fresh.remainingS = 400;
        } else {
            fresh.offRoute = 1;
        }
        SetDriveRouteLinks(&fresh);
        Drive d;
        // The off-route path needs two checks: the first starts the hold and the second, exactly
        // kOffRouteHoldMs later, decides. The traffic path decides on the first check, so the 0
        // result and update state 4 hold for both causes.
        if (!c.traffic) {
            d.RunRerouteCheck(false);
            clock.Advance(kOffRouteHoldMs);
        }
        EXPECT_EQ(d.RunRerouteCheck(false), 0);
        ASSERT_EQ(d.UpdateState(), 4);
        fresh.routeStatus = kRouteBusy;
        d.BeginReroute();
        EXPECT_TRUE(fresh.Has(c.begins));
        fresh.routeStatus = kRouteFailed;
        d.FollowReroute();
        EXPECT_TRUE(fresh.Has(c.ends));
        // The global is pointed back at the fixture's links before fresh goes out of scope at the
        // end of the iteration.
        SetDriveRouteLinks(&links);
    }
}

// The planner stays busy for 10 ticks of 150 ms (1500 ms), and every step returns 0. A finished
// route still waits while gathering runs and returns 1 once gathering is idle.
TEST_F(DriveRerouteTest, RerouteRunsOverTicksAndAPlannerThatNeverAnswersIsStopped) {
    links.routeStatus = kRouteBusy;
    ASSERT_EQ(drive.StartReroute(), 1);
    EXPECT_TRUE(links.Has("reroute 1"));
    for (int tick = 0; tick < 10; ++tick) {
        EXPECT_EQ(drive.StepReroute(), 0);
        clock.Advance(150);
    }
    links.routeStatus = kRouteDone;
    links.gatheringIdle = 0;
    EXPECT_EQ(drive.StepReroute(), 0) << "gathering";
    links.gatheringIdle = 1;
    EXPECT_EQ(drive.StepReroute(), 1);

    links.routeStatus = kRouteBusy;
    links.log.clear();
    ASSERT_EQ(drive.StartReroute(), 1);
    // The deadline is inclusive: one millisecond short still waits without a stop, and reaching
    // kRerouteDeadlineMs returns -1, sends stop flag 1 and ends the running re-route.
    clock.Advance(kRerouteDeadlineMs - 1);
    EXPECT_EQ(drive.StepReroute(), 0);
    EXPECT_FALSE(links.Has("stopflag 1")) << "not stopped before its bound";
    clock.Advance(1);
    EXPECT_EQ(drive.StepReroute(), -1);
    EXPECT_TRUE(links.Has("stopflag 1"));
    EXPECT_FALSE(drive.RerouteRunning());

    // A planner failure needs no stop.
    links.routeStatus = kRouteFailed;
    links.log.clear();
    ASSERT_EQ(drive.StartReroute(), 1);
    EXPECT_EQ(drive.StepReroute(), -1);
    EXPECT_FALSE(links.Has("stopflag 1"));
}

// Leaving the screen sends a stop only while a re-route runs. Afterwards StepReroute returns -1
// because the screen no longer tracks any re-route.
TEST_F(DriveRerouteTest, AScreenLeftWhileTheRouteIsPlannedStopsThePlanner) {
    drive.DeActiveChapter();
    EXPECT_FALSE(links.Has("stopflag 1")) << "nothing to stop";
    links.routeStatus = kRouteBusy;
    ASSERT_EQ(drive.StartReroute(), 1);
    EXPECT_EQ(drive.StepReroute(), 0);
    drive.DeActiveChapter();
    EXPECT_TRUE(links.Has("stopflag 1"));
    EXPECT_FALSE(drive.RerouteRunning());
    EXPECT_EQ(drive.StepReroute(), -1) << "the screen shown again follows nothing";
}

}  // namespace
