// device_test.cc - the simulated device through its J2534 entry points, on the virtual clock
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "passthru/passthru_api.h"
#include "platform/clock.h"
#include "sim/sim_api.h"
#include "sim/sim_control.h"
#include "sim/sim_test_support.h"
#include "sim/vehicle.h"

using Lines = std::vector<std::string>;

namespace {

// Protocol classes by name, as the tests use them.
constexpr int J1850PWM_CLASS = 0, J1850VPW_CLASS = 1, ISO9141_CLASS = 2, ISO14230_FAST_CLASS = 3, ISO14230_CLASS = 4,
              CAN11_500K = 5, CAN29_500K = 6, CAN29_250K = 8;

// A small CAN car for the timing tests: one ECU at 7E8 with a 10 ms delay.
constexpr const char *kOneEcuCar = R"({
  "protocol": "500K ISO15765 11 Bit",
  "ecus": [{"id": "7E8", "delay_ms": 10, "pids": {"0C": {"off": 0, "running": 800}, "0D": 0},
            "vin": "1KAVLSM25NC000042", "overrides": OVERRIDES}]
})";

std::string OneEcuCar(const char *overrides = "[]") {
    std::string s = kOneEcuCar;
    s.replace(s.find("OVERRIDES"), 9, overrides);
    return s;
}

}  // namespace

class SimDeviceTest : public SimTest {
  protected:
    // Whether some ECU answers service $01 PID $00 on protocol class `cls`,
    // set up as kavel sets it up; a failed initialisation or key bytes
    // that are not OBD's mean no.
    bool Determines(int cls) {
        const SimProtocolClass &c = kSimProtocolClasses[cls];
        std::vector<uint8_t> addresses;
        if (c.Ext29) {
            uint32_t raw = Connect(CAN, CAN_29BIT_ID, c.BaudRate);
            EXPECT_EQ(PassFilter(raw, CAN, CAN_29BIT_ID, "FF FF FF 00", "18 DA F1 00"), STATUS_NOERROR);
            Write(raw, CAN, CAN_29BIT_ID, "18 DB 33 F1 02 01 00 00 00 00 00 00");
            PASSTHRU_MSG m{};
            uint32_t n = 1;
            while (SimPassThruReadMsgs(raw, &m, &n, 500) == STATUS_NOERROR) {
                if (m.DataSize > 5 && m.Data[5] == 0x41) addresses.push_back(m.Data[3]);
                n = 1;
            }
            SimPassThruDisconnect(raw);
            if (addresses.empty()) return false;
        }
        uint32_t flags = c.Ext29 ? uint32_t{CAN_29BIT_ID} : 0u;
        if (c.ProtocolID == ISO9141) flags = ISO9141_K_LINE_ONLY;
        uint32_t ch = Connect(c.ProtocolID, flags, c.BaudRate);
        SetConfig(ch, LOOPBACK, 1);
        uint8_t keys[2] = {0, 0};
        if (c.Init == SIM_INIT_FIVE_BAUD) {
            uint8_t address = 0x33;
            SBYTE_ARRAY in{1, &address}, out{2, keys};
            if (SimPassThruIoctl(ch, FIVE_BAUD_INIT, &in, &out) != STATUS_NOERROR) return false;
        } else if (c.Init == SIM_INIT_FAST) {
            PASSTHRU_MSG in = SimMsg(ISO14230, 0, "C1 33 F1 81"), out{};
            if (SimPassThruIoctl(ch, FAST_INIT, &in, &out) != STATUS_NOERROR) return false;
            keys[0] = out.Data[4];
            keys[1] = out.Data[5];
        }
        bool kwp = keys[1] == 0x8F && (keys[0] == 0xE9 || keys[0] == 0x6B || keys[0] == 0x6D || keys[0] == 0xEF);
        bool iso9141 = keys[0] == keys[1] && (keys[0] == 0x08 || keys[0] == 0x94);
        if (c.ProtocolID == ISO9141 && !iso9141) return false;
        if (c.ProtocolID == ISO14230 && !kwp) return false;
        SimPassThruDisconnect(ch);
        ch = ConnectAsTester(cls, addresses);
        for (const std::string &line : Ask(ch, cls, "01 00"))
            if (line.find(" 41 00 ") != std::string::npos) return true;
        return false;
    }
};

// The in-process entry points go straight into kavel's table, in its
// binding order, with the signatures of the J2534 typedefs.
TEST_F(SimDeviceTest, BindsIntoKavelsTable) {
    const PassThruApi api = {
        SimPassThruConnect,
        SimPassThruDisconnect,
        SimPassThruReadMsgs,
        SimPassThruWriteMsgs,
        SimPassThruStartPeriodicMsg,
        SimPassThruStopPeriodicMsg,
        SimPassThruStartMsgFilter,
        SimPassThruStopMsgFilter,
        SimPassThruSetProgrammingVoltage,
        SimPassThruReadVersion,
        SimPassThruGetLastError,
        SimPassThruIoctl,
        SimPassThruOpen,
        SimPassThruClose,
    };
    LoadSample("compliant-car.json");
    uint32_t id = 0, ch = 0;
    ASSERT_EQ(api.PassThruOpen(nullptr, &id), STATUS_NOERROR);
    EXPECT_EQ(api.PassThruConnect(id, ISO15765, 0, 500000, &ch), STATUS_NOERROR);
    EXPECT_EQ(api.PassThruSetProgrammingVoltage(id, 12, 18000), STATUS_NOERROR);
    EXPECT_EQ(api.PassThruSetProgrammingVoltage(id, 3, 18000), ERR_PIN_INVALID);
    EXPECT_EQ(api.PassThruDisconnect(ch), STATUS_NOERROR);
    EXPECT_EQ(api.PassThruClose(id), STATUS_NOERROR);
}

TEST_F(SimDeviceTest, OpensOnceAndSaysItIsASimulation) {
    LoadSample("compliant-car.json");
    Open();
    EXPECT_EQ(device, 1u);
    uint32_t second;
    EXPECT_EQ(SimPassThruOpen(nullptr, &second), ERR_DEVICE_IN_USE);
    char firmware[80], dll[80], api[80], error[80];
    ASSERT_EQ(SimPassThruReadVersion(device, firmware, dll, api), STATUS_NOERROR);
    EXPECT_STREQ(firmware, "kavel-sim 1.0 SIMULATED VEHICLE");
    EXPECT_STREQ(dll, "kavel-sim 1.0 simulation library");
    EXPECT_STREQ(api, "04.04 (simulated device)");
    uint32_t mv = 0;
    ASSERT_EQ(SimPassThruIoctl(device, READ_VBATT, nullptr, &mv), STATUS_NOERROR);
    EXPECT_EQ(mv, 12600u);
    EXPECT_EQ(SimPassThruClose(device), STATUS_NOERROR);
    EXPECT_EQ(SimPassThruClose(device), ERR_INVALID_DEVICE_ID);
    ASSERT_EQ(SimPassThruGetLastError(error), STATUS_NOERROR);
    EXPECT_STREQ(error, "PassThruClose: device id 1 is not open");
    EXPECT_EQ(SimPassThruReadVersion(device, firmware, dll, api), ERR_INVALID_DEVICE_ID);
    char other[] = "USB2";
    EXPECT_EQ(SimPassThruOpen(other, &device), ERR_DEVICE_NOT_CONNECTED);
    char mode2[] = "J2534-2:";
    EXPECT_EQ(SimPassThruOpen(mode2, &device), STATUS_NOERROR);
}

