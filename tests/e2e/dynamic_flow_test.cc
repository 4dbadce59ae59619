// dynamic_flow_test.cc - the dynamic run in-process: the drive, the VIN-named log, section 11, resuming the log
//
// kavel's real flow on the simulated compliant car through its own device
// loading, on the virtual clock, the car living as a real one does: started
// and stopped when the sections say so, driven the CARB drive while the
// drive-cycle monitor watches, and the highway drive while Test 11.2's
// readiness monitor does. A whole dynamic run takes well under a second.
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
#include "tests/sequences/fault_life.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/kavel_run.h"
#include "tests/support/sim_kavel_test.h"
#include "tests/support/sim_library.h"
#include "tests/support/system.h"
#include "verify/sid09/inf_ipt.h"

namespace {

const char kVinLog[] = "1KAVLSM25NC000042.log";
const char kVinResults[] = "1KAVLSM25NC000042.json";
const Lines kVinFiles = WithResults({kVinLog});  // the log and its results beside it

Lines operator+(Lines a, const Lines &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// At section 11's prompts when Test 11.1 finds the drive cycle complete:
// Test 11.3 (key off, key on) and the pending-DTC note of Test 11.10.
const Lines kSection11Answers = {"", "", ""};
// At a run that continues the log: Test 10.1, then Test 11.1's start of the
// engine and Yes to the readiness monitor, then as above.
const Lines kResumedAnswers = Lines{"", "", "y"} + kSection11Answers;

// The log's lines without the message trace.
Lines Findings(const Lines &lines) { return WithoutTrace(lines); }

// The lines from the first that is `first` to the first after it that is `last`.
Lines Between(const Lines &lines, const std::string &first, const std::string &last) {
    const auto from = std::find(lines.begin(), lines.end(), first);
    const auto to = std::find(from, lines.end(), last);
    return to == lines.end() ? Lines{} : Lines(from, to + 1);
}

// A text's lines.
Lines LinesOf(const std::string &text) {
    Lines lines;
    std::stringstream ss(text);
    for (std::string l; std::getline(ss, l);) lines.push_back(l);
    return lines;
}

// The ECM's in-use counters as the log block of Tests 10.10, 10.14 and
// section 11 shows them (INF $08, 28 counters).
Lines IptBlock(const std::vector<int> &counters) {
    Lines lines = {"INFORMATION: ECU ID:   0x7E8", "INFORMATION: INF SIZE: 0x8 28"};
    for (size_t k = 0; k < counters.size(); k++) {
        char line[64];
        snprintf(line, sizeof line, "INFORMATION: %-9s = %d", IptCounterName(0x08, static_cast<int>(k)), counters[k]);
        lines.push_back(line);
    }
    return lines;
}
// The compliant car's counters as its file gives them, and after one CARB
// drive: OBDCOND, IGNCNTR (the start), every COND of a bank in use and the
// COMP of every monitor the drive ran (catalyst, O2 sensors, EVAP, secondary
// O2 sensors, the fuel system's air-fuel ratio sensors) count once.
const std::vector<int> kFileCounters = {120, 350, 95, 110, 0, 0, 88, 110, 0, 0, 0, 0, 0, 0, 60, 110,
                                        90,  110, 0,  0,   80, 110, 0, 0, 0, 0, 0, 0};
const std::vector<int> kAfterCarb = {121, 351, 96, 111, 0, 0, 89, 111, 0, 0, 0, 0, 0, 0, 61, 111,
                                     91,  111, 0,  0,   81, 111, 0, 0, 0, 0, 0, 0};

// The engine state check that ends a step.
Lines StateLines(int rpm) {
    const bool running = rpm > 0;
    return {"INFORMATION: ECU 7E8  PID $0C  RPM = " + std::to_string(rpm),
            std::string("INFORMATION: VerifyVehicleState - Expected State: ") + (running ? "Running" : "Off") +
                ", RPM: " + std::to_string(rpm) + ", Hybrid: No"};
}

// Section 11 of a run in which Test 11.1 found the drive cycle complete,
// from its first header to the run's verdict: headers, instructions,
// verdicts, FAILUREs and WARNINGs.
Lines PassedSection11() {
    return JoinLines({PassedOutline11("11.1", "11.12"), {"RESULTS: **** All Kavel-3 Dynamic Tests PASSED ****"}});
}

class DynamicFlowTest : public SimKavelTest {
  protected:
    // A program run of the dynamic tests on `run`, the operator doing what
    // the instructions say (its life, sim/README.md) and answering `answers`.
    static int Run(KavelRun &run, const Lines &answers) {
        run.Answers(answers);
        OperateDynamic(run.console);
        return run.Run();
    }
    // A later program run in a working folder of its own that holds `log`
    // (and `results`, when given) as the vehicle's log: the same car, as the
    // earlier runs left it.
    static std::unique_ptr<KavelRun> Later(const std::string &log, const std::string &results = "") {
        auto run = std::make_unique<KavelRun>();
        SimLibrary::AddDevice(run->home);
        std::ofstream(run->Folder() + "/" + kVinLog, std::ios::binary) << log;
        if (!results.empty()) std::ofstream(run->Folder() + "/" + kVinResults, std::ios::binary) << results;
        return run;
    }

    // The first day on the car whose EVAP monitor the CARB drive does not
    // run: section 10, then Test 11.1 finds the monitor incomplete and the
    // operator leaves at Test 11.2 with a comment, and switches the car off.
    // The vehicle's log as it left it.
    std::string FirstDay() {
        VehicleText(CarJson(CAR_LATE_EVAP));
        EXPECT_EQ(Run(kavel, kDynamicQuestions + kSection10Answers + Lines{"n", "first day"}), INCOMPLETE);
        EXPECT_EQ(kavel.console.AnswersLeft(), 0u);
        DoOnVehicle("key off; wait 3600", "");
        return kavel.File(kVinLog);
    }
};

// A whole dynamic run in one program run passes; a later run finds the
// dynamic tests complete and leaves the log as it was.
TEST_F(DynamicFlowTest, TheWholeDynamicRunPasses) {
    Vehicle("compliant-car.json");
    Lines monitorRows;  // the drive-cycle monitor's screen, where the drive left it
    kavel.console.OnPrompt("Stop the vehicle in a safe location", [this, &monitorRows] {
        for (int y : {17, 23}) monitorRows.push_back(kavel.console.Row(y));
    });
    EXPECT_EQ(Run(kavel, kDynamicQuestions + kSection10Answers + kSection11Answers + Lines{""}), PASS);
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
                                   "INFORMATION: OBDCOND   = 121", "RESULTS: **** All Kavel-3 Dynamic Tests PASSED ****",
                                   "RESULTS: Total number of WARNINGS = 0.", "RESULTS: Total number of FAILURES = 0."}),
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
                     "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 601  *RUN TIME DONE*",
                     "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 601  *OBDCOND TEST DONE*",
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
    EXPECT_EQ(monitorRows, (Lines{" 600 Seconds Total Drive Timer:  601", " Current OBDCOND: 121    0"}));

