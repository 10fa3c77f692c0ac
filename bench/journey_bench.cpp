// The driver's journey (tools/journey/journey.txt) on the demo root, run
// whole as a child process with its record: the main thread's time of one
// 150 ms update while guiding, median and worst over the trip's updates,
// the same over the updates that took a new fix (the fix, the match,
// guidance with its voice decision, the screen composed and presented: once
// a second), and the program's peak resident memory during the trip.
// The start to the first map frame is boot_bench's. One iteration is one
// journey; the counters are the figures of the last one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/required_programs.h"
#include "platform/file_io.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::BuiltProgram;
using navitest::ChildProcess;

struct JourneyRoot {
    JourneyRoot() {
        folder = (std::filesystem::temp_directory_path() / ("navi_journey_bench_" + std::to_string(getpid()))).string();
        root = folder + "/root";
        std::filesystem::create_directories(folder);
        ok = navitest::WriteDemoRoot(root);
        // The journey's receiver: "GPSREPLAY" of the root's "System.ini".
        const std::string ini = root + "/App/System.ini";
        std::ifstream in(ini, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string s = text.str();
        const size_t at = s.find("GPSREPLAY|2=");
        ok = ok && at != std::string::npos;
        if (ok) {
            s.replace(at, s.find_first_of("\r\n", at) - at, "GPSREPLAY|2=Journey/JourneyDrive.gps");
            ok = platform::AtomicReplaceFile(ini, s);
        }
        pristine = folder + "/pristine";
        if (ok) std::filesystem::copy(root, pristine, std::filesystem::copy_options::recursive);
    }
    ~JourneyRoot() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder, root, pristine;
    bool ok = false;
};

// The figures line of a record: {"t":..,"ticks":N,...}.
struct Figures {
    long ticks = 0, medianUs = 0, worstUs = 0, fixTicks = 0, fixMedianUs = 0, fixWorstUs = 0, peakKb = 0;
};
bool ReadFigures(const std::string& trace, Figures* f) {
    const size_t at = trace.rfind("\"ticks\":");
    if (at == std::string::npos) return false;
    return std::sscanf(trace.c_str() + at,
                       "\"ticks\":%ld,\"tick_median_us\":%ld,\"tick_worst_us\":%ld,\"fix_ticks\":%ld,"
                       "\"fix_tick_median_us\":%ld,\"fix_tick_worst_us\":%ld,\"peak_rss_kb\":%ld",
                       &f->ticks, &f->medianUs, &f->worstUs, &f->fixTicks, &f->fixMedianUs, &f->fixWorstUs,
                       &f->peakKb) == 7;
}

void BM_Journey(benchmark::State& state) {
    navi_bench::RequireBuiltProgram("tools/make_demo_root");
    navi_bench::RequireBuiltProgram("program/navi");
    static JourneyRoot journey;
    if (!journey.ok) {
        state.SkipWithError("the demo root could not be written");
        return;
    }
    // The script beside this source in the tree.
    const std::string source = __FILE__;
    const std::string script = source.substr(0, source.rfind("bench/")) + "tools/journey/journey.txt";
    Figures f;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(journey.root);
        std::filesystem::remove_all(journey.folder + "/record");
        std::filesystem::copy(journey.pristine, journey.root, std::filesystem::copy_options::recursive);
        state.ResumeTiming();
        ChildProcess navi(BuiltProgram("program/navi"),
                          {"--root", journey.root, "--headless", "--ipc", journey.folder + "/ipc", "--script", script,
                           "--record", journey.folder + "/record", "--trace", "0", "--local-time", "2026-12-12T14:30"});
        if (navi.Wait(1200000) != 0) {
            state.SkipWithError("the journey did not run to its end");
            return;
        }
        std::vector<uint8_t> bytes;
        if (!platform::ReadWholeFile(journey.folder + "/record/trace.jsonl", bytes) ||
            !ReadFigures(std::string(bytes.begin(), bytes.end()), &f)) {
            state.SkipWithError("the record has no figures");
            return;
        }
    }
    state.counters["updates_guiding"] = static_cast<double>(f.ticks);
    state.counters["update_median_us"] = static_cast<double>(f.medianUs);
    state.counters["update_worst_us"] = static_cast<double>(f.worstUs);
    state.counters["fix_updates"] = static_cast<double>(f.fixTicks);
    state.counters["fix_update_median_us"] = static_cast<double>(f.fixMedianUs);
    state.counters["fix_update_worst_us"] = static_cast<double>(f.fixWorstUs);
    state.counters["peak_rss_mb"] = static_cast<double>(f.peakKb) / 1024.0;
}
BENCHMARK(BM_Journey)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
