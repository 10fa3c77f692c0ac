// Every screen of the program in one gallery. On copies of a data root the
// program runs headless with scripts that reach each chapter of the
// transition table by the chapter events its screens post (the buttons a
// driver touches post them), beside the simulated traffic receiver and with
// a route planned and guided, and takes a picture of each chapter in the
// states that matter (a chapter that shows what the driver chose before it
// is reached by the touches that choose it). Writes into the output folder:
//   <id>_<state>.png    one picture per chapter and state
//   index.html          the contact sheet: the pictures in a grid, each with
//                       its chapter id, class and what it shows
//   gallery.jsonl       one JSON line per picture: id, state, class, how it was
//                       reached, the time from the chapter event to the
//                       screen's first full draw, placeholder or not; one line
//                       per chapter that was not reached, with why; one line
//                       per run that left a sanitizer report
//   runs/               the scripts, records and output of the runs
// Exit code: 0 when every chapter the table reaches was reached and drawn by
// its own screen (no placeholder) and no run left a sanitizer report; 1
// otherwise; 2 bad options.
//
// Usage: gallery --root DIR --out DIR [--navi PATH] [--sim PATH] [--only ID,ID..]
//                [--allow-placeholder ID,ID..]
// --root: a data root (the demo root), copied; never changed.
// --navi, --sim: the program and the simulated traffic receiver (default:
// the ones built beside this tool).
// --only: just these chapters (and the runs they need).
// --allow-placeholder: chapters whose placeholder does not fail the run.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/system_settings.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "shell/chapter_manager.h"
#include "shell/run_record.h"
#include "tools/writers/traffic_writer.h"

namespace fs = std::filesystem;

namespace {

// Chapters the table names that no row leads to.
const std::map<int32_t, const char*> kNotInTable = {
    {7, "a block of its own, but no row of any block leads to it"},
    {8, "a block of its own, but no row of any block leads to it"},
};

// What a chapter shows, for the contact sheet.
const std::map<int32_t, const char*> kShows = {
    {3, "start notice"}, {4, "hidden map (the window is hidden: nothing is drawn)"}, {5, "demonstration start"}, {6, "main menu"},
    {9, "GPS status, sky plot"}, {10, "GPS receiver setting"}, {11, "GPS port list"}, {12, "GPS rate list"},
    {13, "quick menu"}, {14, "quick menu entry"}, {15, "GPS port search"}, {16, "drive screen, full map"},
    {17, "theme item photos"}, {18, "route progress"}, {19, "map move"}, {21, "route information"},
    {22, "incidents (first broadcaster)"}, {23, "incidents (second broadcaster)"}, {27, "detour"},
    {28, "route item list"}, {29, "interchange points"}, {30, "route-point list"}, {31, "half map"}, {32, "hidden map (the window is hidden: nothing is drawn)"},
    {33, "eco-driving map"}, {36, "building facilities"}, {38, "fuel prices"}, {40, "name search"},
    {47, "lot-number search"}, {48, "building-number search"}, {50, "theme picker"}, {51, "theme results"},
    {53, "course list"}, {54, "themes within 5 km"}, {56, "course theme"}, {84, "latitude and longitude"},
    {85, "position code"}, {88, "route-point order"}, {89, "saved courses"}, {90, "course save"},
    {91, "interchange picker"}, {92, "interchange insertion"}, {94, "saved courses"}, {95, "drive screen"},
    {96, "eco-driving map"}, {128, "congestion, united map"}, {132, "congestion, road section"},
    {134, "traffic news (first broadcaster)"}, {138, "congestion, road map (second broadcaster)"},
    {142, "congestion, road section (second broadcaster)"}, {144, "traffic news (second broadcaster)"},
    {148, "register safety point"}, {149, "safety points"}, {150, "safety point edit"},
    {151, "register safety point"}, {153, "GPS receiver initialisation"},
};

// ---------------------------------------------------------------------------
// The event sequences: a walk of the table on quiet chapters, from the map
// screen the program reaches at start, each chapter by its shortest
// sequence. Every sequence starts with home (148), so that one run can take
// the chapters one after another.

class QuietChapter : public BaseChapter {
public:
    using BaseChapter::BaseChapter;
    void ActiveChapter() override {}
    int32_t OnMessage(uint32_t, uint64_t, int64_t) override { return 0; }
    void Update() override {}
    void DeActiveChapter() override {}
};

int SettingIndex(const char* key) {
    for (int i = 0; i <= SYS_ITEM_COUNT; ++i)
        if (const char* name = GetSystemSettingKey(i); name && std::strcmp(name, key) == 0) return i;
    return -1;
}

// One program run: its settings, how it reaches the map screen at start, and
// the chapters it takes.
struct RunPlan {
    std::string name;
    std::vector<std::pair<std::string, int>> system;   // System.ini values
    std::string localTime = "2026-05-20T10:00";
    bool traffic = false;        // the simulated receiver beside it
    std::string receiverScript = writers::kDemoReceiverScript;   // its script under the root's TPEG folder
    bool route = false;          // a route planned and guided first
    std::vector<int32_t> startEvents;   // the events of the start, on quiet chapters
    FixedSystemSettings settings;
    std::map<int32_t, std::vector<int32_t>> paths;   // chapter -> events after the start
    std::map<int32_t, std::vector<int32_t>> homes;   // chapter -> events back to the map screen
};

class TableWalk {
public:
    TableWalk() {
        for (const ChapterTransition* row = ChapterTransitionTable(); row->fromId != 0; ++row) {
            for (int32_t id : {row->fromId, row->toId, row->popUntilId})
                if (id > kChapterStartId) named.insert(id);
            if (row->event != kChapterAnyEvent) m_events.insert(row->event);
        }
        for (int32_t id : named)
            m_factory.Register(id, [](int32_t chapterId) { return std::make_unique<QuietChapter>(chapterId); });
    }

