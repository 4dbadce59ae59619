// vehicle_file.h - read a vehicle file (JSON with comments) into a SimVehicle
//
// The format is described in sim/README.md and at the top of every sample in
// sim/vehicles/. Unknown keys are errors, so that a misspelt key cannot
// silently leave a vehicle compliant.
#pragma once

#include <string>

#include "sim/vehicle.h"

// Parses `text`; on failure returns false with a message that names `source`
// and the place of the problem ("ecus[1].pids.0C: ...").
bool SimParseVehicle(const std::string &text, const std::string &source, SimVehicle *out, std::string *error);

// Reads the file at `path` and parses it.
bool SimReadVehicleFile(const std::string &path, SimVehicle *out, std::string *error);
