// channel.cc - connect and set up the pass-thru channel of each OBD protocol family
#include "passthru/channel.h"

#include <cstring>

#include "log/user_input.h"
#include "config/config.h"
#include "log/countdown.h"
#include "log/log.h"
#include "obd/protocol.h"
#include "passthru/passthru_api.h"

int gChannelOpen = 0;
int gJ2534Mode2 = 0;
uint32_t gInterRequestDelay = 100;
uint8_t gKeyBytes[2] = {0, 0};
int32_t gBatteryMillivolts = -1;
ConnectOutcome gConnectOutcome = {CONNECT_DONE, nullptr, STATUS_NOERROR};

namespace {

constexpr uint32_t MIXED_FORMAT_CONNECT_FLAG = 0x80;  // ISO 15765 connect flag in J2534-2 mode
constexpr uint32_t W4_MS = 40;
constexpr uint8_t KWP_INIT_ADDRESS = 0x33;            // functional OBD address of the initialisations
constexpr uint8_t PWM_FUNCTIONAL_ADDRESS = 0x6B;      // the J1850 PWM answers' target address
constexpr uint8_t TESTER_ADDRESS = 0xF1;
// A five-baud initialisation takes this long: the address byte alone is 2000
// ms at 5 baud, the ECU's sync and key bytes follow within W1 to W4.
constexpr uint32_t FIVE_BAUD_INIT_MS = 2400;

PASSTHRU_MSG gTesterPresentMsg{};  // built by ConnectProtocol, sent by StartTesterPresent

// Per protocol family: the time between requests, the transmit flags and the
// bytes of the tester-present message (a functional service $01 PID $00
// request). Columns: protocol id; 29-bit identifiers; inter-request delay in
// ms; tester-present transmit flags; its data size; its bytes.
struct ChannelRow {
    uint32_t ProtocolID;
    bool Can29Bit;
    uint32_t InterRequestDelay;
    uint32_t TesterPresentFlags;
    uint32_t TesterPresentSize;
    uint8_t TesterPresent[6];
};
constexpr ChannelRow kChannelRows[] = {
    {J1850VPW, false, 100, 0, 5, {0x68, 0x6A, 0xF1, 0x01, 0x00}},
    {J1850PWM, false, 100, 0, 5, {0x61, 0x6A, 0xF1, 0x01, 0x00}},
    {ISO9141, false, 300, 0, 5, {0x68, 0x6A, 0xF1, 0x01, 0x00}},
    {ISO14230, false, 300, 0, 5, {0xC2, 0x33, 0xF1, 0x01, 0x00}},
    {ISO15765, false, 50, ISO15765_FRAME_PAD, 6, {0x00, 0x00, 0x07, 0xDF, 0x01, 0x00}},
    {ISO15765, true, 50, CAN29_PADDED_TX_FLAGS, 6, {0x18, 0xDB, 0x33, 0xF1, 0x01, 0x00}},
};

const ChannelRow *FindChannelRow(const ProtocolEntry &entry) {
    const bool can29 = entry.ProtocolID == ISO15765 && (entry.Options & CAN_29BIT_ID);
    for (const ChannelRow &row : kChannelRows)
        if (row.ProtocolID == entry.ProtocolID && row.Can29Bit == can29) return &row;
    return nullptr;
}

void BuildTesterPresent(const ChannelRow &row, const ProtocolEntry &entry) {
    gTesterPresentMsg = MakePassThruMsg(entry.ProtocolID, row.TesterPresentFlags, row.TesterPresent,
                                        row.TesterPresentSize);
}

// Logs a failed call (when `status` is an error) and tells whether it failed.
// The call is kept as the one that ended the connect.
bool Failed(int32_t status, const char *call) {
    if (status == STATUS_NOERROR) return false;
    LogJ2534Error(call, status);
    gConnectOutcome.Call = call;
    gConnectOutcome.Status = status;
    return true;
}

// The end of a K-line initialisation that brought no OBD key bytes; ERRORS.
int InitFailed(ConnectStage stage, const char *call, int32_t status) {
    gConnectOutcome = {stage, call, status};
    return ERRORS;
}

int32_t StartFilter(uint32_t channelID, uint32_t type, uint32_t txFlags, const uint8_t *mask,
                    const uint8_t *pattern, const uint8_t *flowControl, uint32_t size, uint32_t *filterID) {
    const uint32_t protocol = CurrentProtocol().ProtocolID;
    PASSTHRU_MSG maskMsg = MakePassThruMsg(protocol, txFlags, mask, size);
    PASSTHRU_MSG patternMsg = MakePassThruMsg(protocol, txFlags, pattern, size);
    PASSTHRU_MSG flowMsg{};
    if (flowControl) flowMsg = MakePassThruMsg(protocol, txFlags, flowControl, size);
    return gPassThruApi.PassThruStartMsgFilter(channelID, type, &maskMsg, &patternMsg,
                                               flowControl ? &flowMsg : nullptr, filterID);
}

// The pass filter of the non-CAN protocols: `size` bytes of mask and pattern.
int StartPassFilter(ProtocolEntry &entry, const uint8_t *mask, const uint8_t *pattern, uint32_t size) {
    int32_t status = StartFilter(entry.ChannelID, PASS_FILTER, 0, mask, pattern, nullptr, size, &entry.FilterID);
    return Failed(status, "PassThruStartMsgFilter") ? ERRORS : PASS;
}

bool IsIgnoredEcu(uint32_t id, uint32_t mask) {
    for (int i = 0; i < gEcuIgnoreCount && gpECU_Ignore_List; i++)
        if ((gpECU_Ignore_List[i] & mask) == id) return true;
    return false;
}

// A five-baud initialisation to the OBD address; the two key bytes go into
// gKeyBytes. The device call blocks for the whole initialisation, so the
// screen shows its length before the call and is cleared after it.
int32_t FiveBaudInit(const ProtocolEntry &entry) {
    uint8_t address = KWP_INIT_ADDRESS;
    SBYTE_ARRAY in = {1, &address};
    gKeyBytes[0] = gKeyBytes[1] = 0;
    SBYTE_ARRAY out = {2, gKeyBytes};
    CountdownLine line;
    if (!gScreenEchoOff)
        line.Show("INFORMATION: %s five-baud initialisation Time Remaining = %d sec  ", entry.Name,
                  CountdownSeconds(FIVE_BAUD_INIT_MS));
    return gPassThruApi.PassThruIoctl(entry.ChannelID, FIVE_BAUD_INIT, &in, &out);
}

void LogKeyBytes() {
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Keyword 1 = $%02X   Keyword 2 = $%02X\n",
        gKeyBytes[0], gKeyBytes[1]);
}

