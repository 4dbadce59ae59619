// device.h - the simulated pass-thru device: channels, filters, periodic messages, receive queues
//
// One device, one global record, guarded by gSimMutex. Time is event-driven:
// a transmission computes everything the bus will carry because of it (echo,
// indications, every ECU's answer) and queues it with its device time stamp;
// PassThruReadMsgs hands out what is due and otherwise sleeps, without the
// lock, until the next event. Periodic messages are sent lazily, for every
// period that has passed, at the next entry-point call.
#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "passthru/j2534.h"
#include "sim/sim_control.h"
#include "sim/vehicle.h"

constexpr uint32_t SIM_DEVICE_ID = 1;
constexpr uint32_t SIM_FIRST_CHANNEL_ID = 0x100;  // never equal to the device id
constexpr int SIM_MAX_CHANNELS = 8;
constexpr int SIM_MAX_PASS_BLOCK_FILTERS = 10;  // per channel
constexpr int SIM_DEFAULT_FC_FILTERS_J2534_1 = 10;
constexpr int SIM_DEFAULT_FC_FILTERS_J2534_2 = 240;
constexpr int SIM_MAX_PERIODIC_MSGS = 10;  // per channel
constexpr size_t SIM_FILTER_MAX_BYTES = 12;
constexpr size_t SIM_RX_CAPACITY = 1000;    // messages a channel buffers
constexpr size_t SIM_ERROR_TEXT_SIZE = 80;  // PassThruGetLastError's buffer
constexpr int SIM_MAX_INJECTIONS = 16;
constexpr int SIM_FUNCT_TABLE_SIZE = 32;
constexpr int SIM_CONFIG_SLOTS = 0x26;  // parameters DATA_RATE .. ISO15765_WFT_MAX

struct SimFilter {
    uint32_t Id;
    uint32_t Type;     // PASS_FILTER, BLOCK_FILTER, FLOW_CONTROL_FILTER
    uint32_t TxFlags;  // of the pattern message (padding for flow control)
    size_t Size;
    uint8_t Mask[SIM_FILTER_MAX_BYTES];
    uint8_t Pattern[SIM_FILTER_MAX_BYTES];
    size_t FlowSize;
    uint8_t Flow[SIM_FILTER_MAX_BYTES];  // flow-control identifier
};

struct SimPeriodic {
    uint32_t Id;
    uint32_t IntervalMs;
    uint64_t NextUs;  // device time of the next transmission
    uint32_t TxFlags;
    SimBytes Data;
};

// A message waiting in a channel's receive queue.
struct SimRxMsg {
    uint64_t DueUs;  // when the device has it (>= the time stamp)
    uint64_t Seq;    // keeps equal due times in the order queued
    uint32_t RxStatus;
    uint32_t TxFlags;
    uint64_t TimestampUs;
    uint32_t ExtraDataIndex;
    SimBytes Data;
};

// A time during which the CAN bus carries frames: [StartUs, EndUs).
struct SimBusyTime {
    uint64_t StartUs;
    uint64_t EndUs;
};

struct SimChannel {
    uint32_t Id;
    uint32_t ProtocolID;
    uint32_t Flags;                                 // connect flags
    std::array<uint32_t, SIM_CONFIG_SLOTS> Config;  // SET_CONFIG values by parameter
    uint32_t MixedFormat;                           // CAN_MIXED_FORMAT (J2534-2)
    std::vector<SimFilter> Filters;                 // in the order started; SimFiltersChanged after each change
    // The flow-control filters of one whole 4-byte identifier (mask FF FF FF
    // FF), by that identifier, and the positions of all other filters: an
    // answer finds its filter at once however many ECUs there are. Rebuilt
    // by SimFiltersChanged.
    std::unordered_map<uint32_t, size_t> FlowControlById;
    std::vector<size_t> OtherFilters;
    std::vector<SimPeriodic> Periodic;
    std::deque<SimRxMsg> Rx;  // in order of DueUs
    bool Overflow;            // messages were lost since the last read
    uint64_t NextSeq;
    uint64_t BusFreeUs;               // K-line and J1850: end of the last message on the bus
    std::vector<SimBusyTime> CanBusy;  // CAN: the frames to come and the latest ones, sorted, merged
    SimInit Session;                  // K-line initialisation in force
    std::vector<uint8_t> FunctTable;  // J1850 PWM functional addresses
};

