// devices.h - the pass-thru devices installed on this machine
//
// Windows: one subkey per device under the registry key
// HKEY_LOCAL_MACHINE\Software\PassThruSupport.04.04 (the 32-bit view) with the values Name,
// FunctionLibrary and the protocol flags. POSIX: one JSON file per device in
// $HOME/.passthru/ (not recursive), taken in file-name order, the convention
// that Linux pass-thru drivers install themselves by.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int MAX_PASSTHRU_DEVICES = 50;
constexpr size_t DEVICE_TEXT_SIZE = 300;  // 299 characters and the terminator
constexpr int DEVICE_PROTOCOL_COUNT = 6;

// The protocol value names in the order they are queried and listed.
extern const char *const kDeviceProtocolNames[DEVICE_PROTOCOL_COUNT];  // "CAN", "ISO9141", ...

struct PlatformDevice {
    bool Usable;                          // false: the entry is skipped; Problem says why
    char Source[DEVICE_TEXT_SIZE];        // where it was found (file path or key name)
    char Problem[DEVICE_TEXT_SIZE];       // why it is not usable
    bool HasName;
    char Name[DEVICE_TEXT_SIZE];
    bool HasLibrary;
    char Library[DEVICE_TEXT_SIZE];       // "~" already expanded on POSIX
    bool HasProtocol[DEVICE_PROTOCOL_COUNT];
    uint32_t Protocol[DEVICE_PROTOCOL_COUNT];  // the value when present (0 = not supported)
    int LongSize;                         // width of the library's unsigned long: 4 or 8
};

enum DeviceListResult {
    DEVICES_OK = 0,
    DEVICES_NO_SOFTWARE_KEY = 1,   // Windows: HKLM\Software cannot be opened
    DEVICES_NO_PASSTHRU_KEY = 2,   // Windows: ...\PassThruSupport.04.04 cannot be opened
};

// Goes through every entry in enumeration order. The usable ones fill `out`
// up to `max` (*count of them); usable entries beyond that are only counted
// (*leftOut); each unusable one is handed to `skipped` (may be null) as it is
// found, with the number of usable entries found before it, so that it can
// be named in its place. `where` receives a description of the place
// searched (POSIX: the folder), "" when there is nothing to say. Never blocks
// on anything but the file system or registry.
DeviceListResult PlatformListDevices(PlatformDevice *out, int max, int *count, int *leftOut,
                                     void (*skipped)(const PlatformDevice &, int usableBefore), char *where, size_t whereSize);

// What to tell the operator when no usable device was found, after the
// FAILURE: where this system looks (`where`, as PlatformListDevices gave it)
// and how a device gets there; "" when the system's own message says it all.
void PlatformNoDeviceHint(const char *where, char *out, size_t size);
