// results.h - what a kavel log says, as a record: the run, its steps and findings, verdict and exit code
//
// One reader (ReadKavelLog) fills it from a log's text, whether kavel has just
// written the log or it is an old one; the JSON results file, the JUnit file
// and the HTML report are all written from it. Times are milliseconds since
// the header that begins the line's part of the log: the sum of the lines'
// "+NNNNNNms" stamps (a dynamic log that a later program run continued has a
// header, and so a new origin, for each run).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One categorised line of the log (a message with its continuation lines).
struct ResultLine {
    std::string Category;  // "FAILURE", "J2534 FAILURE", "WARNING", "USER WARNING", "COMMENT", "INFORMATION", ...
    std::string Text;      // the message after the category word, its lines joined with '\n'
    long Line = 0;         // the line number in the log, from 1
    long TimeMs = 0;
};

// A question put to the operator and the answer that was logged with it.
struct ResultPrompt {
    std::string Text;    // the prompt's text, without "PROMPT: " and the "(Press Enter ...)" form
    std::string Answer;  // the answer as typed ("" for none)
    std::string Step;    // "S.N" of the step it was asked in, "" outside a step
    long Line = 0;
    long TimeMs = 0;
};

// One test step: its header "TEST: **** Test S.N Title ****" to its verdict.
struct ResultStep {
    std::string Number;  // "S.N"
    int Section = 0;
    int Subsection = 0;
    std::string Title;
    std::string Verdict;  // "PASSED", "FAILED", "INCOMPLETE", or "NONE" (no verdict line: a report's step, or
                          // the step in which the log ends)
    long Line = 0;         // of the header
    long TimeMs = 0;
    long VerdictLine = 0;  // 0: none
    std::vector<ResultLine> Lines;  // its FAILURE, J2534 FAILURE, WARNING, USER WARNING and COMMENT lines
};

// A run verdict: "RESULTS: **** All Kavel-3 Static Tests PASSED ****" and the like.
struct ResultRun {
    std::string Name;     // "Static", "Dynamic"
    std::string Verdict;  // "PASSED", "FAILED", "INCOMPLETE"
    long Line = 0;
    long TimeMs = 0;
};

// One ECU's figures of a statistics block.
struct ResultEcuStatistics {
    std::string Ecu;  // the identifier as the log prints it ("7E8")
    long AverageMs = 0, Requests = 0, LongestMs = 0;
    long OutOfRange = 0, Sooner = 0, Later = 0;
    std::string Vin;
    std::vector<std::string> Cvns, Calids;
};

// A statistics block: per ECU, then the totals.
struct ResultStatistics {
    long Line = 0;
    std::vector<ResultEcuStatistics> Ecus;
    long UserWarnings = -1, J2534Failures = -1, Warnings = -1, Failures = -1, Comments = -1;  // -1: not in the log
    std::string Compliance;
};

// An ECU that the log shows answering, with its initial response times as
// the message trace gives them (request sent to the ECU's first frame).
struct ResultEcu {
    std::string Id;
    long TracedAnswers = 0;
    double TracedAverageMs = 0;
    double TracedLongestMs = 0;
};

// One point of a drive cycle, from the traced answers during the step.
struct DriveSample {
    double TimeS = 0;    // seconds since the step's first traced message (the interface's clock)
    int SpeedKmh = -1;   // PID $0D; -1: not in this sample
    int RunTimeS = -1;   // PID $1F
    int Rpm = -1;        // PID $0C
};
// An OBDCOND value an ECU gave (INF $08 or $0B on ISO 15765).
struct DriveObdcond {
    double TimeS = 0;
    std::string Ecu;
    int Value = 0;
};
// An "Idle Time = ...;  Speed Time = ...;  Run Time = ...  *EVENT*" line.
struct DriveEvent {
    int IdleS = 0, SpeedS = 0, RunS = 0;
    std::string Label;  // "IDLE DONE", "AT SPEED DONE", ... ("" for a line without one)
    long Line = 0;
    long TimeMs = 0;
};
// The timeline of a drive-cycle step (a step whose monitor wrote its timers).
struct DriveCycle {
    std::string Step;
    std::vector<DriveSample> Samples;
    std::vector<DriveObdcond> Obdcond;
    std::vector<DriveEvent> Events;
};

// The vehicle questions' answers as the answer lines give them ("" or -1: not in the log).
struct ResultAnswers {
    long ModelYear = -1, EngineYear = -1, ObdEcus = -1, ReprogrammableEcus = -1;
    std::string Engine, Powertrain, VehicleType, Iso15765, Compliance, TesterPresent, Contact;
};

struct ResultDevice {
    std::string Name, Library, Protocols, Firmware, Dll, Api;
};

// The whole log.
struct LogResults {
    std::string LogFileName;  // as the header names it ("" when the log has no header)
    std::string Date;         // the first header's date line
    std::string Product, Version, BuildDate;  // from the build line: "Kavel-3", "17.07.00", "Jun 20 2025"
    long LineCount = 0;
    bool Complete = false;  // the log ends the way a finished run or report ends its log
    ResultDevice Device;
    ResultAnswers Answers;
    std::vector<ResultPrompt> Prompts;
    std::string Protocol;  // "500K ISO15765 11 Bit": the protocol detected
    long EcusFound = -1;   // "N OBD ECU(s) found"
    std::vector<ResultEcu> Ecus;
    std::vector<ResultStep> Steps;
    std::vector<ResultLine> OtherLines;  // FAILURE, J2534 FAILURE, WARNING ... lines outside every step
    std::vector<ResultRun> Runs;
    std::vector<ResultStatistics> Statistics;
    std::vector<DriveCycle> DriveCycles;
    long Failures = 0, J2534Failures = 0, Warnings = 0, UserWarnings = 0, CommentLines = 0;
    std::string ClosingLine;  // "**** Failures detected, view X file ****" and the like, without RESULTS:
    std::string EndedBy;      // "verdict", "report", "Ctrl-C", "operator abort", "end of input",
                              // "no operator rule", "operator rule command", "already completed", "" (cut short)
    std::string Verdict;      // "PASSED", "FAILED", "INCOMPLETE", "NONE" (a vehicle report)
    int ExitCode = -1;        // -1: none (a report that went back to the menu, a static log the dynamic run followed)
    bool ExitCodeFromLog = true;  // the exit code is what the log implies, not what kavel reported
};

// Reads a kavel log. False when `text` is not a kavel log (`*error` says why).
bool ReadKavelLog(const std::string &text, LogResults *out, std::string *error);
