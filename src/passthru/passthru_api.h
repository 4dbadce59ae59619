// passthru_api.h - the bound J2534 entry points, the one table through which kavel talks to the device
#pragma once

#include "passthru/j2534.h"

// The fourteen entry points in their binding order. Every call to the device
// goes through gPassThruApi; the pointers take kavel's 32-bit records whatever
// the library's own width (the binding adapts a library with 64-bit longs).
struct PassThruApi {
    PTCONNECT PassThruConnect;
    PTDISCONNECT PassThruDisconnect;
    PTREADMSGS PassThruReadMsgs;
    PTWRITEMSGS PassThruWriteMsgs;
    PTSTARTPERIODICMSG PassThruStartPeriodicMsg;
    PTSTOPPERIODICMSG PassThruStopPeriodicMsg;
    PTSTARTMSGFILTER PassThruStartMsgFilter;
    PTSTOPMSGFILTER PassThruStopMsgFilter;
    PTSETPROGRAMMINGVOLTAGE PassThruSetProgrammingVoltage;
    PTREADVERSION PassThruReadVersion;
    PTGETLASTERROR PassThruGetLastError;
    PTIOCTL PassThruIoctl;
    PTOPEN PassThruOpen;
    PTCLOSE PassThruClose;
};

extern PassThruApi gPassThruApi;  // bound entry points; written by LoadPassThruLibrary (or a test)
