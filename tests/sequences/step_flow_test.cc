// step_flow_test.cc - test steps with kavel's own operations against the simulated vehicle, on the virtual clock
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "log/user_input.h"
#include "obd/link.h"
#include "obd/protocol.h"
#include "passthru/passthru_api.h"
#include "platform/clock.h"
#include "sequences/step.h"
#include "sim/sim_control.h"
#include "tests/support/engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// The ticks at which kavel wrote a message to the device.
std::vector<uint32_t> gWriteTicks;
PTWRITEMSGS gDeviceWrite = nullptr;
int32_t J2534_API CountingWrite(uint32_t channel, PASSTHRU_MSG *msgs, uint32_t *count, uint32_t timeout) {
    gWriteTicks.push_back(PlatformTickMs());
    return gDeviceWrite(channel, msgs, count, timeout);
}

class StepFlowTest : public EngineSimTest {
  protected:
    StepFlowTest() {
        gTestSection = 5;
        gWriteTicks.clear();
    }
    ~StepFlowTest() override {
        if (gDeviceWrite) gPassThruApi.PassThruWriteMsgs = gDeviceWrite;
        gDeviceWrite = nullptr;
        gEngineRunning = 0;
    }
    void CountWrites() {
        gDeviceWrite = gPassThruApi.PassThruWriteMsgs;
        gPassThruApi.PassThruWriteMsgs = CountingWrite;
    }
};

const TestStep kIdleTiming = {
    .Number = 19,
    .Title = "(Verify Diagnostic Data (Service $01) idle message timing)",
    .StateCheck = VerifyVehicleState,
    .Actions = {Operation(IdleWait), Operation(VerifyLinkActive)},
};

TEST_F(StepFlowTest, TheIdleWaitSendsNothingForFifteenSecondsThenTheLinkIsChecked) {
    Connect("compliant-car.json", answers_);
    SimSetEngineRunning(true);
    gEngineRunning = 1;
    CountWrites();
    console_.ClearScreen();
    const uint32_t start = PlatformTickMs();
    EXPECT_EQ(RunTestStep(kIdleTiming), STEP_PASSED);

    // Nothing went to the vehicle for 15 s; then the link check and the
    // engine-state check asked one request each.
    ASSERT_EQ(gWriteTicks.size(), 2u);
    EXPECT_GE(gWriteTicks[0] - start, IDLE_WAIT_MS);
    EXPECT_EQ(FindingLines(), (Lines{
        "TEST: **** Test 5.19 (Verify Diagnostic Data (Service $01) idle message timing) ****",
        "INFORMATION: Verify Link Active",
        "INFORMATION: ECU 7E8  Link Active on OBD 500K ISO15765 11 Bit protocol",
        "INFORMATION: ECU 7E9  Link Active on OBD 500K ISO15765 11 Bit protocol",
        "INFORMATION: Link Active",
        "INFORMATION: ECU 7E8  PID $0C  RPM = 720",
        "INFORMATION: VerifyVehicleState - Expected State: Running, RPM: 720, Hybrid: No",
        "RESULTS: **** Test 5.19 PASSED ****",
        "",
    }));
    // The countdown is on the screen only, on one line that each update overwrites.
    std::string countdown;
    for (int left = 15; left >= 1; left--)
        countdown += "INFORMATION: Idle Time Remaining = " + std::to_string(left) + " sec  \r";
    EXPECT_EQ(console_.Screen().substr(0, console_.Screen().find("INFORMATION: Verify Link Active")),
              "TEST: **** Test 5.19 (Verify Diagnostic Data (Service $01) idle message timing) ****\n" + countdown +
                  "\n");
    // In the log the link check's line comes 15 s after the header.
    const Lines log = LogLines();
    const auto link = std::find_if(log.begin(), log.end(), [](const std::string &l) {
        return l.find("INFORMATION: Verify Link Active") != std::string::npos;
    });
    ASSERT_NE(link, log.end());
    EXPECT_EQ(link->substr(0, 10), "+015000ms ");
}

TEST_F(StepFlowTest, AVehicleThatDoesNotAnswerEndsTheSectionAtTheDetermination) {
    Answer(answers_);
    LoadVehicle("compliant-car.json");
    SimSetIgnition(false);  // no ECU answers
    MarkLog();
    const TestStep steps[] = {
        {.Number = 2,
         .Title = "(Determine Protocol, Ignition On, Engine Off)",
         .StateCheck = VerifyVehicleState,
         .Actions = {Determine()}},
        {.Number = 3, .Title = "(never run)", .Actions = {Instruction("Not shown.\n")}},
    };
    EXPECT_EQ(RunTestSection(steps, 2), FAIL);
    const Lines found = FindingLines();
    ASSERT_GE(found.size(), 3u);
    EXPECT_EQ(found.front(), "TEST: **** Test 5.2 (Determine Protocol, Ignition On, Engine Off) ****");
    // The determination's own findings, what it tried on each protocol and
    // what to check, then the end of the section.
    const Lines end = JoinLines({SilentVehicleAccount("12.600V"), {"RESULTS: **** Test 5.2 FAILED ****", ""}});
    ASSERT_GE(found.size(), end.size());
    EXPECT_EQ(Lines(found.end() - static_cast<long>(end.size()), found.end()), end);
    EXPECT_EQ(console_.Screen().find("PROMPT:"), std::string::npos);  // no question
    EXPECT_EQ(console_.Screen().find("VerifyVehicleState"), std::string::npos);
    EXPECT_EQ(console_.Screen().find("Test 5.3"), std::string::npos);
}

}  // namespace
