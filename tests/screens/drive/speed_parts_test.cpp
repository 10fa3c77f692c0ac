// The speed digits, the camera and section panel and the over-speed
// warning on the drive screen's board: what a fix and a safety block show,
// the speed of the simulation screen, the section gauge (also for a section
// of no length) and the warning that stays 3 s after the alert, blinking.
#include "screens/drive/speed_parts.h"

#include "drive_parts_fixture.h"

namespace {

using drivetest::DrivePartsTest;

class SpeedPartsTest : public DrivePartsTest {
protected:
    // The digit of the strip drawn in each whole cell of a control's
    // picture, left to right (-1 where no digit is drawn).
    std::vector<int> DigitsDrawn(int32_t id, int32_t stripId) {
        std::vector<int> digits;
        NvImageData* image = BoardHelper().GetControlImage(id);
        NvImageData* strip = BoardHelper::LoadImage(stripId);
        if (!image || !strip) {
            ADD_FAILURE() << "no picture in " << id << " or no strip " << stripId;
        } else {
            const int32_t cell = strip->width / 10;
            const int32_t height = std::min(strip->height, image->height);
            for (int32_t left = 0; left + cell <= image->width; left += cell) {
                int found = -1;
                for (int digit = 0; digit < 10 && found < 0; ++digit) {
                    bool same = true;
                    for (int32_t y = 0; y < height && same; ++y)
                        for (int32_t x = 0; x < cell && same; ++x)
                            same = image->Pixel(left + x, y) == strip->Pixel(digit * cell + x, y);
                    if (same) found = digit;
                }
                digits.push_back(found);
            }
        }
        BoardHelper::ReleaseImage(strip);
        return digits;
    }
};

TEST_F(SpeedPartsTest, TheSpeedPanelShowsAValidFixOrTheSimulationStep) {
    struct Case {
        const char* name;
        int32_t chapter;
        int32_t status;
        int32_t speed;
        bool shown;
    } cases[] = {
        {"a valid fix", 16, 'A', 57, true},
        {"no valid fix", 16, 'V', 57, false},
        {"no valid fix on the simulation screen", 95, 'V', 57, true},
        {"standing", 16, 'A', 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view = DriveGuideView();
        view.fixStatus = c.status;
        view.fixSpeedKmh = c.speed;
        Activate({"SpeedDigitsPart"}, c.chapter);
        Update();
        EXPECT_EQ(Shown(137), c.shown);
        Deactivate();
    }
}

TEST_F(SpeedPartsTest, LeadingZerosAreLeftOutAndTheRestMovesHalfADigit) {
    view.fixStatus = 'A';
    Activate({"SpeedDigitsPart"});
    view.fixSpeedKmh = 123;
    Update();
    const int32_t x3 = RectOf(140).x;
    view.fixSpeedKmh = 57;
    Update();
    const int32_t cell = 360 / 10;  // the digit strip 3147 is 360 wide
    EXPECT_EQ(RectOf(140).x, x3 - cell / 2);
    view.fixSpeedKmh = 7;
    Update();
    EXPECT_EQ(RectOf(140).x, x3 - cell);
    // The digit cells of 57: the hundreds cell is left white.
    m_host->DrawFrame(true, true);
    EXPECT_EQ(m_window->Frame().Pixel(RectOf(138).x + 18, RectOf(138).y + 28), 0xFFFF);
}

TEST_F(SpeedPartsTest, APressOnTheSpeedAsksForTheSpeedScreen) {
    Activate({"SpeedDigitsPart"});
    EXPECT_EQ(Press(139), 5);
    EXPECT_EQ(Press(141), 0);
}

TEST_F(SpeedPartsTest, SectionGaugeHasNineStepsAndNoProgressWithoutALength) {
    struct Case {
        int32_t travelled, length, pos;
    } cases[] = {{0, 1000, 0}, {124, 1000, 0}, {125, 1000, 1}, {999, 1000, 7}, {1000, 1000, 8}, {5000, 1000, 8},
                 {500, 0, 0},  {500, -3, 0},    {-20, 1000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SectionGaugePos(c.travelled, c.length), c.pos) << c.travelled << " of " << c.length;
}

TEST_F(SpeedPartsTest, TheCameraPanelShowsTheCameraOrTheSectionControl) {
    Activate({"CameraPanelPart"});
    Update();
    EXPECT_FALSE(Shown(123));

    view.safety.cameraValid = 1;
    view.safety.camera = {0, 60, 0};  // a speed camera, 60 km/h: 3148 + 3
    view.safety.cameraDistanceM = 420;
    Update();
    EXPECT_TRUE(Shown(123));
    EXPECT_EQ(ImageOf(125), 3151);
    EXPECT_TRUE(Shown(124));
    EXPECT_EQ(TextOf(124), FormatDistanceMOrKm(420));
    EXPECT_FALSE(Shown(126));
    EXPECT_FALSE(Shown(128));
    view.safety.cameraDistanceM = -1;
    Update();
    EXPECT_FALSE(Shown(124));

    view.safety.sectionActive = 1;
    view.safety.sectionLimitKmh = 80;
    view.safety.sectionAverageKmh = 74;
    view.safety.sectionTravelledM = 1500;
    view.safety.sectionLengthM = 6000;
    Update();
    EXPECT_TRUE(Shown(126));
    EXPECT_TRUE(Shown(128));
    EXPECT_EQ(TextOf(128), u"74");
    EXPECT_EQ(TextOf(124), u"");
    // 3265 + (80 - 50) / 10 x 17 + 16 x 1500 / 6000.
    EXPECT_EQ(ImageOf(125), 3265 + 3 * 17 + 4);
    auto* gauge = dynamic_cast<NvCtrlSlidebar*>(m_host->GetControl(126));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetPos(), 2);
    // A section of no length shows no progress.
    view.safety.sectionLengthM = 0;
    Update();
    EXPECT_EQ(gauge->GetPos(), 0);
    EXPECT_EQ(ImageOf(125), 3265 + 3 * 17);
}

// What the parts read of the guidance's camera state: a camera shown (type
// 2) with its kind, limit and distance; a camera just passed (type 5,
// announced only) is not shown and raises no over-speed warning; the
// section's average is the driven length over the time so far (1400 m in
// 50.4 s: 100 km/h), none before half a second has passed, and the driven length
// is held within the section's.
TEST(DriveSafetyViewTest, CameraStateToTheParts) {
    tagSVCCAMERASTATE ahead;
    ahead.shown = ahead.announce = 1;
    ahead.camera.kind = 1;
    ahead.camera.speedLimitKmh = 100;
    ahead.camera.warningType = 2;
    ahead.camera.distanceM = 810;
    DriveSafetyView v = SafetyViewOf(ahead, 1);
    EXPECT_EQ(v.cameraValid, 1);
    EXPECT_EQ(v.camera.kind, 1);
    EXPECT_EQ(v.camera.speedLimitKmh, 100);
    EXPECT_EQ(v.cameraDistanceM, 810);
    EXPECT_EQ(v.overSpeedAlert, 1);
    EXPECT_EQ(GetSafetyPointImageId(v.camera), 3192 + 7);

    tagSVCCAMERASTATE passed = ahead;
    passed.shown = 0;
    passed.camera.warningType = 5;
    v = SafetyViewOf(passed, 1);
    EXPECT_EQ(v.cameraValid, 0);
    EXPECT_EQ(v.overSpeedAlert, 0);

    struct Case {
        int32_t lengthM, drivenM;
        double elapsedS;
        int32_t travelled, average;
    } cases[] = {
        {2800, 1400, 50.4, 1400, 100},
        {2800, 1400, 0.0, 1400, 0},
        {2800, 2900, 100.8, 2800, 100},
        {0, 30, 10.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lengthM << " " << c.drivenM << " " << c.elapsedS);
        tagSVCCAMERASTATE section;
        section.section.active = 1;
        section.section.speedLimitKmh = 100;
        section.section.lengthM = c.lengthM;
        section.section.drivenM = c.drivenM;
        section.section.elapsedS = c.elapsedS;
        v = SafetyViewOf(section, 0);
        EXPECT_EQ(v.sectionActive, 1);
        EXPECT_EQ(v.sectionLimitKmh, 100);
        EXPECT_EQ(v.sectionTravelledM, c.travelled);
        EXPECT_EQ(v.sectionAverageKmh, c.average);
        EXPECT_DOUBLE_EQ(v.sectionElapsedS, c.elapsedS);
    }
}

TEST_F(SpeedPartsTest, TheWarningBlinksWhileTheAlertLastsAndStays3SecondsAfter) {
    auto* warning = static_cast<OverSpeedWarningPart*>(Part("OverSpeedWarningPart"));
    view.fixStatus = 'A';
    view.fixSpeedKmh = 92;
    view.safety.cameraValid = 1;
    view.safety.camera = {1, 80, 0};
    view.safety.cameraDistanceM = 345;
    view.safety.overSpeedAlert = 1;
    Activate({"OverSpeedWarningPart"});
    Update();
    EXPECT_TRUE(Shown(425));
    EXPECT_EQ(warning->Blink(), 0);
    // The 80 km/h sign, then its lit form: (80 - 30) / 10 x 2 + 3422.
    EXPECT_TRUE(Shown(426));
    EXPECT_EQ(ImageOf(426), 3432);
    Tick(150);
    Update();
    EXPECT_EQ(warning->Blink(), 1);
    EXPECT_TRUE(Shown(426));
    EXPECT_EQ(ImageOf(426), 3433);
    // Centred in the 800 x 480 frame.
    EXPECT_EQ(RectOf(425).x, (800 - RectOf(425).width) / 2);
    EXPECT_EQ(RectOf(425).y, (480 - RectOf(425).height) / 2);

    view.safety.overSpeedAlert = 0;
    for (uint32_t t = 150; t < 3000; t += 150) {
        Tick(150);
        const int32_t before = warning->Blink();
        Update();
        EXPECT_TRUE(Shown(425)) << t;
        EXPECT_NE(warning->Blink(), before) << t;
    }
    Tick(150);
    Update();
    EXPECT_FALSE(Shown(425));
}

TEST_F(SpeedPartsTest, NoWarningForACameraAt1000MetresOrWithoutAValidFix) {
    view.fixStatus = 'A';
    view.fixSpeedKmh = 92;
    view.safety.cameraValid = 1;
    view.safety.camera = {1, 80, 0};
    view.safety.overSpeedAlert = 1;
    Activate({"OverSpeedWarningPart"});
    // A camera just reached (a negative distance) counts as 0 m.
    struct Case {
        int32_t distance;
        int32_t status;
        bool shown;
    } cases[] = {{991, 'A', false}, {990, 'A', true}, {1000, 'A', false}, {300, 'V', false}, {-1, 'A', true}};
    for (const Case& c : cases) {
        view.safety.cameraDistanceM = c.distance;
        view.fixStatus = c.status;
        Update();
        EXPECT_EQ(Shown(425), c.shown) << c.distance << " " << char(c.status);
    }
}

// The warning shows the limit sign of a speed camera (kinds 1, 7, 8) or a
// bus-lane camera (kind 2) while the car is over the limit; other kinds
// have no sign and show no warning.
TEST_F(SpeedPartsTest, TheWarningShowsTheLimitSignOfSpeedAndBusLaneCameras) {
    struct Case {
        int32_t kind, limit, speed;
        int32_t image;  // 0: no warning
    } cases[] = {
        {1, 60, 74, 3428}, {7, 50, 74, 3426}, {8, 100, 120, 3436}, {2, 60, 74, 3452},
        {2, 30, 45, 3446}, {1, 60, 60, 0},    {0, 60, 74, 0},      {3, 60, 74, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " limit " << c.limit << " speed " << c.speed);
        view = DriveGuideView();
        view.fixStatus = 'A';
        view.fixSpeedKmh = c.speed;
        view.safety.cameraValid = 1;
        view.safety.camera = {c.kind, c.limit, 0};
        view.safety.cameraDistanceM = 420;
        view.safety.overSpeedAlert = 1;
        Activate({"OverSpeedWarningPart"});
        Update();
        EXPECT_EQ(Shown(425), c.image != 0);
        if (c.image != 0) {
            EXPECT_EQ(ImageOf(426), c.image);
        }
        Deactivate();
    }
}

// A zero between digits is drawn: the speed panel's 105 keeps its tens
// cell and its place; the warning reads 300 m and 105 km/h.
TEST_F(SpeedPartsTest, AZeroBetweenDigitsIsDrawn) {
    view.fixStatus = 'A';
    Activate({"SpeedDigitsPart"});
    view.fixSpeedKmh = 123;
    Update();
    const int32_t x3 = RectOf(140).x;
    view.fixSpeedKmh = 105;
    Update();
    EXPECT_EQ(RectOf(140).x, x3) << "no leading digit left out";
    const struct {
        int32_t id;
        int digit;
    } kCells[] = {{138, 1}, {139, 0}, {140, 5}};
    for (const auto& c : kCells) {
        SCOPED_TRACE(c.id);
        const std::vector<int> drawn = DigitsDrawn(c.id, kSpeedDigitStrip);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn[0], c.digit);
    }
    Deactivate();

    view.fixSpeedKmh = 105;
    view.safety.cameraValid = 1;
    view.safety.camera = {1, 80, 0};
    view.safety.cameraDistanceM = 300;
    view.safety.overSpeedAlert = 1;
    Activate({"OverSpeedWarningPart"});
    Update();
    ASSERT_TRUE(Shown(425));
    const std::vector<int> distance = DigitsDrawn(427, kWarnDistanceStrip);
    const std::vector<int> speed = DigitsDrawn(428, kWarnSpeedStrip);
    ASSERT_GE(distance.size(), 3u);
    ASSERT_GE(speed.size(), 3u);
    EXPECT_EQ(std::vector<int>(distance.begin(), distance.begin() + 3), (std::vector<int>{3, 0, 0}));
    EXPECT_EQ(std::vector<int>(speed.begin(), speed.begin() + 3), (std::vector<int>{1, 0, 5}));
}

}  // namespace
