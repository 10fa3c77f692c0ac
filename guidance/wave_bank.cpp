/*
 * Reads voice clips from index/data file pairs and joins them into one playable buffer. Each bank
 * binary-searches its 20-byte index entries by id, either held in memory or read from disk one
 * probe at a time. ReadClip then reads the stored bytes and turns them into 16-bit samples: raw
 * bytes are copied, GSM frames go through the set's shared decoder, and Ogg Vorbis streams are
 * decoded here. The bank set sends an id to one of three banks by range. BuildSentence sizes every
 * clip, allocates the header plus the total, reads each clip into place, then trims the buffer and
 * writes the header for the bytes actually placed.
 */
#include "guidance/wave_bank.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "platform/byte_cursor.h"
#include "platform/paths.h"

// The fields are read in stored order: id, codec, offset, stored size, decoded size. The result
// only reports whether the reader stayed inside the 20 bytes.
bool ReadWaveIndexEntry(const uint8_t* bytes, WaveIndexEntry& entry) {
    platform::ByteReader reader(bytes, kWaveIndexEntryBytes);
    entry.id = reader.U32();
    entry.codec = reader.U32();
    entry.offset = reader.U32();
    entry.storedSize = reader.U32();
    entry.decodedSize = reader.U32();
    return reader.Ok();
}

// The RIFF size counts everything after its own 8 bytes: 44 - 8 = 36 header bytes plus the
// samples, so 1000 sample bytes give 1036. The byte rate is 22050 * 2 = 44100 because each mono
// sample takes two bytes.
void WriteWaveHeader(uint8_t* header, uint32_t dataBytes) {
    platform::ByteWriter w;
    w.Bytes("RIFF", 4);
    w.U32(dataBytes + 36);
    w.Bytes("WAVE", 4);
    w.Bytes("fmt ", 4);
    w.U32(16);
    w.U16(1);                       // PCM
    w.U16(1);                       // mono
    w.U32(kWaveSampleRate);
    w.U32(kWaveSampleRate * 2);     // bytes per second
    w.U16(2);                       // block align
    w.U16(16);                      // bits per sample
    w.Bytes("data", 4);
    w.U32(dataBytes);
    static_assert(kWaveHeaderBytes == 44);
    std::memcpy(header, w.Data().data(), kWaveHeaderBytes);
}

// ------------------------------------------------------------ decoders

int64_t DecodeGsmClip(GsmDecoderState& state, const uint8_t* stored, size_t storedSize, uint8_t* out,
                      size_t outSize) {
    size_t written = 0;
    // Only whole frames are decoded, so a trailing fragment is never read. The loop also stops
    // once out is full, which can cut the last frame short.
    for (size_t pos = 0; pos + kGsmFrameBytes <= storedSize && written < outSize; pos += kGsmFrameBytes) {
        int16_t samples[kGsmFrameSamples] = {};
        GsmDecodeFrame(&state, stored + pos, samples);
        // The guard written + 2 <= outSize leaves an odd last byte of out unwritten; ReadClip's
        // zero fill covers it.
        for (size_t i = 0; i < kGsmFrameSamples && written + 2 <= outSize; ++i) {
            // Samples are stored low byte first, as 16-bit WAVE PCM expects. The unsigned cast
            // keeps the two's-complement bits of negative samples.
            const uint16_t v = static_cast<uint16_t>(samples[i]);
            out[written++] = static_cast<uint8_t>(v & 0xFF);
            out[written++] = static_cast<uint8_t>(v >> 8);
        }
    }
    // This never returns -1, so a clip without one whole frame yields 0 bytes and is later filled
    // with silence.
    return static_cast<int64_t>(written);
}

int64_t SharedGsmDecoder::DecodeClip(const uint8_t* stored, size_t storedSize, uint8_t* out, size_t outSize) {
    // The lock is held across the whole clip so that its frames advance the shared state in order,
    // with no frame of another caller's clip in between.
    MgrLock hold(m_lock);
    return DecodeGsmClip(m_state, stored, storedSize, out, outSize);
}