    // Section 11: the counters advanced and every monitor is complete after
    // the drive, so Test 11.2 has nothing to do; with the engine off the
    // checks pass, the clear leaves the counters as they were.
    EXPECT_EQ(Section11Outline(log), PassedSection11());
    EXPECT_EQ(TestLines(log, "11.1"),
              JoinLines({{"TEST: **** Test 11.1 (Verify performance counters) ****"},
                         LinkActiveLines("500K ISO15765 11 Bit", {"7E8", "7E9"}), IptBlock(kAfterCarb),
                         StateLines(720), {"RESULTS: **** Test 11.1 PASSED ****", ""}}));
    EXPECT_EQ(TestLines(log, "11.2"), (Lines{"TEST: **** Test 11.2 (Manufacture Specific Drive Cycle) ****",
                                             "RESULTS: **** Test 11.2 PASSED ****", ""}));
    EXPECT_EQ(TestLines(log, "11.7"),
              JoinLines({{"TEST: **** Test 11.7 (Verify Vehicle Information (Sevice $09), Engine Off) ****"},
                         IptBlock(kAfterCarb),
                         {"INFORMATION: ECU 7E8  INF $14  EVAP_DIST = 0 km", "RESULTS: **** Test 11.7 PASSED ****", ""}}));
    EXPECT_EQ(Between(log, "TEST: **** Test 11.12 (Verify Vehicle Information (Service $09), Engine Off) ****",
                      "RESULTS: **** Test 11.12 PASSED ****"),
              JoinLines({{"TEST: **** Test 11.12 (Verify Vehicle Information (Service $09), Engine Off) ****"},
                         IptBlock(kAfterCarb), StateLines(0), {"RESULTS: **** Test 11.12 PASSED ****"}}));
    EXPECT_EQ(kavel.console.Screen().find("Would you like to use the Kavel software as a monitor"), std::string::npos);

