// vehicle_reader.h - typed values of a vehicle file, each error naming the file and the value's place
//
// The vehicle file's readers (vehicle_file.cc for the vehicle and its ECUs,
// life_file.cc for its faults, drives and life) share these: every function
// reads one JSON value, and on a wrong one returns false with Reader::Error
// set to "SOURCE: PATH: what is wrong".
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "sim/vehicle.h"

namespace simfile {

using json = nlohmann::json;

// Reading state: the source's name and the first error.
struct Reader {
    std::string Source;
    std::string Error;

    bool Fail(const std::string &path, const std::string &what) {
        Error = Source + ": " + path + ": " + what;
        return false;
    }
};

// False unless `obj` is an object whose keys are all among `keys`.
template <size_t N>
bool KnownKeys(Reader &r, const json &obj, const std::string &path, const char *const (&keys)[N]) {
    if (!obj.is_object()) return r.Fail(path, "must be an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool known = false;
        for (const char *k : keys) known = known || it.key() == k;
        if (!known) return r.Fail(path, "unknown key \"" + it.key() + "\"");
    }
    return true;
}

// "41 00 BE 1F" or "4100BE1F" to bytes.
bool ParseHex(Reader &r, const json &v, const std::string &path, SimBytes *out);
// A hex number of one to eight digits ("7E8", "18DAF110"), and one of one byte.
bool ParseHexNumber(Reader &r, const json &v, const std::string &path, uint32_t *out);
bool ParseHexByte(Reader &r, const json &v, const std::string &path, uint8_t *out);
// Milliseconds from 0 to 600000, to microseconds.
bool ParseMs(Reader &r, const json &v, const std::string &path, uint32_t *us);
// A whole number from lo to hi.
bool ParseInt(Reader &r, const json &v, const std::string &path, long long lo, long long hi, long long *out);
bool ParseBool(Reader &r, const json &v, const std::string &path, bool *out);
// One of two words: *out true for `yes`.
bool ParseChoice(Reader &r, const json &v, const std::string &path, const char *yes, const char *no, bool *out);
bool ParseText(Reader &r, const json &v, const std::string &path, std::string *out);
// An ECU's id on protocol class `c`: an 11-bit CAN response identifier, or
// the address byte (29-bit CAN also as the whole identifier "18DAF110").
bool ParseEcuId(Reader &r, const json &v, const std::string &path, const SimProtocolClass &c, uint32_t *id);

// Monitor names of PID $01 and $41 (spark and compression ignition names of
// the same bit both accepted). Columns: name, in data byte B (else C), bit.
struct MonitorName {
    const char *Name;
    bool InB;
    uint8_t Bit;
};
// The monitor of that name, or false.
bool FindMonitor(const std::string &name, const MonitorName **out);
// "MIS, FUEL, CCM, ...": every name, for messages.
extern const char *const kMonitorNameList;

}  // namespace simfile
