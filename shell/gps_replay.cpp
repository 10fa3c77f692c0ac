/*
 * Reads the two desktop GPS settings from the system settings source and keeps a recorded log
 * replaying in place of a receiver. Configure stores the log and the pacing and switches the
 * positioning module to its replay receiver; Poll, called on each pass of the main loop, restarts
 * a finished unpaced replay or, when paced, steps a running replay once per kStepPeriodMs of the
 * given clock; NextDeadline tells the loop when that next step is due. A restart that fails clears
 * the log path, so Poll does nothing and IsActive is false until Configure is called again.
 */
#include "shell/gps_replay.h"

#include <limits>

#include "foundation/debug_trace.h"
#include "foundation/work_thread.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "positioning/gps_module.h"
#include "positioning/gps_port.h"
#include "shell/system_bridge.h"

std::string ConfiguredGpsReplayLog(const std::string& dataRoot) {
    SystemSettingsSource* source = SystemSettingsBridgeSource();
    std::u16string value;
    // Not one of the numbered system items: read by its key alone.
    if (!source || !source->ReadText(-1, "GPSREPLAY", value) || value.empty()) return {};
    return platform::ResolveUnder(dataRoot, platform::Utf16ToUtf8(value));
}

void ConfigureGpsPortFolder(const std::string& dataRoot) {
    SystemSettingsSource* source = SystemSettingsBridgeSource();
    std::u16string value;
    // Without the setting the serial-port folder is not touched, so the serial-port layer's own
    // numbering stays.
    if (!source || !source->ReadText(-1, "GPSPORTDIR", value) || value.empty()) return;
    const std::string folder = platform::ResolveUnder(dataRoot, platform::Utf16ToUtf8(value));
    SetSerialPortFolder(folder);
    DebugTrace(1, "[GPS] serial ports are the links of %s\n", folder.c_str());
}

void GpsReplayLoop::Configure(const std::string& logPath, bool paced) {
    m_logPath = logPath;
    m_paced = paced;
    m_nextStepMs = 0;
    // An empty path leaves the module as it is: no replay receiver is switched on.
    if (m_logPath.empty()) return;
    CModuleGPS* gps = CModuleGPS::Instance();
    if (!gps) return;
    gps->SetReplayReceiver(true);
    gps->SetReplayPaced(paced);
}

void GpsReplayLoop::Restart() {
    CModuleGPS* gps = CModuleGPS::Instance();
    // The restart is prepare, then start, as at start-up; a missing module or a failure of either
    // step clears m_logPath so the loop stops trying.
    if (!gps || gps->PrepareReplay(m_logPath) != 1 || !gps->StartReplay()) {
        DebugTrace(0, "[GPS] the log %s cannot be replayed again\n", m_logPath.c_str());
        m_logPath.clear();
        return;
    }
    DebugTrace(2, "[GPS] the log %s starts again\n", m_logPath.c_str());
}

void GpsReplayLoop::Poll(uint64_t nowMs) {
    if (m_logPath.empty()) return;
    CModuleGPS* gps = CModuleGPS::Instance();
    if (!gps) return;
    // The state is read once, before the step loop, so only the deadline or a cleared path ends
    // that loop.
    const int state = gps->GetReplayState();
    if (!m_paced) {
        if (state == CMgrStateThread::kFinished) Restart();
        return;
    }
    // Paced: every step due by now, one second of the log each.
    while (state == CMgrStateThread::kRunning && nowMs >= m_nextStepMs && !m_logPath.empty()) {
        // The first step anchors at nowMs; later ones add the period to the previous deadline, not
        // to nowMs, so a late Poll catches up. Example: the first step at 5000 sets 6000; a Poll
        // at 8200 then steps three times (deadlines 7000, 8000, 9000) and stops.
        m_nextStepMs = (m_nextStepMs == 0 ? nowMs : m_nextStepMs) + kStepPeriodMs;
        // A step that fails within kSettleMs restarts the log; m_nextStepMs is kept, so pacing
        // goes on from the old deadline.
        if (!gps->StepReplayNow(kSettleMs)) {
            Restart();
            break;
        }
    }
}

uint64_t GpsReplayLoop::NextDeadline() const {
    // Also UINT64_MAX before the first paced step, which Poll takes at once.
    if (m_logPath.empty() || !m_paced || m_nextStepMs == 0) return std::numeric_limits<uint64_t>::max();
    return m_nextStepMs;
}
