#include "shell/navi_app.h"

#include <SDL2/SDL.h>
#include <cxxabi.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <map>
#include <optional>
#include <csignal>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <typeinfo>

#include "foundation/crash_report.h"
#include "foundation/debug_trace.h"
#include "foundation/mgr_text.h"
#include "foundation/system_settings.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/thread_util.h"
#include "guidance/audio_sink.h"
#include "guidance/module_svc.h"
#include "guidance/sound_manager.h"
#include "positioning/gps_fix.h"
#include "render/module_draw.h"
#include "route/module_rp.h"
#include "search/module_sch.h"
#include "settings/global_data.h"
#include "settings/module_draw.h"
#include "settings/module_gps.h"
#include "settings/module_rp.h"
#include "settings/module_sch.h"
#include "settings/module_svc.h"
#include "settings/old_data_import.h"
#include "settings/ui_setting.h"
#include "traffic/module_tpeg.h"
#include "shell/debug_clipboard.h"
#include "shell/chapter_shows.h"
#include "shell/desktop_frame.h"
#include "shell/drive_service.h"
#include "shell/engine_modules.h"
#include "shell/hw_control.h"
#include "shell/main_queue.h"
#include "shell/main_window.h"
#include "shell/companion_link.h"
#include "shell/external_link.h"
#include "shell/ad_banner.h"
#include "shell/gps_replay.h"
#include "shell/script_settle.h"
#include "shell/program_link.h"
#include "shell/speech_link.h"
#include "shell/periodic_links.h"
#include "shell/program_services.h"
#include "shell/program_sound.h"
#include "shell/run_record.h"
#include "shell/script.h"
#include "shell/placeholder_chapter.h"
#include "shell/screen_draw_timer.h"
#include "shell/window_place.h"
#include "shell/shell_services.h"
#include "shell/single_instance.h"
#include "shell/sound_out.h"
#include "shell/splash_window.h"
#include "shell/startup.h"
#include "shell/startup_thread.h"
#include "shell/system_bridge.h"
#include "uikit/board_manager.h"
#include "uikit/message_box.h"

namespace {

ChapterMaker g_chapterMaker;

// SIGTERM and SIGINT ask for the end as the window's close button does.
volatile std::sig_atomic_t g_endAsked = 0;
void OnEndSignal(int) { g_endAsked = 1; }
bool EndAsked() { return g_endAsked != 0; }

// How long a scripted run lets the start-up thread work (real time) before
// its clock moves on anyway, so the module waits can run out.
constexpr uint32_t kScriptStartupRealMs = 120000;
// The longest a scripted run waits (real time) for a frame the draw module
// is drawing before its clock moves on.
constexpr uint32_t kScriptDrawRealMs = 10000;
// How long a scripted run waits in real time for a frame being drawn or a
// search being run before its clock moves on anyway.
constexpr uint32_t kScriptEngineRealMs = 30000;
// How long (real time) a wait-traffic step lets the traffic link take.
constexpr uint32_t kScriptTrafficRealMs = 60000;
// The clock's stride while a wait-traffic step waits.
constexpr uint32_t kScriptTrafficStepMs = 50;
constexpr uint32_t kStartupJoinMs = 10000;
// The longest nap of a scripted run's clock between two looks at a thread it
// waits for (the first naps are shorter: most work ends within a fraction of
// a millisecond of the look before).
constexpr std::chrono::milliseconds kScriptSettleNap{1};

// settle-traffic: the data messages after the link's start that the
// script's clock waits for (0: the step was not given).
std::atomic<uint64_t> g_settleTrafficData{0};

bool TrafficLinkSettling() {
    const uint64_t wanted = g_settleTrafficData.load(std::memory_order_acquire);
    const CModuleTPEG* tpeg = CModuleTPEG::Instance();
    return wanted > 0 && tpeg && tpeg->IsLoaded() && tpeg->Link().AwaitsReceiver(platform::GetTickCount64(), wanted);
}
constexpr uint32_t kLoopWaitMs = 100;   // the front request is looked at this often
constexpr uint16_t kFailureColour = 0x6000;

// The data root named on the command line wins over the settings file's.
class RootOverrideSource : public SystemSettingsSource {
public:
    RootOverrideSource(SystemSettingsSource* inner, std::u16string root) : m_inner(inner), m_root(std::move(root)) {}
    bool ReadInt(int index, const char* key, int& value) override {
        return m_inner && m_inner->ReadInt(index, key, value);
    }
    bool ReadText(int index, const char* key, std::u16string& value) override {
        if (index == SYS_ROOTPATH) {
            value = m_root;
            return true;
        }
        return m_inner && m_inner->ReadText(index, key, value);
    }

private:
    SystemSettingsSource* m_inner;
    std::u16string m_root;
};

std::string Native(const char16_t* text) { return platform::NativePath(platform::Utf16ToUtf8(text)); }

}  // namespace

void SetChapterMaker(ChapterMaker maker) { g_chapterMaker = std::move(maker); }

std::optional<platform::LocalDateTime> ParseLocalTimeOption(const std::string& text) {
    platform::LocalDateTime t;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &tail) != 5)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(t.year), std::chrono::month(static_cast<unsigned>(t.month)),
                                           std::chrono::day(static_cast<unsigned>(t.day))};
    if (!date.ok() || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59) return std::nullopt;
    t.dayOfWeek = static_cast<int>(std::chrono::weekday(std::chrono::sys_days(date)).c_encoding());
    return t;
}

bool ParseNaviOptions(const std::vector<std::string>& args, NaviOptions& options, std::string& message) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--root" && hasValue) {
            options.dataRoot = args[++i];
        } else if (a == "--trace" && hasValue) {
            options.traceLevel = std::atoi(args[++i].c_str());
        } else if (a == "--ipc" && hasValue) {
            options.ipcFolder = args[++i];
        } else if (a == "--headless") {
            options.headless = true;
        } else if (a == "--script" && hasValue) {
            options.scriptPath = args[++i];
        } else if (a == "--screenshot" && hasValue) {
            options.screenshotPath = args[++i];
        } else if (a == "--after" && hasValue) {
            options.screenshotAfterMs = std::atoi(args[++i].c_str());
        } else if (a == "--no-message-box") {
            options.messageBox = false;
        } else if (a == "--module-wait" && hasValue) {
            options.moduleWaitMs = static_cast<uint32_t>(std::atol(args[++i].c_str()));
        } else if (a == "--real-time") {
            options.realTime = true;
        } else if (a == "--record" && hasValue) {
            options.recordFolder = args[++i];
        } else if (a == "--local-time" && hasValue) {
            options.localTime = args[++i];
            if (!ParseLocalTimeOption(options.localTime)) {
                message = "--local-time needs YYYY-MM-DDTHH:MM";
                return false;
            }
        } else {
            message = "unknown argument '" + a +
                      "' (use --root DIR, --trace N, --ipc DIR, --headless, --script FILE, "
                      "--screenshot PATH --after MS, --no-message-box, --module-wait MS, "
                      "--local-time YYYY-MM-DDTHH:MM, --record DIR, --real-time)";
            return false;
        }
    }
    if (options.realTime && options.scriptPath.empty()) {
        message = "--real-time needs --script FILE";
        return false;
    }
    if (!options.screenshotPath.empty() && options.screenshotAfterMs < 0) {
        message = "--screenshot needs --after MS";
        return false;
    }
    return true;
}

