// A downloaded banner picture: the bytes as GIF (first byte odd) or JPEG,
// decoded into the banner's strip; a picture that decodes fills it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "uikit/banner_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzzsupport::SilenceTrace(), true);
    (void)quiet;
    if (size < 1) return 0;
    const bool gif = (data[0] & 1) != 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    std::vector<uint16_t> strip;
    if (DecodeBannerPictureBytes(bytes, gif, 550, 40, &strip) && strip.size() != 550u * 40u) std::abort();
    return 0;
}
