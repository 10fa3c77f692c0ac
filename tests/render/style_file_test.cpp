// The style file and landmark file: the writers' bytes, the demo style read
// back whole, damaged files refused with the load code of the step that
// finds the damage, colour modes, symbols and landmarks.
#include "render/style_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>

#include "foundation/debug_trace.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"
#include "tools/writers/demo_style.h"
#include "tools/writers/style_writer.h"

using stylewriter::SectionSpan;

namespace {

// Reads a little-endian 16-bit value at byte `at`; the bytes 0x34, 0x12 give 0x1234. The caller
// keeps `at + 1` inside `b`.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
// Joins two little-endian halves, with the low half at `at` and the high half at `at + 2`, so four
// bytes 0x78 0x56 0x34 0x12 give 0x12345678.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | uint32_t{U16(b, at + 2)} << 16; }
// Writes low byte first, the mirror of U16, and overwrites in place without growing the vector, so
// a field can be damaged without moving any later section.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Writes the low 16 bits at `at` and the high 16 bits at `at + 2`, matching the order U32 reads
// them back in.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Put16(b, at, static_cast<uint16_t>(v));
    Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
// Looks up a section by its writer-given name with a linear search over the layout.
const SectionSpan& Span(const std::vector<SectionSpan>& layout, const std::string& name) {
    for (const SectionSpan& s : layout)
        if (s.name == name) return s;
    // A missing name records a non-fatal failure and still hands back the first span, so the
    // calling test goes on with a reference.
    ADD_FAILURE() << "no span " << name;
    return layout.front();
}

// Colours as the demo style stores them (0x00BBGGRR), worked out by hand.
constexpr uint32_t kDayExpressway = 0x3C9EFA;     // 250, 158, 60
constexpr uint32_t kNightExpressway = 0x2C80D6;   // 214, 128, 44
// Stored as 0x00BBGGRR, this is red 255, green 120, blue 0.
constexpr uint32_t kContrastExpressway = 0x0078FF;
constexpr uint32_t kDayLand = 0xE9EFF2;           // 242, 239, 233
constexpr uint32_t kNightLand = 0x322824;         // 36, 40, 50

// Sends the debug trace into a vector for the lifetime of the object, so the loader's messages can
// be checked and are not printed.
class QuietTrace {
public:
    // The previous level is saved before it is raised, so the destructor can put it back.
    QuietTrace() : m_level(GetDebugTraceLevel()) {
        SetDebugTraceLevel(3);   // the loader's lines are level 3
        SetDebugTraceSink([this](std::string_view line) { lines.emplace_back(line); }, false);
    }
    // The sink is cleared first because its lambda captures `this`; left installed, a later trace
    // line would write into the vector of a destroyed object.
    ~QuietTrace() {
        SetDebugTraceSink({});
        SetDebugTraceLevel(m_level);
    }
    // Every line the sink receives, in arrival order; tests read `back()` for the loader's last
    // message.
    std::vector<std::string> lines;

private:
    int m_level;
};

// The demo style and landmark files in a fresh folder.
class DemoStyleFiles : public ::testing::Test {
protected:
    // Both files are built from the demo descriptions, and their section layouts are kept so that
    // tests can find fields by section name instead of by hard-coded offsets.
    void SetUp() override {
        style = stylewriter::BuildStyleFile(demostyle::BuildDemoStyle(), &layout);
        landmarks = stylewriter::BuildLandmarkFile(demostyle::BuildDemoLandmarks(), &landmarkLayout);
        Write(style, landmarks);
    }
    // A fatal assertion inside this helper returns only from the helper, so a failed write still
    // lets the calling test run on.
    void Write(const std::vector<uint8_t>& s, const std::vector<uint8_t>& l) {
        ASSERT_TRUE(platform::AtomicReplaceFile(StylePath(), s));
        ASSERT_TRUE(platform::AtomicReplaceFile(LandmarkPath(), l));
    }
    std::string StylePath() const { return dir.File("PeloxSymbol.cfg"); }
    std::string LandmarkPath() const { return dir.File("LandMarkImage.dat"); }
    // The landmark path must be set before LoadConfig, because loading the style also reads the
    // landmark index; a missing landmark file fails the whole load, as the file-level test shows.
    int Load(CConfigManager& m, int mode = 0, int onDemand = 0) {
        m.SetLandmarkPath(LandmarkPath());
        return m.LoadConfig(StylePath(), mode, onDemand);
    }

    testsupport::TempDir dir;
    std::vector<uint8_t> style, landmarks;
    std::vector<SectionSpan> layout, landmarkLayout;
    // Declared last, so it is built after the files and destroyed first, ending the capture before
    // the folder is removed.
    QuietTrace trace;
};

}  // namespace

