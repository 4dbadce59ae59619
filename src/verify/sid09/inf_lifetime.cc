// inf_lifetime.cc - the service $09 checkers of the lifetime and accumulated INFs, $41 to $78
#include "verify/sid09/inf_lifetime.h"

#include <cstdio>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/store.h"
#include "verify/sid09/inf_answer.h"
#include "verify/sid09/inf_checkers.h"
#include "verify/sid09/inf_saved.h"

namespace {

// Decodes the stored service $09 answers for the lifetime and accumulated INFs, logs each value in
// physical units and judges some of them by rules that depend on the running test, the powertrain
// or the model year. The checkers written out here read data bytes only once CheckInfForm has
// returned INF_FORM_READ. Test 5.17 sets the reference: its $41 to $44 values go into the ECU's
// InfSavedValues record. In that test $41 must therefore be checked before $45 and $42 before $46,
// and Test 9.22 must come later, since it compares its own answers with the record. A broken rule
// logs its line and sets a flag without ending the check, so one call reports all the broken rules
// it finds.
constexpr int RATING_RULES_YEAR = 2024;  // INF $78: the ratings must not be 0 from this model year

// "CONVENTIONAL" and "STOP/START": the rules of the run and fuel totals that
// hybrid electric and plug-in hybrid vehicles are spared.
bool PlainPowertrain() { return gUserInput.PowertrainType == CONV || gUserInput.PowertrainType == SS; }

// The suffix of the run and fuel totals: $41, $42 'A'; $43, $44 'S'; $45, $46 'L'.
char TotalsSuffix(uint8_t inf) { return inf <= 0x42 ? 'A' : inf <= 0x44 ? 'S' : 'L'; }

// A whole-number quantity: the raw value times a whole scale, in 64 bits (a
// 4-byte value times 10 does not fit in 32).
unsigned long long Whole(uint32_t raw, unsigned scale) { return static_cast<unsigned long long>(raw) * scale; }

// One value line: "ECU %X  INF $%02X  " `head`, the value (whole when
// `precision` is negative, else with that many digits) in `width`, `unit`.
void LogField(uint32_t ecuId, uint8_t inf, const char *head, uint32_t raw, double scale, int width, int precision,
              const char *unit) {
    // A negative precision sends the value through Whole, which takes an unsigned scale. A row
    // printed as a whole number therefore needs a whole scale: 0.25 would be cut to 0 and print 0
    // for every raw value.
    if (precision < 0)
        InfInformation("ECU %X  INF $%02X  %s%*llu%s\n", ecuId, inf, head, width,
                       Whole(raw, static_cast<unsigned>(scale)), unit);
    else
        InfInformation("ECU %X  INF $%02X  %s%*.*f%s\n", ecuId, inf, head, width, precision, raw * scale, unit);
}

// INF $41, $43 (four 2-byte fields) and $45 (four 4-byte fields).
int CheckRunTotals(int ecu, uint8_t inf) {
    const uint32_t ecuId = GetEcuId(ecu);
    // The field width sets both the expected length and the offsets below: $41 and $43 carry 4 x 2
    // = 8 data bytes, $45 carries 4 x 4 = 16.
    const int bytes = inf == 0x45 ? 4 : 2;
    bool failed = false;
    // The flag goes in by pointer and is returned at the end, so a failure noted during the form
    // check survives even when the values themselves break no rule.
    const InfForm form = CheckInfForm(ecu, inf, 4 * bytes, &failed);
    // An answer of the not-CAN form passes without being judged; any other unreadable form fails.
    // Nothing below may run in either case, because the data bytes are decoded without a further
    // length check.
    if (form != INF_FORM_READ) return form == INF_FORM_NOT_CAN ? PASS : FAIL;

    const uint8_t *d = InfDataBytes(ecu);
    // The fields lie back to back, so each starts a multiple of the width further on. In $41, a
    // raw ERT of 6 gives 60 sec and a raw DT of 100 gives 25 km.
    const unsigned long long ert = Whole(InfValue(d, bytes), 10);
    const double dt = InfValue(d + bytes, bytes) * 0.25;
    const double eoe = InfValue(d + 2 * bytes, bytes) * 0.001;
    const double vfc = InfValue(d + 3 * bytes, bytes) * 0.5;
    const char s = TotalsSuffix(inf);
    const bool test517 = InTest(5, 17), test922 = InTest(9, 22) && inf != 0x45;
    const bool plain = PlainPowertrain();
    InfSavedValues *record = InfSavedRecord(ecu);
    // Null for $45, which is never saved, and for an ECU without a record. Null turns off both the
    // saving and the Test 9.22 comparisons.
    double *saved = !record ? nullptr : inf == 0x41 ? record->RunA : inf == 0x43 ? record->RunS : nullptr;
    // Saved before any rule is judged, so a value that fails here still becomes the reference for
    // $45 and for Test 9.22.
    if (test517 && saved) {
        saved[RUN_ERT] = static_cast<double>(ert);
        saved[RUN_DT] = dt;
        saved[RUN_EOE] = eoe;
        saved[RUN_VFC] = vfc;
    }
    // Includes the check that the record exists, so the rules guarded by this flag can read RunA
    // directly. They use whatever the $41 check left there.
    const bool lifetime517 = test517 && inf == 0x45 && plain && record;

    InfInformation("ECU %X  INF $%02X  ERT-%c =  %10llu sec\n", ecuId, inf, s, ert);
    // ERT counts in steps of 10 sec, so 0 is the only value that is not above 1 sec; a raw 1 is
    // already 10 sec.
    if (test517 && inf == 0x41 && plain && ert == 0) {
        InfFailure("ECU %X  INF $%02X ERT-%c must return a value of greater than 1 sec\n", ecuId, inf, s);
        failed = true;
    }
    // Both sides are scaled to seconds first, so the different field widths do not matter. Only a
    // lifetime value below the -A value fails: with ERT-A at 120 sec, 110 fails and 120 passes.
    if (lifetime517 && ert < record->RunA[RUN_ERT]) {
        InfFailure("ECU %X  INF $45 ERT-L must return a value of greater than ERT-A (%llu)\n", ecuId,
                   static_cast<unsigned long long>(record->RunA[RUN_ERT]));
        failed = true;
    }

    InfInformation("ECU %X  INF $%02X  DT-%c  =  %10.3f km\n", ecuId, inf, s, dt);
    // Unlike the ERT rule above, this one applies to every powertrain.
    if (test517 && inf == 0x41 && dt != 0) {
        InfFailure("ECU %X  INF $41 DT-A must return a value of 0 after a Service $04 code clear\n", ecuId);
        failed = true;
    }
    if (lifetime517 && dt < record->RunA[RUN_DT]) {
        InfFailure("ECU %X  INF $45 DT-L must return a value of greater than DT-A (%.2f)\n", ecuId,
                   record->RunA[RUN_DT]);
        failed = true;
    }
    // Needs real growth since Test 5.17, so an unchanged value fails: with 12.25 km saved, 12.25
    // fails and 12.50, one raw step more, passes. The saved pointer also keeps this rule to $41
    // and $43.
    if (test922 && saved && dt <= saved[RUN_DT]) {
        InfFailure("ECU %X  INF $%02X DT-%c must return a value of greater than in Test 5.17 (%.2f)\n", ecuId, inf, s,
                   saved[RUN_DT]);
        failed = true;
    }

    InfInformation("ECU %X  INF $%02X  EOE-%c = %11.3f MWh\n", ecuId, inf, s, eoe);
    if (lifetime517 && eoe < record->RunA[RUN_EOE]) {
        InfFailure("ECU %X  INF $45 EOE-L must return a value of greater than EOE-A\n", ecuId);
        failed = true;
    }
    if (test922 && saved && eoe <= saved[RUN_EOE]) {
        InfFailure("ECU %X  INF $%02X EOE-%c must return a value of greater than in Test 5.17 (%.3f)\n", ecuId, inf, s,
                   saved[RUN_EOE]);
        failed = true;
    }

    InfInformation("ECU %X  INF $%02X  VFC-%c =  %10.1f l\n", ecuId, inf, s, vfc);
    if (lifetime517 && vfc < record->RunA[RUN_VFC]) {
        InfFailure("ECU %X  INF $45 VFC-L must return a value of greater than VFC-A\n", ecuId);
        failed = true;
    }
    if (test922 && saved && vfc <= saved[RUN_VFC]) {
        InfFailure("ECU %X  INF $%02X VFC-%c must return a value of greater than in Test 5.17 (%.1f)\n", ecuId, inf, s,
                   saved[RUN_VFC]);
        failed = true;
    }
    return failed ? FAIL : PASS;
}

// INF $42, $44 (2-byte fields, PKE 4 bytes) and $46 (seven 4-byte fields).
int CheckFuelTotals(int ecu, uint8_t inf) {
    // The widths add up to the 16 bytes demanded for the short form below, and seven 4-byte fields
    // make the 28 of $46. A change here must be matched there.
    static const int kShortWidths[FUEL_TOTALS] = {2, 2, 2, 2, 4, 2, 2};
    const uint32_t ecuId = GetEcuId(ecu);
    const bool lifetime = inf == 0x46;
    bool failed = false;
    const InfForm form = CheckInfForm(ecu, inf, lifetime ? 28 : 16, &failed);
    if (form != INF_FORM_READ) return form == INF_FORM_NOT_CAN ? PASS : FAIL;

    uint32_t raw[FUEL_TOTALS];
    bool supported[FUEL_TOTALS];
    const uint8_t *d = InfDataBytes(ecu);
    // Walks the answer with a running offset, because the short form mixes widths: PKE starts at
    // byte 8 and takes four, which puts PTOERT at 12 and PTOFC at 14.
    for (int f = 0, at = 0; f < FUEL_TOTALS; f++) {
        const int bytes = lifetime ? 4 : kShortWidths[f];
        raw[f] = InfValue(d + at, bytes);
        // The code is all ones in the field's own width, so 0xFFFF means not supported in $42 but
        // is an ordinary count of 65535 in $46.
        supported[f] = raw[f] != (bytes == 4 ? 0xFFFFFFFFu : 0xFFFFu);  // only the power take-off values have the code
        at += bytes;
    }
    double value[FUEL_TOTALS];
    value[FUEL_EFC] = raw[FUEL_EFC] * 0.5;
    // The short and the lifetime forms count time in different steps, so values must be scaled
    // before they are compared: a raw 30 is 300 sec in $42 and $44 but 30 sec in $46.
    value[FUEL_IERT] = static_cast<double>(Whole(raw[FUEL_IERT], lifetime ? 1 : 10));
    value[FUEL_IEFC] = raw[FUEL_IEFC] * 0.5;
    value[FUEL_UERT] = static_cast<double>(Whole(raw[FUEL_UERT], lifetime ? 1 : 10));
    // PKE goes the other way: the scale is 1 in the short form and 5 in the lifetime form, so a
    // raw 7 in $46 stands for 35 km2/h2.
    value[FUEL_PKE] = static_cast<double>(Whole(raw[FUEL_PKE], lifetime ? 5 : 1));
    value[FUEL_PTOERT] = static_cast<double>(Whole(raw[FUEL_PTOERT], lifetime ? 1 : 10));
    value[FUEL_PTOFC] = raw[FUEL_PTOFC] * 0.5;

    const char s = TotalsSuffix(inf);
    const bool plain = PlainPowertrain();
    const bool test517 = InTest(5, 17), test922 = InTest(9, 22) && !lifetime;
    InfSavedValues *record = InfSavedRecord(ecu);
    // Kept for the $46 rules of this test and for the EFC rule of Test 9.22. The supported flags
    // must go along, since an unsupported PTOERT-A is stored as 65535 x 10 = 655350 sec, which
    // looks like a real total.
    if (test517 && record && inf == 0x42) {
        for (int f = 0; f < FUEL_TOTALS; f++) {
            record->FuelA[f] = value[f];
            record->FuelASupported[f] = supported[f];
        }
    }
    // EFC is the only $44 value that a later test compares, so the others are not kept.
    if (test517 && record && inf == 0x44) record->EfcS = value[FUEL_EFC];
    // Leaves the powertrain open: some -A rules below apply to all vehicles, and others add their
    // own test of it.
    const bool recent517 = test517 && inf == 0x42;
    // Because the record's existence is part of this flag, the lambda below can use the record
    // without checking it again.
    const bool lifetime517 = test517 && lifetime && plain && record;
    // -L below -A, for the lifetime answer of Test 5.17.
    auto below = [&](int f) { return lifetime517 && value[f] < record->FuelA[f]; };

    InfInformation("ECU %X  INF $%02X  EFC-%c = %13.1f l\n", ecuId, inf, s, value[FUEL_EFC]);
    // The same zero is a failure on a conventional or stop/start vehicle but only a warning on the
    // others, where it leaves the result alone.
    if (recent517 && raw[FUEL_EFC] == 0) {
        if (plain) {
            InfFailure("ECU %X  INF $F42 EFC-A must return a value of greater than 0\n", ecuId);
            failed = true;
        } else {
            InfWarning("ECU %X  INF $42 EFC-A must return a value of greater than 0\n", ecuId);
        }
    }
    // A zero lifetime total only warns here. If a nonzero EFC-A was saved, the next rule fails the
    // same value as well.
    if (lifetime517 && raw[FUEL_EFC] == 0) InfWarning("ECU %X  INF $46 EFC-L must return a value of greater than 0\n", ecuId);
    if (below(FUEL_EFC)) {
        InfFailure("ECU %X  INF $46 EFC-L must return a value of greater than EFC-A (%.1f)\n", ecuId,
                   record->FuelA[FUEL_EFC]);
        failed = true;
    }
    if (test922 && record) {
        // Test 9.22 is masked out for $46 above, so the second branch can only mean $44.
        const double before = inf == 0x42 ? record->FuelA[FUEL_EFC] : record->EfcS;
        // A plain powertrain must have burned fuel since Test 5.17, while the others may have run
        // without the engine and need only not fall back. With 812.5 l saved, 812.5 now fails the
        // first and passes the second. The comparison uses the full value; only the logged figure
        // is cut to 812.
        if (plain && value[FUEL_EFC] <= before) {
            InfFailure("ECU %X  INF $%02X EFC-%c must return a value of greater than in Test 5.17 (%d)\n", ecuId, inf,
                       s, static_cast<int>(before));
            failed = true;
        } else if (!plain && value[FUEL_EFC] < before) {
            InfFailure("ECU %X  INF $%02X EFC-%c must return a value of greater than or equal to Test 5.17 (%d)\n",
                       ecuId, inf, s, static_cast<int>(before));
            failed = true;
        }
    }

    InfInformation("ECU %X  INF $%02X  IERT-%c = %12llu sec\n", ecuId, inf, s, Whole(raw[FUEL_IERT], lifetime ? 1 : 10));
    // IERT-A moves in steps of 10 sec, so only a raw 0 is below 2.
    if (recent517 && plain && value[FUEL_IERT] < 2) {
        InfFailure("ECU %X  INF $42 IERT-A must return a value of greater than 1\n", ecuId);
        failed = true;
    }
    if (below(FUEL_IERT)) {
        InfFailure("ECU %X  INF $46 IERT-L must return a value of greater than IERT-A (%llu)\n", ecuId,
                   static_cast<unsigned long long>(record->FuelA[FUEL_IERT]));
        failed = true;
    }

    InfInformation("ECU %X  INF $%02X  IEFC-%c = %12.1f l\n", ecuId, inf, s, value[FUEL_IEFC]);
    // Treated like EFC-A: a failure on a plain powertrain, a warning otherwise.
    if (recent517 && raw[FUEL_IEFC] == 0) {
        if (plain) {
            InfFailure("ECU %X  INF $42 IEFC-A must return a value of greater than 0\n", ecuId);
            failed = true;
        } else {
            InfWarning("ECU %X  INF $42 IEFC-A must return a value of greater than 0\n", ecuId);
        }
    }
    if (lifetime517 && raw[FUEL_IEFC] == 0)
        InfWarning("ECU %X  INF $F842 IEFC-L must return a value of greater than 0\n", ecuId);
    if (below(FUEL_IEFC)) {
        InfFailure("ECU %X  INF $46 IEFC-L must return a value of greater than IEFC-A (%.1f)\n", ecuId,
                   record->FuelA[FUEL_IEFC]);
        failed = true;
    }

    InfInformation("ECU %X  INF $%02X  UERT-%c = %12llu sec\n", ecuId, inf, s, Whole(raw[FUEL_UERT], lifetime ? 1 : 10));
    // The UERT-A, PKE-A and power take-off zero rules do not look at the powertrain, so they also
    // bind hybrids.
    if (recent517 && raw[FUEL_UERT] != 0) {
        InfFailure("ECU %X  INF $42 UERT-A must return a value of 0 after a Service $04 code clear\n", ecuId);
        failed = true;
    }
    if (below(FUEL_UERT)) {
        InfFailure("ECU %X  INF $46 UERT-L must return a value of greater than UERT-A (%llu)\n", ecuId,
                   static_cast<unsigned long long>(record->FuelA[FUEL_UERT]));
        failed = true;
    }

    InfInformation("ECU %X  INF $%02X  PKE-%c = %13llu km2/h2\n", ecuId, inf, s, Whole(raw[FUEL_PKE], lifetime ? 5 : 1));
    if (recent517 && raw[FUEL_PKE] != 0) {
        InfFailure("ECU %X  INF $42 PKE-A must return a value of 0 after a Service $04 code clear\n", ecuId);
        failed = true;
    }
    if (below(FUEL_PKE)) {
        InfFailure("ECU %X  INF $46 PKE-L must return a value of greater than PKE-A (%llu)\n", ecuId,
                   static_cast<unsigned long long>(record->FuelA[FUEL_PKE]));
        failed = true;
    }

    // A power take-off value that is not supported takes part in no rule.
    const bool ptoErtCompared = supported[FUEL_PTOERT] && lifetime517 && record->FuelASupported[FUEL_PTOERT];
    // Without this branch an unsupported value would be logged as a believable total, such as
    // 655350 sec in $42.
    if (supported[FUEL_PTOERT])
        InfInformation("ECU %X  INF $F8%02X  PTOERT-%c = %10llu sec\n", ecuId, inf, s,
                       Whole(raw[FUEL_PTOERT], lifetime ? 1 : 10));
    else
        InfInformation("ECU %X  INF $F8%02X  PTOERT-%c not supported\n", ecuId, inf, s);
    // The supported test has to be part of the condition: the not-supported code is nonzero and
    // would otherwise break the zero rule.
    if (recent517 && supported[FUEL_PTOERT] && raw[FUEL_PTOERT] != 0) {
        InfFailure("ECU %X  INF $42 PTOERT-A must return a value of 0 after a Service $04 code clear\n", ecuId);
        failed = true;
    }
    // Both answers must support the value. If only $46 did, the 655350 sec saved for an
    // unsupported PTOERT-A would fail any smaller lifetime total.
    if (ptoErtCompared && below(FUEL_PTOERT)) {
        InfFailure("ECU %X  INF $46 PTOERT-L must return a value of greater than PTOERT-A (%llu)\n", ecuId,
                   static_cast<unsigned long long>(record->FuelA[FUEL_PTOERT]));
        failed = true;
    }

    // Same guard as for PTOERT; here an unsupported -A value would have been saved as 65535 x 0.5
    // = 32767.5 l.
    const bool ptoFcCompared = supported[FUEL_PTOFC] && lifetime517 && record->FuelASupported[FUEL_PTOFC];
    if (supported[FUEL_PTOFC])
        InfInformation("ECU %X  INF $F8%02X  PTOFC-%c  = %10.1f l\n", ecuId, inf, s, value[FUEL_PTOFC]);
    else
        InfInformation("ECU %X  INF $F8%02X  PTOFC-%c not supported\n", ecuId, inf, s);
    if (recent517 && supported[FUEL_PTOFC] && raw[FUEL_PTOFC] != 0) {
        InfFailure("ECU %X  INF $42 PTOFC-A must return a value of 0 after a Service $04 code clear\n", ecuId);
        failed = true;
    }
    if (ptoFcCompared && below(FUEL_PTOFC)) {
        InfFailure("ECU %X  INF $46 PTOFC-L must return a value of greater than PTOFC-A (%.1f)\n", ecuId,
                   record->FuelA[FUEL_PTOFC]);
        failed = true;
    }
    return failed ? FAIL : PASS;
}

// One quantity of an A/S/L answer: -A and -S two bytes each, -L four.
// Columns: name; widths of the -A, -S and -L values in their lines; digits
// after the point (-1: a whole number); scale of -A and -S; scale of -L; unit.
struct Triplet {
    const char *Name;
    uint8_t Width[3];
    // A negative value requires ScaleAS and ScaleL to be whole numbers, because LogField then
    // drops any fraction of the scale.
    int8_t Precision;
    double ScaleAS;
    double ScaleL;
    const char *Unit;
};
// The A/S/L INFs. Columns: INF; its quantities in answer order (8 data bytes each).
struct TripletInf {
    uint8_t Inf;
    Triplet Quantities[3];
    // Says how many entries of Quantities are in use. The rest are zero-filled with a null Name,
    // so loops must stop at this count.
    uint8_t Count;
};
// clang-format off
constexpr TripletInf kTripletInfs[] = {
    {0x47, {{"PSA",      {11, 11, 11}, -1, 10,   1,     " sec"},
            {"IPSA",     {10, 10, 10}, -1, 10,   1,     " sec"},
            {"UPSA",     {10, 10, 10}, -1, 10,   1,     " sec"}}, 3},
    {0x48, {{"CDEODT",   {9, 8, 8},    3,  0.25, 0.005, " km"},
            {"CDERDT",   {9, 8, 8},    3,  0.25, 0.005, " km"},
            {"CIDT",     {11, 11, 11}, 3,  0.25, 0.005, " km"}}, 3},
    {0x49, {{"CDFC",     {12, 12, 10}, 1,  0.5,  0.5,   " l"},
            {"CIFC",     {12, 12, 10}, 1,  0.5,  0.5,   " l"}}, 2},
    {0x50, {{"CDEOGE",   {10, 10, 10}, -1, 1,    1,     " kWh"},
            {"CDERGE",   {10, 10, 10}, -1, 1,    1,     " kWh"},
            {"GE",       {14, 14, 14}, -1, 1,    1,     " kWh"}}, 3},
    {0x51, {{"ISS_TIME", {10, 10, 10}, -1, 10,   1,     " sec"}}, 1},
    {0x52, {{"AES_CNT",  {10, 10, 10}, -1, 10,   1,     " sec"}}, 1},
    {0x53, {{"WHR_TIME", {10, 10, 10}, -1, 10,   1,     " sec"},
            {"WHR_DT",   {12, 12, 12}, 3,  0.25, 0.005, " km"}}, 2},
};
// clang-format on

// What a Test 5.17 rule of the A/S/L answers holds.
enum TripletCheck : uint8_t {
    ZERO_A = 0,     // -A is 0 (judged after the -A line)
    L_ABOVE_A = 1,  // -L above -A (judged after the -L line)
};
// Test 5.17 rules of the A/S/L answers. Columns: INF; quantity (index into
// its row of kTripletInfs); what must hold; only on a "PHEV"; the FAILURE's
// text after "ECU %X  INF $%02X ".
struct TripletRule {
    uint8_t Inf;
    // An index at or above the row's Count never matches, so such a rule would silently never be
    // judged.
    uint8_t Quantity;
    TripletCheck Check;
    bool PhevOnly;
    // Printed through %s, so it is not read as a format, and it has to bring its own newline.
    const char *Text;
};
// clang-format off
constexpr TripletRule kTripletRules[] = {
    {0x47, 0, L_ABOVE_A, false, "PSA-L must return a value of greater than PSA_A\n"},
    {0x47, 1, L_ABOVE_A, false, "IPSA-L must return a value of greater than IPSA_A\n"},
    {0x47, 2, ZERO_A,    false, "UPSA-A must return a value of 0 after a Service $04 code clear\n"},
    {0x47, 2, L_ABOVE_A, false, "UPSA-L must return a value of greater than UPSA_A\n"},
    {0x48, 0, ZERO_A,    true,  "CDEODT-A must return a value of 0 after a Service $04 code clear\n"},
    {0x48, 1, ZERO_A,    true,  "CDERDT-A must return a value of 0 after a Service $04 code clear\n"},
    {0x48, 2, ZERO_A,    true,  "CIDT-A must return a value of 0 after a Service $04 code clear\n"},
    {0x50, 2, ZERO_A,    true,  "GE-A must return a value of 0 after a Service $04 code clear\n"},
};
// clang-format on

// The Test 5.17 rules of one quantity that judge `check`; true when one fired.
bool TripletRulesFire(uint32_t ecuId, uint8_t inf, int quantity, TripletCheck check, double a, double l) {
    // Outside Test 5.17 the A/S/L answers are only logged; their form is still checked.
    if (!InTest(5, 17)) return false;
    bool fired = false;
    for (const TripletRule &rule : kTripletRules) {
        if (rule.Inf != inf || rule.Quantity != quantity || rule.Check != check) continue;
        if (rule.PhevOnly && gUserInput.PowertrainType != PHEV) continue;
        // Skips the rule when it holds. The -L rule is strict: with PSA-A at 120 sec (raw 12), a
        // PSA-L of 120 fails and 121 passes, and two zeros fail as well.
        if (check == ZERO_A ? a == 0 : l > a) continue;
        InfFailure("ECU %X  INF $%02X %s", ecuId, inf, rule.Text);
        fired = true;
    }
    return fired;
}

int CheckTriplets(int ecu, uint8_t inf) {
    const TripletInf *row = nullptr;
    for (const TripletInf &t : kTripletInfs)
        if (t.Inf == inf) row = &t;
    // An INF without a row in kTripletInfs fails before its answer is looked at.
    if (!row) return FAIL;
    const uint32_t ecuId = GetEcuId(ecu);
    bool failed = false;
    // The length follows from the row: 8 bytes for $51 with one quantity, 24 for $47 with three.
    const InfForm form = CheckInfForm(ecu, inf, 8 * row->Count, &failed);
    if (form != INF_FORM_READ) return form == INF_FORM_NOT_CAN ? PASS : FAIL;

    for (int q = 0; q < row->Count; q++) {
        const Triplet &t = row->Quantities[q];
        const uint8_t *d = InfDataBytes(ecu) + 8 * q;
        // Each quantity takes 8 bytes: -A at 0, -S at 2 and -L at 4.
        const uint32_t raw[3] = {InfValue(d, 2), InfValue(d + 2, 2), InfValue(d + 4, 4)};
        // Scaling makes -A and -L comparable: in $48 a raw -A of 4 and a raw -L of 200 are both 1
        // km. -S is left out because no rule judges it.
        const double a = raw[0] * t.ScaleAS, l = raw[2] * t.ScaleL;
        static const char kSuffix[3] = {'A', 'S', 'L'};
        for (int k = 0; k < 3; k++) {
            char head[24];
            // The longest heads, such as "ISS_TIME-A = ", need 13 characters plus the terminator.
            // A much longer name would be cut off here.
            snprintf(head, sizeof head, "%s-%c = ", t.Name, kSuffix[k]);
            LogField(ecuId, inf, head, raw[k], k == 2 ? t.ScaleL : t.ScaleAS, t.Width[k], t.Precision, t.Unit);
            // Called inside the loop so that the failure line directly follows the -A line. The |=
            // matters: with a short-circuiting || an earlier failure would skip the call and lose
            // its log line.
            if (k == 0) failed |= TripletRulesFire(ecuId, inf, q, ZERO_A, a, l);
        }
        failed |= TripletRulesFire(ecuId, inf, q, L_ABOVE_A, a, l);
    }
    return failed ? FAIL : PASS;
}

// INF $54 to $5B: technologies 2 x INF - 167 and 2 x INF - 166, 16 bytes
// each: TIME-A, TIME-S (2 bytes, x 10 sec), TIME-L (4 bytes, sec), DT-A, DT-S
// (2 bytes, x 0.25 km), DT-L (4 bytes, x 0.005 km). Logged only.
int CheckActiveTech(int ecu, uint8_t inf) {
    const uint32_t ecuId = GetEcuId(ecu);
    bool failed = false;
    const InfForm form = CheckInfForm(ecu, inf, 32, &failed);
    if (form != INF_FORM_READ) return form == INF_FORM_NOT_CAN ? PASS : FAIL;
    for (int tech = 0; tech < 2; tech++) {
        const uint8_t *d = InfDataBytes(ecu) + 16 * tech;
        char number[8];
        // $54 is 84, so its two technologies are 168 - 167 = 1 and 2; $5B is 91 and gives 15 and
        // 16.
        snprintf(number, sizeof number, "%d", 2 * inf - 167 + tech);
        InfInformation("ECU %X  INF $%02X  AT%s_TIME-A = %10llu sec\n", ecuId, inf, number, Whole(InfValue(d, 2), 10));
        InfInformation("ECU %X  INF $%02X  AT%s_TIME-S = %10llu sec\n", ecuId, inf, number,
                       Whole(InfValue(d + 2, 2), 10));
        InfInformation("ECU %X  INF $%02X  AT%s_TIME-L = %10llu sec\n", ecuId, inf, number,
                       Whole(InfValue(d + 4, 4), 1));
        InfInformation("ECU %X  INF $%02X  AT%s_DT-A = %12.3f km\n", ecuId, inf, number, InfValue(d + 8, 2) * 0.25);
        InfInformation("ECU %X  INF $%02X  AT%s_DT-S = %12.3f km\n", ecuId, inf, number, InfValue(d + 10, 2) * 0.25);
        InfInformation("ECU %X  INF $%02X  AT%s_DT-L = %12.3f km\n", ecuId, inf, number, InfValue(d + 12, 4) * 0.005);
    }
    // No value is judged here, so only the form check can have set the flag.
    return failed ? FAIL : PASS;
}

// The nine 4-byte values of INF $77. Columns: the line's text from the label
// to the value; scale; width of the value; digits after the point (-1: a
// whole number); unit.
struct Inf77Value {
    // Holds its own padding and equals sign, since LogField puts the value straight after it.
    const char *Head;
    // Must be whole where Precision is -1, for the same reason as in Triplet.
    double Scale;
    uint8_t Width;
    int8_t Precision;
    const char *Unit;
};
// clang-format off
constexpr Inf77Value kInf77Values[] = {
    {"NOREDUCT_TIME-L = ", 1,     11, -1, " sec"},
    {"COLDEXH_TIME-L =  ", 1,     11, -1, " sec"},
    {"REGEN1_SDIST-L = ",  0.005, 11, 3,  " km"},
    {"REGEN1_FDIST-L = ",  0.005, 11, 3,  " km"},
    {"REGEN2_SDIST-L = ",  0.005, 11, 3,  " km"},
    {"REGEN2_FDIST-L = ",  0.005, 11, 3,  " km"},
    {"REGEN3_SDIST-L = ",  0.005, 11, 3,  " km"},
    {"REGEN3_FDIST-L = ",  0.005, 11, 3,  " km"},
    {"REGEN_CNTL-L   = ",  1,     11, -1, ""},
};
// clang-format on

// clang-format off
const InfCheckerRow kLifetimeRows[] = {
    {0x41, InfCheckerOf<CheckRunTotals, 0x41>},  {0x42, InfCheckerOf<CheckFuelTotals, 0x42>},
    {0x43, InfCheckerOf<CheckRunTotals, 0x43>},  {0x44, InfCheckerOf<CheckFuelTotals, 0x44>},
    {0x45, InfCheckerOf<CheckRunTotals, 0x45>},  {0x46, InfCheckerOf<CheckFuelTotals, 0x46>},
    {0x47, VerifyInf47}, {0x48, VerifyInf48}, {0x49, VerifyInf49}, {0x50, VerifyInf50},
    {0x51, VerifyInf51}, {0x52, VerifyInf52}, {0x53, VerifyInf53},
    {0x54, InfCheckerOf<CheckActiveTech, 0x54>}, {0x55, InfCheckerOf<CheckActiveTech, 0x55>},
    {0x56, InfCheckerOf<CheckActiveTech, 0x56>}, {0x57, InfCheckerOf<CheckActiveTech, 0x57>},
    {0x58, InfCheckerOf<CheckActiveTech, 0x58>}, {0x59, InfCheckerOf<CheckActiveTech, 0x59>},
    {0x5A, InfCheckerOf<CheckActiveTech, 0x5A>}, {0x5B, InfCheckerOf<CheckActiveTech, 0x5B>},
    {0x61, InfCheckerOf<CheckBins, 0x61>}, {0x62, InfCheckerOf<CheckBins, 0x62>},
    {0x63, InfCheckerOf<CheckBins, 0x63>}, {0x64, InfCheckerOf<CheckBins, 0x64>},
    {0x65, InfCheckerOf<CheckBins, 0x65>}, {0x66, InfCheckerOf<CheckBins, 0x66>},
    {0x67, InfCheckerOf<CheckBins, 0x67>}, {0x68, InfCheckerOf<CheckBins, 0x68>},
    {0x69, InfCheckerOf<CheckBins, 0x69>}, {0x6A, InfCheckerOf<CheckBins, 0x6A>},
    {0x6B, InfCheckerOf<CheckBins, 0x6B>}, {0x6C, InfCheckerOf<CheckBins, 0x6C>},
    {0x6D, InfCheckerOf<CheckBins, 0x6D>}, {0x6E, InfCheckerOf<CheckBins, 0x6E>},
    {0x6F, InfCheckerOf<CheckBins, 0x6F>}, {0x70, InfCheckerOf<CheckBins, 0x70>},
    {0x71, InfCheckerOf<CheckBins, 0x71>}, {0x72, InfCheckerOf<CheckBins, 0x72>},
    {0x73, InfCheckerOf<CheckBins, 0x73>}, {0x74, InfCheckerOf<CheckBins, 0x74>},
    {0x75, InfCheckerOf<CheckBins, 0x75>}, {0x76, InfCheckerOf<CheckBins, 0x76>},
    {0x77, VerifyInf77}, {0x78, VerifyInf78},
};
// clang-format on

}  // namespace

