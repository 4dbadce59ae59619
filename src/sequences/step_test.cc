// step_test.cc - the test step's verdicts and continue questions, with small operations of the test's own
#include "sequences/step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "log/user_input.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/log_fixture.h"

namespace {

// Operations that say what they do in the log.
int Passes() {
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "operation passes\n");
    return PASS;
}
// Fails the step in both ways at once: the FAILURE line sets gTestStepFailed and the result is not
// PASS.
int FindsAFault() {
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "operation finds a fault\n");
    return FAIL;
}
// Only the returned value can fail the step here, because an INFORMATION line leaves
// gTestStepFailed clear. This isolates RunTestStep's allPassed from the flag.
int FailsQuietly() {  // FAIL without a FAILURE line of its own
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "operation returns FAIL\n");
    return FAIL;
}
// The counterpart of FailsQuietly: the result is PASS, so only gTestStepFailed can turn the
// verdict to FAILED.
int PassesAfterAFailure() {  // as a verifier whose request saw a late answer
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "late answer\n");
    return PASS;
}
// Its line proves that the operation ran. A line from any later action or from the state check
// would then show that the step did not stop at once.
int EndsTheSection() {
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "operation ends the section\n");
    return END_SECTION;
}
int FindsNoProtocol() {
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "no protocol answers\n");
    gProtocolAttemptCount = 0;  // a determination that tried no protocol: nothing to account for
    return FAIL;
}
// Has no result, so it fits a Call action. Its line shows in the log where among the actions the
// call took place.
void Flag() { Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "flag set\n"); }

int gStateResult = PASS;  // what the state check returns
// Logs both arguments, so the expected logs verify the values RunTestStep passes as well as the
// check's place after the actions.
int StateCheck(int expected, int hybrid) {
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "state check: engine %d, hybrid %d\n", expected, hybrid);
    return gStateResult;
}

// Runs steps as section 5, which is why the expected header and verdict lines below read "Test
// 5.N".
class StepTest : public LogTest {
  protected:
    // The step runner works on globals that outlive a single test, so each test starts from the
    // same state: engine off, no hybrid flag, state check passing.
    StepTest() {
        gTestSection = 5;
        gEngineRunning = 0;
        gUserInput = {};
        gStateResult = PASS;
    }
    // Clears what a test changed, such as Hybrid = 1, so that it does not reach tests outside this
    // fixture.
    ~StepTest() override {
        gEngineRunning = 0;
        gUserInput = {};
    }
    std::vector<std::string> Logged() { return Unstamped(LogLines()); }
};

// The lines of a verdict in the log.
const std::vector<std::string> Passed(int n) {
    // The second, empty entry is the blank line that follows a verdict in the log.
    return {"RESULTS: **** Test 5." + std::to_string(n) + " PASSED ****", ""};
}
// The answer is expected just as it was typed, such as "yes" or "all". Where an earlier All yes
// answers in the operator's place, the log shows "Y".
const std::vector<std::string> Failed(int n, const std::string &answer) {
    return {"RESULTS: **** Test 5." + std::to_string(n) + " FAILED ****", "", "",
            "PROMPT: Failure(s) detected.  Do you wish to continue?   (Enter Yes, No, All yes, or Comment):  " + answer,
            ""};
}
// Joins the expected pieces of a log in reading order. A bare brace list cannot be an operand of
// +, so the cases spell out std::vector<std::string>{...} for their own lines.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Unlike a verdict, a header has no blank line after it, so the first action's line follows
// directly.
std::vector<std::string> Header(int n, const std::string &title) {
    return {"TEST: **** Test 5." + std::to_string(n) + " " + title + " ****"};
}

// The usual follow-up step: its header, 5.2, appears in the log only if the section went on past
// the step before it.
const TestStep kPassing = {.Number = 2, .Title = "(passing)", .StateCheck = StateCheck, .Actions = {Operation(Passes)}};
// Has the default verdict VERDICT_ASK, so it consumes an answer at the continue question unless an
// earlier All yes covers it.
const TestStep kFaulty = {
    .Number = 3, .Title = "(faulty)", .StateCheck = StateCheck, .Actions = {Operation(FindsAFault)}};

