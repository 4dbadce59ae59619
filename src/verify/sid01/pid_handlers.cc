// pid_handlers.cc - the PID handler lookup and the context the handlers share
#include "verify/sid01/pid_handlers.h"

#include <initializer_list>

#include "log/user_input.h"

// Supplies what the PID handlers share: a lookup across three tables, the context their rules
// depend on, and the checks that log failures. A handler can first confirm its answer is long
// enough with PidDataFits, then pass the flags from PidConditions and a decoded value to
// CheckPidRules, which logs the rules that apply and fail. The scaling bytes and the drive-cycle
// flag are globals only read here, so they must be set before handlers run.
uint8_t gPid4FScaling[MAX_ECU_SLOTS][4];
uint8_t gPid50Scaling[MAX_ECU_SLOTS][4];
int gAfterDriveCycle = 0;

PidHandler FindPidHandler(uint8_t pid) {
    for (const PidHandlerTable *table : {&kPidHandlers02To3F, &kPidHandlers42To7F, &kPidHandlers81ToDC}) {
        for (size_t i = 0; i < table->Count; i++)
            if (table->Rows[i].Pid == pid) return table->Rows[i].Handler;
    }
    return nullptr;
}

uint8_t PidScaling(int ecuIndex, uint8_t pid, int byte) {
    if (ecuIndex < 0 || ecuIndex >= MAX_ECU_SLOTS || byte < 0 || byte > 3) return 0;
    if (pid != 0x4F && pid != 0x50) return 0;
    if (!IsIdSupported(ecuIndex, ID_PID, pid)) return 0;
    return pid == 0x4F ? gPid4FScaling[ecuIndex][byte] : gPid50Scaling[ecuIndex][byte];
}

bool EcuConfirmedClear(int ecuIndex) {
    if (!gstResponse || ecuIndex < 0 || ecuIndex >= gEcuSlots) return false;
    const EcuResponse &r = gstResponse[ecuIndex];
    // The size test must come first: it keeps an empty answer's byte 0 from being read.
    return r.Sid04Size > 0 && r.Sid04Data[0] == 0x44;
}

unsigned PidConditions(int ecuIndex, int logOnly) {
    unsigned c = PID_ALWAYS;
    if (logOnly) c |= PID_LOG;
    // Only the value 1 counts as running; any other value leaves the flag clear, which gates read
    // as engine off.
    if (gEngineRunning == 1) c |= PID_RUN;
    if (gAfterDriveCycle) c |= PID_DRV;
    if (gUserInput.Hybrid) c |= PID_HYB;
    if (gUserInput.CompressionIgnition) c |= PID_CI;
    if (EcuConfirmedClear(ecuIndex)) c |= PID_CLR;
    return c;
}

// Bounds belong to different sides by test: with Low 10 and High 20, a value of 20 passes
// FAILS_OUTSIDE and FAILS_ABOVE but fails FAILS_INSIDE and FAILS_UP_TO.
bool PidValueFails(const PidRule &rule, double value) {
    switch (rule.Test) {
    case FAILS_NONZERO: return value != 0;
    case FAILS_ZERO: return value == 0;
    case FAILS_OUTSIDE: return value < rule.Low || value > rule.High;
    case FAILS_INSIDE: return value >= rule.Low && value <= rule.High;
    case FAILS_ABOVE: return value > rule.High;
    case FAILS_FROM: return value >= rule.Low;
    case FAILS_UP_TO: return value <= rule.High;
    case FAILS_ZERO_OR_ABOVE: return value == 0 || value > rule.High;
    }
    return false;
}

void CheckPidRules(const PidRule *rules, size_t count, uint8_t pid, uint8_t byte, int ecuIndex, unsigned conditions,
                   double value) {
    for (size_t i = 0; i < count; i++) {
        const PidRule &rule = rules[i];
        // The scan goes on after a match, so several rules for the same byte can each log a line.
        if (rule.Pid != pid || rule.Byte != byte) continue;
        bool applies = false;
        // Gates are alternatives, and an unused {0, 0} never holds, so a rule with no filled gate
        // never applies.
        for (const PidGate &gate : rule.When) applies = applies || GateHolds(gate, conditions);
        if (applies && PidValueFails(rule, value))
            Log(rule.Severity, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, rule.Message, GetEcuId(ecuIndex));
    }
}

bool PidDataFits(int ecuIndex, const uint8_t *data, size_t size, size_t dataBytes) {
    // The comparison is strict because size includes the PID byte: two data bytes need size 3 or
    // more. Extra bytes are accepted.
    if (size > dataBytes) return true;
    // An empty answer is logged as PID $00 with 0 bytes, which avoids reading data[0] and wrapping
    // size - 1.
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
        "ECU %X  SID $01 PID $%02X  has %d data bytes (should be %d)\n", GetEcuId(ecuIndex),
        size > 0 ? data[0] : 0u, size > 0 ? static_cast<int>(size - 1) : 0, static_cast<int>(dataBytes));
    return false;
}

unsigned O2SensorNumber(int ecuIndex, uint8_t pid) {
    // By the place of the PID in its group of eight (four for the catalysts).
    static constexpr uint8_t kTwoBanksOfFour[8] = {0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x23, 0x24};
    static constexpr uint8_t kFourBanksOfTwo[8] = {0x11, 0x12, 0x21, 0x22, 0x31, 0x32, 0x41, 0x42};
    static constexpr uint8_t kCatalysts[4] = {0x11, 0x21, 0x12, 0x22};
    if (pid >= 0x3C && pid <= 0x3F) return kCatalysts[pid - 0x3C];
    for (int first : {0x14, 0x24, 0x34}) {
        if (pid < first || pid > first + 7) continue;
        const bool pid13 = IsIdSupported(ecuIndex, ID_PID, 0x13) != 0;
        // PID $26 is at offset 2, giving 0x13 when PID $13 is announced and 0x21 otherwise.
        return (pid13 ? kTwoBanksOfFour : kFourBanksOfTwo)[pid - first];
    }
    return 0;
}
