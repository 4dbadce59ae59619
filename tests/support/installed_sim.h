// installed_sim.h - the simulator installed in a fresh $HOME as `make run` installs it, steered by its own command
#pragma once

#include <string>
#include <vector>

#include "tests/support/device_home.h"

// A fresh $HOME whose device file `kavel-sim install` wrote, and a control
// file of its own in it, so that tests that run at the same time never steer
// each other's simulator.
class InstalledSim {
  public:
    InstalledSim();

    // Runs `kavel-sim <words>` on this home's control file, as an operator
    // steers the simulator; true when it succeeded.
    bool Command(const std::vector<std::string> &words);
    // What the real binary needs in its environment for this simulator (its
    // control file), and KAVEL_SIM_VEHICLE when `vehicle` (a path) is given.
    std::vector<std::string> Environment(const std::string &vehicle = "") const;

    DeviceHome home;
    bool installed;

  private:
    std::string control_;
};
