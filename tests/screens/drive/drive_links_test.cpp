// The program's drive links of the background alternative route with the
// real modules behind them: via points at an interchange take the entry or
// exit links of the demo district's interchange from the search module;
// an offered alternative is kept or dropped by the distance driven past its
// branch (the guidance settings' update from the latest guidance state, the
// limit by the matched road's class); the offer's minute checks count the
// minutes off the route on the guidance settings' stamp and counter; the
// time since the planner's last route; all on a fake clock.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "route/module_rp.h"
#include "screens/drive/drive_base.h"
#include "search/module_sch.h"
#include "settings/module_gps.h"
#include "settings/module_svc.h"
#include "support/temp_dir.h"
#include "tests/search/search_module_fixture.h"
#include "tools/writers/demo_map.h"
#include "tools/writers/search_db_writer.h"
#include "tools/writers/theme_ic_writer.h"

namespace {

// The program's links with a course of the test's own.
class CourseLinks : public DriveRouteLinks {
public:
    DriveCourse Course() override { return course; }
    int NearestICLinks(const MapPoint& point, int exitSide, int32_t* ids, int max) override {
        return ProgramDriveRouteLinks().NearestICLinks(point, exitSide, ids, max);
    }
    DriveCourse course;
};

class Drive : public BaseChapterDrive {
public:
    Drive() : BaseChapterDrive(16) {}
};

const writers::DemoLink& Ramp() {
    for (const writers::DemoLink& l : writers::DemoLinks())
        if (l.nameUtf8 == "별빛나들목") return l;
    static writers::DemoLink none;
    return none;
}

TEST(DriveLinksTest, ViaPointsAtTheInterchangeTakeItsEntryAndExitLinks) {
    testsupport::TempDir dir;
    ASSERT_TRUE(writers::WriteDemoSearch(dir.Path()));
    ASSERT_TRUE(writers::WriteDemoThemesAndCodes(dir.Path()));
    const writers::DemoLink& ramp = Ramp();
    ASSERT_FALSE(ramp.shape.empty());
    // The ramp of 별빛IC is stored from the expressway to the grid: the way
    // on drives it backwards (bit 27), the way off forwards.
    const int32_t entry = static_cast<int32_t>(ramp.number | (1u << 27));
    const int32_t exit = static_cast<int32_t>(ramp.number);

    CourseLinks links;
    links.course.viaCount = 3;
    links.course.via[0] = {1, 1, 0, ramp.shape.back()};   // on at the grid
    links.course.via[1] = {1, 0, 1, {ramp.shape.front().x + 500, ramp.shape.front().y}};
    links.course.via[2] = {1, 2, 0, ramp.shape.front()};  // off at the expressway
    links.course.goal = {1, 0, 0, {ramp.shape.front().x + 9000, ramp.shape.front().y}};
    SetDriveRouteLinks(&links);
    Drive drive;
    drive.FillRoutePoints();
    {
        // Without the search module nothing is found.
        const RoutePointSet& p = drive.Request().points;
        EXPECT_EQ(p.viaKind[0], 5);
        EXPECT_EQ(p.viaKind[2], 6);
        EXPECT_EQ(p.linkCount1, 0);
        EXPECT_EQ(p.linkCount2, 0);
    }
    CModuleSCH* sch = CModuleSCH::Instance();
    ASSERT_TRUE(searchtest::StartModule(*sch, dir.Path()));
    drive.FillRoutePoints();
    const RoutePointSet& p = drive.Request().points;
    EXPECT_EQ(p.viaCount, 3);
    ASSERT_EQ(p.linkCount1, 1);
    EXPECT_EQ(p.links1[0], entry);
    ASSERT_EQ(p.linkCount2, 1);
    EXPECT_EQ(p.links2[0], exit);
    EXPECT_EQ(sch->Stop(), 1);
    SetDriveRouteLinks(nullptr);
}

// The guidance and GPS settings of an alternative offered (re-route state
// 3) whose branch lies 1000 m from the route's start, the minute stamp now.
class OfferTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDriveRouteLinks(nullptr);
        svc->SetState(CMgrConfigModuleSVC::kStateGuiding);
        svc->SetReRouteState(kReRouteOffered);
        svc->ResetTrackingState();
        svc->SetAlternativeHeld(1, kBranchM);
        CarAt(0, 3);
    }
    void TearDown() override {
        svc->SetReRouteState(kReRouteIdle);
        svc->SetAlternativeHeld(0);
        svc->ResetTrackingState();
        svc->StoreGuideState(tagSVCGUIDESTATE());
        CMgrConfigModuleGPS::Instance()->SetMatchInfo(tagMAPMATCHINFO());
    }
    // The car drivenM from the route's start on a road of the class.
    void CarAt(int32_t drivenM, int32_t roadClass, int32_t matchState = 1) {
        tagSVCGUIDESTATE state;
        state.travelLengthM = drivenM;
        svc->StoreGuideState(state);
        tagMAPMATCHINFO match;
        match.status = matchState;
        match.roadClass = roadClass;
        CMgrConfigModuleGPS::Instance()->SetMatchInfo(match);
    }

    static constexpr int32_t kBranchM = 1000;
    platform::FakeClock clock{5000000};
    platform::ScopedClock scoped{clock};
    CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
    Drive drive;
};

