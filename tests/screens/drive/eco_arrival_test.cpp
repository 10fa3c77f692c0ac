// The eco screen on arrival: the trip report it opens is built from the
// trip that just ended, not one built earlier (another trip's).
#include "shell/shell_board_fixture.h"

#include <string>

#include "guidance/trip_info.h"
#include "screens/drive/chapter_eco_drive.h"
#include "screens/drive/drive_popups.h"
#include "screens/drive/eco_parts.h"
#include "screens/drive/map_painter.h"
#include "shell/board_helper.h"

namespace {

// Guidance says the car arrived.
class ArrivedLinks : public DriveRouteLinks {
public:
    int ArrivalFlag() override { return 1; }
};

class InstantDraw : public DrawModuleSeam {
public:
    int GetDrawStatus() override { return 1; }
    int RequestDraw(const MneDrawRequest&) override { return ++frame, 1; }
    int CopyFrame(DibImage565* out, MneFrameRecord* record) override {
        if (frame == 0) return 0;
        if (out) out->Create(800, 480), out->Fill(0x07E0);
        if (record) *record = MneFrameRecord{}, record->frameNumber = frame;
        return 1;
    }
    int CalcAutoZoom(int, uint32_t, int*, uint32_t*) override { return 0; }
    uint32_t frame = 0;
};

class EcoArrivalTest : public shelltest::ShellBoardTest {
protected:
    void SetUp() override {
        InstallDrivePopupParts();
        InstallEcoParts();
        StartHost();
        BoardHelper::SetHost(m_host.get());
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
    InstantDraw draw;
};

TEST_F(EcoArrivalTest, TheTripReportOnArrivalIsBuiltFromTheTripThatEnded) {
    TripReportPart& report = TheTripReport();
    TripRecord earlier;
    const std::u16string old = u"지난 출발지";
    std::copy(old.begin(), old.end(), earlier.startName);
    report.BuildTripReport(earlier, 0, 1500);
    ASSERT_EQ(report.Text(0), old);
    ChapterEcoDrive eco(33);
    eco.ActiveChapter();
    ASSERT_NE(m_host->GetControl(268), nullptr) << "board 202";
    for (int i = 0; i < 4 && !BoardHelper().IsPopupOpen(268); ++i) eco.Update();
    EXPECT_TRUE(BoardHelper().IsPopupOpen(268));
    EXPECT_NE(report.Text(0), old) << "the report of the trip that ended";
    NvControl* first = m_host->GetControl(271);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::u16string(first->GetText(false)), report.Text(0));
    eco.DeActiveChapter();
}

}  // namespace
