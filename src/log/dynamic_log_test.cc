// dynamic_log_test.cc - the dynamic log's name, the check of an earlier run's log, continuing it
#include "log/dynamic_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "log/log.h"
#include "log/user_input.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/log_fixture.h"
#include "tests/support/system.h"

namespace {

using Lines = std::vector<std::string>;

// ---- An earlier program run's log, as kavel writes it --------------------------

// An answer line as the question pass writes it: the question, the answer.
std::string AnswerLine(const char *question, const std::string &answer) {
    // Nothing is put between question and answer, so the blanks before the answer come from the
    // question text itself. They differ: the model year line reads "vehicle? 2022" with one blank,
    // the engine year line "vehicle?  2022" with two, and the cases below rely on that to change
    // one year without the other.
    return std::string("INFORMATION: ") + question + answer;
}

// The answer lines of a 2022 US OBD II gasoline car with two ECUs.
const Lines kAnswers = {
    AnswerLine(QUESTION_MODEL_YEAR, "2022"),
    AnswerLine(QUESTION_ENGINE_YEAR, "2022"),
    AnswerLine(QUESTION_OBD_ECUS, "2"),
    AnswerLine(QUESTION_REPROG_ECUS, "2"),
    AnswerLine(QUESTION_ENGINE, "GASOLINE"),
    AnswerLine(QUESTION_POWERTRAIN, "CONVENTIONAL"),
    AnswerLine(QUESTION_VEHICLE, "LIGHT DUTY VEHICLE"),
    AnswerLine(QUESTION_ISO15765, "ISO15765 @ 500k only"),
    AnswerLine(QUESTION_COMPLIANCE, "US OBD II"),
    "",
    "INFORMATION: Tester Present Messages Enabled",
    "",
};

// The statistics block's totals, as the end of a run writes them.
Lines Totals(int userWarnings, int j2534, int warnings, int failures, int comments) {
    // The parameters stand in the order of ConsistencyCase's counters. The block is ten lines, and
    // the last repeats the compliance question outside the answer section; a case without any
    // answers has to cut it off with WithoutLast(..., 3), which leaves seven lines and all five
    // totals.
    return {"",
            "",
            "RESULTS: Total number of USER WARNINGS = " + std::to_string(userWarnings) + ".",
            "RESULTS: Total number of J2534 FAILURES = " + std::to_string(j2534) + ".",
            "RESULTS: Total number of WARNINGS = " + std::to_string(warnings) + ".",
            "RESULTS: Total number of FAILURES = " + std::to_string(failures) + ".",
            "RESULTS: Total number of COMMENTS = " + std::to_string(comments) + ".",
            "",
            "",
            "RESULTS: What type of compliance test is to be performed?  US OBD II"};
}

// Nine lines, the system line last at index 8. Only the version varies; the file name in the
// header stays the VIN's even where a test stores the text as earlier.log.
Lines Header(const std::string &version) {
    return {"INFORMATION: Sat Dec 19 04:37:39 2026",
            "",
            "INFORMATION: **** LOG FILENAME 1KAVLSM25NC000042.log ****",
            "INFORMATION: **** Norvik Kavel-3 Build Revision " + version + "  (Build Date: Jun 20 2025) ****",
            "",
            "INFORMATION: **** NOTE: Timestamp on left is from the PC ****",
            "INFORMATION: **** NOTE: Timestamp with messages is from the J2534 interface ****",
            "",
            "INFORMATION: Linux 6.1.0"};
}

// Passed tests of section 10 alone do not make a log complete: with these lines and totals the
// check still gives PASS.
const Lines kSection10 = {
    "TEST: **** Test 10.1 (Establish Communication, Engine Off) ****",
    "RESULTS: **** Test 10.1 PASSED ****",
    "",
    "TEST: **** Test 10.10 (Verify Vehicle Information (Service $09), Engine Off) ****",
    "INFORMATION: ECU ID:   0x7E8",
    "RESULTS: **** Test 10.10 PASSED ****",
    "",
};
// Placed before kSection11Complete, these lines keep the log open, so the check gives PASS instead
// of ALREADY_COMPLETED.
const Lines kSection11Incomplete = {
    "TEST: **** Test 11.2 (Manufacture Specific Drive Cycle) ****",
    "RESULTS: **** Test 11.2 INCOMPLETE ****",
    "",
};
// A passed Test 11.11 is what marks section 11 as completed in these cases.
const Lines kSection11Complete = {
    "TEST: **** Test 11.11 (Clear DTCs (Service $04), Engine Off) ****",
    "RESULTS: **** Test 11.11 PASSED ****",
    "",
};

// The left side is taken by value and returned, so shared constants such as kAnswers stay
// unchanged when a case chains several blocks with +.
Lines operator+(Lines a, const Lines &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `n` must not exceed the number of lines: the subtraction is unsigned and would wrap to a huge
// size.
Lines WithoutLast(Lines lines, size_t n) {
    lines.resize(lines.size() - n);
    return lines;
}

// The lines with "+000012ms " before every line that has text.
std::string Stamped(const Lines &lines) {
    // An empty line gets no stamp but keeps its line end, so {"a", ""} becomes "+000012ms a\n\n".
    // The text thus ends with a line end whenever there is at least one line.
    std::string text;
    for (const std::string &l : lines) text += (l.empty() ? "" : "+000012ms ") + l + "\n";
    return text;
}

// The lines with `from` replaced by `to` wherever a line holds it.
Lines Replaced(Lines lines, const std::string &from, const std::string &to) {
    // Only the first hit in each line is replaced, and a text that is found nowhere changes
    // nothing and raises no error. A case that edits an answer therefore has to spell `from` with
    // the exact blanks of the question text.
    for (std::string &l : lines)
        if (size_t at = l.find(from); at != std::string::npos) l.replace(at, from.size(), to);
    return lines;
}

// A log file's text with its line ends as "\n" (a Windows log has CR LF).
std::string LogFileText(const std::string &path) {
    // Every CR goes, not just one before LF, so use FileText instead where a test must compare the
    // file exactly as it is.
    std::string text = FileText(path);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

void WriteFile(const std::string &path, const std::string &text) {
    // Binary mode keeps "\n" and "\r\n" as given on every platform; the position check with ftell
    // and the CR LF test depend on the file having exactly these bytes. The stream closes when the
    // function returns, so the caller can open the file at once.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// ---- The fixture: this run's answers, a working folder, the temporary log -----

// The log of LogTest is this run's temporary log and the log file; the
// working folder is a fresh one, where the dynamic log is named.
class DynamicLogTest : public LogTest {
  protected:
    // Members are initialised in the order they are declared, and both before the body runs, so
    // oldFolder_ holds the folder from before the change into folder_.
    DynamicLogTest() : folder_(MakeTempFolder("kavel-dynamic-log")), oldFolder_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder_);
        // From here both globals name the same stream, the state in which a run has only its
        // temporary log. OpenDynamicLogFile moves gLogFile away from it on PASS, and the tests for
        // the other results check that the two are still equal.
        gTempLogFile = gLogFile;
        snprintf(gTempLogFileName, sizeof gTempLogFileName, "%s", logPath_.c_str());
        // The answers below mirror kAnswers. An earlier log with unchanged answers therefore
        // matches this run, and a case that replaces one answer gets a mismatch for that answer
        // alone.
        gUserInput = {};
        gUserInput.VinModelYear = gUserInput.ModelYear = 2022;
        gUserInput.ObdEcuCount = gUserInput.ReprogEcuCount = 2;
        gUserInput.EngineType = GASOLINE;
        gUserInput.PowertrainType = CONV;
        gUserInput.VehicleType = LD;
        gUserInput.ComplianceType = US_OBDII;
    }
    ~DynamicLogTest() override {
        // Only a dynamic log that was really opened is closed here. When the two pointers are
        // equal the stream is the temporary log, and it goes back into gLogFile for LogTest's
        // destructor, which runs after this one.
        if (gLogFile && gLogFile != gTempLogFile) fclose(gLogFile);
        gLogFile = gTempLogFile;
        gTempLogFile = nullptr;
        gTempLogFileName[0] = '\0';
        gUserInput = {};
        // The process leaves the folder before it is deleted, since Windows does not remove a
        // folder that is some process's current one.
        std::filesystem::current_path(oldFolder_);
        std::filesystem::remove_all(folder_);
    }

    // What this run logged so far (the temporary log), without stamps.
    Lines TempLogged() { return Unstamped(LogLines()); }

    std::string folder_;
    std::filesystem::path oldFolder_;
};

// A message line and the prompt for Enter after it, as the log shows them;
// the prompt line starts a line of its own, so a message that ends its own
// line is followed by an empty one.
Lines WithEnter(const std::string &line, const std::string &prompt, bool endsLine = true) {
    // With endsLine the result is four lines: message, empty line, prompt, empty line. Without it
    // the message has no line end of its own, the prompt's line start supplies it, and three lines
    // remain.
    Lines lines = {line};
    if (endsLine) lines.push_back("");
    lines.insert(lines.end(), {"PROMPT: " + prompt + " (Press Enter to continue):  ", ""});
    return lines;
}
// The two blanks at the end belong to the text; WithEnter adds one more before "(Press Enter", so
// the log shows three.
const char kFailurePrompt[] = "Failure(s) detected.  ";

// ---- VerifyLogFileConsistency --------------------------------------------------

// Columns: what the case shows; the earlier log; the result; what this run
// logs; whether this run's failures-seen flag is raised; the counters
// (user warnings, J2534 failures, warnings, failures, comments) afterwards,
// this run having counted none before.
struct ConsistencyCase {
    const char *name;
    // Without stamps; the test adds them with Stamped before writing the file.
    Lines log;
    int result;
    // This column also drives the console: the test queues one Enter for each line here that
    // begins with "PROMPT:".
    Lines logged;
    // The flag goes up for a mismatch found by the check and also for failures carried forward: a
    // PASS with Totals(1, 2, 3, 4, 5) raises it. It stays down where the totals are left behind,
    // as with a completed log that counts one failure.
    bool failuresSeen;
    // Carried totals plus what the check itself logs. Another version's log with one warning ends
    // at 2, the second being the version WARNING. On FAIL and ALREADY_COMPLETED only the check's
    // own messages count. Of two statistics blocks the later one replaces the earlier: 1 and then
    // 5 warnings give 5, not 6.
    std::vector<uint32_t> counters;
} const kConsistencyCases[] = {
    {"the same version and answers: PASS, the totals carried forward",
     Header("17.07.00") + kAnswers + kSection10 + Totals(1, 2, 3, 4, 5), PASS, {}, true, {1, 2, 3, 4, 5}},
    {"without failures earlier, the failures-seen flag stays down",
     Header("17.07.00") + kAnswers + Totals(0, 0, 3, 0, 1), PASS, {}, false, {0, 0, 3, 0, 1}},
    {"a later statistics block overrides an earlier one",
     Header("17.07.00") + kAnswers + Totals(1, 0, 1, 1, 1) + kSection11Incomplete + Totals(2, 0, 5, 6, 2), PASS,
     {}, true, {2, 0, 5, 6, 2}},
    {"another version's log: one WARNING with the whole line, the run goes on",
     Header("17.06.00") + kAnswers + Totals(0, 0, 1, 0, 0), PASS,
     WithEnter("WARNING: kavel-3 software version in log file (+000012ms INFORMATION: **** Norvik Kavel-3 Build "
               "Revision 17.06.00  (Build Date: Jun 20 2025) ****) does not match currently running version "
               "(17.07.00)",
               " "),
     false, {0, 0, 2, 0, 0}},
    {"a mismatching model year: FAILURE, the totals stay behind",
     Header("17.07.00") + Replaced(kAnswers, "vehicle? 2022", "vehicle? 2021") + Totals(1, 0, 0, 0, 0), FAIL,
     WithEnter("FAILURE: Model Year in log file (2021) does not match user input (2022)", kFailurePrompt, false),
     true, {0, 0, 0, 1, 0}},
    {"a mismatching engine certification year and ECU count: one FAILURE each",
     Header("17.07.00") + Replaced(Replaced(kAnswers, "Year of this vehicle?  2022", "Year of this vehicle?  2020"),
                                   "device, are on this vehicle?  2", "device, are on this vehicle?  3") +
         Totals(0, 0, 0, 0, 0),
     FAIL,
     WithEnter("FAILURE: Engine Certification Model Year in log file (2020) does not match user input (2022)",
               kFailurePrompt, false) +
         WithEnter("FAILURE: Number of OBD-II ECUs in log file (3) does not match user input (2)", kFailurePrompt,
                   false),
     true, {0, 0, 0, 2, 0}},
    {"a plug-in hybrid's log is not this hybrid's, though one name holds the other",
     Header("17.07.00") + Replaced(kAnswers, "CONVENTIONAL", "PHEV") + Totals(0, 0, 0, 0, 0), FAIL,
     WithEnter("FAILURE: Powertrain type in log file (PHEV) does not match user input (CONVENTIONAL)",
               kFailurePrompt),
     true, {0, 0, 0, 1, 0}},
    {"a mismatching compliance type",
     Header("17.07.00") + Replaced(kAnswers, "performed?  US OBD II", "performed?  HD OBD") + Totals(0, 0, 0, 0, 0),
     FAIL,
     WithEnter("FAILURE: Compliance type in log file (HD OBD) does not match user input (US OBD II)",
               kFailurePrompt),
     true, {0, 0, 0, 1, 0}},
    {"the statistics' compliance line after the answers is not an answer",
     Header("17.07.00") + kAnswers + Replaced(Totals(0, 0, 0, 0, 0), "US OBD II", "HD OBD"), PASS, {}, false,
     {0, 0, 0, 0, 0}},
    {"a log with a completed section 11: ALREADY_COMPLETED",
     Header("17.07.00") + kAnswers + kSection10 + kSection11Complete + Totals(0, 0, 0, 0, 0), ALREADY_COMPLETED,
     WithEnter("WARNING: Dynamic Tests have already been completed!", " "), false, {0, 0, 1, 0, 0}},
    {"an abort after the completed section 11 comes too late",
     Header("17.07.00") + kAnswers + kSection11Complete + Lines{"FAILURE: Test 11 aborted by user"} +
         Totals(0, 0, 0, 1, 0),
     ALREADY_COMPLETED, WithEnter("WARNING: Dynamic Tests have already been completed!", " "), false,
     {0, 0, 1, 0, 0}},
    {"Test 11.2 INCOMPLETE before the completed section 11: the run continues",
     Header("17.07.00") + kAnswers + kSection11Incomplete + kSection11Complete + Totals(0, 0, 1, 0, 0), PASS, {},
     false, {0, 0, 1, 0, 0}},
    {"a log without totals: a WARNING, ERRORS",
     Header("17.07.00") + kAnswers + kSection10, ERRORS,
     {"WARNING: Results Totals could not be found in log file"}, false, {0, 0, 1, 0, 0}},
    {"a log without the version line: a WARNING, ERRORS, the totals carried forward",
     kSection10 + Totals(0, 0, 0, 1, 0), ERRORS, {"WARNING: Software version for log file not found"}, true,
     {0, 0, 1, 1, 0}},
    {"a log without answers (and without the statistics' compliance line)",
     Header("17.07.00") + kSection10 + WithoutLast(Totals(0, 0, 0, 0, 0), 3), ERRORS,
     {"WARNING: User Input could not be found in log file"}, false, {0, 0, 1, 0, 0}},
    {"an empty file", {}, ERRORS,
     {"WARNING: Software version for log file not found", "WARNING: User Input could not be found in log file",
      "WARNING: Results Totals could not be found in log file"},
     false, {0, 0, 3, 0, 0}},
};

TEST_F(DynamicLogTest, TheCheckOfAnEarlierRunsLog) {
    for (const ConsistencyCase &c : kConsistencyCases) {
        SCOPED_TRACE(c.name);
        // The cases share the log's globals, and the check adds to the counters instead of setting
        // them, so anything left from the case before would show up in the sums.
        ResetLogGlobals();
        fclose(gLogFile);
        // "w+" empties the temporary log, so TempLogged returns this case's messages only. Both
        // globals take the new stream, because the old one was just closed and the fixture's
        // destructor still compares and uses them.
        gLogFile = gTempLogFile = fopen(logPath_.c_str(), "w+");
        // Together with the AnswersLeft check at the end of the loop this proves that the check
        // asks for Enter exactly as often as the case says.
        for (const std::string &l : c.logged)
            if (l.find("PROMPT:") == 0) console_.Answer("");
        WriteFile("earlier.log", Stamped(c.log));
        // "r+" reads and writes without emptying the file, as needed for a log that is checked
        // first and then continued.
        FILE *earlier = fopen("earlier.log", "r+");
        ASSERT_NE(earlier, nullptr);
        EXPECT_EQ(VerifyLogFileConsistency(earlier), c.result);
        EXPECT_EQ(ftell(earlier), static_cast<long>(Stamped(c.log).size()));  // at the end, where writing goes on
        fclose(earlier);
        EXPECT_EQ(TempLogged(), c.logged);
        EXPECT_EQ(gRunFailureSeen != 0, c.failuresSeen);
        EXPECT_EQ((std::vector<uint32_t>{gUserWarningCount, gJ2534FailureCount, gWarningCount, gFailureCount,
                                         gCommentCount}),
                  c.counters);
        EXPECT_EQ(console_.AnswersLeft(), 0u);
    }
}

TEST_F(DynamicLogTest, LongLinesAreReadToTheirFirst255Characters) {
    // A totals line past the limit is not a totals line; a CR LF line end
    // and a NUL byte are no part of the text.
    std::string text = Stamped(Header("17.07.00") + kAnswers);
    // The totals text starts at character 301, beyond the 255 that ReadLogLine keeps, so the 7
    // lies in the part that is skipped.
    text += std::string(300, 'x') + "RESULTS: Total number of FAILURES = 7.\n";
    text += std::string("+000012ms RESULTS: Total number of FAILURES = 4.\r\n");
    // The explicit length is needed because a string built from the bare literal would stop at the
    // NUL after "WARN". With the NUL dropped the line reads "WARNINGS = 9", which the last
    // expectation looks for.
    text += std::string("+000012ms RESULTS: Total number of WARN\0INGS = 9.\r\n", 49);
    WriteFile("earlier.log", text);
    FILE *earlier = fopen("earlier.log", "r+");
    ASSERT_NE(earlier, nullptr);
    // Two of the five totals lines are enough here: the check does not answer ERRORS when the
    // others are absent.
    EXPECT_EQ(VerifyLogFileConsistency(earlier), PASS);
    fclose(earlier);
    EXPECT_EQ(gFailureCount, 4u);
    EXPECT_EQ(gWarningCount, 9u);
}

// ---- OpenDynamicLogFile ----------------------------------------------------------

const char kVin[] = "1KAVLSM25NC000042";

TEST_F(DynamicLogTest, ANewVehiclesLogIsNamedAfterItsVinAndStartsWithTheHeaderAndTheTemporaryLog) {
    // Written while the temporary log is still the log file. It reaches the vehicle's log only
    // because OpenDynamicLogFile copies the temporary log in after the header.
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "logged before the log had a name\n");
    // Neither valid result is -1, so the check below shows that the call really set the value.
    int existing = -1;
    ASSERT_EQ(OpenDynamicLogFile(kVin, &existing), PASS);
    EXPECT_EQ(existing, 0);
    EXPECT_STREQ(gLogFileName, "1KAVLSM25NC000042.log");
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "logged into the vehicle's log\n");
    // The file is read back through a second stream while gLogFile is still open, so buffered text
    // has to be written out first.
    fflush(gLogFile);
    Lines lines;
    std::stringstream text(LogFileText("1KAVLSM25NC000042.log"));
    for (std::string l; std::getline(text, l);) lines.push_back(l);
    lines = Unstamped(lines);
    // Nine header lines, the line from the temporary log and the one logged afterwards. ASSERT
    // ends the test on another count, which protects the access to index 8.
    ASSERT_EQ(lines.size(), 11u);
    // The system line depends on the machine running the test, so a fixed text takes its place
    // before the comparison.
    lines[8] = "(the system line)";
    EXPECT_EQ(lines, (Lines{"INFORMATION: Sat Dec 19 04:37:39 2026", "",
                            "INFORMATION: **** LOG FILENAME 1KAVLSM25NC000042.log ****",
                            "INFORMATION: **** Norvik Kavel-3 Build Revision 17.07.00  (Build Date: Jun 20 2025) ****",
                            "", "INFORMATION: **** NOTE: Timestamp on left is from the PC ****",
                            "INFORMATION: **** NOTE: Timestamp with messages is from the J2534 interface ****", "",
                            "(the system line)", "INFORMATION: logged before the log had a name",
                            "INFORMATION: logged into the vehicle's log"}));
    // The header went to the log file only.
    EXPECT_EQ(console_.Screen(),
              "INFORMATION: logged before the log had a name\nINFORMATION: logged into the vehicle's log\n");
}

