// devices.cc - what every system's device list shares: the protocol value names
#include "platform/devices.h"

const char *const kDeviceProtocolNames[DEVICE_PROTOCOL_COUNT] = {
    "CAN", "ISO9141", "ISO14230", "ISO15765", "J1850VPW", "J1850PWM",
};
