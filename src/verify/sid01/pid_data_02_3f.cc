// pid_data_02_3f.cc - the handlers of service $01 PIDs $02 to $3F
//
// Most PIDs of the group carry one value each: the value table says how it
// is decoded and shown, the rule table when it is implausible. The fuel
// system status, the O2 sensor locations and the per-sensor PIDs (O2
// sensors, catalyst temperatures) are code. PID $1C is VerifyObdSup's.
#include <algorithm>
#include <bit>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/store.h"
#include "verify/sid01/pid_handlers.h"
#include "verify/sid01/support.h"

namespace {

// How a value is decoded from its data bytes (A at the value's byte, B after
// it) and what its value line prints.
enum ValueKind : uint8_t {
    HEX_BYTE,                // A, "$%02X"
    HEX_WORD,                // A * 256 + B, "$%04X"
    COUNT,                   // A, "%d"
    WORD,                    // A * 256 + B, "%d"
    PERCENT,                 // A * 100 / 255, "%.1f"
    TEMPERATURE,             // A - 40 C, "%d"
    TRIM,                    // A * 0.78125 - 100 %, "%.1f"
    FUEL_PRESSURE,           // A * 3 kPa, "%u"
    MANIFOLD_PRESSURE,       // A kPa, or A * D * 10 / 255 with byte D of the ECU's PID $4F, "%.1f"
    ENGINE_SPEED,            // (A * 256 + B) / 4 rpm, the quotient of the integers, "%d"
    SPARK_ADVANCE,           // A * 0.5 - 64 degrees, "%.1f"
    AIR_FLOW,                // (A * 256 + B) / 100 g/s, or (A * 256 + B) * S * 10 / 65535 with byte A
                             // (S) of the ECU's PID $50, "%.2f"
    RELATIVE_FUEL_PRESSURE,  // (A * 256 + B) * 0.079 kPa, "%.1f"
    RAIL_PRESSURE,           // (A * 256 + B) * 10 kPa, "%ld"
    VAPOR_PRESSURE,          // signed 16-bit A * 256 + B, * 0.25 Pa, "%.1f"
    RUN_TIME,                // A * 256 + B seconds, "%d sec (%d hrs, %d mins, %d secs)"
};

// Per ValueKind: the data bytes it reads, and the arguments of its value
// line (FormatTakes letters: the ECU, then the value).
struct KindRow {
    uint8_t Bytes;
    const char *Arguments;
};
constexpr KindRow kKinds[] = {
    {1, "xx"},     // HEX_BYTE
    {2, "xx"},     // HEX_WORD
    {1, "xd"},     // COUNT
    {2, "xd"},     // WORD
    {1, "xf"},     // PERCENT
    {1, "xd"},     // TEMPERATURE
    {1, "xf"},     // TRIM
    {1, "xu"},     // FUEL_PRESSURE
    {1, "xf"},     // MANIFOLD_PRESSURE
    {2, "xd"},     // ENGINE_SPEED
    {1, "xf"},     // SPARK_ADVANCE
    {2, "xf"},     // AIR_FLOW
    {2, "xf"},     // RELATIVE_FUEL_PRESSURE
    {2, "xD"},     // RAIL_PRESSURE
    {2, "xf"},     // VAPOR_PRESSURE
    {2, "xdddd"},  // RUN_TIME
};
static_assert(sizeof kKinds / sizeof kKinds[0] == RUN_TIME + 1, "one row per ValueKind");

// The values of the one-value PIDs, in the order they are shown. Columns:
//   Pid          the PID
//   Byte         the data byte the value starts at (1 = A)
//   Kind         its decoding and print form
//   SecondBanks  banks 3 and 4 of the O2 sensor PIDs: shown only while the
//                O2 sensor layout gives them their own byte
//   Line         the INFORMATION line
struct PidValue {
    uint8_t Pid;
    uint8_t Byte;
    ValueKind Kind;
    bool SecondBanks;
    const char *Line;
};
// clang-format off
constexpr PidValue kValues[] = {
    {0x02, 1, HEX_WORD,               false, "ECU %X  PID $02  DTCFRZF  = $%04X\n"},
    {0x04, 1, PERCENT,                false, "ECU %X  PID $04  LOAD_PCT = %.1f %%\n"},
    {0x05, 1, TEMPERATURE,            false, "ECU %X  PID $05  ECT      = %d C\n"},
    {0x06, 1, TRIM,                   false, "ECU %X  PID $06  SHRTFT1  = %.1f %%\n"},
    {0x06, 2, TRIM,                   true,  "ECU %X  PID $06  SHRTFT3  = %.1f %%\n"},
    {0x07, 1, TRIM,                   false, "ECU %X  PID $07  LONGFT1  = %.1f %%\n"},
    {0x07, 2, TRIM,                   true,  "ECU %X  PID $07  LONGFT3  = %.1f %%\n"},
    {0x08, 1, TRIM,                   false, "ECU %X  PID $08  SHRTFT2  = %.1f %%\n"},
    {0x08, 2, TRIM,                   true,  "ECU %X  PID $08  SHRTFT4  = %.1f %%\n"},
    {0x09, 1, TRIM,                   false, "ECU %X  PID $09  LONGFT2  = %.1f %%\n"},
    {0x09, 2, TRIM,                   true,  "ECU %X  PID $09  LONGFT4  = %.1f %%\n"},
    {0x0A, 1, FUEL_PRESSURE,          false, "ECU %X  PID $0A  FRP      = %u kPa\n"},
    {0x0B, 1, MANIFOLD_PRESSURE,      false, "ECU %X  PID $0B  MAP      = %.1f kPa\n"},
    {0x0C, 1, ENGINE_SPEED,           false, "ECU %X  PID $0C  RPM      = %d rpm\n"},
    {0x0D, 1, COUNT,                  false, "ECU %X  PID $0D  VSS      = %d km/h\n"},
    {0x0E, 1, SPARK_ADVANCE,          false, "ECU %X  PID $0E  SPARKADV = %.1f deg\n"},
    {0x0F, 1, TEMPERATURE,            false, "ECU %X  PID $0F  IAT      = %d C\n"},
    {0x10, 1, AIR_FLOW,               false, "ECU %X  PID $10  MAF      = %.2f g/s\n"},
    {0x11, 1, PERCENT,                false, "ECU %X  PID $11  TP       = %.1f %%\n"},
    {0x12, 1, HEX_BYTE,               false, "ECU %X  PID $12  AIR_STAT = $%02X\n"},
    {0x1E, 1, HEX_BYTE,               false, "ECU %X  PID $1E  PTO_STAT = $%02X\n"},
    {0x1F, 1, RUN_TIME,               false, "ECU %X  PID $1F  RUNTM    = %d sec (%d hrs, %d mins, %d secs)\n"},
    {0x21, 1, WORD,                   false, "ECU %X  PID $21  MIL_DIST = %d km\n"},
    {0x22, 1, RELATIVE_FUEL_PRESSURE, false, "ECU %X  PID $22  FRP (relative to manifold) = %.1f kPa\n"},
    {0x23, 1, RAIL_PRESSURE,          false, "ECU %X  PID $23  FRP      = %ld kPa\n"},
    {0x2C, 1, PERCENT,                false, "ECU %X  PID $2C  EGR_PCT  = %.1f %%\n"},
    {0x2D, 1, TRIM,                   false, "ECU %X  PID $2D  EGR_ERR  = %.1f %%\n"},
    {0x2E, 1, PERCENT,                false, "ECU %X  PID $2E  EVAP_PCT = %.1f %%\n"},
    {0x2F, 1, PERCENT,                false, "ECU %X  PID $2F  FLI      = %.1f\n"},
    {0x30, 1, COUNT,                  false, "ECU %X  PID $30  WARM_UPS = %d\n"},
    {0x31, 1, WORD,                   false, "ECU %X  PID $31  CLR_DIST = %d km\n"},
    {0x32, 1, VAPOR_PRESSURE,         false, "ECU %X  PID $32  EVAP_VP  = %.1f Pa\n"},
    {0x33, 1, COUNT,                  false, "ECU %X  PID $33  BARO     = %d kPa\n"},
};
// clang-format on

constexpr bool ValueLinesTakeTheirKind() {
    for (const PidValue &v : kValues)
        if (!FormatTakes(v.Line, kKinds[v.Kind].Arguments)) return false;
    return true;
}
static_assert(ValueLinesTakeTheirKind(), "every value line takes the ECU and its value as the kind prints it");

// Gates of the rule table.
constexpr PidGate Always{PID_ALWAYS, 0};
constexpr PidGate Unless(unsigned clear) { return {PID_ALWAYS, clear}; }
constexpr PidGate When(unsigned set, unsigned clear = 0) { return {set, clear}; }
constexpr unsigned LOG = PID_LOG, RUN = PID_RUN, DRV = PID_DRV, HYB = PID_HYB, CI = PID_CI, CLR = PID_CLR;

// The plausibility rules of the values above (columns in pid_handlers.h).
// "Unless(LOG ...)": skipped in log-only mode; "RUN" clear is the engine off.
// clang-format off
constexpr PidRule kRules[] = {
    {0x02, 1, {Unless(LOG | DRV)}, FAILS_NONZERO, 0, 0, LOG_FAILURE,
     "ECU %X  DTCFRZF Not 0 (Freeze frames should not be available)\n"},
    {0x04, 1, {When(RUN, LOG | HYB)}, FAILS_ZERO_OR_ABOVE, 0, 60, LOG_FAILURE,
     "ECU %X  LOAD_PCT should be 60 %% or less (but not 0) with engine running\n\n"},
    {0x04, 1, {Unless(LOG | RUN)}, FAILS_NONZERO, 0, 0, LOG_FAILURE,
     "ECU %X  LOAD_PCT > 0 %% (There should be no load with the engine OFF)\n"},
    {0x05, 1, {Always}, FAILS_OUTSIDE, -20, 120, LOG_FAILURE, "ECU %X  ECT outside expected range (-20 to 120)\n"},
    // The fuel trims are judged once the vehicle has been driven.
    {0x06, 1, {When(DRV, LOG)}, FAILS_OUTSIDE, -50, 50, LOG_FAILURE, "ECU %X  SHRTFT1 outside expected range (-50 to 50)\n"},
    {0x06, 2, {When(DRV, LOG)}, FAILS_OUTSIDE, -50, 50, LOG_FAILURE, "ECU %X  SHRTFT3 outside expected range (-50 to 50)\n"},
    {0x07, 1, {When(DRV, LOG)}, FAILS_OUTSIDE, -50, 50, LOG_FAILURE, "ECU %X  LONGFT1 outside expected range (-50 to 50)\n"},
    {0x07, 2, {When(DRV, LOG)}, FAILS_OUTSIDE, -50, 50, LOG_FAILURE, "ECU %X  LONGFT3 outside expected range (-50 to 50)\n"},
    {0x08, 1, {When(DRV, LOG)}, FAILS_OUTSIDE, -50, 50, LOG_FAILURE, "ECU %X  SHRTFT2 outside expected range (-50 to 50)\n"},
    {0x08, 2, {When(DRV, LOG)}, FAILS_OUTSIDE, -50, 50, LOG_FAILURE, "ECU %X  SHRTFT4 outside expected range (-50 to 50)\n"},
    {0x09, 1, {When(DRV, LOG)}, FAILS_OUTSIDE, -50, 50, LOG_FAILURE, "ECU %X  LONGFT2 outside expected range (-50 to 50)\n"},
    {0x09, 2, {When(DRV, LOG)}, FAILS_OUTSIDE, -50, 50, LOG_FAILURE, "ECU %X  LONGFT4 outside expected range (-50 to 50)\n"},
    {0x0A, 1, {When(RUN, LOG | HYB)}, FAILS_ZERO, 0, 0, LOG_FAILURE, "ECU %X  FRP must be greater than 0\n"},
    {0x0B, 1, {When(RUN, LOG | HYB)}, FAILS_ZERO, 0, 0, LOG_FAILURE, "ECU %X  MAP should be greater than 0\n"},
    // A hybrid's engine may be stopped (0 rpm) or just starting.
    {0x0C, 1, {When(RUN, LOG | HYB)}, FAILS_OUTSIDE, 300, 2000, LOG_FAILURE,
     "ECU %X  RPM outside expected range (300 - 2000)\n"},
    {0x0C, 1, {When(RUN | HYB, LOG)}, FAILS_INSIDE, 1, 299, LOG_WARNING,
     "ECU %X  RPM outside expected range (1 - 300)\n"},
    {0x0C, 1, {When(RUN | HYB, LOG)}, FAILS_ABOVE, 0, 2000, LOG_FAILURE,
     "ECU %X  RPM outside expected range (300 - 2000)\n"},
    {0x0C, 1, {Unless(LOG | RUN)}, FAILS_NONZERO, 0, 0, LOG_FAILURE, "ECU %X  RPM should be 0 with engine Off\n"},
    {0x0D, 1, {Always}, FAILS_NONZERO, 0, 0, LOG_FAILURE,
     "ECU %X  VSS > 0 km/h (There should be no vehicle speed when not moving)\n"},
    {0x0E, 1, {When(DRV | HYB, LOG)}, FAILS_OUTSIDE, -35, 55, LOG_WARNING,
     "ECU %X  SPARKADV outside expected range (-35 to 55)\n"},
    {0x0E, 1, {When(DRV, LOG | HYB)}, FAILS_OUTSIDE, -35, 55, LOG_FAILURE,
     "ECU %X  SPARKADV outside expected range (-35 to 55)\n"},
    {0x0F, 1, {Always}, FAILS_OUTSIDE, -20, 120, LOG_FAILURE, "ECU %X  IAT outside expected range (-20 to 120)\n"},
    {0x10, 1, {When(RUN, LOG | HYB)}, FAILS_ZERO, 0, 0, LOG_FAILURE,
     "ECU %X  MAF should not be zero with the engine running\n"},
    {0x10, 1, {Unless(LOG | RUN)}, FAILS_ABOVE, 0, 5, LOG_FAILURE,
     "ECU %X  MAF should be less than 5 g/s with the engine OFF\n"},
    // A diesel's throttle may stand open at rest.
    {0x11, 1, {Unless(CI)}, FAILS_ABOVE, 0, 50, LOG_FAILURE, "ECU %X  TP should be 50 %% or less when not driving\n"},
    {0x1F, 1, {When(RUN | DRV, LOG)}, FAILS_UP_TO, 0, 300, LOG_FAILURE,
     "ECU %X  RUNTM should be greater than 300 seconds\n"},
    {0x1F, 1, {When(RUN, LOG | DRV | HYB)}, FAILS_ZERO, 0, 0, LOG_FAILURE,
     "ECU %X  RUNTM should not be zero if engine is running\n"},
    {0x1F, 1, {Unless(LOG | RUN)}, FAILS_NONZERO, 0, 0, LOG_FAILURE, "ECU %X  RUNTM should be zero if engine is OFF\n"},
    {0x21, 1, {When(DRV, LOG), Unless(LOG | RUN), When(RUN | CLR, LOG)}, FAILS_NONZERO, 0, 0, LOG_FAILURE,
     "ECU %X  MIL_DIST should not be greater than 0 after clearing DTCs\n"},
    {0x22, 1, {When(RUN, LOG | HYB)}, FAILS_ZERO, 0, 0, LOG_FAILURE, "ECU %X  FRP should be greater than 0\n"},
    {0x23, 1, {When(RUN, LOG | HYB)}, FAILS_ZERO, 0, 0, LOG_FAILURE, "ECU %X  FRP should be greater than 0\n"},
    // No limit for a running diesel.
    {0x2C, 1, {When(RUN | HYB, CI)}, FAILS_ABOVE, 0, 50, LOG_FAILURE, "ECU %X  EGR_PCT should be less than 50 %% \n"},
    {0x2C, 1, {When(RUN, CI | HYB), Unless(RUN)}, FAILS_ABOVE, 0, 10, LOG_FAILURE,
     "ECU %X  EGR_PCT should be less than 10 %%\n"},
    {0x2F, 1, {Always}, FAILS_OUTSIDE, 1, 100, LOG_WARNING, "ECU %X  FLI outside expected range (1 to 100)\n"},
    {0x30, 1, {When(DRV, LOG)}, FAILS_FROM, 5, 0, LOG_FAILURE, "ECU %X  WARM_UPS should be less than or equal to 4\n"},
    {0x30, 1, {Unless(LOG | DRV | RUN)}, FAILS_FROM, 1, 0, LOG_FAILURE,
     "ECU %X  WARM_UPS should be less than or equal to 0\n"},
    {0x30, 1, {When(RUN | CLR, LOG | DRV)}, FAILS_FROM, 2, 0, LOG_FAILURE,
     "ECU %X  WARM_UPS should be less than or equal to 1\n"},
    {0x31, 1, {When(DRV, LOG)}, FAILS_FROM, 50, 0, LOG_FAILURE,
     "ECU %X  CLR_DIST should be less than 50km after CARB drive cycle\n"},
    {0x31, 1, {Unless(LOG | DRV | RUN), When(RUN | CLR, LOG | DRV)}, FAILS_NONZERO, 0, 0, LOG_FAILURE,
     "ECU %X  CLR_DIST should be 0 km after clearing DTCs\n"},
    {0x33, 1, {Always}, FAILS_OUTSIDE, 71, 110, LOG_FAILURE, "ECU %X  BARO outside expected range (71 to 110)\n"},
};
// clang-format on

constexpr bool RulesTakeTheEcu() {
    for (const PidRule &r : kRules)
        if (!FormatTakes(r.Message, "x")) return false;
    return true;
}
static_assert(RulesTakeTheEcu(), "every rule's line takes the ECU alone");

bool TwoBanksPerByte() { return gO2SensorLayout == O2_LAYOUT_TWO_BYTES; }

double Decode(const PidValue &v, int ecu, const uint8_t *data) {
    const uint8_t a = data[v.Byte];
    const unsigned word = kKinds[v.Kind].Bytes == 2 ? PidWord(data, v.Byte) : a;
    switch (v.Kind) {
    case HEX_BYTE:
    case HEX_WORD:
    case COUNT:
    case WORD:
    case RUN_TIME: return word;
    case PERCENT: return PidPercent(a);
    case TEMPERATURE: return a - 40;
    case TRIM: return a * 0.78125 - 100;
    case FUEL_PRESSURE: return a * 3;
    case MANIFOLD_PRESSURE: {
        const uint8_t maximum = PidScaling(ecu, 0x4F, 3);
        return maximum ? a * maximum * 10.0 / 255 : a;
    }
    case ENGINE_SPEED: return word / 4;
    case SPARK_ADVANCE: return a * 0.5 - 64;
    case AIR_FLOW: {
        const uint8_t maximum = PidScaling(ecu, 0x50, 0);
        return maximum ? word * maximum * 10.0 / 65535 : word / 100.0;
    }
    case RELATIVE_FUEL_PRESSURE: return word * 0.079;
    case RAIL_PRESSURE: return word * 10.0;
    case VAPOR_PRESSURE: return static_cast<int16_t>(word) * 0.25;
    }
    return 0;
}

// One value line, the value passed as its kind prints it.
template <typename T>
void LogLine(const PidValue &v, uint32_t ecuId, T value) {
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, v.Line, ecuId, value);
}

