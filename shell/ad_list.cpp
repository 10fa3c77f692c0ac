/*
 * Builds and serves the banner's advertisement list. AdListManager scans the UI folder for
 * pictures on the main thread, then may start a worker that fetches the server's list with
 * AdHttpGet, cuts it into lines with AdListParser as the bytes arrive, and downloads each named
 * picture into the cache folder. The worker writes only into its own shared Download record; the
 * main thread takes the result over in Poll, guarded by resultMutex and the resultReady flag.
 * GetNextAd then cycles through the entries, rescanning the folder when the list runs out or a
 * local file has vanished.
 */
#include "shell/ad_list.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace {

constexpr size_t kMaxLineChars = kAdEntryChars - 1;   // 259
// The list's body may be at most 64 KiB and each picture at most 2 MiB before the fetch counts as
// failed.
constexpr size_t kListBytes = 64 * 1024;
constexpr size_t kPictureBytes = 2 * 1024 * 1024;
// The longest wait for a worker to end before it is detached.
constexpr uint32_t kWorkerStopMs = 5000;

bool IsNameChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
           c == u'_' || c == u'-';
}

bool IsHostChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

// A socket connected to host:port within timeoutMs, or -1.
int Connect(const std::string& host, int port, int timeoutMs) {
    // Any address family the name resolves to is tried, in the order getaddrinfo returns them.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return -1;
    int fd = -1;
    // The loop stops at the first address that connects. The socket stays non-blocking, so every
    // later send and recv waits on poll first.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            bool ok = false;
            if (errno == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                int error = 0;
                socklen_t len = sizeof error;
                // A non-blocking connect is done only once the socket turns writable within the
                // time-out and SO_ERROR reports no error.
                ok = ::poll(&p, 1, timeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 &&
                     error == 0;
            }
            if (!ok) {
                ::close(fd);
                fd = -1;
            }
        }
    }
    freeaddrinfo(found);
    return fd;
}

bool SendAll(int fd, const std::string& data, int timeoutMs) {
    size_t sent = 0;
    while (sent < data.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, timeoutMs) != 1) return false;
        // MSG_NOSIGNAL makes a peer that closed the connection show up as an error from send, not
        // as SIGPIPE. A partial send loops for the rest.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::string SafeCacheName(int index, const std::u16string& line) {
    const size_t slash = line.find_last_of(u'/');
    const std::u16string last = slash == std::u16string::npos ? line : line.substr(slash + 1);
    std::string name = std::to_string(index) + "_";
    for (char16_t c : last) name.push_back(IsNameChar(c) ? static_cast<char>(c) : '_');
    return name;
}

}  // namespace

int AdKindOfName(std::u16string_view name) {
    // Names shorter than four characters have no ending. A mixed-case ending such as ".Jpg" also
    // gives -1.
    if (name.size() < 4) return -1;
    const std::u16string_view end = name.substr(name.size() - 4);
    if (end == u".swf" || end == u".SWF") return kAdMovie;
    if (end == u".jpg" || end == u".JPG") return kAdJpeg;
    if (end == u".gif" || end == u".GIF") return kAdGif;
    return -1;
}

