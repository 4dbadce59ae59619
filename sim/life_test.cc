// life_test.cc - the vehicle's life on the virtual clock: faults that mature and heal, counters, drives, bad actions
#include "sim/life.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/device.h"
#include "sim/services.h"
#include "sim/sim_control.h"
#include "sim/sim_test_support.h"

namespace {

// One ECU with the PIDs, monitors and counters the life changes. FAULTS and
// LIFE are filled in by each test.
constexpr const char *kCar = R"({
  "name": "Life test car",
  "protocol": "500K ISO15765 11 Bit",
  "state": {"ignition": "on", "engine": "off"},
  "faults": [
    {"name": "ect-open", "what": "coolant temperature sensor circuit open", "dtc": "P0118", "monitor": "CCM"},
    {"name": "misfire", "dtc": "P0300", "monitor": "MIS", "trips": 1, "freeze_frame": "confirmed"} FAULTS
  ],
  "life": {LIFE},
  "ecus": [{
    "id": "7E8",
    "pids": {"01": "auto", "04": {"off": 0, "running": 20}, "05": {"off": 30, "running": 90},
             "0C": {"off": 0, "running": 800}, "0D": 0, "1F": "auto", "21": 0, "30": 0, "31": 0, "41": "auto",
             "4D": 0, "4E": 0, "A6": 1000},
    "monitors": {"MIS": "complete", "FUEL": "complete", "CCM": "complete", "CAT": "complete",
                 "EVAP": "complete", "O2S": "complete"},
    "dtcs": {"stored": [], "pending": [], "permanent": []},
    "ipt": [100, 200, 50, 60, 0, 0, 40, 60, 0, 0, 0, 0, 0, 0, 30, 60],
    "evap_dist": 0,
    "infs": {"12": "00 64", "16": [0, 100, 0, 100, 0, 1000, 0, 500], "17": [0, 1000, 0, 5000], "19": [0, 0, 0, 0]}
  }]
})";

std::string Car(const std::string &faults = "", const std::string &life = "") {
    std::string text = kCar;
    text.replace(text.find("FAULTS"), 6, faults.empty() ? "" : ", " + faults);
    text.replace(text.find("LIFE"), 4, life);
    return text;
}

// "P0118 P0300" for the DTC bytes after `skip` bytes of a service's answer.
std::string Dtcs(const SimBytes &answer, size_t skip) {
    std::string out;
    for (size_t i = skip; i + 1 < answer.size(); i += 2) {
        const uint16_t dtc = static_cast<uint16_t>(answer[i] << 8 | answer[i + 1]);
        if (dtc == 0) continue;
        char text[8];
        snprintf(text, sizeof text, "%c%04X", "PCBU"[dtc >> 14], dtc & 0x3FFF);
        out += (out.empty() ? "" : " ") + std::string(text);
    }
    return out.empty() ? "-" : out;
}

uint64_t Field(const SimBytes &b, size_t at, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width && at + i < b.size(); i++) v = v << 8 | b[at + i];
    return v;
}

class SimLifeTest : public ::testing::Test {
  protected:
    VirtualClock clock;

    void SetUp() override { SimReset(); }
    void TearDown() override { SimReset(); }

    void Load(const std::string &json) {
        char error[512] = "";
        ASSERT_TRUE(SimLoadVehicleText(json.c_str(), "(life test)", error, sizeof error)) << error;
    }

    // SimLifeScript, with "clear" for a service $04 to the ECU.
    void Run(const std::string &script) {
        std::stringstream in(script);
        for (std::string step; std::getline(in, step, ';');) {
            if (step.find("clear") != std::string::npos)
                ASSERT_EQ(Hex(Answer("04")), "44");
            else
                ASSERT_NO_FATAL_FAILURE(SimLifeScript(step));
        }
    }

    // The ECU's answer (service byte first), the life followed up to now as
    // the device does; empty with the key off, as the bus is silent then.
    SimBytes Answer(const char *request) {
        std::lock_guard<std::mutex> lock(gSimMutex);
        SimLifeAdvance(PlatformNowUs());
        if (!gSimVehicle.IgnitionOn) return {};
        PASSTHRU_MSG m = SimMsg(0, 0, request);
        std::vector<SimAnswer> a = SimEcuAnswers(gSimVehicle.Ecus[0], SIM_FAMILY_CAN, m.Data, m.DataSize);
        return a.empty() ? SimBytes{} : a.front().Payload;
    }
    static std::string Hex(const SimBytes &b) { return SimHex(b.data(), b.size()); }

