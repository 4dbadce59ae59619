// pid_fields.h - service $01 PID handlers as data: value fields, their rules, the support byte
//
// Most PIDs from $42 on are shown and judged alike. A support-byte PID starts
// with byte A, whose bits announce the fields that follow: its header line,
// one YES/NO line per defined bit, a finding when it announces nothing or a
// reserved bit. Then come the fields, each one to four bytes at a fixed
// position (a field whose bit is clear still takes its bytes), scaled, shown
// with its own line when announced and checked by up to three rules.
//
// A file of handlers describes its PIDs in two tables, PidLayout (one row a
// PID: size and support byte) and PidField (one row a value), and runs a
// PID with ShowTablePid; what no row can say is code beside the tables,
// built from the pieces below. Every format and message in a row is checked
// when the table is compiled: a line takes the ECU ("ECU %X") and one value
// of the kind its placeholder names, a message the ECU only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "log/log.h"
#include "verify/sid01/pid_handlers.h"

// Positions of the data bytes: A is the byte after the PID byte.
namespace pid_bytes {
enum : uint8_t { A = 1, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q };
}

// How a field's bytes are read, most significant byte first.
enum FieldCoding : uint8_t {
    U8,   // one byte
    U16,  // two bytes, unsigned
    S16,  // two bytes, two's complement
    U24,  // three bytes
    U32,  // four bytes
};
constexpr int FieldBytes(FieldCoding coding) {
    return coding == U8 ? 1 : coding == U24 ? 3 : coding == U32 ? 4 : 2;
}

// What the placeholders of a value line take, besides the leading ECU.
enum ValueKind : uint8_t {
    VALUE_INT,       // "%d": the value as int
    VALUE_UINT,      // "%u", "$%02X": the value as unsigned
    VALUE_ULONG,     // "%lu"
    VALUE_ULLONG,    // "%llu"
    VALUE_REAL,      // "%f", "%.1f" ...: the value
    VALUE_TIME,      // "%u sec (%u hrs, %u mins, %u secs)": seconds, then split
    VALUE_NAME,      // "%s": the value's name
    VALUE_HEX_NAME,  // "$%02X (%s)": the value and its name
    VALUE_INT_NAME,  // "%d (%s)"
    VALUE_CHAR,      // "%c": '1' when the value is not 0, else '0'
};

namespace pid_format {

// The argument types a printf format takes, in order.
enum Arg : uint8_t { ARG_INT, ARG_UINT, ARG_ULONG, ARG_ULLONG, ARG_DOUBLE, ARG_TEXT, ARG_CHAR };
struct Args {
    Arg List[6] = {};
    int Count = 0;
};

consteval bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The formats of the tables are ours; anything but these conversions is a
// mistake and stops the compilation (a throw cannot be evaluated).
consteval Args ParseArgs(const char *f) {
    Args a;
    for (int i = 0; f[i]; i++) {
        if (f[i] != '%') continue;
        i++;
        if (f[i] == '%') continue;
        while (f[i] == '-' || f[i] == '+' || f[i] == ' ' || f[i] == '#' || f[i] == '0') i++;
        while (IsDigit(f[i])) i++;
        if (f[i] == '.') {
            i++;
            while (IsDigit(f[i])) i++;
        }
        int longs = 0;
        while (f[i] == 'l') {
            longs++;
            i++;
        }
        Arg arg;
        if ((f[i] == 'd' || f[i] == 'i') && longs == 0)
            arg = ARG_INT;
        else if (f[i] == 'u' || f[i] == 'X' || f[i] == 'x')
            arg = longs == 0 ? ARG_UINT : longs == 1 ? ARG_ULONG : ARG_ULLONG;
        else if (f[i] == 'f' && longs == 0)
            arg = ARG_DOUBLE;
        else if (f[i] == 's' && longs == 0)
            arg = ARG_TEXT;
        else if (f[i] == 'c' && longs == 0)
            arg = ARG_CHAR;
        else
            throw "a conversion the PID tables do not use";
        if (a.Count == 6) throw "too many conversions";
        a.List[a.Count++] = arg;
    }
    return a;
}

// Lines and messages about one ECU start so, and take its identifier first.
consteval bool NamesEcu(const char *f) {
    const char prefix[] = "ECU %X";
    for (int i = 0; prefix[i]; i++)
        if (f[i] != prefix[i]) return false;
    return true;
}

consteval bool Same(const Args &a, int from, std::initializer_list<Arg> list) {
    if (a.Count - from != static_cast<int>(list.size())) return false;
    int i = from;
    for (Arg arg : list)
        if (a.List[i++] != arg) return false;
    return true;
}

}  // namespace pid_format

