// drive_cycle_test.cc - the drive-cycle monitor over scripted drives of the simulated vehicle, on the virtual clock
//
// Each case scripts a drive: the vehicle's engine speed, speed and run time
// for every pass of the monitor (a pass starts with its request for PID
// $0C), and the pass at which each ECU's OBDCOND increments. With PID $1F a
// pass moves the run time on by 10 s, so that the criteria are met in a few
// dozen passes; without it the monitor counts the PC's seconds, one a pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sequences/buffers.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "log/log.h"
#include "log/user_input.h"
#include "obd/protocol.h"
#include "obd/store.h"
#include "passthru/channel.h"
#include "platform/clock.h"
#include "sequences/drive_cycle_monitor.h"
#include "sim/sim_control.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/sim_timeline.h"
#include "tests/support/system.h"
#include "tests/support/vehicle_json.h"
#include "verify/sid01/support.h"
#include "verify/sid09/inf_ipt.h"

namespace {

using Lines = std::vector<std::string>;

// What the vehicle does during one pass.
struct PassState {
    int Rpm;
    int Kph;
    int RunTime;  // PID $1F, seconds
};

// A stretch of the drive. Columns: passes; engine speed; vehicle speed;
// run time of its first pass (-1: on from the pass before).
struct Stretch {
    int Passes;
    int Rpm;
    int Kph;
    int From = -1;
};

constexpr int IDLE_RPM = 750, DRIVE_RPM = 2000, DRIVE_KPH = 60;  // 60 km/h: 37 mph

// The passes of the stretches, each `step` seconds of run time after the
// one before; the first pass at 10 s.
std::vector<PassState> Script(std::initializer_list<Stretch> stretches, int step = 10) {
    std::vector<PassState> passes;
    int runTime = 10 - step;
    for (const Stretch &s : stretches)
        for (int p = 0; p < s.Passes; p++) {
            runTime = p == 0 && s.From >= 0 ? s.From : runTime + step;
            passes.push_back({s.Rpm, s.Kph, runTime});
        }
    return passes;
}

// 30 s of idle (passes 0 to 2, run time 10 to 30 s), at speed until the run
// time is 600 s (pass 59), then idle again. Idle is done at 30 s, at speed
// at 330 s, the run time at 600 s.
const std::vector<PassState> kDrive = Script({{3, IDLE_RPM, 0}, {57, DRIVE_RPM, DRIVE_KPH}, {10, IDLE_RPM, 0}});
constexpr int RUN_TIME_DONE_PASS = 59;  // of kDrive

const char *const CAN11 = "500K ISO15765 11 Bit";
const char *const CAN29 = "500K ISO15765 29 Bit";
constexpr int NEVER = -1;

// The vehicle of a case. The first ECU gives the engine and vehicle data;
// every ECU reports its in-use counters.
struct DriveVehicle {
    const char *Protocol = CAN11;
    std::vector<std::string> Ids = {"7E8", "7E9"};
    bool Runtm = true;    // PID $1F
    bool Speed = true;    // PID $0D
    bool Weather = true;  // PIDs $33 (101 kPa) and $46 (-10 C)
    bool Ipt = true;
    const char *ObdType = "01";
    bool Compression = false;
    bool Phev = false;           // FEOCNTR 5, 6 from pass FeocntrPass on
    int FeocntrPass = NEVER;
    int PermanentUntil = NEVER;  // a permanent DTC (section 9) until this pass
    int NoBaseline = NEVER;      // this ECU does not answer the baseline's INF request (pass 0)
};

// The data of the pass `pass` as a vehicle file; OBDCOND of ECU e is
// 100 + 100 e, one more from the pass in `increments[e]` on.
std::string DriveJson(const DriveVehicle &v, const std::vector<PassState> &script, const std::vector<int> &increments,
                      int pass) {
    const PassState &s = script[static_cast<size_t>(std::min<int>(pass, static_cast<int>(script.size()) - 1))];
    std::string ecus;
    for (size_t e = 0; e < v.Ids.size(); e++) {
        std::string pids = "\"1C\": \"" + std::string(v.ObdType) + "\"";
        if (e == 0) {
            pids += ", \"0C\": " + std::to_string(s.Rpm);
            if (v.Speed) pids += ", \"0D\": " + std::to_string(s.Kph);
            if (v.Runtm) {
                char hex[16];
                snprintf(hex, sizeof hex, "%02X %02X", (s.RunTime >> 8) & 0xFF, s.RunTime & 0xFF);
                pids += std::string(", \"1F\": \"") + hex + "\"";
            }
            if (v.Weather) pids += ", \"33\": 101, \"46\": -10";
        }
        std::string ecu = "{\"id\": \"" + v.Ids[e] + "\", \"pids\": {" + pids + "}";
        if (v.Ipt) {
            const int at = e < increments.size() ? increments[e] : NEVER;
            const int obdcond = 100 + 100 * static_cast<int>(e) + (at != NEVER && pass >= at ? 1 : 0);
            ecu += ", \"ipt\": [" + std::to_string(obdcond) + ", " + std::to_string(obdcond + 200) +
                   ", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]";
        }
        if (v.Phev && e == 0)
            ecu += ", \"feocntr\": " + std::to_string(v.FeocntrPass != NEVER && pass >= v.FeocntrPass ? 6 : 5);
        if (v.PermanentUntil != NEVER && pass < v.PermanentUntil) ecu += ", \"dtcs\": {\"permanent\": [\"P0420\"]}";
        if (v.NoBaseline == static_cast<int>(e) && pass == 0)
            ecu += ", \"overrides\": [{\"request\": \"09 08\", \"silent\": true}]";
        ecus += (e ? ", " : "") + ecu + "}";
    }
    return std::string("{\"protocol\": \"") + v.Protocol + "\", \"ignition\": \"" +
           (v.Compression ? "compression" : "spark") + "\", \"state\": {\"ignition\": \"on\", \"engine\": \"running\"}, " +
           "\"ecus\": [" + ecus + "]}";
}

// A key at this many ms after the monitor started (two codes for Page Up and Down).
struct TimedKey {
    uint32_t AfterMs;
    int Key;
};

// Columns: what the case shows; the test section (9 or 10); the vehicle;
// the operator's answers; the drive; each ECU's OBDCOND increment pass; the
// keys; the monitor's result; its log lines.
struct DriveCase {
    const char *name;
    int section;
    DriveVehicle vehicle;
    VehicleAnswers answers;
    std::vector<PassState> script;
    std::vector<int> increments;
    std::vector<TimedKey> keys;
    int result;
    Lines lines;
};

std::string Times(int idle, int speed, int run, const std::string &event = "") {
    return "INFORMATION: Idle Time = " + std::to_string(idle) + ";  Speed Time = " + std::to_string(speed) +
           ";  Run Time = " + std::to_string(run) + (event.empty() ? "" : "  *" + event + "*");
}

// The criteria of kDrive, met in order.
const Lines kCriteria = {Times(30, 0, 30, "IDLE DONE"), Times(30, 300, 330, "AT SPEED DONE"),
                         Times(30, 300, 600, "RUN TIME DONE")};

Lines operator+(Lines a, const Lines &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const VehicleAnswers kCar = DescribedVehicle(2, US_OBDII, 2022);

const DriveCase kDriveCases[] = {
    {"OBDCOND increments 10 s after the criteria: PASS", 10, {}, kCar, kDrive, {60, 60}, {}, PASS,
     kCriteria + Lines{Times(30, 300, 610, "OBDCOND DONE"), Times(30, 300, 610, "OBDCOND DONE"),
                       Times(30, 300, 610, "OBDCOND TEST DONE")}},
    {"20 s before and 20 s after the criteria are still within the window", 10, {}, kCar, kDrive, {57, 61}, {}, PASS,
     Lines{kCriteria[0], kCriteria[1], Times(30, 300, 580, "OBDCOND DONE"), kCriteria[2],
           Times(30, 300, 620, "OBDCOND DONE"), Times(30, 300, 620, "OBDCOND TEST DONE")}},
    {"much too soon: with the speed timer at 250 s", 10, {}, kCar, kDrive, {28, 60}, {}, FAIL,
     Lines{kCriteria[0], Times(30, 250, 290, "OBDCOND DONE"), "FAILURE: OBDCOND incremented much too soon",
           kCriteria[1], kCriteria[2], "FAILURE: ECU 7E8  OBDCOND incremented too soon (RUNTM = 290)",
           Times(30, 300, 600)}},
    {"too soon: 30 s before the criteria", 10, {}, kCar, kDrive, {56, RUN_TIME_DONE_PASS}, {}, FAIL,
     Lines{kCriteria[0], kCriteria[1], Times(30, 300, 570, "OBDCOND DONE"), Times(30, 300, 600, "OBDCOND DONE"),
           kCriteria[2], "FAILURE: ECU 7E8  OBDCOND incremented too soon (RUNTM = 570)", Times(30, 300, 600)}},
    // ECU 7E9 gave no counters for the baseline: its OBDCOND (200) is not
    // taken for an increment over nothing, neither as much too soon nor as
    // one the drive waits for.
    {"an ECU without a baseline is not judged", 10, {.NoBaseline = 1}, kCar, kDrive, {60, 60}, {}, PASS,
     kCriteria + Lines{Times(30, 300, 610, "OBDCOND DONE"), Times(30, 300, 610, "OBDCOND TEST DONE")}},
    {"never: more than 20 seconds", 10, {}, kCar, kDrive, {NEVER, 60}, {}, FAIL,
     kCriteria + Lines{Times(30, 300, 610, "OBDCOND DONE"),
                       "FAILURE: More than 20 seconds has elapsed since the test completed and not all the ECUs have "
                       "incremented OBDCOND",
                       Times(30, 300, 620)}},
    {"section 9: an ECU that never increments ends the permanent-code drive cycle", 9, {.PermanentUntil = 1000}, kCar,
     kDrive, {NEVER, 60}, {}, PASS,
     kCriteria + Lines{Times(30, 300, 610, "OBDCOND DONE"), Times(30, 300, 620, "PDTC TEST DONE")}},
    {"section 9: the permanent DTC erased during the drive", 9, {.PermanentUntil = 5}, kCar, kDrive, {60, 60}, {},
     FAIL, Lines{kCriteria[0], "FAILURE: SID $0A - DTC erased prematurely."}},
    // The engine restarts at 200 s: the run time starts again from 10 s, and
    // the at-speed timer goes on from where it was instead of wrapping to
    // the end; the run time is met 600 s after the restart.
    {"the run time going backwards", 10, {}, kCar,
     Script({{3, IDLE_RPM, 0}, {17, DRIVE_RPM, DRIVE_KPH}, {60, DRIVE_RPM, DRIVE_KPH, 10}, {10, IDLE_RPM, 0}}),
     {80, 80}, {}, PASS,
     Lines{Times(30, 0, 30, "IDLE DONE"), Times(30, 300, 140, "AT SPEED DONE"), Times(30, 300, 600, "RUN TIME DONE"),
           Times(30, 300, 610, "OBDCOND DONE"), Times(30, 300, 610, "OBDCOND DONE"),
           Times(30, 300, 610, "OBDCOND TEST DONE")}},
    // A pass at 1150 rpm neither idles nor starts the at-speed timer; 1151
    // starts it, and it runs on at 1150.
    {"RPM mode: a heavy-duty diesel judged by engine speed", 10, {.Speed = false, .Compression = true},
     DescribedVehicle(2, HD_OBD, 2022, DIESEL, HD),
     Script({{3, IDLE_RPM, 0}, {1, 1150, 0}, {1, 1151, 0}, {1, 1150, 0}, {54, DRIVE_RPM, 0}, {10, IDLE_RPM, 0}}),
     {61, 61}, {}, PASS,
     Lines{Times(30, 0, 30, "IDLE DONE"), Times(30, 300, 340, "AT SPEED DONE"), Times(30, 300, 600, "RUN TIME DONE"),
           Times(30, 300, 620, "OBDCOND DONE"), Times(30, 300, 620, "OBDCOND DONE"),
           Times(30, 300, 620, "OBDCOND TEST DONE")}},
    {"a plug-in hybrid's fueled engine time, met with the first 10 s of engine running", 10,
     {.Phev = true, .FeocntrPass = 40}, DescribedVehicle(2, US_OBDII, 2022, GASOLINE, LD, PHEV), kDrive, {60, 60}, {},
     PASS,
     Lines{Times(20, 0, 20, "FUELED ENGINE TIME DONE")} + kCriteria +
         Lines{Times(30, 300, 610, "OBDCOND DONE"), Times(30, 300, 610, "OBDCOND DONE"),
               Times(30, 300, 610, "OBDCOND TEST DONE")}},
    // Driven electrically until 630 s: the fueled time is met last, and the
    // increment at 630 s is judged against the run time's 600 s.
    {"late: a plug-in hybrid whose engine starts after the other criteria", 10, {.Phev = true, .FeocntrPass = 62},
     DescribedVehicle(2, US_OBDII, 2022, GASOLINE, LD, PHEV),
     Script({{3, 0, 0}, {59, 0, DRIVE_KPH}, {10, 1200, DRIVE_KPH}}), {62, 62}, {}, FAIL,
     kCriteria + Lines{Times(30, 300, 630, "OBDCOND DONE"), Times(30, 300, 630, "OBDCOND DONE"),
                       Times(30, 300, 630, "FUELED ENGINE TIME DONE"),
                       "FAILURE: ECU 7E8  OBDCOND incremented too late (RUNTM = 630)",
                       "FAILURE: ECU 7E9  OBDCOND incremented too late (RUNTM = 630)", Times(30, 300, 640)}},
    {"ESC during the drive", 10, {}, kCar, kDrive, {60, 60}, {{5000, KEY_ESC}}, FAIL,
     Lines{kCriteria[0], "FAILURE: Drive Cycle Test aborted by user", "", Times(30, 10, 40)}},
    {"without in-use counters (not required): the criteria alone, 20 s after them", 10, {.Ipt = false},
     DescribedVehicle(2, EOBD_NO_IUMPR, 2022), kDrive, {}, {}, PASS,
     Lines{"INFORMATION: SID $09 IPT (INF $8 or INF $B) not supported"} + kCriteria +
         Lines{Times(30, 300, 620, "TEST DONE")}},
    {"without in-use counters where they are required", 10, {.Ipt = false}, kCar, kDrive, {}, {}, FAIL,
     {"FAILURE: SID $09 IPT (INF $8 or INF $B) not supported"}},
};

// The case of that name.
const DriveCase &Case(const std::string &name) {
    for (const DriveCase &c : kDriveCases)
        if (name == c.name) return c;
    abort();
}

class DriveCycleTest : public EngineSimTest {
  protected:
    ~DriveCycleTest() override { gTestSection = gTestSubsection = 0; }

    // Connects the vehicle of pass 0, reads its support, takes the baseline
    // as Test 10.10 (or 9.19) does, and runs the monitor with the vehicle of
    // each pass loaded at the pass's request for PID $0C.
    int Drive(const DriveCase &c) {
        ResetEngineGlobals();  // each case on a vehicle of its own
        UnbindSimulator();
        BindSimulator();
        Connect(DriveJson(c.vehicle, c.script, c.increments, 0), c.answers);
        if (HasFatalFailure()) return -1;
        EXPECT_EQ(VerifyIdSupport(ID_PID, 0), PASS);
        VerifyIdSupport(ID_INF, 0);
        AllocateDynamicBuffers();
        gTestSection = c.section;
        gTestSubsection = c.section == 10 ? 10 : 19;
        int supported = 0;
        CaptureIptBaseline(&supported);
        if (c.vehicle.Phev) CaptureFeocntr();
        gTestSubsection = c.section == 10 ? 12 : 19;

        // On a whole second (after the periodic messages stopped), the engine
        // started 10 s ago.
        StopTesterPresent(0);
        CurrentProtocol().PeriodicMsgID = NO_PERIODIC_MSG;
        clock_.AdvanceUs(1000000 - clock_.NowUs() % 1000000 - gInterRequestDelay * 1000);
        const uint32_t start = PlatformTickMs() + gInterRequestDelay;
        for (const TimedKey &k : c.keys) console_.KeyAt(start + k.AfterMs, k.Key);
        int pass = -1;
        SimTimeline timeline([&](const PASSTHRU_MSG &request) {
            const uint8_t *bytes = request.Data + CurrentProtocol().HeaderSize;
            if (request.DataSize < CurrentProtocol().HeaderSize + 2u || bytes[0] != 0x01 || bytes[1] != 0x0C) return;
            pass++;
            std::string error;
            ASSERT_TRUE(LoadSimVehicleJson(DriveJson(c.vehicle, c.script, c.increments, pass), &error)) << error;
        });
        MarkLog();
        console_.ClearOperations();
        console_.ClearScreen();
        BeginDriveCycleMonitor(0);
        const int result = DriveCycleMonitor(start - 10000);
        EndDriveCycleMonitor();
        passes_ = pass + 1;
        return result;
    }

    int passes_ = 0;
};

TEST_F(DriveCycleTest, ScriptedDrives) {
    for (const DriveCase &c : kDriveCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Drive(c), c.result);
        EXPECT_EQ(FindingLines(), c.lines);
        EXPECT_EQ(console_.KeysLeft(), 0u);
        // Nothing went to the screen as text lines: the monitor owns it.
        EXPECT_EQ(console_.Screen().find("INFORMATION:"), std::string::npos);
        if (c.lines.size() > 1) {
            EXPECT_EQ(console_.Cursor(), std::make_pair(0, MONITOR_END_ROW));
        }
    }
}

// Between passes the monitor tests the keyboard and sleeps 50 ms (it never
// spins: on the virtual clock a spin would never end); a key is read within
// 50 ms of its press.
TEST_F(DriveCycleTest, TheMonitorSleepsBetweenKeyPolls) {
    const DriveCase drive = {"ESC on the PC's clock", 10, {.Runtm = false, .Weather = false}, kCar,
                             Script({{40, IDLE_RPM, 0}}, 1), {}, {{20010, KEY_ESC}}, FAIL, {}};
    const size_t before = console_.KeyTests();
    const uint32_t start = PlatformTickMs();
    EXPECT_EQ(Drive(drive), FAIL);
    const uint32_t elapsed = PlatformTickMs() - start;
    const size_t tests = console_.KeyTests() - before;
    EXPECT_GE(tests, static_cast<size_t>(passes_));  // at least once a pass
    EXPECT_LE(tests, elapsed / KEY_POLL_MS + 2 * static_cast<size_t>(passes_));
    EXPECT_EQ(passes_, 20);  // a pass a second; ESC at 20.01 s is read in the twentieth
    EXPECT_EQ(FindingLines().back(), Times(29, 0, 29));  // idle since the engine started
}

// The screen at the end of a passing drive, row by row.
TEST_F(DriveCycleTest, TheScreenOfASection10Drive) {
    ASSERT_EQ(Drive(Case("OBDCOND increments 10 s after the criteria: PASS")), PASS);
    const Lines rows = {
        " Drive the vehicle in the following manner, at an altitude < 8000 ft",
        " (BARO > 22 in Hg) and ambient temperature > or = 20 deg F,",
        " so that the OBD Condition Counter will increment:",
        "",
        " NOTE: Some powertrain control systems have engine controls that can start and",
        " stop the engine without regard to ignition position.",
        "",
        " - Continuous time > or = 30 seconds with vehicle speed < or = 1 MPH",
        "   and accelerator pedal released.",
        " - Cumulative time > or = 300 seconds with vehicle speed > 25MPH/40KPH.",
        " - Cumulative time since engine start > or = 600 seconds.",
        "",
        "",
        " OBD Drive Cycle Status               BARO: 29 in Hg      AAT: -10 C (14  F)",
        "",
        "  30 Seconds Idle Timer:  30                                Speed: 0      0",
        " 300 Seconds at speeds > 25MPH/40KPH Timer:  300                   MPH    KPH",
        " 600 Seconds Total Drive Timer:  610",
        "                                                            Test Status: Normal",
        "",
        " PAGE:1   ECU ID: 7E8    7E9",
        "",
        " Initial OBDCOND: 100    200",
        " Current OBDCOND: 101    201",
        "",
        " Initial IGNCTR:  300    400",
        " Current IGNCTR:  301    401",
        "",
        "",
        "",
        "",
        " Press ESC to abort the Drive Cycle and fail the test",
        "",
    };
    for (size_t y = 0; y < rows.size(); y++) EXPECT_EQ(console_.Row(static_cast<int>(y)), rows[y]) << "row " << y;
    EXPECT_EQ(console_.Attribute(73, 18), DEFAULT_TEXT_ATTRIBUTE);
    EXPECT_EQ(console_.Cursor(), std::make_pair(0, MONITOR_END_ROW));
}

// The rows that differ from section 10's screen: RPM mode, the plug-in
// hybrid's, section 9's heading, the speed field without PID $1F.
TEST_F(DriveCycleTest, TheScreensOtherTexts) {
    const struct {
        const DriveCase &drive;
        std::vector<std::pair<int, std::string>> rows;
    } kCases[] = {
        {Case("RPM mode: a heavy-duty diesel judged by engine speed"),
         {{7, " - Continuous time > or = 30 seconds with engine speed < 1150 RPM."},
          {9, " - Cumulative time > or = 300 seconds with engine speed > or = 1150 RPM."},
          {15, "  30 Seconds Idle Timer:  30                                Speed: 750"},
          {16, " 300 Seconds at speeds > 1150  RPM  Timer:   300                   RPM"}}},
        {Case("a plug-in hybrid's fueled engine time, met with the first 10 s of engine running"),
         {{11, " - Cumulative fueled engine time since engine start > or = 10 seconds for PHEV."},
          {18, "  10 Seconds Fueled Engine Operation (PHEV only):  10       Test Status: Normal"},
          {28, " Initial FEOCNTR: 6"},  // the car's first 10 s of running counted; ECU 7E9 has none
          {29, " Current FEOCNTR: 6"}}},
        // A FAILURE during the drive: the Test Status shows it highlighted.
        {Case("much too soon: with the speed timer at 250 s"), {{18, "                                                            Test Status: FAILURE"}}},
        // Wider than an 80-column console: the heading goes on on the next row.
        {Case("section 9: an ECU that never increments ends the permanent-code drive cycle"),
         {{0, " Drive the vehicle in the following manner, so that the OBD Condition Counter wi"},
          {1, "ll increment:"},
          {2, ""}}},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.drive.name);
        EXPECT_EQ(Drive(c.drive), c.drive.result);
        for (const auto &[y, row] : c.rows) EXPECT_EQ(console_.Row(y), row) << "row " << y;
        const bool failed = console_.Row(18).find("FAILURE") != std::string::npos;
        for (int x = 73; x < 80; x++)
            EXPECT_EQ(console_.Attribute(x, 18), failed ? TextColourAttribute(COLOUR_HIGHLIGHT) : DEFAULT_TEXT_ATTRIBUTE);
    }
}