TEST_F(DynamicLogTest, AnEarlierRunsLogIsContinuedAfterTheSeparator) {
    const std::string earlier = Stamped(Header("17.07.00") + kAnswers + kSection10 + Totals(0, 0, 2, 0, 0));
    WriteFile("1KAVLSM25NC000042.log", earlier);
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "this run\n");
    int existing = -1;
    ASSERT_EQ(OpenDynamicLogFile(kVin, &existing), PASS);
    EXPECT_EQ(existing, 1);
    EXPECT_EQ(gWarningCount, 2u);  // carried forward
    fflush(gLogFile);
    const std::string text = LogFileText("1KAVLSM25NC000042.log");
    // The earlier text must still be there unchanged as the start of the file. The ASSERT also
    // guarantees that the file is long enough for the substr that follows.
    ASSERT_EQ(text.substr(0, earlier.size()), earlier);
    const std::string added = text.substr(earlier.size());
    // 54 characters: a line end, 52 asterisks and a line end.
    EXPECT_EQ(added.substr(0, 54), "\n****************************************************\n");
    EXPECT_NE(added.find("INFORMATION: **** LOG FILENAME 1KAVLSM25NC000042.log ****\n"), std::string::npos);
    // The last 25 characters begin at the "ms" of the stamp, leaving out its digits, which vary
    // from run to run.
    EXPECT_EQ(added.substr(added.size() - 25), "ms INFORMATION: this run\n");
}

