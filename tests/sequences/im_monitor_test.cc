// im_monitor_test.cc - the I/M readiness monitor against the simulated vehicle, on the virtual clock with scripted keys
#include "sequences/im_monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sequences/buffers.h"
#include "session/ending.h"
#include "console/keyboard.h"
#include "log/log.h"
#include "log/user_input.h"
#include "obd/request.h"
#include "passthru/channel.h"
#include "platform/clock.h"
#include "sequences/ipt_compare.h"
#include "sim/device.h"
#include "sim/sim_control.h"
#include "sim/vehicle.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/section11_state.h"
#include "verify/sid01/support.h"
#include "verify/sid09/inf_ipt.h"

namespace {

using Lines = std::vector<std::string>;
using Ipt = std::vector<int>;

// The ECM's counters at Test 10.10: OBDCOND, IGNCNTR, CAT bank 1, O2 bank 1,
// EVAP and SO2 bank 1 in use (INF $08, 20 counters).
const Ipt kBaseline = {100, 150, 20, 90, 0, 0, 30, 90, 0, 0, 0, 0, 0, 0, 10, 90, 25, 90, 0, 0};
// The same after a drive that advanced every counter in use.
Ipt Advanced(Ipt ipt) {
    for (int &v : ipt)
        if (v) v++;
    return ipt;
}

std::string Numbers(const Ipt &ipt) {
    std::string text;
    for (size_t i = 0; i < ipt.size(); i++) text += (i ? ", " : "") + std::to_string(ipt[i]);
    return text;
}

const char *const kSparkMonitors = R"("MIS": "complete", "FUEL": "complete", "CCM": "complete",
    "CAT": "incomplete", "EVAP": "complete", "O2S": "complete", "HTR": "complete")";

// An ECM (7E8) with the monitors given (by default catalyst, EVAP, O2 sensor
// and heater, the catalyst incomplete), the counters given and further keys.
std::string Ecm(const Ipt &ipt, const std::string &more = "", const std::string &monitors = kSparkMonitors) {
    std::string ecm = R"({"name": "ECM", "id": "7E8", "delay_ms": 12,
        "pids": {"01": "auto", "0C": {"off": 0, "running": 720}, "0D": 0, "1C": "01", "1F": "auto", "41": "auto"},
        "monitors": {)" + monitors + "}";
    if (!ipt.empty()) ecm += ", \"ipt\": [" + Numbers(ipt) + "]";
    if (!more.empty()) ecm += ", " + more;
    return ecm + "}";
}
// An ECU `id` with PID $01 and only the comprehensive components monitor, no
// counters; it answers after the ECM (in the order of `delayMs`).
std::string PlainEcu(const std::string &id, const std::string &monitors = R"("CCM": "complete")", int delayMs = 20) {
    return R"({"id": ")" + id + R"(", "delay_ms": )" + std::to_string(delayMs) + R"(, "pids": {"01": "auto"},
        "monitors": {)" + monitors + "}}";
}
// An ECU with neither PID $01 nor in-use counters.
std::string MuteEcu(const std::string &id) { return R"({"id": ")" + id + R"(", "delay_ms": 30, "pids": {"05": 90}})"; }

// A running vehicle with these ECUs.
std::string Vehicle(const std::vector<std::string> &ecus, const std::string &protocol = "500K ISO15765 11 Bit",
                    const std::string &ignition = "spark") {
    std::string v = R"({"name": "monitor car", "protocol": ")" + protocol + R"(", "ignition": ")" + ignition +
                    R"(", "state": {"ignition": "on", "engine": "running"}, "ecus": [)";
    for (size_t i = 0; i < ecus.size(); i++) v += (i ? ", " : "") + ecus[i];
    return v + "]}";
}
// The ECM and the TCM (7E9).
std::string Vehicle(const Ipt &ipt, const std::string &ecmMore = "") {
    return Vehicle({Ecm(ipt, ecmMore), PlainEcu("7E9")});
}

