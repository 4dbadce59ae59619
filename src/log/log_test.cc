// log_test.cc - Log: the categories, the stamps, the prompts, end of input and the end of the program
#include "log/log.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "log/ring.h"
#include "passthru/passthru_api.h"
#include "platform/console.h"
#include "platform/files.h"
#include "tests/support/log_fixture.h"

namespace {

int32_t J2534_API FakeLastError(char *text) {
    snprintf(text, 80, "device says no");
    return STATUS_NOERROR;
}

// Every message type: what the log file holds for the message "m\n" in Test 5.7.
struct TypeCase {
    LogType type;
    const char *logged;  // the log file text, time stamp included
} const kTypeCases[] = {
    {LOG_USER_WARNING, "+000000ms USER WARNING: m\n"},
    {LOG_FAILURE, "+000000ms FAILURE: m\n"},
    {LOG_WARNING, "+000000ms WARNING: m\n"},
    {LOG_INFORMATION, "+000000ms INFORMATION: m\n"},
    {LOG_TEST_BEGIN, "+000000ms TEST: **** Test 5.7 m\n ****\n"},
    {LOG_TEST_PASSED, "+000000ms RESULTS: **** Test 5.7 PASSED ****\n\n"},
    {LOG_TEST_FAILED, "+000000ms RESULTS: **** Test 5.7 FAILED ****\n\n"},
    {LOG_TEST_INCOMPLETE, "+000000ms RESULTS: **** Test 5.7 INCOMPLETE ****\n\n"},
    // The leading line ends are dropped in the file so that the stamp starts the line.
    {LOG_ALL_PASSED, "+000000ms RESULTS: **** All Kavel-3 m\n Tests PASSED ****\n\n"},
    {LOG_ALL_FAILED, "+000000ms RESULTS: **** Kavel-3 m\n Test FAILED ****\n\n"},
    {LOG_ALL_INCOMPLETE, "+000000ms RESULTS: **** Kavel-3 m\n Test INCOMPLETE ****\n\n"},
    {LOG_PLAIN, "m\n"},
    {LOG_NETWORK, "+000000ms NETWORK: m\n"},
    {LOG_FAILURE_ALT, "+000000ms FAILURE: m\n"},
    {LOG_RESULTS, "+000000ms RESULTS: m\n"},
    {LOG_J2534_FAILURE, "+000000ms J2534 FAILURE:  m\n  PassThruGetLastError=device says no\n"},
};

TEST_F(LogTest, EachTypeHasItsPrefixInTheLogAndOnTheScreen) {
    gPassThruApi.PassThruGetLastError = FakeLastError;
    gTestSection = 5;
    gTestSubsection = 7;
    for (const TypeCase &c : kTypeCases) {
        SCOPED_TRACE(c.type);
        long before = static_cast<long>(LogText().size());
        console_.ClearScreen();
        EXPECT_EQ(Log(c.type, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "m\n"), 'Y');
        EXPECT_EQ(LogText().substr(static_cast<size_t>(before)), c.logged);
        EXPECT_FALSE(console_.Screen().empty());
    }
    gPassThruApi.PassThruGetLastError = nullptr;
}

TEST_F(LogTest, CountersAndFailureFlags) {
    Log(LOG_WARNING, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "w\n");
    Log(LOG_USER_WARNING, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "u\n");
    EXPECT_EQ(gTestStepFailed, 0);
    Log(LOG_J2534_FAILURE, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "%s returned %ld", "PassThruConnect", 7L);
    // A J2534 failure fails the step but is not counted as a FAILURE.
    EXPECT_EQ(gJ2534FailureCount, 1u);
    EXPECT_EQ(GetFailureCount(), 0u);
    EXPECT_EQ(gTestStepFailed, 1);
    EXPECT_EQ(gRunFailureSeen, 1);
    EXPECT_EQ(gProgramFailed, 1);
    Log(LOG_FAILURE_ALT, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "f\n");
    EXPECT_EQ(GetFailureCount(), 1u);
    EXPECT_EQ(gWarningCount, 1u);
    EXPECT_EQ(gUserWarningCount, 1u);
    // Without a device table the J2534 line still has its shape; no text is shown as such.
    EXPECT_NE(LogText().find("J2534 FAILURE:  PassThruConnect returned 7  PassThruGetLastError=(empty)\n"),
              std::string::npos);
}

int32_t J2534_API EmptyLastError(char *text) {
    text[0] = '\0';
    return STATUS_NOERROR;
}
int32_t J2534_API FailingLastError(char *text) {
    snprintf(text, 80, "stale bytes");
    return ERR_NULL_PARAMETER;
}
int32_t J2534_API EscapingLastError(char *text) {
    snprintf(text, 80, "bad\x1B[2Jtext");
    return STATUS_NOERROR;
}

// What the J2534 FAILURE line shows of the device's text. Columns: the
// device's PassThruGetLastError (null: not bound); what follows "=".
struct DeviceTextCase {
    PTGETLASTERROR lastError;
    const char *shown;
} const kDeviceTextCases[] = {
    {FakeLastError, "device says no"},
    {EmptyLastError, "(empty)"},
    {nullptr, "(empty)"},
    // A failed call's buffer is not the device's description.
    {FailingLastError, "(not available: PassThruGetLastError returned 4)"},
    {EscapingLastError, "bad\\x1B[2Jtext"},
};

TEST_F(LogTest, TheDeviceTextOfAJ2534FailureIsAlwaysVisible) {
    for (const DeviceTextCase &c : kDeviceTextCases) {
        SCOPED_TRACE(c.shown);
        gPassThruApi.PassThruGetLastError = c.lastError;
        const size_t before = LogText().size();
        console_.ClearScreen();
        Log(LOG_J2534_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s returned %ld", "PassThruOpen", 8L);
        const std::string line = std::string("J2534 FAILURE:  PassThruOpen returned 8  PassThruGetLastError=") + c.shown;
        EXPECT_EQ(LogText().substr(before), "+000000ms " + line + "\n");
        EXPECT_EQ(console_.Screen(), line + "\n");
    }
    gPassThruApi.PassThruGetLastError = nullptr;
}

TEST_F(LogTest, StampsCountMillisecondsSinceThePreviousLine) {
    Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "a\n");
    clock_.AdvanceMs(1500);
    Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "b\n");
    clock_.AdvanceMs(20);
    Log(LOG_PLAIN, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "plain\n");  // not stamped, tick unchanged
    clock_.AdvanceMs(7);
    Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "c\n");
    EXPECT_EQ(LogText(), "+000000ms INFORMATION: a\n+001500ms INFORMATION: b\nplain\n+000027ms INFORMATION: c\n");
}

