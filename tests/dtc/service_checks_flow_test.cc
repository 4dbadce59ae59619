// service_checks_flow_test.cc - service $05, the reserved services and the burst test against the simulated vehicle
#include <cstdio>
#include <string>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/store.h"
#include "passthru/passthru_api.h"
#include "sim/sim_control.h"
#include "tests/sid01/sid01_fixture.h"
#include "tests/support/vehicle_json.h"
#include "verify/dtc/service_checks.h"

namespace {

constexpr const char *CAN11 = "500K ISO15765 11 Bit";
constexpr const char *KLINE = "ISO9141";

// An ECU of `protocol` with the PIDs `pids` and further keys.
std::string Ecu(const char *protocol, const std::string &id, const std::string &pids, const std::string &more = "") {
    std::string keys = std::string(protocol) == KLINE ? "\"key_bytes\": \"08 08\"" : "";
    if (!more.empty()) keys += (keys.empty() ? "" : ", ") + more;
    return Sid01Ecu(id, pids, keys);
}

const std::string kO2Tests = "\"o2_tests\": {\"01 01\": \"00 2D\"}";  // a K-line car's oxygen sensor results

// One case of a verifier. Columns: what it shows; the vehicle; its
// protocol; the result; the findings; the requests sent.
struct ServiceCase {
    const char *name;
    std::string vehicle;
    const char *protocol;
    int result;
    Lines lines;
    Lines requests;
};

class ServiceChecksFlowTest : public Sid01SimTest {
  protected:
    void ConnectCase(const ServiceCase &c) {
        Reset();
        int ecus = 0;
        for (size_t at = c.vehicle.find("\"id\""); at != std::string::npos; at = c.vehicle.find("\"id\"", at + 1)) ecus++;
        Connect(c.vehicle, Sid01Answers(ecus, std::string(c.protocol) == CAN11 ? 2010 : 2004));
        gTestSection = 5;
    }
    void RunCases(const std::vector<ServiceCase> &cases, int (*verifier)()) {
        for (const ServiceCase &c : cases) {
            SCOPED_TRACE(c.name);
            ConnectCase(c);
            if (HasFatalFailure()) return;
            EXPECT_EQ(verifier(), c.result);
            EXPECT_EQ(FindingLines(), c.lines);
            EXPECT_EQ(Requests(), c.requests);
        }
    }
};

TEST_F(ServiceChecksFlowTest, Service05) {
    const std::vector<ServiceCase> cases = {
        {"a CAN car does not answer", VehicleJson(CAN11, {Ecu(CAN11, "7E8", "\"0C\": 0")}), CAN11, PASS, {}, {"05 00 02"}},
        {"a CAN car that answers",
         VehicleJson(CAN11, {Ecu(CAN11, "7E8", "\"0C\": 0", OverridesJson({Answers("05 00 02", "45 00 02 40 00 00 00")})),
                         Ecu(CAN11, "7E9", "\"0C\": 0")}),
         CAN11, FAIL, {"FAILURE: ECU 7E8  Response received for SID $05 (Not allowed for ISO15765 protocol)!"},
         {"05 00 02"}},
        {"a K-line car answers", VehicleJson(KLINE, {Ecu(KLINE, "10", "\"0C\": 0", kO2Tests)}), KLINE, PASS, {},
         {"05 00 02"}},
        {"a K-line car without oxygen sensor results", VehicleJson(KLINE, {Ecu(KLINE, "10", "\"0C\": 0")}), KLINE, PASS, {},
         {"05 00 02"}},
        {"a K-line answer the request engine rejects",
         VehicleJson(KLINE, {Ecu(KLINE, "10", "\"0C\": 0", OverridesJson({Answers("05 00 02", "45 01 01 00 2D")}))}), KLINE, FAIL,
         {"FAILURE: ECU 10  Invalid PID response to request"}, {"05 00 02"}},
    };
    RunCases(cases, VerifyService05);
}

TEST_F(ServiceChecksFlowTest, Service05RequestError) {
    ConnectCase({"", VehicleJson(KLINE, {Ecu(KLINE, "10", "\"0C\": 0")}), KLINE, FAIL, {}, {}});
    ASSERT_TRUE(SimInjectError(SIM_WRITE_MSGS, 0, ERR_FAILED, 1));
    EXPECT_EQ(VerifyService05(), FAIL);
    const Lines lines = FindingLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("J2534 FAILURE:  PassThruWriteMsgs returned 7", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "INFORMATION: J2534 status 7 is ERR_FAILED");
}

TEST_F(ServiceChecksFlowTest, ReservedServices) {
    const Lines kAll = {"00", "0B", "0C", "0D", "0E", "0F", "01 00"};
    const std::vector<ServiceCase> cases = {
        {"nobody answers", VehicleJson(CAN11, {Ecu(CAN11, "7E8", "\"0C\": 0"), Ecu(CAN11, "7E9", "\"0C\": 0")}), CAN11,
         PASS, LinkActiveLines(CAN11, {"7E8", "7E9"}), kAll},
        {"the K-line is not asked", VehicleJson(KLINE, {Ecu(KLINE, "10", "\"0C\": 0")}), KLINE, PASS, {}, {}},
        // The request engine rejects either answer; each is still an answer.
        {"a positive answer to $0B",
         VehicleJson(CAN11, {Ecu(CAN11, "7E8", "\"0C\": 0", OverridesJson({Answers("0B", "4B")}))}), CAN11, FAIL,
         JoinLines({{"FAILURE: ECU 7E8  Unexpected SID $0B response", "FAILURE: Cannot save SID response data",
                "FAILURE: Sid $0B response"},
               LinkActiveLines(CAN11, {"7E8"})}),
         kAll},
        {"a negative answer to $0D",
         VehicleJson(CAN11, {Ecu(CAN11, "7E8", "\"0C\": 0", "\"overrides\": [{\"request\": \"0D\", \"nrc\": \"11\"}]")}),
         CAN11, FAIL,
         JoinLines({{"INFORMATION: ECU 7E8  Received negative response code", "INFORMATION: ECU 7E8  SID $0D not supported.",
                "FAILURE: ECU 7E8  SID $0D NAK response error!", "FAILURE: Sid $0D response"},
               LinkActiveLines(CAN11, {"7E8"})}),
         kAll},
    };
    RunCases(cases, VerifyReservedServices);
}

// ---- The burst test ------------------------------------------------------------

// The closing lines of the burst. Columns: requests sent; requests answered
// as expected; the result; the lines.
struct BurstResultCase {
    int requests, good;
    int result;
    Lines lines;
};

class BurstResultTest : public EngineTest {};

TEST_F(BurstResultTest, AtMostTenPercentErrors) {
    const std::string kResult = "INFORMATION: Burst test result: Total Number of Requests = ";
    const std::string kExceeded = "FAILURE: Burst test result exceeded maximum error of 10%";
    const BurstResultCase kCases[] = {
        {10, 9, PASS, {kResult + "10,  Total Number of Errors = 1,  Error Percentage = 10.00%"}},  // exactly 10 %
        {10, 8, FAIL, {kResult + "10,  Total Number of Errors = 2,  Error Percentage = 20.00%", kExceeded}},
        {1000, 900, PASS, {kResult + "1000,  Total Number of Errors = 100,  Error Percentage = 10.00%"}},
        {1000, 899, FAIL, {kResult + "1000,  Total Number of Errors = 101,  Error Percentage = 10.10%", kExceeded}},
        {1647, 1647, PASS, {kResult + "1647,  Total Number of Errors = 0,  Error Percentage = 0.00%"}},
        {3, 2, FAIL, {kResult + "3,  Total Number of Errors = 1,  Error Percentage = 33.33%", kExceeded}},
        {1, 0, FAIL, {kResult + "1,  Total Number of Errors = 1,  Error Percentage = 100.00%", kExceeded}},
        // No ratio without a request: the test cannot have passed.
        {0, 0, FAIL, {"FAILURE: Burst test result: no requests were sent"}},
    };
    for (const BurstResultCase &c : kCases) {
        SCOPED_TRACE(std::to_string(c.requests) + " " + std::to_string(c.good));
        MarkLog();
        EXPECT_EQ(LogBurstResult(c.requests, c.good), c.result);
        EXPECT_EQ(Logged(), c.lines);
    }
}

// Counts the tester-present stops and starts on their way to the device.
// The start numbered `failStart` (from 1) fails; the stop numbered
// `failStop` stops the messages but reports an error.
struct PeriodicCounter {
    static inline PassThruApi real;
    static inline int starts, stops, failStart, failStop;
    static int32_t J2534_API Start(uint32_t channel, PASSTHRU_MSG *msg, uint32_t *id, uint32_t period) {
        if (++starts == failStart) return ERR_FAILED;
        return real.PassThruStartPeriodicMsg(channel, msg, id, period);
    }
    static int32_t J2534_API Ioctl(uint32_t channel, uint32_t ioctl, void *in, void *out) {
        const int32_t status = real.PassThruIoctl(channel, ioctl, in, out);
        return ioctl == CLEAR_PERIODIC_MSGS && ++stops == failStop ? ERR_FAILED : status;
    }
    static void Install(int startToFail = 0, int stopToFail = 0) {
        real = gPassThruApi;
        starts = stops = 0;
        failStart = startToFail;
        failStop = stopToFail;
        gPassThruApi.PassThruStartPeriodicMsg = Start;
        gPassThruApi.PassThruIoctl = Ioctl;
    }
    static void Remove() { gPassThruApi = real; }
};

class BurstFlowTest : public ServiceChecksFlowTest {
  protected:
    ~BurstFlowTest() override { PeriodicCounter::Remove(); }
    // A car of `ecus` ECUs on 11-bit CAN that answer PID $00 only, connected;
    // `then` are overrides of the first ECU from the burst on.
    void ConnectCar(int ecus, const std::vector<std::string> &then = {}) {
        std::vector<std::string> list;
        for (int i = 0; i < ecus; i++) list.push_back(Ecu(CAN11, i ? "7E9" : "7E8", "\"0C\": 0"));
        ConnectCase({"", VehicleJson(CAN11, list), CAN11, PASS, {}, {}});
        gTestSubsection = 20;
        if (then.empty()) return;
        list[0] = Ecu(CAN11, "7E8", "\"0C\": 0", OverridesJson(then));
        ThenAnswer(VehicleJson(CAN11, list));
    }
    // The lines of the burst itself: those about a burst request.
    Lines BurstLines() {
        Lines out;
        for (const std::string &line : FindingLines())
            if (line.find("in burst test") != std::string::npos) out.push_back(line);
        return out;
    }
    // The requests of the burst test when it runs, by the test's own count.
    static int RequestsOfBurst(const Lines &lines) {
        const std::string start = "INFORMATION: Burst test result: Total Number of Requests = ";
        for (const std::string &line : lines)
            if (line.rfind(start, 0) == 0) return std::stoi(line.substr(start.size()));
        return -1;
    }
};

TEST_F(BurstFlowTest, RequestsFollowEachOtherForThirtySeconds) {
    ConnectCar(1);
    console_.ClearScreen();
    const uint64_t start = clock_.NowUs();
    ASSERT_EQ(VerifyBurstTiming(), PASS);
    const uint64_t tookMs = (clock_.NowUs() - start) / 1000;
    EXPECT_GE(tookMs, BURST_TEST_MS);
    EXPECT_LT(tookMs, BURST_TEST_MS + 1000);

    const Lines lines = FindingLines();
    const int requests = RequestsOfBurst(lines);
    // Without a pause between them: more than the inter-request delay allows.
    EXPECT_GT(requests, static_cast<int>(BURST_TEST_MS / gInterRequestDelay));
    EXPECT_EQ(lines, JoinLines({LinkActiveLines(CAN11, {"7E8"}),
                           {"INFORMATION: Burst test result: Total Number of Requests = " + std::to_string(requests) +
                            ",  Total Number of Errors = 0,  Error Percentage = 0.00%"}}));
    // PID $01 is not announced: it is asked once, and never in the burst.
    Lines expected = {"01 00", "01 01"};
    expected.insert(expected.end(), static_cast<size_t>(requests), "01 00");
    expected.push_back("01 00");  // the link check
    EXPECT_EQ(Requests(), expected);

    // The countdown, on the screen only, once a second; nothing else shows
    // while the burst runs.
    const std::string &screen = console_.Screen();
    EXPECT_EQ(screen.rfind("INFORMATION:  Burst Time Remaining = 30 sec  Requests = 0  Responses = 0  \r", 0), 0u)
        << screen.substr(0, 200);
    size_t countdowns = 0;
    for (size_t at = screen.find("Burst Time Remaining"); at != std::string::npos;
         at = screen.find("Burst Time Remaining", at + 1))
        countdowns++;
    EXPECT_GE(countdowns, 30u);
    EXPECT_LE(countdowns, 31u);
    EXPECT_NE(screen.find("Burst Time Remaining = 1 sec"), std::string::npos);
    EXPECT_EQ(LogText().find("Burst Time Remaining"), std::string::npos);
    const size_t end = screen.rfind('\r');
    EXPECT_EQ(screen.substr(end, 2), "\r\n");  // the line is closed before the next
}

// Tester present is stopped once for the whole burst and started again after it.
TEST_F(BurstFlowTest, TesterPresentStaysOffForTheWholeBurst) {
    ConnectCar(1);
    PeriodicCounter::Install();
    ASSERT_EQ(VerifyBurstTiming(), PASS);
    // Around PID $00 and $01 asked alone, the burst, the link check after it.
    EXPECT_EQ(PeriodicCounter::stops, 4);
    EXPECT_EQ(PeriodicCounter::starts, 4);
}

TEST_F(BurstFlowTest, ADeviceThatCannotStopOrRestartTesterPresent) {
    ConnectCar(1);
    PeriodicCounter::Install(3, 3);  // the burst's own stop and start
    EXPECT_EQ(VerifyBurstTiming(), PASS);
    Lines lines = FindingLines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0].rfind("J2534 FAILURE:  PassThruIoctl(CLEAR_PERIODIC_MSGS) returned 7", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "INFORMATION: J2534 status 7 is ERR_FAILED");
    EXPECT_EQ(lines[2], "INFORMATION: StopPeriodicMsg failed");
    EXPECT_EQ(lines[3].rfind("J2534 FAILURE:  PassThruStartPeriodicMsg returned 7", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4], "INFORMATION: J2534 status 7 is ERR_FAILED");
    EXPECT_EQ(lines[5], "INFORMATION: StartPeriodicMsg failed");
}

