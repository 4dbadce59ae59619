// library.h - what both simulator libraries do around their exported entry points
//
// The export files (export32.cc, export64.cc) stay thin: each entry point
// calls SimLibraryEnter, forwards to its Sim* twin and, for the calls that
// change what the device presents, SimLibraryChanged. The Windows DLL exports
// the same names, __stdcall (J2534_API), through SIM_EXPORT; the linker drops
// the @N that the compiler appends to them (kavel_passthru_library).
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define SIM_EXPORT extern "C" __declspec(dllexport)
#else
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The first call chooses the vehicle: the control file's, else the file that
// KAVEL_SIM_VEHICLE names, else the compliant car of the source tree (when it
// cannot be read, PassThruOpen fails and says why). Every call then applies
// what changed in the control file.
void SimLibraryEnter();

// Rewrites the status file (after open, close, connect and disconnect).
void SimLibraryChanged();

// An exported call: enter, forward; the second form also rewrites the status.
template <typename F, typename... Args>
int32_t SimLibraryCall(F f, Args... args) {
    SimLibraryEnter();
    return f(args...);
}
template <typename F, typename... Args>
int32_t SimLibraryChangingCall(F f, Args... args) {
    SimLibraryEnter();
    int32_t status = f(args...);
    SimLibraryChanged();
    return status;
}
