// The screen-part lists of the map screens and the car mark drawn over the
// map picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "render/dib_image.h"
#include "screens/drive/car_mark.h"
#include "screens/drive/scene_handler.h"

namespace {

// Selecting the chapter rebuilds the active list (and activates its parts, as the dispatch test
// counts), then the list is searched by name; the result is the 1-based place, or 0 when the name
// is not listed, which matches the "not listed" column of the table below.
int PositionIn(int32_t chapterId, const char* name) {
    SelectChapterSceneHandlers(chapterId);
    for (int i = 0; i < ActiveSceneHandlerCount(); ++i)
        if (std::strcmp(ActiveSceneHandler(i)->Name(), name) == 0) return i + 1;
    return 0;
}

// Both counts must agree: the list selected for the chapter and the stored list length. Chapters 4
// and 32 have empty lists, so both lookups give 0 there.
TEST(SceneHandlerListTest, ListLengthsAndThePlacesOfTheCarMarkFamily) {
    struct Case {
        int32_t chapter;
        int length;
        int carMark;   // 1-based place, 0 not listed
        int hide41;
    };
    const Case cases[] = {
        {16, 33, 26, 15}, {95, 27, 23, 12}, {31, 14, 1, 0}, {33, 17, 1, 0}, {96, 17, 1, 0},
        {18, 1, 1, 0},    {19, 2, 1, 0},    {21, 2, 1, 0},  {4, 0, 0, 0},   {32, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chapter);
        SelectChapterSceneHandlers(c.chapter);
        EXPECT_EQ(ActiveSceneHandlerCount(), c.length);
        EXPECT_EQ(SceneHandlerListLength(c.chapter), c.length);
        EXPECT_EQ(PositionIn(c.chapter, "CarMarkSceneHandler"), c.carMark);
        EXPECT_EQ(PositionIn(c.chapter, "HideControl41SceneHandler"), c.hide41);
    }
}

// Eco (33) and the simulation screen (96) both list 17 parts in the table above: dropping eco's
// last part and putting the simulation panel in fifth place (index 4) keeps that count, 17 - 1 +
// 1.
TEST(SceneHandlerListTest, EcoSecondIdIsTheFirstWithTheSimulationPanelAndWithoutTheLast) {
    SelectChapterSceneHandlers(33);
    std::vector<std::string> eco;
    for (int i = 0; i < ActiveSceneHandlerCount(); ++i) eco.push_back(ActiveSceneHandler(i)->Name());
    SelectChapterSceneHandlers(96);
    std::vector<std::string> sim;
    for (int i = 0; i < ActiveSceneHandlerCount(); ++i) sim.push_back(ActiveSceneHandler(i)->Name());
    std::vector<std::string> expected = eco;
    expected.pop_back();
    expected.insert(expected.begin() + 4, "SimulationPanelPart");
    EXPECT_EQ(sim, expected);
}

// The lookup by name must return the very object that is listed, and no chapter may list one
// object twice. Every slot of the table must also be filled.
TEST(SceneHandlerListTest, EveryHandlerIsOneObjectOfTheTable) {
    for (int32_t chapter : {16, 95, 31, 33, 96, 18, 19, 21}) {
        SelectChapterSceneHandlers(chapter);
        for (int i = 0; i < ActiveSceneHandlerCount(); ++i) {
            EXPECT_EQ(FindSceneHandler(ActiveSceneHandler(i)->Name()), ActiveSceneHandler(i)) << chapter;
            for (int j = i + 1; j < ActiveSceneHandlerCount(); ++j)
                EXPECT_NE(ActiveSceneHandler(i), ActiveSceneHandler(j)) << chapter << " lists a part twice";
        }
    }
    for (int i = 0; i < kSceneHandlerCount; ++i) EXPECT_NE(SceneHandlerAt(i), nullptr);
}

// Counts the activations and events that reach it and answers every event with a fixed value, so
// the order in which the list is walked shows in the counts.
class CountingHandler : public SceneHandler {
public:
    CountingHandler(const char* name, int answer) : SceneHandler(name), m_answer(answer) {}
    int OnControlEvent(const SceneEventRecord&) override {
        ++events;
        return m_answer;
    }
    void Activate(int32_t) override { ++activations; }
    int events = 0;
    int activations = 0;

private:
    int m_answer;
};

// The original parts are kept and put back at the end, so later tests see the real table again.
// Quick menu answers 3 and comes before the volume popup, so the event returns 3 and never reaches
// the volume popup: the walk stops at the first nonzero answer.
TEST(SceneHandlerListTest, EventsStopAtTheFirstPartThatTakesThem) {
    SceneHandler* oldQuick = FindSceneHandler("QuickMenuPart");
    SceneHandler* oldVolume = FindSceneHandler("VolumePopupPart");
    CountingHandler quick("QuickMenuPart", 3);     // third in chapter 16
    CountingHandler volume("VolumePopupPart", 1);  // fifth
    ASSERT_TRUE(ReplaceSceneHandler(&quick));
    ASSERT_TRUE(ReplaceSceneHandler(&volume));
    SelectChapterSceneHandlers(16);
    EXPECT_EQ(quick.activations, 1);
    EXPECT_EQ(volume.activations, 1);
    EXPECT_EQ(DispatchSceneHandlerEvent({16, nullptr, 236, 0, 1}), 3);
    EXPECT_EQ(quick.events, 1);
    EXPECT_EQ(volume.events, 0);
    // Route progress after the drive screen: one part, which takes nothing.
    SelectChapterSceneHandlers(18);
    EXPECT_EQ(ActiveSceneHandlerCount(), 1);
    EXPECT_EQ(DispatchSceneHandlerEvent({18, nullptr, 1, 0, 1}), 0);
    SelectChapterSceneHandlers(4);
    EXPECT_EQ(DispatchSceneHandlerEvent({4, nullptr, 1, 0, 1}), 0);
    ReplaceSceneHandler(oldQuick);
    ReplaceSceneHandler(oldVolume);
    // A null part is refused.
    EXPECT_FALSE(ReplaceSceneHandler(nullptr));
}

// ---- the car mark ----------------------------------------------------------------

uint16_t Rgb565(int r, int g, int b) {
    // Each 8-bit channel keeps only its top bits in 5-6-5 order; for example (90, 222, 100) gives
    // 11 << 11 | 55 << 5 | 12.
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// The tip lies 22 pixels from the centre: up at heading 0 (y 78), down at 180 (y 122), right at 90
// (x 122). Because y grows downward, a rising heading turns the arrow clockwise. The bird's-eye
// flag picks another table, with the tip 18 above.
TEST(CarMarkTest, ArrowPointsTurnClockwiseOnTheScreen) {
    // Heading 0: the table as it is, the tip up.
    const ArrowPoints up = CarArrowPoints(100, 100, 0, false);
    EXPECT_EQ(up.x[0], 100);
    EXPECT_EQ(up.y[0], 78);
    EXPECT_EQ(up.x[3], 119);
    EXPECT_EQ(up.y[3], 114);
    // Heading 180: the tip points down.
    const ArrowPoints down = CarArrowPoints(100, 100, 180, false);
    EXPECT_EQ(down.x[0], 100);
    EXPECT_EQ(down.y[0], 122);
    // Heading 90: the tip points right (x = 22 * sin 90, y = -22 * cos 90).
    const ArrowPoints right = CarArrowPoints(100, 100, 90, false);
    EXPECT_EQ(right.x[0], 122);
    EXPECT_EQ(right.y[0], 100);
    // The bird's-eye table.
    const ArrowPoints bird = CarArrowPoints(100, 100, 0, true);
    EXPECT_EQ(bird.y[0], 82);
    EXPECT_EQ(bird.x[1], 79);
    EXPECT_EQ(bird.y[4], 98);
}

// A valid fix gives the green shades and no fix the red ones. The three sample points lie inside
// the three filled shapes. The grey ring does not depend on the fix.
TEST(CarMarkTest, ArrowColoursTellTheFixAndAMarkAcrossAnEdgeIsNotDrawn) {
    struct Case {
        bool valid;
        uint16_t first;   // inside the first triangle (p0, p1, p4)
        uint16_t second;  // inside the second (p0, p3, p4)
        uint16_t tail;    // inside the quadrilateral (p4, p1, p2, p3)
    };
    const Case cases[] = {
        {true, Rgb565(90, 222, 100), Rgb565(3, 134, 12), Rgb565(0, 80, 6)},
        {false, Rgb565(255, 127, 128), Rgb565(230, 14, 17), Rgb565(145, 18, 19)},
    };
    for (const Case& c : cases) {
        DibImage565 image(200, 200);
        image.Fill(0);
        ASSERT_TRUE(DrawCarArrow(image, 0, 0, 200, 200, 100, 100, 0, false, c.valid));
        EXPECT_EQ(image.Pixel(96, 95), c.first) << c.valid;
        EXPECT_EQ(image.Pixel(104, 95), c.second) << c.valid;
        EXPECT_EQ(image.Pixel(100 - 10, 100 + 8), c.tail) << c.valid;
        // The ring: first grey around, the light one outside it.
        EXPECT_EQ(image.Pixel(100, 100 - 23), Rgb565(121, 121, 121));
        EXPECT_EQ(image.Pixel(100, 100 - 25), Rgb565(211, 211, 211));
    }
    // Near the edge nothing at all is drawn.
    for (const auto& [x, y] : {std::pair{10, 100}, std::pair{100, 15}, std::pair{185, 100}, std::pair{100, 190}}) {
        DibImage565 image(200, 200);
        image.Fill(0);
        EXPECT_FALSE(DrawCarArrow(image, 0, 0, 200, 200, x, y, 0, false, true)) << x << "," << y;
        for (int32_t py = 0; py < 200; ++py)
            for (int32_t px = 0; px < 200; ++px) ASSERT_EQ(image.Pixel(px, py), 0) << x << "," << y;
    }
    // The area is a half of the picture in two views.
    DibImage565 image(400, 200);
    EXPECT_FALSE(DrawCarArrow(image, 200, 0, 400, 200, 205, 100, 0, false, true));
    EXPECT_TRUE(DrawCarArrow(image, 200, 0, 400, 200, 300, 100, 0, false, true));
}

}  // namespace
