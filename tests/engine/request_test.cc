// RequestSid against the simulated vehicle: the response window, late answers, negative answers, silence.
#include <algorithm>
#include <string>
#include <vector>

#include "log/log.h"
#include "obd/decode.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "passthru/channel.h"
#include "platform/clock.h"
#include "sim/sim_control.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/vehicle_json.h"

namespace {

using Lines = std::vector<std::string>;

class RequestTest : public EngineSimTest {
  protected:
    // Determines the protocol of `vehicle` (which must pass) and marks the log.
    // The ECUs' support answers are asked first, so that answers to what they
    // announce draw no warning.
    void Connect(const std::string &vehicle, int ecus = 1) {
        answers_.Ecus = ecus;
        Answer(answers_);
        LoadVehicleJson(vehicle);
        ASSERT_EQ(DetermineProtocol(), PASS);
        ASSERT_EQ(RequestSid({0x01, 1, {0x00}}, 0), PASS);
        ASSERT_NE(RequestSid({0x09, 1, {0x00}}, REQ_ALLOW_NO_RESPONSE), FAIL);
        MarkLog();
    }
    // Replaces the vehicle's answers once the channel is up (the device stays open).
    void ThenAnswer(const std::string &vehicle) {
        std::string error;
        ASSERT_TRUE(LoadSimVehicleJson(vehicle, &error)) << error;
    }
};

// An override that makes the ECU answer `request` differently (JSON object text).
std::string Override(const std::string &fields) { return "\"overrides\": [" + fields + "]"; }

// The lines other than the message trace.
Lines Findings(const Lines &lines) {
    Lines out;
    for (const std::string &line : lines)
        if (line.rfind("NETWORK: ", 0) != 0) out.push_back(line);
    return out;
}

bool EndsWith(const std::string &s, const std::string &end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Milliseconds of virtual time that `request` took.
struct Timed {
    int result;
    uint64_t ms;
};
Timed TimedRequest(const SidRequest &request, uint32_t options) {
    const uint64_t start = PlatformNowUs();
    const int result = RequestSid(request, options);
    return {result, (PlatformNowUs() - start) / 1000};
}

// The answer's response time against P2: on time at 50 ms, late from 51 ms.
struct LateCase {
    int delayMs;
    int result;
    Lines findings;
} const kLateCases[] = {
    {50, PASS, {}},
    {51, ERRORS,
     {"FAILURE: ECU 7E8  OBD Response was later than allowed (> 50msec)",
      "INFORMATION: Calculated OBD Response time: 51.0000 msec"}},
};

TEST_F(RequestTest, AnAnswerIsLateAfter50Ms) {
    for (const LateCase &c : kLateCases) {
        SCOPED_TRACE(c.delayMs);
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        Connect(VehicleJson("500K ISO15765 11 Bit",
                            {EcuJson("7E8", "",
                                     Override("{\"request\": \"01 05\", \"delay_ms\": " + std::to_string(c.delayMs) +
                                              ", \"answer\": [\"41 05 37\"]}"))}));
        EXPECT_EQ(RequestSid({0x01, 1, {0x05}}, 0), c.result);
        EXPECT_EQ(Findings(Logged()), c.findings);
        // Late or not, the answer is stored.
        EXPECT_EQ(gstResponse[0].Sid01Size, 2);
        EXPECT_EQ(gstResponse[0].Sid01Data[1], 0x37);
        EXPECT_EQ(gResponseCount, 1);
        const EcuTiming &t = gstEcuTimingData[0];
        EXPECT_EQ(t.Late, c.result == ERRORS ? 1u : 0u);
        EXPECT_EQ(t.LongestTime, static_cast<uint32_t>(c.delayMs));
    }
}

TEST_F(RequestTest, TheTraceShowsRequestEchoAndAnswerWithDeviceTimeStamps) {
    Connect(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8", "", "\"delay_ms\": 12")}));
    EXPECT_EQ(RequestSid({0x01, 1, {0x05}}, 0), PASS);
    const Lines lines = Logged();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "NETWORK: REQ MSG:  ISO15765 00 00 07 DF 01 05 ");
    unsigned long sent = 0;
    ASSERT_EQ(sscanf(lines[1].c_str(), "NETWORK: TX MSG: %luusec ISO15765 Tx Done Indication 00 00 07 DF ", &sent), 1);
    char echo[96], answer[96];
    snprintf(echo, sizeof echo, "NETWORK: TX MSG: %10luusec ISO15765 00 00 07 DF 01 05 ", sent);
    snprintf(answer, sizeof answer, "NETWORK: RX MSG: %10luusec ISO15765 00 00 07 E8 41 05 82 ", sent + 12000);
    EXPECT_EQ(lines[2], echo);
    EXPECT_EQ(lines[3], answer);
}

