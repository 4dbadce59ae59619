// bench.cc - the request engine's own cost and the drive-cycle monitor's, against the in-process simulated vehicle
//
// The simulated vehicle runs on the virtual clock, so the protocol's waits
// (inter-request delay, response window, bus time) cost no real time: what is
// measured is the CPU time of building, sending, reading, tracing, timing,
// checking and storing, plus the simulator's own work of answering. That
// share is measured apart (BM_SimulatorRound29Bit: the same device calls
// without kavel), so that kavel's own cost is the difference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "sequences/buffers.h"
#include "log/log.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "passthru/channel.h"
#include "passthru/passthru_api.h"
#include "platform/clock.h"
#include "sequences/drive_cycle_monitor.h"
#include "sim/sim_control.h"
#include "tests/support/scripted_console.h"
#include "tests/support/sim_binding.h"
#include "tests/support/vehicle_json.h"
#include "tests/support/virtual_clock.h"
#include "verify/sid01/support.h"
#include "verify/sid09/inf_ipt.h"

namespace {

// A 500 kbit/s 29-bit vehicle with `ecus` ECUs at addresses $00 ... ; false
// when the simulator cannot present that many. The bus carries one frame at
// a time: with unpadded frames (0.198 ms for an answer to PID $05) and 1 ms
// response times even 239 answers are all received within the 50 ms of P2,
// so that every round is one without findings. (Padded frames of 0.262 ms
// would make the last 86 of them late.)
bool ConnectVehicle(int ecus, std::string *error) {
    std::vector<std::string> list;
    for (int i = 0; i < ecus; i++) {
        char id[3];
        snprintf(id, sizeof id, "%02X", i);
        list.push_back(EcuJson(id, "", "\"delay_ms\": 1, \"padding\": false"));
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

const SidRequest kRequest = {0x01, 1, {0x05}};  // coolant temperature, one frame per ECU

// Where the log goes.
enum LogTarget { LOG_TO_NULL_DEVICE, LOG_TO_FILE };

// The vehicle connected and the protocol determined around one benchmark;
// `round` runs one request round and says whether every ECU answered.
template <typename Round>
void RunRounds(benchmark::State &state, LogTarget target, Round round) {
    const int ecus = static_cast<int>(state.range(0));
    VirtualClock clock;
    ScriptedConsole console;
    // Either way every trace line is formatted, written and flushed; a real
    // file (removed when closed) also costs the file system's work.
    gLogFile = target == LOG_TO_FILE ? tmpfile() : fopen("/dev/null", "w");
    if (!gLogFile) {
        state.SkipWithError("no log file");
        return;
    }
    ResetEngineGlobals();
    VehicleAnswers answers;
    answers.Ecus = ecus;
    AnswerVehicleQuestions(answers);
    BindSimulator();
    std::string error;
    if (!ConnectVehicle(ecus, &error)) {
        state.SkipWithError(error.c_str());
    } else {
        for (auto _ : state) {
            if (!round(ecus)) {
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

bool KavelRound(int ecus) { return RequestSid(kRequest, 0) == PASS && gResponseCount == ecus; }

void BM_RequestSid29Bit(benchmark::State &state) { RunRounds(state, LOG_TO_NULL_DEVICE, KavelRound); }
BENCHMARK(BM_RequestSid29Bit)->Arg(2)->Arg(64)->Arg(239)->Unit(benchmark::kMicrosecond);

// The same with the log in a real file, flushed line by line as kavel
// always writes it.
void BM_RequestSid29BitLogFile(benchmark::State &state) { RunRounds(state, LOG_TO_FILE, KavelRound); }
BENCHMARK(BM_RequestSid29BitLogFile)->Arg(2)->Arg(239)->Unit(benchmark::kMicrosecond);

// The simulator's share of a round: the device calls RequestSid makes (tester
// present stopped and restarted, the queues cleared, the request written,
// one read per message until the window is quiet), without kavel's work.
bool SimulatorRound(int ecus) {
    const ProtocolEntry &entry = CurrentProtocol();
    const uint32_t channel = entry.ChannelID;
    static const uint8_t kTesterPresent[] = {0x18, 0xDB, 0x33, 0xF1, 0x01, 0x00};
    PASSTHRU_MSG periodic = MakePassThruMsg(ISO15765, CAN29_PADDED_TX_FLAGS, kTesterPresent, sizeof kTesterPresent);
    gPassThruApi.PassThruIoctl(channel, CLEAR_PERIODIC_MSGS, nullptr, nullptr);
    gPassThruApi.PassThruIoctl(channel, CLEAR_TX_BUFFER, nullptr, nullptr);
    PASSTHRU_MSG msg;
    SetupRequestMsg(kRequest, &msg);
    gPassThruApi.PassThruIoctl(channel, CLEAR_TX_BUFFER, nullptr, nullptr);
    gPassThruApi.PassThruIoctl(channel, CLEAR_RX_BUFFER, nullptr, nullptr);
    uint32_t count = 1;
    gPassThruApi.PassThruWriteMsgs(channel, &msg, &count, WRITE_TIMEOUT_MS);
    int answers = 0;
    for (;;) {
        count = 1;
        gPassThruApi.PassThruReadMsgs(channel, &msg, &count, RESPONSE_WINDOW_MS);
        if (count == 0) break;
        if (!(msg.RxStatus & TX_MSG_TYPE)) answers++;
    }
    uint32_t periodicId = 0;
    gPassThruApi.PassThruStartPeriodicMsg(channel, &periodic, &periodicId, TESTER_PRESENT_PERIOD_MS);
    return answers == ecus;
}

void BM_SimulatorRound29Bit(benchmark::State &state) { RunRounds(state, LOG_TO_NULL_DEVICE, SimulatorRound); }
BENCHMARK(BM_SimulatorRound29Bit)->Arg(2)->Arg(64)->Arg(239)->Unit(benchmark::kMicrosecond);

// The drive-cycle monitor's own cost: ten seconds of monitoring the
// compliant car idling (ESC then), kavel's requests and the simulator's
// answers included. "cpu_share_pct" is the CPU time it takes as a share of
// the time it monitors: each pass stands for at least a second, and the
// waits between passes sleep.
void BM_DriveCycleMonitorPass(benchmark::State &state) {
    constexpr uint32_t kMonitoredMs = 10000;
    VirtualClock clock;
    ScriptedConsole console;
    gLogFile = fopen("/dev/null", "w");
    ResetEngineGlobals();
    AnswerVehicleQuestions(DescribedVehicle(2, US_OBDII, 2022));
    BindSimulator();
    std::string error;
    if (!LoadSimVehicle("compliant-car.json", &error) || OpenSimDevice() != STATUS_NOERROR) {
        state.SkipWithError(error.c_str());
    } else {
        SimSetEngineRunning(true);
        gTestSection = 10;
        gTestSubsection = 10;
        if (DetermineProtocol() != PASS || VerifyIdSupport(ID_PID, 0) != PASS || VerifyIdSupport(ID_INF, 0) != PASS)
            state.SkipWithError("the car does not answer");
        AllocateDynamicBuffers();
        int supported = 0;
        CaptureIptBaseline(&supported);
        gTestSubsection = 12;
        BeginDriveCycleMonitor(0);
        double cpuSeconds = 0, monitoredSeconds = 0;
        for (auto _ : state) {
            const uint32_t start = PlatformTickMs();
            console.KeyAt(start + kMonitoredMs, 0x1B);  // ESC
            const auto begin = std::chrono::steady_clock::now();
            if (DriveCycleMonitor(start) != FAIL) state.SkipWithError("the monitor did not end at ESC");
            cpuSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            monitoredSeconds += (PlatformTickMs() - start) / 1000.0;
            console.ClearScreen();
        }
        EndDriveCycleMonitor();
        state.counters["cpu_share_pct"] = monitoredSeconds > 0 ? 100.0 * cpuSeconds / monitoredSeconds : 0;
    }
    UnbindSimulator();
    ResetEngineGlobals();
    fclose(gLogFile);
    gLogFile = nullptr;
}
BENCHMARK(BM_DriveCycleMonitorPass)->Unit(benchmark::kMillisecond);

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
