// command.h - run another program and wait for it, and the working folder
#pragma once

#include <cstddef>

// Runs the program argv[0] with the arguments argv[1] ... (argv ends with a
// null), each passed to it as one argument exactly as it is: no shell, no
// expansion of any kind. A program named without a folder is looked for on
// PATH. It runs in `folder` (null: the current folder), with kavel's
// standard output and error and the null device as its standard input, and
// the call blocks until it ends. Returns its exit code, or -1 when it could
// not be started or did not end by itself (a signal).
int PlatformRunCommand(const char *const *argv, const char *folder);

// The current folder into `buf`; false when it does not fit or cannot be read.
bool PlatformCurrentFolder(char *buf, size_t size);

// Makes `folder` the current folder; false when it is not a folder that can be entered.
bool PlatformChangeFolder(const char *folder);
