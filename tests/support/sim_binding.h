// sim_binding.h - kavel's pass-thru table bound to the in-process simulated vehicle
//
// The simulated vehicle is a pass-thru library; in-process its entry points go
// straight into gPassThruApi, and it takes its time from the platform clock,
// so that with a VirtualClock installed a whole determination or test section
// runs in no real time and always the same way. These helpers set up what the
// start-up and the operator's questions would: the device open in gDeviceID,
// the answers in gUserInput, the per-ECU stores. They use no test framework,
// so that the benchmark can use them too; the GoogleTest fixtures are in
// engine_fixture.h.
//
// Typical use (see EngineSimTest):
//     ResetEngineGlobals();
//     AnswerVehicleQuestions({.Ecus = 2});
//     BindSimulator();
//     LoadSimVehicle("compliant-car.json", &error);
//     OpenSimDevice();
//     ... DetermineProtocol(), RequestSid(...) ...
//     UnbindSimulator();
#pragma once

#include <string>

#include "log/user_input.h"

// Puts every global of the request engine back to its program-start value:
// stores released, protocol list and channel state cleared, ignore lists
// freed, the initial ECU list forgotten, the switches off, gUserInput empty.
void ResetEngineGlobals();

// What the operator answers about the vehicle.
struct VehicleAnswers {
    int Ecus = 2;                          // Q06: OBD ECUs
    int ComplianceType = US_OBDII;
    int ModelYear = 2010;                  // both model years
    int Iso15765Type = 1;                  // 1 500k only, 2 500k and 250k, 3 250k only
    int EngineType = GASOLINE;
    int PowertrainType = CONV;
    int VehicleType = LD;
    bool TesterPresent = true;             // Q13 answered No
};

// The answers for a vehicle of `ecus` OBD ECUs (all reprogrammable), the
// compliance type and model year given, and the other answers given or left
// at their defaults.
VehicleAnswers DescribedVehicle(int ecus, int compliance, int year, int engine = GASOLINE, int vehicleType = LD,
                                int powertrain = CONV);

// Fills gUserInput (and the flags derived from it) as the questions do, sets
// gEcuCount and gEcuSlots, allocates the four per-ECU stores, clears the
// protocol list and the reverse-order state. Returns the store allocation's result.
int AnswerVehicleQuestions(const VehicleAnswers &answers);

// Fills gPassThruApi with the simulator's entry points and resets the simulator.
void BindSimulator();
// Closes the simulated device, resets the simulator and empties gPassThruApi.
void UnbindSimulator();

// Loads a vehicle: `name` is a file of sim/vehicles ("compliant-car.json") or
// a path; `json` a vehicle file's text. False with the reason in *error.
bool LoadSimVehicle(const std::string &name, std::string *error);
bool LoadSimVehicleJson(const std::string &json, std::string *error);

// Opens the device as the start-up does (PassThruOpen with a null name into
// gDeviceID); the J2534 status.
int OpenSimDevice();
