// diagnostic_data.h - the service $01 data step: every PID an ECU announces, read and judged
//
// VerifyDiagnosticData is the test step "Verify Diagnostic Data (Service
// $01)" of Tests 5.6 (engine off), 5.10 (engine running), 10.2 (log-only,
// engine off) and 10.13 (after the drive cycle). It checks the PID support
// answers, asks every announced PID alone, hands each ECU's answer to the
// handler of its PID (pid_handlers.h) and checks that the vehicle answered
// the PIDs its kind requires.
#pragma once

#include <array>
#include <cstdint>

// With `logOnly` (Test 10.2) the rules marked "unless log-only" are skipped,
// and so are PID $01's readiness rules, the required-support rules, the group
// support check and the final link check. FAIL when a FAILURE was logged
// during the step, or the operator chose to stop after a problem; else PASS.
int VerifyDiagnosticData(int logOnly);

// Judges ECU `ecuIndex`'s saved service $01 answer by the PID byte it
// starts with: PID $01 is saved for the readiness rules and, unless
// `logOnly`, checked by VerifyPid01 (which ORs the monitors into
// *monitorMask); PIDs $41 and $1C go to VerifyPid41 and VerifyObdSup, any
// other to its handler (none: not judged). Reports through Log only.
void JudgePidAnswer(int ecuIndex, int logOnly, uint32_t *monitorMask);

// The required-support rules of the vehicle the operator described (engine,
// compliance and vehicle type, powertrain, model year) on the current
// protocol. `answered` has a flag per PID: some announcing ECU returned data
// for it; `monitorMask` holds the monitor support flags VerifyPid01 recorded
// for all ECUs (readiness.h). Logs a FAILURE or WARNING per rule broken, then
// whether all required PIDs are supported.
void VerifyRequiredPidSupport(const std::array<bool, 256> &answered, uint32_t monitorMask);
