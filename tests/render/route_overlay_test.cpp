// The route overlay: arrow marks, the displays of the route rows and the
// route being driven, the caches it keeps between frames, and the view
// fitting, on the demo district's style and layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "guidance/collect_data.h"
#include "guidance/toll_price.h"
#include "mapdb/mgr_map.h"
#include "render/route_overlay.h"
#include "render/view_fit.h"
#include "settings/global_data.h"
#include "settings/module_gps.h"
#include "settings/module_svc.h"
#include "shell/shell_services.h"
#include "support/overlay_frame.h"
#include "support/temp_dir.h"
#include "tools/writers/demo_map.h"

namespace {

TEST(RouteMarks, PlacedEverySpacingAlongThePolyline) {
    // An L: 250 units east, then 250 north; a mark every 200 units.
    const MapPoint points[] = {{1000, 1000}, {1250, 1000}, {1250, 1250}};
    std::vector<MneRouteMark> marks;
    BuildRouteMarks(points, 3, 200.0, marks);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].x, 1200);
    EXPECT_EQ(marks[0].y, 1000);
    EXPECT_EQ(marks[0].nextPoint, 1);
    EXPECT_EQ(marks[0].prevX, 1000);
    EXPECT_DOUBLE_EQ(marks[0].distance, 200.0);
    EXPECT_EQ(marks[0].bearingDeg, 270);   // east, counted counterclockwise from north
    // 50 units left of the first leg, 150 into the second.
    EXPECT_EQ(marks[1].x, 1250);
    EXPECT_EQ(marks[1].y, 1150);
    EXPECT_EQ(marks[1].nextPoint, 2);
    EXPECT_EQ(marks[1].prevX, 1250);
    EXPECT_EQ(marks[1].prevY, 1000);
    EXPECT_DOUBLE_EQ(marks[1].distance, 400.0);
    EXPECT_EQ(marks[1].bearingDeg, 0);

    // Repeated points and a line shorter than the spacing give no marks.
    const MapPoint same[] = {{5, 5}, {5, 5}, {105, 5}};
    BuildRouteMarks(same, 3, 200.0, marks);
    EXPECT_TRUE(marks.empty());
    // The spacing of an arrow size: 6 x size + 12 map units.
    EXPECT_DOUBLE_EQ(RouteMarkSpacing(228.0), 1380.0);
}

TEST(RouteMarks, ArrowTurnsCounterclockwise) {
    const struct {
        int angle;
        ScreenPoint tip, leftBarb;
    } cases[] = {
        {0, {0, -8}, {-8, 10}},    // pointing up
        {90, {-8, 0}, {10, 8}},    // a quarter turn counterclockwise: pointing left
        {180, {0, 8}, {8, -10}},
        {450, {-8, 0}, {10, 8}},   // taken modulo 360
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const auto p = ArrowPoints(c.angle);
        EXPECT_EQ(p[0].x, c.tip.x);
        EXPECT_EQ(p[0].y, c.tip.y);
        EXPECT_EQ(p[1].x, c.leftBarb.x);
        EXPECT_EQ(p[1].y, c.leftBarb.y);
        EXPECT_EQ(p[4].x, p[0].x);   // closed
        EXPECT_EQ(p[4].y, p[0].y);
    }
}

TEST(RouteMarks, MapSpaceArrowLiesAlongTheRoute) {
    // At the equator a map unit east is as long as one north. Heading north
    // (bearing 0): the barbs leave the tip backwards, 75 degrees either side
    // of south: (-sin 105, cos 105) and (-sin 255, cos 255) times 1000.
    const auto p = RouteArrowPoints({0, 0}, 0, 1000);
    const MapPoint expected[5] = {{0, 0}, {-966, -259}, {0, -120}, {966, -259}, {0, 0}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p[i], expected[i]) << i;
    // Heading west (90 counterclockwise from north): the barbs trail east.
    const auto west = RouteArrowPoints({0, 0}, 90, 1000);
    EXPECT_EQ(west[1], (MapPoint{259, -966}));
    EXPECT_EQ(west[3], (MapPoint{259, 966}));
    // At 60 degrees north a metre east takes twice the map units.
    const MapPoint north60{0, 60 * kMapUnitsPerDegree};
    const auto far = RouteArrowPoints(north60, 0, 1000);
    EXPECT_EQ(far[1], (MapPoint{-1932, north60.y - 259}));
}