// Every protocol connects as kavel connects it and answers the functional
// service $01 PID $00 request in its own form: header, bitmaps, checksum or
// CRC behind ExtraDataIndex, start-of-message indications on the K-line,
// the transmit indication and loopback copy first.
TEST_F(SimDeviceTest, EveryProtocolAnswersPid00InItsForm) {
    struct Case {
        const char *File;
        int Class;
        std::vector<uint8_t> Addresses;
        Lines Expected;
    };
    const Case kCases[] = {
        // 11-bit CAN: Tx Done and loopback after one frame (222 us), ECM after 12 ms, TCM after 18.
        {"compliant-car.json",
         CAN11_500K,
         {},
         {"0.222 09 00 00 07 DF", "0.222 01 00 00 07 DF 01 00", "12.222 00 00 00 07 E8 41 00 BE 3F B8 13",
          "18.222 00 00 00 07 E9 41 00 80 08 00 10"}},
        // 29-bit CAN at 250 kbit/s: frames take 524 us; the receive status carries CAN_29BIT_ID.
        {"heavy-duty-diesel.json",
         CAN29_250K,
         {0x00, 0x3D},
         {"0.524 109 18 DB 33 F1", "0.524 101 18 DB 33 F1 01 00", "6.524 100 18 DA F1 00 41 00 98 1A 00 13",
          "7.524 100 18 DA F1 3D 41 00 80 00 00 10"}},
        // ISO 9141: the request waits P3 min (55 ms) after the init, takes 6 bytes with 5 ms
        // between them; the ECU's first byte comes 30 ms after the request's last.
        {"iso9141-car.json",
         ISO9141_CLASS,
         {},
         {"85.772 01 68 6A F1 01 00", "115.772 02", "128.930 00 48 6B 10 41 00 BE 3E B8 10 [C8]"}},
        // ISO 14230: format byte $80 + length; the two ECUs answer one after the other.
        {"iso14230-car.json",
         ISO14230_FAST_CLASS,
         {},
         {"85.772 01 C2 33 F1 01 00", "113.772 02", "126.930 00 86 F1 10 41 00 BE 3E B8 10 [8C]", "161.930 02",
          "175.088 00 86 F1 1A 41 00 80 00 00 10 [62]"}},
        // J1850 VPW: a message's time stamp is the start of its frame.
        {"j1850vpw-car.json",
         J1850VPW_CLASS,
         {},
         {"5.088 01 68 6A F1 01 00", "17.088 00 48 6B 10 41 00 BF BE B9 90 [D0]",
          "45.248 00 48 6B 18 41 00 80 00 00 10 [DC]"}},
        {"j1850pwm-car.json",
         J1850PWM_CLASS,
         {},
         {"1.272 01 61 6A F1 01 00", "11.272 00 41 6B 10 41 00 BE 3E B8 10 [8D]"}},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.File);
        LoadSample(c.File);
        Open();
        uint32_t ch = ConnectAsTester(c.Class, c.Addresses);
        EXPECT_EQ(Ask(ch, c.Class, "01 00"), c.Expected);
        SimPassThruClose(device);
    }
}

// A channel talks to the vehicle only at the vehicle's rate and identifier
// length; otherwise the bus is silent, as it is with a real car.
TEST_F(SimDeviceTest, OtherRatesAndIdentifierLengthsHearNothing) {
    LoadSample("compliant-car.json");
    Open();
    uint32_t ch = Connect(ISO15765, 0, 250000);
    SetConfig(ch, LOOPBACK, 1);
    EXPECT_EQ(FlowControlFilter(ch, ISO15765_FRAME_PAD, "00 00 07 E8", "00 00 07 E0"), STATUS_NOERROR);
    EXPECT_EQ(Ask(ch, 7, "01 00"), (Lines{"0.444 09 00 00 07 DF", "0.444 01 00 00 07 DF 01 00"}));
    ASSERT_EQ(SimPassThruDisconnect(ch), STATUS_NOERROR);
    ch = ConnectAsTester(CAN29_500K, {0xE8});
    EXPECT_EQ(Ask(ch, CAN29_500K, "01 00"), (Lines{"0.262 109 18 DB 33 F1", "0.262 101 18 DB 33 F1 01 00"}));
}

// The transmit indication, the loopback copy, the first-frame indication and
// the complete message carry time stamps of one clock: the first frame comes
// the ECU's delay after the request, the rest after the device's flow
// control and two consecutive frames (gap 0.5 ms, frame 0.222 ms).
TEST_F(SimDeviceTest, EchoAndFirstFrameIndicationShareTheClock) {
    LoadSample("compliant-car.json");
    Open();
    uint32_t ch = ConnectAsTester(CAN11_500K);
    uint64_t t0 = PlatformNowUs();
    Lines got = Ask(ch, CAN11_500K, "09 02");
    EXPECT_EQ(got, (Lines{"0.222 09 00 00 07 DF", "0.222 01 00 00 07 DF 09 02", "12.222 02 00 00 07 E8",
                          "13.888 00 00 00 07 E8 49 02 01 31 4B 41 56 4C 53 4D 32 35 4E 43 30 30 30 30 34 32"}));
    // The reader waited for the quiet time after the last message, no more.
    EXPECT_EQ(PlatformNowUs() - t0, 13888u + 300000u);
}

// Response times are exactly the ECU's delay: kavel's window of 50 ms takes
// the first as on time and the second as late.
TEST_F(SimDeviceTest, ResponseTimeIsTheEcusDelay) {
    struct Case {
        const char *Overrides;
        const char *Answer;
    };
    const Case kCases[] = {
        {R"([{"request": "01 0C", "delay_ms": 50}])", "50.222 00 00 00 07 E8 41 0C 00 00"},  // on time
        {R"([{"request": "01 0C", "delay_ms": 51}])", "51.222 00 00 00 07 E8 41 0C 00 00"},  // late
        {R"([{"request": "01 0C", "delay_ms": 0.5}])", "0.722 00 00 00 07 E8 41 0C 00 00"},  // quick
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.Overrides);
        Load(OneEcuCar(c.Overrides));
        Open();
        uint32_t ch = ConnectAsTester(CAN11_500K);
        Lines got = Ask(ch, CAN11_500K, "01 0C");
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[1], "0.222 01 00 00 07 DF 01 0C");
        EXPECT_EQ(got[2], c.Answer);
        SimPassThruClose(device);
    }
}

