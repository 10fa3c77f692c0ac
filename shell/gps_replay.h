#pragma once
// The demo receiver: on a desktop without a GPS receiver the program
// replays a recorded drive in place of it. "GPSREPLAY" in the program's
// "System.ini" names the log, a path under the data root; the positioning
// module then starts without its port, and the start-up starts the replay
// once the module runs, the way the GPS log screen does (prepare, then
// start). The main thread keeps it going: a log that has ended starts again
// from its beginning, and in a scripted run, where the replay thread does
// not step on its own, the main thread steps it once a second of the
// program's clock and lets the parser take that second before going on, so
// the position at a given script time is always the same.
#include <cstdint>
#include <string>

// The native path of the log "GPSREPLAY" names, resolved under the data
// root; empty when the setting is missing or empty. The file need not exist.
std::string ConfiguredGpsReplayLog(const std::string& dataRoot);

// "GPSPORTDIR" in "System.ini" (text, a folder under the data root) holds
// links named "COM<n>" to the serial devices (a bench or a test puts
// pseudo-terminals there); the port numbers of the settings and the port
// search then mean those links. Without it the devices are numbered as the
// serial-port layer does.
void ConfigureGpsPortFolder(const std::string& dataRoot);

class GpsReplayLoop {
public:
    static constexpr uint32_t kStepPeriodMs = 1000;
    // The longest a paced step waits for the parser (real time).
    static constexpr uint32_t kSettleMs = 5000;

    // Before the start-up: the log (empty: no replay) and whether the main
    // thread paces it. Sets the positioning module up accordingly.
    void Configure(const std::string& logPath, bool paced);
    bool IsActive() const { return !m_logPath.empty(); }
    // Main thread, on every pass of the loop.
    void Poll(uint64_t nowMs);
    // The program-clock tick of the next paced step; UINT64_MAX when none.
    uint64_t NextDeadline() const;

private:
    void Restart();

    std::string m_logPath;
    bool m_paced = false;
    uint64_t m_nextStepMs = 0;   // 0: the first step is due at once
};
