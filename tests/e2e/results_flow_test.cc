// results_flow_test.cc - the results files of real runs, and runs without a person, in-process on the virtual clock
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/run.h"
#include "log/log.h"
#include "log/operator.h"
#include "log/version.h"
#include "obd/protocol.h"
#include "results/beside.h"
#include "results/results.h"
#include "results/writers.h"
#include "sequences/sections.h"
#include "sim/control_file.h"
#include "tests/report/report_cases.h"
#include "tests/support/demo_run.h"
#include "tests/support/results_check.h"
#include "tests/support/sim_kavel_test.h"
#include "tests/support/system.h"

namespace {

using nlohmann::json;

// A section 5 whose first step finds the protocol and whose second fails
// with two FAILURE lines, the operator going on.
int FailingSection() {
    gTestSubsection = 1;
    Log(LOG_TEST_BEGIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", "(Stand-in: Determine Protocol)");
    if (DetermineProtocol() != PASS) return FAIL;
    Log(LOG_TEST_PASSED, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", "");
    gTestSubsection = 2;
    Log(LOG_TEST_BEGIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", "(Stand-in: two findings)");
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  first <finding> & \"quoted\"\n", 0x7E8);
    Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "a warning\n");
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "second finding\n");
    Log(LOG_TEST_FAILED, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO_ALL_COMMENT, "%s", "");
    return FAIL;
}

// Puts `first` at the head of the static chain for as long as it lives.
class StandInSection {
  public:
    explicit StandInSection(int (*first)()) { gStaticSections[0] = first; }
    ~StandInSection() { gStaticSections[0] = TestSection5; }
    StandInSection(const StandInSection &) = delete;
    StandInSection &operator=(const StandInSection &) = delete;
};

class ResultsFlowTest : public SimKavelTest {
  protected:
    ~ResultsFlowTest() override { ClearOperatorRules(); }
    // The log `name` and its results: valid, faithful to the log, `exitCode`.
    json Results(const std::string &name, int exitCode) {
        const std::string json = kavel.File(ResultsPathFor(name, ".json"));
        EXPECT_EQ(ResultsProblems(kavel.File(name), json, exitCode), "") << name;
        return json::parse(json, nullptr, false);
    }
    // The results kavel-report makes of the same log, with kavel's exit code.
    std::string FromTheLog(const std::string &name, int exitCode) {
        LogResults r;
        std::string error;
        EXPECT_TRUE(ReadKavelLog(kavel.File(name), &r, &error)) << error;
        r.ExitCode = exitCode;
        r.ExitCodeFromLog = false;
        return ResultsJsonText(r, ResultsWriter{"kavel", KAVEL_VERSION, KavelBuildId()});
    }
    // A rule file in the run's folder.
    std::string Rules(const json &rules) {
        const std::string path = kavel.Folder() + "/rules.json";
        std::ofstream(path) << json{{"rules", rules}}.dump(2);
        return path;
    }
};

// The vehicle report's results: the device, the answers, the protocol and
// ECUs, every step; made by the same reader kavel-report uses.
TEST_F(ResultsFlowTest, TheVehicleReportsResults) {
    Vehicle("compliant-car.json");
    for (const DialogueStep &step : ReportRun({.year = 2022, .ecus = 2})) kavel.console.Answer(step.answer);
    EXPECT_EQ(kavel.Run(), 0);
    const json j = Results("Vehicle Report.log", -1);  // the menu came back: no exit code of its own
    EXPECT_EQ(j["written_by"]["program"], "kavel");
    EXPECT_EQ(j["tool"]["version"], KAVEL_VERSION);
    EXPECT_EQ(j["device"]["name"], "kavel SIMULATED VEHICLE (in-process)");
    EXPECT_EQ(j["device"]["firmware_version"], "kavel-sim 1.0 SIMULATED VEHICLE");
    EXPECT_EQ(j["answers"]["model_year"], 2022);
    EXPECT_EQ(j["answers"]["compliance"], "US OBD II");
    EXPECT_EQ(j["protocol"], "500K ISO15765 11 Bit");
    ASSERT_EQ(j["ecus"].size(), 2u);
    EXPECT_EQ(j["ecus"][0]["id"], "7E8");
    EXPECT_GT(j["ecus"][0]["traced_answers"].get<int>(), 0);
    ASSERT_EQ(j["steps"].size(), 8u);
    EXPECT_EQ(j["steps"][1]["title"], "Vehicle Report: Read VIN");
    EXPECT_EQ(j["verdict"], "NONE");
    EXPECT_EQ(j["ended_by"], "report");
    // One description of a log: kavel's own file is the reader's, byte for byte.
    EXPECT_EQ(kavel.File("Vehicle Report.json"), FromTheLog("Vehicle Report.log", -1));
}

// A failed static section: its results and JUnit hold its FAILURE lines, the
// step's verdict and the run's, with the exit code.
TEST_F(ResultsFlowTest, AFailedStaticSection) {
    StandInSection section(FailingSection);
    Vehicle("compliant-car.json");
    kavel.Answers({"1", "2022", "Ford", "F-150", "2", "2", "1", "1", "1", "1", "n", "Jo", "y", "n", ""});
    EXPECT_EQ(kavel.Run(), FAIL);
    const std::string log = "2022-Ford-F-150-1.log";
    const json j = Results(log, FAIL);
    EXPECT_EQ(kavel.File("2022-Ford-F-150-1.json"), FromTheLog(log, FAIL));
    ASSERT_EQ(j["steps"].size(), 2u);
    EXPECT_EQ(j["steps"][0]["verdict"], "PASSED");
    const json &failed = j["steps"][1];
    EXPECT_EQ(failed["number"], "5.2");
    EXPECT_EQ(failed["verdict"], "FAILED");
    ASSERT_EQ(failed["lines"].size(), 3u);
    EXPECT_EQ(failed["lines"][0]["text"], "ECU 7E8  first <finding> & \"quoted\"");
    EXPECT_EQ(failed["lines"][1]["category"], "WARNING");
    EXPECT_EQ(j["runs"][0]["verdict"], "FAILED");
    EXPECT_EQ(j["verdict"], "FAILED");
    EXPECT_EQ(j["answers"]["contact"], "Jo");

    LogResults r;
    std::string error;
    ASSERT_TRUE(ReadKavelLog(kavel.File(log), &r, &error));
    const std::string junit = ResultsJunitText(r);
    EXPECT_NE(junit.find("<testsuites name=\"kavel\" tests=\"3\" failures=\"2\" errors=\"0\""), std::string::npos)
        << junit;  // the two steps and the run's verdict; the failed step and the failed run
    EXPECT_NE(junit.find("name=\"Test 5.2 (Stand-in: two findings)\""), std::string::npos);
    EXPECT_NE(junit.find("<failure message=\"Test 5.2 FAILED: 2 FAILURE line(s)\">"), std::string::npos);
    EXPECT_NE(junit.find("FAILURE: ECU 7E8  first &lt;finding&gt; &amp; &quot;quoted&quot;"), std::string::npos);
    EXPECT_NE(junit.find("FAILURE: second finding"), std::string::npos);
    EXPECT_NE(junit.find("<property name=\"exit_code\" value=\"2\"/>"), std::string::npos);
}

// Ctrl-C in the middle of a step: the results are complete up to it, with 32.
TEST_F(ResultsFlowTest, ACtrlCdRun) {
    StandInSection section(FailingSection);
    Vehicle("compliant-car.json");
    kavel.Answers({"1", "2022", "Ford", "F-150", "2", "2", "1", "1", "1", "1", "n", "Jo"});
    kavel.console.WhenDone(CtrlHandler);  // at the continue question of Test 5.2
    EXPECT_EQ(kavel.Run(), 32);
    const json j = Results("2022-Ford-F-150-1.log", 32);
    EXPECT_EQ(j["ended_by"], "Ctrl-C");
    EXPECT_EQ(j["verdict"], "INCOMPLETE");
    EXPECT_EQ(j["steps"][1]["verdict"], "FAILED");
    EXPECT_EQ(j["other_lines"][0]["text"], "Ctrl-C :: terminating application");
}

// A run without a person: every answer from the rules, none from the
// console; the rule's command runs before its answer (the simulator's own
// command turns the key, and the vehicle follows).
TEST_F(ResultsFlowTest, AReportWithoutAPerson) {
    Vehicle("compliant-car.json");
    const std::string control = kavel.Folder() + "/sim-control";
    ScopedEnv env("KAVEL_SIM_CONTROL", control.c_str());
    const std::string rules = Rules(json::array({
        {{"question", "Q02"}, {"answers", {"3", "E"}}},
        {{"question", "Q03"}, {"answer", "2022"}},
        {{"question", "Q06"}, {"answer", "2"}},
        {{"question", "Q07"}, {"answer", "2"}},
        {{"question", "Q08"}, {"answer", "1"}},
        {{"question", "Q09"}, {"answer", "1"}},
        {{"question", "Q10"}, {"answer", "1"}},
        {{"question", "Q11"}, {"answer", "1"}},
        {{"question", "Q13"}, {"answer", "n"}},
        {{"starts", "Turn key ON"}, {"run", {KAVEL_SIM_COMMAND, "ignition", "on"}}},
        {{"prompt", "Pending DTCs have been cleared"}},
        {{"prompt", "Turn key OFF."}, {"run", {KAVEL_SIM_COMMAND, "ignition", "off"}}, {"answer", "done"}},
    }));
    std::string error;
    ASSERT_TRUE(LoadOperatorRules(rules.c_str(), &error)) << error;
    EXPECT_EQ(kavel.Run(), 0);
    EXPECT_EQ(kavel.console.AnswersLeft(), 0u);
    const json j = Results("Vehicle Report.log", -1);
    EXPECT_EQ(j["steps"].size(), 8u);
    EXPECT_EQ(j["prompts"].back()["text"], "Turn key OFF.");
    EXPECT_EQ(j["prompts"].back()["answer"], "done");
    SimControlSettings settings;
    ASSERT_TRUE(SimReadControlFile(control, &settings, &error)) << error;
    EXPECT_EQ(settings.Ignition, 0);  // the last action the rules took
    EXPECT_NE(kavel.console.Screen().find("kavel: operator rule runs: " + std::string(KAVEL_SIM_COMMAND) +
                                          " ignition off"),
              std::string::npos);
}

// How an unattended run fails: the prompt named in the log and on the
// screen, an exit code of its own, the results with it.
TEST_F(ResultsFlowTest, AnUnattendedRunThatCannotGoOn) {
    // Columns: the rules after the answers to the menu and Q03; the exit
    // code; the start of the FAILURE line.
    const struct {
        json rules;
        int exitCode;
        const char *failure;
    } kCases[] = {
        {json::array(), 5, "No operator rule answers the prompt: \"(Q04) Enter make of vehicle (e.g. Dodge,"},
        {json::array({{{"question", "Q04"}, {"answer", "Bad/Make"}}}), 5,
         "The operator rule's answer was not accepted: \"(Q04) Enter make of vehicle"},
        {json::array({{{"question", "Q04"}, {"run", {"false"}}}}), 6,
         "The operator rule's command failed (exit code 1) at the prompt: \"(Q04)"},
        {json::array({{{"question", "Q04"}, {"run", {"/nonexistent/kavel-action"}}}}), 6,
         "The operator rule's command failed (not run, code -1) at the prompt: \"(Q04)"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.rules.dump());
        ResetEngineGlobals();
        KavelRun run;
        SimLibrary::AddDevice(run.home);
        Vehicle("compliant-car.json");
        json rules = c.rules;
        rules.push_back({{"question", "Q02"}, {"answer", "1"}});
        rules.push_back({{"question", "Q03"}, {"answer", "2022"}});
        const std::string path = run.Folder() + "/rules.json";
        std::ofstream(path) << json{{"rules", rules}}.dump();
        std::string error;
        ASSERT_TRUE(LoadOperatorRules(path.c_str(), &error)) << error;
        EXPECT_EQ(run.Run(), c.exitCode);
        ClearOperatorRules();
        EXPECT_NE(run.console.Screen().find(std::string("FAILURE: ") + c.failure), std::string::npos)
            << run.console.Screen();
        const std::vector<std::string> logs = WithoutResults(run.Files());
        std::vector<std::string> kept;
        for (const std::string &f : logs)
            if (f.find("-unfinished.log") != std::string::npos) kept.push_back(f);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(ResultsProblems(run.File(kept[0]), run.File(ResultsPathFor(kept[0], ".json")), c.exitCode), "");
    }
}

// Rule files that are wrong are refused before anything runs, with the reason.
TEST_F(ResultsFlowTest, RuleFilesThatAreWrong) {
    // Columns: the file's text; the start of the reason.
    const struct {
        const char *text;
        const char *why;
    } kCases[] = {
        {"not json", "not JSON"},
        {"[]", "the file is an object with a list \"rules\""},
        {"{\"rules\": [], \"extra\": 1}", "unknown key \"extra\""},
        {"{\"rules\": [{\"answer\": \"y\"}]}", "rule 1: needs exactly one of"},
        {"{\"rules\": [{\"question\": \"Q3\"}]}", "rule 1: \"question\" is a question number"},
        {"{\"rules\": [{\"prompt\": \"x\", \"starts\": \"y\"}]}", "rule 1: needs exactly one of"},
        {"{\"rules\": [{\"prompt\": \"x\", \"anwser\": \"y\"}]}", "rule 1: unknown key \"anwser\""},
        {"{\"rules\": [{\"prompt\": \"x\", \"run\": \"kavel-sim key off\"}]}", "rule 1: \"run\" must be a list"},
        {"{\"rules\": [{\"prompt\": \"x\", \"run\": []}]}", "rule 1: \"run\" must be a list"},
        {"{\"rules\": [{\"prompt\": \"x\", \"answer\": \"a\\nb\"}]}", "rule 1: an answer is one line"},
        {"{\"rules\": [{\"prompt\": \"x\"}, {\"prompt\": 3}]}", "rule 2: \"prompt\" must be a text"},
    };
    for (const auto &c : kCases) {
        const std::string path = kavel.Folder() + "/bad.json";
        std::ofstream(path) << c.text;
        std::string error;
        EXPECT_FALSE(LoadOperatorRules(path.c_str(), &error)) << c.text;
        EXPECT_EQ(error.rfind(c.why, 0), 0u) << c.text << ": " << error;
        EXPECT_FALSE(OperatorRulesActive());
    }
    std::string error;
    EXPECT_FALSE(LoadOperatorRules((kavel.Folder() + "/missing.json").c_str(), &error));
    EXPECT_EQ(error.rfind("cannot read ", 0), 0u);
}

// `make demo`'s rules carry the compliant car through the whole static test
// (the permanent-code drive cycle included) and the dynamic test with nobody
// there: every step passes, and the only FAILURE is the one of the section
// this version does not have yet.
TEST_F(ResultsFlowTest, TheDemoRunsUnattendedToItsVerdict) {
    Vehicle("compliant-car.json");
    const std::string control = kavel.Folder() + "/sim-control";
    ScopedEnv env("KAVEL_SIM_CONTROL", control.c_str());
    const std::string sim = KAVEL_SIM_COMMAND;
    const std::string path = std::string(getenv("PATH") ? getenv("PATH") : "");
    ScopedEnv withSim("PATH", (sim.substr(0, sim.rfind('/')) + ":" + path).c_str());  // the rules name kavel-sim
    this->sim.FollowControlFile();  // the key turned and the engine started by the rules' kavel-sim
    std::string error;
    ASSERT_TRUE(LoadOperatorRules(KAVEL_DEMO_RULES, &error)) << error;
    const int code = kavel.Run();
    EXPECT_EQ(code, PASS) << kavel.console.Screen();
    EXPECT_EQ(kavel.console.AnswersLeft(), 0u);
    EXPECT_EQ(kavel.console.Screen().find("No operator rule"), std::string::npos);
    EXPECT_EQ(kavel.console.Screen().find("operator rule's"), std::string::npos);
    // The static log, and the dynamic run's, named after the VIN.
    std::vector<std::string> logs;
    for (const std::string &f : WithoutResults(kavel.Files()))
        if (f.rfind("sim-control", 0) != 0) logs.push_back(f);  // the simulator's control and status files
    EXPECT_EQ(logs, (std::vector<std::string>{DEMO_DYNAMIC_LOG, DEMO_STATIC_LOG}));
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(RunOutline(kavel.Lines(DEMO_STATIC_LOG)), DemoStaticOutline());
    EXPECT_EQ(RunOutline(kavel.Lines(DEMO_DYNAMIC_LOG)), DemoDynamicOutline());
    EXPECT_EQ(DemoStatisticsProblems(kavel.Lines(DEMO_STATIC_LOG), 0, 1), "");
    EXPECT_EQ(DemoStatisticsProblems(kavel.Lines(DEMO_DYNAMIC_LOG), 0, 2), "");
    EXPECT_EQ(Results(DEMO_STATIC_LOG, -1)["ended_by"], "continued to the dynamic tests");  // no exit code: kavel went on
    const json j = Results(DEMO_DYNAMIC_LOG, code);
    EXPECT_EQ(j["ended_by"], "verdict");
    EXPECT_FALSE(j["runs"].empty());
}

}  // namespace
