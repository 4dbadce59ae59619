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
    VALUE_REAL,      // "%f", "%.1f" ...: the value
    VALUE_TIME,      // "%u sec (%u hrs, %u mins, %u secs)": seconds, then split
    VALUE_NAME,      // "%s": the value's name
    VALUE_HEX_NAME,  // "$%02X (%s)": the value and its name
    VALUE_INT_NAME,  // "%d (%s)"
    VALUE_CHAR,      // "%c": '1' when the value is not 0, else '0'
};

namespace pid_format {

// Lines and messages about one ECU start so, and take its identifier first.
consteval bool NamesEcu(const char *f) {
    const char prefix[] = "ECU %X";
    for (int i = 0; prefix[i]; i++)
        if (f[i] != prefix[i]) return false;
    return true;
}

// The FormatTakes arguments of each kind: with the ECU in front, and without.
struct KindArguments {
    ValueKind Kind;
    const char *WithEcu;
    const char *Alone;
};
inline constexpr KindArguments kKindArguments[] = {
    {VALUE_INT, "xd", "d"},         {VALUE_UINT, "xx", "x"},        {VALUE_UINT, "xu", "u"},
    {VALUE_ULONG, "xU", "U"},       {VALUE_REAL, "xf", "f"},        {VALUE_TIME, "xuuuu", "uuuu"},
    {VALUE_NAME, "xs", "s"},        {VALUE_HEX_NAME, "xxs", "xs"},  {VALUE_INT_NAME, "xds", "ds"},
    {VALUE_CHAR, "xc", "c"},
};

}  // namespace pid_format

// A value line of a table: its text and what its placeholders take. The
// formats of the tables are ours: one that takes anything but the ECU and
// one value of a known kind stops the compilation (a throw cannot be
// evaluated).
struct ValueFormat {
    const char *Text = nullptr;  // null: no line
    ValueKind Kind = VALUE_INT;
    bool HasEcu = false;         // starts with "ECU %X"

    constexpr ValueFormat() = default;
    consteval ValueFormat(const char *text) : Text(text), HasEcu(pid_format::NamesEcu(text)) {
        for (const pid_format::KindArguments &k : pid_format::kKindArguments)
            if (FormatTakes(text, HasEcu ? k.WithEcu : k.Alone)) {
                Kind = k.Kind;
                return;
            }
        throw "a value line takes the ECU and one value";
    }
};

// A finding of a table: a FAILURE, WARNING or INFORMATION text that takes at
// most the ECU.
struct MessageFormat {
    const char *Text = nullptr;  // null: no message
    bool HasEcu = false;

    constexpr MessageFormat() = default;
    consteval MessageFormat(const char *text) : Text(text), HasEcu(pid_format::NamesEcu(text)) {
        if (!FormatTakes(text, HasEcu ? "x" : "")) throw "a message takes the ECU only";
    }
};

// The gates of the rules, combined with |: NOT_LOG | RUN | NOT_HYB holds
// outside log-only mode, with the engine running, for a powertrain that is
// not a hybrid.
constexpr PidGate operator|(PidGate a, PidGate b) { return {a.Set | b.Set, a.Clear | b.Clear}; }
namespace pid_gates {
inline constexpr PidGate ALWAYS{PID_ALWAYS, 0};
inline constexpr PidGate NOT_LOG{PID_ALWAYS, PID_LOG};  // "unless LOG"
inline constexpr PidGate RUN{PID_RUN, 0};
inline constexpr PidGate OFF{PID_ALWAYS, PID_RUN};
inline constexpr PidGate HYB{PID_HYB, 0};
inline constexpr PidGate NOT_HYB{PID_ALWAYS, PID_HYB};
inline constexpr PidGate SI{PID_ALWAYS, PID_CI};
inline constexpr PidGate CI{PID_CI, 0};
inline constexpr PidGate DRV{PID_DRV, 0};
inline constexpr PidGate NOT_DRV{PID_ALWAYS, PID_DRV};
inline constexpr PidGate CLR{PID_CLR, 0};
}  // namespace pid_gates

