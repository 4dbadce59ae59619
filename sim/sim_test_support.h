// sim_test_support.h - the simulator's test fixture: the device on the virtual clock, as kavel drives it
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "passthru/j2534.h"
#include "tests/support/virtual_clock.h"

// "41 00 BE 1F" for the bytes.
std::string SimHex(const uint8_t *data, size_t size);

// A message of `protocol` with these transmit flags and hex bytes.
PASSTHRU_MSG SimMsg(uint32_t protocol, uint32_t txFlags, const char *hex);

// One received message as the tests compare it: milliseconds since `t0`
// (time stamp), RxStatus, the bytes, and the checksum behind
// ExtraDataIndex in brackets: "12.222 00 00 00 07 E8 41 00 BE 3F A8 13".
std::string SimDescribe(const PASSTHRU_MSG &m, uint64_t t0Us);

// Opens the device that kavel has bound (gPassThruApi), checks that the
// simulator answers with the default vehicle (its firmware text, 12.6 V at
// the connector) and closes it; ASSERT failures end the caller's test with
// ASSERT_NO_FATAL_FAILURE.
void SimExpectBoundDefaultVehicle();

// The operator's actions on the vehicle's life, separated by ';': the words
// of SimLifeAction, and "wait N" (N seconds pass on the platform clock, at
// once on the virtual one). A refused action fails the test.
void SimLifeScript(const std::string &script);

// Every test starts with the simulator reset, the virtual clock installed
// and (after Open) the device open.
class SimTest : public ::testing::Test {
  protected:
    VirtualClock clock;
    uint32_t device = 0;

    void SetUp() override;
    void TearDown() override;

    void Load(const std::string &json);
    void LoadSample(const char *file);  // a file of sim/vehicles/
    void Open(const char *name = nullptr);

    uint32_t Connect(uint32_t protocol, uint32_t flags, uint32_t baud);
    void SetConfig(uint32_t channel, uint32_t parameter, uint32_t value);
    int32_t PassFilter(uint32_t channel, uint32_t protocol, uint32_t txFlags, const char *mask, const char *pattern);
    int32_t FlowControlFilter(uint32_t channel, uint32_t txFlags, const char *pattern, const char *flow);

    // Connects and sets up the channel as kavel does for this protocol class
    // (loopback, initialisation, filters; for 29-bit CAN the filters of
    // `addresses`). Returns the channel.
    uint32_t ConnectAsTester(int protocolClass, const std::vector<uint8_t> &addresses = {});

    // Writes one message (500 ms time-out) and returns its device time.
    uint64_t Write(uint32_t channel, uint32_t protocol, uint32_t txFlags, const char *hex);

    // Reads one message at a time until the device has nothing for
    // `quietMs`; every message described against `t0Us`.
    std::vector<std::string> ReadAll(uint32_t channel, uint64_t t0Us, uint32_t quietMs = 300);

    // The tester's request on this class's channel (service and data in hex)
    // and what comes back.
    std::vector<std::string> Ask(uint32_t channel, int protocolClass, const char *request);
};
