/*
 * Renders control text onto the back buffer through a DC and font layer. NvText holds one string
 * with a style, an align and a box for each state. It converts the string to CP949 bytes once in
 * SetText, rebuilds its DC and font in Prepare only when the buffer, state or style has changed,
 * and DrawAt splits, cuts, aligns and draws the lines with an optional caret gap. NvTextML wraps a
 * longer string into lines by width, with a style per line, and draws the visible window of them.
 * Line and column breaks travel through the code as the two-character sequences backslash-n and
 * backslash-r.
 */
#include "uikit/nv_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/codepage.h"
#include "render/aa_context.h"
#include "uikit/renderer.h"

const char* const kNvEllipsis = "\xA1\xA6";  // "…" in CP949

namespace {

// Converts the whole text at once. If that fails it converts one character at a time and puts a
// question mark for each character that cannot be converted.
std::string ToAnsi(std::u16string_view text) {
    std::string out;
    if (!platform::Utf16ToCp949(text, out)) {
        out.clear();
        for (char16_t c : text) {
            std::string one;
            out += platform::Utf16ToCp949(std::u16string_view(&c, 1), one) ? one : std::string("?");
        }
    }
    return out;
}

// The starting style for every state until a setter replaces it.
tagUISCRIPT_TEXTSTYLE DefaultStyle() { return {255, 255, 255, 0, 20, 0, 300}; }

}  // namespace

const char* NvFontFace(int index) {
    static const char* const kFaces[] = {"FONT1", "FONT2", "FONT3", "FONT4"};
    // Any index outside 0..3 falls back to the first face.
    return index >= 0 && index < 4 ? kFaces[index] : kFaces[0];
}

