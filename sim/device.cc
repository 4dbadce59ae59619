// device.cc - the simulated device: open and close, channels, queues, last error, injected faults
#include "sim/device.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "sim/bus.h"
#include "sim/life.h"
#include "sim/sim_api.h"

// Holds the state of one simulated pass-thru interface and answers the calls that open it, connect
// channels, set a voltage and read texts. Each entry point takes gSimMutex, lets SimInjected
// record the call and possibly fail it, checks its arguments in a fixed order and then changes
// gSimDevice; refusals go through SimFail, which keeps the text for a later error query. The
// helpers between them take no lock and rely on the caller holding it. They serve the message
// path: SimCatchUp sends overdue periodic messages, the filter functions decide what a channel
// receives, and SimQueue stores it by due time. Filter lookups depend on SimFiltersChanged having
// run after the last change to a channel's filters.
SimDevice gSimDevice;
std::mutex gSimMutex;

namespace {

// The version texts; every one says that this is no real device.
constexpr const char *kFirmwareVersion = "kavel-sim 1.0 SIMULATED VEHICLE";
constexpr const char *kDllVersion = "kavel-sim 1.0 simulation library";
constexpr const char *kApiVersion = "04.04 (simulated device)";

// The id must be below 32, or the shift is undefined. CAN is protocol 5 and ISO15765 is 6 in
// J2534, so their bits are 0x20 and 0x40 and CAN_BUS is 0x60.
constexpr uint32_t ProtocolBit(uint32_t id) { return 1u << id; }
constexpr uint32_t ALL_PROTOCOLS = ProtocolBit(J1850VPW) | ProtocolBit(J1850PWM) | ProtocolBit(ISO9141) |
                                   ProtocolBit(ISO14230) | ProtocolBit(CAN) | ProtocolBit(ISO15765);
constexpr uint32_t KLINE = ProtocolBit(ISO9141) | ProtocolBit(ISO14230);
constexpr uint32_t PWM = ProtocolBit(J1850PWM);
constexpr uint32_t CAN_BUS = ProtocolBit(CAN) | ProtocolBit(ISO15765);

// What a channel accepts at connect time. Columns: protocol id, connect
// flags allowed (plus ISO15765_ADDR_TYPE in J2534-2 mode on CAN), baud rates.
struct ConnectRule {
    uint32_t ProtocolID;
    uint32_t Flags;
    uint32_t Rates[4];
};
// Unused rate columns are filled with 0, which is why SimPassThruConnect refuses a baud rate of 0
// separately.
constexpr ConnectRule kConnectRules[] = {
    {J1850VPW, 0, {10400, 41600, 0, 0}},
    {J1850PWM, 0, {41600, 83300, 0, 0}},
    {ISO9141, ISO9141_K_LINE_ONLY | ISO9141_NO_CHECKSUM, {10400, 9600, 4800, 0}},
    {ISO14230, ISO9141_K_LINE_ONLY | ISO9141_NO_CHECKSUM, {10400, 9600, 4800, 0}},
    {CAN, CAN_29BIT_ID | CAN_ID_BOTH, {500000, 250000, 125000, 0}},
    {ISO15765, CAN_29BIT_ID | CAN_ID_BOTH, {500000, 250000, 125000, 0}},
};

// The destination must have room for SIM_ERROR_TEXT_SIZE bytes. A longer source is cut to 79
// characters, and the terminating zero is written in either case.
void CopyText(char *dst, const char *src) { snprintf(dst, SIM_ERROR_TEXT_SIZE, "%s", src); }

// The parameters a channel keeps (columns as SimConfigRule).
constexpr SimConfigRule kSimConfigRules[] = {
    {DATA_RATE, 0, ALL_PROTOCOLS},  // the connect rate
    {LOOPBACK, 0, ALL_PROTOCOLS},
    {NODE_ADDRESS, 0, PWM},
    {NETWORK_LINE, 0, PWM},
    {P1_MIN, 0, KLINE},
    {P1_MAX, 40, KLINE},
    {P2_MIN, 0, KLINE},
    {P2_MAX, 0, KLINE},
    {P3_MIN, 110, KLINE},
    {P3_MAX, 0xFFFF, KLINE},
    {P4_MIN, 10, KLINE},
    {P4_MAX, 40, KLINE},
    {W0, 300, KLINE},
    {W1, 300, KLINE},
    {W2, 20, KLINE},
    {W3, 20, KLINE},
    {W4, 50, KLINE},
    {W5, 300, KLINE},
    {TIDLE, 300, KLINE},
    {TINIL, 25, KLINE},
    {TWUP, 50, KLINE},
    {PARITY, 0, KLINE},
    {DATA_BITS, 0, KLINE},
    {FIVE_BAUD_MOD, 0, KLINE},
    {BIT_SAMPLE_POINT, 80, CAN_BUS},
    {SYNC_JUMP_WIDTH, 15, CAN_BUS},
    {ISO15765_BS, 0, ProtocolBit(ISO15765)},
    {ISO15765_STMIN, 0, ProtocolBit(ISO15765)},
    {BS_TX, 0xFFFF, ProtocolBit(ISO15765)},
    {STMIN_TX, 0xFFFF, ProtocolBit(ISO15765)},
    {ISO15765_WFT_MAX, 0, ProtocolBit(ISO15765)},
};

}  // namespace

