/*
 * Writes the run's trace file. Open makes the folder, opens "trace.jsonl" for appending, stores
 * the start tick under the lock and writes the start line. Each event function builds a JSON body
 * and hands it to WriteLine, which adds the time since Open and flushes at once. Close writes the
 * end line before it closes the file. The file, the folder and the start tick are shared and
 * guarded by g_lock, and every writer does nothing while no file is open.
 */
#include "shell/run_record.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/clock.h"
#include "platform/paths.h"

namespace runrecord {
namespace {

// Statuses come from other threads too (the route and guidance threads'
// notifications): one lock guards the file and its start.
std::mutex g_lock;
// Null means no record is open: WriteLine then returns at once, so the event functions only build
// strings.
std::FILE* g_file = nullptr;   // guarded by g_lock
std::string g_folder;          // guarded by g_lock
// Set again by every Open, so "t" starts from 0 for each run appended to the same file.
uint64_t g_startTick = 0;      // guarded by g_lock

// The time is taken under the lock, so the lines in the file come out in the order of their "t"
// values.
void WriteLine(const std::string& body) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_file) return;
    const uint64_t t = platform::GetTickCount64() - g_startTick;
    std::fprintf(g_file, "{\"t\":%llu,%s}\n", static_cast<unsigned long long>(t), body.c_str());
    // Flushed line by line, so a process that is killed leaves every line written before it.
    std::fflush(g_file);
}

}  // namespace

std::string JsonText(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// On any failure the error is set and a record that is already open stays as it was, because the
// new file is opened before the lock is taken.
bool Open(const std::string& folder, std::string* error) {
    if (!platform::MakeDirectories(folder)) {
        if (error) *error = "cannot make the folder " + folder;
        return false;
    }
    const std::string path = folder + "/trace.jsonl";
    // "a" appends, so a second run with the same folder continues the same file.
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (!file) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // A record that is already open is closed and replaced, and its folder and start tick with
        // it.
        if (g_file) std::fclose(g_file);
        g_file = file;
        g_folder = folder;
        g_startTick = platform::GetTickCount64();
    }
    // Called after the lock is released, because WriteLine takes the same non-recursive mutex.
    WriteLine("\"run\":\"start\"");
    return true;
}

// The end line goes out first through WriteLine, and only then is the lock taken to close; with no
// record open nothing is written.
void Close(int exitCode) {
    WriteLine("\"run\":\"end\",\"code\":" + std::to_string(exitCode));
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
    g_folder.clear();
}

bool IsOpen() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_file != nullptr;
}

std::string PathIn(const std::string& file) {
    std::lock_guard<std::mutex> hold(g_lock);
    // Names stay unchanged while no record is open. With folder "out", "a.png" gives "out/a.png",
    // while "/tmp/a.png" and "" stay as they are.
    if (!g_file || file.empty() || file[0] == '/') return file;
    return g_folder + "/" + file;
}

void Chapter(int32_t id) { WriteLine("\"chapter\":" + std::to_string(id)); }

void Drawn(int32_t id, const std::string& className, bool placeholder, uint32_t drawUs, bool full) {
    WriteLine("\"drawn\":" + std::to_string(id) + ",\"class\":" + JsonText(className) +
              ",\"placeholder\":" + (placeholder ? "1" : "0") + ",\"draw_us\":" + std::to_string(drawUs) +
              ",\"full\":" + (full ? "1" : "0"));
}

void Status(int32_t code, int32_t value) {
    WriteLine("\"status\":" + std::to_string(code) + ",\"value\":" + std::to_string(value));
}

// clips must hold at least count entries; with kind below 0 only the clip list is written.
void Voice(const uint32_t* clips, int count, int kind, int stage, int32_t distanceM) {
    std::string body = "\"voice\":[";
    for (int i = 0; i < count; ++i) body += (i ? "," : "") + std::to_string(clips[i]);
    body += "]";
    if (kind >= 0) {
        body += ",\"kind\":" + std::to_string(kind) + ",\"stage\":" + std::to_string(stage) +
                ",\"distance_m\":" + std::to_string(distanceM);
    }
    WriteLine(body);
}

void Reroute(const char* what) { WriteLine("\"reroute\":" + JsonText(what)); }
void Arrival() { WriteLine("\"arrival\":1"); }
void Screenshot(const std::string& file) { WriteLine("\"screenshot\":" + JsonText(file)); }
void Note(const std::string& text) { WriteLine("\"note\":" + JsonText(text)); }

namespace {

// "NAME": count, "NAME_median_us", "NAME_worst_us".
std::string TickFigures(const char* name, std::vector<uint32_t> us) {
    // Works on its own copy. The median is the upper middle for an even count: {5,1,9,3} sorts to
    // {1,3,5,9}, and size/2 = 2 picks 5, with 9 the worst. An empty list gives count 0 and both
    // figures 0.
    uint32_t median = 0, worst = 0;
    if (!us.empty()) {
        std::sort(us.begin(), us.end());
        median = us[us.size() / 2];
        worst = us.back();
    }
    const std::string n = name;
    // The count's key is the name with "s" added, giving "ticks" and "fix_ticks".
    return "\"" + n + "s\":" + std::to_string(us.size()) + ",\"" + n + "_median_us\":" + std::to_string(median) +
           ",\"" + n + "_worst_us\":" + std::to_string(worst);
}

}  // namespace

void Figures(std::vector<uint32_t> tickUs, std::vector<uint32_t> fixTickUs, long peakRssKb) {
    WriteLine(TickFigures("tick", std::move(tickUs)) + "," + TickFigures("fix_tick", std::move(fixTickUs)) +
              ",\"peak_rss_kb\":" + std::to_string(peakRssKb));
}

}  // namespace runrecord
