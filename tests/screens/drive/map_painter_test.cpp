// The map-screen painters against a fake draw module: the requests of the
// one- and two-view layouts, the panel modes, the zoom clamp and the
// automatic zoom, and what happens to a refused request, a failed frame and
// a draw module that never answers.
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "screens/drive/map_painter.h"
#include "settings/ui_setting.h"

namespace {

// The fake goes to status 0 when it accepts a request, and Finish sets status 1; CopyFrame fails
// until the first Finish, because frame number 0 means no frame yet; a refused request still
// counts in asked but is not recorded.
class FakeDrawModule : public DrawModuleSeam {
public:
    int GetDrawStatus() override { return status; }
    int RequestDraw(const MneDrawRequest& request) override {
        ++asked;
        if (!accept) return 0;
        requests.push_back(request);
        status = 0;
        return 1;
    }
    // Each copied frame fills the whole 800x480 image with the last finished colour and reports
    // the car position and the drawn step that the test chose.
    int CopyFrame(DibImage565* out, MneFrameRecord* record) override {
        if (frameNumber == 0) return 0;
        if (out) {
            out->Create(800, 480);
            out->Fill(colour);
        }
        if (record) {
            *record = MneFrameRecord{};
            record->frameNumber = frameNumber;
            record->gpsOnScreen = {carX, carY};
            record->scaleStep = drawnStep;
        }
        return 1;
    }
    // The fake always proposes one level deeper than the one it is given, so the automatic-zoom
    // test can see whether the painter used the answer (6 becomes 7).
    int CalcAutoZoom(int level, uint32_t, int* newLevel, uint32_t*) override {
        ++autoZoomCalls;
        *newLevel = level + 1;
        return 1;
    }
    // The module finishes the outstanding frame in the given colour.
    void Finish(uint16_t c) {
        ++frameNumber;
        colour = c;
        status = 1;
    }

    // Status 1 means idle or done and 0 means busy after an accepted request; one test sets -1 for
    // a module that has ended.
    int status = 1;
    bool accept = true;
    int asked = 0;
    int autoZoomCalls = 0;
    uint32_t frameNumber = 0;
    uint16_t colour = 0;
    int32_t carX = 400, carY = 360;
    int32_t drawnStep = 0;
    std::vector<MneDrawRequest> requests;
};

class MapPainterTest : public ::testing::Test {
protected:
    // The seam is installed before any painter exists. The shared settings record is saved here
    // and restored in TearDown, because tests write zoom levels back into it. Automatic zoom is
    // switched off, so CalcAutoZoom is reached only where a test turns it on.
    void SetUp() override {
        SetDrawModuleSeam(&m_draw);
        ui = &CMgrConfigUISetting::Instance()->Record();
        saved = *ui;
        CMgrConfigUISetting::FillDefaults(*ui);
        ui->eMapAutoZoomIn = 0;
        ManualZoomLeft = ManualZoomRight = 1;
    }
    void TearDown() override {
        *ui = saved;
        SetDrawModuleSeam(nullptr);
        ManualZoomLeft = ManualZoomRight = 2;
    }

