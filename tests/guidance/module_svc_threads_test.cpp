// The guidance thread gathering routes while the main thread runs the
// periodic guidance step on every "tick" and a screen thread reads the
// published state: nothing torn, nothing lost (also under ThreadSanitizer).
// The rounds are counted, not timed.
#include "guidance/module_svc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "guidance/collect_data.h"
#include "mapdb/mgr_map.h"
#include "platform/codepage.h"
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
MapPoint Middle(int32_t id) {
    std::vector<MapPoint> s = Link(id).shape;
    if (id & 0x8000000) std::reverse(s.begin(), s.end());
    return s[1];
}

// Follows the guidance thread's own progress; the bound only ends a hang.
template <class Pred>
bool WaitFor(Pred done) {
    for (int i = 0; i < 120000; ++i) {   // two minutes at the least: a busy machine may be slow, never wrong
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

const std::vector<int32_t> kRoute = {21, 22, 9, 10, 11, R(34)};

void Plan() {
    MgrConfigModuleRP* planner = MgrConfigModuleRP::Instance();
    RouteRequest request;
    request.uRouteMode = 1;
    request.points.start = Middle(kRoute.front());
    request.points.goal = Middle(kRoute.back());
    std::vector<int32_t> traffic;
    for (int32_t id : kRoute) traffic.push_back(id & 0x7FFFFFF);
    RouteResultInput in;
    in.linkCount = static_cast<int32_t>(kRoute.size());
    in.mode = 1;
    in.links = kRoute.data();
    in.values = traffic.data();
    MgrLock hold(*planner->GetLock());
    planner->RouteRequest() = EncodeRouteRequest(request);
    ASSERT_EQ(planner->AddRouteResult(in, 0), 1);
}

TEST(ModuleSvcThreadsTest, GatheringWhileTheMainThreadUpdatesAndAScreenReads) {
    testsupport::TempDir dir;
    ASSERT_TRUE(writers::WriteDemoMap(dir.Path()));
    ASSERT_EQ(CMgrMap::Instance()->Open(dir.Path()), 1);
    const std::u16string config = platform::Utf8ToUtf16(dir.Path());
    std::copy(config.begin(), config.end(), CMgrConfigGlobalData::Instance().m_configFolder);
    CModuleSVC* module = CModuleSVC::Instance();
    CMgrConfigModuleSVC* data = CMgrConfigModuleSVC::Instance();
    CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance();
    ASSERT_EQ(module->Start(u"MAP"), 1);
    ASSERT_TRUE(WaitFor([&] { return module->GetInitState() != 0; }));
    ASSERT_EQ(module->IsReady(), 1);

    std::atomic<int> stop{0};
    std::atomic<int> reads{0};
    std::thread screen([&] {
        while (!stop.load(std::memory_order_acquire)) {
            const tagSVCGUIDESTATE s = data->GetGuideState();
            // A state is whole: an on-route state names a link of the route.
            if (s.onRoute) {
                EXPECT_LT(s.linkIndex, static_cast<int32_t>(kRoute.size()));
            }
            SvcPendingVoice v;
            data->GetPendingVoice(&v);
            EXPECT_LE(v.count, kSvcSentenceMax);
            module->IsGatheringIdle();
            reads.fetch_add(1, std::memory_order_relaxed);
        }
    });

    constexpr int kRounds = 20;
    int guided = 0;
    for (int round = 0; round < kRounds; ++round) {
        module->StopGuidance();
        module->ResetGuideData();
        MgrConfigModuleRP::Instance()->FreeAllResults();
        Plan();
        ASSERT_EQ(module->DoSimpleGathering(), 1);
        // The main thread's ticks go on while the thread gathers.
        int ticks = 0;
        while (!module->IsGatheringIdle() || ticks < 3) {
            tagMAPMATCHINFO m;
            m.status = 1;
            m.linkId = kRoute[static_cast<size_t>(ticks % 2)];
            m.distanceToEndM = 20;
            gps->SetMatchInfo(m);
            GpsFixRecord fix;
            fix.speedKmh = 40;
            gps->PublishFix(fix);
            module->UpdatePosition(1, 1);
            module->PushVoiceId(round);
            ++ticks;
            if (ticks > 200000) break;
        }
        ASSERT_EQ(module->IsGatheringIdle(), 1);
        if (module->SetGuideRouteSlot(0) == 1) {
            EXPECT_EQ(module->StartGuidance(), 1);
            EXPECT_EQ(module->UpdatePosition(1, 1), 1);
            EXPECT_EQ(data->GetGuideMatchState(), kSvcMatchOnRoute);
            ++guided;
        }
    }
    stop.store(1, std::memory_order_release);
    screen.join();
    EXPECT_EQ(guided, kRounds);
    EXPECT_GT(reads.load(), 0);

    // The guided route's cameras listed on another thread (as the route
    // tools do) while the main thread's guidance step walks the road ahead
    // for cameras: both read the same camera files.
    tagSVCROUTEDATA route;
    ASSERT_EQ(module->GetActiveRoute(&route), 1);
    const size_t expected = ListRouteCameras(*CMgrMap::Instance(), route).size();
    std::atomic<int> listed{0};
    std::thread lister([&] {
        for (int i = 0; i < 40; ++i) {
            EXPECT_EQ(ListRouteCameras(*CMgrMap::Instance(), route).size(), expected);
            listed.fetch_add(1, std::memory_order_release);
        }
    });
    for (int ticks = 0; listed.load(std::memory_order_acquire) < 40 && ticks < 2000000; ++ticks) {
        tagMAPMATCHINFO m;
        m.status = 1;
        m.linkId = kRoute[static_cast<size_t>(ticks % 2)];
        m.x = Middle(m.linkId).x;
        m.y = Middle(m.linkId).y;
        m.distanceToEndM = 20;
        gps->SetMatchInfo(m);
        module->UpdatePosition(1, 1);
    }
    lister.join();
    EXPECT_EQ(listed.load(), 40);
    EXPECT_EQ(module->Stop(10000), 1);
    EXPECT_EQ(data->GetState(), kSvcStateEnded);
    CMgrMap::Instance()->Close();
}

}  // namespace
