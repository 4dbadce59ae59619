// dynamic_binary_test.cc - the dynamic run through the real binary on the simulator's library, in a pseudo-terminal
//
// kavel runs as an operator runs it, the simulator's shared library behind
// it, the operator steering the car with kavel-sim (sim/README.md): the key
// and the engine as the instructions say, the car's clock ten times as fast
// as the PC's for the CARB drive once the drive-cycle monitor's screen is up
// (its 600 s of running take under a minute), the car stopped when Test
// 10.12 says so. A whole dynamic run passes and a later run finds it
// complete; a section 11 left at Test 11.2 is taken up by a second run,
// whose highway drive on the readiness monitor runs at thirty times the
// PC's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/report/report_cases.h"
#include "tests/sequences/fault_life.h"
#include "tests/support/device_home.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/pty_kavel.h"
#include "tests/support/system.h"
#include "tests/support/vt_screen.h"

namespace {

constexpr int STEP_SECONDS = 90;  // the longest wait for the next prompt: a whole determination
const char kVinLog[] = "1KAVLSM25NC000042.log";
const char kVinResults[] = "1KAVLSM25NC000042.json";  // the log's results, beside it
const std::vector<std::string> kVinFiles = WithResults({kVinLog});

class DynamicBinaryTest : public ::testing::Test {
  protected:
    DynamicBinaryTest() : control_(home_.Path() + "/control"), controlVariable_("KAVEL_SIM_CONTROL", control_.c_str()) {
        home_.AddDevice("kavel-sim.json", "kavel SIMULATED VEHICLE (not a real vehicle)", KAVEL_SIM_LIBRARY);
        Sim({"reset"});
    }

    // The kavel-sim command, as the operator types it.
    void Sim(const std::vector<std::string> &args) {
        EXPECT_EQ(RunProgram(KAVEL_SIM_COMMAND, args, home_.Path() + "/kavel-sim.out"), 0)
            << FileText(home_.Path() + "/kavel-sim.out");
    }

    // kavel on the car of the file `vehicle` (the compliant car unless named).
    std::unique_ptr<PtyKavel> Start(const std::string &vehicle = KAVEL_SIM_VEHICLES "/compliant-car.json") {
        return std::make_unique<PtyKavel>(
            home_.Path(), std::vector<std::string>{"KAVEL_SIM_VEHICLE=" + vehicle, "KAVEL_SIM_CONTROL=" + control_});
    }

    // Answers `answer` once the screen shows `prompt`.
    void Step(PtyKavel &kavel, const std::string &prompt, const std::string &answer) {
        ASSERT_TRUE(kavel.Expect(prompt, STEP_SECONDS)) << "waiting for: " << prompt << "\n" << kavel.Screen();
        kavel.Send(answer + "\r");
    }
    // Once the screen shows `prompt`, the operator does `action` with kavel-sim, then presses Enter.
    void Act(PtyKavel &kavel, const std::string &prompt, const std::vector<std::string> &action) {
        ASSERT_TRUE(kavel.Expect(prompt, STEP_SECONDS)) << "waiting for: " << prompt << "\n" << kavel.Screen();
        Sim(action);
        kavel.Send("\r");
    }

    // Menu 2 and the questions about the compliant car, then Test 10.1's key on.
    void Questions(PtyKavel &kavel) {
        for (const DialogueStep &s : Dialogue{{"(E to exit): ", "2"},
                                              {"(1981 to 2039): ", "2022"},
                                              {"(239 for 29-Bit ID)):  ", "2"},
                                              {"(239 for 29-Bit ID)):  ", "2"},
                                              {"(1 to 2)? ", "1"},
                                              {"(1 to 4)? ", "1"},
                                              {"(1 to 10)? ", "1"},
                                              {"(1 to 3)? ", "1"},
                                              {"(Enter Yes or No):  ", "n"}})
            Step(kavel, s.prompt, s.answer);
        Act(kavel, "Turn key on without cranking or starting engine.", {"key", "on"});
    }

    // Section 10 from Test 10.8 on: the drive on the monitor, then the car
    // stopped. The values of the total timer (the run time) as the screen
    // showed them.
    std::vector<int> Section10(PtyKavel &kavel) {
        Step(kavel, "Pending DTCs have been cleared", "");
        Act(kavel, "Turn ignition off (engine off) for 60 seconds.", {"key", "off"});
        EXPECT_TRUE(kavel.Expect("Turn ignition to crank position and start engine.", STEP_SECONDS)) << kavel.Screen();
        Sim({"engine", "start"});
        Sim({"time-scale", "10"});
        kavel.Send("\r");
        EXPECT_TRUE(kavel.Expect("Press ESC to abort the Drive Cycle and fail the test", STEP_SECONDS)) << kavel.Screen();
        const std::vector<int> shown = Drive(kavel);
        EXPECT_TRUE(kavel.Expect("Stop the vehicle in a safe location without turning the ignition off.", STEP_SECONDS));
        Sim({"idle", "600"});
        Sim({"time-scale", "1"});
        kavel.Send("\r");
        return shown;
    }

