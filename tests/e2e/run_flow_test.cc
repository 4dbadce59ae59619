// run_flow_test.cc - the program's run flow, start to end, with a scripted operator
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/run.h"
#include "log/user_input.h"
#include "tests/support/system.h"
#include "log/log.h"
#include "obd/store.h"
#include "tests/support/kavel_run.h"

namespace {

// The statistics block of a US OBD II run with one failure that no ECU
// answered: no comment (input has ended), the totals, the compliance type.
std::vector<std::string> NoEcuStatistics() {
    // Both users of this list compare line by line, so the blank entries count as well. The single
    // failure in the totals is the "Test section ... is not available" line that each of them
    // expects just before this block; another FAILURE line in the run would change the total.
    return {
        "",
        "",
        "",
        "RESULTS: Total number of USER WARNINGS = 0.",
        "RESULTS: Total number of J2534 FAILURES = 0.",
        "RESULTS: Total number of WARNINGS = 0.",
        "RESULTS: Total number of FAILURES = 1.",
        "RESULTS: Total number of COMMENTS = 0.",
        "",
        "",
        "RESULTS: What type of compliance test is to be performed?  US OBD II",
    };
}

// The tests script the operator's answers, run the program once, and then look at its exit code,
// screen, files and the engine's globals. The fixture's own run has one device file, pointing at
// the fake library. Tests that need several runs make a KavelRun for each and must add the device
// themselves.
class RunFlowTest : public ::testing::Test {
  protected:
    RunFlowTest() { kavel.home.AddDevice("sim.json", "Test device", FAKE_PASSTHRU_32); }

    // How often `text` appears on the screen.
    size_t Shown(const std::string &text) {
        size_t n = 0;
        const std::string &s = kavel.console.Screen();
        // The search goes on one character after each match, so the loop ends when no further
        // match is found. Tests use the count to see how often a question was asked.
        for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) n++;
        return n;
    }
    // Gives the first file, results aside, whose name starts with "kavel". Logs named after a
    // vehicle start with the model year and so cannot be taken for it. The result is empty when
    // there is no such file.
    std::string TempLogName() {
        for (const std::string &f : WithoutResults(kavel.Files()))
            if (f.rfind("kavel", 0) == 0) return f;
        return "";
    }

    KavelRun kavel;
};

TEST_F(RunFlowTest, ExitAtTheMenu) {
    kavel.Answers({"4", "x", "", "e"});  // only 1, 2, 3 and E are choices
    EXPECT_EQ(kavel.Run(), 0);
    // Four answers make four menus: "4", "x" and the empty line each bring the question back, and
    // the lower-case "e" is taken as E.
    EXPECT_EQ(Shown("(Q02) Select the sections"), 4u);
    EXPECT_EQ(Shown("(Q03)"), 0u);
    EXPECT_EQ(kavel.Files(), std::vector<std::string>{});  // the temporary log is gone
}