namespace {

// Turns an sRGB channel into linear light with the standard sRGB curve: 0 gives 0 and 255 gives 1.
double Linear(int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Relative luminance of a 0xRRGGBB value with the standard weights: white gives 1 and black gives
// 0.
double Luminance(uint32_t rgb) {
    return 0.2126 * Linear((rgb >> 16) & 0xFF) + 0.7152 * Linear((rgb >> 8) & 0xFF) + 0.0722 * Linear(rgb & 0xFF);
}

// The contrast ratio is always at least 1. Black against white gives (1+0.05)/(0+0.05) = 21.
double Ratio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

}  // namespace

double NvContrastRatio(uint32_t rgbA, uint32_t rgbB) { return Ratio(Luminance(rgbA), Luminance(rgbB)); }

// Returns -1 when there is no back buffer, when the rect misses it, or when the wanted colour
// already reaches 4.5:1 against both the darkest and the lightest pixel under the rect. Otherwise
// it returns a grey level 0..255 that does.
int NvReadableGrey(const NvRect& area, uint8_t red, uint8_t green, uint8_t blue) {
    NvImageData* back = NvBackBuffer();
    if (!back || !back->bits) return -1;
    const NvPixels px = NvPixelsOf(back);
    const int32_t x0 = std::max(area.x, 0), x1 = std::min(area.x + area.width, px.width);
    const int32_t y0 = std::max(area.y, 0), y1 = std::min(area.y + area.height, px.height);
    if (x0 >= x1 || y0 >= y1) return -1;
    double darkest = 1, lightest = 0;
    for (int32_t y = y0; y < y1; ++y) {
        // Rows are stored bottom-up, so screen row y is buffer row height-1-y. Each pixel is 16
        // bits in 5-6-5 order.
        const auto* row = reinterpret_cast<const uint16_t*>(px.bits + static_cast<size_t>(px.height - 1 - y) * px.stride);
        for (int32_t x = x0; x < x1; ++x) {
            const uint16_t p = row[x];
            // Each field is scaled to 0..255: red 31 gives 255 and green 32 gives 129.
            const uint32_t r = ((p >> 11) & 0x1F) * 255 / 31, g = ((p >> 5) & 0x3F) * 255 / 63, b = (p & 0x1F) * 255 / 31;
            const double l = Luminance(r << 16 | g << 8 | b);
            darkest = std::min(darkest, l);
            lightest = std::max(lightest, l);
        }
    }
    constexpr double kReadable = 4.5;
    // The worse of the two contrasts. Checking only the extremes covers every pixel whose
    // luminance lies between them.
    auto worst = [&](double l) { return std::min(Ratio(l, darkest), Ratio(l, lightest)); };
    const uint32_t wanted = static_cast<uint32_t>(red) << 16 | green << 8 | blue;
    if (worst(Luminance(wanted)) >= kReadable) return -1;
    // The wanted colour's lightness as a grey, then outwards from it.
    int start = 0;
    // Picks the brightest grey that is not lighter than the wanted colour.
    for (int g = 0; g <= 255; ++g)
        if (Luminance(static_cast<uint32_t>(g) * 0x010101) <= Luminance(wanted)) start = g;
    // Tries greys at a growing distance, the darker one first, and returns the first that reads
    // against both extremes.
    for (int step = 0; step <= 255; ++step)
        for (int g : {start - step, start + step})
            if (g >= 0 && g <= 255 && worst(Luminance(static_cast<uint32_t>(g) * 0x010101)) >= kReadable) return g;
    // When no grey reaches 4.5, it returns black or white, whichever does better.
    return worst(0.0) >= worst(1.0) ? 0 : 255;
}

// A font of the face, or of "FONT1" when the face has no file.
static MneHandle MakeFont(int32_t size, int32_t width, int face) {
    // Returns 0 when neither font can be made.
    MneHandle f = MneCreateFont(size, width, NvFontFace(face), 0);
    if (!f && face != 0) f = MneCreateFont(size, width, NvFontFace(0), 0);
    return f;
}

// ---------------------------------------------------------------- NvText

NvText::NvText(const NvRect* owner) {
    // Every state starts with the default style. With an owner rect, each state's box is computed
    // at once.
    for (auto& s : m_style) s = DefaultStyle();
    if (owner) {
        m_hasOwner = true;
        m_owner = *owner;
        for (int s = 0; s < kStates; ++s) SetOffset(s, 0, 0);
    }
}

NvText::~NvText() {
    // The old font is selected back before the font that replaced it is deleted.
    if (m_dc && m_oldFont) MneSelectFont(m_dc, m_oldFont);
    if (m_font) MneDeleteFont(m_font);
    if (m_dc) MneDeleteDC(m_dc);
}

int NvText::SetText(const char16_t* text, bool vertical) {
    // A null text changes nothing and returns 0.
    if (!text) return 0;
    m_text = text;
    m_hasText = true;
    // A line break is written as the two characters backslash and n (the
    // texts of the tables) or as a newline (texts built in code, CR LF
    // included): both break the line. The column break likewise: backslash
    // and r, or a carriage return of its own.
    std::u16string shown;
    shown.reserve(m_text.size());
    for (size_t i = 0; i < m_text.size(); ++i) {
        // CR LF counts as a single break: the CR is dropped and the LF becomes backslash-n.
        if (m_text[i] == u'\r' && i + 1 < m_text.size() && m_text[i + 1] == u'\n') continue;
        if (m_text[i] == u'\n') {
            shown += u"\\n";
        } else if (m_text[i] == u'\r') {
            shown += u"\\r";
        } else {
            shown.push_back(m_text[i]);
        }
    }
    m_ansi = ToAnsi(shown);
    // The converted copy is kept to at most 256 bytes, but the line count below is taken from the
    // whole text.
    if (m_ansi.size() > 256) m_ansi.resize(256);
    m_vertical = vertical;
    m_lineCount = 1;
    if (vertical) {
        // Each character on a line of its own; longer texts keep their first
        // characters so the copy stays inside its buffer.
        const size_t n = std::min<size_t>(m_text.size(), kMaxVerticalChars);
        std::u16string v;
        for (size_t i = 0; i < n; ++i) {
            v.push_back(m_text[i]);
            // Breaks go only between characters, so "ab" becomes a, backslash-n, b.
            if (i + 1 < n) v += u"\\n";
        }
        m_verticalAnsi = ToAnsi(v);
        // An empty vertical text still counts as one line.
        m_lineCount = static_cast<int>(std::max<size_t>(n, 1));
    } else {
        // Counts backslash-n pairs and skips the n, so each pair is counted once. Example: a,
        // break, b, break, c gives 3 lines.
        for (size_t i = 0; i + 1 < shown.size(); ++i)
            if (shown[i] == u'\\' && shown[i + 1] == u'n') {
                ++m_lineCount;
                ++i;
            }
    }
    // Makes the next Prepare rebuild the DC and font.
    m_changed = true;
    return 1;
}

void NvText::SetColor(int state, uint8_t r, uint8_t g, uint8_t b) {
    if (state < 0 || state >= kStates) return;
    m_style[state].red = r;
    m_style[state].green = g;
    m_style[state].blue = b;
    m_changed = true;
}
void NvText::SetFontSize(int state, uint8_t size) {
    if (state >= 0 && state < kStates) m_style[state].size = size, m_changed = true;
}
void NvText::SetStyle(int state, const tagUISCRIPT_TEXTSTYLE& style) {
    if (state >= 0 && state < kStates) m_style[state] = style, m_changed = true;
}
void NvText::SetFontWidth(int state, uint16_t width) {
    if (state >= 0 && state < kStates) m_style[state].fontWidth = width, m_changed = true;
}
void NvText::SetSpacing(int state, uint8_t spacing) {
    // Neither line spacing nor align marks the text as changed, because Prepare uses neither.
    if (state >= 0 && state < kStates) m_style[state].lineSpacing = spacing;
}
void NvText::SetAlign(int state, uint16_t align) {
    if (state >= 0 && state < kStates) m_align[state] = align;
}

// When the size is unchanged, only the owner moves: the boxes depend on size and offsets alone. A
// new size recomputes every state's box from its stored offsets.
void NvText::SetOwnerRect(const NvRect& rect) {
    if (m_hasOwner && rect.width == m_owner.width && rect.height == m_owner.height) {
        m_owner = rect;
        return;
    }
    m_hasOwner = true;
    m_owner = rect;
    for (int s = 0; s < kStates; ++s) SetOffset(s, m_offX[s], m_offY[s]);
}

// A state's box inside the owner: right or bottom align, or a negative offset, shrinks the box by
// the offset's size; otherwise the offset moves the box's origin. Example: an owner 100 wide with
// left align and x 10 gives box x 10, width 100, leaving 90 usable. Right align with x 10 gives
// width 90 at x 0. Align is read only at this moment, so a later SetAlign takes effect at the next
// SetOffset or size change.
void NvText::SetOffset(int state, int16_t x, int16_t y) {
    if (state < 0 || state >= kStates) return;
    m_offX[state] = x;
    m_offY[state] = y;
    Box b;
    if (m_hasOwner) {
        b.width = m_owner.width;
        b.height = m_owner.height;
        const uint16_t a = m_align[state];
        if ((a & 3) >= 2 || x < 0) b.width -= std::abs(x);
        else b.x = x;
        if ((a & 12) >= 8 || y < 0) b.height -= std::abs(y);
        else b.y = y;
    }
    m_box[state] = b;
}

bool NvText::Prepare(int state) {
    NvImageData* back = NvBackBuffer();
    if (!back) return false;
    const bool backChanged = back->bits != m_dcPixels || back->width != m_dcWidth || back->height != m_dcHeight;
    // Returns at once when a DC and font exist and nothing they depend on has changed: the same
    // buffer pixels and size, the same state, and no style change. Otherwise everything is torn
    // down and rebuilt for this state.
    if (m_dc && m_font && !backChanged && !m_changed && state == m_lastState) return true;
    if (m_dc && m_oldFont) MneSelectFont(m_dc, m_oldFont);
    if (m_font) MneDeleteFont(m_font);
    if (m_dc) MneDeleteDC(m_dc);
    m_dc = m_font = m_oldFont = 0;
    const tagUISCRIPT_TEXTSTYLE& st = m_style[state];
    m_dc = MneCreateDC(back->bits, back->width, back->height);
    // Size 0 becomes 20 and width 0 becomes 300.
    m_font = MakeFont(st.size ? st.size : 20, st.fontWidth ? st.fontWidth : 300, m_fontIndex);
    if (!m_dc || !m_font) return false;
    m_oldFont = MneSelectFont(m_dc, m_font);
    // The colour is packed with red in the low byte and blue in the high byte.
    MneSetTextColor(m_dc, st.red | (st.green << 8) | (st.blue << 16));
    m_dcPixels = back->bits;
    m_dcWidth = back->width;
    m_dcHeight = back->height;
    m_lastState = state;
    m_changed = false;
    return true;
}

// Byte offsets where each CP949 character starts. A byte from 0x81 up starts a two-byte character
// unless it is the last byte. Example: a, a two-byte character, b gives 0, 1, 3.
std::vector<size_t> NvText::CharStarts(const std::string& s) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size();) {
        starts.push_back(i);
        i += (static_cast<uint8_t>(s[i]) >= 0x81 && i + 1 < s.size()) ? 2 : 1;
    }
    return starts;
}

