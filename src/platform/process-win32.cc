// process-win32.cc - Ctrl-C through the console control handler
//
// Windows runs a console control handler on a thread of its own; kavel's
// handler logs, closes files, calls the pass-thru library and ends the
// process from there, so this one never returns for Ctrl-C.
#include <windows.h>

#include "platform/native.h"

namespace {

BOOL WINAPI ConsoleCtrl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;  // close, logoff: Windows' default
    NativeCtrlPressed();
    return TRUE;
}

}  // namespace

void NativeInstallCtrl() { SetConsoleCtrlHandler(ConsoleCtrl, TRUE); }