// Sections of one to three steps. Columns: what the case shows; the steps;
// the operator's answers; RunTestSection's result; the whole log.
struct SectionCase {
    // Names the case in the failure output, since all cases run inside one test body.
    const char *name;
    // Held by value and handed to RunTestSection as one contiguous array, in the order the steps
    // must run.
    std::vector<TestStep> steps;
    // Typed input in the order it is read, instructions included: an empty string is a bare Enter.
    // A reply that a Yes/No question does not accept takes an entry of its own, as in "maybe",
    // "no", "yes", where "maybe" is asked again and only "no" is logged.
    std::vector<std::string> answers;
    // PASS means that the section reached its last step, not that its steps passed. A failed step
    // answered with "y" still gives PASS here.
    int result;
    // Compared in full, so a missing, extra or misplaced line fails the case. This is how the
    // cases prove that an action did not run.
    std::vector<std::string> log;
} const kSectionCases[] = {
    {"every operation and the state check pass: PASSED",
     {{.Number = 1,
       .Title = "(two operations)",
       .StateCheck = StateCheck,
       .Actions = {Operation(Passes), Operation(Passes)}}},
     {},
     PASS,
     Header(1, "(two operations)") +
         std::vector<std::string>{"INFORMATION: operation passes", "INFORMATION: operation passes",
                                  "INFORMATION: state check: engine 0, hybrid 0"} +
         Passed(1)},
    {"a verifier that returns PASS after a FAILURE was logged still fails the step",
     {{.Number = 1, .Title = "(late answer)", .StateCheck = StateCheck, .Actions = {Operation(PassesAfterAFailure)}},
      kPassing},
     {"y"},
     PASS,
     Header(1, "(late answer)") +
         std::vector<std::string>{"FAILURE: late answer", "INFORMATION: state check: engine 0, hybrid 0"} +
         Failed(1, "y") + Header(2, "(passing)") +
         std::vector<std::string>{"INFORMATION: operation passes", "INFORMATION: state check: engine 0, hybrid 0"} +
         Passed(2)},
    {"a FAIL without a FAILURE line fails the step; the later operations still run; No ends the section",
     {{.Number = 1,
       .Title = "(fail, then pass)",
       .StateCheck = StateCheck,
       .Actions = {Operation(FailsQuietly), Operation(Passes)}},
      kPassing},
     {"n"},
     FAIL,
     Header(1, "(fail, then pass)") +
         std::vector<std::string>{"INFORMATION: operation returns FAIL", "INFORMATION: operation passes",
                                  "INFORMATION: state check: engine 0, hybrid 0"} +
         Failed(1, "n")},
    {"the state check's FAIL fails the step",
     {{.Number = 4,
       .Title = "(state unknown)",
       .StateCheck = [](int e, int h) -> int { return StateCheck(e, h) | FAIL; },
       .Actions = {Operation(Passes)}}},
     {"yes"},
     PASS,
     Header(4, "(state unknown)") +
         std::vector<std::string>{"INFORMATION: operation passes", "INFORMATION: state check: engine 0, hybrid 0"} +
         Failed(4, "yes")},
    {"All yes answers every later continue question itself",
     {{.Number = 1, .Title = "(faulty)", .StateCheck = StateCheck, .Actions = {Operation(FindsAFault)}},
      kFaulty,
      kFaulty},
     {"all"},
     PASS,
     Header(1, "(faulty)") +
         std::vector<std::string>{"FAILURE: operation finds a fault", "INFORMATION: state check: engine 0, hybrid 0"} +
         Failed(1, "all") + Header(3, "(faulty)") +
         std::vector<std::string>{"FAILURE: operation finds a fault", "INFORMATION: state check: engine 0, hybrid 0"} +
         Failed(3, "Y") + Header(3, "(faulty)") +
         std::vector<std::string>{"FAILURE: operation finds a fault", "INFORMATION: state check: engine 0, hybrid 0"} +
         Failed(3, "Y")},
    {"a comment, then Yes: the comment is logged and the section goes on",
     {kFaulty, kPassing},
     {"c", "the sensor connector was loose", "y"},
     PASS,
     Header(3, "(faulty)") +
         std::vector<std::string>{"FAILURE: operation finds a fault", "INFORMATION: state check: engine 0, hybrid 0"} +
         Failed(3, "c") +
         std::vector<std::string>{"COMMENT: the sensor connector was loose", "",
                                  "PROMPT: Do you wish to continue?  (Enter Yes or No):  y", ""} +
         Header(2, "(passing)") +
         std::vector<std::string>{"INFORMATION: operation passes", "INFORMATION: state check: engine 0, hybrid 0"} +
         Passed(2)},
    {"a comment, then No ends the section",
     {kFaulty, kPassing},
     {"C", "", "n"},
     FAIL,
     Header(3, "(faulty)") +
         std::vector<std::string>{"FAILURE: operation finds a fault", "INFORMATION: state check: engine 0, hybrid 0"} +
         Failed(3, "C") + std::vector<std::string>{"", "PROMPT: Do you wish to continue?  (Enter Yes or No):  n", ""}},
    {"a failed protocol determination ends the section: no later operation, no state check, no question",
     {{.Number = 2, .Title = "(Determine Protocol, Ignition On, Engine Off)", .StateCheck = StateCheck,
       .Actions = {Determine(FindsNoProtocol), Operation(Passes)}},
      kPassing},
     {},
     FAIL,
     Header(2, "(Determine Protocol, Ignition On, Engine Off)") +
         std::vector<std::string>{"INFORMATION: no protocol answers", "FAILURE: Protocol determination unsuccessful.",
                                  "RESULTS: **** Test 5.2 FAILED ****", ""}},
    {"a determination that succeeds goes on with the step",
     {{.Number = 8, .Title = "(Determine Protocol, Engine Running)", .StateCheck = StateCheck,
       .Actions = {Engine(1), Determine([]() -> int { return PASS; }), Operation(Passes)}}},
     {},
     PASS,
     Header(8, "(Determine Protocol, Engine Running)") +
         std::vector<std::string>{"INFORMATION: operation passes", "INFORMATION: state check: engine 1, hybrid 0"} +
         Passed(8)},
    {"instructions only: PASSED after the operator's Enter, no state check",
     {{.Number = 1, .Title = "(Induce Fault)", .Actions = {Instruction("Turn key OFF.\n"), Engine(1),
                                                           Instruction("Start engine.\n")}}},
     {"", "done"},
     PASS,
     Header(1, "(Induce Fault)") +
         std::vector<std::string>{"", "PROMPT: Turn key OFF.", " (Press Enter to continue):  ", "", "",
                                  "PROMPT: Start engine.", " (Press Enter to continue):  done", ""} +
         Passed(1)},
    {"a question answered No logs its FAILURE and fails the step",
     {{.Number = 4, .Title = "(Verify Stored DTCs (Service $03), Engine Running)", .StateCheck = StateCheck,
       .Actions = {Operation(Passes), Question("Is MIL light ON?", "MIL light check.\n"), Call(Flag)}}},
     {"maybe", "no", "yes"},
     PASS,
     Header(4, "(Verify Stored DTCs (Service $03), Engine Running)") +
         std::vector<std::string>{"INFORMATION: operation passes", "",
                                  "PROMPT: Is MIL light ON? (Enter Yes or No):  no", "",
                                  "FAILURE: MIL light check.", "INFORMATION: flag set",
                                  "INFORMATION: state check: engine 0, hybrid 0"} +
         Failed(4, "yes")},
    {"a question answered Yes passes",
     {{.Number = 4, .Title = "(MIL)", .Actions = {Question("Is MIL light ON?", "MIL light check.\n")}}},
     {"y"},
     PASS,
     Header(4, "(MIL)") +
         std::vector<std::string>{"", "PROMPT: Is MIL light ON? (Enter Yes or No):  y", ""} + Passed(4)},
    {"an operation that ends the section: FAILED without a question, nothing after it",
     {{.Number = 4,
       .Title = "(ends)",
       .StateCheck = StateCheck,
       .Actions = {Operation(EndsTheSection), Operation(Passes)}},
      kPassing},
     {},
     FAIL,
     Header(4, "(ends)") +
         std::vector<std::string>{"INFORMATION: operation ends the section", "RESULTS: **** Test 5.4 FAILED ****", ""}},
    {"a step that fails without the question: FAILED, and the section goes on",
     {{.Number = 10, .Title = "(no question)", .Actions = {Operation(FailsQuietly)}, .Verdict = VERDICT_NO_QUESTION},
      kPassing},
     {},
     PASS,
     Header(10, "(no question)") +
         std::vector<std::string>{"INFORMATION: operation returns FAIL", "RESULTS: **** Test 5.10 FAILED ****", ""} +
         Header(2, "(passing)") +
         std::vector<std::string>{"INFORMATION: operation passes", "INFORMATION: state check: engine 0, hybrid 0"} +
         Passed(2)},
    {"a failed step's information line and the text of its question",
     {{.Number = 1, .Title = "(counters)", .Actions = {Operation(FailsQuietly)},
       .FailedInformation = "Errors detected during dynamic test.  View Logfile for more details.\n",
       .FailedText = "Errors detected that may cause the next test to fail.\n"}},
     {"y"},
     PASS,
     Header(1, "(counters)") +
         std::vector<std::string>{"INFORMATION: operation returns FAIL",
                                  "INFORMATION: Errors detected during dynamic test.  View Logfile for more details.",
                                  "RESULTS: **** Test 5.1 FAILED ****", "", "",
                                  "PROMPT: Errors detected that may cause the next test to fail.",
                                  "Failure(s) detected.  Do you wish to continue?   (Enter Yes, No, All yes, or "
                                  "Comment):  y",
                                  ""}},
};

