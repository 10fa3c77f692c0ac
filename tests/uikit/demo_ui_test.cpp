// The demo UI end to end: the description in tools/demo_ui written by the
// writer and read back by the loaders: every board, control, font and
// image, both colours and all four layouts, the named packs start-up opens.
// Also writes the contact sheet of every demo image
// (uikit_demo_contact_sheet.png in the test folder) for a look.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "screens/drive/car_mark.h"
#include "shell/ui_utils.h"
#include "support/temp_dir.h"
#include "tools/writers/demo_fonts.h"
#include "tools/writers/demo_map.h"
#include "tools/writers/ui_resource_writer.h"
#include "demo_ui_root.h"
#include "uikit/image_resource.h"
#include "uikit/ui_script.h"

namespace {

using testsupport::TempDir;

class DemoUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir();
        std::string text;
        ASSERT_TRUE(uiwriter::ReadDemoUiText(text));
        s_source = new uiwriter::UiSource();
        std::string error;
        ASSERT_TRUE(uiwriter::ParseUiSource(text, *s_source, &error)) << error;
        ASSERT_TRUE(uitest::WriteUiResourcesOnce(*s_source, text, s_dir->Path(), &error))
            << error;
    }
    static void TearDownTestSuite() {
        delete s_source;
        delete s_dir;
    }
    void TearDown() override {
        NvReleaseResourceLoader();
        NvGetImageDataPool()->Clear();
    }
    static std::string Ui() { return s_dir->Path() + "/UI"; }

    static TempDir* s_dir;
    static uiwriter::UiSource* s_source;
};

TempDir* DemoUiTest::s_dir = nullptr;
uiwriter::UiSource* DemoUiTest::s_source = nullptr;

TEST_F(DemoUiTest, EveryBoardControlAndFontLoads) {
    NvUiScript script;
    ASSERT_EQ(script.Load(Ui(), 0, 0), 1);
    EXPECT_EQ(script.BoardCount(), 400);  // the placeholder board 399 ends the second board file
    // The gallery holds one control of every kind 1..16.
    std::set<int> kinds;
    const tagUISCRIPT_BOARD* gallery = script.GetBoard(1);
    ASSERT_NE(gallery, nullptr);
    for (int id = 0; id < gallery->itemCount; ++id) {
        const tagUISCRIPT_LAYOUT* item = script.GetLayout(1, id);
        ASSERT_NE(item, nullptr);
        const tagUISCRIPT_CONTROL* control = script.GetControl(item->controlId);
        ASSERT_NE(control, nullptr) << "item " << id;
        kinds.insert(control->kind);
    }
    for (int kind = 1; kind <= 16; ++kind) EXPECT_TRUE(kinds.count(kind)) << "kind " << kind;
    // Message boxes: kind 15, second attribute 1, six sub-controls.
    for (int id : {779, 1306, 1326}) {
        SCOPED_TRACE(id);
        const tagUISCRIPT_CONTROL* box = script.GetControl(id);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->kind, kUiKindPanel);
        EXPECT_EQ(box->attr2, 1);
        EXPECT_EQ(box->subCount, 6);
        EXPECT_EQ(box->firstSub, id + 1);
    }
    // The full keyboard (82 keys, the last a kind-15 special key), the number
    // pad (12) and the dynamic panel (12 pieces and its content).
    EXPECT_EQ(script.GetControl(90)->subCount, 82);
    EXPECT_EQ(script.GetControl(90 + 91)->kind, 15);
    EXPECT_EQ(script.GetControl(190)->subCount, 12);
    EXPECT_EQ(script.GetControl(70)->subCount, 13);
    // Every sub-control exists; every font id of an item exists.
    for (int id = 0; id < script.ControlCount(); ++id) {
        const tagUISCRIPT_CONTROL* c = script.GetControl(id);
        for (int k = 0; c->kind && k < c->subCount; ++k) {
            const tagUISCRIPT_CONTROL* sub = script.GetControl(c->firstSub + k);
            ASSERT_NE(sub, nullptr);
            EXPECT_NE(sub->kind, 0) << id << " sub " << k;
            EXPECT_NE(sub->subControl, 0);
        }
    }
    EXPECT_NE(script.GetFont(15), nullptr);
    EXPECT_EQ(script.GetFont(15)->fontNumber, 2);
    ASSERT_NE(script.GetFont(100), nullptr);
    const uint8_t dayRed = script.GetFont(100)->style[0].red;
    EXPECT_EQ(script.ReloadFonts(1), 1);
    EXPECT_NE(script.GetFont(100)->style[0].red, dayRed);
    for (int layout : {1, 2, 3, 0}) EXPECT_EQ(script.ReloadLayout(layout), 1) << layout;
    // Remocon 001 and 002 both carry records.
    EXPECT_EQ(script.GetBoard(1)->firstRemocon, 0);
    EXPECT_EQ(script.GetBoard(2)->firstRemocon, 2000);
}

