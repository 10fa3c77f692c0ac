/*
 * Hour-based brightness comes from two fixed 24-entry tables, and the singleton keeps the last
 * volume, speed step and brightness so that each call only acts on a change. Device mode reads and
 * writes the hardware through CMgrHWControl, while broadcast mode compares against its own stored
 * level and sends a status through the periodic links. Device mode is tested first, so it wins
 * when both settings are 1, and m_speedStep is shared by both modes.
 */
#include "shell/auto_brightness.h"

#include "settings/global_data.h"
#include "shell/drive_service.h"
#include "shell/hw_control.h"
#include "shell/periodic_links.h"

namespace {

bool DeviceMode() { return CMgrConfigGlobalData::Instance().m_hil == 1; }
bool BroadcastMode() { return CMgrConfigGlobalData::Instance().m_autoSoundBrightness == 1; }

}  // namespace

int DeviceBrightnessForHour(int hour) {
    static constexpr int8_t kTable[24] = {9, 9, 9, 9, 9, 9, 9, 9, 11, 13, 15, 15,
                                          15, 15, 15, 15, 14, 13, 12, 11, 10, 9, 9, 9};
    return hour >= 0 && hour < 24 ? kTable[hour] : -1;
}

int BroadcastBrightnessForHour(int hour) {
    static constexpr int8_t kTable[24] = {6, 6, 6, 6, 6, 6, 6, 6, 7, 9, 10, 10,
                                          10, 10, 10, 10, 9, 9, 8, 7, 7, 6, 6, 6};
    return hour >= 0 && hour < 24 ? kTable[hour] : -1;
}

AutoBrightness& AutoBrightness::Instance() {
    static AutoBrightness object;
    return object;
}

// Assigning a default-constructed object returns every field to its initializer: -1 for the three
// levels and 1 for m_rebase.
void AutoBrightness::Reset() { *this = AutoBrightness(); }

void AutoBrightness::AdjustVolumeBySpeed(int speedKmh) {
    if (DeviceMode()) {
        CMgrHWControl& hw = CMgrHWControl::Instance();
        int muted = 0;
        if (!hw.GetMute(&muted) || muted) return;
        const int step = speedKmh / 10;
        if (step < 4 && m_rebase == 1) return;
        int volume = 0;
        if (!hw.GetVolume(&volume)) return;
        // A pending rebase, or a hardware volume different from the stored one (the first call, or
        // a driver change), only records the new baseline; nothing is set on that call.
        if (m_rebase == 1 || volume != m_volume) {
            m_volume = volume;
            m_speedStep = step;
            m_rebase = 0;
            return;
        }
        // Integer division toward zero means a move from step 4 to 6 gives delta 1, but 4 to 5
        // gives 0. In that case m_speedStep stays 4, so the change can accumulate.
        const int delta = (step - m_speedStep) / 2;
        const int wanted = volume + delta;
        // An out-of-range target leaves both the volume and the baseline step untouched.
        if (delta == 0 || wanted > 15 || wanted < 0) return;
        m_volume = wanted;
        m_speedStep = step;
        hw.SetVolume(wanted, 0);
        return;
    }
    if (BroadcastMode()) {
        // Broadcast halves the steps: 0..19 km/h is step 0 and 20..39 km/h is step 1.
        const int step = (speedKmh / 10) / 2;
        if (step != m_speedStep) {
            m_speedStep = step;
            GetPeriodicLinks().BroadcastStatus(14, step);
        }
    }
}

void AutoBrightness::AdjustBrightnessByHour() { AdjustBrightnessForHour(ProgramLocalTime().hour); }

void AutoBrightness::AdjustBrightnessForHour(int hour) {
    if (hour < 0 || hour > 23) return;
    if (DeviceMode()) {
        CMgrHWControl& hw = CMgrHWControl::Instance();
        int current = 0;
        const int wanted = DeviceBrightnessForHour(hour);
        // The hardware level is read on each call instead of using m_brightness, so a level
        // changed elsewhere is corrected. A failed read sets nothing.
        if (hw.GetBright(&current) && current != wanted) hw.SetBright(wanted, 0);
        return;
    }
    if (BroadcastMode()) {
        const int wanted = BroadcastBrightnessForHour(hour);
        // m_brightness starts at -1, so the first valid call in broadcast mode always sends.
        if (wanted != m_brightness) {
            m_brightness = wanted;
            GetPeriodicLinks().BroadcastStatus(15, wanted);
        }
    }
}
