// The program's sound unit in a headless run: capture sinks on the
// program's clock, and the probe a scripted run's clock waits on, so the
// channel states the screens read follow the clock and not the machine.
#include "shell/program_sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "guidance/audio_sink.h"
#include "guidance/sound_manager.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "settings/global_data.h"
#include "support/temp_dir.h"
#include "tools/writers/app_files_writer.h"

namespace {

// Waits (bounded) until no channel has anything to catch up with.
bool Settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ProgramSoundSettling()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(ProgramSoundTest, ChannelStatesFollowTheProgramsClockOnceSettled) {
    platform::FakeClock clock(5000);
    platform::ScopedClock scope(clock);
    CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    global.m_swAmp = 1500;
    global.m_swVolumeControl = 0;
    testsupport::TempDir dir;
    // 100 ms of tone at 22050 Hz: 2205 frames.
    const std::vector<uint8_t> wave = appwriter::ToneWave({{1000, 100}});
    ASSERT_TRUE(platform::AtomicReplaceFile(dir.File("tone.wav"), wave.data(), wave.size()));

    ASSERT_EQ(OpenProgramSound(true), 1);
    MgrSoundManager& sound = MgrSoundManager::Instance();
    EXPECT_EQ(sound.Unit(0)->Gain(), 1500);
    EXPECT_EQ(sound.Unit(1)->Gain(), 1500);
    EXPECT_EQ(sound.Volume(), 15);   // without SWVOLUMECTRL the level stays where it starts
    const CaptureAudioSink* sink = ProgramCaptureSink(1);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(ProgramCaptureSink(2), nullptr);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const uint64_t start = clock.TickMs64();
        ASSERT_EQ(sound.PlayWaveFile(1, 0, platform::Utf8ToUtf16(dir.File("tone.wav"))), 0);
        ASSERT_TRUE(Settle());
        // Taken and written at the clock's tick; it plays for its 100 ms.
        ASSERT_EQ(sink->SoundCount(), static_cast<size_t>(round + 1));
        EXPECT_EQ(sink->Sounds().back().startTickMs, start);
        EXPECT_EQ(sink->EndsAtMs(), start + 100);
        EXPECT_EQ(sound.IsPlaying(1), 1);
        clock.SetTick(start + 99);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(sound.IsPlaying(1), 1);
        // Past its end the channel is free as soon as the clock may move on.
        clock.SetTick(start + 100);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(sound.IsPlaying(1), 0);
        clock.Advance(1000);
    }

    CloseProgramSound();
    EXPECT_EQ(sound.Unit(0), nullptr);
    EXPECT_EQ(ProgramCaptureSink(1), nullptr);
    EXPECT_FALSE(ProgramSoundSettling());
    global.m_swAmp = 0;
}

}  // namespace