TEST_F(DemoUiTest, EveryImageDecodesInBothColours) {
    ASSERT_EQ(NvInitResourceLoader(Ui()), 1);
    for (int colour = 0; colour < 2; ++colour) {
        NvSetImageColorScheme(2, colour);
        for (const uiwriter::ImageSpec& desc : s_source->images) {
            SCOPED_TRACE(desc.name);
            NvImageData* image = NvGetImageData(desc.id);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->kind, desc.kind);
            EXPECT_EQ(image->GetWidth(), desc.width);
            EXPECT_EQ(image->GetHeight(), desc.height);
            EXPECT_EQ(image->alpha.empty(), desc.kind != RESOURCE_ALPHA);
            NvReleaseImageData(image);
        }
    }
    // Lane images by name, animations with their frames.
    ASSERT_NE(NvGetImageData(2047), nullptr);  // opens package 2
    EXPECT_EQ(NvFindImageId("LANE_00080A01"), 3412);
    EXPECT_EQ(NvLoadImageRsc(3530)->frameCount, 4);
    EXPECT_EQ(NvLoadImageRsc(1930)->frameCount, 4);
}

// Every car mark the map page offers draws: styles 2 to 6 of navigation
// mode 1 each have the mark and its bird's-eye form (style 1 is the drawn
// arrow), and the volume lamp's six levels keep their ids below them.
TEST_F(DemoUiTest, EveryCarMarkChoiceHasItsImages) {
    ASSERT_EQ(NvInitResourceLoader(Ui()), 1);
    ASSERT_NE(NvGetImageData(2047), nullptr);  // opens package 2
    for (int32_t style = 2; style <= 6; ++style) {
        SCOPED_TRACE(style);
        for (int32_t id : {kCarMarkImageBase + 2 * style, kCarMarkSecondBase + 2 * style}) {
            NvImageData* image = NvGetImageData(id);
            ASSERT_NE(image, nullptr) << id;
            EXPECT_EQ(image->GetWidth(), 40);
            NvReleaseImageData(image);
        }
    }
    for (int32_t level = 0; level <= 5; ++level) {
        NvImageData* image = NvGetImageData(2379 + level);
        ASSERT_NE(image, nullptr) << level;
        EXPECT_EQ(image->GetWidth(), 120);
        NvReleaseImageData(image);
    }
}

// The eleven place icons of the registered places' picker (from 1127) each
// look different: a driver tells them apart.
TEST_F(DemoUiTest, ThePlaceIconsDifferFromEachOther) {
    ASSERT_EQ(NvInitResourceLoader(Ui()), 1);
    std::vector<std::vector<uint16_t>> faces;
    for (int32_t id = 1127; id < 1127 + 11; ++id) {
        NvImageData* image = NvGetImageData(id);
        ASSERT_NE(image, nullptr) << id;
        std::vector<uint16_t> face;
        for (int32_t y = 0; y < image->height; ++y)
            for (int32_t x = 0; x < image->width; ++x)
                face.push_back(image->alpha.empty() || image->Alpha(x, y) ? image->Pixel(x, y) : 0);
        for (size_t other = 0; other < faces.size(); ++other)
            EXPECT_NE(face, faces[other]) << id << " looks like " << 1127 + other;
        faces.push_back(std::move(face));
        NvReleaseImageData(image);
    }
}

