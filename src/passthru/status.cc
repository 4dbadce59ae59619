// status.cc - the J2534 status codes by name, and what an operator can check when one ends a call
#include "passthru/status.h"

#include <cstdio>
#include <cstring>

#include "log/log.h"
#include "passthru/channel.h"
#include "passthru/j2534.h"

J2534Failure gLastJ2534Failure = {"", STATUS_NOERROR};

namespace {

// Below this the interface has no usable supply from the vehicle: no ECU
// can be running.
constexpr int32_t NO_BATTERY_MV = 5000;

constexpr const char *kUnsupported =
    "The interface's library does not support this protocol or function: the vehicle needs an interface that "
    "does\n";

// Every status code of J2534-1 (04.04), and for those an operator can act on,
// what to check. Columns: code; its name; the call the hint is about (the
// start of the call's text in the J2534 FAILURE line; null: any call);
// whether the hint holds only when the interface read no battery voltage
// at the start of the determination; the hint (null: none).
struct StatusRow {
    int32_t Status;
    const char *Name;
    const char *HintCall;
    bool NoBattery;
    const char *Hint;
};
constexpr StatusRow kStatusRows[] = {
    {STATUS_NOERROR, "STATUS_NOERROR", nullptr, false, nullptr},
    {ERR_NOT_SUPPORTED, "ERR_NOT_SUPPORTED", nullptr, false, kUnsupported},
    {ERR_INVALID_CHANNEL_ID, "ERR_INVALID_CHANNEL_ID", nullptr, false, nullptr},
    {ERR_INVALID_PROTOCOL_ID, "ERR_INVALID_PROTOCOL_ID", nullptr, false, kUnsupported},
    {ERR_NULL_PARAMETER, "ERR_NULL_PARAMETER", nullptr, false, nullptr},
    {ERR_INVALID_IOCTL_VALUE, "ERR_INVALID_IOCTL_VALUE", nullptr, false, nullptr},
    {ERR_INVALID_FLAGS, "ERR_INVALID_FLAGS", nullptr, false, nullptr},
    {ERR_FAILED, "ERR_FAILED", "PassThruConnect", true,
     "The interface reads no battery voltage: check that the vehicle's battery is connected and charged, that the "
     "ignition is on and that the interface sits firmly in the vehicle's diagnostic connector\n"},
    {ERR_DEVICE_NOT_CONNECTED, "ERR_DEVICE_NOT_CONNECTED", nullptr, false,
     "Check that the pass-thru interface is plugged into this computer and switched on, and that its driver is "
     "installed\n"},
    {ERR_TIMEOUT, "ERR_TIMEOUT", nullptr, false, nullptr},
    {ERR_INVALID_MSG, "ERR_INVALID_MSG", nullptr, false, nullptr},
    {ERR_INVALID_TIME_INTERVAL, "ERR_INVALID_TIME_INTERVAL", nullptr, false, nullptr},
    {ERR_EXCEEDED_LIMIT, "ERR_EXCEEDED_LIMIT", nullptr, false, nullptr},
    {ERR_INVALID_MSG_ID, "ERR_INVALID_MSG_ID", nullptr, false, nullptr},
    {ERR_DEVICE_IN_USE, "ERR_DEVICE_IN_USE", nullptr, false,
     "The pass-thru interface is in use by another program: end that program's use of it and start kavel again\n"},
    {ERR_INVALID_IOCTL_ID, "ERR_INVALID_IOCTL_ID", nullptr, false, nullptr},
    {ERR_BUFFER_EMPTY, "ERR_BUFFER_EMPTY", nullptr, false, nullptr},
    {ERR_BUFFER_FULL, "ERR_BUFFER_FULL", nullptr, false, nullptr},
    {ERR_BUFFER_OVERFLOW, "ERR_BUFFER_OVERFLOW", nullptr, false, nullptr},
    {ERR_PIN_INVALID, "ERR_PIN_INVALID", nullptr, false, nullptr},
    {ERR_CHANNEL_IN_USE, "ERR_CHANNEL_IN_USE", nullptr, false, nullptr},
    {ERR_MSG_PROTOCOL_ID, "ERR_MSG_PROTOCOL_ID", nullptr, false, nullptr},
    {ERR_INVALID_FILTER_ID, "ERR_INVALID_FILTER_ID", nullptr, false, nullptr},
    {ERR_NO_FLOW_CONTROL, "ERR_NO_FLOW_CONTROL", nullptr, false, nullptr},
    {ERR_NOT_UNIQUE, "ERR_NOT_UNIQUE", nullptr, false, nullptr},
    {ERR_INVALID_BAUDRATE, "ERR_INVALID_BAUDRATE", nullptr, false, nullptr},
    {ERR_INVALID_DEVICE_ID, "ERR_INVALID_DEVICE_ID", nullptr, false, nullptr},
};

const StatusRow *FindStatus(int32_t status) {
    for (const StatusRow &row : kStatusRows)
        if (row.Status == status) return &row;
    return nullptr;
}

bool HintApplies(const StatusRow &row, const char *call) {
    if (!row.Hint) return false;
    if (row.HintCall && strncmp(call, row.HintCall, strlen(row.HintCall)) != 0) return false;
    return !row.NoBattery || (gBatteryMillivolts >= 0 && gBatteryMillivolts < NO_BATTERY_MV);
}

}  // namespace

const char *J2534StatusName(int32_t status) {
    const StatusRow *row = FindStatus(status);
    return row ? row->Name : nullptr;
}

void LogJ2534StatusLines(const char *call, int32_t status, int toScreen) {
    snprintf(gLastJ2534Failure.Call, sizeof gLastJ2534Failure.Call, "%s", call);
    gLastJ2534Failure.Status = status;
    const StatusRow *row = FindStatus(status);
    if (!row) {
        Log(LOG_INFORMATION, toScreen, LOGFILE_ON, PROMPT_NONE,
            "J2534 status %ld is not defined by J2534-1 (the device's own code)\n", static_cast<long>(status));
        return;
    }
    Log(LOG_INFORMATION, toScreen, LOGFILE_ON, PROMPT_NONE, "J2534 status %ld is %s\n", static_cast<long>(status),
        row->Name);
    // A failure logged quietly is expected noise (a device that forgets a
    // channel that never answered): nothing for the operator to check.
    if (toScreen == SCREEN_ON && HintApplies(*row, call))
        Log(LOG_INFORMATION, toScreen, LOGFILE_ON, PROMPT_NONE, "%s", row->Hint);
}

void LogJ2534Error(const char *call, int32_t status, int toScreen) {
    Log(LOG_J2534_FAILURE, toScreen, LOGFILE_ON, PROMPT_NONE, "%s returned %ld", call, static_cast<long>(status));
    LogJ2534StatusLines(call, status, toScreen);
}
