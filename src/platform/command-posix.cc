// command-posix.cc - run another program with fork and execvp, and the working folder
#include "platform/command.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

int PlatformRunCommand(const char *const *argv, const char *folder) {
    if (!argv || !argv[0] || !argv[0][0]) return -1;
    // The child reports a failed start (chdir, exec) through this pipe; a
    // successful exec closes it unwritten.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        return -1;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here on: the parent has threads.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);  // kavel blocks Ctrl-C for its own thread
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            if (null != STDIN_FILENO) close(null);
        }
        int error = 0;
        if (folder && chdir(folder) != 0) {
            error = errno;
        } else {
            execvp(argv[0], const_cast<char *const *>(argv));
            error = errno;
        }
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    int error = 0;
    ssize_t n;
    do {
        n = read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (n > 0 || waited != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool PlatformCurrentFolder(char *buf, size_t size) { return size > 0 && getcwd(buf, size) != nullptr; }

bool PlatformChangeFolder(const char *folder) { return folder && folder[0] && chdir(folder) == 0; }
