// request.h - RequestSid: send one OBD request to every ECU at once and collect, time and store the answers
#pragma once

#include <cstdint>

#include "passthru/j2534.h"

// One functional request: the service byte and its data bytes (PIDs, MID, TID,
// INF; for service $02 pairs of PID and frame number).
struct SidRequest {
    uint8_t Sid;
    uint8_t NumIds;    // data bytes used in Ids
    uint8_t Ids[255];  // room for every count NumIds can hold
};

// RequestSid options (bit flags, combinable).
enum RequestOption : uint32_t {
    REQ_STOP_WHEN_ALL_ANSWERED = 1,  // stop reading once gEcuCount ECUs have answered
    REQ_KEEP_PERIODIC = 2,           // leave tester present running: no stop, restart or inter-request delay
    REQ_ALLOW_NO_RESPONSE = 4,       // silence from every ECU is PASS
    REQ_RESPONSE_NOT_EXPECTED = 8,   // silence is FAIL without the no-response warning
};

constexpr uint32_t P2_MS = 50;                        // an answer later than this after the request is late
constexpr uint32_t RESPONSE_WINDOW_MS = 250;          // the window closes this long after the reference point
constexpr uint32_t SEGMENTED_ALLOWANCE_MS = 30000;    // ISO 15765: after a first frame or response pending to $04
constexpr uint32_t PENDING_NRC_ALLOWANCE_MS = 5000;   // ISO 15765: negative answers after response pending to $04
constexpr uint32_t NON_CAN_PENDING_ALLOWANCE_MS = 3000;  // other protocols: after response pending
constexpr uint32_t WRITE_TIMEOUT_MS = 500;
// No request takes longer than the longest wait the ISO 15765 rules allow for
// an answer (a response pending or a first frame, and the window after it):
// on the other protocols every answer restarts the window and every response
// pending adds 3 s, so an ECU that kept answering would hold one request for
// ever.
constexpr uint32_t MAX_REQUEST_MS = SEGMENTED_ALLOWANCE_MS + RESPONSE_WINDOW_MS;
// The response-pending answers one ECU may give to one request: as many of
// the other protocols' allowances as fit the longest ISO 15765 wait.
constexpr int MAX_PENDING_ANSWERS = SEGMENTED_ALLOWANCE_MS / NON_CAN_PENDING_ALLOWANCE_MS;

// The state of one request round, shared by the answer handlers.
struct RequestRound {
    const SidRequest *Request;
    int AnswerCount;           // ECUs that have answered
    uint32_t Allowance;        // ms added to P2 and to the window
    uint32_t ReferenceTick;    // ms tick the window counts from
    uint32_t RequestTimeUs;    // device time stamp of the request's transmission (ISO 15765)
    uint32_t EndOfPreviousUs;  // device time stamp of the end of the previous message (other protocols)
    uint32_t StartOfMessageUs; // device time stamp of the answer now arriving (K-line)
    int SegmentedCount;        // first frames whose complete answer has not arrived
    uint32_t LargestNrcAllowance;  // largest negative-answer allowance of the pending ECUs
    uint8_t Pending[256];      // per slot: a response-pending answer awaits its final answer
    int PendingCount;
    uint8_t PendingAnswers[256];  // per slot: response-pending answers so far (other protocols)
    bool Overlong;             // an ECU gave more than MAX_PENDING_ANSWERS: the request ends
};

// Sends `request` to every ECU and collects the answers into gstResponse. PASS,
// FAIL, ERRORS (stored, but late or with a padding error) or REPEAT_REQUEST
// (an ECU was busy during protocol determination).
int RequestSid(const SidRequest &request, uint32_t options);
// Builds the functional request message for the current protocol. PASS or FAIL.
int SetupRequestMsg(const SidRequest &request, PASSTHRU_MSG *msg);
// Handle one received message of ISO 15765 or of the other protocols.
int ProcessIso15765Response(const PASSTHRU_MSG &msg, RequestRound &round);
int ProcessNonCanResponse(const PASSTHRU_MSG &msg, RequestRound &round);
// The NETWORK trace line of one message (to the log file only); `isRequest`
// marks the request as written.
void LogPassThruMsg(const PASSTHRU_MSG &msg, bool isRequest);
// The padding error is reported once per program run; this clears the record
// of it (program start; tests).
void ResetPaddingErrorReport();
