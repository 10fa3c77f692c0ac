/*
 * Carries out volume, mute and brightness requests in whichever mode the global settings select at
 * the moment of each call, and plays the shell's interface sounds and its own voice prompts. Every
 * request reads CurrentMode anew: software mode keeps level and mute in this object and mirrors
 * them into condition values, device mode hands over to the Hw* calls, for which 0 means success,
 * and the remaining mode only broadcasts statuses. Shown requests record an overlay kind and a
 * tick in file-level state that the board host reads and ClearVolumeIndicatorAfter retires. The
 * GPS-acquired prompt uses two flags so that one announcement is made per acquisition.
 */
#include "shell/hw_control.h"

#include <random>

#include "foundation/debug_trace.h"
#include "settings/global_data.h"
#include "settings/ui_setting.h"
#include "shell/periodic_links.h"
#include "shell/shell_services.h"
#include "shell/system_bridge.h"
#include "uikit/board_manager.h"

namespace {

// Chapter ids compared with the current chapter: the half-map screen picks its own overlay kinds,
// the full-map screen gets the wake-up popup.
constexpr int kHalfMapChapter = 31;
constexpr int kFullMapChapter = 16;

// The overlay kind asked for (0 none) and the tick of that request, shared by ShowIndicator, the
// accessors and ClearVolumeIndicatorAfter.
int32_t g_indicatorKind = 0;
uint32_t g_indicatorTick = 0;

// 1 once sentence 505 was asked for; the rearm flag lets the next reading without a fix clear
// both.
int32_t g_gpsAnnounced = 0;
int32_t g_gpsRearm = 0;
void (*g_wakeupPopupHook)() = nullptr;

bool IndicatorSwitchOn() { return CMgrConfigGlobalData::Instance().m_swOsd == 1; }

bool OnHalfMap() { return GetPeriodicLinks().CurrentChapterId() == kHalfMapChapter; }

bool TouchSoundOn() {
    CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
    if (!ui) return false;
    MgrLock hold(*ui->GetLock());
    return ui->Record().bTouchSoundUse != 0;
}

int PlayTouchFile(const char16_t* name) {
    // Returns 1 whether or not the sound was played.
    if (TouchSoundOn()) GetPeriodicLinks().PlayWaveFile(1, 0, MapFolderFile(name));
    return 1;
}

}  // namespace

CMgrHWControl& CMgrHWControl::Instance() {
    static CMgrHWControl control;
    return control;
}

CMgrHWControl::Mode CMgrHWControl::CurrentMode() {
    const CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    if (global.m_swVolumeControl == 1) return kModeSoftware;
    if (global.m_hil == 1) return kModeDevice;
    return kModeNone;
}

void CMgrHWControl::Reset() {
    m_mute = 0;
    m_level = 15;
    g_indicatorKind = 0;
    g_indicatorTick = 0;
}

void CMgrHWControl::ShowIndicator(int kind) {
    // With the OSD switch off nothing is recorded: neither kind, tick nor toolkit overlay changes.
    if (!IndicatorSwitchOn()) return;
    g_indicatorKind = kind;
    g_indicatorTick = CurrentTickCount();
    NvToolkitState& toolkit = NvToolkit();
    toolkit.overlayKind = kind;
    // The level comes from the current mode; when the read fails the toolkit keeps its old level,
    // and brightness reads fail outside device mode.
    int value = 0;
    if (kind == kNvOverlayBrightness) {
        if (GetBright(&value)) toolkit.brightnessLevel = value;
    } else if (GetVolume(&value)) {
        toolkit.volumeLevel = value;
    }
}

int CMgrHWControl::Initialize() {
    switch (CurrentMode()) {
        case kModeSoftware: {
            int value = m_level;
            // value starts at the kept level and is then clamped to 0..15, so 20 becomes 15 and -3
            // becomes 0.
            GetConditionValue(COND_SWVOLUME, &value);
            m_level = value < 0 ? 0 : (value > 15 ? 15 : value);
            value = m_mute;
            GetConditionValue(COND_SWMUTE, &value);
            // Any stored mute value other than 1 reads as unmuted.
            m_mute = value == 1 ? 1 : 0;
            return 1;
        }
        case kModeDevice: return HwInitialize(nullptr) == 0 ? 1 : 0;
        case kModeNone: break;
    }
    // With no mode there is nothing to set up, which counts as success.
    return 1;
}

void CMgrHWControl::Terminate() {
    if (CurrentMode() == kModeDevice) HwTerminate();
}