    // The fake clock is installed for the fixture's lifetime, so wait timeouts move only when
    // m_clock.Advance is called.
    platform::FakeClock m_clock{100000};
    platform::ScopedClock m_scoped{m_clock};
    FakeDrawModule m_draw;
    UISettingRecord* ui = nullptr;
    UISettingRecord saved{};
};

// Screen mode 3 is one view: a single 800x480 request for screen 1 that carries the right view's
// zoom, mode and direction. Step keeps returning 0 until the module finishes, and then returns 1
// with the fake's colour and the car position from the frame record.
TEST_F(MapPainterTest, OneViewFillsTheScreenWithTheRightViewsSettings) {
    ui->eMapScreenMode = 3;
    ui->eRightZoomLevel = 10;
    ui->eRightMapMode = 2;          // bird's-eye
    ui->eRightMapDirection = 2;     // north up
    DualMapPainter painter;
    EXPECT_EQ(painter.Step(1000, 2000), 0);
    ASSERT_EQ(m_draw.requests.size(), 1u);
    const MneDrawRequest& r = m_draw.requests[0];
    EXPECT_EQ(r.screenIndex, 1);
    EXPECT_EQ(r.viewWidth, 800);
    EXPECT_EQ(r.viewHeight, 480);
    EXPECT_EQ(r.scaleStep, 10);
    EXPECT_EQ(r.birdView, 1);
    EXPECT_EQ(r.northUp, 1);
    EXPECT_EQ(r.centre, (MapPoint{1000, 2000}));
    EXPECT_EQ(r.centreShift, 0u);
    EXPECT_EQ(painter.Step(1000, 2000), 0) << "the frame is still being drawn";
    m_draw.Finish(0x1234);
    EXPECT_EQ(painter.Step(1000, 2000), 1);
    EXPECT_EQ(painter.Frame().Pixel(10, 10), 0x1234);
    ASSERT_NE(painter.GetRightViewState(), nullptr);
    EXPECT_EQ(painter.GetRightViewState()->carX, 400);
    EXPECT_EQ(painter.GetRightViewState()->directionFlag, 0) << "the bird's-eye view has no direction flag";
}

// With two views the left view is asked first at 400 px on screen 0, and the right view only after
// the left is done. Step returns 1 only when both are done; the left picture is kept in the split
// DC, whose last pixel (399,479) still has the left colour.
TEST_F(MapPainterTest, TwoViewsTakeTwoRequestsAndKeepTheLeftHalf) {
    ui->eMapScreenMode = 1;
    ui->eLeftZoomLevel = 5;
    ui->eRightZoomLevel = 9;
    DualMapPainter painter;
    EXPECT_EQ(painter.Step(7, 8), 0);
    m_draw.Finish(0x00F0);
    EXPECT_EQ(painter.Step(7, 8), 0) << "the left view alone is not a frame";
    m_draw.Finish(0x0F00);
    EXPECT_EQ(painter.Step(7, 8), 1);
    ASSERT_EQ(m_draw.requests.size(), 2u);
    const MneDrawRequest& left = m_draw.requests[0];
    const MneDrawRequest& right = m_draw.requests[1];
    EXPECT_EQ(left.screenIndex, 0);
    EXPECT_EQ(left.viewWidth, 400);
    EXPECT_EQ(left.scaleStep, 5);
    EXPECT_EQ(left.centreShift, 1u);
    EXPECT_EQ(right.screenIndex, 1);
    EXPECT_EQ(right.viewWidth, 800);
    EXPECT_EQ(right.scaleStep, 9);
    EXPECT_EQ(right.centreShift, 1u);
    ASSERT_NE(painter.GetSplitDC(), nullptr);
    EXPECT_EQ(painter.GetSplitDC()->Width(), 400);
    EXPECT_EQ(painter.GetSplitDC()->Pixel(399, 479), 0x00F0) << "the left view is kept";
    EXPECT_EQ(painter.Frame().Pixel(0, 0), 0x0F00) << "the frame is the right view";
}

// A covered panel makes Step return 1 at once with nothing asked; 0x40 asks a half-width request
// with view mode 5; 0x02 asks a full-width one; 0x400 asks nothing and returns 0. Each row resets
// the fake to idle so that a new painter can ask.
TEST_F(MapPainterTest, PanelModes) {
    struct Case {
        int32_t panelMode;
        int32_t screenMode;
        int stepResultAtOnce;   // without any frame
        size_t requestsAtOnce;
        uint8_t viewMode;
        uint16_t width;
    };
    const Case cases[] = {
        {kPanelModeCovered, 3, 1, 0, 0, 0},   // the panel covers the screen: no map
        {0x40, 3, 0, 1, 5, 400},              // the panel's half layout first
        {0x02, 3, 0, 1, 0, 800},              // the panel's full layout
        {0x400, 3, 0, 0, 0, 0},               // no layout: nothing asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panelMode);
        m_draw.requests.clear();
        m_draw.status = 1;
        ui->eMapScreenMode = c.screenMode;
        DualMapPainter painter;
        painter.SetPanelMode(c.panelMode, 0);
        EXPECT_EQ(painter.Step(1, 2), c.stepResultAtOnce);
        ASSERT_EQ(m_draw.requests.size(), c.requestsAtOnce);
        if (c.requestsAtOnce) {
            EXPECT_EQ(m_draw.requests[0].viewMode, c.viewMode);
            EXPECT_EQ(m_draw.requests[0].viewWidth, c.width);
        }
    }
}

// The stored levels are clamped to 1..14 (0 and -3 become 1, 15 becomes 14, 7 is kept), and the
// clamped value is both requested and written back into the record.
TEST_F(MapPainterTest, ZoomLevelsOutsideTheRangeAreWrittenBack) {
    struct Case {
        int32_t stored, expected;
    };
    for (const Case c : {Case{0, 1}, Case{15, 14}, Case{-3, 1}, Case{7, 7}}) {
        m_draw.requests.clear();
        m_draw.status = 1;
        ui->eMapScreenMode = 3;
        ui->eRightZoomLevel = c.stored;
        DualMapPainter painter;
        painter.Step(0, 0);
        ASSERT_EQ(m_draw.requests.size(), 1u);
        EXPECT_EQ(m_draw.requests[0].scaleStep, c.expected) << c.stored;
        EXPECT_EQ(ui->eRightZoomLevel, c.expected) << c.stored;
    }
}

// Manual zoom flags 1 and 2 both keep CalcAutoZoom from being called; only flag 0 lets the painter
// ask it, and then the returned level 7 is requested and written back in place of 6.
TEST_F(MapPainterTest, AutomaticZoomOnlyWithoutManualZoom) {
    ui->eMapScreenMode = 3;
    ui->eMapAutoZoomIn = 1;
    ui->lAutoZoomInDrawScreen.bFullMap = 1;
    ui->eRightZoomLevel = 6;
    for (int32_t flag : {1, 2}) {
        ManualZoomRight = flag;
        m_draw.status = 1;
        DualMapPainter painter;
        painter.Step(0, 0);
        EXPECT_EQ(m_draw.autoZoomCalls, 0) << "manual zoom flag " << flag;
    }
    ManualZoomRight = 0;
    m_draw.requests.clear();
    m_draw.status = 1;
    DualMapPainter painter;
    painter.Step(0, 0);
    EXPECT_EQ(m_draw.autoZoomCalls, 1);
    ASSERT_EQ(m_draw.requests.size(), 1u);
    EXPECT_EQ(m_draw.requests[0].scaleStep, 7);
    EXPECT_EQ(ui->eRightZoomLevel, 7);
}

// A refused request sends the step state back to 0 and counts a refusal, so the next Step asks
// again (asked reaches 2) instead of waiting for a frame that was never started.
TEST_F(MapPainterTest, RefusedRequestIsAskedAgainNotWaitedFor) {
    ui->eMapScreenMode = 3;
    DualMapPainter painter;
    m_draw.accept = false;
    EXPECT_EQ(painter.Step(0, 0), 0);
    EXPECT_EQ(painter.StepState(), 0);
    EXPECT_EQ(painter.RefusedRequests(), 1u);
    m_draw.accept = true;
    EXPECT_EQ(painter.Step(0, 0), 0);
    EXPECT_EQ(m_draw.asked, 2);
    m_draw.Finish(0x0001);
    EXPECT_EQ(painter.Step(0, 0), 1);
}

// After one good frame a second request is made, and the module then reports -1. The step fails,
// counts one failed frame and keeps the earlier picture.
TEST_F(MapPainterTest, FailedFrameKeepsTheLastGoodFrame) {
    ui->eMapScreenMode = 3;
    DualMapPainter painter;
    painter.Step(0, 0);
    m_draw.Finish(0x0ABC);
    ASSERT_EQ(painter.Step(0, 0), 1);
    painter.Step(0, 0);
    m_draw.status = -1;   // the draw module ended: no new picture
    EXPECT_EQ(painter.Step(0, 0), 0);
    EXPECT_EQ(painter.FailedFrames(), 1u);
    EXPECT_EQ(painter.Frame().Pixel(5, 5), 0x0ABC);
    // Idle again without a new frame number: nothing was drawn either.
    m_draw.status = 1;
    painter.Step(0, 0);
    // The Step above may have made a new request, which sets the fake to busy; status is set to
    // idle again but with no new frame number, so there is still nothing to copy and the old
    // picture stays.
    m_draw.status = 1;
    EXPECT_EQ(painter.Step(0, 0), 0);
    EXPECT_EQ(painter.Frame().Pixel(5, 5), 0x0ABC);
}

// At one millisecond short of kFrameWaitMs the painter still waits in state 4; the next
// millisecond gives the wait up, counts it and returns to state 0.
TEST_F(MapPainterTest, WaitForADrawModuleThatNeverAnswersIsGivenUp) {
    ui->eMapScreenMode = 3;
    DualMapPainter painter;
    painter.Step(0, 0);
    m_clock.Advance(MapScreenPainter::kFrameWaitMs - 1);
    EXPECT_EQ(painter.Step(0, 0), 0);
    EXPECT_EQ(painter.StepState(), 4) << "still waiting";
    m_clock.Advance(1);
    EXPECT_EQ(painter.Step(0, 0), 0);
    EXPECT_EQ(painter.TimedOutWaits(), 1u);
    EXPECT_EQ(painter.StepState(), 0) << "the next step asks again";
}

// Blit returns the number of rows copied after clipping to both images. A 480-row source at (0,0)
// in a 200-row target copies 200; at (-50,-20) it starts at source row 20 and still fills 200; at
// y 190 only 10 rows fit; x 300 equals the target width, so 0; source rows from 470 leave 10.
TEST_F(MapPainterTest, BlitClipsToBothImages) {
    DibImage565 src(800, 480), dst(300, 200);
    src.Fill(0x1111);
    dst.Fill(0x2222);
    struct Case {
        int32_t dx, dy, sx, sy, w, h;
        int32_t rows;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 800, 480, 200},       // a screen-sized copy into a smaller bitmap
        {-50, -20, 0, 0, 800, 480, 200},   // dragged up and left
        {250, 190, 0, 0, 800, 480, 10},    // mostly off the bottom right
        {300, 0, 0, 0, 10, 10, 0},         // wholly outside
        {0, 0, 790, 470, 100, 100, 10},    // beyond the source's edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapScreenPainter::Blit(dst, c.dx, c.dy, src, c.sx, c.sy, c.w, c.h), c.rows) << c.dx << "," << c.dy;
    EXPECT_EQ(dst.Pixel(299, 199), 0x1111);
}

// The progress painter asks for level 11 with centre mode 1 and returns 1 only after the frame is
// finished; the info painter, given centre (0,0), asks for view mode 3 at level 0.
TEST_F(MapPainterTest, RoutePaintersAskOneViewAtATime) {
    RouteProgressMapPainter progress;
    EXPECT_EQ(progress.Step(5, 6), 0);
    ASSERT_EQ(m_draw.requests.size(), 1u);
    EXPECT_EQ(m_draw.requests[0].scaleStep, 11);
    EXPECT_EQ(m_draw.requests[0].centreMode, 1);
    EXPECT_EQ(progress.Step(5, 6), 0);
    m_draw.Finish(0x0002);
    EXPECT_EQ(progress.Step(5, 6), 1);

    RouteInfoMapPainter info;
    m_draw.requests.clear();
    info.Step(0, 0);   // no centre: the whole route
    ASSERT_EQ(m_draw.requests.size(), 1u);
    EXPECT_EQ(m_draw.requests[0].viewMode, 3);
    EXPECT_EQ(m_draw.requests[0].scaleStep, 0);
}

// The whole route is drawn at the level the draw module fits it to; the
// screen zooms and centres on from that level, not from its own.
TEST_F(MapPainterTest, AFittedRouteFrameTellsTheLevelItWasDrawnAt) {
    // The module reports step 7 for the fitted whole-route frame, and LastState takes 7 rather
    // than the set 11. Once overview is off and a centre is given, the request and the state both
    // use 11, although the record still reports 7.
    RouteInfoMapPainter info;
    info.SetScaleLevel(11);
    m_draw.drawnStep = 7;
    info.Step(0, 0);
    m_draw.Finish(0x0002);
    ASSERT_EQ(info.Step(0, 0), 1);
    EXPECT_EQ(info.LastState().scaleLevel, 7);

    info.SetOverview(0);
    info.Step(5, 6);   // a centre: the screen's own level
    m_draw.Finish(0x0002);
    ASSERT_EQ(info.Step(5, 6), 1);
    EXPECT_EQ(m_draw.requests.back().scaleStep, 11);
    EXPECT_EQ(info.LastState().scaleLevel, 11);
}

// The simulation screens keep the car at the middle of the map's height,
// above the simulation panel; the other drive screens low in the map.
TEST_F(MapPainterTest, TheSimulationScreensAskForTheCarAtTheMiddle) {
    // The full painter asks once, gets its frame on the second Step, and does not ask again; the
    // half painter then asks once, so exactly two requests are checked for the centre mode.
    for (const bool middle : {false, true}) {
        SCOPED_TRACE(middle);
        DualMapPainter full;
        HalfMapPainter half;
        full.SetCarAtMiddle(middle);
        half.SetCarAtMiddle(middle);
        m_draw.requests.clear();
        full.Step(5, 6);
        m_draw.Finish(0x0002);
        full.Step(5, 6);
        half.Step(5, 6);
        ASSERT_EQ(m_draw.requests.size(), 2u);
        for (const MneDrawRequest& r : m_draw.requests) EXPECT_EQ(r.centreMode, middle ? 1 : 0);
    }
}

}  // namespace
