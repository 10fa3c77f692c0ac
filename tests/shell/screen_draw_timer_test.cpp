// The time from a chapter event to the new screen's first full draw.
#include <gtest/gtest.h>

#include "shell/screen_draw_timer.h"

namespace {

TEST(ScreenDrawTimer, TimesTheSwitchToTheFirstFullCover) {
    ScreenDrawTimer timer(800, 480);
    // Drawn whole during the event itself.
    EXPECT_FALSE(timer.EventStarts(16, 1000));
    EXPECT_FALSE(timer.Presented(0, 0, 800, 480, 1700));
    auto drawn = timer.EventEnds(6, "ChapterMainMenu", false);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->id, 6);
    EXPECT_EQ(drawn->className, "ChapterMainMenu");
    EXPECT_EQ(drawn->drawUs, 700u);
    EXPECT_TRUE(drawn->full);

    // In parts after the event: the board, then the map beside it.
    EXPECT_FALSE(timer.EventStarts(6, 5000));
    EXPECT_FALSE(timer.EventEnds(16, "ChapterDrive", false));
    EXPECT_FALSE(timer.Presented(0, 0, 800, 60, 5200));
    EXPECT_FALSE(timer.Presented(0, 60, 800, 400, 5400));
    drawn = timer.Presented(0, 400, 800, 480, 6000);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->drawUs, 1000u);
    EXPECT_FALSE(timer.Presented(0, 0, 800, 480, 7000));   // measured once

    // An event that leaves the screen as it is measures nothing.
    EXPECT_FALSE(timer.EventStarts(16, 8000));
    EXPECT_FALSE(timer.Presented(0, 0, 800, 480, 8100));
    EXPECT_FALSE(timer.EventEnds(16, "ChapterDrive", false));

    // A popup-sized screen never covers the client: the next event ends it
    // at its last part, not full.
    EXPECT_FALSE(timer.EventStarts(16, 9000));
    EXPECT_FALSE(timer.EventEnds(399, "PlaceholderChapter", true));
    EXPECT_FALSE(timer.Presented(100, 100, 700, 380, 9300));
    drawn = timer.EventStarts(399, 12000);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->drawUs, 300u);
    EXPECT_FALSE(drawn->full);
    EXPECT_TRUE(drawn->placeholder);

    // A screen that presents nothing (the hidden map) at the run's end.
    EXPECT_FALSE(timer.EventEnds(4, "ChapterHideDrive", false));
    drawn = timer.Flush();
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->drawUs, 0u);
    EXPECT_FALSE(timer.Flush());
}

}  // namespace
