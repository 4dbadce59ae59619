// life_file.cc - read a vehicle file's faults, drives and life rules
#include "sim/life_file.h"

#include "sim/life.h"
#include "sim/life_words.h"

using namespace simfile;

namespace {

// Each key list goes to KnownKeys before its object is read, so a key added to a parser below
// belongs in its list too. The parsers share one convention: r.Fail gives the false that each
// caller passes straight up, with a path such as "faults[1].trips" that says where in the vehicle
// file the trouble is.
constexpr const char *kFaultKeys[] = {
    "name",          "what",           "ecu", "dtc", "monitor", "trips", "detect_s", "freeze_frame", "mil_off_cycles",
    "linger_cycles", "permanent_erase"};
constexpr const char *kLifeKeys[] = {"time_scale", "obdcond", "stop_start", "monitor_runs"};
constexpr const char *kSegmentKeys[] = {"idle", "kmh", "seconds", "rpm"};
constexpr const char *kRunKeys[] = {"run_s", "speed_s", "idle_s"};
constexpr const char *kStopStartKeys[] = {"after_s", "run_time"};

// A word of a table. Columns: the word, its value.
struct Word {
    const char *Text;
    int Value;
};
// The tests show the rules apart on the "carb" drive: OBDCOND counts at a run time of 600 s for
// normal, 480 s for early, 660 s for late, and not at all for never.
constexpr Word kObdcondWords[] = {
    {"normal", SIM_OBDCOND_NORMAL},
    {"early", SIM_OBDCOND_EARLY},
    {"late", SIM_OBDCOND_LATE},
    {"never", SIM_OBDCOND_NEVER},
};
// In the tests a normal code goes at the end of a cycle that met the general denominator, an early
// one as soon as its monitor passes.
constexpr Word kEraseWords[] = {
    {"normal", SIM_ERASE_NORMAL},
    {"early", SIM_ERASE_EARLY},
    {"never", SIM_ERASE_NEVER},
};

// N is deduced from the table, so a word added to a table needs no change here. *out is written
// only on a match; a miss leaves the caller's default in place.
template <size_t N>
bool ParseWord(Reader &r, const json &v, const std::string &path, const Word (&words)[N], int *out) {
    std::string text, all;
    if (!ParseText(r, v, path, &text)) return false;
    for (const Word &w : words) {
        if (text == w.Text) {
            *out = w.Value;
            return true;
        }
        // Builds the list for the error message while searching. With kEraseWords, "later" fails
        // as: "later" is not one of "normal", "early", "never".
        all += std::string(all.empty() ? "\"" : ", \"") + w.Text + "\"";
    }
    return r.Fail(path, "\"" + text + "\" is not one of " + all);
}

// Names the operator types: letters, digits, '-' and '_'.
bool ParseName(Reader &r, const json &v, const std::string &path, std::string *out) {
    if (!ParseText(r, v, path, out)) return false;
    if (!SimIsLifeName(*out)) return r.Fail(path, "a name of up to 40 letters, digits, '-' and '_', like \"ect-open\"");
    return true;
}

// Also reads the time scale, which is no duration but needs the same bounded uint32_t. The cast
// relies on the callers' bounds: lo must not be negative and hi must fit 32 bits.
bool ParseSeconds(Reader &r, const json &v, const std::string &path, long long lo, long long hi, uint32_t *out) {
    long long n;
    if (!ParseInt(r, v, path, lo, hi, &n)) return false;
    *out = static_cast<uint32_t>(n);
    return true;
}

// The ECU of the vehicle with this id.
bool ParseFaultEcu(Reader &r, const json &v, const std::string &path, const SimVehicle &vehicle, int *out) {
    uint32_t id;
    if (!ParseEcuId(r, v, path, kSimProtocolClasses[vehicle.ProtocolClass], &id)) return false;
    // The fault keeps the ECU's index in vehicle.Ecus, not its id, so the order of the ECUs must
    // not change after the faults are read.
    for (size_t i = 0; i < vehicle.Ecus.size(); i++)
        if (vehicle.Ecus[i].Id == id) {
            *out = static_cast<int>(i);
            return true;
        }
    return r.Fail(path, "no ECU of the vehicle has this id");
}

// Fills a local fault and copies it to *out at the very end, so a failure at any key leaves *out
// as it was.
bool ParseFault(Reader &r, const json &v, const std::string &path, const SimVehicle &vehicle, SimFault *out) {
    if (!KnownKeys(r, v, path, kFaultKeys)) return false;
    // These defaults hold for keys left out. The tests' "ect-open" relies on them: nothing shows 4
    // s after the engine start, the code is pending with its frame at 6 s, and the MIL comes on in
    // the second cycle.
    SimFault f{};
    f.Trips = 2;
    f.DetectS = 5;
    f.FrameAtPending = true;
    f.MilOffCycles = 3;
    // v is const, and [] on a const json object must not be given a missing key. That is why
    // contains comes before each lookup here.
    if (!v.contains("name")) return r.Fail(path, "needs the \"name\" the operator induces it by");
    if (!ParseName(r, v["name"], path + ".name", &f.Name)) return false;
    if (v.contains("what") && !ParseText(r, v["what"], path + ".what", &f.What)) return false;
    if (v.contains("ecu") && !ParseFaultEcu(r, v["ecu"], path + ".ecu", vehicle, &f.Ecu)) return false;
    // The order of the tests matters: the key must exist before it is looked up, and be a string
    // before get<std::string> may read it.
    if (!v.contains("dtc") || !v["dtc"].is_string() || !SimParseDtc(v["dtc"].get<std::string>().c_str(), &f.Dtc))
        return r.Fail(path + ".dtc", "must be the DTC the fault sets, like \"P0118\"");
    const MonitorName *monitor;
    if (!v.contains("monitor") || !v["monitor"].is_string() || !FindMonitor(v["monitor"].get<std::string>(), &monitor))
        return r.Fail(path + ".monitor", std::string("must name the monitor that finds it (") + kMonitorNameList + ")");
    f.Monitor = SimMonitorSlot(monitor->InB, monitor->Bit);
    long long n;
    if (v.contains("trips")) {
        if (!ParseInt(r, v["trips"], path + ".trips", 1, 3, &n)) return false;
        f.Trips = static_cast<int>(n);
    }
    if (v.contains("detect_s") && !ParseSeconds(r, v["detect_s"], path + ".detect_s", 0, 3600, &f.DetectS))
        return false;
    // ParseChoice gives true for the first word and false for the second, so "pending" must stay
    // first to match FrameAtPending.
    if (v.contains("freeze_frame") &&
        !ParseChoice(r, v["freeze_frame"], path + ".freeze_frame", "pending", "confirmed", &f.FrameAtPending))
        return false;
    if (v.contains("mil_off_cycles")) {
        if (!ParseInt(r, v["mil_off_cycles"], path + ".mil_off_cycles", 1, 40, &n)) return false;
        f.MilOffCycles = static_cast<int>(n);
    }
    if (v.contains("linger_cycles")) {
        if (!ParseInt(r, v["linger_cycles"], path + ".linger_cycles", 0, 10, &n)) return false;
        f.LingerCycles = static_cast<int>(n);
    }
    // ParseWord writes an int, so the word is read into one and cast to the enum afterwards.
    int erase = SIM_ERASE_NORMAL;
    if (v.contains("permanent_erase") &&
        !ParseWord(r, v["permanent_erase"], path + ".permanent_erase", kEraseWords, &erase))
        return false;
    f.Erase = static_cast<SimPermanentErase>(erase);
    // The codes are the fault's own: the ECU must not list them already.
    const SimEcu &e = vehicle.Ecus[static_cast<size_t>(f.Ecu)];
    // A code listed by another ECU is no clash: if only the second ECU stores P0118, a fault of
    // the first may still set it.
    for (const std::vector<uint16_t> *list : {&e.StoredDtcs, &e.PendingDtcs, &e.PermanentDtcs})
        for (uint16_t dtc : *list)
            if (dtc == f.Dtc) return r.Fail(path + ".dtc", "the ECU lists this DTC already; a fault sets its own");
    *out = f;
    return true;
}

// Accepts 0 to 64 faults. They are appended one by one, so those before a bad entry are already in
// the vehicle when this fails.
bool ParseFaults(Reader &r, const json &v, SimVehicle *vehicle) {
    if (!v.is_array() || v.size() > 64) return r.Fail("faults", "must be a list of faults");
    for (size_t i = 0; i < v.size(); i++) {
        const std::string path = "faults[" + std::to_string(i) + "]";
        SimFault f;
        if (!ParseFault(r, v[i], path, *vehicle, &f)) return false;
        std::string unused;
        // Must run before push_back, or each fault would find its own name. A result below 0, no
        // such fault, is the good case here, so the message that comes with it is dropped.
        if (SimFaultNamed(*vehicle, f.Name, &unused) >= 0)
            return r.Fail(path + ".name", "\"" + f.Name + "\" names two faults");
        vehicle->Faults.push_back(f);
    }
    return true;
}

// {"idle": SECONDS} or {"kmh": SPEED, "seconds": SECONDS[, "rpm": RPM]}.
bool ParseSegment(Reader &r, const json &v, const std::string &path, SimDriveSegment *out) {
    if (!KnownKeys(r, v, path, kSegmentKeys)) return false;
    SimDriveSegment s{};
    long long n;
    // The two forms exclude each other, but "rpm" is accepted with either. An idle part leaves Kmh
    // at its initial value.
    if (v.contains("idle")) {
        if (v.contains("kmh") || v.contains("seconds"))
            return r.Fail(path, "is either {\"idle\": SECONDS} or {\"kmh\": SPEED, \"seconds\": SECONDS}");
        if (!ParseSeconds(r, v["idle"], path + ".idle", 1, 36000, &s.Seconds)) return false;
    } else {
        if (!v.contains("kmh") || !v.contains("seconds"))
            return r.Fail(path, "is either {\"idle\": SECONDS} or {\"kmh\": SPEED, \"seconds\": SECONDS}");
        // The limits keep the casts lossless: 250 fits uint8_t and 16000 fits uint16_t. A speed of
        // 0 is out of range; standing still is written as "idle".
        if (!ParseInt(r, v["kmh"], path + ".kmh", 1, 250, &n)) return false;
        s.Kmh = static_cast<uint8_t>(n);
        if (!ParseSeconds(r, v["seconds"], path + ".seconds", 1, 36000, &s.Seconds)) return false;
    }
    if (v.contains("rpm")) {
        if (!ParseInt(r, v["rpm"], path + ".rpm", 1, 16000, &n)) return false;
        s.Rpm = static_cast<uint16_t>(n);
    }
    *out = s;
    return true;
}

// The object's keys are the drives' names. Each drive is appended only once all its 1 to 100 parts
// are read, and is added to the drives the vehicle already has.
bool ParseDrives(Reader &r, const json &v, SimVehicle *vehicle) {
    if (!v.is_object()) return r.Fail("drives", "must be an object of name: list of parts");
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string path = "drives." + it.key();
        SimDrive d;
        // The key is wrapped in a json string so that ParseName can check it like any other value.
        if (!ParseName(r, json(it.key()), path, &d.Name)) return false;
        if (!it.value().is_array() || it.value().empty() || it.value().size() > 100)
            return r.Fail(path, "must be a list of parts, like [{\"idle\": 30}, {\"kmh\": 60, \"seconds\": 300}]");
        for (size_t i = 0; i < it.value().size(); i++) {
            SimDriveSegment s;
            if (!ParseSegment(r, it.value()[i], path + "[" + std::to_string(i) + "]", &s)) return false;
            d.Segments.push_back(s);
        }
        vehicle->Drives.push_back(d);
    }
    return true;
}

