// The highway panel on the drive screen's board: the next facility and its
// exit on a motorway drawn as a table of points, the rows of each filter,
// the service pictures, scrolling (never above the first row), a filter
// change while scrolled, the road's progress bar and the panel hidden
// outside the highway mode.
#include "screens/drive/highway_panel.h"

#include "drive_parts_fixture.h"

namespace {

using drivetest::DrivePartsTest;
using drivetest::MakeTable;

// The motorway "하늘고속도로" (road 1) from the car: a junction, a rest
// area, a toll gate and the exit junction, then a city road (road 0).
//   type 0 = straight (turn code 0), 19 = right (code 1), 94 = toll gate
constexpr uint32_t kJunction = 0x2, kDirection = 0x4, kRest = 0x8, kToll = 0x10;

class HighwayPanelTest : public DrivePartsTest {
protected:
    void SetUp() override {
        DrivePartsTest::SetUp();
        view.guiding = 1;
        view.highwayPanel = 1;
        view.table = MakeTable({
            {u"하늘IC", 0, kJunction, 1000, 50, 1},
            {u"누리휴게소", 0, kRest, 6000, 250, 1},
            {u"하늘요금소", 94, kToll, 9000, 370, 1},
            {u"새벽JC", 19, kDirection, 12000, 490, 1},
            {u"바다IC", 19, kJunction, 15000, 610, 1},
            {u"시내", 19, 0x1, 16000, 700, 0},
        });
        view.currentPoint = 0;
        view.travelM = 400;
        SetPanel(true);
        ASSERT_EQ(panel.GetMode(), 256);
    }
    HighwayPanelPart* Highway() { return static_cast<HighwayPanelPart*>(Part("HighwayPanelPart")); }
};

TEST_F(HighwayPanelTest, TheNextFacilityIsTheLastExitOfTheRoadUnlessAJunctionComesFirst) {
    // The exit candidate is the last junction or direction point of the
    // road (바다IC); the first direction point with a turn code (새벽JC)
    // comes before it and is shown.
    HighwayFacility f = FindNextFacility(view);
    EXPECT_EQ(f.exit, 4);
    EXPECT_EQ(f.shown, 3);
    // Past it, the exit is next.
    view.currentPoint = 4;
    f = FindNextFacility(view);
    EXPECT_EQ(f.shown, 4);
    EXPECT_EQ(f.exit, 4);
}

TEST_F(HighwayPanelTest, ARoadWithOnlyTollPointsShowsTheTollAndNoExitLine) {
    view.table = MakeTable({
        {u"하늘요금소", 94, kToll, 3000, 100, 2},
        {u"바다요금소", 94, kToll, 8000, 300, 2},
    });
    const HighwayFacility f = FindNextFacility(view);
    EXPECT_EQ(f.shown, 1);
    EXPECT_EQ(f.exit, -1);
    Activate({"HighwayPanelPart"});
    Update();
    EXPECT_TRUE(Shown(225));
    EXPECT_EQ(TextOf(231), u"바다요금소");
    EXPECT_FALSE(Shown(229));
    EXPECT_FALSE(Shown(230));
    // Toll gates have turn code 35.
    EXPECT_EQ(ImageOf(226), 2648 + 35);
}

TEST_F(HighwayPanelTest, TheShownFacilityWithItsDistanceUnitAndExit) {
    Activate({"HighwayPanelPart"});
    Update();
    EXPECT_TRUE(Shown(225));
    EXPECT_TRUE(Shown(143));
    EXPECT_EQ(RectOf(143).y, 0);  // min(480 - 480, 54)
    EXPECT_EQ(ImageOf(226), 2648 + 1);
    EXPECT_EQ(ImageOf(228), 2711);  // 11.6 km
    EXPECT_EQ(TextOf(231), u"새벽JC(새벽JC " + Text2(20) + u")");
    EXPECT_TRUE(Shown(229));
    EXPECT_EQ(TextOf(229), u"(출구)바다IC");
    EXPECT_EQ(TextOf(230), FormatDistanceWithUnit(14600));
}

TEST_F(HighwayPanelTest, RowsOfEachFilterStopAtTheEndOfTheRoad) {
    struct Case {
        int32_t filter;
        std::vector<int32_t> rows;
    } cases[] = {{0, {0, 1, 2, 3, 4}}, {1, {0, 2, 3, 4}}, {2, {1, 2}}};
    for (const Case& c : cases) EXPECT_EQ(HighwayRows(view, c.filter), c.rows) << c.filter;
    view.currentPoint = 5;  // off the motorway: its own road only
    EXPECT_EQ(HighwayRows(view, 0), std::vector<int32_t>{5});
    view.currentPoint = 99;
    EXPECT_TRUE(HighwayRows(view, 0).empty());
}

TEST_F(HighwayPanelTest, ServicePicturesByCode) {
    DriveGuidePointRow p;
    p.flags = kRest;
    EXPECT_EQ(ServicePictures(p), std::vector<int32_t>{2858}) << "no codes: the rest-area picture alone";
    p.serviceCount = 3;
    p.serviceCodes[0] = 100;
    p.serviceCodes[1] = 400;
    p.serviceCodes[2] = 999;  // unknown: left out
    EXPECT_EQ(ServicePictures(p), (std::vector<int32_t>{2842, 2845, 2858}));
    p.serviceCodes[2] = 300;  // three pictures: fewer than four, the rest-area picture follows
    EXPECT_EQ(ServicePictures(p), (std::vector<int32_t>{2842, 2845, 2844, 2858}));
    p.serviceCount = 4;
    p.serviceCodes[3] = 200;  // four: none follows
    EXPECT_EQ(ServicePictures(p), (std::vector<int32_t>{2842, 2845, 2844, 2843}));
    p.serviceCount = 3;
    p.serviceCodes[2] = 602;  // fuel: no rest-area picture
    EXPECT_EQ(ServicePictures(p), (std::vector<int32_t>{2842, 2845, 2849}));
    p.serviceCount = 5;
    p.serviceCodes[2] = 700;
    p.serviceCodes[3] = 705;
    p.serviceCodes[4] = 500;
    EXPECT_EQ(ServicePictures(p), (std::vector<int32_t>{2842, 2845, 2852, 2857, 2846}));
    p.flags = kJunction;
    EXPECT_TRUE(ServicePictures(p).empty());
}

TEST_F(HighwayPanelTest, TheRestAreaPictureIsTheSixthControlsMovedBehindTheLastService) {
    // Row 1 (services 165-170, the sixth laid out at x 134) shows the rest
    // area 누리휴게소.
    const int32_t sixthX = RectOf(170).x, sixthY = RectOf(170).y;
    ASSERT_EQ(sixthX, 134);
    struct Case {
        const char* name;
        std::vector<int32_t> codes;
        int shown;          // service controls 165.. showing a service
        bool sixthShown;
        int32_t sixthImage;
        int32_t sixthAt;    // the control whose place the sixth takes (170: its own)
    } cases[] = {
        {"no codes", {}, 0, true, 2858, 165},
        {"two services", {100, 400}, 2, true, 2858, 167},
        {"four services", {100, 200, 300, 400}, 4, false, 0, 170},
        {"fuel", {602}, 1, false, 0, 170},
        {"two again", {100, 400}, 2, true, 2858, 167},
        {"six services", {100, 200, 300, 400, 500, 700}, 5, true, 2852, 170},
    };
    Activate({"HighwayPanelPart"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = std::make_shared<DriveGuideRouteTable>(*view.table);
        DriveGuidePointRow& p = table->points[1];
        p.serviceCount = static_cast<int32_t>(c.codes.size());
        std::copy(c.codes.begin(), c.codes.end(), p.serviceCodes);
        view.table = table;
        Update();
        ASSERT_EQ(TextOf(163), u"누리휴게소");
        for (int k = 0; k < 5; ++k) EXPECT_EQ(Shown(165 + k), k < c.shown) << k;
        EXPECT_EQ(Shown(170), c.sixthShown);
        if (c.sixthShown) {
            EXPECT_EQ(ImageOf(170), c.sixthImage);
        }
        const int32_t x = c.sixthAt == 170 ? sixthX : RectOf(c.sixthAt).x;
        EXPECT_EQ(RectOf(170).x, x);
        EXPECT_EQ(RectOf(170).y, sixthY);
    }
}

TEST_F(HighwayPanelTest, ScrollingStopsAtTheFirstRowAndAFilterChangeStartsFromIt) {
    HighwayPanelPart* h = Highway();
    Activate({"HighwayPanelPart"});
    Update();
    EXPECT_EQ(h->RowList().size(), 5u);
    EXPECT_TRUE(Shown(173) && Shown(160) && Shown(147));
    // Back at the first row: stays there (the previous row has no lower bound).
    EXPECT_EQ(Press(146), 1);
    EXPECT_EQ(h->ScrollOffset(), 0);
    EXPECT_EQ(Press(145), 1);
    EXPECT_EQ(Press(145), 1);
    Update();
    EXPECT_EQ(h->ScrollOffset(), 2);
    EXPECT_EQ(TextOf(176), u"하늘요금소");
    // The filter cycles 0 -> 1 -> 2 -> 0 and starts again at the first row.
    EXPECT_EQ(Press(187), 1);
    Update();
    EXPECT_EQ(h->Filter(), 1);
    EXPECT_EQ(h->ScrollOffset(), 0);
    EXPECT_EQ(h->RowList(), (std::vector<int32_t>{0, 2, 3, 4}));
    EXPECT_EQ(TextOf(187), Text2(107));
    Press(187);
    Update();
    EXPECT_EQ(h->RowList(), (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(Shown(147)) << "two rows: the third is hidden";
    Press(187);
    EXPECT_EQ(h->Filter(), 0);
}

TEST_F(HighwayPanelTest, ANewPointTableRebuildsRowsAndMarkersAtTheSameCurrentPoint) {
    // A re-route on the motorway hands over a shorter table while the
    // current point keeps its index: the rows and the bar follow it.
    HighwayPanelPart* h = Highway();
    Activate({"HighwayPanelPart"});
    Update();
    ASSERT_EQ(h->RowList().size(), 5u);
    view.table = MakeTable({
        {u"별빛IC", 0, kJunction, 1000, 50, 1},
        {u"달빛요금소", 94, kToll, 3000, 130, 1},
    });
    Update();
    EXPECT_EQ(h->RowList(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(TextOf(163), u"달빛요금소");
    EXPECT_FALSE(Shown(147));
    EXPECT_EQ(h->MarkerList(), (std::vector<int32_t>{0, 1}));
}

TEST_F(HighwayPanelTest, AScrolledListReturnsToTheFirstRowAfter5Seconds) {
    HighwayPanelPart* h = Highway();
    Activate({"HighwayPanelPart"});
    Update();
    Press(145);
    Tick(4999);
    Update();
    EXPECT_EQ(h->ScrollOffset(), 1);
    Tick(1);
    Update();
    EXPECT_EQ(h->ScrollOffset(), 0);
}

TEST_F(HighwayPanelTest, SectionSpeedOfEachRowFromThePointBefore) {
    Activate({"HighwayPanelPart"});
    Update();
    // Row 1 (누리휴게소): 5000 m in 200 s = 90 km/h, free on a motorway.
    EXPECT_TRUE(Shown(172));
    EXPECT_EQ(TextOf(172), u"90");
    DriveSectionSpeed s;
    ASSERT_TRUE(view.SectionSpeed(0, 1, &s));
    EXPECT_EQ(s.speedKmh, 90);
    EXPECT_EQ(s.lengthM, 5000);
    // No time passed: no speed.
    view.table = MakeTable({{u"가", 0, kJunction, 0, 10, 1}, {u"나", 0, kJunction, 500, 10, 1}});
    ASSERT_TRUE(view.SectionSpeed(0, 1, &s));
    EXPECT_EQ(s.speedKmh, 0);
    EXPECT_FALSE(view.SectionSpeed(0, 7, &s));
}

TEST_F(HighwayPanelTest, TheFirstRowsSectionStartsAtThePointBeforeItEvenBehindTheCar) {
    // The car is past 누리휴게소's predecessor: the first row is the rest
    // area (the current point) and its section runs from 하늘IC behind the
    // car, 5000 m in 200 s = 90 km/h; the second row's from the first row.
    view.currentPoint = 1;
    view.travelM = 5000;
    Activate({"HighwayPanelPart"});
    Update();
    ASSERT_TRUE(Shown(173));
    EXPECT_TRUE(Shown(185));
    EXPECT_EQ(TextOf(185), u"90");
    // 하늘요금소: 3000 m in 120 s = 90 km/h.
    EXPECT_EQ(TextOf(172), u"90");
    // The first point of the list has no point before it: no speed.
    view.currentPoint = 0;
    view.travelM = 400;
    Update();
    EXPECT_FALSE(Shown(185));
    EXPECT_FALSE(Shown(184));
}

TEST_F(HighwayPanelTest, TheRoadBarFollowsTheCarAndAZeroLengthShowsNoProgress) {
    HighwayPanelPart* h = Highway();
    Activate({"HighwayPanelPart"});
    Update();
    EXPECT_EQ(h->MarkerList(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    const int32_t start = h->BarPercent();
    view.currentPoint = 2;
    view.travelM = 8000;
    Update();
    EXPECT_GT(h->BarPercent(), start);
    // The car 1000 m before 하늘요금소 (marker 2 of 5) in the 3000 m from
    // 누리휴게소; on a road, the count and the marker are one less:
    // 1 x 100 / 4 + (3000 - 1000) x 100 / 3000 / 4 = 25 + 16.
    EXPECT_EQ(h->BarPercent(), 41);
    // One marker 0 m ahead: a road of no length shows no progress.
    HighwayPanelPart::ResetRoadMarkers();
    view.table = MakeTable({{u"가", 0, kJunction, 400, 10, 3}});
    view.currentPoint = 0;
    Update();
    EXPECT_EQ(h->BarPercent(), 0);
}

TEST_F(HighwayPanelTest, OutsideTheHighwayModeThePanelHidesAndOffersToReopen) {
    Activate({"HighwayPanelPart"});
    Update();
    EXPECT_TRUE(Shown(225));
    EXPECT_EQ(Press(186), 1);  // closed by the driver
    SetPanel(true);
    EXPECT_EQ(panel.GetMode(), 1);
    Update();
    EXPECT_FALSE(Shown(225));
    EXPECT_FALSE(Shown(143));
    EXPECT_TRUE(Shown(233));
    EXPECT_EQ(Press(233), 1);
    SetPanel(true);
    EXPECT_EQ(panel.GetMode(), 256);
    Update();
    EXPECT_TRUE(Shown(225));
    EXPECT_FALSE(Shown(233));
}

}  // namespace
