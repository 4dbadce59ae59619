// channel.cc - reading, writing, filters and periodic messages of a simulated channel
#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "sim/bus.h"
#include "sim/device.h"
#include "sim/sim_api.h"

namespace {

// The longest single sleep while a read waits: a disconnect or close from
// another thread (kavel's Ctrl-C handler) is noticed within this time.
constexpr uint64_t MAX_SLEEP_SLICE_US = 50000;
// Both limits are inclusive and in milliseconds. SimPassThruStartPeriodicMsg spells the same two
// numbers out in its error text, so a change here needs one there too.
constexpr uint32_t MIN_PERIOD_MS = 5;
constexpr uint32_t MAX_PERIOD_MS = 65535;

// Data sizes a message of each protocol may have. Columns: protocol id,
// smallest and largest DataSize.
struct SizeRule {
    uint32_t ProtocolID;
    uint32_t Min;
    uint32_t Max;
};
// Sizes count the whole data field. For CAN and ISO15765 that includes the four identifier bytes:
// 4 is an identifier without data, 12 adds eight data bytes, and 4099 is 4 + 4095. A protocol
// without a row here has no valid size, so CheckMessage turns down its messages.
constexpr SizeRule kSizeRules[] = {
    {J1850VPW, 1, 12}, {J1850PWM, 1, 12}, {ISO9141, 1, 12}, {ISO14230, 1, 260}, {CAN, 4, 12}, {ISO15765, 4, 4099},
};

bool SizeValid(uint32_t protocolId, uint32_t size) {
    for (const SizeRule &r : kSizeRules)
        if (r.ProtocolID == protocolId) return size >= r.Min && size <= r.Max;
    return false;
}

// Checks one message the application hands to the device for this channel;
// returns a status (with the last-error text) or 0.
int32_t CheckMessage(const SimChannel &ch, const PASSTHRU_MSG &m, const char *what) {
    if (m.ProtocolID != ch.ProtocolID)
        return SimFail(ERR_MSG_PROTOCOL_ID, "%s: message protocol %lu on a protocol %lu channel", what,
                       static_cast<unsigned long>(m.ProtocolID), static_cast<unsigned long>(ch.ProtocolID));
    if (!SizeValid(ch.ProtocolID, m.DataSize))
        return SimFail(ERR_INVALID_MSG, "%s: %lu data bytes are not valid here", what,
                       static_cast<unsigned long>(m.DataSize));
    // A channel opened with CAN_ID_BOTH takes either identifier length. Otherwise the message must
    // match the channel: with CAN_29BIT_ID clear on the channel, a message that sets it is
    // refused. Comparing each flag with 0 first makes both sides plain booleans.
    if ((ch.ProtocolID == CAN || ch.ProtocolID == ISO15765) && !(ch.Flags & CAN_ID_BOTH) &&
        ((m.TxFlags & CAN_29BIT_ID) != 0) != ((ch.Flags & CAN_29BIT_ID) != 0))
        return SimFail(ERR_INVALID_MSG, "%s: the identifier length differs from the channel's", what);
    return STATUS_NOERROR;
}

// Tells whether an ISO15765 message is too long for a single frame. Without ISO15765_ADDR_TYPE, 11
// bytes (4 of identifier and 7 of payload) still count as one frame, and 12 do not. Writing then
// requires a matching flow-control filter, and a periodic message is refused.
bool NeedsSegmentation(const PASSTHRU_MSG &m) {
    size_t header = (m.TxFlags & ISO15765_ADDR_TYPE) ? 5 : 4;
    return m.ProtocolID == ISO15765 && m.DataSize > header + 7;
}

void CopyOut(const SimChannel &ch, const SimRxMsg &r, PASSTHRU_MSG *out) {
    out->ProtocolID = ch.ProtocolID;
    out->RxStatus = r.RxStatus;
    out->TxFlags = r.TxFlags;
    // The queue keeps 64-bit times, and only the copy for the application is cut down. The value
    // starts again from 0 after 4,294,967,296 microseconds, about 71.6 minutes.
    out->Timestamp = static_cast<uint32_t>(r.TimestampUs);  // J2534 time stamps wrap at 32 bits
    // Never more than the caller's message holds, whatever the vehicle says.
    const size_t size = std::min<size_t>(r.Data.size(), PASSTHRU_MSG_DATA_SIZE);
    out->DataSize = static_cast<uint32_t>(size);
    // Capped to the copied size, so the index cannot point past the data when the message was
    // shortened above.
    out->ExtraDataIndex = std::min<uint32_t>(r.ExtraDataIndex, static_cast<uint32_t>(size));
    if (size) memcpy(out->Data, r.Data.data(), size);
}

// The start of every channel call: the lock taken, an injected fault or an
// unknown channel turned into Status, and the periodic messages that are
// due sent, so that the call sees the bus as it is now.
struct ChannelCall {
    // Held until the entry function returns, because the ChannelCall is a local there. Read and
    // write release it for the time they sleep.
    std::unique_lock<std::mutex> Lock;
    // Stays null whenever Status is an error, so callers must test Status first. The pointer is
    // good only while Lock is held without a break.
    SimChannel *Ch = nullptr;
    int32_t Status = STATUS_NOERROR;

