// readiness.cc - monitor status of PIDs $01 and $41, and the IM readiness check
//
// PID $01 data: A bit 7 the MIL, bits 0-6 the confirmed DTC count; B bits 0-2
// the misfire, fuel system and comprehensive component monitors' support,
// bits 4-6 whether they are incomplete, bit 3 the ignition type; C the support
// and D the "not complete" bits of eight more monitors, whose names depend on
// the engine type. PID $41 has the same layout with "enabled this drive
// cycle" for support and "not complete this drive cycle" for readiness.
#include "verify/sid01/readiness.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "verify/dtc/dtc.h"

namespace {

enum { SPARK = 0, COMPRESSION = 1 };  // index of the engine-type columns below

// The monitors of byte B: bit n supported (enabled), bit n + 4 incomplete.
constexpr const char *kByteBMonitors[3] = {"MIS", "FUEL", "CCM"};

// The monitors of bytes C and D, by bit. Columns:
//   Shown        the name in the value lines, spark / compression ignition
//                (null: the bit has no monitor for that engine type, shown "reserved")
//   Pid41        the name in VerifyPid41's rules (bit 4 is reserved there for both)
//   Incomplete   VerifyPid01's rule for a supported monitor reported complete
//                right after a code clear: its format and the two names it
//                prints, per engine type (null: no such rule)
//   CiRdyClear   after that rule: a set D bit is wrong for compression ignition
//   Complete     VerifyPid01's rule for an unsupported monitor reported
//                incomplete: its format and the name it prints twice
//   Mask         the monitor support flag the C bit records
struct DMonitor {
    const char *Shown[2];
    const char *Pid41[2];
    const char *IncompleteFormat;
    const char *Incomplete[2][2];
    bool CiRdyClear;
    const char *CompleteFormat;
    const char *Complete[2];
    uint32_t Mask;
};
constexpr char kIncomplete[] =
    "ECU %X  Supported monitor (%s_SUP = 1 (YES)) must indicate incomplete (%s_RDY = 1 (NO))\n";
constexpr char kIncompleteNamed[] = "ECU %X  Supported monitor (%s = 1 (YES)) must indicate incomplete (%s = 1 (NO))\n";
constexpr char kEgrIncomplete[] =
    "ECU %X  Supported monitor (EGR_SUP = 1 (YES)) must indicate incomplete (EGR_RDY = 1 (NO))\n";
constexpr char kComplete[] =
    "ECU %X  Unsupported monitor (%s_SUP = 0 (NO)) must indicate complete (%s_RDY = 0 (YES))\n";
constexpr char kCompleteN[] = "ECU %X  Unsupported monitor (%s_SUP = N) must indicate complete (%s_RDY = 0 (YES))\n";
constexpr char kComplete4[] =
    "ECU %X  ERVED4: Unsupported (%s_SUP = 0 (NO)) monitor must indicate (%s_RDY = 0 (YES))'complete'\n";
constexpr char kEgrComplete[] =
    "ECU %X : Unsupported monitor (EGR_SUP = 0 (NO)) must indicate complete (EGR_RDY = 0 (YES))\n";
// clang-format off
constexpr DMonitor kDMonitors[8] = {
    {{"CAT", "HCCAT"},  {"CAT", "HCCAT"},         kIncomplete,      {{"CAT", "CAT"}, {"HCCAT", "HCCAT"}},               false, kCompleteN,   {"CAT", "HCCAT"},      MON_SUP_C0},
    {{"HCAT", "NCAT"},  {"HCAT", "NCAT"},         kIncomplete,      {{"HCAT", "HCAT"}, {"NCAT", "NCAT"}},               false, kComplete,    {"HCAT", "NCAT"},      0},
    // C bit 2 records its flag only for some spark-ignition vehicles (VerifyPid01)
    {{"EVAP", nullptr}, {"EVAP", "reserved"},     kIncomplete,      {{"EVAP", "EVAP"}, {"RESERVED2", "RESERVED2"}},     true,  kComplete,    {"EVAP", "RESERVED2"}, 0},
    {{"AIR", "BP"},     {"AIR", "BP"},            kIncomplete,      {{"AIR", "AIR"}, {"BP", "BP"}},                     false, kComplete,    {"AIR", "BP"},         MON_SUP_C3},
    {{"GPF", nullptr},  {"reserved", "reserved"}, kIncompleteNamed, {{"GPF_SUP", "GPF_RDY"}, {"RESERVED", "RESERVED"}}, true,  kComplete4,   {"GPF", "RESERVED4"},  0},
    {{"O2S", "EGS"},    {"O2S", "EGS"},           kIncomplete,      {{"O2S", "O2S"}, {"EGS", "EGS"}},                   false, kComplete,    {"O2S", "EGS"},        MON_SUP_C5},
    // a spark engine's O2 sensor heater may complete at once
    {{"HTR", "PM"},     {"HTR", "PM"},            kIncomplete,      {{nullptr, nullptr}, {"PM", "PM"}},                 false, kComplete,    {"HTR", "PM"},         MON_SUP_C6},
    {{"EGR", "EGR"},    {"EGR", "EGR"},           kEgrIncomplete,   {{"EGR", "EGR"}, {"EGR", "EGR"}},                   false, kEgrComplete, {"EGR", "EGR"},        MON_SUP_C7},
};
// clang-format on

constexpr uint8_t IGNITION_TYPE_BIT = 0x08;  // byte B bit 3: compression ignition
constexpr uint8_t RESERVED_B_BIT = 0x80;
constexpr uint8_t GPF_BIT = 0x10;  // bytes C and D bit 4

// The saved PID $01 bytes A to D of ECU `ecu`.
struct Pid01Bytes {
    uint8_t A, B, C, D;
};
Pid01Bytes Saved(int ecu) {
    const uint8_t *s = gstEcuSIDData[ecu].Pid01;
    return {s[1], s[2], s[3], s[4]};
}

int Engine() { return gUserInput.CompressionIgnition ? COMPRESSION : SPARK; }

// Logs a FAILURE and marks *failed.
void Failure(bool *failed, const char *format, ...) __attribute__((format(printf, 2, 3)));
void Failure(bool *failed, const char *format, ...) {
    char text[LOG_MESSAGE_MAX + 1];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", text);
    *failed = true;
}

// "CAT_SUP" from "CAT" and "_SUP"; "reserved" for a bit without a monitor.
const char *MonitorField(const char *prefix, const char *suffix, char *out, size_t size) {
    if (!prefix) return "reserved";
    snprintf(out, size, "%s%s", prefix, suffix);
    return out;
}

// One value line: two fields of one monitor, each "1 ..." when its bit is
// set. `width` is the second field name's width.
void LogMonitorLine(const char *prefix, const char *first, bool firstSet, const char *firstText[2], const char *second,
                    bool secondSet, const char *secondText[2], int width) {
    char a[16], b[16];
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "                  %-9s = %-7s    %-*s = %s\n",
        MonitorField(prefix, first, a, sizeof a), firstText[firstSet], width, MonitorField(prefix, second, b, sizeof b),
        secondText[secondSet]);
}
const char *kSupText[2] = {"0 (NO)", "1 (YES)"};   // a support or enable bit
const char *kDoneText[2] = {"0 (YES)", "1 (NO)"};  // a "not complete" bit

