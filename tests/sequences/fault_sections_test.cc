// fault_sections_test.cc - static sections 6 to 9 against the simulated vehicle, the operator acting at each prompt
//
// The operator does what each instruction says on the simulated vehicle's
// life (fault_life.h): the fault is induced, found, confirmed, repaired and
// healed as a real one would be.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "config/config.h"
#include "console/keyboard.h"
#include "log/log.h"
#include "log/operator.h"
#include "log/user_input.h"
#include "obd/protocol.h"
#include "platform/clock.h"
#include "sequences/fault_steps.h"
#include "sequences/sections.h"
#include "sim/sim_control.h"
#include "tests/sequences/fault_life.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/system.h"
#include "verify/dtc/dtc.h"
#include "verify/dtc/freeze_frame.h"
#include "verify/sid09/vehicle_information.h"

namespace {

// Lines that many steps of the CAN car log: the link check, the engine state check.
const Lines kCanLink = LinkActiveLines("500K ISO15765 11 Bit", {"7E8", "7E9"});
// The two lines match exactly, so they fit a step that checks the engine at idle: 720 is the RPM
// ECU 7E8 reports there. A check made while the car drives needs its own lines, as in Test 9.19,
// where the same pair reads 1560.
const Lines kCanRunning = {"INFORMATION: ECU 7E8  PID $0C  RPM = 720",
                           "INFORMATION: VerifyVehicleState - Expected State: Running, RPM: 720, Hybrid: No"};
// The same check with the engine stopped. It closes Test 9.23, which clears the codes with the key
// on and the engine off, so the RPM is reported as 0 instead of not being answered.
const Lines kCanOff = {"INFORMATION: ECU 7E8  PID $0C  RPM = 0",
                       "INFORMATION: VerifyVehicleState - Expected State: Off, RPM: 0, Hybrid: No"};

// Fixture for the tests that run the fault sections or their waits on one simulated vehicle.
// AfterSection5 connects and brings the program's global state to where section 6 expects it,
// AnswerAt adds exceptions to the standing Yes, RunSections runs the chain, and Found returns what
// was logged since the preparation. AfterSection5 has to come first, because the other helpers
// build on its connection, its operator and its log mark.
class FaultSectionsTest : public EngineSimTest {
  protected:
    // The sections keep their state in globals that outlive a test object, so the fixture puts
    // them back to zero here. Without this, an expected code or a repaired-cycle count left by one
    // case would change what the next case's first step accepts.
    ~FaultSectionsTest() override {
        // Pairs with AllocateDtcList in AfterSection5, and runs even when a test stops early at an
        // ASSERT, because the destructor is still called.
        ReleaseDtcList();
        gPendingDTCExpected = gConfirmedDTCExpected = gFaultRepairedCycles = gPermanentDTCExpected = 0;
        gSid0AEcuCount = 0;
        // The freeze-frame codes are kept in a fixed-size array, so it is filled with zeros and
        // not released like the DTC list.
        gPendingFreezeFrameDTCs.fill(0);
        gEngineRunning = 0;
    }

    // What section 5 leaves: the protocol found, the engine idling for a
    // minute, the codes cleared and the counters of Test 5.17 saved. The
    // operator from then on: what each instruction says (OperateFault, with
    // `own` actions before the usual ones), and Yes (or Enter) to every
    // question. Returns the result of Test 5.17's service $09 check.
    int AfterSection5(const std::string &vehicle, const VehicleAnswers &answers,
                      const std::vector<OperatorAction> &own = {}, const std::string &fault = "ect-open") {
        // The order matters from here on: the vehicle is connected and the DTC list allocated
        // before a step uses either, and the engine has idled for its minute before the codes are
        // cleared and the counters read.
        Connect(vehicle, answers);
        EXPECT_EQ(AllocateDtcList(), PASS);
        DoOnVehicle("engine start; wait 60", fault);
        // The program's own notion of the engine has to agree with the vehicle that DoOnVehicle
        // has just started; the flag does not follow from the simulated life by itself.
        gEngineRunning = 1;
        // The section functions normally run under these two numbers. Section 5 is not run as a
        // whole here, so they are set by hand: 5.9 for the clear, then 5.17 for the service $09
        // check whose counters become the baseline of Test 9.22.
        gTestSection = 5;
        gTestSubsection = 9;
        EXPECT_EQ(ClearDTCs(), PASS);
        gTestSubsection = 17;
        // The result is handed back and not checked here, so that a test can assert it or, like
        // ThirdCycleTest, leave it aside. It is read before MarkLog so that its lines stay out of
        // what the tests compare.
        const int information = VerifyVehicleInformation();
        // What Logged returns starts here, which is why the expected outlines can begin with
        // section 6 and hold nothing of the connection or of the preparation above.
        MarkLog();
        OperateFault(console_, own, fault);
        // The standing answer also serves the prompts that want just Enter, so the expected logs
        // show "(Press Enter to continue):  y". A test that needs another answer adds it with
        // AnswerAt afterwards.
        console_.AnswerAlways("y");
        return information;
    }
    // `answer` to the `nth` question that shows `prompt` (the others get the
    // standing Yes).
    void AnswerAt(const char *prompt, const char *answer, int nth = 1) {
        // Each call registers a handler with a counter of its own: `seen` lives in the lambda,
        // which is mutable so that the count survives from one prompt to the next. `answer` is
        // captured as a pointer, so the text must outlive the handler; the callers pass string
        // literals.
        console_.OnPrompt(prompt, [this, answer, nth, seen = 0]() mutable {
            // Equality, and not "at least", makes the answer a single one. With nth = 2 the first
            // showing counts to 1 and falls through to the standing Yes, the second is answered
            // from here, and a third would get the standing Yes again.
            if (++seen == nth) console_.AnswerNow(answer);
        });
    }

