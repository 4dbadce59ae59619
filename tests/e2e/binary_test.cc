// binary_test.cc - the real kavel binary under a pseudo-terminal, as an operator runs it
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/device_home.h"

namespace {

// kavel started in a fresh working folder on a pseudo-terminal.
class PtyKavel {
  public:
    explicit PtyKavel(const std::string &home) {
        char pattern[] = "/tmp/kavel-ptyXXXXXX";
        folder_ = mkdtemp(pattern);
        pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            if (chdir(folder_.c_str()) != 0) _exit(127);
            setenv("HOME", home.c_str(), 1);
            execl(KAVEL_BINARY, KAVEL_BINARY, static_cast<char *>(nullptr));
            _exit(127);
        }
    }
    ~PtyKavel() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(fd_);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // Reads the screen until `text` has appeared; false after 20 s.
    bool Expect(const std::string &text) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (screen_.find(text, seen_) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !ReadSome(100)) {
                if (std::chrono::steady_clock::now() > deadline) return false;
            }
        }
        seen_ = screen_.find(text, seen_) + text.size();
        return true;
    }
    void Send(const std::string &text) { (void)!write(fd_, text.data(), text.size()); }

    // Waits for the program to end; its exit code, or -1.
    int Wait() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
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

    std::string File(const std::string &name) const {
        std::ifstream in(folder_ + "/" + name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(folder_)) names.push_back(e.path().filename());
        return names;
    }
    const std::string &Screen() const { return screen_; }

  private:
    bool ReadSome(int ms) {
        pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) return false;
        screen_.append(buf, static_cast<size_t>(n));
        return true;
    }

    std::string folder_;
    pid_t pid_ = -1;
    int fd_ = -1;
    bool exited_ = false;
    std::string screen_;
    size_t seen_ = 0;
};

TEST(KavelBinary, ExitAtTheMenuWithCode0) {
    DeviceHome home;
    home.AddDevice("fake.json", "Fake pass-thru", FAKE_PASSTHRU_32);
    PtyKavel kavel(home.Path());
    ASSERT_TRUE(kavel.Expect("Enter choice (1, 2 or 3) (E to exit): "));
    kavel.Send("E\n");
    EXPECT_EQ(kavel.Wait(), 0);
    EXPECT_TRUE(kavel.Files().empty());
}

TEST(KavelBinary, NoDeviceEndsWithCode2) {
    DeviceHome home;
    PtyKavel kavel(home.Path());
    EXPECT_EQ(kavel.Wait(), 2);
    EXPECT_NE(kavel.Screen().find("FAILURE: No interfaces found in registry"), std::string::npos);
    EXPECT_NE(kavel.Screen().find("FAILURE: J2534 interface not found"), std::string::npos);
}

TEST(KavelBinary, CtrlCEndsWithCode32) {
    DeviceHome home;
    home.AddDevice("fake.json", "Fake pass-thru", FAKE_PASSTHRU_32);
    PtyKavel kavel(home.Path());
    ASSERT_TRUE(kavel.Expect("(E to exit): "));
    kavel.Send("1\n");
    ASSERT_TRUE(kavel.Expect("(1981 to 2039): "));
    kavel.Send("\x03");  // Ctrl-C while kavel waits for the answer
    EXPECT_EQ(kavel.Wait(), 32);
    EXPECT_NE(kavel.Screen().find("FAILURE: Ctrl-C :: terminating application"), std::string::npos);
    EXPECT_NE(kavel.Screen().find("RESULTS: **** Failures detected, view kavel"), std::string::npos);
    EXPECT_TRUE(kavel.Files().empty());
}

// A whole static run with a device whose library uses 64-bit longs.
TEST(KavelBinary, StaticRunWritesItsLog) {
    DeviceHome home;
    home.AddDevice("a.json", "First pass-thru", FAKE_PASSTHRU_32);
    home.AddDevice("b.json", "Wide pass-thru", FAKE_PASSTHRU_64, 8);
    PtyKavel kavel(home.Path());
    const std::vector<std::pair<std::string, std::string>> dialogue = {
        {"Enter device number (1-2): ", "2"},
        {"(E to exit): ", "1"},
        {"(1981 to 2039): ", "2012"},
        {"Toyota...): ", "Honda"},
        {"CR-V...): ", "CR-V"},
        {"(239 for 29-Bit ID)):  ", "2"},
        {"(239 for 29-Bit ID)):  ", "2"},
        {"(1 to 2)? ", "1"},
        {"(1 to 4)? ", "3"},
        {"(1 to 10)? ", "1"},
        {"(1 to 3)? ", "1"},
        {"(Enter Yes or No):  ", "n"},
        {"(Press Enter to continue):  ", "A. Tester"},
    };
    for (const auto &[prompt, answer] : dialogue) {
        ASSERT_TRUE(kavel.Expect(prompt)) << prompt << "\n" << kavel.Screen();
        kavel.Send(answer + "\n");
    }
    EXPECT_EQ(kavel.Wait(), 2);
    std::string log = kavel.File("2012-Honda-CR-V-1.log");
    for (const char *line : {
             "INFORMATION: **** LOG FILENAME 2012-Honda-CR-V-1.log ****\n",
             "INFORMATION: Device = Wide pass-thru\n",
             "INFORMATION: Device 2 selected\n",
             "INFORMATION: What type of powertrain is in this vehicle?  HEV\n",
             " (Press Enter to continue):  A. Tester\n",
             "FAILURE: Test section 5 is not available in this version of kavel\n",
             "RESULTS: **** Kavel-3 Static Test FAILED ****\n",
             "RESULTS: **** Failures detected, view 2012-Honda-CR-V-1.log file ****\n",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(kavel.Files(), std::vector<std::string>{"2012-Honda-CR-V-1.log"});
}

}  // namespace
