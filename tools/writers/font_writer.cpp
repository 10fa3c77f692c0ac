/*
 * Builds the program's font file image from a FontDesc and turns a TrueType font into such a desc.
 * BuildFontFile sorts the glyphs by code, groups consecutive codes into ranges and writes header,
 * face name, range table and glyph records ahead of the glyph data; WriteFontFile passes that
 * image to the atomic replace. ConvertTrueType loads each wanted CP949 character through FreeType,
 * may enlarge the lone Hangul consonants with FitToSyllable, and feeds the outline through
 * Decomposer, which writes each contour reversed into OutlineBuilder's 16-bit path form. For
 * bitmap fonts RasteriseOutline then turns that path into Anti-Grain Geometry's serialised
 * scanlines.
 */
#include "tools/writers/font_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <agg_conv_curve.h>
#include <agg_path_storage_integer.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_storage_aa.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/byte_cursor.h"
#include "platform/codepage.h"
#include "platform/file_io.h"

namespace fontwriter {
namespace {

// The header exactly as BuildFontFile writes it: four magic bytes, two u16 and twelve 32-bit
// words, so the face name starts right after it.
constexpr uint32_t kHeaderSize = 56;

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Scales a consonant letter's outline up to the syllable's ink height (its
// width by as much, but no wider than its advance less the syllable's side
// bearings: a double letter comes out narrower) and sets it on the
// syllable's vertical middle and the middle of its own advance.
void FitToSyllable(FT_GlyphSlot slot, const FT_BBox& syllable) {
    // Works in FreeType's 26.6 units with y growing upwards, before Decomposer mirrors the
    // outline.
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    const double width = static_cast<double>(box.xMax - box.xMin);
    const double height = static_cast<double>(box.yMax - box.yMin);
    // A blank outline, such as a space, has a zero box and is left alone; this also keeps the
    // divisions below away from zero.
    if (width <= 0 || height <= 0) return;
    // Example: advance 1024, syllable xMin 64 and a consonant box 512 wide and 640 high against a
    // syllable 1280 high give room 896, scaleY 2 and scaleX min(2, max(1.75, 1)) = 1.75.
    const double room = static_cast<double>(slot->advance.x) - 2.0 * std::max<FT_Pos>(syllable.xMin, 0);
    const double scaleY = static_cast<double>(syllable.yMax - syllable.yMin) / height;
    const double scaleX = std::min(scaleY, std::max(room / width, 1.0));
    // A consonant already as tall as the syllable is never shrunk.
    if (scaleY <= 1.0) return;
    // Centring the box on the origin first makes the scale grow the glyph about its own middle.
    FT_Outline_Translate(&slot->outline, -(box.xMin + box.xMax) / 2, -(box.yMin + box.yMax) / 2);
    // FT_Matrix holds 16.16 fixed-point factors, so 1.0 is 65536.
    FT_Matrix matrix{static_cast<FT_Fixed>(std::lround(scaleX * 65536.0)), 0, 0,
                     static_cast<FT_Fixed>(std::lround(scaleY * 65536.0))};
    FT_Outline_Transform(&slot->outline, &matrix);
    // Places the glyph's centre at half its advance and at the syllable's vertical middle.
    FT_Outline_Translate(&slot->outline, slot->advance.x / 2, (syllable.yMin + syllable.yMax) / 2);
}

}  // namespace

std::vector<uint8_t> BuildFontFile(const FontDesc& desc, std::string* error) {
    // The header stores the name length and the name is written as given, 1 to 64 bytes.
    if (desc.faceName.empty() || desc.faceName.size() > 64) {
        SetError(error, "face name must be 1 to 64 bytes");
        return {};
    }
    // Pointers are sorted so the desc stays untouched; the records and the data below follow this
    // sorted order.
    std::vector<const Glyph*> glyphs;
    for (const Glyph& g : desc.glyphs) glyphs.push_back(&g);
    std::sort(glyphs.begin(), glyphs.end(), [](const Glyph* a, const Glyph* b) { return a->code < b->code; });
    uint32_t maxGlyph = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // After sorting, equal codes sit side by side, so one comparison with the neighbour finds
        // any duplicate.
        if (i > 0 && glyphs[i]->code == glyphs[i - 1]->code) {
            SetError(error, "duplicate glyph code");
            return {};
        }
        // The record stores the data length as u16.
        if (glyphs[i]->data.size() > 0xFFFF) {
            SetError(error, "glyph data above 65535 bytes");
            return {};
        }
        // The largest glyph data size goes into the header.
        maxGlyph = std::max<uint32_t>(maxGlyph, static_cast<uint32_t>(glyphs[i]->data.size()));
    }
    // Runs of consecutive codes: [begin, end) into glyphs.
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // A new range starts wherever a code is not the previous one plus one: codes 0x41, 0x42,
        // 0x44 give runs [0,2) and [2,3). For i == 0, runs is empty, so glyphs[i - 1] is never
        // read.
        if (runs.empty() || glyphs[i]->code != glyphs[i - 1]->code + 1) runs.push_back({i, i});
        runs.back().second = i + 1;
    }

