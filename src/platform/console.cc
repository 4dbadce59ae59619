// console.cc - the console's test replacement in front of the system's console, and line reading
#include "platform/console.h"

#include <atomic>

#include "platform/native.h"

namespace {

std::atomic<const PlatformConsole *> gConsoleOverride{nullptr};  // tests' scripted console
std::atomic<const PlatformScreen *> gScreenOverride{nullptr};    // its screen, when it keeps one

const PlatformConsole *Override() { return gConsoleOverride.load(); }

// The test's screen while a test's console is installed: null members of the
// record, or no record, make the screen operations do nothing.
const PlatformScreen kNoScreen = {};
const PlatformScreen *ScreenOverride() {
    if (!Override()) return nullptr;
    const PlatformScreen *s = gScreenOverride.load();
    return s ? s : &kNoScreen;
}

// One line, byte by byte, so that nothing typed ahead is buffered where the
// key test cannot see it. A carriage return (Windows line ends, a terminal's
// Enter) is dropped.
int NativeReadLine(char *buf, size_t size) {
    NativeLineInput();
    size_t len = 0;
    for (;;) {
        int c = NativeReadByte();
        if (c < 0) {
            if (len == 0) return -1;  // end of input before anything was typed
            break;                    // a last line without its line end
        }
        if (c == '\n') break;
        if (c == '\r') continue;
        if (len + 1 < size) buf[len++] = static_cast<char>(c);
    }
    if (size > 0) buf[len < size ? len : size - 1] = '\0';
    return static_cast<int>(len);
}

// The real console's end of input: when the terminal went away, nobody is
// there to answer, and the program ends as for a closed terminal (the
// handler does not return); otherwise the operator or the pipe ended it.
int EndOfRealInput() {
    if (NativeInputHungUp()) NativeCtrlPressed();
    return -1;
}

}  // namespace

void ConsoleWrite(const char *text) {
    const PlatformConsole *c = Override();
    if (c && c->write)
        c->write(text);
    else
        NativeWrite(text);
}

int ConsoleReadLine(char *buf, size_t size) {
    const PlatformConsole *c = Override();
    if (c && c->read_line) return c->read_line(buf, size);
    int n = NativeReadLine(buf, size);
    return n < 0 ? EndOfRealInput() : n;
}

int ConsoleKeyPending() {
    const PlatformConsole *c = Override();
    return c && c->key_pending ? c->key_pending() : NativeKeyPending();
}

int ConsoleReadKey() {
    const PlatformConsole *c = Override();
    if (c && c->read_key) return c->read_key();
    int key = NativeReadKey();
    return key < 0 ? EndOfRealInput() : key;
}

void ConsoleDiscardInput() {
    const PlatformConsole *c = Override();
    if (c && c->discard_input)
        c->discard_input();
    else if (!c)
        NativeDiscardInput();
}

// With a scripted console installed the screen belongs to the test: no cell
// operation reaches the real terminal.
void ConsoleClearScreen(uint8_t attribute) {
    const PlatformScreen *c = ScreenOverride();
    if (!c)
        NativeClearScreen(attribute);
    else if (c->clear_screen)
        c->clear_screen(attribute);
}

void ConsoleSetCursor(int column, int row) {
    if (column < 0 || row < 0) return;
    const PlatformScreen *c = ScreenOverride();
    if (!c)
        NativeSetCursor(column, row);
    else if (c->set_cursor)
        c->set_cursor(column, row);
}

bool ConsoleGetCursor(int *column, int *row) {
    const PlatformScreen *c = ScreenOverride();
    if (!c) return NativeGetCursor(column, row);
    return c->get_cursor && c->get_cursor(column, row);
}

void ConsoleSetAttribute(uint8_t attribute) {
    const PlatformScreen *c = ScreenOverride();
    if (!c)
        NativeSetAttribute(attribute);
    else if (c->set_attribute)
        c->set_attribute(attribute);
}

void ConsoleSaveCursor() {
    const PlatformScreen *c = ScreenOverride();
    if (!c)
        NativeSaveCursor();
    else if (c->save_cursor)
        c->save_cursor();
}

void ConsoleRestoreCursor() {
    const PlatformScreen *c = ScreenOverride();
    if (!c)
        NativeRestoreCursor();
    else if (c->restore_cursor)
        c->restore_cursor();
}

void ConsoleRestore() { NativeRestore(); }

void PlatformSetConsole(const PlatformConsole *console) { gConsoleOverride.store(console); }

void PlatformSetScreen(const PlatformScreen *screen) { gScreenOverride.store(screen); }
