// binding.h - the loaded pass-thru library and the open device
#pragma once

#include <cstdint>

#include "passthru/passthru_api.h"

struct DynLib;

extern uint32_t gDeviceID;          // the open device; written by the start-up and the J2534-2 re-open
extern DynLib *gPassThruLibrary;    // the vendor's library while loaded; written by the binding

// Loads the library at `path` and binds the fourteen entry points into
// gPassThruApi, in binding order. `longSize` is the width of the library's
// unsigned long (4, or 8 for an LP64 library with native longs), as the
// device file `deviceFile` (null: not known) says; every out-parameter the
// library writes has room for either width, and the first PassThruOpen checks
// the width: a library whose longs differ is closed again with a FAILURE that
// names the device file, and the open fails with ERR_FAILED. Logs a FAILURE
// naming the library (and the first missing entry point) and returns FAIL
// when it cannot bind; the library then stays loaded until it is unloaded.
int LoadPassThruLibrary(const char *path, int longSize, const char *deviceFile = nullptr);

// Unloads the library and clears gPassThruApi; false when the system refused.
bool UnloadPassThruLibrary();
