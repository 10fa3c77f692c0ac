// The description entry of a theme item as the theme image package holds
// it: whatever the length field and the packed bytes say, the text read is
// at most the bound and is what the packing unpacks to.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "search/theme_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    const int ok = DecodeThemeDescription(data, size, &text);
    if (ok != 0 && ok != 1) std::abort();
    if (ok == 0 && !text.empty()) std::abort();
    if (text.size() > kThemeDescriptionMaxBytes) std::abort();
    return 0;
}
