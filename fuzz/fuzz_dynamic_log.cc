// fuzz_dynamic_log.cc - a vehicle's dynamic log as the fuzzer writes it: the check of a log to continue, the counters read back
//
// A later program run reads the vehicle's log that earlier runs wrote: the
// consistency check (version, section 11, the operator's answers, the
// totals) and the Test 10.10 counters that section 11 compares with. Both
// read text from outside kavel; the counters they find must stay within
// their records.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "sequences/buffers.h"
#include "fuzz/fuzz_support.h"
#include "log/dynamic_log.h"
#include "log/log.h"
#include "log/user_input.h"
#include "obd/protocol.h"
#include "obd/store.h"
#include "tests/support/sim_binding.h"
#include "verify/sid09/inf_ipt.h"

namespace {

const char kLog[] = "vehicle.log";

// A 2022 US OBD II car with ECUs 7E8 and 7E9 on 500 kbit/s 11-bit CAN, its
// in-use counter records allocated.
void SetUpVehicle() {
    AnswerVehicleQuestions(DescribedVehicle(2, US_OBDII, 2022));
    gProtocolCount = 1;
    gProtocolIndex = 0;
    FillProtocolEntry(gProtocolList[0], 5);
    const uint8_t headers[2][4] = {{0x00, 0x00, 0x07, 0xE8}, {0x00, 0x00, 0x07, 0xE9}};
    for (int i = 0; i < 2; i++) memcpy(gstResponse[i].Header, headers[i], 4);
    AllocateDynamicBuffers();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = [] {
        std::filesystem::current_path(FuzzSetUp("kavel-fuzz-dynamic-log"));
        SetUpVehicle();
        return true;
    }();
    (void)ready;
    FuzzNextInput();
    gInputClosed = 1;  // the check's prompts take empty answers
    FuzzWriteFile(kLog, data, size);

    FILE *file = fopen(kLog, "r+");
    if (!file) return 0;
    VerifyLogFileConsistency(file);
    if (ftell(file) != static_cast<long>(size)) abort();  // writing goes on at the end

    FILE *quiet = gLogFile;
    gLogFile = file;
    for (int i = 0; i < 2; i++) *gstEcuSIDData[i].pTest10_10_Ipt = IptRecord{};
    ReadIptFromLog("**** Test 10.10 (", "**** Test 10.10");
    gLogFile = quiet;
    if (ftell(file) != static_cast<long>(size)) abort();
    for (int i = 0; i < 2; i++) {
        const IptRecord &r = *gstEcuSIDData[i].pTest10_10_Ipt;
        if (r.Count > IPT_MAX_COUNTERS || (r.Valid && (r.Count == 0 || r.Count > IptCounterNameCount(r.Inf))))
            abort();
    }
    fclose(file);
    return 0;
}
