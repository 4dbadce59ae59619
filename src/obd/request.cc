// request.cc - send one OBD request to every ECU and collect the answers
//
// The response window: an answer is due within P2 (50 ms) of the request, or
// of the previous answer on the K-line and J1850 protocols; the window closes
// 250 ms after the reference point. A first frame or a response-pending answer
// stretches both by an allowance until the awaited answer has arrived. Device
// time stamps (microseconds) time the answers; the window runs on the
// program's millisecond tick.
#include "obd/request.h"

#include <cstring>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/decode.h"
#include "obd/protocol.h"
#include "obd/store.h"
#include "passthru/channel.h"
#include "passthru/passthru_api.h"
#include "platform/clock.h"

namespace {

int gPaddingErrorReported = 0;  // the padding error is reported once per program run

// The functional request of each protocol. Columns: protocol id; 29-bit
// identifiers; transmit flags; the header bytes before the service byte (the
// ISO 14230 format byte gets the message length added); their count.
struct RequestRow {
    uint32_t ProtocolID;
    bool Can29Bit;
    uint32_t TxFlags;
    uint8_t Header[4];
    uint32_t HeaderSize;
};
constexpr RequestRow kRequestRows[] = {
    {J1850VPW, false, 0, {0x68, 0x6A, 0xF1}, 3},
    {ISO9141, false, 0, {0x68, 0x6A, 0xF1}, 3},
    {J1850PWM, false, 0, {0x61, 0x6A, 0xF1}, 3},
    {ISO14230, false, 0, {0xC1, 0x33, 0xF1}, 3},
    {ISO15765, false, ISO15765_FRAME_PAD, {0x00, 0x00, 0x07, 0xDF}, 4},
    {ISO15765, true, CAN29_PADDED_TX_FLAGS, {0x18, 0xDB, 0x33, 0xF1}, 4},
};

// Trace names of the protocols. Columns: protocol id; the name in the trace line.
struct TraceNameRow {
    uint32_t ProtocolID;
    const char *Name;
};
constexpr TraceNameRow kTraceNames[] = {
    {J1850VPW, "J1850VPW "}, {J1850PWM, "J1850PWM "}, {ISO9141, "ISO9141 "},
    {ISO14230, "ISO14230 "}, {CAN, "CAN "},           {ISO15765, "ISO15765 "},
};

constexpr int MAX_TRACE_BYTES = 640;
constexpr uint8_t NRC_RESPONSE_PENDING = 0x78;

uint32_t MsToUs(uint32_t ms) { return ms * 1000u; }

uint32_t CanId(const PASSTHRU_MSG &msg) {
    return static_cast<uint32_t>(msg.Data[0]) << 24 | static_cast<uint32_t>(msg.Data[1]) << 16 |
           static_cast<uint32_t>(msg.Data[2]) << 8 | msg.Data[3];
}

// CAN frames that carried an answer of `dataSize` bytes (identifier included).
uint32_t CanFrames(uint32_t dataSize) { return dataSize > 4 ? (dataSize - 4) / 7 + 1 : 1; }

// Adds one measured response time (µs) to the ECU's figures.
void CountTime(EcuTiming *t, uint32_t us, uint32_t requests) {
    if (!t) return;
    const uint32_t ms = us / 1000u;
    t->TotalTime += ms;
    t->Requests += requests;
    if (ms > t->LongestTime) t->LongestTime = ms;
}

void CountLate(EcuTiming *t) {
    if (!t) return;
    t->OutOfRange++;
    t->Late++;
}

// An answer `t` µs after its reference against `limitMs`: ERRORS (logged and
// counted) when later, else PASS. `lateText` takes the ECU and the limit.
int CheckLate(const char *lateText, uint32_t ecuId, uint32_t limitMs, uint32_t t, EcuTiming *timing, bool showTime)
    __attribute__((format(printf, 1, 0)));
int CheckLate(const char *lateText, uint32_t ecuId, uint32_t limitMs, uint32_t t, EcuTiming *timing,
              bool showTime) {
    if (t <= MsToUs(limitMs)) return PASS;
    Log(LOG_FAILURE_ALT, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, lateText, ecuId, static_cast<int>(limitMs));
    CountLate(timing);
    if (showTime)
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Calculated OBD Response time: %2.4f msec\n",
            t / 1000.0);
    return ERRORS;
}

