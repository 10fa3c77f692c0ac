/*
 * Plays voice prompts on a fixed set of sound channels, each owned by an MgrSoundUnit that has its
 * own worker thread and audio sink. Callers go through MgrSoundManager, which checks the channel
 * and priority rules and passes the request to a unit: either a sentence of ids built from the
 * shared wave banks, or a wave file path. The unit keeps the request in a single slot under a
 * mutex, marks it busy and pending, and wakes its thread. The thread renders the request into a
 * buffer, parses it as PCM wave data, scales it by the gain, opens the device for its format and
 * writes it, then polls until the sink reports done. Shut-down waits a bounded time; a thread that
 * does not end is detached, and its unit is handed to the thread's shared end so the thread
 * destroys it.
 */
#include "guidance/sound_manager.h"

#include <algorithm>
#include <cstring>

#include "foundation/crash_report.h"
#include "foundation/debug_trace.h"
#include "platform/byte_cursor.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "settings/global_data.h"

namespace {

constexpr char kThreadName[] = "MgrSoundUnit::WorkThread";
// How often the thread looks at the device while a sound plays, and while idle.
constexpr uint32_t kPlayingPollMs = 10;
constexpr uint32_t kIdlePollMs = 1000;

}  // namespace

// Maps a level to the 16-bit device volume. Zero or below is silent, and levels above
// kSoundMaxLevel count as the maximum; level 3 gives 165 x 65535 / 225 = 48059.
uint16_t VolumeForLevel(int level) {
    if (level <= 0) return 0;
    level = std::min(level, kSoundMaxLevel);
    // (L x 5 / 15 + 10) x 65535 / 15 in exact fractions: (5L + 150) x 65535 / 225.
    return static_cast<uint16_t>((static_cast<uint32_t>(5 * level + 150) * 65535u / 225u) & 0xFFFF);
}

// Turns a gain in thousandths into a multiplier in eighths for ApplyGain. Below 1125 it stays 8
// (unchanged), and 2000 and up gives 16 (double). Between them each 125 adds one to 9, so 1500
// gives 9 + 375 / 125 = 12, that is 1.5 times.
int GainFactor(int32_t gainThousandths) {
    if (gainThousandths < 1125) return 8;
    if (gainThousandths >= 2000) return 16;
    return 9 + (gainThousandths - 1125) / 125;
}

// Walks the chunks of a RIFF/WAVE image, bounded by both the buffer size and the RIFF length plus
// its 8-byte header. The format comes from each fmt chunk of at least 16 bytes; the data offset
// and length come from the first data chunk only, clipped to the bytes left. Accepts only format
// tag 1 with 8- or 16-bit samples and non-zero channels and rate.
bool ParseWave(const uint8_t* data, size_t size, ParsedWave& wave) {
    platform::ByteReader reader(data, size);
    char riff[4], kind[4];
    reader.Bytes(riff, 4);
    const uint32_t riffSize = reader.U32();
    reader.Bytes(kind, 4);
    if (!reader.Ok() || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(kind, "WAVE", 4) != 0) return false;
    const size_t end = static_cast<size_t>(std::min<uint64_t>(size, uint64_t{riffSize} + 8));
    bool haveFormat = false, haveData = false;
    while (reader.Ok() && reader.Position() + 8 <= end) {
        char id[4];
        reader.Bytes(id, 4);
        const uint32_t length = reader.U32();
        const size_t body = reader.Position();
        const size_t available = end - std::min(end, body);
        if (std::memcmp(id, "fmt ", 4) == 0 && length >= 16 && available >= 16) {
            WaveFormat& f = wave.format;
            f.formatTag = reader.U16();
            f.channels = reader.U16();
            f.samplesPerSec = reader.U32();
            f.avgBytesPerSec = reader.U32();
            f.blockAlign = reader.U16();
            f.bitsPerSample = reader.U16();
            haveFormat = reader.Ok();
        } else if (std::memcmp(id, "data", 4) == 0 && !haveData) {
            wave.dataOffset = body;
            wave.dataBytes = std::min<size_t>(length, available);
            haveData = true;
        }
        // A chunk body of odd length is followed by a pad byte, so a 7-byte chunk puts the next
        // header 8 bytes on. A chunk ending past the bound stops the walk.
        const uint64_t next = uint64_t{body} + length + (length & 1);
        if (next > end) break;
        reader.Seek(static_cast<size_t>(next));
    }
    if (!haveFormat || !haveData) return false;
    const WaveFormat& f = wave.format;
    if (f.formatTag != 1 || f.channels == 0 || f.samplesPerSec == 0) return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
    return true;
}

