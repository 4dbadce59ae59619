// j2534.h - kavel's declarations of the J2534-1 (04.04) pass-thru application interface
//
// Written from the published interface. Every `unsigned long` of the interface
// is declared here through a width parameter, because the libraries in the field
// disagree on it: on Windows it is 32 bits (and calls are __stdcall); on LP64
// systems most libraries pass 32-bit integers, some the native 64-bit type.
// kavel itself always works with the 32-bit records (PASSTHRU_MSG and friends);
// passthru/binding.cc converts at the library boundary when a device says its
// longs are 8 bytes wide.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define J2534_API __stdcall
#else
#define J2534_API
#endif

// Status codes returned by every entry point.
enum J2534Status : int32_t {
    STATUS_NOERROR = 0x00,
    ERR_NOT_SUPPORTED = 0x01,
    ERR_INVALID_CHANNEL_ID = 0x02,
    ERR_INVALID_PROTOCOL_ID = 0x03,
    ERR_NULL_PARAMETER = 0x04,
    ERR_INVALID_IOCTL_VALUE = 0x05,
    ERR_INVALID_FLAGS = 0x06,
    ERR_FAILED = 0x07,
    ERR_DEVICE_NOT_CONNECTED = 0x08,
    ERR_TIMEOUT = 0x09,
    ERR_INVALID_MSG = 0x0A,
    ERR_INVALID_TIME_INTERVAL = 0x0B,
    ERR_EXCEEDED_LIMIT = 0x0C,
    ERR_INVALID_MSG_ID = 0x0D,
    ERR_DEVICE_IN_USE = 0x0E,
    ERR_INVALID_IOCTL_ID = 0x0F,
    ERR_BUFFER_EMPTY = 0x10,
    ERR_BUFFER_FULL = 0x11,
    ERR_BUFFER_OVERFLOW = 0x12,
    ERR_PIN_INVALID = 0x13,
    ERR_CHANNEL_IN_USE = 0x14,
    ERR_MSG_PROTOCOL_ID = 0x15,
    ERR_INVALID_FILTER_ID = 0x16,
    ERR_NO_FLOW_CONTROL = 0x17,
    ERR_NOT_UNIQUE = 0x18,
    ERR_INVALID_BAUDRATE = 0x19,
    ERR_INVALID_DEVICE_ID = 0x1A,
};

// Protocol ids (PassThruConnect, PASSTHRU_MSG.ProtocolID).
enum J2534Protocol : uint32_t {
    J1850VPW = 1,
    J1850PWM = 2,
    ISO9141 = 3,
    ISO14230 = 4,
    CAN = 5,
    ISO15765 = 6,
};

// Connect flags, transmit flags and receive status bits are combined with |
// (ISO15765_FRAME_PAD | CAN_29BIT_ID), so they are plain constants.

// Connect flags (PassThruConnect).
constexpr uint32_t CAN_29BIT_ID = 0x00000100;         // also a transmit flag and a receive status bit
constexpr uint32_t ISO9141_NO_CHECKSUM = 0x00000200;
constexpr uint32_t CAN_ID_BOTH = 0x00000800;
constexpr uint32_t ISO9141_K_LINE_ONLY = 0x00001000;

// Transmit flags (PASSTHRU_MSG.TxFlags).
constexpr uint32_t ISO15765_FRAME_PAD = 0x00000040;
constexpr uint32_t ISO15765_ADDR_TYPE = 0x00000080;   // extended addressing; J2534-2 mixed format on connect
constexpr uint32_t WAIT_P3_MIN_ONLY = 0x00000200;

// Receive status bits (PASSTHRU_MSG.RxStatus).
constexpr uint32_t TX_MSG_TYPE = 0x00000001;          // loopback copy of a transmitted message
constexpr uint32_t START_OF_MESSAGE = 0x00000002;     // K-line / J1850 start-of-message indication
constexpr uint32_t ISO15765_FIRST_FRAME = 0x00000002; // ISO 15765 first-frame indication
constexpr uint32_t RX_BREAK = 0x00000004;
constexpr uint32_t TX_INDICATION = 0x00000008;        // transmit done
constexpr uint32_t ISO15765_PADDING_ERROR = 0x00000010;

// Filter types (PassThruStartMsgFilter).
enum J2534FilterType : uint32_t {
    PASS_FILTER = 1,
    BLOCK_FILTER = 2,
    FLOW_CONTROL_FILTER = 3,
};

// Ioctl ids (PassThruIoctl).
enum J2534Ioctl : uint32_t {
    GET_CONFIG = 0x01,
    SET_CONFIG = 0x02,
    READ_VBATT = 0x03,
    FIVE_BAUD_INIT = 0x04,
    FAST_INIT = 0x05,
    CLEAR_TX_BUFFER = 0x07,
    CLEAR_RX_BUFFER = 0x08,
    CLEAR_PERIODIC_MSGS = 0x09,
    CLEAR_MSG_FILTERS = 0x0A,
    CLEAR_FUNCT_MSG_LOOKUP_TABLE = 0x0B,
    ADD_TO_FUNCT_MSG_LOOKUP_TABLE = 0x0C,
    DELETE_FROM_FUNCT_MSG_LOOKUP_TABLE = 0x0D,
    READ_PROG_VOLTAGE = 0x0E,
};

