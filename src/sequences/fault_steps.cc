// fault_steps.cc - the wait for a pending DTC, failures the operator rules on, the fault sections' flags
#include "sequences/fault_steps.h"

#include "log/countdown.h"
#include "log/log.h"
#include "obd/request.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "sequences/step.h"
#include "verify/dtc/dtc.h"
#include "verify/sid09/vehicle_information.h"

const char *const INDUCE_FAULT_INSTRUCTION =
    "Turn key off and induce a failure that will generate a MIL light.\n"
    "The selected fault must illuminate the MIL within a maximum of\n"
    "two (for OBD-II) or three (for EOBD/IOBD/OBDBr) driving cycles.\n"
    "\n"
    "NOTE: You may first start the engine and then induce a failure\n"
    "in order to avoid starting issues.\n";

namespace {

// When the wait looks at the keyboard.
enum KeyTest {
    KEY_BEFORE_POLL = 0,  // before each poll: a key already pressed sends no request
    KEY_AFTER_PAUSE = 1,  // after each pause: a code already there is found at once
};

// The wait may take minutes of driving: a line on the screen counts the
// seconds, so that kavel is not taken for hung.
int PendingWait(const char *announcement, KeyTest keyTest) {
    FlushKeyboard();
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "%s", announcement);
    CountdownLine waited;
    const uint32_t start = PlatformTickMs();
    int result = PASS;
    for (;;) {
        if (keyTest == KEY_BEFORE_POLL && ConsoleKeyPending()) {
            result = FAIL;
            break;
        }
        if (PollPendingDTC(REQ_ALLOW_NO_RESPONSE) == DTC_PRESENT) break;
        waited.Update("INFORMATION: Time Waited = %u sec  ", static_cast<unsigned>((PlatformTickMs() - start) / 1000));
        PlatformSleepMs(PENDING_POLL_MS);
        if (keyTest == KEY_AFTER_PAUSE && ConsoleKeyPending()) {
            result = FAIL;
            break;
        }
    }
    waited.Clear();
    if (result != PASS) Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "User abort\n");
    RingBell();
    return result;
}

}  // namespace

int WaitForPendingDTC() {
    return PendingWait("Waiting for pending DTC...(press any key to stop test)\n", KEY_BEFORE_POLL);
}

int CheckForPendingDTC() {
    return PendingWait("Checking for a pending DTC...(press any key to stop test)\n", KEY_AFTER_PAUSE);
}

int FailureToRuleOn(int result, const char *text) {
    if (result == PASS && !gTestStepFailed) return PASS;
    if (Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO_ALL_COMMENT, "%s", text) == 'N') return END_SECTION;
    gTestStepFailed = 0;
    return FAIL;
}

bool ThreeCycleFault() {
    constexpr uint16_t kThreeCycles = ComplianceBit(EOBD_WITH_IUMPR) | ComplianceBit(EOBD_NO_IUMPR) |
                                      ComplianceBit(HD_EOBD) | ComplianceBit(IOBD_NO_IUMPR) |
                                      ComplianceBit(HD_IOBD_NO_IUMPR) | ComplianceBit(OBDBR_WITH_IUMPR) |
                                      ComplianceBit(OBDBR_NO_IUMPR);
    return ComplianceIn(kThreeCycles);
}

void ExpectPendingDTC() { gPendingDTCExpected = 1; }
void ExpectNoPendingDTC() { gPendingDTCExpected = 0; }
void ExpectConfirmedDTC() { gConfirmedDTCExpected = 1; }
void ExpectPermanentDTC() { gPermanentDTCExpected = 1; }
void ExpectNoPermanentDTC() { gPermanentDTCExpected = 0; }

void RingBell() {
    Log(LOG_PLAIN, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "\a\n");
    FlushKeyboard();
}
