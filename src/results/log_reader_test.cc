// log_reader_test.cc - the log reader on a log with every kind of line, cut short, and on files that are no log
#include "results/results.h"

#include <gtest/gtest.h>

#include <string>

#include "results/writers.h"
#include "tests/support/results_check.h"

namespace {

// A log with every kind of line kavel writes: the header, the device, the
// answers, prompts, steps with each category (a FAILURE over two lines, one
// after a verdict), the message trace, a drive cycle, a statistics block, a
// run verdict and the closing line.
const char kEveryKind[] =
    "+000001ms INFORMATION: Sun Dec 20 16:03:29 2026\n"
    "\n"
    "+000000ms INFORMATION: **** LOG FILENAME 2022-Kavel-Demo-1.log ****\n"
    "+000000ms INFORMATION: **** Norvik Kavel-3 Build Revision 17.07.00  (Build Date: Jun 20 2025) ****\n"
    "\n"
    "+000000ms INFORMATION: **** NOTE: Timestamp on left is from the PC ****\n"
    "+001001ms INFORMATION: Device = First device\n"
    "+000000ms INFORMATION: ProtocolsSupported = CAN,\n"
    "+000000ms INFORMATION: Device = Second device\n"
    "+000000ms INFORMATION: ProtocolsSupported = CAN,ISO15765,\n"
    "\n"
    "+000000ms PROMPT: (Q01) Select tool from following list:\n"
    "\n"
    "    1 First device (a.so)\n"
    "    2 Second device (b.so)\n"
    "+000000ms INFORMATION: Device 2 selected\n"
    "+000000ms INFORMATION: Loading /lib/b.so library\n"
    "\n"
    "+000000ms INFORMATION: Model Year of this vehicle? 2022\n"
    "+000000ms INFORMATION: Engine Certification Year of this vehicle?  2021\n"
    "+000000ms INFORMATION: How many OBD-II ECUs, which communicate with an off-board device, are on this vehicle?  2\n"
    "+000000ms INFORMATION: How many reprogrammable OBD-II ECUs are on this vehicle?  1\n"
    "+000000ms INFORMATION: What type of engine is in this vehicle?  GASOLINE\n"
    "+000000ms INFORMATION: What type of powertrain is in this vehicle?  CONVENTIONAL\n"
    "+000000ms INFORMATION: What type of vehicle is being tested?  LIGHT DUTY VEHICLE\n"
    "+000000ms INFORMATION: What type of ISO15765 is to be used?  ISO15765 @ 500k only\n"
    "+000000ms INFORMATION: What type of compliance test is to be performed?  US OBD II\n"
    "\n"
    "+000000ms INFORMATION: Tester Present Messages Enabled\n"
    "\n"
    "\n"
    "+000010ms PROMPT: (Q12) Enter your name and/or contact information (optional)\n"
    " (Press Enter to continue):  A. Tester\n"
    "\n"
    "+000000ms TEST: **** Test 5.1 (MIL bulb check, Engine Off, No DTC set) ****\n"
    "\n"
    "+000000ms PROMPT: Was the MIL ON for at least 15 seconds? (Enter Yes or No):  n\n"
    "\n"
    "+000020ms FAILURE: MIL light check failed.\n"
    "+000000ms RESULTS: **** Test 5.1 FAILED ****\n"
    "\n"
    "\n"
    "+000000ms PROMPT: Failure(s) detected.  Do you wish to continue?   (Enter Yes, No, All yes, or Comment):  c\n"
    "\n"
    "+000000ms COMMENT: the bulb is out\n"
    "\n"
    "+000000ms PROMPT: Do you wish to continue?  (Enter Yes or No):  y\n"
    "\n"
    "+000000ms TEST: **** Test 5.2 (Determine Protocol, Ignition On, Engine Off) ****\n"
    "+000000ms INFORMATION: Firmware Version: fw 1\n"
    "+000000ms INFORMATION: DLL Version: dll 2\n"
    "+000000ms INFORMATION: API Version: 04.04\n"
    "+000000ms NETWORK: REQ MSG:  ISO15765 00 00 07 DF 01 00 \n"
    "+000000ms NETWORK: TX MSG:  339532743usec ISO15765 Tx Done Indication 00 00 07 DF \n"
    "+000000ms NETWORK: TX MSG:  339532743usec ISO15765 00 00 07 DF 01 00 \n"
    "+000012ms NETWORK: RX MSG:  339544743usec ISO15765 00 00 07 E8 41 00 BE 3F B8 13 \n"
    "+000006ms NETWORK: RX MSG:  339550743usec ISO15765 00 00 07 E9 41 00 80 08 00 10 \n"
    "+000250ms INFORMATION: 2 OBD ECU(s) found\n"
    "+000000ms INFORMATION: OBD on 500K ISO15765 11 Bit protocol detected\n"
    "+000000ms WARNING: ECU 7E9  a warning\n"
    "+000000ms USER WARNING: a user warning\n"
    "+000000ms J2534 FAILURE:  PassThruReadMsgs returned 9  PassThruGetLastError=timeout\n"
    "+000000ms FAILURE: Service $0A was supported but the operator chose not to run\n"
    "the Permanent Code Drive Cycle test.\n"
    "\n"
    "+000000ms RESULTS: **** Test 5.2 FAILED ****\n"
    "\n"
    "+000000ms TEST: **** Test 10.12 (Complete CARB drive cycle) ****\n"
    "+000000ms NETWORK: TX MSG:  100000000usec ISO15765 00 00 07 DF 01 0D \n"
    "+000000ms NETWORK: RX MSG:  100010000usec ISO15765 00 00 07 E8 41 0D 28 \n"
    "+000000ms NETWORK: RX MSG:  101010000usec ISO15765 00 00 07 E8 41 1F 00 1E \n"
    "+000000ms NETWORK: RX MSG:  102010000usec ISO15765 00 00 07 E8 41 0C 1F 40 \n"
    "+000000ms NETWORK: RX MSG:  103010000usec ISO15765 00 00 07 E8 49 08 14 00 05 00 07 \n"
    "+000000ms INFORMATION: Idle Time = 30;  Speed Time = 0;  Run Time = 30  *IDLE DONE*\n"
    "+000000ms INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 600\n"
    "+000000ms RESULTS: **** Test 10.12 PASSED ****\n"
    "\n"
    "\n"
    "\n"
    "+000000ms RESULTS: **** Kavel-3 Static Test FAILED ****\n"
    "\n"
    "+000000ms FAILURE: Ctrl-C :: terminating application\n"
    "\n"
    "\n"
    "\n"
    "+000000ms RESULTS: ECU 7E8:\n"
    "+000000ms RESULTS: Average Initial Response Time = 12msec (40 requests)\n"
    "+000000ms RESULTS: Longest Initial Response Time = 30msec\n"
    "+000000ms RESULTS: Responses Out Of Range        = 0\n"
    "+000000ms RESULTS: Responses Sooner Than Allowed = 1\n"
    "+000000ms RESULTS: Responses Later  Than Allowed = 2\n"
    "+000000ms RESULTS: VIN     = 1KAVLSM25NC000042\n"
    "+000000ms RESULTS: CVN01   = $1A $2B $3C $4D\n"
    "+000000ms RESULTS: CVN02   = $5E $6F $70 $81\n"
    "+000000ms RESULTS: CALID   = KAVELECM22000001\n"
    "\n"
    "\n"
    "+000000ms RESULTS: Total number of USER WARNINGS = 1.\n"
    "+000000ms RESULTS: Total number of J2534 FAILURES = 1.\n"
    "+000000ms RESULTS: Total number of WARNINGS = 1.\n"
    "+000000ms RESULTS: Total number of FAILURES = 3.\n"
    "+000000ms RESULTS: Total number of COMMENTS = 1.\n"
    "\n"
    "\n"
    "+000000ms RESULTS: What type of compliance test is to be performed?  US OBD II\n"
    "\n"
    "\n"
    "+000000ms RESULTS: **** Failures detected, view 2022-Kavel-Demo-1.log file ****\n"
    "\n";

// Uses EXPECT rather than ASSERT, since ASSERT returns without a value and so cannot stand in a
// function that returns one. When the reader refuses the text, its reason is printed and the test
// goes on with whatever the record holds.
LogResults Read(const std::string &text) {
    LogResults r;
    std::string error;
    EXPECT_TRUE(ReadKavelLog(text, &r, &error)) << error;
    return r;
}

TEST(LogReaderTest, ALogWithEveryKindOfLine) {
    const LogResults r = Read(kEveryKind);
    EXPECT_EQ(r.LogFileName, "2022-Kavel-Demo-1.log");
    EXPECT_EQ(r.Date, "Sun Dec 20 16:03:29 2026");
    EXPECT_EQ(r.Product, "Kavel-3");
    EXPECT_EQ(r.Version, "17.07.00");
    EXPECT_EQ(r.BuildDate, "Jun 20 2025");
    // The device the operator chose, not the first listed.
    EXPECT_EQ(r.Device.Name, "Second device");
    // The list stays as the log prints it, trailing comma included, and comes from the
    // ProtocolsSupported line below the second Device line, matched through "Device 2 selected".
    EXPECT_EQ(r.Device.Protocols, "CAN,ISO15765,");
    EXPECT_EQ(r.Device.Library, "/lib/b.so");
    EXPECT_EQ(r.Device.Firmware, "fw 1");
    EXPECT_EQ(r.Device.Dll, "dll 2");
    EXPECT_EQ(r.Device.Api, "04.04");
    // One space follows the question mark here and two follow it in the questions after it; both
    // forms must give a clean value.
    EXPECT_EQ(r.Answers.ModelYear, 2022);
    EXPECT_EQ(r.Answers.EngineYear, 2021);
    EXPECT_EQ(r.Answers.ObdEcus, 2);
    EXPECT_EQ(r.Answers.ReprogrammableEcus, 1);
    EXPECT_EQ(r.Answers.Engine, "GASOLINE");
    EXPECT_EQ(r.Answers.Compliance, "US OBD II");
    EXPECT_EQ(r.Answers.Iso15765, "ISO15765 @ 500k only");
    EXPECT_EQ(r.Answers.TesterPresent, "Enabled");
    // This answer stands on the prompt's continuation line, after "(Press Enter to continue):", so
    // the reader has to join the two lines before it can split text from answer.
    EXPECT_EQ(r.Answers.Contact, "A. Tester");
    // The words between "OBD on" and "protocol detected".
    EXPECT_EQ(r.Protocol, "500K ISO15765 11 Bit");
    EXPECT_EQ(r.EcusFound, 2);

    // The size checks before indexing are ASSERTs, so that a missing entry ends the test instead
    // of reading past the end of the vector.
    ASSERT_EQ(r.Steps.size(), 3u);
    const ResultStep &s1 = r.Steps[0];
    EXPECT_EQ(s1.Number, "5.1");
    EXPECT_EQ(s1.Title, "(MIL bulb check, Engine Off, No DTC set)");
    EXPECT_EQ(s1.Verdict, "FAILED");
    // Blank lines and continuation lines count too: the header of step 5.1 is the 35th line of
    // kEveryKind. Adding or removing a line above it shifts this number and the two other line
    // numbers expected below.
    EXPECT_EQ(s1.Line, 35);
    EXPECT_EQ(s1.VerdictLine, 40);
    ASSERT_EQ(s1.Lines.size(), 2u);  // its FAILURE, and the comment given at its continue question
    EXPECT_EQ(s1.Lines[0].Category, "FAILURE");
    EXPECT_EQ(s1.Lines[0].Text, "MIL light check failed.");
    EXPECT_EQ(s1.Lines[0].Line, 39);
    // The 1001 is the stamp of the first Device line, the 10 that of the contact prompt and the 20
    // that of the FAILURE itself, 1031 in all. The date line's own 1 ms is left out, because that
    // line is the origin.
    EXPECT_EQ(s1.Lines[0].TimeMs, 1001 + 10 + 20);  // since the header's date line
    // The COMMENT is logged after the step's verdict line and still belongs to 5.1, so a verdict
    // does not close a step to later lines.
    EXPECT_EQ(s1.Lines[1].Category, "COMMENT");
    EXPECT_EQ(s1.Lines[1].Text, "the bulb is out");

    const ResultStep &s2 = r.Steps[1];
    EXPECT_EQ(s2.Verdict, "FAILED");
    // The step's INFORMATION, NETWORK and PROMPT lines are not kept here; the four findings stand
    // in log order.
    ASSERT_EQ(s2.Lines.size(), 4u);
    EXPECT_EQ(s2.Lines[0].Category, "WARNING");
    EXPECT_EQ(s2.Lines[1].Category, "USER WARNING");
    // The category has to be matched as a whole: "J2534 FAILURE" ends in FAILURE and "USER
    // WARNING" in WARNING, yet each is a category and a count of its own.
    EXPECT_EQ(s2.Lines[2].Category, "J2534 FAILURE");
    // The two spaces after the colon are dropped, while the two inside the message stay.
    EXPECT_EQ(s2.Lines[2].Text, "PassThruReadMsgs returned 9  PassThruGetLastError=timeout");
    // The unstamped second line is joined with a line end, and the blank line after it adds
    // nothing to the text.
    EXPECT_EQ(s2.Lines[3].Text,
              "Service $0A was supported but the operator chose not to run\nthe Permanent Code Drive Cycle test.");

    // The Ctrl-C line after the run's verdict is outside every step.
    ASSERT_EQ(r.OtherLines.size(), 1u);
    EXPECT_EQ(r.OtherLines[0].Text, "Ctrl-C :: terminating application");
    // The MIL check, the Service $0A message and the Ctrl-C line outside the steps make three. The
    // J2534 FAILURE is counted apart, otherwise this would be 4.
    EXPECT_EQ(r.Failures, 3);
    EXPECT_EQ(r.J2534Failures, 1);
    EXPECT_EQ(r.Warnings, 1);
    EXPECT_EQ(r.UserWarnings, 1);
    EXPECT_EQ(r.CommentLines, 1);

    // The answers to the prompts, with the step they were asked in.
    ASSERT_GE(r.Prompts.size(), 5u);
    // Prompts are in log order, with those asked before the first step included: the tool list is
    // 0, the contact question 1, and the first question of step 5.1 is 2.
    EXPECT_EQ(r.Prompts[0].Text, "(Q01) Select tool from following list:");
    // The "(Enter Yes or No):" form is cut from the text, and what follows it becomes the answer.
    EXPECT_EQ(r.Prompts[2].Text, "Was the MIL ON for at least 15 seconds?");
    EXPECT_EQ(r.Prompts[2].Answer, "n");
    EXPECT_EQ(r.Prompts[2].Step, "5.1");
    EXPECT_EQ(r.Prompts[3].Text, "Failure(s) detected.  Do you wish to continue?");
    EXPECT_EQ(r.Prompts[3].Answer, "c");
    // This question comes after the verdict of 5.1 and before the next header, so it is still
    // credited to 5.1.
    EXPECT_EQ(r.Prompts[3].Step, "5.1");

    // The trace's ECUs and their initial response times.
    ASSERT_GE(r.Ecus.size(), 2u);
    EXPECT_EQ(r.Ecus[0].Id, "7E8");
    // The request went out at 339532743 usec and 7E8 answered at 339544743, which is 12000 usec or
    // 12 ms. The drive cycle's one request was answered after 10 ms, so 12 remains the longest.
    // The later drive-cycle frames have no request of their own and must not count: the next one
    // would give 1010 ms.
    EXPECT_DOUBLE_EQ(r.Ecus[0].TracedLongestMs, 12.0);
    EXPECT_EQ(r.Ecus[1].Id, "7E9");
    // Measured from the request, 339550743 - 339532743 = 18000 usec, and not from the frame of 7E8
    // before it, which would give 6 ms.
    EXPECT_DOUBLE_EQ(r.Ecus[1].TracedAverageMs, 18.0);

    // The drive cycle: speed, run time, engine speed, OBDCOND, the criteria.
    ASSERT_EQ(r.DriveCycles.size(), 1u);
    const DriveCycle &d = r.DriveCycles[0];
    EXPECT_EQ(d.Step, "10.12");
    // Four frames were received in the step. The three with speed, run time and engine speed each
    // make a sample; the 49 08 frame goes to Obdcond instead.
    ASSERT_EQ(d.Samples.size(), 3u);
    // The answer 41 0D 28 carries 0x28, which is 40 km/h.
    EXPECT_EQ(d.Samples[0].SpeedKmh, 40);
    // From 41 1F 00 1E: the two bytes make 0x001E, 30 seconds.
    EXPECT_EQ(d.Samples[1].RunTimeS, 30);
    // The origin is the first answer, at 100010000 usec, so the second at 101010000 is 1.0 s in.
    // Counted from the request at 100000000 it would be 1.01, which the tolerance refuses.
    EXPECT_NEAR(d.Samples[1].TimeS, 1.0, 1e-9);
    // From 41 0C 1F 40: 0x1F40 is 8000 quarter turns per minute, so 2000 rpm.
    EXPECT_EQ(d.Samples[2].Rpm, 2000);
    ASSERT_EQ(d.Obdcond.size(), 1u);
    EXPECT_EQ(d.Obdcond[0].Ecu, "7E8");
    // In 49 08 14 00 05 00 07 the value is the byte pair 00 05 that follows the 14; the pair 00 07
    // after it is not recorded as a second value.
    EXPECT_EQ(d.Obdcond[0].Value, 5);
    ASSERT_EQ(d.Events.size(), 2u);
    // The label is the text between the asterisks; the second timer line has none and still makes
    // an event, with an empty label.
    EXPECT_EQ(d.Events[0].Label, "IDLE DONE");
    EXPECT_EQ(d.Events[0].IdleS, 30);
    EXPECT_EQ(d.Events[1].Label, "");
    EXPECT_EQ(d.Events[1].SpeedS, 300);

    ASSERT_EQ(r.Statistics.size(), 1u);
    const ResultStatistics &st = r.Statistics[0];
    ASSERT_EQ(st.Ecus.size(), 1u);
    EXPECT_EQ(st.Ecus[0].Ecu, "7E8");
    // These figures are the ones the log prints in its block, independent of the trace: here the
    // longest time is 30 ms, while the traced longest for the same ECU is 12.
    EXPECT_EQ(st.Ecus[0].AverageMs, 12);
    EXPECT_EQ(st.Ecus[0].Requests, 40);
    EXPECT_EQ(st.Ecus[0].LongestMs, 30);
    EXPECT_EQ(st.Ecus[0].Sooner, 1);
    EXPECT_EQ(st.Ecus[0].Later, 2);
    EXPECT_EQ(st.Ecus[0].Vin, "1KAVLSM25NC000042");
    // CVN01 and CVN02 are separate lines that must be gathered into one list in their order.
    EXPECT_EQ(st.Ecus[0].Cvns, (std::vector<std::string>{"$1A $2B $3C $4D", "$5E $6F $70 $81"}));
    EXPECT_EQ(st.Ecus[0].Calids, std::vector<std::string>{"KAVELECM22000001"});
    // Read from the "Total number of" lines. These fields start at -1, so a total that was not
    // recognised shows up here as -1 and not as 0.
    EXPECT_EQ(st.Failures, 3);
    EXPECT_EQ(st.J2534Failures, 1);
    EXPECT_EQ(st.Comments, 1);
    // Taken from the RESULTS line that repeats the question after the totals, whereas
    // Answers.Compliance is filled from the vehicle questions.
    EXPECT_EQ(st.Compliance, "US OBD II");

    ASSERT_EQ(r.Runs.size(), 1u);
    EXPECT_EQ(r.Runs[0].Name, "Static");
    EXPECT_EQ(r.Runs[0].Verdict, "FAILED");
    EXPECT_EQ(r.Verdict, "FAILED");
    EXPECT_EQ(r.ClosingLine, "**** Failures detected, view 2022-Kavel-Demo-1.log file ****");
    // Ctrl-C during the statistics: the run's verdict stands, the program's end is Ctrl-C's.
    EXPECT_EQ(r.EndedBy, "Ctrl-C");
    // Ctrl-C decides the code even though the run has a FAILED verdict, which alone would imply 2.
    EXPECT_EQ(r.ExitCode, 32);
    EXPECT_TRUE(r.Complete);

    // Its JSON is valid and holds every FAILURE line of the log, and no other.
    EXPECT_EQ(ResultsProblems(kEveryKind, ResultsJsonText(r, ResultsWriter{"kavel-report", "v", "b"}), 32), "");
}

// Cut after any line or in the middle of one: no crash, what is there is
// read, every FAILURE line up to the cut is in the results, none is invented.
TEST(LogReaderTest, ATruncatedLog) {
    const std::string whole = kEveryKind;
    // The first cut falls at the end of the date line, so even the shortest part holds one
    // complete stamped line and is accepted as a log. Steps of 7 characters then land at varying
    // places within the lines.
    for (size_t cut = whole.find('\n'); cut < whole.size(); cut += 7) {
        const std::string part = whole.substr(0, cut);
        LogResults r;
        std::string error;
        ASSERT_TRUE(ReadKavelLog(part, &r, &error)) << cut << ": " << error;
        const std::string json = ResultsJsonText(r, ResultsWriter{"kavel-report", "v", "b"});
        // The JSON is held against the cut text, not the whole log. The exit code is left open
        // because it depends on how far the cut log got.
        ASSERT_EQ(ResultsProblems(part, json, RESULTS_ANY_EXIT_CODE), "") << "cut at " << cut;
        // Checked just for cuts before the first FAILURE, where no run verdict or ending can have
        // been read yet; later cuts may already hold one.
        if (part.find("FAILURE: MIL light") == std::string::npos) {
            EXPECT_FALSE(r.Complete) << cut;
            EXPECT_EQ(r.Verdict, "INCOMPLETE") << cut;  // a static run that did not reach its verdict
        }
    }
}

TEST(LogReaderTest, FilesThatAreNoKavelLog) {
    // Columns: the file's text; the start of the reason.
    const struct {
        // A std::string, because one case contains NUL bytes and is built with its length of 10;
        // as a plain C string it would end at the first NUL. In that case "\x7f" is a literal of
        // its own, since the E after it would be read as another hex digit.
        std::string text;
        const char *why;
    } kCases[] = {
        {"", "the file is empty"},
        {"\n\r\n\n", "the file is empty"},
        {"hello, world\n", "not a kavel log"},
        {"{\"format\": \"kavel-results\"}\n", "not a kavel log"},
        {std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), "not a kavel log"},
        {"+000000ms SOMETHING: else\n", "not a kavel log"},   // no category of kavel's
        {"+12ms INFORMATION: short stamp\n", "not a kavel log"},  // kavel's stamps have six digits at least
        {"INFORMATION: no stamp\n", "not a kavel log"},
    };
    for (const auto &c : kCases) {
        LogResults r;
        std::string error;
        EXPECT_FALSE(ReadKavelLog(c.text, &r, &error)) << c.text;
        // With position 0, rfind matches at the start only, so the reason must begin with the
        // given words and may go on with details.
        EXPECT_EQ(error.rfind(c.why, 0), 0u) << error;
    }
}

