// services_test.cc - what one simulated ECU answers, service by service, in each protocol's form
#include "sim/services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/life.h"
#include "sim/sim_test_support.h"
#include "sim/vehicle_file.h"

using Lines = std::vector<std::string>;

namespace {

// One ECU that knows a little of everything.
constexpr const char *kEcu = R"({
  "protocol": "PROTOCOL",
  "ecus": [{
    "id": "10", "key_bytes": "08 08", "delay_ms": 20,
    "pids": {"01": "auto", "05": {"off": 30, "running": 90}, "0C": {"off": 0, "running": 800},
             "0D": 0, "21": 40, "41": "auto", "A6": 1000},
    "monitors": {"MIS": "complete", "FUEL": "complete", "CCM": "complete", "CAT": "complete",
                 "EVAP": "incomplete"},
    "dtcs": {"stored": ["P0301", "P0420", "C0123", "U0155"], "pending": ["P0171"], "permanent": ["P0301"]},
    "freeze_frame": {"dtc": "P0301", "pids": {"05": 85, "0C": 1500}},
    "monitor_tests": [{"mid": "01", "tid": "01", "uasid": "0A", "value": 400, "max": 600},
                      {"mid": "01", "tid": "05", "uasid": "0A", "value": 120, "min": 80}],
    "test_ids": {"01": "00 00 00 00 00"},
    "vin": "1KAVLSM25NC000042",
    "calids": ["CAL1", "CAL2"],
    "cvns": ["01020304"],
    "ipt": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16],
    "ecu_name": "ECM-EngineControl",
    "feocntr": 300,
    "infs": {"16": [5, 100, 5, 100, 60, 6000, 30, 3000], "14": "00 F0"}
  }]
})";

class SimServicesTest : public ::testing::Test {
  protected:
    VirtualClock clock;
    SimEcu *ecu = nullptr;

    void Use(const char *protocol) {
        std::string text = kEcu;
        text.replace(text.find("PROTOCOL"), 8, protocol);
        std::string error;
        ASSERT_TRUE(SimParseVehicle(text, "(test)", &gSimVehicle, &error)) << error;
        SimLifeStart(gSimVehicle, PlatformNowUs());
        ecu = &gSimVehicle.Ecus[0];
    }

    // The ECU's messages (service byte first), each as hex, with the
    // vehicle's life followed up to now as the device does.
    Lines Answer(const char *request) {
        SimLifeAdvance(PlatformNowUs());
        PASSTHRU_MSG m = SimMsg(0, 0, request);
        std::vector<SimAnswer> answers =
            SimEcuAnswers(*ecu, kSimProtocolClasses[ecu->ProtocolClass].Family, m.Data, m.DataSize);
        Lines out;
        for (const SimAnswer &a : answers) out.push_back(SimHex(a.Payload.data(), a.Payload.size()));
        return out;
    }

    void TearDown() override { gSimVehicle = SimVehicle{}; }
};

}  // namespace

