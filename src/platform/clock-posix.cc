// clock-posix.cc - the clock on POSIX: CLOCK_MONOTONIC, nanosleep, localtime
#include "platform/clock.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

std::atomic<const PlatformClock *> gClockOverride{nullptr};  // set by tests, null = system clock

uint64_t SystemNowUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void SystemSleepUntilUs(uint64_t us) {
    for (;;) {
        uint64_t now = SystemNowUs();
        if (now >= us) return;
        uint64_t wait = us - now;
        timespec ts;
        ts.tv_sec = static_cast<time_t>(wait / 1000000u);
        ts.tv_nsec = static_cast<long>((wait % 1000000u) * 1000u);
        nanosleep(&ts, nullptr);  // an interrupted sleep is simply resumed
    }
}

}  // namespace

uint64_t PlatformNowUs() {
    const PlatformClock *c = gClockOverride.load();
    return c ? c->now_us() : SystemNowUs();
}

uint32_t PlatformTickMs() { return static_cast<uint32_t>(PlatformNowUs() / 1000u); }

void PlatformSleepUntilUs(uint64_t us) {
    const PlatformClock *c = gClockOverride.load();
    if (c)
        c->sleep_until_us(us);
    else
        SystemSleepUntilUs(us);
}

void PlatformSleepMs(uint32_t ms) {
    if (ms == 0) return;
    PlatformSleepUntilUs(PlatformNowUs() + static_cast<uint64_t>(ms) * 1000u);
}

bool PlatformCalendarTime(char *out, size_t size) {
    if (size == 0) return false;
    out[0] = '\0';
    const PlatformClock *c = gClockOverride.load();
    if (c && c->calendar) {
        snprintf(out, size, "%s", c->calendar);
        return true;
    }
    time_t now = time(nullptr);
    tm local;
    if (localtime_r(&now, &local) == nullptr) return false;
    // "Sat Dec 19 04:37:39 2026", the day blank-padded: always 24 characters.
    return strftime(out, size, "%a %b %e %H:%M:%S %Y", &local) != 0;
}

void PlatformSetClock(const PlatformClock *clock) { gClockOverride.store(clock); }