    ChannelCall(SimEntryPoint entry, uint32_t id) : Lock(gSimMutex) {
        // The injected fault is asked for before the channel is looked up, so it takes precedence
        // over ERR_INVALID_CHANNEL_ID. In both failure cases the constructor returns before
        // SimCatchUp.
        if ((Status = SimInjected(entry, 0, SimChannelProtocol(id))) != STATUS_NOERROR) return;
        Ch = SimFindChannel(id);
        if (Ch == nullptr) {
            Status = SimFail(ERR_INVALID_CHANNEL_ID, "%s: channel id %lu is not connected", kSimEntryNames[entry],
                             static_cast<unsigned long>(id));
            return;
        }
        SimCatchUp(PlatformNowUs());
    }
};

// Works on any vector whose elements have an Id, here the periodic messages and the filters of one
// channel. False means that the id was not in that list, which the callers report as an invalid
// id.
template <typename T>
bool EraseById(std::vector<T> &items, uint32_t id) {
    auto it = std::find_if(items.begin(), items.end(), [id](const T &x) { return x.Id == id; });
    if (it == items.end()) return false;
    items.erase(it);
    return true;
}

// The size is checked before the copy, since the destination is one of the fixed arrays of a
// SimFilter. On failure neither *to nor *size is changed.
int32_t CopyFilterBytes(const PASSTHRU_MSG *m, uint8_t *to, size_t *size) {
    if (m->DataSize == 0 || m->DataSize > SIM_FILTER_MAX_BYTES)
        return SimFail(ERR_INVALID_MSG, "PassThruStartMsgFilter: %lu filter bytes (1 to 12 allowed)",
                       static_cast<unsigned long>(m->DataSize));
    memcpy(to, m->Data, m->DataSize);
    *size = m->DataSize;
    return STATUS_NOERROR;
}

}  // namespace