TEST(StyleWriterTest, BytesOfASmallStyleFile) {
    stylewriter::StyleDesc d;
    // One palette means one colour mode; it holds two colours, black at index 0 and 0x112233 at
    // index 1.
    d.palettes = {{0x000000, 0x112233}};
    d.drawStyles = {{1, 3, 1, 0}};
    d.level1 = {7};
    const std::vector<uint8_t> b = stylewriter::BuildStyleFile(d);
    // 176 + 8 + 6 + 4 = 194; each section follows the one before it with no padding.
    ASSERT_EQ(b.size(), 194u);   // header 176, palette 8, draw style 6, level table 4
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "MNCF");
    EXPECT_EQ(U16(b, 4), 1);     // format word A
    EXPECT_EQ(U16(b, 12), 1);    // modes
    EXPECT_EQ(U16(b, 14), 2);    // colours per palette
    EXPECT_EQ(U16(b, 16), 1);    // draw styles
    EXPECT_EQ(U16(b, 38), 1);    // level table 1 entries
    // The offsets add up: the palette starts at 176, the draw styles at 176 + 8 = 184 and level
    // table 1 at 184 + 6 = 190.
    EXPECT_EQ(U32(b, 64), 176u); // palette of mode 0
    EXPECT_EQ(U32(b, 76), 184u); // draw styles
    EXPECT_EQ(U32(b, 120), 190u);   // level table 1
    // Each palette colour takes four little-endian bytes, so 0x112233 is written as 33 22 11 00; a
    // draw style is a kind byte, a width byte and two 16-bit palette indexes.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 176, b.end()),
              (std::vector<uint8_t>{0, 0, 0, 0, 0x33, 0x22, 0x11, 0,   // palette
                                    1, 3, 1, 0, 0, 0,                  // kind 1, width 3, colours 1 and 0
                                    7, 0, 0, 0}));                     // level table 1

    QuietTrace quiet;
    CConfigManager m;
    // Loads from memory in mode 0, the only mode this file has.
    ASSERT_EQ(m.LoadConfigFromMemory(b.data(), b.size(), 0), kStyleLoadOk);
    ASSERT_EQ(m.DrawStyles().size(), 1u);
    // The style stores palette index 1, and the loader resolves it to the colour itself.
    EXPECT_EQ(m.DrawStyles()[0].colour, 0x112233u);
    EXPECT_EQ(m.DrawStyles()[0].secondColour, 0u);   // a two-colour style takes its second palette colour
    EXPECT_EQ(m.LevelTable(1), std::vector<uint32_t>{7});
    // The fixed colours do not come from this file, since its palette holds only black and
    // 0x112233; the first and twentieth entries are checked.
    EXPECT_EQ(m.FixedColours()[0], 0x9DA7CDu);
    EXPECT_EQ(m.FixedColours()[19], 0x857E71u);
}

TEST(StyleWriterTest, BytesOfASmallLandmarkFile) {
    stylewriter::LandmarkDesc d;
    stylewriter::Landmark l;
    l.image = 0;
    l.style = 1;
    l.name = "A";
    d.named = {l};
    stylewriter::Image im;
    im.attr = {1, 1, 2, 16, 0, 0};
    im.data = {0xAB, 0xCD};
    d.images = {im};
    const std::vector<uint8_t> b = stylewriter::BuildLandmarkFile(d);
    // 32 + 32 + 20 + 2 + 2 = 88; the name and the image bytes sit after all the fixed-size
    // records.
    ASSERT_EQ(b.size(), 88u);   // header 32, one record 32, one image record 20, "A\0", 2 image bytes
    EXPECT_EQ(U16(b, 12), 1);   // named
    EXPECT_EQ(U16(b, 14), 1);   // extra images
    EXPECT_EQ(U16(b, 16), 0);   // unnamed
    // The named records start right after the 32-byte header, and the image records start after
    // one 32-byte record, at 64.
    EXPECT_EQ(U32(b, 20), 32u);
    EXPECT_EQ(U32(b, 24), 64u);
    EXPECT_EQ(U16(b, 32 + 24), 0);   // image index
    EXPECT_EQ(U16(b, 32 + 26), 1);   // style index
    // The name comes after the image record: 64 + 20 = 84; the image bytes follow "A\0" at 86.
    EXPECT_EQ(U32(b, 32 + 28), 84u); // name offset
    EXPECT_EQ(U16(b, 64 + 6), 16);   // bits per pixel
    EXPECT_EQ(U32(b, 64 + 12), 2u);  // image size
    EXPECT_EQ(U32(b, 64 + 16), 86u); // image offset
    EXPECT_EQ(b[84], 'A');
    EXPECT_EQ(b[85], 0);
    EXPECT_EQ(b[86], 0xAB);

    CConfigManager m;
    // The index loader returns 1 on success and 0 on failure, as the damaged-file cases below
    // expect.
    ASSERT_EQ(m.LoadLandmarkIndexFromMemory(b.data(), b.size()), 1);
    ASSERT_EQ(m.LandmarkCount(), 1);
    EXPECT_STREQ(m.Landmarks()[0].name, "A");
    // The record's image field keeps the raw image record, so its offset at byte 16 matches the
    // writer's 86.
    EXPECT_EQ(m.Landmarks()[0].image.U32(16), 86u);
}

