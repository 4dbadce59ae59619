// process-posix.cc - Ctrl-C on a thread of its own, and the program's end
//
// SIGINT is blocked in every thread and taken by sigwait() on a dedicated
// thread, so the handler runs as ordinary code (it logs, closes files and
// calls the pass-thru library, none of which is async-signal-safe), the way
// Windows runs a console control handler on a thread of its own.
#include "platform/process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <unistd.h>

#include "platform/console.h"

namespace {

void (*gCtrlHandler)() = nullptr;       // the program's Ctrl-C handler
void (*gExitHook)(int code) = nullptr;  // tests: replaces the process exit

void *CtrlThread(void *) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) == 0 && sig == SIGINT && gCtrlHandler) gCtrlHandler();
    }
    return nullptr;
}

void RestoreAtExit() { ConsoleRestore(); }

}  // namespace

void PlatformInstallCtrlHandler(void (*handler)()) {
    static bool installed = false;  // one thread for the program, however often kavel starts in-process
    gCtrlHandler = handler;
    if (installed) return;
    installed = true;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // inherited by every later thread
    pthread_t thread;
    if (pthread_create(&thread, nullptr, CtrlThread, nullptr) == 0) pthread_detach(thread);
    atexit(RestoreAtExit);
}

void PlatformExit(int code) {
    if (gExitHook) gExitHook(code);  // tests throw from the hook
    ConsoleRestore();
    fflush(nullptr);
    // _exit: the Ctrl-C thread may end the program while the main thread is
    // still running; static destructors must not run under it.
    _exit(code);
}

void PlatformSetExitHook(void (*hook)(int code)) { gExitHook = hook; }
