// statistics.h - the statistics block that ends every run part: response times, identification, totals
//
// The block is a file format: a later run that continues the dynamic tests
// in the same log reads its totals back, so the texts below never change.
#pragma once

#include <cstdint>

// The totals of the block, in the order it writes them ("%s%d." with the
// label). Columns: the text before the number (a later run finds each total
// by it); the counter shown, to which a later run that continues the log
// adds the total; whether a total above 0 means that the run failed.
struct StatisticsTotal {
    const char *Label;
    uint32_t *Counter;
    bool Failures;
};
constexpr int STATISTICS_TOTALS = 5;
extern const StatisticsTotal kStatisticsTotals[STATISTICS_TOTALS];

// Asks for an optional comment, then writes to screen and log, per ECU of
// gstEcuTimingData (in response order) the response-time figures and the
// VIN, CVNs and CALIDs read during the run, then the five message totals and
// the compliance type. Afterwards each ECU's timing figures and its CVN and
// CALID lists are empty and the message counters (not the comment counter)
// are 0, so that a later block reports only what came after this one.
void LogRunStatistics();
