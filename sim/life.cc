// life.cc - the simulated vehicle's life: clock, cycles, drives, monitors, maturing faults and growing counters
#include "sim/life.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/services.h"

namespace {

constexpr uint64_t SECOND_US = 1000000;
// Steps one call follows at most (11 vehicle days); beyond them the vehicle's
// clock jumps, so that a library left running for weeks cannot hang a call.
constexpr uint64_t MAX_STEPS_PER_ADVANCE = 1000000;
constexpr uint8_t AT_SPEED_KMH = 40;  // 25 mph
constexpr int WARM_UPS_TO_FORGET = 40;
constexpr double WARM_UP_RISE_C = 22;   // 40 F
constexpr double WARM_UP_REACH_C = 70;  // 160 F
constexpr double WARM_UP_S = 60;        // a cold engine reaches its running temperature after a minute
constexpr double COOL_DOWN_S = 1800;    // and is cold again after so long off
constexpr uint32_t FUELED_S = 10;       // FEOCNTR: fueled engine operation in an ignition cycle

// The general denominator's conditions: idle without a break, at 40 km/h or
// more in all, running in all (seconds).
constexpr uint32_t DENOMINATOR_IDLE_S = 30, DENOMINATOR_SPEED_S = 300, DENOMINATOR_RUN_S = 600;

// When OBDCOND counts, by the vehicle's rule. Columns: rule, idle without a
// break (s), at 40 km/h or more (s), running (s), then a delay (s), counts at all.
struct ObdcondRow {
    SimObdcondRule Rule;
    uint32_t IdleS;
    uint32_t SpeedS;
    uint32_t RunS;
    uint32_t DelayS;
    bool Counts;
};
constexpr ObdcondRow kObdcondRules[] = {
    {SIM_OBDCOND_NORMAL, DENOMINATOR_IDLE_S, DENOMINATOR_SPEED_S, DENOMINATOR_RUN_S, 0, true},
    {SIM_OBDCOND_EARLY, DENOMINATOR_IDLE_S, 240, 480, 0, true},
    {SIM_OBDCOND_LATE, DENOMINATOR_IDLE_S, DENOMINATOR_SPEED_S, DENOMINATOR_RUN_S, 60, true},
    {SIM_OBDCOND_NEVER, 0, 0, 0, 0, false},
};

// When each monitor runs in a driving cycle, unless the vehicle file says
// otherwise. Columns: monitor slot, engine running (s), at 40 km/h or more in
// all (s), idle without a break (s). Slots not listed never run.
struct DefaultRun {
    int Slot;
    uint32_t RunS;
    uint32_t SpeedS;
    uint32_t IdleS;
};
constexpr DefaultRun kDefaultRuns[] = {
    {SimMonitorSlot(true, 0), 10, 0, 0},       // misfire
    {SimMonitorSlot(true, 1), 60, 0, 0},       // fuel system
    {SimMonitorSlot(true, 2), 5, 0, 0},        // components: circuits are checked at once
    {SimMonitorSlot(false, 0), 300, 120, 0},   // catalyst (NMHC catalyst)
    {SimMonitorSlot(false, 1), 300, 120, 0},   // heated catalyst (NOx aftertreatment)
    {SimMonitorSlot(false, 2), 600, 300, 30},  // evaporative system
    {SimMonitorSlot(false, 3), 60, 0, 0},      // secondary air (boost pressure)
    {SimMonitorSlot(false, 4), 300, 300, 0},   // particulate filter
    {SimMonitorSlot(false, 5), 120, 60, 0},    // oxygen sensors (exhaust gas sensors)
    {SimMonitorSlot(false, 6), 60, 0, 0},      // oxygen sensor heaters (PM filter)
    {SimMonitorSlot(false, 7), 180, 180, 0},   // EGR and VVT
};

constexpr int EVAP_SLOT = SimMonitorSlot(false, 2);

// Which monitor each pair of in-use performance counters (COMP, COND)
// belongs to. Columns: INF, index of the pair's first counter, monitor slot.
struct IptPair {
    uint8_t Inf;
    uint8_t Counter;
    int Slot;
};
constexpr IptPair kIptPairs[] = {
    {0x08, 2, SimMonitorSlot(false, 0)},   // CAT bank 1
    {0x08, 4, SimMonitorSlot(false, 0)},   // CAT bank 2
    {0x08, 6, SimMonitorSlot(false, 5)},   // O2S bank 1
    {0x08, 8, SimMonitorSlot(false, 5)},   // O2S bank 2
    {0x08, 10, SimMonitorSlot(false, 7)},  // EGR/VVT
    {0x08, 12, SimMonitorSlot(false, 3)},  // AIR
    {0x08, 14, SimMonitorSlot(false, 2)},  // EVAP
    {0x08, 16, SimMonitorSlot(false, 5)},  // secondary O2S bank 1
    {0x08, 18, SimMonitorSlot(false, 5)},  // secondary O2S bank 2
    {0x08, 20, SimMonitorSlot(true, 1)},   // AFRI bank 1 (fuel system)
    {0x08, 22, SimMonitorSlot(true, 1)},   // AFRI bank 2
    {0x08, 24, SimMonitorSlot(false, 4)},  // PF bank 1
    {0x08, 26, SimMonitorSlot(false, 4)},  // PF bank 2
    {0x0B, 2, SimMonitorSlot(false, 0)},   // HCCAT
    {0x0B, 4, SimMonitorSlot(false, 1)},   // NCAT
    {0x0B, 6, SimMonitorSlot(false, 1)},   // NADS
    {0x0B, 8, SimMonitorSlot(false, 6)},   // PM
    {0x0B, 10, SimMonitorSlot(false, 5)},  // EGS
    {0x0B, 12, SimMonitorSlot(false, 7)},  // EGR/VVT
    {0x0B, 14, SimMonitorSlot(false, 3)},  // BP
    {0x0B, 16, SimMonitorSlot(true, 1)},   // FUEL
};
constexpr uint8_t kIptInfs[] = {0x08, 0x0B};

// What the vehicle does in one second, as the counter table counts it.
enum Quantity : uint8_t {
    Q_RUN,           // s the propulsion system is active
    Q_ENGINE,        // s the engine turns
    Q_IDLE_ENGINE,   // s the engine turns while the vehicle stands
    Q_IDLE_RUN,      // s the propulsion system is active while the vehicle stands
    Q_AUTO_STOP,     // s a stop/start engine stands still
    Q_DISTANCE,      // m
    Q_FUEL,          // ml
    Q_IDLE_FUEL,     // ml while the vehicle stands
    Q_MIL_RUN,       // s running with the ECU's MIL on
    Q_MIL_DISTANCE,  // m with the ECU's MIL on
    Q_ENERGY,        // kJ the engine gives: 10 kW at idle and 1 kW more per km/h
};

// Values of the vehicle's data that grow while it runs (big-endian fields; a
// field of all ones is "not available" and stays so; a code clear zeroes the
// recent ones, vehicle.cc). Columns: an INF of service $09 (else a PID of
// service $01), its number, the field's byte offset and width, what it
// counts, how much of that one unit is.
struct Counter {
    bool Inf;
    uint8_t Id;
    uint8_t Offset;
    uint8_t Width;
    Quantity What;
    uint64_t Unit;  // in seconds, SIM_DISTANCE_PER_M, SIM_FUEL_PER_ML or kJ
};
// The units of its rows.
constexpr uint64_t KM = 1000 * SIM_DISTANCE_PER_M, HM = 100 * SIM_DISTANCE_PER_M, QUARTER_KM = 250 * SIM_DISTANCE_PER_M;
constexpr uint64_t CL = 10 * SIM_FUEL_PER_ML, HALF_L = 500 * SIM_FUEL_PER_ML;
constexpr Counter kCounters[] = {
    {false, 0x21, 0, 2, Q_MIL_DISTANCE, KM},     // distance with the MIL on, km
    {false, 0x31, 0, 2, Q_DISTANCE, KM},         // distance since codes were cleared, km
    {false, 0x4D, 0, 2, Q_MIL_RUN, 60},          // run time with the MIL on, min
    {false, 0x4E, 0, 2, Q_RUN, 60},              // time since codes were cleared, min
    {false, 0xA6, 0, 4, Q_DISTANCE, HM},         // odometer, 0.1 km
    {true, 0x16, 16, 4, Q_ENGINE, 1},            // ERT-R
    {true, 0x16, 20, 4, Q_ENGINE, 1},            // ERT-L
    {true, 0x16, 24, 4, Q_IDLE_ENGINE, 1},       // IERT-R
    {true, 0x16, 28, 4, Q_IDLE_ENGINE, 1},       // IERT-L
    {true, 0x17, 0, 4, Q_DISTANCE, HM},          // DT-R, 0.1 km
    {true, 0x17, 4, 4, Q_DISTANCE, HM},          // DT-L
    {true, 0x17, 8, 4, Q_FUEL, CL},              // FC-R, 0.01 l
    {true, 0x17, 12, 4, Q_FUEL, CL},             // FC-L
    {true, 0x19, 0, 4, Q_RUN, 1},                // PSA-R
    {true, 0x19, 4, 4, Q_RUN, 1},                // PSA-L
    {true, 0x19, 8, 4, Q_IDLE_RUN, 1},           // IPSA-R
    {true, 0x19, 12, 4, Q_IDLE_RUN, 1},          // IPSA-L
    {true, 0x22, 0, 4, Q_AUTO_STOP, 1},          // ISS_TIME1-R
    {true, 0x22, 4, 4, Q_AUTO_STOP, 1},          // ISS_TIME1-L
    {true, 0x41, 0, 2, Q_ENGINE, 10},            // ERT-A, 10 s
    {true, 0x41, 2, 2, Q_DISTANCE, QUARTER_KM},  // DT-A, 0.25 km
    {true, 0x41, 4, 2, Q_ENERGY, 3600},          // EOE-A, 0.001 MWh
    {true, 0x41, 6, 2, Q_FUEL, HALF_L},          // VFC-A, 0.5 l
    {true, 0x43, 0, 2, Q_ENGINE, 10},            // ERT-S
    {true, 0x43, 2, 2, Q_DISTANCE, QUARTER_KM},  // DT-S
    {true, 0x43, 4, 2, Q_ENERGY, 3600},          // EOE-S
    {true, 0x43, 6, 2, Q_FUEL, HALF_L},          // VFC-S
    {true, 0x45, 0, 4, Q_ENGINE, 10},            // ERT-L
    {true, 0x45, 4, 4, Q_DISTANCE, QUARTER_KM},  // DT-L
    {true, 0x45, 8, 4, Q_ENERGY, 3600},          // EOE-L
    {true, 0x45, 12, 4, Q_FUEL, HALF_L},         // VFC-L
    {true, 0x42, 0, 2, Q_FUEL, HALF_L},          // EFC-A
    {true, 0x42, 2, 2, Q_IDLE_ENGINE, 10},       // IERT-A
    {true, 0x42, 4, 2, Q_IDLE_FUEL, HALF_L},     // IEFC-A
    {true, 0x44, 0, 2, Q_FUEL, HALF_L},          // EFC-S
    {true, 0x44, 2, 2, Q_IDLE_ENGINE, 10},       // IERT-S
    {true, 0x44, 4, 2, Q_IDLE_FUEL, HALF_L},     // IEFC-S
    {true, 0x46, 0, 4, Q_FUEL, HALF_L},          // EFC-L
    {true, 0x46, 4, 4, Q_IDLE_ENGINE, 1},        // IERT-L
    {true, 0x46, 8, 4, Q_IDLE_FUEL, HALF_L},     // IEFC-L
};
static_assert(sizeof kCounters / sizeof kCounters[0] <= SIM_LIFE_COUNTER_ROWS, "SimEcu::CountRest holds every row");

// The PIDs a freeze frame keeps, of those the ECU has.
constexpr uint8_t kFreezeFramePids[] = {0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
                                        0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x1F, 0x2F, 0x33, 0x42, 0x43,
                                        0x44, 0x45, 0x46, 0x47, 0x49, 0x4A, 0x4C, 0x5C, 0x5E, 0x67};

// Drives every vehicle can follow. Columns: name, parts (seconds, km/h, rpm).
struct BuiltInDrive {
    const char *Name;
    SimDriveSegment Segments[4];
};
constexpr BuiltInDrive kBuiltInDrives[] = {
    // The drive the drive-cycle checks ask for: 30 s idle, 300 s above 25 mph, 600 s in all,
    // the run time met last and well after the others.
    {"carb", {{45, 0, 0}, {360, 60, 0}, {240, 30, 0}, {60, 0, 0}}},
    // Too short for the general denominator.
    {"short", {{30, 0, 0}, {120, 50, 0}, {30, 0, 0}, {0, 0, 0}}},
    // Long enough for every monitor.
    {"highway", {{40, 0, 0}, {900, 100, 0}, {60, 0, 0}, {0, 0, 0}}},
};

// ---- fields of the vehicle's data ---------------------------------------------------

uint64_t AllOnes(size_t width) { return width >= 8 ? UINT64_MAX : (uint64_t{1} << (8 * width)) - 1; }

bool ReadField(const SimBytes &d, size_t offset, size_t width, uint64_t *v) {
    if (offset + width > d.size()) return false;
    uint64_t x = 0;
    for (size_t i = 0; i < width; i++) x = x << 8 | d[offset + i];
    *v = x;
    return true;
}

void WriteField(SimBytes &d, size_t offset, size_t width, uint64_t v) {
    for (size_t i = 0; i < width; i++) d[offset + i] = static_cast<uint8_t>(v >> (8 * (width - 1 - i)));
}

// Adds `n` to a field of the data in both engine states. With `allOnesIsNa`
// a field of all ones is "not available" and stays so, and counting stops
// below it; otherwise counting stops at all ones.
void AddToField(SimValue &value, size_t offset, size_t width, uint64_t n, bool allOnesIsNa) {
    if (n == 0 || !value.Present) return;
    const uint64_t top = AllOnes(width) - (allOnesIsNa ? 1 : 0);
    for (SimBytes *d : {&value.Off, &value.Running}) {
        uint64_t v;
        if (!ReadField(*d, offset, width, &v) || (allOnesIsNa && v == AllOnes(width))) continue;
        WriteField(*d, offset, width, v >= top || top - v < n ? top : v + n);
    }
}

// The PIDs that show what the vehicle does, as the file gives them for the
// warm vehicle standing at idle (SimEcu::StandingBytes, in this order).
constexpr uint8_t kStandingPids[] = {0x0C, 0x0D, 0x04};

// Sets a service $01 PID that follows the vehicle to `raw` in the given
// engine states, when the ECU has it in `size` bytes.
void SetLivePid(SimEcu &e, uint8_t pid, size_t size, uint64_t raw, bool off, bool running) {
    SimValue &v = e.Pids[pid];
    if (!v.Present || e.PidAuto[pid]) return;
    raw = std::min(raw, AllOnes(size));
    if (running && v.Running.size() == size) WriteField(v.Running, 0, size, raw);
    if (off && v.Off.size() == size) WriteField(v.Off, 0, size, raw);
}

// The vehicle's coolant temperatures as its file gives them: cold (the
// engine-off value of the first ECU with PID $05) and warm (its running value).
void CoolantRange(const SimVehicle &v, double *cold, double *warm) {
    *cold = 20;
    *warm = 90;
    for (const SimEcu &e : v.Ecus) {
        const SimValue &p = e.Pids[0x05];
        if (!p.Present || e.PidAuto[0x05] || p.Off.size() != 1 || p.Running.size() != 1) continue;
        *cold = p.Off[0] - 40.0;
        *warm = p.Running[0] - 40.0;
        return;
    }
}

// The engine speed at idle, of the first ECU that gives one.
uint16_t VehicleIdleRpm(const SimVehicle &v) {
    for (const SimEcu &e : v.Ecus) {
        const SimBytes &b = e.StandingBytes[0];
        if (b.size() == 2) return static_cast<uint16_t>((b[0] << 8 | b[1]) / 4);
    }
    return 750;
}

// Writes what the vehicle does now into the PIDs that show it: standing with
// the engine turning, the file's values; moving, derived from them; the
// coolant as it warms and cools, the file's running value once warm.
void WriteLivePids(SimVehicle &v) {
    const SimLife &L = v.Life;
    const bool standing = L.Turning && L.Kmh == 0;
    for (SimEcu &e : v.Ecus) {
        for (size_t i = 0; i < sizeof kStandingPids; i++) {
            SimValue &p = e.Pids[kStandingPids[i]];
            if (standing && p.Present && !e.PidAuto[kStandingPids[i]] && p.Running.size() == e.StandingBytes[i].size())
                p.Running = e.StandingBytes[i];
        }
        if (!standing) {
            const SimBytes &idleLoad = e.StandingBytes[2];
            const double load =
                idleLoad.size() == 1 && L.Turning ? std::min(100.0, idleLoad[0] / 2.55 + 0.35 * L.Kmh) : 0;
            SetLivePid(e, 0x0C, 2, static_cast<uint64_t>(L.Rpm) * 4, false, true);
            SetLivePid(e, 0x0D, 1, L.Kmh, false, true);
            SetLivePid(e, 0x04, 1, static_cast<uint64_t>(std::lround(load * 2.55)), false, true);
        }
        // A file whose engine does not warm keeps its coolant values.
        const double coolant = L.CoolantC >= L.WarmC ? L.WarmC : L.CoolantC;
        if (L.WarmC > L.ColdC)
            SetLivePid(e, 0x05, 1, static_cast<uint64_t>(std::max(0L, std::lround(coolant + 40))), true, true);
    }
}

// ---- codes ---------------------------------------------------------------------------

void SetCode(std::vector<uint16_t> &list, uint16_t dtc, bool present) {
    auto it = std::find(list.begin(), list.end(), dtc);
    if (present && it == list.end() && list.size() < SIM_MAX_DTCS) list.push_back(dtc);
    if (!present && it != list.end()) list.erase(it);
}

// The ECU's DTC lists and MIL as its faults stand.
void ShowCodes(SimVehicle &v, SimEcu &e) {
    bool mil = e.MilByFile;
    for (const SimFault &f : v.Faults) {
        if (&v.Ecus[f.Ecu] != &e) continue;
        SetCode(e.PendingDtcs, f.Dtc, f.Pending);
        SetCode(e.StoredDtcs, f.Dtc, f.Confirmed);
        SetCode(e.PermanentDtcs, f.Dtc, f.Permanent && e.AnswersPermanent);
        mil = mil || f.Mil;
    }
    e.Mil = mil;
}

void TakeFreezeFrame(SimEcu &e, uint16_t dtc) {
    if (e.HasFreezeFrame) return;  // the first fault keeps its frame
    e.HasFreezeFrame = true;
    e.FreezeFrameDtc = dtc;
    for (SimValue &p : e.FreezeFrame) p = SimValue{};
    for (uint8_t pid : kFreezeFramePids) {
        if (!e.Pids[pid].Present) continue;
        SimValue &p = e.FreezeFrame[pid];
        p.Present = true;
        p.Off = p.Running = SimPidNow(e, pid);
    }
}

void DropFreezeFrame(SimEcu &e, uint16_t dtc) {
    if (!e.HasFreezeFrame || e.FreezeFrameDtc != dtc) return;
    e.HasFreezeFrame = false;
    e.FreezeFrameDtc = 0;
    for (SimValue &p : e.FreezeFrame) p = SimValue{};
}

// ---- monitors and counters -----------------------------------------------------------

uint16_t SupportedSlots(const SimEcu &e) {
    return static_cast<uint16_t>((e.Monitors.SupportedB & 0x07) | e.Monitors.SupportedC << 8);
}

bool ConditionsMet(const SimVehicle &v, int slot) {
    const SimMonitorRun &r = v.MonitorRuns[static_cast<size_t>(slot)];
    const SimLife &L = v.Life;
    return !r.Never && v.EngineRunning && L.CycleRunS >= r.RunS && L.CycleSpeedS >= r.SpeedS && L.CycleIdleS >= r.IdleS;
}

// The ECU's in-use performance counters of `inf`, or null.
SimValue *IptData(SimEcu &e, uint8_t inf) {
    SimValue &v = e.Infs[inf];
    return v.Present && v.Off.size() >= 4 ? &v : nullptr;
}

// Adds one to the ECU's in-use performance counter `k` of every IPT INF it has.
void CountIpt(SimEcu &e, size_t k) {
    for (uint8_t inf : kIptInfs)
        if (SimValue *v = IptData(e, inf)) AddToField(*v, 2 * k, 2, 1, false);
}

// Adds one to counter `which` (0 COMP, 1 COND) of the pairs of `slot` that
// are in use (either counter not 0; a bank the ECU lacks reads 0 and 0).
void CountMonitorPairs(SimEcu &e, int slot, size_t which) {
    for (const IptPair &p : kIptPairs) {
        SimValue *v = p.Slot == slot ? IptData(e, p.Inf) : nullptr;
        uint64_t comp, cond;
        if (v == nullptr || !ReadField(v->Off, 2u * p.Counter, 2, &comp) ||
            !ReadField(v->Off, 2u * p.Counter + 2, 2, &cond) || (comp == 0 && cond == 0))
            continue;
        AddToField(*v, 2u * (p.Counter + which), 2, 1, false);
    }
}

// Adds one to a 4-byte value of an INF.
void CountInfValue(SimEcu &e, uint8_t inf, size_t value) { AddToField(e.Infs[inf], 4 * value, 4, 1, true); }

void WriteEvapDistance(SimEcu &e) {
    SimValue &v = e.Infs[0x14];
    if (!e.EvapRan || !v.Present) return;
    const uint64_t km = std::min<uint64_t>(e.EvapDistance / KM, 0xFFFE);
    for (SimBytes *d : {&v.Off, &v.Running})
        if (d->size() == 2) WriteField(*d, 0, 2, km);
}

// Distance in a second at the vehicle's speed now, and fuel: 0.8 l/h at
// idle and 0.06 l/h more per km/h.
uint64_t SecondsDistance(const SimLife &L) { return L.Kmh * 1000 * SIM_DISTANCE_PER_M / 3600; }
uint64_t SecondsFuel(const SimLife &L) { return L.Turning ? (800 + 60 * uint64_t{L.Kmh}) * SIM_FUEL_PER_ML / 3600 : 0; }

uint64_t Amount(Quantity q, const SimLife &L, const SimEcu &e) {
    const bool standing = L.Kmh == 0;
    switch (q) {
        case Q_RUN:
            return 1;
        case Q_ENGINE:
            return L.Turning ? 1 : 0;
        case Q_IDLE_ENGINE:
            return L.Turning && standing ? 1 : 0;
        case Q_IDLE_RUN:
            return standing ? 1 : 0;
        case Q_AUTO_STOP:
            return L.Turning ? 0 : 1;
        case Q_DISTANCE:
            return SecondsDistance(L);
        case Q_FUEL:
            return SecondsFuel(L);
        case Q_IDLE_FUEL:
            return standing ? SecondsFuel(L) : 0;
        case Q_MIL_RUN:
            return e.Mil ? 1 : 0;
        case Q_MIL_DISTANCE:
            return e.Mil ? SecondsDistance(L) : 0;
        case Q_ENERGY:
            return L.Turning ? 10 + uint64_t{L.Kmh} : 0;
    }
    return 0;
}

// One second of the vehicle's life for the counters of the table.
void CountSecond(SimVehicle &v) {
    for (SimEcu &e : v.Ecus) {
        for (size_t i = 0; i < sizeof kCounters / sizeof kCounters[0]; i++) {
            const Counter &c = kCounters[i];
            SimValue &value = c.Inf ? e.Infs[c.Id] : e.Pids[c.Id];
            if (!value.Present || (!c.Inf && e.PidAuto[c.Id])) continue;
            uint64_t &rest = e.CountRest[i];
            rest += Amount(c.What, v.Life, e);
            AddToField(value, c.Offset, c.Width, rest / c.Unit, c.Inf);
            rest %= c.Unit;
        }
        if (e.EvapRan) {
            e.EvapDistance += SecondsDistance(v.Life);
            WriteEvapDistance(e);
        }
    }
    v.Life.Distance += SecondsDistance(v.Life);
}

// ---- the driving cycle ---------------------------------------------------------------

void ResetCycle(SimLife &L) {
    L.InCycle = false;
    L.CycleRunS = L.CycleSpeedS = L.IdleNowS = L.CycleIdleS = L.FueledS = 0;
    L.WarmUp = L.DenominatorMet = L.ObdcondArmed = L.ObdcondCounted = false;
    L.ObdcondDueS = 0;
}

// The first engine start of an ignition cycle begins a driving cycle.
void BeginCycle(SimVehicle &v) {
    SimLife &L = v.Life;
    ResetCycle(L);
    L.InCycle = true;
    L.CoolantAtStartC = L.CoolantC;
    L.DrivingCycles++;
    for (SimEcu &e : v.Ecus) {
        CountIpt(e, 1);             // IGNCNTR
        CountInfValue(e, 0x16, 0);  // IGNCNTR-R
        CountInfValue(e, 0x16, 1);  // IGNCNTR-L
    }
}

void FoundFault(SimVehicle &v, SimFault &f) {
    SimEcu &e = v.Ecus[static_cast<size_t>(f.Ecu)];
    f.Failed = true;
    f.Passed = false;
    f.GoodCycles = 0;
    f.FailedCycles++;
    f.Pending = true;
    f.LingerLeft = f.LingerCycles;
    if (f.FrameAtPending) TakeFreezeFrame(e, f.Dtc);
    if (f.FailedCycles >= f.Trips) {
        f.Confirmed = true;
        f.Mil = true;
        f.Permanent = true;
        f.ClearedSinceMil = false;
        f.WarmUpsWithoutMil = 0;
        TakeFreezeFrame(e, f.Dtc);
    }
    ShowCodes(v, e);
}

// Key off: what a finished driving cycle does to the faults, the monitors and the counts.
void EndCycle(SimVehicle &v) {
    SimLife &L = v.Life;
    for (SimFault &f : v.Faults) {
        SimEcu &e = v.Ecus[static_cast<size_t>(f.Ecu)];
        if (!f.Failed && f.Passed) {
            if (f.Pending && f.LingerLeft > 0)
                f.LingerLeft--;
            else
                f.Pending = false;
            f.FailedCycles = 0;
            if (f.Confirmed && ++f.GoodCycles >= f.MilOffCycles && f.Mil) {
                f.Mil = false;
                f.WarmUpsWithoutMil = 0;
                if (f.Erase == SIM_ERASE_NORMAL) f.Permanent = false;
            }
            if (f.Permanent && f.ClearedSinceMil && L.DenominatorMet && f.Erase == SIM_ERASE_NORMAL)
                f.Permanent = false;
        }
        if (L.WarmUp && f.Confirmed && !f.Mil && ++f.WarmUpsWithoutMil >= WARM_UPS_TO_FORGET) f.Confirmed = false;
        if (!f.Pending && !f.Confirmed) DropFreezeFrame(e, f.Dtc);
        f.Failed = f.Passed = false;
        f.PresentS = 0;
        ShowCodes(v, e);
    }
    for (SimEcu &e : v.Ecus) {
        e.MonitorsRan = e.MonitorsCounted = 0;
        e.Monitors.CycleCompleteC = 0;
    }
    ResetCycle(L);
}

void CountObdcond(SimVehicle &v) {
    v.Life.ObdcondCounted = true;
    v.Life.ObdcondCycles++;
    for (SimEcu &e : v.Ecus) {
        CountIpt(e, 0);
        const uint16_t slots = SupportedSlots(e);
        for (int slot = 0; slot < SIM_MONITOR_SLOTS; slot++)
            if (slots & (1u << slot)) CountMonitorPairs(e, slot, 1);
    }
}

// The rules of the driving cycle after each second.
void CycleRules(SimVehicle &v) {
    SimLife &L = v.Life;
    if (!L.WarmUp && L.CoolantC - L.CoolantAtStartC >= WARM_UP_RISE_C - 0.01 && L.CoolantC >= WARM_UP_REACH_C) {
        L.WarmUp = true;
        L.WarmUpCycles++;
        for (SimEcu &e : v.Ecus) AddToField(e.Pids[0x30], 0, 1, e.PidAuto[0x30] ? 0 : 1, false);
    }
    if (L.FueledS == FUELED_S)
        for (SimEcu &e : v.Ecus) {
            AddToField(e.Infs[0x12], 0, 2, 1, false);  // FEOCNTR
            CountInfValue(e, 0x16, 2);                 // FEOCNTR-R
            CountInfValue(e, 0x16, 3);                 // FEOCNTR-L
        }
    // Monitors that run now.
    for (SimEcu &e : v.Ecus) {
        const uint16_t slots = SupportedSlots(e);
        for (int slot = 0; slot < SIM_MONITOR_SLOTS; slot++) {
            const uint16_t bit = static_cast<uint16_t>(1u << slot);
            if (!(slots & bit) || (e.MonitorsRan & bit) || !ConditionsMet(v, slot)) continue;
            e.MonitorsRan |= bit;
            if (slot < 8) {
                e.Monitors.IncompleteB &= static_cast<uint8_t>(~(1u << slot));
            } else {
                e.Monitors.IncompleteC &= static_cast<uint8_t>(~(1u << (slot - 8)));
                e.Monitors.CycleCompleteC |= static_cast<uint8_t>(1u << (slot - 8));
            }
            if (!(e.MonitorsCounted & bit)) {
                e.MonitorsCounted |= bit;
                CountMonitorPairs(e, slot, 0);
            }
            if (slot == EVAP_SLOT && !e.EvapRan) {
                e.EvapRan = true;
                e.EvapDistance = 0;
                WriteEvapDistance(e);
            }
        }
    }
    // Faults their monitors find or pass.
    for (SimFault &f : v.Faults) {
        if (f.Induced) f.PresentS++;
        if (!ConditionsMet(v, f.Monitor)) continue;
        if (f.Induced) {
            if (!f.Failed && f.PresentS >= f.DetectS) FoundFault(v, f);
        } else if (!f.Failed && !f.Passed) {
            f.Passed = true;
            if (f.Erase == SIM_ERASE_EARLY && f.Permanent) {
                f.Permanent = false;
                ShowCodes(v, v.Ecus[static_cast<size_t>(f.Ecu)]);
            }
        }
    }
    // The general denominator.
    if (L.CycleIdleS >= DENOMINATOR_IDLE_S && L.CycleSpeedS >= DENOMINATOR_SPEED_S && L.CycleRunS >= DENOMINATOR_RUN_S)
        L.DenominatorMet = true;
    const ObdcondRow *rule = &kObdcondRules[0];
    for (const ObdcondRow &r : kObdcondRules)
        if (r.Rule == v.Obdcond) rule = &r;
    if (rule->Counts && !L.ObdcondArmed && L.CycleIdleS >= rule->IdleS && L.CycleSpeedS >= rule->SpeedS &&
        L.CycleRunS >= rule->RunS) {
        L.ObdcondArmed = true;
        L.ObdcondDueS = L.CycleRunS + rule->DelayS;
    }
    if (L.ObdcondArmed && !L.ObdcondCounted && L.CycleRunS >= L.ObdcondDueS) CountObdcond(v);
}

// Speed, engine and stop/start for the part of the drive the vehicle is in now.
void FollowDrive(SimVehicle &v) {
    SimLife &L = v.Life;
    uint16_t rpm = 0;
    L.Kmh = 0;
    if (L.Segment < L.Drive.size()) {
        L.Kmh = L.Drive[L.Segment].Kmh;
        rpm = L.Drive[L.Segment].Rpm;
    }
    const uint16_t idle = VehicleIdleRpm(v);
    if (rpm == 0) rpm = static_cast<uint16_t>(std::min(16000, idle + 28 * L.Kmh));
    const bool wasTurning = L.Turning;
    L.Turning = !(v.StopStart.On && L.Kmh == 0 && L.IdleNowS >= v.StopStart.AfterS);
    if (L.Turning && !wasTurning && v.StopStart.RunTimeRestarts) L.RunS = 0;
    L.Rpm = L.Turning ? rpm : 0;
    WriteLivePids(v);
}

// One second of running, ending at the vehicle's present.
void Step(SimVehicle &v) {
    SimLife &L = v.Life;
    // What the vehicle did in the second that ended.
    L.RunS++;
    L.CycleRunS++;
    if (L.Kmh >= AT_SPEED_KMH) L.CycleSpeedS++;
    if (L.Kmh == 0) {
        L.IdleNowS++;
        L.CycleIdleS = std::max(L.CycleIdleS, L.IdleNowS);
    } else {
        L.IdleNowS = 0;
    }
    if (L.Turning) {
        L.FueledS++;
        if (L.CoolantC < L.WarmC)
            L.CoolantC = std::min(L.WarmC, L.CoolantC + std::max(0.5, (L.WarmC - L.ColdC) / WARM_UP_S));
    }
    CountSecond(v);
    // Where the drive goes on.
    if (L.Segment < L.Drive.size() && ++L.SegmentS >= L.Drive[L.Segment].Seconds) {
        L.SegmentS = 0;
        if (++L.Segment >= L.Drive.size()) {
            L.Drive.clear();
            L.DriveName.clear();
            L.Segment = 0;
        }
    }
    FollowDrive(v);
    CycleRules(v);
}

// The engine off, the coolant at vehicle time `atUs`: cooling from where it
// was when the engine stopped.
void CoolDown(SimVehicle &v, uint64_t atUs) {
    SimLife &L = v.Life;
    if (L.CoolantC <= L.ColdC || atUs < L.StoppedUs) return;
    const double before = std::lround(L.CoolantC);
    const double seconds = static_cast<double>(atUs - L.StoppedUs) / SECOND_US;
    L.CoolantC = std::max(L.ColdC, L.CoolantAtStopC - (L.WarmC - L.ColdC) * seconds / COOL_DOWN_S);
    if (std::lround(L.CoolantC) != before) WriteLivePids(v);
}

void StopDrive(SimLife &L) {
    L.Drive.clear();
    L.DriveName.clear();
    L.Segment = 0;
    L.SegmentS = 0;
}

void StartDrive(SimVehicle &v, const std::string &name, const std::vector<SimDriveSegment> &segments) {
    SimLife &L = v.Life;
    StopDrive(L);
    L.DriveName = name;
    for (const SimDriveSegment &s : segments)
        if (s.Seconds > 0) L.Drive.push_back(s);
    FollowDrive(v);
}

std::string DtcText(uint16_t dtc) {
    char text[8];
    snprintf(text, sizeof text, "%c%04X", "PCBU"[dtc >> 14], dtc & 0x3FFF);
    return text;
}

std::string CodeList(const std::vector<uint16_t> &dtcs) {
    std::string s;
    for (uint16_t d : dtcs) s += (s.empty() ? "" : " ") + DtcText(d);
    return s.empty() ? "-" : s;
}

}  // namespace

