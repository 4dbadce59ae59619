// inf_lifetime.h - the service $09 checkers of the lifetime and accumulated INFs, $41 to $78
//
// The accumulated engine, fuel, energy, distance and emission totals of
// (mostly heavy-duty) engines, in up to four forms: -A (restarted by a
// service $04 code clear), -S, -L (lifetime, never below -A) and -EAL. Each
// checker logs one ECU's answer and applies the rules of the test that runs:
// Test 5.17, where the INFs are asked in ascending order so that the -A
// answer is read before the -L answer held against it, and for INF $41 to
// $44 Test 9.22, where the totals must have grown since Test 5.17 (values
// kept in gstInfSavedValues). On the protocols other than ISO 15765 an
// answer is only checked for being there. PASS or FAIL; the checkers are rows
// of kInfCheckersLifetime. The multi-INF checkers are named by the stored INF.
#pragma once

#include <cstdint>

int VerifyInfRunTotals(int ecuIndex);   // INF $41 (-A), $43 (-S), $45 (-L): ERT, DT, EOE, VFC
int VerifyInfFuelTotals(int ecuIndex);  // INF $42, $44, $46: EFC, IERT, IEFC, UERT, PKE, PTOERT, PTOFC
int VerifyInf47(int ecuIndex);          // PSA, IPSA, UPSA
int VerifyInf48(int ecuIndex);          // CDEODT, CDERDT, CIDT
int VerifyInf49(int ecuIndex);          // CDFC, CIFC
int VerifyInf50(int ecuIndex);          // CDEOGE, CDERGE, GE
int VerifyInf51(int ecuIndex);          // ISS_TIME
int VerifyInf52(int ecuIndex);          // AES_CNT
int VerifyInf53(int ecuIndex);          // WHR_TIME, WHR_DT
int VerifyInfActiveTech(int ecuIndex);  // INF $54 to $5B: two active technologies each
int VerifyInfNoxBins(int ecuIndex);     // INF $61, $62, $67, $68, $6D, $6E
int VerifyInfEnergyBins(int ecuIndex);  // INF $63, $69, $6F, $73
int VerifyInfDistanceBins(int ecuIndex);  // INF $64, $6A, $70, $74
int VerifyInfRunTimeBins(int ecuIndex);   // INF $65, $6B, $71, $75
int VerifyInfFuelBins(int ecuIndex);      // INF $66, $6C, $72, $76
int VerifyInf77(int ecuIndex);          // no-reductant and cold-exhaust times, regeneration distances
int VerifyInf78(int ecuIndex);          // power and speed rating

// The bin checker of `inf` (any bin INF; inf_bins.cc), as the table rows call it.
int CheckBins(int ecuIndex, uint8_t inf);
