// console-win32.cc - the operator's console on a Windows console, a pipe or a file
//
// Standard input and output may be a console or not (answers piped in, output
// captured). Every console call then fails with an invalid handle, so each
// operation first asks whether its handle is a console and otherwise falls
// back to plain bytes: lines are read and written, keys are never pending and
// the screen operations do nothing.
#include <windows.h>

#include <conio.h>

#include <cstring>

#include "platform/native.h"

namespace {

// A console read interrupted by Ctrl-C returns with nothing read; the control
// handler then ends the program on its own thread. Empty reads for this long
// are taken as the console having gone away instead.
constexpr DWORD CTRL_C_GRACE_MS = 2000;
constexpr DWORD EMPTY_READ_PAUSE_MS = 50;

// The C library holds the second code of an extended key until the next
// _getch; it is pending although the console's own buffer is empty.
bool gSecondCodePending = false;

// The text attribute found before kavel first changed it, for NativeRestore.
bool gAttributeSaved = false;
WORD gAttributeOriginal = 0;

// The cell NativeSaveCursor remembered (main thread only).
bool gCursorSaved = false;
COORD gCursorSavedAt = {0, 0};

HANDLE Input() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE Output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool IsConsole(HANDLE h) {
    DWORD mode;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

// Wine's terminal console reads the terminal only from the first time its
// input handle is waited on; until then typed keys wait in the terminal,
// where discarding typed-ahead input cannot reach them, and only arrive
// (much later) as the answer to a question. kavel therefore waits on the
// handle, for no time, before its first output. On Windows this is a no-op.
void WakeConsoleInput() {
    static bool woken = false;  // main thread only: the first console output comes before any other thread
    if (woken) return;
    woken = true;
    HANDLE in = Input();
    if (IsConsole(in)) WaitForSingleObject(in, 0);
}

void SaveAttribute(HANDLE out) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (gAttributeSaved || !GetConsoleScreenBufferInfo(out, &info)) return;
    gAttributeOriginal = info.wAttributes;
    gAttributeSaved = true;
}

// A key from the console through the C library, without echo and Enter.
int ReadConsoleKey(HANDLE in) {
    // _getch switches the console to raw input while it waits, where Ctrl-C
    // would arrive as an ordinary key. Wait with the console as it is, so that
    // Ctrl-C reaches the control handler, and call _getch once a key is there.
    while (!gSecondCodePending && WaitForSingleObject(in, INFINITE) == WAIT_OBJECT_0) {
        INPUT_RECORD record;
        DWORD n = 0;
        if (!PeekConsoleInputA(in, &record, 1, &n)) return -1;
        if (n == 0 || (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown)) break;
        // Not a key press (key release, mouse, focus): drop it, or the wait
        // would return at once for ever.
        if (!ReadConsoleInputA(in, &record, 1, &n)) return -1;
    }
    int c = _getch();
    if (gSecondCodePending) {
        gSecondCodePending = false;
    } else if (c == 0 || c == 0xE0) {
        gSecondCodePending = true;
    } else if (c == 0x03) {
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);  // Ctrl-C typed in _getch's raw moment
    }
    return c;
}

}  // namespace

void NativeWrite(const char *text) {
    WakeConsoleInput();
    HANDLE out = Output();
    size_t len = strlen(text);
    while (len > 0) {
        DWORD chunk = len > 0x10000 ? 0x10000 : static_cast<DWORD>(len), n = 0;
        if (!WriteFile(out, text, chunk, &n, nullptr) || n == 0) return;
        text += n;
        len -= n;
    }
}

void NativeLineInput() {}

int NativeReadByte() {
    HANDLE in = Input();
    bool console = IsConsole(in);
    DWORD waited = 0;
    for (;;) {
        char c;
        DWORD n = 0;
        BOOL ok = ReadFile(in, &c, 1, &n, nullptr);
        if (ok && n == 1) return static_cast<unsigned char>(c);
        // A pipe or file: the end (ERROR_BROKEN_PIPE, or nothing read) or an error.
        if (!console) return -1;
        if (!ok && GetLastError() != ERROR_OPERATION_ABORTED) return -1;
        if (waited >= CTRL_C_GRACE_MS) return -1;
        Sleep(EMPTY_READ_PAUSE_MS);
        waited += EMPTY_READ_PAUSE_MS;
    }
}

int NativeKeyPending() {
    if (gSecondCodePending) return 1;
    HANDLE in = Input();
    if (!IsConsole(in)) return 0;
    // Wine's terminal console moves typed keys into the console's input only
    // when the handle is waited on; _kbhit alone would never see them there.
    WakeConsoleInput();
    if (WaitForSingleObject(in, 0) != WAIT_OBJECT_0) return 0;
    return _kbhit() ? 1 : 0;
}

int NativeReadKey() {
    HANDLE in = Input();
    if (gSecondCodePending || IsConsole(in)) return ReadConsoleKey(in);
    int c = NativeReadByte();
    return c == '\n' ? '\r' : c;
}

void NativeDiscardInput() {
    if (gSecondCodePending) ReadConsoleKey(Input());
    HANDLE in = Input();
    if (IsConsole(in)) FlushConsoleInputBuffer(in);
}

void NativeClearScreen(uint8_t attribute) {
    HANDLE out = Output();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) return;  // not a console
    SaveAttribute(out);
    // The whole buffer, also the lines scrolled out of the window.
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y), n = 0;
    COORD home = {0, 0};
    FillConsoleOutputCharacterA(out, ' ', cells, home, &n);
    SetConsoleTextAttribute(out, attribute);
    FillConsoleOutputAttribute(out, attribute, cells, home, &n);
    SetConsoleCursorPosition(out, home);
}

void NativeSetCursor(int column, int row) {
    if (column < 0 || row < 0 || column > SHRT_MAX || row > SHRT_MAX) return;
    COORD at = {static_cast<SHORT>(column), static_cast<SHORT>(row)};
    SetConsoleCursorPosition(Output(), at);
}

bool NativeGetCursor(int *column, int *row) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(Output(), &info)) return false;
    *column = info.dwCursorPosition.X;
    *row = info.dwCursorPosition.Y;
    return true;
}

void NativeSetAttribute(uint8_t attribute) {
    HANDLE out = Output();
    SaveAttribute(out);
    SetConsoleTextAttribute(out, attribute);
}

void NativeSaveCursor() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    gCursorSaved = GetConsoleScreenBufferInfo(Output(), &info) != 0;
    if (gCursorSaved) gCursorSavedAt = info.dwCursorPosition;
}

void NativeRestoreCursor() {
    if (gCursorSaved) SetConsoleCursorPosition(Output(), gCursorSavedAt);
}

void NativeRestore() {
    if (gAttributeSaved) SetConsoleTextAttribute(Output(), gAttributeOriginal);
}