// Loops over three steps: bring the bus up to date, move the messages that are due into pMsg, then
// sleep until something may have changed. It ends when the requested count is reached or the
// deadline has passed, and *pNumMsgs then holds the number delivered, even when the status is an
// error.
int32_t J2534_API SimPassThruReadMsgs(uint32_t ChannelID, PASSTHRU_MSG *pMsg, uint32_t *pNumMsgs, uint32_t Timeout) {
    ChannelCall call(SIM_READ_MSGS, ChannelID);
    if (call.Status != STATUS_NOERROR) {
        if (pNumMsgs) *pNumMsgs = 0;
        return call.Status;
    }
    if (pMsg == nullptr || pNumMsgs == nullptr)
        return SimFail(ERR_NULL_PARAMETER, "PassThruReadMsgs: a pointer is null");
    uint32_t wanted = *pNumMsgs;
    uint32_t got = 0;
    // A request for zero messages succeeds at once and leaves the receive queue and its overflow
    // mark alone.
    if (wanted == 0) return STATUS_NOERROR;
    *pNumMsgs = 0;
    // Widened before multiplying, because a Timeout above 4,294,967 ms would overflow 32 bits once
    // turned into microseconds. With a Timeout of 0 the deadline is already reached on the first
    // pass, so the read takes what is there and does not sleep.
    uint64_t deadline = PlatformNowUs() + static_cast<uint64_t>(Timeout) * 1000;
    bool lost = false;
    for (;;) {
        uint64_t now = PlatformNowUs();
        SimCatchUp(now);
        // Looked up anew on each pass, because the lock was released during the sleep and the
        // channel may be gone. A pointer kept from before, call.Ch included, could dangle.
        SimChannel *ch = SimFindChannel(ChannelID);
        if (ch == nullptr) {  // disconnected or closed while this read waited
            *pNumMsgs = got;
            return SimFail(ERR_INVALID_CHANNEL_ID, "PassThruReadMsgs: channel %lu was disconnected",
                           static_cast<unsigned long>(ChannelID));
        }
        // Stops at the first message that is not yet due, so messages leave strictly in queue
        // order.
        while (got < wanted && !ch->Rx.empty() && ch->Rx.front().DueUs <= now) {
            CopyOut(*ch, ch->Rx.front(), &pMsg[got++]);
            ch->Rx.pop_front();
        }
        // The mark is cleared as it is seen, so one overflow is reported by one read. It is
        // remembered in lost because the loop may go on for more passes before returning.
        if (ch->Overflow) {
            lost = true;
            ch->Overflow = false;
        }
        // Tested after the queue was emptied with the same now, so a message due exactly at the
        // deadline is still delivered.
        if (got == wanted || now >= deadline) break;
        // The earliest of three times wins. With now at 1,000,000, a deadline of 1,200,000 and no
        // event before that, the thread wakes at 1,050,000 and looks again.
        uint64_t wake = std::min({SimNextEventUs(*ch), deadline, now + MAX_SLEEP_SLICE_US});
        // Other threads need the mutex to write to or disconnect the channel while this one waits.
        call.Lock.unlock();
        PlatformSleepUntilUs(wake);
        call.Lock.lock();
    }
    *pNumMsgs = got;
    // Overflow outranks the other results, even if all requested messages arrived. Those delivered
    // are still valid and counted in *pNumMsgs.
    if (lost)
        return SimFail(ERR_BUFFER_OVERFLOW, "PassThruReadMsgs: the receive buffer overflowed, messages were lost");
    if (got == 0 && Timeout > 0 && gSimDevice.Limits.EmptyReadTimesOut)
        return SimFail(ERR_TIMEOUT, "PassThruReadMsgs: no message before the time-out");
    if (got == 0) return SimFail(ERR_BUFFER_EMPTY, "PassThruReadMsgs: no message");
    // A partial read is a time-out only if the caller agreed to wait. Getting 3 of 10 gives
    // ERR_TIMEOUT with a non-zero Timeout, but success with a Timeout of 0.
    if (got < wanted && Timeout > 0)
        return SimFail(ERR_TIMEOUT, "PassThruReadMsgs: %lu of %lu messages before the time-out",
                       static_cast<unsigned long>(got), static_cast<unsigned long>(wanted));
    return STATUS_NOERROR;
}

// Works in two passes: every message is checked first, and only then is the first one transmitted.
// One bad message therefore means that nothing is sent and *pNumMsgs becomes 0.
int32_t J2534_API SimPassThruWriteMsgs(uint32_t ChannelID, PASSTHRU_MSG *pMsg, uint32_t *pNumMsgs, uint32_t Timeout) {
    ChannelCall call(SIM_WRITE_MSGS, ChannelID);
    if (call.Status != STATUS_NOERROR) {
        if (pNumMsgs) *pNumMsgs = 0;
        return call.Status;
    }
    SimChannel *ch = call.Ch;
    if (pMsg == nullptr || pNumMsgs == nullptr)
        return SimFail(ERR_NULL_PARAMETER, "PassThruWriteMsgs: a pointer is null");
    uint64_t now = PlatformNowUs();
    int32_t status = STATUS_NOERROR;
    uint32_t count = *pNumMsgs;
    for (uint32_t i = 0; i < count; i++) {
        if ((status = CheckMessage(*ch, pMsg[i], "PassThruWriteMsgs")) != 0) break;
        if (NeedsSegmentation(pMsg[i])) {
            // Reading four bytes is within the message, since CheckMessage has passed it and
            // NeedsSegmentation is true only for more than 11 bytes.
            SimBytes id(pMsg[i].Data, pMsg[i].Data + 4);
            // The filter's flow-control message must begin with the same four identifier bytes as
            // the outgoing message. Testing FlowSize first keeps shorter entries out of the
            // comparison.
            bool flow = std::any_of(ch->Filters.begin(), ch->Filters.end(), [&](const SimFilter &f) {
                return f.Type == FLOW_CONTROL_FILTER && f.FlowSize >= 4 && memcmp(f.Flow, id.data(), 4) == 0;
            });
            if (!flow) {
                status = SimFail(ERR_NO_FLOW_CONTROL, "PassThruWriteMsgs: no flow-control filter for this identifier");
                break;
            }
        }
    }
    if (status != STATUS_NOERROR) {
        *pNumMsgs = 0;
        return status;
    }
    uint64_t end = now;
    // Each message starts no earlier than the end of the one before, so end finishes as the time
    // when the last one is off the bus. With a count of 0 it stays at now.
    for (uint32_t i = 0; i < count; i++) end = SimTransmit(*ch, pMsg[i].Data, pMsg[i].DataSize, pMsg[i].TxFlags, end);
    if (Timeout == 0) return STATUS_NOERROR;  // queued; the application does not wait
    // A blocking write returns when the last message is on the bus.
    uint64_t limit = now + static_cast<uint64_t>(Timeout) * 1000;
    // From here on ch must not be used, since another thread may disconnect the channel while the
    // lock is free. The rest needs only local values.
    call.Lock.unlock();
    PlatformSleepUntilUs(std::min(end, limit));
    call.Lock.lock();
    // By now all messages have gone through SimTransmit, so this status says that they end too
    // late and does not withdraw them.
    if (end > limit)
        return SimFail(ERR_TIMEOUT, "PassThruWriteMsgs: the messages were not sent within %lu ms",
                       static_cast<unsigned long>(Timeout));
    return STATUS_NOERROR;
}

