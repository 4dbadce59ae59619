// engine_fixture.cc - the fresh request-engine state of each test
#include "tests/support/engine_fixture.h"

#include <algorithm>

#include "app/user_input.h"
#include "config/config.h"
#include "log/log.h"
#include "obd/decode.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "passthru/channel.h"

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
    gInterRequestDelay = 100;
    gLinkCheckMode = 0;
    gReverseOrderState = {};
    gUnsupportedIdWarningOff = 0;
    gO2SensorLayout = 0;
    ResetPaddingErrorReport();
    gUserInput = {};
    gTesterPresentEnabled = 1;
    gEngineRunning = 0;
}

PASSTHRU_MSG DeviceMsg(uint32_t protocolID, std::initializer_list<uint8_t> bytes, uint32_t rxStatus,
                       uint32_t timestampUs, uint32_t checksumAt) {
    PASSTHRU_MSG msg{};
    msg.ProtocolID = protocolID;
    msg.RxStatus = rxStatus;
    msg.Timestamp = timestampUs;
    std::copy(bytes.begin(), bytes.end(), msg.Data);
    msg.DataSize = static_cast<uint32_t>(bytes.size());
    msg.ExtraDataIndex = checksumAt ? checksumAt : msg.DataSize;
    return msg;
}

EngineTest::EngineTest(int ecus) {
    ResetEngineGlobals();
    gUserInput.VinModelYear = gUserInput.ModelYear = 2010;
    gUserInput.EngineType = GASOLINE;
    gUserInput.PowertrainType = CONV;
    gUserInput.ComplianceType = US_OBDII;
    gUserInput.Iso15765Type = 1;
    gUserInput.VehicleType = LD;
    SetEcuCount(ecus);
    UseProtocol(5);
}

EngineTest::~EngineTest() { ResetEngineGlobals(); }

void EngineTest::SetEcuCount(int ecus) {
    gUserInput.ObdEcuCount = static_cast<uint8_t>(ecus);
    gEcuCount = ecus;
    gEcuSlots = std::min(ecus + 5, MAX_ECU_SLOTS);
    ASSERT_EQ(AllocateEcuStores(), PASS);
}

void EngineTest::UseProtocol(int protocolClass) {
    gProtocolCount = 1;
    gProtocolIndex = 0;
    FillProtocolEntry(gProtocolList[0], protocolClass);
}

std::vector<std::string> Unstamped(const std::vector<std::string> &lines) {
    std::vector<std::string> out;
    for (const std::string &line : lines)
        out.push_back(line.size() > 10 && line[0] == '+' && line.compare(7, 3, "ms ") == 0 ? line.substr(10) : line);
    return out;
}