int NonObdKeyBytes() {
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Non-OBD Key Bytes detected\n");
    return InitFailed(CONNECT_NOT_OBD, nullptr, STATUS_NOERROR);
}

// ISO 9141 and J1850: key bytes (ISO 9141), then the pass filter for answers
// whose second header byte is $6A or $6B.
int SetupIso9141(ProtocolEntry &entry) {
    if (Failed(SetConfigParameter(entry.ChannelID, W4, W4_MS), "PassThruIoctl(W4)")) return ERRORS;
    if (int32_t status = FiveBaudInit(entry); status != STATUS_NOERROR)
        return InitFailed(CONNECT_INIT_FAILED, "PassThruIoctl(FIVE_BAUD_INIT)", status);
    if (gKeyBytes[0] == 0 && gKeyBytes[1] == 0) return PASS;  // the device did not report them
    LogKeyBytes();
    const bool obd = (gKeyBytes[0] == 0x08 && gKeyBytes[1] == 0x08) || (gKeyBytes[0] == 0x94 && gKeyBytes[1] == 0x94);
    return obd ? PASS : NonObdKeyBytes();
}

int SetupJ1850Pwm(ProtocolEntry &entry) {
    if (Failed(SetConfigParameter(entry.ChannelID, NODE_ADDRESS, TESTER_ADDRESS),
               "PassThruIoctl(SET_CONFIG/NODE_ADDRESS)"))
        return ERRORS;
    uint8_t address = PWM_FUNCTIONAL_ADDRESS;
    SBYTE_ARRAY table = {1, &address};
    if (Failed(gPassThruApi.PassThruIoctl(entry.ChannelID, ADD_TO_FUNCT_MSG_LOOKUP_TABLE, &table, nullptr),
               "PassThruIoctl(ADD_TO_FUNC_MSG_LOOKUP_TABLE)"))
        return ERRORS;
    return PASS;
}

