// vin_calid_cvn.h - the identification INFs of service $09: VIN, calibration ids and verification numbers
//
// Each checker reads the ECU's latest service $09 answer in gstResponse. On
// ISO 15765 that is the INF, the number of data items (NODI) and the data; on
// the other protocols the messages in arrival order, six bytes each (INF,
// message number, four data bytes). What a checker finds goes to the screen
// and the log through Log; what it reads is saved per ECU in gstEcuSIDData
// (VIN, CALID and CVN lists) for the end-of-run summary.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t VIN_LENGTH = 17;
constexpr size_t CALID_LENGTH = 16;  // bytes of one CALID
constexpr size_t CVN_LENGTH = 4;     // bytes of one CVN

extern char gVIN[VIN_LENGTH + 1];  // the VIN of the latest VIN answer processed; written by the INF $02
                                   // step and ReadVin, read by VerifyVin and the dynamic log's name

// Whether `code` is a model-year character (the tenth of a VIN); the years it
// stands for into *first and *second (0: none).
bool FindVinYear(char code, int *first, int *second);

// Asks every ECU for one INF (service $09) with the RequestSid options
// given (none: the periodic messages are stopped and restarted around it);
// RequestSid's result.
int RequestInf(uint8_t inf, uint32_t options = 0);

// One ECU's INF $02 answer in Test 5.17: assembles gVIN, checks the answer's
// form and that only one ECU reports a VIN (`reportedSoFar` ECUs already did
// in this run), then VerifyVin. PASS or FAIL.
int VerifyInf02(int ecuIndex, int reportedSoFar);

// Logs gVIN as the ECU's VIN, checks its characters and its year character
// against the operator's VIN model year, and saves it for the ECU. PASS or FAIL.
int VerifyVin(int ecuIndex);

// Asks every ECU for the VIN (and its message count on the K-line and J1850
// protocols) and checks each answer. PASS only when a VIN was read and found
// sound; FAIL leaves gVIN empty when no VIN was read.
int ReadVin();

// The ECU's CALIDs (INF $04): form, characters, logged and saved.
// `expectedCount` is the ECU's INF $03 NODI (0 when unknown). PASS or FAIL.
int VerifyCalid(int ecuIndex, int expectedCount);

// The ECU's CVNs (INF $06): form, logged and saved. `expectedCount` is the
// ECU's INF $05 NODI (0 when unknown). PASS or FAIL.
int VerifyCvn(int ecuIndex, int expectedCount);

// The vehicle report's reads: the message counts first on the K-line and
// J1850 protocols, then the CALIDs (or CVNs) of every ECU. PASS or FAIL.
int ReadCalids();
int ReadCvns();

// Test 10.3's reads, without looking at support or counts. PASS or FAIL.
int RequestCalids();
int RequestCvns();
