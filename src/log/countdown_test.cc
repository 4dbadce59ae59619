// countdown_test.cc - the self-overwriting countdown lines: what the screen shows, what the log does not
#include "log/countdown.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "tests/support/log_fixture.h"

namespace {

std::string Line(const std::string &what, int seconds) {
    return "INFORMATION: " + what + " Time Remaining = " + std::to_string(seconds) + " sec  \r";
}
// What Clear writes after a line of `width` characters.
std::string Blank(size_t width) { return "\r" + std::string(width, ' ') + "\r"; }

// Mandated waits. Columns: the wait in ms; the seconds shown, in order
// (empty: no line at all).
struct WaitCase {
    uint32_t ms;
    std::vector<int> shown;
} const kWaitCases[] = {
    {5000, {5, 4, 3, 2, 1}},  // the K-line rest
    {2000, {2, 1}},           // the code clear
    {2400, {3, 2, 1}},        // rounded up: 3 for the first 0.4 s
    {4001, {5, 4, 3, 2, 1}},
    {1999, {}},               // short waits show nothing
    {0, {}},
};

TEST_F(LogTest, AWaitCountsDownOnOneLineOfTheScreenOnly) {
    for (const WaitCase &c : kWaitCases) {
        SCOPED_TRACE(c.ms);
        console_.ClearScreen();
        const uint32_t start = PlatformTickMs();
        SleepWithCountdown(c.ms, "%s K-line rest", "ISO9141");
        EXPECT_EQ(PlatformTickMs() - start, c.ms);  // exactly the wait, however it is cut up
        std::string expected;
        for (int seconds : c.shown) expected += Line("ISO9141 K-line rest", seconds);
        if (!c.shown.empty()) expected += Blank(Line("ISO9141 K-line rest", 5).size() - 1);
        EXPECT_EQ(console_.Screen(), expected);
    }
    EXPECT_EQ(LogText(), "");
}

// A system's sleeps come back late: the count still steps once a second,
// never skips a number and never shows 0.
uint64_t gLateNowUs = 0;
uint64_t LateNow() { return gLateNowUs; }
void LateSleepUntil(uint64_t us) {
    if (us > gLateNowUs) gLateNowUs = us + 7300;  // 7.3 ms late every time
}
const PlatformClock kLateClock = {LateNow, LateSleepUntil, nullptr};

TEST_F(LogTest, LateSleepsStillCountDownEverySecond) {
    gLateNowUs = 5000000;
    PlatformSetClock(&kLateClock);
    SleepWithCountdown(5000, "ISO14230 K-line rest");
    const uint64_t end = gLateNowUs;
    PlatformSetClock(nullptr);
    EXPECT_GE(end - 5000000, 5000000u);
    std::string expected;
    for (int seconds = 5; seconds >= 1; seconds--) expected += Line("ISO14230 K-line rest", seconds);
    EXPECT_EQ(console_.Screen(), expected + Blank(Line("ISO14230 K-line rest", 5).size() - 1));
}

// While a monitor owns the screen (Log's echo off), a wait shows nothing.
TEST_F(LogTest, AWaitWhileTheScreenEchoIsOffShowsNothing) {
    gScreenEchoOff = 1;
    const uint32_t start = PlatformTickMs();
    SleepWithCountdown(5000, "Pause before section %d", 6);
    EXPECT_EQ(PlatformTickMs() - start, 5000u);
    EXPECT_EQ(console_.Screen(), "");
}

// The line of a loop that works meanwhile (the burst test, the idle wait):
// rewritten at most once a second, the first time at once, also with the
// echo off; a shorter text blanks the rest of a longer one.
TEST_F(LogTest, ACountdownLineIsRewrittenAtMostOnceASecond) {
    gScreenEchoOff = 1;
    {
        CountdownLine line;
        EXPECT_TRUE(line.Update("INFORMATION: Idle Time Remaining = %d sec  ", 15));
        clock_.AdvanceMs(999);
        EXPECT_FALSE(line.Update("INFORMATION: Idle Time Remaining = %d sec  ", 14));
        clock_.AdvanceMs(1);
        EXPECT_TRUE(line.Update("INFORMATION: Idle Time Remaining = %d sec  ", 14));
        line.Show("INFORMATION: Idle %d  ", 9);  // Show writes at once
    }  // gone: the line is blanked
    const std::string first = "INFORMATION: Idle Time Remaining = 15 sec  ";
    EXPECT_EQ(console_.Screen(), first + "\r" + "INFORMATION: Idle Time Remaining = 14 sec  \r" +
                                     "INFORMATION: Idle 9  " + std::string(first.size() - 21, ' ') + "\r" +
                                     Blank(first.size()));
    EXPECT_EQ(LogText(), "");
}

// Finish leaves the last text standing and moves on to the next line.
TEST_F(LogTest, AFinishedCountdownLineStays) {
    {
        CountdownLine line;
        line.Show("INFORMATION:  Burst Time Remaining = %d sec  ", 0);
        line.Finish();
    }
    EXPECT_EQ(console_.Screen(), "INFORMATION:  Burst Time Remaining = 0 sec  \r\n");
}

}  // namespace
