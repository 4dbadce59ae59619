// fuzz_devices.cc - a pass-thru device file as the fuzzer writes it
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "passthru/devices.h"
#include "tests/support/system.h"

// Turns each input into device.json in a .passthru folder under a scratch HOME, then runs the
// device enumeration over it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::string file;
    static ScopedEnv *home = nullptr;
    if (!home) {
        const std::string &folder = FuzzSetUp("kavel-fuzz-devices");
        std::filesystem::create_directories(folder + "/.passthru");
        // Never deleted, so HOME stays redirected for later inputs; non-null also marks the setup
        // done.
        home = new ScopedEnv("HOME", folder.c_str());
        file = folder + "/.passthru/device.json";
    }
    FuzzNextInput();
    FuzzWriteFile(file, data, size);
    EnumeratePassThruDevices();
    return 0;
}