    // Section 11 from Test 11.3 on: the key off and on, the pending-DTC note,
    // then the statistics' comment.
    void Section11EngineOff(PtyKavel &kavel) {
        Act(kavel, "Pull over to a safe spot and turn the ignition off for at least 30 sec.", {"key", "off"});
        Act(kavel, "Turn key on without cranking or starting engine.", {"key", "on"});
        Step(kavel, "Pending DTCs have been cleared", "");
        Step(kavel, "Type a comment", "");
    }

    // The drive on the monitor until kavel says to stop: the values of the
    // total timer (the run time) as the screen showed them.
    std::vector<int> Drive(PtyKavel &kavel) {
        Sim({"drive", "carb"});
        VtScreen screen(80, 40);
        size_t fed = 0;
        std::vector<int> shown;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(STEP_SECONDS);
        while (std::chrono::steady_clock::now() < deadline) {
            kavel.Pump(50);
            screen.Feed(kavel.Screen().substr(fed));
            fed = kavel.Screen().size();
            if (kavel.Screen().find("Stop the vehicle in a safe location") != std::string::npos) break;
            const std::string total = screen.Row(17);
            const size_t at = total.find("Timer:");
            if (at == std::string::npos) continue;
            const int value = atoi(total.c_str() + at + 6);
            if (shown.empty() || shown.back() != value) shown.push_back(value);
        }
        return shown;
    }

    DeviceHome home_;
    std::string control_;
    ScopedEnv controlVariable_;
};

// The log's lines without their stamps.
std::vector<std::string> LogLines(const std::string &text) {
    std::vector<std::string> lines;
    std::stringstream ss(text);
    for (std::string l; std::getline(ss, l);) lines.push_back(l);
    return Unstamped(lines);
}

// The events of the drive as the log names them, in order.
std::vector<std::string> Events(const std::vector<std::string> &lines) {
    std::vector<std::string> events;
    const std::regex event("^INFORMATION: Idle Time = [0-9]+;  Speed Time = [0-9]+;  Run Time = [0-9]+  \\*(.*)\\*$");
    for (const std::string &l : lines) {
        std::smatch m;
        if (std::regex_match(l, m, event)) events.push_back(m[1]);
    }
    return events;
}

// The whole dynamic run, sections 10 and 11, to its verdict and exit code;
// a second run finds the dynamic tests complete and leaves the log alone.
TEST_F(DynamicBinaryTest, TheWholeDynamicRunThenFoundComplete) {
    auto first = Start();
    Questions(*first);
    const std::vector<int> shown = Section10(*first);
    // The total timer counted the run time on, pass by pass, to 600 s.
    ASSERT_GE(shown.size(), 10u);
    for (size_t i = 1; i < shown.size(); i++) EXPECT_GT(shown[i], shown[i - 1]);
    EXPECT_GE(shown.back(), 600);
    Section11EngineOff(*first);
    EXPECT_EQ(first->Wait(STEP_SECONDS), 0);
    EXPECT_EQ(first->Files(), kVinFiles);
    const std::string log = first->File(kVinLog);
    const std::vector<std::string> lines = LogLines(log);
    EXPECT_EQ(MissingInOrder(lines, {"INFORMATION: **** LOG FILENAME 1KAVLSM25NC000042.log ****",
                                     "TEST: **** Test 10.12 (Complete CARB drive cycle) ****",
                                     "INFORMATION: ECU 7E8 supports INF $8 IPT data",
                                     "INFORMATION: OBDCOND  120         121     ",
                                     "INFORMATION: IGNCTR   350         351     ", "RESULTS: **** Test 10.12 PASSED ****",
                                     "RESULTS: **** Test 10.14 PASSED ****"}),
              "");
    // The criteria met in order, the run time last; the car counted OBDCOND
    // with it, in the same pass or the one before.
    std::vector<std::string> events = Events(lines);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 2),
              (std::vector<std::string>{"IDLE DONE", "AT SPEED DONE"}));
    std::sort(events.begin() + 2, events.begin() + 4);
    EXPECT_EQ(std::vector<std::string>(events.begin() + 2, events.end()),
              (std::vector<std::string>{"OBDCOND DONE", "RUN TIME DONE", "OBDCOND TEST DONE"}));
    // Section 11: every monitor complete and every counter advanced after the
    // drive, the checks with the engine off passed.
    std::vector<std::string> outline = Section11Outline(lines);
    EXPECT_EQ(outline.size(), 28u);
    for (int n = 1; n <= 12; n++)
        EXPECT_NE(std::find(outline.begin(), outline.end(), "RESULTS: **** Test 11." + std::to_string(n) + " PASSED ****"),
                  outline.end())
            << n;
    EXPECT_EQ(outline.back(), "RESULTS: **** All Kavel-3 Dynamic Tests PASSED ****");
    EXPECT_EQ(MissingInOrder(lines, {"RESULTS: **** All Kavel-3 Dynamic Tests PASSED ****",
                                     "RESULTS: Total number of FAILURES = 0."}),
              "");

    Sim({"reset"});
    auto second = Start();
    std::ofstream(second->Folder() + "/" + kVinLog, std::ios::binary) << log;
    const std::string results = first->File(kVinResults);
    std::ofstream(second->Folder() + "/" + kVinResults, std::ios::binary) << results;
    Questions(*second);
    // Enter once the prompt after the warning is up: a key typed earlier is
    // emptied from the keyboard when the prompt starts.
    ASSERT_TRUE(second->Expect("WARNING: Dynamic Tests have already been completed!", STEP_SECONDS)) << second->Screen();
    Step(*second, "(Press Enter to continue):  ", "");
    Step(*second, "Type a comment", "");
    EXPECT_EQ(second->Wait(STEP_SECONDS), 64);
    EXPECT_EQ(second->Files(), kVinFiles);
    EXPECT_EQ(second->File(kVinLog), log);
    EXPECT_EQ(second->File(kVinResults), results);
}