// Changes the simulated vehicle as a drive would.
void ChangeEcu(int ecu, const std::function<void(SimEcu &)> &change) {
    std::lock_guard<std::mutex> lock(gSimMutex);
    change(gSimVehicle.Ecus[static_cast<size_t>(ecu)]);
}
void SetIpt(SimEcu &e, const Ipt &ipt, uint8_t inf = 0x08) {
    SimBytes bytes;
    for (int v : ipt) {
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
    }
    e.Infs[inf].Off = e.Infs[inf].Running = bytes;
    e.InfNodi[inf] = static_cast<uint8_t>(ipt.size());
}
constexpr uint8_t CAT = 0x01;

class ImMonitorTest : public EngineSimTest {
  protected:
    ~ImMonitorTest() override {
        ReleaseSection11Buffers();
        gRunIncomplete = gOperatorAbort = 0;
    }

    // The vehicle connected and its support read, Test 10.10's baseline
    // captured, and what Test 11.1 keeps: PID $01 and the counters.
    void Prepare(const std::string &vehicle, VehicleAnswers answers = DescribedVehicle(2, US_OBDII, 2022)) {
        // A fresh device and stores for each case of a table.
        ReleaseSection11Buffers();
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        gRunIncomplete = gOperatorAbort = 0;
        Connect(vehicle, answers);
        ASSERT_EQ(PrepareImMonitor(), PASS);
        start_ = PlatformTickMs();
        MarkLog();
        console_.ClearScreen();
    }
    // At `ms` after the monitor started.
    void At(uint32_t ms, std::function<void()> event) { clock_.At(start_ + ms, std::move(event)); }
    // A key at `ms` after the start; an extended key (KEY_EXTENDED | code) as
    // the console gives it, in two codes.
    void KeyAt(uint32_t ms, int code) {
        if (code & KEY_EXTENDED) console_.KeyAt(start_ + ms, 0xE0);
        console_.KeyAt(start_ + ms, code & 0xFF);
    }
    void Drive(uint32_t ms, bool catComplete = true) {
        At(ms, [catComplete] {
            ChangeEcu(0, [catComplete](SimEcu &e) {
                SetIpt(e, Advanced(kBaseline));
                if (catComplete) e.Monitors.IncompleteC = static_cast<uint8_t>(e.Monitors.IncompleteC & ~CAT);
            });
        });
    }
    // The screen's rows `first` to `last` at `ms` after the start, into *rows.
    void Capture(uint32_t ms, int first, int last, Lines *rows) {
        At(ms, [this, first, last, rows] {
            for (int y = first; y <= last; y++) rows->push_back(console_.Row(y));
        });
    }
    // The monitor, with the periodic messages stopped as Test 11.2 does.
    int Run(int resumed = 0) { return RunImMonitor(resumed, resumed ? start_ : 0); }
    // Seconds the monitor ran.
    uint32_t Seconds() const { return (PlatformTickMs() - start_) / 1000; }

    uint32_t start_ = 0;
};

std::string Blanks(size_t n) { return std::string(n, ' '); }

// The screen rows of the spark-ignition layout with the ECM selected, its
// states, counters and the two status rows as given.
struct SparkScreen {
    std::string Status;   // row 3 after "ECU Status: "
    std::string Catalyst; // the catalyst monitor's state
    Ipt Current;          // the ECM's counters now
    std::string TestStatus;
};
Lines SparkRows(const SparkScreen &s) {
    auto pair = [](const char *label, int k, const Ipt &base, const Ipt &now) {
        char row[96];
        snprintf(row, sizeof row, "%-20s%-5d%-5d%-5d%d", label, base[k], base[k + 1], now[k], now[k + 1]);
        return Blanks(40) + row;
    };
    const Ipt &b = kBaseline, &n = s.Current;
    return {
        "",
        " Page:  1    1        2        3        4        5        6        7        8",
        " ECU List:   7E8      7E9",
        " ECU Status: " + s.Status,
        "",
        " I/M STATUS                             RATE BASED COUNTER",
        " Oxygen Sensor Monitor   Complete       OBD Monitoring Conditions     " + std::to_string(n[0]),
        " Oxygen Sensor Heater    Complete       Ignition Counter              " + std::to_string(n[1]),
        " Catalyst Monitor        " + s.Catalyst,
        " Catalyst Heater         Not Supported                      Initial   Current",
        " GPF                     Not Supported                      N    D    N    D",
        " Evaporative Emissions   Complete       " + pair("Catalyst B1", 2, b, n).substr(40),
        " EGR/VVT                 Not Supported  " + pair("Catalyst B2", 4, b, n).substr(40),
        " AIR                     Not Supported  " + pair("Oxygen Sensor B1", 6, b, n).substr(40),
        " Fuel Trim               Complete       " + pair("Oxygen Sensor B2", 8, b, n).substr(40),
        " Misfire                 Complete       " + pair("EGR/VVT", 10, b, n).substr(40),
        " Comp / Comp             Complete       " + pair("AIR", 12, b, n).substr(40),
        pair("EVAP", 14, b, n),
        pair("Sec O2 Sensor B1", 16, b, n),
        pair("Sec O2 Sensor B2", 18, b, n),
        Blanks(40) + "AFRI Sensor B1      Not Supported",
        Blanks(40) + "AFRI Sensor B2      Not Supported",
        Blanks(40) + "PF Sensor B1        Not Supported",
        Blanks(40) + "PF Sensor B2        Not Supported",
        "",
        " Test Status: " + s.TestStatus,
        " Press ESC to exit, a number to change ECU display, or F to FAIL",
        "",
    };
}

