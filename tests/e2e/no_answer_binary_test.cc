// no_answer_binary_test.cc - the real binary when the interface or the vehicle does not answer: names and hints
//
// The simulated interface is installed as `make run` installs it and steered
// with its own command, the way a support engineer reproduces a user's setup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/report/report_cases.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/installed_sim.h"
#include "tests/support/pty_kavel.h"

namespace {

// The screen's lines: the terminal ends each with a carriage return too.
std::string OnScreen(const Lines &lines) {
    std::string text;
    for (const std::string &line : lines) text += line + "\r\n";
    return text;
}

// An interface that cannot be opened, whose library gives no error text.
// Columns: the state of the interface (kavel-sim device ...); the lines that
// end the program.
struct OpenCase {
    const char *presence;
    Lines lines;
} const kOpenCases[] = {
    {"unplugged",
     {"J2534 FAILURE:  PassThruOpen returned 8  PassThruGetLastError=(empty)",
      "INFORMATION: J2534 status 8 is ERR_DEVICE_NOT_CONNECTED",
      "INFORMATION: Check that the pass-thru interface is plugged into this computer and switched on, and that its "
      "driver is installed"}},
    {"in-use",
     {"J2534 FAILURE:  PassThruOpen returned 14  PassThruGetLastError=(empty)",
      "INFORMATION: J2534 status 14 is ERR_DEVICE_IN_USE",
      "INFORMATION: The pass-thru interface is in use by another program: end that program's use of it and start "
      "kavel again"}},
};

TEST(NoAnswerBinary, AnInterfaceThatCannotBeOpenedIsNamedWithWhatToCheck) {
    for (const OpenCase &c : kOpenCases) {
        SCOPED_TRACE(c.presence);
        InstalledSim sim;
        ASSERT_TRUE(sim.installed);
        ASSERT_TRUE(sim.Command({"device", c.presence}));
        ASSERT_TRUE(sim.Command({"limit", "lasterror", "empty"}));
        PtyKavel kavel(sim.home.Path(), sim.Environment());
        EXPECT_EQ(kavel.Wait(), 2);
        const std::string &screen = kavel.Screen();
        EXPECT_NE(screen.find(OnScreen(c.lines)), std::string::npos) << screen;
        // They are the last lines: nothing was tested, no file is left.
        EXPECT_EQ(screen.substr(screen.size() - OnScreen(c.lines).size()), OnScreen(c.lines));
        EXPECT_EQ(kavel.Files(), std::vector<std::string>{});
    }
}

// With the ignition off every protocol is silent: the report says what it
// tried on each and what to check, and the menu comes back.
TEST(NoAnswerBinary, WithTheIgnitionOffTheReportSaysWhatItTried) {
    InstalledSim sim;
    ASSERT_TRUE(sim.installed);
    ASSERT_TRUE(sim.Command({"vehicle", std::string(KAVEL_SIM_VEHICLES) + "/compliant-car.json"}));
    ASSERT_TRUE(sim.Command({"ignition", "off"}));
    PtyKavel kavel(sim.home.Path(), sim.Environment());
    Dialogue dialogue = ReportQuestions({.year = 2022, .ecus = 2});
    dialogue.push_back({"(Press Enter to continue):  ", ""});  // key on
    dialogue.push_back({"(E to exit): ", "E"});
    ASSERT_TRUE(Converse(kavel, dialogue));
    EXPECT_EQ(kavel.Wait(), 0);
    const Lines tail = SilentVehicleAccount("12.600V");
    const Lines report = FileLines(kavel.File("Vehicle Report.log"));
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(Lines(report.end() - static_cast<long>(tail.size()), report.end()), tail);
    EXPECT_NE(kavel.Screen().find(OnScreen(tail)), std::string::npos) << kavel.Screen();
}

}  // namespace
