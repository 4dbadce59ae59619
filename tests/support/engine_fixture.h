// engine_fixture.h - a fresh request engine for each test: operator's answers, ECU stores, current protocol
//
// EngineTest gives a test the state the run flow leaves before the first test
// section: a fresh log (LogTest), the operator's answers for a vehicle, the
// four per-ECU stores allocated, and the protocol list cleared. Tests that talk
// to a device use SimTest (sim_binding.h), which builds on this.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "passthru/j2534.h"
#include "tests/support/log_fixture.h"

// Puts every global of the request engine back to its program-start value:
// stores released, protocol list and channel state cleared, ignore lists
// freed, the initial ECU list forgotten, the switches off.
void ResetEngineGlobals();

// A message as the device delivers it: `bytes` (header first), receive status
// and device time stamp; ExtraDataIndex = DataSize unless `checksumAt` names
// the index of a trailing checksum.
PASSTHRU_MSG DeviceMsg(uint32_t protocolID, std::initializer_list<uint8_t> bytes, uint32_t rxStatus = 0,
                       uint32_t timestampUs = 0, uint32_t checksumAt = 0);

class EngineTest : public LogTest {
  protected:
    // A US OBD II light-duty gasoline car of model year 2010 with `ecus` OBD
    // ECUs on ISO 15765 at 500 kbit/s; stores allocated for ecus + 5 slots.
    explicit EngineTest(int ecus = 2);
    ~EngineTest() override;

    // The operator's ECU count (also gEcuCount), with the stores reallocated.
    void SetEcuCount(int ecus);
    // Makes the current protocol entry the master-table row `protocolClass`.
    void UseProtocol(int protocolClass);
};

// The log lines without their "+000000ms " stamps.
std::vector<std::string> Unstamped(const std::vector<std::string> &lines);
