// log_fixture.cc - the fresh log state of each test
#include "tests/support/log_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "log/log.h"
#include "platform/files.h"

void ResetLogGlobals() {
    gUserWarningCount = gFailureCount = gWarningCount = gJ2534FailureCount = gCommentCount = 0;
    gTestStepFailed = gRunFailureSeen = gProgramFailed = gAllYes = 0;
    gScreenEchoOff = gLogBuffered = gInputClosed = 0;
    gTestSection = gTestSubsection = 0;
    gEndOfInputHandler = nullptr;
    gLogWriteFailedHandler = nullptr;
    gEndTheRunHandler = nullptr;
    gLogHeaderDevice = nullptr;
    LogResetShutdown();
    ResetLogRing();
    LogResetLineTick();
}

LogTest::LogTest() {
    ResetLogGlobals();
    // A new file in the system's temporary folder (created exclusively, so
    // never another test's), the way kavel opens its own logs.
    std::random_device random;
    for (int i = 0; i < 100 && !gLogFile; i++) {
        logPath_ = (std::filesystem::temp_directory_path() / ("kavel-test-log-" + std::to_string(random()))).string();
        bool existed = false;
        gLogFile = CreateNewFile(logPath_.c_str(), &existed);
    }
    snprintf(gLogFileName, sizeof gLogFileName, "%s", logPath_.c_str());
}

LogTest::~LogTest() {
    if (gLogFile) fclose(gLogFile);
    gLogFile = nullptr;
    gLogFileName[0] = '\0';
    FileDelete(logPath_.c_str());
    ResetLogGlobals();
}

std::string LogTest::LogText() {
    if (gLogFile) fflush(gLogFile);
    std::ifstream in(logPath_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> LogTest::LogLines() {
    std::vector<std::string> lines;
    std::stringstream ss(LogText());
    std::string line;
    while (std::getline(ss, line)) lines.push_back(line);
    return lines;
}
