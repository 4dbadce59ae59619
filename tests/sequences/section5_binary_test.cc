// section5_binary_test.cc - section 5 as the operator runs it: the real binary on the installed simulator
//
// One whole static run per protocol class, in real time: the waits the
// tests mandate (the determinations, the response windows of every request,
// the 15 s idle wait, the 30 s burst, the pause before section 6) make each
// run take minutes, so CTest gives these tests a longer time-out of their
// own and runs them side by side. The faulty car shows a Yes and a No to the
// continue question. Everything else about section 5 is tested in-process on
// the virtual clock (section5_flow_test.cc).
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "session/ending.h"
#include "log/log.h"
#include "tests/sequences/section5_cases.h"
#include "tests/support/installed_sim.h"
#include "tests/support/pty_kavel.h"

namespace {

// The longest wait for the next prompt: Tests 5.16 to 5.21 on the K-line
// (the reverse-order step alone asks 247 PIDs) and the pause before section 6.
constexpr int PROMPT_SECONDS = 400;
constexpr int END_SECONDS = 60;  // from the last answer to the program's end
constexpr const char *CTRL_C = "FAILURE: Ctrl-C :: terminating application";

// Types each answer once its prompt is on the screen, starting the engine
// first where the script says so; false (with a message) when a prompt does
// not come.
::testing::AssertionResult Converse(PtyKavel &kavel, InstalledSim &sim, const OperatorScript &script) {
    for (const OperatorStep &step : script) {
        for (const char *text : {step.marker, step.prompt})
            if (text && !kavel.Expect(text, PROMPT_SECONDS))
                return ::testing::AssertionFailure() << "no prompt \"" << text << "\"\n" << kavel.Screen();
        if (step.startEngine && !sim.Command({"engine", "start"}))
            return ::testing::AssertionFailure() << "kavel-sim engine start failed";
        kavel.Send(step.answer + "\n");
    }
    return ::testing::AssertionSuccess();
}

// The whole seconds of each idle countdown update on the screen, in order.
std::vector<int> IdleCountdown(const std::string &screen) {
    std::vector<int> seconds;
    static const std::regex update("Idle Time Remaining = ([0-9]+) sec  \r");
    for (auto it = std::sregex_iterator(screen.begin(), screen.end(), update); it != std::sregex_iterator(); ++it)
        seconds.push_back(std::stoi((*it)[1].str()));
    return seconds;
}

class Section5BinaryTest : public ::testing::TestWithParam<Section5Sample> {};

TEST_P(Section5BinaryTest, TheWholeSection) {
    const Section5Sample &c = GetParam();
    InstalledSim sim;
    ASSERT_TRUE(sim.installed);
    PtyKavel kavel(sim.home.Path(), sim.Environment(std::string(KAVEL_SIM_VEHICLES) + "/" + c.file));
    // Section 6 follows (its own tests run it): the operator presses Ctrl-C
    // at its first instruction, and the run ends with its statistics.
    OperatorScript script = StaticRunScript(c.answers, CompliantSection(false));
    script.pop_back();  // no comment is asked after Ctrl-C
    ASSERT_TRUE(Converse(kavel, sim, script));
    ASSERT_TRUE(kavel.Expect(SECTION6_FIRST_PROMPT, PROMPT_SECONDS)) << kavel.Screen();
    kavel.Send("\x03");
    EXPECT_EQ(kavel.Wait(END_SECONDS), EXIT_CTRL_C);

    const Lines log = FileLines(kavel.File(StaticLogName(c.answers)));
    EXPECT_EQ(StepLines(log), Section5Verdicts());
    Lines findings = c.warnings;
    findings.push_back(CTRL_C);
    EXPECT_EQ(Findings(log), findings);
    EXPECT_EQ(MissingInOrder(log, {"INFORMATION: Device = kavel SIMULATED VEHICLE (not a real vehicle)",
                                   "RESULTS: **** Test 5.21 PASSED ****", "TEST: **** Test 6.1 (Induce Fault) ****",
                                   CTRL_C, "RESULTS: Total number of FAILURES = 1."}),
              "");

    // The idle countdown: from 15 down to 1, a second at a time (or fewer
    // updates on a slow machine).
    const std::vector<int> idle = IdleCountdown(kavel.Screen());
    ASSERT_FALSE(idle.empty());
    EXPECT_EQ(idle.front(), 15);
    EXPECT_EQ(idle.back(), 1);
    for (size_t i = 1; i < idle.size(); i++) EXPECT_LT(idle[i], idle[i - 1]);
    // The burst's figures: its countdown on the screen, and every request answered.
    EXPECT_NE(kavel.Screen().find("INFORMATION:  Burst Time Remaining = 30 sec  Requests = 0  Responses = 0  \r"),
              std::string::npos);
    static const std::regex result(
        "INFORMATION: Burst test result: Total Number of Requests = [1-9][0-9]*,  Total Number of Errors = 0,  "
        "Error Percentage = 0\\.00%");
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string &l) { return std::regex_match(l, result); }));
    EXPECT_EQ(kavel.Files(), WithResults({StaticLogName(c.answers)}));
}

INSTANTIATE_TEST_SUITE_P(Samples, Section5BinaryTest, ::testing::ValuesIn(kSection5Samples),
                         [](const ::testing::TestParamInfo<Section5Sample> &info) { return info.param.protocol; });

// The faulty car: Yes after the freeze-frame step goes on, No after the
// service $05 step ends the section and the static run.
TEST(Section5Binary, YesGoesOnAndNoEndsTheSection) {
    InstalledSim sim;
    ASSERT_TRUE(sim.installed);
    const std::string vehicle = sim.home.Path() + "/faulty-car.json";
    FILE *f = fopen(vehicle.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(FaultyCarJson().c_str(), f);
    fclose(f);
    PtyKavel kavel(sim.home.Path(), sim.Environment(vehicle));
    const ReportAnswers &answers = kSection5Samples[0].answers;
    const OperatorScript section =
        Then(MilBulbCheck(), {StartEngine(), Continue("y"), Continue("n"), NoDynamicTests()});
    ASSERT_TRUE(Converse(kavel, sim, StaticRunScript(answers, section)));
    EXPECT_EQ(kavel.Wait(END_SECONDS), FAIL);
    const Lines log = FileLines(kavel.File(StaticLogName(answers)));
    EXPECT_EQ(StepLines(log), Section5Verdicts({11, 13}, 13));
    Lines findings = kFaultyCar511;
    findings.insert(findings.end(), kFaultyCar513.begin(), kFaultyCar513.end());
    EXPECT_EQ(Findings(log), findings);
    EXPECT_EQ(MissingInOrder(log, {"RESULTS: **** Test 5.13 FAILED ****",
                                   "PROMPT: Failure(s) detected.  Do you wish to continue?   (Enter Yes, No, All yes, "
                                   "or Comment):  n",
                                   STATIC_FAILED}),
              "");
}

}  // namespace