    // A service $01 PID's value, `width` bytes from data byte `at`.
    uint64_t Pid(const char *request, size_t at = 0, size_t width = 1) { return Field(Answer(request), 2 + at, width); }
    // In-use performance counter k of INF $08.
    uint64_t Ipt(size_t k) { return Field(Answer("09 08"), 3 + 2 * k, 2); }

    // What the tester sees of the codes: "MIL on; pending P0118; stored P0118; permanent P0118; frame P0118".
    std::string Codes() {
        const SimBytes pid01 = Answer("01 01"), frame = Answer("02 02 00");
        if (pid01.size() < 3) return "silent";
        return std::string("MIL ") + (pid01[2] & 0x80 ? "on" : "off") + "; pending " + Dtcs(Answer("07"), 2) +
               "; stored " + Dtcs(Answer("03"), 2) + "; permanent " + Dtcs(Answer("0A"), 2) + "; frame " +
               Dtcs(frame, 3);
    }
};

// A script step and what the codes are after it.
struct Step {
    const char *Script;
    const char *Codes;
};
struct FaultCase {
    const char *Name;
    const char *Faults;  // more faults for the vehicle
    std::vector<Step> Steps;
};

// Driving cycles: a cycle of idling in which the monitors run (the CCM and
// misfire monitors decide within 10 s), and the start of the next one.
constexpr const char *NEXT = "key off; wait 30; engine start; wait 20";
const std::string NONE = "MIL off; pending -; stored -; permanent -; frame -";

}  // namespace

TEST_F(SimLifeTest, FaultsMatureAndHeal) {
    const FaultCase kCases[] = {
        {"a two-trip fault: pending in the first cycle, confirmed with the MIL in the second, "
         "off again after three good cycles; the stored code stays",
         "",
         {
             {"fault induce ect-open; engine start; wait 4", NONE.c_str()},  // not found yet
             {"wait 2", "MIL off; pending P0118; stored -; permanent -; frame P0118"},
             {NEXT, "MIL on; pending P0118; stored P0118; permanent P0118; frame P0118"},
             // Repaired while running: this cycle found the fault, the next one is good.
             {"fault repair ect-open", "MIL on; pending P0118; stored P0118; permanent P0118; frame P0118"},
             {NEXT, "MIL on; pending P0118; stored P0118; permanent P0118; frame P0118"},
             {NEXT, "MIL on; pending -; stored P0118; permanent P0118; frame P0118"},
             {NEXT, "MIL on; pending -; stored P0118; permanent P0118; frame P0118"},
             {NEXT, "MIL off; pending -; stored P0118; permanent -; frame P0118"},
         }},
        {"a cycle in which the monitor did not run is no good cycle",
         "",
         {
             {"fault induce ect-open; engine start; wait 10; fault repair ect-open",
              "MIL off; pending P0118; stored -; permanent -; frame P0118"},
             {"key off; key on; engine start; wait 2; key off; key on",
              "MIL off; pending P0118; stored -; permanent -; frame P0118"},
             {"engine start; wait 10; key off; key on", NONE.c_str()},  // the pending code and its frame go
         }},
        {"a type A fault: confirmed with the MIL in its first cycle",
         "",
         {
             {"engine start; wait 20; fault induce misfire; wait 4", NONE.c_str()},
             {"wait 1", "MIL on; pending P0300; stored P0300; permanent P0300; frame P0300"},
         }},
        {"a clear takes stored and pending codes, not the permanent one; a short drive keeps it, the drive "
         "with the general denominator erases it",
         "",
         {
             {"fault induce ect-open; engine start; wait 10; key off; engine start; wait 10",
              "MIL on; pending P0118; stored P0118; permanent P0118; frame P0118"},
             {"fault repair ect-open; key off; key on; clear",
              "MIL off; pending -; stored -; permanent P0118; frame -"},
             {"engine start; wait 20; key off; key on", "MIL off; pending -; stored -; permanent P0118; frame -"},
             {"engine start; drive short; wait 200; key off; key on",
              "MIL off; pending -; stored -; permanent P0118; frame -"},
             {"engine start; drive carb; wait 700",  // erased at the end of the cycle, not during it
              "MIL off; pending -; stored -; permanent P0118; frame -"},
             {"key off; key on", NONE.c_str()},
         }},
        {"a permanent code that its passing monitor erases at once (too early)",
         R"({"name": "hasty", "dtc": "P0113", "monitor": "CCM", "permanent_erase": "early"})",
         {
             {"fault induce hasty; engine start; wait 10; key off; engine start; wait 10; fault repair hasty; key off; "
              "key on; clear",
              "MIL off; pending -; stored -; permanent P0113; frame -"},
             {"engine start; wait 10", NONE.c_str()},
         }},
        {"a pending code that lingers one good cycle",
         R"({"name": "slow", "dtc": "P0171", "monitor": "CCM", "linger_cycles": 1, "freeze_frame": "confirmed"})",
         {
             {"fault induce slow; engine start; wait 10; fault repair slow",
              "MIL off; pending P0171; stored -; permanent -; frame -"},
             {NEXT, "MIL off; pending P0171; stored -; permanent -; frame -"},
             {NEXT, "MIL off; pending P0171; stored -; permanent -; frame -"},
             {NEXT, NONE.c_str()},
         }},
        {"the operator's waits as passes of the vehicle's time: the same two trips",
         "",
         {
             {"fault induce ect-open; engine start; pass 6", "MIL off; pending P0118; stored -; permanent -; frame P0118"},
             {"key off; pass 30; engine start; pass 20",
              "MIL on; pending P0118; stored P0118; permanent P0118; frame P0118"},
         }},
        {"a three-trip fault",
         R"({"name": "eobd", "dtc": "P0340", "monitor": "CCM", "trips": 3})",
         {
             {"fault induce eobd; engine start; wait 10", "MIL off; pending P0340; stored -; permanent -; frame P0340"},
             {NEXT, "MIL off; pending P0340; stored -; permanent -; frame P0340"},
             {NEXT, "MIL on; pending P0340; stored P0340; permanent P0340; frame P0340"},
         }},
    };
    for (const FaultCase &c : kCases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(Load(Car(c.Faults)));
        EXPECT_EQ(Codes(), NONE);
        for (const Step &s : c.Steps) {
            SCOPED_TRACE(s.Script);
            ASSERT_NO_FATAL_FAILURE(Run(s.Script));
            EXPECT_EQ(Codes(), s.Codes);
        }
    }
}

