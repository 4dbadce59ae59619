// installed_sim.cc - the simulated device installed and steered through the kavel-sim command
#include "tests/support/installed_sim.h"

#include <cstdlib>

InstalledSim::InstalledSim() : installed(Command("install")) {}

bool InstalledSim::Command(const std::string &args) const {
    const std::string cmd = std::string("'") + KAVEL_SIM_COMMAND + "' " + args + " >/dev/null";
    return std::system(cmd.c_str()) == 0;
}
