// pid_fields.cc - show and judge a PID from its table rows: support byte, fields, rules
#include "verify/sid01/pid_fields.h"

#include <cmath>
#include <cstring>

#include "obd/store.h"

namespace {

// A line of a table with the ECU in front when it names one.
template <typename... Values>
void LogLine(LogType type, const ValueFormat &line, uint32_t ecuId, Values... values) {
    // The identifier is passed exactly when the text opens with "ECU %X"; passing it otherwise
    // would shift each later argument onto the wrong placeholder.
    if (line.HasEcu)
        Log(type, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, line.Text, ecuId, values...);
    else
        Log(type, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, line.Text, values...);
}

// The field's bytes as read, most significant first; 0 for bytes the answer
// does not have (BeginPid has made sure it has them).
uint32_t ReadBytes(const PidCall &call, const PidField &field) {
    uint32_t raw = 0;
    // Each step moves the earlier bytes up by eight bits, so bytes $12 $34 of a U16 give $1234.
    // The sign of an S16 is not applied here but in FieldValue.
    for (int i = 0; i < FieldBytes(field.Coding); i++) raw = raw << 8 | call.Byte(field.At + i);
    return raw;
}

// The shift comes first, so Mask is written for the shifted value: byte $A7 with Shift 4 and Mask
// $0F gives $0A.
uint32_t Masked(const PidField &field, uint32_t bytes) {
    const uint32_t shifted = bytes >> field.Shift;
    return field.Mask ? shifted & field.Mask : shifted;
}

bool RuleFails(const FieldRule &rule, double value, uint32_t bytes) {
    // Bits takes precedence over Test and looks at the bytes before shift, mask and scaling, so
    // its positions count from the field's last byte.
    if (rule.Bits) return (bytes & rule.Bits) != 0;
    const PidRule test = {0, 0, {rule.When}, rule.Test, rule.Low, rule.High, rule.Severity, rule.Message.Text};
    return PidValueFails(test, value);
}

// A rule with its own support gate ignores `shown`, so it can judge a field whose line is not
// displayed. With ASet $03, a byte A of $01 keeps the gate closed, $03 or $07 opens it.
bool GateOpen(const PidCall &call, const FieldRule &rule, bool shown) {
    if (!rule.ASet && !rule.AAny && !rule.AClear) return shown;
    const uint8_t a = call.Byte(pid_bytes::A);
    return (a & rule.ASet) == rule.ASet && (!rule.AAny || (a & rule.AAny)) && !(a & rule.AClear);
}

void LogValue(const PidCall &call, const PidField &field, double value, uint32_t raw) {
    const ValueFormat &line = field.Line;
    switch (line.Kind) {
        case VALUE_INT:
            // Rounding matters because scaling in floating point can land just under a whole
            // number: 2.9999999 prints as 3, where a plain cast would give 2.
            LogLine(LOG_INFORMATION, line, call.EcuId, static_cast<int>(std::lround(value)));
            break;
        case VALUE_UINT:
            // llround keeps the upper half of the 32-bit range intact where long has only 32 bits.
            LogLine(LOG_INFORMATION, line, call.EcuId, static_cast<unsigned>(std::llround(value)));
            break;
        case VALUE_ULONG:
            LogLine(LOG_INFORMATION, line, call.EcuId, static_cast<unsigned long>(std::llround(value)));
            break;
        case VALUE_REAL:
            LogLine(LOG_INFORMATION, line, call.EcuId, value);
            break;
        case VALUE_TIME: {
            // All ones is tested on the raw bytes; without a NotAvailable text the same value is
            // split and shown as a time.
            if (field.NotAvailable.Text && raw == 0xFFFFFFFFu) {
                LogFinding(call, LOG_INFORMATION, field.NotAvailable);
                break;
            }
            // The time line is built from the raw seconds, so Factor and Offset affect only the
            // rules of such a field.
            const PidDuration s = SplitSeconds(raw);
            LogLine(LOG_INFORMATION, line, call.EcuId, static_cast<unsigned>(raw), static_cast<unsigned>(s.Hours),
                    static_cast<unsigned>(s.Minutes), static_cast<unsigned>(s.Seconds));
            break;
        }
        case VALUE_NAME:
            // The name is looked up by the scaled value, not the raw one; values past the list get
            // its Otherwise text.
            LogLine(LOG_INFORMATION, line, call.EcuId, field.Names.Of(static_cast<unsigned>(value)));
            break;
        case VALUE_HEX_NAME:
            LogLine(LOG_INFORMATION, line, call.EcuId, static_cast<unsigned>(value),
                    field.Names.Of(static_cast<unsigned>(value)));
            break;
        case VALUE_INT_NAME:
            LogLine(LOG_INFORMATION, line, call.EcuId, static_cast<int>(value),
                    field.Names.Of(static_cast<unsigned>(value)));
            break;
        case VALUE_CHAR:
            LogLine(LOG_INFORMATION, line, call.EcuId, value != 0 ? '1' : '0');
            break;
    }
}

}  // namespace

