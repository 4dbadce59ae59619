// endings_binary_test.cc - every way a program run ends, through the real binary on a pseudo-terminal
//
// Each row brings kavel to one point (the menu, a question, a determination,
// a report, a static run) and ends it there the way an operator or the
// system does: end of input (Ctrl-D), Ctrl-C, a hang-up signal, a closed
// terminal, termination. Whatever the ending, the exit code is the one for
// it, the closing line names a file that is there afterwards, and that file
// is complete: it ends with the closing line and, where a run was under way,
// holds the statistics block. Nothing else is left in the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "app/run.h"
#include "tests/report/report_cases.h"
#include "tests/support/device_home.h"
#include "tests/support/pty_kavel.h"
#include "tests/support/results_check.h"
#include "tests/support/system.h"
#include "results/beside.h"

namespace {

constexpr int STEP_SECONDS = 90;  // the longest wait for the next prompt: a whole determination

// The device kavel finds.
enum Device {
    DEVICE_NONE,          // no device file
    DEVICE_BAD_LIBRARY,   // a device file whose library does not load
    DEVICE_OPEN_ERROR,    // a library whose PassThruOpen fails
    DEVICE_FAKE,          // the test library, without a vehicle behind it
    DEVICE_SIM,           // the simulator's library with the compliant car
};

// How the row ends the program, once the screen shows the texts of `waitFor`
// in their order (a terminal shows line ends as "\r\n": no text spans one).
enum Ending {
    END_ITSELF,       // start-up fails, or the operator chose E
    END_OF_INPUT,     // Ctrl-D: the operator's input ends
    END_CTRL_C,
    END_SIGHUP,       // the hang-up signal alone
    END_CLOSE,        // the terminal itself is closed
    END_SIGTERM,
};

constexpr const char *KEPT = "<kept>";  // the temporary log kept under its "-unfinished.log" name

// Columns: what the row shows; the device; the dialogue up to the point of
// ending; the screen text after which the row ends the program; how;
// the exit code; the file the closing line names ("" for none); the files
// left in the folder (sorted, KEPT for the kept temporary log); whether
// the named file holds the statistics block.
struct EndingCase {
    const char *name;
    Device device;
    Dialogue dialogue;
    std::vector<std::string> waitFor;
    Ending ending;
    int exitCode;
    std::string named;
    std::vector<std::string> files;
    bool statistics;
};

const Dialogue kToQ03 = {{"(E to exit): ", "1"}};
// A static run with the test device, up to Q12: its log is open.
const Dialogue kToQ12 = {
    {"(E to exit): ", "1"},   {"(1981 to 2039): ", "2012"},         {"Toyota...): ", "Honda"},
    {"CR-V...): ", "CR-V"},   {"(239 for 29-Bit ID)):  ", "2"},     {"(239 for 29-Bit ID)):  ", "2"},
    {"(1 to 2)? ", "1"},      {"(1 to 4)? ", "1"},                  {"(1 to 10)? ", "1"},
    {"(1 to 3)? ", "1"},      {"(Enter Yes or No):  ", "n"},
};
// The same run to its end, where its closing steps ask for a comment.
Dialogue ToStatistics() {
    Dialogue d = kToQ12;
    d.push_back({"(Press Enter to continue):  ", "A. Tester"});
    return d;
}
const char *const STATIC_LOG = "2012-Honda-CR-V-1.log";
const char *const REPORT = "Vehicle Report.log";
const char *const ENTER = "(Press Enter to continue):  ";
const std::vector<std::string> MENU = {"(E to exit): "};
const std::vector<std::string> Q03 = {"(1981 to 2039): "};
const std::vector<std::string> Q12 = {"(Q12) Enter your name and/or contact information (optional)", ENTER};
const std::vector<std::string> KEY_ON = {"Turn key ON with engine OFF. Do not crank engine.", ENTER};
const std::vector<std::string> DETERMINING = {"Checking for OBD on J1850VPW protocol"};
const std::vector<std::string> COMMENT = {"Type a comment (639 chars max) (Press Enter to continue):  "};

Dialogue ReportToKeyOn() { return ReportQuestions({.year = 2022, .ecus = 2}); }
Dialogue ReportToDetermination() {
    Dialogue d = ReportToKeyOn();
    d.push_back({ENTER, ""});
    return d;
}
// A whole report, then back at the menu.
Dialogue ReportThenMenu() {
    Dialogue d = ReportQuestions({.year = 2022, .ecus = 2});
    const Dialogue prompts = ReportPrompts(false);
    d.insert(d.end(), prompts.begin(), prompts.end());
    return d;
}

// A "during section 5" row joins here once section 5 exists: the static
// dialogue kToQ12 with its answer, then the first prompt of section 5, e.g.
//   {"Ctrl-C in section 5", DEVICE_SIM, <to Q12 + answer>, {"<a 5.x prompt>"}, END_CTRL_C, 32, STATIC_LOG,
//    {STATIC_LOG}, true},
const std::vector<EndingCase> kEndings = {
    // Start-up failures: nothing is named, nothing is left.
    {"no device file", DEVICE_NONE, {}, {}, END_ITSELF, 2, "", {}, false},
    {"a library that does not load", DEVICE_BAD_LIBRARY, {}, {}, END_ITSELF, 2, "", {}, false},
    {"a device that cannot open", DEVICE_OPEN_ERROR, {}, {}, END_ITSELF, 2, "", {}, false},
    // At the menu and at a question nothing was tested: no statistics; the
    // temporary log holds the ending and is kept, named by the closing line.
    {"E at the menu", DEVICE_FAKE, {}, MENU, END_ITSELF, 0, "", {}, false},
    {"end of input at the menu", DEVICE_FAKE, {}, MENU, END_OF_INPUT, 4, KEPT, {KEPT}, false},
    {"Ctrl-C at the menu", DEVICE_FAKE, {}, MENU, END_CTRL_C, 32, KEPT, {KEPT}, false},
    {"end of input at a question", DEVICE_FAKE, kToQ03, Q03, END_OF_INPUT, 4, KEPT, {KEPT}, false},
    {"Ctrl-C at a question", DEVICE_FAKE, kToQ03, Q03, END_CTRL_C, 32, KEPT, {KEPT}, false},
    {"hang-up signal at a question", DEVICE_FAKE, kToQ03, Q03, END_SIGHUP, 32, KEPT, {KEPT}, false},
    {"terminal closed at a question", DEVICE_FAKE, kToQ03, Q03, END_CLOSE, 32, KEPT, {KEPT}, false},
    {"termination at a question", DEVICE_FAKE, kToQ03, Q03, END_SIGTERM, 32, KEPT, {KEPT}, false},
    // A static run has its own log from Q12 on.
    {"end of input in a static run", DEVICE_FAKE, kToQ12, Q12, END_OF_INPUT, 4, STATIC_LOG, {STATIC_LOG}, true},
    {"Ctrl-C in a static run", DEVICE_FAKE, kToQ12, Q12, END_CTRL_C, 32, STATIC_LOG, {STATIC_LOG}, true},
    {"terminal closed in a static run", DEVICE_FAKE, kToQ12, Q12, END_CLOSE, 32, STATIC_LOG, {STATIC_LOG}, true},
    {"termination in a static run", DEVICE_FAKE, kToQ12, Q12, END_SIGTERM, 32, STATIC_LOG, {STATIC_LOG}, true},
    // The run's own end goes on when its comment prompt finds no operator.
    {"end of input at the statistics", DEVICE_FAKE, ToStatistics(), COMMENT, END_OF_INPUT, 2, STATIC_LOG,
     {STATIC_LOG}, true},
    {"terminal closed at the statistics", DEVICE_FAKE, ToStatistics(), COMMENT, END_CLOSE, 2, STATIC_LOG,
     {STATIC_LOG}, true},
    // The vehicle report is the log while it runs.
    {"end of input in a report", DEVICE_SIM, ReportToKeyOn(), KEY_ON, END_OF_INPUT, 4, REPORT, {REPORT}, true},
    {"Ctrl-C in a report", DEVICE_SIM, ReportToKeyOn(), KEY_ON, END_CTRL_C, 32, REPORT, {REPORT}, true},
    {"terminal closed in a report", DEVICE_SIM, ReportToKeyOn(), KEY_ON, END_CLOSE, 32, REPORT, {REPORT}, true},
    {"Ctrl-C during a determination", DEVICE_SIM, ReportToDetermination(), DETERMINING, END_CTRL_C, 32, REPORT,
     {REPORT}, true},
    {"hang-up signal during a determination", DEVICE_SIM, ReportToDetermination(), DETERMINING, END_SIGHUP, 32,
     REPORT, {REPORT}, true},
    // After a report the temporary log has started over: the report stays as it was.
    {"Ctrl-C at the menu after a report", DEVICE_SIM, ReportThenMenu(), MENU, END_CTRL_C, 32, KEPT, {REPORT, KEPT},
     false},
};

// The file the last closing line of `text` names ("" when there is none).
std::string NamedFile(const std::string &text) {
    for (const char *start : {"**** Failures detected, view ", "**** Test terminated by user, view "}) {
        const size_t at = text.rfind(start);
        if (at == std::string::npos) continue;
        const size_t from = at + strlen(start), end = text.find(" file ****", from);
        if (end != std::string::npos) return text.substr(from, end - from);
    }
    return "";
}

size_t Count(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

bool IsKeptTempLog(const std::string &name) {
    const std::string suffix = KEPT_TEMP_LOG_SUFFIX;
    return name.rfind("kavel", 0) == 0 && name.size() == strlen("kavelXXXXXX") + suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void PrintTo(const EndingCase &c, std::ostream *os) { *os << c.name; }

class EndingTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(EndingTest, LeavesWhatItNames) {
    const EndingCase &c = GetParam();
    DeviceHome home;
    std::vector<std::string> env;
    switch (c.device) {
    case DEVICE_NONE:
        break;
    case DEVICE_BAD_LIBRARY:
        home.AddDevice("vendor.json", "Vendor", "/nonexistent/libvendor-j2534.so");
        break;
    case DEVICE_OPEN_ERROR:
        env.push_back("FAKE_PASSTHRU_OPEN_ERROR=8");
        home.AddDevice("fake.json", "Fake pass-thru", FAKE_PASSTHRU_32);
        break;
    case DEVICE_FAKE:
        home.AddDevice("fake.json", "Fake pass-thru", FAKE_PASSTHRU_32);
        break;
    case DEVICE_SIM:
        env.push_back(std::string("KAVEL_SIM_VEHICLE=") + KAVEL_SIM_VEHICLES + "/compliant-car.json");
        home.AddDevice("kavel-sim.json", "kavel SIMULATED VEHICLE (not a real vehicle)", KAVEL_SIM_LIBRARY);
        break;
    }
    PtyKavel kavel(home.Path(), env);
    for (const DialogueStep &step : c.dialogue) {
        ASSERT_TRUE(kavel.Expect(step.prompt, STEP_SECONDS)) << step.prompt << "\n" << kavel.Screen();
        kavel.Send(step.answer + "\n");
    }
    for (const std::string &text : c.waitFor)
        ASSERT_TRUE(kavel.Expect(text, STEP_SECONDS)) << text << "\n" << kavel.Screen();
    switch (c.ending) {
    case END_ITSELF:
        if (c.exitCode == 0) kavel.Send("E\n");
        break;
    case END_OF_INPUT:
        kavel.Send("\x04");
        break;
    case END_CTRL_C:
        kavel.Send("\x03");
        break;
    case END_SIGHUP:
        kavel.Signal(SIGHUP);
        break;
    case END_CLOSE:
        kavel.CloseTerminal();
        break;
    case END_SIGTERM:
        kavel.Signal(SIGTERM);
        break;
    }
    ASSERT_EQ(kavel.Wait(STEP_SECONDS), c.exitCode) << kavel.Screen();

    // The files left: as expected, the kept temporary log under its name.
    // Every log has its results file beside it.
    std::vector<std::string> files = WithoutResults(kavel.Files());
    EXPECT_EQ(kavel.Files(), WithResults(files));
    std::string kept;
    for (std::string &f : files)
        if (IsKeptTempLog(f)) {
            kept = f;
            f = KEPT;
        }
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected = c.files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    // Each log's results: valid, faithful to the log, and with the exit code
    // in the one that ended the program.
    for (const std::string &f : WithoutResults(kavel.Files())) {
        const bool ended = f == (c.named == KEPT ? kept : c.named);
        EXPECT_EQ(ResultsProblems(kavel.File(f), kavel.File(ResultsPathFor(f, ".json")), ended ? c.exitCode : -1), "")
            << f;
    }
    if (c.named.empty()) {
        EXPECT_EQ(NamedFile(kavel.Screen()), "");
        return;
    }

    // The named file is there and complete: it ends with its own closing line.
    const std::string named = c.named == KEPT ? kept : c.named;
    ASSERT_FALSE(named.empty());
    const std::string log = kavel.File(named);
    EXPECT_EQ(NamedFile(log), named);
    const std::string closing = "RESULTS: **** Failures detected, view " + named + " file ****\n\n";
    ASSERT_GE(log.size(), closing.size());
    EXPECT_EQ(log.substr(log.size() - closing.size()), closing);
    if (c.ending != END_CLOSE) {
        EXPECT_EQ(NamedFile(kavel.Screen()), named);
    }
    // The line of the ending itself (a run that ended by itself has none).
    const char *const kAborted = "FAILURE: User Aborted :: terminating application\n";
    const char *const kCtrlC = "FAILURE: Ctrl-C :: terminating application\n";
    EXPECT_EQ(log.find(kAborted) != std::string::npos, c.exitCode == 4);
    EXPECT_EQ(log.find(kCtrlC) != std::string::npos, c.exitCode == 32);
    EXPECT_EQ(Count(log, "RESULTS: Total number of FAILURES = "), c.statistics ? 1u : 0u);  // one block
    // The statistics where a run was under way, and only there.
    for (const char *line : {"RESULTS: Total number of FAILURES = ",
                             "RESULTS: What type of compliance test is to be performed?  US OBD II\n"})
        EXPECT_EQ(log.find(line) != std::string::npos, c.statistics) << line;
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingTest, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<EndingCase> &info) {
                             std::string name;
                             bool upper = true;
                             for (const char *p = info.param.name; *p; p++) {
                                 if (!isalnum(static_cast<unsigned char>(*p))) {
                                     upper = true;
                                     continue;
                                 }
                                 name += upper ? static_cast<char>(toupper(static_cast<unsigned char>(*p))) : *p;
                                 upper = false;
                             }
                             return name;
                         });

}  // namespace
