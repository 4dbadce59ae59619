// install.h - the simulated device, installed where this system's J2534 applications look for devices
//
// POSIX: one device file in $HOME/.passthru/ per library width, the way Linux
// pass-thru drivers install themselves. Windows: the subkey kavel-sim of
// HKEY_LOCAL_MACHINE\Software\PassThruSupport.04.04 in the 32-bit view, the
// way a vendor's installer registers a 32-bit J2534 DLL; there is only the
// 32-bit-long library. `kavel-sim install` writes one entry and removes the
// others, so that kavel lists exactly one simulated device.
#pragma once

#include <string>

constexpr const char *SIM_DEVICE_NAME = "kavel SIMULATED VEHICLE (not a real vehicle)";

// The simulated devices of this system. Columns: the entry (device file name,
// or registry subkey name); the width of the library's unsigned long; the
// device's name in kavel's list; the library file (the build's path).
struct SimDeviceEntry {
    const char *Entry;
    int LongSize;
    const char *Name;
    const char *Library;
};
extern const SimDeviceEntry kSimDevices[];
extern const int kSimDeviceCount;

// Writes the entry of `d`: its name, its library's absolute path, every
// protocol supported. `*where` names the file or key written; false, with
// the reason in `error`, when it cannot be written.
bool SimInstallEntry(const SimDeviceEntry &d, std::string *where, std::string *error);

// Removes the entry of `d`; true when there was one to remove (`*where` names it).
bool SimRemoveEntry(const SimDeviceEntry &d, std::string *where);