TEST_F(LogTest, ScreenAndFileFlagsAndEcho) {
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "screen only\n");
    Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "file only\n");
    gScreenEchoOff = 1;
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "echo off\n");
    EXPECT_EQ(console_.Screen(), "INFORMATION: screen only\n");
    EXPECT_EQ(LogText(), "+000000ms INFORMATION: file only\n+000000ms INFORMATION: echo off\n");
}

TEST_F(LogTest, LongMessagesAreCut) {
    std::string big(5000, 'x');
    Log(LOG_PLAIN, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "%s", big.c_str());
    EXPECT_EQ(LogText(), std::string(LOG_MESSAGE_MAX, 'x'));
}

TEST_F(LogTest, PromptWithoutKindShowsAndLogsNothing) {
    EXPECT_EQ(Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "nothing\n"), 'Y');
    EXPECT_EQ(console_.Screen(), "");
    EXPECT_EQ(LogText(), "");
}

TEST_F(LogTest, FailureWithAllYesAnswersLaterPromptsItself) {
    console_.Answer("all");
    EXPECT_EQ(Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO_ALL_COMMENT, "bad\n"), 'A');
    EXPECT_EQ(console_.Screen(),
              "FAILURE: bad\n\nPROMPT: Failure(s) detected.  Do you wish to continue?   "
              "(Enter Yes, No, All yes, or Comment):  all\n");
    console_.ClearScreen();
    EXPECT_EQ(Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO_ALL_COMMENT, "again\n"), 'Y');
    EXPECT_EQ(console_.AnswersLeft(), 0u);
    EXPECT_EQ(console_.Screen(),
              "WARNING: again\n\nPROMPT: Do you wish to continue?   (Enter Yes, No, All yes, or Comment):  Y\n");
    EXPECT_EQ(LogText(),
              "+000000ms FAILURE: bad\n"
              "\n+000000ms PROMPT: Failure(s) detected.  Do you wish to continue?   "
              "(Enter Yes, No, All yes, or Comment):  all\n\n"
              "+000000ms WARNING: again\n"
              "\n+000000ms PROMPT: Do you wish to continue?   (Enter Yes, No, All yes, or Comment):  Y\n\n");
}

