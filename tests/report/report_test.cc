// report_test.cc - the vehicle report, menu choice 3: the whole program in-process on the simulated vehicle
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "log/log.h"
#include "tests/report/report_cases.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/kavel_run.h"
#include "sim/sim_control.h"
#include "tests/support/sim_binding.h"
#include "tests/support/sim_kavel_test.h"
#include "tests/support/sim_library.h"
#include "tests/support/vehicle_json.h"
#include "results/beside.h"
#include "tests/support/system.h"

namespace {

void WriteText(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// A fresh program run: the simulator behind kavel's own device loading, the
// engine's state as at program start, a vehicle loaded.
class ReportTest : public SimKavelTest {
  protected:
    void Answer(const Dialogue &dialogue) {
        for (const DialogueStep &step : dialogue) kavel.console.Answer(step.answer);
    }
    Lines Report() { return kavel.Lines("Vehicle Report.log"); }
    // A program run of its own (the fixture's is not used): the vehicle (a
    // file of sim/vehicles, or its JSON text when it starts with '{'), the
    // operator's `dialogue` up to E at the menu. The report's lines.
    Lines FreshReport(const std::string &vehicle, const Dialogue &dialogue, std::string *screen) {
        ResetEngineGlobals();
        SimReset();  // the device of the run before: kavel leaves it open when it exits at the menu
        KavelRun run;
        SimLibrary::AddDevice(run.home);
        if (vehicle.rfind('{', 0) == 0)
            VehicleText(vehicle);
        else
            Vehicle(vehicle);
        for (const DialogueStep &step : dialogue) run.console.Answer(step.answer);
        EXPECT_EQ(run.Run(), 0) << run.console.Screen();
        EXPECT_EQ(run.console.AnswersLeft(), 0u);
        *screen = run.console.Screen();
        return run.Lines("Vehicle Report.log");
    }
    size_t Shown(const std::string &text) {
        size_t n = 0;
        const std::string &s = kavel.console.Screen();
        for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) n++;
        return n;
    }
};

constexpr const char *MENU = "(Q02) Select the sections of test to be run from following list:";

// The whole report of the compliant car, line for line (the message trace aside).
TEST_F(ReportTest, TheReportOfACompliantCar) {
    Vehicle("compliant-car.json");
    Answer(ReportRun({.year = 2022, .ecus = 2}));
    EXPECT_EQ(kavel.Run(), 0);
    EXPECT_EQ(kavel.Files(), WithResults({"Vehicle Report.log"}));  // the temporary log went at the exit
    Lines lines = WithoutTrace(Report());
    ASSERT_GT(lines.size(), 9u);
    lines[8] = "<os>";
    const Lines head = {
        "INFORMATION: Sat Dec 19 04:37:39 2026",
        "",
        "INFORMATION: **** LOG FILENAME Vehicle Report.log ****",
        "INFORMATION: **** Norvik Kavel-3 Build Revision 17.07.00  (Build Date: Jun 20 2025) ****",
        "",
        "INFORMATION: **** NOTE: Timestamp on left is from the PC ****",
        "INFORMATION: **** NOTE: Timestamp with messages is from the J2534 interface ****",
        "",
        "<os>",
        "INFORMATION: **** Pass-thru device: kavel SIMULATED VEHICLE (in-process) ****",
        std::string("INFORMATION: **** Library: ") + SIM_LIBRARY_PATH + "  LONG_SIZE 4 ****",
        "INFORMATION: **** Versions: Firmware kavel-sim 1.0 SIMULATED VEHICLE, DLL kavel-sim 1.0 simulation library, "
        "API 04.04 (simulated device) ****",
        "INFORMATION: Searching for pass-thru devices in " + kavel.home.DeviceFolder(),
        "INFORMATION: Device = kavel SIMULATED VEHICLE (in-process)",
        "INFORMATION: ProtocolsSupported = CAN,ISO9141,ISO14230,ISO15765,J1850VPW,J1850PWM,",
        std::string("INFORMATION: Loading ") + SIM_LIBRARY_PATH + " library",
        "",
        "",
    };
    const Lines steps = {
        "TEST: **** Test 0.1 Vehicle Report: Determine Protocol ****",
        "INFORMATION: Firmware Version: kavel-sim 1.0 SIMULATED VEHICLE",
        "INFORMATION: DLL Version: kavel-sim 1.0 simulation library",
        "INFORMATION: API Version: 04.04 (simulated device)",
        "INFORMATION: Battery = 12.600V",
        "INFORMATION: Checking for OBD on J1850PWM protocol",
        "INFORMATION: Checking for OBD on J1850VPW protocol",
        "INFORMATION: Checking for OBD on ISO9141 protocol",
        "INFORMATION: Checking for OBD on ISO14230 Fast Init protocol",
        "INFORMATION: Checking for OBD on ISO14230 protocol",
        "INFORMATION: Checking for OBD on 500K ISO15765 11 Bit protocol",
        "INFORMATION: 2 OBD ECU(s) found",
        "INFORMATION: OBD on 500K ISO15765 11 Bit protocol detected",
        "INFORMATION: Checking for OBD on 500K ISO15765 29 Bit protocol",
        "",
        "",
        "TEST: **** Test 0.2 Vehicle Report: Read VIN ****",
        "INFORMATION: ECU 7E8 Responded to INF $2 (VIN) request.",
        "INFORMATION: ECU 7E8  INF $02  VIN = 1KAVLSM25NC000042",
        "",
        "",
        "TEST: **** Test 0.3 Vehicle Report: Read CALIDs ****",
        "INFORMATION: ECU 7E8  INF $04  CALID   = KAVELECM22000001",
        "INFORMATION: ECU 7E9  INF $04  CALID   = KAVELTCM22000001",
        "",
        "",
        "TEST: **** Test 0.4 Vehicle Report: Read CVNs  ****",
        "INFORMATION: ECU 7E8  INF $06  CVN   = $1A $2B $3C $4D",
        "INFORMATION: ECU 7E9  INF $06  CVN   = $5E $6F $70 $81",
        "",
        "",
        "TEST: **** Test 0.5 Vehicle Report: Read Pending DTCs ****",
        "",
        "PROMPT: Pending DTCs have been cleared",
        " (Press Enter to continue):  ",
        "",
        "INFORMATION: Verify Link Active",
        "INFORMATION: ECU 7E8  Link Active on OBD 500K ISO15765 11 Bit protocol",
        "INFORMATION: ECU 7E9  Link Active on OBD 500K ISO15765 11 Bit protocol",
        "INFORMATION: Link Active",
        "",
        "",
        "TEST: **** Test 0.6 Vehicle Report: Read Stored DTCs ****",
        "INFORMATION: Verify Link Active",
        "INFORMATION: ECU 7E8  Link Active on OBD 500K ISO15765 11 Bit protocol",
        "INFORMATION: ECU 7E9  Link Active on OBD 500K ISO15765 11 Bit protocol",
        "INFORMATION: Link Active",
        "",
        "",
        "TEST: **** Test 0.7 Vehicle Report: Read Permanent DTCs ****",
        "",
        "",
        "TEST: **** Test 0.8 Vehicle Report: Read SID $01  PID $1C ****",
        "INFORMATION: SID $01 PID $1C = 1",
        "INFORMATION: ECU 7E8  PID $F41C  OBDSUP   = $01 (OBD II)",
        "INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $01 (OBD II)",
        "",
        "PROMPT: Turn key OFF.",
        " (Press Enter to continue):  ",
        "",
        "",
        "",
        "**** END OF VECHICLE REPORT ****",
    };
    EXPECT_EQ(lines, JoinLines({head, ReportAnswerLines(2022, 2), steps}));
    // The menu comes back after the report, and the operator leaves there.
    const std::string &screen = kavel.console.Screen();
    const size_t end = screen.find("**** END OF VECHICLE REPORT ****");
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE(screen.find(MENU, end), std::string::npos);
    EXPECT_EQ(kavel.console.AnswersLeft(), 0u);
}

// The report of a K-line car from the questions on, line for line. The
// waits of the determination show on the screen only: the bus rest after
// each K-line check and each five-baud initialisation.
TEST_F(ReportTest, TheReportOfAKLineCar) {
    Vehicle("iso9141-car.json");
    Answer(ReportRun({.year = 2003, .ecus = 1}));
    EXPECT_EQ(kavel.Run(), 0);
    const Lines lines = WithoutTrace(Report());
    const auto q13 = std::find(lines.begin(), lines.end(), Iso9141ReportBody()[0]);
    EXPECT_EQ(Lines(q13, lines.end()), Iso9141ReportBody());
    const std::string &screen = kavel.console.Screen();
    for (const char *protocol : {"ISO9141", "ISO14230 Fast Init", "ISO14230"})
        EXPECT_NE(screen.find(KLineRestOnScreen(protocol)), std::string::npos) << protocol;
    for (const char *protocol : {"ISO9141", "ISO14230"})
        EXPECT_NE(screen.find(FiveBaudInitOnScreen(protocol)), std::string::npos) << protocol;
    EXPECT_EQ(kavel.File("Vehicle Report.log").find("Time Remaining"), std::string::npos);
}

TEST_F(ReportTest, EverySampleVehicle) {
    for (const SampleReport &c : kSampleReports) {
        SCOPED_TRACE(c.file);
        std::string screen;
        const Lines lines = FreshReport(c.file, ReportRun(c.answers, c.batteryQuestion), &screen);
        EXPECT_EQ(MissingInOrder(lines, ReportFrame(c.answers.engineYear ? c.answers.engineYear : c.answers.year,
                                                    c.answers.ecus)),
                  "");
        EXPECT_EQ(MissingInOrder(lines, c.lines), "");
    }
}

// The second report's lines are all "Vehicle Report.log" holds; the first,
// completed, is kept whole under its date. The operator's ECU counts of the
// first pass are kept.
TEST_F(ReportTest, ASecondReportReplacesTheFirst) {
    Vehicle("compliant-car.json");
    Dialogue first = ReportQuestions({.year = 2022, .ecus = 2});
    Dialogue second = ReportQuestions({.year = 2021, .ecus = 2, .askEcus = false});
    Answer(first);
    Answer(ReportPrompts(false));
    Answer(second);
    Answer(ReportPrompts(false));
    kavel.console.Answer("E");
    EXPECT_EQ(kavel.Run(), 0);
    EXPECT_EQ(kavel.console.AnswersLeft(), 0u);
    EXPECT_EQ(Shown(MENU), 3u);
    EXPECT_EQ(Shown("(Q06)"), 1u);
    const Lines lines = Report();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "INFORMATION: **** LOG FILENAME Vehicle Report.log ****"), 1);
    EXPECT_EQ(MissingInOrder(lines, ReportFrame(2021, 2)), "");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "INFORMATION: Model Year of this vehicle? 2022"), 0);
    // The temporary log started over after the first report: it holds only the second pass.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "INFORMATION: Tester Present Messages Enabled"), 1);
    EXPECT_EQ(MissingInOrder(lines, {"INFORMATION: ECU 7E8  INF $02  VIN = 1KAVLSM25NC000042",
                                     "FAILURE: ECU 7E8  VIN year character (N) does not match user entry (2021)"}),
              "");
    // The first report, as it was; the second says where it went.
    constexpr const char *KEPT = "Vehicle Report 2026-12-19 04-37-39.log";
    EXPECT_EQ(kavel.Files(), WithResults({KEPT, "Vehicle Report.log"}));  // the first one's results went with it
    EXPECT_NE(kavel.File("Vehicle Report 2026-12-19 04-37-39.json"), "");
    EXPECT_NE(kavel.File("Vehicle Report 2026-12-19 04-37-39.json"), kavel.File("Vehicle Report.json"));
    const Lines kept = kavel.Lines(KEPT);
    EXPECT_EQ(MissingInOrder(kept, ReportFrame(2022, 2)), "");
    EXPECT_EQ(std::count(kept.begin(), kept.end(), "INFORMATION: Model Year of this vehicle? 2021"), 0);
    // Said after the questions, before the report began: in the copied temporary log.
    EXPECT_EQ(MissingInOrder(lines, {"INFORMATION: **** LOG FILENAME Vehicle Report.log ****",
                                     "INFORMATION: Tester Present Messages Enabled",
                                     std::string("INFORMATION: Earlier vehicle report kept as ") + KEPT,
                                     "INFORMATION: What type of compliance test is to be performed?  US OBD II",
                                     "PROMPT: Turn key ON with engine OFF. Do not crank engine."}),
              "");
    EXPECT_NE(kavel.console.Screen().find(std::string("INFORMATION: Earlier vehicle report kept as ") + KEPT + "\n"),
              std::string::npos);
}