void SimLifeDefaultRules(SimVehicle &v) {
    for (SimMonitorRun &r : v.MonitorRuns) r = SimMonitorRun{true, 0, 0, 0};
    for (const DefaultRun &d : kDefaultRuns)
        v.MonitorRuns[static_cast<size_t>(d.Slot)] = {false, d.RunS, d.SpeedS, d.IdleS};
    v.Obdcond = SIM_OBDCOND_NORMAL;
    v.StopStart = SimStopStart{};
    v.Life.TimeScale = 1;
}

void SimLifeStart(SimVehicle &v, uint64_t nowUs) {
    SimLife &L = v.Life;
    const uint32_t scale = L.TimeScale ? L.TimeScale : 1;
    L = SimLife{};
    L.TimeScale = scale;
    L.DeviceUs = nowUs;
    L.Turning = true;
    for (SimEcu &e : v.Ecus) {
        e.MilByFile = e.Mil;
        for (size_t i = 0; i < sizeof kStandingPids; i++) {
            const SimValue &p = e.Pids[kStandingPids[i]];
            e.StandingBytes[i] = p.Present && !e.PidAuto[kStandingPids[i]] ? p.Running : SimBytes{};
        }
        e.MonitorsRan = e.MonitorsCounted = 0;
        e.EvapRan = false;
        e.CountRest.fill(0);
    }
    CoolantRange(v, &L.ColdC, &L.WarmC);
    L.CoolantC = L.CoolantAtStopC = v.EngineRunning ? L.WarmC : L.ColdC;
    L.CoolantAtStartC = L.CoolantC;
    if (v.EngineRunning) {
        // Running at load: a driving cycle is under way, counted in the file's counters.
        L.InCycle = true;
        L.NextSecondUs = SECOND_US;
        L.Rpm = VehicleIdleRpm(v);
    }
}

