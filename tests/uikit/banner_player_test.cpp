// The banner's picture decoder on GIF files built here with giflib's
// encoder: an interlaced picture comes out in its rows' order, a
// transparent colour shows the screen's background, a frame larger than
// any strip is refused, and the picture fills the strip by nearest pixel.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstdint>
#include <vector>

#include "uikit/banner_player.h"

namespace {

int AppendBytes(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

// Four colours: 0 black, 1 red, 2 green, 3 blue (exact in RGB565).
constexpr uint16_t kColour565[] = {0x0000, 0xF800, 0x07E0, 0x001F};

struct GifSpec {
    int screenWidth = 4, screenHeight = 10;
    int left = 0, top = 0, width = 4, height = 10;
    bool interlace = false;
    int background = 0;
    int transparent = -1;
};

// indices: width x height, top row first. Interlaced frames are written in
// the four passes' order, as the format wants.
std::vector<uint8_t> MakeGif(const GifSpec& spec, const std::vector<uint8_t>& indices) {
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendBytes, &error);
    if (!gif) return {};
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    bool ok = EGifPutScreenDesc(gif, spec.screenWidth, spec.screenHeight, 2, spec.background, map) == GIF_OK;
    if (ok && spec.transparent >= 0) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.TransparentColor = spec.transparent;
        GifByteType block[4];
        const size_t n = EGifGCBToExtension(&gcb, block);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), block) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, spec.left, spec.top, spec.width, spec.height, spec.interlace, nullptr) == GIF_OK;
    std::vector<int> order;
    if (spec.interlace) {
        for (int y = 0; y < spec.height; y += 8) order.push_back(y);
        for (int y = 4; y < spec.height; y += 8) order.push_back(y);
        for (int y = 2; y < spec.height; y += 4) order.push_back(y);
        for (int y = 1; y < spec.height; y += 2) order.push_back(y);
    } else {
        for (int y = 0; y < spec.height; ++y) order.push_back(y);
    }
    for (int y : order) {
        std::vector<GifPixelType> row(indices.begin() + y * spec.width, indices.begin() + (y + 1) * spec.width);
        ok = ok && EGifPutLine(gif, row.data(), spec.width) == GIF_OK;
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    return ok ? out : std::vector<uint8_t>{};
}

TEST(BannerPictureGif, RowsColoursTransparencyAndSize) {
    // Every row one colour: row y has colour y % 4.
    std::vector<uint8_t> rows(4 * 10);
    std::vector<uint16_t> want(4 * 10);
    for (int i = 0; i < 40; ++i) {
        rows[static_cast<size_t>(i)] = static_cast<uint8_t>((i / 4) % 4);
        want[static_cast<size_t>(i)] = kColour565[(i / 4) % 4];
    }
    for (bool interlace : {false, true}) {
        GifSpec spec;
        spec.interlace = interlace;
        const std::vector<uint8_t> bytes = MakeGif(spec, rows);
        ASSERT_FALSE(bytes.empty());
        std::vector<uint16_t> got;
        ASSERT_TRUE(DecodeBannerPictureBytes(bytes, true, 4, 10, &got)) << interlace;
        EXPECT_EQ(got, want) << (interlace ? "interlaced" : "progressive");
    }

    // A 2 x 1 frame at (1, 0) of a 4 x 1 screen with blue (3) as the
    // background; the frame's second pixel is the transparent colour 1.
    GifSpec part;
    part.screenWidth = 4, part.screenHeight = 1;
    part.left = 1, part.width = 2, part.height = 1;
    part.background = 3;
    part.transparent = 1;
    std::vector<uint16_t> got;
    ASSERT_TRUE(DecodeBannerPictureBytes(MakeGif(part, {2, 1}), true, 4, 1, &got));
    EXPECT_EQ(got, (std::vector<uint16_t>{0x001F, 0x07E0, 0x001F, 0x001F}));

    // Stretched to a strip twice as wide: every pixel twice.
    ASSERT_TRUE(DecodeBannerPictureBytes(MakeGif(part, {2, 1}), true, 8, 1, &got));
    EXPECT_EQ(got, (std::vector<uint16_t>{0x001F, 0x001F, 0x07E0, 0x07E0, 0x001F, 0x001F, 0x001F, 0x001F}));

    // A frame larger than any strip is refused, whatever the screen says.
    GifSpec huge;
    huge.screenWidth = 8, huge.screenHeight = 1;
    huge.width = 2049, huge.height = 1;
    EXPECT_FALSE(DecodeBannerPictureBytes(MakeGif(huge, std::vector<uint8_t>(2049, 2)), true, 8, 1, &got));
    // A cut file and an empty one.
    std::vector<uint8_t> cut = MakeGif(GifSpec{}, rows);
    ASSERT_GT(cut.size(), 30u);
    cut.resize(cut.size() - 12);
    EXPECT_FALSE(DecodeBannerPictureBytes(cut, true, 4, 10, &got));
    EXPECT_FALSE(DecodeBannerPictureBytes({}, true, 4, 10, &got));
    EXPECT_FALSE(DecodeBannerPictureBytes({}, false, 4, 10, &got));
}

}  // namespace