namespace {

// Adapts the published chapters: owned by the program, published to the
// main window.
// The program is also the event layer of its message boxes: a box's loop
// takes the program's own messages (the window's input, the main queue, the
// timers, the replayed receiver) and hands back those it does not use. In a
// scripted run the script goes on inside the box: its touches reach the box
// and its waits move the clock, and with it the box's time-out.
class Program : private NvMessageSource {
public:
    explicit Program(const NaviOptions& options) : m_options(options) {}
    int Run();

private:
    int Prepare();
    void HandleFrameMessage(uint32_t message, uint64_t wParam, int64_t lParam, uint32_t time);
    void HandleQueued(const MainMessage& message);
    // A message of the window (frame, stamped when it arrived) or of the
    // main queue (queued).
    using Pending = LoopMessage;
    Pending FrameMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
        return {{message, wParam, lParam}, false, Now32()};
    }
    // Dispatches a message at once, or keeps it for the open message box.
    void Deliver(const Pending& pending);
    void DispatchPending(const Pending& pending);
    void Pump();
    void PaintSplash();
    void ShowFailure(const std::string& text);
    void RunRealtime();
    int RunScript();
    void RunNextStep();
    int ExecuteStep(const ScriptStep& step);
    // Starts a wait of the script's clock; it runs at once unless a message
    // box is open, whose loop runs it (see Wait).
    void StartWait(uint32_t ms);
    // Moves the script's clock toward m_waitUntil, from timer deadline to
    // timer deadline. For a box it returns as soon as the box has a message
    // or its own deadline passed.
    void RunClock(bool forBox, uint64_t boxUntil);
    void SettleStartup();
    void SettleDrawing();
    void SettleEngines();
    void SettleSound();
    int Shutdown();
    // Undoes what Prepare made (device library, periodic links, settings).
    void ReleasePrepared();
    uint32_t Now32() const { return platform::GetTickCount(); }

    // NvMessageSource: the message boxes' loop.
    uint32_t Now() override { return Now32(); }
    bool Wait(NvMessage* out, bool hasDeadline, uint32_t deadlineTick) override;
    void Dispatch(const NvMessage& message) override;
    // The main window keeps its quit request; the loop after the box sees it.
    void PostQuit(uint32_t, uint32_t) override {}

    NaviOptions m_options;
    bool m_scripted = false;
    bool m_scriptClock = false;   // a scripted run on the script's own clock
    std::map<int, uint32_t> m_reachedSeen;   // expect-reached: the shows of each chapter checked so far
    platform::FakeClock m_fakeClock;
    std::unique_ptr<platform::ScopedClock> m_clockScope;
    SingleInstance m_instance;
    std::string m_root;
    std::string m_runtime;
    std::unique_ptr<SoundSink> m_sound;
    CaptureSoundSink* m_capture = nullptr;
    DesktopFrame m_frame;
    std::unique_ptr<MainWindow> m_window;
    ProgramLink m_link;
    SplashWindow m_splash;
    std::unique_ptr<MgrText> m_texts;
    std::unique_ptr<NvBoardManager> m_host;
    std::unique_ptr<StartupThread> m_startup;
    GpsReplayLoop m_replay;
    std::unique_ptr<ShellChapters> m_chapters;   // made by the start-up thread, owned here after it ended
    std::atomic<ShellChapters*> m_madeChapters{nullptr};
    bool m_settingsOpen = false;
    bool m_soundOpen = false;
    std::unique_ptr<SystemSettingsSource> m_rootSource;
    bool m_screenSaverWasOn = false;
    bool m_startupFailed = false;
    std::string m_failureText;

    // Messages taken while a message box is open, in arrival order; the box
    // takes them one by one, and what it leaves goes first once it closed.
    std::deque<Pending> m_boxInbox;
    Pending m_boxCurrent;   // the one the box has now, with its full parameters

    // The scripted run: the steps, the next one, a wait not yet run out and
    // the first failure's exit code.
    std::vector<ScriptStep> m_steps;
    size_t m_nextStep = 0;
    uint64_t m_waitUntil = 0;
    int m_scriptResult = 0;

    // With a record: the main thread's time of each update while guiding,
    // and of those that took a new fix.
    std::vector<uint32_t> m_tickUs, m_fixTickUs;
    // With a record: each chapter event's screen change to its first full draw.
    std::unique_ptr<ScreenDrawTimer> m_drawTimer;
    void RecordDrawn(const std::optional<ScreenDrawTimer::Drawn>& drawn);
    void TimedChapterEvent(uint32_t message, uint64_t wParam, int64_t lParam);
};

uint64_t SteadyUs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The screen's class without its namespace, as the gallery lists it.
std::string ChapterClassName(const BaseChapter& chapter) {
    const char* mangled = typeid(chapter).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    return name;
}

void Program::RecordDrawn(const std::optional<ScreenDrawTimer::Drawn>& drawn) {
    if (drawn)
        runrecord::Drawn(drawn->id, drawn->className, drawn->placeholder, static_cast<uint32_t>(drawn->drawUs),
                         drawn->full);
}

void Program::TimedChapterEvent(uint32_t message, uint64_t wParam, int64_t lParam) {
    ShellChapters* chapters = PublishedChapters();
    RecordDrawn(m_drawTimer->EventStarts(chapters ? chapters->CurrentChapterId() : 0, SteadyUs()));
    m_window->Dispatch(message, wParam, lParam, Now32());
    chapters = PublishedChapters();
    const BaseChapter* chapter = chapters ? chapters->CurrentChapter() : nullptr;
    RecordDrawn(m_drawTimer->EventEnds(chapters ? chapters->CurrentChapterId() : 0,
                                       chapter ? ChapterClassName(*chapter) : std::string(),
                                       dynamic_cast<const PlaceholderChapter*>(chapter) != nullptr));
}

