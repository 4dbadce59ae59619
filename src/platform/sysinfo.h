// sysinfo.h - the operating-system line of the log header
#pragma once

#include <cstddef>

// Fills `text` with the operating-system line (with its newline) and returns
// true when it is to be logged as a WARNING rather than as INFORMATION.
// Windows: "Windows NT/2K/XP/7/8/10\n", or the WARNING "Windows 9X/ME\n" before
// version 5.0. POSIX: the system's name and release, for example "Linux 6.1.0\n".
bool PlatformOsLine(char *text, size_t size);
