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

    void Answer(const std::string &line) { answers_.push_back(line); }
    // One key code, waiting at once / from the millisecond tick `tickMs` on.
    void Key(int code) { keys_.emplace_back(0u, code); }
    void KeyAt(uint32_t tickMs, int code) { keys_.emplace_back(tickMs, code); }
    // When the answers are used up, `action` runs (once) instead of end of input
    // (for example the Ctrl-C handler, as if the operator pressed it then).
    void WhenDone(void (*action)()) { whenDone_ = action; }
    // An operator who reads the screen: when the scripted answers are used
    // up, each line read asks `responder` with what the screen shows since
    // the previous answer; it gives the line and returns true, or returns
    // false for the end of input.
    using Responder = std::function<bool(const std::string &shown, std::string *line)>;
    void Respond(Responder responder) { responder_ = std::move(responder); }
    size_t AnswersLeft() const { return answers_.size(); }
    size_t KeysLeft() const { return keys_.size(); }

    // Everything written to the screen so far, as a text stream.
    const std::string &Screen() const { return screen_; }
    void ClearScreen() { screen_.clear(); }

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

    std::deque<std::string> answers_;
    std::deque<std::pair<uint32_t, int>> keys_;  // from which tick, the code
    std::string screen_;
    size_t answeredAt_ = 0;  // the screen's length at the last answer
    void (*whenDone_)() = nullptr;
    Responder responder_;

    ScreenCells cells_{kColumns, kRows};
    int cursorX_ = 0, cursorY_ = 0;
    int savedX_ = 0, savedY_ = 0;
    uint8_t attribute_ = 7;
    std::vector<std::string> operations_;
};