int Program::Prepare() {
    m_scripted = !m_options.scriptPath.empty() || !m_options.screenshotPath.empty();
    // A script in real time keeps the real clock: its waits pass as a
    // driver's would, and the receiver's log is replayed in real time.
    m_scriptClock = m_scripted && !m_options.realTime;
    if (m_scriptClock) {
        // Ticks start from a fixed value; the calendar is today's unless the
        // run names its own (pictures that show the clock stay the same).
        const std::optional<platform::LocalDateTime> start = ParseLocalTimeOption(m_options.localTime);
        m_fakeClock.SetLocal(start ? *start : platform::SystemClock().LocalNow());
        m_clockScope = std::make_unique<platform::ScopedClock>(m_fakeClock);
    }
    SetDebugTraceLevel(m_options.traceLevel);
    InstallCrashHandler();

    m_root = m_options.dataRoot;
    if (m_root.empty()) {
        std::u16string parent;
        GetModuleParentFolder(parent);
        m_root = platform::Utf16ToUtf8(parent);
    }
    if (!platform::IsDirectory(m_root)) {
        std::fprintf(stderr, "navi: the data root is not a folder: %s\n", m_root.c_str());
        return kExitNoRoot;
    }
    m_runtime = m_options.ipcFolder.empty() ? DefaultRuntimeFolder() : m_options.ipcFolder;
    std::string error;
    switch (m_instance.Acquire(m_runtime, &error)) {
        case SingleInstance::Result::kSecond: return 0;
        case SingleInstance::Result::kError: std::fprintf(stderr, "navi: %s\n", error.c_str()); return kExitUsage;
        case SingleInstance::Result::kFirst: break;
    }
    // Saves cut short by a crash or a kill leave their temporaries behind;
    // a save clears its own folder, but a folder that is not saved in again
    // would keep them. Only this instance saves under the root now.
    if (const int cleared = platform::RemoveCutSaveTemporariesUnder(m_root, 4)) {
        DebugTrace(1, "[MAIN] %d temporaries of cut saves removed\n", cleared);
    }
    // The program folder is the data root's "APP" folder: "System.ini" and
    // "Condition.ini" are read there.
    std::string appFolder = platform::ResolveUnder(m_root, "APP");
    if (!platform::IsDirectory(appFolder)) appFolder = m_root + "/APP";
    SetModuleFolderForTesting(appFolder);
    InitSystemSettings();
    m_settingsOpen = true;
    m_rootSource = std::make_unique<RootOverrideSource>(SystemSettingsBridgeSource(), platform::Utf8ToUtf16(m_root));
    SetSystemSettingsSource(m_rootSource.get());
    DebugTrace(0, "[MAIN] data root: %s, runtime folder %s\n", m_root.c_str(), m_runtime.c_str());
    CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    global.Load();
    CMgrConfigUIDataConvert::Install();
    SetPeriodicLinks(&ProgramPeriodicLinks());
    if (!CMgrHWControl::Instance().Initialize()) {
        DebugTrace(0, "[MAIN] the device library did not start: volume and brightness stay as they are\n");
    }
    // The sound unit opens once the volume control has read its stored
    // level, which it takes over when the program sets the volume itself.
    // A headless program plays into capture sinks on the program's clock.
    OpenProgramSound(m_options.headless);
    m_soundOpen = true;
    if (m_scriptClock) AddScriptBusyProbe(ProgramSoundSettling);
    return -1;
}

void Program::PaintSplash() {
    if (m_splash.IsOpen()) m_splash.Paint(m_frame, m_window->ClientWidth(), m_window->ClientHeight());
}

void Program::ShowFailure(const std::string& text) {
    m_startupFailed = true;
    m_failureText = text;
    m_splash.Close();
    // The failure is shown in the window the driver can then close: the
    // program never stays as an invisible process holding the lock.
    DibImage565 screen(m_window->ClientWidth(), m_window->ClientHeight());
    screen.Fill(kFailureColour);
    m_frame.Present(screen.Bits(), screen.Width(), screen.Height(), screen.Stride(), 0, 0);
    m_frame.Show();
    const std::string message = "The program could not start: " + text;
    DebugTrace(0, "[MAIN] %s\n", message.c_str());
    std::fprintf(stderr, "navi: %s\n", message.c_str());
    if (!m_frame.IsHeadless() && m_options.messageBox && !m_scripted) {
        // The end request takes the box down; the loop then ends the program.
        ShowEndableMessageBox("Navi", message.c_str(), EndAsked);
    }
}

void Program::HandleFrameMessage(uint32_t message, uint64_t wParam, int64_t lParam, uint32_t time) {
    if (message == kWmTimer && wParam == kUpdateTimerId && runrecord::IsOpen()) {
        // The record's figures: the main thread's part of an update while
        // guiding (the fix taken, guidance, the voice, the screen composed
        // and presented).
        const CMgrConfigModuleSVC* svc = CMgrConfigModuleSVC::Instance();
        const CMgrConfigModuleGPS* gps = CMgrConfigModuleGPS::Instance();
        const bool guiding = svc && svc->IsGuiding();
        const bool newFix = gps && gps->IsNewFix();
        const auto start = std::chrono::steady_clock::now();
        m_window->Dispatch(message, wParam, lParam, time);
        if (guiding) {
            const auto us = static_cast<uint32_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
            m_tickUs.push_back(us);
            if (newFix) m_fixTickUs.push_back(us);
        }
        return;
    }
    if (message == kWmLButtonDown && m_splash.IsOpen()) m_splash.OnPress();
    if (message == kWmPaint) {
        PaintSplash();
        return;
    }
    if (message == kWmFrameCopyCoordinates) {
        if (CMgrConfigGlobalData::Instance().m_debugView) {
            const std::string text = CurrentDebugCoordinatesText();
            m_frame.SetClipboardText(text);
            DebugTrace(1, "[FRAME] coordinates to the clipboard: %s\n", text.c_str());
        }
        return;
    }
    if (message == kWmChapterEvent && m_drawTimer) {
        TimedChapterEvent(message, wParam, lParam);
        return;
    }
    m_window->Dispatch(message, wParam, lParam, time);
}

void Program::HandleQueued(const MainMessage& message) {
    if (message.message == kWmChapterEvent && m_drawTimer) {
        TimedChapterEvent(message.message, message.wParam, message.lParam);
        return;
    }
    switch (message.message) {
        case kWmShellSetTimer:
            m_window->Timers().Set(static_cast<uint32_t>(message.wParam), static_cast<uint32_t>(message.lParam),
                                   platform::GetTickCount64());
            return;
        case kWmShellStartupFailed:
            ShowFailure(m_startup ? m_startup->Failure().Text() : std::string("start-up"));
            return;
        default: m_window->Dispatch(message.message, message.wParam, message.lParam, Now32()); return;
    }
}

void Program::Deliver(const Pending& pending) {
    if (NvIsMessageBoxOpen()) m_boxInbox.push_back(pending);
    else DispatchPending(pending);
}