    // Sections 6 to 9 as the static run chains them: 5 s apart, up to the
    // first that does not pass.
    int RunSections() {
        // Indexed by section number minus 6, so the order of the array has to follow the numbers:
        // s = 6 takes element 0, TestSection6, and s = 9 takes element 3, TestSection9.
        int (*const sections[])() = {TestSection6, TestSection7, TestSection8, TestSection9};
        for (int s = 6; s <= 9; s++) {
            // The pause comes before every section, the first included. It is spent on the test's
            // clock, and the simulated vehicle goes on living through it.
            PlatformSleepMs(5000);
            gTestSection = s;
            // Stopping here keeps later sections out of the log, so a failing case's outline ends
            // at the step that failed. A step may fail and its section still pass: in the case
            // NoInTheDriveCycle Test 9.19 fails, but section 9 returns PASS and so does the chain.
            if (sections[s - 6]() != PASS) return FAIL;
        }
        return PASS;
    }
    // The log without its trace, which is what the expected lines are written against. The tests
    // of the waits use Logged directly, because they count the NETWORK lines of the requests.
    Lines Found() { return WithoutTrace(Logged()); }
};

// An answer of the operator's. Columns: the prompt; the answer; at which of
// the questions showing that prompt (1: the first).
struct Reply {
    // A piece of the prompt is enough: "Do you wish to run the CARB drive cycle" answers the much
    // longer question of Test 9.7. The piece has to be specific, since a text that several
    // questions share is counted over all of them.
    const char *prompt;
    const char *answer;
    // Needed where the same question comes up more than once in a run. With the stuck counters
    // Test 9.22 fails first and asks to continue, then Test 9.23 fails and asks again; nth = 2
    // lets the first pass with Yes and says No to the second.
    int nth = 1;
};

// Faulty vehicles and the operator's No. Columns: the case's name; what it
// shows; the car; the fault the operator induces; the operator's own
// actions, before the usual ones; the operator's answers besides the
// standing Yes; after how long the operator gives up the wait for a pending
// code (0: as every test does, after 20 minutes); the DTC the configuration
// file ignores after a repair (0: none); the sections' result; the steps
// whose lines are compared; the line of the first step they are compared
// from (null: its header); the lines; the outline's last lines, where the
// run ended.
struct FaultCase {
    // Becomes part of the test's name, so it has to be unique among the cases and made of letters
    // and digits, as GoogleTest requires.
    const char *id = "";
    const char *name = "";
    CarVariant car = CAR_COMPLIANT;
    const char *fault = "ect-open";
    // These rows are tried before kFaultOperator, so one that matches replaces the usual action at
    // that prompt. NeverPending uses it to switch the key off without inducing the fault,
    // NoProtocolAtTheEnd to leave the key off where the instruction says on.
    std::vector<OperatorAction> own = {};
    std::vector<Reply> answers = {};
    // Counted from the moment the waiting text is shown, not from the start of the run. It has to
    // be shorter than the 20 minutes after which OperateFault presses a key anyway, or it has no
    // effect.
    uint32_t giveUpMs = 0;
    uint32_t escAtMonitorMs = 0;  // the operator ends the drive-cycle monitor with ESC this long after its start
    uint16_t ignoredDtc = 0;
    int result = PASS;
    // The lines of several steps are joined in the order given here, as TypeA does with 6.3 and
    // 6.4. Left empty, nothing is collected, so `lines` must be empty too and the outline alone
    // decides, as in NoInTheDriveCycle.
    std::vector<std::string> steps = {};
    // Lets a case leave out the opening of a long step. RecentCounterAfterClear starts at the
    // first positive response to service $04, and so skips the key prompts and the search for the
    // protocol.
    const char *from = nullptr;
    Lines lines = {};
    // Compared with the tail of the outline only, as many lines as are given, so a case need not
    // repeat the sections that went well before it.
    Lines outlineEnd = {};
};

// A member that a case does not name keeps its default, and those it names must stand in the order
// of the struct, as designated initializers demand. Cases that fail usually answer No to the
// continue question, which ends the run at the step under test. The same car can serve two cases
// with different endings: PendingStays fails Test 8.3 on the lingering P0118, while
// IgnoredAfterRepair, with 0x0118 on the ignore list, logs it as ignored and goes on to the end of
// section 9.
const FaultCase kFaultCases[] = {
    {.id = "NeverPending",
     .name = "the operator forgets the fault: the key ends the wait, and No the run",
     .own = {{"Turn key off and induce a failure", "key off"}},
     .answers = {{"Do you wish to continue?", "n"}},
     .giveUpMs = 60000,
     .result = FAIL,
     .steps = {"6.3"},
     .lines = JoinLines({{"TEST: **** Test 6.3 (Verify Pending DTCs (Service $07), Engine Running) ****",
                          "FAILURE: User abort", "FAILURE: No ECU indicates SID $07 DTC pending"},
                         kCanRunning,
                         {"RESULTS: **** Test 6.3 FAILED ****", "", "", ContinueAnswered("n"), ""}}),
     .outlineEnd = {"FAILURE: No ECU indicates SID $07 DTC pending", "RESULTS: **** Test 6.3 FAILED ****",
                    ContinueAnswered("n")}},
    {.id = "TypeA",
     .name = "a type A fault is stored at once: section 6 expects the stored code",
     .fault = "misfire",
     .result = PASS,
     .steps = {"6.3", "6.4"},
     .lines = JoinLines({{"TEST: **** Test 6.3 (Verify Pending DTCs (Service $07), Engine Running) ****",
                          "INFORMATION: ECU 7E8  DTC P0301 detected", "INFORMATION: ECU 7E8  DTC P0301 detected",
                          "INFORMATION: Type A DTC detected, pending without a stored code functionality not tested",
                          "INFORMATION: ECU 7E8  Pending DTC P0301 detected"},
                         kCanLink,
                         kCanRunning,
                         {"RESULTS: **** Test 6.3 PASSED ****", "",
                          "TEST: **** Test 6.4 (Verify Stored DTCs (Service $03), Engine Running) ****",
                          "INFORMATION: ECU 7E8  Stored DTC P0301 detected"},
                         kCanLink,
                         {"INFORMATION: ECU 7E8  MIL Illuminated", "INFORMATION: ECU 7E9  MIL NOT Illuminated"},
                         kCanRunning,
                         {"RESULTS: **** Test 6.4 PASSED ****", ""}}),
     .outlineEnd = {"PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU.",
                    "PROMPT: Turn key ON with engine OFF. Do not crank engine.",
                    "RESULTS: **** Test 9.23 PASSED ****"}},
    {.id = "MilOffWhenConfirmed",
     .name = "the operator sees no MIL with the confirmed code",
     .answers = {{"Is MIL light ON?", "n"}, {"Do you wish to continue?", "n"}},
     .result = FAIL,
     .steps = {"7.4"},
     .lines =
         JoinLines({{"TEST: **** Test 7.4 (Verify Stored DTCs (Service $03), Engine Running) ****",
                     "INFORMATION: ECU 7E8  Stored DTC P0118 detected"},
                    kCanLink,
                    {"INFORMATION: ECU 7E8  DTC P0118 detected", "", "PROMPT: Is MIL light ON? (Enter Yes or No):  n",
                     "", "FAILURE: MIL light check (OFF with stored DTC).", "INFORMATION: ECU 7E8  MIL Illuminated",
                     "INFORMATION: ECU 7E9  MIL NOT Illuminated"},
                    kCanRunning,
                    {"RESULTS: **** Test 7.4 FAILED ****", "", "", ContinueAnswered("n"), ""}}),
     .outlineEnd = {"FAILURE: MIL light check (OFF with stored DTC).", "RESULTS: **** Test 7.4 FAILED ****",
                    ContinueAnswered("n")}},
    {.id = "PendingStays",
     .name = "the pending code does not clear after the repair",
     .car = CAR_LINGERING_PENDING,
     .answers = {{"Do you wish to continue?", "n"}},
     .result = FAIL,
     .steps = {"8.3"},
     .lines = JoinLines({{"TEST: **** Test 8.3 (Verify Pending DTCs (Service $07), Engine Running) ****",
                          "INFORMATION: ECU 7E8  DTC P0118 detected", "FAILURE: ECU 7E8  SID $07 indicates DTC pending",
                          "", "PROMPT: Test failed with DTC pending", " (Press Enter to continue):  y", ""},
                         kCanRunning,
                         {"RESULTS: **** Test 8.3 FAILED ****", "", "", ContinueAnswered("n"), ""}}),
     .outlineEnd = {"PROMPT: Test failed with DTC pending", "RESULTS: **** Test 8.3 FAILED ****",
                    ContinueAnswered("n")}},
    {.id = "IgnoredAfterRepair",
     .name = "a pending code that the configuration ignores after a repair does not fail section 8",
     .car = CAR_LINGERING_PENDING,
     .ignoredDtc = 0x0118,
     .result = PASS,
     .steps = {"8.3"},
     .lines = JoinLines({{"TEST: **** Test 8.3 (Verify Pending DTCs (Service $07), Engine Running) ****",
                          "INFORMATION: ECU 7E8  DTC P0118 detected but ignored", "",
                          "PROMPT: Pending DTCs have been cleared", " (Press Enter to continue):  y", ""},
                         kCanLink,
                         kCanRunning,
                         {"RESULTS: **** Test 8.3 PASSED ****", ""}}),
     .outlineEnd = {"PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU.",
                    "PROMPT: Turn key ON with engine OFF. Do not crank engine.",
                    "RESULTS: **** Test 9.23 PASSED ****"}},
    {.id = "PermanentErasedEarly",
     .name = "the permanent code goes as soon as the repaired fault's monitor passes, before its drive cycle",
     .car = CAR_EARLY_ERASE,
     .answers = {{"Do you wish to continue?", "n"}},
     .result = FAIL,
     .steps = {"8.6"},
     .lines = JoinLines({{"TEST: **** Test 8.6 (Verify Permanent DTCs (Service $0A), Engine Running) ****",
                          "FAILURE: All ECUs  SID $0A report no Permanent DTC stored"},
                         kCanRunning,
                         {"RESULTS: **** Test 8.6 FAILED ****", "", "", ContinueAnswered("n"), ""}}),
     .outlineEnd = {"FAILURE: All ECUs  SID $0A report no Permanent DTC stored", "RESULTS: **** Test 8.6 FAILED ****",
                    ContinueAnswered("n")}},
    {.id = "NoInTheDriveCycle",
     .name = "No inside the permanent-code drive cycle ends the drive cycle, not the section",
     .answers = {{"Do you wish to continue?", "n"}},
     .escAtMonitorMs = 60000,
     .result = PASS,
     .outlineEnd =
         {"FAILURE: Drive Cycle Test aborted by user", "RESULTS: **** Test 9.19 FAILED ****",
          ContinueAnswered("n"), "TEST: **** Test 9.22 (Verify Permanent DTCs (Service $0A), Engine Running) ****",
          "RESULTS: **** Test 9.22 PASSED ****", "TEST: **** Test 9.23 (Clear DTCs (Service $04) with Engine Off) ****",
          "PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU.",
          "PROMPT: Turn key ON with engine OFF. Do not crank engine.", "RESULTS: **** Test 9.23 PASSED ****"}},
    {.id = "CountersDidNotGrow",
     .name = "the counters did not grow between Tests 5.17 and 9.22",
     .car = CAR_STUCK_COUNTERS,
     .answers = {{"Do you wish to continue?", "n"}},
     .result = FAIL,
     .steps = {"9.22"},
     .lines = JoinLines(
         {{"TEST: **** Test 9.22 (Verify Permanent DTCs (Service $0A), Engine Running) ****"},
          kCanLink,
          {"INFORMATION: ECU 7E8  INF $16  IGNCNTR-R = 0",
           "FAILURE: ECU 7E8  INF $16 IGNCNTR-R must return a value greater than the value returned in Test 5.17 (0)",
           "INFORMATION: ECU 7E8  INF $16  IGNCNTR-L = 1450",
           "FAILURE: ECU 7E8  INF $16 IGNCNTR-L must return a value greater than the value returned in Test 5.17 "
           "(1450)",
           "INFORMATION: ECU 7E8  INF $16  FEOCNTR-R = 0",
           "FAILURE: ECU 7E8  INF $16 FEOCNTR-R must return a value greater than the value returned in Test 5.17 (0)",
           "INFORMATION: ECU 7E8  INF $16  FEOCNTR-L = 1440",
           "FAILURE: ECU 7E8  INF $16 FEOCNTR-L must return a value greater than the value returned in Test 5.17 "
           "(1440)",
           "INFORMATION: ECU 7E8  INF $16  ERT-R     = 5 sec",
           "FAILURE: ECU 7E8  INF $16 ERT-R must return a value greater than the value returned in Test 5.17 (5)",
           "INFORMATION: ECU 7E8  INF $16  ERT-L     = 360000 sec",
           "FAILURE: ECU 7E8  INF $16 ERT-L must return a value greater than the value returned in Test 5.17 (360000)",
           "INFORMATION: ECU 7E8  INF $16  IERT-R    = 5 sec",
           "INFORMATION: ECU 7E8  INF $16  IERT_L    = 90000 sec",
           "FAILURE: ECU 7E8  INF $16 IERT-L must return a value greater than the value returned in Test 5.17 (90000)",
           "INFORMATION: ECU 7E8  INF $17  DT-R      = 0.0 km",
           "FAILURE: ECU 7E8  INF $17 DT-R must return a value greater than the value returned in Test 5.17 (0.0)",
           "INFORMATION: ECU 7E8  INF $17  DT-L      = 12345.6 km",
           "FAILURE: ECU 7E8  INF $17 DT-L must return a value greater than the value returned in Test 5.17 (12345.6)",
           "INFORMATION: ECU 7E8  INF $17  FC-R      = 0.00 l",
           "FAILURE: ECU 7E8  INF $17 FC-R must return a value greater than the value returned in Test 5.17 (0.00)",
           "INFORMATION: ECU 7E8  INF $17  FC-L      = 9876.54 l",
           "FAILURE: ECU 7E8  INF $17 FC-L must return a value greater than the value returned in Test 5.17 (9876.54)",
           "INFORMATION: ECU 7E8  INF $18  PKE-R     = 0 km/hr2",
           "INFORMATION: ECU 7E8  INF $18  PKE-L     = 90000 km/hr2",
           "INFORMATION: ECU 7E8  INF $18  EOE-R     not available",
           "INFORMATION: ECU 7E8  INF $18  EOE-L     not available",
           "INFORMATION: ECU 7E8  INF $19  PSA-R     = 0 sec",
           "FAILURE: ECU 7E8  INF $19 PSA-R must return a value greater than the value returned in Test 5.17 (0)",
           "INFORMATION: ECU 7E8  INF $19  PSA-L     = 360000 sec",
           "FAILURE: ECU 7E8  INF $19 PSA-L must return a value greater than the value returned in Test 5.17 (360000)",
           "INFORMATION: ECU 7E8  INF $19  IPSA-R    = 0 sec",
           "INFORMATION: ECU 7E8  INF $19  IPSA-L    = 90000 sec",
           "FAILURE: ECU 7E8  INF $19 IPSA-L must return a value greater than the value returned in Test 5.17 (90000)",
           "INFORMATION: ECU 7E8  INF $19  CPSA-R    not available",
           "INFORMATION: ECU 7E8  INF $19  CPSA-L    not available"},
          kCanRunning,
          {"RESULTS: **** Test 9.22 FAILED ****", "", "", ContinueAnswered("n"), ""}}),
     .outlineEnd =
         {"FAILURE: ECU 7E8  INF $19 IPSA-L must return a value greater than the value returned in Test 5.17 (90000)",
          "RESULTS: **** Test 9.22 FAILED ****", ContinueAnswered("n")}},
    {.id = "RecentCounterAfterClear",
     .name = "a recent counter is not 0 after the clear of Test 9.23",
     .car = CAR_STUCK_COUNTERS,
     .answers = {{"Do you wish to continue?", "n", 2}},
     .result = FAIL,
     .steps = {"9.23"},
     .from = "INFORMATION: ECU 7E8  Positive response to SID $04 request",
     .lines = JoinLines({{"INFORMATION: ECU 7E8  Positive response to SID $04 request",
                          "INFORMATION: ECU 7E9  Positive response to SID $04 request"},
                         kCanLink,
                         {"INFORMATION: ECU 7E8  INF $16  IGNCNTR-R = 0",
                          "INFORMATION: ECU 7E8  INF $16  IGNCNTR-L = 1450",
                          "INFORMATION: ECU 7E8  INF $16  FEOCNTR-R = 0",
                          "INFORMATION: ECU 7E8  INF $16  FEOCNTR-L = 1440",
                          "INFORMATION: ECU 7E8  INF $16  ERT-R     = 5 sec",
                          "FAILURE: ECU 7E8  INF $16 ERT-R must return a value of 0 after a Service $04 code clear",
                          "INFORMATION: ECU 7E8  INF $16  ERT-L     = 360000 sec",
                          "INFORMATION: ECU 7E8  INF $16  IERT-R    = 5 sec",
                          "FAILURE: ECU 7E8  INF $16 IERT-R must return a value of 0 after a Service $04 code clear",
                          "INFORMATION: ECU 7E8  INF $16  IERT_L    = 90000 sec",
                          "INFORMATION: ECU 7E8  INF $17  DT-R      = 0.0 km",
                          "INFORMATION: ECU 7E8  INF $17  DT-L      = 12345.6 km",
                          "INFORMATION: ECU 7E8  INF $17  FC-R      = 0.00 l",
                          "INFORMATION: ECU 7E8  INF $17  FC-L      = 9876.54 l",
                          "INFORMATION: ECU 7E8  INF $18  PKE-R     = 0 km/hr2",
                          "INFORMATION: ECU 7E8  INF $18  PKE-L     = 90000 km/hr2",
                          "INFORMATION: ECU 7E8  INF $18  EOE-R     not available",
                          "INFORMATION: ECU 7E8  INF $18  EOE-L     not available",
                          "INFORMATION: ECU 7E8  INF $19  PSA-R     = 0 sec",
                          "INFORMATION: ECU 7E8  INF $19  PSA-L     = 360000 sec",
                          "INFORMATION: ECU 7E8  INF $19  IPSA-R    = 0 sec",
                          "INFORMATION: ECU 7E8  INF $19  IPSA-L    = 90000 sec",
                          "INFORMATION: ECU 7E8  INF $19  CPSA-R    not available",
                          "INFORMATION: ECU 7E8  INF $19  CPSA-L    not available"},
                         kCanOff,
                         {"RESULTS: **** Test 9.23 FAILED ****", "", "", ContinueAnswered("n"), "", "",
                          "PROMPT: Turn key OFF (Press Enter to continue):  y", ""}}),
     .outlineEnd = {"RESULTS: **** Test 9.23 FAILED ****", ContinueAnswered("n"),
                    "PROMPT: Turn key OFF (Press Enter to continue):  y"}},
    {.id = "NoProtocolAtTheEnd",
     .name = "no protocol after the last key on: Turn key OFF, and the section fails",
     .own = {{"Turn key ON with engine OFF. Do not crank engine.", "key off"}},
     .result = FAIL,
     .steps = {"9.23"},
     .lines = {"TEST: **** Test 9.23 (Clear DTCs (Service $04) with Engine Off) ****",
               "",
               "PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU.",
               " (Press Enter to continue):  y",
               "",
               "",
               "PROMPT: Turn key ON with engine OFF. Do not crank engine.",
               " (Press Enter to continue):  y",
               "",
               "INFORMATION: Firmware Version: kavel-sim 1.0 SIMULATED VEHICLE",
               "INFORMATION: DLL Version: kavel-sim 1.0 simulation library",
               "INFORMATION: API Version: 04.04 (simulated device)",
               "INFORMATION: Battery = 12.600V",
               "INFORMATION: Checking for OBD on 500K ISO15765 11 Bit protocol",
               "INFORMATION: Checking for OBD on 500K ISO15765 29 Bit protocol",
               "INFORMATION: Checking for OBD on J1850PWM protocol",
               "INFORMATION: Checking for OBD on J1850VPW protocol",
               "INFORMATION: Checking for OBD on ISO9141 protocol",
               "INFORMATION: Checking for OBD on ISO14230 Fast Init protocol",
               "INFORMATION: Checking for OBD on ISO14230 protocol",
               "FAILURE: Protocol determination unsuccessful.",
               "INFORMATION: Tried 500K ISO15765 11 Bit: no answer",
               "INFORMATION: Tried 500K ISO15765 29 Bit: no answer",
               "INFORMATION: Tried J1850PWM: no answer",
               "INFORMATION: Tried J1850VPW: no answer",
               "INFORMATION: Tried ISO9141: initialisation failed: no key bytes "
               "(PassThruIoctl(FIVE_BAUD_INIT) returned "
               "ERR_FAILED)",
               "INFORMATION: Tried ISO14230 Fast Init: initialisation failed: no key bytes "
               "(PassThruIoctl(FAST_INIT) returned "
               "ERR_FAILED)",
               "INFORMATION: Tried ISO14230: initialisation failed: no key bytes "
               "(PassThruIoctl(FIVE_BAUD_INIT) returned "
               "ERR_FAILED)",
               "INFORMATION: No ECU answered OBD on any protocol: check that the ignition is on, that the "
               "interface sits "
               "firmly in the vehicle's diagnostic connector, and the battery voltage read at the start "
               "(12.600V)",
               "RESULTS: **** Test 9.23 FAILED ****",
               "",
               "",
               "PROMPT: Turn key OFF (Press Enter to continue):  y",
               ""},
     .outlineEnd = {"FAILURE: Protocol determination unsuccessful.", "RESULTS: **** Test 9.23 FAILED ****",
                    "PROMPT: Turn key OFF (Press Enter to continue):  y"}},
    {.id = "NoPermanentDriveCycle",
     .name = "the operator declines the permanent-code drive cycle",
     .answers = {{"Do you wish to run the CARB drive cycle", "n"}},
     .result = PASS,
     .steps = {"9.7"},
     .lines = {"TEST: **** Test 9.7 (Complete Static Test or Continue to Permanent Code Drive Cycle) ****",
               "INFORMATION: Service $0A is supported by:  ECU 7E8",
               "INFORMATION: Service $0A is supported by:  ECU 7E9", "",
               "PROMPT: Do you wish to run the CARB drive cycle portion for Permanent DTCs (Tests "
               "9.8-9.22)? (Enter Yes or "
               "No):  n",
               "", "WARNING: Service $0A was supported but the operator chose not to run",
               "the Permanent Code Drive Cycle test.", "", "RESULTS: **** Test 9.7 PASSED ****", ""},
     .outlineEnd = {"PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU.",
                    "PROMPT: Turn key ON with engine OFF. Do not crank engine.",
                    "RESULTS: **** Test 9.23 PASSED ****"}},
};

// GoogleTest finds this overload by argument-dependent lookup and uses it when it describes a
// parameter. Without it a case would be shown as the raw bytes of the struct.
void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.id << ": " << c.name; }