// Without PID $1F the run time is the PC's: whole seconds since the engine
// was started, one a pass; the speed field shows the engine speed that tells
// whether the engine runs.
TEST_F(DriveCycleTest, WithoutPid1FThePcClockTimesTheDrive) {
    const DriveCase drive = {"no PID $1F", 10, {.Runtm = false, .Weather = false}, kCar,
                             Script({{21, IDLE_RPM, 0}, {570, DRIVE_RPM, DRIVE_KPH}, {30, IDLE_RPM, 0}}, 1),
                             {592, 592}, {}, PASS, {}};
    EXPECT_EQ(Drive(drive), PASS);
    EXPECT_EQ(FindingLines(),
              (Lines{Times(30, 0, 30, "IDLE DONE"), Times(30, 300, 330, "AT SPEED DONE"),
                     Times(30, 300, 600, "RUN TIME DONE"), Times(30, 300, 602, "OBDCOND DONE"),
                     Times(30, 300, 602, "OBDCOND DONE"), Times(30, 300, 602, "OBDCOND TEST DONE")}));
    EXPECT_EQ(console_.Row(15), "  30 Seconds Idle Timer:  30                                Speed: 750");
    EXPECT_EQ(console_.Row(16), " 300 Seconds at speeds > 25MPH/40KPH Timer:  300                   RPM");
    EXPECT_EQ(console_.Row(17), " 600 Seconds Total Drive Timer:  602");
}

