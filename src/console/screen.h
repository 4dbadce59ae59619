// screen.h - the full-screen monitors' console: a layout drawn once, value fields rewritten in place
//
// A monitor clears the screen and draws its layout (ClearScreenAndDrawText),
// then rewrites single fields once a second (PrintDecField ...). The field
// writers put the cursor back where it was, so that whatever Log prints while
// the screen is up appears below the layout, where its last, empty item left
// the cursor. Everything else kavel shows is line text through Log.
// Cells are 0-based columns (x) and rows (y) of the console's screen buffer.
#pragma once

#include <cstdint>

// One layout item, drawn as it is (no format directives) with its first
// character at (X, Y). Items are drawn in array order: a later one overwrites
// an earlier one on the same cells.
struct ScreenText {
    const char *Text;
    uint16_t X;
    uint16_t Y;
};

// One value field: the value is written from (X, Y), left-justified and padded
// with blanks to Width characters; a longer value is written whole.
struct ScreenField {
    uint16_t X;
    uint16_t Y;
    int32_t Width;
};

// Colour indices of SetTextColour: 0 to 15 pick a row of the colour table,
// every other index the default, light grey on black.
constexpr int COLOUR_DEFAULT = -1;     // what the monitors pass to go back to the default
constexpr int COLOUR_DISABLED = 1;     // bright red on black: a readiness monitor disabled
constexpr int COLOUR_HIGHLIGHT = 8;    // dark grey on bright white: the monitors' highlight
constexpr int SCREEN_COLOURS = 16;
constexpr uint8_t DEFAULT_TEXT_ATTRIBUTE = 7;

// The console text attribute of a colour index (low nibble foreground, high
// nibble background; bit 3 intensity, bits 2..0 red, green, blue).
uint8_t TextColourAttribute(int colour);

// Blanks every cell of the whole screen buffer (also the lines scrolled out of
// the window) in the default attribute, makes it the current attribute and
// puts the cursor at (0, 0).
void ClearScreen();
// ClearScreen, then DrawTextItems. A null array or a count below 1 draws nothing.
void ClearScreenAndDrawText(const ScreenText *items, int count);
// Writes each item at its cell, in order; nothing is cleared.
void DrawTextItems(const ScreenText *items, int count);

// The cursor cell. False, with (0, 0), when the console cannot tell (output
// that is not a console or terminal).
bool GetCursorPosition(int *x, int *y);
// Moves the cursor; negative cells are ignored.
void SetCursorPosition(int x, int y);
// Text written from now on takes the colour `colour` (see the indices above).
void SetTextColour(int colour);

// The field writers: field `index` of the table `fields` of `count` fields.
// An index below 0 or not below `count` changes nothing. The value is
// written in the current colour and the cursor is put back on its cell.
void PrintDecField(const ScreenField *fields, int count, int index, int32_t value);  // decimal
void PrintHexField(const ScreenField *fields, int count, int index, int32_t value);  // unsigned, upper-case, no prefix
// Control bytes in `text` are shown as visible escapes (they would move the
// cursor); null writes blanks.
void PrintTextField(const ScreenField *fields, int count, int index, const char *text);
