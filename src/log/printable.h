// printable.h - text a vehicle sent, made safe to show on the console and in the log
//
// CALIDs, VINs, ECU names and every other text an ECU sends may hold any byte.
// Shown as they are, control bytes and escape sequences would act on the
// operator's terminal and land in the log as unreadable bytes; these helpers
// show such bytes as a visible escape instead.
#pragma once

#include <cstddef>
#include <cstdint>

// Room for `length` vehicle bytes in the escaped form, terminator included:
// the longest escape ("\xNN") takes four characters.
constexpr size_t PrintableSize(size_t length) { return 4 * length + 1; }

// Writes the `length` bytes of `bytes` into `out` (`size` characters with the
// terminator): $20 to $7E as they are, a backslash as "\\", any other byte as
// "\xNN" (upper-case hex), so that the form can be read back unambiguously.
// Stops early rather than split an escape when `out` is too small. Returns `out`.
const char *PrintableText(const uint8_t *bytes, size_t length, char *out, size_t size);

// The same for a C string, up to its terminator or `maxLength` bytes.
const char *PrintableString(const char *text, size_t maxLength, char *out, size_t size);

// A byte that can be shown as it is ($20 to $7E).
inline bool IsPrintableByte(uint8_t b) { return b >= 0x20 && b <= 0x7E; }

// Text from outside kavel that is not vehicle data: a device's name or
// library path, a configuration line, the operator's words echoed back. The
// `length` bytes of `text` go into `out` (`size` characters with the
// terminator) with every control character as "\xNN": the bytes below $20
// but the tab (NUL included), DEL, the C1 controls $80 to $9F, also as UTF-8
// ($C2 $80 to $C2 $9F). The rest, backslashes and other UTF-8 letters
// included, stays as it is, so that paths and names stay readable. Stops
// early rather than split an escape. Returns `out`.
const char *ShowableText(const char *text, size_t length, char *out, size_t size);

// A C string of at most N bytes in the form of ShowableText, as a message
// argument: Log(..., "Device = %s\n", Showable<300>(name).c_str()).
template <size_t N>
struct Showable {
    explicit Showable(const char *text) { ShowableText(text, StrLen(text), buf, sizeof buf); }
    const char *c_str() const { return buf; }

  private:
    static size_t StrLen(const char *text) {
        size_t n = 0;
        while (n < N && text[n]) n++;
        return n;
    }
    char buf[PrintableSize(N)];
};
