/*
 * Runs one search thread that waits on three events: quit, full search and single port check. A
 * search enumerates up to kMaxPorts serial ports and probes them in groups of kGroupSize, stepping
 * every open port of a group through kSearchRates together until one of them fills kProbeBytes
 * containing a GNSS talker. A check opens one given port at one rate and reads for up to kPolls
 * rounds. Jobs report progress through the atomically stored callback and recheck their cancel and
 * quit flags around every wait, so StopThread's join returns within about one slice.
 */
#include "positioning/gps_port_search.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/serial_port.h"
#include "positioning/gps_parser.h"
#include "positioning/gps_port.h"

bool IsNmeaData(const uint8_t* data, size_t size) {
    // Every start position with three bytes left is scanned; for size 3 only i = 0 is tested, and
    // a buffer shorter than 3 gives false.
    for (size_t i = 0; i + 3 <= size; ++i) {
        if (data[i] == '$' && IsGnssTalker(std::string_view(reinterpret_cast<const char*>(data + i), 3))) return true;
    }
    return false;
}

int GpsPortSearch::StartThread() {
    // A second start is refused while a thread object exists, including one that has ended but has
    // not been joined.
    if (m_thread.joinable()) return 0;
    m_quit.store(0, std::memory_order_release);
    try {
        m_thread = std::thread(&GpsPortSearch::ThreadMain, this);
    } catch (...) {
        return 0;
    }
    return 1;
}

void GpsPortSearch::StopThread() {
    if (!m_thread.joinable()) return;
    m_quit.store(1, std::memory_order_release);
    // Setting the quit event wakes ThreadMain's WaitAny and any running Pause at once instead of
    // after their timeouts.
    m_quitEvent.Set();
    // Every wait of a job is a short slice that looks at the quit flag, so
    // the join is bounded by one slice.
    m_thread.join();
}

void GpsPortSearch::SetProgressCallback(GpsSearchCallback callback, void* context) {
    // The context is stored first, so a Report that loads the new callback also sees the context
    // meant for it.
    m_context.store(context, std::memory_order_release);
    m_callback.store(callback, std::memory_order_release);
}

void GpsPortSearch::StartPortCheck(int port, int rate) {
    // Port and rate are stored before the event is set, so the thread reads them after waking; a
    // second call made before the thread runs replaces both.
    m_checkPort.store(port, std::memory_order_release);
    m_checkRate.store(rate, std::memory_order_release);
    m_checkEvent.Set();
}

void GpsPortSearch::CancelSearch() {
    // The flag is only raised while a job runs, and each job clears it at its start and end, so a
    // cancel sent while idle cannot abort the next job.
    if (m_searching.load(std::memory_order_acquire)) m_searchCancel.store(1, std::memory_order_release);
}

void GpsPortSearch::CancelPortCheck() {
    if (m_checking.load(std::memory_order_acquire)) m_checkCancel.store(1, std::memory_order_release);
}

void GpsPortSearch::Report(int code, int port, int rate) {
    if (GpsSearchCallback cb = m_callback.load(std::memory_order_acquire)) {
        cb(code, port, rate, m_context.load(std::memory_order_acquire));
    }
}

bool GpsPortSearch::Cancelled(const std::atomic<int>& cancel) const {
    return cancel.load(std::memory_order_acquire) || m_quit.load(std::memory_order_acquire);
}

// Sleeping is a wait on the quit event, so StopThread cuts it short. The result is false when
// cancelled either before or after the sleep.
bool GpsPortSearch::Pause(int ms, const std::atomic<int>& cancel) {
    if (Cancelled(cancel)) return false;
    m_quitEvent.Wait(static_cast<uint32_t>(ms));
    return !Cancelled(cancel);
}

void GpsPortSearch::ThreadMain() {
    platform::SetCurrentThreadName("GPSPORTSEARCH");
    while (!m_quit.load(std::memory_order_acquire)) {
        // WaitAny's index follows the list order, so 0 is quit, 1 is search and 2 is check. Any
        // other value, such as the 500 ms timeout, loops back to recheck m_quit.
        const int which = platform::Event::WaitAny({&m_quitEvent, &m_searchEvent, &m_checkEvent}, 500);
        if (which == 0 || m_quit.load(std::memory_order_acquire)) break;
        if (which == 1) RunSearch();
        if (which == 2) RunCheck();
    }
}

