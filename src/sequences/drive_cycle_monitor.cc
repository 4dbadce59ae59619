// drive_cycle_monitor.cc - the drive-cycle monitor: screen, one pass of requests a second, the criteria's timers, OBDCOND judged
#include "sequences/drive_cycle_monitor.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"
#include "log/log.h"
#include "log/operator.h"
#include "log/user_input.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "passthru/channel.h"
#include "platform/clock.h"
#include "verify/dtc/dtc.h"
#include "verify/sid09/inf_ipt.h"
#include "verify/sid09/vehicle_information.h"

namespace {

// Every request of the monitor: the caller stopped the periodic messages,
// and a silent vehicle is the monitor's own finding.
constexpr uint32_t MONITOR_REQUEST = REQ_KEEP_PERIODIC | REQ_RESPONSE_NOT_EXPECTED;

constexpr unsigned RUNNING_RPM = 450;   // above it the engine runs (without PID $1F)
constexpr unsigned IDLE_RPM_LOW = 451;  // RPM mode: idle from here ...
constexpr unsigned IDLE_RPM_HIGH = 1149;  // ... to here
constexpr unsigned SPEED_RPM = 1150;    // RPM mode: above it the at-speed timer starts; from it it keeps running
constexpr unsigned IDLE_MPH = 1;        // at most this is idle
constexpr unsigned SPEED_MPH = 25;      // at least this is at speed
constexpr int MUCH_TOO_SOON_SPEED_S = 270;  // OBDCOND before this speed time, or ...
constexpr int MUCH_TOO_SOON_RUN_S = 570;    // ... this run time, or without idle, is much too soon
constexpr uint8_t OBD_TYPE_HD_EURO_VI = 0x22;  // PID $1C: an OBD type judged by engine speed
constexpr int IPT_REQUIRED_MODEL_YEAR = 2005;  // US and HD vehicles report IPT from here
constexpr int MAX_EVALUATIONS = 8;  // of the state machine in one pass (it never needs more than four)

constexpr uint8_t INF_IPT_SPARK = 0x08;
constexpr uint8_t INF_IPT_COMPRESSION = 0x0B;
constexpr uint8_t INF_FEOCNTR = 0x12;

// The criteria met (done bits).
enum DoneBit { DONE_IDLE = 1, DONE_SPEED = 2, DONE_RUN = 4, DONE_FUELED = 8, DONE_ALL = 15 };

// The timers' state machine.
enum TimerState {
    STATE_EVALUATE = 0,  // decide what the vehicle does
    STATE_IDLING = 1,    // the idle timer runs
    STATE_AT_SPEED = 2,  // the at-speed timer runs
    STATE_DONE = 3,      // all criteria met: OBDCOND is judged
    STATE_FIRST = 255,   // the first pass
};

constexpr int STATUS_FAILURE = 1;  // status bit: a FAILURE was logged during the drive
constexpr int STATUS_UNSHOWN = -1;  // what the Test Status field shows before the first pass

// What a pass ends with besides PASS and FAIL.
constexpr int GOES_ON = -1;

// ---- The screen -------------------------------------------------------------------

// The layout, drawn in this order (a later item overwrites an earlier one):
// the heading of the section, the fixed texts, the texts of RPM mode, of a
// speed field that shows the engine speed, of a plug-in hybrid, and the
// empty item that leaves the cursor below the display. Columns: text, x, y.
const ScreenText kHeading9[] = {
    {"Drive the vehicle in the following manner, so that the OBD Condition Counter will increment:", 1, 0},
};
const ScreenText kHeading10[] = {
    {"Drive the vehicle in the following manner, at an altitude < 8000 ft", 1, 0},
    {"(BARO > 22 in Hg) and ambient temperature > or = 20 deg F,", 1, 1},
    {"so that the OBD Condition Counter will increment:", 1, 2},
};
const ScreenText kFixedTexts[] = {
    {"NOTE: Some powertrain control systems have engine controls that can start and", 1, 4},
    {"stop the engine without regard to ignition position.", 1, 5},
    {"- Continuous time > or = 30 seconds with vehicle speed < or = 1 MPH", 1, 7},
    {"  and accelerator pedal released.", 1, 8},
    {"- Cumulative time > or = 300 seconds with vehicle speed > 25MPH/40KPH.", 1, 9},
    {"- Cumulative time since engine start > or = 600 seconds.", 1, 10},
    {"OBD Drive Cycle Status", 1, 13},
    {"BARO:    in Hg      AAT:     C (    F)", 38, 13},
    {" 30 Seconds Idle Timer:", 1, 15},
    {"300 Seconds at speeds > 25MPH/40KPH Timer:", 1, 16},
    {"600 Seconds Total Drive Timer:", 1, 17},
    {"PAGE:    ECU ID:", 1, 20},
    {"Initial OBDCOND:", 1, 22},
    {"Current OBDCOND:", 1, 23},
    {"Initial IGNCTR:", 1, 25},
    {"Current IGNCTR:", 1, 26},
    {"Speed:", 60, 15},
    {"       MPH    KPH", 60, 16},
    {"Test Status:", 60, 18},
    {"Press ESC to abort the Drive Cycle and fail the test", 1, 31},
};
const ScreenText kRpmModeTexts[] = {
    {"- Continuous time > or = 30 seconds with engine speed < 1150 RPM.  ", 1, 7},
    {"- Cumulative time > or = 300 seconds with engine speed > or = 1150 RPM.", 1, 9},
    {"300 Seconds at speeds > 1150  RPM  Timer: ", 1, 16},  // the blank covers the longer text's last colon
    {"       RPM       ", 60, 16},
};
// Without PID $1F the speed field shows the engine speed (the engine runs
// when it is above 450 rpm): its label says so.
const ScreenText kRpmLabel[] = {
    {"       RPM       ", 60, 16},
};
const ScreenText kPhevTexts[] = {
    {"- Cumulative fueled engine time since engine start > or = 10 seconds for PHEV.", 1, 11},
    {" 10 Seconds Fueled Engine Operation (PHEV only):", 1, 18},
    {"Initial FEOCNTR:", 1, 28},
    {"Current FEOCNTR:", 1, 29},
};
const ScreenText kLayoutEnd = {"", 0, 32};

// The value fields, by index. Columns: x, y, width.
enum Field {
    F_IDLE_TIMER,
    F_SPEED_TIMER,
    F_TOTAL_TIMER,
    F_FUELED_TIMER,
    F_SPEED,  // mph, or the engine speed in RPM mode or without PID $1F
    F_KPH,
    F_BARO,
    F_AAT_C,
    F_AAT_F,
    F_STATUS,
    F_PAGE,
    F_FIXED_COUNT,
};
const ScreenField kFixedFields[F_FIXED_COUNT] = {
    {26, 15, 5},  // F_IDLE_TIMER
    {45, 16, 5},  // F_SPEED_TIMER
    {33, 17, 5},  // F_TOTAL_TIMER
    {51, 18, 5},  // F_FUELED_TIMER
    {67, 15, 5},  // F_SPEED
    {74, 15, 5},  // F_KPH
    {44, 13, 2},  // F_BARO
    {63, 13, 3},  // F_AAT_C
    {70, 13, 3},  // F_AAT_F
    {73, 18, 7},  // F_STATUS
    {6, 20, 2},   // F_PAGE
};

// An ECU column's fields, in the order of their rows. Columns: the row; the
// width (0: the width of an identifier).
enum ColumnField { C_ID, C_INITIAL_OBDCOND, C_CURRENT_OBDCOND, C_INITIAL_IGNCTR, C_CURRENT_IGNCTR,
                   C_INITIAL_FEOCNTR, C_CURRENT_FEOCNTR, C_COUNT };
const struct {
    uint16_t Y;
    int32_t Width;
} kColumnRows[C_COUNT] = {{20, 0}, {22, 5}, {23, 5}, {25, 5}, {26, 5}, {28, 5}, {29, 5}};

// The ECU columns of a page. Columns: x of the first; the distance between
// two; the width of an identifier; the columns a page has. The widest
// identifiers set them: an 11-bit CAN identifier or an address has up to 3
// hexadecimal digits, a 29-bit one 8; both fit the 80 columns of a console.
struct EcuColumns {
    uint16_t FirstX;
    uint16_t Pitch;
    int32_t IdWidth;
    int PerPage;
};
constexpr EcuColumns kNarrowColumns = {18, 7, 7, 8};
constexpr EcuColumns kWideColumns = {18, 9, 8, 7};

// ---- The monitor's state -----------------------------------------------------------

// Everything one run of the monitor keeps (16-bit values as the vehicle
// sends them; timers as seconds).
struct DriveCycle {
    // What the vehicle and the operator's answers give, fixed for the run.
    bool Section9;
    bool Runtm, Speed, Rpm, Baro, Ambient;  // PIDs $1F, $0D, $0C, $33, $46 supported by some ECU
    bool RpmMode;                           // idle and speed judged by the engine speed
    bool Phev;
    uint8_t Inf;                            // $08, $0B, or 0: no counters
    uint32_t IdleStartTick;
    EcuColumns Columns;
    std::vector<ScreenField> Fields;        // kFixedFields, then C_COUNT fields for each column