void SharedGsmDecoder::SetArithmetic(GsmArithmetic arithmetic) {
    MgrLock hold(m_lock);
    m_state.arithmetic = arithmetic;
}

// The state is copied under the lock, so the caller sees it between clips and never in the middle
// of one.
GsmDecoderState SharedGsmDecoder::State() {
    MgrLock hold(m_lock);
    return m_state;
}

namespace {

// The Ogg sync layer fed from a clip in memory, at most 4096 bytes a time.
class OggFeed {
public:
    OggFeed(const uint8_t* data, size_t size) : m_data(data), m_size(size) { ogg_sync_init(&m_sync); }
    ~OggFeed() { ogg_sync_clear(&m_sync); }
    OggFeed(const OggFeed&) = delete;
    OggFeed& operator=(const OggFeed&) = delete;

    // The next whole page; false when the clip's bytes are used up.
    bool NextPage(ogg_page& page) {
        for (;;) {
            // ogg_sync_pageout gives 1 for a complete page, 0 when it needs more bytes, and a
            // negative value after skipping bytes to resync. Only the 0 case feeds more input.
            const int r = ogg_sync_pageout(&m_sync, &page);
            if (r == 1) return true;
            if (r < 0) continue;   // bytes skipped to the next capture pattern
            if (m_fed >= m_size) return false;
            const size_t n = std::min<size_t>(4096, m_size - m_fed);
            char* buffer = ogg_sync_buffer(&m_sync, static_cast<long>(n));
            // A null buffer from the sync layer ends the feed as if the input were used up.
            if (!buffer) return false;
            std::memcpy(buffer, m_data + m_fed, n);
            ogg_sync_wrote(&m_sync, static_cast<long>(n));
            m_fed += n;
        }
    }

private:
    ogg_sync_state m_sync;
    const uint8_t* m_data;
    size_t m_size;
    size_t m_fed = 0;
};

// The states of one logical stream, cleared in the reverse order of set-up.
struct VorbisStream {
    ogg_stream_state stream;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    bool dspReady = false;
    // Only the stream, info and comment states are set up here. The dsp and block states are
    // initialised later, and only once the headers succeed, which is why the destructor checks
    // dspReady.
    explicit VorbisStream(int serial) {
        ogg_stream_init(&stream, serial);
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~VorbisStream() {
        if (dspReady) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        ogg_stream_clear(&stream);
    }
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;
};

}  // namespace

// Each pass of the outer loop decodes one logical stream: its three header packets, then audio
// packets until that stream's end-of-stream page, the input or out runs out. The result is -1 only
// when no stream reached synthesis set-up. Otherwise it is the byte count, even if a later stream
// breaks off.
int64_t DecodeVorbisClip(const uint8_t* stored, size_t storedSize, uint8_t* out, size_t outSize) {
    if (!stored) return -1;
    OggFeed feed(stored, storedSize);
    size_t written = 0;
    bool decodedAny = false;
    ogg_page page;
    while (written < outSize && feed.NextPage(page)) {
        // The first page starts a logical stream; its three header packets follow.
        VorbisStream s(ogg_page_serialno(&page));
        ogg_packet packet;
        bool ok = ogg_stream_pagein(&s.stream, &page) == 0;
        int headers = 0;
        while (ok && headers < 3) {
            const int r = ogg_stream_packetout(&s.stream, &packet);
            if (r == 0) {
                if (!feed.NextPage(page)) {
                    ok = false;
                } else {
                    ogg_stream_pagein(&s.stream, &page);   // pages of other streams are refused there
                }
                continue;
            }
            if (r < 0 || vorbis_synthesis_headerin(&s.info, &s.comment, &packet) < 0) {
                ok = false;
                break;
            }
            ++headers;
        }
        // A failed header or set-up stops all decoding rather than skipping to the next stream.
        // Bytes already written from earlier streams still count.
        if (!ok || s.info.channels < 1 || vorbis_synthesis_init(&s.dsp, &s.info) != 0) break;
        vorbis_block_init(&s.dsp, &s.block);
        s.dspReady = true;
        decodedAny = true;

        const int channels = s.info.channels;
        // This bounds the frames taken per batch; for example, 2 channels give 2048 frames.
        const int perRead = std::max(1, 4096 / channels);
        bool endOfStream = false;
        while (written < outSize) {
            const int r = ogg_stream_packetout(&s.stream, &packet);
            if (r == 0) {
                if (endOfStream || !feed.NextPage(page)) break;
                ogg_stream_pagein(&s.stream, &page);
                // The end-of-stream flag is noted after the page is added. The packets of that
                // last page are still drained, and the break happens only when none remain.
                if (ogg_page_eos(&page)) endOfStream = true;
                continue;
            }
            // A negative packetout result marks a gap in the page sequence; the packet is dropped
            // and decoding goes on.
            if (r < 0) {
                std::fputs("Corrupt or missing data in bitstream; continuing...\n", stderr);
                continue;
            }
            // If synthesis rejects a packet, nothing new is added, but PCM buffered from earlier
            // packets is still drained below.
            if (vorbis_synthesis(&s.block, &packet) == 0) vorbis_synthesis_blockin(&s.dsp, &s.block);
            float** pcm = nullptr;
            int samples = 0;
            while (written < outSize && (samples = vorbis_synthesis_pcmout(&s.dsp, &pcm)) > 0) {
                const int take = std::min(samples, perRead);
                for (int i = 0; i < take; ++i) {
                    for (int c = 0; c < channels; ++c) {
                        // Example: 0.5 gives floor(16383.5 + 0.5) = 16384. An overshoot such as
                        // 1.2 gives 39320, which the clamp cuts to 32767.
                        int v = static_cast<int>(std::floor(pcm[c][i] * 32767.0f + 0.5f));
                        v = std::clamp(v, -32768, 32767);
                        // Once out is full, this leaves each remaining channel loop at once. The
                        // rest of the batch is dropped but still reported as read, and the while
                        // condition then ends the loop.
                        if (written + 2 > outSize) break;
                        out[written++] = static_cast<uint8_t>(v & 0xFF);
                        out[written++] = static_cast<uint8_t>((v >> 8) & 0xFF);
                    }
                }
                vorbis_synthesis_read(&s.dsp, take);
            }
        }
    }
    return decodedAny ? static_cast<int64_t>(written) : -1;
}

// ------------------------------------------------------------ bank

int MgrWaveBank::Open(const std::string& indexPath, const std::string& dataPath, bool inMemory) {
    // Closing first means a reopen starts clean. If the index cannot be opened, the count stays 0
    // and every lookup fails.
    Close();
    platform::File index;
    if (index.Open(indexPath)) {
        const int64_t size = index.Size();
        // A trailing partial entry is dropped: 27510 bytes give 1375 entries. The count is capped
        // at the uint32 range.
        m_count = size > 0 ? static_cast<uint32_t>(std::min<int64_t>(size / kWaveIndexEntryBytes,
                                                                      std::numeric_limits<uint32_t>::max()))
                           : 0;
        m_inMemory = inMemory;
        if (inMemory) {
            try {
                m_index.resize(static_cast<size_t>(m_count) * kWaveIndexEntryBytes);
            } catch (const std::bad_alloc&) {
                m_index.clear();
                m_count = 0;
            }
            // When the in-memory read fails, the count drops to 0, so FindInMemory refuses every
            // id rather than searching stale bytes.
            if (!m_index.empty() && !index.ReadExactAt(0, m_index.data(), m_index.size())) {
                m_index.clear();
                m_count = 0;
            }
        } else {
            m_indexFile = std::move(index);
        }
    }
    // The data file is opened even when the index failed. The return value reflects only the data
    // file.
    m_data.Open(dataPath);
    return m_data.IsOpen() ? 1 : 0;
}

void MgrWaveBank::Close() {
    m_index.clear();
    m_count = 0;
    m_inMemory = false;
    m_indexFile.Close();
    m_data.Close();
}

bool MgrWaveBank::FindInMemory(uint32_t id, WaveIndexEntry& entry) const {
    // This guards against a count that does not match the bytes held. The size check keeps every
    // probe below inside the buffer.
    if (m_count == 0 || m_index.size() < static_cast<size_t>(m_count) * kWaveIndexEntryBytes) return false;
    int64_t lo = 0;
    int64_t hi = static_cast<int64_t>(m_count) - 1;
    // The search assumes ids ascend through the index. With duplicate ids, whichever one is probed
    // first is returned.
    while (hi >= lo) {
        const int64_t mid = (lo + hi) / 2;
        WaveIndexEntry probe;
        ReadWaveIndexEntry(m_index.data() + mid * kWaveIndexEntryBytes, probe);
        if (probe.id == id) {
            entry = probe;
            return true;
        }
        if (id < probe.id) hi = mid - 1;
        else lo = mid + 1;
    }
    return false;
}

bool MgrWaveBank::FindOnFile(uint32_t id, WaveIndexEntry& entry) const {
    if (m_count == 0 || !m_indexFile.IsOpen()) return false;
    int64_t lo = 0;
    int64_t hi = static_cast<int64_t>(m_count) - 1;
    while (hi >= lo) {
        const int64_t mid = (lo + hi) / 2;
        uint8_t bytes[kWaveIndexEntryBytes];
        // A failed probe read ends the search as not found.
        if (!m_indexFile.ReadExactAt(static_cast<uint64_t>(mid) * kWaveIndexEntryBytes, bytes, sizeof bytes))
            return false;
        WaveIndexEntry probe;
        ReadWaveIndexEntry(bytes, probe);
        if (probe.id == id) {
            entry = probe;
            return true;
        }
        if (id < probe.id) hi = mid - 1;
        else lo = mid + 1;
    }
    return false;
}

bool MgrWaveBank::Find(uint32_t id, WaveIndexEntry& entry) const {
    return m_inMemory ? FindInMemory(id, entry) : FindOnFile(id, entry);
}

uint32_t MgrWaveBank::GetDecodedSize(uint32_t id) const {
    WaveIndexEntry entry;
    // An entry whose decoded size exceeds the limit is reported as size 0, so sentence building
    // treats it like a missing id.
    return Find(id, entry) && entry.decodedSize <= m_maxDecodedBytes ? entry.decodedSize : 0;
}

int MgrWaveBank::ReadClip(uint8_t* dest, size_t destSize, uint32_t id) const {
    WaveIndexEntry entry;
    if (!dest || !Find(id, entry) || !m_data.IsOpen() || entry.decodedSize > m_maxDecodedBytes) return 0;
    const size_t decoded = entry.decodedSize;
    if (destSize < decoded) return 0;
    // An unknown codec returns success without reading the data file, so its offset and size are
    // never checked.
    if (entry.codec > kWaveCodecVorbis) {
        // No decoder knows it: nothing is decoded, and its place in the
        // sentence stays (as silence) so that the words around it keep
        // their timing.
        std::memset(dest, 0, decoded);
        return 1;
    }
    // GSM clips need the set's decoder. A bank used without SetDecoder fails them.
    if (entry.codec == kWaveCodecGsm && !m_decoder) return 0;
    // The stored bytes must lie inside the data file: a damaged entry must
    // not ask for gigabytes of scratch memory.
    const int64_t fileSize = m_data.Size();
    // The sum is formed in 64 bits so that a large offset plus size cannot wrap. In 32 bits,
    // 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass.
    if (fileSize < 0 || static_cast<uint64_t>(entry.offset) + entry.storedSize > static_cast<uint64_t>(fileSize))
        return 0;

    if (entry.codec == kWaveCodecRaw) {
        // Raw bytes are copied up to the decoded size. A shorter stored clip is padded with
        // silence, and extra stored bytes are ignored.
        const size_t n = std::min<size_t>(entry.storedSize, decoded);
        if (n > 0 && !m_data.ReadExactAt(entry.offset, dest, n)) return 0;
        std::memset(dest + n, 0, decoded - n);
        return 1;
    }

    std::vector<uint8_t> scratch;
    try {
        scratch.resize(entry.storedSize);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!scratch.empty() && !m_data.ReadExactAt(entry.offset, scratch.data(), scratch.size())) return 0;
    const int64_t written = entry.codec == kWaveCodecGsm
                                ? m_decoder->DecodeClip(scratch.data(), scratch.size(), dest, decoded)
                                : DecodeVorbisClip(scratch.data(), scratch.size(), dest, decoded);
    if (written < 0) return 0;
    // Neither decoder writes past decoded, so this fills exactly the remaining tail with silence.
    std::memset(dest + written, 0, decoded - static_cast<size_t>(written));
    return 1;
}

// ------------------------------------------------------------ bank set

MgrWaveBankSet::MgrWaveBankSet() {
    // The decoder member is already built when the body runs, so each bank gets a valid pointer to
    // the one shared decoder.
    for (MgrWaveBank& bank : m_banks) bank.SetDecoder(m_decoder.get());
}

int MgrWaveBankSet::OpenWaveBanks(const std::string& rootFolder) {
    Close();
    auto path = [&](const char* name) { return platform::ResolveUnder(rootFolder, name); };
    // The alarm and base indexes are loaded into memory; the extended index stays on disk and is
    // read per probe. Open results are ignored, so 1 is always returned.
    m_banks[0].Open(path("Wave\\AlarmWave.idx"), path("Wave\\AlarmWave.dat"), true);
    m_banks[1].Open(path("Wave\\BaseWave.idx"), path("Wave\\BaseWave.dat"), true);
    // A missing base index gives a count of 0, which also sets compatibility mode.
    m_baseCompatibility = m_banks[1].Count() < kWaveBaseCurrentEntries;
    m_banks[2].Open(path("Wave\\ExtendWave.idx"), path("Wave\\ExtendWave.dat"), false);
    return 1;
}

void MgrWaveBankSet::SetMaxDecodedBytes(uint32_t bytes) {
    // The set keeps its own copy because BuildSentence bounds the whole sentence with it. Each
    // bank bounds single clips.
    m_maxDecodedBytes = bytes;
    for (MgrWaveBank& bank : m_banks) bank.SetMaxDecodedBytes(bytes);
}

void MgrWaveBankSet::Close() {
    for (MgrWaveBank& bank : m_banks) bank.Close();
    m_baseCompatibility = false;
}

int MgrWaveBankSet::BankOf(uint32_t id) {
    // Examples: 100 goes to bank 0, 101 and 3000 to bank 1, 3001 to bank 2.
    if (id <= kWaveAlarmLastId) return 0;
    if (id <= kWaveBaseLastId) return 1;
    return 2;
}

uint32_t MgrWaveBankSet::GetDecodedSize(uint32_t id) const { return m_banks[BankOf(id)].GetDecodedSize(id); }

bool MgrWaveBankSet::BuildSentence(const uint32_t* ids, size_t count, std::vector<uint8_t>& out) const {
    const uint64_t maxData = m_maxDecodedBytes;
    uint64_t total = 0;
    for (size_t i = 0; ids && i < count; ++i) {
        const uint64_t size = GetDecodedSize(ids[i]);
        // A clip that would push the total over the limit is left out, but a later smaller clip
        // may still fit. With a 16 MiB limit, clips of 10, 10 and 5 MiB total 15 MiB, and the
        // second is skipped.
        if (total + size <= maxData) total += size;
    }
    try {
        out.assign(kWaveHeaderBytes + total, 0);
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
    uint64_t pos = 0;
    for (size_t i = 0; ids && i < count; ++i) {
        const uint32_t size = GetDecodedSize(ids[i]);
        // A failed read leaves pos where it was, so later clips move up to close the gap and the
        // buffer is trimmed at the end.
        if (size == 0 || pos + size > total) continue;
        uint8_t* dest = out.data() + kWaveHeaderBytes + pos;
        if (m_banks[BankOf(ids[i])].ReadClip(dest, size, ids[i])) pos += size;
    }
    out.resize(kWaveHeaderBytes + pos);
    // pos never exceeds the limit, which is itself a uint32, so the cast keeps the value.
    WriteWaveHeader(out.data(), static_cast<uint32_t>(pos));
    return true;
}
