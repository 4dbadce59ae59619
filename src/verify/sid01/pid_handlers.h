// pid_handlers.h - the service $01 PID handlers: one table row per PID, and the context they judge in
//
// The service $01 data verifier requests every PID an ECU announces and hands
// each ECU's answer to the handler of the PID byte it finds first in the
// answer. The handlers of each PID group live in their own file and export
// their table here; the verifier looks a PID up in all of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "log/log.h"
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

// ---- What the handlers of every PID group share ----

// The conditions the rules are gated by, for one ECU's answer.
enum PidCondition : unsigned {
    PID_ALWAYS = 0x01,  // set in every context: a gate of it alone always holds
    PID_LOG = 0x02,     // LOG: the verifier's log-only mode
    PID_RUN = 0x04,     // RUN: the step expects the engine running (gEngineRunning); clear: OFF
    PID_DRV = 0x08,     // DRV: after the drive cycle (gAfterDriveCycle)
    PID_HYB = 0x10,     // HYB: stop/start, hybrid electric or plug-in hybrid powertrain
    PID_CI = 0x20,      // CI: compression ignition; clear: SI, spark ignition
    PID_CLR = 0x40,     // CLR: this ECU confirmed the latest code clear (EcuConfirmedClear)
};
// The PidCondition flags of ECU `ecuIndex`'s answer in the current step.
unsigned PidConditions(int ecuIndex, int logOnly);

// A condition: every flag of `Set` and none of `Clear`. {0, 0} is no
// condition at all (an unused alternative), {PID_ALWAYS, 0} holds always.
struct PidGate {
    unsigned Set;
    unsigned Clear;
};
constexpr bool GateHolds(const PidGate &gate, unsigned conditions) {
    return (gate.Set | gate.Clear) != 0 && (conditions & gate.Set) == gate.Set && (conditions & gate.Clear) == 0;
}

// What makes a value fail a rule.
enum PidTest : uint8_t {
    FAILS_NONZERO,        // value != 0
    FAILS_ZERO,           // value == 0
    FAILS_OUTSIDE,        // value < Low or value > High
    FAILS_INSIDE,         // Low <= value <= High
    FAILS_ABOVE,          // value > High
    FAILS_FROM,           // value >= Low
    FAILS_UP_TO,          // value <= High
    FAILS_ZERO_OR_ABOVE,  // value == 0 or value > High
};
constexpr int PID_RULE_GATES = 3;

// One plausibility rule of a PID value. Columns:
//   Pid, Byte   the value judged: its PID and the data byte it starts at (1 = A)
//   When        alternative conditions (unused ones {0, 0}); the rule applies
//               when one holds, and is logged at most once
//   Test        what fails, with the bounds Low and High in the value's unit
//   Severity    LOG_FAILURE or LOG_WARNING
//   Message     the line logged; its one placeholder is the ECU ("ECU %X  ...")
struct PidRule {
    uint8_t Pid;
    uint8_t Byte;
    PidGate When[PID_RULE_GATES];
    PidTest Test;
    double Low, High;
    LogType Severity;
    const char *Message;
};
// Whether `value` fails `rule`'s test (its conditions aside).
bool PidValueFails(const PidRule &rule, double value);
// Logs each of the `count` rules of `pid`'s value at data byte `byte` whose
// conditions hold and whose test the value fails.
void CheckPidRules(const PidRule *rules, size_t count, uint8_t pid, uint8_t byte, int ecuIndex, unsigned conditions,
                   double value);

// Whether the answer holds the `dataBytes` data bytes after the PID byte
// that the handler reads; if not, logs the FAILURE the decoder gives for a
// short answer, and the handler shows nothing.
bool PidDataFits(int ecuIndex, const uint8_t *data, size_t size, size_t dataBytes);

// Two data bytes from `at` as X * 256 + Y, four as a 32-bit value, most
// significant byte first.
constexpr unsigned PidWord(const uint8_t *data, size_t at) { return unsigned{data[at]} << 8 | data[at + 1]; }
constexpr uint32_t PidDword(const uint8_t *data, size_t at) {
    return uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 | data[at + 3];
}
// A one-byte percentage: X * 100 / 255.
constexpr double PidPercent(uint8_t byte) { return byte * 100.0 / 255.0; }

// A time in seconds as shown with its hours, minutes and seconds.
struct PidDuration {
    unsigned Hours, Minutes, Seconds;
};
constexpr PidDuration SplitSeconds(uint32_t seconds) { return {seconds / 3600, seconds % 3600 / 60, seconds % 60}; }

// The two-digit number (bank, then sensor; shown in hexadecimal, 0x11 = bank
// 1 sensor 1) of the O2 sensor that PID `pid` ($14-$1B, $24-$2B, $34-$3B)
// or catalyst temperature PID ($3C-$3F) reports for the ECU: two banks of
// four sensors when the ECU announces PID $13, else four banks of two. 0 for
// any other PID.
unsigned O2SensorNumber(int ecuIndex, uint8_t pid);

// Whether printf format `format` takes exactly the arguments `arguments`, one
// letter each: d int, D long, u unsigned, U unsigned long, x unsigned shown in
// hexadecimal, f double, s string, c char (a '*' width or precision takes a
// d). For checking tables of formats at compile time.
constexpr bool FormatTakes(const char *format, const char *arguments) {
    for (const char *f = format; *f; f++) {
        if (*f != '%') continue;
        if (*++f == '%') continue;
        while (*f == '-' || *f == '+' || *f == ' ' || *f == '#' || *f == '0') f++;
        for (int part = 0; part < 2; part++) {  // width, then precision
            if (part == 1) {
                if (*f != '.') break;
                f++;
            }
            if (*f == '*') {
                if (*arguments++ != 'd') return false;
                f++;
            }
            while (*f >= '0' && *f <= '9') f++;
        }
        const bool isLong = *f == 'l';
        if (isLong) f++;
        char taken = 0;
        switch (*f) {
        case 'd':
        case 'i': taken = isLong ? 'D' : 'd'; break;
        case 'u': taken = isLong ? 'U' : 'u'; break;
        case 'x':
        case 'X': taken = isLong ? 'U' : 'x'; break;
        case 'f':
        case 'e':
        case 'g': taken = isLong ? 0 : 'f'; break;
        case 's': taken = isLong ? 0 : 's'; break;
        case 'c': taken = isLong ? 0 : 'c'; break;
        default: return false;
        }
        if (taken == 0 || *arguments++ != taken) return false;
    }
    return *arguments == 0;
}