TEST_F(LogTest, CommentThenContinue) {
    console_.Answer("c");
    console_.Answer("the exhaust was loose");
    console_.Answer("maybe");  // not Y or N: asked again
    console_.Answer("y");
    EXPECT_EQ(Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO_ALL_COMMENT, "odd\n"), 'Y');
    EXPECT_EQ(gCommentCount, 1u);
    EXPECT_EQ(LogText(),
              "+000000ms WARNING: odd\n"
              "\n+000000ms PROMPT: Do you wish to continue?   (Enter Yes, No, All yes, or Comment):  c\n\n"
              "+000000ms COMMENT: the exhaust was loose\n"
              "\n+000000ms PROMPT: Do you wish to continue?  (Enter Yes or No):  y\n\n");
    EXPECT_NE(console_.Screen().find("\nPROMPT: Type a comment (639 chars max) (Press Enter to continue):  "),
              std::string::npos);
}

TEST_F(LogTest, CommentPrompt) {
    console_.Answer("");
    Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_COMMENT, "Stats next.\n");
    EXPECT_EQ(gCommentCount, 0u);
    EXPECT_EQ(LogText(), "\n");  // an empty comment: a bare line end
    console_.Answer("all good");
    Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_COMMENT, "Stats next.\n");
    EXPECT_EQ(gCommentCount, 1u);
    EXPECT_EQ(LogText(), "\n+000000ms COMMENT: all good\n");
    EXPECT_NE(console_.Screen().find("\nPROMPT: Stats next.\n  Type a comment (639 chars max) (Press Enter to continue):  "),
              std::string::npos);
    // Without the screen nothing is asked or logged.
    Log(LOG_PROMPT, SCREEN_OFF, LOGFILE_ON, PROMPT_COMMENT, "Stats next.\n");
    EXPECT_EQ(LogText(), "\n+000000ms COMMENT: all good\n");
}

// Each asking kind: the answers typed, the letter returned, the logged prompt line.
struct AskCase {
    LogType type;
    int kind;
    std::vector<std::string> answers;
    char result;
    const char *logged;  // what follows the message line in the log
} const kAskCases[] = {
    {LOG_PROMPT, PROMPT_ENTER, {"whatever"}, 'Y', "\n+000000ms PROMPT: Go (Press Enter to continue):  whatever\n\n"},
    {LOG_FAILURE, PROMPT_ENTER, {""}, 'Y', "\n+000000ms PROMPT: Failure(s) detected.   (Press Enter to continue):  \n\n"},
    {LOG_WARNING, PROMPT_ENTER, {""}, 'Y', "\n+000000ms PROMPT:   (Press Enter to continue):  \n\n"},
    {LOG_PROMPT, 9, {""}, 'Y', "\n+000000ms PROMPT: Go (Press Enter to continue):  \n\n"},  // above 6: Enter
    {LOG_PROMPT, PROMPT_YES_NO, {"", "x", "no"}, 'N', "\n+000000ms PROMPT: Go (Enter Yes or No):  no\n\n"},
    {LOG_FAILURE_ALT, PROMPT_YES_NO, {"Y"}, 'Y', "\n+000000ms PROMPT: Do you wish to continue?   (Enter Yes or No):  Y\n\n"},
    {LOG_ALL_FAILED, PROMPT_YES_NO, {"n"}, 'N',
     "\n+000000ms PROMPT: Failure(s) detected.  Do you wish to continue?   (Enter Yes or No):  n\n\n"},
    {LOG_TEST_FAILED, PROMPT_YES_NO, {"y"}, 'Y',
     "\n+000000ms PROMPT: GoFailure(s) detected.  Do you wish to continue?   (Enter Yes or No):  y\n\n"},
    {LOG_PROMPT, PROMPT_QUIT_CONTINUE, {"yes", "quit"}, 'Q', "\n+000000ms PROMPT: Go (Enter Quit or Continue):  quit\n\n"},
    // Nothing is read: the prompt is logged as shown, the caller logs the answer.
    {LOG_PROMPT, PROMPT_NO_WAIT, {}, 'Y', "\n+000000ms PROMPT: Go"},
};