TEST(ViewFit, NeededScaleKeepsATenPercentMargin) {
    // A route box twice as wide as the screen at scale 2500.
    EXPECT_DOUBLE_EQ(FitNeededScale(2500, 1600, 100, 800, 480), 5500.0);
    // The taller side decides.
    EXPECT_DOUBLE_EQ(FitNeededScale(100, 80, 480, 800, 480), 110.0);
    const struct {
        int level, fitted;
    } levels[] = {{9, 9}, {10, 9}, {11, 9}, {12, 9}, {13, 13}, {14, 13}, {15, 15}, {0, 0}};
    for (const auto& l : levels) EXPECT_EQ(FitLevel(l.level), l.fitted) << l.level;
}

// ---- On the demo district -----------------------------------------------------------------

const MapPoint kCentre = testsupport::kDistrictCentre;

// A straight route west to east through the centre, in two segments.
MneRoutePath StraightRoute(int32_t halfLength, int option) {
    MneRoutePath p;
    p.enabled = 1;
    p.routeOption = option;
    p.points = {{kCentre.x - halfLength, kCentre.y}, {kCentre.x, kCentre.y}, {kCentre.x + halfLength, kCentre.y}};
    p.segments = {{0, 1}, {1, 2}};
    return p;
}

class RouteOverlayTest : public testsupport::OverlayFrameTest {
protected:
    void SetUp() override {
        OverlayFrameTest::SetUp();
        m_map->SetPassHandler(MnePass::kRoute, [this](CMneDrawMap& m, const MnePassContext& c) {
            MneOverlayInputs in;
            m_source.Read(&in);
            m_overlay.DrawRoute(m, in, &m_source, c.routeFlag);
        });
    }
    // Inputs driving along the straight route with the car at the centre.
    MneOverlayInputs Driving(uint32_t version = 1) const {
        MneOverlayInputs in;
        auto set = std::make_shared<MneRouteSet>();
        set->version = version;
        set->driven = StraightRoute(3000, 1);
        in.routes = set;
        in.selectedRoute = -1;
        in.routeState = 3;
        in.car.known = 1;
        in.car.segment = 1;
        in.car.pointOffset = 0;
        in.car.position = kCentre;
        return in;
    }
    void Draw(const MneOverlayInputs& in, MneDrawRequest r) {
        m_source.Set(in);
        ASSERT_EQ(m_map->DrawFrame(r), 1);
    }
    uint32_t BandColour(int which, int colourIndex = 1) {
        uint32_t c[6];
        m_map->Style().GetRouteColours(c, colourIndex - 1, 0, 0);
        return c[2 + which];
    }

    // One route row 40 km east and 9 km north, fitted by the view fitting.
    const MneOverlayInputs& FitOneBentRoute() {
        auto set = std::make_shared<MneRouteSet>();
        set->version = 1;
        set->rows[0] = StraightRoute(20000, 1);
        set->rows[0].points[2].y += 9000;
        m_fitInputs.routes = set;
        m_fitInputs.selectedOption = 1;
        m_source.Set(m_fitInputs);
        m_map->SetViewFitter([this](CMneDrawMap& m, int mode, int level) {
            MapPoint centre{};
            return FitView(m, m_fitInputs, mode, &centre, level < 0 ? -1 : m.Style().ScaleOfLevel(level));
        });
        return m_fitInputs;
    }

    MneFixedOverlayInputs m_source;
    MneRouteOverlay m_overlay;
    MneOverlayInputs m_fitInputs;
};

