// The service $01 data step against the simulated vehicles, engine off and running, on the virtual clock.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "sim/sim_control.h"
#include "tests/sid01/sid01_fixture.h"
#include "verify/sid01/diagnostic_data.h"
#include "verify/sid01/pid_handlers.h"
#include "verify/sid01/support.h"

namespace {

class DiagnosticDataFlowTest : public Sid01SimTest {
  protected:
    ~DiagnosticDataFlowTest() override { gAfterDriveCycle = 0; }
};

// Columns: the vehicle file; the operator's answers; the WARNING lines the
// required-support rules give it with the engine off and running.
struct SampleCase {
    std::string file;
    VehicleAnswers answers;
    Lines warnings;
};

// Every sample vehicle that can be connected: the data step passes in
// log-only mode (Test 10.2), engine off (Test 5.6) and engine running (Test
// 5.10). (The faulty car's protocols cannot be determined: no data step.)
TEST_F(DiagnosticDataFlowTest, TheSampleVehiclesPass) {
    // Before model year 2005 a US car may lack the ambient air temperature.
    const Lines noAmbientTemperature = {"WARNING: SID $01 PID $46 not supported (Support required for all vehicles)"};
    const std::vector<SampleCase> cases = {
        {"compliant-car.json", OperatorAnswers(2, US_OBDII, 2022), {}},
        {"iso9141-car.json", OperatorAnswers(1, US_OBDII, 2003), noAmbientTemperature},
        {"iso14230-car.json", OperatorAnswers(2, EOBD_NO_IUMPR, 2005, GASOLINE, LD, 2), {}},
        {"j1850pwm-car.json", OperatorAnswers(1, US_OBDII, 2003), noAmbientTemperature},
        {"j1850vpw-car.json", OperatorAnswers(2, US_OBDII, 2004), noAmbientTemperature},
        {"heavy-duty-diesel.json", OperatorAnswers(12, HD_EOBD, 2013, DIESEL, HD, 3), {"WARNING: SID $01 PID $43 not supported"}},
        {TestVehicle("suv-2008-recorded.json"), OperatorAnswers(1, US_OBDII, 2008), {}},
        {TestVehicle("report-dtc-car.json"), OperatorAnswers(2, US_OBDII, 2022), {}},
    };
    for (const SampleCase &c : cases) {
        SCOPED_TRACE(c.file);
        Reset();
        Connect(c.file, c.answers);
        if (HasFatalFailure()) return;

        gEngineRunning = 0;
        EXPECT_EQ(VerifyDiagnosticData(1), PASS);
        EXPECT_EQ(Failures(), Lines{}) << "log-only";

        EngineOff();
        EXPECT_EQ(VerifyDiagnosticData(0), PASS);
        EXPECT_EQ(Failures(), c.warnings) << "engine off";

        EngineRunning();
        if (HasFatalFailure()) return;
        EXPECT_EQ(VerifyDiagnosticData(0), PASS);
        EXPECT_EQ(Failures(), c.warnings) << "engine running";
    }
}

// The service-faults car is written for the faults of other services: it
// lacks PIDs and monitors a 2019 US car must have (adding the monitors would
// change what its service $06 must report), so its data step fails the
// required-support rules, and nothing else: every value it shows is plausible.
TEST_F(DiagnosticDataFlowTest, TheServiceFaultsCarShowsPlausibleValues) {
    Connect(TestVehicle("service-faults-car.json"), OperatorAnswers(2, US_OBDII, 2019));
    auto onlyRequiredSupport = [](const Lines &failures) {
        for (const std::string &line : failures)
            if (line.rfind("FAILURE: SID $01 PID $", 0) != 0 && line.rfind("WARNING: SID $01 PID $", 0) != 0 &&
                line.rfind("FAILURE: Neither SID $01", 0) != 0 && line.rfind("WARNING: Neither SID $01", 0) != 0 &&
                line.rfind("WARNING: SID $01 PID $0B, $87", 0) != 0)
                return line;
        return std::string();
    };
    EngineOff();
    EXPECT_EQ(VerifyDiagnosticData(0), FAIL);
    Lines failures = Failures();
    EXPECT_EQ(onlyRequiredSupport(failures), "");
    EXPECT_NE(std::find(failures.begin(), failures.end(),
                        "FAILURE: SID $01 PID $01 DATA_C Bit 2 not supported (Support required for all vehicles)"),
              failures.end());
    EngineRunning();
    EXPECT_EQ(VerifyDiagnosticData(0), FAIL);
    failures = Failures();
    EXPECT_EQ(onlyRequiredSupport(failures), "");
    EXPECT_NE(std::find(failures.begin(), failures.end(),
                        "FAILURE: SID $01 PID $03 not supported (Support required for gasoline vehicles)"),
              failures.end());
}

const std::string I = "INFORMATION: ECU 7E8  ";

// What the operator reads of PIDs $03 to $3F of the compliant car at idle.
TEST_F(DiagnosticDataFlowTest, TheCompliantCarAtIdleAsShown) {
    Connect("compliant-car.json", OperatorAnswers(2, US_OBDII, 2022));
    EngineRunning();
    ASSERT_EQ(VerifyDiagnosticData(0), PASS);
    const std::string fuelSystemNo[] = {
        "INFORMATION:                   OL          = NO", "INFORMATION:                   CL          = NO",
        "INFORMATION:                   OL-Drive    = NO", "INFORMATION:                   OL-Fault    = NO",
        "INFORMATION:                   CL-Fault    = NO", "INFORMATION:                   OL_B2       = NO",
        "INFORMATION:                   OL-Drive_B2 = NO", "INFORMATION:                   OL-Fault_B2 = NO"};
    Lines fuelSystem = {I + "PID $03  FUELSYSA = $02"};
    fuelSystem.insert(fuelSystem.end(), std::begin(fuelSystemNo), std::end(fuelSystemNo));
    fuelSystem[2] = "INFORMATION:                   CL          = YES";
    fuelSystem.push_back(I + "PID $03  FUELSYSB = $00");
    fuelSystem.insert(fuelSystem.end(), std::begin(fuelSystemNo), std::end(fuelSystemNo));
    EXPECT_EQ(AfterRequest("01 03"), fuelSystem);

    // Columns: the request; its lines.
    const std::vector<std::pair<std::string, Lines>> kPids = {
        {"01 04", {I + "PID $04  LOAD_PCT = 20.0 %"}},
        {"01 05", {I + "PID $05  ECT      = 90 C"}},
        {"01 06", {I + "PID $06  SHRTFT1  = 0.8 %"}},
        {"01 07", {I + "PID $07  LONGFT1  = -0.8 %"}},
        {"01 0B", {I + "PID $0B  MAP      = 30.0 kPa"}},
        {"01 0C", {I + "PID $0C  RPM      = 720 rpm"}},
        {"01 0D", {I + "PID $0D  VSS      = 0 km/h", "INFORMATION: ECU 7E9  PID $0D  VSS      = 0 km/h"}},
        {"01 0E", {I + "PID $0E  SPARKADV = 12.0 deg"}},
        {"01 0F", {I + "PID $0F  IAT      = 32 C"}},
        {"01 10", {I + "PID $10  MAF      = 3.50 g/s"}},
        {"01 11", {I + "PID $11  TP       = 14.9 %"}},
        {"01 13", {I + "PID $13  2SLOC    = $03 (2 O2 Sensors)"}},
        {"01 14", {I + "PID $14  O2S11    = 0.450 V", I + "PID $14  SHRTFT11 = 0.0 %"}},
        {"01 15", {I + "PID $15  O2S12    = 0.700 V", I + "PID $15  SHRTFT12 = 99.2 %"}},
        {"01 1C",
         {I + "PID $F41C  OBDSUP   = $01 (OBD II)", "INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $01 (OBD II)"}},
        {"01 21", {I + "PID $21  MIL_DIST = 0 km"}},
        {"01 2E", {I + "PID $2E  EVAP_PCT = 10.2 %"}},
        {"01 2F", {I + "PID $2F  FLI      = 62.0"}},
        {"01 30", {I + "PID $30  WARM_UPS = 0"}},
        {"01 31", {I + "PID $31  CLR_DIST = 0 km"}},
        {"01 33", {I + "PID $33  BARO     = 101 kPa"}},
        {"01 3C", {I + "PID $3C  CATEMP11 = 450.0 C"}},
    };
    for (const auto &[request, lines] : kPids) {
        SCOPED_TRACE(request);
        EXPECT_EQ(AfterRequest(request), lines);
    }
    // The run time counts from the start a minute and a few requests ago.
    const Lines runTime = AfterRequest("01 1F");
    ASSERT_EQ(runTime.size(), 1u);
    int seconds = 0, hours = -1, minutes = -1, rest = -1;
    ASSERT_EQ(sscanf(runTime[0].c_str(), "INFORMATION: ECU 7E8  PID $1F  RUNTM    = %d sec (%d hrs, %d mins, %d secs)",
                     &seconds, &hours, &minutes, &rest),
              4)
        << runTime[0];
    EXPECT_GE(seconds, 60);
    EXPECT_LT(seconds, 120);
    EXPECT_EQ(hours * 3600 + minutes * 60 + rest, seconds);
    const Lines findings = Findings();
    EXPECT_NE(std::find(findings.begin(), findings.end(), "INFORMATION: All required SID $01 PIDs supported!"),
              findings.end());
}

// One implausible value of each kind of rule: exactly the lines the step
// gives, engine off and running.
TEST_F(DiagnosticDataFlowTest, TheImplausibleCarFailsEachRule) {
    const std::string F = "FAILURE: ECU 7E8  ";
    auto invalid = [](const char *pid) { return std::string("FAILURE: Invalid SID $01 PID $") + pid + " Data"; };
    Connect(TestVehicle("implausible-data-car.json"), OperatorAnswers(1, US_OBDII, 2012));
    EngineOff();
    EXPECT_EQ(VerifyDiagnosticData(0), FAIL);
    EXPECT_EQ(Failures(), (Lines{
                              F + "DTCFRZF Not 0 (Freeze frames should not be available)", invalid("02"),
                              F + "FUELSYSA Bit 1 and FUELSYSB Bit 1 must both be 0 (not Closed Loop)", invalid("03"),
                              F + "LOAD_PCT > 0 % (There should be no load with the engine OFF)", invalid("04"),
                              F + "ECT outside expected range (-20 to 120)", invalid("05"),
                              F + "RPM should be 0 with engine Off", invalid("0C"),
                              F + "MAF should be less than 5 g/s with the engine OFF", invalid("10"),
                              F + "TP should be 50 % or less when not driving", invalid("11"),
                              F + "O2S < 2 (At least 2 O2 sensors required for spark ignition enges)", invalid("13"),
                              F + "RUNTM should be zero if engine is OFF", invalid("1F"),
                              F + "MIL_DIST should not be greater than 0 after clearing DTCs", invalid("21"),
                              F + "EGR_PCT should be less than 10 %", invalid("2C"),
                              "WARNING: ECU 7E8  FLI outside expected range (1 to 100)",
                              F + "WARM_UPS should be less than or equal to 0", invalid("30"),
                              F + "CLR_DIST should be 0 km after clearing DTCs", invalid("31"),
                              F + "BARO outside expected range (71 to 110)", invalid("33"),
                          }));

    EngineRunning();
    EXPECT_EQ(VerifyDiagnosticData(0), FAIL);
    EXPECT_EQ(Failures(), (Lines{
                              F + "DTCFRZF Not 0 (Freeze frames should not be available)", invalid("02"),
                              F + "LOAD_PCT should be 60 % or less (but not 0) with engine running", invalid("04"),
                              F + "ECT outside expected range (-20 to 120)", invalid("05"),
                              F + "FRP must be greater than 0", invalid("0A"),
                              F + "MAP should be greater than 0", invalid("0B"),
                              F + "RPM outside expected range (300 - 2000)", invalid("0C"),
                              F + "VSS > 0 km/h (There should be no vehicle speed when not moving)", invalid("0D"),
                              F + "MAF should not be zero with the engine running", invalid("10"),
                              F + "TP should be 50 % or less when not driving", invalid("11"),
                              F + "O2S < 2 (At least 2 O2 sensors required for spark ignition enges)", invalid("13"),
                              F + "RUNTM should not be zero if engine is running", invalid("1F"),
                              F + "MIL_DIST should not be greater than 0 after clearing DTCs", invalid("21"),
                              F + "FRP should be greater than 0", invalid("22"),
                              F + "FRP should be greater than 0", invalid("23"),
                              F + "EGR_PCT should be less than 10 %", invalid("2C"),
                              "WARNING: ECU 7E8  FLI outside expected range (1 to 100)",
                              F + "WARM_UPS should be less than or equal to 1", invalid("30"),
                              F + "CLR_DIST should be 0 km after clearing DTCs", invalid("31"),
                              F + "BARO outside expected range (71 to 110)", invalid("33"),
                          }));
    // The rejected values still count as answered.
    const Lines findings = Findings();
    EXPECT_NE(std::find(findings.begin(), findings.end(), "INFORMATION: All required SID $01 PIDs supported!"),
              findings.end());
}

// In log-only mode (Test 10.2) only the rules that apply in every mode
// judge, and no support, group or link check follows the PIDs.
TEST_F(DiagnosticDataFlowTest, LogOnlyJudgesOnlyWhatAppliesInEveryMode) {
    Connect(TestVehicle("implausible-data-car.json"), OperatorAnswers(1, US_OBDII, 2012));
    gEngineRunning = 0;
    EXPECT_EQ(VerifyDiagnosticData(1), FAIL);
    EXPECT_EQ(Failures(), (Lines{"FAILURE: ECU 7E8  ECT outside expected range (-20 to 120)",
                                 "FAILURE: Invalid SID $01 PID $05 Data",
                                 "FAILURE: ECU 7E8  TP should be 50 % or less when not driving",
                                 "FAILURE: Invalid SID $01 PID $11 Data",
                                 "FAILURE: ECU 7E8  O2S < 2 (At least 2 O2 sensors required for spark ignition enges)",
                                 "FAILURE: Invalid SID $01 PID $13 Data",
                                 "FAILURE: ECU 7E8  EGR_PCT should be less than 10 %",
                                 "FAILURE: Invalid SID $01 PID $2C Data",
                                 "WARNING: ECU 7E8  FLI outside expected range (1 to 100)",
                                 "FAILURE: ECU 7E8  BARO outside expected range (71 to 110)",
                                 "FAILURE: Invalid SID $01 PID $33 Data"}));
    const Lines requests = Requests();
    EXPECT_EQ(requests.back(), "01 46");  // the last PID: no group request, no link check after it
}

// After the drive cycle (Test 10.13) the fuel trims, the spark advance and
// the distances and times since the clear are judged against the drive.
TEST_F(DiagnosticDataFlowTest, AfterTheDriveCycle) {
    Connect("{\"protocol\": \"500K ISO15765 11 Bit\", \"ignition\": \"spark\", \"ecus\": [" +
                Sid01Ecu("7E8",
                         "\"01\": \"auto\", \"06\": {\"off\": \"80\", \"running\": \"3F\"}, "
                         "\"07\": {\"off\": \"80\", \"running\": \"C0\"}, \"0E\": {\"off\": 0, \"running\": 56}, "
                         "\"13\": \"03\", \"1F\": {\"off\": 0, \"running\": 1200}, \"30\": 5, \"31\": 49, \"33\": 99",
                         "\"monitors\": {\"CCM\": \"complete\"}") +
                "]}",
            OperatorAnswers(1, EOBD_NO_IUMPR, 2012));
    SimSetEngineRunning(true);
    clock_.AdvanceMs(1200000);  // twenty minutes of driving
    gEngineRunning = 1;
    gAfterDriveCycle = 1;
    ASSERT_EQ(DetermineProtocol(), PASS);
    MarkLog();
    EXPECT_EQ(VerifyDiagnosticData(0), FAIL);
    EXPECT_EQ(AfterRequest("01 06"), (Lines{I + "PID $06  SHRTFT1  = -50.8 %",
                                            "FAILURE: ECU 7E8  SHRTFT1 outside expected range (-50 to 50)",
                                            "FAILURE: Invalid SID $01 PID $06 Data"}));
    EXPECT_EQ(AfterRequest("01 07"), (Lines{I + "PID $07  LONGFT1  = 50.0 %"}));
    EXPECT_EQ(AfterRequest("01 0E"), (Lines{I + "PID $0E  SPARKADV = 56.0 deg",
                                            "FAILURE: ECU 7E8  SPARKADV outside expected range (-35 to 55)",
                                            "FAILURE: Invalid SID $01 PID $0E Data"}));
    EXPECT_EQ(AfterRequest("01 1F"), (Lines{I + "PID $1F  RUNTM    = 1200 sec (0 hrs, 20 mins, 0 secs)"}));
    // The twenty minutes from a cold start were a warm-up cycle: 5 + 1.
    EXPECT_EQ(AfterRequest("01 30"), (Lines{I + "PID $30  WARM_UPS = 6",
                                            "FAILURE: ECU 7E8  WARM_UPS should be less than or equal to 4",
                                            "FAILURE: Invalid SID $01 PID $30 Data"}));
    EXPECT_EQ(AfterRequest("01 31"), (Lines{I + "PID $31  CLR_DIST = 49 km"}));
}

// What the ECUs answer wrongly: each gives the engine's or the step's
// FAILURE lines, and the rest of the PIDs are read as usual. Columns: what
// the row shows; the vehicle's protocol and its ECUs (override of 01 0C each,
// "" for none); the lines after the request 01 0C.
struct BadAnswerCase {
    const char *name;
    const char *protocol;
    std::vector<std::pair<std::string, std::string>> ecus;  // identifier, override of 01 0C
    Lines lines;
};

TEST_F(DiagnosticDataFlowTest, BadAnswersAreFailuresAndNeverRead) {
    const std::vector<BadAnswerCase> cases = {
        {"a negative answer", "500K ISO15765 11 Bit", {{"7E8", "{\"request\": \"01 0C\", \"nrc\": \"12\"}"}},
         {"INFORMATION: ECU 7E8  Received negative response code",
          "INFORMATION: ECU 7E8  SID $01 supported. Unsupported PID request.",
          "FAILURE: ECU 7E8  SID $01 NAK response error!", "FAILURE: SID $01 PID $0C request"}},
        {"no answer beside a good one", "500K ISO15765 11 Bit", {{"7E8", ""}, {"7E9", Answers("01 0C", "")}},
         {I + "PID $0C  RPM      = 0 rpm", "FAILURE: ECU 7E9  PID $0C supported but no data",
          "FAILURE: Invalid SID $01 PID $0C Data"}},
        {"too short", "500K ISO15765 11 Bit", {{"7E8", Answers("01 0C", "41 0C 0B")}},
         {"FAILURE: ECU 7E8  SID $01 PID $0C  has 1 data bytes (should be 2)", "FAILURE: Cannot save SID response data",
          "FAILURE: SID $01 PID $0C request"}},
        {"an extra byte", "500K ISO15765 11 Bit", {{"7E8", Answers("01 0C", "41 0C 00 00 00")}},
         {"FAILURE: ECU 7E8  SID $01 PID $0C  has 3 data bytes (should be 2)", "FAILURE: Cannot save SID response data",
          "FAILURE: SID $01 PID $0C request"}},
        {"a PID that was not asked", "500K ISO15765 11 Bit", {{"7E8", Answers("01 0C", "41 0D 00")}},
         {"FAILURE: ECU 7E8  Invalid PID response to request", "FAILURE: SID $01 PID $0C request"}},
        {"no answer on CAN", "500K ISO15765 11 Bit", {{"7E8", Answers("01 0C", "")}},
         {"WARNING: No response to OBD request", "FAILURE: SID $01 PID $0C request"}},
        // Off CAN a failed request is not reported itself: what did arrive is judged.
        {"no answer on the K-line", "ISO9141", {{"10", Answers("01 0C", "")}},
         {"WARNING: No response to OBD request", "FAILURE: No SID $01 PID $0C data"}},
        {"one ECU too short on the K-line", "ISO9141", {{"10", ""}, {"1A", Answers("01 0C", "41 0C 0B")}},
         {"FAILURE: ECU 1A  SID $01 PID $0C  has 1 data bytes (should be 2)", "FAILURE: Cannot save SID response data",
          "INFORMATION: ECU 10  PID $0C  RPM      = 0 rpm", "FAILURE: ECU 1A  PID $0C supported but no data",
          "FAILURE: Invalid SID $01 PID $0C Data"}},
    };
    for (const BadAnswerCase &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        const bool kLine = std::string(c.protocol) == "ISO9141";
        std::string ecus;
        for (const auto &[id, override] : c.ecus) {
            std::string more = "\"monitors\": {\"CCM\": \"complete\"}";
            if (kLine) more += ", \"key_bytes\": \"08 08\"";
            if (!override.empty()) more += ", \"overrides\": [" + override + "]";
            ecus += std::string(ecus.empty() ? "" : ", ") + Sid01Ecu(id, "\"01\": \"auto\", \"0C\": 0, \"0D\": 0", more);
        }
        Connect(std::string("{\"protocol\": \"") + c.protocol + "\", \"ecus\": [" + ecus + "]}",
                OperatorAnswers(static_cast<int>(c.ecus.size()), EOBD_NO_IUMPR, kLine ? 2003 : 2012));
        if (HasFatalFailure()) return;
        EXPECT_EQ(VerifyDiagnosticData(0), FAIL);
        EXPECT_EQ(AfterRequest("01 0C"), c.lines);
        // The PID after it is read and judged as usual.
        EXPECT_EQ(AfterRequest("01 0D").front(), std::string("INFORMATION: ECU ") + c.ecus[0].first +
                                                     "  PID $0D  VSS      = 0 km/h");
    }
}

// A failed O2 sensor layout determination leaves the layout undetermined
// for the rest of the run; the O2 sensor PIDs are then read, and the second
// banks not shown, instead of failing every later data step.
TEST_F(DiagnosticDataFlowTest, AfterAnUndeterminedO2SensorLayout) {
    Connect("{\"protocol\": \"500K ISO15765 11 Bit\", \"ecus\": [" +
                Sid01Ecu("7E8", "\"01\": \"auto\", \"06\": \"80 7F\", \"13\": \"03\"",
                         "\"monitors\": {\"CCM\": \"complete\"}") +
                ", " +
                Sid01Ecu("7E9", "\"01\": \"auto\", \"1D\": \"30\"", "\"monitors\": {\"CCM\": \"complete\"}") + "]}",
            OperatorAnswers(2, EOBD_NO_IUMPR, 2012, DIESEL));
    console_.Answer("Y");
    EXPECT_EQ(VerifyDiagnosticData(1), FAIL);
    const Lines findings = Findings();
    EXPECT_NE(std::find(findings.begin(), findings.end(), "FAILURE: Both PID $13 and $1D are supported"),
              findings.end());
    EXPECT_NE(std::find(findings.begin(), findings.end(), "FAILURE: Problems determining the size of variable PIDs."),
              findings.end());
    EXPECT_EQ(gO2SensorLayout, O2_LAYOUT_UNDETERMINED);
    EXPECT_EQ(AfterRequest("01 06"), (Lines{I + "PID $06  SHRTFT1  = 0.0 %"}));

    // The next data step asks nothing about the layout again, and passes.
    MarkLog();
    EXPECT_EQ(VerifyDiagnosticData(1), PASS);
    EXPECT_EQ(Failures(), Lines{});
    EXPECT_EQ(AfterRequest("01 06"), (Lines{I + "PID $06  SHRTFT1  = 0.0 %"}));
}

// A problem before the PIDs asks the operator, who may stop the step there.
TEST_F(DiagnosticDataFlowTest, TheOperatorStopsAfterAPreparationProblem) {
    // The ECU answers the support PID after the last one it announces.
    const std::string vehicle = "{\"protocol\": \"500K ISO15765 11 Bit\", \"ecus\": [" +
                                Sid01Ecu("7E8", "\"01\": \"auto\", \"0C\": 0", "\"monitors\": {\"CCM\": \"complete\"}, " +
                                                     std::string("\"overrides\": [") +
                                                     Answers("01 20", "41 20 00 00 00 00") + "]") +
                                "]}";
    Connect(vehicle, OperatorAnswers(1, EOBD_NO_IUMPR, 2012, DIESEL));
    console_.Answer("N");
    EXPECT_EQ(VerifyDiagnosticData(0), FAIL);
    EXPECT_EQ(Failures(), (Lines{"WARNING: ECU 7E8  Unsupported SID $01 PID $20 detected",
                                 "FAILURE: ECU 7E8  Unexpected response to unsupported SID $01 PID $20!",
                                 "FAILURE: Problems verifying PID supported data."}));
    EXPECT_EQ(Requests(), (Lines{"01 00", "01 20"}));

    // Going on, every PID is read.
    Reset();
    Connect(vehicle, OperatorAnswers(1, EOBD_NO_IUMPR, 2012, DIESEL));
    console_.Answer("Y");
    EXPECT_EQ(VerifyDiagnosticData(1), FAIL);
    EXPECT_EQ(AfterRequest("01 0C"), (Lines{I + "PID $0C  RPM      = 0 rpm"}));
}

// The maxima of PIDs $4F and $50 scale the PIDs they belong to.
TEST_F(DiagnosticDataFlowTest, ScalingFromPids4FAnd50) {
    Connect("{\"protocol\": \"500K ISO15765 11 Bit\", \"ecus\": [" +
                Sid01Ecu("7E8",
                         "\"01\": \"auto\", \"0B\": 101, \"10\": \"01 5E\", \"13\": \"03\", "
                         "\"24\": \"80 00 40 00\", \"4F\": \"02 08 00 19\", \"50\": \"0A 00 00 00\"",
                         "\"monitors\": {\"CCM\": \"complete\"}") +
                ", " + Sid01Ecu("7E9", "\"01\": \"auto\", \"0B\": 101", "\"monitors\": {\"CCM\": \"complete\"}") + "]}",
            OperatorAnswers(2, EOBD_NO_IUMPR, 2012));
    gEngineRunning = 0;
    VerifyDiagnosticData(1);
    // ECU 7E9 announces no PID $4F: standard scaling.
    EXPECT_EQ(AfterRequest("01 0B"),
              (Lines{I + "PID $0B  MAP      = 99.0 kPa", "INFORMATION: ECU 7E9  PID $0B  MAP      = 101.0 kPa"}));
    EXPECT_EQ(AfterRequest("01 10"), (Lines{I + "PID $10  MAF      = 0.53 g/s"}));
    EXPECT_EQ(AfterRequest("01 24"), (Lines{I + "PID $24  EQ_RAT11 = 1.000 %", I + "PID $24  O2S11    = 2.000 V"}));
    const Lines requests = Requests();
    ASSERT_GE(requests.size(), 4u);
    EXPECT_EQ(std::find(requests.begin(), requests.end(), "01 4F") < std::find(requests.begin(), requests.end(), "01 0B"),
              true);  // the scaling is read before the PID pass
}

}  // namespace
