// install-posix.cc - the simulated device as a device file in $HOME/.passthru/
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/devices.h"
#include "platform/environment.h"
#include "sim/install.h"
#include "sim/text_file.h"

namespace fs = std::filesystem;

// Writes one JSON device file per simulated device into .passthru under the user's folder, and
// deletes it again. The table ties each file name to its long size, display name and library, and
// both functions build the path from it in the same way, so removal finds what installation wrote.
const SimDeviceEntry kSimDevices[] = {
    {"kavel-sim.json", 4, SIM_DEVICE_NAME, KAVEL_SIM_LIBRARY},
    {"kavel-sim64.json", 8, "kavel SIMULATED VEHICLE, 64-bit longs (not a real vehicle)", KAVEL_SIM64_LIBRARY},
};
const int kSimDeviceCount = sizeof kSimDevices / sizeof kSimDevices[0];

namespace {

std::string DeviceFolder() {
    const char *home = PlatformUserFolder();
    return home ? std::string(home) + "/.passthru" : "";
}

}  // namespace

bool SimInstallEntry(const SimDeviceEntry &d, std::string *where, std::string *error) {
    std::string folder = DeviceFolder();
    // Without a user folder nothing is written and where stays unset.
    if (folder.empty()) {
        *error = std::string(kPlatformUserFolderVariable) + " is not set";
        return false;
    }
    std::error_code ec;
    // Passing ec avoids an exception; an existing folder is no error.
    fs::create_directories(folder, ec);
    *where = folder + "/" + d.Entry;
    nlohmann::ordered_json j;
    j["NAME"] = d.Name;
    // An absolute path keeps the entry valid whatever directory kavel is started from.
    j["FUNCTION_LIB"] = fs::absolute(d.Library).string();
    for (const char *p : kDeviceProtocolNames) j[p] = true;
    j["LONG_SIZE"] = d.LongSize;
    return SimWriteTextFile(*where, j.dump(2) + "\n", error);
}

bool SimRemoveEntry(const SimDeviceEntry &d, std::string *where) {
    std::string folder = DeviceFolder();
    if (folder.empty()) return false;
    *where = folder + "/" + d.Entry;
    std::error_code ec;
    // Also false when there was no such file.
    return fs::remove(*where, ec);
}