bool ParseMonitorRuns(Reader &r, const json &v, SimVehicle *vehicle) {
    const std::string path = "life.monitor_runs";
    if (!v.is_object()) return r.Fail(path, "must be an object of monitor: conditions or \"never\"");
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string p = path + "." + it.key();
        const MonitorName *monitor;
        if (!FindMonitor(it.key(), &monitor))
            return r.Fail(p, std::string("not a monitor name (") + kMonitorNameList + ")");
        // A fresh run replaces the monitor's whole slot below. With {"CAT": {"run_s": 300}},
        // SpeedS and IdleS come from run{}, not from what the slot held before.
        SimMonitorRun run{};
        // Any other string falls through to the object branch and its key check.
        if (it.value().is_string() && it.value().get<std::string>() == "never") {
            run.Never = true;
        } else {
            if (!KnownKeys(r, it.value(), p, kRunKeys)) return false;
            if (it.value().contains("run_s") &&
                !ParseSeconds(r, it.value()["run_s"], p + ".run_s", 0, 36000, &run.RunS))
                return false;
            if (it.value().contains("speed_s") &&
                !ParseSeconds(r, it.value()["speed_s"], p + ".speed_s", 0, 36000, &run.SpeedS))
                return false;
            if (it.value().contains("idle_s") &&
                !ParseSeconds(r, it.value()["idle_s"], p + ".idle_s", 0, 36000, &run.IdleS))
                return false;
        }
        vehicle->MonitorRuns[static_cast<size_t>(SimMonitorSlot(monitor->InB, monitor->Bit))] = run;
    }
    return true;
}

