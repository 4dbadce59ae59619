// static_run_flow_test.cc - whole static runs through sections 6 to 9, in-process on the virtual clock
//
// kavel's real flow on the simulated vehicle: the questions, the static
// log, the sections with the operator acting at each instruction
// (fault_life.h), the verdict, the dynamic-tests question, the statistics
// and the closing steps; the operator's No and Ctrl-C inside the sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/run.h"
#include "log/log.h"
#include "obd/link.h"
#include "sequences/sections.h"
#include "sequences/step.h"
#include "tests/report/report_cases.h"
#include "tests/support/engine_fixture.h"
#include "tests/sequences/fault_life.h"
#include "tests/support/sim_kavel_test.h"
#include "verify/dtc/dtc.h"
#include "verify/sid09/vehicle_information.h"

namespace {

// The steps of section 5 that sections 6 to 9 build on: the protocol found
// with the engine off and running, the codes cleared, the counters that
// Test 9.22 compares with read.
const TestStep kSection5Basis[] = {
    {.Number = 2, .Title = "(Determine Protocol, Ignition On, Engine Off)", .StateCheck = VerifyVehicleState,
     .Actions = {Determine()}},
    {.Number = 8,
     .Title = "(Determine Protocol, Engine Running)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Instruction("Start engine or activate propulsion system for Hybrid/PHEV.\n\nLet idle for one (1) "
                             "minute.\n"),
                 Engine(1), Determine()}},
    {.Number = 9, .Title = "(Clear DTCs (Service $04), Engine Running)", .StateCheck = VerifyVehicleState,
     .Actions = {Operation(ClearDTCs)}},
    {.Number = 17, .Title = "(Verify Vehicle Information (Service $09), Engine Running)",
     .StateCheck = VerifyVehicleState, .Actions = {Operation(VerifyVehicleInformation)}},
};
int Section5Basis() { return RunTestSection(kSection5Basis, sizeof kSection5Basis / sizeof kSection5Basis[0]); }

// One whole static run. Columns: the case's name; what it shows; the
// vehicle file; the answers to the vehicle questions (Q02 to Q11); the
// prompt at which the operator presses Ctrl-C (null: none); the operator's
// answers besides the standing Yes; the exit code; the log's lines from Test
// 6.1 on, in this order (not necessarily next to each other); lines the log
// must not hold; whether the run closes with "Failures detected".
struct StaticRunCase {
    const char *id;
    const char *name;
    const char *vehicle;
    Lines questions;
    const char *ctrlCAt;
    std::vector<std::pair<const char *, const char *>> answers;
    int exitCode;
    Lines log;
    Lines absent;
    bool failuresClosing;
};

void PrintTo(const StaticRunCase &c, std::ostream *os) { *os << c.id << ": " << c.name; }

class StaticRunFlowTest : public SimKavelTest, public ::testing::WithParamInterface<StaticRunCase> {
  protected:
    StaticRunFlowTest() { gStaticSections[0] = Section5Basis; }
    ~StaticRunFlowTest() override {
        gStaticSections[0] = TestSection5;
        gPendingDTCExpected = gConfirmedDTCExpected = gFaultRepairedCycles = gPermanentDTCExpected = 0;
        gSid0AEcuCount = 0;
    }
};

TEST_P(StaticRunFlowTest, TheRunFromItsQuestionsToItsEnd) {
    const StaticRunCase &c = GetParam();
    Vehicle(c.vehicle);
    kavel.Answers(c.questions);
    kavel.Answers({"n", "Jo Tester"});  // Q13, Q12
    OperateFault(kavel.console);
    kavel.console.AnswerAlways("y");
    for (const auto &[prompt, answer] : c.answers)
        kavel.console.OnPrompt(prompt, [this, answer = std::string(answer)] { kavel.console.AnswerNow(answer); });
    kavel.console.OnPrompt("Would you like to run dynamic tests?", [this] { kavel.console.AnswerNow("n"); });
    kavel.console.OnPrompt("The statistics for the test so far", [this] { kavel.console.AnswerNow(""); });
    if (c.ctrlCAt) kavel.console.OnPrompt(c.ctrlCAt, [] { CtrlHandler(); });
    EXPECT_EQ(kavel.Run(), c.exitCode);

    const std::string name = c.questions[1] + "-" + c.questions[2] + "-" + c.questions[3] + "-1.log";
    const Lines log = kavel.Lines(name);
    ASSERT_GE(log.size(), 2u) << name;
    EXPECT_EQ(MissingInOrder(log, c.log), "") << name;
    for (const std::string &line : c.absent) EXPECT_EQ(std::count(log.begin(), log.end(), line), 0) << line;
    const std::string closing = "RESULTS: **** Failures detected, view " + name + " file ****";
    EXPECT_EQ(std::count(log.begin(), log.end(), closing), c.failuresClosing ? 1 : 0);
    // Nothing follows the statistics but the closing line.
    const Lines end(log.end() - (c.failuresClosing ? 5 : 1), log.end());
    EXPECT_EQ(end.front(), "RESULTS: What type of compliance test is to be performed?  " +
                               std::string(c.questions.size() > 10 ? "European OBD without IUMPR" : "US OBD II"));
}

const Lines kCarQuestions = {"1", "2022", "Ford", "F-150", "2", "1", "1", "1", "1", "1"};
// A European car of 2005: Q10 4 (European OBD without IUMPR), Q14 1, Q11 1.
const Lines kKLineQuestions = {"1", "2005", "Ford", "Focus", "2", "1", "1", "1", "4", "1", "1"};