    // The latest values read.
    uint16_t RunTime = 0, EngineRpm = 0, Mph = 0, Kph = 0;
    int BaroInHg = 0, AmbientC = 0;

    // The criteria.
    int IdleTime = 0, SpeedTime = 0, FueledTime = 0;
    uint16_t Reference = 0, FueledReference = 0;  // run time at the previous evaluation
    int Done = 0;                                 // DoneBit
    uint16_t CompletionTime = 0;  // run time when the latest of idle, at speed and run time was met
    int State = STATE_FIRST;
    int Status = 0, StatusShown = STATUS_UNSHOWN;
    bool Sid0AFailureLogged = false;

    // Per ECU: the run time at which OBDCOND was first seen above its baseline.
    std::vector<bool> ObdcondSeen;
    std::vector<uint16_t> ObdcondTime;

    int Page = 1;
};

int FieldCount(const DriveCycle &m) { return static_cast<int>(m.Fields.size()); }
int ColumnFieldIndex(int column, ColumnField f) { return F_FIXED_COUNT + column * C_COUNT + f; }

void Dec(const DriveCycle &m, int field, int value) { PrintDecField(m.Fields.data(), FieldCount(m), field, value); }
void Hex(const DriveCycle &m, int field, uint32_t value) {
    PrintHexField(m.Fields.data(), FieldCount(m), field, static_cast<int32_t>(value));
}
void Text(const DriveCycle &m, int field, const char *text) {
    PrintTextField(m.Fields.data(), FieldCount(m), field, text);
}

// The monitor's lines go to the log file only: the screen is the monitor's.
void Times(const DriveCycle &m, const char *event) {
    Log(LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "Idle Time = %d;  Speed Time = %d;  Run Time = %d%s\n",
        m.IdleTime, m.SpeedTime, static_cast<int>(m.RunTime), event);
}
void Failure(DriveCycle &m, const char *text) {
    Log(LOG_FAILURE, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "%s", text);
    m.Status |= STATUS_FAILURE;
}

const IptRecord *Baseline(int ecu) { return gstEcuSIDData[ecu].pTest10_10_Ipt; }
bool HasBaseline(int ecu) { return Baseline(ecu) && Baseline(ecu)->Valid; }
unsigned FeocntrOf(const uint8_t *record) { return record ? record[2] * 256u + record[3] : 0; }

// ---- Preparation ------------------------------------------------------------------

EcuColumns ColumnsForIds() {
    for (int i = 0; i < gEcuCount; i++)
        if (GetEcuId(i) > 0xFFFFFFFu) return kWideColumns;
    return kNarrowColumns;
}

void BuildFields(DriveCycle &m) {
    m.Fields.assign(kFixedFields, kFixedFields + F_FIXED_COUNT);
    for (int k = 0; k < m.Columns.PerPage; k++)
        for (const auto &row : kColumnRows)
            m.Fields.push_back({static_cast<uint16_t>(m.Columns.FirstX + k * m.Columns.Pitch), row.Y,
                                row.Width ? row.Width : m.Columns.IdWidth});
}

// RPM mode: the vehicles whose idle and at-speed time are judged by engine
// speed (heavy-duty compression ignition, and those without vehicle speed).
bool RpmModeFor(uint8_t obdType, bool speedSupported) {
    const UserInput &u = gUserInput;
    if (u.ComplianceType == HD_OBD && u.CompressionIgnition) return true;
    if (u.ComplianceType == US_OBDII && u.CompressionIgnition)
        return obdType == OBD_TYPE_HD_EURO_VI || (u.VehicleType == MDDC && !speedSupported);
    return u.ComplianceType == HD_EOBD && !speedSupported;
}

// The data bytes of `pid` in the answer of the first ECU that gave it, or null.
const uint8_t *FirstPidData(uint8_t pid, int bytes) {
    for (int i = 0; i < gEcuCount; i++) {
        const EcuResponse &r = gstResponse[i];
        if (r.Sid01Size >= 1 + bytes && r.Sid01Data[0] == pid) return &r.Sid01Data[1];
    }
    return nullptr;
}

int RequestPid(uint8_t pid) { return RequestSid(SidRequest{0x01, 1, {pid}}, MONITOR_REQUEST); }

// The in-use counters the vehicle reports; 0 with the result in *result when
// there are none (FAIL where the vehicle must report them).
uint8_t CounterInf(int *result) {
    *result = PASS;
    if (IsIdSupported(ANY_ECU, ID_INF, INF_IPT_SPARK)) return INF_IPT_SPARK;
    if (IsIdSupported(ANY_ECU, ID_INF, INF_IPT_COMPRESSION)) return INF_IPT_COMPRESSION;
    const bool required = (ComplianceIn(US_AND_HD) && gUserInput.ModelYear >= IPT_REQUIRED_MODEL_YEAR) ||
                          ComplianceIn(ComplianceBit(EOBD_WITH_IUMPR) | ComplianceBit(HD_EOBD) |
                                       ComplianceBit(OBDBR_WITH_IUMPR));
    Log(required ? LOG_FAILURE : LOG_INFORMATION, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE,
        "SID $09 IPT (INF $8 or INF $B) not supported\n");
    *result = required ? FAIL : PASS;
    return 0;
}

// The layout for this vehicle, its last item the one that leaves the cursor below.
std::vector<ScreenText> Layout(const DriveCycle &m) {
    std::vector<ScreenText> items;
    items.reserve(std::size(kHeading10) + std::size(kFixedTexts) + std::size(kRpmModeTexts) + std::size(kPhevTexts) + 2);
    auto add = [&items](const ScreenText *texts, size_t count) {
        for (size_t i = 0; i < count; i++) items.push_back(texts[i]);
    };
    if (m.Section9)
        add(kHeading9, std::size(kHeading9));
    else
        add(kHeading10, std::size(kHeading10));
    add(kFixedTexts, std::size(kFixedTexts));
    if (m.RpmMode)
        add(kRpmModeTexts, std::size(kRpmModeTexts));
    else if (!m.Runtm)
        add(kRpmLabel, std::size(kRpmLabel));
    if (m.Phev) add(kPhevTexts, std::size(kPhevTexts));
    items.push_back(kLayoutEnd);
    return items;
}

// Column k of the page shows ECU `ecu`; -1 blanks it.
void DrawColumn(const DriveCycle &m, int k, int ecu) {
    if (ecu < 0) {
        for (int f = 0; f < C_COUNT; f++)
            if (m.Phev || (f != C_INITIAL_FEOCNTR && f != C_CURRENT_FEOCNTR))
                Text(m, ColumnFieldIndex(k, static_cast<ColumnField>(f)), "");
        return;
    }
    const EcuSidData &saved = gstEcuSIDData[ecu];
    const IptRecord *initial = saved.pTest10_10_Ipt;
    const IptRecord *current = saved.pIpt;
    Hex(m, ColumnFieldIndex(k, C_ID), GetEcuId(ecu));
    Dec(m, ColumnFieldIndex(k, C_INITIAL_OBDCOND), initial ? initial->Counters[0] : 0);
    Dec(m, ColumnFieldIndex(k, C_INITIAL_IGNCTR), initial ? initial->Counters[1] : 0);
    Dec(m, ColumnFieldIndex(k, C_CURRENT_OBDCOND), current ? current->Counters[0] : 0);
    Dec(m, ColumnFieldIndex(k, C_CURRENT_IGNCTR), current ? current->Counters[1] : 0);
    if (m.Phev && IsIdSupported(ecu, ID_INF, INF_FEOCNTR)) {
        Dec(m, ColumnFieldIndex(k, C_INITIAL_FEOCNTR), static_cast<int>(FeocntrOf(saved.pFEOCNTR)));
        Dec(m, ColumnFieldIndex(k, C_CURRENT_FEOCNTR), static_cast<int>(FeocntrOf(saved.pLatestFEOCNTR)));
    } else if (m.Phev) {
        Text(m, ColumnFieldIndex(k, C_INITIAL_FEOCNTR), "");  // an ECU without FEOCNTR
        Text(m, ColumnFieldIndex(k, C_CURRENT_FEOCNTR), "");
    }
}

int FirstEcuOfPage(const DriveCycle &m) { return (m.Page - 1) * m.Columns.PerPage; }
bool OnPage(const DriveCycle &m, int ecu) {
    return ecu >= FirstEcuOfPage(m) && ecu < FirstEcuOfPage(m) + m.Columns.PerPage;
}

void DrawPage(const DriveCycle &m) {
    Dec(m, F_PAGE, m.Page);
    for (int k = 0; k < m.Columns.PerPage; k++) {
        const int ecu = FirstEcuOfPage(m) + k;
        DrawColumn(m, k, ecu < gEcuCount ? ecu : -1);
    }
}

// ---- One pass ---------------------------------------------------------------------

// Section 9: the permanent DTC must still be there. FAIL when it is gone.
int CheckPermanentDtc(DriveCycle &m) {
    const int result = RequestDtcService(0x0A, MONITOR_REQUEST);
    if (result == FAIL) {
        if (!m.Sid0AFailureLogged) Log(LOG_FAILURE, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "SID $0A request\n");
        m.Sid0AFailureLogged = true;
        m.Status |= STATUS_FAILURE;
        return PASS;
    }
    if (result != PASS) m.Status |= STATUS_FAILURE;
    for (int i = 0; i < gEcuCount; i++)
        if (FirstDtcIsCode(StoredDtcs(i, 0x0A))) return PASS;
    Log(LOG_FAILURE, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "SID $0A - DTC erased prematurely.\n");
    return FAIL;
}

// The PIDs of every pass whose values the criteria use. Columns: the PID;
// its data bytes; the FAILURE of a failed request; the FAILURE when no ECU
// answered it.
struct TimedPid {
    uint8_t Pid;
    int Bytes;
    const char *RequestFailed;
    const char *Missing;
};
const TimedPid kTimedPids[] = {
    {0x0C, 2, "SID $01 PID $0C request\n", "SID $01 PID $0C missing response\n"},
    {0x0D, 1, "SID $01 PID $0D request\n", "SID $01 PID $0D missing response\n"},
    {0x1F, 2, "SID $01 PID $1F request\n", "SID $01 PID $1F missing response\n"},
};

bool Supported(const DriveCycle &m, uint8_t pid) {
    switch (pid) {
    case 0x0C: return m.Rpm;
    case 0x0D: return m.Speed;
    case 0x1F: return m.Runtm;
    case 0x33: return m.Baro;
    case 0x46: return m.Ambient;
    default: return false;
    }
}

void TakeValue(DriveCycle &m, uint8_t pid, const uint8_t *data) {
    switch (pid) {
    case 0x0C: m.EngineRpm = static_cast<uint16_t>((data[0] * 256u + data[1]) / 4); break;
    case 0x0D:
        m.Kph = data[0];
        m.Mph = static_cast<uint16_t>((data[0] * 6214u + 5000u) / 10000u);
        break;
    case 0x1F: m.RunTime = static_cast<uint16_t>(data[0] * 256u + data[1]); break;
    case 0x33: m.BaroInHg = static_cast<int>(data[0] * 295301u / 1000000u); break;
    case 0x46: m.AmbientC = data[0] - 40; break;
    default: break;
    }
}

void ReadVehicle(DriveCycle &m) {
    for (const TimedPid &p : kTimedPids) {
        if (!Supported(m, p.Pid)) continue;
        const int result = RequestPid(p.Pid);
        const uint8_t *data = result == FAIL ? nullptr : FirstPidData(p.Pid, p.Bytes);
        if (result == FAIL)
            Failure(m, p.RequestFailed);
        else if (!data)
            Failure(m, p.Missing);
        else if (result != PASS)
            m.Status |= STATUS_FAILURE;
        if (data) TakeValue(m, p.Pid, data);
    }
    if (!m.Runtm)
        m.RunTime = static_cast<uint16_t>(PlatformTickMs() / 1000 - m.IdleStartTick / 1000);
    for (uint8_t pid : {uint8_t{0x33}, uint8_t{0x46}}) {
        if (!Supported(m, pid) || RequestPid(pid) == FAIL) continue;
        if (const uint8_t *data = FirstPidData(pid, 1)) TakeValue(m, pid, data);
    }
}

// The counters of every ECU, and the moment each ECU's OBDCOND first rose
// above its baseline. Only an ECU with a baseline can have risen.
void ReadCounters(DriveCycle &m) {
    if (!m.Inf) return;
    if (RequestSid(SidRequest{0x09, 1, {m.Inf}}, MONITOR_REQUEST) == FAIL) {
        Log(LOG_FAILURE, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "INF $%X request\n", m.Inf);
        m.Status |= STATUS_FAILURE;
        return;
    }
    for (int i = 0; i < gEcuCount; i++) {
        IptRecord local;
        IptRecord *current = gstEcuSIDData[i].pIpt ? gstEcuSIDData[i].pIpt : &local;
        const bool read = GetIptData(i, current) == PASS;
        if (OnPage(m, i)) {
            const int k = i - FirstEcuOfPage(m);
            Dec(m, ColumnFieldIndex(k, C_CURRENT_OBDCOND), read ? current->Counters[0] : 0);
            Dec(m, ColumnFieldIndex(k, C_CURRENT_IGNCTR), read ? current->Counters[1] : 0);
        }
        const size_t e = static_cast<size_t>(i);
        if (!read || !HasBaseline(i) || m.ObdcondSeen[e] || current->Counters[0] <= Baseline(i)->Counters[0])
            continue;
        m.ObdcondSeen[e] = true;
        m.ObdcondTime[e] = m.RunTime;
        Times(m, "  *OBDCOND DONE*");
        if (m.IdleTime == 0 || m.SpeedTime < MUCH_TOO_SOON_SPEED_S || m.RunTime < MUCH_TOO_SOON_RUN_S)
            Failure(m, "OBDCOND incremented much too soon\n");
    }
}

// A plug-in hybrid's FEOCNTR beside its baseline. A vehicle that does not
// report it was found out before the drive: it is not asked every second.
void ReadFeocntr(const DriveCycle &m) {
    if (!m.Phev || !IsIdSupported(ANY_ECU, ID_INF, INF_FEOCNTR) || CaptureFeocntr(MONITOR_REQUEST) != PASS) return;
    for (int i = FirstEcuOfPage(m); i < gEcuCount && OnPage(m, i); i++)
        if (IsIdSupported(i, ID_INF, INF_FEOCNTR))
            Dec(m, ColumnFieldIndex(i - FirstEcuOfPage(m), C_CURRENT_FEOCNTR),
            static_cast<int>(FeocntrOf(gstEcuSIDData[i].pLatestFEOCNTR)));
}

void ShowValues(DriveCycle &m) {
    if (m.RpmMode || !m.Runtm) {
        Dec(m, F_SPEED, m.EngineRpm);
    } else {
        Dec(m, F_SPEED, m.Mph);
        Dec(m, F_KPH, m.Kph);
    }
    Dec(m, F_TOTAL_TIMER, m.RunTime);
    if (m.Baro) Dec(m, F_BARO, m.BaroInHg);
    if (m.Ambient) {
        Dec(m, F_AAT_C, m.AmbientC);
        Dec(m, F_AAT_F, m.AmbientC * 9 / 5 + 32);
    }
    if (m.Speed && m.Rpm && m.Runtm && m.Mph > IDLE_MPH && m.EngineRpm == 0 && m.RunTime == 0)
        Failure(m, "Vehicle Speed > 1 mph with 0 rpm and 0 runtime\n");
    if (m.Status != m.StatusShown) {
        if (m.Status & STATUS_FAILURE) {
            SetTextColour(COLOUR_HIGHLIGHT);
            Text(m, F_STATUS, "FAILURE");
            SetTextColour(COLOUR_DEFAULT);
        } else {
            Text(m, F_STATUS, "Normal");
        }
        m.StatusShown = m.Status;
    }
}

// ---- The criteria -----------------------------------------------------------------

bool Running(const DriveCycle &m) { return m.Runtm ? m.RunTime > 0 : m.EngineRpm > RUNNING_RPM; }
bool Idle(const DriveCycle &m) {
    return m.RpmMode ? m.EngineRpm >= IDLE_RPM_LOW && m.EngineRpm <= IDLE_RPM_HIGH : m.Mph <= IDLE_MPH;
}
bool StartsAtSpeed(const DriveCycle &m) { return m.RpmMode ? m.EngineRpm > SPEED_RPM : m.Mph >= SPEED_MPH; }
bool StaysAtSpeed(const DriveCycle &m) { return m.RpmMode ? m.EngineRpm >= SPEED_RPM : m.Mph >= SPEED_MPH; }
bool Stalled(const DriveCycle &m) { return !m.Runtm && m.EngineRpm <= RUNNING_RPM; }

// The run time since `reference`, which moves on to it. When the run time
// went backwards (the engine restarted, an ECU was reset, the count wrapped
// at 65535 s) the reference starts again from it: no time is counted, where
// the difference would wrap to almost 65535 s.
int Elapsed(uint16_t runTime, uint16_t *reference) {
    const int elapsed = runTime >= *reference ? runTime - *reference : 0;
    *reference = runTime;
    return elapsed;
}

void CheckRunTime(DriveCycle &m) {
    if ((m.Done & DONE_RUN) || m.RunTime < RUN_CRITERION_S) return;
    m.Done |= DONE_RUN;
    m.CompletionTime = m.RunTime;
    Times(m, "  *RUN TIME DONE*");
}

// State 3: the criteria are met; each ECU with a baseline must have
// incremented OBDCOND within the window around the completion time.
int Judge(DriveCycle &m) {
    const int completion = m.CompletionTime;
    if (!m.Inf) {
        if (m.RunTime < completion + OBDCOND_WINDOW_S) return GOES_ON;
        Times(m, "  *TEST DONE*");
        return PASS;
    }
    bool misjudged = false, allSeen = true;
    for (int i = 0; i < gEcuCount; i++) {
        if (!HasBaseline(i)) continue;
        const size_t e = static_cast<size_t>(i);
        if (!m.ObdcondSeen[e]) {
            allSeen = false;
            continue;
        }
        const int at = m.ObdcondTime[e];
        if (at < completion - OBDCOND_WINDOW_S) {
            Log(LOG_FAILURE, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "ECU %X  OBDCOND incremented too soon (RUNTM = %u)\n",
                GetEcuId(i), static_cast<unsigned>(at));
            misjudged = true;
        } else if (at > completion + OBDCOND_WINDOW_S) {
            Log(LOG_FAILURE, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "ECU %X  OBDCOND incremented too late (RUNTM = %u)\n",
                GetEcuId(i), static_cast<unsigned>(at));
            misjudged = true;
        }
    }
    if (misjudged) {
        Times(m, "");
        return FAIL;
    }
    if (allSeen) {
        Times(m, "  *OBDCOND TEST DONE*");
        return PASS;
    }
    if (m.RunTime < completion + OBDCOND_WINDOW_S) return GOES_ON;
    if (m.Section9) {
        Times(m, "  *PDTC TEST DONE*");
        return PASS;
    }
    Log(LOG_FAILURE, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE,
        "More than 20 seconds has elapsed since the test completed and not all the ECUs have incremented OBDCOND\n");
    Times(m, "");
    return FAIL;
}

// The two timers of the state machine. Columns: the timer; the seconds
// that meet its criterion; the done bit; the event logged then; its field;
// whether the vehicle still does what the timer times (without PID $1F the
// engine speed tells whether the engine still runs).
struct Timer {
    int DriveCycle::*Time;
    int Criterion;
    int Done;
    const char *Event;
    int Field;
    bool (*Holds)(const DriveCycle &);
};
const Timer kIdleTimer = {&DriveCycle::IdleTime, IDLE_CRITERION_S, DONE_IDLE, "  *IDLE DONE*", F_IDLE_TIMER,
                          [](const DriveCycle &m) { return Idle(m) && !Stalled(m); }};
const Timer kSpeedTimer = {&DriveCycle::SpeedTime, SPEED_CRITERION_S, DONE_SPEED, "  *AT SPEED DONE*", F_SPEED_TIMER,
                           [](const DriveCycle &m) { return StaysAtSpeed(m) && !Stalled(m); }};

// States 1 and 2: the timer counts the run time since the last evaluation;
// back to state 0 when the vehicle stopped doing what it times, or when the
// criterion is met. True to evaluate again.
bool RunTimer(DriveCycle &m, const Timer &t) {
    if (!t.Holds(m)) {
        m.State = STATE_EVALUATE;
        return true;
    }
    CheckRunTime(m);
    int &time = m.*t.Time;
    time = std::min(time + Elapsed(m.RunTime, &m.Reference), t.Criterion);
    Dec(m, t.Field, time);
    if (time < t.Criterion) return false;
    m.Done |= t.Done;
    m.CompletionTime = m.RunTime;
    Times(m, t.Event);
    m.State = STATE_EVALUATE;
    return true;
}

// One evaluation of the timers' state machine: true to evaluate again,
// false when the pass is done with it; *verdict PASS or FAIL ends the monitor.
bool EvaluateOnce(DriveCycle &m, int *verdict) {
    switch (m.State) {
    case STATE_FIRST:
        m.Reference = m.FueledReference = m.RunTime;
        if (Running(m) && m.Mph <= IDLE_MPH) {
            // The engine has idled since the idle-start tick.
            m.State = STATE_IDLING;
            m.IdleTime = m.RunTime;
            return true;
        }
        m.State = STATE_EVALUATE;
        return true;
    case STATE_EVALUATE:
        if (!Running(m)) return false;
        CheckRunTime(m);
        if (Idle(m) && m.IdleTime < IDLE_CRITERION_S) {
            m.State = STATE_IDLING;
            m.IdleTime = 0;
            return true;
        }
        if (StartsAtSpeed(m) && m.SpeedTime < SPEED_CRITERION_S) {
            m.State = STATE_AT_SPEED;
            return true;
        }
        if (m.Done == DONE_ALL) {
            m.State = STATE_DONE;
            return true;
        }
        m.Reference = m.RunTime;
        return false;
    case STATE_IDLING:
        return RunTimer(m, kIdleTimer);
    case STATE_AT_SPEED:
        return RunTimer(m, kSpeedTimer);
    case STATE_DONE:
        *verdict = Judge(m);
        return false;
    default:
        m.State = STATE_EVALUATE;
        return true;
    }
}

// The state machine until it is done with the pass, then a plug-in
// hybrid's fueled engine time. PASS or FAIL ends the monitor, GOES_ON not.
int Evaluate(DriveCycle &m) {
    int verdict = GOES_ON;
    for (int n = 0; n < MAX_EVALUATIONS && EvaluateOnce(m, &verdict);) n++;
    if (verdict != GOES_ON) return verdict;
    if ((m.Done & DONE_FUELED) || m.FueledTime >= FUELED_CRITERION_S) return GOES_ON;
    if (m.EngineRpm > RUNNING_RPM) {
        m.FueledTime = std::min(m.FueledTime + Elapsed(m.RunTime, &m.FueledReference), FUELED_CRITERION_S);
        Dec(m, F_FUELED_TIMER, m.FueledTime);
        if (m.FueledTime >= FUELED_CRITERION_S) {
            m.Done |= DONE_FUELED;
            Times(m, "  *FUELED ENGINE TIME DONE*");
        }
    }
    m.FueledReference = m.RunTime;
    return GOES_ON;
}

// The keys until the next pass is due. FAIL after ESC, else GOES_ON.
int Keys(DriveCycle &m, uint32_t passStart) {
    for (;;) {
        const int key = PollKeyUntil(passStart + MONITOR_PASS_MS);
        if (key == KEY_NONE) return GOES_ON;
        if (key == KEY_ESC) {
            Log(LOG_FAILURE, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "Drive Cycle Test aborted by user\n\n");
            Times(m, "");
            return FAIL;
        }
        if (key == KEY_PAGE_UP && m.Page * m.Columns.PerPage < gEcuCount) {
            m.Page++;
            DrawPage(m);
        } else if (key == KEY_PAGE_DOWN && m.Page > 1) {
            m.Page--;
            DrawPage(m);
        }
    }
}

// The checks before the screen is drawn. PASS, or FAIL when the drive
// cannot be judged.
int Prepare(DriveCycle &m, uint32_t idleStartTick) {
    m.Section9 = gTestSection == 9;
    m.IdleStartTick = idleStartTick;
    m.Runtm = IsIdSupported(ANY_ECU, ID_PID, 0x1F);
    m.Speed = IsIdSupported(ANY_ECU, ID_PID, 0x0D);
    m.Rpm = IsIdSupported(ANY_ECU, ID_PID, 0x0C);
    m.Baro = IsIdSupported(ANY_ECU, ID_PID, 0x33);
    m.Ambient = IsIdSupported(ANY_ECU, ID_PID, 0x46);
    if (!m.Rpm && !m.Runtm) {
        Log(LOG_FAILURE, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "SID $01 PIDs $0C (RPM) and $1F (RUNTM) not supported\n");
        return FAIL;
    }
    const uint8_t *obdType = RequestPid(0x1C) == PASS ? FirstPidData(0x1C, 1) : nullptr;
    if (!obdType) {
        Log(LOG_FAILURE, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "No response to SID $1 PID $1C (OBD Type)\n");
        return FAIL;
    }
    m.RpmMode = RpmModeFor(obdType[0], m.Speed);
    int result = PASS;
    m.Inf = CounterInf(&result);
    if (result != PASS) return FAIL;
    m.Phev = gUserInput.PowertrainType == PHEV;
    if (!m.Phev) m.Done |= DONE_FUELED;
    m.Columns = ColumnsForIds();
    BuildFields(m);
    m.ObdcondSeen.assign(static_cast<size_t>(gEcuCount), false);
    m.ObdcondTime.assign(static_cast<size_t>(gEcuCount), 0);
    return PASS;
}

}  // namespace