bool ParseStopStart(Reader &r, const json &v, SimVehicle *vehicle) {
    if (!KnownKeys(r, v, "life.stop_start", kStopStartKeys)) return false;
    // The presence of "stop_start" is enough to turn it on: an empty object gives a stop after 3 s
    // with a run time that continues. The values are positional, so they depend on the field order
    // of SimStopStart.
    SimStopStart s{true, 3, false};
    if (v.contains("after_s") && !ParseSeconds(r, v["after_s"], "life.stop_start.after_s", 1, 3600, &s.AfterS))
        return false;
    // "restarts" stands first because it is the word that makes RunTimeRestarts true.
    if (v.contains("run_time") &&
        !ParseChoice(r, v["run_time"], "life.stop_start.run_time", "restarts", "continues", &s.RunTimeRestarts))
        return false;
    vehicle->StopStart = s;
    return true;
}

bool ParseLifeRules(Reader &r, const json &v, SimVehicle *vehicle) {
    if (!KnownKeys(r, v, "life", kLifeKeys)) return false;
    if (v.contains("time_scale") &&
        !ParseSeconds(r, v["time_scale"], "life.time_scale", 1, SIM_MAX_TIME_SCALE, &vehicle->Life.TimeScale))
        return false;
    // Obdcond is assigned whenever "life" is present: without an "obdcond" key it becomes normal,
    // whatever was set before.
    int rule = SIM_OBDCOND_NORMAL;
    if (v.contains("obdcond") && !ParseWord(r, v["obdcond"], "life.obdcond", kObdcondWords, &rule)) return false;
    vehicle->Obdcond = static_cast<SimObdcondRule>(rule);
    if (v.contains("stop_start") && !ParseStopStart(r, v["stop_start"], vehicle)) return false;
    if (v.contains("monitor_runs") && !ParseMonitorRuns(r, v["monitor_runs"], vehicle)) return false;
    return true;
}

}  // namespace

// The defaults must come first, as the parsers overwrite them or add to them. On false the vehicle
// may be partly filled, for instance with all its faults but not its drives, so the caller should
// not go on using it.
bool SimParseLifeKeys(Reader &r, const json &j, SimVehicle *vehicle) {
    SimLifeDefaultRules(*vehicle);
    if (j.contains("faults") && !ParseFaults(r, j["faults"], vehicle)) return false;
    if (j.contains("drives") && !ParseDrives(r, j["drives"], vehicle)) return false;
    if (j.contains("life") && !ParseLifeRules(r, j["life"], vehicle)) return false;
    return true;
}