Lines ScreenRows(const ScriptedConsole &console, int rows = 28) {
    Lines out;
    for (int y = 0; y < rows; y++) out.push_back(console.Row(y));
    return out;
}

// The attribute of the cells from (x, y) on, `n` of them, when they are all
// alike; 0 when they differ.
uint8_t CellsAttribute(const ScriptedConsole &console, int x, int y, int n) {
    const uint8_t a = console.Attribute(x, y);
    for (int i = 1; i < n; i++)
        if (console.Attribute(x + i, y) != a) return 0;
    return a;
}

// The summary's lines of one ECU's states.
Lines StateSummary(const std::vector<std::string> &states) {
    static const char *const kLabels[] = {"Oxygen Sensor Monitor", "Oxygen Sensor Heater", "Catalyst Monitor",
                                          "Catalyst Heater",       "GPF",                  "Evaporative Emissions",
                                          "EGR/VVT",               "AIR",                  "Fuel Trim",
                                          "Misfire",               "Comp / Comp"};
    Lines out = {"INFORMATION: I/M STATUS"};
    for (size_t r = 0; r < states.size(); r++) {
        char line[96];
        snprintf(line, sizeof line, "INFORMATION: %-25s  %s", kLabels[r], states[r].c_str());
        out.push_back(line);
    }
    return out;
}
const char *const NS = "Not Supported";
Lines EcmStates(const std::string &catalyst) {
    return StateSummary({"Complete", "Complete", catalyst, NS, NS, "Complete", NS, NS, "Complete", "Complete",
                         "Complete"});
}
Lines TcmStates() { return StateSummary({NS, NS, NS, NS, NS, NS, NS, NS, NS, NS, "Complete"}); }
Lines EcmCounters(const Ipt &now) {
    static const char *const kPairs[] = {"Catalyst B1", "Catalyst B2", "Oxygen Sensor B1", "Oxygen Sensor B2",
                                         "EGR/VVT",     "AIR",         "EVAP",             "Sec O2 Sensor B1",
                                         "Sec O2 Sensor B2"};
    char line[128];
    Lines out = {"INFORMATION: RATE BASED COUNTER         Initial     Current"};
    snprintf(line, sizeof line, "INFORMATION: %-25s  %-8d    %-8d", "OBD Monitoring Conditions", kBaseline[0], now[0]);
    out.push_back(line);
    snprintf(line, sizeof line, "INFORMATION: %-25s  %-8d    %-8d", "Ignition Counter", kBaseline[1], now[1]);
    out.push_back(line);
    out.push_back("INFORMATION:                            N    D      N    D");
    for (int p = 0; p < 9; p++) {
        const int k = 2 + 2 * p;
        snprintf(line, sizeof line, "INFORMATION: %-25s  %-4d %-4d   %-4d %-4d", kPairs[p], kBaseline[k],
                 kBaseline[k + 1], now[k], now[k + 1]);
        out.push_back(line);
    }
    return out;
}