TEST_F(RouteOverlayTest, SelectedRowIsDrawnOverTheOthers) {
    // Three enabled rows along the same line; the second is selected.
    MneOverlayInputs in;
    auto set = std::make_shared<MneRouteSet>();
    set->version = 1;
    set->rows[0] = StraightRoute(3000, 1);
    set->rows[1] = StraightRoute(3000, 2);
    set->rows[2] = StraightRoute(3000, 4);
    in.routes = set;
    in.selectedOption = 2;
    Draw(in, Request());
    uint32_t colours[6];
    ASSERT_TRUE(m_map->Style().GetRouteColours(colours, NcConfigMap::FlagToIndex(2), 0, 0));
    const MapPoint between{kCentre.x - 500, kCentre.y};   // away from the arrows
    EXPECT_EQ(PixelAt(between), Rgb565FromColor(colours[0]));
    // Rows drawn in index order would leave the third on top.
    in.selectedOption = 4;
    Draw(in, Request());
    ASSERT_TRUE(m_map->Style().GetRouteColours(colours, NcConfigMap::FlagToIndex(4), 0, 0));
    EXPECT_EQ(PixelAt(between), Rgb565FromColor(colours[0]));
    // No row with the selected option: nothing is drawn.
    in.selectedOption = 8;
    Draw(in, Request());
    EXPECT_EQ(CountPixels(colours[0]), 0);
}

TEST_F(RouteOverlayTest, DrivenRouteSplitsAtTheCar) {
    Draw(Driving(), Request());
    const MapPoint behind{kCentre.x - 700, kCentre.y}, ahead{kCentre.x + 700, kCentre.y};
    EXPECT_EQ(PixelAt(behind), Rgb565FromColor(BandColour(2)));   // driven core
    EXPECT_EQ(PixelAt(ahead), Rgb565FromColor(BandColour(0)));    // ahead core
    // Without the car's position on it, all of the route is ahead.
    MneOverlayInputs unknown = Driving();
    unknown.car.position = {};
    Draw(unknown, Request());
    EXPECT_EQ(PixelAt(behind), Rgb565FromColor(BandColour(0)));
    // A colour setting outside 1..5 draws nothing.
    MneOverlayInputs badColour = Driving();
    badColour.routeColourNight = 6;
    Draw(badColour, Request());
    EXPECT_EQ(CountPixels(BandColour(0)), 0);
}

TEST_F(RouteOverlayTest, BirdViewFillsTheBand) {
    MneDrawRequest r = Request();
    r.birdView = 1;
    r.northUp = 0;
    Draw(Driving(), r);
    EXPECT_GT(CountPixels(BandColour(0)), 200);   // the part ahead, filled
    EXPECT_GT(CountPixels(BandColour(2)), 200);   // the part driven
    EXPECT_TRUE(m_overlay.OutlinesHeld(0));
}

TEST_F(RouteOverlayTest, ComparisonShowsTheNewRouteInItsFixedColours) {
    MneOverlayInputs in = Driving();
    auto set = std::make_shared<MneRouteSet>(*in.routes);
    set->rows[0] = StraightRoute(3000, 1);
    set->rows[0].points[1].y += 250;   // the new route bends north
    in.routes = set;
    in.selectedOption = 0;
    MneDrawRequest r = Request();
    r.viewMode = 10;
    r.scaleStep = 10;
    Draw(in, r);
    EXPECT_EQ(m_map->Request().viewMode, 10);
    EXPECT_GT(CountPixels(kRouteFixedCore), 100);
    EXPECT_GT(CountPixels(BandColour(0)), 100);   // and the route being driven over it
}

TEST_F(RouteOverlayTest, MarkListsAreKeptUntilTheRouteChanges) {
    Draw(Driving(1), Request());
    const int32_t count = m_overlay.MarkCount(0);
    const MneRouteMark* marks = m_overlay.Marks(0);
    ASSERT_GT(count, 0);
    EXPECT_EQ(m_overlay.MarkVersion(0), 1u);
    // Same version and size: the list is used as it is, even though the
    // points differ.
    MneOverlayInputs longer = Driving(1);
    auto set = std::make_shared<MneRouteSet>(*longer.routes);
    set->driven = StraightRoute(9000, 1);
    longer.routes = set;
    Draw(longer, Request());
    EXPECT_EQ(m_overlay.MarkCount(0), count);
    EXPECT_EQ(m_overlay.Marks(0), marks);
    // A new version rebuilds it.
    set = std::make_shared<MneRouteSet>(*set);
    set->version = 2;
    longer.routes = set;
    Draw(longer, Request());
    EXPECT_GT(m_overlay.MarkCount(0), count);
    EXPECT_EQ(m_overlay.MarkVersion(0), 2u);
}

