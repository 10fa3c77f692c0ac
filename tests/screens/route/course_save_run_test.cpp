// The course save screen run whole in the program on the demo data root,
// headless, touched as a driver does: a course to a map-book place planned
// and guided, saved under a name (the saved courses then hold it), and the
// same name in other letter case refused; chapter 126 shows its board with
// back and home; a course of two via points from the name search, reordered,
// saved from the route-point list, found again in the saved-course picker
// after a point was deleted, opened and planned.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/nv_config.h"
#include "platform/file_io.h"
#include "settings/saved_course.h"
#include "tests/shell/program_run_fixture.h"

namespace {

constexpr const char* kToDrive = "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\n";
constexpr const char* kBoxOnly = "touch 400 312\n";
// Chapter 85's number pad (keys 0..8 the digits 1..9, 9 the digit 0) and
// its route button; the route information's start button.
std::string Key(int k) {
    return "touch " + std::to_string(470 + 104 * (k % 3) + 50) + " " + std::to_string(110 + 64 * (k / 3) + 30) + "\n";
}
const std::string kRouteToCafe = std::string("event 79\nwait 300\nexpect-chapter 85\n") + Key(0) + Key(1) + Key(9) +
                                 Key(6) + Key(6) + Key(6) + "touch 705 442\nwait 3000\ntouch 740 452\nwait 500\n" +
                                 "expect-chapter 16\n";
// Board 52: the first row, cancel and save.
constexpr const char* kFirstRow = "touch 170 139\n";
constexpr const char* kSecondRow = "touch 170 201\n";
constexpr const char* kCancel = "touch 105 450\n";
constexpr const char* kSave = "touch 265 450\n";
constexpr const char* kClearKey = "touch 548 439\n";

class CourseSaveRunTest : public navitest::ProgramRunFixture {
protected:
    CourseSaveRunTest() : ProgramRunFixture("tests/screens/route/golden") {}
    void SetUp() override {
        ProgramRunFixture::SetUp();
        if (HasFatalFailure()) return;
        config = root + "/User/Navi/Config";
    }
    std::string config;
};

TEST_F(CourseSaveRunTest, TheCurrentCourseIsSavedAndANameInOtherCaseRefused) {
    // A saved course "work" (the keyboard types capitals only) beside the
    // demo root's own.
    NvFilePath::SetFolders(NvString::FromUtf8(config), NvString::FromUtf8(root));
    int held = 0;
    {
        CMgrConfigUIDataCourse courses;
        CMgrConfigUIInfoCourse course;
        course.SetPoint(0, MakeCoursePos(66586148, 19665046, u"새솔로카페"));
        _tagUISTRUCT_COURSEINFO body = course.Body();
        const std::u16string name = u"work";
        std::copy(name.begin(), name.end(), body.szName);
        ASSERT_EQ(courses.AddItem(body, 1), 1);
        ASSERT_EQ(courses.Save(nullptr), 1);
        held = courses.GetCount(0);
    }
    NvFilePath::SetFolders(NvString(), NvString());
    ASSERT_EQ(Run(std::string(kToDrive) + kRouteToCafe + "event 124\nwait 300\nexpect-chapter 126\n" +
                  Shot("board_126") + "event 90\nwait 300\nexpect-chapter 16\nevent 85\nwait 300\n" +
                  "expect-chapter 90\ntype WORK\nwait 150\n" + kSave + "wait 300\n" + kBoxOnly +
                  "wait 300\nexpect-chapter 90\n" + kClearKey + "type ㅊㅜㄹㄱㅡㄴ\nwait 150\n" +
                  Shot("course_save") + kFirstRow + "wait 900\n" + Shot("course_save_point") + kSecondRow +
                  "wait 900\n" + Shot("course_save_here") + kSave +
                  "wait 300\n" + kBoxOnly + "wait 300\nexpect-chapter 16\n"),
              0)
        << output;
    EXPECT_TRUE(Has("[ROUTE] course save: 1 points: 새솔로카페")) << output;
    // The empty row below the only point shows where the car stands.
    EXPECT_TRUE(Has("[ROUTE] course save preview: 현재위치 at level 13\n")) << output;
    EXPECT_FALSE(Has("[ROUTE] course \"WORK\"")) << output;
    EXPECT_TRUE(Has("[ROUTE] course \"출근\" of 1 points added 1 saved 1")) << output;
    // The saved courses, read as the saved-course list reads them.
    NvFilePath::SetFolders(NvString::FromUtf8(config), NvString::FromUtf8(root));
    {
        CMgrConfigUIDataCourse courses;
        ASSERT_EQ(courses.GetCount(0), held + 1);
        const int at = courses.FindItemByName(u"출근");
        ASSERT_GE(at, 0);
        _tagUISTRUCT_COURSEINFO body;
        ASSERT_EQ(courses.GetItem(at, &body, 0), 1);
        CMgrConfigUIInfoCourse course;
        course.Assign(body);
        NvString goal;
        course.GetPointName(goal, 0);
        EXPECT_EQ(goal.ToU16String(), u"새솔로카페");
    }
    NvFilePath::SetFolders(NvString(), NvString());
    ExpectGolden("board_126");
    ExpectGolden("course_save");
    ExpectGolden("course_save_point");
    ExpectGolden("course_save_here");
}

TEST_F(CourseSaveRunTest, ACourseThatCannotBeWrittenLeavesTheSavedCoursesAsTheyWere) {
    // A folder where the saved courses' file belongs: nothing can replace it.
    std::filesystem::remove(config + "/RegCourse.udt");
    ASSERT_TRUE(std::filesystem::create_directory(config + "/RegCourse.udt"));
    ASSERT_EQ(Run(std::string(kToDrive) + kRouteToCafe + "event 85\nwait 300\nexpect-chapter 90\n" + kClearKey +
                  "type ㅊㅜㄹㄱㅡㄴ\nwait 150\n" + kSave + "wait 300\n" + kBoxOnly +
                  "wait 300\nexpect-chapter 90\n" + kCancel + "wait 300\nexpect-chapter 16\n" +
                  "event 16\nwait 600\nexpect-chapter 30\ntouch 648 78\nwait 300\ntouch 452 134\nwait 600\n" +
                  "expect-chapter 89\n"),
              0)
        << output;
    EXPECT_TRUE(Has("[ROUTE] course \"출근\" of 1 points added 1 saved 0\n")) << output;
    // The picker finds no course: the one that failed is not kept.
    EXPECT_TRUE(Has("[SEARCH] saved courses \"\": 0, rows from 0: \n")) << output;
    EXPECT_FALSE(Has("출근 (1)")) << output;
}

// The route-point list (chapter 30, board 24): a place of the name search
// added by its initials; the course and edit rows; on the order page the
// second row moved up.
std::string AddByName(const std::string& keys) {
    return "touch 452 134\nwait 300\nexpect-chapter 42\nevent 44\nwait 300\nexpect-chapter 40\ntype " + keys +
           "\nwait 600\ntouch 170 140\nwait 900\ntouch 748 448\nwait 900\nexpect-chapter 30\n";
}
constexpr const char* kToPointList = "event 16\nwait 600\nexpect-chapter 30\n";
constexpr const char* kCourseRow = "touch 648 78\nwait 300\n";
constexpr const char* kEditRow = "touch 548 78\nwait 300\n";
constexpr const char* kMoveSecondUp =
    "touch 648 134\nwait 600\nexpect-chapter 88\ntouch 170 202\nwait 900\ntouch 452 134\nwait 300\n"
    "touch 648 134\nwait 900\nexpect-chapter 30\n";
// The course row's load and save buttons, the edit row's delete button and
// the question's "예".
constexpr const char* kLoadCourse = "touch 452 134\nwait 300\nexpect-chapter 89\n";
constexpr const char* kSaveCourse = "touch 548 134\nwait 300\nexpect-chapter 90\n";
constexpr const char* kDeleteChosen = "touch 550 134\nwait 300\ntouch 310 312\nwait 600\n";
// The saved-course picker (board 46): its first row and open button.
constexpr const char* kPickerFirstRow = "touch 170 93\nwait 900\n";
constexpr const char* kPickerOpen = "touch 546 28\nwait 600\nexpect-chapter 30\n";
// The point list's clear choice, its route button and the conditions'
// search.
constexpr const char* kPlanCourse =
    "touch 750 78\nwait 1500\ntouch 748 404\nwait 600\nexpect-chapter 25\ntouch 724 446\nwait 300\n"
    "expect-reached 18\n";

TEST_F(CourseSaveRunTest, ACourseSavedFromThePointListIsFoundInThePickerOpenedAndPlanned) {
    ASSERT_EQ(Run(std::string(kToDrive) + kToPointList + AddByName("ㅎㅂ") + AddByName("ㅅㄴ") + kCourseRow +
                  kMoveSecondUp + kCourseRow + kSaveCourse + "type ㅅㅏㄴㅊㅐㄱ\nwait 150\n" + kSave + "wait 300\n" +
                  kBoxOnly + "wait 300\nexpect-chapter 30\n" + kEditRow + kDeleteChosen + kCourseRow + kLoadCourse +
                  "type ㅅㅏㄴ\nwait 600\n" + kPickerFirstRow + Shot("saved_course_found") + kPickerOpen + kPlanCourse),
              0)
        << output;
    // Reordered, then saved as it stood.
    EXPECT_TRUE(Has("[ROUTE] point list: 2 points, selected 0, rows from 0: 솔내길쉼터|한빛로약국\n")) << output;
    EXPECT_TRUE(Has("[ROUTE] course \"산책\" of 2 points added 1 saved 1\n"));
    // One point deleted; the picker finds the saved course by its first
    // syllable, and opening it brings both points back in their order.
    const size_t deleted = output.find("[ROUTE] point list: 1 points, selected -1, rows from 0: 한빛로약국\n");
    ASSERT_NE(deleted, std::string::npos);
    EXPECT_NE(output.find("[SEARCH] saved courses \"산\": 1, rows from 0: 산책 (2) 솔내길쉼터>>한빛로약국\n", deleted),
              std::string::npos);
    const size_t opened = output.find("[SEARCH] saved course 0 opened: 2 points\n", deleted);
    ASSERT_NE(opened, std::string::npos);
    EXPECT_NE(output.find("[ROUTE] point list: 2 points, selected -1, rows from 0: 솔내길쉼터|한빛로약국\n", opened),
              std::string::npos);
    EXPECT_NE(output.find("[CHAPTER] chapter 18 shown", opened), std::string::npos);
    ExpectGolden("saved_course_found");
}

}  // namespace
