// buffers.h - the buffers of the dynamic sections: allocated before and released after them
#pragma once

#include <cstdint>

#include "sequences/im_monitor.h"
#include "verify/sid09/inf_ipt.h"

constexpr int IM_STATUS_COUNT = 11;  // readiness monitors shown by the section 11 monitor

// Section 11 buffers, gEcuSlots records each (allocated by AllocateSection11Buffers).
extern uint8_t *pTest11_Pid01;              // 42 bytes per slot: PID $01 answers at the start of section 11
extern uint8_t *pPreviousPid1;              // 42 bytes per slot: the previous PID $01 answers
extern uint8_t *pPid41;                     // 42 bytes per slot, $FF until a PID $41 answer arrives
extern IptRecord *pTest11_5_Ipt;            // per slot: in-use counters of Tests 11.1, 11.7 and the monitor
extern IptRecord *pTest11_11_Ipt;           // per slot: in-use counters of Test 11.12
extern ImDisplayRecord *pTest11CurrentDisplayData;  // per slot: what the monitor screen shows
extern int32_t **Test11IMStatus;            // per slot: 11 readiness states (2 = not supported)
extern int32_t gTest11IMStatusRow[IM_STATUS_COUNT];  // the shared state row, 4 at the start

// Each ECU's in-use counter records and FEOCNTR records (in gstEcuSIDData) for
// section 10 and the permanent-code drive cycle. A failed allocation is logged
// and ends the program with exit code 2.
void AllocateDynamicBuffers();
// Frees the latest-FEOCNTR records; at Test 9.19 also the counter records, which
// otherwise stay for section 11.
void ReleaseDynamicBuffers();

void AllocateSection11Buffers();
// Frees every section 11 buffer and each ECU's counter and FEOCNTR records.
void ReleaseSection11Buffers();