// Runs each table row through RunTestSection as if it were alone, then compares the result, the
// complete log and the use of the answers.
TEST_F(StepTest, VerdictsAndContinueQuestions) {
    for (const SectionCase &c : kSectionCases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture object, so nothing may carry over between them: the cases
        // after the All yes one expect to be asked again.
        ResetLogGlobals();
        gTestSection = 5;
        // A case with Engine(1) leaves the state at 1, while later cases expect "engine 0" from
        // their state check.
        gEngineRunning = 0;
        // Reopening with "w+" empties the file, so the log compared below holds this case's lines
        // only.
        fclose(gLogFile);
        gLogFile = fopen(logPath_.c_str(), "w+");
        // The answers are queued before the run because RunTestSection asks its questions without
        // returning to the test.
        for (const std::string &a : c.answers) console_.Answer(a);
        EXPECT_EQ(RunTestSection(c.steps.data(), static_cast<int>(c.steps.size())), c.result);
        EXPECT_EQ(Logged(), c.log);
        // A leftover answer means that a question was not asked. It would also be read by the next
        // case and confuse its result.
        EXPECT_EQ(console_.AnswersLeft(), 0u);
    }
}

// Checks the exact outcome of single steps, which RunTestSection reduces to PASS or FAIL. The rows
// cover all five StepOutcome values.
TEST_F(StepTest, EachOutcomeOfAStep) {
    const struct {
        TestStep step;
        const char *answer;  // at the continue question, if one is asked
        StepOutcome outcome;
        // Written out for each row instead of derived from the outcome, so that the rows pin down
        // the >= comparison in StepEndsSection: reordering the enumerators would show up here.
        bool endsSection;
    } kCases[] = {
        {kPassing, nullptr, STEP_PASSED, false},
        {kFaulty, "y", STEP_FAILED, false},
        {kFaulty, "n", STEP_STOPPED_BY_NO, true},
        {{.Number = 2, .Title = "(no protocol)", .Actions = {Determine(FindsNoProtocol)}},
         nullptr,
         STEP_NO_PROTOCOL,
         true},
        {{.Number = 2, .Title = "(ends)", .Actions = {Operation(EndsTheSection)}}, nullptr, STEP_ENDED_SECTION, true},
        {{.Number = 2, .Title = "(no operation)", .Actions = {Operation(nullptr)}, .Verdict = VERDICT_NO_QUESTION},
         nullptr, STEP_FAILED, false},  // a row without its operation never passes
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.step.Title);
        // A null answer queues nothing, for the rows whose step must end without asking.
        if (c.answer) console_.Answer(c.answer);
        StepOutcome outcome = RunTestStep(c.step);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(StepEndsSection(outcome), c.endsSection);
        // The step number stays set after the step, whichever way it ended.
        EXPECT_EQ(gTestSubsection, c.step.Number);
        EXPECT_EQ(console_.AnswersLeft(), 0u);
    }
}

