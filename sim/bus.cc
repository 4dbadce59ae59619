// bus.cc - time the vehicle bus and schedule every ECU's answer to a tester message
#include "sim/bus.h"

#include <algorithm>
#include <queue>
#include <vector>

#include "sim/services.h"

namespace {

constexpr uint64_t US_PER_S = 1000000;
constexpr uint64_t US_PER_MS = 1000;
constexpr uint64_t HALF_MS_US = 500;  // unit of the P1..P4 parameters
// After this much silence on the K-line the ECUs forget the initialisation (P3 max).
constexpr uint64_t KLINE_SESSION_TIMEOUT_US = 5000000;
// How long an ECU waits for the flow control of a segmented answer (N_Bs).
constexpr uint64_t CAN_FLOW_CONTROL_TIMEOUT_US = 1000000;
// CAN frame bits without data and stuff bits, interframe space included.
constexpr uint64_t CAN_11BIT_FRAME_BITS = 47;
constexpr uint64_t CAN_29BIT_FRAME_BITS = 67;
// J1850 symbol times (µs): VPW bits take 64 or 128 µs, 96 on average.
constexpr uint64_t VPW_SOF_US = 200, VPW_BIT_US = 96, VPW_EOF_US = 280;
constexpr uint64_t PWM_SOF_US = 48, PWM_BIT_US = 24, PWM_EOF_US = 72;
// The ECU's side of a five-baud initialisation: the address byte takes 10
// bits at 5 baud, the ECU sends the sync byte after W1, the key bytes after
// W2 and W3, its inverted address W4 after the tester's inverted key byte.
constexpr uint64_t FIVE_BAUD_ADDRESS_US = 2000000;
constexpr uint64_t ECU_W1_US = 60000, ECU_W2_US = 10000, ECU_W3_US = 5000, ECU_W4_US = 30000;
constexpr uint8_t KLINE_INIT_ADDRESS = 0x33;  // the functional OBD address
constexpr uint8_t START_COMMUNICATION = 0x81;
constexpr uint64_t KLINE_P2_MAX_US = 50000;  // the tester stops waiting for an init answer
constexpr uint8_t FUNCTIONAL_J1850_9141 = 0x6A;
constexpr uint8_t FUNCTIONAL_14230 = 0x33;
constexpr uint32_t CAN_FUNCTIONAL_11 = 0x7DF;
constexpr uint32_t CAN_FUNCTIONAL_29 = 0x18DB33F1;

uint32_t Be32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

SimBytes Be32Bytes(uint32_t v) {
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

uint64_t Rate(const SimChannel &ch) {
    uint32_t rate = SimConfig(ch, DATA_RATE);
    return rate ? rate : 1;
}

uint64_t KLineByteUs(const SimChannel &ch) { return (10 * US_PER_S + Rate(ch) - 1) / Rate(ch); }

uint64_t J1850MessageUs(const SimChannel &ch, size_t bytes) {
    if (ch.ProtocolID == J1850PWM) return PWM_SOF_US + bytes * 8 * PWM_BIT_US + PWM_EOF_US;
    return VPW_SOF_US + bytes * 8 * VPW_BIT_US + VPW_EOF_US;
}

uint64_t KLineMessageUs(const SimChannel &ch, size_t bytes, uint64_t gapUs) {
    return bytes == 0 ? 0 : bytes * KLineByteUs(ch) + (bytes - 1) * gapUs;
}

const SimProtocolClass &ClassOf(const SimEcu &e) { return kSimProtocolClasses[e.ProtocolClass]; }

uint32_t ResponseCanId(const SimEcu &e) { return ClassOf(e).Ext29 ? (0x18DAF100u | (e.Id & 0xFF)) : e.Id; }

uint32_t PhysicalCanId(const SimEcu &e) { return ClassOf(e).Ext29 ? (0x18DA00F1u | (e.Id & 0xFF) << 8) : e.Id - 8; }

// The ECU is on this channel's bus at this rate, and (K-line) initialised.
bool EcuOnChannel(const SimChannel &ch, const SimEcu &e) {
    if (!gSimVehicle.IgnitionOn) return false;
    const SimProtocolClass &c = ClassOf(e);
    if (c.BaudRate != SimConfig(ch, DATA_RATE)) return false;
    if (ch.ProtocolID == CAN || ch.ProtocolID == ISO15765) {
        if (c.Family != SIM_FAMILY_CAN) return false;
        if (ch.Flags & CAN_ID_BOTH) return true;
        return c.Ext29 == ((ch.Flags & CAN_29BIT_ID) != 0);
    }
    if (c.ProtocolID != ch.ProtocolID) return false;
    return c.Family != SIM_FAMILY_KLINE || ch.Session == c.Init;
}

struct Request {
    const uint8_t *Payload;  // service byte first
    size_t Size;
};

// Whether the tester's message reaches `e` (functionally or addressed to it)
// and where its service byte is.
bool Addressed(const SimChannel &ch, const SimEcu &e, const uint8_t *d, size_t n, Request *r) {
    if (SimChannelFamily(ch) != SIM_FAMILY_CAN) {
        if (n < 4) return false;
        uint8_t functional = ch.ProtocolID == ISO14230 ? FUNCTIONAL_14230 : FUNCTIONAL_J1850_9141;
        if (d[1] != functional && d[1] != (e.Id & 0xFF)) return false;
        // An ISO 14230 ECU checks the length in the format byte.
        size_t length = d[0] & 0x3F;
        if (ch.ProtocolID == ISO14230 && length != 0 && length != n - 3) return false;
        *r = {d + 3, n - 3};
        return true;
    }
    if (n < 5) return false;
    uint32_t id = Be32(d);
    uint32_t functional = ClassOf(e).Ext29 ? CAN_FUNCTIONAL_29 : CAN_FUNCTIONAL_11;
    if (id != functional && id != PhysicalCanId(e)) return false;
    if (ch.ProtocolID == ISO15765) {
        *r = {d + 4, n - 4};
        return true;
    }
    // A raw frame reaches the ECU's transport layer as a single frame.
    uint8_t pci = d[4];
    size_t length = pci & 0x0F;
    if ((pci >> 4) != 0 || length == 0 || length > n - 5) return false;
    *r = {d + 5, length};
    return true;
}

SimBytes ResponseHeader(const SimChannel &ch, const SimEcu &e, size_t payloadSize) {
    uint8_t source = static_cast<uint8_t>(e.Id);
    switch (ch.ProtocolID) {
        case J1850PWM:
            return {0x41, 0x6B, source};
        case ISO14230:
            return {static_cast<uint8_t>(0x80 | (payloadSize & 0x3F)), 0xF1, source};
        default:
            return {0x48, 0x6B, source};
    }
}

// One ECU message on the K-line or J1850, `delayUs` after the end of the
// last message on the bus (`busFreeUs`): its answer time is the
// start-of-message on the K-line (the first byte has arrived, so no sooner
// than one byte time), the message's own time stamp on J1850. Returns the
// end of the message.
uint64_t DeliverSerial(SimChannel &ch, const SimEcu &e, const SimBytes &payload, uint64_t busFreeUs, uint64_t delayUs) {
    SimBytes msg = ResponseHeader(ch, e, payload.size());
    msg.insert(msg.end(), payload.begin(), payload.end());
    bool kline = SimChannelFamily(ch) == SIM_FAMILY_KLINE;
    msg.push_back(kline ? SimKLineChecksum(msg.data(), msg.size()) : SimJ1850Crc(msg.data(), msg.size()));
    // Without checksum handling the device passes the checksum on as data.
    uint32_t extra =
        (ch.Flags & ISO9141_NO_CHECKSUM) ? static_cast<uint32_t>(msg.size()) : static_cast<uint32_t>(msg.size() - 1);
    bool pass = SimPassesFilters(ch, msg);
    uint64_t stampUs = busFreeUs + (kline ? std::max(delayUs, KLineByteUs(ch)) : delayUs);
    if (!kline) {
        uint64_t end = stampUs + J1850MessageUs(ch, msg.size());
        if (pass) SimQueue(ch, end, stampUs, 0, 0, msg, extra);
        return end;
    }
    uint64_t start = stampUs - KLineByteUs(ch);
    uint64_t end = start + KLineMessageUs(ch, msg.size(), e.ByteGapUs);
    if (pass) {
        SimQueue(ch, stampUs, stampUs, START_OF_MESSAGE, 0, {}, 0);
        SimQueue(ch, end, end, 0, 0, msg, extra);
    }
    return end;
}

uint64_t StminUs(uint32_t stmin) {
    if (stmin <= 0x7F) return stmin * US_PER_MS;
    if (stmin >= 0xF1 && stmin <= 0xF9) return (stmin - 0xF0) * 100;
    return 0x7F * US_PER_MS;  // reserved values mean the longest time
}

uint32_t CanStatus(const SimEcu &e) { return ClassOf(e).Ext29 ? static_cast<uint32_t>(CAN_29BIT_ID) : 0u; }

// The CAN bus carries one frame at a time: a frame goes at the first time
// from `readyUs` at which the bus is free for all of it, after the frames
// already on their way (the tester's, and every ECU's). Returns its end.
uint64_t ReserveCanBus(SimChannel &ch, uint64_t readyUs, uint64_t durationUs) {
    std::vector<SimBusyTime> &busy = ch.CanBusy;
    auto it = std::upper_bound(busy.begin(), busy.end(), readyUs,
                               [](uint64_t t, const SimBusyTime &b) { return t < b.EndUs; });
    uint64_t start = readyUs;
    for (; it != busy.end() && it->StartUs < start + durationUs; ++it) start = std::max(start, it->EndUs);
    const uint64_t end = start + durationUs;
    if (durationUs == 0) return end;
    // Frames back to back make one busy time, so that the list stays short.
    const bool joinsPrevious = it != busy.begin() && std::prev(it)->EndUs == start;
    const bool joinsNext = it != busy.end() && it->StartUs == end;
    if (joinsPrevious && joinsNext) {
        std::prev(it)->EndUs = it->EndUs;
        busy.erase(it);
    } else if (joinsPrevious) {
        std::prev(it)->EndUs = end;
    } else if (joinsNext) {
        it->StartUs = start;
    } else {
        busy.insert(it, {start, end});
    }
    return end;
}

struct Heard {
    size_t Ecu;
    std::vector<SimAnswer> Answers;
    size_t Next;
};

// K-line and J1850: one message at a time. Every ECU measures its response
// time from the end of the last message on the bus, so the quickest goes next.
void SerialAnswers(SimChannel &ch, std::vector<Heard> &heard, uint64_t requestEndUs) {
    uint64_t cursor = requestEndUs;
    for (;;) {
        Heard *next = nullptr;
        for (Heard &h : heard)
            if (h.Next < h.Answers.size() &&
                (next == nullptr || h.Answers[h.Next].DelayUs < next->Answers[next->Next].DelayUs))
                next = &h;
        if (next == nullptr) break;
        const SimAnswer &a = next->Answers[next->Next++];
        cursor = DeliverSerial(ch, gSimVehicle.Ecus[next->Ecu], a.Payload, cursor, a.DelayUs);
    }
    ch.BusFreeUs = std::max(ch.BusFreeUs, cursor);
}

// One ECU answering on CAN: its answers go out one frame at a time, each
// frame when the ECU has it ready and wins the bus.
enum CanStep : uint8_t {
    CAN_FIRST,         // a single frame, or a first frame (raw CAN: the frame as it is)
    CAN_FLOW_CONTROL,  // the device's flow control (the tester's frame, in the ECU's turn)
    CAN_CONSECUTIVE,
};
struct CanSender {
    const SimEcu *Ecu;
    const std::vector<SimAnswer> *Answers;
    size_t Answer;       // the answer being sent; Answers->size(): done
    CanStep Step;        // what the next frame is
    size_t Remaining;    // payload bytes still to go in consecutive frames
    uint32_t Sent;       // consecutive frames sent of this answer
    const SimFilter *Fc; // the device's flow-control filter for the ECU, or null
    bool Received;       // the device takes the ECU's frames in
    uint64_t ReadyUs;    // when the next frame may go
    uint64_t FrameUs;    // how long it takes on the bus
    uint32_t Priority;   // its identifier: the lower one wins the bus
};

bool Ext29(const CanSender &s) { return ClassOf(*s.Ecu).Ext29; }
const SimBytes &PayloadOf(const CanSender &s) { return (*s.Answers)[s.Answer].Payload; }

// Prepares the first frame of the sender's answer, or ends it after its last
// answer. The ECU's response time is measured to the frame's time stamp, its
// end, so it is ready to go one frame time before that.
void StartAnswer(SimChannel &ch, CanSender &s, uint64_t afterUs) {
    if (s.Answer >= s.Answers->size()) return;
    const SimAnswer &a = (*s.Answers)[s.Answer];
    const size_t n = a.Payload.size();
    const size_t dlc = n <= 7 && !s.Ecu->CanPadding ? n + 1 : 8;
    s.Step = CAN_FIRST;
    s.Sent = 0;
    s.FrameUs = SimCanFrameUs(ch, Ext29(s), dlc);
    s.ReadyUs = afterUs + std::max<uint64_t>(a.DelayUs, s.FrameUs) - s.FrameUs;
    s.Priority = ResponseCanId(*s.Ecu);
}

void NextAnswer(SimChannel &ch, CanSender &s, uint64_t afterUs) {
    s.Answer++;
    StartAnswer(ch, s, afterUs);
}

void PrepareConsecutive(SimChannel &ch, CanSender &s, uint64_t afterUs) {
    const SimEcu &e = *s.Ecu;
    const size_t chunk = std::min<size_t>(s.Remaining, 7);
    s.Step = CAN_CONSECUTIVE;
    s.FrameUs = SimCanFrameUs(ch, Ext29(s), e.CanPadding ? 8 : chunk + 1);
    s.ReadyUs = afterUs + std::max<uint64_t>(e.SeparationUs, StminUs(SimConfig(ch, ISO15765_STMIN)));
    s.Priority = ResponseCanId(e);
}

void PrepareFlowControl(SimChannel &ch, CanSender &s, uint64_t afterUs) {
    s.Step = CAN_FLOW_CONTROL;
    s.FrameUs = SimCanFrameUs(ch, Ext29(s), 8);
    s.ReadyUs = afterUs;
    s.Priority = s.Fc->FlowSize >= 4 ? Be32(s.Fc->Flow) : 0;
}

// A raw CAN channel shows an answer's frame as it is on the bus; a segmented
// answer its first frame only, for nobody sends flow control.
void RawFrameSent(SimChannel &ch, CanSender &s, uint64_t endUs) {
    const SimBytes &payload = PayloadOf(s);
    SimBytes frame = Be32Bytes(ResponseCanId(*s.Ecu));
    const size_t n = payload.size();
    const bool single = n <= 7;
    if (single) {
        frame.push_back(static_cast<uint8_t>(n));
        frame.insert(frame.end(), payload.begin(), payload.end());
    } else {
        frame.push_back(static_cast<uint8_t>(0x10 | ((n >> 8) & 0x0F)));
        frame.push_back(static_cast<uint8_t>(n));
        frame.insert(frame.end(), payload.begin(), payload.begin() + 6);
    }
    if (s.Ecu->CanPadding) frame.resize(12, 0x00);
    if (SimPassesFilters(ch, frame))
        SimQueue(ch, endUs, endUs, CanStatus(*s.Ecu), 0, frame, static_cast<uint32_t>(frame.size()));
    NextAnswer(ch, s, single ? endUs : endUs + CAN_FLOW_CONTROL_TIMEOUT_US);
}

// The whole message of an ISO 15765 answer, once its last frame has arrived.
void QueueWholeAnswer(SimChannel &ch, const CanSender &s, uint64_t endUs) {
    const SimEcu &e = *s.Ecu;
    SimBytes whole = Be32Bytes(ResponseCanId(e));
    const SimBytes &payload = PayloadOf(s);
    whole.insert(whole.end(), payload.begin(), payload.end());
    uint32_t status = CanStatus(e);
    if (!e.CanPadding && s.Fc && (s.Fc->TxFlags & ISO15765_FRAME_PAD)) status |= ISO15765_PADDING_ERROR;
    SimQueue(ch, endUs, endUs, status, 0, whole, static_cast<uint32_t>(whole.size()));
}

// What the end of the sender's frame at `endUs` brings on an ISO 15765
// channel: a single frame's message; a first frame's indication and the
// device's flow control (to the ECU's physical identifier, else the ECU
// waits in vain); the consecutive frames, with the next flow control after
// each block; the whole message after the last one.
void Iso15765FrameSent(SimChannel &ch, CanSender &s, uint64_t endUs) {
    const SimEcu &e = *s.Ecu;
    switch (s.Step) {
        case CAN_FIRST:
            if (PayloadOf(s).size() <= 7) {
                if (s.Received) QueueWholeAnswer(ch, s, endUs);
                NextAnswer(ch, s, endUs);
            } else if (!s.Received) {
                NextAnswer(ch, s, endUs + CAN_FLOW_CONTROL_TIMEOUT_US);
            } else {
                SimQueue(ch, endUs, endUs, ISO15765_FIRST_FRAME | CanStatus(e), 0, Be32Bytes(ResponseCanId(e)), 4);
                s.Remaining = PayloadOf(s).size() - 6;
                PrepareFlowControl(ch, s, endUs);
            }
            return;
        case CAN_FLOW_CONTROL:
            if (s.Fc->FlowSize < 4 || Be32(s.Fc->Flow) != PhysicalCanId(e))
                NextAnswer(ch, s, endUs + CAN_FLOW_CONTROL_TIMEOUT_US);  // it went to another identifier
            else
                PrepareConsecutive(ch, s, endUs);
            return;
        case CAN_CONSECUTIVE: {
            s.Remaining -= std::min<size_t>(s.Remaining, 7);
            s.Sent++;
            const uint32_t blockSize = SimConfig(ch, ISO15765_BS);
            if (s.Remaining == 0) {
                QueueWholeAnswer(ch, s, endUs);
                NextAnswer(ch, s, endUs);
            } else if (blockSize != 0 && s.Sent % blockSize == 0) {
                PrepareFlowControl(ch, s, endUs);
            } else {
                PrepareConsecutive(ch, s, endUs);
            }
            return;
        }
    }
}

// CAN: one frame at a time, the ECUs' and the device's flow controls. When
// the bus comes free, the frames ready by then compete and the lowest
// identifier wins (the bus is never taken from a frame under way); frames
// of earlier transmissions still to come keep their times.
void CanAnswers(SimChannel &ch, std::vector<Heard> &heard, uint64_t requestEndUs) {
    std::vector<CanSender> senders;
    senders.reserve(heard.size());
    for (const Heard &h : heard) {
        CanSender s{};
        s.Ecu = &gSimVehicle.Ecus[h.Ecu];
        s.Answers = &h.Answers;
        SimBytes id = Be32Bytes(ResponseCanId(*s.Ecu));
        if (ch.ProtocolID == ISO15765) {
            s.Fc = SimFlowControlFilterFor(ch, id);
            s.Received = s.Fc != nullptr && SimPassesFilters(ch, id);
        }
        StartAnswer(ch, s, requestEndUs);
        senders.push_back(s);
    }
    auto done = [&](size_t i) { return senders[i].Answer >= senders[i].Answers->size(); };
    // Frames to come by the time they are ready; frames ready by their identifier.
    auto later = [&](size_t a, size_t b) {
        const CanSender &x = senders[a], &y = senders[b];
        return x.ReadyUs != y.ReadyUs ? x.ReadyUs > y.ReadyUs : x.Priority > y.Priority;
    };
    auto lowerWins = [&](size_t a, size_t b) { return senders[a].Priority > senders[b].Priority; };
    std::priority_queue<size_t, std::vector<size_t>, decltype(later)> waiting(later);
    std::priority_queue<size_t, std::vector<size_t>, decltype(lowerWins)> ready(lowerWins);
    for (size_t i = 0; i < senders.size(); i++)
        if (!done(i)) waiting.push(i);
    uint64_t freeUs = requestEndUs;
    while (!waiting.empty() || !ready.empty()) {
        if (ready.empty() && senders[waiting.top()].ReadyUs > freeUs) freeUs = senders[waiting.top()].ReadyUs;
        while (!waiting.empty() && senders[waiting.top()].ReadyUs <= freeUs) {
            ready.push(waiting.top());
            waiting.pop();
        }
        const size_t i = ready.top();
        ready.pop();
        CanSender &s = senders[i];
        const uint64_t endUs = ReserveCanBus(ch, freeUs, s.FrameUs);
        if (ch.ProtocolID == ISO15765)
            Iso15765FrameSent(ch, s, endUs);
        else
            RawFrameSent(ch, s, endUs);
        freeUs = endUs;
        if (!done(i)) waiting.push(i);
    }
}

void ScheduleAnswers(SimChannel &ch, const uint8_t *data, size_t size, uint64_t requestEndUs) {
    std::vector<Heard> heard;
    for (size_t i = 0; i < gSimVehicle.Ecus.size(); i++) {
        SimEcu &e = gSimVehicle.Ecus[i];
        Request r;
        if (!EcuOnChannel(ch, e) || !Addressed(ch, e, data, size, &r)) continue;
        std::vector<SimAnswer> answers = SimEcuAnswers(e, ClassOf(e).Family, r.Payload, r.Size);
        if (!answers.empty()) heard.push_back({i, std::move(answers), 0});
    }
    if (SimChannelFamily(ch) == SIM_FAMILY_CAN)
        CanAnswers(ch, heard, requestEndUs);
    else
        SerialAnswers(ch, heard, requestEndUs);
}

// Bytes the tester's message takes on the K-line (the device adds the checksum).
size_t KLineTesterBytes(const SimChannel &ch, size_t size) { return size + ((ch.Flags & ISO9141_NO_CHECKSUM) ? 0 : 1); }

uint64_t TesterMessageUs(const SimChannel &ch, size_t size, uint32_t txFlags) {
    bool ext = (txFlags & CAN_29BIT_ID) != 0;
    switch (SimChannelFamily(ch)) {
        case SIM_FAMILY_J1850:
            return J1850MessageUs(ch, size + 1);
        case SIM_FAMILY_KLINE:
            return KLineMessageUs(ch, KLineTesterBytes(ch, size), SimConfig(ch, P4_MIN) * HALF_MS_US);
        case SIM_FAMILY_CAN:
            break;
    }
    if (ch.ProtocolID == CAN) return SimCanFrameUs(ch, ext, size > 4 ? size - 4 : 0);
    size_t header = (txFlags & ISO15765_ADDR_TYPE) ? 5 : 4;
    size_t payload = size > header ? size - header : 0;
    bool pad = (txFlags & ISO15765_FRAME_PAD) != 0;
    if (payload <= 7) return SimCanFrameUs(ch, ext, pad ? 8 : payload + 1);
    // First frame, the ECU's flow control, then full consecutive frames.
    size_t consecutive = (payload - 6 + 6) / 7;
    return (2 + consecutive) * SimCanFrameUs(ch, ext, 8);
}

}  // namespace

uint64_t SimCanFrameUs(const SimChannel &ch, bool ext29, size_t dlc) {
    uint64_t bits = (ext29 ? CAN_29BIT_FRAME_BITS : CAN_11BIT_FRAME_BITS) + 8 * dlc;
    return (bits * US_PER_S + Rate(ch) - 1) / Rate(ch);
}

uint8_t SimKLineChecksum(const uint8_t *data, size_t size) {
    unsigned sum = 0;
    for (size_t i = 0; i < size; i++) sum += data[i];
    return static_cast<uint8_t>(sum);
}

uint8_t SimJ1850Crc(const uint8_t *data, size_t size) {
    uint8_t crc = 0xFF;
    for (size_t i = 0; i < size; i++) {
        crc ^= data[i];
        for (int b = 0; b < 8; b++) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x1D : crc << 1);
    }
    return static_cast<uint8_t>(~crc);
}

