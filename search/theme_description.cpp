/*
 * Reads and writes a theme item's description entry, a 32-bit length word followed by the
 * zlib-packed CP949 text. Decoding checks the length word, unpacks into a buffer of exactly that
 * size and converts the result to UTF-16; encoding writes the text's byte count before the packed
 * bytes.
 */
#include "search/theme_description.h"

#include <zlib.h>

#include "platform/byte_cursor.h"
#include "platform/codepage.h"

int DecodeThemeDescription(const uint8_t* data, size_t size, std::u16string* out) {
    if (out) out->clear();
    if (!data || !out) return 0;
    platform::ByteReader reader(data, size);
    const uint32_t length = reader.U32();
    if (!reader.Ok() || length == 0 || length > kThemeDescriptionMaxBytes || size <= 4) return 0;
    std::string text(length, '\0');
    // unpacked starts as the buffer size; uncompress rewrites it with the bytes produced and fails
    // when the text needs more than length bytes.
    uLongf unpacked = length;
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &unpacked, data + 4, static_cast<uLong>(size - 4)) != Z_OK)
        return 0;
    // A text shorter than its length word is shown as far as it unpacks; one
    // that stops early (a NUL inside) ends there.
    text.resize(unpacked);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    std::u16string wide;
    platform::Cp949ToUtf16(text, wide);
    *out = std::move(wide);
    return out->empty() ? 0 : 1;
}

std::vector<uint8_t> EncodeThemeDescription(std::string_view cp949Text) {
    if (cp949Text.empty() || cp949Text.size() > kThemeDescriptionMaxBytes) return {};
    // compress shrinks packedSize to the bytes it wrote, and only those follow the length word.
    uLongf packedSize = compressBound(static_cast<uLong>(cp949Text.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(cp949Text.data()),
                 static_cast<uLong>(cp949Text.size())) != Z_OK)
        return {};
    platform::ByteWriter writer;
    writer.U32(static_cast<uint32_t>(cp949Text.size()));
    std::vector<uint8_t> entry = writer.Data();
    entry.insert(entry.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
    return entry;
}
