/*
 * Runs the program's periodic drive work and keeps the program's clock as an offset.
 * RunShellTimerJobs drives each tick: it lets CMgrDriveService::OnTimer run unless m_active is 1,
 * updates day or night, hands the traffic service over once, and clears the volume indicator.
 * OnTimer either takes a new fix (m_mode 0) or steps the replay. It then starts queued voice
 * prompts with audio ducking and ends the duck once channel 0 is idle. It reports guidance lamps,
 * sets the clock offset from the fix when the GPS is acquired, and writes the GPS status to the
 * registry at most once per interval.
 */
#include "shell/drive_service.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "foundation/debug_trace.h"
#include "settings/course_current.h"
#include "settings/global_data.h"
#include "settings/handover.h"
#include "settings/ui_setting.h"
#include "shell/auto_brightness.h"
#include "shell/external_link.h"
#include "shell/hw_control.h"
#include "shell/lcode_block.h"
#include "shell/periodic_links.h"
#include "shell/route_course_helpers.h"
#include "shell/shell_services.h"
#include "shell/system_bridge.h"
#include "shell/ui_utils.h"

namespace {

constexpr uint16_t kFixValid = 'A';

// Set by SetTripSummaryRefreshHook; while it is null, OnTimer's route cancel skips the refresh.
void (*g_tripSummaryRefresh)(int) = nullptr;

// A copy of the UI switches taken under the settings lock, so callers read them without holding
// it. When no settings instance exists, present stays false and every other field stays 0.
struct UiSwitches {
    bool present = false;
    int32_t naviMode = 0;
    int32_t speedOverAlarm = 0;
    int32_t autoVolume = 0;
    int32_t autoBright = 0;
};

UiSwitches ReadUiSwitches() {
    UiSwitches s;
    CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
    if (!ui) return s;
    MgrLock hold(*ui->GetLock());
    const UISettingRecord& r = ui->Record();
    s.present = true;
    s.naviMode = r.eNaviMode;
    s.speedOverAlarm = r.eSpeedOverAlramType;
    s.autoVolume = r.bAutoVolumeBySpeed;
    s.autoBright = r.bAutoBrightByTime;
    return s;
}

// Gregorian rule: a year divisible by 4 is leap unless it is divisible by 100 and not by 400, so
// February 2000 has 29 days and February 2100 has 28. A month outside 1..12 is rejected before the
// table is indexed.
bool DaysInMonthOk(int year, int month, int day) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= last;
}

}  // namespace

// ---- the program's clock

platform::LocalDateTime ProgramLocalTime() { return platform::GetLocalTime(); }

int64_t ProgramClockOffsetSeconds() { return platform::LocalTimeOffsetSeconds(); }

// The offset set is the wanted time minus clock's LocalNow, both in epoch seconds. Example: a
// local time of 10:00:00 and a fix of 10:00:30 on the same day give an offset of 30. Returns 1
// when the time is taken and 0 when it is rejected, leaving the offset as it was.
int SetProgramClockFrom(int year, int month, int day, int hour, int minute, int second) {
    // A receiver's date before its first almanac, or a damaged sentence,
    // must not move the program's clock.
    if (year < 2000 || year > 2099 || !DaysInMonthOk(year, month, day)) return 0;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return 0;
    const platform::LocalDateTime clock = platform::CurrentClock().LocalNow();
    // Starting from a copy of clock keeps any other fields of LocalDateTime as they are; only the
    // date and time are replaced.
    platform::LocalDateTime wanted = clock;
    wanted.year = year, wanted.month = month, wanted.day = day;
    wanted.hour = hour, wanted.minute = minute, wanted.second = second;
    platform::SetLocalTimeOffsetSeconds(platform::LocalToEpochSeconds(wanted) - platform::LocalToEpochSeconds(clock));
    DebugTrace(1, "[DRIVE] local time from the GPS: %04d-%02d-%02d %02d:%02d:%02d\n", year, month, day, hour, minute,
               second);
    return 1;
}

void ResetProgramClock() { platform::SetLocalTimeOffsetSeconds(0); }

// ---- the drive service

CMgrDriveService& CMgrDriveService::Instance() {
    static CMgrDriveService service;
    return service;
}

// Assigns a default-constructed service over the singleton, so every member returns to its initial
// value while the static instance lives on.
void CMgrDriveService::Reset() { *this = CMgrDriveService(); }

// Lets RoutePointStep clear the start point once more and forget which route point was passed.
void CMgrDriveService::ResetStartFix() {
    m_startCleared = 0;
    m_routePointProgress = kNoRoutePointPassed;
}

// Skips the timer work while m_active is 1; OnTimer's result is dropped.
void CMgrDriveService::RunIfIdle() {
    if (m_active != 1) OnTimer();
}