int SetupIso14230(ProtocolEntry &entry) {
    if (entry.Options == FAST_INIT) {
        const uint8_t start[] = {0xC1, KWP_INIT_ADDRESS, TESTER_ADDRESS, 0x81};  // StartCommunication
        PASSTHRU_MSG in = MakePassThruMsg(entry.ProtocolID, 0, start, sizeof start);
        PASSTHRU_MSG out{};
        gKeyBytes[0] = gKeyBytes[1] = 0;
        if (int32_t status = gPassThruApi.PassThruIoctl(entry.ChannelID, FAST_INIT, &in, &out);
            status != STATUS_NOERROR)
            return InitFailed(CONNECT_INIT_FAILED, "PassThruIoctl(FAST_INIT)", status);
        // Answer: format, tester, ECU address, $C1, key byte 1, key byte 2.
        if (out.DataSize < 6 || out.Data[3] != 0xC1) return InitFailed(CONNECT_INIT_FAILED, nullptr, STATUS_NOERROR);
        gKeyBytes[0] = out.Data[4];
        gKeyBytes[1] = out.Data[5];
        if (gKeyBytes[0] == 0 && gKeyBytes[1] == 0) return InitFailed(CONNECT_INIT_FAILED, nullptr, STATUS_NOERROR);
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU $%02X   Keyword 1 = $%02X   Keyword 2 = $%02X\n",
            out.Data[2], gKeyBytes[0], gKeyBytes[1]);
    } else {
        if (Failed(SetConfigParameter(entry.ChannelID, W4, W4_MS), "PassThruIoctl(W4)")) return ERRORS;
        if (int32_t status = FiveBaudInit(entry); status != STATUS_NOERROR)
            return InitFailed(CONNECT_INIT_FAILED, "PassThruIoctl(FIVE_BAUD_INIT)", status);
        if (gKeyBytes[0] == 0 && gKeyBytes[1] == 0) return InitFailed(CONNECT_INIT_FAILED, nullptr, STATUS_NOERROR);
        LogKeyBytes();
    }
    const uint8_t kb1 = gKeyBytes[0];
    const bool obd = (kb1 == 0xE9 || kb1 == 0x6B || kb1 == 0x6D || kb1 == 0xEF) && gKeyBytes[1] == 0x8F;
    return obd ? PASS : NonObdKeyBytes();
}

// Re-opens the device in J2534-2 mode, whose devices take more flow-control
// filters, and connects the 29-bit channel again.
int SwitchToJ2534Mode2(ProtocolEntry &entry) {
    Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
        "J2534-1 mode will not support required number of ECUs.\nAtempting J2534-2 mode.\n");
    DisconnectProtocol();
    gPassThruApi.PassThruClose(gDeviceID);
    char name[] = "J2534-2:";
    if (Failed(gPassThruApi.PassThruOpen(name, &gDeviceID), "PassThruOpen (J2534-2:)")) return FAIL;
    gJ2534Mode2 = 1;
    gInterRequestDelay = 50;
    if (Failed(gPassThruApi.PassThruConnect(gDeviceID, entry.ProtocolID, CAN_29BIT_ID | MIXED_FORMAT_CONNECT_FLAG,
                                            entry.BaudRate, &entry.ChannelID),
               "PassThruConnect"))
        return FAIL;
    gChannelOpen = 1;
    if (Failed(SetConfigParameter(entry.ChannelID, LOOPBACK, 1), "PassThruIoctl(LOOPBACK)")) return ERRORS;
    if (Failed(SetConfigParameter(entry.ChannelID, CAN_MIXED_FORMAT, 1), "PassThruIoctl(CAN_MIXED_FORMAT)"))
        return ERRORS;
    return PASS;
}