    int32_t Replay(RunPlan& plan, const std::vector<int32_t>& path) {
        SetSystemSettingsSource(&plan.settings);
        ChapterManager manager(nullptr, kChapterStartId, &m_factory);
        manager.OnChapterEvent(0);
        for (int32_t e : plan.startEvents) manager.OnChapterEvent(e);
        for (int32_t e : path) manager.OnChapterEvent(e);
        const int32_t at = manager.GetCurrentChapterId();
        SetSystemSettingsSource(nullptr);
        return at;
    }

    // Breadth first from the start (then home).
    void Walk(RunPlan& plan) {
        std::deque<std::vector<int32_t>> open{{kChapterEventHome}};
        std::set<int32_t> seen;
        while (!open.empty()) {
            const std::vector<int32_t> path = open.front();
            open.pop_front();
            const int32_t at = Replay(plan, path);
            if (!seen.insert(at).second) continue;
            plan.paths.emplace(at, path);
            for (int32_t e : m_events) {
                std::vector<int32_t> next = path;
                next.push_back(e);
                if (!seen.count(Replay(plan, next))) open.push_back(next);
            }
        }
    }

    // The shortest events (at most three) that lead from the chapter a path
    // reaches back to the map screen (16) with nothing stacked.
    std::vector<int32_t> HomeFrom(RunPlan& plan, const std::vector<int32_t>& path) {
        std::deque<std::vector<int32_t>> open{{kChapterEventHome}};
        for (int32_t e : m_events)
            if (e != kChapterEventHome) open.push_back({e});
        while (!open.empty()) {
            std::vector<int32_t> seq = open.front();
            open.pop_front();
            std::vector<int32_t> full = path;
            full.insert(full.end(), seq.begin(), seq.end());
            if (Replay(plan, full) == 16) return seq;
            if (seq.size() < 2)
                for (int32_t e : m_events) {
                    std::vector<int32_t> next = seq;
                    next.push_back(e);
                    open.push_back(next);
                }
        }
        return {kChapterEventHome};
    }

    std::set<int32_t> named;

private:
    std::set<int32_t> m_events;
    ChapterFactory m_factory;
};

// ---------------------------------------------------------------------------
// The runs.

struct Options {
    std::string root, out, navi, sim;
    std::set<int32_t> only;
    std::set<int32_t> allowPlaceholder;
};

std::set<int32_t> ParseIds(const std::string& text) {
    std::set<int32_t> ids;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) ids.insert(std::stoi(item));
    return ids;
}

bool ReadText(const std::string& path, std::string* text) {
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(path, bytes)) return false;
    text->assign(bytes.begin(), bytes.end());
    return true;
}