TEST_F(RequestTest, AFirstFrameStretchesTheWindowUntilTheAnswerIsComplete) {
    // 20 bytes in three frames, 1 s apart: complete 2 s after the first frame.
    Connect(VehicleJson("500K ISO15765 11 Bit",
                        {EcuJson("7E8", "", "\"vin\": \"1G1ZT53826F109149\", \"separation_ms\": 1000, \"delay_ms\": 20")}));
    const Timed t = TimedRequest({0x09, 1, {0x02}}, 0);
    EXPECT_EQ(t.result, PASS);
    EXPECT_EQ(Findings(Logged()), Lines{"INFORMATION: Receiving segmented responses, please wait..."});
    EXPECT_EQ(gstResponse[0].Sid09Size, 19);  // INF, item count and the 17 characters
    // Inter-request delay 50 ms, the answer 2020 ms after the request; then the
    // window is 250 ms after the request again, so the next read ends it.
    EXPECT_GE(t.ms, 50u + 2020u);
    EXPECT_LT(t.ms, 50u + 2020u + 250u + 5u);
}

TEST_F(RequestTest, ALateFirstFrameIsReported) {
    Connect(VehicleJson("500K ISO15765 11 Bit",
                        {EcuJson("7E8", "",
                                 "\"vin\": \"1G1ZT53826F109149\", " +
                                     Override("{\"request\": \"09 02\", \"delay_ms\": 60}"))}));
    EXPECT_EQ(RequestSid({0x09, 1, {0x02}}, 0), ERRORS);
    EXPECT_EQ(Findings(Logged()), (Lines{"FAILURE: ECU 7E8  OBD First Frame Indication was later than allowed (> 50msec)",
                                         "INFORMATION: Calculated OBD Response time: 60.0000 msec",
                                         "INFORMATION: Receiving segmented responses, please wait..."}));
}

TEST_F(RequestTest, ResponsePendingToClearingCodesCountsTheEcuOnce) {
    Connect(VehicleJson("500K ISO15765 11 Bit",
                        {EcuJson("7E8", "", Override("{\"request\": \"04\", \"pending\": 2, \"pending_interval_ms\": 2000}"))}));
    const Timed t = TimedRequest({0x04, 0, {}}, 0);
    EXPECT_EQ(t.result, PASS);
    EXPECT_EQ(gResponseCount, 1);
    EXPECT_EQ(gstResponse[0].Sid04Size, 1);
    const Lines pending = {"INFORMATION: ECU 7E8  Received negative response code",
                           "INFORMATION: ECU 7E8  SID $04 supported. Response pending."};
    Lines expected = pending;
    expected.insert(expected.end(), pending.begin(), pending.end());
    EXPECT_EQ(Findings(Logged()), expected);
    EXPECT_GE(t.ms, 4000u);
}

