// binding.cc - load the vendor's pass-thru library and bind its fourteen entry points
//
// A library whose `unsigned long` is 32 bits wide (Windows, and most Linux
// drivers) is called directly. One built with the native 64-bit `unsigned
// long` of an LP64 system is reached through the adapters below, which copy
// every argument and record into the library's width and back, so that the
// rest of kavel sees one message type.
#include "passthru/binding.h"

#include <cstring>
#include <memory>
#include <vector>

#include "log/log.h"
#include "platform/dynlib.h"

PassThruApi gPassThruApi{};
uint32_t gDeviceID = 0;
DynLib *gPassThruLibrary = nullptr;

namespace {

// The entry points in binding order: the order of the slots of PassThruApi.
constexpr const char *kEntryPointNames[] = {
    "PassThruConnect",     "PassThruDisconnect",      "PassThruReadMsgs",
    "PassThruWriteMsgs",   "PassThruStartPeriodicMsg", "PassThruStopPeriodicMsg",
    "PassThruStartMsgFilter", "PassThruStopMsgFilter", "PassThruSetProgrammingVoltage",
    "PassThruReadVersion", "PassThruGetLastError",    "PassThruIoctl",
    "PassThruOpen",        "PassThruClose",
};
constexpr int kEntryPointCount = sizeof kEntryPointNames / sizeof kEntryPointNames[0];
static_assert(kEntryPointCount * sizeof(void *) == sizeof(PassThruApi), "one name per table slot");

// Fills a table of kEntryPointCount function pointers (PassThruApi or the
// library's own WideApi, both laid out in binding order) from the looked-up
// symbols. memcpy is the one place where an object pointer becomes a function
// pointer.
void FillTable(void *table, void *const symbols[]) {
    for (int i = 0; i < kEntryPointCount; i++)
        memcpy(static_cast<char *>(table) + i * sizeof(void *), &symbols[i], sizeof(void *));
}

// ---- Adapters for libraries with 64-bit unsigned long -----------------------

using WideLong = unsigned long;  // the library's width (64 bits on LP64 systems)
using WideMsg = PassThruMsgT<WideLong>;
using WideConfig = SConfigT<WideLong>;
using WideConfigList = SConfigListT<WideLong>;
using WideByteArray = SByteArrayT<WideLong>;

// The library's own entry points, in its width.
struct WideApi {
    long (*Connect)(WideLong, WideLong, WideLong, WideLong, WideLong *);
    long (*Disconnect)(WideLong);
    long (*ReadMsgs)(WideLong, WideMsg *, WideLong *, WideLong);
    long (*WriteMsgs)(WideLong, WideMsg *, WideLong *, WideLong);
    long (*StartPeriodicMsg)(WideLong, WideMsg *, WideLong *, WideLong);
    long (*StopPeriodicMsg)(WideLong, WideLong);
    long (*StartMsgFilter)(WideLong, WideLong, WideMsg *, WideMsg *, WideMsg *, WideLong *);
    long (*StopMsgFilter)(WideLong, WideLong);
    long (*SetProgrammingVoltage)(WideLong, WideLong, WideLong);
    long (*ReadVersion)(WideLong, char *, char *, char *);
    long (*GetLastError)(char *);
    long (*Ioctl)(WideLong, WideLong, void *, void *);
    long (*Open)(void *, WideLong *);
    long (*Close)(WideLong);
};
WideApi gWide{};  // bound when the device's longs are 8 bytes wide

int32_t Status(long r) { return static_cast<int32_t>(r); }

void ToWide(const PASSTHRU_MSG &m, WideMsg &w) {
    w.ProtocolID = m.ProtocolID;
    w.RxStatus = m.RxStatus;
    w.TxFlags = m.TxFlags;
    w.Timestamp = m.Timestamp;
    w.DataSize = m.DataSize;
    w.ExtraDataIndex = m.ExtraDataIndex;
    memcpy(w.Data, m.Data, sizeof w.Data);
}

void FromWide(const WideMsg &w, PASSTHRU_MSG &m) {
    m.ProtocolID = static_cast<uint32_t>(w.ProtocolID);
    m.RxStatus = static_cast<uint32_t>(w.RxStatus);
    m.TxFlags = static_cast<uint32_t>(w.TxFlags);
    m.Timestamp = static_cast<uint32_t>(w.Timestamp);
    m.DataSize = static_cast<uint32_t>(w.DataSize);
    m.ExtraDataIndex = static_cast<uint32_t>(w.ExtraDataIndex);
    memcpy(m.Data, w.Data, sizeof m.Data);
}

// A message copied into the library's width for one call (null stays null).
struct WideMsgArg {
    explicit WideMsgArg(const PASSTHRU_MSG *m) {
        if (m) {
            msg = std::make_unique<WideMsg>();
            ToWide(*m, *msg);
        }
    }
    WideMsg *get() { return msg.get(); }
    std::unique_ptr<WideMsg> msg;
};

int32_t J2534_API WideConnect(uint32_t dev, uint32_t protocol, uint32_t flags, uint32_t baud, uint32_t *channel) {
    WideLong c = channel ? *channel : 0;
    long r = gWide.Connect(dev, protocol, flags, baud, channel ? &c : nullptr);
    if (channel) *channel = static_cast<uint32_t>(c);
    return Status(r);
}

int32_t J2534_API WideDisconnect(uint32_t channel) { return Status(gWide.Disconnect(channel)); }

// Reads or writes: the messages travel in both directions through a wide copy.
int32_t TransferMsgs(long (*fn)(WideLong, WideMsg *, WideLong *, WideLong), uint32_t channel, PASSTHRU_MSG *msgs,
                     uint32_t *count, uint32_t timeout, bool copyIn) {
    if (!msgs || !count) return Status(fn(channel, nullptr, nullptr, timeout));
    std::vector<WideMsg> wide(*count);
    if (copyIn)
        for (uint32_t i = 0; i < *count; i++) ToWide(msgs[i], wide[i]);
    WideLong n = *count;
    long r = fn(channel, wide.empty() ? nullptr : wide.data(), &n, timeout);
    if (n > *count) n = *count;  // a library may not report more than was asked for
    if (!copyIn)
        for (WideLong i = 0; i < n; i++) FromWide(wide[i], msgs[i]);
    *count = static_cast<uint32_t>(n);
    return Status(r);
}

int32_t J2534_API WideReadMsgs(uint32_t channel, PASSTHRU_MSG *msgs, uint32_t *count, uint32_t timeout) {
    return TransferMsgs(gWide.ReadMsgs, channel, msgs, count, timeout, false);
}

int32_t J2534_API WideWriteMsgs(uint32_t channel, PASSTHRU_MSG *msgs, uint32_t *count, uint32_t timeout) {
    return TransferMsgs(gWide.WriteMsgs, channel, msgs, count, timeout, true);
}

int32_t J2534_API WideStartPeriodicMsg(uint32_t channel, PASSTHRU_MSG *msg, uint32_t *id, uint32_t interval) {
    WideMsgArg m(msg);
    WideLong i = id ? *id : 0;
    long r = gWide.StartPeriodicMsg(channel, m.get(), id ? &i : nullptr, interval);
    if (id) *id = static_cast<uint32_t>(i);
    return Status(r);
}

int32_t J2534_API WideStopPeriodicMsg(uint32_t channel, uint32_t id) { return Status(gWide.StopPeriodicMsg(channel, id)); }

int32_t J2534_API WideStartMsgFilter(uint32_t channel, uint32_t type, PASSTHRU_MSG *mask, PASSTHRU_MSG *pattern,
                                     PASSTHRU_MSG *flowControl, uint32_t *id) {
    WideMsgArg m(mask), p(pattern), f(flowControl);
    WideLong i = id ? *id : 0;
    long r = gWide.StartMsgFilter(channel, type, m.get(), p.get(), f.get(), id ? &i : nullptr);
    if (id) *id = static_cast<uint32_t>(i);
    return Status(r);
}

int32_t J2534_API WideStopMsgFilter(uint32_t channel, uint32_t id) { return Status(gWide.StopMsgFilter(channel, id)); }

int32_t J2534_API WideSetProgrammingVoltage(uint32_t dev, uint32_t pin, uint32_t voltage) {
    return Status(gWide.SetProgrammingVoltage(dev, pin, voltage));
}

int32_t J2534_API WideReadVersion(uint32_t dev, char *firmware, char *dll, char *api) {
    return Status(gWide.ReadVersion(dev, firmware, dll, api));
}

int32_t J2534_API WideGetLastError(char *text) { return Status(gWide.GetLastError(text)); }

// A byte array in the library's width; the bytes themselves are shared.
struct WideBytes {
    explicit WideBytes(void *arg) : narrow(static_cast<SBYTE_ARRAY *>(arg)) {
        if (narrow) wide = {narrow->NumOfBytes, narrow->BytePtr};
    }
    void *get() { return narrow ? &wide : nullptr; }
    void Back() {
        if (narrow) narrow->NumOfBytes = static_cast<uint32_t>(wide.NumOfBytes);
    }
    SBYTE_ARRAY *narrow;
    WideByteArray wide{};
};

int32_t J2534_API WideIoctl(uint32_t channel, uint32_t ioctl, void *input, void *output) {
    switch (ioctl) {
    case GET_CONFIG:
    case SET_CONFIG: {
        SCONFIG_LIST *list = static_cast<SCONFIG_LIST *>(input);
        if (!list) return Status(gWide.Ioctl(channel, ioctl, nullptr, output));
        std::vector<WideConfig> params(list->NumOfParams);
        for (uint32_t i = 0; i < list->NumOfParams && list->ConfigPtr; i++)
            params[i] = {list->ConfigPtr[i].Parameter, list->ConfigPtr[i].Value};
        WideConfigList wideList = {list->NumOfParams, params.empty() ? nullptr : params.data()};
        long r = gWide.Ioctl(channel, ioctl, &wideList, output);
        if (ioctl == GET_CONFIG)
            for (uint32_t i = 0; i < list->NumOfParams && list->ConfigPtr; i++)
                list->ConfigPtr[i].Value = static_cast<uint32_t>(params[i].Value);
        return Status(r);
    }
    case READ_VBATT:
    case READ_PROG_VOLTAGE: {
        WideLong value = 0;
        long r = gWide.Ioctl(channel, ioctl, input, output ? &value : nullptr);
        if (output) *static_cast<uint32_t *>(output) = static_cast<uint32_t>(value);
        return Status(r);
    }
    case FIVE_BAUD_INIT:
    case ADD_TO_FUNCT_MSG_LOOKUP_TABLE:
    case DELETE_FROM_FUNCT_MSG_LOOKUP_TABLE: {
        WideBytes in(input), out(output);
        long r = gWide.Ioctl(channel, ioctl, in.get(), out.get());
        out.Back();
        return Status(r);
    }
    case FAST_INIT: {
        WideMsgArg in(static_cast<PASSTHRU_MSG *>(input)), out(static_cast<PASSTHRU_MSG *>(output));
        long r = gWide.Ioctl(channel, ioctl, in.get(), out.get());
        if (output && out.get()) FromWide(*out.get(), *static_cast<PASSTHRU_MSG *>(output));
        return Status(r);
    }
    default:  // the clearing ioctls carry nothing
        return Status(gWide.Ioctl(channel, ioctl, input, output));
    }
}

int32_t J2534_API WideOpen(void *name, uint32_t *dev) {
    WideLong d = dev ? *dev : 0;
    long r = gWide.Open(name, dev ? &d : nullptr);
    if (dev) *dev = static_cast<uint32_t>(d);
    return Status(r);
}

int32_t J2534_API WideClose(uint32_t dev) { return Status(gWide.Close(dev)); }

const PassThruApi kWideAdapters = {
    WideConnect,        WideDisconnect,       WideReadMsgs,   WideWriteMsgs,      WideStartPeriodicMsg,
    WideStopPeriodicMsg, WideStartMsgFilter,  WideStopMsgFilter, WideSetProgrammingVoltage, WideReadVersion,
    WideGetLastError,   WideIoctl,            WideOpen,       WideClose,
};

static_assert(sizeof(WideApi) == kEntryPointCount * sizeof(void *), "one name per library slot");

}  // namespace

int LoadPassThruLibrary(const char *path, int longSize) {
    gPassThruApi = PassThruApi{};
    gPassThruLibrary = DynLibOpen(path);
    if (!gPassThruLibrary) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Cannot load %s\n", path);
        const char *why = DynLibError();
        if (why[0]) Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s\n", why);
        return FAIL;
    }
    void *symbols[kEntryPointCount];
    for (int i = 0; i < kEntryPointCount; i++) {
        symbols[i] = DynLibSymbol(gPassThruLibrary, kEntryPointNames[i]);
        if (!symbols[i]) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Cannot find %s function in %s\n",
                kEntryPointNames[i], path);
            return FAIL;  // the library stays loaded; the end of the run unloads it
        }
    }
    if (longSize == 8 && sizeof(WideLong) == 8) {
        FillTable(&gWide, symbols);
        gPassThruApi = kWideAdapters;
    } else {
        FillTable(&gPassThruApi, symbols);
    }
    return PASS;
}

bool UnloadPassThruLibrary() {
    gPassThruApi = PassThruApi{};
    gWide = WideApi{};
    if (!gPassThruLibrary) return true;
    bool ok = DynLibClose(gPassThruLibrary);
    gPassThruLibrary = nullptr;
    return ok;
}
