// clock.h - the clock: millisecond tick, microseconds, sleeping, calendar time
//
// All of kavel takes time through these functions. Tests install a virtual clock
// (PlatformSetClock) on which sleeps advance time instantly, so that whole test
// sections run in milliseconds and deterministically.
#pragma once

#include <cstddef>
#include <cstdint>

// Microseconds, monotonic, arbitrary origin. Never fails, never blocks.
uint64_t PlatformNowUs();

// The system millisecond tick: PlatformNowUs() / 1000 truncated to 32 bits, so it
// wraps like a GetTickCount tick; differences of two ticks are taken unsigned.
uint32_t PlatformTickMs();

// Blocks the calling thread for `ms` milliseconds (0 returns at once).
void PlatformSleepMs(uint32_t ms);

// Blocks until PlatformNowUs() >= `us` (returns at once when already past).
void PlatformSleepUntilUs(uint64_t us);

// The local calendar time in the 24-character form "Sat Dec 19 04:37:39 2026"
// (no newline) into `out`; returns false, with `out` empty, when the time is unknown.
bool PlatformCalendarTime(char *out, size_t size);

// A replacement clock. Both functions must be set. The virtual clock of the tests
// implements sleep_until_us by moving its time forward.
struct PlatformClock {
    uint64_t (*now_us)();
    void (*sleep_until_us)(uint64_t us);
    // Calendar text to report instead of the real one; null = the real calendar.
    const char *calendar;
};

// Installs `clock` for every later time call; null restores the system clock.
// The record must outlive its installation.
void PlatformSetClock(const PlatformClock *clock);
