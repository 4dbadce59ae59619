// vehicle_json.h - small simulated vehicles written inline by the engine tests
//
// The tests describe the vehicle they need next to what they expect of it;
// these helpers spell out the vehicle-file text (see sim/README.md).
#pragma once

#include <string>
#include <vector>

// Names of the nine protocol classes, as vehicle files and kavel's protocol list spell them.
extern const char *const kProtocolNames[9];

// One ECU: its identifier, key bytes (K-line, "" for none), and further keys
// of the ECU object (`more`, without braces, e.g. "\"delay_ms\": 51"). Every
// ECU knows its engine speed (PID $0C, 750 rpm running) and coolant temperature.
std::string EcuJson(const std::string &id, const std::string &keyBytes = "", const std::string &more = "");

// The "overrides" key of an ECU with the override objects given (JSON text each).
std::string OverridesJson(const std::vector<std::string> &overrides);

// A vehicle on `protocol` with the ECUs given (EcuJson) and further top-level keys.
std::string VehicleJson(const std::string &protocol, const std::vector<std::string> &ecus,
                        const std::string &more = "");
