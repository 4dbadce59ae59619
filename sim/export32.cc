// export32.cc - libkavel-sim.so, kavel-sim.dll: the fourteen J2534 entry points with 32-bit longs
//
// The default convention of Linux pass-thru libraries, and Windows' own:
// every `unsigned long` of the interface is a 32-bit integer, so the records are kavel's own and the
// calls go straight to the simulator.
#include "sim/library.h"
#include "sim/sim_api.h"

// Passes each J2534 call, with its arguments unchanged, to the simulator function of the same name
// with a Sim prefix, and returns the status that comes back. Nothing is checked or converted on
// the way, so a null pointer or an unknown id reaches the simulator just as the caller gave it.
// Opening and closing a device and connecting and disconnecting a channel go through
// SimLibraryChangingCall, the other calls through SimLibraryCall.
SIM_EXPORT int32_t J2534_API PassThruOpen(void *pName, uint32_t *pDeviceID) {
    return SimLibraryChangingCall(SimPassThruOpen, pName, pDeviceID);
}

SIM_EXPORT int32_t J2534_API PassThruClose(uint32_t DeviceID) {
    return SimLibraryChangingCall(SimPassThruClose, DeviceID);
}

// The new channel id is written through the caller's own pointer, with no copy in between.
SIM_EXPORT int32_t J2534_API PassThruConnect(uint32_t DeviceID, uint32_t ProtocolID, uint32_t Flags, uint32_t BaudRate,
                                             uint32_t *pChannelID) {
    return SimLibraryChangingCall(SimPassThruConnect, DeviceID, ProtocolID, Flags, BaudRate, pChannelID);
}

SIM_EXPORT int32_t J2534_API PassThruDisconnect(uint32_t ChannelID) {
    return SimLibraryChangingCall(SimPassThruDisconnect, ChannelID);
}

// The count behind pNumMsgs works both ways: room in pMsg on entry, messages delivered on return.
// The array must really hold that many records, since no limit is applied here.
SIM_EXPORT int32_t J2534_API PassThruReadMsgs(uint32_t ChannelID, PASSTHRU_MSG *pMsg, uint32_t *pNumMsgs,
                                              uint32_t Timeout) {
    return SimLibraryCall(SimPassThruReadMsgs, ChannelID, pMsg, pNumMsgs, Timeout);
}

// Here the count gives the messages to send on entry and those taken on return.
SIM_EXPORT int32_t J2534_API PassThruWriteMsgs(uint32_t ChannelID, PASSTHRU_MSG *pMsg, uint32_t *pNumMsgs,
                                               uint32_t Timeout) {
    return SimLibraryCall(SimPassThruWriteMsgs, ChannelID, pMsg, pNumMsgs, Timeout);
}

SIM_EXPORT int32_t J2534_API PassThruStartPeriodicMsg(uint32_t ChannelID, PASSTHRU_MSG *pMsg, uint32_t *pMsgID,
                                                      uint32_t TimeInterval) {
    return SimLibraryCall(SimPassThruStartPeriodicMsg, ChannelID, pMsg, pMsgID, TimeInterval);
}

SIM_EXPORT int32_t J2534_API PassThruStopPeriodicMsg(uint32_t ChannelID, uint32_t MsgID) {
    return SimLibraryCall(SimPassThruStopPeriodicMsg, ChannelID, MsgID);
}

// The three message pointers are handed on as they are, null included, so whether a filter type
// needs a flow control message is decided by the simulator.
SIM_EXPORT int32_t J2534_API PassThruStartMsgFilter(uint32_t ChannelID, uint32_t FilterType, PASSTHRU_MSG *pMaskMsg,
                                                    PASSTHRU_MSG *pPatternMsg, PASSTHRU_MSG *pFlowControlMsg,
                                                    uint32_t *pFilterID) {
    return SimLibraryCall(SimPassThruStartMsgFilter, ChannelID, FilterType, pMaskMsg, pPatternMsg, pFlowControlMsg,
                          pFilterID);
}

SIM_EXPORT int32_t J2534_API PassThruStopMsgFilter(uint32_t ChannelID, uint32_t FilterID) {
    return SimLibraryCall(SimPassThruStopMsgFilter, ChannelID, FilterID);
}

SIM_EXPORT int32_t J2534_API PassThruSetProgrammingVoltage(uint32_t DeviceID, uint32_t PinNumber, uint32_t Voltage) {
    return SimLibraryCall(SimPassThruSetProgrammingVoltage, DeviceID, PinNumber, Voltage);
}

SIM_EXPORT int32_t J2534_API PassThruReadVersion(uint32_t DeviceID, char *pFirmwareVersion, char *pDllVersion,
                                                 char *pApiVersion) {
    return SimLibraryCall(SimPassThruReadVersion, DeviceID, pFirmwareVersion, pDllVersion, pApiVersion);
}

// No length comes with the buffer, so the caller must provide enough room for the description.
SIM_EXPORT int32_t J2534_API PassThruGetLastError(char *pErrorDescription) {
    return SimLibraryCall(SimPassThruGetLastError, pErrorDescription);
}

// What pInput and pOutput point at depends on IoctlID. With 32-bit longs those records already
// have the simulator's layout, so no sorting by ioctl is needed as in the 64-bit library.
SIM_EXPORT int32_t J2534_API PassThruIoctl(uint32_t ChannelID, uint32_t IoctlID, void *pInput, void *pOutput) {
    return SimLibraryCall(SimPassThruIoctl, ChannelID, IoctlID, pInput, pOutput);
}
