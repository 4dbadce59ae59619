// vehicle_information.cc - which INFs a vehicle must announce, every announced INF asked, each answer to its checker
#include "verify/sid09/vehicle_information.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "log/log.h"
#include "obd/protocol.h"
#include "obd/store.h"
#include "verify/sid01/support.h"
#include "verify/sid09/inf_answer.h"
#include "verify/sid09/inf_checkers.h"
#include "verify/sid09/inf_ident.h"
#include "verify/sid09/vin_calid_cvn.h"

namespace {

constexpr int ALWAYS = 0;                       // FailureFrom: a FAILURE in every model year
constexpr int NEVER = INT16_MAX;                // FailureFrom: a WARNING in every model year
constexpr int IGNITION_TYPE_MODEL_YEAR = 2010;  // the ignition-type lines are FAILUREs from this year

// One bit per value of the operator's vehicle, powertrain and engine answers.
constexpr uint8_t Bit(int value) { return value >= 0 && value < 8 ? static_cast<uint8_t>(1u << value) : 0; }
constexpr uint8_t ANY = 0xFF;
constexpr uint8_t LIGHT_OR_MEDIUM = Bit(LD) | Bit(MD);  // light duty or medium duty truck (chassis)
constexpr uint8_t NOT_HEAVY = ANY & ~Bit(HD);
constexpr uint8_t MEDIUM_OR_HEAVY = Bit(MD) | Bit(MDDC) | Bit(HD);
constexpr uint8_t NOT_CONVENTIONAL = ANY & ~Bit(CONV);
constexpr uint16_t EUROPEAN = ComplianceBit(EOBD_WITH_IUMPR) | ComplianceBit(EOBD_NO_IUMPR);

bool VehicleIs(uint8_t vehicles, uint8_t powertrains, uint8_t engines) {
    return (vehicles & Bit(gUserInput.VehicleType)) && (powertrains & Bit(gUserInput.PowertrainType)) &&
           (engines & Bit(gUserInput.EngineType));
}

// The INFs whose support is counted before anything is asked, in the order
// each ECU is looked at ($15, $1D and $20 are not among them). Columns: first
// INF; last INF.
constexpr uint8_t kKnownInfs[][2] = {
    {0x02, 0x02}, {0x04, 0x04}, {0x06, 0x06}, {0x08, 0x08}, {0x0A, 0x0B}, {0x0D, 0x0D},
    {0x12, 0x14}, {0x16, 0x1C}, {0x1E, 0x1F}, {0x21, 0x29}, {0x41, 0x5B}, {0x61, 0x78},
};
constexpr int KnownInfCount() {
    int n = 0;
    for (const auto &range : kKnownInfs) n += range[1] - range[0] + 1;
    return n;
}
static_assert(KnownInfCount() == 79, "the known-INF list has 79 INFs");

// ---- Rules on how many ECUs announce an INF -----------------------------------

enum CountTest : uint8_t {
    COUNT_ZERO,          // no ECU announces the INF
    COUNT_NONZERO,       // some ECU does
    COUNT_ABOVE_ONE,     // more than one does
    COUNT_NOT_ONE,       // none, or more than one
    COUNT_NOT_OBD_ECUS,  // not exactly the operator's number of OBD ECUs
    COUNT_BELOW_REPROG,  // fewer than the operator's number of reprogrammable ECUs
    BOTH_NONZERO,        // the INF and the second INF are both announced
    BOTH_ZERO,           // neither is
};

// What a rule's line prints besides its text.
enum RuleArgs : uint8_t {
    ARGS_INF,             // the INF ("$%02X"), when the text has a placeholder
    ARGS_EACH_ECU,        // one line for each ECU that announces the INF ("%X")
    ARGS_COUNT_EXPECTED,  // the number of ECUs that announce it and the number expected ("%d", "%d")
};

// One rule on the support of an INF. Columns:
//   First, Last   the INFs the rule is about, each in turn (ascending)
//   Second        BOTH_*: the other INF
//   Test          what the number of announcing ECUs must be for the line
//   Compliance    the compliance types the rule is for
//   FromYear      the first model year it applies to (0: every year)
//   Vehicles, Powertrains, Engines   the vehicles it is for (bits of the answers)
//   FailureFrom   the line is a FAILURE from this model year, a WARNING before
//   Else          only when the row above gave no line for the INF
//   Args          what the line prints
//   Text          the line
//   EarlyText     the WARNING line before FailureFrom, where it differs (null: Text)
struct SupportRule {
    uint8_t First, Last, Second;
    CountTest Test;
    uint16_t Compliance;
    int16_t FromYear;
    uint8_t Vehicles, Powertrains, Engines;
    int16_t FailureFrom;
    bool Else;
    RuleArgs Args;
    const char *Text;
    const char *EarlyText;
};

// Test 5.17: the support-count rules, applied in the order of the rows.
// clang-format off
constexpr SupportRule kSupportCountRules[] = {
    {0x02, 0x02, 0, COUNT_ZERO, US_AND_HD | ComplianceBit(HD_EOBD), 0, ANY, ANY, ANY, ALWAYS, false, ARGS_INF,
     "INF $2 (VIN) not supported by any ECUs\n", nullptr},
    {0x02, 0x02, 0, COUNT_ZERO, ANY_COMPLIANCE, 0, ANY, ANY, ANY, NEVER, true, ARGS_INF,
     "INF $2 (VIN) not supported by any ECUs\n", nullptr},
    {0x02, 0x02, 0, COUNT_ABOVE_ONE, ANY_COMPLIANCE, 0, ANY, ANY, ANY, ALWAYS, false, ARGS_EACH_ECU,
     "INF $2 (VIN) supported by multiple ECUs ( ECU %X )\n", nullptr},
    {0x04, 0x04, 0, COUNT_NOT_OBD_ECUS, ANY_COMPLIANCE, 0, ANY, ANY, ANY, ALWAYS, false, ARGS_COUNT_EXPECTED,
     "INF $4 (CALID) not supported by expected number of ECUs ( %d support, %d expected)!\n", nullptr},
    {0x06, 0x06, 0, COUNT_BELOW_REPROG, US_SET, 0, ANY, ANY, ANY, ALWAYS, false, ARGS_COUNT_EXPECTED,
     "INF $6 (CVN) supported by less than the expected number of ECUs ( %d support, %d expected)!\n", nullptr},
    {0x08, 0x08, 0x0B, BOTH_NONZERO, IUMPR_SET, 0, ANY, ANY, ANY, ALWAYS, false, ARGS_INF,
     "Both INF $8 and INF $B are supported!\n", nullptr},
    {0x08, 0x08, 0x0B, BOTH_ZERO, US_AND_HD, 2007, ANY, ANY, ANY, ALWAYS, false, ARGS_INF,
     "Neither INF $8 nor INF $B is supported! (Support for one required for MY 2007 and later vehicles)\n", nullptr},
    {0x08, 0x08, 0x0B, BOTH_ZERO, NEITHER_SET, 0, ANY, ANY, ANY, ALWAYS, true, ARGS_INF,
     "Neither INF $8 nor INF $B is supported!\n", nullptr},
    {0x0A, 0x0A, 0, COUNT_NOT_OBD_ECUS, US_SET, 2010, ANY, ANY, ANY, ALWAYS, false, ARGS_INF,
     "INF $A (ECU_NAME) is not supported by all ECUs! (Required for MY 2010 and later vehicles)\n", nullptr},
    {0x0D, 0x0D, 0, COUNT_NOT_ONE, ComplianceBit(HD_OBD), 2013, ANY, ANY, ANY, ALWAYS, false, ARGS_INF,
     "INF $D (ESN) is not supported by one and only one ECU! (Required for MY 2013 and later Heavy Duty vehicles)\n",
     nullptr},
    {0x12, 0x12, 0, COUNT_ZERO, ComplianceBit(US_OBDII) | ComplianceBit(CNOBD), 2014, ANY, Bit(PHEV), ANY, ALWAYS,
     false, ARGS_INF,
     "INF $12 (FEOCNTR) is not supported by any ECU! (Required for MY 2014 and later PHEV vehicles)\n", nullptr},
    {0x14, 0x14, 0, COUNT_ZERO, ComplianceBit(US_OBDII), 2017, ANY, ANY, Bit(GASOLINE), NEVER, false, ARGS_INF,
     "INF $14 (EVAP_DIST) is not supported by any ECU! (Required for vehicles that meet the LEV III / Tier 3 EVAP "
     "requirements)\n", nullptr},
    {0x13, 0x13, 0, COUNT_ZERO, ComplianceBit(US_OBDII), 2019, LIGHT_OR_MEDIUM, ANY, ANY, 2021, false, ARGS_INF,
     "INF $13 (TG/EFN) is not supported by any ECU! (Required for MY 2019 and later Light Duty vehicles)\n", nullptr},
    {0x13, 0x13, 0, COUNT_ABOVE_ONE, ComplianceBit(US_OBDII), 2019, LIGHT_OR_MEDIUM, ANY, ANY, 2021, false, ARGS_INF,
     "INF $13 (TG/EFN) supported by more than one ECU!\n", nullptr},
    {0x16, 0x16, 0, COUNT_ZERO, ComplianceBit(US_OBDII), 2019, LIGHT_OR_MEDIUM, ANY, ANY, 2021, false, ARGS_INF,
     "INF $16 (ERT/IERT) is not supported by any ECU! (Required for MY 2019 and later Light Duty vehicles)\n", nullptr},
    {0x17, 0x17, 0, COUNT_ZERO, ComplianceBit(US_OBDII), 2019, LIGHT_OR_MEDIUM, ANY, ANY, 2021, false, ARGS_INF,
     "INF $17 (DT/FC) is not supported by any ECU! (Required for MY 2019 and later Light Duty vehicles)\n", nullptr},
    {0x18, 0x18, 0, COUNT_ZERO, ComplianceBit(US_OBDII), 2019, LIGHT_OR_MEDIUM, ANY, ANY, 2021, false, ARGS_INF,
     "INF $18 (PKE/EOE) is not supported by any ECU! (Required for MY 2019 and later Light Duty vehicles)\n", nullptr},
    {0x19, 0x19, 0, COUNT_ZERO, ComplianceBit(US_OBDII), 2019, LIGHT_OR_MEDIUM, ANY, ANY, 2021, false, ARGS_INF,
     "INF $19 (PSA) is not supported by any ECU! (Required for MY 2019 and later Light Duty vehicles)\n", nullptr},
    {0x1A, 0x1A, 0, COUNT_ZERO, ComplianceBit(US_OBDII), 2019, LIGHT_OR_MEDIUM, Bit(PHEV), ANY, 2021, false, ARGS_INF,
     "INF $1A (PHEVDD) is not supported by any ECU! (Required for MY 2019 and later Light Duty PHEV vehicles)\n",
     nullptr},
    {0x1B, 0x1B, 0, COUNT_ZERO, ComplianceBit(US_OBDII), 2019, LIGHT_OR_MEDIUM, Bit(PHEV), ANY, 2021, false, ARGS_INF,
     "INF $1B (CDFC/CIFC) is not supported by any ECU! (Required for MY 2019 and later Light Duty PHEV vehicles)\n",
     nullptr},
    {0x1C, 0x1C, 0, COUNT_ZERO, ComplianceBit(US_OBDII), 2019, LIGHT_OR_MEDIUM, Bit(PHEV), ANY, 2021, false, ARGS_INF,
     "INF $1C (CDEOGE/CDERGE/GE) is not supported by any ECU! (Required for MY 2019 and later Light Duty PHEV "
     "vehicles)\n", nullptr},
    {0x17, 0x17, 0, COUNT_ZERO, EUROPEAN, 2020, Bit(LD), ANY, ANY, 2021, false, ARGS_INF,
     "INF $17 (DT/FC) is not supported by any ECU! (Required for MY 2020 and later Light Duty vehicles)\n", nullptr},
    {0x1A, 0x1A, 0, COUNT_ZERO, EUROPEAN, 2020, Bit(LD), Bit(PHEV), ANY, 2021, false, ARGS_INF,
     "INF $1A (PHEVDD) is not supported by any ECU! (Required for MY 2020 and later Light Duty PHEV vehicles)\n",
     nullptr},
    {0x1B, 0x1B, 0, COUNT_ZERO, EUROPEAN, 2020, Bit(LD), Bit(PHEV), ANY, 2021, false, ARGS_INF,
     "INF $1B (CDFC/CIFC) is not supported by any ECU! (Required for MY 2020 and later Light Duty PHEV vehicles)\n",
     nullptr},
    {0x1C, 0x1C, 0, COUNT_ZERO, EUROPEAN, 2020, Bit(LD), Bit(PHEV), ANY, 2021, false, ARGS_INF,
     "INF $1C (CDEOGE/CDERGE/GE) is not supported by any ECU! (Required for MY 2020 and later Light Duty PHEV "
     "vehicles)\n", nullptr},
};

// Test 5.17: the heavy-duty INFs $41 to $5B and the INFs $61 to $78, applied
// to each INF in ascending order ($4A to $4F are reserved; $5C to $60 have no rule).
constexpr SupportRule kHeavyDutyInfRules[] = {
    {0x41, 0x49, 0, COUNT_NONZERO, ComplianceBit(US_OBDII), 0, NOT_HEAVY, ANY, ANY, ALWAYS, false, ARGS_INF,
     "INF $%02X is supported by an ECU! (Should only be supported by Heavy Duty vehicles)\n", nullptr},
    {0x41, 0x46, 0, COUNT_ZERO, ComplianceBit(HD_OBD), 2022, Bit(HD), Bit(CONV), ANY, 2024, false, ARGS_INF,
     "INF $%02X is not supported by any ECU! (Required for MY 2024 and later Heavy Duty vehicles)\n",
     "INF $%02X is not supported by any ECU! ((May be supported from MY 2022, but required for MY 2024 and later "
     "Heavy Duty vehicles)\n"},
    {0x47, 0x49, 0, COUNT_ZERO, ComplianceBit(HD_OBD), 2022, Bit(HD), Bit(PHEV), ANY, 2024, false, ARGS_INF,
     "INF $%02X is not supported by any ECU! (Required for MY 2024 and later Heavy Duty PHEV vehicles)\n",
     "INF $%02X is not supported by any ECU! (May be supported from MY 2022, but required for MY 2024 and later "
     "Heavy Duty PHEV vehicles)\n"},
    {0x4A, 0x4F, 0, COUNT_NONZERO, ANY_COMPLIANCE, 0, ANY, ANY, ANY, ALWAYS, false, ARGS_INF,
     "INF $%02X is supported by an ECU! (Reserved infotype)\n", nullptr},
    {0x50, 0x5B, 0, COUNT_NONZERO, ComplianceBit(US_OBDII), 0, NOT_HEAVY, ANY, ANY, ALWAYS, false, ARGS_INF,
     "INF $%02X is supported by an ECU! (Should only be supported by Heavy Duty vehicles)\n", nullptr},
    {0x50, 0x50, 0, COUNT_ZERO, ComplianceBit(HD_OBD), 2022, Bit(HD), Bit(PHEV), ANY, 2024, false, ARGS_INF,
     "INF $%02X is not supported by any ECU! (Required for MY 2024 and later Heavy Duty PHEV vehicles)\n",
     "INF $%02X is not supported by any ECU! (May be supported from MY 2022, but required for MY 2024 and later "
     "Heavy Duty PHEV vehicles)\n"},
    {0x51, 0x51, 0, COUNT_ZERO, ComplianceBit(HD_OBD), 2022, Bit(HD), Bit(SS), ANY, 2024, false, ARGS_INF,
     "INF $%02X is not supported by any ECU! (Required for MY 2024 and later Heavy Duty S/S vehicles)\n",
     "INF $%02X is not supported by any ECU! ((May be supported from MY 2022, but required for MY 2024 and later "
     "Heavy Duty S/S vehicles)\n"},
    {0x52, 0x5B, 0, COUNT_ZERO, ComplianceBit(HD_OBD), 2022, Bit(HD), ANY, ANY, NEVER, false, ARGS_INF,
     "INF $%02X is not supported by any ECU! ((May be supported from MY 2022, but required for MY 2024 and later "
     "Heavy Duty vehicles)\n", nullptr},
    {0x61, 0x76, 0, COUNT_ZERO, US_AND_HD, 2022, MEDIUM_OR_HEAVY, Bit(CONV), Bit(DIESEL), 2024, false, ARGS_INF,
     "INF $%02X is not supported by any ECU! (Required for MY 2024 and later Heavy Duty and Medium Duty Diesel "
     "vehicles)\n",
     "INF $%02X is not supported by any ECU! (May be supported from MY 2022, but required for MY 2024 and later "
     "Heavy Duty and Medium Duty Diesel vehicles)\n"},
    {0x77, 0x78, 0, COUNT_ZERO, US_AND_HD, 2024, MEDIUM_OR_HEAVY, Bit(CONV), Bit(DIESEL), 2024, false, ARGS_INF,
     "INF $%02X is not supported by any ECU! (Required for MY 2024 and later Heavy Duty and Medium Duty Diesel "
     "vehicles)\n", nullptr},
    // Every vehicle but a conventional compression-ignition medium or heavy one.
    {0x61, 0x78, 0, COUNT_NONZERO, ComplianceBit(US_OBDII), 0, ANY, NOT_CONVENTIONAL, ANY, NEVER, false, ARGS_INF,
     "INF $%02X is supported by an ECU! (Should only be supported by Heavy Duty or Medium Duty Diesel vehicles)\n",
     nullptr},
    {0x61, 0x78, 0, COUNT_NONZERO, ComplianceBit(US_OBDII), 0, ANY, Bit(CONV), Bit(GASOLINE), NEVER, false, ARGS_INF,
     "INF $%02X is supported by an ECU! (Should only be supported by Heavy Duty or Medium Duty Diesel vehicles)\n",
     nullptr},
    {0x61, 0x78, 0, COUNT_NONZERO, ComplianceBit(US_OBDII), 0, Bit(LD), Bit(CONV), Bit(DIESEL), NEVER, false, ARGS_INF,
     "INF $%02X is supported by an ECU! (Should only be supported by Heavy Duty or Medium Duty Diesel vehicles)\n",
     nullptr},
};

// Tests 9.22 and 9.23: an INF of the test's sequence that no ECU announces.
constexpr SupportRule kCounterSupportRules[] = {
    {0x16, 0x19, 0, COUNT_ZERO, ComplianceBit(US_OBDII), 2019, LIGHT_OR_MEDIUM, ANY, ANY, 2021, false, ARGS_INF,
     "INF $%02X is not supported by any ECU! (Required for MY 2019 and later Light Duty vehicles)\n", nullptr},
    {0x1A, 0x1C, 0, COUNT_ZERO, ComplianceBit(US_OBDII), 2019, LIGHT_OR_MEDIUM, Bit(PHEV), ANY, 2021, false, ARGS_INF,
     "INF $%02X is not supported by any ECU! (Required for MY 2019 and later Light Duty PHEV vehicles)\n", nullptr},
    {0x17, 0x17, 0, COUNT_ZERO, EUROPEAN, 2020, LIGHT_OR_MEDIUM, ANY, ANY, 2021, false, ARGS_INF,
     "INF $%02X is not supported by any ECU! (Required for MY 2020 and later Light Duty vehicles)\n", nullptr},
    {0x1A, 0x1C, 0, COUNT_ZERO, EUROPEAN, 2020, LIGHT_OR_MEDIUM, Bit(PHEV), ANY, 2021, false, ARGS_INF,
     "INF $%02X is not supported by any ECU! (Required for MY 2020 and later Light Duty PHEV vehicles)\n", nullptr},
    {0x41, 0x44, 0, COUNT_ZERO, ANY_COMPLIANCE, 2022, ANY, ANY, ANY, 2024, false, ARGS_INF,
     "INF $%02X is not supported by any ECU! (Required for MY 2022 and later Heavy Duty vehicles)\n", nullptr},
};
// clang-format on

// How many of the responding ECUs announce each INF.
using SupportCounts = std::array<int, 256>;

// Logs `text` as a FAILURE or a WARNING with the arguments of its row.
void RuleLine(LogType type, const char *text, unsigned a, unsigned b) __attribute__((format(printf, 2, 0)));
void RuleLine(LogType type, const char *text, unsigned a, unsigned b) {
    Log(type, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, text, a, b);
}

bool CountTestHolds(const SupportRule &rule, const SupportCounts &counts, unsigned inf) {
    const int count = counts[inf];
    switch (rule.Test) {
        case COUNT_ZERO:
            return count == 0;
        case COUNT_NONZERO:
            return count != 0;
        case COUNT_ABOVE_ONE:
            return count > 1;
        case COUNT_NOT_ONE:
            return count != 1;
        case COUNT_NOT_OBD_ECUS:
            return count != gUserInput.ObdEcuCount;
        case COUNT_BELOW_REPROG:
            return count < gUserInput.ReprogEcuCount;
        case BOTH_NONZERO:
            return count != 0 && counts[rule.Second] != 0;
        case BOTH_ZERO:
            return count == 0 && counts[rule.Second] == 0;
    }
    return false;
}

// The rule's line for `inf` when the vehicle is one it is for and the count
// test holds. True when a line was logged.
bool ApplySupportRule(const SupportRule &rule, const SupportCounts &counts, unsigned inf) {
    if (!ComplianceIn(rule.Compliance) || gUserInput.ModelYear < rule.FromYear ||
        !VehicleIs(rule.Vehicles, rule.Powertrains, rule.Engines) || !CountTestHolds(rule, counts, inf))
        return false;
    const bool failure = gUserInput.ModelYear >= rule.FailureFrom;
    const LogType type = failure ? LOG_FAILURE : LOG_WARNING;
    const char *text = !failure && rule.EarlyText ? rule.EarlyText : rule.Text;
    switch (rule.Args) {
        case ARGS_INF:
            RuleLine(type, text, inf, 0);
            break;
        case ARGS_COUNT_EXPECTED:
            RuleLine(type, text, static_cast<unsigned>(counts[inf]),
                     rule.Test == COUNT_BELOW_REPROG ? gUserInput.ReprogEcuCount : gUserInput.ObdEcuCount);
            break;
        case ARGS_EACH_ECU:
            for (int i = 0; i < gEcuCount; i++)
                if (IsIdSupported(i, ID_INF, inf)) RuleLine(type, text, GetEcuId(i), 0);
            break;
    }
    return true;
}

// Applies the rules row by row, each row's INFs in ascending order.
template <size_t N>
void ApplyRulesByRow(const SupportRule (&rules)[N], const SupportCounts &counts) {
    std::array<bool, 256> fired = {};
    for (const SupportRule &rule : rules) {
        std::array<bool, 256> firedNow = {};
        for (unsigned inf = rule.First; inf <= rule.Last; inf++)
            if (!(rule.Else && fired[inf])) firedNow[inf] = ApplySupportRule(rule, counts, inf);
        fired = firedNow;
    }
}

// Applies to one INF every row that is about it, in the order of the rows.
template <size_t N>
void ApplyRulesToInf(const SupportRule (&rules)[N], const SupportCounts &counts, unsigned inf) {
    bool fired = false;
    for (const SupportRule &rule : rules) {
        if (inf < rule.First || inf > rule.Last) continue;
        if (!(rule.Else && fired)) fired = ApplySupportRule(rule, counts, inf);
    }
}

// ---- The pre-check of each ECU -------------------------------------------------

constexpr char kBit3Mismatch[] =
    "ECU %X  SID $01 PID $01 DATA_B Bit_3 does not match Operator Selected Ignition Type (Required for MY 2010 and "
    "later vehicles)\n";
constexpr char kBit3MismatchEarly[] =
    "ECU %X  PID 01 DATA_B Bit_3 does not match Operator Selected Ignition Type (Required for MY 2010 and later "
    "vehicles)\n";
constexpr char kInf08Mismatch[] =
    "ECU %X  SID $09 IPT (INF $08) support does not match Operator Selected Ignition Type (Required for MY 2010 and "
    "later vehicles)\n";
constexpr char kInf0BMismatch[] =
    "ECU %X  SID $09 IPT (INF $0B) support does not match Operator Selected Ignition Type (Required for MY 2010 and "
    "later vehicles)\n";

// The IPT INF an ECU announces against the operator's engine type and the
// ignition type of the ECU's PID $01 (B bit 3 set: compression ignition). The
// lines are FAILUREs from model year 2010, WARNINGs before; a combination
// without a row has no line. Columns: INF announced; operator's engine type;
// B bit 3; only for the IUMPR set; the first line; the second line (null:
// none); the second line before 2010 where it differs (null: the same).
struct IgnitionRule {
    uint8_t Inf;
    int Engine;
    bool Bit3;
    bool IumprOnly;
    const char *First;
    const char *Second;
    const char *SecondEarly;
};
// clang-format off
constexpr IgnitionRule kIgnitionRules[] = {
    {0x08, GASOLINE, true,  true,  kBit3Mismatch,  nullptr,       nullptr},
    {0x08, DIESEL,   true,  false, kInf08Mismatch, nullptr,       nullptr},
    {0x08, DIESEL,   false, false, kInf08Mismatch, kBit3Mismatch, nullptr},
    {0x0B, DIESEL,   false, false, kBit3Mismatch,  nullptr,       nullptr},
    {0x0B, GASOLINE, false, false, kInf0BMismatch, nullptr,       nullptr},
    {0x0B, GASOLINE, true,  false, kInf0BMismatch, kBit3Mismatch, kBit3MismatchEarly},
};
// clang-format on

// Applies only to an ECU that reports misfire, fuel-system or any
// non-continuous monitoring in its saved PID $01 (B bit 0 or 1, or C).
void CheckIgnitionType(int ecu, uint8_t inf) {
    const uint8_t *pid01 = gstEcuSIDData[ecu].Pid01;  // PID, A, B, C, D
    const uint8_t b = pid01[2], c = pid01[3];
    if (!(b & 0x03) && c == 0) return;
    const bool bit3 = (b & 0x08) != 0;
    const bool failure = gUserInput.ModelYear >= IGNITION_TYPE_MODEL_YEAR;
    const LogType type = failure ? LOG_FAILURE : LOG_WARNING;
    for (const IgnitionRule &rule : kIgnitionRules) {
        if (rule.Inf != inf || rule.Engine != gUserInput.EngineType || rule.Bit3 != bit3) continue;
        if (rule.IumprOnly && !ComplianceIn(IUMPR_SET)) continue;
        Log(type, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, rule.First, GetEcuId(ecu));
        if (rule.Second)
            Log(type, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, !failure && rule.SecondEarly ? rule.SecondEarly : rule.Second,
                GetEcuId(ecu));
    }
}

// ---- The request loop ----------------------------------------------------------

// What the driver keeps of each ECU's count INFs.
enum KeptCount : int8_t {
    KEEP_NONE = -1,
    KEEP_CALIDS = 0,             // INF $03: the CALID messages
    KEEP_CVNS = 1,               // INF $05: the CVNs
    KEEP_IPT_MESSAGES = 2,       // INF $07: the IPT messages
    KEEP_ECU_NAME_MESSAGES = 3,  // INF $09: the ECU-name messages
    KEPT_COUNTS = 4,
};

// The count INFs of the K-line and J1850 protocols: each is the number of
// messages of another INF. Columns: count INF; the numbers allowed (from, to,
// a multiple of); the FAILURE line for another number (ECU, number; null:
// none); what the driver keeps it as.
struct CountInfRule {
    uint8_t Inf;
    uint8_t Min, Max, Multiple;
    const char *Invalid;
    KeptCount Keep;
};
// clang-format off
constexpr CountInfRule kCountInfs[] = {
    {0x01, 5, 5,   1, "ECU %X  INF $1 (VIN Count) NODI = %d (should be 5)\n", KEEP_NONE},
    {0x03, 0, 255, 4, "ECU %X  INF $3 (CALID Count) NODI = %d (should be a multiple of 4)\n", KEEP_CALIDS},
    {0x05, 0, 255, 1, nullptr, KEEP_CVNS},
    {0x07, 8, 10,  1, "ECU %X  INF $7 (IPT Count) is invalid   Message Count = %d\n", KEEP_IPT_MESSAGES},
    {0x09, 5, 5,   1, "ECU %X  INF $9 (IPT Count) is invalid   Message Count = %d (should be 0x05)\n",
     KEEP_ECU_NAME_MESSAGES},
    {0x0C, 5, 5,   1, "ECU %X  INF $C (ESN Count) is invalid   Message Count = %d (should be 0x05)\n", KEEP_NONE},
    {0x0E, 5, 5,   1, "ECU %X  INF $E (EROTAN Count) is invalid   Message Count = %d (should be 0x05)\n", KEEP_NONE},
};
// clang-format on

const CountInfRule *FindCountInf(uint8_t inf) {
    for (const CountInfRule &rule : kCountInfs)
        if (rule.Inf == inf) return &rule;
    return nullptr;
}

// K-line and J1850: the message count of an INF must be what its count INF
// said. Columns: INF; the count it must match; the FAILURE line (ECU, message count).
struct MessageCountRule {
    uint8_t Inf;
    KeptCount Count;
    const char *Mismatch;
};
constexpr MessageCountRule kMessageCountRules[] = {
    {0x08, KEEP_IPT_MESSAGES, "ECU %X  INF $8 (IPT) Message Count = %d (should match INF7)\n"},
    {0x0A, KEEP_ECU_NAME_MESSAGES, "ECU %X  INF $A (ECU Name) Message Count = %d (should match INF9)\n"},
    {0x0B, KEEP_IPT_MESSAGES, "ECU %X  INF $B (IPT) Message Count = %d (should match INF7)\n"},
};

// One run of VerifyVehicleInformation, cleared at its start.
struct VehicleInfoRun {
    // Per ECU, the numbers its count INFs gave (KeptCount).
    std::array<std::array<int, MAX_ECU_SLOTS>, KEPT_COUNTS> Kept;
    // The ECUs that answered INF $02, $06, $08 and $0B.
    int VinResponses, CvnResponses, Inf08Responses, Inf0BResponses;
};

// The ECU's answer to the INF just asked is there: else the FAILURE line.
bool HasInfData(int ecu, uint8_t inf) {
    if (InfStoredSize(ecu) != 0) return true;
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  No INF $%02X data\n", GetEcuId(ecu), inf);
    return false;
}

// A checker of the table, PASS when the INF has none.
int RunChecker(uint8_t inf, int ecu) {
    const InfChecker checker = FindInfChecker(inf);
    return checker ? checker(ecu) : PASS;
}

// The step of one ECU's answer to `inf`. PASS or FAIL.
int InfStep(VehicleInfoRun &run, uint8_t inf, int ecu) {
    if (const CountInfRule *count = FindCountInf(inf)) {
        const bool valid = CheckCountInf(ecu, inf);
        if (count->Keep != KEEP_NONE)
            run.Kept[static_cast<size_t>(count->Keep)][static_cast<size_t>(ecu)] = InfNodi(ecu);
        return valid ? PASS : FAIL;
    }
    switch (inf) {
        case 0x02:
            return VerifyInf02(ecu, run.VinResponses++);
        case 0x04:
            return VerifyCalid(ecu, run.Kept[KEEP_CALIDS][static_cast<size_t>(ecu)]);
        case 0x06:
            run.CvnResponses++;
            return VerifyCvn(ecu, run.Kept[KEEP_CVNS][static_cast<size_t>(ecu)]);
        case 0x08:
            run.Inf08Responses++;
            break;
        case 0x0B:
            run.Inf0BResponses++;
            break;
        default:
            break;
    }
    int result = RunChecker(inf, ecu);
    // The ECU name must also differ from every name answered before it.
    if (inf == 0x0A && CheckDuplicateEcuNames(ecu) != PASS) result = FAIL;
    if (IsIso15765()) return result;
    for (const MessageCountRule &rule : kMessageCountRules) {
        if (rule.Inf != inf) continue;
        const int count = InfMessageCount(ecu);
        if (count != run.Kept[static_cast<size_t>(rule.Count)][static_cast<size_t>(ecu)]) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, rule.Mismatch, GetEcuId(ecu), count);
            result = FAIL;
        }
    }
    return result;
}

