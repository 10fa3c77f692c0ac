// Voice bank index and data files from untrusted bytes: the first two bytes
// give the index length, then the index bytes (used as the base bank's
// in-memory index and the extended bank's on-disk index), the rest is the
// data file. Every entry's id, and the id the entry would have in the other
// bank, is looked up and a sentence of the first twenty built. The largest
// decoded size is held at 16 KiB (a clip and the sentence): every bound is
// checked as with the program's 16 MiB, but no input can make a run fill
// and decode megabytes, which kept the target below a thousand runs a second.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "guidance/wave_bank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = [] {
        std::string dir = fuzzsupport::MakeMemoryFolder("wave_bank_index_fuzz");
        if (!fuzzsupport::MemoryFiles().MakeFolder(dir + "/Wave")) std::abort();
        return dir;
    }();
    if (size < 2) return 0;
    const size_t indexBytes = std::min<size_t>(size - 2, data[0] | (data[1] << 8));
    const uint8_t* index = data + 2;
    const uint8_t* dat = index + indexBytes;
    const size_t datBytes = size - 2 - indexBytes;
    for (const char* bank : {"BaseWave", "ExtendWave"}) {
        fuzzsupport::WriteBytes(root + "/Wave/" + bank + ".idx", index, indexBytes);
        fuzzsupport::WriteBytes(root + "/Wave/" + bank + ".dat", dat, datBytes);
    }
    constexpr uint32_t kMaxDecoded = 16384;
    MgrWaveBankSet banks;
    banks.SetMaxDecodedBytes(kMaxDecoded);
    banks.OpenWaveBanks(root);
    std::vector<uint32_t> ids;
    for (size_t pos = 0; pos + kWaveIndexEntryBytes <= indexBytes && ids.size() < 20; pos += kWaveIndexEntryBytes) {
        WaveIndexEntry entry;
        ReadWaveIndexEntry(index + pos, entry);
        ids.push_back(entry.id);
        // The same entry through the other bank's index: in memory (base)
        // for even entries, on disk (extended) for odd ones.
        ids.push_back(entry.id % 2900 + ((pos / kWaveIndexEntryBytes) % 2 ? 3001 : 101));
    }
    if (ids.size() > 20) ids.resize(20);
    std::vector<uint8_t> sentence;
    if (banks.BuildSentence(ids.data(), ids.size(), sentence)) {
        if (sentence.size() < kWaveHeaderBytes || sentence.size() > kWaveHeaderBytes + kMaxDecoded) std::abort();
        const uint32_t dataBytes = sentence[40] | (sentence[41] << 8) | (sentence[42] << 16) |
                                   (static_cast<uint32_t>(sentence[43]) << 24);
        if (dataBytes != sentence.size() - kWaveHeaderBytes) std::abort();
    }
    return 0;
}
