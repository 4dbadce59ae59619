// monitor_probe.cc - the I/M readiness monitor on a real terminal or console, against the simulated vehicle
//
// Run by tests/e2e/im_monitor_pty_test.cc on a pseudo-terminal and by the
// Windows smoke test in a terminal under Wine, which read the screen back
// and type keys. The simulated vehicle runs in this process on the real
// clock: nine ECUs on 29-bit CAN (two pages), the first with a catalyst
// monitor that never completes and in-use counters, the others with the
// comprehensive components monitor only. The monitor runs as in Test 11.2
// until the operator ends it; then the probe prints "RESULT <result>" and
// "DONE". Its log (the preparation, the passes that changed something, the
// exit summary) goes to the file named by the first argument
// ("monitor-probe.log" without one). The preparation (the protocol
// determination tries every protocol, with the K-line initialisations) runs
// on a clock that skips its waits, the monitor on the real one.
#include <cstdio>
#include <string>

#include "sequences/buffers.h"
#include "log/log.h"
#include "log/user_input.h"
#include "obd/protocol.h"
#include "obd/store.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/native.h"
#include "tests/support/section11_state.h"
#include "tests/support/sim_binding.h"

namespace {

std::string Vehicle() {
    std::string ecus =
        R"({"name": "ECM", "id": "10", "delay_ms": 10,
            "pids": {"01": "auto", "0C": {"off": 0, "running": 720}, "0D": 0, "1F": "auto", "41": "auto"},
            "monitors": {"MIS": "complete", "FUEL": "complete", "CCM": "complete", "CAT": "incomplete",
                         "EVAP": "complete", "O2S": "complete", "HTR": "complete"},
            "ipt": [100, 150, 20, 90, 0, 0, 30, 90, 0, 0, 0, 0, 0, 0, 10, 90, 25, 90, 0, 0]})";
    for (int i = 1; i < 9; i++)
        ecus += R"(, {"id": ")" + std::to_string(10 + i) + R"(", "delay_ms": )" + std::to_string(10 + i) +
                R"(, "pids": {"01": "auto"}, "monitors": {"CCM": "complete"}})";
    return R"({"name": "monitor probe car", "protocol": "500K ISO15765 29 Bit", "ignition": "spark",
               "state": {"ignition": "on", "engine": "running"}, "ecus": [)" +
           ecus + "]}";
}

void Say(const char *text) { ConsoleWrite(text); }

// The system's clock ahead by the waits skipped while gSkipWaits is on: it
// never goes back.
bool gSkipWaits = true;
uint64_t gSkippedUs = 0;
uint64_t Now() { return NativeNowUs() + gSkippedUs; }
void SleepUntil(uint64_t us) {
    const uint64_t now = Now();
    if (us <= now) return;
    if (gSkipWaits)
        gSkippedUs += us - now;
    else
        NativeSleepUntilUs(us - gSkippedUs);
}
const PlatformClock kProbeClock = {Now, SleepUntil, nullptr};

}  // namespace

int main(int argc, char **argv) {
    const char *logName = argc > 1 ? argv[1] : "monitor-probe.log";
    gLogFile = fopen(logName, "w");
    if (!gLogFile) {
        Say("cannot open the log\n");
        return 2;
    }
    // The preparation goes to the log only; the monitor clears the screen.
    PlatformSetClock(&kProbeClock);
    gScreenEchoOff = 1;
    ResetEngineGlobals();
    AnswerVehicleQuestions(DescribedVehicle(9, US_OBDII, 2022));
    BindSimulator();
    std::string error;
    if (!LoadSimVehicleJson(Vehicle(), &error) || OpenSimDevice() != 0 || DetermineProtocol() != PASS ||
        PrepareImMonitor() != PASS) {
        gScreenEchoOff = 0;
        Say(("the simulated vehicle is not ready " + error + "\n").c_str());
        return 2;
    }
    gScreenEchoOff = 0;
    gSkipWaits = false;
    const int result = RunImMonitor(0, 0);
    char line[32];
    snprintf(line, sizeof line, "RESULT %d\n", result);
    Say(line);
    ReleaseSection11Buffers();
    UnbindSimulator();
    ReleaseEcuStores();
    fclose(gLogFile);
    gLogFile = nullptr;
    Say("DONE\n");
    ConsoleRestore();
    return 0;
}
