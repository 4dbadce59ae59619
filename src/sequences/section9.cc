// section9.cc - static section 9: drive cycles until the MIL is off, the permanent-code drive cycle, the final clear
#include "log/log.h"
#include "log/user_input.h"
#include "obd/link.h"
#include "sequences/fault_steps.h"
#include "sequences/sections.h"
#include "sequences/step.h"
#include "verify/dtc/dtc.h"
#include "verify/sid09/vehicle_information.h"

namespace {

bool gPermanentDriveChosen = false;  // Test 9.7: the operator chose the permanent-code drive cycle

// The fault was repaired and the extra drive cycles are done: the MIL must
// be off now, the stored code stays, and no permanent code is expected until
// the permanent-code drive cycle sets one again.
void FaultRepairedCyclesDone() {
    gFaultRepairedCycles = 1;
    ExpectNoPermanentDTC();
}
const StepAction kThenFaultRepairedCyclesDone[] = {Call(FaultRepairedCyclesDone), {}};

// Test 9.7: the ECUs that answered service $0A in Test 9.6, and the
// operator's choice of the permanent-code drive cycle. Always PASS.
int ChoosePermanentDriveCycle() {
    gPermanentDriveChosen = false;
    if (gSid0AEcuCount == 0) {
        Log(IsUsOrHd(gUserInput.ComplianceType) ? LOG_WARNING : LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "Service $0A was not supported by any ECU, therefore\nthe Permanent Code Drive Cycle was not tested.\n\n");
        return PASS;
    }
    for (int i = 0; i < gSid0AEcuCount; i++)
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Service $0A is supported by:  ECU %X\n",
            gSid0AEcuIds[i]);
    if (Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO,
            "Do you wish to run the CARB drive cycle portion for Permanent DTCs (Tests 9.8-9.22)?") == 'Y') {
        gPermanentDriveChosen = true;
    } else {
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "Service $0A was supported but the operator chose not to run\nthe Permanent Code Drive Cycle test.\n\n");
    }
    return PASS;
}

// Tests 9.1 to 9.7: more drive cycles until the MIL is off, the codes then,
// and the choice of the permanent-code drive cycle.
const TestStep kSection9[] = {
    {.Number = 1,
     .Title = "(Complete Two or More Additional Drive Cycles)",
     .Actions = {Instruction("Turn key OFF for 30 seconds or longer, as appropriate for the ECU\n"
                             "(This completes two driving cycles)."),
                 Instruction("Start engine or activate propulsion system for Hybrid/PHEV.\n"
                             "\n"
                             "Let idle for 1 minute or whatever time it takes\n"
                             "to run the monitor and detect that there is no malfunction.\n"
                             "(This starts third driving cycle; however, third driving cycle will not be\n"
                             "completed until key is turned off).\n"
                             "\n"
                             "Note: Some powertrain control systems have engine controls that can start and\n"
                             "stop the engine without regard to ignition position.\n"),
                 Instruction("Turn key OFF for 30 seconds or longer, as appropriate for the ECU\n"
                             "(This completes the current driving cycles with no fault)."),
                 Instruction("Start engine or activate propulsion system for Hybrid/PHEV.\n"
                             "\n"
                             "Let idle for 1 minute or whatever time it takes\n"
                             "to run the monitor and detect that there is no malfunction.\n"
                             "(This starts another driving cycle; however, the driving cycle will not be\n"
                             "completed until key is turned off).\n"
                             "\n"
                             "Note: Some powertrain control systems have engine controls that can start and\n"
                             "stop the engine without regard to ignition position.\n"),
                 UntilYes("The MIL should now be OFF.  If it is, the test will continue to\n"
                          "Test 9.2.\n"
                          "If the MIL is still ON, additional driving cycles may be performed\n"
                          "until MIL is off.\n"
                          "\n"
                          "Is MIL OFF?",
                          2),
                 Engine(1)},
     .Spacing = 3,
     .After = kThenFaultRepairedCyclesDone},
    DetermineWithEngineRunning(2),
    {.Number = 3, .Title = "(Verify Pending DTCs (Service $07), Engine Running)", .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyPendingDTCs)}},
    // The MIL must be off now: VerifyMILStatus fails an illuminated one in this step.
    {.Number = 4, .Title = "(Verify Stored DTCs (Service $03), Engine Running)", .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyStoredDTCs), Operation(VerifyMILStatus)}},
    VerifyFreezeFrames(5),
    {.Number = 6, .Title = "(Verify Permanent DTCs (Service $0A), Engine Running)", .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyPermanentDTCs)}},
    {.Number = 7, .Title = "(Complete Static Test or Continue to Permanent Code Drive Cycle)",
     .Actions = {Operation(ChoosePermanentDriveCycle)}},
};

// After the permanent-code drive cycle: the permanent code is gone, and the
// activity counters have grown since Test 5.17.
const TestStep kTest9_22 = {
    .Number = 22, .Title = "(Verify Permanent DTCs (Service $0A), Engine Running)", .StateCheck = VerifyVehicleState,
    .Actions = {Operation(VerifyPermanentDTCs), Operation(VerifyVehicleInformationCounters)}};

// The last clear, with the engine off: the recent counters must be 0 after it.
const TestStep kTest9_23 = {
    .Number = 23, .Title = "(Clear DTCs (Service $04) with Engine Off)", .StateCheck = VerifyVehicleState,
    .Actions = {Instruction("Turn key OFF for 30 seconds or longer, as appropriate for the ECU.\n"),
                Instruction("Turn key ON with engine OFF. Do not crank engine.\n"), Engine(0), Determine(),
                Operation(ClearDTCs), Operation(VerifyVehicleInformationCounters)}};

}  // namespace

int TestSection9() {
    if (RunTestSection(kSection9, sizeof kSection9 / sizeof kSection9[0]) != PASS) return FAIL;
    if (gPermanentDriveChosen) {
        PermanentCodeDriveCycle();  // whatever its result, the codes are checked and cleared
        if (StepEndsSection(RunTestStep(kTest9_22))) return FAIL;
    }
    if (StepEndsSection(RunTestStep(kTest9_23))) {
        Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER, "Turn key OFF");
        return FAIL;
    }
    return PASS;
}
