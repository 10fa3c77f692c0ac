// The telephone search, the area-code picker and the frequent destinations
// run whole in the program on the demo data root, headless, by scripts
// that touch the screen as a driver does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/file_io.h"
#include "search/module_sch.h"
#include "settings/module_sch.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/search/search_module_fixture.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

// From the start notice to the drive screen (chapter 16).
constexpr const char* kToDrive = "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\n";
// Board 61: the first row, the area button, the preview's route button.
constexpr const char* kFirstRow = "touch 170 140\nwait 900\n";
constexpr const char* kAreaButton = "touch 52 80\nwait 300\n";
constexpr const char* kRouteButton = "touch 748 448\nwait 300\n";
// 5, 5, 5 on the number keys, each one's list shown before the next.
constexpr const char* kType555 = "type 5\nwait 600\ntype 5\nwait 600\ntype 5\nwait 900\n";

// One list the telephone search showed, from its trace line.
struct ShownList {
    std::string keyword;
    int total = -1;
    std::string firstRow;   // the name of the page's first row
};

std::vector<ShownList> PhoneLists(const std::string& output) {
    std::vector<ShownList> lists;
    const std::string mark = "[SEARCH] chapter 65 kind 8 keyword \"";
    for (size_t at = output.find(mark); at != std::string::npos; at = output.find(mark, at)) {
        at += mark.size();
        const size_t quote = output.find('"', at);
        ShownList list;
        list.keyword = output.substr(at, quote - at);
        std::sscanf(output.c_str() + quote, "\": %d results", &list.total);
        const size_t end = output.find('\n', quote);
        const size_t rows = output.find(": ", output.find("rows from", quote));
        if (rows < end) list.firstRow = output.substr(rows + 2, output.find('@', rows) - rows - 2);
        lists.push_back(list);
    }
    return lists;
}

class PickersRunTest : public ::testing::Test {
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
    std::u16string UserFile(const std::string& name) {
        std::vector<uint8_t> bytes;
        if (!platform::ReadWholeFile(root + "/User/Navi/Config/" + name, bytes)) return u"";
        std::u16string text;
        platform::Cp949ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), text);
        return text;
    }
    // The search module's own count for a number in a telephone area.
    int ModuleCount(uint16_t area, uint32_t number) {
        CMgrConfigModuleSCH settings;
        CModuleSCH module(&settings);
        EXPECT_TRUE(searchtest::StartModule(module, root));
        SearchRequest q = searchtest::Request(kSearchKindPhone, u"");
        q.wTelArea = area;
        q.uTelNumber = number;
        const int count = searchtest::RunSearch(module, q);
        module.Stop();
        return count;
    }

    testsupport::TempDir dir;
    std::string root;
    std::string output;
};

// Every key searches; the list is the module's own for the number; a row is
// previewed and routed to (route progress opens with that place); the
// number is kept as the telephone search's recent keyword.
TEST_F(PickersRunTest, TelephoneSearchByTypedDigitsRoutesToTheRow) {
    const std::string shot = dir.File("phone.ppm");
    ASSERT_EQ(Run(std::string(kToDrive) + "event 69\nwait 300\nexpect-chapter 65\n" + kType555 + kFirstRow +
                  "screenshot " + shot + "\n" + kRouteButton + "expect-reached 18\nquit\n"),
              0)
        << output;
    const std::vector<ShownList> lists = PhoneLists(output);
    std::vector<std::string> keywords;
    for (const ShownList& l : lists) keywords.push_back(l.keyword);
    EXPECT_EQ(keywords, (std::vector<std::string>{"5", "55", "555"})) << output;
    ASSERT_FALSE(lists.empty());
    EXPECT_EQ(lists.back().total, ModuleCount(2, 555));
    EXPECT_GT(lists.back().total, 0);
    ASSERT_FALSE(lists.back().firstRow.empty()) << output;
    // The course's destination is the chosen row's place.
    EXPECT_TRUE(Has("[SEARCH] course point (role 0): " + lists.back().firstRow + " at ")) << output;
    const std::u16string dialogs = UserFile("UIDlgInfo.udt");
    EXPECT_NE(dialogs.find(u"szDialogName|2=SEARCH_KIND_PHONE"), std::u16string::npos);
    EXPECT_NE(dialogs.find(u"=555"), std::u16string::npos);
    ExpectGolden(shot, "tests/screens/golden/phone_search.ppm", "phone_search");
}

