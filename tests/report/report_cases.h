// report_cases.h - the vehicle report of each sample vehicle (and a car with DTCs): answers and report lines
//
// The same cases run in-process on the virtual clock (report_test.cc) and
// through the real binary on the simulator's shared library
// (report_binary_test.cc).
#pragma once

#include <ostream>
#include <string>
#include <vector>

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

// The end of a report whose determination found the ignition off (every
// protocol of the 500k-only list silent): the FAILURE, what each protocol
// came to, and what to check, with the battery voltage read (`battery`, "12.600V").
Lines IgnitionOffDetermination(const std::string &battery);

// `lines` holds `wanted` in this order (other lines between them allowed);
// "" when it does, else the first wanted line missing.
std::string MissingInOrder(const Lines &lines, const Lines &wanted);
