// control_file.h - the control file through which `kavel-sim` steers a running simulator library
//
// A small text file in a well-known place (KAVEL_SIM_CONTROL, default
// .kavel-sim/control in the user's folder: $HOME, on Windows %USERPROFILE%)
// that works the same on every system: the command
// rewrites it whole (a new file renamed over the old one), and the shared
// library looks at its modification time and size at every entry-point call
// and applies what changed. One setting a line:
//   ignition on|off
//   engine running|off
//   vehicle PATH          the vehicle file to present
//   reload N              the vehicle file is read again whenever N changes
//   fail ID ENTRY IOCTL STATUS COUNT
//                         one-shot fault: ENTRY fails with STATUS for COUNT
//                         calls (-1: always); applied once, when ID is new
//                         to the running library; IOCTL 0 = every ioctl
//   limit fc1 N | limit fc2 N | limit kl on|off | limit empty timeout|empty
//   limit lasterror text|empty
//                         flow-control filters in J2534-1 / J2534-2 mode,
//                         ISO 9141 initialisation on K and L line, what a
//                         timed read that ends with nothing returns
//                         (ERR_TIMEOUT or ERR_BUFFER_EMPTY), and whether
//                         PassThruGetLastError describes the error
//   device ready|unplugged|in-use
//                         the interface plugged in and free, not plugged in,
//                         or held by another program (as SimPresence)
//   time-scale N          the vehicle's clocks run N times as fast
//   induced NAME          a fault of the vehicle file the operator induced
//                         (one line each)
//   life ID AT WORDS      one action of the operator on the vehicle's life
//                         (sim/life_words.h: key off, drive carb, fault
//                         repair ect-open ...) at device time AT (the
//                         machine's monotonic microseconds, PlatformNowUs);
//                         applied once, at its time, when ID is new to the
//                         running library
// The state lines (ignition, engine, time-scale, induced) are what the
// actions left; a library that starts takes them up, while the actions
// already in the file belong to an earlier run and are not done again.
// Lines starting with '#' are comments. The library writes what it presents
// to the status file beside it (the control path with ".status" added),
// with the line "applied:  vehicle PATH, reload N" of the latest vehicle
// request it took up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SimControlFault {
    unsigned Id;
    int Entry;  // SimEntryPoint
    uint32_t Ioctl;
    int32_t Status;
    int Count;
};

struct SimControlAction {
    unsigned Id;
    uint64_t AtUs;
    std::string Words;
};

struct SimControlSettings {
    int Ignition = -1;    // -1 not set, 0 off, 1 on
    int Engine = -1;      // -1 not set, 0 off, 1 running
    std::string Vehicle;  // "" = not set
    unsigned Reload = 0;
    std::vector<SimControlFault> Faults;
    int FlowControlFiltersJ2534_1 = -1;
    int FlowControlFiltersJ2534_2 = -1;
    int KAndLLineInit = -1;
    int EmptyReadTimesOut = -1;  // -1 not set, 0 ERR_BUFFER_EMPTY, 1 ERR_TIMEOUT
    int EmptyLastError = -1;  // -1 not set, 0 the error described, 1 an empty text
    int Presence = -1;        // -1 not set, else a SimPresence
    int TimeScale = -1;       // -1 not set
    std::vector<std::string> Induced;
    std::vector<SimControlAction> Actions;
};

// The most actions a control file keeps: only the latest matter to a running library.
constexpr size_t SIM_CONTROL_MAX_ACTIONS = 50;

// The control file's path ("" when neither KAVEL_SIM_CONTROL nor the user's folder is set)
// and the status file's.
std::string SimControlPath();
std::string SimStatusPath();

// Text to settings and back. Parsing fails on the first line it does not
// understand, naming it.
bool SimParseControl(const std::string &text, SimControlSettings *out, std::string *error);
std::string SimFormatControl(const SimControlSettings &s);

// A missing file reads as no settings. Writing creates the folder.
bool SimReadControlFile(const std::string &path, SimControlSettings *out, std::string *error);
bool SimWriteControlFile(const std::string &path, const SimControlSettings &s, std::string *error);

// The library's side: applies what changed in the control file since the
// last call (at the first call everything but earlier faults). Cheap when
// nothing changed: one stat(). Returns true when something was applied.
bool SimPollControlFile();

// Writes the status file: what the simulator presents now, the latest
// vehicle request of the control file it took up, and `note` (kept for the
// rewrites that follow).
void SimWriteStatus(const std::string &note);
// Rewrites it with the latest note: the vehicle's life goes on between polls.
void SimRefreshStatus();

// Whether the status file's text shows that the library has taken up the
// vehicle request of the settings `s` (true when `s` requests none).
bool SimStatusShowsApplied(const std::string &status, const SimControlSettings &s);

// Forgets what the library has seen (tests start each case afresh).
void SimForgetControlFile();