TEST_F(StepTest, EachStepStartsWithTheFailureFlagClear) {
    // RunTestStep reads this flag for its verdict, so if it were not cleared first, kPassing would
    // come out as FAILED although its operation and state check pass.
    gTestStepFailed = 1;  // left by the step before
    EXPECT_EQ(RunTestStep(kPassing), STEP_PASSED);
    // Still clear afterwards, since kPassing logs no FAILURE line that would set it again.
    EXPECT_EQ(gTestStepFailed, 0);
}

TEST_F(StepTest, TheStateCheckGetsTheEngineStateAndTheHybridFlag) {
    // Differs from the fixture's 0, so the logged value must come from gUserInput.
    gUserInput.Hybrid = 1;
    // Engine(1) stands last while the fixture starts with 0, so "engine 1" in the log proves that
    // the state is read after the actions and not when the step begins.
    const TestStep step = {.Number = 8, .Title = "(Determine Protocol, Engine Running)", .StateCheck = StateCheck,
                           .Actions = {Call(FlushKeyboard), Instruction("Start engine.\n"), Engine(1)}};
    console_.Key('x');  // typed ahead of the instruction: discarded
    console_.Answer("");
    EXPECT_EQ(RunTestStep(step), STEP_PASSED);
    // The early key must be gone: had it been kept, it could have served as input for the
    // instruction.
    EXPECT_EQ(console_.KeysLeft(), 0u);
    EXPECT_EQ(gEngineRunning, 1);
    const std::vector<std::string> log = Logged();
    // Looks for this one line only; the order of complete logs is covered by the section cases.
    EXPECT_NE(std::find(log.begin(), log.end(), "INFORMATION: state check: engine 1, hybrid 1"), log.end());
}

