// virtual_clock.cc - the tests' virtual clock
#include "tests/support/virtual_clock.h"

#include "platform/clock.h"

namespace {

uint64_t gVirtualNowUs = 0;  // the virtual time; written by sleeps and AdvanceUs
uint64_t gLimitUs = 0;       // no sleep goes past it (0: no limit); written by LimitUs

uint64_t VirtualNow() { return gVirtualNowUs; }
void VirtualSleepUntil(uint64_t us) {
    if (gLimitUs && us > gLimitUs) throw VirtualClock::LimitPassed{};
    if (us > gVirtualNowUs) gVirtualNowUs = us;
}

const PlatformClock kVirtualClock = {VirtualNow, VirtualSleepUntil, "Sat Dec 19 04:37:39 2026"};

}  // namespace

VirtualClock::VirtualClock(uint64_t startUs) {
    gVirtualNowUs = startUs;
    gLimitUs = 0;
    PlatformSetClock(&kVirtualClock);
}

VirtualClock::~VirtualClock() {
    gLimitUs = 0;
    PlatformSetClock(nullptr);
}

void VirtualClock::LimitUs(uint64_t us) { gLimitUs = us; }

uint64_t VirtualClock::NowUs() const { return gVirtualNowUs; }

void VirtualClock::AdvanceUs(uint64_t us) { gVirtualNowUs += us; }
