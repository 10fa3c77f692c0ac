#pragma once
// Two automatic level adjustments the drive service runs once a second:
// the sound volume follows the vehicle speed (UI setting
// bAutoVolumeBySpeed) and the display brightness follows the hour of the
// day (bAutoBrightByTime). With the system setting "HIL" 1 both act on the
// device through CMgrHWControl; otherwise, with "AUTOSNDBRI" 1, they only
// announce the wanted level to other programs (statuses 14 and 15); with
// neither nothing happens.
//
// The volume keeps to the driver's own choice: a level the driver set
// becomes the new baseline at the next step, and from there it rises or
// falls one level per 20 km/h of change, within 0..15. No baseline is taken
// below 40 km/h.
//
// Main thread only.
#include <cstdint>

// The wanted brightness of a local hour 0..23; -1 outside.
int DeviceBrightnessForHour(int hour);
int BroadcastBrightnessForHour(int hour);

class AutoBrightness {
public:
    static AutoBrightness& Instance();

    void AdjustVolumeBySpeed(int speedKmh);
    void ResetVolumeBySpeed() { m_rebase = 1; }
    // The hour of the program's local clock.
    void AdjustBrightnessByHour();
    void AdjustBrightnessForHour(int hour);

    int32_t Volume() const { return m_volume; }
    int32_t SpeedStep() const { return m_speedStep; }
    int32_t Brightness() const { return m_brightness; }
    int32_t Rebase() const { return m_rebase; }
    // Back to the state at start (tests).
    void Reset();

private:
    int32_t m_volume = -1;
    int32_t m_speedStep = -1;
    int32_t m_brightness = -1;
    int32_t m_rebase = 1;
};