bool IsAllowedAdLine(std::u16string_view line) {
    if (line.empty() || line.size() > kMaxLineChars) return false;
    constexpr std::u16string_view kHttp = u"http://";
    if (line.substr(0, kHttp.size()) == kHttp) {
        // The host and port go into the request as they are: they must be
        // one. The path may hold anything (it is escaped on the request).
        const std::u16string_view rest = line.substr(kHttp.size());
        const size_t slash = rest.find(u'/');
        if (slash == std::u16string_view::npos || slash == 0) return false;
        std::u16string_view host = rest.substr(0, slash);
        const size_t colon = host.find(u':');
        if (colon != std::u16string_view::npos) {
            const std::u16string_view port = host.substr(colon + 1);
            // The port must be 1 to 5 digits and nothing else.
            if (port.empty() || port.size() > 5) return false;
            for (char16_t c : port)
                if (c < u'0' || c > u'9') return false;
            host = host.substr(0, colon);
        }
        return !host.empty() && std::all_of(host.begin(), host.end(), IsHostChar);
    }
    // Another kind of address cannot be fetched.
    if (line.find(u"://") != std::u16string_view::npos) return false;
    // A path stays under the server's folder: not from the top, not on a
    // drive, no step up.
    if (line.front() == u'/' || line.front() == u'\\') return false;
    if (line.size() >= 2 && line[1] == u':' &&
        ((line[0] >= u'a' && line[0] <= u'z') || (line[0] >= u'A' && line[0] <= u'Z')))
        return false;
    size_t start = 0;
    // Each step between '/' or '\' is checked, the last one included: "pics/../x.jpg" is refused,
    // while "pics/..x.jpg" passes.
    while (start <= line.size()) {
        const size_t end = std::min(line.find_first_of(u"/\\", start), line.size());
        if (line.substr(start, end - start) == u"..") return false;
        start = end + 1;
    }
    return true;
}

std::string AdRequestPath(std::string_view utf8Path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : utf8Path) {
        const auto c = static_cast<unsigned char>(ch);
        // Kept: letters, digits and the marks a path, a query or an escape
        // uses; everything else (blanks, controls, the bytes of Korean
        // letters) as %XX.
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::strchr("-._~!$&'()*+,;=:@/%?", c) != nullptr;
        // strchr also finds the terminator when given byte 0, so that byte is tested apart and
        // escaped as %00.
        if (kept && c != 0) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // A byte is written as two upper-case hex digits: a blank (0x20) becomes "%20" and
            // byte 0xB0 becomes "%B0".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// ---------------------------------------------------------------- parser

void AdListParser::TakeLine(std::string_view line, std::vector<AdListLine>& out, size_t room) {
    // Lines beyond room are dropped, so at most room lines are ever taken.
    if (out.size() >= room || line.empty() || line.front() == '=' || line.front() == '#') return;
    std::u16string text;
    // The list is in CP949; a line that does not decode is skipped.
    if (!platform::Cp949ToUtf16(line, text)) return;
    const int kind = AdKindOfName(text);
    if (kind < 0 || !IsAllowedAdLine(text)) return;
    out.push_back({std::move(text), kind});
}

void AdListParser::Feed(const char* data, size_t size, std::vector<AdListLine>& out, size_t room) {
    std::string_view chunk(data, size);
    while (!chunk.empty()) {
        // A CR that ended the last chunk may pair with an LF that starts this one.
        if (!m_carry.empty() && m_carry.back() == '\r' && chunk.front() == '\n') {
            m_carry.pop_back();
            if (!m_overlong) TakeLine(m_carry, out, room);
            m_carry.clear();
            m_overlong = false;
            chunk.remove_prefix(1);
            continue;
        }
        const size_t end = chunk.find("\r\n");
        const std::string_view piece = chunk.substr(0, end);
        // A line longer than any taken one is dropped whole; only its length
        // is remembered.
        if (!m_overlong) {
            m_carry.append(piece);
            // CP949 uses at most two bytes per character, so a carry of more than 520 bytes cannot
            // decode to a line of 259 characters. It is dropped and not kept growing.
            if (m_carry.size() > 2 * kAdEntryChars) {
                m_overlong = true;
                m_carry.clear();
            }
        }
        if (end == std::string_view::npos) {
            // An overlong line keeps a trailing CR, so an LF at the start of the next chunk still
            // ends it.
            if (m_overlong && !piece.empty() && piece.back() == '\r') m_carry = "\r";
            return;
        }
        if (!m_overlong) TakeLine(m_carry, out, room);
        m_carry.clear();
        m_overlong = false;
        chunk.remove_prefix(end + 2);
    }
}

void AdListParser::Finish(std::vector<AdListLine>& out, size_t room) {
    if (!m_overlong) TakeLine(m_carry, out, room);
    m_carry.clear();
    m_overlong = false;
}

// ---------------------------------------------------------------- HTTP

bool AdHttpGet(const std::string& host, int port, const std::string& path, int timeoutMs, size_t maxBytes,
               std::string* body, const std::function<void(const char*, size_t)>* onChunk) {
    const int fd = Connect(host, port, timeoutMs);
    if (fd < 0) return false;
    // HTTP/1.0 with "Connection: close" lets the end of the body be the server closing the
    // connection (recv returning 0).
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + host + "\r\nUser-Agent: Navi\r\nConnection: close\r\n\r\n";
    bool ok = SendAll(fd, request, timeoutMs);
    std::string head;
    bool inBody = false;
    std::string out;
    char buffer[4096];
    while (ok) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1) {
            ok = false;
            break;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        std::string_view chunk(buffer, static_cast<size_t>(n));
        if (!inBody) {
            head.append(chunk);
            const size_t end = head.find("\r\n\r\n");
            if (end == std::string::npos) {
                // A header without its blank line in the first 16384 bytes fails the fetch.
                if (head.size() > 16384) ok = false;
                continue;
            }
            // "HTTP/1.x 200 ..."
            const size_t space = head.find(' ');
            // Only the three characters after the first space are checked, so "HTTP/1.1 200 OK"
            // passes and "HTTP/1.0 404" ends the loop.
            ok = space != std::string::npos && head.compare(space + 1, 3, "200") == 0;
            inBody = true;
            const std::string rest = head.substr(end + 4);
            if (ok && !rest.empty()) {
                if (onChunk) (*onChunk)(rest.data(), rest.size());
                out += rest;
            }
        } else {
            if (onChunk) (*onChunk)(chunk.data(), chunk.size());
            out.append(chunk);
        }
        // The check runs after each append, so the body may pass maxBytes by one chunk before the
        // fetch fails. On failure *body is left as it was.
        if (out.size() > maxBytes) ok = false;
    }
    ::close(fd);
    // A connection closed before the header ended is a failure too.
    if (!ok || !inBody) return false;
    if (body) *body = std::move(out);
    return true;
}

