// The protocol channel against the simulated device: key bytes, filters, tester present, battery, versions.
#include <string>
#include <vector>

#include "log/user_input.h"
#include "config/config.h"
#include "log/log.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "passthru/channel.h"
#include "passthru/passthru_api.h"
#include "sim/sim_control.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/vehicle_json.h"

namespace {

using Lines = std::vector<std::string>;

class ChannelTest : public EngineSimTest {
  protected:
    // A fresh device with `vehicle`, and the current entry the master-table row `protocolClass`.
    void Vehicle(const std::string &vehicle, int protocolClass) {
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        Answer(answers_);
        UseProtocol(protocolClass);
        MarkLog();
        LoadVehicleJson(vehicle);
    }
    Lines Findings() {
        Lines out;
        for (const std::string &line : Logged())
            if (line.rfind("NETWORK: ", 0) != 0) out.push_back(line);
        return out;
    }
};

// Key bytes of the K-line initialisations. Columns: master-table class; the
// ECU's key bytes; ConnectProtocol's result; the lines it logs.
struct KeyCase {
    int protocolClass;
    const char *keyBytes;
    int result;
    Lines findings;
} const kKeyCases[] = {
    {2, "08 08", PASS, {"INFORMATION: Keyword 1 = $08   Keyword 2 = $08"}},
    {2, "94 94", PASS, {"INFORMATION: Keyword 1 = $94   Keyword 2 = $94"}},
    {2, "08 94", ERRORS, {"INFORMATION: Keyword 1 = $08   Keyword 2 = $94", "INFORMATION: Non-OBD Key Bytes detected"}},
    {2, "94 08", ERRORS, {"INFORMATION: Keyword 1 = $94   Keyword 2 = $08", "INFORMATION: Non-OBD Key Bytes detected"}},
    {2, "00 00", PASS, {}},  // not reported by the device: not checked
    {4, "E9 8F", PASS, {"INFORMATION: Keyword 1 = $E9   Keyword 2 = $8F"}},
    {4, "6B 8F", PASS, {"INFORMATION: Keyword 1 = $6B   Keyword 2 = $8F"}},
    {4, "6D 8F", PASS, {"INFORMATION: Keyword 1 = $6D   Keyword 2 = $8F"}},
    {4, "EF 8F", PASS, {"INFORMATION: Keyword 1 = $EF   Keyword 2 = $8F"}},
    {4, "EF 0F", ERRORS, {"INFORMATION: Keyword 1 = $EF   Keyword 2 = $0F", "INFORMATION: Non-OBD Key Bytes detected"}},
    {4, "00 00", ERRORS, {}},
    {3, "6B 8F", PASS, {"INFORMATION: ECU $10   Keyword 1 = $6B   Keyword 2 = $8F"}},
    {3, "E9 0F", ERRORS, {"INFORMATION: ECU $10   Keyword 1 = $E9   Keyword 2 = $0F", "INFORMATION: Non-OBD Key Bytes detected"}},
};

TEST_F(ChannelTest, OnlyObdKeyBytesAreAccepted) {
    for (const KeyCase &c : kKeyCases) {
        SCOPED_TRACE(testing::Message() << c.protocolClass << " " << c.keyBytes);
        Vehicle(VehicleJson(kProtocolNames[c.protocolClass], {EcuJson("10", c.keyBytes)}), c.protocolClass);
        EXPECT_EQ(ConnectProtocol(), c.result);
        EXPECT_EQ(Findings(), c.findings);
        EXPECT_EQ(gInterRequestDelay, 300u);
        DisconnectProtocol();
    }
}

TEST_F(ChannelTest, Iso9141IsConnectedAgainWithTheKLineOnly) {
    Vehicle(VehicleJson("ISO9141", {EcuJson("10", "08 08")}, "\"device\": {\"k_and_l_line_init\": false}"), 2);
    EXPECT_EQ(ConnectProtocol(), PASS);
    EXPECT_EQ(Findings(), (Lines{"WARNING: PassThru Device unable to connect ISO9141 using K & L Line initialization.  "
                                 "Attempting to connect using K Line Only",
                                 "INFORMATION: Keyword 1 = $08   Keyword 2 = $08"}));
}

TEST_F(ChannelTest, IgnoredEcusGetNoFlowControlFilter) {
    // 11-bit: the ignore list names the response identifier.
    Vehicle(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8"), EcuJson("7E9"), EcuJson("7EA")}), 5);
    // The ignore list as the configuration file leaves it; the operator counts the two others.
    gpECU_Ignore_List = new uint32_t[1]{0x7E9};
    gEcuIgnoreCount = 1;
    gUserInput.ObdEcuCount = 2;
    EXPECT_EQ(ConnectProtocol(), PASS);
    EXPECT_EQ(RequestSid({0x01, 1, {0x05}}, 0), PASS);
    EXPECT_EQ(gResponseCount, 2);
    EXPECT_EQ(GetEcuId(0), 0x7E8u);
    EXPECT_EQ(GetEcuId(1), 0x7EAu);
    DisconnectProtocol();

    // 29-bit: the low byte of each entry is compared with the ECU address.
    Vehicle(VehicleJson("500K ISO15765 29 Bit", {EcuJson("10"), EcuJson("18")}), 6);
    gpECU_Ignore_List = new uint32_t[1]{0x18DAF118};
    gEcuIgnoreCount = 1;
    gUserInput.ObdEcuCount = 1;
    gIso15765_29BitAddresses[0] = 0x10;
    gIso15765_29BitAddresses[1] = 0x18;
    gIso15765_29BitAddressCount = 2;
    EXPECT_EQ(ConnectProtocol(), PASS);
    EXPECT_EQ(RequestSid({0x01, 1, {0x05}}, 0), PASS);
    EXPECT_EQ(gResponseCount, 1);
    EXPECT_EQ(GetEcuId(0), 0x18DAF110u);
}

TEST_F(ChannelTest, TesterPresentDisabledOnIso15765CallsNoDevice) {
    Vehicle(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8")}), 5);
    ASSERT_EQ(ConnectProtocol(), PASS);
    ASSERT_TRUE(SimInjectError(SIM_START_PERIODIC_MSG, 0, ERR_FAILED, SIM_FAIL_ALWAYS));
    ASSERT_TRUE(SimInjectError(SIM_IOCTL, CLEAR_PERIODIC_MSGS, ERR_FAILED, SIM_FAIL_ALWAYS));
    gTesterPresentEnabled = 0;
    EXPECT_EQ(StartTesterPresent(), PASS);
    EXPECT_EQ(StopTesterPresent(1), PASS);
    EXPECT_EQ(Findings(), Lines{});
    // Enabled, the same device errors are reported.
    gTesterPresentEnabled = 1;
    EXPECT_EQ(StartTesterPresent(), FAIL);
    EXPECT_EQ(StopTesterPresent(1), FAIL);
    EXPECT_EQ(StopTesterPresent(0), PASS);  // without the report flag errors are ignored
    const Lines findings = Findings();
    ASSERT_EQ(findings.size(), 4u);
    EXPECT_EQ(findings[0].rfind("J2534 FAILURE:  PassThruStartPeriodicMsg returned 7  PassThruGetLastError=", 0), 0u);
    EXPECT_EQ(findings[1], "INFORMATION: J2534 status 7 is ERR_FAILED");
    EXPECT_EQ(findings[2].rfind("J2534 FAILURE:  PassThruIoctl(CLEAR_PERIODIC_MSGS) returned 7", 0), 0u);
    EXPECT_EQ(findings[3], "INFORMATION: J2534 status 7 is ERR_FAILED");
    SimClearInjectedErrors();
}

TEST_F(ChannelTest, TheTesterPresentMessageIsAPid00Request) {
    // With tester present running, the ECU answers it every 2 s between requests.
    Vehicle(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8")}), 5);
    ASSERT_EQ(ConnectProtocol(), PASS);
    ASSERT_EQ(StartTesterPresent(), PASS);
    clock_.AdvanceMs(4100);
    PASSTHRU_MSG msgs[8];
    uint32_t count = 8;
    gPassThruApi.PassThruReadMsgs(CurrentProtocol().ChannelID, msgs, &count, 0);
    int echoes = 0, answers = 0;
    for (uint32_t i = 0; i < count; i++) {
        const PASSTHRU_MSG &m = msgs[i];
        if (m.DataSize == 6 && m.Data[3] == 0xDF && m.Data[4] == 0x01 && m.Data[5] == 0x00) echoes++;
        if (m.DataSize > 5 && m.Data[3] == 0xE8 && m.Data[4] == 0x41 && m.Data[5] == 0x00) answers++;
    }
    EXPECT_EQ(echoes, 2);
    EXPECT_EQ(answers, 2);
}

// Battery voltage limits. Columns: millivolts; the operator's answer (null:
// none asked); the result; the lines.
struct BatteryCase {
    int mv;
    const char *answer;
    int result;
    Lines findings;
} const kBatteryCases[] = {
    {11000, nullptr, PASS, {"INFORMATION: Battery = 11.000V"}},
    {18000, nullptr, PASS, {"INFORMATION: Battery = 18.000V"}},
    {10999, "yes", PASS,
     {"WARNING: Battery voltage is LOW (10.999V)", "",
      "PROMPT: Do you wish to continue?   (Enter Yes, No, All yes, or Comment):  yes", ""}},
    {18001, "n", FAIL,
     {"WARNING: Battery voltage is HIGH (18.001V)", "",
      "PROMPT: Do you wish to continue?   (Enter Yes, No, All yes, or Comment):  n", ""}},
    // "All yes" answered now is not a Yes to this question.
    {9500, "a", FAIL,
     {"WARNING: Battery voltage is LOW (9.500V)", "",
      "PROMPT: Do you wish to continue?   (Enter Yes, No, All yes, or Comment):  a", ""}},
};

TEST_F(ChannelTest, BatteryVoltageLimits) {
    for (const BatteryCase &c : kBatteryCases) {
        SCOPED_TRACE(c.mv);
        Vehicle(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8")}, "\"battery_mv\": " + std::to_string(c.mv)), 5);
        gAllYes = 0;
        if (c.answer) console_.Answer(c.answer);
        EXPECT_EQ(CheckBatteryVoltage(), c.result);
        EXPECT_EQ(Findings(), c.findings);
        EXPECT_EQ(console_.AnswersLeft(), 0u);
    }
    // Once All yes was answered, the question answers itself.
    gAllYes = 1;
    MarkLog();
    EXPECT_EQ(CheckBatteryVoltage(), PASS);
}

TEST_F(ChannelTest, DeviceErrorsOfTheChecks) {
    Vehicle(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8")}), 5);
    ASSERT_TRUE(SimInjectError(SIM_IOCTL, READ_VBATT, ERR_NOT_SUPPORTED, 1));
    EXPECT_EQ(CheckBatteryVoltage(), PASS);
    ASSERT_TRUE(SimInjectError(SIM_READ_VERSION, 0, ERR_FAILED, 1));
    LogDeviceVersions();
    const Lines findings = Findings();
    ASSERT_EQ(findings.size(), 4u);
    EXPECT_EQ(findings[0], "WARNING: Battery voltage cannot be read - PassThruIoctl(READ_VBATT) returned 1");
    EXPECT_EQ(findings[1].rfind("J2534 FAILURE:  PassThruReadVersion returned 7  PassThruGetLastError=", 0), 0u);
    EXPECT_EQ(findings[2], "INFORMATION: J2534 status 7 is ERR_FAILED");
    EXPECT_EQ(findings[3], "INFORMATION: J2534 Version information not available");
}

TEST_F(ChannelTest, AVanishedDeviceBeforeDeterminationIsLoggedOnly) {
    Vehicle(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8")}), 5);
    ASSERT_EQ(ConnectProtocol(), PASS);
    ASSERT_TRUE(SimInjectError(SIM_IOCTL, CLEAR_MSG_FILTERS, ERR_DEVICE_NOT_CONNECTED, 1));
    console_.ClearScreen();
    EXPECT_EQ(DisconnectProtocol(), FAIL);
    EXPECT_EQ(console_.Screen(), "");
    // The failure and its status by name, in the log only; nothing to check.
    const Lines findings = Findings();
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[1], "INFORMATION: J2534 status 8 is ERR_DEVICE_NOT_CONNECTED");
    EXPECT_EQ(gJ2534FailureCount, 1u);

    // After a determination it is shown too.
    ASSERT_EQ(ConnectProtocol(), PASS);
    gLinkEstablished = 1;
    ASSERT_TRUE(SimInjectError(SIM_IOCTL, CLEAR_MSG_FILTERS, ERR_DEVICE_NOT_CONNECTED, 1));
    EXPECT_EQ(DisconnectProtocol(), FAIL);
    EXPECT_NE(console_.Screen().find("PassThruIoctl(CLEAR_MSG_FILTERS) returned 8"), std::string::npos);
}

// A failed disconnect is logged and the channel is closed all the same: its
// id is dead, and a later disconnect must not ask the device again.
TEST_F(ChannelTest, AFailedDisconnectLeavesTheChannelClosed) {
    Vehicle(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8")}), 5);
    ASSERT_EQ(ConnectProtocol(), PASS);
    ASSERT_TRUE(SimInjectError(SIM_DISCONNECT, 0, ERR_FAILED, SIM_FAIL_ALWAYS));
    EXPECT_EQ(DisconnectProtocol(), FAIL);
    EXPECT_EQ(gChannelOpen, 0);
    EXPECT_EQ(CurrentProtocol().ChannelID, 0u);
    EXPECT_EQ(DisconnectProtocol(), PASS);
    const Lines findings = Findings();
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].rfind("J2534 FAILURE:  PassThruDisconnect returned 7  PassThruGetLastError=", 0), 0u);
    EXPECT_EQ(findings[1], "INFORMATION: J2534 status 7 is ERR_FAILED");
    SimClearInjectedErrors();
}

}  // namespace
