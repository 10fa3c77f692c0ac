// The map-move screen's rules that do not need a running program: the point
// checks of the course (same point, a road within 300 m then 3000 m, at
// most 16 via points), the drag tracker's gestures, the distance label,
// the compass image and the building floor rows.
#include <gtest/gtest.h>

#include <vector>

#include "platform/codepage.h"
#include "screens/drive/map_move.h"
#include "settings/course_current.h"

namespace {

// The four points lie 10000 units apart on each axis, so no two are equal; kField is not on the
// course that SetUp builds, so for it only the road check can decide.
constexpr MapPoint kStart{66000000, 19700000};
constexpr MapPoint kVia{66010000, 19710000};
constexpr MapPoint kGoal{66020000, 19720000};
constexpr MapPoint kField{66030000, 19730000};

// The labels are compared as UTF-8 so that EXPECT_EQ can take narrow literals and print a failing
// label readably.
std::string Utf8(const std::u16string& s) { return platform::Utf16ToUtf8(s); }

class MapMovePointTest : public ::testing::Test {
protected:
    // Every test starts from one start, one via point and one destination, with Reset called
    // before the three points are set.
    void SetUp() override {
        m_course.Reset();
        m_course.SetStartPoint(MakeCoursePos(kStart.x, kStart.y, u"출발"), 1);
        m_course.AddWayPoint(MakeCoursePos(kVia.x, kVia.y, u"경유"));
        m_course.SetDestination(MakeCoursePos(kGoal.x, kGoal.y, u"도착"));
    }
    CMgrConfigUIInfoCourseCurrent m_course;
};

// A road check that knows one distance to the nearest road.
MapMoveRoadCheck RoadAt(int32_t metres) {
    // The lambda ignores the point and answers the fixed distance only when it lies within the
    // asked radius, raised to at least 1; otherwise, and for a negative distance, it answers -830,
    // so RoadAt(301) reads as a miss at radius 300 and as 301 at radius 3000.
    return [metres](const MapPoint&, int32_t radius) { return metres >= 0 && metres <= radius ? std::max(metres, 1) : -830; };
}

TEST_F(MapMovePointTest, ThePointChecksGiveTheMapTextOfEachRefusalAndNotice) {
    struct Case {
        const char* what;
        int slot;
        MapPoint point;
        int32_t roadM;  // -1: no road at all
        bool accepted;
        int32_t message;
    };
    // The same-point rows all have a road 10 m away, so only the point comparison can refuse them;
    // the road rows pin both radii: 300 m passes silently, 301 to 3000 m passes with message 186,
    // and 3001 m or no map is refused with 187.
    const Case cases[] = {
        {"start on the via point", kCourseSlotStart, kVia, 10, false, 129},
        {"start on the destination", kCourseSlotStart, kGoal, 10, false, 130},
        {"via point on the start", 0, kStart, 10, false, 131},
        {"via point on a via point", 0, kVia, 10, false, 132},
        {"via point on the destination", 0, kGoal, 10, false, 133},
        {"destination on the start", kCourseSlotGoal, kStart, 10, false, 134},
        {"destination on a via point", kCourseSlotGoal, kVia, 10, false, 135},
        {"destination again on itself", kCourseSlotGoal, kGoal, 10, true, 0},
        {"a road 300 m away", kCourseSlotGoal, kField, 300, true, 0},
        {"a road 301 m away: accepted with the notice", kCourseSlotGoal, kField, 301, true, 186},
        {"a road 3000 m away", 0, kField, 3000, true, 186},
        {"no road within 3000 m", kCourseSlotGoal, kField, 3001, false, 187},
        {"no map at all", kCourseSlotStart, kField, -1, false, 187},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MapMovePointCheck check = CheckMapMovePoint(m_course, c.slot, c.point, RoadAt(c.roadM));
        EXPECT_EQ(check.accepted, c.accepted);
        EXPECT_EQ(check.messageId, c.message);
    }
}

// SetUp already added one via point and the loop adds 14 more (i = 1..14), each 1000 units further
// east so that no two are equal, giving 15; one more reaches 16, where ViaPointsFull first turns
// true.
TEST_F(MapMovePointTest, SixteenViaPointsFillTheCourse) {
    EXPECT_FALSE(ViaPointsFull(m_course));
    for (int i = 1; i < 15; ++i) m_course.AddWayPoint(MakeCoursePos(kVia.x + i * 1000, kVia.y, u"경유"));
    EXPECT_EQ(m_course.GetPointCount(1), 15);
    EXPECT_FALSE(ViaPointsFull(m_course)) << "a sixteenth via point still fits";
    m_course.AddWayPoint(MakeCoursePos(kVia.x + 20000, kVia.y, u"경유"));
    EXPECT_EQ(m_course.GetPointCount(1), 16);
    EXPECT_TRUE(ViaPointsFull(m_course));
}

// The moves are 40 px on x alone and 60 px on y alone; each returns 0 and leaves the state
// pressed, so only movement on both axes counts as a drag, and the press position survives the
// release.
TEST(MapDragTrackerTest, APressThatDoesNotMoveOnBothAxesIsATap) {
    MapDragTracker t;
    t.Press(100, 200, 5);
    EXPECT_EQ(t.Move(140, 200), 0) << "a horizontal move is no drag";
    EXPECT_EQ(t.Move(100, 260), 0) << "nor a vertical one";
    EXPECT_EQ(t.GetState(), MapDragTracker::kPressed);
    EXPECT_EQ(t.Release(), 1);
    EXPECT_EQ(t.GetGesture(), MapDragTracker::kTap);
    EXPECT_EQ(t.PressX(), 100);
    EXPECT_EQ(t.PressY(), 200);
}

// The step to (440,250) changes only x and returns 0, yet Dx and Dy are still 60 and 30, measured
// from the press at (400,240) to the last point, so a straight step does not break the offset.
TEST(MapDragTrackerTest, ADragKeepsItsOffsetAndAStraightStepDoesNotContinueIt) {
    MapDragTracker t;
    t.Press(400, 240, 5);
    EXPECT_EQ(t.Move(420, 250), 1);
    EXPECT_EQ(t.Move(440, 250), 0);
    EXPECT_EQ(t.Move(460, 270), 1);
    EXPECT_EQ(t.Dx(), 60);
    EXPECT_EQ(t.Dy(), 30);
    EXPECT_EQ(t.Release(), 1);
    EXPECT_EQ(t.GetGesture(), MapDragTracker::kDrag);
    EXPECT_EQ(t.Release(), 0) << "a second release ends nothing";
}

// The second Press arrives while the tracker is still dragging; it resets the offset to 0 and
// takes the new tick, so the release ends a plain tap.
TEST(MapDragTrackerTest, ANewPressStartsOverAfterALostRelease) {
    MapDragTracker t;
    t.Press(400, 240, 5);
    t.Move(450, 300);
    // The button-up never came; the next press is a gesture of its own.
    t.Press(10, 20, 900);
    EXPECT_EQ(t.GetState(), MapDragTracker::kPressed);
    EXPECT_EQ(t.Dx(), 0);
    EXPECT_EQ(t.Release(), 1);
    EXPECT_EQ(t.GetGesture(), MapDragTracker::kTap);
    EXPECT_EQ(t.PressTick(), 900u);
}

// Below 1000 the label is in whole metres, with 0 shown as 1 m; from 1000 on it is in kilometres
// with one decimal that is cut off, not rounded (1299 gives 1.2, 23456 gives 23.4).
TEST(MapMoveLabelTest, TheDistanceLabelShowsMetresBelowOneKilometreAndTenthsAbove) {
    struct Case {
        int32_t metres;
        const char* text;
    };
    const Case cases[] = {
        {0, "현위치에서 1m    한빛동"},  {999, "현위치에서 999m    한빛동"},
        {1000, "현위치에서 1.0km    한빛동"}, {1299, "현위치에서 1.2km    한빛동"},
        {23456, "현위치에서 23.4km    한빛동"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metres);
        EXPECT_EQ(Utf8(MapMoveDistanceText(u"현위치에서", c.metres, u"한빛동")), c.text);
    }
}

// The expected ids fit 2047 plus the number of 15-degree steps in (360 - heading), rounded and
// wrapped at 24: heading 90 gives 270/15 = 18, so 2065; heading 8 gives 352/15 ≈ 23.47, so 23 and
// 2070; heading 7 gives 353/15 ≈ 23.53, so 24, which wraps to 0 and gives 2047.
TEST(MapMoveLabelTest, TheCompassImageRoundsTheHeadingToTheNearestOfTwentyFour) {
    struct Case {
        int flag;
        int32_t heading;
        int32_t image;
    };
    const Case cases[] = {
        {1, 123, 2071},                        // the bird's-eye mark
        {0, 353, 2047}, {0, 359, 2047}, {0, 0, 2047}, {0, 7, 2047},
        {0, 8, 2070},  {0, 352, 2048},        // 15 degrees either side
        {0, 180, 2059}, {0, 90, 2065},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        EXPECT_EQ(MapCompassImage(c.flag, c.heading), c.image);
    }
}

// Floor 0 gets five spaces and no prefix; a negative floor gets "B" and its absolute value; a
// positive floor gets the number and "F".
TEST(MapMoveLabelTest, FloorRowsNameBasementsAndFloors) {
    EXPECT_EQ(Utf8(BuildingFloorText(0, u"로비")), "     로비");
    EXPECT_EQ(Utf8(BuildingFloorText(-2, u"주차장")), "B2 주차장");
    EXPECT_EQ(Utf8(BuildingFloorText(3, u"식당")), "3F 식당");
}

}  // namespace
