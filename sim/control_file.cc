// control_file.cc - read, write and apply the simulator's control file
#include "sim/control_file.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "platform/environment.h"
#include "sim/device.h"
#include "sim/life.h"
#include "sim/life_words.h"
#include "sim/sim_control.h"
#include "sim/text_file.h"

namespace fs = std::filesystem;

namespace {

// Turns the control file's text into settings and back, and carries changed settings into the
// running simulator. A poll compares the file with what gPoll remembers, parses it whole, then
// applies the vehicle, the actions, key and engine, the remaining life state, faults and limits in
// that order, and last writes the status file. A setting of -1 has no line in the file and leaves
// a state or default alone. gPollMutex guards gPoll and is held while the control functions take
// gSimMutex, so code holding gSimMutex must not call into a poll.
constexpr const char *kHeader =
    "# kavel-sim control file: written by `kavel-sim`, read by the simulator library\n"
    "# at every call when it changed. See sim/README.md.\n";

// The words of the device line. Columns: word; presence.
struct PresenceName {
    const char *Name;
    int Presence;
};
constexpr PresenceName kPresenceNames[] = {
    {"ready", SIM_DEVICE_READY},
    {"unplugged", SIM_DEVICE_UNPLUGGED},
    {"in-use", SIM_DEVICE_IN_USE},
};

// Base 0 lets a word be decimal, hex or octal: "16", "0x10" and "020" all give 16. A number too
// big for strtoll comes back as its limit, which lies outside the ranges used here. *out is
// written only on success.
bool ParseCount(const std::string &word, long long lo, long long hi, long long *out) {
    char *end = nullptr;
    long long v = strtoll(word.c_str(), &end, 0);
    // The empty word needs its own test: strtoll gives 0 and end points at the terminator, which
    // would pass for a complete number.
    if (word.empty() || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// The order of the two words sets the meaning: "limit empty timeout" gives 1, and "limit lasterror
// empty" also gives 1, because there "empty" is passed first.
bool ParseOnOff(const std::string &word, const char *on, const char *off, int *out) {
    if (word == on)
        *out = 1;
    else if (word == off)
        *out = 0;
    else
        return false;
    return true;
}

// False means an unknown key, or a missing, wrong or surplus word. Some fields may be set by then,
// as Ignition is for "ignition on x"; SimParseControl throws the whole settings away in that case.
bool ParseLine(const std::string &line, SimControlSettings *s) {
    std::istringstream in(line);
    std::string key, a, b;
    in >> key;
    if (key == "ignition") return in >> a && ParseOnOff(a, "on", "off", &s->Ignition) && !(in >> b);
    if (key == "engine") return in >> a && ParseOnOff(a, "running", "off", &s->Engine) && !(in >> b);
    if (key == "device") {
        if (!(in >> a) || (in >> b)) return false;
        for (const PresenceName &p : kPresenceNames)
            if (a == p.Name) s->Presence = p.Presence;
        return s->Presence >= 0;
    }
    if (key == "vehicle") {
        // Takes the rest of the line, so a path may contain spaces, as in "/cars/my car.json".
        std::getline(in >> std::ws, s->Vehicle);
        return !s->Vehicle.empty();
    }
    long long n;
    if (key == "reload") {
        if (!(in >> a) || !ParseCount(a, 0, UINT32_MAX, &n)) return false;
        s->Reload = static_cast<unsigned>(n);
        return !(in >> b);
    }
    if (key == "fail") {
        std::string id, entry, ioctl, status, count;
        long long vid, vioctl, vstatus, vcount;
        if (!(in >> id >> entry >> ioctl >> status >> count) || (in >> b)) return false;
        int e = SimFindEntryPoint(entry.c_str());
        // Ids start at 1 because MaxFaultId starts at 0 and only a higher id counts as new. Status
        // 0 would be no failure, and the upper bound keeps it within int32_t. Count -1 means
        // always.
        if (e < 0 || !ParseCount(id, 1, UINT32_MAX, &vid) || !ParseCount(ioctl, 0, UINT32_MAX, &vioctl) ||
            !ParseCount(status, 1, 0x7FFFFFFF, &vstatus) || !ParseCount(count, -1, 1000000, &vcount) || vcount == 0)
            return false;
        s->Faults.push_back({static_cast<unsigned>(vid), e, static_cast<uint32_t>(vioctl),
                             static_cast<int32_t>(vstatus), static_cast<int>(vcount)});
        return true;
    }
    if (key == "time-scale") {
        if (!(in >> a) || !ParseCount(a, 1, SIM_MAX_TIME_SCALE, &n)) return false;
        s->TimeScale = static_cast<int>(n);
        return !(in >> b);
    }
    if (key == "induced") {
        if (!(in >> a) || (in >> b)) return false;
        s->Induced.push_back(a);
        return true;
    }
    if (key == "life") {
        std::string id, at, words;
        long long vid;
        // Only digits are let through, since stoull would accept "-5" and wrap it round. The
        // largest number of 19 digits is below the limit of 64 bits, about 1.8e19, so stoull
        // cannot throw.
        if (!(in >> id >> at) || !ParseCount(id, 1, UINT32_MAX, &vid) || at.empty() ||
            at.find_first_not_of("0123456789") != std::string::npos || at.size() > 19)
            return false;
        std::getline(in >> std::ws, words);
        SimLifeWords w;
        std::string why;
        // Checks the wording only; whether the vehicle can do the action is found out when it is
        // done.
        if (!SimParseLifeText(words, &w, &why)) return false;
        s->Actions.push_back({static_cast<unsigned>(vid), std::stoull(at), SimFormatLifeWords(w)});
        return true;
    }
    if (key == "limit") {
        if (!(in >> a >> b)) return false;
        std::string extra;
        if (in >> extra) return false;
        if (a == "kl") return ParseOnOff(b, "on", "off", &s->KAndLLineInit);
        if (a == "empty") return ParseOnOff(b, "timeout", "empty", &s->EmptyReadTimesOut);
        if (a == "lasterror") return ParseOnOff(b, "empty", "text", &s->EmptyLastError);
        if (!ParseCount(b, 0, 255, &n)) return false;
        if (a == "fc1")
            s->FlowControlFiltersJ2534_1 = static_cast<int>(n);
        else if (a == "fc2")
            s->FlowControlFiltersJ2534_2 = static_cast<int>(n);
        else
            return false;
        return true;
    }
    return false;
}

// What the library has seen of the control file.
struct PollState {
    // False until the first poll, even one that finds no file. That poll treats the faults and
    // actions it reads as old.
    bool Polled = false;
    bool Existed = false;
    fs::file_time_type Time{};
    uintmax_t Size = 0;
    // The settings of the last file that parsed; a file with an error leaves them as they are.
    SimControlSettings Applied;
    // Ids must rise along the file and from one version to the next: after 7, a fault with id 5 is
    // passed over. MaxActionId works the same way.
    unsigned MaxFaultId = 0;
    unsigned MaxActionId = 0;
    std::string Note;  // the latest note of the status file
};

std::mutex gPollMutex;  // serialises polls from kavel's main and Ctrl-C threads
PollState gPoll;        // written by SimPollControlFile

SimDeviceLimits MergedLimits(const SimControlSettings &s) {
    // Starts from the defaults, not from the limits in force, so that taking a limit line out of
    // the file restores that default.
    SimDeviceLimits l = kSimDefaultLimits;
    if (s.FlowControlFiltersJ2534_1 >= 0) l.FlowControlFiltersJ2534_1 = s.FlowControlFiltersJ2534_1;
    if (s.FlowControlFiltersJ2534_2 >= 0) l.FlowControlFiltersJ2534_2 = s.FlowControlFiltersJ2534_2;
    if (s.KAndLLineInit >= 0) l.KAndLLineInit = s.KAndLLineInit == 1;
    if (s.EmptyReadTimesOut >= 0) l.EmptyReadTimesOut = s.EmptyReadTimesOut == 1;
    if (s.EmptyLastError >= 0) l.EmptyLastError = s.EmptyLastError == 1;
    if (s.Presence >= 0) l.Presence = s.Presence;
    return l;
}

}  // namespace

std::string SimControlPath() {
    // A variable set to an empty text counts as not set.
    if (const char *p = getenv("KAVEL_SIM_CONTROL"); p && *p) return p;
    if (const char *home = PlatformUserFolder()) return (fs::path(home) / ".kavel-sim" / "control").string();
    return "";
}

std::string SimStatusPath() {
    std::string p = SimControlPath();
    // An empty path stays empty instead of becoming ".status", which lets WriteStatus see that
    // there is nowhere to write.
    return p.empty() ? "" : p + ".status";
}

bool SimParseControl(const std::string &text, SimControlSettings *out, std::string *error) {
    // Filled locally and copied out at the end, so *out is unchanged when a line fails.
    SimControlSettings s;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        // Lines are split at '\n' alone; without this, a file with Windows line ends would give a
        // vehicle path ending in '\r'. The character at first is not '\r', so first stays within
        // the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!ParseLine(line.substr(first), &s)) {
            *error = "line " + std::to_string(number) + " is not understood: " + line;
            return false;
        }
    }
    *out = s;
    return true;
}

