// The splash picture and sound: the BMP forms it reads, damaged files
// refused through the byte cursor, the picture read once and painted over
// the client, the sound handed to the sink and stopped by a press.
#include "shell/splash_window.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "support/temp_dir.h"
#include "tools/writers/bmp_writer.h"
#include "uikit/presenter.h"

namespace {

// A 4 x 3 picture: red top-left, blue bottom-right, green elsewhere.
bmpwriter::BmpDesc Picture(int bits, bool topDown, bool masks = false) {
    // Pixels are given as 0x00BBGGRR, with the low byte red. Index 11 is column 3, row 2 in a
    // 4-wide row: 2 * 4 + 3.
    bmpwriter::BmpDesc d;
    d.width = 4;
    d.height = 3;
    d.bitsPerPixel = bits;
    d.topDown = topDown;
    d.bitfields565 = masks;
    d.pixels.assign(12, 0x0000FF00);
    d.pixels[0] = 0x000000FF;
    d.pixels[11] = 0x00FF0000;
    // At 8 bits the pixels become palette indexes: 0 is green, 1 is red and 2 is blue.
    if (bits == 8) {
        d.palette = {0x0000FF00, 0x000000FF, 0x00FF0000};
        d.pixels.assign(12, 0);
        d.pixels[0] = 1;
        d.pixels[11] = 2;
    }
    return d;
}

// RGB 5-6-5 layout: red takes the top five bits, green the middle six and blue the low five.
constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F;

TEST(SplashPictureTest, ReadsTheBmpForms) {
    const struct {
        const char* name;
        bmpwriter::BmpDesc desc;
    } kCases[] = {{"24 bits", Picture(24, false)},
                  {"24 bits top-down", Picture(24, true)},
                  {"32 bits", Picture(32, false)},
                  {"16 bits 5-6-5", Picture(16, false, true)},
                  {"16 bits 5-5-5", Picture(16, false)},
                  {"8 bits", Picture(8, false)}};
    testsupport::TempDir dir;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = bmpwriter::BuildBmp(c.desc);
        const std::string path = dir.File("picture.bmp");
        // Every form overwrites the same file, so each file read sees only the current case.
        dir.Write("picture.bmp", std::string(file.begin(), file.end()));
        // From memory and from the file alike.
        for (bool fromFile : {false, true}) {
            SCOPED_TRACE(fromFile ? "file" : "memory");
            DibImage565 image;
            std::string error;
            ASSERT_TRUE(fromFile ? ReadBmp565(path, image, &error)
                                 : DecodeBmp565(file.data(), file.size(), image, &error))
                << error;
            ASSERT_EQ(image.Width(), 4);
            ASSERT_EQ(image.Height(), 3);
            // 5-5-5 green widens to 0x07C0: compare channels' top bits.
            EXPECT_EQ(image.Pixel(0, 0) & 0xF800, kRed);
            EXPECT_EQ(image.Pixel(3, 2) & 0x001F, kBlue);
            EXPECT_EQ(image.Pixel(1, 1) & 0x07C0, kGreen & 0x07C0);
        }
    }
}

// A picture of many rows is read from its file a part at a time: every row
// lands in its place, the last part shorter than the others included.
TEST(SplashPictureTest, TallPictureFromItsFileRowByRow) {
    bmpwriter::BmpDesc d;
    d.width = 40;
    d.height = 2500;   // 120-byte rows, several parts of the file
    d.bitsPerPixel = 24;
    for (int32_t y = 0; y < d.height; ++y)
        for (int32_t x = 0; x < d.width; ++x) d.pixels.push_back(x == 0 ? static_cast<uint32_t>(y % 256) : 0x00FFFFFF);
    const std::vector<uint8_t> file = bmpwriter::BuildBmp(d);
    testsupport::TempDir dir;
    dir.Write("tall.bmp", std::string(file.begin(), file.end()));
    DibImage565 image;
    std::string error;
    ASSERT_TRUE(ReadBmp565(dir.File("tall.bmp"), image, &error)) << error;
    ASSERT_EQ(image.Height(), 2500);
    // For example, row 300 has red 44, and 44 >> 3 = 5 gives 5 << 11 = 0x2800. White 0x00FFFFFF
    // becomes 0xFFFF.
    for (int32_t y = 0; y < d.height; ++y) {
        // Red y % 256 in the first column: its top five bits.
        ASSERT_EQ(image.Pixel(0, y), static_cast<uint16_t>(((y % 256) >> 3) << 11)) << "row " << y;
        ASSERT_EQ(image.Pixel(39, y), 0xFFFF) << "row " << y;
    }
}

TEST(SplashPictureTest, DamagedFilesAreRefused) {
    const std::vector<uint8_t> good = bmpwriter::BuildBmp(Picture(24, false));
    // The copy of the good file has four bytes at the offset replaced by value in host byte order.
    // Offsets 10, 18, 22 and 30 are the BMP header's bits offset, width, height and compression
    // fields.
    auto with = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> f = good;
        std::memcpy(f.data() + offset, &value, 4);
        return f;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } kCases[] = {
        {"empty", {}},
        {"not BM", with(0, 0x00004141)},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"pixels cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"bits offset past the end", with(10, 0x7FFFFFF0)},
        {"bits offset inside the header", with(10, 20)},
        {"huge width", with(18, 0x7FFFFFFF)},
        {"zero height", with(22, 0)},
        {"compressed", with(30, 1)},
    };
    testsupport::TempDir dir;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        DibImage565 image;
        std::string error;
        // Each damaged form must fail, with an error text, both from memory and through the file
        // reader.
        EXPECT_FALSE(DecodeBmp565(c.bytes.data(), c.bytes.size(), image, &error));
        EXPECT_FALSE(error.empty());
        dir.Write("damaged.bmp", std::string(c.bytes.begin(), c.bytes.end()));
        error.clear();
        EXPECT_FALSE(ReadBmp565(dir.File("damaged.bmp"), image, &error));
        EXPECT_FALSE(error.empty());
    }
}

