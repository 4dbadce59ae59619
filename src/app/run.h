// run.h - the program's run flow: start-up, the menu, the run chains, the end
#pragma once

#include "session/ending.h"  // the exit codes, EndRun, AbortRun, CtrlHandler

// What the operator chose at the menu (Q02).
enum RunPart {
    RUN_NONE = 0,
    RUN_STATIC = 1,   // sections 5 to 9
    RUN_DYNAMIC = 2,  // sections 10 and 11
    RUN_REPORT = 3,   // the vehicle report
};

extern int gRunPart;          // the run part now running (enum RunPart); written by the menu
extern int gIso15765Answer;   // the Q14 answer (0 when not asked), for its display name

// The sections of the static run, 5 to 9, in order (TestSection5 ...
// TestSection9). Tests of the run flow put stand-ins here for sections this
// version of kavel does not have yet.
constexpr int STATIC_SECTION_COUNT = 5;
extern int (*gStaticSections[STATIC_SECTION_COUNT])();

// The whole program: start-up, the menu loop, a run, the closing steps.
// Returns the exit code (most ends leave through PlatformExit instead).
int KavelMain();

// One pass through the vehicle questions (Q02 to Q15). Returns the menu
// choice (enum RunPart); E ends the program with exit code 0.
int AskVehicleQuestions();
