// kavel_sim.cc - the kavel-sim command: install the simulated device, steer the running simulator
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/environment.h"
#include "sim/control_file.h"
#include "sim/install.h"
#include "sim/sim_control.h"
#include "sim/text_file.h"
#include "sim/vehicle_file.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kUsage =
    "usage: kavel-sim COMMAND\n"
    "  install [--long-size 4|8]   install the simulated device where kavel finds devices\n"
    "  uninstall                   remove it again\n"
    "  ignition on|off             turn the ignition key\n"
    "  engine start|stop           start or stop the engine\n"
    "  vehicle FILE                present the vehicle of FILE\n"
    "  fail ENTRY STATUS [COUNT|always] [IOCTL]\n"
    "                              make an entry point (PassThruReadMsgs ...) return STATUS\n"
    "  limit fc1|fc2 N, limit kl on|off, limit empty timeout|empty, limit lasterror text|empty\n"
    "                              flow-control filters in J2534-1 / J2534-2 mode, K and L line init,\n"
    "                              what a timed read that ends with nothing returns, whether\n"
    "                              PassThruGetLastError describes the error\n"
    "  device ready|unplugged|in-use\n"
    "                              the interface plugged in, not plugged in, held by another program\n"
    "  status                      what the running simulator presents\n"
    "  reset                       forget every setting (removes the control file)\n"
    "  check FILE                  read a vehicle file and report its first problem\n";

int Usage() {
    fputs(kUsage, stderr);
    return 2;
}

// Exactly one simulated device is installed, so that kavel asks no question.
int Install(int longSize) {
    bool offered = false;
    for (int i = 0; i < kSimDeviceCount; i++) {
        const SimDeviceEntry &d = kSimDevices[i];
        std::string where, error;
        if (d.LongSize != longSize) {
            SimRemoveEntry(d, &where);
            continue;
        }
        offered = true;
        if (!SimInstallEntry(d, &where, &error)) {
            fprintf(stderr, "kavel-sim: %s\n", error.c_str());
            return 1;
        }
        printf("installed %s\n  library %s\n", where.c_str(), fs::absolute(d.Library).string().c_str());
    }
    if (!offered) {
        fprintf(stderr, "kavel-sim: this system has no simulator library with %d-byte longs\n", longSize);
        return 2;
    }
    return 0;
}

int Uninstall() {
    for (int i = 0; i < kSimDeviceCount; i++) {
        std::string where;
        if (SimRemoveEntry(kSimDevices[i], &where)) printf("removed %s\n", where.c_str());
    }
    return 0;
}

