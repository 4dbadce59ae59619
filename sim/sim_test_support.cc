// sim_test_support.cc - the simulator's test fixture
#include "sim/sim_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "passthru/passthru_api.h"
#include "platform/clock.h"
#include "sim/control_file.h"
#include "sim/sim_api.h"
#include "sim/sim_control.h"
#include "sim/vehicle.h"

// Turns hex text into J2534 messages, sends them through the simulated device and turns what comes
// back into strings a test can compare. A request travels from Ask through Write, which builds it
// with SimMsg, and the answers return through ReadAll, which formats each one with SimDescribe.
// The fixture shares one device handle, filled by Open and used by Connect. A test therefore loads
// its vehicle first, then opens, connects and asks.
std::string SimHex(const uint8_t *data, size_t size) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < size; i++) {
        snprintf(b, sizeof b, "%02X", data[i]);
        if (!s.empty()) s += ' ';
        s += b;
    }
    return s;
}

// Each round takes at most two hex digits and moves on by the count that %n stored, which sscanf
// leaves out of its return value. Parsing ends at the end of the text or at the first thing that
// is not hex.
PASSTHRU_MSG SimMsg(uint32_t protocol, uint32_t txFlags, const char *hex) {
    PASSTHRU_MSG m{};
    m.ProtocolID = protocol;
    m.TxFlags = txFlags;
    unsigned value;
    int used;
    while (sscanf(hex, " %2x%n", &value, &used) == 1) {
        m.Data[m.DataSize++] = static_cast<uint8_t>(value);
        hex += used;
    }
    // Equal to DataSize, this marks the message as having no checksum bytes behind its data.
    m.ExtraDataIndex = m.DataSize;
    return m;
}

std::string SimDescribe(const PASSTHRU_MSG &m, uint64_t t0Us) {
    char head[48];
    // Message time stamps have 32 bits, so the start time is cut to its low 32 bits before
    // subtracting. With a start of 1000000 and a stamp of 1012222 the text begins "12.222"; a
    // message stamped before the start gives a negative time.
    int64_t at = static_cast<int64_t>(m.Timestamp) - static_cast<int64_t>(static_cast<uint32_t>(t0Us));
    snprintf(head, sizeof head, "%.3f %02X", static_cast<double>(at) / 1000.0, m.RxStatus);
    std::string s = head;
    uint32_t body = m.ExtraDataIndex < m.DataSize ? m.ExtraDataIndex : m.DataSize;
    if (body > 0) s += " " + SimHex(m.Data, body);
    if (body < m.DataSize) s += " [" + SimHex(m.Data + body, m.DataSize - body) + "]";
    return s;
}

void SimExpectBoundDefaultVehicle() {
    uint32_t device = 0;
    ASSERT_EQ(gPassThruApi.PassThruOpen(nullptr, &device), STATUS_NOERROR);
    char fw[80], dll[80], api[80];
    ASSERT_EQ(gPassThruApi.PassThruReadVersion(device, fw, dll, api), STATUS_NOERROR);
    EXPECT_STREQ(fw, "kavel-sim 1.0 SIMULATED VEHICLE");
    uint32_t mv = 0;
    ASSERT_EQ(gPassThruApi.PassThruIoctl(device, READ_VBATT, nullptr, &mv), STATUS_NOERROR);
    EXPECT_EQ(mv, 12600u);
    EXPECT_EQ(gPassThruApi.PassThruClose(device), STATUS_NOERROR);
}

void SimTest::SetUp() {
    SimReset();
    SimForgetControlFile();
}

void SimTest::TearDown() { SimReset(); }

void SimTest::Load(const std::string &json) {
    char error[512];
    ASSERT_TRUE(SimLoadVehicleText(json.c_str(), "(test)", error, sizeof error)) << error;
    // The reset closes the device and every channel, so loading has to come before Open and
    // Connect. It also puts the new vehicle in the state its description gives.
    SimReset();
}

void SimTest::LoadSample(const char *file) {
    char error[512];
    std::string path = std::string(KAVEL_SIM_VEHICLES) + "/" + file;
    ASSERT_TRUE(SimLoadVehicleFile(path.c_str(), error, sizeof error)) << error;
    SimReset();
}

void SimTest::Open(const char *name) { ASSERT_EQ(SimPassThruOpen(const_cast<char *>(name), &device), STATUS_NOERROR); }