bool BeginPid(PidCall *call, const PidTables &tables, uint8_t pid, int ecuIndex, const uint8_t *data, size_t size,
              int logOnly) {
    const PidLayout *layout = nullptr;
    for (size_t i = 0; i < tables.LayoutCount; i++)
        if (tables.Layouts[i].Pid == pid) layout = &tables.Layouts[i];
    // An unknown PID returns before the length check. On false *call stays untouched; on true it
    // keeps pointers to the data and tables, which must outlive it.
    if (!layout || !PidDataFits(ecuIndex, data, size, layout->DataBytes)) return false;
    *call = {ecuIndex, GetEcuId(ecuIndex), data, size, PidConditions(ecuIndex, logOnly), &tables, layout};
    return true;
}

void LogFinding(const PidCall &call, LogType severity, const MessageFormat &message) {
    if (message.HasEcu)
        Log(severity, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, message.Text, call.EcuId);
    else
        Log(severity, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, message.Text);
}

void LogBitLines(int indent, const std::array<const char *, 8> &names, uint8_t value, const char *yes,
                 const char *no) {
    int width = 0;
    // The width is measured over all the names first, so the equals signs line up.
    for (const char *name : names)
        if (name && static_cast<int>(strlen(name)) > width) width = static_cast<int>(strlen(name));
    for (int bit = 0; bit < 8; bit++) {
        const char *name = names[static_cast<size_t>(bit)];
        if (!name) continue;
        // "%*s" with an empty string prints `indent` spaces, and "%-*s" pads the name on the
        // right. The shift binds tighter than &, so value $05 gives `yes` for bits 0 and 2.
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%*s%-*s = %s\n", indent, "", width, name,
            value >> bit & 1 ? yes : no);
    }
}

void ShowSupportLines(const PidCall &call) {
    const PidLayout &l = *call.Layout;
    if (!l.Header.Text) return;
    // HeaderMask trims only the number in the header; the bit lines below use the whole byte.
    LogLine(LOG_INFORMATION, l.Header, call.EcuId, static_cast<unsigned>(call.SupportByte() & l.HeaderMask));
    LogBitLines(l.Indent, l.Support, call.SupportByte());
}

void CheckSupportNone(const PidCall &call) {
    const PidLayout &l = *call.Layout;
    // Bits outside NoneMask do not count as support: with mask $0F, a byte A of $30 still logs the
    // finding.
    if (l.None.Text && (call.SupportByte() & l.NoneMask) == 0) LogFinding(call, l.NoneSeverity, l.None);
}

void CheckSupportReserved(const PidCall &call) {
    const PidLayout &l = *call.Layout;
    // This compares numbers, not bits: with MaxA $0F, $10 is reserved and $0F is not. The default
    // $FF can never be exceeded.
    if (l.Reserved.Text && call.SupportByte() > l.MaxA) LogFinding(call, l.ReservedSeverity, l.Reserved);
}

bool FieldShown(const PidCall &call, const PidField &field) {
    // Without a header SupportByte returns 0, which would hide every field that has a Shown bit.
    if (!call.Layout->Header.Text) return true;
    const uint8_t a = call.SupportByte();
    if (field.Shown && !(a & field.Shown)) return false;
    return (a & field.ShownAlso) == field.ShownAlso && !(a & field.HiddenBy);
}

double FieldValue(const PidCall &call, const PidField &field) {
    const uint32_t raw = Masked(field, ReadBytes(call, field));
    // Going through int16_t restores the sign: $FFFE becomes -2 instead of 65534.
    const double x = field.Coding == S16 ? static_cast<double>(static_cast<int16_t>(raw)) : static_cast<double>(raw);
    // The floor applies before Offset is added, so a fractional offset survives it.
    return field.FloorScaled ? std::floor(x * field.Factor) + field.Offset : x * field.Factor + field.Offset;
}

void ShowField(const PidCall &call, const PidField &field) {
    const bool shown = FieldShown(call, field);
    const uint32_t bytes = ReadBytes(call, field);
    // The value is worked out even for a hidden field, because a rule with its own support gate
    // may still need it.
    const double value = FieldValue(call, field);
    if (shown) {
        LogValue(call, field, value, Masked(field, bytes));
        if (field.Bits) LogBitLines(field.Bits->Indent, field.Bits->Names, static_cast<uint8_t>(Masked(field, bytes)));
    }
    // A null message marks an unused slot. Rules are independent, so one value can log several
    // findings, in table order.
    for (const FieldRule &rule : field.Rules)
        if (rule.Message.Text && GateOpen(call, rule, shown) && call.Holds(rule.When) && RuleFails(rule, value, bytes))
            LogFinding(call, rule.Severity, rule.Message);
}

void ShowFields(const PidCall &call) {
    for (size_t i = 0; i < call.Tables->FieldCount; i++)
        if (call.Tables->Fields[i].Pid == call.Layout->Pid) ShowField(call, call.Tables->Fields[i]);
}

void ShowTablePid(const PidTables &tables, uint8_t pid, int ecuIndex, const uint8_t *data, size_t size, int logOnly) {
    PidCall call{};
    // The later steps dereference call.Layout, which is still null when BeginPid fails.
    if (!BeginPid(&call, tables, pid, ecuIndex, data, size, logOnly)) return;
    ShowSupportLines(call);
    CheckSupportNone(call);
    CheckSupportReserved(call);
    ShowFields(call);
}