// The IPT answer a vehicle must give. Columns: operator's engine type; the
// INF; the compliance types; from model year; the FAILURE line when no ECU
// answered it; only when the row above did not apply.
struct IptRequired {
    int Engine;
    uint8_t Inf;
    uint16_t Compliance;
    int16_t FromYear;
    const char *Missing;
    bool Else;
};
constexpr IptRequired kIptRequired[] = {
    {GASOLINE, 0x08, US_AND_HD, 2005,
     "No INF $08 (IPT) response (Required for Spark Ignition vehicles MY 2005 and later)\n", false},
    {GASOLINE, 0x08, NO_IPT_SET, 0, "No INF $08 (IPT) response (Required for Spark Ignition vehicles)\n", true},
    {DIESEL, 0x0B, US_AND_HD, 2010,
     "No INF $0B (IPT) response (Required for Compression Ignition vehicles MY 2010 and later)\n", false},
    {DIESEL, 0x0B, NO_IPT_SET, 0, "No INF $0B (IPT) response (Required for Compression Ignition vehicles)\n", true},
};

// The rules over the whole vehicle once every INF was asked.
void VerifyEndRules(const VehicleInfoRun &run) {
    if (run.VinResponses == 0) {
        if (ComplianceIn(US_AND_HD))
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "INF $02 (VIN) must be reported by one ECU\n");
        else
            Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "INF $02 (VIN) not reported by any ECUs\n");
    }
    if ((run.CvnResponses < gUserInput.ReprogEcuCount || run.CvnResponses > gUserInput.ObdEcuCount) &&
        ComplianceIn(US_SET))
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "INF $06 (CVN) not reported by expected number of ECUs\n");
    bool applied = false;
    for (const IptRequired &rule : kIptRequired) {
        const bool applies = rule.Engine == gUserInput.EngineType && ComplianceIn(rule.Compliance) &&
                             gUserInput.ModelYear >= rule.FromYear && !(rule.Else && applied);
        applied = applies;
        const int responses = rule.Inf == 0x08 ? run.Inf08Responses : run.Inf0BResponses;
        if (applies && responses == 0) Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", rule.Missing);
    }
}

}  // namespace

