// dtc_expected.cc - whether a confirmed DTC is expected at this point of the test sequence
#include "verify/sid01/dtc_expected.h"

int gConfirmedDTCExpected = 0;
