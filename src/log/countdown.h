// countdown.h - waits shown on one self-overwriting screen line: "... Time Remaining = N sec"
//
// A wait in which kavel sends nothing leaves the operator before a silent
// screen, as if it had hung. These lines say what kavel waits for and how
// long it still takes. They go to the screen only, never to the log; each
// ends in a carriage return, so that the next one overwrites it; and the
// line is blanked when the wait ends, so that the next message starts on a
// clean line.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

constexpr uint32_t COUNTDOWN_INTERVAL_MS = 1000;  // a countdown line is rewritten at most this often
constexpr uint32_t COUNTDOWN_MIN_WAIT_MS = 2000;  // SleepWithCountdown shows waits from this long on

// The seconds a wait still takes while `leftMs` are left: whole seconds,
// rounded up, so that a countdown never shows 0 while it still waits and
// steps once a second however late a sleep returns (5000 ms left show 5,
// 4001 ms 5, 4000 ms 4, 1 ms 1).
inline int CountdownSeconds(uint32_t leftMs) { return static_cast<int>((leftMs + 999) / 1000); }

// One self-overwriting screen line. Show writes the formatted text at once,
// Update only when at least COUNTDOWN_INTERVAL_MS have passed since the line
// was last written (the first time at once); a carriage return follows the
// text. Both write even while Log's screen echo is off, so that a loop that
// silences Log (the burst test) can still show its progress; a caller whose
// line would disturb a screen that a monitor owns checks gScreenEchoOff
// itself. The line is blanked when the object goes, unless Clear or Finish
// ended it before. The clock is the system tick (platform/clock.h).
class CountdownLine {
  public:
    CountdownLine() = default;
    ~CountdownLine() { Clear(); }
    CountdownLine(const CountdownLine &) = delete;
    CountdownLine &operator=(const CountdownLine &) = delete;

    void Show(const char *format, ...) __attribute__((format(printf, 2, 3)));
    // Returns true when the line was written.
    bool Update(const char *format, ...) __attribute__((format(printf, 2, 3)));
    // Blanks the line and puts the cursor back at its start.
    void Clear();
    // Leaves the last text standing and moves the cursor to the next line.
    void Finish();

  private:
    void Write(const char *format, va_list args);

    bool shown_ = false;   // a text is on the line
    uint32_t lastTick_ = 0;  // when it was written
    size_t width_ = 0;     // the longest text written since the line was last ended
};

// Sleeps `ms` milliseconds, the way a mandated wait does. A wait of
// COUNTDOWN_MIN_WAIT_MS or more shows, while the screen echo is on,
// "INFORMATION: <what> Time Remaining = N sec" with the seconds left
// (CountdownSeconds), rewritten as N changes, and blanks it at the end; `what` is formatted from
// `format` (a noun for the wait: "ISO9141 K-line rest"). Shorter waits, and
// waits while a monitor owns the screen, sleep without a line.
void SleepWithCountdown(uint32_t ms, const char *format, ...) __attribute__((format(printf, 2, 3)));