bool IsCountInf(uint8_t inf) { return FindCountInf(inf) != nullptr; }

bool CheckCountInf(int ecuIndex, uint8_t inf) {
    const CountInfRule *rule = FindCountInf(inf);
    if (!rule || !rule->Invalid) return true;
    const int nodi = InfNodi(ecuIndex);
    if (nodi >= rule->Min && nodi <= rule->Max && nodi % rule->Multiple == 0) return true;
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, rule->Invalid, GetEcuId(ecuIndex), nodi);
    return false;
}

int VerifyInfSupportRules() {
    const uint32_t before = GetFailureCount();
    SupportCounts counts = {};
    for (int i = 0; i < gEcuCount; i++) {
        for (const auto &range : kKnownInfs) {
            for (unsigned inf = range[0]; inf <= range[1]; inf++) {
                if (IsIdSupported(i, ID_INF, inf)) {
                    counts[inf]++;
                    if (inf == 0x08 || inf == 0x0B) CheckIgnitionType(i, static_cast<uint8_t>(inf));
                } else if (inf == 0x0A && gUserInput.ModelYear >= 2010 && ComplianceIn(US_SET)) {
                    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                        "ECU %X  INF $A not supported! (Required for MY 2010 and later vehicles)\n", GetEcuId(i));
                }
            }
        }
        if (IsIdSupported(i, ID_INF, 0x15))
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "ECU %X  Supports INF $15 (Must not support INF $15)\n", GetEcuId(i));
    }
    ApplyRulesByRow(kSupportCountRules, counts);
    for (unsigned inf = 0x41; inf <= 0x78; inf++) ApplyRulesToInf(kHeavyDutyInfRules, counts, inf);
    return GetFailureCount() != before ? FAIL : PASS;
}

