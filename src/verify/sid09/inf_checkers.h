// inf_checkers.h - the service $09 INF checkers: one table row per INF
//
// The vehicle-information driver requests every INF an ECU announces and
// routes each ECU's answer to the checker of that INF. The checkers of each
// group live in their own file and export their table here; the driver looks
// an INF up in all of them. The driver's own per-ECU steps (the count INFs,
// the VIN, CALID and CVN steps and the message-count rules) are not rows.
#pragma once

#include <cstddef>
#include <cstdint>

// Checks one ECU's latest service $09 answer in gstResponse (INF, NODI or
// message number, data). Reads gTestSection and gTestSubsection for the rules
// of the current test, logs through Log, returns PASS or FAIL.
typedef int (*InfChecker)(int ecuIndex);

// One row of a checker table.
struct InfCheckerRow {
    uint8_t Inf;         // the INF number
    InfChecker Checker;  // never null
};

struct InfCheckerTable {
    const InfCheckerRow *Rows;
    size_t Count;
};

// The groups' tables, each defined in the file of its checkers.
extern const InfCheckerTable kInfCheckersIpt;       // in-use performance tracking: INF $08, $0B, $12
extern const InfCheckerTable kInfCheckersIdent;     // ECU name and identifiers: INF $0A, $0D, $0F, $10, $11, $13, $14
extern const InfCheckerTable kInfCheckersCounters;  // activity and operation counters: INF $16 to $29
extern const InfCheckerTable kInfCheckersLifetime;  // lifetime and accumulated INFs: INF $41 to $78

// The checker of `inf` from the tables, or null when none has one (the INF is
// then requested and not checked).
InfChecker FindInfChecker(uint8_t inf);
