// sim_binding.cc - the simulated vehicle in kavel's pass-thru table, and the run state around it
#include "tests/support/sim_binding.h"

#include "passthru/channel.h"
#include "passthru/passthru_api.h"
#include "sim/sim_api.h"
#include "sim/sim_control.h"

#ifndef KAVEL_SIM_VEHICLES
// Connects the simulator to the pass-thru table and loads its vehicles. OpenSimDevice() calls
// through gPassThruApi, so BindSimulator() has to come first; UnbindSimulator() leaves the table
// empty again. Both loaders collect the reason for a failure in a local buffer and copy it out
// only if the caller passed a string.
#define KAVEL_SIM_VEHICLES "sim/vehicles"
#endif

void BindSimulator() {
    SimReset();
    gPassThruApi = PassThruApi{
        SimPassThruConnect,        SimPassThruDisconnect,      SimPassThruReadMsgs,
        SimPassThruWriteMsgs,      SimPassThruStartPeriodicMsg, SimPassThruStopPeriodicMsg,
        SimPassThruStartMsgFilter, SimPassThruStopMsgFilter,   SimPassThruSetProgrammingVoltage,
        SimPassThruReadVersion,    SimPassThruGetLastError,    SimPassThruIoctl,
        SimPassThruOpen,           SimPassThruClose,
    };
}

void UnbindSimulator() {
    SimReset();
    gPassThruApi = PassThruApi{};
}

bool LoadSimVehicle(const std::string &name, std::string *error) {
    // A name without a slash is looked up in KAVEL_SIM_VEHICLES, by default "a.json" as
    // "sim/vehicles/a.json"; one with a slash, such as "./a.json", is used as it stands.
    const std::string path = name.find('/') == std::string::npos ? std::string(KAVEL_SIM_VEHICLES) + "/" + name : name;
    char text[512] = "";
    const bool ok = SimLoadVehicleFile(path.c_str(), text, sizeof text);
    if (!ok && error) *error = text;
    return ok;
}

bool LoadSimVehicleJson(const std::string &json, std::string *error) {
    char text[512] = "";
    const bool ok = SimLoadVehicleText(json.c_str(), "(test vehicle)", text, sizeof text);
    if (!ok && error) *error = text;
    return ok;
}

int OpenSimDevice() { return gPassThruApi.PassThruOpen(nullptr, &gDeviceID); }