// A third report in the same second: the name with its date is taken, and
// the next free one is used; no file is ever replaced.
TEST_F(ReportTest, EveryCompletedReportIsKept) {
    Vehicle("compliant-car.json");
    Answer(ReportQuestions({.year = 2022, .ecus = 2}));
    Answer(ReportPrompts(false));
    Answer(ReportQuestions({.year = 2021, .ecus = 2, .askEcus = false}));
    Answer(ReportPrompts(false));
    Answer(ReportQuestions({.year = 2020, .ecus = 2, .askEcus = false}));
    Answer(ReportPrompts(false));
    kavel.console.Answer("E");
    EXPECT_EQ(kavel.Run(), 0);
    EXPECT_EQ(kavel.Files(), WithResults({"Vehicle Report 2026-12-19 04-37-39 (2).log",
                                          "Vehicle Report 2026-12-19 04-37-39.log", "Vehicle Report.log"}));
    const struct {
        const char *file;
        int year;
    } kReports[] = {{"Vehicle Report 2026-12-19 04-37-39.log", 2022},
                    {"Vehicle Report 2026-12-19 04-37-39 (2).log", 2021},
                    {"Vehicle Report.log", 2020}};
    for (const auto &r : kReports) {
        SCOPED_TRACE(r.file);
        EXPECT_EQ(MissingInOrder(kavel.Lines(r.file), ReportFrame(r.year, 2)), "");
    }
}