// Negative answers by service, on ISO 15765 after the determination.
struct NrcCase {
    SidRequest request;
    const char *override;  // request bytes and code
    int result;
    Lines findings;
} const kNrcCases[] = {
    // Service $01: every negative answer is an error.
    {{0x01, 1, {0x0C}}, "{\"request\": \"01 0C\", \"nrc\": \"12\"}", FAIL,
     {"INFORMATION: ECU 7E8  Received negative response code",
      "INFORMATION: ECU 7E8  SID $01 supported. Unsupported PID request.",
      "FAILURE: ECU 7E8  SID $01 NAK response error!"}},
    // Busy to PID $00 outside the determination too.
    {{0x01, 1, {0x00}}, "{\"request\": \"01 00\", \"nrc\": \"21\"}", FAIL,
     {"INFORMATION: ECU 7E8  Received negative response code", "INFORMATION: ECU 7E8  SID $01 supported. Busy.",
      "FAILURE: ECU 7E8  SID $01 NAK response error!"}},
    // Service $04: conditions not correct (engine running) is accepted ...
    {{0x04, 0, {}}, "{\"request\": \"04\", \"nrc\": \"22\"}", PASS,
     {"INFORMATION: ECU 7E8  Received negative response code",
      "INFORMATION: ECU 7E8  SID $04 supported. Conditions not correct."}},
    // ... any other code is not.
    {{0x04, 0, {}}, "{\"request\": \"04\", \"nrc\": \"31\"}", FAIL,
     {"INFORMATION: ECU 7E8  Received negative response code",
      "INFORMATION: ECU 7E8  Unknown negative response to SID $04.", "FAILURE: ECU 7E8  SID $04 NAK response error!"}},
    // Service $08: not supported is the allowed answer; others are reported but do not fail.
    {{0x08, 1, {0x00}}, "{\"request\": \"08 00\", \"nrc\": \"11\"}", PASS,
     {"INFORMATION: ECU 7E8  Received negative response code", "INFORMATION: ECU 7E8  SID $08 not supported."}},
    {{0x08, 1, {0x00}}, "{\"request\": \"08 00\", \"nrc\": \"22\"}", PASS,
     {"INFORMATION: ECU 7E8  Received negative response code",
      "INFORMATION: ECU 7E8  SID $08 supported. Conditions not correct.",
      "FAILURE: ECU 7E8  SID $08 NAK response error!"}},
    // Service $09: accepted.
    {{0x09, 1, {0x02}}, "{\"request\": \"09 02\", \"nrc\": \"10\"}", PASS,
     {"INFORMATION: ECU 7E8  Received negative response code", "INFORMATION: ECU 7E8  General reject to SID $09."}},
    // Any other service: an error.
    {{0x03, 0, {}}, "{\"request\": \"03\", \"nrc\": \"22\"}", FAIL,
     {"INFORMATION: ECU 7E8  Received negative response code",
      "INFORMATION: ECU 7E8  SID $03 supported. Conditions not correct.",
      "FAILURE: ECU 7E8  SID $03 NAK response error!"}},
};

TEST_F(RequestTest, NegativeAnswersByService) {
    for (const NrcCase &c : kNrcCases) {
        SCOPED_TRACE(c.override);
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        Connect(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8")}));
        ThenAnswer(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8", "", Override(c.override))}));
        EXPECT_EQ(RequestSid(c.request, 0), c.result);
        EXPECT_EQ(Findings(Logged()), c.findings);
    }
}

// Silence from every ECU, by option.
struct SilenceCase {
    uint32_t options;
    int result;
    Lines findings;
} const kSilenceCases[] = {
    {0, FAIL, {"WARNING: No response to OBD request"}},
    {REQ_RESPONSE_NOT_EXPECTED, FAIL, {}},
    {REQ_ALLOW_NO_RESPONSE, PASS, {}},
    {REQ_KEEP_PERIODIC, FAIL, {"WARNING: No response to OBD request"}},
};

TEST_F(RequestTest, SilenceByOption) {
    Connect(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8", "", Override("{\"request\": \"01 0D\", \"silent\": true}"))}));
    for (const SilenceCase &c : kSilenceCases) {
        SCOPED_TRACE(c.options);
        MarkLog();
        EXPECT_EQ(RequestSid({0x01, 1, {0x0D}}, c.options), c.result);
        EXPECT_EQ(Findings(Logged()), c.findings);
        EXPECT_EQ(gResponseCount, 0);
    }
}

