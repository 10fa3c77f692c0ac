/*
 * Carries window-style messages between processes over Unix datagram sockets in a per-user folder.
 * Each LinkWindow binds a socket file named by its eight-hex-digit handle, can publish a title as
 * an "@title" symlink to that file, and sends frames built by BuildLinkFrame. A frame is a fixed
 * header (magic, version, kind, message number, wParam, lParam, payload length) and a payload that
 * is empty for posts, raw bytes for copy data, or a NUL-terminated name for registered messages.
 * Registered numbers differ between processes, so they travel by name and are mapped back through
 * a mutex-guarded name table. LinkReceiver runs a thread that polls the window socket and a wake
 * pipe, parses each datagram, parks copy data in CopyDataMailbox under a ticket passed on as
 * lParam, and hands each message to the sink.
 */
#include "shell/window_link.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/debug_trace.h"
#include "platform/byte_cursor.h"
#include "platform/thread_util.h"

// ---------------------------------------------------------------------------
// Frame

std::vector<uint8_t> BuildLinkFrame(const LinkMessage& message) {
    // A registered message sends its name and message number 0. An empty or overlong name gives an
    // empty frame, which SendFrame refuses and counts as dropped.
    std::vector<uint8_t> payload;
    uint32_t number = message.message;
    if (message.kind == kLinkKindRegistered) {
        if (message.name.empty() || message.name.size() > kLinkMaxNameBytes) return {};
        payload.assign(message.name.begin(), message.name.end());
        payload.push_back(0);
        number = 0;
    } else if (message.kind == kLinkKindCopyData) {
        // Oversized copy data also gives an empty frame; posts carry no payload, so any data set
        // on a post is not sent.
        if (message.data.size() > kLinkMaxDataBytes) return {};
        payload = message.data;
    }
    // The field order here must match the reads in ParseLinkFrame exactly.
    platform::ByteWriter w;
    w.U32(kLinkMagic);
    w.U16(kLinkVersion);
    w.U16(message.kind);
    w.U32(number);
    w.U64(message.wParam);
    w.I64(message.lParam);
    w.U32(static_cast<uint32_t>(payload.size()));
    w.Bytes(payload.data(), payload.size());
    return std::move(w.Data());
}

static bool IsNameByte(uint8_t c) { return c >= 0x21 && c <= 0x7E; }

int ParseLinkFrame(const uint8_t* bytes, size_t size, LinkMessage* out) {
    // The full header must be present before reading; r.Ok() below then confirms that no read ran
    // past the end.
    if (size < kLinkHeaderBytes || bytes == nullptr) return kLinkFrameShort;
    platform::ByteReader r(bytes, size);
    if (r.U32() != kLinkMagic) return kLinkFrameBadMagic;
    if (r.U16() != kLinkVersion) return kLinkFrameBadVersion;
    const uint16_t kind = r.U16();
    const uint32_t message = r.U32();
    const uint64_t wParam = r.U64();
    const int64_t lParam = r.I64();
    const uint32_t length = r.U32();
    if (!r.Ok()) return kLinkFrameShort;
    // The declared length must equal exactly the bytes left, so trailing bytes or a cut payload
    // are refused.
    if (length > kLinkMaxDataBytes || length != r.Remaining()) return kLinkFrameBadLength;
    const uint8_t* data = r.Span(length);
    // out is filled before the per-kind checks, so after an error return it may hold fields of the
    // refused frame.
    out->kind = kind;
    out->message = message;
    out->wParam = wParam;
    out->lParam = lParam;
    out->name.clear();
    out->data.clear();
    switch (kind) {
    case kLinkKindPost:
        // A post that carries any payload is refused.
        if (length != 0) return kLinkFrameBadLength;
        // Copy data comes only as kind 2: the main thread reads the lParam
        // of WM_COPYDATA as a mailbox ticket.
        if (IsRegisteredMessageNumber(message) || message == kMsgCopyData) return kLinkFrameBadMessage;
        return kLinkFrameOk;
    case kLinkKindCopyData:
        if (message != kMsgCopyData) return kLinkFrameBadMessage;
        out->data.assign(data, data + length);
        return kLinkFrameOk;
    case kLinkKindRegistered: {
        if (message != 0) return kLinkFrameBadMessage;
        // The name and exactly one terminator.
        if (length < 2 || length - 1 > kLinkMaxNameBytes || data[length - 1] != 0) return kLinkFrameBadName;
        // Only visible ASCII 0x21..0x7E is allowed, so names have no spaces or control bytes;
        // RegisterLinkMessage applies the same rule.
        for (uint32_t i = 0; i + 1 < length; ++i) {
            if (!IsNameByte(data[i])) return kLinkFrameBadName;
        }
        out->name.assign(reinterpret_cast<const char*>(data), length - 1);
        return kLinkFrameOk;
    }
    default:
        return kLinkFrameBadKind;
    }
}