// Every bus carries one thing at a time. On CAN the ECUs' frames follow one
// another (0.222 ms each for padded 11-bit frames at 500 kbit/s), the lower
// identifier first when they are ready together, and a segmented answer's
// frames interleave with the others'; on J1850 and the K-line each answer
// waits for the end of the one before, from which the ECU times its own.
TEST_F(SimDeviceTest, EveryBusCarriesOneFrameOrMessageAtATime) {
    struct Case {
        const char *Vehicle;
        int Class;
        const char *Request;
        Lines Expected;
    };
    const Case kCases[] = {
        // Three ECUs ready at 10 ms: received 0.222 ms apart, 7E8 first.
        {R"({"protocol": "500K ISO15765 11 Bit", "ecus": [{"id": "7EA", "delay_ms": 10}, {"id": "7E8", "delay_ms": 10},
             {"id": "7E9", "delay_ms": 10}]})",
         CAN11_500K, "01 00",
         {"0.222 09 00 00 07 DF", "0.222 01 00 00 07 DF 01 00", "10.222 00 00 00 07 E8 41 00 00 00 00 00",
          "10.444 00 00 00 07 E9 41 00 00 00 00 00", "10.666 00 00 00 07 EA 41 00 00 00 00 00"}},
        // Two VINs at once: 7E9's first frame goes between 7E8's flow control
        // and its first consecutive frame.
        {R"({"protocol": "500K ISO15765 11 Bit", "ecus": [{"id": "7E8", "delay_ms": 10, "vin": "1KAVLSM25NC000042"},
             {"id": "7E9", "delay_ms": 10, "vin": "1KAVLSM25NC000043"}]})",
         CAN11_500K, "09 02",
         {"0.222 09 00 00 07 DF", "0.222 01 00 00 07 DF 09 02", "10.222 02 00 00 07 E8", "10.666 02 00 00 07 E9",
          "11.888 00 00 00 07 E8 49 02 01 31 4B 41 56 4C 53 4D 32 35 4E 43 30 30 30 30 34 32",
          "12.332 00 00 00 07 E9 49 02 01 31 4B 41 56 4C 53 4D 32 35 4E 43 30 30 30 30 34 33"}},
        // The second J1850 answer comes 12 ms after the end of the first (10 bytes, 8.160 ms).
        {R"({"protocol": "J1850VPW", "ecus": [{"id": "10", "delay_ms": 12}, {"id": "18", "delay_ms": 12}]})",
         J1850VPW_CLASS, "01 00",
         {"5.088 01 68 6A F1 01 00", "17.088 00 48 6B 10 41 00 00 00 00 00 [F6]",
          "37.248 00 48 6B 18 41 00 00 00 00 00 [24]"}},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.Vehicle);
        Load(c.Vehicle);
        Open();
        uint32_t ch = ConnectAsTester(c.Class);
        EXPECT_EQ(Ask(ch, c.Class, c.Request), c.Expected);
        SimPassThruClose(device);
    }
}

TEST_F(SimDeviceTest, NothingIsReceivedBeforeAFilterLetsItThrough) {
    LoadSample("j1850vpw-car.json");
    Open();
    uint32_t ch = Connect(J1850VPW, 0, 10400);
    SetConfig(ch, LOOPBACK, 1);
    EXPECT_EQ(Ask(ch, J1850VPW_CLASS, "01 00"), (Lines{"5.088 01 68 6A F1 01 00"}));
    // A filter that passes only the TCM's source address.
    EXPECT_EQ(PassFilter(ch, J1850VPW, 0, "00 FF FF", "00 6B 18"), STATUS_NOERROR);
    EXPECT_EQ(Ask(ch, J1850VPW_CLASS, "01 00"),
              (Lines{"5.088 01 68 6A F1 01 00", "45.248 00 48 6B 18 41 00 80 00 00 10 [DC]"}));
    // A block filter wins over a pass filter.
    EXPECT_EQ(PassFilter(ch, J1850VPW, 0, "00 FE 00", "00 6A 00"), STATUS_NOERROR);
    PASSTHRU_MSG mask = SimMsg(J1850VPW, 0, "00 00 FF"), pattern = SimMsg(J1850VPW, 0, "00 00 10");
    uint32_t id;
    ASSERT_EQ(SimPassThruStartMsgFilter(ch, BLOCK_FILTER, &mask, &pattern, nullptr, &id), STATUS_NOERROR);
    EXPECT_EQ(Ask(ch, J1850VPW_CLASS, "01 00"),
              (Lines{"5.088 01 68 6A F1 01 00", "45.248 00 48 6B 18 41 00 80 00 00 10 [DC]"}));
    ASSERT_EQ(SimPassThruIoctl(ch, CLEAR_MSG_FILTERS, nullptr, nullptr), STATUS_NOERROR);
    EXPECT_EQ(Ask(ch, J1850VPW_CLASS, "01 00"), (Lines{"5.088 01 68 6A F1 01 00"}));
}

// The heavy-duty truck has twelve ECUs: the eleventh flow-control filter is
// refused in J2534-1 mode, which makes kavel re-open the device as
// "J2534-2:", where all twelve fit.
TEST_F(SimDeviceTest, FlowControlFilterLimitDependsOnTheMode) {
    LoadSample("heavy-duty-diesel.json");
    const uint8_t kAddresses[] = {0x00, 0x3D, 0x03, 0x0B, 0x0F, 0x17, 0x21, 0x31, 0x47, 0x5A, 0x61, 0xE8};
    for (bool mode2 : {false, true}) {
        SCOPED_TRACE(mode2 ? "J2534-2" : "J2534-1");
        Open(mode2 ? "J2534-2:" : nullptr);
        uint32_t ch =
            Connect(ISO15765, mode2 ? uint32_t{CAN_29BIT_ID} | ISO15765_ADDR_TYPE : uint32_t{CAN_29BIT_ID}, 250000);
        if (mode2) SetConfig(ch, CAN_MIXED_FORMAT, 1);
        int accepted = 0;
        int32_t last = STATUS_NOERROR;
        for (uint8_t a : kAddresses) {
            char pattern[16], flow[16];
            snprintf(pattern, sizeof pattern, "18 DA F1 %02X", a);
            snprintf(flow, sizeof flow, "18 DA %02X F1", a);
            last = FlowControlFilter(ch, uint32_t{ISO15765_FRAME_PAD} | CAN_29BIT_ID, pattern, flow);
            if (last != STATUS_NOERROR) break;
            accepted++;
        }
        EXPECT_EQ(accepted, mode2 ? 12 : 10);
        EXPECT_EQ(last, mode2 ? STATUS_NOERROR : ERR_EXCEEDED_LIMIT);
        // The same identifier twice is refused.
        EXPECT_EQ(FlowControlFilter(ch, uint32_t{ISO15765_FRAME_PAD} | CAN_29BIT_ID, "18 DA F1 00", "18 DA 00 F1"),
                  ERR_NOT_UNIQUE);
        SimPassThruClose(device);
    }
    // A vehicle file (or the control interface) can set the J2534-1 limit.
    SimSetDeviceLimits({3, 240, true, false, SIM_DEVICE_READY, false});
    Open();
    uint32_t ch = Connect(ISO15765, CAN_29BIT_ID, 250000);
    EXPECT_EQ(FlowControlFilter(ch, CAN_29BIT_ID, "18 DA F1 00", "18 DA 00 F1"), STATUS_NOERROR);
    EXPECT_EQ(FlowControlFilter(ch, CAN_29BIT_ID, "18 DA F1 01", "18 DA 01 F1"), STATUS_NOERROR);
    EXPECT_EQ(FlowControlFilter(ch, CAN_29BIT_ID, "18 DA F1 02", "18 DA 02 F1"), STATUS_NOERROR);
    EXPECT_EQ(FlowControlFilter(ch, CAN_29BIT_ID, "18 DA F1 03", "18 DA 03 F1"), ERR_EXCEEDED_LIMIT);
    char error[80];
    SimPassThruGetLastError(error);
    EXPECT_STREQ(error, "PassThruStartMsgFilter: this device takes 3 flow-control filters");
}