void Program::DispatchPending(const Pending& pending) {
    const MainMessage& m = pending.message;
    if (pending.queued) HandleQueued(m);
    else HandleFrameMessage(m.message, m.wParam, m.lParam, pending.time);
}

void Program::Pump() {
    // What a message box left when it closed goes before anything newer.
    while (!NvIsMessageBoxOpen() && !m_boxInbox.empty() && !m_window->QuitPosted()) {
        const Pending left = m_boxInbox.front();
        m_boxInbox.pop_front();
        DispatchPending(left);
    }
    if (g_endAsked) {
        g_endAsked = 0;
        Deliver(FrameMessage(kWmChapterEvent, kChapterEventExit, 0));
        if (m_window->QuitPosted()) return;
    }
    if (m_instance.TakeRaiseRequest()) m_frame.Raise();
    // The chapters become the main window's once the start-up made them.
    if (!m_chapters) {
        if (ShellChapters* made = m_madeChapters.exchange(nullptr, std::memory_order_acq_rel)) {
            m_chapters.reset(made);
        }
    }
    HandOnArrivals([this](const LoopPost& post) { m_frame.PollEvents(post); }, MainQueue::Instance(),
                   [this](const Pending& pending) { Deliver(pending); }, [this] { return m_window->QuitPosted(); });
    if (m_window->QuitPosted()) return;
    m_window->Timers().FireDue(platform::GetTickCount64(),
                               [this](uint32_t id) { Deliver(FrameMessage(kWmTimer, id, 0)); });
    m_replay.Poll(platform::GetTickCount64());
}

void Program::RunRealtime() {
    while (!m_window->QuitPosted()) {
        Pump();
        if (m_window->QuitPosted()) break;
        const uint64_t now = platform::GetTickCount64();
        const uint64_t next = m_window->Timers().NextDeadline();
        const uint32_t waitMs = next <= now ? 0 : static_cast<uint32_t>(std::min<uint64_t>(next - now, kLoopWaitMs));
        if (MainQueue::Instance().Size() > 0) continue;
        m_frame.WaitEvents(waitMs);
    }
}

void Program::SettleStartup() {
    if (!m_startup || m_startup->IsFinished()) return;
    if (!m_startup->WaitFinished(kScriptStartupRealMs)) {
        DebugTrace(0, "[SCRIPT] the start-up still works after %u ms; the clock moves on\n", kScriptStartupRealMs);
    }
}

// In a scripted run the program's clock stands still while the draw module
// draws a frame it was asked for, so the screens see the frame at the same
// script time on a slow or a fast machine.
void Program::SettleDrawing() {
    CModuleDraw* draw = CModuleDraw::Instance();
    if (!draw || !draw->IsInitialized() || draw->GetDrawStatus() != 0) return;
    const auto start = std::chrono::steady_clock::now();
    for (platform::PollNaps naps(kScriptSettleNap); draw->GetDrawStatus() == 0; naps.Sleep()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kScriptDrawRealMs)) {
            DebugTrace(0, "[SCRIPT] the draw module still draws after %u ms; the clock moves on\n", kScriptDrawRealMs);
            return;
        }
    }
}

// The screens poll the draw, search, route and guidance threads from the
// update; the clock of a scripted run also stands still while one works on
// a request (a route being planned or gathered too), so that a script sees
// the same screens on a slow machine as on a fast one.
void Program::SettleEngines() {
    auto busy = [] {
        const int32_t draw = CMgrConfigModuleDraw::Instance()->GetDrawState();
        const int32_t search = CMgrConfigModuleSCH::Instance()->GetState();
        const int32_t route = MgrConfigModuleRP::Instance()->GetState();
        const CModuleSVC* svc = CModuleSVC::Instance();
        return draw == kDrawStateRequested || draw == kDrawStateDrawing || search == kSchStateRequested ||
               search == kSchStateSearching || route == kRpStatePlanning || route == kRpStateReplanning ||
               (svc && svc->IsInitialised() && !svc->IsGatheringIdle()) || AnyScriptBusyProbe();
    };
    const auto start = std::chrono::steady_clock::now();
    for (platform::PollNaps naps(kScriptSettleNap); busy(); naps.Sleep()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kScriptEngineRealMs)) {
            DebugTrace(0, "[SCRIPT] an engine still works after %u ms; the clock moves on\n", kScriptEngineRealMs);
            return;
        }
    }
}

// A sound asked for or run out on the program's clock is taken up by its
// channel's thread before the clock moves on, so the screens see the same
// channel states at the same script time on any machine.
void Program::SettleSound() {
    const auto start = std::chrono::steady_clock::now();
    for (platform::PollNaps naps(kScriptSettleNap); ProgramSoundSettling(); naps.Sleep()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kScriptEngineRealMs)) {
            DebugTrace(0, "[SCRIPT] a sound channel still works after %u ms; the clock moves on\n", kScriptEngineRealMs);
            return;
        }
    }
}

void Program::StartWait(uint32_t ms) {
    m_waitUntil = platform::GetTickCount64() + ms;
    if (!NvIsMessageBoxOpen()) RunClock(false, 0);
}

void Program::RunClock(bool forBox, uint64_t boxUntil) {
    if (!m_scriptClock) {
        // Real time: the loop runs as it does for a driver until the wait
        // (or the box's deadline) has passed.
        for (;;) {
            Pump();
            if (m_window->QuitPosted()) return;
            if (forBox && !m_boxInbox.empty()) return;
            const uint64_t now = platform::GetTickCount64();
            const uint64_t until = forBox ? std::min(m_waitUntil, boxUntil) : m_waitUntil;
            if (now >= until) return;
            if (MainQueue::Instance().Size() > 0) continue;
            const uint64_t next = std::min(until, m_window->Timers().NextDeadline());
            const uint32_t waitMs =
                next <= now ? 0 : static_cast<uint32_t>(std::min<uint64_t>(next - now, kLoopWaitMs));
            m_frame.WaitEvents(waitMs);
        }
    }
    for (;;) {
        SettleStartup();
        SettleEngines();
        Pump();
        if (m_window->QuitPosted()) return;
        if (forBox && !m_boxInbox.empty()) return;
        SettleSound();
        SettleDrawing();
        const uint64_t now = platform::GetTickCount64();
        if (now >= m_waitUntil || (forBox && now >= boxUntil)) return;
        uint64_t deadline = std::min(m_window->Timers().NextDeadline(), m_replay.NextDeadline());
        if (forBox) deadline = std::min(deadline, boxUntil);
        m_fakeClock.SetTick(std::min(m_waitUntil, std::max(now + 1, deadline)));
    }
}

