// process.cc - the program's Ctrl-C handler, its exit cleanup and its end, whatever the system
#include "platform/process.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/native.h"

namespace {

void (*gCtrlHandler)() = nullptr;       // the program's Ctrl-C handler
void (*gExitCleanup)() = nullptr;       // the run flow's last tidying up
void (*gExitHook)(int code) = nullptr;  // tests: replaces the process exit

void RestoreAtExit() { ConsoleRestore(); }

}  // namespace

void PlatformInstallCtrlHandler(void (*handler)()) {
    static bool installed = false;  // one registration, however often kavel starts in-process
    gCtrlHandler = handler;
    if (installed) return;
    installed = true;
    NativeInstallCtrl();
    atexit(RestoreAtExit);
}

void NativeCtrlPressed() {
    if (gCtrlHandler) gCtrlHandler();
}

void PlatformExit(int code) {
    if (gExitCleanup) gExitCleanup();
    if (gExitHook) gExitHook(code);  // tests throw from the hook
    ConsoleRestore();
    fflush(nullptr);
    // _Exit: the Ctrl-C thread may end the program while the main thread is
    // still running; static destructors must not run under it.
    std::_Exit(code);
}

void PlatformSetExitCleanup(void (*cleanup)()) { gExitCleanup = cleanup; }

void PlatformSetExitHook(void (*hook)(int code)) { gExitHook = hook; }