    const uint32_t nameOffset = kHeaderSize;
    // The range table starts on a 4-byte boundary: a 5-byte name gives (56 + 5 + 3) & ~3 = 64, a
    // 4-byte name gives 60.
    const uint32_t rangeOffset = (nameOffset + static_cast<uint32_t>(desc.faceName.size()) + 3) & ~3u;
    // Each range and each glyph record takes 8 bytes; residentSize is where the glyph data begins.
    const uint32_t recordsOffset = rangeOffset + static_cast<uint32_t>(runs.size()) * 8;
    const uint32_t residentSize = recordsOffset + static_cast<uint32_t>(glyphs.size()) * 8;

    platform::ByteWriter w;
    w.Bytes(desc.bitmap ? "FBNM" : "FVNM", 4);
    w.U16(1);
    w.U16(4);
    w.U32(kHeaderSize);
    w.U32(residentSize);
    w.U32(maxGlyph);
    w.I32(desc.height);
    w.I32(desc.width);
    w.I32(desc.descent);
    w.U32(static_cast<uint32_t>(desc.faceName.size()));
    w.U32(nameOffset);
    w.U32(0);  // not read
    w.U32(0);  // no further resident section
    w.U32(static_cast<uint32_t>(runs.size()));
    w.U32(rangeOffset);
    w.Bytes(desc.faceName.data(), desc.faceName.size());
    // Zero padding from the name's end up to the aligned range table.
    w.Zeros(rangeOffset - w.Size());

    // Each range points at its first glyph record; the pointer then moves 8 bytes per glyph of
    // that range.
    uint32_t record = recordsOffset;
    for (const auto& [begin, end] : runs) {
        w.U16(glyphs[begin]->code);
        w.U16(glyphs[end - 1]->code);
        w.U32(record);
        record += static_cast<uint32_t>(end - begin) * 8;
    }
    uint32_t dataOffset = residentSize;
    for (const Glyph* g : glyphs) {
        w.U8(g->advance);
        w.U8(g->height);
        w.U16(static_cast<uint16_t>(g->data.size()));
        // A blank glyph gets offset 0 and does not move dataOffset, so the next glyph's offset is
        // unchanged; the data loop below writes in the same order, keeping the offsets true.
        w.U32(g->data.empty() ? 0 : dataOffset);
        dataOffset += static_cast<uint32_t>(g->data.size());
    }
    for (const Glyph* g : glyphs) w.Bytes(g->data.data(), g->data.size());
    return std::move(w.Data());
}

bool WriteFontFile(const std::string& nativePath, const FontDesc& desc, std::string* error) {
    const std::vector<uint8_t> bytes = BuildFontFile(desc, error);
    // An empty image means BuildFontFile has already set the error; a desc with no glyphs still
    // yields a header.
    if (bytes.empty()) return false;
    return platform::AtomicReplaceFile(nativePath, bytes, error);
}