TEST_F(LogTest, AskingKinds) {
    for (const AskCase &c : kAskCases) {
        SCOPED_TRACE(c.kind);
        for (const std::string &a : c.answers) console_.Answer(a);
        size_t before = LogText().size();
        EXPECT_EQ(Log(c.type, SCREEN_OFF, LOGFILE_ON, c.kind, "Go"), c.result);
        std::string after = LogText().substr(before);
        size_t prompt = after.rfind("\n+000000ms PROMPT");
        after = prompt == std::string::npos ? "" : after.substr(prompt);  // drop the message line
        EXPECT_EQ(after, c.logged);
        EXPECT_EQ(console_.AnswersLeft(), 0u);
    }
}

TEST_F(LogTest, EndOfInputClosesInputAndCallsTheHandlerOnce) {
    static int calls;
    calls = 0;
    gEndOfInputHandler = [] { calls++; };
    // Input ends at a Yes/No question: the question is not repeated forever.
    EXPECT_EQ(Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO, "Go"), 'N');
    EXPECT_EQ(Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_QUIT_CONTINUE, "Go"), 'Q');
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(gInputClosed, 1);
}

TEST_F(LogTest, HeaderLines) {
    LogHeader(SCREEN_ON, LOGFILE_ON);
    std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "+000000ms INFORMATION: Sat Dec 19 04:37:39 2026");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "+000000ms INFORMATION: **** LOG FILENAME " + logPath_ + " ****");
    EXPECT_EQ(lines[3], "+000000ms INFORMATION: **** Norvik Kavel-3 Build Revision 17.07.00  (Build Date: Jun 20 2025) ****");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "+000000ms INFORMATION: **** NOTE: Timestamp on left is from the PC ****");
    EXPECT_EQ(lines[6], "+000000ms INFORMATION: **** NOTE: Timestamp with messages is from the J2534 interface ****");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8].rfind("+000000ms INFORMATION: ", 0), 0u);  // the operating-system line
    // The date line always goes to the log file, the rest only when asked.
    size_t before = LogText().size();
    LogHeader(SCREEN_OFF, LOGFILE_OFF);
    EXPECT_EQ(LogText().substr(before), "+000000ms INFORMATION: Sat Dec 19 04:37:39 2026\n\n");
}

// The end of the program is claimed (Ctrl-C) while another thread is in the
// middle of a line: that thread finishes its line and lets the ending log.
std::atomic<int> gLineStage{0};  // 1: the other thread is inside its line; 2: the end is claimed