// Both columns must fit: P1_MAX has a rule, but asking for it with CAN gives null because its mask
// holds just the two K-line protocols.
const SimConfigRule *SimFindConfigRule(uint32_t parameter, uint32_t protocolId) {
    for (const SimConfigRule &r : kSimConfigRules)
        if (r.Parameter == parameter && (r.Protocols & ProtocolBit(protocolId))) return &r;
    return nullptr;
}

int32_t SimFail(int32_t status, const char *format, ...) {
    va_list args;
    va_start(args, format);
    // A text longer than the buffer is cut at 79 characters. The previous error text is
    // overwritten, so the latest failure is the one reported.
    vsnprintf(gSimDevice.LastError, sizeof gSimDevice.LastError, format, args);
    va_end(args);
    // This limit imitates an interface that gives no error text: the caller still gets the status,
    // but the stored description is blank.
    if (gSimDevice.Limits.EmptyLastError) gSimDevice.LastError[0] = '\0';
    return status;
}

namespace {

// Numbers the call among the recorded calls of the same kind, starting at 1, since a new map entry
// counts from 0. The third recorded connect gets ordinal 3, whatever other calls came between.
void RecordCall(SimEntryPoint entry, uint32_t ioctlId, uint32_t protocolId) {
    if (!gSimDevice.Recording) return;
    // Outside SIM_IOCTL the id has no meaning; clearing it keeps all calls of one entry point
    // under a single count.
    if (entry != SIM_IOCTL) ioctlId = 0;
    // The entry point fills the upper 32 bits of the key and the ioctl id the lower 32, so two
    // different pairs cannot share a count.
    const int ordinal = ++gSimDevice.CallCounts[static_cast<uint64_t>(entry) << 32 | ioctlId];
    gSimDevice.Calls.push_back({entry, ioctlId, ordinal, protocolId});
}

}  // namespace

// A closed device also gives 0, because SimFindChannel finds nothing then.
uint32_t SimChannelProtocol(uint32_t id) {
    const SimChannel *ch = SimFindChannel(id);
    return ch ? ch->ProtocolID : 0;
}

int32_t SimInjected(SimEntryPoint entry, uint32_t ioctlId, uint32_t protocolId) {
    // Recording comes before any failure is chosen, so calls that are made to fail are counted
    // too.
    RecordCall(entry, ioctlId, protocolId);
    // The library answers without the interface only what it knows itself.
    if (gSimDevice.Limits.Presence == SIM_DEVICE_UNPLUGGED && entry != SIM_GET_LAST_ERROR)
        return SimFail(ERR_DEVICE_NOT_CONNECTED, "%s: the interface is not plugged in", kSimEntryNames[entry]);
    // Only opening is refused in this state; calls on a device that is already open go on to the
    // injections below.
    if (gSimDevice.Limits.Presence == SIM_DEVICE_IN_USE && entry == SIM_OPEN)
        return SimFail(ERR_DEVICE_IN_USE, "PassThruOpen: the interface is in use by another program");
    // The first injection in list order that matches and has no skips left decides the result;
    // those after it are not touched by this call.
    for (size_t i = 0; i < gSimDevice.Injections.size(); i++) {
        SimInjection &inj = gSimDevice.Injections[i];
        if (inj.Entry != entry || (inj.IoctlId != 0 && inj.IoctlId != ioctlId)) continue;
        // A skipped injection uses up one skip and the search goes on, so a later entry for the
        // same call can still make it fail.
        if (inj.Skip > 0) {
            inj.Skip--;
            continue;
        }
        // The status is copied first because the erase below leaves `inj` referring to a removed
        // element.
        int32_t status = inj.Status;
        // With Remaining 2, the first failure leaves 1 and the second reaches 0 and removes the
        // entry. A value of 0 or less is never counted down, so that entry stays.
        if (inj.Remaining > 0 && --inj.Remaining == 0)
            gSimDevice.Injections.erase(gSimDevice.Injections.begin() + static_cast<long>(i));
        return SimFail(status, "simulated fault: %s made to return %ld", kSimEntryNames[entry],
                       static_cast<long>(status));
    }
    return STATUS_NOERROR;
}

