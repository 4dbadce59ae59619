// section5_cases.h - static runs through section 5: the operator's script, the vehicles, what the log must hold
//
// The same cases run in-process on the virtual clock (section5_flow_test.cc)
// and through the real binary on the simulator's shared library
// (section5_binary_test.cc).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/report/report_cases.h"

// One answer of the operator, typed once the screen shows `marker` (when
// given) and then `prompt`; with `startEngine` the operator starts the
// engine before typing it.
struct OperatorStep {
    const char *marker;
    const char *prompt;
    std::string answer;
    bool startEngine = false;
};
using OperatorScript = std::vector<OperatorStep>;

constexpr const char *STATIC_MAKE = "Kavel";
constexpr const char *STATIC_MODEL = "Sim";
// The static run's log: "%d-%s-%s-1.log" with the model year, make and model.
std::string StaticLogName(const ReportAnswers &a);

// A static run (menu choice 1) of the vehicle `a` describes: the
// questions with STATIC_MAKE and STATIC_MODEL, the tester's name, then
// `section`, the operator's part in the tests, and last Enter at the
// statistics' comment prompt, which every end of a run asks.
OperatorScript StaticRunScript(const ReportAnswers &a, const OperatorScript &section);
// Test 5.1: the key off and on, and `milSeen` to "Was the MIL ON ...?".
OperatorScript MilBulbCheck(const char *milSeen = "y");
// Test 5.8: the engine started, then Enter at the instruction.
OperatorStep StartEngine();
// Test 5.15: Enter at the note that no code is pending.
OperatorStep PendingCodesCleared();
// `answer` to "Failure(s) detected.  Do you wish to continue?".
OperatorStep Continue(const char *answer);
// No to the dynamic tests, at the end of a static run whose protocol was found.
OperatorStep NoDynamicTests();
// The operator's part in section 5 when no step fails; `dynamicQuestion`:
// the run ends at its end and asks about the dynamic tests.
OperatorScript CompliantSection(bool dynamicQuestion = true);
// The scripts one after the other.
OperatorScript Then(OperatorScript first, const OperatorScript &second);

// The header and verdict lines of Tests 5.1 to 5.`last`, in order: PASSED,
// or FAILED for the steps in `failed`.
Lines Section5Verdicts(const std::vector<int> &failed = {}, int last = 21);
// The test-step lines of `log` (headers and verdicts of section 5).
Lines StepLines(const Lines &log);
// The FAILURE, WARNING and USER WARNING lines of `log`.
Lines Findings(const Lines &log);

// The in-process runs of section 5 put this in place of section 6 (which
// has tests of its own): it logs SECTION6_LEFT_OUT and fails, so that the
// static run ends there with its verdict.
int Section6LeftOut();
constexpr const char *SECTION6_LEFT_OUT = "FAILURE: Section 6 is left out of this test";
// The first instruction of section 6, where the real binary's operator
// presses Ctrl-C.
constexpr const char *SECTION6_FIRST_PROMPT = "Turn key off and induce a failure that will generate a MIL light.";
constexpr const char *STATIC_FAILED = "RESULTS: **** Kavel-3 Static Test FAILED ****";

// A compliant sample vehicle of one protocol class. Columns: the protocol
// class (the case's name); the file of sim/vehicles; the operator's answers;
// the WARNING lines section 5 writes, in order (a warning never fails a step).
struct Section5Sample {
    const char *protocol;
    const char *file;
    ReportAnswers answers;
    Lines warnings;
};
extern const std::vector<Section5Sample> kSection5Samples;
void PrintTo(const Section5Sample &c, std::ostream *os);

// The compliant car with four faults, each in one step after the
// determinations: Test 5.11 (a freeze frame without a code), 5.13 (an answer
// to service $05), 5.14 (the prohibited MID $15) and 5.21 (an answer to the
// reserved service $0B). The vehicle file's text; its answers are those of
// the compliant car (kSection5Samples[0]).
std::string FaultyCarJson();
// The FAILURE lines of each faulty step, in the order they are logged.
extern const Lines kFaultyCar511, kFaultyCar513, kFaultyCar514, kFaultyCar521;
// The compliant car whose ECM answers the first request for the engine
// speed (Test 5.2's state check) 60 ms late.
std::string LateEngineSpeedCarJson();
