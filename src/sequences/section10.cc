// section10.cc - dynamic test section 10: the vehicle's log, the codes cleared, the counters' baseline, the drive cycle
//
// With the engine off the section establishes communication, names the
// vehicle's dynamic log after its VIN (continuing it when an earlier program
// run started it: then section 10 ends after Test 10.3 and section 11 takes
// over), clears the codes and takes each ECU's in-use counters as the
// baseline (Test 10.10). Then the operator starts the engine and drives while
// the drive-cycle monitor watches the general denominator's criteria and
// every ECU's OBD condition counter (Test 10.12).
#include "sequences/sections.h"

#include <cstdint>
#include <iterator>

#include "log/dynamic_log.h"
#include "log/log.h"
#include "log/user_input.h"
#include "obd/link.h"
#include "obd/protocol.h"
#include "obd/store.h"
#include "platform/clock.h"
#include "sequences/drive_cycle_monitor.h"
#include "sequences/step.h"
#include "verify/dtc/dtc.h"
#include "verify/dtc/monitor_results.h"
#include "verify/sid01/diagnostic_data.h"
#include "verify/sid01/pid_handlers.h"
#include "verify/sid01/readiness.h"
#include "verify/sid01/support.h"
#include "verify/sid09/inf_ipt.h"
#include "verify/sid09/vehicle_information.h"
#include "verify/sid09/vin_calid_cvn.h"

namespace {

int gDynamicLogContinued = 0;  // Test 10.3 continued the vehicle's existing log; handed to the caller
uint32_t gIdleStartTick = 0;   // Test 10.10 told the operator to start the engine then; the drive counts from it

constexpr int IPT_REQUIRED_MODEL_YEAR = 2005;  // US and HD vehicles report IPT from here
// The compliance types without in-use performance ratios: their vehicles
// have no counters to drive for.
constexpr uint16_t WITHOUT_IUMPR = ComplianceBit(EOBD_NO_IUMPR) | ComplianceBit(IOBD_NO_IUMPR) |
                                   ComplianceBit(HD_IOBD_NO_IUMPR) | ComplianceBit(OBDBR_NO_IUMPR);

void FirstProtocolOrder() { gProtocolRotation = 0; }
void ClearFaultRepairedCycles() { gFaultRepairedCycles = 0; }
void TakeIdleStartTick() { gIdleStartTick = PlatformTickMs(); }
void MarkAfterDriveCycle() { gAfterDriveCycle = 1; }

int DiagnosticDataLogOnly() { return VerifyDiagnosticData(1); }
int DiagnosticData() { return VerifyDiagnosticData(0); }
int PidSupport() { return VerifyIdSupport(ID_PID, 0); }

// Test 10.3: the vehicle's log, named after the VIN.
int OpenVehicleLog() {
    const bool vinRead = ReadVin() == PASS;
    const int result = OpenDynamicLogFile(vinRead ? gVIN : nullptr, &gDynamicLogContinued);
    if (result == FAIL) return END_SECTION;
    if (result == ALREADY_COMPLETED) return END_SECTION_QUIETLY | ALREADY_COMPLETED;
    return PASS;
}

// Test 10.10: every ECU's counters as the baseline of the drive, and a
// plug-in hybrid's FEOCNTR. END_SECTION after the operator's No, and
// END_SECTION_PASSED for a vehicle that has no counters to drive for.
int CaptureBaseline() {
    int supported = 0;
    bool failed = false;
    if (CaptureIptBaseline(&supported) != PASS || gTestStepFailed) {
        if (Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO_ALL_COMMENT, "Verify IPT Stored Data.\n") == 'N')
            return END_SECTION;
        gTestStepFailed = 0;
        failed = true;
    } else if (!supported && ((ComplianceIn(US_AND_HD) && gUserInput.ModelYear < IPT_REQUIRED_MODEL_YEAR) ||
                              ComplianceIn(WITHOUT_IUMPR))) {
        return END_SECTION_PASSED;
    }
    if (gUserInput.PowertrainType == PHEV && CaptureFeocntr() != PASS) failed = true;
    return failed ? FAIL : PASS;
}