int VerifyVehicleInformation() {
    const uint32_t before = GetFailureCount();
    if (VerifyIdSupport(ID_INF, 0) != PASS) return FAIL;
    bool failed = VerifyInfSupportRules() != PASS;

    VehicleInfoRun run = {};
    for (unsigned id = 0x01; id <= 0xFF; id++) {
        const uint8_t inf = static_cast<uint8_t>(id);
        if (!IsIdSupported(ANY_ECU, ID_INF, inf)) continue;
        if (RequestInf(inf) == FAIL) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "INF $%X request\n", inf);
            failed = true;
            if (inf != 0x04) continue;  // the CALIDs that did arrive are still checked
        }
        for (int i = 0; i < gEcuCount; i++) {
            if (!IsIdSupported(i, ID_INF, inf)) continue;
            if (IsIso15765() && IsCountInf(inf)) {
                Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  INF $%X is supported (Should not be supported by ISO15765 vehicles)\n", GetEcuId(i), inf);
                continue;
            }
            if (!HasInfData(i, inf)) continue;
            if (InfStep(run, inf, i) != PASS) failed = true;
        }
    }
    VerifyEndRules(run);
    if (IsIso15765() && VerifyGroupIdSupport(ID_INF) != PASS) failed = true;
    return failed || GetFailureCount() != before ? FAIL : PASS;
}

