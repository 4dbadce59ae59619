// fuzz_vehicle.cc - the simulated vehicle's file reader on what the fuzzer writes
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/vehicle.h"
#include "sim/vehicle_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    SimVehicle vehicle;
    std::string error;
    SimParseVehicle(std::string(reinterpret_cast<const char *>(data), size), "fuzz.json", &vehicle, &error);
    return 0;
}
