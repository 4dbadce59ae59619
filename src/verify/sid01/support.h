// support.h - verify the support bitmaps of services $01, $06, $08 and $09, and the O2 sensor layout
//
// Each verifier logs every defect as a FAILURE line and returns PASS or FAIL;
// none asks the operator anything. `type` is an IdType of obd/store.h:
// ID_PID, ID_MID, ID_TID or ID_INF (ID_FF has no verifier: FAIL).
#pragma once

#include <cstdint>

#include "obd/store.h"

// O2 sensor layout values (gO2SensorLayout).
enum O2SensorLayout {
    O2_LAYOUT_UNDETERMINED = -1,  // given up, or no ECU announces an O2 sensor PID of variable size
    O2_LAYOUT_UNKNOWN = 0,        // not determined yet (program start)
    O2_LAYOUT_ONE_BYTE = 1,       // PIDs $06-$09, $55-$58 carry banks 1 and 2
    O2_LAYOUT_TWO_BYTES = 2,      // ... and banks 3 and 4
};
extern int gO2SensorLayout;  // data bytes of the O2 sensor PIDs (enum O2SensorLayout); determined once per
                             // program run by DetermineO2SensorLayout, read by the decoder and the PID checks

// Follows the chain of support IDs from $00 one request at a time, checks
// that the announced ranges are not empty and that no ECU answers the first
// unannounced support ID. With `linkCheck`, a failed link check fails too.
int VerifyIdSupport(int type, int linkCheck);
// ISO 15765: asks the support IDs six at a time and compares the bitmaps with
// those of VerifyIdSupport; on a mismatch the single-request bitmaps are put back.
int VerifyGroupIdSupport(int type);
// Compares the support list of ECU `ecu` asked one way (`first`) with the one
// asked another way (`second`): group/single when `groupMode`, else
// reverse/normal. The range counts are the lists' counts as they were stored.
int CompareIdSupport(int ecu, int type, int firstCount, int secondCount, const SupportList &first,
                     const SupportList &second, bool groupMode);
// FAIL (logged per ECU) when an ECU announces further support IDs whose
// bitmaps announce nothing.
int VerifyIdSupportNotEmpty(int type);
// Service $08 support (Tests 5.7, 5.16).
int VerifyTidSupport();
// Service $01 asked in descending order (Test 5.18): support IDs, every PID,
// and on ISO 15765 the group requests.
int VerifyPidSupportReverseOrder();
// ISO 15765: up to six announced PIDs asked in one request must come back
// with the PIDs and sizes of the single requests.
int VerifyGroupPidData();
// Sets gO2SensorLayout from the support bitmaps and PID $13 or $1D, once per
// program run; later calls return PASS at once.
int DetermineO2SensorLayout();

// Reverse-order mode of the decoder: no warning for unannounced PIDs, and
// each ECU's PID support list cleared by its first support-ID request.
void EnterReverseOrderMode();
void LeaveReverseOrderMode();
