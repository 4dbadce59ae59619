// life_file.h - the vehicle file's keys of the vehicle's life: "faults", "drives", "life"
//
//   "faults": [{"name": "ect-open", "what": "...", "ecu": "7E8", "dtc": "P0118",
//               "monitor": "CCM", "trips": 2, "detect_s": 5,
//               "freeze_frame": "pending"|"confirmed", "mil_off_cycles": 3,
//               "linger_cycles": 0, "permanent_erase": "normal"|"early"|"never"}]
//   "drives": {"NAME": [{"idle": SECONDS}, {"kmh": SPEED, "seconds": SECONDS, "rpm": RPM}, ...]}
//   "life":   {"time_scale": N, "obdcond": "normal"|"early"|"late"|"never",
//              "stop_start": {"after_s": 3, "run_time": "continues"|"restarts"},
//              "monitor_runs": {"CAT": {"run_s": 300, "speed_s": 120, "idle_s": 0}, "EVAP": "never"}}
// sim/README.md explains each key; life.h what the vehicle does with them.
#pragma once

#include "sim/vehicle_reader.h"

// Reads the life's keys of vehicle file `j` into `vehicle`, whose ECUs are
// read already; the rules the file leaves out keep their defaults.
bool SimParseLifeKeys(simfile::Reader &r, const simfile::json &j, SimVehicle *vehicle);
