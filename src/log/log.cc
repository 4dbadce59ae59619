// log.cc - Log: categorised, time-stamped lines on the console and in the log file, and the prompts
#include "log/log.h"

#include "log/operator.h"
#include "log/printable.h"
#include "log/ring.h"
#include "log/version.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "passthru/passthru_api.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/sysinfo.h"

FILE *gLogFile = nullptr;
char gLogFileName[LOG_FILE_NAME_SIZE] = "";
FILE *gTempLogFile = nullptr;
char gTempLogFileName[LOG_FILE_NAME_SIZE] = "";

uint32_t gUserWarningCount = 0;
uint32_t gFailureCount = 0;
uint32_t gWarningCount = 0;
uint32_t gJ2534FailureCount = 0;
uint32_t gCommentCount = 0;

int gTestStepFailed = 0;
int gRunFailureSeen = 0;
int gProgramFailed = 0;
int gAllYes = 0;
int gScreenEchoOff = 0;
int gLogBuffered = 0;
int gInputClosed = 0;

int gTestSection = 0;
int gTestSubsection = 0;

void (*gEndOfInputHandler)() = nullptr;
void (*gQuitHandler)() = nullptr;
void (*gLogWriteFailedHandler)() = nullptr;
void (*gEndTheRunHandler)(int code) = nullptr;
void (*gLogHeaderDevice)(int toScreen, int toLog) = nullptr;