// The byte B bit 3 rule of PIDs $01 and $41: from model year 2010 an ECU
// that supports any monitor reports the ignition type the operator entered.
void CheckIgnitionType(int ecu, bool compressionBit, const char *setText, const char *clearText, bool *failed)
    __attribute__((format(printf, 3, 0), format(printf, 4, 0)));
void CheckIgnitionType(int ecu, bool compressionBit, const char *setText, const char *clearText, bool *failed) {
    const Pid01Bytes s = Saved(ecu);
    if (gUserInput.ModelYear < 2010 || ((s.B & 0x03) == 0 && s.C == 0)) return;
    if (compressionBit && !gUserInput.CompressionIgnition) Failure(failed, setText, GetEcuId(ecu));
    if (!compressionBit && gUserInput.CompressionIgnition) Failure(failed, clearText, GetEcuId(ecu));
}

// Bit 4 of bytes C and D is the gasoline particulate filter monitor of a
// spark engine under the compliance types that define it, and a reserved bit
// everywhere else. PIDs $01 and $41 read it by this one rule.
bool GpfMonitorDefined() {
    const int c = gUserInput.ComplianceType;
    const bool defined =
        c == US_OBDII || c == HD_OBD || c == EOBD_WITH_IUMPR || c == EOBD_NO_IUMPR || c == HD_EOBD || c == CNOBD;
    return defined && !gUserInput.CompressionIgnition;
}
bool Pid41Bit4Reserved() { return !GpfMonitorDefined(); }
// India without IUMPR leaves PID $01's bit 4 unchecked for either engine type.
bool Pid01Bit4Exempt() { return GpfMonitorDefined() || gUserInput.ComplianceType == IOBD_NO_IUMPR; }

}  // namespace

