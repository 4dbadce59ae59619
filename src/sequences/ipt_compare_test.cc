// ipt_compare_test.cc - the counter comparison's rules at their boundaries, on hand-built IPT records
#include "sequences/ipt_compare.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "sequences/buffers.h"
#include "log/log.h"
#include "log/user_input.h"
#include "obd/store.h"
#include "tests/support/engine_fixture.h"
#include "verify/sid09/inf_ipt.h"

namespace {

using Counters = std::vector<std::pair<int, int>>;  // (counter index, value) over the record's defaults

constexpr uint8_t B(int n) { return static_cast<uint8_t>(1u << n); }

// ECU 7E8 in slot 0 and ECU 7E9 in slot 1, both with the section's records.
class IptCompareTest : public EngineTest {
  protected:
    IptCompareTest() : EngineTest(2) {
        const uint8_t ids[2] = {0xE8, 0xE9};
        for (int e = 0; e < 2; e++) {
            const uint8_t header[4] = {0x00, 0x00, 0x07, ids[e]};
            memcpy(gstResponse[e].Header, header, 4);
        }
        AllocateDynamicBuffers();
        AllocateSection11Buffers();
        ClearIptBankInUse();
        gTestSection = 11;
    }
    ~IptCompareTest() override { ReleaseSection11Buffers(); }

