// The route-point list and the route item lists run whole in the program on
// the demo data root, headless: via points added from the name search,
// reordered on the order page, the whole course previewed and planned; the
// motorway entry interchange chosen on the interchange picker, placed on the
// insertion page and removed again; the items of a planned route by each
// filter, and a detour around two marked sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

constexpr const char* kToList =
    "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\nevent 16\nwait 600\nexpect-chapter 30\n";
// Board 24: the add button of the edit row, the switches of the course row
// and of the interchange row, clear selection, the first three rows, the
// preview's route button; on the order page up, down and apply.
constexpr const char* kAdd = "touch 452 134\nwait 300\nexpect-chapter 42\n";
constexpr const char* kCourseRow = "touch 648 78\nwait 300\n";
constexpr const char* kClearChoice = "touch 750 78\nwait 1500\n";
constexpr const char* kOrder = "touch 648 134\nwait 600\nexpect-chapter 88\n";
constexpr const char* kOrderUp = "touch 452 134\nwait 300\n";
constexpr const char* kOrderApply = "touch 648 134\nwait 900\nexpect-chapter 30\n";
constexpr const char* kRouteSearch = "touch 748 404\nwait 600\nexpect-chapter 25\n";
constexpr const char* kConditionsSearch = "touch 724 446\nwait 300\nexpect-reached 18\n";
// The two-button box's "예" is at (310, 312).
// The name search (reached by its menu event from the point-search menu):
// the first row and its point-check button.
std::string AddByName(const std::string& keys) {
    return std::string(kAdd) + "event 44\nwait 300\nexpect-chapter 40\ntype " + keys +
           "\nwait 600\ntouch 170 140\nwait 900\ntouch 748 448\nwait 900\nexpect-chapter 30\n";
}
std::string Row(int row) { return "touch 170 " + std::to_string(140 + 62 * row) + "\nwait 900\n"; }

class RoutePointListRunTest : public ::testing::Test {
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
    void ExpectGolden(const std::string& shot, const std::string& golden, const std::string& name) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(shot, bytes));
        testsupport::PpmImage image;
        ASSERT_TRUE(testsupport::DecodePpm(bytes, &image));
        const testsupport::GoldenResult result = testsupport::CompareWithGolden(image, golden, name);
        EXPECT_TRUE(result.ok) << result.message;
    }

    testsupport::TempDir dir;
    std::string root;
    std::string output;
};

// The course points the name search handed over, in order.
std::vector<std::string> ChosenNames(const std::string& output) {
    std::vector<std::string> names;
    const std::string mark = "[SEARCH] course point (role 1): ";
    for (size_t at = output.find(mark); at != std::string::npos; at = output.find(mark, at)) {
        at += mark.size();
        names.push_back(output.substr(at, output.find(" at ", at) - at));
    }
    return names;
}

