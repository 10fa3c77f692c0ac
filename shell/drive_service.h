#pragma once
// The drive service: the work of every 150 ms tick while the program runs.
// It picks up the newest GPS fix, lets guidance react to it, keeps the
// current course in step with the route points already passed, lowers the
// other programs' audio around voice prompts, adjusts volume by speed and
// brightness by hour, takes the program's clock from the first valid fix
// when that switch is on, reports turns and cameras to other programs and
// exports the GPS state to the registry for the DMB program.
//
// OnTimer runs from one of two places per tick: the drive screens' update
// while a drive screen holds the service (active 1), otherwise the main
// window's timer through RunIfIdle.
//
// Guidance and the fix are read as locked copies (never field by field
// while the guidance and positioning threads write them).
//
// Main thread only.
#include <cstdint>

#include "platform/clock.h"
#include "settings/module_gps.h"

class CMgrDriveService {
public:
    static constexpr int32_t kNoRoutePointPassed = 300;
    static constexpr int32_t kLastRoutePointProgress = 318;
    static constexpr uint32_t kLevelStepMs = 1000;
    static constexpr uint32_t kExportIntervalMs = 20000;

    static CMgrDriveService& Instance();

    // 1 when this tick took a new fix (or the replay step ran), else 0.
    int OnTimer();
    // The main window's entry: the tick unless a drive screen holds it.
    void RunIfIdle();

    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    void SetActive(int active) { m_active = active ? 1 : 0; }
    int IsActive() const { return m_active; }
    void ResetStartFix();
    void MarkStartFixed() { m_startCleared = 1; }
    // When channel 0 has fallen idle after a prompt, the other programs'
    // audio comes back (status 4 or the companion link's release).
    void EndVoiceDuck();
    void SetDuckEnabled(int value) { m_duckEnabled = value; }

    int32_t IsDuckPending() const { return m_duckPending; }
    int32_t IsDuckEnabled() const { return m_duckEnabled; }
    int32_t IsStartCleared() const { return m_startCleared; }
    int32_t RoutePointProgress() const { return m_routePointProgress; }

    // The registry export of the GPS state (at most once per 20000 ms, only
    // with SAVEGPS).
    void PublishGpsStatus();
    void PublishGpsStatus(const GpsFixRecord& fix);

    // Back to the state after construction (tests).
    void Reset();

private:
    void RoutePointStep();
    void VoiceStart();
    void LevelStep(const GpsFixRecord& fix);

    int32_t m_mode = 0;
    int32_t m_active = 0;
    int32_t m_duckPending = 0;
    int32_t m_duckEnabled = 1;
    int32_t m_startCleared = 0;
    int32_t m_routePointProgress = kNoRoutePointPassed;
    uint32_t m_lastLevelStep = 0;
    uint32_t m_lastExport = 0;
};

// The periodic jobs of every timer tick of the main window: the drive
// service unless a drive screen holds it, the day/night decision (status 16
// with the new day flag when it changed), once a run the driver's DMB
// broadcaster to the traffic module (chosen and published as "TC"), and
// the end of the volume indicator 1000 ms after it was asked for.
void RunShellTimerJobs();
// A new run: the next tick chooses the broadcaster again.
void ResetTrafficServiceHandover();

// The trip-summary screen part refreshes its texts when guidance ends on a
// request (installed by the screen part; null: nothing).
void SetTripSummaryRefreshHook(void (*hook)(int));

// ---- the program's clock
// The system clock is never set: a valid fix's date and time (with TIMESET
// on) set the offset of the program's own local time from the system's
// (platform::GetLocalTime then gives the program's time everywhere).
platform::LocalDateTime ProgramLocalTime();
int64_t ProgramClockOffsetSeconds();
// 1 when the date and time are a real calendar moment (year 2000..2099) and
// the offset was taken; 0 leaves the offset as it was.
int SetProgramClockFrom(int year, int month, int day, int hour, int minute, int second);
void ResetProgramClock();
