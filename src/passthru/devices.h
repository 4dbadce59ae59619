// devices.h - the pass-thru devices installed on this machine and the operator's choice
#pragma once

#include "platform/devices.h"

// One row of the device table.
struct PassThruDevice {
    char Source[DEVICE_TEXT_SIZE];   // the device file or registry key it was found in
    char Name[DEVICE_TEXT_SIZE];     // display name, empty when the device has none
    char Library[DEVICE_TEXT_SIZE];  // path of its function library, empty when missing
    int LongSize;                    // width of the library's unsigned long: 4 or 8
};

extern PassThruDevice gDeviceTable[MAX_PASSTHRU_DEVICES];  // usable devices in enumeration order
extern int gDeviceCount;                                   // rows in use; written by EnumeratePassThruDevices
extern int gSelectedDevice;  // the row whose library is loaded, -1 before; written by SelectPassThruDevice

// Fills the device table, logging each device and its protocols. PASS or FAIL.
int EnumeratePassThruDevices();

// Finds the devices, asks the operator to pick one when there are several
// (Q01), and loads and binds its library. PASS, or FAIL after a FAILURE line.
int SelectPassThruDevice();

// The lines of the log header that identify the device in use: its name, its
// library with the width of the library's longs, and the versions the
// library reports (read now). The support engineer's first questions, so
// that every log answers them. INFORMATION lines, to the screen when
// `toScreen` is 1 and to the log when `toLog` is 1 (as LogHeader passes them).
void LogDeviceIdentity(int toScreen, int toLog);