TEST_F(RunFlowTest, AStaticRunFailsWhileItsSectionsAreMissing) {
    std::vector<std::string> answers = StaticAnswers();
    // Q13 is asked before Q12, so the answers are added in that order; swapped, the name would go
    // to the yes or no question.
    answers.push_back("no");             // Q13
    answers.push_back("Jo Tester");      // Q12
    kavel.Answers(answers);
    EXPECT_EQ(kavel.Run(), FAIL);
    EXPECT_EQ(kavel.Files(), WithResults({"2010-Ford-F-150-1.log"}));
    // This is the whole log, so an added, lost or moved line fails the test. The date line is a
    // fixed text, which holds only while the run takes its time from a fixed clock.
    std::vector<std::string> expected = {
        "INFORMATION: Sat Dec 19 04:37:39 2026",
        "",
        "INFORMATION: **** LOG FILENAME 2010-Ford-F-150-1.log ****",
        "INFORMATION: **** Norvik Kavel-3 Build Revision 17.07.00  (Build Date: Jun 20 2025) ****",
        "",
        "INFORMATION: **** NOTE: Timestamp on left is from the PC ****",
        "INFORMATION: **** NOTE: Timestamp with messages is from the J2534 interface ****",
        "",
        "<os>",
        "INFORMATION: **** Pass-thru device: Test device ****",
        std::string("INFORMATION: **** Library: ") + FAKE_PASSTHRU_32 + "  LONG_SIZE 4 ****",
        "INFORMATION: **** Versions: Firmware fake firmware 4, DLL fake dll, API 04.04 ****",
        "INFORMATION: Searching for pass-thru devices in " + kavel.home.DeviceFolder(),
        "INFORMATION: Device = Test device",
        "INFORMATION: ProtocolsSupported = CAN,ISO15765,",
        std::string("INFORMATION: Loading ") + FAKE_PASSTHRU_32 + " library",
        "",
        "",
        "PROMPT: (Q13) Disable Tester Present Messages for ISO15765 vehicles?",
        "(All other protocols will send Tester Present Messages regardless",
        "of the response to this prompt)   (Enter Yes or No):  no",
        "",
        "INFORMATION: Model Year of this vehicle? 2010",
        "INFORMATION: Engine Certification Year of this vehicle?  2010",
        "INFORMATION: How many OBD-II ECUs, which communicate with an off-board device, are on this vehicle?  2",
        "INFORMATION: How many reprogrammable OBD-II ECUs are on this vehicle?  1",
        "INFORMATION: What type of engine is in this vehicle?  GASOLINE",
        "INFORMATION: What type of powertrain is in this vehicle?  CONVENTIONAL",
        "INFORMATION: What type of vehicle is being tested?  LIGHT DUTY VEHICLE",
        "INFORMATION: What type of ISO15765 is to be used?  ISO15765 @ 500k only",
        "INFORMATION: What type of compliance test is to be performed?  US OBD II",
        "",
        "INFORMATION: Tester Present Messages Enabled",
        "",
        "",
        "PROMPT: (Q12) Enter your name and/or contact information (optional)",
        " (Press Enter to continue):  Jo Tester",
        "",
        "FAILURE: Test section 5 is not available in this version of kavel",
        "RESULTS: **** Kavel-3 Static Test FAILED ****",
        "",
        "",
        "",
        "INFORMATION: Protocol determination unsuccessful. Unable to continue to Dynamic Tests.",
        "",
    };
    const std::vector<std::string> statistics = NoEcuStatistics();
    expected.insert(expected.end(), statistics.begin(), statistics.end());
    for (const char *line : {"", "", "RESULTS: **** Failures detected, view 2010-Ford-F-150-1.log file ****", ""})
        expected.push_back(line);
    std::vector<std::string> lines = kavel.Lines("2010-Ford-F-150-1.log");
    // Index 8 is the ninth line, the one that describes the operating system and differs between
    // machines. It is overwritten with the placeholder used in the expected list. The size check
    // comes first because a shorter log would make the access run past the end.
    ASSERT_GT(lines.size(), 8u);
    lines[8] = "<os>";
    EXPECT_EQ(lines, expected);
    // The questions themselves go to the screen only.
    EXPECT_EQ(Shown("(Q02)"), 1u);
    EXPECT_EQ(Shown("(Q11)"), 1u);
}

TEST_F(RunFlowTest, RangesAreAskedAgain) {
    // Refused values stand directly before the one that is accepted, and the answers are used
    // strictly in order. If a limit changes, each later answer lands on the wrong question, so a
    // failure here may show up far from its cause.
    kavel.Answers({"1", "1980", "2040", "1981",         // Q03: only 1981 to 2039
                   "Ford:T", "a/b", std::string(80, 'm'), std::string(79, 'M'),  // Q04
                   "CR-V",                              // Q05
                   "0", "240", "495", "239",            // Q06: 495 must not wrap to 239
                   "1", "3", "1", "1", "1", "1", "n", ""});  // Q07, Q08 (3 is asked again), Q09 to Q12
    EXPECT_EQ(kavel.Run(), FAIL);
    EXPECT_EQ(Shown("(Q03)"), 3u);
    // The colon, the slash and the 80 characters are refused in turn, and the 79 characters are
    // accepted: four showings.
    EXPECT_EQ(Shown("(Q04)"), 4u);
    // 0 and 240 lie just outside the range 1 to 239. 495 is 256 + 239, so a single byte would hold
    // it as 239; if it were taken that way, the question would be shown three times instead of
    // four.
    EXPECT_EQ(Shown("(Q06)"), 4u);
    EXPECT_EQ(gUserInput.VinModelYear, 1981);
    EXPECT_EQ(gUserInput.ObdEcuCount, 239);
    EXPECT_EQ(std::string(gUserInput.Make), std::string(79, 'M'));
}

