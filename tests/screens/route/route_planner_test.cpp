// The route progress screen with the real route-planning module on the
// demo district (guidance and the shell stay fakes): a course is planned
// on the route thread; a via point 30 m from the start is a leg too short
// (message 154, the end-of-planning status, back); a goal far from any road
// is refused by the route thread (message 144).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "mapdb/mgr_map.h"
#include "platform/codepage.h"
#include "route/module_rp.h"
#include "route/route_engine.h"
#include "screens/route/route_progress.h"
#include "settings/module_rp.h"
#include "support/temp_dir.h"
#include "tests/screens/route/route_fakes.h"
#include "tools/writers/demo_map.h"
#include "tools/writers/route_data_writer.h"

namespace {

// A place of the district beside its roads (한빛로주유소) and a point of the
// district's main street.
constexpr MapPoint kPlace{66586673, 19660904};
constexpr MapPoint kStreet{66584832, 19669184};
// About 30 m east at the district's latitude (1/524288 degree a unit).
constexpr int32_t kThirtyMetresEast = 178;

class PlannerLinks : public routetest::FakeRouteLinks {
public:
    int PlanRoute(const RouteRequest& r, int fullRange) override {
        FakeRouteLinks::PlanRoute(r, fullRange);
        return ModuleRP::Instance()->PlanRoute(r, fullRange);
    }
    int GetRouteStatus() override { return ModuleRP::Instance()->GetRouteStatus(); }
    int32_t LastRouteError() override { return MgrConfigModuleRP::Instance()->GetLastError(); }
    int CheckGoalRoad(const MapPoint& goal) override { return ModuleRP::Instance()->CheckGoalRoad(goal); }
    void BFreeAllRouteResults() override {
        FakeRouteLinks::BFreeAllRouteResults();
        ModuleRP::Instance()->BFreeAllRouteResults();
    }
};

class RoutePlannerTest : public routetest::RouteScreenFixture {
protected:
    static void SetUpTestSuite() {
        s_dir = new testsupport::TempDir();
        std::string error;
        ASSERT_TRUE(writers::WriteDemoMap(s_dir->Path(), &error)) << error;
        ASSERT_TRUE(writers::WriteDemoRouteData(s_dir->Path(), &error)) << error;
    }
    static void TearDownTestSuite() {
        CMgrMap::Instance()->Close();
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override {
        RouteScreenFixture::SetUp();
        SetRouteScreenLinks(&planner);
        CMgrMap* map = CMgrMap::Instance();
        if (!map->IsOpen()) {
            ASSERT_EQ(map->Open(s_dir->Path()), 1) << map->LastOpenFailure();
        }
        ModuleRPParam::Instance()->SetEngine(std::make_shared<RouteEngine>(s_dir->Path()));
        ModuleRPSettingsBlock block;
        const std::u16string folder = platform::Utf8ToUtf16(s_dir->Path() + "/MAP/");
        std::memset(block.mapFolder, 0, sizeof block.mapFolder);
        std::memcpy(block.mapFolder, folder.data(), folder.size() * 2);
        ASSERT_EQ(ModuleRP::Instance()->StartModule(&block), 1);
        ASSERT_TRUE(WaitFor([] { return (MgrConfigModuleRP::Instance()->GetState() & kRpStateReady) != 0; }));
        planner.here = kStreet;
    }
    void TearDown() override {
        EXPECT_EQ(ModuleRP::Instance()->StopModule(10000), 1);
        ModuleRPParam::Instance()->SetEngine(nullptr);
        RouteScreenFixture::TearDown();
    }
    template <class Pred>
    static bool WaitFor(Pred done) {
        for (int i = 0; i < 20000; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Ticks the screen until it posted its event (the route thread works
    // in real time meanwhile).
    void RunUntilEvent() {
        ASSERT_TRUE(WaitFor([this] {
            screen->Update();
            clock.Advance(150);
            return !planner.events.empty();
        }));
    }
    void Open() {
        course->m_eRouteType = 4;
        screen = std::make_unique<ChapterRouteProgress>(18);
        screen->ActiveChapter();
    }

    PlannerLinks planner;
    std::unique_ptr<ChapterRouteProgress> screen;
    static testsupport::TempDir* s_dir;
};
testsupport::TempDir* RoutePlannerTest::s_dir = nullptr;

TEST_F(RoutePlannerTest, ACourseIsPlannedOnTheRouteThread) {
    course->SetDestination(MakeCoursePos(kPlace.x, kPlace.y, u"한빛로주유소"));
    Open();
    RunUntilEvent();
    EXPECT_EQ(planner.events, std::vector<int>({17}));
    EXPECT_TRUE(planner.messages.empty());
    EXPECT_GT(ModuleRP::Instance()->GetRouteLinkCount(), 0);
    EXPECT_EQ(planner.statuses, std::vector<int32_t>({19, 6, 7}));
}

TEST_F(RoutePlannerTest, AViaPointThirtyMetresFromTheStartIsALegTooShort) {
    course->AddWayPoint(MakeCoursePos(kStreet.x + kThirtyMetresEast, kStreet.y, u"경유지"));
    course->SetDestination(MakeCoursePos(kPlace.x, kPlace.y, u"한빛로주유소"));
    Open();
    RunUntilEvent();
    EXPECT_EQ(planner.messages, std::vector<int>({154}));
    EXPECT_EQ(planner.events, std::vector<int>({21}));
    EXPECT_EQ(planner.statuses, std::vector<int32_t>({19, 6, 7}));
}

TEST_F(RoutePlannerTest, AGoalFarFromAnyRoadIsRefusedByTheRouteThread) {
    course->SetDestination(MakeCoursePos(kPlace.x, kPlace.y + 94000, u"먼 곳"));
    Open();
    RunUntilEvent();
    EXPECT_EQ(planner.messages, std::vector<int>({144}));
    EXPECT_EQ(planner.events, std::vector<int>({21}));
    EXPECT_EQ(planner.statuses.back(), 7);
    EXPECT_LE(ModuleRP::Instance()->GetRouteLinkCount(), 0) << "no route is left";
}

}  // namespace