bool IsNegativeTo(const PASSTHRU_MSG &msg, int h, const SidRequest &request) {
    return msg.Data[h] == 0x7F && msg.Data[h + 1] == request.Sid;
}

// The answer's service and first data byte must match the request.
int CheckAnswerIds(const PASSTHRU_MSG &msg, int h, const SidRequest &request, uint32_t ecuId) {
    if (msg.Data[h] != static_cast<uint8_t>(request.Sid + 0x40)) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  Invalid SID response to request\n", ecuId);
        return FAIL;
    }
    if (request.NumIds == 0) return PASS;
    const int step = request.Sid == 0x02 ? 2 : 1;
    if (static_cast<int>(msg.DataSize) > h + 1)
        for (int i = 0; i < request.NumIds; i += step)
            if (request.Ids[i] == msg.Data[h + 1]) return PASS;
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  Invalid PID response to request\n", ecuId);
    return FAIL;
}

int CannotSave() {
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Cannot save SID response data\n");
    return FAIL;
}

// Saves an answer of the ECU in `slot` (found once per answer).
int Save(const PASSTHRU_MSG &msg, RequestRound &round, int slot) {
    return SaveSidResponseDataInSlot(msg, *round.Request, &round.AnswerCount, slot) == PASS ? PASS : CannotSave();
}

// Finds the slot of a negative answer's ECU and saves the answer there.
int SaveNegative(const PASSTHRU_MSG &msg, RequestRound &round, int *slot) {
    if (LookupEcuIndex(msg, slot) != PASS) return CannotSave();
    return Save(msg, round, *slot);
}

// Negative response codes and what they say. Columns: the code; the
// INFORMATION text of ISO 15765 (ECU, service); of the other protocols
// (service; null: no line).
struct NrcRow {
    uint8_t Code;
    const char *CanText;
    const char *NonCanText;
};
constexpr NrcRow kNrcTexts[] = {
    {0x10, "ECU %X  General reject to SID $%02X.\n", nullptr},
    {0x11, "ECU %X  SID $%02X not supported.\n", "SID $%02X not supported.\n"},
    {0x12, "ECU %X  SID $%02X supported. Unsupported PID request.\n", "SID $%02X supported. Unsupported PID request.\n"},
    {0x21, "ECU %X  SID $%02X supported. Busy.\n", nullptr},
    {0x22, "ECU %X  SID $%02X supported. Conditions not correct.\n", "SID $%02X supported. Conditions not correct.\n"},
    {0x78, "ECU %X  SID $%02X supported. Response pending.\n", nullptr},
};
const NrcRow *FindNrc(uint8_t code) {
    for (const NrcRow &row : kNrcTexts)
        if (row.Code == code) return &row;
    return nullptr;
}

void LogCanNrc(uint32_t ecuId, uint8_t sid, uint8_t code) {
    const NrcRow *row = FindNrc(code);
    const char *text = row ? row->CanText : "ECU %X  Unknown negative response to SID $%02X.\n";
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, text, ecuId, static_cast<unsigned>(sid));
}

// A response-pending answer: the ECU needs longer for this request, whatever
// the service (clearing codes, reading a long INF ...). Its final answer is
// awaited with the pending allowance and counts as the ECU's answer.
void AwaitFinalAnswer(RequestRound &round, EcuTiming *timing, int slot) {
    if (timing) {
        timing->ExtraAllowance = SEGMENTED_ALLOWANCE_MS;
        timing->NrcAllowance = PENDING_NRC_ALLOWANCE_MS;
    }
    if (round.Allowance < SEGMENTED_ALLOWANCE_MS) round.Allowance = SEGMENTED_ALLOWANCE_MS;
    if (round.LargestNrcAllowance < PENDING_NRC_ALLOWANCE_MS) round.LargestNrcAllowance = PENDING_NRC_ALLOWANCE_MS;
    if (!round.Pending[slot]) round.PendingCount++;
    round.Pending[slot] = 1;
    gstResponse[slot].Answered = 0;
}