TEST_F(RunFlowTest, EcuSlotsAreTheEcuCountPlusFiveAtMost239) {
    // The four cases surround the limit: 233 + 5 gives 238, 234 + 5 gives exactly 239, and 239 + 5
    // would be 244 but stays at 239.
    const struct {
        const char *ecus;
        int slots;
    } kCases[] = {{"1", 6}, {"233", 238}, {"234", 239}, {"239", 239}};
    for (const auto &c : kCases) {
        KavelRun run;
        // The device added by the fixture belongs to its own run only. Without a device file here,
        // the program would end at start-up with code 2 and never reach the questions.
        run.home.AddDevice("sim.json", "Test device", FAKE_PASSTHRU_32);
        run.Answers({"2", "2010", c.ecus, "1", "1", "1", "1", "1", "n"});
        EXPECT_EQ(run.Run(), FAIL);
        // These globals hold the values of the latest run, so they are read before the next case
        // starts.
        EXPECT_EQ(gEcuSlots, c.slots) << c.ecus;
        EXPECT_EQ(gEcuCount, atoi(c.ecus));
    }
}

// Compliance answers and what they store and ask.
struct ComplianceCase {
    // The first entry is the menu number of the compliance type, for example 10 for CNOBD. The
    // last is the answer to Q13. What lies between depends on which of Q14, Q11 and Q15 are asked.
    std::vector<std::string> answers;  // from Q10 on
    // The year is the one stored after Q15. All cases give 2010 as the VIN year, so the first case
    // ends with 2012 because its engine year replaces it. The empty answer that follows there
    // passes the note about the two years; the India case repeats 2010 and needs none.
    int compliance, iso15765Type, vehicleType, modelYear;
    // False means that the question must not appear, so these check both that it is asked and that
    // it is skipped.
    bool q14, q11, q15;
    // The stored type alone does not show the work-around: the plain 500k answer and the one with
    // the work-around are both stored as 1 and differ only in this line.
    const char *isoLine;  // the ISO 15765 answer line
} const kComplianceCases[] = {
    // Heavy-duty US: no Q14, no Q11 (a heavy-duty truck), the engine year is asked.
    {{"2", "2012", "", "n"}, HD_OBD, 1, HD, 2012, false, false, true, "ISO15765 @ 500k only"},
    // European without IUMPR, 500k only with the BUS_OFF work-around.
    {{"4", "2", "1", "n"}, EOBD_NO_IUMPR, 1, LD, 2010, true, true, false,
     "ISO15765 @ 500k only, BUS_OFF work-around"},
    // India, both bit rates; an engine-dyno medium-duty truck asks Q15.
    {{"6", "1", "3", "2010", "n"}, IOBD_NO_IUMPR, 2, MDDC, 2010, true, true, true, "ISO15765 @ 500k and 250k"},
    // China: no Q14.
    {{"10", "1", "n"}, CNOBD, 1, LD, 2010, false, true, false, "ISO15765 @ 500k only"},
};

TEST_F(RunFlowTest, ComplianceChoices) {
    for (const ComplianceCase &c : kComplianceCases) {
        KavelRun run;
        run.home.AddDevice("sim.json", "Test device", FAKE_PASSTHRU_32);
        // These answer the menu and Q03, then Q06 to Q09; the case's own answers follow from Q10.
        std::vector<std::string> answers = {"2", "2010", "2", "1", "1", "1"};  // dynamic run: no make or model
        answers.insert(answers.end(), c.answers.begin(), c.answers.end());
        run.Answers(answers);
        EXPECT_EQ(run.Run(), FAIL);
        EXPECT_EQ(gUserInput.ComplianceType, c.compliance);
        EXPECT_EQ(gUserInput.Iso15765Type, c.iso15765Type);
        EXPECT_EQ(gUserInput.VehicleType, c.vehicleType);
        EXPECT_EQ(gUserInput.ModelYear, c.modelYear);
        const std::string &s = run.console.Screen();
        EXPECT_EQ(s.find("(Q14)") != std::string::npos, c.q14);
        EXPECT_EQ(s.find("(Q11)") != std::string::npos, c.q11);
        EXPECT_EQ(s.find("(Q15)") != std::string::npos, c.q15);
        // The newline at the end matters: without it, "ISO15765 @ 500k only" would also be found
        // in the line that goes on with the BUS_OFF work-around.
        EXPECT_NE(s.find(std::string("INFORMATION: What type of ISO15765 is to be used?  ") + c.isoLine + "\n"),
                  std::string::npos);
        // Nothing may be left over: a question that was wrongly skipped would leave an answer
        // unused.
        EXPECT_EQ(run.console.AnswersLeft(), 0u);
    }
}

