// monitor_results_flow_test.cc - the service $06 rules against the simulated vehicle
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/store.h"
#include "tests/sid01/sid01_fixture.h"
#include "tests/support/vehicle_json.h"
#include "verify/dtc/monitor_results.h"

namespace {

// Runs VerifyMonitorTestResults against simulated vehicles, first through a table of cases and
// then once more to pin the exact order of its requests. The string helpers build each vehicle as
// JSON text, and the Context helpers build the operator's answers and the test step by layering
// changes on a default. ConnectCase connects the vehicle and then fills the globals gstEcuSIDData,
// gTestSection and gTestSubsection, which has to happen before the verifier is called. The
// verifier's return value and the finding lines it leaves are checked separately, because a PASS
// can still carry warnings.
constexpr const char *CAN11 = "500K ISO15765 11 Bit";
constexpr const char *KLINE = "ISO9141";

// One service $06 record of the vehicle file.
std::string Rec(const char *mid, const char *tid, const char *uasid, int value, int min, int max) {
    // The three ids go in as quoted text, while value, min and max become bare decimal numbers, so
    // a raw $FFFF has to be passed as 65535. Nothing is escaped, so the ids must not contain
    // quotes or backslashes.
    return std::string("{\"mid\": \"") + mid + "\", \"tid\": \"" + tid + "\", \"uasid\": \"" + uasid +
           "\", \"value\": " + std::to_string(value) + ", \"min\": " + std::to_string(min) +
           ", \"max\": " + std::to_string(max) + "}";
}
// The cylinder misfire records every US car with misfire monitoring reports, reset.
const std::string kA2 = Rec("A2", "0B", "24", 0, 0, 0) + ", " + Rec("A2", "0C", "24", 0, 0, 0);

// An ECU with the records `records` (joined by ", ") and further keys; a
// slower second ECU keeps the slots in order.
std::string MidEcu(const std::string &id, const std::string &records, const std::string &more = "") {
    // The delay is chosen by the text of the id: 7E8 and 10 answer after 10 ms, every other id
    // after 20 ms. Two first-slot ECUs with other ids would tie at 20 ms. The std::string around
    // the choice is needed because two plain character pointers cannot be joined with +.
    std::string keys = "\"delay_ms\": " + std::string(id == "7E8" || id == "10" ? "10" : "20") +
                       ", \"monitor_tests\": [" + records + "]";
    // Id 10 is the ECU of the ISO 9141 row; the CAN ECUs go without this key.
    if (id == "10") keys += ", \"key_bytes\": \"08 08\"";
    // The text is spliced in as it stands, so it must be complete "key": value members with no
    // comma at either end. Empty text is skipped because a dangling comma would make the JSON
    // invalid.
    if (!more.empty()) keys += ", " + more;
    return Sid01Ecu(id, "\"0C\": 0", keys);
}

// What the operator said and where the step is.
struct Context {
    // These defaults are what a row gets for {}: a 2010 US gasoline car in Test 5.5. Changing one
    // shifts the meaning of every row that does not override it.
    int compliance = US_OBDII;
    int engine = GASOLINE;
    int year = 2010;
    int section = 5, subsection = 5;
};
// Takes the context by value and returns the changed copy, as the helpers below do, so calls nest
// without touching the shared constant. Year(2009, Diesel(k514)) starts as a 2010 gasoline car in
// Test 5.14, becomes a diesel, then gets the year 2009.
Context Test514(Context c = {}) {
    c.subsection = 14;
    return c;
}
Context Section11(Context c = {}) {
    c.section = 11;
    // Equal to the default, but set so that wrapping a Test 5.14 context also ends in 11.5.
    c.subsection = 5;
    return c;
}
// There is no default context here, so the caller has to name the step. ConnectCase later turns
// this engine type into a heavy-duty vehicle type as well.
Context Diesel(Context c) {
    c.engine = DIESEL;
    return c;
}
// The other answers pass through: Compliance(HD_EOBD, {}) is still a 2010 gasoline vehicle in Test
// 5.5.
Context Compliance(int compliance, Context c) {
    c.compliance = compliance;
    return c;
}
Context Year(int year, Context c) {
    c.year = year;
    return c;
}

// One case of VerifyMonitorTestResults. Columns: what it shows; the
// vehicle; each ECU's saved PID $01 data B and C (from the service $01
// check); the context; the result; the findings.
struct MidCase {
    const char *name;
    std::string vehicle;
    // One pair per ECU, in slot order, B first and C second. The number of pairs is also the ECU
    // count given to Sid01Answers, so it must match the number of ECUs in the vehicle text.
    std::vector<std::pair<uint8_t, uint8_t>> pid01;
    Context context;
    int result;
    // Compared as a whole and in order, so an empty list demands that there are no findings at
    // all.
    Lines lines;
};

class MonitorResultsFlowTest : public Sid01SimTest {
  protected:
    void ConnectCase(const MidCase &c) {
        // All rows run on one fixture object, so what the previous row left behind has to go
        // before the next vehicle is connected.
        Reset();
        VehicleAnswers a = Sid01Answers(static_cast<int>(c.pid01.size()), c.context.year);
        a.ComplianceType = c.context.compliance;
        a.EngineType = c.context.engine;
        // A gasoline row keeps the vehicle type that Sid01Answers chose.
        if (c.context.engine == DIESEL) a.VehicleType = HD;
        Connect(c.vehicle, a);
        // Stands in for the service $01 check, which does not run here. Index i is the ECU's slot,
        // and the pairs land on the right ECU because the slower second one takes the later slot.
        for (size_t i = 0; i < c.pid01.size(); i++) {
            // The saved answer begins with the PID number, so data A would be at index 1, B is at
            // 2 and C at 3. Data A and D are not set here.
            gstEcuSIDData[i].Pid01[0] = 0x01;
            gstEcuSIDData[i].Pid01[2] = c.pid01[i].first;
            gstEcuSIDData[i].Pid01[3] = c.pid01[i].second;
        }
        // The step selects the rules: on ISO 15765 the same value of 700 over a maximum of 600
        // passes with a warning in Test 5.5 and fails in 11.5.
        gTestSection = c.context.section;
        gTestSubsection = c.context.subsection;
    }
};

// The separator goes in only once there is text before it, so three records give two commas. An
// element may itself be a joined list, as kA2 is with its two records.
std::string Records(std::initializer_list<std::string> records) {
    std::string out;
    for (const std::string &r : records) out += (out.empty() ? "" : ", ") + r;
    return out;
}
// Text for the `more` argument of MidEcu. The record stays in monitor_tests, so the ECU still
// announces the MID and just the request for it goes unanswered.
std::string Silent(const std::string &request) { return OverridesJson({Answers(request, "")}); }

const Context k514 = Test514();
// A value and limits that are all 0 count as reset, so such a record draws no "not reset" warning
// and adds nothing to a row's expected lines.
const std::string kMid01 = Rec("01", "81", "0A", 0, 0, 0);  // O2 sensor bank 1 sensor 1, reset
const std::string kMid21 = Rec("21", "80", "01", 0, 0, 0);  // catalyst bank 1, reset
// $04 sets bit 2 alone. Bit 0 (misfire) and bit 3 (compression-ignition layout) stay clear, and
// with C at 0 no non-continuous monitor asks for a MID.
const std::pair<uint8_t, uint8_t> kCcmOnly = {0x04, 0x00};  // component monitoring only: no IM readiness
// Misfire and components; every non-continuous monitor but GPF (C bit 4).
const std::pair<uint8_t, uint8_t> kSparkAll = {0x07, 0xEF};
// $0F is $07 plus bit 3, the layout bit. $EB is $EF without bit 2, which must be 0 on a
// compression-ignition vehicle; bit 4 is clear in both.
const std::pair<uint8_t, uint8_t> kDieselAll = {0x0F, 0xEB};  // the same on the compression-ignition layout

// Rows mostly vary one thing against a passing vehicle. US cars on ISO 15765 carry kA2 unless the
// missing misfire counts are the point, since their absence adds a FAILURE of its own. In the
// misfire rows, B = $05 has bit 0 asking for MID $A2, while C = $20 has bit 5 asking for MID $01,
// which kMid01 supplies, so one line remains. For the layout rule on a gasoline car, B = $0A (bits
// 3 and 1) fails but $0C (bits 3 and 2) passes, as components alone give no readiness. Expected
// lines follow the order in which the verifier reports them.
const MidCase kMidCases[] = {
    // A clear resets the results; the O2 sensor thresholds are constants.
    {"MID $05 SDTID $03 keeps its value in Test 5.5",
     VehicleJson(CAN11, {MidEcu("7E8", Records({Rec("05", "03", "0A", 100, 0, 200), kA2}))}), {kCcmOnly}, {}, PASS, {}},
    {"MID $10 SDTID $04 too", VehicleJson(CAN11, {MidEcu("7E8", Records({Rec("10", "04", "0A", 0, 0, 200), kA2}))}),
     {kCcmOnly}, {}, PASS, {}},
    {"MID $10 SDTID $05 is a result",
     VehicleJson(CAN11, {MidEcu("7E8", Records({Rec("10", "05", "0A", 0, 0, 200), kA2}))}), {kCcmOnly}, {}, PASS,
     {"WARNING: ECU 7E8  SID $06 MID $10 test value/limits not reset"}},
    {"the values of MID $05 under MID $11",
     VehicleJson(CAN11, {MidEcu("7E8", Records({Rec("11", "03", "0A", 100, 0, 200), kA2}))}), {kCcmOnly}, {}, PASS,
     {"WARNING: ECU 7E8  SID $06 MID $11 test value/limits not reset"}},
    // Limits count off ISO 15765 and in section 11.
    {"ISO 15765 in section 5: a value above its maximum is not judged",
     VehicleJson(CAN11, {MidEcu("7E8", Records({Rec("01", "81", "0A", 700, 300, 600), kA2}))}), {kCcmOnly}, {}, PASS,
     {"WARNING: ECU 7E8  SID $06 MID $01 test value/limits not reset"}},
    {"ISO 15765 in section 11", VehicleJson(CAN11, {MidEcu("7E8", Records({Rec("01", "81", "0A", 700, 300, 600), kA2}))}),
     {kCcmOnly}, Section11(), FAIL, {"FAILURE: ECU 7E8  SID $06 MID $01 test value exceeded max"}},
    {"ISO 9141 in section 5", VehicleJson(KLINE, {MidEcu("10", Rec("01", "01", "00", 700, 0, 600))}), {kCcmOnly},
     Year(2003, {}), FAIL, {"FAILURE: ECU 10  SID $06 MID $01 test value exceeded max"}},
    // UASID bit 7: $FFFF is -1, below a minimum of 0; unsigned it is above a maximum of 10.
    {"signed and unsigned limits",
     VehicleJson(CAN11,
             {MidEcu("7E8", Records({Rec("01", "81", "FE", 65535, 0, 10), Rec("01", "82", "7E", 65535, 0, 10), kA2}))}),
     {kCcmOnly}, Section11(), FAIL,
     {"FAILURE: ECU 7E8  SID $06 MID $01 test value exceeded min",
      "FAILURE: ECU 7E8  SID $06 MID $01 test value exceeded max"}},
    // Test 5.14 on ISO 15765: what may be reported.
    {"MIDs $15 and $E1 on a US car",
     VehicleJson(CAN11, {MidEcu("7E8", Records({Rec("15", "01", "0A", 0, 0, 0), Rec("E1", "01", "0A", 0, 0, 0), kA2}))}),
     {kCcmOnly}, k514, FAIL,
     {"FAILURE: ECU 7E8  SID $06 MID $15 support prohibited", "FAILURE: ECU 7E8  SID $06 MID $E1 support prohibited"}},
    {"MIDs $15 and $E1 on a European car",
     VehicleJson(CAN11, {MidEcu("7E8", Records({Rec("15", "01", "0A", 0, 0, 0), Rec("E1", "01", "0A", 0, 0, 0)}))}),
     {kCcmOnly}, Compliance(EOBD_WITH_IUMPR, k514), FAIL, {"FAILURE: ECU 7E8  SID $06 MID $15 support prohibited"}},
    // Test 5.14 on ISO 15765: what the monitors require.
    {"misfire monitoring without MID $A2", VehicleJson(CAN11, {MidEcu("7E8", kMid01)}), {{0x05, 0x20}}, k514, FAIL,
     {"FAILURE: SID $06 MID $A2 SDTID $0B or $0C not supported (Required for All Vehicles with SID $01 PID $01 Data B "
      "bit 0 set)"}},
    // Data B bit 0 of an ECU decides, not the engine type.
    {"misfire monitoring of a diesel without MID $A2", VehicleJson(CAN11, {MidEcu("7E8", kMid01)}), {{0x0D, 0x20}},
     Diesel(k514), FAIL,
     {"FAILURE: SID $06 MID $A2 SDTID $0B or $0C not supported (Required for All Vehicles with SID $01 PID $01 Data B "
      "bit 0 set)"}},
    {"only MID $A2 SDTID $0B", VehicleJson(CAN11, {MidEcu("7E8", Records({kMid01, Rec("A2", "0B", "24", 0, 0, 0)}))}),
     {{0x05, 0x20}}, k514, FAIL,
     {"FAILURE: SID $06 MID $A2 SDTID $0B or $0C not supported (Required for All Vehicles with SID $01 PID $01 Data B "
      "bit 0 set)"}},
    {"misfire monitoring of a European car", VehicleJson(CAN11, {MidEcu("7E8", kMid01)}), {{0x05, 0x20}},
     Compliance(EOBD_WITH_IUMPR, k514), PASS, {}},
    {"every spark-ignition monitor with its MIDs",
     VehicleJson(CAN11, {MidEcu("7E8", Records({kMid01, kMid21, Rec("3C", "80", "01", 0, 0, 0), Rec("61", "80", "01", 0, 0, 0),
                                            Rec("71", "80", "01", 0, 0, 0), Rec("31", "80", "01", 0, 0, 0), kA2}))}),
     {kSparkAll}, k514, PASS, {}},
    {"every spark-ignition monitor without", VehicleJson(CAN11, {MidEcu("7E8", kA2)}), {kSparkAll}, k514, FAIL,
     {"FAILURE: SID $06 MID $01 not supported (Required for All Vehicles with SID $01 PID $01 Data C bit 5 set)",
      "FAILURE: SID $06 MID $31-$38 not supported (At least one required for All Vehicles with SID $01 PID $01 Data C "
      "bit 7 set)",
      "FAILURE: SID $06 MID $21 not supported (Required for Spark Ignition Vehicles with SID $01 PID $01 Data C bit 0 "
      "set)",
      "FAILURE: SID $06 MID $61-$64 not supported (At least one required for Spark Ignition Vehicles with SID $01 PID "
      "$01 Data C bit 1 set)",
      "FAILURE: SID $06 MID $39-$3D not supported (At least one required for Spark Ignition Vehicles with SID $01 PID "
      "$01 Data C bit 2 set)",
      "FAILURE: SID $06 MID $71-$74 not supported (At least one required for Spark Ignition Vehicles with SID $01 PID "
      "$01 Data C bit 3 set)"}},
    {"every compression-ignition monitor with its MIDs",
     VehicleJson(CAN11, {MidEcu("7E8", Records({kMid01, Rec("31", "80", "01", 0, 0, 0), Rec("85", "80", "01", 0, 0, 0),
                                            Rec("98", "80", "01", 0, 0, 0), Rec("B2", "80", "01", 0, 0, 0), kA2}))}),
     {kDieselAll}, Diesel(k514), PASS, {}},
    {"every compression-ignition monitor without", VehicleJson(CAN11, {MidEcu("7E8", kA2)}), {kDieselAll}, Diesel(k514),
     FAIL,
     {"FAILURE: SID $06 MID $01 not supported (Required for All Vehicles with SID $01 PID $01 Data C bit 5 set)",
      "FAILURE: SID $06 MID $31-$38 not supported (At least one required for All Vehicles with SID $01 PID $01 Data C "
      "bit 7 set)",
      "FAILURE: SID $06 MID $B2 not supported (Required for Compression Ignition Vehicles with SID $01 PID $01 Data C "
      "bit 6 set)",
      "FAILURE: SID $06 MID $90, $91, $98, $99 not supported (At least one required for Compression Ignition Vehicles "
      "with SID $01 PID $01 Data C bit 1 set)",
      "FAILURE: SID $06 MID $85-$86 not supported (At least one required for Compression Ignition Vehicles with SID $01 "
      "PID $01 Data C bit 3 set)"}},
    // MID $85 counts only from an ECU with the compression-ignition layout.
    {"boost pressure results from a spark-ignition layout",
     VehicleJson(CAN11, {MidEcu("7E8", kA2), MidEcu("7E9", Rec("85", "80", "01", 0, 0, 0))}), {{0x0F, 0x08}, kCcmOnly},
     Diesel(k514), FAIL,
     {"FAILURE: SID $06 MID $85-$86 not supported (At least one required for Compression Ignition Vehicles with SID $01 "
      "PID $01 Data C bit 3 set)"}},
    // Test 5.14: PID $01 data B bit 3 against the engine type.
    {"a 2010 diesel with the spark layout", VehicleJson(CAN11, {MidEcu("7E8", kA2)}), {{0x02, 0x00}}, Diesel(k514), FAIL,
     {"FAILURE: ECU 7E8  SID $01 PID $01 Data B bit 3 must = 1 for Compression Ignition Vehicles"}},
    {"a 2009 diesel with the spark layout", VehicleJson(CAN11, {MidEcu("7E8", kA2)}), {{0x02, 0x00}},
     Year(2009, Diesel(k514)), PASS,
     {"WARNING: ECU 7E8  SID $01 PID $01 Data B bit 3 should = 1 for Compression Ignition Vehicles"}},
    {"a spark-ignition car with the diesel layout", VehicleJson(CAN11, {MidEcu("7E8", kA2)}), {{0x0A, 0x00}}, k514, FAIL,
     {"FAILURE: ECU 7E8  SID $01 PID $01 Data B bit 3 must = 0 for Spark Ignition Vehicles"}},
    {"an ECU without IM readiness is not judged", VehicleJson(CAN11, {MidEcu("7E8", kA2)}), {{0x0C, 0x00}}, k514, PASS,
     {}},
    // Test 5.14: PID $01 data C bits 4 and 2.
    {"GPF monitoring of a US car", VehicleJson(CAN11, {MidEcu("7E8", kA2)}), {{0x04, 0x10}}, k514, PASS, {}},
    {"GPF monitoring of an Indian car", VehicleJson(CAN11, {MidEcu("7E8", kA2)}), {{0x04, 0x10}},
     Compliance(IOBD_NO_IUMPR, k514), FAIL,
     {"FAILURE: ECU 7E8  SID $01 PID $01 Data C bit 4 is set (Must be 0 for Compression Ignition and Non-China, US, "
      "EU Spark Ignition Vehicles)"}},
    {"data C bit 4 of a diesel", VehicleJson(CAN11, {MidEcu("7E8", kA2)}), {{0x0C, 0x10}}, Diesel(k514), FAIL,
     {"FAILURE: ECU 7E8  SID $01 PID $01 Data C bit 4 is set (Must be 0 for Compression Ignition and Non-China, US, "
      "EU Spark Ignition Vehicles)"}},
    {"data C bit 2 with the diesel layout", VehicleJson(CAN11, {MidEcu("7E8", kA2)}), {{0x0C, 0x04}}, Diesel(k514), FAIL,
     {"FAILURE: ECU 7E8  SID $01 PID $01 Data C bit 2 is set (Must be 0 for Compression Ignition Vehicles)"}},
    // Every other test on ISO 15765: a US vehicle reports both misfire counts.
    {"no MID $A2 in Test 5.5", VehicleJson(CAN11, {MidEcu("7E8", kMid01)}), {kCcmOnly}, {}, FAIL,
     {"FAILURE: SID $06 MID $A2 SDTID $0B or $0C not supported by the vehicle"}},
    {"no MID $A2 on a European truck", VehicleJson(CAN11, {MidEcu("7E8", kMid01)}), {kCcmOnly},
     Compliance(HD_EOBD, {}), PASS, {}},
    // A MID the ECU announced.
    {"no answer to an announced MID", VehicleJson(CAN11, {MidEcu("7E8", Records({kMid21, kA2}), Silent("06 21"))}),
     {kCcmOnly}, {}, FAIL, {"WARNING: No response to OBD request", "FAILURE: ECU 7E8  SID $06 MID $21 request"}},
    {"only the other ECU answers it",
     VehicleJson(CAN11, {MidEcu("7E8", Records({kMid21, kA2}), Silent("06 21")), MidEcu("7E9", kMid21)}),
     {kCcmOnly, kCcmOnly}, {}, FAIL, {"FAILURE: ECU 7E8  No SID $06 MID $21 data"}},
};

TEST_F(MonitorResultsFlowTest, VerifyMonitorTestResults) {
    for (const MidCase &c : kMidCases) {
        // Adds the row's name to any failure message until the end of this pass of the loop.
        SCOPED_TRACE(c.name);
        ConnectCase(c);
        // A fatal assertion inside a helper leaves just that helper, so the test has to look for
        // it here. Returning skips the remaining rows too.
        if (HasFatalFailure()) return;
        // The verifier must run before the finding lines are read. EXPECT lets the lines be
        // compared, and later rows run, even when the result is wrong.
        EXPECT_EQ(VerifyMonitorTestResults(), c.result);
        EXPECT_EQ(FindingLines(), c.lines);
    }
}

// Every announced MID of every ECU is asked alone, after the support chain,
// and on ISO 15765 the support MIDs again in one group request.
TEST_F(MonitorResultsFlowTest, TheRequests) {
    // Only the vehicle, the saved PID $01 bytes and the context of this case are used; its name,
    // result and lines are placeholders for the aggregate.
    ConnectCase({"", VehicleJson(CAN11, {MidEcu("7E8", Records({kMid01, kA2})), MidEcu("7E9", kMid21)}),
                 {kCcmOnly, kCcmOnly}, {}, PASS, {}});
    // Any other result ends the test here, so the list below is compared for a passing run only.
    ASSERT_EQ(VerifyMonitorTestResults(), PASS);
    // The MIDs go ECU by ECU and not in numeric order: $01 and $A2 for 7E8, then $21 for 7E9. $A2
    // is asked once although it has two records, because a request names the MID and not the
    // SDTID. The support chain runs on to $C0, but the group request stops at $A0: a CAN request
    // holds at most six ids.
    EXPECT_EQ(Requests(), (Lines{"06 00", "06 20", "06 40", "06 60", "06 80", "06 A0", "06 C0", "06 01", "06 A2",
                                 "06 21", "06 00 20 40 60 80 A0"}));
}

}  // namespace
