// clock-win32_test.cc - the Windows clock: the calendar line and sleeping at least as long as asked
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

TEST(WindowsClock, CalendarTimeHasTheFixedForm) {
    char text[64];
    ASSERT_TRUE(PlatformCalendarTime(text, sizeof text));
    EXPECT_TRUE(std::regex_match(text, std::regex("(Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                                                  "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                                  "[ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] [0-9]{4}")))
        << text;
    char small[10];
    EXPECT_FALSE(PlatformCalendarTime(small, sizeof small));  // does not fit: nothing half-written
    EXPECT_STREQ(small, "");
}

TEST(WindowsClock, SleepsAreNeverShort) {
    // Sleep counts whole milliseconds; the wake-up must not come before the time asked for.
    for (uint32_t ms : {1u, 7u, 20u}) {
        uint64_t start = PlatformNowUs();
        PlatformSleepMs(ms);
        EXPECT_GE(PlatformNowUs() - start, ms * 1000u) << ms;
    }
}

}  // namespace