void SavePid01Data(int ecu) {
    const EcuResponse &r = gstResponse[ecu];
    uint8_t *record = gstEcuSIDData[ecu].Pid01;
    const size_t n = r.Sid01Size < SID_PID01_RECORD_SIZE ? r.Sid01Size : SID_PID01_RECORD_SIZE;
    memset(record, 0, SID_PID01_RECORD_SIZE);
    memcpy(record, r.Sid01Data.data(), n);
}

void LogImReadiness(int ecu, int fromLastRequest) {
    const Pid01Bytes s = Saved(ecu);
    const uint32_t id = GetEcuId(ecu);
    if (fromLastRequest) {
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  PID $01  IM Readiness (from the last SID $01 PID $01 request)  B = $%02X  C = $%02X  D = $%02X\n",
            id, s.B, s.C, s.D);
    } else {
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  PID $01  IM Readiness  A = $%02X  B = $%02X  C = $%02X  D = $%02X\n", id, s.A, s.B, s.C, s.D);
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "                  %-9s = %-7d    %-9s = %s\n",
            "DTC_CNT", s.A & 0x7F, "MIL", s.A & 0x80 ? "ON" : "OFF");
    }
    for (int n = 0; n < 3; n++)
        LogMonitorLine(kByteBMonitors[n], "_SUP", s.B >> n & 1, kSupText, "_RDY", s.B >> (n + 4) & 1, kDoneText, 9);
    const int bits = fromLastRequest ? 7 : 8;  // the EGR line only in the whole word
    for (int n = 0; n < bits; n++)
        LogMonitorLine(kDMonitors[n].Shown[Engine()], "_SUP", s.C >> n & 1, kSupText, "_RDY", s.D >> n & 1, kDoneText,
                       9);
}