// The area field opens the area-code picker; a new area there searches the
// same number again at once on return.
TEST_F(PickersRunTest, AreaCodePickerAndBackWithANewSearch) {
    ASSERT_EQ(Run(std::string(kToDrive) + "event 69\nwait 300\nexpect-chapter 65\n" + kType555 + kAreaButton +
                  "expect-chapter 67\ntouch 276 98\nwait 900\nexpect-chapter 65\nquit\n"),
              0)
        << output;
    const std::vector<ShownList> lists = PhoneLists(output);
    ASSERT_GE(lists.size(), 4u) << output;
    EXPECT_EQ(lists[2].keyword, "555");
    EXPECT_EQ(lists[3].keyword, "555");
    const std::u16string dialogs = UserFile("UIDlgInfo.udt");
    EXPECT_NE(dialogs.find(u"szDialogName|2=SEARCH_KIND_PHONE"), std::u16string::npos) << output;
}

// Board 56: the first row of the list, delete one, delete all, register;
// the question box's "예" (the box of 480 x 240 is centred).
constexpr const char* kRepFirstRow = "touch 170 87\nwait 300\n";
constexpr const char* kRepDeleteOne = "touch 550 80\nwait 300\n";
constexpr const char* kRepDeleteAll = "touch 452 80\nwait 300\n";
constexpr const char* kRepRegister = "touch 648 80\nwait 300\n";
constexpr const char* kAnswerYes = "touch 310 312\nwait 300\n";

// From the drive screen: the frequent destinations (86), filtered by the
// initial consonants of 누리대로; the first row deleted on "예" leaves the
// other 누리대로 place and five entries in the store's file; delete all on
// "예" leaves none.
TEST_F(PickersRunTest, FrequentDestinationsFilteredAndDeletedOneByOneAndAll) {
    const std::u16string before = UserFile("RepeatDest.udt");
    ASSERT_NE(before.find(u"ItemCount|1=6"), std::u16string::npos) << "the demo root's six frequent destinations";
    const std::string toList = std::string(kToDrive) + "event 80\nwait 300\nexpect-chapter 86\n";
    ASSERT_EQ(Run(toList + "type ㄴ\nwait 300\ntype ㄹ\nwait 300\n" + kRepFirstRow + kRepDeleteOne + kAnswerYes +
                  "expect-chapter 86\nquit\n"),
              0)
        << output;
    const std::u16string afterOne = UserFile("RepeatDest.udt");
    EXPECT_NE(afterOne.find(u"ItemCount|1=5"), std::u16string::npos) << output;
    const bool hospital = afterOne.find(u"누리대로병원") != std::u16string::npos;
    const bool office = afterOne.find(u"누리대로구청") != std::u16string::npos;
    EXPECT_NE(hospital, office) << "exactly one of the two filtered places is left";
    EXPECT_NE(afterOne.find(u"한빛로약국"), std::u16string::npos);

    ASSERT_EQ(Run(toList + kRepDeleteAll + kAnswerYes + "expect-chapter 86\nquit\n"), 0) << output;
    const std::u16string afterAll = UserFile("RepeatDest.udt");
    EXPECT_NE(afterAll.find(u"ItemCount|1=0"), std::u16string::npos) << output;
    EXPECT_EQ(afterAll.find(u"한빛로약국"), std::u16string::npos);
}

// A chosen frequent destination is handed to the place register dialog.
TEST_F(PickersRunTest, FrequentDestinationRegisteredAsAPlace) {
    ASSERT_EQ(Run(std::string(kToDrive) + "event 80\nwait 300\nexpect-chapter 86\n" + kRepFirstRow + kRepRegister +
                  "expect-chapter 20\nquit\n"),
              0)
        << output;
}

}  // namespace