// The fixture already is a GoogleTest test class, so the parameter comes in through
// WithParamInterface; deriving from TestWithParam as well would bring in a second Test base.
class FaultCaseTest : public FaultSectionsTest, public ::testing::WithParamInterface<FaultCase> {};

// Runs the whole chain for one case, then looks at it twice: closely at the chosen steps' lines,
// and broadly at how the outline ends. The first shows that the right reason was logged, the
// second that the run stopped, or went on, where it should.
TEST_P(FaultCaseTest, TheStepSaysWhatWentWrong) {
    const FaultCase &c = GetParam();
    // PASS is expected here even for the cars with a flaw. Stuck counters, for instance, are valid
    // values when first read; they become a failure only when Test 9.22 compares them with this
    // baseline, or when Test 9.23 wants the recent ones at 0.
    EXPECT_EQ(AfterSection5(CarJson(c.car), DescribedVehicle(2, US_OBDII, 2022), c.own, c.fault), PASS);
    for (const Reply &a : c.answers) AnswerAt(a.prompt, a.answer, a.nth);
    // The text is the opening of WaitForPendingDTC's announcement. CheckForPendingDTC announces
    // itself with other words, "Checking for a pending DTC...", and so does not set off this key.
    if (c.giveUpMs) console_.KeyWhenShown("Waiting for pending DTC...", c.giveUpMs);
    // The delay runs from the monitor's own screen text, so the ESC cannot land on an earlier
    // prompt. With 60000 the drive is cut off after a minute, well before its 600 s of run time,
    // and Test 9.19 logs that the user aborted it.
    if (c.escAtMonitorMs)
        console_.KeyWhenShown("Press ESC to abort the Drive Cycle and fail the test", c.escAtMonitorMs, KEY_ESC);
    // Set after the preparation, so the ignore list plays no part in the service $09 check or in
    // the clear before it.
    if (c.ignoredDtc) {
        gpDTC_Ignore_List = new uint16_t[1]{c.ignoredDtc};  // as the configuration file's reader keeps it
        // The list carries no end mark, so the count has to match the allocation: one element, one
        // code.
        gDtcIgnoreCount = 1;
    }
    // Not an ASSERT: when the result is wrong, the comparisons below still run and show which step
    // behaved differently.
    EXPECT_EQ(RunSections(), c.result);
    const Lines found = Found();
    Lines lines;
    // A step that never ran adds no lines, so a chain that stopped too early shows up as a
    // difference in the comparison below.
    for (const std::string &step : c.steps) {
        const Lines more = TestLines(found, step);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    // Drops everything before the first line equal to `from` and keeps that line. If there is
    // none, std::find returns the end and all lines go, so the comparison fails against the case's
    // expected lines and cannot pass by accident.
    if (c.from) lines.erase(lines.begin(), std::find(lines.begin(), lines.end(), c.from));
    const Lines outline = Outline(found);
    EXPECT_EQ(lines, c.lines);
    // Must be an ASSERT: with a shorter outline the subtraction below would point before its first
    // element. Three expected lines against an outline of two, for example, would start at
    // position -1.
    ASSERT_GE(outline.size(), c.outlineEnd.size());
    EXPECT_EQ(Lines(outline.end() - static_cast<long>(c.outlineEnd.size()), outline.end()), c.outlineEnd);
}

// The generator replaces the default running index with the case's id, so a case can be picked by
// name in a test filter and keeps its name when others are added before it.
INSTANTIATE_TEST_SUITE_P(Cases, FaultCaseTest, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase> &info) { return info.param.id; });