int VerifyPid01(const uint8_t *data, int ecu, uint32_t *monitorMask) {
    const uint8_t A = data[1], B = data[2], C = data[3], D = data[4];
    const uint32_t id = GetEcuId(ecu);
    const bool ci = gUserInput.CompressionIgnition;
    const bool section11 = gTestSection == 11;
    bool failed = false;

    LogImReadiness(ecu, 0);
    if (!gConfirmedDTCExpected) {
        if (A & 0x80) Failure(&failed, "ECU %X  MIL status failure.\n", id);
        if (A & 0x7F) Failure(&failed, "ECU %X  DTC status failure.\n", id);
    }

    // Byte B.
    if (B & 0x01) *monitorMask |= MON_SUP_B0;
    if (B & 0x02) *monitorMask |= MON_SUP_B1;
    if (!(B & 0x04)) Failure(&failed, "ECU %X  CCM monitor must be supported (CCM_SUP = 1 (YES))\n", id);
    CheckIgnitionType(
        ecu, Saved(ecu).B & IGNITION_TYPE_BIT,
        "ECU %X  SID $01 PID $01 Data B bit 3 set (Compression Ignition) does not match user input (Non Diesel)\n",
        "ECU %X  SID $01 PID $01 Data B bit 3 clear (Spark Ignition) does not match user input (Diesel)\n", &failed);
    if ((B & 0x01) && (B & 0x10)) {
        if (!ci)
            Failure(&failed,
                    "ECU %X  Misfire Monitor must be 0 (MIS_SUP = NO) for spark ignition vehicles or controllers that "
                    "do not support misfire.\n",
                    id);
        else if (section11)
            Failure(&failed, "ECU %X  Misfire Monitor must be 0 (MIS_SUP = NO) for compression ignition vehicles.\n",
                    id);
    } else if (B & 0x10) {
        Failure(&failed,
                "ECU %X  Unsupported Misfire Monitor (MIS_SUP = 0 (NO) ) must indicate complete (MIS_RDY = 0 (YES)).\n",
                id);
    }
    if ((B & 0x02) && (B & 0x20) && section11)
        Failure(&failed,
                "ECU %X  Supported Fuel System Monitor (FUEL_SUP = 1 (YES)) must indicate complete (FUEL_RDY = 0 "
                "(YES)).\n",
                id);
    else if (!(B & 0x02) && (B & 0x20))
        Failure(&failed,
                "ECU %X  Unsupported Fuel System Monitor (FUEL_SUP = 0 (NO)) must indicate complete (FUEL_RDY = 0 "
                "(YES)).\n",
                id);
    if (B & 0x40) Failure(&failed, "ECU %X  CCM must indicate complete (CCM_RDY = 0 (YES)).\n", id);
    if (B & RESERVED_B_BIT) Failure(&failed, "ECU %X  Reserved I/M readiness Data B bit 7 set\n", id);

    // Bytes C and D: what is reserved.
    for (int n = 0; n < 8; n++)
        if (C >> n & 1) *monitorMask |= kDMonitors[n].Mask;
    if (C & 0x04) {
        const int c = gUserInput.ComplianceType;
        if (ci)
            Failure(&failed, "ECU %X  Reserved I/M readiness Data C bit 2 set\n", id);
        else if (c == US_OBDII || c == HD_OBD || c == CNOBD)
            *monitorMask |= MON_SUP_C2;
    }
    if ((C & GPF_BIT) && !Pid01Bit4Exempt()) Failure(&failed, "ECU %X  Reserved I/M readiness Data C bit 4 set\n", id);
    if ((D & 0x04) && ci) Failure(&failed, "ECU %X  Reserved I/M readiness Data D bit 2 set\n", id);
    if ((D & GPF_BIT) && !Pid01Bit4Exempt()) Failure(&failed, "ECU %X  Reserved I/M readiness Data D bit 4 set\n", id);

    // Right after a code clear (engine off, outside section 11) a supported
    // monitor cannot have completed yet.
    const int e = Engine();
    if (!gEngineRunning && !section11) {
        for (int n = 0; n < 8; n++) {
            const DMonitor &m = kDMonitors[n];
            const uint8_t bit = static_cast<uint8_t>(1u << n);
            if ((C & bit) && !(D & bit) && m.Incomplete[e][0])
                Failure(&failed, m.IncompleteFormat, id, m.Incomplete[e][0], m.Incomplete[e][1]);
            if (m.CiRdyClear && ci && (D & bit))
                Failure(&failed, "ECU %X  SID $01 PID $01 Data D bit %d must be 0 for compression ignition vehicles\n",
                        id, n);
        }
    }
    // An unsupported monitor never has anything left to do.
    for (int n = 0; n < 8; n++) {
        const DMonitor &m = kDMonitors[n];
        const uint8_t bit = static_cast<uint8_t>(1u << n);
        if (!(C & bit) && (D & bit)) Failure(&failed, m.CompleteFormat, id, m.Complete[e], m.Complete[e]);
    }
    if (section11 && D != 0)
        Failure(&failed,
                "ECU %X  Supported monitors (SUP = 1 (YES)) must be complete (RDY = 0 (YES)) after I/M drive cycle\n",
                id);
    return failed ? FAIL : PASS;
}