// The result points into the Channels vector. Connecting or disconnecting a channel can move the
// elements, so the pointer must not be kept past the lock.
SimChannel *SimFindChannel(uint32_t id) {
    if (!gSimDevice.Open) return nullptr;
    for (SimChannel &ch : gSimDevice.Channels)
        if (ch.Id == id) return &ch;
    return nullptr;
}

int SimFlowControlLimit() {
    int fromVehicle =
        gSimDevice.J2534_2 ? gSimVehicle.FlowControlFiltersJ2534_2 : gSimVehicle.FlowControlFiltersJ2534_1;
    // A negative value means that the vehicle sets no limit. Zero is a real override and allows no
    // flow-control filters.
    if (fromVehicle >= 0) return fromVehicle;
    return gSimDevice.J2534_2 ? gSimDevice.Limits.FlowControlFiltersJ2534_2
                              : gSimDevice.Limits.FlowControlFiltersJ2534_1;
}

bool SimKAndLLineInit() {
    // Three states: negative leaves the answer to the device limits, 0 says no and a positive
    // value says yes.
    if (gSimVehicle.KAndLLineInit >= 0) return gSimVehicle.KAndLLineInit != 0;
    return gSimDevice.Limits.KAndLLineInit;
}

SimFamily SimChannelFamily(const SimChannel &ch) {
    switch (ch.ProtocolID) {
        case J1850VPW:
        case J1850PWM:
            return SIM_FAMILY_J1850;
        case ISO9141:
        case ISO14230:
            return SIM_FAMILY_KLINE;
        // For channels made by SimPassThruConnect, what is left here is CAN and ISO15765.
        default:
            return SIM_FAMILY_CAN;
    }
}

// A parameter beyond the table reads as 0, and so does one that has no rule for the channel's
// protocol, unless it was written since SimInitConfig.
uint32_t SimConfig(const SimChannel &ch, uint32_t parameter) {
    return parameter < SIM_CONFIG_SLOTS ? ch.Config[parameter] : 0;
}

// ProtocolID must be set before this call, since it selects the rules. Each parameter in the table
// must be below SIM_CONFIG_SLOTS because the array index is not checked.
void SimInitConfig(SimChannel &ch, uint32_t baudRate) {
    ch.Config.fill(0);
    for (const SimConfigRule &r : kSimConfigRules)
        if (r.Protocols & ProtocolBit(ch.ProtocolID)) ch.Config[r.Parameter] = r.Default;
    // This has to follow the loop, whose DATA_RATE rule would otherwise put the rate back to 0.
    ch.Config[DATA_RATE] = baudRate;
}

void SimCatchUp(uint64_t nowUs) {
    SimLifeAdvance(nowUs);
    for (SimChannel &ch : gSimDevice.Channels) {
        // Each round sends the earliest overdue message, so a channel's transmissions happen in
        // time order. With periods of 10 and 25 ms, first due at 10000 and 25000 us, a catch-up to
        // 30000 sends at 10000, 20000, 25000 and 30000. On a tie the message earlier in the list
        // goes first.
        for (;;) {
            SimPeriodic *due = nullptr;
            for (SimPeriodic &p : ch.Periodic)
                if (p.NextUs <= nowUs && (due == nullptr || p.NextUs < due->NextUs)) due = &p;
            if (due == nullptr) break;
            uint64_t at = due->NextUs;
            // Counting on from the scheduled time, not from nowUs, keeps the period free of drift
            // when calls come late. The interval must not be 0, or the message would stay due and
            // the loop would not end.
            due->NextUs += static_cast<uint64_t>(due->IntervalMs) * 1000;
            SimBytes data = due->Data;  // the transmission may not touch the record
            SimTransmit(ch, data.data(), data.size(), due->TxFlags, at);
        }
    }
}

