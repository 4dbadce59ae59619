// ipt_compare.cc - the in-use performance counter comparison of section 11 and the I/M readiness monitor
#include "sequences/ipt_compare.h"

#include <algorithm>
#include <cstring>

#include "log/log.h"
#include "log/user_input.h"
#include "sequences/section11_data.h"
#include "verify/sid09/inf_ipt.h"

uint32_t gIptBankInUse[MAX_ECU_SLOTS][IPT_BANK_FLAGS];

namespace {

constexpr int OBDCOND = 0;
constexpr int IGNCNTR = 1;
constexpr int FIRST_MONITOR_COUNTER = 2;
constexpr int EGR_MUST_BE_ZERO_YEAR = 2011;  // unsupported EGR counters must be zero from here
constexpr int AFRI_WARNING_YEAR = 2019;      // a bank of AFRI that did not change is a WARNING from here
constexpr int AFRI_FAILURE_YEAR = 2021;      // ... and a FAILURE from here
constexpr int FINAL_STEP = 12;               // Test 11.12: only the final comparison

// Bits of PID $01 data B and C.
constexpr uint8_t BIT(int n) { return static_cast<uint8_t>(1u << n); }

// Counter `k` of a record: 0 beyond what the answer gave.
int Counter(const IptRecord &r, int k) {
    const int held = std::min<int>(r.Count, IPT_MAX_COUNTERS);
    return k >= 0 && k < held ? r.Counters[k] : 0;
}
int HeldCounters(const IptRecord &r) { return std::min<int>(r.Count, IPT_MAX_COUNTERS); }

// The texts of a two-bank monitor and its bank flags. Columns: the message
// when neither bank is in use and nothing changed; the message of bank 1, of
// bank 2; the in-use flags of bank 1 and bank 2.
struct BankTexts {
    const char *Neither;
    const char *Bank1;
    const char *Bank2;
    IptBank Flag1;
    IptBank Flag2;
};
constexpr BankTexts kCatBanks = {"ECU %X  Neither bank of the CAT monitor changed since Test 10.10\n",
                                 "ECU %X  Bank 1 of the CAT monitor has not changed since Test 10.10\n",
                                 "ECU %X  Bank 2 of the CAT monitor has not changed since Test 10.10\n", BANK_CAT1,
                                 BANK_CAT2};
constexpr BankTexts kO2Banks = {"ECU %X  Neither bank of the O2 monitor changed since Test 10.10\n",
                                "ECU %X  Bank 1 of the O2 monitor has not changed since Test 10.10\n",
                                "ECU %X  Bank 2 of the O2 monitor has not changed since Test 10.10\n", BANK_O2_1,
                                BANK_O2_2};
constexpr BankTexts kSo2Banks = {"ECU %X  Neither bank of the SO2 monitor changed since Test 10.10\n",
                                 "ECU %X  Bank 1 of the SO2 monitor has not changed since Test 10.10\n",
                                 "ECU %X  Bank 2 of the SO2 monitor has not changed since Test 10.10\n", BANK_SO2_1,
                                 BANK_SO2_2};
constexpr BankTexts kAfriBanks = {"ECU %X  Neither bank of the AFRI monitor changed since Test 10.10\n",
                                  "ECU %X  Bank 1 of the AFRI monitor has not changed since Test 10.10\n",
                                  "ECU %X  Bank 2 of the AFRI monitor has not changed since Test 10.10\n", BANK_AFRI1,
                                  BANK_AFRI2};
constexpr BankTexts kNcatNadsBanks = {"ECU %X  Neither NCAT or NADS changed since Test 10.10\n",
                                      "ECU %X  NCAT monitor has not changed since Test 10.10\n",
                                      "ECU %X  NADS monitor has not changed since Test 10.10\n", BANK_NCAT, BANK_NADS};

// What is checked of a supported monitor's counters.
enum MonitorCheck {
    CHECK_NONE = 0,       // nothing
    CHECK_TWO_BANK = 1,   // the two-bank rule (COMP1, COND1, COMP2, COND2)
    CHECK_AFRI = 2,       // the two-bank rule with the AFRI severities by compliance type and model year
    CHECK_UNCHANGED = 3,  // each of the two counters must differ from the baseline
    CHECK_EVAP = 4,       // as CHECK_UNCHANGED, unless another ECU carries the EVAP monitor
};

// When the counters of a monitor the ECU does not support must be zero.
enum ZeroRule {
    ZERO_BITS_CLEAR = 0,        // when the PID $01 bits of the monitor are clear
    ZERO_COUNT_BITS_CLEAR = 1,  // ... and the answer has one of the counts the monitor needs
    ZERO_FROM_MY2011 = 2,       // when the bits are clear, from model year 2011
};

// Counter counts of an answer, as bits of MonitorRule::Counts.
constexpr uint8_t COUNT_20 = 1;
constexpr uint8_t COUNT_28 = 2;
constexpr uint8_t CountBit(int count) { return count == 20 ? COUNT_20 : count == 28 ? COUNT_28 : 0; }

// The monitors of each IPT INF. Columns:
//   Inf         $08 or $0B
//   First       index of the monitor's first counter
//   Span        its counters (2, or 4 for a two-bank monitor)
//   SupportB    PID $01 data B bits of which one announces the monitor (Test 11.1's answer)
//   SupportC    data C bits of which one announces it
//   Counts      COUNT_* bits: the answer must have one of these counts (0: any)
//   Check       what is checked when the monitor is supported
//   Banks       the two-bank texts (CHECK_TWO_BANK, CHECK_AFRI)
//   Comp, Cond  the "unchanged" texts (CHECK_UNCHANGED, CHECK_EVAP)
//   Zero        when the counters of an unsupported monitor must be zero
//   MustBeZero  the FAILURE then (result IPT_UNSUPPORTED_SET)
struct MonitorRule {
    uint8_t Inf;
    int First;
    int Span;
    uint8_t SupportB;
    uint8_t SupportC;
    uint8_t Counts;
    MonitorCheck Check;
    const BankTexts *Banks;
    const char *Comp;
    const char *Cond;
    ZeroRule Zero;
    const char *MustBeZero;
};
constexpr const char *EGR_COMP_UNCHANGED = "ECU %X  EGRCOMP unchanged since Test 10.10\n";
constexpr const char *EGR_COND_UNCHANGED = "ECU %X  EGRCOND unchanged since Test 10.10\n";
constexpr const char *EGR_MUST_BE_ZERO = "ECU %X  EGRCOMP and EGRCOND not supported, must be zero\n";
constexpr MonitorRule kMonitorRules[] = {
    {INF_IPT_SPARK, 2, 4, 0, BIT(0) | BIT(1), 0, CHECK_TWO_BANK, &kCatBanks, nullptr, nullptr, ZERO_BITS_CLEAR,
     "ECU %X  CATCOMP1, CATCOMP2, CATCOND1, CATCOND2 not supported, must be zero\n"},
    {INF_IPT_SPARK, 6, 4, 0, BIT(5), 0, CHECK_TWO_BANK, &kO2Banks, nullptr, nullptr, ZERO_BITS_CLEAR,
     "ECU %X  O2SCOMP1, O2SCOMP2, O2SCOND1, O2SCOND2 not supported, must be zero\n"},
    {INF_IPT_SPARK, 16, 4, 0, BIT(5), COUNT_20 | COUNT_28, CHECK_TWO_BANK, &kSo2Banks, nullptr, nullptr,
     ZERO_BITS_CLEAR, "ECU %X  SO2SCOMP1, SO2SCOMP2, SO2SCOND1, SO2SCOND2 not supported, must be zero\n"},
    {INF_IPT_SPARK, 20, 4, BIT(1), 0, COUNT_28, CHECK_AFRI, &kAfriBanks, nullptr, nullptr, ZERO_COUNT_BITS_CLEAR,
     "ECU %X  AFRICOMP1, AFRICOND1, AFRICOMP2, AFRICOND2 not supported, must be zero\n"},
    {INF_IPT_SPARK, 10, 2, 0, BIT(7), 0, CHECK_UNCHANGED, nullptr, EGR_COMP_UNCHANGED, EGR_COND_UNCHANGED,
     ZERO_FROM_MY2011, EGR_MUST_BE_ZERO},
    {INF_IPT_SPARK, 12, 2, 0, BIT(3), 0, CHECK_UNCHANGED, nullptr, "ECU %X  AIRCOMP unchanged since Test 10.10\n",
     "ECU %X  AIRCOND unchanged since Test 10.10\n", ZERO_BITS_CLEAR,
     "ECU %X  AIRCOMP and AIRCOND not supported, must be zero\n"},
    {INF_IPT_SPARK, 14, 2, 0, BIT(2), 0, CHECK_EVAP, nullptr, "ECU %X  EVAPCOMP unchanged since Test 10.10\n",
     "ECU %X  EVAPCOND unchanged since Test 10.10\n", ZERO_BITS_CLEAR,
     "ECU %X  EVAPCOMP and EVAPCOND not supported, must be zero\n"},
    {INF_IPT_COMPRESSION, 2, 2, 0, BIT(0), 0, CHECK_NONE, nullptr, nullptr, nullptr, ZERO_BITS_CLEAR,
     "ECU %X  HCCATCOMP, HCCATCOND not supported, must be zero\n"},
    {INF_IPT_COMPRESSION, 4, 4, 0, BIT(1), 0, CHECK_TWO_BANK, &kNcatNadsBanks, nullptr, nullptr, ZERO_BITS_CLEAR,
     "ECU %X  NCATCOMP, NADSCOMP, NCATCOND, NADSCOND not supported, must be zero\n"},
    {INF_IPT_COMPRESSION, 8, 2, 0, BIT(6), 0, CHECK_NONE, nullptr, nullptr, nullptr, ZERO_BITS_CLEAR,
     "ECU %X  PMCOMP and PMCOND not supported, must be zero\n"},
    {INF_IPT_COMPRESSION, 10, 2, 0, BIT(5), 0, CHECK_NONE, nullptr, nullptr, nullptr, ZERO_BITS_CLEAR,
     "ECU %X  EGSCOMP and EGSCOND not supported, must be zero\n"},
    {INF_IPT_COMPRESSION, 12, 2, 0, BIT(7), 0, CHECK_UNCHANGED, nullptr, EGR_COMP_UNCHANGED, EGR_COND_UNCHANGED,
     ZERO_FROM_MY2011, EGR_MUST_BE_ZERO},
    {INF_IPT_COMPRESSION, 14, 2, 0, BIT(3), 0, CHECK_NONE, nullptr, nullptr, nullptr, ZERO_BITS_CLEAR,
     "ECU %X  BPCOMP and BPCOND not supported, must be zero\n"},
};

// The compliance types that have no AFRI rule.
bool WithoutAfriRule() {
    switch (gUserInput.ComplianceType) {
    case EOBD_WITH_IUMPR:
    case EOBD_NO_IUMPR:
    case HD_EOBD:
    case CNOBD:
        return true;
    default:
        return false;
    }
}

// One comparison: the ECU, its records, what it found so far.
struct Comparison {
    int Ecu;
    uint32_t Id;          // GetEcuId(Ecu), for the messages
    const IptRecord &Now;
    const IptRecord &Then;
    uint32_t *Mask;
    bool Report;          // log the findings
    int Result;
};

void Say(const Comparison &c, LogType type, const char *text) {
    Log(type, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, text, c.Id);
}

// A counter that did not advance as required: its message (with the
// report), the result bit, and mask bit `bit` cleared (-1: no mask bit).
void NotAdvanced(Comparison &c, const char *text, int bit) {
    if (c.Report) Say(c, LOG_FAILURE, text);
    c.Result |= IPT_NOT_ADVANCED;
    if (bit >= 0) *c.Mask &= ~(1u << bit);
}

// Differences are taken as signed numbers: a counter that went down did not
// advance, it must not wrap into a large positive step.
int Advance(const Comparison &c, int k) { return Counter(c.Now, k) - Counter(c.Then, k); }
bool Unchanged(const Comparison &c, int k) { return Counter(c.Now, k) == Counter(c.Then, k); }

// How a bank message of a two-bank monitor is logged, and whether it counts.
struct BankSeverity {
    bool Logged;
    LogType Type;
    bool SetsResult;  // IPT_NOT_ADVANCED
    bool ClearsMask;  // the unchanged counters' mask bits
};
constexpr BankSeverity BANK_FAILURE = {true, LOG_FAILURE, true, true};

void TwoBankRule(Comparison &c, int k, const BankTexts &texts, BankSeverity neither, BankSeverity bank) {
    uint32_t *inUse = gIptBankInUse[c.Ecu];
    bool changedAny = false;
    for (int i = 0; i < 4; i++) changedAny = changedAny || !Unchanged(c, k + i);
    const IptBank flags[2] = {texts.Flag1, texts.Flag2};
    const char *bankTexts[2] = {texts.Bank1, texts.Bank2};
    for (int b = 0; b < 2; b++) {
        const int comp = k + 2 * b, cond = comp + 1;
        if (Counter(c.Now, comp) || Counter(c.Now, cond) || Counter(c.Then, comp) || Counter(c.Then, cond))
            inUse[flags[b]] = 1;
    }
    if (!changedAny && !inUse[flags[0]] && !inUse[flags[1]]) {
        if (neither.Logged && c.Report) Say(c, neither.Type, texts.Neither);
        if (neither.SetsResult) c.Result |= IPT_NOT_ADVANCED;
        if (neither.ClearsMask)
            for (int i = 0; i < 4; i++) *c.Mask &= ~(1u << (k + i));
        return;
    }
    for (int b = 0; b < 2; b++) {
        const int comp = k + 2 * b, cond = comp + 1;
        if (!inUse[flags[b]] || (!Unchanged(c, comp) && !Unchanged(c, cond))) continue;
        if (bank.Logged && c.Report) Say(c, bank.Type, bankTexts[b]);
        if (bank.SetsResult) c.Result |= IPT_NOT_ADVANCED;
        if (!bank.ClearsMask) continue;
        if (Unchanged(c, comp)) *c.Mask &= ~(1u << comp);
        if (Unchanged(c, cond)) *c.Mask &= ~(1u << cond);
    }
}

// The AFRI monitor came late to the counters: a bank that did not move is
// not reported before 2019, a WARNING until 2020 and a FAILURE from 2021;
// only from then does it hold the drive cycle open and highlight its counters.
void AfriRule(Comparison &c, int k, const BankTexts &texts) {
    if (WithoutAfriRule()) return;
    const int year = gUserInput.ModelYear;
    const bool failure = year >= AFRI_FAILURE_YEAR;
    const BankSeverity neither = {true, LOG_WARNING, false, failure};
    const BankSeverity bank = {year >= AFRI_WARNING_YEAR, failure ? LOG_FAILURE : LOG_WARNING, failure, failure};
    TwoBankRule(c, k, texts, neither, bank);
}

// Whether another ECU of the vehicle carries the EVAP monitor, so that this
// one, whose EVAP counters are both zero, is exempt from the EVAP rule.
bool EvapCarriedElsewhere(const Comparison &c, int k) {
    if (Counter(c.Now, k) || Counter(c.Now, k + 1)) return false;
    for (int e = 0; e < gEcuCount && e < gEcuSlots; e++) {
        const uint8_t c3 = pTest11_Pid01[e * SID_PID01_RECORD_SIZE + 3];
        const IptRecord &r = pTest11_5_Ipt[e];
        if ((c3 & BIT(2)) && r.Valid && r.Inf == INF_IPT_SPARK && (Counter(r, k) || Counter(r, k + 1))) return true;
    }
    return false;
}

void MonitorRules(Comparison &c) {
    const uint8_t *pid01 = pTest11_Pid01 + c.Ecu * SID_PID01_RECORD_SIZE;
    const uint8_t dataB = pid01[2], dataC = pid01[3];
    const uint8_t countBit = CountBit(c.Now.Count);
    const bool zeroMessages = c.Report || (gTestSection == 11 && gTestSubsection == 1);
    for (const MonitorRule &rule : kMonitorRules) {
        if (rule.Inf != c.Now.Inf) continue;
        const bool bits = (dataB & rule.SupportB) || (dataC & rule.SupportC);
        const bool countOk = rule.Counts == 0 || (rule.Counts & countBit);
        const int k = rule.First;
        if (bits && countOk) {
            switch (rule.Check) {
            case CHECK_NONE:
                break;
            case CHECK_TWO_BANK:
                TwoBankRule(c, k, *rule.Banks, BANK_FAILURE, BANK_FAILURE);
                break;
            case CHECK_AFRI:
                AfriRule(c, k, *rule.Banks);
                break;
            case CHECK_EVAP:
                if (EvapCarriedElsewhere(c, k)) break;
                [[fallthrough]];
            case CHECK_UNCHANGED:
                if (Unchanged(c, k)) NotAdvanced(c, rule.Comp, k);
                if (Unchanged(c, k + 1)) NotAdvanced(c, rule.Cond, k + 1);
                break;
            }
            continue;
        }
        if (bits) continue;  // supported, but the answer lacks the monitor's counters
        if (rule.Zero == ZERO_COUNT_BITS_CLEAR && !countOk) continue;
        if (rule.Zero == ZERO_FROM_MY2011 && gUserInput.ModelYear < EGR_MUST_BE_ZERO_YEAR) continue;
        bool nonZero = false;
        for (int i = 0; i < rule.Span; i++) nonZero = nonZero || Counter(c.Now, k + i) != 0;
        if (!nonZero) continue;
        if (zeroMessages) Say(c, LOG_FAILURE, rule.MustBeZero);
        c.Result |= IPT_UNSUPPORTED_SET;
    }
}

// Test 11.12: after the code clear of Test 11.11 the counters must be those
// of Test 11.7.
void FinalComparison(Comparison &c) {
    const IptRecord &last = c.Now, &before = c.Then;
    auto fail = [&c](const char *text) {
        if (c.Report) Say(c, LOG_FAILURE, text);
        c.Result |= IPT_NOT_ADVANCED;
    };
    if (Counter(last, IGNCNTR) < Counter(last, OBDCOND)) fail("ECU %X  IGNCNTR less than OBDCOND\n");
    for (int k = 3; k < HeldCounters(last); k += 2)
        if (Counter(last, OBDCOND) < Counter(last, k))
            fail("ECU %X  OBDCOND not greater than all other monitor condition counters\n");
    if (Counter(last, IGNCNTR) != Counter(before, IGNCNTR)) fail("ECU %X  IGNCNTR different from value in test 11.5\n");
    if (Counter(last, OBDCOND) != Counter(before, OBDCOND)) fail("ECU %X  OBDCOND different from value in test 11.5\n");
    for (int k = FIRST_MONITOR_COUNTER; k < HeldCounters(before); k++)
        if (Counter(before, k) != 0 && Counter(last, k) == 0)
            fail("ECU %X  An OBD counter which was non-zero in test 11.5 is now zero\n");
}

const IptRecord kNoRecord = {};

}  // namespace

