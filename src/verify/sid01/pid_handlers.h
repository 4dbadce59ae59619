// pid_handlers.h - the service $01 PID handlers: one table row per PID, and the context they judge in
//
// The service $01 data verifier requests every PID an ECU announces and hands
// each ECU's answer to the handler of the PID byte it finds first in the
// answer. The handlers of each PID group live in their own file and export
// their table here; the verifier looks a PID up in all of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "obd/store.h"

// Judges one ECU's saved answer to one PID. `data` starts with the PID byte;
// `size` counts that byte and every data byte the ECU sent for the PID, and
// never more than the stored record holds: a handler reads no byte at or
// beyond data[size]. `logOnly` is the verifier's log-only mode (Test 10.2):
// rules marked "unless LOG" are skipped. A handler reports through Log only.
typedef void (*PidHandler)(int ecuIndex, const uint8_t *data, size_t size, int logOnly);

// One row of a handler table.
struct PidHandlerRow {
    uint8_t Pid;         // the PID byte
    PidHandler Handler;  // never null
};

struct PidHandlerTable {
    const PidHandlerRow *Rows;
    size_t Count;
};

// The three groups' tables, each defined in the file of its handlers.
extern const PidHandlerTable kPidHandlers02To3F;  // PIDs $02 to $3F
extern const PidHandlerTable kPidHandlers42To7F;  // PIDs $42 to $7F
extern const PidHandlerTable kPidHandlers81ToDC;  // PIDs $81 to $DC

// The handler of `pid` from the three tables, or null when no table has one
// (PIDs $01, $41 and $1C are the data verifier's own, through VerifyPid01,
// VerifyPid41 and VerifyObdSup).
PidHandler FindPidHandler(uint8_t pid);

// Scaling bytes A to D of each ECU's PID $4F and $50 answers; cleared and
// filled by the data verifier before its PID pass, read by the handlers of
// the PIDs they scale. A byte counts only when the ECU announces the PID and
// the byte is not 0 (PidScaling).
extern uint8_t gPid4FScaling[MAX_ECU_SLOTS][4];
extern uint8_t gPid50Scaling[MAX_ECU_SLOTS][4];

// The vehicle has completed the dynamic drive and stands with the engine
// running (DRV); set by section 10 after the drive cycle of Test 10.12 once
// the operator was told to stop, never cleared.
extern int gAfterDriveCycle;

// Scaling byte `byte` (0 = A ... 3 = D) of PID $4F or $50 for the ECU, or 0
// when the ECU does not announce that PID or the byte is 0 (the standard
// scaling applies then).
uint8_t PidScaling(int ecuIndex, uint8_t pid, int byte);

// CLR: the ECU's saved answer to the latest service $04 request is not empty
// and starts with $44 (it confirmed the clear).
bool EcuConfirmedClear(int ecuIndex);

// The check context the PID rules are gated by, as bits: a rule applies when
// every bit it names is in PidConditions().
enum PidCondition : uint16_t {
    PID_NOT_LOG = 0x001,  // not in log-only mode ("unless LOG")
    PID_RUN = 0x002,      // the step expects the engine running (gEngineRunning 1)
    PID_OFF = 0x004,      // ... not running
    PID_HYB = 0x008,      // stop/start, hybrid electric or plug-in hybrid powertrain
    PID_NOT_HYB = 0x010,
    PID_SI = 0x020,       // spark ignition
    PID_CI = 0x040,       // compression ignition
    PID_DRV = 0x080,      // after the dynamic drive (gAfterDriveCycle)
    PID_NOT_DRV = 0x100,
    PID_CLR = 0x200,      // the ECU confirmed the last code clear (EcuConfirmedClear)
};

// The conditions that hold for ECU `ecuIndex` now, in the verifier's mode.
uint16_t PidConditions(int ecuIndex, int logOnly);

// A time in seconds as shown in "%u sec (%u hrs, %u mins, %u secs)".
struct SecondsSplit {
    uint32_t Hours, Minutes, Seconds;
};
SecondsSplit SplitSeconds(uint32_t seconds);

// Whether the answer `data` (`size` bytes, PID byte first) holds the
// `dataBytes` bytes PID `pid` has after its PID byte. When it holds fewer it
// logs the FAILURE of a wrong data count and returns false: the handler reads
// nothing. Bytes beyond those of the PID are left to the decoder's size check.
bool PidDataComplete(int ecuIndex, uint8_t pid, const uint8_t *data, size_t size, size_t dataBytes);
