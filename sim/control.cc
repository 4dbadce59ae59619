// control.cc - the in-process control of the simulator: vehicles, operator state, faults, limits
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "sim/device.h"
#include "sim/life.h"
#include "sim/life_words.h"
#include "sim/sim_control.h"
#include "sim/vehicle_file.h"

// Changes what the simulator presents: the vehicle, the operator's key and engine, injected
// faults, device limits and the record of calls. The state is in gSimVehicle and gSimDevice, and
// the functions here that touch it hold gSimMutex, which is not recursive, so none may call
// another one while holding it. Changes to the key, the engine or the life first bring the life up
// to the moment of the change, so that the time before it passes under the old state. A loaded
// vehicle is also kept as an untouched copy, to which SimReset returns.
const char *const kSimEntryNames[SIM_ENTRY_COUNT] = {
    "PassThruConnect",
    "PassThruDisconnect",
    "PassThruReadMsgs",
    "PassThruWriteMsgs",
    "PassThruStartPeriodicMsg",
    "PassThruStopPeriodicMsg",
    "PassThruStartMsgFilter",
    "PassThruStopMsgFilter",
    "PassThruSetProgrammingVoltage",
    "PassThruReadVersion",
    "PassThruGetLastError",
    "PassThruIoctl",
    "PassThruOpen",
    "PassThruClose",
};

namespace {

void CopyError(char *error, size_t size, const std::string &text) {
    // snprintf cuts a long text to fit and ends it with a zero. With size 0 nothing is written, so
    // there is no room needed even for the terminator.
    if (size > 0) snprintf(error, size, "%s", text.c_str());
}

// Takes a parsed vehicle into use. The K-line ECUs of the old vehicle were
// initialised, the new ones are not.
void Install(SimVehicle &v) {
    std::lock_guard<std::mutex> lock(gSimMutex);
    // Copied before the move, which leaves v without dependable contents, and before SimLifeStart,
    // so that the copy holds the vehicle with no life begun.
    gSimVehicleAsLoaded = v;
    gSimVehicle = std::move(v);
    SimLifeStart(gSimVehicle, PlatformNowUs());
    for (SimChannel &ch : gSimDevice.Channels) ch.Session = SIM_INIT_NONE;
}

}  // namespace

int SimFindEntryPoint(const char *name) {
    // The index is the SimEntryPoint value: "PassThruReadMsgs" gives 2. Case matters.
    for (int i = 0; i < SIM_ENTRY_COUNT; i++)
        if (std::string(kSimEntryNames[i]) == name) return i;
    return -1;
}

bool SimLoadVehicleFile(const char *path, char *error, size_t errorSize) {
    SimVehicle v;
    std::string why;
    // Reads into a local vehicle without the lock; on failure the vehicle in use has not been
    // touched.
    if (!SimReadVehicleFile(path, &v, &why)) {
        CopyError(error, errorSize, why);
        return false;
    }
    Install(v);
    return true;
}

bool SimLoadVehicleText(const char *text, const char *source, char *error, size_t errorSize) {
    SimVehicle v;
    std::string why;
    if (!SimParseVehicle(text, source, &v, &why)) {
        CopyError(error, errorSize, why);
        return false;
    }
    Install(v);
    return true;
}

bool SimVehicleLoaded() {
    std::lock_guard<std::mutex> lock(gSimMutex);
    return gSimVehicle.Loaded;
}

// Closes the device and restores the vehicle as loaded, with a new life. OpenRefusal is not among
// the fields reset, so a refusal to open outlasts this call.
void SimReset() {
    std::lock_guard<std::mutex> lock(gSimMutex);
    gSimDevice.Open = false;
    gSimDevice.J2534_2 = false;
    gSimDevice.Channels.clear();
    gSimDevice.Injections.clear();
    gSimDevice.Recording = false;
    gSimDevice.Calls.clear();
    gSimDevice.CallCounts.clear();
    gSimDevice.Limits = kSimDefaultLimits;
    gSimDevice.LastError[0] = '\0';
    gSimDevice.ProgVoltageMv = 0;
    // A copy rather than a move, so that the next reset finds the same starting state.
    gSimVehicle = gSimVehicleAsLoaded;
    SimLifeStart(gSimVehicle, PlatformNowUs());
}

void SimSetIgnition(bool on) {
    std::lock_guard<std::mutex> lock(gSimMutex);
    SimLifeAdvance(PlatformNowUs());
    SimLifeKey(on);
}

void SimSetEngineRunning(bool running) {
    std::lock_guard<std::mutex> lock(gSimMutex);
    SimLifeAdvance(PlatformNowUs());
    SimLifeEngine(running);
}

bool SimLifeActionAt(const char *words, uint64_t atUs, char *error, size_t errorSize) {
    SimLifeWords w;
    std::string why;
    // The words are checked before the lock is taken and before any time passes; null counts as an
    // empty text.
    if (!SimParseLifeText(words ? words : "", &w, &why)) {
        CopyError(error, errorSize, why);
        return false;
    }
    std::lock_guard<std::mutex> lock(gSimMutex);
    // A time this device's clock cannot have given the action (later than
    // now, or before the life was last followed) comes from another clock:
    // in-process the device runs on the tests' virtual clock while kavel-sim
    // stamps its actions with the machine's. Such an action is done now,
    // which is when the library learns of it.
    const uint64_t now = PlatformNowUs();
    // With the life followed to 3 s and now at 5 s, a stamp of 4 s is kept, while 2 s and 6 s both
    // become 5 s.
    if (atUs > now || atUs < gSimVehicle.Life.DeviceUs) atUs = now;
    SimLifeAdvance(atUs);
    // The life has already moved to atUs here and stays there when the action is refused.
    if (!SimDoLifeWords(w, &why)) {
        CopyError(error, errorSize, why);
        return false;
    }
    return true;
}

