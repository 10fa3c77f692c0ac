// Pictures of the drive screen's popups on the drive board of the demo UI:
// the quick-function menu with its captions beside the item icons (dimmed
// items grey), the trip report with its twelve texts, and the shortcut
// buttons. Goldens: a pixel
// differs when a channel is off by more than 8, at most 0.5 % may.
#include "tests/screens/drive/drive_parts_fixture.h"

#include <string>

#include "guidance/trip_info.h"
#include "screens/drive/drive_popups.h"
#include "settings/ui_setting.h"

namespace {

using drivetest::DrivePartsTest;

class DrivePopupGoldenTest : public DrivePartsTest {
protected:
    void SetUp() override {
        InstallDrivePopupParts();
        DrivePartsTest::SetUp();
    }
};

TEST_F(DrivePopupGoldenTest, TheQuickMenuCaptionsStandBesideTheirIcons) {
    // No tool-bar ids set: the menu's own group, two columns.
    UISettingRecord& r = CMgrConfigUISetting::Instance()->Record();
    r.eArrMenuIDSubToolBar[0] = 0;
    r.eArrMenuIDSubToolBar[1] = 0;
    OpenQuickMenu(16);
    ASSERT_TRUE(BoardHelper().IsPopupOpen(330) == 1);
    // Each caption lies beside its icon, inside its cell.
    const NvRect cell = RectOf(333);
    EXPECT_GE(cell.width, 64 + 120) << "room for the icon and a caption of seven letters";
    ExpectGolden("drive_quick_menu_captions");
}

TEST_F(DrivePopupGoldenTest, ThePlaceInformationShowsThePlacesPicture) {
    OpenPlaceInformation(16, 1);
    ASSERT_TRUE(BoardHelper().IsPopupOpen(286) == 1);
    ExpectGolden("drive_place_information");
}

TEST_F(DrivePopupGoldenTest, TheTripReportShowsItsTwelveTexts) {
    TripRecord trip;
    const std::u16string start = u"한빛역", dest = u"누리시장";
    std::copy(start.begin(), start.end(), trip.startName);
    std::copy(dest.begin(), dest.end(), trip.destName);
    trip.arrivalDate = 20261212;
    trip.arrivalTime = 93000;
    trip.drivingS = 1800;
    trip.drivenM = 12300;
    trip.courseValue = 11000;
    trip.maxSpeedKmh = 88;
    trip.avgSpeedKmh = 41;
    trip.economy[kEcoFuelMl] = 1000;
    trip.economy[kEcoCo2GPerKm] = 150;
    TripReportPart& report = TheTripReport();
    report.BuildTripReport(trip, 0, 1800);
    report.Open(16);
    ASSERT_TRUE(BoardHelper().IsPopupOpen(385) == 1);
    EXPECT_EQ(TextOf(388), u"한빛역");
    ExpectGolden("drive_trip_report");
    BoardHelper().ClosePopup(385);
}

TEST_F(DrivePopupGoldenTest, TheShortcutPopupShowsItsFiveButtons) {
    OpenShortcutPopup(16);
    ASSERT_TRUE(BoardHelper().IsPopupOpen(324) == 1);
    ExpectGolden("drive_shortcut_popup");
}

}  // namespace