    // The ECU announces `inf` (INF $08: byte A bit 0; INF $0B: byte B bit 5).
    static void Announce(int ecu, uint8_t inf) {
        SupportEntry &entry = gstResponse[ecu].InfSupport.Entries[0];
        entry.Id = 0x00;
        entry.Bitmap[(inf - 1) / 8] |= static_cast<uint8_t>(0x80u >> ((inf - 1) % 8));
        gstResponse[ecu].InfSupport.RangeCount = 1;
    }
    // Test 11.1's PID $01 answer of the ECU: data B and C.
    static void Pid01(int ecu, uint8_t b, uint8_t c) {
        uint8_t *r = pTest11_Pid01 + ecu * SID_PID01_RECORD_SIZE;
        r[0] = 0x01;
        r[2] = b;
        r[3] = c;
    }
    // A valid record: OBDCOND and IGNCNTR as given, every other counter 0,
    // then the values of `set`.
    static void Fill(IptRecord &r, uint8_t inf, int count, int obdcond, int igncntr, const Counters &set) {
        r = IptRecord{};
        r.Inf = inf;
        r.Count = static_cast<uint8_t>(count);
        r.Counters[0] = static_cast<uint16_t>(obdcond);
        r.Counters[1] = static_cast<uint16_t>(igncntr);
        for (const auto &[k, v] : set) r.Counters[k] = static_cast<uint16_t>(v);
        r.Valid = 1;
    }
};

// Columns: what the row shows; the INF; the test step (12: the final
// comparison, its "then" the record of Test 11.7); report; compliance type
// and model year; Test 11.1's PID $01 data B and C; the counter count; the
// earlier and the current counters (over OBDCOND 100 and IGNCNTR 200 before,
// 101 and 201 now); the result; the change-mask bits cleared; the lines.
struct CompareCase {
    const char *name;
    uint8_t inf;
    int step;
    int report;
    int compliance, year;
    uint8_t b, c;
    int count;
    Counters then, now;
    int result;
    uint32_t cleared;
    std::vector<std::string> lines;
};

constexpr uint8_t CAT = B(0);   // data C: catalyst (INF $0B: NMHC catalyst)
constexpr uint8_t O2S = B(5);   // O2 sensor (INF $0B: exhaust gas sensor)
constexpr uint8_t EGR = B(7);
constexpr uint8_t EVAP = B(2);
constexpr uint8_t NCAT = B(1);  // INF $0B: NOx aftertreatment
constexpr uint8_t FUEL = B(1);  // data B: fuel system (AFRI)
constexpr uint32_t BITS(std::initializer_list<int> bits) {
    uint32_t m = 0;
    for (int b : bits) m |= 1u << b;
    return m;
}

const CompareCase kCases[] = {
    {"every counter of the supported monitors advanced", 0x08, 7, 1, US_OBDII, 2010, 0, CAT | O2S, 16,
     {{2, 5}, {3, 10}, {4, 6}, {5, 10}, {6, 1}, {7, 2}}, {{2, 6}, {3, 11}, {4, 7}, {5, 11}, {6, 2}, {7, 3}}, 0, 0,
     {}},
    // OBDCOND and IGNCNTR must grow by one at least.
    {"OBDCOND did not grow", 0x08, 7, 1, US_OBDII, 2010, 0, 0, 20, {}, {{0, 100}}, 2, BITS({0}),
     {"FAILURE: ECU 7E8  OBDCOND incremented less than 1 since Test 10.10"}},
    {"OBDCOND went down: caught, not wrapped", 0x08, 7, 1, US_OBDII, 2010, 0, 0, 20, {{0, 100}}, {{0, 99}}, 2,
     BITS({0}), {"FAILURE: ECU 7E8  OBDCOND incremented less than 1 since Test 10.10"}},
    {"IGNCNTR went down from its largest value", 0x08, 7, 1, US_OBDII, 2010, 0, 0, 20, {{1, 65535}}, {{1, 0}, {0, 0}},
     2, BITS({0, 1}),
     {"FAILURE: ECU 7E8  IGNCNTR incremented less than 1 since Test 10.10",
      "FAILURE: ECU 7E8  OBDCOND incremented less than 1 since Test 10.10"}},
    {"IGNCNTR below OBDCOND", 0x08, 7, 1, US_OBDII, 2010, 0, 0, 20, {{1, 99}}, {{1, 100}}, 2, BITS({1}),
     {"FAILURE: ECU 7E8  IGNCNTR less than OBDCOND"}},
    {"OBDCOND below two condition counters: one line each", 0x08, 7, 1, US_OBDII, 2010, 0, CAT, 20,
     {{2, 1}, {3, 1}, {4, 1}, {5, 1}}, {{2, 2}, {3, 102}, {4, 2}, {5, 105}}, 2, BITS({0}),
     {"FAILURE: ECU 7E8  OBDCOND not greater than all other monitor condition counters",
      "FAILURE: ECU 7E8  OBDCOND not greater than all other monitor condition counters"}},
    {"OBDCOND equal to a condition counter is not below it", 0x08, 7, 1, US_OBDII, 2010, 0, CAT, 20,
     {{2, 1}, {3, 1}}, {{2, 2}, {3, 101}}, 0, 0, {}},
    // The two-bank rule.
    {"CAT bank 1 in use and unchanged, bank 2 advanced", 0x08, 7, 1, US_OBDII, 2010, 0, CAT, 20,
     {{2, 5}, {3, 9}, {4, 5}, {5, 9}}, {{2, 5}, {3, 9}, {4, 6}, {5, 10}}, 2, BITS({2, 3}),
     {"FAILURE: ECU 7E8  Bank 1 of the CAT monitor has not changed since Test 10.10"}},
    {"CAT bank 2: only its unchanged counter highlighted", 0x08, 7, 1, US_OBDII, 2010, 0, B(1), 20,
     {{4, 5}, {5, 9}}, {{4, 5}, {5, 10}}, 2, BITS({4}),
     {"FAILURE: ECU 7E8  Bank 2 of the CAT monitor has not changed since Test 10.10"}},
    {"CAT supported, all four zero both times", 0x08, 7, 1, US_OBDII, 2010, 0, CAT, 20, {}, {}, 2, BITS({2, 3, 4, 5}),
     {"FAILURE: ECU 7E8  Neither bank of the CAT monitor changed since Test 10.10"}},
    {"O2 bank 2 counts while bank 1 stays at zero", 0x08, 7, 1, US_OBDII, 2010, 0, O2S, 16, {{8, 3}, {9, 4}},
     {{8, 4}, {9, 5}}, 0, 0, {}},
    {"SO2 needs 20 or 28 counters", 0x08, 7, 1, US_OBDII, 2010, 0, O2S, 16, {{6, 1}, {7, 1}}, {{6, 2}, {7, 2}}, 0, 0,
     {}},
    {"SO2 with 20 counters, neither bank used", 0x08, 7, 1, US_OBDII, 2010, 0, O2S, 20, {{6, 1}, {7, 1}},
     {{6, 2}, {7, 2}}, 2, BITS({16, 17, 18, 19}),
     {"FAILURE: ECU 7E8  Neither bank of the SO2 monitor changed since Test 10.10"}},
    {"NCAT advanced, NADS in use and unchanged", 0x0B, 7, 1, US_OBDII, 2010, 0, NCAT, 18,
     {{4, 1}, {5, 2}, {6, 3}, {7, 4}}, {{4, 2}, {5, 3}, {6, 3}, {7, 5}}, 2, BITS({6}),
     {"FAILURE: ECU 7E8  NADS monitor has not changed since Test 10.10"}},
    {"NCAT and NADS both zero", 0x0B, 7, 1, US_OBDII, 2010, 0, NCAT, 18, {}, {}, 2, BITS({4, 5, 6, 7}),
     {"FAILURE: ECU 7E8  Neither NCAT or NADS changed since Test 10.10"}},
    // AFRI: by model year and compliance type.
    {"AFRI bank unchanged, 2021: FAILURE", 0x08, 7, 1, US_OBDII, 2021, FUEL, 0, 28, {{20, 4}, {21, 8}, {22, 4}},
     {{20, 4}, {21, 8}, {22, 5}, {23, 1}}, 2, BITS({20, 21}),
     {"FAILURE: ECU 7E8  Bank 1 of the AFRI monitor has not changed since Test 10.10"}},
    {"AFRI bank unchanged, 2020: WARNING only", 0x08, 7, 1, US_OBDII, 2020, FUEL, 0, 28, {{20, 4}, {21, 8}, {22, 4}},
     {{20, 4}, {21, 8}, {22, 5}, {23, 1}}, 0, 0,
     {"WARNING: ECU 7E8  Bank 1 of the AFRI monitor has not changed since Test 10.10"}},
    {"AFRI bank unchanged, 2018: not reported", 0x08, 7, 1, US_OBDII, 2018, FUEL, 0, 28, {{20, 4}, {21, 8}},
     {{20, 4}, {21, 8}}, 0, 0, {}},
    {"AFRI neither bank: a WARNING that holds nothing open", 0x08, 7, 1, US_OBDII, 2022, FUEL, 0, 28, {}, {}, 0,
     BITS({20, 21, 22, 23}), {"WARNING: ECU 7E8  Neither bank of the AFRI monitor changed since Test 10.10"}},
    {"AFRI not for European OBD with IUMPR", 0x08, 7, 1, EOBD_WITH_IUMPR, 2022, FUEL, 0, 28, {{20, 4}, {21, 8}},
     {{20, 4}, {21, 8}}, 0, 0, {}},
    {"AFRI needs 28 counters", 0x08, 7, 1, US_OBDII, 2022, FUEL, 0, 20, {}, {}, 0, 0, {}},
    // The single monitors.
    {"EGR unchanged", 0x08, 7, 1, US_OBDII, 2010, 0, EGR, 20, {{10, 3}, {11, 7}}, {{10, 3}, {11, 7}}, 2,
     BITS({10, 11}),
     {"FAILURE: ECU 7E8  EGRCOMP unchanged since Test 10.10", "FAILURE: ECU 7E8  EGRCOND unchanged since Test 10.10"}},
    {"EGR of INF $0B is counters 12 and 13", 0x0B, 7, 1, US_OBDII, 2010, 0, EGR, 18, {{12, 3}, {13, 7}},
     {{12, 4}, {13, 7}}, 2, BITS({13}), {"FAILURE: ECU 7E8  EGRCOND unchanged since Test 10.10"}},
    {"EVAP unchanged", 0x08, 7, 1, US_OBDII, 2010, 0, EVAP, 20, {{14, 1}, {15, 2}}, {{14, 1}, {15, 3}}, 2, BITS({14}),
     {"FAILURE: ECU 7E8  EVAPCOMP unchanged since Test 10.10"}},
    // Counters of monitors the ECU does not support must be zero.
    {"CAT counters without the CAT monitor", 0x08, 7, 1, US_OBDII, 2010, 0, 0, 20, {}, {{5, 1}}, 8, 0,
     {"FAILURE: ECU 7E8  CATCOMP1, CATCOMP2, CATCOND1, CATCOND2 not supported, must be zero"}},
    {"the same in Test 11.1, which reports nothing else", 0x08, 1, 0, US_OBDII, 2010, 0, 0, 20, {}, {{5, 1}, {0, 100}},
     10, BITS({0}), {"FAILURE: ECU 7E8  CATCOMP1, CATCOMP2, CATCOND1, CATCOND2 not supported, must be zero"}},
    {"the same silently in the monitor", 0x08, 2, 0, US_OBDII, 2010, 0, 0, 20, {}, {{5, 1}}, 8, 0, {}},
    {"EGR counters without EGR: model year 2010", 0x08, 7, 1, US_OBDII, 2010, 0, 0, 20, {}, {{10, 1}}, 0, 0, {}},
    {"EGR counters without EGR: model year 2011", 0x08, 7, 1, US_OBDII, 2011, 0, 0, 20, {}, {{10, 1}}, 8, 0,
     {"FAILURE: ECU 7E8  EGRCOMP and EGRCOND not supported, must be zero"}},
    {"SO2 counters without the O2 monitor", 0x08, 7, 1, US_OBDII, 2010, 0, 0, 20, {}, {{19, 1}}, 8, 0,
     {"FAILURE: ECU 7E8  SO2SCOMP1, SO2SCOMP2, SO2SCOND1, SO2SCOND2 not supported, must be zero"}},
    {"AFRI counters without the fuel system monitor", 0x08, 7, 1, US_OBDII, 2010, 0, 0, 28, {}, {{23, 1}}, 8, 0,
     {"FAILURE: ECU 7E8  AFRICOMP1, AFRICOND1, AFRICOMP2, AFRICOND2 not supported, must be zero"}},
    {"PM and BP counters of INF $0B without their monitors", 0x0B, 7, 1, US_OBDII, 2010, 0, 0, 18, {},
     {{8, 1}, {15, 2}}, 8, 0,
     {"FAILURE: ECU 7E8  PMCOMP and PMCOND not supported, must be zero",
      "FAILURE: ECU 7E8  BPCOMP and BPCOND not supported, must be zero"}},
    // The final comparison of Test 11.12 against Test 11.7.
    {"final: nothing changed", 0x08, 12, 1, US_OBDII, 2010, 0, CAT, 20, {{0, 101}, {1, 201}, {2, 5}},
     {{0, 101}, {1, 201}, {2, 5}}, 0, 0, {}},
    {"final: the clear changed the counters", 0x08, 12, 1, US_OBDII, 2010, 0, CAT, 20,
     {{0, 101}, {1, 201}, {2, 5}, {3, 9}}, {{0, 0}, {1, 202}, {2, 0}, {3, 9}}, 2, 0,
     {"FAILURE: ECU 7E8  OBDCOND not greater than all other monitor condition counters",
      "FAILURE: ECU 7E8  IGNCNTR different from value in test 11.5",
      "FAILURE: ECU 7E8  OBDCOND different from value in test 11.5",
      "FAILURE: ECU 7E8  An OBD counter which was non-zero in test 11.5 is now zero"}},
};

TEST_F(IptCompareTest, TheRulesAtTheirBoundaries) {
    for (const CompareCase &c : kCases) {
        SCOPED_TRACE(c.name);
        ResetLogGlobals();
        ClearIptBankInUse();
        memset(gstResponse[0].InfSupport.Entries[0].Bitmap, 0, 4);
        Announce(0, c.inf);
        gUserInput.ComplianceType = c.compliance;
        gUserInput.ModelYear = c.year;
        gTestSection = 11;
        gTestSubsection = c.step;
        Pid01(0, c.b, c.c);
        if (c.step == 12) {
            Fill(pTest11_5_Ipt[0], c.inf, c.count, 100, 200, c.then);
            Fill(pTest11_11_Ipt[0], c.inf, c.count, 101, 201, c.now);
        } else {
            Fill(*gstEcuSIDData[0].pTest10_10_Ipt, c.inf, c.count, 100, 200, c.then);
            Fill(pTest11_5_Ipt[0], c.inf, c.count, 101, 201, c.now);
        }
        MarkLog();
        uint32_t mask = ~0u;
        EXPECT_EQ(CompareIptCounters(0, &mask, c.report), c.result);
        EXPECT_EQ(~mask, c.cleared);
        EXPECT_EQ(FindingLines(), c.lines);
    }
}

TEST_F(IptCompareTest, AnEcuWithoutIptGivesNothing) {
    gTestSubsection = 7;
    Fill(pTest11_5_Ipt[0], 0x08, 20, 0, 0, {{1, 0}});  // would break every rule
    uint32_t mask = ~0u;
    EXPECT_EQ(CompareIptCounters(0, &mask, 1), 0);
    EXPECT_EQ(mask, ~0u);
    EXPECT_EQ(FindingLines(), std::vector<std::string>{});
}

TEST_F(IptCompareTest, CountersNotReadCannotHaveAdvanced) {
    Announce(0, 0x08);
    gTestSubsection = 2;
    uint32_t mask = ~0u;
    EXPECT_EQ(CompareIptCounters(0, &mask, 0), IPT_NOT_ADVANCED);  // pTest11_5_Ipt holds nothing valid
    EXPECT_EQ(mask, ~0u);
}

TEST_F(IptCompareTest, ABankOnceInUseStaysInUse) {
    // The first comparison sees bank 2 of the catalyst counting; at the next
    // the ECU reports all CAT counters zero (both times): bank 2 did not
    // change, which is not "neither bank".
    Announce(0, 0x08);
    gTestSubsection = 2;
    Pid01(0, 0, CAT);
    Fill(*gstEcuSIDData[0].pTest10_10_Ipt, 0x08, 20, 100, 200, {{4, 1}, {5, 1}});
    Fill(pTest11_5_Ipt[0], 0x08, 20, 101, 201, {{4, 2}, {5, 2}});
    uint32_t mask = ~0u;
    EXPECT_EQ(CompareIptCounters(0, &mask, 0), 0);  // bank 2 moved; bank 1 was never used
    EXPECT_EQ(~mask, 0u);
    EXPECT_EQ(gIptBankInUse[0][BANK_CAT2], 1u);
    EXPECT_EQ(gIptBankInUse[0][BANK_CAT1], 0u);

    Fill(*gstEcuSIDData[0].pTest10_10_Ipt, 0x08, 20, 100, 200, {});
    Fill(pTest11_5_Ipt[0], 0x08, 20, 101, 201, {});
    gTestSubsection = 7;
    MarkLog();
    mask = ~0u;
    EXPECT_EQ(CompareIptCounters(0, &mask, 1), IPT_NOT_ADVANCED);
    EXPECT_EQ(~mask, BITS({4, 5}));
    EXPECT_EQ(FindingLines(),
              std::vector<std::string>{"FAILURE: ECU 7E8  Bank 2 of the CAT monitor has not changed since Test 10.10"});
    ClearIptBankInUse();  // a new section 11
    EXPECT_EQ(gIptBankInUse[0][BANK_CAT2], 0u);
}

TEST_F(IptCompareTest, EvapCarriedByAnotherEcu) {
    // ECU 7E9 counts the EVAP monitor; 7E8, which reports EVAP supported
    // too but both EVAP counters zero, is exempt. Without 7E9's counters it is not.
    Announce(0, 0x08);
    Announce(1, 0x08);
    gTestSubsection = 7;
    Pid01(0, 0, EVAP);
    Pid01(1, 0, EVAP);
    Fill(*gstEcuSIDData[0].pTest10_10_Ipt, 0x08, 20, 100, 200, {});
    Fill(pTest11_5_Ipt[0], 0x08, 20, 101, 201, {});
    Fill(pTest11_5_Ipt[1], 0x08, 20, 101, 201, {{14, 3}, {15, 4}});
    uint32_t mask = ~0u;
    EXPECT_EQ(CompareIptCounters(0, &mask, 1), 0);
    EXPECT_EQ(FindingLines(), std::vector<std::string>{});

    pTest11_5_Ipt[1].Counters[14] = pTest11_5_Ipt[1].Counters[15] = 0;
    EXPECT_EQ(CompareIptCounters(0, &mask, 1), IPT_NOT_ADVANCED);
    EXPECT_EQ(~mask, BITS({14, 15}));
    EXPECT_EQ(FindingLines(), (std::vector<std::string>{"FAILURE: ECU 7E8  EVAPCOMP unchanged since Test 10.10",
                                                        "FAILURE: ECU 7E8  EVAPCOND unchanged since Test 10.10"}));
}

}  // namespace