// A section 11 left at Test 11.2 (the car's EVAP monitor needs more than the
// CARB drive) ends the run INCOMPLETE with exit code 4; a second program run
// continues the vehicle's log, ends section 10 after Test 10.3, has the
// engine started and drives the highway on the readiness monitor to the end
// of section 11.
TEST_F(DynamicBinaryTest, Section11InterruptedAt11_2IsResumedByASecondRun) {
    const std::string car = home_.Path() + "/late-evap-car.json";
    std::ofstream(car, std::ios::binary) << CarJson(CAR_LATE_EVAP);
    auto first = Start(car);
    Questions(*first);
    Section10(*first);
    Step(*first, "Would you like to use the Kavel software as a monitor to view", "n");
    Step(*first, "Type a comment", "");
    EXPECT_EQ(first->Wait(STEP_SECONDS), 4);
    EXPECT_NE(first->Screen().find("**** Test terminated by user, view 1KAVLSM25NC000042.log file ****"),
              std::string::npos);
    EXPECT_EQ(first->Files(), kVinFiles);
    const std::string log = first->File(kVinLog);
    EXPECT_EQ(MissingInOrder(LogLines(log), {"RESULTS: **** Test 11.1 PASSED ****",
                                             "PROMPT: Would you like to use the Kavel software as a monitor to view",
                                             "RESULTS: **** Test 11.2 INCOMPLETE ****",
                                             "RESULTS: **** Kavel-3 Dynamic Test INCOMPLETE ****",
                                             "RESULTS: **** Test terminated by user, view 1KAVLSM25NC000042.log file ****"}),
              "");
    Sim({"key", "off"});  // the operator goes home

    auto second = Start(car);
    std::ofstream(second->Folder() + "/" + kVinLog, std::ios::binary) << log;
    Questions(*second);
    Act(*second, "Turn ignition to crank position and start engine.", {"engine", "start"});
    Step(*second, "Would you like to use the Kavel software as a monitor to view", "y");
    ASSERT_TRUE(second->Expect(IM_MONITOR_SCREEN, STEP_SECONDS)) << second->Screen();
    Sim({"time-scale", "30"});
    Sim({"drive", "highway"});
    ASSERT_TRUE(second->Expect("Pull over to a safe spot", STEP_SECONDS)) << second->Screen();
    Sim({"time-scale", "1"});
    Sim({"key", "off"});
    second->Send("\r");
    Act(*second, "Turn key on without cranking or starting engine.", {"key", "on"});
    Step(*second, "Pending DTCs have been cleared", "");
    Step(*second, "Type a comment", "");
    EXPECT_EQ(second->Wait(STEP_SECONDS), 0);
    EXPECT_EQ(second->Files(), kVinFiles);
    const std::string continued = second->File(kVinLog);
    ASSERT_EQ(continued.substr(0, log.size()), log);
    const std::vector<std::string> added = LogLines(continued.substr(log.size()));
    for (const std::string &l : added) EXPECT_EQ(l.find("Test 10.4"), std::string::npos) << l;
    EXPECT_EQ(MissingInOrder(added, {"", "****************************************************",
                                     "INFORMATION: **** LOG FILENAME 1KAVLSM25NC000042.log ****",
                                     "RESULTS: **** Test 10.3 PASSED ****",
                                     "PROMPT: Turn ignition to crank position and start engine.",
                                     "RESULTS: **** Test 11.1 PASSED ****",
                                     "INFORMATION: On exit from Test 11.2 the following were the conditions:",
                                     "INFORMATION: ECU ID: 7E8    Status: Done",
                                     "INFORMATION: Evaporative Emissions      Complete",
                                     "RESULTS: **** Test 11.2 PASSED ****", "RESULTS: **** Test 11.12 PASSED ****",
                                     "RESULTS: **** All Kavel-3 Dynamic Tests PASSED ****",
                                     "RESULTS: Total number of FAILURES = 0."}),
              "");
}

}  // namespace
