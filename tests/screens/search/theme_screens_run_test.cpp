// The theme screens, the course-theme screen, the theme picker (down to
// the walks of 산책로) and the saved-course picker run whole in the program
// on the demo data root, headless, from the theme menu (its first button:
// 여행) and the drive screen. The rows expected are the demo themes (tools/demo_search/
// themes.tsv.inc and the places of places.tsv.inc) and the demo saved
// courses (tools/writers/demo_places_writer.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_io.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

// From the start notice to the drive screen, the main menu, the theme menu
// and its first theme (여행) on the theme picker.
constexpr const char* kToThemePicker =
    "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\nevent 14\nwait 300\nevent 52\nwait 300\n"
    "expect-chapter 49\ntouch 100 120\nwait 500\nexpect-chapter 50\n";
// Rows of the five-row lists (left half and, on the picker, right half).
std::string Row(int row, int x = 170) {
    return "touch " + std::to_string(x) + " " + std::to_string(108 + 74 * row + 37) + "\nwait 500\n";
}
// The left list's scroll bar one row down, the preview's route and second
// button, the back button.
constexpr const char* kLeftScrollDown = "touch 370 400\nwait 400\n";
constexpr const char* kRouteButton = "touch 748 448\nwait 500\n";
constexpr const char* kSecondButton = "touch 648 448\nwait 800\n";
constexpr const char* kBack = "touch 52 28\nwait 500\n";
// The picker's way to 둘레길: 공원 on the left, 숲길 on the right (a step
// down), then 둘레길, a leaf.
const std::string kToDulle = Row(3) + Row(1, 570) + Row(0, 570);
// To 코스 (the sixth entry, after one row of scrolling), then a right row.
const std::string kToCourses = std::string(kLeftScrollDown) + Row(4);

class ThemeScreensRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.File("root");
        ASSERT_TRUE(navitest::CopyDemoRoot(root));
    }
    int Run(const std::string& script) {
        dir.Write("script.txt", script);
        ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"),
                                                       "--script", dir.File("script.txt"), "--trace", "2"});
        const int code = navi.Wait();
        output = navi.Output();
        return code;
    }
    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
    std::string Shot(const std::string& name) { return "screenshot " + dir.File(name + ".ppm") + "\n"; }
    void ExpectGolden(const std::string& name) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(dir.File(name + ".ppm"), bytes));
        testsupport::PpmImage image;
        ASSERT_TRUE(testsupport::DecodePpm(bytes, &image));
        const testsupport::GoldenResult result =
            testsupport::CompareWithGolden(image, "tests/screens/golden/" + name + ".ppm", name);
        EXPECT_TRUE(result.ok) << result.message;
    }

    testsupport::TempDir dir;
    std::string root;
    std::string output;
};

