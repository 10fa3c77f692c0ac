// Pictures of the drive screen's popups on the drive board of the demo UI:
// the quick-function menu with its captions beside the item icons (dimmed
// items grey), the trip report with its twelve texts, and the shortcut
// buttons. Goldens: a pixel
// differs when a channel is off by more than 8, at most 0.5 % may.
#include "tests/screens/drive/drive_parts_fixture.h"

#include <algorithm>
#include <string>

#include "guidance/trip_info.h"
#include "screens/drive/chapter_eco_drive.h"
#include "screens/drive/drive_popups.h"
#include "screens/drive/eco_parts.h"
#include "settings/ui_setting.h"

namespace {

using drivetest::DrivePartsTest;

class DrivePopupGoldenTest : public DrivePartsTest {
protected:
    void SetUp() override {
        InstallDrivePopupParts();
        InstallEcoParts();
        DrivePartsTest::SetUp();
    }
};

TEST_F(DrivePopupGoldenTest, TheQuickMenuCaptionsStandBesideTheirIcons) {
    // No sub-menu ids set: the menu's own group, two columns.
    UISettingRecord& r = CMgrConfigUISetting::Instance()->Record();
    std::fill(std::begin(r.eArrMenuIDSubMenu), std::end(r.eArrMenuIDSubMenu), 0);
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
    trip.economy[kEcoDistanceTenths] = 123000;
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

// The eco screen's map popups: the map view and map style popups the
// compass button opens together, and the zoom popup.
TEST_F(DrivePopupGoldenTest, TheEcoMapPopups) {
    ASSERT_EQ(m_host->LoadBoard(kEcoBoardId), 1);
    Activate({"EcoMapButtonsSceneHandler", "ZoomPopupSceneHandler", "MapViewPopupSceneHandler",
              "MapStylePopupSceneHandler"},
             33);
    CMgrConfigUISetting::Instance()->Record().eRightZoomLevel = 9;
    EcoMapButtonsSceneHandler::SetTrafficEnabledForTest(0);
    Update();
    Press(36);
    Press(37);
    ASSERT_TRUE(BoardHelper().IsPopupOpen(kEcoMapViewPopup) == 1);
    ASSERT_TRUE(BoardHelper().IsPopupOpen(kEcoMapStylePopup) == 1);
    ASSERT_TRUE(BoardHelper().IsPopupOpen(kEcoZoomPopup) == 1);
    ExpectGolden("eco_map_popups");
    EcoMapButtonsSceneHandler::SetTrafficEnabledForTest(-1);
}

// The quick menus of the eco screen and of the half-map screen (whose
// window is 400 pixels wide): two columns of captioned cells inside the
// popup and inside the window.
TEST_F(DrivePopupGoldenTest, TheEcoAndHalfMapQuickMenus) {
    UISettingRecord& r = CMgrConfigUISetting::Instance()->Record();
    std::fill(std::begin(r.eArrMenuIDSubMenu), std::end(r.eArrMenuIDSubMenu), 0);
    const int n = static_cast<int>(QuickMenuPart::ItemIds().size());
    struct Case {
        int32_t board, chapter;
        const char* golden;
    };
    for (const Case& c : {Case{kEcoBoardId, 33, "eco_quick_menu"}, Case{kHalfBoardId, 31, "half_quick_menu"}}) {
        SCOPED_TRACE(c.golden);
        ASSERT_EQ(m_host->LoadBoard(c.board), 1);
        const QuickMenuPart::Ids ids = QuickMenuPart::IdsFor(c.chapter);
        OpenQuickMenu(c.chapter);
        ASSERT_TRUE(BoardHelper().IsPopupOpen(ids.popup) == 1);
        const NvRect popup = RectOf(ids.popup);
        EXPECT_LE(popup.x + popup.width, 400) << "inside the map half";
        for (int j = 0; j < n; ++j) {
            const NvRect cell = RectOf(ids.first + j);
            EXPECT_GE(cell.x, popup.x) << j;
            EXPECT_LE(cell.x + cell.width, popup.x + popup.width) << j;
            EXPECT_LE(cell.y + cell.height, popup.y + popup.height) << j;
        }
        ExpectGolden(c.golden);
        BoardHelper().ClosePopup(ids.popup);
    }
}

}  // namespace