// The lines from the summary's first line on.
Lines FromSummary(const Lines &lines) {
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i] == "INFORMATION: On exit from Test 11.2 the following were the conditions:")
            return Lines(lines.begin() + static_cast<long>(i), lines.end());
    return {};
}
bool Has(const Lines &lines, const std::string &text) {
    for (const std::string &l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

TEST_F(ImMonitorTest, AMonitorThatCompletesDuringTheDrive) {
    Prepare(Vehicle(kBaseline));
    Drive(5000);
    EXPECT_EQ(Run(), PASS);
    EXPECT_EQ(Seconds(), 5u);  // the sixth pass found everything done
    EXPECT_EQ(ScreenRows(console_), SparkRows({"Done     Done", "Complete", Advanced(kBaseline), "Normal"}));
    EXPECT_EQ(CellsAttribute(console_, 13, 2, 8), 248);  // the selected ECU's id
    EXPECT_EQ(CellsAttribute(console_, 22, 2, 8), 7);
    EXPECT_EQ(CellsAttribute(console_, 70, 6, 5), 7);  // every counter advanced: none highlighted
    EXPECT_EQ(CellsAttribute(console_, 70, 11, 10), 7);
    EXPECT_EQ(console_.Cursor(), std::make_pair(0, 27));  // where the layout left it

    const Lines logged = Logged();
    Lines summary = {"INFORMATION: On exit from Test 11.2 the following were the conditions:",
                     "INFORMATION: ECU ID: 7E8    Status: Done"};
    for (const Lines &part : {EcmStates("Complete"), EcmCounters(Advanced(kBaseline)),
                              Lines{"INFORMATION: ECU ID: 7E9    Status: Done"}, TcmStates(),
                              Lines{"INFORMATION: No IUMPR data because SID $09 IPT (INF $08 or INF $0B) not supported."}})
        summary.insert(summary.end(), part.begin(), part.end());
    EXPECT_EQ(FromSummary(logged), summary);
    // The file got the traffic of the first pass and of the pass that saw
    // the change, nothing of the four passes between; no timer PIDs.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "NETWORK: REQ MSG:  ISO15765 00 00 07 DF 01 01 "), 2);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "NETWORK: REQ MSG:  ISO15765 00 00 07 DF 09 08 "), 2);
    EXPECT_FALSE(Has(logged, "07 DF 01 0D"));
    EXPECT_FALSE(Has(logged, "FAILURE"));
    EXPECT_EQ(gScreenEchoOff, 0);
    EXPECT_EQ(gLogBuffered, 0);
    EXPECT_EQ(gRunIncomplete, 0);
}

TEST_F(ImMonitorTest, OneThatNeverCompletesEndsWithEscape) {
    Prepare(Vehicle(kBaseline));
    KeyAt(8500, KEY_ESC);
    EXPECT_EQ(Run(), INCOMPLETE);
    EXPECT_EQ(Seconds(), 8u);
    Lines expected = SparkRows({"         Done", "Incomplete", kBaseline, "Normal"});
    expected.pop_back();  // row 27 has the line of the escape
    EXPECT_EQ(ScreenRows(console_, 27), expected);
    EXPECT_EQ(CellsAttribute(console_, 25, 8, 13), 248);  // "Incomplete", highlighted
    // The counters that did not advance are highlighted: OBDCOND, IGNCNTR, and
    // those of the banks in use (CAT 1, O2 1, EVAP, SO2 1); the baseline never.
    const struct {
        int x, y;
        uint8_t attribute;
    } kCells[] = {
        {70, 6, 248}, {70, 7, 248}, {70, 11, 248}, {75, 11, 248}, {70, 12, 7},   {70, 13, 248}, {75, 13, 248},
        {70, 14, 7},  {70, 17, 248}, {75, 17, 248}, {70, 18, 248}, {75, 18, 248}, {70, 19, 7},  {60, 11, 7},
    };
    for (const auto &c : kCells) EXPECT_EQ(console_.Attribute(c.x, c.y), c.attribute) << c.x << "," << c.y;
    EXPECT_EQ(console_.Row(27), "INFORMATION: Test 11 aborted by user");  // the echo is back on for it

    Lines summary = {"INFORMATION: On exit from Test 11.2 the following were the conditions:",
                     "INFORMATION: ECU ID: 7E8    Status:     "};
    for (const Lines &part : {EcmStates("Incomplete"), EcmCounters(kBaseline)})
        summary.insert(summary.end(), part.begin(), part.end());
    const Lines logged = FromSummary(Logged());
    ASSERT_GE(logged.size(), summary.size());
    EXPECT_EQ(Lines(logged.begin(), logged.begin() + static_cast<long>(summary.size())), summary);
    EXPECT_TRUE(Has(Logged(), "INFORMATION: Test 11 aborted by user"));
    EXPECT_EQ(gRunIncomplete, 1);  // the run is interrupted and incomplete
    EXPECT_EQ(gOperatorAbort, 1);
}

// Columns: what the row shows; the vehicle; the operator's compliance type;
// the keys (ms after the start, code); when the drive completes the ECM
// (0: never); the result; the seconds the monitor ran; the Test Status
// field and its attribute; a line the log must hold.
struct WayOut {
    const char *name;
    std::string vehicle;
    int compliance;
    std::vector<std::pair<uint32_t, int>> keys;
    uint32_t drive;
    int result;
    uint32_t seconds;
    const char *testStatus;
    uint8_t attribute;
    const char *line;
};

TEST_F(ImMonitorTest, TheWaysOut) {
    // The second PID $01 request (the monitor's first) is answered late.
    const std::string late = R"("overrides": [{"request": "01 01", "delay_ms": 60, "times": 2}])";
    const WayOut kCases[] = {
        {"F fails it", Vehicle(kBaseline), US_OBDII, {{1500, 'f'}}, 0, FAIL, 1, "Normal", 7,
         "FAILURE: Test 11 failed by user"},
        {"F in capitals", Vehicle(kBaseline), US_OBDII, {{2500, 'F'}}, 0, FAIL, 2, "Normal", 7,
         "FAILURE: Test 11 failed by user"},
        {"a late answer, then everything done: FAIL after that pass", Vehicle(kBaseline, late), US_OBDII, {}, 3000, FAIL,
         4, "FAILURE", 248, "FAILURE: ECU 7E8  OBD Response was later than allowed (> 50msec)"},
        {"no ECU with PID $01 or counters: PASS at the first pass", Vehicle({MuteEcu("7E8"), MuteEcu("7E9")}),
         EOBD_NO_IUMPR, {}, 0, PASS, 0, "Normal", 7,
         "INFORMATION: SID $09 IPT (INF $08 or INF $0B) not supported"},
        {"the same for a US vehicle, which needs the counters: FAIL", Vehicle({MuteEcu("7E8"), MuteEcu("7E9")}),
         US_OBDII, {}, 0, FAIL, 1, "FAILURE", 248, "FAILURE: INF $8 not supported (Required for MY 2010 and later Spark Ignition Vehicles)"},
        {"keys of no meaning change nothing", Vehicle(kBaseline), US_OBDII,
         {{1100, 'x'}, {1200, KEY_EXTENDED | 0x48}, {1300, '9'}, {1400, '2'}, {1500, KEY_PAGE_DOWN}, {1600, KEY_ESC}}, 0,
         INCOMPLETE, 1, "Normal", 7, "INFORMATION: Test 11 aborted by user"},
    };
    for (const WayOut &c : kCases) {
        SCOPED_TRACE(c.name);
        ResetLogGlobals();
        Prepare(c.vehicle, DescribedVehicle(2, c.compliance, 2022));
        for (const auto &[ms, code] : c.keys) KeyAt(ms, code);
        if (c.drive) Drive(c.drive);
        EXPECT_EQ(Run(), c.result);
        EXPECT_EQ(Seconds(), c.seconds);
        EXPECT_EQ(console_.Row(25), std::string(" Test Status: ") + c.testStatus);
        EXPECT_EQ(console_.Attribute(14, 25), c.attribute);
        EXPECT_TRUE(Has(Logged(), c.line)) << c.line;
        EXPECT_FALSE(FromSummary(Logged()).empty());
        EXPECT_EQ(gRunIncomplete, c.result == INCOMPLETE ? 1 : 0);
        EXPECT_EQ(console_.KeysLeft(), 0u);
    }
}

TEST_F(ImMonitorTest, DisabledInThisDriveCycleOrIncomplete) {
    // PID $41 data C without the catalyst bit: the catalyst monitor is not
    // enabled in this drive cycle. An ECM without PID $41 cannot tell.
    const struct {
        const char *name;
        std::string vehicle;
        const char *state;
        uint8_t attribute;
    } kCases[] = {
        {"PID $41 shows it disabled",
         Vehicle(kBaseline, R"("overrides": [{"request": "01 41", "answer": ["41 41 00 07 64 65"]}])"), "Disabled", 12},
        {"PID $41 shows it enabled", Vehicle(kBaseline), "Incomplete", 248},
        {"no PID $41", Vehicle({R"({"name": "ECM", "id": "7E8", "pids": {"01": "auto", "0C": 720}, "monitors": {)" +
                                    std::string(kSparkMonitors) + "}, \"ipt\": [" + Numbers(kBaseline) + "]}",
                                PlainEcu("7E9")}),
         "Incomplete", 248},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        ResetLogGlobals();
        Prepare(c.vehicle);
        KeyAt(1500, KEY_ESC);
        EXPECT_EQ(Run(), INCOMPLETE);
        EXPECT_EQ(console_.Row(8), std::string(" Catalyst Monitor        ") + c.state);
        EXPECT_EQ(CellsAttribute(console_, 25, 8, 13), c.attribute);  // the whole field
        EXPECT_EQ(console_.Attribute(38, 8), 7);
        EXPECT_TRUE(Has(FromSummary(Logged()), std::string("Catalyst Monitor           ") + c.state));
    }
}

TEST_F(ImMonitorTest, PagesOfTenEcus) {
    // Nine ECUs whose catalyst never completes and a tenth with neither
    // PID $01 nor counters, which is done from the start though its page is
    // never shown before Page Up.
    std::vector<std::string> ecus;
    for (int i = 0; i < 9; i++)
        ecus.push_back(PlainEcu(std::to_string(10 + i), R"("CCM": "complete", "CAT": "incomplete")", 10 + i));
    ecus.push_back(MuteEcu("19"));
    Prepare(Vehicle(ecus, "500K ISO15765 29 Bit"), DescribedVehicle(10, EOBD_NO_IUMPR, 2022));
    ASSERT_EQ(gEcuCount, 10);
    Lines afterThree, page2, afterSecondUp, afterThreeOnPage2, page1;
    KeyAt(1500, '3');
    Capture(1800, 1, 3, &afterThree);
    KeyAt(2500, KEY_PAGE_UP);
    Capture(2800, 1, 3, &page2);
    KeyAt(3000, 'I');  // the second code of Page Up, or I: there is no page 3
    Capture(3300, 1, 3, &afterSecondUp);
    KeyAt(3500, '3');  // no ECU in column 3 of page 2
    Capture(3800, 1, 3, &afterThreeOnPage2);
    KeyAt(4000, 'Q');  // Page Down's second code, or Q
    Capture(4300, 1, 3, &page1);
    KeyAt(4500, KEY_ESC);
    EXPECT_EQ(Run(), INCOMPLETE);

    auto id = [](int ecu) {
        char text[16];
        snprintf(text, sizeof text, "%-9X", GetEcuId(ecu));
        return std::string(text);
    };
    std::string firstIds;
    for (int i = 0; i < 7; i++) firstIds += id(i);
    firstIds += id(7).substr(4);  // the last column ends at the screen's edge: the id's low digits
    auto trim = [](std::string t) { return t.erase(t.find_last_not_of(' ') + 1); };
    const std::string numbers = " Page:  1    1        2        3        4        5        6        7        8";
    const Lines kPage1 = {numbers, trim(" ECU List:   " + firstIds), " ECU Status:"};
    const Lines kPage2 = {" Page:  2    1        2        3        4        5        6        7        8",
                          trim(" ECU List:   " + id(8) + id(9)), " ECU Status:          Done"};
    EXPECT_EQ(afterThree, kPage1);
    EXPECT_EQ(page2, kPage2);
    EXPECT_EQ(afterSecondUp, kPage2);
    EXPECT_EQ(afterThreeOnPage2, kPage2);
    EXPECT_EQ(page1, kPage1);
    // After the page changes column 1 is the selected one.
    EXPECT_EQ(CellsAttribute(console_, 13, 2, 8), 248);
    EXPECT_EQ(CellsAttribute(console_, 31, 2, 8), 7);
    const Lines summary = FromSummary(Logged());
    EXPECT_TRUE(Has(summary, "INFORMATION: ECU ID: " + trim(id(9)) + "    Status: Done"));
    EXPECT_TRUE(Has(summary, "INFORMATION: ECU ID: " + trim(id(8)) + "    Status:     "));
}

TEST_F(ImMonitorTest, TheThirdColumnSelected) {
    std::vector<std::string> ecus = {Ecm(kBaseline), PlainEcu("7E9"),
                                     PlainEcu("7EA", R"("CCM": "complete", "CAT": "incomplete")", 25)};
    Prepare(Vehicle(ecus), DescribedVehicle(3, US_OBDII, 2022));
    Lines states;
    KeyAt(1500, '3');
    Capture(2400, 2, 16, &states);  // the key is read after the second pass's requests
    KeyAt(2500, KEY_ESC);
    EXPECT_EQ(Run(), INCOMPLETE);
    ASSERT_EQ(states.size(), 15u);
    EXPECT_EQ(states[0], " ECU List:   7E8      7E9      7EA");
    EXPECT_EQ(states[6], " Catalyst Monitor        Incomplete");
    EXPECT_EQ(states[4], " Oxygen Sensor Monitor   Not Supported  OBD Monitoring Conditions     No Support");
    EXPECT_EQ(states[5], " Oxygen Sensor Heater    Not Supported  Ignition Counter              No Support");
    EXPECT_EQ(states[9], " Evaporative Emissions   Not Supported  Catalyst B1         Not Supported");
    EXPECT_EQ(CellsAttribute(console_, 31, 2, 8), 248);
    EXPECT_EQ(CellsAttribute(console_, 13, 2, 8), 7);
}

TEST_F(ImMonitorTest, DtcDetectedUntilAPollFindsNone) {
    Prepare(Vehicle(kBaseline, R"("dtcs": {"pending": ["P0420"]})"));
    Lines at10, at32;
    Capture(10000, 25, 25, &at10);
    At(20000, [] { ChangeEcu(0, [](SimEcu &e) { e.PendingDtcs.clear(); }); });
    Capture(31500, 25, 25, &at32);  // the poll of the 31st pass found none
    KeyAt(32000, KEY_ESC);
    EXPECT_EQ(Run(), INCOMPLETE);
    EXPECT_EQ(at10, Lines{" Test Status: Normal" + Blanks(20) + "DTC Detected"});
    EXPECT_EQ(at32, Lines{" Test Status: Normal"});
    EXPECT_EQ(CellsAttribute(console_, 40, 25, 13), 7);
    const Lines logged = Logged();
    EXPECT_TRUE(Has(logged, "P0420"));
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "NETWORK: REQ MSG:  ISO15765 00 00 07 DF 07 "), 1);
}

