// counters_test.cc - the activity and operation counter checkers (INF $16 to $29) against the simulated vehicle
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/request.h"
#include "obd/store.h"
#include "sim/sim_control.h"
#include "tests/sid09/inf_fixture.h"
#include "tests/support/vehicle_json.h"
#include "verify/sid09/inf_counters.h"
#include "verify/sid09/inf_saved.h"
#include "verify/sid09/vin_calid_cvn.h"

namespace {

using Values = std::vector<uint32_t>;
constexpr uint32_t NA = 0xFFFFFFFF;  // not available

// An ECU 7E8 whose INF `inf` answers `values`; with `first`, the first
// request is answered with those values instead.
std::string CounterEcu(uint8_t inf, const Values &values, const Values &first = {}) {
    // The request text is used twice: whole, to name the request an override answers, and without
    // its first three characters, as the key of the stored answer. For `inf` 0x16 it is "09 16",
    // and substr(3) leaves "16".
    const std::string request = Format("09 %02X", inf);
    // Each value becomes four data bytes, so the eight values of INF $16 make up the 32 bytes its
    // checker demands.
    std::string infs = "\"" + request.substr(3) + "\": \"" + HexValues(values) + "\"";
    // Stays empty without `first`, and then every request gets the stored values. Otherwise it
    // holds one complete answer: $49, the INF, 01 as the NODI and then the values. It is used up
    // by one request, after which the stored values answer. That is how a Test 5.17 step and a
    // later step can see different values from the same ECU.
    std::string more;
    if (!first.empty())
        more = OverridesJson({Override(request, {Format("49 %02X 01 ", inf) + HexValues(first)}, 1)});
    // The ECU is fixed to 7E8 because Info() and the expected FAILURE lines spell that name out;
    // another ID here would break every comparison.
    return InfEcu(CAN11, "7E8", infs, more);
}

// The caller supplies everything after the "$", including the two spaces behind the INF number and
// the padding of the label, because lines are compared as whole strings. Info("16  ERT-R     = 5
// sec") gives "INFORMATION: ECU 7E8  INF $16  ERT-R     = 5 sec".
std::string Info(const std::string &text) { return "INFORMATION: ECU 7E8  INF $" + text; }

// ---- The value lines ---------------------------------------------------------

struct ValueLinesCase {
    uint8_t inf;
    // Raw counts in the order the ECU sends them, before any scaling to km, litres or kWh.
    Values values;
    // One line for each value, in the same order. The comparison is for the complete list, so an
    // additional line fails the row just as a missing one does.
    Lines lines;
};

// The rows pin down the scale, unit and position of each value. Distances count in 0.1 km, so
// 123456 of INF $17 reads 12345.6 km; fuel counts in 0.01 l, so 5 reads 0.05 l; energy counts in
// 0.1 kWh, so 15 reads 1.5 kWh; times and plain counts are not scaled. The order of recent (-R)
// and lifetime (-L) values differs between INFs: $21 alternates them, while $1D sends two -R
// values and then two -L values. The 4294967294 of INF $23 is one below NA and must still print as
// an unsigned number.
const ValueLinesCase kValueLinesCases[] = {
    {0x16, {1, 2, 3, 4, 5, 6, 7, 8},
     {Info("16  IGNCNTR-R = 1"), Info("16  IGNCNTR-L = 2"), Info("16  FEOCNTR-R = 3"), Info("16  FEOCNTR-L = 4"),
      Info("16  ERT-R     = 5 sec"), Info("16  ERT-L     = 6 sec"), Info("16  IERT-R    = 7 sec"),
      Info("16  IERT_L    = 8 sec")}},
    {0x16, {NA, NA, NA, NA, NA, NA, NA, NA},
     {Info("16  IGNCNTR-R not available"), Info("16  IGNCNTR-L not available"), Info("16  FEOCNTR-R not available"),
      Info("16  FEOCNTR-L not available"), Info("16  ERT-R     not available"), Info("16  ERT-L     not available"),
      Info("16  IERT-R    not available"), Info("16  IERT-L    not available")}},
    {0x17, {12, 123456, 5, 987654},
     {Info("17  DT-R      = 1.2 km"), Info("17  DT-L      = 12345.6 km"), Info("17  FC-R      = 0.05 l"),
      Info("17  FC-L      = 9876.54 l")}},
    {0x17, {NA, NA, NA, NA},
     {Info("17  DT-R      not available"), Info("17  DT-L      not available"), Info("17  FC-R      not available"),
      Info("17  FC-L     not available")}},
    {0x18, {50, 90000, 15, NA},
     {Info("18  PKE-R     = 50 km/hr2"), Info("18  PKE-L     = 90000 km/hr2"), Info("18  EOE-R     = 1.5 kWh"),
      Info("18  EOE-L     not available")}},
    {0x19, {1, 2, 3, 4, 5, 6},
     {Info("19  PSA-R     = 1 sec"), Info("19  PSA-L     = 2 sec"), Info("19  IPSA-R    = 3 sec"),
      Info("19  IPSA-L    = 4 sec"), Info("19  CPSA-R    = 5 sec"), Info("19  CPSA-L    = 6 sec")}},
    {0x1A, {1, 2, 3, 4, 5, 6},
     {Info("1A  CDEODT-R  = 0.1 km"), Info("1A  CDEODT-L  = 0.2 km"), Info("1A  CDERDT-R  = 0.3 km"),
      Info("1A  CDERDT-L  = 0.4 km"), Info("1A  CIDT-R    = 0.5 km"), Info("1A  CIDT-L    = 0.6 km")}},
    {0x1B, {1, 2, 3, 4},
     {Info("1B  CDFC-R    = 0.01 l"), Info("1B  CDFC-L    = 0.02 l"), Info("1B  CIFC-R    = 0.03 l"),
      Info("1B  CIFC-L    = 0.04 l")}},
    {0x1C, {1, 2, 3, 4, 5, 6},
     {Info("1C  CDEOGE-R  = 0.1 kWh"), Info("1C  CDEOGE-L  = 0.2 kWh"), Info("1C  CDERGE-R  = 0.3 kWh"),
      Info("1C  CDERGE-L  = 0.4 kWh"), Info("1C  GE-R      = 0.5 kWh"), Info("1C  GE-L      = 0.6 kWh")}},
    {0x1D, {1, 2, 3, 4, 5, 6, 7, NA},
     {Info("1D  AGSA_TIME1-R = 1 sec"), Info("1D  AGSA_TIME2-R = 2 sec"), Info("1D  AGSA_TIME1-L = 3 sec"),
      Info("1D  AGSA_TIME2-L = 4 sec"), Info("1D  AGSB_TIME1-R = 5 sec"), Info("1D  AGSB_TIME2-R = 6 sec"),
      Info("1D  AGSB_TIME1-L = 7 sec"), Info("1D  AGSB_TIME2-L not available")}},
    {0x1E, {1, 2, 3, 4},
     {Info("1E  VRHC_TIME1-R = 1 sec"), Info("1E  VRHC_TIME2-R = 2 sec"), Info("1E  VRHC_TIME1-L = 3 sec"),
      Info("1E  VRHC_TIME2-L = 4 sec")}},
    {0x1F, {1, 2, 3, 4, 5, 6, 7, 8},
     {Info("1F  AAF1_TIME1-R = 1 sec"), Info("1F  AAF1_TIME2-R = 2 sec"), Info("1F  AAF1_TIME1-L = 3 sec"),
      Info("1F  AAF1_TIME2-L = 4 sec"), Info("1F  AAF2_TIME1-R = 5 sec"), Info("1F  AAF2_TIME2-R = 6 sec"),
      Info("1F  AAF2_TIME1-L = 7 sec"), Info("1F  AAF2_TIME2-L = 8 sec")}},
    {0x21, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     {Info("21  EDSM_TIME1-R = 1 sec"), Info("21  EDSM_TIME1-L = 2 sec"), Info("21  DSM1_TIME1-R = 3 sec"),
      Info("21  DSM1_TIME1-L = 4 sec"), Info("21  DSM2_TIME1-R = 5 sec"), Info("21  DSM2_TIME1-L = 6 sec"),
      Info("21  DSM3_TIME1-R = 7 sec"), Info("21  DSM3_TIME1-L = 8 sec"), Info("21  DSM4_TIME1-R = 9 sec"),
      Info("21  DSM4_TIME1-L = 10 sec")}},
    {0x22, {1, 2, 3, 4, 5, 6},
     {Info("22  ISS_TIME1-R  = 1 sec"), Info("22  ISS_TIME1-L  = 2 sec"), Info("22  ERC_TIME1-R  = 3 sec"),
      Info("22  ERC_TIME1-L  = 4 sec"), Info("22  EOC_TIME1-R  = 5 sec"), Info("22  EOC_TIME1-L  = 6 sec")}},
    {0x23, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 4294967294},
     {Info("23  DCTE1_CNTS-R = 1"), Info("23  DCTU1_CNTS-R = 2"), Info("23  DCTE1_CNTS-L = 3"),
      Info("23  DCTU1_CNTS-L = 4"), Info("23  DCTE2_CNTS-R = 5"), Info("23  DCTU2_CNTS-R = 6"),
      Info("23  DCTE2_CNTS-L = 7"), Info("23  DCTU2_CNTS-L = 8"), Info("23  DCTE3_CNTS-R = 9"),
      Info("23  DCTU3_CNTS-R = 10"), Info("23  DCTE3_CNTS-L = 11"), Info("23  DCTU3_CNTS-L = 4294967294")}},
    {0x24, {1, 2, 3, NA},
     {Info("24  EWU_TIME-R = 1 sec"), Info("24  EWU_TIME-L = 2 sec"), Info("24  TWU_TIME-R = 3 sec"),
      Info("24  TWU_TIME-L not available")}},
    // The OCCT labels count from 13: INF $25 is OCCT13, $29 OCCT17.
    {0x25, {1, 2, 3, 4},
     {Info("25  OCCT13T1-R = 1 sec"), Info("25  OCCT13T2-R = 2 sec"), Info("25  OCCT13T1-L = 3 sec"),
      Info("25  OCCT13T2-L = 4 sec")}},
    {0x29, {1, NA, 3, 4},
     {Info("29  OCCT17T1-R = 1 sec"), Info("29  OCCT17T2-R not available"), Info("29  OCCT17T1-L = 3 sec"),
      Info("29  OCCT17T2-L = 4 sec")}},
};