TEST_F(RequestTest, StopWhenAllAnsweredEndsAtTheLastAnswer) {
    Connect(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8", "", "\"delay_ms\": 5"), EcuJson("7E9", "", "\"delay_ms\": 9")}), 2);
    const Timed all = TimedRequest({0x01, 1, {0x05}}, REQ_STOP_WHEN_ALL_ANSWERED);
    EXPECT_EQ(all.result, PASS);
    EXPECT_EQ(gResponseCount, 2);
    EXPECT_EQ(all.ms, 50u + 9u);  // the inter-request delay and the second answer
    const Timed window = TimedRequest({0x01, 1, {0x05}}, 0);
    EXPECT_EQ(window.ms, 50u + 9u + 250u);  // without: the last read waits out the window
    // Keeping tester present also skips the inter-request delay.
    const Timed kept = TimedRequest({0x01, 1, {0x05}}, REQ_STOP_WHEN_ALL_ANSWERED | REQ_KEEP_PERIODIC);
    EXPECT_EQ(kept.ms, 9u);
}

TEST_F(RequestTest, ThePaddingErrorIsReportedOncePerRun) {
    Connect(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8", "", "\"padding\": false")}));
    // The determination already saw the unpadded frames.
    const Lines determination = Findings(Unstamped(LogLines()));
    EXPECT_EQ(std::count(determination.begin(), determination.end(), "FAILURE: ECU 7E8  ISO15765 message padding error."), 1);
    EXPECT_EQ(RequestSid({0x01, 1, {0x05}}, 0), PASS);
    EXPECT_EQ(Findings(Logged()), Lines{});
}

TEST_F(RequestTest, KLineAnswersAreTimedFromTheEndOfThePreviousMessage) {
    answers_.ModelYear = 2005;
    Connect(VehicleJson("ISO9141", {EcuJson("10", "08 08", "\"delay_ms\": 25")}));
    EXPECT_EQ(RequestSid({0x01, 1, {0x05}}, 0), PASS);
    const Lines lines = Logged();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "NETWORK: REQ MSG:  ISO9141 68 6A F1 01 05 ");
    EXPECT_EQ(lines[1].substr(0, 17), "NETWORK: TX MSG: ");
    EXPECT_TRUE(EndsWith(lines[2], "usec ISO9141 Start of Message ")) << lines[2];
    // The answer's bytes and, in brackets, its checksum.
    EXPECT_TRUE(EndsWith(lines[3], "usec ISO9141 48 6B 10 41 05 82 (8B) ")) << lines[3];
    EXPECT_EQ(lines[4].substr(lines[4].find("DELTA")), "DELTA: 25000 usec");
}

TEST_F(RequestTest, KLineResponsePendingAllowsThreeSeconds) {
    answers_.ModelYear = 2005;
    Connect(VehicleJson("ISO9141", {EcuJson("10", "08 08",
                                             Override("{\"request\": \"01 05\", \"pending\": 1, \"pending_interval_ms\": 2500}"))}));
    EXPECT_EQ(RequestSid({0x01, 1, {0x05}}, 0), PASS);
    EXPECT_EQ(Findings(Logged()), (Lines{"INFORMATION: ECU 10  Received negative response code",
                                         "INFORMATION: SID $01 supported. Response Pending."}));
    EXPECT_EQ(gResponseCount, 1);
    EXPECT_EQ(gstResponse[0].Sid01Size, 2);
}

