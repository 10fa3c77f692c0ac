// The eco drive screen's parts on its board (202): the information panel's
// pages and setting pages shown from a table of driving figures and car
// options (the values worked by hand from the economy tables), the map
// buttons of chapters 33 and 96 and the three map popups.
#include "tests/screens/drive/drive_parts_fixture.h"

#include "platform/codepage.h"
#include "screens/drive/chapter_eco_drive.h"
#include "screens/drive/eco_parts.h"
#include "screens/drive/map_painter.h"
#include "uikit/ctrl_button.h"

namespace {

using drivetest::DrivePartsTest;

EcoPanelFigures g_figures;
EcoPanelFigures Figures() { return g_figures; }

class EcoPartsTest : public DrivePartsTest {
protected:
    void SetUp() override {
        InstallEcoParts();
        DrivePartsTest::SetUp();
        ASSERT_EQ(m_host->LoadBoard(kEcoBoardId), 1);
        SetEcoFiguresSource(&Figures);
        g_figures = EcoPanelFigures{};
        if (CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance()) {
            UISettingRecord& r = ui->Record();
            r.eMapScreenMode = 3;
            r.eRightZoomLevel = 9;
            r.eRightMapMode = 1;
            r.eRightMapDirection = 1;
            r.lEcoDriveOption = tagUISTRUCT_ECODRIVE{0, 1, 6, 0, 0, 0, 0, 5, 1, 130, 1500};
        }
    }
    void TearDown() override {
        SetEcoFiguresSource(nullptr);
        DrivePartsTest::TearDown();
    }
    EcoInfoPanelSceneHandler& Panel() {
        return *static_cast<EcoInfoPanelSceneHandler*>(Part("EcoInfoPanelSceneHandler"));
    }
    UISettingRecord& R() { return CMgrConfigUISetting::Instance()->Record(); }
    std::string Utf8(int32_t id) { return platform::Utf16ToUtf8(TextOf(id)); }
    bool Checked(int32_t id) { return BoardHelper().IsControlChecked(id) == 1; }
};

// The pages 0-2 of the panel from a table of figures: what each control
// shows ("평균" is the comparison label, the units come from the texts).
TEST_F(EcoPartsTest, ThePagesShowTheDrivingFiguresByTheirFormats) {
    struct Row {
        int32_t control;
        const char* shown;
    };
    struct Case {
        const char* what;
        int32_t tab;          // the page button pressed
        EcoPanelFigures f;
        std::vector<Row> rows;
        std::vector<int32_t> shownGroups;
    };
    EcoPanelFigures route;
    route.guiding = 1;
    route.startName = u"한빛역";
    route.goalName = u"누리시장";
    route.remainS = 3720;
    route.remainM = 45300;
    route.fixValid = 1;
    route.gpsSpeedKmh = 72;
    route.referenceSpeedKmh = 64;
    route.accelKmhPerS = 3;
    route.score = 81;
    route.averageScore = 77.25;
    route.economyKmPerL = 12.34;
    EcoPanelFigures noFix = route;
    noFix.fixValid = 0;
    // A route resumed at start-up whose start point has no name.
    EcoPanelFigures resumed = route;
    resumed.startName.clear();
    EcoPanelFigures clock = route;
    clock.guiding = 0;
    clock.clock = {2026, 12, 12, 14, 5, 0};
    clock.tripDistanceM = 12500;
    clock.tripTimeS = 1830;
    EcoPanelFigures style = route;
    style.countValue = 4;
    style.scoreChange = -2;
    EcoPanelFigures live = route;
    live.scoreChange = 2;
    live.ecoState = 1;
    const Case cases[] = {
        {"page 0 with a route",
         72,
         route,
         {{86, "한빛역"},
          {87, "누리시장"},
          {88, "01:02 (45.3 km)"},
          {89, "72km/h (평균 64km/h)"},
          {90, "3km/h/s"},
          {91, "81 (평균 77.2)"},
          {92, "12.3km/L (평균 13.0km/L)"}},
         {69, 78}},
        {"page 0 without a valid fix", 72, noFix, {{89, "(평균 64km/h)"}}, {69, 78}},
        {"page 0 of a resumed route without a start name", 72, resumed, {{86, " - "}, {87, "누리시장"}}, {69, 78}},
        {"page 0 without a route: the clock page",
         72,
         clock,
         {{101, "2026년 12월 12일"},
          {102, "오후 02:05"},
          {103, "12.5 km / 00:30"},
          {104, "72km/h (평균 64km/h)"},
          {107, "12.3km/L (평균 13.0km/L)"}},
         {69, 93}},
        {"page 1: a score change of -2", 71, style, {{111, "4"}, {117, "12.3"}, {119, "13"}, {122, "- 2"}}, {69, 108}},
        {"page 2: a score change of 2", 70, live, {{128, "72"}, {131, "3"}, {135, "12.3"}, {137, "13"}, {140, "+ 2"}},
         {69, 126}},
    };
    Activate({"EcoInfoPanelSceneHandler"}, 33);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_figures = c.f;
        EXPECT_EQ(Press(c.tab), 1);
        for (const Row& r : c.rows) EXPECT_EQ(Utf8(r.control), r.shown) << r.control;
        for (int32_t group : {69, 78, 93, 108, 126, 144, 159, 176, 197, 208}) {
            const bool expected = std::find(c.shownGroups.begin(), c.shownGroups.end(), group) != c.shownGroups.end();
            EXPECT_EQ(Shown(group), expected) << group;
        }
        EXPECT_TRUE(Checked(c.tab));
        EXPECT_EQ(R().lEcoDriveOption.nEcoMode, 72 - c.tab) << "the page is the eco mode, saved";
    }
    // The indicators: -2 is poor (115); 2 is even (114) and a calm drive
    // lights the first lamp.
    g_figures = style;
    Press(71);
    EXPECT_TRUE(Shown(115));
    EXPECT_FALSE(Shown(114));
    g_figures = live;
    Press(71);
    EXPECT_TRUE(Shown(114));
    Press(70);
    EXPECT_EQ(ImageOf(142), 2753);
    EXPECT_EQ(ImageOf(143), 2796);
    g_figures.ecoState = 2;
    Update();
    EXPECT_EQ(ImageOf(142), 2755);
    EXPECT_EQ(ImageOf(143), 2794);
}