// Each point takes 4 bytes, x then y, each u16 little-endian. Example: LineTo(2.5, -1) gives x =
// 160 << 1 | 1 = 0x0141 and y = (-64 << 1) | 0 = 0xFF80.
void OutlineBuilder::Add(double x, double y, unsigned command) {
    // 1/64 pixel; the shifted value must still fit 16 bits.
    auto quantise = [](double v) {
        const long q = std::lround(v * 64.0);
        // Clamping to 15 signed bits keeps the value within 16 bits after the one-bit shift, so a
        // coordinate beyond about ±256 pixels is flattened to the edge.
        return static_cast<int>(std::clamp<long>(q, -16384, 16383));
    };
    // The command's low bit rides in x's lowest bit and its high bit in y's lowest bit.
    const auto xs = static_cast<uint16_t>((static_cast<unsigned>(quantise(x)) << 1) | (command & 1));
    const auto ys = static_cast<uint16_t>((static_cast<unsigned>(quantise(y)) << 1) | (command >> 1));
    m_data.push_back(static_cast<uint8_t>(xs));
    m_data.push_back(static_cast<uint8_t>(xs >> 8));
    m_data.push_back(static_cast<uint8_t>(ys));
    m_data.push_back(static_cast<uint8_t>(ys >> 8));
}

void OutlineBuilder::Polygon(const std::vector<std::pair<double, double>>& points) {
    // The first point starts a contour and every later one is a line to it; no closing point is
    // added, and an empty list writes nothing.
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0) {
            MoveTo(points[i].first, points[i].second);
        } else {
            LineTo(points[i].first, points[i].second);
        }
    }
}

void OutlineBuilder::Rect(double x1, double y1, double x2, double y2) {
    // Down the left side first: the way round converted outlines run.
    Polygon({{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}});
}

std::vector<uint8_t> RasteriseOutline(const std::vector<uint8_t>& outline) {
    // Every point takes 4 bytes, so any other size cannot be this path form.
    if (outline.empty() || outline.size() % 4 != 0) return {};
    // int16 coordinates with 6 fractional bits match Add's 1/64-pixel steps, and the adaptor reads
    // the low bits as the commands.
    agg::serialized_integer_path_adaptor<agg::int16, 6> path;
    path.init(outline.data(), static_cast<unsigned>(outline.size()), 0.0, 0.0, 1.0);
    // conv_curve flattens the Curve3 and Curve4 commands into line segments before rasterising.
    agg::conv_curve<agg::serialized_integer_path_adaptor<agg::int16, 6>> curve(path);
    agg::rasterizer_scanline_aa<> ras;
    ras.add_path(curve);
    agg::scanline_u8 sl;
    agg::scanline_storage_aa8 storage;
    agg::render_scanlines(ras, sl, storage);
    // A glyph covering no pixel yields empty data, which BuildFontFile stores as a blank glyph.
    if (!storage.rewind_scanlines()) return {};  // nothing covered
    // byte_size gives the exact buffer size that serialize fills.
    std::vector<uint8_t> out(storage.byte_size());
    storage.serialize(out.data());
    return out;
}

std::vector<std::pair<uint16_t, char16_t>> Cp949Codes() {
    std::vector<std::pair<uint16_t, char16_t>> codes;
    // The printable one-byte codes map to the same UTF-16 values.
    for (unsigned c = 0x20; c < 0x7F; ++c) codes.push_back({static_cast<uint16_t>(c), static_cast<char16_t>(c)});
    std::u16string utf16;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x41; trail <= 0xFE; ++trail) {
            // Trail bytes allowed are 0x41-0x5A, 0x61-0x7A and 0x81-0xFE; both loops run upwards,
            // so the list comes out in code order.
            const bool trailOk = (trail <= 0x5A) || (trail >= 0x61 && trail <= 0x7A) || trail >= 0x81;
            if (!trailOk) continue;
            const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            // A pair is kept only if the code page decodes it to exactly one UTF-16 unit.
            if (!platform::Cp949ToUtf16(std::string_view(bytes, 2), utf16) || utf16.size() != 1) continue;
            codes.push_back({static_cast<uint16_t>(lead << 8 | trail), utf16[0]});
        }
    }
    return codes;
}

