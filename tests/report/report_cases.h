// report_cases.h - the vehicle report of each sample vehicle (and a car with DTCs): answers and report lines
//
// The same cases run in-process on the virtual clock (report_test.cc) and
// through the real binary on the simulator's shared library
// (report_binary_test.cc).
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

class PtyKavel;

using Lines = std::vector<std::string>;

// One answer of the operator, typed once the screen ends with `prompt`.
struct DialogueStep {
    const char *prompt;
    std::string answer;
};
using Dialogue = std::vector<DialogueStep>;

// Menu choice 3 and the vehicle questions Q03 to Q13 (Q14, Q11 and Q15 when
// the answers call for them: 0 leaves them out). `askEcus`: Q06 and Q07 are
// asked (only on the first pass of a program run).
struct ReportAnswers {
    int year;
    int ecus;
    int engine = 1;      // Q08: 1 spark, 2 compression ignition
    int compliance = 1;  // Q10
    int iso15765 = 0;    // Q14
    int vehicle = 1;     // Q11
    int engineYear = 0;  // Q15
    bool askEcus = true;
};
Dialogue ReportQuestions(const ReportAnswers &a);
// The report's own prompts: key on, the battery question of a 24 V truck,
// the pending-DTC note, key off.
Dialogue ReportPrompts(bool batteryQuestion);
// Both, then E at the menu.
Dialogue ReportRun(const ReportAnswers &a, bool batteryQuestion = false);

// Columns: the vehicle file (a name of sim/vehicles, or a path); the
// operator's answers; whether the battery is outside a car's 11 to 18 V (the
// operator goes on); the lines the report must hold, in this order, between
// the steps' headers.
struct SampleReport {
    const char *file;
    ReportAnswers answers;
    bool batteryQuestion;
    Lines lines;
};
extern const std::vector<SampleReport> kSampleReports;  // the samples of sim/vehicles, and report-dtc-car
// How GoogleTest names a case: its file.
void PrintTo(const SampleReport &c, std::ostream *os);

// The lines every report holds, in this order: its header, the copied
// temporary log, the answer lines, the eight step headers and the end line
// (`modelYear`, `ecus` as answered).
Lines ReportFrame(int modelYear, int ecus);

// What a report of a US OBD II light-duty gasoline car asked with `modelYear`
// and `ecus` (for both ECU questions) logs from the question Q13 (copied from
// the temporary log) through the operator's Enter at "Turn key ON".
Lines ReportAnswerLines(int modelYear, int ecus);

// The report of sim/vehicles/iso9141-car.json asked with {.year = 2003,
// .ecus = 1}, from the question Q13 (copied from the temporary log) to the
// end, without the message trace: line for line what the operator gets,
// in-process and through the real binary alike.
Lines Iso9141ReportBody();

// What the screen shows, on one self-overwriting line, while the K-line bus
// rests after the check of `protocol` ("ISO9141"): the five seconds counted
// down, then the line blanked.
std::string KLineRestOnScreen(const std::string &protocol);
// The same for the five-baud initialisation on `protocol`: its length, then the line blanked.
std::string FiveBaudInitOnScreen(const std::string &protocol);

constexpr int STEP_SECONDS = 90;  // through the real binary, the longest wait for a prompt: a whole determination

// Through the real binary: types each answer of `dialogue` once its prompt
// is on the screen (waiting at most a whole determination for it); fails,
// with the screen, when a prompt does not come.
::testing::AssertionResult Converse(PtyKavel &kavel, const Dialogue &dialogue);
// A log file's text as lines without their "+000000ms " stamps.
Lines FileLines(const std::string &text);

// `lines` holds `wanted` in this order (other lines between them allowed);
// "" when it does, else the first wanted line missing.
std::string MissingInOrder(const Lines &lines, const Lines &wanted);