// Test 10.12: the drive on the monitor, then each ECU's counters before and
// after it (to the log file: the monitor's screen stays as it is).
int CompleteDriveCycle() {
    BeginDriveCycleMonitor(0);
    const int result = DriveCycleMonitor(gIdleStartTick);
    for (int i = 0; i < gEcuCount; i++) {
        const uint32_t id = GetEcuId(i);
        const uint8_t inf = IsIdSupported(i, ID_INF, 0x08) ? 0x08 : IsIdSupported(i, ID_INF, 0x0B) ? 0x0B : 0;
        if (!inf) {
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X does not support IPT data\n", id);
            continue;
        }
        const IptRecord *initial = gstEcuSIDData[i].pTest10_10_Ipt, *current = gstEcuSIDData[i].pIpt;
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X supports INF $%X IPT data\n", id, inf);
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "         Initial    Current\n");
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "OBDCOND  %-8d    %-8d\n",
            initial ? initial->Counters[0] : 0, current ? current->Counters[0] : 0);
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "IGNCTR   %-8d    %-8d\n",
            initial ? initial->Counters[1] : 0, current ? current->Counters[1] : 0);
    }
    EndDriveCycleMonitor();
    return result;
}

// Test 10.14: the counters after the drive, and a plug-in hybrid's FEOCNTR.
int CountersAfterDrive() {
    int result = PASS;
    if (LogIptData() != PASS || gTestStepFailed) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $09 IPT (INF $08 or $0B) data error\n");
        result = FAIL;
    }
    if (gUserInput.PowertrainType == PHEV && VerifyFeocntrIncremented() != PASS) result = FAIL;
    return result;
}

const StepAction kAfterDrive[] = {
    Instruction("Stop the vehicle in a safe location without turning the ignition off.\n"),
    Call(MarkAfterDriveCycle),
    {},
};

// Tests 10.1 to 10.3: a run that continues the vehicle's log ends here.
const TestStep kLogSteps[] = {
    {.Number = 1,
     .Title = "(Establish Communication, Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Instruction("Turn key on without cranking or starting engine.\n"), Engine(0),
                 Call(FirstProtocolOrder), Determine()}},
    {.Number = 2,
     .Title = "(Verify Diagnostic Data (Service $01), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(DiagnosticDataLogOnly)}},
    {.Number = 3,
     .Title = "(Verify Vehicle Information (Service $09), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(OpenVehicleLog), Operation(RequestCalids), Operation(RequestCvns)}},
};

// Tests 10.4 to 10.14.
const TestStep kDriveSteps[] = {
    {.Number = 4,
     .Title = "(Request current powertrain diagnostic data (Service $01), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(PidSupport)}},
    {.Number = 5,
     .Title = "(Clear DTCs (Service $04), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(ClearDTCs)}},
    {.Number = 6,
     .Title = "(Verify IM Readiness (Service $01), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Call(ClearFaultRepairedCycles), Operation(VerifyImReadiness)}},
    {.Number = 7,
     .Title = "(Verify Monitor Test Results (Service $06), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyMonitorTestResults)}},
    {.Number = 8,
     .Title = "(Verify Pending DTCs (Service $07), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyPendingDTCs)}},
    {.Number = 9,
     .Title = "(Verify DTCs (Service $03), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyStoredDTCs)}},
    {.Number = 10,
     .Title = "(Verify Vehicle Information (Service $09), Engine Off)",
     .Actions = {Operation(CaptureBaseline), Instruction("Turn ignition off (engine off) for 60 seconds.\n"),
                 Instruction("Turn ignition to crank position and start engine.\n"), Call(TakeIdleStartTick)},
     .Verdict = VERDICT_NO_QUESTION},
    {.Number = 11,
     .Title = "(Establish Communication, Engine Running)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Engine(1), Determine()}},
    {.Number = 12,
     .Title = "(Complete CARB drive cycle)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(CompleteDriveCycle)},
     .FailedInformation = "Errors detected during dynamic test.  View Logfile for more details.\n",
     .After = kAfterDrive},
    {.Number = 13,
     .Title = "(Verify Diagnostic Data (Service $01), Engine Running)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(DiagnosticData)}},
    {.Number = 14,
     .Title = "(Verify Vehicle Information (Service $09), Engine Running)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(CountersAfterDrive)}},
};

}  // namespace

int TestSection10(int *resumed) {
    gDynamicLogContinued = 0;
    *resumed = 0;
    int result = RunTestSection(kLogSteps, static_cast<int>(std::size(kLogSteps)));
    *resumed = gDynamicLogContinued;
    if (result != PASS || gDynamicLogContinued) return result;
    return RunTestSection(kDriveSteps, static_cast<int>(std::size(kDriveSteps)));
}
