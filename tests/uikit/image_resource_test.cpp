// Image packages and images: the stored formats against hand-computed
// bytes, name tables, JPEG decoding, the pool and its reference counts, the
// colour switch, animations and the named packages.
#include "uikit/image_resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "tools/writers/ui_resource_writer.h"

namespace {

using testsupport::TempDir;
using uiwriter::Picture;

// A picture whose pixels count up from `first`, rows top first.
Picture Counting(int w, int h, uint16_t first = 1, bool alpha = false) {
    // Pixel i, counted row by row, is first + i, so Counting(3, 2, 1) holds 1 to 6 and pixel (2,
    // 1) is 1 + 1 * 3 + 2 = 6; the alpha plane, when asked, counts the same way from 0x100.
    Picture p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < w * h; ++i) p.pixels.push_back(static_cast<uint16_t>(first + i));
    if (alpha)
        for (int i = 0; i < w * h; ++i) p.alpha.push_back(static_cast<uint16_t>(0x100 + i));
    return p;
}

// Every entry gets draw flags 1 and blend level 40, which the decode tests read back; frames and
// delay only matter for animation entries.
uiwriter::UiPackageEntry Entry(uint32_t kind, const Picture& p, uint8_t frames = 1, uint32_t delay = 0) {
    uiwriter::UiPackageEntry e;
    e.kind = kind;
    e.width = static_cast<uint16_t>(p.width);
    e.height = static_cast<uint16_t>(p.height);
    e.drawFlags = 1;
    e.blendLevel = 40;
    e.frameDelayMs = delay;
    e.frameCount = frames;
    // Kind 5 is stored as a JPEG inside an MBDF wrapper at quality 100, kind 1 (an area) carries
    // no pixel data, and every other kind is a plain MBDF record.
    if (kind == 5)
        e.data = uiwriter::BuildMbdfJpeg(p.width, p.height, uiwriter::EncodeJpeg565(p, 100));
    else if (kind != 1)
        e.data = uiwriter::BuildMbdf(p);
    return e;
}

// Little-endian read; the top byte is widened to uint32 before its 24-bit shift so that a byte of
// 0x80 or more cannot overflow int.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Room for a full 800 x 480 screen at 2 bytes a pixel, 768000 bytes, which covers every image
// these tests load.
std::vector<uint8_t> Scratch() { return std::vector<uint8_t>(800 * 480 * 2); }

TEST(ImageFormatTest, StoredBytesMatchTheLayout) {
    const Picture p = Counting(3, 2);
    const std::vector<uint8_t> mbdf = uiwriter::BuildMbdf(p);
    EXPECT_EQ(std::string(mbdf.begin(), mbdf.begin() + 4), "MBDF");
    EXPECT_EQ(Le32(mbdf, 8), 3u);   // width
    EXPECT_EQ(Le32(mbdf, 12), 2u);  // height
    // 3 pixels of 2 bytes with no padding; the loaded image pads its rows to 8.
    EXPECT_EQ(Le32(mbdf, 16), 6u);  // bytes per row
    EXPECT_EQ(mbdf[22], 16);        // bits per pixel
    // The size field at 24 counts every byte after the 28-byte header.
    EXPECT_EQ(Le32(mbdf, 24), mbdf.size() - 28);

    // The second entry is default-built and so empty.
    const std::vector<uint8_t> package = uiwriter::BuildUiPackage({Entry(2, p), {}});
    EXPECT_EQ(std::memcmp(package.data() + 32, "1.0\0", 4), 0);
    EXPECT_EQ(Le32(package, 44), 2u);             // entry count
    EXPECT_EQ(Le32(package, 80), 2u);             // entry 1: kind
    EXPECT_EQ(package[84], 3);                    // width
    EXPECT_EQ(Le32(package, 88), 1u);             // draw flags
    EXPECT_EQ(Le32(package, 92), 40u);            // blend level
    // Entry n's 32-byte record sits at 48 + 32 * n, so entry 1 is at 80 and entry 2 at 112, and
    // the data begins after three records' room: 48 + 96 = 144.
    EXPECT_EQ(Le32(package, 100), 48u + 32 * 3);  // data right after the table
    EXPECT_EQ(Le32(package, 104), mbdf.size());
    EXPECT_EQ(Le32(package, 112), 0u);  // entry 2 empty

    uiwriter::NamedEntry named;
    named.x = 7;
    named.kind = 1;
    named.data = mbdf;
    // A 24-byte header, then 20-byte records at 24 and 44 (offset first, x at +8, kind at +16),
    // then the data; byte 2 holds the entry count.
    const std::vector<uint8_t> ex = uiwriter::BuildNamedPackage({named, named});
    EXPECT_EQ(ex[0], 0x01);
    EXPECT_EQ(ex[1], 0x01);
    EXPECT_EQ(ex[2], 2);
    EXPECT_EQ(Le32(ex, 24), 24u + 20 * 2);  // entry 1 offset
    EXPECT_EQ(ex[32], 7);                   // entry 1 x
    EXPECT_EQ(ex[40], 1);                   // entry 1 kind
    EXPECT_EQ(Le32(ex, 44), 24u + 40 + mbdf.size());

    // Transparency: 0 opaque; blue bits = background 32nds - 1, green 64ths - 1.
    EXPECT_EQ(uiwriter::Transparency565(0), 0);
    // Fully transparent: blue 31 (32 thirty-seconds - 1) and green 63 (64 sixty-fourths - 1).
    EXPECT_EQ(uiwriter::Transparency565(255), 0x07FF);
    // Half transparent: green 31 is 32 sixty-fourths and blue 15 is 16 thirty-seconds.
    EXPECT_EQ(uiwriter::Transparency565(128), (31 << 5) | 15);
}

