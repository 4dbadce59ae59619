// section11.cc - dynamic test section 11: the counters since Test 10.10, the manufacturer's drive cycle, the final checks
//
// Section 11 finishes the dynamic test. With the engine running it checks
// that each ECU's in-use performance counters advanced since the baseline of
// Test 10.10 (read back from the vehicle's log, so that a later program run
// can take up the test here) and whether every supported monitor is
// complete (Test 11.1). When something is still outstanding the operator
// drives the manufacturer's drive cycle, watching the I/M readiness monitor
// or leaving kavel to come back another day (Test 11.2: the test then ends
// INCOMPLETE, and "**** Test 11.2 INCOMPLETE" in the log lets the next run
// continue it). With the engine off the section verifies readiness, monitor
// results, codes and the counters once more, clears the codes and checks
// that the clear left the counters alone (Tests 11.3 to 11.12).
#include <cstdint>
#include <cstring>
#include <iterator>

#include "log/log.h"
#include "log/user_input.h"
#include "obd/link.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "passthru/channel.h"
#include "platform/clock.h"
#include "sequences/drive_cycle_monitor.h"
#include "sequences/im_monitor.h"
#include "sequences/ipt_compare.h"
#include "sequences/section11_data.h"
#include "sequences/sections.h"
#include "sequences/step.h"
#include "session/ending.h"
#include "verify/dtc/dtc.h"
#include "verify/dtc/monitor_results.h"
#include "verify/sid01/readiness.h"
#include "verify/sid09/inf_ident.h"
#include "verify/sid09/inf_ipt.h"
#include "verify/sid09/vin_calid_cvn.h"

namespace {

constexpr uint8_t PID_MONITOR_STATUS = 0x01;
constexpr uint8_t INF_EVAP_DISTANCE = 0x14;

// Where Test 10.10's counters stand in the vehicle's log: from its header to
// its verdict.
constexpr const char *TEST_10_10_START = "**** Test 10.10 (";
constexpr const char *TEST_10_10_END = "**** Test 10.10";

int gResumed = 0;                   // the dynamic test continues the vehicle's log (section 10's flag)
uint32_t gEngineStartTick = 0;      // Test 11.1 told the operator to start the engine then; 0: it was running
bool gDriveCycleIncomplete = false;  // Test 11.1 found a monitor incomplete or a counter that has not advanced

bool EngineOff() { return gEngineRunning == 0; }
bool DriveCycleIncomplete() { return gDriveCycleIncomplete; }

// A run that continues the vehicle's log ended section 10 after Test 10.3
// with the engine off (as does one whose vehicle had nothing to drive for
// at Test 10.10): the operator starts it now, and the monitor of Test 11.2
// counts a resumed test's run time from here when the vehicle has no PID $1F.
void EngineStarted() {
    gEngineRunning = 1;
    gEngineStartTick = PlatformTickMs();
}

// Test 11.1 with an ECU that no longer answers: the channel again, on the
// same protocol. False (after its FAILURE) when it cannot be connected.
bool Reconnect() {
    DisconnectProtocol();
    const int connected = ConnectProtocol();
    if (connected != PASS) {
        if (connected == ERRORS) DisconnectProtocol();
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Connect Protocol unsuccessful\n");
        return false;
    }
    StartTesterPresent();
    return true;
}

// Test 11.1: the link, each ECU's monitors (kept in pTest11_Pid01 for the
// comparisons) and its counters against Test 10.10's, read back from the
// log. Sets gDriveCycleIncomplete when a supported monitor is not complete
// or a counter has not advanced yet. END_SECTION when the channel cannot be
// connected again or PID $01 cannot be asked; FAIL after an error that may
// spoil Test 11.2.
int VerifyPerformanceCounters() {
    bool error = false;
    gDriveCycleIncomplete = false;
    if (VerifyLinkActive() != PASS) {
        error = true;
        if (!Reconnect()) return END_SECTION;
    }

    const SidRequest pid01 = {0x01, 1, {PID_MONITOR_STATUS}};
    if (RequestSid(pid01, 0) == FAIL) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $01 PID $01 request unsuccessful\n");
        return END_SECTION;
    }
    for (int i = 0; i < gEcuCount && i < gEcuSlots; i++) {
        if (!IsIdSupported(i, ID_PID, PID_MONITOR_STATUS)) continue;
        uint8_t *kept = pTest11_Pid01 + i * SID_PID01_RECORD_SIZE;
        memcpy(kept, gstResponse[i].Sid01Data.data(), 5);  // PID, A to D
        if (kept[0] != PID_MONITOR_STATUS || !AllMonitorsComplete(kept)) gDriveCycleIncomplete = true;
    }