// 둘레길 lists the parks (category 4) and the walking course through them,
// by name; each row's icon by its flag byte (여행: 1128). Around 들꽃길공원
// (127.0303, 37.521): every theme place within 5 km (the 16 places; courses
// are not listed around a place), then within 1 km: 가람로한식당 (474 m),
// 누리대로도서관 (878 m) and the park itself. Back on the results and on the
// picker, which kept its path.
TEST_F(ThemeScreensRunTest, PickerToALeafThemeResultsAndAroundAPlace) {
    const std::string script = std::string(kToThemePicker) + Row(3) + Row(1, 570) + Shot("theme_picker") +
                               Row(0, 570) + "expect-chapter 51\nwait 1500\n" + Row(0) + "wait 1000\n" +
                               Shot("theme_results") + "touch 448 28\nwait 500\nexpect-chapter 54\nwait 1500\n" +
                               "touch 485 80\nwait 300\ntouch 304 192\nwait 1500\n" + Shot("theme_around") + kBack +
                               "expect-chapter 51\n" + kBack + "expect-chapter 50\nquit\n";
    ASSERT_EQ(Run(script), 0) << output;
    EXPECT_TRUE(Has("[SEARCH] theme picker depth 1 right list from 0: 둘레길 (4)")) << output;
    EXPECT_TRUE(Has("[SEARCH] theme picker path: 공원 / 숲길")) << output;
    EXPECT_TRUE(Has("[SEARCH] theme picker hands over 둘레길 (code 1040201, item 0), event 59")) << output;
    EXPECT_TRUE(Has("[SEARCH] chapter 51 theme 1040201 radius 0 keyword \"\": 4 results, rows from 0: "
                    "들꽃길공원@2694#1128|마루로공원@2067#1128|솔내길쉼터@2237#1128|한빛산책코스@3317#1128(course)"))
        << output;
    // Every theme place of the district lies within 5 km of 들꽃길공원; within
    // 1 km lie the pharmacy at 505 m and the post office at 911 m besides.
    EXPECT_TRUE(Has("[SEARCH] chapter 54 theme 0 radius 5000 keyword \"\": 32 results")) << output;
    EXPECT_TRUE(Has("[SEARCH] chapter 54 theme 0 radius 1000 keyword \"\": 5 results, rows from 0: "
                    "가람로약국@505#1131|가람로한식당@474#1128|누리대로도서관@878#1128|들꽃길공원@0#1128|"
                    "바람길우체국@911#1129"))
        << output;
    ExpectGolden("theme_picker");
    ExpectGolden("theme_results");
    ExpectGolden("theme_around");
}

// Down 공원 / 숲길 / 산책로 to its six walks (the tree's fifth level): the
// right list scrolled a row, its fourth row is the fifth walk, handed over;
// back on the picker its fifth row, 전망쉼터, a level of its own, is
// stepped into (depth 3) with the walks on the left from the scrolled row.
TEST_F(ThemeScreensRunTest, PickerDownToTheWalksByTheScrolledRightList) {
    const std::string script = std::string(kToThemePicker) + Row(3) + Row(1, 570) + Row(1, 570) +
                               "touch 770 400\nwait 400\n" + Row(3, 570) + "expect-chapter 51\nwait 1500\n" + kBack +
                               "expect-chapter 50\n" + Row(4, 570) + "expect-chapter 50\n" + Shot("theme_picker_deep") +
                               "quit\n";
    ASSERT_EQ(Run(script), 0) << output;
    EXPECT_TRUE(Has("[SEARCH] theme picker depth 2 right list from 1: 마루로구간 (4)|솔내길구간 (4)|은하길구간 (4)|"
                    "누리대로구간 (4)|전망쉼터 (4)"))
        << output;
    EXPECT_TRUE(Has("[SEARCH] theme picker hands over 누리대로구간 (code 104020205, item 0), event 59")) << output;
    EXPECT_TRUE(Has("[SEARCH] theme picker depth 3 left list from 1: 마루로구간 (4)|솔내길구간 (4)|은하길구간 (4)|"
                    "누리대로구간 (4)|전망쉼터 (4)"))
        << output;
    EXPECT_TRUE(Has("[SEARCH] theme picker path: 공원 / 숲길 / 산책로 / 전망쉼터\n")) << output;
    ExpectGolden("theme_picker_deep");
}

// The walking course on the theme results: chosen, previewed whole and
// routed at once; its six stops (the forest path, a sub-course, among them)
// become the route points of a new course.
TEST_F(ThemeScreensRunTest, AWholeCourseRoutedFromTheResults) {
    const std::string script = std::string(kToThemePicker) + kToDulle + "expect-chapter 51\nwait 1500\n" + Row(3) +
                               "wait 1500\n" + Shot("theme_course") + kRouteButton + "expect-reached 18\nquit\n";
    ASSERT_EQ(Run(script), 0) << output;
    EXPECT_TRUE(Has("[SEARCH] chapter 51 chose 한빛산책코스 (course) (6 stops)")) << output;
    EXPECT_TRUE(Has("[SEARCH] whole course routed (role 0, new): 6 points: "
                    "누리대로도서관|마루로공원|솔내길쉼터|들꽃길공원|은하길도서관|마루로숲길코스"))
        << output;
    ExpectGolden("theme_course");
}

