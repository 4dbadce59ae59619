// ioctl.cc - PassThruIoctl of the simulated device: configuration, initialisation, buffers, battery
#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "sim/bus.h"
#include "sim/device.h"
#include "sim/sim_api.h"

namespace {

// Carries out one ioctl on the simulated device's shared state while gSimMutex is held. An
// injected failure is answered first; otherwise the simulation is brought up to the present, and
// the request goes to the device's voltages or to the channel its id names. The channel's
// configuration, buffers, filters and tables are changed in place, and each refusal leaves through
// SimFail with a status and a text. The K-line initialisations hand back a time to wait for, and
// the entry point sleeps until then only after it has released the mutex.
constexpr uint8_t START_COMMUNICATION = 0x81;

bool OnCanBus(const SimChannel &ch) { return ch.ProtocolID == CAN || ch.ProtocolID == ISO15765; }
// FIVE_BAUD_INIT is open to both of these protocols, FAST_INIT to ISO14230 alone.
bool OnKLine(const SimChannel &ch) { return ch.ProtocolID == ISO9141 || ch.ProtocolID == ISO14230; }

int32_t NotForProtocol(const char *what, const SimChannel &ch) {
    return SimFail(ERR_NOT_SUPPORTED, "PassThruIoctl(%s): not on a protocol %lu channel", what,
                   static_cast<unsigned long>(ch.ProtocolID));
}

// Checks one parameter and stores it. CAN_MIXED_FORMAT is handled before the rule lookup because
// it lives in its own field, not in ch.Config, and depends on the device's J2534-2 mode.
int32_t SetOne(SimChannel &ch, const SCONFIG &c) {
    if (c.Parameter == CAN_MIXED_FORMAT) {
        if (!gSimDevice.J2534_2 || !OnCanBus(ch))
            return SimFail(ERR_NOT_SUPPORTED, "PassThruIoctl(SET_CONFIG): CAN_MIXED_FORMAT needs J2534-2 mode and CAN");
        if (c.Value > 2)
            return SimFail(ERR_INVALID_IOCTL_VALUE, "PassThruIoctl(SET_CONFIG): CAN_MIXED_FORMAT = %lu",
                           static_cast<unsigned long>(c.Value));
        ch.MixedFormat = c.Value;
        return STATUS_NOERROR;
    }
    // The lookup takes parameter and protocol together, so a parameter that has no rule for this
    // channel's protocol is refused whatever its value.
    if (SimFindConfigRule(c.Parameter, ch.ProtocolID) == nullptr)
        return SimFail(ERR_NOT_SUPPORTED, "PassThruIoctl(SET_CONFIG): parameter $%lX on protocol %lu",
                       static_cast<unsigned long>(c.Parameter), static_cast<unsigned long>(ch.ProtocolID));
    // Only these three parameters have their value checked; any other with a rule is stored as
    // given. LOOPBACK = 2, NODE_ADDRESS = 0x100 and DATA_RATE = 0 are refused, and the old setting
    // stays.
    bool valid = true;
    if (c.Parameter == LOOPBACK) valid = c.Value <= 1;
    if (c.Parameter == NODE_ADDRESS) valid = c.Value <= 0xFF;
    if (c.Parameter == DATA_RATE) valid = c.Value != 0;
    if (!valid)
        return SimFail(ERR_INVALID_IOCTL_VALUE, "PassThruIoctl(SET_CONFIG): parameter $%lX = %lu",
                       static_cast<unsigned long>(c.Parameter), static_cast<unsigned long>(c.Value));
    ch.Config[c.Parameter] = c.Value;
    return STATUS_NOERROR;
}

// Walks the caller's list in order, for reading and writing alike; GET_CONFIG puts the values into
// the list itself. An empty list succeeds even when its ConfigPtr is null.
int32_t Config(SimChannel &ch, bool set, void *pInput) {
    const char *what = set ? "SET_CONFIG" : "GET_CONFIG";
    SCONFIG_LIST *list = static_cast<SCONFIG_LIST *>(pInput);
    if (list == nullptr || (list->NumOfParams > 0 && list->ConfigPtr == nullptr))
        return SimFail(ERR_NULL_PARAMETER, "PassThruIoctl(%s): no parameter list", what);
    for (uint32_t i = 0; i < list->NumOfParams; i++) {
        SCONFIG &c = list->ConfigPtr[i];
        if (set) {
            // The first refusal ends the walk without undoing anything: if the second of three
            // parameters is bad, the first stays set and the third is never looked at.
            if (int32_t status = SetOne(ch, c)) return status;
            continue;
        }
        // Mirrors the special case in SetOne: the value comes from MixedFormat. Outside J2534-2
        // mode, or off CAN, the parameter is judged by the rule lookup like any other.
        if (c.Parameter == CAN_MIXED_FORMAT && gSimDevice.J2534_2 && OnCanBus(ch)) {
            c.Value = ch.MixedFormat;
        } else if (SimFindConfigRule(c.Parameter, ch.ProtocolID) != nullptr) {
            c.Value = SimConfig(ch, c.Parameter);
        } else {
            return SimFail(ERR_NOT_SUPPORTED, "PassThruIoctl(GET_CONFIG): parameter $%lX on protocol %lu",
                           static_cast<unsigned long>(c.Parameter), static_cast<unsigned long>(ch.ProtocolID));
        }
    }
    return STATUS_NOERROR;
}

// Takes one address byte and returns two key bytes. The keys are collected in a local array, so
// the caller's output array is written only when the address was answered.
int32_t FiveBaudInit(SimChannel &ch, void *pInput, void *pOutput, uint64_t now, uint64_t *wakeUs) {
    if (!OnKLine(ch)) return NotForProtocol("FIVE_BAUD_INIT", ch);
    SBYTE_ARRAY *in = static_cast<SBYTE_ARRAY *>(pInput);
    SBYTE_ARRAY *out = static_cast<SBYTE_ARRAY *>(pOutput);
    if (in == nullptr || out == nullptr || in->BytePtr == nullptr || out->BytePtr == nullptr)
        return SimFail(ERR_NULL_PARAMETER, "PassThruIoctl(FIVE_BAUD_INIT): a byte array is null");
    if (in->NumOfBytes != 1)
        return SimFail(ERR_INVALID_MSG, "PassThruIoctl(FIVE_BAUD_INIT): %lu address bytes (1 expected)",
                       static_cast<unsigned long>(in->NumOfBytes));
    uint8_t keys[2] = {0, 0};
    // Fills wakeUs as well as the keys; the waiting itself is left to SimPassThruIoctl.
    bool answered = SimFiveBaudInit(ch, in->BytePtr[0], keys, now, wakeUs);
    if (!answered)
        return SimFail(ERR_FAILED, "PassThruIoctl(FIVE_BAUD_INIT): no sync byte after address $%02X", in->BytePtr[0]);
    out->BytePtr[0] = keys[0];
    out->BytePtr[1] = keys[1];
    out->NumOfBytes = 2;
    return STATUS_NOERROR;
}

int32_t FastInit(SimChannel &ch, void *pInput, void *pOutput, uint64_t now, uint64_t *wakeUs) {
    if (ch.ProtocolID != ISO14230) return NotForProtocol("FAST_INIT", ch);
    PASSTHRU_MSG *in = static_cast<PASSTHRU_MSG *>(pInput);
    PASSTHRU_MSG *out = static_cast<PASSTHRU_MSG *>(pOutput);
    if (in == nullptr || out == nullptr)
        return SimFail(ERR_NULL_PARAMETER, "PassThruIoctl(FAST_INIT): a message is null");
    // The lower bound also makes sure that Data[3], which picks the wording of the failure below,
    // is part of the message.
    if (in->ProtocolID != ISO14230 || in->DataSize < 4 || in->DataSize > 12)
        return SimFail(ERR_INVALID_MSG, "PassThruIoctl(FAST_INIT): not an ISO 14230 request");
    SimBytes answer;
    if (!SimFastInit(ch, in->Data, in->DataSize, &answer, now, wakeUs))
        return SimFail(ERR_FAILED, "PassThruIoctl(FAST_INIT): no answer to %s",
                       in->Data[3] == START_COMMUNICATION ? "StartCommunication" : "the request");
    *out = PASSTHRU_MSG{};
    out->ProtocolID = ISO14230;
    // The moment up to which the caller is kept waiting, cut to 32 bits, so the stamp wraps after
    // about 4295 seconds.
    out->Timestamp = static_cast<uint32_t>(*wakeUs);
    out->DataSize = static_cast<uint32_t>(answer.size());
    // Index of the last byte: an answer of 7 bytes gives 6.
    out->ExtraDataIndex = out->DataSize - 1;
    memcpy(out->Data, answer.data(), answer.size());
    return STATUS_NOERROR;
}

// CLEAR needs no input and is done before pInput is looked at. ADD and DELETE take each input byte
// as one address; adding one already present or deleting one that is absent changes nothing and is
// no error.
int32_t FunctTable(SimChannel &ch, uint32_t ioctl, void *pInput) {
    if (ch.ProtocolID != J1850PWM) return NotForProtocol("FUNCT_MSG_LOOKUP_TABLE", ch);
    if (ioctl == CLEAR_FUNCT_MSG_LOOKUP_TABLE) {
        ch.FunctTable.clear();
        return STATUS_NOERROR;
    }
    SBYTE_ARRAY *in = static_cast<SBYTE_ARRAY *>(pInput);
    if (in == nullptr || (in->NumOfBytes > 0 && in->BytePtr == nullptr))
        return SimFail(ERR_NULL_PARAMETER, "PassThruIoctl(FUNCT_MSG_LOOKUP_TABLE): no byte array");
    for (uint32_t i = 0; i < in->NumOfBytes; i++) {
        uint8_t address = in->BytePtr[i];
        auto it = std::find(ch.FunctTable.begin(), ch.FunctTable.end(), address);
        if (ioctl == DELETE_FROM_FUNCT_MSG_LOOKUP_TABLE) {
            // Erasing one element is enough, since an address is added only when it is not yet in
            // the table.
            if (it != ch.FunctTable.end()) ch.FunctTable.erase(it);
        } else if (it == ch.FunctTable.end()) {
            // Tested only for a new address, so repeating a known one succeeds even with a full
            // table. Addresses added earlier in the same call stay.
            if (ch.FunctTable.size() >= SIM_FUNCT_TABLE_SIZE)
                return SimFail(ERR_EXCEEDED_LIMIT, "PassThruIoctl(ADD_TO_FUNCT_MSG_LOOKUP_TABLE): table full");
            ch.FunctTable.push_back(address);
        }
    }
    return STATUS_NOERROR;
}

int32_t ChannelIoctl(SimChannel &ch, uint32_t ioctl, void *pInput, void *pOutput, uint64_t now, uint64_t *wakeUs) {
    switch (ioctl) {
        case GET_CONFIG:
            return Config(ch, false, pInput);
        case SET_CONFIG:
            return Config(ch, true, pInput);
        case FIVE_BAUD_INIT:
            return FiveBaudInit(ch, pInput, pOutput, now, wakeUs);
        case FAST_INIT:
            return FastInit(ch, pInput, pOutput, now, wakeUs);
        case CLEAR_TX_BUFFER:
            return STATUS_NOERROR;  // a written message is on the bus at once
        case CLEAR_RX_BUFFER:
            // What is still on the bus arrives later.
            ch.Rx.erase(std::remove_if(ch.Rx.begin(), ch.Rx.end(), [now](const SimRxMsg &m) { return m.DueUs <= now; }),
                        ch.Rx.end());
            // Reset together with the buffer, so that an overflow from before the clearing is not
            // reported afterwards.
            ch.Overflow = false;
            return STATUS_NOERROR;
        case CLEAR_PERIODIC_MSGS:
            ch.Periodic.clear();
            return STATUS_NOERROR;
        case CLEAR_MSG_FILTERS:
            ch.Filters.clear();
            // Must follow the clearing, so that whatever depends on the filters is worked out from
            // the empty list.
            SimFiltersChanged(ch);
            return STATUS_NOERROR;
        case CLEAR_FUNCT_MSG_LOOKUP_TABLE:
        case ADD_TO_FUNCT_MSG_LOOKUP_TABLE:
        case DELETE_FROM_FUNCT_MSG_LOOKUP_TABLE:
            return FunctTable(ch, ioctl, pInput);
        default:
            return SimFail(ERR_INVALID_IOCTL_ID, "PassThruIoctl: ioctl $%lX is not known",
                           static_cast<unsigned long>(ioctl));
    }
}

// `id` may name the device or a channel. The two voltages belong to the device and accept either;
// every other ioctl needs a connected channel.
int32_t DoIoctl(uint32_t id, uint32_t ioctl, void *pInput, void *pOutput, uint64_t now, uint64_t *wakeUs) {
    SimChannel *ch = SimFindChannel(id);
    if (ioctl == READ_VBATT || ioctl == READ_PROG_VOLTAGE) {
        if (!gSimDevice.Open || (id != SIM_DEVICE_ID && ch == nullptr))
            return SimFail(ERR_INVALID_DEVICE_ID, "PassThruIoctl: device id %lu is not open",
                           static_cast<unsigned long>(id));
        if (pOutput == nullptr) return SimFail(ERR_NULL_PARAMETER, "PassThruIoctl: no place for the voltage");
        *static_cast<uint32_t *>(pOutput) = ioctl == READ_VBATT ? SimBatteryMv() : gSimDevice.ProgVoltageMv;
        return STATUS_NOERROR;
    }
    if (ch == nullptr)
        return SimFail(ERR_INVALID_CHANNEL_ID, "PassThruIoctl: channel id %lu is not connected",
                       static_cast<unsigned long>(id));
    return ChannelIoctl(*ch, ioctl, pInput, pOutput, now, wakeUs);
}

}  // namespace

int32_t J2534_API SimPassThruIoctl(uint32_t ChannelID, uint32_t IoctlID, void *pInput, void *pOutput) {
    std::unique_lock<std::mutex> lock(gSimMutex);
    // Comes before any work: an injected status leaves the channel untouched and skips both the
    // catching up and the waiting.
    if (int32_t injected = SimInjected(SIM_IOCTL, IoctlID, SimChannelProtocol(ChannelID))) return injected;
    uint64_t now = PlatformNowUs();
    // Brings the simulation to the same `now` that the ioctl uses, so CLEAR_RX_BUFFER, for
    // example, separates arrived from coming messages at that moment.
    SimCatchUp(now);
    uint64_t wake = 0;
    int32_t status = DoIoctl(ChannelID, IoctlID, pInput, pOutput, now, &wake);
    // An initialisation takes its time on the K-line; the caller waits for it.
    if (wake > now) {
        // Other calls can enter during the wait. The status is settled already and no channel is
        // touched after this point. A failed initialisation waits too if it has set a wake time.
        lock.unlock();
        PlatformSleepUntilUs(wake);
    }
    return status;
}