// Compares the raw screen text, because the spacing lines are written with LOGFILE_OFF and so
// cannot be seen in any expected log.
TEST_F(StepTest, TheScreenShowsWhatTheLogHoldsAndTheSpacing) {
    const TestStep step = {.Number = 1, .Title = "(Repair Fault)", .Actions = {Instruction("Reconnect sensor")},
                           .Spacing = 3};
    console_.Answer("");
    EXPECT_EQ(RunTestStep(step), STEP_PASSED);
    // Spacing = 3 accounts for three of the four newlines before the prompt. The fourth belongs to
    // the prompt itself and also appears before the continue question below, where the row has no
    // spacing.
    EXPECT_EQ(console_.Screen(),
              "TEST: **** Test 5.1 (Repair Fault) ****\n"
              "\n\n\n"  // the step's spacing
              "\nPROMPT: Reconnect sensor (Press Enter to continue):  \n"
              "RESULTS: **** Test 5.1 PASSED ****\n\n");
    // Without this the second comparison would also contain the first step's screen text.
    console_.ClearScreen();
    console_.Answer("n");
    EXPECT_EQ(RunTestStep(kFaulty), STEP_STOPPED_BY_NO);
    EXPECT_EQ(console_.Screen(),
              "TEST: **** Test 5.3 (faulty) ****\n"
              "FAILURE: operation finds a fault\n"
              "INFORMATION: state check: engine 0, hybrid 0\n"
              "RESULTS: **** Test 5.3 FAILED ****\n\n"
              "\nPROMPT: Failure(s) detected.  Do you wish to continue?   (Enter Yes, No, All yes, or Comment):  n\n");
}

TEST_F(StepTest, TheIdleCountdownShowsEachSecondOnTheScreenOnly) {
    // Taken from the fixture's clock in microseconds, while IdleWait counts in milliseconds.
    const uint64_t start = clock_.NowUs();
    EXPECT_EQ(IdleWait(), PASS);
    // Exact equality, 15000 * 1000 = 15000000 us: the wait may neither stop early nor sleep past
    // its end.
    EXPECT_EQ(clock_.NowUs() - start, IDLE_WAIT_MS * 1000u);
    std::string expected;
    // Fifteen lines, from 15 at 0 ms to 1 at 14000 ms. There is no line for 0, because the loop
    // ends at 15000 ms before it prints.
    for (int left = 15; left >= 1; left--)
        expected += "INFORMATION: Idle Time Remaining = " + std::to_string(left) + " sec  \r";
    // The lines end in a carriage return so that each overwrites the last; the single newline
    // closes the countdown.
    EXPECT_EQ(console_.Screen(), expected + "\n");
    // The countdown and its closing newline are written with LOGFILE_OFF, so the log must stay
    // empty.
    EXPECT_EQ(LogText(), "");
}

}  // namespace
