// inf_saved.h - the counter and lifetime values of each ECU that Test 5.17 keeps for Test 9.22
//
// The activity counters (INF $16, $17, $19) and the heavy-duty totals (INF
// $41 to $44) read in Test 5.17 are what Test 9.22 compares with, after the
// drive cycles: they must have grown since. The -A bins of INF $61 to $66 are
// what the lifetime bins of the same answer round are held against. Values
// are kept scaled (km, litres, seconds as whole numbers, which a double holds
// exactly); a value the ECU reported as not available is not saved.
#pragma once

#include <cstdint>

#include "obd/store.h"

// The counter values saved in Test 5.17, by slot.
enum InfSavedCounter {
    SAVED_IGNCNTR_R = 0,  // INF $16
    SAVED_IGNCNTR_L,
    SAVED_FEOCNTR_R,
    SAVED_FEOCNTR_L,
    SAVED_ERT_R,
    SAVED_ERT_L,
    SAVED_IERT_L,
    SAVED_DT_R,  // INF $17, km
    SAVED_DT_L,
    SAVED_FC_R,  // litres
    SAVED_FC_L,
    SAVED_PSA_R,  // INF $19
    SAVED_PSA_L,
    SAVED_IPSA_L,
    SAVED_CPSA_R,
    SAVED_CPSA_L,
    SAVED_COUNTERS,  // the number of slots
    SAVED_NONE = -1,  // a value that is not saved
};

// The four totals of INF $41 (-A) and $43 (-S), in answer order.
enum InfRunTotal { RUN_ERT = 0, RUN_DT = 1, RUN_EOE = 2, RUN_VFC = 3, RUN_TOTALS = 4 };
// The seven totals of INF $42 (-A), in answer order.
enum InfFuelTotal {
    FUEL_EFC = 0,
    FUEL_IERT = 1,
    FUEL_IEFC = 2,
    FUEL_UERT = 3,
    FUEL_PKE = 4,
    FUEL_PTOERT = 5,
    FUEL_PTOFC = 6,
    FUEL_TOTALS = 7,
};
// The families of -A bins: INF $61 to $66 in order.
enum InfBinFamily {
    BINS_NOX_EOB = 0,
    BINS_NOX_TPB = 1,
    BINS_ENERGY = 2,
    BINS_DISTANCE = 3,
    BINS_RUN_TIME = 4,
    BINS_FUEL = 5,
    BIN_FAMILIES = 6,
};
constexpr int INF_BINS = 17;

struct InfSavedValues {
    double Counters[SAVED_COUNTERS];      // INF $16, $17, $19 in Test 5.17
    double RunA[RUN_TOTALS];              // INF $41 in Test 5.17
    double RunS[RUN_TOTALS];              // INF $43 in Test 5.17
    double FuelA[FUEL_TOTALS];            // INF $42 in Test 5.17
    bool FuelASupported[FUEL_TOTALS];     // the power take-off values of that answer were supported
    double EfcS;                          // INF $44 EFC-S in Test 5.17
    double BinsA[BIN_FAMILIES][INF_BINS];  // the latest INF $61 to $66 answers checked
};

// One record per ECU slot, zero at program start; written by the counter and
// lifetime checkers (inf_counters.cc, inf_lifetime.cc, inf_bins.cc).
extern InfSavedValues gstInfSavedValues[MAX_ECU_SLOTS];

// The ECU's record, or null for an index outside the slots.
InfSavedValues *InfSavedRecord(int ecuIndex);
