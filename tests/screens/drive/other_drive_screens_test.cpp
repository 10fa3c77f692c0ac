// The half-map and hidden-map screens' hold on the window and the route
// simulation panel's commands, with links that record what was asked.
#include "tests/screens/drive/drive_parts_fixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "foundation/nv_config.h"
#include "platform/codepage.h"
#include "screens/drive/chapter_drive.h"
#include "screens/drive/chapter_eco_drive.h"
#include "screens/drive/drive_popups.h"
#include "screens/drive/eco_parts.h"
#include "screens/drive/simulation_panel.h"
#include "settings/course_current.h"
#include "settings/handover.h"
#include "settings/module_svc.h"
#include "settings/reg_dest.h"
#include "shell/drive_service.h"
#include "shell/external_link.h"
#include "shell/main_queue.h"
#include "shell/ui_utils.h"
#include "shell/window_place.h"
#include "support/temp_dir.h"
#include "uikit/presenter.h"

namespace {

using drivetest::DrivePartsTest;

class RecordingSimulation : public SimulationLinks {
public:
    int StartSimulatedGuidance() override {
        log.push_back("guidance");
        return guidance;
    }
    void EndSimulatedGuidance() override { log.push_back("end"); }
    int StartRouteSimulation(int speedKmh) override {
        log.push_back("start " + std::to_string(speedKmh));
        return simulator;
    }
    void Resume() override { log.push_back("resume"); }
    void StepAndPause() override { log.push_back("pause"); }
    void RequestRestartPaused() override { log.push_back("restart"); }
    void RequestSkipBack() override { log.push_back("back"); }
    void RequestSkipForward() override { log.push_back("forward"); }
    void StepAtSpeed(int speedKmh) override { log.push_back("speed " + std::to_string(speedKmh)); }
    void RequestJump(int32_t distanceM, int32_t totalM) override {
        log.push_back("jump " + std::to_string(distanceM) + "/" + std::to_string(totalM));
    }
    void RewindRouteSimulator() override { log.push_back("rewind"); }
    int32_t RouteLengthM() override { return lengthM; }
    int32_t RemainingM() override { return remainM; }
    bool Muted() override { return false; }
    bool ClockShown() override { return false; }
    MapPoint Position() override { return {}; }
    std::u16string AreaName(const MapPoint&) override { return u"한빛시 누리동"; }
    void QueueSentence(int32_t sentence) override { log.push_back("sentence " + std::to_string(sentence)); }

