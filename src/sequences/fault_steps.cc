// fault_steps.cc - the wait for a pending DTC, failures the operator rules on, the fault sections' flags
#include "sequences/fault_steps.h"

#include "log/countdown.h"
#include "log/log.h"
#include "log/operator.h"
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

// How a wait for a pending DTC ended.
enum WaitEnd {
    WAIT_ON = 0,          // not ended yet
    WAIT_FOUND = 1,       // an ECU reports the code
    WAIT_KEY = 2,         // the operator pressed a key, or has gone (input ended)
    WAIT_UNATTENDED = 3,  // nobody is at the keyboard and the code did not come in time
};

// Whether the operator stops the wait now: a key, or an operator whose input
// has ended and who can therefore press none. Without a person at the
// keyboard (an unattended run) the wait ends after PENDING_WAIT_UNATTENDED_MS.
WaitEnd StopNow(uint32_t start) {
    if (ConsoleKeyPending() || gInputClosed) return WAIT_KEY;
    if (OperatorRulesActive() && PlatformTickMs() - start >= PENDING_WAIT_UNATTENDED_MS) return WAIT_UNATTENDED;
    return WAIT_ON;
}

// The wait may take minutes of driving: a line on the screen counts the
// seconds, so that kavel is not taken for hung.
int PendingWait(const char *announcement, KeyTest keyTest) {
    FlushKeyboard();
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "%s", announcement);
    CountdownLine waited;
    const uint32_t start = PlatformTickMs();
    WaitEnd end = WAIT_ON;
    while (end == WAIT_ON) {
        if (keyTest == KEY_BEFORE_POLL && (end = StopNow(start)) != WAIT_ON) break;
        if (PollPendingDTC(REQ_ALLOW_NO_RESPONSE) == DTC_PRESENT) {
            end = WAIT_FOUND;
            break;
        }
        waited.Update("INFORMATION: Time Waited = %u sec  ", static_cast<unsigned>((PlatformTickMs() - start) / 1000));
        PlatformSleepMs(PENDING_POLL_MS);
        if (keyTest == KEY_AFTER_PAUSE) end = StopNow(start);
    }
    waited.Clear();
    if (end == WAIT_KEY) Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "User abort\n");
    if (end == WAIT_UNATTENDED)
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "No pending DTC after %u seconds of an unattended run\n",
            static_cast<unsigned>(PENDING_WAIT_UNATTENDED_MS / 1000));
    RingBell();
    return end == WAIT_FOUND ? PASS : FAIL;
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

const StepAction kThenExpectPermanentDTC[] = {Call(ExpectPermanentDTC), {}};
const StepAction kThenExpectNoPermanentDTC[] = {Call(ExpectNoPermanentDTC), {}};

void RingBell() {
    Log(LOG_PLAIN, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "\a\n");
    FlushKeyboard();
}