// Scales the samples in place by the factor over 8, saturating at the sample range. A 16-bit
// sample of 20000 with factor 12 becomes 30000, while one of 30000 clips to 32767. Factor 8 leaves
// the buffer untouched.
void ApplyGain(uint8_t* samples, size_t bytes, const WaveFormat& format, int32_t gainThousandths) {
    const int k = GainFactor(gainThousandths);
    if (k == 8 || !samples) return;
    if (format.bitsPerSample == 16) {
        // Samples are little-endian byte pairs; a trailing odd byte is left alone.
        for (size_t i = 0; i + 1 < bytes; i += 2) {
            const int32_t s = static_cast<int16_t>(samples[i] | (samples[i + 1] << 8));
            const int32_t v = std::clamp((s * k) >> 3, -32768, 32767);
            samples[i] = static_cast<uint8_t>(v & 0xFF);
            samples[i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
        }
    } else if (format.bitsPerSample == 8) {
        // 8-bit wave samples are unsigned about 128.
        for (size_t i = 0; i < bytes; ++i) {
            // For example a stored 200 is +72 about the centre; doubled it is 144, which clips to
            // 127 and is stored as 255.
            const int32_t s = static_cast<int32_t>(samples[i]) - 128;
            samples[i] = static_cast<uint8_t>(std::clamp((s * k) >> 3, -128, 127) + 128);
        }
    }
}

// ------------------------------------------------------------ channel

MgrSoundUnit::MgrSoundUnit(int channel, std::shared_ptr<const MgrWaveBankSet> banks, std::unique_ptr<AudioSink> sink,
                           SoundOutputConfig config)
    : m_channel(channel), m_banks(std::move(banks)), m_sink(std::move(sink)), m_config(config) {}

MgrSoundUnit::~MgrSoundUnit() { Release(); }

// Returns 0 when the thread already runs, the sink or banks are missing, or the thread cannot be
// made. The thread holds its own reference to the shared end, so the end outlives the unit.
int MgrSoundUnit::CreateThread() {
    if (m_thread.joinable() || !m_sink || !m_banks) return 0;
    try {
        m_end = std::make_shared<ThreadEnd>();
        m_thread = std::thread([this, end = m_end] {
            platform::SetCurrentThreadName(kThreadName);
            PrepareThreadForCrashReport();
            RunThreadBodyGuarded(kThreadName, [this] { WorkThread(); });
            // From here on only the shared end is touched; a unit handed
            // over goes with the thread.
            std::unique_ptr<MgrSoundUnit> heir;
            {
                std::lock_guard<std::mutex> hold(end->lock);
                end->ended = true;
                // A unit handed over by Dispose is taken here and destroyed when the lambda
                // returns, after the thread body is finished with it.
                heir = std::move(end->heir);
            }
        });
    } catch (const std::system_error&) {
        return 0;
    }
    return 1;
}

// Releases the unit's thread if it runs, then destroys the unit. The exception is a thread that
// was detached and has not ended: it still uses the unit's members, so the unit is parked in the
// shared end for that thread to destroy.
void MgrSoundUnit::Dispose(std::unique_ptr<MgrSoundUnit> unit) {
    if (!unit) return;
    if (unit->m_thread.joinable()) unit->Release();
    const std::shared_ptr<ThreadEnd> end = unit->m_end;
    if (end && !unit->m_thread.joinable()) {
        std::lock_guard<std::mutex> hold(end->lock);
        if (!end->ended) {
            DebugTrace(0, "[SOUND] channel %d: its unit goes with the thread's end\n", unit->m_channel);
            end->heir = std::move(unit);
            return;
        }
    }
    // The thread has ended or was never made: the unit goes now.
}

// Replaces any request not yet taken, since there is only one slot. Returns 0 when queued, and 1
// when there is no thread or ids is null with a non-zero count. At most kSoundMaxIds ids are kept.
int MgrSoundUnit::PlayIds(uint32_t flags, const uint32_t* ids, size_t count) {
    if (!m_thread.joinable() || (!ids && count > 0)) return 1;
    {
        MgrLock lock(m_requestMutex);
        m_request.mode = kModeSentence;
        m_request.count = std::min(count, kSoundMaxIds);
        std::copy(ids, ids + m_request.count, m_request.ids);
        m_request.path.clear();
        m_request.flags = flags;
        // Busy and pending rise together under the request mutex, so the thread's
        // ClearBusyUnlessPending cannot drop busy between them.
        m_busy.store(true);
        m_pending.store(true);
    }
    m_play.Set();
    return 0;
}

// Works like PlayIds for a wave file; a path of kSoundMaxPathChars characters or more is refused
// with 1.
int MgrSoundUnit::PlayFile(uint32_t flags, const std::u16string& path) {
    if (!m_thread.joinable() || path.size() >= kSoundMaxPathChars) return 1;
    {
        MgrLock lock(m_requestMutex);
        m_request.mode = kModeFile;
        m_request.count = 0;
        m_request.path = path;
        m_request.flags = flags;
        m_busy.store(true);
        m_pending.store(true);
    }
    m_play.Set();
    return 0;
}

void MgrSoundUnit::Stop() { m_stop.Set(); }

// Only the wave-out configuration takes a volume, and it returns 1 only then. The level is stored
// so that OpenDevice can apply it again to a device it reopens.
int MgrSoundUnit::SetVolume(int level) {
    if (m_config.waveOut != 1 || level < 0 || level > kSoundMaxLevel) return 0;
    m_level.store(level);
    m_sink->SetVolume(VolumeForLevel(level));
    return 1;
}

// Signals stop and quit, then waits up to timeoutMs for done. Returns 1 when the thread was joined
// or never ran, and 0 when it was left detached.
int MgrSoundUnit::Release(uint32_t timeoutMs) {
    if (!m_thread.joinable()) return 1;
    m_stop.Set();
    m_quit.Set();
    if (!m_done.Wait(timeoutMs)) {
        // Every wait of the thread is bounded, so this means it is stuck in
        // the device; leave it rather than hang the shut-down.
        DebugTrace(0, "[SOUND] channel %d: %s did not end\n", m_channel, kThreadName);
        m_thread.detach();
        return 0;
    }
    m_thread.join();
    m_buffer.clear();
    return 1;
}

// Busy stays set when a new request arrived after Render took the last one, so IsBusy keeps
// covering that request.
void MgrSoundUnit::ClearBusyUnlessPending() {
    MgrLock lock(m_requestMutex);
    if (!m_pending.load()) m_busy.store(false);
}

void MgrSoundUnit::StopOutput() {
    m_playing = false;
    if (m_sink->IsOpen()) {
        m_sink->Reset();
        // The wave-out path closes its device after each sound.
        if (m_config.waveOut == 1) m_sink->Close();
    }
}

// Keeps an open device whose format matches, otherwise reopens it. Outside wave-out the sink is
// opened with device -1. In wave-out the configured device is tried first, then each index from 0
// until one opens, and the stored level is applied. The format is remembered only on success.
int MgrSoundUnit::OpenDevice(const WaveFormat& format) {
    if (m_sink->IsOpen() && m_deviceFormat == format) return 1;
    m_sink->Close();
    int opened = 0;
    if (m_config.waveOut != 1) {
        opened = m_sink->Open(-1, format);
    } else {
        if (m_config.waveDevice != -1) opened = m_sink->Open(m_config.waveDevice, format);
        for (int device = 0, count = m_sink->DeviceCount(); !opened && device < count; ++device)
            opened = m_sink->Open(device, format);
        if (opened) m_sink->SetVolume(VolumeForLevel(m_level.load()));
    }
    if (!opened) return 0;
    m_deviceFormat = format;
    return 1;
}

// Copies the request and clears pending under the lock, so a request made later stays pending and
// its play signal is served on a later wait. m_buffer holds the sound until the next render or
// release. Returns kRenderNoBuffer when nothing could be built or parsed, and kRenderDeviceFailed
// when the device would not open or take the data.
int MgrSoundUnit::Render() {
    Request request;
    {
        MgrLock lock(m_requestMutex);
        request = m_request;
        m_pending.store(false);
    }
    m_buffer.clear();
    if (request.mode == kModeSentence) {
        if (!m_banks->BuildSentence(request.ids, request.count, m_buffer)) m_buffer.clear();
    } else if (request.mode == kModeFile) {
        std::string native;
        if (!platform::NativePath(platform::Utf16ToUtf8(request.path), native) ||
            !platform::ReadWholeFile(native, m_buffer))
            m_buffer.clear();
    }
    ParsedWave wave;
    if (m_buffer.empty() || !ParseWave(m_buffer.data(), m_buffer.size(), wave)) return kRenderNoBuffer;
    uint8_t* samples = m_buffer.data() + wave.dataOffset;
    ApplyGain(samples, wave.dataBytes, wave.format, m_gain.load());
    if (!OpenDevice(wave.format) || !m_sink->Write(samples, wave.dataBytes)) {
        StopOutput();
        return kRenderDeviceFailed;
    }
    m_playing = true;
    return kRenderOk;
}

// Play restarts output with the current request, stop ends output, and quit leaves the loop. After
// every wake-up, timeouts included, a finished sound closes the wave-out device, clears busy and
// signals settled. On leaving, it clears pending and busy and signals done, which Release waits
// for.
void MgrSoundUnit::WorkThread() {
    for (;;) {
        const int which = platform::Event::WaitAny({&m_play, &m_stop, &m_quit},
                                                   m_playing ? kPlayingPollMs : kIdlePollMs);
        if (which == 2) break;
        if (which == 0) {
            StopOutput();
            const int result = Render();
            m_lastResult.store(result);
            if (result != kRenderOk) {
                // Nothing plays: a channel whose device failed must not stay busy.
                ClearBusyUnlessPending();
                m_settled.Set();
            }
        } else if (which == 1) {
            // Settled is signalled only when a playing sound was actually cut off.
            const bool wasPlaying = m_playing;
            StopOutput();
            ClearBusyUnlessPending();
            if (wasPlaying) m_settled.Set();
        }
        if (m_playing && m_sink->IsDone()) {
            m_playing = false;
            if (m_config.waveOut == 1) m_sink->Close();
            ClearBusyUnlessPending();
            m_settled.Set();
        }
    }
    StopOutput();
    m_sink->Close();
    {
        MgrLock lock(m_requestMutex);
        m_pending.store(false);
        m_busy.store(false);
    }
    m_done.Set();
}

// ------------------------------------------------------------ manager

MgrSoundManager& MgrSoundManager::Instance() {
    static MgrSoundManager manager;
    return manager;
}

// Takes the output choice from the global configuration and gives each channel an SDL sink.
int MgrSoundManager::Init(const std::string& rootFolder) {
    const CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    SoundOutputConfig config;
    config.waveOut = global.m_waveOut;
    config.waveDevice = global.m_waveDevice;
    return Init(rootFolder, config, [](int) { return MakeSdlAudioSink(); });
}

// Tears down any previous units first. Then it opens the banks and records in the global data
// whether the extended banks opened and whether base compatibility holds. Each channel gets a unit
// at the maximum level (applied in wave-out only) and its own thread. Returns 0 when any thread
// failed, while the other channels still run.
int MgrSoundManager::Init(const std::string& rootFolder, const SoundOutputConfig& config,
                          const SinkFactory& makeSink) {
    Release();
    m_banks->OpenWaveBanks(rootFolder);
    CMgrConfigGlobalData& global = CMgrConfigGlobalData::Instance();
    if (!m_banks->ExtendedOpen()) global.m_extendWave = 0;
    global.m_waveBaseCompat = m_banks->BaseCompatibility() ? 1 : 0;
    m_level.store(kSoundMaxLevel);
    int ok = 1;
    for (int channel = 0; channel < kSoundChannels; ++channel) {
        m_units[channel] = std::make_unique<MgrSoundUnit>(channel, m_banks, makeSink ? makeSink(channel) : nullptr,
                                                          config);
        m_units[channel]->SetVolume(kSoundMaxLevel);
        if (!m_units[channel]->CreateThread()) ok = 0;
    }
    return ok;
}

// Returns 4 for a channel out of range, 1 when refused, and otherwise the unit's result (0 when
// queued). Flag bit 1 refuses to cut off a busy channel. Channel 1 is refused while channel 0 is
// busy.
int MgrSoundManager::PlayVoice(int channel, uint32_t flags, const uint32_t* ids, int count) {
    if (channel < 0 || channel >= kSoundChannels) return 4;
    MgrSoundUnit* unit = m_units[channel].get();
    if (!unit || count < 0) return 1;
    if ((flags & 1) && unit->IsBusy()) return 1;
    if (channel == 1 && m_units[0] && m_units[0]->IsBusy()) return 1;
    return unit->PlayIds(flags, ids, static_cast<size_t>(count));
}

int MgrSoundManager::PlayWaveFile(int channel, uint32_t flags, const std::u16string& path) {
    if (channel < 0 || channel >= kSoundChannels) return 4;
    MgrSoundUnit* unit = m_units[channel].get();
    if (!unit) return 1;
    if ((flags & 1) && unit->IsBusy()) return 1;
    if (channel == 1 && m_units[0] && m_units[0]->IsBusy()) return 1;
    return unit->PlayFile(flags, path);
}

// A channel out of range counts as playing, and so does a request that is still pending.
int MgrSoundManager::IsPlaying(int channel) const {
    if (channel < 0 || channel >= kSoundChannels) return 1;
    const MgrSoundUnit* unit = m_units[channel].get();
    return unit && (unit->IsBusy() || unit->IsPending()) ? 1 : 0;
}

// A level above the maximum returns 4 and changes nothing; a negative level becomes 0, which is
// silence.
int MgrSoundManager::SetVolume(int level) {
    if (level > kSoundMaxLevel) return 4;
    if (level < 0) level = 0;
    m_level.store(level);
    for (auto& unit : m_units)
        if (unit) unit->SetVolume(level);
    return 0;
}

// Render reads the unit's gain when it builds a sound, so a sound already playing keeps its old
// gain.
void MgrSoundManager::SetGain(int32_t gainThousandths) {
    for (auto& unit : m_units)
        if (unit) unit->SetGain(gainThousandths);
}

// Releases and disposes every unit. When any thread was left running, its unit still holds the old
// bank set, so those banks are not closed; a fresh set replaces them for the next Init.
void MgrSoundManager::Release() {
    bool leftRunning = false;
    for (auto& unit : m_units) {
        if (!unit) continue;
        if (!unit->Release()) leftRunning = true;
        // A unit whose thread still runs goes with that thread's end.
        MgrSoundUnit::Dispose(std::move(unit));
    }
    if (leftRunning) {
        // The unit left running keeps the banks it reads; the next start
        // opens a set of its own.
        m_banks = std::make_shared<MgrWaveBankSet>();
    } else {
        m_banks->Close();
    }
}
