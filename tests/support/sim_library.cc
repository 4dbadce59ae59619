// sim_library.cc - the simulator's entry points found by name, as a loaded library's would be
#include "tests/support/sim_library.h"

#include <cstring>

#include "platform/dynlib.h"
#include "sim/control_file.h"
#include "sim/sim_api.h"
#include "sim/sim_control.h"
#include "tests/support/sim_timeline.h"

namespace {

// The simulator's entry points in the order of kSimEntryNames.
void *const kEntryPoints[SIM_ENTRY_COUNT] = {
    reinterpret_cast<void *>(SimPassThruConnect),
    reinterpret_cast<void *>(SimPassThruDisconnect),
    reinterpret_cast<void *>(SimPassThruReadMsgs),
    reinterpret_cast<void *>(SimTimelineWriteMsgs),  // the simulator's, behind a test's timeline
    reinterpret_cast<void *>(SimPassThruStartPeriodicMsg),
    reinterpret_cast<void *>(SimPassThruStopPeriodicMsg),
    reinterpret_cast<void *>(SimPassThruStartMsgFilter),
    reinterpret_cast<void *>(SimPassThruStopMsgFilter),
    reinterpret_cast<void *>(SimPassThruSetProgrammingVoltage),
    reinterpret_cast<void *>(SimPassThruReadVersion),
    reinterpret_cast<void *>(SimPassThruGetLastError),
    reinterpret_cast<void *>(SimPassThruIoctl),
    reinterpret_cast<void *>(SimPassThruOpen),
    reinterpret_cast<void *>(SimPassThruClose),
};

// The same entry points, each first applying what changed in the control
// file, as the shared library's exports do.
template <typename>
struct Polling;
// Takes the parameter types out of an entry point's function type, so that one Call() can have the
// exact signature of each of them.
template <typename... Args>
struct Polling<int32_t J2534_API(Args...)> {
    // The entry is a template argument rather than a runtime value, which gives each one a plain
    // function of its own whose address fits in a table and needs no state.
    template <int32_t(J2534_API *Entry)(Args...)>
    static int32_t J2534_API Call(Args... args) {
        // Polled first, so that a change in the file already counts for this call.
        SimPollControlFile();
        return Entry(args...);
    }
};
#define POLLING(entry) reinterpret_cast<void *>(&Polling<decltype(entry)>::Call<entry>)
// Same order as kEntryPoints, because Symbol() uses one index for both tables.
void *const kPollingEntryPoints[SIM_ENTRY_COUNT] = {
    POLLING(SimPassThruConnect),        POLLING(SimPassThruDisconnect),      POLLING(SimPassThruReadMsgs),
    POLLING(SimPassThruWriteMsgs),      POLLING(SimPassThruStartPeriodicMsg), POLLING(SimPassThruStopPeriodicMsg),
    POLLING(SimPassThruStartMsgFilter), POLLING(SimPassThruStopMsgFilter),   POLLING(SimPassThruSetProgrammingVoltage),
    POLLING(SimPassThruReadVersion),    POLLING(SimPassThruGetLastError),    POLLING(SimPassThruIoctl),
    POLLING(SimPassThruOpen),           POLLING(SimPassThruClose),
};
#undef POLLING

// A pointer to the flag, not a copy, so that FollowControlFile() still takes effect after the
// loader is installed.
const bool *gFollow = nullptr;  // the live SimLibrary's choice: the polling entry points
int gLibraryToken;              // what the "loaded library" handle points at
// Set by a failed Open() or Symbol() and not reset by a later success, so it has meaning only
// after a failure.
const char *gError = "";

DynLib *Open(const char *path) {
    // The handle is only an address for Close() to compare; nothing here reads through it.
    if (strcmp(path, SIM_LIBRARY_PATH) == 0) return reinterpret_cast<DynLib *>(&gLibraryToken);
    gError = "only the in-process simulator can be loaded in this test";
    return nullptr;
}

void *Symbol(DynLib *, const char *name) {
    const int entry = SimFindEntryPoint(name);
    // The choice is made at lookup: pointers bound before FollowControlFile() stay without
    // polling.
    if (entry >= 0) return gFollow && *gFollow ? kPollingEntryPoints[entry] : kEntryPoints[entry];
    gError = "no such entry point";
    return nullptr;
}

bool Close(DynLib *lib) { return lib == reinterpret_cast<DynLib *>(&gLibraryToken); }

const char *Error() { return gError; }

const PlatformDynLib kLoader = {Open, Symbol, Close, Error};

}  // namespace

SimLibrary::SimLibrary() {
    SimReset();
    gFollow = &follow_;
    PlatformSetDynLib(&kLoader);
}

SimLibrary::~SimLibrary() {
    // The loader goes first, then the pointer to follow_, which must not outlive this object.
    PlatformSetDynLib(nullptr);
    gFollow = nullptr;
    SimReset();
}

void SimLibrary::AddDevice(DeviceHome &home) {
    // The library path comes from the same constant that Open() compares with; a different
    // spelling would be refused.
    home.WriteDeviceFile("kavel-sim.json", std::string("{ \"NAME\": \"kavel SIMULATED VEHICLE (in-process)\", ") +
                                               "\"FUNCTION_LIB\": \"" + SIM_LIBRARY_PATH + "\", " +
                                               "\"CAN\": true, \"ISO9141\": true, \"ISO14230\": true, " +
                                               "\"ISO15765\": true, \"J1850VPW\": true, \"J1850PWM\": true }\n");
}
