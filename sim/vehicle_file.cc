// vehicle_file.cc - read a vehicle file: the vehicle, its ECUs and what each one knows
#include "sim/vehicle_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "passthru/j2534.h"
#include "sim/life_file.h"
#include "sim/text_file.h"
#include "sim/vehicle_reader.h"

namespace {

using json = nlohmann::json;
using namespace simfile;

// PIDs that a file may give as a number in their unit. The raw value is
// (value + offset) * factor, stored high byte first in `bytes` bytes.
// Columns: PID, data bytes, factor, offset, what the number means.
struct PidScale {
    // ParsePidBytes takes the first row whose Pid matches. A PID without a row can still be given
    // as hex bytes, but a plain number for it is refused.
    uint8_t Pid;
    // Sets both the width of the result and its upper limit: 1 byte holds raw values to 255, 2
    // bytes to 65535, 4 bytes to 4294967295.
    uint8_t Bytes;
    // Raw counts per unit, so the reciprocal of the PID's resolution: 4 for engine speed means
    // steps of 0.25 rpm, and 800 rpm becomes 3200, bytes 0C 80.
    double Factor;
    // In the unit of the value and added before the factor is applied, so that the lowest value
    // lands on raw 0: with 40, -40 C gives 0 and 90 C gives 130 (82 hex).
    double Offset;
    const char *Unit;
};
constexpr PidScale kPidScales[] = {
    {0x04, 1, 2.55, 0, "calculated load, %"},
    {0x05, 1, 1, 40, "coolant temperature, C"},
    {0x0A, 1, 1.0 / 3, 0, "fuel pressure, kPa"},
    {0x0B, 1, 1, 0, "manifold pressure, kPa"},
    {0x0C, 2, 4, 0, "engine speed, rpm"},
    {0x0D, 1, 1, 0, "vehicle speed, km/h"},
    {0x0E, 1, 2, 64, "spark advance, degrees"},
    {0x0F, 1, 1, 40, "intake air temperature, C"},
    {0x10, 2, 100, 0, "air flow, g/s"},
    {0x11, 1, 2.55, 0, "throttle position, %"},
    {0x1F, 2, 1, 0, "run time since engine start, s"},
    {0x21, 2, 1, 0, "distance with MIL on, km"},
    {0x2C, 1, 2.55, 0, "commanded EGR, %"},
    {0x2E, 1, 2.55, 0, "commanded evaporative purge, %"},
    {0x2F, 1, 2.55, 0, "fuel level, %"},
    {0x30, 1, 1, 0, "warm-ups since codes cleared"},
    {0x31, 2, 1, 0, "distance since codes cleared, km"},
    {0x33, 1, 1, 0, "barometric pressure, kPa"},
    {0x3C, 2, 10, 40, "catalyst temperature, C"},
    {0x42, 2, 1000, 0, "control module voltage, V"},
    {0x43, 2, 2.55, 0, "absolute load, %"},
    {0x44, 2, 1 / 0.0000305, 0, "commanded equivalence ratio"},
    {0x45, 1, 2.55, 0, "relative throttle position, %"},
    {0x46, 1, 1, 40, "ambient air temperature, C"},
    {0x47, 1, 2.55, 0, "absolute throttle position B, %"},
    {0x49, 1, 2.55, 0, "accelerator pedal position D, %"},
    {0x4A, 1, 2.55, 0, "accelerator pedal position E, %"},
    {0x4C, 1, 2.55, 0, "commanded throttle actuator, %"},
    {0x4D, 2, 1, 0, "time run with MIL on, min"},
    {0x4E, 2, 1, 0, "time since codes cleared, min"},
    {0x51, 1, 1, 0, "fuel type"},
    {0x5A, 1, 2.55, 0, "relative accelerator pedal position, %"},
    {0x5C, 1, 1, 40, "engine oil temperature, C"},
    {0x5E, 2, 20, 0, "engine fuel rate, L/h"},
    {0x61, 1, 1, 125, "driver's demand torque, %"},
    {0x62, 1, 1, 125, "actual torque, %"},
    {0x63, 2, 1, 0, "reference torque, Nm"},
    {0xA6, 4, 10, 0, "odometer, km"},
};

// Selects the branch in ParseInfKey. The two list encodings join their items end to end and report
// the item count as NODI; the other encodings make one item.
enum InfEncoding : uint8_t { ENC_TEXT, ENC_NUMBER, ENC_ECU_NAME, ENC_TEXT_LIST, ENC_HEX_LIST };

// Service $09 items that have a key of their own. Columns: key, INF,
// encoding, bytes (text: padded with zeros to this length, 0 = as long as
// written; numbers: width; lists: bytes per item).
struct InfKey {
    // Must also stand in kEcuKeys, because ParseEcu hands that list to KnownKeys before it walks
    // this table.
    const char *Key;
    uint8_t Inf;
    InfEncoding Encoding;
    // ParseEcuName lays out its 20 bytes by itself and does not read this column, so a change of
    // that width has to be made in both places.
    uint8_t Bytes;
};
// ParseEcu goes through these rows before it reads "ipt" and "infs". SetInf replaces what was
// there, so an "infs" entry for "02" wins over "vin".
constexpr InfKey kInfKeys[] = {
    {"vin", 0x02, ENC_TEXT, 0},           {"calids", 0x04, ENC_TEXT_LIST, 16}, {"cvns", 0x06, ENC_HEX_LIST, 4},
    {"ecu_name", 0x0A, ENC_ECU_NAME, 20}, {"esn", 0x0D, ENC_TEXT, 0},          {"erotan", 0x0F, ENC_TEXT, 0},
    {"protid", 0x10, ENC_NUMBER, 1},      {"wwh_obd_gtr", 0x11, ENC_TEXT, 11}, {"feocntr", 0x12, ENC_NUMBER, 2},
    {"tg_efn", 0x13, ENC_TEXT, 0},        {"evap_dist", 0x14, ENC_NUMBER, 2},
};

// ParseVehicle does not read "faults", "drives" and "life" itself; it passes the whole top object
// on to SimParseLifeKeys. They are listed here so that the key check at the top knows them.
constexpr const char *kVehicleKeys[] = {"name",   "protocol", "battery_mv", "ignition", "state",
                                        "device", "ecus",     "faults",     "drives",   "life"};
// Holds the keys ParseEcu reads by name and those it reaches through kInfKeys. A key added to
// either has to be added here as well.
constexpr const char *kEcuKeys[] = {"name",
                                    "id",
                                    "protocol",
                                    "key_bytes",
                                    "delay_ms",
                                    "separation_ms",
                                    "byte_gap_ms",
                                    "padding",
                                    "ignition",
                                    "refuse_clear_running",
                                    "pids",
                                    "monitors",
                                    "completed_this_cycle",
                                    "dtcs",
                                    "mil",
                                    "freeze_frame",
                                    "monitor_tests",
                                    "test_ids",
                                    "o2_tests",
                                    "ipt",
                                    "ipt_inf",
                                    "infs",
                                    "overrides",
                                    "vin",
                                    "calids",
                                    "cvns",
                                    "ecu_name",
                                    "esn",
                                    "erotan",
                                    "protid",
                                    "wwh_obd_gtr",
                                    "feocntr",
                                    "tg_efn",
                                    "evap_dist"};
// Both "request" and "request_prefix" are known keys; that exactly one of them is given is checked
// in ParseOverride.
constexpr const char *kOverrideKeys[] = {"request", "request_prefix",      "times",    "silent", "nrc", "answer",
                                         "pending", "pending_interval_ms", "delay_ms", "repeat"};

// Turns a protocol name into its index in kSimProtocolClasses. The comparison is strcmp, so case
// and spaces must match the table exactly.
bool ParseProtocol(Reader &r, const json &v, const std::string &path, int *cls) {
    std::string name;
    if (!ParseText(r, v, path, &name)) return false;
    *cls = SimFindProtocolClass(name.c_str());
    // *cls already holds -1 here, which is no valid index. The callers return as soon as they get
    // false and so do not index the class table with it.
    if (*cls < 0) {
        std::string names;
        // The list of accepted names is built from the class table itself, so the message stays
        // right when a class is added or renamed.
        for (const SimProtocolClass &c : kSimProtocolClasses)
            names += std::string(names.empty() ? "" : ", ") + "\"" + c.Name + "\"";
        return r.Fail(path, "\"" + name + "\" is not one of " + names);
    }
    return true;
}

// Puts the highest byte first: 0x0C80 in 2 bytes is shifted by 8 for 0C, then by 0 for 80. Bits
// above the given width are dropped silently, so callers check the range first. The width must not
// exceed 8, or the shift would be wider than the value.
SimBytes BigEndian(uint64_t value, size_t bytes) {
    SimBytes out(bytes);
    for (size_t i = 0; i < bytes; i++) out[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
    return out;
}

bool ParseNumberBytes(Reader &r, const json &v, const std::string &path, size_t bytes, SimBytes *out) {
    long long n;
    // The largest unsigned number of this width: 255 for 1 byte, 65535 for 2, 16777215 for 3. From
    // 4 bytes on it is fixed at 32 bits. With this limit the cast and BigEndian below lose
    // nothing.
    long long max = bytes >= 4 ? 0xFFFFFFFFLL : (1LL << (8 * bytes)) - 1;
    if (!ParseInt(r, v, path, 0, max, &n)) return false;
    *out = BigEndian(static_cast<uint64_t>(n), bytes);
    return true;
}

// One value of a PID: hex bytes, or a number in the PID's unit.
bool ParsePidBytes(Reader &r, const json &v, const std::string &path, uint8_t pid, SimBytes *out) {
    // Hex bytes go in as written, past the scaling table, and their count is not compared with the
    // table's width.
    if (v.is_string()) return ParseHex(r, v, path, out);
    if (!v.is_number()) return r.Fail(path, "must be hex bytes or a number");
    for (const PidScale &s : kPidScales) {
        if (s.Pid != pid) continue;
        // Rounding, not cutting off, matters because factors such as 2.55 and 1/3 are not exact in
        // binary: 100 % times 2.55 can come out just below 255 and would be cut to 254. A fuel
        // pressure of 100 kPa gives 33.33, stored as 33.
        double raw = std::round((v.get<double>() + s.Offset) * s.Factor);
        double max = std::pow(256.0, s.Bytes) - 1;
        // Tested while still a double, since converting a negative or too large double to an
        // unsigned integer is undefined. It looks at the rounded value: 255.4 km/h is stored as
        // 255, 256 km/h is refused, and so is -41 C, which gives -1.
        if (raw < 0 || raw > max)
            return r.Fail(path, "the value does not fit the PID's " + std::to_string(s.Bytes) + " bytes");
        *out = BigEndian(static_cast<uint64_t>(raw), s.Bytes);
        return true;
    }
    // Reached by a number whose PID has no row in kPidScales.
    return r.Fail(path, "this PID takes hex bytes (numbers are known for the PIDs of the scaling table)");
}

// A value for both engine states, or {"off": ..., "running": ...}.
bool ParseStateValue(Reader &r, const json &v, const std::string &path, uint8_t pid, SimValue *out) {
    // Set before the value is parsed. That does no harm on failure, because SimParseVehicle then
    // throws the whole half-built vehicle away.
    out->Present = true;
    if (!v.is_object()) {
        if (!ParsePidBytes(r, v, path, pid, &out->Off)) return false;
        // A plain value holds for both engine states. Running gets a copy of its own, so that
        // later changes to one state's bytes leave the other alone.
        out->Running = out->Off;
        return true;
    }
    static const char *const kKeys[] = {"off", "running"};
    if (!KnownKeys(r, v, path, kKeys)) return false;
    // With one state missing, its bytes would stay empty while the value counts as present, so
    // half an object is refused.
    if (!v.contains("off") || !v.contains("running")) return r.Fail(path, "needs both \"off\" and \"running\"");
    // Each state is parsed on its own, so one may be hex and the other a number. The path grows by
    // the state's name to point the error at the right half.
    return ParsePidBytes(r, v["off"], path + ".off", pid, &out->Off) &&
           ParsePidBytes(r, v["running"], path + ".running", pid, &out->Running);
}

// Keys of id maps ("0C", "01 11") are hex.
bool ParseIdKey(Reader &r, const std::string &key, const std::string &path, uint8_t *id) {
    // ParseHexByte works on a JSON value, so the key is wrapped as a JSON string. Errors then
    // carry the path of the entry like those for ordinary values.
    return ParseHexByte(r, json(key), path, id);
}

// Fills e.Pids from the "pids" object. Whether an "auto" PID has the monitors it needs is not
// checked here but in ParseEcu, once "monitors" has been read too.
bool ParsePids(Reader &r, const json &pids, const std::string &path, SimEcu &e) {
    if (!pids.is_object()) return r.Fail(path, "must be an object of PID: value");
    // nlohmann::json keeps the keys of an object sorted, so entries come in key order, not in the
    // order of the file. With several errors, the first in key order is the one reported.
    for (auto it = pids.begin(); it != pids.end(); ++it) {
        std::string p = path + "." + it.key();
        uint8_t pid;
        if (!ParseIdKey(r, it.key(), p, &pid)) return false;
        // 00, 20, 40 and so on up to E0 are the bit maps that tell which of the next PIDs exist.
        // Bytes given for them could contradict the list.
        if (pid % 32 == 0) return r.Fail(p, "support PIDs are derived from the PIDs listed");
        // Must come before ParseStateValue, which would take the word "auto" for hex bytes.
        if (it.value().is_string() && it.value().get<std::string>() == "auto") {
            if (pid != 0x01 && pid != 0x41 && pid != 0x1F) return r.Fail(p, "only PIDs 01, 1F and 41 can be \"auto\"");
            // The value is present but its bytes stay empty; PidAuto marks that they have to be
            // derived when the PID is asked for.
            e.Pids[pid].Present = true;
            e.PidAuto[pid] = true;
            continue;
        }
        if (!ParseStateValue(r, it.value(), p, pid, &e.Pids[pid])) return false;
    }
    return true;
}

bool ParseMonitors(Reader &r, const json &v, const std::string &path, SimMonitors *m) {
    if (!v.is_object()) return r.Fail(path, "must be an object of monitor: \"complete\" or \"incomplete\"");
    // Set even for an empty object, which describes an ECU with no supported monitor and still
    // satisfies the check for "auto" PIDs in ParseEcu.
    m->Present = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
        std::string p = path + "." + it.key();
        const MonitorName *name;
        if (!FindMonitor(it.key(), &name))
            return r.Fail(p, std::string("not a monitor name (") + kMonitorNameList + ")");
        bool complete;
        if (!ParseChoice(r, it.value(), p, "complete", "incomplete", &complete)) return false;
        uint8_t bit = static_cast<uint8_t>(1u << name->Bit);
        // References to the byte pair the monitor belongs to: B for the continuous ones, C for the
        // rest. The two lines below then serve both groups.
        uint8_t &supported = name->InB ? m->SupportedB : m->SupportedC;
        uint8_t &incomplete = name->InB ? m->IncompleteB : m->IncompleteC;
        // A monitor is supported because it is listed at all. With bit 5 in C and "incomplete",
        // both SupportedC and IncompleteC get 0x20; with "complete" only SupportedC does. Monitors
        // not named stay unsupported.
        supported |= bit;
        if (!complete) incomplete |= bit;
    }
    return true;
}

bool ParseCycle(Reader &r, const json &v, const std::string &path, SimMonitors *m) {
    if (!v.is_array()) return r.Fail(path, "must be a list of monitor names");
    for (size_t i = 0; i < v.size(); i++) {
        std::string p = path + "[" + std::to_string(i) + "]";
        const MonitorName *name;
        // The order of the tests matters: get on a value that is not a string would throw, and
        // name is usable only after FindMonitor has found it. Continuous monitors are refused
        // because SimMonitors keeps the completed-this-cycle bits for C alone.
        if (!v[i].is_string() || !FindMonitor(v[i].get<std::string>(), &name) || name->InB)
            return r.Fail(p, "must name a non-continuous monitor");
        m->CycleCompleteC |= static_cast<uint8_t>(1u << name->Bit);
    }
    return true;
}

bool ParseDtcList(Reader &r, const json &v, const std::string &path, std::vector<uint16_t> *out) {
    // The limit of SIM_MAX_DTCS holds for each list by itself, so the stored, pending and
    // permanent codes may number 64 each.
    if (!v.is_array() || v.size() > SIM_MAX_DTCS) return r.Fail(path, "must be a list of DTCs like \"P0301\"");
    for (size_t i = 0; i < v.size(); i++) {
        uint16_t dtc;
        // The type is tested first because get would throw on a number, and ParseVehicle runs
        // outside the try block of SimParseVehicle. "P0301" gives 0x0301 and "U0100" gives 0xC100,
        // the letter filling the top two bits.
        if (!v[i].is_string() || !SimParseDtc(v[i].get<std::string>().c_str(), &dtc))
            return r.Fail(path + "[" + std::to_string(i) + "]", "must be a DTC like \"P0301\"");
        // The order of the file is kept, and a code listed twice is stored twice.
        out->push_back(dtc);
    }
    return true;
}

bool ParseDtcs(Reader &r, const json &v, const std::string &path, SimEcu &e) {
    static const char *const kKeys[] = {"stored", "pending", "permanent"};
    if (!KnownKeys(r, v, path, kKeys)) return false;
    if (v.contains("stored") && !ParseDtcList(r, v["stored"], path + ".stored", &e.StoredDtcs)) return false;
    if (v.contains("pending") && !ParseDtcList(r, v["pending"], path + ".pending", &e.PendingDtcs)) return false;
    if (v.contains("permanent")) {
        // The key alone decides this, so an empty "permanent" list makes a J1850 or K-line ECU
        // answer service $0A with no codes. Without the key such an ECU does not support the
        // service; for CAN, ParseEcu has set the flag already.
        e.AnswersPermanent = true;
        if (!ParseDtcList(r, v["permanent"], path + ".permanent", &e.PermanentDtcs)) return false;
    }
    return true;
}

bool ParseFreezeFrame(Reader &r, const json &v, const std::string &path, SimEcu &e) {
    static const char *const kKeys[] = {"dtc", "pids"};
    if (!KnownKeys(r, v, path, kKeys)) return false;
    // The DTC is required, because a frame is reported together with the code that stored it.
    // SimParseDtc writes straight into the ECU and leaves the field alone when the text is no DTC.
    if (!v.contains("dtc") || !v["dtc"].is_string() ||
        !SimParseDtc(v["dtc"].get<std::string>().c_str(), &e.FreezeFrameDtc))
        return r.Fail(path + ".dtc", "must be the DTC that stored the frame, like \"P0301\"");
    e.HasFreezeFrame = true;
    // A frame without "pids" is allowed: it exists and has its DTC but no further data.
    if (!v.contains("pids")) return true;
    const json &pids = v["pids"];
    if (!pids.is_object()) return r.Fail(path + ".pids", "must be an object of PID: value");
    for (auto it = pids.begin(); it != pids.end(); ++it) {
        std::string p = path + ".pids." + it.key();
        uint8_t pid;
        if (!ParseIdKey(r, it.key(), p, &pid)) return false;
        // PID 02 of a freeze frame is the DTC that caused it, which is already in FreezeFrameDtc.
        if (pid % 32 == 0 || pid == 0x02) return r.Fail(p, "support PIDs and PID 02 are derived");
        SimValue &value = e.FreezeFrame[pid];
        value.Present = true;
        // Takes one value, not an off/running pair: a frame is a snapshot.
        if (!ParsePidBytes(r, it.value(), p, pid, &value.Off)) return false;
        // Both states get the same bytes, so the frame reads the same whether the engine runs or
        // not.
        value.Running = value.Off;
    }
    return true;
}

bool ParseMonitorTests(Reader &r, const json &v, const std::string &path, SimEcu &e) {
    static const char *const kKeys[] = {"mid", "tid", "uasid", "value", "min", "max"};
    if (!v.is_array()) return r.Fail(path, "must be a list of test records");
    for (size_t i = 0; i < v.size(); i++) {
        std::string p = path + "[" + std::to_string(i) + "]";
        const json &t = v[i];
        if (!KnownKeys(r, t, p, kKeys)) return false;
        // Zeroed because all keys but "mid" are optional: a missing test id, unit id, value or
        // limit is 0.
        SimMonitorTest rec{};
        long long value = 0, min = 0, max = 0;
        if (!t.contains("mid")) return r.Fail(p, "needs a \"mid\"");
        if (!ParseHexByte(r, t["mid"], p + ".mid", &rec.Mid)) return false;
        // MIDs in steps of 32 are the support bit maps, as with the PIDs.
        if (rec.Mid % 32 == 0) return r.Fail(p + ".mid", "support MIDs are derived");
        if (t.contains("tid") && !ParseHexByte(r, t["tid"], p + ".tid", &rec.Tid)) return false;
        if (t.contains("uasid") && !ParseHexByte(r, t["uasid"], p + ".uasid", &rec.Uasid)) return false;
        // Value and limits are raw 16-bit numbers in the scaling that "uasid" names; nothing is
        // converted here. Their relation is not checked either, so a value outside min and max
        // describes a failed test.
        if (t.contains("value") && !ParseInt(r, t["value"], p + ".value", 0, 0xFFFF, &value)) return false;
        if (t.contains("min") && !ParseInt(r, t["min"], p + ".min", 0, 0xFFFF, &min)) return false;
        if (t.contains("max") && !ParseInt(r, t["max"], p + ".max", 0, 0xFFFF, &max)) return false;
        rec.Value = static_cast<uint16_t>(value);
        rec.Min = static_cast<uint16_t>(min);
        rec.Max = static_cast<uint16_t>(max);
        e.MonitorTests.push_back(rec);
    }
    return true;
}

// Reads id maps whose data has no known unit, so the values must be hex. ParseEcu uses it for the
// service $08 data.
bool ParseIdMap(Reader &r, const json &v, const std::string &path, std::array<SimValue, 256> *out) {
    if (!v.is_object()) return r.Fail(path, "must be an object of id: hex bytes");
    for (auto it = v.begin(); it != v.end(); ++it) {
        std::string p = path + "." + it.key();
        uint8_t id;
        if (!ParseIdKey(r, it.key(), p, &id)) return false;
        if (id % 32 == 0) return r.Fail(p, "support ids are derived");
        SimValue &value = (*out)[id];
        value.Present = true;
        if (!ParseHex(r, it.value(), p, &value.Off)) return false;
        // The data does not depend on the engine, so both states hold the same bytes.
        value.Running = value.Off;
    }
    return true;
}

bool ParseO2Tests(Reader &r, const json &v, const std::string &path, SimEcu &e) {
    if (!v.is_object()) return r.Fail(path, "must be an object of \"TID sensor\": hex bytes");
    for (auto it = v.begin(); it != v.end(); ++it) {
        std::string p = path + "." + it.key();
        SimBytes key, data;
        // The key is itself hex text, so it is parsed like a value: "01 11" gives the test id 01
        // and the sensor 11.
        if (!ParseHex(r, json(it.key()), p, &key) || !ParseHex(r, it.value(), p, &data)) return false;
        // The size is tested first, so key[0] is not read from an empty key. Test ids in steps of
        // 32 are support bit maps and are refused.
        if (key.size() != 2 || key[0] % 32 == 0) return r.Fail(p, "the key is a test id and a sensor, like \"01 11\"");
        e.O2Tests.push_back({key, data});
    }
    return true;
}

// The single place where service $09 data enters an ECU, for named keys, "ipt" and "infs" alike.
// It replaces data and NODI together, so the last call for an INF wins and the two stay in step.
void SetInf(SimEcu &e, uint8_t inf, const SimBytes &data, uint8_t nodi) {
    e.Infs[inf].Present = true;
    e.Infs[inf].Off = data;
    e.Infs[inf].Running = data;
    e.InfNodi[inf] = nodi;
}

bool ParseTextBytes(Reader &r, const json &v, const std::string &path, size_t width, SimBytes *out) {
    std::string text;
    if (!ParseText(r, v, path, &text)) return false;
    // Must come before resize below, which would otherwise cut a longer text without a word.
    if (width != 0 && text.size() > width)
        return r.Fail(path, "is longer than " + std::to_string(width) + " characters");
    out->assign(text.begin(), text.end());
    // Zeros are added after the text: "ABC" at width 16 becomes three characters and 13 zeros.
    if (width != 0) out->resize(width, 0x00);
    return true;
}

// "ECM-EngineControl": the acronym padded to four bytes, the delimiter, the
// name padded to fifteen.
bool ParseEcuName(Reader &r, const json &v, const std::string &path, SimBytes *out) {
    std::string text;
    if (!ParseText(r, v, path, &text)) return false;
    // The first dash separates the parts, so the name may contain more of them but the acronym may
    // not.
    size_t dash = text.find('-');
    // "ECM-EngineControl" has its dash at 3 and 13 characters after it, so it passes. These limits
    // are also what keeps the two memcpy calls below inside the 20 bytes.
    if (dash == std::string::npos || dash > 4 || text.size() - dash - 1 > 15)
        return r.Fail(path, "must be an acronym of up to 4 characters, '-', and a name of up to 15");
    uint8_t name[20] = {};  // acronym (4), '-', name (15)
    memcpy(name, text.data(), dash);
    // The delimiter has a fixed place whatever the acronym's length: "ECM" gives 45 43 4D 00 2D,
    // then the name. The gaps are zero because the array starts zeroed.
    name[4] = '-';
    memcpy(name + 5, text.data() + dash + 1, text.size() - dash - 1);
    out->assign(name, name + sizeof name);
    return true;
}

bool ParseInfKey(Reader &r, const InfKey &k, const json &v, const std::string &path, SimEcu &e) {
    SimBytes data;
    // The number of data items for the encodings that make one item; the list branch replaces it.
    uint8_t nodi = 1;
    switch (k.Encoding) {
        case ENC_TEXT:
            if (!ParseTextBytes(r, v, path, k.Bytes, &data)) return false;
            break;
        case ENC_NUMBER:
            if (!ParseNumberBytes(r, v, path, k.Bytes, &data)) return false;
            break;
        case ENC_ECU_NAME:
            if (!ParseEcuName(r, v, path, &data)) return false;
            break;
        case ENC_TEXT_LIST:
        case ENC_HEX_LIST:
            // An empty list would give an INF without data, and more than 255 items would not fit
            // the one-byte NODI.
            if (!v.is_array() || v.empty() || v.size() > 0xFF) return r.Fail(path, "must be a list");
            for (size_t i = 0; i < v.size(); i++) {
                std::string p = path + "[" + std::to_string(i) + "]";
                SimBytes item;
                if (k.Encoding == ENC_TEXT_LIST ? !ParseTextBytes(r, v[i], p, k.Bytes, &item)
                                                : !ParseHex(r, v[i], p, &item))
                    return false;
                // Matters for the hex lists, where each "cvns" item must be exactly 4 bytes. Text
                // items have been padded to the width by ParseTextBytes and pass.
                if (item.size() != k.Bytes) return r.Fail(p, "must be " + std::to_string(k.Bytes) + " bytes");
                // Items follow one another without a separator, so the fixed width is what tells
                // them apart: two "calids" make 32 bytes with NODI 2.
                data.insert(data.end(), item.begin(), item.end());
            }
            nodi = static_cast<uint8_t>(v.size());
            break;
    }
    SetInf(e, k.Inf, data, nodi);
    return true;
}

// {"bytes": 2, "values": [...]} or {"bytes": [2, 2, 4], "values": [...]}:
// unsigned values, high byte first, each as wide as its place in "bytes"
// says (a list of widths repeats over the values), like the totals and bins
// of INF $41 to $78.
bool ParseSizedValues(Reader &r, const json &v, const std::string &path, SimBytes *out) {
    static const char *const kKeys[] = {"bytes", "values"};
    if (!KnownKeys(r, v, path, kKeys)) return false;
    if (!v.contains("bytes") || !v.contains("values")) return r.Fail(path, "needs \"bytes\" and \"values\"");
    const json &b = v["bytes"];
    std::vector<size_t> widths;
    // A single number is treated as a list of one width, so that the loops below need no second
    // case.
    const size_t count = b.is_array() ? b.size() : 1;
    // Without this, an empty width list would make the modulo below divide by zero.
    if (count == 0) return r.Fail(path + ".bytes", "must be a width or a list of widths");
    for (size_t i = 0; i < count; i++) {
        long long width;
        // The index is added to the path only for a list, so the error names the place as the file
        // has it. The range 1 to 4 fits what ParseNumberBytes can limit properly.
        if (!ParseInt(r, b.is_array() ? b[i] : b, path + ".bytes" + (b.is_array() ? "[" + std::to_string(i) + "]" : ""),
                      1, 4, &width))
            return false;
        widths.push_back(static_cast<size_t>(width));
    }
    const json &values = v["values"];
    if (!values.is_array()) return r.Fail(path + ".values", "must be a list of numbers");
    for (size_t i = 0; i < values.size(); i++) {
        SimBytes value;
        // The widths start over when they run out. With widths [2, 2, 4] the values [1, 2, 3, 4]
        // take 2, 2, 4 and 2 bytes: 00 01, 00 02, 00 00 00 03, 00 04. The number of values need
        // not be a multiple of the number of widths.
        if (!ParseNumberBytes(r, values[i], path + ".values[" + std::to_string(i) + "]", widths[i % widths.size()],
                              &value))
            return false;
        out->insert(out->end(), value.begin(), value.end());
    }
    return true;
}

bool ParseInfs(Reader &r, const json &v, const std::string &path, SimEcu &e) {
    if (!v.is_object()) return r.Fail(path, "must be an object of INF: data");
    for (auto it = v.begin(); it != v.end(); ++it) {
        std::string p = path + "." + it.key();
        uint8_t inf;
        if (!ParseIdKey(r, it.key(), p, &inf)) return false;
        if (inf % 32 == 0) return r.Fail(p, "support INFs are derived");
        const json &d = it.value();
        SimBytes data;
        // The form of the data picks the reader: a list of numbers, an object with widths, or else
        // hex bytes. In a list, [1, 256] becomes 00 00 00 01 00 00 01 00.
        if (d.is_array()) {
            // A list of 4-byte values, like the counters of INF $16 to $29.
            for (size_t i = 0; i < d.size(); i++) {
                SimBytes value;
                if (!ParseNumberBytes(r, d[i], p + "[" + std::to_string(i) + "]", 4, &value)) return false;
                data.insert(data.end(), value.begin(), value.end());
            }
        } else if (d.is_object()) {
            if (!ParseSizedValues(r, d, p, &data)) return false;
        } else if (!ParseHex(r, d, p, &data)) {
            return false;
        }
        // NODI is 1 here whatever the data holds. An INF made of several items, such as
        // calibration ids, gets its true count through its own key instead.
        SetInf(e, inf, data, 1);
    }
    return true;
}

// Takes the whole ECU object because it needs both "ipt" and "ipt_inf". The caller must have
// checked that "ipt" exists: operator[] on a const JSON object may not be used with a missing key.
bool ParseIpt(Reader &r, const json &ecu, const std::string &path, SimEcu &e) {
    const json &v = ecu["ipt"];
    if (!v.is_array() || v.empty() || v.size() > 0xFF) return r.Fail(path + ".ipt", "must be a list of counters");
    // The default INF depends on the engine type: 08 for spark ignition, 0B for compression
    // ignition. Therefore e.Ignition must be final before this runs, as ParseEcu sees to.
    // "ipt_inf" overrides the choice.
    uint8_t inf = e.Ignition == SIM_IGNITION_COMPRESSION ? 0x0B : 0x08;
    if (ecu.contains("ipt_inf") && !ParseHexByte(r, ecu["ipt_inf"], path + ".ipt_inf", &inf)) return false;
    SimBytes data;
    for (size_t i = 0; i < v.size(); i++) {
        SimBytes value;
        if (!ParseNumberBytes(r, v[i], path + ".ipt[" + std::to_string(i) + "]", 2, &value)) return false;
        data.insert(data.end(), value.begin(), value.end());
    }
    // Each counter is one data item of two bytes, so 20 counters give 40 bytes and NODI 20. The
    // limit of 255 above keeps this cast exact.
    SetInf(e, inf, data, static_cast<uint8_t>(v.size()));
    return true;
}

// The most bytes one answer message may hold from its service byte on: what
// is left of a J2534 message after the longest header (a CAN identifier with
// an extended address) or a K-line header and checksum.
constexpr size_t MAX_ANSWER_BYTES = PASSTHRU_MSG_DATA_SIZE - 5;

bool ParseAnswerMessage(Reader &r, const json &v, const std::string &path, std::vector<SimBytes> *out) {
    SimBytes m;
    if (!ParseHex(r, v, path, &m)) return false;
    // The first byte of a message is its service byte, so there is no such thing as an empty
    // message.
    if (m.empty()) return r.Fail(path, "an answer message needs its service byte");
    // Refused while reading, where the error can name the place in the file, and not when the
    // answer is to be sent.
    if (m.size() > MAX_ANSWER_BYTES)
        return r.Fail(path, "an answer message of " + std::to_string(m.size()) + " bytes does not fit a J2534 message (" +
                                std::to_string(MAX_ANSWER_BYTES) + " at most)");
    out->push_back(m);
    return true;
}

bool ParseAnswer(Reader &r, const json &v, const std::string &path, std::vector<SimBytes> *out) {
    // A value that is not a list is one message, so a single answer needs no brackets.
    if (!v.is_array()) return ParseAnswerMessage(r, v, path, out);
    // The messages are added in file order. An empty list adds none and leaves Answer empty, which
    // means the normal answer.
    for (size_t i = 0; i < v.size(); i++)
        if (!ParseAnswerMessage(r, v[i], path + "[" + std::to_string(i) + "]", out)) return false;
    return true;
}

bool ParseOverride(Reader &r, const json &v, const std::string &path, SimOverride *o) {
    if (!KnownKeys(r, v, path, kOverrideKeys)) return false;
    *o = SimOverride{};
    // The two defaults that are not zero. Zero in Times would mean that no matching requests are
    // left, and zero in Repeat that the answer is sent no times.
    o->Times = -1;
    o->Repeat = 1;
    // The two are equal when both keys are given and when neither is, so one comparison refuses
    // both cases.
    if (v.contains("request") == v.contains("request_prefix"))
        return r.Fail(path, "needs either \"request\" (exact) or \"request_prefix\"");
    o->Prefix = v.contains("request_prefix");
    const char *key = o->Prefix ? "request_prefix" : "request";
    if (!ParseHex(r, v[key], path + "." + key, &o->Request)) return false;
    if (o->Request.empty()) return r.Fail(path + "." + key, "needs at least the service byte");
    long long n;
    if (v.contains("times")) {
        // Starts at 1, so a file cannot write -1 itself; leaving "times" out is how it says every
        // request.
        if (!ParseInt(r, v["times"], path + ".times", 1, 1000000, &n)) return false;
        o->Times = static_cast<int>(n);
    }
    if (v.contains("silent") && !ParseBool(r, v["silent"], path + ".silent", &o->Silent)) return false;
    if (v.contains("nrc")) {
        // A flag of its own, because zero in Nrc could otherwise not be told from an override
        // without a negative response.
        o->HasNrc = true;
        if (!ParseHexByte(r, v["nrc"], path + ".nrc", &o->Nrc)) return false;
    }
    if (v.contains("answer") && !ParseAnswer(r, v["answer"], path + ".answer", &o->Answer)) return false;
    if (v.contains("pending")) {
        if (!ParseInt(r, v["pending"], path + ".pending", 0, 100, &n)) return false;
        o->Pending = static_cast<int>(n);
    }
    if (v.contains("pending_interval_ms") &&
        !ParseMs(r, v["pending_interval_ms"], path + ".pending_interval_ms", &o->PendingIntervalUs))
        return false;
    if (v.contains("delay_ms")) {
        // Tells a delay of 0 ms, which is a real setting, from no delay given, where the ECU's own
        // response time stays in force.
        o->HasDelay = true;
        if (!ParseMs(r, v["delay_ms"], path + ".delay_ms", &o->DelayUs)) return false;
    }
    if (v.contains("repeat")) {
        if (!ParseInt(r, v["repeat"], path + ".repeat", 1, 100, &n)) return false;
        o->Repeat = static_cast<int>(n);
    }
    return true;
}

// The steps build on each other: the protocol class gives the defaults and decides how the id is
// read and whether key bytes are needed, and later keys overwrite those defaults.
bool ParseEcu(Reader &r, const json &v, const std::string &path, const SimVehicle &vehicle, int defaultIgnition,
              SimEcu *out) {
    if (!KnownKeys(r, v, path, kEcuKeys)) return false;
    // An ECU speaks the vehicle's protocol unless it names its own, so one vehicle can mix ECUs of
    // different classes.
    int cls = vehicle.ProtocolClass;
    if (v.contains("protocol") && !ParseProtocol(r, v["protocol"], path + ".protocol", &cls)) return false;
    SimEcu &e = *out;
    // Replaces the whole record, so it must come before any field is filled. It brings the timing
    // of the protocol family, for example a 10 ms response for CAN and 30 ms for the K-line.
    e = SimNewEcu(cls);
    // SimNewEcu always sets spark ignition; the vehicle's setting goes over it here, and the ECU's
    // own "ignition" may change it again below.
    e.Ignition = defaultIgnition;
    const SimProtocolClass &c = kSimProtocolClasses[cls];
    if (!v.contains("id")) return r.Fail(path, "needs an \"id\" (CAN identifier or address)");
    if (!ParseEcuId(r, v["id"], path + ".id", c, &e.Id)) return false;
    // The type is tested before get, which would throw on anything but a string. A name of another
    // type becomes empty here and is reported by the next line.
    e.Name = v.contains("name") && v["name"].is_string() ? v["name"].get<std::string>() : "";
    if (v.contains("name") && !v["name"].is_string()) return r.Fail(path + ".name", "must be a text");
    // A CAN ECU answers service $0A even when the file lists no permanent codes. ParseDtcs sets
    // the flag for the other families.
    if (c.Family == SIM_FAMILY_CAN) e.AnswersPermanent = true;
    // Accepted for every protocol but demanded for the K-line, where the ECU sends these bytes
    // during initialisation and no default is supplied.
    if (v.contains("key_bytes")) {
        SimBytes kb;
        if (!ParseHex(r, v["key_bytes"], path + ".key_bytes", &kb)) return false;
        if (kb.size() != 2) return r.Fail(path + ".key_bytes", "must be two bytes");
        e.KeyBytes[0] = kb[0];
        e.KeyBytes[1] = kb[1];
    } else if (c.Family == SIM_FAMILY_KLINE) {
        return r.Fail(path, "a K-line ECU needs its \"key_bytes\"");
    }
    if (v.contains("delay_ms") && !ParseMs(r, v["delay_ms"], path + ".delay_ms", &e.DelayUs)) return false;
    if (v.contains("separation_ms") && !ParseMs(r, v["separation_ms"], path + ".separation_ms", &e.SeparationUs))
        return false;
    if (v.contains("byte_gap_ms") && !ParseMs(r, v["byte_gap_ms"], path + ".byte_gap_ms", &e.ByteGapUs)) return false;
    if (v.contains("padding") && !ParseBool(r, v["padding"], path + ".padding", &e.CanPadding)) return false;
    if (v.contains("ignition")) {
        bool compression;
        if (!ParseChoice(r, v["ignition"], path + ".ignition", "compression", "spark", &compression)) return false;
        e.Ignition = compression ? SIM_IGNITION_COMPRESSION : SIM_IGNITION_SPARK;
    }
    if (v.contains("refuse_clear_running") &&
        !ParseBool(r, v["refuse_clear_running"], path + ".refuse_clear_running", &e.RefuseClearRunning))
        return false;
    if (v.contains("pids") && !ParsePids(r, v["pids"], path + ".pids", e)) return false;
    if (v.contains("monitors") && !ParseMonitors(r, v["monitors"], path + ".monitors", &e.Monitors)) return false;
    if (v.contains("completed_this_cycle") &&
        !ParseCycle(r, v["completed_this_cycle"], path + ".completed_this_cycle", &e.Monitors))
        return false;
    // Can be tested only now, when both "pids" and "monitors" have been read: the derived PIDs 01
    // and 41 take their content from the monitors. PID 1F comes from the clock and needs none.
    if ((e.PidAuto[0x01] || e.PidAuto[0x41]) && !e.Monitors.Present)
        return r.Fail(path + ".pids", "\"auto\" PIDs 01 and 41 need \"monitors\"");
    if (v.contains("dtcs") && !ParseDtcs(r, v["dtcs"], path + ".dtcs", e)) return false;
    // By default the MIL is lit exactly when there is a stored code. This has to stand between
    // "dtcs", which fills the list, and "mil", which may say otherwise.
    e.Mil = !e.StoredDtcs.empty();
    if (v.contains("mil") && !ParseBool(r, v["mil"], path + ".mil", &e.Mil)) return false;
    if (v.contains("freeze_frame") && !ParseFreezeFrame(r, v["freeze_frame"], path + ".freeze_frame", e)) return false;
    if (v.contains("monitor_tests") && !ParseMonitorTests(r, v["monitor_tests"], path + ".monitor_tests", e))
        return false;
    if (v.contains("test_ids") && !ParseIdMap(r, v["test_ids"], path + ".test_ids", &e.Tids)) return false;
    if (v.contains("o2_tests") && !ParseO2Tests(r, v["o2_tests"], path + ".o2_tests", e)) return false;
    for (const InfKey &k : kInfKeys)
        if (v.contains(k.Key) && !ParseInfKey(r, k, v[k.Key], path + "." + k.Key, e)) return false;
    if (v.contains("ipt") && !ParseIpt(r, v, path, e)) return false;
    // "ipt_inf" only redirects the counters of "ipt" and would have no effect alone, so it is
    // reported instead of ignored.
    if (v.contains("ipt_inf") && !v.contains("ipt")) return r.Fail(path + ".ipt_inf", "goes with \"ipt\"");
    // Read after the named keys and "ipt", so raw data given here replaces what they set for the
    // same INF.
    if (v.contains("infs") && !ParseInfs(r, v["infs"], path + ".infs", e)) return false;
    if (v.contains("overrides")) {
        const json &list = v["overrides"];
        if (!list.is_array()) return r.Fail(path + ".overrides", "must be a list");
        for (size_t i = 0; i < list.size(); i++) {
            SimOverride o;
            if (!ParseOverride(r, list[i], path + ".overrides[" + std::to_string(i) + "]", &o)) return false;
            // The overrides keep the order of the file.
            e.Overrides.push_back(o);
        }
    }
    return true;
}

bool ParseBattery(Reader &r, const json &v, SimVehicle *out) {
    long long n;
    // One number is the voltage in both engine states; an object gives one for each.
    if (v.is_number()) {
        if (!ParseInt(r, v, "battery_mv", 0, 40000, &n)) return false;
        out->BatteryOffMv = out->BatteryRunningMv = static_cast<uint32_t>(n);
        return true;
    }
    static const char *const kKeys[] = {"off", "running"};
    if (!KnownKeys(r, v, "battery_mv", kKeys)) return false;
    if (!v.contains("off") || !v.contains("running")) return r.Fail("battery_mv", "needs both \"off\" and \"running\"");
    if (!ParseInt(r, v["off"], "battery_mv.off", 0, 40000, &n)) return false;
    out->BatteryOffMv = static_cast<uint32_t>(n);
    if (!ParseInt(r, v["running"], "battery_mv.running", 0, 40000, &n)) return false;
    out->BatteryRunningMv = static_cast<uint32_t>(n);
    return true;
}

// A key that is left out keeps the -1 that ParseVehicle has set, so the device default stays in
// force. For the filter counts, 0 is a real value.
bool ParseDevice(Reader &r, const json &v, SimVehicle *out) {
    static const char *const kKeys[] = {"flow_control_filters", "flow_control_filters_j2534_2", "k_and_l_line_init"};
    if (!KnownKeys(r, v, "device", kKeys)) return false;
    long long n;
    if (v.contains("flow_control_filters")) {
        if (!ParseInt(r, v["flow_control_filters"], "device.flow_control_filters", 0, 255, &n)) return false;
        out->FlowControlFiltersJ2534_1 = static_cast<int>(n);
    }
    if (v.contains("flow_control_filters_j2534_2")) {
        if (!ParseInt(r, v["flow_control_filters_j2534_2"], "device.flow_control_filters_j2534_2", 0, 255, &n))
            return false;
        out->FlowControlFiltersJ2534_2 = static_cast<int>(n);
    }
    if (v.contains("k_and_l_line_init")) {
        bool b;
        if (!ParseBool(r, v["k_and_l_line_init"], "device.k_and_l_line_init", &b)) return false;
        out->KAndLLineInit = b ? 1 : 0;
    }
    return true;
}

bool ParseState(Reader &r, const json &v, SimVehicle *out) {
    static const char *const kKeys[] = {"ignition", "engine"};
    if (!KnownKeys(r, v, "state", kKeys)) return false;
    // Writes straight into the vehicle, so a key left out keeps the starting state of
    // ParseVehicle: ignition on, engine off.
    if (v.contains("ignition") && !ParseChoice(r, v["ignition"], "state.ignition", "on", "off", &out->IgnitionOn))
        return false;
    if (v.contains("engine") && !ParseChoice(r, v["engine"], "state.engine", "running", "off", &out->EngineRunning))
        return false;
    // An engine cannot run with the ignition off. After both keys are read, a running engine
    // therefore wins: "off" with "running" ends as ignition on.
    if (out->EngineRunning) out->IgnitionOn = true;
    return true;
}

bool ParseVehicle(Reader &r, const json &j, SimVehicle *out) {
    if (!KnownKeys(r, j, "(top)", kVehicleKeys)) return false;
    SimVehicle &v = *out;
    // Everything starts from zero, so the defaults below must follow it, and whatever the caller
    // had in *out is gone.
    v = SimVehicle{};
    v.BatteryOffMv = 12600;
    v.BatteryRunningMv = 14200;
    v.IgnitionOn = true;
    // Zero is a valid setting for all three, so -1 stands for not given.
    v.FlowControlFiltersJ2534_1 = v.FlowControlFiltersJ2534_2 = v.KAndLLineInit = -1;
    if (j.contains("name") && !ParseText(r, j["name"], "name", &v.Name)) return false;
    if (!j.contains("protocol")) return r.Fail("(top)", "needs the vehicle's \"protocol\"");
    // Must come before the ECUs, which take this class when they name none.
    if (!ParseProtocol(r, j["protocol"], "protocol", &v.ProtocolClass)) return false;
    if (j.contains("battery_mv") && !ParseBattery(r, j["battery_mv"], &v)) return false;
    // Not kept in SimVehicle: it is only the default handed to each ECU, and spark when the file
    // is silent.
    int ignition = SIM_IGNITION_SPARK;
    if (j.contains("ignition")) {
        bool compression;
        if (!ParseChoice(r, j["ignition"], "ignition", "compression", "spark", &compression)) return false;
        ignition = compression ? SIM_IGNITION_COMPRESSION : SIM_IGNITION_SPARK;
    }
    if (j.contains("state") && !ParseState(r, j["state"], &v)) return false;
    if (j.contains("device") && !ParseDevice(r, j["device"], &v)) return false;
    if (!j.contains("ecus") || !j["ecus"].is_array() || j["ecus"].empty())
        return r.Fail("ecus", "must be a list of at least one ECU");
    if (j["ecus"].size() > SIM_MAX_ECUS) return r.Fail("ecus", "more than " + std::to_string(SIM_MAX_ECUS) + " ECUs");
    for (size_t i = 0; i < j["ecus"].size(); i++) {
        SimEcu e;
        if (!ParseEcu(r, j["ecus"][i], "ecus[" + std::to_string(i) + "]", v, ignition, &e)) return false;
        // Moved because an ECU is large: it holds several arrays of 256 values with their byte
        // vectors.
        v.Ecus.push_back(std::move(e));
    }
    // Runs when the ECUs are complete, since a fault refers to its ECU by index in v.Ecus.
    if (!SimParseLifeKeys(r, j, &v)) return false;
    // Set last, when nothing can fail any more.
    v.Loaded = true;
    return true;
}

}  // namespace

