// The traffic news and incident screens in the whole program, headless, on
// the demo data root with the traffic module on and the simulated receiver
// sending the demo district's live news and incidents. The program has no
// GPS fix in these runs, so the traffic module stamps no receive time: the
// screens learn of new messages from the module alone. Scripts walk a
// driver's steps; the pictures are goldens (looked at).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "settings/module_gps.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"
#include "tools/writers/demo_map.h"
#include "tools/writers/traffic_writer.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

// Board 84's touch points.
constexpr const char* kFilterButton = "touch 70 444\n";
constexpr const char* kOrderButton = "touch 206 444\n";
constexpr const char* kPageDown = "touch 764 372\n";
constexpr const char* kMapButton = "touch 764 232\n";
constexpr const char* kListPageDown = "touch 374 344\n";
constexpr const char* kMessageBoxButton = "touch 400 312\n";
// Row r of the list.
std::string TouchRow(int r) { return "touch 174 " + std::to_string(86 + 52 * r) + "\n"; }
// Entry k of a popup opened above the filter button (7 or 6 entries) or
// the order button (2 entries).
std::string TouchFilter(int entries, int k) {
    const int top = 416 - (entries == 7 ? 372 : 320);
    return "touch 74 " + std::to_string(top + 28 + 52 * k) + "\n";
}
std::string TouchOrder(int k) { return "touch 210 " + std::to_string(332 + 52 * k) + "\n"; }

class TrafficListsRun : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.File("root");
        ASSERT_TRUE(navitest::CopyDemoRoot(root));
        ASSERT_TRUE(platform::MakeDirectories(dir.File("ipc")));
        SetSystem("TPEG", 1);
    }
    void SetSystem(const std::string& key, int value) {
        const std::string path = platform::ResolveUnder(root, "App\\System.ini");
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
        std::string text(bytes.begin(), bytes.end());
        const std::string line = key + "|1=";
        const size_t at = text.find("\n" + line);
        if (at == std::string::npos) {
            text += line + std::to_string(value) + "\n";
        } else {
            const size_t end = text.find('\n', at + 1);
            text.replace(at + 1, end - at - 1, line + std::to_string(value));
        }
        ASSERT_TRUE(platform::AtomicReplaceFile(path, text));
    }
    void DropSystem(const std::string& key) {
        const std::string path = platform::ResolveUnder(root, "App\\System.ini");
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
        std::string text(bytes.begin(), bytes.end());
        const size_t at = text.find("\n" + key + "|");
        ASSERT_NE(at, std::string::npos) << key;
        text.erase(at + 1, text.find('\n', at + 1) - at);
        ASSERT_TRUE(platform::AtomicReplaceFile(path, text));
    }
    // Runs the program beside the simulated receiver with its script. The
    // receiver answers in real time while the program's clock is the
    // script's: the clock waits for the receiver's answers and for its first
    // message, so that the messages arrive at the same script time on any
    // machine (the car of the replayed drive has moved on by then, and the
    // incidents' distances are measured from where it is).
    int Run(const std::string& receiverScript, const std::string& script, const std::string& localTime = {}) {
        dir.Write("receiver.txt", "[setup]\nstatus 4 1\n" + receiverSetup + "[start]\n" + receiverScript);
        dir.Write("script.txt", "settle-traffic 1\n" + script);
        ChildProcess receiver(BuiltProgram("tools/traffic_receiver_sim"),
                              {"--script", dir.File("receiver.txt"), "--runtime-dir", dir.File("ipc")});
        receiver.WaitFor("listening", 20000);
        std::vector<std::string> args = {"--root", root, "--headless", "--ipc", dir.File("ipc"),
                                         "--script", dir.File("script.txt"), "--trace", "2"};
        if (!localTime.empty()) args.insert(args.end(), {"--local-time", localTime});
        ChildProcess navi(BuiltProgram("program/navi"), args);
        const int code = navi.Wait();
        output = navi.Output();
        return code;
    }
    void ExpectGolden(const std::string& name) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(dir.File(name + ".ppm"), bytes));
        testsupport::PpmImage image;
        ASSERT_TRUE(testsupport::DecodePpm(bytes, &image));
        const testsupport::GoldenResult golden =
            testsupport::CompareWithGolden(image, "tests/screens/traffic/golden/" + name + ".ppm", name);
        EXPECT_TRUE(golden.ok) << golden.message;
    }
    std::string Shot(const std::string& name) { return "screenshot " + dir.File(name + ".ppm") + "\n"; }
    std::vector<uint8_t> Picture(const std::string& name) {
        std::vector<uint8_t> bytes;
        platform::ReadWholeFile(dir.File(name + ".ppm"), bytes);
        return bytes;
    }

    testsupport::TempDir dir;
    std::string root;
    std::string receiverSetup;   // further [setup] lines of the receiver's script
    std::string output;
};

