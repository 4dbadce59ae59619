// dynamic_binary_test.cc - section 10 through the real binary on the simulator's library, in a pseudo-terminal
//
// kavel runs as an operator runs it, the simulator's shared library behind
// it, the operator steering the car with kavel-sim (sim/README.md): the
// engine started when Test 10.10 says so, the car's clock ten times as fast
// as the PC's, the CARB drive once the monitor's screen is up (its 600 s of
// running take under a minute), the car stopped when Test 10.12 says so. A
// second run continues the vehicle's log, a third finds the dynamic tests
// complete.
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

    std::unique_ptr<PtyKavel> Start() {
        return std::make_unique<PtyKavel>(
            home_.Path(), std::vector<std::string>{"KAVEL_SIM_VEHICLE=" KAVEL_SIM_VEHICLES "/compliant-car.json",
                                                   "KAVEL_SIM_CONTROL=" + control_});
    }

    // Answers `answer` once the screen shows `prompt`.
    void Step(PtyKavel &kavel, const std::string &prompt, const std::string &answer) {
        ASSERT_TRUE(kavel.Expect(prompt, STEP_SECONDS)) << "waiting for: " << prompt << "\n" << kavel.Screen();
        kavel.Send(answer + "\r");
    }

    // Menu 2 and the questions about the compliant car.
    void Questions(PtyKavel &kavel) {
        for (const DialogueStep &s : Dialogue{{"(E to exit): ", "2"},
                                              {"(1981 to 2039): ", "2022"},
                                              {"(239 for 29-Bit ID)):  ", "2"},
                                              {"(239 for 29-Bit ID)):  ", "2"},
                                              {"(1 to 2)? ", "1"},
                                              {"(1 to 4)? ", "1"},
                                              {"(1 to 10)? ", "1"},
                                              {"(1 to 3)? ", "1"},
                                              {"(Enter Yes or No):  ", "n"},
                                              {"Turn key on without cranking or starting engine.", ""}})
            Step(kavel, s.prompt, s.answer);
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

TEST_F(DynamicBinaryTest, Section10DrivenThenResumedThenFoundComplete) {
    auto first = Start();
    Questions(*first);
    Step(*first, "Pending DTCs have been cleared", "");
    Step(*first, "Turn ignition off (engine off) for 60 seconds.", "");
    ASSERT_TRUE(first->Expect("Turn ignition to crank position and start engine.", STEP_SECONDS)) << first->Screen();
    Sim({"engine", "start"});
    Sim({"time-scale", "10"});
    first->Send("\r");
    ASSERT_TRUE(first->Expect("Press ESC to abort the Drive Cycle and fail the test", STEP_SECONDS)) << first->Screen();
    const std::vector<int> shown = Drive(*first);
    // The total timer counted the run time on, pass by pass, to 600 s.
    ASSERT_GE(shown.size(), 10u);
    for (size_t i = 1; i < shown.size(); i++) EXPECT_GT(shown[i], shown[i - 1]);
    EXPECT_GE(shown.back(), 600);
    ASSERT_TRUE(first->Expect("Stop the vehicle in a safe location without turning the ignition off.", STEP_SECONDS));
    Sim({"idle", "600"});
    Sim({"time-scale", "1"});
    first->Send("\r");
    Step(*first, "Type a comment", "");  // the statistics
    EXPECT_EQ(first->Wait(STEP_SECONDS), 2);  // section 11 is not built yet
    EXPECT_EQ(first->Files(), kVinFiles);
    const std::string log = first->File(kVinLog);
    const std::vector<std::string> lines = LogLines(log);
    EXPECT_EQ(MissingInOrder(lines, {"INFORMATION: **** LOG FILENAME 1KAVLSM25NC000042.log ****",
                                     "TEST: **** Test 10.12 (Complete CARB drive cycle) ****",
                                     "INFORMATION: ECU 7E8 supports INF $8 IPT data",
                                     "INFORMATION: OBDCOND  120         121     ",
                                     "INFORMATION: IGNCTR   350         351     ", "RESULTS: **** Test 10.12 PASSED ****",
                                     "RESULTS: **** Test 10.14 PASSED ****",
                                     "RESULTS: Total number of FAILURES = 1."}),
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

    Sim({"reset"});
    auto second = Start();
    std::ofstream(second->Folder() + "/" + kVinLog, std::ios::binary) << log;
    Questions(*second);
    Step(*second, "Type a comment", "");
    EXPECT_EQ(second->Wait(STEP_SECONDS), 2);
    EXPECT_EQ(second->Files(), kVinFiles);
    const std::string continued = second->File(kVinLog);
    ASSERT_EQ(continued.substr(0, log.size()), log);
    const std::vector<std::string> added = LogLines(continued.substr(log.size()));
    EXPECT_EQ(MissingInOrder(added, {"", "****************************************************",
                                     "INFORMATION: **** LOG FILENAME 1KAVLSM25NC000042.log ****",
                                     "RESULTS: **** Test 10.3 PASSED ****",
                                     "FAILURE: Test section 11 is not available in this version of kavel",
                                     "RESULTS: Total number of FAILURES = 2."}),
              "");

    Sim({"reset"});
    auto third = Start();
    const std::string complete = continued + "+000010ms TEST: **** Test 11.11 (Clear DTCs (Service $04), Engine Off) ****\n" +
                                 "+000250ms RESULTS: **** Test 11.11 PASSED ****\n\n";
    std::ofstream(third->Folder() + "/" + kVinLog, std::ios::binary) << complete;
    const std::string results = second->File(kVinResults);
    std::ofstream(third->Folder() + "/" + kVinResults, std::ios::binary) << results;
    Questions(*third);
    // Enter once the prompt after the warning is up: a key typed earlier is
    // emptied from the keyboard when the prompt starts.
    ASSERT_TRUE(third->Expect("WARNING: Dynamic Tests have already been completed!", STEP_SECONDS)) << third->Screen();
    Step(*third, "(Press Enter to continue):  ", "");
    Step(*third, "Type a comment", "");
    EXPECT_EQ(third->Wait(STEP_SECONDS), 64);
    EXPECT_EQ(third->Files(), kVinFiles);
    EXPECT_EQ(third->File(kVinLog), complete);
    EXPECT_EQ(third->File(kVinResults), results);
}

}  // namespace
