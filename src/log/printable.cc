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
