// pid_handlers.cc - the PID handler lookup and the context the handlers share
#include "verify/sid01/pid_handlers.h"

#include <initializer_list>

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