    const std::string text = kavel.File(kVinLog), results = kavel.File(kVinResults);
    auto later = Later(text, results);
    // Test 10.1, the warning, the statistics' comment.
    EXPECT_EQ(Run(*later, kDynamicQuestions + Lines{"", "", ""}), ALREADY_COMPLETED);
    EXPECT_EQ(later->console.AnswersLeft(), 0u);
    EXPECT_EQ(later->Files(), kVinFiles);
    EXPECT_EQ(later->File(kVinLog), text);
    EXPECT_EQ(later->File(kVinResults), results);
    EXPECT_NE(later->console.Screen().find("WARNING: Dynamic Tests have already been completed!\n\nPROMPT:   (Press "
                                           "Enter to continue):  "),
              std::string::npos);
    EXPECT_EQ(later->console.Screen().find("Test 10.4"), std::string::npos);
    EXPECT_EQ(later->console.Screen().find("RESULTS: **** Kavel-3 Dynamic"), std::string::npos);  // no verdict
}

// Section 11 left at Test 11.2 for another day ends the run INCOMPLETE
// (exit code 4), the operator's leaving told as such; a second program run
// continues the vehicle's log after a separator, ends section 10 after Test
// 10.3, starts the engine, compares with Test 10.10's counters read back from
// the log, and drives on the readiness monitor until every monitor and
// counter is done; its totals count on from the first run's.
TEST_F(DynamicFlowTest, AnInterruptedSection11IsResumedToItsEnd) {
    const std::string first = FirstDay();
    const Lines day1 = Findings(kavel.Lines(kVinLog));
    EXPECT_EQ(kavel.Files(), kVinFiles);
    EXPECT_EQ(Between(day1, "TEST: **** Test 11.2 (Manufacture Specific Drive Cycle) ****",
                      "RESULTS: **** Test 11.2 INCOMPLETE ****"),
              (Lines{"TEST: **** Test 11.2 (Manufacture Specific Drive Cycle) ****",
                     "",
                     "PROMPT: ",
                     "Drive the vehicle in the manufacturer-specified manner to complete all the",
                     "OBD monitors required to set all the supported I/M Readiness bits to a \"Ready\"",
                     "condition. The vehicle may have to \"soak\" with the ignition off (engine off).",
                     "Allow vehicle to soak according to the manufacturer-specified conditions in",
                     "order to run any engine-off diagnostics and/or prepare the vehicle for any ",
                     "engine-running diagnostics on the next drive cycle that requires an engine-off",
                     "soak period.",
                     "",
                     "",
                     "PROMPT: Would you like to use the Kavel software as a monitor to view",
                     "the status of the I/M Readiness bits?",
                     "(Enter 'N' to exit the software if you are going to turn the vehicle off",
                     "or don't need a monitor. You can return to this point, at any time,",
                     "by re-starting the Kavel software and selecting 'Dynamic Tests'.)",
                     " (Enter Yes or No):  n",
                     "",
                     "RESULTS: **** Test 11.2 INCOMPLETE ****"}));
    EXPECT_EQ(MissingInOrder(day1, {"RESULTS: **** Test 11.1 PASSED ****", "RESULTS: **** Test 11.2 INCOMPLETE ****",
                                    "RESULTS: **** Kavel-3 Dynamic Test INCOMPLETE ****",
                                    "RESULTS: Total number of FAILURES = 0.", "RESULTS: Total number of COMMENTS = 1.",
                                    "RESULTS: **** Test terminated by user, view 1KAVLSM25NC000042.log file ****"}),
              "");
    for (const std::string &l : day1) EXPECT_EQ(l.find("Test 11.3"), std::string::npos) << l;

    auto second = Later(first);
    EXPECT_EQ(Run(*second, kDynamicQuestions + kResumedAnswers + Lines{"second day"}), PASS);
    EXPECT_EQ(second->console.AnswersLeft(), 0u);
    EXPECT_EQ(second->Files(), kVinFiles);
    const std::string text = second->File(kVinLog);
    ASSERT_EQ(text.substr(0, first.size()), first);
    EXPECT_EQ(text.substr(first.size(), 54), "\n****************************************************\n");
    const Lines day2 = Findings(Unstamped(LinesOf(text.substr(first.size() + 54))));
    for (const std::string &l : day2) EXPECT_EQ(l.find("Test 10.4"), std::string::npos) << l;
    // The engine was off: Test 11.1 has it started. The EVAP monitor is still
    // incomplete, and the readiness monitor, timing the drive of a resumed
    // test, watches the highway drive until it has run.
    Lines outline = PassedSection11();
    outline.insert(outline.begin() + 1, "PROMPT: Turn ignition to crank position and start engine.");
    outline.insert(outline.begin() + 4, {"PROMPT: ", "PROMPT: Would you like to use the Kavel software as a monitor to view"});
    EXPECT_EQ(Section11Outline(day2), outline);
    EXPECT_EQ(MissingInOrder(day2, {"RESULTS: **** Test 10.3 PASSED ****",
                                    "TEST: **** Test 11.1 (Verify performance counters) ****",
                                    "INFORMATION: Idle Time = 30;  Speed Time = 0;  Run Time = 30  *IDLE DONE*",
                                    "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 339  *AT SPEED DONE*",
                                    "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 600  *RUN TIME DONE*",
                                    "INFORMATION: On exit from Test 11.2 the following were the conditions:",
                                    "INFORMATION: ECU ID: 7E8    Status: Done",
                                    "INFORMATION: Evaporative Emissions      Complete"}),
              "");
    // The counters beside Test 10.10's, which this run read back from the
    // first day's log: OBDCOND and IGNCNTR counted once each day, EVAP's
    // numerator only on the highway.
    EXPECT_EQ(Between(day2, "INFORMATION: RATE BASED COUNTER         Initial     Current",
                      "INFORMATION: AFRI Sensor B1             80   110    82   112 "),
              (Lines{"INFORMATION: RATE BASED COUNTER         Initial     Current",
                     "INFORMATION: OBD Monitoring Conditions  120         122     ",
                     "INFORMATION: Ignition Counter           350         352     ",
                     "INFORMATION:                            N    D      N    D",
                     "INFORMATION: Catalyst B1                95   110    97   112 ",
                     "INFORMATION: Catalyst B2                0    0      0    0   ",
                     "INFORMATION: Oxygen Sensor B1           88   110    90   112 ",
                     "INFORMATION: Oxygen Sensor B2           0    0      0    0   ",
                     "INFORMATION: EGR/VVT                    0    0      0    0   ",
                     "INFORMATION: AIR                        0    0      0    0   ",
                     "INFORMATION: EVAP                       60   110    61   112 ",
                     "INFORMATION: Sec O2 Sensor B1           90   110    92   112 ",
                     "INFORMATION: Sec O2 Sensor B2           0    0      0    0   ",
                     "INFORMATION: AFRI Sensor B1             80   110    82   112 "}));
    EXPECT_EQ(MissingInOrder(day2, {"RESULTS: **** All Kavel-3 Dynamic Tests PASSED ****",
                                    "RESULTS: Total number of FAILURES = 0.",
                                    "RESULTS: Total number of COMMENTS = 2."}),  // the first day's and this one's
              "");
}

