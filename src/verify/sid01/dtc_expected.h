// dtc_expected.h - whether a confirmed DTC is expected at this point of the test sequence
//
// The flag belongs to the DTC verifiers, which set it while an induced fault
// is confirmed and clear it when codes are cleared; the readiness rules only
// read it. It is defined in dtc_expected.cc until the DTC verifiers bring
// their own definition, which then replaces this file.
#pragma once

extern int gConfirmedDTCExpected;  // a confirmed DTC is expected now (MIL on, DTC count above 0); written by
                                   // the DTC tests, read by VerifyPid01