TEST_F(SimServicesTest, EachServiceInTheProtocolsForm) {
    const char *CAN = "500K ISO15765 11 Bit";
    const char *KLINE = "ISO9141";
    struct Case {
        const char *Protocol;
        const char *Request;
        Lines Expected;
    };
    const Case kCases[] = {
        // Service $01: several PIDs in one CAN request, unsupported ones left out.
        {CAN, "01 0C 0D 05 0E", {"41 0C 00 00 0D 00 05 46"}},
        {CAN, "01 00 20 40 C0", {"41 00 88 18 00 01 20 80 00 00 01 40 80 00 00 01"}},
        {CAN, "01 0E", {}},                    // nothing supported: silence
        {CAN, "01 01 05 0C 0D 21 41 A6", {}},  // more than six PIDs
        {KLINE, "01 05 0C", {}},               // the K-line takes one PID a request
        {KLINE, "01 05", {"41 05 46"}},
        // PID $01 from monitors and DTCs: MIL on with 4 DTCs, EVAP incomplete.
        {CAN, "01 01", {"41 01 84 07 05 04"}},
        {CAN, "01 41", {"41 41 00 07 05 05"}},
        // Service $02: frame 0 only; PID $02 names the frame's DTC.
        {CAN, "02 00 00", {"42 00 00 48 10 00 00"}},
        {CAN, "02 02 00 05 00 0C 00", {"42 02 00 03 01 05 00 7D 0C 00 17 70"}},
        {CAN, "02 0C 01", {}},
        // Stored DTCs: a count byte on CAN, three a message padded on the K-line.
        {CAN, "03", {"43 04 03 01 04 20 41 23 C1 55"}},
        {KLINE, "03", {"43 03 01 04 20 41 23", "43 C1 55 00 00 00 00"}},
        {KLINE, "07", {"47 01 71 00 00 00 00"}},
        {CAN, "0A", {"4A 01 03 01"}},
        {KLINE, "0A", {"4A 01 03 01"}},
        // Service $06: ISO 15765 records, each with its MID; K-line test id,
        // component id, value, one limit.
        {CAN, "06 00", {"46 00 80 00 00 00"}},
        {CAN, "06 01", {"46 01 01 0A 01 90 00 00 02 58 01 05 0A 00 78 00 50 00 00"}},
        {KLINE, "06 00", {"46 00 00 80 00 00 00"}},
        {KLINE, "06 01", {"46 01 01 01 90 02 58", "46 01 85 00 78 00 50"}},
        // Service $08: the K-line request carries five data bytes.
        {KLINE, "08 01 00 00 00 00 00", {"48 01 00 00 00 00 00"}},
        {CAN, "08 00", {"48 00 80 00 00 00"}},
        // Service $09: CAN with the number of data items, K-line four bytes a message.
        {CAN, "09 02", {"49 02 01 31 4B 41 56 4C 53 4D 32 35 4E 43 30 30 30 30 34 32"}},
        {KLINE,
         "09 02",
         {"49 02 01 00 00 00 31", "49 02 02 4B 41 56 4C", "49 02 03 53 4D 32 35", "49 02 04 4E 43 30 30",
          "49 02 05 30 30 34 32"}},
        {KLINE, "09 01", {"49 01 05"}},
        {KLINE, "09 03", {"49 03 08"}},
        {KLINE, "09 07", {"49 07 08"}},
        {CAN, "09 01", {}},  // the count INFs exist only off CAN
        {CAN, "09 00", {"49 00 55 40 54 00"}},
        {KLINE, "09 00", {"49 00 01 FF C0 54 00"}},
        // FEOCNTR, a number: on the K-line in the first data bytes of its message.
        {CAN, "09 12", {"49 12 01 01 2C"}},
        {KLINE, "09 12", {"49 12 01 01 2C 00 00"}},
        {CAN,
         "09 04",
         {"49 04 02 43 41 4C 31 00 00 00 00 00 00 00 00 00 00 00 00 43 41 4C 32 00 00 00 00 00 00 00 00 00 00 00 00"}},
        {CAN, "09 0A", {"49 0A 01 45 43 4D 00 2D 45 6E 67 69 6E 65 43 6F 6E 74 72 6F 6C 00 00"}},
        {CAN, "09 06 08", {}},  // a data INF comes alone
        // Reserved services are not answered, nor service $05 on CAN.
        {CAN, "0B", {}},
        {CAN, "0F", {}},
        {CAN, "05 00 02", {}},
        {CAN, "00", {}},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.Protocol) + ": " + c.Request);
        Use(c.Protocol);
        EXPECT_EQ(Answer(c.Request), c.Expected);
    }
}

// Service $04 clears what an ECU forgets on a clear; PID $01 then shows the
// non-continuous monitors incomplete, PID $21 and the recent counters are 0.
TEST_F(SimServicesTest, ClearingCodesResetsWhatTheEcuForgets) {
    Use("500K ISO15765 11 Bit");
    clock.AdvanceMs(10000);
    EXPECT_EQ(Answer("04"), (Lines{"44"}));
    EXPECT_EQ(Answer("03"), (Lines{"43 00"}));
    EXPECT_EQ(Answer("07"), (Lines{"47 00"}));
    EXPECT_EQ(Answer("0A"), (Lines{"4A 01 03 01"}));  // permanent DTCs stay
    EXPECT_EQ(Answer("01 01 21"), (Lines{"41 01 00 07 05 05 21 00 00"}));
    EXPECT_EQ(Answer("02 02 00"), (Lines{"42 02 00 00 00"}));
    EXPECT_EQ(Answer("02 00 00"), (Lines{"42 00 00 40 00 00 00"}));
    EXPECT_EQ(Answer("06 01"), (Lines{"46 01 01 0A 00 00 00 00 00 00 01 05 0A 00 00 00 00 00 00"}));
    EXPECT_EQ(Answer("09 14"), (Lines{"49 14 01 FF FF"}));
    EXPECT_EQ(Answer("09 16"), (Lines{"49 16 01 00 00 00 00 00 00 00 64 00 00 00 00 00 00 00 64 00 00 00 00 00 00 17 "
                                      "70 00 00 00 00 00 00 0B B8"}));
}