// What is under the report's names before the program starts. Columns: what
// the case shows; the text of "Vehicle Report.log" beforehand; another file
// that is there (name and text; null: none); the logs afterwards; the name
// the earlier report is kept under ("" when it is replaced). The earlier
// report's results file ("Vehicle Report.json") is there too, and goes with
// it when it is kept.
struct EarlierCase {
    const char *name;
    const char *earlier;
    const char *otherName;
    const char *otherText;
    Lines logs;
    const char *kept;
};
constexpr const char *kEarlierResults = "{\"earlier\": true}\n";
constexpr const char *kEarlierEnd = "\n\n**** END OF VECHICLE REPORT ****\n";
const EarlierCase kEarlierCases[] = {
    {"a completed report of another day",
     "+000000ms INFORMATION: Mon Jan  5 08:09:10 2026\n\n+000000ms TEST: **** Test 0.8 ****\n\n\n**** END OF VECHICLE "
     "REPORT ****\n",
     nullptr, nullptr, {"Vehicle Report 2026-01-05 08-09-10.log", "Vehicle Report.log"},
     "Vehicle Report 2026-01-05 08-09-10.log"},
    {"its dated name is someone else's file",
     "+000000ms INFORMATION: Mon Jan  5 08:09:10 2026\n\n\n**** END OF VECHICLE REPORT ****\n",
     "Vehicle Report 2026-01-05 08-09-10.log", "not a report\n",
     {"Vehicle Report 2026-01-05 08-09-10 (2).log", "Vehicle Report 2026-01-05 08-09-10.log", "Vehicle Report.log"},
     "Vehicle Report 2026-01-05 08-09-10 (2).log"},
    {"a completed report without its header's date", kEarlierEnd, nullptr, nullptr,
     {"Vehicle Report earlier.log", "Vehicle Report.log"}, "Vehicle Report earlier.log"},
    {"a report that did not reach its end",
     "+000000ms INFORMATION: Mon Jan  5 08:09:10 2026\n\n+000000ms FAILURE: Protocol determination unsuccessful.\n",
     nullptr, nullptr, {"Vehicle Report.log"}, ""},
    {"the end line only as part of another line",
     "+000000ms INFORMATION: Mon Jan  5 08:09:10 2026\n+000000ms INFORMATION: **** END OF VECHICLE REPORT ****\n",
     nullptr, nullptr, {"Vehicle Report.log"}, ""},
};

