#pragma once
// The demo root's fonts, made from the Nanum TrueType families: every face
// the demo UI's fonts and the map style ask for ("FONT1".."FONT5" outlines)
// and the bitmap sizes they draw at (the keypad face at 16 and 20 pixels,
// the map style's bitmap face at 26 pixels with weight 400). Each file holds
// every CP949 character the TrueType font covers, the Hangul jamo among
// them, so that the initial consonants typed into a search box show, and
// show at the height of the syllables (the fonts' own consonant letters
// stand half as tall).
#include <string>
#include <vector>

namespace writers {

inline constexpr const char* kNanumFolder = "/usr/share/fonts/truetype/nanum";

struct DemoFontFile {
    std::string ttf;     // file name in the TrueType folder
    std::string face;    // "FONT1" ..
    int height = 0;      // 0: the outline file; else a bitmap file's pixel height
    int width = 0;       // the bitmap file's width
    std::string FileName() const;  // "FONT1_v.fnt", "FONT4_b16x16.fnt"
};

// The files, in writing order.
const std::vector<DemoFontFile>& DemoFontFiles();

// Writes every file into fontFolder (created when missing). Files of the
// same TrueType font and size are converted once. False with the first
// error.
bool WriteDemoFonts(const std::string& ttfFolder, const std::string& fontFolder, std::string* error = nullptr);

}  // namespace writers
