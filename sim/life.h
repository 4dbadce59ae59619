// life.h - the simulated vehicle's life: its own clock, key and engine cycles, drives, faults that mature and heal
//
// The vehicle lives on a clock of its own that runs TimeScale times as fast
// as the device's: run time, drives, distances, coolant, monitors, faults and
// counters follow it, while the bus, the answers' timing and the device's
// time stamps keep the device's clock. The life is followed lazily: every
// entry point and every control call first brings it up to the present
// (SimLifeAdvance), one vehicle second at a time while the engine runs, so a
// drive that nobody watched has happened exactly as if it had been watched.
//
// Cycles. An ignition cycle runs from key on to key off; the driving cycle
// in it starts with its first engine start and ends with key off. A warm-up
// cycle is a driving cycle in which the coolant rose by 22 C to 70 C or more.
// A monitor's monitoring cycle is a driving cycle in which its conditions
// were met (the vehicle's MonitorRuns).
//
// Faults. An induced fault is found by its monitor once the monitor runs and
// the fault has been present DetectS seconds: pending in the first driving
// cycle with the fault, confirmed (stored, MIL on, permanent) in the
// Trips-th. A driving cycle in which the monitor ran without finding it is a
// good one: the pending code goes after the first (later with LingerCycles),
// the MIL after MilOffCycles, and with it the permanent code. A code clear
// takes stored and pending codes and the MIL; the permanent code then goes
// only at the end of a driving cycle in which the monitor passed and the
// general denominator's conditions were met. The stored code goes 40 warm-up
// cycles after the MIL went off.
//
// Counters. IGNCNTR counts an ignition cycle at its first engine start,
// OBDCOND and the monitors' COND counters once per driving cycle by the
// vehicle's OBDCOND rule, a monitor's COMP counter when it runs; run times,
// distances and fuel of PIDs and INFs grow with every second (the table in
// life.cc says which).
//
// State lives in the vehicle record (vehicle.h); every function here expects
// gSimMutex to be held.
#pragma once

#include <cstdint>
#include <string>

#include "sim/vehicle.h"

constexpr uint32_t SIM_MAX_TIME_SCALE = 1000;
constexpr uint32_t SIM_MAX_IDLE_S = 86400;

// Fills the life's rules of a vehicle with their defaults (the vehicle file
// then changes them): the monitors' conditions, OBDCOND's rule, no stop/start.
void SimLifeDefaultRules(SimVehicle &v);

// Starts the life of a vehicle just taken into use (loaded or reset), at
// device time `nowUs`, in the state its file describes.
void SimLifeStart(SimVehicle &v, uint64_t nowUs);

// Follows gSimVehicle's life up to device time `nowUs` (an earlier time does nothing).
void SimLifeAdvance(uint64_t nowUs);

// The operator's key and engine, on gSimVehicle now. Turning the key off
// stops the engine and ends the driving cycle; starting the engine turns the
// key on. Doing what is already done changes nothing.
void SimLifeKey(bool on);
void SimLifeEngine(bool running);

// The operator's other actions, on gSimVehicle now. False with the reason in
// *error, and nothing changed, when the vehicle cannot do it.
bool SimLifeDrive(const std::string &name, std::string *error);  // "" = the vehicle's first drive
bool SimLifeIdle(uint32_t seconds, std::string *error);          // stand and idle for so long
bool SimLifeInduce(const std::string &fault, std::string *error);
bool SimLifeRepair(const std::string &fault, std::string *error);
bool SimLifeSetTimeScale(uint32_t scale, std::string *error);  // 1 to SIM_MAX_TIME_SCALE
// Lets `seconds` (1 to SIM_MAX_IDLE_S) of the vehicle's own time pass at once,
// as they pass while the operator waits at a prompt with the engine idling
// or the key off; the device's clock stays, as a time scale leaves it.
bool SimLifePass(uint32_t seconds, std::string *error);

// Service $04 on `ecu` (SimClearCodes calls it): what its faults and
// counters forget with the codes.
void SimLifeCodesCleared(SimEcu &ecu);

// Seconds since the engine started (PID $1F); 0 with the engine off.
uint32_t SimLifeRunSeconds(const SimVehicle &v);

// The drive of that name, the vehicle file's before a built-in one ("carb",
// "short", "highway"); "" = the vehicle's first drive, else "carb". Null
// when there is none.
const SimDrive *SimFindDrive(const SimVehicle &v, const std::string &name);
// The names of every drive the vehicle knows, "carb, short, highway".
std::string SimDriveNames(const SimVehicle &v);
// The drive, or the index of the fault, of that name; null or -1 with what
// is wrong (the names the vehicle knows) in *error.
const SimDrive *SimDriveNamed(const SimVehicle &v, const std::string &name, std::string *error);
int SimFaultNamed(const SimVehicle &v, const std::string &name, std::string *error);

// Lines describing the life for the status: the key, the engine and the
// drive, the cycles, the faults, each ECU's codes, readiness and counters.
std::string SimLifeDescribe(const SimVehicle &v);
