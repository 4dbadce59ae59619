// native.h - the operating system's own clock, console, library loader and Ctrl-C
//
// The functions of clock.h, console.h and dynlib.h first ask the replacement a
// test installed (clock.cc, console.cc, dynlib.cc) and otherwise call these,
// which each system implements in its *-posix.cc or *-win32.cc file; process.cc
// keeps the program's Ctrl-C handler and its end. Only src/platform includes
// this header.
#pragma once

#include <cstddef>
#include <cstdint>

struct DynLib;

// Clock: microseconds, monotonic, arbitrary origin; a sleep until such a time
// (at once when already past); the local time as "Sat Dec 19 04:37:39 2026",
// false when it is unknown.
uint64_t NativeNowUs();
void NativeSleepUntilUs(uint64_t us);
bool NativeCalendarTime(char *out, size_t size);

// Console. NativeReadByte blocks for one byte of standard input and returns
// -1 at end of input or on an error; NativeLineInput prepares the console for
// a line read (POSIX leaves raw mode). The screen functions do nothing when
// standard output is not a terminal or console.
void NativeWrite(const char *text);
void NativeLineInput();
int NativeReadByte();
int NativeKeyPending();
int NativeReadKey();
void NativeDiscardInput();
void NativeClearScreen(uint8_t attribute);
void NativeSetCursor(int column, int row);
bool NativeGetCursor(int *column, int *row);
void NativeSetAttribute(uint8_t attribute);
void NativeSaveCursor();
void NativeRestoreCursor();
void NativeRestore();

// Library loader, as in dynlib.h.
DynLib *NativeDynLibOpen(const char *path);
void *NativeDynLibSymbol(DynLib *lib, const char *name);
bool NativeDynLibClose(DynLib *lib);
const char *NativeDynLibError();

// Ctrl-C: NativeInstallCtrl arranges (once) for NativeCtrlPressed, which runs
// the program's handler, to be called on a thread of its own at every Ctrl-C
// and every other request from outside to end (process.h).
// NativeInputHungUp tells, once operator input has ended, whether it ended
// because the terminal or console went away (not the operator's end of input,
// not a pipe's end); the console then runs the handler as for those events.
void NativeInstallCtrl();
void NativeCtrlPressed();
bool NativeInputHungUp();