int32_t NvText::Measure(const std::string& s) {
    MneSize size{};
    // An empty string, or a measurement that fails, counts as width 0.
    if (s.empty() || !MneGetTextExtent(m_dc, s.data(), static_cast<int32_t>(s.size()), &size)) return 0;
    return size.cx;
}

// Keeps whole characters from the end when fromStart is set, dropping the start, and from the
// start otherwise, and puts the mark on the cut side. If nothing fits beside the mark it returns
// the mark alone, and if not even the mark fits it returns an empty string. A string that already
// fits still gets the mark.
std::string NvText::CutToWidth(const std::string& s, int32_t width, bool fromStart, bool dots) {
    const std::string mark = dots ? kNvEllipsis : "";
    const int32_t markWidth = Measure(mark);
    const std::vector<size_t> starts = CharStarts(s);
    // The widest part, whole characters only, that leaves room for the mark.
    if (fromStart) {
        for (size_t k = 0; k <= starts.size(); ++k) {
            const std::string rest = k < starts.size() ? s.substr(starts[k]) : std::string();
            if (Measure(rest) + markWidth <= width) return mark + rest;
        }
        return markWidth <= width ? mark : "";
    }
    for (size_t k = starts.size() + 1; k-- > 0;) {
        const std::string head = k < starts.size() ? s.substr(0, starts[k]) : s;
        if (Measure(head) + markWidth <= width) return head + mark;
    }
    return markWidth <= width ? mark : "";
}