namespace {

// Lives the vehicle's own time up to `target` (vehicle microseconds).
void LiveUntil(SimVehicle &v, uint64_t target) {
    SimLife &L = v.Life;
    if (v.EngineRunning) {
        uint64_t steps = 0;
        while (L.NextSecondUs <= target && steps++ < MAX_STEPS_PER_ADVANCE) {
            L.VehicleUs = L.NextSecondUs;
            L.NextSecondUs += SECOND_US;
            Step(v);
        }
        if (L.NextSecondUs <= target) L.NextSecondUs = target + SECOND_US;
    } else {
        CoolDown(v, target);
    }
    L.VehicleUs = target;
}

}  // namespace

void SimLifeAdvance(uint64_t nowUs) {
    SimVehicle &v = gSimVehicle;
    SimLife &L = v.Life;
    if (!v.Loaded || nowUs <= L.DeviceUs) return;
    const uint64_t target = L.VehicleUs + (nowUs - L.DeviceUs) * L.TimeScale;
    L.DeviceUs = nowUs;
    LiveUntil(v, target);
}

bool SimLifePass(uint32_t seconds, std::string *error) {
    if (seconds == 0 || seconds > SIM_MAX_IDLE_S) {
        *error = "pass takes seconds from 1 to " + std::to_string(SIM_MAX_IDLE_S);
        return false;
    }
    SimVehicle &v = gSimVehicle;
    if (v.Loaded) LiveUntil(v, v.Life.VehicleUs + seconds * SECOND_US);
    return true;
}