// Three places by their initials (the first row of each), in that order;
// the third moved to the front on the order page.
TEST_F(RoutePointListRunTest, ViaPointsFromTheNameSearchReorderedPreviewedAndPlanned) {
    const std::string added = dir.File("added.ppm");
    const std::string order = dir.File("order.ppm");
    const std::string whole = dir.File("whole.ppm");
    const std::string script = std::string(kToList) + AddByName("ㅎㅂ") + AddByName("ㅅㄴ") + AddByName("ㄴㄹ") +
                               "screenshot " + added + "\n" + kCourseRow + kOrder + Row(2) + kOrderUp + kOrderUp +
                               "screenshot " + order + "\n" + kOrderApply + kClearChoice + "screenshot " + whole +
                               "\n" + kRouteSearch + kConditionsSearch + "quit\n";
    ASSERT_EQ(Run(script), 0) << output;
    const std::vector<std::string> n = ChosenNames(output);
    ASSERT_EQ(n.size(), 3u) << output;
    // Each added point comes back as the chosen one, after the last.
    EXPECT_TRUE(Has("[ROUTE] point list: 1 points, selected 0, rows from 0: " + n[0] + "\n")) << output;
    EXPECT_TRUE(Has("[ROUTE] point list: 2 points, selected 1, rows from 0: " + n[0] + "|" + n[1] + "\n"));
    EXPECT_TRUE(Has("[ROUTE] point list: 3 points, selected 2, rows from 0: " + n[0] + "|" + n[1] + "|" + n[2] + "\n"));
    EXPECT_TRUE(Has("[ROUTE] point order: selected 0: " + n[2] + "|" + n[0] + "|" + n[1] + "\n"));
    // Back on the list the moved point is chosen; cleared, the whole course.
    EXPECT_TRUE(Has("[ROUTE] point list: 3 points, selected 0, rows from 0: " + n[2] + "|" + n[0] + "|" + n[1] + "\n"));
    EXPECT_TRUE(Has("[ROUTE] point list preview: 현재경로 at level ")) << output;
    ExpectGolden(added, "tests/screens/route/golden/route_point_list.ppm", "route_point_list");
    ExpectGolden(order, "tests/screens/route/golden/route_point_order.ppm", "route_point_order");
    ExpectGolden(whole, "tests/screens/route/golden/route_point_list_whole.ppm", "route_point_list_whole");
}

// 푸른고속도로's 별빛나들목 as the entry interchange, placed after the
// current position, shown on the interchange screen and removed again.
TEST_F(RoutePointListRunTest, EntryInterchangePlacedAndRemoved) {
    const std::string insert = dir.File("insert.ppm");
    const std::string points = dir.File("points.ppm");
    const std::string script = std::string(kToList) + AddByName("ㅎㅂ") +
                               "event 28\nwait 300\nexpect-chapter 29\n"
                               "touch 628 138\nwait 600\nexpect-chapter 91\n"
                               "touch 170 140\nwait 900\ntouch 748 448\nwait 300\nexpect-chapter 92\n"
                               "touch 170 140\nwait 300\nscreenshot " + insert + "\n"
                               "touch 648 28\nwait 600\nexpect-chapter 29\nscreenshot " + points + "\n"
                               "touch 88 324\nwait 300\ntouch 310 312\nwait 600\nexpect-chapter 29\nquit\n";
    ASSERT_EQ(Run(script), 0) << output;
    EXPECT_TRUE(Has("[ROUTE] interchange inserted at 0: 별빛나들목|" + ChosenNames(output).at(0) + "\n")) << output;
    EXPECT_TRUE(Has("[ROUTE] interchange points: entry \"별빛나들목\", exit \"\"\n"));
    // Removed: the texts are empty and the course keeps its own point.
    const size_t removed = output.rfind("[ROUTE] interchange points: entry \"\", exit \"\"\n");
    EXPECT_NE(removed, std::string::npos);
    EXPECT_GT(removed, output.find("[ROUTE] interchange points: entry \"별빛나들목\""));
    ExpectGolden(insert, "tests/screens/route/golden/route_point_insert.ppm", "route_point_insert");
    ExpectGolden(points, "tests/screens/route/golden/course_ic_points.ppm", "course_ic_points");
}

