// run.cc - start-up, the menu loop, the static and dynamic run chains, and every end of the program
#include "app/run.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/buffers.h"
#include "log/user_input.h"
#include "config/config.h"
#include "log/countdown.h"
#include "log/log.h"
#include "log/operator.h"
#include "log/statistics.h"
#include "obd/protocol.h"
#include "obd/store.h"
#include "passthru/channel.h"
#include "passthru/binding.h"
#include "passthru/devices.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "results/beside.h"
#include "sequences/sections.h"
#include "verify/dtc/dtc.h"

int gRunPart = RUN_NONE;
int gRunIncomplete = 0;
int gOperatorAbort = 0;
int gResumeDynamic = 0;
int gIso15765Answer = 0;
int gRunUnderWay = 0;
int (*gStaticSections[STATIC_SECTION_COUNT])() = {TestSection5, TestSection6, TestSection7, TestSection8,
                                                  TestSection9};

namespace {

bool gTempLogKept = false;  // EndRun kept the temporary log: a closing line names it

constexpr uint32_t SECTION_PAUSE_MS = 5000;  // between two static sections
constexpr long MAX_LOG_COUNTER = 999999;     // of the static log's file name
constexpr size_t LOG_NAME_MAX = 79;          // characters of the static log's file name

const char kBanner[] =
    "\n"
    "    #    #    ##    #    #  ######  #\n"
    "    #   #    #  #   #    #  #       #\n"
    "    ####    #    #  #    #  #####   #\n"
    "    #  #    ######   #  #   #       #\n"
    "    #   #   #    #    ##    #       #\n"
    "    #    #  #    #    ##    ######  ######\n"
    "\n"
    "    OBD-II compliance tester\n\n";

// The exit code of a run that ended with `result`: an abort's once a log
// file could not be written to its end (Ctrl-C keeps its own).
int ExitCodeFor(int result) {
    return LogWriteHasFailed() && result != EXIT_CTRL_C ? EXIT_OPERATOR_ABORT : result;
}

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

// The static log's name for `counter`: "%d-%s-%s-%ld.log", with make and
// model shortened (each keeps at least an equal share) when the whole name
// would not fit in 79 characters. Different counters never give equal names.
void StaticLogName(char *name, size_t size, long counter) {
    char tail[32];
    snprintf(tail, sizeof tail, "-%ld.log", counter);
    char year[16];
    snprintf(year, sizeof year, "%d-", gUserInput.ModelYear);
    size_t room = LOG_NAME_MAX - strlen(year) - strlen(tail) - 1;  // the dash between make and model
    size_t make = strlen(gUserInput.Make), model = strlen(gUserInput.Model);
    if (make + model > room) {
        size_t half = room / 2;
        if (make > half && model > room - half) {
            make = half;
            model = room - half;
        } else if (make > half) {
            make = room - model;
        } else {
            model = room - make;
        }
    }
    snprintf(name, size, "%s%.*s-%.*s%s", year, static_cast<int>(make), gUserInput.Make, static_cast<int>(model),
             gUserInput.Model, tail);
}

// Runs sections 5 to 9; the first result that is not PASS stops the chain.
int StaticRun() {
    if (AllocateDtcList() != PASS) PlatformExit(EXIT_STARTUP_FAILED);
    char name[LOG_NAME_MAX + 1];
    FILE *log = nullptr;
    for (long counter = 1; counter <= MAX_LOG_COUNTER && !log; counter++) {
        StaticLogName(name, sizeof name, counter);
        bool existed = false;
        log = CreateNewFile(name, &existed);  // never overwrites an earlier log
        if (!log && !existed) break;
    }
    if (!log) {
        // Into the temporary log as well: the closing line names it.
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Cannot open log file %s\n", name);
        EndRun(FAIL, gTestSection);
        PlatformExit(FAIL);
    }
    gLogFile = log;
    snprintf(gLogFileName, sizeof gLogFileName, "%s", name);
    LogHeader(SCREEN_ON, LOGFILE_ON);
    CopyTempLog();
    ReadConfigFile();

    Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER, "(Q12) Enter your name and/or contact information (optional)\n");
    gRunFailureSeen = 0;
    gRunIncomplete = 0;
    gEngineRunning = 0;
    gPendingDTCExpected = gConfirmedDTCExpected = gFaultRepairedCycles = 0;

