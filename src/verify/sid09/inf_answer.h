// inf_answer.h - one ECU's stored service $09 answer as the INF checkers read it, and the lines they write
//
// The store (gstResponse) keeps an ECU's latest service $09 answer. On ISO
// 15765 that is the INF, the number of data items (NODI) and the data bytes;
// on the other protocols the messages in arrival order, six bytes each (INF,
// message number, four data bytes), so that the byte in the NODI position is
// the first message's number. The readers below never look past what the
// store holds.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "obd/store.h"

constexpr int INF_MESSAGE_SIZE = 6;  // the other protocols: INF, message number, four data bytes
constexpr int INF_MESSAGE_DATA = 4;  // data bytes of one such message

// Bytes stored for the ECU's latest service $09 answer; 0 = nothing usable.
inline int InfStoredSize(int ecu) { return gstResponse[ecu].Sid09Size; }
// The INF byte of the stored answer (0 when nothing is stored).
inline uint8_t InfStoredInf(int ecu) { return gstResponse[ecu].Sid09Data[0]; }
// ISO 15765: the number of data items; the other protocols: the first message's number.
inline uint8_t InfNodi(int ecu) { return gstResponse[ecu].Sid09Data[1]; }
// ISO 15765: how many data bytes follow INF and NODI (the stored size less 2).
inline int InfDataSize(int ecu) { return InfStoredSize(ecu) > 2 ? InfStoredSize(ecu) - 2 : 0; }
// ISO 15765: the data bytes; data byte k (counted from 1) is element k - 1.
inline const uint8_t *InfDataBytes(int ecu) { return gstResponse[ecu].Sid09Data.data() + 2; }

// The other protocols: whether exactly `messages` whole messages are stored
// (a short or long message leaves the size off the six-byte grid).
inline bool InfHasMessages(int ecu, int messages) { return InfStoredSize(ecu) == messages * INF_MESSAGE_SIZE; }
// The number the last stored message carries (its message count); 0 when nothing is stored.
int InfMessageCount(int ecu);
// The four data bytes of stored message `m` (from 0); the caller makes sure it is stored.
inline const uint8_t *InfMessageData(int ecu, int m) {
    return gstResponse[ecu].Sid09Data.data() + m * INF_MESSAGE_SIZE + 2;
}

// Unsigned values, high byte first, of `bytes` (1 to 4) bytes.
uint32_t InfValue(const uint8_t *p, int bytes);

// The test whose rules the checkers apply now (gTestSection.gTestSubsection).
bool InTest(int section, int subsection);

// The checkers' lines: to screen and log file, no prompt.
void InfFailure(const char *format, ...) __attribute__((format(printf, 1, 2)));
void InfWarning(const char *format, ...) __attribute__((format(printf, 1, 2)));
void InfInformation(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A FAILURE from model year `year` on, a WARNING before it.
void InfFailureFrom(int year, const char *format, ...) __attribute__((format(printf, 2, 3)));

// What the opening steps of a counter or lifetime checker found.
enum InfForm {
    INF_FORM_FAILED = 0,   // nothing stored, or the wrong data size: logged, the checker returns FAIL
    INF_FORM_NOT_CAN = 1,  // the other protocols: the checker returns PASS without a line
    INF_FORM_READ = 2,     // ISO 15765 data of the right size: read it (a wrong NODI was logged)
};
// The opening steps of every counter and lifetime checker: "ECU %X  No INF
// $%02X data" when nothing is stored; PASS on the other protocols; the data
// size, which must be `dataSize`; the NODI, which must be 1 (a FAILURE that
// sets *failed and lets the checker go on).
InfForm CheckInfForm(int ecu, uint8_t inf, int dataSize, bool *failed);

// For the checkers that serve several INFs and are called by name: the
// stored INF into *inf when it is one of `infs`; otherwise "ECU %X  No INF
// $%02X data" (the ECU sent none of their data) and false.
bool StoredInfOneOf(int ecu, std::initializer_list<uint8_t> infs, uint8_t *inf);

// A checker table's row for one INF of a checker that serves several: the
// row's INF, the one that was asked for, names the rules and the texts, also
// when the ECU sent nothing.
template <int (*Check)(int, uint8_t), uint8_t Inf>
int InfCheckerOf(int ecuIndex) {
    return Check(ecuIndex, Inf);
}