// A response-pending answer ($7F xx $78) to any service lets the ECU's final
// answer count, within the allowance: 30 s on ISO 15765, 3 s on the other
// protocols. Columns: protocol; the ECU's id and key bytes; the final
// answer's time after the pending one; the lines; the VIN bytes stored.
struct PendingCase {
    const char *protocol;
    const char *ecu;
    const char *keyBytes;
    int finalMs;
    Lines findings;
    int stored;
} const kPendingCases[] = {
    {"500K ISO15765 11 Bit", "7E8", "", 30,
     {"INFORMATION: ECU 7E8  Received negative response code",
      "INFORMATION: ECU 7E8  SID $09 supported. Response pending."},
     19},  // INF, item count and the 17 characters
    // Later than the window of 250 ms without the allowance.
    {"500K ISO15765 11 Bit", "7E8", "", 300,
     {"INFORMATION: ECU 7E8  Received negative response code",
      "INFORMATION: ECU 7E8  SID $09 supported. Response pending."},
     19},
    {"ISO9141", "10", "08 08", 30,
     {"INFORMATION: ECU 10  Received negative response code", "INFORMATION: SID $09 supported. Response Pending."},
     30},  // five messages: INF, message number, four bytes
    {"ISO9141", "10", "08 08", 300,
     {"INFORMATION: ECU 10  Received negative response code", "INFORMATION: SID $09 supported. Response Pending."},
     30},
};

TEST_F(RequestTest, ResponsePendingToAnyServiceLetsTheFinalAnswerCount) {
    for (const PendingCase &c : kPendingCases) {
        SCOPED_TRACE(testing::Message() << c.protocol << " " << c.finalMs);
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        answers_.ModelYear = 2005;
        Connect(VehicleJson(c.protocol,
                            {EcuJson(c.ecu, c.keyBytes,
                                     "\"vin\": \"1G1ZT53826F109149\", " +
                                         Override("{\"request\": \"09 02\", \"pending\": 1, \"pending_interval_ms\": " +
                                                  std::to_string(c.finalMs) + "}"))}));
        EXPECT_EQ(RequestSid({0x09, 1, {0x02}}, 0), PASS);
        EXPECT_EQ(FindingLines(), c.findings);
        EXPECT_EQ(gstResponse[0].Sid09Size, c.stored);
        EXPECT_GE(gResponseCount, 1);
    }
}

// Many vendors' libraries end a timed read that found nothing with
// ERR_TIMEOUT instead of ERR_BUFFER_EMPTY: either is an empty read, from the
// 29-bit address scan to the last read of a request.
TEST_F(RequestTest, AnEmptyReadMayEndWithErrTimeout) {
    for (bool timesOut : {false, true}) {
        SCOPED_TRACE(timesOut);
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        SimDeviceLimits limits = SimGetDeviceLimits();
        limits.EmptyReadTimesOut = timesOut;
        SimSetDeviceLimits(limits);
        Connect(VehicleJson("500K ISO15765 29 Bit",
                            {EcuJson("10", "", Override("{\"request\": \"01 0D\", \"silent\": true}"))}));
        EXPECT_EQ(RequestSid({0x01, 1, {0x05}}, 0), PASS);
        EXPECT_EQ(gResponseCount, 1);
        EXPECT_EQ(RequestSid({0x01, 1, {0x0D}}, 0), FAIL);
        EXPECT_EQ(Findings(Logged()), Lines{"WARNING: No response to OBD request"});
        EXPECT_EQ(gJ2534FailureCount, 0u);
    }
}

// A request that fails before its answers are read still restarts tester
// present: a K-line ECU ends its session after 5 s without a message, so
// that the next request, after an operator's prompt, would go unanswered.
// Columns: what fails (entry point and ioctl, or none); the request; the
// failure's first line.
struct FailedRequestCase {
    const char *name;
    int entry;  // SimEntryPoint, or -1
    uint32_t ioctl;
    SidRequest request;
    const char *failure;
} const kFailedRequestCases[] = {
    {"clearing the receive buffer", SIM_IOCTL, CLEAR_RX_BUFFER, {0x01, 1, {0x05}},
     "J2534 FAILURE:  PassThruIoctl(CLEAR_RX_BUFFER) returned 7"},
    {"writing", SIM_WRITE_MSGS, 0, {0x01, 1, {0x05}}, "J2534 FAILURE:  PassThruWriteMsgs returned 7"},
    {"resetting the answers", -1, 0, {0x10, 0, {}}, "FAILURE: ECU 10  Unexpected reset of data for SID $10"},
};