TEST(ImageFormatTest, PackageEntriesDecodeUprightWithTheirFlags) {
    const Picture bmp = Counting(3, 2, 1);
    const Picture alpha = Counting(2, 2, 100, true);
    Picture photo;
    photo.width = 16;
    photo.height = 8;
    // 0xF800 is full red with no green or blue in RGB565.
    photo.pixels.assign(16 * 8, 0xF800);  // red
    const std::vector<uint8_t> data =
        uiwriter::BuildUiPackage({Entry(2, bmp), Entry(4, alpha), Entry(1, Counting(40, 30)), Entry(5, photo)});
    ResourceLoader loader;
    std::string error;
    ASSERT_TRUE(loader.OpenBytes(data.data(), data.size(), nullptr, 0, &error)) << error;
    ASSERT_EQ(loader.Count(), 4);
    std::vector<uint8_t> scratch = Scratch();

    // Rows of 3 pixels take 6 bytes, padded to a multiple of 4, so stride is 8 and the two rows
    // make 16 bytes.
    auto image = loader.LoadImage(1, 1, scratch.data(), scratch.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->kind, RESOURCE_BMP);
    EXPECT_EQ(image->stride, 8);  // 3 x 2 rounded up to 4
    EXPECT_EQ(image->imageSize, 16u);
    EXPECT_EQ(image->Pixel(0, 0), 1);
    EXPECT_EQ(image->Pixel(2, 1), 6);
    // Bottom-up: memory row 0 is the picture's last row.
    EXPECT_EQ(image->bits[0] | image->bits[1] << 8, 4);
    EXPECT_EQ(image->drawFlags, 1u);
    EXPECT_EQ(image->blendLevel, 40u);
    EXPECT_EQ(image->pooled, 1);

    image = loader.LoadImage(2, 2, scratch.data(), scratch.size());
    ASSERT_TRUE(image);
    ASSERT_FALSE(image->alpha.empty());
    EXPECT_EQ(image->Pixel(1, 0), 101);
    // Pixel (1, 0) is 100 + 1, and alpha (0, 1) is 0x100 + 1 * 2 + 0.
    EXPECT_EQ(image->Alpha(0, 1), 0x102);

    image = loader.LoadImage(3, 3, scratch.data(), scratch.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->kind, RESOURCE_AREA);
    EXPECT_EQ(image->GetWidth(), 40);
    // An area entry has a size from its record but no pixel memory.
    EXPECT_EQ(image->bits, nullptr);

    image = loader.LoadImage(4, 4, scratch.data(), scratch.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->kind, RESOURCE_JPG);
    // The red channel must be within 1 of 31; the low 11 bits, green and blue, must stay at or
    // below 0x41, which leaves room for JPEG rounding.
    EXPECT_NEAR(image->Pixel(5, 5) >> 11, 31, 1);
    EXPECT_LE(image->Pixel(5, 5) & 0x7FF, 0x41u);

    // Entries are numbered 1 to 4, so 5 and 0 both fail.
    EXPECT_FALSE(loader.LoadImage(5, 5, scratch.data(), scratch.size()));  // past the count
    EXPECT_FALSE(loader.LoadImage(0, 0, scratch.data(), scratch.size()));
    // An image larger than the scratch buffer is refused.
    std::vector<uint8_t> small(3 * 2 * 2 - 2);
    // Ten bytes is below even the 12 unpadded bytes of the 3 x 2 image.
    EXPECT_FALSE(loader.LoadImage(1, 1, small.data(), small.size()));
}