uint32_t SimTest::Connect(uint32_t protocol, uint32_t flags, uint32_t baud) {
    uint32_t channel = 0;
    EXPECT_EQ(SimPassThruConnect(device, protocol, flags, baud, &channel), STATUS_NOERROR);
    return channel;
}

void SimTest::SetConfig(uint32_t channel, uint32_t parameter, uint32_t value) {
    SCONFIG c{parameter, value};
    SCONFIG_LIST list{1, &c};
    EXPECT_EQ(SimPassThruIoctl(channel, SET_CONFIG, &list, nullptr), STATUS_NOERROR);
}

// Returns the device's status unchecked, so a test can also expect a refusal; the filter id is
// dropped.
int32_t SimTest::PassFilter(uint32_t channel, uint32_t protocol, uint32_t txFlags, const char *mask,
                            const char *pattern) {
    PASSTHRU_MSG m = SimMsg(protocol, txFlags, mask), p = SimMsg(protocol, txFlags, pattern);
    uint32_t id;
    return SimPassThruStartMsgFilter(channel, PASS_FILTER, &m, &p, nullptr, &id);
}

int32_t SimTest::FlowControlFilter(uint32_t channel, uint32_t txFlags, const char *pattern, const char *flow) {
    // All four identifier bytes are compared, so one filter matches exactly one CAN identifier.
    PASSTHRU_MSG m = SimMsg(ISO15765, txFlags, "FF FF FF FF");
    PASSTHRU_MSG p = SimMsg(ISO15765, txFlags, pattern), f = SimMsg(ISO15765, txFlags, flow);
    uint32_t id;
    return SimPassThruStartMsgFilter(channel, FLOW_CONTROL_FILTER, &m, &p, &f, &id);
}

uint32_t SimTest::ConnectAsTester(int protocolClass, const std::vector<uint8_t> &addresses) {
    const SimProtocolClass &c = kSimProtocolClasses[protocolClass];
    uint32_t flags = c.Ext29 ? uint32_t{CAN_29BIT_ID} : 0u;
    uint32_t ch = Connect(c.ProtocolID, flags, c.BaudRate);
    SetConfig(ch, LOOPBACK, 1);
    if (c.ProtocolID == J1850PWM) {
        SetConfig(ch, NODE_ADDRESS, 0xF1);
        uint8_t address = 0x6B;
        SBYTE_ARRAY table{1, &address};
        EXPECT_EQ(SimPassThruIoctl(ch, ADD_TO_FUNCT_MSG_LOOKUP_TABLE, &table, nullptr), STATUS_NOERROR);
    }
    if (c.Init == SIM_INIT_FIVE_BAUD) {
        // Set before the initialisation, because W4 is one of the timings of that exchange.
        SetConfig(ch, W4, 40);
        uint8_t address = 0x33, keys[2] = {0, 0};
        SBYTE_ARRAY in{1, &address}, out{2, keys};
        EXPECT_EQ(SimPassThruIoctl(ch, FIVE_BAUD_INIT, &in, &out), STATUS_NOERROR);
    }
    if (c.Init == SIM_INIT_FAST) {
        PASSTHRU_MSG in = SimMsg(ISO14230, 0, "C1 33 F1 81"), out{};
        EXPECT_EQ(SimPassThruIoctl(ch, FAST_INIT, &in, &out), STATUS_NOERROR);
    }
    if (c.Family == SIM_FAMILY_CAN && !c.Ext29) {
        // Identifiers 7E8 to 7EF are paired with 7E0 to 7E7: for i = 2, answers from 7EA get their
        // flow control on 7E2.
        for (int i = 0; i < 8; i++) {
            char pattern[16], flow[16];
            snprintf(pattern, sizeof pattern, "00 00 07 %02X", 0xE8 + i);
            snprintf(flow, sizeof flow, "00 00 07 %02X", 0xE0 + i);
            EXPECT_EQ(FlowControlFilter(ch, ISO15765_FRAME_PAD, pattern, flow), STATUS_NOERROR);
        }
    } else if (c.Family == SIM_FAMILY_CAN) {
        // Address 10 gives pattern 18 DA F1 10 and flow 18 DA 10 F1. An empty list installs no
        // filter at all.
        for (uint8_t a : addresses) {
            char pattern[16], flow[16];
            snprintf(pattern, sizeof pattern, "18 DA F1 %02X", a);
            snprintf(flow, sizeof flow, "18 DA %02X F1", a);
            EXPECT_EQ(FlowControlFilter(ch, uint32_t{ISO15765_FRAME_PAD} | CAN_29BIT_ID, pattern, flow),
                      STATUS_NOERROR);
        }
    } else if (c.ProtocolID == ISO14230) {
        // Matches any first byte with its top bit set, such as the C2 that Ask puts before a
        // two-byte request.
        EXPECT_EQ(PassFilter(ch, ISO14230, 0, "80", "80"), STATUS_NOERROR);
    } else {
        // Only the second header byte counts, without its lowest bit: 6A and 6B both give 6A under
        // the mask FE.
        EXPECT_EQ(PassFilter(ch, c.ProtocolID, 0, "00 FE 00", "00 6A 00"), STATUS_NOERROR);
    }
    return ch;
}

