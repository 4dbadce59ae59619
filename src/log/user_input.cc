// user_input.cc - the operator's answers and the run state every part reads
#include "log/user_input.h"

#include <cstddef>

#include "log/log.h"

// Holds the operator's answers and run flags as globals, and turns stored answer codes into text.
// The answers start zeroed, so the engine, powertrain, vehicle and compliance types read as
// unknown until they are filled in. The name functions share one bounds-checked table lookup, and
// the logging function joins question texts with the current answers, so it has to run after the
// questions.
UserInput gUserInput = {};
int gTesterPresentEnabled = 1;
int gEngineRunning = 0;

// The trailing blanks matter: the log formats put the answer directly after the text with no
// separator of their own.
const char *const QUESTION_MODEL_YEAR = "Model Year of this vehicle? ";
const char *const QUESTION_ENGINE_YEAR = "Engine Certification Year of this vehicle?  ";
const char *const QUESTION_OBD_ECUS =
    "How many OBD-II ECUs, which communicate with an off-board device, are on this vehicle?  ";
const char *const QUESTION_REPROG_ECUS = "How many reprogrammable OBD-II ECUs are on this vehicle?  ";
const char *const QUESTION_ENGINE = "What type of engine is in this vehicle?  ";
const char *const QUESTION_POWERTRAIN = "What type of powertrain is in this vehicle?  ";
const char *const QUESTION_COMPLIANCE = "What type of compliance test is to be performed?  ";
const char *const QUESTION_VEHICLE = "What type of vehicle is being tested?  ";
const char *const QUESTION_ISO15765 = "What type of ISO15765 is to be used?  ";

namespace {

// Display name tables, indexed by the stored value.
const char *const kComplianceNames[] = {
    "UNKNOWN",                     // 0
    "US OBD II",                   // US_OBDII
    "European OBD with IUMPR",     // EOBD_WITH_IUMPR
    "European OBD without IUMPR",  // EOBD_NO_IUMPR
    "HD OBD",                      // HD_OBD
    "HD EOBD",                     // HD_EOBD
    "India OBD without IUMPR",     // IOBD_NO_IUMPR
    "HD IOBD without IUMPR",       // HD_IOBD_NO_IUMPR
    "Brazil OBD with IUMPR",       // OBDBR_WITH_IUMPR
    "Brazil OBD without IUMPR",    // OBDBR_NO_IUMPR
    "China OBD with IUMPR",        // CNOBD
};
// Position is the stored code, so the order must follow the enum: PowertrainType HEV is 3 and
// picks the fourth entry.
const char *const kEngineNames[] = {"UNKNOWN", "GASOLINE", "DIESEL"};
const char *const kPowertrainNames[] = {"UNKNOWN", "CONVENTIONAL", "STOP/START", "HEV", "PHEV"};
const char *const kVehicleNames[] = {"UNKNOWN", "LIGHT DUTY VEHICLE", "MEDIUM DUTY TRUCK",
                                     "MEDIUM DUTY TRUCK ENGINE DYNO CERTIFIED", "HEAVY DUTY TRUCK"};
// Unlike the other tables, entry 0 is a real setting, not "UNKNOWN".
const char *const kIso15765Names[] = {"ISO15765 @ 500k only", "ISO15765 @ 500k and 250k",
                                      "ISO15765 @ 500k only, BUS_OFF work-around",
                                      "ISO15765 @ 250k only, BUS_OFF work-around"};

template <size_t N>
const char *Name(const char *const (&table)[N], int index, const char *outside) {
    // The sign test comes first because a negative index cast to size_t would become huge. N comes
    // from the table itself: kEngineNames has 3 entries, so index 2 gives "DIESEL" and 3 gives the
    // fallback.
    return index >= 0 && static_cast<size_t>(index) < N ? table[index] : outside;
}

}  // namespace

const char *ComplianceName(int c) { return Name(kComplianceNames, c, "UNKNOWN"); }
const char *EngineName(int e) { return Name(kEngineNames, e, "UNKNOWN"); }
const char *PowertrainName(int p) { return Name(kPowertrainNames, p, "UNKNOWN"); }
const char *VehicleTypeName(int v) { return Name(kVehicleNames, v, "UNKNOWN"); }
// Takes the Q14 answer, not Iso15765Type, whose codes start at 1: passing type 1 (500 kbit/s only)
// would name "500k and 250k".
const char *Iso15765Name(int q14) { return Name(kIso15765Names, q14, kIso15765Names[0]); }

void LogEcuAndVehicleAnswers() {
    const UserInput &u = gUserInput;
    // The uint8_t count is promoted to int when passed, which is what %d expects.
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s%d\n", QUESTION_OBD_ECUS, u.ObdEcuCount);
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s%d\n", QUESTION_REPROG_ECUS, u.ReprogEcuCount);
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s%s\n", QUESTION_ENGINE, EngineName(u.EngineType));
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s%s\n", QUESTION_POWERTRAIN,
        PowertrainName(u.PowertrainType));
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s%s\n", QUESTION_VEHICLE, VehicleTypeName(u.VehicleType));
}
