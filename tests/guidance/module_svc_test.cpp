// The guidance service module on the demo district: started on its thread,
// a planned route (put into the route planner's first slot the way the
// route thread leaves it) gathered on "MODULESVC", taken into guidance, and
// match records replayed through the periodic step. Distances are worked
// out from the district's link lengths (tools/writers/demo_map.h).
#include "guidance/module_svc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "mapdb/mgr_map.h"
#include "platform/codepage.h"
#include "settings/course_current.h"
#include "settings/global_data.h"
#include "settings/module_gps.h"
#include "settings/module_rp.h"
#include "settings/module_svc.h"
#include "settings/route_point_set.h"
#include "support/temp_dir.h"
#include "tools/writers/demo_map.h"

namespace {

constexpr int32_t R(int32_t n) { return n | 0x8000000; }

const writers::DemoLink& Link(int32_t id) { return writers::DemoLinks().at(static_cast<size_t>((id & 0x7FFFFFF) - 1)); }
std::vector<MapPoint> Driven(int32_t id) {
    std::vector<MapPoint> s = Link(id).shape;
    if (id & 0x8000000) std::reverse(s.begin(), s.end());
    return s;
}
int32_t LengthM(int32_t id) {
    const auto s = Link(id).shape;
    int32_t m = 0;
    for (size_t i = 1; i < s.size(); ++i) m += static_cast<int32_t>(GetApproxDistance(s[i - 1], s[i]));
    return m;
}
// Route points stand on the second shape point of their links.
MapPoint Middle(int32_t id) { return Driven(id)[1]; }
int32_t ToMiddleM(int32_t id) { return static_cast<int32_t>(GetApproxDistance(Driven(id)[0], Driven(id)[1])); }

// Follows the guidance thread's own progress; the bound only ends a hang.
template <class Pred>
bool WaitFor(Pred done) {
    for (int i = 0; i < 120000; ++i) {   // two minutes at the least: a busy machine may be slow, never wrong
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Two right turns with a via point in the middle of the fourth link and the
// goal in the middle of the last.
const std::vector<int32_t> kRoute = {21, 22, 9, 10, 11, R(34)};
constexpr int kViaLink = 3;

class ModuleSvcTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new testsupport::TempDir();
        ASSERT_TRUE(writers::WriteDemoMap(s_dir->Path()));
        ASSERT_EQ(CMgrMap::Instance()->Open(s_dir->Path()), 1) << CMgrMap::Instance()->LastOpenFailure();
        const std::u16string config = platform::Utf8ToUtf16(s_dir->Path());
        std::copy(config.begin(), config.end(), CMgrConfigGlobalData::Instance().m_configFolder);
        ASSERT_EQ(module()->Start(u"MAP"), 1);
        ASSERT_TRUE(WaitFor([] { return module()->GetInitState() != 0; }));
        ASSERT_EQ(module()->IsReady(), 1);
    }
    static void TearDownTestSuite() {
        EXPECT_EQ(module()->Stop(10000), 1);
        EXPECT_EQ(data()->GetState(), kSvcStateEnded);
        CMgrMap::Instance()->Close();
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override {
        module()->StopGuidance();
        module()->ResetGuideData();
        planner()->FreeAllResults();
        ASSERT_EQ(data()->GetState(), kSvcStateReady);
    }

    static CModuleSVC* module() { return CModuleSVC::Instance(); }
    static CMgrConfigModuleSVC* data() { return CMgrConfigModuleSVC::Instance(); }
    static MgrConfigModuleRP* planner() { return MgrConfigModuleRP::Instance(); }
    static CMgrConfigModuleGPS* gps() { return CMgrConfigModuleGPS::Instance(); }

    // The route as the route thread leaves it: the links, the leg ends and
    // the request with its points.
    static void Plan(const std::vector<int32_t>& links, const std::vector<int>& viaLinks) {
        RouteRequest request;
        request.uRouteMode = 1;
        request.points.start = Middle(links.front());
        request.points.goal = Middle(links.back());
        request.points.viaCount = static_cast<int32_t>(viaLinks.size());
        // The planner's second per-link array: the traffic id, the link number.
        std::vector<int32_t> traffic;
        for (int32_t id : links) traffic.push_back(id & 0x7FFFFFF);
        RouteResultInput in;
        in.values = traffic.data();
        in.linkCount = static_cast<int32_t>(links.size());
        in.mode = 1;
        in.links = links.data();
        in.inlineCount = static_cast<int32_t>(viaLinks.size());
        for (size_t k = 0; k < viaLinks.size(); ++k) {
            request.points.via[k] = Middle(links[static_cast<size_t>(viaLinks[k])]);
            in.inlineValues[k] = viaLinks[k];
        }
        MgrLock hold(*planner()->GetLock());
        planner()->RouteRequest() = EncodeRouteRequest(request);
        ASSERT_EQ(planner()->AddRouteResult(in, 0), 1);
    }
    static void GatherAndGuide() {
        Plan(kRoute, {kViaLink});
        ASSERT_EQ(module()->DoSimpleGathering(), 1);
        ASSERT_TRUE(WaitFor([] { return module()->IsGatheringIdle() == 1; }));
        ASSERT_EQ(module()->GetGatheredSlotCount(), 1);
        // Only the gathered slot can be guided.
        ASSERT_EQ(module()->IsSlotGuidable(0), 1);
        ASSERT_EQ(module()->IsSlotGuidable(1), 0);
        ASSERT_EQ(module()->SetGuideRouteSlot(0), 1);
        ASSERT_EQ(module()->StartGuidance(), 1);
    }

    // One match record on route link i with remainM left to its end.
    static tagSVCGUIDESTATE Drive(int32_t linkId, int32_t remainM, int speedKmh = 40, int status = 1) {
        tagMAPMATCHINFO m;
        m.status = status;
        const MapPoint at = Driven(linkId).back();
        m.x = at.x;
        m.y = at.y;
        m.linkId = linkId;
        m.roadClass = Link(linkId).roadClass;
        m.linkKind = Link(linkId).linkKind;
        m.distanceToEndM = remainM;
        gps()->SetMatchInfo(m);
        GpsFixRecord fix;
        fix.status = 'A';
        fix.speedKmh = static_cast<uint8_t>(speedKmh);
        gps()->PublishFix(fix);
        EXPECT_EQ(module()->UpdatePosition(1, 1), 1);
        return data()->GetGuideState();
    }

    static inline testsupport::TempDir* s_dir = nullptr;
};

TEST_F(ModuleSvcTest, StartStateAndGuidanceControlCodes) {
    // Already running: a second start is refused.
    EXPECT_EQ(module()->Start(u"MAP"), 0);
    // Nothing to guide yet.
    EXPECT_EQ(module()->IsSlotGuidable(0), 0);
    EXPECT_EQ(module()->IsSlotGuidable(-1), 0);
    EXPECT_EQ(module()->SetGuideRouteSlot(0), -1);
    EXPECT_EQ(module()->StopGuidance(), -1);
    EXPECT_EQ(module()->ResumeGuidance(), -1);
    EXPECT_EQ(module()->StartGuidance(), 1);
    EXPECT_EQ(data()->GetState(), kSvcStateGuiding);
    EXPECT_EQ(module()->StartGuidance(), -1);
    // Simulated guidance needs a route.
    EXPECT_EQ(module()->SuspendGuidance(), -2);
    EXPECT_EQ(module()->StopGuidance(), 1);
    EXPECT_EQ(data()->GetState(), kSvcStateReady);
}

TEST_F(ModuleSvcTest, GatheringWithoutARouteDoesNotBlockTheNext) {
    // No planned route: nothing to gather, and the finished flag is back.
    EXPECT_EQ(module()->DoSimpleGathering(), -1);
    EXPECT_EQ(module()->IsGatheringIdle(), 1);
    Plan(kRoute, {kViaLink});
    EXPECT_EQ(module()->DoSimpleGathering(), 1);
    ASSERT_TRUE(WaitFor([] { return module()->IsGatheringIdle() == 1; }));
    EXPECT_EQ(module()->GetGatheredSlotCount(), 1);
    // The planner holds one route, gathered already.
    EXPECT_EQ(module()->DoSimpleGathering(), -1);
    EXPECT_EQ(module()->IsGatheringIdle(), 1);
}

TEST_F(ModuleSvcTest, SimulatedGuidanceSuspendsAndResumes) {
    GatherAndGuide();
    EXPECT_EQ(module()->SuspendGuidance(), 1);
    EXPECT_EQ(data()->GetState(), kSvcStateSuspended);
    EXPECT_EQ(module()->SuspendGuidance(), -1);
    EXPECT_EQ(module()->StartGuidance(), -1);
    EXPECT_EQ(module()->ResumeGuidance(), 1);
    EXPECT_EQ(data()->GetState(), kSvcStateGuiding);
}

TEST_F(ModuleSvcTest, ReplayAlongTheRoute) {
    GatherAndGuide();
    const int32_t origin = ToMiddleM(21);
    const int32_t total = LengthM(21) + LengthM(22) + LengthM(9) + LengthM(10) + LengthM(11) + ToMiddleM(R(34)) - origin;
    const int32_t viaMeasure = LengthM(21) + LengthM(22) + LengthM(9) + ToMiddleM(10) - origin;

    // 10 m past the start.
    tagSVCGUIDESTATE s = Drive(21, LengthM(21) - origin - 10);
    EXPECT_EQ(s.matchState, kSvcMatchOnRoute);
    EXPECT_EQ(s.onRoute, 1);
    EXPECT_EQ(s.linkIndex, 0);
    EXPECT_EQ(s.routePointIndex, 1);
    EXPECT_EQ(s.travelLengthM, 10);
    EXPECT_EQ(s.totalLengthM, total);
    EXPECT_EQ(s.remainLengthM, total - 10);
    EXPECT_EQ(s.nextRoutePointCode, 302);
    EXPECT_EQ(s.nextRoutePointRemainM, viaMeasure - 10);
    // Next: the right turn at the end of the second link, then the via point.
    ASSERT_EQ(s.eventCount, 2);
    EXPECT_EQ(s.eventCode[0], 13);
    EXPECT_EQ(s.eventDistanceM[0], LengthM(21) + LengthM(22) - origin - 10);
    EXPECT_EQ(s.eventCode[1], 302);
    EXPECT_EQ(s.eventDistanceM[1], LengthM(9) + ToMiddleM(10));
    // The route's sections are its links: the car's link is the section
    // the drawing and the look-ahead view follow.
    EXPECT_EQ(data()->GetStatus().currentSection, 0);

    // 5 m before the via point, then 5 m past it: the next route point is
    // the goal from then on, and a second update there does not move it.
    s = Drive(10, LengthM(10) - ToMiddleM(10) + 5);
    EXPECT_EQ(s.routePointIndex, 1);
    EXPECT_EQ(data()->GetStatus().currentSection, 3);
    s = Drive(10, LengthM(10) - ToMiddleM(10) - 5);
    EXPECT_EQ(s.routePointIndex, 2);
    EXPECT_EQ(s.nextRoutePointCode, 318);
    s = Drive(10, LengthM(10) - ToMiddleM(10) - 6);
    EXPECT_EQ(s.routePointIndex, 2);
    EXPECT_EQ(s.travelLengthM, viaMeasure + 6);
}

// The trip's course value is the length of the route guidance started
// with; a new route to the same goal (a re-route from further along) keeps
// the trip and that length.
TEST_F(ModuleSvcTest, TheTripKeepsThePlannedLengthOverAReroute) {
    module()->ResetTripInfo(1);
    GatherAndGuide();
    const int32_t origin = ToMiddleM(21);
    const int32_t total = LengthM(21) + LengthM(22) + LengthM(9) + LengthM(10) + LengthM(11) + ToMiddleM(R(34)) - origin;
    EXPECT_EQ(module()->GetTripRecord().courseValue, total);
    Drive(21, LengthM(21) - origin - 10);

    // From the middle of the second link to the same goal.
    module()->StopGuidance();
    module()->ClearGuideRoute();
    planner()->FreeAllResults();
    module()->ClearRouteSlots();
    Plan({22, 9, 10, 11, R(34)}, {2});
    ASSERT_EQ(module()->DoSimpleGathering(), 1);
    ASSERT_TRUE(WaitFor([] { return module()->IsGatheringIdle() == 1; }));
    ASSERT_EQ(module()->SetGuideRouteSlot(0), 1);
    ASSERT_EQ(module()->StartGuidance(), 1);
    EXPECT_EQ(module()->GetTripRecord().courseValue, total);

    // Once the trip has ended the next route starts a trip of its own.
    module()->ResetTripInfo(1);
    module()->StopGuidance();
    module()->ClearGuideRoute();
    planner()->FreeAllResults();
    module()->ClearRouteSlots();
    Plan({22, 9, 10, 11, R(34)}, {2});
    ASSERT_EQ(module()->DoSimpleGathering(), 1);
    ASSERT_TRUE(WaitFor([] { return module()->IsGatheringIdle() == 1; }));
    ASSERT_EQ(module()->SetGuideRouteSlot(0), 1);
    const int32_t shorter = LengthM(22) + LengthM(9) + LengthM(10) + LengthM(11) + ToMiddleM(R(34)) - ToMiddleM(22);
    EXPECT_EQ(module()->GetTripRecord().courseValue, shorter);
    EXPECT_LT(shorter, total);
}

// The receiver gives a fix a second and the shell ticks every 150 ms: the
// trip takes each fix once, whatever the ticks between. By hand from the
// trip rules: 30 then 60 km/h are two speeds with a best five-mean of 45; a
// jump from 30 to 90 km/h is taken as 40, so the best mean is 35 and the
// sum 70.
TEST_F(ModuleSvcTest, TheTripTakesEachFixOnceHoweverManyTicksFollow) {
    struct Case {
        const char* what;
        int firstKmh, secondKmh;
        int32_t count, maxKmh, sum;
    };
    const Case cases[] = {
        {"30 then 60 km/h", 30, 60, 2, 45, 90},
        {"30 then a jump to 90 km/h", 30, 90, 2, 35, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        module()->ResetTripInfo(1);
        module()->StopGuidance();
        module()->ResetGuideData();
        planner()->FreeAllResults();
        GatherAndGuide();
        ASSERT_EQ(module()->GetTripRecord().speedCount, 0);
        int32_t remain = LengthM(21) - ToMiddleM(21) - 10;
        for (int kmh : {c.firstKmh, c.secondKmh}) {
            Drive(21, remain, kmh);
            // The six ticks until the next fix follow the same position.
            for (int tick = 0; tick < 6; ++tick) EXPECT_EQ(module()->UpdatePosition(1, 0), -1);
            remain -= 15;
        }
        const TripRecord r = module()->GetTripRecord();
        EXPECT_EQ(r.speedCount, c.count);
        EXPECT_EQ(r.maxSpeedKmh, c.maxKmh);
        EXPECT_EQ(r.speedSum, c.sum);
    }
}

// The voice is decided once per fix too; the ticks between follow the
// position (the published state moves with a new match record) and leave
// the sentence waiting for the shell alone.
TEST_F(ModuleSvcTest, BetweenFixesThePositionIsFollowedAndNothingIsSaid) {
    GatherAndGuide();
    const int32_t origin = ToMiddleM(21);
    Drive(21, LengthM(21) - origin - 10);
    data()->ClearPendingVoice();
    module()->PushVoiceId(501);
    EXPECT_EQ(module()->UpdatePosition(1, 0), -1);
    EXPECT_EQ(data()->HasPendingVoice(), 0);
    tagMAPMATCHINFO m;
    gps()->GetMatchInfo(&m);
    m.distanceToEndM -= 20;
    gps()->SetMatchInfo(m);
    EXPECT_EQ(module()->UpdatePosition(1, 0), -1);
    EXPECT_EQ(data()->GetGuideState().travelLengthM, 30);
    EXPECT_EQ(data()->HasPendingVoice(), 0);
    // The route simulation's step: its new-data flag is taken once.
    gps()->SetNewMatchData();
    EXPECT_EQ(module()->UpdatePositionSimple(1), 1);
    SvcPendingVoice v;
    ASSERT_EQ(data()->GetPendingVoice(&v), 1);
    EXPECT_EQ(v.count, 1);
    EXPECT_EQ(v.clips[0], 501);
    EXPECT_EQ(module()->UpdatePositionSimple(1), -1);
    // A simulated position counts on the normal tick as well.
    gps()->SetNewMatchData();
    EXPECT_EQ(module()->UpdatePosition(1, 0), 1);
    EXPECT_EQ(module()->UpdatePosition(1, 0), -1);
}

// The driver's own places and theme points near the car are announced by
// the per-fix services: a registered place of kind 1 (sentence 15) and a
// theme point of kind 1 (sentence 121), both 100 m north of the car.
TEST_F(ModuleSvcTest, PlacesAndThemePointsNearTheCarAreAnnounced) {
    GatherAndGuide();
    const MapPoint car = Driven(21).back();
    const MapPoint near{car.x, car.y + static_cast<int32_t>(100.0 * kMapUnitsPerDegree / 111000.0)};
    auto onePoint = [near]() {
        SvcPointSource s;
        s.count = [] { return 1; };
        s.read = [near](int, int32_t* kind, MapPoint* position) {
            *kind = 1;
            *position = near;
            return 1;
        };
        return s;
    };
    module()->SetUserPointSources(onePoint(), onePoint());
    std::vector<int32_t> said;
    Drive(21, 5);
    for (int fix = 0; fix < 6; ++fix) {
        SvcPendingVoice v;
        if (data()->GetPendingVoice(&v) == 1 && v.count == 1 && (v.clips[0] == 15 || v.clips[0] == 121))
            said.push_back(v.clips[0]);
        data()->ClearPendingVoice();
        EXPECT_EQ(module()->UpdatePosition(1, 1), 1);
    }
    module()->SetUserPointSources({}, {});
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said, (std::vector<int32_t>{15, 121}));
}

// A route whose start has no name of its own ("출발지") starts a trip
// named after the current course's start when that has a name, which is
// then taken out of the course.
TEST_F(ModuleSvcTest, ANewTripTakesTheStartNameOfTheCurrentCourse) {
    module()->ResetTripInfo(1);
    Plan(kRoute, {kViaLink});
    ASSERT_EQ(module()->DoSimpleGathering(), 1);
    ASSERT_TRUE(WaitFor([] { return module()->IsGatheringIdle() == 1; }));
    CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
    const MapPoint start = Middle(kRoute.front());
    course->SetPoint(kCourseSlotStart, MakeCoursePos(start.x, start.y, u"한빛역"));
    ASSERT_EQ(module()->SetGuideRouteSlot(0), 1);
    EXPECT_EQ(std::u16string(module()->GetTripRecord().startName), u"한빛역");
    _tagUISTRUCT_COURSEPOS taken;
    ASSERT_EQ(course->GetStartPoint(&taken), 1);
    EXPECT_TRUE(CoursePosName(taken).empty());
    course->Reset();
}

TEST_F(ModuleSvcTest, OffTheRouteWithAndWithoutReroute) {
    GatherAndGuide();
    Drive(21, LengthM(21) - ToMiddleM(21) - 10);
    struct Case {
        const char* what;
        int speedKmh;
        int status;
        int expected;
    };
    const Case cases[] = {
        {"fast", 30, 1, kSvcMatchOffReroute},
        {"slow", 8, 1, kSvcMatchOffNoReroute},
        {"at 10 km/h", 10, 1, kSvcMatchOffNoReroute},
        {"ambiguous match", 30, 2, kSvcMatchOffNoReroute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Link 1 (the main street's first block) is not on the route.
        const tagSVCGUIDESTATE s = Drive(1, 50, c.speedKmh, c.status);
        EXPECT_EQ(s.matchState, c.expected);
        EXPECT_EQ(data()->GetGuideMatchState(), c.expected);
    }
}

// Off the route the cameras are those of the road ahead of the car: the
// route's camera in the middle of link 11 is not warned of (nor said to be
// passed) once the car has turned north off the route onto link 31 with it
// still 470 m ahead, and the camera in the middle of link 12 is warned of
// when the car goes straight on there instead of turning onto the route.
TEST_F(ModuleSvcTest, OffTheRouteCamerasAreThoseOfTheRoadAhead) {
    GatherAndGuide();
    EXPECT_EQ(Drive(10, 30).matchState, kSvcMatchOnRoute);
    tagSVCCAMERASTATE cam = data()->GetCameraState();
    EXPECT_EQ(cam.shown, 1);
    EXPECT_EQ(cam.announce, 1);
    EXPECT_NEAR(cam.camera.distanceM, 30 + ToMiddleM(11), 2);

    EXPECT_EQ(Drive(31, LengthM(31) - 20).matchState, kSvcMatchOffReroute);
    cam = data()->GetCameraState();
    EXPECT_EQ(cam.shown, 0);
    EXPECT_EQ(cam.announce, 0) << "camera " << cam.camera.id << " type " << cam.camera.warningType;

    module()->StopGuidance();
    module()->ResetGuideData();
    planner()->FreeAllResults();
    GatherAndGuide();
    // Until the next fix no camera of the route that ended is shown.
    Drive(10, 30);
    ASSERT_EQ(data()->GetCameraState().shown, 1);
    module()->ClearGuideRoute();
    EXPECT_EQ(module()->UpdatePosition(1, 0), -1);
    EXPECT_EQ(data()->GetCameraState().shown, 0);
    module()->StopGuidance();
    module()->ResetGuideData();
    planner()->FreeAllResults();
    GatherAndGuide();
    EXPECT_EQ(Drive(12, LengthM(12) - 20).matchState, kSvcMatchOffReroute);
    cam = data()->GetCameraState();
    EXPECT_EQ(cam.shown, 1);
    EXPECT_EQ(cam.announce, 1);
    EXPECT_NEAR(cam.camera.distanceM, ToMiddleM(12) - 20, 2);
}

TEST_F(ModuleSvcTest, ArrivalWithin25Metres) {
    struct Case {
        int32_t aheadM;
        int expected;
    };
    for (const Case c : {Case{26, kSvcMatchOnRoute}, Case{25, kSvcMatchArrived}}) {
        SCOPED_TRACE(c.aheadM);
        module()->StopGuidance();
        module()->ResetGuideData();
        planner()->FreeAllResults();
        GatherAndGuide();
        // Past the via point and on to the last link.
        Drive(10, LengthM(10) - ToMiddleM(10) - 5);
        Drive(11, 10);
        const int32_t remain = LengthM(R(34)) - ToMiddleM(R(34)) + c.aheadM;
        tagSVCGUIDESTATE s = Drive(R(34), remain);
        ASSERT_GE(s.eventCount, 1);
        EXPECT_EQ(s.eventCode[0], 318);
        EXPECT_EQ(s.eventDistanceM[0], c.aheadM);
        // The arrival test reads the events of the last state.
        s = Drive(R(34), remain);
        EXPECT_EQ(s.matchState, c.expected);
        EXPECT_EQ(s.arrived, c.expected == kSvcMatchArrived ? 1 : 0);
    }
}

TEST_F(ModuleSvcTest, QueuedVoiceIdsBecomeThePendingSentence) {
    GatherAndGuide();
    Drive(21, LengthM(21) - ToMiddleM(21) - 10);
    data()->ClearPendingVoice();
    module()->PushVoiceId(501);
    module()->PushVoiceId(472);
    module()->PushVoiceId(999);  // both slots taken: ignored
    // Voice not allowed: nothing is handed over, the ids wait.
    EXPECT_EQ(module()->UpdatePosition(0, 1), 1);
    EXPECT_EQ(data()->HasPendingVoice(), 0);
    // Each queued id is a sentence of its own, in the order they came.
    std::vector<int32_t> direct;
    for (int i = 0; i < 6 && direct.size() < 2; ++i) {
        EXPECT_EQ(module()->UpdatePosition(1, 1), 1);
        SvcPendingVoice v;
        if (data()->GetPendingVoice(&v) != 1) continue;
        data()->ClearPendingVoice();
        if (v.count == 1 && (v.clips[0] == 501 || v.clips[0] == 472 || v.clips[0] == 999)) direct.push_back(v.clips[0]);
    }
    EXPECT_EQ(direct, (std::vector<int32_t>{501, 472}));
    // A repeat request says the next turn (right, onto the main street) at
    // its present distance.
    module()->RequestGuideRepeat();
    EXPECT_EQ(module()->UpdatePosition(1, 1), 1);
    SvcPendingVoice v;
    ASSERT_EQ(data()->GetPendingVoice(&v), 1);
    ASSERT_GE(v.count, 2);
    EXPECT_EQ(v.clips[v.count - 1], 205);
}

}  // namespace

namespace {

// The saved route as the start-up hands it back: its links in the guidance
// settings, its route point records beside them. Taken back, the settings'
// route has what the drawing and the guidance point questions read (path,
// one section per link, guidance points) again, and keeps its route word.
TEST_F(ModuleSvcTest, SavedRouteIsTakenBackWithOrWithoutItsPointRecords) {
    std::vector<tagSVCROUTEPOINTIN> points(3);
    points[0].linkIndex = 0;
    points[0].position = Middle(kRoute[0]);
    points[0].offsetM = ToMiddleM(kRoute[0]);
    points[1].linkIndex = kViaLink;
    points[1].position = Middle(kRoute[kViaLink]);
    points[1].offsetM = ToMiddleM(kRoute[kViaLink]);
    points[2].linkIndex = static_cast<int32_t>(kRoute.size()) - 1;
    points[2].position = Middle(kRoute.back());
    points[2].offsetM = ToMiddleM(kRoute.back());
    GuideRoutePoint records[3];
    for (int k = 0; k < 3; ++k) {
        records[k] = EncodeSvcRoutePoint(points[static_cast<size_t>(k)], kRoute[static_cast<size_t>(points[k].linkIndex)]);
        const tagSVCROUTEPOINTIN back = DecodeSvcRoutePoint(records[k]);
        EXPECT_EQ(back.linkIndex, points[static_cast<size_t>(k)].linkIndex);
        EXPECT_EQ(back.offsetM, points[static_cast<size_t>(k)].offsetM);
    }
    GuideRoutePoint wrong = records[1];
    wrong.bytes[4] ^= 1;  // names another link

    struct Case {
        const char* what;
        std::vector<GuideRoutePoint> records;
        size_t routePoints;
        int32_t totalM;
    };
    const int32_t allLinks = LengthM(21) + LengthM(22) + LengthM(9) + LengthM(10) + LengthM(11) + LengthM(R(34));
    const Case cases[] = {
        {"its own records", {records[0], records[1], records[2]}, 3,
         allLinks - ToMiddleM(21) - (LengthM(R(34)) - ToMiddleM(R(34)))},
        {"no records: end to end", {}, 2, allLinks},
        {"a record of another link: end to end", {records[0], wrong, records[2]}, 2, allLinks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuideRoute route;
        ASSERT_TRUE(route.AllocateArrays(static_cast<int32_t>(kRoute.size())));
        std::copy(kRoute.begin(), kRoute.end(), route.LinkIds());
        route.routeWord = 0x104;
        ASSERT_EQ(data()->SetSlotRoute(0, std::move(route), c.records.data(), static_cast<int>(c.records.size())), 1);
        ASSERT_EQ(data()->SelectSlot(0), 1);
        module()->ResetTripInfo(1);
        ASSERT_EQ(module()->RestoreGuideRoute(static_cast<int>(c.records.size()), c.records.data(), 1, 0), 1);
        EXPECT_EQ(module()->AttachGuideRoute(), 1);
        // The route's trip is taken up again with it.
        EXPECT_EQ(module()->GetTripPanelFigures(0, 1).active, 1);
        tagSVCROUTEDATA active;
        ASSERT_EQ(module()->GetActiveRoute(&active), 1);
        EXPECT_EQ(active.routePoints.size(), c.routePoints);
        EXPECT_NEAR(active.totalLengthM, c.totalM, 2);
        {
            MgrLock hold(*data()->GetLock());
            const GuideRoute& taken = data()->SelectedRoute();
            EXPECT_EQ(taken.routeWord, 0x104);
            ASSERT_EQ(taken.linkCount, static_cast<int32_t>(kRoute.size()));
            EXPECT_TRUE(std::equal(kRoute.begin(), kRoute.end(), taken.LinkIds()));
            // The path from the route's start to its goal.
            ASSERT_GE(taken.pathPoints.Count(), 2);
            EXPECT_EQ(taken.pathPoints[0], c.routePoints == 3 ? Middle(kRoute.front()) : Driven(kRoute.front()).front());
            EXPECT_EQ(taken.pathPoints[taken.pathPoints.Count() - 1],
                      c.routePoints == 3 ? Middle(kRoute.back()) : Driven(kRoute.back()).back());
            ASSERT_EQ(taken.sections.Count(), static_cast<int32_t>(kRoute.size()));
            EXPECT_EQ(taken.sections[0].firstPathPoint, 0);
            EXPECT_EQ(taken.sections[taken.sections.Count() - 1].lastPathPoint, taken.pathPoints.Count() - 1);
            // Two right turns and the goal.
            ASSERT_EQ(taken.guidePoints.Count(), 3);
            EXPECT_EQ(taken.guidePoints[0].linkIndex, 1);
            EXPECT_EQ(taken.guidePoints[1].linkIndex, 4);
            EXPECT_EQ(taken.arrays[kGuideArrayDistanceM][0], LengthM(kRoute.front()));
        }
        module()->ResetGuideData();
    }
    // Without links there is nothing to take back.
    EXPECT_EQ(module()->RestoreGuideRoute(3, records, 1, 0), 0);
}

}  // namespace
