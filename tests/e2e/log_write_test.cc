// log_write_test.cc - a log file that cannot be written: the run ends as an abort, the file keeps what it has
//
// The whole program in-process on the simulated vehicle; the disk fills up
// through the file-write fault of platform/files.h at a chosen line of a
// chosen log file, or when that file is closed. Every case must end with
// the abort's exit code, the FAILURE that names the file and the system's
// reason on the screen, the closing line on the screen, and the file
// holding every line up to the one that failed.
#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/run.h"
#include "log/log.h"
#include "platform/files.h"
#include "sequences/sections.h"
#include "sim/sim_control.h"
#include "tests/report/report_cases.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/sim_kavel_test.h"
#include "tests/support/system.h"

namespace {

constexpr const char *TEMP = "<temporary log>";  // the kavelXXXXXX file of the run
constexpr const char *REPORT = "Vehicle Report.log";
constexpr const char *STATIC_LOG = "2022-Ford-F-150-1.log";

// The disk fills up at the first write into `file` whose text holds `from`
// (null: when the file is closed); from then on every write and close of
// that file fails. Files are told apart by the log file's name at their
// writes (a close comes after the file stopped being the log file).
class FullDisk {
  public:
    FullDisk(const char *file, const char *from) {
        gFile = file;
        gFrom = from;
        gFull = false;
        gNames.clear();
        PlatformSetFileFault(&kFault);
    }
    ~FullDisk() { PlatformSetFileFault(nullptr); }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

