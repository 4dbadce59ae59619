// section5_flow_test.cc - section 5 in a whole static run: in-process, the simulated vehicle, the virtual clock
//
// kavel finds the simulated device through its own device loading, the
// operator answers from a script (starting the engine when Test 5.8 asks),
// and every wait of the section passes on the virtual clock, so that a whole
// section takes a fraction of a second and always the same course.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/run.h"
#include "log/log.h"
#include "sequences/sections.h"
#include "sim/sim_control.h"
#include "tests/sequences/section5_cases.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/kavel_run.h"
#include "tests/support/sim_binding.h"
#include "tests/support/sim_library.h"

namespace {

// A fresh program run with the simulator behind kavel's device loading.
class Section5Run {
  public:
    Section5Run() {
        ResetEngineGlobals();
        SimLibrary::AddDevice(kavel.home);
        gStaticSections[1] = Section6LeftOut;
    }
    ~Section5Run() {
        gStaticSections[1] = TestSection6;
        ResetEngineGlobals();
    }

    // Loads the vehicle (a file of sim/vehicles, or a vehicle file's text),
    // runs kavel with the operator's `script` and returns the exit code.
    int Run(const std::string &vehicle, const OperatorScript &script) {
        std::string error;
        const bool loaded =
            vehicle.rfind('{', 0) == 0 ? LoadSimVehicleJson(vehicle, &error) : LoadSimVehicle(vehicle, &error);
        EXPECT_TRUE(loaded) << error;
        for (const OperatorStep &step : script) {
            if (step.startEngine)
                kavel.console.Answer(step.answer, [] { SimSetEngineRunning(true); });
            else
                kavel.console.Answer(step.answer);
        }
        return kavel.Run();
    }
    // The static run's log, without the time stamps or with them.
    Lines Log(const ReportAnswers &a) { return kavel.Lines(StaticLogName(a)); }
    Lines StampedLog(const ReportAnswers &a) {
        Lines lines;
        const std::string text = kavel.File(StaticLogName(a));
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }

