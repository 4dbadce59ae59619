// service_checks.cc - service $05, the reserved services, and the burst message timing test
#include "verify/dtc/service_checks.h"

#include <cstdio>

#include "log/log.h"
#include "obd/decode.h"
#include "obd/link.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "passthru/channel.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace {

constexpr uint32_t COUNTDOWN_INTERVAL_MS = 1000;  // the burst countdown line is refreshed this often

// Services no OBD ECU may answer, asked in this order.
constexpr uint8_t kReservedServices[] = {0x00, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};

// The two PIDs of the burst, asked in turn.
constexpr uint8_t kBurstPids[] = {0x00, 0x01};
constexpr int BURST_PIDS = sizeof kBurstPids / sizeof kBurstPids[0];

SidRequest Pid(uint8_t pid) { return SidRequest{0x01, 1, {pid}}; }

// The countdown goes straight to the screen: Log's echo is off for the burst.
void ShowBurstCountdown(uint32_t elapsedMs, int requests, int good) {
    char line[128];
    const uint32_t left = elapsedMs < BURST_TEST_MS ? (BURST_TEST_MS - elapsedMs) / 1000 : 0;
    snprintf(line, sizeof line, "INFORMATION:  Burst Time Remaining = %d sec  Requests = %d  Responses = %d  \r",
             static_cast<int>(left), requests, good);
    ConsoleWrite(line);
}

}  // namespace

int VerifyService05() {
    const uint32_t options = REQ_ALLOW_NO_RESPONSE | (IsIso15765() ? uint32_t{REQ_RESPONSE_NOT_EXPECTED} : 0u);
    if (RequestSid(SidRequest{0x05, 2, {0x00, 0x02}}, options) != PASS) return FAIL;
    if (!IsIso15765() || gResponseCount == 0) return PASS;
    // A support request leaves earlier service $05 data in place: only the
    // ECUs that answered this request count.
    for (int i = 0; i < gEcuCount && i < gEcuSlots; i++)
        if (gstResponse[i].Answered && gstResponse[i].Sid05Size != 0)
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "ECU %X  Response received for SID $05 (Not allowed for ISO15765 protocol)!\n", GetEcuId(i));
    return FAIL;
}

int VerifyReservedServices() {
    if (!IsIso15765()) return PASS;
    const uint32_t failures = GetFailureCount();
    bool answered = false;
    for (uint8_t service : kReservedServices) {
        // Any answer, also one the request engine rejects as malformed, is one too many.
        const int result = RequestSid(SidRequest{service, 0, {}}, REQ_RESPONSE_NOT_EXPECTED);
        if (result == FAIL && gResponseCount == 0) continue;
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Sid $%02X response\n", service);
        answered = true;
    }
    if (VerifyLinkActive() != PASS) return FAIL;
    return answered || GetFailureCount() != failures ? FAIL : PASS;
}

int VerifyBurstTiming() {
    // How many ECUs answer each PID when asked alone: every burst request
    // must get as many answers.
    int expected[BURST_PIDS];
    for (int p = 0; p < BURST_PIDS; p++) {
        if (RequestSid(Pid(kBurstPids[p]), REQ_ALLOW_NO_RESPONSE) != PASS) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $01 PID $%02X burst support failed\n",
                kBurstPids[p]);
            return FAIL;
        }
        expected[p] = gResponseCount;
    }
    if (expected[0] == 0 && expected[1] == 0) return PASS;

    // Tester present stays off for the whole burst, and the requests follow
    // each other as fast as the ECUs answer: no pause between them.
    ProtocolEntry &channel = CurrentProtocol();
    if (StopTesterPresent(1) != PASS)
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "StopPeriodicMsg failed\n");
    channel.PeriodicMsgID = NO_PERIODIC_MSG;
    PlatformSleepMs(gInterRequestDelay);
    const int echoWas = gScreenEchoOff, warningWas = gUnsupportedIdWarningOff;
    gScreenEchoOff = 1;
    gUnsupportedIdWarningOff = 1;

    int requests = 0, good = 0;
    const uint32_t start = PlatformTickMs();
    uint32_t shown = start;
    ShowBurstCountdown(0, requests, good);
    for (int p = 0; PlatformTickMs() - start < BURST_TEST_MS; p = (p + 1) % BURST_PIDS) {
        if (expected[p] == 0) continue;
        requests++;
        const int result = RequestSid(Pid(kBurstPids[p]),
                                      REQ_STOP_WHEN_ALL_ANSWERED | REQ_ALLOW_NO_RESPONSE | REQ_KEEP_PERIODIC);
        if (result != PASS)
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $01 PID $%02X request failed in burst test\n",
                kBurstPids[p]);
        else if (gResponseCount == expected[p])
            good++;
        else
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "Expected %d, Received %d responses to SID $01 PID $%02X in burst test\n", expected[p],
                static_cast<int>(gResponseCount), kBurstPids[p]);
        const uint32_t now = PlatformTickMs();
        if (now - shown >= COUNTDOWN_INTERVAL_MS) {
            ShowBurstCountdown(now - start, requests, good);
            shown = now;
        }
    }

    gScreenEchoOff = echoWas;
    gUnsupportedIdWarningOff = warningWas;
    Log(LOG_PLAIN, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "\n");
    if (StartTesterPresent() != PASS)
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "StartPeriodicMsg failed\n");
    // The burst's own result stands; the lost link fails the step.
    if (VerifyLinkActive() != PASS)
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "VerifyECUCommunication failed\n");

    return LogBurstResult(requests, good);
}

int LogBurstResult(int requests, int good) {
    if (requests <= 0) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Burst test result: no requests were sent\n");
        return FAIL;
    }
    const int errors = requests - good;
    const float ratio = static_cast<float>(errors) / static_cast<float>(requests);
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
        "Burst test result: Total Number of Requests = %d,  Total Number of Errors = %d,  Error Percentage = "
        "%2.2f%%\n",
        requests, errors, static_cast<double>(ratio * 100));
    // Exactly 10 % passes: compared in whole numbers, not in rounded fractions.
    if (errors * 100 > requests * BURST_MAX_ERROR_PERCENT) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Burst test result exceeded maximum error of 10%%\n");
        return FAIL;
    }
    return PASS;
}
