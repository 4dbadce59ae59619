// protocol.h - find the vehicle's one OBD protocol and its ECUs, and keep them the same all run
#pragma once

#include <array>
#include <cstdint>

#include "passthru/channel.h"

constexpr int MAX_PROTOCOLS = 9;          // rows of the master protocol table
constexpr int PROTOCOL_ROTATIONS = 10;    // orders in which the list is tried
constexpr int MAX_29BIT_ADDRESSES = 239;  // ECU addresses a 29-bit scan can find
constexpr int MAX_REQUEST_RETRIES = 6;    // busy answers allowed in one determination

extern std::array<ProtocolEntry, MAX_PROTOCOLS> gProtocolList;  // candidates in the order tried; written by
                                                                // BuildProtocolList, channels by ConnectProtocol
extern int gProtocolCount;     // entries in gProtocolList; written by BuildProtocolList
extern int gProtocolIndex;     // the current entry (the channel's); written by the determination
extern int gProtocolFound;     // the entry on which OBD was found; written by FindObdProtocol
extern int gProtocolRotation;  // row of the rotation table for the next list (0 to 9); advanced by
                               // BuildProtocolList, reset by section 10
extern int gLinkEstablished;   // protocol determined and channel up; written by DetermineProtocol
extern int gDetermining;       // a determination is in progress; written by DetermineProtocol
extern int gFirstConnect;      // no initial ECU list saved yet; cleared by the first determination

// ECU target addresses found by the 29-bit scan, in the order they answered;
// the 29-bit flow-control filters are set up for them. Written by
// ScanIso15765_29BitAddresses.
extern std::array<uint8_t, MAX_29BIT_ADDRESSES> gIso15765_29BitAddresses;
extern int gIso15765_29BitAddressCount;

// The current entry of the protocol list (the connected channel).
inline ProtocolEntry &CurrentProtocol() {
    return gProtocolList[static_cast<unsigned>(gProtocolIndex) < MAX_PROTOCOLS ? gProtocolIndex : 0];
}
inline bool IsIso15765() { return CurrentProtocol().ProtocolID == ISO15765; }

// What one entry of the latest determination came to.
enum ProtocolOutcome {
    OUTCOME_NO_ANSWER = 0,        // connected and asked; no ECU answered
    OUTCOME_CONNECT_FAILED = 1,   // the interface would not connect
    OUTCOME_SETUP_FAILED = 2,     // the channel could not be set up
    OUTCOME_INIT_FAILED = 3,      // the K-line initialisation brought no OBD key bytes
    OUTCOME_NOT_OBD = 4,          // a K-line ECU answered the initialisation with other key bytes
    OUTCOME_NOT_OBD_ANSWER = 5,   // ECUs answered, but not as OBD requires
    OUTCOME_DEVICE_ERROR = 6,     // the interface failed a call (the 29-bit scan, or while asking)
    OUTCOME_BUSY = 7,             // ECUs answered busy until the retries ran out
    OUTCOME_OBD = 8,              // OBD answered
};
struct ProtocolAttempt {
    char Name[PROTOCOL_NAME_MAX + 1];  // the entry's name
    ProtocolOutcome Outcome;
    char Call[64];       // the device call that failed, "" when none did
    int32_t Status;      // its status
    uint8_t KeyBytes[2]; // OUTCOME_INIT_FAILED, OUTCOME_NOT_OBD: the key bytes received
    int Ecus;            // OUTCOME_OBD: the ECUs that answered
};
// The entries the latest determination tried, in order; written by
// FindObdProtocol (emptied by DetermineProtocol).
extern std::array<ProtocolAttempt, MAX_PROTOCOLS> gProtocolAttempts;
extern int gProtocolAttemptCount;

// Finds the protocol and its ECUs, checks that the protocol is allowed for the
// vehicle, and leaves the channel connected with tester present running. PASS or FAIL.
int DetermineProtocol();
// The FAILURE "Protocol determination unsuccessful." of a step whose
// determination failed, then one INFORMATION line for each protocol the
// determination tried, with what happened on it, and, when no ECU answered
// OBD at all, what the operator should check.
void LogProtocolDeterminationFailure();
// Fills gProtocolList from the rotation row and advances gProtocolRotation.
void BuildProtocolList();
// Tries every entry of the list; *found tells whether OBD answered. PASS or FAIL.
int FindObdProtocol(int *found);
// Collects the ECU addresses of a 29-bit vehicle on a raw CAN channel. PASS
// when addresses were found, else FAIL.
int ScanIso15765_29BitAddresses();
// Makes `entry` the row `protocolClass` (0 to 8) of the master protocol table, not connected.
void FillProtocolEntry(ProtocolEntry &entry, int protocolClass);
// Empties the protocol list (each pass through the operator's questions).
void ClearProtocolList();
