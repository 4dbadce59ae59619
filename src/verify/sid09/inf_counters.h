// inf_counters.h - the service $09 checkers of the activity and operation counters, INF $16 to $29
//
// Each answer is a row of 4-byte values, mostly in pairs: a recent value
// ("-R", restarted by a service $04 code clear) and a lifetime one ("-L").
// Every checker logs each value of one ECU's answer and applies the rules of
// the test that runs: in Test 5.17 (shortly after a code clear) recent values
// are small and the values of INF $16, $17 and $19 are saved
// (gstInfSavedValues); in Test 9.22 (after the drive cycles) they must have
// grown since; in Test 9.23 (right after a code clear) recent values are 0.
// In any other test the checkers only log. On the protocols other than ISO
// 15765 an answer is only checked for being there. PASS or FAIL; the
// checkers are rows of kInfCheckersCounters.
#pragma once

int VerifyInf16(int ecuIndex);  // IGNCNTR, FEOCNTR, ERT, IERT
int VerifyInf17(int ecuIndex);  // DT, FC
int VerifyInf18(int ecuIndex);  // PKE, EOE
int VerifyInf19(int ecuIndex);  // PSA, IPSA, CPSA
int VerifyInf1A(int ecuIndex);  // CDEODT, CDERDT, CIDT
int VerifyInf1B(int ecuIndex);  // CDFC, CIFC
int VerifyInf1C(int ecuIndex);  // CDEOGE, CDERGE, GE
int VerifyInf1D(int ecuIndex);  // AGSA, AGSB times
int VerifyInf1E(int ecuIndex);  // VRHC times
int VerifyInf1F(int ecuIndex);  // AAF1, AAF2 times
int VerifyInf21(int ecuIndex);  // EDSM, DSM1 to DSM4 times
int VerifyInf22(int ecuIndex);  // ISS, ERC, EOC times
int VerifyInf23(int ecuIndex);  // DCTE, DCTU counts
int VerifyInf24(int ecuIndex);  // EWU, TWU times
// INF $25 to $29, named by the stored INF: the OCCT times, labelled OCCT13
// (INF $25) to OCCT17 (INF $29).
int VerifyInfOcct(int ecuIndex);
