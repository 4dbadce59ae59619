// scripted_console.cc - the tests' scripted console and its screen buffer
#include "tests/support/scripted_console.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/console.h"

namespace {

// Plays the operator and the screen behind function tables that carry no object, so the static
// handlers find theirs through gActive, and one console may be installed at a time. Written text
// and echoed answers both pass through Put(), which fills the cells and moves the cursor; the cell
// operations act on the same cursor and attribute. Reading a line takes the scripted answers
// first, then asks the responder, then runs the one-time action and reports end of input.
ScriptedConsole *gActive = nullptr;  // the console installed now

}  // namespace

ScriptedConsole::ScriptedConsole(std::vector<std::string> answers)
    : answers_(answers.begin(), answers.end()) {
    static const PlatformConsole console = {Write, ReadLine, KeyPending, ReadKey, Discard};
    static const PlatformScreen screen = {ClearCells, SetCursor, GetCursor, SetAttribute, SaveCursor, RestoreCursor};
    // Set before the tables are installed, since the handlers other than Discard() dereference it;
    // the destructor undoes this in reverse.
    gActive = this;
    PlatformSetConsole(&console);
    PlatformSetScreen(&screen);
}

ScriptedConsole::~ScriptedConsole() {
    PlatformSetScreen(nullptr);
    PlatformSetConsole(nullptr);
    gActive = nullptr;
}

// One character at the cursor, as a console in its processed-output mode
// takes it.
void ScriptedConsole::Put(char c) {
    switch (c) {
    case '\n':
        cursorX_ = 0;
        cursorY_++;
        break;
    case '\r':
        cursorX_ = 0;
        break;
    case '\a':
        break;
    case '\b':
        if (cursorX_ > 0) cursorX_--;
        break;
    default:
        cells_.Set(cursorX_, cursorY_, c, attribute_);
        // The wrap is immediate: 80 characters from column 0 and then a line end move the cursor
        // two rows down, with an untouched row between.
        if (++cursorX_ == kColumns) {
            cursorX_ = 0;
            cursorY_++;
        }
    }
    // One character adds at most one row and SetCursor() stays below kRows, so testing for
    // equality is enough.
    if (cursorY_ == kRows) {  // the buffer scrolls up one row
        cells_.ScrollUp(attribute_);
        cursorY_ = kRows - 1;
    }
}

void ScriptedConsole::Write(const char *text) {
    gActive->screen_ += text;
    gActive->operations_.push_back(std::string("text ") + text);
    for (const char *p = text; *p; p++) gActive->Put(*p);
}

int ScriptedConsole::ReadLine(char *buf, size_t size) {
    std::string asked;
    if (gActive->answers_.empty() && gActive->responder_ &&
        gActive->responder_(gActive->screen_.substr(gActive->answeredAt_), &asked))
        gActive->answers_.push_back(asked);
    if (gActive->answers_.empty()) {
        if (void (*action)() = gActive->whenDone_) {
            // Cleared before the call, so that a read made from within the action gets end of
            // input and does not run it again.
            gActive->whenDone_ = nullptr;
            action();
        }
        return -1;
    }
    std::string line = gActive->answers_.front();
    gActive->answers_.pop_front();
    gActive->screen_ += line + "\n";  // what the operator typed shows on the screen
    gActive->answeredAt_ = gActive->screen_.size();
    for (char c : line + "\n") gActive->Put(c);
    snprintf(buf, size, "%s", line.c_str());
    // The length that fitted into buf: "hello" with size 4 stores "hel" and returns 3.
    return static_cast<int>(line.size() < size ? line.size() : size - 1);
}

int ScriptedConsole::KeyPending() {
    const auto &keys = gActive->keys_;
    // The signed difference holds across a wrap of the tick counter: a key due at 0xFFFFFFF0 is 32
    // ms old at tick 0x10. Only the front key is looked at, so it holds back those behind it.
    return !keys.empty() && static_cast<int32_t>(PlatformTickMs() - keys.front().first) >= 0 ? 1 : 0;
}

int ScriptedConsole::ReadKey() {
    if (gActive->keys_.empty()) return -1;
    int k = gActive->keys_.front().second;
    gActive->keys_.pop_front();
    return k;
}

void ScriptedConsole::Discard() {}

void ScriptedConsole::ClearCells(uint8_t attribute) {
    ScriptedConsole &c = *gActive;
    c.operations_.push_back("clear " + std::to_string(attribute));
    c.cells_.Fill(attribute);
    c.attribute_ = attribute;
    c.cursorX_ = c.cursorY_ = 0;
}

// A cell outside the buffer leaves the cursor where it is, as on a console.
void ScriptedConsole::SetCursor(int column, int row) {
    ScriptedConsole &c = *gActive;
    // Recorded before the range check, so a move that is refused is listed too.
    c.operations_.push_back("cursor " + std::to_string(column) + "," + std::to_string(row));
    if (column < 0 || row < 0 || column >= kColumns || row >= kRows) return;
    c.cursorX_ = column;
    c.cursorY_ = row;
}

bool ScriptedConsole::GetCursor(int *column, int *row) {
    *column = gActive->cursorX_;
    *row = gActive->cursorY_;
    return true;
}

void ScriptedConsole::SetAttribute(uint8_t attribute) {
    gActive->operations_.push_back("attribute " + std::to_string(attribute));
    gActive->attribute_ = attribute;
}

void ScriptedConsole::SaveCursor() {
    gActive->operations_.push_back("save cursor");
    gActive->savedX_ = gActive->cursorX_;
    gActive->savedY_ = gActive->cursorY_;
}

void ScriptedConsole::RestoreCursor() {
    gActive->operations_.push_back("restore cursor");
    gActive->cursorX_ = gActive->savedX_;
    gActive->cursorY_ = gActive->savedY_;
}