int NvText::CaretFromPoint(int state, int32_t x) {
    if (state < 0 || state >= kStates || !Prepare(state)) return 0;
    // Only the first line, up to the first backslash-n, is hit-tested.
    const std::string line = m_ansi.substr(0, m_ansi.find("\\n"));
    const std::vector<size_t> starts = CharStarts(line);
    const Box& b = m_box[state];
    const int32_t availW = b.width - b.x;
    const int32_t total = Measure(line);
    int32_t offset = 0;
    // Horizontal placement follows the same align rules as DrawAt.
    if (m_align[state] & kNvAlignCentreX) offset = availW / 2 - total / 2;
    else if (m_align[state] & kNvAlignRight) offset = std::max(0, availW - total);
    int32_t pos = m_owner.x + b.x + offset;
    const size_t n = std::min<size_t>(starts.size(), kMaxLineChars);
    for (size_t i = 0; i < n; ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : line.size();
        const int32_t w = Measure(line.substr(starts[i], end - starts[i]));
        // The caret goes before a character when the point lies left of that character's middle.
        // Example: a character at 100 that is 12 wide gives its own index for x 105 and the next
        // index for x 106.
        if (pos + w / 2 > x) {
            m_caretX = pos;
            return static_cast<int>(i);
        }
        pos += w;
    }
    // A point past the last character, after at most kMaxLineChars, puts the caret at the end.
    m_caretX = pos;
    return static_cast<int>(n);
}

