/*
 * Builds demo drives from directed link ids, where the low bits number a link of DemoLinks from 1
 * and kDemoReverse flips the driving direction. DemoDrivenShape turns an id into a shape in
 * driving order, and the start, goal and length all come from it. The two named drives are built
 * once, on first call; ParseDemoDriveLinks builds a drive named "links" from text.
 */
#include "tools/writers/demo_drives.h"

#include <algorithm>
#include <cstdlib>

#include "tools/writers/demo_map.h"

namespace writers {
namespace {

DemoDrive Make(std::string name, std::vector<int32_t> links) {
    DemoDrive d;
    d.name = std::move(name);
    d.links = std::move(links);
    // The start is index 1 of the driven shape, so on a reversed first link it is the second point
    // from the stored end.
    d.start = DemoDrivenShape(d.links.front())[1];
    d.goal = DemoDrivenShape(d.links.back())[1];
    return d;
}

}  // namespace

std::vector<MapPoint> DemoDrivenShape(int32_t linkId) {
    const uint32_t number = static_cast<uint32_t>(linkId) & 0x7FFFFFF;
    // A number of 0, or one past the last link, gives an empty shape, and DemoLinkLengthM then
    // returns 0.
    if (number == 0 || number > DemoLinks().size()) return {};
    std::vector<MapPoint> s = DemoLinks()[number - 1].shape;
    if (linkId & kDemoReverse) std::reverse(s.begin(), s.end());
    return s;
}

int32_t DemoLinkLengthM(int32_t linkId) {
    const std::vector<MapPoint> s = DemoDrivenShape(linkId);
    int32_t m = 0;
    for (size_t i = 1; i < s.size(); ++i) m += static_cast<int32_t>(GetApproxDistance(s[i - 1], s[i]));
    return m;
}

const DemoDrive& DemoDriveMainAvenue() {
    static const DemoDrive d = Make("main-avenue", {9, 10, 11, 34 | kDemoReverse});
    return d;
}

const DemoDrive& DemoDriveExpressway() {
    static const DemoDrive d = Make("expressway", {45 | kDemoReverse, 42 | kDemoReverse, 43, 21, 22});
    return d;
}

const DemoDrive* FindDemoDrive(const std::string& name) {
    for (const DemoDrive* d : {&DemoDriveMainAvenue(), &DemoDriveExpressway()})
        if (d->name == name) return d;
    return nullptr;
}

bool ParseDemoDriveLinks(const std::string& text, DemoDrive* out) {
    std::vector<int32_t> links;
    size_t at = 0;
    // Scanning up to text.size() inclusive turns a trailing comma into an empty item, which fails.
    // For example, "9,R34" yields 9 and 34 | kDemoReverse.
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        std::string item = text.substr(at, comma - at);
        int32_t reverse = 0;
        if (!item.empty() && (item[0] == 'R' || item[0] == 'r' || item[0] == '-')) {
            reverse = kDemoReverse;
            item.erase(0, 1);
        }
        char* end = nullptr;
        const long number = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || number < 1 || number > static_cast<long>(DemoLinks().size())) return false;
        links.push_back(static_cast<int32_t>(number) | reverse);
        at = comma + 1;
    }
    if (links.empty()) return false;
    *out = Make("links", std::move(links));
    return true;
}

}  // namespace writers