// What a negative answer means for each service on ISO 15765.
int HandleCanNrc(const PASSTHRU_MSG &msg, RequestRound &round, EcuTiming *timing, uint32_t ecuId, int slot) {
    const SidRequest &request = *round.Request;
    const uint8_t code = msg.Data[6];
    if (code == NRC_RESPONSE_PENDING) {
        AwaitFinalAnswer(round, timing, slot);
        return PASS;
    }
    switch (request.Sid) {
    case 0x01:
        if (code == 0x21 && gDetermining && request.NumIds > 0 && request.Ids[0] == 0x00) return REPEAT_REQUEST;
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  SID $01 NAK response error!\n", ecuId);
        return FAIL;
    case 0x04:
        if (code == 0x22) return PASS;
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  SID $04 NAK response error!\n", ecuId);
        return FAIL;
    case 0x08:
        if (code != 0x11)
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  SID $08 NAK response error!\n", ecuId);
        return PASS;
    case 0x09:
        return PASS;
    case 0x0A:
        // An ECU of a vehicle from before permanent codes says it has no
        // service $0A; whether it should have one is the permanent-code
        // check's rule (by model year), not a malformed answer.
        if (code == 0x11) return PASS;
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  SID $%02X NAK response error!\n", ecuId,
            static_cast<unsigned>(request.Sid));
        return FAIL;
    default:
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  SID $%02X NAK response error!\n", ecuId,
            static_cast<unsigned>(request.Sid));
        return FAIL;
    }
}

// Restarts the tester-present message that the request stopped. PASS, or
// FAIL (logged) when it does not start.
int RestartTesterPresent(const ProtocolEntry &entry, uint32_t options) {
    if (!gLinkEstablished || (options & REQ_KEEP_PERIODIC) || entry.PeriodicMsgID != NO_PERIODIC_MSG) return PASS;
    if (StartTesterPresent() == PASS) return PASS;
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Problems starting periodic messages.\n");
    return FAIL;
}

}  // namespace

void ResetPaddingErrorReport() { gPaddingErrorReported = 0; }

int SetupRequestMsg(const SidRequest &request, PASSTHRU_MSG *msg) {
    const ProtocolEntry &entry = CurrentProtocol();
    const bool can29 = entry.ProtocolID == ISO15765 && (entry.Options & CAN_29BIT_ID);
    const RequestRow *row = nullptr;
    for (const RequestRow &r : kRequestRows)
        if (r.ProtocolID == entry.ProtocolID && r.Can29Bit == can29) row = &r;
    if (!row) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Invalid protocol specified in SetupRequestMsg\n");
        return FAIL;
    }
    msg->ProtocolID = entry.ProtocolID;
    msg->RxStatus = 1;
    msg->TxFlags = row->TxFlags;
    msg->Timestamp = 0;
    memcpy(msg->Data, row->Header, row->HeaderSize);
    if (entry.ProtocolID == ISO14230) msg->Data[0] = static_cast<uint8_t>(0xC1 + request.NumIds);
    msg->Data[row->HeaderSize] = request.Sid;
    memcpy(msg->Data + row->HeaderSize + 1, request.Ids, request.NumIds);
    msg->DataSize = row->HeaderSize + 1 + request.NumIds;
    msg->ExtraDataIndex = msg->DataSize;
    return PASS;
}

