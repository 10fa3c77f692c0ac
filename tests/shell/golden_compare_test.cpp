// The strict golden comparison's tolerance: edges a shade off pass, a glyph
// gone or changed fails even when it is a tiny share of the picture.
#include <gtest/gtest.h>

#include <functional>

#include "support/golden_ppm.h"

namespace {

using testsupport::ComparePictures;
using testsupport::PpmImage;

PpmImage Grey(int32_t w, int32_t h) {
    PpmImage p;
    p.width = w;
    p.height = h;
    p.rgb.assign(static_cast<size_t>(w) * h * 3, 128);
    return p;
}

// Sets only the green channel of one pixel to 128 + delta and drops points outside the picture, so
// a case may run past the edges. The diagonal reaches x 299 and y 10 + 299 / 3 = 109, inside 400 x
// 240.
void Shade(PpmImage& p, int32_t x, int32_t y, int delta) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    p.rgb[(static_cast<size_t>(y) * p.width + x) * 3 + 1] = static_cast<uint8_t>(128 + delta);
}

struct Case {
    const char* what;
    std::function<void(PpmImage&)> change;
    bool ok;
};

TEST(GoldenCompare, EdgesAShadeOffPassAGlyphGoneFails) {
    const Case cases[] = {
        {"nothing changed", [](PpmImage&) {}, true},
        {"channels off by 8 everywhere",
         [](PpmImage& p) {
             for (int32_t y = 0; y < p.height; ++y)
                 for (int32_t x = 0; x < p.width; ++x) Shade(p, x, y, 8);
         },
         true},
        {"an anti-aliased diagonal edge one pixel wide, a shade off",
         [](PpmImage& p) {
             for (int32_t x = 0; x < 300; ++x) Shade(p, x, 10 + x / 3, 20);
         },
         true},
        {"a straight edge two pixels wide",
         [](PpmImage& p) {
             for (int32_t x = 0; x < 150; ++x) Shade(p, x, 100, 20), Shade(p, x, 101, 20);
         },
         true},
        {"a glyph of 7 x 9 gone",
         [](PpmImage& p) {
             // Leaves out the pixels where (x + y) % 3 is 0, which is 21 of the 63. That leaves 42
             // pixels raised by 90 in a 7 x 9 box, a tiny share of the 96000-pixel picture that
             // still has to fail.
             for (int32_t y = 0; y < 9; ++y)
                 for (int32_t x = 0; x < 7; ++x)
                     if ((x + y) % 3 != 0) Shade(p, 200 + x, 200 + y, 90);
         },
         false},
        {"one stroke three pixels wide",
         [](PpmImage& p) {
             for (int32_t y = 0; y < 8; ++y)
                 for (int32_t x = 0; x < 3; ++x) Shade(p, 300 + x, 50 + y, 60);
         },
         false},
        {"scattered single pixels over 1 percent",
         [](PpmImage& p) {
             // Every seventh pixel both ways is 58 columns by 35 rows, 2030 pixels. That is about
             // 2.1 percent of 400 x 240, and each pixel is raised by 40.
             for (int32_t y = 0; y < p.height; y += 7)
                 for (int32_t x = 0; x < p.width; x += 7) Shade(p, x, y, 40);
         },
         false},
    };
    const PpmImage golden = Grey(400, 240);
    // Each case starts from its own copy of the grey golden, so one case's shading never carries
    // into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PpmImage actual = golden;
        c.change(actual);
        EXPECT_EQ(ComparePictures(actual, golden, true).ok, c.ok);
    }
    // A picture one row taller fails on its size alone, whatever its pixels hold.
    EXPECT_FALSE(ComparePictures(Grey(400, 241), golden, true).ok);
}

}  // namespace
