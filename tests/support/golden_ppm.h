#pragma once
// Golden pictures under the source tree, compared with a tolerance: a
// pixel differs when any channel is off by more than 8, and at most 0.5
// percent of the pixels may differ. A golden's comparison is strict: it
// also keeps the differing pixels from lying together: in no 5 x 5 square of the picture do more than 12 of its 25 pixels
// differ. An anti-aliased edge drawn a shade off differs along a line one
// or two pixels wide (at most 10 of a square); a glyph missing or changed
// differs in strokes with their edges, three pixels wide or more, and
// fails. A golden is named by its ".ppm" path;
// it is kept as the PNG of the same stem when there is one (8-bit RGB, as
// our encoder writes it), else as the binary PPM (P6, rows top-down).
// NAVI_UPDATE_GOLDEN=1 rewrites a golden that no longer matches as that
// PNG, removes the PPM, and writes a PNG of it beside the test to look at.
// On a mismatch the actual picture and a difference picture (differing
// pixels red) are written as PNGs into the working folder.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct PpmImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;
};

// False for anything but a binary 8-bit PPM.
bool DecodePpm(const std::vector<uint8_t>& bytes, PpmImage* out);
// False for anything but an 8-bit RGB PNG whose rows are all of filter 0
// (what our encoder writes).
bool DecodePng(const std::vector<uint8_t>& bytes, PpmImage* out);

struct GoldenResult {
    bool ok = false;
    std::string message;   // why not
    size_t differing = 0;
    int32_t densestSquare = 0;   // the most differing pixels of one 5 x 5 square
};

// The tolerance above.
inline constexpr int kGoldenChannelTolerance = 8;
inline constexpr int kGoldenSquare = 5;
inline constexpr int kGoldenSquareMostDiffering = 12;

// The comparison alone (no files); strict adds the square rule.
GoldenResult ComparePictures(const PpmImage& actual, const PpmImage& golden, bool strict, PpmImage* diff = nullptr);
// relative: the golden's path from the source root; name: the stem of the
// PNGs written on a mismatch or an update.
// Always strict.
GoldenResult CompareWithGolden(const PpmImage& actual, const std::string& relative, const std::string& name);

}  // namespace testsupport