void SimLifeKey(bool on) {
    SimVehicle &v = gSimVehicle;
    if (on) {
        v.IgnitionOn = true;
        return;
    }
    SimLifeEngine(false);
    if (v.Life.InCycle) EndCycle(v);
    if (v.IgnitionOn) v.Life.IgnitionCycles++;
    v.IgnitionOn = false;
}

void SimLifeEngine(bool running) {
    SimVehicle &v = gSimVehicle;
    SimLife &L = v.Life;
    if (running == v.EngineRunning) {
        if (running) v.IgnitionOn = true;
        return;
    }
    v.EngineRunning = running;
    StopDrive(L);
    L.RunS = 0;
    L.IdleNowS = 0;
    if (running) {
        v.IgnitionOn = true;
        L.NextSecondUs = L.VehicleUs + SECOND_US;
        if (!L.InCycle) BeginCycle(v);
        L.Turning = true;
        FollowDrive(v);
    } else {
        L.Kmh = 0;
        L.Rpm = 0;
        L.StoppedUs = L.VehicleUs;
        L.CoolantAtStopC = L.CoolantC;
        WriteLivePids(v);
    }
}

bool SimLifeDrive(const std::string &name, std::string *error) {
    SimVehicle &v = gSimVehicle;
    const SimDrive *d = SimDriveNamed(v, name, error);
    if (d == nullptr) return false;
    if (!v.EngineRunning) {
        *error = "the engine is off: start it before driving";
        return false;
    }
    StartDrive(v, d->Name, d->Segments);
    return true;
}