namespace {

// Serialises whole lines between the main thread and the Ctrl-C thread. Never
// held while the operator's answer is read, nor while a thread waits for the
// end of the program (the ending thread needs it for its own lines).
std::recursive_mutex gLogMutex;

// The thread that owns the end of the program (LogClaimEnd); every other
// thread that logs or claims the end afterwards waits for the end instead.
std::mutex gClaimMutex;  // serialises the claims of the main and the Ctrl-C thread
std::atomic<bool> gShutdown{false};
std::thread::id gShutdownThread;

uint32_t gLastLogTick = 0;  // tick of the previous time-stamped log line
std::atomic<uint32_t> gLinesWritten{0};  // lines given to the log file writer since the start

constexpr size_t WHY_SIZE = 128;  // the system's reason for a failed write

FILE *gUnwritableLogFile = nullptr;  // the log file a write failed on: nothing more goes into it
bool gLogWriteFailed = false;        // a log file could not be written (LogWriteHasFailed)

// A write that failed while gLogMutex was held, reported once it is let go,
// so that the ending the report starts does not run inside a line's lock.
struct PendingWriteFailure {
    bool Pending;
    char Name[LOG_FILE_NAME_SIZE];
    char Why[WHY_SIZE];
};
PendingWriteFailure gPendingFailure = {};

void WaitIfShutDown() {
    if (gShutdown.load() && std::this_thread::get_id() != gShutdownThread)
        for (;;) PlatformSleepMs(1000);  // the Ctrl-C thread ends the process
}

// Takes gLogMutex for one line; when another thread claimed the end of the
// program meanwhile, lets go of it and waits for the end instead.
std::unique_lock<std::recursive_mutex> LockForLine() {
    WaitIfShutDown();
    std::unique_lock<std::recursive_mutex> lock(gLogMutex);
    if (gShutdown.load() && std::this_thread::get_id() != gShutdownThread) {
        lock.unlock();
        WaitIfShutDown();
    }
    return lock;
}

// WriteLogLine's work, with gLogMutex held.
void WriteLogLineLocked(const char *text, LogType type);

// Appends to the log file, with gLogMutex held. A failed write makes the file
// unwritable and is left pending for ReportPendingFailure.
void AppendLocked(const char *text, size_t size) {
    if (!gLogFile || gLogFile == gUnwritableLogFile) return;
    char why[WHY_SIZE];
    if (FileAppend(gLogFile, text, size, why, sizeof why)) return;
    gUnwritableLogFile = gLogFile;
    gPendingFailure.Pending = true;
    snprintf(gPendingFailure.Name, sizeof gPendingFailure.Name, "%s", gLogFileName);
    snprintf(gPendingFailure.Why, sizeof gPendingFailure.Why, "%s", why);
}

// Reports a write that failed under the lock; called after letting go of it.
void ReportPendingFailure() {
    PendingWriteFailure failure;
    {
        std::lock_guard<std::recursive_mutex> lock(gLogMutex);
        if (!gPendingFailure.Pending) return;
        failure = gPendingFailure;
        gPendingFailure.Pending = false;
    }
    LogWriteFailed(failure.Name, failure.Why);
}

void Screen(const char *text) { ConsoleWrite(text); }

constexpr size_t DEVICE_ERROR_TEXT_MAX = 255;  // what kavel reads of PassThruGetLastError's text

// What the device says about its last error, shown safely. Many libraries
// give no text at all: that is shown as such, so that the line never ends in
// a bare "=" that reads like a cut-off log. A text from a failed call is not
// the device's description and is not shown.
void DeviceErrorText(char *out, size_t size) {
    char raw[DEVICE_ERROR_TEXT_MAX + 1] = "";
    int32_t status = STATUS_NOERROR;
    if (gPassThruApi.PassThruGetLastError) status = gPassThruApi.PassThruGetLastError(raw);
    raw[sizeof raw - 1] = '\0';
    if (status != STATUS_NOERROR)
        snprintf(out, size, "(not available: PassThruGetLastError returned %ld)", static_cast<long>(status));
    else if (raw[0] == '\0')
        snprintf(out, size, "%s", DEVICE_TEXT_EMPTY);
    else
        snprintf(out, size, "%s", Showable<sizeof raw>(raw).c_str());
}

// The prompt line text that follows "PROMPT: " for a message of `type`.
void PromptText(LogType type, int kind, const char *message, char *out, size_t size) {
    const bool enter = kind == PROMPT_ENTER;
    switch (type) {
    case LOG_FAILURE:
    case LOG_ALL_FAILED:
        snprintf(out, size, "%s",
                 enter ? "Failure(s) detected.  " : "Failure(s) detected.  Do you wish to continue?  ");
        break;
    case LOG_TEST_FAILED:
        snprintf(out, size, "%sFailure(s) detected.  Do you wish to continue?  ", message);
        break;
    case LOG_PROMPT:
        snprintf(out, size, "%s", message);
        break;
    default:
        snprintf(out, size, "%s", enter ? " " : "Do you wish to continue?  ");
        break;
    }
}

// Shows `line` as a prompt (with its leading newline) when the screen is used.
void ShowPrompt(const char *line, bool screen) {
    if (!screen) return;
    Screen("\n");
    Screen(line);
}

// Reads one answer; returns its upper-cased first character (0 when empty).
char ReadAnswer(char *answer, size_t size) {
    if (ReadOperatorLine(answer, size) < 0) answer[0] = '\0';
    return static_cast<char>(toupper(static_cast<unsigned char>(answer[0])));
}

// Asks for a comment with `line` as the prompt; logs a non-empty one.
// Returns true when a comment was logged.
bool AskComment(const char *line, bool screen, int toLog) {
    ShowPrompt(line, screen);
    char comment[COMMENT_MAX + 1];
    if (ReadOperatorLine(comment, sizeof comment) <= 0) return false;
    char text[PrintableSize(COMMENT_MAX) + 16];
    snprintf(text, sizeof text, "COMMENT: %s\n", Showable<COMMENT_MAX>(comment).c_str());
    if (toLog) WriteLogLine(text, LOG_INFORMATION);
    gCommentCount++;
    return true;
}

// The prompt and the answer, logged as one line.
void LogPromptLine(const char *line, const char *answer, int toLog) {
    if (!toLog) return;
    char text[LOG_MESSAGE_MAX + PrintableSize(ANSWER_LINE_MAX) + 64];
    snprintf(text, sizeof text, "%s%s\n\n", line, Showable<ANSWER_LINE_MAX>(answer).c_str());
    WriteLogLine(text, LOG_PROMPT);
}

// Repeats the question `line` until the answer starts with one of `accepted`.
// Once operator input has closed, `closed` is taken as the answer.
char AskUntil(const char *line, const char *accepted, char closed, bool screen, char *answer,
              size_t size) {
    for (;;) {
        FlushKeyboard();
        ShowPrompt(line, screen);
        char c = ReadAnswer(answer, size);
        if (c != 0 && strchr(accepted, c)) return c;
        if (gInputClosed) {
            snprintf(answer, size, "%c", closed);
            return closed;
        }
    }
}

char Ask(LogType type, int toScreen, int toLog, int kind, const char *message) {
    if (kind > PROMPT_COMMENT) kind = PROMPT_ENTER;
    const bool screen = toScreen == 1 && !gScreenEchoOff;
    char text[LOG_MESSAGE_MAX + 128];
    PromptText(type, kind, message, text, sizeof text);
    OperatorPrompt(text);
    char line[sizeof text + 96];
    char answer[ANSWER_LINE_MAX + 1] = "";
    char result = 'Y';

    switch (kind) {
    case PROMPT_ENTER:
        snprintf(line, sizeof line, "PROMPT: %s (Press Enter to continue):  ", text);
        FlushKeyboard();
        ShowPrompt(line, screen);
        ReadAnswer(answer, sizeof answer);
        result = 'Y';
        break;
    case PROMPT_YES_NO:
        snprintf(line, sizeof line, "PROMPT: %s (Enter Yes or No):  ", text);
        result = AskUntil(line, "YN", 'N', screen, answer, sizeof answer);
        break;
    case PROMPT_YES_NO_ALL_COMMENT:
        snprintf(line, sizeof line, "PROMPT: %s (Enter Yes, No, All yes, or Comment):  ", text);
        if (gAllYes) {
            FlushKeyboard();
            ShowPrompt(line, screen);
            if (screen) Screen("Y\n");
            snprintf(answer, sizeof answer, "Y");
            result = 'Y';
            break;
        }
        result = AskUntil(line, "YNAC", 'N', screen, answer, sizeof answer);
        if (result == 'A') gAllYes = 1;
        if (result == 'C') {
            LogPromptLine(line, answer, toLog);
            char commentLine[128];
            snprintf(commentLine, sizeof commentLine,
                     "PROMPT: Type a comment (%d chars max) (Press Enter to continue):  ", COMMENT_MAX);
            OperatorPrompt("Type a comment");
            AskComment(commentLine, screen, toLog);
            OperatorPrompt("Do you wish to continue?");
            snprintf(line, sizeof line, "PROMPT: Do you wish to continue?  (Enter Yes or No):  ");
            result = AskUntil(line, "YN", 'N', screen, answer, sizeof answer);
        }
        break;
    case PROMPT_QUIT_CONTINUE:
        snprintf(line, sizeof line, "PROMPT: %s (Enter Quit or Continue):  ", text);
        result = AskUntil(line, "CQ", 'Q', screen, answer, sizeof answer);
        break;
    case PROMPT_NO_WAIT:
        // The caller reads (and logs) the answer itself: the log gets the
        // prompt as the screen shows it.
        snprintf(line, sizeof line, "PROMPT: %s", text);
        ShowPrompt(line, screen);
        if (toLog) WriteLogLine(line, LOG_PROMPT);
        return 'Y';
    case PROMPT_COMMENT:
        if (!screen) return 'Y';
        snprintf(line, sizeof line, "PROMPT: %s  Type a comment (%d chars max) (Press Enter to continue):  ",
                 text, COMMENT_MAX);
        FlushKeyboard();
        if (!AskComment(line, true, toLog) && toLog) WriteLogLine("\n", LOG_PLAIN);
        return 'Y';
    default:
        return 'Y';
    }
    LogPromptLine(line, answer, toLog);
    return result;
}

}  // namespace

