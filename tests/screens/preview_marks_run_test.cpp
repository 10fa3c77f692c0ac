// The map panels about one place mark it at their centre, run whole in the
// program on the demo data root, headless: the interchange search, the
// route-point list and its order page, a route item, a course point on the
// course save screen and a traffic incident, each previewed as a driver
// opens it; the dot of the mark at the panel's centre and its white ring
// seven pixels out on each side.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "support/golden_ppm.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"
#include "tools/writers/traffic_writer.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

constexpr const char* kToDrive = "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\n";
// The route-point list with one point added through the name search.
const std::string kListWithPoint = std::string(kToDrive) +
                                   "event 16\nwait 600\nexpect-chapter 30\n"
                                   "touch 452 134\nwait 300\nexpect-chapter 42\n"
                                   "event 44\nwait 300\nexpect-chapter 40\ntype ㄴㄹ\nwait 600\n"
                                   "touch 170 140\nwait 900\ntouch 748 448\nwait 900\nexpect-chapter 30\n";
// Planned from the list, the route information's item list.
const std::string kItems = kListWithPoint +
                           "touch 748 404\nwait 600\nexpect-chapter 25\ntouch 724 446\nwait 300\n"
                           "expect-reached 18\nwait 3000\nexpect-chapter 21\n"
                           "touch 397 452\nwait 900\nexpect-chapter 28\nwait 1500\n";
// A course to a map-book place (number pad keys 1, 2, 0, 7, 7, 7), guided.
std::string Key(int k) {
    return "touch " + std::to_string(470 + 104 * (k % 3) + 50) + " " + std::to_string(110 + 64 * (k / 3) + 30) + "\n";
}
const std::string kGuidedCourse = std::string(kToDrive) + "event 79\nwait 300\nexpect-chapter 85\n" + Key(0) + Key(1) +
                                  Key(9) + Key(6) + Key(6) + Key(6) + "touch 705 442\nwait 3000\ntouch 740 452\n" +
                                  "wait 500\nexpect-chapter 16\n";

struct Preview {
    const char* name;
    std::string script;  // from the start to the preview
    bool receiver;       // beside the simulated receiver with the demo incidents
    int32_t x, y;        // the map panel's centre on the screen
};

// The panels: the search preview (400 x 376 at 400, 104), the route
// lists' (400 x 270 at 400, 166 on the point lists, at 400, 56 on the
// items) and the incidents' (384 x 296 at 410, 64).
const Preview kPreviews[] = {
    {"InterchangeSearch",
     std::string(kToDrive) +
         "event 16\nwait 300\nexpect-chapter 30\nevent 28\nwait 300\nexpect-chapter 29\nevent 86\nwait 600\n"
         "expect-chapter 91\nevent 89\nwait 600\nexpect-chapter 93\ntype ㄴ\nwait 600\ntouch 170 140\nwait 900\n",
     false, 600, 292},
    {"RoutePointList", kListWithPoint + "wait 900\n", false, 600, 301},
    {"RoutePointOrder",
     kListWithPoint + "touch 648 78\nwait 300\ntouch 648 134\nwait 600\nexpect-chapter 88\ntouch 170 140\nwait 900\n",
     false, 600, 301},
    {"RouteItem", kItems + "touch 170 88\nwait 1500\n", false, 600, 191},
    {"CourseSavePoint", kGuidedCourse + "event 85\nwait 300\nexpect-chapter 90\ntouch 170 139\nwait 900\n", false, 600,
     292},
    // The clock waits for the receiver's answers and its message, so the car
    // of the replayed drive stands at the same place on any machine.
    {"TrafficIncident",
     "settle-traffic 1\nwait 6000\nwait-traffic 1\nevent 20\nwait 400\nexpect-chapter 22\nwait 300\n", true, 602,
     212},
};

void PrintTo(const Preview& preview, std::ostream* out) { *out << preview.name; }

class PreviewMarksRunTest : public ::testing::TestWithParam<Preview> {
protected:
    void SetUp() override {
        root = dir.File("root");
        ASSERT_TRUE(navitest::CopyDemoRoot(root));
    }
    // Plays script (beside the simulated receiver when asked), then reads
    // the screenshot it ends with.
    void Run(const Preview& preview, testsupport::PpmImage* shot) {
        const std::string picture = dir.File("shot.ppm");
        dir.Write("script.txt", preview.script + "screenshot " + picture + "\nquit\n");
        std::optional<ChildProcess> receiver;
        if (preview.receiver) {
            // The traffic link is on ("TPEG" in the system settings).
            const std::string system = platform::ResolveUnder(root, "App\\System.ini");
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(platform::ReadWholeFile(system, bytes));
            std::string text(bytes.begin(), bytes.end());
            const size_t at = text.find("\nTPEG|1=0");
            ASSERT_NE(at, std::string::npos);
            text[at + 8] = '1';
            ASSERT_TRUE(platform::AtomicReplaceFile(system, text));
            ASSERT_TRUE(platform::MakeDirectories(dir.File("ipc")));
            dir.Write("receiver.txt", "[setup]\nstatus 4 1\n[start]\n" + writers::DemoIncidentsScriptLine());
            receiver.emplace(BuiltProgram("tools/traffic_receiver_sim"),
                             std::vector<std::string>{"--script", dir.File("receiver.txt"), "--runtime-dir", dir.File("ipc")});
            receiver->WaitFor("listening", 20000);
        }
        ChildProcess navi(BuiltProgram("program/navi"), {"--root", root, "--headless", "--ipc", dir.File("ipc"),
                                                       "--script", dir.File("script.txt"), "--trace", "2"});
        ASSERT_EQ(navi.Wait(), 0) << navi.Output();
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(picture, bytes));
        ASSERT_TRUE(testsupport::DecodePpm(bytes, shot));
    }

    testsupport::TempDir dir;
    std::string root;
};

const uint8_t* PixelAt(const testsupport::PpmImage& image, int32_t x, int32_t y) {
    return &image.rgb[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 3];
}
bool IsMarkRed(const uint8_t* p) { return p[0] >= 0xC0 && p[1] <= 0x40 && p[2] <= 0x40; }
bool IsWhite(const uint8_t* p) { return p[0] >= 0xF0 && p[1] >= 0xF0 && p[2] >= 0xF0; }

// The red dot at the panel's centre, the white ring seven pixels out on
// each side of it.
TEST_P(PreviewMarksRunTest, ThePlaceIsMarkedAtThePanelsCentre) {
    const Preview& p = GetParam();
    testsupport::PpmImage shot;
    Run(p, &shot);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(IsMarkRed(PixelAt(shot, p.x, p.y)));
    for (const auto& [dx, dy] : {std::pair{7, 0}, {-7, 0}, {0, 7}, {0, -7}}) {
        SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
        EXPECT_TRUE(IsWhite(PixelAt(shot, p.x + dx, p.y + dy)));
    }
}

INSTANTIATE_TEST_SUITE_P(Previews, PreviewMarksRunTest, ::testing::ValuesIn(kPreviews),
                         [](const ::testing::TestParamInfo<Preview>& info) { return std::string(info.param.name); });

}  // namespace
