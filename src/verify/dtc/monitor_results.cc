// monitor_results.cc - service $06: every supported MID of every ECU, the record rules and the MIDs monitors require
#include "verify/dtc/monitor_results.h"

#include <algorithm>
#include <cstdint>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/decode.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "verify/dtc/dtc.h"
#include "verify/sid01/support.h"

namespace {

constexpr int RECORD_SIZE = 9;             // MID, SDTID, UASID, value, minimum, maximum
constexpr uint8_t UASID_SIGNED = 0x80;     // the value and limits are signed
constexpr uint8_t DATA_B_COMPRESSION = 0x08;  // PID $01 data B bit 3: compression-ignition layout of data C
constexpr uint8_t DATA_B_MISFIRE = 0x01;   // PID $01 data B bit 0: misfire monitor supported
constexpr uint8_t MID_A2 = 0xA2;           // cylinder misfire counts
constexpr uint8_t SDTID_A2_CYCLE = 0x0B;   // ... of this drive cycle
constexpr uint8_t SDTID_A2_AVERAGE = 0x0C; // ... averaged over the last ten drive cycles
constexpr int PID01_LAYOUT_YEAR = 2010;    // from here the data B bit 3 rules are FAILUREs

// MIDs no ECU may report in Test 5.14. Columns: first MID; last MID; only
// for compliance type US OBD II.
struct MidRange {
    uint8_t First, Last;
    bool UsOnly;
};
constexpr MidRange kProhibitedMids[] = {
    {0x15, 0x1F, false}, {0x25, 0x30, false}, {0x3F, 0x3F, false}, {0x55, 0x5F, false},
    {0x65, 0x70, false}, {0x75, 0x7F, false}, {0x87, 0x8F, false}, {0x92, 0x97, false},
    {0x9A, 0x9F, false}, {0xB4, 0xBF, false}, {0xC1, 0xDF, false}, {0xE1, 0xFF, true},
};

// The groups of MIDs that monitors require.
enum MidGroup : uint32_t {
    GROUP_01 = 1u << 0,     // O2 sensor (exhaust gas sensor) bank 1 sensor 1
    GROUP_21 = 1u << 1,     // catalyst bank 1
    GROUP_31_38 = 1u << 2,  // EGR
    GROUP_39_3D = 1u << 3,  // evaporative system
    GROUP_61_64 = 1u << 4,  // heated catalyst
    GROUP_71_74 = 1u << 5,  // secondary air
    GROUP_85_86 = 1u << 6,  // boost pressure
    GROUP_90_99 = 1u << 7,  // NOx catalyst and absorber: $90, $91, $98, $99
    GROUP_B2 = 1u << 8,     // PM filter
};

// Whose records count for a group, by the ECU's PID $01 data B bit 3.
enum Layout { ANY_LAYOUT, SPARK_LAYOUT, COMPRESSION_LAYOUT };

// The MIDs of each group. Columns: first MID; last MID; the ECU layout whose
// records count; the group. MIDs $81-$84 count for no group.
struct MidGroupRow {
    uint8_t First, Last;
    Layout EcuLayout;
    MidGroup Group;
};
constexpr MidGroupRow kMidGroups[] = {
    {0x01, 0x01, ANY_LAYOUT, GROUP_01},         {0x31, 0x38, ANY_LAYOUT, GROUP_31_38},
    {0x21, 0x21, SPARK_LAYOUT, GROUP_21},       {0x39, 0x3D, SPARK_LAYOUT, GROUP_39_3D},
    {0x61, 0x64, SPARK_LAYOUT, GROUP_61_64},    {0x71, 0x74, SPARK_LAYOUT, GROUP_71_74},
    {0x85, 0x86, COMPRESSION_LAYOUT, GROUP_85_86}, {0x90, 0x91, COMPRESSION_LAYOUT, GROUP_90_99},
    {0x98, 0x99, COMPRESSION_LAYOUT, GROUP_90_99}, {0xB2, 0xB2, COMPRESSION_LAYOUT, GROUP_B2},
};

// The MID groups a supported monitor requires of the vehicle (Test 5.14,
// ISO 15765). Columns: the PID $01 data C bit set on some ECU; the engine
// type (the operator's) the rule is for; the group; the FAILURE without it.
struct MidRequirement {
    uint8_t DataCBit;
    Layout Engine;
    MidGroup Group;
    const char *Text;
};
constexpr MidRequirement kMidRequirements[] = {
    {5, ANY_LAYOUT, GROUP_01,
     "SID $06 MID $01 not supported (Required for All Vehicles with SID $01 PID $01 Data C bit 5 set)\n"},
    {7, ANY_LAYOUT, GROUP_31_38,
     "SID $06 MID $31-$38 not supported (At least one required for All Vehicles with SID $01 PID $01 Data C bit 7 "
     "set)\n"},
    {0, SPARK_LAYOUT, GROUP_21,
     "SID $06 MID $21 not supported (Required for Spark Ignition Vehicles with SID $01 PID $01 Data C bit 0 set)\n"},
    {1, SPARK_LAYOUT, GROUP_61_64,
     "SID $06 MID $61-$64 not supported (At least one required for Spark Ignition Vehicles with SID $01 PID $01 "
     "Data C bit 1 set)\n"},
    {2, SPARK_LAYOUT, GROUP_39_3D,
     "SID $06 MID $39-$3D not supported (At least one required for Spark Ignition Vehicles with SID $01 PID $01 "
     "Data C bit 2 set)\n"},
    {3, SPARK_LAYOUT, GROUP_71_74,
     "SID $06 MID $71-$74 not supported (At least one required for Spark Ignition Vehicles with SID $01 PID $01 "
     "Data C bit 3 set)\n"},
    {6, COMPRESSION_LAYOUT, GROUP_B2,
     "SID $06 MID $B2 not supported (Required for Compression Ignition Vehicles with SID $01 PID $01 Data C bit 6 "
     "set)\n"},
    {1, COMPRESSION_LAYOUT, GROUP_90_99,
     "SID $06 MID $90, $91, $98, $99 not supported (At least one required for Compression Ignition Vehicles with "
     "SID $01 PID $01 Data C bit 1 set)\n"},
    {3, COMPRESSION_LAYOUT, GROUP_85_86,
     "SID $06 MID $85-$86 not supported (At least one required for Compression Ignition Vehicles with SID $01 PID "
     "$01 Data C bit 3 set)\n"},
};

// Compliance types whose spark-ignition vehicles may set PID $01 data C bit 4 (GPF).
constexpr int kGpfAllowed[] = {US_OBDII, EOBD_WITH_IUMPR, EOBD_NO_IUMPR, HD_OBD, HD_EOBD, CNOBD};

// What one call learns across the ECUs.
struct MonitorFindings {
    bool Misfire;      // some ECU's data B bit 0
    uint8_t DataC;     // the data C bits set on some ECU
    uint32_t Groups;   // MidGroup bits some ECU reported
    bool A2Cycle, A2Average;  // MID $A2 with SDTID $0B, $0C reported
    bool Failed;
};

int EcusInUse() { return std::min(gEcuCount, gEcuSlots); }

bool Test514() { return gTestSection == 5 && gTestSubsection == 14; }

bool SparkIgnition() { return !gUserInput.CompressionIgnition; }

uint8_t DataB(int ecu) { return gstEcuSIDData[ecu].Pid01[2]; }
uint8_t DataC(int ecu) { return gstEcuSIDData[ecu].Pid01[3]; }

void Failure(MonitorFindings &f, const char *format, uint32_t ecuId, unsigned mid)
    __attribute__((format(printf, 2, 0)));
void Failure(MonitorFindings &f, const char *format, uint32_t ecuId, unsigned mid) {
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, format, ecuId, mid);
    f.Failed = true;
}
void EcuFailure(MonitorFindings &f, const char *format, uint32_t ecuId) __attribute__((format(printf, 2, 0)));
void EcuFailure(MonitorFindings &f, const char *format, uint32_t ecuId) {
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, format, ecuId);
    f.Failed = true;
}

