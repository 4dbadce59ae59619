// ending.cc - every end of a run: the closing line, the disconnect, the log files kept, the exit codes
#include "session/ending.h"

#include <cstdarg>
#include <cstdio>

#include "log/log.h"
#include "log/operator.h"
#include "log/statistics.h"
#include "obd/protocol.h"
#include "obd/store.h"
#include "passthru/binding.h"
#include "passthru/channel.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "results/beside.h"

int gRunIncomplete = 0;
int gOperatorAbort = 0;
int gResumeDynamic = 0;
int gRunUnderWay = 0;

namespace {

bool gTempLogKept = false;  // EndRun kept the temporary log: a closing line names it

// A log file could not be written (its FAILURE is on the screen): the run
// ends as an abort, without the statistics, which the log could no longer
// take; the closing line names the file, which keeps what was written. An
// ending already under way on this thread goes on; CloseRun then gives the
// abort's exit code.
void OnLogWriteFailed() {
    if (LogEndIsMine()) return;
    LogClaimEnd();
    gOperatorAbort = 1;
    EndRun(EXIT_OPERATOR_ABORT, gTestSection);
    PlatformExit(EXIT_OPERATOR_ABORT);
}

// A layer below cannot go on (the device cannot be opened again): the run
// ends with its statistics and closing steps, as every ending does.
[[noreturn]] void OnRunCannotGoOn(int code) {
    LogClaimEnd();
    if (gRunUnderWay) LogRunStatistics();
    EndRun(code, gTestSection);
    PlatformExit(ExitCodeFor(code));
}

// Operator input has ended (a pipe or file ran out, or the terminal closed).
void OnEndOfInput() {
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "End of operator input: no further answers can be read\n");
    AbortRun();
}

// An unattended run cannot go on (operator.h): no rule answers a prompt, or a
// rule's command failed. Ends like an operator abort, with its own exit code.
[[noreturn]] void EndUnattended(int code, const char *message) {
    LogClaimEnd();
    gInputClosed = 1;  // the ending's own prompts take empty answers
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s\n", message);
    gOperatorAbort = 1;
    if (gRunUnderWay) LogRunStatistics();
    EndRun(code, gTestSection);
    PlatformExit(code);
}

// Every end of the program passes here last (PlatformExit): the temporary
// log is removed unless a closing line named it.
void ExitCleanup() {
    LogClaimEnd();  // an ending on another thread finishes first
    if (gTempLogFile) {
        if (gLogFile == gTempLogFile) gLogFile = nullptr;
        fclose(gTempLogFile);
        gTempLogFile = nullptr;
    }
    if (!gTempLogKept && gTempLogFileName[0] && FileExists(gTempLogFileName)) FileDelete(gTempLogFileName);
}

// Screen-only lines of the closing steps (not through Log: the log files are closed).
__attribute__((format(printf, 1, 2))) void Say(const char *format, ...) {
    char text[2 * LOG_FILE_NAME_SIZE + 128];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    ConsoleWrite(text);
    ConsoleWrite("\n");
}

}  // namespace

void InstallRunEndings() {
    PlatformInstallCtrlHandler(CtrlHandler);
    PlatformSetExitCleanup(ExitCleanup);
    gTempLogKept = false;
    gRunUnderWay = 0;
    gOperatorAbort = gRunIncomplete = 0;
    gEndOfInputHandler = OnEndOfInput;
    gLogWriteFailedHandler = OnLogWriteFailed;
    gEndTheRunHandler = OnRunCannotGoOn;
    gOperatorEndHandler = EndUnattended;
    gQuitHandler = AbortRun;
}

// The exit code of a run that ended with `result`: an abort's once a log
// file could not be written to its end (Ctrl-C keeps its own).
int ExitCodeFor(int result) {
    return LogWriteHasFailed() && result != EXIT_CTRL_C ? EXIT_OPERATOR_ABORT : result;
}

// The closing steps of a static or dynamic run; returns the exit code (an
// abort's when a log file could not be written to its end).
int CloseRun(int result) {
    LogClaimEnd();
    LogRunStatistics();
    EndRun(result, gTestSection);
    ReleaseEcuStores();
    return ExitCodeFor(result);
}

void StartUpFailed() {
    LogClaimEnd();
    UnloadPassThruLibrary();
    PlatformExit(EXIT_STARTUP_FAILED);
}

