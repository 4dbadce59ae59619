// installed_sim.cc - the simulator installed and steered the way its user does it
#include "tests/support/installed_sim.h"

#include "tests/support/system.h"

InstalledSim::InstalledSim() : control_(home.Path() + "/.kavel-sim/control") {
    installed = Command({"install"});
}

bool InstalledSim::Command(const std::vector<std::string> &words) {
    ScopedEnv control("KAVEL_SIM_CONTROL", control_.c_str());
    return RunProgram(KAVEL_SIM_COMMAND, words, home.Path() + "/kavel-sim.out") == 0;
}

std::vector<std::string> InstalledSim::Environment(const std::string &vehicle) const {
    std::vector<std::string> env = {"KAVEL_SIM_CONTROL=" + control_};
    if (!vehicle.empty()) env.push_back("KAVEL_SIM_VEHICLE=" + vehicle);
    return env;
}
