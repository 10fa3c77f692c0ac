// The SDL2 audio sink on SDL's "disk" audio driver, which writes every byte
// the device plays to a file: what a sentence leaves there equals what the
// capture sink records, "done" comes only once the queue has drained, and
// the "WAVEDEVICE" choices (-1, an index no device has) still reach the
// device. The driver writes silence while nothing is queued, so the sound
// lies between silence in the file. With "WAVEOUT" 1 the channel closes the
// device when the sink says "done", and closing drops what is still queued:
// a "done" that came before the queue drained leaves the file short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "guidance/audio_sink.h"
#include "guidance/sound_manager.h"
#include "sound_fixture.h"

namespace {

// The wait below is a guard against a hang, never a measure of speed: it
// ends as soon as the channel has heard that its sound was played.
constexpr int kHangGuardWaits = 600;   // of at most 100 ms each: a minute

class DiskAudio {
public:
    explicit DiskAudio(std::string path) : m_path(std::move(path)) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", m_path.c_str(), 1);
    }
    ~DiskAudio() {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
    const std::string& Path() const { return m_path; }
    std::vector<uint8_t> Bytes() const {
        std::ifstream in(m_path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string m_path;
};

bool AllZero(const uint8_t* begin, const uint8_t* end) {
    return std::all_of(begin, end, [](uint8_t b) { return b == 0; });
}

// Finds the sound in what the device played: silence, the sound's bytes
// exactly, then silence. Samples are 16-bit, so the sound starts on an
// even offset. Returns the offset, or -1 (with the reason) when the file is
// not silence + sound + silence.
int64_t FindSound(const std::vector<uint8_t>& played, const std::vector<uint8_t>& sound, std::string* why) {
    const auto firstNonZero = [](const std::vector<uint8_t>& b) -> size_t {
        size_t i = 0;
        while (i + 1 < b.size() && b[i] == 0 && b[i + 1] == 0) i += 2;
        return i;
    };
    const size_t soundLead = firstNonZero(sound);
    const size_t playedLead = firstNonZero(played);
    if (soundLead >= sound.size() || playedLead < soundLead) {
        *why = "no sound in the file";
        return -1;
    }
    const size_t offset = playedLead - soundLead;
    if (offset % 2 != 0 || offset + sound.size() > played.size()) {
        *why = "the file ends inside the sound";
        return -1;
    }
    if (!std::equal(sound.begin(), sound.end(), played.begin() + static_cast<std::ptrdiff_t>(offset))) {
        *why = "the samples differ";
        return -1;
    }
    if (!AllZero(played.data() + offset + sound.size(), played.data() + played.size())) {
        *why = "something other than silence after the sound";
        return -1;
    }
    return static_cast<int64_t>(offset);
}

// The same sentence through the sound unit on capture sinks and on the SDL
// sink with each "WAVEOUT"/"WAVEDEVICE" choice.
class SdlSoundUnit : public soundtest::SoundFixture {
protected:
    std::vector<uint8_t> CapturedSentence() {
        StartManager();
        const uint32_t ids[] = {1201, 1204};
        EXPECT_EQ(m_manager.PlayVoice(0, 0, ids, 2), 0);
        EXPECT_TRUE(WaitSounds(0, 1));
        std::vector<uint8_t> pcm = m_sinks[0]->Sounds().at(0).pcm;
        m_manager.Release();
        return pcm;
    }
};

TEST_F(SdlSoundUnit, ASentenceReachesTheDeviceAsTheCaptureRecordsIt) {
    const std::vector<uint8_t> captured = CapturedSentence();
    ASSERT_EQ(captured.size(), 3000u + 40 * 320) << "the raw clip and forty speech frames";
    struct Case { int waveOut; int waveDevice; const char* what; } cases[] = {
        {0, -1, "the default device"},
        {1, -1, "no fixed device: the first that opens"},
        {1, 7, "a device that does not exist: the first that opens"},
        {1, 0, "the fixed device 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        DiskAudio disk(dir.Path() + "/played.raw");
        MgrSoundManager manager;
        ASSERT_EQ(manager.Init(m_dir.Path(), SoundOutputConfig{c.waveOut, c.waveDevice},
                               [](int) { return MakeSdlAudioSink(); }),
                  1);
        const uint32_t ids[] = {1201, 1204};
        ASSERT_EQ(manager.PlayVoice(0, 0, ids, 2), 0);
        if (c.waveOut == 1) {
            std::unique_ptr<AudioSink> probe = MakeSdlAudioSink();
            EXPECT_EQ(probe->DeviceCount(), 1) << "the disk driver has one device";
        }
        bool idle = false;
        for (int i = 0; i < kHangGuardWaits && !idle; ++i) {
            idle = !manager.IsPlaying(0);
            if (!idle) manager.Unit(0)->Settled().Wait(100);
        }
        EXPECT_TRUE(idle) << "the channel never heard that the device had played the sentence";
        EXPECT_EQ(manager.Unit(0)->LastResult(), MgrSoundUnit::kRenderOk);
        manager.Release();   // closes the device, and with it the file
        const std::vector<uint8_t> played = disk.Bytes();
        std::string why;
        EXPECT_GE(FindSound(played, captured, &why), 0) << why << " (" << played.size() << " bytes played)";
    }
}

}  // namespace
