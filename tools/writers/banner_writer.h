#pragma once
// The demo root's advertisement pictures: three 550 x 40 pictures in the UI
// folder (two JPEG, one GIF) that the banner shows in turn when it is on,
// and the GIF encoder the tests use for pictures of their own.
#include <cstdint>
#include <string>
#include <vector>

namespace writers {

// RGB565 pixels (top row first) to a GIF file's bytes: a 3-3-2 palette of
// 256 colours; empty on failure.
std::vector<uint8_t> EncodeGif565(const std::vector<uint16_t>& pixels, int width, int height);

// A 550 x 40 banner picture with a caption on a coloured face.
bool DrawBannerPicture(const std::string& caption, uint32_t face, uint32_t text, std::vector<uint16_t>* pixels);

// "AD_01.jpg", "AD_02.gif" and "AD_03.jpg" in "<root>/UI".
bool WriteDemoBanners(const std::string& root, std::string* error);

}  // namespace writers
