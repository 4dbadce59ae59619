// clock-win32.cc - the clock on Windows: the performance counter, Sleep, the local time
#include <windows.h>

#include <cstdio>

#include "platform/native.h"

uint64_t NativeNowUs() {
    // The performance counter is monotonic and never wraps in practice; its
    // frequency is fixed at boot.
    static const uint64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<uint64_t>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    uint64_t ticks = static_cast<uint64_t>(now.QuadPart);
    // Seconds and remainder apart, so that ticks * 1000000 cannot overflow.
    return ticks / frequency * 1000000u + ticks % frequency * 1000000u / frequency;
}

void NativeSleepUntilUs(uint64_t us) {
    for (;;) {
        uint64_t now = NativeNowUs();
        if (now >= us) return;
        uint64_t waitMs = (us - now + 999u) / 1000u;  // Sleep counts whole milliseconds: round up
        Sleep(waitMs > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<DWORD>(waitMs));
    }
}

bool NativeCalendarTime(char *out, size_t size) {
    static const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    SYSTEMTIME t;
    GetLocalTime(&t);
    if (t.wDayOfWeek > 6 || t.wMonth < 1 || t.wMonth > 12) return false;
    // "Sat Dec 19 04:37:39 2026", the day blank-padded: always 24 characters.
    int n = snprintf(out, size, "%s %s %2u %02u:%02u:%02u %u", kDays[t.wDayOfWeek], kMonths[t.wMonth - 1],
                     t.wDay, t.wHour, t.wMinute, t.wSecond, t.wYear);
    return n > 0 && static_cast<size_t>(n) < size;
}
