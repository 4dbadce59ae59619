/*
 * Checks that sleeps under a VirtualClock move time at once, stop at its limit and run scheduled
 * events, and that the system clock advances by a real sleep. Each virtual test builds its clock
 * first, because the constructor installs it and sets the start time from which the expected
 * values follow. The Platform calls then read that clock until the object goes at the end of the
 * test.
 */
#include "tests/support/virtual_clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/clock.h"

TEST(VirtualClock, SleepsAdvanceTimeInstantly) {
    VirtualClock clock(5000000);
    EXPECT_EQ(PlatformTickMs(), 5000u);
    PlatformSleepMs(1500);
    EXPECT_EQ(PlatformNowUs(), 6500000u);
    PlatformSleepUntilUs(6000000);  // already past: no change
    EXPECT_EQ(PlatformNowUs(), 6500000u);
    char text[32];
    ASSERT_TRUE(PlatformCalendarTime(text, sizeof text));
    EXPECT_STREQ(text, "Sat Dec 19 04:37:39 2026");
}

// A run that would never end meets the limit instead.
TEST(VirtualClock, ASleepPastTheLimitThrows) {
    VirtualClock clock(1000000);
    clock.LimitUs(3000000);
    PlatformSleepMs(2000);  // up to the limit itself
    EXPECT_EQ(PlatformNowUs(), 3000000u);
    // The throw comes before time is moved, so the clock still reads 3000000 afterwards.
    EXPECT_THROW(PlatformSleepMs(1), VirtualClock::LimitPassed);
    EXPECT_EQ(PlatformNowUs(), 3000000u);
    clock.LimitUs(0);
    PlatformSleepMs(1);
    EXPECT_EQ(PlatformNowUs(), 3001000u);
}

TEST(SystemClock, IsMonotonic) {
    uint64_t a = PlatformNowUs();
    PlatformSleepMs(2);
    EXPECT_GE(PlatformNowUs() - a, 2000u);
    char text[32];
    ASSERT_TRUE(PlatformCalendarTime(text, sizeof text));
    EXPECT_EQ(strlen(text), 24u);
}

TEST(VirtualClock, EventsRunWhenTimeReachesThem) {
    VirtualClock clock(5000000);
    std::string ran;
    clock.At(7000, [&ran] { ran += "b"; });
    clock.At(6000, [&ran] { ran += "a"; });
    clock.At(4000, [&ran] { ran += "0"; });  // already past: at once
    EXPECT_EQ(ran, "0");
    // 5000 + 999 ms is 5999, one tick short of the event at 6000.
    PlatformSleepMs(999);
    EXPECT_EQ(ran, "0");
    PlatformSleepMs(1);
    EXPECT_EQ(ran, "0a");
    clock.AdvanceMs(5000);
    EXPECT_EQ(ran, "0ab");
}