int NvText::DrawAt(int state, uint32_t tick, int32_t dx, int32_t dy, bool keep) {
    // Returns 0 for a bad state, no text, or a failed Prepare. m_drawn is cleared only after these
    // checks.
    if (state < 0 || state >= kStates || !m_hasText) return 0;
    if (!Prepare(state)) return 0;
    m_drawn.clear();
    // With keep, the offset moves the owner for good; otherwise it applies to this draw only.
    if (keep) {
        m_owner.x += dx;
        m_owner.y += dy;
        dx = dy = 0;
    }
    const std::string& text = m_vertical ? m_verticalAnsi : m_ansi;
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t at = text.find("\\n", start);
        std::string line = text.substr(start, (at == std::string::npos ? text.size() : at) - start);
        // A line longer than 127 bytes is cut at the last character start within its first 128
        // bytes, so it ends at most at byte 127.
        if (line.size() > 127) line.resize(CharStarts(line.substr(0, 128)).back());  // whole characters only
        lines.push_back(line);
        if (at == std::string::npos) break;
        // Skips the two bytes of the break.
        start = at + 2;
    }
    const tagUISCRIPT_TEXTSTYLE& st = m_style[state];
    const Box& b = m_box[state];
    const int32_t availW = b.width - b.x, availH = b.height - b.y;
    uint16_t align = m_align[state];
    MneSize probe{};
    MneGetTextExtent(m_dc, "Ag", 2, &probe);
    // The line height is the style size (20 when 0), capped by the font's measured height for
    // "Ag".
    const int32_t lineH = std::min<int32_t>(st.size ? st.size : 20, probe.cy > 0 ? probe.cy : (st.size ? st.size : 20));
    m_textHeight = lineH;
    // The size spaces and places the lines; the glyphs reach the font's
    // full height below a line's top (its ascent and descent: the tail of a
    // "g", a ")" or a ","). Each part of a line is cut there, or at the
    // text box's last row when the box has no room for it, never above the
    // line's own height.
    const int32_t boxBottom = m_owner.y + b.height + dy;
    auto drawPart = [&](const std::string& part, int32_t x, int32_t width, int32_t top) {
        MneSize full{};
        MneGetTextExtent(m_dc, part.data(), static_cast<int32_t>(part.size()), &full);
        // Example: with lineH 20, top 100, full height 26 and boxBottom 120, the bottom is
        // max(120, min(126, 119)) = 120.
        const int32_t bottom = std::max(top + lineH, std::min(top + full.cy, boxBottom - 1));
        const MneTextRect rect{x, top, x + width, bottom};
        MneDrawText(m_dc, part.data(), static_cast<int32_t>(part.size()), &rect, 0);
    };
    const int32_t pitch = lineH + st.lineSpacing;
    const int32_t n = static_cast<int32_t>(lines.size());
    // Example: 3 lines with lineH 20 and spacing 4 give a pitch of 24 and a block of 3*24-4 = 68.
    const int32_t block = n * pitch - st.lineSpacing;
    for (int32_t i = 0; i < n; ++i) {
        std::string line = lines[static_cast<size_t>(i)];
        std::string right;
        // A backslash-r splits the line into a left part and a right column.
        const size_t cr = line.find("\\r");
        if (cr != std::string::npos) {
            right = line.substr(cr + 2);
            line = line.substr(0, cr);
        }
        uint16_t a = align;
        int32_t w = Measure(line);
        // Only a line with no right column is cut here. With keep-end set, the end is kept and the
        // line is right-aligned.
        if (right.empty() && w > availW) {
            // Right align, or both low bits set, cuts from the start so the end of the line stays
            // visible.
            const bool fromStart = (a & 3) == kNvAlignRight || (a & 3) == 3 || m_keepEnd;
            if (m_keepEnd) a = static_cast<uint16_t>((a & ~3) | kNvAlignRight);
            line = CutToWidth(line, availW, fromStart, true);
            w = Measure(line);
        }
        int32_t xo = 0;
        // A line with a right column starts at the left edge.
        if (!right.empty()) xo = 0;
        else if (a & kNvAlignCentreX) xo = availW / 2 - w / 2;
        else if (a & kNvAlignRight) xo = std::max(0, availW - w);
        int32_t yo = i * pitch;
        // Vertical align places the whole block of lines, and reads the align before any keep-end
        // change.
        if (align & kNvAlignCentreY) yo += availH / 2 - block / 2;
        else if (align & kNvAlignBottom) yo += std::max(0, availH - block);
        const int32_t left = m_owner.x + b.x + xo + dx, top = m_owner.y + b.y + yo + dy;
        DrawnLine drawn;
        if (!right.empty()) {
            // The right column keeps its whole width when it can; the left
            // one ends with the cut mark a blank's width before it.
            if (Measure(right) > availW) right = CutToWidth(right, availW, false, true);
            const int32_t rw = Measure(right);
            // The right column is drawn flush with the right edge.
            drawPart(right, left + availW - rw, rw, top);
            // The left part's room is what the right column leaves, minus one blank's width.
            const int32_t room = availW - rw - Measure(" ");
            if (Measure(line) > availW - rw) line = room > 0 ? CutToWidth(line, room, false, true) : std::string();
            w = Measure(line);
            drawn.right = right;
        }
        // The caret stands in a gap of its own between two characters: the
        // characters after it move right by that gap, so it never covers a
        // stroke of the character before or after it. The gap stays while
        // the caret is hidden, so a blinking caret does not move the text.
        const bool gap = i == 0 && m_caretEnabled;
        const bool caret = gap && (m_caretMoved || m_caretShown);
        size_t split = line.size();
        if (gap) {
            const std::vector<size_t> starts = CharStarts(line);
            // The caret index counts characters and is capped by the line's length and
            // kMaxLineChars; the split itself is a byte offset.
            const size_t upto = std::min<size_t>({m_caretIndex, starts.size(), kMaxLineChars});
            split = upto < starts.size() ? starts[upto] : line.size();
        }
        const std::string head = line.substr(0, split), tail = line.substr(split);
        const int32_t headW = Measure(head);
        if (!head.empty()) drawPart(head, left, headW, top);
        // Example: a head 40 wide puts the tail at left+40+kCaretGap.
        if (!tail.empty()) drawPart(tail, left + headW + (gap ? kCaretGap : 0), Measure(tail), top);
        drawn.text = line;
        // The recorded width is the measured line width, without the gap.
        drawn.rect = {left, w, top, lineH};
        m_drawn.push_back(drawn);
        if (i == 0) m_textWidth = w;
        if (caret) {
            // After a non-empty head, the caret stands one pixel into the gap.
            m_caretX = left + headW + (head.empty() ? 0 : 1);
            // The caret is as tall as the line but at most two less than the owner's height, and
            // nothing is drawn when that is 0 or less.
            const int32_t ch = std::min(m_owner.height - 2, lineH);
            if (ch > 0) {
                // The caret image is 2 pixels wide and is recreated only when its height changes.
                if (!m_caret || m_caret->height != ch) m_caret.reset(NvCreateImageData(2, ch, 0, false));
                if (m_caret) {
                    m_caret->dib.Fill(Rgb565FromColor(st.red | (st.green << 8) | (st.blue << 16)));
                    NvCopyImageRect(NvBackBuffer(), m_caretX, top, 2, ch, m_caret.get(), 0, 0);
                }
            }
            // Clearing this after one draw means a moved caret is shown at least once, even in the
            // hidden phase of a blink.
            m_caretMoved = false;
        }
    }
    m_drawTick = tick;
    return 1;
}