TEST_F(RunFlowTest, EngineYearDifferentFromTheVinYearIsNoted) {
    // The 2 after the two ECU counts chooses a diesel engine, and the later 2 the heavy-duty type,
    // which brings up the engine year question. 2012 differs from 2010, so a note appears, and the
    // empty answer passes it.
    kavel.Answers({"2", "2010", "2", "1", "2", "1", "2", "2012", "", "n"});
    EXPECT_EQ(kavel.Run(), FAIL);
    // Both years are kept: VinModelYear holds the answer to Q03, while ModelYear takes the
    // engine's certification year.
    EXPECT_EQ(gUserInput.VinModelYear, 2010);
    EXPECT_EQ(gUserInput.ModelYear, 2012);
    // The dynamic run has no log of its own here, so the temporary log is kept.
    std::string text = kavel.File(TempLogName());
    EXPECT_NE(text.find("PROMPT: NOTE: The Engine Certification Year does not match the VIN Year\n"),
              std::string::npos);
    EXPECT_NE(text.find("INFORMATION: Engine Certification Year of this vehicle?  2012\n"), std::string::npos);
    EXPECT_NE(text.find("INFORMATION: What type of engine is in this vehicle?  DIESEL\n"), std::string::npos);
}

TEST_F(RunFlowTest, ADynamicRunFailsAndKeepsItsTemporaryLog) {
    kavel.Answers({"2", "2015", "1", "1", "1", "3", "1", "1", "yes"});
    EXPECT_EQ(kavel.Run(), FAIL);
    std::string temp = TempLogName();
    ASSERT_NE(temp, "");
    EXPECT_EQ(kavel.Files(), WithResults({temp}));
    std::vector<std::string> lines = kavel.Lines(temp);
    ASSERT_GE(lines.size(), 21u);
    // 21 is the length of the expected end: 6 lines written out here, 11 of statistics and 4
    // closing lines. If one of these parts grows, this number and the check above must grow with
    // it.
    std::vector<std::string> tail(lines.end() - 21, lines.end());
    std::vector<std::string> expected = {
        "",
        "INFORMATION: Tester Present Messages Disabled",
        "",
        "FAILURE: Test section 10 is not available in this version of kavel",
        "RESULTS: **** Kavel-3 Dynamic Test FAILED ****",
        "",
    };
    const std::vector<std::string> statistics = NoEcuStatistics();
    expected.insert(expected.end(), statistics.begin(), statistics.end());
    // The entries must have one type for the loop to deduce it. The line with the file name is a
    // std::string, so the blank ones are written as std::string too.
    for (const std::string &line :
         {std::string(), std::string(), "RESULTS: **** Failures detected, view " + temp + " file ****", std::string()})
        expected.push_back(line);
    EXPECT_EQ(tail, expected);
    EXPECT_NE(kavel.console.Screen().find("Test 10 did not complete successfully.\nResults so far saved in tempfile " +
                                          temp + "."),
              std::string::npos);
    // The "yes" to Q13 switches the messages off, in agreement with the "Disabled" line in the
    // log.
    EXPECT_EQ(gTesterPresentEnabled, 0);
}

