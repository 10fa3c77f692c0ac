// The program's start and end on the demo data root, run whole as a child
// process (headless, on a script): from the process start to the first map
// screen (the start-up of every engine module, the chapters, the start
// notice left by its button, the map screen's first update), and from the
// close to the end of the process (every module stopped, every thread
// joined). Each iteration is one run; the times are real time, reported as
// milliseconds per run (look at the median of the repetitions).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/required_programs.h"
#include "platform/file_io.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;
using Clock = std::chrono::steady_clock;

// The demo root, written once for the whole program and removed at its end.
struct BootRoot {
    BootRoot() {
        folder = (std::filesystem::temp_directory_path() / ("navi_boot_bench_" + std::to_string(getpid()))).string();
        root = folder + "/root";
        script = folder + "/boot.txt";
        std::filesystem::create_directories(folder);
        ChildProcess make(BuiltProgram("tools/make_demo_root"), {root});
        if (make.Wait(600000) == 0) {
            ChildProcess fonts(BuiltProgram("tools/font_convert"),
                               {"--demo", "/usr/share/fonts/truetype/nanum", root + "/Font"});
            ok = fonts.Wait(600000) == 0;
        }
        // The first wait lets the start-up finish; the notice's button
        // leads to the map screen, whose first update then runs.
        ok = ok && platform::AtomicReplaceFile(script,
                                               std::string("wait 150\ntouch 400 388\nwait 150\n"
                                                           "expect-chapter 16\nquit\n"));
    }
    ~BootRoot() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string folder, root, script;
    bool ok = false;
};

BootRoot& Root() {
    navi_bench::RequireBuiltProgram("tools/make_demo_root");
    navi_bench::RequireBuiltProgram("tools/font_convert");
    navi_bench::RequireBuiltProgram("program/navi");
    static BootRoot root;
    return root;
}

struct RunTimes {
    double bootMs = 0;
    double shutdownMs = 0;
    bool ok = false;
};

// One whole run: start to the first map screen, close to the process end.
RunTimes RunOnce() {
    BootRoot& r = Root();
    RunTimes t;
    const Clock::time_point start = Clock::now();
    ChildProcess navi(BuiltProgram("program/navi"), {"--root", r.root, "--headless", "--ipc", r.folder + "/ipc",
                                                   "--script", r.script, "--trace", "1"});
    // The script closes the program right after the map screen is shown.
    if (!navi.WaitFor("[SHUTDOWN] begins")) return t;
    const Clock::time_point closing = Clock::now();
    const int code = navi.Wait();
    const Clock::time_point end = Clock::now();
    t.bootMs = std::chrono::duration<double, std::milli>(closing - start).count();
    t.shutdownMs = std::chrono::duration<double, std::milli>(end - closing).count();
    t.ok = code == 0;
    if (!t.ok) std::fprintf(stderr, "%s\n", navi.Output().c_str());
    return t;
}

void BM_StartToFirstMapScreen(benchmark::State& state) {
    if (!Root().ok) {
        state.SkipWithError("the demo root cannot be written");
        return;
    }
    for (auto _ : state) {
        const RunTimes t = RunOnce();
        if (!t.ok) {
            state.SkipWithError("the program did not reach the map screen and end");
            return;
        }
        state.SetIterationTime(t.bootMs / 1000.0);
    }
}
BENCHMARK(BM_StartToFirstMapScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

void BM_ShutDown(benchmark::State& state) {
    if (!Root().ok) {
        state.SkipWithError("the demo root cannot be written");
        return;
    }
    for (auto _ : state) {
        const RunTimes t = RunOnce();
        if (!t.ok) {
            state.SkipWithError("the program did not reach the map screen and end");
            return;
        }
        state.SetIterationTime(t.shutdownMs / 1000.0);
    }
}
BENCHMARK(BM_ShutDown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

}  // namespace