// The first broadcaster's news (134): four categories by name, one
// category chosen, the long item's text paged, then a second message
// (sent once the first picture is taken) rebuilding the list.
TEST_F(TrafficListsRun, NewsFilteredPagedAndRebuilt) {
    const std::string receiver = writers::DemoNewsScriptLine() +
                                 "wait-file " + dir.File("news_before.ppm") + "\n"
                                 "nws 1 누리대로 추돌사고 속보 | 사고 차량이 모두 옮겨졌습니다. || "
                                 "13 별빛길 개통 안내 | 별빛길 새 구간이 오늘 개통합니다.\n";
    const std::string script = "wait 6000\n"
                               "expect-chapter 16\n"
                               "wait-traffic 1\n"
                               "event 132\n"
                               "wait 400\n"
                               "expect-chapter 134\n" +
                               Shot("news_all") +
                               kFilterButton + "wait 300\n" + Shot("news_categories") +
                               TouchFilter(7, 3) +   // 속보
                               "wait 400\n" + Shot("news_breaking") +
                               kPageDown + "wait 300\n" + Shot("news_breaking_page2") +
                               kPageDown + "wait 300\n" + Shot("news_breaking_page2_again") +
                               kFilterButton + "wait 300\n" + TouchFilter(7, 0) +   // 전체
                               kOrderButton + "wait 300\n" + TouchOrder(1) +     // 분류별
                               "wait 400\n" + TouchRow(2) + "wait 400\n" + Shot("news_before") +
                               "wait-traffic 2\n"
                               "wait 400\n" + Shot("news_after") +
                               "quit\n";
    ASSERT_EQ(Run(receiver, script), 0) << output;
    for (const char* name : {"news_all", "news_categories", "news_breaking", "news_breaking_page2", "news_before",
                             "news_after"})
        ExpectGolden(name);
    // Paging stops at the last page.
    EXPECT_TRUE(Picture("news_breaking_page2") == Picture("news_breaking_page2_again"));
}

// The second broadcaster's news (144) read the same way.
TEST_F(TrafficListsRun, SecondBroadcasterNews) {
    SetSystem("TPEGMBC", 1);
    const std::string receiver = "nws 1 누리대로 추돌사고 속보 | 사고 수습 중입니다.<br><br>두 개 차로가 통제되고 있습니다.<br>"
                                 " || 12 오후 눈 소식 | 오후부터 눈이 내리겠습니다.\n";
    const std::string script = "wait 6000\n"
                               "wait-traffic 1\n"
                               "event 132\n"
                               "wait 400\n"
                               "expect-chapter 144\n"
                               "wait 300\n" +
                               Shot("news_b") + "quit\n";
    ASSERT_EQ(Run(receiver, script), 0) << output;
    ExpectGolden("news_b");
}