uint64_t SimNextEventUs(const SimChannel &ch) {
    uint64_t next = UINT64_MAX;
    // Rx is sorted by due time, so its front is the earliest message. The result may lie in the
    // past when something is already due.
    if (!ch.Rx.empty()) next = ch.Rx.front().DueUs;
    for (const SimPeriodic &p : ch.Periodic) next = std::min(next, p.NextUs);
    return next;
}

void SimQueue(SimChannel &ch, uint64_t dueUs, uint64_t timestampUs, uint32_t rxStatus, uint32_t txFlags,
              const SimBytes &data, uint32_t extraDataIndex) {
    // The new message is the one dropped; those already waiting stay as they are.
    if (ch.Rx.size() >= SIM_RX_CAPACITY) {
        ch.Overflow = true;
        return;
    }
    SimRxMsg m{dueUs, ch.NextSeq++, rxStatus, txFlags, timestampUs, extraDataIndex, data};
    // upper_bound finds the place after all equal due times. Adding 200 to a queue of 100, 200,
    // 200, 300 puts it just before 300, so messages due together keep their order of arrival.
    auto at = std::upper_bound(ch.Rx.begin(), ch.Rx.end(), dueUs,
                               [](uint64_t due, const SimRxMsg &x) { return due < x.DueUs; });
    ch.Rx.insert(at, std::move(m));
}

namespace {

// Compares the first Size bytes only: a shorter message fails, a longer one can match, and Size 0
// matches everything. Both sides are masked, so with mask F0 and pattern E8 a byte E3 matches, as
// both give E0.
bool FilterMatches(const SimFilter &f, const SimBytes &data) {
    if (data.size() < f.Size) return false;
    for (size_t i = 0; i < f.Size; i++)
        if ((data[i] & f.Mask[i]) != (f.Pattern[i] & f.Mask[i])) return false;
    return true;
}

bool PwmAccepts(const SimChannel &ch, uint8_t target) {
    // NODE_ADDRESS starts at 0, so target 0 is accepted until the address is set.
    if (target == SimConfig(ch, NODE_ADDRESS)) return true;
    return std::find(ch.FunctTable.begin(), ch.FunctTable.end(), target) != ch.FunctTable.end();
}

// Reads four bytes, highest first: 00 00 07 E8 becomes 0x7E8. The caller must make sure that four
// bytes are there.
uint32_t IdOf(const uint8_t *d) {
    return static_cast<uint32_t>(d[0]) << 24 | static_cast<uint32_t>(d[1]) << 16 | static_cast<uint32_t>(d[2]) << 8 |
           d[3];
}

// Such a filter fits exactly one identifier, so a map lookup can replace the byte-by-byte
// comparison.
bool WholeIdentifier(const SimFilter &f) {
    return f.Type == FLOW_CONTROL_FILTER && f.Size == 4 && IdOf(f.Mask) == 0xFFFFFFFFu;
}

// The position of the flow-control filter of exactly the identifier `data`
// starts with, or SIZE_MAX.
size_t IndexedFlowControl(const SimChannel &ch, const uint8_t *data, size_t size) {
    if (size < 4 || ch.FlowControlById.empty()) return SIZE_MAX;
    auto it = ch.FlowControlById.find(IdOf(data));
    return it == ch.FlowControlById.end() ? SIZE_MAX : it->second;
}

}  // namespace