// A button's caption is drawn whole: one too long for its button is drawn
// smaller, so no white ink reaches the button's rim (the simulation keys,
// whose "빠르게" and "느리게" were cut to "빠르거" and "느리거").
TEST_F(DemoUiTest, ButtonCaptionsStayInsideTheirButton) {
    ASSERT_EQ(NvInitResourceLoader(Ui()), 1);
    const struct {
        int32_t id;
        const char* caption;
    } cases[] = {{1343, "재생"}, {1344, "멈춤"}, {1348, "빠르게"}, {1349, "느리게"}, {1350, "종료"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        NvImageData* image = NvGetImageData(c.id);
        ASSERT_NE(image, nullptr);
        int inkInside = 0, inkOnRim = 0;
        for (int32_t y = 0; y < image->height; ++y) {
            for (int32_t x = 0; x < image->width; ++x) {
                const uint16_t p = image->Pixel(x, y);
                const bool white = (p >> 11) >= 28 && ((p >> 5) & 0x3F) >= 56 && (p & 0x1F) >= 28;
                if (!white) continue;
                if (x < 3 || x >= image->width - 3) ++inkOnRim;
                else ++inkInside;
            }
        }
        EXPECT_GT(inkInside, 20);
        EXPECT_EQ(inkOnRim, 0);
        NvReleaseImageData(image);
    }
}

TEST_F(DemoUiTest, TheTelephoneSearchsIconIsNoLoudspeaker) {
    ASSERT_EQ(NvInitResourceLoader(Ui()), 1);
    // Where each 64 x 64 icon is drawn (its pixels off the corner's key
    // colour): the telephone search's three faces against the sound
    // setting's loudspeaker (317).
    const auto outline = [](int32_t id) {
        std::vector<bool> drawn;
        NvImageData* image = NvGetImageData(id);
        if (!image) return drawn;
        for (int32_t y = 0; y < image->height; ++y)
            for (int32_t x = 0; x < image->width; ++x) drawn.push_back(image->Pixel(x, y) != image->Pixel(0, 0));
        NvReleaseImageData(image);
        return drawn;
    };
    const std::vector<bool> speaker = outline(317);
    ASSERT_EQ(speaker.size(), 64u * 64u);
    for (const int32_t id : {414, 415, 1273}) {
        SCOPED_TRACE(id);
        const std::vector<bool> phone = outline(id);
        ASSERT_EQ(phone.size(), speaker.size());
        size_t differ = 0;
        for (size_t i = 0; i < phone.size(); ++i) differ += phone[i] != speaker[i];
        EXPECT_GT(differ, phone.size() / 10);
    }
}

// The over-speed warning's limit signs: 30 to 140 km/h for the speed
// cameras from 3422 and the bus-lane cameras from 3446, each with its lit
// form, up to the warning's digit strips.
TEST_F(DemoUiTest, EveryOverSpeedSignHasItsImages) {
    ASSERT_EQ(NvInitResourceLoader(Ui()), 1);
    ASSERT_NE(NvGetImageData(2047), nullptr);  // opens package 2
    for (int32_t id = 3422; id <= 3469; ++id) {
        SCOPED_TRACE(id);
        NvImageData* image = NvGetImageData(id);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), 80);
        NvReleaseImageData(image);
    }
}