TEST_F(DemoStyleFiles, DemoStyleReadsBackWhole) {
    const stylewriter::StyleDesc desc = demostyle::BuildDemoStyle();
    // Loads the same files twice: once with images held in memory, once with them fetched on
    // demand.
    for (int onDemand = 0; onDemand < 2; ++onDemand) {
        SCOPED_TRACE(onDemand);
        CConfigManager m;
        ASSERT_EQ(Load(m, 0, onDemand), kStyleLoadOk);
        EXPECT_EQ(m.ModeCount(), 3);
        EXPECT_EQ(m.DrawStyles().size(), desc.drawStyles.size());
        EXPECT_EQ(m.ColourRefs().size(), desc.colourRefs.size());
        ASSERT_EQ(m.FontNameCount(), 4);
        EXPECT_STREQ(m.FontNames()[1].name, "label bold");
        EXPECT_EQ(m.FontNames()[1].weight, 7);
        EXPECT_EQ(m.RangedClasses().size(), size_t{demostyle::kLineClassCount});
        EXPECT_EQ(m.ClassHeads().size(), size_t{demostyle::kAreaClassCount});
        EXPECT_EQ(m.SymbolClassCount(), demostyle::kSymbolClassCount);
        // The running item offsets: the expressway's casing and fill have
        // four items each (one per band of levels), so the major road's
        // casing starts at item 8.
        EXPECT_EQ(m.RangedClasses()[demostyle::kLineMajorCasing].firstItem, 8);
        // Level table 1 is the demo's scale list copied whole, in its order.
        EXPECT_EQ(m.LevelTable(1), std::vector<uint32_t>(std::begin(demostyle::kLevelScales),
                                                         std::end(demostyle::kLevelScales)));
        EXPECT_EQ(m.LevelTable(3), (std::vector<uint32_t>{100, 500, 2500, 10000}));
        EXPECT_EQ(m.Section17Count(), 4);
        EXPECT_EQ(m.Section19Count(), 3);   // two chart bitmaps and the panorama
        EXPECT_EQ(m.SymbolMap16Count(), 9);
        // Images: in memory the entry holds the bytes; on demand they come
        // through the symbol cache. Either way the bytes are the writer's.
        for (int i = 0; i < 3; ++i) {
            int a = 0, b = 0, c = 0, d = 0;
            MneBitmapDesc image;
            StyleImageHold hold;
            // GetSymbol returns 1 when the symbol exists and fills the four attribute outputs, the
            // image description and the hold.
            ASSERT_EQ(m.GetSymbol(demostyle::kFirstPoiSymbol + i, kSymbolBase13, &a, &b, &c, &d, &image, &hold), 1);
            const stylewriter::Image& want = desc.section13[static_cast<size_t>(demostyle::kFirstPoiSymbol + i)];
            EXPECT_EQ(a, 24);   // attribute 1: height
            EXPECT_EQ(c, 12);   // attribute 4: anchor x
            // Planes is 1 for bytes held by the loaded file and 0 for bytes served through the
            // symbol cache.
            EXPECT_EQ(image.planes, onDemand ? 0 : 1);
            // 48 bytes per row is 24 pixels of 16 bits.
            EXPECT_EQ(image.widthBytes, 48);
            EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(image.bits),
                                           static_cast<uint8_t*>(image.bits) + want.data.size()),
                      want.data);
            // The hold is filled only on demand, when the bytes come from the cache.
            EXPECT_EQ(hold.Holds(), onDemand == 1);
        }
        // Landmarks: three named (CP949 names), one unnamed.
        ASSERT_EQ(m.LandmarkCount(), 4);
        EXPECT_EQ(m.UnnamedLandmarkCount(), 1);
        std::u16string name;
        // Names are stored in CP949; going through UTF-16 to UTF-8 lets the test compare them with
        // a literal in this source.
        ASSERT_TRUE(platform::Cp949ToUtf16(m.Landmarks()[1].name, name));
        EXPECT_EQ(platform::Utf16ToUtf8(name), "서울역");
        // The unnamed landmark comes last, at index 3 of the four, and its name is empty.
        EXPECT_EQ(m.Landmarks()[3].name[0], '\0');
    }
}

