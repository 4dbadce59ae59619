// link.h - between test steps: do all ECUs still answer, and is the engine as the step expects
#pragma once

constexpr unsigned ENGINE_RUNNING_MIN_RPM = 300;  // below this a running engine counts as off

// Asks every ECU for service $01 PID $00: PASS when exactly the operator's
// number of ECUs answers, else FAIL.
int VerifyLinkActive();

// Reads the engine speed and compares it with `expectedState` (0 off, 1
// running). PASS; FAIL when the state cannot be read and the operator goes on;
// does not return when the operator quits (gQuitHandler, the run flow's abort: exit code 4).
int VerifyVehicleState(int expectedState, int hybrid);