void GpsPortSearch::RunSearch() {
    m_searchCancel.store(0, std::memory_order_release);
    m_searching.store(1, std::memory_order_release);
    Report(kGpsSearchStarted, 0, 0);
    Report(kGpsSearchEnumerating, 0, 0);
    const std::vector<int> ports = EnumerateSerialPorts(kMaxPorts);
    int found = 0, foundRate = 0;
    if (!ports.empty()) {
        Report(kGpsSearchProbing, 0, 0);
        // With 50 ports and groups of 32, the first group holds ports 0 to 31 and the second 32 to
        // 49. The loop stops at the first port found or on cancel.
        for (size_t first = 0; first < ports.size() && !found && !Cancelled(m_searchCancel); first += kGroupSize) {
            const std::vector<int> group(ports.begin() + static_cast<long>(first),
                                         ports.begin() + static_cast<long>(std::min(ports.size(), first + kGroupSize)));
            found = ProbeGroup(group, &foundRate);
        }
    }
    if (found && !Cancelled(m_searchCancel)) {
        // A cancel that arrives after a port was found still reports not found.
        Report(kGpsSearchFound, found, foundRate);
    } else {
        Report(kGpsSearchNotFound, 0, 0);
    }
    m_searching.store(0, std::memory_order_release);
    m_searchCancel.store(0, std::memory_order_release);
}

int GpsPortSearch::ProbeGroup(const std::vector<int>& ports, int* foundRate) {
    struct Probe {
        int port;
        std::unique_ptr<platform::SerialPort> serial;
        uint8_t buffer[kProbeBytes] = {};
        size_t fill = 0;
        bool usable = false;
    };
    std::vector<Probe> probes;
    for (int port : ports) {
        Probe p;
        p.port = port;
        p.serial = std::make_unique<platform::SerialPort>();
        // Opened at the first rate; a port that cannot be opened is skipped.
        if (p.serial->Open(GetSerialPortPath(port), kSearchRates[0], 8, 0, 1, nullptr)) probes.push_back(std::move(p));
    }
    for (int rate : kSearchRates) {
        if (Cancelled(m_searchCancel)) break;
        // Reports the group's first open port with each rate, or 0 when none opened.
        Report(kGpsSearchProbing, probes.empty() ? 0 : probes.front().port, rate);
        for (Probe& p : probes) {
            // A rate the device refuses is skipped for the port;
            // the port stays for the other rates.
            p.usable = p.serial->SetBaudRate(rate, nullptr);
            // Purging and resetting the fill drop bytes read at the previous rate, so a buffer
            // never mixes two rates.
            p.serial->Purge();
            p.fill = 0;
        }
        // Each rate gets kPolls times kPollMs, 10 × 100 = 1000 ms, of reading for the whole group.
        for (int poll = 0; poll < kPolls; ++poll) {
            // A cancel returns 0, so RunSearch reports not found.
            if (!Pause(kPollMs, m_searchCancel)) return 0;
            for (Probe& p : probes) {
                // A buffer that is full but held no NMEA waits for the next rate, where the fill
                // is reset.
                if (!p.usable || p.fill >= kProbeBytes) continue;
                const long n = p.serial->Read(p.buffer + p.fill, kProbeBytes - p.fill);
                if (n > 0) p.fill += static_cast<size_t>(n);
                // Only a completely filled 128-byte buffer is judged, so a port that sends fewer
                // bytes within that second is not found at that rate.
                if (p.fill == kProbeBytes && IsNmeaData(p.buffer, p.fill)) {
                    *foundRate = rate;
                    return p.port;
                }
            }
        }
    }
    return 0;
}

size_t ReadProbeRounds(int rounds, uint8_t* buffer, size_t size, const std::function<bool()>& wait,
                       const std::function<long(uint8_t*, size_t)>& read) {
    size_t fill = 0;
    for (int round = 0; round < rounds && fill < size; ++round) {
        if (!wait()) break;
        const long n = read(buffer + fill, size - fill);
        // The clamp keeps fill within size even if read reports more bytes than were asked for.
        if (n > 0) fill += std::min(static_cast<size_t>(n), size - fill);
    }
    return fill;
}

void GpsPortSearch::RunCheck() {
    m_checkCancel.store(0, std::memory_order_release);
    m_checking.store(1, std::memory_order_release);
    const int port = m_checkPort.load(std::memory_order_acquire);
    const int rate = m_checkRate.load(std::memory_order_acquire);
    Report(kGpsSearchChecking, port, rate);
    bool ok = false;
    platform::SerialPort serial;
    if (serial.Open(GetSerialPortPath(port), rate, 8, 0, 1, nullptr)) {
        serial.Purge();
        uint8_t buffer[kProbeBytes];
        // Up to kPolls rounds of kCheckRoundMs, 10 × 200 = 2000 ms, ending early once 128 bytes
        // are read. Unlike the search, a partly filled buffer is judged too.
        const size_t fill = ReadProbeRounds(
            kPolls, buffer, kProbeBytes, [&] { return Pause(kCheckRoundMs, m_checkCancel); },
            [&](uint8_t* at, size_t n) { return serial.Read(at, n); });
        // A cancel during the check reports failure even if NMEA was read.
        ok = !Cancelled(m_checkCancel) && IsNmeaData(buffer, fill);
    }
    // Failure reports port and rate as 0.
    Report(ok ? kGpsSearchCheckOk : kGpsSearchCheckFailed, ok ? port : 0, ok ? rate : 0);
    m_checking.store(0, std::memory_order_release);
    m_checkCancel.store(0, std::memory_order_release);
}
