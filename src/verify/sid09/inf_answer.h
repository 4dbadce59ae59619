// inf_answer.h - one ECU's stored service $09 answer as the INF checkers read it
//
// gstResponse keeps an ECU's latest service $09 answer in Sid09Data. On ISO
// 15765 that is the INF, the number of data items (NODI) and the data bytes.
// On the K-line and J1850 protocols it is the messages in arrival order, six
// bytes each: the INF, the message's sequence number (where ISO 15765 has the
// NODI) and four data bytes; a multi-message INF is read message by message,
// and its message count is the sequence number of the last message stored.
// The request engine stores only answers to the INF asked. Every reader here
// stays inside the bytes stored.
#pragma once

#include <cstdint>

constexpr int NON_CAN_MESSAGE_SIZE = 6;  // INF, message number, four data bytes
constexpr int NON_CAN_DATA_BYTES = 4;

// Bytes stored for the ECU's latest service $09 answer (0: nothing usable).
int InfAnswerSize(int ecu);
// The INF number of the stored answer (its first byte).
uint8_t InfAnswerInf(int ecu);
// ISO 15765: the number of data items; elsewhere the first message's number.
uint8_t InfAnswerNodi(int ecu);
// ISO 15765: the data bytes after INF and NODI, the size the messages print
// (the stored size less 2).
int InfAnswerDataSize(int ecu);
// ISO 15765: data byte 1 of the answer.
const uint8_t *InfAnswerData(int ecu);
// K-line and J1850: the complete messages stored, and the number the last one carries.
int InfAnswerMessages(int ecu);
int InfAnswerMessageCount(int ecu);
// K-line and J1850: the four data bytes of stored message `m` (from 0; below InfAnswerMessages).
const uint8_t *InfAnswerMessageData(int ecu, int m);