bool Program::Wait(NvMessage* out, bool hasDeadline, uint32_t deadlineTick) {
    for (;;) {
        // A quit request or a failed script step ends the box unanswered.
        if (m_window->QuitPosted() || m_scriptResult != 0) return false;
        if (!m_boxInbox.empty()) {
            m_boxCurrent = m_boxInbox.front();
            m_boxInbox.pop_front();
            const MainMessage& m = m_boxCurrent.message;
            *out = {m.message, static_cast<uint32_t>(m.wParam), static_cast<uint32_t>(m.lParam),
                    m_boxCurrent.queued ? Now32() : m_boxCurrent.time};
            return true;
        }
        Pump();
        if (!m_boxInbox.empty() || m_window->QuitPosted()) continue;
        const uint64_t now = platform::GetTickCount64();
        const int32_t leftMs = static_cast<int32_t>(deadlineTick - static_cast<uint32_t>(now));
        if (hasDeadline && leftMs <= 0) return false;
        const uint64_t until = hasDeadline ? now + static_cast<uint64_t>(leftMs) : UINT64_MAX;
        if (m_scripted) {
            if (now < m_waitUntil) {
                RunClock(true, until);
            } else if (m_nextStep < m_steps.size()) {
                RunNextStep();
            } else {
                // The script ended with the box still asking: it is left unanswered.
                return false;
            }
            continue;
        }
        if (MainQueue::Instance().Size() > 0) continue;
        const uint64_t next = std::min(until, m_window->Timers().NextDeadline());
        const uint32_t waitMs = next <= now ? 0 : static_cast<uint32_t>(std::min<uint64_t>(next - now, kLoopWaitMs));
        m_frame.WaitEvents(waitMs);
    }
}

void Program::Dispatch(const NvMessage& message) {
    // The box hands back the message it just took; its parameters are the
    // full ones kept beside it.
    if (message.message == m_boxCurrent.message.message) DispatchPending(m_boxCurrent);
    else DispatchPending(FrameMessage(message.message, message.wParam, message.lParam));
}

// Empty when the receiver's latest valid fix lies within the step's metres
// of its place; else why not.
std::string GpsFixOff(const ScriptStep& step) {
    CMgrConfigModuleGPS* block = CMgrConfigModuleGPS::Instance();
    GpsFixRecord fix;
    if (block) block->GetFix(&fix);
    if (!block || fix.status != kGpsStatusValid) return "the receiver has no valid fix";
    const double lon = NmeaToDegrees(fix.longitudeNmea), lat = NmeaToDegrees(fix.latitudeNmea);
    const double wantLon = step.a / 1e6, wantLat = step.b / 1e6;
    // Metres on a local flat projection: plenty for a few metres.
    constexpr double kMetresPerDegree = 111319.49;
    const double dx = (lon - wantLon) * kMetresPerDegree * std::cos(wantLat * 3.14159265358979 / 180.0);
    const double dy = (lat - wantLat) * kMetresPerDegree;
    const double offM = std::sqrt(dx * dx + dy * dy);
    if (offM <= step.c) return {};
    char text[128];
    std::snprintf(text, sizeof text, "the fix is at %.6f %.6f, %.1f m from %.6f %.6f", lon, lat, offM, wantLon,
                  wantLat);
    return text;
}

int Program::RunScript() {
    PaintSplash();
    if (!m_scriptClock && m_startup) {
        // In real time the steps start once the start-up has made the first
        // screen, as a scripted clock stands still while it works: the
        // splash shows meanwhile.
        const auto start = std::chrono::steady_clock::now();
        while (!m_startup->IsFinished() && !m_window->QuitPosted() &&
               std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kScriptStartupRealMs)) {
            StartWait(kScriptTrafficStepMs);
        }
    }
    for (;;) {
        // A wait that a message box's answer cut short runs out first.
        if (m_scriptResult == 0 && !m_window->QuitPosted() && platform::GetTickCount64() < m_waitUntil) {
            RunClock(false, 0);
        }
        if (m_scriptResult != 0 || m_window->QuitPosted() || m_nextStep >= m_steps.size()) break;
        RunNextStep();
    }
    return m_scriptResult;
}

void Program::RunNextStep() {
    const ScriptStep& step = m_steps[m_nextStep++];
    const int result = ExecuteStep(step);
    if (result != 0 && m_scriptResult == 0) m_scriptResult = result;
}