// Sets "KEY|1=VALUE" in the root's App/System.ini (added when missing).
bool SetSystem(const std::string& root, const std::string& key, const std::string& value) {
    const std::string path = platform::ResolveUnder(root, "App\\System.ini");
    std::string text;
    if (!ReadText(path, &text)) return false;
    const size_t at = text.find("\n" + key + "|");
    const std::string line = key + (key == "GPSREPLAY" ? "|2=" : "|1=") + value;
    if (at == std::string::npos) {
        if (!text.empty() && text.back() != '\n') text += "\r\n";
        text += line + "\r\n";
    } else {
        const size_t end = text.find_first_of("\r\n", at + 1);
        text.replace(at + 1, (end == std::string::npos ? text.size() : end) - at - 1, line);
    }
    return platform::AtomicReplaceFile(path, text);
}

// A child process with its output into a file; killed when it outlives its
// bound.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args, const std::string& logPath) {
        m_pid = ::fork();
        if (m_pid == 0) {
            std::FILE* log = std::fopen(logPath.c_str(), "w");
            if (log) {
                ::dup2(fileno(log), 1);
                ::dup2(fileno(log), 2);
            }
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~Child() { Stop(); }
    // The exit code, or -1 when it did not end within timeoutMs (it is then
    // killed) or died of a signal.
    int Wait(int timeoutMs) {
        if (m_pid <= 0) return -1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                Stop();
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// One picture the gallery wants: a chapter in a state, and the steps after
// its events that make the state.
struct Shot {
    int32_t id = 0;
    std::string state;
    std::string what;
    std::string steps;   // script lines after the chapter is reached
};

// Extra states beside each chapter's main picture.
const std::vector<Shot> kExtraStates = {
    {16, "popup", "the zoom popup", "touch 700 37\nwait 400\n"},
    // Down the theme tree from 여행: 공원 / 숲길 / 산책로 with its walks, the
    // tree's fifth level (depth 2); the sixth walk, 전망쉼터, a level of its
    // own (depth 3).
    {50, "depth2", "the walks of 산책로, the theme tree's fifth level (depth 2)",
     "touch 170 367\nwait 500\ntouch 570 219\nwait 500\ntouch 570 219\nwait 500\n"},
    {50, "depth3", "전망쉼터, a level of its own below them (depth 3)",
     "touch 170 367\nwait 500\ntouch 570 219\nwait 500\ntouch 570 219\nwait 500\ntouch 770 400\nwait 400\n"
     "touch 570 441\nwait 500\n"},
    {40, "filled", "a name typed, its result listed", "touch 419 223\nwait 200\ntouch 779 295\nwait 200\ntouch 539 223\nwait 200\n"
                                   "touch 779 295\nwait 200\ntouch 579 223\nwait 200\ntouch 539 223\nwait 200\n"
                                   "touch 459 367\nwait 200\ntouch 539 295\nwait 200\nwait 600\n"},
};
// Chapters that move on by themselves once their work is done: the route
// progress hands over to the route information some 700 ms of the script's
// clock after it is reached. Their picture is taken 300 ms in.
const std::set<int32_t> kPassingChapters = {18};
// Chapters also taken at night (a run whose calendar stands at night).
const std::set<int32_t> kNightChapters = {16, 19, 21, 31, 33, 6};

// Chapters that show what the driver chose on the chapter before them: by
// their events alone nothing would be handed over and they would show an
// empty screen. They are reached as a driver reaches them: the chapter
// before by its events, then the touches there. For the way back, the
// events those touches post; where they are not given, home takes the
// program back from anywhere.
struct Arrival {
    int32_t via = 0;
    std::string steps;
    std::vector<int32_t> posts;
    const char* how = "";
};
const std::map<int32_t, Arrival> kArrivals = {
    // 경부고속도로 on the main roads' menu: its congestion map, and (the
    // section cannot be watched, so button 8 leads on) its speed table.
    {132, {136, "touch 210 232\nwait 500\n", {131}, "경부고속도로 chosen on 136"}},
    {133, {136, "touch 210 232\nwait 500\ntouch 400 440\nwait 500\n", {131, 130},
           "경부고속도로 chosen on 136, its speed table on 132"}},
    // The first safety point chosen on the list, then its modify button.
    {150, {149, "touch 170 139\nwait 900\ntouch 150 450\nwait 500\n", {61}, "the first point chosen on 149, modify"}},
    // The theme menu's 여행.
    {50, {49, "touch 100 120\nwait 500\n", {}, "the theme menu's 여행"}},
    // The theme menu's 여행; 공원 / 숲길, its leaf 둘레길; 마루로공원's photos.
    {17, {49, "touch 100 120\nwait 500\ntouch 170 367\nwait 500\ntouch 570 219\nwait 500\ntouch 570 145\nwait 1500\n"
              "touch 170 219\nwait 1000\ntouch 644 28\nwait 500\n",
          {}, "the theme menu's 여행, 공원 / 숲길 / 둘레길, 마루로공원's photos"}},
    // The theme menu's 여행; 코스 (a row down), its 코스모음.
    {53, {49, "touch 100 120\nwait 500\ntouch 370 400\nwait 400\ntouch 170 441\nwait 500\ntouch 570 219\nwait 1500\n",
          {}, "the theme menu's 여행, 코스 / 코스모음"}},
    // The theme menu's 여행; 공원 / 숲길 / 둘레길; around its first park.
    {54, {49, "touch 100 120\nwait 500\ntouch 170 367\nwait 500\ntouch 570 219\nwait 500\ntouch 570 145\nwait 1500\n"
              "touch 170 145\nwait 1000\ntouch 448 28\nwait 1500\n",
          {}, "the theme menu's 여행, 공원 / 숲길 / 둘레길, around 들꽃길공원"}},
    // The theme menu's 여행; 코스 (a row down), its 산책코스.
    {56, {49, "touch 100 120\nwait 500\ntouch 370 400\nwait 400\ntouch 170 441\nwait 500\ntouch 570 145\nwait 1500\n",
          {}, "the theme menu's 여행, 코스 / 산책코스"}},
    // The second broadcaster's 서울/수도권 menu, its first area.
    {140, {141, "touch 210 132\nwait 500\n", {}, "the 서울/수도권 menu's first area"}},
};

// The events that bring a plan to a chapter (for an arrival by touches,
// those of the chapter before and the events its touches post); empty when
// the plan does not reach it.
bool EventsTo(const RunPlan& plan, int32_t id, std::vector<int32_t>* events) {
    const auto arrival = kArrivals.find(id);
    const auto path = plan.paths.find(arrival == kArrivals.end() ? id : arrival->second.via);
    if (path == plan.paths.end() || !plan.paths.count(id)) return false;
    *events = path->second;
    if (arrival != kArrivals.end()) events->insert(events->end(), arrival->second.posts.begin(), arrival->second.posts.end());
    return true;
}

// The start of a scripted run up to the map screen, and the route planned
// to 가람로한식당 by the name search and guided from its route information.
const char* kStartNotice =
    "note gallery 3 main\n"
    "wait 1000\n"
    "screenshot 3_main.png\n";
const char* kStartNoticeWait = "wait 1000\n";
const char* kNoticeToMap =
    "wait 1000\n"
    "touch 400 388\n"
    "wait 300\n"
    "touch 100 200\n"
    "wait 2000\n";
// The keyboard's touches that type 가람로한식당 on the name search.
const char* kTypeDestination =
    "touch 419 223\nwait 200\n"
    "touch 779 295\nwait 200\n"
    "touch 539 223\nwait 200\n"
    "touch 779 295\nwait 200\n"
    "touch 579 223\nwait 200\n"
    "touch 539 223\nwait 200\n"
    "touch 459 367\nwait 200\n"
    "touch 539 295\nwait 200\n"
    "touch 779 295\nwait 200\n"
    "touch 459 223\nwait 200\n"
    "touch 659 223\nwait 200\n"
    "touch 739 367\nwait 200\n"
    "touch 419 223\nwait 200\n"
    "touch 499 223\nwait 200\n"
    "touch 779 295\nwait 200\n"
    "touch 699 223\nwait 200\n"
    ;
const char* kPlanRoute =
    "event 148\nwait 200\n"
    "touch 38 452\nwait 500\n"
    "touch 100 155\nwait 500\n";
// The route information's countdown starts once the car moves (about 27 s
// into the run) and ends 5 s later; the wait leaves a few seconds to spare.
const char* kStartGuidance =
    "wait 600\n"
    "touch 170 140\nwait 900\n"
    "touch 748 448\nwait 300\n"
    "wait 1500\n"
    "wait 23000\n";

std::string PathText(const std::vector<int32_t>& path) {
    std::string text;
    for (int32_t e : path) text += (text.empty() ? "" : " ") + std::to_string(e);
    return text;
}

struct Drawn {
    int32_t id = 0;
    std::string className;
    bool placeholder = false;
    long drawUs = 0;
    bool full = false;
};

// The record's lines between one "note gallery ..." and the next.
struct Segment {
    std::string note;
    std::vector<Drawn> drawn;
    std::set<int32_t> shown;
    int32_t atShot = 0;   // the screen drawn last when the picture was taken
};

std::string JsonValue(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    const size_t at = line.find(tag);
    if (at == std::string::npos) return {};
    size_t from = at + tag.size();
    if (line[from] == '"') {
        std::string out;
        for (size_t i = from + 1; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            out += line[i];
        }
        return out;
    }
    size_t end = line.find_first_of(",}", from);
    return line.substr(from, end - from);
}

// A screen's draw line follows its show line, sometimes only at the next
// event (a screen that never presents); it belongs to the segment where the
// screen was shown.
std::map<std::string, Segment> ReadSegments(const std::string& trace) {
    std::map<std::string, Segment> segments;
    std::stringstream in(trace);
    std::string line;
    Segment* current = nullptr;
    std::map<int32_t, Segment*> shownIn;
    int32_t at = 0;
    while (std::getline(in, line)) {
        const std::string note = JsonValue(line, "note");
        if (note.rfind("gallery ", 0) == 0) {
            current = &segments[note.substr(8)];
            current->note = note;
        } else if (line.find("\"chapter\":") != std::string::npos) {
            at = std::atoi(JsonValue(line, "chapter").c_str());
            shownIn[at] = current;
            if (current) current->shown.insert(at);
        } else if (line.find("\"drawn\":") != std::string::npos) {
            Drawn d;
            d.id = std::atoi(JsonValue(line, "drawn").c_str());
            d.className = JsonValue(line, "class");
            d.placeholder = JsonValue(line, "placeholder") == "1";
            d.drawUs = std::atol(JsonValue(line, "draw_us").c_str());
            d.full = JsonValue(line, "full") == "1";
            Segment* owner = shownIn.count(d.id) ? shownIn[d.id] : current;
            (owner ? owner : &segments["start"])->drawn.push_back(d);
        } else if (line.find("\"screenshot\":") != std::string::npos) {
            if (current) current->atShot = at;
        }
    }
    return segments;
}

bool HasSanitizerReport(const std::string& output, std::string* excerpt) {
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                             "WARNING: ThreadSanitizer", "ERROR: UndefinedBehaviorSanitizer"}) {
        const size_t at = output.find(mark);
        if (at != std::string::npos) {
            const size_t begin = output.rfind('\n', at);
            *excerpt = output.substr(begin == std::string::npos ? 0 : begin + 1, 300);
            return true;
        }
    }
    return false;
}