// Forty warm-up cycles after the MIL went off, the stored code goes too.
TEST_F(SimLifeTest, StoredCodeGoesAfterFortyWarmUps) {
    Load(Car());
    Run("fault induce ect-open; engine start; wait 10; key off; engine start; wait 10; fault repair ect-open");
    for (int i = 0; i < 4; i++) Run(NEXT);
    ASSERT_EQ(Codes(), "MIL off; pending -; stored P0118; permanent -; frame P0118");
    const uint64_t warmUps = Pid("01 30");
    // A cold start each time: the engine cools for half an hour.
    for (int i = 0; i < 39; i++) Run("key off; wait 1800; engine start; wait 90");
    EXPECT_EQ(Pid("01 30"), warmUps + 39);
    EXPECT_EQ(Codes(), "MIL off; pending -; stored P0118; permanent -; frame P0118");
    Run("key off; wait 1800; engine start; wait 90; key off; key on");
    EXPECT_EQ(Codes(), NONE);
}

// IGNCNTR counts ignition cycles with an engine start; OBDCOND once per
// driving cycle that meets the general denominator, by the vehicle's rule.
TEST_F(SimLifeTest, CountersCountByTheRules) {
    struct Case {
        const char *Name;
        const char *Life;
        const char *Script;
        int Igncntr;  // counted up by the script
        int Obdcond;  // counted up by the script
        int CatComp;  // catalyst bank 1 COMP, counted up
        int CatCond;  // ... COND
    };
    const Case kCases[] = {
        {"an engine start counts the ignition cycle", "", "engine start; wait 5", 1, 0, 0, 0},
        {"a restart without key off is the same ignition cycle", "", "engine start; engine stop; engine start", 1, 0, 0,
         0},
        {"key on and off without a start counts nothing", "", "key off; key on; key off; key on", 0, 0, 0, 0},
        {"two ignition cycles", "", "engine start; key off; engine start", 2, 0, 0, 0},
        {"the drive-cycle drive meets the general denominator once", "", "engine start; drive carb; wait 705", 1, 1, 1,
         1},
        {"a second drive in the same cycle counts no more", "",
         "engine start; drive carb; wait 705; drive carb; wait 705", 1, 1, 1, 1},
        {"two cycles with the drive count twice", "",
         "engine start; drive carb; wait 705; key off; engine start; drive carb; wait 705", 2, 2, 2, 2},
        {"a short drive meets no denominator, the catalyst monitor does not run", "",
         "engine start; drive short; wait 180", 1, 0, 0, 0},
        {"idling for a quarter of an hour: never at speed", "", "engine start; idle 900; wait 900", 1, 0, 0, 0},
        {"a vehicle that never counts OBDCOND", R"("obdcond": "never")", "engine start; drive carb; wait 705", 1, 0, 1,
         0},
        {"a monitor that never runs counts no COMP", R"("monitor_runs": {"CAT": "never"})",
         "engine start; drive carb; wait 705", 1, 1, 0, 1},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(Load(Car("", c.Life)));
        const uint64_t obdcond = Ipt(0), igncntr = Ipt(1), comp = Ipt(2), cond = Ipt(3);
        ASSERT_NO_FATAL_FAILURE(Run(c.Script));
        EXPECT_EQ(Ipt(0), obdcond + c.Obdcond);
        EXPECT_EQ(Ipt(1), igncntr + c.Igncntr);
        EXPECT_EQ(Ipt(2), comp + c.CatComp);
        EXPECT_EQ(Ipt(3), cond + c.CatCond);
        // Bank 2 is not in use (0 and 0) and stays so; OBDCOND never passes IGNCNTR.
        EXPECT_EQ(Ipt(4), 0u);
        EXPECT_EQ(Ipt(5), 0u);
        EXPECT_LE(Ipt(0), Ipt(1));
    }
}

