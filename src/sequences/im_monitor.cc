// im_monitor.cc - Test 11.2's I/M readiness monitor: pages, fields, colours, keys, timers and the exit summary
#include "sequences/im_monitor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "console/keyboard.h"
#include "console/screen.h"
#include "log/log.h"
#include "log/user_input.h"
#include "obd/request.h"
#include "platform/clock.h"
#include "sequences/ipt_compare.h"
#include "sequences/section11_data.h"
#include "session/ending.h"
#include "verify/dtc/dtc.h"
#include "verify/sid09/vehicle_information.h"

const char *const kImStateTexts[IM_STATE_COUNT] = {"Complete", "Incomplete", "Not Supported", "Disabled",
                                                   "Invalid",  "Normal",     "FAILURE"};

namespace {

constexpr uint8_t PID_MONITOR_STATUS = 0x01;
constexpr uint8_t PID_RPM = 0x0C;
constexpr uint8_t PID_SPEED = 0x0D;
constexpr uint8_t PID_RUN_TIME = 0x1F;
constexpr uint8_t PID_MONITOR_CYCLE = 0x41;

constexpr int COLUMNS = 8;            // ECUs a page shows
constexpr int MAX_PAGES = 30;
constexpr uint32_t PASS_MS = 1000;    // a pass of requests at most once a second
constexpr int DTC_POLL_PASSES = 30;   // the codes are polled every this many passes
constexpr int SPARK_COUNTERS = 28;    // counters the spark-ignition layout shows
constexpr int COMPRESSION_COUNTERS = 18;
constexpr int SPARK_NO_IPT_COUNT = 20;        // the count an ECU without IPT is given, spark ignition
constexpr int COMPRESSION_NO_IPT_COUNT = 18;  // ... compression ignition
constexpr int IPT_REQUIRED_YEAR = 2010;       // INF $08 or $0B required from this model year
constexpr int IPT_US_REQUIRED_YEAR = 2005;    // US and HD vehicles report IPT from here

// The drive-cycle criteria the timers show (seconds), and what counts as
// running, idle and at speed.
constexpr int IDLE_SECONDS = 30;
constexpr int SPEED_SECONDS = 300;
constexpr int RUN_SECONDS = 600;
constexpr int RUNNING_RPM = 450;  // without PID $1F: running above this
constexpr int IDLE_MPH = 1;       // idle at or below
constexpr int SPEED_MPH = 25;     // at speed at or above

// Status flags of the monitor.
constexpr int FLAG_FAILURE = 1;  // a failure was seen
constexpr int FLAG_DTC = 2;      // the latest poll found a code
constexpr int FLAGS_NEVER_SHOWN = -1;

// Done bits of the timers.
constexpr int DONE_IDLE = 1, DONE_SPEED = 2, DONE_RUN = 4, DONE_ALL = 7;
enum TimerState { TIMER_START = 255, TIMER_EVALUATE = 0, TIMER_IDLE = 1, TIMER_SPEED = 2, TIMER_DONE = 3 };

// ---- The screen -----------------------------------------------------------------

// The readiness rows. Columns: screen row; the spark- and the
// compression-ignition label; the PID $01 byte (0 data B, 1 C) and bit that
// announce the monitor; the byte (0 B, 2 D) and bit that show it incomplete;
// whether PID $41 can show it disabled for this drive cycle (the same byte
// and bit as the announcement).
struct ImRow {
    int Row;
    const char *Spark;
    const char *Compression;
    int SupportByte, SupportBit;
    int IncompleteByte, IncompleteBit;
    bool CycleBit;
};
constexpr int DATA_B = 0, DATA_C = 1, DATA_D = 2;
constexpr ImRow kImRows[IM_STATUS_COUNT] = {
    {6, "Oxygen Sensor Monitor", "EGS", DATA_C, 5, DATA_D, 5, true},
    {7, "Oxygen Sensor Heater", "PM", DATA_C, 6, DATA_D, 6, true},
    {8, "Catalyst Monitor", "NMHC Catalyst", DATA_C, 0, DATA_D, 0, true},
    {9, "Catalyst Heater", "NOx Aftertreatment", DATA_C, 1, DATA_D, 1, true},
    {10, "GPF", "Reserved", DATA_C, 4, DATA_D, 4, true},
    {11, "Evaporative Emissions", "Reserved", DATA_C, 2, DATA_D, 2, true},
    {12, "EGR/VVT", "EGR/VVT", DATA_C, 7, DATA_D, 7, true},
    {13, "AIR", "BP", DATA_C, 3, DATA_D, 3, true},
    {14, "Fuel Trim", "Fuel Trim", DATA_B, 1, DATA_B, 5, true},
    {15, "Misfire", "Misfire", DATA_B, 0, DATA_B, 4, true},
    {16, "Comp / Comp", "Comp / Comp", DATA_B, 2, DATA_B, 6, false},
};

// The counter pairs' labels, one row each from row 11. Columns: the
// spark-ignition label (INF $08); the compression-ignition one (INF $0B),
// null where that layout has no row.
struct ImCounterRow {
    const char *Spark;
    const char *Compression;
};
constexpr int FIRST_COUNTER_ROW = 11;
constexpr ImCounterRow kImCounterRows[] = {
    {"Catalyst B1", "HCCAT"},           {"Catalyst B2", "NCAT"},         {"Oxygen Sensor B1", "NADS"},
    {"Oxygen Sensor B2", "PM"},         {"EGR/VVT", "EGS"},              {"AIR", "EGR/VVT"},
    {"EVAP", "BP"},                     {"Sec O2 Sensor B1", "FUEL"},    {"Sec O2 Sensor B2", "                "},
    {"AFRI Sensor B1", nullptr},        {"AFRI Sensor B2", nullptr},     {"PF Sensor B1", nullptr},
    {"PF Sensor B2", nullptr},
};
constexpr int COUNTER_ROWS = sizeof kImCounterRows / sizeof kImCounterRows[0];
static_assert(FIRST_COUNTER_ROW + COUNTER_ROWS == 24, "the counter rows end above the timers' row");

// The texts both layouts share (the labels above are drawn before them);
// the last, empty, leaves the cursor below the layout.
constexpr ScreenText kImTexts[] = {
    {"Page:", 1, 1},
    {"ECU List:", 1, 2},
    {"ECU Status:", 1, 3},
    {"1", 13, 1},
    {"2", 22, 1},
    {"3", 31, 1},
    {"4", 40, 1},
    {"5", 49, 1},
    {"6", 58, 1},
    {"7", 67, 1},
    {"8", 76, 1},
    {"I/M STATUS", 1, 5},
    {"RATE BASED COUNTER", 40, 5},
    {"OBD Monitoring Conditions", 40, 6},
    {"Ignition Counter", 40, 7},
    {"Initial", 60, 9},
    {"Current", 70, 9},
    {"N", 60, 10},
    {"D", 65, 10},
    {"N", 70, 10},
    {"D", 75, 10},
    {"Test Status:", 1, 25},
    {"Press ESC to exit, a number to change ECU display, or F to FAIL", 1, 26},
    {"", 0, 27},
};
constexpr ScreenText kImTimerTexts[] = {
    {"Cont. Idle (Sec.):", 1, 24},
    {"At Speed (Sec.):", 30, 24},
    {"Run Time (Sec.):", 56, 24},
};

// The value fields, numbered as the monitor addresses them.
constexpr int F_PAGE = 0;
constexpr int F_ECU_ID = 1;       // + column
constexpr int F_ECU_STATUS = 9;   // + column
constexpr int F_STATE = 17;       // + readiness row
constexpr int F_OBDCOND = 28;
constexpr int F_IGNCNTR = 29;
constexpr int F_BASELINE = 28;    // + counter (2 to 27)
constexpr int F_CURRENT = 54;     // + counter (2 to 27)
constexpr int F_IDLE = 82;
constexpr int F_SPEED = 83;
constexpr int F_RUN_TIME = 84;
constexpr int F_TEST_STATUS = 85;
constexpr int F_DTC = 86;
constexpr int IM_FIELD_COUNT = 87;

constexpr std::array<ScreenField, IM_FIELD_COUNT> MakeImFields() {
    std::array<ScreenField, IM_FIELD_COUNT> f{};
    f[F_PAGE] = {8, 1, 5};
    for (int k = 0; k < COLUMNS; k++) {
        const uint16_t x = static_cast<uint16_t>(13 + 9 * k);
        // The last column's id ends at the screen's edge (80 columns).
        f[F_ECU_ID + k] = {x, 2, static_cast<int32_t>(k + 1 < COLUMNS ? 8 : 4)};
        f[F_ECU_STATUS + k] = {x, 3, 4};
    }
    for (int r = 0; r < IM_STATUS_COUNT; r++) f[F_STATE + r] = {25, static_cast<uint16_t>(kImRows[r].Row), 13};
    f[F_OBDCOND] = {70, 6, 5};
    f[F_IGNCNTR] = {70, 7, 5};
    for (int k = 2; k < IPT_MAX_COUNTERS; k++) {
        const uint16_t row = static_cast<uint16_t>(FIRST_COUNTER_ROW + (k - 2) / 2);
        f[F_BASELINE + k] = {static_cast<uint16_t>(k % 2 ? 65 : 60), row, 5};
        f[F_CURRENT + k] = {static_cast<uint16_t>(k % 2 ? 75 : 70), row, 5};
    }
    f[F_IDLE] = {20, 24, 5};
    f[F_SPEED] = {47, 24, 5};
    f[F_RUN_TIME] = {73, 24, 5};
    f[F_TEST_STATUS] = {14, 25, 13};
    f[F_DTC] = {40, 25, 13};
    return f;
}
constexpr std::array<ScreenField, IM_FIELD_COUNT> kImFields = MakeImFields();

void Text(int field, const char *text, int colour = COLOUR_DEFAULT) {
    if (colour != COLOUR_DEFAULT) SetTextColour(colour);
    PrintTextField(kImFields.data(), IM_FIELD_COUNT, field, text);
    if (colour != COLOUR_DEFAULT) SetTextColour(COLOUR_DEFAULT);
}
void Dec(int field, int value, int colour = COLOUR_DEFAULT) {
    if (colour != COLOUR_DEFAULT) SetTextColour(colour);
    PrintDecField(kImFields.data(), IM_FIELD_COUNT, field, value);
    if (colour != COLOUR_DEFAULT) SetTextColour(COLOUR_DEFAULT);
}
// An ECU id: the identifier's low-order digits when it is wider than its
// field (a 29-bit identifier in the last column, which ends at the screen's
// edge).
void EcuIdField(int field, uint32_t id, int colour = COLOUR_DEFAULT) {
    char text[16];
    snprintf(text, sizeof text, "%X", id);
    const size_t width = static_cast<size_t>(kImFields[static_cast<size_t>(field)].Width);
    const size_t length = strlen(text);
    Text(field, length > width ? text + (length - width) : text, colour);
}

// ---- The monitor's state ----------------------------------------------------------

// One run of the monitor.
struct ImMonitor {
    uint8_t Inf;              // the IPT INF asked each pass: $08, $0B, or 0 for none
    bool Compression;         // the compression-ignition layout
    int LayoutCounters;       // counters the layout shows (18 or 28)
    bool ShowTimers;          // the drive-cycle timers are shown (a resumed dynamic test)
    bool Pid1F;               // some ECU supports PID $1F (run time)
    uint32_t EngineStartTick; // the run time's origin without PID $1F
    int RunTime, Rpm, Mph;    // the latest values (16-bit as the vehicle reports them)
    int IdleTime, SpeedTime, ReferenceTime;
    int DoneBits;             // DONE_*
    int TimerState;           // TimerState
    int Flags;                // FLAG_*
    int ShownFlags;           // the flags the Test Status fields show
    int PollCountdown;        // passes until the next DTC poll
    int Page;                 // 1 to 30
    int Selected;             // the selected column, 0 to 7
    uint32_t SelectedMask;    // the selected ECU's change mask
    int DoneCount;            // ECUs counted as done
    bool Ended;
    int Result;               // when Ended
};

int EcuCount() { return std::min(gEcuCount, gEcuSlots); }
int FirstEcu(const ImMonitor &m) { return (m.Page - 1) * COLUMNS; }
int SelectedEcu(const ImMonitor &m) { return FirstEcu(m) + m.Selected; }
ImDisplayRecord &Display(int ecu) { return pTest11CurrentDisplayData[ecu]; }
const uint8_t *Pid41(int ecu) { return pPid41 + ecu * SID_PID01_RECORD_SIZE; }
const char *RowLabel(const ImMonitor &m, int row) {
    return m.Compression ? kImRows[row].Compression : kImRows[row].Spark;
}
const char *CounterLabel(const ImMonitor &m, int pair) {
    return m.Compression ? kImCounterRows[pair].Compression : kImCounterRows[pair].Spark;
}
// The counter pairs of the layout: the rows its label column has.
int LayoutPairs(const ImMonitor &m) {
    int pairs = 0;
    while (pairs < COUNTER_ROWS && CounterLabel(m, pairs)) pairs++;
    return pairs;
}

int32_t StateOf(int ecu, int row) {
    return Test11IMStatus && Test11IMStatus[ecu] ? Test11IMStatus[ecu][row] : IM_NOT_SUPPORTED;
}

int StateColour(int32_t state) {
    if (state == IM_INCOMPLETE) return COLOUR_HIGHLIGHT;
    if (state == IM_DISABLED) return COLOUR_DISABLED;
    return COLOUR_DEFAULT;
}
const char *StateText(int32_t state) {
    return state >= 0 && state < IM_STATE_COUNT ? kImStateTexts[state] : kImStateTexts[IM_INVALID];
}

// ---- Drawing ----------------------------------------------------------------------

void DrawStates(int ecu) {
    for (int r = 0; r < IM_STATUS_COUNT; r++) {
        const int32_t s = StateOf(ecu, r);
        Text(F_STATE + r, StateText(s), StateColour(s));
    }
}

// The selected ECU's current counters, highlighted where the mask bit is clear.
void DrawCurrentCounters(const ImMonitor &m, int ecu, uint32_t mask) {
    auto colour = [mask](int k) { return mask & (1u << k) ? COLOUR_DEFAULT : COLOUR_HIGHLIGHT; };
    if (!AnnouncesIpt(ecu)) {
        Text(F_OBDCOND, "No Support");
        Text(F_IGNCNTR, "No Support");
        return;
    }
    const ImDisplayRecord &d = Display(ecu);
    Text(F_OBDCOND, "          ");
    Text(F_IGNCNTR, "          ");
    Dec(F_OBDCOND, d.Counters[0], colour(0));
    Dec(F_IGNCNTR, d.Counters[1], colour(1));
    const int shown = std::min<int>(d.Count, m.LayoutCounters);
    for (int k = 2; k < shown; k++) Dec(F_CURRENT + k, d.Counters[k], colour(k));
}

// An ECU's details: readiness states, counters beside the baseline, and
// "Not Supported" across the rows of counters the ECU does not report.
void DrawDetails(const ImMonitor &m, int ecu, uint32_t mask) {
    DrawStates(ecu);
    int from = 2;  // the first row without counters
    if (AnnouncesIpt(ecu)) {
        const ImDisplayRecord &d = Display(ecu);
        const IptRecord *base = gstEcuSIDData[ecu].pTest10_10_Ipt;
        const int shown = std::min<int>(d.Count, m.LayoutCounters);
        const int baseCount = base ? std::min<int>(base->Count, m.LayoutCounters) : 0;
        // A baseline shorter than the current record leaves those cells
        // blank, not showing what another ECU had there.
        for (int k = 2; k < std::max(shown, baseCount); k++) {
            if (k < baseCount)
                Dec(F_BASELINE + k, base->Counters[k]);
            else
                Text(F_BASELINE + k, "");
            if (k >= shown) Text(F_CURRENT + k, "");
        }
        DrawCurrentCounters(m, ecu, mask);
        from = std::max(shown, baseCount);
    } else {
        DrawCurrentCounters(m, ecu, mask);
    }
    // Bounded by the layout, exclusive: the last row's text ends at the
    // screen's edge and writes into no other field.
    for (int k = from + from % 2; k < m.LayoutCounters; k += 2) Text(F_BASELINE + k, "Not Supported       ");
}

// The selected ECU's change mask, from a silent comparison.
uint32_t ChangeMask(int ecu) {
    uint32_t mask = ~0u;
    CompareIptCounters(ecu, &mask, 0);
    return mask;
}

void SelectColumn(ImMonitor &m, int column) {
    if (column != m.Selected) EcuIdField(F_ECU_ID + m.Selected, GetEcuId(SelectedEcu(m)));
    m.Selected = column;
    const int ecu = SelectedEcu(m);
    m.SelectedMask = ChangeMask(ecu);
    EcuIdField(F_ECU_ID + column, GetEcuId(ecu), COLOUR_HIGHLIGHT);
    DrawDetails(m, ecu, m.SelectedMask);
}

void DrawPage(ImMonitor &m) {
    Dec(F_PAGE, m.Page);
    for (int k = 0; k < COLUMNS; k++) {
        const int ecu = FirstEcu(m) + k;
        if (ecu < EcuCount()) {
            EcuIdField(F_ECU_ID + k, GetEcuId(ecu));
            Text(F_ECU_STATUS + k, Display(ecu).Status & IM_STATUS_DONE ? "Done" : "    ");
        } else {  // no ECU in this column: nothing of the page before stays
            Text(F_ECU_ID + k, "");
            Text(F_ECU_STATUS + k, "");
        }
    }
    m.Selected = 0;
    SelectColumn(m, 0);
}

// ---- Readiness ----------------------------------------------------------------------

// The readiness states of ECU `ecu` from its stored PID $01 answer. True when
// data A to D differ from those last seen (which are then kept).
bool ComputeStates(int ecu) {
    const EcuResponse &r = gstResponse[ecu];
    if (r.Sid01Size < 5 || r.Sid01Data[0] != PID_MONITOR_STATUS) return false;
    const uint8_t *data = r.Sid01Data.data();
    const uint8_t bcd[3] = {data[2], data[3], data[4]};
    const uint8_t *cycle = Pid41(ecu) + 2;  // PID $41 data B, C, D
    if (Test11IMStatus && Test11IMStatus[ecu]) {
        for (int row = 0; row < IM_STATUS_COUNT; row++) {
            const ImRow &rr = kImRows[row];
            const bool supported = bcd[rr.SupportByte] & (1u << rr.SupportBit);
            const bool incomplete = bcd[rr.IncompleteByte] & (1u << rr.IncompleteBit);
            const bool enabled = cycle[rr.SupportByte] & (1u << rr.SupportBit);
            int32_t state = IM_NOT_SUPPORTED;
            if (supported) state = !incomplete ? IM_COMPLETE : !rr.CycleBit || enabled ? IM_INCOMPLETE : IM_DISABLED;
            Test11IMStatus[ecu][row] = state;
        }
    }
    uint8_t *previous = pPreviousPid1 + ecu * SID_PID01_RECORD_SIZE;
    const bool changed = memcmp(previous + 1, data + 1, 4) != 0;
    memcpy(previous + 1, data + 1, 4);
    previous[0] = PID_MONITOR_STATUS;
    return changed;
}

// ---- The drive-cycle timers ------------------------------------------------------------

void TimerLine(const ImMonitor &m, const char *event) {
    StartLogEntry();  // an entry of its own, written at once
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Idle Time = %d;  Speed Time = %d;  Run Time = %d%s\n",
        m.IdleTime, m.SpeedTime, m.RunTime, event);
    WriteNewestLogEntry();
}