struct SimInjection {
    SimEntryPoint Entry;
    uint32_t IoctlId;  // 0 = any ioctl
    int32_t Status;
    int Remaining;  // SIM_FAIL_ALWAYS or calls left
    int Skip;       // matching calls that go through before it fails
};

constexpr SimDeviceLimits kSimDefaultLimits = {SIM_DEFAULT_FC_FILTERS_J2534_1, SIM_DEFAULT_FC_FILTERS_J2534_2, true,
                                               false, SIM_DEVICE_READY, false};

struct SimDevice {
    bool Open = false;
    bool J2534_2 = false;  // opened as "J2534-2:"
    uint32_t NextChannelId = SIM_FIRST_CHANNEL_ID;
    uint32_t NextObjectId = 1;  // filters and periodic messages
    std::vector<SimChannel> Channels;
    char LastError[SIM_ERROR_TEXT_SIZE] = "";
    SimDeviceLimits Limits = kSimDefaultLimits;
    std::vector<SimInjection> Injections;
    bool Recording = false;      // the calls are recorded (SimStartRecording)
    std::vector<SimCall> Calls;  // the calls recorded, in order
    std::unordered_map<uint64_t, int> CallCounts;  // recorded calls by entry point (high half) and ioctl id
    std::string OpenRefusal;  // non-empty: PassThruOpen fails with this reason
    uint32_t ProgVoltageMv = 0;
};

extern SimDevice gSimDevice;  // the device; written by the entry points and sim_control.h, under gSimMutex
extern std::mutex gSimMutex;  // guards gSimDevice and gSimVehicle; never held while sleeping

// Records `status` with a description for PassThruGetLastError and returns it.
int32_t SimFail(int32_t status, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Every entry point starts here: the call is recorded (while recording),
// with the protocol it connects or of the channel it names, and the status
// of an injected failure of it, or of an interface that is unplugged or in
// use, is returned (0 when none); an injected one is consumed.
int32_t SimInjected(SimEntryPoint entry, uint32_t ioctlId, uint32_t protocolId = 0);

// The protocol of the channel `id`, 0 when there is none.
uint32_t SimChannelProtocol(uint32_t id);

SimChannel *SimFindChannel(uint32_t id);

// The device's limits with the vehicle's overrides applied.
int SimFlowControlLimit();
bool SimKAndLLineInit();

// The family of a channel's protocol id.
SimFamily SimChannelFamily(const SimChannel &ch);

// Follows the vehicle's life up to `nowUs`, then sends every periodic
// message due up to then on every channel.
void SimCatchUp(uint64_t nowUs);

// The earliest device time at which something happens on `ch` (a queued
// message becomes due, a periodic message is sent); UINT64_MAX when nothing.
uint64_t SimNextEventUs(const SimChannel &ch);

// Puts a message into the receive queue as the device has it at `dueUs`
// (callers check the filters first; loopback copies bypass them). A full
// queue loses the message and marks the overflow.
void SimQueue(SimChannel &ch, uint64_t dueUs, uint64_t timestampUs, uint32_t rxStatus, uint32_t txFlags,
              const SimBytes &data, uint32_t extraDataIndex);

// True when the channel's filters let a received message with these bytes
// through: a matching pass filter (flow-control filter on ISO 15765) and no
// matching block filter; on J1850 PWM the target must also be the node
// address or in the functional lookup table.
bool SimPassesFilters(const SimChannel &ch, const SimBytes &data);

// The flow-control filter whose pattern matches the CAN identifier `id`
// (4 bytes), or null.
const SimFilter *SimFlowControlFilterFor(const SimChannel &ch, const SimBytes &id);

// Rebuilds the channel's filter index after Filters changed.
void SimFiltersChanged(SimChannel &ch);

// A configuration parameter a channel keeps. Columns: parameter, default
// (J2534 units: P times in 0.5 ms, W times in ms), protocols it applies to
// (bit n = protocol id n).
struct SimConfigRule {
    uint32_t Parameter;
    uint32_t Default;
    uint32_t Protocols;
};

// The rule of `parameter` on a channel of `protocolId`, or null.
const SimConfigRule *SimFindConfigRule(uint32_t parameter, uint32_t protocolId);

// The channel's configuration value (J2534 units).
uint32_t SimConfig(const SimChannel &ch, uint32_t parameter);

// Default configuration of a new channel.
void SimInitConfig(SimChannel &ch, uint32_t baudRate);