// A segmented answer needs the device's flow control on the ECU's own
// identifier; sent elsewhere, only the first-frame indication arrives.
TEST_F(SimDeviceTest, FlowControlToAnotherIdentifierStopsAtTheFirstFrame) {
    LoadSample("compliant-car.json");
    Open();
    uint32_t ch = Connect(ISO15765, 0, 500000);
    SetConfig(ch, LOOPBACK, 1);
    EXPECT_EQ(FlowControlFilter(ch, ISO15765_FRAME_PAD, "00 00 07 E8", "00 00 07 E1"), STATUS_NOERROR);
    EXPECT_EQ(Ask(ch, CAN11_500K, "09 02"),
              (Lines{"0.222 09 00 00 07 DF", "0.222 01 00 00 07 DF 09 02", "12.222 02 00 00 07 E8"}));
}

// The tester-present message goes out one period after it was started and
// every period after; the ECUs answer it like any request.
TEST_F(SimDeviceTest, PeriodicMessageIsSentAndAnsweredEveryPeriod) {
    LoadSample("compliant-car.json");
    Open();
    uint32_t ch = ConnectAsTester(CAN11_500K);
    PASSTHRU_MSG tp = SimMsg(ISO15765, ISO15765_FRAME_PAD, "00 00 07 DF 01 00");
    uint32_t id;
    uint64_t t0 = PlatformNowUs();
    ASSERT_EQ(SimPassThruStartPeriodicMsg(ch, &tp, &id, 2000), STATUS_NOERROR);
    Lines got;
    for (int i = 0; i < 8; i++) {
        PASSTHRU_MSG m{};
        uint32_t n = 1;
        ASSERT_EQ(SimPassThruReadMsgs(ch, &m, &n, 3000), STATUS_NOERROR);
        got.push_back(SimDescribe(m, t0));
    }
    EXPECT_EQ(got, (Lines{"2000.222 09 00 00 07 DF", "2000.222 01 00 00 07 DF 01 00",
                          "2012.222 00 00 00 07 E8 41 00 BE 3F B8 13", "2018.222 00 00 00 07 E9 41 00 80 08 00 10",
                          "4000.222 09 00 00 07 DF", "4000.222 01 00 00 07 DF 01 00",
                          "4012.222 00 00 00 07 E8 41 00 BE 3F B8 13", "4018.222 00 00 00 07 E9 41 00 80 08 00 10"}));
    // Stopped, nothing more comes.
    ASSERT_EQ(SimPassThruIoctl(ch, CLEAR_PERIODIC_MSGS, nullptr, nullptr), STATUS_NOERROR);
    EXPECT_TRUE(ReadAll(ch, t0, 5000).empty());
    EXPECT_EQ(SimPassThruStopPeriodicMsg(ch, id), ERR_INVALID_MSG_ID);
    EXPECT_EQ(SimPassThruStartPeriodicMsg(ch, &tp, &id, 4), ERR_INVALID_TIME_INTERVAL);
}

// A read without messages waits its whole time-out, then reports the empty buffer.
TEST_F(SimDeviceTest, ReadWaitsForItsTimeOutThenReportsEmpty) {
    LoadSample("compliant-car.json");
    Open();
    uint32_t ch = ConnectAsTester(CAN11_500K);
    PASSTHRU_MSG m{};
    uint32_t n = 1;
    uint64_t t0 = PlatformNowUs();
    EXPECT_EQ(SimPassThruReadMsgs(ch, &m, &n, 250), ERR_BUFFER_EMPTY);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(PlatformNowUs() - t0, 250000u);
    n = 1;
    EXPECT_EQ(SimPassThruReadMsgs(ch, &m, &n, 0), ERR_BUFFER_EMPTY);
    EXPECT_EQ(PlatformNowUs() - t0, 250000u);
    // Like many vendors' libraries, on demand: ERR_TIMEOUT after a time-out
    // with nothing read (an immediate read still finds the buffer empty).
    SimDeviceLimits limits = SimGetDeviceLimits();
    limits.EmptyReadTimesOut = true;
    SimSetDeviceLimits(limits);
    n = 1;
    EXPECT_EQ(SimPassThruReadMsgs(ch, &m, &n, 250), ERR_TIMEOUT);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(PlatformNowUs() - t0, 500000u);
    n = 1;
    EXPECT_EQ(SimPassThruReadMsgs(ch, &m, &n, 0), ERR_BUFFER_EMPTY);
}

// Several messages in one read: what is due comes at once; a read that
// gets fewer than it asked for before its time-out says so.
TEST_F(SimDeviceTest, ReadTakesSeveralMessages) {
    LoadSample("compliant-car.json");
    Open();
    uint32_t ch = ConnectAsTester(CAN11_500K);
    uint64_t t0 = Write(ch, ISO15765, ISO15765_FRAME_PAD, "00 00 07 DF 01 00");
    PASSTHRU_MSG m[8] = {};
    uint32_t n = 8;
    EXPECT_EQ(SimPassThruReadMsgs(ch, m, &n, 100), ERR_TIMEOUT);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(SimDescribe(m[3], t0), "18.222 00 00 00 07 E9 41 00 80 08 00 10");
    EXPECT_EQ(PlatformNowUs() - t0, 222u + 100000u);  // the write returns when the request is sent
}