TEST_F(ImMonitorTest, TheDriveCycleTimersOfAResumedTest) {
    // The engine starts as the monitor does and the vehicle drives the CARB
    // drive: 45 s idle, 360 s at 60 km/h (37 mph), 240 s at 30 km/h, 60 s
    // idle. The idle, at-speed and run-time criteria are met in turn. The
    // at-speed time counts from the run time of the reading before the first
    // at speed (44 s), so it is full at 344 s. Without PID $1F the run time is
    // the tick's whole seconds less those of the engine start: up to one
    // second more than the time between them.
    const struct {
        const char *name;
        bool pid1F;
        Lines lines;
        int lastRunTime;
    } kCases[] = {
        {"run time from PID $1F",
         true,
         {"INFORMATION: Idle Time = 30;  Speed Time = 0;  Run Time = 30  *IDLE DONE*",
          "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 344  *AT SPEED DONE*",
          "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 600  *RUN TIME DONE*",
          "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 605"},
         605},
        {"run time from the tick, engine speed from PID $0C",
         false,
         {"INFORMATION: Idle Time = 30;  Speed Time = 0;  Run Time = 30  *IDLE DONE*",
          "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 345  *AT SPEED DONE*",
          "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 600  *RUN TIME DONE*",
          "INFORMATION: Idle Time = 30;  Speed Time = 300;  Run Time = 606"},
         606},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        ResetLogGlobals();
        std::string ecm = Ecm(kBaseline);
        if (!c.pid1F) ecm.replace(ecm.find(R"("1F": "auto", )"), strlen(R"("1F": "auto", )"), "");
        Prepare(Vehicle({ecm, PlainEcu("7E9")}));
        SimSetEngineRunning(false);
        SimSetEngineRunning(true);
        char error[128] = "";
        ASSERT_TRUE(SimLifeAction("drive carb", error, sizeof error)) << error;
        start_ = PlatformTickMs();
        KeyAt(605500, KEY_ESC);
        EXPECT_EQ(Run(1), INCOMPLETE);
        Lines timerLines;
        for (const std::string &l : Logged())
            if (l.find("Idle Time = ") != std::string::npos) timerLines.push_back(l);
        EXPECT_EQ(timerLines, c.lines);
        EXPECT_EQ(console_.Row(24), " Cont. Idle (Sec.): 30        At Speed (Sec.): 300      Run Time (Sec.): " +
                                        std::to_string(c.lastRunTime));
    }
}