// The index holds positions in Filters, so removing a filter shifts the later ones and makes the
// index stale until this has run.
void SimFiltersChanged(SimChannel &ch) {
    ch.FlowControlById.clear();
    ch.OtherFilters.clear();
    for (size_t i = 0; i < ch.Filters.size(); i++) {
        const SimFilter &f = ch.Filters[i];
        // emplace refuses an identifier that is already present. The earlier filter keeps the map
        // entry and the duplicate goes to OtherFilters, which preserves the order in which they
        // were started.
        if (WholeIdentifier(f) && ch.FlowControlById.emplace(IdOf(f.Pattern), i).second) continue;
        ch.OtherFilters.push_back(i);
    }
}

bool SimPassesFilters(const SimChannel &ch, const SimBytes &data) {
    // The second byte of a J1850 message is its target address, so a message without one cannot
    // pass.
    if (ch.ProtocolID == J1850PWM && (data.size() < 2 || !PwmAccepts(ch, data[1]))) return false;
    bool pass = false;
    // The loop does not stop at the first pass, because a block filter further on still overrules
    // it. With no filters at all, nothing passes.
    for (size_t i : ch.OtherFilters) {
        const SimFilter &f = ch.Filters[i];
        if (!FilterMatches(f, data)) continue;
        if (f.Type == BLOCK_FILTER) return false;
        // An ISO 15765 channel receives through its flow-control filters.
        if (f.Type == FLOW_CONTROL_FILTER || ch.ProtocolID != ISO15765) pass = true;
    }
    // The indexed filters are consulted last, after any matching block filter has already returned
    // false.
    return pass || IndexedFlowControl(ch, data.data(), data.size()) != SIZE_MAX;
}

const SimFilter *SimFlowControlFilterFor(const SimChannel &ch, const SimBytes &id) {
    // The first in the order started, as a device walks its filters.
    size_t first = IndexedFlowControl(ch, id.data(), id.size());
    for (size_t i : ch.OtherFilters) {
        // OtherFilters is in ascending order, so from here on the indexed filter was started
        // earlier and wins. With the indexed one at 5 and others at 2 and 7, position 2 is tried
        // and 7 is not. Without an indexed match, `first` is SIZE_MAX and all are tried.
        if (i >= first) break;
        const SimFilter &f = ch.Filters[i];
        if (f.Type == FLOW_CONTROL_FILTER && FilterMatches(f, id)) {
            first = i;
            break;
        }
    }
    return first == SIZE_MAX ? nullptr : &ch.Filters[first];
}

// ---- entry points of the device itself -------------------------------------------

int32_t J2534_API SimPassThruOpen(void *pName, uint32_t *pDeviceID) {
    std::lock_guard<std::mutex> lock(gSimMutex);
    if (int32_t injected = SimInjected(SIM_OPEN, 0)) return injected;
    if (pDeviceID == nullptr) return SimFail(ERR_NULL_PARAMETER, "PassThruOpen: no place for the device id");
    // The reason is passed as an argument, not as the format, so a percent sign in it is harmless.
    if (!gSimDevice.OpenRefusal.empty()) return SimFail(ERR_FAILED, "%s", gSimDevice.OpenRefusal.c_str());
    if (gSimDevice.Open) return SimFail(ERR_DEVICE_IN_USE, "PassThruOpen: the device is already open");
    const char *name = static_cast<const char *>(pName);
    // Only the first eight characters are compared, so text after the colon is accepted. A null or
    // empty name opens the device in J2534-1 mode.
    bool mode2 = name != nullptr && strncmp(name, "J2534-2:", 8) == 0;
    if (name != nullptr && name[0] != '\0' && !mode2)
        return SimFail(ERR_DEVICE_NOT_CONNECTED, "PassThruOpen: no device of that name");
    gSimDevice.Open = true;
    gSimDevice.J2534_2 = mode2;
    // NextChannelId is not reset, so channel ids from an earlier session do not match the new
    // channels.
    gSimDevice.Channels.clear();
    *pDeviceID = SIM_DEVICE_ID;
    return STATUS_NOERROR;
}

int32_t J2534_API SimPassThruClose(uint32_t DeviceID) {
    std::lock_guard<std::mutex> lock(gSimMutex);
    if (int32_t injected = SimInjected(SIM_CLOSE, 0)) return injected;
    if (!gSimDevice.Open || DeviceID != SIM_DEVICE_ID)
        return SimFail(ERR_INVALID_DEVICE_ID, "PassThruClose: device id %lu is not open",
                       static_cast<unsigned long>(DeviceID));
    gSimDevice.Open = false;
    gSimDevice.J2534_2 = false;
    // Filters, periodic messages and unread messages belong to the channels and go with them.
    // Injections and recorded calls stay.
    gSimDevice.Channels.clear();
    return STATUS_NOERROR;
}