void RunTimeCheck(ImMonitor &m) {
    if (!(m.DoneBits & DONE_RUN) && m.RunTime >= RUN_SECONDS) {
        m.DoneBits |= DONE_RUN;
        TimerLine(m, "  *RUN TIME DONE*");
    }
}

// Seconds of run time since the reference. A run time that went back (the
// engine was restarted and PID $1F began again) adds nothing.
int Elapsed(const ImMonitor &m) { return std::max(0, m.RunTime - m.ReferenceTime); }

void EvaluateTimers(ImMonitor &m) {
    const bool running = m.Pid1F ? m.RunTime > 0 : m.Rpm > RUNNING_RPM;
    const bool idle = m.Mph <= IDLE_MPH;
    const bool atSpeed = m.Mph >= SPEED_MPH;
    const bool rpmLost = !m.Pid1F && m.Rpm <= RUNNING_RPM;
    // Every state change re-evaluates; there are at most a few per pass.
    for (int step = 0; step < 8; step++) {
        switch (m.TimerState) {
        case TIMER_START:
            m.ReferenceTime = m.RunTime;
            if (running && idle) {
                m.IdleTime = m.RunTime;
                m.TimerState = TIMER_IDLE;
            } else {
                m.TimerState = TIMER_EVALUATE;
            }
            continue;
        case TIMER_EVALUATE:
            if (!running) return;
            RunTimeCheck(m);
            if (idle && m.IdleTime < IDLE_SECONDS) {
                m.IdleTime = 0;
                m.TimerState = TIMER_IDLE;
                continue;
            }
            if (!idle && atSpeed && m.SpeedTime < SPEED_SECONDS) {
                m.TimerState = TIMER_SPEED;
                continue;
            }
            if ((m.DoneBits & DONE_ALL) == DONE_ALL)
                m.TimerState = TIMER_DONE;
            else
                m.ReferenceTime = m.RunTime;
            return;
        case TIMER_IDLE:
        case TIMER_SPEED: {
            const bool idling = m.TimerState == TIMER_IDLE;
            if ((idling ? !idle : !atSpeed) || rpmLost) {
                m.TimerState = TIMER_EVALUATE;
                continue;
            }
            int &timer = idling ? m.IdleTime : m.SpeedTime;
            const int limit = idling ? IDLE_SECONDS : SPEED_SECONDS;
            timer = std::min(limit, timer + Elapsed(m));
            Dec(idling ? F_IDLE : F_SPEED, timer);
            bool again = false;
            if (timer >= limit) {
                m.DoneBits |= idling ? DONE_IDLE : DONE_SPEED;
                TimerLine(m, idling ? "  *IDLE DONE*" : "  *AT SPEED DONE*");
                m.TimerState = TIMER_EVALUATE;
                again = true;
            }
            RunTimeCheck(m);
            m.ReferenceTime = m.RunTime;
            if (again) continue;
            return;
        }
        default:  // TIMER_DONE: nothing more is timed
            return;
        }
    }
}

