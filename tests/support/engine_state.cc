// engine_state.cc - the request engine's globals put back, and the operator's answers given
#include <algorithm>

#include "config/config.h"
#include "log/log.h"
#include "obd/decode.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "passthru/channel.h"
#include "tests/support/sim_binding.h"
#include "verify/sid01/pid_handlers.h"
#include "verify/sid01/support.h"

void ResetEngineGlobals() {
    ReleaseEcuStores();
    ReleaseConfigLists();
    gEcuSlots = gEcuCount = 0;
    gResponseCount = 0;
    gInitialEcuList = {};
    ClearProtocolList();
    gProtocolRotation = 0;
    gLinkEstablished = gDetermining = 0;
    gFirstConnect = 1;
    gIso15765_29BitAddresses = {};
    gIso15765_29BitAddressCount = 0;
    gDeviceID = 0;
    gJ2534Mode2 = 0;
    gChannelOpen = 0;
    gInterRequestDelay = 100;
    gBatteryMillivolts = -1;
    gConnectOutcome = {CONNECT_DONE, nullptr, STATUS_NOERROR};
    gLastJ2534Failure = {"", STATUS_NOERROR};
    gProtocolAttemptCount = 0;
    gLinkCheckMode = 0;
    gReverseOrderState = {};
    gUnsupportedIdWarningOff = 0;
    gO2SensorLayout = 0;
    gAfterDriveCycle = 0;
    std::fill(&gPid4FScaling[0][0], &gPid4FScaling[0][0] + sizeof gPid4FScaling, uint8_t{0});
    std::fill(&gPid50Scaling[0][0], &gPid50Scaling[0][0] + sizeof gPid50Scaling, uint8_t{0});
    ResetPaddingErrorReport();
    gUserInput = {};
    gTesterPresentEnabled = 1;
    gEngineRunning = 0;
}

VehicleAnswers DescribedVehicle(int ecus, int compliance, int year, int engine, int vehicleType, int powertrain) {
    VehicleAnswers a;
    a.Ecus = ecus;
    a.ComplianceType = compliance;
    a.ModelYear = year;
    a.EngineType = engine;
    a.VehicleType = vehicleType;
    a.PowertrainType = powertrain;
    return a;
}

int AnswerVehicleQuestions(const VehicleAnswers &a) {
    gUserInput.VinModelYear = gUserInput.ModelYear = a.ModelYear;
    gUserInput.ObdEcuCount = gUserInput.ReprogEcuCount = static_cast<uint8_t>(a.Ecus);
    gUserInput.EngineType = a.EngineType;
    gUserInput.CompressionIgnition = a.EngineType == DIESEL;
    gUserInput.PowertrainType = a.PowertrainType;
    gUserInput.Hybrid = a.PowertrainType == SS || a.PowertrainType == HEV || a.PowertrainType == PHEV;
    gUserInput.PlugInHybrid = a.PowertrainType == PHEV;
    gUserInput.ComplianceType = a.ComplianceType;
    gUserInput.Iso15765Type = a.Iso15765Type;
    gUserInput.VehicleType = a.VehicleType;
    gTesterPresentEnabled = a.TesterPresent ? 1 : 0;
    gEcuCount = a.Ecus;
    gEcuSlots = std::min(a.Ecus + 5, MAX_ECU_SLOTS);
    const int result = AllocateEcuStores();
    ClearProtocolList();
    ClearReverseOrderState();
    return result;
}