    if (LogIptData() != PASS) {
        gTestStepFailed = 0;
        error = true;
    }
    if (!ReadIptFromLog(TEST_10_10_START, TEST_10_10_END)) {
        gTestStepFailed = 0;
        error = true;
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Could not find Test 10.10 SID $09 IPT data in log file.\n");
    }

    for (int i = 0; i < gEcuCount && i < gEcuSlots; i++) {
        if (!AnnouncesIpt(i) || GetIptData(i, &pTest11_5_Ipt[i]) != PASS) continue;
        const IptRecord &now = pTest11_5_Ipt[i];
        ImDisplayRecord &shown = pTest11CurrentDisplayData[i];
        shown.Inf = now.Inf;
        shown.Count = now.Count;
        memcpy(shown.Counters, now.Counters, sizeof shown.Counters);
        uint32_t mask = ~0u;
        const int compared = CompareIptCounters(i, &mask, 0);
        if (compared & IPT_NOT_ADVANCED) gDriveCycleIncomplete = true;
        if (compared & IPT_UNSUPPORTED_SET) error = true;
    }
    return error ? FAIL : PASS;
}

// The operator left the drive cycle for another day: the run ends
// interrupted and incomplete, and the log's "**** Test 11.2 INCOMPLETE"
// lets a later run take it up again.
int Interrupted() {
    Log(LOG_TEST_INCOMPLETE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", "");
    gRunIncomplete = 1;
    gOperatorAbort = 1;
    return END_SECTION_QUIETLY | INCOMPLETE;
}

// Test 11.2: nothing to do when Test 11.1 found the drive cycle complete.
// Otherwise (after the instruction) the operator either leaves, or drives
// while the I/M readiness monitor shows how far the monitors and counters
// are; ESC on the monitor leaves too.
int ManufacturerDriveCycle() {
    if (!gDriveCycleIncomplete) return PASS;
    if (Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO,
            "Would you like to use the Kavel software as a monitor to view\n"
            "the status of the I/M Readiness bits?\n"
            "(Enter 'N' to exit the software if you are going to turn the vehicle off\n"
            "or don't need a monitor. You can return to this point, at any time,\n"
            "by re-starting the Kavel software and selecting 'Dynamic Tests'.)\n") != 'Y')
        return Interrupted();

    PausePeriodicMessages(0);
    const int monitor = ImReadinessMonitor(gResumed, gEngineStartTick);
    ResumePeriodicMessages();
    const bool stateFailed = VerifyVehicleState(gEngineRunning, gUserInput.Hybrid) != PASS;
    if (monitor == INCOMPLETE || gRunIncomplete) {
        if (gTestStepFailed || stateFailed) Log(LOG_TEST_FAILED, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER, "%s", "");
        return Interrupted();
    }
    return monitor == FAIL || stateFailed ? FAIL : PASS;
}

// Test 11.4: the determination's failure is the step's; the operator decides
// whether the section goes on.
int Redetermine() {
    if (DetermineProtocol() == PASS) return PASS;
    LogProtocolDeterminationFailure();
    return FAIL;
}

// Tests 11.7 and 11.12: the counters once more, into `records` (one per ECU
// slot), each compared with its messages: in Test 11.7 with Test 10.10's, in
// Test 11.12 with Test 11.7's (after the code clear nothing may have
// changed). FAIL when the counters could not be read or a comparison failed.
int CompareCountersAgain(IptRecord *records) {
    if (LogIptData() != PASS || gTestStepFailed) {
        gTestStepFailed = 0;
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $09 IPT data error\n");
        return FAIL;
    }
    int result = PASS;
    const bool finalStep = gTestSubsection == 12;
    for (int i = 0; i < gEcuCount && i < gEcuSlots; i++) {
        const bool read = GetIptData(i, &records[i]) == PASS;
        // In Test 11.7 only what was read is compared; in Test 11.12 also an
        // ECU whose counters could not be read, which can never pass.
        if (!read && !finalStep) continue;
        uint32_t mask = ~0u;
        if (CompareIptCounters(i, &mask, 1) != 0) result = FAIL;
    }
    return result;
}