    SimLibrary sim;
    KavelRun kavel;
};

const Section5Sample &kCompliantCar = kSection5Samples[0];

// The lines of Test 5.`n` in `log`, from its header to the line before the
// next header or the end of the section.
Lines StepLog(const Lines &log, int n) {
    const std::string header = "TEST: **** Test 5." + std::to_string(n) + " ";
    auto from = std::find_if(log.begin(), log.end(), [&](const std::string &l) { return l.rfind(header, 0) == 0; });
    auto to = std::find_if(from == log.end() ? from : from + 1, log.end(),
                           [](const std::string &l) { return l.rfind("TEST: ", 0) == 0 || l == SECTION6_LEFT_OUT; });
    return Lines(from, to);
}

class Section5SampleTest : public ::testing::TestWithParam<Section5Sample> {};

// Every compliant sample passes every step, with no finding but its
// warnings; the run goes on to section 6, which is not there yet.
TEST_P(Section5SampleTest, PassesEveryStep) {
    const Section5Sample &c = GetParam();
    Section5Run run;
    EXPECT_EQ(run.Run(c.file, StaticRunScript(c.answers, CompliantSection())), FAIL);
    EXPECT_EQ(run.kavel.console.AnswersLeft(), 0u);
    const Lines log = run.Log(c.answers);
    EXPECT_EQ(StepLines(log), Section5Verdicts());
    Lines findings = c.warnings;
    findings.push_back(SECTION6_LEFT_OUT);
    EXPECT_EQ(Findings(log), findings);
    EXPECT_EQ(MissingInOrder(log, {"RESULTS: **** Test 5.21 PASSED ****", SECTION6_LEFT_OUT, STATIC_FAILED}), "");
}

INSTANTIATE_TEST_SUITE_P(Samples, Section5SampleTest, ::testing::ValuesIn(kSection5Samples),
                         [](const ::testing::TestParamInfo<Section5Sample> &info) { return info.param.protocol; });

// The compliant car's steps line for line (the message trace aside). The
// service $01 and $09 steps (5.6, 5.10, 5.17) are left to their verifiers'
// own tests: here their frames and findings count (PassesEveryStep).
Lines Header(int n) { return {Section5Verdicts({}, n)[2 * (n - 1)]}; }
Lines Passed(int n) { return {"RESULTS: **** Test 5." + std::to_string(n) + " PASSED ****", ""}; }
Lines State(bool running) {
    return running ? Lines{"INFORMATION: ECU 7E8  PID $0C  RPM = 720",
                           "INFORMATION: VerifyVehicleState - Expected State: Running, RPM: 720, Hybrid: No"}
                   : Lines{"INFORMATION: ECU 7E8  PID $0C  RPM = 0",
                           "INFORMATION: VerifyVehicleState - Expected State: Off, RPM: 0, Hybrid: No"};
}
Lines Link() { return LinkActiveLines("500K ISO15765 11 Bit", {"7E8", "7E9"}); }
Lines Readiness(const char *ecu, const char *bcd, const std::vector<const char *> &monitors) {
    Lines lines = {std::string("INFORMATION: ECU ") + ecu +
                   "  PID $01  IM Readiness (from the last SID $01 PID $01 request)  " + bcd};
    for (const char *m : monitors) lines.push_back(std::string("INFORMATION:                   ") + m);
    return lines;
}
Lines Cleared(const char *ecu) {
    return {std::string("INFORMATION: ECU ") + ecu + "  Positive response to SID $04 request"};
}
Lines Mil() { return {"INFORMATION: ECU 7E8  MIL NOT Illuminated", "INFORMATION: ECU 7E9  MIL NOT Illuminated"}; }

// The monitors of the compliant car's ECUs after the clear with the engine off.
const std::vector<const char *> kEcmReadiness = {
    "MIS_SUP   = 1 (YES)    MIS_RDY   = 0 (YES)", "FUEL_SUP  = 1 (YES)    FUEL_RDY  = 0 (YES)",
    "CCM_SUP   = 1 (YES)    CCM_RDY   = 0 (YES)", "CAT_SUP   = 1 (YES)    CAT_RDY   = 1 (NO)",
    "HCAT_SUP  = 0 (NO)     HCAT_RDY  = 0 (YES)", "EVAP_SUP  = 1 (YES)    EVAP_RDY  = 1 (NO)",
    "AIR_SUP   = 0 (NO)     AIR_RDY   = 0 (YES)", "GPF_SUP   = 0 (NO)     GPF_RDY   = 0 (YES)",
    "O2S_SUP   = 1 (YES)    O2S_RDY   = 1 (NO)",  "HTR_SUP   = 1 (YES)    HTR_RDY   = 1 (NO)",
};
const std::vector<const char *> kTcmReadiness = {
    "MIS_SUP   = 0 (NO)     MIS_RDY   = 0 (YES)", "FUEL_SUP  = 0 (NO)     FUEL_RDY  = 0 (YES)",
    "CCM_SUP   = 1 (YES)    CCM_RDY   = 0 (YES)", "CAT_SUP   = 0 (NO)     CAT_RDY   = 0 (YES)",
    "HCAT_SUP  = 0 (NO)     HCAT_RDY  = 0 (YES)", "EVAP_SUP  = 0 (NO)     EVAP_RDY  = 0 (YES)",
    "AIR_SUP   = 0 (NO)     AIR_RDY   = 0 (YES)", "GPF_SUP   = 0 (NO)     GPF_RDY   = 0 (YES)",
    "O2S_SUP   = 0 (NO)     O2S_RDY   = 0 (YES)", "HTR_SUP   = 0 (NO)     HTR_RDY   = 0 (YES)",
};

// Columns: the step; its lines.
const struct {
    int step;
    Lines lines;
} kCompliantCarSteps[] = {
    {1, JoinLines({Header(1),
                   {"", "PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU.",
                    " (Press Enter to continue):  ", "", "",
                    "PROMPT: Turn key ON with engine OFF. Do not crank engine.", " (Press Enter to continue):  ", "",
                    "", "PROMPT: Was the MIL ON for at least 15 seconds? (Enter Yes or No):  y", ""},
                   Passed(1)})},
    {2, JoinLines({Header(2), CompliantCarDetermination(), State(false), Passed(2)})},
    {3, JoinLines({Header(3), Cleared("7E8"), Cleared("7E9"), State(false), Passed(3)})},
    {4, JoinLines({Header(4), Mil(), State(false), Passed(4)})},
    {5, JoinLines({Header(5), State(false), Passed(5)})},
    {7, JoinLines({Header(7), Link(), Link(), State(false), Passed(7)})},
    {8, JoinLines({Header(8),
                   {"", "PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.", "",
                    "Let idle for one (1) minute.", "",
                    "Note: Some powertrain control systems have engine controls that can start and",
                    "stop the engine without regard to ignition position.", " (Press Enter to continue):  ", ""},
                   {"INFORMATION: Firmware Version: kavel-sim 1.0 SIMULATED VEHICLE",
                    "INFORMATION: DLL Version: kavel-sim 1.0 simulation library",
                    "INFORMATION: API Version: 04.04 (simulated device)", "INFORMATION: Battery = 14.200V"},
                   {"INFORMATION: Checking for OBD on J1850PWM protocol",
                    "INFORMATION: Checking for OBD on J1850VPW protocol",
                    "INFORMATION: Checking for OBD on ISO14230 Fast Init protocol",
                    "INFORMATION: Checking for OBD on ISO9141 protocol",
                    "INFORMATION: Checking for OBD on ISO14230 protocol",
                    "INFORMATION: Checking for OBD on 500K ISO15765 29 Bit protocol",
                    "INFORMATION: Checking for OBD on 500K ISO15765 11 Bit protocol",
                    "INFORMATION: 2 OBD ECU(s) found",
                    "INFORMATION: OBD on 500K ISO15765 11 Bit protocol detected"},
                   State(true), Passed(8)})},
    // The clear with the engine running shows each ECU's readiness as Test
    // 5.6 read it after the clear of Test 5.3: the non-continuous monitors
    // incomplete.
    {9, JoinLines({Header(9), Cleared("7E8"), Readiness("7E8", "B = $07  C = $65  D = $65", kEcmReadiness),
                   Cleared("7E9"), Readiness("7E9", "B = $04  C = $00  D = $00", kTcmReadiness), State(true),
                   Passed(9)})},
    {11, JoinLines({Header(11), Link(), State(true), Passed(11)})},
    {12, JoinLines({Header(12), Link(), Mil(), State(true), Passed(12)})},
    {13, JoinLines({Header(13), State(true), Passed(13)})},
    {14, JoinLines({Header(14), State(true), Passed(14)})},
    {15, JoinLines({Header(15), {"", "PROMPT: Pending DTCs have been cleared", " (Press Enter to continue):  ", ""},
                    Link(), State(true), Passed(15)})},
    {16, JoinLines({Header(16), Link(), Link(), State(true), Passed(16)})},
    {18, JoinLines({Header(18), Link(), State(true), Passed(18)})},
    {19, JoinLines({Header(19), Link(), State(true), Passed(19)})},
    {20, JoinLines({Header(20), Link(),
                    {"INFORMATION: Burst test result: Total Number of Requests = 1647,  Total Number of Errors = 0,  "
                     "Error Percentage = 0.00%"},
                    State(true), Passed(20)})},
    {21, JoinLines({Header(21), Link(), State(true), Passed(21)})},
};

TEST(Section5Flow, TheCompliantCarLineByLine) {
    Section5Run run;
    EXPECT_EQ(run.Run(kCompliantCar.file, StaticRunScript(kCompliantCar.answers, CompliantSection())), FAIL);
    const Lines log = WithoutTrace(run.Log(kCompliantCar.answers));
    for (const auto &c : kCompliantCarSteps) {
        SCOPED_TRACE("Test 5." + std::to_string(c.step));
        EXPECT_EQ(StepLog(log, c.step), c.lines);
    }
    // After the last step the static run pauses 5 s and goes on to section 6.
    const Lines stamped = run.StampedLog(kCompliantCar.answers);
    const auto last = std::find(stamped.begin(), stamped.end(), "+000000ms RESULTS: **** Test 5.21 PASSED ****");
    ASSERT_LT(last + 3, stamped.end());
    EXPECT_EQ(Lines(last + 1, last + 4),
              (Lines{"", std::string("+005000ms ") + SECTION6_LEFT_OUT, std::string("+000000ms ") + STATIC_FAILED}));
}

// Test 5.19 sends nothing for 15 s, counting down on the screen only; Test
// 5.20 shows only its own countdown while it sends requests back to back.
TEST(Section5Flow, TheIdleAndBurstCountdowns) {
    Section5Run run;
    EXPECT_EQ(run.Run(kCompliantCar.file, StaticRunScript(kCompliantCar.answers, CompliantSection())), FAIL);
    const Lines stamped = run.StampedLog(kCompliantCar.answers);
    const std::string idleHeader = Header(19)[0], burstHeader = Header(20)[0];
    const auto idle = std::find(stamped.begin(), stamped.end(), "+000000ms " + idleHeader);
    ASSERT_LT(idle + 1, stamped.end());
    EXPECT_EQ(idle[1], "+015000ms INFORMATION: Verify Link Active");  // no request traced in between

    const std::string &screen = run.kavel.console.Screen();
    std::string idleCountdown;
    for (int left = 15; left >= 1; left--)
        idleCountdown += "INFORMATION: Idle Time Remaining = " + std::to_string(left) + " sec  \r";
    EXPECT_NE(screen.find(idleHeader + "\n" + idleCountdown + "\nINFORMATION: Verify Link Active\n"),
              std::string::npos);

    const size_t burst = screen.find(burstHeader + "\n");
    ASSERT_NE(burst, std::string::npos);
    const size_t from = burst + burstHeader.size() + 1, to = screen.find("\nINFORMATION: Verify Link Active", from);
    ASSERT_NE(to, std::string::npos);
    const std::string countdown = screen.substr(from, to - from);
    EXPECT_EQ(countdown.rfind("INFORMATION:  Burst Time Remaining = 30 sec  Requests = 0  Responses = 0  \r", 0), 0u);
    const std::string end = "INFORMATION:  Burst Time Remaining = 0 sec  Requests = 1595  Responses = 1595  \r";
    ASSERT_GE(countdown.size(), end.size());
    EXPECT_EQ(countdown.substr(countdown.size() - end.size()), end);
    const std::string update = "INFORMATION:  Burst Time Remaining = ";
    size_t lines = 0;  // every update overwrites the one before: nothing else reaches the screen
    for (size_t at = 0; at < countdown.size(); at = countdown.find('\r', at) + 1, lines++)
        EXPECT_EQ(countdown.compare(at, update.size(), update), 0) << countdown.substr(at, 80);
    EXPECT_GE(lines, 30u);
}

// How the section goes on and ends when steps fail. Columns: what the case
// shows; the vehicle (a file of sim/vehicles, or its text); the operator's
// part in the tests; the exit code; the section's header and verdict lines;
// the findings of the whole run.
struct FaultCase {
    const char *name;
    std::string vehicle;
    OperatorScript section;
    int exitCode;
    Lines steps;
    Lines findings;
};

Lines Faults(std::initializer_list<Lines> parts, bool section6 = false) {
    Lines lines = JoinLines(parts);
    if (section6) lines.push_back(SECTION6_LEFT_OUT);
    return lines;
}

const FaultCase kFaultCases[] = {
    {"Yes at every question: the faulty steps fail, every other passes, the section runs to its end",
     FaultyCarJson(),
     Then(MilBulbCheck(), {StartEngine(), Continue("y"), Continue("yes"), Continue("Y"), PendingCodesCleared(),
                           Continue("y"), NoDynamicTests()}),
     FAIL, Section5Verdicts({11, 13, 14, 21}),
     Faults({kFaultyCar511, kFaultyCar513, kFaultyCar514, kFaultyCar521}, true)},
    {"No at the first question ends the section: no later step, no section 6",
     FaultyCarJson(), Then(MilBulbCheck(), {StartEngine(), Continue("n"), NoDynamicTests()}), FAIL,
     Section5Verdicts({11}, 11), kFaultyCar511},
    {"Yes, then No at the next failed step", FaultyCarJson(),
     Then(MilBulbCheck(), {StartEngine(), Continue("y"), Continue("no"), NoDynamicTests()}), FAIL,
     Section5Verdicts({11, 13}, 13), Faults({kFaultyCar511, kFaultyCar513})},
    {"All yes answers every later question itself", FaultyCarJson(),
     Then(MilBulbCheck(), {StartEngine(), Continue("all"), PendingCodesCleared(), NoDynamicTests()}), FAIL,
     Section5Verdicts({11, 13, 14, 21}), Faults({kFaultyCar511, kFaultyCar513, kFaultyCar514, kFaultyCar521}, true)},
    {"the MIL not seen fails Test 5.1; Yes goes on with the determination", kCompliantCar.file,
     Then(MilBulbCheck("n"), {Continue("y"), StartEngine(), PendingCodesCleared(), NoDynamicTests()}), FAIL,
     Section5Verdicts({1}), {"FAILURE: MIL light check failed.", SECTION6_LEFT_OUT}},
    {"the MIL not seen and No: the section ends before the determination, no dynamic tests offered",
     kCompliantCar.file, Then(MilBulbCheck("n"), {Continue("n")}), FAIL, Section5Verdicts({1}, 1),
     {"FAILURE: MIL light check failed."}},
    {"a FAILURE of the request engine fails the step though every verifier passed (a late answer to Test 5.2's state "
     "check)",
     LateEngineSpeedCarJson(),
     Then(MilBulbCheck(), {Continue("y"), StartEngine(), PendingCodesCleared(), NoDynamicTests()}), FAIL,
     Section5Verdicts({2}), {"FAILURE: ECU 7E8  OBD Response was later than allowed (> 50msec)", SECTION6_LEFT_OUT}},
    {"the engine not started at Test 5.8: the state check asks, Quit ends the program", kCompliantCar.file,
     Then(MilBulbCheck(), {{"stop the engine without regard to ignition position.", "", ""},
                           {"Engine is off, when it should be running.", "(Enter Quit or Continue):  ", "q"}}),
     4, JoinLines({Section5Verdicts({}, 7), Header(8)}),
     {"USER WARNING: Engine is off, when it should be running.", "FAILURE: User Aborted :: terminating application"}},
};

TEST(Section5Flow, FailedStepsAndTheOperatorsAnswers) {
    for (const FaultCase &c : kFaultCases) {
        SCOPED_TRACE(c.name);
        Section5Run run;
        EXPECT_EQ(run.Run(c.vehicle, StaticRunScript(kCompliantCar.answers, c.section)), c.exitCode);
        EXPECT_EQ(run.kavel.console.AnswersLeft(), 0u);
        const Lines log = run.Log(kCompliantCar.answers);
        EXPECT_EQ(StepLines(log), c.steps);
        EXPECT_EQ(Findings(log), c.findings);
        // Each FAILED verdict asked the question, whether answered or answered by All yes.
        const size_t failed = std::count_if(c.steps.begin(), c.steps.end(), [](const std::string &l) {
            return l.find(" FAILED ****") != std::string::npos;
        });
        const size_t asked = std::count_if(log.begin(), log.end(), [](const std::string &l) {
            return l.rfind("PROMPT: Failure(s) detected.  Do you wish to continue?", 0) == 0;
        });
        EXPECT_EQ(asked, failed);
    }
}

// After All yes the later questions are logged with the answer Y.
TEST(Section5Flow, AllYesIsLoggedAsTheLaterAnswers) {
    Section5Run run;
    const OperatorScript section =
        Then(MilBulbCheck(), {StartEngine(), Continue("all"), PendingCodesCleared(), NoDynamicTests()});
    EXPECT_EQ(run.Run(FaultyCarJson(), StaticRunScript(kCompliantCar.answers, section)), FAIL);
    Lines answers;
    for (const std::string &l : run.Log(kCompliantCar.answers))
        if (l.rfind("PROMPT: Failure(s) detected.", 0) == 0) answers.push_back(l.substr(l.rfind(' ') + 1));
    EXPECT_EQ(answers, (Lines{"all", "Y", "Y", "Y"}));
}

}  // namespace