// Guidance names a lane's picture by its 32-bit lane code, and a lane
// without a picture takes no place in the lane strip: every code guidance
// makes of the demo map's lanes has one, and a lane's picture with an
// arrow to follow differs from the same lane's without.
TEST_F(DemoUiTest, EveryLaneCodeOfTheDemoMapHasAPicture) {
    ASSERT_EQ(NvInitResourceLoader(Ui()), 1);
    ASSERT_NE(NvGetImageData(2047), nullptr);  // opens package 2
    const std::vector<uint32_t> codes = writers::DemoLaneCodes();
    EXPECT_GE(codes.size(), 10u);
    auto idOf = [](uint32_t code) {
        char name[16];
        std::snprintf(name, sizeof name, "LANE_%08X", code);
        return NvFindImageId(name);
    };
    for (uint32_t code : codes) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        EXPECT_GT(idOf(code), 0);
        if ((code >> 16) == 0 || idOf(code) <= 0 || idOf(code & 0xFFFF) <= 0) continue;
        NvImageData* follow = NvGetImageData(idOf(code));
        NvImageData* plain = NvGetImageData(idOf(code & 0xFFFF));
        ASSERT_TRUE(follow && plain);
        int differ = 0;
        for (int32_t y = 0; y < follow->height; ++y)
            for (int32_t x = 0; x < follow->width; ++x) differ += follow->Pixel(x, y) != plain->Pixel(x, y);
        EXPECT_GT(differ, 20);
        NvReleaseImageData(follow);
        NvReleaseImageData(plain);
    }
}

// The turn pictures are looked up by the turn display code of the
// guidance point type, whose number is 10 + the clock hour the way on
// points to: the picture of a left turn (type 19, 9 o'clock) must point
// left, of a right turn (13) right, and those of the turns beside them
// (sharp 7, 8 and 4, 5 o'clock, slight 10, 11 and 1, 2) to their side;
// straight on (type 10, code 0) up.
TEST_F(DemoUiTest, TurnPicturesPointTheWayOfTheirTurnCode) {
    struct Case {
        const char* name;
        int type;
        int side;  // -1 left, 0 the middle, 1 right
    };
    const Case cases[] = {
        {"left", 19, -1}, {"right", 13, 1}, {"sharp left", 17, -1}, {"slight left", 21, -1},
        {"slight right", 11, 1}, {"sharp right", 15, 1}, {"straight on", 10, 0},
    };
    for (const int base : {2648, 2958, 3026}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(base) + " " + c.name);
            const int code = TurnTypeToTbtCode(c.type);
            ASSERT_GE(code, 0);
            const uiwriter::ImageSpec* desc = nullptr;
            for (const uiwriter::ImageSpec& d : s_source->images) {
                if (d.id == base + code) desc = &d;
            }
            ASSERT_NE(desc, nullptr);
            uiwriter::Picture picture;
            ASSERT_TRUE(uiwriter::DrawImage(*s_source, *desc, 0, picture));
            // The arrow's ink: the pixels of the most frequent colour that is
            // not the corner's (the ground).
            const uint16_t ground = picture.pixels[0];
            std::map<uint16_t, int> counts;
            for (uint16_t p : picture.pixels) {
                if (p != ground) ++counts[p];
            }
            ASSERT_FALSE(counts.empty());
            uint16_t ink = counts.begin()->first;
            for (const auto& [colour, n] : counts) {
                if (n > counts[ink]) ink = colour;
            }
            // The arrow narrows to its tip and ends square at its tail: near
            // the side it points to it is thin, near the other as wide as
            // its stem (straight on: thin at the top).
            auto inkAt = [&](int x0, int y0, int dx, int dy) {
                int n = 0;
                for (int x = x0, y = y0; x < picture.width && y < picture.height; x += dx, y += dy) {
                    if (picture.pixels[static_cast<size_t>(y * picture.width + x)] == ink) ++n;
                }
                return n;
            };
            const int near = picture.width * 15 / 100, far = picture.width * 85 / 100;
            if (c.side < 0) {
                EXPECT_LT(inkAt(near, 0, 0, 1), inkAt(far, 0, 0, 1));
            } else if (c.side > 0) {
                EXPECT_GT(inkAt(near, 0, 0, 1), inkAt(far, 0, 0, 1));
            } else {
                EXPECT_LT(inkAt(0, near, 1, 0), inkAt(0, far, 1, 0));
            }
        }
    }
}

