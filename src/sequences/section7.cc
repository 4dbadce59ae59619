// section7.cc - static section 7: the fault is confirmed, stored with its freeze frame, the MIL on
#include "obd/link.h"
#include "sequences/fault_steps.h"
#include "sequences/sections.h"
#include "sequences/step.h"
#include "verify/dtc/dtc.h"

namespace {

// The stored codes, and with them the pending ones, for the freeze-frame
// checks of sections 7 to 9.
void KeepStoredDTCs() { SaveDTCList(3); }

const TestStep kSection7[] = {
    {.Number = 1,
     .Title = "(Continue to induce fault)",
     .Actions = {Instruction("Turn key OFF for 30 seconds or longer, as appropriate for the ECU,\n"
                             "and keep the failure present.\n"
                             "\n"),
                 Instruction("Start engine or activate propulsion system for Hybrid/PHEV.\n"
                             "\n"
                             "Let idle for 1 minute or whatever time it takes to set\n"
                             "a confirmed DTC and illuminate the MIL.\n"
                             "\n"
                             STOP_START_NOTE),
                 Engine(1)}},
    DetermineWithEngineRunning(2),
    {.Number = 3, .Title = "(Verify Pending DTCs (Service $07), Engine Running)", .StateCheck = VerifyVehicleState,
     .Actions = {Operation(CheckForPendingDTC), Call(ExpectConfirmedDTC), Operation(VerifyPendingDTCs)}},
    {.Number = 4, .Title = "(Verify Stored DTCs (Service $03), Engine Running)", .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyStoredDTCs), Call(KeepStoredDTCs),
                 Question("Is MIL light ON?", "MIL light check (OFF with stored DTC).\n"),
                 Operation(VerifyMILStatus)}},
    VerifyFreezeFrames(5),
};

}  // namespace

int TestSection7() { return RunTestSection(kSection7, sizeof kSection7 / sizeof kSection7[0]); }
