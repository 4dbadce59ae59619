// section11_state.cc - Tests 10.10 and 11.1 in short, for the I/M readiness monitor's tests and probe
#include "tests/support/section11_state.h"

#include <cstring>

#include "sequences/buffers.h"
#include "sequences/drive_cycle_monitor.h"
#include "log/log.h"
#include "obd/request.h"
#include "obd/store.h"
#include "passthru/channel.h"
#include "platform/clock.h"
#include "sequences/im_monitor.h"
#include "sequences/ipt_compare.h"
#include "verify/sid01/support.h"
#include "verify/sid09/inf_ipt.h"

int PrepareImMonitor() {
    const int pids = VerifyIdSupport(ID_PID, 0);
    VerifyIdSupport(ID_INF, 0);  // a vehicle without any INF fails it
    AllocateDynamicBuffers();
    AllocateSection11Buffers();
    ClearIptBankInUse();
    gTestSection = 10;
    gTestSubsection = 10;
    int supported = 0;
    CaptureIptBaseline(&supported);  // fails for a vehicle that must report counters and has none
    gTestSection = 11;
    gTestSubsection = 1;
    const SidRequest pid01 = {0x01, 1, {0x01}};
    RequestSid(pid01, 0);
    for (int i = 0; i < gEcuCount && i < gEcuSlots; i++)
        memcpy(pTest11_Pid01 + i * SID_PID01_RECORD_SIZE, gstResponse[i].Sid01Data.data(), 5);
    gTestSubsection = 2;
    gTestStepFailed = 0;
    return pids;
}

int RunImMonitor(int resumed, uint32_t engineStartTick) {
    PausePeriodicMessages(1);
    const int result = ImReadinessMonitor(resumed, engineStartTick);
    ResumePeriodicMessages();
    return result;
}
