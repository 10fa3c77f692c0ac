// The drive service killed while it saves the route after a via point was
// passed: a child process runs ticks that each pass a via point, so each
// saves "\Guide.dat" (two routes in turn) and the current course; the
// parent kills it part-way through its own round of saves, then loads both
// as the next start does. Each is whole: the saved route is one of the two
// routes, never a torn file, and the course file loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/debug_trace.h"
#include "periodic_fixture.h"
#include "platform/codepage.h"
#include "settings/guide_dat.h"
#include "settings/module_rp.h"
#include "settings/module_svc.h"
#include "support/killed_child.h"

namespace {

using periodictest::FakeLinks;
using periodictest::PeriodicTest;

constexpr char16_t kGuideName[] = u"\\Guide.dat";

GuideRoutePoint Point(char tag) {
    GuideRoutePoint p;
    std::fill(std::begin(p.bytes), std::end(p.bytes), static_cast<uint8_t>(tag));
    return p;
}

void Adopt(CMgrConfigModuleSVC& svc, int32_t routeWord, const std::vector<int32_t>& links, char tag) {
    GuideRoute route;
    ASSERT_TRUE(route.AllocateArrays(static_cast<int32_t>(links.size())));
    route.routeWord = routeWord;
    std::copy(links.begin(), links.end(), route.LinkIds());
    const GuideRoutePoint points[2] = {Point(tag), Point(tag)};
    ASSERT_EQ(svc.SetSlotRoute(0, std::move(route), points, 2), 1);
    ASSERT_EQ(svc.SelectSlot(0), 1);
    svc.SetState(CMgrConfigModuleSVC::kStateGuiding);
}

// Guidance's save of the route goes to one of two guidance objects in turn.
class SavingLinks : public FakeLinks {
public:
    int SaveGuideData() override {
        CMgrConfigModuleSVC& svc = (m_saves++ % 2 == 0) ? *b : *a;
        return svc.SaveGuideData(kGuideName);
    }
    CMgrConfigModuleSVC* a = nullptr;
    CMgrConfigModuleSVC* b = nullptr;

private:
    int m_saves = 0;
};

class DriveServiceKillTest : public PeriodicTest {
protected:
    // In memory: the rounds then cost the forks, not the disk's flushes.
    DriveServiceKillTest() : PeriodicTest(testsupport::TempDir::InMemory{}) {}

    void SetUp() override {
        PeriodicTest::SetUp();
        SetDebugTraceSink([](std::string_view) {}, false);
        CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
        std::copy(std::begin(global.m_routeFolder), std::end(global.m_routeFolder), m_savedRouteFolder);
        const std::u16string folder = platform::Utf8ToUtf16(m_dir.Path());
        std::fill(std::begin(global.m_routeFolder), std::end(global.m_routeFolder), u'\0');
        std::copy(folder.begin(), folder.end(), global.m_routeFolder);
        GuideMapServices services;
        services.mapVersion = [](std::u16string& out) {
            out = u"3.1.20";
            return 1;
        };
        SetGuideMapServices(services);
        MgrConfigModuleRP::Instance()->FreeAllResults();
        RouteResultInput result;
        result.mode = 0x2;
        ASSERT_EQ(MgrConfigModuleRP::Instance()->AddRouteResult(result, 1), 1);
    }
    void TearDown() override {
        CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
        std::copy(std::begin(m_savedRouteFolder), std::end(m_savedRouteFolder), global.m_routeFolder);
        SetGuideMapServices({});
        MgrConfigModuleRP::Instance()->FreeAllResults();
        SetDebugTraceSink({});
        PeriodicTest::TearDown();
    }
    char16_t m_savedRouteFolder[CMgrConfigGlobalData::kTextChars] = {};
};

TEST_F(DriveServiceKillTest, KilledWhileSavingTheRouteLeavesTheOldOrTheNewFile) {
    std::vector<int32_t> linksA = {101, 102, 103, 104};
    std::vector<int32_t> linksB;
    for (int32_t id = 300; linksB.size() < 3000; ++id) linksB.push_back(id);  // a torn B is neither

    std::mt19937 random(20261211);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    int sawA = 0, sawB = 0;
    for (int round = 0; round < 60; ++round) {
        ASSERT_TRUE(testsupport::KillChildPartWayThroughARound(
            [&](const std::function<void()>& stepDone) {
                CMgrConfigModuleSVC a, b;
                Adopt(a, 7, linksA, 'A');
                Adopt(b, 9, linksB, 'B');
                SavingLinks links;
                links.a = &a;
                links.b = &b;
                links.guide.running = 1;
                links.guide.state = 4;
                SetPeriodicLinks(&links);
                CMgrConfigUIInfoCourseCurrent& course = *CMgrConfigUIInfoCourseCurrent::Instance();
                course.SetDestination(MakeCoursePos(66100000, 19800000, u"도착"));
                links.guide.routePointProgress = 301;
                CMgrDriveService::Instance().OnTimer();
                for (;;) {
                    // A via point to pass, then the tick that passes it.
                    course.AddWayPoint(MakeCoursePos(66050000, 19750000, u"경유"));
                    ++links.guide.routePointProgress;
                    CMgrDriveService::Instance().OnTimer();
                    stepDone();
                }
            },
            2, fraction(random)));

        CMgrConfigModuleSVC loader;
        ASSERT_EQ(loader.LoadGuideData(kGuideName), 1) << "round " << round;
        MgrLock hold(*loader.GetLock());
        const GuideRoute& route = loader.SelectedRoute();
        const std::vector<int32_t> got(route.LinkIds(), route.LinkIds() + route.linkCount);
        const bool isA = got == linksA && route.routeWord == 7;
        const bool isB = got == linksB && route.routeWord == 9;
        ASSERT_TRUE(isA || isB) << "round " << round;
        sawA += isA;
        sawB += isB;

        CMgrConfigUIInfoCourseCurrent course;
        EXPECT_EQ(course.Load(nullptr), 1) << "round " << round;
        _tagUISTRUCT_COURSEPOS goal;
        EXPECT_EQ(course.GetDestination(&goal), 1);
        EXPECT_EQ(goal.PosInfo.wcPosition, (MapPoint{66100000, 19800000}));
    }
    std::printf("killed saves: route A %d times, route B %d times\n", sawA, sawB);
    EXPECT_GT(sawA + sawB, 0);
}

}  // namespace