TEST_F(RouteOverlayTest, CachesAreReleasedByTheRules) {
    MneOverlayInputs in;
    auto set = std::make_shared<MneRouteSet>();
    set->version = 1;
    for (int row = 0; row < 4; ++row) set->rows[static_cast<size_t>(row)] = StraightRoute(3000, 1 << row);
    in.routes = set;
    in.selectedOption = 1;
    Draw(in, Request());
    for (int list = 2; list < 6; ++list) EXPECT_GT(m_overlay.MarkCount(list), 0) << list;

    // Row 2 disabled: its list (4) goes at the next route drawing, the others stay.
    auto fewer = std::make_shared<MneRouteSet>(*set);
    fewer->rows[2].enabled = 0;
    in.routes = fewer;
    m_overlay.ReleaseRouteCaches(in, &m_source);
    EXPECT_EQ(m_overlay.MarkCount(4), 0);
    EXPECT_EQ(m_overlay.MarkArrowSize(4), -1.0);
    EXPECT_GT(m_overlay.MarkCount(2), 0);
    EXPECT_GT(m_overlay.MarkCount(3), 0);
    EXPECT_GT(m_overlay.MarkCount(5), 0);

    // A newly adopted route: every list goes, and the word reads 0 again.
    m_source.SetRouteChanged();
    m_overlay.ReleaseRouteCaches(in, &m_source);
    for (int list = 0; list < 6; ++list) EXPECT_EQ(m_overlay.MarkCount(list), 0) << list;
    EXPECT_EQ(m_source.TakeRouteChanged(), 0);
}

TEST_F(RouteOverlayTest, SplitScreenKeepsTheOutlinesOfTheRouteView) {
    MneDrawRequest r0 = Request(0, 10, 0), r1 = Request(0, 10, 1);
    r0.birdView = r1.birdView = 1;
    r0.northUp = r1.northUp = 0;
    Draw(Driving(), r0);
    Draw(Driving(), r1);
    ASSERT_TRUE(m_overlay.OutlinesHeld(0));
    ASSERT_TRUE(m_overlay.OutlinesHeld(1));
    MneOverlayInputs split = Driving();
    split.mapScreenMode = 2;
    split.leftMapMode = 2;
    m_overlay.ReleaseRouteCaches(split, nullptr);
    EXPECT_TRUE(m_overlay.OutlinesHeld(0));
    EXPECT_FALSE(m_overlay.OutlinesHeld(1));
    // Without the car on the route nothing of the driven route is kept.
    split.car.known = 0;
    m_overlay.ReleaseRouteCaches(split, nullptr);
    EXPECT_FALSE(m_overlay.OutlinesHeld(0));
}

TEST_F(RouteOverlayTest, NoArrowsAboveLevel17) {
    Draw(Driving(), Request());
    MneOverlayInputs in = Driving();
    EXPECT_EQ(m_overlay.DrawRouteArrows(*m_map, in, 18, 0, in.routes->driven, &in.car, 100.0, 0), 0);
    EXPECT_EQ(m_overlay.DrawRouteArrows(*m_map, in, 10, 0, in.routes->driven, &in.car, 100.0, 0), 1);
}

// The bird's-eye arrows lie in map space: twice the arrow size covers about
// four times the pixels (a screen dart would stay the same).
TEST_F(RouteOverlayTest, MapSpaceArrowsGrowWithTheArrowSize) {
    auto whiteOf = [&](double size) {
        Draw(MneOverlayInputs{}, Request());
        const int before = CountPixels(0xFFFFFF);
        EXPECT_EQ(DrawRouteArrow(*m_map, kCentre, 90, 0, size), 1);
        return CountPixels(0xFFFFFF) - before;
    };
    const int small = whiteOf(400), large = whiteOf(800);
    ASSERT_GT(small, 10);
    EXPECT_GT(large, 3 * small);
    EXPECT_LT(large, 5 * small);
}

