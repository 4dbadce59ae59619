// environment-win32.cc - environment variables through the C library; the user's folder is %USERPROFILE%
//
// _putenv_s changes both the C library's copy, which getenv() reads, and the
// process environment, which programs started later inherit.
#include "platform/environment.h"

#include <cstdlib>

const char *const kPlatformUserFolderVariable = "USERPROFILE";

bool PlatformSetEnv(const char *name, const char *value) { return _putenv_s(name, value ? value : "") == 0; }
