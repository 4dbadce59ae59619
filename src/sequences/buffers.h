// buffers.h - the buffers of the dynamic sections: allocated before and released after them
#pragma once

#include <cstdint>

#include "sequences/section11_data.h"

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