// The whole fault on the CAN car: pending, confirmed with the MIL on,
// repaired, healed after one more drive cycle than the first MIL question
// expects, set again as a permanent code, kept through a clear, and erased by
// the permanent-code drive cycle on the drive-cycle monitor.
TEST_F(FaultSectionsTest, ACanCarThroughTheFaultAndThePermanentCodeDriveCycle) {
    // The described vehicle, a two-ECU US car of model year 2022, agrees with the car file, in
    // which both 7E8 and 7E9 answer. That lets the service $09 check pass before the fault is
    // induced.
    EXPECT_EQ(AfterSection5("compliant-car.json", DescribedVehicle(2, US_OBDII, 2022)), PASS);
    // The No goes to the first showing of the question only; the second gets the standing Yes.
    // This is why the outline below takes Outline9(2), two MIL questions with a drive cycle before
    // each, where the K-line runs take Outline9(1).
    AnswerAt("Is MIL OFF?", "n");  // the MIL is still on: one more drive cycle
    EXPECT_EQ(RunSections(), PASS);
    const Lines found = Found();
    // The whole outline is compared, and not just its end, so an extra prompt, a missing step or
    // an unexpected WARNING anywhere in the four sections fails the test.
    EXPECT_EQ(Outline(found),
              JoinLines({kOutline6, kOutline7, kOutline8, Outline9(2), kOutline9_7Chosen, kOutlinePermanentDrive,
                         kOutline9_23}));
    // P0118 is not a type A code, so this step finds it pending with no line about a stored code
    // in between. TypeA among the fault cases shows the other path, where P0301 is stored at once.
    EXPECT_EQ(TestLines(found, "6.3"), JoinLines({
        {"TEST: **** Test 6.3 (Verify Pending DTCs (Service $07), Engine Running) ****",
         "INFORMATION: ECU 7E8  DTC P0118 detected",
         "INFORMATION: ECU 7E8  DTC P0118 detected",
         "INFORMATION: ECU 7E8  Pending DTC P0118 detected",},
        kCanLink,
        kCanRunning,
        {"RESULTS: **** Test 6.3 PASSED ****",
         "",},
    }));
    // Both ECUs report service $0A, which is what brings up the question. The Yes leads into Tests
    // 9.8 to 9.22, and no WARNING is logged, unlike when the operator declines.
    EXPECT_EQ(TestLines(found, "9.7"), (Lines{
        "TEST: **** Test 9.7 (Complete Static Test or Continue to Permanent Code Drive Cycle) ****",
        "INFORMATION: Service $0A is supported by:  ECU 7E8",
        "INFORMATION: Service $0A is supported by:  ECU 7E9",
        "",
        "PROMPT: Do you wish to run the CARB drive cycle portion for Permanent DTCs (Tests 9.8-9.22)? (Enter Yes or "
        "No):  y",
        "",
        "RESULTS: **** Test 9.7 PASSED ****",
        "",
    }));
    // The counters' baseline is taken and logged before the drive.
    EXPECT_EQ(TestLines(found, "9.19"), JoinLines({
        {"TEST: **** Test 9.19 (Complete Permanent Code Drive Cycle) ****",
         "INFORMATION: ECU ID:   0x7E8",
         "INFORMATION: INF SIZE: 0x8 28",
         "INFORMATION: OBDCOND   = 120",
         "INFORMATION: IGNCNTR   = 362",  // twelve ignition cycles since the file's 350
         "INFORMATION: CATCOMP1  = 95",
         "INFORMATION: CATCOND1  = 110",
         "INFORMATION: CATCOMP2  = 0",
         "INFORMATION: CATCOND2  = 0",
         "INFORMATION: O2SCOMP1  = 88",
         "INFORMATION: O2SCOND1  = 110",
         "INFORMATION: O2SCOMP2  = 0",
         "INFORMATION: O2SCOND2  = 0",
         "INFORMATION: EGRCOMP   = 0",
         "INFORMATION: EGRCOND   = 0",
         "INFORMATION: AIRCOMP   = 0",
         "INFORMATION: AIRCOND   = 0",
         "INFORMATION: EVAPCOMP  = 60",
         "INFORMATION: EVAPCOND  = 110",
         "INFORMATION: SO2SCOMP1 = 90",
         "INFORMATION: SO2SCOND1 = 110",
         "INFORMATION: SO2SCOMP2 = 0",
         "INFORMATION: SO2SCOND2 = 0",
         "INFORMATION: AFRICOMP1 = 90",  // the fuel system's monitor ran in ten of the cycles
         "INFORMATION: AFRICOND1 = 110",
         "INFORMATION: AFRICOMP2 = 0",
         "INFORMATION: AFRICOND2 = 0",
         "INFORMATION: PFCOMP1   = 0",
         "INFORMATION: PFCOND1   = 0",
         "INFORMATION: PFCOMP2   = 0",
         "INFORMATION: PFCOND2   = 0",
         // The drive on the monitor: the criteria met in order, OBDCOND
         // counted with the run time's, the car still at 30 km/h.
         "INFORMATION: Idle Time = 30;  Speed Time = 0;  Run Time = 53  *IDLE DONE*",
         "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 398  *AT SPEED DONE*",
         "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 600  *OBDCOND DONE*",
         "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 600  *RUN TIME DONE*",
         "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 600  *OBDCOND TEST DONE*",
         "INFORMATION: ECU 7E8  PID $0C  RPM = 1560",
         "INFORMATION: VerifyVehicleState - Expected State: Running, RPM: 1560, Hybrid: No",
         "RESULTS: **** Test 9.19 PASSED ****",
         "",
         "",
         "PROMPT: Stop the vehicle in a safe location and turn the ignition off.",
         " (Press Enter to continue):  y",
         "",},
    }));
}

