// im_monitor.h - ImReadinessMonitor: Test 11.2's live screen of the readiness monitors and the counters
//
// While the operator drives the manufacturer's drive cycle, the monitor asks
// every ECU once a second for PID $01 and its in-use performance counters,
// shows one selected ECU's readiness states and counters beside the Test
// 10.10 baseline (eight ECUs a page, up to 30 pages), and marks an ECU "Done"
// once all its supported monitors are complete and its counters advanced as
// CompareIptCounters requires. Every 30 passes it polls for pending and
// stored codes; on a resumed dynamic test it times idle, at-speed and run
// time as the drive cycle's criteria. While it runs Log's screen echo is off
// and the log file is in buffered mode (the log ring): the file gets a
// request's trace only when something changed or failed. On every way out
// it writes a summary of every ECU to the log file.
#pragma once

#include <cstdint>

#include "obd/store.h"
#include "verify/sid09/inf_ipt.h"

// One ECU's counters as the monitor shows them, in the layout of an
// IptRecord with the monitor's status word in place of the valid flag.
struct ImDisplayRecord {
    uint8_t Inf;                          // $08, $0B, or 0 before the first read
    uint8_t Count;                        // counters the latest answer gave
    uint16_t Counters[IPT_MAX_COUNTERS];  // the latest values
    uint16_t Status;                      // IM_STATUS_* bits; only ever set during a monitor run
};
static_assert(sizeof(ImDisplayRecord) == IPT_RECORD_SIZE, "the record's layout is fixed");

// The status word's bits.
constexpr uint16_t IM_STATUS_READY = 1u << 1;     // no supported monitor incomplete, or no PID $01 at all
constexpr uint16_t IM_STATUS_COUNTERS = 1u << 2;  // the counters advanced, or no INF $08 or $0B at all
constexpr uint16_t IM_STATUS_DONE = 1u << 7;      // both seen: the ECU is counted as done

// Readiness states of the 11 rows (Test11IMStatus), indexing kImStateTexts.
enum ImState {
    IM_COMPLETE = 0,
    IM_INCOMPLETE = 1,
    IM_NOT_SUPPORTED = 2,
    IM_DISABLED = 3,  // incomplete, and PID $41 shows it disabled for this drive cycle
    IM_INVALID = 4,
    IM_NORMAL = 5,
    IM_FAILURE = 6,
    IM_STATE_COUNT = 7,
};
extern const char *const kImStateTexts[IM_STATE_COUNT];  // "Complete" ... "FAILURE"

// Whether a PID $01 answer (PID byte first, then data A to D) shows every
// monitor it announces complete: no continuous monitor (data B bits 0-2)
// with its incomplete bit (4-6) set, no other (data C) incomplete in data D.
bool AllMonitorsComplete(const uint8_t *pid01);

// Runs the monitor. `resumed`: the dynamic test continues an existing log
// (only then are the drive-cycle timers shown); `engineStartTick`: the
// millisecond tick at which Test 11.1 told the operator to start the engine
// (0 when it was running already), the run time's origin without PID $1F.
// The caller stops the periodic messages and waits the inter-request delay
// before, and restarts them after. PASS when every ECU is done without a
// failure, FAIL after F or when everything is done after a failure,
// INCOMPLETE after ESC (the run is then marked interrupted and incomplete).
int ImReadinessMonitor(int resumed, uint32_t engineStartTick);
