// engine_fixture.h - GoogleTest fixtures for the request engine: alone, and against the simulated vehicle
//
// EngineTest: a fresh log (LogTest) and the state the run flow leaves before
// the first test section (the operator's answers, the per-ECU stores, an
// empty protocol list), with one protocol entry made current so that the
// decoder and the store can be fed hand-built messages.
// EngineSimTest: the same with kavel's pass-thru table bound to the in-process
// simulated vehicle, a vehicle loaded and the device open, all on the
// virtual clock.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "obd/protocol.h"
#include "passthru/j2534.h"
#include "tests/support/log_fixture.h"
#include "tests/support/sim_binding.h"

// A message as the device delivers it: `bytes` (header first), receive status
// and device time stamp; ExtraDataIndex = DataSize unless `checksumAt` names
// the index of a trailing checksum.
PASSTHRU_MSG DeviceMsg(uint32_t protocolID, std::initializer_list<uint8_t> bytes, uint32_t rxStatus = 0,
                       uint32_t timestampUs = 0, uint32_t checksumAt = 0);

// The log lines without their "+000000ms " stamps.
std::vector<std::string> Unstamped(const std::vector<std::string> &lines);
// The lines without the message trace (the "NETWORK: " lines) and the
// request engine's note on multi-frame answers: what the checks found.
std::vector<std::string> WithoutTrace(const std::vector<std::string> &lines);
// Only the FAILURE and WARNING lines: what the checks objected to.
std::vector<std::string> FailuresAndWarnings(const std::vector<std::string> &lines);

// The lines of a link check (VerifyLinkActive) that finds the ECUs `ids` on
// `protocol` (the protocol's name, "500K ISO15765 11 Bit").
std::vector<std::string> LinkActiveLines(const std::string &protocol, const std::vector<std::string> &ids);
// The lists one after the other.
std::vector<std::string> JoinLines(std::initializer_list<std::vector<std::string>> parts);

// What a failed determination says of the three K-line entries of the
// 500k-only list (row 0) when no K-line ECU wakes to their initialisations.
std::vector<std::string> SilentKLineAccount();
// The account of a determination on the 500k-only list (row 0) that no ECU
// answered (the ignition off): the FAILURE, what each protocol came to and
// what to check, with the battery voltage read (`battery`, "12.600V").
std::vector<std::string> SilentVehicleAccount(const std::string &battery);

class EngineTest : public LogTest {
  protected:
    // A US OBD II light-duty gasoline car of model year 2010 with `ecus` OBD
    // ECUs; the current protocol entry is 500K ISO15765 11 Bit.
    explicit EngineTest(int ecus = 2);
    ~EngineTest() override;

    // The operator's ECU count (also gEcuCount), with the stores reallocated.
    void SetEcuCount(int ecus);
    // Makes the current protocol entry the master-table row `protocolClass`.
    void UseProtocol(int protocolClass);
    // The log lines since the test began (or since MarkLog), without stamps.
    std::vector<std::string> Logged() {
        std::vector<std::string> lines = Unstamped(LogLines());
        lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(mark_, lines.size())));
        return lines;
    }
    // Later calls of Logged return only the lines logged from now on.
    void MarkLog() { mark_ = LogLines().size(); }
    // What the checks found since the mark (WithoutTrace).
    std::vector<std::string> FindingLines() { return WithoutTrace(Logged()); }

    VehicleAnswers answers_;
    int protocolClass_ = 5;
    size_t mark_ = 0;
};

// Needs the simulator (kavelsim) linked in.
class EngineSimTest : public EngineTest {
  protected:
    EngineSimTest() { BindSimulator(); }
    ~EngineSimTest() override { UnbindSimulator(); }

    // Loads a vehicle (a file of sim/vehicles, or a vehicle file's JSON text)
    // and opens the device; fails the test when either fails.
    void LoadVehicle(const std::string &name) {
        std::string error;
        ASSERT_TRUE(LoadSimVehicle(name, &error)) << error;
        ASSERT_EQ(OpenSimDevice(), STATUS_NOERROR);
    }
    void LoadVehicleJson(const std::string &json) {
        std::string error;
        ASSERT_TRUE(LoadSimVehicleJson(json, &error)) << error;
        ASSERT_EQ(OpenSimDevice(), STATUS_NOERROR);
    }
    // The operator's answers again, with the stores reallocated.
    void Answer(const VehicleAnswers &answers) {
        answers_ = answers;
        SetEcuCount(answers.Ecus);
    }
    // The answers given, the vehicle (a file of sim/vehicles, a path, or a
    // vehicle file's JSON text when it starts with '{') loaded and the protocol
    // determined; Logged() then starts after the determination.
    void Connect(const std::string &vehicle, const VehicleAnswers &answers) {
        Answer(answers);
        if (vehicle.rfind('{', 0) == 0)
            LoadVehicleJson(vehicle);
        else
            LoadVehicle(vehicle);
        ASSERT_EQ(DetermineProtocol(), PASS);
        MarkLog();
    }
};
