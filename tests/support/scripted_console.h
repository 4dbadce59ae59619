// scripted_console.h - a console for tests: scripted operator answers and keys, the screen recorded
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/screen_cells.h"

// Installs itself as the console (and its screen) for as long as it lives.
// Lines are answered from the script in order; when the script is used up,
// reading reports end of input. Keys for the key-polling monitors come from
// their own queue, each from a tick of the platform clock on.
//
// What kavel writes is kept twice: as the text stream (Screen(), what a
// line-oriented console shows), and on a screen buffer of cells that the
// cell operations act on as a Windows console's would: text goes where the
// cursor is in the current attribute, a line end goes to the start of the
// next row, the last row scrolls up. Operations() lists every call in order.
class ScriptedConsole {
  public:
    static constexpr int kColumns = 80;  // the screen buffer of a classic console
    static constexpr int kRows = 300;

    explicit ScriptedConsole(std::vector<std::string> answers = {});
    ~ScriptedConsole();
    ScriptedConsole(const ScriptedConsole &) = delete;
    ScriptedConsole &operator=(const ScriptedConsole &) = delete;

    void Answer(const std::string &line) { answers_.push_back({line, nullptr}); }
    // The operator first does `first` (turns the key, starts the engine ...),
    // then types `line`: `first` runs when kavel reads the line.
    void Answer(const std::string &line, void (*first)()) { answers_.push_back({line, first}); }
    // `line` answers the question being asked now, before the scripted answers
    // (for an action at a prompt that decides the answer).
    void AnswerNow(const std::string &line) { answers_.push_front({line, nullptr}); }
    // Once the scripted answers are used up, every question gets `line`
    // instead of end of input.
    void AnswerAlways(const std::string &line) {
        always_ = line;
        answerAlways_ = true;
    }
    // One key code, waiting at once / from the millisecond tick `tickMs` on.
    void Key(int code) { keys_.emplace_back(0u, code); }
    void KeyAt(uint32_t tickMs, int code) { keys_.emplace_back(tickMs, code); }
    // An operator who gives up waiting: once the screen shows `text`, the key
    // `code` is pressed `delayMs` later, unless the screen rings the bell
    // before (the wait ended by itself). A wait that would otherwise never
    // end (a vehicle that never sets its code) ends this way.
    void KeyWhenShown(const std::string &text, uint32_t delayMs, int code = 'x') {
        keyTriggers_.push_back({text, delayMs, code});
    }
    // The operator who acts on what the screen shows without being asked
    // (drives once a monitor's screen is up): each time kavel writes text
    // that contains `text`, `action` runs, before the text reaches the screen.
    void OnShown(const std::string &text, std::function<void()> action) {
        shownActions_.emplace_back(text, std::move(action));
    }
    // When the answers are used up, `action` runs (once) instead of end of input
    // (for example the Ctrl-C handler, as if the operator pressed it then).
    void WhenDone(void (*action)()) { whenDone_ = action; }
    // The operator's action at a prompt: each time kavel reads the answer to
    // a prompt whose text (from its "PROMPT: " on) contains `prompt`, `action`
    // runs first, as the operator does what the prompt says before answering.
    // Every action whose text matches runs, in the order they were given.
    void OnPrompt(const std::string &prompt, std::function<void()> action) {
        actions_.emplace_back(prompt, std::move(action));
    }
    // The prompt being answered now (from its "PROMPT: " on), for an action.
    const std::string &Prompt() const { return prompt_; }
    // An operator who reads the screen: when the scripted answers are used
    // up, each line read asks `responder` with what the screen shows since
    // the previous answer; it gives the line and returns true, or returns
    // false for the end of input.
    using Responder = std::function<bool(const std::string &shown, std::string *line)>;
    void Respond(Responder responder) { responder_ = std::move(responder); }
    size_t AnswersLeft() const { return answers_.size(); }
    size_t KeysLeft() const { return keys_.size(); }
    // How often kavel tested whether a key is waiting.
    size_t KeyTests() const { return keyTests_; }

    // Everything written to the screen so far, as a text stream.
    const std::string &Screen() const { return screen_; }
    void ClearScreen() {
        screen_.clear();
        answeredAt_ = 0;
    }

    // The screen buffer: a cell's character and attribute, a row's text
    // without its trailing blanks, the cursor and the current attribute.
    char Cell(int x, int y) const { return cells_.Cell(x, y); }
    uint8_t Attribute(int x, int y) const { return cells_.Attribute(x, y); }
    std::string Row(int y) const { return cells_.Row(y); }
    std::pair<int, int> Cursor() const { return {cursorX_, cursorY_}; }
    uint8_t CurrentAttribute() const { return attribute_; }
    // "clear 7", "cursor 26,15", "attribute 248", "save cursor",
    // "restore cursor", "text <the text>"; in call order.
    const std::vector<std::string> &Operations() const { return operations_; }
    void ClearOperations() { operations_.clear(); }

  private:
    static void Write(const char *text);
    static int ReadLine(char *buf, size_t size);
    static int KeyPending();
    static int ReadKey();
    static void Discard();
    static void ClearCells(uint8_t attribute);
    static void SetCursor(int column, int row);
    static bool GetCursor(int *column, int *row);
    static void SetAttribute(uint8_t attribute);
    static void SaveCursor();
    static void RestoreCursor();

    void Put(char c);
    bool TriggeredKeyDue() const;

    struct Line {
        std::string Text;
        void (*First)();  // what the operator does before typing it, or null
    };
    std::deque<Line> answers_;
    std::deque<std::pair<uint32_t, int>> keys_;  // from which tick, the code
    struct KeyTrigger {
        std::string Text;
        uint32_t DelayMs;
        int Code;
    };
    std::vector<KeyTrigger> keyTriggers_;
    bool triggeredKey_ = false;  // a trigger's key is on its way
    uint32_t triggeredTick_ = 0;  // from this tick on
    int triggeredCode_ = 0;
    std::string prompt_;
    size_t keyTests_ = 0;
    std::string screen_;
    std::string always_;
    bool answerAlways_ = false;
    size_t answeredAt_ = 0;  // the screen's length at the last answer
    std::vector<std::pair<std::string, std::function<void()>>> actions_;
    std::vector<std::pair<std::string, std::function<void()>>> shownActions_;
    void (*whenDone_)() = nullptr;
    Responder responder_;

    ScreenCells cells_{kColumns, kRows};
    int cursorX_ = 0, cursorY_ = 0;
    int savedX_ = 0, savedY_ = 0;
    uint8_t attribute_ = 7;
    std::vector<std::string> operations_;
};
