// log_fixture.cc - the fresh log state of each test
#include "tests/support/log_fixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "log/log.h"

void ResetLogGlobals() {
    gUserWarningCount = gFailureCount = gWarningCount = gJ2534FailureCount = gCommentCount = 0;
    gTestStepFailed = gRunFailureSeen = gProgramFailed = gAllYes = 0;
    gScreenEchoOff = gLogBuffered = gInputClosed = 0;
    gTestSection = gTestSubsection = 0;
    gEndOfInputHandler = nullptr;
    ResetLogRing();
    LogResetLineTick();
}

LogTest::LogTest() {
    ResetLogGlobals();
    char name[] = "/tmp/kavel-test-logXXXXXX";
    int fd = mkstemp(name);
    logPath_ = name;
    gLogFile = fdopen(fd, "w+");
    snprintf(gLogFileName, sizeof gLogFileName, "%s", name);
}

LogTest::~LogTest() {
    if (gLogFile) fclose(gLogFile);
    gLogFile = nullptr;
    gLogFileName[0] = '\0';
    unlink(logPath_.c_str());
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
