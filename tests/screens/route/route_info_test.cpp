// The route information screen against fake links: the countdown that
// waits for the car to move and is paused by a press, guidance started by
// the button by mode, the option toggles that switch between planned
// routes or plan one more, the zoom bounds, the route cancel question and
// the car's mark on its map.
#include <gtest/gtest.h>

#include <memory>

#include "screens/drive/car_mark.h"
#include "screens/drive/scene_handler.h"
#include "screens/route/route_info.h"
#include "tests/screens/route/route_fakes.h"
#include "tests/shell/shell_board_fixture.h"

namespace {

using routetest::RouteScreenFixture;

class RouteInfoTest : public RouteScreenFixture {
protected:
    void Open(int32_t mode) {
        screen = std::make_unique<ChapterRouteInfo>(21);
        screen->SetEntryMode(mode);
        screen->ActiveChapter();
        tickFn = [this] { screen->Update(); };
        Tick(3);
    }
    void PlanAll() {
        g_uPlannedRouteOptions = 15;
        g_nSelectedRouteOption = 1;
        ResetRouteOptionSlots(1);
        AddRouteOptionSlot(2);
        AddRouteOptionSlot(4);
        AddRouteOptionSlot(8);
    }

    std::unique_ptr<ChapterRouteInfo> screen;
};

TEST(RouteInfoRulesTest, TogglesAndTheirOptions) {
    EXPECT_EQ(ToggleOptionBit(9), 1u);
    EXPECT_EQ(ToggleOptionBit(12), 8u);
    EXPECT_EQ(ToggleOptionBit(14), 0x101u);
    EXPECT_EQ(ToggleOptionBit(16), 0x401u);
    EXPECT_EQ(ToggleOptionBit(17), 0x102u);
    EXPECT_EQ(ToggleOptionBit(25), 0x408u);
    EXPECT_EQ(ToggleOptionBit(77), 1u);
    EXPECT_EQ(ToggleOptionBit(92), 0x408u);
    EXPECT_EQ(ToggleOptionBit(13), 0u);
    EXPECT_EQ(OptionToggle(0x204), 21);
    EXPECT_EQ(OptionCaptionText(0x402), 104);
    EXPECT_EQ(OptionCaptionText(8), 279);
    EXPECT_EQ(OptionKindImage(0x204), 2352);
}

// The car stands (10 km/h is not moving); at 30 km/h the countdown runs
// one step a second and starts the guidance of the chosen route.
TEST_F(RouteInfoTest, CountdownWaitsForTheCarThenStartsGuidance) {
    PlanAll();
    g_nSelectedRouteOption = 4;
    Open(0);
    ASSERT_EQ(screen->FrameShown(), 1);
    links.speed = 10;
    Tick(40);
    EXPECT_EQ(screen->Countdown(), kCountdownWaiting);
    EXPECT_TRUE(links.events.empty());
    links.speed = 30;
    Tick(1);
    EXPECT_EQ(screen->Countdown(), 5);
    Tick(6);
    EXPECT_EQ(screen->Countdown(), 5) << "one step a second";
    Tick(1);
    EXPECT_EQ(screen->Countdown(), 4);
    Tick(30);
    EXPECT_EQ(screen->Countdown(), 0);
    EXPECT_TRUE(links.Has("guide route 2"));
    EXPECT_EQ(links.events, std::vector<int>({148}));
    EXPECT_EQ(g_bGuideStartPromptPending, 1);
    EXPECT_EQ(g_bAdoptRouteOnDrive, 0);
}

TEST_F(RouteInfoTest, APressPausesTheCountdownForTenSeconds) {
    PlanAll();
    Open(0);
    links.speed = 30;
    Tick(1);
    ASSERT_EQ(screen->Countdown(), 5);
    screen->OnControl(29, 0);
    EXPECT_EQ(screen->Countdown(), kCountdownPaused);
    Tick(60);  // 9 s
    EXPECT_EQ(screen->Countdown(), kCountdownPaused);
    Tick(7);
    EXPECT_EQ(screen->Countdown(), kCountdownWaiting);
    Tick(1);
    EXPECT_EQ(screen->Countdown(), 5);
    EXPECT_TRUE(links.events.empty());
}

// With every kind planned the toggles switch routes without planning; a
// kind not planned goes back to the route progress screen for one more.
TEST_F(RouteInfoTest, TogglesSwitchPlannedRoutesOrPlanOneMore) {
    PlanAll();
    Open(0);
    for (int32_t id : {10, 11, 12, 9}) {
        screen->OnControl(id, 0);
        EXPECT_EQ(static_cast<uint32_t>(g_nSelectedRouteOption), ToggleOptionBit(id));
        EXPECT_EQ(course->m_nResultRouteWizardOption, g_nSelectedRouteOption);
    }
    EXPECT_TRUE(links.events.empty());

    g_uPlannedRouteOptions = 1;
    ResetRouteOptionSlots(1);
    g_nSelectedRouteOption = 1;
    Open(0);
    screen->OnControl(11, 0);
    EXPECT_EQ(links.events, std::vector<int>({29}));
    EXPECT_EQ(course->Body().eRouteOption, 3);
    EXPECT_EQ(course->m_eRouteType, 1);
    EXPECT_EQ(g_nSelectedRouteOption, 1) << "chosen only once planned";
}

TEST_F(RouteInfoTest, StartGuidanceByMode) {
    PlanAll();
    g_nSelectedRouteOption = 8;
    Open(0);
    screen->OnControl(7, 0);
    EXPECT_TRUE(links.Has("guide route 3"));
    EXPECT_EQ(links.events, std::vector<int>({148}));

    // An option without a route slot is not guided.
    links = routetest::FakeRouteLinks();
    g_nSelectedRouteOption = 0x104;
    Open(0);
    screen->OnControl(66, 0);
    EXPECT_FALSE(links.Has("guide route -1"));
    EXPECT_TRUE(links.events.empty());

    // Mode 1 without a fix: the course's start becomes the position.
    links = routetest::FakeRouteLinks();
    links.fixValid = 0;
    course->SetStartPoint(MakeCoursePos(66580000, 19660000, u"출발"), 1);
    Open(1);
    screen->OnControl(7, 0);
    EXPECT_TRUE(links.Has("start as position"));
    EXPECT_EQ(links.events, std::vector<int>({148}));
    EXPECT_EQ(g_bGuideStartPromptPending, 0);
}

TEST_F(RouteInfoTest, ZoomStopsAtBothEnds) {
    Open(1);
    for (int i = 0; i < 20; ++i) screen->OnControl(62, 0);
    EXPECT_EQ(screen->ScaleLevel(), 1);
    screen->OnControl(62, 0);
    EXPECT_EQ(screen->ScaleLevel(), 1);
    for (int i = 0; i < 20; ++i) screen->OnControl(61, 0);
    EXPECT_EQ(screen->ScaleLevel(), 14);
    EXPECT_EQ(screen->WholeRoute(), 0);
}

TEST_F(RouteInfoTest, RouteCancelOnlyOnYes) {
    Open(1);
    links.answer = 0x10000;
    screen->OnControl(31, 0);
    EXPECT_FALSE(links.Has("end guidance"));
    EXPECT_TRUE(links.events.empty());
    links.answer = 0x8000;
    screen->OnControl(31, 0);
    EXPECT_TRUE(links.Has("end guidance"));
    EXPECT_EQ(links.events, std::vector<int>({148}));
}

TEST_F(RouteInfoTest, SummaryOfTheChosenRoute) {
    PlanAll();
    g_nSelectedRouteOption = 2;
    links.summaries[1].lengthM = 12345;
    links.summaries[1].timeS = 1800;
    links.summaries[1].toll[0] = 1100;
    Open(0);
    EXPECT_EQ(screen->Summary().lengthM, 12345);
    EXPECT_EQ(screen->Summary().toll[0], 1100);
}

TEST_F(RouteInfoTest, BackLeavesTheFlagsForTheDriveScreen) {
    Open(0);
    screen->OnControl(6, 0);
    EXPECT_EQ(g_bAdoptRouteOnDrive, 1);
    EXPECT_EQ(g_bGuideStartPromptPending, 1);
    EXPECT_EQ(links.events, std::vector<int>({90}));
    links = routetest::FakeRouteLinks();
    Open(3);
    screen->OnControl(28, 0);
    EXPECT_EQ(g_bAdoptRouteOnDrive, 0);
    EXPECT_EQ(g_bGuideStartPromptPending, 0);
    EXPECT_EQ(links.events, std::vector<int>({24}));
}

// Mode 2 leaves the guidance start prompt to the drive screen whether the
// driver goes back or starts guidance.
TEST_F(RouteInfoTest, ModeTwoLeavesTheStartPromptPending) {
    for (int32_t control : {6, 7}) {
        SCOPED_TRACE(control);
        links = routetest::FakeRouteLinks();
        g_bGuideStartPromptPending = 0;
        Open(2);
        screen->OnControl(control, 0);
        EXPECT_EQ(g_bGuideStartPromptPending, 1);
        EXPECT_EQ(g_bAdoptRouteOnDrive, 0);
    }
}

// The screen on its demo board, for what its controls show.
class RouteInfoBoardTest : public RouteInfoTest {
protected:
    // The shell tests' board root (the demo UI, its texts and test fonts).
    struct BoardRoot : shelltest::ShellBoardTest {
        using ShellBoardTest::WriteRoot;
        void TestBody() override {}
    };
    static void SetUpTestSuite() {
        s_root = new testsupport::TempDir();
        std::string error;
        ASSERT_TRUE(BoardRoot::WriteRoot(s_root->Path(), &error)) << error;
        NvRegisterStandardControls();
    }
    static void TearDownTestSuite() {
        delete s_root;
        s_root = nullptr;
    }
    void SetUp() override {
        RouteInfoTest::SetUp();
        m_window = std::make_unique<NvHeadlessPresenter>(800, 480);
        m_host = std::make_unique<NvBoardManager>((s_root->Path() + "/UI").c_str());
        ASSERT_EQ(m_host->Start(m_window.get(), 800, 480, 0, 0, 0), 1);
    }
    void TearDown() override {
        screen.reset();
        m_host.reset();
        m_window.reset();
        RouteInfoTest::TearDown();
    }
    std::string Text(int32_t id) {
        NvControl* c = m_host->GetControl(id);
        const char16_t* t = c ? c->GetText(false) : nullptr;
        return platform::Utf16ToUtf8(t ? t : u"");
    }

