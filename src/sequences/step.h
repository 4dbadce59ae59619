// step.h - the test step: header, instructions, operations, vehicle-state check, verdict, continue question
//
// Every numbered test of sections 5 to 11 is one row of its section's step
// table, run by RunTestStep:
//   1. gTestSubsection := Number; gTestStepFailed is cleared (Log sets it at
//      every FAILURE and J2534 FAILURE line of the step).
//   2. The header "TEST: **** Test S.N <Title> ****".
//   3. The Actions, in order: the operator's instructions and questions,
//      gEngineRunning settings, the operations. Every operation runs even when
//      an earlier one failed; each result counts for the verdict.
//   4. StateCheck (VerifyVehicleState) with gEngineRunning and the hybrid
//      flag, last, when the row has one.
//   5. The verdict: "PASSED" when gTestStepFailed is clear and every result
//      was PASS, otherwise "FAILED" with the continue question "Failure(s)
//      detected.  Do you wish to continue?" (Yes, No, All yes, or a comment
//      and then Yes or No). No ends the section with FAIL.
// A failed protocol determination ends the section at once: "Protocol
// determination unsuccessful." with what the determination tried
// (LogProtocolDeterminationFailure), "FAILED" without a question, no state check.
// A step of instructions only has no result of its own: it passes unless a
// FAILURE was logged during it.
#pragma once

#include <cstdint>

#include "log/log.h"
#include "obd/protocol.h"

// What one action of a step does.
enum StepActionKind {
    STEP_END = 0,          // no more actions: the unused rest of the row's array
    STEP_INSTRUCTION = 1,  // Text to the operator, asked with the prompt kind Value
    STEP_QUESTION = 2,     // Text as a Yes/No question: any answer but Yes logs the FAILURE Failure
    STEP_ENGINE = 3,       // gEngineRunning := Value (0 off, 1 running)
    STEP_CALL = 4,         // Call(): something without a result (FlushKeyboard, a flag, a tick)
    STEP_OPERATION = 5,    // Run(): PASS or FAIL for the verdict; END_SECTION ends the section
    STEP_DETERMINE = 6,    // Run() finds the protocol (DetermineProtocol); not PASS ends the section
};

// An operation's result that ends the section at once: the step writes
// "FAILED" without asking, runs no later action and no state check, and the
// section returns FAIL (for example when the operator answered No to an
// operation's own question).
constexpr int END_SECTION = 128;

// One action. Columns:
//   Kind     what the action does (above)
//   Text     STEP_INSTRUCTION, STEP_QUESTION: the text shown and logged
//   Value    STEP_INSTRUCTION: the prompt kind; STEP_ENGINE: the engine state
//   Failure  STEP_QUESTION: the FAILURE text when the answer is not Yes
//   Run      STEP_OPERATION, STEP_DETERMINE: the operation
//   Call     STEP_CALL: the function
struct StepAction {
    StepActionKind Kind = STEP_END;
    const char *Text = nullptr;
    int Value = 0;
    const char *Failure = nullptr;
    int (*Run)() = nullptr;
    void (*Call)() = nullptr;
};

// The actions as a table row writes them.
constexpr StepAction Instruction(const char *text, int prompt = PROMPT_ENTER) {
    return {STEP_INSTRUCTION, text, prompt, nullptr, nullptr, nullptr};
}
constexpr StepAction Question(const char *text, const char *failure) {
    return {STEP_QUESTION, text, PROMPT_YES_NO, failure, nullptr, nullptr};
}
constexpr StepAction Engine(int running) { return {STEP_ENGINE, nullptr, running, nullptr, nullptr, nullptr}; }
constexpr StepAction Call(void (*call)()) { return {STEP_CALL, nullptr, 0, nullptr, nullptr, call}; }
constexpr StepAction Operation(int (*run)()) { return {STEP_OPERATION, nullptr, 0, nullptr, run, nullptr}; }
constexpr StepAction Determine(int (*run)() = DetermineProtocol) {
    return {STEP_DETERMINE, nullptr, 0, nullptr, run, nullptr};
}

constexpr int MAX_STEP_ACTIONS = 16;

// How a step ends when it fails.
enum StepVerdict {
    VERDICT_ASK = 0,          // "FAILED" and the continue question
    VERDICT_NO_QUESTION = 1,  // "FAILED" only; the section goes on
};

// One row of a section's step table. Columns:
//   Number             the step number N of S.N (gTestSubsection)
//   Title              the header's text, with its parentheses
//   StateCheck         VerifyVehicleState, called last with gEngineRunning and
//                      the hybrid flag; null: the step checks no engine state
//   Actions            what the step does, in order (see StepAction)
//   Verdict            VERDICT_ASK or VERDICT_NO_QUESTION
//   FailedInformation  an INFORMATION line written before a "FAILED"; null: none
//   FailedText         the text of the continue question before "Failure(s)
//                      detected.  Do you wish to continue?"; null: none
//   Spacing            empty lines shown on the screen before each instruction
// Rows name their columns (designated initializers); what a row leaves out
// takes the default below.
struct TestStep {
    int Number = 0;
    const char *Title = nullptr;
    int (*StateCheck)(int expectedState, int hybrid) = nullptr;
    StepAction Actions[MAX_STEP_ACTIONS] = {};
    StepVerdict Verdict = VERDICT_ASK;
    const char *FailedInformation = nullptr;
    const char *FailedText = nullptr;
    int Spacing = 0;
};

// How a step ended.
enum StepOutcome {
    STEP_PASSED = 0,         // "PASSED"
    STEP_FAILED = 1,         // "FAILED"; the operator went on, or was not asked
    STEP_STOPPED_BY_NO = 2,  // "FAILED"; the operator answered No: the section ends with FAIL
    STEP_NO_PROTOCOL = 3,    // the protocol determination failed: the section ends with FAIL
    STEP_ENDED_SECTION = 4,  // an operation returned END_SECTION: the section ends with FAIL
};
inline bool StepEndsSection(StepOutcome outcome) { return outcome >= STEP_STOPPED_BY_NO; }

// Runs one step as described at the top.
StepOutcome RunTestStep(const TestStep &step);

// Runs the `count` steps of `steps` in order until one ends the section.
// PASS when the section reached its end (failed steps included: their
// FAILUREs reach the run's verdict through Log's flags), FAIL when a step
// ended it.
int RunTestSection(const TestStep *steps, int count);

// Test 5.19's idle message timing: sends nothing to the vehicle for
// IDLE_WAIT_MS, counting down on the screen ("INFORMATION: Idle Time
// Remaining = %d sec  \r", at most once every IDLE_COUNTDOWN_MS), then ends
// the line. The channel's periodic messages go on. PASS.
constexpr uint32_t IDLE_WAIT_MS = 15000;
constexpr uint32_t IDLE_COUNTDOWN_MS = 1000;
int IdleWait();