const char* LinkFrameError(int code) {
    switch (code) {
    case kLinkFrameOk: return "ok";
    case kLinkFrameShort: return "short frame";
    case kLinkFrameBadMagic: return "wrong magic";
    case kLinkFrameBadVersion: return "wrong version";
    case kLinkFrameBadKind: return "unknown kind";
    case kLinkFrameBadLength: return "length does not match";
    case kLinkFrameBadName: return "bad registered name";
    case kLinkFrameBadMessage: return "message does not fit its kind";
    case kLinkFrameOversized: return "oversized";
    default: return "refused";
    }
}

// ---------------------------------------------------------------------------
// Registered messages

namespace {

// Names are only ever appended, never removed, so a number keeps its name for the life of the
// process.
struct RegisteredNames {
    std::mutex mutex;
    std::vector<std::string> names;  // index = number - kRegisteredMessageFirst

    RegisteredNames() {
        // Fixed order: the numbers of the program's own names never change.
        for (const char* name :
             {kRegPowerWakeup, kRegMapExit, kRegStatus, kRegCommand, kRegRmcZoomIn, kRegRmcZoomOut,
              kRegRmcMapMove, kRegRmcCurPos, kRegRmcSr, kRegRmcOffice, kRegRmcGuideEnd, kRegRmcSel,
              kRegRmcRegPos, kRegRmcHome, kRegRmcUp, kRegRmcInfo, kRegRmcReroute, kRegRmcDown, kRegRmcMenu,
              kRegRmcMapView, kRegRmcOilInfo}) {
            names.emplace_back(name);
        }
    }
};

// Built on first use, so registrations made during static initialisation still find the table.
RegisteredNames& Names() {
    static RegisteredNames names;
    return names;
}

}  // namespace

uint32_t RegisterLinkMessage(std::string_view name) {
    // An empty, overlong or non-visible-ASCII name gets 0, which no registered message uses.
    if (name.empty() || name.size() > kLinkMaxNameBytes) return 0;
    for (char c : name) {
        if (!IsNameByte(static_cast<uint8_t>(c))) return 0;
    }
    RegisteredNames& table = Names();
    std::lock_guard<std::mutex> lock(table.mutex);
    // A known name returns its existing number, so registering it again uses up no numbers.
    for (size_t i = 0; i < table.names.size(); ++i) {
        if (table.names[i] == name) return kRegisteredMessageFirst + static_cast<uint32_t>(i);
    }
    // Once the table holds last - first + 1 names, new names get 0, and the receiver drops frames
    // carrying them.
    if (table.names.size() > kRegisteredMessageLast - kRegisteredMessageFirst) return 0;
    table.names.emplace_back(name);
    return kRegisteredMessageFirst + static_cast<uint32_t>(table.names.size() - 1);
}

std::string RegisteredLinkMessageName(uint32_t message) {
    // A number in the range but not yet assigned gives an empty name.
    if (!IsRegisteredMessageNumber(message)) return {};
    RegisteredNames& table = Names();
    std::lock_guard<std::mutex> lock(table.mutex);
    const size_t index = message - kRegisteredMessageFirst;
    return index < table.names.size() ? table.names[index] : std::string();
}