// Engine run times grow while the engine runs: the lifetime ones from the
// load of the vehicle, the recent ones from the last clear.
TEST_F(SimServicesTest, RunTimeCountersGrowWithTheEngine) {
    Use("500K ISO15765 11 Bit");
    SimLifeEngine(true);
    clock.AdvanceMs(30000);
    EXPECT_EQ(Answer("04"), (Lines{"44"}));
    clock.AdvanceMs(5000);
    SimLifeAdvance(PlatformNowUs());
    SimLifeEngine(false);
    clock.AdvanceMs(60000);  // the engine is off: nothing counts
    // ERT-R = 5 s since the clear, ERT-L = 6000 + 35 s; IERT the same way
    // (the vehicle idled); IGNCNTR-L and FEOCNTR-L counted this ignition cycle.
    EXPECT_EQ(Answer("09 16"), (Lines{"49 16 01 00 00 00 00 00 00 00 65 00 00 00 00 00 00 00 65 00 00 00 05 00 00 17 "
                                      "93 00 00 00 05 00 00 0B DB"}));
    EXPECT_EQ(Answer("01 0C"), (Lines{"41 0C 00 00"}));
}

TEST_F(SimServicesTest, RefusedClearWithTheEngineRunning) {
    Use("500K ISO15765 11 Bit");
    ecu->RefuseClearRunning = true;
    SimLifeEngine(true);
    EXPECT_EQ(Answer("04"), (Lines{"7F 04 22"}));
    EXPECT_EQ(Answer("03"), (Lines{"43 04 03 01 04 20 41 23 C1 55"}));
    SimLifeEngine(false);
    EXPECT_EQ(Answer("04"), (Lines{"44"}));
}

// Overrides come with their timing: pending answers at their interval, the
// answer after it, repeated answers the ECU's delay apart.
TEST_F(SimServicesTest, OverridesCarryTheirTiming) {
    Use("500K ISO15765 11 Bit");
    SimOverride o{};
    o.Request = {0x09, 0x02};
    o.Times = -1;
    o.Pending = 2;
    o.PendingIntervalUs = 300000;
    o.HasDelay = true;
    o.DelayUs = 5000;
    o.Answer = {{0x49, 0x02, 0x01, 0x41}};
    o.Repeat = 2;
    ecu->Overrides.push_back(o);
    PASSTHRU_MSG m = SimMsg(0, 0, "09 02");
    std::vector<SimAnswer> a = SimEcuAnswers(*ecu, SIM_FAMILY_CAN, m.Data, m.DataSize);
    ASSERT_EQ(a.size(), 4u);
    const uint32_t kDelays[] = {5000, 300000, 300000, 20000};
    const char *kPayloads[] = {"7F 09 78", "7F 09 78", "49 02 01 41", "49 02 01 41"};
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_EQ(a[i].DelayUs, kDelays[i]) << i;
        EXPECT_EQ(SimHex(a[i].Payload.data(), a[i].Payload.size()), kPayloads[i]) << i;
    }
}

TEST(SimServices, InfMessageCount) {
    EXPECT_EQ(SimInfMessageCount(SimBytes(17)), 5u);
    EXPECT_EQ(SimInfMessageCount(SimBytes(20)), 5u);
    EXPECT_EQ(SimInfMessageCount(SimBytes(4)), 1u);
    EXPECT_EQ(SimInfMessageCount(SimBytes(0)), 0u);
}
