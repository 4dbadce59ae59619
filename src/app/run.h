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
extern int gResumeDynamic;    // section 10 continued an existing dynamic log; read by section 11
extern int gIso15765Answer;   // the Q14 answer (0 when not asked), for its display name

// The whole program: start-up, the menu loop, a run, the closing steps.
// Returns the exit code (most ends leave through PlatformExit instead).
int KavelMain();

// One pass through the vehicle questions (Q02 to Q15). Returns the menu
// choice (enum RunPart); E ends the program with exit code 0.
int AskVehicleQuestions();

// The operator chose E at the menu: ends the program at once with exit code 0.
[[noreturn]] void ExitAtMenu();

// The closing steps shared by every end of a run: closing line, disconnect,
// files, temporary log, library.
void EndRun(int result, int section);

// The operator chose Quit: ends the program with exit code 4.
[[noreturn]] void AbortRun();

// Ctrl-C: ends the program with exit code 32. Runs on the Ctrl-C thread.
void CtrlHandler();
