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

// Finds the protocol and its ECUs, checks that the protocol is allowed for the
// vehicle, and leaves the channel connected with tester present running. PASS or FAIL.
int DetermineProtocol();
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