bool SimLifeIdle(uint32_t seconds, std::string *error) {
    SimVehicle &v = gSimVehicle;
    if (seconds == 0 || seconds > SIM_MAX_IDLE_S) {
        *error = "idle takes seconds from 1 to " + std::to_string(SIM_MAX_IDLE_S);
        return false;
    }
    if (!v.EngineRunning) {
        *error = "the engine is off: start it before idling";
        return false;
    }
    StartDrive(v, "idle", {{seconds, 0, 0}});
    return true;
}

bool SimLifeInduce(const std::string &fault, std::string *error) {
    const int i = SimFaultNamed(gSimVehicle, fault, error);
    if (i < 0) return false;
    SimFault *f = &gSimVehicle.Faults[static_cast<size_t>(i)];
    if (f->Induced) {
        *error = "fault \"" + fault + "\" is induced already";
        return false;
    }
    f->Induced = true;
    f->PresentS = 0;
    return true;
}

bool SimLifeRepair(const std::string &fault, std::string *error) {
    const int i = SimFaultNamed(gSimVehicle, fault, error);
    if (i < 0) return false;
    SimFault *f = &gSimVehicle.Faults[static_cast<size_t>(i)];
    if (!f->Induced) {
        *error = "fault \"" + fault + "\" is not induced: there is nothing to repair";
        return false;
    }
    f->Induced = false;
    f->PresentS = 0;
    return true;
}

