// ipt_compare.h - CompareIptCounters: did the in-use performance counters advance as the drive required
//
// Between the baseline of Test 10.10 (pTest10_10_Ipt, read back from the log
// when the dynamic tests resume) and section 11 every counter of a monitor
// the ECU supports must have moved, OBDCOND and IGNCNTR by at least one;
// after the code clear of Test 11.11 none of them may change. Section 11
// runs the comparison with its messages in Tests 11.1, 11.7 and 11.12; the
// I/M readiness monitor runs it silently once a second to find the counters
// that have not advanced yet. The supported monitors are those of the ECU's
// PID $01 answer of Test 11.1 (pTest11_Pid01).
#pragma once

#include <cstdint>

#include "obd/store.h"

// CompareIptCounters's result bits.
constexpr int IPT_NOT_ADVANCED = 2;      // a counter did not advance as required: the drive cycle is not done
constexpr int IPT_UNSUPPORTED_SET = 8;   // counters reported for a monitor the ECU does not support

// The banks of the two-bank monitors, in the order of their in-use flags.
enum IptBank {
    BANK_CAT1 = 0,
    BANK_CAT2 = 1,
    BANK_O2_1 = 2,
    BANK_O2_2 = 3,
    BANK_SO2_1 = 4,
    BANK_SO2_2 = 5,
    BANK_NCAT = 6,
    BANK_NADS = 7,
    BANK_AFRI1 = 8,
    BANK_AFRI2 = 9,
    IPT_BANK_FLAGS = 12,  // flags kept per ECU (ten are used)
};

// Per ECU slot, one flag per bank: the bank's counters were seen non-zero
// (now or in the baseline) during this section 11. Cleared at the start of
// the section by Test 11.1 (ClearIptBankInUse); once set a flag stays set.
extern uint32_t gIptBankInUse[MAX_ECU_SLOTS][IPT_BANK_FLAGS];

void ClearIptBankInUse();

// Compares ECU `ecu`'s counters: in Test 11.12 its final record
// (pTest11_11_Ipt) with the one of Test 11.7 (pTest11_5_Ipt), anywhere else
// its current record (pTest11_5_Ipt) with the baseline. Every counter that did
// not advance as required clears its bit in *changeMask (the monitor passes
// all ones and highlights the cleared ones; the final comparison leaves the
// mask alone). FAILURE and WARNING lines only with `report`, except the
// "not supported, must be zero" ones, which Test 11.1 also logs. Returns
// IPT_NOT_ADVANCED and IPT_UNSUPPORTED_SET ORed, 0 when all is well and for
// an ECU that announces neither INF $08 nor INF $0B.
int CompareIptCounters(int ecu, uint32_t *changeMask, int report);
