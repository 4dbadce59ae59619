// section11_data.h - the per-ECU records of dynamic section 11: its steps, the I/M readiness monitor, the comparison
//
// The main flow allocates them before section 11 and frees them after it
// (AllocateSection11Buffers, sequences/buffers.h); each holds gEcuSlots records,
// one per ECU slot.
#pragma once

#include <cstdint>

#include "sequences/im_monitor.h"
#include "verify/sid09/inf_ipt.h"

constexpr int IM_STATUS_COUNT = 11;  // readiness monitors shown by the section 11 monitor

extern uint8_t *pTest11_Pid01;              // 42 bytes per slot: PID $01 (PID, A to D) of Test 11.1; written there
extern uint8_t *pPreviousPid1;              // 42 bytes per slot: PID $01 data A to D last seen by the monitor
extern uint8_t *pPid41;                     // 42 bytes per slot: PID $41 A to D as the monitor starts ($FF: none)
extern IptRecord *pTest11_5_Ipt;            // per slot: in-use counters of Tests 11.1, 11.7 and the monitor
extern IptRecord *pTest11_11_Ipt;           // per slot: in-use counters of Test 11.12
extern ImDisplayRecord *pTest11CurrentDisplayData;  // per slot: what the monitor screen shows, and its status word
extern int32_t **Test11IMStatus;            // per slot: 11 readiness states (ImState), Not Supported at the start
extern int32_t gTest11IMStatusRow[IM_STATUS_COUNT];  // the shared state row, 4 at the start
