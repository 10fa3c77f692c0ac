// The demo data root's road network as tools/make_demo_root writes it and
// the planner reads it: strongly connected, as a real road network is. From
// every direction of every link that may be driven, every other one is
// reached through the turns the file allows (one-way roads, the banned
// turn, U-turns only where no other way goes on), so no road of the demo
// leaves a driver where no route leads anywhere else.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "route/road_data.h"
#include "route/route_define.h"
#include "support/temp_dir.h"
#include "tests/shell/navi_process.h"
#include "tools/writers/demo_map.h"

namespace {

class DemoNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.File("root");
        ASSERT_TRUE(navitest::CopyDemoRoot(root));
    }

    testsupport::TempDir dir;
    std::string root;
};

// "link 47 against its stored direction (하늘연결로)".
std::string Describe(uint32_t id) {
    const uint32_t number = id & ~kNcLinkReverseBit;
    std::string text = "link " + std::to_string(number) + ((id & kNcLinkReverseBit) ? " against" : " along") +
                       " its stored direction";
    const auto& links = writers::DemoLinks();
    if (number >= 1 && number <= links.size()) text += " (" + links[number - 1].nameUtf8 + ")";
    return text;
}

// The directed links reached from `from` over the edges.
std::set<uint32_t> Reached(uint32_t from, const std::map<uint32_t, std::vector<uint32_t>>& edges) {
    std::set<uint32_t> seen{from};
    std::vector<uint32_t> pending{from};
    while (!pending.empty()) {
        const uint32_t at = pending.back();
        pending.pop_back();
        const auto it = edges.find(at);
        if (it == edges.end()) continue;
        for (uint32_t to : it->second)
            if (seen.insert(to).second) pending.push_back(to);
    }
    return seen;
}

TEST_F(DemoNetwork, EveryDrivenWayReachesEveryOther) {
    std::vector<uint8_t> memory(1 << 20, 0);
    NcDALManager dal;
    ASSERT_EQ(dal.OpenAt(root, memory.data(), memory.size()), 1);
    ASSERT_GT(dal.GetLinkCount(), 1u);

    // Every direction that may be driven, with the turns the file allows
    // from its end; and the same turns backwards.
    std::vector<uint32_t> driven;
    std::map<uint32_t, std::vector<uint32_t>> ahead, behind;
    for (uint32_t i = 1; i < dal.GetLinkCount(); ++i) {
        for (uint32_t id : {i, i | kNcLinkReverseBit}) {
            ASSERT_EQ(dal.LoadLink(0, id), 1) << Describe(id);
            if (dal.View(0).IsClosed()) continue;
            driven.push_back(id);
            const NcConnection* c = nullptr;
            const int n = dal.GetConnections(0, &c);
            for (int k = 0; k < n; ++k) {
                if (c[k].allowed != 1) continue;
                const uint32_t to = static_cast<uint32_t>(c[k].linkId);
                ahead[id].push_back(to);
                behind[to].push_back(id);
            }
        }
    }
    // At least one way along every link.
    ASSERT_GE(driven.size(), dal.GetLinkCount() - 1);

    // Strongly connected: from one of them every other is reached, and
    // every other reaches it.
    const uint32_t first = driven.front();
    const std::set<uint32_t> forwards = Reached(first, ahead), backwards = Reached(first, behind);
    for (uint32_t id : driven) {
        EXPECT_TRUE(forwards.count(id)) << Describe(id) << " cannot be reached from " << Describe(first);
        EXPECT_TRUE(backwards.count(id)) << "from " << Describe(id) << " no route leads to " << Describe(first);
    }
}

// From the junction links east of the district (하늘IC's links north onto
// 하늘고속도로) back into the district, and from the district onto them:
// the planner finds a route with every route kind, with its own tuning and
// the exact one.
TEST_F(DemoNetwork, FromTheJunctionLinksEveryKindFindsARouteBack) {
    const struct {
        const char* from;
        const char* to;
    } trips[] = {
        {"127.05,37.5", "127.0,37.54"},   {"127.05,37.5", "127.02,37.52"}, {"127.05,37.5", "127.0,37.5"},
        {"127.05,37.505", "127.0,37.54"}, {"127.0,37.54", "127.05,37.5"},
    };
    const std::string route = navitest::BuiltProgram("tools/route");
    for (const auto& trip : trips) {
        for (const char* kind : {"1", "2", "4", "8"}) {
            for (const char* tuning : {"", " --exact"}) {
                const std::string command = route + " --root " + root + " --from " + trip.from + " --to " + trip.to +
                                            " --kind " + kind + tuning + " 2>&1";
                SCOPED_TRACE(command);
                FILE* pipe = ::popen(command.c_str(), "r");
                ASSERT_NE(pipe, nullptr);
                std::string output;
                char buffer[4096];
                size_t n = 0;
                while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
                const int status = ::pclose(pipe);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
                EXPECT_NE(output.find("\"links\":["), std::string::npos) << output;
            }
        }
    }
}

}  // namespace
