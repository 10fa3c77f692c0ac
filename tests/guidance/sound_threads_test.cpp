// Both channels decoding speech frames at the same time, through the one
// decoder memory of the banks, while the main thread keeps asking for more:
// every sound that reaches a sink has its sentence's length and its raw
// clip in place (no torn request); the thread checker watches the shared
// decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/thread_util.h"
#include "sound_fixture.h"

namespace {

class SoundThreadsTest : public soundtest::SoundFixture {};

TEST_F(SoundThreadsTest, BothChannelsDecodeWhileRequestsKeepComing) {
    StartManager();
    // Speech frames around the raw clip 1201 (3000 bytes).
    const uint32_t voice[] = {1204, 1201, 1202};
    const uint32_t touch[] = {1202, 1201, 5};
    std::vector<uint8_t> voiceAlone, touchAlone;
    ASSERT_TRUE(m_manager.Banks().BuildSentence(voice, 3, voiceAlone));
    ASSERT_TRUE(m_manager.Banks().BuildSentence(touch, 3, touchAlone));
    voiceAlone.erase(voiceAlone.begin(), voiceAlone.begin() + 44);
    touchAlone.erase(touchAlone.begin(), touchAlone.begin() + 44);

    int started[2] = {};
    for (int round = 0; round < 150; ++round) {
        // The interface channel first (it is refused while the voice is busy),
        // then the voice, which then renders while the interface sound does.
        if (m_manager.PlayVoice(1, 0, touch, 3) == 0) ++started[1];
        if (m_manager.PlayVoice(0, round % 3 == 0 ? 1 : 0, voice, 3) == 0) ++started[0];
        m_manager.IsPlaying(0);
        m_manager.IsPlaying(1);
        if (round % 10 == 9) {
            ASSERT_TRUE(PlayOutAndWaitIdle(0));
        }
    }
    ASSERT_TRUE(PlayOutAndWaitIdle(0));
    ASSERT_TRUE(PlayOutAndWaitIdle(1));
    EXPECT_GT(started[0], 0);
    EXPECT_GT(started[1], 0);
    ASSERT_GT(m_sinks[0]->SoundCount(), 0u);
    ASSERT_GT(m_sinks[1]->SoundCount(), 0u);
    // The raw clip follows 40 frames in the voice sentence, 5 in the other.
    const size_t rawAt[2] = {40 * 320, 5 * 320};
    const std::vector<uint8_t>* alone[2] = {&voiceAlone, &touchAlone};
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        const std::vector<uint8_t>& want = *alone[channel];
        for (const CaptureAudioSink::Sound& s : m_sinks[channel]->Sounds()) {
            ASSERT_EQ(s.pcm.size(), want.size());
            ASSERT_TRUE(std::equal(want.begin() + rawAt[channel], want.begin() + rawAt[channel] + 3000,
                                   s.pcm.begin() + rawAt[channel]));
        }
    }
}

// A device that hangs in Open until the test lets it go, and says when it
// has been deleted.
class HangingSink : public AudioSink {
public:
    HangingSink(platform::Event& entered, platform::Event& letGo, std::shared_ptr<platform::Event> gone)
        : m_entered(entered), m_letGo(letGo), m_gone(std::move(gone)) {}
    ~HangingSink() override { m_gone->Set(); }
    int DeviceCount() override { return 1; }
    int Open(int, const WaveFormat&) override {
        m_entered.Set();
        m_letGo.Wait(120000);   // bounded only so that a failing test cannot hang
        return 0;
    }
    bool IsOpen() const override { return false; }
    int Write(const uint8_t*, size_t) override { return 0; }
    bool IsDone() override { return true; }
    void Reset() override {}
    void Close() override {}
    void SetVolume(uint16_t) override {}

private:
    platform::Event& m_entered;
    platform::Event& m_letGo;
    std::shared_ptr<platform::Event> m_gone;   // shared: set on the unit's thread as the test goes on
};

// A channel whose thread hangs in the device is left behind by its release;
// handed over, the unit (with its device and banks) stays until its thread
// has ended, and goes then.
TEST_F(SoundThreadsTest, AUnitLeftInAHangingDeviceGoesWithItsThread) {
    soundtest::WriteSmallBanks(m_dir.Path());
    auto banks = std::make_shared<MgrWaveBankSet>();
    banks->OpenWaveBanks(m_dir.Path());
    platform::Event entered{true, false}, letGo{true, false};
    auto gone = std::make_shared<platform::Event>(true, false);
    auto unit = std::make_unique<MgrSoundUnit>(0, banks, std::make_unique<HangingSink>(entered, letGo, gone),
                                               SoundOutputConfig{});
    ASSERT_EQ(unit->CreateThread(), 1);
    const uint32_t ids[] = {1201};
    ASSERT_EQ(unit->PlayIds(0, ids, 1), 0);
    ASSERT_TRUE(entered.Wait(30000));
    EXPECT_EQ(unit->Release(50), 0);
    MgrSoundUnit::Dispose(std::move(unit));
    EXPECT_FALSE(gone->IsSet());
    letGo.Set();
    // The bound only keeps a failing test from hanging.
    EXPECT_TRUE(gone->Wait(120000));
}

}  // namespace
