// virtual_clock.cc - the tests' virtual clock
#include "tests/support/virtual_clock.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace {

uint64_t gVirtualNowUs = 0;  // the virtual time; written by sleeps and AdvanceUs
uint64_t gLimitUs = 0;       // no sleep goes past it (0: no limit); written by LimitUs

struct ClockEvent {
    uint64_t Us;
    std::function<void()> Run;
};
std::mutex gEventMutex;                // guards gEvents (a Ctrl-C thread may sleep too)
std::vector<ClockEvent> gEvents;       // in time order; written by At, run by RunDueEvents

// Runs the events whose time has come, one at a time and without the lock,
// so that an event may sleep or schedule another.
void RunDueEvents() {
    for (;;) {
        std::function<void()> run;
        {
            std::lock_guard<std::mutex> lock(gEventMutex);
            if (gEvents.empty() || gEvents.front().Us > gVirtualNowUs) return;
            run = std::move(gEvents.front().Run);
            gEvents.erase(gEvents.begin());
        }
        if (run) run();
    }
}

uint64_t VirtualNow() { return gVirtualNowUs; }
void VirtualSleepUntil(uint64_t us) {
    if (gLimitUs && us > gLimitUs) throw VirtualClock::LimitPassed{};
    if (us > gVirtualNowUs) gVirtualNowUs = us;
    RunDueEvents();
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
    std::lock_guard<std::mutex> lock(gEventMutex);
    gEvents.clear();
}

void VirtualClock::LimitUs(uint64_t us) { gLimitUs = us; }

uint64_t VirtualClock::NowUs() const { return gVirtualNowUs; }

void VirtualClock::AdvanceUs(uint64_t us) {
    gVirtualNowUs += us;
    RunDueEvents();
}

void VirtualClock::At(uint32_t tickMs, std::function<void()> event) {
    {
        std::lock_guard<std::mutex> lock(gEventMutex);
        const uint64_t us = static_cast<uint64_t>(tickMs) * 1000u;
        auto at = std::upper_bound(gEvents.begin(), gEvents.end(), us,
                                   [](uint64_t t, const ClockEvent &e) { return t < e.Us; });
        gEvents.insert(at, ClockEvent{us, std::move(event)});
    }
    RunDueEvents();
}
