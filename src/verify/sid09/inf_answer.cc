// inf_answer.cc - reading a stored service $09 answer, and the INF checkers' lines
#include "verify/sid09/inf_answer.h"

#include <cstdarg>
#include <cstdio>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/protocol.h"

namespace {

// The format index 0 tells the compiler that the arguments come as a va_list, so only the format
// string itself is checked here.
void LogLine(LogType type, const char *format, va_list ap) __attribute__((format(printf, 2, 0)));
void LogLine(LogType type, const char *format, va_list ap) {
    char text[LOG_MESSAGE_MAX + 1];
    vsnprintf(text, sizeof text, format, ap);
    // The finished text goes through "%s" so that a percent sign in it is not taken as a
    // conversion again; text beyond LOG_MESSAGE_MAX was already cut by vsnprintf.
    Log(type, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", text);
}

}  // namespace

int InfMessageCount(int ecu) {
    const int size = InfStoredSize(ecu);
    if (size == 0) return 0;
    // Offset where the last message starts, whole or not: size 12 gives 11 / 6 * 6 = 6, so the
    // number is read from byte 7. With size 13 the last message has only its INF byte, and the
    // result is 0.
    const int last = (size - 1) / INF_MESSAGE_SIZE * INF_MESSAGE_SIZE;
    return last + 1 < size ? gstResponse[ecu].Sid09Data[static_cast<size_t>(last + 1)] : 0;
}

uint32_t InfValue(const uint8_t *p, int bytes) {
    uint32_t v = 0;
    // Bytes 0x01 0x02 give 0x0102 = 258; a fifth byte would push the first out of the 32 bits.
    for (int i = 0; i < bytes; i++) v = v << 8 | p[i];
    return v;
}

bool InTest(int section, int subsection) { return gTestSection == section && gTestSubsection == subsection; }

void InfFailure(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    LogLine(LOG_FAILURE, format, ap);
    va_end(ap);
}

void InfWarning(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    LogLine(LOG_WARNING, format, ap);
    va_end(ap);
}

void InfInformation(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    LogLine(LOG_INFORMATION, format, ap);
    va_end(ap);
}

void InfFailureFrom(int year, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    LogLine(gUserInput.ModelYear >= year ? LOG_FAILURE : LOG_WARNING, format, ap);
    va_end(ap);
}

// *failed is only ever set, never cleared, so the caller must start it at false.
InfForm CheckInfForm(int ecu, uint8_t inf, int dataSize, bool *failed) {
    const uint32_t ecuId = GetEcuId(ecu);
    if (InfStoredSize(ecu) == 0) {
        InfFailure("ECU %X  No INF $%02X data\n", ecuId, inf);
        return INF_FORM_FAILED;
    }
    // This must precede the size and NODI checks, because elsewhere byte 1 is a message number.
    if (!IsIso15765()) return INF_FORM_NOT_CAN;
    if (InfDataSize(ecu) != dataSize) {
        InfFailure("ECU %X  INF $%02X Data Size = %d (Must be %d bytes!)\n", ecuId, inf, InfDataSize(ecu), dataSize);
        return INF_FORM_FAILED;
    }
    if (InfNodi(ecu) != 1) {
        InfFailure("ECU %X  INF $%02X NODI = %d (Must be 1)\n", ecuId, inf, InfNodi(ecu));
        *failed = true;
    }
    return INF_FORM_READ;
}

// *inf is written even when the result is false, and the failure line names that stored INF, not
// the wanted ones.
bool StoredInfOneOf(int ecu, std::initializer_list<uint8_t> infs, uint8_t *inf) {
    *inf = InfStoredInf(ecu);
    for (uint8_t i : infs)
        if (i == *inf) return true;
    InfFailure("ECU %X  No INF $%02X data\n", GetEcuId(ecu), *inf);
    return false;
}
