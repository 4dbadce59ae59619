// log.h - Log: the one way kavel talks to the operator and writes its log file
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Result codes shared by the whole program (bit values, so handlers can OR them).
enum ResultCode {
    PASS = 0,
    FAIL = 2,
    INCOMPLETE = 4,
    ERRORS = 8,
    REPEAT_REQUEST = 16,
    ALREADY_COMPLETED = 64,
};

// Message categories: the prefix Log puts before the text and its side effects.
enum LogType {
    LOG_USER_WARNING = 1,     // "USER WARNING: ", user-warning counter
    LOG_FAILURE = 2,          // "FAILURE: ", failure counter and all failure flags
    LOG_WARNING = 3,          // "WARNING: ", warning counter
    LOG_INFORMATION = 4,      // "INFORMATION: "
    LOG_PROMPT = 5,           // no message line: the text becomes the prompt
    LOG_TEST_BEGIN = 6,       // "TEST: **** Test S.N <title> ****"
    LOG_TEST_PASSED = 7,      // "RESULTS: **** Test S.N PASSED ****"
    LOG_TEST_FAILED = 8,      // "RESULTS: **** Test S.N FAILED ****"
    LOG_TEST_INCOMPLETE = 9,  // "RESULTS: **** Test S.N INCOMPLETE ****"
    LOG_ALL_PASSED = 10,      // "RESULTS: **** All Kavel-3 <text> Tests PASSED ****"
    LOG_ALL_FAILED = 11,      // "RESULTS: **** Kavel-3 <text> Test FAILED ****"
    LOG_ALL_INCOMPLETE = 12,  // "RESULTS: **** Kavel-3 <text> Test INCOMPLETE ****"
    LOG_PLAIN = 13,           // the text unchanged, no time stamp in the log
    LOG_NETWORK = 14,         // "NETWORK: "
    LOG_FAILURE_ALT = 15,     // as LOG_FAILURE, but the plain continue prompt
    LOG_RESULTS = 16,         // "RESULTS: "
    LOG_J2534_FAILURE = 20,   // "J2534 FAILURE:  <text>  PassThruGetLastError=<device text>"
};

// What Log asks the operator after the message.
enum PromptKind {
    PROMPT_NONE = 0,                // nothing asked; Log returns 'Y'
    PROMPT_ENTER = 1,               // Press Enter (also any value above 6)
    PROMPT_YES_NO = 2,              // until Y or N
    PROMPT_YES_NO_ALL_COMMENT = 3,  // until Y, N, A (all yes from now on) or C (comment)
    PROMPT_QUIT_CONTINUE = 4,       // until Q or C
    PROMPT_NO_WAIT = 5,             // shown only; the caller reads the answer itself
    PROMPT_COMMENT = 6,             // an optional comment line
};

// The to-screen and to-log-file flags of Log.
enum { SCREEN_OFF = 0, SCREEN_ON = 1 };
enum { LOGFILE_OFF = 0, LOGFILE_ON = 1 };

constexpr size_t LOG_MESSAGE_MAX = 2047;  // a formatted message is cut after this
constexpr size_t ANSWER_LINE_MAX = 254;   // an operator's answer line
constexpr int COMMENT_MAX = 639;          // an operator's comment
constexpr size_t LOG_FILE_NAME_SIZE = 256;

// Formats the message, prefixes its category, shows it (toScreen = 1 and the
// echo on), appends it to the log file (toLog = 1), counts it, raises the
// failure flags, and asks `prompt`. Returns the upper-cased first character of
// the answer, 'Y' when nothing was asked. Never fails visibly.
char Log(LogType type, int toScreen, int toLog, int prompt, const char *format, ...)
    __attribute__((format(printf, 5, 6)));

// The log-file writer used by Log: a time-stamped line ("+%06ldms "), or the
// text unchanged for LOG_PLAIN; into the log ring in buffered mode.
void WriteLogLine(const char *text, LogType type);

// Appends `size` bytes of `text` to the log file as they are (no stamp, never
// into the log ring) and flushes it: the copied temporary log, the ring's dumps.
void AppendToLogFile(const char *text, size_t size);

// Every write of the log file is checked. When one fails (a full disk, a
// medium gone), nothing more goes into that file, so that it keeps what was
// written up to there, and LogWriteFailed reports it.
//
// LogWriteFailed: a log file could not be written; `name` is the file, `why`
// the system's reason. Shows the FAILURE "Cannot write log file %s: %s\n" on
// the screen (and logs it where the log file still takes it), notes the
// failure for the exit code and runs gLogWriteFailedHandler.
void LogWriteFailed(const char *name, const char *why);
// Closes a log file; a close that fails is reported through LogWriteFailed.
// The caller has made another file (or none) the log file first.
void LogCloseFile(FILE *file, const char *name);
// True when a log file could not be written since the program started.
bool LogWriteHasFailed();
// Run by LogWriteFailed (the run flow ends the program as an abort, unless an
// ending is under way already); null in tests of Log alone: the run goes on.
extern void (*gLogWriteFailedHandler)();