TEST_F(DemoStyleFiles, ColourModesResolveEveryStyle) {
    CConfigManager m;
    // Mode 1 is chosen at load time, so the styles start out resolved against the second palette.
    ASSERT_EQ(Load(m, 1), kStyleLoadOk);
    // Draw style 9 is the expressway's fill far out (the first road pen).
    EXPECT_EQ(m.DrawStyles()[9].colour, kNightExpressway);
    // LoadMapColor returns 0 on success and re-resolves the draw styles and colour references of
    // the loaded file against the new palette.
    ASSERT_EQ(m.LoadMapColor(0), 0);
    EXPECT_EQ(m.DrawStyles()[9].colour, kDayExpressway);
    EXPECT_EQ(m.ColourRefs()[0].colour, kDayLand);
    ASSERT_EQ(m.LoadMapColor(2), 0);
    EXPECT_EQ(m.DrawStyles()[9].colour, kContrastExpressway);
    // A mode past the palettes changes nothing.
    EXPECT_EQ(m.LoadMapColor(3), -1);
    EXPECT_EQ(m.LoadMapColor(-1), -1);
    EXPECT_EQ(m.DrawStyles()[9].colour, kContrastExpressway);
    EXPECT_EQ(m.CurrentMode(), 2);
}

TEST_F(DemoStyleFiles, PatternReferencesTakeTheirFixedColourOnlyAfterAModeSwitch) {
    CConfigManager m;
    ASSERT_EQ(Load(m, 0), kStyleLoadOk);
    // These are references into the loaded table; reading them again after the switch shows the
    // same entries being rewritten.
    const StyleColourRef& cemetery = m.ColourRefs()[13];   // kind 6, fixed colour 3
    const StyleColourRef& military = m.ColourRefs()[14];   // kind 6, fixed colour 5
    ASSERT_EQ(cemetery.kind, kColourRefPatternKind);
    // At load time a pattern reference is left white rather than given its fixed colour.
    EXPECT_EQ(cemetery.colour, 0xFFFFFFu);
    EXPECT_EQ(military.colour, 0xFFFFFFu);
    ASSERT_EQ(m.LoadMapColor(1), 0);
    EXPECT_EQ(cemetery.colour, 0x89C08Du);
    EXPECT_EQ(military.colour, 0xAF9B5Fu);
    EXPECT_EQ(m.ColourRefs()[0].colour, kNightLand);
}

TEST_F(DemoStyleFiles, DamagedStyleFilesAreRefusedWithTheirLoadCode) {
    using namespace styleload;
    // One damage per case: `add` is added to the header field at byte `at`, and `code` is the load
    // code the loader must return.
    struct Case {
        const char* what;
        size_t at;          // a header field
        int add;            // added to it
        int code;
    };
    // Each count one too large runs its section into the next one (the
    // writer lays them out back to back); a count that breaks the header's
    // own sums is refused as a wrong header.
    const Case cases[] = {
        {"modes", 12, 1, kVersion},
        {"colours per palette", 14, 1, kPaletteRead},
        {"draw styles", 16, 1, kDrawStyleRead},
        {"colour references", 18, 1, kColourRefRead},
        {"font names", 20, 1, kFontIndexRead},
        {"landmark styles", 22, 1, kLandmarkStyleRead},
        {"ranged classes", 24, 1, kRangedHeadRead},
        {"class styles", 26, 1, kClassHeadRead},
        {"symbol classes", 28, 1, kSymbolClassHeadRead},
        {"symbol map 16", 30, 1, kMap16Read},
        {"symbol map 14", 32, 1, kMap14Read},
        {"run of sections 15 and 19", 34, 1, kVersion},
        {"mode table rows", 36, 1, kModeTableRead},
        {"level table 1", 38, 1, kLevelRead},
        {"level table 2", 40, 1, kLevelRead},
        {"level table 3", 42, 1, kLevelRead},
        {"section 13", 44, 1, kSection13},
        {"section 14", 46, 1, kSection14},
        {"section 15, first group", 48, 1, kVersion},
        {"section 15, second group", 50, 1, kVersion},
        {"section 16", 56, 1, kSection16},
        {"section 17", 58, 1, kSection17},
        {"section 19", 60, 1, kVersion},
        {"section 18", 168, 1, kSection18},
        {"no modes", 12, -3, kVersion},
        {"no colours", 14, -36, kVersion},
        {"draw style offset into the header", 76, -1000000, kDrawStyleRead},
        {"palette offset past the end", 64, 1000000, kPaletteSeek},
    };
    // Every case starts from a fresh copy of the good bytes, so exactly one field is wrong at a
    // time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = style;
        // Bytes 64 and 76 are 32-bit offsets; every other field in the table is a 16-bit count.
        if (c.at == 64 || c.at == 76) {
            // The sum is done in 64 bits so that adding -1000000 cannot wrap, and a negative
            // result is raised to 8, which is an offset inside the header.
            const int64_t v = int64_t{U32(bad, c.at)} + c.add;
            Put32(bad, c.at, static_cast<uint32_t>(std::max<int64_t>(v, 8)));
        } else {
            // 16-bit counts wrap on purpose; "no modes" takes 3 - 3 = 0 and "no colours" takes 36
            // - 36 = 0, from the demo's 3 modes and 36 colours per palette.
            Put16(bad, c.at, static_cast<uint16_t>(U16(bad, c.at) + c.add));
        }
        CConfigManager m;
        EXPECT_EQ(m.LoadConfigFromMemory(bad.data(), bad.size(), 0), c.code);
        // A refused file leaves the manager unloaded and empty, not half filled.
        EXPECT_FALSE(m.IsLoaded());
        EXPECT_TRUE(m.DrawStyles().empty());
    }
}