struct Result {
    Shot shot;
    std::string run;
    std::string how;
    bool reached = false;
    Drawn drawn;
    bool picture = false;
};

struct RunOutcome {
    int code = 0;
    std::string sanitizer;
};

// The data messages a receiver script sends after the link's start: one per
// data line of its [start] section.
int StartDataMessages(const std::string& scriptPath) {
    std::string text;
    if (!ReadText(scriptPath, &text)) return 0;
    std::istringstream lines(text);
    bool inStart = false;
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == '#') continue;
        if (first[0] == '[') {
            inStart = first == "[start]";
        } else if (inStart && (first == "ctt" || first == "ctt-ext" || first == "cttsum" || first == "rtm" ||
                               first == "nws" || first == "opi")) {
            ++count;
        }
    }
    return count;
}

RunOutcome RunProgram(const Options& options, RunPlan& plan, const std::string& runName,
                      const std::vector<Shot>& shots, std::map<std::string, Segment>* segments) {
    RunOutcome outcome;
    const std::string folder = options.out + "/runs/" + runName;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder + "/ipc");
    const std::string root = folder + "/root";
    fs::copy(options.root, root, fs::copy_options::recursive, ignored);
    for (const auto& [key, value] : plan.system) SetSystem(root, key, std::to_string(value));
    if (plan.route) SetSystem(root, "GPSREPLAY", "Journey/JourneyDrive.gps");

    std::string script;
    // The receiver talks in real time: the clock waits for its answers and
    // its data, so every run shows the same traffic at the same moment.
    if (plan.traffic) {
        script = "settle-traffic " + std::to_string(StartDataMessages(root + "/TPEG/" + plan.receiverScript)) + "\n";
    }
    const bool takesStart = !shots.empty() && shots.front().id == 3;
    // Every run starts alike, whether it takes the start notice's picture or
    // not: the car (the journey's drive) rolls out of its parking place a
    // moment later, and the route information's countdown waits for it.
    if (!plan.startEvents.empty()) script += std::string(takesStart ? kStartNotice : kStartNoticeWait) + kNoticeToMap;
    if (plan.route) script += std::string(kPlanRoute) + kTypeDestination + kStartGuidance;
    for (const Shot& shot : shots) {
        if (shot.id == 3) continue;   // the start
        std::vector<int32_t> events;
        if (!EventsTo(plan, shot.id, &events)) continue;
        script += "note gallery " + std::to_string(shot.id) + " " + shot.state + "\n";
        // An arrival by touches: the chapter before by its events.
        const auto arrival = kArrivals.find(shot.id);
        if (arrival != kArrivals.end()) events = plan.paths.at(arrival->second.via);
        for (int32_t e : events) script += "event " + std::to_string(e) + "\nwait 300\n";
        if (!kPassingChapters.count(shot.id)) script += "wait 500\n";
        if (arrival != kArrivals.end()) script += arrival->second.steps;
        script += shot.steps;
        script += "screenshot " + std::to_string(shot.id) + "_" + shot.state + ".png\n";
        for (int32_t e : plan.homes[shot.id]) script += "event " + std::to_string(e) + "\nwait 300\n";
    }
    script += "note gallery end\nevent 148\nwait 300\nquit\n";
    platform::AtomicReplaceFile(folder + "/script.txt", script);

    std::unique_ptr<Child> receiver;
    if (plan.traffic) {
        receiver = std::make_unique<Child>(
            options.sim,
            std::vector<std::string>{"--script", root + "/TPEG/" + plan.receiverScript, "--runtime-dir", folder + "/ipc"},
            folder + "/receiver.log");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::vector<std::string> args = {"--root", root, "--headless", "--ipc", folder + "/ipc", "--script",
                                     folder + "/script.txt", "--record", folder + "/record", "--local-time",
                                     plan.localTime, "--trace", "1", "--no-message-box"};
    Child navi(options.navi, args, folder + "/navi.log");
    outcome.code = navi.Wait(15 * 60 * 1000);
    if (receiver) receiver->Stop();
    std::string output;
    ReadText(folder + "/navi.log", &output);
    HasSanitizerReport(output, &outcome.sanitizer);
    std::string trace;
    ReadText(folder + "/record/trace.jsonl", &trace);
    *segments = ReadSegments(trace);
    return outcome;
}

