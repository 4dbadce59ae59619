// section11_flow_test.cc - the ways section 11 fails or stays incomplete, in whole dynamic runs in-process
//
// Each case is one program run of the dynamic tests on a variant of the
// compliant car, the operator doing what the instructions say: section 10
// passes, and what section 11 finds, with its verdicts and the run's exit
// code, is compared line for line in the outline of its log.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "log/log.h"
#include "passthru/j2534.h"
#include "sim/sim_control.h"
#include "tests/report/report_cases.h"
#include "tests/sequences/fault_life.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/sim_kavel_test.h"
#include "tests/support/sim_timeline.h"

namespace {

const char kVinLog[] = "1KAVLSM25NC000042.log";
constexpr uint32_t GIVE_UP_MS = 20 * 60 * 1000;  // the operator gives up on the readiness monitor after 20 minutes

class Section11FlowTest;

// Columns: what the case shows; the car; what the test sets up besides the
// operator (keys, the car's faults as the run goes on); the operator's
// answers after section 10's (at section 11's prompts, then the statistics'
// comment); the run's exit code; the outline of section 11 (Section11Outline);
// further lines the log holds in this order.
struct Section11Case {
    const char *name;
    CarVariant car;
    void (*setUp)(Section11FlowTest &test);
    Lines answers;
    int code;
    Lines outline;
    Lines lines;
};
void PrintTo(const Section11Case &c, std::ostream *os) { *os << c.name; }

class Section11FlowTest : public SimKavelTest, public ::testing::WithParamInterface<Section11Case> {
  public:
    // Once the readiness monitor's screen is up, the operator waits
    // GIVE_UP_MS, then presses `key`.
    void GiveUpWith(int key) { kavel.console.KeyWhenShown(IM_MONITOR_SCREEN, GIVE_UP_MS, key); }
    // `change` runs before each message kavel writes while Test S.N is on.
    void During(int section, int subsection, std::function<void(const PASSTHRU_MSG &)> change) {
        timeline_ = std::make_unique<SimTimeline>([=](const PASSTHRU_MSG &msg) {
            if (gTestSection == section && gTestSubsection == subsection) change(msg);
        });
    }
    // At the prompt that holds `prompt`, before the operator's own actions,
    // the car becomes `car` (the life it had is forgotten).
    void CarBecomesAt(const std::string &prompt, const std::string &car) {
        kavel.console.OnPrompt(prompt, [this, car] { VehicleText(car); });
    }

