// dtc_services.cc - pending ($07), stored ($03) and permanent ($0A) trouble codes against what the test expects
#include "log/user_input.h"
#include "log/log.h"
#include "obd/link.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "verify/dtc/dtc.h"

namespace {

constexpr int NON_CAN_DTC_MESSAGE_SIZE = 6;  // three DTCs a message on the K-line and J1850 protocols
constexpr int PERMANENT_DTC_MODEL_YEAR = 2010;

// ISO 15765 and ISO 14230 must answer the DTC services.
bool MustAnswer() { return IsIso15765() || CurrentProtocol().ProtocolID == ISO14230; }

// The end of a check that found what it looked for: the link must still be
// up, and no FAILURE may have been logged since `before`.
int LinkAndFailures(uint32_t before) {
    if (VerifyLinkActive() != PASS) return FAIL;
    return GetFailureCount() != before ? FAIL : PASS;
}

int NoPendingExpected(uint32_t before) {
    int result = PASS;
    bool anyPending = false;
    for (int i = 0; i < gEcuCount; i++) {
        const StoredDtcAnswer answer = StoredDtcs(i, 0x07);
        const uint32_t ecuId = GetEcuId(i);
        if (!answer.Answered) {
            Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  No response to SID $07 request!\n", ecuId);
            continue;
        }
        bool pending = false;
        if (IsIso15765()) {
            pending = FirstDtcIsCode(answer) && LogDTCs(i, answer.Size, answer.Dtcs) == DTC_COUNTED;
        } else if (answer.Size % NON_CAN_DTC_MESSAGE_SIZE != 0) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  SID $07 response size error\n", ecuId);
            result = FAIL;
        } else {
            pending = AnyDtcIsCode(answer);
        }
        if (pending) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  SID $07 indicates DTC pending\n", ecuId);
            result = FAIL;
            anyPending = true;
        }
    }
    Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER, "%s",
        anyPending ? "Test failed with DTC pending\n" : "Pending DTCs have been cleared\n");
    if (result == FAIL) return FAIL;
    return LinkAndFailures(before);
}

// Every code of every ECU is listed; none at all is a FAILURE. `noResponse`
// is the WARNING for an ECU that did not answer (ECU).
int CodesExpected(uint8_t service, const char *kind, const char *noResponse, const char *noCode, uint32_t before)
    __attribute__((format(printf, 3, 0)));
int CodesExpected(uint8_t service, const char *kind, const char *noResponse, const char *noCode, uint32_t before) {
    int counted = 0;
    for (int i = 0; i < gEcuCount; i++) {
        if (!StoredDtcs(i, service).Answered) {
            Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, noResponse, GetEcuId(i));
            continue;
        }
        counted += LogEachCode(i, service, kind);
    }
    if (counted == 0) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", noCode);
        return FAIL;
    }
    return LinkAndFailures(before);
}

// The first ECU with a stored code (or a malformed answer) ends the check.
int NoStoredExpected(uint32_t before) {
    for (int i = 0; i < gEcuCount; i++) {
        const StoredDtcAnswer answer = StoredDtcs(i, 0x03);
        const uint32_t ecuId = GetEcuId(i);
        if (!answer.Answered) {
            Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  No response to SID $03 request\n", ecuId);
            continue;
        }
        if (IsIso15765() ? FirstDtcIsCode(answer) : AnyDtcIsCode(answer)) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  SID $03 indicates DTC stored\n", ecuId);
            return FAIL;
        }
        if (!IsIso15765() && answer.Size % NON_CAN_DTC_MESSAGE_SIZE != 0) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  SID $03 response size error\n", ecuId);
            return FAIL;
        }
    }
    return LinkAndFailures(before);
}

// The frame of the pending and the stored check. Columns: service; the
// kind of code in the listing ("Pending"); whether, with a code expected, a
// failed request is a FAILURE on every protocol; the request FAILURE; the
// no-response WARNING while codes are expected; the FAILURE when none is
// found; the check when none is expected.
struct DtcCheck {
    uint8_t Service;
    const char *Kind;
    bool MustAnswerWhenExpected;
    const char *RequestFailed;
    const char *NoResponse;
    const char *NoCode;
    int (*NoneExpected)(uint32_t before);
};
const DtcCheck kPendingCheck = {0x07,
                                "Pending",
                                false,
                                "SID $07 request failed\n",
                                "ECU %X  No response to SID $07 request\n",
                                "No ECU indicates SID $07 DTC pending\n",
                                NoPendingExpected};