// A resumed section 11 compares with Test 10.10's counters as the vehicle's
// log holds them: a log from which Test 10.10 was cut leaves nothing to
// compare with, and Test 11.1 says so before the drive.
TEST_F(DynamicFlowTest, AResumedSection11NeedsTheCountersOfTest10_10InTheLog) {
    std::string first = FirstDay();
    const size_t from = first.rfind('\n', first.find("TEST: **** Test 10.10 (")) + 1;
    const size_t verdict = first.find("RESULTS: **** Test 10.10 PASSED ****");
    ASSERT_NE(verdict, std::string::npos);
    first.erase(from, first.find('\n', verdict) + 1 - from);
    ASSERT_EQ(first.find("Test 10.10"), std::string::npos);

    auto second = Later(first);
    // Test 10.1, the engine started, Yes to go on after Test 11.1, No to the
    // monitor, the statistics' comment.
    EXPECT_EQ(Run(*second, kDynamicQuestions + Lines{"", "", "y", "n", ""}), FAIL);
    EXPECT_EQ(second->console.AnswersLeft(), 0u);
    const Lines log = Findings(second->Lines(kVinLog));
    EXPECT_EQ(MissingInOrder(log, {"TEST: **** Test 11.1 (Verify performance counters) ****",
                                   "FAILURE: Could not find Test 10.10 SID $09 IPT data in log file.",
                                   "RESULTS: **** Test 11.1 FAILED ****", "",
                                   "PROMPT: Errors detected that may cause the next test,",
                                   "Test 11.2 (Complete Drive Cycle and Clear IM Readiness Bits),",
                                   "to fail even when the test exits normally.",
                                   "Failure(s) detected.  Do you wish to continue?   (Enter Yes, No, All yes, or "
                                   "Comment):  y",
                                   "RESULTS: **** Test 11.2 INCOMPLETE ****",
                                   "RESULTS: **** Kavel-3 Dynamic Test FAILED ****",
                                   "RESULTS: **** Failures detected, view 1KAVLSM25NC000042.log file ****"}),
              "");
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
// Test 10.10 without the drive, and section 11, with the engine still off,
// has the operator start it and drive until the monitors the code clear
// reset are complete again.
TEST_F(DynamicFlowTest, WithoutCountersToDriveForSection10EndsAtTest10_10) {
    // Its ECUs OBD II and EOBD ECUs.
    VehicleText(CarWith({{"\"ipt\": [120, 350, 95, 110, 0, 0, 88, 110, 0, 0, 0, 0, 0, 0, 60, 110,\n"
                          "              90, 110, 0, 0, 80, 110, 0, 0, 0, 0, 0, 0],",
                          ""},
                         {"\"1C\": \"01\"", "\"1C\": \"07\""}}));
    // European OBD without IUMPR (Q10 4), 500 kbit/s only (Q14 2), light
    // duty; Tests 10.1 and 10.8, Test 11.1's start of the engine, Yes to the
    // monitor, Tests 11.3 and 11.10, the statistics' comment.
    EXPECT_EQ(Run(kavel, {"2", "2022", "2", "2", "1", "1", "4", "2", "1", "n", "", "", "", "y", "", "", "", ""}), PASS);
    EXPECT_EQ(kavel.console.AnswersLeft(), 0u);
    const Lines log = Findings(kavel.Lines(kVinLog));
    EXPECT_EQ(MissingInOrder(log, {"TEST: **** Test 10.10 (Verify Vehicle Information (Service $09), Engine Off) ****",
                                   "INFORMATION: SID $09 IPT (INF $8 or INF $B) not supported",
                                   "RESULTS: **** Test 10.10 PASSED ****",
                                   "TEST: **** Test 11.1 (Verify performance counters) ****",
                                   "PROMPT: Turn ignition to crank position and start engine.",
                                   "RESULTS: **** Test 11.1 PASSED ****",
                                   "PROMPT: Would you like to use the Kavel software as a monitor to view",
                                   "INFORMATION: No IUMPR data because SID $09 IPT (INF $08 or INF $0B) not supported.",
                                   "RESULTS: **** Test 11.2 PASSED ****", "RESULTS: **** Test 11.12 PASSED ****",
                                   "RESULTS: **** All Kavel-3 Dynamic Tests PASSED ****"}),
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
    const std::string first = FirstDay();

    auto second = Later(first);
    // The CVNs do not come: Test 10.3 fails, and the operator ends the section.
    VehicleText(CarWith({{"\"ecu_name\": \"ECM-EngineControl\",",
                          "\"ecu_name\": \"ECM-EngineControl\", \"overrides\": [{\"request\": \"09 06\", \"silent\": true}],"}}));
    // Test 10.1, No at Test 10.3, the statistics' comment.
    EXPECT_EQ(Run(*second, kDynamicQuestions + Lines{"", "n", ""}), FAIL);
    EXPECT_EQ(second->console.AnswersLeft(), 0u);
    EXPECT_EQ(second->Files(), kVinFiles);
    const std::string text = second->File(kVinLog);
    ASSERT_EQ(text.substr(0, first.size()), first);
    EXPECT_EQ(MissingInOrder(Findings(second->Lines(kVinLog)),
                             {"FAILURE: ECU 7E8  No INF $06 (CVN) data", "RESULTS: **** Test 10.3 FAILED ****",
                              "RESULTS: **** Kavel-3 Dynamic Test FAILED ****",
                              "RESULTS: **** Failures detected, view 1KAVLSM25NC000042.log file ****"}),
              "");
    EXPECT_EQ(second->console.Screen().find("Test 10 did not complete successfully"), std::string::npos);
}

}  // namespace
