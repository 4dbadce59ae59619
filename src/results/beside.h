// beside.h - the results file kavel writes beside each log it closes
#pragma once

#include <string>

// `logPath` with its ".log" (if any) replaced by `extension` (".json", ".html").
std::string ResultsPathFor(const std::string &logPath, const char *extension);

// True when `name` is a plain file name of the working folder: no folder or
// drive in it, not "." or "..", no control character. kavel writes results
// only beside such a log, so that no text from outside (a VIN, a name in a
// log) can ever make it write elsewhere.
bool IsPlainFileName(const std::string &name);

// Reads the closed log file `logName` back (the one reader of every log) and
// writes its results as `logName` without ".log" plus ".json", replacing an
// earlier one; `exitCode` is the program's exit code when this log ends the
// program, -1 when the program goes on (a vehicle report, a static log that
// the dynamic run follows). The file is written whole or not at all. Returns
// false, after a line on the screen, when it could not be written.
bool WriteResultsBeside(const char *logName, int exitCode);

// Writes `text` to `path` through a temporary file beside it and a rename,
// so that a reader never sees half a file. False when that failed.
bool WriteWholeFile(const std::string &path, const std::string &text);

// Reads the whole file `path`; false when it cannot be read (or is not a
// regular file: a FIFO or a device never makes the read wait).
bool ReadWholeFile(const std::string &path, std::string *text);
