// binding.cc - load the vendor's pass-thru library and bind its fourteen entry points
//
// A library whose `unsigned long` is 32 bits wide (Windows, and most Linux
// drivers) is called directly. One built with the native 64-bit `unsigned
// long` of an LP64 system is reached through the adapters below, which copy
// every argument and record into the library's width and back, so that the
// rest of kavel sees one message type.
#include "passthru/binding.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "log/log.h"
#include "log/printable.h"
#include "platform/devices.h"
#include "platform/dynlib.h"

PassThruApi gPassThruApi{};
uint32_t gDeviceID = 0;
DynLib *gPassThruLibrary = nullptr;

namespace {

// What the device file said about the bound library, for the message that
// names a LONG_SIZE the library does not have.
char gBoundLibrary[DEVICE_TEXT_SIZE];
char gBoundDeviceFile[DEVICE_TEXT_SIZE];
int gBoundLongSize = 4;

// Room for one out-parameter of either width. The library gets the address
// of the first byte; a library with 32-bit longs writes bytes 0 to 3, one
// with 64-bit longs bytes 0 to 7, so nothing is ever written past it.
struct LongRoom {
    explicit LongRoom(uint32_t value, uint32_t upper = 0) {
        memcpy(bytes, &value, 4);
        memcpy(bytes + 4, &upper, 4);
    }
    template <typename T>
    T *as() {
        return reinterpret_cast<T *>(bytes);
    }
    uint32_t Low() const {
        uint32_t v;
        memcpy(&v, bytes, 4);
        return v;
    }
    uint32_t High() const {
        uint32_t v;
        memcpy(&v, bytes + 4, 4);
        return v;
    }
    alignas(8) unsigned char bytes[8];
};

// Device ids are small numbers. PassThruOpen's out-parameter starts with this
// pattern in its upper half, so that a library whose longs are not as wide as
// its device file says shows itself at the first call: an 8-byte write
// replaces the pattern, a 4-byte write leaves it.
constexpr uint32_t kOpenPattern = 0xA5C35A3Cu;

// After a successful PassThruOpen: whether the width the library wrote
// matches the device file's LONG_SIZE. On a mismatch the device is closed
// again and the FAILURE names the device file.
bool LongSizeMatches(const LongRoom &room, void (*close)(uint32_t)) {
    bool wroteEight = room.High() != kOpenPattern;
    if (wroteEight == (gBoundLongSize == 8)) return true;
    int actual = wroteEight ? 8 : 4;
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
        "Device file %s gives \"LONG_SIZE\": %d, but its library %s uses %d-byte longs; the device is not used\n",
        gBoundDeviceFile[0] ? Showable<DEVICE_TEXT_SIZE>(gBoundDeviceFile).c_str() : "(unknown)", gBoundLongSize,
        Showable<DEVICE_TEXT_SIZE>(gBoundLibrary).c_str(), actual);
    if (close) close(room.Low());
    return false;
}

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

// ---- Out-parameters of libraries with 32-bit unsigned long ------------------

// The library's own entry points that write through a pointer; the others
// are called directly.
struct NarrowApi {
    int32_t (J2534_API *Connect)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t *);
    int32_t (J2534_API *ReadMsgs)(uint32_t, PASSTHRU_MSG *, uint32_t *, uint32_t);
    int32_t (J2534_API *WriteMsgs)(uint32_t, PASSTHRU_MSG *, uint32_t *, uint32_t);
    int32_t (J2534_API *StartPeriodicMsg)(uint32_t, PASSTHRU_MSG *, uint32_t *, uint32_t);
    int32_t (J2534_API *StartMsgFilter)(uint32_t, uint32_t, PASSTHRU_MSG *, PASSTHRU_MSG *, PASSTHRU_MSG *,
                                        uint32_t *);
    int32_t (J2534_API *Ioctl)(uint32_t, uint32_t, void *, void *);
    int32_t (J2534_API *Open)(void *, uint32_t *);
    int32_t (J2534_API *Close)(uint32_t);
};
NarrowApi gNarrow{};  // bound when the device's longs are 4 bytes wide

// Calls `fn` with the out-parameter `value` (may be null) in a LongRoom.
template <typename Fn>
int32_t WithRoom(uint32_t *value, Fn fn) {
    if (!value) return fn(nullptr);
    LongRoom room(*value);
    int32_t r = fn(room.as<uint32_t>());
    *value = room.Low();
    return r;
}

int32_t J2534_API NarrowConnect(uint32_t dev, uint32_t protocol, uint32_t flags, uint32_t baud, uint32_t *channel) {
    return WithRoom(channel, [&](uint32_t *c) { return gNarrow.Connect(dev, protocol, flags, baud, c); });
}

int32_t J2534_API NarrowReadMsgs(uint32_t channel, PASSTHRU_MSG *msgs, uint32_t *count, uint32_t timeout) {
    uint32_t asked = count ? *count : 0;
    int32_t r = WithRoom(count, [&](uint32_t *n) { return gNarrow.ReadMsgs(channel, msgs, n, timeout); });
    if (count && *count > asked) *count = asked;  // a library may not report more than was asked for
    return r;
}

int32_t J2534_API NarrowWriteMsgs(uint32_t channel, PASSTHRU_MSG *msgs, uint32_t *count, uint32_t timeout) {
    return WithRoom(count, [&](uint32_t *n) { return gNarrow.WriteMsgs(channel, msgs, n, timeout); });
}

int32_t J2534_API NarrowStartPeriodicMsg(uint32_t channel, PASSTHRU_MSG *msg, uint32_t *id, uint32_t interval) {
    return WithRoom(id, [&](uint32_t *i) { return gNarrow.StartPeriodicMsg(channel, msg, i, interval); });
}

