// devices.cc - find the installed pass-thru devices, let the operator pick one, load its library
#include "passthru/devices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "log/log.h"
#include "log/printable.h"
#include "passthru/binding.h"
#include "passthru/status.h"

// Turns the platform's list of installed pass-thru devices into a table, picks one row and loads
// that row's library. SelectPassThruDevice runs the enumeration, asks the operator only when there
// are two or more rows, then hands the chosen row to the library loader. The table, its row count
// and the selected index are globals that LogDeviceIdentity reads later, so it prints nothing
// until a selection was made. Device texts are stored raw and escaped only when shown.
PassThruDevice gDeviceTable[MAX_PASSTHRU_DEVICES];
int gDeviceCount = 0;
int gSelectedDevice = -1;

namespace {

PlatformDevice gFound[MAX_PASSTHRU_DEVICES];  // the usable devices the platform reported

// Text from a device file or the registry, shown with control bytes escaped,
// so that a device's name can neither act on the terminal nor forge a line.
using Shown = Showable<DEVICE_TEXT_SIZE>;

// The unusable entries, named in their place among the usable ones once the
// search is reported.
struct Skipped {
    int UsableBefore;
    char Source[DEVICE_TEXT_SIZE];
    char Problem[DEVICE_TEXT_SIZE];
};
std::vector<Skipped> gSkipped;

// Handed to PlatformListDevices as its callback for unusable entries. The texts are copied into
// fixed buffers, cut if too long, so a note does not depend on `d` after the call returns.
void NoteSkipped(const PlatformDevice &d, int usableBefore) {
    Skipped s{usableBefore, {}, {}};
    snprintf(s.Source, sizeof s.Source, "%s", d.Source);
    snprintf(s.Problem, sizeof s.Problem, "%s", d.Problem);
    gSkipped.push_back(s);
}

// Names the unusable entries found before usable entry `usable`, from `*next` on.
void WarnSkipped(int usable, size_t *next) {
    // `*next` carries the position across calls, so each note is logged once. A bad entry found
    // after one usable device has UsableBefore 1: it is held back at entry 0 and named just before
    // entry 1. This relies on notes arriving in ascending order, since the loop stops at the first
    // later one.
    for (; *next < gSkipped.size() && gSkipped[*next].UsableBefore <= usable; (*next)++)
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Device file %s skipped: %s\n",
            Shown(gSkipped[*next].Source).c_str(), Shown(gSkipped[*next].Problem).c_str());
}
constexpr size_t SEARCHED_SIZE = 512;
char gSearched[SEARCHED_SIZE];  // where the platform looked

}  // namespace

int EnumeratePassThruDevices() {
    gDeviceCount = 0;
    int found = 0, leftOut = 0;
    gSkipped.clear();
    DeviceListResult r =
        PlatformListDevices(gFound, MAX_PASSTHRU_DEVICES, &found, &leftOut, NoteSkipped, gSearched,
                             sizeof gSearched);
    if (r == DEVICES_NO_SOFTWARE_KEY) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Cannot open HKEY_LOCAL_MACHINE->Software key\n");
        return FAIL;
    }
    if (r == DEVICES_NO_PASSTHRU_KEY) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "Cannot open HKEY_LOCAL_MACHINE->Software->PassThruSupport key\n");
        return FAIL;
    }
    if (gSearched[0])
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Searching for pass-thru devices in %s\n",
            Shown(gSearched).c_str());

    size_t skipped = 0;
    for (int i = 0; i < found; i++) {
        WarnSkipped(i, &skipped);
        const PlatformDevice &d = gFound[i];
        PassThruDevice &e = gDeviceTable[gDeviceCount++];
        // Clears what an earlier enumeration left in this row; a device without a name or library
        // then keeps empty strings.
        e = PassThruDevice{};
        snprintf(e.Source, sizeof e.Source, "%s", d.Source);
        if (d.HasName) {
            snprintf(e.Name, sizeof e.Name, "%s", d.Name);
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Device = %s\n", Shown(e.Name).c_str());
        }
        char protocols[128] = "";
        for (int p = 0; p < DEVICE_PROTOCOL_COUNT; p++) {
            // A protocol given as 0 is left out just like one not given. Each name brings its own
            // comma, so a list ends in one, as in "CAN,ISO15765,".
            if (d.HasProtocol[p] && d.Protocol[p] != 0) {
                strcat(protocols, kDeviceProtocolNames[p]);
                strcat(protocols, ",");
            }
        }
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ProtocolsSupported = %s\n", protocols);
        if (d.HasLibrary) snprintf(e.Library, sizeof e.Library, "%s", d.Library);
        e.LongSize = d.LongSize;
    }
    // Names the bad entries after the last listed device. The bound includes `leftOut` because
    // they can also follow usable devices that did not fit: with 50 found and 15 left out, counts
    // up to 65 are covered.
    WarnSkipped(found + leftOut, &skipped);
    gSkipped.clear();
    if (leftOut > 0)
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "%d more pass-thru devices are installed; only the first %d are offered\n", leftOut, MAX_PASSTHRU_DEVICES);
    return PASS;
}

