// The service $01 data step on the vehicles with many PIDs and on implausible answers to PIDs $42 to $DC.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/store.h"
#include "tests/sid01/sid01_fixture.h"
#include "verify/sid01/diagnostic_data.h"
#include "verify/sid01/pid_handlers.h"

namespace {

// Columns: the vehicle file; the operator's answers; lines (with the engine
// off, then idling) the handlers must log among the others.
struct VehicleCase {
    // Handed to Connect() as it stands and also used as the trace label, so a failed check names
    // its vehicle.
    std::string file;
    // The first argument of OperatorAnswers is the number of ECUs, so it has to follow the vehicle
    // file when an ECU is added there or taken away.
    VehicleAnswers answers;
    // A sample, not the whole log: each entry must equal one complete logged line, padding
    // included, but their order and the lines around them are not checked.
    Lines offLines, runningLines;
};
const VehicleCase kVehicles[] = {
    {"full-pid-phev.json", OperatorAnswers(3, US_OBDII, 2022, GASOLINE, LD, 1, PHEV),
     {"INFORMATION: ECU 7EA  PID $F4BD  HVESS_ENRG_TPUT = 88300 Wh",
      "INFORMATION: ECU 7E8  PID $55  STSO2FT1 = 0.0 %"},
     {"INFORMATION: ECU 7EA  PID $9A  HEV_BATT_A = 15.00 A",
      "INFORMATION: ECU 7E8  PID $9F  FUELSYSB_B1 = 69.803922 %"}},
    // Two ECUs share the four banks: the O2 PIDs carry two bytes.
    {"full-pid-v12.json", OperatorAnswers(3, US_OBDII, 2022),
     {"INFORMATION: ECU 7E9  PID $55  STSO2FT3 = 0.0 %", "INFORMATION: ECU 7E8  PID $44  EQ_RAT   = 1.000 %"},
     {"INFORMATION: ECU 7E9  PID $58  LGSO2FT4 = -1.6 %", "INFORMATION: ECU 7E8  PID $75  TCA_TINT  = 400.0 C"}},
    // With the engine off the NOx sensors are not ready and report $FFFF.
    {"full-pid-diesel.json", OperatorAnswers(5, HD_OBD, 2022, DIESEL, HD),
     {"INFORMATION: ECU 18DAF13D  PID $83  NOX11 = 65535 ppm",
      "INFORMATION: ECU 18DAF129  PID $F4CA  is a reserved DID and must not be used"},
     {"INFORMATION: ECU 18DAF13D  PID $83  NOX11 = 260 ppm",
      "INFORMATION: ECU 18DAF100  PID $70  BP_A_CMD = 105.000 kPa"}},
};

// Adds two helpers to the simulator fixture: one picks the engine state for a pass, the other
// turns the request log into PID numbers.
class PidFlowTest : public Sid01SimTest {
  protected:
    // gEngineRunning is a global that outlives the fixture, and both tests end with the engine
    // running; clearing it here keeps that state out of the next test.
    ~PidFlowTest() override { gEngineRunning = 0; }

    // The data step's set-up with the engine off (Test 5.6) or running (5.10).
    void EngineState(bool running) {
        // A fatal assertion inside either call ends only that call, not the test, so callers check
        // HasFatalFailure() right after this method.
        if (running)
            EngineRunning();
        else
            EngineOff();
    }