// In a test without counter rules the checkers only log.
TEST_F(InfTest, CounterValueLines) {
    // Every row connects a fresh vehicle that supports the row's INF, so no answer of one row is
    // left for the next.
    for (const ValueLinesCase &c : kValueLinesCases) {
        // All rows run inside one test, so the trace is what tells which INF a failed expectation
        // belongs to.
        SCOPED_TRACE(Format("INF $%02X", c.inf));
        ConnectWithSupport(InfVehicle(CAN11, {CounterEcu(c.inf, c.values)}), InfOperator(1));
        // Test 10.2 has no rule for these values, so even a row full of NA passes: a value that is
        // not available is logged as such and is no failure in itself.
        EXPECT_EQ(Check({10, 2, c.inf}), PASS);
        // Compares text, order and number of lines at once, which also shows that no FAILURE or
        // WARNING line was slipped in between.
        EXPECT_EQ(Checked(), c.lines);
    }
}

// ---- The rule kinds of Tests 5.17, 9.22 and 9.23 -------------------------------

// INF $16 and $17 as a conventional car shows them just after a code clear,
// and after the drive cycles of Test 9.22 (everything grown).
const Values k16Cleared = {0, 100, 0, 100, 60, 6000, 30, 3000};
// The positions matter for With(): 0 and 1 are IGNCNTR-R and -L, 2 and 3 FEOCNTR-R and -L, 4 and 5
// ERT-R and -L, 6 and 7 IERT-R and -L. Each value here is above its partner in k16Cleared, so a
// row that lowers one of them gets a finding for that one alone.
const Values k16Grown = {5, 105, 5, 105, 600, 6600, 300, 3300};
// In order DT-R, DT-L, FC-R and FC-L, which is 0.0 km, 1000.0 km, 0.50 l and 1000.00 l. DT-R has
// to be 0 to pass Test 5.17, whereas FC-R may already have counted the fuel burnt since the clear.
const Values k17Cleared = {0, 10000, 50, 100000};
// Every value is 100 counts above k17Cleared: 10.0 km more for the two distances and 1.00 l more
// for the two fuel values.
const Values k17Grown = {100, 10100, 150, 100100};

