// sim_api.h - the simulated device's fourteen J2534 entry points, for binding in-process
//
// The same signatures as the entry-point typedefs of passthru/j2534.h (32-bit
// longs), in kavel's binding order, so that a test can put them straight into
// kavel's PassThruApi table. The shared libraries export them under the plain
// J2534 names (export32.cc, export64.cc). All of them are thread-safe; none
// holds the simulator's lock while it waits for the bus.
#pragma once

#include "passthru/j2534.h"

int32_t J2534_API SimPassThruConnect(uint32_t DeviceID, uint32_t ProtocolID, uint32_t Flags, uint32_t BaudRate,
                                     uint32_t *pChannelID);
int32_t J2534_API SimPassThruDisconnect(uint32_t ChannelID);
int32_t J2534_API SimPassThruReadMsgs(uint32_t ChannelID, PASSTHRU_MSG *pMsg, uint32_t *pNumMsgs, uint32_t Timeout);
int32_t J2534_API SimPassThruWriteMsgs(uint32_t ChannelID, PASSTHRU_MSG *pMsg, uint32_t *pNumMsgs, uint32_t Timeout);
int32_t J2534_API SimPassThruStartPeriodicMsg(uint32_t ChannelID, PASSTHRU_MSG *pMsg, uint32_t *pMsgID,
                                              uint32_t TimeInterval);
int32_t J2534_API SimPassThruStopPeriodicMsg(uint32_t ChannelID, uint32_t MsgID);
int32_t J2534_API SimPassThruStartMsgFilter(uint32_t ChannelID, uint32_t FilterType, PASSTHRU_MSG *pMaskMsg,
                                            PASSTHRU_MSG *pPatternMsg, PASSTHRU_MSG *pFlowControlMsg,
                                            uint32_t *pFilterID);
int32_t J2534_API SimPassThruStopMsgFilter(uint32_t ChannelID, uint32_t FilterID);
int32_t J2534_API SimPassThruSetProgrammingVoltage(uint32_t DeviceID, uint32_t PinNumber, uint32_t Voltage);
int32_t J2534_API SimPassThruReadVersion(uint32_t DeviceID, char *pFirmwareVersion, char *pDllVersion,
                                         char *pApiVersion);
int32_t J2534_API SimPassThruGetLastError(char *pErrorDescription);
int32_t J2534_API SimPassThruIoctl(uint32_t ChannelID, uint32_t IoctlID, void *pInput, void *pOutput);
int32_t J2534_API SimPassThruOpen(void *pName, uint32_t *pDeviceID);
int32_t J2534_API SimPassThruClose(uint32_t DeviceID);