// The first broadcaster's incidents (22): the one with a position on the
// map with its distance, the one without as text and the map button's
// message, a row on the third page, the kind and route tabs (no route is marked for the traffic module:
// the route tab lists nothing), a wider map.
TEST_F(TrafficListsRun, IncidentsOnTheMapAsTextAndByKind) {
    const std::vector<writers::DemoLink>& links = writers::DemoLinks();
    std::string line = writers::DemoIncidentsScriptLine();
    line.pop_back();
    // Ten further works along the district's links, for a third page.
    for (int i = 0; i < 10; ++i) {
        const writers::DemoLink& l = links[static_cast<size_t>(i) % links.size()];
        line += " || " + writers::IncidentScriptItem(2, l.number, l.shape.front(),
                                                     "하수관 공사 " + std::to_string(10 + i) + "구역");
    }
    // A slow receiver: the status answer and the incidents come late in
    // real time, and the pictures must not show it.
    receiverSetup = "status-delay 700\n";
    line = "wait 700\n" + line;
    const std::string script = "wait 6000\n"
                               "wait-traffic 1\n"
                               "event 20\n"
                               "wait 400\n"
                               "expect-chapter 22\n"
                               "wait 300\n" +
                               Shot("incidents_first") +   // by name: the first has a position
                               TouchRow(2) + "wait 400\n" + Shot("incident_no_position") +
                               kMapButton + "wait 300\n" + Shot("incident_map_message") +
                               kMessageBoxButton + "wait 300\n" +
                               kListPageDown + "wait 300\n" + kListPageDown + "wait 400\n" +
                               TouchRow(0) + "wait 400\n" + Shot("incident_page3") +
                               "touch 446 328\n" "wait 300\n"   // two levels wider
                               "touch 446 328\n" "wait 400\n" +
                               Shot("incident_page3_wider") +
                               kFilterButton + "wait 300\n" + TouchFilter(6, 1) +   // 경로상정보
                               "wait 400\n" + Shot("incidents_on_route") +
                               kFilterButton + "wait 300\n" + TouchFilter(6, 4) +   // 집회정보
                               "wait 400\n" + Shot("incidents_rally") +
                               "quit\n";
    ASSERT_EQ(Run(line + "\n", script), 0) << output;
    for (const char* name : {"incidents_first", "incident_no_position", "incident_map_message", "incident_page3",
                             "incident_page3_wider", "incidents_on_route", "incidents_rally"})
        ExpectGolden(name);
}

// An incident drawn on the drive screen's map, touched: the incident screen
// opens at it, on the third page of the list by name. The car stands still
// at the program's starting position (no receiver log is replayed), the
// incident 160 x 100 map units north-east of it, about 34 m away (26.9 m
// east, 21.2 m north); the wide-view button, pressed twice, draws the map
// again once the incidents have arrived.
TEST_F(TrafficListsRun, IncidentTouchedOnTheMapOpensTheListAtIt) {
    DropSystem("GPSREPLAY");
    std::string line = "rtm ";
    for (int i = 1; i <= 13; ++i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        line += writers::IncidentScriptItem(2, static_cast<uint32_t>(i), {0, 0}, "하수관 공사 " + n + "구역") + " || ";
    }
    const MapPoint at{CMgrConfigModuleGPS::kInitialX + 160, CMgrConfigModuleGPS::kInitialY + 100};
    line += writers::IncidentScriptItem(2, 9, at, "하수관 공사 14구역") + "\n";
    // The start notice's button is pressed while the notice is surely up
    // (its time-out is 5 s); the wait for the receiver comes on the drive
    // screen, and the frequent destinations' popup (10 s) has closed before
    // the map is touched.
    const std::string script = "wait 1000\n"
                               "expect-chapter 3\n"
                               "touch 400 388\n"
                               "wait 2500\n"
                               "expect-chapter 16\n"
                               "wait-traffic 1\n"
                               "wait 9500\n"
                               "touch 768 194\n" "wait 800\n"
                               "touch 768 194\n" "wait 800\n" +
                               Shot("incident_on_drive_map") +
                               "touch 481 295\n"
                               "wait 800\n"
                               "expect-chapter 22\n" +
                               Shot("incident_from_map") + "quit\n";
    ASSERT_EQ(Run(line, script, "2026-12-12T14:30"), 0) << output;
    ExpectGolden("incident_on_drive_map");
    ExpectGolden("incident_from_map");   // rows 13 and 14 of 14, the 14th chosen, "현위치에서 34m"
}

// Without the traffic module the lists are empty: the news screen shows
// nothing, the incident screen the map of the current position.
TEST_F(TrafficListsRun, WithoutTrafficTheListsAreEmpty) {
    SetSystem("TPEG", 0);
    const std::string script = "wait 6000\n"
                               "event 132\n"
                               "wait 400\n"
                               "expect-chapter 134\n" +
                               Shot("news_none") +
                               "event 90\n"
                               "wait 400\n"
                               "event 20\n"
                               "wait 600\n"
                               "expect-chapter 22\n" +
                               Shot("incidents_none") + "quit\n";
    dir.Write("script.txt", script);
    ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"),
                                                   "--script", dir.File("script.txt"), "--trace", "2"});
    ASSERT_EQ(navi.Wait(), 0) << navi.Output();
    ExpectGolden("news_none");
    ExpectGolden("incidents_none");
}

}  // namespace