// How the end of a log gives the program's end and its exit code.
TEST(LogReaderTest, TheEndOfTheLogGivesTheExitCode) {
    // One stamped line with a known category is enough for a kavel log, even without the date and
    // file name header. It also keeps the case with the empty tail from being refused as an empty
    // file.
    const std::string head = "+000000ms INFORMATION: Searching for pass-thru devices in /x\n";
    // Columns: the last lines; how the program ended; the exit code implied; the verdict.
    const struct {
        const char *tail;
        // Also decides what Complete must be: an empty string stands for a log that was cut short.
        const char *endedBy;
        // Codes are not unique to an ending: 2 comes from a FAILED verdict and from a log file
        // that cannot be opened, 4 from an INCOMPLETE verdict and from an operator abort.
        int exitCode;
        const char *verdict;
    } kCases[] = {
        {"", "", -1, "INCOMPLETE"},  // cut short
        {"+000000ms RESULTS: **** All Kavel-3 Static Tests PASSED ****\n", "verdict", 0, "PASSED"},
        {"+000000ms RESULTS: **** Kavel-3 Dynamic Test FAILED ****\n", "verdict", 2, "FAILED"},
        {"+000000ms RESULTS: **** Kavel-3 Dynamic Test INCOMPLETE ****\n", "verdict", 4, "INCOMPLETE"},
        {"+000000ms FAILURE: Ctrl-C :: terminating application\n", "Ctrl-C", 32, "INCOMPLETE"},
        {"+000000ms FAILURE: User Aborted :: terminating application\n", "operator abort", 4, "INCOMPLETE"},
        {"+000000ms INFORMATION: End of operator input: no further answers can be read\n"
         "+000000ms FAILURE: User Aborted :: terminating application\n", "operator abort", 4, "INCOMPLETE"},
        {"+000000ms FAILURE: No operator rule answers the prompt: \"Is MIL OFF?\"\n", "no operator rule", 5,
         "INCOMPLETE"},
        {"+000000ms FAILURE: The operator rule's command failed (exit code 1) at the prompt: \"Turn key OFF.\"\n",
         "operator rule command", 6, "INCOMPLETE"},
        {"+000000ms WARNING: Dynamic Tests have already been completed!\n", "already completed", 64, "INCOMPLETE"},
        {"+000000ms FAILURE: Cannot open log file Vehicle Report.log\n", "cannot open log file", 2, "INCOMPLETE"},
        {"+000000ms RESULTS: **** Kavel-3 Static Test FAILED ****\n\n"
         "\n+000000ms PROMPT: Would you like to run dynamic tests? (Enter Yes or No):  y\n\n",
         "continued to the dynamic tests", -1, "FAILED"},
        {"+000000ms TEST: **** Test 0.1 Vehicle Report: Determine Protocol ****\n\n\n"
         "**** END OF VECHICLE REPORT ****\n", "report", -1, "NONE"},
    };
    for (const auto &c : kCases) {
        const LogResults r = Read(head + c.tail);
        EXPECT_EQ(r.EndedBy, c.endedBy) << c.tail;
        EXPECT_EQ(r.ExitCode, c.exitCode) << c.tail;
        // Without a run verdict the result is INCOMPLETE, whatever ended the program; the vehicle
        // report is the exception with NONE.
        EXPECT_EQ(r.Verdict, c.verdict) << c.tail;
        // An exit code of -1 does not mean an unfinished log: a report and a static log continued
        // to the dynamic tests both have -1 and are complete.
        EXPECT_EQ(r.Complete, c.endedBy[0] != '\0') << c.tail;
    }
}

}  // namespace
