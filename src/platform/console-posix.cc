// console-posix.cc - the operator's console on a POSIX terminal or pipe
//
// Input is read straight from file descriptor 0 (no stdio buffer, so that the
// key test sees exactly what is pending). The terminal is switched to raw mode
// (no canonical input, no echo, signals still on) only while keys are polled,
// and put back before a line is read and whenever the program ends.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "platform/native.h"

namespace {

// Terminal state: the attributes found at the first raw switch, and whether raw
// mode is on now. Written only by the main thread, restored by any thread.
std::mutex gTermMutex;
bool gTermSaved = false;
bool gTermRaw = false;
termios gTermOriginal;

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void EnterRawMode() {
    std::lock_guard<std::mutex> lock(gTermMutex);
    if (gTermRaw || !InputIsTerminal()) return;
    if (!gTermSaved) {
        if (tcgetattr(STDIN_FILENO, &gTermOriginal) != 0) return;
        gTermSaved = true;
    }
    termios raw = gTermOriginal;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));  // ISIG stays: Ctrl-C still works
    raw.c_iflag &= static_cast<tcflag_t>(~ICRNL);             // Enter arrives as '\r'
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) gTermRaw = true;
}

void LeaveRawMode() {
    std::lock_guard<std::mutex> lock(gTermMutex);
    if (!gTermRaw) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &gTermOriginal);
    gTermRaw = false;
}

// Waits up to `ms` milliseconds for input on fd 0; true when some is readable.
bool InputReadable(int ms) {
    pollfd p = {STDIN_FILENO, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

// Pending second code of an extended key (0 when none).
int gPendingSecondCode = 0;

// Maps the tail of an ANSI escape sequence to the second code of a console
// extended key; 0 when the sequence means nothing to kavel.
int ExtendedKeyCode(const char *seq) {
    struct KeyMap {
        const char *sequence;  // bytes after ESC
        int code;              // second code of the extended key
    };
    static const KeyMap kKeys[] = {
        {"[5~", 0x49}, {"[6~", 0x51},                                   // Page Up, Page Down
        {"[A", 0x48},  {"[B", 0x50},  {"[C", 0x4D}, {"[D", 0x4B},       // arrows
        {"[H", 0x47},  {"[1~", 0x47}, {"[F", 0x4F}, {"[4~", 0x4F},      // Home, End
        {"[2~", 0x52}, {"[3~", 0x53},                                   // Insert, Delete
    };
    for (const KeyMap &k : kKeys)
        if (strcmp(seq, k.sequence) == 0) return k.code;
    return 0;
}

// Console attribute nibble (bit 0 blue, 1 green, 2 red, 3 intensity) to an ANSI colour 0-7.
int AnsiColour(int nibble) {
    return ((nibble & 4) ? 1 : 0) | ((nibble & 2) ? 2 : 0) | ((nibble & 1) ? 4 : 0);
}

bool gAttributeChanged = false;  // a colour was set: NativeRestore resets it

void WriteAttribute(uint8_t attribute) {
    gAttributeChanged = true;
    int fg = attribute & 0x0F, bg = attribute >> 4;
    char seq[32];
    snprintf(seq, sizeof seq, "\x1b[0;%d;%dm", (fg & 8 ? 90 : 30) + AnsiColour(fg),
             (bg & 8 ? 100 : 40) + AnsiColour(bg));
    NativeWrite(seq);
}

}  // namespace

void NativeWrite(const char *text) {
    size_t len = strlen(text);
    while (len > 0) {
        ssize_t n = write(STDOUT_FILENO, text, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        len -= static_cast<size_t>(n);
    }
}

void NativeLineInput() { LeaveRawMode(); }

int NativeReadByte() {
    unsigned char c;
    ssize_t n;
    do {
        n = read(STDIN_FILENO, &c, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? c : -1;
}

int NativeKeyPending() {
    if (!InputIsTerminal()) return 0;
    EnterRawMode();
    return InputReadable(0) ? 1 : 0;
}

int NativeReadKey() {
    if (gPendingSecondCode) {
        int code = gPendingSecondCode;
        gPendingSecondCode = 0;
        return code;
    }
    EnterRawMode();
    int c = NativeReadByte();
    if (c < 0) return -1;
    if (c == '\n') return '\r';
    if (c != 0x1B) return c;
    // An escape sequence arrives at once; a lone Escape has nothing behind it.
    char seq[8];
    size_t n = 0;
    while (n + 1 < sizeof seq && InputReadable(30)) {
        int b = NativeReadByte();
        if (b < 0) break;
        seq[n++] = static_cast<char>(b);
        if (n >= 2 && ((b >= 'A' && b <= 'Z') || b == '~')) break;
    }
    seq[n] = '\0';
    if (n == 0) return 0x1B;
    int code = ExtendedKeyCode(seq);
    if (code == 0) return 0x1B;
    gPendingSecondCode = code;
    return 0xE0;
}

void NativeDiscardInput() {
    gPendingSecondCode = 0;
    if (!InputIsTerminal()) return;
    // A question follows: what is typed from now on is its answer line, so the
    // terminal is back in line mode first (a key poll switches it again), and
    // a key typed as the question appears is never taken raw (unechoed, or
    // the end-of-input key read as a character).
    LeaveRawMode();
    tcflush(STDIN_FILENO, TCIFLUSH);
}

void NativeClearScreen(uint8_t attribute) {
    if (!OutputIsTerminal()) return;
    WriteAttribute(attribute);
    NativeWrite("\x1b[2J\x1b[3J\x1b[H");  // the window, the scrolled-out lines, cursor home
}

void NativeSetCursor(int column, int row) {
    if (!OutputIsTerminal()) return;
    char seq[32];
    snprintf(seq, sizeof seq, "\x1b[%d;%dH", row + 1, column + 1);
    NativeWrite(seq);
}

bool NativeGetCursor(int *column, int *row) {
    if (!OutputIsTerminal() || !InputIsTerminal()) return false;
    bool wasRaw = gTermRaw;
    EnterRawMode();
    NativeWrite("\x1b[6n");  // the terminal answers ESC [ row ; col R
    char reply[32];
    size_t n = 0;
    while (n + 1 < sizeof reply && InputReadable(200)) {
        int b = NativeReadByte();
        if (b < 0) break;
        reply[n++] = static_cast<char>(b);
        if (b == 'R') break;
    }
    reply[n] = '\0';
    if (!wasRaw) LeaveRawMode();
    int r, c;
    if (sscanf(reply, "\x1b[%d;%dR", &r, &c) != 2) return false;
    *column = c - 1;
    *row = r - 1;
    return true;
}

void NativeSetAttribute(uint8_t attribute) {
    if (!OutputIsTerminal()) return;
    WriteAttribute(attribute);
}

void NativeRestore() {
    LeaveRawMode();
    if (gAttributeChanged && OutputIsTerminal()) NativeWrite("\x1b[0m");
    gAttributeChanged = false;
}