void LogPassThruMsg(const PASSTHRU_MSG &msg, bool isRequest) {
    // Every answer of every ECU is traced: the bytes are spelt out from a
    // table, not printed one by one.
    static const char kHex[] = "0123456789ABCDEF";
    char line[128 + MAX_TRACE_BYTES * 3 + 16];  // the longest prefix is under 80 characters
    size_t n = 0;
    auto add = [&](const char *text) {
        const size_t length = strlen(text);
        memcpy(line + n, text, length);
        n += length;
    };
    if (isRequest) {
        add("REQ MSG:  ");
    } else {
        n += static_cast<size_t>(snprintf(line, sizeof line, msg.RxStatus & TX_MSG_TYPE ? "TX MSG: %10luusec "
                                                                                        : "RX MSG: %10luusec ",
                                          static_cast<unsigned long>(msg.Timestamp)));
    }
    for (const TraceNameRow &row : kTraceNames)
        if (row.ProtocolID == msg.ProtocolID) add(row.Name);
    const bool kLine = msg.ProtocolID == ISO9141 || msg.ProtocolID == ISO14230;
    if (msg.ProtocolID == ISO15765) {
        if (msg.RxStatus & ISO15765_FIRST_FRAME)
            add("FirstFrame Indication ");
        else if (msg.RxStatus & TX_INDICATION)
            add("Tx Done Indication ");
    }
    if (kLine && (msg.RxStatus & START_OF_MESSAGE)) add("Start of Message ");
    if (msg.RxStatus & RX_BREAK) add("BREAK Indication ");

    uint32_t size = msg.DataSize < PASSTHRU_MSG_DATA_SIZE ? msg.DataSize : PASSTHRU_MSG_DATA_SIZE;
    uint32_t shown = isRequest || msg.ExtraDataIndex == 0 || msg.ExtraDataIndex > size ? size : msg.ExtraDataIndex;
    if (shown > MAX_TRACE_BYTES) shown = MAX_TRACE_BYTES;
    auto addByte = [&](uint8_t byte) {
        line[n++] = kHex[byte >> 4];
        line[n++] = kHex[byte & 0x0F];
    };
    for (uint32_t i = 0; i < shown; i++) {
        addByte(msg.Data[i]);
        line[n++] = ' ';
    }
    if (!isRequest && kLine && msg.ExtraDataIndex != 0 && msg.ExtraDataIndex < size) {
        line[n++] = '(';
        addByte(msg.Data[msg.ExtraDataIndex]);
        add(") ");
    }
    add("\n");
    line[n] = '\0';
    Log(LOG_NETWORK, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "%s", line);
}