TEST_F(ImMonitorTest, TheCompressionIgnitionLayoutBoundsItsRows) {
    // INF $0B with 18 counters at Test 10.10; during the drive the ECM
    // reports 28 (the form checks are off while driving): neither the screen
    // nor the summary shows more pairs than the layout has rows.
    const Ipt base = {100, 150, 5, 50, 10, 50, 12, 50, 8, 50, 9, 50, 0, 0, 0, 0, 7, 50};
    Ipt wide = Advanced(base);
    for (int i = 0; i < 10; i++) wide.push_back(1);
    const std::string monitors = R"("MIS": "complete", "FUEL": "complete", "CCM": "complete", "HCCAT": "incomplete",
        "NCAT": "complete", "EGS": "complete", "PM": "complete")";
    Prepare(Vehicle({Ecm(base, "", monitors), PlainEcu("7E9")}, "500K ISO15765 11 Bit", "compression"),
            DescribedVehicle(2, US_OBDII, 2022, DIESEL));
    At(2000, [wide] { ChangeEcu(0, [wide](SimEcu &e) { SetIpt(e, wide, 0x0B); }); });
    KeyAt(3500, KEY_ESC);
    EXPECT_EQ(Run(), INCOMPLETE);
    const Lines rows = ScreenRows(console_);
    EXPECT_EQ(rows[6], " EGS                     Complete       OBD Monitoring Conditions     101");
    EXPECT_EQ(rows[8], " NMHC Catalyst           Incomplete");
    EXPECT_EQ(rows[11], " Reserved                Not Supported  HCCAT               5    50   6    51");
    EXPECT_EQ(rows[18], Blanks(40) + "FUEL                7    50   8    51");
    for (int y = 19; y < 24; y++) EXPECT_EQ(rows[static_cast<size_t>(y)], "") << y;

    // The ECM's pair lines: after its header line, up to the next ECU.
    Lines pairs;
    bool inPairs = false;
    for (const std::string &l : FromSummary(Logged())) {
        if (l.find("ECU ID:") != std::string::npos) inPairs = false;
        if (inPairs) pairs.push_back(l);
        if (l == "INFORMATION:                            N    D      N    D") inPairs = true;
    }
    ASSERT_EQ(pairs.size(), 9u);  // HCCAT ... FUEL and the layout's empty ninth row
    EXPECT_EQ(pairs[0], "INFORMATION: HCCAT                      5    50     6    51  ");
    EXPECT_EQ(pairs[7], "INFORMATION: FUEL                       7    50     8    51  ");
    EXPECT_EQ(pairs[8], "INFORMATION:                            0    0      1    1   ");
}

}  // namespace
