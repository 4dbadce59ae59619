// section6.cc - static section 6: the operator induces a fault, kavel waits for its pending DTC
#include "log/log.h"
#include "obd/link.h"
#include "obd/request.h"
#include "sequences/fault_steps.h"
#include "sequences/sections.h"
#include "sequences/step.h"
#include "verify/dtc/dtc.h"

namespace {

// Test 6.3 after the wait: the pending code is now expected. One more poll
// keeps the pending codes for the freeze-frame checks; a code that is already
// stored as well is a "type A" fault (confirmed at once), so section 6 must
// find it stored. FAIL when the poll finds no pending code any more.
int KeepPendingDTCs() {
    ExpectPendingDTC();
    if (PollPendingDTC(REQ_ALLOW_NO_RESPONSE) == DTC_NONE) return FAIL;
    SaveDTCList(7);
    if (PollStoredDTC(REQ_ALLOW_NO_RESPONSE) == DTC_PRESENT) {
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "Type A DTC detected, pending without a stored code functionality not tested\n");
        ExpectConfirmedDTC();
    }
    return PASS;
}

// The steps of section 6. Test 6.6 is only for the compliance types whose
// fault may need three driving cycles.
const TestStep kSection6[] = {
    {.Number = 1,
     .Title = "(Induce Fault)",
     .Actions = {Instruction(INDUCE_FAULT_INSTRUCTION),
                 Instruction("Start engine or activate propulsion system for Hybrid/PHEV.\n"
                             "\n"
                             "Let idle.\n"
                             "\n"
                             STOP_START_NOTE),
                 Engine(1)}},
    DetermineWithEngineRunning(2),
    {.Number = 3, .Title = "(Verify Pending DTCs (Service $07), Engine Running)", .StateCheck = VerifyVehicleState,
     .Actions = {Operation(WaitForPendingDTC), Operation(KeepPendingDTCs), Operation(VerifyPendingDTCs)}},
    {.Number = 4, .Title = "(Verify Stored DTCs (Service $03), Engine Running)", .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyStoredDTCs), Operation(VerifyMILStatus)}},
    VerifyFreezeFrames(5),
    {.Number = 6,
     .Title = "(Continue to induce fault - EOBD/IOBD/OBDBr only)",
     .Actions = {Instruction("Turn key OFF for 30 seconds or longer, as appropriate for the ECU,\n"
                             "and keep sensor disconnected.\n"),
                 Instruction("Start engine or activate propulsion system for Hybrid/PHEV.\n"
                             "\n"
                             "Let idle for 1 minute or whatever time it takes to set a pending DTC.\n"
                             "\n"
                             STOP_START_NOTE)},
     .When = ThreeCycleFault},
};

}  // namespace

int TestSection6() { return RunTestSection(kSection6, sizeof kSection6 / sizeof kSection6[0]); }
