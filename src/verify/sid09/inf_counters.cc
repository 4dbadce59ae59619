// inf_counters.cc - the service $09 checkers of the activity and operation counters, INF $16 to $29
#include "verify/sid09/inf_counters.h"

#include <cstdio>
#include <cstring>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/store.h"
#include "verify/sid09/inf_answer.h"
#include "verify/sid09/inf_checkers.h"
#include "verify/sid09/inf_saved.h"

InfSavedValues gstInfSavedValues[MAX_ECU_SLOTS];

InfSavedValues *InfSavedRecord(int ecuIndex) {
    return ecuIndex >= 0 && ecuIndex < MAX_ECU_SLOTS ? &gstInfSavedValues[ecuIndex] : nullptr;
}

namespace {

constexpr uint32_t NOT_AVAILABLE = 0xFFFFFFFF;
constexpr int OCCT_NUMBER_OFFSET = 24;  // INF $25 (37) is OCCT13

// How a value is shown, and its scale.
enum CounterUnit : uint8_t {
    UNIT_COUNT = 0,  // "%lu"
    UNIT_SEC = 1,    // "%lu sec"
    UNIT_PKE = 2,    // "%lu km/hr2"
    UNIT_KM = 3,     // x 0.1, "%.1f km"
    UNIT_LITRE = 4,  // x 0.01, "%.2f l"
    UNIT_KWH = 5,    // x 0.1, "%.1f kWh"
};

// The rule a value has in one test (V the value read now, S the value saved in Test 5.17).
enum CounterRule : uint8_t {
    NO_RULE = 0,
    RULE_Z = 1,     // V is 0
    RULE_Z01 = 2,   // V is 0 or 1
    RULE_G1 = 3,    // conventional powertrain: V above 1
    RULE_LR = 4,    // V at least 1 and above the recent value read just before it
    RULE_INC = 5,   // V above S
    RULE_INCH = 6,  // conventional: V above S; otherwise V at least S
};

// Value flags.
constexpr uint8_t US_ONLY = 1;           // saved and judged only under "US OBD II"
constexpr uint8_t LR_CONVENTIONAL = 2;   // its LR rule applies to a conventional powertrain only
constexpr uint8_t G1_WITHOUT_OF = 4;     // the G1 line reads "a value greater than 1"
constexpr uint8_t VALUE_UNDERSCORE = 8;  // the value line shows the label with '_' for '-'
constexpr uint8_t Z_UNDERSCORE = 16;     // the Test 9.23 rule line shows the label with '_' for '-'
constexpr uint8_t NA_NO_BLANK = 32;      // no blank between the padded label and "not available"

// One 4-byte value of an answer. Columns: label; unit; flags; slot of
// gstInfSavedValues written in Test 5.17 (SAVED_NONE); the rule in Test
// 5.17; in Test 9.22; in Test 9.23.
struct CounterValue {
    const char *Label;
    CounterUnit Unit;
    uint8_t Flags;
    int8_t Saved;
    CounterRule Test517, Test922, Test923;
};
// A recent value whose only rule is Z in Test 9.23, and a value with no rule.
constexpr CounterValue Recent(const char *label, CounterUnit unit) {
    return {label, unit, 0, SAVED_NONE, NO_RULE, NO_RULE, RULE_Z};
}
constexpr CounterValue Lifetime(const char *label, CounterUnit unit) {
    return {label, unit, 0, SAVED_NONE, NO_RULE, NO_RULE, NO_RULE};
}

// clang-format off
constexpr CounterValue kInf16[] = {
    // label        unit        flags                        saved            5.17      9.22       9.23
    {"IGNCNTR-R", UNIT_COUNT, 0,                           SAVED_IGNCNTR_R, RULE_Z01, RULE_INC,  RULE_Z},
    {"IGNCNTR-L", UNIT_COUNT, US_ONLY,                     SAVED_IGNCNTR_L, RULE_LR,  RULE_INC,  NO_RULE},
    {"FEOCNTR-R", UNIT_COUNT, US_ONLY | Z_UNDERSCORE,      SAVED_FEOCNTR_R, RULE_Z01, RULE_INCH, RULE_Z},
    {"FEOCNTR-L", UNIT_COUNT, US_ONLY | LR_CONVENTIONAL,   SAVED_FEOCNTR_L, RULE_LR,  RULE_INCH, NO_RULE},
    {"ERT-R",     UNIT_SEC,   US_ONLY,                     SAVED_ERT_R,     RULE_G1,  RULE_INCH, RULE_Z},
    {"ERT-L",     UNIT_SEC,   US_ONLY | G1_WITHOUT_OF,     SAVED_ERT_L,     RULE_G1,  RULE_INCH, NO_RULE},
    {"IERT-R",    UNIT_SEC,   US_ONLY,                     SAVED_NONE,      RULE_G1,  NO_RULE,   RULE_Z},
    {"IERT-L",    UNIT_SEC,   US_ONLY | VALUE_UNDERSCORE,  SAVED_IERT_L,    RULE_G1,  RULE_INCH, NO_RULE},
};
constexpr CounterValue kInf17[] = {
    {"DT-R",      UNIT_KM,    0,                           SAVED_DT_R,      RULE_Z,   RULE_INC,  RULE_Z},
    {"DT-L",      UNIT_KM,    0,                           SAVED_DT_L,      NO_RULE,  RULE_INC,  NO_RULE},
    {"FC-R",      UNIT_LITRE, 0,                           SAVED_FC_R,      NO_RULE,  RULE_INCH, RULE_Z},
    {"FC-L",      UNIT_LITRE, NA_NO_BLANK,                 SAVED_FC_L,      NO_RULE,  RULE_INCH, NO_RULE},
};
constexpr CounterValue kInf18[] = {
    {"PKE-R",     UNIT_PKE,   0,                           SAVED_NONE,      RULE_Z,   NO_RULE,   RULE_Z},
    Lifetime("PKE-L", UNIT_PKE),
    Recent("EOE-R", UNIT_KWH),
    Lifetime("EOE-L", UNIT_KWH),
};
constexpr CounterValue kInf19[] = {
    {"PSA-R",     UNIT_SEC,   0,                           SAVED_PSA_R,     NO_RULE,  RULE_INC,  RULE_Z},
    {"PSA-L",     UNIT_SEC,   0,                           SAVED_PSA_L,     NO_RULE,  RULE_INC,  NO_RULE},
    Recent("IPSA-R", UNIT_SEC),
    {"IPSA-L",    UNIT_SEC,   0,                           SAVED_IPSA_L,    NO_RULE,  RULE_INC,  NO_RULE},
    {"CPSA-R",    UNIT_SEC,   0,                           SAVED_CPSA_R,    RULE_Z,   RULE_INC,  RULE_Z},
    {"CPSA-L",    UNIT_SEC,   0,                           SAVED_CPSA_L,    NO_RULE,  RULE_INC,  NO_RULE},
};
constexpr CounterValue kInf1A[] = {
    {"CDEODT-R",  UNIT_KM,    0,                           SAVED_NONE,      RULE_Z,   NO_RULE,   RULE_Z},
    Lifetime("CDEODT-L", UNIT_KM),
    {"CDERDT-R",  UNIT_KM,    0,                           SAVED_NONE,      RULE_Z,   NO_RULE,   RULE_Z},
    Lifetime("CDERDT-L", UNIT_KM),
    {"CIDT-R",    UNIT_KM,    0,                           SAVED_NONE,      RULE_Z,   NO_RULE,   RULE_Z},
    Lifetime("CIDT-L", UNIT_KM),
};
constexpr CounterValue kInf1B[] = {
    Recent("CDFC-R", UNIT_LITRE), Lifetime("CDFC-L", UNIT_LITRE),
    Recent("CIFC-R", UNIT_LITRE), Lifetime("CIFC-L", UNIT_LITRE),
};
constexpr CounterValue kInf1C[] = {
    Recent("CDEOGE-R", UNIT_KWH), Lifetime("CDEOGE-L", UNIT_KWH),
    Recent("CDERGE-R", UNIT_KWH), Lifetime("CDERGE-L", UNIT_KWH),
    {"GE-R",      UNIT_KWH,   0,                           SAVED_NONE,      RULE_Z,   NO_RULE,   RULE_Z},
    Lifetime("GE-L", UNIT_KWH),
};
constexpr CounterValue kInf1D[] = {
    Recent("AGSA_TIME1-R", UNIT_SEC),   Recent("AGSA_TIME2-R", UNIT_SEC),
    Lifetime("AGSA_TIME1-L", UNIT_SEC), Lifetime("AGSA_TIME2-L", UNIT_SEC),
    Recent("AGSB_TIME1-R", UNIT_SEC),   Recent("AGSB_TIME2-R", UNIT_SEC),
    Lifetime("AGSB_TIME1-L", UNIT_SEC), Lifetime("AGSB_TIME2-L", UNIT_SEC),
};
constexpr CounterValue kInf1E[] = {
    Recent("VRHC_TIME1-R", UNIT_SEC),   Recent("VRHC_TIME2-R", UNIT_SEC),
    Lifetime("VRHC_TIME1-L", UNIT_SEC), Lifetime("VRHC_TIME2-L", UNIT_SEC),
};
constexpr CounterValue kInf1F[] = {
    Recent("AAF1_TIME1-R", UNIT_SEC),   Recent("AAF1_TIME2-R", UNIT_SEC),
    Lifetime("AAF1_TIME1-L", UNIT_SEC), Lifetime("AAF1_TIME2-L", UNIT_SEC),
    Recent("AAF2_TIME1-R", UNIT_SEC),   Recent("AAF2_TIME2-R", UNIT_SEC),
    Lifetime("AAF2_TIME1-L", UNIT_SEC), Lifetime("AAF2_TIME2-L", UNIT_SEC),
};
constexpr CounterValue kInf21[] = {
    Recent("EDSM_TIME1-R", UNIT_SEC), Lifetime("EDSM_TIME1-L", UNIT_SEC),
    Recent("DSM1_TIME1-R", UNIT_SEC), Lifetime("DSM1_TIME1-L", UNIT_SEC),
    Recent("DSM2_TIME1-R", UNIT_SEC), Lifetime("DSM2_TIME1-L", UNIT_SEC),
    Recent("DSM3_TIME1-R", UNIT_SEC), Lifetime("DSM3_TIME1-L", UNIT_SEC),
    Recent("DSM4_TIME1-R", UNIT_SEC), Lifetime("DSM4_TIME1-L", UNIT_SEC),
};
constexpr CounterValue kInf22[] = {
    Recent("ISS_TIME1-R", UNIT_SEC), Lifetime("ISS_TIME1-L", UNIT_SEC),
    Recent("ERC_TIME1-R", UNIT_SEC), Lifetime("ERC_TIME1-L", UNIT_SEC),
    Recent("EOC_TIME1-R", UNIT_SEC), Lifetime("EOC_TIME1-L", UNIT_SEC),
};
constexpr CounterValue kInf23[] = {
    Recent("DCTE1_CNTS-R", UNIT_COUNT),   Recent("DCTU1_CNTS-R", UNIT_COUNT),
    Lifetime("DCTE1_CNTS-L", UNIT_COUNT), Lifetime("DCTU1_CNTS-L", UNIT_COUNT),
    Recent("DCTE2_CNTS-R", UNIT_COUNT),   Recent("DCTU2_CNTS-R", UNIT_COUNT),
    Lifetime("DCTE2_CNTS-L", UNIT_COUNT), Lifetime("DCTU2_CNTS-L", UNIT_COUNT),
    Recent("DCTE3_CNTS-R", UNIT_COUNT),   Recent("DCTU3_CNTS-R", UNIT_COUNT),
    Lifetime("DCTE3_CNTS-L", UNIT_COUNT), Lifetime("DCTU3_CNTS-L", UNIT_COUNT),
};
constexpr CounterValue kInf24[] = {
    Recent("EWU_TIME-R", UNIT_SEC), Lifetime("EWU_TIME-L", UNIT_SEC),
    Recent("TWU_TIME-R", UNIT_SEC), Lifetime("TWU_TIME-L", UNIT_SEC),
};
// INF $25 to $29: the labels follow "OCCT" and the INF's number.
constexpr CounterValue kInfOcct[] = {
    Recent("T1-R", UNIT_SEC),   Recent("T2-R", UNIT_SEC),
    Lifetime("T1-L", UNIT_SEC), Lifetime("T2-L", UNIT_SEC),
};

// The counter INFs. Columns: INF; the width the labels are padded to in the
// value lines (0: not padded); the values, in answer order (the answer has
// four data bytes a value); the labels start with "OCCT" and INF - 24.
struct CounterInf {
    uint8_t Inf;
    uint8_t LabelWidth;
    const CounterValue *Values;
    uint8_t Count;
    bool Occt;
};
// A row of the table below, its value count taken from the list.
template <size_t N>
constexpr CounterInf Counters(uint8_t inf, uint8_t labelWidth, const CounterValue (&values)[N], bool occt = false) {
    return {inf, labelWidth, values, static_cast<uint8_t>(N), occt};
}
constexpr CounterInf kCounterInfs[] = {
    Counters(0x16, 9, kInf16),    Counters(0x17, 9, kInf17),    Counters(0x18, 9, kInf18),
    Counters(0x19, 9, kInf19),    Counters(0x1A, 9, kInf1A),    Counters(0x1B, 9, kInf1B),
    Counters(0x1C, 9, kInf1C),    Counters(0x1D, 12, kInf1D),   Counters(0x1E, 12, kInf1E),
    Counters(0x1F, 12, kInf1F),   Counters(0x21, 12, kInf21),   Counters(0x22, 12, kInf22),
    Counters(0x23, 12, kInf23),   Counters(0x24, 10, kInf24),
    Counters(0x25, 0, kInfOcct, true), Counters(0x26, 0, kInfOcct, true), Counters(0x27, 0, kInfOcct, true),
    Counters(0x28, 0, kInfOcct, true), Counters(0x29, 0, kInfOcct, true),
};
// clang-format on

enum CounterTest { OTHER_TEST = 0, TEST_5_17 = 1, TEST_9_22 = 2, TEST_9_23 = 3 };

CounterTest TestNow() {
    if (InTest(5, 17)) return TEST_5_17;
    if (InTest(9, 22)) return TEST_9_22;
    if (InTest(9, 23)) return TEST_9_23;
    return OTHER_TEST;
}

const CounterInf *FindCounterInf(uint8_t inf) {
    for (const CounterInf &row : kCounterInfs)
        if (row.Inf == inf) return &row;
    return nullptr;
}

double Scaled(uint32_t raw, CounterUnit unit) {
    switch (unit) {
        case UNIT_KM:
        case UNIT_KWH: return raw * 0.1;
        case UNIT_LITRE: return raw * 0.01;
        default: return raw;
    }
}

// The value as the value line shows it, with its unit.
void FormatValue(uint32_t raw, CounterUnit unit, char *out, size_t size) {
    const unsigned long whole = raw;
    switch (unit) {
        case UNIT_COUNT: snprintf(out, size, "%lu", whole); break;
        case UNIT_SEC: snprintf(out, size, "%lu sec", whole); break;
        case UNIT_PKE: snprintf(out, size, "%lu km/hr2", whole); break;
        case UNIT_KM: snprintf(out, size, "%.1f km", Scaled(raw, unit)); break;
        case UNIT_LITRE: snprintf(out, size, "%.2f l", Scaled(raw, unit)); break;
        case UNIT_KWH: snprintf(out, size, "%.1f kWh", Scaled(raw, unit)); break;
    }
}

// A saved value as the Test 9.22 lines show it.
void FormatSaved(double saved, CounterUnit unit, char *out, size_t size) {
    if (unit == UNIT_KM)
        snprintf(out, size, "%.1f", saved);
    else if (unit == UNIT_LITRE)
        snprintf(out, size, "%.2f", saved);
    else
        snprintf(out, size, "%lu", static_cast<unsigned long>(saved));
}

void Underscored(char *label) {
    for (char *c = label; *c; c++)
        if (*c == '-') *c = '_';
}

// What one value is judged against, besides itself.
struct Judged {
    uint32_t EcuId;
    uint8_t Inf;
    const char *Label;        // as the rule lines show it
    const CounterValue *Row;
    double Value;             // scaled
    uint32_t Raw;
    double Saved;             // S
    bool RecentRead;          // the value before it in the answer was available
    uint32_t RecentRaw;
    const char *RecentLabel;  // that value's label
};

// Applies one rule; true when it fired (its FAILURE logged).
bool Fires(const Judged &j, CounterRule rule) {
    const bool conventional = gUserInput.PowertrainType == CONV;
    char phrase[160];
    char saved[32];
    switch (rule) {
        case NO_RULE: return false;
        case RULE_Z:
            if (j.Raw == 0) return false;
            snprintf(phrase, sizeof phrase, " must return a value of 0 after a Service $04 code clear\n");
            break;
        case RULE_Z01:
            if (j.Raw <= 1) return false;
            snprintf(phrase, sizeof phrase, " must return a value of 0 or 1 after a Service $04 code clear\n");
            break;
        case RULE_G1:
            if (!conventional || j.Raw > 1) return false;
            snprintf(phrase, sizeof phrase, "%s",
                     j.Row->Flags & G1_WITHOUT_OF
                         ? " must return a value greater than 1 after a Service $04 code clear\n"
                         : " must return a value of greater than 1 after a Service $04 code clear\n");
            break;
        case RULE_LR:
            if ((j.Row->Flags & LR_CONVENTIONAL) && !conventional) return false;
            // A recent value that was not available takes no part.
            if (j.Raw != 0 && !(j.RecentRead && j.Raw <= j.RecentRaw)) return false;
            snprintf(phrase, sizeof phrase,
                     " must return a value of 1 or greater and greater than %s after a Service $04 code clear\n",
                     j.RecentLabel);
            break;
        case RULE_INC:
        case RULE_INCH:
            FormatSaved(j.Saved, j.Row->Unit, saved, sizeof saved);
            if (rule == RULE_INCH && !conventional) {
                if (j.Value >= j.Saved) return false;
                snprintf(phrase, sizeof phrase,
                         " must return a value greater than or equal to the value returned in Test 5.17 (%s)\n", saved);
            } else {
                if (j.Value > j.Saved) return false;
                snprintf(phrase, sizeof phrase, " must return a value greater than the value returned in Test 5.17 (%s)\n",
                         saved);
            }
            break;
    }
    InfFailure("ECU %X  INF $%02X %s%s", j.EcuId, j.Inf, j.Label, phrase);
    return true;
}

// Every counter checker; `inf` names the table row and the lines.
int CheckCounters(int ecu, uint8_t inf) {
    const uint32_t ecuId = GetEcuId(ecu);
    const CounterInf *row = FindCounterInf(inf);
    bool failed = false;
    const InfForm form = CheckInfForm(ecu, inf, row ? row->Count * 4 : 0, &failed);
    if (form == INF_FORM_NOT_CAN) return PASS;
    if (form == INF_FORM_FAILED || !row) return FAIL;

    const CounterTest test = TestNow();
    const bool us = gUserInput.ComplianceType == US_OBDII;
    InfSavedValues *record = InfSavedRecord(ecu);
    bool previousRead = false;
    uint32_t previousRaw = 0;
    char previousLabel[24] = {};
    for (int v = 0; v < row->Count; v++) {
        const CounterValue &value = row->Values[v];
        const uint32_t raw = InfValue(InfDataBytes(ecu) + 4 * v, 4);
        char label[24];
        if (row->Occt)
            snprintf(label, sizeof label, "OCCT%d%s", inf - OCCT_NUMBER_OFFSET, value.Label);
        else
            snprintf(label, sizeof label, "%s", value.Label);
        char shownLabel[24];
        memcpy(shownLabel, label, sizeof label);
        if (value.Flags & VALUE_UNDERSCORE) Underscored(shownLabel);

        const bool available = raw != NOT_AVAILABLE;
        if (!available) {
            if (value.Flags & NA_NO_BLANK)
                InfInformation("ECU %X  INF $%02X  %-*snot available\n", ecuId, inf, row->LabelWidth, label);
            else
                InfInformation("ECU %X  INF $%02X  %-*s not available\n", ecuId, inf, row->LabelWidth, label);
        } else {
            char text[40];
            FormatValue(raw, value.Unit, text, sizeof text);
            InfInformation("ECU %X  INF $%02X  %-*s = %s\n", ecuId, inf, row->LabelWidth, shownLabel, text);
        }
        if (available && (us || !(value.Flags & US_ONLY))) {
            const double scaled = Scaled(raw, value.Unit);
            if (test == TEST_5_17 && value.Saved != SAVED_NONE && record) record->Counters[value.Saved] = scaled;
            Judged j = {ecuId, inf, label, &value, scaled, raw,
                        value.Saved != SAVED_NONE && record ? record->Counters[value.Saved] : 0.0,
                        previousRead, previousRaw, previousLabel};
            char zeroLabel[24];
            switch (test) {
                case TEST_5_17: failed |= Fires(j, value.Test517); break;
                case TEST_9_22: failed |= Fires(j, value.Test922); break;
                case TEST_9_23:
                    if (value.Flags & Z_UNDERSCORE) {
                        memcpy(zeroLabel, label, sizeof label);
                        Underscored(zeroLabel);
                        j.Label = zeroLabel;
                    }
                    failed |= Fires(j, value.Test923);
                    break;
                case OTHER_TEST: break;
            }
        }
        previousRead = available;
        previousRaw = raw;
        memcpy(previousLabel, label, sizeof label);
    }
    return failed ? FAIL : PASS;
}

// clang-format off
const InfCheckerRow kCounterRows[] = {
    {0x16, VerifyInf16}, {0x17, VerifyInf17}, {0x18, VerifyInf18}, {0x19, VerifyInf19},
    {0x1A, VerifyInf1A}, {0x1B, VerifyInf1B}, {0x1C, VerifyInf1C}, {0x1D, VerifyInf1D},
    {0x1E, VerifyInf1E}, {0x1F, VerifyInf1F}, {0x21, VerifyInf21}, {0x22, VerifyInf22},
    {0x23, VerifyInf23}, {0x24, VerifyInf24},
    {0x25, InfCheckerOf<CheckCounters, 0x25>}, {0x26, InfCheckerOf<CheckCounters, 0x26>},
    {0x27, InfCheckerOf<CheckCounters, 0x27>}, {0x28, InfCheckerOf<CheckCounters, 0x28>},
    {0x29, InfCheckerOf<CheckCounters, 0x29>},
};
// clang-format on

}  // namespace