// ---------------------------------------------------------------- manager

AdListManager& AdListManager::Instance() {
    static AdListManager manager;
    return manager;
}

AdListManager::~AdListManager() { StopDownload(); }

void AdListManager::SetFolders(const std::string& uiFolder, const std::string& cacheFolder) {
    m_uiFolder = uiFolder;
    m_cacheFolder = cacheFolder;
}

void AdListManager::SetServer(const std::string& server) {
    m_host.clear();
    m_port = 80;
    // The last colon splits host and port: "ads.example:8080" gives port 8080. A port that is not
    // a number or lies outside 1..65535 clears the host, which leaves no server.
    const size_t colon = server.rfind(':');
    if (colon != std::string::npos) {
        m_host = server.substr(0, colon);
        m_port = std::atoi(server.c_str() + colon + 1);
        if (m_port <= 0 || m_port > 65535) m_host.clear();
    } else {
        m_host = server;
    }
}

std::vector<AdListManager::Entry> AdListManager::ScanLocal(size_t room) const {
    std::vector<Entry> out;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(m_uiFolder, ec), end; !ec && it != end; it.increment(ec)) {
        // Folders and empty files are skipped.
        if (!it->is_regular_file(ec) || it->file_size(ec) == 0) continue;
        files.push_back(it->path());
    }
    // Sorting by path keeps the local order the same on every scan.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        if (out.size() >= room) break;
        const int kind = AdKindOfName(platform::Utf8ToUtf16(file.filename().string()));
        if (kind != kAdJpeg && kind != kAdGif) continue;   // movies have no player here
        // A full path longer than a list line is skipped.
        if (file.string().size() > kMaxLineChars) continue;
        out.push_back({file.string(), kind, true});
    }
    return out;
}

void AdListManager::DownloadAdList() {
    m_entries = ScanLocal(kAdMaxEntries);
    m_localCount = static_cast<int>(m_entries.size());
    m_index = -1;
    m_loaded = 0;
    m_downloaded.clear();
    m_downloadedThisCreation = false;
    // With m_retry at zero, a failed earlier download keeps the local files as the whole list.
    if (DownloadFailed() && m_retry == 0) return;
    // No server, or twenty local pictures already, leaves no reason to fetch.
    if (m_host.empty() || m_entries.size() >= static_cast<size_t>(kAdMaxEntries)) return;
    StartDownload();
}

