// inf_ipt.h - in-use performance tracking: the INF $08, $0B and $12 checks, the IPT records and their log block
//
// Spark-ignition vehicles report their monitor counters in INF $08,
// compression-ignition vehicles in INF $0B (never both); a plug-in hybrid
// counts its fueled-engine ignition cycles (FEOCNTR) in INF $12. The checkers
// read the ECU's latest service $09 answer in gstResponse (inf_answer.h) and
// apply the rules of the vehicle the operator described; GetIptData turns an
// answer into an IptRecord; LogIptData writes the block that a later run reads
// back when it resumes the dynamic tests. In Tests 9.19, 10.12 and 11.2 the
// counters are polled while the vehicle is driven, and the form checks are
// left out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "log/log.h"
#include "obd/store.h"

constexpr uint8_t INF_IPT_SPARK = 0x08;        // the counters of spark ignition
constexpr uint8_t INF_IPT_COMPRESSION = 0x0B;  // ... of compression ignition
constexpr int IPT_MAX_COUNTERS = 28;  // counters an IptRecord holds
constexpr int IPT_NAME_SIZE = 10;     // bytes of one counter-name entry

// An ECU's in-use performance counters, as read from INF $08 or $0B. Held per
// ECU in gstEcuSIDData as pIpt (the latest read) and pTest10_10_Ipt (the
// baseline of Test 9.19 or 10.10, or the one read back from the log), and as
// a local record where the counters are only logged.
struct IptRecord {
    uint8_t Inf;                          // $08 or $0B
    uint8_t Count;                        // counters the answer gave (may exceed IPT_MAX_COUNTERS)
    uint16_t Counters[IPT_MAX_COUNTERS];  // the first min(Count, 28) values, in answer order
    uint16_t Valid;                       // 1 once filled from a sound answer; 0: no data (no baseline)
};
static_assert(sizeof(IptRecord) == IPT_RECORD_SIZE, "the record's layout is fixed");

// What VerifyInf08 returns when a size, NODI or message-count rule failed:
// the answer breaks its form, but its counters can still be read.
constexpr int INF08_FORM_ERROR = ERRORS;

// Whether the ECU announces INF $08 or INF $0B.
bool AnnouncesIpt(int ecuIndex);

// The counter names of INF $08 (28) or $0B (18), in answer order: the number
// of names, and name `index` (null outside the table or for another INF).
int IptCounterNameCount(uint8_t inf);
const char *IptCounterName(uint8_t inf, int index);

// One ECU's INF $08 answer against the vehicle: FAIL when the vehicle must not
// report INF $08 at all, INF08_FORM_ERROR when its size, NODI or message
// count is wrong, else PASS.
int VerifyInf08(int ecuIndex);
// One ECU's INF $0B answer: PASS or FAIL.
int VerifyInf0B(int ecuIndex);
// One ECU's INF $12 answer (FEOCNTR, checked on ISO 15765 only): PASS or FAIL.
int VerifyInf12(int ecuIndex);

// Fills `record` (cleared first) from the ECU's stored INF $08 or $0B answer,
// after its form check outside the drive-cycle tests, and copies INF, count
// and counters into the ECU's pIpt when it has one. PASS, or FAIL (the record
// then stays invalid).
int GetIptData(int ecuIndex, IptRecord *record);

// Asks every ECU for the INF $08 or $0B it announces and writes each ECU's
// counters to the log in the block that ReadIptFromLog reads back. PASS or FAIL.
int LogIptData();

// Reads the counters that LogIptData wrote into the log file back into each
// ECU's pTest10_10_Ipt: the blocks after the first line that holds
// `startMarker`, up to the next line that holds `endMarker` (section 11
// passes "**** Test 10.10 (" and "**** Test 10.10"). A block is taken for
// the ECU whose identifier it names; it is valid once all its counters were
// read (at most as many as the INF has names). 1 when the start marker was
// found, else 0 ("Log File not open" without a log file). Leaves the log
// file positioned at its end.
int ReadIptFromLog(const char *startMarker, const char *endMarker);

// Tests 9.19 and 10.10: every ECU's counters into its pTest10_10_Ipt (an ECU
// whose answer cannot be read is left without a baseline: its record stays
// invalid), then LogIptData. Sets *iptSupported to 1 when some ECU announces
// INF $08 or $0B (never clears it). PASS, or FAIL when any ECU failed.
int CaptureIptBaseline(int *iptSupported);

// A plug-in hybrid's FEOCNTR (INF $12) into each ECU's latest-FEOCNTR record,
// in Test 10.10 also into its pFEOCNTR baseline; the request with the
// RequestSid options given (the drive-cycle monitor leaves the periodic
// messages alone). PASS or FAIL.
int CaptureFeocntr(uint32_t requestOptions = 0);
// Test 10.14: every ECU's FEOCNTR must have grown since the Test 10.10
// baseline. PASS or FAIL.
int VerifyFeocntrIncremented();