namespace {

// Releases the face before the library it came from, on every return path of ConvertTrueType.
struct FtLibrary {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    ~FtLibrary() {
        if (face) FT_Done_Face(face);
        if (lib) FT_Done_FreeType(lib);
    }
};

// FreeType outlines are in 26.6 pixels with y growing upwards. Turning y
// downwards mirrors them, and the text drawing's contour stage thickens an
// outline for a width above the design width only when its contours run
// the other way round: each contour is written reversed.
struct Decomposer {
    struct Point {
        double x, y;
    };
    // One segment of the contour: its kind (1 line, 2 conic, 3 cubic), its
    // control points and its end.
    struct Segment {
        // Segment points hold the controls first and the end point last.
        int kind;
        std::vector<Point> points;
    };

    OutlineBuilder out;
    Point start{};
    std::vector<Segment> segments;

    // Converts 26.6 to pixels and negates y, which mirrors the outline.
    static Point P(const FT_Vector* v) { return {v->x / 64.0, -v->y / 64.0}; }

    // Writes the contour gathered so far from its end back to its start.
    void Flush() {
        if (segments.empty()) return;
        // The reversed contour starts at the end of its last segment.
        out.MoveTo(segments.back().points.back().x, segments.back().points.back().y);
        for (size_t k = segments.size(); k-- > 0;) {
            const Segment& s = segments[k];
            // Each segment is drawn back to the previous segment's end, or to the contour start
            // for the first one.
            const Point to = k == 0 ? start : segments[k - 1].points.back();
            // The controls in reverse order, then the segment's start.
            std::vector<Point> back(s.points.rbegin() + 1, s.points.rend());
            if (s.kind == 1) {
                out.LineTo(to.x, to.y);
            } else if (s.kind == 2) {
                out.Curve3(back[0].x, back[0].y, to.x, to.y);
            } else {
                out.Curve4(back[0].x, back[0].y, back[1].x, back[1].y, to.x, to.y);
            }
        }
        segments.clear();
    }
    static int Move(const FT_Vector* to, void* user) {
        auto* d = static_cast<Decomposer*>(user);
        // A new move ends the previous contour; the last contour has no following move, so
        // ConvertTrueType flushes it itself.
        d->Flush();
        d->start = P(to);
        return 0;
    }
    static int Line(const FT_Vector* to, void* user) {
        static_cast<Decomposer*>(user)->segments.push_back({1, {P(to)}});
        return 0;
    }
    static int Conic(const FT_Vector* c, const FT_Vector* to, void* user) {
        static_cast<Decomposer*>(user)->segments.push_back({2, {P(c), P(to)}});
        return 0;
    }
    static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        static_cast<Decomposer*>(user)->segments.push_back({3, {P(c1), P(c2), P(to)}});
        return 0;
    }
};

}  // namespace

