// environment-posix.cc - environment variables through setenv; the user's folder is $HOME
#include "platform/environment.h"

#include <cstdlib>

const char *const kPlatformUserFolderVariable = "HOME";

bool PlatformSetEnv(const char *name, const char *value) {
    return (value && *value ? setenv(name, value, 1) : unsetenv(name)) == 0;
}
