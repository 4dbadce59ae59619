// obd_sup.h - PID $1C: the OBD requirements an ECU reports, against the vehicle's compliance type
#pragma once

#include <cstdint>

// OBDSUP values are 0 to OBDSUP_VALUES - 1; each has a name ("reserved" for
// those not assigned).
constexpr int OBDSUP_VALUES = 0x40;

// Logs the ECU's OBDSUP value with its name and checks it against the
// operator's compliance type; a value out of range or not accepted for the
// compliance type is a FAILURE.
int VerifyObdSup(const uint8_t *data, int ecuIndex);  // PID $1C data, PID byte first; PASS or FAIL
