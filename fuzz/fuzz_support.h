// fuzz_support.h - what every fuzz target needs: a quiet log on the virtual clock, a scratch folder
#pragma once

#include <string>

// Installs the virtual clock and a console that keeps nothing, sends the log
// to the null device, and makes a fresh scratch folder; once per process.
// Returns the folder.
const std::string &FuzzSetUp(const char *name);

// Writes `size` bytes to `path`, replacing the file.
void FuzzWriteFile(const std::string &path, const uint8_t *data, size_t size);

// Forgets what the previous input left on the screen and in the counters.
void FuzzNextInput();