// One flow-control filter per ECU address of the 29-bit scan.
int SetupIso15765_29Bit(ProtocolEntry &entry) {
    const uint8_t mask[] = {0xFF, 0xFF, 0xFF, 0xFF};
    const uint32_t flags = CAN29_PADDED_TX_FLAGS;
    for (int i = 0; i < gIso15765_29BitAddressCount && i < MAX_FLOW_CONTROL_FILTERS; i++) {
        const uint8_t address = gIso15765_29BitAddresses[static_cast<size_t>(i)];
        if (IsIgnoredEcu(address, 0xFF)) continue;
        const uint8_t pattern[] = {0x18, 0xDA, TESTER_ADDRESS, address};
        const uint8_t flow[] = {0x18, 0xDA, address, TESTER_ADDRESS};
        int32_t status = StartFilter(entry.ChannelID, FLOW_CONTROL_FILTER, flags, mask, pattern, flow, 4,
                                     &entry.FlowControlFilterIDs[static_cast<size_t>(i)]);
        if (status == STATUS_NOERROR) continue;
        if (status == ERR_EXCEEDED_LIMIT && !gJ2534Mode2) {
            int result = SwitchToJ2534Mode2(entry);
            if (result != PASS) return result;
            i = -1;  // every filter again, on the new channel
            continue;
        }
        if (status == ERR_EXCEEDED_LIMIT) {
            Log(LOG_J2534_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "J2534-2 mode will not support required number of ECUs.\n%s returned %ld", "PassThruStartMsgFilter",
                static_cast<long>(status));
            LogJ2534StatusLines("PassThruStartMsgFilter", status);
            gConnectOutcome.Call = "PassThruStartMsgFilter";
            gConnectOutcome.Status = status;
            return ERRORS;
        }
        Failed(status, "PassThruStartMsgFilter");
        return ERRORS;
    }
    return PASS;
}

// Flow-control filters for the eight 11-bit answer identifiers $7E8 to $7EF.
int SetupIso15765_11Bit(ProtocolEntry &entry) {
    const uint8_t mask[] = {0xFF, 0xFF, 0xFF, 0xFF};
    for (uint8_t i = 0; i < 8; i++) {
        if (IsIgnoredEcu(0x7E8u + i, 0xFFFF)) continue;
        const uint8_t pattern[] = {0x00, 0x00, 0x07, static_cast<uint8_t>(0xE8 + i)};
        const uint8_t flow[] = {0x00, 0x00, 0x07, static_cast<uint8_t>(0xE0 + i)};
        int32_t status = StartFilter(entry.ChannelID, FLOW_CONTROL_FILTER, ISO15765_FRAME_PAD, mask, pattern, flow, 4,
                                     &entry.FlowControlFilterIDs[i]);
        if (Failed(status, "PassThruStartMsgFilter")) return ERRORS;
    }
    return PASS;
}

}  // namespace

int32_t SetConfigParameter(uint32_t channelID, uint32_t parameter, uint32_t value) {
    SCONFIG config = {parameter, value};
    SCONFIG_LIST list = {1, &config};
    return gPassThruApi.PassThruIoctl(channelID, SET_CONFIG, &list, nullptr);
}

PASSTHRU_MSG MakePassThruMsg(uint32_t protocolID, uint32_t txFlags, const uint8_t *bytes, uint32_t size) {
    PASSTHRU_MSG msg;
    msg.ProtocolID = protocolID;
    msg.RxStatus = 0;
    msg.TxFlags = txFlags;
    msg.Timestamp = 0;
    if (size > PASSTHRU_MSG_DATA_SIZE) size = PASSTHRU_MSG_DATA_SIZE;
    msg.DataSize = size;
    msg.ExtraDataIndex = size;
    memcpy(msg.Data, bytes, size);
    return msg;
}