// ---- Requests ----------------------------------------------------------------------------

int Request(uint8_t sid, uint8_t id, uint32_t options = REQ_KEEP_PERIODIC) {
    SidRequest request{};
    request.Sid = sid;
    request.NumIds = 1;
    request.Ids[0] = id;
    return RequestSid(request, options);
}

// One request of a pass. One that fails is logged with `failure` and the log
// ring's recent entries: -1, nothing to read. Otherwise RequestSid's result;
// a late or faulty answer (ERRORS) raises the failure flag.
int PassRequest(ImMonitor &m, uint8_t sid, uint8_t id, const char *failure) {
    const int result = Request(sid, id);
    if (result == FAIL) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", failure);
        DumpLogRing();
        return -1;
    }
    if (result != PASS) m.Flags |= FLAG_FAILURE;
    return result;
}

// The first ECU's stored answer to `pid`: its data bytes A and B into *a, *b.
bool FirstPidAnswer(uint8_t pid, int *a, int *b) {
    for (int i = 0; i < EcuCount(); i++) {
        const EcuResponse &r = gstResponse[i];
        if (r.Sid01Size < 2 || r.Sid01Data[0] != pid) continue;
        *a = r.Sid01Data[1];
        *b = r.Sid01Size >= 3 ? r.Sid01Data[2] : 0;
        return true;
    }
    return false;
}

