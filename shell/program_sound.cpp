/*
 * Starts the sound manager on the map folder, either on its default output or on capture sinks
 * whose pointers are published per channel. It then applies the gain, the volume control's stored
 * volume and the touch-sound hooks. ProgramSoundSettling and ProgramCaptureSink read the published
 * sinks, and CloseProgramSound clears the hooks and sinks before the manager releases its
 * channels.
 */
#include "shell/program_sound.h"

#include <atomic>

#include "foundation/debug_trace.h"
#include "guidance/audio_sink.h"
#include "guidance/sound_manager.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "settings/global_data.h"
#include "settings/ui_setting.h"
#include "shell/hw_control.h"
#include "uikit/ctrl_button.h"

namespace {

// Owned by the sound unit's channels; published for the settle probe.
std::atomic<CaptureAudioSink*> g_capture[kSoundChannels] = {};

}  // namespace

int OpenProgramSound(bool capture) {
    const CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    const std::string mapFolder = platform::NativePath(platform::Utf16ToUtf8(global.m_mapFolder));
    MgrSoundManager& sound = MgrSoundManager::Instance();
    int opened = 0;
    if (capture) {
        SoundOutputConfig config;
        config.waveOut = global.m_waveOut;
        config.waveDevice = global.m_waveDevice;
        // The manager owns each sink and only a raw pointer is published; a channel outside 0 to
        // kSoundChannels - 1 gets a sink that is never published.
        opened = sound.Init(mapFolder, config, [](int channel) {
            auto sink = std::make_unique<CaptureAudioSink>();
            if (channel >= 0 && channel < kSoundChannels) g_capture[channel].store(sink.get());
            return sink;
        });
    } else {
        opened = sound.Init(mapFolder);
    }
    if (!opened) DebugTrace(0, "[SOUND] the sound unit did not start: the program stays silent\n");
    sound.SetGain(global.m_swAmp);
    int volume = sound.Volume();
    // With volume control 1, the stored mute wins: a muted control gives volume 0 whatever its
    // stored level.
    if (global.m_swVolumeControl == 1) {
        const CMgrHWControl& control = CMgrHWControl::Instance();
        volume = control.StoredMute() ? 0 : control.StoredLevel();
        sound.SetVolume(volume);
    }
    // The toolkit's touch sounds (buttons, lists, keys) go to channel 1
    // while the UI setting's touch sound is on.
    NvTouchSoundHooks& touch = NvTouchSound();
    touch.mapFolder = platform::Utf16ToUtf8(global.m_mapFolder);
    // A trailing backslash is added so that file names can follow directly; an empty folder stays
    // empty.
    if (!touch.mapFolder.empty() && touch.mapFolder.back() != '\\') touch.mapFolder += '\\';
    touch.soundSetting = [] {
        CMgrConfigUISetting* ui = CMgrConfigUISetting::Instance();
        if (!ui) return 0;
        MgrLock hold(*ui->GetLock());
        return static_cast<int>(ui->Record().bTouchSoundUse);
    };
    touch.play = [](const std::string& path, int channel) {
        MgrSoundManager::Instance().PlayWaveFile(channel, 0, platform::Utf8ToUtf16(path));
    };
    DebugTrace(1, "[SOUND] opened on %s: gain %d, volume %d%s\n", mapFolder.c_str(), global.m_swAmp, volume,
               capture ? " (captured)" : "");
    return opened;
}

void CloseProgramSound() {
    NvTouchSound() = {};
    // Sinks are unpublished before Release frees them, so the probe and ProgramCaptureSink return
    // null from then on.
    for (auto& sink : g_capture) sink.store(nullptr);
    MgrSoundManager::Instance().Release();
}

bool ProgramSoundSettling() {
    MgrSoundManager& sound = MgrSoundManager::Instance();
    const uint64_t now = platform::GetTickCount64();
    for (int channel = 0; channel < kSoundChannels; ++channel) {
        const CaptureAudioSink* sink = g_capture[channel].load();
        const MgrSoundUnit* unit = sound.Unit(channel);
        if (!sink || !unit) continue;
        // Channels without a capture sink are skipped, so a program opened without capture never
        // reports settling.
        if (unit->IsPending() || (unit->IsBusy() && now >= sink->EndsAtMs())) return true;
    }
    return false;
}

const CaptureAudioSink* ProgramCaptureSink(int channel) {
    return channel >= 0 && channel < kSoundChannels ? g_capture[channel].load() : nullptr;
}
