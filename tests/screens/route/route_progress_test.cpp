// The route progress screen against fake links: the request filled from
// the course, the plan runs per route option, the messages of the plan
// results, the question of a goal on a road that cannot be reached, the
// finish by route type, and the mended failure paths (the end-of-planning
// status after every failure, one more option committed only on success,
// a type 10 without a via point, adopting a route that guidance refuses,
// a finish that runs once).
#include <gtest/gtest.h>

#include <memory>

#include "screens/route/route_progress.h"
#include "settings/handover.h"
#include "tests/screens/route/route_fakes.h"

namespace {

using routetest::RouteScreenFixture;
using Course = CMgrConfigUIInfoCourseCurrent;

TEST(RouteProgressRulesTest, PlanResultsGiveTheirMessages) {
    struct Case {
        int result;
        int vias;
        int message;
    };
    const Case cases[] = {
        {0, 0, 142},    {-100, 0, 142}, {-300, 1, 142}, {-400, 0, 142}, {-801, 0, 146}, {-802, 0, 153},
        {-802, 2, 154}, {-803, 1, 170}, {-803, 2, 155}, {-805, 2, 157}, {-805, 3, 172}, {-818, 16, 185},
        {-818, 15, 170}, {-1, 0, 0},    {-700, 0, 0},   {-819, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanResultMessage(c.result, c.vias), c.message) << c.result << " with " << c.vias << " via points";
}

TEST(RouteProgressRulesTest, GoalRoadQuestions) {
    const int codes[] = {-510, -511, -520, -521, -522, -523};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(GoalRoadQuestion(codes[i]), 136 + i);
    EXPECT_EQ(GoalRoadQuestion(1), 0);
    EXPECT_EQ(GoalRoadQuestion(-1), 0);
}

TEST(RouteProgressRulesTest, DistanceLineTruncatesTenthsAndShowsZeroAsOneMetre) {
    const std::u16string label = u"목적지까지";
    EXPECT_EQ(FormatDestinationLine(label, 999, u"역"), u"목적지까지 999m    역");
    EXPECT_EQ(FormatDestinationLine(label, 1000, u"역"), u"목적지까지 1.0km    역");
    EXPECT_EQ(FormatDestinationLine(label, 1999, u"역"), u"목적지까지 1.9km    역");
    EXPECT_EQ(FormatDestinationLine(label, 0, u"역"), u"목적지까지 1m    역");
}

TEST(RouteProgressRulesTest, RouteModeOfAnOptionAndItsFlag) {
    struct Case {
        int32_t option, flag;
        uint32_t mode;
        int32_t selected;
        uint32_t planned;
        int32_t slots[4];
    };
    const Case cases[] = {
        {5, 0, 15, 1, 15, {1, 2, 4, 8}},
        {5, 1, 15, 1, 15, {1, 2, 4, 8}},
        {1, 0, 1, 1, 1, {1, 0, 0, 0}},
        {3, 0, 4, 4, 4, {4, 0, 0, 0}},
        {4, 1, 0x708, 0x108, 0x708, {0x108, 0x208, 0x408, 0}},
        {9, 0, 1, 1, 1, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const RouteModeChoice m = ChooseRouteMode(c.option, c.flag);
        EXPECT_EQ(m.routeMode, c.mode);
        EXPECT_EQ(m.selected, c.selected);
        EXPECT_EQ(m.planned, c.planned);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(m.slots[i], c.slots[i]);
    }
}

TEST(RouteProgressRulesTest, KindOfACoursePoint) {
    auto kind = [](int32_t type, int32_t region) {
        _tagUISTRUCT_COURSEPOS p;
        p.ePositionType = type;
        p.eRegionCheck = region;
        return CoursePointKind(p);
    };
    EXPECT_EQ(kind(1, 0), 5);
    EXPECT_EQ(kind(2, 3), 6);
    EXPECT_EQ(kind(0, 1), 0);
    EXPECT_EQ(kind(0, 3), 4);
    EXPECT_EQ(kind(0, 2), 3);
    EXPECT_EQ(kind(0, 0), 1);
    EXPECT_EQ(kind(0, 7), 0);
}

class RouteProgressTest : public RouteScreenFixture {
protected:
    void Open(int32_t routeType) {
        course->m_eRouteType = routeType;
        screen = std::make_unique<ChapterRouteProgress>(18);
        screen->ActiveChapter();
        tickFn = [this] { screen->Update(); };
    }
    void RunToEnd() { Tick(20); }

    std::unique_ptr<ChapterRouteProgress> screen;
};

// Route option "all": four plans and four gatherings, then the route
// information screen; the statuses 19 (first frame), 6 and 7 once each.
TEST_F(RouteProgressTest, OptionAllPlansFourRoutesOneAfterAnother) {
    SetCourse(0);
    ui->eDefaultRouteOption = 5;
    Open(0);
    RunToEnd();
    EXPECT_EQ(links.Count("plan"), 4);
    EXPECT_EQ(links.Count("gather"), 4);
    EXPECT_EQ(links.events, std::vector<int>({17}));
    EXPECT_EQ(links.statuses, std::vector<int32_t>({19, 6, 7}));
    EXPECT_EQ(g_uPlannedRouteOptions, 15u);
    EXPECT_EQ(g_nSelectedRouteOption, 1);
    EXPECT_EQ(FindRouteOptionSlot(8), 3);
    EXPECT_EQ(links.stored.uRouteMode, 15u);
    EXPECT_EQ(screen->State(), ChapterRouteProgress::kStateFinished);
    // The course went into the routed copy.
    _tagUISTRUCT_COURSEPOS goal;
    ASSERT_TRUE(course->GetRoutedCourse().GetDestination(&goal));
    EXPECT_EQ(goal.PosInfo.wcPosition.x, 66590000);
}

TEST_F(RouteProgressTest, PlanRunsByOptionFlagAndRouteType) {
    struct Case {
        const char* name;
        int32_t routeType;
        int32_t flag;
        int plans;
        int event;
    };
    const Case cases[] = {
        {"the three alternatives", 0, 1, 3, 17},
        {"one option", 0, 0, 1, 17},
        {"re-route from here", 7, 1, 1, 18},
        {"around avoided sections", 6, 1, 1, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        links = routetest::FakeRouteLinks();
        course->Reset();
        SetCourse(0);
        ui->eDefaultRouteOption = 1;
        ui->bRouteWithPeloxWizard = c.flag;
        Open(c.routeType);
        RunToEnd();
        EXPECT_EQ(links.Count("plan") + links.Count("reroute 1") + links.Count("reroute 3"), c.plans);
        EXPECT_EQ(links.Count("gather"), c.plans);
        ASSERT_FALSE(links.events.empty());
        EXPECT_EQ(links.events.back(), c.event);
    }
}

TEST_F(RouteProgressTest, RequestTakesTheCourseTheSettingsAndTheInterchangeLinks) {
    course->AddWayPoint(MakeCoursePos(66581000, 19661000, u"IC 입구", 1, 0));
    course->AddWayPoint(MakeCoursePos(66582000, 19661000, u"IC 출구", 2, 0));
    course->SetDestination(MakeCoursePos(66590000, 19665000, u"목적지", 0, 3));
    ui->bRouteWithGoalDir = 1;
    ui->bRouteWithOutShortTurn = 0;
    ui->lOptimumRouteOption.yTollRoad = 7;
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    info->m_bLastPosValid = 0;
    info->m_LastPos = MapPoint{};
    info->m_szLastPosName[0] = 0;
    Open(0);
    const RouteRequest& r = links.stored;
    EXPECT_EQ(r.points.viaCount, 2);
    EXPECT_EQ(r.points.viaKind[0], 5);
    EXPECT_EQ(r.points.viaKind[1], 6);
    EXPECT_EQ(r.points.goal.x, 66590000);
    // Interchange entry: flag 1 into the first list; exit: flag 0 into the second.
    EXPECT_EQ(r.points.linkCount1, 2);
    EXPECT_EQ(r.points.links1[0], 110);
    EXPECT_EQ(r.points.linkCount2, 2);
    EXPECT_EQ(r.points.links2[0], 100);
    EXPECT_EQ(r.sOption.eGoalType, 1);
    EXPECT_EQ(r.sOption.bIsGoalDir, 1);
    EXPECT_EQ(r.sOption.bShortTurn, 1);
    EXPECT_EQ(r.sPref.yTollRoad, 7);
    // Without a user start the start is the car's position.
    _tagUISTRUCT_COURSEPOS start;
    ASSERT_TRUE(course->GetStartPoint(&start));
    EXPECT_EQ(start.PosInfo.wcPosition.x, links.here.x);
    EXPECT_EQ(r.points.start.x, links.here.x);
    EXPECT_EQ(r.points.startKind, 3);
    // The car's position and its area text are kept in the UI info.
    EXPECT_EQ(info->m_bLastPosValid, 1);
    EXPECT_EQ(info->m_LastPos, links.here);
    EXPECT_EQ(std::u16string(info->m_szLastPosName), u"여기");
}

// A leg too short: the message of the leg (157 between via points 2 and
// 3, 172 from the last via point to the destination), and the end of
// planning told to other programs as after any other failure.
TEST_F(RouteProgressTest, ShortLegMessagesEndPlanningWithTheStatus) {
    for (int vias : {2, 3}) {
        SCOPED_TRACE(vias);
        links = routetest::FakeRouteLinks();
        links.planResult = -805;
        course->Reset();
        SetCourse(vias);
        Open(4);
        RunToEnd();
        EXPECT_EQ(links.messages, std::vector<int>({vias == 2 ? 157 : 172}));
        EXPECT_EQ(links.events, std::vector<int>({21}));
        EXPECT_EQ(links.statuses, std::vector<int32_t>({19, 6, 7}));
    }
}

TEST_F(RouteProgressTest, FailedPlanningTellsWhereTheRoadIsMissingAndFreesTheRoutes) {
    const struct {
        int32_t error;
        int message;
    } cases[] = {{-624, 143}, {-625, 144}, {-1, 142}};
    for (const auto& c : cases) {
        links = routetest::FakeRouteLinks();
        links.routeStatus = -700;
        links.lastError = c.error;
        course->Reset();
        SetCourse(0);
        Open(0);
        RunToEnd();
        EXPECT_EQ(links.messages, std::vector<int>({c.message}));
        EXPECT_EQ(links.events, std::vector<int>({21}));
        EXPECT_EQ(links.Count("free"), 2) << "freed before planning and after the failure";
        EXPECT_EQ(links.statuses.back(), 7);
        EXPECT_EQ(links.Count("gather"), 0);
    }
}

TEST_F(RouteProgressTest, AGoalOnAMotorwayIsAskedAboutAndYesKeepsThePoint) {
    SetCourse(0);
    links.goalRoad = -510;
    links.answer = 0x8000;
    Open(0);
    RunToEnd();
    EXPECT_EQ(links.messages, std::vector<int>({136}));
    ASSERT_FALSE(links.requests.empty());
    EXPECT_EQ(links.requests.front().sOption.eGoalType, 0);
    // Types that keep the request ask nothing.
    for (int32_t type : {1, 5, 6, 8, 10}) {
        SCOPED_TRACE(type);
        links = routetest::FakeRouteLinks();
        links.goalRoad = -510;
        Open(type);
        RunToEnd();
        EXPECT_TRUE(links.messages.empty());
    }
}

// One more route option (type 1): the option is planned, selected and
// takes a slot only once its route is there.
TEST_F(RouteProgressTest, OneMoreOptionIsCommittedOnlyWhenItsRouteIsThere) {
    SetCourse(0);
    g_uPlannedRouteOptions = 1;
    g_nSelectedRouteOption = 1;
    ResetRouteOptionSlots(1);
    links.stored.uRouteMode = 1;
    course->Body().eRouteOption = 4;

    links.routeStatus = -700;
    Open(1);
    RunToEnd();
    EXPECT_EQ(g_uPlannedRouteOptions, 1u);
    EXPECT_EQ(g_nSelectedRouteOption, 1);
    EXPECT_EQ(FindRouteOptionSlot(8), -1);
    EXPECT_EQ(links.stored.uRouteMode, 1u) << "the request asks again for what was planned";
    EXPECT_FALSE(links.Has("free")) << "the routes planned before stay";
    EXPECT_EQ(links.events, std::vector<int>({21}));

    links = routetest::FakeRouteLinks();
    links.stored.uRouteMode = 1;
    Open(1);
    RunToEnd();
    EXPECT_EQ(links.requests.back().uRouteMode, 9u);
    EXPECT_EQ(g_uPlannedRouteOptions, 9u);
    EXPECT_EQ(g_nSelectedRouteOption, 8);
    EXPECT_EQ(FindRouteOptionSlot(8), 1);
    EXPECT_EQ(links.events, std::vector<int>({17}));
}

// Type 10 goes on to the next via point only when guidance's next route
// point is one; the goal (318) or a code that is no via point plans
// nothing and removes nothing.
TEST_F(RouteProgressTest, NextViaPointNeedsARealViaPoint) {
    for (int32_t code : {318, 0, 305}) {
        SCOPED_TRACE(code);
        links = routetest::FakeRouteLinks();
        links.nextCode = code;
        course->Reset();
        SetCourse(2);
        course->GetRoutedCourse().Assign(course->Body());
        Open(10);
        RunToEnd();
        EXPECT_EQ(links.events, std::vector<int>({19}));
        EXPECT_EQ(course->GetPointCount(1), 2) << "no via point removed";
        EXPECT_EQ(links.Count("reroute 5"), 0);
    }
    links = routetest::FakeRouteLinks();
    links.nextCode = 302;
    course->Reset();
    SetCourse(2);
    course->GetRoutedCourse().Assign(course->Body());
    Open(10);
    RunToEnd();
    EXPECT_EQ(course->GetPointCount(1), 1);
    EXPECT_EQ(links.Count("reroute 5"), 1);
    EXPECT_EQ(links.events, std::vector<int>({18}));
}

// Adopt at once (types 7 and 10): a new route guidance cannot take leaves
// the old guidance running and says so with event 19.
TEST_F(RouteProgressTest, AdoptAtOnceKeepsTheOldGuidanceWhenTheNewSlotIsRefused) {
    SetCourse(0);
    links.slotReady = 0;
    Open(7);
    RunToEnd();
    EXPECT_FALSE(links.Has("stop guidance"));
    EXPECT_FALSE(links.Has("guide slot 0"));
    EXPECT_EQ(links.events, std::vector<int>({19}));

    links = routetest::FakeRouteLinks();
    Open(7);
    RunToEnd();
    const int stop = links.IndexOf("stop guidance");
    ASSERT_GE(stop, 0);
    EXPECT_LT(stop, links.IndexOf("guide slot 0"));
    EXPECT_LT(links.IndexOf("guide slot 0"), links.IndexOf("start guidance"));
    EXPECT_TRUE(links.Has("save course"));
    EXPECT_TRUE(links.Has("reset match"));
    EXPECT_EQ(links.events, std::vector<int>({18}));
}

TEST_F(RouteProgressTest, TheFinishRunsOnce) {
    SetCourse(0);
    Open(0);
    RunToEnd();
    Tick(20);
    EXPECT_EQ(links.events, std::vector<int>({17}));
    EXPECT_EQ(links.Count("status 7 1"), 1);
}

TEST_F(RouteProgressTest, ARemoteCurrentPositionDuringPlanningAdoptsOnTheDriveScreen) {
    SetCourse(0);
    links.deferred = 1;
    Open(0);
    RunToEnd();
    EXPECT_EQ(links.events, std::vector<int>({17, 148}));
    EXPECT_EQ(g_bAdoptRouteOnDrive, 1);
    EXPECT_EQ(links.deferred, 0);

    links = routetest::FakeRouteLinks();
    links.deferred = 2;
    Open(0);
    RunToEnd();
    EXPECT_EQ(links.events, std::vector<int>({17, 148, 30}));

    // The companion application's screen stays: the request waits.
    links = routetest::FakeRouteLinks();
    links.deferred = 1;
    links.companion = true;
    Open(0);
    RunToEnd();
    EXPECT_EQ(links.events, std::vector<int>({17}));
    EXPECT_EQ(links.deferred, 1);
}

TEST_F(RouteProgressTest, DetourFromHereAddsTheLinksAheadAndAvoidanceTakesTheList) {
    SetCourse(0);
    links.ahead = {5, 6, 7};
    Open(5);
    EXPECT_TRUE(links.Has("detour 3"));
    RunToEnd();
    EXPECT_EQ(links.Count("reroute 4"), 1);

    links = routetest::FakeRouteLinks();
    const int32_t avoid[2] = {11, 12};
    CMgrConfigUIInfo::Instance()->SetAvoidLinks(avoid, 2);
    g_nSelectedRouteOption = 4;
    Open(6);
    EXPECT_TRUE(links.Has("avoid 2"));
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->GetAvoidLinkCount(), 0);
    EXPECT_EQ(links.stored.uRouteMode, 4u);
}

TEST_F(RouteProgressTest, AFailedGatheringGivesUpWithoutAMessage) {
    SetCourse(0);
    links.gatherResult = -2;
    Open(0);
    RunToEnd();
    EXPECT_TRUE(links.messages.empty());
    EXPECT_EQ(links.events, std::vector<int>({19}));
    EXPECT_EQ(links.statuses.back(), 7);
}

// A draw module that never finishes a frame does not hold the route: after
// 5 s without a map the screen plans all the same.
class SilentDrawModule : public DrawModuleSeam {
public:
    int GetDrawStatus() override { return 0; }
    int RequestDraw(const MneDrawRequest&) override { return 0; }
    int CopyFrame(DibImage565*, MneFrameRecord*) override { return 0; }
    int CalcAutoZoom(int, uint32_t, int*, uint32_t*) override { return 0; }
};

TEST_F(RouteProgressTest, PlanningGoesOnWithoutAMapFrameAfterFiveSeconds) {
    SilentDrawModule silent;
    SetDrawModuleSeam(&silent);
    SetCourse(0);
    Open(0);
    Tick(30);  // 4.5 s
    EXPECT_FALSE(links.Has("plan"));
    Tick(10);
    EXPECT_EQ(links.Count("plan"), 1);
    EXPECT_EQ(links.events, std::vector<int>({17}));
    SetDrawModuleSeam(&draw);
}

}  // namespace