TEST_F(DemoUiTest, NamedPacksOfStartUpOpen) {
    const std::string root = s_dir->Path();
    NvResourceLoaderEx* theme =
        NvOpenResourceLoaderEx(root + "\\MAP\\Theme\\ThemeRsc.dat", root + "\\MAP\\Theme\\ThemeRsc.idx", 0);
    NvResourceLoaderEx* cross = NvOpenResourceLoaderEx(root + "\\UI\\CrossPatt.dat", root + "\\UI\\CrossPatt.idx", 1);
    ASSERT_NE(theme, nullptr);
    ASSERT_NE(cross, nullptr);
    for (const char16_t* name : {u"CROSS_001", u"CROSS_002", u"CROSS_003"}) {
        NvImageData* image = cross->LoadImageByName(name);
        ASSERT_NE(image, nullptr);
        NvResourceLoaderEx::FreeImage(image);
    }
    // The exit 별빛IC's patterns by day and night: the junction panel's
    // half-screen pair and the full-screen pair above the button bar.
    struct Pattern {
        const char16_t* name;
        int32_t width, height;
    } patterns[] = {{u"0S20300110_1", 400, 424},
                    {u"1S20300110_1", 400, 424},
                    {u"2S20300110_1", 800, 424},
                    {u"3S20300110_1", 800, 424}};
    for (const Pattern& p : patterns) {
        NvImageData* image = cross->LoadImageByName(p.name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), p.width);
        EXPECT_EQ(image->GetHeight(), p.height);
        NvResourceLoaderEx::FreeImage(image);
    }
    NvImageData* star = theme->LoadImageByName(u"theme_01");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->GetWidth(), 32);
    NvResourceLoaderEx::FreeImage(star);
    NvCloseAllResourceLoaderEx();
}

// The demo root's font files cover every face the UI's fonts name (face N
// is "FONTN") and the five faces of the map style, each as an outline file,
// so that no text asks for a face the root lacks.
TEST_F(DemoUiTest, EveryFontFaceHasAnOutlineFileInTheDemoRoot) {
    std::set<std::string> outlines;
    for (const writers::DemoFontFile& f : writers::DemoFontFiles())
        if (f.height == 0) outlines.insert(f.face);
    std::set<std::string> asked = {"FONT1", "FONT2", "FONT3", "FONT4", "FONT5"};
    for (const auto* fonts : {&s_source->tables.fonts1, &s_source->tables.fonts2[0], &s_source->tables.fonts2[1]})
        for (const uiwriter::FontRecord& f : *fonts) asked.insert("FONT" + std::to_string(f.fontNumber));
    for (const std::string& face : asked) EXPECT_TRUE(outlines.count(face)) << face;
}

TEST_F(DemoUiTest, ContactSheet) {
    std::string error;
    const std::vector<uint8_t> png = uiwriter::BuildContactSheet(*s_source, &error);
    ASSERT_FALSE(png.empty()) << error;
    EXPECT_EQ(png[1], 'P');
    std::ofstream("uikit_demo_contact_sheet.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

TEST(DemoUiSourceTest, RefusesBrokenDescriptions) {
    struct Case {
        const char* what;
        const char* text;
    } cases[] = {
        {"image id 4000", "image 4000 X solid w=1 h=1\n"},
        {"image larger than the screen", "image 1 X solid w=801 h=10\n"},
        {"lower-case name", "image 1 lower solid w=1 h=1\n"},
        {"unknown colour", "font 1 F style=nocolour,24,0,0,400\n"},
        {"unknown image", "control 1 C button 10 10 img=NONE\n"},
        {"variant of a layout-file-1 board", "control 1 C button 1 1\nboard 1 B\nitem 0 1 0 0\nvariant 2 0 x=1\n"},
        {"variant of an unknown item", "control 1 C button 1 1\nboard 1 B layoutfile=2\nitem 0 1 0 0\nvariant 2 5 x=1\n"},
        {"board twice", "board 1 A\nboard 1 B\n"},
        {"unknown statement", "window 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uiwriter::UiSource source;
        std::string error;
        EXPECT_FALSE(uiwriter::ParseUiSource(c.text, source, &error));
        EXPECT_NE(error.find("line"), std::string::npos) << error;
    }
}

}  // namespace
