// life_words.h - the operator's words for the vehicle's life: "key off", "drive carb", "fault induce ect-open"
//
// One action of the life in the words the operator types after kavel-sim
// and the control file carries: key on|off (also ignition on|off), engine
// start|stop, drive [PROFILE], idle SECONDS, fault induce|repair NAME,
// time-scale N, pass SECONDS.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/vehicle.h"

enum SimLifeVerb : uint8_t {
    SIM_LIFE_KEY = 0,         // On: key on
    SIM_LIFE_ENGINE = 1,      // On: engine start
    SIM_LIFE_DRIVE = 2,       // Name: the drive ("" = the vehicle's first)
    SIM_LIFE_IDLE = 3,        // Number: seconds
    SIM_LIFE_INDUCE = 4,      // Name: the fault
    SIM_LIFE_REPAIR = 5,      // Name: the fault
    SIM_LIFE_TIME_SCALE = 6,  // Number: the scale
    SIM_LIFE_PASS = 7,        // Number: seconds of the vehicle's time
};

struct SimLifeWords {
    SimLifeVerb Verb;
    bool On;
    std::string Name;
    uint32_t Number;
};

// "key on|off, engine start|stop, drive [PROFILE], ...": every action, for messages.
extern const char *const kSimLifeActions;

// Whether `word` can name a fault or a drive: up to 40 letters, digits, '-' and '_'.
bool SimIsLifeName(const std::string &word);

// True when `word` starts an action of the life.
bool SimIsLifeWord(const std::string &word);

// Reads one action from its words; false with what is wrong in *error and,
// when `badWord` is given, the index of the first word not understood in it
// (words.size() when one is missing).
bool SimParseLifeWords(const std::vector<std::string> &words, SimLifeWords *out, std::string *error,
                       size_t *badWord = nullptr);
// The same from one text of words separated by blanks.
bool SimParseLifeText(const std::string &text, SimLifeWords *out, std::string *error);
// The action's words as SimParseLifeText reads them ("fault induce ect-open").
std::string SimFormatLifeWords(const SimLifeWords &w);

// Whether vehicle `v` has the fault or the drive the action names.
bool SimCheckLifeWords(const SimLifeWords &w, const SimVehicle &v, std::string *error);

// Does the action on gSimVehicle now (gSimMutex held, the life followed up
// to now); false with the reason, and nothing changed, when it cannot.
bool SimDoLifeWords(const SimLifeWords &w, std::string *error);