// ---------------------------------------------------------------- NvTextML

NvTextML::NvTextML(const NvRect& rect) : m_given(rect), m_used(rect) {
    // The DC is made from the back buffer at construction. With no back buffer there is no DC, and
    // SetText, SetMarkupText and Draw return 0.
    if (NvImageData* back = NvBackBuffer()) m_dc = MneCreateDC(back->bits, back->width, back->height);
}

NvTextML::~NvTextML() {
    FreeStyles();
    if (m_dc) MneDeleteDC(m_dc);
}

void NvTextML::FreeStyles() {
    for (auto& s : m_styles)
        if (s.font) {
            MneDeleteFont(s.font);
            s.font = 0;
        }
}

int NvTextML::SetStyle(int slot, int face, uint8_t red, uint8_t green, uint8_t blue, uint8_t size, uint8_t extra,
                       int widthHundreds) {
    // A slot outside 0..kStyles-1 returns 0. The slot's old font is deleted first, and the result
    // is 1 only when the new font was made.
    if (slot < 0 || slot >= kStyles) return 0;
    Style& s = m_styles[slot];
    if (s.font) MneDeleteFont(s.font);
    s = Style{red, green, blue, face, size, extra, 0};
    // widthHundreds counts hundreds: 3 gives 300, and 0 or less also gives 300.
    s.font = MakeFont(size ? size : 20, widthHundreds > 0 ? widthHundreds * 100 : 300, face);
    return s.font ? 1 : 0;
}

