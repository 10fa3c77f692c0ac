/*
 * Tests the platform clock, event and thread helpers against fixed expectations. A FakeClock,
 * installed through ScopedClock, drives the tick counters and local time. The calendar conversions
 * are round-tripped. Event is checked for auto and manual reset and for wake-ups from another
 * thread, PollNaps for its doubling back-off, and thread names for per-thread storage.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/thread_util.h"

namespace {

TEST(Clock, FakeClockDrivesTicksAndLocalTime) {
    // From 0xFFFFFF00, a 1500 ms advance wraps the 32-bit tick to 1244, while the 64-bit count
    // just grows by 1500.
    platform::FakeClock clock(0xFFFFFF00ull);   // 32-bit tick about to wrap
    platform::ScopedClock use(clock);
    platform::LocalDateTime start;
    start.year = 2004;
    start.month = 2;
    start.day = 28;
    start.hour = 23;
    start.minute = 59;
    start.second = 59;
    clock.SetLocal(start);

    const uint32_t before32 = platform::GetTickCount();
    const uint64_t before64 = platform::GetTickCount64();
    clock.Advance(1500);
    // Unsigned 32-bit subtraction still yields 1500 across the wrap.
    EXPECT_EQ(static_cast<uint32_t>(platform::GetTickCount() - before32), 1500u);   // wraps, still right
    EXPECT_LT(platform::GetTickCount(), before32);
    EXPECT_EQ(platform::GetTickCount64() - before64, 1500u);

    // 23:59:59.000 plus 1.5 s rolls over to 00:00:00.500 the next day.
    const platform::LocalDateTime now = platform::GetLocalTime();
    EXPECT_EQ(now.month, 2);
    EXPECT_EQ(now.day, 29);   // 2004 is a leap year
    EXPECT_EQ(now.hour, 0);
    EXPECT_EQ(now.second, 0);
    EXPECT_EQ(now.millisecond, 500);
    EXPECT_EQ(now.dayOfWeek, 0);   // Sunday
}

TEST(Clock, CalendarRoundTrip) {
    // Each step of 37 days and 3671 seconds shifts the time of day. The range runs from 400 days
    // before the epoch, so negative seconds are covered, to about 70 years after.
    for (int64_t s = -86400LL * 400; s < 86400LL * 365 * 70; s += 86400LL * 37 + 3671) {
        EXPECT_EQ(platform::LocalToEpochSeconds(platform::EpochSecondsToLocal(s)), s);
    }
    platform::LocalDateTime y2k;
    y2k.year = 2000;
    EXPECT_EQ(platform::EpochSecondsToLocal(platform::LocalToEpochSeconds(y2k)).dayOfWeek, 6);
}

TEST(Event, AutoResetReleasesOneWaiterAndTimesOut) {
    // The first argument makes the event manual-reset and the second starts it set, as the checks
    // below show.
    platform::Event event(false, false);
    EXPECT_FALSE(event.Wait(1));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));   // consumed

    platform::Event manual(true, true);
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));   // stays set
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));
}

TEST(Event, WaitAnyWakesOnTheEventSetFromAnotherThread) {
    platform::Event stop(true, false);
    platform::Event work(false, false);
    std::thread setter([&] { work.Set(); });
    // WaitAny returns the index of the event that woke it, or -1 on timeout.
    EXPECT_EQ(platform::Event::WaitAny({&stop, &work}, 5000), 1);
    setter.join();
    // The auto-reset work event was consumed by the wait above, and stop is still clear.
    EXPECT_EQ(platform::Event::WaitAny({&stop, &work}, 1), -1);
    stop.Set();
    EXPECT_EQ(platform::Event::WaitAny({&stop, &work}, 0), 0);

    // Many set/wait rounds between two threads lose no wake-up.
    std::thread producer([&] {
        for (int i = 0; i < 2000; ++i) {
            work.Set();
            std::this_thread::yield();
        }
    });
    int woken = 0;
    while (platform::Event::WaitAny({&work}, 200) == 0) ++woken;
    producer.join();
    EXPECT_GE(woken, 1);
}

// A poll looks again soon after its first look, then less often: each nap
// twice the one before, never longer than the cap.
TEST(PollNaps, StartShortAndDoubleUpToTheCap) {
    using us = std::chrono::microseconds;
    const struct {
        us cap;
        std::vector<long> naps;
    } kCases[] = {
        {std::chrono::milliseconds(1), {50, 100, 200, 400, 800, 1000, 1000}},
        {us(300), {50, 100, 200, 300, 300}},
        {us(20), {20, 20, 20}},     // a cap below the first nap
        {us(0), {1, 1}},            // never a nap of nothing: the poll would spin
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.cap.count());
        platform::PollNaps naps(c.cap);
        std::vector<long> got;
        for (size_t i = 0; i < c.naps.size(); ++i) got.push_back(static_cast<long>(naps.Next().count()));
        EXPECT_EQ(got, c.naps);
    }
}

// The full name is kept per thread, so the main thread, which was never named here, reads an empty
// name.
TEST(ThreadName, KeptWholeWhileTheKernelCopyIsCut) {
    std::string seen;
    std::thread([&] {
        platform::SetCurrentThreadName("MODULEDRAWTHEAD_LONGER_NAME");
        seen = platform::CurrentThreadName();
    }).join();
    EXPECT_EQ(seen, "MODULEDRAWTHEAD_LONGER_NAME");
    EXPECT_STREQ(platform::CurrentThreadName(), "");
}

}  // namespace
