// channel.h - the one open pass-thru channel: connect and set up per OBD protocol, tester present
//
// One channel is open at a time, for the current entry of the protocol list.
// Connecting sets the channel up for its protocol family (loopback, K-line
// initialisation and key bytes, receive and flow-control filters) and builds
// the periodic tester-present message, a functional service $01 PID $00
// request that the device sends every 2000 ms between requests.
#pragma once

#include <array>
#include <cstdint>

#include "passthru/binding.h"  // gDeviceID
#include "passthru/j2534.h"
#include "passthru/status.h"   // LogJ2534Error

constexpr int MAX_FLOW_CONTROL_FILTERS = 239;  // one per ECU on 29-bit CAN
constexpr int PROTOCOL_NAME_MAX = 24;
constexpr uint32_t TESTER_PRESENT_PERIOD_MS = 2000;
// Transmit flags of 29-bit ISO 15765 messages: padded frames, 29-bit identifiers.
constexpr uint32_t CAN29_PADDED_TX_FLAGS = static_cast<uint32_t>(ISO15765_FRAME_PAD) | CAN_29BIT_ID;
constexpr uint32_t NO_PERIODIC_MSG = 0xFFFFFFFFu;  // PeriodicMsgID while the request engine has stopped it

// One candidate protocol (a row of gProtocolList) and, once connected, its channel.
struct ProtocolEntry {
    uint32_t ProtocolID;     // J1850VPW, J1850PWM, ISO9141, ISO14230 or ISO15765
    uint32_t ChannelID;      // from PassThruConnect; 0 when not connected
    uint32_t Options;        // ISO9141: the K-line-only connect flag of the retry ($1000);
                             // ISO14230: 5 fast initialisation, 0 five-baud;
                             // ISO15765: CAN_29BIT_ID for 29-bit identifiers, 0 for 11-bit
    uint32_t PeriodicMsgID;  // the running tester-present message, NO_PERIODIC_MSG when stopped
    uint32_t FilterID;       // the pass filter of the non-CAN protocols
    std::array<uint32_t, MAX_FLOW_CONTROL_FILTERS> FlowControlFilterIDs;  // 29-bit: by address position;
                                                                          // 11-bit: by low 3 bits of the id
    uint8_t HeaderSize;      // header bytes before the service byte: 3, or 4 (the CAN id) on ISO 15765
    uint32_t BaudRate;
    uint32_t ProtocolClass;  // row of the master protocol table, 0 to 8
    char Name[PROTOCOL_NAME_MAX + 1];  // "500K ISO15765 11 Bit" ...
};

extern int gChannelOpen;           // a channel is connected; written by the connects and the disconnects
extern int gJ2534Mode2;             // the device was re-opened as "J2534-2:"; written by ConnectProtocol
extern uint32_t gInterRequestDelay; // ms slept before each request; written by ConnectProtocol
extern uint8_t gKeyBytes[2];        // key bytes of the last five-baud initialisation; written by ConnectProtocol
extern int32_t gBatteryMillivolts;  // the latest battery reading, -1 when it could not be read (or before
                                    // the first); written by CheckBatteryVoltage

// How far the latest ConnectProtocol got, so that a determination that finds
// nothing can say what happened on each protocol.
enum ConnectStage {
    CONNECT_DONE = 0,          // the channel is set up
    CONNECT_REFUSED = 1,       // the interface would not connect: there is no channel
    CONNECT_SETUP_FAILED = 2,  // a set-up call failed (loopback, configuration, filters)
    CONNECT_INIT_FAILED = 3,   // the K-line initialisation brought no OBD key bytes
    CONNECT_NOT_OBD = 4,       // a K-line ECU answered it with key bytes that are not OBD's
};
struct ConnectOutcome {
    ConnectStage Stage;
    const char *Call;  // the device call that failed (a literal), null when none did
    int32_t Status;    // its status
};
extern ConnectOutcome gConnectOutcome;  // written by ConnectProtocol

// Connects and sets up the channel of the current protocol entry. PASS; FAIL
// when the connect (or the J2534-2 re-open) failed and there is no channel;
// ERRORS when the channel is open but its set-up failed or the key bytes are
// not OBD key bytes (the caller disconnects).
int ConnectProtocol();

// Clears the filters, stops tester present and disconnects the channel. PASS or FAIL.
int DisconnectProtocol();

// Starts the periodic tester-present message (not on ISO 15765 when the
// operator disabled it). PASS or FAIL.
int StartTesterPresent();
// Stops the periodic messages and clears the transmit queue. With `report` 1
// an error is logged and FAIL returned; with 0 errors are ignored.
int StopTesterPresent(int report);

// INFORMATION lines with the device's firmware, DLL and API version texts.
void LogDeviceVersions();
// Reads the battery voltage: PASS, or FAIL when it is outside 11.000 V to
// 18.000 V and the operator chooses not to go on.
int CheckBatteryVoltage();

// The messages a read returned: the count only when the status says
// messages were read (no error, a time-out or an overflowed queue after some
// were) and the first message was written (the caller sets its ProtocolID to
// 0 before the call; an indication without data bytes has one too); a
// library need not reset the count on an error, and a stale count would
// replay the previous message.
inline uint32_t MessagesRead(int32_t status, uint32_t count, const PASSTHRU_MSG &first) {
    const bool read = status == STATUS_NOERROR || status == ERR_TIMEOUT || status == ERR_BUFFER_OVERFLOW;
    return read && first.ProtocolID != 0 ? count : 0;
}

// Whether a timed read ended with nothing read: ERR_BUFFER_EMPTY, or
// ERR_TIMEOUT without a message, which many vendors' libraries return when
// the time-out passes on a quiet bus.
inline bool IsEmptyRead(int32_t status, uint32_t count) {
    return status == ERR_BUFFER_EMPTY || (status == ERR_TIMEOUT && count == 0);
}

// SET_CONFIG of one parameter on a channel; the device's status.
int32_t SetConfigParameter(uint32_t channelID, uint32_t parameter, uint32_t value);
// A message of `protocolID` with `size` data bytes copied from `bytes`.
PASSTHRU_MSG MakePassThruMsg(uint32_t protocolID, uint32_t txFlags, const uint8_t *bytes, uint32_t size);
