// fuzz_config.cc - kavel_config.ini as the fuzzer writes it: echo and ignore lists
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "config/config.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = [] {
        std::filesystem::current_path(FuzzSetUp("kavel-fuzz-config"));
        return true;
    }();
    (void)ready;
    FuzzNextInput();
    FuzzWriteFile(CONFIG_FILE_NAME, data, size);
    ReadConfigFile();
    ReleaseConfigLists();
    return 0;
}
