// permanent_drive.cc - Tests 9.8 to 9.21: a permanent DTC set, kept through a clear, erased by a drive cycle
#include "log/log.h"
#include "log/user_input.h"
#include "obd/link.h"
#include "passthru/channel.h"
#include "platform/clock.h"
#include "sequences/buffers.h"
#include "sequences/drive_cycle_monitor.h"
#include "sequences/fault_steps.h"
#include "sequences/sections.h"
#include "sequences/step.h"
#include "verify/dtc/dtc.h"
#include "verify/sid09/inf_ipt.h"

namespace {

// Written by step 16 and read by CompleteDrive in step 19, so the value has to outlive the steps
// between them. It sits in the unnamed namespace, which keeps it apart from the variable of the
// same name that section 10 uses for its own drive.
uint32_t gIdleStartTick = 0;  // ms tick at which the engine began to idle in Test 9.16; the drive counts from it

// Step 16 calls this between the instruction to remain at idle and the one to continue idling.
// Moving the call later in the table would leave the idling before it out of the drive's count.
void NoteIdleStart() { gIdleStartTick = PlatformTickMs(); }

// Test 9.19, first: each ECU's in-use counters as the drive's baseline. When
// they cannot be read the operator decides at once whether to go on.
int CaptureDriveBaseline() {
    // The buffers must exist before the baseline is captured, and they stay allocated when this
    // function returns normally, because the drive still needs them. CompleteDrive then releases
    // them.
    AllocateDynamicBuffers();
    int iptSupported = 0;
    // A failed capture does not fail the step directly: FailureToRuleOn puts the message to the
    // operator, and its answer becomes the result. END_SECTION means that the drive will not
    // follow.
    const int result =
        FailureToRuleOn(CaptureIptBaseline(&iptSupported), "Unable to capture Initial OBDCOND and IGNCNT.\n");
    // Only this result releases the buffers here, since CompleteDrive, which otherwise does it, is
    // then not reached. Releasing them on another result would take them away before the drive.
    if (result == END_SECTION) ReleaseDynamicBuffers();
    return result;
}

// A vehicle that is not a plug-in hybrid gives PASS without a request, so this operation can stand
// in the table for every vehicle and adds no failure to Test 9.19.
int CaptureDriveFeocntr() { return gUserInput.PlugInHybrid ? CaptureFeocntr() : PASS; }

// Test 9.19: the drive on the drive-cycle monitor's screen, with the
// tester-present messages stopped; the buffers of the drive are released
// after it.
int CompleteDrive() {
    // A failure to begin is kept in the result but does not skip the drive. The argument is 1
    // here, while section 10 begins its drive with 0.
    int result = BeginDriveCycleMonitor(1);
    // The monitor's outcome can only worsen the result: if beginning gave FAIL and the drive gives
    // PASS, the step still returns FAIL. Whatever the monitor returns other than PASS is reduced
    // to FAIL.
    if (DriveCycleMonitor(gIdleStartTick) != PASS) result = FAIL;
    ReleaseDynamicBuffers();
    // Reached whether the drive passed or failed, so each beginning of the monitor is paired with
    // an end.
    EndDriveCycleMonitor();
    return result;
}

// Runs as the After list of step 19, once the drive is over. The empty last entry closes the list
// and must stay last when actions are added.
const StepAction kThenStopVehicle[] = {
    Instruction("Stop the vehicle in a safe location and turn the ignition off.\n"), Engine(0), {}};

// Shared by two key-offs of step 8, the second of them only for a three-cycle fault. The last
// key-off there has its own text, because it adds that the driving cycle is now complete.
const char *const kKeyOffKeepFailure =
    "Turn ignition OFF (engine OFF) for 30 seconds or longer, as appropriate\n"
    "for the ECU, and keep failure present.\n";

// The order of the steps carries the test. Step 8 asks for two engine starts with the fault
// present, or three when ThreeCycleFault holds. A permanent code is expected from step 9 on,
// through the clear in step 13 and up to the drive, and the expectation is reversed only after the
// restart in step 20. Moving a step across one of these points would check the codes against the
// wrong expectation.
const TestStep kPermanentDriveCycle[] = {
    {.Number = 8,
     .Title = "(Induce Circuit Fault to Set Pending DTC)",
     .Actions = {Instruction(INDUCE_FAULT_INSTRUCTION),
                 Instruction("Start engine or activate propulsion system for Hybrid/PHEV.\n"
                             "\n"
                             "Let idle for one minute or whatever time it takes to set a pending DTC.\n"
                             "\n"
                             STOP_START_NOTE),
                 Instruction(kKeyOffKeepFailure),
                 If(ThreeCycleFault,
                    Instruction("Start engine or activate propulsion system for Hybrid/PHEV.\n"
                                "\n"
                                "Let idle for one minute or whatever time it takes to set\n"
                                "a confirmed DTC. The MIL may or may not illuminate on this driving cycle.\n"
                                "\n"
                                STOP_START_NOTE)),
                 If(ThreeCycleFault, Instruction(kKeyOffKeepFailure)),
                 Instruction("Start engine or activate propulsion system for Hybrid/PHEV.\n"
                             "\n"
                             "Let idle for one minute or whatever time it takes to set\n"
                             "a confirmed DTC and illuminate the MIL.\n"
                             "\n"
                             STOP_START_NOTE),
                 Instruction("Turn ignition OFF (engine OFF) for 30 seconds or longer, as appropriate\n"
                             "for the ECU, and keep failure present.\n"
                             "(This completes the driving cycle and allows permanent code to be set).\n"),
                 Instruction("Turn ignition on. DO NOT crank engine.\n"),
                 Engine(0)},
     .Spacing = 3},
    {.Number = 9, .Title = "(Determine Protocol, Engine Off)", .StateCheck = VerifyVehicleState,
     .Actions = {Determine()}, .After = kThenExpectPermanentDTC},
    {.Number = 10, .Title = "(Verify Stored DTCs (Service $03), Engine Off)", .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyStoredDTCs)}},
    {.Number = 11, .Title = "(Verify Permanent DTCs (Service $0A), Engine Off)", .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyPermanentDTCs)}},
    {.Number = 12,
     .Title = "(Repair Circuit Fault)",
     .Actions = {Instruction("Turn ignition OFF (engine OFF) for 30 seconds or longer, as appropriate\n"
                             "for the ECU."),
                 Instruction("Connect sensor."), Instruction("Turn ignition on.  DO NOT crank engine.\n")}},
    {.Number = 13, .Title = "(Determine Protocol and Clear DTCs (Service $04), Engine Off)",
     .StateCheck = VerifyVehicleState, .Actions = {Determine(), Operation(ClearDTCs)}},
    {.Number = 14, .Title = "(Verify MIL Status, Engine Off)", .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyMILStatus)}},
    // A code clear does not erase a permanent code.
    {.Number = 15, .Title = "(Verify Permanent DTCs (Service $0A), Engine Off)", .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyPermanentDTCs)}},
    {.Number = 16,
     .Title = "(Complete One Driving Cycle With Fault Repaired)",
     .Actions = {Instruction("Start engine or activate propulsion system for Hybrid/PHEV.\n"
                             "\n"
                             "Let idle for one minute or whatever time it takes\n"
                             "to run monitor and detect that there is no malfunction\n"
                             "(Monitor may have already run with engine off).\n"
                             "\n"
                             STOP_START_NOTE),
                 Instruction("Turn ignition OFF (engine OFF) for 30 seconds or longer, as appropriate\n"
                             "for the ECU.\n"
                             "(This completes one driving cycle with no fault).\n"),
                 Instruction("Start engine or activate propulsion system for Hybrid/PHEV.\n"
                             "\n"
                             "REMAIN AT IDLE until directed to start drive cycle\n"),
                 Call(NoteIdleStart),
                 Instruction("Continue to idle until the ECU detects that there is no malfunction.\n"
                             "(This starts the second driving cycle; however, second driving cycle\n"
                             "will not be complete until key is turned off.)\n"
                             "\n"
                             STOP_START_NOTE),
                 Engine(1)},
     .Spacing = 3},
    DetermineWithEngineRunning(17, kThenExpectPermanentDTC),
    {.Number = 18, .Title = "(Verify Permanent DTCs (Service $0A), Engine Running)", .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyPermanentDTCs)}},
    {.Number = 19, .Title = "(Complete Permanent Code Drive Cycle)", .StateCheck = VerifyVehicleState,
     .Actions = {Operation(CaptureDriveBaseline), Operation(CaptureDriveFeocntr), Operation(CompleteDrive)},
     .FailedInformation = "Errors detected during dynamic test.  View Logfile for more details.\n",
     .After = kThenStopVehicle},
    {.Number = 20, .Title = "(Key On)",
     .Actions = {Instruction("Turn ignition on and Start engine or activate propulsion system for Hybrid/PHEV.\n"),
                 Engine(1)},
     .After = kThenExpectNoPermanentDTC},
    DetermineWithEngineRunning(21),
};

}  // namespace

int PermanentCodeDriveCycle() {
    // The count is taken from the array itself, so a step added to the table is run without a
    // change here; steps 8 to 21 give 14.
    return RunTestSection(kPermanentDriveCycle, sizeof kPermanentDriveCycle / sizeof kPermanentDriveCycle[0]);
}