// `base` with value `i` replaced by `v`.
Values With(Values base, size_t i, uint32_t v) {
    // `base` is a copy, so the shared constants stay as they are and calls can be nested to change
    // several values: With(With(k16Cleared, 0, 1), 1, 2) gives {1, 2, 0, 100, ...}. The index is
    // not checked and must lie within the list.
    base[i] = v;
    return base;
}

// One row is a short history of one ECU: an optional Test 5.17 that fills the saved record, then
// the step under test, which may compare its values with that record.
struct RuleCase {
    // Shown as the trace when the row fails. Names may repeat, as "CDFC-R of 0.01 l" does for
    // Tests 5.17 and 9.23, so the findings are needed to tell such rows apart.
    const char *name;
    uint8_t inf;
    Values in517;  // the answer in a Test 5.17 run first; empty: no Test 5.17
    // Given to every request after the first if `in517` is set, otherwise to all requests.
    Values now;    // the answer in the test named
    // Selects the rules: 5.17 checks for small values soon after a clear, 9.23 for recent values
    // of zero, and 9.22 for growth since Test 5.17.
    int section, subsection;
    // Some rules hold for US OBD II alone. FEOCNTR-R of 2 fails Test 5.17 with US_OBDII and passes
    // with EOBD_WITH_IUMPR, while IGNCNTR-R of 2 fails with the European answer as well.
    int compliance;
    // Decides how strict the engine run time and fuel rules are, since a hybrid can drive without
    // its engine. With ERT-R at 60 in Test 5.17, a later 60 fails for CONV and passes for HEV; 59
    // fails for HEV too.
    int powertrain;
    // The result of all steps together. In the $18 row the only finding comes from Test 5.17 and
    // the Test 9.22 step adds none, yet the row expects FAIL.
    int result;
    Lines findings;  // the FAILURE and WARNING lines of every step
};