std::string SimFormatControl(const SimControlSettings &s) {
    std::ostringstream out;
    out << kHeader;
    if (s.Ignition >= 0) out << "ignition " << (s.Ignition ? "on" : "off") << "\n";
    if (s.Engine >= 0) out << "engine " << (s.Engine ? "running" : "off") << "\n";
    // The reload number is written only along with a vehicle, as it has no effect without one.
    if (!s.Vehicle.empty()) out << "vehicle " << s.Vehicle << "\nreload " << s.Reload << "\n";
    if (s.TimeScale >= 0) out << "time-scale " << s.TimeScale << "\n";
    for (const std::string &name : s.Induced) out << "induced " << name << "\n";
    if (s.FlowControlFiltersJ2534_1 >= 0) out << "limit fc1 " << s.FlowControlFiltersJ2534_1 << "\n";
    if (s.FlowControlFiltersJ2534_2 >= 0) out << "limit fc2 " << s.FlowControlFiltersJ2534_2 << "\n";
    if (s.KAndLLineInit >= 0) out << "limit kl " << (s.KAndLLineInit ? "on" : "off") << "\n";
    if (s.EmptyReadTimesOut >= 0) out << "limit empty " << (s.EmptyReadTimesOut ? "timeout" : "empty") << "\n";
    if (s.EmptyLastError >= 0) out << "limit lasterror " << (s.EmptyLastError ? "empty" : "text") << "\n";
    for (const PresenceName &p : kPresenceNames)
        if (s.Presence == p.Presence) out << "device " << p.Name << "\n";
    // std::hex stays in force until std::dec, which brings the count and the ids that follow back
    // to decimal. ParseCount reads both forms.
    for (const SimControlFault &f : s.Faults)
        out << "fail " << f.Id << " " << kSimEntryNames[f.Entry] << " 0x" << std::hex << f.Ioctl << " 0x" << f.Status
            << std::dec << " " << f.Count << "\n";
    for (const SimControlAction &a : s.Actions) out << "life " << a.Id << " " << a.AtUs << " " << a.Words << "\n";
    return out.str();
}