int32_t J2534_API SimPassThruStartPeriodicMsg(uint32_t ChannelID, PASSTHRU_MSG *pMsg, uint32_t *pMsgID,
                                              uint32_t TimeInterval) {
    ChannelCall call(SIM_START_PERIODIC_MSG, ChannelID);
    if (call.Status != STATUS_NOERROR) return call.Status;
    SimChannel *ch = call.Ch;
    int32_t status = STATUS_NOERROR;
    if (pMsg == nullptr || pMsgID == nullptr)
        return SimFail(ERR_NULL_PARAMETER, "PassThruStartPeriodicMsg: a pointer is null");
    if (TimeInterval < MIN_PERIOD_MS || TimeInterval > MAX_PERIOD_MS)
        return SimFail(ERR_INVALID_TIME_INTERVAL, "PassThruStartPeriodicMsg: %lu ms (5 to 65535 allowed)",
                       static_cast<unsigned long>(TimeInterval));
    if ((status = CheckMessage(*ch, *pMsg, "PassThruStartPeriodicMsg")) != 0) return status;
    if (NeedsSegmentation(*pMsg))
        return SimFail(ERR_INVALID_MSG, "PassThruStartPeriodicMsg: a periodic message must fit one frame");
    // The limit applies to each channel separately, as the list belongs to the channel.
    if (ch->Periodic.size() >= SIM_MAX_PERIODIC_MSGS)
        return SimFail(ERR_EXCEEDED_LIMIT, "PassThruStartPeriodicMsg: %d periodic messages are running",
                       SIM_MAX_PERIODIC_MSGS);
    uint64_t now = PlatformNowUs();
    SimPeriodic p;
    // Filters draw their ids from this same counter, which gSimMutex guards.
    p.Id = gSimDevice.NextObjectId++;
    p.IntervalMs = TimeInterval;
    p.NextUs = now + static_cast<uint64_t>(TimeInterval) * 1000;  // first one after one period
    p.TxFlags = pMsg->TxFlags;
    // The bytes are copied because the message is sent again long after this call, when the caller
    // may have reused its buffer.
    p.Data.assign(pMsg->Data, pMsg->Data + pMsg->DataSize);
    ch->Periodic.push_back(p);
    *pMsgID = p.Id;
    return STATUS_NOERROR;
}

int32_t J2534_API SimPassThruStopPeriodicMsg(uint32_t ChannelID, uint32_t MsgID) {
    ChannelCall call(SIM_STOP_PERIODIC_MSG, ChannelID);
    if (call.Status != STATUS_NOERROR) return call.Status;
    if (!EraseById(call.Ch->Periodic, MsgID))
        return SimFail(ERR_INVALID_MSG_ID, "PassThruStopPeriodicMsg: no periodic message %lu",
                       static_cast<unsigned long>(MsgID));
    return STATUS_NOERROR;
}

