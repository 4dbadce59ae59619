// run.h - the program's run flow: start-up, the menu, the run chains, the end
#pragma once

// What the operator chose at the menu (Q02).
enum RunPart {
    RUN_NONE = 0,
    RUN_STATIC = 1,   // sections 5 to 9
    RUN_DYNAMIC = 2,  // sections 10 and 11
    RUN_REPORT = 3,   // the vehicle report
};

// Exit codes besides the run results PASS (0), FAIL (2), INCOMPLETE (4) and ALREADY_COMPLETED (64).
constexpr int EXIT_STARTUP_FAILED = 2;
constexpr int EXIT_CTRL_C = 32;
constexpr int EXIT_OPERATOR_ABORT = 4;

extern int gRunPart;          // the run part now running (enum RunPart); written by the menu
extern int gRunIncomplete;    // the operator cut a monitored section short; cleared before each run part
extern int gOperatorAbort;    // the run was ended by the operator (abort, Ctrl-C, monitor exit)
extern int gResumeDynamic;    // section 10 continued an existing dynamic log; read by section 11 and EndRun
extern int gIso15765Answer;   // the Q14 answer (0 when not asked), for its display name
extern int gRunUnderWay;      // the vehicle questions are answered and a run part runs (the vehicle
                              // report until it returns to the menu); its ending writes the statistics

// The sections of the static run, 5 to 9, in order (TestSection5 ...
// TestSection9). Tests of the run flow put stand-ins here for sections this
// version of kavel does not have yet.
constexpr int STATIC_SECTION_COUNT = 5;
extern int (*gStaticSections[STATIC_SECTION_COUNT])();

// The temporary log, when a closing line names it although the run had no
// log of its own yet, is kept under its name with this added.
constexpr const char *KEPT_TEMP_LOG_SUFFIX = "-unfinished.log";

// The whole program: start-up, the menu loop, a run, the closing steps.
// Returns the exit code (most ends leave through PlatformExit instead).
int KavelMain();

// One pass through the vehicle questions (Q02 to Q15). Returns the menu
// choice (enum RunPart); E ends the program with exit code 0.
int AskVehicleQuestions();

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
