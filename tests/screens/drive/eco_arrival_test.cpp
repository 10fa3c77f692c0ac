// The eco screen on arrival: the trip report it opens is built from the
// trip that just ended, not one built earlier (another trip's). The eco and
// half-map screens tell the other programs when their first frame is on
// screen (status 19), once per activation.
#include "shell/shell_board_fixture.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "guidance/trip_info.h"
#include "screens/drive/chapter_eco_drive.h"
#include "screens/drive/drive_popups.h"
#include "screens/drive/eco_parts.h"
#include "screens/drive/map_painter.h"
#include "screens/drive/simulation_panel.h"
#include "shell/board_helper.h"
#include "tests/screens/drive/instant_draw.h"

namespace {

// Guidance says the car arrived.
class ArrivedLinks : public DriveRouteLinks {
public:
    // Reports an arrival on every call, so any update of the eco screen sees the car as arrived.
    int ArrivalFlag() override { return 1; }
};

// Statuses broadcast to the other programs.
class StatusLinks : public DriveRouteLinks {
public:
    // Records every broadcast, with no filter, and first() counts the (19, 0) pairs among them.
    void BroadcastStatus(int32_t code, int32_t value) override { statuses.push_back({code, value}); }
    std::vector<std::pair<int32_t, int32_t>> statuses;
};

class EcoArrivalTest : public shelltest::ShellBoardTest {
protected:
    void SetUp() override {
        InstallDrivePopupParts();
        InstallEcoParts();
        InstallSimulationPanel();
        StartHost();
        BoardHelper::SetHost(m_host.get());
        // The arrival links are installed for every test; the first-frame test swaps in its own
        // links and reinstalls these at its end.
        SetDriveRouteLinks(&links);
        SetDrawModuleSeam(&draw);
        SetDriveServiceTick([](int) { return 1; });
    }
    void TearDown() override {
        SetDriveServiceTick(nullptr);
        SetDrawModuleSeam(nullptr);
        SetDriveRouteLinks(nullptr);
        BoardHelper::SetHost(nullptr);
        ShellBoardTest::TearDown();
    }
    ArrivedLinks links;
    drivetest::InstantDraw draw;
};

TEST_F(EcoArrivalTest, TheTripReportOnArrivalIsBuiltFromTheTripThatEnded) {
    // A shared report instance; building it from an earlier trip first makes stale text
    // detectable.
    TripReportPart& report = TheTripReport();
    TripRecord earlier;
    const std::u16string old = u"지난 출발지";
    std::copy(old.begin(), old.end(), earlier.startName);
    report.BuildTripReport(earlier, 0, 1500);
    ASSERT_EQ(report.Text(0), old);
    ChapterEcoDrive eco(33);
    eco.ActiveChapter();
    ASSERT_NE(m_host->GetControl(268), nullptr) << "board 202";
    // Up to four updates for the arrival to open popup 268.
    for (int i = 0; i < 4 && !BoardHelper().IsPopupOpen(268); ++i) eco.Update();
    EXPECT_TRUE(BoardHelper().IsPopupOpen(268));
    EXPECT_NE(report.Text(0), old) << "the report of the trip that ended";
    NvControl* first = m_host->GetControl(271);
    ASSERT_NE(first, nullptr);
    // Control 271 must show the rebuilt text, not the earlier trip's.
    EXPECT_EQ(std::u16string(first->GetText(false)), report.Text(0));
    eco.DeActiveChapter();
}

TEST_F(EcoArrivalTest, TheFirstFrameIsAnnouncedOncePerActivation) {
    StatusLinks status;
    SetDriveRouteLinks(&status);
    auto first = [&] {
        int n = 0;
        for (const auto& s : status.statuses) n += s.first == 19 && s.second == 0;
        return n;
    };
    struct Case {
        const char* what;
        std::unique_ptr<ChapterEcoDrive> (*make)();
    };
    const Case cases[] = {
        {"eco 33", [] { return std::make_unique<ChapterEcoDrive>(33); }},
        {"eco 96", [] { return std::make_unique<ChapterEcoDrive>(96); }},
        {"half-map 31", []() -> std::unique_ptr<ChapterEcoDrive> { return std::make_unique<ChapterHalfDrive>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ChapterEcoDrive> screen = c.make();
        // The same object is activated twice, and the statuses are cleared before each activation,
        // so an announcement made only once per object would fail the second round.
        for (int activation = 1; activation <= 2; ++activation) {
            status.statuses.clear();
            screen->ActiveChapter();
            EXPECT_EQ(first(), 0) << "not before a frame";
            for (int i = 0; i < 6; ++i) screen->Update();
            EXPECT_EQ(first(), 1) << "activation " << activation;
            screen->DeActiveChapter();
        }
    }
    // Reinstalls the fixture's links before status, a local, is destroyed.
    SetDriveRouteLinks(&links);
}

}  // namespace
