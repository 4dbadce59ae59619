// store.h - what every ECU answered to the latest request of each service, kept per ECU slot
//
// An ECU's slot is its index everywhere in kavel: slot i of gstResponse,
// gstCompareResponse, gstEcuTimingData and gstEcuSIDData belong to the same
// ECU. Slots are taken in the order of the ECUs' first answers; once the first
// protocol determination has listed the ECUs, each keeps the slot it took
// then for the rest of the run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "passthru/j2534.h"

constexpr int MAX_ECU_SLOTS = 239;      // ECUs on ISO 15765 29-bit
constexpr int MAX_NON_CAN_ECUS = 8;     // ECUs on J1850, ISO 9141 and ISO 14230
constexpr int MAX_SUPPORT_ENTRIES = 8;  // support IDs $00, $20 ... $E0
constexpr size_t SID01_DATA_SIZE = 246;
constexpr size_t SID_DATA_SIZE = 2048;
constexpr size_t SID09_DATA_SIZE = 2050;
constexpr size_t SID04_DATA_SIZE = 8;
constexpr size_t SID_PID01_RECORD_SIZE = 42;
constexpr size_t IPT_RECORD_SIZE = 60;
constexpr size_t FEOCNTR_RECORD_SIZE = 2050;
constexpr int ANY_ECU = 255;            // IsIdSupported: any ECU in use

// Identifier kinds that have support IDs.
enum IdType { ID_PID = 0, ID_FF = 1, ID_MID = 2, ID_TID = 3, ID_INF = 4 };

// A support answer: the support ID as received, then bitmap bytes A to D (bit 7
// of A stands for ID + 1, bit 0 of D for ID + 32).
struct SupportEntry {
    uint8_t Id;
    uint8_t Bitmap[4];
};
// Service $02 support answers also carry the frame number.
struct FfSupportEntry {
    uint8_t Id;
    uint8_t Frame;
    uint8_t Bitmap[4];
};
// Entry k holds the answer for support ID 32 * k.
template <typename Entry>
struct SupportListOf {
    uint8_t RangeCount;  // one more than the highest entry index stored
    std::array<Entry, MAX_SUPPORT_ENTRIES> Entries;
};
using SupportList = SupportListOf<SupportEntry>;
using FfSupportList = SupportListOf<FfSupportEntry>;

// One ECU's answers to the latest request of each service. Sizes count bytes of
// the data field and never exceed its width; 0 = nothing stored.
struct EcuResponse {
    uint8_t Header[4];       // header of the ECU's messages (CAN id, or format, target, source); 0 = free slot
    uint32_t Answered;       // answered the current request
    uint32_t Pid00Answered;  // answered service $01 PID $00 during the link check or determination
    SupportList PidSupport;
    uint16_t Sid01Size;
    std::array<uint8_t, SID01_DATA_SIZE> Sid01Data;  // PID, data ... (several PIDs for a multi-PID answer)
    FfSupportList FfSupport;
    uint16_t Sid02Size;
    std::array<uint8_t, SID_DATA_SIZE> Sid02Data;    // PID, frame, data
    uint32_t Sid03Answered;
    uint16_t Sid03Size;
    std::array<uint8_t, SID_DATA_SIZE> Sid03Data;    // DTCs, two bytes each
    uint16_t Sid04Size;
    std::array<uint8_t, SID04_DATA_SIZE> Sid04Data;  // $44 after a positive answer
    SupportList Sid05Support;                        // cleared by a TID $00 request, never filled
    uint16_t Sid05Size;
    std::array<uint8_t, SID_DATA_SIZE> Sid05Data;    // $45 after a positive answer
    SupportList MidSupport;
    uint16_t Sid06Size;
    std::array<uint8_t, SID_DATA_SIZE> Sid06Data;    // nine-byte test records
    uint32_t Sid07Answered;
    uint16_t Sid07Size;
    std::array<uint8_t, SID_DATA_SIZE> Sid07Data;
    SupportList TidSupport;
    uint16_t Sid08Size;
    std::array<uint8_t, SID_DATA_SIZE> Sid08Data;
    SupportList InfSupport;
    uint16_t Sid09Size;
    std::array<uint8_t, SID09_DATA_SIZE> Sid09Data;  // CAN: INF, item count, data; else six-byte messages
    uint32_t Sid0AAnswered;
    uint16_t Sid0ASize;
    std::array<uint8_t, SID_DATA_SIZE> Sid0AData;
};

// One ECU's response-time figures, kept by the request engine.
struct EcuTiming {
    uint32_t EcuId;           // identifier as in the ECU's messages; 0 = free
    uint32_t NrcCounted;      // a negative answer's time was counted for the current request
    uint32_t Segmented;       // an ISO 15765 first frame was seen for the current request
    uint32_t ExtraAllowance;  // ms added to the limit of the next positive answer
    uint32_t NrcAllowance;    // ms added to the limit of negative answers
    uint32_t TotalTime;       // sum of the measured response times, ms
    uint32_t Requests;        // timed answers (CAN frames on ISO 15765)
    uint32_t LongestTime;     // ms
    uint32_t OutOfRange;
    uint32_t Late;
    uint32_t Early;           // never counted: the shortest allowed response time is 0
};

