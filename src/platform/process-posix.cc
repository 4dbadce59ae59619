// process-posix.cc - Ctrl-C on a thread of its own
//
// SIGINT is blocked in every thread and taken by sigwait() on a dedicated
// thread, so the handler runs as ordinary code (it logs, closes files and
// calls the pass-thru library, none of which is async-signal-safe), the way
// Windows runs a console control handler on a thread of its own.
#include <csignal>
#include <pthread.h>

#include "platform/native.h"

namespace {

void *CtrlThread(void *) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) == 0 && sig == SIGINT) NativeCtrlPressed();
    }
    return nullptr;
}

}  // namespace

void NativeInstallCtrl() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // inherited by every later thread
    pthread_t thread;
    if (pthread_create(&thread, nullptr, CtrlThread, nullptr) == 0) pthread_detach(thread);
}