void LogValue(const PidValue &v, uint32_t ecuId, double value) {
    switch (v.Kind) {
    case HEX_BYTE:
    case HEX_WORD:
    case FUEL_PRESSURE: LogLine(v, ecuId, static_cast<unsigned>(value)); break;
    case COUNT:
    case WORD:
    case TEMPERATURE:
    case ENGINE_SPEED: LogLine(v, ecuId, static_cast<int>(value)); break;
    case RAIL_PRESSURE: LogLine(v, ecuId, static_cast<long>(value)); break;
    case RUN_TIME: {
        const PidDuration d = SplitSeconds(static_cast<uint32_t>(value));
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, v.Line, ecuId, static_cast<int>(value),
            static_cast<int>(d.Hours), static_cast<int>(d.Minutes), static_cast<int>(d.Seconds));
        break;
    }
    default: LogLine(v, ecuId, value); break;
    }
}

// The PIDs of the value table.
void ShowValues(int ecu, const uint8_t *data, size_t size, int logOnly) {
    if (size == 0) return;
    const uint8_t pid = data[0];
    const bool twoBanks = TwoBanksPerByte();
    size_t needed = 0;
    for (const PidValue &v : kValues)
        if (v.Pid == pid && (twoBanks || !v.SecondBanks))
            needed = std::max<size_t>(needed, v.Byte + kKinds[v.Kind].Bytes - 1u);
    if (!PidDataFits(ecu, data, size, needed)) return;
    const uint32_t id = GetEcuId(ecu);
    const unsigned conditions = PidConditions(ecu, logOnly);
    for (const PidValue &v : kValues) {
        if (v.Pid != pid || (v.SecondBanks && !twoBanks)) continue;
        const double value = Decode(v, ecu, data);
        LogValue(v, id, value);
        CheckPidRules(kRules, sizeof kRules / sizeof kRules[0], pid, v.Byte, ecu, conditions, value);
    }
}

