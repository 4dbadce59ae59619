// process.h - Ctrl-C, a closed terminal, termination, and ending the program
#pragma once

// Arranges for `handler` to run when the program is asked to end from outside:
// Ctrl-C (and Ctrl-Break), the terminal or console window closing (POSIX
// SIGHUP; Windows' close event, also when operator input ends because the
// terminal went away), termination (SIGTERM) and Windows' log-off and
// shut-down events. It runs on a thread of its own (never inside an
// asynchronous signal handler), the way Windows runs a console control
// handler, and is expected to end the program. Must be called before any
// other thread is started.
void PlatformInstallCtrlHandler(void (*handler)());

// Ends the program with `code`: runs the exit cleanup, restores the console,
// flushes standard output and exits. Safe to call from the Ctrl-C thread.
// Tests install an exit hook.
[[noreturn]] void PlatformExit(int code);

// `cleanup` runs in PlatformExit before the program ends (also before the
// tests' exit hook), whoever calls it: the run flow removes there the files
// that no message names. Null: nothing runs.
void PlatformSetExitCleanup(void (*cleanup)());

// Tests: a hook called by PlatformExit instead of ending the process. It must
// not return (tests throw from it). Null restores the real exit.
void PlatformSetExitHook(void (*hook)(int code));