uint64_t SimTransmit(SimChannel &ch, const uint8_t *data, size_t size, uint32_t txFlags, uint64_t wantUs) {
    const SimFamily family = SimChannelFamily(ch);
    uint64_t start = wantUs;
    uint64_t end;
    if (family == SIM_FAMILY_CAN) {
        // Transmissions come in time order: what the bus carried before this one is past.
        auto past = std::find_if(ch.CanBusy.begin(), ch.CanBusy.end(),
                                 [wantUs](const SimBusyTime &b) { return b.EndUs > wantUs; });
        ch.CanBusy.erase(ch.CanBusy.begin(), past);
        end = ReserveCanBus(ch, wantUs, TesterMessageUs(ch, size, txFlags));
    } else {
        if (family == SIM_FAMILY_KLINE) {
            // The tester waits P3 min after the last message on the K-line.
            start = std::max(start, ch.BusFreeUs + SimConfig(ch, P3_MIN) * HALF_MS_US);
            if (ch.Session != SIM_INIT_NONE && start > ch.BusFreeUs + KLINE_SESSION_TIMEOUT_US)
                ch.Session = SIM_INIT_NONE;
        } else {
            start = std::max(start, ch.BusFreeUs);
        }
        end = start + TesterMessageUs(ch, size, txFlags);
        ch.BusFreeUs = end;
    }
    if (SimConfig(ch, LOOPBACK)) {
        // On CAN the copy says, like a received frame, which identifier length it has.
        uint32_t status = TX_MSG_TYPE | (SimChannelFamily(ch) == SIM_FAMILY_CAN ? txFlags & CAN_29BIT_ID : 0u);
        if (ch.ProtocolID == ISO15765 && size >= 4)
            SimQueue(ch, end, end, status | TX_INDICATION, txFlags, SimBytes(data, data + 4), 4);
        SimQueue(ch, end, end, status, txFlags, SimBytes(data, data + size), static_cast<uint32_t>(size));
    }
    ScheduleAnswers(ch, data, size, end);
    return end;
}

