/*
 * Draws three advertising banners of 550 x 40 RGB565 pixels through the UI resource drawer and
 * saves them under the root's UI folder. The file extension picks GIF or JPEG. DrawBannerPicture
 * builds a one-line UI source for a framed image with the caption and colours, parses it and draws
 * its first image. WriteDemoBanners then encodes each picture and replaces the file atomically,
 * stopping at the first failure. EncodeGif565 maps pixels onto a fixed 256-colour palette and has
 * giflib write into memory.
 */
#include "tools/writers/banner_writer.h"

#include <gif_lib.h>

#include <cstdio>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "tools/writers/ui_resource_writer.h"

namespace writers {

namespace {

// giflib writes through this callback into a byte vector.
int WriteToVector(GifFileType* gif, const GifByteType* data, int size) {
    // UserData is the vector handed to EGifOpen; returning size tells giflib that every byte was
    // taken.
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

}  // namespace

// The result is empty on non-positive sizes, on a pixel count other than width * height, or on any
// giflib failure.
std::vector<uint8_t> EncodeGif565(const std::vector<uint16_t>& pixels, int width, int height) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) return out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    if (!gif) return {};
    // The palette is a fixed 3-3-2 layout: index bits 7-5 hold red, 4-2 green and 1-0 blue, each
    // level scaled to 0..255, so index 255 is white.
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i) {
        map->Colors[i].Red = static_cast<GifByteType>(((i >> 5) & 7) * 255 / 7);
        map->Colors[i].Green = static_cast<GifByteType>(((i >> 2) & 7) * 255 / 7);
        map->Colors[i].Blue = static_cast<GifByteType>((i & 3) * 255 / 3);
    }
    // The screen has 8 colour bits with the global map, followed by one non-interlaced image
    // covering all of it.
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (int y = 0; ok && y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint16_t p = pixels[static_cast<size_t>(y) * width + x];
            const int r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            // Each channel is rounded to the nearest palette level. Red 16 gives (112 + 15) / 31 =
            // 4; full white 31/63/31 gives 7, 7 and 3, which is index 255.
            row[static_cast<size_t>(x)] = static_cast<GifPixelType>(((r * 7 + 15) / 31) << 5 | ((g * 7 + 31) / 63) << 2 |
                                                                    ((b * 3 + 15) / 31));
        }
        ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
    }
    GifFreeMapObject(map);
    // A failed close also discards the bytes.
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    if (!ok) out.clear();
    return out;
}

bool DrawBannerPicture(const std::string& caption, uint32_t face, uint32_t text, std::vector<uint16_t>* pixels) {
    char line[512];
    // The colours print as six hex digits, so 0x2A6FB0 becomes #2A6FB0. A line longer than the
    // 512-byte buffer is cut.
    std::snprintf(line, sizeof line, "image 1 BANNER frame w=550 h=40 fg=#%06X bg=#%06X text=\"%s\"\n", text, face,
                  caption.c_str());
    uiwriter::UiSource source;
    if (!uiwriter::ParseUiSource(line, source, nullptr) || source.images.empty()) return false;
    uiwriter::Picture picture;
    if (!uiwriter::DrawImage(source, source.images.front(), 0, picture, nullptr)) return false;
    *pixels = picture.pixels;
    // The pixels are copied either way, but the result is false unless the drawing came out
    // exactly 550 x 40, the size both encoders below are given.
    return picture.width == 550 && picture.height == 40;
}

bool WriteDemoBanners(const std::string& root, std::string* error) {
    const struct {
        const char* file;
        const char* caption;
        uint32_t face, text;
    } kBanners[] = {
        {"AD_01.jpg", "하늘 주유소  오늘 휘발유 리터당 50원 할인", 0x2A6FB0, 0xFFFFFF},
        {"AD_02.gif", "누리 맛집 골목  점심 특선 7,000원", 0xE07000, 0xFFFFFF},
        {"AD_03.jpg", "바람공원 산책로  주말 야간 개장", 0x208040, 0xFFFFFF},
    };
    for (const auto& b : kBanners) {
        std::vector<uint16_t> pixels;
        if (!DrawBannerPicture(b.caption, b.face, b.text, &pixels)) {
            if (error) *error = std::string("cannot draw ") + b.file;
            return false;
        }
        std::vector<uint8_t> bytes;
        const std::string name(b.file);
        // Only a ".gif" ending picks GIF; every other file, including the ".jpg" ones, is encoded
        // as JPEG at quality 90.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".gif") {
            bytes = EncodeGif565(pixels, 550, 40);
        } else {
            uiwriter::Picture picture;
            picture.width = 550;
            picture.height = 40;
            picture.pixels = pixels;
            bytes = uiwriter::EncodeJpeg565(picture, 90);
        }
        if (bytes.empty()) {
            if (error) *error = std::string("cannot encode ") + b.file;
            return false;
        }
        if (!platform::AtomicReplaceFile(platform::ResolveUnder(root, std::string("UI/") + b.file), bytes, error))
            return false;
    }
    return true;
}

}  // namespace writers