    int result = PASS;
    for (int s = 5; s < 5 + STATIC_SECTION_COUNT; s++) {
        if (s > 5) SleepWithCountdown(SECTION_PAUSE_MS, "Pause before section %d", s);
        gTestSection = s;
        if (gStaticSections[s - 5]() != PASS) {
            result = FAIL;
            break;
        }
    }
    if (gRunFailureSeen) result = FAIL;
    Log(result == PASS ? LOG_ALL_PASSED : LOG_ALL_FAILED, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Static");
    return result;
}

// Runs sections 10 and 11; returns the dynamic run's result.
int DynamicRun() {
    ReadConfigFile();
    gResumeDynamic = 0;
    gRunFailureSeen = 0;
    gRunIncomplete = 0;
    gTestSection = 10;
    AllocateDynamicBuffers();
    int result = TestSection10(&gResumeDynamic);
    ReleaseDynamicBuffers();
    if (result == FAIL) {
        Log(LOG_ALL_FAILED, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Dynamic");
        return FAIL;
    }
    if (result == ALREADY_COMPLETED) return ALREADY_COMPLETED;

    int failed10 = gRunFailureSeen, incomplete10 = gRunIncomplete;
    gRunFailureSeen = gRunIncomplete = 0;
    gTestSection = 11;
    AllocateSection11Buffers();
    result = TestSection11(gResumeDynamic);
    ReleaseSection11Buffers();
    if (result == FAIL || failed10 || gRunFailureSeen) {
        Log(LOG_ALL_FAILED, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Dynamic");
        return FAIL;
    }
    if (result == INCOMPLETE || incomplete10 || gRunIncomplete) {
        Log(LOG_ALL_INCOMPLETE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Dynamic");
        return INCOMPLETE;
    }
    Log(LOG_ALL_PASSED, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Dynamic");
    return PASS;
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

// Start-up failed after its message: nothing was tested, no message names
// the temporary log.
[[noreturn]] void StartUpFailed() {
    LogClaimEnd();
    UnloadPassThruLibrary();
    PlatformExit(EXIT_STARTUP_FAILED);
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

void CopyTempLog() {
    if (!gTempLogFile || !gLogFile || gTempLogFile == gLogFile) return;
    fflush(gTempLogFile);
    rewind(gTempLogFile);
    char line[4096];
    while (fgets(line, sizeof line, gTempLogFile)) AppendToLogFile(line, strlen(line));
    fseek(gTempLogFile, 0, SEEK_END);
}

void UseTempLog() {
    gLogFile = gTempLogFile;
    snprintf(gLogFileName, sizeof gLogFileName, "%s", gTempLogFileName);
}

int KavelMain() {
    PlatformInstallCtrlHandler(CtrlHandler);
    PlatformSetExitCleanup(ExitCleanup);
    gTempLogKept = false;
    gRunUnderWay = 0;
    setvbuf(stdout, nullptr, _IONBF, 0);
    ResetLogRing();
    LogResetLineTick();
    gEndOfInputHandler = OnEndOfInput;
    gLogWriteFailedHandler = OnLogWriteFailed;
    gEndTheRunHandler = OnRunCannotGoOn;
    gOperatorEndHandler = EndUnattended;
    gLogHeaderDevice = nullptr;  // until the device is open
    gUserInput = UserInput{};
    gTesterPresentEnabled = 1;
    gOperatorAbort = gRunIncomplete = 0;
    gTestSection = gTestSubsection = 0;

    ConsoleWrite(kBanner);
    PlatformSleepMs(1000);

    gTempLogFile = CreateTempLogFile(gTempLogFileName, sizeof gTempLogFileName);
    if (!gTempLogFile) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "Cannot open temp log file\n");
        PlatformExit(EXIT_STARTUP_FAILED);
    }
    UseTempLog();

    if (SelectPassThruDevice() != PASS) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "J2534 interface not found\n");
        StartUpFailed();
    }
    int32_t r = gPassThruApi.PassThruOpen(nullptr, &gDeviceID);
    if (r != STATUS_NOERROR) {
        LogJ2534Error("PassThruOpen", r);
        StartUpFailed();
    }
    gLogHeaderDevice = LogDeviceIdentity;

    for (;;) {
        int part = AskVehicleQuestions();
        gRunUnderWay = 1;
        if (part == RUN_REPORT) {
            VehicleReport();
            gRunUnderWay = 0;
            continue;
        }
        int result;
        if (part == RUN_STATIC) {
            result = StaticRun();
            bool dynamic = false;
            if (!gLinkEstablished) {
                Log(LOG_PLAIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "\n\n");
                Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "Protocol determination unsuccessful. Unable to continue to Dynamic Tests.\n\n");
            } else {
                dynamic = Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO,
                              "Would you like to run dynamic tests?") == 'Y';
            }
            ReleaseDtcList();
            if (!dynamic) return CloseRun(result);
            LogRunStatistics();  // the static part's figures end its own log
            FILE *staticLog = gLogFile;
            char staticName[LOG_FILE_NAME_SIZE];
            snprintf(staticName, sizeof staticName, "%s", gLogFileName);
            UseTempLog();
            LogCloseFile(staticLog, staticName);
            WriteResultsBeside(staticName, -1);  // the program goes on: no exit code yet
        }
        result = DynamicRun();
        return CloseRun(result);
    }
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
    // temporary file, under the temporary name.
    const bool section10 = section == 10 && result != ALREADY_COMPLETED;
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