TEST_F(OfferTest, KeptOrDroppedByTheDistanceDrivenPastItsBranch) {
    struct Case {
        const char* what;
        int32_t passedM;  // past the branch (negative: before it)
        int32_t roadClass;
        int32_t matchState;
        int32_t state;    // after the poll
    } cases[] = {
        {"class 6 street, 280 m past", 280, 6, 1, kReRouteOffered},
        {"class 6 street, 300 m past", 300, 6, 1, kReRouteIdle},
        {"class 6 street, 320 m past", 320, 6, 1, kReRouteIdle},
        {"class 6 street, before the branch", -2000, 6, 1, kReRouteOffered},
        {"motorway, 1199 m past", 1199, 1, 1, kReRouteOffered},
        {"motorway, 1200 m past", 1200, 1, 1, kReRouteIdle},
        {"class 4 road, 599 m past", 599, 4, 1, kReRouteOffered},
        {"class 4 road, 600 m past", 600, 4, 1, kReRouteIdle},
        {"class 7, 199 m past", 199, 7, 1, kReRouteOffered},
        {"class 7, 200 m past", 200, 7, 1, kReRouteIdle},
        {"unmatched on a class 6 street: 600 m, 320 m past", 320, 6, 2, kReRouteOffered},
        {"unmatched: 600 m past", 600, 6, 2, kReRouteIdle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        svc->SetReRouteState(kReRouteOffered);
        svc->SetAlternativeHeld(1, kBranchM);
        CarAt(kBranchM + c.passedM, c.roadClass, c.matchState);
        clock.Advance(150);
        drive.PollRouteSearch();
        EXPECT_EQ(svc->GetReRouteState(), c.state);
    }
}

TEST_F(OfferTest, TheDistancePastTheBranchIsKeptOnceTheBranchIsBehind) {
    CarAt(kBranchM + 280, 6);
    drive.PollRouteSearch();
    EXPECT_EQ(ProgramDriveRouteLinks().BranchPassedDistanceM(), 280);
    // A guidance state without the distance (a new route's first) leaves it.
    CarAt(0, 6);
    EXPECT_EQ(ProgramDriveRouteLinks().BranchPassedDistanceM(), 280);
    CarAt(kBranchM + 320, 6);
    drive.PollRouteSearch();
    EXPECT_EQ(svc->GetReRouteState(), kReRouteIdle);
    // A new offer starts again at 0.
    svc->SetAlternativeHeld(1, 5000);
    EXPECT_EQ(ProgramDriveRouteLinks().BranchPassedDistanceM(), 0);
}

TEST_F(OfferTest, EveryMinuteOffTheRouteIsCountedAndTheSecondDropsTheOffer) {
    // Guidance is not running: the car is never on a route link (-1).
    const uint32_t start = static_cast<uint32_t>(clock.TickMs64());
    clock.Advance(59999);
    drive.PollRouteSearch();
    EXPECT_EQ(svc->GetTracking().reRouteCount, 0);
    EXPECT_EQ(svc->GetReRouteStamp(), start);
    clock.Advance(1);
    drive.PollRouteSearch();
    EXPECT_EQ(svc->GetTracking().reRouteCount, 1);
    EXPECT_EQ(svc->GetReRouteStamp(), start + 60000);
    EXPECT_EQ(svc->GetReRouteState(), kReRouteOffered);
    // Within the next minute the distance rule only.
    clock.Advance(59999);
    drive.PollRouteSearch();
    EXPECT_EQ(svc->GetTracking().reRouteCount, 1);
    EXPECT_EQ(svc->GetReRouteState(), kReRouteOffered);
    clock.Advance(1);
    drive.PollRouteSearch();
    EXPECT_EQ(svc->GetTracking().reRouteCount, 2);
    EXPECT_EQ(svc->GetReRouteState(), kReRouteIdle);
}

TEST(DriveLinksTest, TheTimeSinceThePlannersLastRoute) {
    platform::FakeClock clock{7000000};
    platform::ScopedClock scoped{clock};
    DriveRouteLinks& links = ProgramDriveRouteLinks();
    ModuleRP* rp = ModuleRP::Instance();
    ASSERT_NE(rp, nullptr);
    EXPECT_EQ(links.SinceLastRouteMs(), -1) << "no route planned yet";
    rp->GetElapsedTicks(1);
    clock.Advance(59999);
    EXPECT_EQ(links.SinceLastRouteMs(), 59999);
    clock.Advance(1);
    EXPECT_EQ(links.SinceLastRouteMs(), 60000);
}

}  // namespace
