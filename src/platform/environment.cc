// environment.cc - the user's own folder, from the variable each system keeps it in
#include "platform/environment.h"

#include <cstdlib>

const char *PlatformUserFolder() {
    const char *folder = getenv(kPlatformUserFolderVariable);
    return folder && *folder ? folder : nullptr;
}