int Check(const char *file) {
    SimVehicle v;
    std::string error;
    if (!SimReadVehicleFile(file, &v, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    printf("%s: \"%s\", %s, %zu ECUs\n", file, v.Name.c_str(), kSimProtocolClasses[v.ProtocolClass].Name,
           v.Ecus.size());
    return 0;
}

int Status(const std::string &control) {
    std::string text;
    if (SimReadTextFile(SimStatusPath(), &text))
        printf("%s", text.c_str());
    else
        printf("no simulator library has run yet (no %s)\n", SimStatusPath().c_str());
    if (SimReadTextFile(control, &text)) printf("\n%s:\n%s", control.c_str(), text.c_str());
    return 0;
}

bool Number(const char *text, long long lo, long long hi, long long *out) {
    char *end = nullptr;
    long long v = strtoll(text, &end, 0);
    if (*text == '\0' || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Changes the settings as the command line says; false on a wrong command.
bool Apply(int argc, char **argv, SimControlSettings &s) {
    std::string cmd = argv[1];
    if (cmd == "ignition" && argc == 3 && (!strcmp(argv[2], "on") || !strcmp(argv[2], "off"))) {
        s.Ignition = !strcmp(argv[2], "on");
        if (!s.Ignition) s.Engine = 0;
        return true;
    }
    if (cmd == "engine" && argc == 3 && (!strcmp(argv[2], "start") || !strcmp(argv[2], "stop"))) {
        s.Engine = !strcmp(argv[2], "start");
        if (s.Engine) s.Ignition = 1;
        return true;
    }
    if (cmd == "vehicle" && argc == 3) {
        s.Vehicle = fs::absolute(argv[2]).string();
        s.Reload++;
        return true;
    }
    // Settings whose words the control file's parser knows.
    if ((cmd == "device" && argc == 3) || (cmd == "limit" && argc == 4 && !strcmp(argv[2], "lasterror"))) {
        std::string line = cmd, error;
        for (int i = 2; i < argc; i++) line += std::string(" ") + argv[i];
        SimControlSettings parsed;
        if (!SimParseControl(line, &parsed, &error)) return false;
        if (parsed.Presence >= 0) s.Presence = parsed.Presence;
        if (parsed.EmptyLastError >= 0) s.EmptyLastError = parsed.EmptyLastError;
        return true;
    }
    long long n;
    if (cmd == "limit" && argc == 4) {
        if (!strcmp(argv[2], "kl") && (!strcmp(argv[3], "on") || !strcmp(argv[3], "off"))) {
            s.KAndLLineInit = !strcmp(argv[3], "on");
            return true;
        }
        if (!strcmp(argv[2], "empty") && (!strcmp(argv[3], "timeout") || !strcmp(argv[3], "empty"))) {
            s.EmptyReadTimesOut = !strcmp(argv[3], "timeout");
            return true;
        }
        if (!Number(argv[3], 0, 255, &n)) return false;
        if (!strcmp(argv[2], "fc1"))
            s.FlowControlFiltersJ2534_1 = static_cast<int>(n);
        else if (!strcmp(argv[2], "fc2"))
            s.FlowControlFiltersJ2534_2 = static_cast<int>(n);
        else
            return false;
        return true;
    }
    if (cmd == "fail" && argc >= 4 && argc <= 6) {
        int entry = SimFindEntryPoint(argv[2]);
        long long status, count = 1, ioctl = 0;
        if (entry < 0 || !Number(argv[3], 1, 0x7FFFFFFF, &status)) return false;
        if (argc >= 5 && strcmp(argv[4], "always") != 0 && !Number(argv[4], 1, 1000000, &count)) return false;
        if (argc >= 5 && !strcmp(argv[4], "always")) count = SIM_FAIL_ALWAYS;
        if (argc == 6 && !Number(argv[5], 0, UINT32_MAX, &ioctl)) return false;
        unsigned id = 1;
        for (const SimControlFault &f : s.Faults) id = std::max(id, f.Id + 1);
        s.Faults.push_back(
            {id, entry, static_cast<uint32_t>(ioctl), static_cast<int32_t>(status), static_cast<int>(count)});
        // Keep the file small: only the latest faults matter to a running library.
        if (s.Faults.size() > 20) s.Faults.erase(s.Faults.begin());
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return Usage();
    std::string cmd = argv[1];
    if (cmd == "install") {
        if (argc == 2) return Install(4);
        if (argc == 4 && !strcmp(argv[2], "--long-size") && (!strcmp(argv[3], "4") || !strcmp(argv[3], "8")))
            return Install(atoi(argv[3]));
        return Usage();
    }
    if (cmd == "uninstall" && argc == 2) return Uninstall();
    if (cmd == "check" && argc == 3) return Check(argv[2]);
    std::string control = SimControlPath();
    if (control.empty()) {
        fprintf(stderr, "kavel-sim: neither KAVEL_SIM_CONTROL nor %s is set\n", kPlatformUserFolderVariable);
        return 1;
    }
    if (cmd == "status" && argc == 2) return Status(control);
    if (cmd == "reset" && argc == 2) {
        std::error_code ec;
        fs::remove(control, ec);
        printf("removed %s\n", control.c_str());
        return 0;
    }
    SimControlSettings s;
    std::string error;
    if (!SimReadControlFile(control, &s, &error)) {
        fprintf(stderr, "kavel-sim: %s (kavel-sim reset starts afresh)\n", error.c_str());
        return 1;
    }
    if (cmd == "vehicle" && argc == 3 && Check(argv[2]) != 0) return 1;
    if (!Apply(argc, argv, s)) return Usage();
    if (!SimWriteControlFile(control, s, &error)) {
        fprintf(stderr, "kavel-sim: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
