// pid_handlers.cc - the PID handler lookup and the context the handlers share
#include "verify/sid01/pid_handlers.h"

#include <initializer_list>

#include "app/user_input.h"
#include "log/log.h"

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
    return r.Sid04Size > 0 && r.Sid04Data[0] == 0x44;
}

uint16_t PidConditions(int ecuIndex, int logOnly) {
    uint16_t holding = 0;
    if (!logOnly) holding |= PID_NOT_LOG;
    holding |= gEngineRunning == 1 ? PID_RUN : PID_OFF;
    holding |= gUserInput.Hybrid ? PID_HYB : PID_NOT_HYB;
    holding |= gUserInput.CompressionIgnition ? PID_CI : PID_SI;
    holding |= gAfterDriveCycle ? PID_DRV : PID_NOT_DRV;
    if (EcuConfirmedClear(ecuIndex)) holding |= PID_CLR;
    return holding;
}

SecondsSplit SplitSeconds(uint32_t seconds) { return {seconds / 3600, seconds % 3600 / 60, seconds % 60}; }

bool PidDataComplete(int ecuIndex, uint8_t pid, const uint8_t *data, size_t size, size_t dataBytes) {
    const size_t sent = size > 0 && data ? size - 1 : 0;
    if (sent >= dataBytes) return true;
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  SID $01 PID $%02X  has %d data bytes (should be %d)\n",
        GetEcuId(ecuIndex), pid, static_cast<int>(sent), static_cast<int>(dataBytes));
    return false;
}