// A value line of a table: its text and what its placeholders take.
struct ValueFormat {
    const char *Text = nullptr;  // null: no line
    ValueKind Kind = VALUE_INT;
    bool HasEcu = false;         // starts with "ECU %X"

    constexpr ValueFormat() = default;
    consteval ValueFormat(const char *text) : Text(text) {
        using namespace pid_format;
        const Args a = ParseArgs(text);
        HasEcu = NamesEcu(text);
        const int from = HasEcu ? 1 : 0;
        if (Same(a, from, {ARG_INT}))
            Kind = VALUE_INT;
        else if (Same(a, from, {ARG_UINT}))
            Kind = VALUE_UINT;
        else if (Same(a, from, {ARG_ULONG}))
            Kind = VALUE_ULONG;
        else if (Same(a, from, {ARG_ULLONG}))
            Kind = VALUE_ULLONG;
        else if (Same(a, from, {ARG_DOUBLE}))
            Kind = VALUE_REAL;
        else if (Same(a, from, {ARG_UINT, ARG_UINT, ARG_UINT, ARG_UINT}))
            Kind = VALUE_TIME;
        else if (Same(a, from, {ARG_TEXT}))
            Kind = VALUE_NAME;
        else if (Same(a, from, {ARG_UINT, ARG_TEXT}))
            Kind = VALUE_HEX_NAME;
        else if (Same(a, from, {ARG_INT, ARG_TEXT}))
            Kind = VALUE_INT_NAME;
        else if (Same(a, from, {ARG_CHAR}))
            Kind = VALUE_CHAR;
        else
            throw "a value line takes the ECU and one value";
    }
};

// A finding of a table: a FAILURE, WARNING or INFORMATION text that takes at
// most the ECU.
struct MessageFormat {
    const char *Text = nullptr;  // null: no message
    bool HasEcu = false;

    constexpr MessageFormat() = default;
    consteval MessageFormat(const char *text) : Text(text) {
        using namespace pid_format;
        const Args a = ParseArgs(text);
        HasEcu = NamesEcu(text);
        if (a.Count != (HasEcu ? 1 : 0)) throw "a message takes the ECU only";
    }
};

// What a rule tests the field's value for.
enum RuleTest : uint8_t {
    TEST_NONE,     // an unused rule slot
    TEST_ZERO,     // fails when the value is 0
    TEST_NONZERO,  // fails when it is not 0
    TEST_OUTSIDE,  // fails below Lo or above Hi
    TEST_INSIDE,   // fails from Lo to Hi
    TEST_BITS,     // fails when the field's bytes, as read, have a bit of Bits set
};

// One rule of a field. It applies when every condition of When holds
// (PidCondition) and its support gate is open: ASet, AAny, AClear are bits of
// the support byte that must all be set, of which one must be set, that must
// all be clear; without any of them the gate is open while the field is shown.
struct PidRule {
    RuleTest Test = TEST_NONE;
    uint16_t When = 0;
    double Lo = 0, Hi = 0;
    uint32_t Bits = 0;
    LogType Severity = LOG_FAILURE;
    MessageFormat Message{};
    uint8_t ASet = 0, AAny = 0, AClear = 0;

    // The same rule behind another support gate.
    constexpr PidRule Gate(uint8_t set, uint8_t any = 0, uint8_t clear = 0) const {
        PidRule r = *this;
        r.ASet = set;
        r.AAny = any;
        r.AClear = clear;
        return r;
    }
};

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

constexpr PidRule IfZero(uint16_t when, LogType severity, MessageFormat message) {
    return {TEST_ZERO, when, 0, 0, 0, severity, message};
}
constexpr PidRule IfNonZero(uint16_t when, LogType severity, MessageFormat message) {
    return {TEST_NONZERO, when, 0, 0, 0, severity, message};
}
constexpr PidRule IfOutside(uint16_t when, double lo, double hi, LogType severity, MessageFormat message) {
    return {TEST_OUTSIDE, when, lo, hi, 0, severity, message};
}
constexpr PidRule IfAbove(uint16_t when, double hi, LogType severity, MessageFormat message) {
    return {TEST_OUTSIDE, when, -kNoLimit, hi, 0, severity, message};
}
constexpr PidRule IfBelow(uint16_t when, double lo, LogType severity, MessageFormat message) {
    return {TEST_OUTSIDE, when, lo, kNoLimit, 0, severity, message};
}
constexpr PidRule IfInside(uint16_t when, double lo, double hi, LogType severity, MessageFormat message) {
    return {TEST_INSIDE, when, lo, hi, 0, severity, message};
}
constexpr PidRule IfBits(uint16_t when, uint32_t bits, LogType severity, MessageFormat message) {
    return {TEST_BITS, when, 0, 0, bits, severity, message};
}