// The trace's item rows of one filter ("kind:name|..."), the first list of
// it after `from`.
std::string ItemRows(const std::string& output, const std::string& mark, size_t from = 0) {
    const size_t at = output.find(mark, from);
    if (at == std::string::npos) return "(none)";
    const size_t colon = output.find("rows: ", at) + 6;
    return output.substr(colon, output.find('\n', colon) - colon);
}

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(by, start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// 누리대로구청 as the one point; the planned route's items from the route
// information's button, each filter in turn, a turn previewed; then the
// detour page, the sections filter, 솔내길 and 가람로 marked and the route
// searched again around them.
TEST_F(RoutePointListRunTest, RouteItemsByEachFilterAndADetourAroundTwoSections) {
    const std::string all = dir.File("items_all.ppm");
    const std::string roads = dir.File("items_roads.ppm");
    const std::string marked = dir.File("detour_marked.ppm");
    // Board 23: the filter button and its four choices above it, the first
    // row; board 206 (route information): the items and detour buttons.
    const std::string filter = "touch 562 358\nwait 300\n";
    auto choose = [&](int n) { return filter + "touch 562 " + std::to_string(160 + 48 * n) + "\nwait 1500\n"; };
    const std::string toInfo = "touch 748 404\nwait 600\nexpect-chapter 25\ntouch 724 446\nwait 300\n"
                               "expect-reached 18\nwait 3000\nexpect-chapter 21\n";
    const std::string script =
        std::string(kToList) + AddByName("ㄴㄹ") + toInfo + "touch 397 452\nwait 900\nexpect-chapter 28\nwait 1500\n" +
        "screenshot " + all + "\n" + choose(0) + choose(1) + "screenshot " + roads + "\n" + choose(2) +
        "touch 170 88\nwait 1500\ntouch 748 410\nwait 600\nexpect-chapter 21\n" +
        "touch 283 452\nwait 900\nexpect-chapter 27\ntouch 152 78\nwait 900\n" + Row(1) + Row(2) +
        "screenshot " + marked + "\ntouch 748 342\nwait 300\nexpect-reached 18\nwait 3000\nexpect-chapter 21\n" +
        "touch 397 452\nwait 900\nexpect-chapter 28\nquit\n";
    ASSERT_EQ(Run(script), 0) << output;
    const std::string every = ItemRows(output, "[ROUTE] items of route 0, filter 3:");
    EXPECT_EQ(every,
              "0:한빛구 한빛동에서 출발|1:누리대로|1:솔내길|2:우회전|1:가람로|2:우회전|1:들꽃길|2:누리4가에서 우회전|"
              "1:누리대로|0:누리대로구청 도착")
        << output;
    EXPECT_EQ(ItemRows(output, "[ROUTE] items of route 0, filter 0:"), "0:한빛구 한빛동에서 출발|0:누리대로구청 도착");
    EXPECT_EQ(ItemRows(output, "[ROUTE] items of route 0, filter 1:"), "1:누리대로|1:솔내길|1:가람로|1:들꽃길|1:누리대로");
    EXPECT_EQ(ItemRows(output, "[ROUTE] items of route 0, filter 2:"), "2:우회전|2:우회전|2:누리4가에서 우회전");
    EXPECT_TRUE(Has("[ROUTE] item preview: 현위치에서 ")) << output;
    // The marked sections' links are gone from the route planned around them.
    const std::string mark = "[ROUTE] detour around 2 sections (솔내길|가람로): links ";
    const size_t at = output.find(mark);
    ASSERT_NE(at, std::string::npos) << output;
    const std::vector<std::string> avoided = Split(output.substr(at + mark.size(), output.find('\n', at) - at - mark.size()), ',');
    ASSERT_FALSE(avoided.empty());
    const std::string linksMark = "[ROUTE] links of route -1: ";
    const size_t after = output.find(linksMark, at);
    ASSERT_NE(after, std::string::npos) << output;
    const std::vector<std::string> route =
        Split(output.substr(after + linksMark.size(), output.find('\n', after) - after - linksMark.size()), ',');
    for (const std::string& id : avoided) EXPECT_EQ(std::count(route.begin(), route.end(), id), 0) << id;
    EXPECT_EQ(ItemRows(output, "[ROUTE] items of route -1, filter 3:", at).find("솔내길"), std::string::npos);
    ExpectGolden(all, "tests/screens/route/golden/route_items_all.ppm", "route_items_all");
    ExpectGolden(roads, "tests/screens/route/golden/route_items_roads.ppm", "route_items_roads");
    ExpectGolden(marked, "tests/screens/route/golden/route_detour_marked.ppm", "route_detour_marked");
}

}  // namespace
