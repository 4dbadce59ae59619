// process.h - Ctrl-C and ending the program
#pragma once

// Arranges for `handler` to run when the operator presses Ctrl-C, on a thread
// of its own (never inside an asynchronous signal handler), the way Windows
// runs a console control handler. The handler is expected to end the program.
// Must be called before any other thread is started.
void PlatformInstallCtrlHandler(void (*handler)());

// Ends the program with `code`: restores the console, flushes standard output
// and exits. Safe to call from the Ctrl-C thread. Tests install an exit hook.
[[noreturn]] void PlatformExit(int code);

// Tests: a hook called by PlatformExit instead of ending the process. It must
// not return (tests throw from it). Null restores the real exit.
void PlatformSetExitHook(void (*hook)(int code));
