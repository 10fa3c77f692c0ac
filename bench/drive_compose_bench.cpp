// One compose tick of the full-map drive screen (chapter 16) at 800 x 480:
// the painter's last frame copied into the map control, every screen part
// of the chapter's list updated over it (the split-view copy among them),
// and the whole board drawn and presented, as the screen's update state 2
// does once a frame is done. One view (the frame fills the screen) and two
// views (the kept left half beside the right view). Frames come from a
// stand-in draw module that finishes each request at once, so the figures
// are the screen's own work. Reports the median and the worst tick beside
// the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/ui_bench_root.h"
#include "screens/drive/chapter_drive.h"
#include "screens/drive/drive_guide_view.h"
#include "screens/drive/map_painter.h"
#include "screens/drive/scene_handler.h"
#include "settings/ui_setting.h"
#include "shell/board_helper.h"
#include "shell/shell_services.h"
#include "uikit/board_manager.h"

namespace {

uibench::DemoUiRoot& Root() {
    static uibench::DemoUiRoot root("drive_compose_bench", "한빛역휴게소요금IC");
    if (!root.ok()) {
        std::fprintf(stderr, "drive_compose_bench: cannot write the demo root: %s\n", root.error.c_str());
        std::exit(1);
    }
    return root;
}

// Finishes every request at once with a frame of the request's size.
class InstantDrawModule : public DrawModuleSeam {
public:
    int GetDrawStatus() override { return 1; }
    int RequestDraw(const MneDrawRequest& request) override {
        m_width = request.viewWidth > 0 ? request.viewWidth : 800;
        m_height = request.viewHeight > 0 ? request.viewHeight : 480;
        ++m_frameNumber;
        return 1;
    }
    int CopyFrame(DibImage565* out, MneFrameRecord* record) override {
        if (m_frameNumber == 0) return 0;
        if (out) {
            if (out->Width() != m_width || out->Height() != m_height) out->Create(m_width, m_height);
            out->Fill(static_cast<uint16_t>(0x7BEF + m_frameNumber));
        }
        if (record) {
            *record = MneFrameRecord{};
            record->frameNumber = m_frameNumber;
            record->gpsOnScreen = {m_width / 2, m_height * 3 / 4};
        }
        return 1;
    }
    int CalcAutoZoom(int, uint32_t, int*, uint32_t*) override { return 0; }

private:
    int32_t m_width = 800, m_height = 480;
    uint32_t m_frameNumber = 0;
};

void ComposeTicks(benchmark::State& state, int32_t screenMode) {
    NvBoardManager host((Root().root + "/UI").c_str());
    uibench::NullWindow window;
    if (!host.Start(&window, 800, 480, 0, 0, 0) || host.LoadBoard(kDriveBoardId) != 1) std::exit(1);
    BoardHelper::SetHost(&host);
    InstantDrawModule draw;
    SetDrawModuleSeam(&draw);
    UISettingRecord& ui = CMgrConfigUISetting::Instance()->Record();
    const UISettingRecord saved = ui;
    CMgrConfigUISetting::FillDefaults(ui);
    ui.eMapScreenMode = screenMode;
    ui.eMapAutoZoomIn = 0;

    DriveGuideView view;
    view.guiding = 1;
    view.turnCount = 1;
    view.turns[0] = {19, 900};
    view.routeLengthM = 30000;
    view.remainM = 20000;
    view.remainS = 1500;
    view.routeProgress = kRouteProgressGoal;
    view.fixStatus = 'A';
    view.fixSatellites = 6;
    view.matchRoadClass = 2;
    SetDriveGuideViewForTest(&view);
    CGuidePanelMode panel;
    SetActiveGuidePanel(&panel);
    uint32_t tick = 100000;
    SetCurrentTickCount(tick);
    SelectChapterSceneHandlers(16);
    DualMapPainter painter;
    host.DrawFrame(true, false);

    std::vector<double> ticksUs;
    for (auto _ : state) {
        tick += 150;
        SetCurrentTickCount(tick);
        view.turns[0].distanceM = std::max(0, view.turns[0].distanceM - 10);
        view.remainM -= 10;
        // A new frame each tick (two requests with two views), outside the
        // timed compose step.
        while (painter.Step(66585000, 19660000) != 1) {
        }
        const auto t0 = std::chrono::steady_clock::now();
        painter.Copy(kDriveMapControl, 0, 0);
        UpdateSceneHandlers({16, &painter, kDriveMapControl});
        host.DrawFrame(true, false);
        ticksUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    NotifySceneHandlersDeactivate(16);
    SetActiveGuidePanel(nullptr);
    SetDriveGuideViewForTest(nullptr);
    ClearCurrentTickCount();
    SetDrawModuleSeam(nullptr);
    ui = saved;
    BoardHelper::SetHost(nullptr);
    std::sort(ticksUs.begin(), ticksUs.end());
    if (!ticksUs.empty()) {
        state.counters["median_us"] = ticksUs[ticksUs.size() / 2];
        state.counters["worst_us"] = ticksUs.back();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ComposeOneView(benchmark::State& state) { ComposeTicks(state, 3); }
BENCHMARK(BM_ComposeOneView)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_ComposeTwoViews(benchmark::State& state) { ComposeTicks(state, 1); }
BENCHMARK(BM_ComposeTwoViews)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