int Program::ExecuteStep(const ScriptStep& step) {
    auto fail = [](const ScriptStep& failed, const std::string& text) {
        std::fprintf(stderr, "navi: script line %d: %s\n", failed.line, text.c_str());
        DebugTrace(0, "[SCRIPT] line %d: %s\n", failed.line, text.c_str());
        return kExitScriptFailed;
    };
    auto post = [this](uint32_t m, uint64_t w, int64_t l) {
        Deliver(FrameMessage(m, w, l));
        Pump();
    };
    switch (step.kind) {
        case ScriptStep::kTouch:
            post(kWmLButtonDown, 1, MakePointParam(step.a, step.b));
            post(kWmLButtonUp, 0, MakePointParam(step.a, step.b));
            break;
        case ScriptStep::kDrag: {
            constexpr int kSteps = 8;
            post(kWmLButtonDown, 1, MakePointParam(step.a, step.b));
            for (int i = 1; i <= kSteps; ++i) {
                StartWait(static_cast<uint32_t>(step.e / kSteps));
                post(kWmMouseMove, 1,
                     MakePointParam(step.a + (step.c - step.a) * i / kSteps, step.b + (step.d - step.b) * i / kSteps));
            }
            post(kWmLButtonUp, 0, MakePointParam(step.c, step.d));
            break;
        }
        case ScriptStep::kKey:
            if (step.a == kScriptKeyCtrlC) {
                post(kWmFrameCopyCoordinates, 0, 0);
                break;
            }
            post(kWmKeyDown, static_cast<uint64_t>(step.a), 0);
            post(kWmKeyUp, static_cast<uint64_t>(step.a), 0);
            break;
        case ScriptStep::kType: {
            const std::u16string text = platform::Utf8ToUtf16(step.text);
            for (char16_t c : text) post(kWmTypedChar, c, 0);
            break;
        }
        case ScriptStep::kEvent: post(kWmChapterEvent, static_cast<uint64_t>(step.a), 0); break;
        case ScriptStep::kCommand: {
            // Through the link to this program's own window, as another
            // program's command comes. The step ends once the command has
            // been carried out (or handed to the open message box), so the
            // next step sees its effect on any machine.
            const uint64_t handled = HandledLinkCommands();
            if (!m_link.SendOwnCommand(step.a, step.text)) {
                return fail(step, "command " + std::to_string(step.a) + " did not go through the link");
            }
            Pump();
            if (HandledLinkCommands() == handled && !NvIsMessageBoxOpen() && !m_window->QuitPosted()) {
                return fail(step, "command " + std::to_string(step.a) + " came in but was not carried out");
            }
            break;
        }
        case ScriptStep::kClose:
        case ScriptStep::kQuit: post(kWmChapterEvent, kChapterEventExit, 0); break;
        case ScriptStep::kWait: StartWait(static_cast<uint32_t>(step.a)); break;
        case ScriptStep::kWaitTraffic: {
            // The receiver talks in real time: the clock runs in small
            // strides (the link's own timers need it) until the messages
            // came, so the screens see them at the same step on any machine.
            auto handed = [] {
                CModuleTPEG* tpeg = CModuleTPEG::Instance();
                return tpeg && tpeg->IsLoaded() ? tpeg->Link().GetDispatchedCount() : 0;
            };
            const auto start = std::chrono::steady_clock::now();
            while (handed() < static_cast<uint64_t>(step.a)) {
                if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kScriptTrafficRealMs)) {
                    return fail(step, "the traffic link handed on " + std::to_string(handed()) + " of " +
                                          std::to_string(step.a) + " messages");
                }
                if (m_window->QuitPosted()) break;
                StartWait(kScriptTrafficStepMs);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            break;
        }
        case ScriptStep::kSettleTraffic:
            g_settleTrafficData.store(static_cast<uint64_t>(step.a), std::memory_order_release);
            AddScriptBusyProbe(&TrafficLinkSettling);
            break;
        case ScriptStep::kWaitSpeech: {
            // The speech program answers in real time, as the receiver does,
            // but its link keeps no timer of ours: the clock stands still
            // while the answer comes, so the screens (and the replayed car)
            // are where they were on any machine.
            auto stored = [] { return SpeechRecogLink::Instance().StoredCount(); };
            const auto start = std::chrono::steady_clock::now();
            while (stored() < static_cast<uint64_t>(step.a)) {
                if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kScriptTrafficRealMs)) {
                    return fail(step, "the speech link stored " + std::to_string(stored()) + " of " +
                                          std::to_string(step.a) + " results");
                }
                if (m_window->QuitPosted()) break;
                Pump();
                m_frame.WaitEvents(5);
            }
            break;
        }
        case ScriptStep::kScreenshot:
            if (!m_frame.WritePng(runrecord::PathIn(step.text))) return fail(step, "cannot write " + step.text);
            runrecord::Screenshot(step.text);
            break;
        case ScriptStep::kNote:
            DebugTrace(1, "[SCRIPT] note %s\n", step.text.c_str());
            runrecord::Note(step.text);
            break;
        case ScriptStep::kExpectChapter: {
            ShellChapters* chapters = PublishedChapters();
            const int current = chapters ? chapters->CurrentChapterId() : 0;
            if (current != step.a) {
                return fail(step, "expected chapter " + std::to_string(step.a) + ", current " +
                                      std::to_string(current));
            }
            break;
        }
        case ScriptStep::kExpectPixel: {
            const DibImage565& picture = m_frame.Picture();
            if (step.a < 0 || step.b < 0 || step.a >= picture.Width() || step.b >= picture.Height()) {
                return fail(step, "pixel outside the picture");
            }
            const uint32_t bgr = ColorFromRgb565(picture.Pixel(step.a, step.b));
            const int got[3] = {static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                                static_cast<int>((bgr >> 16) & 0xFF)};
            const int want[3] = {(step.c >> 16) & 0xFF, (step.c >> 8) & 0xFF, step.c & 0xFF};
            for (int i = 0; i < 3; ++i) {
                if (std::abs(got[i] - want[i]) > step.d) {
                    char text[96];
                    std::snprintf(text, sizeof text, "pixel (%d, %d) is %02X%02X%02X, expected %06X", step.a,
                                  step.b, got[0], got[1], got[2], static_cast<unsigned>(step.c));
                    return fail(step, text);
                }
            }
            break;
        }
        case ScriptStep::kExpectGps: {
            const std::string off = GpsFixOff(step);
            if (!off.empty()) return fail(step, off);
            break;
        }
        case ScriptStep::kWaitGps: {
            // As wait-traffic: a real receiver talks in real time, so the
            // clock runs in small strides until its fix is there.
            const auto start = std::chrono::steady_clock::now();
            for (std::string off = GpsFixOff(step); !off.empty(); off = GpsFixOff(step)) {
                if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kScriptTrafficRealMs)) {
                    return fail(step, off);
                }
                if (m_window->QuitPosted()) break;
                StartWait(kScriptTrafficStepMs);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            break;
        }
        case ScriptStep::kExpectWindow: {
            int32_t width = 0, height = 0;
            m_frame.WindowSize(&width, &height);
            if (width != step.a || height != step.b) {
                return fail(step, "the window is " + std::to_string(width) + "x" + std::to_string(height));
            }
            break;
        }
        case ScriptStep::kExpectSound: {
            const CaptureAudioSink* sink = ProgramCaptureSink(step.a);
            if (!sink) return fail(step, "no captured sound (not a headless run)");
            const std::vector<CaptureAudioSink::Sound> sounds = sink->Sounds();
            if (sounds.size() != static_cast<size_t>(step.b)) {
                return fail(step, "channel " + std::to_string(step.a) + " played " + std::to_string(sounds.size()) +
                                      " sounds");
            }
            if (sounds.empty()) break;
            const CaptureAudioSink::Sound& last = sounds.back();
            if (step.c >= 0 && last.volume != step.c) {
                return fail(step, "the last sound played at volume " + std::to_string(last.volume));
            }
            if (step.d >= 0) {
                int peak = 0;
                for (size_t i = 0; last.format.bitsPerSample == 16 && i + 1 < last.pcm.size(); i += 2) {
                    const int sample = static_cast<int16_t>(last.pcm[i] | (last.pcm[i + 1] << 8));
                    peak = std::max(peak, std::abs(sample));
                }
                if (peak != step.d) return fail(step, "the last sound's largest sample is " + std::to_string(peak));
            }
            break;
        }
        case ScriptStep::kExpectSoundLevels: {
            MgrSoundManager& sound = MgrSoundManager::Instance();
            for (int channel = 0; channel < kSoundChannels; ++channel) {
                const MgrSoundUnit* unit = sound.Unit(channel);
                if (!unit) return fail(step, "sound channel " + std::to_string(channel) + " is not open");
                if (unit->Gain() != step.a) {
                    return fail(step, "sound channel " + std::to_string(channel) + " has gain " +
                                          std::to_string(unit->Gain()));
                }
            }
            if (sound.Volume() != step.b) return fail(step, "the sound volume is " + std::to_string(sound.Volume()));
            break;
        }
        case ScriptStep::kExpectReached: {
            const uint32_t shows = TimesChapterShown(step.a);
            uint32_t& seen = m_reachedSeen[step.a];
            if (shows == seen) {
                ShellChapters* chapters = PublishedChapters();
                return fail(step, "chapter " + std::to_string(step.a) + " not shown since the last check, current " +
                                      std::to_string(chapters ? chapters->CurrentChapterId() : 0));
            }
            seen = shows;
            break;
        }
        case ScriptStep::kExpectShown:
            if ((m_frame.IsShown() ? 1 : 0) != step.a) {
                return fail(step, std::string("the window is ") + (m_frame.IsShown() ? "shown" : "hidden"));
            }
            break;
    }
    return 0;
}

