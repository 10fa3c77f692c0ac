// The search screens run whole in the program on the demo data root,
// headless, by scripts that touch the screen as a driver does: the keyword
// typed on the screen keyboard (syllables and initial consonants), the
// order by distance, a row previewed on the map and routed to; the rows
// the screen shows against the search module's own pages; the area picker,
// the company, dong/li, category and interchange searches, the building
// floors of a place and the sub-places of another.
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
#include "tools/writers/app_files_writer.h"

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
// Board 61: the area button, the details button, row 0's sub-place button;
// board 68: the region picker's second cell (서울특별시, then 한빛구).
constexpr const char* kAreaButton = "touch 52 80\nwait 300\nexpect-chapter 41\n";
constexpr const char* kDetailsButton = "touch 748 378\nwait 300\n";
constexpr const char* kFirstSubPlaceButton = "touch 314 138\nwait 900\n";
constexpr const char* kSecondRegionCell = "touch 276 98\nwait 400\n";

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
        return RunWritten();
    }
    int RunWritten() {
        ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"),
                                                       "--script", dir.File("script.txt"), "--trace", "2"});
        const int code = navi.Wait();
        output = navi.Output();
        return code;
    }
    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
    // The names of the last trace line that starts with mark, split at '|'
    // up to each '@' (the distance) or the line's end.
    std::vector<std::string> LastNames(const std::string& mark) const {
        const size_t at = output.rfind(mark);
        std::vector<std::string> names;
        if (at == std::string::npos) return names;
        const std::string rows = output.substr(at + mark.size(), output.find('\n', at) - at - mark.size());
        for (size_t start = 0; start < rows.size();) {
            size_t bar = rows.find('|', start);
            if (bar == std::string::npos) bar = rows.size();
            const std::string row = rows.substr(start, bar - start);
            names.push_back(row.substr(0, row.find('@')));
            start = bar + 1;
        }
        return names;
    }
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
                      "screenshot " + shot + "\n" + kRouteButton + "expect-reached 18\nquit\n"),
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

// An area chosen in the picker (서울특별시, then 한빛구) searches the typed
// initials again at once in that area: the label shows it and the rows are
// the search module's own for the keyword in the area.
TEST_F(SearchScreensRunTest, AreaChosenInThePickerSearchesTheKeywordThere) {
    const std::string shot = dir.File("area.ppm");
    ASSERT_EQ(Run(std::string(kToNameSearch) + TouchKeys(u"ㅎㅂ") + "wait 600\n" + kAreaButton + kSecondRegionCell +
                  kSecondRegionCell + "wait 600\nexpect-chapter 40\nscreenshot " + shot + "\nquit\n"),
              0)
        << output;
    EXPECT_TRUE(Has("[SEARCH] chapter 40 starts kind 0 in area 1030, category 0, radius 0, order 0: \"ㅎㅂ\"")) << output;
    const std::vector<ShownPage> pages = ShownPages(output);
    ASSERT_FALSE(pages.empty());

    CMgrConfigModuleSCH settings;
    CModuleSCH module(&settings);
    ASSERT_TRUE(searchtest::StartModule(module, root, 1));
    SearchRequest q = searchtest::Request(kSearchKindName, u"ㅎㅂ");
    q.uAreaCode = 1030;
    const int count = searchtest::RunSearch(module, q);
    std::vector<std::string> names;
    for (const SearchResult& r : searchtest::FetchRows(module, kSearchKindName, std::min(count, 6)))
        names.push_back(platform::Utf16ToUtf8(r.szName));
    module.Stop();
    EXPECT_EQ(pages.back().total, count);
    EXPECT_EQ(pages.back().names, names);
    ExpectGolden(shot, "tests/screens/golden/name_search_area.ppm", "name_search_area");
}