bool SimFiveBaudInit(SimChannel &ch, uint8_t address, uint8_t keyBytes[2], uint64_t nowUs, uint64_t *endUs) {
    uint64_t t = std::max(nowUs, ch.BusFreeUs) + FIVE_BAUD_ADDRESS_US;
    uint64_t byteUs = KLineByteUs(ch);
    ch.Session = SIM_INIT_NONE;
    const SimEcu *ecu = nullptr;
    for (const SimEcu &e : gSimVehicle.Ecus) {
        const SimProtocolClass &c = ClassOf(e);
        // Any K-line ECU that waits for a five-baud init wakes up; only its
        // key bytes tell ISO 9141 from ISO 14230.
        if (gSimVehicle.IgnitionOn && c.Family == SIM_FAMILY_KLINE && c.Init == SIM_INIT_FIVE_BAUD &&
            c.BaudRate == SimConfig(ch, DATA_RATE) && (address == KLINE_INIT_ADDRESS || address == (e.Id & 0xFF))) {
            ecu = &e;
            break;
        }
    }
    if (ecu == nullptr) {
        t += SimConfig(ch, W1) * US_PER_MS;  // no sync byte within W1
        ch.BusFreeUs = t;
        *endUs = t;
        return false;
    }
    t += ECU_W1_US + byteUs;                      // sync byte $55
    t += ECU_W2_US + byteUs;                      // key byte 1
    t += ECU_W3_US + byteUs;                      // key byte 2
    t += SimConfig(ch, W4) * US_PER_MS + byteUs;  // tester: inverted key byte 2
    t += ECU_W4_US + byteUs;                      // ECU: inverted address
    keyBytes[0] = ecu->KeyBytes[0];
    keyBytes[1] = ecu->KeyBytes[1];
    ch.Session = SIM_INIT_FIVE_BAUD;
    ch.BusFreeUs = t;
    *endUs = t;
    return true;
}

