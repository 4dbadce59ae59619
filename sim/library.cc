// library.cc - choose the vehicle of a simulator library and keep its control and status files
#include "sim/library.h"

#include <cstdlib>
#include <mutex>

#include "sim/control_file.h"
#include "sim/sim_control.h"

namespace {

void ChooseVehicle() {
    SimPollControlFile();
    if (SimVehicleLoaded()) return;
    const char *env = getenv("KAVEL_SIM_VEHICLE");
    const char *path = env && *env ? env : KAVEL_SIM_DEFAULT_VEHICLE;
    char why[512];
    bool loaded = SimLoadVehicleFile(path, why, sizeof why);
    SimRefuseOpen(loaded ? nullptr : why);
    SimWriteStatus(loaded ? "" : std::string("control:  vehicle not loaded: ") + why);
}

}  // namespace

void SimLibraryEnter() {
    static std::once_flag once;
    std::call_once(once, ChooseVehicle);
    SimPollControlFile();
}

void SimLibraryChanged() { SimWriteStatus(""); }