int Program::Shutdown() {
    DebugTrace(1, "[SHUTDOWN] begins\n");
    SetMainWindowCalls({});
    m_splash.Close();
    // A missing "%s\APP\system.ini" is traced; the whole shut-down still
    // runs (modules stopped, logs closed, settings kept).
    if (!platform::IsRegularFile(platform::ResolveUnder(m_root, "APP\\system.ini"))) {
        DebugTrace(0, "[MAIN] %s has no APP\\system.ini\n", m_root.c_str());
    }
    if (m_screenSaverWasOn && !m_frame.IsHeadless()) SDL_EnableScreenSaver();
    int result = 1;
    if (m_startup) {
        // Joined in every case; one that overran its bound is a fault the
        // exit code reports.
        if (!m_startup->Stop(kStartupJoinMs)) result = 0;
    }
    StopProgramBanner();
    PublishChapters(nullptr);
    m_chapters.reset();
    if (ShellChapters* made = m_madeChapters.exchange(nullptr)) delete made;
    if (m_startup && !m_startup->Modules().StopAll(ModuleWaits{})) result = 0;
    ReleaseSceneHandlersByHook();
    ReleaseStartupFonts();
    CloseStartupImagePacks();
    if (m_host) {
        m_host->Release();
        m_host.reset();
    }
    if (m_texts) {
        m_texts->Release();
        m_texts.reset();
    }
    // The companion states of shut-down, then the last status; the link
    // goes after it.
    CompanionLink::Instance().SetReadyForDMB(1);
    BroadcastStatus(kStatusEnded, 0);
    m_link.Stop();
    MainQueue::Instance().SetWakeup(nullptr);
    ReleasePrepared();
    return result;
}

void Program::ReleasePrepared() {
    if (m_soundOpen) CloseProgramSound();
    m_soundOpen = false;
    CMgrHWControl::Instance().Terminate();
    SetPeriodicLinks(nullptr);
    if (m_settingsOpen) ShutdownSystemSettings();
    m_settingsOpen = false;
}

