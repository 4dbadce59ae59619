// device_home.cc - the tests' temporary $HOME with device files
#include "tests/support/device_home.h"

#include <filesystem>
#include <fstream>

// home_ is declared before homeVariable_ and so is built first; swapping the members would read
// the path before it exists.
DeviceHome::DeviceHome() : home_(MakeTempFolder("kavel-home")), homeVariable_("HOME", home_.c_str()) {
    std::filesystem::create_directory(DeviceFolder());
}

DeviceHome::~DeviceHome() {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor, which would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
}

void DeviceHome::WriteDeviceFile(const std::string &fileName, const std::string &text) {
    std::ofstream(DeviceFolder() + "/" + fileName) << text;
}

void DeviceHome::AddDevice(const std::string &fileName, const std::string &name, const std::string &library,
                           int longSize) {
    std::string text = "{ \"NAME\": \"" + name + "\", \"FUNCTION_LIB\": \"" + library +
                       "\", \"CAN\": true, \"ISO15765\": true";
    // With 0, the default, the file has no LONG_SIZE key at all.
    if (longSize) text += ", \"LONG_SIZE\": " + std::to_string(longSize);
    WriteDeviceFile(fileName, text + " }\n");
}
