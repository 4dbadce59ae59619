// scripted_console.cc - the tests' scripted console
#include "tests/support/scripted_console.h"

#include <cstdio>

#include "platform/console.h"

namespace {

ScriptedConsole *gActive = nullptr;  // the console installed now

}  // namespace

ScriptedConsole::ScriptedConsole(std::vector<std::string> answers)
    : answers_(answers.begin(), answers.end()) {
    static const PlatformConsole console = {Write, ReadLine, KeyPending, ReadKey, Discard};
    gActive = this;
    PlatformSetConsole(&console);
}

ScriptedConsole::~ScriptedConsole() {
    PlatformSetConsole(nullptr);
    gActive = nullptr;
}

void ScriptedConsole::Write(const char *text) { gActive->screen_ += text; }

int ScriptedConsole::ReadLine(char *buf, size_t size) {
    if (gActive->answers_.empty()) {
        if (void (*action)() = gActive->whenDone_) {
            gActive->whenDone_ = nullptr;
            action();
        }
        return -1;
    }
    std::string line = gActive->answers_.front();
    gActive->answers_.pop_front();
    gActive->screen_ += line + "\n";  // what the operator typed shows on the screen
    snprintf(buf, size, "%s", line.c_str());
    return static_cast<int>(line.size() < size ? line.size() : size - 1);
}

int ScriptedConsole::KeyPending() { return gActive->keys_.empty() ? 0 : 1; }

int ScriptedConsole::ReadKey() {
    if (gActive->keys_.empty()) return -1;
    int k = gActive->keys_.front();
    gActive->keys_.pop_front();
    return k;
}

void ScriptedConsole::Discard() {}