// When OBDCOND counts during the drive-cycle drive, by the vehicle's rule:
// the run time of the first answer that shows it.
TEST_F(SimLifeTest, ObdcondEarlyLateOrNever) {
    struct Case {
        const char *Life;
        const char *Drive;
        int RunTime;  // 0: it does not count
    };
    const Case kCases[] = {
        {R"("obdcond": "normal")", "carb", 600},  // the run time is met last
        {R"("obdcond": "early")", "carb", 480},     {R"("obdcond": "late")", "carb", 660},
        {R"("obdcond": "never")", "carb", 0},       {R"("obdcond": "normal")", "short", 0},
        {R"("obdcond": "normal")", "highway", 600},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.Life) + ", " + c.Drive);
        ASSERT_NO_FATAL_FAILURE(Load(Car("", c.Life)));
        Run(std::string("engine start; drive ") + c.Drive);
        const uint64_t before = Ipt(0);
        int seenAt = 0;
        for (int s = 1; s <= 900 && seenAt == 0; s++) {
            clock.AdvanceUs(1000000);
            if (Ipt(0) != before) seenAt = static_cast<int>(Pid("01 1F", 0, 2));
        }
        EXPECT_EQ(seenAt, c.RunTime);
        EXPECT_LE(Ipt(0), before + 1);
    }
}

// The drive sets speed, rpm, load and distances second by second; the run
// time counts from the engine start; monitors complete readiness after a
// clear, EVAP_DIST leaves $FFFF when the evaporative monitor has run.
TEST_F(SimLifeTest, TheVehicleFollowsItsDrive) {
    Load(Car());
    Run("clear");
    EXPECT_EQ(Hex(Answer("01 01")), "41 01 00 07 25 25");  // CAT, EVAP, O2S incomplete
    EXPECT_EQ(Hex(Answer("09 14")), "49 14 01 FF FF");
    Run("engine start; drive carb");
    const SimDrive *carb = SimFindDrive(gSimVehicle, "carb");
    ASSERT_NE(carb, nullptr);
    uint64_t ninthsOfMm = 0, t = 0;
    for (const SimDriveSegment &part : carb->Segments) {
        for (uint32_t s = 0; s < part.Seconds; s++, t++) {
            SCOPED_TRACE("run time " + std::to_string(t));
            EXPECT_EQ(Pid("01 1F", 0, 2), t);
            EXPECT_EQ(Pid("01 0D"), part.Kmh);
            const uint64_t rpm = Pid("01 0C", 0, 2) / 4;
            EXPECT_EQ(rpm, part.Kmh == 0 ? 800u : 800u + 28u * part.Kmh);
            EXPECT_EQ(Pid("01 31", 0, 2), ninthsOfMm / 9000000);  // whole km
            ninthsOfMm += part.Kmh * 2500u;                       // a second at 1 km/h is 2500 ninths of a millimetre
            clock.AdvanceUs(1000000);
        }
    }
    EXPECT_EQ(Pid("01 1F", 0, 2), t);
    EXPECT_EQ(Pid("01 0D"), 0u);  // the drive is over: the vehicle stands at idle
    EXPECT_EQ(Pid("01 0C", 0, 2) / 4, 800u);
    EXPECT_EQ(Pid("01 05"), 90u + 40);
    EXPECT_EQ(Field(Answer("01 A6"), 2, 4), 10000u + ninthsOfMm / 900000);  // 1000 km and more, in 0.1 km
    EXPECT_EQ(Hex(Answer("01 01")), "41 01 00 07 25 00");                   // every monitor complete since the clear
    EXPECT_EQ(Hex(Answer("01 41")), "41 41 00 07 25 00");                   // ... and in this driving cycle
    // The evaporative monitor ran at 600 s: 375 m since, at 30 km/h.
    EXPECT_EQ(Hex(Answer("09 14")), "49 14 01 00 00");
    // Key off ends the driving cycle: nothing is complete in the next one yet.
    Run("key off; key on");
    EXPECT_EQ(Hex(Answer("01 41")), "41 41 00 07 25 25");
    EXPECT_EQ(Hex(Answer("01 01")), "41 01 00 07 25 00");
}

