// process-posix.cc - Ctrl-C, a closed terminal and termination, on a thread of their own
//
// SIGINT, SIGHUP and SIGTERM are blocked in every thread and taken by
// sigwait() on a dedicated thread, so the handler runs as ordinary code (it
// logs, closes files and calls the pass-thru library, none of which is
// async-signal-safe), the way Windows runs a console control handler on a
// thread of its own.
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include "platform/native.h"

namespace {

// Standard input was a terminal when kavel started; written once before the
// signal thread starts.
bool gInputWasTerminal = false;

void EndSignals(sigset_t *set) {
    sigemptyset(set);
    sigaddset(set, SIGINT);   // Ctrl-C
    sigaddset(set, SIGHUP);   // the terminal was closed
    sigaddset(set, SIGTERM);  // kill, a shutdown, a service manager
}

void *CtrlThread(void *) {
    sigset_t set;
    EndSignals(&set);
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) == 0) NativeCtrlPressed();
    }
    return nullptr;
}

}  // namespace

void NativeInstallCtrl() {
    gInputWasTerminal = isatty(STDIN_FILENO) == 1;
    sigset_t set;
    EndSignals(&set);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // inherited by every later thread
    pthread_t thread;
    if (pthread_create(&thread, nullptr, CtrlThread, nullptr) == 0) pthread_detach(thread);
}

// A terminal that was closed reports a hang-up to poll, and its attributes
// can no longer be read; a terminal where the operator typed the end-of-file
// key is still there. (The hang-up signal may come only after the read has
// already failed, so the read's end cannot wait for it.)
bool NativeInputHungUp() {
    if (!gInputWasTerminal) return false;
    pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
    termios attributes;
    return tcgetattr(STDIN_FILENO, &attributes) != 0 && (errno == EIO || errno == ENOTTY || errno == EBADF);
}