namespace {

int ConnectAndSetUp() {
    ProtocolEntry &entry = CurrentProtocol();
    const ChannelRow *row = FindChannelRow(entry);
    if (!row) return FAIL;
    gInterRequestDelay = row->InterRequestDelay;

    uint32_t flags = 0;
    if (entry.ProtocolID == ISO15765)
        flags = (entry.Options & CAN_29BIT_ID) | (gJ2534Mode2 ? MIXED_FORMAT_CONNECT_FLAG : 0);
    int32_t status = gPassThruApi.PassThruConnect(gDeviceID, entry.ProtocolID, flags, entry.BaudRate, &entry.ChannelID);
    if (status != STATUS_NOERROR && entry.ProtocolID == ISO9141) {
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "PassThru Device unable to connect ISO9141 using K & L Line initialization.  Attempting to connect "
            "using K Line Only\n");
        status = gPassThruApi.PassThruConnect(gDeviceID, entry.ProtocolID, entry.Options, entry.BaudRate,
                                              &entry.ChannelID);
    }
    if (Failed(status, "PassThruConnect")) return FAIL;
    gChannelOpen = 1;

    // With loopback the device returns each transmitted message with its own
    // time stamp of the transmission, from which the answers are timed.
    if (Failed(SetConfigParameter(entry.ChannelID, LOOPBACK, 1), "PassThruIoctl(LOOPBACK)")) return ERRORS;
    // Mixed-format CAN is a parameter of CAN channels only: a J1850 or K-line
    // channel refuses it, which would fail every later determination.
    if (gJ2534Mode2 && entry.ProtocolID == ISO15765 &&
        Failed(SetConfigParameter(entry.ChannelID, CAN_MIXED_FORMAT, 1), "PassThruIoctl(CAN_MIXED_FORMAT)"))
        return ERRORS;

    int result = PASS;
    switch (entry.ProtocolID) {
    case J1850PWM:
    case ISO9141:
    case J1850VPW: {
        result = entry.ProtocolID == J1850PWM ? SetupJ1850Pwm(entry)
                 : entry.ProtocolID == ISO9141 ? SetupIso9141(entry)
                                               : PASS;
        if (result != PASS) return result;
        // Passes every message whose second header byte is $6A or $6B.
        const uint8_t mask[] = {0x00, 0xFE, 0x00};
        const uint8_t pattern[] = {0x00, 0x6A, 0x00};
        result = StartPassFilter(entry, mask, pattern, 3);
        break;
    }
    case ISO14230: {
        result = SetupIso14230(entry);
        if (result != PASS) return result;
        // Passes every message whose format byte carries address information.
        const uint8_t mask[] = {0x80};
        const uint8_t pattern[] = {0x80};
        BuildTesterPresent(*row, entry);
        return StartPassFilter(entry, mask, pattern, 1);
    }
    case ISO15765:
        result = (entry.Options & CAN_29BIT_ID) ? SetupIso15765_29Bit(entry) : SetupIso15765_11Bit(entry);
        break;
    default:
        return FAIL;
    }
    if (result != PASS) return result;
    BuildTesterPresent(*row, entry);
    return PASS;
}

}  // namespace

int ConnectProtocol() {
    gConnectOutcome = {CONNECT_DONE, nullptr, STATUS_NOERROR};
    const int result = ConnectAndSetUp();
    // The initialisations name their own end; any other failure is the
    // connect's (FAIL: no channel) or the set-up's.
    if (result != PASS && gConnectOutcome.Stage == CONNECT_DONE)
        gConnectOutcome.Stage = result == FAIL ? CONNECT_REFUSED : CONNECT_SETUP_FAILED;
    return result;
}

