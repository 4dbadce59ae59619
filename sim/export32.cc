// export32.cc - libkavel-sim.so: the fourteen J2534 entry points with 32-bit longs
//
// The default convention of Linux pass-thru libraries: every `unsigned long`
// of the interface is a 32-bit integer, so the records are kavel's own and the
// calls go straight to the simulator.
#include "sim/library.h"
#include "sim/sim_api.h"

SIM_EXPORT int32_t J2534_API PassThruOpen(void *pName, uint32_t *pDeviceID) {
    SimLibraryEnter();
    int32_t status = SimPassThruOpen(pName, pDeviceID);
    SimLibraryChanged();
    return status;
}

SIM_EXPORT int32_t J2534_API PassThruClose(uint32_t DeviceID) {
    SimLibraryEnter();
    int32_t status = SimPassThruClose(DeviceID);
    SimLibraryChanged();
    return status;
}

SIM_EXPORT int32_t J2534_API PassThruConnect(uint32_t DeviceID, uint32_t ProtocolID, uint32_t Flags,
                                             uint32_t BaudRate, uint32_t *pChannelID) {
    SimLibraryEnter();
    int32_t status = SimPassThruConnect(DeviceID, ProtocolID, Flags, BaudRate, pChannelID);
    SimLibraryChanged();
    return status;
}

SIM_EXPORT int32_t J2534_API PassThruDisconnect(uint32_t ChannelID) {
    SimLibraryEnter();
    int32_t status = SimPassThruDisconnect(ChannelID);
    SimLibraryChanged();
    return status;
}

SIM_EXPORT int32_t J2534_API PassThruReadMsgs(uint32_t ChannelID, PASSTHRU_MSG *pMsg, uint32_t *pNumMsgs,
                                              uint32_t Timeout) {
    SimLibraryEnter();
    return SimPassThruReadMsgs(ChannelID, pMsg, pNumMsgs, Timeout);
}

SIM_EXPORT int32_t J2534_API PassThruWriteMsgs(uint32_t ChannelID, PASSTHRU_MSG *pMsg, uint32_t *pNumMsgs,
                                               uint32_t Timeout) {
    SimLibraryEnter();
    return SimPassThruWriteMsgs(ChannelID, pMsg, pNumMsgs, Timeout);
}

SIM_EXPORT int32_t J2534_API PassThruStartPeriodicMsg(uint32_t ChannelID, PASSTHRU_MSG *pMsg,
                                                      uint32_t *pMsgID, uint32_t TimeInterval) {
    SimLibraryEnter();
    return SimPassThruStartPeriodicMsg(ChannelID, pMsg, pMsgID, TimeInterval);
}

SIM_EXPORT int32_t J2534_API PassThruStopPeriodicMsg(uint32_t ChannelID, uint32_t MsgID) {
    SimLibraryEnter();
    return SimPassThruStopPeriodicMsg(ChannelID, MsgID);
}

SIM_EXPORT int32_t J2534_API PassThruStartMsgFilter(uint32_t ChannelID, uint32_t FilterType,
                                                    PASSTHRU_MSG *pMaskMsg, PASSTHRU_MSG *pPatternMsg,
                                                    PASSTHRU_MSG *pFlowControlMsg, uint32_t *pFilterID) {
    SimLibraryEnter();
    return SimPassThruStartMsgFilter(ChannelID, FilterType, pMaskMsg, pPatternMsg, pFlowControlMsg,
                                     pFilterID);
}

SIM_EXPORT int32_t J2534_API PassThruStopMsgFilter(uint32_t ChannelID, uint32_t FilterID) {
    SimLibraryEnter();
    return SimPassThruStopMsgFilter(ChannelID, FilterID);
}

SIM_EXPORT int32_t J2534_API PassThruSetProgrammingVoltage(uint32_t DeviceID, uint32_t PinNumber,
                                                           uint32_t Voltage) {
    SimLibraryEnter();
    return SimPassThruSetProgrammingVoltage(DeviceID, PinNumber, Voltage);
}

SIM_EXPORT int32_t J2534_API PassThruReadVersion(uint32_t DeviceID, char *pFirmwareVersion,
                                                 char *pDllVersion, char *pApiVersion) {
    SimLibraryEnter();
    return SimPassThruReadVersion(DeviceID, pFirmwareVersion, pDllVersion, pApiVersion);
}

SIM_EXPORT int32_t J2534_API PassThruGetLastError(char *pErrorDescription) {
    SimLibraryEnter();
    return SimPassThruGetLastError(pErrorDescription);
}

SIM_EXPORT int32_t J2534_API PassThruIoctl(uint32_t ChannelID, uint32_t IoctlID, void *pInput,
                                           void *pOutput) {
    SimLibraryEnter();
    return SimPassThruIoctl(ChannelID, IoctlID, pInput, pOutput);
}
