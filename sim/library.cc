// library.cc - choose the vehicle of a simulator library and keep its control and status files
#include "sim/library.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/clock.h"
#include "sim/control_file.h"
#include "sim/sim_control.h"

namespace {

constexpr uint64_t STATUS_EVERY_US = 1000000;  // the status file follows the vehicle's life so often
std::atomic<uint64_t> gStatusWrittenUs{0};     // when SimLibraryEnter last rewrote it

void LoadDefaultVehicle() {
    const char *env = getenv("KAVEL_SIM_VEHICLE");
    const char *path = env && *env ? env : KAVEL_SIM_DEFAULT_VEHICLE;
    char why[512];
    bool loaded = SimLoadVehicleFile(path, why, sizeof why);
    SimRefuseOpen(loaded ? nullptr : why);
    SimWriteStatus(loaded ? "" : std::string("control:  vehicle not loaded: ") + why);
}

// The control file's vehicle comes with the first poll; without one, the
// other is loaded first, so that the poll's settings (key, engine, faults,
// time scale) apply to the vehicle presented.
void ChooseVehicle() {
    SimControlSettings s;
    std::string error;
    const std::string control = SimControlPath();
    if (control.empty() || !SimReadControlFile(control, &s, &error) || s.Vehicle.empty()) LoadDefaultVehicle();
    SimPollControlFile();
    if (!SimVehicleLoaded()) LoadDefaultVehicle();
}

}  // namespace

void SimLibraryEnter() {
    static std::once_flag once;
    std::call_once(once, ChooseVehicle);
    if (SimPollControlFile()) return;
    const uint64_t now = PlatformNowUs();
    if (now - gStatusWrittenUs.load() < STATUS_EVERY_US) return;
    gStatusWrittenUs = now;
    SimRefreshStatus();
}

void SimLibraryChanged() { SimRefreshStatus(); }
