// markup.cc - log text made safe for XML and HTML
#include "results/markup.h"

#include <cstdio>

namespace {

// The length of the UTF-8 sequence that starts at `at`, 0 when it is not one.
size_t Utf8Length(const std::string &s, size_t at) {
    // The cast matters where char is signed: a byte above 0x7F would be negative and pass the
    // ASCII test below. The caller keeps `at` inside the string.
    const unsigned char c = static_cast<unsigned char>(s[at]);
    size_t n;
    unsigned long min;
    unsigned long cp;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) { n = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { n = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    // A sequence cut off by the end of the text is refused before the loop could read past it.
    if (at + n > s.size()) return 0;
    for (size_t i = 1; i < n; i++) {
        const unsigned char d = static_cast<unsigned char>(s[at + i]);
        if ((d & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = cp << 6 | (d & 0x3F);
    }
    // Overlong forms, surrogates, beyond U+10FFFF and the C1 controls are refused.
    if (cp < min || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF || (cp >= 0x80 && cp <= 0x9F)) return 0;
    if (cp == 0xFFFE || cp == 0xFFFF) return 0;
    return n;
}

}  // namespace

std::string Markup(const std::string &text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // No step in the loop header: each branch moves `i` on by what it consumed.
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&': out += "&amp;"; i++; continue;
        case '<': out += "&lt;"; i++; continue;
        case '>': out += "&gt;"; i++; continue;
        case '"': out += "&quot;"; i++; continue;
        case '\'': out += "&#39;"; i++; continue;
        default: break;
        }
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
            i++;
            continue;
        }
        const size_t n = Utf8Length(text, i);
        // Just one byte is replaced and reading resumes at the next, so valid text after a bad
        // byte is kept; C0 80 gives two U+FFFD.
        if (n == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            i++;
            continue;
        }
        out.append(text, i, n);
        i += n;
    }
    return out;
}
