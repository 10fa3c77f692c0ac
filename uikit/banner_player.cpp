/*
 * Turns a GIF or JPEG file into RGB565 pixels scaled to a banner rectangle, and keeps them for
 * painting. DecodeBannerPicture reads the file and picks the decoder by a .gif ending, and
 * DecodeBannerPictureBytes scales the decoded picture by nearest neighbour. PictureBannerPlayer
 * needs Create with a non-empty rectangle before LoadMovie. Loading decodes at the rectangle's
 * size, Move reloads when that size changes, Paint hands out a copy, and Release returns the
 * player to its uncreated state.
 */
#include "uikit/banner_player.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/debug_trace.h"
#include "platform/file_io.h"
#include "uikit/image_resource.h"

namespace {

constexpr int32_t kMaxWidth = 2048;
constexpr int32_t kMaxHeight = 256;

// Keeps the top 5, 6 and 5 bits of red, green and blue, so white (255, 255, 255) gives 0xFFFF.
uint16_t Rgb565(unsigned r, unsigned g, unsigned b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

struct GifSource {
    const uint8_t* data;
    size_t size;
    size_t at;
};

// Read callback for the GIF library: it copies up to `want` bytes, fewer at the end and none for a
// negative request, and advances the position by what it copied.
int ReadGifBytes(GifFileType* gif, GifByteType* out, int want) {
    auto* src = static_cast<GifSource*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(std::max(want, 0)), src->size - src->at);
    if (n > 0) std::memcpy(out, src->data + src->at, n);
    src->at += n;
    return static_cast<int>(n);
}

// The first frame of a GIF over its logical screen (the background colour
// where the frame does not reach or is transparent). Only the first frame
// is read, and its size is checked before its pixels are: a broken file
// cannot make the decoder hold more than the largest strip allows.
bool DecodeGif(const std::vector<uint8_t>& bytes, std::vector<uint16_t>* pixels, int32_t* width, int32_t* height) {
    GifSource source{bytes.data(), bytes.size(), 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadGifBytes, &error);
    if (!gif) return false;
    const auto close = [](GifFileType* g) {
        int e = 0;
        DGifCloseFile(g, &e);
    };
    // Closes the decoder on every return path.
    std::unique_ptr<GifFileType, decltype(close)> hold(gif, close);
    const int32_t w = gif->SWidth, h = gif->SHeight;
    if (w <= 0 || h <= 0 || w > kMaxWidth || h > kMaxHeight) return false;

    // Extensions up to the first image; the graphic control block that
    // precedes it names the transparent colour.
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    do {
        // A file that ends before any image is rejected.
        if (DGifGetRecordType(gif, &type) != GIF_OK || type == TERMINATE_RECORD_TYPE) return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
            // Transparency is read only from a graphic control block with the standard 4 data
            // bytes; the loop below drains whatever sub-blocks follow.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4) DGifExtensionToGCB(4, block + 1, &gcb);
            while (block)
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
        }
    } while (type != IMAGE_DESC_RECORD_TYPE);
    if (DGifGetImageDesc(gif) != GIF_OK) return false;
    const GifImageDesc d = gif->Image;
    if (d.Width <= 0 || d.Height <= 0 || d.Width > kMaxWidth || d.Height > kMaxHeight) return false;
    // A frame's own colour map wins over the global one.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || !map->Colors) return false;

    std::vector<GifPixelType> raster(static_cast<size_t>(d.Width) * static_cast<size_t>(d.Height));
    const auto row = [&](int32_t y) { return raster.data() + static_cast<size_t>(y) * static_cast<size_t>(d.Width); };
    if (d.Interlace) {
        // The four passes of an interlaced image.
        constexpr int32_t kStart[] = {0, 4, 2, 1};
        constexpr int32_t kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int32_t y = kStart[pass]; y < d.Height; y += kStep[pass])
                if (DGifGetLine(gif, row(y), d.Width) != GIF_OK) return false;
    } else {
        for (int32_t y = 0; y < d.Height; ++y)
            if (DGifGetLine(gif, row(y), d.Width) != GIF_OK) return false;
    }

    uint16_t background = 0;
    if (gif->SColorMap && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
        const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
        background = Rgb565(c.Red, c.Green, c.Blue);
    }
    // The canvas is the logical screen filled with the background colour (black when the index is
    // out of range); the frame is placed at its Left and Top offsets and clipped to the screen.
    pixels->assign(static_cast<size_t>(w) * h, background);
    for (int32_t y = 0; y < d.Height; ++y) {
        const int64_t ty = static_cast<int64_t>(d.Top) + y;
        if (ty < 0 || ty >= h) continue;
        for (int32_t x = 0; x < d.Width; ++x) {
            const int64_t tx = static_cast<int64_t>(d.Left) + x;
            if (tx < 0 || tx >= w) continue;
            const int index = row(y)[x];
            // Transparent pixels and indices outside the map keep the background.
            if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
            const GifColorType& c = map->Colors[index];
            (*pixels)[static_cast<size_t>(ty) * w + static_cast<size_t>(tx)] = Rgb565(c.Red, c.Green, c.Blue);
        }
    }
    *width = w;
    *height = h;
    return true;
}