char Log(LogType type, int toScreen, int toLog, int prompt, const char *format, ...) {
    WaitIfShutDown();
    char message[LOG_MESSAGE_MAX + 1];
    va_list ap, again;
    va_start(ap, format);
    va_copy(again, ap);
    int length = vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
    if (length > static_cast<int>(LOG_MESSAGE_MAX)) {
        // Cut, but a message that ended its line still does, so that the next
        // line is not glued onto it.
        std::vector<char> whole(static_cast<size_t>(length) + 1);
        vsnprintf(whole.data(), whole.size(), format, again);
        if (whole[static_cast<size_t>(length) - 1] == '\n') message[LOG_MESSAGE_MAX - 1] = '\n';
    }
    va_end(again);

    char text[LOG_MESSAGE_MAX + 256];
    text[0] = '\0';
    switch (type) {
    case LOG_USER_WARNING:
        snprintf(text, sizeof text, "USER WARNING: %s", message);
        gUserWarningCount++;
        break;
    case LOG_FAILURE:
    case LOG_FAILURE_ALT:
        snprintf(text, sizeof text, "FAILURE: %s", message);
        gFailureCount++;
        gTestStepFailed = gRunFailureSeen = gProgramFailed = 1;
        break;
    case LOG_WARNING:
        snprintf(text, sizeof text, "WARNING: %s", message);
        gWarningCount++;
        break;
    case LOG_INFORMATION:
        snprintf(text, sizeof text, "INFORMATION: %s", message);
        break;
    case LOG_PROMPT:
        break;
    case LOG_TEST_BEGIN:
        snprintf(text, sizeof text, "%s %d.%d %s %s\n", "TEST: **** Test", gTestSection, gTestSubsection,
                 message, "****");
        break;
    case LOG_TEST_PASSED:
    case LOG_TEST_FAILED:
    case LOG_TEST_INCOMPLETE:
        snprintf(text, sizeof text, "%s %d.%d %s %s\n\n", "RESULTS: **** Test", gTestSection, gTestSubsection,
                 type == LOG_TEST_PASSED ? "PASSED" : type == LOG_TEST_FAILED ? "FAILED" : "INCOMPLETE", "****");
        break;
    case LOG_ALL_PASSED:
        snprintf(text, sizeof text, "\n\n%s %s %s %s\n\n", "RESULTS: **** All Kavel-3", message, "Tests PASSED",
                 "****");
        break;
    case LOG_ALL_FAILED:
        snprintf(text, sizeof text, "\n\n%s %s %s %s\n\n", "RESULTS: **** Kavel-3", message, "Test FAILED", "****");
        break;
    case LOG_ALL_INCOMPLETE:
        snprintf(text, sizeof text, "\n\n%s %s %s %s\n\n", "RESULTS: **** Kavel-3", message, "Test INCOMPLETE",
                 "****");
        break;
    case LOG_PLAIN:
        snprintf(text, sizeof text, "%s", message);
        break;
    case LOG_NETWORK:
        snprintf(text, sizeof text, "NETWORK: %s", message);
        break;
    case LOG_RESULTS:
        snprintf(text, sizeof text, "RESULTS: %s", message);
        break;
    case LOG_J2534_FAILURE: {
        char deviceText[PrintableSize(DEVICE_ERROR_TEXT_MAX) + 64];
        DeviceErrorText(deviceText, sizeof deviceText);
        snprintf(text, sizeof text, "%s  %s  PassThruGetLastError=%s\n", "J2534 FAILURE:", message, deviceText);
        gJ2534FailureCount++;
        gTestStepFailed = gRunFailureSeen = gProgramFailed = 1;
        break;
    }
    }

    if (type != LOG_PROMPT) {
        std::unique_lock<std::recursive_mutex> lock = LockForLine();
        if (toScreen == 1 && !gScreenEchoOff) Screen(text);
        if (toLog == 1) WriteLogLineLocked(text, type);
    }
    ReportPendingFailure();
    if (prompt == PROMPT_NONE) return 'Y';
    return Ask(type, toScreen, toLog, prompt, message);
}

