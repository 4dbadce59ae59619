// pty_kavel.cc - kavel under forkpty: the screen read back, the keys typed
#include "tests/support/pty_kavel.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

PtyKavel::PtyKavel(const std::string &home, const std::vector<std::string> &env, const std::string &program) {
    char pattern[] = "/tmp/kavel-ptyXXXXXX";
    folder_ = mkdtemp(pattern);
    pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
        if (chdir(folder_.c_str()) != 0) _exit(127);
        setenv("HOME", home.c_str(), 1);
        for (const std::string &e : env) putenv(const_cast<char *>(e.c_str()));
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
}

PtyKavel::~PtyKavel() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

bool PtyKavel::Expect(const std::string &text, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (screen_.find(text, seen_) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        ReadSome(100);
    }
    seen_ = screen_.find(text, seen_) + text.size();
    return true;
}

void PtyKavel::Send(const std::string &text) {
    if (fd_ >= 0) (void)!write(fd_, text.data(), text.size());
}

void PtyKavel::Signal(int sig) {
    if (pid_ > 0 && !exited_) kill(pid_, sig);
}

void PtyKavel::CloseTerminal() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

int PtyKavel::Wait(int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        ReadSome(50);  // keep the terminal drained
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            while (ReadSome(0)) {
            }
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    return -1;
}

std::string PtyKavel::File(const std::string &name) const {
    std::ifstream in(folder_ + "/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> PtyKavel::Files() const {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(folder_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

bool PtyKavel::ReadSome(int ms) {
    if (fd_ < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));  // the terminal is gone: only wait
        return false;
    }
    pollfd p = {fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    screen_.append(buf, static_cast<size_t>(n));
    return true;
}