const DtcCheck kStoredCheck = {0x03,
                               "Stored",
                               true,
                               "SID $03 request failed\n",
                               "ECU %X  No response to SID $03 request\n",
                               "No ECU indicates SID $03 DTC stored\n",
                               NoStoredExpected};

int VerifyDtcService(const DtcCheck &check, bool expected) {
    const uint32_t before = GetFailureCount();
    if (RequestDtcService(check.Service, 0) == FAIL) {
        // Silence from all ECUs is allowed only on J1850 and ISO 9141, and
        // only while no code is expected there.
        if (!MustAnswer() && !(expected && check.MustAnswerWhenExpected))
            return GetFailureCount() != before ? FAIL : PASS;
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", check.RequestFailed);
        return FAIL;
    }
    if (!expected) return check.NoneExpected(before);
    return CodesExpected(check.Service, check.Kind, check.NoResponse, check.NoCode, before);
}

}  // namespace

int VerifyPendingDTCs() { return VerifyDtcService(kPendingCheck, gPendingDTCExpected != 0); }

int VerifyStoredDTCs() { return VerifyDtcService(kStoredCheck, gConfirmedDTCExpected || gFaultRepairedCycles); }

// Permanent codes exist only on ISO 15765; from model year 2010 the US rules require them.
int VerifyPermanentDTCs() {
    if (!IsIso15765()) return PASS;
    const uint32_t before = GetFailureCount();
    const bool usRules = gUserInput.ModelYear >= PERMANENT_DTC_MODEL_YEAR && IsUsOrHd(gUserInput.ComplianceType);
    const int request = RequestDtcService(0x0A, REQ_RESPONSE_NOT_EXPECTED);
    gSid0AEcuCount = 0;
    for (int i = 0; i < gEcuCount && gSid0AEcuCount < MAX_ECU_SLOTS; i++)
        if (StoredDtcs(i, 0x0A).Answered) gSid0AEcuIds[gSid0AEcuCount++] = GetEcuId(i);
    if (request == FAIL) {
        if (!usRules) return GetFailureCount() != before ? FAIL : PASS;
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $0A request failed\n");
        return FAIL;
    }

    int result = PASS;
    if (!gPermanentDTCExpected) {
        for (int i = 0; i < gEcuCount; i++) {
            if (!FirstDtcIsCode(StoredDtcs(i, 0x0A))) continue;
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  SID $0A reports Permanent DTC stored\n",
                GetEcuId(i));
            result = FAIL;
        }
    } else {
        int counted = 0;
        for (int i = 0; i < gEcuCount; i++) counted += LogEachCode(i, 0x0A, "Permanent");
        if (counted == 0) {
            const bool required = gUserInput.ModelYear >= PERMANENT_DTC_MODEL_YEAR &&
                                  (IsUsOrHd(gUserInput.ComplianceType) || gUserInput.ComplianceType == CNOBD);
            Log(required ? LOG_FAILURE : LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "All ECUs  SID $0A report no Permanent DTC stored\n");
            if (required) result = FAIL;
        }
    }
    if (usRules) {
        for (int i = 0; i < gEcuCount; i++) {
            const bool dtcServices = StoredDtcs(i, 0x03).Answered || StoredDtcs(i, 0x07).Answered;
            if (!dtcServices || StoredDtcs(i, 0x0A).Answered) continue;
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "ECU %X  Supports SID $03 and SID $07 but not SID $0A\n", GetEcuId(i));
            result = FAIL;
        }
    }
    return result == FAIL || GetFailureCount() != before ? FAIL : PASS;
}

int LogEachCode(int ecu, uint8_t service, const char *kind) {
    const StoredDtcAnswer answer = StoredDtcs(ecu, service);
    int counted = 0;
    for (int off = 0; off + 1 < answer.Size; off += 2) {
        if (answer.Dtcs[off] == 0 && answer.Dtcs[off + 1] == 0) continue;
        char dtc[6];
        FormatDtc(answer.Dtcs[off], answer.Dtcs[off + 1], dtc);
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  %s DTC %s detected\n", GetEcuId(ecu), kind,
            dtc);
        counted++;
    }
    return counted;
}
