// Every screen change of the gallery (tools/gallery) on the demo root: for
// each chapter, the main thread's real time from the chapter event to the
// screen's first full draw (the record's "drawn" lines), median and worst
// over the iterations, and the median and worst over all screens. One
// iteration is one whole gallery; the table of every chapter is printed at
// the end, slowest first. NAVI_DEMO_ROOT names a demo root already written
// (else one is written first).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/required_programs.h"
#include "platform/file_io.h"
#include "tests/shell/navi_process.h"

namespace {

using navitest::ChildProcess;

struct BenchRoot {
    BenchRoot() {
        folder = (std::filesystem::temp_directory_path() / ("navi_screen_change_bench_" + std::to_string(getpid())))
                     .string();
        std::filesystem::create_directories(folder);
        if (const char* given = std::getenv("NAVI_DEMO_ROOT")) {
            root = given;
            ok = std::filesystem::is_directory(root);
        } else {
            root = folder + "/root";
            ok = navitest::WriteDemoRoot(root);
        }
    }
    ~BenchRoot() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder, root;
    bool ok = false;
};

std::string Field(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    const size_t at = line.find(tag);
    if (at == std::string::npos) return {};
    const size_t from = at + tag.size();
    if (line[from] == '"') return line.substr(from + 1, line.find('"', from + 1) - from - 1);
    return line.substr(from, line.find_first_of(",}", from) - from);
}

// Every screen change of every run of one gallery: (chapter, class, us).
struct Change {
    int id;
    std::string className;
    long us;
};
std::vector<Change> ReadChanges(const std::string& out) {
    std::vector<Change> changes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out + "/runs")) {
        if (entry.path().filename() != "trace.jsonl") continue;
        std::vector<uint8_t> bytes;
        if (!platform::ReadWholeFile(entry.path().string(), bytes)) continue;
        std::stringstream in(std::string(bytes.begin(), bytes.end()));
        std::string line;
        while (std::getline(in, line)) {
            // Only the screens that drew themselves whole: a hidden screen
            // draws nothing.
            if (Field(line, "drawn").empty() || Field(line, "full") != "1") continue;
            changes.push_back({std::stoi(Field(line, "drawn")), Field(line, "class"), std::stol(Field(line, "draw_us"))});
        }
    }
    return changes;
}

long Median(std::vector<long> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_ScreenChanges(benchmark::State& state) {
    // The gallery runs the program beside the simulated traffic receiver.
    const std::string galleryPath = navi_bench::RequireBuiltProgram("tools/gallery");
    navi_bench::RequireBuiltProgram("program/navi");
    navi_bench::RequireBuiltProgram("tools/traffic_receiver_sim");
    if (!std::getenv("NAVI_DEMO_ROOT")) navi_bench::RequireBuiltProgram("tools/make_demo_root");
    static BenchRoot bench;
    if (!bench.ok) {
        state.SkipWithError("the demo root could not be written");
        return;
    }
    std::map<int, std::vector<long>> byChapter;
    std::map<int, std::string> classes;
    std::vector<long> all;
    for (auto _ : state) {
        const std::string out = bench.folder + "/gallery";
        std::error_code ignored;
        std::filesystem::remove_all(out, ignored);
        ChildProcess gallery(galleryPath, {"--root", bench.root, "--out", out});
        const int code = gallery.Wait(1800000);
        if (code != 0) {
            std::fprintf(stderr, "%s ended with %d:\n%s\n", galleryPath.c_str(), code, gallery.Output().c_str());
            std::exit(1);
        }
        state.PauseTiming();
        for (const Change& c : ReadChanges(out)) {
            byChapter[c.id].push_back(c.us);
            classes[c.id] = c.className;
            all.push_back(c.us);
        }
        state.ResumeTiming();
    }
    if (all.empty()) {
        state.SkipWithError("the gallery drew no screen");
        return;
    }
    struct Row {
        int id;
        long median, worst;
        size_t count;
    };
    std::vector<Row> rows;
    for (const auto& [id, times] : byChapter)
        rows.push_back({id, Median(times), *std::max_element(times.begin(), times.end()), times.size()});
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.worst > b.worst; });
    std::printf("%-8s %-34s %8s %8s %6s\n", "chapter", "class", "median", "worst", "draws");
    for (const Row& r : rows)
        std::printf("%-8d %-34s %6.1fms %6.1fms %6zu\n", r.id, classes[r.id].c_str(), r.median / 1000.0,
                    r.worst / 1000.0, r.count);
    long medians = 0;
    std::vector<long> chapterMedians;
    for (const Row& r : rows) chapterMedians.push_back(r.median);
    medians = Median(chapterMedians);
    state.counters["screens"] = static_cast<double>(rows.size());
    state.counters["median_of_medians_ms"] = medians / 1000.0;
    state.counters["median_ms"] = Median(all) / 1000.0;
    state.counters["worst_ms"] = *std::max_element(all.begin(), all.end()) / 1000.0;
}
BENCHMARK(BM_ScreenChanges)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
