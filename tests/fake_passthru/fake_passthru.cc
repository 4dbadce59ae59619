// fake_passthru.cc - a small pass-thru library for the tests of library loading and binding
//
// Built three times: with 32-bit longs (the default), with the native 64-bit
// `unsigned long` (a device with "LONG_SIZE": 8), and without
// PassThruSetProgrammingVoltage. Every answer is a fixed function of its
// arguments, so that a test can check that each value crossed the library
// boundary intact. Written messages come back as loopback echoes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "passthru/j2534.h"

#ifndef FAKE_LONG
#define FAKE_LONG uint32_t
#endif

using ULong = FAKE_LONG;
using Msg = PassThruMsgT<ULong>;
using Config = SConfigT<ULong>;
using ConfigList = SConfigListT<ULong>;
using ByteArray = SByteArrayT<ULong>;
using Status = std::conditional_t<sizeof(ULong) == 8, long, int32_t>;

// Entry points are exported under their plain names with the interface's
// calling convention (__stdcall on Windows, where the link drops the @N that
// the compiler appends to such names).
#if defined(_WIN32)
#define EXPORT extern "C" __declspec(dllexport)
#else
#define EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
std::deque<Msg> gEchoes;  // messages written, waiting to be read back
}  // namespace

EXPORT Status J2534_API PassThruOpen(void *name, ULong *device) {
    if (const char *e = getenv("FAKE_PASSTHRU_OPEN_ERROR")) return static_cast<Status>(atol(e));
    if (!device) return ERR_NULL_PARAMETER;
    *device = name ? 0x2222 : 0x1234;
    return STATUS_NOERROR;
}

EXPORT Status J2534_API PassThruClose(ULong) { return STATUS_NOERROR; }

EXPORT Status J2534_API PassThruConnect(ULong device, ULong protocol, ULong flags, ULong baud, ULong *channel) {
    if (!channel) return ERR_NULL_PARAMETER;
    *channel = device + protocol + flags + baud;
    return STATUS_NOERROR;
}

EXPORT Status J2534_API PassThruDisconnect(ULong) { return STATUS_NOERROR; }

EXPORT Status J2534_API PassThruReadMsgs(ULong, Msg *msgs, ULong *count, ULong) {
    ULong n = 0;
    while (n < *count && !gEchoes.empty()) {
        msgs[n] = gEchoes.front();
        msgs[n].RxStatus |= TX_MSG_TYPE;
        msgs[n].Timestamp = 0xFEDCBA98u;
        gEchoes.pop_front();
        n++;
    }
    *count = n;
    return n ? STATUS_NOERROR : ERR_BUFFER_EMPTY;
}

EXPORT Status J2534_API PassThruWriteMsgs(ULong, Msg *msgs, ULong *count, ULong) {
    for (ULong i = 0; i < *count; i++) gEchoes.push_back(msgs[i]);
    return STATUS_NOERROR;
}

EXPORT Status J2534_API PassThruStartPeriodicMsg(ULong, Msg *msg, ULong *id, ULong interval) {
    *id = msg->DataSize * 10000 + interval;
    return STATUS_NOERROR;
}

EXPORT Status J2534_API PassThruStopPeriodicMsg(ULong, ULong) { return STATUS_NOERROR; }

EXPORT Status J2534_API PassThruStartMsgFilter(ULong, ULong type, Msg *mask, Msg *pattern, Msg *flow, ULong *id) {
    *id = type * 1000 + mask->DataSize * 100 + pattern->DataSize * 10 + (flow ? flow->DataSize : 0);
    return STATUS_NOERROR;
}

EXPORT Status J2534_API PassThruStopMsgFilter(ULong, ULong) { return STATUS_NOERROR; }

#ifndef FAKE_WITHOUT_PROGRAMMING_VOLTAGE
EXPORT Status J2534_API PassThruSetProgrammingVoltage(ULong, ULong, ULong) { return STATUS_NOERROR; }
#endif

EXPORT Status J2534_API PassThruReadVersion(ULong, char *firmware, char *dll, char *api) {
    snprintf(firmware, 80, "fake firmware %u", static_cast<unsigned>(sizeof(ULong)));
    snprintf(dll, 80, "fake dll");
    snprintf(api, 80, "04.04");
    return STATUS_NOERROR;
}

EXPORT Status J2534_API PassThruGetLastError(char *text) {
    snprintf(text, 80, "fake last error");
    return STATUS_NOERROR;
}

EXPORT Status J2534_API PassThruIoctl(ULong, ULong ioctl, void *input, void *output) {
    switch (ioctl) {
    case READ_VBATT:
        *static_cast<ULong *>(output) = 12345;
        return STATUS_NOERROR;
    case GET_CONFIG: {
        ConfigList *list = static_cast<ConfigList *>(input);
        for (ULong i = 0; i < list->NumOfParams; i++) list->ConfigPtr[i].Value = list->ConfigPtr[i].Parameter * 2;
        return STATUS_NOERROR;
    }
    case SET_CONFIG: {
        ConfigList *list = static_cast<ConfigList *>(input);
        for (ULong i = 0; i < list->NumOfParams; i++)
            if (list->ConfigPtr[i].Value == 0xBAD) return ERR_INVALID_IOCTL_VALUE;
        return STATUS_NOERROR;
    }
    case FIVE_BAUD_INIT: {
        ByteArray *in = static_cast<ByteArray *>(input), *out = static_cast<ByteArray *>(output);
        if (in->NumOfBytes != 1 || in->BytePtr[0] != 0x33) return ERR_INVALID_MSG;
        out->NumOfBytes = 2;
        out->BytePtr[0] = 0x94;
        out->BytePtr[1] = 0x94;
        return STATUS_NOERROR;
    }
    case FAST_INIT: {
        const Msg *in = static_cast<const Msg *>(input);
        Msg *out = static_cast<Msg *>(output);
        static const unsigned char kAnswer[] = {0x83, 0xF1, 0x10, 0xC1, 0xE9, 0x8F, 0xBD};
        out->ProtocolID = in->ProtocolID;
        out->DataSize = sizeof kAnswer;
        out->ExtraDataIndex = sizeof kAnswer - 1;
        memcpy(out->Data, kAnswer, sizeof kAnswer);
        return STATUS_NOERROR;
    }
    default:
        return STATUS_NOERROR;
    }
}
