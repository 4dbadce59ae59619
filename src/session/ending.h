// ending.h - every end of a run: the closing line, the disconnect, the log files kept, the exit codes
//
// A run ends at its verdict, at the operator's Quit, at Ctrl-C (or a closed
// terminal, or termination), when operator input runs out, when a log file
// cannot be written, when a layer below cannot go on, or when an unattended
// run has no rule for a prompt. Every one of them writes the statistics once
// a run is under way and ends through EndRun, so that a closing line names
// only a file that is there when kavel has ended.
#pragma once

// Exit codes besides the run results PASS (0), FAIL (2), INCOMPLETE (4) and ALREADY_COMPLETED (64).
constexpr int EXIT_STARTUP_FAILED = 2;
constexpr int EXIT_CTRL_C = 32;
constexpr int EXIT_OPERATOR_ABORT = 4;

extern int gRunIncomplete;    // the operator cut a monitored section short; cleared before each run part
extern int gOperatorAbort;    // the run was ended by the operator (abort, Ctrl-C, monitor exit)
extern int gResumeDynamic;    // section 10 continued an existing dynamic log; read by section 11 and EndRun
extern int gRunUnderWay;      // the vehicle questions are answered and a run part runs (the vehicle
                              // report until it returns to the menu); its ending writes the statistics

// The temporary log, when a closing line names it although the run had no
// log of its own yet, is kept under its name with this added.
constexpr const char *KEPT_TEMP_LOG_SUFFIX = "-unfinished.log";

// Puts every ending in place for a program run: the Ctrl-C handler, the
// exit cleanup (the temporary log removed unless a closing line named it),
// and the handlers of the layers below (end of input, a failed log write, a
// run that cannot go on, an unattended run without a rule); no run under way.
void InstallRunEndings();

// The exit code of a run that ended with `result`: an abort's once a log
// file could not be written to its end (Ctrl-C keeps its own).
int ExitCodeFor(int result);

// The closing steps of a static or dynamic run at its verdict: the
// statistics, EndRun, the stores released. Returns the exit code.
int CloseRun(int result);

// Start-up failed after its message: nothing was tested, no message names
// the temporary log. Ends the program with EXIT_STARTUP_FAILED.
[[noreturn]] void StartUpFailed();

// The operator chose E at the menu: ends the program at once with exit code 0.
[[noreturn]] void ExitAtMenu();

// The closing steps shared by every end of a run: closing line, disconnect,
// files, temporary log, library. A closing line names only a file that is
// there when kavel has ended: the run's own log, or the temporary log kept
// (section 10 under its own name, any other part with KEPT_TEMP_LOG_SUFFIX
// added). Without a closing line the temporary log is removed.
void EndRun(int result, int section);

// The operator chose Quit (or operator input ended): ends the program with
// exit code 4, with the statistics when a run is under way.
[[noreturn]] void AbortRun();

// Ctrl-C, a closed terminal, termination (process.h): ends the program with
// exit code 32, with the statistics when a run is under way. Runs on the
// Ctrl-C thread (or on the main thread when its input found the terminal
// gone; when that thread is already ending the program, it returns and the
// ending goes on). While another thread ends the program, it waits for that end.
void CtrlHandler();
