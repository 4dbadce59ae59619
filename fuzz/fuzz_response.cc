// fuzz_response.cc - one request answered by whatever the fuzzer sends, on every protocol
//
// A pass-thru device that answers any request with the fuzzer's messages: the
// request engine times, traces, checks and stores them, and the answer
// handlers of the service (PID handlers, INF checkers, the monitor status and
// OBD type checks) judge what was stored.
//
// Input: protocol class (mod 9), service, id, flags; then messages, each a
// length byte, a receive-status byte, a delay byte (ms after the previous
// one) and the length's bytes (header first). Flags bit 0: the device says
// ERR_TIMEOUT instead of ERR_BUFFER_EMPTY when it has nothing; bit 1: the
// protocol was determined (an initial ECU list exists); bits 2-3 select the
// request options.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>

#include "log/user_input.h"
#include "fuzz/fuzz_support.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "passthru/passthru_api.h"
#include "platform/clock.h"
#include "tests/support/sim_binding.h"
#include "verify/sid01/diagnostic_data.h"
#include "verify/sid09/inf_checkers.h"

namespace {

std::deque<PASSTHRU_MSG> gQueue;  // the answers still to be read
bool gTimeoutWhenEmpty = false;

int32_t J2534_API Ok0(uint32_t) { return STATUS_NOERROR; }
int32_t J2534_API Ok2(uint32_t, uint32_t) { return STATUS_NOERROR; }
int32_t J2534_API Open(void *, uint32_t *id) {
    *id = 1;
    return STATUS_NOERROR;
}
int32_t J2534_API Connect(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t *channel) {
    *channel = 1;
    return STATUS_NOERROR;
}
int32_t J2534_API Read(uint32_t, PASSTHRU_MSG *msgs, uint32_t *count, uint32_t timeout) {
    uint32_t n = 0;
    while (n < *count && !gQueue.empty()) {
        msgs[n++] = gQueue.front();
        gQueue.pop_front();
    }
    *count = n;
    if (n) return STATUS_NOERROR;
    PlatformSleepMs(timeout);
    return gTimeoutWhenEmpty ? ERR_TIMEOUT : ERR_BUFFER_EMPTY;
}
int32_t J2534_API Write(uint32_t, PASSTHRU_MSG *, uint32_t *, uint32_t) { return STATUS_NOERROR; }
int32_t J2534_API StartPeriodic(uint32_t, PASSTHRU_MSG *, uint32_t *id, uint32_t) {
    *id = 1;
    return STATUS_NOERROR;
}
int32_t J2534_API StartFilter(uint32_t, uint32_t, PASSTHRU_MSG *, PASSTHRU_MSG *, PASSTHRU_MSG *, uint32_t *id) {
    *id = 1;
    return STATUS_NOERROR;
}
int32_t J2534_API Voltage(uint32_t, uint32_t, uint32_t) { return STATUS_NOERROR; }
int32_t J2534_API Version(uint32_t, char *a, char *b, char *c) {
    strcpy(a, "fuzz");
    strcpy(b, "fuzz");
    strcpy(c, "04.04");
    return STATUS_NOERROR;
}
int32_t J2534_API LastError(char *text) {
    strcpy(text, "");
    return STATUS_NOERROR;
}
int32_t J2534_API Ioctl(uint32_t, uint32_t, void *, void *) { return STATUS_NOERROR; }

const PassThruApi kFuzzDevice = {Connect, Ok0,     Read,    Write,     StartPeriodic, Ok2,    StartFilter,
                                 Ok2,     Voltage, Version, LastError, Ioctl,         Open,   Ok0};

// The stored answers of every slot, judged as the verifiers judge them.
void JudgeStored(uint8_t sid) {
    for (int ecu = 0; ecu < gEcuSlots; ecu++) {
        const EcuResponse &r = gstResponse[ecu];
        if (sid == 0x01 && r.Sid01Size > 0) {
            uint32_t mask = 0;
            JudgePidAnswer(ecu, 0, &mask);
        } else if (sid == 0x09 && r.Sid09Size > 0) {
            if (InfChecker c = FindInfChecker(r.Sid09Data[0])) c(ecu);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSetUp("kavel-fuzz-response");
    FuzzNextInput();
    if (size < 4) return 0;
    ResetEngineGlobals();
    VehicleAnswers answers;
    answers.Ecus = 2;
    AnswerVehicleQuestions(answers);
    gPassThruApi = kFuzzDevice;
    gDeviceID = 1;

    const int protocolClass = data[0] % 9;
    gProtocolCount = 1;
    gProtocolIndex = 0;
    FillProtocolEntry(gProtocolList[0], protocolClass);
    gProtocolList[0].ChannelID = 1;
    gTimeoutWhenEmpty = data[3] & 1;
    if (data[3] & 2) {
        gFirstConnect = 0;
        gLinkEstablished = 1;
    }
    static const uint32_t kOptions[] = {0, REQ_STOP_WHEN_ALL_ANSWERED, REQ_ALLOW_NO_RESPONSE,
                                        REQ_RESPONSE_NOT_EXPECTED};
    const uint32_t options = kOptions[(data[3] >> 2) & 3];

    gQueue.clear();
    uint32_t timeUs = static_cast<uint32_t>(PlatformNowUs());
    for (size_t at = 4; at + 3 <= size;) {
        PASSTHRU_MSG m{};
        const size_t length = data[at];
        m.ProtocolID = gProtocolList[0].ProtocolID;
        m.RxStatus = data[at + 1];
        timeUs += data[at + 2] * 1000u;
        m.Timestamp = timeUs;
        at += 3;
        const size_t n = length < size - at ? length : size - at;
        memcpy(m.Data, data + at, n);
        m.DataSize = static_cast<uint32_t>(n);
        m.ExtraDataIndex = m.DataSize;
        at += n;
        gQueue.push_back(m);
    }

    SidRequest request{};
    request.Sid = data[1] % 0x0B;
    request.NumIds = request.Sid == 0x03 || request.Sid == 0x04 || request.Sid == 0x07 || request.Sid == 0x0A ? 0 : 1;
    request.Ids[0] = data[2];
    RequestSid(request, options);
    JudgeStored(request.Sid);
    ResetEngineGlobals();
    return 0;
}
