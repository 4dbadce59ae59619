// status.h - the J2534 status codes by name, and what an operator can check when one ends a call
#pragma once

#include <cstdint>

// The J2534-1 name of a status code ("ERR_DEVICE_NOT_CONNECTED"), or null
// for a code J2534-1 does not define (a vendor's own).
const char *J2534StatusName(int32_t status);

// The latest device call that a J2534 FAILURE line reported; written by
// LogJ2534StatusLines, read by the account of a failed protocol determination.
struct J2534Failure {
    char Call[64];  // as the J2534 FAILURE line names it ("PassThruConnect"); "" before the first
    int32_t Status;
};
extern J2534Failure gLastJ2534Failure;

// The J2534 FAILURE line of a device call, "<call> returned <code>", followed
// by an INFORMATION line that names the code and, for the codes an operator
// can act on, one that says what to check (not for a failure kept off the
// screen: that one is expected noise). `toScreen` as for Log; the lines
// always go to the log.
void LogJ2534Error(const char *call, int32_t status, int toScreen = 1);

// The INFORMATION lines that follow a J2534 FAILURE line about `call`
// returning `status` (for the failure lines that LogJ2534Error does not write).
void LogJ2534StatusLines(const char *call, int32_t status, int toScreen = 1);