int Program::Run() {
    // Before the window system starts (which would put its own handlers
    // in), so that the end is asked for the same way from the first moment
    // on, also while a message box waits for its click.
    std::signal(SIGTERM, OnEndSignal);
    std::signal(SIGINT, OnEndSignal);
    const int prepared = Prepare();
    if (prepared >= 0) {
        ReleasePrepared();
        return prepared;
    }
    if (!m_options.recordFolder.empty()) {
        std::string error;
        if (!runrecord::Open(m_options.recordFolder, &error)) {
            std::fprintf(stderr, "navi: --record: %s\n", error.c_str());
            ReleasePrepared();
            return kExitUsage;
        }
    }
    CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    MainWindowSettings settings;
    settings.clientWidth = global.m_screenWidth > 0 ? global.m_screenWidth : 800;
    settings.clientHeight = global.m_screenHeight > 0 ? global.m_screenHeight : 480;
    settings.hideMode = StartsHidden(global.m_hideMode);
    settings.rotate = global.m_rotate;
    settings.voiceware = global.m_voiceware;

    std::vector<ScriptStep> steps;
    if (!m_options.scriptPath.empty()) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!platform::ReadWholeFile(m_options.scriptPath, bytes, &error) ||
            !ParseScript(std::string(bytes.begin(), bytes.end()), steps, &error)) {
            std::fprintf(stderr, "navi: script %s: %s\n", m_options.scriptPath.c_str(), error.c_str());
            ReleasePrepared();
            return kExitUsage;
        }
    } else if (!m_options.screenshotPath.empty()) {
        ScriptStep wait, shot, quit;
        wait.kind = ScriptStep::kWait;
        wait.a = m_options.screenshotAfterMs;
        shot.kind = ScriptStep::kScreenshot;
        shot.text = m_options.screenshotPath;
        quit.kind = ScriptStep::kQuit;
        steps = {wait, shot, quit};
    }

    if (m_options.headless) {
        auto capture = std::make_unique<CaptureSoundSink>();
        m_capture = capture.get();
        m_sound = std::move(capture);
    } else {
        m_sound = CreateSdlSoundSink();
    }
    DesktopFrame::Options frameOptions;
    frameOptions.headless = m_options.headless;
    frameOptions.messageBox = m_options.messageBox;
    frameOptions.endAsked = EndAsked;
    frameOptions.title = global.m_pcm ? "NAVI" : platform::Utf16ToUtf8(global.m_windowName[0] ? global.m_windowName : u"Navi");
    const int created = m_frame.Create(frameOptions, settings.clientWidth, settings.clientHeight);
    if (created != 1) {
        // Everything made so far goes again.
        m_sound.reset();
        ReleasePrepared();
        return kExitFrameRefused;
    }
    if (runrecord::IsOpen()) {
        m_drawTimer = std::make_unique<ScreenDrawTimer>(settings.clientWidth, settings.clientHeight);
        m_frame.SetPresentObserver([this](int32_t left, int32_t top, int32_t right, int32_t bottom) {
            RecordDrawn(m_drawTimer->Presented(left, top, right, bottom, SteadyUs()));
        });
    }

    MainWindowServices services;
    // The program's window on the link carries the main window's title;
    // without it the program runs on, alone.
    if (!m_link.Start(ProgramLinkFolder(m_options.ipcFolder), frameOptions.title)) {
        DebugTrace(0, "[MAIN] no window link: other programs cannot reach this one\n");
    }
    services.broadcastStatus = [](int code, int value) { BroadcastStatus(code, value); };
    services.remoteAction = [](int action, int chapter) { RemoteControlHandler::Instance().Do(chapter, action, 0); };
    services.enableRemote = [] { RemoteControlHandler::Instance().Enable(); };
    services.requestExit = [] {
        CompanionLink::Instance().RequestExit(CurrentLoopTime());
        AnnounceMapExit();
    };
    services.linkMessage = [](uint32_t message, uint64_t wParam, int64_t lParam) {
        return HandleLinkMessage(message, wParam, lParam);
    };
    services.timerJobs = [] {
        CompanionLink::Instance().CheckPendingExit(CurrentLoopTime());
        RunShellTimerJobs();
        AdBanner::Instance().OnTimer(CurrentLoopTime());
    };
    UseDevStepLog(services);
    services.playTouchVolume = [] { PlayTouchVolumeSound(); };
    services.volumeUp = [] { CMgrHWControl::Instance().VolumeUp(); };
    services.volumeDown = [] { CMgrHWControl::Instance().VolumeDown(); };
    services.closeSplash = [this] { m_splash.Close(); };
    services.showFrame = [this] { m_frame.Show(); };
    // The driving screens place and hide the window (the half-map and
    // hidden-map screens).
    SetMainWindowScreen(settings.clientWidth, settings.clientHeight);
    MainWindowCalls placeCalls;
    placeCalls.place = [this](const MainWindowPlacement& p) { m_frame.SetWindowArea(p.x, p.y, p.width, p.height); };
    placeCalls.show = [this](bool shown) {
        if (shown) m_frame.Show();
        else m_frame.Hide();
    };
    placeCalls.raise = [this] { m_frame.Raise(); };
    SetMainWindowCalls(std::move(placeCalls));
    services.destroyWindow = [this] { m_window->Proc(kWmDestroy, 0, 0); };
    m_window = std::make_unique<MainWindow>(settings, std::move(services));
    m_window->SetTransitionCheck([] { return CompanionLink::Instance().IsInTransition() == 1; });
    MainQueue::Instance().SetWakeup([this] { m_frame.Wake(); });
    CompanionLink::Instance().StartResponse(m_link.Handle());
    m_window->Dispatch(kWmCreate, 0, 0, Now32());

    const std::string uiFolder = Native(global.m_uiFolder);
    if (!settings.hideMode) {
        m_splash.Start(uiFolder, global.m_splash == 1, m_sound.get());
        // The splash shows in the frame until the first screen replaces it.
        m_frame.Show();
        PaintSplash();
    }

    // The advertisement banner below the screens, when the settings want one.
    StartProgramBanner(m_frame, uiFolder, Now32());

    m_host = std::make_unique<NvBoardManager>(uiFolder.c_str());
    int layout = 0, colour = 0;
    if (CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance()) {
        MgrLock hold(*ui->GetLock());
        UIStartStyleOf(ui->Record(), &layout, &colour);
    }
    if (!m_host->Start(&m_frame, settings.clientWidth, settings.clientHeight, settings.rotate, layout, colour)) {
        DebugTrace(0, "[MAIN] the UI of %s does not load\n", uiFolder.c_str());
    }

    StartupSteps steps2;
    steps2.setTraceLevel = [level = m_options.traceLevel] { SetDebugTraceLevel(level); };
    steps2.loadTexts = [this, uiFolder] {
        m_texts = std::make_unique<MgrText>();
        return m_texts->Init(platform::Utf8ToUtf16(uiFolder).c_str(), 0) == 1;
    };
    const std::string rootFolder = Native(global.m_rootFolder).empty() ? m_root : Native(global.m_rootFolder);
    steps2.openImagePacks = [rootFolder] { return OpenStartupImagePacks(rootFolder); };
    steps2.initSceneHandlers = [] { return InitSceneHandlersByHook() != 0; };
    steps2.resumeSavedRoute = [] {
        if (ResumeSavedRoute(ProgramSavedRouteServices()) == ResumeOutcome::kResumed) ReturnResumedRouteRequest();
    };
    steps2.loadFonts = [] { LoadStartupFonts(); };
    ProgramModuleConfig modules;
    modules.dataRoot = Native(global.m_rootFolder);
    if (modules.dataRoot.empty()) modules.dataRoot = m_root;
    modules.clientWidth = settings.clientWidth;
    modules.clientHeight = settings.clientHeight;
    modules.tpeg = global.m_tpeg;
    modules.hil = global.m_hil;
    // The traffic receiver's socket lies in the --ipc folder like the
    // window link's; without one, in the receiver's default folder.
    modules.runtimeFolder = m_options.ipcFolder;
    modules.gpsReplayLog = ConfiguredGpsReplayLog(modules.dataRoot);
    ConfigureGpsPortFolder(modules.dataRoot);
    m_replay.Configure(modules.gpsReplayLog, m_scriptClock);
    steps2.addModules = [modules](EngineModules& list) { AddProgramModules(list, modules); };
    steps2.createChapters = [this] {
        if (!g_chapterMaker) {
            DebugTrace(0, "[STARTUP] no chapters in this build\n");
            return;
        }
        std::unique_ptr<ShellChapters> chapters = g_chapterMaker();
        if (!chapters) return;
        ShellChapters* raw = chapters.release();
        m_madeChapters.store(raw, std::memory_order_release);
        PublishChapters(raw);
        MainQueue::Instance().Post({kWmChapterEvent, kChapterEventStart, 0});
        MainQueue::Instance().Post({kWmShellSetTimer, kUpdateTimerId, kUpdateTimerMs});
    };
    steps2.reportFailure = [](const StartupFailure&) { MainQueue::Instance().Post({kWmShellStartupFailed, 0, 0}); };
    ModuleWaits waits;
    waits.readyMs = m_options.moduleWaitMs;
    m_startup = std::make_unique<StartupThread>(std::move(steps2), waits);
    m_startup->Start();

    if (!m_frame.IsHeadless()) {
        m_screenSaverWasOn = SDL_IsScreenSaverEnabled() == SDL_TRUE;
        SDL_DisableScreenSaver();
    }

    int exitCode = 0;
    NvSetMessageSource(this);
    if (m_scripted) {
        m_steps = std::move(steps);
        exitCode = RunScript();
        if (!m_window->QuitPosted()) m_window->Dispatch(kWmChapterEvent, kChapterEventExit, 0, Now32());
    } else {
        RunRealtime();
    }
    NvSetMessageSource(nullptr);
    const bool failed = m_startupFailed || (m_startup && m_startup->IsFinished() && m_startup->Result() == 0);
    const int stopped = Shutdown();
    if (exitCode == 0 && failed) exitCode = kExitStartupFailed;
    if (exitCode == 0 && !stopped) exitCode = kExitStartupFailed;
    DebugTrace(0, "[MAIN] ended with %d\n", exitCode);
    if (runrecord::IsOpen()) {
        if (m_drawTimer) RecordDrawn(m_drawTimer->Flush());
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        runrecord::Figures(std::move(m_tickUs), std::move(m_fixTickUs), usage.ru_maxrss);
        runrecord::Close(exitCode);
    }
    return exitCode;
}

}  // namespace

int RunNavi(const NaviOptions& options) {
    int code;
    {
        Program program(options);
        code = program.Run();
    }
    // A run that ended early (a refused frame, a bad script) closes its record here.
    if (runrecord::IsOpen()) runrecord::Close(code);
    // The window system's helpers (its message bus among them) go too.
    SDL_Quit();
    return code;
}
