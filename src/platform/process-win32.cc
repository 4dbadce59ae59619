// process-win32.cc - Ctrl-C and the console's close, log-off and shut-down events
//
// Windows runs a console control handler on a thread of its own; kavel's
// handler logs, closes files, calls the pass-thru library and ends the
// process from there, so this one never returns. For the close, log-off and
// shut-down events Windows waits a few seconds for it before it ends the
// process itself, which is time enough to finish the log.
#include <windows.h>

#include <atomic>

#include "platform/native.h"

namespace {

// Standard input was a console when kavel started; written once before any
// event can come.
bool gInputWasConsole = false;
std::atomic<bool> gConsoleClosing{false};  // a close, log-off or shut-down event came

bool InputIsConsole() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    return in != nullptr && in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode) != 0;
}

BOOL WINAPI ConsoleCtrl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        gConsoleClosing.store(true);
        break;
    default:
        return FALSE;
    }
    NativeCtrlPressed();
    return TRUE;
}

}  // namespace

void NativeInstallCtrl() {
    gInputWasConsole = InputIsConsole();
    SetConsoleCtrlHandler(ConsoleCtrl, TRUE);
}

// The console window was closed (or the session ends): its input handle is
// no longer a console, or the event has come already.
bool NativeInputHungUp() { return gInputWasConsole && (gConsoleClosing.load() || !InputIsConsole()); }
