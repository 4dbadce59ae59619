// section11_state.h - what Tests 10.10 and 11.1 leave for the I/M readiness monitor, set up against the simulated vehicle
//
// The monitor of Test 11.2 compares each ECU's counters with the baseline of
// Test 10.10 and reads the supported monitors from Test 11.1's PID $01
// answer. These helpers bring a connected simulated vehicle to that point
// without the rest of the sections, for the monitor's tests and the monitor
// probe. They use no test framework.
#pragma once

#include <cstdint>

// With the device open and the protocol determined: reads the PID and INF
// support, allocates the dynamic and section 11 records, captures the
// counters as Test 10.10 does and keeps PID $01 as Test 11.1 does, then
// sets the test number to 11.2 with gTestStepFailed clear. PASS, or FAIL
// when the PID support could not be read (a vehicle without counters or
// INFs still gets the records).
int PrepareImMonitor();

// The monitor as Test 11.2 runs it: the periodic messages stopped and the
// inter-request delay waited before, restarted after. Its result.
int RunImMonitor(int resumed, uint32_t engineStartTick);
