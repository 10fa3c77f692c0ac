// What the driving screens' update checks, with links that say what was
// asked: every driving screen hands the traffic word of the program's route
// request to its re-route check (with everything else due, a traffic
// re-route starts only when that word allows traffic), and without a new
// fix the screen parts are refreshed, and the checks run, every 10th tick.
#include "shell/shell_board_fixture.h"

#include <memory>
#include <string>

#include "screens/drive/chapter_drive.h"
#include "screens/drive/chapter_eco_drive.h"
#include "screens/drive/drive_popups.h"
#include "screens/drive/eco_parts.h"
#include "screens/drive/map_painter.h"
#include "screens/drive/simulation_panel.h"
#include "shell/board_helper.h"
#include "tests/screens/drive/instant_draw.h"

namespace {

// A guided drive on which a traffic re-route is due (5 minutes of guidance,
// traffic data of this year, enough route left); the route request's
// traffic word is the test's.
class TrafficDueLinks : public DriveRouteLinks {
public:
    int32_t GuidanceState() override { return 3; }
    int32_t MatchState() override { return 1; }
    int32_t PlannerState() override { return kPlannerStateIdleA; }
    uint32_t GuideElapsedMs() override { return 300000; }
    int32_t RemainingDistanceM() override { return 3000; }
    int32_t RemainingTimeS() override { return 400; }
    int32_t TpegAutoReroute() override { return 1; }
    int32_t TpegAutoRerouteMinutes() override { return 5; }
    int TrafficYear() override { return 2026; }
    RouteRequest GlobalRouteRequest() override {
        RouteRequest r;
        r.sOption.bTP = trafficWord;
        return r;
    }
    void SetCourseState(int32_t state) override { rerouted |= state == 7; }
    int StampRerouteCheck(int flag) override {
        checks += flag == 0;
        return 0;
    }
    int32_t trafficWord = 0;
    bool rerouted = false;
    int checks = 0;
};

struct Screen {
    const char* what;
    std::unique_ptr<BaseChapterDrive> (*make)();
};
const Screen kScreens[] = {
    {"map 16", [] { return std::unique_ptr<BaseChapterDrive>(std::make_unique<ChapterDrive>(16)); }},
    {"eco 33", [] { return std::unique_ptr<BaseChapterDrive>(std::make_unique<ChapterEcoDrive>(33)); }},
    {"half map 31", [] { return std::unique_ptr<BaseChapterDrive>(std::make_unique<ChapterHalfDrive>()); }},
    {"hidden map 4", [] { return std::unique_ptr<BaseChapterDrive>(std::make_unique<ChapterHideDrive>(4)); }},
};

// Whether the guidance service has a new fix on this tick.
int g_newFix = 1;

class DriveUpdateChecksTest : public shelltest::ShellBoardTest {
protected:
    void SetUp() override {
        InstallDrivePopupParts();
        InstallEcoParts();
        InstallSimulationPanel();
        StartHost();
        BoardHelper::SetHost(m_host.get());
        SetDrawModuleSeam(&draw);
        SetDriveServiceTick([](int) { return g_newFix; });
    }
    void TearDown() override {
        SetDriveServiceTick(nullptr);
        SetDrawModuleSeam(nullptr);
        SetDriveRouteLinks(nullptr);
        BoardHelper::SetHost(nullptr);
        ShellBoardTest::TearDown();
    }
    drivetest::InstantDraw draw;
};

TEST_F(DriveUpdateChecksTest, TheRouteRequestsTrafficWordDecides) {
    for (const Screen& s : kScreens) {
        for (int32_t word : {0, 1}) {
            SCOPED_TRACE(testing::Message() << s.what << ", traffic word " << word);
            TrafficDueLinks links;
            links.trafficWord = word;
            SetDriveRouteLinks(&links);
            std::unique_ptr<BaseChapterDrive> screen = s.make();
            screen->ActiveChapter();
            for (int i = 0; i < 12 && !links.rerouted; ++i) screen->Update();
            EXPECT_EQ(links.rerouted, word == 1);
            screen->DeActiveChapter();
            SetDriveRouteLinks(nullptr);
        }
    }
}

TEST_F(DriveUpdateChecksTest, QuietTicksRefreshEveryTenth) {
    // The map and eco screens count their quiet ticks.
    for (const Screen& s : {kScreens[0], kScreens[1]}) {
        SCOPED_TRACE(s.what);
        TrafficDueLinks links;
        links.trafficWord = 0;
        SetDriveRouteLinks(&links);
        std::unique_ptr<BaseChapterDrive> screen = s.make();
        screen->ActiveChapter();
        g_newFix = 1;
        for (int i = 0; i < 6; ++i) screen->Update();
        ASSERT_GT(links.checks, 0) << "frames drawn and checked";
        g_newFix = 0;
        links.checks = 0;
        for (int i = 0; i < 30; ++i) screen->Update();
        EXPECT_EQ(links.checks, 3);
        screen->DeActiveChapter();
        SetDriveRouteLinks(nullptr);
        g_newFix = 1;
    }
}

}  // namespace
