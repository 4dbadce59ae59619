// decode.h - check the form of each OBD answer and save it into the answering ECU's store
#pragma once

#include <array>
#include <cstdint>

#include "obd/store.h"
#include "passthru/j2534.h"

struct SidRequest;

// Reverse-order states of a slot during the reverse-order support test.
enum ReverseOrderState : uint8_t { REVERSE_OFF = 0, REVERSE_ARMED = 1, REVERSE_CLEARED = 2 };

extern int gLinkCheckMode;  // the link check is asking PID $00: only Pid00Answered is cleared and set;
                            // written by VerifyLinkActive
extern std::array<uint8_t, MAX_ECU_SLOTS> gReverseOrderState;  // per slot; armed and cleared by the
                                                               // reverse-order test, zeroed by the run flow
extern int gUnsupportedIdWarningOff;  // no warning for unannounced service $01/$02 ids; written by the
                                      // verifiers that ask in unusual ways

// Clears in every slot the stored answers of the service that `request` asks
// for. PASS, or FAIL (logged) for a service above $0F.
int ResetSidResponseData(const PASSTHRU_MSG &request);
// Checks one received answer and stores it in its ECU's slot; counts the ECU
// in *answerCount (taking back repeats). PASS or FAIL (logged).
int SaveSidResponseData(const PASSTHRU_MSG &msg, const SidRequest &request, int *answerCount);
// The same for an answer whose ECU's slot (LookupEcuIndex) is already known.
int SaveSidResponseDataInSlot(const PASSTHRU_MSG &msg, const SidRequest &request, int *answerCount, int slot);
// FIND_DUPLICATE when `stored`, read in chunks of `length` bytes from its start,
// holds a chunk equal to `bytes`; else 0.
constexpr int FIND_DUPLICATE = 2;
int FindDuplicateData(const uint8_t *stored, unsigned storedSize, const uint8_t *bytes, unsigned length);
// Data bytes after the PID of a single-PID service $01 answer, or
// DATA_SIZE_UNCHECKED when not checked (also the O2 sensor PIDs while their
// layout is not known or could not be determined).
constexpr int DATA_SIZE_UNCHECKED = 0;
int Sid01DataSize(uint8_t pid);
// Sets the reverse-order state of the first gEcuCount slots to REVERSE_OFF.
void ClearReverseOrderState();
// Support IDs are $00, $20 ... $E0.
inline bool IsSupportId(unsigned id) { return id % 0x20 == 0 && id <= 0xE0; }