TEST_F(RunFlowTest, TheMenuComesBackAfterTheReport) {
    // The test device has no vehicle behind it: each report ends after the determination.
    kavel.Answers({"3", "2010", "2", "1", "1", "1", "1", "1", "n", "",  // report, key on
                   "3", "2011", "1", "1", "1", "1", "n", "",            // again: Q06 and Q07 are kept
                   "E"});
    EXPECT_EQ(kavel.Run(), 0);
    // The menu is shown at the start, after the first report and after the second, where E ends
    // the program.
    EXPECT_EQ(Shown("(Q02)"), 3u);
    EXPECT_EQ(Shown("(Q06)"), 1u);
    EXPECT_EQ(Shown("(Q07)"), 1u);
    // Both reports fail, and still the exit code above is 0: a failed report returns to the menu,
    // and leaving from there decides the code.
    EXPECT_EQ(Shown("FAILURE: Protocol determination unsuccessful.\n"), 2u);
}

TEST_F(RunFlowTest, ExistingLogsAreNeverOverwritten) {
    // With numbers 1 and 2 both taken, the program has to go on counting and arrive at 3; trying
    // only one further number would not be enough.
    for (const char *name : {"2010-Ford-F-150-1.log", "2010-Ford-F-150-2.log"}) {
        FILE *f = fopen((kavel.Folder() + "/" + name).c_str(), "w");
        fputs("earlier\n", f);
        fclose(f);
    }
    std::vector<std::string> answers = StaticAnswers();
    answers.push_back("n");
    answers.push_back("");
    kavel.Answers(answers);
    EXPECT_EQ(kavel.Run(), FAIL);
    // The whole content is compared, so a run that appended to an existing log would be noticed as
    // well as one that replaced it.
    EXPECT_EQ(kavel.File("2010-Ford-F-150-1.log"), "earlier\n");
    EXPECT_EQ(kavel.File("2010-Ford-F-150-2.log"), "earlier\n");
    EXPECT_TRUE(kavel.Exists("2010-Ford-F-150-3.log"));
}

TEST_F(RunFlowTest, LongMakeAndModelStillGiveANewFile) {
    // Put together in full, the name would be 5 characters for the year and its dash, 79 for the
    // make, 1 dash, 79 for the model and 6 for the ending, 170 in all. The name made is expected
    // to have 79.
    std::string make(79, 'M'), model(79, 'm'), first;
    for (int run = 1; run <= 2; run++) {
        KavelRun k;
        k.home.AddDevice("sim.json", "Test device", FAKE_PASSTHRU_32);
        // Each run has its own folder, so the first run's file has to be recreated here under the
        // same name. Otherwise the second run would find number 1 free and test nothing new.
        if (run == 2) fclose(fopen((k.Folder() + "/" + first).c_str(), "w"));  // the first run's file is there
        k.Answers({"1", "2010", make, model, "1", "1", "1", "1", "1", "1", "n", ""});
        EXPECT_EQ(k.Run(), FAIL);
        std::vector<std::string> files = WithoutResults(k.Files());
        ASSERT_EQ(files.size(), static_cast<size_t>(run));
        // The last entry is the new file provided that Files lists the names in order: the two
        // names differ only in their number, and -1 sorts before -2.
        std::string made = files.back();
        EXPECT_EQ(made.size(), 79u);
        // The number and the extension survive the shortening, so the cut falls within the make
        // and model. If the end were cut off instead, both runs would arrive at the same name.
        EXPECT_EQ(made.substr(made.size() - 6), run == 1 ? "-1.log" : "-2.log");
        EXPECT_EQ(made.substr(0, 8), "2010-MMM");
        if (run == 1) first = made;
    }
}

// Input ends at a question, before the run has a log of its own: the
// temporary log is kept under a name that says what it is, and the closing
// line names it. Nothing was tested yet: no statistics.
TEST_F(RunFlowTest, EndOfInputIsAnOperatorAbort) {
    kavel.Answers({"1", "2010"});  // input ends at Q04
    EXPECT_EQ(kavel.Run(), 4);
    const std::string kept = TempLogName();
    ASSERT_EQ(kavel.Files(), WithResults({kept}));
    // "kavelXXXXXX" has 11 characters, and so the suffix starts at index 11. The length is
    // asserted first because substr throws when its start lies beyond the end of the text.
    ASSERT_EQ(kept.size(), strlen("kavelXXXXXX") + strlen(KEPT_TEMP_LOG_SUFFIX));
    EXPECT_EQ(kept.substr(11), KEPT_TEMP_LOG_SUFFIX);
    const std::vector<std::string> expected = {
        "INFORMATION: End of operator input: no further answers can be read",
        "FAILURE: User Aborted :: terminating application",
        "",
        "",
        "",
        "RESULTS: **** Failures detected, view " + kept + " file ****",
        "",
    };
    const std::vector<std::string> lines = kavel.Lines(kept);
    // Only the end of the log is compared. This check keeps the start of that range from falling
    // before the first line.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(expected.size()), lines.end()), expected);
    EXPECT_NE(kavel.console.Screen().find("RESULTS: **** Failures detected, view " + kept + " file ****"),
              std::string::npos);
    EXPECT_EQ(kavel.File(kept).find("Total number of"), std::string::npos);
}

