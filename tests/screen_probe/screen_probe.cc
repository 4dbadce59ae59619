// screen_probe.cc - the monitors' screen primitives and key reads on a real terminal or console
//
// Run by the tests on a pseudo-terminal (tests/e2e/screen_pty_test.cc) and
// by the Windows smoke test in a terminal under Wine, which read the screen
// back and type keys. It draws a small monitor layout, writes fields in place
// and in colour, reports the cursor, then prints the codes of each key typed
// ("KEY E0 49" for Page Up) until q, or until no key came for 30 seconds.
#include <cstdio>

#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace {

const ScreenText kLayout[] = {
    {"kavel screen probe", 1, 0},
    {"Idle Timer:", 1, 2},
    {"Speed Timer:", 1, 3},
    {"ECU ID:", 1, 4},
    {"Test Status:", 1, 5},
    {"XXXXXXXXXXXX", 30, 2},
    {"overwritten", 30, 2},  // over the item before: "overwrittenX"
    {"", 0, 7},              // leaves the cursor below the layout
};

const ScreenField kFields[] = {
    {14, 2, 5},  // 0: a timer
    {14, 3, 2},  // 1: too narrow for its value
    {14, 4, 7},  // 2: an ECU id
    {14, 5, 7},  // 3: the test status
};
constexpr int kFieldCount = sizeof kFields / sizeof kFields[0];

constexpr uint32_t kKeyWaitMs = 30000;

void Say(const char *text) { ConsoleWrite(text); }

}  // namespace

int main() {
    ClearScreenAndDrawText(kLayout, sizeof kLayout / sizeof kLayout[0]);
    PrintDecField(kFields, kFieldCount, 0, 12345);
    PrintDecField(kFields, kFieldCount, 0, 30);  // the shorter value blanks the rest
    PrintDecField(kFields, kFieldCount, 1, 1234);
    PrintHexField(kFields, kFieldCount, 2, 0x7E8);
    SetTextColour(COLOUR_HIGHLIGHT);
    PrintTextField(kFields, kFieldCount, 3, "FAILURE");
    SetTextColour(COLOUR_DEFAULT);
    PrintDecField(kFields, kFieldCount, kFieldCount, 999);  // not a field: nothing
    PrintDecField(kFields, kFieldCount, -1, 999);
    int x = 0, y = 0;
    const bool known = GetCursorPosition(&x, &y);
    const ScreenText disabled[] = {{"Disabled", 30, 4}};
    SetTextColour(COLOUR_DISABLED);
    DrawTextItems(disabled, 1);
    SetTextColour(COLOUR_DEFAULT);
    SetCursorPosition(x, y);

    char line[64];
    if (known)
        snprintf(line, sizeof line, "CURSOR %d,%d\n", x, y);
    else
        snprintf(line, sizeof line, "CURSOR unknown\n");
    Say(line);
    Say("READY\n");
    for (;;) {
        const uint32_t until = PlatformTickMs() + kKeyWaitMs;
        while (!KeyWaiting() && static_cast<int32_t>(until - PlatformTickMs()) > 0) PlatformSleepMs(10);
        if (!KeyWaiting()) {
            Say("NO KEY\n");
            ConsoleRestore();
            return 1;
        }
        const int first = ReadKeyCode();
        if (first == KEY_NONE) break;
        if (IsExtendedKeyPrefix(first))
            snprintf(line, sizeof line, "KEY %02X %02X\n", first, ReadKeyCode() & 0xFF);
        else
            snprintf(line, sizeof line, "KEY %02X\n", first);
        Say(line);
        if (first == 'q') break;
    }
    Say("DONE\n");
    ConsoleRestore();
    return 0;
}