struct IptRecord;  // an ECU's in-use performance counters

constexpr size_t CVN_TEXT_SIZE = 17;    // 16 characters and the terminator
constexpr size_t CALID_TEXT_SIZE = 18;  // 17 characters and the terminator

// Values of one ECU saved across tests.
struct EcuSidData {
    uint8_t Pid01[SID_PID01_RECORD_SIZE];  // latest service $01 PID $01 answer (PID, A, B, C, D ...)
    uint8_t Pid41[SID_PID01_RECORD_SIZE];  // bytes 1 to 4: A to D of the latest PID $41 ($FF: none)
    uint32_t VinSaved;
    char Vin[20];                          // 17 characters and the terminator
    uint32_t CvnCount;
    char (*pCvn)[CVN_TEXT_SIZE];           // owned list of CvnCount texts; freed by ReleaseEcuStores
    uint32_t CalidCount;
    char (*pCalid)[CALID_TEXT_SIZE];       // owned list of CalidCount texts; freed by ReleaseEcuStores
    IptRecord *pTest10_10_Ipt;             // 60-byte records, allocated and released by the run flow
    IptRecord *pIpt;
    uint8_t *pFEOCNTR;                     // 2050-byte records, allocated and released by the run flow
    uint8_t *pLatestFEOCNTR;
};

// The ECUs of the first successful protocol determination of the program run.
struct InitialEcuList {
    uint32_t ProtocolID;
    uint8_t HeaderSize;
    int EcuCount;
    uint8_t Header[MAX_ECU_SLOTS][4];
};

extern int gEcuSlots;      // slots in each store: operator's ECU count + 5, at most 239; set by the run flow
extern int gEcuCount;      // ECUs known to respond (slots in use); run flow, raised in Test 5.2
extern uint8_t gResponseCount;  // ECUs that answered the latest request; written by RequestSid
extern EcuResponse *gstResponse;         // gEcuSlots answers; filled by the decoder
extern EcuResponse *gstCompareResponse;  // gEcuSlots copies made by verifiers that compare two ways of asking
extern EcuTiming *gstEcuTimingData;      // gEcuSlots timing records; written by RequestSid
extern EcuSidData *gstEcuSIDData;        // gEcuSlots saved-value records; written by the verifiers
extern InitialEcuList gInitialEcuList;   // written once by the first determination

// Allocates and zeroes the four stores for gEcuSlots slots. On failure logs it
// and returns FAIL (the caller ends the program with exit code 2); else PASS.
int AllocateEcuStores();
// Releases the four stores and the lists their records own.
void ReleaseEcuStores();

// The identifier of the ECU in `index`: the CAN id on ISO 15765, the source
// address otherwise; 0 when the slot is not in use.
uint32_t GetEcuId(int index);
// Frees every slot, so that the next answers take them again in the order they arrive.
void ClearEcuHeaders();
// Whether the ECU in `index` (or ANY_ECU) announces `id` of kind `type`; 1 or 0.
int IsIdSupported(int index, int type, unsigned id);
// Whether support list `list` (a copy in gstCompareResponse, say) announces
// `id`, by the rules of IsIdSupported; 1 or 0.
int ListSupportsId(const SupportList &list, unsigned id);
// The slot of the ECU that sent `msg` into *index: on its first answer an ECU
// of gInitialEcuList takes back its own slot (its position in the list),
// any other ECU the first free slot after those. PASS, or FAIL (logged) for
// an ECU outside the initial list or more ECUs than the protocol allows.
// Known ECUs are found at once, whatever the number of slots.
int LookupEcuIndex(const PASSTHRU_MSG &msg, int *index);
// The ECUs of the current request that answered without finding a slot (more
// than there are slots): counted once each by LookupEcuIndex, so that the
// number of answering ECUs stays the real one. Forgotten at each request.
void ForgetUnslottedEcus();
int UnslottedEcuCount();
// PASS when `header` is the header of an ECU of gInitialEcuList, else FAIL.
int IsInInitialEcuList(const uint8_t *header);
// The position of `header` in gInitialEcuList on a protocol of `protocolID`
// (ISO 14230 ignores the format byte's length bits); -1 when not listed.
int InitialEcuPosition(const uint8_t *header, uint32_t protocolID);
// The timing record of the ECU `id` among the first `slots` records (a free
// one for a new ECU), or null when every record belongs to another ECU.
EcuTiming *FindEcuTiming(uint32_t id, int slots);
// The identifier an ECU's timing record carries, from a message header of
// the current protocol: the CAN identifier on ISO 15765, else the three
// header bytes (on ISO 14230 the format byte without its length bits).
uint32_t TimingIdOfHeader(const uint8_t *header);
// The slot whose ECU has the timing record `timingId`, or -1: the timing
// records are taken in the order of the first answers, the slots by the
// initial ECU list, so the two need not share an index.
int SlotOfTimingId(uint32_t timingId);
// Whether two message headers come from the same ECU on the current protocol
// (on ISO 14230 the format byte's length bits differ from message to message).
bool SameEcuHeader(const uint8_t *a, const uint8_t *b, int headerSize);