// The end of a static run: its verdict, the dynamic tests declined, the
// statistics of each ECU (by the identifier its timing is kept under: the
// response header on the K-line) and the totals.
Lines RunEnd(const char *verdict, int failures, const Lines &ecus = {"7E8", "7E9"},
             const char *compliance = "US OBD II") {
    Lines end = {verdict, "PROMPT: Would you like to run dynamic tests? (Enter Yes or No):  n"};
    for (const std::string &ecu : ecus) end.push_back("RESULTS: ECU " + ecu + ":");
    end.push_back("RESULTS: Total number of FAILURES = " + std::to_string(failures) + ".");
    end.push_back(std::string("RESULTS: What type of compliance test is to be performed?  ") + compliance);
    return end;
}
constexpr const char *STATIC_FAILED = "RESULTS: **** Kavel-3 Static Test FAILED ****";
// Ctrl-C ends the run: the FAILURE, the statistics (no verdict, no question).
Lines CtrlCEnd(int failures) {
    return {"FAILURE: Ctrl-C :: terminating application", "RESULTS: ECU 7E8:", "RESULTS: ECU 7E9:",
            "RESULTS: Total number of FAILURES = " + std::to_string(failures) + ".",
            "RESULTS: What type of compliance test is to be performed?  US OBD II"};
}

const StaticRunCase kStaticRuns[] = {
    {"CanCar", "the CAN car through every section to the end of the permanent-code drive cycle",
     "compliant-car.json", kCarQuestions, nullptr, {}, PASS,
     JoinLines({{"TEST: **** Test 6.1 (Induce Fault) ****", "RESULTS: **** Test 8.6 PASSED ****",
                 "RESULTS: **** Test 9.18 PASSED ****", "RESULTS: **** Test 9.19 PASSED ****",
                 "RESULTS: **** Test 9.22 PASSED ****", "RESULTS: **** Test 9.23 PASSED ****"},
                RunEnd("RESULTS: **** All Kavel-3 Static Tests PASSED ****", 0)}),
     {}, false},
    {"KLineCar", "the K-line car passes the whole static test", "iso14230-car.json", kKLineQuestions, nullptr, {},
     PASS,
     JoinLines({{"TEST: **** Test 6.1 (Induce Fault) ****", "RESULTS: **** Test 6.6 PASSED ****",
                 "RESULTS: **** Test 8.6 PASSED ****", "RESULTS: **** Test 9.7 PASSED ****",
                 "RESULTS: **** Test 9.23 PASSED ****"},
                RunEnd("RESULTS: **** All Kavel-3 Static Tests PASSED ****", 0, {"80F110", "80F11A"},
                       "European OBD without IUMPR")}),
     {"TEST: **** Test 9.8 (Induce Circuit Fault to Set Pending DTC) ****"}, false},
    {"NoInSection7", "the operator's No in section 7 ends the section and the static run", "compliant-car.json",
     kCarQuestions, nullptr, {{"Is MIL light ON?", "n"}, {"Do you wish to continue?", "n"}}, FAIL,
     JoinLines({{"FAILURE: MIL light check (OFF with stored DTC).", "RESULTS: **** Test 7.4 FAILED ****",
                 "PROMPT: Failure(s) detected.  Do you wish to continue?   (Enter Yes, No, All yes, or Comment):  n"},
                RunEnd(STATIC_FAILED, 1)}),
     {"TEST: **** Test 7.5 (Verify Freeze Frame Data (Service $02), Engine Running) ****",
      "TEST: **** Test 8.1 (Repair Fault and Complete One Drive Cycle, MIL Illuminated) ****"},
     true},
    {"CtrlCInSection6", "Ctrl-C while the operator induces the fault", "compliant-car.json", kCarQuestions,
     "Let idle.\n", {}, EXIT_CTRL_C,
     JoinLines({{"TEST: **** Test 6.1 (Induce Fault) ****", "PROMPT: Turn key off and induce a failure that will "
                 "generate a MIL light."},
                CtrlCEnd(1)}),
     {"RESULTS: **** Test 6.1 PASSED ****", STATIC_FAILED}, true},
    {"CtrlCInSection7", "Ctrl-C at the key off with the fault present", "compliant-car.json", kCarQuestions,
     "and keep the failure present.", {}, EXIT_CTRL_C,
     JoinLines({{"RESULTS: **** Test 6.5 PASSED ****", "TEST: **** Test 7.1 (Continue to induce fault) ****"},
                CtrlCEnd(1)}),
     {"RESULTS: **** Test 7.1 PASSED ****"}, true},
    {"CtrlCInSection8", "Ctrl-C at the repair", "compliant-car.json", kCarQuestions, "Reconnect sensor", {},
     EXIT_CTRL_C,
     JoinLines({{"RESULTS: **** Test 7.5 PASSED ****",
                 "TEST: **** Test 8.1 (Repair Fault and Complete One Drive Cycle, MIL Illuminated) ****",
                 "PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU (Press Enter to "
                 "continue):  y"},
                CtrlCEnd(1)}),
     {"PROMPT: Reconnect sensor (Press Enter to continue):  y"}, true},
    {"CtrlCInSection9", "Ctrl-C at the repair of the permanent-code drive cycle", "compliant-car.json",
     kCarQuestions, "Connect sensor.", {}, EXIT_CTRL_C,
     JoinLines({{"RESULTS: **** Test 9.11 PASSED ****", "TEST: **** Test 9.12 (Repair Circuit Fault) ****"},
                CtrlCEnd(1)}),
     {"RESULTS: **** Test 9.12 PASSED ****"}, true},
};

INSTANTIATE_TEST_SUITE_P(Runs, StaticRunFlowTest, ::testing::ValuesIn(kStaticRuns),
                         [](const ::testing::TestParamInfo<StaticRunCase> &info) { return info.param.id; });

}  // namespace