TEST_F(DynamicLogTest, AMismatchingOrCompletedLogIsLeftAsItWasAndTheTemporaryLogStaysTheLog) {
    const struct {
        Lines log;
        int result;
    } kCases[] = {
        {Header("17.07.00") + Replaced(kAnswers, "GASOLINE", "DIESEL") + Totals(0, 0, 0, 0, 0), FAIL},
        {Header("17.07.00") + kAnswers + kSection11Complete + Totals(0, 0, 0, 0, 0), ALREADY_COMPLETED},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.result);
        const std::string earlier = Stamped(c.log);
        // Writing replaces the file of the case before, so each case starts from its own earlier
        // log.
        WriteFile("1KAVLSM25NC000042.log", earlier);
        // One Enter is enough for either case: a single mismatching answer or the single message
        // that the tests are completed.
        console_.Answer("");
        int existing = -1;
        EXPECT_EQ(OpenDynamicLogFile(kVin, &existing), c.result);
        EXPECT_EQ(existing, 0);
        EXPECT_EQ(gLogFile, gTempLogFile);
        // Compared with FileText, so even a changed line end would show. It covers the separator
        // and header too, which must not be written before the check has passed.
        EXPECT_EQ(FileText("1KAVLSM25NC000042.log"), earlier);
    }
}

