// The number searches run whole in the program on the demo data root,
// headless: the area chosen on the region picker from the address menu,
// numbers typed on the screen's number keys, a row previewed and routed
// to. The rows expected are the demo district's lots and building numbers
// (tools/demo_search), listed by the search module from the nearest number
// at or below the typed one to the end of the area.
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

// From the start notice to the drive screen, then the address menu (43).
constexpr const char* kToAddressMenu =
    "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\nevent 46\nwait 300\nexpect-chapter 43\n";
// The region picker's first cell (서울특별시, 한빛구, 한빛동 or 한빛로 in turn).
constexpr const char* kFirstCell = "touch 96 98\nwait 400\n";
// Board 54: the keyboard's clear key, the first row, the preview's route
// button, the lot-type button, the keyword-search radio button.
constexpr const char* kClearKey = "touch 548 439\nwait 300\n";
constexpr const char* kFirstRow = "touch 170 140\nwait 900\n";
constexpr const char* kRouteButton = "touch 748 448\nwait 300\n";
constexpr const char* kLotType = "touch 52 80\nwait 300\n";
constexpr const char* kNumberRadio = "touch 540 28\nwait 300\n";
constexpr const char* kKeywordRadio = "touch 624 28\nwait 300\n";

// One number search, from its trace line: "main-sub", "(mountain)" when
// the lot type was 산번지, the row count and the rows' texts.
struct NumberList {
    std::string number;
    bool mountain = false;
    int rows = -1;
    std::string names;
};

std::vector<NumberList> NumberLists(const std::string& output, int chapter) {
    std::vector<NumberList> lists;
    const std::string mark = "[SEARCH] chapter " + std::to_string(chapter) + " number ";
    for (size_t at = output.find(mark); at != std::string::npos; at = output.find(mark, at)) {
        at += mark.size();
        const size_t eol = output.find('\n', at);
        const std::string line = output.substr(at, eol - at);
        NumberList list;
        list.number = line.substr(0, line.find(' '));
        list.mountain = line.find(" (mountain) ") != std::string::npos;
        const size_t count = line.find(": ") + 2;
        list.rows = std::atoi(line.c_str() + count);
        list.names = line.substr(line.find("rows: ", count) + 6);
        lists.push_back(list);
        at = eol;
    }
    return lists;
}

struct Expected {
    const char* number;
    bool mountain;
    int rows;
    const char* first;  // the first row's text, "" for none
};

// The expected searches appear in this order among the searches shown (each
// key typed searches, so there are more between them).
void ExpectInOrder(const std::vector<NumberList>& lists, const std::vector<Expected>& expected) {
    size_t at = 0;
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.number) + (e.mountain ? " mountain" : ""));
        while (at < lists.size() && (lists[at].number != e.number || lists[at].mountain != e.mountain)) ++at;
        ASSERT_LT(at, lists.size()) << "not searched";
        EXPECT_EQ(lists[at].rows, e.rows);
        const std::string first = lists[at].names.substr(0, lists[at].names.find('|'));
        EXPECT_EQ(first, e.first);
        ++at;
    }
}

class NumberSearchRunTest : public ::testing::Test {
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

// 누리동's lots, in the search data's order: 5, 6-2, 31-2, 35, 52, 57-1, 77,
// 80, 83, 120, 122-4, 170, 172-1, 180, 190, 192, 195-3, 200, then the
// mountain lots 산5, 산7-2 and 산22 (21 in all). A number lists from the
// nearest lot at or below it to the end.
TEST_F(NumberSearchRunTest, LotNumbersOfTheChosenDongAndOneRouted) {
    const std::string shot = dir.File("lot.ppm");
    // The address menu's lot-number button, then 서울특별시, 한빛구, 누리동
    // (the first cell of each level).
    const std::string script = std::string(kToAddressMenu) + "touch 210 150\nwait 300\nexpect-chapter 44\n" +
                               kFirstCell + kFirstCell + kFirstCell + "expect-chapter 47\n" + "type 12-3\nwait 300\n" +
                               kClearKey + "type -7\nwait 300\n" + kClearKey + "type 10000\nwait 300\n" + kClearKey +
                               kLotType + "type 5\nwait 300\n" + kFirstRow + "screenshot " + shot + "\n" +
                               kRouteButton + "expect-reached 18\nquit\n";
    ASSERT_EQ(Run(script), 0) << output;
    ExpectInOrder(NumberLists(output, 47), {
                                               {"0-0", false, 21, "누리동 5 - 0"},   // on opening: every lot
                                               {"12-0", false, 20, "누리동 6 - 2"}, // "12-"
                                               {"12-3", false, 20, "누리동 6 - 2"},
                                               {"-7-7", false, 0, ""},            // no search: [0]
                                               {"10000-0", false, 0, ""},         // no search: [0]
                                               {"0-0", false, 21, "누리동 5 - 0"},   // cleared
                                               {"5-0", true, 3, "누리동 산 5 - 0"},
                                           });
    EXPECT_TRUE(Has("[SEARCH] course point (role 0): 서울특별시 한빛구 누리동 5-0 at ")) << output;
    ExpectGolden(shot, "tests/screens/golden/lot_number_search.ppm", "lot_number_search");
}

// The keyword search (the search data's apartment names) within 1 km of
// 별빛길's position (127.0, 37.516): of the four apartments only 가람힐스
// (127.009, 37.5162, about 800 m east) lies that near. Then 별빛길's
// building numbers, 1, 3 and 11.
TEST_F(NumberSearchRunTest, BuildingNumbersOfTheChosenRoadAndTheKeywordAroundIt) {
    const std::string shot = dir.File("building.ppm");
    // The address menu's road-name button, then 서울특별시, 한빛구 and the
    // sixth road, 별빛길.
    const std::string script = std::string(kToAddressMenu) + "touch 210 320\nwait 300\nexpect-chapter 45\n" +
                               kFirstCell + kFirstCell + "touch 276 182\nwait 400\nexpect-chapter 48\n" +
                               kKeywordRadio + "type ㄱㄹ\nwait 900\n" + kNumberRadio + "type 11\nwait 300\n" +
                               kFirstRow + "screenshot " + shot + "\n" + kRouteButton + "expect-reached 18\nquit\n";
    ASSERT_EQ(Run(script), 0) << output;
    EXPECT_TRUE(Has("[SEARCH] chapter 48 kind 2 keyword \"ㄱㄹ\": 1 results, rows from 0: 가람힐스@")) << output;
    ExpectInOrder(NumberLists(output, 48), {
                                               {"0-0", false, 3, "별빛길 1 - 0"},
                                               {"1-0", false, 3, "별빛길 1 - 0"},
                                               {"11-0", false, 1, "별빛길 11 - 0"},
                                           });
    EXPECT_TRUE(Has("[SEARCH] course point (role 0): 서울특별시 한빛구 별빛길 11-0 at ")) << output;
    ExpectGolden(shot, "tests/screens/golden/building_number_search.ppm", "building_number_search");
}

}  // namespace