// INF $4A to $4F (reserved) and $5C to $60 have no checker.
const InfCheckerTable kInfCheckersLifetime = {kLifetimeRows, sizeof kLifetimeRows / sizeof kLifetimeRows[0]};

int VerifyInfRunTotals(int ecuIndex) {
    uint8_t inf;
    // Finds which of the listed INFs is stored for this ECU and fails when none is. The local has
    // no initial value, so it may be read only after StoredInfOneOf has returned true.
    return StoredInfOneOf(ecuIndex, {0x41, 0x43, 0x45}, &inf) ? CheckRunTotals(ecuIndex, inf) : FAIL;
}

int VerifyInfFuelTotals(int ecuIndex) {
    uint8_t inf;
    return StoredInfOneOf(ecuIndex, {0x42, 0x44, 0x46}, &inf) ? CheckFuelTotals(ecuIndex, inf) : FAIL;
}

// This and the following wrappers fix the INF number, giving the table plain one-argument
// functions. Each number needs its row in kTripletInfs.
int VerifyInf47(int ecuIndex) { return CheckTriplets(ecuIndex, 0x47); }
int VerifyInf48(int ecuIndex) { return CheckTriplets(ecuIndex, 0x48); }
int VerifyInf49(int ecuIndex) { return CheckTriplets(ecuIndex, 0x49); }
int VerifyInf50(int ecuIndex) { return CheckTriplets(ecuIndex, 0x50); }
int VerifyInf51(int ecuIndex) { return CheckTriplets(ecuIndex, 0x51); }
int VerifyInf52(int ecuIndex) { return CheckTriplets(ecuIndex, 0x52); }
int VerifyInf53(int ecuIndex) { return CheckTriplets(ecuIndex, 0x53); }