TEST_F(SimDeviceTest, InjectedErrorsFailTheCallAndDescribeThemselves) {
    LoadSample("compliant-car.json");
    Open();
    uint32_t ch = ConnectAsTester(CAN11_500K);
    char error[80];
    // Once.
    ASSERT_TRUE(SimInjectError(SIM_WRITE_MSGS, 0, ERR_FAILED, 1));
    PASSTHRU_MSG m = SimMsg(ISO15765, ISO15765_FRAME_PAD, "00 00 07 DF 01 00");
    uint32_t n = 1;
    EXPECT_EQ(SimPassThruWriteMsgs(ch, &m, &n, 500), ERR_FAILED);
    EXPECT_EQ(n, 0u);
    ASSERT_EQ(SimPassThruGetLastError(error), STATUS_NOERROR);
    EXPECT_STREQ(error, "simulated fault: PassThruWriteMsgs made to return 7");
    n = 1;
    EXPECT_EQ(SimPassThruWriteMsgs(ch, &m, &n, 500), STATUS_NOERROR);
    // Only the ioctl named fails, twice.
    ASSERT_TRUE(SimInjectError(SIM_IOCTL, CLEAR_RX_BUFFER, ERR_DEVICE_NOT_CONNECTED, 2));
    EXPECT_EQ(SimPassThruIoctl(ch, CLEAR_TX_BUFFER, nullptr, nullptr), STATUS_NOERROR);
    EXPECT_EQ(SimPassThruIoctl(ch, CLEAR_RX_BUFFER, nullptr, nullptr), ERR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(SimPassThruIoctl(ch, CLEAR_RX_BUFFER, nullptr, nullptr), ERR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(SimPassThruIoctl(ch, CLEAR_RX_BUFFER, nullptr, nullptr), STATUS_NOERROR);
    // Always, until cleared.
    ASSERT_TRUE(SimInjectError(SIM_READ_VERSION, 0, ERR_NOT_SUPPORTED, SIM_FAIL_ALWAYS));
    char a[80], b[80], c[80];
    for (int i = 0; i < 3; i++) EXPECT_EQ(SimPassThruReadVersion(device, a, b, c), ERR_NOT_SUPPORTED);
    SimClearInjectedErrors();
    EXPECT_EQ(SimPassThruReadVersion(device, a, b, c), STATUS_NOERROR);
    // The open itself.
    ASSERT_TRUE(SimInjectError(SIM_CLOSE, 0, ERR_DEVICE_NOT_CONNECTED, 1));
    EXPECT_EQ(SimPassThruClose(device), ERR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(SimPassThruClose(device), STATUS_NOERROR);
    ASSERT_TRUE(SimInjectError(SIM_OPEN, 0, ERR_DEVICE_NOT_CONNECTED, 1));
    EXPECT_EQ(SimPassThruOpen(nullptr, &device), ERR_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(SimInjectError(SIM_OPEN, 0, ERR_FAILED, 0));
}

// The calls recorded and their ordinals, per entry point and ioctl id, and
// one of them made to fail by its ordinal: the calls before it and after it
// go through.
TEST_F(SimDeviceTest, RecordedCallsAndTheOrdinalThatFails) {
    LoadSample("compliant-car.json");
    SimStartRecording();
    Open();
    uint32_t ch = ConnectAsTester(CAN11_500K);
    const std::vector<SimCall> setUp = SimRecordedCalls();
    ASSERT_GE(setUp.size(), 2u);
    EXPECT_EQ(setUp[0].Entry, SIM_OPEN);
    EXPECT_EQ(setUp[0].Ordinal, 1);
    EXPECT_EQ(setUp[0].ProtocolID, 0u);
    EXPECT_EQ(setUp[1].Entry, SIM_CONNECT);
    EXPECT_EQ(setUp[1].ProtocolID, static_cast<uint32_t>(ISO15765));
    SimStartRecording();  // afresh
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(SimPassThruIoctl(ch, CLEAR_RX_BUFFER, nullptr, nullptr), STATUS_NOERROR);
        EXPECT_EQ(SimPassThruIoctl(ch, CLEAR_TX_BUFFER, nullptr, nullptr), STATUS_NOERROR);
    }
    char error[80];
    EXPECT_EQ(SimPassThruGetLastError(error), STATUS_NOERROR);
    struct {
        SimEntryPoint entry;
        uint32_t ioctl;
        int ordinal;
    } const kExpected[] = {{SIM_IOCTL, CLEAR_RX_BUFFER, 1}, {SIM_IOCTL, CLEAR_TX_BUFFER, 1},
                           {SIM_IOCTL, CLEAR_RX_BUFFER, 2}, {SIM_IOCTL, CLEAR_TX_BUFFER, 2},
                           {SIM_IOCTL, CLEAR_RX_BUFFER, 3}, {SIM_IOCTL, CLEAR_TX_BUFFER, 3},
                           {SIM_GET_LAST_ERROR, 0, 1}};
    const std::vector<SimCall> calls = SimRecordedCalls();
    ASSERT_EQ(calls.size(), std::size(kExpected));
    for (size_t i = 0; i < calls.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].Entry, kExpected[i].entry);
        EXPECT_EQ(calls[i].IoctlId, kExpected[i].ioctl);
        EXPECT_EQ(calls[i].Ordinal, kExpected[i].ordinal);
        EXPECT_EQ(calls[i].ProtocolID, kExpected[i].entry == SIM_IOCTL ? static_cast<uint32_t>(ISO15765) : 0u);
    }
    // The second CLEAR_RX_BUFFER from now fails, once; other ioctls are not counted.
    ASSERT_TRUE(SimInjectErrorAt(SIM_IOCTL, CLEAR_RX_BUFFER, ERR_FAILED, 2));
    const int32_t kWanted[] = {STATUS_NOERROR, ERR_FAILED, STATUS_NOERROR};
    for (int32_t wanted : kWanted) {
        EXPECT_EQ(SimPassThruIoctl(ch, CLEAR_TX_BUFFER, nullptr, nullptr), STATUS_NOERROR);
        EXPECT_EQ(SimPassThruIoctl(ch, CLEAR_RX_BUFFER, nullptr, nullptr), wanted);
    }
    ASSERT_EQ(SimPassThruGetLastError(error), STATUS_NOERROR);
    EXPECT_STREQ(error, "simulated fault: PassThruIoctl made to return 7");
    EXPECT_FALSE(SimInjectErrorAt(SIM_IOCTL, CLEAR_RX_BUFFER, ERR_FAILED, 0));
    // A reset stops the recording.
    SimReset();
    EXPECT_TRUE(SimRecordedCalls().empty());
    uint32_t device2 = 0;
    EXPECT_EQ(SimPassThruOpen(nullptr, &device2), STATUS_NOERROR);
    EXPECT_TRUE(SimRecordedCalls().empty());
}

// An interface that is not plugged in fails every call but the library's
// own PassThruGetLastError; one that another program holds cannot be
// opened. A library may give no error text at all.
TEST_F(SimDeviceTest, AnInterfaceUnpluggedOrInUse) {
    SimDeviceLimits limits = SimGetDeviceLimits();
    limits.Presence = SIM_DEVICE_IN_USE;
    SimSetDeviceLimits(limits);
    uint32_t id = 0;
    EXPECT_EQ(SimPassThruOpen(nullptr, &id), ERR_DEVICE_IN_USE);
    char error[80];
    EXPECT_EQ(SimPassThruGetLastError(error), STATUS_NOERROR);
    EXPECT_STREQ(error, "PassThruOpen: the interface is in use by another program");

    limits.Presence = SIM_DEVICE_READY;
    SimSetDeviceLimits(limits);
    Open();
    limits.Presence = SIM_DEVICE_UNPLUGGED;  // pulled out while open
    SimSetDeviceLimits(limits);
    char a[80], b[80], c[80];
    EXPECT_EQ(SimPassThruReadVersion(device, a, b, c), ERR_DEVICE_NOT_CONNECTED);
    uint32_t channel = 0;
    EXPECT_EQ(SimPassThruConnect(device, ISO15765, 0, 500000, &channel), ERR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(SimPassThruGetLastError(error), STATUS_NOERROR);
    EXPECT_STREQ(error, "PassThruConnect: the interface is not plugged in");
    limits.EmptyLastError = true;
    SimSetDeviceLimits(limits);
    EXPECT_EQ(SimPassThruClose(device), ERR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(SimPassThruGetLastError(error), STATUS_NOERROR);
    EXPECT_STREQ(error, "");
    SimReset();  // plugged in again, errors described
    EXPECT_EQ(SimGetDeviceLimits().Presence, SIM_DEVICE_READY);
    EXPECT_FALSE(SimGetDeviceLimits().EmptyLastError);
}

// The operator's state: ignition off silences every ECU; a running engine
// changes the values that follow it, and the battery voltage.
TEST_F(SimDeviceTest, IgnitionAndEngineChangeWhatTheVehicleSays) {
    LoadSample("compliant-car.json");
    Open();
    uint32_t ch = ConnectAsTester(CAN11_500K);
    EXPECT_EQ(Ask(ch, CAN11_500K, "01 0C").back(), "12.222 00 00 00 07 E8 41 0C 00 00");
    SimSetEngineRunning(true);
    EXPECT_TRUE(SimIgnitionOn());
    EXPECT_EQ(Ask(ch, CAN11_500K, "01 0C").back(), "12.222 00 00 00 07 E8 41 0C 0B 40");  // 720 rpm
    uint32_t mv = 0;
    ASSERT_EQ(SimPassThruIoctl(device, READ_VBATT, nullptr, &mv), STATUS_NOERROR);
    EXPECT_EQ(mv, 14200u);
    SimSetIgnition(false);
    EXPECT_FALSE(SimEngineRunning());
    EXPECT_EQ(Ask(ch, CAN11_500K, "01 0C"), (Lines{"0.222 09 00 00 07 DF", "0.222 01 00 00 07 DF 01 0C"}));
    SimSetIgnition(true);
    EXPECT_EQ(Ask(ch, CAN11_500K, "01 0C").back(), "12.222 00 00 00 07 E8 41 0C 00 00");
}

// Run time since engine start follows the clock.
TEST_F(SimDeviceTest, RunTimeCountsWhileTheEngineRuns) {
    LoadSample("compliant-car.json");
    Open();
    uint32_t ch = ConnectAsTester(CAN11_500K);
    EXPECT_EQ(Ask(ch, CAN11_500K, "01 1F").back(), "12.222 00 00 00 07 E8 41 1F 00 00");
    SimSetEngineRunning(true);
    clock.AdvanceMs(95000);
    EXPECT_EQ(Ask(ch, CAN11_500K, "01 1F").back(), "12.222 00 00 00 07 E8 41 1F 00 5F");
}

// ISO 9141: the five-baud initialisation takes its 2 s and more and returns
// the ECU's key bytes; silence longer than P3 max ends the session.
TEST_F(SimDeviceTest, Iso9141InitialisationAndSession) {
    LoadSample("iso9141-car.json");
    Open();
    uint32_t ch = Connect(ISO9141, 0, 10400);
    SetConfig(ch, LOOPBACK, 1);
    EXPECT_EQ(PassFilter(ch, ISO9141, 0, "00 FE 00", "00 6A 00"), STATUS_NOERROR);
    // Without initialisation the ECU does not talk.
    EXPECT_EQ(Ask(ch, ISO9141_CLASS, "01 00"), (Lines{"30.772 01 68 6A F1 01 00"}));
    SetConfig(ch, W4, 40);
    uint8_t address = 0x33, keys[2] = {0, 0};
    SBYTE_ARRAY in{1, &address}, out{2, keys};
    uint64_t t0 = PlatformNowUs();
    ASSERT_EQ(SimPassThruIoctl(ch, FIVE_BAUD_INIT, &in, &out), STATUS_NOERROR);
    EXPECT_EQ(SimHex(keys, 2), "08 08");
    EXPECT_EQ(out.NumOfBytes, 2u);
    // 2000 ms address, W1 60, W2 10, W3 5, tester W4 40, ECU W4 30, five bytes of 0.962 ms.
    EXPECT_EQ(PlatformNowUs() - t0, 2000000u + 60000 + 10000 + 5000 + 40000 + 30000 + 5 * 962);
    EXPECT_EQ(Ask(ch, ISO9141_CLASS, "01 0D").back(), "124.544 00 48 6B 10 41 0D 00 [11]");
    clock.AdvanceMs(6000);
    EXPECT_EQ(Ask(ch, ISO9141_CLASS, "01 0D"), (Lines{"30.772 01 68 6A F1 01 0D"}));
    // An address nobody answers: the device waits W1 for the sync byte.
    address = 0x55;
    EXPECT_EQ(SimPassThruIoctl(ch, FIVE_BAUD_INIT, &in, &out), ERR_FAILED);
}

// A device without the L line fails the first connect of an ISO 9141
// channel; K line only works. The control interface or the vehicle file
// says so.
TEST_F(SimDeviceTest, Iso9141FirstConnectCanFail) {
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "vehicle file" : "device limits");
        if (fromFile) {
            Load(R"({"protocol": "ISO9141", "device": {"k_and_l_line_init": false},
                     "ecus": [{"id": "10", "key_bytes": "08 08"}]})");
        } else {
            LoadSample("iso9141-car.json");
            SimSetDeviceLimits({10, 240, false, false, SIM_DEVICE_READY, false});
        }
        Open();
        uint32_t ch = 0;
        EXPECT_EQ(SimPassThruConnect(device, ISO9141, 0, 10400, &ch), ERR_NOT_SUPPORTED);
        EXPECT_EQ(SimPassThruConnect(device, ISO9141, ISO9141_K_LINE_ONLY, 10400, &ch), STATUS_NOERROR);
        SimPassThruClose(device);
    }
}