int VerifyVehicleInformationCounters() {
    const uint32_t before = GetFailureCount();
    if (VerifyIdSupport(ID_INF, 1) != PASS) return FAIL;

    // Test 9.22 after the drive cycle: the activity counters, and the lifetime
    // counters of a heavy-duty vehicle; Test 9.23 after the code clear: every
    // activity and operation counter.
    uint8_t sequence[0x29 - 0x16 + 1 + 4];
    size_t length = 0;
    const bool test9_22 = InTest(9, 22);
    for (unsigned inf = 0x16; inf <= (test9_22 ? 0x19u : 0x29u); inf++) sequence[length++] = static_cast<uint8_t>(inf);
    if (test9_22 && gUserInput.ModelYear >= 2022 && gUserInput.VehicleType == HD)
        for (unsigned inf = 0x41; inf <= 0x44; inf++) sequence[length++] = static_cast<uint8_t>(inf);

    bool failed = false;
    const SupportCounts none = {};
    for (size_t n = 0; n < length; n++) {
        const uint8_t inf = sequence[n];
        if (!IsIdSupported(ANY_ECU, ID_INF, inf)) {
            ApplyRulesToInf(kCounterSupportRules, none, inf);
            continue;
        }
        if (RequestInf(inf) == FAIL) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "INF $%02X request\n", inf);
            failed = true;
            continue;
        }
        for (int i = 0; i < gEcuCount; i++)
            if (IsIdSupported(i, ID_INF, inf) && HasInfData(i, inf) && RunChecker(inf, i) != PASS) failed = true;
    }
    return failed || GetFailureCount() != before ? FAIL : PASS;
}