// One timer PID of a pass: requested, its value taken from the first ECU
// that answered it (kept as it was when none did).
void TimerPid(ImMonitor &m, uint8_t pid) {
    char failure[48];
    snprintf(failure, sizeof failure, "SID $01 PID $%02X request\n", pid);
    const int result = PassRequest(m, 0x01, pid, failure);
    if (result < 0) return;
    int a = 0, b = 0;
    if (!FirstPidAnswer(pid, &a, &b)) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $01 PID $%02X missing response\n", pid);
        m.Flags |= FLAG_FAILURE;
        WriteNewestLogEntry();
        return;
    }
    if (pid == PID_RPM) m.Rpm = (a * 256 + b) / 4;
    if (pid == PID_SPEED) m.Mph = (a * 6214 + 5000) / 10000;
    if (pid == PID_RUN_TIME) m.RunTime = a * 256 + b;
    if (result != PASS) WriteNewestLogEntry();
}

// ---- One pass ------------------------------------------------------------------------------

// PID $01 of every ECU: the readiness states of those whose answer changed
// (of all on the first pass), and whether all their monitors are complete.
void ReadinessPass(ImMonitor &m, bool firstPass) {
    // Nobody to ask: such ECUs were counted ready at the start.
    if (!IsIdSupported(ANY_ECU, ID_PID, PID_MONITOR_STATUS)) return;
    const int result = PassRequest(m, 0x01, PID_MONITOR_STATUS, "SID $01 PID $01 request\n");
    if (result < 0) return;
    bool handled = false;
    for (int i = 0; i < EcuCount(); i++) {
        const EcuResponse &r = gstResponse[i];
        if (r.Sid01Size == 0) continue;
        if (!ComputeStates(i) && !firstPass) continue;
        handled = true;
        if (r.Sid01Data[0] == PID_MONITOR_STATUS && r.Sid01Size >= 5 && AllMonitorsComplete(r.Sid01Data.data()))
            Display(i).Status |= IM_STATUS_READY;
        if (i == SelectedEcu(m)) DrawStates(i);
    }
    if (handled || result != PASS) WriteNewestLogEntry();
}