int VerifyInfActiveTech(int ecuIndex) {
    uint8_t inf;
    // The list has to cover the same INFs as the CheckActiveTech rows of kLifetimeRows; one left
    // out here would fail when reached by this route.
    return StoredInfOneOf(ecuIndex, {0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B}, &inf)
               ? CheckActiveTech(ecuIndex, inf)
               : FAIL;
}

int VerifyInf77(int ecuIndex) {
    const uint32_t ecuId = GetEcuId(ecuIndex);
    bool failed = false;
    // 36 is the nine rows of kInf77Values times 4 bytes. A row added there needs this length
    // raised too, or the loop would read past the length checked.
    const InfForm form = CheckInfForm(ecuIndex, 0x77, 36, &failed);
    if (form != INF_FORM_READ) return form == INF_FORM_NOT_CAN ? PASS : FAIL;
    for (size_t v = 0; v < sizeof kInf77Values / sizeof kInf77Values[0]; v++) {
        const Inf77Value &f = kInf77Values[v];
        // The position in the table is the position in the answer: REGEN1_SDIST-L is row 2 and is
        // read at byte 8, where a raw 2000 prints as 10.000 km.
        LogField(ecuId, 0x77, f.Head, InfValue(InfDataBytes(ecuIndex) + 4 * v, 4), f.Scale, f.Width, f.Precision, f.Unit);
    }
    return failed ? FAIL : PASS;
}

