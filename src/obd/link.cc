// link.cc - the link-active and engine-state checks the test sequences run between their steps
#include "obd/link.h"

#include "log/user_input.h"
#include "log/log.h"
#include "obd/decode.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"

namespace {

// The operator decides whether a disagreement stops the run.
int AskQuitOrContinue(LogType type, const char *text, int resultOnContinue) {
    // The handler ends the run and does not come back. If the operator continues, or no handler is
    // set, the caller's result is returned.
    if (Log(type, SCREEN_ON, LOGFILE_ON, PROMPT_QUIT_CONTINUE, "%s", text) == 'Q' && gQuitHandler) gQuitHandler();
    return resultOnContinue;
}

}  // namespace

int VerifyLinkActive() {
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Verify Link Active\n");
    // Must be set before the request goes out: it limits clearing and storing to Pid00Answered, so
    // this check leaves the support lists alone.
    gLinkCheckMode = 1;
    const SidRequest request = {0x01, 1, {0x00}};
    int answering = 0;
    if (RequestSid(request, 0) == PASS) {
        for (int i = 0; i < gEcuCount && i < gEcuSlots; i++) {
            if (gstResponse[i].Pid00Answered) {
                Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  Link Active on OBD %s protocol\n",
                    GetEcuId(i), CurrentProtocol().Name);
                answering++;
            } else {
                Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  No Response!\n", GetEcuId(i));
            }
        }
    }
    // Lowered whether or not the request succeeded; left set, later PID $00 requests would no
    // longer refresh the support list.
    gLinkCheckMode = 0;
    // The match is exact, so an ECU too many fails the check as well as a missing one.
    if (answering == gUserInput.ObdEcuCount) {
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Link Active\n");
        return PASS;
    }
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
        "Incorrect number of responses to SID $01 PID $00 request (%d responses, %d expected)!\n", answering,
        static_cast<int>(gUserInput.ObdEcuCount));
    return FAIL;
}

int VerifyVehicleState(int expectedState, int hybrid) {
    const SidRequest request = {0x01, 1, {0x0C}};
    bool known = false;
    unsigned rpm = 0;
    if (RequestSid(request, 0) == FAIL) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "No response to SID $01 PID $0C (RPM) request.\n");
    } else {
        for (int i = 0; i < gEcuCount && i < gEcuSlots; i++) {
            const EcuResponse &r = gstResponse[i];
            // Three bytes are the PID and the two speed bytes; a slot without them has no usable
            // answer.
            if (r.Sid01Size < 3 || r.Sid01Data[0] != 0x0C) continue;
            // The raw value counts quarter revolutions: 0x0B 0xB8 is 3000, or 750 rpm. When
            // several ECUs answer, the last slot's value is the one judged.
            rpm = (r.Sid01Data[1] * 256u + r.Sid01Data[2]) / 4;
            known = true;
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $0C  RPM = %d\n", GetEcuId(i),
                static_cast<int>(rpm));
        }
    }
    // Without any reading the result is FAIL even if the operator continues, unlike the mismatches
    // below, which then give PASS.
    if (!known) return AskQuitOrContinue(LOG_PROMPT, "Cannot determine engine state.\n", FAIL);

    Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE,
        "VerifyVehicleState - Expected State: %s, RPM: %u, Hybrid: %s\n", expectedState ? "Running" : "Off", rpm,
        hybrid ? "Yes" : "No");
    if (expectedState && rpm < ENGINE_RUNNING_MIN_RPM) {
        if (hybrid) {
            // A hybrid's engine may be stopped while the vehicle runs.
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Engine is off, but it should be running.\n");
            return PASS;
        }
        return AskQuitOrContinue(LOG_USER_WARNING, "Engine is off, when it should be running.\n", PASS);
    }
    // No threshold applies here: 50 rpm is too slow for an expected running engine, yet counts as
    // running when it should be off.
    if (!expectedState && rpm != 0)
        return AskQuitOrContinue(LOG_USER_WARNING, "Engine is running, when it should be off.\n", PASS);
    return PASS;
}