// Test 5.14, ISO 15765: the ECU's PID $01 data B and C as read by the service
// $01 check, and what they add to the vehicle's monitors.
void CheckPid01Layout(int ecu, MonitorFindings &f) {
    const uint8_t b = DataB(ecu), c = DataC(ecu);
    const uint32_t id = GetEcuId(ecu);
    const bool compressionBit = b & DATA_B_COMPRESSION;
    if (ContainsImReadiness(ecu)) {
        if (gUserInput.ModelYear >= PID01_LAYOUT_YEAR) {
            if (!SparkIgnition() && !compressionBit)
                EcuFailure(f, "ECU %X  SID $01 PID $01 Data B bit 3 must = 1 for Compression Ignition Vehicles\n", id);
            if (SparkIgnition() && compressionBit)
                EcuFailure(f, "ECU %X  SID $01 PID $01 Data B bit 3 must = 0 for Spark Ignition Vehicles\n", id);
        } else if (!SparkIgnition() && !compressionBit) {
            Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "ECU %X  SID $01 PID $01 Data B bit 3 should = 1 for Compression Ignition Vehicles\n", id);
        }
    }
    const bool gpfAllowed = SparkIgnition() && std::find(std::begin(kGpfAllowed), std::end(kGpfAllowed),
                                                         gUserInput.ComplianceType) != std::end(kGpfAllowed);
    if ((c & 0x10) && !gpfAllowed)
        EcuFailure(f,
                   "ECU %X  SID $01 PID $01 Data C bit 4 is set (Must be 0 for Compression Ignition and Non-China, "
                   "US, EU Spark Ignition Vehicles)\n",
                   id);
    if (compressionBit && (c & 0x04))
        EcuFailure(f, "ECU %X  SID $01 PID $01 Data C bit 2 is set (Must be 0 for Compression Ignition Vehicles)\n",
                   id);
    if (b & DATA_B_MISFIRE) f.Misfire = true;
    f.DataC |= c;
}

bool Prohibited(uint8_t mid) {
    for (const MidRange &r : kProhibitedMids)
        if (mid >= r.First && mid <= r.Last && (!r.UsOnly || gUserInput.ComplianceType == US_OBDII)) return true;
    return false;
}