void WriteInsideTheLine(const char *text) {
    if (strcmp(text, "FAILURE: from the main flow\n") != 0) return;
    gLineStage.store(1);
    while (gLineStage.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(LogTest, AnEndingClaimedWhileAnotherThreadWritesALine) {
    static const PlatformConsole console = {WriteInsideTheLine, nullptr, nullptr, nullptr, nullptr};
    PlatformSetConsole(&console);
    gLineStage.store(0);
    std::thread mainFlow([] { Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "from the main flow\n"); });
    while (gLineStage.load() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    LogBeginShutdown();
    gLineStage.store(2);
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Ctrl-C :: terminating application\n\n");
    mainFlow.join();
    EXPECT_EQ(LogText(),
              "+000000ms FAILURE: from the main flow\n"
              "+000000ms FAILURE: Ctrl-C :: terminating application\n\n");
    EXPECT_EQ(gInputClosed, 1);
}

// Once the end is claimed, end of input no longer starts an ending of its own.
TEST_F(LogTest, EndOfInputDuringAnEndingGoesOnWithAnEmptyAnswer) {
    static int calls;
    calls = 0;
    gEndOfInputHandler = [] { calls++; };
    LogClaimEnd();
    EXPECT_EQ(Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO, "Go"), 'N');
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(gInputClosed, 1);
}

// The disk fills up at the write whose text holds `from` ("": at once);
// every later write and close fails as well, for as long as it lives (of
// the file `only`, when one is named).
class FullDiskFrom {
  public:
    explicit FullDiskFrom(const char *from, FILE *only = nullptr) {
        gFrom = from;
        gOnly = only;
        gFull = from[0] == '\0';
        PlatformSetFileFault(&kFault);
    }
    ~FullDiskFrom() { PlatformSetFileFault(nullptr); }
    FullDiskFrom(const FullDiskFrom &) = delete;
    FullDiskFrom &operator=(const FullDiskFrom &) = delete;

  private:
    static int Error(FILE *file, const char *data, size_t size) {
        if (gOnly && file != gOnly) return 0;
        if (data && std::string(data, size).find(gFrom) != std::string::npos) gFull = true;
        return gFull ? ENOSPC : 0;
    }
    static inline const char *gFrom = "";
    static inline bool gFull = false;
    static inline FILE *gOnly = nullptr;
    static constexpr PlatformFileFault kFault = {Error};
};

// What Log does when the log file cannot be written. Columns: what is
// logged; how; the operator's answers; the text of the write from which the
// disk is full; what the file holds afterwards (all that came before,
// nothing after); the screen's lines in this order.
struct WriteFailureCase {
    const char *name;
    void (*logs)();
    std::vector<std::string> answers;
    const char *fullFrom;
    const char *file;
    std::vector<std::string> screen;
};
const std::string kCannotWrite = "FAILURE: Cannot write log file %s: " + std::string(strerror(ENOSPC)) + "\n";
const WriteFailureCase kWriteFailureCases[] = {
    {"a line in the middle",
     [] {
         Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "one\n");
         Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "two\n");
         Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "three\n");
     },
     {}, "two", "+000000ms INFORMATION: one\n", {"INFORMATION: one\n", "INFORMATION: two\n", kCannotWrite, "INFORMATION: three\n"}},
    // The FAILURE that says so is not written into the file it is about.
    {"a FAILURE line itself",
     [] {
         Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "one\n");
         Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "two\n");
     },
     {}, "FAILURE: two", "+000000ms INFORMATION: one\n", {"INFORMATION: one\n", "FAILURE: two\n", kCannotWrite}},
    {"the logged answer of a prompt",
     [] {
         Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "one\n");
         Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO, "Go");
         Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "two\n");
     },
     {"y"}, "PROMPT: Go", "+000000ms INFORMATION: one\n", {"PROMPT: Go (Enter Yes or No):  ", kCannotWrite, "INFORMATION: two\n"}},
    {"a copy appended to the log",
     [] {
         AppendToLogFile("copied\n", 7);
         AppendToLogFile("lost\n", 5);
         Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "after\n");
     },
     {}, "lost", "copied\n", {kCannotWrite, "INFORMATION: after\n"}},
    // The ring's dump goes into the file; the ring itself is memory.
    {"the log ring's dump",
     [] {
         gLogBuffered = 1;
         StartLogEntry();
         Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "traffic\n");
         DumpLogRing();
         gLogBuffered = 0;
         Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "after\n");
     },
     {}, "traffic", "\n******** Buffer dump start (Failure detected) ********\n", {kCannotWrite, "INFORMATION: after\n"}},
};