bool SimLifeSetTimeScale(uint32_t scale, std::string *error) {
    if (scale < 1 || scale > SIM_MAX_TIME_SCALE) {
        *error = "the time scale is a whole number from 1 to " + std::to_string(SIM_MAX_TIME_SCALE);
        return false;
    }
    gSimVehicle.Life.TimeScale = scale;
    return true;
}

void SimLifeCodesCleared(SimEcu &ecu) {
    SimVehicle &v = gSimVehicle;
    ecu.MilByFile = false;
    ecu.MonitorsRan = 0;
    ecu.EvapRan = false;
    ecu.CountRest.fill(0);
    for (SimFault &f : v.Faults) {
        if (f.Ecu < 0 || static_cast<size_t>(f.Ecu) >= v.Ecus.size() || &v.Ecus[static_cast<size_t>(f.Ecu)] != &ecu)
            continue;
        if (f.Permanent) f.ClearedSinceMil = true;
        f.Pending = f.Confirmed = f.Mil = false;
        f.Failed = false;
        f.PresentS = 0;
        f.FailedCycles = f.GoodCycles = f.LingerLeft = 0;
        ShowCodes(v, ecu);
    }
}

uint32_t SimLifeRunSeconds(const SimVehicle &v) { return v.EngineRunning ? v.Life.RunS : 0; }