TEST_F(RequestTest, AFailedRequestLeavesTesterPresentRunning) {
    for (const FailedRequestCase &c : kFailedRequestCases) {
        SCOPED_TRACE(c.name);
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        answers_.ModelYear = 2005;
        Connect(VehicleJson("ISO9141", {EcuJson("10", "08 08")}));
        if (c.entry >= 0) {
            ASSERT_TRUE(SimInjectError(static_cast<SimEntryPoint>(c.entry), c.ioctl, ERR_FAILED, 1));
        }
        EXPECT_EQ(RequestSid(c.request, 0), FAIL);
        const Lines failed = Findings(Logged());
        ASSERT_FALSE(failed.empty());
        EXPECT_EQ(failed[0].rfind(c.failure, 0), 0u) << failed[0];
        // The operator reads a prompt for a while; the session lives on.
        PlatformSleepMs(6000);
        MarkLog();
        EXPECT_EQ(RequestSid({0x01, 1, {0x05}}, 0), PASS);
        EXPECT_EQ(Findings(Logged()), Lines{});
        EXPECT_EQ(gResponseCount, 1);
    }
}

// A service $02 support answer holds the PID, the frame number and the four
// bitmap bytes: one byte short is no support group but a failure.
TEST_F(RequestTest, AFreezeFrameSupportAnswerHoldsAWholeGroup) {
    struct Case {
        const char *answer;
        int result;
        Lines findings;
        uint8_t rangeCount;
    } const kCases[] = {
        {"42 00 00 BE 1F 00", FAIL,
         {"FAILURE: ECU 7E8  Not enough data in SID $02 support response message to process",
          "FAILURE: Cannot save SID response data"},
         0},
        {"42 00 00 BE 1F 00 01", PASS, {}, 1},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.answer);
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        Connect(VehicleJson("500K ISO15765 11 Bit",
                            {EcuJson("7E8", "",
                                     Override(std::string("{\"request\": \"02 00 00\", \"answer\": [\"") + c.answer +
                                              "\"]}"))}));
        EXPECT_EQ(RequestSid({0x02, 2, {0x00, 0x00}}, 0), c.result);
        EXPECT_EQ(FindingLines(), c.findings);
        EXPECT_EQ(gstResponse[0].FfSupport.RangeCount, c.rangeCount);
    }
    EXPECT_EQ(gstResponse[0].FfSupport.Entries[0].Bitmap[3], 0x01);
}

// On a real bus the answers come one frame after the other: 239 ECUs
// answering at once take 62.6 ms of 29-bit frames at 500 kbit/s (0.262 ms
// each), and every answer received more than 50 ms after the request is
// late, lowest identifiers first through the bus.
TEST_F(RequestTest, ManyEcusAnswerOneFrameApart) {
    std::vector<std::string> ecus;
    for (int i = 0; i < MAX_ECU_SLOTS; i++) {
        char id[3];
        snprintf(id, sizeof id, "%02X", i);
        ecus.push_back(EcuJson(id));
    }
    answers_.Ecus = MAX_ECU_SLOTS;
    Answer(answers_);
    LoadVehicleJson(VehicleJson("500K ISO15765 29 Bit", ecus));
    ASSERT_EQ(DetermineProtocol(), PASS);
    MarkLog();
    const uint32_t failuresBefore = GetFailureCount();
    EXPECT_EQ(RequestSid({0x01, 1, {0x05}}, 0), ERRORS);
    EXPECT_EQ(gResponseCount, MAX_ECU_SLOTS);
    // The ECU in place k is received 10 ms + k * 0.262 ms after the request:
    // on time up to place 152, late from place 153 ($99) to the last ($EE).
    const Lines findings = Findings(Logged());
    ASSERT_EQ(findings.size(), 2u * (MAX_ECU_SLOTS - 153));
    EXPECT_EQ(findings[0], "FAILURE: ECU 18DAF199  OBD Response was later than allowed (> 50msec)");
    EXPECT_EQ(findings[1], "INFORMATION: Calculated OBD Response time: 50.0860 msec");
    EXPECT_EQ(findings.back(), "INFORMATION: Calculated OBD Response time: 72.3560 msec");
    EXPECT_EQ(GetFailureCount() - failuresBefore, static_cast<uint32_t>(MAX_ECU_SLOTS - 153));
}

}  // namespace