bool SimReadControlFile(const std::string &path, SimControlSettings *out, std::string *error) {
    std::string text;
    // A file that cannot be read clears *out. When the control file is deleted, the next poll
    // therefore sees everything unset and puts the limits back to their defaults.
    if (!SimReadTextFile(path, &text)) {
        *out = SimControlSettings{};
        return true;
    }
    if (!SimParseControl(text, out, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

bool SimWriteControlFile(const std::string &path, const SimControlSettings &s, std::string *error) {
    return SimWriteTextFile(path, SimFormatControl(s), error);
}

namespace {

// The status file's line of the latest vehicle request the library took up
// (loaded or not, a note says which), so that kavel-sim can tell a request
// that is still waiting.
constexpr const char *kAppliedPrefix = "applied:  vehicle ";
constexpr const char *kAppliedReload = ", reload ";

// Both the writer and SimStatusShowsApplied build the line here, so they cannot differ. The
// newline is part of the match: "reload 1" is not found in "reload 12".
std::string AppliedLine(const SimControlSettings &s) {
    return s.Vehicle.empty() ? "" : kAppliedPrefix + s.Vehicle + kAppliedReload + std::to_string(s.Reload) + "\n";
}

// Writes the status file with `note`, which later rewrites keep; gPollMutex is held.
void WriteStatus(const std::string &note) {
    // Stored even when there is no path to write to. SimRefreshStatus passes gPoll.Note itself,
    // and assigning a string to itself leaves it as it was.
    gPoll.Note = note;
    std::string path = SimStatusPath();
    if (path.empty()) return;
    char text[4096];
    SimDescribe(text, sizeof text);
    std::string error;
    // A failed write is not reported: the status file only informs, and the settings are applied
    // already.
    SimWriteTextFile(path, std::string(text) + AppliedLine(gPoll.Applied) + (note.empty() ? "" : note + "\n"),
                     &error);
}

// Does `words` as the operator's action; a refusal becomes a line of the note.
void DoAction(const std::string &words, uint64_t atUs, std::string *note) {
    char why[256];
    if (SimLifeActionAt(words.c_str(), atUs, why, sizeof why)) return;
    *note += std::string(note->empty() ? "" : "\n") + "life:     \"" + words + "\" not done: " + why;
}

// The state the actions left, for a library that starts or a vehicle loaded
// anew, or when the settings changed without actions (by hand): faults
// induced and repaired, the time scale. What is so already stays so.
void ApplyLifeState(const SimControlSettings &s, const SimControlSettings &was, bool all) {
    // Refusals are dropped here, unlike in DoAction: these calls repeat a state that the actions
    // may have brought about already.
    char ignored[256];
    if (s.TimeScale >= 0 && (all || s.TimeScale != was.TimeScale))
        SimLifeAction(("time-scale " + std::to_string(s.TimeScale)).c_str(), ignored, sizeof ignored);
    for (const std::string &name : s.Induced)
        SimLifeAction(("fault induce " + name).c_str(), ignored, sizeof ignored);
    // A vehicle just loaded carries no faults from before, and at the first poll was is empty, so
    // there is nothing to repair. Otherwise, going from {a, b} to {b, c} induces b and c and
    // repairs a.
    if (all) return;
    for (const std::string &name : was.Induced)
        if (std::find(s.Induced.begin(), s.Induced.end(), name) == s.Induced.end())
            SimLifeAction(("fault repair " + name).c_str(), ignored, sizeof ignored);
}

}  // namespace

bool SimStatusShowsApplied(const std::string &status, const SimControlSettings &s) {
    const std::string line = AppliedLine(s);
    return line.empty() || status.find(line) != std::string::npos;
}

bool SimPollControlFile() {
    std::lock_guard<std::mutex> lock(gPollMutex);
    std::string path = SimControlPath();
    if (path.empty()) return false;
    std::error_code ec;
    bool exists = fs::exists(path, ec);
    fs::file_time_type time = exists ? fs::last_write_time(path, ec) : fs::file_time_type{};
    uintmax_t size = exists ? fs::file_size(path, ec) : 0;
    if (gPoll.Polled && exists == gPoll.Existed && time == gPoll.Time && size == gPoll.Size) return false;
    bool first = !gPoll.Polled;
    // Remembered before the file is read. A file with an error is thus reported once and not at
    // every call, and one replaced during the reading differs again at the next poll.
    gPoll.Polled = true;
    gPoll.Existed = exists;
    gPoll.Time = time;
    gPoll.Size = size;

    SimControlSettings s;
    std::string error;
    // Nothing is applied from a file with an error, not even its good lines; the simulator goes on
    // with the settings it had.
    if (!SimReadControlFile(path, &s, &error)) {
        WriteStatus("control:  " + error);
        return false;
    }
    // A reference into gPoll, so gPoll.Applied must not be assigned until the last comparison with
    // was is done.
    const SimControlSettings &was = gPoll.Applied;
    std::string note;
    bool loaded = false;
    // Comes before the actions and state lines, which are meant for the new vehicle. Raising N in
    // the reload line reads the same path again.
    if (!s.Vehicle.empty() && (first || s.Vehicle != was.Vehicle || s.Reload != was.Reload)) {
        char why[512];
        loaded = SimLoadVehicleFile(s.Vehicle.c_str(), why, sizeof why);
        if (!loaded) note = std::string("control:  vehicle not loaded: ") + why;
        // After a failed load the old vehicle stays, but opening is refused with the reason until
        // a later load succeeds.
        SimRefuseOpen(loaded ? nullptr : why);
    }
    // The operator's actions since the last poll, each at its time; those
    // already in the file when the library starts belong to an earlier run.
    for (const SimControlAction &a : s.Actions) {
        if (a.Id <= gPoll.MaxActionId) continue;
        if (!first) DoAction(a.Words, a.AtUs, &note);
        // Moves on for actions passed over at the first poll and for refused ones too, so neither
        // is tried at a later poll.
        gPoll.MaxActionId = a.Id;
    }
    // Set after the actions, whose outcome the state lines record. A vehicle just loaded needs
    // them even when they are unchanged; otherwise an edit elsewhere in the file leaves key and
    // engine alone.
    if (s.Ignition >= 0 && (first || loaded || s.Ignition != was.Ignition)) SimSetIgnition(s.Ignition == 1);
    if (s.Engine >= 0 && (first || loaded || s.Engine != was.Engine)) SimSetEngineRunning(s.Engine == 1);
    ApplyLifeState(s, was, first || loaded);
    // Faults already in the file when the library starts belong to an earlier run.
    for (const SimControlFault &f : s.Faults) {
        if (f.Id <= gPoll.MaxFaultId) continue;
        if (!first) SimInjectError(static_cast<SimEntryPoint>(f.Entry), f.Ioctl, f.Status, f.Count);
        gPoll.MaxFaultId = f.Id;
    }
    // Sent whole at each change of the file, replacing limits set by other callers of
    // SimSetDeviceLimits.
    SimSetDeviceLimits(MergedLimits(s));
    gPoll.Applied = s;
    // Must follow the assignment of Applied, from which WriteStatus takes the vehicle request it
    // reports.
    WriteStatus(note);
    return true;
}

void SimWriteStatus(const std::string &note) {
    std::lock_guard<std::mutex> lock(gPollMutex);
    WriteStatus(note);
}

void SimRefreshStatus() {
    std::lock_guard<std::mutex> lock(gPollMutex);
    WriteStatus(gPoll.Note);
}

void SimForgetControlFile() {
    std::lock_guard<std::mutex> lock(gPollMutex);
    // The next poll counts as the first again: it applies the state lines and passes over the
    // faults and actions in the file. The vehicle and device stay as they are.
    gPoll = PollState{};
}
