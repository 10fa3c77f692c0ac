/*
 * Reads the golden pictures that tests compare their renders with, and writes them.
 * CompareWithGolden drives the work. ReadGolden finds the PNG beside the named ".ppm" path, or
 * else the PPM itself, and DecodePng or DecodePpm turns the bytes into packed RGB rows.
 * ComparePictures then counts the differing pixels and the densest square of them. On a mismatch
 * Compare writes the actual and difference pictures as PNGs. With NAVI_UPDATE_GOLDEN=1 the golden
 * under NAVI_SOURCE_DIR is rewritten and compared again.
 */
#include "support/golden_ppm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <zlib.h>

#include "platform/file_io.h"
#include "support/source_dir.h"
#include "tools/writers/demo_style.h"

namespace testsupport {

namespace {

void WritePng(const std::string& path, const PpmImage& image) {
    platform::AtomicReplaceFile(path, demostyle::EncodePngRgb(image.rgb.data(), image.width, image.height));
}

uint32_t Be32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]; }

// "x.ppm" -> "x.png"
std::string PngBeside(const std::string& relative) {
    // "maps/a.ppm" becomes "maps/a.png". A path without that ending, or ".ppm" alone (not longer
    // than the ending), comes back unchanged, and callers use that to tell whether a separate PNG
    // path exists.
    const std::string ext = ".ppm";
    if (relative.size() > ext.size() && relative.compare(relative.size() - ext.size(), ext.size(), ext) == 0)
        return relative.substr(0, relative.size() - ext.size()) + ".png";
    return relative;
}

}  // namespace

bool DecodePng(const std::vector<uint8_t>& bytes, PpmImage* out) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The 8 signature bytes plus the 25-byte IHDR chunk (13 data bytes inside 12 of length, type
    // and CRC) are the least a file can hold.
    if (bytes.size() < 8 + 25 || std::memcmp(bytes.data(), kSignature, 8) != 0) return false;
    int32_t w = 0, h = 0;
    std::vector<uint8_t> packed;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t len = Be32(&bytes[at]);
        // A chunk is its length, type, data and a 4-byte CRC, so it spans 12 + len bytes. A length
        // that runs past the end rejects the file.
        if (len > bytes.size() - at - 12) return false;
        const uint8_t* data = &bytes[at + 8];
        if (std::memcmp(&bytes[at + 4], "IHDR", 4) == 0) {
            // IHDR bytes 8, 9 and 12 hold the bit depth, colour type and interlace method, so only
            // 8-bit truecolour without interlacing gets through.
            if (len < 13 || data[8] != 8 || data[9] != 2 || data[12] != 0) return false;
            w = static_cast<int32_t>(Be32(data));
            h = static_cast<int32_t>(Be32(data + 4));
        } else if (std::memcmp(&bytes[at + 4], "IDAT", 4) == 0) {
            packed.insert(packed.end(), data, data + len);
        }
        at += 12 + len;
    }
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return false;
    // Each row starts with a filter byte, so a 400-pixel row takes 1 + 1200 = 1201 bytes. The
    // joined IDAT data must inflate to exactly h such rows.
    const size_t rowBytes = 1 + 3 * static_cast<size_t>(w);
    std::vector<uint8_t> raw(rowBytes * static_cast<size_t>(h));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || rawSize != raw.size())
        return false;
    out->width = w;
    out->height = h;
    out->rgb.clear();
    out->rgb.reserve(static_cast<size_t>(w) * h * 3);
    for (size_t row = 0; row < static_cast<size_t>(h); ++row) {
        const uint8_t* line = &raw[row * rowBytes];
        // Only rows with filter 0 can be copied as they are, so any other filter refuses the file.
        if (line[0] != 0) return false;
        out->rgb.insert(out->rgb.end(), line + 1, line + rowBytes);
    }
    return true;
}

bool DecodePpm(const std::vector<uint8_t>& bytes, PpmImage* out) {
    // "P6", then width, height and the maximum, each after white space.
    size_t at = 0;
    // Skips white space, then reads decimal digits, and stops taking digits once the value reaches
    // 100000 so it cannot overflow. It returns whether any digit was read.
    auto number = [&](int32_t* value) {
        while (at < bytes.size() && std::strchr(" \t\r\n", bytes[at])) ++at;
        int64_t v = 0;
        const size_t start = at;
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && v < 100000) v = v * 10 + (bytes[at++] - '0');
        *value = static_cast<int32_t>(v);
        return at > start;
    };
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return false;
    at = 2;
    int32_t w = 0, h = 0, max = 0;
    if (!number(&w) || !number(&h) || !number(&max) || max != 255 || w <= 0 || h <= 0) return false;
    ++at;   // the single white-space byte before the pixels
    // For "P6 400 240\n255\n", at now stands past the final '\n', and the remaining bytes must be
    // exactly 400 * 240 * 3 = 288000.
    const size_t size = static_cast<size_t>(w) * h * 3;
    if (bytes.size() < at || bytes.size() - at != size) return false;
    out->width = w;
    out->height = h;
    out->rgb.assign(bytes.begin() + static_cast<long>(at), bytes.end());
    return true;
}

