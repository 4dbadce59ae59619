// vehicle.cc - the simulated vehicle's protocol classes, defaults and what service $04 forgets
#include "sim/vehicle.h"

#include <cstring>

#include "passthru/j2534.h"
#include "sim/life.h"

SimVehicle gSimVehicle;
SimVehicle gSimVehicleAsLoaded;

// The tester's nine protocol classes.
// Columns: name as the tester lists it, J2534 protocol id, baud rate,
// 29-bit CAN identifiers, family, initialisation the ECUs wait for.
const SimProtocolClass kSimProtocolClasses[SIM_PROTOCOL_CLASS_COUNT] = {
    {"J1850PWM", J1850PWM, 41600, false, SIM_FAMILY_J1850, SIM_INIT_NONE},
    {"J1850VPW", J1850VPW, 10400, false, SIM_FAMILY_J1850, SIM_INIT_NONE},
    {"ISO9141", ISO9141, 10400, false, SIM_FAMILY_KLINE, SIM_INIT_FIVE_BAUD},
    {"ISO14230 Fast Init", ISO14230, 10400, false, SIM_FAMILY_KLINE, SIM_INIT_FAST},
    {"ISO14230", ISO14230, 10400, false, SIM_FAMILY_KLINE, SIM_INIT_FIVE_BAUD},
    {"500K ISO15765 11 Bit", ISO15765, 500000, false, SIM_FAMILY_CAN, SIM_INIT_NONE},
    {"500K ISO15765 29 Bit", ISO15765, 500000, true, SIM_FAMILY_CAN, SIM_INIT_NONE},
    {"250K ISO15765 11 Bit", ISO15765, 250000, false, SIM_FAMILY_CAN, SIM_INIT_NONE},
    {"250K ISO15765 29 Bit", ISO15765, 250000, true, SIM_FAMILY_CAN, SIM_INIT_NONE},
};

int SimFindProtocolClass(const char *name) {
    for (int i = 0; i < SIM_PROTOCOL_CLASS_COUNT; i++)
        if (strcmp(kSimProtocolClasses[i].Name, name) == 0) return i;
    return -1;
}

namespace {

// Default response times as the tester measures them: well inside the 50 ms
// window, and on the K-line after the 25 ms an ISO 9141 ECU must wait.
// Columns: family, response time (µs), CAN frame gap (µs), K-line byte gap (µs).
struct FamilyDefaults {
    SimFamily Family;
    uint32_t DelayUs;
    uint32_t SeparationUs;
    uint32_t ByteGapUs;
};
constexpr FamilyDefaults kFamilyDefaults[] = {
    {SIM_FAMILY_J1850, 12000, 0, 0},
    {SIM_FAMILY_KLINE, 30000, 0, 500},
    {SIM_FAMILY_CAN, 10000, 500, 0},
};

// PIDs whose value a code clear sets back to zero (distance and time with
// the MIL on, warm-ups and distance and time since the codes were cleared).
constexpr uint8_t kPidsResetByClear[] = {0x21, 0x30, 0x31, 0x4D, 0x4E};

// The recent ("-R") values of the service $09 counter INFs: a code clear sets
// them to zero. Columns: INF, bit n set = 4-byte value n is a recent value.
struct InfResetRow {
    uint8_t Inf;
    uint16_t RecentValues;
};
constexpr InfResetRow kInfRecentValues[] = {
    {0x16, 0x0055},  // IGNCNTR-R, FEOCNTR-R, ERT-R, IERT-R
    {0x17, 0x0005},  // DT-R, FC-R
    {0x18, 0x0005},  // PKE-R, EOE-R
    {0x19, 0x0015},  // PSA-R, IPSA-R, CPSA-R
    {0x1A, 0x0015},  // CDEODT-R, CDERDT-R, CIDT-R
    {0x1B, 0x0005},  // CDFC-R, CIFC-R
    {0x1C, 0x0015},  // CDEOGE-R, CDERGE-R, GE-R
    {0x1D, 0x0033},  // AGSA_TIME1/2-R, AGSB_TIME1/2-R
    {0x1E, 0x0003},  // VRHC_TIME1/2-R
    {0x1F, 0x0033},  // AAF1_TIME1/2-R, AAF2_TIME1/2-R
    {0x21, 0x0155},  // EDSM and DSM1-4 TIME1-R
    {0x22, 0x0015},  // ISS, ERC, EOC TIME1-R
    {0x23, 0x0333},  // DCTE/DCTU 1-3 CNTS-R
    {0x24, 0x0005},  // EWU_TIME-R, TWU_TIME-R
    {0x25, 0x0003},  // OCCT T1-R, T2-R
    {0x26, 0x0003}, {0x27, 0x0003}, {0x28, 0x0003}, {0x29, 0x0003},
};

void ZeroBytes(SimBytes &bytes) {
    for (uint8_t &b : bytes) b = 0;
}

// INFs a code clear fills with one byte. Columns: INF, the byte.
struct InfFillRow {
    uint8_t Inf;
    uint8_t Fill;
};
constexpr InfFillRow kInfsFilledByClear[] = {
    {0x14, 0xFF},  // EVAP_DIST: the evaporative monitor has not run since
};

// A value of $FFFFFFFF (not available) stays so.
void ZeroRecentValues(SimBytes &data, uint16_t recent) {
    for (size_t v = 0; v < 16 && (v + 1) * 4 <= data.size(); v++) {
        if (!(recent & (1u << v))) continue;
        bool available = false;
        for (size_t k = 0; k < 4; k++) available = available || data[v * 4 + k] != 0xFF;
        if (available)
            for (size_t k = 0; k < 4; k++) data[v * 4 + k] = 0;
    }
}

}  // namespace