int32_t J2534_API SimPassThruStartMsgFilter(uint32_t ChannelID, uint32_t FilterType, PASSTHRU_MSG *pMaskMsg,
                                            PASSTHRU_MSG *pPatternMsg, PASSTHRU_MSG *pFlowControlMsg,
                                            uint32_t *pFilterID) {
    ChannelCall call(SIM_START_MSG_FILTER, ChannelID);
    if (call.Status != STATUS_NOERROR) return call.Status;
    SimChannel *ch = call.Ch;
    int32_t status = STATUS_NOERROR;
    if (FilterType != PASS_FILTER && FilterType != BLOCK_FILTER && FilterType != FLOW_CONTROL_FILTER)
        return SimFail(ERR_FAILED, "PassThruStartMsgFilter: filter type %lu", static_cast<unsigned long>(FilterType));
    bool flow = FilterType == FLOW_CONTROL_FILTER;
    if (pMaskMsg == nullptr || pPatternMsg == nullptr || pFilterID == nullptr || (flow && pFlowControlMsg == nullptr))
        return SimFail(ERR_NULL_PARAMETER, "PassThruStartMsgFilter: a message pointer is null");
    if (flow && ch->ProtocolID != ISO15765)
        return SimFail(ERR_INVALID_MSG, "PassThruStartMsgFilter: flow-control filters are for ISO 15765 only");
    if (!flow && pFlowControlMsg != nullptr)
        return SimFail(ERR_INVALID_MSG, "PassThruStartMsgFilter: a flow-control message for a non-flow-control filter");
    // For pass and block filters pFlowControlMsg is null here, and the test of m skips it.
    for (const PASSTHRU_MSG *m : {pMaskMsg, pPatternMsg, pFlowControlMsg})
        if (m && m->ProtocolID != ch->ProtocolID)
            return SimFail(ERR_MSG_PROTOCOL_ID,
                           "PassThruStartMsgFilter: message protocol %lu on a protocol %lu channel",
                           static_cast<unsigned long>(m->ProtocolID), static_cast<unsigned long>(ch->ProtocolID));
    if (pMaskMsg->DataSize != pPatternMsg->DataSize)
        return SimFail(ERR_INVALID_MSG, "PassThruStartMsgFilter: mask and pattern differ in size");
    // Zeroed so that a pass or block filter keeps a FlowSize of 0.
    SimFilter f{};
    f.Type = FilterType;
    f.TxFlags = pPatternMsg->TxFlags;
    // Mask and pattern both store their length in f.Size, which works only because the sizes were
    // compared above.
    if ((status = CopyFilterBytes(pMaskMsg, f.Mask, &f.Size)) != 0) return status;
    if ((status = CopyFilterBytes(pPatternMsg, f.Pattern, &f.Size)) != 0) return status;
    if (flow && (status = CopyFilterBytes(pFlowControlMsg, f.Flow, &f.FlowSize)) != 0) return status;
    // Counts the filters that share a limit with the new one: flow-control filters form one group,
    // pass and block filters together the other.
    int same = 0;
    for (const SimFilter &g : ch->Filters) {
        if ((g.Type == FLOW_CONTROL_FILTER) != flow) continue;
        same++;
        // Either match is enough for a refusal: the same pattern with another flow-control
        // message, or the same flow-control message with another pattern. The masks are not
        // compared. As this runs before the limit check, a duplicate gets ERR_NOT_UNIQUE even when
        // the table is full.
        if (flow && ((g.Size == f.Size && memcmp(g.Pattern, f.Pattern, f.Size) == 0) ||
                     (g.FlowSize == f.FlowSize && memcmp(g.Flow, f.Flow, f.FlowSize) == 0)))
            return SimFail(ERR_NOT_UNIQUE, "PassThruStartMsgFilter: a flow-control filter for this identifier exists");
    }
    int limit = flow ? SimFlowControlLimit() : SIM_MAX_PASS_BLOCK_FILTERS;
    if (same >= limit)
        return SimFail(ERR_EXCEEDED_LIMIT, "PassThruStartMsgFilter: this device takes %d %s filters", limit,
                       flow ? "flow-control" : "pass and block");
    f.Id = gSimDevice.NextObjectId++;
    ch->Filters.push_back(f);
    // Called once the list has its new content. SimPassThruStopMsgFilter does the same after
    // removing a filter, so any new code that edits Filters should follow suit.
    SimFiltersChanged(*ch);
    *pFilterID = f.Id;
    return STATUS_NOERROR;
}

int32_t J2534_API SimPassThruStopMsgFilter(uint32_t ChannelID, uint32_t FilterID) {
    ChannelCall call(SIM_STOP_MSG_FILTER, ChannelID);
    if (call.Status != STATUS_NOERROR) return call.Status;
    if (!EraseById(call.Ch->Filters, FilterID))
        return SimFail(ERR_INVALID_FILTER_ID, "PassThruStopMsgFilter: no filter %lu",
                       static_cast<unsigned long>(FilterID));
    SimFiltersChanged(*call.Ch);
    return STATUS_NOERROR;
}
