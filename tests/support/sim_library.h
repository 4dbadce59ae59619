// sim_library.h - the in-process simulated vehicle behind kavel's own device loading
//
// kavel finds its device in a file of $HOME/.passthru/, loads the library the
// file names and binds the fourteen entry points by name. While a SimLibrary
// lives, the loader seam of platform/dynlib.h turns the library path
// SIM_LIBRARY_PATH into the simulator linked into the test binary, so that a
// whole program run (KavelRun) drives the simulated vehicle on the virtual
// clock through exactly the binding a vendor's library goes through.
#pragma once

#include <string>

#include "tests/support/device_home.h"

constexpr const char *SIM_LIBRARY_PATH = "(kavel-sim in-process)";

class SimLibrary {
  public:
    // Installs the loader and resets the simulator (no vehicle loaded).
    SimLibrary();
    // Puts the real loader back and resets the simulator.
    ~SimLibrary();
    SimLibrary(const SimLibrary &) = delete;
    SimLibrary &operator=(const SimLibrary &) = delete;

    // Writes the device file of the simulated device, with every protocol, into `home`.
    static void AddDevice(DeviceHome &home);
    // From now on the entry points that kavel binds first apply what changed
    // in the simulator's control file ($KAVEL_SIM_CONTROL), as the shared
    // library's do, so that `kavel-sim` commands (an operator rule's action:
    // the key turned, the engine started) reach the in-process simulator.
    // Until the SimLibrary ends.
    void FollowControlFile() { follow_ = true; }

  private:
    bool follow_ = false;
};
