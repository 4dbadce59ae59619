// device_home.h - a temporary $HOME whose .passthru/ folder holds the test's device files
#pragma once

#include <string>

#include "tests/support/system.h"

// Creates a fresh home folder with an empty .passthru/ and points $HOME at it
// for as long as the object lives; removes it afterwards.
class DeviceHome {
  public:
    DeviceHome();
    ~DeviceHome();
    DeviceHome(const DeviceHome &) = delete;
    DeviceHome &operator=(const DeviceHome &) = delete;

    // Writes `text` into .passthru/<fileName>.
    void WriteDeviceFile(const std::string &fileName, const std::string &text);
    // A device file for `library` named `name`, with the CAN and ISO15765 flags.
    void AddDevice(const std::string &fileName, const std::string &name, const std::string &library,
                   int longSize = 0);

    const std::string &Path() const { return home_; }
    std::string DeviceFolder() const { return home_ + "/.passthru"; }

  private:
    std::string home_;
    ScopedEnv homeVariable_;
};
