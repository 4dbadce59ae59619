// clock-posix.cc - the clock on POSIX: CLOCK_MONOTONIC, nanosleep, localtime
#include <cstdio>
#include <ctime>

#include "platform/native.h"

uint64_t NativeNowUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void NativeSleepUntilUs(uint64_t us) {
    for (;;) {
        uint64_t now = NativeNowUs();
        if (now >= us) return;
        uint64_t wait = us - now;
        timespec ts;
        ts.tv_sec = static_cast<time_t>(wait / 1000000u);
        ts.tv_nsec = static_cast<long>((wait % 1000000u) * 1000u);
        nanosleep(&ts, nullptr);  // an interrupted sleep is simply resumed
    }
}

bool NativeCalendarTime(char *out, size_t size) {
    time_t now = time(nullptr);
    tm local;
    if (localtime_r(&now, &local) == nullptr) return false;
    // "Sat Dec 19 04:37:39 2026", the day blank-padded: always 24 characters.
    return strftime(out, size, "%a %b %e %H:%M:%S %Y", &local) != 0;
}
