// The photo screen of a theme item: the photo strip's steps as a table,
// the demo theme image package's photos, banners and descriptions as the
// screen reads them, and whole runs on the demo data root, headless: a park
// with four photos, its banner and a scrolled description; a park with two
// photos and no banner; the fixed sample screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "screens/settings/theme_photo.h"
#include "support/temp_dir.h"
#include "tests/shell/program_run_fixture.h"
#include "uikit/image_resource.h"

namespace {

TEST(ThemePhotoStripTest, StepsOfFirstAndSelected) {
    struct Case {
        int count, first, selected, move, pick;
        int wantFirst, wantSelected;
    } cases[] = {
        // Next within the three thumbnails, then the strip moves on.
        {4, 0, 0, 1, -1, 0, 1},
        {4, 0, 2, 1, -1, 1, 3},
        {4, 1, 3, 1, -1, 1, 3},  // the last photo: nothing further
        // Previous: the strip moves back when the first shown is chosen.
        {4, 1, 1, -1, -1, 0, 0},
        {4, 1, 3, -1, -1, 1, 2},
        {4, 0, 0, -1, -1, 0, 0},
        // Two photos: next from the second stays there, the strip never
        // moves (count - 3 is below zero).
        {2, 0, 1, 1, -1, 0, 1},
        {2, 0, 0, 1, -1, 0, 1},
        {1, 0, 0, 1, -1, 0, 0},
        // A thumbnail picked: the photo in that slot.
        {12, 4, 5, 0, 2, 4, 6},
        {5, 2, 2, 0, 0, 2, 2},
        // No photos: nothing moves.
        {0, 0, 0, 1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        int first = c.first, selected = c.selected;
        StepThemePhotos(c.count, c.move, c.pick, &first, &selected);
        EXPECT_EQ(first, c.wantFirst) << c.count << " " << c.first << " " << c.selected << " " << c.move;
        EXPECT_EQ(selected, c.wantSelected) << c.count << " " << c.first << " " << c.selected << " " << c.move;
    }
}

TEST(ThemePhotoStripTest, EntryNames) {
    EXPECT_EQ(ThemePhotoName(5007, 1), u"I000005007_01");
    EXPECT_EQ(ThemePhotoName(11010001, 12), u"I011010001_12");
    EXPECT_EQ(ThemeBannerName(8), u"BAR_008");
    EXPECT_EQ(ThemeDescriptionName(5007), u"T000005007");
}

// The demo package as the screen reads it: photos up to the first missing
// one, a missing banner, descriptions.
TEST(ThemePhotoPackageTest, DemoItemsPhotosBannersAndDescriptions) {
    testsupport::TempDir dir;
    const std::string root = dir.File("root");
    ASSERT_TRUE(navitest::CopyDemoRoot(root));
    NvResourceLoaderEx* pack = NvOpenResourceLoaderEx(platform::ResolveUnder(root, "MAP\\Theme\\ThemeRsc.dat"),
                                                      platform::ResolveUnder(root, "MAP\\Theme\\ThemeRsc.idx"), 0);
    ASSERT_NE(pack, nullptr);
    struct Case {
        uint32_t number;
        int photos;
    } cases[] = {{5007, 4}, {5013, 2}, {5011, 4}, {11010001, 1}, {5001, 0}};
    for (const Case& c : cases) {
        std::vector<NvImageData*> photos;
        EXPECT_EQ(LoadThemePhotos(c.number, &photos), c.photos) << c.number;
        EXPECT_EQ(static_cast<int>(photos.size()), c.photos);
        for (NvImageData* image : photos) NvResourceLoaderEx::FreeImage(image);
    }
    // 솔내길쉼터's sixth photo is there, but the missing fifth ends the row.
    EXPECT_GT(pack->FindIndex(ThemePhotoName(5011, 6)), 0);
    EXPECT_LT(pack->FindIndex(ThemeBannerName(2)), 0);
    EXPECT_GT(pack->FindIndex(ThemeBannerName(8)), 0);
    std::u16string text;
    ASSERT_EQ(LoadThemeDescription(5007, &text), 1);
    EXPECT_EQ(text.rfind(u"#1마루로공원\n#2", 0), 0u);
    EXPECT_EQ(LoadThemeDescription(5011, &text), 0);
    EXPECT_TRUE(text.empty());
    NvCloseResourceLoaderEx(pack);
}

// ---- whole runs ------------------------------------------------------------------------

// The drive screen, the main menu, the theme menu's 여행, then 공원 / 근린공원
// on the theme picker: the parks' results (들꽃길공원, 마루로공원, 솔내길쉼터).
constexpr const char* kToParks =
    "wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\nevent 14\nwait 300\nevent 52\nwait 300\n"
    "expect-chapter 49\ntouch 100 120\nwait 500\nexpect-chapter 50\ntouch 170 367\nwait 500\n"
    "touch 570 219\nwait 500\ntouch 570 145\nwait 500\nexpect-chapter 51\nwait 1500\n";
std::string ParkPhotos(int row) {
    return "touch 170 " + std::to_string(145 + 74 * row) + "\nwait 1000\ntouch 644 28\nwait 500\nexpect-chapter 17\n";
}
constexpr const char* kNext = "touch 380 392\nwait 300\n";
constexpr const char* kBallDown = "touch 770 380\nwait 300\n";
constexpr const char* kBack = "touch 52 28\nwait 500\n";

class ThemePhotoRunTest : public navitest::ProgramRunFixture {
protected:
    ThemePhotoRunTest() : ProgramRunFixture("tests/screens/settings/golden") {}
};

// 마루로공원: four photos, the third chosen by two steps, the description
// scrolled down; 들꽃길공원: two photos, next stays on the second, no banner;
// 솔내길쉼터: the photos end at the missing fifth.
TEST_F(ThemePhotoRunTest, PhotosBannerAndDescriptionOfThreeParks) {
    ASSERT_EQ(Run(std::string(kToParks) + ParkPhotos(1) + kNext + kNext + kBallDown + Shot("theme_photo") + kBack +
                  "expect-chapter 51\n" + ParkPhotos(0) + kNext + kNext + kNext + Shot("theme_photo_two") + kBack +
                  "expect-chapter 51\n" + ParkPhotos(2)),
              0)
        << output;
    EXPECT_TRUE(Has("[THEME] photos of 5007: 4\n")) << output;
    EXPECT_TRUE(Has("[THEME] description of 5007: 12 lines\n"));
    EXPECT_TRUE(Has("[THEME] photo 3 of 4, thumbnails from 1\n"));
    EXPECT_TRUE(Has("[THEME] photos of 5013: 2\n"));
    EXPECT_TRUE(Has("[THEME] description of 5013: 1 lines\n"));
    EXPECT_TRUE(Has("[THEME] banner 8: shown\n"));
    EXPECT_TRUE(Has("[THEME] banner 2: missing\n"));
    EXPECT_FALSE(Has("[THEME] photo 3 of 2"));
    const size_t twoAt = output.find("[THEME] photos of 5013: 2\n");
    EXPECT_NE(output.find("[THEME] photo 2 of 2, thumbnails from 1\n", twoAt), std::string::npos);
    EXPECT_TRUE(Has("[THEME] photos of 5011: 4\n"));
    EXPECT_TRUE(Has("[THEME] description of 5011: 0 lines\n"));
    ExpectGolden("theme_photo");
    ExpectGolden("theme_photo_two");
}

// The sample of the photo board (chapter 156, by event 40 from chapter 155,
// reached from the name search): the sample photo in the first thumbnail,
// the sample text as plain lines, scrolled by the ball scroll; then the
// keyword sample (158, event 145) takes typed keys.
TEST_F(ThemePhotoRunTest, SampleBoard) {
    ASSERT_EQ(Run("wait 1000\ntouch 400 388\nwait 300\nexpect-chapter 16\nevent 44\nwait 300\nexpect-chapter 40\n"
                  "event 143\nwait 300\nexpect-chapter 155\nevent 40\nwait 300\nexpect-chapter 156\n" +
                  std::string(kBallDown) + Shot("theme_photo_sample") + kBack + "expect-chapter 155\n" +
                  // The keyword sample on the building board: keys ㅋ and ㅓ.
                  "event 145\nwait 300\nexpect-chapter 158\ntouch 419 295\ntouch 419 367\nwait 300\n" + kBack +
                  "expect-chapter 155\n"),
              0)
        << output;
    EXPECT_TRUE(Has("[SAMPLE] keyword \"커\"\n")) << output;
    ExpectGolden("theme_photo_sample");
}

}  // namespace