GoldenResult ComparePictures(const PpmImage& actual, const PpmImage& golden, bool strict, PpmImage* diff) {
    GoldenResult result;
    const int32_t w = actual.width, h = actual.height;
    if (golden.width != w || golden.height != h || actual.rgb.size() != golden.rgb.size()) {
        result.message = "the golden has another size";
        return result;
    }
    if (diff) *diff = actual;
    // Sums of the differing pixels above and left of each point, for the
    // squares.
    std::vector<int32_t> sums(static_cast<size_t>(w + 1) * (h + 1), 0);
    for (int32_t y = 0; y < h; ++y) {
        int32_t row = 0;
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 3;
            bool bad = false;
            for (int c = 0; c < 3; ++c)
                bad |= std::abs(int(actual.rgb[i + c]) - int(golden.rgb[i + c])) > kGoldenChannelTolerance;
            if (bad) {
                ++result.differing;
                ++row;
                if (diff) diff->rgb[i] = 255, diff->rgb[i + 1] = 0, diff->rgb[i + 2] = 0;
            }
            // sums is a summed-area table padded with a zero row and column. Each cell is the cell
            // above plus this row's running count, so cell (x+1, y+1) counts the differing pixels
            // in columns 0..x of rows 0..y.
            sums[static_cast<size_t>(y + 1) * (w + 1) + x + 1] = sums[static_cast<size_t>(y) * (w + 1) + x + 1] + row;
        }
    }
    const int32_t n = kGoldenSquare;
    for (int32_t y = 0; y + n <= h; ++y)
        for (int32_t x = 0; x + n <= w; ++x) {
            auto at = [&](int32_t px, int32_t py) { return sums[static_cast<size_t>(py) * (w + 1) + px]; };
            // Inclusion-exclusion over the four corners gives the differing pixels of the n x n
            // square whose top-left is (x, y). A picture narrower or shorter than n has no square,
            // so densestSquare stays 0.
            const int32_t count = at(x + n, y + n) - at(x, y + n) - at(x + n, y) + at(x, y);
            result.densestSquare = std::max(result.densestSquare, count);
        }
    // differing * 200 <= w * h allows 0.5 percent, so a 400 x 240 picture may have up to 480
    // differing pixels.
    result.ok = result.differing * 200 <= static_cast<size_t>(w) * h &&
                (!strict || result.densestSquare <= kGoldenSquareMostDiffering);
    return result;
}

namespace {

bool ReadGolden(const std::string& relative, PpmImage* golden) {
    std::vector<uint8_t> bytes;
    const std::string png = SourceFile(PngBeside(relative));
    // When a PNG path is found and differs from relative, only the PNG is read. The PPM is tried
    // only when no PNG path is found.
    if (!png.empty() && PngBeside(relative) != relative)
        return platform::ReadWholeFile(png, bytes) && DecodePng(bytes, golden);
    const std::string ppm = SourceFile(relative);
    return !ppm.empty() && platform::ReadWholeFile(ppm, bytes) && DecodePpm(bytes, golden);
}

GoldenResult Compare(const PpmImage& actual, const std::string& relative, const std::string& name, bool strict) {
    GoldenResult result;
    PpmImage golden;
    if (!ReadGolden(relative, &golden)) {
        result.message = "no golden " + relative;
        return result;
    }
    // Checked before ComparePictures so that the size message is kept and no actual or diff PNG is
    // written.
    if (golden.width != actual.width || golden.height != actual.height) {
        result.message = "the golden has another size";
        return result;
    }
    PpmImage diff;
    result = ComparePictures(actual, golden, strict, &diff);
    if (!result.ok) {
        result.message = std::to_string(result.differing) + " pixels differ, up to " +
                         std::to_string(result.densestSquare) + " in one " + std::to_string(kGoldenSquare) + " x " +
                         std::to_string(kGoldenSquare) + " square";
        WritePng(name + ".actual.png", actual);
        WritePng(name + ".diff.png", diff);
    }
    return result;
}

}  // namespace

GoldenResult CompareWithGolden(const PpmImage& actual, const std::string& relative, const std::string& name) {
    constexpr bool kStrict = true;
    GoldenResult result = Compare(actual, relative, name, kStrict);
    const char* update = std::getenv("NAVI_UPDATE_GOLDEN");
    if (result.ok || !update || std::string(update) != "1") return result;
    // Only a golden that no longer matches is written again, so an update
    // run leaves the others as they are.
    const char* source = std::getenv("NAVI_SOURCE_DIR");
    if (!source) {
        result.message = "NAVI_SOURCE_DIR is not set";
        return result;
    }
    // The golden is always rewritten as the PNG and any separate PPM is removed, so the next read
    // finds the PNG.
    WritePng(std::string(source) + "/" + PngBeside(relative), actual);
    if (PngBeside(relative) != relative) {
        std::error_code ignored;
        std::filesystem::remove(std::string(source) + "/" + relative, ignored);
    }
    WritePng(name + ".png", actual);
    // The result comes from reading the rewritten golden afresh, not from the failed comparison.
    return Compare(actual, relative, name, kStrict);
}

}  // namespace testsupport
