/*
 * Runs VerifyRequiredPidSupport over a table of vehicles and compares the complete log output,
 * order and severity included. For each row, Required writes the vehicle into gUserInput, selects
 * the protocol, turns the list of unanswered PIDs into the flag array, marks the log, calls the
 * rules and hands back what they logged. The flags and the monitor mask are made by hand, so no
 * PID $01 answer has to be parsed to reach a rule. The rows share one test body and the same
 * global state, so each call must set all the vehicle's inputs anew.
 */
#include "verify/sid01/diagnostic_data.h"

#include <string>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "tests/support/engine_fixture.h"
#include "verify/sid01/readiness.h"

namespace {

using Lines = std::vector<std::string>;

// A vehicle as the operator describes it (a 2022 US light-duty gasoline car
// unless the case says otherwise), on 500 kbit/s CAN unless `kLine`.
struct Vehicle {
    // The default lies past every model year named in the table's messages, the latest being 2021,
    // so a row without a year is open to all the "and beyond" rules. Rows that test a threshold
    // set the year on either side of it, as with PID $51 in 2014 and 2015. Rows use designated
    // initializers, which C++ accepts only in declaration order, so moving a field here breaks
    // rows that name several.
    int year = 2022;
    // Changes severity as well as which rules apply: with PIDs $45 and $6C both unanswered,
    // US_OBDII expects a FAILURE and kNotAll, while EOBD_WITH_IUMPR expects a WARNING and still
    // kAllSupported.
    int compliance = US_OBDII;
    // Does not choose the monitor mask, which is a column of its own: a DIESEL row normally passes
    // kDieselMonitors, and with kSparkMonitors it expects the failure for DATA_C bit 2.
    int engine = GASOLINE;
    // For vehicle speed, PID $0D, LD and MD expect a FAILURE that counts, and HD a WARNING that
    // does not. MDDC is grouped with the heavy-duty vehicles for PID $7F.
    int vehicle = LD;
    // Required derives both hybrid flags from this value, so a row cannot set them inconsistently.
    int powertrain = CONV;
    // Decides whether the ISO15765 rules apply: the 2003 row leaves fifteen PIDs unanswered on the
    // K-line and still expects kAllSupported.
    bool kLine = false;
};
// Every monitor flag VerifyPid01 records for a spark engine (with the
// evaporative system of the compliance types that require it), and for a
// diesel, which has no evaporative system.
constexpr uint32_t kDieselMonitors =
    MON_SUP_B0 | MON_SUP_B1 | MON_SUP_C0 | MON_SUP_C3 | MON_SUP_C5 | MON_SUP_C6 | MON_SUP_C7;
// Built as the diesel set plus the evaporative flag, so it also carries C3 and C7, which the table
// requires only of a US diesel; their presence on a spark engine draws no message. Removing the
// one extra flag, as the CNOBD row does with & ~MON_SUP_C2, therefore yields just the DATA_C bit 2
// failure.
constexpr uint32_t kSparkMonitors = kDieselMonitors | MON_SUP_C2;

// Bridges the table and the function under test, which receives only flags and a mask as arguments
// and takes the vehicle and the protocol from global state.
class RequiredPidTest : public EngineTest {
  protected:
    // Returns the lines logged by one run of the rules. `missing` is the inverse of what the rules
    // receive: {0x05} clears answered[0x05] and leaves the other 255 flags set, so $67 still
    // satisfies the coolant temperature pair. An empty list means every PID was answered.
    Lines Required(const Vehicle &v, const std::vector<uint8_t> &missing, uint32_t mask) {
        // Both year fields get the same value, so the result does not depend on which of them a
        // rule reads.
        gUserInput.ModelYear = gUserInput.VinModelYear = v.year;
        gUserInput.ComplianceType = v.compliance;
        gUserInput.EngineType = v.engine;
        // Kept in step with EngineType, since a leftover value from the previous row would
        // describe an engine that is both spark and diesel.
        gUserInput.CompressionIgnition = v.engine == DIESEL;
        gUserInput.VehicleType = v.vehicle;
        gUserInput.PowertrainType = v.powertrain;
        // Everything but CONV counts as a hybrid here, stop/start cars included. The SS rows show
        // the two sides of that: a missing $0E is only a WARNING, yet a missing $5B is not
        // reported at all.
        gUserInput.Hybrid = v.powertrain != CONV;
        // PHEV sets this flag on top of Hybrid; HEV and SS set Hybrid alone.
        gUserInput.PlugInHybrid = v.powertrain == PHEV;
        // Protocol 2 stands for the K-line rows and 5 for the CAN rows. It is set on every call
        // because the previous row may have left the other one selected.
        UseProtocol(v.kLine ? 2 : 5);
        std::array<bool, 256> answered;
        // Needed before any flag is cleared: a local std::array of bool starts with indeterminate
        // values. Starting from true lets a row list only the gaps it is about.
        answered.fill(true);
        // A uint8_t index cannot exceed 255, so it always fits the 256 flags, and a PID listed
        // twice changes nothing.
        for (uint8_t pid : missing) answered[pid] = false;
        // Placed after the setup and directly before the call, so that Logged() covers the output
        // of this row's rules and not that of earlier rows.
        MarkLog();
        // The function returns nothing, so the log is the only result there is to check.
        VerifyRequiredPidSupport(answered, mask);
        return Logged();
    }
};

// Each row ends with exactly one of the two summary lines. Which one does not follow from
// severity: the missing $9A of a 2019 plug-in hybrid is a FAILURE that still ends in this line,
// while a missing $06 is a WARNING that ends in kNotAll.
const std::string kAllSupported = "INFORMATION: All required SID $01 PIDs supported!";
const std::string kNotAll = "INFORMATION: Not all required SID $01 PIDs are supported";
// Severity is compared as part of the text, so a rule that logs the right words at the wrong level
// fails its row.
std::string Failure(const std::string &text) { return "FAILURE: " + text; }
std::string Warning(const std::string &text) { return "WARNING: " + text; }
// Gives the message without its severity, so it has to be wrapped in Failure or Warning. For
// example, Missing("51", "MY 2015 and beyond vehicles") yields "SID $01 PID $51 not supported
// (Support required for MY 2015 and beyond vehicles)". `pid` is inserted as written, so hex
// letters must be upper case to match. Group rules and messages without a reason are spelled out
// in the rows instead.
std::string Missing(const char *pid, const std::string &why) {
    // The first literal is made a std::string because two character pointers cannot be added.
    return std::string("SID $01 PID $") + pid + " not supported (Support required for " + why + ")";
}

// Columns: the vehicle; the PIDs it did not answer (every other PID was
// answered); the monitors PID $01 announced; every line the rules log.
struct RequiredCase {
    // Identifies the row when a comparison fails, since all rows run inside a single test.
    const char *name;
    Vehicle vehicle;
    std::vector<uint8_t> missing;
    // Independent of `missing`: with mask 0 and PID $01 answered, a US spark engine expects six
    // monitor failures, but with mask 0 and $01 unanswered it expects only the failure for $01
    // itself.
    uint32_t monitors;
    // Must hold every line in the order logged, which is not numeric: the 2013 diesel row has the
    // $85/$9B pair before $5C, because the pair rules report ahead of the single PIDs.
    Lines lines;
};

// Many rows come in pairs or steps that pin a rule's edge. A missing $A6 on a US car is silent in
// 2018, a WARNING in 2020 and a FAILURE in 2021. Rows that list unanswered PIDs yet expect only
// kAllSupported prove that a rule stays off, so they matter as much as those that expect failures.
TEST_F(RequiredPidTest, EachVehicleKindAgainstWhatItMustAnswer) {
    // An empty {} in the vehicle column is the default car, and in the missing column it means
    // nothing was left unanswered. A new rule can add lines to existing rows, since each row is
    // matched against the full output.
    const std::vector<RequiredCase> cases = {
        {"everything answered", {}, {}, kSparkMonitors, {kAllSupported}},
        // Groups: one PID of each is enough.
        {"neither coolant temperature PID", {.engine = DIESEL, .kLine = true}, {0x05, 0x67}, kDieselMonitors,
         {Failure("Neither SID $01 PID $05 nor $67 supported (Support of one required for all vehicles)"), kNotAll}},
        {"one of them", {}, {0x05}, kSparkMonitors, {kAllSupported}},
        {"no air flow or manifold pressure of a spark engine", {}, {0x0B, 0x87, 0x10, 0x66}, kSparkMonitors,
         {Warning("SID $01 PID $0B, $87, $10 nor $66 supported (Support of one required for gasoline vehicles)"),
          kNotAll}},
        {"nor of a diesel", {.compliance = EOBD_WITH_IUMPR, .engine = DIESEL},
         {0x0B, 0x87, 0x10, 0x66}, kDieselMonitors,
         {kAllSupported}},
        {"no intake temperature or O2 sensor locations of a spark engine", {}, {0x0F, 0x68, 0x13, 0x1D}, kSparkMonitors,
         {Warning("Neither SID $01 PID $0F nor $68 supported (Support of one required for gasoline vehicles)"),
          Warning("Neither SID $01 PID $13 nor $1D supported (Support of one required for gasoline vehicles)"),
          kNotAll}},
        {"no distances on CAN", {}, {0x21, 0x4D, 0x31, 0x4E}, kSparkMonitors,
         {Failure("Neither SID $01 PID $21 nor $4D supported (Support of one required for ISO15765 vehicles)"),
          Failure("Neither SID $01 PID $31 nor $4E supported (Support of one required for ISO15765 vehicles)"),
          kNotAll}},
        {"the CAN-only PIDs on the K-line", {.year = 2003, .kLine = true},
         {0x1F, 0x21, 0x2E, 0x2F, 0x30, 0x31, 0x33, 0x41, 0x42, 0x43, 0x44, 0x45, 0x4D, 0x4E, 0x6C}, kSparkMonitors,
         {kAllSupported}},
        // The relative throttle: a failure for the US types, elsewhere a warning that does not count.
        {"no relative throttle of a US gasoline car", {.year = 2012}, {0x45, 0x6C}, kSparkMonitors,
         {Failure("Neither SID $01 PID $45 nor $6C supported (Support of one required for ISO15765 gasoline "
                  "vehicles)"),
          kNotAll}},
        {"no relative throttle of a European gasoline car", {.compliance = EOBD_WITH_IUMPR},
         {0x45, 0x6C}, kSparkMonitors,
         {Warning("Neither SID $01 PID $45 nor $6C supported (Support of one required for ISO15765 gasoline "
                  "vehicles)"),
          kAllSupported}},
        // PID $01 and the monitors it announces.
        {"no PID $01", {}, {0x01}, 0, {Failure(Missing("01", "all vehicles")), kNotAll}},
        {"no monitors of a US spark engine", {}, {}, 0,
         {Failure("SID $01 PID $01 DATA_B Bit 0 not supported (Support required for all vehicles)"),
          Failure("SID $01 PID $01 DATA_B Bit 1 not supported (Support required for all vehicles)"),
          Failure("SID $01 PID $01 DATA_C Bit 0 not supported (Support required for all vehicles)"),
          Failure("SID $01 PID $01 DATA_C Bit 2 not supported (Support required for all vehicles)"),
          Failure("SID $01 PID $01 DATA_C Bit 5 not supported (Support required)"),
          Failure("SID $01 PID $01 DATA_C Bit 6 not supported (Support required for all vehicles)"), kNotAll}},
        {"no monitors of a European spark engine", {.compliance = EOBD_NO_IUMPR}, {}, 0,
         {Failure("SID $01 PID $01 DATA_B Bit 0 not supported (Support required for all vehicles)"),
          Failure("SID $01 PID $01 DATA_C Bit 0 not supported (Support required for all vehicles)"),
          Failure("SID $01 PID $01 DATA_C Bit 5 not supported (Support required)"),
          Failure("SID $01 PID $01 DATA_C Bit 6 not supported (Support required for all vehicles)"), kNotAll}},
        {"no monitors of a US diesel", {.engine = DIESEL}, {}, 0,
         {Failure("SID $01 PID $01 DATA_B Bit 0 not supported (Support required for all vehicles)"),
          Failure("SID $01 PID $01 DATA_B Bit 1 not supported (Support required for all vehicles)"),
          Failure("SID $01 PID $01 DATA_C Bit 3 not supported (Support required for all vehicles)"),
          Failure("SID $01 PID $01 DATA_C Bit 7 not supported (Support required for all vehicles)"),
          Failure("SID $01 PID $01 DATA_C Bit 5 not supported (Support required)"),
          Failure("SID $01 PID $01 DATA_C Bit 6 not supported (Support required for all vehicles)"), kNotAll}},
        // VerifyPid01 reports this bit of a diesel itself and records no flag for it.
        {"a diesel with the evaporative system flag", {.engine = DIESEL}, {}, kSparkMonitors,
         {Failure("SID $01 PID $01 DATA_C Bit 2 supported (Must be reserved for all diesel vehicles)"), kNotAll}},
        {"no monitors of a European diesel", {.compliance = HD_EOBD, .engine = DIESEL}, {}, 0,
         {Failure("SID $01 PID $01 DATA_C Bit 6 not supported (Support required for all vehicles)"), kNotAll}},
        {"no evaporative system monitor of a Chinese spark engine", {.compliance = CNOBD},
         {}, kSparkMonitors & ~MON_SUP_C2,
         {Failure("SID $01 PID $01 DATA_C Bit 2 not supported (Support required for all vehicles)"), kNotAll}},
        // Single PIDs of every vehicle and of spark engines.
        {"the PIDs every vehicle needs", {.compliance = EOBD_WITH_IUMPR, .engine = DIESEL, .kLine = true},
         {0x04, 0x0C, 0x1C}, kDieselMonitors,
         {Failure(Missing("04", "all vehicles")), Failure(Missing("0C", "all vehicles")),
          Failure(Missing("1C", "all vehicles")), kNotAll}},
        {"the PIDs a spark engine needs", {.year = 2003, .kLine = true}, {0x03, 0x06, 0x07, 0x0E, 0x11}, kSparkMonitors,
         {Failure(Missing("03", "gasoline vehicles")), Warning(Missing("06", "gasoline vehicles")),
          Warning(Missing("07", "gasoline vehicles")), Failure(Missing("0E", "gasoline vehicles")),
          Failure(Missing("11", "gasoline vehicles")), kNotAll}},
        {"a Brazilian car need not show fuel trims", {.compliance = OBDBR_NO_IUMPR, .kLine = true},
         {0x06, 0x07}, kSparkMonitors,
         {kAllSupported}},
        {"a hybrid's spark advance", {.powertrain = SS, .kLine = true}, {0x0E}, kSparkMonitors,
         {Warning(Missing("0E", "gasoline vehicles")), kNotAll}},
        {"vehicle speed of a light-duty vehicle", {}, {0x0D}, kSparkMonitors,
         {Failure(Missing("0D", "all light and medium duty vehicles")), kNotAll}},
        {"vehicle speed of a chassis-certified medium-duty truck", {.vehicle = MD}, {0x0D}, kSparkMonitors,
         {Failure(Missing("0D", "all light and medium duty vehicles")), kNotAll}},
        {"vehicle speed of a heavy-duty truck", {.compliance = HD_OBD, .vehicle = HD}, {0x0D}, kSparkMonitors,
         {Warning(Missing("0D", "all medium (dyno certified) and heavy duty vehicles")), kAllSupported}},
        // CAN.
        {"the PIDs of every vehicle on CAN", {.year = 2012},
         {0x1F, 0x2E, 0x2F, 0x30, 0x33, 0x41, 0x42, 0x43, 0x44, 0x46}, kSparkMonitors,
         {Failure(Missing("1F", "ISO15765 protocol vehicles")), Warning(Missing("2E", "ISO15765 gasoline vehicles")),
          Warning(Missing("2F", "ISO15765 vehicles")), Failure(Missing("30", "ISO15765 protocol vehicles")),
          Failure(Missing("33", "ISO15765 protocol vehicles")), Failure(Missing("41", "ISO15765 protocol vehicles")),
          Failure(Missing("42", "ISO15765 protocol vehicles")), Failure(Missing("43", "ISO15765 protocol vehicles")),
          Failure(Missing("44", "ISO15765 gasoline vehicles")), Warning(Missing("46", "all vehicles")), kNotAll}},
        {"PIDs $41, $43 and $44 of a heavy-duty US gasoline truck", {.year = 2012, .compliance = HD_OBD, .vehicle = HD},
         {0x41, 0x43, 0x44}, kSparkMonitors, {Failure(Missing("44", "ISO15765 gasoline vehicles")), kNotAll}},
        {"PIDs $41, $43 and $44 of a European car", {.compliance = EOBD_WITH_IUMPR}, {0x41, 0x43, 0x44}, kSparkMonitors,
         {Warning("SID $01 PID $41 not supported"), Warning("SID $01 PID $43 not supported"),
          Warning("SID $01 PID $44 not supported"), kAllSupported}},
        {"accelerator pedal of a diesel on CAN", {.compliance = EOBD_WITH_IUMPR, .engine = DIESEL},
         {0x49}, kDieselMonitors,
         {Failure(Missing("49", "ISO15765 diesel vehicles")), kNotAll}},
        // By model year.
        {"fuel type of a 2015 US car", {.year = 2015}, {0x51}, kSparkMonitors,
         {Failure(Missing("51", "MY 2015 and beyond vehicles")), kNotAll}},
        {"fuel type of a 2014 US car", {.year = 2014}, {0x51}, kSparkMonitors, {kAllSupported}},
        {"hybrid battery of a 2013 US hybrid", {.year = 2013, .powertrain = HEV}, {0x5B}, kSparkMonitors,
         {Failure(Missing("5B", "MY 2013 and beyond hybrid vehicles")), kNotAll}},
        {"no hybrid battery on a stop/start car", {.year = 2013, .powertrain = SS},
         {0x5B}, kSparkMonitors, {kAllSupported}},
        {"the odometer of a 2020 US car", {.year = 2020}, {0xA6}, kSparkMonitors,
         {Warning(Missing("A6", "MY 2019 and beyond OBD-II vehicles")), kNotAll}},
        {"the odometer of a 2021 US car", {.year = 2021}, {0xA6}, kSparkMonitors,
         {Failure(Missing("A6", "MY 2021 and beyond OBD-II vehicles")), kNotAll}},
        {"the odometer of a 2021 heavy-duty US truck", {.year = 2021, .compliance = HD_OBD, .vehicle = HD},
         {0xA6}, kSparkMonitors,
         {kAllSupported}},
        {"the odometer of a 2018 US car", {.year = 2018}, {0xA6}, kSparkMonitors, {kAllSupported}},
        {"the OBD-II year rule of a 2021 US gasoline car", {.year = 2021},
         {0x62, 0x63, 0x8E, 0x9D, 0x9E}, kSparkMonitors,
         {Failure(Missing("62", "MY 2021 and beyond OBD-II vehicles")),
          Failure(Missing("63", "MY 2021 and beyond OBD-II vehicles")),
          Failure(Missing("8E", "MY 2021 and beyond OBD-II vehicles")),
          Failure(Missing("9D", "MY 2021 and beyond OBD-II vehicles")),
          Failure(Missing("9E", "MY 2021 and beyond OBD-II vehicles")), kNotAll}},
        // A failure that does not count towards the summary line.
        {"the charge state of a 2019 US plug-in hybrid", {.year = 2019, .powertrain = PHEV}, {0x9A}, kSparkMonitors,
         {Failure(Missing("9A", "MY 2019 and beyond plug-in hybrid electric vehicles")), kAllSupported}},
        // Diesels.
        {"a 2013 US light-duty diesel", {.year = 2013, .engine = DIESEL},
         {0x2C, 0x69, 0x5C, 0x5D, 0x5E, 0x61, 0x62, 0x63, 0x65, 0x85, 0x8B, 0x8E, 0x9B}, kDieselMonitors,
         {Failure("Neither SID $01 PID $2C nor $69 supported (Support of one required for MY 2010 and beyond diesel "
                  "vehicles)"),
          Failure("Neither SID $01 PID $85 nor $9B supported (Support required for MY 2013 and beyond diesel "
                  "vehicles)"),
          Warning(Missing("5C", "MY 2010 and beyond diesel vehicles")),
          Warning(Missing("5D", "MY 2010 and beyond diesel vehicles")),
          Warning(Missing("5E", "MY 2010 and beyond diesel vehicles")),
          Failure(Missing("61", "MY 2010 and beyond diesel vehicles")),
          Failure(Missing("62", "MY 2010 and beyond diesel vehicles")),
          Warning(Missing("65", "MY 2010 and beyond diesel vehicles")),
          Failure(Missing("8B", "MY 2013 and beyond diesel vehicles")), kNotAll}},
        {"a 2012 US light-duty diesel", {.year = 2012, .engine = DIESEL},
         {0x85, 0x9B, 0x8B}, kDieselMonitors, {kAllSupported}},
        {"a Chinese diesel's EGR", {.compliance = CNOBD, .engine = DIESEL}, {0x2C, 0x69}, kDieselMonitors,
         {Failure("Neither SID $01 PID $2C nor $69 supported (Support of one required for MY 2010 and beyond diesel "
                  "vehicles)"),
          kNotAll}},
        {"a 2016 US heavy-duty diesel truck", {.year = 2016, .compliance = HD_OBD, .engine = DIESEL, .vehicle = HD},
         {0x63, 0x7D, 0x7E, 0x7F, 0x81, 0x88, 0x8E, 0x9D, 0x9E, 0xA2}, kDieselMonitors,
         {Failure(Missing("63", "MY 2010 and beyond heavy duty diesel vehicles")),
          Failure(Missing("7D", "MY 2010 and beyond heavy duty diesel vehicles")),
          Failure(Missing("7E", "MY 2010 and beyond heavy duty diesel vehicles")),
          Failure(Missing("7F", "MY 2010 and beyond heavy duty vehicles")),
          Failure(Missing("81", "MY 2010 and beyond heavy duty diesel vehicles")),
          Failure(Missing("88", "MY 2013 and beyond heavy duty diesel vehicles")),
          Warning(Missing("8E", "MY 2010 and beyond heavy duty diesel vehicles")),
          Warning(Missing("9D", "MY 2016 and beyond heavy duty diesel vehicles")),
          Warning(Missing("9E", "MY 2016 and beyond heavy duty diesel vehicles")),
          Warning(Missing("A2", "MY 2016 and beyond heavy duty diesel vehicles")), kNotAll}},
        {"a 2011 heavy-duty US gasoline truck's run time", {.year = 2011, .compliance = HD_OBD, .vehicle = HD}, {0x7F},
         kSparkMonitors, {Failure(Missing("7F", "MY 2010 and beyond heavy duty vehicles")), kNotAll}},
        {"a 2019 US engine-dyno medium-duty diesel", {.year = 2019, .engine = DIESEL, .vehicle = MDDC},
         {0x63, 0x7F, 0x8E, 0x9D, 0x9E, 0xA5}, kDieselMonitors,
         {Failure(Missing("63", "MY 2019 and beyond medium duty diesel vehicles")),
          Failure(Missing("7F", "MY 2010 and beyond heavy duty vehicles")),
          Failure(Missing("8E", "MY 2019 and beyond heavy duty diesel vehicles")),
          Failure(Missing("9D", "MY 2019 and beyond medium duty diesel vehicles")),
          Failure(Missing("9E", "MY 2019 and beyond medium duty diesel vehicles")),
          Failure(Missing("A5", "MY 2019 and beyond OBD-II diesel vehicles")), kNotAll}},
        {"an engine-dyno medium-duty European diesel's run time",
         {.compliance = HD_EOBD, .engine = DIESEL, .vehicle = MDDC}, {0x7F}, kDieselMonitors,
         {Failure(Missing("7F", "MY 2010 and beyond heavy duty vehicles")), kNotAll}},
    };
    for (const RequiredCase &c : cases) {
        // Lives for one pass of the loop, so a mismatch is reported with the name of its own row
        // only.
        SCOPED_TRACE(c.name);
        // Compares whole vectors, so an extra, absent or reordered line fails the row. EXPECT
        // rather than ASSERT lets the remaining rows run after a mismatch.
        EXPECT_EQ(Required(c.vehicle, c.missing, c.monitors), c.lines);
    }
}

}  // namespace