// The company, dong/li, category and interchange searches, each opened
// from the drive screen, listing what the demo district holds for the
// keyword and handing the first row on to where it leads.
TEST_F(SearchScreensRunTest, OtherSearchScreensListAndHandTheRowOn) {
    struct Case {
        const char* name;
        std::string toScreen;  // from the drive screen to the search
        std::u16string typed;  // touched on the keyboard
        std::string hand;      // the preview's button and where it leads
        std::string mark;      // the trace line of the list
        std::vector<std::string> rows;  // its first rows (empty: checked below)
        std::string handed;    // the trace line of the hand-over
    };
    const Case cases[] = {
        {"company", "event 67\nwait 300\nexpect-chapter 64\ntouch 590 240\nwait 300\nexpect-chapter 66\n", u"ㅎㅂ",
         std::string(kRouteButton) + "expect-reached 18\n", "[SEARCH] chapter 66 kind 1 keyword \"ㅎㅂ\": 1 results, rows from 0: ",
         {"한빛전자"}, "[SEARCH] course point (role 0): 한빛전자 at "},
        {"dong/li", "event 35\nwait 300\nexpect-chapter 34\n", u"ㄴㄹ", std::string(kRouteButton) + "expect-chapter 47\n",
         "[SEARCH] chapter 34 kind 6 keyword \"ㄴㄹ\": 1 results, rows from 0: ", {"서울특별시>한빛구>누리동"},
         "[SEARCH] chapter 47 number 0-0 in 103002: "},
        {"category around the car", "event 36\nwait 600\nexpect-chapter 35\n", u"",
         std::string(kRouteButton) + "expect-reached 18\n", "[SEARCH] chapter 35 kind 4 keyword \"\": ", {},
         "[SEARCH] course point (role 0): "},
        {"interchange",
         "event 16\nwait 300\nexpect-chapter 30\nevent 28\nwait 300\nexpect-chapter 29\nevent 86\nwait 600\n"
         "expect-chapter 91\nevent 89\nwait 600\nexpect-chapter 93\n",
         u"ㄴ", std::string(kRouteButton) + "expect-chapter 92\n", "[SEARCH] chapter 93 keyword \"ㄴ\": 1 interchanges: ",
         {"누리나들목"}, "[SEARCH] interchange chosen (role 0): 누리나들목"},
    };
    const char* goldens[] = {"company_search", "dong_li_search", "category_around", "interchange_search"};
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string golden = goldens[k++];
        const std::string shot = dir.File(golden + ".ppm");
        ASSERT_EQ(Run("wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\n" + c.toScreen + TouchKeys(c.typed) +
                      "wait 600\n" + kFirstRow + "screenshot " + shot + "\n" + c.hand + "quit\n"),
                  0)
            << output;
        ASSERT_TRUE(Has(c.mark)) << output;
        std::vector<std::string> rows = LastNames(c.mark);
        if (!c.rows.empty()) {
            EXPECT_EQ(rows, c.rows) << output;
        } else {
            // Around the car within the first radius (5 km), nearest first.
            const size_t at = output.rfind(c.mark);
            int total = 0;
            std::sscanf(output.c_str() + at + c.mark.size(), "%d results", &total);
            EXPECT_GT(total, 6);
            EXPECT_TRUE(Has("[SEARCH] chapter 35 starts kind 4 in area 0, category 0, radius 5000, order 1: ")) << output;
            const size_t colon = output.find("rows from 0: ", at) + 13;
            std::vector<int> distances;
            for (size_t p = output.find('@', colon); p < output.find('\n', at); p = output.find('@', p + 1))
                distances.push_back(std::atoi(output.c_str() + p + 1));
            ASSERT_EQ(distances.size(), 6u) << output;
            EXPECT_TRUE(std::is_sorted(distances.begin(), distances.end())) << output;
            EXPECT_LE(distances.back(), 5000);
            const std::string first = output.substr(colon, output.find('@', colon) - colon);
            EXPECT_TRUE(Has(c.handed + first + " at ")) << output;
            ExpectGolden(shot, "tests/screens/golden/" + golden + ".ppm", golden);
            continue;
        }
        EXPECT_TRUE(Has(c.handed)) << output;
        ExpectGolden(shot, "tests/screens/golden/" + golden + ".ppm", golden);
    }
}