TEST_F(DemoStyleFiles, IndexesPastTheirTablesAreRefused) {
    using namespace styleload;
    // Section starts come from the writer's layout, so each damage lands on the first entry of its
    // table.
    const uint32_t drawStyles = Span(layout, "drawStyles").offset;
    const uint32_t colourRefs = Span(layout, "colourRefs").offset;
    const uint32_t rangedHeads = Span(layout, "rangedHeads").offset;
    const uint32_t classHeads = Span(layout, "classHeads").offset;
    const uint32_t symbolHeads = Span(layout, "symbolClassHeads").offset;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        int code;
    };
    const Case cases[] = {
        {"draw style colour past the palette", [&](auto& b) { Put16(b, drawStyles + 2, 36); }, kDrawStyleIndex},
        {"second colour of a dashed style past the palette",
         [&](auto& b) { Put16(b, drawStyles + 6 * 1 + 4, 40); }, kDrawStyleIndex},   // the railway
        {"colour reference past the palette", [&](auto& b) { Put16(b, colourRefs + 2, 36); }, kColourRefIndex},
        {"items of a line class one further on", [&](auto& b) { Put32(b, rangedHeads + 8 + 4, U32(b, rangedHeads + 8 + 4) + 1); }, kRangedItemRead},
        {"first line class with one item too many", [&](auto& b) { b[rangedHeads + 3] += 1; }, kRangedItemRead},
        {"last line class with one item too many",
         [&](auto& b) { b[rangedHeads + 8 * (demostyle::kLineClassCount - 1) + 3] += 1; }, kRangedItemRead},
        {"first area class with one item too many", [&](auto& b) { b[classHeads + 12] += 1; }, kClassItemRead},
        {"last area class with one item too many",
         [&](auto& b) { b[classHeads + 20 * (demostyle::kAreaClassCount - 1) + 12] += 1; }, kClassItemRead},
        {"first POI class with one item too many", [&](auto& b) { b[symbolHeads + 6] += 1; }, kSymbolClassItemRead},
        {"last POI class with one item too many",
         [&](auto& b) { b[symbolHeads + 24 * (demostyle::kSymbolClassCount - 1) + 6] += 1; }, kSymbolClassItemRead},
        {"a mode without its row of the mode table", [&](auto& b) { Put16(b, 36, 2); }, -1},
        {"an image past the end", [&](auto& b) { Put32(b, Span(layout, "dir13").offset + 16, static_cast<uint32_t>(b.size())); }, kSection13},
        {"a font name without its end", [&](auto& b) { b.back() = 'x'; Put32(b, Span(layout, "fontIndex").offset + 4, static_cast<uint32_t>(b.size() - 1)); }, kFontNameRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = style;
        c.damage(bad);
        CConfigManager m;
        // -1 marks the mode-table case, which loads correctly in one mode and fails in another.
        if (c.code == -1) {
            // Rows for modes 0 and 1 only: mode 1 loads, mode 2 has no row.
            EXPECT_EQ(m.LoadConfigFromMemory(bad.data(), bad.size(), 1), kStyleLoadOk);
            EXPECT_EQ(m.LoadConfigFromMemory(bad.data(), bad.size(), 2), kModeTableRead);
        } else {
            EXPECT_EQ(m.LoadConfigFromMemory(bad.data(), bad.size(), 0), c.code);
        }
    }
}