int ProcessIso15765Response(const PASSTHRU_MSG &msg, RequestRound &round) {
    const SidRequest &request = *round.Request;
    if (msg.RxStatus & TX_MSG_TYPE) {
        if (msg.DataSize > 4 && msg.Data[4] == request.Sid) round.RequestTimeUs = msg.Timestamp;
        return PASS;
    }
    if (msg.DataSize < 4) return PASS;  // no identifier: nothing to time or store
    int result = PASS;
    const uint32_t ecuId = CanId(msg);
    EcuTiming *timing = FindEcuTiming(ecuId, gEcuSlots);
    if ((msg.RxStatus & ISO15765_PADDING_ERROR) && !gPaddingErrorReported) {
        gPaddingErrorReported = 1;
        Log(LOG_FAILURE_ALT, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  ISO15765 message padding error.\n", ecuId);
        result = ERRORS;
    }
    const uint32_t t = msg.Timestamp - round.RequestTimeUs;
    const uint32_t extra = timing ? timing->ExtraAllowance : 0;

    if (msg.RxStatus & ISO15765_FIRST_FRAME) {
        // A late first frame is the only one whose time is counted.
        const int late = CheckLate("ECU %X  OBD First Frame Indication was later than allowed (> %dmsec)\n", ecuId,
                                   extra + P2_MS, t, timing, false);
        if (late) {
            CountTime(timing, t, CanFrames(msg.DataSize));
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Calculated OBD Response time: %2.4f msec\n",
                t / 1000.0);
        }
        result |= late;
        // The rest of the answer follows at the ECU's pace.
        if (timing) {
            timing->ExtraAllowance = SEGMENTED_ALLOWANCE_MS;
            timing->Segmented = 1;
        }
        if (round.Allowance < SEGMENTED_ALLOWANCE_MS) round.Allowance = SEGMENTED_ALLOWANCE_MS;
        round.SegmentedCount++;
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Receiving segmented responses, please wait...\n");
        return result;
    }
    if (msg.DataSize < 5) return result;

    if (msg.DataSize >= 7 && IsNegativeTo(msg, 4, request)) {
        const uint32_t frames = CanFrames(msg.DataSize);
        if (timing && !timing->NrcCounted) {
            CountTime(timing, t, frames);
            timing->NrcCounted = 1;
        }
        result |= CheckLate("ECU %X  OBD Negative Response was later than allowed (> %dmsec)\n", ecuId,
                            (timing ? timing->NrcAllowance : 0) + P2_MS, t, timing, true);
        int slot;
        if (SaveNegative(msg, round, &slot) != PASS) return FAIL;
        LogCanNrc(ecuId, request.Sid, msg.Data[6]);
        return result | HandleCanNrc(msg, round, timing, ecuId, slot);
    }

    if (timing && !timing->NrcCounted && !timing->Segmented)
        CountTime(timing, t, CanFrames(msg.DataSize));
    else if (timing)
        timing->NrcCounted = 0;
    result |= CheckLate("ECU %X  OBD Response was later than allowed (> %dmsec)\n", ecuId, extra + P2_MS, t, timing,
                        true);

    int slot;
    if (LookupEcuIndex(msg, &slot) != PASS) return FAIL;
    if (round.Pending[slot]) {
        round.Pending[slot] = 0;
        round.PendingCount--;
    }
    if (timing) timing->NrcAllowance = 0;
    if (round.PendingCount == 0) {
        round.LargestNrcAllowance = 0;
        if (round.SegmentedCount == 0) round.Allowance = 0;
    }
    if (msg.DataSize > 11 && round.SegmentedCount > 0) {
        // A multi-frame answer is complete: the window falls back once none is outstanding.
        if (--round.SegmentedCount == 0) round.Allowance = round.LargestNrcAllowance;
    }

    if (CheckAnswerIds(msg, 4, request, ecuId) != PASS) return FAIL;
    if (Save(msg, round, slot) != PASS) return FAIL;
    return result;
}

int ProcessNonCanResponse(const PASSTHRU_MSG &msg, RequestRound &round) {
    const SidRequest &request = *round.Request;
    const uint32_t protocol = CurrentProtocol().ProtocolID;
    if (msg.RxStatus & TX_MSG_TYPE) {
        if (msg.DataSize > 3 && msg.Data[3] == request.Sid) round.EndOfPreviousUs = msg.Timestamp;
        return PASS;
    }
    if (msg.RxStatus & START_OF_MESSAGE) {
        round.StartOfMessageUs = msg.Timestamp;
        return PASS;
    }
    if (msg.DataSize < 4) return PASS;

    const bool negative = msg.DataSize >= 6 && IsNegativeTo(msg, 3, request);
    uint32_t start = msg.Timestamp;  // J1850: the message's own time stamp
    if (protocol == ISO14230) {
        if (!(msg.Data[0] & 0x80)) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                negative ? "ISO14230 NAK response had a bad Format byte\n" : "ISO14230 response had a bad Format byte\n");
            return FAIL;
        }
        start = round.StartOfMessageUs;
    } else if (protocol == ISO9141) {
        start = round.StartOfMessageUs;
    }

    int result = PASS;
    uint8_t header[4] = {msg.Data[0], msg.Data[1], msg.Data[2], 0};
    if (protocol == ISO14230) header[0] &= 0xC0;  // the length bits differ from message to message
    const uint32_t timingId = static_cast<uint32_t>(header[0]) << 16 | static_cast<uint32_t>(header[1]) << 8 | header[2];
    EcuTiming *timing = FindEcuTiming(timingId, gEcuSlots < MAX_NON_CAN_ECUS ? gEcuSlots : MAX_NON_CAN_ECUS);
    const uint32_t t = start - round.EndOfPreviousUs;
    CountTime(timing, t, 1);
    if (protocol == ISO9141 || protocol == ISO14230)
        Log(LOG_NETWORK, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "EOM: %lu usec, SOM: %lu usec, DELTA: %lu usec\n",
            static_cast<unsigned long>(round.EndOfPreviousUs), static_cast<unsigned long>(start),
            static_cast<unsigned long>(t));
    const uint32_t ecuId = msg.Data[2];
    result |= CheckLate("ECU %X  OBD Response was later than allowed (> %dmsec)\n", ecuId, round.Allowance + P2_MS, t,
                        timing, false);
    // The next answer is due within P2 of this one.
    round.ReferenceTick = PlatformTickMs();
    round.EndOfPreviousUs = msg.Timestamp;

    int slot;
    if (negative) {
        if (SaveNegative(msg, round, &slot) != PASS) return FAIL;
        const uint8_t code = msg.Data[5];
        const NrcRow *row = FindNrc(code);
        if (row && row->NonCanText)
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, row->NonCanText, static_cast<unsigned>(request.Sid));
        if (code == NRC_RESPONSE_PENDING) {
            // Every service: the ECU's final answer is awaited and counts.
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $%02X supported. Response Pending.\n",
                static_cast<unsigned>(request.Sid));
            if (++round.PendingAnswers[slot] > MAX_PENDING_ANSWERS) {
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  answered Response Pending more than %d times: the request ends\n", ecuId,
                    MAX_PENDING_ANSWERS);
                round.Overlong = true;
                return result | FAIL;
            }
            round.Allowance = NON_CAN_PENDING_ALLOWANCE_MS;
            gstResponse[slot].Answered = 0;
        }
        return result;
    }
    if (CheckAnswerIds(msg, 3, request, ecuId) != PASS) return FAIL;
    if (LookupEcuIndex(msg, &slot) != PASS) return CannotSave();
    if (Save(msg, round, slot) != PASS) return FAIL;
    return result;
}