// Bad actions say what is wrong and change nothing.
TEST_F(SimLifeTest, BadActionsChangeNothing) {
    struct Case {
        const char *Before;  // a script that sets the scene
        const char *Words;
        const char *Error;
    };
    const Case kCases[] = {
        {"", "fault repair ect-open", "fault \"ect-open\" is not induced: there is nothing to repair"},
        {"", "drive", "the engine is off: start it before driving"},
        {"", "drive carb", "the engine is off: start it before driving"},
        {"", "idle 60", "the engine is off: start it before idling"},
        {"", "fault induce oil-leak", "no fault \"oil-leak\" (this vehicle's faults: ect-open, misfire)"},
        {"engine start", "drive moon", "no drive \"moon\" (this vehicle's drives: carb, short, highway)"},
        {"fault induce ect-open", "fault induce ect-open", "fault \"ect-open\" is induced already"},
        {"engine start", "idle 0", "idle takes seconds from 1 to 86400"},
        {"", "time-scale 1001", "time-scale takes a whole number from 1 to 1000"},
        {"engine start", "pass 86401", "pass takes seconds from 1 to 86400"},
        {"", "key sideways", "key takes on or off"},
        {"", "fault fix ect-open", "fault takes induce or repair and the fault's name"},
        {"", "engine start now", "\"now\" is one word too many for engine"},
        {"", "honk",
         "\"honk\" is not an action of the vehicle's life (key on|off, engine start|stop, drive "
         "[PROFILE], idle SECONDS, fault induce|repair NAME, time-scale N, pass SECONDS)"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.Words);
        ASSERT_NO_FATAL_FAILURE(Load(Car()));
        ASSERT_NO_FATAL_FAILURE(Run(c.Before));
        char before[4096], after[4096], error[256] = "";
        SimDescribe(before, sizeof before);
        EXPECT_FALSE(SimLifeAction(c.Words, error, sizeof error));
        EXPECT_STREQ(error, c.Error);
        SimDescribe(after, sizeof after);
        EXPECT_STREQ(after, before);
    }
    // A vehicle without faults says so.
    Load(R"({"protocol": "ISO9141", "ecus": [{"id": "10", "key_bytes": "08 08"}]})");
    char error[256] = "";
    EXPECT_FALSE(SimLifeAction("fault induce ect-open", error, sizeof error));
    EXPECT_STREQ(error, "this vehicle has no faults to induce");
}

// The vehicle's clock runs as fast as the time scale says; the device's
// does not change.
TEST_F(SimLifeTest, TimeScale) {
    Load(Car("", R"("time_scale": 10)"));
    Run("engine start; wait 3");
    EXPECT_EQ(Pid("01 1F", 0, 2), 30u);
    Run("time-scale 30; wait 2");
    EXPECT_EQ(Pid("01 1F", 0, 2), 90u);
    Run("drive carb; wait 20");
    EXPECT_EQ(Pid("01 1F", 0, 2), 690u);
    EXPECT_EQ(Ipt(0), 101u);  // the drive of 705 s took 23.5 s of the device's
    Run("time-scale 1; wait 5");
    EXPECT_EQ(Pid("01 1F", 0, 2), 695u);
}