TEST_F(DynamicLogTest, WithoutAVinTheOperatorNamesTheLog) {
    // Asked again for an empty answer, characters outside the alphabet, a
    // path, a device's name and a name too long; the first word counts.
    const std::string tooLong(76, 'A');  // 80 characters with ".log"
    // Eight answers are refused and the ninth is taken. "Nul.txt" shows that neither case nor an
    // extension hides a device name, and the 76 letters make 80 characters with ".log", one over
    // the limit. Of the last answer the leading blanks and everything after the first word are
    // dropped.
    for (const std::string &answer :
         {std::string(), std::string("a/b"), std::string("..\\up"), std::string("../up"), std::string("con"),
          std::string("Nul.txt"), std::string("COM1"), tooLong, std::string("  fleet-7_Kavel.A  and more")})
        console_.Answer(answer);
    int existing = -1;
    ASSERT_EQ(OpenDynamicLogFile(nullptr, &existing), PASS);
    EXPECT_STREQ(gLogFileName, "fleet-7_Kavel.A.log");
    EXPECT_TRUE(std::filesystem::exists("fleet-7_Kavel.A.log"));
    EXPECT_EQ(TempLogged().at(0), "INFORMATION: Unable to obtain VIN");
    size_t asked = 0;
    // `at` moves one past each hit, so the next search finds the following prompt and not the same
    // one again.
    for (size_t at = 0; (at = console_.Screen().find("PROMPT: Enter a valid filename (<80 characters) for the log file: ",
                                                     at)) != std::string::npos;
         at++)
        asked++;
    EXPECT_EQ(asked, 9u);
    // The only file made is the log.
    size_t files = 0;
    // is_regular_file gives a bool, which adds 1 for a file and 0 for anything else.
    for (const auto &entry : std::filesystem::directory_iterator(".")) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST_F(DynamicLogTest, NamesTheLogMayHave) {
    // Named so that it outlives kCases, which keeps only the pointer from c_str().
    const std::string kLongest(75, 'a');
    const struct {
        const char *name;
        bool allowed;
    } kCases[] = {
        {"1KAVLSM25NC000042", true},
        {"a", true},
        {"Kavel Sim", true},  // a blank is in the alphabet (a typed word never has one)
        {"...", true},
        {kLongest.c_str(), true},  // 79 with ".log"
        {"", false},
        {"a/b", false},
        {"a\\b", false},
        {"C:x", false},
        {"a*", false},
        {"\x1b" "x", false},
        {"CON", false},
        {"aux", false},
        {"lpt9", false},
        {"NUL .txt", false},
        {"CONSOLE", true},
        {"COM", true},
    };
    // The refused device names show how the match works: it ignores case ("aux"), looks at the
    // part before the dot and disregards a blank at its end ("NUL .txt"), and needs the whole
    // name, so "CONSOLE" and "COM" without a digit are allowed.
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DynamicLogNameAllowed(c.name), c.allowed);
    }
    EXPECT_FALSE(DynamicLogNameAllowed(std::string(76, 'a').c_str()));
}

TEST_F(DynamicLogTest, WhenOperatorInputEndsNoNameIsTaken) {
    int existing = -1;
    // No answer was queued, so input ends at the first question; the call has to give up instead
    // of asking forever.
    EXPECT_EQ(OpenDynamicLogFile(nullptr, &existing), FAIL);
    EXPECT_EQ(gLogFile, gTempLogFile);
}

TEST_F(DynamicLogTest, SomethingThatIsNotAFileInTheWayFailsTheOpen) {
    // A folder of that name can neither be continued nor created as a file. The expected log holds
    // just the FAILURE line without a prompt, so no Enter is queued, and the folder must still be
    // there afterwards.
    std::filesystem::create_directory("1KAVLSM25NC000042.log");
    int existing = -1;
    EXPECT_EQ(OpenDynamicLogFile(kVin, &existing), FAIL);
    EXPECT_EQ(TempLogged(), (Lines{"FAILURE: Cannot open log file 1KAVLSM25NC000042.log"}));
    EXPECT_EQ(gLogFile, gTempLogFile);
    EXPECT_TRUE(std::filesystem::is_directory("1KAVLSM25NC000042.log"));
}

}  // namespace