namespace {

// Builds the request, empties the device's queues, writes and traces it and
// clears the stored answers it asks for again. PASS or FAIL (logged).
int SendRequest(const SidRequest &request, const ProtocolEntry &entry, PASSTHRU_MSG *msg) {
    if (SetupRequestMsg(request, msg) != PASS) return FAIL;
    int32_t status = gPassThruApi.PassThruIoctl(entry.ChannelID, CLEAR_TX_BUFFER, nullptr, nullptr);
    if (status != STATUS_NOERROR) {
        LogJ2534Error("PassThruIoctl(CLEAR_TX_BUFFER)", status);
        return FAIL;
    }
    status = gPassThruApi.PassThruIoctl(entry.ChannelID, CLEAR_RX_BUFFER, nullptr, nullptr);
    if (status != STATUS_NOERROR) {
        LogJ2534Error("PassThruIoctl(CLEAR_RX_BUFFER)", status);
        return FAIL;
    }
    uint32_t count = 1;
    status = gPassThruApi.PassThruWriteMsgs(entry.ChannelID, msg, &count, WRITE_TIMEOUT_MS);
    if (status != STATUS_NOERROR && !(status == ERR_TIMEOUT && gDetermining)) {
        LogJ2534Error("PassThruWriteMsgs", status);
        return FAIL;
    }
    LogPassThruMsg(*msg, true);
    if (ResetSidResponseData(*msg) != PASS) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Cannot reset SID $%02X response data\n",
            static_cast<unsigned>(request.Sid));
        return FAIL;
    }
    return PASS;
}

}  // namespace

