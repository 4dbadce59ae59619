// services.h - the service engine: what one simulated ECU answers to one OBD request
//
// The answer is computed from the ECU's data at the level of meaning and
// encoded in the form of the protocol family: multi-PID answers and count
// bytes on CAN, one message per data item with sequence numbers on the
// K-line and J1850. Raw overrides of the vehicle file come first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/vehicle.h"

// One message an ECU sends: the bytes after the header (service byte first)
// and its response time, measured as the tester does (CAN: from the end of the
// request, or of the ECU's previous message, to the answer's first frame;
// K-line and J1850: from the end of the previous message on the bus).
struct SimAnswer {
    SimBytes Payload;
    uint32_t DelayUs;
};

// The messages of `ecu` for the request `request` (service byte, data bytes)
// in the order it sends them; empty = the ECU stays silent. `functional` is
// false for a request addressed to this ECU alone. Consumes overrides with a
// limited count and applies service $04.
std::vector<SimAnswer> SimEcuAnswers(SimEcu &ecu, SimFamily family, const uint8_t *request, size_t size);

// True when `ecu` announces service $01 PID `pid` (PID $00 always, a support
// PID when a higher PID is listed).
bool SimPidSupported(const SimEcu &ecu, uint8_t pid);

// The data of service $01 PID `pid` as `ecu` answers it now (derived PIDs
// included), without the PID byte.
SimBytes SimPidNow(const SimEcu &ecu, uint8_t pid);

// The number of messages an INF's data takes on the K-line and J1850 (four
// data bytes each).
size_t SimInfMessageCount(const SimBytes &data);
