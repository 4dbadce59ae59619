// keyboard.h - the monitors' keyboard: the key test, the key read without echo, polling between passes
//
// The console delivers a key as one code, or, for the extended keys (Page Up,
// Page Down, the arrows, F1 ...), as two: a first code of 0 or 0xE0, then the
// key's own code on the next read. ReadKey joins the two, so that a caller can
// never take the second code of an extended key for a key of its own.
#pragma once

#include <cstdint>

constexpr int KEY_NONE = -1;          // no key: time up, or end of input
constexpr int KEY_ESC = 0x1B;
constexpr int KEY_ENTER = '\r';
constexpr int KEY_EXTENDED = 0x100;   // ReadKey's code of an extended key: KEY_EXTENDED | second code
constexpr int KEY_PAGE_UP = KEY_EXTENDED | 0x49;
constexpr int KEY_PAGE_DOWN = KEY_EXTENDED | 0x51;
constexpr uint32_t KEY_POLL_MS = 50;  // the monitors test the keyboard this often between passes

// The first code of an extended key.
inline bool IsExtendedKeyPrefix(int code) { return code == 0 || code == 0xE0; }

// Whether a key code is waiting. Never blocks; input that is not a console
// or terminal has no keys.
bool KeyWaiting();
// One code, without echo and without Enter; blocks. KEY_NONE at end of input.
int ReadKeyCode();
// One whole key: an ordinary key's code, KEY_EXTENDED | second code for an
// extended key; blocks. KEY_NONE at end of input.
int ReadKey();
// Tests the keyboard every KEY_POLL_MS (sleeping in between) until a key is
// waiting or the millisecond tick reaches `untilTickMs`. The key (as ReadKey),
// or KEY_NONE when the time is up.
int PollKeyUntil(uint32_t untilTickMs);