uint32_t GroupsOf(uint8_t mid, int ecu) {
    const Layout layout = DataB(ecu) & DATA_B_COMPRESSION ? COMPRESSION_LAYOUT : SPARK_LAYOUT;
    uint32_t groups = 0;
    for (const MidGroupRow &row : kMidGroups)
        if (mid >= row.First && mid <= row.Last && (row.EcuLayout == ANY_LAYOUT || row.EcuLayout == layout))
            groups |= row.Group;
    return groups;
}

uint16_t Word(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// One test record of the ECU's answer.
void CheckRecord(int ecu, const uint8_t *record, MonitorFindings &f) {
    const uint8_t mid = record[0], sdtid = record[1], uasid = record[2];
    const uint16_t value = Word(record + 3), min = Word(record + 5), max = Word(record + 7);
    const uint32_t id = GetEcuId(ecu);
    const bool can = IsIso15765();

    // A clear resets every result but the O2 sensor thresholds (standard
    // test IDs $01-$04 of MIDs up to $10 are constants) and, while the engine
    // idles in Test 5.14, the misfire counts.
    const bool keptResult = (mid <= 0x10 && sdtid <= 0x04) || (Test514() && mid >= 0xA1 && mid <= 0xB1);
    if (can && gTestSection != 11 && !keptResult && (value != 0 || min != 0 || max != 0))
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  SID $06 MID $%02X test value/limits not reset\n",
            id, mid);

    if (Test514()) {
        if (Prohibited(mid))
            Failure(f, "ECU %X  SID $06 MID $%02X support prohibited\n", id, mid);
        else
            f.Groups |= GroupsOf(mid, ecu);
    }
    if (can && mid == MID_A2) {
        if (sdtid == SDTID_A2_CYCLE) f.A2Cycle = true;
        if (sdtid == SDTID_A2_AVERAGE) f.A2Average = true;
    }

    // ISO 15765 results before the dynamic sections are those of a clear: no limits yet.
    if (can && gTestSection != 11) return;
    const bool below = uasid & UASID_SIGNED ? static_cast<int16_t>(value) < static_cast<int16_t>(min) : value < min;
    const bool above = uasid & UASID_SIGNED ? static_cast<int16_t>(value) > static_cast<int16_t>(max) : value > max;
    if (below) Failure(f, "ECU %X  SID $06 MID $%02X test value exceeded min\n", id, mid);
    if (above) Failure(f, "ECU %X  SID $06 MID $%02X test value exceeded max\n", id, mid);
}

// The vehicle's rules on ISO 15765 once every ECU was asked.
void CheckVehicle(MonitorFindings &f) {
    const bool a2Both = f.A2Cycle && f.A2Average;
    const bool usRules = IsUsOrHd(gUserInput.ComplianceType);
    if (!Test514()) {
        if (usRules && !a2Both) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "SID $06 MID $A2 SDTID $0B or $0C not supported by the vehicle\n");
            f.Failed = true;
        }
        return;
    }
    if (f.Misfire && usRules && !a2Both) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "SID $06 MID $A2 SDTID $0B or $0C not supported (Required for All Vehicles with SID $01 PID $01 Data B "
            "bit 0 set)\n");
        f.Failed = true;
    }
    const Layout engine = SparkIgnition() ? SPARK_LAYOUT : COMPRESSION_LAYOUT;
    for (const MidRequirement &r : kMidRequirements) {
        if ((r.Engine != ANY_LAYOUT && r.Engine != engine) || !(f.DataC & (1u << r.DataCBit)) || (f.Groups & r.Group))
            continue;
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", r.Text);
        f.Failed = true;
    }
}

}  // namespace

int VerifyMonitorTestResults() {
    const uint32_t failures = GetFailureCount();
    if (VerifyIdSupport(ID_MID, 0) != PASS) return FAIL;

    MonitorFindings f = {};
    const bool can = IsIso15765();
    for (int i = 0; i < EcusInUse(); i++) {
        if (Test514() && can) CheckPid01Layout(i, f);
        for (unsigned mid = 0x01; mid <= 0xFF; mid++) {
            if (IsSupportId(mid) || !IsIdSupported(i, ID_MID, mid)) continue;
            if (RequestSid(SidRequest{0x06, 1, {static_cast<uint8_t>(mid)}}, 0) == FAIL) {
                Failure(f, "ECU %X  SID $06 MID $%02X request\n", GetEcuId(i), mid);
                continue;
            }
            const EcuResponse &r = gstResponse[i];
            if (r.Sid06Size == 0) {
                Failure(f, "ECU %X  No SID $06 MID $%02X data\n", GetEcuId(i), mid);
                continue;
            }
            for (int at = 0; at + RECORD_SIZE <= r.Sid06Size; at += RECORD_SIZE)
                CheckRecord(i, r.Sid06Data.data() + at, f);
        }
    }
    if (can) CheckVehicle(f);
    if (can && gTestSection != 11 && VerifyGroupIdSupport(ID_MID) != PASS) return FAIL;
    return f.Failed || GetFailureCount() != failures ? FAIL : PASS;
}
