// bus.h - the vehicle bus: message times, what the tester's messages reach, when the ECUs answer
//
// All times are device microseconds (PlatformNowUs). A message's duration
// follows from the protocol's bit and byte timing (CAN frames without stuff
// bits). Every bus carries one thing at a time: on the K-line and J1850 one
// message after the other, each ECU timing its answer from the end of the
// previous message; on CAN one frame after the other, the tester's and all
// the ECUs' frames interleaved, so that many ECUs answering at once are
// received one frame time apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/device.h"

// Transmits one message of the tester on `ch`, starting no earlier than
// `wantUs` and when the bus is free; queues its loopback copy (when LOOPBACK
// is on) and the answer of every ECU that hears it. Returns the device time
// at which the transmission ends.
uint64_t SimTransmit(SimChannel &ch, const uint8_t *data, size_t size, uint32_t txFlags, uint64_t wantUs);

// Five-baud initialisation to `address` on a K-line channel, starting at
// `nowUs`. Returns true with the ECU's two key bytes when an ECU answered;
// *endUs is when the exchange is over, answered or not.
bool SimFiveBaudInit(SimChannel &ch, uint8_t address, uint8_t keyBytes[2], uint64_t nowUs, uint64_t *endUs);

// Fast initialisation (ISO 14230) with `request` (header and StartCommunication,
// without checksum). Returns true with the first ECU's answer (header first,
// checksum last) in *answer; *endUs as above.
bool SimFastInit(SimChannel &ch, const uint8_t *request, size_t size, SimBytes *answer, uint64_t nowUs,
                 uint64_t *endUs);

// Duration of one CAN frame with `dlc` data bytes at the channel's rate.
uint64_t SimCanFrameUs(const SimChannel &ch, bool ext29, size_t dlc);

// The ISO 9141 / ISO 14230 checksum (sum modulo 256) and the J1850 CRC.
uint8_t SimKLineChecksum(const uint8_t *data, size_t size);
uint8_t SimJ1850Crc(const uint8_t *data, size_t size);
