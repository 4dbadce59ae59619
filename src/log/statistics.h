// statistics.h - the statistics block that ends every run part: response times, identification, totals
//
// The block is a file format: a later run that continues the dynamic tests
// in the same log reads its totals back, so the texts below never change.
#pragma once

// Asks for an optional comment, then writes to screen and log, per ECU of
// gstEcuTimingData (in response order) the response-time figures and the
// VIN, CVNs and CALIDs read during the run, then the five message totals and
// the compliance type. Afterwards each ECU's timing figures and its CVN and
// CALID lists are empty and the message counters (not the comment counter)
// are 0, so that a later block reports only what came after this one.
void LogRunStatistics();
