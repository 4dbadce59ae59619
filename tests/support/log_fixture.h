// log_fixture.h - a fresh log state for each test: virtual clock, scripted console, a log file
#pragma once

#include <gtest/gtest.h>

#include "log/log.h"

#include <string>
#include <vector>

#include "tests/support/scripted_console.h"
#include "tests/support/virtual_clock.h"

// Resets every counter and flag of Log, installs the virtual clock and a
// scripted console, and points the log at a fresh temporary file.
class LogTest : public ::testing::Test {
  protected:
    LogTest();
    ~LogTest() override;

    // The log file's whole text so far.
    std::string LogText();
    // The log file's lines so far (without their line ends).
    std::vector<std::string> LogLines();

    VirtualClock clock_;
    ScriptedConsole console_;
    std::string logPath_;
};

// Resets the counters and flags of Log and the current test number.
void ResetLogGlobals();