// Names of a field's values: Names[value], or Otherwise beyond them.
struct NameList {
    const char *const *Names;
    uint8_t Count;
    const char *Otherwise;
    const char *Of(unsigned value) const { return value < Count ? Names[value] : Otherwise; }
};

// YES/NO lines of the bits of a status value, shown after its line: `Indent`
// spaces, the name padded to the longest, " = YES" or " = NO" (null: no line).
struct BitLines {
    uint8_t Indent;
    std::array<const char *, 8> Names;
};

constexpr int MAX_FIELD_RULES = 3;

// One value of a PID. Raw = (the bytes from At >> Shift) & Mask (Mask 0: all),
// signed for S16; value = Raw * Factor + Offset, or floor(Raw * Factor) +
// Offset with FloorScaled. Shown while the support byte has a bit of Shown
// (0: always), all bits of ShownAlso and none of HiddenBy; a PID without
// support byte shows every field.
struct PidField {
    uint8_t Pid;
    uint8_t At;
    FieldCoding Coding;
    double Factor;
    double Offset;
    uint8_t Shown;
    ValueFormat Line;
    PidRule Rules[MAX_FIELD_RULES] = {};
    MessageFormat NotAvailable{};     // VALUE_TIME: the line of $FFFFFFFF (none: shown as a time)
    const NameList *Names = nullptr;  // VALUE_NAME, VALUE_HEX_NAME, VALUE_INT_NAME
    const BitLines *Bits = nullptr;
    uint8_t Shift = 0, Mask = 0;
    uint8_t ShownAlso = 0, HiddenBy = 0;
    bool FloorScaled = false;

    constexpr PidField WithNames(const NameList *names) const {
        PidField f = *this;
        f.Names = names;
        return f;
    }
    constexpr PidField WithBits(const BitLines *bits) const {
        PidField f = *this;
        f.Bits = bits;
        return f;
    }
    constexpr PidField Masked(uint8_t shift, uint8_t mask) const {
        PidField f = *this;
        f.Shift = shift;
        f.Mask = mask;
        return f;
    }
    constexpr PidField ShownOnly(uint8_t also, uint8_t hiddenBy) const {
        PidField f = *this;
        f.ShownAlso = also;
        f.HiddenBy = hiddenBy;
        return f;
    }
    constexpr PidField OrNotAvailable(MessageFormat line) const {
        PidField f = *this;
        f.NotAvailable = line;
        return f;
    }
    constexpr PidField Floored() const {
        PidField f = *this;
        f.FloorScaled = true;
        return f;
    }
};

// A field row: PID, first byte, coding, factor, offset, support bits that show
// it, the value line and up to three rules.
constexpr PidField Field(uint8_t pid, uint8_t at, FieldCoding coding, double factor, double offset, uint8_t shown,
                         ValueFormat line, PidRule r1 = {}, PidRule r2 = {}, PidRule r3 = {}) {
    return {pid, at, coding, factor, offset, shown, line, {r1, r2, r3}};
}

// The layout of a PID: its data bytes and, for a support-byte PID, byte A.
struct PidLayout {
    uint8_t Pid;
    uint8_t DataBytes;                         // bytes after the PID byte
    ValueFormat Header;                        // the line of byte A (null: no support byte)
    std::array<const char *, 8> Support = {};  // names of support bits 0 upward (null: not defined)
    uint8_t Indent = 18;                       // spaces before the support lines
    uint8_t HeaderMask = 0xFF;                 // bits of A the header shows
    uint8_t NoneMask = 0;                      // none of these bits set: the None finding (0: no check)
    LogType NoneSeverity = LOG_FAILURE;
    MessageFormat None{};
    uint8_t MaxA = 0xFF;                       // A above this: the Reserved finding
    LogType ReservedSeverity = LOG_FAILURE;
    MessageFormat Reserved{};

    constexpr PidLayout IfNone(uint8_t mask, LogType severity, MessageFormat message) const {
        PidLayout l = *this;
        l.NoneMask = mask;
        l.NoneSeverity = severity;
        l.None = message;
        return l;
    }
    constexpr PidLayout IfAbove(uint8_t maxA, LogType severity, MessageFormat message) const {
        PidLayout l = *this;
        l.MaxA = maxA;
        l.ReservedSeverity = severity;
        l.Reserved = message;
        return l;
    }
    constexpr PidLayout Indented(uint8_t spaces) const {
        PidLayout l = *this;
        l.Indent = spaces;
        return l;
    }
    constexpr PidLayout HeaderShows(uint8_t mask) const {
        PidLayout l = *this;
        l.HeaderMask = mask;
        return l;
    }
};