bool DecodeJpeg(const std::vector<uint8_t>& bytes, std::vector<uint16_t>* pixels, int32_t* width, int32_t* height) {
    if (bytes.empty()) return false;
    // Room for the largest picture, made once per thread and never filled:
    // the decoder writes the picture's own rows, and only those are read.
    constexpr size_t kRoom = static_cast<size_t>(kMaxWidth) * kMaxHeight * 2;
    thread_local const std::unique_ptr<uint8_t[]> out(new uint8_t[kRoom]);
    int32_t w = 0, h = 0;
    // The decoder writes 2 bytes per pixel into the buffer, and the picture's size is known and
    // checked only after decoding.
    if (NvDecodeJpeg(bytes.data(), bytes.size(), out.get(), kRoom, &w, &h) != 1 || w <= 0 || h <= 0) return false;
    if (w > kMaxWidth || h > kMaxHeight) return false;
    pixels->resize(static_cast<size_t>(w) * h);
    // Each pixel is read low byte first.
    for (size_t i = 0; i < pixels->size(); ++i) (*pixels)[i] = static_cast<uint16_t>(out[2 * i] | (out[2 * i + 1] << 8));
    *width = w;
    *height = h;
    return true;
}

bool EndsWithNoCase(const std::string& s, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}

}  // namespace

bool DecodeBannerPictureBytes(const std::vector<uint8_t>& bytes, bool gif, int32_t width, int32_t height,
                              std::vector<uint16_t>* out) {
    if (width <= 0 || height <= 0 || !out) return false;
    std::vector<uint16_t> source;
    int32_t w = 0, h = 0;
    const bool ok = gif ? DecodeGif(bytes, &source, &w, &h) : DecodeJpeg(bytes, &source, &w, &h);
    if (!ok) return false;
    out->resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        // Target row y samples source row y*h/height, computed in 64 bits so the product cannot
        // overflow. Example: a 400-pixel-wide source into 200 columns takes source column 6 for
        // column 3.
        const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(y) * h / height);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sx = static_cast<int32_t>(static_cast<int64_t>(x) * w / width);
            (*out)[static_cast<size_t>(y) * width + x] = source[static_cast<size_t>(sy) * w + sx];
        }
    }
    return true;
}

bool DecodeBannerPicture(const std::string& path, int32_t width, int32_t height, std::vector<uint16_t>* out) {
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(path, bytes)) return false;
    // Any path not ending in .gif is decoded as JPEG.
    return DecodeBannerPictureBytes(bytes, EndsWithNoCase(path, ".gif"), width, height, out);
}

int PictureBannerPlayer::Create(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // An empty or inverted rectangle is refused with 0, and a new rectangle also clears m_shown.
    if (right <= left || bottom <= top) return 0;
    m_left = left, m_top = top, m_right = right, m_bottom = bottom;
    m_created = true;
    m_shown = false;
    return 1;
}

int PictureBannerPlayer::LoadMovie(const std::string& path) {
    // Returns -1 before Create. A failed decode clears m_loaded, so Paint refuses until a later
    // load succeeds, and the earlier path is kept.
    if (!m_created) return -1;
    std::vector<uint16_t> pixels;
    if (!DecodeBannerPicture(path, m_right - m_left, m_bottom - m_top, &pixels)) {
        DebugTrace(1, "[BANNER] %s cannot be shown\n", path.c_str());
        m_loaded = false;
        return -1;
    }
    m_pixels = std::move(pixels);
    m_path = path;
    m_loaded = true;
    return 0;
}

void PictureBannerPlayer::Move(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const bool resized = right - left != m_right - m_left || bottom - top != m_bottom - m_top;
    m_left = left, m_top = top, m_right = right, m_bottom = bottom;
    // Only a size change needs new pixels; if the reload fails, the player stops painting.
    if (resized && m_loaded) LoadMovie(m_path);
}

// After Release, LoadMovie returns -1 until Create is called again.
void PictureBannerPlayer::Release() {
    m_pixels.clear();
    m_loaded = false;
    m_shown = false;
    m_created = false;
    m_path.clear();
}

bool PictureBannerPlayer::Paint(std::vector<uint16_t>* pixels, int32_t* width, int32_t* height) const {
    // Width and height come from the rectangle, and they match m_pixels because every size change
    // while loaded decodes again at the new size.
    if (!m_loaded || m_pixels.empty()) return false;
    *pixels = m_pixels;
    *width = m_right - m_left;
    *height = m_bottom - m_top;
    return true;
}

void PictureBannerPlayer::GetRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) const {
    *left = m_left, *top = m_top, *right = m_right, *bottom = m_bottom;
}
