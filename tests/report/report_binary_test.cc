// report_binary_test.cc - the vehicle report as the operator runs it: the real binary, the installed simulator
//
// The device is installed the way the README's run command installs it
// (kavel-sim install writes $HOME/.passthru/kavel-sim.json for the shared
// library); the vehicle is the sample the simulator is told to present.
// These runs take real time (the determination waits seconds on the K-line
// protocols), so there is one per sample vehicle; the rest is in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/report/report_cases.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/installed_sim.h"
#include "tests/support/pty_kavel.h"
#include "tests/support/system.h"

namespace {

constexpr const char *MENU = "(Q02) Select the sections of test to be run from following list:";

class ReportBinaryTest : public ::testing::TestWithParam<SampleReport> {};

TEST_P(ReportBinaryTest, TheSampleVehicle) {
    const SampleReport &c = GetParam();
    InstalledSim sim;
    ASSERT_TRUE(sim.installed);
    const std::string file = strchr(c.file, '/') ? c.file : std::string(KAVEL_SIM_VEHICLES) + "/" + c.file;
    PtyKavel kavel(sim.home.Path(), sim.Environment(file));
    ASSERT_TRUE(Converse(kavel, ReportRun(c.answers, c.batteryQuestion)));
    EXPECT_EQ(kavel.Wait(), 0);
    const Lines lines = FileLines(kavel.File("Vehicle Report.log"));
    EXPECT_EQ(MissingInOrder(lines, {"INFORMATION: Device = kavel SIMULATED VEHICLE (not a real vehicle)"}), "");
    EXPECT_EQ(MissingInOrder(lines, ReportFrame(c.answers.engineYear ? c.answers.engineYear : c.answers.year,
                                                c.answers.ecus)),
              "");
    EXPECT_EQ(MissingInOrder(lines, c.lines), "");
    // The menu comes back after the report.
    const size_t end = kavel.Screen().find("**** END OF VECHICLE REPORT ****");
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE(kavel.Screen().find(MENU, end), std::string::npos);
    EXPECT_EQ(kavel.Files(), WithResults({"Vehicle Report.log"}));
}

INSTANTIATE_TEST_SUITE_P(Samples, ReportBinaryTest, ::testing::ValuesIn(kSampleReports),
                         [](const ::testing::TestParamInfo<SampleReport> &info) {
                             std::string name;
                             const char *base = strrchr(info.param.file, '/');
                             for (const char *p = base ? base + 1 : info.param.file; *p && *p != '.'; p++)
                                 if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// As the operator sees it on a terminal: each wait of the determination on
// one self-overwriting line, and the log line for line as without them.
TEST(ReportBinary, KLineWaitsCountDownOnTheScreenOnly) {
    InstalledSim sim;
    ASSERT_TRUE(sim.installed);
    PtyKavel kavel(sim.home.Path(), sim.Environment(std::string(KAVEL_SIM_VEHICLES) + "/iso9141-car.json"));
    ASSERT_TRUE(Converse(kavel, ReportRun({.year = 2003, .ecus = 1})));
    EXPECT_EQ(kavel.Wait(), 0);
    const std::string &screen = kavel.Screen();
    for (const char *protocol : {"ISO9141", "ISO14230 Fast Init", "ISO14230"})
        EXPECT_NE(screen.find(KLineRestOnScreen(protocol)), std::string::npos) << protocol << "\n" << screen;
    for (const char *protocol : {"ISO9141", "ISO14230"})
        EXPECT_NE(screen.find(FiveBaudInitOnScreen(protocol)), std::string::npos) << protocol;
    const std::string log = kavel.File("Vehicle Report.log");
    EXPECT_EQ(log.find("Time Remaining"), std::string::npos);
    const Lines lines = WithoutTrace(FileLines(log));
    const auto q13 = std::find(lines.begin(), lines.end(), Iso9141ReportBody()[0]);
    EXPECT_EQ(Lines(q13, lines.end()), Iso9141ReportBody());
}

// Two reports in one program run: the first, completed, is kept under its
// date, and the second has the report's name. Each line reaches the screen
// before the file, so the first report is read only once the menu is back
// (the report file is closed by then). The second report is cut short at its
// first prompt, before its determination (each takes the protocols' own
// waits, some 20 s): what it wrote is all its file holds, and the abort ends
// the file it names. The in-process test follows a second report to its end.
TEST(ReportBinary, ASecondReportKeepsTheFirstAside) {
    InstalledSim sim;
    ASSERT_TRUE(sim.installed);
    PtyKavel kavel(sim.home.Path(), sim.Environment(std::string(KAVEL_SIM_VEHICLES) + "/compliant-car.json"));
    ASSERT_TRUE(Converse(kavel, ReportQuestions({.year = 2022, .ecus = 2})));
    ASSERT_TRUE(Converse(kavel, ReportPrompts(false)));
    ASSERT_TRUE(kavel.Expect("**** END OF VECHICLE REPORT ****", STEP_SECONDS));
    ASSERT_TRUE(kavel.Expect(MENU, STEP_SECONDS));
    ASSERT_TRUE(kavel.Expect("(E to exit): ", STEP_SECONDS));
    const Lines first = FileLines(kavel.File("Vehicle Report.log"));
    EXPECT_EQ(MissingInOrder(first, ReportFrame(2022, 2)), "");

    kavel.Send("3\n");
    Dialogue second = ReportQuestions({.year = 2021, .ecus = 2, .askEcus = false});
    second.erase(second.begin());  // the menu choice is typed
    ASSERT_TRUE(Converse(kavel, second));
    ASSERT_TRUE(kavel.Expect("Turn key ON with engine OFF. Do not crank engine.", STEP_SECONDS));
    ASSERT_TRUE(kavel.Expect("(Press Enter to continue):  ", STEP_SECONDS));
    kavel.Send("\x04");  // the operator's input ends
    EXPECT_EQ(kavel.Wait(STEP_SECONDS), 4);
    const std::vector<std::string> logs = WithoutResults(kavel.Files());
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[1], "Vehicle Report.log");
    EXPECT_EQ(kavel.Files(), WithResults(logs));  // each report with its results beside it
    // "Vehicle Report 2026-12-19 04-37-39.log": the first report's own date, whole.
    const std::string &kept = logs[0];
    std::string shape = kept;
    for (char &c : shape)
        if (isdigit(static_cast<unsigned char>(c))) c = '9';
    EXPECT_EQ(shape, "Vehicle Report 9999-99-99 99-99-99.log");
    EXPECT_EQ(FileLines(kavel.File(kept)), first);
    const Lines replaced = FileLines(kavel.File("Vehicle Report.log"));
    EXPECT_EQ(MissingInOrder(replaced, {"INFORMATION: Earlier vehicle report kept as " + kept}), "");
    EXPECT_EQ(MissingInOrder(replaced, {"INFORMATION: **** LOG FILENAME Vehicle Report.log ****",
                                        "INFORMATION: Model Year of this vehicle? 2021",
                                        "FAILURE: User Aborted :: terminating application",
                                        "RESULTS: **** Failures detected, view Vehicle Report.log file ****"}),
              "");
    EXPECT_EQ(std::count(replaced.begin(), replaced.end(), "INFORMATION: **** LOG FILENAME Vehicle Report.log ****"),
              1);
    EXPECT_EQ(std::count(replaced.begin(), replaced.end(), "INFORMATION: Model Year of this vehicle? 2022"), 0);
    EXPECT_EQ(std::count(replaced.begin(), replaced.end(), "TEST: **** Test 0.2 Vehicle Report: Read VIN ****"), 0);
}

// A full disk as the system gives it: the report's file is the system's
// full device, which takes no byte. The report's first line cannot be
// written: the operator is told which file and why, and the run ends as an
// abort that names the file.
TEST(ReportBinary, AFullDiskEndsTheRunAndSaysSo) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    InstalledSim sim;
    ASSERT_TRUE(sim.installed);
    PtyKavel kavel(sim.home.Path(), sim.Environment(std::string(KAVEL_SIM_VEHICLES) + "/compliant-car.json"));
    ASSERT_EQ(symlink("/dev/full", (kavel.Folder() + "/Vehicle Report.log").c_str()), 0);
    ASSERT_TRUE(Converse(kavel, ReportQuestions({.year = 2022, .ecus = 2})));
    EXPECT_TRUE(kavel.Expect(std::string("FAILURE: Cannot write log file Vehicle Report.log: ") + strerror(ENOSPC),
                             STEP_SECONDS))
        << kavel.Screen();
    EXPECT_TRUE(kavel.Expect("RESULTS: **** Failures detected, view Vehicle Report.log file ****", STEP_SECONDS));
    EXPECT_EQ(kavel.Wait(STEP_SECONDS), 4);
    EXPECT_EQ(kavel.Files(), std::vector<std::string>{"Vehicle Report.log"});  // the temporary log went
}

}  // namespace
