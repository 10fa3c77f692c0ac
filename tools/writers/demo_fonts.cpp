/*
 * Converts the Nanum TrueType fonts into the demo's .fnt files. DemoFontFiles lists each face and
 * size to write. WriteDemoFonts runs one conversion on its own thread for each distinct TrueType
 * file and size, then writes the listed files in order under each file's face name.
 */
#include "tools/writers/demo_fonts.h"

#include <cstdint>
#include <map>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "tools/writers/font_writer.h"

namespace writers {

std::string DemoFontFile::FileName() const {
    // Bitmap names give the height and then the width, so FONT5 at 26 by 400 becomes
    // "FONT5_b26x400.fnt".
    if (height == 0) return face + "_v.fnt";
    return face + "_b" + std::to_string(height) + "x" + std::to_string(width) + ".fnt";
}

const std::vector<DemoFontFile>& DemoFontFiles() {
    static const std::vector<DemoFontFile> files = {
        {"NanumGothic.ttf", "FONT1", 0, 0},          {"NanumBarunGothic.ttf", "FONT2", 0, 0},
        {"NanumGothic.ttf", "FONT3", 0, 0},          {"NanumGothic.ttf", "FONT4", 0, 0},
        {"NanumGothic.ttf", "FONT4", 16, 16},        {"NanumGothic.ttf", "FONT4", 20, 20},
        {"NanumBarunGothic.ttf", "FONT5", 0, 0},     {"NanumBarunGothic.ttf", "FONT5", 26, 400},
    };
    return files;
}

bool WriteDemoFonts(const std::string& ttfFolder, const std::string& fontFolder, std::string* error) {
    if (!platform::MakeDirectories(fontFolder)) {
        if (error) *error = "cannot create " + fontFolder;
        return false;
    }
    // One conversion per TrueType file and size; the faces sharing it get
    // the same glyphs under their own names.
    using Key = std::tuple<std::string, int, int>;
    struct Conversion {
        fontwriter::FontDesc desc;
        std::string error;
        bool ok = false;
    };
    std::map<Key, Conversion> conversions;
    // operator[] adds one default entry per distinct key, so eight files need five conversions,
    // and the three NanumGothic outline faces share one. No key is added while the threads run, so
    // each thread's reference to its entry stays valid.
    for (const DemoFontFile& f : DemoFontFiles()) conversions[{f.ttf, f.height, f.width}];
    std::vector<std::thread> threads;
    for (auto& [key, conversion] : conversions) {
        threads.emplace_back([&ttfFolder, &key = key, &conversion = conversion] {
            fontwriter::TrueTypeOptions options;
            options.ttfPath = ttfFolder + "/" + std::get<0>(key);
            options.faceName = "FONT";
            options.bitmap = std::get<1>(key) != 0;
            // Outline keys hold zeros, so those conversions run at a fixed 64 and 400.
            options.height = options.bitmap ? std::get<1>(key) : 64;
            options.width = options.bitmap ? std::get<2>(key) : 400;
            options.fullSizeConsonants = true;
            conversion.ok = fontwriter::ConvertTrueType(options, conversion.desc, &conversion.error);
        });
    }
    for (std::thread& t : threads) t.join();
    for (const DemoFontFile& f : DemoFontFiles()) {
        Conversion& c = conversions[{f.ttf, f.height, f.width}];
        if (!c.ok) {
            if (error) *error = f.ttf + ": " + c.error;
            return false;
        }
        // Renaming the shared desc just before each write gives the faces that share a conversion
        // their own names. A failure leaves the files already written in place.
        c.desc.faceName = f.face;
        if (!fontwriter::WriteFontFile(fontFolder + "/" + f.FileName(), c.desc, error)) return false;
    }
    return true;
}

}  // namespace writers
