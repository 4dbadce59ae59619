// section8.cc - static section 8: the operator repairs the fault and completes one drive cycle, the MIL still on
#include "obd/link.h"
#include "sequences/fault_steps.h"
#include "sequences/sections.h"
#include "sequences/step.h"
#include "verify/dtc/dtc.h"

namespace {

const char *const kIdleUntilMonitorRan =
    "Start engine or activate propulsion system for Hybrid/PHEV.\n"
    "\n"
    "Let idle for whatever time it takes to run the monitor\n"
    "and detect that there is no malfunction.\n"
    "\n"
    "Note: Some powertrain control systems have engine controls that can start and\n"
    "stop the engine without regard to ignition position.\n";

// Test 8.4: one drive cycle after the repair the confirmed code must still
// be stored; when it is not, the operator decides at once whether to go on.
int StoredDTCStays() { return FailureToRuleOn(VerifyStoredDTCs(), "Verify DTC stored data unsuccessful.\n"); }

const TestStep kSection8[] = {
    {.Number = 1,
     .Title = "(Repair Fault and Complete One Drive Cycle, MIL Illuminated)",
     .Actions = {Instruction("Turn key OFF for 30 seconds or longer, as appropriate for the ECU"),
                 Instruction("Reconnect sensor"),
                 Instruction(kIdleUntilMonitorRan),
                 Instruction("Turn key OFF for 30 seconds or longer, as appropriate for the ECU\n"
                             "(this completes one driving cycle)."),
                 Instruction(kIdleUntilMonitorRan),
                 Engine(1)},
     .Spacing = 3},
    DetermineWithEngineRunning(2),
    // The repaired fault leaves no pending code (codes the configuration
    // file ignores after a repair are tolerated).
    {.Number = 3, .Title = "(Verify Pending DTCs (Service $07), Engine Running)", .StateCheck = VerifyVehicleState,
     .Actions = {Call(RingBell), Call(ExpectNoPendingDTC), Operation(VerifyPendingDTCs)}},
    {.Number = 4, .Title = "(Verify Stored DTCs (Service $03), Engine Running)", .StateCheck = VerifyVehicleState,
     .Actions = {Operation(StoredDTCStays), Question("Is MIL light ON?", "MIL light check.\n"),
                 Operation(VerifyMILStatus)}},
    VerifyFreezeFrames(5, kThenExpectPermanentDTC),
    {.Number = 6, .Title = "(Verify Permanent DTCs (Service $0A), Engine Running)", .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyPermanentDTCs)}},
};

}  // namespace

int TestSection8() { return RunTestSection(kSection8, sizeof kSection8 / sizeof kSection8[0]); }