// Configuration parameters (SCONFIG.Parameter).
enum J2534ConfigParam : uint32_t {
    DATA_RATE = 0x01,
    LOOPBACK = 0x03,
    NODE_ADDRESS = 0x04,
    NETWORK_LINE = 0x05,
    P1_MIN = 0x06,
    P1_MAX = 0x07,
    P2_MIN = 0x08,
    P2_MAX = 0x09,
    P3_MIN = 0x0A,
    P3_MAX = 0x0B,
    P4_MIN = 0x0C,
    P4_MAX = 0x0D,
    W1 = 0x0E,
    W2 = 0x0F,
    W3 = 0x10,
    W4 = 0x11,
    W5 = 0x12,
    TIDLE = 0x13,
    TINIL = 0x14,
    TWUP = 0x15,
    PARITY = 0x16,
    BIT_SAMPLE_POINT = 0x17,
    SYNC_JUMP_WIDTH = 0x18,
    W0 = 0x19,
    T1_MAX = 0x1A,
    T2_MAX = 0x1B,
    T4_MAX = 0x1C,
    T5_MAX = 0x1D,
    ISO15765_BS = 0x1E,
    ISO15765_STMIN = 0x1F,
    DATA_BITS = 0x20,
    FIVE_BAUD_MOD = 0x21,
    BS_TX = 0x22,
    STMIN_TX = 0x23,
    T3_MAX = 0x24,
    ISO15765_WFT_MAX = 0x25,
    CAN_MIXED_FORMAT = 0x8000,  // J2534-2
};

constexpr uint32_t PASSTHRU_MSG_DATA_SIZE = 4128;

// The records of the interface, for a given width of `unsigned long`.
template <typename ULong>
struct PassThruMsgT {
    ULong ProtocolID;
    ULong RxStatus;
    ULong TxFlags;
    ULong Timestamp;       // microseconds, the device's clock
    ULong DataSize;        // bytes used in Data
    ULong ExtraDataIndex;  // start of trailing extra data (checksum), = DataSize when none
    unsigned char Data[PASSTHRU_MSG_DATA_SIZE];
};

template <typename ULong>
struct SConfigT {
    ULong Parameter;
    ULong Value;
};

template <typename ULong>
struct SConfigListT {
    ULong NumOfParams;
    SConfigT<ULong> *ConfigPtr;
};

template <typename ULong>
struct SByteArrayT {
    ULong NumOfBytes;
    unsigned char *BytePtr;
};

// kavel's own view: 32-bit longs, which is also the Windows and the usual LP64 layout.
using PASSTHRU_MSG = PassThruMsgT<uint32_t>;
using SCONFIG = SConfigT<uint32_t>;
using SCONFIG_LIST = SConfigListT<uint32_t>;
using SBYTE_ARRAY = SByteArrayT<uint32_t>;

// Entry-point signatures with 32-bit longs (kavel's view and the default library width).
// Each returns a J2534Status.
typedef int32_t(J2534_API *PTOPEN)(void *pName, uint32_t *pDeviceID);
typedef int32_t(J2534_API *PTCLOSE)(uint32_t DeviceID);
typedef int32_t(J2534_API *PTCONNECT)(uint32_t DeviceID, uint32_t ProtocolID, uint32_t Flags,
                                      uint32_t BaudRate, uint32_t *pChannelID);
typedef int32_t(J2534_API *PTDISCONNECT)(uint32_t ChannelID);
typedef int32_t(J2534_API *PTREADMSGS)(uint32_t ChannelID, PASSTHRU_MSG *pMsg,
                                       uint32_t *pNumMsgs, uint32_t Timeout);
typedef int32_t(J2534_API *PTWRITEMSGS)(uint32_t ChannelID, PASSTHRU_MSG *pMsg,
                                        uint32_t *pNumMsgs, uint32_t Timeout);
typedef int32_t(J2534_API *PTSTARTPERIODICMSG)(uint32_t ChannelID, PASSTHRU_MSG *pMsg,
                                               uint32_t *pMsgID, uint32_t TimeInterval);
typedef int32_t(J2534_API *PTSTOPPERIODICMSG)(uint32_t ChannelID, uint32_t MsgID);
typedef int32_t(J2534_API *PTSTARTMSGFILTER)(uint32_t ChannelID, uint32_t FilterType,
                                             PASSTHRU_MSG *pMaskMsg, PASSTHRU_MSG *pPatternMsg,
                                             PASSTHRU_MSG *pFlowControlMsg, uint32_t *pFilterID);
typedef int32_t(J2534_API *PTSTOPMSGFILTER)(uint32_t ChannelID, uint32_t FilterID);
typedef int32_t(J2534_API *PTSETPROGRAMMINGVOLTAGE)(uint32_t DeviceID, uint32_t PinNumber,
                                                    uint32_t Voltage);
typedef int32_t(J2534_API *PTREADVERSION)(uint32_t DeviceID, char *pFirmwareVersion,
                                          char *pDllVersion, char *pApiVersion);
typedef int32_t(J2534_API *PTGETLASTERROR)(char *pErrorDescription);
typedef int32_t(J2534_API *PTIOCTL)(uint32_t ChannelID, uint32_t IoctlID, void *pInput,
                                    void *pOutput);