namespace {

// An ECU that will not stop: answering Response Pending every 2 s, or
// sending answer after answer. Every answer restarts the K-line window, so
// without a bound the request would never end. Columns: what the ECU does;
// the FAILURE that ends the request; the longest the request may take.
struct EndlessCase {
    const char *name;
    std::string override;
    const char *failure;
    uint64_t maxMs;
};

// Two long K-line answers: the PID and 120 more bytes, 0.18 s on the bus each.
std::string LongAnswers() {
    std::string text = "\"41 05";
    for (int i = 0; i < 120; i++) text += " 7B";
    text += "\"";
    return "[" + text + ", " + text + "]";
}

const EndlessCase kEndlessCases[] = {
    {"pending for ever", R"({"request": "01 05", "pending": 100, "pending_interval_ms": 2000})",
     "FAILURE: ECU 10  answered Response Pending more than 10 times: the request ends", 10 * 2000 + 2500},
    {"a flood of answers", R"({"request": "01 05", "answer": )" + LongAnswers() + R"(, "repeat": 100})",
     "FAILURE: SID $01 request ended with answers still arriving after 30250 ms, the most a request may take",
     MAX_REQUEST_MS + 1000},  // and the inter-request delay, the request itself, the answer then arriving
};

}  // namespace

TEST_F(RequestTest, NoRequestRunsWithoutBound) {
    for (const EndlessCase &c : kEndlessCases) {
        SCOPED_TRACE(c.name);
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        answers_.ModelYear = 2005;
        Connect(VehicleJson("ISO9141", {EcuJson("10", "08 08", Override(c.override))}));
        const Timed t = TimedRequest({0x01, 1, {0x05}}, 0);
        EXPECT_EQ(t.result, FAIL);
        EXPECT_LE(t.ms, c.maxMs);
        const Lines findings = FindingLines();
        EXPECT_NE(std::find(findings.begin(), findings.end(), c.failure), findings.end());
    }
}

namespace {

// A library that reports an error but leaves the message count it was given
// (1) and the previous message in place: nothing may be read twice.
int32_t (J2534_API *gRealRead)(uint32_t, PASSTHRU_MSG *, uint32_t *, uint32_t) = nullptr;
int gStaleReads = 0;
int32_t J2534_API ReadWithStaleCount(uint32_t channel, PASSTHRU_MSG *msgs, uint32_t *count, uint32_t timeout) {
    const int32_t status = gRealRead(channel, msgs, count, timeout);
    if (status == STATUS_NOERROR || gStaleReads <= 0) return status;
    gStaleReads--;
    *count = 1;  // stale: the caller's message is untouched
    return ERR_FAILED;
}

}  // namespace

TEST_F(RequestTest, AFailedReadNeverReplaysOldData) {
    Connect(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8")}));
    gRealRead = gPassThruApi.PassThruReadMsgs;
    gPassThruApi.PassThruReadMsgs = ReadWithStaleCount;
    gStaleReads = 3;
    EXPECT_EQ(RequestSid({0x01, 1, {0x05}}, 0), FAIL);
    gPassThruApi.PassThruReadMsgs = gRealRead;
    Lines rx;
    for (const std::string &line : Logged())
        if (line.rfind("NETWORK: RX MSG:", 0) == 0 || line.rfind("NETWORK: TX MSG:", 0) == 0) rx.push_back(line);
    EXPECT_EQ(rx.size(), 3u);  // transmitted, the echo and the answer, once each
    int failures = 0;
    for (const std::string &line : Logged())
        failures += line.rfind("J2534 FAILURE:  In RequestSid - Loop PassThruReadMsgs returned 7", 0) == 0;
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(gstResponse[0].Sid01Size, 2);
}
