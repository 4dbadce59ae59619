// sid01_fixture.h - the service $01 verifiers against the simulated vehicle: a connected vehicle and its log
#pragma once

#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

using Lines = std::vector<std::string>;

// One ECU of an inline vehicle: its identifier, its service $01 PIDs (the
// members of the "pids" object, without braces) and further keys of the ECU
// object (without braces), for example "\"overrides\": [...]".
std::string Sid01Ecu(const std::string &id, const std::string &pids, const std::string &more = "");
// An override that makes the ECU answer `request` (hex) with `answer` (hex,
// service byte first); an empty answer makes it silent.
std::string Answers(const std::string &request, const std::string &answer);

class Sid01SimTest : public EngineSimTest {
  protected:
    // Starts over within a test: the engine's globals, the simulator, the test number.
    void Reset();
    // Loads `vehicle` (a vehicle file's JSON text, a file of sim/vehicles, or
    // a path), gives the operator's answers, determines the protocol
    // (which must pass) and marks the log.
    void Connect(const std::string &vehicle, const VehicleAnswers &answers);
    // Replaces the vehicle's answers once connected (the channel stays up).
    void ThenAnswer(const std::string &vehicle);
    // The lines logged since the mark without the message trace.
    Lines Findings();
    // Only the FAILURE and WARNING lines of Findings.
    Lines Failures() { return FailuresAndWarnings(Findings()); }
    // The requests sent since the mark, as traced ("01 00 20 40 60 80 A0").
    Lines Requests();
    // The lines logged after the last request `request` (as Requests shows
    // it) up to the next request, without the message trace: what its
    // answers gave.
    Lines AfterRequest(const std::string &request);

    // The codes cleared as Tests 5.3 and 5.9 do before the data step.
    void ClearCodes();
    // Test 5.6: the protocol determined with the engine off, codes cleared,
    // the log marked.
    void EngineOff();
    // Tests 5.8 to 5.10: the engine started and idling for a minute, the
    // protocol determined again, codes cleared, the log marked.
    void EngineRunning();
};

// The path of a vehicle file of tests/vehicles.
std::string TestVehicle(const std::string &name);

// The operator's answers for `ecus` ECUs of a US OBD II light-duty gasoline
// car of `year`, on 500 kbit/s CAN (or on any protocol: the determination
// tries them all).
VehicleAnswers Sid01Answers(int ecus, int year = 2010);
// The same with the compliance type, engine, vehicle type, ISO 15765 speeds
// and powertrain given.
VehicleAnswers OperatorAnswers(int ecus, int compliance, int year, int engine = GASOLINE, int vehicle = LD,
                               int iso15765Type = 1, int powertrain = CONV);
