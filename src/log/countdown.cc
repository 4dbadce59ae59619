// countdown.cc - self-overwriting countdown lines on the screen, and the waits that show one
#include "log/countdown.h"

#include <cstdio>
#include <cstring>

#include "log/log.h"
#include "platform/clock.h"

namespace {

// Keeps one line of screen text current by ending each write in a carriage return, so the next
// write lands on top of it. Show and Update both go through Write, which records the width that
// Clear blanks and the tick that Update measures from. SleepWithCountdown drives such a line
// through a timed wait, and its destructor blanks it on return.
constexpr size_t COUNTDOWN_TEXT_MAX = 200;  // a countdown line is one screen line

}  // namespace

void CountdownLine::Write(const char *format, va_list args) {
    char text[COUNTDOWN_TEXT_MAX + 2];
    int n = vsnprintf(text, COUNTDOWN_TEXT_MAX + 1, format, args);
    size_t length = n < 0 ? 0 : static_cast<size_t>(n) > COUNTDOWN_TEXT_MAX ? COUNTDOWN_TEXT_MAX : static_cast<size_t>(n);
    // A shorter text would leave the end of a longer one standing.
    while (length < width_) text[length++] = ' ';
    // At the full 200 characters these two take indexes 200 and 201, the last of the buffer.
    text[length] = '\r';
    text[length + 1] = '\0';
    WriteScreenText(text);
    if (length > width_) width_ = length;
    shown_ = true;
    lastTick_ = PlatformTickMs();
}

void CountdownLine::Show(const char *format, ...) {
    va_list args;
    va_start(args, format);
    Write(format, args);
    va_end(args);
}

bool CountdownLine::Update(const char *format, ...) {
    // The unsigned difference stays right when the tick wraps.
    if (shown_ && PlatformTickMs() - lastTick_ < COUNTDOWN_INTERVAL_MS) return false;
    va_list args;
    va_start(args, format);
    Write(format, args);
    va_end(args);
    return true;
}

void CountdownLine::Clear() {
    if (!shown_) return;
    char blank[COUNTDOWN_TEXT_MAX + 3];
    blank[0] = '\r';
    memset(blank + 1, ' ', width_);
    blank[width_ + 1] = '\r';
    blank[width_ + 2] = '\0';
    WriteScreenText(blank);
    shown_ = false;
    width_ = 0;
}

void CountdownLine::Finish() {
    if (!shown_) return;
    WriteScreenText("\n");
    // Keeps the destructor's Clear from writing over the next line.
    shown_ = false;
    width_ = 0;
}

void SleepWithCountdown(uint32_t ms, const char *format, ...) {
    if (ms < COUNTDOWN_MIN_WAIT_MS || gScreenEchoOff) {
        PlatformSleepMs(ms);
        return;
    }
    char what[COUNTDOWN_TEXT_MAX];
    va_list args;
    va_start(args, format);
    vsnprintf(what, sizeof what, format, args);
    va_end(args);

    CountdownLine line;
    const uint32_t start = PlatformTickMs();
    int shown = -1;
    for (;;) {
        // Measured from the start on each pass, so late sleeps do not add up.
        const uint32_t elapsed = PlatformTickMs() - start;
        if (elapsed >= ms) break;
        const uint32_t left = ms - elapsed;
        // With 2400 ms left this is 3 and the sleep 400 ms; then 2000 gives 2 and 1000 ms.
        const int seconds = CountdownSeconds(left);
        if (seconds != shown) {
            line.Show("INFORMATION: %s Time Remaining = %d sec  ", what, seconds);
            shown = seconds;
        }
        // Until the number of seconds left changes (or the wait ends).
        PlatformSleepMs(left - static_cast<uint32_t>(seconds - 1) * 1000);
    }
}
