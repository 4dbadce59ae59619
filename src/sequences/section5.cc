// section5.cc - static test section 5: the fault-free vehicle, engine off and then idling
//
// The MIL bulb check, the protocol with the key on and the engine off, the
// code clear, MIL and permanent codes, services $06, $01 and $08; then with
// the engine idling the protocol again and every legacy service, the reverse
// order, the idle and burst message timing and the reserved services. The
// steps hand each other what they learn through the stores, so their order
// matters: the service $01 steps (5.6, 5.10) save each ECU's PID $01 answer,
// whose monitors the running clear of 5.9, the service $06 rules of 5.14
// and the ignition-type check of 5.17 read; 5.17 keeps the counters and
// totals that Test 9.22 compares with.
#include "obd/link.h"
#include "sequences/sections.h"
#include "sequences/step.h"
#include "verify/dtc/dtc.h"
#include "verify/dtc/freeze_frame.h"
#include "verify/dtc/monitor_results.h"
#include "verify/dtc/service_checks.h"
#include "verify/sid01/diagnostic_data.h"
#include "verify/sid01/support.h"
#include "verify/sid09/vehicle_information.h"

namespace {

// The service $01 data step with every rule (not the log-only form of Test 10.2).
int VerifyAllDiagnosticData() { return VerifyDiagnosticData(0); }

constexpr const char *START_ENGINE =
    "Start engine or activate propulsion system for Hybrid/PHEV.\n\n"
    "Let idle for one (1) minute.\n\n"
    "Note: Some powertrain control systems have engine controls that can start and\n"
    "stop the engine without regard to ignition position.\n";

// The steps in the order they run (TestStep's columns are documented in
// step.h). The engine is off up to 5.7 (the static run starts the section
// with gEngineRunning 0) and running from 5.8 on; every step from 5.2 on
// ends by checking that the engine is in that state.
const TestStep kSection5[] = {
    {.Number = 1,
     .Title = "(MIL bulb check, Engine Off, No DTC set)",
     .Actions = {Operation(MilBulbCheck)}},
    {.Number = 2,
     .Title = "(Determine Protocol, Ignition On, Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Determine()}},
    {.Number = 3,
     .Title = "(Clear DTCs (Service $04), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(ClearDTCs)}},
    {.Number = 4,
     .Title = "(Verify MIL status bit, Verify no Permanent DTCs, Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyMILStatus), Operation(VerifyPermanentDTCs)}},
    {.Number = 5,
     .Title = "(Verify Monitor Test Results (Service $06), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyMonitorTestResults)}},
    {.Number = 6,
     .Title = "(Verify Diagnostic Data (Service $01), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyAllDiagnosticData)}},
    {.Number = 7,
     .Title = "(Verify Control of System, Test or Component (Service $08), Engine Off)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyTidSupport)}},
    {.Number = 8,
     .Title = "(Determine Protocol, Engine Running)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Call(FlushKeyboard), Instruction(START_ENGINE), Engine(1), Determine()}},
    {.Number = 9,
     .Title = "(Clear DTCs (Service $04), Engine Running)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(ClearDTCs)}},
    {.Number = 10,
     .Title = "(Verify Diagnostic Data (Service $01), Engine Running)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyAllDiagnosticData)}},
    {.Number = 11,
     .Title = "(Verify Freeze Frame Data (Service $02), Engine Running)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyFreezeFrameData)}},
    {.Number = 12,
     .Title = "(Verify Stored DTCs (Service $03), Engine Running)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyStoredDTCs), Operation(VerifyMILStatus)}},
    {.Number = 13,
     .Title = "(Verify Oxygen Sensor Monitoring Test Results (Service $05), Engine Running)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyService05)}},
    {.Number = 14,
     .Title = "(Verify Monitor Test Results (Service $06), Engine Running)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyMonitorTestResults)}},
    {.Number = 15,
     .Title = "(Verify Pending DTCs (Service $07), Engine Running)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyPendingDTCs)}},
    {.Number = 16,
     .Title = "(Verify Control of System, Test or Component (Service $08), Engine Running)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyTidSupport)}},
    {.Number = 17,
     .Title = "(Verify Vehicle Information (Service $09), Engine Running)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyVehicleInformation)}},
    {.Number = 18,
     .Title = "(Verify Diagnostic Data (Service $01) in reverse order)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyPidSupportReverseOrder)}},
    {.Number = 19,
     .Title = "(Verify Diagnostic Data (Service $01) idle message timing)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(IdleWait), Operation(VerifyLinkActive)}},
    {.Number = 20,
     .Title = "(Verify Diagnostic Data (Service $01) burst message timing)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyBurstTiming)}},
    {.Number = 21,
     .Title = "(Verify Reserved/Unused Services, Engine Running)",
     .StateCheck = VerifyVehicleState,
     .Actions = {Operation(VerifyReservedServices)}},
};

}  // namespace

int TestSection5() { return RunTestSection(kSection5, static_cast<int>(sizeof kSection5 / sizeof kSection5[0])); }
