// sections.h - the test sections of the static and dynamic runs, and the vehicle report
#pragma once

// Each returns PASS, FAIL (or, for the dynamic sections, INCOMPLETE or
// ALREADY_COMPLETED). gTestSection is set by the caller.
int TestSection5();
int TestSection6();
int TestSection7();
int TestSection8();
int TestSection9();
int TestSection10(int *resumed);  // sets *resumed when an existing dynamic log was continued
int TestSection11(int resumed);
int VehicleReport();
