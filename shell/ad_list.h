#pragma once
// The advertisement list of the banner: up to 20 pictures, the files of
// the UI folder first, then the ones a list on the advertisement server
// names. Movies (".swf") have no player on this system and are dropped when
// the list is built.
//
// The server's list is fetched once per banner creation on a worker thread
// with short time-outs (never on the main thread); the pictures it names are
// downloaded into a cache folder before they are listed, and the main
// thread takes the finished download over in Poll. A download that fails is
// not tried again.
//
// The list the server sends: lines separated by CR LF, headed by "PeloxWiz
// PC cf list ver. 1.0"; lines beginning with '=' or '#' are separators and
// comments; every other line names one advertisement, ending in ".swf",
// ".jpg" or ".gif" (all lower or all upper case). A line is a URL or a path
// as the list gives it, within 259 characters: an "http://" address (a
// host of letters, digits, '.' and '-', an optional port, then any path),
// or a path of a picture under the server's "/_ad/" folder (blanks, Korean
// letters and sub-folders included). A path that leaves that folder (from
// the top, on a drive or a ".." step) and an address of another kind are
// refused. The request escapes what a request line cannot carry.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/thread_util.h"

enum AdKind : int { kAdMovie = 0, kAdJpeg = 1, kAdGif = 2, kAdNone = 3 };

inline constexpr int kAdMaxEntries = 20;
inline constexpr size_t kAdEntryChars = 260;   // with the terminator
inline constexpr const char* kAdListPath = "/_ad/peloxpc_ad_list.html";

// The kind of a name by its last four characters (".swf"/".SWF" movie,
// ".jpg"/".JPG" JPEG, ".gif"/".GIF" GIF); -1 for any other ending.
int AdKindOfName(std::u16string_view name);
// A downloaded line in an allowed form (see above).
bool IsAllowedAdLine(std::u16string_view line);
// The path of a request as it goes on the wire: the bytes of a UTF-8 path
// with blanks, controls, non-ASCII bytes and the marks a path does not
// carry written as %XX ('/', '%' and the marks of a query kept).
std::string AdRequestPath(std::string_view utf8Path);

// One taken line of the server's list.
struct AdListLine {
    std::u16string text;
    int kind = kAdNone;
};

// Cuts the list's body into lines as it arrives: a line cut by the end of
// a chunk is carried over to the next. Each line is taken by the rules
// above while fewer than `room` are held in out.
class AdListParser {
public:
    void Feed(const char* data, size_t size, std::vector<AdListLine>& out, size_t room);
    // The last line when the body did not end with CR LF.
    void Finish(std::vector<AdListLine>& out, size_t room);

private:
    void TakeLine(std::string_view line, std::vector<AdListLine>& out, size_t room);
    std::string m_carry;
    bool m_overlong = false;   // the carried line already passed the longest line kept
};

// A plain HTTP/1.0 GET on a TCP connection, each step bounded by
// timeoutMs; the body in *body (at most maxBytes). The callback, when
// given, sees each received chunk of the body. False on any failure or a
// status other than 200.
bool AdHttpGet(const std::string& host, int port, const std::string& path, int timeoutMs, size_t maxBytes,
               std::string* body, const std::function<void(const char*, size_t)>* onChunk = nullptr);

class AdListManager {
public:
    struct Entry {
        std::string path;   // native path (a cached download for the server's pictures)
        int kind = kAdNone;
        bool local = false;
    };

    static AdListManager& Instance();
    AdListManager() = default;
    ~AdListManager();
    AdListManager(const AdListManager&) = delete;
    AdListManager& operator=(const AdListManager&) = delete;

    // The UI folder (native) and the cache folder of downloaded pictures.
    void SetFolders(const std::string& uiFolder, const std::string& cacheFolder);
    // The advertisement server ("ADSERVER": host, or host:port); empty:
    // none, the local files only.
    void SetServer(const std::string& server);
    // Time-out of each network step (ms).
    void SetNetworkTimeout(int ms) { m_timeoutMs = ms; }

    // Rebuilds the list: the local files now, and the server's list once
    // (on the worker) unless a download failed before.
    void DownloadAdList();
    // Main thread: takes a finished download into the list (after the local
    // files). True when the list changed.
    bool Poll();
    // The next entry, or false (kind 3) when there is none.
    bool GetNextAd(std::string* path, int* kind);
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    int GetLocalCount() const { return m_localCount; }
    const std::vector<Entry>& Entries() const { return m_entries; }
    void AddLoaded() { ++m_loaded; }
    int LoadedCount() const { return m_loaded; }
    // Cuts the list to the entries that loaded.
    void KeepLoaded();
    bool DownloadFailed() const;
    // Attempts to fetch the server's list in this process (tests).
    int DownloadAttempts() const { return m_attempts.load(std::memory_order_acquire); }
    bool IsDownloading() const;
    // Ends a running download (bounded) and forgets everything.
    void Reset();

private:
    // What one download shares with its worker thread. The worker holds it
    // too, so a download given up on at a stop writes only into its own.
    struct Download {
        std::string host;
        int port = 80;
        int timeoutMs = 0;
        std::string cacheFolder;
        std::atomic<bool> quit{false};
        std::atomic<bool> running{true};
        std::atomic<bool> failed{false};
        std::atomic<bool> resultReady{false};
        platform::Event done{true, false};
        std::mutex resultMutex;
        std::vector<Entry> result;   // the worker's result, guarded by resultMutex
    };

    std::vector<Entry> ScanLocal(size_t room) const;
    void Rescan();
    void StartDownload();
    void StopDownload();
    static void RunDownload(Download& download);

    std::string m_uiFolder;
    std::string m_cacheFolder;
    std::string m_host;
    int m_port = 80;
    int m_timeoutMs = 2000;
    std::vector<Entry> m_entries;
    int m_localCount = 0;
    int m_index = -1;
    int m_loaded = 0;
    int m_retry = 0;   // nothing sets it
    std::vector<Entry> m_downloaded;   // taken over from the worker (main thread)
    bool m_downloadedThisCreation = false;

    std::shared_ptr<Download> m_download;   // the last download started (main thread)
    std::thread m_worker;
    std::atomic<int> m_attempts{0};
};
