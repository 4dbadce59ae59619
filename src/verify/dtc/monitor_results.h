// monitor_results.h - service $06: the on-board monitors' test results and the MIDs each monitor requires
//
// An ECU answers a MID with test records of nine bytes: MID, test ID
// (SDTID), unit and scaling ID (UASID), test value, minimum and maximum
// (two bytes each, high first); the K-line and J1850 answers are kept in
// the same form (obd/decode.cc). Which rules apply depends on the test
// number: Test 5.14 holds an ISO 15765 vehicle to the MIDs that its
// monitors (PID $01 data B and C) require.
#pragma once

// Tests 5.5, 5.14 and the dynamic sections. PASS or FAIL.
int VerifyMonitorTestResults();