int32_t J2534_API NarrowStartMsgFilter(uint32_t channel, uint32_t type, PASSTHRU_MSG *mask, PASSTHRU_MSG *pattern,
                                       PASSTHRU_MSG *flowControl, uint32_t *id) {
    return WithRoom(id, [&](uint32_t *i) { return gNarrow.StartMsgFilter(channel, type, mask, pattern, flowControl, i); });
}

int32_t J2534_API NarrowIoctl(uint32_t channel, uint32_t ioctl, void *input, void *output) {
    if ((ioctl == READ_VBATT || ioctl == READ_PROG_VOLTAGE) && output)
        return WithRoom(static_cast<uint32_t *>(output),
                        [&](uint32_t *v) { return gNarrow.Ioctl(channel, ioctl, input, v); });
    return gNarrow.Ioctl(channel, ioctl, input, output);
}

int32_t J2534_API NarrowOpen(void *name, uint32_t *dev) {
    if (!dev) return gNarrow.Open(name, nullptr);
    LongRoom room(*dev, kOpenPattern);
    int32_t r = gNarrow.Open(name, room.as<uint32_t>());
    if (r != STATUS_NOERROR) return r;
    if (!LongSizeMatches(room, [](uint32_t d) { gNarrow.Close(d); })) return ERR_FAILED;
    *dev = room.Low();
    return r;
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
    if (!dev) return Status(gWide.Open(name, nullptr));
    static_assert(sizeof(WideLong) <= sizeof(LongRoom::bytes), "a long fits its room");
    LongRoom room(*dev, kOpenPattern);
    int32_t r = Status(gWide.Open(name, room.as<WideLong>()));
    if (r != STATUS_NOERROR) return r;
    if (!LongSizeMatches(room, [](uint32_t d) { gWide.Close(d); })) return ERR_FAILED;
    *dev = room.Low();
    return r;
}

int32_t J2534_API WideClose(uint32_t dev) { return Status(gWide.Close(dev)); }

const PassThruApi kWideAdapters = {
    WideConnect,        WideDisconnect,       WideReadMsgs,   WideWriteMsgs,      WideStartPeriodicMsg,
    WideStopPeriodicMsg, WideStartMsgFilter,  WideStopMsgFilter, WideSetProgrammingVoltage, WideReadVersion,
    WideGetLastError,   WideIoctl,            WideOpen,       WideClose,
};

static_assert(sizeof(WideApi) == kEntryPointCount * sizeof(void *), "one name per library slot");

}  // namespace

int LoadPassThruLibrary(const char *path, int longSize, const char *deviceFile) {
    gPassThruApi = PassThruApi{};
    snprintf(gBoundLibrary, sizeof gBoundLibrary, "%s", path);
    snprintf(gBoundDeviceFile, sizeof gBoundDeviceFile, "%s", deviceFile ? deviceFile : "");
    // Where unsigned long is 32 bits wide (Windows) every library is called with 32-bit longs.
    gBoundLongSize = longSize == 8 && sizeof(unsigned long) == 8 ? 8 : 4;
    if (!path[0]) {
        // An empty name would make the system hand back kavel's own executable.
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Cannot load %s\n", path);
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "The device names no function library (FUNCTION_LIB is missing or empty)\n");
        return FAIL;
    }
    gPassThruLibrary = DynLibOpen(path);
    if (!gPassThruLibrary) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Cannot load %s\n", Showable<DEVICE_TEXT_SIZE>(path).c_str());
        const char *why = DynLibError();
        if (why[0]) Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s\n", Showable<1024>(why).c_str());
        return FAIL;
    }
    void *symbols[kEntryPointCount];
    for (int i = 0; i < kEntryPointCount; i++) {
        symbols[i] = DynLibSymbol(gPassThruLibrary, kEntryPointNames[i]);
        if (!symbols[i]) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Cannot find %s function in %s\n",
                kEntryPointNames[i], Showable<DEVICE_TEXT_SIZE>(path).c_str());
            return FAIL;  // the library stays loaded; the end of the run unloads it
        }
    }
    if (longSize == 8 && sizeof(WideLong) == 8) {
        FillTable(&gWide, symbols);
        gPassThruApi = kWideAdapters;
    } else {
        FillTable(&gPassThruApi, symbols);
        gNarrow = {gPassThruApi.PassThruConnect,          gPassThruApi.PassThruReadMsgs,
                   gPassThruApi.PassThruWriteMsgs,        gPassThruApi.PassThruStartPeriodicMsg,
                   gPassThruApi.PassThruStartMsgFilter,   gPassThruApi.PassThruIoctl,
                   gPassThruApi.PassThruOpen,             gPassThruApi.PassThruClose};
        gPassThruApi.PassThruConnect = NarrowConnect;
        gPassThruApi.PassThruReadMsgs = NarrowReadMsgs;
        gPassThruApi.PassThruWriteMsgs = NarrowWriteMsgs;
        gPassThruApi.PassThruStartPeriodicMsg = NarrowStartPeriodicMsg;
        gPassThruApi.PassThruStartMsgFilter = NarrowStartMsgFilter;
        gPassThruApi.PassThruIoctl = NarrowIoctl;
        gPassThruApi.PassThruOpen = NarrowOpen;
    }
    return PASS;
}

bool UnloadPassThruLibrary() {
    gPassThruApi = PassThruApi{};
    gWide = WideApi{};
    gNarrow = NarrowApi{};
    if (!gPassThruLibrary) return true;
    bool ok = DynLibClose(gPassThruLibrary);
    gPassThruLibrary = nullptr;
    return ok;
}