void NvTextML::SetLineHeight(int32_t h) {
    // The pitch is h plus the spacing, or plus 30 percent of h when no spacing is set. Example: h
    // 24 gives 24+7 = 31, so a rect 100 high fits tops 0, 31 and 62 (62+24 < 100), and 93 fails.
    // At most kMaxVisible rects are filled.
    const int32_t pitch = m_spacing ? h + m_spacing : h + static_cast<int32_t>(0.3 * h);
    m_visible = 0;
    for (int k = 0; k < kMaxVisible; ++k) {
        const int32_t top = m_used.y + k * pitch;
        if (!(top + h < m_used.y + m_used.height)) break;
        m_lineRects[k] = {m_used.x, m_used.width, top, h};
        ++m_visible;
    }
}

int32_t NvTextML::CharWidth(char16_t c, int style) {
    // Falls back to style 0's font, and gives width 0 when there is no font or no DC.
    const MneHandle font = m_styles[style].font ? m_styles[style].font : m_styles[0].font;
    if (!font || !m_dc) return 0;
    const std::string one = ToAnsi(std::u16string_view(&c, 1));
    // The previous font is selected back afterwards, so measuring leaves the DC as it was.
    const MneHandle old = MneSelectFont(m_dc, font);
    MneSize size{};
    MneGetTextExtent(m_dc, one.data(), static_cast<int32_t>(one.size()), &size);
    if (old) MneSelectFont(m_dc, old);
    return size.cx;
}

// Lines are stored as a start and a length into the stored text and are wrapped to m_used's width.
// Markup edits that stored text in place.
int NvTextML::Wrap(const char16_t* text, bool markup) {
    m_text = text;
    m_lines.clear();
    m_top = 0;
    Line cur;
    int32_t width = 0;
    const size_t n = m_text.size();
    auto push = [&](size_t end) {
        cur.length = static_cast<uint16_t>(end - cur.start);
        // Lines past the table are dropped, never written beyond it.
        if (m_lines.size() < static_cast<size_t>(kMaxLines)) m_lines.push_back(cur);
    };
    cur.start = 0;
    for (size_t i = 0; i < n; ++i) {
        char16_t c = m_text[i];
        // LF, or CR LF, ends a line. The next line starts after the break with style 0.
        if (c == u'\n' || (c == u'\r' && i + 1 < n && m_text[i + 1] == u'\n')) {
            push(i);
            if (c == u'\r') ++i;
            cur = Line{static_cast<uint16_t>(i + 1), 0, 0};
            width = 0;
            continue;
        }
        // In markup, backslash-n becomes two blanks and does not break the line.
        if (markup && c == u'\\' && i + 1 < n && m_text[i + 1] == u'n') {
            m_text[i] = m_text[i + 1] = u' ';
            c = u' ';
        }
        // A "#" and a digit at the very start of a line set its style and are left out of the
        // line. Digits at or above kStyles give style 0.
        if (markup && c == u'#' && i + 1 < n && m_text[i + 1] >= u'0' && m_text[i + 1] <= u'9' && i == cur.start) {
            cur.style = static_cast<uint8_t>(m_text[i + 1] - u'0');
            if (cur.style >= kStyles) cur.style = 0;
            cur.start = static_cast<uint16_t>(i + 2);
            ++i;
            continue;
        }
        const int32_t w = CharWidth(c, cur.style);
        // Wraps before the character that would overflow. A line always keeps at least one
        // character, so even a character wider than the rect moves on. Example: width 100 with 98
        // used and a character 6 wide starts a new line at that character.
        if (width + w > m_used.width && i > cur.start) {
            push(i);
            // A line that starts by wrapping keeps the style of the line before.
            cur = Line{static_cast<uint16_t>(i), 0, cur.style};
            width = 0;
        }
        width += w;
    }
    // A text ending in a break adds no empty last line.
    if (cur.start < n) push(n);  // the last line, however short
    return 1;
}