// Key bytes are the vehicle's: an ECU with non-OBD key bytes reports them,
// and ISO 14230 ECUs answer the initialisation they wait for only.
TEST_F(SimDeviceTest, KLineKeyBytesAndInitialisationKinds) {
    Load(R"({"protocol": "ISO9141", "ecus": [{"id": "10", "key_bytes": "08 94", "pids": {"0D": 0}}]})");
    Open();
    uint32_t ch = Connect(ISO9141, 0, 10400);
    uint8_t address = 0x33, keys[2] = {0, 0};
    SBYTE_ARRAY in{1, &address}, out{2, keys};
    ASSERT_EQ(SimPassThruIoctl(ch, FIVE_BAUD_INIT, &in, &out), STATUS_NOERROR);
    EXPECT_EQ(SimHex(keys, 2), "08 94");
    SimPassThruClose(device);

    LoadSample("iso14230-car.json");
    Open();
    ch = Connect(ISO14230, 0, 10400);
    PASSTHRU_MSG request = SimMsg(ISO14230, 0, "C1 33 F1 81"), answer{};
    ASSERT_EQ(SimPassThruIoctl(ch, FAST_INIT, &request, &answer), STATUS_NOERROR);
    EXPECT_EQ(SimDescribe(answer, 0).substr(SimDescribe(answer, 0).find(' ') + 1), "00 83 F1 10 C1 E9 8F [BD]");
    // The fast-init car does not wake up for a five-baud initialisation.
    EXPECT_EQ(SimPassThruIoctl(ch, FIVE_BAUD_INIT, &in, &out), ERR_FAILED);
}