int DisconnectProtocol() {
    // Without a connected channel there is nothing to clear or close: asking
    // the device anyway only gives errors about a channel that never existed.
    if (!gChannelOpen) return PASS;
    ProtocolEntry &entry = CurrentProtocol();
    int result = PASS;
    int32_t status = gPassThruApi.PassThruIoctl(entry.ChannelID, CLEAR_MSG_FILTERS, nullptr, nullptr);
    if (status != STATUS_NOERROR) {
        // Before a determination has succeeded a vanished device is expected noise.
        const bool quiet = status == ERR_DEVICE_NOT_CONNECTED && !gLinkEstablished;
        LogJ2534Error("PassThruIoctl(CLEAR_MSG_FILTERS)", status, quiet ? SCREEN_OFF : SCREEN_ON);
        result = FAIL;
    }
    StopTesterPresent(0);
    status = gPassThruApi.PassThruDisconnect(entry.ChannelID);
    if (status != STATUS_NOERROR) {
        const bool quiet = (status == ERR_DEVICE_NOT_CONNECTED || entry.ChannelID == 0) && !gLinkEstablished;
        LogJ2534Error("PassThruDisconnect", status, quiet ? SCREEN_OFF : SCREEN_ON);
        result = FAIL;
    }
    // Closed either way: after a failed disconnect the channel id is dead,
    // and every later call with it would only fail again.
    entry.ChannelID = 0;
    gChannelOpen = 0;
    return result;
}

int StartTesterPresent() {
    ProtocolEntry &entry = CurrentProtocol();
    if (entry.ProtocolID == ISO15765 && !gTesterPresentEnabled) return PASS;
    int32_t status = gPassThruApi.PassThruStartPeriodicMsg(entry.ChannelID, &gTesterPresentMsg, &entry.PeriodicMsgID,
                                                           TESTER_PRESENT_PERIOD_MS);
    return Failed(status, "PassThruStartPeriodicMsg") ? FAIL : PASS;
}

int StopTesterPresent(int report) {
    ProtocolEntry &entry = CurrentProtocol();
    if (entry.ProtocolID == ISO15765 && !gTesterPresentEnabled) return PASS;
    int result = PASS;
    int32_t status = gPassThruApi.PassThruIoctl(entry.ChannelID, CLEAR_PERIODIC_MSGS, nullptr, nullptr);
    if (status != STATUS_NOERROR && report == 1) {
        LogJ2534Error("PassThruIoctl(CLEAR_PERIODIC_MSGS)", status);
        result = FAIL;
    }
    status = gPassThruApi.PassThruIoctl(entry.ChannelID, CLEAR_TX_BUFFER, nullptr, nullptr);
    if (status != STATUS_NOERROR && report == 1) {
        LogJ2534Error("PassThruIoctl(CLEAR_TX_BUFFER)", status);
        result = FAIL;
    }
    return result;
}

void LogDeviceVersions() {
    char firmware[80] = "", dll[80] = "", api[80] = "";
    int32_t status = gPassThruApi.PassThruReadVersion(gDeviceID, firmware, dll, api);
    if (status != STATUS_NOERROR) {
        LogJ2534Error("PassThruReadVersion", status);
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "J2534 Version information not available\n");
        return;
    }
    // The device's texts are taken as they come, but never beyond their fields.
    firmware[sizeof firmware - 1] = dll[sizeof dll - 1] = api[sizeof api - 1] = '\0';
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Firmware Version: %s\n", firmware);
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "DLL Version: %s\n", dll);
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "API Version: %s\n", api);
}

int CheckBatteryVoltage() {
    uint32_t millivolts = 0;
    int32_t status = gPassThruApi.PassThruIoctl(gDeviceID, READ_VBATT, nullptr, &millivolts);
    gBatteryMillivolts = status == STATUS_NOERROR && millivolts <= INT32_MAX ? static_cast<int32_t>(millivolts) : -1;
    if (status != STATUS_NOERROR) {
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Battery voltage cannot be read - %s returned %ld\n",
            "PassThruIoctl(READ_VBATT)", static_cast<long>(status));
        return PASS;
    }
    const long volts = static_cast<long>(millivolts / 1000);
    const long rest = static_cast<long>(millivolts % 1000);
    char answer = 'Y';
    if (millivolts <= 10999)
        answer = Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO_ALL_COMMENT, "Battery voltage is LOW (%ld.%03ldV)\n",
                     volts, rest);
    else if (millivolts <= 18000)
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Battery = %ld.%03ldV\n", volts, rest);
    else
        answer = Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO_ALL_COMMENT,
                     "Battery voltage is HIGH (%ld.%03ldV)\n", volts, rest);
    return answer == 'Y' ? PASS : FAIL;
}
