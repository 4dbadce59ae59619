// section5_services_test.cc - the sample vehicles through the freeze-frame, monitor-result, service $05, burst and reserved-service checks of section 5
#include <algorithm>
#include <string>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/link.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "sim/sim_control.h"
#include "tests/sid01/sid01_fixture.h"
#include "verify/dtc/dtc.h"
#include "verify/dtc/freeze_frame.h"
#include "verify/dtc/monitor_results.h"
#include "verify/dtc/service_checks.h"
#include "verify/sid01/readiness.h"

namespace {

class Section5ServicesTest : public Sid01SimTest {
  protected:
    // Test 5.N is about to run.
    void Step(int n) {
        gTestSection = 5;
        gTestSubsection = n;
    }
    // What Tests 5.6 and 5.10 leave behind for the later steps: every ECU's PID $01 answer.
    void SavePid01() {
        ASSERT_EQ(RequestSid(SidRequest{0x01, 1, {0x01}}, 0), PASS);
        for (int i = 0; i < gEcuCount; i++) SavePid01Data(i);
    }
    // The burst's result line since the mark: no error, and more requests
    // than a pause between them would have allowed.
    void ExpectNoBurstErrors() {
        const std::string start = "INFORMATION: Burst test result: Total Number of Requests = ";
        const std::string end = ",  Total Number of Errors = 0,  Error Percentage = 0.00%";
        const Lines lines = Findings();
        auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(start, 0) == 0; });
        ASSERT_NE(line, lines.end());
        ASSERT_GT(line->size(), start.size() + end.size());
        EXPECT_EQ(line->substr(line->size() - end.size()), end);
        const int requests = std::stoi(line->substr(start.size()));
        EXPECT_GT(requests, static_cast<int>(BURST_TEST_MS / gInterRequestDelay)) << *line;
    }
    // The step's FAILURE lines since the mark.
    Lines Failures() {
        Lines out;
        for (const std::string &line : Findings())
            if (line.rfind("FAILURE: ", 0) == 0 || line.rfind("J2534 FAILURE: ", 0) == 0) out.push_back(line);
        return out;
    }
};

// Columns: the sample vehicle; the operator's answers.
struct SampleCase {
    const char *file;
    VehicleAnswers answers;
};

VehicleAnswers Answers(int ecus, int compliance, int year, int iso15765Type, int engine = GASOLINE) {
    VehicleAnswers a;
    a.Ecus = ecus;
    a.ComplianceType = compliance;
    a.ModelYear = year;
    a.Iso15765Type = iso15765Type;
    a.EngineType = engine;
    if (engine == DIESEL) a.VehicleType = HD;
    return a;
}

// One compliant vehicle of each protocol family.
const SampleCase kCompliantSamples[] = {
    {"compliant-car.json", Answers(2, US_OBDII, 2022, 1)},
    {"iso9141-car.json", Answers(1, US_OBDII, 2003, 1)},
    {"iso14230-car.json", Answers(2, EOBD_NO_IUMPR, 2005, 2)},
    {"j1850pwm-car.json", Answers(1, US_OBDII, 2003, 1)},
    {"j1850vpw-car.json", Answers(2, US_OBDII, 2004, 1)},
    {"heavy-duty-diesel.json", Answers(12, HD_EOBD, 2013, 3, DIESEL)},
};

// Columns: the step; the verifier it runs.
struct StepCase {
    int step;
    int (*verifier)();
};

TEST_F(Section5ServicesTest, EverySampleVehiclePassesAfterAClear) {
    for (const SampleCase &c : kCompliantSamples) {
        SCOPED_TRACE(c.file);
        Reset();
        Step(2);
        Connect(c.file, c.answers);
        if (HasFatalFailure()) return;
        gEngineRunning = 0;
        Step(3);
        EXPECT_EQ(ClearDTCs(), PASS);
        MarkLog();
        Step(5);
        EXPECT_EQ(VerifyMonitorTestResults(), PASS);
        EXPECT_EQ(Failures(), Lines{}) << "Test 5.5";

        // Tests 5.8 to 5.10: the engine idles, the codes are cleared again.
        SimSetEngineRunning(true);
        gEngineRunning = 1;
        Step(8);
        ASSERT_EQ(DetermineProtocol(), PASS);
        Step(9);
        EXPECT_EQ(ClearDTCs(), PASS);
        Step(10);
        SavePid01();
        const StepCase kSteps[] = {
            {11, VerifyFreezeFrameData}, {13, VerifyService05},   {14, VerifyMonitorTestResults},
            {20, VerifyBurstTiming},     {21, VerifyReservedServices},
        };
        for (const StepCase &s : kSteps) {
            SCOPED_TRACE(s.step);
            Step(s.step);
            MarkLog();
            EXPECT_EQ(s.verifier(), PASS);
            EXPECT_EQ(Failures(), Lines{});
            if (s.verifier == VerifyBurstTiming) ExpectNoBurstErrors();
        }
    }
}

// The car whose faults are in these services: each fails its own step with
// the lines of its rule, and only that step.
TEST_F(Section5ServicesTest, EachFaultFailsItsStep) {
    Step(2);
    Connect(TestVehicle("service-faults-car.json"), Answers(2, US_OBDII, 2019, 1));
    if (HasFatalFailure()) return;
    gEngineRunning = 0;
    Step(3);
    ASSERT_EQ(ClearDTCs(), PASS);
    SimSetEngineRunning(true);
    gEngineRunning = 1;
    Step(8);
    ASSERT_EQ(DetermineProtocol(), PASS);
    Step(9);
    ASSERT_EQ(ClearDTCs(), PASS);
    Step(10);
    SavePid01();

    // Columns: the step; its verifier; its result; its FAILURE lines.
    const struct {
        int step;
        int (*verifier)();
        int result;
        Lines failures;
    } kSteps[] = {
        {11, VerifyFreezeFrameData, FAIL,
         {"FAILURE: ECU 7E8  SID $02 PID $02 Frame 0 DTC stored",
          "FAILURE: ECU 7E8  Response to SID $02 PID $02 request indicates DTC present",
          "FAILURE: ECU 7E8  One or more required SID $02 PIDs (02, 04, either 05 or 67, 0C, 0D and either 11, 45 or "
          "49) are not supported"}},
        {13, VerifyService05, FAIL, {"FAILURE: ECU 7E8  Response received for SID $05 (Not allowed for ISO15765 protocol)!"}},
        {14, VerifyMonitorTestResults, FAIL, {"FAILURE: ECU 7E8  SID $06 MID $15 support prohibited"}},
        {20, VerifyBurstTiming, PASS, {}},
        {21, VerifyReservedServices, FAIL,
         {"FAILURE: ECU 7E9  SID $0B NAK response error!", "FAILURE: Sid $0B response"}},
    };
    for (const auto &s : kSteps) {
        SCOPED_TRACE(s.step);
        Step(s.step);
        MarkLog();
        EXPECT_EQ(s.verifier(), s.result);
        EXPECT_EQ(Failures(), s.failures);
    }
}

}  // namespace