void CMgrDriveService::RoutePointStep() {
    PeriodicLinks& links = GetPeriodicLinks();
    const GuidanceSnapshot guide = links.Guidance();
    // With guidance stopped, progress is forgotten so the next route starts from no point passed.
    if (!guide.running) {
        m_routePointProgress = kNoRoutePointPassed;
        return;
    }
    CMgrConfigUIInfoCourseCurrent* course = CMgrConfigUIInfoCourseCurrent::Instance();
    const int32_t s = guide.state;
    // The start point is cleared at most once in guidance state 3 or 4, and only with a valid fix
    // and a start point reported; m_startCleared holds it until ResetStartFix.
    if ((s == 3 || s == 4) && m_startCleared == 0 && course && course->GetStartPoint(nullptr) == 1 &&
        links.Fix().status == kFixValid) {
        m_startCleared = 1;
        course->ClearStartPoint();
    }
    const int32_t p = guide.routePointProgress;
    // Only state 4 with progress above the last recorded value acts; an equal or lower value
    // changes nothing.
    if (s != 4 || p <= m_routePointProgress) return;
    // The first progress after kNoRoutePointPassed is only recorded: nothing is cleared and no
    // voice is pushed. Later rises remove point 0 of list 1 and advance the via index. The course
    // is saved with the active route request only when SaveGuideData returns 1.
    if (m_routePointProgress > kNoRoutePointPassed) {
        if (course && course->GetPointCount(1) >= 1) {
            course->ClearPoint(0, 1);
            course->IncrementViaIndex();
            if (links.SaveGuideData() == 1) {
                course->SetRouteRequest(links.ActiveRouteRequest());
                course->Save(nullptr);
            }
        }
        links.PushVoiceId(p == kLastRoutePointProgress ? 477 : 476);
    }
    m_routePointProgress = p;
}

void CMgrDriveService::VoiceStart() {
    PeriodicLinks& links = GetPeriodicLinks();
    uint32_t clips[kGuideVoiceMaxIds] = {};
    // Takes at most kGuideVoiceMaxIds pending clip ids; with none pending, nothing is sent or
    // played.
    const int count = links.TakePendingVoice(clips, kGuideVoiceMaxIds);
    if (count <= 0) return;
    // The speed lamp's status belongs to real driving, not to the route simulation.
    if (m_mode == 0 && CMgrConfigGlobalData::Instance().m_ledControl == 1 &&
        (clips[0] == 3 || clips[0] == 4 || clips[0] == 5)) {
        links.BroadcastStatus(24, ReadUiSwitches().speedOverAlarm);
    }
    // Another program may switch the ducking off (command 1015); the
    // prompt still plays, only the others' audio is left alone. A prompt
    // that follows another before channel 0 fell idle does not duck twice.
    if (m_duckEnabled == 1 && m_duckPending != 1) {
        // Stays 1 until EndVoiceDuck finds channel 0 idle, so one duck spans back-to-back prompts.
        m_duckPending = 1;
        if (links.IsCompanionMode()) {
            links.HoldAudio();
        } else {
            links.BroadcastStatus(3, 0);
        }
    }
    links.PlayVoice(0, 1, clips, count);
}

// Undoes the duck with the counterpart of VoiceStart's call: ReleaseAudio in companion mode,
// status 4 otherwise. While channel 0 still plays it returns, so each tick retries until playback
// ends.
void CMgrDriveService::EndVoiceDuck() {
    PeriodicLinks& links = GetPeriodicLinks();
    if (m_duckPending != 1 || links.IsPlaying(0) != 0) return;
    m_duckPending = 0;
    if (links.IsCompanionMode()) {
        links.ReleaseAudio();
    } else {
        links.BroadcastStatus(4, 0);
    }
}

void CMgrDriveService::LevelStep(const GpsFixRecord& fix) {
    const UiSwitches ui = ReadUiSwitches();
    if (!ui.present) return;
    const uint32_t now = CurrentTickCount();
    // Runs only when more than kLevelStepMs has passed since the last step; the unsigned
    // subtraction keeps working when the tick count wraps.
    if (now - m_lastLevelStep <= kLevelStepMs) return;
    m_lastLevelStep = now;
    AutoBrightness& levels = AutoBrightness::Instance();
    // Volume follows speed only with the switch on and a valid fix; otherwise it is reset.
    if (ui.autoVolume && fix.status == kFixValid) {
        levels.AdjustVolumeBySpeed(fix.speedKmh);
    } else {
        levels.ResetVolumeBySpeed();
    }
    if (ui.autoBright == 1) levels.AdjustBrightnessByHour();
}

