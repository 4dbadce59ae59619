// sysinfo-posix.cc - the operating-system line of the log header on POSIX
#include "platform/sysinfo.h"

#include <cstdio>
#include <sys/utsname.h>

bool PlatformOsLine(char *text, size_t size) {
    utsname u;
    if (uname(&u) != 0)
        snprintf(text, size, "Operating system unknown\n");
    else
        snprintf(text, size, "%s %s\n", u.sysname, u.release);
    return false;
}
