// The scripted run's steps: each form read, anything else refused with its
// line.
#include "shell/script.h"

#include <gtest/gtest.h>

#include "shell/window_messages.h"

namespace {

TEST(ScriptTest, ReadsEveryStep) {
    const char* text =
        "# start\n"
        "wait 3000\n"
        "touch 400 240   # the middle\n"
        "drag 10 20 110 20\n"
        "key escape\n"
        "key 65\n"
        "type 한빛\n"
        "event 94\n"
        "command 1001 서울\n"
        "screenshot out/map.png\n"
        "expect-chapter 16\n"
        "expect-pixel 5 6 FF8000\n"
        "expect-shown 1\n"
        "close\n"
        "expect-gps 127.0015 37.516 12\n"
        "expect-gps -0.5 -37.25\n"
        "wait-gps 127.0 37.5 5\n"
        "expect-window 400 480\n"
        "wait-speech 1\n"
        "note 2 the name search\n"
        "expect-sound 1 2\n"
        "expect-sound 0 1 53884 18000\n"
        "expect-sound-levels 1500 7\n"
        "expect-reached 18\n"
        "settle-traffic 5\n"
        "quit\n";
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(ParseScript(text, steps, &error)) << error;
    ASSERT_EQ(steps.size(), 25u);
    EXPECT_EQ(steps[0].kind, ScriptStep::kWait);
    EXPECT_EQ(steps[0].a, 3000);
    EXPECT_EQ(steps[0].line, 2);
    EXPECT_EQ(steps[1].kind, ScriptStep::kTouch);
    // The drag line gives four numbers, yet field e holds 300, so the parser fills e itself.
    EXPECT_EQ(steps[2].e, 300);
    // A key given by name is stored as its key code, while a number such as 65 is kept as it
    // stands.
    EXPECT_EQ(steps[3].a, static_cast<int32_t>(kVkEscape));
    EXPECT_EQ(steps[4].a, 65);
    EXPECT_EQ(steps[5].text, "한빛");
    EXPECT_EQ(steps[7].a, 1001);
    EXPECT_EQ(steps[7].text, "서울");
    EXPECT_EQ(steps[8].text, "out/map.png");
    // The colour is read as bare hex digits, and d becomes 8 though the line has no fourth value.
    EXPECT_EQ(steps[10].c, 0xFF8000);
    EXPECT_EQ(steps[10].d, 8);
    EXPECT_EQ(steps[13].kind, ScriptStep::kExpectGps);
    // Degrees are scaled by a million, so 127.0015 gives 127001500. Negative degrees are kept with
    // their sign, and an omitted third value becomes 2, as step 14 shows.
    EXPECT_EQ(steps[13].a, 127001500);   // millionths of a degree
    EXPECT_EQ(steps[13].b, 37516000);
    EXPECT_EQ(steps[13].c, 12);
    EXPECT_EQ(steps[14].a, -500000);
    EXPECT_EQ(steps[14].b, -37250000);
    EXPECT_EQ(steps[14].c, 2);
    EXPECT_EQ(steps[15].kind, ScriptStep::kWaitGps);
    EXPECT_EQ(steps[15].a, 127000000);
    EXPECT_EQ(steps[15].c, 5);
    EXPECT_EQ(steps[16].kind, ScriptStep::kExpectWindow);
    EXPECT_EQ(steps[16].a, 400);
    EXPECT_EQ(steps[16].b, 480);
    EXPECT_EQ(steps[17].kind, ScriptStep::kWaitSpeech);
    EXPECT_EQ(steps[17].a, 1);
    EXPECT_EQ(steps[18].kind, ScriptStep::kNote);
    // A note's text is the rest of the line, the leading number included.
    EXPECT_EQ(steps[18].text, "2 the name search");
    EXPECT_EQ(steps[19].kind, ScriptStep::kExpectSound);
    EXPECT_EQ(steps[19].a, 1);
    EXPECT_EQ(steps[19].b, 2);
    EXPECT_EQ(steps[19].c, -1);   // volume and peak not checked
    EXPECT_EQ(steps[19].d, -1);
    EXPECT_EQ(steps[20].c, 53884);
    EXPECT_EQ(steps[20].d, 18000);
    EXPECT_EQ(steps[21].kind, ScriptStep::kExpectSoundLevels);
    EXPECT_EQ(steps[21].a, 1500);
    EXPECT_EQ(steps[21].b, 7);
    EXPECT_EQ(steps[22].kind, ScriptStep::kExpectReached);
    EXPECT_EQ(steps[22].a, 18);
    EXPECT_EQ(steps[23].kind, ScriptStep::kSettleTraffic);
    EXPECT_EQ(steps[23].a, 5);
    EXPECT_EQ(steps[24].kind, ScriptStep::kQuit);
}

TEST(ScriptTest, RefusesWhatItDoesNotKnow) {
    // Longitudes beyond 180, latitudes beyond 90, NaN, negative counts, a sign or 0x before the
    // hex colour, "expect-sound 2 1", a third sound value of 70000 and a level count of 16 are all
    // refused. Their neighbours in the first test are accepted.
    for (const char* text : {"tap 1 2", "touch 1", "wait -5", "wait 1x", "key nosuchkey", "expect-pixel 1 2 XYZ",
                             "expect-pixel 1 2 -0F0F5", "expect-pixel 1 2 0x0F0F", "expect-pixel 1 2 +FFFFF",
                             "screenshot", "event", "expect-gps 127", "expect-gps 181 37", "expect-gps 127 91",
                             "expect-gps 127 37 -1", "expect-gps nan 37", "wait-gps 127", "expect-window 400",
                             "wait-speech", "wait-speech -1", "settle-traffic", "settle-traffic -2", "note",
                             "expect-sound 2 1", "expect-sound 1", "expect-sound 1 -1", "expect-sound 1 1 70000",
                             "expect-sound-levels 1000", "expect-sound-levels 1000 16", "expect-reached"}) {
        SCOPED_TRACE(text);
        std::vector<ScriptStep> steps;
        std::string error;
        EXPECT_FALSE(ParseScript(std::string("wait 1\n") + text, steps, &error));
        EXPECT_NE(error.find("line 2"), std::string::npos);
    }
}

}  // namespace
