// keyboard.cc - the key test, the key read without echo, and the monitors' polling between passes
#include "console/keyboard.h"

#include "platform/clock.h"
#include "platform/console.h"

bool KeyWaiting() { return ConsoleKeyPending() != 0; }

int ReadKeyCode() {
    int code = ConsoleReadKey();
    return code < 0 ? KEY_NONE : code;
}

int ReadKey() {
    int code = ReadKeyCode();
    if (code == KEY_NONE || !IsExtendedKeyPrefix(code)) return code;
    int second = ReadKeyCode();
    return second == KEY_NONE ? KEY_NONE : KEY_EXTENDED | second;
}

int PollKeyUntil(uint32_t untilTickMs) {
    for (;;) {
        if (KeyWaiting()) return ReadKey();
        // Ticks wrap: what is left is taken as a signed difference.
        int32_t left = static_cast<int32_t>(untilTickMs - PlatformTickMs());
        if (left <= 0) return KEY_NONE;
        PlatformSleepMs(left < static_cast<int32_t>(KEY_POLL_MS) ? static_cast<uint32_t>(left) : KEY_POLL_MS);
    }
}