// The builder writes a RIFF wave of 16-bit mono PCM at 22050 Hz: format 1, one channel, byte rate
// 44100, block align 2. The samples i * 997 wrap to 16 bits.
std::vector<uint8_t> Wave(uint32_t samples) {
    std::vector<uint8_t> w;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { w.push_back(static_cast<uint8_t>(v)); w.push_back(static_cast<uint8_t>(v >> 8)); };
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    // The 36 is "WAVE" (4), the fmt chunk (8 + 16) and the data chunk header (8), added before the
    // sample bytes.
    u32(36 + samples * 2);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(44100);
    u16(2);
    u16(16);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    u32(samples * 2);
    for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>(i * 997));
    return w;
}

TEST(SplashWindowTest, PictureReadOncePaintedOverTheClientAndSoundPlayed) {
    testsupport::TempDir dir;
    const std::vector<uint8_t> bmp = bmpwriter::BuildBmp(Picture(24, false));
    // 22050 samples at 22050 Hz make one second, hence the 1000 ms length checked below.
    const std::vector<uint8_t> wav = Wave(22050);
    ASSERT_TRUE(platform::MakeDirectories(dir.File("UI/Splash")));
    dir.Write("UI/Splash/SPLASH.bmp", std::string(bmp.begin(), bmp.end()));
    // Folder and file names are spelled in mixed case here and in the next test, and Start still
    // finds them.
    dir.Write("UI/Splash/splash.WAV", std::string(wav.begin(), wav.end()));
    CaptureSoundSink sound;
    SplashWindow splash;
    splash.Start(dir.File("UI"), true, &sound);
    ASSERT_TRUE(splash.HasPicture());
    // Removing the file does not matter: the picture was read at start.
    platform::RemoveFile(dir.File("UI/Splash/SPLASH.bmp"));
    // The 4 x 3 picture is stretched over 8 x 6, so each pixel covers 2 x 2. Pixel (7,5) comes
    // from (3,2), which is blue, and (4,2) comes from (2,1), which is green.
    NvHeadlessPresenter window(8, 6);
    splash.Paint(window, 8, 6);
    splash.Paint(window, 8, 6);
    // Each Paint presents once.
    EXPECT_EQ(window.PresentCount(), 2);
    EXPECT_EQ(window.Frame().Pixel(0, 0), kRed);     // stretched 2 x 2
    EXPECT_EQ(window.Frame().Pixel(1, 1), kRed);
    EXPECT_EQ(window.Frame().Pixel(7, 5), kBlue);
    EXPECT_EQ(window.Frame().Pixel(4, 2), kGreen);
    const std::vector<WaveClip> clips = sound.Clips();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].LengthMs(), 1000u);
    EXPECT_EQ(clips[0].sampleRate, 22050);
    splash.OnPress();
    EXPECT_EQ(sound.StopCount(), 1);
    // Close may be called twice. After it, Paint presents nothing, so the count stays 2.
    splash.Close();
    splash.Close();
    splash.Paint(window, 8, 6);
    EXPECT_EQ(window.PresentCount(), 2);
}

TEST(SplashWindowTest, SplashSettingOffOrDamagedPictureShowsNothing) {
    testsupport::TempDir dir;
    ASSERT_TRUE(platform::MakeDirectories(dir.File("UI/SPLASH")));
    // The file starts with the BM signature but is no picture. The splash still opens, only
    // without a picture.
    dir.Write("UI/SPLASH/splash.BMP", "BM not really a picture");
    CaptureSoundSink sound;
    {
        SplashWindow splash;
        splash.Start(dir.File("UI"), true, &sound);
        EXPECT_TRUE(splash.IsOpen());
        EXPECT_FALSE(splash.HasPicture());
    }
    const std::vector<uint8_t> bmp = bmpwriter::BuildBmp(Picture(24, false));
    dir.Write("UI/SPLASH/splash.BMP", std::string(bmp.begin(), bmp.end()));
    SplashWindow off;
    // With the splash setting off, a valid picture is not read and no sound reaches the sink.
    off.Start(dir.File("UI"), false, &sound);
    EXPECT_FALSE(off.HasPicture());
    EXPECT_TRUE(sound.Clips().empty());
}

TEST(WaveTest, DamagedWavesAreRefused) {
    const std::vector<uint8_t> good = Wave(100);
    WaveClip clip;
    ASSERT_TRUE(ParseWave(good.data(), good.size(), clip, nullptr));
    // The clip keeps the data chunk's bytes, two per sample: 100 samples give 200.
    EXPECT_EQ(clip.samples.size(), 200u);
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    std::vector<uint8_t> notPcm = good;
    // Byte 20 is the fmt chunk's format tag, after 12 RIFF bytes and the 8-byte chunk header. A
    // tag of 3 is not PCM.
    notPcm[20] = 3;
    // The first 36 bytes end right after the fmt chunk, so no data chunk follows.
    std::vector<uint8_t> noData(good.begin(), good.begin() + 36);
    for (const auto* bytes : {&cut, &notPcm, &noData}) {
        std::string error;
        EXPECT_FALSE(ParseWave(bytes->data(), bytes->size(), clip, &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