int SelectPassThruDevice() {
    if (EnumeratePassThruDevices() != PASS) return FAIL;
    // An empty list is not an error to EnumeratePassThruDevices, which returns PASS, so it has to
    // be caught here.
    if (gDeviceCount == 0) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "No interfaces found in registry\n");
        char hint[PrintableSize(SEARCHED_SIZE) + 256];
        // The folder text is escaped before it goes into the hint, because the hint itself is
        // logged as it stands.
        PlatformNoDeviceHint(Showable<SEARCHED_SIZE>(gSearched).c_str(), hint, sizeof hint);
        if (hint[0]) Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s\n", hint);
        return FAIL;
    }
    LogBuildBanner(SCREEN_ON, LOGFILE_OFF);

    // With a single device the question is skipped and row 0 is taken.
    int chosen = 1;
    if (gDeviceCount >= 2) {
        Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_NO_WAIT, "(Q01) Select tool from following list:\n\n");
        for (int i = 0; i < gDeviceCount; i++)
            Log(LOG_PLAIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "    %d %s (%s)\n", i + 1,
                Shown(gDeviceTable[i].Name).c_str(), Shown(gDeviceTable[i].Library).c_str());
        do {
            Log(LOG_PLAIN, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "\nEnter device number (1-%d): ", gDeviceCount);
            char answer[4];  // at most three characters
            if (ReadOperatorLine(answer, sizeof answer) < 0) answer[0] = '\0';
            // Without this exit a closed input would answer empty forever and the loop would never
            // end. Text that still came in is tried first.
            if (gInputClosed && answer[0] == '\0') return FAIL;
            chosen = atoi(answer);  // anything that is not a number counts as 0
        } while (chosen < 1 || chosen > gDeviceCount);
        Log(LOG_PLAIN, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "\n");
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Device %d selected\n", chosen);
    }
    gSelectedDevice = chosen - 1;
    const PassThruDevice &d = gDeviceTable[gSelectedDevice];
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Loading %s library\n\n", Shown(d.Library).c_str());
    return LoadPassThruLibrary(d.Library, d.LongSize, d.Source);
}

void LogDeviceIdentity(int toScreen, int toLog) {
    if (gSelectedDevice < 0 || gSelectedDevice >= gDeviceCount) return;
    const PassThruDevice &d = gDeviceTable[gSelectedDevice];
    Log(LOG_INFORMATION, toScreen, toLog, PROMPT_NONE, "**** Pass-thru device: %s ****\n",
        d.Name[0] ? Shown(d.Name).c_str() : "(no name)");
    // A library built with the native longs of a 64-bit Linux is the first
    // thing to know about when its answers look garbled.
    Log(LOG_INFORMATION, toScreen, toLog, PROMPT_NONE, "**** Library: %s  LONG_SIZE %d%s ****\n",
        Shown(d.Library).c_str(), d.LongSize, d.LongSize == 8 ? " (64-bit)" : "");
    char firmware[80] = "", dll[80] = "", api[80] = "";
    // An unbound entry point is treated like a library that refuses the call, so both end in the
    // "not available" line below.
    const int32_t status = gPassThruApi.PassThruReadVersion
                               ? gPassThruApi.PassThruReadVersion(gDeviceID, firmware, dll, api)
                               : ERR_NOT_SUPPORTED;
    if (status != STATUS_NOERROR) {
        const char *name = J2534StatusName(status);
        Log(LOG_INFORMATION, toScreen, toLog, PROMPT_NONE,
            "**** Versions: not available (PassThruReadVersion returned %ld%s%s) ****\n", static_cast<long>(status),
            name ? " = " : "", name ? name : "");
        return;
    }
    // The library fills these buffers, so the last byte of each is forced to NUL to keep printing
    // within its 80 bytes.
    firmware[sizeof firmware - 1] = dll[sizeof dll - 1] = api[sizeof api - 1] = '\0';
    Log(LOG_INFORMATION, toScreen, toLog, PROMPT_NONE, "**** Versions: Firmware %s, DLL %s, API %s ****\n",
        Showable<sizeof firmware>(firmware).c_str(), Showable<sizeof dll>(dll).c_str(),
        Showable<sizeof api>(api).c_str());
}