// With the details setting of the demo data: a shop of the mall previewed
// shows its building and floor (a basement as B1) and the details button
// opens the building information; the park lists its four sub-places, and
// the first routed to is named after the park.
TEST_F(SearchScreensRunTest, BuildingFloorInThePreviewAndSubPlacesOfAPark) {
    const std::string floor = dir.File("floor.ppm");
    ASSERT_EQ(Run(std::string(kToNameSearch) + TouchKeys(u"ㄴㄹㅁㅁㅌ") + "wait 600\n" + kFirstRow + "screenshot " +
                  floor + "\n" + kDetailsButton + "expect-chapter 36\nquit\n"),
              0)
        << output;
    EXPECT_EQ(LastNames("[SEARCH] chapter 40 kind 0 keyword \"ㄴㄹㅁㅁㅌ\": 1 results, rows from 0: "),
              std::vector<std::string>{"누리몰마트"})
        << output;
    EXPECT_TRUE(Has("[SEARCH] chapter 40 preview of 누리몰마트: 현위치에서 2.5km\\n(누리몰 B1)\n")) << output;
    ExpectGolden(floor, "tests/screens/golden/name_search_floor.ppm", "name_search_floor");

    const std::string sub = dir.File("sub.ppm");
    ASSERT_EQ(Run(std::string(kToNameSearch) + TouchKeys(u"ㅁㄹㄹㄱㅇ") + "wait 600\n" + kFirstSubPlaceButton +
                  "screenshot " + sub + "\n" + kRouteButton + "expect-reached 18\nquit\n"),
              0)
        << output;
    EXPECT_TRUE(Has("[SEARCH] course point (role 0): 마루로공원(마루로공원 정문) at ")) << output;
    ExpectGolden(sub, "tests/screens/golden/name_search_sub_places.ppm", "name_search_sub_places");
}

