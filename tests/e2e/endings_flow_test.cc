// endings_flow_test.cc - what a run's end reports: its own verdict, totals and statistics, in-process
//
// The static sections are not built yet (each one fails at once), so these
// runs put stand-ins into the static chain: sections that do what a section
// does (determine the protocol, read the identification, ask the operator)
// and pass. Everything around them is kavel's real flow on the simulated
// vehicle and the virtual clock: the questions, the logs, the verdict, the
// statistics and the closing steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run.h"
#include "log/log.h"
#include "obd/protocol.h"
#include "sequences/sections.h"
#include "sim/sim_control.h"
#include "tests/report/report_cases.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/kavel_run.h"
#include "tests/support/sim_binding.h"
#include "tests/support/sim_kavel_test.h"
#include "tests/support/sim_library.h"
#include "tests/support/system.h"
#include "verify/sid09/vin_calid_cvn.h"

namespace {

// A section that passes, as the step runner writes a step.
int PassingSection() {
    gTestSubsection = 1;
    Log(LOG_TEST_BEGIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", "(Stand-in step)");
    Log(LOG_TEST_PASSED, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", "");
    return PASS;
}
// A section 5 that finds the protocol and reads the identification.
int IdentifyingSection() {
    gTestSubsection = 1;
    Log(LOG_TEST_BEGIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", "(Stand-in: Determine Protocol)");
    if (DetermineProtocol() != PASS || ReadVin() != PASS || ReadCalids() != PASS || ReadCvns() != PASS) return FAIL;
    Log(LOG_TEST_PASSED, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", "");
    return PASS;
}
// A section 5 that waits for the operator.
int AskingSection() {
    gTestSubsection = 1;
    Log(LOG_TEST_BEGIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", "(Stand-in: Determine Protocol)");
    if (DetermineProtocol() != PASS) return FAIL;
    Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER, "Turn key OFF.\n");
    return PASS;
}

// Puts `first` and passing sections into the static chain for as long as it
// lives, then the real sections back.
class StandInSections {
  public:
    explicit StandInSections(int (*first)()) {
        gStaticSections[0] = first;
        for (int i = 1; i < STATIC_SECTION_COUNT; i++) gStaticSections[i] = PassingSection;
    }
    ~StandInSections() {
        int (*const real[STATIC_SECTION_COUNT])() = {TestSection5, TestSection6, TestSection7, TestSection8,
                                                     TestSection9};
        for (int i = 0; i < STATIC_SECTION_COUNT; i++) gStaticSections[i] = real[i];
    }
    StandInSections(const StandInSections &) = delete;
    StandInSections &operator=(const StandInSections &) = delete;
};

class EndingsFlowTest : public SimKavelTest {
  protected:
    void Answer(const Dialogue &dialogue) {
        for (const DialogueStep &step : dialogue) kavel.console.Answer(step.answer);
    }
    // The static run's questions after a first pass (Q06 and Q07 are kept), Q13 and Q12.
    static std::vector<std::string> StaticAgain() {
        return {"1", "2022", "Ford", "F-150", "1", "1", "1", "1", "n", "Jo"};
    }
    // The lines of `file` from the first one that starts with `from`.
    Lines From(const std::string &file, const std::string &from) {
        const Lines lines = kavel.Lines(file);
        for (size_t i = 0; i < lines.size(); i++)
            if (lines[i].rfind(from, 0) == 0) return Lines(lines.begin() + static_cast<long>(i), lines.end());
        return {};
    }
    static size_t Count(const Lines &lines, const std::string &start) {
        size_t n = 0;
        for (const std::string &l : lines) n += l.rfind(start, 0) == 0;
        return n;
    }
};

constexpr const char *CLOSING = "RESULTS: **** Failures detected, view ";

// A report that finds failures, then a static run whose own log has none:
// the static run passes, its totals count none, and no closing line says
// failures were detected. The report keeps its failures.
TEST_F(EndingsFlowTest, AReportsFailuresStayInTheReport) {
    StandInSections sections(IdentifyingSection);
    Vehicle(KAVEL_TEST_VEHICLES "/report-dtc-car.json");
    Answer(ReportQuestions({.year = 2022, .ecus = 2}));
    Answer(ReportPrompts(false));
    kavel.Answers(StaticAgain());
    kavel.Answers({"n", ""});  // no dynamic tests; no comment for the statistics
    EXPECT_EQ(kavel.Run(), PASS) << kavel.console.Screen();
    EXPECT_EQ(kavel.console.AnswersLeft(), 0u);
    EXPECT_EQ(kavel.Files(), WithResults({"2022-Ford-F-150-1.log", "Vehicle Report.log"}));

    const Lines report = kavel.Lines("Vehicle Report.log");
    EXPECT_EQ(MissingInOrder(report, {"FAILURE: ECU 7E8  SID $07 indicates DTC pending",
                                      "FAILURE: ECU 7E8  SID $03 indicates DTC stored"}),
              "");

    const Lines log = kavel.Lines("2022-Ford-F-150-1.log");
    EXPECT_EQ(Count(log, "FAILURE: "), 0u);
    EXPECT_EQ(Count(log, CLOSING), 0u);
    EXPECT_EQ(kavel.console.Screen().find(CLOSING, kavel.console.Screen().find("END OF VECHICLE REPORT")),
              std::string::npos);
    // The static run's own figures (its determination and reads), then its totals.
    EXPECT_EQ(MissingInOrder(log, {"RESULTS: **** All Kavel-3 Static Tests PASSED ****",
                                   "PROMPT: Would you like to run dynamic tests? (Enter Yes or No):  n",
                                   "RESULTS: ECU 7E8:", "RESULTS: VIN     = 1KAVLDT25NC000420",
                                   "RESULTS: CVN     = $04 $20 $C0 $DE", "RESULTS: CALID   = KAVELECM22000420",
                                   "RESULTS: ECU 7E9:", "RESULTS: CVN     = $5E $6F $70 $81",
                                   "RESULTS: CALID   = KAVELTCM22000420"}),
              "");
    const Lines totals = From("2022-Ford-F-150-1.log", "RESULTS: Total number of USER WARNINGS");
    const Lines expected = {
        "RESULTS: Total number of USER WARNINGS = 0.",
        "RESULTS: Total number of J2534 FAILURES = 0.",
        "RESULTS: Total number of WARNINGS = 0.",
        "RESULTS: Total number of FAILURES = 0.",
        "RESULTS: Total number of COMMENTS = 0.",
        "",
        "",
        "RESULTS: What type of compliance test is to be performed?  US OBD II",
    };
    EXPECT_EQ(totals, expected);  // the log ends there: no closing line
}

// The static part's block ends the static log at the hand-over to the
// dynamic tests; the dynamic part's block reports only what came after.
TEST_F(EndingsFlowTest, TwoBlocksInOneProgramRun) {
    StandInSections sections(IdentifyingSection);
    Vehicle("compliant-car.json");
    kavel.Answers({"1", "2022", "Ford", "F-150", "2", "2", "1", "1", "1", "1", "n", "Jo"});
    kavel.Answers({"y", "static part done", "dynamic part ended"});  // dynamic tests; the two comments
    EXPECT_EQ(kavel.Run(), FAIL);  // section 10 is not available
    EXPECT_EQ(kavel.console.AnswersLeft(), 0u);
    const Lines files = WithoutResults(kavel.Files());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(kavel.Files(), WithResults(files));
    EXPECT_EQ(files[0], "2022-Ford-F-150-1.log");
    const std::string temp = files[1];  // section 10 keeps its results in the temporary file

    // The first block, at the end of the static log; the hand-over writes no closing line.
    const Lines first = From(files[0], "COMMENT: static part done");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(MissingInOrder(first, {"RESULTS: ECU 7E8:", "RESULTS: VIN     = 1KAVLSM25NC000042",
                                     "RESULTS: CVN     = $1A $2B $3C $4D", "RESULTS: CALID   = KAVELECM22000001",
                                     "RESULTS: ECU 7E9:", "RESULTS: CVN     = $5E $6F $70 $81",
                                     "RESULTS: CALID   = KAVELTCM22000001",
                                     "RESULTS: Total number of FAILURES = 0.", "RESULTS: Total number of COMMENTS = 1.",
                                     "RESULTS: What type of compliance test is to be performed?  US OBD II"}),
              "");
    EXPECT_EQ(first.back(), "RESULTS: What type of compliance test is to be performed?  US OBD II");
    EXPECT_EQ(Count(first, "RESULTS: Average Initial Response Time = 0msec"), 0u);  // the static run timed answers

    // The second block: no timed answer since, the lists read once are gone,
    // the VIN stays; one failure (section 10), the comments counted on.
    const Lines second = From(temp, "COMMENT: dynamic part ended");
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(MissingInOrder(second, {"", "", "RESULTS: ECU 7E8:",
                                      "RESULTS: Average Initial Response Time = 0msec (0 requests)",
                                      "RESULTS: Longest Initial Response Time = 0msec",
                                      "RESULTS: Responses Out Of Range        = 0",
                                      "RESULTS: Responses Sooner Than Allowed = 0",
                                      "RESULTS: Responses Later  Than Allowed = 0",
                                      "RESULTS: VIN     = 1KAVLSM25NC000042", "", "", "RESULTS: ECU 7E9:",
                                      "RESULTS: Average Initial Response Time = 0msec (0 requests)", "", "",
                                      "RESULTS: Total number of USER WARNINGS = 0.",
                                      "RESULTS: Total number of J2534 FAILURES = 0.",
                                      "RESULTS: Total number of WARNINGS = 0.",
                                      "RESULTS: Total number of FAILURES = 1.",
                                      "RESULTS: Total number of COMMENTS = 2.", "", "",
                                      "RESULTS: What type of compliance test is to be performed?  US OBD II", "", "",
                                      "RESULTS: **** Failures detected, view " + temp + " file ****"}),
              "");
    EXPECT_EQ(Count(second, "RESULTS: CVN"), 0u);
    EXPECT_EQ(Count(second, "RESULTS: CALID"), 0u);
}

// An ending inside a section (here a stand-in for section 5, waiting for
// the operator). Columns: what the row shows; what happens when the
// answers run out; the exit code; the line that ends the run.
struct InSectionCase {
    const char *name;
    void (*whenDone)();
    int exitCode;
    const char *ender;
} const kInSection[] = {
    {"Ctrl-C in section 5", CtrlHandler, 32, "FAILURE: Ctrl-C :: terminating application"},
    {"end of input in section 5", nullptr, 4, "FAILURE: User Aborted :: terminating application"},
};

TEST_F(EndingsFlowTest, AnEndingInsideASection) {
    for (const InSectionCase &c : kInSection) {
        SCOPED_TRACE(c.name);
        ResetEngineGlobals();
        SimReset();
        KavelRun run;
        SimLibrary::AddDevice(run.home);
        StandInSections sections(AskingSection);
        Vehicle("compliant-car.json");
        run.Answers({"1", "2022", "Ford", "F-150", "2", "2", "1", "1", "1", "1", "n", "Jo"});
        if (c.whenDone) run.console.WhenDone(c.whenDone);
        EXPECT_EQ(run.Run(), c.exitCode);
        EXPECT_EQ(run.Files(), WithResults({"2022-Ford-F-150-1.log"}));
        const Lines log = run.Lines("2022-Ford-F-150-1.log");
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(MissingInOrder(log, {"TEST: **** Test 5.1 (Stand-in: Determine Protocol) ****", c.ender,
                                       "RESULTS: ECU 7E8:", "RESULTS: ECU 7E9:",
                                       "RESULTS: Total number of FAILURES = 1.",
                                       "RESULTS: What type of compliance test is to be performed?  US OBD II"}),
                  "");
        EXPECT_EQ(log[log.size() - 2], "RESULTS: **** Failures detected, view 2022-Ford-F-150-1.log file ****");
    }
}

}  // namespace