int CMgrDriveService::OnTimer() {
    CMgrConfigUIInfo* info = CMgrConfigUIInfo::Instance();
    // Returns 0 and does nothing while the GPS setup is open. Otherwise the result is 1 unless the
    // new fix or the replay step failed.
    if (info && info->m_bGpsSetupOpen == 1) return 0;
    PeriodicLinks& links = GetPeriodicLinks();
    int result = 1;
    GpsFixRecord fix{};
    if (m_mode == 0) {
        RoutePointStep();
        if (links.ProcessNewFix() != 1) result = 0;
        // The fix this tick works with, copied whole once it was picked up.
        fix = links.Fix();
        // The cancel request is consumed here: the flag is cleared, then the trip, guidance,
        // course, route and guide data are reset.
        if (info && info->m_bRouteCancelRequest == 1) {
            info->m_bRouteCancelRequest = 0;
            links.ResetTripInfo(0);
            if (g_tripSummaryRefresh) g_tripSummaryRefresh(0);
            EndGuidanceAndClearCourse(0);
            ClearRouteAndGuideData();
        }
        // Passes 1 when voice channel 0 is idle, and this tick's fix result.
        if (ReadUiSwitches().naviMode == 1) links.UpdatePosition(links.IsPlaying(0) == 0 ? 1 : 0, result);
        VoiceStart();
        EndVoiceDuck();
        LevelStep(fix);
        if (IsDestinationWatched()) CheckDestinationWatch();
    } else {
        if (links.RunReplayStep() == 1) {
            // The new-data flag is set only when the replay step succeeded.
            links.SetNewDataFlag();
        } else {
            result = 0;
        }
        links.UpdatePositionSimple(links.IsPlaying(0) == 0 ? 1 : 0);
        VoiceStart();
        EndVoiceDuck();
        fix = links.Fix();
    }

    // Turns and cameras near the car for the programs that light lamps. A
    // turn counts only while guidance runs: the guidance copy keeps its
    // last turn after the route has ended.
    const GuidanceSnapshot guide = links.Guidance();
    const bool turnAhead = guide.running == 1;
    links.ReportGuidanceLamps(turnAhead ? guide.turnCode : -1, turnAhead ? guide.turnDistanceM : -1,
                              guide.cameraType);
    ExternalLink::Instance().SendGpsText();

    // The clock is set only on a tick where CheckGpsAcquired returns 1 and the time-set option is
    // 1; a rejected time is only traced.
    if (CheckGpsAcquired(fix.status == kFixValid) == 1) {
        if (info) info->m_bGpsAcquired = 1;
        if (CMgrConfigGlobalData::Instance().m_timeSet == 1) {
            if (!SetProgramClockFrom(fix.year, fix.month, fix.day, fix.hour, fix.minute, fix.second)) {
                DebugTrace(1, "[DRIVE] the fix's time %04d-%02d-%02d %02d:%02d:%02d is not taken\n", fix.year,
                           fix.month, fix.day, fix.hour, fix.minute, fix.second);
            }
        }
    }
    PublishGpsStatus(fix);
    return result;
}

void CMgrDriveService::PublishGpsStatus() { PublishGpsStatus(GetPeriodicLinks().Fix()); }

void CMgrDriveService::PublishGpsStatus(const GpsFixRecord& fix) {
    // Nothing is written while saving is off or less than kExportIntervalMs has passed since the
    // last export.
    if (CMgrConfigGlobalData::Instance().m_saveGps == 0) return;
    const uint32_t now = CurrentTickCount();
    if (now - m_lastExport < kExportIntervalMs) return;
    m_lastExport = now;
    const RegistryHive hive = RegistryHive::kCurrentUser;
    // The key is created when missing; if creation fails, nothing is written and m_lastExport
    // still holds this tick.
    if (!RegistryKeyStore::KeyExists(hive, kDmbRegistryKey) && RegistryKeyStore::CreateKey(hive, kDmbRegistryKey) != 1) {
        return;
    }
    // Formats with seven decimals and widens each char of the result to one char16_t.
    auto text = [](double value) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "%0.7f", value);
        return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
    };
    RegistryKeyStore::SetDword(hive, kDmbRegistryKey, u"GpsRecvStatus", fix.status == kFixValid ? 1 : 0);
    RegistryKeyStore::SetString(hive, kDmbRegistryKey, u"GpsPositionLat", text(fix.latitudeNmea));
    RegistryKeyStore::SetString(hive, kDmbRegistryKey, u"GpsPositionLon", text(fix.longitudeNmea));
    RegistryKeyStore::SetString(hive, kDmbRegistryKey, u"GpsPositionAlt", text(fix.altitudeM));
    RegistryKeyStore::SetDword(hive, kDmbRegistryKey, u"GpsPositionAbl", fix.fixMode);
}

void SetTripSummaryRefreshHook(void (*hook)(int)) { g_tripSummaryRefresh = hook; }

namespace {
// Whether the driver's DMB broadcaster reached the traffic module this run.
bool g_trafficServiceHanded = false;
}  // namespace

// Lets RunShellTimerJobs try the traffic handover again.
void ResetTrafficServiceHandover() { g_trafficServiceHanded = false; }

void RunShellTimerJobs() {
    CMgrDriveService::Instance().RunIfIdle();
    if (UpdateDayNight() == 1) GetPeriodicLinks().BroadcastStatus(16, GetDayNightState());
    // Tried each tick until SelectTrafficBroadcaster returns 1, then not again until
    // ResetTrafficServiceHandover.
    if (!g_trafficServiceHanded) {
        int enabled = 0, broadcaster = 0;
        if (SelectTrafficBroadcaster(&enabled, &broadcaster, CMgrConfigUISetting::Instance()) == 1) {
            g_trafficServiceHanded = true;
            GetPeriodicLinks().SetTrafficService(enabled, broadcaster);
        }
    }
    ClearVolumeIndicatorAfter(CurrentTickCount(), 1000);
}