// J1850 PWM answers go to the functional address $6B: without it in the
// lookup table the device receives nothing.
TEST_F(SimDeviceTest, J1850PwmNeedsTheFunctionalAddress) {
    LoadSample("j1850pwm-car.json");
    Open();
    uint32_t ch = Connect(J1850PWM, 0, 41600);
    SetConfig(ch, LOOPBACK, 1);
    SetConfig(ch, NODE_ADDRESS, 0xF1);
    EXPECT_EQ(PassFilter(ch, J1850PWM, 0, "00 FE 00", "00 6A 00"), STATUS_NOERROR);
    EXPECT_EQ(Ask(ch, J1850PWM_CLASS, "01 0D"), (Lines{"1.272 01 61 6A F1 01 0D"}));
    uint8_t functional = 0x6B;
    SBYTE_ARRAY table{1, &functional};
    ASSERT_EQ(SimPassThruIoctl(ch, ADD_TO_FUNCT_MSG_LOOKUP_TABLE, &table, nullptr), STATUS_NOERROR);
    EXPECT_EQ(Ask(ch, J1850PWM_CLASS, "01 0D").back(), "11.272 00 41 6B 10 41 0D 00 [86]");
}

// The 29-bit address scan on a raw CAN channel sees single frames as they
// are on the bus, padding included, and a busy ECU's negative answer.
TEST_F(SimDeviceTest, RawCanScanSeesSingleFrames) {
    LoadSample("heavy-duty-diesel.json");
    Open();
    uint32_t ch = Connect(CAN, CAN_29BIT_ID, 250000);
    SetConfig(ch, LOOPBACK, 1);
    ASSERT_EQ(PassFilter(ch, CAN, CAN_29BIT_ID, "FF FF FF 00", "18 DA F1 00"), STATUS_NOERROR);
    uint64_t t0 = Write(ch, CAN, CAN_29BIT_ID, "18 DB 33 F1 02 01 00 00 00 00 00 00");
    Lines got = ReadAll(ch, t0, 500);
    ASSERT_EQ(got.size(), 13u);
    EXPECT_EQ(got[0], "0.524 101 18 DB 33 F1 02 01 00 00 00 00 00 00");
    EXPECT_EQ(got[1], "6.524 100 18 DA F1 00 06 41 00 98 1A 00 13 00");
    EXPECT_EQ(got[12], "17.524 100 18 DA F1 E8 06 41 00 80 00 00 10 00");

    LoadSample("faulty-car.json");
    Open();
    ch = Connect(CAN, 0, 500000);
    ASSERT_EQ(PassFilter(ch, CAN, 0, "FF FF FF F0", "00 00 07 E0"), STATUS_NOERROR);
    t0 = Write(ch, CAN, 0, "00 00 07 DF 02 01 00 00 00 00 00 00");
    EXPECT_EQ(ReadAll(ch, t0, 500), (Lines{"12.222 00 00 00 07 E8 06 41 00 98 18 00 10 00",
                                           "18.222 00 00 00 07 E9 03 7F 01 21 00 00 00 00"}));
}

// Raw overrides shape an ECU's answers: response pending before the answer,
// answers twice, a negative answer, given bytes, silence.
TEST_F(SimDeviceTest, OverridesShapeTheAnswers) {
    struct Case {
        const char *Overrides;
        Lines Answers;
    };
    const Case kCases[] = {
        {R"([{"request": "01 0D", "pending": 2, "pending_interval_ms": 100}])",
         {"10.222 00 00 00 07 E8 7F 01 78", "110.222 00 00 00 07 E8 7F 01 78", "210.222 00 00 00 07 E8 41 0D 00"}},
        {R"([{"request": "01 0D", "repeat": 2}])",
         {"10.222 00 00 00 07 E8 41 0D 00", "20.222 00 00 00 07 E8 41 0D 00"}},
        {R"([{"request": "01 0D", "nrc": "22"}])", {"10.222 00 00 00 07 E8 7F 01 22"}},
        {R"([{"request": "01 0D", "answer": ["41 0D 01", "41 0D 02 03"]}])",
         {"10.222 00 00 00 07 E8 41 0D 01", "20.222 00 00 00 07 E8 41 0D 02 03"}},
        {R"([{"request": "01 0D", "silent": true}])", {}},
        {R"([{"request_prefix": "01", "delay_ms": 70}])", {"70.222 00 00 00 07 E8 41 0D 00"}},
        // Once only: the second request gets the normal answer.
        {R"([{"request": "01 0D", "nrc": "21", "times": 1}, {"request": "01 0D", "delay_ms": 1}])",
         {"10.222 00 00 00 07 E8 7F 01 21"}},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.Overrides);
        Load(OneEcuCar(c.Overrides));
        Open();
        uint32_t ch = ConnectAsTester(CAN11_500K);
        Lines got = Ask(ch, CAN11_500K, "01 0D");
        Lines answers(got.begin() + 2, got.end());
        EXPECT_EQ(answers, c.Answers);
        SimPassThruClose(device);
    }
    Load(OneEcuCar(R"([{"request": "01 0D", "nrc": "21", "times": 1}])"));
    Open();
    uint32_t ch = ConnectAsTester(CAN11_500K);
    EXPECT_EQ(Ask(ch, CAN11_500K, "01 0D").back(), "10.222 00 00 00 07 E8 7F 01 21");
    EXPECT_EQ(Ask(ch, CAN11_500K, "01 0D").back(), "10.222 00 00 00 07 E8 41 0D 00");
}

// An ECU that does not pad its frames: the device reports the padding error
// that the tester asked to be told of by its padded flow-control filter.
TEST_F(SimDeviceTest, PaddingErrorOnDemand) {
    Load(R"({"protocol": "500K ISO15765 11 Bit",
             "ecus": [{"id": "7E8", "delay_ms": 10, "padding": false, "pids": {"0D": 0}}]})");
    Open();
    uint32_t ch = ConnectAsTester(CAN11_500K);
    EXPECT_EQ(Ask(ch, CAN11_500K, "01 0D").back(), "10.222 10 00 00 07 E8 41 0D 00");
}

// Clearing the receive buffer drops what has arrived, not what is still on
// the bus.
TEST_F(SimDeviceTest, ClearRxBufferKeepsWhatIsStillOnTheBus) {
    LoadSample("compliant-car.json");
    Open();
    uint32_t ch = ConnectAsTester(CAN11_500K);
    uint64_t t0 = Write(ch, ISO15765, ISO15765_FRAME_PAD, "00 00 07 DF 01 00");
    clock.AdvanceUs(15000);
    ASSERT_EQ(SimPassThruIoctl(ch, CLEAR_RX_BUFFER, nullptr, nullptr), STATUS_NOERROR);
    EXPECT_EQ(ReadAll(ch, t0), (Lines{"18.222 00 00 00 07 E9 41 00 80 08 00 10"}));
}