uint64_t SimTest::Write(uint32_t channel, uint32_t protocol, uint32_t txFlags, const char *hex) {
    PASSTHRU_MSG m = SimMsg(protocol, txFlags, hex);
    uint32_t n = 1;
    // Taken before the write, which may wait for the bus, so that answer times count from the
    // moment the request was handed over.
    uint64_t at = PlatformNowUs();
    EXPECT_EQ(SimPassThruWriteMsgs(channel, &m, &n, 500), STATUS_NOERROR);
    EXPECT_EQ(n, 1u);
    return at;
}

std::vector<std::string> SimTest::ReadAll(uint32_t channel, uint64_t t0Us, uint32_t quietMs) {
    std::vector<std::string> out;
    for (;;) {
        PASSTHRU_MSG m{};
        uint32_t n = 1;
        // The quiet time starts anew for each message. Only ERR_BUFFER_EMPTY is a normal end;
        // another error fails the test and ends the loop too, keeping the messages read so far.
        int32_t status = SimPassThruReadMsgs(channel, &m, &n, quietMs);
        if (status == ERR_BUFFER_EMPTY) break;
        EXPECT_EQ(status, STATUS_NOERROR);
        if (status != STATUS_NOERROR) break;
        out.push_back(SimDescribe(m, t0Us));
    }
    return out;
}

std::vector<std::string> SimTest::Ask(uint32_t channel, int protocolClass, const char *request) {
    const SimProtocolClass &c = kSimProtocolClasses[protocolClass];
    std::string hex;
    uint32_t flags = 0;
    if (c.Family == SIM_FAMILY_CAN) {
        hex = c.Ext29 ? "18 DB 33 F1 " : "00 00 07 DF ";
        flags = ISO15765_FRAME_PAD | (c.Ext29 ? uint32_t{CAN_29BIT_ID} : 0u);
    } else if (c.ProtocolID == ISO14230) {
        char format[8];
        // The format byte carries the number of data bytes, counted from the text: "01 00" has 5
        // characters, (5 + 1) / 3 = 2, giving C2. This needs two-digit bytes with single spaces
        // between them.
        snprintf(format, sizeof format, "%02X ", 0xC0 + static_cast<unsigned>((strlen(request) + 1) / 3));
        hex = std::string(format) + "33 F1 ";
    } else {
        hex = c.ProtocolID == J1850PWM ? "61 6A F1 " : "68 6A F1 ";
    }
    hex += request;
    uint64_t at = Write(channel, c.ProtocolID, flags, hex.c_str());
    return ReadAll(channel, at);
}

void SimLifeScript(const std::string &script) {
    std::stringstream in(script);
    for (std::string step; std::getline(in, step, ';');) {
        step.erase(0, step.find_first_not_of(' '));
        unsigned seconds;
        if (sscanf(step.c_str(), "wait %u", &seconds) == 1) {
            // Widened to 64 bits before multiplying, since 5000 seconds in microseconds no longer
            // fit in 32.
            PlatformSleepUntilUs(PlatformNowUs() + uint64_t{seconds} * 1000000);
            continue;
        }
        char error[256] = "";
        // A refused step is reported with its reason, and the steps after it still run.
        if (!SimLifeAction(step.c_str(), error, sizeof error)) ADD_FAILURE() << step << ": " << error;
    }
}