  protected:
    std::unique_ptr<SimTimeline> timeline_;
};

// The car as its file gives it, with its in-use counters all zero.
std::string CarWithoutCounters() {
    nlohmann::json car = nlohmann::json::parse(CarJson(CAR_COMPLIANT));
    for (auto &counter : car["ecus"][0]["ipt"]) counter = 0;
    return car.dump();
}

// The ISO 15765 message's service byte (after the four identifier bytes).
int Service(const PASSTHRU_MSG &msg) { return msg.DataSize > 4 ? msg.Data[4] : -1; }

// The continue question of a failed step, answered.
const std::string kGoOn = ContinueAnswered("y");
// Test 11.1's continue question after errors that may spoil Test 11.2.
const Lines kErrorsBefore11_2 = {"PROMPT: Errors detected that may cause the next test,",
                                 "Test 11.2 (Complete Drive Cycle and Clear IM Readiness Bits),",
                                 "to fail even when the test exits normally.",
                                 "Failure(s) detected.  Do you wish to continue?   (Enter Yes, No, All yes, or "
                                 "Comment):  y"};

// A failed step's verdict, and the operator going on.
Lines FailedGoingOn(const std::string &number) { return {"RESULTS: **** Test " + number + " FAILED ****", kGoOn}; }
// What Test 11.5 and 11.8 find with the EVAP monitor incomplete.
const char kEvapNotReady[] =
    "FAILURE: ECU 7E8  Supported monitors (SUP = 1 (YES)) must be complete (RDY = 0 (YES)) after I/M drive cycle";

// The outline's pieces.
const Lines k11_1 = PassedOutline11("11.1", "11.1");
const Lines k11_2Asked = {"TEST: **** Test 11.2 (Manufacture Specific Drive Cycle) ****", "PROMPT: ",
                          "PROMPT: Would you like to use the Kavel software as a monitor to view"};
const Lines k11_2Passed = PassedOutline11("11.2", "11.2");
const Lines k11_3To11_6 = PassedOutline11("11.3", "11.6");
const Lines k11_7 = {PassedOutline11("11.7", "11.7").front()};
const Lines k11_8To11_11 = PassedOutline11("11.8", "11.11");
const Lines k11_12 = {PassedOutline11("11.12", "11.12").front()};
const Lines kFailed = {"RESULTS: **** Kavel-3 Dynamic Test FAILED ****"};

// What Test 11.12 finds when the clear of Test 11.11 took the counters with the codes.
Lines CountersGone() {
    Lines lines = {"FAILURE: ECU 7E8  IGNCNTR different from value in test 11.5",
                   "FAILURE: ECU 7E8  OBDCOND different from value in test 11.5"};
    // CATCOMP1, CATCOND1, O2SCOMP1, O2SCOND1, EVAPCOMP, EVAPCOND, SO2SCOMP1,
    // SO2SCOND1, AFRICOMP1, AFRICOND1 were counting.
    for (int k = 0; k < 10; k++) lines.push_back("FAILURE: ECU 7E8  An OBD counter which was non-zero in test 11.5 is now zero");
    return lines;
}

const Section11Case kCases[] = {
    // The EVAP monitor never runs: the readiness monitor waits for it until
    // the operator leaves it with ESC, which leaves the test to be resumed.
    {"MonitorNeverCompletesAndTheOperatorLeaves", CAR_EVAP_NEVER,
     [](Section11FlowTest &t) { t.GiveUpWith(KEY_ESC); }, {"y", ""}, INCOMPLETE,
     JoinLines({k11_1, k11_2Asked,
                {"RESULTS: **** Test 11.2 INCOMPLETE ****", "RESULTS: **** Kavel-3 Dynamic Test INCOMPLETE ****"}}),
     {"INFORMATION: Test 11 aborted by user", "INFORMATION: On exit from Test 11.2 the following were the conditions:",
      "INFORMATION: ECU ID: 7E8    Status:     ", "INFORMATION: Evaporative Emissions      Incomplete",
      "INFORMATION: EVAP                       60   110    60   111 ",
      "RESULTS: **** Test terminated by user, view 1KAVLSM25NC000042.log file ****"}},
    // ... or fails the test with F: the section goes on, and finds EVAP
    // incomplete with its numerator where Test 10.10 left it.
    {"MonitorNeverCompletesAndTheOperatorFailsIt", CAR_EVAP_NEVER, [](Section11FlowTest &t) { t.GiveUpWith('F'); },
     {"y", "y", "", "", "y", "y", "y", "", "y"}, FAIL,
     JoinLines({k11_1, k11_2Asked, {"FAILURE: Test 11 failed by user"}, FailedGoingOn("11.2"),
                {k11_3To11_6.begin(), k11_3To11_6.end() - 3}, {kEvapNotReady}, FailedGoingOn("11.5"),
                {k11_3To11_6.end() - 2, k11_3To11_6.end()}, k11_7,
                {"FAILURE: ECU 7E8  EVAPCOMP unchanged since Test 10.10",
                 "FAILURE: ECU 7E8  INF $14 should not return a value of $FFFF after evap monitor runs"},
                FailedGoingOn("11.7"), {k11_8To11_11.front(), kEvapNotReady}, FailedGoingOn("11.8"),
                {k11_8To11_11.begin() + 2, k11_8To11_11.end()}, k11_12, {"RESULTS: **** Test 11.12 PASSED ****"},
                kFailed}),
     {"FAILURE: Test 11 failed by user", "INFORMATION: On exit from Test 11.2 the following were the conditions:",
      "INFORMATION: Evaporative Emissions      Incomplete"}},
    // The ECM's code clear takes its in-use counters too: Test 11.12 finds
    // them changed since Test 11.7 (its texts say 11.5).
    {"TheClearChangesTheCounters", CAR_COMPLIANT,
     [](Section11FlowTest &t) {
         t.During(11, 11, [](const PASSTHRU_MSG &msg) {
             if (Service(msg) != 0x04) return;
             std::string error;
             ASSERT_TRUE(LoadSimVehicleJson(CarWithoutCounters(), &error)) << error;
         });
     },
     {"", "", "", "y", ""}, FAIL,
     JoinLines({k11_1, k11_2Passed, k11_3To11_6, k11_7, {"RESULTS: **** Test 11.7 PASSED ****"}, k11_8To11_11, k11_12,
                CountersGone(), FailedGoingOn("11.12"), kFailed}),
     {"TEST: **** Test 11.12 (Verify Vehicle Information (Service $09), Engine Off) ****", "INFORMATION: OBDCOND   = 0"}},
    // The ECM forgets its counters while the key is off for Test 11.3 (they
    // are back at Test 10.10's): nothing has advanced since then.
    {"TheCountersAreBackAtTest10_10", CAR_COMPLIANT,
     [](Section11FlowTest &t) { t.CarBecomesAt("Pull over to a safe spot", CarJson(CAR_COMPLIANT)); },
     {"", "", "y", "", ""}, FAIL,
     JoinLines({k11_1, k11_2Passed, k11_3To11_6, k11_7,
                {"FAILURE: ECU 7E8  IGNCNTR incremented less than 1 since Test 10.10",
                 "FAILURE: ECU 7E8  OBDCOND incremented less than 1 since Test 10.10",
                 "FAILURE: ECU 7E8  Bank 1 of the CAT monitor has not changed since Test 10.10",
                 "FAILURE: ECU 7E8  Bank 1 of the O2 monitor has not changed since Test 10.10",
                 "FAILURE: ECU 7E8  Bank 1 of the SO2 monitor has not changed since Test 10.10",
                 "FAILURE: ECU 7E8  Bank 1 of the AFRI monitor has not changed since Test 10.10",
                 "FAILURE: ECU 7E8  EVAPCOMP unchanged since Test 10.10",
                 "FAILURE: ECU 7E8  EVAPCOND unchanged since Test 10.10"},
                FailedGoingOn("11.7"), k11_8To11_11, k11_12, {"RESULTS: **** Test 11.12 PASSED ****"}, kFailed}),
     {"TEST: **** Test 11.7 (Verify Vehicle Information (Sevice $09), Engine Off) ****", "INFORMATION: OBDCOND   = 120"}},
    // Counters for a monitor the ECM does not have: Test 11.1 reports them
    // (as it must even without its messages) and warns that Test 11.2 may
    // fail; Test 11.7 reports them again.
    {"CountersOfAMonitorTheEcuDoesNotHave", CAR_AIR_COUNTERS, nullptr, {"y", "", "", "y", "", ""}, FAIL,
     JoinLines({{k11_1.front(), "FAILURE: ECU 7E8  AIRCOMP and AIRCOND not supported, must be zero",
                 "RESULTS: **** Test 11.1 FAILED ****", kErrorsBefore11_2.front()},
                k11_2Passed, k11_3To11_6, k11_7, {"FAILURE: ECU 7E8  AIRCOMP and AIRCOND not supported, must be zero"},
                FailedGoingOn("11.7"), k11_8To11_11, k11_12, {"RESULTS: **** Test 11.12 PASSED ****"}, kFailed}),
     JoinLines({{"RESULTS: **** Test 11.1 FAILED ****", ""}, kErrorsBefore11_2})},
    // The link is gone at Test 11.1 and the channel cannot be connected
    // again: the section ends at once.
    {"TheChannelCannotBeConnectedAgain", CAR_COMPLIANT,
     [](Section11FlowTest &t) {
         auto done = std::make_shared<bool>(false);  // once, at the link check's request
         t.During(11, 1, [done](const PASSTHRU_MSG &) {
             if (*done) return;
             *done = true;
             SimInjectError(SIM_READ_MSGS, 0, ERR_FAILED, SIM_FAIL_ALWAYS);
             SimInjectError(SIM_CONNECT, 0, ERR_FAILED, 1);
         });
     },
     {""}, FAIL,
     {k11_1.front(), "FAILURE: Incorrect number of responses to SID $01 PID $00 request (0 responses, 2 expected)!",
      "FAILURE: Connect Protocol unsuccessful", "RESULTS: **** Test 11.1 FAILED ****", kFailed.front()},
     {"RESULTS: **** Failures detected, view 1KAVLSM25NC000042.log file ****"}},
};

TEST_P(Section11FlowTest, EndsAsItMust) {
    const Section11Case &c = GetParam();
    VehicleText(CarJson(c.car));
    kavel.Answers(JoinLines({kDynamicQuestions, kSection10Answers, c.answers}));
    if (c.setUp) c.setUp(*this);
    OperateDynamic(kavel.console);
    EXPECT_EQ(kavel.Run(), c.code);
    timeline_.reset();
    SimClearInjectedErrors();
    EXPECT_EQ(kavel.console.AnswersLeft(), 0u);
    const Lines log = WithoutTrace(kavel.Lines(kVinLog));
    for (int n = 1; n <= 14; n++)
        EXPECT_NE(std::find(log.begin(), log.end(), "RESULTS: **** Test 10." + std::to_string(n) + " PASSED ****"),
                  log.end())
            << n;
    EXPECT_EQ(Section11Outline(log), c.outline);
    EXPECT_EQ(MissingInOrder(log, c.lines), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, Section11FlowTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Section11Case> &info) { return info.param.name; });

}  // namespace
