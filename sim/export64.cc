// export64.cc - libkavel-sim64.so: the fourteen J2534 entry points with native 64-bit longs
//
// Some Linux pass-thru libraries use the system's own `unsigned long`, 64 bits
// on LP64, in the arguments and inside the records. This library speaks that
// form and converts at its boundary to the simulator's 32-bit records, so that
// kavel's adapter for such devices ("LONG_SIZE": 8) is exercised for real.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "sim/library.h"
#include "sim/sim_api.h"

namespace {

using ULong = unsigned long;
using Msg = PassThruMsgT<ULong>;
using ConfigList = SConfigListT<ULong>;
using ByteArray = SByteArrayT<ULong>;

// Messages one read hands over at most (J2534 lets a read return fewer).
constexpr ULong MAX_READ_BATCH = 256;

// Saturates instead of cutting off the high half. A plain cast would turn 0x100000001 into 1,
// which could pass for a real id or flag; here it becomes 0xFFFFFFFF. A timeout too long for 32
// bits likewise becomes the longest one that fits.
uint32_t Narrow(ULong v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

// Converts field by field because the header fields differ in width, which puts Data at a
// different offset in the two records.
void ToCore(const Msg &in, PASSTHRU_MSG *out) {
    out->ProtocolID = Narrow(in.ProtocolID);
    out->RxStatus = Narrow(in.RxStatus);
    out->TxFlags = Narrow(in.TxFlags);
    out->Timestamp = Narrow(in.Timestamp);
    out->DataSize = Narrow(in.DataSize);  // the simulator rejects sizes it cannot take
    out->ExtraDataIndex = Narrow(in.ExtraDataIndex);
    // The copy is bounded by the array while DataSize keeps the caller's figure, so an oversized
    // message reaches the simulator still marked as oversized. Bytes past the copied part keep
    // what out held before.
    memcpy(out->Data, in.Data, std::min<ULong>(in.DataSize, PASSTHRU_MSG_DATA_SIZE));
}

// Widening loses nothing, so no Narrow is needed. Bytes of the caller's Data beyond DataSize are
// left untouched.
void FromCore(const PASSTHRU_MSG &in, Msg *out) {
    out->ProtocolID = in.ProtocolID;
    out->RxStatus = in.RxStatus;
    out->TxFlags = in.TxFlags;
    out->Timestamp = in.Timestamp;
    out->DataSize = in.DataSize;
    out->ExtraDataIndex = in.ExtraDataIndex;
    memcpy(out->Data, in.Data, std::min<uint32_t>(in.DataSize, PASSTHRU_MSG_DATA_SIZE));
}

// A 32-bit copy of an optional message argument.
struct CoreMsg {
    PASSTHRU_MSG Msg{};
    // Points into this same object, so a copied CoreMsg would still refer to the original's
    // record. Use it as a local that outlives the simulator call.
    PASSTHRU_MSG *Ptr = nullptr;
    // A null argument leaves Ptr null, so the simulator sees the absence itself and picks the
    // error. The qualified ::Msg is needed because the member Msg hides the type inside this
    // struct.
    explicit CoreMsg(const ::Msg *in) {
        if (in) {
            ToCore(*in, &Msg);
            Ptr = &Msg;
        }
    }
};

// An optional 32-bit out value written back to the caller's long.
struct CoreOut {
    uint32_t Value = 0;
    ULong *Target;
    explicit CoreOut(ULong *target) : Target(target) {}
    // The simulator must not be given the caller's pointer directly: it writes 4 bytes, and the
    // upper half of the 8-byte long would keep its old content.
    uint32_t *Ptr() { return Target ? &Value : nullptr; }
    // Stores the value on success alone, so a failed call leaves the caller's variable as it was.
    // The status passes through, which lets callers wrap the simulator call in Back: the call is
    // an argument, so Value is filled before this body runs.
    int32_t Back(int32_t status) {
        if (Target && status == STATUS_NOERROR) *Target = Value;
        return status;
    }
};

// The entries themselves contain longs, so the whole list is rebuilt in 32-bit form, unlike the
// byte arrays in Bytes.
int32_t Config(ULong channel, ULong ioctl, void *pInput) {
    ConfigList *list = static_cast<ConfigList *>(pInput);
    // A missing list, or a count without entries, is passed on as null so that the error code
    // comes from the simulator. A count of 0 with a null ConfigPtr goes on as an empty list.
    if (list == nullptr || (list->NumOfParams > 0 && list->ConfigPtr == nullptr))
        return SimPassThruIoctl(Narrow(channel), Narrow(ioctl), nullptr, nullptr);
    std::vector<SCONFIG> params(list->NumOfParams);
    for (size_t i = 0; i < params.size(); i++)
        params[i] = {Narrow(list->ConfigPtr[i].Parameter), Narrow(list->ConfigPtr[i].Value)};
    SCONFIG_LIST core{Narrow(list->NumOfParams), params.data()};
    int32_t status = SimPassThruIoctl(Narrow(channel), Narrow(ioctl), &core, nullptr);
    // GET_CONFIG answers in the Value fields of the copy, so these must be carried back;
    // SET_CONFIG leaves the caller's list alone.
    if (ioctl == GET_CONFIG && status == STATUS_NOERROR)
        for (size_t i = 0; i < params.size(); i++) list->ConfigPtr[i].Value = params[i].Value;
    return status;
}

// Bytes have the same form on both sides, so just the count is converted, and the simulator reads
// and writes the caller's own buffers.
int32_t Bytes(ULong channel, ULong ioctl, void *pInput, void *pOutput) {
    ByteArray *in = static_cast<ByteArray *>(pInput);
    ByteArray *out = static_cast<ByteArray *>(pOutput);
    SBYTE_ARRAY coreIn{}, coreOut{};
    if (in) coreIn = {Narrow(in->NumOfBytes), in->BytePtr};
    if (out) coreOut = {Narrow(out->NumOfBytes), out->BytePtr};
    int32_t status = SimPassThruIoctl(Narrow(channel), Narrow(ioctl), in ? &coreIn : nullptr, out ? &coreOut : nullptr);
    // The count goes in as given by the caller and comes back as set by the simulator. The bytes
    // are already in place.
    if (out && status == STATUS_NOERROR) out->NumOfBytes = coreOut.NumOfBytes;
    return status;
}

// Either message may be null and stays null for the simulator. The reply is built in a local
// record and copied out on success alone.
int32_t Message(ULong channel, ULong ioctl, void *pInput, void *pOutput) {
    CoreMsg in(static_cast<const Msg *>(pInput));
    PASSTHRU_MSG out{};
    Msg *target = static_cast<Msg *>(pOutput);
    int32_t status = SimPassThruIoctl(Narrow(channel), Narrow(ioctl), in.Ptr, target ? &out : nullptr);
    if (target && status == STATUS_NOERROR) FromCore(out, target);
    return status;
}

int32_t Voltage(ULong id, ULong ioctl, void *pOutput) {
    CoreOut out(static_cast<ULong *>(pOutput));
    return out.Back(SimPassThruIoctl(Narrow(id), Narrow(ioctl), nullptr, out.Ptr()));
}

}  // namespace

// Enter and Changed are written out here, not left to SimLibraryChangingCall, because the id has
// to be widened between the simulator call and the return. SimLibraryChanged runs whatever the
// status is.
SIM_EXPORT int32_t J2534_API PassThruOpen(void *pName, ULong *pDeviceID) {
    SimLibraryEnter();
    CoreOut id(pDeviceID);
    int32_t status = id.Back(SimPassThruOpen(pName, id.Ptr()));
    SimLibraryChanged();
    return status;
}

SIM_EXPORT int32_t J2534_API PassThruClose(ULong DeviceID) {
    return SimLibraryChangingCall(SimPassThruClose, Narrow(DeviceID));
}

// Follows the same order as PassThruOpen: enter, call and write back the id, then report the
// change.
SIM_EXPORT int32_t J2534_API PassThruConnect(ULong DeviceID, ULong ProtocolID, ULong Flags, ULong BaudRate,
                                             ULong *pChannelID) {
    SimLibraryEnter();
    CoreOut id(pChannelID);
    int32_t status =
        id.Back(SimPassThruConnect(Narrow(DeviceID), Narrow(ProtocolID), Narrow(Flags), Narrow(BaudRate), id.Ptr()));
    SimLibraryChanged();
    return status;
}

SIM_EXPORT int32_t J2534_API PassThruDisconnect(ULong ChannelID) {
    return SimLibraryChangingCall(SimPassThruDisconnect, Narrow(ChannelID));
}

SIM_EXPORT int32_t J2534_API PassThruReadMsgs(ULong ChannelID, Msg *pMsg, ULong *pNumMsgs, ULong Timeout) {
    SimLibraryEnter();
    // With either pointer missing there is nothing to size or convert, so both go on as null and
    // the simulator chooses the error.
    if (pMsg == nullptr || pNumMsgs == nullptr)
        return SimPassThruReadMsgs(Narrow(ChannelID), nullptr, nullptr, Narrow(Timeout));
    // Bounds the temporary buffer whatever count the caller asks for: a request for 1000 messages
    // allocates 256 and can return at most 256, so the caller has to read again for the rest.
    std::vector<PASSTHRU_MSG> core(std::min(*pNumMsgs, MAX_READ_BATCH));
    uint32_t n = static_cast<uint32_t>(core.size());
    int32_t status = SimPassThruReadMsgs(Narrow(ChannelID), core.data(), &n, Narrow(Timeout));
    // Does not depend on status, so messages that arrived before a timeout still reach the caller
    // along with the count. This relies on the simulator leaving n no larger than the size it was
    // given.
    for (uint32_t i = 0; i < n; i++) FromCore(core[i], &pMsg[i]);
    *pNumMsgs = n;
    return status;
}

SIM_EXPORT int32_t J2534_API PassThruWriteMsgs(ULong ChannelID, Msg *pMsg, ULong *pNumMsgs, ULong Timeout) {
    SimLibraryEnter();
    if (pMsg == nullptr || pNumMsgs == nullptr)
        return SimPassThruWriteMsgs(Narrow(ChannelID), nullptr, nullptr, Narrow(Timeout));
    std::vector<PASSTHRU_MSG> core(std::min(*pNumMsgs, MAX_READ_BATCH));
    // The conversion works on copies, so the caller's messages are not altered by a write.
    for (size_t i = 0; i < core.size(); i++) ToCore(pMsg[i], &core[i]);
    uint32_t n = static_cast<uint32_t>(core.size());
    int32_t status = SimPassThruWriteMsgs(Narrow(ChannelID), core.data(), &n, Narrow(Timeout));
    *pNumMsgs = n;
    return status;
}

// The converted message lives until this function returns, so the simulator must take its own copy
// of what it repeats later.
SIM_EXPORT int32_t J2534_API PassThruStartPeriodicMsg(ULong ChannelID, Msg *pMsg, ULong *pMsgID, ULong TimeInterval) {
    SimLibraryEnter();
    CoreMsg msg(pMsg);
    CoreOut id(pMsgID);
    return id.Back(SimPassThruStartPeriodicMsg(Narrow(ChannelID), msg.Ptr, id.Ptr(), Narrow(TimeInterval)));
}

SIM_EXPORT int32_t J2534_API PassThruStopPeriodicMsg(ULong ChannelID, ULong MsgID) {
    return SimLibraryCall(SimPassThruStopPeriodicMsg, Narrow(ChannelID), Narrow(MsgID));
}

// Each message is converted on its own and may be null, so a filter without flow control passes a
// null there. The filter id is written back on success alone.
SIM_EXPORT int32_t J2534_API PassThruStartMsgFilter(ULong ChannelID, ULong FilterType, Msg *pMaskMsg, Msg *pPatternMsg,
                                                    Msg *pFlowControlMsg, ULong *pFilterID) {
    SimLibraryEnter();
    CoreMsg mask(pMaskMsg), pattern(pPatternMsg), flow(pFlowControlMsg);
    CoreOut id(pFilterID);
    return id.Back(
        SimPassThruStartMsgFilter(Narrow(ChannelID), Narrow(FilterType), mask.Ptr, pattern.Ptr, flow.Ptr, id.Ptr()));
}

SIM_EXPORT int32_t J2534_API PassThruStopMsgFilter(ULong ChannelID, ULong FilterID) {
    return SimLibraryCall(SimPassThruStopMsgFilter, Narrow(ChannelID), Narrow(FilterID));
}

SIM_EXPORT int32_t J2534_API PassThruSetProgrammingVoltage(ULong DeviceID, ULong PinNumber, ULong Voltage) {
    return SimLibraryCall(SimPassThruSetProgrammingVoltage, Narrow(DeviceID), Narrow(PinNumber), Narrow(Voltage));
}

SIM_EXPORT int32_t J2534_API PassThruReadVersion(ULong DeviceID, char *pFirmwareVersion, char *pDllVersion,
                                                 char *pApiVersion) {
    return SimLibraryCall(SimPassThruReadVersion, Narrow(DeviceID), pFirmwareVersion, pDllVersion, pApiVersion);
}

SIM_EXPORT int32_t J2534_API PassThruGetLastError(char *pErrorDescription) {
    return SimLibraryCall(SimPassThruGetLastError, pErrorDescription);
}

SIM_EXPORT int32_t J2534_API PassThruIoctl(ULong ChannelID, ULong IoctlID, void *pInput, void *pOutput) {
    SimLibraryEnter();
    // Switches on the full 64-bit value, before narrowing, so a number with high bits set cannot
    // match a known ioctl by its low half. An ioctl whose records contain longs needs a case here,
    // since the default hands both pointers on unconverted.
    switch (IoctlID) {
        case GET_CONFIG:
        case SET_CONFIG:
            return Config(ChannelID, IoctlID, pInput);
        case READ_VBATT:
        case READ_PROG_VOLTAGE:
            return Voltage(ChannelID, IoctlID, pOutput);
        case FIVE_BAUD_INIT:
        case ADD_TO_FUNCT_MSG_LOOKUP_TABLE:
        case DELETE_FROM_FUNCT_MSG_LOOKUP_TABLE:
            return Bytes(ChannelID, IoctlID, pInput, pOutput);
        case FAST_INIT:
            return Message(ChannelID, IoctlID, pInput, pOutput);
        default:
            // The clearing ioctls carry no records; unknown ones are refused inside.
            return SimPassThruIoctl(Narrow(ChannelID), Narrow(IoctlID), pInput, pOutput);
    }
}
