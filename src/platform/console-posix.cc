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

// One byte straight from fd 0; blocks. -1 at end of input or on an error.
int ReadInputByte() {
    unsigned char c;
    ssize_t n;
    do {
        n = read(STDIN_FILENO, &c, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? c : -1;
}

// Bytes the operator typed that were read from fd 0 but not used yet: the keys
// that arrived while the terminal's cursor report was awaited, and a byte read
// after an Escape that turned out to start the next key. Read before fd 0.
// Main thread only.
unsigned char gTypedAhead[64];
size_t gTypedAheadCount = 0;

void KeepTypedAhead(const char *bytes, size_t n) {
    for (size_t i = 0; i < n && gTypedAheadCount < sizeof gTypedAhead; i++)
        gTypedAhead[gTypedAheadCount++] = static_cast<unsigned char>(bytes[i]);
}

int TakeTypedAhead() {
    int c = gTypedAhead[0];
    memmove(gTypedAhead, gTypedAhead + 1, --gTypedAheadCount);
    return c;
}

// One byte within `ms` milliseconds (typed-ahead bytes first); -1 when none came.
int ByteWithin(int ms) {
    if (gTypedAheadCount > 0) return TakeTypedAhead();
    if (!InputReadable(ms)) return -1;
    return ReadInputByte();
}

// Pending second code of an extended key (-1 when none).
int gPendingSecondCode = -1;

// The terminal's escape sequences of the keys that a Windows console reports
// as extended keys, with the console's two codes. Columns: the bytes after
// ESC; the first code (0 for F1 to F10, 0xE0 for the others); the second code.
struct KeySequence {
    const char *sequence;
    int first;
    int second;
};
const KeySequence kKeySequences[] = {
    {"[5~", 0xE0, 0x49}, {"[6~", 0xE0, 0x51},                         // Page Up, Page Down
    {"[A", 0xE0, 0x48},  {"[B", 0xE0, 0x50},  {"[C", 0xE0, 0x4D},     // Up, Down, Right
    {"[D", 0xE0, 0x4B},  {"OA", 0xE0, 0x48},  {"OB", 0xE0, 0x50},     // Left; application-mode arrows
    {"OC", 0xE0, 0x4D},  {"OD", 0xE0, 0x4B},
    {"[H", 0xE0, 0x47},  {"OH", 0xE0, 0x47},  {"[1~", 0xE0, 0x47},    // Home (xterm, application, vt)
    {"[7~", 0xE0, 0x47},                                               //  (rxvt)
    {"[F", 0xE0, 0x4F},  {"OF", 0xE0, 0x4F},  {"[4~", 0xE0, 0x4F},    // End
    {"[8~", 0xE0, 0x4F},
    {"[2~", 0xE0, 0x52}, {"[3~", 0xE0, 0x53},                         // Insert, Delete
    {"OP", 0, 0x3B},     {"OQ", 0, 0x3C},     {"OR", 0, 0x3D},        // F1, F2, F3
    {"OS", 0, 0x3E},     {"[11~", 0, 0x3B},   {"[12~", 0, 0x3C},      // F4; F1, F2 (vt)
    {"[13~", 0, 0x3D},   {"[14~", 0, 0x3E},   {"[15~", 0, 0x3F},      // F3, F4 (vt), F5
    {"[17~", 0, 0x40},   {"[18~", 0, 0x41},   {"[19~", 0, 0x42},      // F6, F7, F8
    {"[20~", 0, 0x43},   {"[21~", 0, 0x44},                            // F9, F10
    {"[23~", 0xE0, 0x85}, {"[24~", 0xE0, 0x86},                       // F11, F12
};

// Reads the rest of an escape sequence whose ESC was read: CSI ("[" then
// parameter and intermediate bytes up to a final byte) or SS3 ("O" and one
// byte). A byte that cannot continue a sequence is kept for the next read.
// Returns the first code of the key and sets gPendingSecondCode; a lone Escape
// is 0x1B, a sequence that is not in the table the pair 0, 0. Escape with a
// key behind it at once is Alt and that key, which a console reports as an
// extended key: 0, 0 too, so that it is never taken for Escape (which ends a
// monitor).
int DecodeEscape() {
    int b = ByteWithin(30);  // a terminal sends a key's sequence at once
    if (b < 0) return 0x1B;
    if (b == 0x1B) {
        char kept = static_cast<char>(b);  // Escape twice: the second is a key of its own
        KeepTypedAhead(&kept, 1);
        return 0x1B;
    }
    if (b != '[' && b != 'O') {
        gPendingSecondCode = 0;
        return 0;
    }
    char seq[16];
    size_t n = 0;
    seq[n++] = static_cast<char>(b);
    bool complete = false;
    while (!complete) {
        int c = ByteWithin(30);
        if (c < 0) break;  // cut short: not a key kavel knows
        complete = b == 'O' || (c >= 0x40 && c <= 0x7E);  // SS3 takes one byte; CSI ends on a final byte
        if (!complete && (c < 0x20 || c > 0x3F)) {
            char kept = static_cast<char>(c);  // cannot continue the sequence: the next key's
            KeepTypedAhead(&kept, 1);
            break;
        }
        if (n + 1 < sizeof seq) seq[n++] = static_cast<char>(c);
    }
    seq[n] = '\0';
    int first = 0, second = 0;
    for (const KeySequence &k : kKeySequences)
        if (complete && strcmp(seq, k.sequence) == 0) {
            first = k.first;
            second = k.second;
        }
    gPendingSecondCode = second;
    return first;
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
    if (gTypedAheadCount > 0) return TakeTypedAhead();
    return ReadInputByte();
}

int NativeKeyPending() {
    if (gPendingSecondCode >= 0 || gTypedAheadCount > 0) return 1;
    if (!InputIsTerminal()) return 0;
    EnterRawMode();
    return InputReadable(0) ? 1 : 0;
}

int NativeReadKey() {
    if (gPendingSecondCode >= 0) {
        int code = gPendingSecondCode;
        gPendingSecondCode = -1;
        return code;
    }
    EnterRawMode();
    int c = NativeReadByte();
    if (c < 0) return -1;
    if (c == '\n') return '\r';
    if (c == 0x7F) return 0x08;  // Backspace, as the console reports it
    if (c != 0x1B) return c;
    return DecodeEscape();
}

void NativeDiscardInput() {
    gPendingSecondCode = -1;
    gTypedAheadCount = 0;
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

// A terminal answers a cursor request at once; over a slow link it may take
// a while. One that never answered is not asked again.
constexpr int CURSOR_REPORT_WAIT_MS = 2000;
bool gCursorReportsUnanswered = false;

bool NativeGetCursor(int *column, int *row) {
    if (!OutputIsTerminal() || !InputIsTerminal() || gCursorReportsUnanswered) return false;
    bool wasRaw = gTermRaw;
    EnterRawMode();
    NativeWrite("\x1b[6n");  // the terminal answers ESC [ row ; column R
    // Keys the operator types meanwhile arrive around the answer: they are
    // kept for the next key read, not lost.
    char bytes[48];
    size_t n = 0;
    int r = 0, c = 0;
    bool found = false;
    const uint64_t start = NativeNowUs();
    while (!found && n < sizeof bytes) {
        const int waited = static_cast<int>((NativeNowUs() - start) / 1000);  // the terminal's own time
        if (waited >= CURSOR_REPORT_WAIT_MS || !InputReadable(CURSOR_REPORT_WAIT_MS - waited)) break;
        int b = ReadInputByte();
        if (b < 0) break;
        bytes[n++] = static_cast<char>(b);
        if (b != 'R') continue;
        for (size_t at = n - 1; at-- > 0;) {  // the nearest ESC before the R
            if (bytes[at] != 0x1B) continue;
            char reply[48];
            memcpy(reply, bytes + at, n - at);
            reply[n - at] = '\0';
            char end = 0;
            if (sscanf(reply, "\x1b[%d;%d%c", &r, &c, &end) == 3 && end == 'R') {
                found = true;
                n = at;  // what came before the answer
            }
            break;
        }
    }
    KeepTypedAhead(bytes, n);
    if (!wasRaw) LeaveRawMode();
    if (!found) gCursorReportsUnanswered = true;
    if (!found || r < 1 || c < 1) return false;
    *column = c - 1;
    *row = r - 1;
    return true;
}

void NativeSetAttribute(uint8_t attribute) {
    if (!OutputIsTerminal()) return;
    WriteAttribute(attribute);
}

void NativeSaveCursor() {
    if (OutputIsTerminal()) NativeWrite("\x1b" "7");
}

void NativeRestoreCursor() {
    if (OutputIsTerminal()) NativeWrite("\x1b" "8");
}

void NativeRestore() {
    LeaveRawMode();
    if (gAttributeChanged && OutputIsTerminal()) NativeWrite("\x1b[0m");
    gAttributeChanged = false;
}