TEST_F(DemoStyleFiles, TruncationAtEachSectionFailsThatSection) {
    // The sections in the order the loader reads them, with the codes of a
    // failed seek and a failed read.
    const std::vector<std::tuple<std::string, int, int>> loadOrder = {
        {"palette0", 7, 8},           {"palette1", 7, 8},          {"palette2", 7, 8},
        {"drawStyles", 9, 11},        {"colourRefs", 13, 15},      {"fontIndex", 17, 19},
        {"fontNames", 21, 22},        {"landmarkStyles", 23, 25},  {"rangedHeads", 26, 28},
        {"rangedItems", 30, 32},      {"classHeads", 33, 35},      {"classItems", 37, 39},
        {"symbolClassHeads", 40, 42}, {"symbolClassItems", 44, 46}, {"map16", 48, 49},
        {"map14", 50, 52},            {"modeTable", 47, 54},       {"levels", 56, 57},
        {"dir13", 71, 71},            {"images13", 71, 71},        {"dir16", 73, 73},
        {"images16", 73, 73},         {"dir14", 75, 75},           {"images14", 75, 75},
        {"dir15", 77, 77},            {"images15", 77, 77},        {"dir19", 79, 79},
        {"images19", 79, 79},         {"dir17", 81, 81},           {"images17", 81, 81},
        {"dir18", 83, 83},            {"images18", 83, 83}};
    // The three level tables are checked as one entry, "levels", spanning from the start of level
    // 1 to the end of level 3.
    std::map<std::string, SectionSpan> spans;
    for (const SectionSpan& s : layout) spans[s.name] = s;
    const uint32_t levelStart = spans["level1"].offset;
    spans["levels"] = {"levels", levelStart, spans["level3"].offset + spans["level3"].size - levelStart};
    for (const SectionSpan& cutIn : layout) {
        // The header is tested by itself at the end; sections shorter than 2 bytes are skipped
        // because halving them would put the cut at the section's own start.
        if (cutIn.size < 2 || cutIn.name == "header") continue;
        // The cut falls in the middle of the section; a 6-byte section at 184 is cut at 187.
        const uint32_t cut = cutIn.offset + cutIn.size / 2;
        // The first section read whose bytes the cut reaches.
        int expected = kStyleLoadOk;
        // The first section in load order whose end passes the cut decides the code. If it starts
        // at or after the cut, its seek fails; otherwise its read runs short. Empty sections
        // cannot be reached and are passed over.
        for (const auto& [name, seekCode, readCode] : loadOrder) {
            const SectionSpan& s = spans[name];
            if (s.size > 0 && s.offset + s.size > cut) {
                expected = s.offset >= cut ? seekCode : readCode;
                break;
            }
        }
        SCOPED_TRACE(cutIn.name);
        std::vector<uint8_t> bad(style.begin(), style.begin() + cut);
        CConfigManager m;
        EXPECT_EQ(m.LoadConfigFromMemory(bad.data(), bad.size(), 0), expected);
    }
    CConfigManager m;
    // 100 bytes do not hold the 176-byte header.
    EXPECT_EQ(m.LoadConfigFromMemory(style.data(), 100, 0), styleload::kHeader);
}