TEST(ImageFormatTest, DamagedPackagesAndRecordsAreRefused) {
    // One entry, so its data begins at 48 + 32 * 2 = 112; the cases that change byte 112 or later
    // damage the MBDF record itself.
    const std::vector<uint8_t> good = uiwriter::BuildUiPackage({Entry(2, Counting(3, 2))});
    std::vector<uint8_t> scratch = Scratch();
    struct Case {
        const char* what;
        void (*change)(std::vector<uint8_t>&);
        bool opens;
    } cases[] = {
        {"wrong version", [](auto& b) { b[34] = '1'; }, false},
        {"count past the file", [](auto& b) { b[45] = 0x10; }, false},
        {"short header", [](auto& b) { b.resize(40); }, false},
        {"data past the file", [](auto& b) { b[100] = 0xF0; }, true},
        {"size past the file", [](auto& b) { b[105] = 0x7F; }, true},
        {"bad magic", [](auto& b) { b[112] = 'X'; }, true},
        {"huge width", [](auto& b) { b[112 + 10] = 0x10; }, true},
        {"row bytes too small", [](auto& b) { b[112 + 16] = 2; }, true},
        {"packed size past the record", [](auto& b) { b[112 + 26] = 0x10; }, true},
        {"packed data damaged", [](auto& b) { b[112 + 30] ^= 0xFF; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        ResourceLoader loader;
        // Damage in the package header fails the open, while damage to entry 1's offsets or record
        // lets the package open and fails only the load of that entry.
        ASSERT_EQ(loader.OpenBytes(bytes.data(), bytes.size(), nullptr, 0), c.opens);
        if (c.opens) {
            EXPECT_FALSE(loader.LoadImage(1, 1, scratch.data(), scratch.size()));
        }
    }
}

TEST(NameTableTest, RulesOfTheIdxFile) {
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        int found;  // entry of "LANE_01", when ok
    } cases[] = {
        {"plain", "2\nARROW\t3\nLANE_01\t7\n", true, 7},
        {"comments and CR", "# names\r\n2\r\nARROW\t3\r\nLANE_01\t7\r\n", true, 7},
        {"last line without LF is not read", "2\nARROW\t3\nLANE_01\t7", true, -1},
        {"count of 1", "1\nLANE_01\t7\n", false, 0},
        {"name 0", "3\n0\t4\nLANE_01\t7\n", false, 0},
        {"empty name", "3\n\t4\nLANE_01\t7\n", false, 0},
        {"more names than the count", "2\nA\t1\nB\t2\nLANE_01\t7\n", false, 0},
        {"no names", "5\n", false, 0},
        {"line over 31 bytes", "2\nA_VERY_LONG_NAME_OF_THIRTY_BYTES\t7\nLANE_01\t7\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NvNameTable table;
        // Parse's result must match the case; a failed parse leaves nothing to look up.
        EXPECT_EQ(table.Parse(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()), c.ok);
        if (c.ok) {
            EXPECT_EQ(table.Find("LANE_01"), c.found);
        }
    }
    // Look-ups upper-case a copy of the asked name.
    NvNameTable table;
    const std::string text = uiwriter::BuildNameTable({{"LANE_01", 7}, {"ARROW", 3}, {"Z", 9}});
    ASSERT_TRUE(table.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    std::string asked = "lane_01";
    EXPECT_EQ(table.Find(asked), 7);
    EXPECT_EQ(asked, "lane_01");
    EXPECT_EQ(table.Find("ARROW"), 3);
    EXPECT_EQ(table.Find("Z"), 9);
    EXPECT_EQ(table.Find("NONE"), -1);
    // The writer refuses what the reader would: lower case, long lines.
    EXPECT_TRUE(uiwriter::BuildNameTable({{"lower", 1}}).empty());
    EXPECT_TRUE(uiwriter::BuildNameTable({{std::string(28, 'A'), 10}}).empty());
    // The count line reads 2 for a single name, the smallest count the reader accepts, as the
    // count-of-1 case shows.
    EXPECT_EQ(uiwriter::BuildNameTable({{"ONE", 1}}), "2\nONE\t1\n");
}

// A w x h JPEG of one colour: red for 3 components (stored as YCbCr, or as
// RGB), grey `value` for 1, CMYK `value` for 4.
std::vector<uint8_t> Jpeg(int components, bool storeRgb, int w, int h, uint8_t value) {
    // Every sample starts at value; for three components green and blue are zeroed, so the picture
    // is pure red at that level.
    std::vector<uint8_t> samples(static_cast<size_t>(w) * h * components, value);
    if (components == 3)
        for (size_t i = 0; i < samples.size(); i += 3) samples[i + 1] = samples[i + 2] = 0;
    return uiwriter::EncodeJpeg(samples, w, h, components, 100, storeRgb);
}

TEST(JpegDecodeTest, ColourSpacesSizesAndDamage) {
    // 64 x 48 pixels at 2 bytes; the 128 x 64 case needs more and is refused.
    std::vector<uint8_t> out(64 * 48 * 2);
    int32_t w = 0, h = 0;
    struct Case {
        const char* what;
        std::vector<uint8_t> jpeg;
        int result;
        uint16_t pixel;  // expected at (10, 10), within 1 per channel
    } cases[] = {
        {"YCbCr", Jpeg(3, false, 32, 16, 255), 1, 0xF800},
        {"stored as RGB", Jpeg(3, true, 32, 16, 255), 1, 0xF800},
        {"grey", Jpeg(1, false, 32, 16, 128), 1, (16 << 11) | (32 << 5) | 16},
        {"CMYK", Jpeg(4, false, 32, 16, 100), 0, 0},
        {"larger than the output", Jpeg(3, false, 128, 64, 255), 0, 0},
        {"empty", {}, 0, 0},
        {"not a JPEG", std::vector<uint8_t>(100, 0x55), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The decoder returns 1 on success and 0 on refusal, filling w and h only on success.
        ASSERT_EQ(NvDecodeJpeg(c.jpeg.data(), c.jpeg.size(), out.data(), out.size(), &w, &h), c.result);
        if (!c.result) continue;
        EXPECT_EQ(w, 32);
        EXPECT_EQ(h, 16);
        // Pixel (10, 10) of a 32-wide output, two little-endian bytes a pixel.
        const uint16_t p = static_cast<uint16_t>(out[(10 * 32 + 10) * 2] | out[(10 * 32 + 10) * 2 + 1] << 8);
        EXPECT_NEAR(p >> 11, c.pixel >> 11, 1);
        EXPECT_NEAR((p >> 5) & 0x3F, (c.pixel >> 5) & 0x3F, 1);
        EXPECT_NEAR(p & 0x1F, c.pixel & 0x1F, 1);
    }
    // Cut short a few bytes into the scan: decodes to the end after the
    // supplied end marker.
    std::vector<uint8_t> cut = Jpeg(3, false, 32, 16, 255);
    size_t scan = 0;
    while (scan + 1 < cut.size() && !(cut[scan] == 0xFF && cut[scan + 1] == 0xDA)) ++scan;
    // Makes sure 20 bytes past the marker really is short of the file's end.
    ASSERT_LT(scan + 20, cut.size() - 2);
    cut.resize(scan + 20);
    EXPECT_EQ(NvDecodeJpeg(cut.data(), cut.size(), out.data(), out.size(), &w, &h), 1);
    EXPECT_EQ(h, 16);
}

// A UI folder with packages 1 and 2 (both colours): entry k of package 1
// holds a 2 x 2 picture of value k; package 2 entries hold 100 x colour + k.
class ImagePackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<uiwriter::UiPackageEntry> p1;
        // Entry k's 2 x 2 picture counts up from 10 * k, so id k shows 10 * k at (0, 0).
        for (int k = 1; k <= 6; ++k) p1.push_back(Entry(2, Counting(2, 2, static_cast<uint16_t>(k * 10))));
        // Entries 3..5: a three-frame animation, 100 ms a frame.
        for (int k = 3; k <= 5; ++k) p1[k - 1] = Entry(3, Counting(2, 2, static_cast<uint16_t>(k * 10)), 3, 100);
        // Package 1 is written only for colour 01, and without a name table.
        Write("uiscript_resource001_cr01.dat", uiwriter::BuildUiPackage(p1));
        for (int cr = 1; cr <= 2; ++cr) {
            std::vector<uiwriter::UiPackageEntry> p2;
            // Day (cr01) entries show 101 to 105 and night (cr02) entries 201 to 205.
            for (int k = 1; k <= 5; ++k) p2.push_back(Entry(2, Counting(1, 1, static_cast<uint16_t>(100 * cr + k))));
            char name[64];
            std::snprintf(name, sizeof name, "uiscript_resource002_cr%02d", cr);
            Write(std::string(name) + ".dat", uiwriter::BuildUiPackage(p2));
            // FIFTH and FIRST name entries 5 and 1, which answer as ids 2005 and 2001.
            m_dir.Write(std::string(name) + ".idx", uiwriter::BuildNameTable({{"FIFTH", 5}, {"FIRST", 1}}));
        }
        // Start-up succeeds here because package 1 exists; the next test removes it.
        ASSERT_EQ(NvInitResourceLoader(m_dir.Path()), 1);
    }
    void TearDown() override {
        NvReleaseResourceLoader();
        NvGetImageDataPool()->Clear();
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        m_dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }

    TempDir m_dir;
};

TEST_F(ImagePackageTest, StartUpNeedsPackageOne) {
    NvReleaseResourceLoader();
    TempDir empty;
    EXPECT_EQ(NvInitResourceLoader(empty.Path()), 0);
    EXPECT_FALSE(NvResourceLoaderReady());
    EXPECT_EQ(NvGetImageData(1), nullptr);
}

// Ids 1 to 1999 pick an entry of package 1 and 2001 up to 3999 entry id - 2000 of package 2; 2000,
// ids past an entry count and ids of 4000 and more give nothing.
TEST_F(ImagePackageTest, IdsPickPackageAndEntry) {
    struct Case {
        int32_t id;
        int pixel;  // -1: no image
    } cases[] = {
        {1, 10}, {2005, 105}, {2001, 101}, {6, 60}, {-1, -1}, {0, -1}, {2000, -1}, {7, -1}, {2006, -1}, {4000, -1},
        {5999, -1}, {1999, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        NvImageData* image = NvGetImageData(c.id);
        EXPECT_EQ(image ? image->Pixel(0, 0) : -1, c.pixel);
        if (image) {
            EXPECT_EQ(image->resourceId, c.id);
        }
        NvReleaseImageData(image);
    }
    // Every image fetched above was released, so none stays counted.
    EXPECT_EQ(NvGetImageDataPool()->InUse(), 0);
    // Names of the open package; the caller's text is left as it was.
    NvImageData* opener = NvGetImageData(2001);
    ASSERT_TRUE(opener);
    std::string name = "fifth";
    EXPECT_EQ(NvFindImageId(name), 2005);
    EXPECT_EQ(name, "fifth");
    EXPECT_EQ(NvFindImageId("NONE"), -1);
    // Released loader: the image held stays whole, and is found no more.
    NvReleaseResourceLoader();
    // The loader's release leaves the held image's pixels intact but drops it from the pool's id
    // look-up.
    EXPECT_EQ(opener->Pixel(0, 0), 101);
    EXPECT_EQ(NvGetImageDataPool()->Find(2001), nullptr);
    NvReleaseImageData(opener);
    EXPECT_EQ(NvGetImageDataPool()->InUse(), 0);
}

TEST_F(ImagePackageTest, PooledImagesAreSharedAndCounted) {
    NvImageDataPool* pool = NvGetImageDataPool();
    NvImageData* a = NvGetImageData(2005);
    NvImageData* b = NvGetImageData(2005);
    ASSERT_NE(a, nullptr);
    // A second request for the same id returns the same object with its count raised to 2.
    EXPECT_EQ(a, b);
    EXPECT_EQ(pool->RefCount(a), 2);
    NvReleaseImageData(a);
    EXPECT_EQ(pool->RefCount(a), 1);
    EXPECT_EQ(pool->InUse(), 1);
    NvReleaseImageData(b);
    EXPECT_EQ(pool->InUse(), 0);

    // A full pool: the new image is freed and null returned.
    std::vector<NvImageData*> held;
    // Fills every pool entry under ids 10000 up, so that the next real load has no room.
    for (int i = 0; i < kImagePoolEntries; ++i) {
        auto image = std::make_unique<NvImageData>();
        image->pooled = 1;
        held.push_back(pool->RegistImageData(10000 + i, image));
    }
    EXPECT_EQ(pool->InUse(), kImagePoolEntries);
    EXPECT_EQ(NvGetImageData(1), nullptr);
    for (NvImageData* image : held) NvReleaseImageData(image);
    EXPECT_EQ(pool->InUse(), 0);
    // Registering into an entry that holds another id fails.
    auto one = std::make_unique<NvImageData>();
    // The third argument names the pool entry; entry 3 now holds id 5.
    ASSERT_TRUE(pool->RegistImageData(5, one, 3));
    auto two = std::make_unique<NvImageData>();
    EXPECT_EQ(pool->RegistImageData(6, two, 3), nullptr);
    // A failed registration leaves ownership with the caller's unique_ptr.
    EXPECT_TRUE(two);  // still the caller's
    pool->Clear();
}

TEST_F(ImagePackageTest, ColourSwitchRetiresPackageTwoImagesWithoutFreeingThem) {
    NvImageData* first = NvGetImageData(1);
    NvImageData* day = NvGetImageData(2003);
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->Pixel(0, 0), 103);
    // Package 2, colour 1: later package 2 requests read the cr02 file.
    EXPECT_TRUE(NvSetImageColorScheme(2, 1));
    EXPECT_EQ(NvImageColorIndex(), 1);
    // The control still showing the day image keeps it whole.
    EXPECT_EQ(day->Pixel(0, 0), 103);
    NvImageData* night = NvGetImageData(2003);
    ASSERT_NE(night, nullptr);
    // The night image is a new object read from cr02, not the retired day one.
    EXPECT_NE(night, day);
    EXPECT_EQ(night->Pixel(0, 0), 203);
    // Package 1 is untouched by a switch of package 2's colours.
    NvImageData* again = NvGetImageData(1);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(NvSetImageColorScheme(2, 1));  // the same index: nothing
    EXPECT_EQ(NvGetImageData(2003), night);
    // Package numbers 16 and 0 are refused.
    EXPECT_FALSE(NvSetImageColorScheme(16, 0));
    EXPECT_FALSE(NvSetImageColorScheme(0, 0));
    // A switch while package 1 is the open one: the next package 2 image
    // still comes from the file of the colours now set.
    NvImageData* one = NvGetImageData(2);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(NvOpenUiPackage(), 1);
    EXPECT_TRUE(NvSetImageColorScheme(2, 0));
    NvImageData* dayAgain = NvGetImageData(2004);
    ASSERT_NE(dayAgain, nullptr);
    EXPECT_EQ(dayAgain->Pixel(0, 0), 104);
    EXPECT_EQ(NvFindImageId("FIRST"), 2001);
    // night was fetched twice and first twice (as again), so each fetch gets its own release for
    // the count to reach zero.
    for (NvImageData* image : {first, again, day, night, night, one, dayAgain}) NvReleaseImageData(image);
    EXPECT_EQ(NvGetImageDataPool()->InUse(), 0);
}

// A board's images alternate between the two packages: each switch makes
// the other package the open one, whose names the look-up then answers.
TEST_F(ImagePackageTest, AlternatingPackagesLoadFromBothAndLookUpTheOpenOne) {
    std::vector<NvImageData*> held;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // In round r, id 2001 + r shows 101 + r and id 1 + r shows 10 * (1 + r), one package after
        // the other.
        for (const auto& [id, pixel] : {std::pair{2001 + round, 101 + round}, std::pair{1 + round, 10 + 10 * round}}) {
            NvImageData* image = NvGetImageData(id);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->Pixel(0, 0), pixel);
            held.push_back(image);
        }
        EXPECT_EQ(NvOpenUiPackage(), 1);
        // Package 1 has no .idx file, so no name is found while it is open.
        EXPECT_EQ(NvFindImageId("FIFTH"), -1);   // package 1 has no names
        // Fetching 2005 makes package 2 the open one again for the next look-up.
        held.push_back(NvGetImageData(2005));
        EXPECT_EQ(NvOpenUiPackage(), 2);
        EXPECT_EQ(NvFindImageId("FIFTH"), 2005);
    }
    for (NvImageData* image : held) NvReleaseImageData(image);
    EXPECT_EQ(NvGetImageDataPool()->InUse(), 0);
}