const SimDrive *SimFindDrive(const SimVehicle &v, const std::string &name) {
    if (name.empty()) return v.Drives.empty() ? SimFindDrive(v, kBuiltInDrives[0].Name) : &v.Drives[0];
    for (const SimDrive &d : v.Drives)
        if (d.Name == name) return &d;
    static const std::vector<SimDrive> builtIn = [] {
        std::vector<SimDrive> drives;
        for (const BuiltInDrive &b : kBuiltInDrives) {
            SimDrive d{b.Name, {}};
            for (const SimDriveSegment &seg : b.Segments)
                if (seg.Seconds > 0) d.Segments.push_back(seg);
            drives.push_back(d);
        }
        return drives;
    }();
    for (const SimDrive &d : builtIn)
        if (d.Name == name) return &d;
    return nullptr;
}

std::string SimDriveNames(const SimVehicle &v) {
    std::string names;
    for (const SimDrive &d : v.Drives) names += (names.empty() ? "" : ", ") + d.Name;
    for (const BuiltInDrive &b : kBuiltInDrives) {
        bool own = false;
        for (const SimDrive &d : v.Drives) own = own || d.Name == b.Name;
        if (!own) names += (names.empty() ? "" : ", ") + std::string(b.Name);
    }
    return names;
}

const SimDrive *SimDriveNamed(const SimVehicle &v, const std::string &name, std::string *error) {
    const SimDrive *d = SimFindDrive(v, name);
    if (d == nullptr) *error = "no drive \"" + name + "\" (this vehicle's drives: " + SimDriveNames(v) + ")";
    return d;
}