TEST_F(DemoStyleFiles, FileLevelFailures) {
    using namespace styleload;
    {
        // Bad magic: refused even though format word A is 1.
        std::vector<uint8_t> bad = style;
        // Only the magic is changed, so format word A still reads 1.
        bad[0] = 'X';
        Write(bad, landmarks);
        CConfigManager m;
        EXPECT_EQ(Load(m), kVersion);
        ASSERT_FALSE(trace.lines.empty());
        EXPECT_EQ(trace.lines.back(), "Config 버전이 틀립니다.\n");
    }
    // The fixture's files persist between blocks, so the good style is written back before the
    // next checks.
    Write(style, landmarks);
    {
        CConfigManager m;
        // Any mode outside 0 to 2 is refused before any section is read.
        EXPECT_EQ(Load(m, 3), kMode);
        EXPECT_EQ(Load(m, -1), kMode);
        ASSERT_FALSE(trace.lines.empty());
        EXPECT_EQ(trace.lines.back(), "지도표시 색상 모드 선택이 잘못되었습니다.\n");
    }
    {
        CConfigManager m;
        m.SetLandmarkPath(LandmarkPath());
        // A missing style file gives kOpen; a good style with a missing landmark file fails as a
        // whole, and nothing of the palette is kept.
        EXPECT_EQ(m.LoadConfig(dir.File("missing.cfg"), 0, 0), kOpen);
        m.SetLandmarkPath(dir.File("missing.dat"));
        EXPECT_EQ(m.LoadConfig(StylePath(), 0, 0), kLandmarkIndex);
        EXPECT_FALSE(m.IsLoaded());
        EXPECT_TRUE(m.Palette().empty());
    }
    // Damaged landmark files.
    const uint32_t records = Span(landmarkLayout, "records").offset;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"named count one too large", [](auto& b) { Put16(b, 12, static_cast<uint16_t>(U16(b, 12) + 1)); }},
        {"extra image count one too large", [](auto& b) { Put16(b, 14, static_cast<uint16_t>(U16(b, 14) + 1)); }},
        {"unnamed count one too large", [](auto& b) { Put16(b, 16, static_cast<uint16_t>(U16(b, 16) + 1)); }},
        {"image index past the image records", [&](auto& b) { Put16(b, records + 24, 4); }},
        {"image past the end", [&](auto& b) { Put32(b, Span(landmarkLayout, "imageRecords").offset + 16, static_cast<uint32_t>(b.size() - 10)); }},
        {"name offset past the end", [&](auto& b) { Put32(b, records + 28, static_cast<uint32_t>(b.size())); }},
        {"truncated in the records", [&](auto& b) { b.resize(records + 40); }},
        {"truncated header", [](auto& b) { b.resize(20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = landmarks;
        c.damage(bad);
        Write(style, bad);
        CConfigManager m;
        // Both routes agree: the file load gives kLandmarkIndex, the memory load gives 0, and no
        // landmarks are kept.
        EXPECT_EQ(Load(m), kLandmarkIndex);
        EXPECT_EQ(m.LoadLandmarkIndexFromMemory(bad.data(), bad.size()), 0);
        EXPECT_EQ(m.LandmarkCount(), 0);
    }
}

TEST_F(DemoStyleFiles, KeyedSymbolsByIdAndByPosition) {
    CConfigManager m;
    ASSERT_EQ(Load(m), kStyleLoadOk);
    // With 0 the first argument is an id and the result is that entry's position; an unknown id
    // gives -1.
    EXPECT_EQ(m.FindKeyedSymbol(demostyle::kKeyedSymbolIds[1], 0), 1);
    EXPECT_EQ(m.FindKeyedSymbol(0x1234, 0), -1);
    // With 1 the key is positional: 1 picks the last entry and 0 the second-last, which in the
    // demo's three-entry list are positions 2 and 1.
    EXPECT_EQ(m.FindKeyedSymbol(1, 1), 2);   // the last entry
    EXPECT_EQ(m.FindKeyedSymbol(0, 1), 1);   // the second-last

    // A one-entry list has no second-last entry.
    stylewriter::StyleDesc one = demostyle::BuildDemoStyle();
    // Only the first keyed entry is kept, so the file still loads but has no second-last entry.
    one.section18.resize(1);
    const std::vector<uint8_t> bytes = stylewriter::BuildStyleFile(one);
    CConfigManager n;
    ASSERT_EQ(n.LoadConfigFromMemory(bytes.data(), bytes.size(), 0), kStyleLoadOk);
    EXPECT_EQ(n.FindKeyedSymbol(0, 1), -1);
    EXPECT_EQ(n.KeyedSymbolEntry(0, 1), nullptr);
    // The lookup, the entry getter and the symbol getter all report the missing entry: -1, nullptr
    // and 0.
    EXPECT_EQ(n.GetKeyedSymbol(0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(n.FindKeyedSymbol(1, 1), 0);
}

TEST_F(DemoStyleFiles, SymbolMapsAndSectionBounds) {
    CConfigManager m;
    ASSERT_EQ(Load(m), kStyleLoadOk);
    EXPECT_EQ(m.SymbolMap16Target(3), 3);
    // Entry 8 of the nine holds 0xFFFF, which maps to no target; index 9 lies past the map and
    // gives kSymbolMapNone.
    EXPECT_EQ(m.SymbolMap16Target(8), -1);          // 0xFFFF: none
    EXPECT_EQ(m.SymbolMap16Value(9), kSymbolMapNone);   // past the map
    EXPECT_EQ(m.SymbolMap14Target(63), 63);
    // Indexes at or past kSection14Count fall outside the plain entries, giving -1 as a target and
    // 0 as a raw value.
    EXPECT_EQ(m.SymbolMap14Target(demostyle::kSection14Count), -1);   // past the plain entries
    EXPECT_EQ(m.SymbolMap14Value(demostyle::kSection14Count), 0);
    EXPECT_EQ(m.SymbolMap14SecondRun(1), 88);       // turn arrows
    EXPECT_EQ(m.SymbolMap14SecondRun(4), -1);
    EXPECT_EQ(m.SymbolMap14ThirdRun(17), 17);       // guidance arrows
    EXPECT_EQ(m.SymbolMap14ThirdRun(18), -1);
    // Section 15: four of each group; the second group ends at its own
    // table, not at the run section 19 shares with it.
    EXPECT_NE(m.Section15First(3), nullptr);
    EXPECT_EQ(m.Section15First(4), nullptr);
    EXPECT_NE(m.Section15Second(3), nullptr);
    EXPECT_EQ(m.Section15Second(4), nullptr);
    // Group symbol 4 of group 1 lies past the second group's table, so it is not found.
    EXPECT_EQ(m.GetGroupSymbol(4, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(m.GetSymbol(0, 1000, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);   // unknown base
    EXPECT_EQ(m.GetSymbol(demostyle::kSection14Count, kSymbolBase14, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    // FreePatternData drops sections 17 and 19 while the rest of the file stays loaded.
    m.FreePatternData();
    EXPECT_EQ(m.Section17Count(), 0);
    EXPECT_EQ(m.Section19(0), nullptr);
}

TEST_F(DemoStyleFiles, ImagesWhoseRowsDoNotFitAreNotDescribed) {
    // Attribute 2 is the bytes per row and attribute 3 the bits per pixel; 24 pixels × 16 bits / 8
    // = 48.
    uint16_t attr[6] = {24, 24, 48, 16, 12, 12};
    const std::vector<uint8_t> bytes(24 * 48);
    MneBitmapDesc d;
    // 24 rows of 48 bytes give 1152 bytes, which is exactly enough.
    EXPECT_EQ(DescribeStyleImage(attr, bytes.data(), 24 * 48, 1, &d), 1);
    EXPECT_EQ(d.widthBytes, 48);
    EXPECT_EQ(DescribeStyleImage(attr, bytes.data(), 24 * 48 - 1, 1, &d), 0);   // one byte short
    // 46 bytes per row is less than the 48 that 24 pixels of 16 bits need.
    attr[2] = 46;   // rows narrower than 24 pixels of 16 bits
    EXPECT_EQ(DescribeStyleImage(attr, bytes.data(), 24 * 48, 1, &d), 0);
    attr[2] = 48;
    // 15 bits per pixel is refused even with rows of the right length.
    attr[3] = 15;
    EXPECT_EQ(DescribeStyleImage(attr, bytes.data(), 24 * 48, 1, &d), 0);
}

TEST_F(DemoStyleFiles, LandmarkImagesThroughTheCacheAndTheSingleSlot) {
    const stylewriter::LandmarkDesc desc = demostyle::BuildDemoLandmarks();
    CConfigManager m;
    ASSERT_EQ(Load(m), kStyleLoadOk);
    MneBitmapDesc image;
    {
        StyleImageHold hold;
        // Planes 0 shows the bytes came through the cache; they still match the writer's third
        // image.
        ASSERT_EQ(m.GetLandmarkImage(2, &image, &hold), 1);
        EXPECT_EQ(image.planes, 0);   // through the cache
        EXPECT_EQ(image.width, 40);
        EXPECT_EQ(image.height, 48);
        EXPECT_EQ(0, std::memcmp(image.bits, desc.images[2].data.data(), desc.images[2].data.size()));
    }
    // The single slot reads the file once for the same landmark.
    ASSERT_EQ(m.ReadLandmarkImage(3, &image), 1);
    EXPECT_EQ(image.planes, 1);
    EXPECT_EQ(m.HeldLandmarkIndex(), 3);
    const void* held = image.bits;
    // Removing the file proves the second read of landmark 3 never opens it: the same pointer
    // comes back.
    ASSERT_TRUE(platform::RemoveFile(LandmarkPath()));
    ASSERT_EQ(m.ReadLandmarkImage(3, &image), 1);   // served from the slot
    EXPECT_EQ(image.bits, held);
    // A different landmark needs the file, and a failed read also empties the slot.
    EXPECT_EQ(m.ReadLandmarkImage(0, &image), 0);   // another landmark: the file is gone
    EXPECT_EQ(m.HeldLandmarkIndex(), -1);
    // The demo has four landmarks, so index 4 is past the end.
    EXPECT_EQ(m.ReadLandmarkImage(4, &image), 0);   // past the landmarks
}

TEST_F(DemoStyleFiles, LandmarkStyleFields) {
    CConfigManager m;
    ASSERT_EQ(Load(m), kStyleLoadOk);
    // Style 1: fields at 4, 6, 8 are the label, bold and small fonts; the
    // colour triples name the text colour (palette slot 19).
    EXPECT_EQ(m.GetLandmarkField(1, 1), demostyle::kFontLabel);
    EXPECT_EQ(m.GetLandmarkField(1, 0), demostyle::kFontLabelBold);
    EXPECT_EQ(m.GetLandmarkField(1, 2), demostyle::kFontSmall);
    EXPECT_EQ(m.GetLandmarkField(99, 2), 0);
    // Colour A slot 3 and any unknown style give white, 0xFFFFFF, while colour B gives 0 for an
    // unknown style.
    EXPECT_EQ(m.GetLandmarkColourA(1, 0), 19u);
    EXPECT_EQ(m.GetLandmarkColourA(1, 3), 0xFFFFFFu);
    EXPECT_EQ(m.GetLandmarkColourA(99, 0), 0xFFFFFFu);
    EXPECT_EQ(m.GetLandmarkColourB(1, 1), 19u);
    EXPECT_EQ(m.GetLandmarkColourB(99, 1), 0u);
    // 4 gives 0.4, and 200 is held at 1.0.
    EXPECT_FLOAT_EQ(CConfigManager::OpacityFromByte(4), 0.4f);
    EXPECT_FLOAT_EQ(CConfigManager::OpacityFromByte(200), 1.0f);
}

TEST(DemoStyleSwatchTest, SheetShowsTheThreeModes) {
    std::string error;
    const std::vector<uint8_t> png = demostyle::BuildSwatchPng(&error);
    ASSERT_FALSE(png.empty()) << error;
    // The eight-byte PNG signature.
    EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 8),
              (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    // IHDR: three panels of 300 x 560.
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    // Width and height are big-endian, at 16 to 19 and 20 to 23; only their low two bytes are
    // read. 900 is three panels of 300.
    EXPECT_EQ(png[18] << 8 | png[19], 900);
    EXPECT_EQ(png[22] << 8 | png[23], 560);
}
