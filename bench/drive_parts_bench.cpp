// The drive screen's parts in one tick on board 201 of the demo UI: every
// part drawn from the guidance view (turn panel with two turns and lanes,
// destination box, speed, camera, status strip and button bar in the city;
// the highway panel with a 200-point motorway), then the board's frame
// drawn as the screen does after the parts (dirty controls only). The car
// moves 10 m a tick so that the digits and rows change. Reports the median
// and the worst tick beside the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/ui_bench_root.h"
#include "screens/drive/drive_guide_view.h"
#include "screens/drive/scene_handler.h"
#include "shell/board_helper.h"
#include "shell/shell_services.h"
#include "uikit/board_manager.h"

namespace {

uibench::DemoUiRoot& Root() {
    static uibench::DemoUiRoot root("drive_parts_bench", "한빛역휴게소요금IC");
    if (!root.ok()) {
        std::fprintf(stderr, "drive_parts_bench: cannot write the demo root: %s\n", root.error.c_str());
        std::exit(1);
    }
    return root;
}

constexpr const char* kParts[] = {
    "SpeedDigitsPart",  "TurnPanelPart",           "DestinationInfoSceneHandler", "LaneGuidePart",
    "LaneListPart",     "CameraPanelPart",         "DriveButtonBarSceneHandler",  "JunctionPatternSceneHandler",
    "JunctionViewSceneHandler", "DriveStatusBar",  "HighwayPanelPart",            "OverSpeedWarningPart",
};

struct Screen {
    Screen() {
        host = std::make_unique<NvBoardManager>((Root().root + "/UI").c_str());
        if (!host->Start(&window, 800, 480, 0, 0, 0) || host->LoadBoard(201) != 1) std::exit(1);
        BoardHelper::SetHost(host.get());
        host->DrawFrame(true, false);
    }
    ~Screen() { BoardHelper::SetHost(nullptr); }
    uibench::NullWindow window;
    std::unique_ptr<NvBoardManager> host;
};

void RunTicks(benchmark::State& state, DriveGuideView& view, CGuidePanelMode& panel) {
    Screen screen;
    SetDriveGuideViewForTest(&view);
    SetActiveGuidePanel(&panel);
    uint32_t tick = 100000;
    SetCurrentTickCount(tick);
    for (const char* name : kParts) FindSceneHandler(name)->Activate(16);
    std::vector<double> ticksUs;
    for (auto _ : state) {
        tick += 150;
        SetCurrentTickCount(tick);
        view.travelM += 10;
        while (view.Point(view.currentPoint) && view.Point(view.currentPoint)->measureM < view.travelM)
            ++view.currentPoint;
        view.turns[0].distanceM = std::max(0, view.turns[0].distanceM - 10);
        view.remainM -= 10;
        view.fixSpeedKmh = 40 + static_cast<int32_t>(tick / 150 % 60);
        const auto t0 = std::chrono::steady_clock::now();
        for (const char* name : kParts) FindSceneHandler(name)->Update({16, nullptr, 1});
        screen.host->DrawFrame(false, false);
        ticksUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    for (const char* name : kParts) FindSceneHandler(name)->OnDeactivate(16);
    SetActiveGuidePanel(nullptr);
    SetDriveGuideViewForTest(nullptr);
    ClearCurrentTickCount();
    std::sort(ticksUs.begin(), ticksUs.end());
    if (!ticksUs.empty()) {
        state.counters["median_us"] = ticksUs[ticksUs.size() / 2];
        state.counters["worst_us"] = ticksUs.back();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CityTick(benchmark::State& state) {
    DriveGuideView view;
    view.guiding = 1;
    view.turnCount = 2;
    view.turns[0] = {19, 900};
    view.turns[1] = {13, 120};
    view.directionName1 = u"한빛역";
    view.routeLengthM = 30000;
    view.remainM = 20000;
    view.remainS = 1500;
    view.routeProgress = kRouteProgressGoal;
    view.lanePointCount = 1;
    view.lanePoints[0].count = 4;
    // Lane codes with pictures in the demo UI: the left lane to follow.
    view.lanePoints[0].words[0] = 0x00020201;
    view.lanePoints[0].words[1] = 0x0801;
    view.lanePoints[0].words[2] = 0x0801;
    view.lanePoints[0].words[3] = 0x2801;
    view.safety.cameraValid = 1;
    view.safety.camera = {0, 60, 0};
    view.safety.cameraDistanceM = 420;
    view.fixStatus = 'A';
    view.fixSatellites = 6;
    view.matchRoadClass = 2;
    CGuidePanelMode panel;
    RunTicks(state, view, panel);
}
BENCHMARK(BM_CityTick)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_HighwayTick(benchmark::State& state) {
    DriveGuideView view;
    view.guiding = 1;
    view.highwayPanel = 1;
    view.matchRoadClass = 0;
    view.fixStatus = 'A';
    view.routeLengthM = 400000;
    view.remainM = 390000;
    view.remainS = 14000;
    view.routeProgress = kRouteProgressGoal;
    auto table = std::make_shared<DriveGuideRouteTable>();
    for (int i = 0; i < 200; ++i) {
        DriveGuidePointRow p;
        p.type = i % 5 == 4 ? 19 : i % 7 == 3 ? 94 : 0;
        p.flags = i % 5 == 4 ? 0x4 : i % 7 == 3 ? 0x10 : i % 3 == 1 ? 0x8 : 0x2;
        p.roadId = 1;
        p.measureM = 1000 + i * 1800;
        p.measureS = 40 + i * 70;
        p.name = i % 3 == 1 ? u"휴게소" : u"한빛IC";
        p.exitName = p.name;
        table->points.push_back(std::move(p));
    }
    view.table = table;
    CGuidePanelMode panel;
    GuidePanelInputs in;
    in.highwayPanel = 1;
    panel.Update(in);
    RunTicks(state, view, panel);
}
BENCHMARK(BM_HighwayTick)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
