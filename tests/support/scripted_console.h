// scripted_console.h - a console for tests: scripted operator answers, captured screen text
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Installs itself as the console for as long as it lives. Lines are answered
// from the script in order; when the script is used up, reading reports end of
// input. Keys for the key-polling monitors come from their own queue.
class ScriptedConsole {
  public:
    explicit ScriptedConsole(std::vector<std::string> answers = {});
    ~ScriptedConsole();
    ScriptedConsole(const ScriptedConsole &) = delete;
    ScriptedConsole &operator=(const ScriptedConsole &) = delete;

    void Answer(const std::string &line) { answers_.push_back(line); }
    void Key(int code) { keys_.push_back(code); }
    // When the answers are used up, `action` runs (once) instead of end of input
    // (for example the Ctrl-C handler, as if the operator pressed it then).
    void WhenDone(void (*action)()) { whenDone_ = action; }
    size_t AnswersLeft() const { return answers_.size(); }

    // Everything written to the screen so far.
    const std::string &Screen() const { return screen_; }
    void ClearScreen() { screen_.clear(); }

  private:
    static void Write(const char *text);
    static int ReadLine(char *buf, size_t size);
    static int KeyPending();
    static int ReadKey();
    static void Discard();

    std::deque<std::string> answers_;
    std::deque<int> keys_;
    std::string screen_;
    void (*whenDone_)() = nullptr;
};
