// sim_control.h - control of the simulated vehicle: vehicle files, operator state, faults, limits
//
// In-process callers (the tests) use these functions directly; the shared
// library reaches them through its control file (control_file.h), which the
// `kavel-sim` command writes. Every function takes the simulator's lock and
// may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The entry points, in kavel's binding order (for error injection).
enum SimEntryPoint : int {
    SIM_CONNECT = 0,
    SIM_DISCONNECT = 1,
    SIM_READ_MSGS = 2,
    SIM_WRITE_MSGS = 3,
    SIM_START_PERIODIC_MSG = 4,
    SIM_STOP_PERIODIC_MSG = 5,
    SIM_START_MSG_FILTER = 6,
    SIM_STOP_MSG_FILTER = 7,
    SIM_SET_PROGRAMMING_VOLTAGE = 8,
    SIM_READ_VERSION = 9,
    SIM_GET_LAST_ERROR = 10,
    SIM_IOCTL = 11,
    SIM_OPEN = 12,
    SIM_CLOSE = 13,
    SIM_ENTRY_COUNT = 14,
};

// "PassThruConnect" ... "PassThruClose", indexed by SimEntryPoint.
extern const char *const kSimEntryNames[SIM_ENTRY_COUNT];

// The entry point of that name, or -1.
int SimFindEntryPoint(const char *name);

// Loads a vehicle file (JSON, comments allowed) or a vehicle given as JSON
// text, replacing the vehicle; `source` names the text in messages. On
// failure returns false with the reason in `error` and keeps the old vehicle.
bool SimLoadVehicleFile(const char *path, char *error, size_t errorSize);
bool SimLoadVehicleText(const char *text, const char *source, char *error, size_t errorSize);

// True when a vehicle has been loaded.
bool SimVehicleLoaded();

// Closes the device (every channel), forgets injected errors and device
// limits, and puts the vehicle back in the state its file describes.
void SimReset();

// The operator's state. Starting the engine turns the ignition on; turning
// the ignition off stops the engine and ends the driving cycle. With the
// ignition off no ECU answers.
void SimSetIgnition(bool on);
void SimSetEngineRunning(bool running);
bool SimIgnitionOn();
bool SimEngineRunning();

// The vehicle's life (sim/life.h): one action of the operator in the words
// kavel-sim takes: "key on", "key off", "engine start", "engine stop",
// "drive" or "drive PROFILE", "idle SECONDS", "fault induce NAME",
// "fault repair NAME", "time-scale N". The life is first followed up to now
// (the second form: up to device time `atUs`, when that is later; a time
// later than now, or before the life was last followed, is taken as now:
// it comes from another clock). False
// with the reason in `error`, and nothing changed, when the words are wrong
// or the vehicle cannot do it now (a drive with the engine off, repairing a
// fault that is not induced, a fault or drive the vehicle does not have).
bool SimLifeAction(const char *words, char *error, size_t errorSize);
bool SimLifeActionAt(const char *words, uint64_t atUs, char *error, size_t errorSize);

// Makes `entry` fail with `status` for its next `count` calls (SIM_FAIL_ALWAYS:
// every call). For SIM_IOCTL, `ioctlId` 0 means every ioctl, otherwise only
// that one. The failing call does nothing else; PassThruGetLastError then
// describes it. Returns false when all injection slots are taken.
constexpr int SIM_FAIL_ALWAYS = -1;
bool SimInjectError(SimEntryPoint entry, uint32_t ioctlId, int32_t status, int count);
// Makes only the `ordinal`-th call of `entry` from now on (1: the next one;
// for SIM_IOCTL of `ioctlId`, 0 any ioctl) fail with `status`, once; the
// calls before it go through. False when all injection slots are taken.
bool SimInjectErrorAt(SimEntryPoint entry, uint32_t ioctlId, int32_t status, int ordinal);
void SimClearInjectedErrors();

// One call of an entry point as the device took it. Columns: the entry
// point; the ioctl id (PassThruIoctl; 0 for the others); the call's number
// among the calls of that entry point and ioctl id since the recording
// started (1: the first), the ordinal SimInjectErrorAt takes; the protocol
// connected, or of the channel the call names (0: a call of the device).
struct SimCall {
    SimEntryPoint Entry;
    uint32_t IoctlId;
    int Ordinal;
    uint32_t ProtocolID;
};
// Records every call of every entry point from now on, forgetting what was
// recorded before; SimReset stops the recording.
void SimStartRecording();
// The calls recorded, in the order they came.
std::vector<SimCall> SimRecordedCalls();

// How the interface is attached to the computer.
enum SimPresence : int {
    SIM_DEVICE_READY = 0,      // plugged in and free
    SIM_DEVICE_UNPLUGGED = 1,  // not plugged in: every call but PassThruGetLastError fails with
                               // ERR_DEVICE_NOT_CONNECTED
    SIM_DEVICE_IN_USE = 2,     // held by another program: PassThruOpen fails with ERR_DEVICE_IN_USE
};

// What the device can do and how it is attached; vehicle files may set the
// first three too, SimReset restores the defaults.
struct SimDeviceLimits {
    int FlowControlFiltersJ2534_1;  // flow-control filters a channel takes in J2534-1 mode (10)
    int FlowControlFiltersJ2534_2;  // ... after PassThruOpen("J2534-2:") (240)
    bool KAndLLineInit;             // ISO 9141 initialisation on K and L line (true)
    bool EmptyReadTimesOut;         // a timed read that ends with nothing returns ERR_TIMEOUT, as many
                                    // vendors' libraries do, instead of ERR_BUFFER_EMPTY (false)
    int Presence;                   // SimPresence (SIM_DEVICE_READY)
    bool EmptyLastError;            // PassThruGetLastError gives an empty text, as some libraries do,
                                    // instead of describing the error (false)
};
SimDeviceLimits SimGetDeviceLimits();
void SimSetDeviceLimits(const SimDeviceLimits &limits);

// Makes PassThruOpen fail with ERR_FAILED and this reason (the shared library
// uses it when its vehicle file cannot be read); null or "" allows opening.
void SimRefuseOpen(const char *reason);

// A few lines describing the device and the vehicle, its life with it (for
// `kavel-sim status`; 4096 bytes hold them for a dozen ECUs).
void SimDescribe(char *out, size_t size);