TEST_F(ReportTest, AnEarlierReportOfTheFolder) {
    for (const EarlierCase &c : kEarlierCases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<KavelRun> run = FreshRun("compliant-car.json");
        WriteText(run->Folder() + "/Vehicle Report.log", c.earlier);
        WriteText(run->Folder() + "/Vehicle Report.json", kEarlierResults);
        if (c.otherName) WriteText(run->Folder() + "/" + c.otherName, c.otherText);
        for (const DialogueStep &step : ReportRun({.year = 2022, .ecus = 2})) run->console.Answer(step.answer);
        EXPECT_EQ(run->Run(), 0);
        EXPECT_EQ(WithoutResults(run->Files()), c.logs);
        if (c.kept[0]) {
            EXPECT_EQ(run->File(c.kept), c.earlier);
            const std::string keptResults = std::string(c.kept).replace(strlen(c.kept) - 4, 4, ".json");
            EXPECT_EQ(run->File(keptResults), kEarlierResults);
        }
        EXPECT_NE(run->File("Vehicle Report.json"), kEarlierResults);  // the new report's own
        if (c.otherName) {
            EXPECT_EQ(run->File(c.otherName), c.otherText);
        }
        const Lines report = run->Lines("Vehicle Report.log");
        EXPECT_EQ(MissingInOrder(report, ReportFrame(2022, 2)), "");
        EXPECT_EQ(std::count(report.begin(), report.end(), std::string("INFORMATION: Earlier vehicle report kept as ") + c.kept),
                  c.kept[0] ? 1 : 0);
    }
}