bool ConvertTrueType(const TrueTypeOptions& options, FontDesc& out, std::string* error) {
    // Resetting first means no glyphs from an earlier use of out remain.
    out = FontDesc{};
    if (options.height <= 0 || options.height > 200) {
        SetError(error, "height must be 1 to 200 pixels");
        return false;
    }
    FtLibrary ft;
    if (FT_Init_FreeType(&ft.lib) != 0) {
        SetError(error, "FreeType cannot start");
        return false;
    }
    if (FT_New_Face(ft.lib, options.ttfPath.c_str(), 0, &ft.face) != 0) {
        SetError(error, "cannot open " + options.ttfPath);
        return false;
    }
    if (FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(options.height)) != 0) {
        SetError(error, "cannot size the font");
        return false;
    }
    const FT_Size_Metrics& m = ft.face->size->metrics;
    // Ascent and descent are rounded up from 26.6: an ascender of 900 gives (900 + 63) / 64 = 15
    // pixels.
    const int ascent = static_cast<int>((m.ascender + 63) / 64);
    const int descent = static_cast<int>((-m.descender + 63) / 64);
    // Clamped to 1 to 255 because each glyph stores its height in one byte.
    const int lineHeight = std::clamp(ascent + descent, 1, 255);

    out.bitmap = options.bitmap;
    out.faceName = options.faceName;
    out.height = options.height;
    out.width = options.width;
    out.descent = descent;

    std::vector<std::pair<uint16_t, char16_t>> codes = Cp949Codes();
    if (!options.codes.empty()) {
        // A sorted copy: a full code page against a few thousand wanted
        // codes would otherwise cost tens of millions of comparisons.
        std::vector<uint16_t> sorted = options.codes;
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::pair<uint16_t, char16_t>> wanted;
        for (const auto& c : codes) {
            // Filtering the code page, not the wanted list, keeps the code order and drops wanted
            // codes CP949 does not define.
            if (std::binary_search(sorted.begin(), sorted.end(), c.first)) {
                wanted.push_back(c);
            }
        }
        codes = std::move(wanted);
    }
    // Outlines unhinted (they are scaled later); bitmap glyphs hinted at
    // their one size.
    const FT_Int32 loadFlags = FT_LOAD_NO_BITMAP | (options.bitmap ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING);
    FT_Outline_Funcs funcs{};
    funcs.move_to = &Decomposer::Move;
    funcs.line_to = &Decomposer::Line;
    funcs.conic_to = &Decomposer::Conic;
    funcs.cubic_to = &Decomposer::Cubic;
    // The syllable the consonant letters are sized to: its ink box (26.6).
    FT_BBox syllable{};
    bool haveSyllable = false;
    if (options.fullSizeConsonants) {
        // The size reference is U+AC00, loaded with the same flags as the glyphs so both boxes are
        // in the same units.
        const FT_UInt index = FT_Get_Char_Index(ft.face, 0xAC00);
        if (index != 0 && FT_Load_Glyph(ft.face, index, loadFlags) == 0 &&
            ft.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Outline_Get_CBox(&ft.face->glyph->outline, &syllable);
            // A degenerate box leaves haveSyllable false, so the consonants keep their own size.
            haveSyllable = syllable.yMax > syllable.yMin && syllable.xMax > syllable.xMin;
        }
    }
    for (const auto& [code, ch] : codes) {
        const FT_UInt index = FT_Get_Char_Index(ft.face, ch);
        // Index 0 means the font lacks the character, which is then left out.
        if (index == 0) continue;
        if (FT_Load_Glyph(ft.face, index, loadFlags) != 0) continue;
        const FT_GlyphSlot slot = ft.face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) continue;
        // Only U+3131 to U+314E, the lone Hangul consonant letters, are resized.
        if (haveSyllable && ch >= 0x3131 && ch <= 0x314E) FitToSyllable(slot, syllable);
        Decomposer d;
        if (FT_Outline_Decompose(&slot->outline, &funcs, &d) != 0) continue;
        // Writes the glyph's last contour, which no further move flushes.
        d.Flush();
        Glyph g;
        g.code = code;
        // The 26.6 advance is rounded to whole pixels and clamped into the record's one byte.
        g.advance = static_cast<uint8_t>(std::clamp<long>(std::lround(slot->advance.x / 64.0), 0, 255));
        g.height = static_cast<uint8_t>(lineHeight);
        g.data = options.bitmap ? RasteriseOutline(d.out.Data()) : d.out.Data();
        // Skipping here keeps BuildFontFile from rejecting the whole desc over one glyph.
        if (g.data.size() > 0xFFFF) continue;  // cannot be stored; the character is left out
        out.glyphs.push_back(std::move(g));
    }
    if (out.glyphs.empty()) {
        SetError(error, "the font covers none of the characters");
        return false;
    }
    return true;
}

}  // namespace fontwriter