// Rows sit on both sides of a limit where they can: IGNCNTR-R of 1 passes and 2 fails, and ERT-R
// of 1 fails beside an IERT-R of 2 that passes. NA must not be compared as the number 4294967295:
// with IGNCNTR-R at NA, an IGNCNTR-L of 1 passes. Saved values are printed scaled, so a saved DT-L
// of 10000 counts shows as (1000.0). The table is filled at program start from k16Cleared and the
// other constants, which therefore have to stay defined above it in this file.
const RuleCase kRuleCases[] = {
    // Test 5.17: recent values small, lifetime values not.
    {"a cleared conventional car", 0x16, {}, k16Cleared, 5, 17, US_OBDII, CONV, PASS, {}},
    {"IGNCNTR-R of 1", 0x16, {}, With(k16Cleared, 0, 1), 5, 17, US_OBDII, CONV, PASS, {}},
    {"IGNCNTR-R of 2, European", 0x16, {}, With(k16Cleared, 0, 2), 5, 17, EOBD_WITH_IUMPR, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $16 IGNCNTR-R must return a value of 0 or 1 after a Service $04 code clear"}},
    {"FEOCNTR-R of 2, US", 0x16, {}, With(k16Cleared, 2, 2), 5, 17, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $16 FEOCNTR-R must return a value of 0 or 1 after a Service $04 code clear"}},
    {"FEOCNTR-R of 2, European", 0x16, {}, With(k16Cleared, 2, 2), 5, 17, EOBD_WITH_IUMPR, CONV, PASS, {}},
    {"IGNCNTR-L of 0", 0x16, {}, With(k16Cleared, 1, 0), 5, 17, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $16 IGNCNTR-L must return a value of 1 or greater and greater than IGNCNTR-R after a "
      "Service $04 code clear"}},
    {"IGNCNTR-L equal to IGNCNTR-R", 0x16, {}, With(With(k16Cleared, 0, 1), 1, 1), 5, 17, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $16 IGNCNTR-L must return a value of 1 or greater and greater than IGNCNTR-R after a "
      "Service $04 code clear"}},
    {"IGNCNTR-L above IGNCNTR-R", 0x16, {}, With(With(k16Cleared, 0, 1), 1, 2), 5, 17, US_OBDII, CONV, PASS, {}},
    {"IGNCNTR-L of 0, European", 0x16, {}, With(k16Cleared, 1, 0), 5, 17, EOBD_WITH_IUMPR, CONV, PASS, {}},
    {"a recent value not available", 0x16, {}, With(With(k16Cleared, 0, NA), 1, 1), 5, 17, US_OBDII, CONV, PASS, {}},
    {"FEOCNTR-L of 0, conventional", 0x16, {}, With(k16Cleared, 3, 0), 5, 17, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $16 FEOCNTR-L must return a value of 1 or greater and greater than FEOCNTR-R after a "
      "Service $04 code clear"}},
    {"FEOCNTR-L of 0, PHEV", 0x16, {}, With(k16Cleared, 3, 0), 5, 17, US_OBDII, PHEV, PASS, {}},
    {"ERT-R of 1 and 2", 0x16, {}, With(With(k16Cleared, 4, 1), 6, 2), 5, 17, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $16 ERT-R must return a value of greater than 1 after a Service $04 code clear"}},
    {"ERT-L and IERT-L of 1", 0x16, {}, With(With(k16Cleared, 5, 1), 7, 1), 5, 17, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $16 ERT-L must return a value greater than 1 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $16 IERT-L must return a value of greater than 1 after a Service $04 code clear"}},
    {"IERT-R of 0, hybrid", 0x16, {}, With(k16Cleared, 6, 0), 5, 17, US_OBDII, HEV, PASS, {}},
    {"IERT-R of 0, European", 0x16, {}, With(k16Cleared, 6, 0), 5, 17, EOBD_WITH_IUMPR, CONV, PASS, {}},
    {"DT-R of 0.1 km", 0x17, {}, With(k17Cleared, 0, 1), 5, 17, EOBD_WITH_IUMPR, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $17 DT-R must return a value of 0 after a Service $04 code clear"}},
    {"PKE-R of 1, EOE-R of 1", 0x18, {}, {1, 10, 1, 10}, 5, 17, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $18 PKE-R must return a value of 0 after a Service $04 code clear"}},
    {"CPSA-R of 1", 0x19, {}, {60, 6000, 30, 3000, 1, 100}, 5, 17, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $19 CPSA-R must return a value of 0 after a Service $04 code clear"}},
    {"CDEODT-R of 0.1 km", 0x1A, {}, {1, 10, 0, 10, 0, 10}, 5, 17, US_OBDII, PHEV, FAIL,
     {"FAILURE: ECU 7E8  INF $1A CDEODT-R must return a value of 0 after a Service $04 code clear"}},
    {"CDFC-R of 0.01 l", 0x1B, {}, {1, 10, 1, 10}, 5, 17, US_OBDII, PHEV, PASS, {}},
    {"GE-R of 0.1 kWh", 0x1C, {}, {1, 10, 1, 10, 1, 10}, 5, 17, US_OBDII, PHEV, FAIL,
     {"FAILURE: ECU 7E8  INF $1C GE-R must return a value of 0 after a Service $04 code clear"}},
    {"an OCCT value in Test 5.17", 0x25, {}, {1, 1, 1, 1}, 5, 17, US_OBDII, CONV, PASS, {}},

    // Test 9.23, right after a code clear: every recent value is 0.
    {"every recent value of $16", 0x16, {}, {1, 1, 1, 1, 1, 1, 1, 1}, 9, 23, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $16 IGNCNTR-R must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $16 FEOCNTR_R must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $16 ERT-R must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $16 IERT-R must return a value of 0 after a Service $04 code clear"}},
    {"$16 outside the US", 0x16, {}, {1, 1, 1, 1, 1, 1, 1, 1}, 9, 23, EOBD_NO_IUMPR, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $16 IGNCNTR-R must return a value of 0 after a Service $04 code clear"}},
    {"DT-R and FC-R", 0x17, {}, {1, 1, 1, 1}, 9, 23, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $17 DT-R must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $17 FC-R must return a value of 0 after a Service $04 code clear"}},
    {"PKE-R and EOE-R", 0x18, {}, {1, 1, 1, 1}, 9, 23, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $18 PKE-R must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $18 EOE-R must return a value of 0 after a Service $04 code clear"}},
    {"PSA-R, IPSA-R, CPSA-R", 0x19, {}, {1, 1, 1, 1, 1, 1}, 9, 23, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $19 PSA-R must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $19 IPSA-R must return a value of 0 after a Service $04 code clear",
      "FAILURE: ECU 7E8  INF $19 CPSA-R must return a value of 0 after a Service $04 code clear"}},
    {"CDFC-R of 0.01 l", 0x1B, {}, {1, 10, 0, 10}, 9, 23, US_OBDII, PHEV, FAIL,
     {"FAILURE: ECU 7E8  INF $1B CDFC-R must return a value of 0 after a Service $04 code clear"}},
    {"a recent value not available", 0x1B, {}, {NA, 10, 0, 10}, 9, 23, US_OBDII, PHEV, PASS, {}},
    {"CDERGE-R", 0x1C, {}, {0, 10, 1, 10, 0, 10}, 9, 23, US_OBDII, PHEV, FAIL,
     {"FAILURE: ECU 7E8  INF $1C CDERGE-R must return a value of 0 after a Service $04 code clear"}},
    {"AGSB_TIME2-R", 0x1D, {}, {0, 0, 5, 5, 0, 1, 5, 5}, 9, 23, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $1D AGSB_TIME2-R must return a value of 0 after a Service $04 code clear"}},
    {"VRHC_TIME1-R", 0x1E, {}, {1, 0, 5, 5}, 9, 23, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $1E VRHC_TIME1-R must return a value of 0 after a Service $04 code clear"}},
    {"AAF2_TIME1-R", 0x1F, {}, {0, 0, 5, 5, 1, 0, 5, 5}, 9, 23, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $1F AAF2_TIME1-R must return a value of 0 after a Service $04 code clear"}},
    {"DSM4_TIME1-R", 0x21, {}, {0, 5, 0, 5, 0, 5, 0, 5, 1, 5}, 9, 23, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $21 DSM4_TIME1-R must return a value of 0 after a Service $04 code clear"}},
    {"EOC_TIME1-R", 0x22, {}, {0, 5, 0, 5, 1, 5}, 9, 23, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $22 EOC_TIME1-R must return a value of 0 after a Service $04 code clear"}},
    {"DCTU3_CNTS-R", 0x23, {}, {0, 0, 5, 5, 0, 0, 5, 5, 0, 1, 5, 5}, 9, 23, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $23 DCTU3_CNTS-R must return a value of 0 after a Service $04 code clear"}},
    {"TWU_TIME-R", 0x24, {}, {0, 5, 1, 5}, 9, 23, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $24 TWU_TIME-R must return a value of 0 after a Service $04 code clear"}},
    {"OCCT13T2-R", 0x25, {}, {0, 1, 5, 5}, 9, 23, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $25 OCCT13T2-R must return a value of 0 after a Service $04 code clear"}},
    {"OCCT17T1-R", 0x29, {}, {1, 0, 5, 5}, 9, 23, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $29 OCCT17T1-R must return a value of 0 after a Service $04 code clear"}},
    {"lifetime values only", 0x29, {}, {0, 0, 5, 5}, 9, 23, US_OBDII, CONV, PASS, {}},

    // Test 9.22 after Test 5.17: the values have grown.
    {"$16 grown", 0x16, k16Cleared, k16Grown, 9, 22, US_OBDII, CONV, PASS, {}},
    {"IGNCNTR-R and -L as in Test 5.17", 0x16, k16Cleared, With(With(k16Grown, 0, 0), 1, 100), 9, 22, US_OBDII, CONV,
     FAIL,
     {"FAILURE: ECU 7E8  INF $16 IGNCNTR-R must return a value greater than the value returned in Test 5.17 (0)",
      "FAILURE: ECU 7E8  INF $16 IGNCNTR-L must return a value greater than the value returned in Test 5.17 (100)"}},
    {"ERT-R as in Test 5.17, conventional", 0x16, k16Cleared, With(k16Grown, 4, 60), 9, 22, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $16 ERT-R must return a value greater than the value returned in Test 5.17 (60)"}},
    {"ERT-R as in Test 5.17, hybrid", 0x16, k16Cleared, With(k16Grown, 4, 60), 9, 22, US_OBDII, HEV, PASS, {}},
    {"ERT-R below Test 5.17, hybrid", 0x16, k16Cleared, With(k16Grown, 4, 59), 9, 22, US_OBDII, HEV, FAIL,
     {"FAILURE: ECU 7E8  INF $16 ERT-R must return a value greater than or equal to the value returned in Test 5.17 "
      "(60)"}},
    {"FEOCNTR-L and IERT-L as in Test 5.17", 0x16, k16Cleared, With(With(k16Grown, 3, 100), 7, 3000), 9, 22, US_OBDII,
     CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $16 FEOCNTR-L must return a value greater than the value returned in Test 5.17 (100)",
      "FAILURE: ECU 7E8  INF $16 IERT-L must return a value greater than the value returned in Test 5.17 (3000)"}},
    {"the US values outside the US", 0x16, k16Cleared, {0, 105, 0, 0, 0, 0, 0, 0}, 9, 22, EOBD_WITH_IUMPR, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $16 IGNCNTR-R must return a value greater than the value returned in Test 5.17 (0)"}},
    // A value not available in Test 5.17 was not saved: the record's earlier
    // content (here zero) is compared; one not available now is not compared.
    {"IGNCNTR-L not available in Test 5.17", 0x16, With(k16Cleared, 1, NA), k16Grown, 9, 22, US_OBDII, CONV, PASS, {}},
    {"IGNCNTR-R not available now", 0x16, k16Cleared, With(k16Grown, 0, NA), 9, 22, US_OBDII, CONV, PASS, {}},
    {"no Test 5.17: compared with zero", 0x16, {}, With(k16Grown, 0, 0), 9, 22, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $16 IGNCNTR-R must return a value greater than the value returned in Test 5.17 (0)"}},
    {"$17 grown", 0x17, k17Cleared, k17Grown, 9, 22, US_OBDII, CONV, PASS, {}},
    {"DT and FC as in Test 5.17", 0x17, k17Cleared, {0, 10000, 50, 100000}, 9, 22, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $17 DT-R must return a value greater than the value returned in Test 5.17 (0.0)",
      "FAILURE: ECU 7E8  INF $17 DT-L must return a value greater than the value returned in Test 5.17 (1000.0)",
      "FAILURE: ECU 7E8  INF $17 FC-R must return a value greater than the value returned in Test 5.17 (0.50)",
      "FAILURE: ECU 7E8  INF $17 FC-L must return a value greater than the value returned in Test 5.17 (1000.00)"}},
    {"FC as in and below Test 5.17, PHEV", 0x17, k17Cleared, {100, 10100, 50, 99999}, 9, 22, US_OBDII, PHEV, FAIL,
     {"FAILURE: ECU 7E8  INF $17 FC-L must return a value greater than or equal to the value returned in Test 5.17 "
      "(1000.00)"}},
    {"$19 as in Test 5.17", 0x19, {60, 6000, 30, 3000, 0, 100}, {60, 6000, 31, 3000, 0, 100}, 9, 22, US_OBDII, CONV,
     FAIL,
     {"FAILURE: ECU 7E8  INF $19 PSA-R must return a value greater than the value returned in Test 5.17 (60)",
      "FAILURE: ECU 7E8  INF $19 PSA-L must return a value greater than the value returned in Test 5.17 (6000)",
      "FAILURE: ECU 7E8  INF $19 IPSA-L must return a value greater than the value returned in Test 5.17 (3000)",
      "FAILURE: ECU 7E8  INF $19 CPSA-R must return a value greater than the value returned in Test 5.17 (0)",
      "FAILURE: ECU 7E8  INF $19 CPSA-L must return a value greater than the value returned in Test 5.17 (100)"}},
    {"$18: a Test 5.17 rule only", 0x18, {1, 10, 1, 10}, {1, 10, 1, 10}, 9, 22, US_OBDII, CONV, FAIL,
     {"FAILURE: ECU 7E8  INF $18 PKE-R must return a value of 0 after a Service $04 code clear"}},

    // Any other test only logs.
    {"another test", 0x16, {}, {9, 0, 9, 0, 0, 0, 0, 0}, 10, 2, US_OBDII, CONV, PASS, {}},
};

// Works through the table row by row, with the steps of a row sharing one connection. That keeps
// the saved record and the place in the ECU's list of answers alive from Test 5.17 to the step
// after it.
TEST_F(InfTest, CounterRuleKinds) {
    for (const RuleCase &c : kRuleCases) {
        SCOPED_TRACE(c.name);
        // `in517` replaces the answer to the first request for this INF only, so nothing may ask
        // for the INF between the connect and the Test 5.17 step; otherwise that step would
        // already see `now`.
        ConnectWithSupport(InfVehicle(CAN11, {CounterEcu(c.inf, c.now, c.in517)}),
                           InfOperator(1, c.compliance, 2022, c.powertrain));
        // The record is global, and rows without a Test 5.17 step expect a comparison with zero.
        // Without this, what an earlier row saved would decide them: IGNCNTR-R of 0 is reported
        // against "(0)" and not against some older value.
        memset(gstInfSavedValues, 0, sizeof gstInfSavedValues);
        std::vector<InfStep> steps;
        // Has to come first, both to receive the `in517` answer and to save it before Test 9.22
        // compares. For "ERT-R below Test 5.17, hybrid" this step saves 60, and the next one reads
        // 59 and fails.
        if (!c.in517.empty()) steps.push_back({5, 17, c.inf});
        steps.push_back({c.section, c.subsection, c.inf});
        EXPECT_EQ(Run(steps), c.result);
        // Covers both steps, so a row whose `in517` values break a Test 5.17 rule has to list that
        // line too. For most Test 9.22 rows it thereby also proves that the starting values were
        // acceptable.
        EXPECT_EQ(Findings(), c.findings);
    }
}

// ---- Form: size, NODI, protocols -----------------------------------------------

struct FormCase {
    const char *name;
    // Decides how much is checked: on CAN the size and the NODI count, on the K-line the presence
    // of an answer is enough.
    const char *protocol;
    uint8_t inf;
    // Written from the $49 on, because these rows also vary the NODI and the length, which
    // CounterEcu() keeps correct.
    std::string answer;  // the whole answer, "silent" for none
    int result;
    // Holds every line of the check, INFORMATION lines included, so it shows whether the values
    // were still logged after a failure.
    Lines lines;
};

// The data size counts the bytes behind the NODI: "49 19 01" has 0, and three values plus three
// single bytes make 3 * 4 + 3 = 15 for INF $24. A wrong size ends the check, with no value lines
// after the failure. A wrong NODI does not: the row with 02 expects the failure and then all four
// values. The silent K-line row names ECU 10, the ID of the ECU on that bus.
const FormCase kFormCases[] = {
    {"28 bytes of $16", CAN11, 0x16, "49 16 01 " + HexValues({0, 1, 2, 3, 4, 5, 6}), FAIL,
     {"FAILURE: ECU 7E8  INF $16 Data Size = 28 (Must be 32 bytes!)"}},
    {"36 bytes of $16", CAN11, 0x16, "49 16 01 " + HexValues({0, 1, 2, 3, 4, 5, 6, 7, 8}), FAIL,
     {"FAILURE: ECU 7E8  INF $16 Data Size = 36 (Must be 32 bytes!)"}},
    {"15 bytes of $24", CAN11, 0x24, "49 24 01 " + HexValues({0, 1, 2}) + " 00 00 00", FAIL,
     {"FAILURE: ECU 7E8  INF $24 Data Size = 15 (Must be 16 bytes!)"}},
    {"20 bytes of $27", CAN11, 0x27, "49 27 01 " + HexValues({0, 1, 2, 3, 4}), FAIL,
     {"FAILURE: ECU 7E8  INF $27 Data Size = 20 (Must be 16 bytes!)"}},
    {"no data bytes", CAN11, 0x19, "49 19 01", FAIL, {"FAILURE: ECU 7E8  INF $19 Data Size = 0 (Must be 24 bytes!)"}},
    {"a NODI of 2", CAN11, 0x24, "49 24 02 " + HexValues({0, 1, 2, 3}), FAIL,
     {"FAILURE: ECU 7E8  INF $24 NODI = 2 (Must be 1)", Info("24  EWU_TIME-R = 0 sec"), Info("24  EWU_TIME-L = 1 sec"),
      Info("24  TWU_TIME-R = 2 sec"), Info("24  TWU_TIME-L = 3 sec")}},
    {"no answer", CAN11, 0x16, "silent", FAIL, {"FAILURE: ECU 7E8  No INF $16 data"}},
    {"no OCCT answer", CAN11, 0x28, "silent", FAIL, {"FAILURE: ECU 7E8  No INF $28 data"}},
    // On the K-line an answer is only checked for being there.
    {"the K-line", KLINE, 0x16, "", PASS, {}},
    {"a short answer on the K-line", KLINE, 0x16, "49 16 01 00 00", PASS, {}},
    {"no answer on the K-line", KLINE, 0x16, "silent", FAIL, {"FAILURE: ECU 10  No INF $16 data"}},
};

TEST_F(InfTest, CounterAnswerForm) {
    for (const FormCase &c : kFormCases) {
        SCOPED_TRACE(c.name);
        // The stored list has four values whatever the INF, although $16 has eight and $19 six.
        // The CAN rows are not affected, since each brings its own answer or silence.
        ConnectOneEcu(c.protocol, Format("\"%02X\": [1, 2, 3, 4]", c.inf), Answering(c.inf, c.answer));
        // Runs as Test 5.17, a test that has rules for several of these INFs. The expected lists
        // thus also show that a badly sized answer is not judged by those rules as well.
        EXPECT_EQ(Check({5, 17, c.inf}), c.result);
        EXPECT_EQ(Checked(), c.lines);
    }
}

// ---- What Test 5.17 saves --------------------------------------------------------

TEST_F(InfTest, Test517SavesTheAvailableValues) {
    // The US values of INF $16 are saved under "US OBD II" only.
    ConnectWithSupport(InfVehicle(CAN11, {InfEcu(CAN11, "7E8",
                                                 "\"16\": [1, 100, 0, 90, 60, 6000, 30, 3000], "
                                                 "\"17\": [0, 12345, 4294967295, 98765], "
                                                 "\"19\": [60, 6000, 30, 3000, 0, 100]")}),
                       InfOperator(1, EOBD_WITH_IUMPR));
    // A reference, so that the expectations below read what the later runs have written. Entry 0
    // belongs to 7E8, the one ECU of this vehicle.
    InfSavedValues &saved = gstInfSavedValues[0];
    // 7 and 3.5 differ both from zero and from anything the ECU answers, so a value that was kept
    // can be told from one that was overwritten or reset.
    saved.Counters[SAVED_IGNCNTR_L] = 7;  // what an earlier Test 5.17 left
    saved.Counters[SAVED_FC_R] = 3.5;
    // The results are not looked at here; what counts is which entries of the record change.
    Run({{5, 17, 0x16}, {5, 17, 0x17}, {5, 17, 0x19}});
    EXPECT_EQ(saved.Counters[SAVED_IGNCNTR_R], 1);
    // The ECU answers 100, but IGNCNTR-L is one of the US values, so with the European answer the
    // old 7 stays.
    EXPECT_EQ(saved.Counters[SAVED_IGNCNTR_L], 7);
    // The ECU answers 60 for ERT-R; the 0 shows that this US value was left alone too.
    EXPECT_EQ(saved.Counters[SAVED_ERT_R], 0);
    // Values are saved in their unit and not as raw counts: 12345 * 0.1 km is 1234.5 km, and
    // likewise 98765 * 0.01 l is 987.65 l for FC-L below. The scaling is done in floating point,
    // hence the comparison with a tolerance.
    EXPECT_DOUBLE_EQ(saved.Counters[SAVED_DT_L], 1234.5);
    EXPECT_DOUBLE_EQ(saved.Counters[SAVED_FC_R], 3.5);  // not available: kept
    EXPECT_DOUBLE_EQ(saved.Counters[SAVED_FC_L], 987.65);
    // The INF $19 values are saved with the European answer as well, unlike the US values of INF
    // $16.
    EXPECT_EQ(saved.Counters[SAVED_PSA_L], 6000);
    EXPECT_EQ(saved.Counters[SAVED_IPSA_L], 3000);
    EXPECT_EQ(saved.Counters[SAVED_CPSA_L], 100);

    // Changed in place and not by connecting again, so the same vehicle and the same record carry
    // on and the difference comes from the compliance type alone.
    gUserInput.ComplianceType = US_OBDII;
    Run({{5, 17, 0x16}});
    // The 7 from above is now replaced by the ECU's answer.
    EXPECT_EQ(saved.Counters[SAVED_IGNCNTR_L], 100);
    EXPECT_EQ(saved.Counters[SAVED_FEOCNTR_L], 90);
    EXPECT_EQ(saved.Counters[SAVED_ERT_L], 6000);
    EXPECT_EQ(saved.Counters[SAVED_IERT_L], 3000);

    // Other tests never write the record.
    Run({{9, 22, 0x16}, {9, 23, 0x17}});
    EXPECT_EQ(saved.Counters[SAVED_IGNCNTR_L], 100);
    EXPECT_DOUBLE_EQ(saved.Counters[SAVED_DT_L], 1234.5);
}

// The INF the table row names is the one asked for; by name, the stored one.
TEST_F(InfTest, TheOcctCheckerByName) {
    // The recent values, in the first two places, are 0 as Test 9.23 requires; the lifetime values
    // of 5 are not restricted there.
    ConnectWithSupport(InfVehicle(CAN11, {InfEcu(CAN11, "7E8", "\"27\": [0, 0, 5, 5]")}), InfOperator(1));
    // The checker is called directly, without Check(), so the test number it goes by has to be set
    // by hand.
    gTestSection = 9;
    gTestSubsection = 23;
    // Has to precede the checker, which works on the stored answer and takes from it which of the
    // OCCT INFs it is dealing with.
    RequestInf(0x27);
    MarkLog();
    EXPECT_EQ(VerifyInfOcct(0), PASS);
    // The label number follows from the INF: $27 is two above $25, so OCCT13 becomes OCCT15.
    EXPECT_EQ(FindingLines(), (Lines{Info("27  OCCT15T1-R = 0 sec"), Info("27  OCCT15T2-R = 0 sec"),
                                     Info("27  OCCT15T1-L = 5 sec"), Info("27  OCCT15T2-L = 5 sec")}));
}

// ---- The compliant car through a code clear ------------------------------------

TEST_F(InfTest, TheCompliantCarAfterACodeClear) {
    ConnectWithSupport("compliant-car.json", InfOperator(2, US_OBDII, 2022));
    // Test 5.17: the engine has idled a minute since the clear.
    SimSetEngineRunning(true);
    // Comes after the engine start, so the ignition cycle of that start is wiped from the recent
    // counter and the run times begin again from zero with the engine already running.
    ClearCodes();
    // Simulated time, so the minute costs no waiting. It lifts the recent run times well above the
    // 1 second that Test 5.17 requires them to exceed.
    clock_.AdvanceMs(60000);
    EXPECT_EQ(Run({{5, 17, 0x16}, {5, 17, 0x17}, {5, 17, 0x18}, {5, 17, 0x19}}), PASS);
    EXPECT_EQ(Findings(), Lines{});
    // The clear came after the start, so the recent count is 0 again although the engine runs.
    EXPECT_EQ(Checked()[0], Info("16  IGNCNTR-R = 0"));
    EXPECT_EQ(gstInfSavedValues[0].Counters[SAVED_IGNCNTR_L], 1451);  // 1450 and the engine start's cycle
    // A lower bound, because the simulated clock stands at least the 60 seconds past the clear
    // when the INF is read.
    EXPECT_GE(gstInfSavedValues[0].Counters[SAVED_ERT_R], 60);

    // Test 9.23: cleared again with the engine off.
    SimSetEngineRunning(false);
    // The engine must be off by now. With it running, ERT-R and the other recent run times would
    // start counting again at once and break the rule that they are 0.
    ClearCodes();
    EXPECT_EQ(Run({{9, 23, 0x16}, {9, 23, 0x17}, {9, 23, 0x18}, {9, 23, 0x19}}), PASS);
    // Still empty after both groups of steps, so neither Test 5.17 nor Test 9.23 found anything.
    EXPECT_EQ(Findings(), Lines{});
}

}  // namespace
