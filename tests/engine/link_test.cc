// The link-active and engine-state checks against the simulated vehicle.
#include <algorithm>
#include <string>
#include <vector>

#include "log/log.h"
#include "obd/decode.h"
#include "obd/link.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "platform/process.h"
#include "session/ending.h"
#include "sim/sim_control.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/vehicle_json.h"

namespace {

using Lines = std::vector<std::string>;

// The program's end, caught: the exit code.
struct Exited {
    int code;
};
// The engine's exit path must not return to its caller, and throwing satisfies that: the exception
// unwinds the engine's frames back to the test, so the process survives and the code can be
// checked.
[[noreturn]] void ThrowExit(int code) { throw Exited{code}; }

// The exit hook is held for exactly the fixture's lifetime. Tests call Connect first, run a check,
// then compare Findings, which covers only what was logged since the last mark.
class LinkTest : public EngineSimTest {
  protected:
    LinkTest() { PlatformSetExitHook(ThrowExit); }
    // The hook is global to the process, so it is cleared here; left in place, an exit in a later
    // test would throw Exited with nothing to catch it.
    ~LinkTest() override { PlatformSetExitHook(nullptr); }

    // `ecus` is the count given as the operator's answer, and it has to be set before the
    // determination runs. A failed ASSERT returns from this helper only, not from the calling
    // test.
    void Connect(const std::string &vehicle, int ecus) {
        answers_.Ecus = ecus;
        Answer(answers_);
        LoadVehicleJson(vehicle);
        ASSERT_EQ(DetermineProtocol(), PASS);
        MarkLog();
    }
    Lines Findings() {
        Lines out;
        // rfind with position 0 matches only at the start of the line, so a finding that mentions
        // NETWORK further on is kept.
        for (const std::string &line : Logged())
            if (line.rfind("NETWORK: ", 0) != 0) out.push_back(line);
        return out;
    }
};

TEST_F(LinkTest, EveryEcuAnswersPid00) {
    Connect(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8"), EcuJson("7E9"), EcuJson("7EA")}), 3);
    EXPECT_EQ(VerifyLinkActive(), PASS);
    EXPECT_EQ(Findings(), (Lines{"INFORMATION: Verify Link Active",
                                 "INFORMATION: ECU 7E8  Link Active on OBD 500K ISO15765 11 Bit protocol",
                                 "INFORMATION: ECU 7E9  Link Active on OBD 500K ISO15765 11 Bit protocol",
                                 "INFORMATION: ECU 7EA  Link Active on OBD 500K ISO15765 11 Bit protocol",
                                 "INFORMATION: Link Active"}));
    EXPECT_EQ(gLinkCheckMode, 0);
}

TEST_F(LinkTest, AMissingEcuFailsTheLinkCheck) {
    Connect(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8"), EcuJson("7E9"), EcuJson("7EA")}), 3);
    // The operator counted four ECUs: the known three still answer.
    gUserInput.ObdEcuCount = 4;
    EXPECT_EQ(VerifyLinkActive(), FAIL);
    const Lines findings = Findings();
    EXPECT_EQ(findings.back(),
              "FAILURE: Incorrect number of responses to SID $01 PID $00 request (3 responses, 4 expected)!");

    // One ECU goes quiet: it shows as not answering.
    gUserInput.ObdEcuCount = 3;
    std::string error;
    // The vehicle is swapped without a new determination. The engine therefore still knows 7E9 and
    // can name it as silent, instead of just finding two ECUs.
    ASSERT_TRUE(LoadSimVehicleJson(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8"), EcuJson("7EA")}), &error));
    MarkLog();
    EXPECT_EQ(VerifyLinkActive(), FAIL);
    EXPECT_EQ(Findings(), (Lines{"INFORMATION: Verify Link Active",
                                 "INFORMATION: ECU 7E8  Link Active on OBD 500K ISO15765 11 Bit protocol",
                                 "INFORMATION: ECU 7E9  No Response!",
                                 "INFORMATION: ECU 7EA  Link Active on OBD 500K ISO15765 11 Bit protocol",
                                 "FAILURE: Incorrect number of responses to SID $01 PID $00 request (2 responses, 3 "
                                 "expected)!"}));
}

// The engine speed against the state the step expects.
struct StateCase {
    const char *name;
    // The two bytes are a big-endian count of quarter revolutions: 0B B8 is 3000, so 750 rpm, and
    // 04 AC is 1196, so 299 rpm.
    const char *rpm;       // PID $0C data bytes, null: no ECU answers
    // The limit depends on this value: when running is expected, 299 rpm counts as off and 300 as
    // running, but when off is expected, 1 rpm already counts as running.
    int expected;          // 0 off, 1 running
    int hybrid;
    const char *answer;    // the operator's answer, null: none asked
    // A mismatch the operator chooses to continue past still gives PASS; a missing answer gives
    // FAIL even after continuing.
    int result;
    Lines findings;
} const kStateCases[] = {
    {"running as expected", "0B B8", 1, 0, nullptr, PASS,
     {"INFORMATION: ECU 7E8  PID $0C  RPM = 750",
      "INFORMATION: VerifyVehicleState - Expected State: Running, RPM: 750, Hybrid: No"}},
    {"a hybrid's engine may be stopped", "00 00", 1, 1, nullptr, PASS,
     {"INFORMATION: ECU 7E8  PID $0C  RPM = 0",
      "INFORMATION: VerifyVehicleState - Expected State: Running, RPM: 0, Hybrid: Yes",
      "INFORMATION: Engine is off, but it should be running."}},
    {"running when it should be off", "00 04", 0, 0, "continue", PASS,
     {"INFORMATION: ECU 7E8  PID $0C  RPM = 1",
      "INFORMATION: VerifyVehicleState - Expected State: Off, RPM: 1, Hybrid: No",
      "USER WARNING: Engine is running, when it should be off.", "",
      "PROMPT: Do you wish to continue?   (Enter Quit or Continue):  continue", ""}},
    {"299 rpm is off", "04 AC", 1, 0, "c", PASS,
     {"INFORMATION: ECU 7E8  PID $0C  RPM = 299",
      "INFORMATION: VerifyVehicleState - Expected State: Running, RPM: 299, Hybrid: No",
      "USER WARNING: Engine is off, when it should be running.", "",
      "PROMPT: Do you wish to continue?   (Enter Quit or Continue):  c", ""}},
    {"300 rpm is running", "04 B0", 1, 0, nullptr, PASS,
     {"INFORMATION: ECU 7E8  PID $0C  RPM = 300",
      "INFORMATION: VerifyVehicleState - Expected State: Running, RPM: 300, Hybrid: No"}},
    {"no answer, continue", nullptr, 1, 0, "C", FAIL,
     {"WARNING: No response to OBD request", "FAILURE: No response to SID $01 PID $0C (RPM) request.", "",
      "PROMPT: Cannot determine engine state.", " (Enter Quit or Continue):  C", ""}},
};

TEST_F(LinkTest, EngineStateAgainstTheStep) {
    for (const StateCase &c : kStateCases) {
        SCOPED_TRACE(c.name);
        // Engine globals and simulator are both renewed for each row, so no ECU data or override
        // carries over from the row before.
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        Connect(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8")}), 1);
        const std::string answer = c.rpm ? "{\"request\": \"01 0C\", \"answer\": [\"41 0C " + std::string(c.rpm) + "\"]}"
                                         : "{\"request\": \"01 0C\", \"silent\": true}";
        std::string error;
        // Loaded only after Connect, so the determination meets an ordinary ECU and the override
        // affects just the engine speed request.
        ASSERT_TRUE(LoadSimVehicleJson(
            VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8", "", "\"overrides\": [" + answer + "]")}), &error));
        // Queued before the call, because the prompt is read inside VerifyVehicleState.
        if (c.answer) console_.Answer(c.answer);
        EXPECT_EQ(VerifyVehicleState(c.expected, c.hybrid), c.result);
        EXPECT_EQ(Findings(), c.findings);
        // An answer left over would mean that the expected prompt never came.
        EXPECT_EQ(console_.AnswersLeft(), 0u);
    }
}

TEST_F(LinkTest, QuitEndsTheRunAsAnOperatorAbort) {
    Connect(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8")}), 1);
    console_.Answer("quit");
    gQuitHandler = AbortRun;  // as the run flow installs it
    // Starts at a value other than the expected 4, so a call that returns without exiting fails
    // the check below.
    int code = -1;
    try {
        VerifyVehicleState(1, 0);  // the engine is off
    } catch (const Exited &e) {
        code = e.code;
    }
    // Placed after the catch so that it runs whether or not the exit was thrown; the handler is
    // global too.
    gQuitHandler = nullptr;
    EXPECT_EQ(code, 4);
    const Lines findings = Findings();
    const auto warning =
        std::find(findings.begin(), findings.end(), "USER WARNING: Engine is off, when it should be running.");
    // Has to stop the test here, since the slice below would otherwise start at end().
    ASSERT_NE(warning, findings.end());
    EXPECT_EQ(Lines(warning, warning + 6),
              (Lines{"USER WARNING: Engine is off, when it should be running.", "",
                     "PROMPT: Do you wish to continue?   (Enter Quit or Continue):  quit", "",
                     "FAILURE: User Aborted :: terminating application", ""}));
}

}  // namespace
