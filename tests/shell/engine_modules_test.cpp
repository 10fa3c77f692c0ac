// The program's engine modules: six always, the traffic module only when
// the TPEG setting is exactly 1.
#include "shell/engine_modules.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineModulesTest, TrafficOnlyWithTpegOne) {
    const struct {
        int tpeg;
        size_t modules;
    } kCases[] = {{0, 6}, {1, 7}, {2, 6}, {-1, 6}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tpeg);
        ProgramModuleConfig config;
        config.tpeg = c.tpeg;
        EngineModules modules;
        AddProgramModules(modules, config);
        EXPECT_EQ(modules.Size(), c.modules);
        EXPECT_TRUE(modules.Running().empty()) << "nothing starts before the start-up runs them";
    }
}

}  // namespace