std::string HtmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

int Main(int argc, char** argv) {
    Options options;
    std::string exeFolder = platform::ExecutablePath();
    exeFolder = exeFolder.substr(0, exeFolder.rfind('/'));
    options.navi = exeFolder + "/../program/navi";
    options.sim = exeFolder + "/traffic_receiver_sim";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--root" && value) options.root = argv[++i];
        else if (a == "--out" && value) options.out = argv[++i];
        else if (a == "--navi" && value) options.navi = argv[++i];
        else if (a == "--sim" && value) options.sim = argv[++i];
        else if (a == "--only" && value) options.only = ParseIds(argv[++i]);
        else if (a == "--allow-placeholder" && value) options.allowPlaceholder = ParseIds(argv[++i]);
        else {
            std::fprintf(stderr, "gallery: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (options.root.empty() || options.out.empty()) {
        std::fprintf(stderr, "usage: gallery --root DIR --out DIR [--navi PATH] [--sim PATH] [--only ID,..] "
                             "[--allow-placeholder ID,..]\n");
        return 2;
    }
    // Without the receiver the traffic chapters would show no data and still
    // be taken: a gallery with pictures that lie.
    for (const std::string* program : {&options.navi, &options.sim}) {
        if (::access(program->c_str(), X_OK) != 0) {
            std::fprintf(stderr, "gallery: %s is not built\n", program->c_str());
            return 2;
        }
    }
    options.root = fs::absolute(options.root).string();
    options.out = fs::absolute(options.out).string();
    fs::create_directories(options.out);

    // The runs: a driver's normal start with traffic and a route, the second
    // broadcaster, the demonstration start, the hidden start, and the night.
    TableWalk walk;
    std::vector<std::unique_ptr<RunPlan>> plans;
    auto add = [&](const std::string& name) {
        plans.push_back(std::make_unique<RunPlan>());
        plans.back()->name = name;
        return plans.back().get();
    };
    RunPlan* normal = add("normal");
    normal->system = {{"TPEG", 1}};
    normal->traffic = normal->route = true;
    normal->startEvents = {23};
    normal->paths[3] = {};
    RunPlan* second = add("second");
    second->system = {{"TPEG", 1}, {"TPEGMBC", 1}};
    second->traffic = true;
    second->receiverScript = writers::kDemoReceiverScriptMBC;   // the news in the second broadcaster's form
    second->startEvents = {23};
    second->settings.SetInt(SettingIndex("TPEGMBC"), 1);
    RunPlan* demo = add("demo");
    demo->system = {{GetSystemSettingKey(SYS_DEMO), 1}};
    demo->settings.SetInt(SYS_DEMO, 1);
    RunPlan* hide = add("hide");
    hide->system = {{GetSystemSettingKey(SYS_HIDEMODE), 1}};
    hide->settings.SetInt(SYS_HIDEMODE, 1);
    RunPlan* night = add("night");
    night->localTime = "2026-05-20T23:00";
    night->system = {{"TIMESET", 0}};   // the clock stays at night under the morning's drive
    night->startEvents = {23};
    for (RunPlan* plan : {normal, second, night}) walk.Walk(*plan);
    // The start screens of the other modes are what those runs show first.
    demo->paths[5] = {};
    hide->paths[4] = {};

    auto wanted = [&](int32_t id) { return options.only.empty() || options.only.count(id); };
    std::map<std::string, std::vector<Shot>> shots;
    std::set<int32_t> planned;
    std::vector<Result> results;
    for (int32_t id : walk.named) {
        if (!wanted(id) || kNotInTable.count(id)) continue;
        const auto shows = kShows.find(id);
        Shot main{id, "main", shows == kShows.end() ? "" : shows->second, ""};
        RunPlan* plan = nullptr;
        std::vector<int32_t> events;
        for (RunPlan* p : {normal, second, demo, hide})
            if (EventsTo(*p, id, &events)) {
                plan = p;
                break;
            }
        if (!plan) continue;
        planned.insert(id);
        shots[plan->name].push_back(main);
        for (const Shot& extra : kExtraStates)
            if (extra.id == id) shots[plan->name].push_back(extra);
        if (kNightChapters.count(id) && night->paths.count(id))
            shots["night"].push_back(Shot{id, "night", main.what + " at night", ""});
    }

    std::string jsonl;
    bool failed = false;
    std::map<int32_t, bool> reachedMain;
    // A screen that does not leave by the events the table gives it (or
    // that the program does not reach) would hold up every later one: the
    // pictures after the first one missed are taken again in a fresh run,
    // and one missed in a fresh run is given up.
    for (auto& plan : plans) {
        const std::vector<Shot>& list = shots[plan->name];
        for (const Shot& shot : list) {
            std::vector<int32_t> events;
            if (plan->homes.count(shot.id) || !EventsTo(*plan, shot.id, &events)) continue;
            const auto arrival = kArrivals.find(shot.id);
            plan->homes[shot.id] = arrival != kArrivals.end() && arrival->second.posts.empty()
                                       ? std::vector<int32_t>{kChapterEventHome}
                                       : walk.HomeFrom(*plan, events);
        }
        size_t from = 0;
        for (int attempt = 0; from < list.size(); ++attempt) {
            const std::string runName = plan->name + (attempt ? "-" + std::to_string(attempt) : "");
            const std::vector<Shot> part(list.begin() + static_cast<long>(from), list.end());
            std::map<std::string, Segment> segments;
            std::fprintf(stderr, "gallery: run %s, %zu pictures\n", runName.c_str(), part.size());
            const RunOutcome outcome = RunProgram(options, *plan, runName, part, &segments);
            if (!outcome.sanitizer.empty() || outcome.code != 0) {
                failed |= !outcome.sanitizer.empty();
                jsonl += "{\"run\":" + runrecord::JsonText(runName) + ",\"code\":" + std::to_string(outcome.code) +
                         ",\"sanitizer\":" + runrecord::JsonText(outcome.sanitizer) + "}\n";
            }
            size_t next = list.size();
            for (size_t k = 0; k < part.size(); ++k) {
                const Shot& shot = part[k];
                Result r;
                r.shot = shot;
                r.run = runName;
                const auto arrival = kArrivals.find(shot.id);
                if (arrival != kArrivals.end())
                    r.how = PathText(plan->paths[arrival->second.via]) + ", then " + arrival->second.how;
                else
                    r.how = plan->paths[shot.id].empty() ? "the program's start" : PathText(plan->paths[shot.id]);
                const Segment& seg = segments[std::to_string(shot.id) + " " + shot.state];
                r.reached = seg.shown.count(shot.id) != 0 || (!seg.note.empty() && seg.atShot == shot.id);
                for (const Drawn& d : seg.drawn)
                    if (d.id == shot.id) r.drawn = d;
                if (r.drawn.id == 0)   // a screen its events leave as it was (the map) was drawn before
                    for (const auto& [key, other] : segments)
                        for (const Drawn& d : other.drawn)
                            if (d.id == shot.id && r.drawn.id == 0) r.drawn = d;
                if (!r.reached && k > 0) {
                    next = from + k;   // again, in a fresh run
                    break;
                }
                const std::string file = std::to_string(shot.id) + "_" + shot.state + ".png";
                const std::string taken = options.out + "/runs/" + runName + "/record/" + file;
                r.picture = r.reached && fs::exists(taken);
                if (r.picture) fs::copy_file(taken, options.out + "/" + file, fs::copy_options::overwrite_existing);
                if (shot.state == "main") reachedMain[shot.id] = r.reached;
                results.push_back(r);
            }
            from = next;
        }
    }

    // The lines and the contact sheet.
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Screen gallery</title><style>\n"
        "body{font-family:sans-serif;background:#222;color:#eee}\n"
        ".grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(410px,1fr));gap:12px}\n"
        ".cell{background:#333;padding:6px}.cell img{width:400px;height:240px;display:block}\n"
        ".bad{background:#733}.note{font-size:13px}\n</style></head><body>\n"
        "<h1>Screen gallery</h1>\n<div class=\"grid\">\n";
    for (const Result& r : results) {
        const bool placeholder = r.drawn.placeholder;
        const bool bad = !r.reached || (placeholder && !options.allowPlaceholder.count(r.shot.id));
        if (bad && r.shot.state == "main") failed = true;
        const std::string file = std::to_string(r.shot.id) + "_" + r.shot.state + ".png";
        jsonl += "{\"id\":" + std::to_string(r.shot.id) + ",\"state\":" + runrecord::JsonText(r.shot.state) +
                 ",\"class\":" + runrecord::JsonText(r.drawn.className) + ",\"shows\":" +
                 runrecord::JsonText(r.shot.what) + ",\"run\":" + runrecord::JsonText(r.run) +
                 ",\"events\":" + runrecord::JsonText(r.how) + ",\"reached\":" + (r.reached ? "1" : "0") +
                 ",\"draw_us\":" + std::to_string(r.drawn.drawUs) + ",\"full\":" + (r.drawn.full ? "1" : "0") +
                 ",\"placeholder\":" + (placeholder ? "1" : "0") + ",\"picture\":" +
                 runrecord::JsonText(r.picture ? file : "") + "}\n";
        html += std::string("<div class=\"cell") + (bad ? " bad" : "") + "\"><img src=\"" + file +
                "\" loading=\"lazy\"><div><b>" + std::to_string(r.shot.id) + "</b> " + r.shot.state + " &middot; " +
                HtmlText(r.drawn.className) + "</div><div class=\"note\">" + HtmlText(r.shot.what) +
                (placeholder ? " (placeholder)" : "") + (r.reached ? "" : " (not reached)") + "<br>" +
                r.run + " run, events " + HtmlText(r.how) + ", drawn in " +
                std::to_string(r.drawn.drawUs / 1000) + "." + std::to_string(r.drawn.drawUs % 1000 / 100) +
                " ms</div></div>\n";
    }
    html += "</div>\n<h2>Not reached</h2>\n<ul>\n";
    for (int32_t id : walk.named) {
        if (!wanted(id)) continue;
        std::string why;
        if (kNotInTable.count(id)) why = kNotInTable.at(id);
        else if (!planned.count(id)) why = "no event sequence of the table reaches it from the map screen";
        else if (!reachedMain[id]) why = "its events did not bring the program to it (see the run's record)";
        if (why.empty()) continue;
        if (!kNotInTable.count(id)) failed = true;
        jsonl += "{\"id\":" + std::to_string(id) + ",\"reached\":0,\"why\":" + runrecord::JsonText(why) + "}\n";
        html += "<li>" + std::to_string(id) + ": " + HtmlText(why) + "</li>\n";
    }
    html += "</ul>\n</body></html>\n";
    platform::AtomicReplaceFile(options.out + "/gallery.jsonl", jsonl);
    platform::AtomicReplaceFile(options.out + "/index.html", html);
    std::fprintf(stderr, "gallery: %zu pictures in %s/index.html%s\n", results.size(), options.out.c_str(),
                 failed ? "; some chapters failed (gallery.jsonl)" : "");
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) { return Main(argc, argv); }
