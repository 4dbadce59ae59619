// printable.cc - escape the bytes of vehicle and outside text that a terminal would act on
#include "log/printable.h"

#include <cstdio>
#include <cstring>

namespace {

// How one byte is shown.
enum Shown { AS_IS, ESCAPED, BACKSLASH };

// Writes the `length` bytes into `out` (`size` characters with the
// terminator), each as `how` says, stopping rather than split an escape.
template <typename How>
const char *Escape(const uint8_t *bytes, size_t length, char *out, size_t size, How how) {
    if (size == 0) return out;
    size_t at = 0;
    for (size_t i = 0; i < length; i++) {
        char escaped[5];
        switch (how(bytes, length, i)) {
        case AS_IS: snprintf(escaped, sizeof escaped, "%c", bytes[i]); break;
        case ESCAPED: snprintf(escaped, sizeof escaped, "\\x%02X", bytes[i]); break;
        case BACKSLASH: snprintf(escaped, sizeof escaped, "\\\\"); break;
        }
        const size_t n = strlen(escaped);
        if (at + n >= size) break;
        memcpy(out + at, escaped, n);
        at += n;
    }
    out[at] = '\0';
    return out;
}

}  // namespace

const char *PrintableText(const uint8_t *bytes, size_t length, char *out, size_t size) {
    return Escape(bytes, length, out, size, [](const uint8_t *b, size_t, size_t i) {
        return b[i] == '\\' ? BACKSLASH : IsPrintableByte(b[i]) ? AS_IS : ESCAPED;
    });
}

const char *PrintableString(const char *text, size_t maxLength, char *out, size_t size) {
    return PrintableText(reinterpret_cast<const uint8_t *>(text), strnlen(text, maxLength), out, size);
}

const char *ShowableText(const char *text, size_t length, char *out, size_t size) {
    return Escape(reinterpret_cast<const uint8_t *>(text), length, out, size, [](const uint8_t *b, size_t n, size_t i) {
        // A C1 control written in UTF-8 is escaped byte by byte, lead byte first.
        const bool c1Lead = b[i] == 0xC2 && i + 1 < n && b[i + 1] >= 0x80 && b[i + 1] <= 0x9F;
        const bool control = (b[i] < 0x20 && b[i] != '\t') || b[i] == 0x7F || (b[i] >= 0x80 && b[i] <= 0x9F) || c1Lead;
        return control ? ESCAPED : AS_IS;
    });
}