TEST_F(RouteOverlayTest, FittingModesFitTheRoute) {
    const MneOverlayInputs& in = FitOneBentRoute();
    const std::shared_ptr<const MneRouteSet>& set = in.routes;
    int levels[3] = {};
    MapPoint centres[3];
    const int modes[3] = {3, 4, 10};
    for (int i = 0; i < 3; ++i) {
        MneDrawRequest r = Request();
        r.viewMode = static_cast<uint8_t>(modes[i]);
        r.scaleStep = 0;
        ASSERT_EQ(m_map->DrawFrame(r), 1);
        levels[i] = r.scaleStep;   // the level drawn
        centres[i] = m_map->Coords().GetCentre();
    }
    EXPECT_EQ(levels[1], levels[0]);
    EXPECT_EQ(levels[2], levels[0]);
    // The middle of the route's box.
    EXPECT_EQ(centres[2].x, kCentre.x);
    EXPECT_EQ(centres[2].y, kCentre.y + 4500);
    EXPECT_NE(levels[0], 10);
    EXPECT_NE(levels[0], 11);
    EXPECT_NE(levels[0], 12);
    EXPECT_NE(levels[0], 14);
    // Every point of the route is on screen.
    for (const MapPoint& p : set->rows[0].points) {
        const ScreenPoint s = At(p);
        EXPECT_GE(s.x, 0);
        EXPECT_LT(s.x, 400);
        EXPECT_GE(s.y, 0);
        EXPECT_LT(s.y, 240);
    }
    // View mode 2 fits nothing.
    MapPoint none{};
    EXPECT_EQ(FitView(*m_map, in, 2, &none, -1), 0);
    EXPECT_EQ(none.x, 0);
}

// A fit area keeps the whole route inside the part of the view it names
// (the map left free by a screen's panels), for both whole-route modes; an
// area outside the view is the whole view.
TEST_F(RouteOverlayTest, TheRouteIsFittedIntoTheRequestsFitArea) {
    const MneOverlayInputs& in = FitOneBentRoute();
    const std::shared_ptr<const MneRouteSet>& set = in.routes;
    const struct {
        int mode;
        ScreenRect area;   // asked for
        ScreenRect within;  // where every point must lie
    } cases[] = {
        {3, {0, 40, 270, 210}, {0, 40, 270, 210}},
        {4, {0, 40, 270, 210}, {0, 40, 270, 210}},
        {4, {130, 0, 400, 120}, {130, 0, 400, 120}},
        {4, {0, 0, 500, 240}, {0, 0, 400, 240}},   // wider than the view
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " area " << c.area.left << "," << c.area.top << ","
                                        << c.area.right << "," << c.area.bottom);
        MneDrawRequest r = Request(c.mode, 0);
        r.fitLeft = static_cast<uint16_t>(c.area.left);
        r.fitTop = static_cast<uint16_t>(c.area.top);
        r.fitRight = static_cast<uint16_t>(c.area.right);
        r.fitBottom = static_cast<uint16_t>(c.area.bottom);
        ASSERT_EQ(m_map->DrawFrame(r), 1);
        int32_t left = INT32_MAX, right = INT32_MIN;
        for (const MapPoint& p : set->rows[0].points) {
            const ScreenPoint s = At(p);
            EXPECT_GE(s.x, c.within.left);
            EXPECT_LE(s.x, c.within.right);
            EXPECT_GE(s.y, c.within.top);
            EXPECT_LE(s.y, c.within.bottom);
            left = std::min(left, s.x), right = std::max(right, s.x);
        }
        // Centred in the area, not squeezed into a corner of it.
        EXPECT_NEAR((left + right) / 2, (c.within.left + c.within.right) / 2, 2);
    }
}

// ---- A gathered route, read from the guidance settings ------------------------------------

