// installed_sim.h - a fresh $HOME with the simulated vehicle installed as a pass-thru device by its own command
//
// The way the README's run command installs it: `kavel-sim install` writes
// $HOME/.passthru/kavel-sim.json for the shared library. The real binary
// then finds the simulator as it would a vendor's library, and `kavel-sim`
// steers it through the control file in the same $HOME, as the operator does.
#pragma once

#include <string>

#include "tests/support/device_home.h"

class InstalledSim {
  public:
    InstalledSim();

    // Runs `kavel-sim <args>` (for example "engine start"); true when it succeeded.
    bool Command(const std::string &args) const;

    DeviceHome home;
    bool installed;  // kavel-sim install succeeded
};
