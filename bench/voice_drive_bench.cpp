// The whole guidance step of one 150 ms update (the position observer, the
// guidance state, the walk ahead for safety cameras with the section
// control, the small services and the voice decision) on a guided route of
// 100 km: an expressway of 2000 links of 50 m, bending gently, with an exit
// every 2 km, driven at 100 km/h by the route simulation. Reports the median
// and the worst step beside the mean.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/coords.h"
#include "tools/writers/demo_map.h"
#include "tools/writers/guide_drive_run.h"

namespace {

constexpr int kLinks = 2000;

std::vector<writers::DemoLink> Expressway() {
    std::vector<writers::DemoLink> links;
    // 50 m links eastward from 127.0E 37.0N; every 40th ends where a ramp
    // leaves to the south, so the road has a junction (and an exit) every
    // 2 km; the ramps are numbered after the main line.
    const double step = 50.0 / 88300.0;
    auto at = [](double lon, double lat) {
        return MapPoint{static_cast<int32_t>(lon * kMapUnitsPerDegree), static_cast<int32_t>(lat * kMapUnitsPerDegree)};
    };
    for (int i = 0; i < kLinks; ++i) {
        writers::DemoLink l;
        l.number = static_cast<uint32_t>(i + 1);
        l.nameUtf8 = "긴고속도로";
        const double lat = 37.0 + 0.0004 * std::sin(i / 50.0);
        const double lat2 = 37.0 + 0.0004 * std::sin((i + 1) / 50.0);
        l.shape = {at(127.0 + i * step, lat), at(127.0 + (i + 1) * step, lat2)};
        l.roadClass = 0;
        l.linkKind = 1;
        l.laneCount = 4;
        l.twoWay = false;
        links.push_back(l);
    }
    for (int i = 39; i < kLinks - 1; i += 40) {
        writers::DemoLink ramp;
        ramp.number = static_cast<uint32_t>(links.size() + 1);
        ramp.nameUtf8 = "나들목";
        const MapPoint from = links[static_cast<size_t>(i)].shape.back();
        ramp.shape = {from, {from.x + 300, from.y - 1500}};
        ramp.roadClass = 1;
        ramp.linkKind = 3;
        ramp.laneCount = 1;
        ramp.twoWay = false;
        links.push_back(ramp);
    }
    return links;
}

void BM_GuidanceStepOn100KmDrive(benchmark::State& state) {
    const std::string dir =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/voice_drive_bench";
    std::string error;
    if (!writers::WriteLinkMap(dir, Expressway(), &error)) {
        state.SkipWithError(("the route's map was not written: " + error).c_str());
        return;
    }
    writers::GuideDriveSession session;
    if (!session.Open(dir, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    writers::GuideDriveOptions o;
    for (int i = 1; i <= kLinks; ++i) o.drive.links.push_back(i);
    o.drive.start = Expressway().front().shape.front();
    o.drive.goal = Expressway()[kLinks - 1].shape.back();
    o.speedKmh = 100;
    std::vector<double> steps;
    o.stepMicros = &steps;
    size_t said = 0;
    for (auto _ : state) {
        steps.clear();
        std::vector<writers::GuideDriveAnnouncement> out;
        if (!session.Run(o, &out, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        said = out.size();
    }
    std::sort(steps.begin(), steps.end());
    if (!steps.empty()) {
        double sum = 0;
        for (double s : steps) sum += s;
        state.counters["steps"] = static_cast<double>(steps.size());
        state.counters["mean_us"] = sum / steps.size();
        state.counters["median_us"] = steps[steps.size() / 2];
        state.counters["worst_us"] = steps.back();
        state.counters["announcements"] = static_cast<double>(said);
    }
}
BENCHMARK(BM_GuidanceStepOn100KmDrive)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