bool SimFastInit(SimChannel &ch, const uint8_t *request, size_t size, SimBytes *answer, uint64_t nowUs,
                 uint64_t *endUs) {
    // Wake-up pattern: TiniL low, the rest of TWUP high, then the request.
    uint64_t t = std::max(nowUs, ch.BusFreeUs) + SimConfig(ch, TWUP) * US_PER_MS;
    t += KLineMessageUs(ch, KLineTesterBytes(ch, size), SimConfig(ch, P4_MIN) * HALF_MS_US);
    ch.Session = SIM_INIT_NONE;
    const SimEcu *ecu = nullptr;
    for (const SimEcu &e : gSimVehicle.Ecus) {
        const SimProtocolClass &c = ClassOf(e);
        if (gSimVehicle.IgnitionOn && c.Init == SIM_INIT_FAST && c.ProtocolID == ch.ProtocolID &&
            c.BaudRate == SimConfig(ch, DATA_RATE) && size >= 4 && request[3] == START_COMMUNICATION &&
            (request[1] == FUNCTIONAL_14230 || request[1] == (e.Id & 0xFF))) {
            ecu = &e;
            break;
        }
    }
    if (ecu == nullptr) {
        t += KLINE_P2_MAX_US;
        ch.BusFreeUs = t;
        *endUs = t;
        return false;
    }
    SimBytes msg = ResponseHeader(ch, *ecu, 3);
    msg.insert(msg.end(), {static_cast<uint8_t>(START_COMMUNICATION + 0x40), ecu->KeyBytes[0], ecu->KeyBytes[1]});
    msg.push_back(SimKLineChecksum(msg.data(), msg.size()));
    uint64_t start = t + std::max<uint64_t>(ecu->DelayUs, KLineByteUs(ch)) - KLineByteUs(ch);
    t = start + KLineMessageUs(ch, msg.size(), ecu->ByteGapUs);
    *answer = msg;
    ch.Session = SIM_INIT_FAST;
    ch.BusFreeUs = t;
    *endUs = t;
    return true;
}