// The K-line car of a European compliance type: the extra cycle of Test 6.6,
// and no permanent codes (service $0A is a CAN service), so no permanent-code
// drive cycle.
TEST_F(FaultSectionsTest, AKLineCarThroughTheFault) {
    // The compliance type decides two things in this run: as an EOBD type it gets Test 6.6, and
    // the missing service $0A is reported as INFORMATION, where the US type of
    // AUsKLineCarWithoutPermanentCodesWarns gets a WARNING.
    VehicleAnswers answers = DescribedVehicle(2, EOBD_NO_IUMPR, 2005);
    answers.Iso15765Type = 2;
    EXPECT_EQ(AfterSection5("iso14230-car.json", answers), PASS);
    EXPECT_EQ(RunSections(), PASS);
    const Lines found = Found();
    // Three differences from the CAN car: kOutline6_6 stands between sections 6 and 7, the MIL is
    // asked about once because every answer is Yes, and Test 9.7 is followed directly by Test
    // 9.23. Test 9.7 shows as header and verdict alone, since the outline leaves INFORMATION lines
    // out.
    EXPECT_EQ(Outline(found), JoinLines({kOutline6, kOutline6_6, kOutline7, kOutline8, Outline9(1),
                                          {"TEST: **** Test 9.7 (Complete Static Test or Continue to Permanent Code "
                                           "Drive Cycle) ****",
                                           "RESULTS: **** Test 9.7 PASSED ****"},
                                          kOutline9_23}));
    // The outline keeps just the first line of a prompt, so the full instructions are compared
    // here, above all the one to keep the sensor disconnected: the fault has to stay in place for
    // the extra cycle.
    EXPECT_EQ(TestLines(found, "6.6"), (Lines{
        "TEST: **** Test 6.6 (Continue to induce fault - EOBD/IOBD/OBDBr only) ****",
        "",
        "PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU,",
        "and keep sensor disconnected.",
        " (Press Enter to continue):  y",
        "",
        "",
        "PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.",
        "",
        "Let idle for 1 minute or whatever time it takes to set a pending DTC.",
        "",
        "NOTE: Some powertrain control systems have engine controls that can start and",
        "stop the engine without regard to ignition position.",
        " (Press Enter to continue):  y",
        "",
        "RESULTS: **** Test 6.6 PASSED ****",
        "",
    }));
    // No question is put to the operator: with no ECU supporting service $0A there is nothing to
    // choose, and the step passes after saying why the drive cycle is left out.
    EXPECT_EQ(TestLines(found, "9.7"), (Lines{
        "TEST: **** Test 9.7 (Complete Static Test or Continue to Permanent Code Drive Cycle) ****",
        "INFORMATION: Service $0A was not supported by any ECU, therefore",
        "the Permanent Code Drive Cycle was not tested.",
        "",
        "RESULTS: **** Test 9.7 PASSED ****",
        "",
    }));
}

