// run.cc - start-up, the menu loop and the static and dynamic run chains
#include "app/run.h"

#include <cstdio>
#include <cstring>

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
#include "sequences/buffers.h"
#include "sequences/sections.h"
#include "session/ending.h"
#include "verify/dtc/dtc.h"

// Takes the tester from start-up to exit: it opens a temporary log and the pass-through device,
// then loops over the vehicle questions until a static or dynamic run ends the program. A vehicle
// report returns to the questions. A static run moves logging from the temporary log to a newly
// created file and, if a link was established and the operator agrees, leads into the dynamic run,
// which starts on the temporary log again. The chains share global state with the sections: run
// flags that a section may set even when it returns PASS, and the current section number.
int gRunPart = RUN_NONE;
int gIso15765Answer = 0;
// Indexed by section number minus 5, so the order here is the order of execution.
int (*gStaticSections[STATIC_SECTION_COUNT])() = {TestSection5, TestSection6, TestSection7, TestSection8,
                                                  TestSection9};

namespace {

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

// The static log's name for `counter`: "%d-%s-%s-%ld.log", with make and
// model shortened (each keeps at least an equal share) when the whole name
// would not fit in 79 characters. Different counters never give equal names.
void StaticLogName(char *name, size_t size, long counter) {
    // The counter's part is formatted first and never shortened, which is what keeps names for
    // different counters distinct.
    char tail[32];
    snprintf(tail, sizeof tail, "-%ld.log", counter);
    char year[16];
    snprintf(year, sizeof year, "%d-", gUserInput.ModelYear);
    size_t room = LOG_NAME_MAX - strlen(year) - strlen(tail) - 1;  // the dash between make and model
    size_t make = strlen(gUserInput.Make), model = strlen(gUserInput.Model);
    if (make + model > room) {
        // With year 2024 and counter 1, room is 79 - 5 - 6 - 1 = 67. Two overlong names get 33 and
        // 34 characters; a make of 10 with a model of 80 keeps all 10 and leaves the model 57.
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
        // Only a name already taken is worth another counter; after any other failure the loop
        // gives up at once.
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
    // Read after the switch to the static log, so that the echoed configuration lines go there.
    ReadConfigFile();

    Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER, "(Q12) Enter your name and/or contact information (optional)\n");
    gRunFailureSeen = 0;
    gRunIncomplete = 0;
    gEngineRunning = 0;
    gPendingDTCExpected = gConfirmedDTCExpected = gFaultRepairedCycles = 0;

    int result = PASS;
    for (int s = 5; s < 5 + STATIC_SECTION_COUNT; s++) {
        // Section 5 starts at once; the four later sections each wait 5 seconds first.
        if (s > 5) SleepWithCountdown(SECTION_PAUSE_MS, "Pause before section %d", s);
        gTestSection = s;
        if (gStaticSections[s - 5]() != PASS) {
            result = FAIL;
            break;
        }
    }
    // A section can return PASS and still have recorded a failure, so the flag has the last word.
    if (gRunFailureSeen) result = FAIL;
    Log(result == PASS ? LOG_ALL_PASSED : LOG_ALL_FAILED, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Static");
    return result;
}

// Runs sections 10 and 11; returns the dynamic run's result.
int DynamicRun() {
    // After a static run this is a second read: the ignore lists are refilled, within the capacity
    // fixed when each was first allocated.
    ReadConfigFile();
    gResumeDynamic = 0;
    gRunFailureSeen = 0;
    gRunIncomplete = 0;
    gTestSection = 10;
    AllocateDynamicBuffers();
    // Section 10 receives the resume flag by address, and section 11 is later given its value.
    int result = TestSection10(&gResumeDynamic);
    ReleaseDynamicBuffers();
    if (result == FAIL) {
        Log(LOG_ALL_FAILED, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Dynamic");
        return FAIL;
    }
    // Leaves without a closing summary line, and section 11 is not run.
    if (result == ALREADY_COMPLETED) return ALREADY_COMPLETED;

    // Section 10's flags are set aside so that section 11 starts with clear ones; both sets count
    // in the verdict below.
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
    // Tested after failure, so an incomplete section 10 followed by a failed section 11 gives
    // FAIL.
    if (result == INCOMPLETE || incomplete10 || gRunIncomplete) {
        Log(LOG_ALL_INCOMPLETE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Dynamic");
        return INCOMPLETE;
    }
    Log(LOG_ALL_PASSED, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Dynamic");
    return PASS;
}

}  // namespace

int KavelMain() {
    InstallRunEndings();
    // Unbuffered output makes a prompt without a line end appear before the program waits for
    // input.
    setvbuf(stdout, nullptr, _IONBF, 0);
    ResetLogRing();
    LogResetLineTick();
    gLogHeaderDevice = nullptr;  // until the device is open
    gUserInput = UserInput{};
    gTesterPresentEnabled = 1;
    gTestSection = gTestSubsection = 0;

    ConsoleWrite(kBanner);
    PlatformSleepMs(1000);

    gTempLogFile = CreateTempLogFile(gTempLogFileName, sizeof gTempLogFileName);
    if (!gTempLogFile) {
        // LOGFILE_OFF because no log file exists yet; later start-up failures are logged to the
        // file too.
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
                // Any answer other than Y ends the program with the static result. The question is
                // asked even after a failed static run, provided the link was established.
                dynamic = Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO,
                              "Would you like to run dynamic tests?") == 'Y';
            }
            // Pairs with the allocation at the start of StaticRun and is done whether or not the
            // dynamic run follows.
            ReleaseDtcList();
            if (!dynamic) return CloseRun(result);
            LogRunStatistics();  // the static part's figures end its own log
            // The handle and name are saved before UseTempLog redirects logging, because the
            // static file still has to be closed and its results written under that name.
            FILE *staticLog = gLogFile;
            char staticName[LOG_FILE_NAME_SIZE];
            snprintf(staticName, sizeof staticName, "%s", gLogFileName);
            UseTempLog();
            LogCloseFile(staticLog, staticName);
            WriteResultsBeside(staticName, -1);  // the program goes on: no exit code yet
        }
        // Reached directly from the menu or after an accepted static run; CloseRun then receives
        // the dynamic result.
        result = DynamicRun();
        return CloseRun(result);
    }
}

