// mil.cc - the MIL bulb check, code clearing with service $04, and the MIL and DTC count of PID $01
#include "log/user_input.h"
#include "log/countdown.h"
#include "log/log.h"
#include "obd/request.h"
#include "obd/store.h"
#include "verify/dtc/dtc.h"
#include "verify/sid01/readiness.h"

namespace {

constexpr uint32_t CLEAR_SETTLE_MS = 2000;  // the ECUs finish clearing before the next request
constexpr uint8_t MIL_ON = 0x80;            // PID $01 data A: MIL on; bits 0-6 the stored DTC count
constexpr uint8_t DTC_COUNT_MASK = 0x7F;

// Compliance types whose code clear may be refused by some readiness ECUs.
constexpr int kMixedClearAllowed[] = {EOBD_WITH_IUMPR, EOBD_NO_IUMPR, HD_EOBD, CNOBD};

bool MixedClearAllowed() {
    for (int c : kMixedClearAllowed)
        if (c == gUserInput.ComplianceType) return true;
    return false;
}

// Data A of the ECU's stored PID $01 answer (0 when it holds none).
uint8_t Pid01DataA(int ecu) {
    // The stored answer starts with the PID, so data A is its second byte: 01 83 gives 0x83, MIL
    // on with three stored DTCs. A returned 0 can also mean that no answer is held, so callers
    // that care must test Sid01Size themselves.
    const EcuResponse &r = gstResponse[ecu];
    return r.Sid01Size >= 2 && r.Sid01Data[0] == 0x01 ? r.Sid01Data[1] : 0;
}

// Judges the answers of a service $04 request by engine state: with the engine running silence is
// only a warning and a refusal may pass, with it off an answer is required and each one must be
// positive.
int ClearAnswers() {
    const int running = gEngineRunning;
    if (gResponseCount == 0) {
        Log(running ? LOG_WARNING : LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "No response to SID $04 request\n");
        return running ? PASS : FAIL;
    }
    // positiveIm is only counted with the engine running. With it off each positive answer lands
    // in positiveOther, so the sum of the two is the number of positive answers in both states.
    int imEcus = 0, positiveIm = 0, positiveOther = 0;
    for (int i = 0; i < gEcuCount; i++) {
        const bool readiness = ContainsImReadiness(i);
        if (readiness) imEcus++;
        const EcuResponse &r = gstResponse[i];
        // A positive response carries the service number plus 0x40, hence 0x44 for service $04.
        if (r.Sid04Size > 0 && r.Sid04Data[0] == 0x44) {
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  Positive response to SID $04 request\n",
                GetEcuId(i));
            if (running && readiness)
                positiveIm++;
            else
                positiveOther++;
        }
        const uint8_t *pid01 = gstEcuSIDData[i].Pid01;
        // Wider than ContainsImReadiness: any bit of B is enough here, so an ECU with B = 0x04 and
        // C = 0 is logged though it does not count in imEcus.
        if (running && (pid01[2] != 0 || pid01[3] != 0)) LogImReadiness(i, 1);
    }
    int result = PASS;
    if (gResponseCount > gUserInput.ObdEcuCount) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Incorrect number of responses to SID $04 request\n");
        result = FAIL;
    }
    if (running) {
        // Fails when some ECU accepted the clear but a readiness ECU did not: with two readiness
        // ECUs and one positive answer, 1 < 2. If no ECU accepted, the sum is 0 and this check
        // passes.
        if (imEcus > 0 && positiveIm + positiveOther > 0 && positiveIm < imEcus && !MixedClearAllowed()) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "Received both positive and negative responses from ECUs containing IM Readiness.\n");
            result = FAIL;
        }
    } else if (gResponseCount != positiveIm + positiveOther) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Not all ECU responses positive.\n");
        result = FAIL;
    }
    return result;
}

}  // namespace

// The saved PID $01 data B and C: misfire or fuel-system monitoring, or any
// non-continuous monitor, means the ECU keeps IM readiness.
bool ContainsImReadiness(int ecu) {
    // Bit 2 of B is masked out, so an ECU with B = 0x04 and C = 0 does not count as keeping
    // readiness.
    const uint8_t *pid01 = gstEcuSIDData[ecu].Pid01;
    return (pid01[2] & 0x03) != 0 || pid01[3] != 0;
}