// Requests whose answers are rejected take as long as good ones, so the
// burst sends as many: one in ten of them may go wrong, not more.
TEST_F(BurstFlowTest, TenPercentOfTheRequestsMayGoWrong) {
    ConnectCar(1);
    ASSERT_EQ(VerifyBurstTiming(), PASS);
    const int requests = RequestsOfBurst(FindingLines());
    ASSERT_GT(requests, 100);
    const int allowed = requests / 10;
    for (int errors : {allowed, allowed + 1}) {
        SCOPED_TRACE(errors);
        // PID $00 as asked alone before the burst, then `errors` short answers.
        ConnectCar(1, {"{\"request\": \"01 00\", \"times\": 1}",
                       "{\"request\": \"01 00\", \"answer\": [\"41 00 BE 1F A8\"], \"times\": " +
                           std::to_string(errors) + "}"});
        MarkLog();
        EXPECT_EQ(VerifyBurstTiming(), errors == allowed ? PASS : FAIL);
        const Lines lines = FindingLines();
        EXPECT_EQ(RequestsOfBurst(lines), requests);
        EXPECT_EQ(BurstLines(), Lines(static_cast<size_t>(errors),
                                      "INFORMATION: SID $01 PID $00 request failed in burst test"));
        char result[160];
        snprintf(result, sizeof result,
                 "INFORMATION: Burst test result: Total Number of Requests = %d,  Total Number of Errors = %d,  Error "
                 "Percentage = %2.2f%%",
                 requests, errors, static_cast<double>(static_cast<float>(errors) / static_cast<float>(requests) * 100));
        Lines tail = {result};
        if (errors > allowed) tail.push_back("FAILURE: Burst test result exceeded maximum error of 10%");
        ASSERT_GE(lines.size(), tail.size());
        EXPECT_EQ(Lines(lines.end() - static_cast<long>(tail.size()), lines.end()), tail);
    }
}

