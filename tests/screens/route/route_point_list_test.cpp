// The route-point list's rules on the demo board 24: where the add button
// puts a new point, deleting the only point, a full course, back while a
// route is guided; and the order and insertion pages' working copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/route/route_point_list.h"
#include "settings/course_current.h"
#include "settings/handover.h"
#include "settings/module_svc.h"
#include "shell/route_point_helpers.h"
#include "tests/screens/search/picker_fixture.h"

namespace {

using pickertest::PickerScreenTest;
using PointList = ChapterRoutePointList;

const char16_t* const kNames[] = {u"한빛로약국", u"새솔로은행", u"누리대로구청", u"가람로카페", u"마루로공원"};

class RoutePointListTest : public PickerScreenTest {
protected:
    void SetUp() override {
        PickerScreenTest::SetUp();
        Course().Reset();
        Course().ClearBackup(2);
        CMgrConfigUIInfo::Instance()->m_nSelectIndex = -1;
        CourseEditState() = CourseEditSlots{};
    }
    void TearDown() override {
        CMgrConfigModuleSVC::Instance()->SetState(0);
        CMgrConfigModuleSVC::Instance()->SetGuideDataPresent(0);
        m_screen.reset();
        Course().Reset();
        Course().ClearBackup(2);
        PickerScreenTest::TearDown();
    }
    static CMgrConfigUIInfoCourseCurrent& Course() { return *CMgrConfigUIInfoCourseCurrent::Instance(); }
    // n via points along a line (the last one the destination when goal).
    static void FillCourse(int n, bool goal) {
        for (int i = 0; i < n; ++i)
            Course().AddViaPoint(MakeCoursePos(66590000 + i * 1000, 19670000, kNames[i % 5]), 1);
        Course().Body().bGoalUserPos = goal ? 1 : 0;
    }
    static std::vector<std::string> CourseNames() {
        std::vector<std::string> names;
        for (int slot = 0; slot < kCourseSlots; ++slot) {
            _tagUISTRUCT_COURSEPOS p;
            if (Course().GetPoint(slot, &p)) names.push_back(platform::Utf16ToUtf8(CoursePosName(p)));
        }
        return names;
    }
    PointList& OpenList() { return Open(std::make_unique<PointList>(kRoutePointListChapter)); }
};

// The add button's slot, by the point chosen and the course's size: the
// hand-over slot of the point-search menu (17: after the last point).
TEST(RoutePointInsertSlotTest, AfterTheChosenPointOrAtTheEnd) {
    struct Case {
        const char* what;
        int32_t selected, count, slot;
    } cases[] = {
        {"nothing chosen", -1, 3, 17},
        {"empty course", -1, 0, 17},
        {"first of three", 0, 3, 1},
        {"second of three", 1, 3, 2},
        {"last of three", 2, 3, 17},
        {"the only point", 0, 1, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RoutePointInsertSlot(c.selected, c.count), c.slot);
    }
    // The first visible row keeps the chosen point on the page of six.
    EXPECT_EQ(RoutePointFirstRow(-1, 6), 0);
    EXPECT_EQ(RoutePointFirstRow(5, 6), 0);
    EXPECT_EQ(RoutePointFirstRow(6, 6), 1);
    EXPECT_EQ(RoutePointFirstRow(16, 6), 11);
}

TEST_F(RoutePointListTest, AddInsertsAfterTheChosenRowAndTheNewPointComesBackChosen) {
    FillCourse(3, true);
    OpenList();
    PressRow(PointList::kList, 0);
    Press(PointList::kAddPoint);
    EXPECT_EQ(CourseEditState().newViaSlot, 1);
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{PointList::kEventAddPoint});
    // The point-search menu inserts there and leaves the slot; back on the
    // list the new point is the chosen one.
    Course().InsertPoint(1, MakeCoursePos(66600000, 19680000, u"마루로공원"));
    CourseEditState().lastAddedViaSlot = 1;
    CourseEditState().viaPointAdded = 1;
    m_screen->DeActiveChapter();
    m_screen->ActiveChapter();
    auto& list = static_cast<PointList&>(*m_screen);
    EXPECT_EQ(list.Selected(), 1);
    EXPECT_EQ(RowText(PointList::kList, 1), "마루로공원");
    EXPECT_EQ(CourseNames(), (std::vector<std::string>{"한빛로약국", "마루로공원", "새솔로은행", "누리대로구청"}));
    // The destination chosen: a new point goes after it (the end).
    PressRow(PointList::kList, 3);
    Press(PointList::kAddPoint);
    EXPECT_EQ(CourseEditState().newViaSlot, kCourseSlotGoal);
}

TEST_F(RoutePointListTest, DeletingTheOnlyPointEmptiesTheListAndDimsOrderAndSave) {
    FillCourse(1, true);
    PointList& list = OpenList();
    EXPECT_FALSE(Dimmed(PointList::kChangeOrder));
    EXPECT_FALSE(Dimmed(PointList::kSaveCourse));
    EXPECT_TRUE(Dimmed(PointList::kDeleteOne));  // nothing chosen yet
    PressRow(PointList::kList, 0);
    EXPECT_FALSE(Dimmed(PointList::kDeleteOne));
    Answer({1});  // "예"
    Press(PointList::kDeleteOne);
    EXPECT_TRUE(CourseNames().empty());
    EXPECT_EQ(list.PointCount(), 0);
    EXPECT_EQ(list.Selected(), -1);
    EXPECT_EQ(RowText(PointList::kList, 0), "");
    EXPECT_TRUE(Dimmed(PointList::kChangeOrder));
    EXPECT_TRUE(Dimmed(PointList::kSaveCourse));
}