void CountersPass(ImMonitor &m, bool firstPass) {
    if (!m.Inf) return;
    const int result = PassRequest(m, 0x09, m.Inf, "SID $09 IPT request\n");
    if (result < 0) return;
    bool changed = false;
    for (int i = 0; i < EcuCount(); i++) {
        if (GetIptData(i, &pTest11_5_Ipt[i]) != PASS) continue;
        const IptRecord &now = pTest11_5_Ipt[i];
        ImDisplayRecord &d = Display(i);
        if (d.Inf != now.Inf || d.Count != now.Count || memcmp(d.Counters, now.Counters, sizeof d.Counters) != 0)
            changed = true;
        d.Inf = now.Inf;
        d.Count = now.Count;
        memcpy(d.Counters, now.Counters, sizeof d.Counters);
    }
    if (!changed && !firstPass && result == PASS) return;
    for (int i = 0; i < EcuCount(); i++) {
        uint32_t mask = ~0u;
        const int compared = CompareIptCounters(i, &mask, 0);
        if (!(compared & IPT_NOT_ADVANCED)) Display(i).Status |= IM_STATUS_COUNTERS;
        if (compared & IPT_UNSUPPORTED_SET) m.Flags |= FLAG_FAILURE;
        if (i == SelectedEcu(m)) {
            m.SelectedMask = mask;
            DrawCurrentCounters(m, i, mask);
        }
    }
    WriteNewestLogEntry();
}