TEST_F(SimDeviceTest, ConnectAndConfigurationCheckTheirArguments) {
    struct Case {
        uint32_t Protocol, Flags, Baud;
        int32_t Status;
    };
    const Case kCases[] = {
        {7, 0, 500000, ERR_INVALID_PROTOCOL_ID},                    // SCI is not offered
        {ISO15765, ISO15765_ADDR_TYPE, 500000, ERR_INVALID_FLAGS},  // mixed format needs J2534-2
        {J1850VPW, CAN_29BIT_ID, 10400, ERR_INVALID_FLAGS},
        {ISO15765, 0, 33333, ERR_INVALID_BAUDRATE},
        {J1850PWM, 0, 10400, ERR_INVALID_BAUDRATE},
        {ISO9141, ISO9141_K_LINE_ONLY, 10400, STATUS_NOERROR},
    };
    LoadSample("compliant-car.json");
    Open();
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.Protocol);
        uint32_t ch = 0;
        EXPECT_EQ(SimPassThruConnect(device, c.Protocol, c.Flags, c.Baud, &ch), c.Status);
    }
    uint32_t ch = 0;
    EXPECT_EQ(SimPassThruConnect(device, ISO9141, 0, 10400, &ch), ERR_CHANNEL_IN_USE);
    ch = Connect(ISO15765, 0, 500000);
    SCONFIG params[3] = {{LOOPBACK, 1}, {DATA_RATE, 0}, {W4, 0}};
    SCONFIG_LIST list{2, params};
    SetConfig(ch, LOOPBACK, 1);
    ASSERT_EQ(SimPassThruIoctl(ch, GET_CONFIG, &list, nullptr), STATUS_NOERROR);
    EXPECT_EQ(params[0].Value, 1u);
    EXPECT_EQ(params[1].Value, 500000u);
    list.NumOfParams = 3;
    EXPECT_EQ(SimPassThruIoctl(ch, GET_CONFIG, &list, nullptr), ERR_NOT_SUPPORTED);  // W4 is a K-line time
    SCONFIG mixed{CAN_MIXED_FORMAT, 1};
    SCONFIG_LIST one{1, &mixed};
    EXPECT_EQ(SimPassThruIoctl(ch, SET_CONFIG, &one, nullptr), ERR_NOT_SUPPORTED);
    SCONFIG loop{LOOPBACK, 2};
    one.ConfigPtr = &loop;
    EXPECT_EQ(SimPassThruIoctl(ch, SET_CONFIG, &one, nullptr), ERR_INVALID_IOCTL_VALUE);
    EXPECT_EQ(SimPassThruIoctl(ch, 0x7777, nullptr, nullptr), ERR_INVALID_IOCTL_ID);
    // A segmented message needs a flow-control filter for its identifier.
    PASSTHRU_MSG m = SimMsg(ISO15765, 0, "00 00 07 E0 01 02 03 04 05 06 07 08");
    uint32_t n = 1;
    EXPECT_EQ(SimPassThruWriteMsgs(ch, &m, &n, 0), ERR_NO_FLOW_CONTROL);
    m = SimMsg(ISO9141, 0, "68 6A F1 01 00");
    n = 1;
    EXPECT_EQ(SimPassThruWriteMsgs(ch, &m, &n, 0), ERR_MSG_PROTOCOL_ID);
}

// A channel that is not read loses messages once its buffer is full, and
// the next read says so.
TEST_F(SimDeviceTest, FullReceiveBufferReportsTheOverflow) {
    LoadSample("compliant-car.json");
    Open();
    uint32_t ch = ConnectAsTester(CAN11_500K);
    PASSTHRU_MSG tp = SimMsg(ISO15765, ISO15765_FRAME_PAD, "00 00 07 DF 01 00");
    uint32_t id;
    ASSERT_EQ(SimPassThruStartPeriodicMsg(ch, &tp, &id, 100), STATUS_NOERROR);
    clock.AdvanceMs(30000);  // 300 periods of four messages
    PASSTHRU_MSG m{};
    uint32_t n = 1;
    EXPECT_EQ(SimPassThruReadMsgs(ch, &m, &n, 0), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(n, 1u);
    ASSERT_EQ(SimPassThruIoctl(ch, CLEAR_RX_BUFFER, nullptr, nullptr), STATUS_NOERROR);
    n = 1;
    EXPECT_EQ(SimPassThruReadMsgs(ch, &m, &n, 0), ERR_BUFFER_EMPTY);
}

// Going through the nine protocol classes as kavel's protocol determination
// does (the 29-bit address scan first, the K-line key bytes checked), every
// sample answers on its own class only; the faulty car also on a second.
TEST_F(SimDeviceTest, EachSampleAnswersOnItsProtocolOnly) {
    struct Case {
        const char *File;
        std::vector<int> Classes;
    };
    const Case kCases[] = {
        {"compliant-car.json", {CAN11_500K}},         {"faulty-car.json", {CAN11_500K, CAN29_500K}},
        {"heavy-duty-diesel.json", {CAN29_250K}},     {"iso9141-car.json", {ISO9141_CLASS}},
        {"iso14230-car.json", {ISO14230_FAST_CLASS}}, {"j1850vpw-car.json", {J1850VPW_CLASS}},
        {"j1850pwm-car.json", {J1850PWM_CLASS}},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.File);
        LoadSample(c.File);
        std::vector<int> answered;
        for (int cls = 0; cls < SIM_PROTOCOL_CLASS_COUNT; cls++) {
            Open("J2534-2:");  // where the truck's twelve ECUs get their filters
            if (Determines(cls)) answered.push_back(cls);
            SimPassThruClose(device);
        }
        EXPECT_EQ(answered, c.Classes);
    }
}

// kavel's Ctrl-C handler disconnects and closes from its own thread while
// the main thread waits in a read: the read ends at once, in real time.
TEST(SimDeviceThreads, DisconnectFromAnotherThreadEndsAWaitingRead) {
    SimReset();
    char error[256];
    ASSERT_TRUE(SimLoadVehicleText(R"({"protocol": "500K ISO15765 11 Bit", "ecus": [{"id": "7E8"}]})", "(test)", error,
                                   sizeof error))
        << error;
    uint32_t device, ch;
    ASSERT_EQ(SimPassThruOpen(nullptr, &device), STATUS_NOERROR);
    ASSERT_EQ(SimPassThruConnect(device, ISO15765, 0, 500000, &ch), STATUS_NOERROR);
    auto start = std::chrono::steady_clock::now();
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(SimPassThruDisconnect(ch), STATUS_NOERROR);
        EXPECT_EQ(SimPassThruClose(device), STATUS_NOERROR);
    });
    PASSTHRU_MSG m{};
    uint32_t n = 1;
    EXPECT_EQ(SimPassThruReadMsgs(ch, &m, &n, 10000), ERR_INVALID_CHANNEL_ID);
    other.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    SimReset();
}