// ---------------------------------------------------------------------------
// Windows

std::string DefaultLinkFolder() {
    // XDG_RUNTIME_DIR is used when it is set and non-empty; otherwise the folder goes under /tmp
    // with the user id appended, so each user has a separate folder.
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (dir && *dir) return std::string(dir) + "/" + kLinkFolderName;
    return "/tmp/" + std::string(kLinkFolderName) + "-" + std::to_string(::getuid());
}

std::string LinkWindow::SocketPath(const std::string& folder, uint32_t handle) {
    char name[16];
    // Eight lowercase zero-padded hex digits, the exact form ParseHandleName accepts.
    std::snprintf(name, sizeof name, "%08x", handle);
    return folder + "/" + name;
}

static bool ParseHandleName(const char* name, uint32_t* handle) {
    // Only exactly eight lowercase hex digits with a nonzero value name a window, so ".", "..",
    // "@title" links and their temporary names are all skipped.
    if (std::strlen(name) != 8) return false;
    uint32_t value = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = name[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
        else return false;
        value = value << 4 | digit;
    }
    if (value == 0) return false;
    *handle = value;
    return true;
}

static bool MakeAddress(const std::string& path, sockaddr_un* addr) {
    // The path and its terminator must fit in sun_path; a longer path fails rather than being cut
    // short.
    if (path.size() >= sizeof addr->sun_path) return false;
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

static bool MakePrivateFolder(const std::string& folder) {
    // A runtime folder named on the command line may not exist yet.
    const size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        std::error_code ec;
        std::filesystem::create_directories(folder.substr(0, slash), ec);
    }
    // An existing folder is accepted, but lstat then requires a real directory (not a symlink)
    // owned by this user, and its mode is forced to 0700.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return false;
    return true;
}

LinkWindow::~LinkWindow() { Close(); }

int LinkWindow::Open(const std::string& folder, const std::string& title) {
    // Already open: returns 1 and keeps the current socket, ignoring the folder and title given
    // here.
    if (m_fd >= 0) return 1;
    if (!MakePrivateFolder(folder)) {
        DebugTrace(0, "[LINK] cannot use the window folder %s\n", folder.c_str());
        return 0;
    }
    // The title becomes part of a file name, so it cannot contain a slash.
    if (title.find('/') != std::string::npos) return 0;
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return 0;
    // A handle: the process id and a running number. A socket file left by
    // a dead process of the same id is taken over.
    static std::atomic<uint32_t> s_sequence{0};
    for (int attempt = 0; attempt < 64; ++attempt) {
        // The handle is the pid shifted left 6 bits plus a 6-bit sequence, kept to 31 bits; pid
        // 1000 with sequence 3 gives 64003, file "0000fa03". The 64 attempts cover each sequence
        // value once.
        const uint32_t seq = s_sequence.fetch_add(1) & 0x3F;
        const uint32_t handle = (static_cast<uint32_t>(::getpid()) << 6 | seq) & 0x7FFFFFFFu;
        if (handle == 0) continue;
        const std::string path = SocketPath(folder, handle);
        sockaddr_un addr{};
        if (!MakeAddress(path, &addr)) break;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            m_fd = fd;
            m_handle = handle;
            m_folder = folder;
            break;
        }
        if (errno == EADDRINUSE) {
            // In use by a live window of this process, or stale: probe it.
            const int probe = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            const bool live = probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
            if (probe >= 0) ::close(probe);
            if (!live) {
                ::unlink(path.c_str());
                s_sequence.fetch_sub(1);
            }
            continue;
        }
        // Any other bind error, or a path too long for the address, ends the attempts.
        break;
    }
    if (m_fd < 0) {
        ::close(fd);
        DebugTrace(0, "[LINK] cannot bind a window socket in %s\n", folder.c_str());
        return 0;
    }
    // The "@title" symlink points to the bare hex handle name, relative to the folder.
    if (!title.empty()) {
        const std::string link = folder + "/@" + title;
        char target[16];
        std::snprintf(target, sizeof target, "%08x", m_handle);
        // Replace through a temporary name so that the link is never missing.
        const std::string temp = link + ".tmp" + std::to_string(m_handle);
        ::unlink(temp.c_str());
        // rename replaces an existing link in one step, so a window already holding this title
        // loses it to this one. When naming fails, the window still opens untitled and 1 is
        // returned.
        if (::symlink(target, temp.c_str()) == 0 && ::rename(temp.c_str(), link.c_str()) == 0) {
            m_title = title;
        } else {
            ::unlink(temp.c_str());
            DebugTrace(0, "[LINK] cannot name the window %s\n", title.c_str());
        }
    }
    return 1;
}

