// pty_kavel.h - the real kavel binary on a pseudo-terminal, in a fresh working folder, as an operator runs it
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class PtyKavel {
  public:
    // Starts `program` (KAVEL_BINARY unless named) with $HOME = `home` and the
    // further environment variables `env` ("NAME=value").
    explicit PtyKavel(const std::string &home, const std::vector<std::string> &env = {},
                      const std::string &program = KAVEL_BINARY);
    ~PtyKavel();
    PtyKavel(const PtyKavel &) = delete;
    PtyKavel &operator=(const PtyKavel &) = delete;

    // Reads the screen until `text` has appeared after what earlier calls
    // found; false after `seconds`.
    bool Expect(const std::string &text, int seconds = 20);
    // Reads what the program writes within `ms` milliseconds (to Screen()).
    void Pump(int ms) { ReadSome(ms); }
    void Send(const std::string &text);
    // Sends the signal `sig` to kavel.
    void Signal(int sig);
    // Closes the terminal, as when its window is closed: kavel's side hangs up.
    // Nothing more is read from the screen afterwards.
    void CloseTerminal();

    // Waits for the program to end; its exit code, or -1.
    int Wait(int seconds = 20);

    // A file of the working folder ("" when it does not exist), and the names there, sorted.
    std::string File(const std::string &name) const;
    std::vector<std::string> Files() const;
    const std::string &Folder() const { return folder_; }
    const std::string &Screen() const { return screen_; }

  private:
    bool ReadSome(int ms);

    std::string folder_;
    pid_t pid_ = -1;
    int fd_ = -1;
    bool exited_ = false;
    std::string screen_;
    size_t seen_ = 0;
};
