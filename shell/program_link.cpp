/*
 * Runs the program's own link window. Start installs a shell adapter, opens the window and starts
 * a receive thread that posts each accepted message into the main queue, counting commands as they
 * go in. The main window later hands each dequeued message to HandleLinkMessage, which dispatches
 * commands and counts them, forwards the application manager's messages to the companion link and
 * handles the power wake-up. SendOwnCommand uses the queued-command count to wait for its own
 * command.
 */
#include "shell/program_link.h"

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "foundation/debug_trace.h"
#include "platform/byte_cursor.h"
#include "platform/codepage.h"
#include "shell/companion_link.h"
#include "shell/drive_service.h"
#include "shell/external_link.h"
#include "shell/hw_control.h"
#include "shell/main_queue.h"
#include "shell/main_window.h"
#include "shell/periodic_links.h"

// An empty runtime folder gives the default; otherwise "/run", for example, gives "/run/" followed
// by kLinkFolderName.
std::string ProgramLinkFolder(const std::string& runtimeFolder) {
    return runtimeFolder.empty() ? DefaultLinkFolder() : runtimeFolder + "/" + kLinkFolderName;
}

// Adapter through which external commands reach the chapters, the main queue, the drive service,
// the hardware control and the periodic links.
class ProgramLink::Shell : public ExternalShell {
public:
    bool HasChapterManager() override { return PublishedChapters() != nullptr; }
    int CurrentChapterId() override {
        ShellChapters* chapters = PublishedChapters();
        return chapters ? chapters->CurrentChapterId() : 0;
    }
    void PostMainMessage(uint32_t message, uint64_t wParam, int64_t lParam) override {
        MainQueue::Instance().Post({message, wParam, lParam});
    }
    void SetDuckEnabled(int on) override { CMgrDriveService::Instance().SetDuckEnabled(on); }
    void SetSoftwareMute(int on) override { CMgrHWControl::Instance().SetMuteFlag(on); }
    bool IsGuidanceActive() override { return GetPeriodicLinks().Guidance().running != 0; }
    // The external position is used only while the fix status is not 'A'; with a valid fix the GPS
    // keeps its own position.
    void UseAsLastPosition(int32_t x, int32_t y) override {
        if (GetPeriodicLinks().Fix().status != 'A') GetPeriodicLinks().SetCurrentPosition(x, y);
    }
};

ProgramLink::ProgramLink() : m_shell(std::make_unique<Shell>()) {}

ProgramLink::~ProgramLink() { Stop(); }

int ProgramLink::Start(const std::string& folder, const std::string& title) {
    // The shell is installed before the window opens and any message can be received.
    SetExternalShell(m_shell.get());
    if (!m_window.Open(folder, title)) return 0;
    const int started = m_receiver.Start(
        m_window,
        [this](uint32_t message, uint64_t wParam, int64_t lParam) {
            // A message the main queue refuses is reported as not taken and is not counted.
            if (!MainQueue::Instance().Post({message, wParam, lParam})) return false;
            // The count rises only after a successful post, and its release store pairs with the
            // acquire load in CommandsQueued.
            if (IsLinkCommand(message)) m_commandsQueued.fetch_add(1, std::memory_order_release);
            return true;
        },
        [](const LinkMessage& message) { return AppManagerStateCache::Instance().Filter(message); });
    // When the thread fails to start, the window is closed again and 0 is returned.
    if (!started) {
        m_window.Close();
        return 0;
    }
    SetExternalLinkWindow(&m_window);
    DebugTrace(1, "[LINK] window %08x \"%s\" in %s\n", m_window.Handle(), title.c_str(), folder.c_str());
    return 1;
}

void ProgramLink::Stop() {
    // The thread stops before the window closes, and the global link window is cleared only if it
    // still points at this one.
    m_receiver.Stop();
    if (GetExternalLinkWindow() == &m_window) SetExternalLinkWindow(nullptr);
    m_window.Close();
}

int ProgramLink::SendOwnCommand(int32_t code, const std::string& args, int waitMs) {
    if (!m_window.IsOpen()) return 0;
    std::istringstream in(args);
    std::string first;
    in >> first;
    // Counted are commands only: the program's own broadcasts come back to
    // its window too, and one of them read meanwhile is not this command.
    const uint64_t before = CommandsQueued();
    int sent = 0;
    auto utf16z = [](platform::ByteWriter& w, const std::string& utf8) {
        for (char16_t c : platform::Utf8ToUtf16(utf8)) w.U16(c);
        w.U16(0);
    };
    auto rest = [&in]() {
        std::string text;
        std::getline(in >> std::ws, text);
        return text;
    };
    // For copy data, the position block holds two doubles followed by a NUL-terminated UTF-16
    // name, and the other two forms hold only the UTF-16 text; dwData stays 0 except for result.
    if (first == "position" || first == "text" || first == "result") {
        platform::ByteWriter w;
        int64_t dwData = 0;
        if (first == "position") {
            double lon = 0, lat = 0;
            in >> lon >> lat;
            w.F64(lon);
            w.F64(lat);
            utf16z(w, rest());
        } else if (first == "result") {
            // The speech program's value goes in dwData, its text is the block.
            int32_t value = 0;
            in >> value;
            dwData = value;
            utf16z(w, rest());
        } else {
            utf16z(w, rest());
        }
        sent = m_window.CopyData(m_window.Handle(), static_cast<uint64_t>(code), dwData, w.Data().data(), w.Size());
    } else {
        // Any other first word is the value, parsed with base 0, so "0x1F" is 31 and a non-number
        // gives 0; the code goes in wParam.
        const int64_t value = first.empty() ? 0 : std::strtoll(first.c_str(), nullptr, 0);
        sent = m_window.Post(m_window.Handle(), RegisterLinkMessage(kRegCommand), static_cast<uint64_t>(code), value);
    }
    if (!sent) return 0;
    // The receive thread reads it soon; the wait is bounded.
    for (int waited = 0; CommandsQueued() == before; ++waited) {
        if (waited >= waitMs) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 1;
}

namespace {

std::atomic<uint64_t> g_commandsHandled{0};

}  // namespace

bool IsLinkCommand(uint32_t message) {
    return message == kMsgCopyData || message == RegisterLinkMessage(kRegCommand);
}

uint64_t HandledLinkCommands() { return g_commandsHandled.load(std::memory_order_acquire); }

// A command is counted after the dispatcher returns, so HandledLinkCommands moves only once the
// command has been carried out.
bool HandleLinkMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    if (IsLinkCommand(message)) {
        ExternalCommandDispatcher(message, wParam, lParam);
        g_commandsHandled.fetch_add(1, std::memory_order_release);
        return true;
    }
    switch (message) {
        case kAppMsgState:
        case kAppMsgStateAlt:
        case kAppMsgEndApp:
        case kAppMsgNothing:
        case kAppMsgShowApp:
        case kAppMsgEndPrep:
        case kAppMsgShowPrep:
        case kAppMsgEndAnswer: CompanionLink::Instance().OnCompanionMessage(message, wParam, lParam); return true;
        default: break;
    }
    if (message == RegisterLinkMessage(kRegPowerWakeup)) {
        DebugTrace(1, "[LINK] power wake-up %llu\n", static_cast<unsigned long long>(wParam));
        OnPowerWakeup();
        return true;
    }
    return false;
}