// Ends the program from below the run flow, when the run cannot go on (the
// device cannot be opened again): gEndTheRunHandler, which the run flow
// installs, writes the statistics and the closing steps and exits with
// `code`, so that the log is complete; without one the program exits at once.
[[noreturn]] void EndTheRun(int code);
extern void (*gEndTheRunHandler)(int code);

// The log header (date, file name, build line, time-stamp notes, system line,
// then the pass-thru device's identity through gLogHeaderDevice).
void LogHeader(int toScreen, int toLog);
// The build line alone.
void LogBuildBanner(int toScreen, int toLog);

// Writes `text` to the screen only, as it is, whatever the screen echo: the
// self-overwriting lines of countdown.h. Nothing of it reaches the log.
void WriteScreenText(const char *text);

// Discards key presses and typed-ahead input before a question.
void FlushKeyboard();

// Reads one operator line (at most size - 1 characters, without the line end).
// At end of input the end-of-input handler runs (it ends the program as an
// operator abort); without one, or once input has ended, the line is empty.
// Returns the length, or -1 when no line could be read.
int ReadOperatorLine(char *buf, size_t size);

// Log ring for the long monitoring loops (buffered mode).
void StartLogEntry();
void WriteNewestLogEntry();
void DumpLogRing();
void ResetLogRing();

uint32_t GetFailureCount();

// How many lines have been given to the log file writer since the program
// started (whether or not a log file was open): a prompt asked again with
// nothing written in between was asked again because its answer was refused.
uint32_t LogLinesWritten();

// Takes the current tick as the previous log line's, so that the next line's
// "+%06ldms" stamp counts from now (program start).
void LogResetLineTick();

// Called once when standard input ends (the run flow ends the program as an
// operator abort); null in tests that want empty answers instead.
extern void (*gEndOfInputHandler)();

// Called when the operator answers Quit to a Quit/Continue question (the run
// flow ends the run as an operator abort, exit code 4, and does not return);
// null in tests: the caller goes on.
extern void (*gQuitHandler)();

// Writes the lines that identify the open pass-thru device (its name, library,
// width and versions) at the end of every log header; set by the start-up
// once the device is open, null before (and in tests that want no such lines).
extern void (*gLogHeaderDevice)(int toScreen, int toLog);

// What the J2534 FAILURE line shows after "PassThruGetLastError=" when the
// device gives no text.
constexpr const char *DEVICE_TEXT_EMPTY = "(empty)";

// Claims the end of the program for the calling thread, at the start of
// every ending: from now on only this thread may log, so no half-written line
// can follow the ending's lines, and end of input no longer starts an ending
// of its own (what the ending asks reads as an empty answer). Returns at once
// when this thread already owns the end; any other thread that claims it or
// calls Log afterwards waits until the program ends.
void LogClaimEnd();
// LogClaimEnd for an ending nobody answers (Ctrl-C, a closed terminal,
// termination): operator input is closed as well (prompts take empty answers).
void LogBeginShutdown();
// True when the calling thread owns the end of the program (an ending is under way on it).
bool LogEndIsMine();
// Tests: a fresh program run in the same process, with nobody owning the end
// and no log file that failed.
void LogResetShutdown();

// Sets the user-warning, failure, J2534-failure and warning counters to 0
// (the comment counter counts on for the whole program).
void ResetMessageCounters();
// A log starts over for the next run (the temporary log after the vehicle
// report): the message counters and every failure flag are cleared, so that
// the next run's verdict, totals and closing line count only its own lines.
void LogStartOver();

// The current log file and the temporary log, both owned by the run flow;
// Log only appends to gLogFile.
extern FILE *gLogFile;                           // where Log writes (null: screen only)
extern char gLogFileName[LOG_FILE_NAME_SIZE];    // its name, printed in the header
extern FILE *gTempLogFile;                       // the temporary log, from start-up to EndRun
extern char gTempLogFileName[LOG_FILE_NAME_SIZE];

// Copies the whole temporary log to the end of the current log file (a run's
// own log starts with what was logged before it had one).
void CopyTempLog();
// Makes the temporary log the current log file again.
void UseTempLog();

// Run counters (written by Log; printed and reset by the run statistics).
extern uint32_t gUserWarningCount;
extern uint32_t gFailureCount;
extern uint32_t gWarningCount;
extern uint32_t gJ2534FailureCount;
extern uint32_t gCommentCount;

// Flags.
extern int gTestStepFailed;    // a FAILURE during the current step; cleared by each step
extern int gRunFailureSeen;    // a FAILURE during the current run part; cleared by the run flow
extern int gProgramFailed;     // any FAILURE or J2534 FAILURE since the start or since the log last
                               // started over (LogStartOver); chooses the closing line
extern int gAllYes;            // the operator answered A(ll yes); never cleared
extern int gScreenEchoOff;     // the drive-cycle monitors own the screen
extern int gLogBuffered;       // log lines go into the log ring
extern int gInputClosed;       // no more operator input will be read (end of input, Ctrl-C)

// The current test number S.N of every header and verdict line; written by the
// run flow (section) and the test sequences (subsection).
extern int gTestSection;
extern int gTestSubsection;