TEST_F(RunFlowTest, CtrlCEndsWithCode32) {
    kavel.Answers({"1", "2010"});
    // The handler is called when the scripted answers run out, in place of the end of input. That
    // is why the same two answers give code 32 here and code 4 in the test above.
    kavel.console.WhenDone(CtrlHandler);  // the operator presses Ctrl-C at Q04
    EXPECT_EQ(kavel.Run(), 32);
    const std::string kept = TempLogName();
    ASSERT_EQ(kavel.Files(), WithResults({kept}));
    EXPECT_NE(kavel.console.Screen().find("FAILURE: Ctrl-C :: terminating application\n\n\n\n"
                                          "RESULTS: **** Failures detected, view " + kept + " file ****"),
              std::string::npos);
    EXPECT_NE(kavel.File(kept).find("FAILURE: Ctrl-C :: terminating application\n\n\n\n"), std::string::npos);
}

// Start-up failures name no file and leave none. Columns: what the case
// shows; the device file's library (null: no device file); the environment
// of the fake library; what the screen shows, in this order.
struct StartupCase {
    // The name labels the case in failure messages and plays no part in the run.
    const char *name;
    const char *library;
    // Only the last case sets this; the other two fail before the fake library could be used.
    const char *openError;
    // "<devices>" stands for the device folder, whose path is known only once the case's run
    // exists; the loop puts it in.
    std::vector<std::string> shown;
};

// This is a plain TEST because the fixture always adds a device file, while the first case needs a
// home without one.
TEST(RunFlowStartup, FailuresEndWithCode2AndLeaveNoFile) {
    // The table keeps a pointer into this string, so the string must stay alive and unchanged
    // while the cases run.
    const std::string missing = "/nonexistent/libvendor.so";
    const StartupCase kCases[] = {
        {"no device file", nullptr, nullptr,
         {"FAILURE: No interfaces found in registry\n",
          "INFORMATION: No usable device file (*.json) in <devices>: a pass-thru device is installed by its driver "
          "as one JSON file there (the simulated vehicle: kavel-sim install)\n",
          "FAILURE: J2534 interface not found\n"}},
        {"a library that does not load", missing.c_str(), nullptr,
         {"FAILURE: Cannot load " + missing + "\n", "FAILURE: J2534 interface not found\n"}},
        {"a device that cannot open", FAKE_PASSTHRU_32, "8",
         {"J2534 FAILURE:  PassThruOpen returned 8  PassThruGetLastError=fake last error\n"}},
    };
    for (const StartupCase &c : kCases) {
        SCOPED_TRACE(c.name);
        KavelRun kavel;
        if (c.library) kavel.home.AddDevice("vendor.json", "Test device", c.library);
        ScopedEnv openError("FAKE_PASSTHRU_OPEN_ERROR", c.openError);
        EXPECT_EQ(kavel.Run(), 2);
        const std::string &screen = kavel.console.Screen();
        // Each search starts where the previous text was found, which is how the order is checked.
        // The position is not moved past the match, so a text listed twice in a row would be
        // satisfied by a single appearance.
        size_t at = 0;
        // The line is copied, not referenced, because the placeholder is replaced in it and the
        // table is constant.
        for (std::string line : c.shown) {
            if (size_t d = line.find("<devices>"); d != std::string::npos)
                line.replace(d, strlen("<devices>"), kavel.home.DeviceFolder());
            at = screen.find(line, at);
            // The loop must stop at a text that is missing: its position would be npos, and each
            // later search would start there and fail too.
            ASSERT_NE(at, std::string::npos) << line << screen;
        }
        EXPECT_EQ(kavel.Files(), std::vector<std::string>{});
    }
}

}  // namespace