void TimersPass(ImMonitor &m) {
    if (!m.ShowTimers) return;
    if (!m.Pid1F) TimerPid(m, PID_RPM);
    TimerPid(m, PID_SPEED);
    if (m.Pid1F)
        TimerPid(m, PID_RUN_TIME);
    else
        m.RunTime = static_cast<uint16_t>(PlatformTickMs() / 1000 - m.EngineStartTick / 1000);
    Dec(F_RUN_TIME, m.RunTime);
    EvaluateTimers(m);
}

void PollCodes(ImMonitor &m) {
    if (m.PollCountdown > 0) return;
    m.Flags &= ~FLAG_DTC;
    for (int (*poll)(uint32_t) : {PollPendingDTC, PollStoredDTC}) {
        const int found = poll(REQ_KEEP_PERIODIC | REQ_ALLOW_NO_RESPONSE);
        if (found == DTC_PRESENT) m.Flags |= FLAG_DTC;
        if (found == DTC_PRESENT || found == DTC_POLL_FAILED) WriteNewestLogEntry();
    }
    m.PollCountdown = DTC_POLL_PASSES;
}

void ShowFlags(ImMonitor &m) {
    if (m.Flags == m.ShownFlags) return;
    if (m.Flags & FLAG_FAILURE)
        Text(F_TEST_STATUS, "FAILURE", COLOUR_HIGHLIGHT);
    else
        Text(F_TEST_STATUS, "Normal");
    if (m.Flags & FLAG_DTC)
        Text(F_DTC, "DTC Detected", COLOUR_HIGHLIGHT);
    else
        Text(F_DTC, "             ");
    m.ShownFlags = m.Flags;
}

void CountDone(ImMonitor &m) {
    for (int i = 0; i < EcuCount(); i++) {
        ImDisplayRecord &d = Display(i);
        if ((d.Status & IM_STATUS_DONE) || !(d.Status & IM_STATUS_READY) || !(d.Status & IM_STATUS_COUNTERS)) continue;
        d.Status |= IM_STATUS_DONE;
        m.DoneCount++;
        if (i >= FirstEcu(m) && i < FirstEcu(m) + COLUMNS) Text(F_ECU_STATUS + i - FirstEcu(m), "Done");
    }
}

void End(ImMonitor &m, int result) {
    m.Ended = true;
    m.Result = result;
}

