// sysinfo-win32.cc - the operating-system line of the log header on Windows
#include "platform/sysinfo.h"

#include <windows.h>

#include <cstdio>

bool PlatformOsLine(char *text, size_t size) {
    // GetVersion: major version in the low byte. Windows 2000 is 5.0; every
    // later Windows reports at least that, whatever its manifest says.
    DWORD version = GetVersion();
    unsigned major = LOBYTE(LOWORD(version));
    bool old = major < 5;
    snprintf(text, size, "%s", old ? "Windows 9X/ME\n" : "Windows NT/2K/XP/7/8/10\n");
    return old;
}