// PID $03: the status of fuel systems A and B, one line per bit.
constexpr const char *kFuelSystemBits[8] = {
    "                  OL          = %s\n",  // bit 0
    "                  CL          = %s\n",
    "                  OL-Drive    = %s\n",
    "                  OL-Fault    = %s\n",
    "                  CL-Fault    = %s\n",
    "                  OL_B2       = %s\n",
    "                  OL-Drive_B2 = %s\n",
    "                  OL-Fault_B2 = %s\n",  // bit 7
};
constexpr bool FuelSystemLinesTakeAText() {
    for (const char *line : kFuelSystemBits)
        if (!FormatTakes(line, "s")) return false;
    return true;
}
static_assert(FuelSystemLinesTakeAText(), "each fuel system line shows YES or NO");
constexpr uint8_t CLOSED_LOOP = 0x02;

void ShowFuelSystem(int ecu, const uint8_t *data, size_t size, int logOnly) {
    if (!PidDataFits(ecu, data, size, 2)) return;
    const uint32_t id = GetEcuId(ecu);
    for (int system = 0; system < 2; system++) {
        const uint8_t status = data[1 + system];
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $03  FUELSYS%c = $%02X\n", id,
            system == 0 ? 'A' : 'B', status);
        for (int bit = 0; bit < 8; bit++)
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, kFuelSystemBits[bit],
                status >> bit & 1 ? "YES" : "NO");
    }
    // With the engine off no fuel system can be in closed loop.
    const unsigned conditions = PidConditions(ecu, logOnly);
    if (!(conditions & (PID_LOG | PID_RUN)) && ((data[1] | data[2]) & CLOSED_LOOP))
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  FUELSYSA Bit 1 and FUELSYSB Bit 1 must both be 0 (not Closed Loop)\n", id);
}