int CMgrHWControl::GetVolume(int* level) {
    if (!level) return 0;
    switch (CurrentMode()) {
        case kModeSoftware: *level = m_level; return 1;
        case kModeDevice: return HwGetVolume(level) == 0 ? 1 : 0;
        case kModeNone: break;
    }
    return 0;
}

int CMgrHWControl::SetVolume(int level, int show) {
    int result = 0;
    switch (CurrentMode()) {
        case kModeSoftware:
            // Setting the volume always unmutes; VolumeUp and VolumeDown change m_level before
            // calling here.
            m_mute = 0;
            GetPeriodicLinks().SetSoundVolume(level);
            SetConditionValue(COND_SWVOLUME, m_level);
            SetConditionValue(COND_SWMUTE, m_mute);
            result = 1;
            break;
        case kModeDevice: result = HwSetVolume(level, show == 1 ? 1 : 0) == 0 ? 1 : 0; break;
        // Unlike mute and the steps, this mode has no broadcast for a set level and reports
        // failure.
        case kModeNone: return 0;
    }
    if (result && show == 1) ShowIndicator(OnHalfMap() ? kNvOverlayVolumeHalf : kNvOverlayVolume);
    return result;
}

int CMgrHWControl::GetMute(int* on) {
    if (!on) return 0;
    // Software mode and no mode both answer from the kept flag.
    if (CurrentMode() != kModeDevice) {
        *on = m_mute;
        return 1;
    }
    int value = 0;
    if (HwGetMute(&value) != 0) return 0;
    *on = value == 1 ? 1 : 0;
    return 1;
}

int CMgrHWControl::SetMute(int on, int show) {
    // Normalised to 0 or 1, which the overlay arithmetic below relies on.
    on = on ? 1 : 0;
    int result = 0;
    switch (CurrentMode()) {
        case kModeSoftware:
            m_mute = on;
            // Muting sends level 0 to the sound unit; unmuting restores m_level, which muting
            // leaves untouched.
            GetPeriodicLinks().SetSoundVolume(on ? 0 : m_level);
            SetConditionValue(COND_SWMUTE, on);
            result = 1;
            break;
        case kModeDevice: result = HwSetMute(on, show == 1 ? 1 : 0) == 0 ? 1 : 0; break;
        case kModeNone:
            // Status 10 is sent with value 0 whether muting or unmuting, and m_mute is not
            // changed.
            GetPeriodicLinks().BroadcastStatus(10, 0);
            result = 1;
            break;
    }
    if (result && show == 1) {
        // On the half-map screen on + 4 gives kind 4 for off and 5 for on; elsewhere mute on shows
        // the mute overlay and off shows the volume overlay.
        ShowIndicator(OnHalfMap() ? on + 4 : (on ? kNvOverlayMute : kNvOverlayVolume));
    }
    return result;
}

int CMgrHWControl::VolumeUp() {
    int result = 1;
    switch (CurrentMode()) {
        case kModeSoftware:
            // At the top level nothing changes, yet the indicator is still shown and the result is
            // 1.
            if (m_level < 15) {
                ++m_level;
                SetVolume(m_level, 0);
            }
            break;
        case kModeDevice: result = HwVolumeUp() == 0 ? 1 : 0; break;
        case kModeNone: GetPeriodicLinks().BroadcastStatus(8, 0); break;
    }
    // Shown after every step in any mode, even a failed device step, as far as the OSD switch
    // allows.
    ShowIndicator(OnHalfMap() ? kNvOverlayVolumeHalf : kNvOverlayVolume);
    return result;
}

int CMgrHWControl::VolumeDown() {
    int result = 1;
    switch (CurrentMode()) {
        case kModeSoftware:
            if (m_level > 0) {
                --m_level;
                SetVolume(m_level, 0);
            }
            break;
        case kModeDevice: result = HwVolumeDown() == 0 ? 1 : 0; break;
        case kModeNone: GetPeriodicLinks().BroadcastStatus(9, 0); break;
    }
    ShowIndicator(OnHalfMap() ? kNvOverlayVolumeHalf : kNvOverlayVolume);
    return result;
}

int CMgrHWControl::GetBright(int* value) {
    if (!value || CurrentMode() != kModeDevice) return 0;
    return HwGetBright(value) == 0 ? 1 : 0;
}

int CMgrHWControl::SetBright(int value, int show) {
    if (CurrentMode() != kModeDevice) return 0;
    if (HwSetBright(value, show == 1 ? 1 : 0) != 0) return 0;
    if (show == 1) ShowIndicator(kNvOverlayBrightness);
    return 1;
}