bool AdListManager::DownloadFailed() const {
    return m_download && m_download->failed.load(std::memory_order_acquire);
}

bool AdListManager::IsDownloading() const {
    return m_download && m_download->running.load(std::memory_order_acquire);
}

void AdListManager::StartDownload() {
    // A worker still running is kept. Otherwise its finished thread is joined first, since
    // assigning to a joinable std::thread would terminate the program.
    if (IsDownloading()) return;
    StopDownload();
    auto download = std::make_shared<Download>();
    download->host = m_host;
    download->port = m_port;
    download->timeoutMs = m_timeoutMs;
    download->cacheFolder = m_cacheFolder;
    m_download = download;
    m_attempts.fetch_add(1, std::memory_order_acq_rel);
    // The lambda holds its own shared_ptr, so the Download outlives m_download being reset or
    // replaced.
    m_worker = std::thread([download] {
        platform::SetCurrentThreadName("ADLIST");
        RunDownload(*download);
        download->running.store(false, std::memory_order_release);
        download->done.Set();
    });
}

void AdListManager::StopDownload() {
    if (!m_worker.joinable()) return;
    // The worker checks quit only between pictures, so a network step already under way runs to
    // its time-out first.
    m_download->quit.store(true, std::memory_order_release);
    if (m_download->done.Wait(kWorkerStopMs)) {
        m_worker.join();
    } else {
        // Every network step is bounded; a worker this late is left to end
        // on its own, with its own download: nothing of it is taken.
        DebugTrace(0, "[BANNER] the list download did not end in %u ms\n", kWorkerStopMs);
        m_worker.detach();
        m_download.reset();
    }
}

void AdListManager::Reset() {
    StopDownload();
    m_entries.clear();
    m_downloaded.clear();
    m_localCount = 0;
    m_index = -1;
    m_loaded = 0;
    // Dropping the old download also drops its failed flag, so the next DownloadAdList may fetch
    // the server's list again.
    m_download.reset();
    m_attempts.store(0, std::memory_order_release);
}

void AdListManager::RunDownload(Download& download) {
    const std::string& host = download.host;
    const int port = download.port;
    const size_t room = static_cast<size_t>(kAdMaxEntries);
    std::vector<AdListLine> lines;
    AdListParser parser;
    // The parser gets the body chunk by chunk as it arrives; the lines it took are used only when
    // the whole fetch succeeds.
    const std::function<void(const char*, size_t)> feed = [&](const char* data, size_t size) {
        parser.Feed(data, size, lines, room);
    };
    if (!AdHttpGet(host, port, kAdListPath, download.timeoutMs, kListBytes, nullptr, &feed)) {
        DebugTrace(1, "[BANNER] the list of %s:%d could not be fetched\n", host.c_str(), port);
        download.failed.store(true, std::memory_order_release);
        return;
    }
    parser.Finish(lines, room);
    std::vector<Entry> result;
    platform::MakeDirectories(download.cacheFolder);
    int index = 0;
    for (const AdListLine& line : lines) {
        // A stop leaves the pictures fetched so far as the result.
        if (download.quit.load(std::memory_order_acquire)) break;
        if (line.kind != kAdJpeg && line.kind != kAdGif) continue;   // no movie player
        std::string fetchHost = host, path;
        int fetchPort = port;
        const std::string text = platform::Utf16ToUtf8(line.text);
        if (text.rfind("http://", 0) == 0) {
            const std::string rest = text.substr(7);
            const size_t slash = rest.find('/');
            std::string authority = rest.substr(0, slash);
            path = AdRequestPath(rest.substr(slash));
            const size_t colon = authority.find(':');
            fetchPort = colon == std::string::npos ? 80 : std::atoi(authority.c_str() + colon + 1);
            fetchHost = authority.substr(0, colon);
        } else {
            // Any other line is a path under the list server's "/_ad/" folder on the same host and
            // port.
            path = AdRequestPath("/_ad/" + text);
        }
        std::string bytes;
        if (!AdHttpGet(fetchHost, fetchPort, path, download.timeoutMs, kPictureBytes, &bytes, nullptr) ||
            bytes.empty()) {
            DebugTrace(1, "[BANNER] %s could not be fetched\n", text.c_str());
            continue;
        }
        // The index grows only for fetched pictures, so the cache names run 0, 1, 2, … in order of
        // success.
        const std::string cached = download.cacheFolder + "/" + SafeCacheName(index++, line.text);
        if (!platform::AtomicReplaceFile(cached, bytes, nullptr)) continue;
        result.push_back({cached, line.kind, false});
    }
    DebugTrace(1, "[BANNER] %zu pictures from %s:%d\n", result.size(), host.c_str(), port);
    {
        std::lock_guard<std::mutex> lock(download.resultMutex);
        download.result = std::move(result);
    }
    // The flag is raised after the lock is released, so Poll never finds it set before the result
    // is in place.
    download.resultReady.store(true, std::memory_order_release);
}

