// dynamic_flow_test.cc - the dynamic run's section 10 in-process: the drive, the VIN-named log, resuming it
//
// kavel's real flow on the simulated compliant car through its own device
// loading, on the virtual clock, the car living as a real one does: started
// when section 10 says so, driven the CARB drive while the monitor watches.
// Section 11 is not built yet: it fails, and the third run finds the lines
// it will write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "log/log.h"
#include "obd/protocol.h"
#include "sim/sim_control.h"
#include "tests/report/report_cases.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/kavel_run.h"
#include "tests/support/sim_kavel_test.h"
#include "tests/support/sim_library.h"
#include "tests/support/sim_timeline.h"
#include "tests/support/system.h"

namespace {

const char kVinLog[] = "1KAVLSM25NC000042.log";
const Lines kVinFiles = WithResults({kVinLog});  // the log and its results beside it

// The dynamic run's questions for the compliant car: menu 2, model year,
// two ECUs (both reprogrammable), spark ignition, conventional, US OBD-II,
// light duty, tester present on.
const Lines kDynamicAnswers = {"2", "2022", "2", "2", "1", "1", "1", "1", "n"};

Lines operator+(Lines a, const Lines &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The operator's actions on the car (its life, sim/README.md), as section
// 10 asks for them: the engine started at Test 10.10, the CARB drive once
// the monitor's screen is up, the car stopped at idle when Test 10.12 says
// to stop.
class DynamicFlowTest : public SimKavelTest {
  protected:
    int Run(const Lines &answers) {
        Vehicle("compliant-car.json");
        kavel.Answers(answers);
        int done = 0;  // the actions taken so far
        SimTimeline timeline([&](const PASSTHRU_MSG &) {
            static const struct {
                int subsection;
                const char *action;
            } kActions[] = {{11, "engine start"}, {12, "drive carb"}, {13, "idle 600"}};
            while (gTestSection == 10 && done < 3 && gTestSubsection >= kActions[done].subsection) {
                char error[256] = "";
                ASSERT_TRUE(SimLifeAction(kActions[done].action, error, sizeof error)) << error;
                done++;
            }
        });
        return kavel.Run();
    }
};

// The operator's answers at section 10's prompts: Test 10.1 (key on), the
// pending-DTC note of Test 10.8, Test 10.10 (key off, start the engine),
// after the drive (stop the vehicle), and the statistics' comment.
const Lines kSection10Answers = {"", "", "", "", "", ""};
// At a run that continues the log: Test 10.1 and the statistics' comment.
const Lines kResumedAnswers = {"", ""};

// The log's lines without the message trace.
Lines Findings(const Lines &lines) { return WithoutTrace(lines); }

// The lines from the first that is `first` to the first after it that is `last`.
Lines Between(const Lines &lines, const std::string &first, const std::string &last) {
    const auto from = std::find(lines.begin(), lines.end(), first);
    const auto to = std::find(from, lines.end(), last);
    return to == lines.end() ? Lines{} : Lines(from, to + 1);
}

TEST_F(DynamicFlowTest, Section10DrivesAndNamesTheLogAfterTheVin) {
    EXPECT_EQ(Run(kDynamicAnswers + kSection10Answers), FAIL);  // section 11 is not built yet
    EXPECT_EQ(kavel.console.AnswersLeft(), 0u);
    EXPECT_EQ(kavel.Files(), kVinFiles);
    const Lines log = Findings(kavel.Lines(kVinLog));
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[2], "INFORMATION: **** LOG FILENAME 1KAVLSM25NC000042.log ****");
    Lines steps;
    for (int n = 1; n <= 14; n++) {
        const std::string test = "**** Test 10." + std::to_string(n);
        for (const std::string &l : log)
            if (l.rfind("TEST: " + test + " (", 0) == 0 || l.rfind("RESULTS: " + test + " ", 0) == 0) steps.push_back(l);
    }
    EXPECT_EQ(steps.size(), 28u);
    for (const std::string &l : steps) {
        if (l.rfind("RESULTS:", 0) == 0) {
            EXPECT_NE(l.find(" PASSED ****"), std::string::npos) << l;
        }
    }
    EXPECT_EQ(MissingInOrder(log, {"INFORMATION: Model Year of this vehicle? 2022",
                                   "TEST: **** Test 10.3 (Verify Vehicle Information (Service $09), Engine Off) ****",
                                   "INFORMATION: ECU 7E8  INF $02  VIN = 1KAVLSM25NC000042",
                                   "TEST: **** Test 10.10 (Verify Vehicle Information (Service $09), Engine Off) ****",
                                   "INFORMATION: ECU ID:   0x7E8", "INFORMATION: INF SIZE: 0x8 28",
                                   "INFORMATION: OBDCOND   = 120",
                                   "PROMPT: Turn ignition off (engine off) for 60 seconds.",
                                   "PROMPT: Turn ignition to crank position and start engine.",
                                   "TEST: **** Test 10.14 (Verify Vehicle Information (Service $09), Engine Running) ****",
                                   "INFORMATION: OBDCOND   = 121", "FAILURE: Test section 11 is not available in this "
                                                                   "version of kavel",
                                   "RESULTS: **** Kavel-3 Dynamic Test FAILED ****",
                                   "RESULTS: Total number of FAILURES = 1."}),
              "");
    // The drive: the criteria met in order (the run time last, as the CARB
    // drive has it), OBDCOND judged (the car counted it at 600 s of running,
    // while the pass that read 599 s asked for the counters), the counters
    // before and after (the start counted IGNCNTR), the operator told to stop.
    EXPECT_EQ(Between(log, "TEST: **** Test 10.12 (Complete CARB drive cycle) ****", "RESULTS: **** Test 10.12 PASSED ****"),
              (Lines{"TEST: **** Test 10.12 (Complete CARB drive cycle) ****",
                     "INFORMATION: Idle Time = 30;  Speed Time = 0;  Run Time = 30  *IDLE DONE*",
                     "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 366  *AT SPEED DONE*",
                     "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 599  *OBDCOND DONE*",
                     "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 600  *RUN TIME DONE*",
                     "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 600  *OBDCOND TEST DONE*",
                     "INFORMATION: ECU 7E8 supports INF $8 IPT data", "INFORMATION:          Initial    Current",
                     "INFORMATION: OBDCOND  120         121     ", "INFORMATION: IGNCTR   350         351     ",
                     "INFORMATION: ECU 7E9 does not support IPT data", "INFORMATION: ECU 7E8  PID $0C  RPM = 1560",
                     "INFORMATION: VerifyVehicleState - Expected State: Running, RPM: 1560, Hybrid: No",
                     "RESULTS: **** Test 10.12 PASSED ****"}));
    EXPECT_EQ(MissingInOrder(log, {"RESULTS: **** Test 10.12 PASSED ****", "",
                                   "PROMPT: Stop the vehicle in a safe location without turning the ignition off.",
                                   " (Press Enter to continue):  ",
                                   "TEST: **** Test 10.13 (Verify Diagnostic Data (Service $01), Engine Running) ****"}),
              "");
    // The monitor's screen, where the drive left it; the lines after it below.
    EXPECT_EQ(kavel.console.Row(17), " 600 Seconds Total Drive Timer:  600");
    EXPECT_EQ(kavel.console.Row(23), " Current OBDCOND: 121    0");
}

// A second program run continues the vehicle's log after the separator and
// carries its totals forward; section 10 ends after Test 10.3. A third run
// finds the dynamic tests complete (the lines section 11 writes at its end
// appended) and leaves the log as it was.
TEST_F(DynamicFlowTest, LaterRunsResumeTheLogUntilTheTestsAreComplete) {
    ASSERT_EQ(Run(kDynamicAnswers + kSection10Answers), FAIL);
    const std::string first = kavel.File(kVinLog);

    KavelRun second;
    SimLibrary::AddDevice(second.home);
    { std::ofstream(second.Folder() + "/" + kVinLog, std::ios::binary) << first; }
    second.Answers(kDynamicAnswers + kResumedAnswers);
    Vehicle("compliant-car.json");
    EXPECT_EQ(second.Run(), FAIL);
    EXPECT_EQ(second.console.AnswersLeft(), 0u);
    EXPECT_EQ(second.Files(), kVinFiles);
    const std::string text = second.File(kVinLog);
    ASSERT_EQ(text.substr(0, first.size()), first);
    EXPECT_EQ(text.substr(first.size(), 54), "\n****************************************************\n");
    std::vector<std::string> added;
    std::stringstream ss(text.substr(first.size() + 54));
    for (std::string l; std::getline(ss, l);) added.push_back(l);
    const Lines log = Findings(Unstamped(added));
    EXPECT_EQ(MissingInOrder(log, {"INFORMATION: **** LOG FILENAME 1KAVLSM25NC000042.log ****",
                                   "INFORMATION: Model Year of this vehicle? 2022",
                                   "TEST: **** Test 10.3 (Verify Vehicle Information (Service $09), Engine Off) ****",
                                   "RESULTS: **** Test 10.3 PASSED ****",
                                   "FAILURE: Test section 11 is not available in this version of kavel",
                                   "RESULTS: Total number of FAILURES = 2.",  // the first run's and this run's
                                   "RESULTS: **** Failures detected, view 1KAVLSM25NC000042.log file ****"}),
              "");
    for (const std::string &l : log) EXPECT_EQ(l.find("Test 10.4"), std::string::npos) << l;

    KavelRun third;
    SimLibrary::AddDevice(third.home);
    const std::string complete = text + "+000010ms TEST: **** Test 11.11 (Clear DTCs (Service $04), Engine Off) ****\n" +
                                 "+000250ms RESULTS: **** Test 11.11 PASSED ****\n\n";
    { std::ofstream(third.Folder() + "/" + kVinLog, std::ios::binary) << complete; }
    const std::string results = second.File("1KAVLSM25NC000042.json");
    { std::ofstream(third.Folder() + "/1KAVLSM25NC000042.json", std::ios::binary) << results; }
    third.Answers(kDynamicAnswers + Lines{"", "", ""});  // Test 10.1, the warning, the statistics' comment
    Vehicle("compliant-car.json");
    EXPECT_EQ(third.Run(), ALREADY_COMPLETED);
    EXPECT_EQ(third.console.AnswersLeft(), 0u);
    EXPECT_EQ(third.Files(), kVinFiles);
    EXPECT_EQ(third.File(kVinLog), complete);
    EXPECT_EQ(third.File("1KAVLSM25NC000042.json"), results);
    EXPECT_NE(third.console.Screen().find("WARNING: Dynamic Tests have already been completed!\n\nPROMPT:   (Press "
                                          "Enter to continue):  "),
              std::string::npos);
    EXPECT_EQ(third.console.Screen().find("Test 10.4"), std::string::npos);
    EXPECT_EQ(third.console.Screen().find("RESULTS: **** Kavel-3 Dynamic"), std::string::npos);  // no verdict
}

// The compliant car's text with each `from` replaced by its `to` wherever it stands.
std::string CarWith(const std::vector<std::pair<std::string, std::string>> &changes) {
    std::string car = FileText(KAVEL_SIM_VEHICLES "/compliant-car.json");
    for (const auto &[from, to] : changes)
        for (size_t at = car.find(from); at != std::string::npos; at = car.find(from, at + to.size()))
            car.replace(at, from.size(), to);
    return car.substr(car.find("\n{") + 1);  // the JSON without the file's comments
}

// A vehicle without in-use counters, of a compliance type without in-use
// performance ratios: there is nothing to drive for, section 10 passes at
// Test 10.10 without the drive.
TEST_F(DynamicFlowTest, WithoutCountersToDriveForSection10EndsAtTest10_10) {
    // Its ECUs OBD II and EOBD ECUs.
    VehicleText(CarWith({{"\"ipt\": [120, 350, 95, 110, 0, 0, 88, 110, 0, 0, 0, 0, 0, 0, 60, 110,\n"
                          "              90, 110, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],",
                          ""},
                         {"\"1C\": \"01\"", "\"1C\": \"07\""}}));
    // European OBD without IUMPR (Q10 4), 500 kbit/s only (Q14 2), light duty.
    kavel.Answers({"2", "2022", "2", "2", "1", "1", "4", "2", "1", "n", "", "", ""});
    EXPECT_EQ(kavel.Run(), FAIL);  // section 11 is not built yet
    EXPECT_EQ(kavel.console.AnswersLeft(), 0u);
    const Lines log = Findings(kavel.Lines(kVinLog));
    EXPECT_EQ(MissingInOrder(log, {"TEST: **** Test 10.10 (Verify Vehicle Information (Service $09), Engine Off) ****",
                                   "INFORMATION: SID $09 IPT (INF $8 or INF $B) not supported",
                                   "RESULTS: **** Test 10.10 PASSED ****",
                                   "FAILURE: Test section 11 is not available in this version of kavel"}),
              "");
    for (const std::string &l : log) {
        EXPECT_EQ(l.find("Test 10.11"), std::string::npos) << l;
        EXPECT_EQ(l.find("Turn ignition off (engine off) for 60 seconds."), std::string::npos) << l;
    }
}

// A run that continued the vehicle's log and then fails in section 10
// leaves the log under its name, its own lines at its end: the earlier
// days of driving are not moved to a temporary file.
TEST_F(DynamicFlowTest, ASection10ThatFailsAfterContinuingTheLogLeavesItWhereItIs) {
    ASSERT_EQ(Run(kDynamicAnswers + kSection10Answers), FAIL);
    const std::string first = kavel.File(kVinLog);

    KavelRun second;
    SimLibrary::AddDevice(second.home);
    { std::ofstream(second.Folder() + "/" + kVinLog, std::ios::binary) << first; }
    // The CVNs do not come: Test 10.3 fails, and the operator ends the section.
    VehicleText(CarWith({{"\"ecu_name\": \"ECM-EngineControl\",",
                          "\"ecu_name\": \"ECM-EngineControl\", \"overrides\": [{\"request\": \"09 06\", \"silent\": true}],"}}));
    second.Answers(kDynamicAnswers + Lines{"", "n", ""});  // Test 10.1, No at Test 10.3, the statistics' comment
    EXPECT_EQ(second.Run(), FAIL);
    EXPECT_EQ(second.console.AnswersLeft(), 0u);
    EXPECT_EQ(second.Files(), kVinFiles);
    const std::string text = second.File(kVinLog);
    ASSERT_EQ(text.substr(0, first.size()), first);
    EXPECT_EQ(MissingInOrder(Findings(second.Lines(kVinLog)),
                             {"FAILURE: ECU 7E8  No INF $06 (CVN) data", "RESULTS: **** Test 10.3 FAILED ****",
                              "RESULTS: **** Kavel-3 Dynamic Test FAILED ****",
                              "RESULTS: **** Failures detected, view 1KAVLSM25NC000042.log file ****"}),
              "");
    EXPECT_EQ(second.console.Screen().find("Test 10 did not complete successfully"), std::string::npos);
}

}  // namespace