int VerifyPid41(const uint8_t *data, int ecu, int logOnly) {
    const uint8_t A = data[1], B = data[2], C = data[3], D = data[4];
    const uint32_t id = GetEcuId(ecu);
    const Pid01Bytes s = Saved(ecu);
    const int e = Engine();
    bool failed = false;

    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
        "ECU %X  PID $41  Monitor Status  Byte A = $%02X  B = $%02X  C = $%02X  D = $%02X\n", id, A, B, C, D);
    for (int n = 0; n < 3; n++)
        LogMonitorLine(kByteBMonitors[n], "_ENA", B >> n & 1, kSupText, "_CMPL", B >> (n + 4) & 1, kDoneText, 10);
    for (int n = 0; n < 8; n++)
        LogMonitorLine(kDMonitors[n].Shown[e], "_ENA", C >> n & 1, kSupText, "_CMPL", D >> n & 1, kDoneText, 10);

    // A set reserved bit is reported, but does not fail the PID.
    auto reserved = [id](char byte, int bit) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  PID $41 Reserved Bit (Byte %c Bit %d) set (1) (must be clear (0))\n", id, byte, bit);
    };

    for (int n = 0; n < 3; n++) {
        const char *name = kByteBMonitors[n];
        if ((B >> n & 1) && !(s.B >> n & 1))
            Failure(&failed,
                    "ECU %X  If monitor enabled (%s_ENA = 1 (YES)) in PID $41 it must indicate supported (%s_SUP = 1 "
                    "(YES)) in PID $01\n",
                    id, name, name);
    }
    CheckIgnitionType(
        ecu, B & IGNITION_TYPE_BIT,
        "ECU %X  SID $01 PID $41 Data B bit 3 set (Compression Ignition) does not match user input (Non Diesel)\n",
        "ECU %X  SID $01 PID $41 Data B bit 3 clear (Spark Ignition) does not match user input (Diesel)\n", &failed);
    for (int n = 0; n < 3; n++) {
        const char *name = kByteBMonitors[n];
        if ((B >> (n + 4) & 1) && !(s.B >> n & 1))
            Failure(&failed,
                    "ECU %X  If monitor not complete (%s_CMPL = 1 (NO)) in PID $41 it must indicate supported (%s_SUP "
                    "= 1 (YES)) in PID $01\n",
                    id, name, name);
    }
    if (B & RESERVED_B_BIT) reserved('B', 7);

    const bool bit4Reserved = Pid41Bit4Reserved();
    for (int n = 0; n < 8; n++) {
        const char *name = kDMonitors[n].Pid41[e];
        if (n == 4 && bit4Reserved) {
            if (C & GPF_BIT) reserved('C', 4);
            continue;
        }
        if ((C >> n & 1) && !(s.C >> n & 1))
            Failure(&failed,
                    "ECU %X  If monitor enabled (%s_ENA = 1 (YES)) in PID $41 it must indicate supported (%s_SUP = 1 "
                    "(YES)) in PID $01\n",
                    id, name, name);
    }
    for (int n = 0; n < 8; n++) {
        const char *name = kDMonitors[n].Pid41[e];
        if (n == 4 && bit4Reserved) {
            if (D & GPF_BIT) reserved('D', 4);
            continue;
        }
        const bool incomplete = D >> n & 1, supported = s.C >> n & 1;
        if (incomplete && !supported) {
            Failure(&failed,
                    "ECU %X  If monitor not complete (%s_CMPL = 1 (NO)) in PID $41 it must indicate supported (%s_SUP "
                    "= 1 (YES)) in PID $01\n",
                    id, name, name);
            Failure(&failed,
                    "ECU %X  If monitor unsupported (%s_SUP = 0 (NO)) in PID $01 it must indicate complete (%s_CMPL = "
                    "0 (YES)) in PID $41\n",
                    id, name, name);
        } else if (!incomplete && supported && !logOnly && !gEngineRunning && !(n == 6 && e == SPARK)) {
            // With the engine off nothing has run this drive cycle; a spark
            // engine's O2 sensor heater may complete at once.
            Failure(&failed,
                    "ECU %X  If monitor supported (%s_SUP = 1 (YES)) in PID $01 it must indicate incomplete (%s_CMPL "
                    "= 1 (NO)) in PID $41\n",
                    id, name, name);
        }
    }
    return failed ? FAIL : PASS;
}

int VerifyImReadiness() {
    bool failed = false;
    if (!IsIdSupported(ANY_ECU, ID_PID, 0x01)) Failure(&failed, "SID $01 PID $01 not supported\n");
    const int result = RequestSid(SidRequest{0x01, 1, {0x01}}, 0);
    if (result == FAIL && IsIso15765()) {
        Failure(&failed, "SID $01 PID $01 request\n");
        return FAIL;
    }
    bool anyData = false;
    for (int i = 0; i < gEcuCount && i < gEcuSlots; i++)
        if (gstResponse[i].Sid01Size != 0) anyData = true;
    if (!anyData) {
        Failure(&failed, "No SID $01 PID $01 data\n");
        return FAIL;
    }
    uint32_t mask = 0;  // the required-support checks are the data verifier's
    for (int i = 0; i < gEcuCount && i < gEcuSlots; i++) {
        if (!IsIdSupported(i, ID_PID, 0x01)) continue;
        SavePid01Data(i);
        if (gstResponse[i].Sid01Size == 0)
            Failure(&failed, "ECU %X  SID $01 PID $01 data size is 0\n", GetEcuId(i));
        else if (VerifyPid01(gstResponse[i].Sid01Data.data(), i, &mask) != PASS)
            failed = true;
    }
    return failed ? FAIL : PASS;
}
