// vehicle_reader.cc - typed values of a vehicle file with the place of every error
#include "sim/vehicle_reader.h"

#include <cmath>

namespace simfile {

namespace {

// Columns as MonitorName.
constexpr MonitorName kMonitorNames[] = {
    {"MIS", true, 0},    {"FUEL", true, 1},  {"CCM", true, 2},   {"CAT", false, 0},
    {"HCCAT", false, 0}, {"HCAT", false, 1}, {"NCAT", false, 1}, {"EVAP", false, 2},
    {"AIR", false, 3},   {"BP", false, 3},   {"GPF", false, 4},  {"O2S", false, 5},
    {"EGS", false, 5},   {"HTR", false, 6},  {"PM", false, 6},   {"EGR", false, 7},
};

// Gives 0 to 15 for a digit in either case and -1 for anything else; callers test for -1 before
// shifting the value in.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Kept by hand beside kMonitorNames: FindMonitor searches the table, not this text, so a new name
// has to go into both.
const char *const kMonitorNameList =
    "MIS, FUEL, CCM, CAT, HCAT, EVAP, AIR, GPF, O2S, HTR, EGR, HCCAT, NCAT, BP, EGS, PM";

// `high` holds the first digit of a pair until the second arrives, and is -1 between pairs. An
// empty string gives no bytes and still succeeds. After a failure inside the text, *out keeps the
// bytes read before it.
bool ParseHex(Reader &r, const json &v, const std::string &path, SimBytes *out) {
    if (!v.is_string()) return r.Fail(path, "must be hex bytes in a string, like \"41 00\"");
    const std::string s = v.get<std::string>();
    out->clear();
    int high = -1;
    for (char c : s) {
        // Spaces may stand only between pairs: "41  00" is accepted, but "4 1" fails because 4 is
        // still waiting.
        if (c == ' ') {
            if (high >= 0) return r.Fail(path, "\"" + s + "\": hex digits come in pairs");
            continue;
        }
        int d = HexDigit(c);
        if (d < 0) return r.Fail(path, "\"" + s + "\" is not hex bytes");
        if (high < 0) {
            high = d;
        } else {
            out->push_back(static_cast<uint8_t>(high << 4 | d));
            high = -1;
        }
    }
    // "410" ends with high at 0, a digit still waiting; that is why -1 and not 0 marks none.
    if (high >= 0) return r.Fail(path, "\"" + s + "\": hex digits come in pairs");
    return true;
}

bool ParseHexNumber(Reader &r, const json &v, const std::string &path, uint32_t *out) {
    const std::string text = v.is_string() ? v.get<std::string>() : std::string();
    // A value that is not a string arrives here as empty text and shares this message. Eight
    // digits are the most that 32 bits hold.
    if (text.empty() || text.size() > 8) return r.Fail(path, "must be a hex number in a string, like \"7E8\"");
    uint32_t n = 0;
    for (char c : text) {
        int d = HexDigit(c);
        if (d < 0) return r.Fail(path, std::string("\"").append(text).append("\" is not a hex number"));
        // Each digit moves the earlier ones up four bits: "7E8" goes 0x7, 0x7E, 0x7E8. *out is set
        // only once every digit has passed.
        n = n << 4 | static_cast<uint32_t>(d);
    }
    *out = n;
    return true;
}

bool ParseHexByte(Reader &r, const json &v, const std::string &path, uint8_t *out) {
    uint32_t n;
    if (!ParseHexNumber(r, v, path, &n)) return false;
    // The value is limited, not the digit count: "0041" passes as 0x41, "100" fails.
    if (n > 0xFF) return r.Fail(path, "must be one byte");
    *out = static_cast<uint8_t>(n);
    return true;
}

bool ParseMs(Reader &r, const json &v, const std::string &path, uint32_t *us) {
    // The type test comes first because get<double>() throws on a string. Fractions are allowed:
    // 0.5 ms becomes 500 us, and the upper limit gives 600000000, which fits 32 bits.
    if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 600000)
        return r.Fail(path, "must be milliseconds from 0 to 600000");
    *us = static_cast<uint32_t>(std::lround(v.get<double>() * 1000));
    return true;
}

bool ParseInt(Reader &r, const json &v, const std::string &path, long long lo, long long hi, long long *out) {
    // A number written with a fraction, even 5.0, is refused. Both limits are inclusive.
    if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi)
        return r.Fail(path, "must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    *out = v.get<long long>();
    return true;
}

bool ParseBool(Reader &r, const json &v, const std::string &path, bool *out) {
    if (!v.is_boolean()) return r.Fail(path, "must be true or false");
    *out = v.get<bool>();
    return true;
}

bool ParseChoice(Reader &r, const json &v, const std::string &path, const char *yes, const char *no, bool *out) {
    if (v.is_string() && v.get<std::string>() == yes) {
        *out = true;
        return true;
    }
    if (v.is_string() && v.get<std::string>() == no) {
        *out = false;
        return true;
    }
    return r.Fail(path, std::string("must be \"") + yes + "\" or \"" + no + "\"");
}

bool ParseText(Reader &r, const json &v, const std::string &path, std::string *out) {
    if (!v.is_string()) return r.Fail(path, "must be a text");
    *out = v.get<std::string>();
    return true;
}

// The number goes straight into *id, so a range failure below leaves it changed; use *id only
// after true.
bool ParseEcuId(Reader &r, const json &v, const std::string &path, const SimProtocolClass &c, uint32_t *id) {
    if (!ParseHexNumber(r, v, path, id)) return false;
    if (c.Family == SIM_FAMILY_CAN && !c.Ext29) {
        if (*id < 0x008 || *id > 0x7FF) return r.Fail(path, "an 11-bit response identifier, like \"7E8\"");
        return true;
    }
    // 29-bit ECUs may be given by their full response identifier.
    if (c.Ext29 && (*id & 0xFFFFFF00) == 0x18DAF100) *id &= 0xFF;
    // "18DAF110" has been cut to 0x10 by now. Any other long identifier is still whole and fails
    // here.
    if (*id > 0xFF) return r.Fail(path, "an address byte, like \"10\"");
    return true;
}

// Names match exactly, case included. *out points into the static table, so it stays valid and is
// not to be freed; it is untouched when no name matches.
bool FindMonitor(const std::string &name, const MonitorName **out) {
    for (const MonitorName &m : kMonitorNames)
        if (name == m.Name) {
            *out = &m;
            return true;
        }
    return false;
}

}  // namespace simfile