// What faulty vehicles give in the report. Columns: what the case shows;
// the vehicle (JSON text); the operator's answers; lines the report must
// hold, in order; lines it must not hold.
struct FaultCase {
    const char *name;
    std::string vehicle;
    ReportAnswers answers;
    Lines present;
    Lines absent;
};

constexpr const char *CAN11 = "500K ISO15765 11 Bit";

std::string CanEcu(const std::string &id, const std::string &more) {
    return EcuJson(id, "", "\"pids\": {\"1C\": \"01\"}, " + more);
}

const std::string kCalid = "\"calids\": [\"KAVELECM22000001\"]";

const FaultCase kFaultCases[] = {
    {"an invalid VIN character",
     VehicleJson(CAN11, {CanEcu("7E8", "\"vin\": \"1KAVLSM25NC00004I\", " + kCalid)}),
     {.year = 2022, .ecus = 1},
     {"INFORMATION: ECU 7E8  INF $02  VIN = 1KAVLSM25NC00004I", "FAILURE: ECU 7E8  Invalid VIN information"},
     {}},
    {"the year character against US OBD II",
     VehicleJson(CAN11, {CanEcu("7E8", "\"vin\": \"1KAVLSM25NC000042\", " + kCalid)}),
     {.year = 2020, .ecus = 1},
     {"FAILURE: ECU 7E8  VIN year character (N) does not match user entry (2020)"},
     {}},
    {"the year character against European OBD",
     VehicleJson(CAN11, {CanEcu("7E8", "\"vin\": \"1KAVLSM25NC000042\", " + kCalid)}),
     {.year = 2020, .ecus = 1, .compliance = 3, .iso15765 = 2},
     {"INFORMATION: ECU 7E8  INF $02  VIN = 1KAVLSM25NC000042"},
     {"FAILURE: ECU 7E8  VIN year character (N) does not match user entry (2020)"}},
    {"two ECUs answer INF $02",
     VehicleJson(CAN11, {CanEcu("7E8", "\"vin\": \"1KAVLSM25NC000042\", " + kCalid),
                         CanEcu("7E9", "\"vin\": \"1KAVLSM25NC000042\", " + kCalid)}),
     {.year = 2022, .ecus = 2},
     {"INFORMATION: ECU 7E8 Responded to INF $2 (VIN) request.", "INFORMATION: ECU 7E9 Responded to INF $2 (VIN) request.",
      "FAILURE: 2 ECUs responded to INF $2 (VIN).  Only 1 is allowed."},
     {}},
    // The expectation flags are clear: no code may be there.
    {"a stored, a pending and a permanent DTC",
     VehicleJson(CAN11, {CanEcu("7E8", "\"vin\": \"1KAVLSM25NC000042\", " + kCalid +
                                           ", \"dtcs\": {\"stored\": [\"P0420\"], \"pending\": [\"P0301\"], "
                                           "\"permanent\": [\"P0420\"]}")}),
     {.year = 2022, .ecus = 1},
     {"INFORMATION: ECU 7E8  DTC P0301 detected", "FAILURE: ECU 7E8  SID $07 indicates DTC pending",
      "PROMPT: Test failed with DTC pending", "TEST: **** Test 0.6 Vehicle Report: Read Stored DTCs ****",
      "FAILURE: ECU 7E8  SID $03 indicates DTC stored", "INFORMATION: ECU 7E8  Stored DTC P0420 detected",
      "TEST: **** Test 0.7 Vehicle Report: Read Permanent DTCs ****",
      "FAILURE: ECU 7E8  SID $0A reports Permanent DTC stored", "INFORMATION: ECU 7E8  Permanent DTC P0420 detected",
      "**** END OF VECHICLE REPORT ****"},
     {}},
    // Every ECU's codes are named, also those after the first ECU with a code.
    {"stored and permanent codes of two ECUs",
     VehicleJson(CAN11,
                 {CanEcu("7E8", "\"vin\": \"1KAVLSM25NC000042\", " + kCalid +
                                    ", \"dtcs\": {\"stored\": [\"P0420\", \"P0171\"], \"permanent\": [\"P0420\"]}"),
                  CanEcu("7E9", kCalid + ", \"dtcs\": {\"stored\": [\"U0101\"], \"permanent\": [\"U0101\"]}")}),
     {.year = 2022, .ecus = 2},
     {"FAILURE: ECU 7E8  SID $03 indicates DTC stored", "INFORMATION: ECU 7E8  Stored DTC P0420 detected",
      "INFORMATION: ECU 7E8  Stored DTC P0171 detected", "INFORMATION: ECU 7E9  Stored DTC U0101 detected",
      "FAILURE: ECU 7E8  SID $0A reports Permanent DTC stored",
      "FAILURE: ECU 7E9  SID $0A reports Permanent DTC stored",
      "INFORMATION: ECU 7E8  Permanent DTC P0420 detected", "INFORMATION: ECU 7E9  Permanent DTC U0101 detected"},
     {"FAILURE: ECU 7E9  SID $03 indicates DTC stored"}},
    {"a CALID NODI that does not match the data size",
     VehicleJson(CAN11, {CanEcu("7E8", "\"vin\": \"1KAVLSM25NC000042\", " + kCalid +
                                           ", \"overrides\": [{\"request\": \"09 04\", \"answer\": \"49 04 02 4B 41 56 "
                                           "45 4C 45 43 4D 32 32 30 30 30 30 30 31\"}]")}),
     {.year = 2022, .ecus = 1},
     {"FAILURE: ECU 7E8  INF $04 (CALID) NODI = 2 mis-matched with Data Size"},
     {}},
    // Control bytes a vehicle sends reach neither the screen nor the log as such.
    {"an escape sequence in a CALID",
     VehicleJson(CAN11, {CanEcu("7E8", "\"vin\": \"1KAVLSM25NC000042\", \"infs\": {\"04\": \"4B 41 1B 5B 32 4A 00 00 00 "
                                       "00 00 00 00 00 00 00\"}")}),
     {.year = 2022, .ecus = 1},
     {"INFORMATION: ECU 7E8  INF $04  CALID   = KA\\x1B[2J",
      "FAILURE: ECU 7E8  CALID contains one or more invalid characters"},
     {}},
    {"a K-line vehicle without INF $01",
     VehicleJson("ISO9141", {EcuJson("10", "08 08",
                                     "\"vin\": \"1KAVLSM2X3C000903\", \"calids\": [\"KAVEL9141ECM0003\"], "
                                     "\"overrides\": [{\"request\": \"09 00\", \"answer\": \"49 00 01 54 00 00 00\"}]")}),
     {.year = 2003, .ecus = 1},
     {"FAILURE: ECU 10  INF $2 (VIN) is supported but not INF $1 (VIN msg count)",
      "INFORMATION: ECU 10 Responded to INF $2 (VIN) request.",
      "INFORMATION: ECU 10  INF $02  VIN = 1KAVLSM2X3C000903"},
     {"INFORMATION: ECU 10  Responded to INF $1 (VIN COUNT) request."}},
    // The first ECU's value is the report's; every ECU's OBD type is named and checked.
    {"two ECUs answer PID $1C",
     VehicleJson(CAN11, {CanEcu("7E8", "\"vin\": \"1KAVLSM25NC000042\", " + kCalid),
                         EcuJson("7E9", "", "\"pids\": {\"1C\": \"06\"}, " + kCalid)}),
     {.year = 2022, .ecus = 2},
     {"INFORMATION: SID $01 PID $1C = 1", "INFORMATION: ECU 7E8  PID $F41C  OBDSUP   = $01 (OBD II)",
      "INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $06 (EOBD)", "FAILURE: ECU 7E9  Not a Light Duty OBD II ECU",
      "**** END OF VECHICLE REPORT ****"},
     {"INFORMATION: SID $01 PID $1C = 6"}},
    {"no ECU answers PID $1C",
     VehicleJson(CAN11, {EcuJson("7E8", "", "\"vin\": \"1KAVLSM25NC000042\", " + kCalid)}),
     {.year = 2022, .ecus = 1},
     {"TEST: **** Test 0.8 Vehicle Report: Read SID $01  PID $1C ****", "PROMPT: Turn key OFF."},
     {"INFORMATION: SID $01 PID $1C = 1"}},
};