// The waits for a pending code: announced on the screen only, a poll of
// service $07 every half second until a code is there or the operator
// presses a key, the seconds waited counted on a line of their own, then the
// bell.
TEST_F(FaultSectionsTest, ThePendingWaitsPollEveryHalfSecondUntilACodeOrAKey) {
    // A key 2 s into the wait: a poll takes 300 ms, a pause 500 ms.
    const std::string kWaited = "INFORMATION: Time Waited = 0 sec  \rINFORMATION: Time Waited = 1 sec  \r\r" +
                                std::string(34, ' ') + "\rFAILURE: User abort\n\a\n";
    // A poll that finds the code ends the wait at once, so no time is counted on the screen and
    // there is no counter line to blank out. In kWaited the 34 spaces cover exactly the length of
    // "INFORMATION: Time Waited = 1 sec  ".
    const std::string kFound = "INFORMATION: ECU 7E8  DTC P0118 detected\n\a\n";
    // The order of the rows matters: all of them share one vehicle, and once the fault is induced
    // its code stays pending. The rows without a code therefore have to come first.
    const struct {
        int (*wait)();
        const char *announcement;
        bool pending;  // the vehicle reports the code from the start
        // Three polls follow from the times above: they begin at 0, 800 and 1600 ms, each taking
        // 300 ms with a pause of 500 ms after it. The fourth would begin at 2400 ms, but the key
        // has come at 2000 ms.
        int result, polls;
        std::string screen;  // after the announcement
    } kCases[] = {
        {WaitForPendingDTC, "Waiting for pending DTC...(press any key to stop test)", false, FAIL, 3, kWaited},
        {CheckForPendingDTC, "Checking for a pending DTC...(press any key to stop test)", false, FAIL, 3, kWaited},
        {WaitForPendingDTC, "Waiting for pending DTC...(press any key to stop test)", true, PASS, 1, kFound},
        {CheckForPendingDTC, "Checking for a pending DTC...(press any key to stop test)", true, PASS, 1, kFound},
    };
    AfterSection5("compliant-car.json", DescribedVehicle(2, US_OBDII, 2022));
    // The waits are called directly and not through TestSection6, so the test sets the numbers of
    // the step they belong to, Test 6.3.
    gTestSection = 6;
    gTestSubsection = 3;
    // Keeps the second of the two pending rows from inducing the fault again; the vehicle carries
    // it over from the row before.
    bool induced = false;
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.announcement);
        if (c.pending && !induced) {
            DoOnVehicle("fault induce ect-open; wait 20", "");  // found at idle: pending from now on
            induced = true;
        }
        // Placed after the fault is induced and before the wait, so that requests and lines of the
        // previous row do not count towards this one. The screen is cleared for the same reason.
        MarkLog();
        console_.ClearScreen();
        const uint64_t start = clock_.NowUs();
        // The key is timed from now, just before the wait starts. Rows with a code get no key,
        // because their wait ends after the first poll and the key would be left over for the
        // check at the end of the loop.
        if (!c.pending) console_.KeyAt(PlatformTickMs() + 2000, 'x');
        EXPECT_EQ(c.wait(), c.result);
        const Lines logged = Logged();
        // One such line is one poll: a request to the functional address 7DF for service $07. The
        // text has to match the trace exactly, including its trailing blank.
        EXPECT_EQ(std::count(logged.begin(), logged.end(), "NETWORK: REQ MSG:  ISO15765 00 00 07 DF 07 "), c.polls);
        // A lower bound for the pauses between the polls, in microseconds: three polls have two
        // full pauses between them, 2 * 500 * 1000 = 1000000, and a single poll has none, which
        // gives 0.
        EXPECT_GE(clock_.NowUs() - start, (c.polls - 1) * PENDING_POLL_MS * 1000u);
        // The carriage returns are part of the comparison. They show that the counter rewrites one
        // line, is wiped before the failure is printed, and that the bell comes last.
        EXPECT_EQ(console_.Screen(), "INFORMATION: " + std::string(c.announcement) + "\n" + c.screen);
        // Neither the announcement nor the counter may reach the log, where a long wait would
        // otherwise leave a line for each second. The search has to run to the end without a hit.
        EXPECT_EQ(std::find_if(logged.begin(), logged.end(),
                               [](const std::string &l) {
                                   // This piece is common to both announcements, "Waiting for
                                   // pending DTC..." and "Checking for a pending DTC...", so one
                                   // test covers both functions.
                                   return l.find("pending DTC...") != std::string::npos ||
                                          l.find("Time Waited") != std::string::npos;
                               }),
                  logged.end());
        // The wait has to take the key that ends it. A key left in the queue would answer the next
        // prompt in the operator's place.
        EXPECT_EQ(console_.KeysLeft(), 0u);
    }
}

