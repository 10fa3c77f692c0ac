// One periodic guidance step (the position observer, the guidance state,
// the small services) on a guided route of 100 km: 2000 links of 50 m with
// a turn every 2 km and lanes before each turn, the car moving 10 m per
// step. Reports the median and the worst step beside the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "guidance/module_svc.h"
#include "mapdb/mgr_map.h"
#include "platform/codepage.h"
#include "settings/global_data.h"
#include "settings/module_gps.h"
#include "settings/module_svc.h"
#include "tools/writers/demo_map.h"

namespace {

// Two thousand links of 50 m make the 100 km route; at 10 m a step, the 10000 iterations below
// cover it exactly once, link 0 through 1999.
constexpr int kLinks = 2000;
constexpr int32_t kLinkM = 50;

// Builds the per-link arrays in link order, so cumLengthM[i] is the distance to the end of link i:
// 2000 m for link 39.
tagSVCROUTEDATA LongRoute() {
    tagSVCROUTEDATA d;
    int32_t cum = 0;
    for (int i = 0; i < kLinks; ++i) {
        cum += kLinkM;
        d.linkIds.push_back(100000 + i);
        d.lengthM.push_back(kLinkM);
        d.cumLengthM.push_back(cum);
        d.timeS.push_back(3);
        d.cumTimeS.push_back(3 * (i + 1));
        d.highwayEntry.push_back(0);
        d.repeatedMark.push_back(0);
        d.section.push_back(0);
    }
    tagSVCROADSECTION s;
    s.roadClass = 0;
    s.name = u"누리고속도로";
    s.lastLink = kLinks - 1;
    d.sections.push_back(s);
    // Guide points fall on links 39, 79, up to 1999, one every 40 links or 2 km; 39 + 40 × 49 =
    // 1999, so the last of the 50 lands on the final link and is the goal. Each one gets a
    // three-word lane entry on the link before it.
    for (int i = 39; i < kLinks; i += 40) {
        tagSVCGUIDEPOINT p;
        p.linkIndex = i;
        p.roadClass = 0;
        p.turnCode = i == kLinks - 1 ? 318 : 103;
        p.flags = i == kLinks - 1 ? GUIDE_GOAL : (GUIDE_TURN | GUIDE_JUNCTION);
        d.guidePoints.push_back(p);
        if (i != kLinks - 1) d.events.push_back({kSvcEventGuidePoint, static_cast<int32_t>(d.guidePoints.size()) - 1, i, cum, 0});
        tagSVCLANEINFO lane;
        lane.linkIndex = i - 1;
        lane.wordCount = 3;
        lane.words[0] = 0x0A01;
        lane.words[1] = 0x0801;
        lane.words[2] = 0x2801;
        d.lanes.push_back(lane);
    }
    // The events were pushed while cum already held the full 100000 m, so each one now takes the
    // end of its own link: 2000 m for the point on link 39.
    for (size_t k = 0; k < d.events.size(); ++k) d.events[k].distanceM = d.cumLengthM[static_cast<size_t>(d.events[k].linkIndex)];
    // For each link, this finds the first guide point and the first lane at or after it. The guide
    // point scan stays in range because a point sits on the last link. Link 1999 gets lane -1,
    // since the last lane is on link 1998.
    for (int i = 0, g = 0, l = 0; i < kLinks; ++i) {
        while (d.guidePoints[static_cast<size_t>(g)].linkIndex < i) ++g;
        while (l < static_cast<int>(d.lanes.size()) && d.lanes[static_cast<size_t>(l)].linkIndex < i) ++l;
        d.nextGuidePoint.push_back(g);
        d.nextLane.push_back(l < static_cast<int>(d.lanes.size()) ? l : -1);
    }
    // The start point (code 300) is on link 0, and the end point (code 318) is on the last link at
    // the full length.
    for (int k = 0; k < 2; ++k) {
        tagSVCROUTEPOINT p;
        p.linkIndex = k == 0 ? 0 : kLinks - 1;
        p.measureM = k == 0 ? 0 : cum;
        p.code = k == 0 ? 300 : 318;
        d.routePoints.push_back(p);
    }
    d.events.push_back({kSvcEventRoutePoint, 1, kLinks - 1, cum, 0});
    d.totalLengthM = cum;
    d.totalTimeS = 3 * kLinks;
    return d;
}

struct Module {
    Module() {
        dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/guidance_update_bench";
        writers::WriteDemoMap(dir);
        CMgrMap::Instance()->Open(dir);
        const std::u16string config = platform::Utf8ToUtf16(dir);
        std::copy(config.begin(), config.end(), CMgrConfigGlobalData::Instance().m_configFolder);
        CModuleSVC* m = CModuleSVC::Instance();
        m->Start(u"MAP");
        // Polls the start-up for at most about 20 s (20000 waits of 1 ms); readiness is checked
        // afterwards, so a slow start shows as a skipped benchmark, not a hang.
        for (int i = 0; i < 20000 && m->GetInitState() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Guidance starts only on a ready module with the route already adopted; any step that
        // does not return 1 leaves ready false.
        ready = m->IsReady() == 1 && m->AdoptRouteData(LongRoute()) == 1 && m->StartGuidance() == 1;
    }
    ~Module() {
        CModuleSVC::Instance()->Stop(10000);
        CMgrMap::Instance()->Close();
    }
    std::string dir;
    bool ready = false;
};

void BM_UpdatePosition100Km(benchmark::State& state) {
    // Static, so the map and the module are set up once, on the first run, and stopped at program
    // exit.
    static Module module;
    if (!module.ready) {
        state.SkipWithError("the guidance module did not start");
        return;
    }
    CModuleSVC* m = CModuleSVC::Instance();
    CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance();
    GpsFixRecord fix;
    fix.speedKmh = 90;
    // One fix at 90 km/h is published before the loop; each step then changes only the match.
    gps->PublishFix(fix);
    std::vector<double> stepsUs;
    int64_t travel = 0;
    for (auto _ : state) {
        // Setting the match stays outside the benchmark's time, and stepsUs times only
        // UpdatePosition.
        state.PauseTiming();
        // Travel in metres gives the link and the distance left on it: at travel 120 the match is
        // link 2, with 30 m to its end.
        const int link = static_cast<int>((travel / kLinkM) % kLinks);
        tagMAPMATCHINFO match;
        match.status = 1;
        match.linkId = 100000 + link;
        match.roadClass = 0;
        match.distanceToEndM = kLinkM - static_cast<int32_t>(travel % kLinkM);
        gps->SetMatchInfo(match);
        travel += 10;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(m->UpdatePosition(1, 1));
        stepsUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(stepsUs.begin(), stepsUs.end());
    if (!stepsUs.empty()) {
        // With the step times sorted, the median is at index size/2 and the worst is the last.
        state.counters["median_us"] = stepsUs[stepsUs.size() / 2];
        state.counters["worst_us"] = stepsUs.back();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdatePosition100Km)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