TEST_F(ReportTest, FaultyVehicles) {
    for (const FaultCase &c : kFaultCases) {
        SCOPED_TRACE(c.name);
        std::string screen;
        const Lines lines = FreshReport(c.vehicle, ReportRun(c.answers), &screen);
        EXPECT_EQ(MissingInOrder(lines, c.present), "");
        for (const std::string &line : c.absent)
            EXPECT_EQ(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
        EXPECT_EQ(screen.find('\x1B'), std::string::npos);
    }
}

// When no protocol is found the report ends there; its file is closed and the
// next run logs into its own file.
TEST_F(ReportTest, AFailedDeterminationClosesTheReport) {
    VehicleText(VehicleJson(CAN11, {CanEcu("7E8", kCalid)}, "\"state\": {\"ignition\": \"off\", \"engine\": \"off\"}"));
    Answer(ReportQuestions({.year = 2022, .ecus = 1}));
    kavel.console.Answer("");  // key on
    Answer({{"", "1"}, {"", "2022"}, {"", "Ford"}, {"", "F-150"}, {"", "1"}, {"", "1"}, {"", "1"}, {"", "1"},
            {"", "n"}, {"", "Jo Tester"}});  // then the static tests
    EXPECT_EQ(kavel.Run(), FAIL);
    EXPECT_EQ(kavel.console.AnswersLeft(), 0u);
    // The report ends with what the determination tried and what to check.
    const Lines report = Report();
    const Lines tail = SilentVehicleAccount("12.600V");
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(Lines(report.end() - static_cast<long>(tail.size()), report.end()), tail);
    EXPECT_EQ(std::find(report.begin(), report.end(), "TEST: **** Test 0.2 Vehicle Report: Read VIN ****"),
              report.end());
    // The static run's log starts with what was logged after the report.
    const Lines log = kavel.Lines("2022-Ford-F-150-1.log");
    EXPECT_EQ(MissingInOrder(log, {"INFORMATION: **** LOG FILENAME 2022-Ford-F-150-1.log ****",
                                   "INFORMATION: Model Year of this vehicle? 2022",
                                   "FAILURE: Test section 5 is not available in this version of kavel"}),
              "");
    EXPECT_EQ(std::find(log.begin(), log.end(), "FAILURE: Protocol determination unsuccessful."), log.end());
    EXPECT_EQ(kavel.Files(), WithResults({"2022-Ford-F-150-1.log", "Vehicle Report.log"}));
}

TEST_F(ReportTest, AReportFileThatCannotBeOpenedEndsTheProgram) {
    Vehicle("compliant-car.json");
    std::filesystem::create_directory(kavel.Folder() + "/Vehicle Report.log");
    Answer(ReportQuestions({.year = 2022, .ecus = 2}));
    EXPECT_EQ(kavel.Run(), 2);
    EXPECT_NE(kavel.console.Screen().find("FAILURE: Cannot open log file Vehicle Report.log\n"), std::string::npos);
    // Beside the directory, the temporary log is kept with the reason: the closing line names it.
    const Lines files = WithoutResults(kavel.Files());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "Vehicle Report.log");
    const std::string kept = files[1];
    Lines expected = {"Vehicle Report.log", kept, ResultsPathFor(kept, ".json")};  // the folder has none
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kavel.Files(), expected);
    EXPECT_EQ(MissingInOrder(kavel.Lines(kept), {"INFORMATION: Tester Present Messages Enabled",
                                                 "FAILURE: Cannot open log file Vehicle Report.log",
                                                 "RESULTS: **** Failures detected, view " + kept + " file ****"}),
              "");
}

// The operator's input ends at the report's first prompt: the program ends
// as an operator abort, with the report as the log it names.
TEST_F(ReportTest, AnAbortInsideTheReport) {
    Vehicle("compliant-car.json");
    Answer(ReportQuestions({.year = 2022, .ecus = 2}));
    EXPECT_EQ(kavel.Run(), 4);
    const Lines report = Report();
    EXPECT_EQ(MissingInOrder(report, {"INFORMATION: What type of compliance test is to be performed?  US OBD II",
                                      "INFORMATION: End of operator input: no further answers can be read",
                                      "FAILURE: User Aborted :: terminating application",
                                      "RESULTS: **** Failures detected, view Vehicle Report.log file ****"}),
              "");
    EXPECT_EQ(kavel.Files(), WithResults({"Vehicle Report.log"}));
}

}  // namespace
