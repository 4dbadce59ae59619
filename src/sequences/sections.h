// sections.h - the test sections of the static and dynamic runs, and the vehicle report
#pragma once

// Each returns PASS, FAIL (or, for the dynamic sections, INCOMPLETE or
// ALREADY_COMPLETED). gTestSection is set by the caller.
int TestSection5();
int TestSection6();
int TestSection7();
int TestSection8();
int TestSection9();
// Tests 9.8 to 9.21 of section 9: a permanent DTC is set, survives a code
// clear and is erased by a drive cycle. PASS, or FAIL when a step ended it.
int PermanentCodeDriveCycle();
int TestSection10(int *resumed);  // sets *resumed when an existing dynamic log was continued
int TestSection11(int resumed);
int VehicleReport();