void WriteLogLine(const char *text, LogType type) {
    {
        std::unique_lock<std::recursive_mutex> lock = LockForLine();
        WriteLogLineLocked(text, type);
    }
    ReportPendingFailure();
}

void AppendToLogFile(const char *text, size_t size) {
    {
        std::unique_lock<std::recursive_mutex> lock = LockForLine();
        AppendLocked(text, size);
    }
    ReportPendingFailure();
}

void LogWriteFailed(const char *name, const char *why) {
    gLogWriteFailed = true;
    gScreenEchoOff = 0;  // a monitor that owns the screen gives way: this must be seen
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Cannot write log file %s: %s\n", name, why);
    if (gLogWriteFailedHandler) gLogWriteFailedHandler();
}

void LogCloseFile(FILE *file, const char *name) {
    if (!file) return;
    // A file that failed before has been reported; its address may come back
    // with the next file opened, which is a new file.
    const bool failedBefore = file == gUnwritableLogFile;
    if (failedBefore) gUnwritableLogFile = nullptr;
    char why[WHY_SIZE];
    if (!FileClose(file, why, sizeof why) && !failedBefore) LogWriteFailed(name, why);
}

bool LogWriteHasFailed() { return gLogWriteFailed; }

void EndTheRun(int code) {
    if (gEndTheRunHandler) gEndTheRunHandler(code);
    PlatformExit(code);
}