// PIDs $13 and $1D: which O2 sensors are fitted, one bit each (an ECU
// announces one of the two).
void ShowO2Locations(int ecu, const uint8_t *data, size_t size, int logOnly) {
    if (!PidDataFits(ecu, data, size, 1)) return;
    const uint32_t id = GetEcuId(ecu);
    const uint8_t pid = data[0], locations = data[1];
    if (IsIdSupported(ecu, ID_PID, pid == 0x13 ? 0x1D : 0x13))
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID 13 & 1D both indicated as supported\n", id);
    const int sensors = std::popcount(locations);
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $%02X  2SLOC    = $%02X (%d O2 Sensors)\n",
        id, pid, locations, sensors);
    if (!(PidConditions(ecu, logOnly) & PID_CI) && sensors < 2)
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  O2S < 2 (At least 2 O2 sensors required for spark ignition enges)\n", id);
}

// Scaling factor of a wide-range O2 sensor value: byte `byte` of the ECU's
// PID $4F over `divisor` when the ECU gives one, else the standard factor.
double WideRangeFactor(int ecu, int byte, double divisor, double standard) {
    const uint8_t maximum = PidScaling(ecu, 0x4F, byte);
    return maximum ? maximum / divisor : standard;
}

// PIDs $14-$1B: a narrow-range O2 sensor's voltage and the short-term fuel
// trim it drives.
void ShowO2Sensor(int ecu, const uint8_t *data, size_t size, int) {
    if (!PidDataFits(ecu, data, size, 2)) return;
    const uint32_t id = GetEcuId(ecu);
    const unsigned pid = data[0], sensor = O2SensorNumber(ecu, data[0]);
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $%02X  O2S%x    = %.3f V\n", id, pid,
        sensor, data[1] * 0.005);
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $%02X  SHRTFT%x = %.1f %%\n", id, pid,
        sensor, data[2] * 0.78125 - 100);
}

