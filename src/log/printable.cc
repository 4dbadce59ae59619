// printable.cc - escape the bytes of vehicle text that a terminal would act on
#include "log/printable.h"

#include <cstdio>
#include <cstring>

const char *PrintableText(const uint8_t *bytes, size_t length, char *out, size_t size) {
    if (size == 0) return out;
    size_t at = 0;
    for (size_t i = 0; i < length; i++) {
        char escaped[5];
        const uint8_t b = bytes[i];
        if (b == '\\')
            snprintf(escaped, sizeof escaped, "\\\\");
        else if (IsPrintableByte(b))
            snprintf(escaped, sizeof escaped, "%c", b);
        else
            snprintf(escaped, sizeof escaped, "\\x%02X", b);
        const size_t n = strlen(escaped);
        if (at + n >= size) break;
        memcpy(out + at, escaped, n);
        at += n;
    }
    out[at] = '\0';
    return out;
}

const char *PrintableString(const char *text, size_t maxLength, char *out, size_t size) {
    return PrintableText(reinterpret_cast<const uint8_t *>(text), strnlen(text, maxLength), out, size);
}

const char *ShowableText(const char *text, size_t length, char *out, size_t size) {
    if (size == 0) return out;
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text);
    size_t at = 0;
    for (size_t i = 0; i < length; i++) {
        const uint8_t b = bytes[i];
        // A C1 control written in UTF-8 is escaped byte by byte, lead byte first.
        const bool c1Lead = b == 0xC2 && i + 1 < length && bytes[i + 1] >= 0x80 && bytes[i + 1] <= 0x9F;
        const bool control = (b < 0x20 && b != '\t') || b == 0x7F || (b >= 0x80 && b <= 0x9F) || c1Lead;
        char escaped[5];
        if (control)
            snprintf(escaped, sizeof escaped, "\\x%02X", b);
        else
            snprintf(escaped, sizeof escaped, "%c", b);
        const size_t n = strlen(escaped);
        if (at + n >= size) break;
        memcpy(out + at, escaped, n);
        at += n;
    }
    out[at] = '\0';
    return out;
}