// On failure *out stays as it was and *error holds the reason, so a caller can go on with the
// vehicle it has. The source is a label for messages and for SimVehicle::Source; nothing is opened
// here.
bool SimParseVehicle(const std::string &text, const std::string &source, SimVehicle *out, std::string *error) {
    Reader r{source, ""};
    json j;
    try {
        // The last argument lets a vehicle file contain comments, which plain JSON forbids. The
        // one before keeps exceptions on, and the catch below turns them into the error text.
        j = json::parse(text, nullptr, true, true);
    } catch (const json::exception &e) {  // a syntax error, or a number too large for a double
        *error = source + ": " + e.what();
        return false;
    }
    // Built in a local vehicle and moved to the caller only when complete, which is what keeps
    // *out unchanged on failure.
    SimVehicle v;
    if (!ParseVehicle(r, j, &v)) {
        *error = r.Error;
        return false;
    }
    // Has to follow ParseVehicle, which resets the whole record at its start.
    v.Source = source;
    *out = std::move(v);
    return true;
}

bool SimReadVehicleFile(const std::string &path, SimVehicle *out, std::string *error) {
    std::string text;
    if (!SimReadTextFile(path, &text)) {
        *error = path + ": cannot be read";
        return false;
    }
    // The path serves as the source, so parse errors start with the name of the file.
    return SimParseVehicle(text, path, out, error);
}