// The operator's keys until the pass's second is over.
void Keys(ImMonitor &m, uint32_t passStart) {
    for (;;) {
        const int key = PollKeyUntil(passStart + PASS_MS);
        if (key == KEY_NONE) return;
        if (key == KEY_ESC) {
            gScreenEchoOff = 0;
            gLogBuffered = 0;
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Test 11 aborted by user\n\n");
            End(m, INCOMPLETE);
            return;
        }
        if (key == 'F' || key == 'f') {
            gScreenEchoOff = 0;
            gLogBuffered = 0;
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Test 11 failed by user\n\n");
            End(m, FAIL);
            return;
        }
        if (key >= '1' && key <= '8') {
            const int column = key - '1';
            if (FirstEcu(m) + column < EcuCount() && column != m.Selected) SelectColumn(m, column);
        } else if (key == KEY_PAGE_UP || key == 'I') {
            if (m.Page < MAX_PAGES && m.Page * COLUMNS < EcuCount()) {
                m.Page++;
                DrawPage(m);
            }
        } else if (key == KEY_PAGE_DOWN || key == 'Q') {
            if (m.Page > 1) {
                m.Page--;
                DrawPage(m);
            }
        }
    }
}

// ---- Start and end ---------------------------------------------------------------------------

// Which IPT INF the monitor asks and which layout it draws, with the
// findings about the vehicle's INF support.
void ChooseInf(ImMonitor &m) {
    const bool inf08 = IsIdSupported(ANY_ECU, ID_INF, INF_IPT_SPARK);
    const bool inf0B = IsIdSupported(ANY_ECU, ID_INF, INF_IPT_COMPRESSION);
    const bool compression = gUserInput.EngineType == DIESEL;
    const uint16_t required = US_AND_HD | ComplianceBit(EOBD_WITH_IUMPR) | ComplianceBit(HD_EOBD);
    if (gUserInput.ModelYear >= IPT_REQUIRED_YEAR && ComplianceIn(required)) {
        if (!compression && !inf08)
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "INF $8 not supported (Required for MY 2010 and later Spark Ignition Vehicles)\n");
        else if (compression && !inf0B)
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "INF $B not supported (Required for MY 2010 and later Compression Ignition Vehicles)\n");
    }
    if (inf08 && inf0B) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $09 IPT (INF $08 and INF $0B) both supported\n");
        m.Compression = compression;
    } else if (inf08 || inf0B) {
        m.Compression = inf0B;
    } else {
        m.Compression = compression;
        const bool failure = (ComplianceIn(US_AND_HD) && gUserInput.ModelYear >= IPT_US_REQUIRED_YEAR) ||
                             ComplianceIn(ComplianceBit(EOBD_WITH_IUMPR) | ComplianceBit(HD_EOBD));
        Log(failure ? LOG_FAILURE : LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "SID $09 IPT (INF $08 or INF $0B) not supported\n");
    }
    m.Inf = inf08 || inf0B ? (m.Compression ? INF_IPT_COMPRESSION : INF_IPT_SPARK) : 0;
    m.LayoutCounters = m.Compression ? COMPRESSION_COUNTERS : SPARK_COUNTERS;
}

void DrawLayout(const ImMonitor &m) {
    ClearScreen();
    ScreenText labels[IM_STATUS_COUNT + COUNTER_ROWS];
    int n = 0;
    for (int r = 0; r < IM_STATUS_COUNT; r++)
        labels[n++] = {RowLabel(m, r), 1, static_cast<uint16_t>(kImRows[r].Row)};
    for (int p = 0; p < LayoutPairs(m); p++)
        labels[n++] = {CounterLabel(m, p), 40, static_cast<uint16_t>(FIRST_COUNTER_ROW + p)};
    DrawTextItems(labels, n);
    DrawTextItems(kImTexts, sizeof kImTexts / sizeof kImTexts[0]);
    if (!m.ShowTimers) return;
    int x = 0, y = 0;
    GetCursorPosition(&x, &y);
    DrawTextItems(kImTimerTexts, sizeof kImTimerTexts / sizeof kImTimerTexts[0]);
    SetCursorPosition(x, y);
    for (int f : {F_IDLE, F_SPEED, F_RUN_TIME}) Dec(f, 0);
}

// PID $41 as the monitor starts: which monitors are enabled in this drive
// cycle. An ECU without PID $41, or every ECU when the request failed, has
// all bits set (nothing shows "Disabled").
void ReadPid41() {
    const int result = Request(0x01, PID_MONITOR_CYCLE);
    for (int i = 0; i < EcuCount(); i++) {
        uint8_t *record = pPid41 + i * SID_PID01_RECORD_SIZE;
        const EcuResponse &r = gstResponse[i];
        if (result == FAIL || !IsIdSupported(i, ID_PID, PID_MONITOR_CYCLE)) {
            memset(record + 1, 0xFF, 4);
        } else if (r.Sid01Size >= 5 && r.Sid01Data[0] == PID_MONITOR_CYCLE) {
            record[0] = PID_MONITOR_CYCLE;
            memcpy(record + 1, r.Sid01Data.data() + 1, 4);
        }
    }
}