// One rule of a field. It applies when its gate When holds (GateHolds of the
// call's PidConditions) and its support gate is open: ASet, AAny, AClear are
// bits of the support byte that must all be set, of which one must be set,
// that must all be clear; without any of them the gate is open while the
// field is shown. It fails as Test says (PidValueFails), or, with Bits, when
// the field's bytes as read have one of those bits set.
struct FieldRule {
    PidGate When{0, 0};
    PidTest Test = FAILS_NONZERO;
    double Low = 0, High = 0;
    uint32_t Bits = 0;
    LogType Severity = LOG_FAILURE;
    MessageFormat Message{};  // null: an unused rule slot
    uint8_t ASet = 0, AAny = 0, AClear = 0;

    // The same rule behind another support gate.
    constexpr FieldRule Gate(uint8_t set, uint8_t any = 0, uint8_t clear = 0) const {
        FieldRule r = *this;
        r.ASet = set;
        r.AAny = any;
        r.AClear = clear;
        return r;
    }
};

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

constexpr FieldRule IfZero(PidGate when, LogType severity, MessageFormat message) {
    return {when, FAILS_ZERO, 0, 0, 0, severity, message};
}
constexpr FieldRule IfNonZero(PidGate when, LogType severity, MessageFormat message) {
    return {when, FAILS_NONZERO, 0, 0, 0, severity, message};
}
constexpr FieldRule IfOutside(PidGate when, double lo, double hi, LogType severity, MessageFormat message) {
    return {when, FAILS_OUTSIDE, lo, hi, 0, severity, message};
}
constexpr FieldRule IfAbove(PidGate when, double hi, LogType severity, MessageFormat message) {
    return {when, FAILS_ABOVE, 0, hi, 0, severity, message};
}
constexpr FieldRule IfBelow(PidGate when, double lo, LogType severity, MessageFormat message) {
    return {when, FAILS_OUTSIDE, lo, kNoLimit, 0, severity, message};
}
constexpr FieldRule IfInside(PidGate when, double lo, double hi, LogType severity, MessageFormat message) {
    return {when, FAILS_INSIDE, lo, hi, 0, severity, message};
}
constexpr FieldRule IfBits(PidGate when, uint32_t bits, LogType severity, MessageFormat message) {
    return {when, FAILS_NONZERO, 0, 0, bits, severity, message};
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
    FieldRule Rules[MAX_FIELD_RULES] = {};
    MessageFormat NotAvailable{};     // VALUE_TIME: the line of $FFFFFFFF (none: shown as a time)
    NameList Names{nullptr, 0, nullptr};  // VALUE_NAME, VALUE_HEX_NAME, VALUE_INT_NAME
    const BitLines *Bits = nullptr;
    uint8_t Shift = 0, Mask = 0;
    uint8_t ShownAlso = 0, HiddenBy = 0;
    bool FloorScaled = false;

    constexpr PidField WithNames(const NameList &names) const {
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
// it, the value line and up to three rules (tried in order; each logs once).
constexpr PidField Field(uint8_t pid, uint8_t at, FieldCoding coding, double factor, double offset, uint8_t shown,
                         ValueFormat line, FieldRule r1 = {}, FieldRule r2 = {}, FieldRule r3 = {}) {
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
        if (f.Coding == U32 && f.Factor > 1 && f.Line.Kind != VALUE_REAL) return false;
        const bool named = f.Line.Kind == VALUE_NAME || f.Line.Kind == VALUE_HEX_NAME || f.Line.Kind == VALUE_INT_NAME;
        if (named != (f.Names.Count > 0)) return false;
    }
    return true;
}

// One handler call: the ECU, its answer and the context of the rules.
struct PidCall {
    int Ecu;
    uint32_t EcuId;
    const uint8_t *Data;       // PID byte first
    size_t Size;
    unsigned Conditions;       // PidConditions of the call
    const PidTables *Tables;
    const PidLayout *Layout;

    uint8_t Byte(int at) const { return at >= 0 && static_cast<size_t>(at) < Size ? Data[at] : 0; }
    uint8_t SupportByte() const { return Layout->Header.Text ? Byte(pid_bytes::A) : 0; }
    bool Holds(PidGate when) const { return GateHolds(when, Conditions); }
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
inline constexpr const char *kGearNameTexts[] = {"NEUTRAL", "GEAR 1",  "GEAR 2",  "GEAR 3",  "GEAR 4",  "GEAR 5",
                                                 "GEAR 6",  "GEAR 7",  "GEAR 8",  "GEAR 9",  "GEAR 10", "GEAR 11",
                                                 "GEAR 12", "GEAR 13", "GEAR 14", "GEAR 15"};
inline constexpr NameList kGearNames = {kGearNameTexts, 16, "RESERVED"};