namespace {

void WriteLogLineLocked(const char *text, LogType type) {
    gLinesWritten++;
    if (!gLogFile) return;
    char line[LOG_MESSAGE_MAX + ANSWER_LINE_MAX + 128];
    if (type == LOG_PLAIN) {
        snprintf(line, sizeof line, "%s", text);
    } else {
        // Leading line ends and blanks would separate the stamp from its text.
        int skipped = 0;
        while (skipped < 4 && *text && (*text == ' ' || iscntrl(static_cast<unsigned char>(*text)))) {
            text++;
            skipped++;
        }
        uint32_t now = PlatformTickMs();
        long elapsed = static_cast<long>(now - gLastLogTick);
        gLastLogTick = now;
        snprintf(line, sizeof line, type == LOG_PROMPT ? "\n+%06ldms %s" : "+%06ldms %s", elapsed, text);
    }
    if (gLogBuffered)
        LogRingWrite(line);
    else
        AppendLocked(line, strlen(line));
}

}  // namespace

void LogResetLineTick() { gLastLogTick = PlatformTickMs(); }

void LogHeader(int toScreen, int toLog) {
    char date[64];
    if (!PlatformCalendarTime(date, sizeof date)) snprintf(date, sizeof date, "(date unknown)");
    Log(LOG_INFORMATION, toScreen, LOGFILE_ON, PROMPT_NONE, "%s\n\n", date);
    Log(LOG_INFORMATION, toScreen, toLog, PROMPT_NONE, "**** LOG FILENAME %s ****\n", gLogFileName);
    LogBuildBanner(toScreen, toLog);
    Log(LOG_INFORMATION, toScreen, toLog, PROMPT_NONE, "**** NOTE: Timestamp on left is from the PC ****\n");
    Log(LOG_INFORMATION, toScreen, toLog, PROMPT_NONE,
        "**** NOTE: Timestamp with messages is from the J2534 interface ****\n\n");
    char os[256];
    bool warn = PlatformOsLine(os, sizeof os);
    Log(warn ? LOG_WARNING : LOG_INFORMATION, toScreen, toLog, PROMPT_NONE, "%s", os);
    if (gLogHeaderDevice) gLogHeaderDevice(toScreen, toLog);
}

void LogBuildBanner(int toScreen, int toLog) {
    Log(LOG_INFORMATION, toScreen, toLog, PROMPT_NONE, "**** Norvik %s Build Revision %s  (Build Date: %s) ****\n\n",
        KAVEL_PRODUCT, KAVEL_VERSION, KAVEL_BUILD_DATE);
}

void WriteScreenText(const char *text) {
    auto lock = LockForLine();
    Screen(text);
}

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

void FlushKeyboard() {
    while (ConsoleKeyPending()) {
        int c = ConsoleReadKey();
        if (c < 0 || c == '\n' || c == '\r') break;
    }
    ConsoleDiscardInput();
}

int ReadOperatorLine(char *buf, size_t size) {
    if (size == 0) return -1;
    buf[0] = '\0';
    if (gInputClosed) return 0;
    if (OperatorRulesActive()) return OperatorAnswer(buf, size);  // nobody at the keyboard
    int n = ConsoleReadLine(buf, size);
    if (n >= 0) return n;
    buf[0] = '\0';
    gInputClosed = 1;
    // While the program ends, the ending goes on with empty answers.
    if (gEndOfInputHandler && !gShutdown.load()) gEndOfInputHandler();
    return -1;
}

void LogClaimEnd() {
    bool mine;
    {
        std::lock_guard<std::mutex> lock(gClaimMutex);
        if (!gShutdown.load()) {
            gShutdownThread = std::this_thread::get_id();
            gShutdown.store(true);
        }
        mine = gShutdownThread == std::this_thread::get_id();
    }
    if (!mine) WaitIfShutDown();  // never returns: the owner ends the program
}

bool LogEndIsMine() {
    std::lock_guard<std::mutex> lock(gClaimMutex);
    return gShutdown.load() && gShutdownThread == std::this_thread::get_id();
}

void LogBeginShutdown() {
    LogClaimEnd();
    gInputClosed = 1;
}

void LogResetShutdown() {
    {
        std::lock_guard<std::mutex> lock(gClaimMutex);
        gShutdown.store(false);
        gShutdownThread = std::thread::id();
    }
    std::lock_guard<std::recursive_mutex> lock(gLogMutex);
    gUnwritableLogFile = nullptr;
    gLogWriteFailed = false;
    gPendingFailure = {};
}

void ResetMessageCounters() { gUserWarningCount = gFailureCount = gJ2534FailureCount = gWarningCount = 0; }

void LogStartOver() {
    ResetMessageCounters();
    gTestStepFailed = gRunFailureSeen = gProgramFailed = 0;
}

uint32_t GetFailureCount() { return gFailureCount; }

uint32_t LogLinesWritten() { return gLinesWritten.load(); }