SimEcu SimNewEcu(int protocolClass) {
    SimEcu e{};
    e.ProtocolClass = protocolClass;
    SimFamily family = kSimProtocolClasses[protocolClass].Family;
    for (const FamilyDefaults &d : kFamilyDefaults) {
        if (d.Family != family) continue;
        e.DelayUs = d.DelayUs;
        e.SeparationUs = d.SeparationUs;
        e.ByteGapUs = d.ByteGapUs;
    }
    e.CanPadding = true;
    e.Ignition = SIM_IGNITION_SPARK;
    return e;
}

const SimBytes &SimValueNow(const SimValue &v) { return gSimVehicle.EngineRunning ? v.Running : v.Off; }

void SimClearCodes(SimEcu &ecu) {
    ecu.StoredDtcs.clear();
    ecu.PendingDtcs.clear();
    ecu.Mil = false;
    ecu.HasFreezeFrame = false;
    ecu.FreezeFrameDtc = 0;
    // Continuous monitors run all the time; the others must complete again.
    ecu.Monitors.IncompleteC = ecu.Monitors.SupportedC;
    ecu.Monitors.CycleCompleteC = 0;
    for (uint8_t pid : kPidsResetByClear) {
        ZeroBytes(ecu.Pids[pid].Off);
        ZeroBytes(ecu.Pids[pid].Running);
    }
    for (const InfResetRow &row : kInfRecentValues) {
        ZeroRecentValues(ecu.Infs[row.Inf].Off, row.RecentValues);
        ZeroRecentValues(ecu.Infs[row.Inf].Running, row.RecentValues);
    }
    for (const InfFillRow &row : kInfsFilledByClear) {
        for (uint8_t &b : ecu.Infs[row.Inf].Off) b = row.Fill;
        for (uint8_t &b : ecu.Infs[row.Inf].Running) b = row.Fill;
    }
    // Test results start again from zero.
    for (SimMonitorTest &t : ecu.MonitorTests) t.Value = t.Min = t.Max = 0;
    SimLifeCodesCleared(ecu);
}

uint32_t SimBatteryMv() {
    if (!gSimVehicle.Loaded) return 0;
    return gSimVehicle.EngineRunning ? gSimVehicle.BatteryRunningMv : gSimVehicle.BatteryOffMv;
}

bool SimParseDtc(const char *text, uint16_t *dtc) {
    static const char kLetters[] = "PCBU";
    if (strlen(text) != 5) return false;
    const char *letter = strchr(kLetters, text[0]);
    if (letter == nullptr || text[0] == '\0') return false;
    uint16_t value = static_cast<uint16_t>((letter - kLetters) << 14);
    for (int i = 1; i < 5; i++) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // The first digit after the letter has only two bits.
        if (i == 1 && digit > 3) return false;
        value = static_cast<uint16_t>(value | (digit << (4 * (4 - i))));
    }
    *dtc = value;
    return true;
}
