// clock.cc - the clock's test replacement in front of the system's clock
#include "platform/clock.h"

#include <atomic>
#include <cstdio>

#include "platform/native.h"

namespace {

std::atomic<const PlatformClock *> gClockOverride{nullptr};  // set by tests, null = system clock

}  // namespace

uint64_t PlatformNowUs() {
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // installs a clock in between.
    const PlatformClock *c = gClockOverride.load();
    return c ? c->now_us() : NativeNowUs();
}

uint32_t PlatformTickMs() { return static_cast<uint32_t>(PlatformNowUs() / 1000u); }

void PlatformSleepUntilUs(uint64_t us) {
    const PlatformClock *c = gClockOverride.load();
    if (c)
        c->sleep_until_us(us);
    else
        NativeSleepUntilUs(us);
}

void PlatformSleepMs(uint32_t ms) {
    if (ms == 0) return;
    // Widened before multiplying: from 4294968 ms on, the product no longer fits in 32 bits.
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
    if (NativeCalendarTime(out, size)) return true;
    // A failed native call can leave cut-off text behind, as snprintf does when the buffer is too
    // small, so the buffer is emptied again.
    out[0] = '\0';
    return false;
}

void PlatformSetClock(const PlatformClock *clock) { gClockOverride.store(clock); }