const InfCheckerTable kInfCheckersCounters = {kCounterRows, sizeof kCounterRows / sizeof kCounterRows[0]};

int VerifyInf16(int ecuIndex) { return CheckCounters(ecuIndex, 0x16); }
int VerifyInf17(int ecuIndex) { return CheckCounters(ecuIndex, 0x17); }
int VerifyInf18(int ecuIndex) { return CheckCounters(ecuIndex, 0x18); }
int VerifyInf19(int ecuIndex) { return CheckCounters(ecuIndex, 0x19); }
int VerifyInf1A(int ecuIndex) { return CheckCounters(ecuIndex, 0x1A); }
int VerifyInf1B(int ecuIndex) { return CheckCounters(ecuIndex, 0x1B); }
int VerifyInf1C(int ecuIndex) { return CheckCounters(ecuIndex, 0x1C); }
int VerifyInf1D(int ecuIndex) { return CheckCounters(ecuIndex, 0x1D); }
int VerifyInf1E(int ecuIndex) { return CheckCounters(ecuIndex, 0x1E); }
int VerifyInf1F(int ecuIndex) { return CheckCounters(ecuIndex, 0x1F); }
int VerifyInf21(int ecuIndex) { return CheckCounters(ecuIndex, 0x21); }
int VerifyInf22(int ecuIndex) { return CheckCounters(ecuIndex, 0x22); }
int VerifyInf23(int ecuIndex) { return CheckCounters(ecuIndex, 0x23); }
int VerifyInf24(int ecuIndex) { return CheckCounters(ecuIndex, 0x24); }

int VerifyInfOcct(int ecuIndex) {
    uint8_t inf;
    return StoredInfOneOf(ecuIndex, {0x25, 0x26, 0x27, 0x28, 0x29}, &inf) ? CheckCounters(ecuIndex, inf) : FAIL;
}