int32_t J2534_API SimPassThruConnect(uint32_t DeviceID, uint32_t ProtocolID, uint32_t Flags, uint32_t BaudRate,
                                     uint32_t *pChannelID) {
    std::lock_guard<std::mutex> lock(gSimMutex);
    if (int32_t injected = SimInjected(SIM_CONNECT, 0, ProtocolID)) return injected;
    if (!gSimDevice.Open || DeviceID != SIM_DEVICE_ID)
        return SimFail(ERR_INVALID_DEVICE_ID, "PassThruConnect: device id %lu is not open",
                       static_cast<unsigned long>(DeviceID));
    if (pChannelID == nullptr) return SimFail(ERR_NULL_PARAMETER, "PassThruConnect: no place for the channel id");
    const ConnectRule *rule = nullptr;
    for (const ConnectRule &r : kConnectRules)
        if (r.ProtocolID == ProtocolID) rule = &r;
    if (rule == nullptr)
        return SimFail(ERR_INVALID_PROTOCOL_ID, "PassThruConnect: protocol id %lu is not supported",
                       static_cast<unsigned long>(ProtocolID));
    uint32_t allowed = rule->Flags;
    // Extends a local copy of the flags; the rule table is constant and also serves J2534-1 mode.
    if (gSimDevice.J2534_2 && (ProtocolID == CAN || ProtocolID == ISO15765)) allowed |= ISO15765_ADDR_TYPE;
    // Any bit outside the allowed set refuses the connection, even if the other flags are valid.
    if (Flags & ~allowed)
        return SimFail(ERR_INVALID_FLAGS, "PassThruConnect: flags $%lX are not valid for protocol %lu",
                       static_cast<unsigned long>(Flags), static_cast<unsigned long>(ProtocolID));
    if (std::find(std::begin(rule->Rates), std::end(rule->Rates), BaudRate) == std::end(rule->Rates) || BaudRate == 0)
        return SimFail(ERR_INVALID_BAUDRATE, "PassThruConnect: %lu baud is not valid for protocol %lu",
                       static_cast<unsigned long>(BaudRate), static_cast<unsigned long>(ProtocolID));
    // Without ISO9141_K_LINE_ONLY the caller asks for initialisation on both lines, which needs
    // support from the vehicle's override or the device limits.
    if (ProtocolID == ISO9141 && !(Flags & ISO9141_K_LINE_ONLY) && !SimKAndLLineInit())
        return SimFail(ERR_NOT_SUPPORTED, "PassThruConnect: this device cannot initialise on K and L line");
    // One channel per protocol id is allowed. CAN and ISO15765 are different ids and can be
    // connected together.
    for (const SimChannel &ch : gSimDevice.Channels)
        if (ch.ProtocolID == ProtocolID)
            return SimFail(ERR_CHANNEL_IN_USE, "PassThruConnect: protocol %lu is already connected",
                           static_cast<unsigned long>(ProtocolID));
    if (gSimDevice.Channels.size() >= SIM_MAX_CHANNELS)
        return SimFail(ERR_EXCEEDED_LIMIT, "PassThruConnect: all %d channels are in use", SIM_MAX_CHANNELS);
    // The empty braces zero the plain members, so Overflow starts false and NextSeq at 0.
    SimChannel ch{};
    ch.Id = gSimDevice.NextChannelId++;
    ch.ProtocolID = ProtocolID;
    ch.Flags = Flags;
    SimInitConfig(ch, BaudRate);
    // The bus was idle before the channel existed.
    ch.BusFreeUs = 0;
    gSimDevice.Channels.push_back(ch);
    *pChannelID = ch.Id;
    return STATUS_NOERROR;
}

