// The search screens run whole in the program on the demo data root,
// headless, by scripts that touch the screen as a driver does: the keyword
// typed on the screen keyboard (syllables and initial consonants), the
// order by distance, a row previewed on the map and routed to; the rows
// the screen shows against the search module's own pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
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

// The search board's keyboard (board 61, at 400, 118): the group keys on
// the first row, then ten keys a row, 40 pixels apart, 72 pixels down.
const char16_t kHangulKeys[] = u"ㄱㄴㄷㄹㅁㅂㅅㅇㅈㅊㅋㅌㅍㅎㄲㄸㅃㅆㅉㅏㅓㅗㅜㅑㅕㅛㅠㅡㅣ";

std::string TouchKeys(std::u16string_view jamo) {
    std::string script;
    for (char16_t c : jamo) {
        const std::u16string_view keys(kHangulKeys);
        const size_t p = keys.find(c);
        if (p == std::u16string_view::npos) {
            ADD_FAILURE() << "no key for a character";
            continue;
        }
        const int x = 400 + static_cast<int>(p % 10) * 40 + 19;
        const int y = 118 + 72 + static_cast<int>(p / 10) * 72 + 33;
        script += "touch " + std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    return script;
}

// From the start notice to the drive screen, then the name search by the
// drive screen's event 44.
constexpr const char* kToNameSearch =
    "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\nevent 44\nwait 300\nexpect-chapter 40\n";
constexpr const char* kOrderByDistance = "touch 474 28\nwait 600\n";
constexpr const char* kFirstRow = "touch 170 140\nwait 900\n";
constexpr const char* kRouteButton = "touch 748 448\nwait 300\n";
constexpr const char* kClearKey = "touch 548 439\n";

// One page the screen listed, from its trace line.
struct ShownPage {
    std::string keyword;
    int total = -1;
    std::vector<std::string> names;
    std::vector<int> distances;
};

std::vector<ShownPage> ShownPages(const std::string& output) {
    std::vector<ShownPage> pages;
    size_t at = 0;
    const std::string mark = "[SEARCH] chapter 40 kind 0 keyword \"";
    while ((at = output.find(mark, at)) != std::string::npos) {
        at += mark.size();
        const size_t quote = output.find('"', at);
        const size_t eol = output.find('\n', at);
        ShownPage page;
        page.keyword = output.substr(at, quote - at);
        std::sscanf(output.c_str() + quote, "\": %d results", &page.total);
        const size_t colon = output.find(": ", output.find("rows from", quote));
        std::string rows = output.substr(colon + 2, eol - colon - 2);
        size_t start = 0;
        while (start < rows.size()) {
            size_t bar = rows.find('|', start);
            if (bar == std::string::npos) bar = rows.size();
            const std::string row = rows.substr(start, bar - start);
            const size_t atSign = row.rfind('@');
            page.names.push_back(row.substr(0, atSign));
            page.distances.push_back(std::atoi(row.c_str() + atSign + 1));
            start = bar + 1;
        }
        pages.push_back(page);
        at = eol;
    }
    return pages;
}

class SearchScreensRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.File("root");
        ASSERT_TRUE(navitest::CopyDemoRoot(root));
    }
    int Run(const std::string& script) {
        dir.Write("script.txt", script);
        ChildProcess navi(BuiltProgram("shell/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"),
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

// The demo places whose name holds 한빛 (tools/demo_search/places.tsv.inc).
const std::vector<std::string> kHanbitPlaces = {"한빛로주유소", "한빛로약국", "한빛로우체국", "한빛로편의점"};

// Typed syllable by syllable or as initial consonants only, the keyword
// finds the four places; ordered by distance they come nearest first; the
// first is previewed and routed to: the course point is that place, the
// route progress screen opens, and the keyword is kept as the name
// search's recent keyword.
TEST_F(SearchScreensRunTest, TypedKeywordListsNearestFirstAndRoutesToTheFirst) {
    struct Case {
        const char* name;
        std::u16string jamo;
        std::string keyword;
        const char* golden;
    };
    const Case cases[] = {
        {"syllables", u"ㅎㅏㄴㅂㅣㅊ", "한빛", "tests/screens/golden/name_search.ppm"},
        {"initial consonants", u"ㅎㅂ", "ㅎㅂ", "tests/screens/golden/name_search_initials.ppm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shot = dir.File("shot.ppm");
        ASSERT_EQ(Run(std::string(kToNameSearch) + TouchKeys(c.jamo) + "wait 600\n" + kOrderByDistance + kFirstRow +
                      "screenshot " + shot + "\n" + kRouteButton + "expect-chapter 18\nquit\n"),
                  0)
            << output;
        const std::vector<ShownPage> pages = ShownPages(output);
        ASSERT_FALSE(pages.empty()) << output;
        const ShownPage& last = pages.back();
        EXPECT_EQ(last.keyword, c.keyword);
        EXPECT_EQ(last.total, 4);
        std::vector<std::string> names = last.names, expected = kHanbitPlaces;
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
        EXPECT_TRUE(std::is_sorted(last.distances.begin(), last.distances.end())) << output;
        ASSERT_FALSE(last.names.empty());
        EXPECT_TRUE(Has("[SEARCH] course point (role 0): " + last.names.front() + " at ")) << output;
        ExpectGolden(shot, c.golden, std::string("name_search_") + (c.keyword == "한빛" ? "syllables" : "initials"));

        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(root + "/User/Navi/Config/UIDlgInfo.udt", bytes));
        std::u16string text;
        ASSERT_TRUE(platform::Cp949ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                           text));
        EXPECT_NE(text.find(u"szDialogName|2=SEARCH_KIND_NAME"), std::u16string::npos);
        EXPECT_NE(text.find(u"szRecentTextArray000|2=" + platform::Utf8ToUtf16(c.keyword)), std::u16string::npos);
    }
}

// For ten keywords, typed one after another on the search screen, the rows
// shown are the search module's own first page for that keyword: the same
// count, the same places in the same order.
TEST_F(SearchScreensRunTest, RowsShownAreTheModulesOwnPages) {
    struct Keyword {
        std::u16string typed;  // the keys, typed through the window
        std::u16string keyword;
    };
    const std::vector<Keyword> keywords = {
        {u"ㅎㅏㄴㅂㅣㅊ", u"한빛"}, {u"ㅎㅂ", u"ㅎㅂ"}, {u"ㅅㅐㅅㅗㄹ", u"새솔"}, {u"ㄴㄹ", u"ㄴㄹ"},
        {u"ㄴㅜㄹㅣ", u"누리"},     {u"ㅅㄴ", u"ㅅㄴ"},     {u"ㄱㅏㄹㅏㅁ", u"가람"}, {u"ㅁㄹ", u"ㅁㄹ"},
        {u"ㅅㅗㄹㄴㅐ", u"솔내"},   {u"ㅂㅕㄹㅂㅣㅊ", u"별빛"},
    };
    std::string script = kToNameSearch;
    for (const Keyword& k : keywords)
        script += std::string(kClearKey) + "type " + platform::Utf16ToUtf8(k.typed) + "\nwait 600\n";
    script += "quit\n";
    ASSERT_EQ(Run(script), 0) << output;
    std::map<std::string, ShownPage> lastPageOf;
    for (const ShownPage& page : ShownPages(output)) lastPageOf[page.keyword] = page;

    CMgrConfigModuleSCH settings;
    CModuleSCH module(&settings);
    ASSERT_TRUE(searchtest::StartModule(module, root, 1));
    for (const Keyword& k : keywords) {
        const std::string keyword = platform::Utf16ToUtf8(k.keyword);
        SCOPED_TRACE(keyword);
        ASSERT_TRUE(lastPageOf.count(keyword)) << output;
        const ShownPage& shown = lastPageOf[keyword];
        const int count = searchtest::RunSearch(module, searchtest::Request(kSearchKindName, k.keyword));
        EXPECT_GT(count, 0);
        EXPECT_EQ(shown.total, count);
        std::vector<std::string> names;
        for (const SearchResult& r : searchtest::FetchRows(module, kSearchKindName, std::min(count, 6)))
            names.push_back(platform::Utf16ToUtf8(r.szName));
        EXPECT_EQ(shown.names, names);
    }
    module.Stop();
}

}  // namespace