  private:
    static bool IsTheFile(const std::string &name) {
        return name == gFile || (strcmp(gFile, TEMP) == 0 && name.rfind("kavel", 0) == 0);
    }
    static int Error(FILE *file, const char *data, size_t size) {
        if (data && file == gLogFile) gNames[file] = gLogFileName;
        if (!IsTheFile(gNames[file])) return 0;
        if (!gFull) gFull = data ? gFrom && std::string(data, size).find(gFrom) != std::string::npos : !gFrom;
        return gFull ? ENOSPC : 0;
    }
    static inline const char *gFile = "";
    static inline const char *gFrom = nullptr;
    static inline bool gFull = false;
    static inline std::map<FILE *, std::string> gNames;  // what each file was called when it was written
    static constexpr PlatformFileFault kFault = {Error};
};

// Section 5 stands in for the sections that are not built yet: one step
// with a FAILURE.
int FailingSection() {
    gTestSubsection = 1;
    Log(LOG_TEST_BEGIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", "(Stand-in step)");
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Stand-in failure\n");
    Log(LOG_TEST_FAILED, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", "");
    return FAIL;
}

// Which run, where the disk fills up, and what is left. Columns: what the
// case shows; the operator's answers (a report or a static run); the file
// that cannot be written; the text of its write that fails (null: its
// close); the file the closing line names (TEMP: the temporary log, kept);
// whether the closing line is on the screen before the failure is told (it
// is the line that failed, or the close comes after it); the last line the
// failing file keeps and the first one it lacks ("": not looked at); the
// files left.
struct WriteCase {
    const char *name;
    bool report;
    const char *file;
    const char *from;
    const char *named;
    bool closingFirst;
    const char *kept;
    const char *lost;
    size_t files;
};
const WriteCase kCases[] = {
    {"the report's first line", true, REPORT, "INFORMATION: Sat Dec 19", REPORT, false, "", "INFORMATION: Sat Dec 19", 1},
    {"a step in the middle of the report", true, REPORT, "TEST: **** Test 0.5", REPORT, false,
     "TEST: **** Test 0.4 Vehicle Report: Read CVNs  ****", "TEST: **** Test 0.5 Vehicle Report: Read Pending DTCs ****",
     1},
    {"the report's end line", true, REPORT, "END OF VECHICLE REPORT", REPORT, false, "PROMPT: Turn key OFF.",
     "**** END OF VECHICLE REPORT ****", 1},
    // The report is complete; the reason goes into the temporary log, which the closing line names.
    {"the report's close", true, REPORT, nullptr, TEMP, false, "**** END OF VECHICLE REPORT ****", "", 2},
    {"the temporary log at the questions", true, TEMP, "Tester Present Messages Enabled", TEMP, false,
     "PROMPT: (Q13) Disable Tester Present Messages for ISO15765 vehicles?",
     "INFORMATION: Tester Present Messages Enabled", 1},
    // The FAILURE that says so cannot go into that file either: it is told once, on the screen.
    {"a FAILURE line itself", false, STATIC_LOG, "FAILURE: Stand-in failure", STATIC_LOG, false,
     "TEST: **** Test 5.1 (Stand-in step) ****", "FAILURE: Stand-in failure", 1},
    {"the static run's verdict", false, STATIC_LOG, "Static Test FAILED", STATIC_LOG, false,
     "RESULTS: **** Test 5.1 FAILED ****", "RESULTS: **** Kavel-3 Static Test FAILED ****", 1},
    // Inside the closing steps: they go on, on the screen, and end as the abort ends.
    {"the statistics", false, STATIC_LOG, "Total number of USER WARNINGS", STATIC_LOG, false,
     "INFORMATION: Protocol determination unsuccessful. Unable to continue to Dynamic Tests.",
     "RESULTS: Total number of USER WARNINGS = 0.", 1},
    {"the closing line", false, STATIC_LOG, "Failures detected, view", STATIC_LOG, true,
     "RESULTS: What type of compliance test is to be performed?  US OBD II",
     "RESULTS: **** Failures detected, view 2022-Ford-F-150-1.log file ****", 1},
    {"the static log's close", false, STATIC_LOG, nullptr, STATIC_LOG, true,
     "RESULTS: **** Failures detected, view 2022-Ford-F-150-1.log file ****", "", 1},
};

class LogWriteTest : public SimKavelTest {};

TEST_F(LogWriteTest, AFullDiskEndsTheRunAsAnAbort) {
    const std::string reason = strerror(ENOSPC);
    for (const WriteCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<KavelRun> run = FreshRun("compliant-car.json");
        gStaticSections[0] = FailingSection;
        if (c.report) {
            for (const DialogueStep &step : ReportRun({.year = 2022, .ecus = 2})) run->console.Answer(step.answer);
        } else {
            run->Answers({"1", "2022", "Ford", "F-150", "2", "2", "1", "1", "1", "1", "n", "Jo", ""});
        }
        int code;
        {
            FullDisk full(c.file, c.from);
            code = run->Run();
        }
        gStaticSections[0] = TestSection5;
        EXPECT_EQ(code, EXIT_OPERATOR_ABORT);

        const Lines files = WithoutResults(run->Files());
        EXPECT_EQ(files.size(), c.files) << ::testing::PrintToString(files);
        std::string temp;
        for (const std::string &f : files)
            if (f.rfind("kavel", 0) == 0) temp = f;
        const std::string failing = strcmp(c.file, TEMP) == 0 ? temp.substr(0, temp.find('-')) : c.file;
        const std::string named = strcmp(c.named, TEMP) == 0 ? temp : c.named;
        ASSERT_FALSE(named.empty());
        // The file the closing line names is there, and holds the closing line unless that was lost.
        const Lines log = run->Lines(named);
        ASSERT_TRUE(run->Exists(named));

        // The screen: the reason once, then the closing line (a failed close
        // comes after the closing line; it can only be told).
        const std::string &screen = run->console.Screen();
        const std::string failure = "FAILURE: Cannot write log file " + failing + ": " + reason + "\n";
        const std::string closing = "RESULTS: **** Failures detected, view " + named + " file ****";
        const size_t told = screen.find(failure);
        ASSERT_NE(told, std::string::npos) << screen;
        EXPECT_EQ(screen.find(failure, told + 1), std::string::npos);
        EXPECT_EQ(screen.find("Cannot write log file", told + failure.size()), std::string::npos);
        const size_t closed = screen.rfind(closing);
        ASSERT_NE(closed, std::string::npos) << screen;
        if (c.closingFirst) {
            EXPECT_LT(closed, told);
        } else {
            EXPECT_LT(told, closed);
        }
        if (strcmp(c.named, TEMP) == 0 && failing != temp.substr(0, temp.find('-'))) {
            EXPECT_EQ(MissingInOrder(log, {failure.substr(0, failure.size() - 1), closing}), "");
        }

        // What the failing file keeps, up to the failed line (a failed temporary log is kept under its name).
        const Lines kept = run->Lines(strcmp(c.file, TEMP) == 0 ? temp : failing);
        if (c.kept[0]) {
            ASSERT_FALSE(kept.empty());
            EXPECT_EQ(MissingInOrder(kept, {c.kept}), "");
        }
        if (c.lost[0]) {
            EXPECT_EQ(std::find(kept.begin(), kept.end(), c.lost), kept.end()) << c.lost;
        }
        if (c.from && !c.kept[0]) {
            EXPECT_TRUE(kept.empty());
        }
    }
}

}  // namespace