int SimFaultNamed(const SimVehicle &v, const std::string &name, std::string *error) {
    std::string names;
    for (size_t i = 0; i < v.Faults.size(); i++) {
        if (v.Faults[i].Name == name) return static_cast<int>(i);
        names += (names.empty() ? "" : ", ") + v.Faults[i].Name;
    }
    *error = names.empty() ? "this vehicle has no faults to induce"
                           : "no fault \"" + name + "\" (this vehicle's faults: " + names + ")";
    return -1;
}

std::string SimLifeDescribe(const SimVehicle &v) {
    if (!v.Loaded) return "";
    const SimLife &L = v.Life;
    std::string out;
    char line[512];
    std::string drive = "standing";
    if (!L.Drive.empty())
        drive = "driving \"" + L.DriveName + "\", part " + std::to_string(L.Segment + 1) + " of " +
                std::to_string(L.Drive.size()) + " (" + std::to_string(L.Drive[L.Segment].Seconds - L.SegmentS) +
                " s left)";
    snprintf(line, sizeof line, "life:     key %s, engine %s%s, %u km/h, %u rpm, run time %u s, %s; time scale %u\n",
             v.IgnitionOn ? "on" : "off", v.EngineRunning ? "running" : "off",
             v.EngineRunning && !L.Turning ? " (stopped by stop/start)" : "", L.Kmh, L.Rpm, SimLifeRunSeconds(v),
             drive.c_str(), L.TimeScale);
    out += line;
    snprintf(line, sizeof line,
             "cycles:   %u ignition, %u driving, %u warm-up, %u with OBDCOND; %.1f km driven; coolant %.0f C\n",
             L.IgnitionCycles, L.DrivingCycles, L.WarmUpCycles, L.ObdcondCycles, static_cast<double>(L.Distance) / KM,
             L.CoolantC);
    out += line;
    if (L.InCycle) {
        snprintf(line, sizeof line, "          this cycle: %u s idle (unbroken), %u s at speed, %u s running%s%s\n",
                 L.CycleIdleS, L.CycleSpeedS, L.CycleRunS, L.DenominatorMet ? ", OBD conditions met" : "",
                 L.ObdcondCounted ? ", OBDCOND counted" : "");
        out += line;
    }
    for (const SimFault &f : v.Faults) {
        std::string state = f.Induced ? "induced" : "not induced";
        if (f.Pending) state += ", pending";
        if (f.Confirmed) state += ", confirmed";
        if (f.Mil) state += ", MIL on";
        if (f.Permanent) state += ", permanent";
        if (f.Confirmed && !f.Mil) state += " (" + std::to_string(f.GoodCycles) + " good cycles)";
        snprintf(line, sizeof line, "fault:    %s (%s %s, %d trip%s): %s\n", f.Name.c_str(),
                 v.Ecus[static_cast<size_t>(f.Ecu)].Name.c_str(), DtcText(f.Dtc).c_str(), f.Trips,
                 f.Trips == 1 ? "" : "s", state.c_str());
        out += line;
    }
    for (const SimEcu &e : v.Ecus) {
        uint64_t obdcond = 0, igncntr = 0;
        std::string ipt;
        for (uint8_t inf : kIptInfs) {
            const SimValue &d = e.Infs[inf];
            if (d.Present && ReadField(d.Off, 0, 2, &obdcond) && ReadField(d.Off, 2, 2, &igncntr))
                ipt = ", OBDCOND " + std::to_string(obdcond) + ", IGNCNTR " + std::to_string(igncntr);
        }
        const uint8_t incomplete = e.Monitors.IncompleteC & e.Monitors.SupportedC;
        snprintf(line, sizeof line, "ECU %X:  MIL %s, stored %s, pending %s, permanent %s, %s%s\n", e.Id,
                 e.Mil ? "on" : "off", CodeList(e.StoredDtcs).c_str(), CodeList(e.PendingDtcs).c_str(),
                 CodeList(e.PermanentDtcs).c_str(), incomplete ? "monitors incomplete" : "monitors complete",
                 ipt.c_str());
        out += line;
    }
    return out;
}