// A wait that no key can end: the operator's input has ended (at once, as
// a key), or nobody is at the keyboard (an unattended run gives up after ten
// minutes).
TEST_F(FaultSectionsTest, AWaitThatNoKeyCanEndEndsByItself) {
    const std::string folder = MakeTempFolder("kavel-rules");
    const std::string rules = folder + "/rules.json";
    // The rule is there to make the file a valid one with a prompt that does not come up. What
    // counts for the wait is that operator rules are loaded, which makes the run an unattended
    // one.
    std::ofstream(rules) << "{\"rules\": [{\"prompt\": \"never asked\", \"answer\": \"\"}]}\n";
    const struct {
        const char *name;
        // The two functions differ in what they do first, and the first two rows show it: with the
        // input already ended, WaitForPendingDTC gives up before any request, while
        // CheckForPendingDTC sends one and pauses before it notices.
        int (*wait)();
        bool inputEnded, unattended;
        // 734 requests in 600 s are one about every 0.82 s: the pause of half a second plus the
        // time the request itself takes. The count is exact because time is virtual, so it changes
        // when the timing of a request or of the pause does.
        int polls;           // service $07 requests
        uint32_t elapsedMs;  // at least
        const char *failure;
    } kCases[] = {
        {"input ended, key tested first", WaitForPendingDTC, true, false, 0, 0, "FAILURE: User abort"},
        {"input ended, poll first", CheckForPendingDTC, true, false, 1, PENDING_POLL_MS, "FAILURE: User abort"},
        {"unattended", WaitForPendingDTC, false, true, 734, PENDING_WAIT_UNATTENDED_MS,
         "FAILURE: No pending DTC after 600 seconds of an unattended run"},
    };
    // No fault is induced in this test, so no row can end by finding a code; the end has to come
    // from the closed input or from the time limit.
    AfterSection5("compliant-car.json", DescribedVehicle(2, US_OBDII, 2022));
    gTestSection = 6;
    gTestSubsection = 3;
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        // Set anew for each row, so the unattended row, which comes last, starts with the input
        // open again and has to reach its time limit.
        gInputClosed = c.inputEnded ? 1 : 0;
        std::string error;
        if (c.unattended) {
            // An ASSERT, since without the rules the wait would have neither a key nor a limit to
            // end it and the test would hang. The message says why the file was refused.
            ASSERT_TRUE(LoadOperatorRules(rules.c_str(), &error)) << error;
        }
        MarkLog();
        const uint64_t start = clock_.NowUs();
        EXPECT_EQ(c.wait(), FAIL);
        // Done before the checks and on every row, so that the rules cannot reach into a later row
        // or test whatever the checks find.
        ClearOperatorRules();
        const Lines logged = Logged();
        EXPECT_EQ(std::count(logged.begin(), logged.end(), "NETWORK: REQ MSG:  ISO15765 00 00 07 DF 07 "), c.polls);
        EXPECT_GE(clock_.NowUs() - start, c.elapsedMs * 1000u);
        // Together with the line above this gives a window of one second. The second row must take
        // at least 500 ms and less than 1500 ms, the unattended one at least 600 s and less than
        // 601 s; a wait that ran one second over its limit would fail.
        EXPECT_LT(clock_.NowUs() - start, (c.elapsedMs + 1000u) * 1000u);
        // Exactly one failure and no warning: the reason tells an operator's abort from a run that
        // nobody attended, and it must not be logged twice.
        EXPECT_EQ(FailuresAndWarnings(logged), Lines{c.failure});
    }
    // A global that would otherwise make the next test's prompts believe that the operator's input
    // had ended.
    gInputClosed = 0;
    // With the error code, remove_all reports a failure instead of throwing, so a folder that
    // cannot be deleted does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// A US car without service $0A: the drive cycle that US rules want is not
