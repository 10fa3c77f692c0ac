#pragma once
// The one place where the program changes sound volume, mute and display
// brightness, in one of three modes of the system settings:
//   software volume ("SWVOLUMECTRL" 1): the program's own sound unit is the
//     only output; the level and the mute flag live in the condition values
//     "SWVOLUME" and "SWMUTE";
//   device mode ("HIL" 1, software volume wins when both are on): the device
//     library does it;
//   neither: each request becomes a status broadcast (8 volume up, 9 down,
//     10 mute, 11 brightness up, 12 down) for another program to act on.
// Beside it: the interface sounds (touch sounds, the notification chime)
// and the voice prompts the shell itself asks for (guidance started, GPS
// acquired, the wake-up greeting).
//
// Main thread only. Results: 1 success, 0 failure, unless said otherwise.
#include <cstdint>

class CMgrHWControl {
public:
    static CMgrHWControl& Instance();

    enum Mode { kModeNone = 0, kModeSoftware = 1, kModeDevice = 2 };
    // From the global settings' SWVOLUMECTRL and HIL.
    static Mode CurrentMode();

    int Initialize();
    void Terminate();

    int GetVolume(int* level);
    int SetVolume(int level, int show);
    int GetMute(int* on);
    int SetMute(int on, int show);
    int VolumeUp();
    int VolumeDown();
    int GetBright(int* value);
    int SetBright(int value, int show);
    int BrightUp();
    int BrightDown();
    // Stores the mute flag only (command 1011).
    void SetMuteFlag(int value) { m_mute = value ? 1 : 0; }
    // The screen part's three-argument call: nothing to do.
    int SetLevels(int, int, int) { return 0; }

    // The software level and the mute flag as kept here.
    int StoredLevel() const { return m_level; }
    int StoredMute() const { return m_mute; }
    // Back to the state at start (tests).
    void Reset();

private:
    void ShowIndicator(int kind);

    int32_t m_mute = 0;
    int32_t m_level = 15;
};

// The volume indicator the board host draws: its kind (1 volume, 2
// brightness, 3 mute on, 4 volume or mute off on the half-map screen, 5 mute
// on there) and the tick at which it was asked for.
int32_t VolumeIndicatorKind();
uint32_t VolumeIndicatorTick();
// Clears the indicator once it is at least ageMs old.
void ClearVolumeIndicatorAfter(uint32_t nowMs, uint32_t ageMs);

// ---- interface sounds: each plays only while the UI setting
// bTouchSoundUse is on, on channel 1 with flag 0; each returns 1.
int PlayTouchOkSound();
int PlayTouchCancelSound();
int PlayTouchVolumeSound();
int PlayTouchCaptureSound();
int PlayTouchKeyboardSound();
// Voice clip 15 alone on channel 1 with flag 1.
int PlayNotifyChime();

// ---- the shell's voice prompts
// Sentence 471 when a guidance start is owed (the flag is cleared).
void PlayGuideStartPrompt();
void SetGuideStartedFlag(int on);
// Sentence 484.
void PlayPartPrompt();
// Sentence 505 once per acquisition of a valid fix: 1 when it was asked
// for now.
int CheckGpsAcquired(int fixValid);
// After a wake-up: the next loss of the fix allows a new announcement.
void ArmGpsAcquired();
// One of the greetings, with equal chance.
void PlayGreeting();
// The handler of "POWER_WAKEUP_STATUS".
void OnPowerWakeup();
// The frequent-destination popup of the full-map screen offers itself again
// after a wake-up (installed by that screen; null: nothing).
void SetWakeupPopupHook(void (*hook)());
// Back to the state at start (tests).
void ResetShellPrompts();
