// The interchange picker runs whole in the program on the demo data root,
// headless: opened from the route-point list for the start, the typed
// initial consonant filters the demo motorway's interchanges, a one-way
// interchange is chosen after its warning and handed on.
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

// From the start notice to the drive screen, the route menu (30), the
// route-point list (29) and the picker for the start (event 86).
constexpr const char* kToPicker =
    "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\nevent 16\nwait 300\nexpect-chapter 30\n"
    "event 28\nwait 300\nexpect-chapter 29\nevent 86\nwait 600\nexpect-chapter 91\n";
// Board 69: the keyboard's backspace key, the first row, the preview's
// choose button; the one-button message box's button.
constexpr const char* kBackspace = "touch 648 439\nwait 300\n";
constexpr const char* kFirstRow = "touch 170 140\nwait 900\n";
constexpr const char* kChoose = "touch 748 448\nwait 300\n";
constexpr const char* kBoxButton = "touch 400 312\nwait 300\n";

struct ShownList {
    std::string typed;
    int count = -1, raw = -1, chosen = -2;
    std::string names;
};

std::vector<ShownList> ShownLists(const std::string& output) {
    std::vector<ShownList> lists;
    const std::string mark = "(mode 0) typed \"";
    for (size_t at = output.find(mark); at != std::string::npos; at = output.find(mark, at)) {
        at += mark.size();
        const size_t quote = output.find('"', at);
        const size_t eol = output.find('\n', quote);
        ShownList list;
        list.typed = output.substr(at, quote - at);
        std::sscanf(output.c_str() + quote, "\": %d of %d, chosen %d", &list.count, &list.raw, &list.chosen);
        const size_t names = output.find(": ", output.find("chosen", quote)) + 2;
        list.names = output.substr(names, eol - names);
        lists.push_back(list);
        at = eol;
    }
    return lists;
}

class ICPickerRunTest : public ::testing::Test {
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

// 푸른고속도로 has three interchanges: 별빛나들목, 누리분기점 and
// 푸른요금소 (the way off only).
TEST_F(ICPickerRunTest, FilteredByConsonantAndTheOneWayInterchangeTakenAfterItsWarning) {
    const std::string list = dir.File("list.ppm");
    const std::string warning = dir.File("warning.ppm");
    ASSERT_EQ(Run(std::string(kToPicker) + "screenshot " + list + "\ntype ㄱ\nwait 300\n" + kBackspace +
                  "type ㅍ\nwait 300\n" + kFirstRow + kChoose + "screenshot " + warning + "\n" + kBoxButton +
                  "expect-chapter 92\nquit\n"),
              0)
        << output;
    const std::vector<ShownList> lists = ShownLists(output);
    ASSERT_EQ(lists.size(), 4u) << output;
    EXPECT_EQ(lists[0].typed, "");
    EXPECT_EQ(lists[0].count, 3);
    EXPECT_EQ(lists[1].typed, "ㄱ");  // nothing matches: no choice
    EXPECT_EQ(lists[1].count, 0);
    EXPECT_EQ(lists[1].chosen, -1);
    EXPECT_EQ(lists[2].typed, "");  // deleted: the nearest is chosen again
    EXPECT_EQ(lists[2].count, 3);
    EXPECT_EQ(lists[2].chosen, lists[0].chosen);
    EXPECT_EQ(lists[3].typed, "ㅍ");
    EXPECT_EQ(lists[3].count, 1);
    EXPECT_EQ(lists[3].names, "푸른요금소");
    EXPECT_TRUE(Has("[SEARCH] interchange chosen (mode 0): 푸른요금소 at ")) << output;
    ExpectGolden(list, "tests/screens/golden/ic_picker_list.ppm", "ic_picker_list");
    ExpectGolden(warning, "tests/screens/golden/ic_picker_one_way.ppm", "ic_picker_one_way");
}

}  // namespace