int CMgrHWControl::BrightUp() {
    // Software mode and no mode alike broadcast the step and report success.
    if (CurrentMode() != kModeDevice) {
        GetPeriodicLinks().BroadcastStatus(11, 0);
        return 1;
    }
    if (HwBrightUp() != 0) return 0;
    ShowIndicator(kNvOverlayBrightness);
    return 1;
}

int CMgrHWControl::BrightDown() {
    if (CurrentMode() != kModeDevice) {
        GetPeriodicLinks().BroadcastStatus(12, 0);
        return 1;
    }
    if (HwBrightDown() != 0) return 0;
    ShowIndicator(kNvOverlayBrightness);
    return 1;
}

int32_t VolumeIndicatorKind() { return g_indicatorKind; }
uint32_t VolumeIndicatorTick() { return g_indicatorTick; }

void ClearVolumeIndicatorAfter(uint32_t nowMs, uint32_t ageMs) {
    // Unsigned subtraction keeps the age right across a tick wrap: tick 0xFFFFFF00 and now 0x100
    // give an age of 512.
    if (g_indicatorKind == 0 || nowMs - g_indicatorTick < ageMs) return;
    g_indicatorKind = 0;
    NvToolkit().overlayKind = kNvOverlayNone;
}

int PlayTouchOkSound() { return PlayTouchFile(u"Wave\\TouchOK.wav"); }
int PlayTouchCancelSound() { return PlayTouchFile(u"Wave\\TouchCancel.wav"); }
int PlayTouchVolumeSound() { return PlayTouchFile(u"Wave\\TouchVolume.wav"); }
int PlayTouchCaptureSound() { return PlayTouchFile(u"Wave\\TouchCapture.wav"); }
int PlayTouchKeyboardSound() { return PlayTouchFile(u"Wave\\TouchKeyboard.wav"); }

int PlayNotifyChime() {
    const uint32_t clip = 15;
    GetPeriodicLinks().PlayVoice(1, 1, &clip, 1);
    return 1;
}

// Any nonzero value stores 1.
void SetGuideStartedFlag(int on) { g_bGuideStartPromptPending = on ? 1 : 0; }

void PlayGuideStartPrompt() {
    if (g_bGuideStartPromptPending != 1) return;
    // Cleared before the push, so each flag set yields one prompt.
    g_bGuideStartPromptPending = 0;
    GetPeriodicLinks().PushVoiceId(471);
}

void PlayPartPrompt() { GetPeriodicLinks().PushVoiceId(484); }

int CheckGpsAcquired(int fixValid) {
    // Trace: announced 1, ArmGpsAcquired sets rearm; a call without a fix clears both and returns
    // 0; the next call with a fix pushes 505 and returns 1.
    if (g_gpsRearm == 1 && !fixValid) {
        g_gpsAnnounced = 0;
        g_gpsRearm = 0;
    }
    if (g_gpsAnnounced || !fixValid) return 0;
    g_gpsAnnounced = 1;
    GetPeriodicLinks().PushVoiceId(505);
    return 1;
}

void ArmGpsAcquired() {
    // Before any announcement there is nothing to rearm.
    if (g_gpsAnnounced == 1) g_gpsRearm = 1;
}

void PlayGreeting() {
    static constexpr int32_t kGreetings[] = {1549, 1550, 1533, 1538, 1539, 1504, 1522};
    // Seeded from the tick count on each call; the pick is uniform over the seven ids.
    std::mt19937 random(CurrentTickCount());
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(kGreetings)) - 1);
    GetPeriodicLinks().PushVoiceId(kGreetings[pick(random)]);
}

void SetWakeupPopupHook(void (*hook)()) { g_wakeupPopupHook = hook; }

void OnPowerWakeup() {
    if (CMgrConfigGlobalData::Instance().m_wakeUpSound == 1) PlayGreeting();
    // The popup hook runs only on the full-map screen, and only when one is installed.
    if (GetPeriodicLinks().CurrentChapterId() == kFullMapChapter && g_wakeupPopupHook) g_wakeupPopupHook();
    ArmGpsAcquired();
}

void ResetShellPrompts() {
    // Only the prompt flags; the indicator state is cleared by CMgrHWControl::Reset.
    g_bGuideStartPromptPending = 0;
    g_gpsAnnounced = 0;
    g_gpsRearm = 0;
}