// The district's left turn off the main street at its third crossing
// (links 9 and 10 east, then 31 north), from the middle of its first link
// to the middle of its last, gathered by guidance and handed to the
// guidance settings, drawn the way the screens' frames read it: the route
// information (planned rows) and a drive screen (the route under guidance,
// split at the car on the second link).
class GuidedRouteFrameTest : public testsupport::OverlayFrameTest {
protected:
    static void SetUpTestSuite() {
        s_mapDir = new testsupport::TempDir();
        ASSERT_TRUE(writers::WriteDemoMap(s_mapDir->Path()));
        ASSERT_EQ(CMgrMap::Instance()->Open(s_mapDir->Path()), 1) << CMgrMap::Instance()->LastOpenFailure();
    }
    static void TearDownTestSuite() {
        CMgrMap::Instance()->Close();
        delete s_mapDir;
        s_mapDir = nullptr;
    }
    void SetUp() override {
        OverlayFrameTest::SetUp();
        m_map->SetPassHandler(MnePass::kRoute, [this](CMneDrawMap& m, const MnePassContext& c) {
            MneOverlayInputs in;
            m_source.Read(&in);
            m_overlay.DrawRoute(m, in, &m_source, c.routeFlag);
        });
        m_map->SetViewFitter([this](CMneDrawMap& m, int mode, int level) {
            MneOverlayInputs in;
            m_source.Read(&in);
            MapPoint centre{};
            return FitView(m, in, mode, &centre, level < 0 ? -1 : m.Style().ScaleOfLevel(level));
        });
    }
    void TearDown() override {
        CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        svc->ClearGuideData();
        svc->ClearSlotGuideData();
        svc->SetGuideDataPresent(0);
        svc->SetState(0);
        svc->ClearGuideStatus();
        svc->ResetTrackingState();
        CMgrConfigGlobalData::Instance().m_selectedRoute.store(0);
        OverlayFrameTest::TearDown();
    }

    static std::vector<MapPoint> Driven(int32_t id) {
        std::vector<MapPoint> s = writers::DemoLinks().at(static_cast<size_t>((id & 0x7FFFFFF) - 1)).shape;
        if (id & 0x8000000) std::reverse(s.begin(), s.end());
        return s;
    }
    static MapPoint Between(MapPoint a, MapPoint b, int num, int den) {
        return MapPoint{a.x + static_cast<int32_t>((static_cast<int64_t>(b.x) - a.x) * num / den),
                        a.y + static_cast<int32_t>((static_cast<int64_t>(b.y) - a.y) * num / den)};
    }
    // The route gathered from the middle of its first link to the middle of
    // its last, in the settings' form.
    GuideRoute Gathered() {
        CMneCalTollPrice toll;
        toll.OpenAt(m_tollDir.File("Toll.dat"), CMgrMap::Instance()->TollGates());
        CMneCollectData collect;
        EXPECT_EQ(collect.Init(*CMgrMap::Instance(), &toll), 1);
        std::vector<tagSVCROUTEPOINTIN> points(2);
        points[0] = {0, Driven(kLinks.front())[1],
                     static_cast<int32_t>(GetApproxDistance(Driven(kLinks.front())[0], Driven(kLinks.front())[1]))};
        points[1] = {static_cast<int32_t>(kLinks.size()) - 1, Driven(kLinks.back())[1],
                     static_cast<int32_t>(GetApproxDistance(Driven(kLinks.back())[0], Driven(kLinks.back())[1]))};
        const std::vector<int32_t> traffic(kLinks.size(), 0);
        EXPECT_EQ(collect.SetRoute(static_cast<int>(kLinks.size()), kLinks.data(), traffic.data(), 2, points.data()), 1);
        EXPECT_EQ(collect.Gather(), 1);
        GuideRoute route;
        EXPECT_EQ(collect.BuildGuideRoute(&route), 1);
        return route;
    }
    // A pixel of the colour within two pixels of the point.
    bool Near(const MapPoint& p, uint32_t colour) {
        const ScreenPoint s = At(p);
        const uint16_t want = Rgb565FromColor(colour);
        for (int32_t y = std::max(0, s.y - 2); y <= std::min(239, s.y + 2); ++y)
            for (int32_t x = std::max(0, s.x - 2); x <= std::min(399, s.x + 2); ++x)
                if (m_map->Picture().Pixel(x, y) == want) return true;
        return false;
    }

    const std::vector<int32_t> kLinks{9, 10, 31};
    static inline testsupport::TempDir* s_mapDir = nullptr;
    testsupport::TempDir m_tollDir;
    MneSettingsOverlayInputs m_source;
    MneRouteOverlay m_overlay;
};