int32_t J2534_API SimPassThruDisconnect(uint32_t ChannelID) {
    std::lock_guard<std::mutex> lock(gSimMutex);
    // The protocol is looked up now because the channel is gone once the call succeeds.
    if (int32_t injected = SimInjected(SIM_DISCONNECT, 0, SimChannelProtocol(ChannelID))) return injected;
    auto &chs = gSimDevice.Channels;
    auto it = std::find_if(chs.begin(), chs.end(), [&](const SimChannel &c) { return c.Id == ChannelID; });
    if (!gSimDevice.Open || it == chs.end())
        return SimFail(ERR_INVALID_CHANNEL_ID, "PassThruDisconnect: channel id %lu is not connected",
                       static_cast<unsigned long>(ChannelID));
    // Later channels move down in the vector but keep their ids, which is why channels are found
    // by id and not by position.
    chs.erase(it);
    return STATUS_NOERROR;
}

int32_t J2534_API SimPassThruSetProgrammingVoltage(uint32_t DeviceID, uint32_t PinNumber, uint32_t Voltage) {
    // Pins of the J1962 connector that can carry a programming voltage.
    static const uint32_t kPins[] = {0, 6, 9, 11, 12, 13, 14, 15};
    constexpr uint32_t VOLTAGE_OFF = 0xFFFFFFFE, SHORT_TO_GROUND = 0xFFFFFFFF;
    std::lock_guard<std::mutex> lock(gSimMutex);
    if (int32_t injected = SimInjected(SIM_SET_PROGRAMMING_VOLTAGE, 0)) return injected;
    if (!gSimDevice.Open || DeviceID != SIM_DEVICE_ID)
        return SimFail(ERR_INVALID_DEVICE_ID, "PassThruSetProgrammingVoltage: device id %lu is not open",
                       static_cast<unsigned long>(DeviceID));
    if (std::find(std::begin(kPins), std::end(kPins), PinNumber) == std::end(kPins))
        return SimFail(ERR_PIN_INVALID, "PassThruSetProgrammingVoltage: pin %lu",
                       static_cast<unsigned long>(PinNumber));
    // Both ends are allowed: 5000 and 20000 mV pass, 4999 and 20001 do not. The two special values
    // lie far above the range and are exempted first.
    if (Voltage != VOLTAGE_OFF && Voltage != SHORT_TO_GROUND && (Voltage < 5000 || Voltage > 20000))
        return SimFail(ERR_EXCEEDED_LIMIT, "PassThruSetProgrammingVoltage: %lu mV is out of range",
                       static_cast<unsigned long>(Voltage));
    // Switching off and shorting to ground both exceed 20000 and are stored as 0, while 12000 is
    // stored as it is. The pin is checked but not kept.
    gSimDevice.ProgVoltageMv = Voltage <= 20000 ? Voltage : 0;
    return STATUS_NOERROR;
}

int32_t J2534_API SimPassThruReadVersion(uint32_t DeviceID, char *pFirmwareVersion, char *pDllVersion,
                                         char *pApiVersion) {
    std::lock_guard<std::mutex> lock(gSimMutex);
    if (int32_t injected = SimInjected(SIM_READ_VERSION, 0)) return injected;
    if (!gSimDevice.Open || DeviceID != SIM_DEVICE_ID)
        return SimFail(ERR_INVALID_DEVICE_ID, "PassThruReadVersion: device id %lu is not open",
                       static_cast<unsigned long>(DeviceID));
    // All three pointers are checked before the first copy, so a refused call writes to none of
    // the buffers.
    if (!pFirmwareVersion || !pDllVersion || !pApiVersion)
        return SimFail(ERR_NULL_PARAMETER, "PassThruReadVersion: a text pointer is null");
    CopyText(pFirmwareVersion, kFirmwareVersion);
    CopyText(pDllVersion, kDllVersion);
    CopyText(pApiVersion, kApiVersion);
    return STATUS_NOERROR;
}

int32_t J2534_API SimPassThruGetLastError(char *pErrorDescription) {
    std::lock_guard<std::mutex> lock(gSimMutex);
    if (int32_t injected = SimInjected(SIM_GET_LAST_ERROR, 0)) return injected;
    // Returns the status without SimFail, so the stored text survives and can still be fetched
    // with a valid pointer.
    if (pErrorDescription == nullptr) return ERR_NULL_PARAMETER;
    // Reading does not clear the text; a second call gets the same one if no failure came between.
    CopyText(pErrorDescription, gSimDevice.LastError);
    return STATUS_NOERROR;
}