void ExitAtMenu() {
    // The temporary log holds nothing that another file does not: the exit
    // cleanup removes it.
    LogClaimEnd();
    PlatformExit(PASS);
}

void EndRun(int result, int section) {
    LogClaimEnd();  // at once when the ending that calls it has claimed it already
    // A dynamic run that ended inside section 10 leaves its results in the
    // temporary file, under the temporary name; but a vehicle's log that
    // earlier runs wrote keeps its name, with this run's lines at its end.
    const bool section10 = section == 10 && result != ALREADY_COMPLETED && !gResumeDynamic;
    const bool logIsTemp = !gLogFile || gLogFile == gTempLogFile;
    char kept[LOG_FILE_NAME_SIZE + 32];  // the temporary log's name when a closing line names it
    snprintf(kept, sizeof kept, "%s%s", gTempLogFileName, section10 ? "" : KEPT_TEMP_LOG_SUFFIX);
    const char *named = section10 || logIsTemp ? kept : gLogFileName;
    bool closingLine = false;
    if (result == FAIL || gProgramFailed) {
        Log(LOG_PLAIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "\n\n");
        Log(LOG_RESULTS, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "**** Failures detected, view %s file ****\n\n", named);
        closingLine = true;
    } else if (gOperatorAbort) {
        Log(LOG_PLAIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "\n\n");
        Log(LOG_RESULTS, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "**** Test terminated by user, view %s file ****\n\n",
            named);
        closingLine = true;
    }
    if ((closingLine || section != 0) && gPassThruApi.PassThruClose) {
        DisconnectProtocol();
        gPassThruApi.PassThruClose(gDeviceID);
    }

    // Closed once neither is the log file any more: a close that fails can
    // only be told on the screen. The temporary log's close matters only
    // when it is kept.
    FILE *log = logIsTemp ? nullptr : gLogFile;
    FILE *temp = gTempLogFile;
    gLogFile = gTempLogFile = nullptr;
    LogCloseFile(log, gLogFileName);
    if (logIsTemp && (section10 || closingLine))
        LogCloseFile(temp, gTempLogFileName);
    else if (temp)
        fclose(temp);

    if (section10) {
        if (!logIsTemp) {
            if (!FileDelete(gTempLogFileName)) Say("Unable to delete tempfile %s.", gTempLogFileName);
            if (!FileRename(gLogFileName, gTempLogFileName))
                Say("Unable to move logfile to tempfile %s.", gTempLogFileName);
        }
        Say("Test 10 did not complete successfully.\nResults so far saved in tempfile %s.", gTempLogFileName);
        gTempLogKept = true;
    } else if (closingLine && logIsTemp) {
        gTempLogKept = true;
        if (!FileRename(gTempLogFileName, kept)) Say("Unable to rename tempfile %s to %s.", gTempLogFileName, kept);
    } else if (gTempLogFileName[0] && !FileDelete(gTempLogFileName)) {
        Say("Unable to delete tempfile %s.", gTempLogFileName);
    }
    // The log that stays, whichever it is, gets its results file beside it,
    // read back from the log itself; this is every end of a run.
    if (section10)
        WriteResultsBeside(gTempLogFileName, ExitCodeFor(result));
    else if (!logIsTemp)
        WriteResultsBeside(gLogFileName, ExitCodeFor(result));
    else if (closingLine)
        WriteResultsBeside(kept, ExitCodeFor(result));
    if (!UnloadPassThruLibrary()) ConsoleWrite("Unable to Free J2534 DLL\n\n");
}

void AbortRun() {
    LogClaimEnd();
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "User Aborted :: terminating application\n\n");
    gOperatorAbort = 1;
    if (gRunUnderWay) LogRunStatistics();
    EndRun(EXIT_OPERATOR_ABORT, gTestSection);
    PlatformExit(EXIT_OPERATOR_ABORT);
}

void CtrlHandler() {
    // The ending under way on this thread found its terminal gone at one of
    // its own prompts: it goes on with empty answers.
    if (LogEndIsMine()) return;
    LogBeginShutdown();
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Ctrl-C :: terminating application\n\n");
    gOperatorAbort = 1;
    if (gRunUnderWay) LogRunStatistics();
    EndRun(EXIT_CTRL_C, gTestSection);
    PlatformExit(EXIT_CTRL_C);
}