TEST_F(GuidedRouteFrameTest, RouteInformationAndDriveFramesShowTheRoute) {
    CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
    ASSERT_EQ(svc->SetSlotRoute(0, Gathered(), nullptr, 0), 1);

    // The route information: the planned route, the whole of it fitted.
    MneDrawRequest r = Request(4, 0);
    ASSERT_EQ(m_map->DrawFrame(r), 1);
    const int level = r.scaleStep;
    const MapPoint centre = m_map->Coords().GetCentre();
    uint32_t row[6];
    ASSERT_TRUE(m_map->Style().GetRouteColours(row, 0, 0, 0));
    const MapPoint carAt = Between(Driven(10).front(), Driven(10).back(), 1, 2);
    const MapPoint along[] = {
        Between(Driven(9)[1], Driven(9).back(), 1, 2),   // behind the car, on the first link
        Between(Driven(10).front(), carAt, 1, 2),        // behind it on its own link
        Between(carAt, Driven(10).back(), 1, 2),         // ahead of it
        Between(Driven(31).front(), Driven(31)[1], 1, 2),
    };
    for (const MapPoint& p : along) {
        const ScreenPoint s = At(p);
        SCOPED_TRACE(testing::Message() << "at " << s.x << ", " << s.y);
        ASSERT_TRUE(s.x >= 0 && s.x < 400 && s.y >= 0 && s.y < 240);
        EXPECT_TRUE(Near(p, row[0]));
    }

    // Guided, the car halfway along the second link.
    ASSERT_EQ(svc->SelectSlot(0), 1);
    svc->SetState(CMgrConfigModuleSVC::kStateGuiding);
    tagSVCGUIDESTATE state;
    state.linkIndex = 1;
    svc->StoreGuideState(state);
    tagMAPMATCHINFO match;
    match.status = 1;
    match.x = carAt.x;
    match.y = carAt.y;
    CMgrConfigModuleGPS::Instance()->SetMatchInfo(match);
    MneOverlayInputs in;
    m_source.Read(&in);
    ASSERT_TRUE(in.car.known);
    const int colourIndex = in.routeColourNight;   // request byte 7 is 0: the night setting
    uint32_t band[6];
    ASSERT_TRUE(m_map->Style().GetRouteColours(band, colourIndex - 1, 0, 0));

    // A drive screen: driven behind the car, ahead after it.
    CMgrConfigGlobalData::Instance().m_selectedRoute.store(-1);
    r = Request(0, level);
    r.centre = centre;
    ASSERT_EQ(m_map->DrawFrame(r), 1);
    const uint32_t drivenCore = band[4], aheadCore = band[2];
    EXPECT_TRUE(Near(along[0], drivenCore));
    EXPECT_TRUE(Near(along[1], drivenCore));
    EXPECT_TRUE(Near(along[2], aheadCore));
    EXPECT_TRUE(Near(along[3], aheadCore));
    EXPECT_FALSE(Near(along[2], drivenCore));
}