// Test 11.7: the counters after the drive cycle, and the evaporative system
// distance that the drive started.
int CountersAfterDriveCycle() {
    int result = CompareCountersAgain(pTest11_5_Ipt);
    if (!IsIdSupported(ANY_ECU, ID_INF, INF_EVAP_DISTANCE)) return result;
    if (RequestInf(INF_EVAP_DISTANCE) == FAIL) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "INF $14 request\n");
        return FAIL;
    }
    for (int i = 0; i < gEcuCount && i < gEcuSlots; i++)
        if (IsIdSupported(i, ID_INF, INF_EVAP_DISTANCE) && VerifyInf14(i) != PASS) result = FAIL;
    return result;
}

// Test 11.12: the counters after the code clear of Test 11.11.
int CountersAfterClear() { return CompareCountersAgain(pTest11_11_Ipt); }

const StepAction kEngineOff[] = {Engine(0), {}};

const TestStep kSection11Steps[] = {
    {.Number = 1,
     .Title = "(Verify performance counters)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Call(ClearIptBankInUse),
                 If(EngineOff, Instruction("Turn ignition to crank position and start engine.\n")),
                 If(EngineOff, Call(EngineStarted)), Operation(VerifyPerformanceCounters)},
     .FailedText = "Errors detected that may cause the next test,\n"
                   "Test 11.2 (Complete Drive Cycle and Clear IM Readiness Bits),\n"
                   "to fail even when the test exits normally.\n"},
    {.Number = 2,
     .Title = "(Manufacture Specific Drive Cycle)",
     .Actions = {If(DriveCycleIncomplete,
                    Instruction("\nDrive the vehicle in the manufacturer-specified manner to complete all the\n"
                                "OBD monitors required to set all the supported I/M Readiness bits to a \"Ready\"\n"
                                "condition. The vehicle may have to \"soak\" with the ignition off (engine off).\n"
                                "Allow vehicle to soak according to the manufacturer-specified conditions in\n"
                                "order to run any engine-off diagnostics and/or prepare the vehicle for any \n"
                                "engine-running diagnostics on the next drive cycle that requires an engine-off\n"
                                "soak period.\n\n",
                                PROMPT_NO_WAIT)),
                 Operation(ManufacturerDriveCycle)}},
    {.Number = 3,
     .Title = "(Turn engine off to allow drive cycle data to be collected without it changing during data "
              "collection process.))",
     .Actions = {Instruction("Pull over to a safe spot and turn the ignition off for at least 30 sec.\n"
                             "Keep tool connected to the J1962 connector.  "),
                 Instruction("Turn key on without cranking or starting engine.\n")},
     .After = kEngineOff},
    {.Number = 4,
     .Title = "(Re-establish communication, ignition on, engine off)",
     .Actions = {Operation(Redetermine)}},
    {.Number = 5,
     .Title = "(Verify Diagnostic Data (Service $01), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyImReadiness)}},
    {.Number = 6,
     .Title = "(Verify Monitor Test Results (Service $06), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyMonitorTestResults)}},
    {.Number = 7,
     .Title = "(Verify Vehicle Information (Sevice $09), Engine Off)",
     .Actions = {Operation(CountersAfterDriveCycle)}},
    {.Number = 8,
     .Title = "(Verify Diagnostic Data (Service $01), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyImReadiness)}},
    {.Number = 9,
     .Title = "(Verify DTCs (Service $03), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyStoredDTCs)}},
    {.Number = 10,
     .Title = "(Verify Pending DTCs (Service $07), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyPendingDTCs)}},
    {.Number = 11,
     .Title = "(Clear DTCs (Service $04), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(ClearDTCs)}},
    {.Number = 12,
     .Title = "(Verify Vehicle Information (Service $09), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(CountersAfterClear)}},
};

}  // namespace

int TestSection11(int resumed) {
    gResumed = resumed;
    gEngineStartTick = 0;
    gDriveCycleIncomplete = false;
    return RunTestSection(kSection11Steps, static_cast<int>(std::size(kSection11Steps)));
}