bool SimLifeAction(const char *words, char *error, size_t errorSize) {
    return SimLifeActionAt(words, PlatformNowUs(), error, errorSize);
}

bool SimIgnitionOn() {
    std::lock_guard<std::mutex> lock(gSimMutex);
    return gSimVehicle.IgnitionOn;
}

bool SimEngineRunning() {
    std::lock_guard<std::mutex> lock(gSimMutex);
    return gSimVehicle.EngineRunning;
}

bool SimInjectError(SimEntryPoint entry, uint32_t ioctlId, int32_t status, int count) {
    std::lock_guard<std::mutex> lock(gSimMutex);
    // A count is a positive number of calls or SIM_FAIL_ALWAYS; 0 would be a fault that never
    // fails anything.
    if (entry < 0 || entry >= SIM_ENTRY_COUNT || count == 0 || count < SIM_FAIL_ALWAYS) return false;
    if (gSimDevice.Injections.size() >= SIM_MAX_INJECTIONS) return false;
    // The ioctl id is kept for SIM_IOCTL alone. The last value is the number of calls to let pass
    // first, here none.
    gSimDevice.Injections.push_back({entry, entry == SIM_IOCTL ? ioctlId : 0, status, count, 0});
    return true;
}

bool SimInjectErrorAt(SimEntryPoint entry, uint32_t ioctlId, int32_t status, int ordinal) {
    std::lock_guard<std::mutex> lock(gSimMutex);
    if (entry < 0 || entry >= SIM_ENTRY_COUNT || ordinal < 1) return false;
    if (gSimDevice.Injections.size() >= SIM_MAX_INJECTIONS) return false;
    // Ordinal 3 is stored as 2 calls to let pass and a count of 1, so the third call fails once.
    gSimDevice.Injections.push_back({entry, entry == SIM_IOCTL ? ioctlId : 0, status, 1, ordinal - 1});
    return true;
}

void SimStartRecording() {
    std::lock_guard<std::mutex> lock(gSimMutex);
    gSimDevice.Recording = true;
    gSimDevice.Calls.clear();
    gSimDevice.CallCounts.clear();
}

std::vector<SimCall> SimRecordedCalls() {
    std::lock_guard<std::mutex> lock(gSimMutex);
    // Returns a copy made under the lock, which the caller can walk through while new calls are
    // recorded.
    return gSimDevice.Calls;
}

void SimClearInjectedErrors() {
    std::lock_guard<std::mutex> lock(gSimMutex);
    gSimDevice.Injections.clear();
}

SimDeviceLimits SimGetDeviceLimits() {
    std::lock_guard<std::mutex> lock(gSimMutex);
    return gSimDevice.Limits;
}

void SimSetDeviceLimits(const SimDeviceLimits &limits) {
    std::lock_guard<std::mutex> lock(gSimMutex);
    gSimDevice.Limits = limits;
}

void SimRefuseOpen(const char *reason) {
    std::lock_guard<std::mutex> lock(gSimMutex);
    // Null clears the refusal, as SimPollControlFile does after a vehicle loads.
    gSimDevice.OpenRefusal = reason ? reason : "";
}

void SimDescribe(char *out, size_t size) {
    std::lock_guard<std::mutex> lock(gSimMutex);
    // Describing also moves the life on, so that run times and cycles are those of this moment.
    SimLifeAdvance(PlatformNowUs());
    const SimVehicle &v = gSimVehicle;
    std::string channels;
    for (const SimChannel &ch : gSimDevice.Channels) {
        // Two numbers of up to 20 digits, the space, the '@' and the final zero need 43 bytes.
        char one[48];
        snprintf(one, sizeof one, " %lu@%lu", static_cast<unsigned long>(ch.ProtocolID),
                 static_cast<unsigned long>(SimConfig(ch, DATA_RATE)));
        channels += one;
    }
    // ProtocolClass is used as an index only when a vehicle is loaded. A text longer than size is
    // cut.
    snprintf(out, size,
             "vehicle:  %s (%s)\nprotocol: %s, %zu ECUs\nignition: %s\nengine:   %s\n"
             "device:   %s%s\nchannels:%s\n%s",
             v.Loaded ? v.Name.c_str() : "none", v.Loaded ? v.Source.c_str() : "-",
             v.Loaded ? kSimProtocolClasses[v.ProtocolClass].Name : "-", v.Ecus.size(), v.IgnitionOn ? "on" : "off",
             v.EngineRunning ? "running" : "off", gSimDevice.Open ? "open" : "closed",
             gSimDevice.J2534_2 ? " (J2534-2)" : "", channels.empty() ? " none" : channels.c_str(),
             SimLifeDescribe(v).c_str());
}