TEST_F(ImagePackageTest, AnimationsStepThroughTheirFrames) {
    std::unique_ptr<NvImageRsc> rsc = NvLoadImageRsc(3);
    ASSERT_TRUE(rsc);
    EXPECT_EQ(rsc->kind, RESOURCE_ANIMATION);
    ASSERT_EQ(rsc->frameCount, 3);
    EXPECT_EQ(rsc->Frame(2)->Pixel(0, 0), 50);
    struct Step {
        uint32_t nowMs;
        bool moved;
        int frame;
    } steps[] = {{50, false, 0}, {101, true, 1}, {150, false, 1}, {202, true, 2}, {303, true, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.nowMs);
        EXPECT_EQ(rsc->StepFrame(s.nowMs), s.moved);
        EXPECT_EQ(rsc->currentFrame, s.frame);
    }
    // A bitmap is one frame whatever its entry says; blank images are not pooled.
    EXPECT_EQ(NvLoadImageRsc(1)->frameCount, 1);
    // A 4 x 3 blank with an alpha plane: every pixel holds the colour key.
    std::unique_ptr<NvImageRsc> blank = NvCreateImageRsc(4, 3, true);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->Current()->Pixel(3, 2), kColorKey565);
    EXPECT_EQ(blank->Current()->kind, RESOURCE_ALPHA);
    NvImageData* white = NvCreateImageData(2, 2, 0xFFFFFF, false);
    EXPECT_EQ(white->Pixel(0, 0), 0xFFFF);
    EXPECT_EQ(NvColorToPixel(0), 0);
    // Worked value: 0x123456 gives (18 << 11) | (52 << 5) | 22.
    EXPECT_EQ(NvColorToPixel(0x123456), ((0x12 & 0x1F) << 11) | ((0x34 & 0x3F) << 5) | (0x56 & 0x1F));
    NvReleaseImageData(white);
    rsc.reset();
    // Dropping the animation releases its frames, leaving the pool empty.
    EXPECT_EQ(NvGetImageDataPool()->InUse(), 0);
}

