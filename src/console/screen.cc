// screen.cc - the screen primitives of the full-screen monitors: clear, draw, cursor, colour, fields
#include "console/screen.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "log/printable.h"
#include "platform/console.h"

namespace {

// The colour table: colour index (the row) to console text attribute, and
// how the console shows it. Every index outside it gives
// DEFAULT_TEXT_ATTRIBUTE.
constexpr uint8_t kColourAttributes[SCREEN_COLOURS] = {
    15,   // 0: bright white on black
    12,   // 1: bright red on black
    10,   // 2: bright green on black
    14,   // 3: yellow on black
    9,    // 4: bright blue on black
    13,   // 5: bright magenta on black
    11,   // 6: bright cyan on black
    136,  // 7: dark grey on dark grey
    248,  // 8: dark grey on bright white
    252,  // 9: bright red on bright white
    250,  // 10: bright green on bright white
    254,  // 11: yellow on bright white
    249,  // 12: bright blue on bright white
    253,  // 13: bright magenta on bright white
    251,  // 14: bright cyan on bright white
    255,  // 15: bright white on bright white
};

// A field is padded to at most this many characters (a wider field in a
// table is a mistake; the value itself is always written whole).
constexpr int FIELD_WIDTH_MAX = 256;

// Writes `value` in field `index` as the field writers describe.
void WriteField(const ScreenField *fields, int count, int index, const char *value) {
    if (!fields || index < 0 || index >= count) return;
    const ScreenField &f = fields[index];
    char padded[FIELD_WIDTH_MAX + PrintableSize(FIELD_WIDTH_MAX)];
    int width = f.Width < 0 ? 0 : f.Width > FIELD_WIDTH_MAX ? FIELD_WIDTH_MAX : f.Width;
    snprintf(padded, sizeof padded, "%-*s", width, value);
    ConsoleSaveCursor();
    ConsoleSetCursor(f.X, f.Y);
    ConsoleWrite(padded);
    ConsoleRestoreCursor();
}

}  // namespace

uint8_t TextColourAttribute(int colour) {
    if (colour < 0 || colour >= SCREEN_COLOURS) return DEFAULT_TEXT_ATTRIBUTE;
    return kColourAttributes[colour];
}

void ClearScreen() { ConsoleClearScreen(DEFAULT_TEXT_ATTRIBUTE); }

void ClearScreenAndDrawText(const ScreenText *items, int count) {
    ClearScreen();
    DrawTextItems(items, count);
}

void DrawTextItems(const ScreenText *items, int count) {
    if (!items) return;
    for (int i = 0; i < count; i++) {
        ConsoleSetCursor(items[i].X, items[i].Y);
        if (items[i].Text) ConsoleWrite(items[i].Text);
    }
}

bool GetCursorPosition(int *x, int *y) {
    int column = 0, row = 0;
    bool known = ConsoleGetCursor(&column, &row);
    *x = known ? column : 0;
    *y = known ? row : 0;
    return known;
}

void SetCursorPosition(int x, int y) { ConsoleSetCursor(x, y); }

void SetTextColour(int colour) { ConsoleSetAttribute(TextColourAttribute(colour)); }

void PrintDecField(const ScreenField *fields, int count, int index, int32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%" PRId32, value);
    WriteField(fields, count, index, text);
}

void PrintHexField(const ScreenField *fields, int count, int index, int32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%" PRIX32, static_cast<uint32_t>(value));
    WriteField(fields, count, index, text);
}

void PrintTextField(const ScreenField *fields, int count, int index, const char *text) {
    char shown[PrintableSize(FIELD_WIDTH_MAX)];
    PrintableString(text ? text : "", FIELD_WIDTH_MAX, shown, sizeof shown);
    WriteField(fields, count, index, shown);
}