// Before 2004 the clock is not set: the date and time stay as they were; a
// trip of 99:59 or more leaves the trip line as it was.
TEST_F(EcoPartsTest, AnUnsetClockAndAnEndlessTripLeaveTheirLinesAlone) {
    Activate({"EcoInfoPanelSceneHandler"}, 33);
    g_figures.clock = {2026, 1, 2, 9, 7, 0};
    g_figures.tripTimeS = 600;
    g_figures.tripDistanceM = 1000;
    Press(72);
    ASSERT_EQ(Utf8(101), "2026년 1월 2일");
    ASSERT_EQ(Utf8(102), "오전 09:07");
    ASSERT_EQ(Utf8(103), "1.0 km / 00:10");
    g_figures.clock = {2003, 5, 5, 20, 0, 0};
    g_figures.tripTimeS = 359940;
    Update();
    EXPECT_EQ(Utf8(101), "2026년 1월 2일");
    EXPECT_EQ(Utf8(102), "오전 09:07");
    EXPECT_EQ(Utf8(103), "1.0 km / 00:10");
}

// The computed economy = displacement x fuel x transmission x road factor
// (hand values), shown with one decimal and stored x 10 as the basic fuel;
// without the calculation the estimated economy the driver chose shows.
TEST_F(EcoPartsTest, TheSettingPagesComputeTheEconomyFromTheCarOptions) {
    struct Case {
        int32_t displacement, fuel, transmission, road;
        const char* shown;
        int32_t basicFuel;
    };
    const Case cases[] = {
        {0, 0, 0, 0, "13.1 km/L", 130},  // 17.08 x 1.0 x 0.9 x 0.85 = 13.0662
        {7, 1, 1, 1, "10.6 km/L", 106},  // 8.37 x 1.27 x 1.0 x 1.0 = 10.6299
        {2, 2, 0, 1, "10.0 km/L", 100},  // 13.74 x 0.81 x 0.9 x 1.0 = 10.01646
        {4, 1, 0, 0, "10.6 km/L", 105},  // 10.88 x 1.27 x 0.9 x 0.85 = 10.570...
    };
    Activate({"EcoInfoPanelSceneHandler"}, 33);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Press(75);  // settings: page 3
        ASSERT_TRUE(Shown(144));
        Press(151);  // the car: page 5
        Press(185);  // displacement: page 6
        ASSERT_TRUE(Shown(197));
        Press(200 + c.displacement);  // back to page 5
        Press(186 + c.fuel);
        Press(191 + c.transmission);
        Press(189 + c.road);
        ASSERT_TRUE(Shown(176));
        EXPECT_EQ(Utf8(193), c.shown);
        EXPECT_TRUE(Checked(186 + c.fuel));
        Press(195);  // page 3
        EXPECT_EQ(Utf8(151), c.shown);
        Press(156);  // confirm: saved at once
        EXPECT_EQ(R().lEcoDriveOption.nBasicFuel, c.basicFuel);
        EXPECT_EQ(R().lEcoDriveOption.nDisplacementIdx, c.displacement);
        EXPECT_EQ(R().lEcoDriveOption.bCalculateFuel, 1);
    }
    // The estimated economy instead: 193 turns the calculation off.
    Press(75);
    Press(151);
    Press(193);
    ASSERT_TRUE(Shown(208));
    Press(211 + 3);  // 8.0 km/L
    EXPECT_EQ(Utf8(193), "8.0 km/L");
    Press(195);
    Press(154);  // oil prices
    ASSERT_TRUE(Shown(159));
    Press(162 + 9);  // 1800 won, back to page 3
    EXPECT_EQ(Utf8(154), "1800원");
    Press(156);
    const tagUISTRUCT_ECODRIVE& o = R().lEcoDriveOption;
    EXPECT_EQ(o.bCalculateFuel, 0);
    EXPECT_EQ(o.nBasicFuel, 80);
    EXPECT_EQ(o.nOilPriceIdx, 9);
    EXPECT_EQ(o.nOilPrice, 1800);
}