// PIDs $24-$2B and $34-$3B: a wide-range O2 sensor's equivalence ratio, and
// its voltage (from $24) or current (from $34).
void ShowWideRangeO2Sensor(int ecu, const uint8_t *data, size_t size, int) {
    if (!PidDataFits(ecu, data, size, 4)) return;
    const uint32_t id = GetEcuId(ecu);
    const unsigned pid = data[0], sensor = O2SensorNumber(ecu, data[0]);
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $%02X  EQ_RAT%x = %.3f %%\n", id, pid,
        sensor, PidWord(data, 1) * WideRangeFactor(ecu, 0, 65535, 0.0000305));
    if (pid < 0x34)
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $%02X  O2S%x    = %.3f V\n", id, pid,
            sensor, PidWord(data, 3) * WideRangeFactor(ecu, 1, 65535, 0.000122));
    else
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $%02X  O2S%x    = %.2f mA\n", id, pid,
            sensor, (static_cast<double>(PidWord(data, 3)) - 32768) * WideRangeFactor(ecu, 2, 32768, 1.0 / 256));
}

// PIDs $3C-$3F: catalyst temperatures.
void ShowCatalystTemperature(int ecu, const uint8_t *data, size_t size, int) {
    if (!PidDataFits(ecu, data, size, 2)) return;
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $%02X  CATEMP%X = %.1f C\n", GetEcuId(ecu),
        unsigned{data[0]}, O2SensorNumber(ecu, data[0]), PidWord(data, 1) * 0.1 - 40);
}

