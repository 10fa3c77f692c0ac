// The drive screen's board with its parts drawn from fixed guidance states,
// each picture compared with its golden (looked at when it was made): a
// city turn with lanes and the destination box, a speed camera with the
// over-speed warning, section speed control, the highway panel, the
// junction view and the junction pattern over the whole screen.
#include "drive_parts_fixture.h"
#include "platform/clock.h"

namespace {

using drivetest::DrivePartsTest;
using drivetest::MakeTable;

// The clock of the status strip shows 10:05 in every picture.
class DrivePartsGoldenTest : public DrivePartsTest {
protected:
    DrivePartsGoldenTest() : m_scoped(m_clock) {
        platform::LocalDateTime t;
        t.year = 2026, t.month = 12, t.day = 10, t.hour = 10, t.minute = 5;
        m_clock.SetLocal(t);
    }
    void SetUp() override {
        DrivePartsTest::SetUp();
        view.fixStatus = 'A';
        view.fixSpeedKmh = 57;
        view.fixSatellites = 7;
        view.matchRoadClass = 2;
        Activate({"SpeedDigitsPart", "TurnPanelPart", "DestinationInfoSceneHandler", "LaneGuidePart", "LaneListPart",
                  "CameraPanelPart", "DriveButtonBarSceneHandler", "JunctionPatternSceneHandler",
                  "JunctionViewSceneHandler", "DriveStatusBar", "HighwayPanelPart", "OverSpeedWarningPart"});
    }
    void CityTurn() {
        view.guiding = 1;
        view.turnCount = 2;
        view.turns[0] = {19, 243};
        view.turns[1] = {13, 120};
        view.directionName1 = u"한빛역";
        view.routeLengthM = 8200;
        view.remainM = 5400;
        view.remainS = 840;
        view.routeProgress = kRouteProgressGoal;
        view.lanePointCount = 1;
        view.lanePoints[0].count = 4;
        // Lane codes (the lane's arrows in the low half, the arrow to follow
        // in the high half): the left lane of four is the one to follow.
        view.lanePoints[0].words[0] = 0x00020201;
        view.lanePoints[0].words[1] = 0x0801;
        view.lanePoints[0].words[2] = 0x0801;
        view.lanePoints[0].words[3] = 0x2801;
    }

private:
    platform::FakeClock m_clock;
    platform::ScopedClock m_scoped;
};

TEST_F(DrivePartsGoldenTest, CityTurnWithLanesAndTheDestinationBox) {
    CityTurn();
    Update();
    ExpectGolden("parts_city_turn");
}

TEST_F(DrivePartsGoldenTest, SpeedCameraAndTheOverSpeedWarning) {
    CityTurn();
    view.fixSpeedKmh = 74;
    view.safety.cameraValid = 1;
    view.safety.camera = {1, 60, 0};
    view.safety.cameraDistanceM = 420;
    view.safety.overSpeedAlert = 1;
    Update();
    ExpectGolden("parts_camera_warning");
}

TEST_F(DrivePartsGoldenTest, SectionSpeedControl) {
    CityTurn();
    view.fixSpeedKmh = 88;
    view.safety.sectionActive = 1;
    view.safety.sectionLimitKmh = 100;
    view.safety.sectionAverageKmh = 92;
    view.safety.sectionTravelledM = 2500;
    view.safety.sectionLengthM = 6000;
    Update();
    ExpectGolden("parts_section_speed");
}

TEST_F(DrivePartsGoldenTest, HighwayPanel) {
    view.guiding = 1;
    view.highwayPanel = 1;
    view.matchRoadClass = 0;
    view.fixSpeedKmh = 98;
    view.routeLengthM = 30000;
    view.remainM = 21000;
    view.remainS = 900;
    view.routeProgress = kRouteProgressGoal;
    view.table = MakeTable({
        {u"하늘IC", 0, 0x2, 1000, 50, 1},
        {u"누리휴게소", 0, 0x8, 6000, 250, 1},
        {u"하늘요금소", 94, 0x10, 9000, 370, 1},
        {u"새벽JC", 19, 0x4, 12000, 490, 1},
        {u"바다IC", 19, 0x2, 15000, 610, 1},
        {u"시내", 19, 0x1, 16000, 700, 0},
    });
    view.travelM = 1500;
    view.currentPoint = 1;
    SetPanel(true);
    Update();
    ExpectGolden("parts_highway");
}

TEST_F(DrivePartsGoldenTest, JunctionViewOverTheMap) {
    CityTurn();
    view.secondPanel = 1;
    view.secondPanelId = 7;
    view.junctionDistanceM = 180;
    view.roadSign.kind = 3;
    SetPanel(false, false, true);
    Update();
    ExpectGolden("parts_junction_view");
}

TEST_F(DrivePartsGoldenTest, JunctionViewOverTheWholeScreen) {
    // The exit 별빛IC's pictures from the demo root's junction-pattern pack;
    // day or night not decided yet: the night pictures.
    NvResourceLoaderEx* cross =
        NvOpenResourceLoaderEx(s_dir->Path() + "\\UI\\CrossPatt.dat", s_dir->Path() + "\\UI\\CrossPatt.idx", 1);
    ASSERT_NE(cross, nullptr);
    drivetest::ExitSignLinks links;
    SetPeriodicLinks(&links);
    ResetDayNight();
    CityTurn();
    view.junctionValid = 1;
    view.junctionKind = 2;
    view.junctionId = 20300110;
    view.junctionDistanceM = view.patternDistanceM = 420;
    view.roadSign.kind = 0;
    UISettingRecord& ui = CMgrConfigUISetting::Instance()->Record();
    ui.bDetailCrossFullScreen = 1;
    panel.Update(GuidePanelInputsOf(view, &ui));
    ASSERT_EQ(panel.GetMode(), 32);
    Update();
    ExpectGolden("parts_junction_full");
    SetPeriodicLinks(nullptr);
    NvCloseResourceLoaderEx(cross);
}

}  // namespace