TEST_F(RoutePointListTest, ADeletedPointLeavesThePointBeforeItChosen) {
    FillCourse(3, true);
    PointList& list = OpenList();
    PressRow(PointList::kList, 2);
    ASSERT_EQ(list.Selected(), 2);
    Answer({1});  // "예"
    Press(PointList::kDeleteOne);
    EXPECT_EQ(CourseNames(), (std::vector<std::string>{"한빛로약국", "새솔로은행"}));
    EXPECT_EQ(list.Selected(), 1);
    EXPECT_FALSE(Dimmed(PointList::kDeleteOne));
    // An empty row below the points chooses nothing: the choice stays.
    PressRow(PointList::kList, 4);
    EXPECT_EQ(list.Selected(), 1);
}

TEST_F(RoutePointListTest, AFullCourseTakesNoFurtherPoint) {
    FillCourse(kCourseSlots, true);  // 16 via points and the destination
    OpenList();
    EXPECT_TRUE(Dimmed(PointList::kAddPoint));
    EXPECT_EQ(Course().AddViaPoint(MakeCoursePos(66700000, 19700000, u"하나 더"), 1), -1);
    Course().ClearPoint(0, 1);
    m_screen->DeActiveChapter();
    m_screen->ActiveChapter();
    EXPECT_FALSE(Dimmed(PointList::kAddPoint));
}

TEST_F(RoutePointListTest, BackWhileGuidingPutsTheCourseBack) {
    struct Case {
        const char* what;
        bool guiding;
        std::vector<std::string> after;
    } cases[] = {
        {"guiding: the edits are dropped", true, {"한빛로약국", "새솔로은행"}},
        {"not guiding: the edits stay", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Course().Reset();
        FillCourse(2, true);
        CMgrConfigModuleSVC::Instance()->SetState(c.guiding ? CMgrConfigModuleSVC::kStateGuiding : 0);
        CMgrConfigModuleSVC::Instance()->SetGuideDataPresent(c.guiding ? 1 : 0);
        OpenList();
        Answer({1});
        Press(PointList::kDeleteAll);
        EXPECT_TRUE(CourseNames().empty());
        Press(2);  // back
        EXPECT_EQ(CourseNames(), c.after);
        EXPECT_FALSE(Course().IsBackupUsed(1));
        EXPECT_EQ(PostedEvents(), std::vector<int32_t>{kChapterEventBack});
        m_screen->DeActiveChapter();
        m_screen.reset();
    }
}

TEST_F(RoutePointListTest, OrderPageMovesOnACopyAndCancelKeepsTheCourse) {
    FillCourse(3, true);
    Open(std::make_unique<ChapterRoutePointOrder>(kRoutePointOrderChapter));
    EXPECT_TRUE(Dimmed(ChapterRoutePointOrder::kUp));
    PressRow(ChapterRoutePointOrder::kList, 2);
    Press(ChapterRoutePointOrder::kUp);
    Press(ChapterRoutePointOrder::kUp);
    Press(ChapterRoutePointOrder::kUp);  // stops at the top
    EXPECT_EQ(RowText(ChapterRoutePointOrder::kList, 0), "누리대로구청");
    EXPECT_EQ(CourseNames(), (std::vector<std::string>{"한빛로약국", "새솔로은행", "누리대로구청"}));
    Press(ChapterRoutePointOrder::kCancel);
    EXPECT_EQ(CourseNames(), (std::vector<std::string>{"한빛로약국", "새솔로은행", "누리대로구청"}));
    // The same moves written back by the apply button.
    PostedEvents();
    m_screen->DeActiveChapter();
    Open(std::make_unique<ChapterRoutePointOrder>(kRoutePointOrderChapter));
    PressRow(ChapterRoutePointOrder::kList, 2);
    Press(ChapterRoutePointOrder::kUp);
    Press(ChapterRoutePointOrder::kApply);
    EXPECT_EQ(CourseNames(), (std::vector<std::string>{"한빛로약국", "누리대로구청", "새솔로은행"}));
    EXPECT_EQ(CMgrConfigUIInfo::Instance()->m_nSelectIndex, 1);  // the list chooses the moved point
}

TEST_F(RoutePointListTest, InsertionPageStartsAtTheCurrentPositionAndPlacesTheInterchange) {
    FillCourse(2, true);
    CMgrConfigUIInfo::Instance()->ChosenInterchange = MakeCoursePos(66620000, 19690000, u"한빛IC", 1);
    auto& page = Open(std::make_unique<ChapterRoutePointInsert>(kRoutePointInsertChapter));
    EXPECT_FALSE(CMgrConfigUIInfo::Instance()->ChosenInterchange.IsValid());  // taken
    EXPECT_EQ(RowText(ChapterRoutePointInsert::kList, 0), "현위치");
    EXPECT_TRUE(Dimmed(ChapterRoutePointInsert::kConfirm));
    PressRow(ChapterRoutePointInsert::kList, 2);  // after the destination: nothing
    EXPECT_EQ(page.InsertIndex(), -1);
    PressRow(ChapterRoutePointInsert::kList, 1);  // after the first point
    EXPECT_EQ(page.InsertIndex(), 1);
    EXPECT_EQ(RowText(ChapterRoutePointInsert::kList, 2), "한빛IC");
    PressRow(ChapterRoutePointInsert::kList, 0);  // before it: an earlier place
    EXPECT_EQ(page.InsertIndex(), 0);
    Press(ChapterRoutePointInsert::kConfirm);
    EXPECT_EQ(CourseNames(), (std::vector<std::string>{"한빛IC", "한빛로약국", "새솔로은행"}));
    EXPECT_EQ(PostedEvents(), std::vector<int32_t>{ChapterRoutePointInsert::kEventDone});
}

}  // namespace
