// The destination box, the junction panels, the status strip and the
// button bar of the drive screen (board 201): the box that alternates
// destination and via point, the distance bars, the lamps and the
// 12-hour clock, the rotating information line, the route-option texts,
// the wide view and the trip delay; the car mark over the map picture.
#include <set>

#include "screens/drive/button_bar.h"
#include "screens/drive/car_mark.h"
#include "screens/drive/junction_parts.h"
#include "screens/drive/map_painter.h"
#include "screens/drive/map_view_popups.h"
#include "screens/drive/status_bar.h"

#include "drive_parts_fixture.h"
#include "settings/course_current.h"
#include "settings/module_draw.h"
#include "settings/module_svc.h"
#include "shell/route_course_helpers.h"
#include "shell/ui_format.h"

namespace {

using drivetest::DrivePartsTest;

// A course with two via points ("하나", "둘") and the destination "끝".
class PanelPartsTest : public DrivePartsTest {
protected:
    void SetUp() override {
        DrivePartsTest::SetUp();
        CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
        m_savedCourse = course->Body();
        course->Reset();
        _tagUISTRUCT_COURSEPOS p;
        const char16_t* names[] = {u"하나", u"둘"};
        for (int i = 0; i < 2; ++i) {
            p = _tagUISTRUCT_COURSEPOS();
            p.PosInfo.wcPosition = {1000 + i, 2000 + i};
            std::u16string n = names[i];
            std::copy(n.begin(), n.end(), p.PosInfo.szName);
            course->AddWayPoint(p);
        }
        p = _tagUISTRUCT_COURSEPOS();
        p.PosInfo.wcPosition = {3000, 4000};
        std::u16string n = u"끝";
        std::copy(n.begin(), n.end(), p.PosInfo.szName);
        course->SetDestination(p);
    }
    void TearDown() override {
        CMgrConfigUIInfoCourseCurrent::Instance()->Body() = m_savedCourse;
        DrivePartsTest::TearDown();
    }
    void Guiding() {
        view.guiding = 1;
        view.routeLengthM = 20000;
        view.remainM = 12345;
        view.remainS = 1800;
        view.nextPointLengthM = 8000;
        view.nextPointRemainM = 600;
        view.nextPointRemainS = 60;
        view.routeProgress = 302;
        view.nextViaCode = 302;
    }

private:
    _tagUISTRUCT_COURSEINFO m_savedCourse;
};

TEST_F(PanelPartsTest, TheDestinationBoxAlternatesWithTheNextViaPointEvery5Seconds) {
    Guiding();
    ASSERT_EQ(CourseViaCount(), 2);
    auto* box = static_cast<DestinationInfoSceneHandler*>(Part("DestinationInfoSceneHandler"));
    Activate({"DestinationInfoSceneHandler"});
    Update();
    EXPECT_TRUE(Shown(2));
    EXPECT_EQ(box->Target(), 1);
    EXPECT_EQ(ImageOf(3), 2730);
    EXPECT_EQ(TextOf(4), FormatDistanceNumber(12345));
    EXPECT_EQ(TextOf(5), u"km");
    EXPECT_EQ(TextOf(6), u"00:30");
    EXPECT_EQ(TextOf(7), Text2(18));
    Tick(5000);
    Update();
    EXPECT_EQ(box->Target(), 1) << "5000 ms is not yet 5001";
    Tick(1);
    Update();
    EXPECT_EQ(box->Target(), 0);
    EXPECT_EQ(ImageOf(3), 2732);
    EXPECT_EQ(TextOf(4), FormatDistanceNumber(600));
    EXPECT_EQ(TextOf(5), u"m");
    Tick(5001);
    Update();
    EXPECT_EQ(box->Target(), 1);
    // After the last via point it stays on the destination.
    view.routeProgress = kRouteProgressGoal;
    view.nextViaCode = 0;
    for (int i = 0; i < 4; ++i) {
        Tick(5001);
        Update();
        EXPECT_EQ(box->Target(), 1);
    }
}

TEST_F(PanelPartsTest, AViaCodeBeyondTheCoursesViaPointsKeepsTheBoxOnTheDestination) {
    Guiding();
    view.routeProgress = 302 + 5;  // the sixth via point of a course with two
    Activate({"DestinationInfoSceneHandler"});
    for (int i = 0; i < 4; ++i) {
        Update();
        EXPECT_EQ(ImageOf(3), 2730);
        Tick(5001);
    }
}

TEST_F(PanelPartsTest, TheDestinationGaugeAndTimeMode) {
    auto* gauge = dynamic_cast<NvCtrlProgressbar*>(m_host->GetControl(8));
    ASSERT_NE(gauge, nullptr);
    CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
    const int32_t savedDriven = course->m_nDrivingDistance;
    // The gauge runs over the whole trip: the distance the course drove
    // before the guided route began counts as done.
    struct Case {
        const char* name;
        int32_t routeLength, driven;
        bool via;  // the box shows the next via point (8000 m, 600 m left)
        int32_t pos;
    } cases[] = {
        {"destination", 20000, 0, false, 38},        // 7655 of 20000
        {"after a re-route", 20000, 5000, false, 50},  // 12655 of 25000
        {"via point", 20000, 0, true, 92},           // 7400 of 8000
        {"via point after a re-route", 20000, 5000, true, 95},  // 12400 of 13000
        {"no route length", 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Guiding();
        view.routeLengthM = c.routeLength;
        course->m_nDrivingDistance = c.driven;
        Activate({"DestinationInfoSceneHandler"});
        Update();
        if (c.via) {
            Tick(5001);
            Update();
        }
        ASSERT_EQ(ImageOf(3), c.via ? 2732 : 2730);
        EXPECT_EQ(gauge->m_pos, c.pos);
    }
    course->m_nDrivingDistance = savedDriven;
    Guiding();
    Activate({"DestinationInfoSceneHandler"});
    Update();
    EXPECT_EQ(Press(9), 1);
    EXPECT_EQ(CMgrConfigUISetting::Instance()->Record().eDestInfoMode, 2);
    Update();
    EXPECT_EQ(TextOf(7), Text2(17));
    EXPECT_EQ(Press(9), 1);
    EXPECT_EQ(CMgrConfigUISetting::Instance()->Record().eDestInfoMode, 1);
    view.guiding = 0;
    Update();
    EXPECT_FALSE(Shown(2));
    EXPECT_EQ(Press(9), 0);
}

TEST_F(PanelPartsTest, JunctionBarsClampTheDistanceToTheirScale) {
    RoadSignRecord motorway;
    motorway.kind = 0;
    RoadSignRecord local;
    local.kind = 3;
    struct Case {
        const RoadSignRecord& sign;
        int32_t distance, pos, shown;
    } cases[] = {
        {motorway, 1500, 0, 1000}, {motorway, 250, 75, 250}, {motorway, -10, 100, 0},
        {local, 1500, 0, 300},     {local, 150, 50, 150},
    };
    for (const Case& c : cases) {
        int32_t shown = -1;
        EXPECT_EQ(JunctionBarPos(c.distance, JunctionBarScale(c.sign), &shown), c.pos) << c.distance;
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(PanelPartsTest, TheJunctionViewOpensInItsModeAndItsCloseDismissesIt) {
    view.junctionDistanceM = 1500;
    view.secondPanelId = 5;
    view.roadSign.kind = 3;  // 300 m bars off the main roads
    Activate({"JunctionViewSceneHandler", "JunctionPatternSceneHandler"});
    Update();
    EXPECT_FALSE(Shown(95));
    EXPECT_EQ(Press(96), 0);
    SetPanel(false, false, true);
    ASSERT_EQ(panel.GetMode(), 64);
    Update();
    EXPECT_TRUE(Shown(95));
    EXPECT_EQ(TextOf(97), FormatDistanceMOrKm(300));
    EXPECT_EQ(Press(96), 1);
    SetPanel(false, false, true);
    EXPECT_EQ(panel.GetMode(), 1) << "the dismissed second panel stays closed";
}

TEST_F(PanelPartsTest, TheSameJunctionPatternIsNotLoadedAgain) {
    SetCrossImageLookup([](const std::string&) { return true; });
    auto* pattern = static_cast<JunctionPatternSceneHandler*>(Part("JunctionPatternSceneHandler"));
    SetPanel(false, true);
    ASSERT_EQ(panel.GetMode(), 2);
    Activate({"JunctionPatternSceneHandler"});
    const int32_t loads = pattern->ImageLoads();
    for (int i = 0; i < 5; ++i) Update();
    EXPECT_LE(pattern->ImageLoads(), loads + 1);
    EXPECT_EQ(Press(99), 1);
    SetCrossImageLookup(nullptr);
}

// Guidance states in order -> the junction panel shown, its distance bar and
// picture. The second panel (the junction view drawn from the map) opens
// for each guidance point; the exit's pattern shows half-screen or, when
// the driver chose it, over the whole screen; one pattern at a time.
TEST_F(PanelPartsTest, JunctionPanelsFollowTheGuidanceState) {
    drivetest::ExitSignLinks links;
    SetPeriodicLinks(&links);
    ResetDayNight();  // day or night not decided yet: the night pictures
    std::set<std::string> pack = {"1S20300110_1", "3S20300110_1"};
    SetCrossImageLookup([&pack](const std::string& name) { return pack.count(name) > 0; });
    UISettingRecord& ui = CMgrConfigUISetting::Instance()->Record();
    ui.bDetailCross = 1;
    ui.bZoomCross = 1;
    auto* pattern = static_cast<JunctionPatternSceneHandler*>(Part("JunctionPatternSceneHandler"));
    Activate({"JunctionViewSceneHandler", "JunctionPatternSceneHandler"});
    struct Step {
        const char* what;
        int32_t press;          // pressed before the step's update (0 none)
        int32_t turnPoint;      // the guidance point shown as a turn picture (-1 none)
        bool exitSign;          // the exit's sign ahead
        int32_t fullScreen;     // "bDetailCrossFullScreen"
        bool fullPicture;       // the pack holds the full-screen picture
        int32_t distanceM;
        int32_t mode;
        std::set<int32_t> shown;  // of 95 and 98..102
        int32_t bar;            // the distance bar shown (0 none)
        int32_t barPos;
        const char* picture;    // the pattern shown
    } steps[] = {
        {"driving on", 0, -1, false, 0, true, 900, 1, {}, 0, 0, ""},
        // Off the motorway the bar runs over 300 m.
        {"a turn 250 m ahead", 0, 4, false, 0, true, 250, 64, {95}, 97, 16, ""},
        {"closed by the driver", 96, 4, false, 0, true, 200, 1, {}, 0, 0, ""},
        {"the next turn opens its own", 0, 5, false, 0, true, 280, 64, {95}, 97, 6, ""},
        // On the motorway over 1000 m.
        {"the exit, full screen", 0, -1, true, 1, true, 400, 32, {101, 102}, 102, 60, "3S20300110_1"},
        {"full screen switched off", 0, -1, true, 0, true, 350, 8, {98, 99, 100}, 100, 65, "1S20300110_1"},
        {"and on again", 0, -1, true, 1, true, 300, 32, {101, 102}, 102, 70, "3S20300110_1"},
        {"no full-screen picture", 0, -1, true, 1, false, 280, 8, {98, 99, 100}, 100, 72, "1S20300110_1"},
        {"full screen once more", 0, -1, true, 1, true, 260, 32, {101, 102}, 102, 74, "3S20300110_1"},
        {"stepped by the driver", 101, -1, true, 1, true, 250, 1, {}, 0, 0, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        view = DriveGuideView{};
        view.guiding = 1;
        if (s.turnPoint >= 0) {
            view.secondPanel = 1;
            view.secondPanelId = s.turnPoint;
            view.roadSign.kind = 3;
        }
        if (s.exitSign) {
            view.junctionValid = 1;
            view.junctionKind = 2;
            view.junctionId = 20300110;
            view.patternDistanceM = s.distanceM;
            view.roadSign.kind = 0;
        }
        view.junctionDistanceM = s.distanceM;
        ui.bDetailCrossFullScreen = s.fullScreen;
        if (s.fullPicture) pack.insert("3S20300110_1");
        else pack.erase("3S20300110_1");
        if (s.press) {
            EXPECT_EQ(Press(s.press), 1);
        }
        panel.Update(GuidePanelInputsOf(view, &ui));
        EXPECT_EQ(panel.GetMode(), s.mode);
        Update();
        for (int32_t id : {95, 98, 99, 100, 101, 102}) EXPECT_EQ(Shown(id), s.shown.count(id) > 0) << id;
        if (s.bar) {
            auto* bar = dynamic_cast<NvCtrlSlidebar*>(m_host->GetControl(s.bar));
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->GetPos(), s.barPos);
            EXPECT_EQ(TextOf(s.bar), FormatDistanceMOrKm(s.distanceM));
        }
        EXPECT_EQ(pattern->ShownName(), s.picture);
    }
    SetCrossImageLookup(nullptr);
    SetPeriodicLinks(nullptr);
}

// What guidance hands over -> the second panel the drive screen reads: the
// turn picture's flag opens it, its guidance point names it, and the bar
// counts to the turn unless an exit sign gives the junction's distance.
TEST_F(PanelPartsTest, TheTurnPictureOfGuidanceOpensTheSecondPanel) {
    CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
    ASSERT_NE(svc, nullptr);
    const int32_t savedState = svc->GetState();
    struct Case {
        int32_t showTurnImage, guidePoint, turnM, exitKind, exitM;
        int32_t secondPanel, secondPanelId, junctionM;
    } cases[] = {
        {1, 6, 240, 0, 0, 1, 6, 240},
        {1, 7, 120, 2, 130, 1, 7, 130},
        {0, 6, 900, 0, 0, 0, 0, 0},
    };
    SetDriveGuideViewForTest(nullptr);
    svc->SetState(3);
    svc->SetGuideDataPresent(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guidePoint);
        tagSVCGUIDESTATE s;
        s.matchState = kSvcMatchOnRoute;
        s.showTurnImage = c.showTurnImage;
        s.guidePointIndex = c.guidePoint;
        s.eventCount = 1;
        s.eventCode[0] = 19;
        s.eventDistanceM[0] = c.turnM;
        s.exitSign.kind = c.exitKind;
        s.exitSign.show = c.exitKind ? 1 : 0;
        s.exitSign.distanceM = c.exitM;
        svc->StoreGuideState(s);
        CaptureDriveGuideView();
        const DriveGuideView& v = CurrentDriveGuideView();
        EXPECT_EQ(v.guiding, 1);
        EXPECT_EQ(v.secondPanel, c.secondPanel);
        EXPECT_EQ(v.secondPanelId, c.secondPanelId);
        EXPECT_EQ(v.junctionDistanceM, c.junctionM);
    }
    svc->StoreGuideState(tagSVCGUIDESTATE{});
    svc->SetGuideDataPresent(0);
    svc->SetState(savedState);
    CaptureDriveGuideView();
    SetDriveGuideViewForTest(&view);
}

// A painter whose junction-view picture is one colour once drawn.
class PanelPicturePainter : public MapScreenPainter {
public:
    int Step(int32_t, int32_t) override { return 0; }
    void Reset() override {}
    const DibImage565* GetPanelFrame() const override { return drawn ? &picture : nullptr; }
    DibImage565 picture{400, 480};
    bool drawn = false;
};

TEST_F(PanelPartsTest, TheJunctionViewShowsThePaintersPictureOnceDrawn) {
    constexpr uint16_t kGreen = 0x07E0;
    PanelPicturePainter painter;
    painter.picture.Fill(kGreen);
    view.secondPanel = 1;
    view.secondPanelId = 3;
    view.junctionDistanceM = 100;
    view.roadSign.kind = 3;
    SetPanel(false, false, true);
    ASSERT_EQ(panel.GetMode(), 64);
    Activate({"JunctionViewSceneHandler", "JunctionPatternSceneHandler"});
    BoardHelper helper;
    auto pixel = [&](int32_t id, int32_t x, int32_t y) -> int32_t {
        DibImage565* b = helper.GetControlBitmap(id);
        return b ? b->Pixel(x, y) : -1;
    };
    auto update = [&] {
        for (SceneHandler* h : m_parts) h->Update({16, &painter, 1});
    };
    const int32_t own = pixel(95, 200, 200);
    ASSERT_NE(own, -1);
    update();
    EXPECT_EQ(pixel(95, 200, 200), own) << "nothing drawn yet: the panel keeps its image";
    painter.drawn = true;
    update();
    int32_t w = 0, h = 0;
    helper.GetControlSize(95, &w, &h);
    EXPECT_EQ(pixel(95, 0, 0), kGreen);
    EXPECT_EQ(pixel(95, w - 1, h - 1), kGreen);
    // The panel image the pattern panel shares stays as it was.
    NvImageData* shared = BoardHelper::LoadImage(2419);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(shared->bits, nullptr);
    EXPECT_EQ(shared->dib.Pixel(200, 200), own);
    BoardHelper::ReleaseImage(shared);
}

// ---- the status strip -----------------------------------------------------------------

TEST_F(PanelPartsTest, TheTwelveHourClock) {
    struct Case {
        int32_t hour, shown;
    } cases[] = {{0, 12}, {5, 5}, {12, 12}, {13, 1}, {23, 11}};
    for (const Case& c : cases) EXPECT_EQ(TwelveHour(c.hour), c.shown) << c.hour;
}

TEST_F(PanelPartsTest, TheGpsLampCountsSatellitesOfAValidFixUpToFive) {
    Activate({"DriveStatusBar"});
    struct Case {
        int32_t status, satellites, image;
    } cases[] = {{'A', 7, 2092}, {'A', 3, 2090}, {'V', 7, 2087}, {'A', 0, 2087}};
    for (const Case& c : cases) {
        view.fixStatus = c.status;
        view.fixSatellites = c.satellites;
        Update();
        EXPECT_TRUE(Shown(261));
        EXPECT_EQ(ImageOf(261), c.image) << c.satellites;
    }
}

TEST_F(PanelPartsTest, TheInformationLineTurnsEvery5SecondsAndSkipsAnInvalidRoadSign) {
    auto* bar = static_cast<DriveStatusBar*>(Part("DriveStatusBar"));
    Guiding();
    Activate({"DriveStatusBar"});
    Update();
    EXPECT_EQ(bar->InfoMode(), 0);
    Tick(5001);
    Update();
    // Mode 1 with no valid road sign goes on to mode 2 at once.
    EXPECT_EQ(bar->InfoMode(), 2);
    EXPECT_EQ(TextOf(238), FormatDistanceKm(12345) + u" / " + FormatDurationHHMM(1800));
    Tick(5001);
    Update();
    EXPECT_EQ(bar->InfoMode(), 3);
    EXPECT_EQ(TextOf(238), u"하나");
    EXPECT_TRUE(Shown(242));
    EXPECT_EQ(ImageOf(242), 2732);
    // A touch on the line turns it on.
    EXPECT_EQ(Press(238), 1);
    Update();
    EXPECT_EQ(bar->InfoMode(), 0);
    view.roadSign.kind = 0;
    view.roadSign.count = 1;
    view.roadSign.numbers[0] = 1;
    view.roadSign.name = u"하늘고속도로";
    EXPECT_EQ(Press(237), 1);
    Update();
    EXPECT_EQ(bar->InfoMode(), 1);
    EXPECT_EQ(TextOf(238), u"하늘고속도로");
    EXPECT_TRUE(Shown(239));
    EXPECT_EQ(TextOf(239), u"1");
    // Without guidance mode 3 falls back to mode 0.
    view.guiding = 0;
    Press(238);
    Press(238);
    Update();
    EXPECT_EQ(bar->InfoMode(), 0);
}

// Without a route (after the arrival) the line never stands empty: the
// turns that have nothing to show (no road sign, no distance left, no
// target) show where the car is; a valid road sign still has its turn.
TEST_F(PanelPartsTest, WithoutARouteTheInformationLineShowsTheAreaInsteadOfNothing) {
    auto* bar = static_cast<DriveStatusBar*>(Part("DriveStatusBar"));
    Activate({"DriveStatusBar"});
    struct Case {
        const char* what;
        bool sign;
        int32_t modeAfterTurn;
    } cases[] = {{"no road sign", false, 0}, {"a road sign", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.roadSign = {};
        if (c.sign) {
            view.roadSign.count = 1;
            view.roadSign.numbers[0] = 1;
            view.roadSign.name = u"하늘고속도로";
        }
        Press(238);  // the line's next turn
        while (bar->InfoMode() != 0) Press(238);
        Update();
        Press(238);
        Update();
        EXPECT_EQ(bar->InfoMode(), c.modeAfterTurn);
        for (int turn = 0; turn < 4; ++turn) {
            Tick(5001);
            Update();
            EXPECT_TRUE(bar->InfoMode() == 0 || (c.sign && bar->InfoMode() == 1)) << "turn " << turn << " mode "
                                                                                   << bar->InfoMode();
        }
    }
}

TEST_F(PanelPartsTest, StatusStripEvents) {
    Activate({"DriveStatusBar"});
    Update();
    EXPECT_EQ(Press(235), 5);
    EXPECT_EQ(Press(261), 5);
    EXPECT_EQ(Press(263), 1);
    EXPECT_EQ(Press(260), 1);
    EXPECT_EQ(Press(999), 0);
    // Chapter 95 hides the strip; its presses are not taken.
    m_chapter = 95;
    Update();
    EXPECT_FALSE(Shown(235));
    EXPECT_EQ(Press(235), 0);
}

// ---- the button bar -------------------------------------------------------------------

TEST_F(PanelPartsTest, RouteOptionTextsAndTheTripDelay) {
    struct Case {
        int32_t option, text;
    } cases[] = {{1, 246}, {2, 238}, {8, 250}, {257, 247}, {1032, 253}, {3, 0}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(RouteOptionTextId(c.option), c.text) << c.option;
    struct Delay {
        int32_t seconds, minutes;
    } delays[] = {{0, 0}, {30, 1}, {-30, -1}, {59, 1}, {60, 1}, {150, 2}, {-150, -2}};
    for (const Delay& d : delays) EXPECT_EQ(TripDelayMinutes(d.seconds), d.minutes) << d.seconds;
}

TEST_F(PanelPartsTest, TheTripPanelShowsTheTripsFiguresWhileATripRuns) {
    Guiding();
    Activate({"DriveButtonBarSceneHandler"});
    Update();
    for (int32_t id : {296, 297, 298, 299}) EXPECT_FALSE(Shown(id)) << id;
    view.tripFlag = 1;
    struct Case {
        int32_t drivenM, delayS, tollWon;
        std::u16string distance, delay, value;
    } cases[] = {
        {12345, -150, 3100, u"12.3 km", u"2" + Text2(3), u"3100 " + Text2(219)},
        {0, 30, 0, Text2(4), u"1" + Text2(6), Text2(5)},
        {640, 0, 900, u"640 m", u"0" + Text2(6), u"900 " + Text2(219)},
    };
    for (const Case& c : cases) {
        view.tripDistanceM = c.drivenM;
        view.tripDelayS = c.delayS;
        view.tripValue = c.tollWon;
        Update();
        for (int32_t id : {296, 297, 298, 299}) EXPECT_TRUE(Shown(id)) << id;
        EXPECT_EQ(TextOf(297), c.distance) << c.drivenM;
        EXPECT_EQ(TextOf(298), c.delay) << c.delayS;
        EXPECT_EQ(TextOf(299), c.value) << c.tollWon;
    }
}

TEST_F(PanelPartsTest, AnUnknownRouteOptionShowsTheFirstTextAndIsReset) {
    Guiding();
    CMgrConfigUIInfoCourseCurrent::Instance()->Body().eRouteOption = 3;
    Activate({"DriveButtonBarSceneHandler"});
    Update();
    EXPECT_TRUE(Shown(10));
    EXPECT_EQ(TextOf(10), Text2(246));
    EXPECT_EQ(CMgrConfigUIInfoCourseCurrent::Instance()->Body().eRouteOption, 1);
}

TEST_F(PanelPartsTest, LeavingWideViewRestoresTheZoomButAtMost12) {
    UISettingRecord& r = CMgrConfigUISetting::Instance()->Record();
    r.eMapScreenMode = 3;
    r.eRightZoomLevel = 14;
    Activate({"DriveButtonBarSceneHandler"});
    Update();
    EXPECT_TRUE(Shown(280));
    BoardHelper().SetCheckBoxChecked(280, 1);
    EXPECT_EQ(Press(280), 2);
    EXPECT_EQ(r.eRightZoomLevel, 13);
    BoardHelper().SetCheckBoxChecked(280, 0);
    Press(280);
    EXPECT_EQ(r.eRightZoomLevel, 12);
    r.eRightZoomLevel = 5;
    BoardHelper().SetCheckBoxChecked(280, 1);
    Press(280);
    BoardHelper().SetCheckBoxChecked(280, 0);
    Press(280);
    EXPECT_EQ(r.eRightZoomLevel, 5);
    // The driver zooms by hand in wide view: the zoom popups set the level
    // to come back to (13), so leaving wide view gives 12, not 5.
    BoardHelper().SetCheckBoxChecked(280, 1);
    Press(280);
    OverviewRestoreLevel = 13;
    BoardHelper().SetCheckBoxChecked(280, 0);
    Press(280);
    EXPECT_EQ(r.eRightZoomLevel, 12);
}

// A painter whose right view has the car in the middle of the picture.
class CarViewPainter : public MapScreenPainter {
public:
    CarViewPainter() {
        view.carX = 400;
        view.carY = 240;
    }
    int Step(int32_t, int32_t) override { return 0; }
    void Reset() override {}
    const DrawViewState* GetRightViewState() const override { return &view; }
    DrawViewState view;
};

bool NoValidFix() { return false; }

// The arrow in navigation mode 1 with style 1, or with any style while the
// draw settings' arrow flag is 1 (else the style's picture); without a
// valid fix it is red on the full-map screen only: the map-move and route
// screens show the mark where the driver puts it.
TEST_F(PanelPartsTest, TheCarMarkIsTheArrowByStyleOrFlagAndRedOnlyOnTheMapWithoutAFix) {
    struct Case {
        const char* what;
        int32_t chapter, style, flag;
        int drawn;          // 1 the arrow, 2 the style's picture
        uint16_t first;     // the arrow's first triangle, left of the tip
    };
    constexpr uint16_t kGreen = ((90 >> 3) << 11) | ((222 >> 2) << 5) | (100 >> 3);
    constexpr uint16_t kRed = ((255 >> 3) << 11) | ((127 >> 2) << 5) | (128 >> 3);
    const Case cases[] = {
        {"full map, style 1", 16, 1, 0, 1, kRed},
        {"map move, style 1", 19, 1, 0, 1, kGreen},
        {"route information, style 1", 21, 1, 0, 1, kGreen},
        {"eco screen, style 1", 33, 1, 0, 1, kGreen},
        {"full map, style 2", 16, 2, 0, 2, 0},
        {"full map, style 2 with the arrow flag", 16, 2, 1, 1, kRed},
        {"map move, style 2 with the arrow flag", 19, 2, 1, 1, kGreen},
    };
    CarMarkSceneHandler::SetFixValiditySource(&NoValidFix);
    CMgrConfigModuleDraw* draw = CMgrConfigModuleDraw::Instance();
    CMgrConfigUISetting::Instance()->Record().eRightMapMode = 1;
    CarViewPainter painter;
    CarMarkSceneHandler mark;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMgrConfigUISetting::Instance()->Record().eCarMark = c.style;
        draw->carArrow.store(c.flag);
        BoardHelper().FillControlImage(1, 0);
        mark.Activate(c.chapter);
        mark.Update({c.chapter, &painter, 1});
        EXPECT_EQ(mark.LastDrawn(), c.drawn);
        if (c.drawn == 1) {
            EXPECT_EQ(BoardHelper().GetControlBitmap(1)->Pixel(396, 235), c.first);
        }
        mark.OnDeactivate(c.chapter);
    }
    draw->carArrow.store(0);
    CarMarkSceneHandler::SetFixValiditySource(nullptr);
}

TEST_F(PanelPartsTest, TheSimulationScreenTakesTheRouteButtonsWithoutActing) {
    Activate({"DriveButtonBarSceneHandler"}, 95);
    EXPECT_EQ(Press(10), 2);
    EXPECT_EQ(Press(134), 2);
    EXPECT_EQ(Press(297), 2);
    Activate({"DriveButtonBarSceneHandler"}, 16);
    EXPECT_EQ(Press(10), 5);
    EXPECT_EQ(Press(134), 5);
    EXPECT_EQ(CMgrConfigUIInfoCourseCurrent::Instance()->m_eRouteType, 10);
}

}  // namespace
