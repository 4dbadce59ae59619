// dynamic_log.h - the dynamic tests' log: named after the vehicle, checked and continued by a later run
//
// The dynamic tests span days of driving and several program runs, so their
// log is named after the vehicle (its VIN, or a name the operator types when
// no VIN could be read) and a later run appends to it, after checking that
// it was written by this version for the same vehicle description, that the
// dynamic tests in it are not complete yet, and carrying its totals forward.
// The log is a file other tools and later runs read: the readers find its
// lines by the texts below, so those texts never change.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr size_t DYNAMIC_LOG_NAME_MAX = 79;  // characters of the dynamic log's name, ".log" included
constexpr size_t LOG_LINE_READ_MAX = 255;    // characters of a log line that the readers look at

// The characters of a log name the operator types (a blank never gets
// there: the name is read as one word).
extern const char *const DYNAMIC_LOG_NAME_ALPHABET;

// Whether `name` may name the dynamic log (before ".log" is appended): not
// empty, only characters of the alphabet, short enough, and not one of the
// names Windows keeps for its devices (CON, NUL, COM1 ...), so that the log
// is always a plain file in the working folder.
bool DynamicLogNameAllowed(const char *name);

// Test 10.3: opens the vehicle's dynamic log and makes it the log file.
// `vin` is the VIN that ReadVin read and found sound, or null when there is
// none: then "Unable to obtain VIN" is logged and the operator is asked for
// a name until one is allowed. A log of that name that exists is checked
// (VerifyLogFileConsistency) while the temporary log is still the log file,
// then continued after a separator, with *existing = 1; otherwise the log is
// created, *existing = 0. Either way the log header (to the log file only)
// and the temporary log follow. PASS; FAIL when the file cannot be opened or
// created, when the existing log does not match this run, or when operator
// input ended before a name was given; ALREADY_COMPLETED when the existing
// log holds the completed dynamic tests. On FAIL and ALREADY_COMPLETED the
// existing log is left as it was and the temporary log stays the log file.
int OpenDynamicLogFile(const char *vin, int *existing);

// The check of an existing dynamic log, read from its start: the software
// version, a completed section 11, the operator's answers against this
// run's, and the message totals, which are added to this run's counters.
// PASS; FAIL when an answer does not match (each a FAILURE with Enter);
// ERRORS when the version, the answers or the totals were not found (each a
// WARNING; the caller goes on as for PASS); ALREADY_COMPLETED. Leaves the
// file positioned at its end.
int VerifyLogFileConsistency(FILE *file);

// Reads the next line of `file` (the readers of the log use nothing else):
// at most LOG_LINE_READ_MAX characters are kept, the rest of a longer line
// is skipped, the line end (LF or CR LF) and NUL bytes are dropped. False at
// the end of the file.
bool ReadLogLine(FILE *file, char (&line)[LOG_LINE_READ_MAX + 1]);