// clang-format off
constexpr PidHandlerRow kRows[] = {
    {0x02, ShowValues},            {0x03, ShowFuelSystem},        {0x04, ShowValues},            {0x05, ShowValues},
    {0x06, ShowValues},            {0x07, ShowValues},            {0x08, ShowValues},            {0x09, ShowValues},
    {0x0A, ShowValues},            {0x0B, ShowValues},            {0x0C, ShowValues},            {0x0D, ShowValues},
    {0x0E, ShowValues},            {0x0F, ShowValues},            {0x10, ShowValues},            {0x11, ShowValues},
    {0x12, ShowValues},            {0x13, ShowO2Locations},       {0x14, ShowO2Sensor},          {0x15, ShowO2Sensor},
    {0x16, ShowO2Sensor},          {0x17, ShowO2Sensor},          {0x18, ShowO2Sensor},          {0x19, ShowO2Sensor},
    {0x1A, ShowO2Sensor},          {0x1B, ShowO2Sensor},          {0x1D, ShowO2Locations},       {0x1E, ShowValues},
    {0x1F, ShowValues},            {0x21, ShowValues},            {0x22, ShowValues},            {0x23, ShowValues},
    {0x24, ShowWideRangeO2Sensor}, {0x25, ShowWideRangeO2Sensor}, {0x26, ShowWideRangeO2Sensor}, {0x27, ShowWideRangeO2Sensor},
    {0x28, ShowWideRangeO2Sensor}, {0x29, ShowWideRangeO2Sensor}, {0x2A, ShowWideRangeO2Sensor}, {0x2B, ShowWideRangeO2Sensor},
    {0x2C, ShowValues},            {0x2D, ShowValues},            {0x2E, ShowValues},            {0x2F, ShowValues},
    {0x30, ShowValues},            {0x31, ShowValues},            {0x32, ShowValues},            {0x33, ShowValues},
    {0x34, ShowWideRangeO2Sensor}, {0x35, ShowWideRangeO2Sensor}, {0x36, ShowWideRangeO2Sensor}, {0x37, ShowWideRangeO2Sensor},
    {0x38, ShowWideRangeO2Sensor}, {0x39, ShowWideRangeO2Sensor}, {0x3A, ShowWideRangeO2Sensor}, {0x3B, ShowWideRangeO2Sensor},
    {0x3C, ShowCatalystTemperature}, {0x3D, ShowCatalystTemperature}, {0x3E, ShowCatalystTemperature},
    {0x3F, ShowCatalystTemperature},
};
// clang-format on

}  // namespace

const PidHandlerTable kPidHandlers02To3F = {kRows, sizeof kRows / sizeof kRows[0]};
