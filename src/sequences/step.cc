// step.cc - run a test step and a section's step table; the idle message timing wait
#include "sequences/step.h"

#include "log/user_input.h"
#include "platform/clock.h"

namespace {

// A row may leave its title or texts null, and a null pointer for %s is undefined, so null is
// logged as an empty string.
const char *Text(const char *text) { return text ? text : ""; }

// The empty lines some steps put before each of their instructions.
void Space(int lines) {
    for (int i = 0; i < lines; i++) Log(LOG_PLAIN, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "\n");
}

// The verdict of a failed step; the operator's answer when asked.
StepOutcome Failed(const TestStep &step) {
    if (step.FailedInformation)
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", step.FailedInformation);
    if (step.Verdict == VERDICT_NO_QUESTION) {
        Log(LOG_TEST_FAILED, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", "");
        return STEP_FAILED;
    }
    char answer = Log(LOG_TEST_FAILED, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO_ALL_COMMENT, "%s",
                      Text(step.FailedText));
    // Only 'N' ends the section; any other final answer counts as a failed step that the section
    // survives.
    return answer == 'N' ? STEP_STOPPED_BY_NO : STEP_FAILED;
}

}  // namespace

StepOutcome RunTestStep(const TestStep &step) {
    gTestSubsection = step.Number;
    gTestStepFailed = 0;
    Log(LOG_TEST_BEGIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", Text(step.Title));

    bool allPassed = true;
    for (const StepAction &a : step.Actions) {
        // This break leaves the loop, while one inside the switch leaves only the switch. A row
        // that fills all 16 entries has no STEP_END and stops at the array's end.
        if (a.Kind == STEP_END) break;
        switch (a.Kind) {
        case STEP_INSTRUCTION:
            Space(step.Spacing);
            Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, a.Value, "%s", Text(a.Text));
            break;
        case STEP_QUESTION:
            Space(step.Spacing);
            if (Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO, "%s", Text(a.Text)) != 'Y') {
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", Text(a.Failure));
                allPassed = false;
            }
            break;
        case STEP_ENGINE:
            // The new state holds for the later actions and for the following steps too, until
            // another Engine action changes it.
            gEngineRunning = a.Value;
            break;
        case STEP_CALL:
            if (a.Call) a.Call();
            break;
        case STEP_OPERATION: {
            int result = a.Run ? a.Run() : FAIL;  // a row without its operation never passes
            // END_SECTION is tested before the comparison with PASS, which would otherwise take it
            // for an ordinary failure and go on.
            if (result == END_SECTION) {
                Log(LOG_TEST_FAILED, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", "");
                return STEP_ENDED_SECTION;
            }
            if (result != PASS) allPassed = false;
            break;
        }
        case STEP_DETERMINE:
            if (!a.Run || a.Run() != PASS) {
                LogProtocolDeterminationFailure();
                Log(LOG_TEST_FAILED, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", "");
                return STEP_NO_PROTOCOL;
            }
            break;
        case STEP_END:
            break;
        }
    }
    // gEngineRunning is read only now, so the check sees the state left by the row's last Engine
    // action. It runs even when an operation has already failed.
    if (step.StateCheck && step.StateCheck(gEngineRunning, gUserInput.Hybrid) != PASS) allPassed = false;

    if (allPassed && !gTestStepFailed) {
        Log(LOG_TEST_PASSED, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", "");
        return STEP_PASSED;
    }
    return Failed(step);
}

int RunTestSection(const TestStep *steps, int count) {
    for (int i = 0; i < count; i++)
        if (StepEndsSection(RunTestStep(steps[i]))) return FAIL;
    return PASS;
}

int IdleWait() {
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps: a start of
    // 0xFFFFFFF0 and a tick of 0x10 give 32 ms.
    const uint32_t start = PlatformTickMs();
    uint32_t printedAt = 0;  // ms into the wait of the latest countdown line
    bool printed = false;
    for (;;) {
        const uint32_t elapsed = PlatformTickMs() - start;
        if (elapsed >= IDLE_WAIT_MS) break;
        if (!printed || elapsed - printedAt >= IDLE_COUNTDOWN_MS) {
            // Whole seconds left, rounded up: a wake-up a few milliseconds
            // late still shows the second that has just begun.
            const uint32_t left = (IDLE_WAIT_MS - elapsed + 999) / 1000;
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "Idle Time Remaining = %d sec  \r",
                static_cast<int>(left));
            printedAt = elapsed;
            printed = true;
        }
        // The next line is due one second after the latest one, but the sleep never passes the end
        // of the wait. A line printed at 14003 ms would make the next due at 15003, so the sleep
        // is 997 ms, to 15000. The target is later than elapsed here, so the subtraction cannot
        // wrap.
        const uint32_t nextPrint = printedAt + IDLE_COUNTDOWN_MS;
        PlatformSleepMs((nextPrint < IDLE_WAIT_MS ? nextPrint : IDLE_WAIT_MS) - elapsed);
    }
    Log(LOG_PLAIN, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "\n");
    return PASS;
}
