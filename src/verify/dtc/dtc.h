// dtc.h - the trouble-code services ($03, $07, $0A), code clearing ($04) and the MIL
//
// A DTC is two bytes as the vehicle sends them: bits 7-6 of the first give the
// letter (P, C, B, U), the rest and the second byte the number, printed as
// "%c%02X%02X" (bytes $01 $23 are P0123). Two zero bytes are filler, no code.
// The test sequences tell the verifiers what to expect through the
// expectation flags below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "obd/store.h"

constexpr size_t DTC_LIST_SIZE = 2048;  // bytes of DTC pairs one gstDTCList entry holds

// One ECU's codes kept for the freeze-frame check.
struct DtcList {
    uint16_t Size;                // bytes used in Dtcs
    uint8_t Dtcs[DTC_LIST_SIZE];  // two bytes a DTC
};

extern int gPendingDTCExpected;    // a fault is induced: service $07 must report a pending DTC; set by the
                                   // sequences, cleared by ClearDTCs and the static run
extern int gConfirmedDTCExpected;  // a confirmed DTC must be stored (service $03, PID $01 count); set by the
                                   // sequences, cleared by ClearDTCs and the static run
extern int gFaultRepairedCycles;   // fault repaired and the extra drive cycles done: MIL off, DTC kept; set
                                   // and cleared by the sequences and the static run
extern int gPermanentDTCExpected;  // service $0A must report a permanent DTC; set and cleared by the sequences
extern DtcList *gstDTCList;        // gEcuSlots entries, static run only; allocated and released by the run
                                   // flow, written by SaveDTCList, read by the freeze-frame check
extern uint8_t gSid0AEcuCount;     // ECUs that answered service $0A in the latest VerifyPermanentDTCs
extern uint32_t gSid0AEcuIds[MAX_ECU_SLOTS];  // their ids; rebuilt by VerifyPermanentDTCs

// Allocates and zeroes gstDTCList for gEcuSlots ECUs. On failure logs it and
// returns FAIL (the caller ends the program with exit code 2); else PASS.
int AllocateDtcList();
void ReleaseDtcList();

// An ECU's stored answer to a DTC service ($03, $07 or $0A).
struct StoredDtcAnswer {
    bool Answered;        // the ECU sent an answer to the latest request of the service
    int Size;             // bytes of DTCs
    const uint8_t *Dtcs;  // two bytes a DTC
};
StoredDtcAnswer StoredDtcs(int ecuIndex, uint8_t service);
// Whether the answer's first DTC, or any of its DTCs, is a code (not filler).
bool FirstDtcIsCode(const StoredDtcAnswer &answer);
bool AnyDtcIsCode(const StoredDtcAnswer &answer);

// Requests a DTC service or the code clear ($03, $04, $07, $0A: no data
// bytes) with the RequestSid options; RequestSid's result.
int RequestDtcService(uint8_t service, uint32_t options);

// The text of the DTC in bytes `a`, `b` ("P0123"); `text` holds 6 characters.
void FormatDtc(uint8_t a, uint8_t b, char (&text)[6]);

// Whether ECU `ecu` keeps IM readiness, by its saved PID $01 data: data B
// bit 0 or 1 (misfire, fuel system) or any bit of data C set.
bool ContainsImReadiness(int ecu);

// The operator watches the MIL come on with the key. PASS or FAIL.
int MilBulbCheck();
// Clears the codes with service $04 and checks the answers; always waits
// 2000 ms afterwards. PASS or FAIL.
int ClearDTCs();
// Logs each DTC of `bytes` (`size` bytes) for the ECU; codes of the ignore
// list are marked ignored in sections 8 and 9. DTC_COUNTED when at least one
// code counts, else 0.
constexpr int DTC_COUNTED = 2;
int LogDTCs(int ecuIndex, int size, const uint8_t *bytes);
// Logs every code (not filler) of the ECU's stored answer to `service` as the
// INFORMATION "ECU %X  <kind> DTC %s detected" ("Stored", "Permanent").
// Returns how many.
int LogEachCode(int ecuIndex, uint8_t service, const char *kind);
// One request of service $07 (or $03) with the caller's RequestSid options.
// DTC_PRESENT, DTC_NONE, or DTC_POLL_FAILED when the request did not succeed.
// The pending poll logs every pending code.
enum DtcPoll { DTC_PRESENT = 0, DTC_NONE = 2, DTC_POLL_FAILED = 8 };
int PollPendingDTC(uint32_t options);
int PollStoredDTC(uint32_t options);
// Keeps every ECU's latest service $03 (3) or $07 (7) codes in gstDTCList; in
// section 7 the stored codes are followed by the pending ones.
void SaveDTCList(int service);
// Services $07, $03, $0A and PID $01's MIL and DTC count against the
// expectation flags. PASS or FAIL.
int VerifyPendingDTCs();
int VerifyStoredDTCs();
int VerifyMILStatus();
int VerifyPermanentDTCs();