// The ECUs that are done before the first pass: without PID $01, and
// without an IPT INF.
void CountDoneAtStart(ImMonitor &m) {
    for (int i = 0; i < EcuCount(); i++) {
        ImDisplayRecord &d = Display(i);
        d.Status = 0;
        if (!IsIdSupported(i, ID_PID, PID_MONITOR_STATUS)) d.Status |= IM_STATUS_READY;
        if (!AnnouncesIpt(i)) {
            d.Status |= IM_STATUS_COUNTERS;
            const uint8_t count = m.Compression ? COMPRESSION_NO_IPT_COUNT : SPARK_NO_IPT_COUNT;
            d.Count = count;
            if (IptRecord *base = gstEcuSIDData[i].pTest10_10_Ipt) base->Count = count;
        }
        const bool done = (d.Status & IM_STATUS_READY) && (d.Status & IM_STATUS_COUNTERS);
        if (done) {
            d.Status |= IM_STATUS_DONE;
            m.DoneCount++;
        }
        if (i < COLUMNS) {
            EcuIdField(F_ECU_ID + i, GetEcuId(i));
            if (done) Text(F_ECU_STATUS + i, "N/A");
        }
    }
}

// The summary of every ECU, to the log file only.
void Summary(const ImMonitor &m) {
    Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE,
        "On exit from Test 11.2 the following were the conditions:\n");
    for (int i = 0; i < EcuCount(); i++) {
        const ImDisplayRecord &d = Display(i);
        Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "ECU ID: %02X    Status: %s\n", GetEcuId(i),
            d.Status & IM_STATUS_DONE ? "Done" : "    ");
        Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "%s\n", "I/M STATUS");
        for (int r = 0; r < IM_STATUS_COUNT; r++)
            Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "%-25s  %s\n", RowLabel(m, r),
                StateText(StateOf(i, r)));
        const IptRecord *ipt = gstEcuSIDData[i].pIpt;
        if (!ipt || !ipt->Inf) {
            Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE,
                "No IUMPR data because SID $09 IPT (INF $08 or INF $0B) not supported.\n");
            continue;
        }
        const IptRecord none = {};
        const IptRecord &base = gstEcuSIDData[i].pTest10_10_Ipt ? *gstEcuSIDData[i].pTest10_10_Ipt : none;
        Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "%-25s  Initial     Current\n",
            "RATE BASED COUNTER");
        Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "%-25s  %-8d    %-8d\n",
            "OBD Monitoring Conditions", base.Counters[0], d.Counters[0]);
        Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "%-25s  %-8d    %-8d\n", "Ignition Counter",
            base.Counters[1], d.Counters[1]);
        Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "%-25s  N    D      N    D\n", " ");
        // One line per pair the record holds and the layout has a label for.
        const int held = std::min<int>(d.Count, IPT_MAX_COUNTERS);
        for (int pair = 0; pair < LayoutPairs(m) && 2 * pair + 3 < held; pair++) {
            const int k = 2 + 2 * pair;
            Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "%-25s  %-4d %-4d   %-4d %-4d\n",
                CounterLabel(m, pair), base.Counters[k], base.Counters[k + 1], d.Counters[k], d.Counters[k + 1]);
        }
    }
}

int Finish(ImMonitor &m) {
    gScreenEchoOff = 0;
    gLogBuffered = 0;
    Summary(m);
    if (m.ShowTimers)
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Idle Time = %d;  Speed Time = %d;  Run Time = %d\n",
            m.IdleTime, m.SpeedTime, m.RunTime);
    if (m.Result == INCOMPLETE) {
        gRunIncomplete = 1;
        gOperatorAbort = 1;
    }
    return m.Result;
}

}  // namespace

bool AllMonitorsComplete(const uint8_t *pid01) {
    const uint8_t b = pid01[2], c = pid01[3], d = pid01[4];
    const bool continuous = (b & 0x07) & ((b >> 4) & 0x07);
    return !continuous && !(c & d);
}

int ImReadinessMonitor(int resumed, uint32_t engineStartTick) {
    ImMonitor m{};
    m.TimerState = TIMER_START;
    m.ShownFlags = FLAGS_NEVER_SHOWN;
    m.Page = 1;
    m.EngineStartTick = engineStartTick ? engineStartTick : PlatformTickMs();

    m.Pid1F = IsIdSupported(ANY_ECU, ID_PID, PID_RUN_TIME);
    if (!m.Pid1F && !IsIdSupported(ANY_ECU, ID_PID, PID_RPM)) {
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "SID $01 PIDs $0C (RPM) and $1F (RUNTM) not supported\n");
    } else {
        m.ShowTimers = resumed != 0;
    }
    ChooseInf(m);
    DrawLayout(m);
    ReadPid41();
    CountDoneAtStart(m);
    Dec(F_PAGE, 1);
    if (EcuCount() > 0) SelectColumn(m, 0);
    FlushKeyboard();
    gScreenEchoOff = 1;
    gLogBuffered = 1;

    for (bool firstPass = true;; firstPass = false) {
        const uint32_t passStart = PlatformTickMs();
        ReadinessPass(m, firstPass);
        CountersPass(m, firstPass);
        TimersPass(m);
        PollCodes(m);
        if (gTestStepFailed) m.Flags |= FLAG_FAILURE;
        ShowFlags(m);
        CountDone(m);
        if (m.DoneCount >= EcuCount()) {
            if (!(m.Flags & FLAG_FAILURE)) {
                End(m, PASS);
                break;
            }
            End(m, FAIL);
        }
        Keys(m, passStart);
        m.PollCountdown--;
        if (m.Ended) break;
    }
    return Finish(m);
}
