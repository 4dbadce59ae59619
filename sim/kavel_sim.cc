// kavel_sim.cc - the kavel-sim command: install the simulated device, steer the running simulator
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/environment.h"
#include "sim/control_file.h"
#include "sim/install.h"
#include "sim/life_words.h"
#include "sim/sim_control.h"
#include "sim/text_file.h"
#include "sim/vehicle_file.h"

namespace fs = std::filesystem;

namespace {

// Runs one command and exits with 0 when done, 1 when it failed or was refused, 2 when the words
// were not understood. Installing, uninstalling and checking a file need no control file. The
// commands that steer the simulator read the control file into a settings object, change that
// object and write it back as the last step, so an early return leaves the file as it was. Actions
// of the vehicle's life are first tried on a vehicle loaded into this process; the other changes
// go straight into the settings.
constexpr const char *kUsage =
    "usage: kavel-sim COMMAND\n"
    "  install [--long-size 4|8]   install the simulated device where kavel finds devices\n"
    "  uninstall                   remove it again\n"
    "  key on|off                  turn the key (also: ignition on|off); off ends the driving cycle\n"
    "  engine start|stop           start or stop the engine (starting turns the key on)\n"
    "  drive [PROFILE]             drive the vehicle (its file's first drive, else carb)\n"
    "  idle SECONDS                stop and idle so long\n"
    "  fault induce|repair NAME    induce one of the vehicle file's faults, or repair it\n"
    "  time-scale N                the vehicle's clocks run N times as fast (1: real time)\n"
    "  pass SECONDS                let so many seconds of the vehicle's time pass at once (a wait)\n"
    "  vehicle FILE                present the vehicle of FILE\n"
    "  vehicle                     the vehicle a simulator library presents when it starts\n"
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
    "  check FILE                  read a vehicle file and report its first problem\n"
    "  --help                      this text\n";

// For mistakes only, hence stderr and exit code 2; --help prints the same text to stdout and exits
// with 0.
int Usage() {
    fputs(kUsage, stderr);
    return 2;
}

// The command line's word `at` is not understood (at == argc: a word is
// missing after the last one): says which, and why when `why` says, then
// the usage; exit code 2.
int NotUnderstood(int argc, char **argv, int at, const std::string &why = "") {
    // `kavel-sim ignition` has argc 2 and at 2, so the last word given, "ignition", is named as
    // needing another. With `limit fc3 4`, at is 2 and "fc3" itself is named.
    if (at < argc)
        fprintf(stderr, "kavel-sim: \"%s\" is not understood\n", argv[at]);
    else
        fprintf(stderr, "kavel-sim: \"%s\" needs another word\n", argv[argc - 1]);
    if (!why.empty()) fprintf(stderr, "kavel-sim: %s\n", why.c_str());
    return Usage();
}

// Exactly one simulated device is installed, so that kavel asks no question.
int Install(int longSize) {
    bool offered = false;
    for (int i = 0; i < kSimDeviceCount; i++) {
        const SimDeviceEntry &d = kSimDevices[i];
        std::string where, error;
        if (d.LongSize != longSize) {
            // Entries of the other width are cleared away without a message; it does not matter
            // whether one was there.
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
    // No entry has the requested width. That counts as a wrong word on the command line, so the
    // exit code is 2, not the 1 of a failed write.
    if (!offered) {
        fprintf(stderr, "kavel-sim: this system has no simulator library with %d-byte longs\n", longSize);
        return 2;
    }
    return 0;
}

// Tries the entries of every width. One that is not there is passed over in silence, so a second
// uninstall succeeds as well.
int Uninstall() {
    for (int i = 0; i < kSimDeviceCount; i++) {
        std::string where;
        if (SimRemoveEntry(kSimDevices[i], &where)) printf("removed %s\n", where.c_str());
    }
    return 0;
}

// Serves both `check FILE` and, in main, the test of a vehicle before it is requested. The error
// text names the file itself, so it is printed without a prefix.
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

// What the running (or the latest) library presents; a vehicle the control
// file requests is shown beside it until the library has taken it up.
int Status(const std::string &control) {
    SimControlSettings requested;
    std::string error, text, status;
    // A control file that cannot be read does not stop the command: the waiting line is left out
    // and the rest is still shown.
    const bool settings = SimReadControlFile(control, &requested, &error);
    const bool ran = SimReadTextFile(SimStatusPath(), &status);
    std::string waiting;
    // The request counts as waiting when no library has left a status yet, or when the status does
    // not show these settings as applied. Asking for the same file again makes it wait again.
    if (settings && !requested.Vehicle.empty() && !(ran && SimStatusShowsApplied(status, requested)))
        waiting = "requested: " + requested.Vehicle + " (not presented yet: the library reads it at its next call)\n";
    if (ran) {
        // Beside the vehicle line.
        const size_t end = status.rfind("vehicle:", 0) == 0 ? status.find('\n') : std::string::npos;
        // A status that starts with "vehicle:" is split just after its first newline, so the
        // waiting line lands between the vehicle line and the protocol line. With any other start
        // it goes to the end.
        if (end == std::string::npos)
            printf("%s%s", status.c_str(), waiting.c_str());
        else
            printf("%s%s%s", status.substr(0, end + 1).c_str(), waiting.c_str(), status.substr(end + 1).c_str());
    } else {
        printf("no simulator library has run yet (no %s)\n%s", SimStatusPath().c_str(), waiting.c_str());
    }
    // Shown as raw text, so a file the parser rejects can still be looked at here.
    if (SimReadTextFile(control, &text)) printf("\n%s:\n%s", control.c_str(), text.c_str());
    return 0;
}

// The vehicle a library presents when it starts, in its order of
// precedence: the control file's, KAVEL_SIM_VEHICLE's, the default; *from
// says which.
std::string PresentedVehicle(const SimControlSettings &s, const std::string &control, std::string *from) {
    const char *env = getenv("KAVEL_SIM_VEHICLE");
    if (!s.Vehicle.empty()) {
        *from = "kavel-sim vehicle, in " + control;
        return s.Vehicle;
    }
    // A variable that is set but empty counts as not set.
    if (env && *env) {
        *from = "KAVEL_SIM_VEHICLE";
        return env;
    }
    *from = "the default";
    return KAVEL_SIM_DEFAULT_VEHICLE;
}

// Reads the vehicle file instead of only naming it, so a file that is gone or broken is reported
// here, together with the place that asked for it.
int ShowVehicle(const std::string &control) {
    SimControlSettings s;
    std::string error, from;
    if (!SimReadControlFile(control, &s, &error)) {
        fprintf(stderr, "kavel-sim: %s (kavel-sim reset starts afresh)\n", error.c_str());
        return 1;
    }
    const std::string path = PresentedVehicle(s, control, &from);
    SimVehicle v;
    if (!SimReadVehicleFile(path, &v, &error)) {
        fprintf(stderr, "kavel-sim: the vehicle to present (%s): %s\n", from.c_str(), error.c_str());
        return 1;
    }
    printf("kavel-sim presents %s: \"%s\", %s, %zu ECUs (%s; another: kavel-sim vehicle FILE)\n",
           fs::absolute(path).string().c_str(), v.Name.c_str(), kSimProtocolClasses[v.ProtocolClass].Name,
           v.Ecus.size(), from.c_str());
    return 0;
}

// An action of the vehicle's life. It is tried first on the vehicle as the
// control file leaves it (the vehicle file in the key, engine, time scale
// and faults of the settings), so that one the vehicle cannot do is refused
// here, with the library's own reason; then the settings follow it and the
// action goes into the file, stamped with the time, for the running library.
// Exit codes: 0 done, 1 refused, 2 words not understood.
int LifeAction(int argc, char **argv, const std::string &control, SimControlSettings &s) {
    SimLifeWords w;
    std::string error, from;
    size_t bad = 0;
    // The parser counts from argv[1], so one is added to get back to an argv index. For
    // `time-scale 0` bad is 1, which names argv[2], the "0"; for `fault induce` it is 2, which
    // gives argc and so a missing word.
    if (!SimParseLifeWords(std::vector<std::string>(argv + 1, argv + argc), &w, &error, &bad))
        return NotUnderstood(argc, argv, static_cast<int>(bad) + 1, error);
    const std::string path = PresentedVehicle(s, control, &from);
    char why[512];
    // Loads the vehicle into this process only; a running library learns of the action later,
    // through the control file.
    if (!SimLoadVehicleFile(path.c_str(), why, sizeof why)) {
        fprintf(stderr, "kavel-sim: the vehicle to present (%s): %s\n", from.c_str(), why);
        return 1;
    }
    // A negative value means that the settings say nothing, and the vehicle keeps the state it was
    // loaded with.
    if (s.Ignition >= 0) SimSetIgnition(s.Ignition == 1);
    if (s.Engine >= 0) SimSetEngineRunning(s.Engine == 1);
    // Replayed so that inducing a fault twice, or repairing one that is not induced, is judged
    // correctly. The results are not looked at: a name this vehicle lacks does not block the
    // action.
    for (const std::string &name : s.Induced) SimLifeAction(("fault induce " + name).c_str(), why, sizeof why);
    // The same text is tried here and recorded below, so the library gets exactly the words that
    // passed the trial.
    const std::string words = SimFormatLifeWords(w);
    if (!SimLifeAction(words.c_str(), why, sizeof why)) {
        fprintf(stderr, "kavel-sim: %s; nothing changed\n", why);
        return 1;
    }
    switch (w.Verb) {
        case SIM_LIFE_KEY:
        case SIM_LIFE_ENGINE:
            // Both are read back from the vehicle because one can move the other: `engine start`
            // also turns the key on, and `key off` also stops the engine.
            s.Ignition = SimIgnitionOn();
            s.Engine = SimEngineRunning();
            break;
        case SIM_LIFE_INDUCE:
            s.Induced.push_back(w.Name);
            break;
        case SIM_LIFE_REPAIR:
            // erase needs a name that is in the list; the trial above is what turns away the
            // repair of a fault that is not induced.
            s.Induced.erase(std::find(s.Induced.begin(), s.Induced.end(), w.Name));
            break;
        case SIM_LIFE_TIME_SCALE:
            s.TimeScale = static_cast<int>(w.Number);
            break;
        // Driving, idling and passing time change no lasting setting; they exist only as entries
        // in the list of actions.
        default:
            break;
    }
    unsigned id = 1;
    // One more than the highest id still listed, or 1 for an empty list: 3, 4 and 5 give 6. The
    // newest entry is never the one dropped below, so ids keep rising until a reset.
    for (const SimControlAction &a : s.Actions) id = std::max(id, a.Id + 1);
    s.Actions.push_back({id, PlatformNowUs(), words});
    if (s.Actions.size() > SIM_CONTROL_MAX_ACTIONS) s.Actions.erase(s.Actions.begin());
    return 0;
}

// Accepts a number only if the whole text is one and it lies in lo..hi; otherwise *out stays as it
// was. Base 0 lets 0x7 be read as hexadecimal, and makes 010 mean 8. A number too big for long
// long is clamped by strtoll and then fails the range check of every caller here.
bool Number(const char *text, long long lo, long long hi, long long *out) {
    char *end = nullptr;
    long long v = strtoll(text, &end, 0);
    if (*text == '\0' || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool OneOf(const char *word, const char *a, const char *b) { return !strcmp(word, a) || !strcmp(word, b); }

// Changes the settings as the command line says. Returns 0, or the index of
// the first word not understood (argc when one is missing).
int Apply(int argc, char **argv, SimControlSettings &s) {
    const std::string cmd = argv[1];
    if (cmd == "vehicle") {
        if (argc > 3) return 3;
        // Stored as an absolute path, since the library that reads it may run in another folder.
        s.Vehicle = fs::absolute(argv[2]).string();
        // Makes a repeated request for the same path differ from the last one, so the file is read
        // again, for instance after it was edited.
        s.Reload++;
        return 0;
    }
    if (cmd == "device") {
        if (argc < 3) return argc;
        if (argc > 3) return 3;
        // The control file's parser knows the words of the line.
        SimControlSettings parsed;
        std::string error;
        if (!SimParseControl(std::string("device ") + argv[2], &parsed, &error)) return 2;
        // Only this field is taken over; the other fields of `parsed` hold defaults and would wipe
        // out the user's settings.
        s.Presence = parsed.Presence;
        return 0;
    }
    long long n;
    if (cmd == "limit") {
        // The count is checked before the words, so `limit fc3` is reported as incomplete and
        // `limit fc3 4` as having a wrong word.
        if (argc < 4) return argc;
        if (argc > 4) return 4;
        if (!strcmp(argv[2], "kl")) {
            if (!OneOf(argv[3], "on", "off")) return 3;
            s.KAndLLineInit = !strcmp(argv[3], "on");
            return 0;
        }
        if (!strcmp(argv[2], "empty")) {
            if (!OneOf(argv[3], "timeout", "empty")) return 3;
            s.EmptyReadTimesOut = !strcmp(argv[3], "timeout");
            return 0;
        }
        if (!strcmp(argv[2], "lasterror")) {
            if (!OneOf(argv[3], "text", "empty")) return 3;
            s.EmptyLastError = !strcmp(argv[3], "empty");
            return 0;
        }
        if (!OneOf(argv[2], "fc1", "fc2")) return 2;
        // One byte's range: 255 is taken, 256 is refused as word 3.
        if (!Number(argv[3], 0, 255, &n)) return 3;
        (!strcmp(argv[2], "fc1") ? s.FlowControlFiltersJ2534_1 : s.FlowControlFiltersJ2534_2) = static_cast<int>(n);
        return 0;
    }
    if (cmd == "fail") {
        if (argc < 4) return argc;
        if (argc > 6) return 6;
        int entry = SimFindEntryPoint(argv[2]);
        long long status, count = 1, ioctl = 0;
        if (entry < 0) return 2;
        // Zero is refused because it is the success status and the entry points take it as nothing
        // injected. The upper bound keeps the later cast to int32_t exact.
        if (!Number(argv[3], 1, 0x7FFFFFFF, &status)) return 3;
        if (argc >= 5 && !strcmp(argv[4], "always"))
            count = SIM_FAIL_ALWAYS;
        else if (argc >= 5 && !Number(argv[4], 1, 1000000, &count))
            return 4;
        // An ioctl can be given only after a count, since the words are told apart by position.
        // Without one it stays 0.
        if (argc == 6 && !Number(argv[5], 0, UINT32_MAX, &ioctl)) return 5;
        unsigned id = 1;
        for (const SimControlFault &f : s.Faults) id = std::max(id, f.Id + 1);
        s.Faults.push_back(
            {id, entry, static_cast<uint32_t>(ioctl), static_cast<int32_t>(status), static_cast<int>(count)});
        // Keep the file small: only the latest faults matter to a running library.
        if (s.Faults.size() > 20) s.Faults.erase(s.Faults.begin());
        return 0;
    }
    // No known command: the command word itself is the one not understood.
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return Usage();
    const std::string cmd = argv[1];
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        fputs(kUsage, stdout);
        return 0;
    }
    if (cmd == "install") {
        // Without a width the library with 4-byte longs is installed.
        if (argc == 2) return Install(4);
        if (strcmp(argv[2], "--long-size") != 0) return NotUnderstood(argc, argv, 2);
        if (argc == 3) return NotUnderstood(argc, argv, 3);
        if (!OneOf(argv[3], "4", "8")) return NotUnderstood(argc, argv, 3);
        if (argc > 4) return NotUnderstood(argc, argv, 4);
        return Install(atoi(argv[3]));
    }
    // The commands without words of their own, and check FILE.
    if (cmd == "uninstall" || cmd == "status" || cmd == "reset") {
        if (argc > 2) return NotUnderstood(argc, argv, 2);
    } else if (cmd == "check") {
        // `check` alone gives argc, a missing word; `check a b` gives 3, the first word too many.
        if (argc != 3) return NotUnderstood(argc, argv, argc < 3 ? argc : 3);
    }
    // These two run before the control file's path is worked out, so they succeed even when no
    // place for it is known.
    if (cmd == "uninstall") return Uninstall();
    if (cmd == "check") return Check(argv[2]);
    std::string control = SimControlPath();
    if (control.empty()) {
        fprintf(stderr, "kavel-sim: neither KAVEL_SIM_CONTROL nor %s is set\n", kPlatformUserFolderVariable);
        return 1;
    }
    // Status and reset come before the control file has to parse, which lets reset get rid of a
    // file that every later command would refuse.
    if (cmd == "status") return Status(control);
    if (cmd == "reset") {
        std::error_code ec;
        // With an error code passed, a file that does not exist raises no exception, and the
        // command reports success in that case too.
        fs::remove(control, ec);
        printf("removed %s\n", control.c_str());
        return 0;
    }
    // Has to be caught before Apply, which takes argv[2] as the file without checking that it is
    // there.
    if (cmd == "vehicle" && argc == 2) return ShowVehicle(control);
    SimControlSettings s;
    std::string error;
    if (!SimReadControlFile(control, &s, &error)) {
        fprintf(stderr, "kavel-sim: %s (kavel-sim reset starts afresh)\n", error.c_str());
        return 1;
    }
    if (SimIsLifeWord(cmd)) {
        // Only `s` has been changed at this point, so returning here keeps a refused action out of
        // the control file.
        if (int status = LifeAction(argc, argv, control, s)) return status;
    } else if (int bad = Apply(argc, argv, s)) {
        return NotUnderstood(argc, argv, bad);
    }
    // Runs after Apply has accepted the words and before the write, so a file that cannot be read
    // as a vehicle is never requested. When it can be, its description is printed as confirmation.
    if (cmd == "vehicle" && Check(argv[2]) != 0) return 1;
    if (!SimWriteControlFile(control, s, &error)) {
        fprintf(stderr, "kavel-sim: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