void ClearIptBankInUse() { memset(gIptBankInUse, 0, sizeof gIptBankInUse); }

int CompareIptCounters(int ecu, uint32_t *changeMask, int report) {
    if (ecu < 0 || ecu >= gEcuSlots || ecu >= MAX_ECU_SLOTS) return 0;
    if (!AnnouncesIpt(ecu)) return 0;
    // Without the records of section 11 nothing can be compared: the counters
    // never count as advanced.
    if (!pTest11_5_Ipt || !pTest11_11_Ipt || !pTest11_Pid01) return IPT_NOT_ADVANCED;
    uint32_t unusedMask = ~0u;
    uint32_t *mask = changeMask ? changeMask : &unusedMask;
    const bool finalStep = gTestSection == 11 && gTestSubsection == FINAL_STEP;
    const IptRecord *baseline = gstEcuSIDData[ecu].pTest10_10_Ipt;
    const IptRecord &now = finalStep ? pTest11_11_Ipt[ecu] : pTest11_5_Ipt[ecu];
    const IptRecord &then = finalStep ? pTest11_5_Ipt[ecu] : baseline ? *baseline : kNoRecord;
    Comparison c = {ecu, GetEcuId(ecu), now, then, mask, report != 0, 0};
    // Counters that could not be read this time cannot have advanced.
    if (!now.Valid) return IPT_NOT_ADVANCED;
    if (finalStep) {
        FinalComparison(c);
        return c.Result;
    }
    if (Counter(now, IGNCNTR) < Counter(now, OBDCOND)) NotAdvanced(c, "ECU %X  IGNCNTR less than OBDCOND\n", IGNCNTR);
    if (then.Valid && Advance(c, IGNCNTR) < 1)
        NotAdvanced(c, "ECU %X  IGNCNTR incremented less than 1 since Test 10.10\n", IGNCNTR);
    for (int k = 3; k < HeldCounters(now); k += 2)
        if (Counter(now, OBDCOND) < Counter(now, k))
            NotAdvanced(c, "ECU %X  OBDCOND not greater than all other monitor condition counters\n", OBDCOND);
    if (then.Valid && Advance(c, OBDCOND) < 1)
        NotAdvanced(c, "ECU %X  OBDCOND incremented less than 1 since Test 10.10\n", OBDCOND);
    MonitorRules(c);
    return c.Result;
}
