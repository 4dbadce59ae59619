// readiness.h - monitor status of PIDs $01 and $41, and the IM readiness check
//
// PID $01 tells which emission monitors an ECU supports and which are not yet
// complete since DTCs were cleared (the IM readiness word), PID $41 which are
// enabled and complete this drive cycle. Both are read against the operator's
// engine type, compliance type and model year, the engine state the step
// expects and the test section. Each rule broken is a FAILURE line.
#pragma once

#include <cstdint>

// Flags VerifyPid01 ORs into its caller's monitor support mask, named by the
// byte and bit of PID $01 that announce the monitor.
enum MonitorSupportFlag : uint32_t {
    MON_SUP_C0 = 0x100,    // catalyst (compression ignition: NMHC catalyst)
    MON_SUP_C2 = 0x400,    // evaporative system; spark ignition with US OBD II, HD OBD or China OBD only
    MON_SUP_C3 = 0x800,    // secondary air (compression ignition: boost pressure)
    MON_SUP_C5 = 0x2000,   // O2 sensor (compression ignition: exhaust gas sensor)
    MON_SUP_C6 = 0x4000,   // O2 sensor heater (compression ignition: PM filter)
    MON_SUP_C7 = 0x8000,   // EGR
    MON_SUP_B0 = 0x10000,  // misfire
    MON_SUP_B1 = 0x20000,  // fuel system
};

// Keeps the first bytes of ECU `ecu`'s latest PID $01 answer (PID byte first)
// in its gstEcuSIDData record, where the readiness rules read them.
void SavePid01Data(int ecu);

// The ECU's saved PID $01 bytes as INFORMATION lines: the whole word, or with
// `fromLastRequest` bytes B to D as read before a code clear.
void LogImReadiness(int ecu, int fromLastRequest);

// Checks the ECU's PID $01 data (PID byte first) and ORs the monitors it
// supports into *monitorMask. The data must also be saved (SavePid01Data).
int VerifyPid01(const uint8_t *data, int ecu, uint32_t *monitorMask);  // PASS or FAIL

// Checks the ECU's PID $41 data (PID byte first) against its saved PID $01
// answer. With `logOnly` (Test 10.2) incomplete monitors are not demanded.
int VerifyPid41(const uint8_t *data, int ecu, int logOnly);  // PASS or FAIL

// Reads PID $01 of every ECU that announces it and checks each answer
// (Tests 10.6, 11.5 and 11.8).
int VerifyImReadiness();  // PASS or FAIL
