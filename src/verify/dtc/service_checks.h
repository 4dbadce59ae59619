// service_checks.h - service $05, the reserved services, and the burst message timing test
#pragma once

#include <cstdint>

constexpr uint32_t BURST_TEST_MS = 30000;  // how long the burst test sends requests back to back
constexpr int BURST_MAX_ERROR_PERCENT = 10;  // lost or wrong answers the burst test allows

// Service $05 (oxygen sensor monitoring, Test 5.13): an ISO 15765 vehicle
// must not answer it. PASS or FAIL.
int VerifyService05();

// The reserved services $00 and $0B to $0F (Test 5.21): no ISO 15765 ECU
// may answer them, and every ECU must still answer afterwards. PASS or FAIL.
int VerifyReservedServices();

// Test 5.20: for 30 seconds, service $01 PIDs $00 and $01 in turn, each
// request sent as soon as the previous one was answered by every ECU, with
// tester present stopped for the whole burst; at most 10 % of the requests
// may go without the expected answers. PASS or FAIL.
int VerifyBurstTiming();
// The burst's result lines for `requests` sent, `good` of them answered by
// the expected number of ECUs: FAIL when none was sent or more than 10 %
// went wrong, else PASS.
int LogBurstResult(int requests, int good);
