// The advertisement server's list as it arrives: the bytes cut into chunks
// (sizes taken from the input's first byte), each fed to the list parser.
// Every taken line must be an allowed advertisement line within an entry,
// and no more lines than the room are taken.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "shell/ad_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzzsupport::SilenceTrace(), true);
    (void)quiet;
    if (size < 1) return 0;
    const size_t step = 1 + data[0] % 97;
    const size_t room = 1 + data[0] % kAdMaxEntries;
    ++data;
    --size;
    AdListParser parser;
    std::vector<AdListLine> lines;
    for (size_t at = 0; at < size; at += step) {
        const size_t n = size - at < step ? size - at : step;
        parser.Feed(reinterpret_cast<const char*>(data + at), n, lines, room);
    }
    parser.Finish(lines, room);
    if (lines.size() > room) std::abort();
    for (const AdListLine& line : lines) {
        if (line.text.empty() || line.text.size() >= kAdEntryChars) std::abort();
        if (line.text[0] == u'=' || line.text[0] == u'#') std::abort();
        if (line.kind < kAdMovie || line.kind > kAdGif || AdKindOfName(line.text) != line.kind) std::abort();
        if (!IsAllowedAdLine(line.text)) std::abort();
    }
    return 0;
}
