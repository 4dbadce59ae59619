// bench.cc - the request engine's own cost: one RequestSid round against the in-process simulated vehicle
//
// The simulated vehicle runs on the virtual clock, so the protocol's waits
// (inter-request delay, response window, bus time) cost no real time: what is
// measured is the CPU time of building, sending, reading, tracing, timing,
// checking and storing, plus the simulator's own work of answering.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "log/log.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "tests/support/scripted_console.h"
#include "tests/support/sim_binding.h"
#include "tests/support/vehicle_json.h"
#include "tests/support/virtual_clock.h"

namespace {

// A 500 kbit/s 29-bit vehicle with `ecus` ECUs at addresses $00 ... ; false
// when the simulator cannot present that many.
bool ConnectVehicle(int ecus, std::string *error) {
    std::vector<std::string> list;
    for (int i = 0; i < ecus; i++) {
        char id[3];
        snprintf(id, sizeof id, "%02X", i);
        list.push_back(EcuJson(id));
    }
    if (!LoadSimVehicleJson(VehicleJson("500K ISO15765 29 Bit", list), error)) return false;
    if (OpenSimDevice() != STATUS_NOERROR) {
        *error = "the device does not open";
        return false;
    }
    if (DetermineProtocol() != PASS) {
        *error = "the determination failed";
        return false;
    }
    return true;
}

void BM_RequestSid29Bit(benchmark::State &state) {
    const int ecus = static_cast<int>(state.range(0));
    VirtualClock clock;
    ScriptedConsole console;
    gLogFile = fopen("/dev/null", "w");  // every trace line is still formatted and written
    ResetEngineGlobals();
    VehicleAnswers answers;
    answers.Ecus = ecus;
    AnswerVehicleQuestions(answers);
    BindSimulator();
    std::string error;
    if (!ConnectVehicle(ecus, &error)) {
        state.SkipWithError(error.c_str());
    } else {
        const SidRequest request = {0x01, 1, {0x05}};  // coolant temperature, one frame per ECU
        for (auto _ : state) {
            const int result = RequestSid(request, 0);
            if (result != PASS || gResponseCount != ecus) {
                state.SkipWithError("an ECU did not answer");
                break;
            }
            console.ClearScreen();
        }
    }
    state.counters["ecus"] = ecus;
    UnbindSimulator();
    ResetEngineGlobals();
    fclose(gLogFile);
    gLogFile = nullptr;
}
BENCHMARK(BM_RequestSid29Bit)->Arg(2)->Arg(64)->Arg(239)->Unit(benchmark::kMicrosecond);

// The memory of the per-ECU stores at the largest slot count (no time measured).
void BM_EcuStoreSize(benchmark::State &state) {
    const double perSlot = 2.0 * sizeof(EcuResponse) + sizeof(EcuTiming) + sizeof(EcuSidData);
    for (auto _ : state) benchmark::DoNotOptimize(perSlot);
    state.counters["slots"] = MAX_ECU_SLOTS;
    state.counters["EcuResponse_bytes"] = sizeof(EcuResponse);
    state.counters["store_bytes"] = perSlot * MAX_ECU_SLOTS;
}
BENCHMARK(BM_EcuStoreSize)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