TEST_F(LogTest, AFailedWriteIsToldAndEndsTheFileThere) {
    static int calls;
    gLogWriteFailedHandler = [] { calls++; };
    for (const WriteFailureCase &c : kWriteFailureCases) {
        SCOPED_TRACE(c.name);
        calls = 0;
        gFailureCount = 0;
        gProgramFailed = 0;
        console_.ClearScreen();
        for (const std::string &a : c.answers) console_.Answer(a);
        LogResetShutdown();  // the log file takes lines again
        const size_t before = LogText().size();
        {
            FullDiskFrom full(c.fullFrom);
            c.logs();
            EXPECT_EQ(LogText().substr(before), c.file);
        }
        EXPECT_EQ(LogText().substr(before), c.file);  // nothing more once the disk has room again
        std::string screen = console_.Screen();
        size_t at = 0;
        for (std::string line : c.screen) {
            if (line == kCannotWrite) {
                char text[512];
                snprintf(text, sizeof text, kCannotWrite.c_str(), logPath_.c_str());
                line = text;
            }
            at = screen.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << "\nin:\n" << screen;
            at += line.size();
        }
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(LogWriteHasFailed());
        EXPECT_EQ(gProgramFailed, 1);
        EXPECT_GE(gFailureCount, 1u);
        EXPECT_EQ(console_.AnswersLeft(), 0u);
    }
}

// The run flow's handler logs the ending's lines: they reach the screen, the
// handler is not started again by them, and the file keeps what it had.
TEST_F(LogTest, TheEndingAfterAFailedWriteReachesTheScreen) {
    static int calls;
    calls = 0;
    gLogWriteFailedHandler = [] {
        calls++;
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ending\n");
        Log(LOG_RESULTS, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "**** Failures detected, view %s file ****\n\n",
            gLogFileName);
    };
    FullDiskFrom full("two");
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "one\n");
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "two\n");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(LogText(), "+000000ms INFORMATION: one\n");
    const std::string &screen = console_.Screen();
    const size_t failure = screen.find("FAILURE: Cannot write log file " + logPath_);
    const size_t ending = screen.find("FAILURE: ending\n");
    const size_t closing = screen.find("RESULTS: **** Failures detected, view " + logPath_ + " file ****");
    EXPECT_NE(failure, std::string::npos);
    EXPECT_LT(failure, ending);
    EXPECT_LT(ending, closing);
    EXPECT_NE(closing, std::string::npos);
}

// A close that fails is a write that fails, once: a file whose write failed
// has been reported already.
TEST_F(LogTest, ClosingALogFile) {
    static int calls;
    calls = 0;
    gLogWriteFailedHandler = [] { calls++; };
    bool existed = false;
    const std::string other = logPath_ + "-other";
    FILE *f = CreateNewFile(other.c_str(), &existed);
    ASSERT_NE(f, nullptr);
    {
        FullDiskFrom full("", f);
        LogCloseFile(f, "other.log");
    }
    EXPECT_EQ(calls, 1);
    EXPECT_NE(console_.Screen().find("FAILURE: Cannot write log file other.log: " + std::string(strerror(ENOSPC))),
              std::string::npos);
    // The FAILURE went into the log file, which is another file.
    EXPECT_NE(LogText().find("FAILURE: Cannot write log file other.log"), std::string::npos);
    FileDelete(other.c_str());

    calls = 0;
    console_.ClearScreen();
    FILE *log = gLogFile;
    {
        FullDiskFrom full("x");
        Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "x\n");
        EXPECT_EQ(calls, 1);
        gLogFile = nullptr;
        LogCloseFile(log, "log");
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(console_.Screen().find("Cannot write log file log:"), std::string::npos);
}

// Without a handler (Log alone) the program goes on, on the screen.
TEST_F(LogTest, WithoutAHandlerTheRunGoesOnOnTheScreen) {
    FullDiskFrom full("");
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "one\n");
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "two\n");
    EXPECT_EQ(LogText(), "");
    EXPECT_NE(console_.Screen().find("INFORMATION: two\n"), std::string::npos);
    EXPECT_TRUE(LogWriteHasFailed());
}

}  // namespace
