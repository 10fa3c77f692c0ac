// The whole gathering pipeline through the guide_points tool (route module,
// map-data manager, gathering) on the demo district's junction "하늘IC"
// east of the grid. The tool is the program next to the tests
// (build/tools/guide_points); without it the test is skipped.
//
// Worked out by hand from the district (tools/writers/demo_map.h):
//   - the expressway's eastern link (42) ends 4.3 degrees north of east; the
//     first junction link (46) leaves 30 degrees north of east, a way on
//     25.7 degrees to the left: 11 o'clock, code 91; the second (47) turns
//     due north, 60 degrees left: 10 o'clock, code 90;
//   - both points carry the junction name "하늘IC", which ends in "IC", so the
//     first keeps its junction bit; the second meets the first (a turn point
//     of the same name) and loses its sign bits, and the two clock codes in
//     a row fold: d = 90 - 91 = -1, f = d + 6 = 5, code 80 + 5 = 85
//     ("로터리에서 5시방향 우회전"), and the second makes no point;
//   - the text joins the junction name, the next link's direction name and
//     the phrase: "하늘IC에서" + " 하늘시" with "%s 방면 %s";
//   - on the expressway (class 0) every branch counts: going straight on
//     past the junction, the branch onto the junction link still sets the
//     turn and junction bits of link 42, with the straight code 1 told as 0
//     and so an empty phrase, and the direction name of the way on, "푸른시".
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/temp_dir.h"
#include "tools/writers/demo_map.h"
#include "tools/writers/route_data_writer.h"

namespace {

struct ToolRun {
    int exitCode = -1;
    std::vector<std::string> lines;   // the camera lines left out
};

class GuidePointsToolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new testsupport::TempDir();
        std::string error;
        ASSERT_TRUE(writers::WriteDemoMap(s_dir->Path(), &error)) << error;
        ASSERT_TRUE(writers::WriteDemoRouteData(s_dir->Path(), &error)) << error;
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override {
        const std::string exe = platform::ExecutablePath();
        m_tool = exe.substr(0, exe.rfind('/')) + "/../tools/guide_points";
        if (!platform::IsRegularFile(m_tool)) GTEST_SKIP() << "no guide_points tool at " << m_tool;
    }
    ToolRun Run(const std::string& args) {
        ToolRun run;
        FILE* p = popen((m_tool + " --root " + s_dir->Path() + " " + args + " 2>/dev/null").c_str(), "r");
        if (!p) return run;
        char line[2048];
        while (std::fgets(line, sizeof line, p)) {
            std::string s(line);
            if (!s.empty() && s.back() == '\n') s.pop_back();
            if (s.rfind("{\"point\":\"camera\"", 0) != 0) run.lines.push_back(s);
        }
        const int status = pclose(p);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
    static testsupport::TempDir* s_dir;
    std::string m_tool;
};
testsupport::TempDir* GuidePointsToolTest::s_dir = nullptr;

// The part of a guidance point's line from its link id to its text.
std::string Guide(int link, int linkId, int flags, int code, int turnClass, const std::string& text) {
    return "{\"point\":\"guide\",\"link\":" + std::to_string(link) + ",\"link_id\":" + std::to_string(linkId) +
           ",\"distance_m\":@,\"flags\":" + std::to_string(flags) + ",\"code\":" + std::to_string(code) +
           ",\"class\":" + std::to_string(turnClass) + ",\"text\":\"" + text + "\"";
}

// A line matches a pattern whose "@" stands for one number.
bool Matches(const std::string& line, const std::string& pattern) {
    const size_t at = pattern.find('@');
    if (at == std::string::npos) return line.rfind(pattern, 0) == 0;
    if (line.compare(0, at, pattern, 0, at) != 0) return false;
    size_t end = at;
    while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == '-')) ++end;
    return end > at && line.compare(end, pattern.size() - at - 1, pattern, at + 1) == 0;
}

TEST_F(GuidePointsToolTest, TheJunctionIsToldThroughTheWholePipeline) {
    // Origin on the western expressway link (41): its end is told for the
    // rest area's access ahead (0x8), with the origin's 0x20 and the turn bit
    // of its branch onto the exit ramp.
    const std::string rest = Guide(0, 41, 0x20 | 0x8 | 0x1, 0, 0, "푸른휴게소");
    struct Case {
        const char* what;
        const char* to;
        int links;
        std::vector<std::string> points;   // guidance and route point lines, in order
        const char* junctions;
    } cases[] = {
        {"onto the second expressway through the junction links", "127.056,37.515", 5,
         {rest, Guide(1, 42, 0x1 | 0x2, 85, 27, "하늘IC에서 하늘시 방면 로터리에서 5시방향 우회전"),
          Guide(4, 48, 0x400000, 318, 44, "목적지"),
          "{\"point\":\"route\",\"link\":0,\"distance_m\":0,\"code\":300,\"text\":\"출발지\"}",
          "{\"point\":\"route\",\"link\":4,\"distance_m\":@,\"code\":318,\"text\":\"목적지\"}"},
         "\"junctions\":[\"하늘IC\",\"하늘IC\"]"},
        {"straight on past the junction", "127.075,37.4921", 3,
         {rest, Guide(1, 42, 0x1 | 0x2, 0, 0, "하늘IC에서 푸른시 방면 "), Guide(2, 45, 0x400000, 318, 44, "목적지"),
          "{\"point\":\"route\",\"link\":0,\"distance_m\":0,\"code\":300,\"text\":\"출발지\"}",
          "{\"point\":\"route\",\"link\":2,\"distance_m\":@,\"code\":318,\"text\":\"목적지\"}"},
         "\"junctions\":[\"하늘IC\",\"하늘IC\"]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun r = Run(std::string("--from 126.975,37.4921 --to ") + c.to);
        ASSERT_EQ(r.exitCode, 0);
        ASSERT_EQ(r.lines.size(), 1 + c.points.size());
        EXPECT_EQ(r.lines[0].rfind("{\"links\":" + std::to_string(c.links) + ",", 0), 0u) << r.lines[0];
        EXPECT_NE(r.lines[0].find(c.junctions), std::string::npos) << r.lines[0];
        for (size_t i = 0; i < c.points.size(); ++i)
            EXPECT_TRUE(Matches(r.lines[1 + i], c.points[i])) << r.lines[1 + i] << "\n  expected " << c.points[i];
    }
}

}  // namespace