void LinkWindow::Close() {
    if (m_fd < 0) return;
    // The title link is removed only while it still points at this window, so a newer window that
    // took the title keeps it.
    if (!m_title.empty() && FindWindow(m_folder, m_title) == m_handle) {
        ::unlink((m_folder + "/@" + m_title).c_str());
    }
    ::unlink(SocketPath(m_folder, m_handle).c_str());
    ::close(m_fd);
    m_fd = -1;
    m_handle = 0;
    m_title.clear();
}

uint32_t LinkWindow::FindWindow(const std::string& folder, const std::string& title) {
    if (title.empty() || title.find('/') != std::string::npos) return 0;
    char target[64];
    // readlink does not add a terminator, so one byte is kept free for the 0 written below.
    const ssize_t n = ::readlink((folder + "/@" + title).c_str(), target, sizeof target - 1);
    if (n <= 0) return 0;
    target[n] = 0;
    uint32_t handle = 0;
    if (!ParseHandleName(target, &handle)) return 0;
    struct stat st{};
    // The handle must still name a socket file, so a link left by a closed window gives 0.
    if (::lstat(SocketPath(folder, handle).c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return 0;
    return handle;
}

std::vector<uint32_t> LinkWindow::ListWindows(const std::string& folder) {
    std::vector<uint32_t> handles;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return handles;
    // readdir returns entries in no set order; the sort below gives callers ascending handles.
    while (const dirent* entry = ::readdir(dir)) {
        uint32_t handle = 0;
        if (!ParseHandleName(entry->d_name, &handle)) continue;
        struct stat st{};
        if (::lstat((folder + "/" + entry->d_name).c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        handles.push_back(handle);
    }
    ::closedir(dir);
    std::sort(handles.begin(), handles.end());
    return handles;
}

int LinkWindow::SendFrame(uint32_t target, const std::vector<uint8_t>& frame, bool quiet) {
    // These refusals count as dropped, including an empty frame from BuildLinkFrame.
    if (m_fd < 0 || frame.empty() || target == 0) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    sockaddr_un addr{};
    if (!MakeAddress(SocketPath(m_folder, target), &addr)) return 0;
    ssize_t sent;
    // Retried only when interrupted by a signal; with MSG_DONTWAIT a full receiver queue fails at
    // once with EAGAIN instead of blocking.
    do {
        sent = ::sendto(m_fd, frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (sent < 0 && errno == EINTR);
    // Only a complete send counts as sent.
    if (sent == static_cast<ssize_t>(frame.size())) {
        m_sent.fetch_add(1, std::memory_order_relaxed);
        return 1;
    }
    m_dropped.fetch_add(1, std::memory_order_relaxed);
    if (!quiet) {
        const int err = errno;
        DebugTrace(1, "[LINK] message to %08x dropped: %s\n", target,
                   err == EAGAIN ? "its queue is full" : std::strerror(err));
    }
    return 0;
}

int LinkWindow::SendMessage(uint32_t target, const LinkMessage& message) {
    return SendFrame(target, BuildLinkFrame(message), false);
}

// A number in the registered range travels by name. An unassigned number gives an empty name, so
// the frame is empty and the send counts as dropped.
static LinkMessage PostedMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    LinkMessage m;
    m.wParam = wParam;
    m.lParam = lParam;
    if (IsRegisteredMessageNumber(message)) {
        m.kind = kLinkKindRegistered;
        m.name = RegisteredLinkMessageName(message);
    } else {
        m.kind = kLinkKindPost;
        m.message = message;
    }
    return m;
}

int LinkWindow::Post(uint32_t target, uint32_t message, uint64_t wParam, int64_t lParam) {
    return SendMessage(target, PostedMessage(message, wParam, lParam));
}

// dwData travels in lParam; the receiver keeps it in the mailbox block and passes a ticket on as
// lParam instead.
int LinkWindow::CopyData(uint32_t target, uint64_t wParam, int64_t dwData, const void* data, size_t size) {
    LinkMessage m;
    m.kind = kLinkKindCopyData;
    m.message = kMsgCopyData;
    m.wParam = wParam;
    m.lParam = dwData;
    // Checked before the copy, so oversized data is never copied.
    if (size > kLinkMaxDataBytes) {
        DebugTrace(1, "[LINK] copy data of %zu bytes not sent\n", size);
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    if (size) m.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return SendMessage(target, m);
}

int LinkWindow::Broadcast(uint32_t message, uint64_t wParam, int64_t lParam) {
    // The frame is built once and reused for every window listed, this window's own socket
    // included.
    const std::vector<uint8_t> frame = BuildLinkFrame(PostedMessage(message, wParam, lParam));
    int reached = 0;
    for (uint32_t handle : ListWindows(m_folder)) {
        // A window that is gone or full is not worth a line per broadcast.
        reached += SendFrame(handle, frame, true);
    }
    return reached;
}

// ---------------------------------------------------------------------------
// Mailbox

CopyDataMailbox& CopyDataMailbox::Instance() {
    static CopyDataMailbox mailbox;
    return mailbox;
}

// Returns 0 when kCopyDataMailboxSlots blocks are already waiting. If the counter ever reaches
// zero or below, it restarts at 1.
int64_t CopyDataMailbox::Put(CopyDataBlock block) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_blocks.size() >= kCopyDataMailboxSlots) return 0;
    const int64_t ticket = m_nextTicket++;
    if (m_nextTicket <= 0) m_nextTicket = 1;
    m_blocks.emplace_back(ticket, std::move(block));
    return ticket;
}

// Linear search; taking a block removes it, so each ticket works only once.
int CopyDataMailbox::Take(int64_t ticket, CopyDataBlock* out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
        if (it->first != ticket) continue;
        if (out) *out = std::move(it->second);
        m_blocks.erase(it);
        return 1;
    }
    return 0;
}

// Discards a block nobody will take.
void CopyDataMailbox::Drop(int64_t ticket) { Take(ticket, nullptr); }

size_t CopyDataMailbox::Waiting() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blocks.size();
}

// ---------------------------------------------------------------------------
// Receive thread

int LinkReceiver::Deliver(const uint8_t* bytes, size_t size, const Sink& sink, const Filter& filter) {
    LinkMessage m;
    // A parse error code is returned as is after the log line.
    const int rc = ParseLinkFrame(bytes, size, &m);
    if (rc != kLinkFrameOk) {
        DebugTrace(1, "[LINK] datagram of %zu bytes dropped: %s\n", size, LinkFrameError(rc));
        return rc;
    }
    // A filter returning true swallows the message: 0 is returned, nothing is queued, and Run does
    // not count it as rejected.
    if (filter && filter(m)) return 0;
    uint32_t message = m.message;
    int64_t lParam = m.lParam;
    int64_t ticket = 0;
    if (m.kind == kLinkKindRegistered) {
        // The sender's name becomes this process's number, and is registered here the first time
        // it is seen.
        message = RegisterLinkMessage(m.name);
        if (message == 0) {
            DebugTrace(1, "[LINK] registered message %s dropped: no number left\n", m.name.c_str());
            return kLinkDeliverRefused;
        }
    } else if (m.kind == kLinkKindCopyData) {
        // The block keeps the sender's dwData; the main thread claims it with the ticket it
        // receives as lParam.
        ticket = CopyDataMailbox::Instance().Put(CopyDataBlock{m.lParam, std::move(m.data)});
        if (ticket == 0) {
            DebugTrace(1, "[LINK] copy data %llu dropped: too many waiting\n",
                       static_cast<unsigned long long>(m.wParam));
            return kLinkDeliverRefused;
        }
        lParam = ticket;
    }
    // When the sink is unset or refuses, the parked block is dropped so unclaimed data does not
    // fill the mailbox.
    if (!sink || !sink(message, m.wParam, lParam)) {
        if (ticket) CopyDataMailbox::Instance().Drop(ticket);
        DebugTrace(1, "[LINK] message %u dropped: the main queue refused it\n", message);
        return kLinkDeliverRefused;
    }
    return 1;
}

int LinkReceiver::Start(LinkWindow& window, Sink sink, Filter filter) {
    // Refuses when the window is closed or a receive thread already runs; the window must stay
    // open until Stop, because the thread reads its descriptor.
    if (!window.IsOpen() || m_thread.joinable()) return 0;
    // The wake pipe lets Stop end the poll at once instead of waiting out its one-second timeout.
    if (::pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return 0;
    m_window = &window;
    m_sink = std::move(sink);
    m_filter = std::move(filter);
    m_stop.store(false);
    // The thread starts last, after every member it reads has been set.
    m_thread = std::thread([this] { Run(); });
    return 1;
}

void LinkReceiver::Stop() {
    if (!m_thread.joinable()) return;
    // The flag is set before the wake byte is written, so the thread sees it whichever one wakes
    // it first.
    m_stop.store(true);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakePipe[1], &byte, 1);
    m_thread.join();
    ::close(m_wakePipe[0]);
    ::close(m_wakePipe[1]);
    // Marked closed so a later Start creates a fresh pipe.
    m_wakePipe[0] = m_wakePipe[1] = -1;
}

void LinkReceiver::Run() {
    platform::SetCurrentThreadName("WINDOWLINK");
    // One buffer, reused for every datagram.
    std::vector<uint8_t> buffer(kLinkMaxFrameBytes + 1);
    while (!m_stop.load()) {
        pollfd fds[2] = {{m_window->Fd(), POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        // The one-second timeout lets m_stop be seen even without a wake byte.
        const int ready = ::poll(fds, 2, 1000);
        if (ready <= 0) continue;
        // A wake byte ends the thread even when datagrams are still waiting.
        if (fds[1].revents) break;
        // Everything that is there, then back to the poll.
        for (;;) {
            // Reads until recv fails, which on this nonblocking call includes an empty queue.
            const ssize_t n = ::recv(m_window->Fd(), buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
            // Any error, an interruption included, ends this drain and returns to the poll.
            if (n < 0) break;
            // MSG_TRUNC gives the datagram's real size: one larger than the
            // largest frame is refused as oversized, with that size.
            const size_t size = static_cast<size_t>(n);
            if (size > kLinkMaxFrameBytes) {
                DebugTrace(1, "[LINK] datagram of %zu bytes dropped: %s\n", size, LinkFrameError(kLinkFrameOversized));
                m_rejected.fetch_add(1, std::memory_order_relaxed);
            } else if (Deliver(buffer.data(), size, m_sink, m_filter) < 0) {
                m_rejected.fetch_add(1, std::memory_order_relaxed);
            }
            // Counted once handed on: a reader of the count finds the
            // message in the sink.
            m_received.fetch_add(1, std::memory_order_release);
            // Checked after each datagram, so a stop during a long backlog is honoured without
            // reading the rest.
            if (m_stop.load()) break;
        }
    }
}