    static inline testsupport::TempDir* s_root = nullptr;
    std::unique_ptr<NvHeadlessPresenter> m_window;
    std::unique_ptr<NvBoardManager> m_host;
};

// The summary's price is the route's toll for the vehicle class of the UI
// settings.
TEST_F(RouteInfoBoardTest, TheSummaryShowsTheTollOfTheConfiguredVehicleClass) {
    const struct {
        int32_t carType;
        const char* toll;
    } kCases[] = {{1, "1100"}, {3, "3300"}, {6, "6600"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.carType);
        PlanAll();
        g_nSelectedRouteOption = 2;
        links.summaries[1].lengthM = 12345;
        for (int k = 0; k < 6; ++k) links.summaries[1].toll[k] = 1100 * (k + 1);
        ui->eCarType = c.carType;
        Open(0);
        ASSERT_EQ(screen->WholeRoute(), 1);
        EXPECT_EQ(Text(46), c.toll);
    }
}

// The screen's parts draw over each frame: the car's mark (an arrow by the
// default settings) where the frame has the car.
TEST_F(RouteInfoBoardTest, TheCarsMarkIsDrawnOnTheMap) {
    InstallSceneHandlerHooks();
    PlanAll();
    draw.car = {300, 200};
    Open(0);
    ASSERT_EQ(screen->FrameShown(), 1);
    auto* car = dynamic_cast<CarMarkSceneHandler*>(FindSceneHandler("CarMarkSceneHandler"));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->LastDrawn(), 1);
    const DibImage565* map = BoardHelper().GetControlBitmap(kRouteInfoMapControl);
    ASSERT_NE(map, nullptr);
    const uint16_t frame = 0x07E0;
    EXPECT_EQ(map->Pixel(300, 160), frame) << "above the mark";
    EXPECT_NE(map->Pixel(295, 200), frame) << "the arrow's left half";
    EXPECT_NE(map->Pixel(300, 205), frame) << "its foot";
    screen->DeActiveChapter();
    SetSceneHandlerHooks({});
}

}  // namespace