// A pass is the vehicle's own time going by at once, whatever its time
// scale: the device's clock stays where it is.
TEST_F(SimLifeTest, PassLetsTheVehiclesTimeGoBy) {
    Load(Car("", R"("time_scale": 10)"));
    Run("engine start");
    const uint64_t deviceUs = PlatformNowUs();
    Run("pass 90");
    EXPECT_EQ(Pid("01 1F", 0, 2), 90u);
    Run("drive carb; pass 705");
    EXPECT_EQ(Pid("01 1F", 0, 2), 795u);
    EXPECT_EQ(Ipt(0), 101u);  // the drive's general denominator counted
    EXPECT_EQ(PlatformNowUs(), deviceUs);
    EXPECT_EQ(Pid("01 05") - 40, 90u);
    Run("key off; pass 1800; key on");
    EXPECT_EQ(Pid("01 05") - 40, 30u);  // cold again after half an hour off
}

// A stop/start engine stops while the vehicle stands (RPM 0, still
// "running"): the run time counts on, or starts again at every restart.
TEST_F(SimLifeTest, StopStartEngine) {
    struct Case {
        const char *Life;
        uint64_t RunTimeAfterRestart;
    };
    const Case kCases[] = {
        {R"("stop_start": {"after_s": 3})", 101},
        {R"("stop_start": {"after_s": 3, "run_time": "restarts"})", 1},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.Life);
        Load(Car("", c.Life));
        Run("engine start; wait 2");
        EXPECT_EQ(Pid("01 0C", 0, 2), 800u * 4);
        Run("wait 2");
        EXPECT_EQ(Pid("01 0C", 0, 2), 0u);
        EXPECT_EQ(Pid("01 1F", 0, 2), 4u);
        EXPECT_TRUE(SimEngineRunning());
        const uint64_t ert = Field(Answer("09 16"), 3 + 16, 4), psa = Field(Answer("09 19"), 3, 4);
        Run("wait 66; drive short; wait 31");  // moving again after 30 s of idle
        EXPECT_EQ(Pid("01 0D"), 50u);
        EXPECT_EQ(Pid("01 1F", 0, 2), c.RunTimeAfterRestart);
        // The engine's run time counted only while it turned; the propulsion system's all along.
        EXPECT_EQ(Field(Answer("09 16"), 3 + 16, 4), ert + 1);
        EXPECT_EQ(Field(Answer("09 19"), 3, 4), psa + 97);
    }
}

// Run times, distances, fuel and the fueled-engine counter of service $09
// grow by the table; a clear zeroes the recent ones.
TEST_F(SimLifeTest, ActivityCountersGrow) {
    Load(Car());
    Run("engine start; wait 60; drive short; wait 180");
    const SimBytes inf16 = Answer("09 16"), inf17 = Answer("09 17");
    EXPECT_EQ(Field(inf16, 3, 4), 1u);      // IGNCNTR-R
    EXPECT_EQ(Field(inf16, 7, 4), 101u);    // IGNCNTR-L
    EXPECT_EQ(Field(inf16, 11, 4), 1u);     // FEOCNTR-R: the fueled engine ran 10 s
    EXPECT_EQ(Field(inf16, 19, 4), 240u);   // ERT-R
    EXPECT_EQ(Field(inf16, 23, 4), 1240u);  // ERT-L
    EXPECT_EQ(Field(inf16, 27, 4), 120u);   // IERT-R: 60 s + the drive's 30 s and 30 s of idle
    EXPECT_EQ(Field(inf17, 3, 4), 16u);     // DT-R: 120 s at 50 km/h, 1.67 km
    EXPECT_EQ(Field(inf17, 7, 4), 1016u);
    EXPECT_EQ(Field(Answer("09 12"), 3, 2), 101u);  // FEOCNTR
    EXPECT_EQ(Pid("01 4E", 0, 2), 4u);              // minutes since the codes were cleared
    Run("clear; wait 10");
    const SimBytes cleared = Answer("09 16");
    EXPECT_EQ(Field(cleared, 3, 4), 0u);
    EXPECT_EQ(Field(cleared, 7, 4), 101u);
    EXPECT_EQ(Field(cleared, 19, 4), 10u);
    EXPECT_EQ(Pid("01 31", 0, 2), 0u);
}
