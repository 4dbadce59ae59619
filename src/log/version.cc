// version.cc - this build's identification, given by the build (KAVEL_BUILD_ID)
#include "log/version.h"

#ifndef KAVEL_BUILD_ID
#define KAVEL_BUILD_ID "unknown"
#endif

const char *KavelBuildId() { return KAVEL_BUILD_ID; }