int DriveCycleMonitor(uint32_t idleStartTick) {
    DriveCycle m;
    if (Prepare(m, idleStartTick) != PASS) return FAIL;

    const std::vector<ScreenText> layout = Layout(m);
    ClearScreenAndDrawText(layout.data(), static_cast<int>(layout.size()));
    DrawPage(m);
    FlushKeyboard();
    OperatorScreen(layout.front().Text);  // an unattended run's operator drives now

    for (;;) {
        const uint32_t passStart = PlatformTickMs();
        int verdict = m.Section9 ? CheckPermanentDtc(m) : PASS;
        if (verdict == PASS) {
            ReadVehicle(m);
            ReadCounters(m);
            ReadFeocntr(m);
            ShowValues(m);
            verdict = Evaluate(m);
            if (verdict == GOES_ON) verdict = Keys(m, passStart);
        }
        if (verdict != GOES_ON) {
            SetCursorPosition(0, MONITOR_END_ROW);
            return verdict;
        }
    }
}

int PausePeriodicMessages(int report) {
    const int stopped = StopTesterPresent(report);
    CurrentProtocol().PeriodicMsgID = NO_PERIODIC_MSG;
    PlatformSleepMs(gInterRequestDelay);
    return stopped;
}

void ResumePeriodicMessages() {
    if (gLinkEstablished && StartTesterPresent() != PASS)
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Problems starting periodic messages.\n");
}

int BeginDriveCycleMonitor(int report) {
    const int stopped = PausePeriodicMessages(report);
    gScreenEchoOff = 1;
    return stopped;
}

void EndDriveCycleMonitor() {
    gScreenEchoOff = 0;
    ResumePeriodicMessages();
}