TEST_F(EcoPartsTest, CancellingTheSettingsPagesRestoresTheSavedOptions) {
    Activate({"EcoInfoPanelSceneHandler"}, 33);
    Press(71);
    Press(75);
    Press(154);
    Press(175);  // 2200 won
    Press(153);  // eco information hidden
    Press(157);  // cancel: back to page 1, nothing stored
    EXPECT_EQ(Panel().Page(), 1);
    EXPECT_EQ(Panel().Options().nOilPrice, 1500);
    EXPECT_EQ(Panel().Options().bShowEcoInfo, 1);
    EXPECT_EQ(R().lEcoDriveOption.nOilPrice, 1500);
    Press(75);
    EXPECT_EQ(Utf8(154), "1500원") << "the oil price of index 6";
    EXPECT_TRUE(Checked(152));
}

// Indexes from the settings file outside their tables are held to them
// when the panel takes the options (reading the tables with them would
// read past their ends).
TEST_F(EcoPartsTest, OptionIndexesOutsideTheirTablesAreHeldToThem) {
    R().lEcoDriveOption = tagUISTRUCT_ECODRIVE{9, 5, 40, 99, -3, 7, -1, 77, 1, -5, 99999};
    Activate({"EcoInfoPanelSceneHandler"}, 33);
    const tagUISTRUCT_ECODRIVE& o = Panel().Options();
    EXPECT_EQ(o.nEcoMode, 2);
    EXPECT_EQ(o.bShowEcoInfo, 0);
    EXPECT_EQ(o.nOilPriceIdx, 13);
    EXPECT_EQ(o.nDisplacementIdx, 7);
    EXPECT_EQ(o.nFuelKindIdx, 0);
    EXPECT_EQ(o.nRoadKindIdx, 1);
    EXPECT_EQ(o.nTransmissionIdx, 0);
    EXPECT_EQ(o.nEstimateFuel, 15);
    EXPECT_EQ(o.nOilPrice, 2200);
    Press(75);
    EXPECT_EQ(Utf8(151), "7.5 km/L");  // 8.37 x 1.0 x 0.9 x 1.0 = 7.533
    EXPECT_EQ(Utf8(154), "2200원");
}

// The compass image by the map heading: 24 images of 15 degrees, headings
// 353..359 and 0..7 on the first; north-up shows its own image.
TEST_F(EcoPartsTest, TheCompassImageFollowsTheHeadingInFifteenDegreeSteps) {
    struct Case {
        int16_t heading;
        uint8_t flag;
        int32_t image;
    };
    const Case cases[] = {{0, 0, 2047}, {7, 0, 2047}, {353, 0, 2047}, {8, 0, 2070},
                          {352, 0, 2048}, {187, 0, 2059}, {90, 1, 2071}};
    for (const Case& c : cases) {
        DrawViewState s;
        s.mapHeadingDeg = c.heading;
        s.directionFlag = c.flag;
        EXPECT_EQ(EcoCompassImage(&s), c.image) << c.heading;
    }
}

TEST_F(EcoPartsTest, EachChapterShowsItsOwnMapButtons) {
    EcoMapButtonsSceneHandler::SetTrafficEnabledForTest(0);
    Activate({"EcoMapButtonsSceneHandler", "EcoCompactMapButtonsSceneHandler"}, 33);
    Update();
    EXPECT_TRUE(Shown(27));
    EXPECT_TRUE(Shown(36));
    EXPECT_TRUE(Shown(37));
    EXPECT_FALSE(Shown(38));
    EXPECT_EQ(Text2(253 + 9), TextOf(37)) << "the zoom button names the level";
    Activate({"EcoMapButtonsSceneHandler", "EcoCompactMapButtonsSceneHandler"}, 96);
    Update();
    EXPECT_FALSE(Shown(27));
    EXPECT_TRUE(Shown(38));
    EcoMapButtonsSceneHandler::SetTrafficEnabledForTest(-1);
}