int VerifyInf78(int ecuIndex) {
    const uint32_t ecuId = GetEcuId(ecuIndex);
    bool failed = false;
    const InfForm form = CheckInfForm(ecuIndex, 0x78, 4, &failed);
    if (form != INF_FORM_READ) return form == INF_FORM_NOT_CAN ? PASS : FAIL;
    const uint32_t power = InfValue(InfDataBytes(ecuIndex), 2), speed = InfValue(InfDataBytes(ecuIndex) + 2, 2);
    // Before that model year a zero rating is logged but not failed.
    const bool rated = gUserInput.ModelYear >= RATING_RULES_YEAR;
    InfInformation("ECU %X  INF $78  PWR_RATING = %6.1f kW\n", ecuId, power * 0.5);
    // Judges the raw count, whose smallest nonzero step is 0.5 kW; a raw 150 is logged as 75.0 kW.
    if (rated && power == 0) {
        InfFailure("ECU %X  INF $78  PWR_RATING Must be greater than 0\n", ecuId);
        failed = true;
    }
    InfInformation("ECU %X  INF $78  RPM_RATING = %7.2f RPM\n", ecuId, speed * 0.25);
    // Judged apart from the power, so an answer with both ratings at 0 logs two failures.
    if (rated && speed == 0) {
        InfFailure("ECU %X  INF $78 RPM_RATING Must be greater than 0\n", ecuId);
        failed = true;
    }
    return failed ? FAIL : PASS;
}