// A PID without support byte, of `dataBytes` bytes after the PID byte.
constexpr PidLayout Plain(uint8_t pid, uint8_t dataBytes) { return {pid, dataBytes, {}}; }
// A support-byte PID: its header line and the names of its support bits.
constexpr PidLayout Supported(uint8_t pid, uint8_t dataBytes, ValueFormat header,
                              std::array<const char *, 8> names) {
    return {pid, dataBytes, header, names};
}

// The two tables of a file of handlers.
struct PidTables {
    const PidLayout *Layouts;
    size_t LayoutCount;
    const PidField *Fields;
    size_t FieldCount;
};

// Whether every row of the tables is sound: one layout a PID, every field
// of a PID with a layout and within its bytes, shown only by defined support
// bits. Checked with static_assert beside the tables.
constexpr bool TablesAreSound(const PidTables &t) {
    for (size_t i = 0; i < t.LayoutCount; i++)
        for (size_t j = i + 1; j < t.LayoutCount; j++)
            if (t.Layouts[i].Pid == t.Layouts[j].Pid) return false;
    for (size_t k = 0; k < t.FieldCount; k++) {
        const PidField &f = t.Fields[k];
        const PidLayout *layout = nullptr;
        for (size_t i = 0; i < t.LayoutCount; i++)
            if (t.Layouts[i].Pid == f.Pid) layout = &t.Layouts[i];
        if (!layout || f.At < 1 || f.At + FieldBytes(f.Coding) - 1 > layout->DataBytes || !f.Line.Text) return false;
        uint8_t defined = 0;
        for (int bit = 0; bit < 8; bit++)
            if (layout->Support[static_cast<size_t>(bit)]) defined |= static_cast<uint8_t>(1u << bit);
        if (((f.Shown | f.ShownAlso | f.HiddenBy) & ~defined) != 0) return false;
        if (f.Line.Kind == VALUE_TIME && f.Coding != U32) return false;
        // A 32-bit value is never printed through "%d", and a scaled-up one
        // not through the 32 bits of some systems' "%lu".
        if (f.Coding == U32 && (f.Line.Kind == VALUE_INT || f.Line.Kind == VALUE_INT_NAME)) return false;
        if (f.Coding == U32 && f.Factor > 1 && f.Line.Kind != VALUE_ULLONG && f.Line.Kind != VALUE_REAL) return false;
        const bool named = f.Line.Kind == VALUE_NAME || f.Line.Kind == VALUE_HEX_NAME || f.Line.Kind == VALUE_INT_NAME;
        if (named != (f.Names != nullptr)) return false;
    }
    return true;
}

// One handler call: the ECU, its answer and the context of the rules.
struct PidCall {
    int Ecu;
    uint32_t EcuId;
    const uint8_t *Data;       // PID byte first
    size_t Size;
    uint16_t Conditions;       // PidConditions of the call
    const PidTables *Tables;
    const PidLayout *Layout;

    uint8_t Byte(int at) const { return at >= 0 && static_cast<size_t>(at) < Size ? Data[at] : 0; }
    uint8_t SupportByte() const { return Layout->Header.Text ? Byte(pid_bytes::A) : 0; }
    bool Holds(uint16_t when) const { return (when & ~Conditions) == 0; }
};

// Starts a handler call for `pid` of `tables`: false, with nothing to read,
// when the answer is shorter than the PID (the FAILURE is logged).
bool BeginPid(PidCall *call, const PidTables &tables, uint8_t pid, int ecuIndex, const uint8_t *data, size_t size,
              int logOnly);

// The parts of a support-byte PID, in the order ShowTablePid runs them.
void ShowSupportLines(const PidCall &call);      // the header and one line a defined bit
void CheckSupportNone(const PidCall &call);      // the None finding
void CheckSupportReserved(const PidCall &call);  // the Reserved finding

// One field: its line (when shown), bit lines and rules. Its value.
bool FieldShown(const PidCall &call, const PidField &field);
double FieldValue(const PidCall &call, const PidField &field);
void ShowField(const PidCall &call, const PidField &field);
// Every field of the call's PID, in table order.
void ShowFields(const PidCall &call);

// A PID that is all table: support lines, None and Reserved findings, fields.
void ShowTablePid(const PidTables &tables, uint8_t pid, int ecuIndex, const uint8_t *data, size_t size, int logOnly);

// The YES/NO lines of `value`'s bits named in `names` (null: no line), with
// `indent` spaces, each name padded to the longest; `yes`/`no` the words.
void LogBitLines(int indent, const std::array<const char *, 8> &names, uint8_t value, const char *yes = "YES",
                 const char *no = "NO");

// Logs `message` (a table's, taking at most the ECU) with `severity`.
void LogFinding(const PidCall &call, LogType severity, const MessageFormat &message);

// The "NEUTRAL", "GEAR 1" ... "GEAR 15" of recommended and actual gears.
extern const NameList kGearNames;