int RequestSid(const SidRequest &request, uint32_t options) {
    RequestRound round;
    memset(&round, 0, sizeof round);
    round.Request = &request;
    for (int i = 0; i < gEcuSlots; i++) {
        EcuTiming &t = gstEcuTimingData[i];
        t.NrcCounted = t.Segmented = t.ExtraAllowance = t.NrcAllowance = 0;
    }
    if (gLogBuffered) StartLogEntry();

    ProtocolEntry &entry = CurrentProtocol();
    if (!(options & REQ_KEEP_PERIODIC)) {
        if (StopTesterPresent(1) != PASS) return FAIL;
        entry.PeriodicMsgID = NO_PERIODIC_MSG;
        PlatformSleepMs(gInterRequestDelay);
    }

    PASSTHRU_MSG msg;
    if (SendRequest(request, entry, &msg) != PASS) {
        // A failed request leaves the session as it found it: kept alive, so
        // that a K-line ECU does not forget the initialisation meanwhile.
        RestartTesterPresent(entry, options);
        return FAIL;
    }

    int result = PASS;
    ForgetUnslottedEcus();
    round.ReferenceTick = PlatformTickMs();
    const uint32_t sentTick = round.ReferenceTick;
    bool first = true;
    for (;;) {
        // `msg` is reused for the answers: the request has been written and
        // traced. A library need not reset the count or write the message
        // when it reports an error: only what the status says was read counts.
        uint32_t count = 1;
        msg.ProtocolID = 0;
        const uint32_t timeout = first ? RESPONSE_WINDOW_MS : round.Allowance + RESPONSE_WINDOW_MS;
        const int32_t status = gPassThruApi.PassThruReadMsgs(entry.ChannelID, &msg, &count, timeout);
        count = MessagesRead(status, count, msg);
        if (status != STATUS_NOERROR && !IsEmptyRead(status, count) && status != ERR_NO_FLOW_CONTROL) {
            LogJ2534Error(first ? "In RequestSid - Initial PassThruReadMsgs" : "In RequestSid - Loop PassThruReadMsgs",
                          status);
            result |= FAIL;
        }
        first = false;
        if (count == 0) break;
        LogPassThruMsg(msg, false);
        switch (entry.ProtocolID) {
        case J1850VPW:
        case J1850PWM:
        case ISO9141:
        case ISO14230: result |= ProcessNonCanResponse(msg, round); break;
        case ISO15765: result |= ProcessIso15765Response(msg, round); break;
        default:
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Invalid protocol specified for response.\n");
            RestartTesterPresent(entry, options);
            return FAIL;
        }
        if (round.Overlong) break;
        if ((options & REQ_STOP_WHEN_ALL_ANSWERED) && round.AnswerCount >= gEcuCount) break;
        if (PlatformTickMs() - round.ReferenceTick >= round.Allowance + RESPONSE_WINDOW_MS) break;
        if (PlatformTickMs() - sentTick >= MAX_REQUEST_MS) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "SID $%02X request ended with answers still arriving after %u ms, the most a request may take\n",
                static_cast<unsigned>(request.Sid), static_cast<unsigned>(MAX_REQUEST_MS));
            result |= FAIL;
            break;
        }
    }

    result |= RestartTesterPresent(entry, options);
    // ECUs whose answers found no slot answered too.
    round.AnswerCount += UnslottedEcuCount();
    gResponseCount = static_cast<uint8_t>(round.AnswerCount > 0 ? round.AnswerCount : 0);

    if (round.AnswerCount > 0) {
        if (!gLinkEstablished && !(result & REPEAT_REQUEST)) {
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%d OBD ECU(s) found\n", round.AnswerCount);
            if (gTestSection == 5 && gTestSubsection == 2 && round.AnswerCount > gEcuCount)
                gEcuCount = round.AnswerCount < gEcuSlots ? round.AnswerCount : gEcuSlots;  // never past the slots
            if (round.AnswerCount != gUserInput.ObdEcuCount) {
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "Number of OBD-II ECUs currently detected (%d) does not match the number previously entered "
                    "(%d).\n",
                    round.AnswerCount, static_cast<int>(gUserInput.ObdEcuCount));
                result |= FAIL;
            }
        }
        if (result & FAIL) return FAIL;
        if (result & REPEAT_REQUEST) return REPEAT_REQUEST;
        if (result & ERRORS) return ERRORS;
        return PASS;
    }
    if (result & FAIL) return FAIL;
    if (options & REQ_ALLOW_NO_RESPONSE) return PASS;
    if (gLinkEstablished && !(options & REQ_RESPONSE_NOT_EXPECTED))
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "No response to OBD request\n");
    return FAIL;
}