// Once a route is guided its planned rows are gone. The route information
// (whole route, no drive screen) and a drive screen during the route
// simulation (guidance suspended) still show the guided route, split at the
// car, whose place on the route guidance keeps tracking in both states.
TEST_F(GuidedRouteFrameTest, TheGuidedRouteIsShownWithoutPlannedRowsAndWhileSimulating) {
    CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
    ASSERT_EQ(svc->SetSlotRoute(0, Gathered(), nullptr, 0), 1);
    ASSERT_EQ(svc->SelectSlot(0), 1);
    svc->ClearSlotGuideData();
    const MapPoint carAt = Between(Driven(10).front(), Driven(10).back(), 1, 2);
    tagSVCGUIDESTATE state;
    state.linkIndex = 1;
    svc->StoreGuideState(state);
    tagMAPMATCHINFO match;
    match.status = 1;
    match.x = carAt.x;
    match.y = carAt.y;
    CMgrConfigModuleGPS::Instance()->SetMatchInfo(match);
    const MapPoint behind = Between(Driven(9)[1], Driven(9).back(), 1, 2);
    const MapPoint ahead = Between(Driven(31).front(), Driven(31)[1], 1, 2);
    MneDrawRequest fitted = Request(4, 0);
    ASSERT_EQ(m_map->DrawFrame(fitted), 1);
    const int level = fitted.scaleStep;
    const MapPoint centre = m_map->Coords().GetCentre();
    const struct {
        const char* screen;
        int32_t svcState;
        int32_t selectedRoute;
        int viewMode;
    } cases[] = {
        {"route information while guiding", CMgrConfigModuleSVC::kStateGuiding, 0, 3},
        {"route information while simulating", CMgrConfigModuleSVC::kStateSuspended, 0, 3},
        {"drive screen while simulating", CMgrConfigModuleSVC::kStateSuspended, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        svc->SetState(c.svcState);
        CMgrConfigGlobalData::Instance().m_selectedRoute.store(c.selectedRoute);
        MneOverlayInputs in;
        m_source.Read(&in);
        EXPECT_TRUE(in.car.known);
        uint32_t band[6];
        ASSERT_TRUE(m_map->Style().GetRouteColours(band, in.routeColourNight - 1, 0, 0));
        MneDrawRequest r = Request(c.viewMode, level);
        r.centre = centre;
        ASSERT_EQ(m_map->DrawFrame(r), 1);
        EXPECT_TRUE(Near(behind, band[4]));   // driven core
        EXPECT_TRUE(Near(ahead, band[2]));    // ahead core
    }
}

// Two planned routes on the same roads, by options 1 and 2: the route of the
// option the driver chose is drawn on top in its option's colours, whichever
// row it is.
TEST_F(GuidedRouteFrameTest, TheChosenOptionsRowIsDrawnOnTop) {
    CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
    ASSERT_EQ(svc->SetSlotRoute(0, Gathered(), nullptr, 0), 1);
    ASSERT_EQ(svc->SetSlotRoute(1, Gathered(), nullptr, 0), 1);
    uint32_t first[6], second[6];
    ASSERT_TRUE(m_map->Style().GetRouteColours(first, 1, 0, 0));
    ASSERT_TRUE(m_map->Style().GetRouteColours(second, 2, 0, 0));
    ASSERT_NE(first[0], second[0]);
    const MapPoint onRoute = Between(Driven(10).front(), Driven(10).back(), 1, 2);
    const struct {
        int32_t chosen;
        const uint32_t* want;
        const uint32_t* under;
    } cases[] = {{2, second, first}, {1, first, second}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        ResetRouteOptionSlots(1);
        AddRouteOptionSlot(2);
        g_nSelectedRouteOption = c.chosen;
        PublishRouteOptions();
        MneOverlayInputs in;
        m_source.Read(&in);
        ASSERT_TRUE(in.routes);
        EXPECT_EQ(in.routes->rows[0].routeOption, 1);
        EXPECT_EQ(in.routes->rows[1].routeOption, 2);
        EXPECT_EQ(in.selectedOption, c.chosen);
        MneDrawRequest r = Request(4, 0);
        ASSERT_EQ(m_map->DrawFrame(r), 1);
        EXPECT_TRUE(Near(onRoute, c.want[0]));
        EXPECT_FALSE(Near(onRoute, c.under[0]));
    }
    ResetRouteOptionSlots(0);
    g_nSelectedRouteOption = 0;
    PublishRouteOptions();
}

}  // namespace

namespace {

// A route of one section per link on a country-size network: the drawing
// source hands every section over, also when only the section table of the
// route under guidance is replaced by one 65,536 sections longer (its
// points stay where they are).
TEST(RouteSetSourceTest, LongRoutesKeepEverySection) {
    constexpr int32_t kPoints = 70001;
    const int32_t counts[] = {4464, 70000, 4464};
    CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
    {
        MgrLock hold(*svc->GetLock());
        GuideRoute& route = svc->SelectedRoute();
        ASSERT_TRUE(route.pathPoints.Allocate(kPoints));
        for (int32_t i = 0; i < kPoints; ++i) route.pathPoints[i] = MapPoint{i, i};
    }
    MneSettingsOverlayInputs source;
    for (const int32_t sections : counts) {
        SCOPED_TRACE(testing::Message() << sections << " sections");
        {
            MgrLock hold(*svc->GetLock());
            GuideRoute& route = svc->SelectedRoute();
            ASSERT_TRUE(route.sections.Allocate(sections));
            for (int32_t i = 0; i < sections; ++i) route.sections[i] = GuideSection{i, i + 1};
        }
        MneOverlayInputs in;
        source.Read(&in);
        ASSERT_TRUE(in.routes);
        const MneRoutePath& driven = in.routes->driven;
        ASSERT_EQ(driven.segments.size(), static_cast<size_t>(sections));
        EXPECT_EQ(driven.segments.back()[1], sections);
    }
    svc->ClearGuideData();
}

}  // namespace