    int guidance = 1;
    int simulator = 1;
    int32_t lengthM = 10000;
    int32_t remainM = 7500;
    std::vector<std::string> log;
};

class OtherDriveScreensTest : public DrivePartsTest {
protected:
    void SetUp() override {
        InstallEcoParts();
        InstallSimulationPanel();
        InstallDrivePopupParts();
        DrivePartsTest::SetUp();
        ASSERT_EQ(m_host->LoadBoard(kEcoBoardId), 1);
        SetSimulationLinks(&sim);
        MapScaleStep().Reset();
        SetMainWindowScreen(800, 480);
    }
    void TearDown() override {
        SetSimulationLinks(nullptr);
        DrivePartsTest::TearDown();
    }
    SimulationPanelPart& Panel() { return *static_cast<SimulationPanelPart*>(Part("SimulationPanelPart")); }
    RecordingSimulation sim;
};

TEST_F(OtherDriveScreensTest, AStartedSimulationShowsPauseAndQueuesItsPrompt) {
    struct Case {
        const char* what;
        int guidance, simulator;
        int result;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"both take it", 1, 1, 1, {"guidance", "start 100", "sentence 484"}},
        {"simulated guidance already runs", -1, 1, 0, {"guidance"}},
        {"no route is ready", -2, 1, 0, {"guidance"}},
        {"the simulator refuses", 1, 0, 0, {"guidance", "start 100", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.log.clear();
        sim.guidance = c.guidance;
        sim.simulator = c.simulator;
        Activate({"SimulationPanelPart"}, 96);
        BoardHelper().ShowControl(235, 1);
        BoardHelper().ShowControl(236, 0);
        EXPECT_EQ(Panel().StartSimulation(), c.result);
        EXPECT_EQ(sim.log, c.log);
        EXPECT_EQ(Shown(236), c.result == 1) << "pause";
        EXPECT_EQ(Shown(235), c.result != 1) << "play";
    }
}

TEST_F(OtherDriveScreensTest, ThePanelButtonsDriveTheSimulator) {
    Activate({"SimulationPanelPart"}, 96);
    Update();
    EXPECT_EQ(BoardHelper().GetGaugePos(242), 25) << "2.5 of 10 km driven";
    EXPECT_EQ(TextOf(243), u"한빛시 누리동");
    struct Case {
        int32_t button;
        std::string logged;
    };
    const Case cases[] = {
        {235, "resume"}, {236, "pause"}, {237, "restart"}, {238, "back"}, {239, "forward"},
        {240, "speed 200"}, {240, "speed 400"}, {240, "speed 800"}, {240, "speed 800"},  // held at the top
        {241, "speed 400"}, {242, "jump 2500/10000"},
    };
    for (const Case& c : cases) {
        sim.log.clear();
        EXPECT_EQ(Press(c.button), 1) << c.button;
        ASSERT_EQ(sim.log.size(), 1u) << c.button;
        EXPECT_EQ(sim.log[0], c.logged);
    }
    // A route of no length: the bar stays at 0 and is not a jump.
    sim.lengthM = 0;
    Update();
    EXPECT_EQ(BoardHelper().GetGaugePos(242), 0);
    sim.log.clear();
    Press(242);
    EXPECT_TRUE(sim.log.empty());
    // Leaving ends the simulated guidance and rewinds the simulator.
    sim.log.clear();
    Deactivate();
    EXPECT_EQ(sim.log, (std::vector<std::string>{"end", "rewind"}));
    // Other chapters keep the panel hidden and ignore its ids.
    Activate({"SimulationPanelPart"}, 33);
    Update();
    EXPECT_FALSE(Shown(233));
    EXPECT_EQ(Press(235), 0);
    MapScaleStep().Reset();
}

TEST_F(OtherDriveScreensTest, ProgressIsTheDrivenShareOfTheRoute) {
    struct Case {
        int32_t length, remain, progress;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{0, 500, 0}, Case{1000, 1000, 0}, Case{1000, 0, 100},
                          Case{3000, 1000, 66}, Case{1000, 5000, 0}, Case{2000000000, 1, 99}}) {
        EXPECT_EQ(SimulationPanelPart::ProgressOf(c.length, c.remain), c.progress) << c.length << " " << c.remain;
    }
}

// The half-map screen holds the window at the left half while it is
// current; the hidden-map screen hides it and keeps the drive service's
// tick while the service is held.
TEST_F(OtherDriveScreensTest, TheHalfAndHiddenScreensOwnTheWindowWhileCurrent) {
    DriveRouteLinks links;
    SetDriveRouteLinks(&links);
    static int ticks = 0;
    SetDriveServiceTick([](int) { return ++ticks, 0; });
    {
        ChapterHalfDrive half;
        half.ActiveChapter();
        MainWindowPlacement p = CurrentMainWindowPlacement();
        EXPECT_EQ(p.width, 400);
        EXPECT_EQ(p.height, 480);
        EXPECT_TRUE(p.shown);
        half.DeActiveChapter();
        p = CurrentMainWindowPlacement();
        EXPECT_EQ(p.width, 800) << "the next screen draws into the whole window";
        EXPECT_EQ(p.x, 0);
    }
    {
        ChapterHideDrive hide(32);
        hide.ActiveChapter();
        EXPECT_FALSE(CurrentMainWindowPlacement().shown);
        CMgrDriveService::Instance().SetActive(1);
        ticks = 0;
        hide.Update();
        hide.Update();
        EXPECT_EQ(ticks, 2);
        CMgrDriveService::Instance().SetActive(0);
        hide.Update();
        EXPECT_EQ(ticks, 2) << "not held: the main window's timer runs it";
        EXPECT_EQ(hide.OnMessage(kChapterMsgLButtonDown, 0, 0), 0);
        hide.DeActiveChapter();
        EXPECT_TRUE(CurrentMainWindowPlacement().shown);
    }
    SetDriveServiceTick(nullptr);
    SetDriveRouteLinks(nullptr);
}

// The eco screen's remote keys and its ticks: the map-view key toggles map
// mode 1 and 2 only (0 stays, the map is still redrawn); the driver's zoom
// holds for 15000 ms also when the tick wraps in between.
TEST_F(OtherDriveScreensTest, TheEcoScreensKeysAndTicksAcrossTheWrap) {
    DriveRouteLinks links;
    SetDriveRouteLinks(&links);
    SetDriveServiceTick([](int) { return 0; });
    platform::FakeClock clock(0xFFFFF000u);
    platform::ScopedClock scoped(clock);
    {
        ChapterEcoDrive eco(33);
        eco.ActiveChapter();
        clock.Advance(kFirstFrameInputBoundMs);  // input is taken again
        UISettingRecord& r = CMgrConfigUISetting::Instance()->Record();
        const uint32_t mapView = RegisteredShellMessage("BMSG_RMC_MAPVIEW");
        for (const int32_t from : {1, 2, 0}) {
            r.eRightMapMode = from;
            eco.Update();
            eco.OnMessage(mapView, 0, 0);
            EXPECT_EQ(r.eRightMapMode, from == 0 ? 0 : 3 - from) << from;
            EXPECT_EQ(eco.UpdateState(), 0) << "redrawn";
        }
        // Zoomed by the remote key just before the tick wraps.
        r.eRightZoomLevel = 9;
        eco.OnMessage(RegisteredShellMessage("BMSG_RMC_ZOOMIN"), 0, 0);
        EXPECT_EQ(r.eRightZoomLevel, 8);
        EXPECT_EQ(ManualZoomRight, 1);
        clock.Advance(10);  // before the wrap; the zoom's end lies after it
        eco.Update();
        EXPECT_EQ(ManualZoomRight, 1) << "10 ms after the zoom";
        clock.Advance(14989);  // past the wrap
        eco.Update();
        EXPECT_EQ(ManualZoomRight, 1) << "14999 ms after the zoom";
        clock.Advance(1);
        eco.Update();
        EXPECT_EQ(ManualZoomRight, 0);
        eco.DeActiveChapter();
    }
    SetDriveServiceTick(nullptr);
    SetDriveRouteLinks(nullptr);
}


// The eco zoom popup stays while the driver works it: each press in it,
// also one that changes nothing (the level at its end), restarts its
// 5000 ms; 5000 ms after the last press the screen closes it.
TEST_F(OtherDriveScreensTest, TheEcoZoomPopupStaysFiveSecondsAfterTheLastPress) {
    DriveRouteLinks links;
    SetDriveRouteLinks(&links);
    SetDriveServiceTick([](int) { return 0; });
    EcoMapButtonsSceneHandler::SetTrafficEnabledForTest(0);
    platform::FakeClock clock(100000);
    platform::ScopedClock scoped(clock);
    UISettingRecord& r = CMgrConfigUISetting::Instance()->Record();
    r.eRightZoomLevel = 14;
    InstallSceneHandlerHooks();
    ChapterEcoDrive eco(33);
    eco.ActiveChapter();
    auto advance = [&](uint32_t ms) {
        clock.Advance(ms);
        Tick(ms);
        m_host->UpdateFrame(CurrentTickCount());
    };
    auto touch = [&](int32_t id) {
        const NvRect rect = m_host->GetControl(id)->GetRect();
        eco.OnMessage(kChapterMsgLButtonDown, 0, NvMakePoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    };
    advance(kFirstFrameInputBoundMs);
    eco.Update();
    touch(37);
    ASSERT_TRUE(BoardHelper().IsPopupOpen(kEcoZoomPopup) == 1) << "the zoom button opens it";
    for (int i = 0; i < 3; ++i) {
        advance(4000);
        eco.Update();
        ASSERT_TRUE(BoardHelper().IsPopupOpen(kEcoZoomPopup) == 1) << i;
        touch(316);  // plus at 14: nothing changes
        EXPECT_EQ(r.eRightZoomLevel, 14);
        ASSERT_TRUE(BoardHelper().IsPopupOpen(kEcoZoomPopup) == 1) << "a press keeps it " << i;
    }
    advance(4999);
    eco.Update();
    EXPECT_TRUE(BoardHelper().IsPopupOpen(kEcoZoomPopup) == 1);
    advance(1);
    eco.Update();
    EXPECT_FALSE(BoardHelper().IsPopupOpen(kEcoZoomPopup) == 1) << "5000 ms after the last press";
    eco.DeActiveChapter();
    EcoMapButtonsSceneHandler::SetTrafficEnabledForTest(-1);
    SetDriveServiceTick(nullptr);
    SetDriveRouteLinks(nullptr);
}

// The link shell of the program: chapter events go into the main queue.
class QueueShell : public ExternalShell {
public:
    void PostMainMessage(uint32_t message, uint64_t wParam, int64_t lParam) override {
        MainQueue::Instance().Post({message, wParam, lParam});
    }
    int CurrentChapterId() override { return 33; }
};

std::vector<int> TakeChapterEvents() {
    std::vector<int> events;
    MainMessage m;
    while (MainQueue::Instance().TryTake(m))
        if (m.message == kWmChapterEvent) events.push_back(static_cast<int>(m.wParam));
    return events;
}

// The eco screen's home and office keys: a registered place becomes the
// destination (the course setter's route event 12, then the key's own
// event 0); a place not registered is only told (a box, nothing routed).
TEST_F(OtherDriveScreensTest, TheEcoHomeAndOfficeKeysRouteOnlyToARegisteredPlace) {
    testsupport::TempDir config;
    NvFilePath::SetFolders(NvString::FromUtf8(config.File("config")), NvString::FromUtf8(config.Path()));
    QueueShell shell;
    SetExternalShell(&shell);
    DriveRouteLinks links;
    SetDriveRouteLinks(&links);
    SetDriveServiceTick([](int) { return 0; });
    platform::FakeClock clock(100000);
    platform::ScopedClock scoped(clock);
    CMgrConfigUIDataRegDest* places = CMgrConfigUIDataRegDest::Instance();
    while (places->GetItemCount() > 0) places->DeleteItem(0, -1, 1, 1);
    constexpr MapPoint kHome{66030000, 19730000};
    _tagUISTRUCT_REGDEST home;
    home.eCate = 1;
    home.PosInfo.wcPosition = kHome;
    home.PosInfo.szName[0] = u'집';
    ASSERT_EQ(places->AddItem(home, 1), 1);
    CMgrConfigUIInfoCourseCurrent& course = *CMgrConfigUIInfoCourseCurrent::Instance();
    course.Reset();
    course.SetStartPoint(MakeCoursePos(66000000, 19700000, u"출발"), 1);

    ChapterEcoDrive eco(33);
    eco.ActiveChapter();
    clock.Advance(kFirstFrameInputBoundMs);
    TakeChapterEvents();
    int boxes = 0;
    m_source.onDispatch = [&](const NvMessage&) { ++boxes; };

    // Office: not registered.
    m_source.Add(100, 0x0113);
    eco.OnMessage(RegisteredShellMessage("BMSG_RMC_OFFICE"), 0, 0);
    EXPECT_EQ(boxes, 1) << "the driver is told";
    EXPECT_TRUE(TakeChapterEvents().empty());
    _tagUISTRUCT_COURSEPOS goal;
    EXPECT_EQ(course.GetDestination(&goal), 0) << "nothing routed";

    // Home: registered.
    eco.OnMessage(RegisteredShellMessage("BMSG_RMC_HOME"), 0, 0);
    EXPECT_EQ(TakeChapterEvents(), (std::vector<int>{12, 0}));
    ASSERT_EQ(course.GetDestination(&goal), 1);
    EXPECT_EQ(goal.PosInfo.wcPosition, kHome);
    EXPECT_EQ(boxes, 1) << "no box";

    eco.DeActiveChapter();
    m_source.onDispatch = nullptr;
    while (places->GetItemCount() > 0) places->DeleteItem(0, -1, 1, 1);
    course.Reset();
    SetDriveServiceTick(nullptr);
    SetDriveRouteLinks(nullptr);
    SetExternalShell(nullptr);
    TakeChapterEvents();
    NvFilePath::SetFolders(NvString(), NvString());
}

// The remote's information, guidance-end and re-route keys work on the
// eco and half-map screens as on the full-map screen: only while a route
// is guided, the first two as events 91 and 92, the end as the main menu's
// route cancel (the cancel request and the way home).
TEST_F(OtherDriveScreensTest, TheRemotesGuidanceKeysWorkOnEveryMapScreen) {
    QueueShell shell;
    SetExternalShell(&shell);
    DriveRouteLinks links;
    SetDriveRouteLinks(&links);
    SetDriveServiceTick([](int) { return 0; });
    platform::FakeClock clock(100000);
    platform::ScopedClock scoped(clock);
    CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    const struct Screen {
        const char* what;
        std::function<std::unique_ptr<BaseChapterDrive>()> make;
    } screens[] = {
        {"full map 16", [] { return std::make_unique<ChapterDrive>(16); }},
        {"eco 33", [] { return std::make_unique<ChapterEcoDrive>(33); }},
        {"half map 31", [] { return std::make_unique<ChapterHalfDrive>(); }},
    };
    for (const Screen& s : screens) {
        for (const int guiding : {0, 1}) {
            SCOPED_TRACE(std::string(s.what) + (guiding ? " guiding" : " not guiding"));
            svc->SetState(guiding ? CMgrConfigModuleSVC::kStateGuiding : 0);
            svc->SetGuideDataPresent(guiding);
            info->m_bRouteCancelRequest = 0;
            std::unique_ptr<BaseChapterDrive> screen = s.make();
            screen->ActiveChapter();
            clock.Advance(kFirstFrameInputBoundMs);
            TakeChapterEvents();
            screen->OnMessage(RegisteredShellMessage("BMSG_RMC_INFO"), 0, 0);
            EXPECT_EQ(TakeChapterEvents(), guiding ? std::vector<int>{91} : std::vector<int>{});
            screen->OnMessage(RegisteredShellMessage("BMSG_RMC_REROUTE"), 0, 0);
            EXPECT_EQ(TakeChapterEvents(), guiding ? std::vector<int>{92} : std::vector<int>{});
            m_source.Add(600, 0x0113);  // the cancel report's time runs out
            screen->OnMessage(RegisteredShellMessage("BMSG_RMC_GUIDEEND"), 0, 0);
            EXPECT_EQ(info->m_bRouteCancelRequest, guiding);
            EXPECT_EQ(TakeChapterEvents(), guiding ? std::vector<int>{kChapterEventHome} : std::vector<int>{});
            screen->DeActiveChapter();
        }
    }
    svc->SetState(0);
    svc->SetGuideDataPresent(0);
    info->m_bRouteCancelRequest = 0;
    SetDriveServiceTick(nullptr);
    SetDriveRouteLinks(nullptr);
    SetExternalShell(nullptr);
    TakeChapterEvents();
}

// The trip panels of the eco and half-map screens are drawn as the full
// map's: their figures on dark boxes over the light map, in the upper part
// of the map half, clear of the car below and of the turn panel beside them.
TEST_F(OtherDriveScreensTest, TheEcoAndHalfMapTripPanelsShowTheirFiguresOnDarkBoxesClearOfTheCar) {
    const struct {
        int chapter;
        int32_t board;
        int32_t figures[3];
    } kScreens[] = {{33, kEcoBoardId, {248, 249, 250}}, {31, kHalfBoardId, {71, 72, 73}}};
    for (const auto& screen : kScreens) {
        SCOPED_TRACE(screen.chapter);
        view.guiding = 1;
        view.tripFlag = 1;
        view.tripDistanceM = 390;
        view.tripDelayS = -60;
        ASSERT_EQ(m_host->LoadBoard(screen.board), 1);
        Activate({"DriveButtonBarSceneHandler"}, screen.chapter);
        Update();
        BoardHelper().FillControlImage(1, 0xFFFF);  // a white map ground
        m_host->DrawFrame(true, true);
        const DibImage565& frame = m_window->Frame();
        const NvRect turnPanel = RectOf(2);
        for (const int32_t id : screen.figures) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(Shown(id));
            const NvRect r = RectOf(id);
            // NvRect is x, width, y, height.
            EXPECT_LE(r.x + r.width, 400) << "inside the map half";
            EXPECT_LE(r.y + r.height, 240) << "above the car in the lower part of the map";
            EXPECT_TRUE(r.x >= turnPanel.x + turnPanel.width || r.y >= turnPanel.y + turnPanel.height)
                << "beside the turn panel";
            const uint16_t p = frame.Pixel(r.x + 3, r.y + r.height / 2);
            const int luminance = (p >> 11 & 0x1F) * 8 + (p >> 5 & 0x3F) * 4 + (p & 0x1F) * 8;
            EXPECT_LT(luminance, 200) << "a dark box behind the text, not the map";
        }
        Deactivate();
    }
}

}  // namespace