TEST_F(BurstFlowTest, AnEcuThatMissesRequests) {
    // The TCM answers PID $00 alone, then stays silent to three burst requests.
    ConnectCar(2);
    std::vector<std::string> ecus = {Ecu(CAN11, "7E8", "\"0C\": 0"),
                                     Ecu(CAN11, "7E9", "\"0C\": 0",
                                         OverridesJson({"{\"request\": \"01 00\", \"times\": 1}",
                                                    "{\"request\": \"01 00\", \"silent\": true, \"times\": 3}"}))};
    ThenAnswer(VehicleJson(CAN11, ecus));
    EXPECT_EQ(VerifyBurstTiming(), PASS);
    EXPECT_EQ(BurstLines(), Lines(3, "INFORMATION: Expected 2, Received 1 responses to SID $01 PID $00 in burst test"));
}

TEST_F(BurstFlowTest, NoEcuAnswersEitherPid) {
    ConnectCar(1, {Answers("01 00", ""), Answers("01 01", "")});
    EXPECT_EQ(VerifyBurstTiming(), PASS);
    EXPECT_EQ(FindingLines(), Lines{});
    EXPECT_EQ(Requests(), (Lines{"01 00", "01 01"}));
}

TEST_F(BurstFlowTest, ALateAnswerBeforeTheBurst) {
    ConnectCar(1, {"{\"request\": \"01 00\", \"delay_ms\": 60}"});
    EXPECT_EQ(VerifyBurstTiming(), FAIL);
    EXPECT_EQ(FindingLines(), (Lines{"FAILURE: ECU 7E8  OBD Response was later than allowed (> 50msec)",
                                     "INFORMATION: Calculated OBD Response time: 60.0000 msec",
                                     "FAILURE: SID $01 PID $00 burst support failed"}));
}

// An ECU lost after the burst fails the step, not the burst's figures.
TEST_F(BurstFlowTest, AnEcuLostAfterTheBurst) {
    ConnectCar(2);
    ThenAnswer(VehicleJson(CAN11, {Ecu(CAN11, "7E8", "\"0C\": 0")}));
    EXPECT_EQ(VerifyBurstTiming(), PASS);
    const Lines lines = FindingLines();
    const Lines expected = {"INFORMATION: Verify Link Active",
                            "INFORMATION: ECU 7E8  Link Active on OBD 500K ISO15765 11 Bit protocol",
                            "INFORMATION: ECU 7E9  No Response!",
                            "FAILURE: Incorrect number of responses to SID $01 PID $00 request (1 responses, 2 expected)!",
                            "FAILURE: VerifyECUCommunication failed"};
    ASSERT_EQ(lines.size(), expected.size() + 1);
    EXPECT_EQ(Lines(lines.begin(), lines.end() - 1), expected);
    EXPECT_TRUE(gTestStepFailed);
}

}  // namespace