    // The PIDs $42 to $DC requested since the mark ("01 66" ...) into *pids.
    void RequestedPids(std::set<unsigned> *pids) {
        // Adds to the set without clearing it, so one set can gather several passes and vehicles;
        // a PID requested twice counts once.
        for (const std::string &request : Requests()) {
            unsigned pid = 0;
            // Only requests for a single PID have five characters, and the length test comes first
            // so that reading from offset 3 stays inside the string. "01 66" gives 0x66 and is
            // kept; "01 40" parses too but lies below 0x42; a request for several PIDs is longer
            // and is skipped.
            if (request.size() == 5 && request.rfind("01 ", 0) == 0 && sscanf(request.c_str() + 3, "%X", &pid) == 1 &&
                pid >= 0x42 && pid <= 0xDC)
                pids->insert(pid);
        }
    }
};

// The data step on the vehicles with many PIDs passes in log-only mode
// (Test 10.2), engine off (Test 5.6) and running (Test 5.10), every PID
// they announce read and judged, every required PID there; together they
// have every PID from $42 to $DC read.
TEST_F(PidFlowTest, TheManyPidVehiclesPassTheDataStep) {
    // Declared outside the vehicle loop because coverage is judged over all vehicles together:
    // none of them has to have every PID.
    std::set<unsigned> read;
    for (const VehicleCase &v : kVehicles) {
        SCOPED_TRACE(v.file);
        // All vehicles run in one test body, so what the previous one left behind has to go before
        // the next Connect().
        Reset();
        Connect(v.file, v.answers);
        // Without a connection the checks below would only add follow-on failures, so the whole
        // test stops here rather than going on to the next vehicle.
        if (HasFatalFailure()) return;
        // The log-only pass does not go through EngineState(), and the previous vehicle's last
        // pass was with the engine running, so the flag is set by hand.
        gEngineRunning = 0;
        EXPECT_EQ(VerifyDiagnosticData(1), PASS);
        EXPECT_EQ(Failures(), Lines{}) << "log-only";

        for (bool running : {false, true}) {
            SCOPED_TRACE(running ? "engine running" : "engine off");
            EngineState(running);
            if (HasFatalFailure()) return;
            EXPECT_EQ(VerifyDiagnosticData(0), PASS);
            EXPECT_EQ(Failures(), Lines{});
            const Lines findings = Findings();
            // PASS and an empty failure list do not show that the required-support check came to
            // its end; this line does.
            EXPECT_NE(std::find(findings.begin(), findings.end(), "INFORMATION: All required SID $01 PIDs supported!"),
                      findings.end());
            for (const std::string &expected : running ? v.runningLines : v.offLines)
                EXPECT_NE(std::find(findings.begin(), findings.end(), expected), findings.end()) << expected;
            // Taken after each judged pass, before the next one moves on, so the set keeps the
            // PIDs of both engine states.
            RequestedPids(&read);
        }
    }
    // A PID without a handler is passed over. One that gains a handler must therefore also be
    // announced by one of the vehicles above, or this loop fails.
    for (unsigned pid = 0x42; pid <= 0xDC; pid++) {
        if (FindPidHandler(static_cast<uint8_t>(pid))) {
            EXPECT_TRUE(read.count(pid)) << "PID " << std::hex << pid;
        }
    }
}

// One implausible value of each kind of rule of PIDs $42 to $DC: exactly the
// lines the data step gives for each, engine off and running.
TEST_F(PidFlowTest, TheImplausibleCarFailsEachRuleOfPids42ToDC) {
    const std::string I = "INFORMATION: ECU 7E8  ", F = "FAILURE: ECU 7E8  ";
    // Continuation lines carry no ECU or PID. The 18 spaces are the width of "ECU 7E8  PID $6B  "
    // (9 + 9), which puts the flag names under the title of the first line.
    const std::string S = "INFORMATION: " + std::string(18, ' ');
    // Takes the two digits of the request, even where the value line shows the longer form: $F4B2
    // in the value line, $B2 here.
    auto invalid = [](const char *pid) { return std::string("FAILURE: Invalid SID $01 PID $") + pid + " Data"; };
    // The support byte is the same in both engine states, so its lines are shared. $11 sets bits 0
    // and 4, the normal and the wide range flag of sensor A, which may not both be set. This
    // failure and the temperature failure after it end in a single "Invalid" line.
    const Lines egrtSupport = {I + "PID $6B  EGRT sensor support = $11", S + "EGRTA_SUP    = YES",
                               S + "EGRTC_SUP    = NO", S + "EGRTB_SUP    = NO", S + "EGRTD_SUP    = NO",
                               S + "EGRTA_WR_SUP = YES", S + "EGRTC_WR_SUP = NO", S + "EGRTB_WR_SUP = NO",
                               S + "EGRTD_WR_SUP = NO",
                               F + "EGRT sensor support  Both Normal and Wide Range supported for sensor(s)"};
    // $01 announces only FUELSYSA_B1, so one percentage line follows and the other seven systems
    // show none.
    const Lines fuelSystemSupport = {I + "PID $9F  Fuel System Percentage Use support = $01", S + "FUELSYSA_B1_SUP = YES",
                                     S + "FUELSYSB_B1_SUP = NO", S + "FUELSYSA_B2_SUP = NO", S + "FUELSYSB_B2_SUP = NO",
                                     S + "FUELSYSA_B3_SUP = NO", S + "FUELSYSB_B3_SUP = NO", S + "FUELSYSA_B4_SUP = NO",
                                     S + "FUELSYSB_B4_SUP = NO"};
    // Takes the lines by value, so the shared list stays unchanged and can begin both the
    // engine-off and the running expectation.
    auto with = [](Lines lines, std::initializer_list<std::string> more) {
        lines.insert(lines.end(), more);
        return lines;
    };
    // Columns: the request; its lines with the engine off; with it running
    // (empty: as off).
    struct RequestLines {
        const char *request;
        // Because an empty running list stands for "as off", a row cannot express that nothing is
        // logged with the engine running.
        Lines off, running;
    };
    // Many values sit just past their limit, so a limit moved by one step shows up: 86 C against
    // 85, 121 C against 120, -21 C against -20. One answer can break two rules and still give one
    // "Invalid" line: $04 for PID $66 names neither sensor and sets a reserved bit. PID $51 gives
    // only a WARNING and no "Invalid" line, and PID $B2 fails only with the engine running.
    const std::vector<RequestLines> kRequests = {
        {"01 43", {I + "PID $43  LOAD_ABS = 0.4 %", F + "LOAD_ABS should be 0 % when engine is not running", invalid("43")},
         {I + "PID $43  LOAD_ABS = 0.0 %", F + "LOAD_ABS should be greater than 0 % when engine is running",
          invalid("43")}},
        {"01 45", {I + "PID $45  TP_R     = 50.2 %", F + "TP_R should be less than 50 %", invalid("45")}, {}},
        {"01 46", {I + "PID $46  AAT      = 86 C", F + "AAT outside expected range (-20 to 85)", invalid("46")}, {}},
        {"01 49", {I + "PID $49  APP_D    = 40.4 %", F + "APP_D should be less than 40 %", invalid("49")}, {}},
        {"01 4E", {I + "PID $4E  CLR_TIME = 1 min", F + "CLR_TIME should be 0 min", invalid("4E")}, {}},
        {"01 51", {I + "PID $51  FUEL_TYP = $10 (BI_MIX)", "WARNING: ECU 7E8  FUEL_TYPE must be $01 to $0E or $18 to $1C"},
         {}},
        {"01 5F", {I + "PID $5F  EMIS_SUP = $11", F + "EMIS_SUP outside expected range ($0E to $10)", invalid("5F")}, {}},
        {"01 62",
         {I + "PID $62  TQ_ACT   = -1 %", F + "TQ_ACT should not be less than 0 when engine is not running",
          invalid("62")},
         {I + "PID $62  TQ_ACT   = 0 %", F + "TQ_ACT should be greater than 0 when egine is running", invalid("62")}},
        {"01 66",
         {I + "PID $66  MAF Sensor support = $04", S + "MAFA_SUP = NO", S + "MAFB_SUP = NO",
          F + "MAF Sensor support  No sensors supported", F + "MAF Sensor support  Reserved bits set", invalid("66")},
         {}},
        {"01 67",
         {I + "PID $67  ECT Sensor support = $01", S + "ECT1_SUP = YES", S + "ECT2_SUP = NO",
          I + "PID $67  ECT1     = 121 C", F + "ECT1 outside expected range (-20 to 120)", invalid("67")},
         {}},
        {"01 69",
         {I + "PID $69  EGR data support = $07", S + "EGR_A_CMD_SUP = YES", S + "EGR_A_ACT_SUP = YES",
          S + "EGR_A_ERR_SUP = YES", S + "EGR_B_CMD_SUP = NO", S + "EGR_B_ACT_SUP = NO", S + "EGR_B_ERR_SUP = NO",
          I + "PID $69  EGR_A_CMD = 0.0 %", I + "PID $69  EGR_A_ACT = 0.0 %", I + "PID $69  EGR_A_ERR = 0.8 %",
          F + "EGR_A_ERR should be 0% when EGR_A_CMD == 0% and EGR_A_ACT == 0%", invalid("69")},
         {}},
        {"01 6B",
         with(egrtSupport,
              {I + "PID $6B  EGRT11  = 201 C", F + "EGRT11 outside expected range (-20 to 200)", invalid("6B")}),
         with(egrtSupport,
              {I + "PID $6B  EGRT11  = -21 C", F + "EGRT11 outside expected range (-20 to 215)", invalid("6B")})},
        {"01 70",
         {I + "PID $70  BP data support = $24", S + "BP_A_CMD_SUP = NO", S + "BP_A_ACT_SUP = NO",
          S + "BP_A_STA_SUP = YES", S + "BP_B_CMD_SUP = NO", S + "BP_B_ACT_SUP = NO", S + "BP_B_STA_SUP = YES",
          I + "PID $70  BP control status = $13", S + "BP_A_STA = FAULT", S + "BP_B_STA = RESERVED",
          F + "BP control status  Reserved bits set", invalid("70")},
         {}},
        {"01 83",
         {I + "PID $83  NOx Sensor Data support = $11", S + "NOX11_SUP = YES", S + "NOX12_SUP = NO",
          S + "NOX21_SUP = NO", S + "NOX22_SUP = NO", S + "NOX11_DAT = YES", S + "NOX12_DAT = NO",
          S + "NOX21_DAT = NO", S + "NOX22_DAT = NO", I + "PID $83  NOX11 = 256 ppm",
          F + "NOX11 should report $FFFF when Byte A Bit 4 (NOX11_DAT) is set", invalid("83")},
         {}},
        {"01 94",
         {I + "PID $94  NOx Warning And Inducement System support = $01", S + "NOX_WARN_ACT_STA_SUP = YES",
          S + "REAG_QUAL_TIME_SUP   = NO", S + "REAG_CON_TIME_SUP    = NO", S + "REAG_DOSE_TIME_SUP   = NO",
          S + "EGR_TIME_SUP         = NO", S + "NOX_DTC_TIME_SUP     = NO",
          I + "PID $94  NOx Warning And Inducement System status = $00", S + "NOX_WARN_ACT = NO",
          S + "INDUC_L1 = $00", S + "INDUC_L2 = $00", S + "INDUC_L3 = $00",
          F + "REAG_QUAL_TIME must be 65535 if it is not supported", invalid("94")},
         {}},
        {"01 9B",
         {I + "PID $9B  Diesel Exhaust Fluid Sensor Data support = $0", S + "DEF_TYPE_SUP = NO",
          S + "DEF_CON_SUP  = NO", S + "DEF_T_SUP    = NO", S + "DEF_LVL_SUP  = NO",
          F + "Diesel Exhaust Fluid Sensor Data support  No data supported", invalid("9B")},
         {}},
        {"01 9D",
         {I + "PID $9D  ENG_FUEL_RATE = 0.02 g/s", F + "ENG_FUEL_RATE must be 0 g/s when engine is not running",
          I + "PID $9D  VEH_FUEL_RATE = 0.00 g/s", invalid("9D")},
         {I + "PID $9D  ENG_FUEL_RATE = 0.00 g/s", F + "ENG_FUEL_RATE must be greater than 0 g/s when engine is running",
          I + "PID $9D  VEH_FUEL_RATE = 0.02 g/s", invalid("9D")}},
        {"01 9F",
         with(fuelSystemSupport, {I + "PID $9F  FUELSYSA_B1 = 0.392157 %",
                                  F + "FUELSYSA_B1 must be 0 % when engine is not running", invalid("9F")}),
         with(fuelSystemSupport,
              {I + "PID $9F  FUELSYSA_B1 = 0.000000 %",
               F + "At least one of the FUELSYS banks must be greater than 0 % when engine is running", invalid("9F")})},
        {"01 B2", {I + "PID $F4B2  BAT_SOH = $0.00 %"},
         {I + "PID $F4B2  BAT_SOH = $0.00 %", F + "BAT_SOH must be greater than 0", invalid("B2")}},
        // The decoder does not know the size of PID $F4D3; its handler does.
        {"01 D3", {F + "SID $01 PID $D3  has 3 data bytes (should be 4)", invalid("D3")}, {}},
        {"01 D4",
         {I + "PID $F4D4  HVESS_ENER = 0.000000 Wh/s", F + "PID $F4D4  HVESS_ENER must be greater than 0", invalid("D4")},
         {}},
    };
    // Both passes use this one connection; only the engine state changes between them.
    Connect(TestVehicle("implausible-pids-42-dc-car.json"), OperatorAnswers(1, US_OBDII, 2022));
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "engine running" : "engine off");
        EngineState(running);
        if (HasFatalFailure()) return;
        // FAIL is one verdict for the whole step and would hold if a single rule fired; the rows
        // below show that each rule did.
        EXPECT_EQ(VerifyDiagnosticData(0), FAIL);
        for (const RequestLines &r : kRequests) {
            SCOPED_TRACE(r.request);
            Lines lines = AfterRequest(r.request);
            // This progress message says how an answer arrived, not how it was judged, so it is
            // dropped before the comparison; the copy is not const for that reason.
            std::erase(lines, "INFORMATION: Receiving segmented responses, please wait...");
            // Compares order and number of lines as well as text. With the engine running, "01 43"
            // uses its second list (0.0 %), while "01 45" has none and must give the same 50.2 %
            // lines again.
            EXPECT_EQ(lines, running && !r.running.empty() ? r.running : r.off);
        }
    }
}

}  // namespace
