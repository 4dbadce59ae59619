// virtual_clock.h - a clock for tests on which sleeps and time-outs pass instantly
#pragma once

#include <cstdint>
#include <functional>

// Installs the virtual clock at `startUs` for as long as the object lives; every
// PlatformSleepMs / PlatformSleepUntilUs then moves virtual time forward at once.
// The calendar text of the log header is fixed ("Sat Dec 19 04:37:39 2026").
// Events scheduled with At run once, in time order, on the thread that moves
// virtual time past them (a test changes the simulated vehicle at a given
// moment of a monitor's run this way); those left when the clock goes are
// dropped.
class VirtualClock {
  public:
    // Thrown by a sleep that would pass the limit (LimitUs).
    struct LimitPassed {};

    explicit VirtualClock(uint64_t startUs = 1000000000u);
    ~VirtualClock();
    VirtualClock(const VirtualClock &) = delete;
    VirtualClock &operator=(const VirtualClock &) = delete;

    uint64_t NowUs() const;
    void AdvanceUs(uint64_t us);
    void AdvanceMs(uint64_t ms) { AdvanceUs(ms * 1000u); }
    // From now on a sleep that would go past `us` (virtual time) throws
    // LimitPassed instead, so that a run that would never end ends the
    // test; 0 removes the limit. The clock's destruction removes it too.
    void LimitUs(uint64_t us);

    // Runs `event` as soon as the millisecond tick reaches `tickMs` (at once
    // when it has).
    void At(uint32_t tickMs, std::function<void()> event);
};
