// console.h - the operator's console: text out, line in, key polling, screen cells
//
// Standard input may be a terminal or a pipe; end of input is reported, never
// spun on. Terminal raw mode is used only while keys are polled and is always
// restored (also on Ctrl-C and at exit). Tests install a scripted console
// (PlatformSetConsole) that answers prompts and captures the screen text.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes `text` to standard output at once (unbuffered). Never fails visibly.
void ConsoleWrite(const char *text);

// Reads one line from standard input into `buf` (at most size - 1 characters,
// the rest of a longer line is discarded), without its line end. Blocks.
// Returns the number of characters stored, or -1 at end of input or on an error.
int ConsoleReadLine(char *buf, size_t size);

// Non-zero when a key press is waiting on an interactive console. Never blocks.
// Input that is not a terminal (a pipe, a file) has no key presses: 0.
int ConsoleKeyPending();

// Discards what the operator typed ahead on an interactive console. Input that
// is not a terminal is left alone, so that piped answers are not lost.
void ConsoleDiscardInput();

// Reads one key without echo and without Enter. Extended keys arrive as two
// codes: 0 or 0xE0, then the key's code (Page Up 0x49, Page Down 0x51); a lone
// Escape is 0x1B; Enter is '\r'. On a terminal the keys' escape sequences are
// decoded into the same codes; a sequence kavel does not know reads as the
// pair 0, 0 (never as Escape). Blocks. Returns -1 at end of input.
int ConsoleReadKey();

// Screen cell operations of the full-screen monitors (0-based columns and rows).
// Attributes are console text attributes: low nibble foreground, high nibble
// background, bit 3 of each intensity, bits 2..0 red, green, blue. On output
// that is not a terminal or console they do nothing (ConsoleGetCursor: false).
void ConsoleClearScreen(uint8_t attribute);       // blanks every cell, cursor to (0, 0)
void ConsoleSetCursor(int column, int row);       // negative cells are ignored
bool ConsoleGetCursor(int *column, int *row);     // false when unknown
void ConsoleSetAttribute(uint8_t attribute);
// Remembers the cursor cell, and puts the cursor back on it (one cell is kept,
// without a round trip to the terminal).
void ConsoleSaveCursor();
void ConsoleRestoreCursor();

// Puts the terminal back the way kavel found it. Safe to call at any time and
// more than once; called by PlatformExit.
void ConsoleRestore();

// A replacement console for tests. A null member falls back to the real one.
struct PlatformConsole {
    void (*write)(const char *text);
    int (*read_line)(char *buf, size_t size);
    int (*key_pending)();
    int (*read_key)();
    void (*discard_input)();
};

// Installs `console` for every later console call; null restores the real console.
void PlatformSetConsole(const PlatformConsole *console);

// A replacement screen for tests (the cell operations above). While a
// replacement console is installed no screen operation reaches the real
// terminal: they go to the replacement screen when one is installed (a null
// member does nothing), and do nothing otherwise.
struct PlatformScreen {
    void (*clear_screen)(uint8_t attribute);
    void (*set_cursor)(int column, int row);
    bool (*get_cursor)(int *column, int *row);
    void (*set_attribute)(uint8_t attribute);
    void (*save_cursor)();
    void (*restore_cursor)();
};

// Installs `screen`; null removes it.
void PlatformSetScreen(const PlatformScreen *screen);
