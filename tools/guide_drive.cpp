// Drives a route on a data root headless and prints every voice announcement
// as a JSON line, so a person can read (and with --wav-dir hear) what a drive
// sounds like.
//
// Usage: guide_drive --root DIR --route NAME|LINKS [--via I,J] [--speed KMH] [--wav-dir DIR] [--points]
//
// NAME is one of the demo drives ("main-avenue", "expressway"); LINKS a
// comma list of link numbers in driving order, "R" in front of a link driven
// against its stored direction ("9,10,11,R34"); --via gives the indexes of
// the links that carry a via point. The route is guided by the guidance
// module and driven by the route simulation at a steady speed (60 km/h
// unless --speed), one guidance update every 150 ms of the program's clock.
//
// Each line: the time since the start, the distance driven, the distance to
// the point announced, the kind and stage, the code, the clip ids and their
// words (from the demo vocabulary when it is found) and the audio length.
// With --points the guidance points of the route come first, one a line.
// Errors go to stderr with a non-zero exit.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "guidance/voice_service.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "tools/writers/guide_drive_run.h"
#include "tools/writers/voice_bank_writer.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: guide_drive --root DIR --route NAME|LINKS [--via I,J] [--speed KMH] [--wav-dir DIR]\n");
    return 2;
}

const char* KindName(int kind) {
    static const char* const kNames[kVoiceKinds] = {"direct",      "camera",     "turn",        "route_point",
                                                    "junction",    "area",       "user_point",  "user_theme",
                                                    "distance",    "one_time"};
    return kind >= 0 && kind < kVoiceKinds ? kNames[kind] : "none";
}

std::string Json(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::map<uint32_t, std::string> Words() {
    std::map<uint32_t, std::string> words;
    const std::string path = writers::FindDemoVocabulary();
    std::vector<uint8_t> bytes;
    std::vector<writers::VocabularyEntry> entries;
    if (path.empty() || !platform::ReadWholeFile(path, bytes, nullptr) ||
        !writers::ParseVocabulary(std::string(bytes.begin(), bytes.end()), entries, nullptr))
        return words;
    for (const auto& e : entries) words[e.id] = e.text;
    return words;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root, route, via, wavDir;
    int speed = 60;
    bool points = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--root" && hasValue) root = argv[++i];
        else if (a == "--route" && hasValue) route = argv[++i];
        else if (a == "--via" && hasValue) via = argv[++i];
        else if (a == "--speed" && hasValue) speed = std::atoi(argv[++i]);
        else if (a == "--wav-dir" && hasValue) wavDir = argv[++i];
        else if (a == "--points") points = true;
        else return Usage();
    }
    if (root.empty() || route.empty() || speed < 1 || speed > 250) return Usage();

    writers::GuideDriveOptions options;
    options.speedKmh = speed;
    if (const writers::DemoDrive* named = writers::FindDemoDrive(route)) {
        options.drive = *named;
    } else if (!writers::ParseDemoDriveLinks(route, &options.drive)) {
        std::fprintf(stderr, "guide_drive: the route \"%s\" is neither a demo drive nor a list of links\n",
                     route.c_str());
        return 2;
    }
    if (!via.empty()) {
        size_t at = 0;
        while (at <= via.size()) {
            const size_t comma = std::min(via.find(',', at), via.size());
            const int index = std::atoi(via.substr(at, comma - at).c_str());
            if (index <= 0 || index + 1 >= static_cast<int>(options.drive.links.size())) return Usage();
            options.drive.viaLinks.push_back(index);
            at = comma + 1;
        }
    }

    writers::GuideDriveSession session;
    std::string error;
    if (!session.Open(root, &error)) {
        std::fprintf(stderr, "guide_drive: %s\n", error.c_str());
        return 1;
    }
    std::vector<writers::GuideDriveAnnouncement> said;
    tagSVCROUTEDATA gathered;
    if (points) options.routeOut = &gathered;
    if (!session.Run(options, &said, &error)) {
        std::fprintf(stderr, "guide_drive: %s\n", error.c_str());
        return 1;
    }
    // The guidance points the drive was guided by (--points).
    for (size_t k = 0; points && k < gathered.guidePoints.size(); ++k) {
        const tagSVCGUIDEPOINT& g = gathered.guidePoints[k];
        const int32_t at = g.linkIndex >= 0 && static_cast<size_t>(g.linkIndex) < gathered.cumLengthM.size()
                               ? gathered.cumLengthM[static_cast<size_t>(g.linkIndex)]
                               : 0;
        std::printf("{\"point\":%zu,\"link\":%d,\"at_m\":%d,\"flags\":%u,\"code\":%d,\"class\":%d,\"lanes\":%d,"
                    "\"next_class\":%d,\"next_lanes\":%d,\"toll_price\":%d}\n",
                    k, g.linkIndex, at, g.flags, g.turnCode, g.roadClass, g.laneCount, g.nextRoadClass,
                    g.nextLaneCount, g.tollPrice);
    }
    const std::map<uint32_t, std::string> words = Words();
    if (!wavDir.empty() && !platform::MakeDirectories(wavDir)) {
        std::fprintf(stderr, "guide_drive: cannot create %s\n", wavDir.c_str());
        return 1;
    }
    int n = 0;
    for (const auto& a : said) {
        ++n;
        std::string clips, text;
        for (uint32_t id : a.clips) {
            clips += (clips.empty() ? "" : ",") + std::to_string(id);
            auto w = words.find(id);
            text += (text.empty() ? "" : " ") + (w != words.end() ? w->second : "#" + std::to_string(id));
        }
        std::printf("{\"time_ms\":%u,\"driven_m\":%d,\"distance_m\":%d,\"kind\":\"%s\",\"stage\":%d,\"code\":%d,"
                    "\"clips\":[%s],\"words\":\"%s\",\"audio_ms\":%u,\"section\":[%d,%d,%d]}\n",
                    a.timeMs, a.travelM, a.distanceM, KindName(a.kind), a.stage, a.code, clips.c_str(),
                    Json(text).c_str(), a.audioMs, a.sectionActive, a.sectionDrivenM, a.sectionLengthM);
        if (!wavDir.empty()) {
            std::vector<uint8_t> wave;
            if (!session.Banks().BuildSentence(a.clips.data(), a.clips.size(), wave)) continue;
            char name[64];
            std::snprintf(name, sizeof name, "%03d_%s.wav", n, KindName(a.kind));
            if (!platform::AtomicReplaceFile(platform::ResolveUnder(wavDir, name), wave, &error)) {
                std::fprintf(stderr, "guide_drive: %s\n", error.c_str());
                return 1;
            }
        }
    }
    return 0;
}