TEST(NamedPackageTest, SlotsNamesAndImages) {
    TempDir dir;
    uiwriter::NamedEntry mbdf;
    mbdf.x = 5;
    mbdf.y = 6;
    mbdf.width = 3;
    mbdf.height = 2;
    mbdf.kind = 1;
    // Counting from 7, so pixel (2, 1) is 7 + 1 * 3 + 2 = 12.
    mbdf.data = uiwriter::BuildMbdf(Counting(3, 2, 7));
    uiwriter::NamedEntry jpeg;
    jpeg.kind = 2;
    jpeg.width = 32;
    jpeg.height = 16;
    jpeg.data = Jpeg(3, false, 32, 16, 255);
    // Three entries: an MBDF bitmap, a JPEG, and an empty one with no data.
    const std::vector<uint8_t> data = uiwriter::BuildNamedPackage({mbdf, jpeg, {}});
    dir.Write("Theme/Rsc.dat", std::string(data.begin(), data.end()));
    dir.Write("Theme/Rsc.idx", uiwriter::BuildNameTable({{"CROSS", 1}, {"PHOTO", 2}, {"EMPTY", 3}}));
    // A file whose first byte is 0x02, which the open below refuses as a wrong version.
    dir.Write("Bad.dat", "\x02\x01\x00\x00");

    // The data path differs in case from the written file, yet the pack opens into slot 2.
    NvResourceLoaderEx* r = NvOpenResourceLoaderEx(dir.File("theme/RSC.dat"), dir.File("Theme/Rsc.idx"), 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(NvGetResourceLoaderEx(2), r);
    EXPECT_EQ(r->Count(), 3);
    // Names match regardless of case; a 32-character name is too long to match any entry.
    EXPECT_EQ(r->FindIndex(u"photo"), 2);
    EXPECT_EQ(r->FindIndex(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"), -1);  // 32 characters
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(r->GetInfoByName(u"Cross", &x, &y, &w, &h));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    // The pack has 3 entries, so index 4 has no record.
    EXPECT_FALSE(r->GetInfo(4, &x, &y, &w, &h));
    int kind = 0;
    size_t size = 0;
    EXPECT_NE(r->LoadDataByName(u"CROSS", &kind, &size), nullptr);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(size, mbdf.data.size());

    NvImageData* image = r->LoadImageByName(u"CROSS");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Pixel(2, 1), 12);
    EXPECT_EQ(image->kind, RESOURCE_BMP);
    EXPECT_EQ(image->drawFlags, 1u);
    // Images of a named pack are marked not pooled, and are freed by FreeImage or deleted by
    // NvReleaseImageData.
    EXPECT_EQ(image->notPooled, 1);
    NvResourceLoaderEx::FreeImage(image);
    image = r->LoadImage(2);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 32);
    NvReleaseImageData(image);  // not pooled: deleted
    // Entry 3 has no data; 0 and 4 lie outside 1 to 3.
    EXPECT_EQ(r->LoadImage(3), nullptr);  // no data
    EXPECT_EQ(r->LoadImage(0), nullptr);
    EXPECT_EQ(r->LoadImage(4), nullptr);

    // Slot 2 is still held by r; -1 asks for any free slot, and 8 is outside slots 0 to 7.
    EXPECT_EQ(NvOpenResourceLoaderEx(dir.File("Theme/Rsc.dat"), "", 2), nullptr);  // slot taken
    EXPECT_EQ(NvOpenResourceLoaderEx(dir.File("Bad.dat"), "", -1), nullptr);       // version
    EXPECT_EQ(NvOpenResourceLoaderEx(dir.File("None.dat"), "", -1), nullptr);
    EXPECT_EQ(NvOpenResourceLoaderEx(dir.File("Theme/Rsc.dat"), "", 8), nullptr);
    std::vector<NvResourceLoaderEx*> opened;
    // With slot 2 taken, seven more opens fill the other seven of the eight slots.
    for (int i = 0; i < 7; ++i) opened.push_back(NvOpenResourceLoaderEx(dir.File("Theme/Rsc.dat"), "", -1));
    for (NvResourceLoaderEx* o : opened) EXPECT_NE(o, nullptr);
    EXPECT_EQ(NvOpenResourceLoaderEx(dir.File("Theme/Rsc.dat"), "", -1), nullptr);  // all 8 taken
    // Closing r frees slot 2; closing all empties every slot, so slot 0 is empty as well.
    NvCloseResourceLoaderEx(r);
    EXPECT_EQ(NvGetResourceLoaderEx(2), nullptr);
    NvCloseAllResourceLoaderEx();
    EXPECT_EQ(NvGetResourceLoaderEx(0), nullptr);
}

}  // namespace
