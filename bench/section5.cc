// section5.cc - the CPU cost of a whole section 5 against the in-process simulated vehicle, on the virtual clock
//
// Every wait of the section (the determinations, each request's response
// window, the clears' settling, the 15 s idle wait, the 30 s burst) passes
// on the virtual clock, so a section costs only the work of kavel and of the
// simulator answering it: the CPU time per iteration. The counter waits_s is
// the same section's length on the virtual clock, the time it takes in real
// time with nothing but waits; cpu_percent is the CPU time in per cent of
// it, what kavel (the simulator included) adds to a real-time section.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "log/log.h"
#include "platform/clock.h"
#include "sequences/sections.h"
#include "sim/sim_control.h"
#include "tests/support/scripted_console.h"
#include "tests/support/sim_binding.h"
#include "tests/support/virtual_clock.h"
#include "verify/dtc/dtc.h"

namespace {

// The vehicles measured. Columns: the file of sim/vehicles; what the
// operator answers about it.
const struct {
    const char *file;
    VehicleAnswers answers;
} kVehicles[] = {
    {"compliant-car.json", {.Ecus = 2, .ComplianceType = US_OBDII, .ModelYear = 2022}},
    {"heavy-duty-diesel.json",
     {.Ecus = 12, .ComplianceType = HD_EOBD, .ModelYear = 2023, .Iso15765Type = 3, .EngineType = DIESEL,
      .VehicleType = HD}},
};

// The operator's answers in section 5: Test 5.1's key off, key on and the
// MIL seen; the engine started at Test 5.8; Enter at Test 5.15's note.
void AnswerSection5(ScriptedConsole &console) {
    for (const char *answer : {"", "", "y"}) console.Answer(answer);
    console.Answer("", [] { SimSetEngineRunning(true); });
    console.Answer("");
}

void BM_Section5(benchmark::State &state) {
    const auto &vehicle = kVehicles[state.range(0)];
    VirtualClock clock;
    ScriptedConsole console;
    gLogFile = fopen("/dev/null", "w");
    if (!gLogFile) {
        state.SkipWithError("no log file");
        return;
    }
    double waitsMs = 0, cpuSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetEngineGlobals();
        AnswerVehicleQuestions(vehicle.answers);
        AllocateDtcList();
        BindSimulator();
        std::string error;
        if (!LoadSimVehicle(vehicle.file, &error) || OpenSimDevice() != STATUS_NOERROR) {
            state.SkipWithError(error.c_str());
            break;
        }
        AnswerSection5(console);
        gTestSection = 5;
        gEngineRunning = 0;
        const uint32_t start = PlatformTickMs();
        const std::clock_t cpuStart = std::clock();
        state.ResumeTiming();

        const int result = TestSection5();

        state.PauseTiming();
        cpuSeconds += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        waitsMs = PlatformTickMs() - start;
        if (result != PASS || console.AnswersLeft() != 0) {
            state.SkipWithError("section 5 did not pass");
            break;
        }
        console.ClearScreen();
        UnbindSimulator();
        ReleaseDtcList();
        state.ResumeTiming();
    }
    state.SetLabel(vehicle.file);
    state.counters["ecus"] = vehicle.answers.Ecus;
    state.counters["waits_s"] = waitsMs / 1000;
    if (state.iterations() > 0 && waitsMs > 0)
        state.counters["cpu_percent"] = 100 * cpuSeconds / static_cast<double>(state.iterations()) / (waitsMs / 1000);
    ResetEngineGlobals();
    fclose(gLogFile);
    gLogFile = nullptr;
}
BENCHMARK(BM_Section5)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