bool AdListManager::Poll() {
    // exchange clears the flag, so each result is taken over once.
    if (!m_download || !m_download->resultReady.exchange(false, std::memory_order_acq_rel)) return false;
    {
        std::lock_guard<std::mutex> lock(m_download->resultMutex);
        m_downloaded = std::move(m_download->result);
        m_download->result.clear();
    }
    m_downloadedThisCreation = true;
    for (const Entry& e : m_downloaded) {
        // Downloaded entries fill only the room the local files left, up to twenty in all.
        if (m_entries.size() >= static_cast<size_t>(kAdMaxEntries)) break;
        m_entries.push_back(e);
    }
    // True whenever the download brought pictures, even when none fit into the list.
    return !m_downloaded.empty();
}

void AdListManager::Rescan() {
    std::vector<Entry> downloaded;
    for (const Entry& e : m_entries)
        if (!e.local) downloaded.push_back(e);
    // Downloaded entries are kept; local files fill the rest. With 5 downloaded, room is 15, and
    // the local files again come first.
    const size_t room = downloaded.size() >= static_cast<size_t>(kAdMaxEntries) ? 0 : kAdMaxEntries - downloaded.size();
    m_entries = ScanLocal(room);
    m_localCount = static_cast<int>(m_entries.size());
    m_entries.insert(m_entries.end(), downloaded.begin(), downloaded.end());
}

bool AdListManager::GetNextAd(std::string* path, int* kind) {
    if (kind) *kind = kAdNone;
    if (!m_entries.empty()) {
        // m_index starts at -1, so the first call gives entry 0.
        ++m_index;
    } else {
        Rescan();
        if (m_entries.empty()) return false;
        m_index = 0;
    }
    // Past the end the folder is scanned again and the cycle restarts at 0, so added or removed
    // local files are picked up once per round.
    if (m_index >= static_cast<int>(m_entries.size())) {
        Rescan();
        if (m_entries.empty()) return false;
        m_index = 0;
    }
    const Entry& e = m_entries[static_cast<size_t>(m_index)];
    if (e.local && !platform::FileExists(e.path)) {
        Rescan();
        if (m_entries.empty()) return false;
        m_index = 0;
    }
    // The entry is looked up again because Rescan replaces m_entries, and e may no longer point
    // into it.
    const Entry& chosen = m_entries[static_cast<size_t>(m_index)];
    if (path) *path = chosen.path;
    if (kind) *kind = chosen.kind;
    return true;
}

void AdListManager::KeepLoaded() {
    // Entries are loaded in list order, so the first m_loaded of them are the ones that loaded.
    // Example: 7 entries and 4 loaded keep entries 0–3.
    const size_t keep = static_cast<size_t>(std::max(0, m_loaded));
    if (m_entries.size() > keep) m_entries.resize(keep);
    m_localCount = std::min(m_localCount, static_cast<int>(keep));
    // An index past the cut list goes back to -1, so the next GetNextAd gives entry 0.
    if (m_index >= static_cast<int>(m_entries.size())) m_index = -1;
}