// 산책코스 on the picker opens the walking course (event 58); its sixth
// stop is the forest path, a sub-course, which opens on a course-theme
// screen of its own with its own four stops, and is routed whole.
TEST_F(ThemeScreensRunTest, CourseThemeWithItsSubCourse) {
    const std::string script = std::string(kToThemePicker) + kToCourses + Row(0, 570) +
                               "expect-chapter 56\nwait 1500\n" + kLeftScrollDown + Row(4) + "wait 1000\n" +
                               Shot("course_theme") + kSecondButton + "expect-chapter 56\nwait 1500\n" +
                               kRouteButton + "expect-reached 18\nquit\n";
    ASSERT_EQ(Run(script), 0) << output;
    EXPECT_TRUE(Has("[SEARCH] theme picker hands over 산책코스 (code 10601, item 3), event 58")) << output;
    EXPECT_TRUE(Has("[SEARCH] course 한빛산책코스: 6 stops")) << output;
    EXPECT_TRUE(Has("[SEARCH] course 한빛산책코스 chose 마루로숲길코스 (sub-course)")) << output;
    EXPECT_TRUE(Has("[SEARCH] course 마루로숲길코스: 4 stops")) << output;
    EXPECT_TRUE(Has("[SEARCH] whole course routed (role 0, new): 4 points: 마루로공원|마루로캠핑장|솔내길쉼터|들꽃길공원"))
        << output;
    ExpectGolden("course_theme");
}

// 코스모음 lists its three courses (chapter 53); the round of every theme
// place (18 stops) does not fit into the route points: the driver is told
// and the course stays; the forest path is routed.
TEST_F(ThemeScreensRunTest, ACourseTooLongForTheRoutePoints) {
    const std::string script = std::string(kToThemePicker) + kToCourses + Row(1, 570) +
                               "expect-chapter 53\nwait 500\n" + Row(1) + "wait 1000\n" + kRouteButton +
                               Shot("course_too_long") + "wait 5200\nexpect-chapter 53\n" + Row(0) + "wait 1000\n" +
                               kRouteButton + "expect-reached 18\nquit\n";
    ASSERT_EQ(Run(script), 0) << output;
    EXPECT_TRUE(Has("[SEARCH] chapter 53 theme 10602 radius 0 keyword \"\": 3 results, rows from 0: "
                    "마루로숲길코스@2067#1128(course)|한빛일주코스@1780#1128(course)|한빛산책코스@3317#1128(course)"))
        << output;
    EXPECT_TRUE(Has("[SEARCH] whole course of 18 stops does not fit beside 0 points")) << output;
    EXPECT_FALSE(Has("whole course routed (role 0, new): 18")) << output;
    EXPECT_TRUE(Has("[SEARCH] whole course routed (role 0, new): 4 points")) << output;
    ExpectGolden("course_too_long");
}

// The saved courses from the drive screen (chapter 94): 주말 나들이
// previewed, opened in the route menu (30) and, back on the picker, routed.
TEST_F(ThemeScreensRunTest, ASavedCoursePreviewedOpenedAndRouted) {
    const std::string script =
        std::string("wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\nevent 84\nwait 500\nexpect-chapter 94\n") +
        "touch 170 167\nwait 1500\n" + Shot("saved_course") + "touch 546 28\nwait 500\nexpect-chapter 30\n" +
        "event 90\nwait 800\nexpect-chapter 94\n" + kRouteButton + "expect-reached 18\nquit\n";
    ASSERT_EQ(Run(script), 0) << output;
    EXPECT_TRUE(Has("[SEARCH] saved courses \"\": 3, rows from 0: 출근길 (1) 회사|주말 나들이 (3) "
                    "가람로카페>>..>>마루로캠핑장|도서관 들러 집으로 (2) 누리대로도서관>>우리집"))
        << output;
    EXPECT_TRUE(Has("[SEARCH] saved course 1 opened: 3 points")) << output;
    EXPECT_TRUE(Has("[SEARCH] saved course 1 routed: 3 points")) << output;
    ExpectGolden("saved_course");
}

}  // namespace
