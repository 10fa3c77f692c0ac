// The turn panel and the lane pictures over the drive screen (board 201):
// which turn, distance, unit and road line a guidance state shows, the
// second turn against the target block on the half-map screen, lanes drawn
// once for unchanged data and hidden on a motorway.
#include "screens/drive/guide_parts.h"

#include "drive_parts_fixture.h"
#include "shell/ui_format.h"
#include "uikit/nv_text.h"

#include <algorithm>
#include <cstdio>

namespace {

using drivetest::DrivePartsTest;

class TurnPanelTest : public DrivePartsTest {};

TEST_F(TurnPanelTest, TheNextTurnsIconDigitsAndUnitFollowTheGuidanceState) {
    struct Case {
        const char* name;
        int32_t turnCount;
        int32_t type1, distance1, type2, distance2;
        bool highway;
        bool panelShown;
        int32_t icon1, unit1;  // 0: hidden
        int32_t icon2, unit2;
    } cases[] = {
        // Type 19 is turn code 1, type 13 code 2; 245 m is shown as 250 m.
        {"one turn", 1, 19, 245, 0, 0, false, true, 2648 + 1, 2712, 0, 0},
        {"two turns", 2, 19, 245, 13, 120, false, true, 2649, 2712, 2958 + 2, 3022},
        {"kilometres", 2, 13, 1234, 19, 1500, false, true, 2650, 2711, 2959, 3021},
        {"995 m rounds up to 1000", 1, 19, 995, 0, 0, false, true, 2649, 2711, 0, 0},
        {"a type without a turn code", 1, 1, 300, 0, 0, false, true, 0, 2712, 0, 0},
        {"no turn known", 0, 0, 0, 0, 0, false, true, 0, 0, 0, 0},
        {"the highway panel is up", 1, 19, 245, 0, 0, true, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view = DriveGuideView();
        view.guiding = 1;
        view.turnCount = c.turnCount;
        view.turns[0] = {c.type1, c.distance1};
        view.turns[1] = {c.type2, c.distance2};
        panel = CGuidePanelMode();
        SetPanel(c.highway);
        Activate({"TurnPanelPart"});
        Update();
        EXPECT_EQ(Shown(103), c.panelShown);
        if (!c.panelShown) continue;
        EXPECT_EQ(Shown(104), c.icon1 != 0);
        if (c.icon1) {
            EXPECT_EQ(ImageOf(104), c.icon1);
        }
        EXPECT_EQ(Shown(106), c.unit1 != 0);
        if (c.unit1) {
            EXPECT_EQ(ImageOf(106), c.unit1);
        }
        EXPECT_EQ(Shown(107) || Shown(109), c.unit2 != 0);
        if (c.icon2) {
            EXPECT_EQ(ImageOf(107), c.icon2);
        }
        if (c.unit2) {
            EXPECT_EQ(ImageOf(109), c.unit2);
        }
        Deactivate();
    }
}

TEST_F(TurnPanelTest, NothingIsShownWithoutGuidance) {
    view.guiding = 0;
    view.turnCount = 1;
    view.turns[0] = {19, 100};
    Activate({"TurnPanelPart"});
    Update();
    EXPECT_FALSE(Shown(103));
}

TEST_F(TurnPanelTest, DistanceDigitsSplitIntoMetresTenthsOfKilometresAndWholeKilometres) {
    struct Case {
        int32_t metres;
        DistancePieces pieces;
    } cases[] = {
        {0, {-1, -1, 0, 0}},       {7, {-1, -1, 7, 0}},        {40, {-1, 4, 0, 0}},
        {999, {9, 9, 9, 0}},       {105, {1, 0, 5, 0}},        {1000, {-1, 1, 0, 1}},
        {12345, {1, 2, 3, 1}},     {99999, {9, 9, 9, 1}},      {123456, {1, 2, 3, 0}},
        {-50, {-1, -1, 0, 0}},     {1005, {-1, 1, 0, 1}},      {10050, {1, 0, 0, 1}},
        {100500, {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        const DistancePieces p = SplitDistance(c.metres);
        EXPECT_EQ(p.d1, c.pieces.d1);
        EXPECT_EQ(p.d2, c.pieces.d2);
        EXPECT_EQ(p.d3, c.pieces.d3);
        EXPECT_EQ(p.flag, c.pieces.flag);
    }
}

TEST_F(TurnPanelTest, RoadLineNamesTheTollPriceTheDirectionOrTheRoadWithItsNumberSigns) {
    view.guiding = 1;
    view.turnCount = 1;
    view.turns[0] = {94, 800};
    view.tollPrice = 1100;
    Activate({"TurnPanelPart"});
    Update();
    EXPECT_EQ(TextOf(110), u"1100 " + Text2(219));
    view.tollPrice = 0;
    Update();
    EXPECT_EQ(TextOf(110), Text2(290));

    view.turns[0] = {19, 300};
    view.tollPrice = -1;
    view.directionName1 = u"한빛역";
    view.directionName2 = u"누리시장";
    Update();
    EXPECT_EQ(TextOf(110), u"한빛역, 누리시장 " + Text2(20));
    EXPECT_FALSE(Shown(112));

    const NvRect laidOut = RectOf(110);
    view.directionName1.clear();
    view.directionName2.clear();
    view.roadSign.kind = 2;
    view.roadSign.count = 2;
    view.roadSign.numbers[0] = 1;
    view.roadSign.numbers[1] = 37;
    view.roadSign.name = u"한빛대로";
    Update();
    EXPECT_EQ(TextOf(110), u"한빛대로");
    EXPECT_TRUE(Shown(112));
    EXPECT_TRUE(Shown(113));
    EXPECT_FALSE(Shown(114));
    EXPECT_EQ(TextOf(113), u"37");
    EXPECT_EQ(ImageOf(112), GetRoadSignImageId(2));
    // The signs stand where the board lays out the first one (4, 121: a
    // little right of and below the line's corner), one badge apart, and
    // the line starts after the two signs.
    EXPECT_EQ(RectOf(112).x, 4);
    EXPECT_EQ(RectOf(112).y, 121);
    EXPECT_EQ(RectOf(113).x, 4 + GetRoadSignImageWidth());
    EXPECT_EQ(RectOf(113).y, 121);
    EXPECT_EQ(RectOf(110).x, 4 + 2 * GetRoadSignImageWidth());
    // The numbers take the text style of the sign's kind: light on the
    // blue badges of kinds 0 and 2, dark on the pale ones of 1, 3 and 4.
    auto numberColour = [&](int32_t id) {
        NvText* t = m_host->GetControl(id)->GetTextObject(false, false);
        return t ? t->GetStyle(0).red : -1;
    };
    EXPECT_EQ(numberColour(112), 0xFF);
    view.roadSign.kind = 1;
    Update();
    EXPECT_EQ(ImageOf(112), GetRoadSignImageId(1));
    EXPECT_EQ(numberColour(112), 0x20);
    EXPECT_EQ(numberColour(113), 0x20);
    view.roadSign.kind = 2;

    // Without a name: the sign kind's text; the line gets its place back.
    view.roadSign.count = 0;
    view.roadSign.name.clear();
    Update();
    EXPECT_EQ(TextOf(110), Text2(214));
    EXPECT_EQ(RectOf(110).x, laidOut.x);
}

TEST_F(TurnPanelTest, TheRepeatButtonAsksForTheGuidanceAgain) {
    view.guiding = 1;
    Activate({"TurnPanelPart"});
    const int32_t before = GuideRepeatRequestCount();
    EXPECT_EQ(Press(111), 1);
    EXPECT_EQ(GuideRepeatRequestCount(), before + 1);
    EXPECT_EQ(Press(110), 0);
}

// The half-map screen's board has the target block; the turn panel's
// state is what the part decides (no board needed for it).
TEST_F(TurnPanelTest, HalfMapShowsTheSecondTurnOnlyWhenItIsCloserThan300Metres) {
    view.guiding = 1;
    view.turnCount = 2;
    view.turns[0] = {19, 500};
    TurnPanelPart* part = static_cast<TurnPanelPart*>(Part("TurnPanelPart"));
    struct Case {
        int32_t second;
        int32_t showTarget;
    } cases[] = {{299, 0}, {300, 1}, {0, 0}};
    for (const Case& c : cases) {
        view.turns[1] = {13, c.second};
        Activate({"TurnPanelPart"}, 31);
        Update();
        EXPECT_EQ(part->ShowTarget(), c.showTarget) << c.second;
    }
    view.turnCount = 1;
    Update();
    EXPECT_EQ(part->ShowTarget(), 1);
    // On the full-map screen there is no target block.
    Activate({"TurnPanelPart"}, 16);
    Update();
    EXPECT_EQ(part->ShowTarget(), 0);
}

TEST_F(TurnPanelTest, TheTargetBlockAlternatesEvery5SecondsButNeverLeavesTheDestinationWhenItIsNext) {
    TurnPanelPart* part = static_cast<TurnPanelPart*>(Part("TurnPanelPart"));
    view.guiding = 1;
    view.turnCount = 1;
    view.turns[0] = {19, 500};
    // A via point is next; the course has none, so there is no via point
    // to show: the block stays on the destination.
    view.routeProgress = 302;
    Activate({"TurnPanelPart"}, 31);
    for (int i = 0; i < 4; ++i) {
        Update();
        EXPECT_EQ(part->TargetBlink(), 1);
        Tick(5000);
    }
    view.routeProgress = kRouteProgressGoal;
    for (int i = 0; i < 4; ++i) {
        Update();
        EXPECT_EQ(part->TargetBlink(), 1);
        Tick(5000);
    }
}

// ---- lanes ---------------------------------------------------------------------------

class LaneTest : public DrivePartsTest {
protected:
    // Lane codes: the lane's word (arrows in its high byte: 0x02 left, 0x08
    // straight, 0x20 right) in the low half, the arrow to follow in the
    // high half.
    void TwoLanes() {
        view.guiding = 1;
        view.lanePointCount = 1;
        view.lanePoints[0].count = 3;
        view.lanePoints[0].words[0] = 0x0201;
        view.lanePoints[0].words[1] = 0x00080801;
        view.lanePoints[0].words[2] = 0x00082801;
    }
    void SetPoint(int i, std::initializer_list<uint32_t> words) {
        view.lanePoints[i] = DriveLanePoint();
        view.lanePoints[i].count = static_cast<int32_t>(words.size());
        std::copy(words.begin(), words.end(), view.lanePoints[i].words);
    }
    // The strip picture (119) at a cell's middle, and whether the arrow
    // picture (120) holds the lane picture of a code at x.
    uint16_t StripAt(int32_t x) { return BoardHelper().GetControlImage(119)->Pixel(x, 28); }
    static uint16_t ImagePixel(int32_t id, int32_t x) {
        NvImageData* image = BoardHelper::LoadImage(id);
        const uint16_t p = image ? image->Pixel(x, 28) : 0;
        if (image) BoardHelper::ReleaseImage(image);
        return p;
    }
    bool ArrowsAt(int32_t x, uint32_t code) {
        char name[16];
        std::snprintf(name, sizeof name, "LANE_%08X", code);
        NvImageData* lane = BoardHelper::LoadImageByName(name);
        NvImageData* image = BoardHelper().GetControlImage(120);
        if (!lane || !image) return false;
        int same = 0;
        for (int32_t y = 0; y < lane->height; ++y)
            for (int32_t xx = 0; xx < lane->width; ++xx) same += image->Pixel(x + xx, y) == lane->Pixel(xx, y);
        const bool all = same == lane->width * lane->height;
        BoardHelper::ReleaseImage(lane);
        return all;
    }
};

TEST_F(LaneTest, TheStripShowsTheLanesWithPicturesTheNearerPointFirstAndSeeThroughBeyond) {
    const uint16_t cell = ImagePixel(2628, 20), follow = ImagePixel(2629, 20), gap = ImagePixel(2633, 5);
    const uint16_t cut = ImagePixel(2634, 1);
    ASSERT_NE(cell, follow);
    view.guiding = 1;
    view.matchRoadClass = 3;
    Activate({"LaneGuidePart"});

    // One point: the main street's four lanes, three to follow; a fifth
    // word without a picture takes no place. The picture lies in the left
    // half of the screen: the strip starts at its left edge.
    view.lanePointCount = 1;
    SetPoint(0, {0x0201, 0x00080801, 0x00080801, 0x00082801, 0x4001});
    Update();
    ASSERT_TRUE(Shown(119));
    EXPECT_EQ(StripAt(20), cell);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(StripAt(k * 40 + 20), follow) << "lane " << k;
    EXPECT_EQ(StripAt(4 * 40 + 20), kColorKey565);  // the map shows beyond the strip
    EXPECT_EQ(StripAt(350), kColorKey565);
    EXPECT_TRUE(ArrowsAt(0, 0x0201));
    EXPECT_TRUE(ArrowsAt(120, 0x00082801));

    // Two points: the nearer point's lanes (the first set), the space,
    // then the guidance point's.
    view.lanePointCount = 2;
    SetPoint(0, {0x0801, 0x00082801});
    SetPoint(1, {0x0201, 0x0801, 0x0801, 0x00202801});
    Update();
    EXPECT_EQ(StripAt(20), cell);
    EXPECT_EQ(StripAt(60), follow);
    EXPECT_EQ(StripAt(85), gap);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(StripAt(90 + k * 40 + 20), cell) << "lane " << k;
    EXPECT_EQ(StripAt(90 + 3 * 40 + 20), follow);
    EXPECT_EQ(StripAt(260), kColorKey565);
    EXPECT_TRUE(ArrowsAt(40, 0x00082801));
    EXPECT_TRUE(ArrowsAt(90 + 120, 0x00202801));

    // Twelve lanes: nine are shown, and the lane to follow (the last) stays;
    // the cut end shows where lanes were left out.
    view.lanePointCount = 1;
    SetPoint(0, {0x0801, 0x0801, 0x0801, 0x0801, 0x0801, 0x0801, 0x0801, 0x0801, 0x0801, 0x0801, 0x0801,
                 0x00082801});
    Update();
    EXPECT_EQ(StripAt(8 * 40 + 20), follow);
    EXPECT_EQ(BoardHelper().GetControlImage(119)->Pixel(1, 28), cut);
    EXPECT_TRUE(ArrowsAt(8 * 40, 0x00082801));
}

TEST_F(LaneTest, OnScreenTheArrowsLieOverTheCellsAndTheMapShowsBeyond) {
    view.guiding = 1;
    view.matchRoadClass = 3;
    view.lanePointCount = 1;
    SetPoint(0, {0x0801, 0x00082801});
    Activate({"LaneGuidePart"});
    Update();
    BoardHelper().FillControlImage(1, 0xB6D4);  // a plain map ground
    m_host->DrawFrame(true, true);
    const DibImage565& frame = m_window->Frame();
    // The picture lies at (240, 4): beside the first lane's arrow its cell,
    // beside the second's the cell of a lane to follow, then the map.
    EXPECT_EQ(frame.Pixel(240 + 5, 4 + 50), ImagePixel(2628, 5));
    EXPECT_EQ(frame.Pixel(240 + 45, 4 + 50), ImagePixel(2629, 5));
    EXPECT_EQ(frame.Pixel(240 + 100, 4 + 28), 0xB6D4);
}

TEST_F(LaneTest, ThePictureWaitsAtTheThirdControlWithoutGuidanceAndGoesBackWhenGuidanceRuns) {
    BoardHelper().SetControlPos(121, 300, 200, 0);
    view.matchRoadClass = 3;
    view.lanePointCount = 1;
    SetPoint(0, {0x0801, 0x00082801});
    Activate({"LaneGuidePart"});
    for (int guiding : {0, 1, 0, 1}) {
        SCOPED_TRACE(guiding);
        view.guiding = guiding;
        Update();
        ASSERT_TRUE(Shown(119));
        EXPECT_EQ(RectOf(119).x, guiding ? 240 : 300);
        EXPECT_EQ(RectOf(119).y, guiding ? 4 : 200);
    }
}

TEST_F(LaneTest, InTheRightHalfOfTheScreenTheStripEndsAtThePicturesRightEdge) {
    const uint16_t cell = ImagePixel(2628, 20), follow = ImagePixel(2629, 20);
    view.guiding = 1;
    view.matchRoadClass = 3;
    view.lanePointCount = 1;
    SetPoint(0, {0x0801, 0x00082801});
    // The picture (360 wide) is laid out at x 240: in the left half of the
    // 800-pixel screen, in the right half of a 400-pixel one.
    const int32_t savedWidth = NvToolkit().screen.width;
    struct Case {
        int32_t screenWidth;
        int32_t cellAt, followAt;  // where the two lanes' cells lie in it
        int32_t mapAt;
    } cases[] = {{800, 20, 60, 340}, {400, 300, 340, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenWidth);
        NvToolkit().screen.width = c.screenWidth;
        Activate({"LaneGuidePart"});
        Update();
        EXPECT_EQ(StripAt(c.cellAt), cell);
        EXPECT_EQ(StripAt(c.followAt), follow);
        EXPECT_EQ(StripAt(c.mapAt), kColorKey565);
    }
    NvToolkit().screen.width = savedWidth;
}

TEST_F(LaneTest, AJunctionModeShowsOnlyTheGuidancePointsStrip) {
    const uint16_t cell = ImagePixel(2628, 20), follow = ImagePixel(2629, 20);
    view.guiding = 1;
    view.matchRoadClass = 3;
    view.lanePointCount = 2;
    SetPoint(0, {0x0801, 0x00082801});
    SetPoint(1, {0x0201, 0x0801, 0x0801, 0x00202801});
    SetPanel(false, true);
    ASSERT_EQ(panel.GetMode(), 2);
    Activate({"LaneGuidePart"});
    Update();
    ASSERT_TRUE(Shown(119));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(StripAt(k * 40 + 20), cell) << "lane " << k;
    EXPECT_EQ(StripAt(3 * 40 + 20), follow);
    EXPECT_EQ(StripAt(4 * 40 + 20), kColorKey565);
    EXPECT_TRUE(ArrowsAt(120, 0x00202801));
}

TEST_F(LaneTest, BesideTheStripAJunctionPictureUnderItShowsNotTheMap) {
    view.guiding = 1;
    view.matchRoadClass = 3;
    view.lanePointCount = 2;
    SetPoint(0, {0x0801, 0x00082801});
    SetPoint(1, {0x0801, 0x00082801});
    // The junction pattern (98, laid out over the left half) lies under
    // the picture (240, 4), whose two lanes end at x 320.
    SetPanel(false, true);
    ASSERT_EQ(panel.GetMode(), 2);
    BoardHelper().ShowControl(98, 1);
    const uint16_t pattern = BoardHelper().GetControlImage(98)->Pixel(340, 30);
    ASSERT_NE(pattern, 0xB6D4);
    for (const char* part : {"LaneGuidePart", "LaneListPart"}) {
        SCOPED_TRACE(part);
        view.laneListCount = 2;
        view.laneList[0] = 0x0801;
        view.laneList[1] = 0x00082801;
        Activate({part});
        Update();
        ASSERT_TRUE(Shown(119));
        BoardHelper().FillControlImage(1, 0xB6D4);
        m_host->DrawFrame(true, true);
        EXPECT_EQ(m_window->Frame().Pixel(340, 30), pattern);
    }
    // Over the map again the strip restores the map beside it.
    panel = CGuidePanelMode();
    view.lanePointCount = 1;
    BoardHelper().ShowControl(98, 0);
    Activate({"LaneGuidePart"});
    Update();
    BoardHelper().FillControlImage(1, 0xB6D4);
    m_host->DrawFrame(true, true);
    EXPECT_EQ(m_window->Frame().Pixel(340, 30), 0xB6D4);
}

TEST_F(LaneTest, LaneListMarksFollowTheLanesArrows) {
    // 1 straight on, 2 to the left, 4 to the right, 8 the lane to follow.
    EXPECT_EQ(LaneMarkOf(0x0201), 2);
    EXPECT_EQ(LaneMarkOf(0x0A01), 3);
    EXPECT_EQ(LaneMarkOf(0x00202801), 1 | 4 | 8);
    EXPECT_EQ(LaneMarkOf(0x00101801), 1 | 4 | 8);
    EXPECT_EQ(LaneMarkOf(0x0001), 0);
}

TEST_F(LaneTest, UnchangedLanesAreNotDrawnAgain) {
    TwoLanes();
    Activate({"LaneGuidePart", "LaneListPart"});
    auto* lanes = static_cast<LaneGuidePart*>(Part("LaneGuidePart"));
    for (int i = 0; i < 20; ++i) Update();
    EXPECT_TRUE(Shown(119));
    EXPECT_TRUE(Shown(120));
    EXPECT_EQ(lanes->DrawCount(), 1);
    EXPECT_EQ(LaneDrawState, 1);
    view.lanePoints[0].words[1] = 0x0801;
    Update();
    EXPECT_EQ(lanes->DrawCount(), 2);
}

TEST_F(LaneTest, LanesAreHiddenWithoutLanePointsAndOnAMotorway) {
    TwoLanes();
    Activate({"LaneGuidePart"});
    view.matchRoadClass = 2;
    Update();
    EXPECT_TRUE(Shown(119));
    view.matchRoadClass = 1;
    Update();
    EXPECT_FALSE(Shown(119));
    EXPECT_EQ(LaneDrawState, 0);
    // Class 0 is a motorway only while the highway panel is wanted.
    view.matchRoadClass = 0;
    Update();
    EXPECT_TRUE(Shown(119));
    view.highwayPanel = 1;
    Update();
    EXPECT_FALSE(Shown(119));
    view.matchRoadClass = 2;
    view.lanePointCount = 0;
    Update();
    EXPECT_FALSE(Shown(119));
    EXPECT_FALSE(Shown(120));
}

TEST_F(LaneTest, TheLaneListTakesTheControlsOnlyInAJunctionMode) {
    view.guiding = 1;
    view.laneListCount = 4;
    view.laneList[0] = 0x0201;
    view.laneList[1] = 0x0801;
    view.laneList[2] = 0x0801;
    view.laneList[3] = 0x00202801;
    Activate({"LaneListPart"});
    auto* list = static_cast<LaneListPart*>(Part("LaneListPart"));
    Update();
    EXPECT_FALSE(Shown(119));
    SetPanel(false, true);
    ASSERT_EQ(panel.GetMode(), 2);
    Update();
    Update();
    EXPECT_TRUE(Shown(119));
    EXPECT_TRUE(Shown(122));
    EXPECT_EQ(LaneDrawState, 2);
    EXPECT_EQ(list->DrawCount(), 1);
    // Four lane cells, the map seen beyond them; each lane's mark.
    EXPECT_EQ(StripAt(20), ImagePixel(3497, 20));
    EXPECT_EQ(StripAt(200), kColorKey565);
    auto iconAt = [&](int32_t x, int32_t mark) {
        NvImageData* icon = BoardHelper::LoadImage(3476 + mark);
        NvImageData* image = BoardHelper().GetControlImage(120);
        bool same = icon && image;
        for (int32_t y = 0; same && y < icon->height; ++y)
            for (int32_t xx = 0; same && xx < icon->width; ++xx) same = image->Pixel(x + xx, y) == icon->Pixel(xx, y);
        if (icon) BoardHelper::ReleaseImage(icon);
        return same;
    };
    EXPECT_TRUE(iconAt(0, 2));
    EXPECT_TRUE(iconAt(120, 1 | 4 | 8));
}

TEST_F(LaneTest, LaneWordsStopAtTheFirstEmptyWord) {
    DriveLanePoint p;
    p.count = 5;
    p.words[0] = 1;
    p.words[1] = 2;
    p.words[2] = 0;
    p.words[3] = 4;
    uint32_t out[14];
    EXPECT_EQ(LaneWordsOf(p, out, 14), 2);
    p.count = 99;  // held to the 14 words of a record
    std::fill(std::begin(p.words), std::end(p.words), 3u);
    EXPECT_EQ(LaneWordsOf(p, out, 14), 14);
}

}  // namespace