// tested, which is worth a WARNING.
TEST_F(FaultSectionsTest, AUsKLineCarWithoutPermanentCodesWarns) {
    VehicleAnswers answers = DescribedVehicle(1, US_OBDII, 2003);
    answers.Iso15765Type = 2;
    EXPECT_EQ(AfterSection5("iso9141-car.json", answers), PASS);
    EXPECT_EQ(RunSections(), PASS);
    const Lines found = Found();
    // No kOutline6_6 here, since a US type has no third cycle. The WARNING does not fail Test 9.7,
    // and its second line, "the Permanent Code Drive Cycle was not tested.", is missing because
    // the outline keeps the first line only.
    EXPECT_EQ(Outline(found),
              JoinLines({kOutline6, kOutline7, kOutline8, Outline9(1),
                         {"TEST: **** Test 9.7 (Complete Static Test or Continue to Permanent Code Drive Cycle) ****",
                          "WARNING: Service $0A was not supported by any ECU, therefore",
                          "RESULTS: **** Test 9.7 PASSED ****"},
                         kOutline9_23}));
}

// The compliance types whose fault may take three driving cycles have Test
// 6.6 and the extra cycle of Test 9.8; the others have neither.
class ThirdCycleTest : public FaultSectionsTest, public ::testing::WithParamInterface<std::pair<int, bool>> {};

// The car is the same for each parameter and only the described compliance type changes, so a
// difference in the steps comes from the type and not from the vehicle.
TEST_P(ThirdCycleTest, OnlyWhereTheFaultMayTakeThreeCycles) {
    const auto [compliance, threeCycles] = GetParam();
    AfterSection5("compliant-car.json", DescribedVehicle(2, compliance, 2022));
    // The result is not asserted, as the test is about which prompts appear. A run that stopped
    // before Test 9.8 is still noticed: its outline would be empty and the size check below would
    // fail.
    RunSections();
    const Lines found = Found();
    // TestLines gives nothing for a step that did not run, so an empty list means that the step
    // was left out altogether, header included.
    EXPECT_EQ(TestLines(found, "6.6").empty(), !threeCycles);
    // Reduces the step to its header, the first line of each prompt, and its verdict, as long as
    // it logs no FAILURE or WARNING.
    const Lines drive = Outline(TestLines(found, "9.8"));
    Lines prompts = {
        "PROMPT: Turn key off and induce a failure that will generate a MIL light.",
        "PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.",
        "PROMPT: Turn ignition OFF (engine OFF) for 30 seconds or longer, as appropriate",
        "PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.",
        "PROMPT: Turn ignition OFF (engine OFF) for 30 seconds or longer, as appropriate",
        "PROMPT: Turn ignition on. DO NOT crank engine.",
    };
    // Position 3 is just after the first "Turn ignition OFF", so the extra start and stop go
    // between the first driving cycle and the one that was second. The list grows from six prompts
    // to eight.
    if (threeCycles)
        prompts.insert(prompts.begin() + 3, {"PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.",
                                             "PROMPT: Turn ignition OFF (engine OFF) for 30 seconds or longer, as "
                                             "appropriate"});
    // The two extra lines are the header and the verdict: 8 lines without the third cycle, 10 with
    // it. It is an ASSERT because the next line steps inside both ends, which an empty outline
    // would not allow.
    ASSERT_EQ(drive.size(), prompts.size() + 2);
    EXPECT_EQ(Lines(drive.begin() + 1, drive.end() - 1), prompts);
    // The extra cycle's own instruction.
    const Lines step = TestLines(found, "9.8");
    // Taken from the full lines, because this sentence stands in the body of a prompt and the
    // outline drops it. The count shows that the extra cycle has its own wording and appears once,
    // and not merely that one more start prompt was logged.
    EXPECT_EQ(std::count(step.begin(), step.end(),
                         "a confirmed DTC. The MIL may or may not illuminate on this driving cycle."),
              threeCycles ? 1 : 0);
}

// Three types are expected without the third cycle and seven with it. A compliance type that is
// added to the program is not covered until it gets a pair here.
INSTANTIATE_TEST_SUITE_P(Compliance, ThirdCycleTest,
                         ::testing::Values(std::pair{US_OBDII, false}, std::pair{HD_OBD, false},
                                           std::pair{CNOBD, false}, std::pair{EOBD_WITH_IUMPR, true},
                                           std::pair{EOBD_NO_IUMPR, true}, std::pair{HD_EOBD, true},
                                           std::pair{IOBD_NO_IUMPR, true}, std::pair{HD_IOBD_NO_IUMPR, true},
                                           std::pair{OBDBR_WITH_IUMPR, true}, std::pair{OBDBR_NO_IUMPR, true}),
                         [](const ::testing::TestParamInfo<std::pair<int, bool>> &info) {
                             // The name holds the numeric value of the compliance type, which is
                             // distinct for each pair as GoogleTest requires of test names.
                             // Renumbering the constants therefore renames the tests.
                             return "ComplianceType" + std::to_string(info.param.first);
                         });

}  // namespace