// A 29-bit vehicle with ten ECUs: the identifiers take eight digits, so a
// page has seven columns nine apart. Page Up shows the next page (the last
// one: a second Page Up does nothing), Page Down the one before; columns
// without an ECU are blank.
TEST_F(DriveCycleTest, PagesOfA29BitVehicle) {
    DriveVehicle vehicle{.Protocol = CAN29, .Ids = {"10", "11", "12", "13", "14", "15", "16", "17", "18", "19"}};
    const VehicleAnswers answers = DescribedVehicle(10, US_OBDII, 2022);
    const std::string page1 = " PAGE:1   ECU ID: 18DAF110 18DAF111 18DAF112 18DAF113 18DAF114 18DAF115 18DAF116";
    const std::string page2 = " PAGE:2   ECU ID: 18DAF117 18DAF118 18DAF119";
    const struct {
        const char *name;
        std::vector<TimedKey> keys;
        std::string ids, initial, current;
    } kCases[] = {
        {"Page Up", {{2000, 0xE0}, {2000, 0x49}, {9000, KEY_ESC}}, page2, " Initial OBDCOND: 800      900      1000",
         " Current OBDCOND: 800      900      1000"},
        {"Page Up twice, then Page Down",
         {{2000, 0xE0}, {2000, 0x49}, {4000, 0xE0}, {4000, 0x49}, {6000, 0}, {6000, 0x51}, {9000, KEY_ESC}}, page1,
         " Initial OBDCOND: 100      200      300      400      500      600      700",
         " Current OBDCOND: 100      200      300      400      500      600      700"},
        {"Page Down on the first page does nothing", {{2000, 0xE0}, {2000, 0x51}, {9000, KEY_ESC}}, page1,
         " Initial OBDCOND: 100      200      300      400      500      600      700",
         " Current OBDCOND: 100      200      300      400      500      600      700"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        const DriveCase drive = {c.name, 10, vehicle, answers, kDrive, {}, c.keys, FAIL, {}};
        EXPECT_EQ(Drive(drive), FAIL);
        EXPECT_EQ(console_.KeysLeft(), 0u);
        EXPECT_EQ(console_.Row(20), c.ids);
        EXPECT_EQ(console_.Row(22), c.initial);
        EXPECT_EQ(console_.Row(23), c.current);
        const int run = 10 * passes_;  // of the last pass: at speed since pass 3
        EXPECT_EQ(FindingLines().back(), Times(30, run - 30, run));
    }
}

// The checks before the drive: the monitor draws nothing and fails.
TEST_F(DriveCycleTest, ADriveThatCannotBeJudged) {
    const struct {
        const char *name;
        std::string vehicle;
        Lines lines;
    } kCases[] = {
        {"no engine speed and no run time",
         VehicleJson(CAN11, {"{\"id\": \"7E8\", \"pids\": {\"1C\": \"01\", \"0D\": 0}, \"ipt\": [1, 2, 0, 0, 0, 0, 0, 0, "
                             "0, 0, 0, 0, 0, 0, 0, 0]}"}),
         {"FAILURE: SID $01 PIDs $0C (RPM) and $1F (RUNTM) not supported"}},
        {"no OBD type",
         VehicleJson(CAN11, {"{\"id\": \"7E8\", \"pids\": {\"0C\": 750, \"1F\": \"00 0A\"}, \"ipt\": [1, 2, 0, 0, 0, "
                             "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}"}),
         {"FAILURE: No response to SID $1 PID $1C (OBD Type)"}},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        Connect(c.vehicle, DescribedVehicle(1, US_OBDII, 2022));
        ASSERT_EQ(VerifyIdSupport(ID_PID, 0), PASS);
        MarkLog();
        console_.ClearOperations();
        gTestSection = 10;
        gTestSubsection = 12;
        EXPECT_EQ(DriveCycleMonitor(PlatformTickMs()), FAIL);
        EXPECT_EQ(FindingLines(), c.lines);
        EXPECT_TRUE(console_.Operations().empty());
    }
}

// The compliant car's own life drives the CARB drive (sim/README.md): the
// car counts OBDCOND when the general denominator's conditions are met, or,
// as a faulty car does, too early, late or never. Columns: the car's
// life.obdcond; the monitor's result; its lines.
const std::string kMoreThan20 =
    "FAILURE: More than 20 seconds has elapsed since the test completed and not all the ECUs have incremented OBDCOND";

struct CarLifeCase {
    const char *obdcond;
    int result;
    Lines lines;
} const kCarLifeCases[] = {
    {"normal", PASS,
     {Times(30, 0, 31, "IDLE DONE"), Times(30, 300, 348, "AT SPEED DONE"), Times(30, 300, 600, "OBDCOND DONE"),
      Times(30, 300, 600, "RUN TIME DONE"), Times(30, 300, 600, "OBDCOND TEST DONE")}},
    // At 480 s of running: much too soon, then too soon.
    {"early", FAIL,
     {Times(30, 0, 31, "IDLE DONE"), Times(30, 300, 348, "AT SPEED DONE"), Times(30, 300, 479, "OBDCOND DONE"),
      "FAILURE: OBDCOND incremented much too soon", Times(30, 300, 600, "RUN TIME DONE"),
      "FAILURE: ECU 7E8  OBDCOND incremented too soon (RUNTM = 479)", Times(30, 300, 600)}},
    // 60 s after the criteria: the monitor has given up 20 s after them.
    {"late", FAIL,
     {Times(30, 0, 31, "IDLE DONE"), Times(30, 300, 348, "AT SPEED DONE"), Times(30, 300, 600, "RUN TIME DONE"),
      kMoreThan20, Times(30, 300, 620)}},
    {"never", FAIL,
     {Times(30, 0, 31, "IDLE DONE"), Times(30, 300, 348, "AT SPEED DONE"), Times(30, 300, 600, "RUN TIME DONE"),
      kMoreThan20, Times(30, 300, 620)}},
};

TEST_F(DriveCycleTest, TheCarsOwnDrive) {
    const std::string car = FileText(KAVEL_SIM_VEHICLES "/compliant-car.json");
    for (const CarLifeCase &c : kCarLifeCases) {
        SCOPED_TRACE(c.obdcond);
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        std::string vehicle = car;
        const size_t ecus = vehicle.find("\"ecus\":");
        vehicle.insert(ecus, std::string("\"life\": {\"obdcond\": \"") + c.obdcond + "\"},\n  ");
        Answer(kCar);
        LoadVehicleJson(vehicle);
        ASSERT_EQ(DetermineProtocol(), PASS);
        char error[256] = "";
        ASSERT_TRUE(SimLifeAction("engine start", error, sizeof error)) << error;
        gEngineRunning = 1;
        ASSERT_EQ(VerifyIdSupport(ID_PID, 0), PASS);
        ASSERT_EQ(VerifyIdSupport(ID_INF, 0), PASS);
        AllocateDynamicBuffers();
        gTestSection = 10;
        gTestSubsection = 10;
        int supported = 0;
        ASSERT_EQ(CaptureIptBaseline(&supported), PASS);
        gTestSubsection = 12;
        ASSERT_TRUE(SimLifeAction("drive carb", error, sizeof error)) << error;
        MarkLog();
        BeginDriveCycleMonitor(0);
        EXPECT_EQ(DriveCycleMonitor(PlatformTickMs()), c.result);
        EndDriveCycleMonitor();
        EXPECT_EQ(FindingLines(), c.lines);
    }
}

}  // namespace