// A place's preview belongs to the row it shows: typing (on the car's
// keyboard: the screen's is down under the preview) closes it (the
// keyboard is back where its map and details were, under the new keyword),
// and so does backing out of a park's sub-place list.
TEST_F(SearchScreensRunTest, TypingOrBackingOutClosesThePreview) {
    // The keyboard's first tab, orange, where the preview's detail box is white.
    const std::string keyboardShown = "expect-pixel 420 160 FF8E00 24\n";
    const struct {
        const char* name;
        std::string steps;
    } cases[] = {
        {"typing", std::string(kFirstRow) + "expect-pixel 420 160 FFFFFF 8\ntype ㄹ\nwait 600\n"},
        {"backing out", std::string(kFirstSubPlaceButton) + "expect-pixel 420 160 FFFFFF 8\ntouch 50 28\nwait 600\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string keyword = std::string(c.name) == "typing" ? u"ㅎㅂ" : u"ㅁㄹㄹㄱㅇ";
        ASSERT_EQ(Run(std::string(kToNameSearch) + TouchKeys(keyword) + "wait 600\n" + c.steps + "expect-chapter 40\n" +
                      keyboardShown + "quit\n"),
                  0)
            << output;
    }
}

// The speech program (the peer in its speech mode) answers the drive
// screen's speech button with an area and a recognised text: the name
// search takes them, searches the text in that area and previews the first
// row; a text of 200 characters is cut to the keyword's 36 and finds
// nothing, which leaves the list empty and the keyboard up.
TEST_F(SearchScreensRunTest, RecognisedSpeechIsSearchedInItsArea) {
    ASSERT_TRUE(appwriter::WriteAppSettings(root, {{"VOICEWARE", 1}}));
    const std::u16string longText = u"한빛로" + std::u16string(197, u'가');
    struct Case {
        const char* name;
        std::u16string text;
        std::string keyword;  // the request's keyword
        const char* golden;
    };
    const Case cases[] = {
        {"a place name", u"한빛로", "한빛로", "name_search_voice"},
        {"200 characters", longText, platform::Utf16ToUtf8(longText.substr(0, 36)), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The drive screen's speech button (the frequent destinations' popup
        // takes the first touch), the answer awaited, then the name search.
        const std::string shot = dir.File("voice.ppm");
        dir.Write("script.txt", std::string("wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\n") +
                                    "touch 708 194\nwait 300\ntouch 708 194\nwait-speech 1\nevent 44\nwait 900\n"
                                    "expect-chapter 40\nscreenshot " + shot + "\nquit\n");
        // The pictured run has a slow speech program: the car of the
        // replayed drive must not move on while the answer comes, or the
        // distances and the map would show it.
        ChildProcess peer(BuiltProgram("tools/navi_peer"),
                          {"--folder", dir.File("ipc") + "/navi-windows", "--speech",
                           "1030:" + platform::Utf16ToUtf8(c.text), "--speech-ms", c.golden ? "1500" : "0",
                           "--listen-ms", "-1"});
        ASSERT_TRUE(peer.WaitFor("\"event\":\"listening\"")) << peer.Output();
        ASSERT_EQ(RunWritten(), 0) << output;
        EXPECT_TRUE(peer.WaitFor("\"action\":\"speech-result\",")) << peer.Output();
        EXPECT_TRUE(Has("[SEARCH] chapter 40 starts kind 0 in area 1030, category 0, radius 0, order 0: \"" + c.keyword +
                        "\"\n"))
            << output;
        const std::vector<ShownPage> pages = ShownPages(output);
        ASSERT_FALSE(pages.empty()) << output;
        EXPECT_EQ(pages.back().keyword, c.keyword);
        if (!c.golden) {
            EXPECT_EQ(pages.back().total, 0);
            EXPECT_FALSE(Has("[SEARCH] chapter 40 preview of ")) << output;
            continue;
        }
        EXPECT_EQ(pages.back().total, 4);
        ASSERT_FALSE(pages.back().names.empty());
        EXPECT_TRUE(Has("[SEARCH] chapter 40 preview of " + pages.back().names.front() + ": ")) << output;
        ExpectGolden(shot, std::string("tests/screens/golden/") + c.golden + ".ppm", c.golden);
    }
}

// With a route planned to 누리대로구청 and its guidance started, the nearby
// search along the route (the around menu's second button, the first
// category group, 음식점, as a whole) lists the eating places on the
// route's roads: the mall's four on 누리대로, the others lie off it. The
// screen reads the route's radius labels; the chosen place goes into the
// course.
TEST_F(SearchScreensRunTest, CategoryAlongThePlannedRoute) {
    const std::string shot = dir.File("route.ppm");
    ASSERT_EQ(Run(std::string(kToNameSearch) + TouchKeys(u"ㄴㄹㄷㄹㄱㅊ") + "wait 600\n" + kFirstRow + kRouteButton +
                  "expect-reached 18\nwait 3000\nexpect-chapter 21\ntouch 742 452\nwait 600\nexpect-chapter 16\n"
                  "event 71\nwait 300\nexpect-chapter 70\ntouch 400 260\nwait 600\nexpect-chapter 71\n"
                  "touch 144 90\nwait 600\ntouch 144 90\nwait 900\nexpect-chapter 35\n" +
                  kFirstRow + "screenshot " + shot + "\n" + kRouteButton + "quit\n"),
              0)
        << output;
    EXPECT_TRUE(Has("[SEARCH] course point (role 0): 누리대로구청 at ")) << output;
    EXPECT_TRUE(Has("[SEARCH] chapter 35 starts kind 5 in area 0, category 1, radius 0, order 1: \"\"")) << output;
    std::vector<std::string> rows = LastNames("[SEARCH] chapter 35 kind 5 keyword \"\": 4 results, rows from 0: ");
    ASSERT_FALSE(rows.empty()) << output;
    EXPECT_TRUE(Has("[SEARCH] course point (role 1): " + rows.front() + " at ")) << output;
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"누리몰분식", "누리몰커피", "누리몰푸드코트", "누리몰한식당"}));
    ExpectGolden(shot, "tests/screens/golden/category_along_route.ppm", "category_along_route");
}

}  // namespace