int NvTextML::SetText(const char16_t* text) {
    if (!text || !m_dc) return 0;
    m_markup = false;
    // Plain text gets a single style, size 20 and width 300, with a line height of 20 and no
    // markup.
    SetStyle(0, 0, 1, 1, 1, 20, 0, 3);
    SetLineHeight(20);
    return Wrap(text, false);
}

int NvTextML::SetMarkupText(const char16_t* text, char16_t* titleOut) {
    if (!text || !m_dc) return 0;
    m_markup = true;
    // Styles 0 and 1 are size 23 and styles 2 to 5 are size 18, all on face 3, with a line height
    // of 24.
    SetStyle(0, 3, 255, 120, 0, 23, 0, 3);
    SetStyle(1, 3, 255, 120, 0, 23, 0, 3);
    SetStyle(2, 3, 35, 35, 35, 18, 0, 3);
    SetStyle(3, 3, 35, 35, 35, 18, 0, 3);
    SetStyle(4, 3, 10, 115, 115, 18, 0, 3);
    SetStyle(5, 3, 10, 115, 115, 18, 0, 3);
    SetLineHeight(24);
    Wrap(text, true);
    if (titleOut) titleOut[0] = 0;
    // The first line of style 1 is the title: out of the lines, cut to the
    // title buffer. Without one the lines stay as they are.
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].style != 1) continue;
        if (titleOut) {
            // The title is copied up to kTitleChars characters plus a terminator, so the buffer
            // must hold kTitleChars+1.
            const size_t len = std::min<size_t>(m_lines[i].length, kTitleChars);
            std::memcpy(titleOut, m_text.data() + m_lines[i].start, len * sizeof(char16_t));
            titleOut[len] = 0;
        }
        // Only the first style-1 line is removed.
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    return 1;
}

std::u16string NvTextML::LineText(int i) const {
    // An index out of range gives an empty string.
    if (i < 0 || i >= LineCount()) return {};
    const Line& l = m_lines[static_cast<size_t>(i)];
    return m_text.substr(l.start, l.length);
}

void NvTextML::SetTopLine(int n) {
    const int count = LineCount();
    // Clamps so the last window is full. Example: with 10 lines and 4 visible, asking for 8 gives
    // 6; with fewer lines than visible slots the top is 0.
    if (n >= count || n + m_visible > count) n = count - m_visible;
    m_top = std::max(n, 0);
}

int NvTextML::Draw() {
    NvImageData* back = NvBackBuffer();
    if (!back || !m_dc) return 0;
    // Draws at most m_visible lines from m_top into the line rects made by SetLineHeight.
    for (int k = 0; k < m_visible && m_top + k < LineCount(); ++k) {
        const Line& l = m_lines[static_cast<size_t>(m_top + k)];
        // A line whose style has no font uses style 0, and is skipped if style 0 has no font
        // either.
        const Style& s = m_styles[l.style < kStyles && m_styles[l.style].font ? l.style : 0];
        if (!s.font) continue;
        // Each line in its own style's font.
        const MneHandle old = MneSelectFont(m_dc, s.font);
        MneSetTextColor(m_dc, s.red | (s.green << 8) | (s.blue << 16));
        std::string text = ToAnsi(LineText(m_top + k));
        // Each line is drawn from at most 128 bytes.
        if (text.size() > 128) text.resize(128);
        const NvRect& r = m_lineRects[k];
        const MneTextRect box{r.x, r.y, r.x + r.width, r.y + r.height};
        MneDrawText(m_dc, text.data(), static_cast<int32_t>(text.size()), &box, kMneTextCentreY);
        if (old) MneSelectFont(m_dc, old);
    }
    return 1;
}