int MilBulbCheck() {
    Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER,
        "Turn key OFF for 30 seconds or longer, as appropriate for the ECU.\n");
    Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER, "Turn key ON with engine OFF. Do not crank engine.\n");
    // Any answer other than 'Y' counts as a failed bulb check.
    if (Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO, "Was the MIL ON for at least 15 seconds?") == 'Y')
        return PASS;
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "MIL light check failed.\n");
    return FAIL;
}

// The expectations are dropped before the request and stay dropped even if it fails; from then on
// VerifyMILStatus treats any nonzero data A as a failure. The settling wait follows on both
// outcomes.
int ClearDTCs() {
    gPendingDTCExpected = 0;
    gConfirmedDTCExpected = 0;
    const int result = RequestDtcService(0x04, REQ_ALLOW_NO_RESPONSE) == FAIL ? FAIL : ClearAnswers();
    SleepWithCountdown(CLEAR_SETTLE_MS, "Code clear (SID $04)");
    return result;
}

// Walks the ECUs twice, first to report each lamp, then to hold data A against
// gConfirmedDTCExpected and count for the vehicle-wide checks. A failed request is recorded but
// does not stop these checks.
int VerifyMILStatus() {
    int result = PASS;
    SidRequest request = {};
    request.Sid = 0x01;
    request.NumIds = 1;
    request.Ids[0] = 0x01;
    if (RequestSid(request, 0) != PASS) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $01 PID $01 request failed\n");
        result = FAIL;
    }
    for (int i = 0; i < gEcuCount; i++) {
        const uint32_t ecuId = GetEcuId(i);
        if (!IsIdSupported(i, ID_PID, 0x01)) {
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  SID $01 PID $01 not supported\n", ecuId);
        } else if (Pid01DataA(i) & MIL_ON) {
            // Only in this step does a lit MIL fail by itself; elsewhere this loop just reports
            // it, and the checks below may still reject it.
            const bool mustBeOff = gTestSection == 9 && gTestSubsection == 4;
            Log(mustBeOff ? LOG_FAILURE : LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "ECU %X  MIL Illuminated\n", ecuId);
            if (mustBeOff) result = FAIL;
        } else {
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  MIL NOT Illuminated\n", ecuId);
        }
    }

    int withCount = 0, withCountAndMil = 0;
    for (int i = 0; i < gEcuCount; i++) {
        const uint8_t a = Pid01DataA(i);
        if (IsIdSupported(i, ID_PID, 0x01)) {
            // The size must be tested first, because Pid01DataA gives 0 for a missing answer,
            // which would otherwise pass as MIL off and no DTCs.
            if (gstResponse[i].Sid01Size == 0) {
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  Insufficient data returned for SID $01 request\n", GetEcuId(i));
                result = FAIL;
            } else if (!gConfirmedDTCExpected && a != 0) {
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  MIL/DTC status bit(s) set\n",
                    GetEcuId(i));
                result = FAIL;
            }
        }
        // 0x83 raises both counters and 0x03 only withCount; 0x80, a lit MIL without a stored DTC,
        // raises neither.
        if (a & DTC_COUNT_MASK) {
            withCount++;
            if (a & MIL_ON) withCountAndMil++;
        }
    }
    if (gConfirmedDTCExpected) {
        if (withCount == 0) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $01 indicates no ECU has DTC stored\n");
            result = FAIL;
        }
        // One ECU is enough for the vehicle: before the repair cycles some ECU must show a DTC
        // count together with the MIL, after them none may, though a count must still be stored.
        if (gFaultRepairedCycles && withCountAndMil > 0) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "SID $01 indicates MIL light ON after 3 driving cycles with fault repaired\n");
            result = FAIL;
        } else if (!gFaultRepairedCycles && withCountAndMil == 0) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "SID $01 indicates MIL light OFF before 3 driving cycles with fault repaired\n");
            result = FAIL;
        }
    }
    if (!gEngineRunning && (gResponseCount < 1 || gResponseCount > gUserInput.ObdEcuCount)) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "Number of SID $01 responses in error (%d responses, 1 to %d expected\n", gResponseCount,
            gUserInput.ObdEcuCount);
        return FAIL;
    }
    return result;
}