// The zoom popup holds the level to 1..14; the map view popup toggles the
// direction only in map mode 1; a style chosen twice is saved once.
TEST_F(EcoPartsTest, ThePopupsChangeTheShownSideAndKeepItsLimits) {
    EcoMapButtonsSceneHandler::SetTrafficEnabledForTest(0);
    Activate({"EcoMapButtonsSceneHandler", "ZoomPopupSceneHandler", "MapViewPopupSceneHandler",
              "MapStylePopupSceneHandler"},
             33);
    EXPECT_EQ(Press(37), kSceneKeepPopups);
    ASSERT_TRUE(BoardHelper().IsPopupOpen(kEcoZoomPopup));
    struct Zoom {
        int32_t level;
        int32_t button;
        int result;
        int32_t after;
    };
    for (const Zoom& z : {Zoom{14, 316, kSceneRedrawBoard, 14}, Zoom{1, 317, kSceneRedrawBoard, 1},
                          Zoom{13, 316, kSceneNewFrameKeepPopups, 14}, Zoom{2, 317, kSceneNewFrameKeepPopups, 1}}) {
        R().eRightZoomLevel = z.level;
        EXPECT_EQ(Press(z.button), z.result) << z.level;
        EXPECT_EQ(R().eRightZoomLevel, z.after);
    }
    EXPECT_EQ(ImageOf(315), 3147 - 1) << "the level picture of level 1";
    // Screen mode 2 shows the left view: the popup changes its settings.
    R().eMapScreenMode = 2;
    R().eLeftZoomLevel = 5;
    EXPECT_EQ(Press(316), kSceneNewFrameKeepPopups);
    EXPECT_EQ(R().eLeftZoomLevel, 6);
    R().eMapScreenMode = 3;

    EXPECT_EQ(Press(36), kSceneKeepPopups);
    ASSERT_TRUE(BoardHelper().IsPopupOpen(kEcoMapViewPopup));
    ASSERT_TRUE(BoardHelper().IsPopupOpen(kEcoMapStylePopup));
    EXPECT_EQ(Press(319), kSceneNewFrame);
    EXPECT_EQ(R().eRightMapDirection, 2);
    R().eRightMapMode = 2;
    EXPECT_EQ(Press(319), kSceneRedrawBoard) << "no direction in map mode 2";
    EXPECT_EQ(R().eRightMapDirection, 2);
    EXPECT_EQ(Press(321), kSceneRedrawBoard) << "already mode 2";
    EXPECT_EQ(Press(320), kSceneNewFrame);
    EXPECT_EQ(R().eRightMapMode, 1);

    R().eRightMapModeName = 0, R().eRightMapModeRoad = 0, R().eRightMapModeColor = 0;
    EXPECT_EQ(Press(325), kSceneNewFrame);
    EXPECT_EQ(R().eRightMapModeRoad, 3);
    EXPECT_EQ(Press(325), kSceneRedrawBoard) << "chosen again: nothing to save";
    EXPECT_TRUE(Checked(325));
    EcoMapButtonsSceneHandler::SetTrafficEnabledForTest(-1);
}

}  // namespace

namespace {

// The panel as a driver sees it: page 0 of a guided route, and the car
// settings page (goldens: a pixel differs when a channel is off by more
// than 8, at most 0.5 % may).
TEST_F(EcoPartsTest, ThePanelPagesAsTheDriverSeesThem) {
    g_figures.guiding = 1;
    g_figures.startName = u"한빛역";
    g_figures.goalName = u"누리시장";
    g_figures.remainS = 3720;
    g_figures.remainM = 45300;
    g_figures.fixValid = 1;
    g_figures.gpsSpeedKmh = 72;
    g_figures.referenceSpeedKmh = 64;
    g_figures.accelKmhPerS = 3;
    g_figures.score = 81;
    g_figures.averageScore = 77.25;
    g_figures.economyKmPerL = 12.34;
    EcoMapButtonsSceneHandler::SetTrafficEnabledForTest(0);
    Activate({"EcoMapButtonsSceneHandler", "EcoInfoPanelSceneHandler"}, 33);
    Press(72);
    Update();
    ExpectGolden("eco_route_page");
    Press(75);
    Press(151);
    ExpectGolden("eco_car_page");
    EcoMapButtonsSceneHandler::SetTrafficEnabledForTest(-1);
}

}  // namespace
