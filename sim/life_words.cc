// life_words.cc - read, write, check and do the operator's actions on the vehicle's life
#include "sim/life_words.h"

#include <algorithm>
#include <sstream>

#include "sim/life.h"

// Turns an operator's words into one SimLifeWords value and back, and carries that value out.
// Parsing looks up the first word in a verb table, then checks the words that follow; the text
// form splits on whitespace and hands over to the word form. Formatting writes a parsed value back
// as text the parser accepts. Checking asks a given vehicle about the named drive or fault, which
// parsing does not do, and doing the action passes it to the life functions.
const char *const kSimLifeActions =
    "key on|off, engine start|stop, drive [PROFILE], idle SECONDS, fault induce|repair NAME, time-scale N, "
    "pass SECONDS";

namespace {

// The actions' first words. Columns: word, verb, the second word that turns
// it on, the one that turns it off (null: the verb takes other words).
struct VerbWord {
    const char *Word;
    SimLifeVerb Verb;
    const char *OnWord;
    const char *OffWord;
};
// Key and engine rows need both switch words, because the parser builds strings from them. The
// verb in the fault row is provisional: the second word decides between induce and repair.
constexpr VerbWord kVerbs[] = {
    {"key", SIM_LIFE_KEY, "on", "off"},
    {"ignition", SIM_LIFE_KEY, "on", "off"},
    {"engine", SIM_LIFE_ENGINE, "start", "stop"},
    {"drive", SIM_LIFE_DRIVE, nullptr, nullptr},
    {"idle", SIM_LIFE_IDLE, nullptr, nullptr},
    {"fault", SIM_LIFE_INDUCE, nullptr, nullptr},
    {"time-scale", SIM_LIFE_TIME_SCALE, nullptr, nullptr},
    {"pass", SIM_LIFE_PASS, nullptr, nullptr},
};

const VerbWord *FindVerb(const std::string &word) {
    for (const VerbWord &v : kVerbs)
        if (word == v.Word) return &v;
    return nullptr;
}

bool Number(const std::string &word, uint32_t lo, uint32_t hi, uint32_t *out) {
    // Nine digits at most keep the value within 999999999, so stoul cannot overflow and the cast
    // loses nothing. The digit test also rejects signs and blanks, which stoul would accept.
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long n = std::stoul(word);
    if (n < lo || n > hi) return false;
    *out = static_cast<uint32_t>(n);
    return true;
}

}  // namespace

// Blanks are excluded, so a name stays one word when formatted text is split again.
bool SimIsLifeName(const std::string &word) {
    return !word.empty() && word.size() <= 40 &&
           word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") ==
               std::string::npos;
}

bool SimIsLifeWord(const std::string &word) { return FindVerb(word) != nullptr; }

// The result is built in a local and copied at the end, so a failed parse leaves *out as it was. A
// successful one leaves *error and *badWord untouched.
bool SimParseLifeWords(const std::vector<std::string> &words, SimLifeWords *out, std::string *error, size_t *badWord) {
    size_t bad = 0;
    auto fail = [&](size_t at, const std::string &what) {
        bad = std::min(at, words.size());
        *error = what;
        if (badWord) *badWord = bad;
        return false;
    };
    const VerbWord *verb = words.empty() ? nullptr : FindVerb(words[0]);
    if (verb == nullptr)
        return fail(0, (words.empty() ? std::string("no action") : "\"" + words[0] + "\" is not an action") +
                           " of the vehicle's life (" + kSimLifeActions + ")");
    SimLifeWords w{verb->Verb, false, "", 0};
    // Counts the words the action has consumed, for the check on leftovers after the switch.
    size_t used = 1;
    const std::string second = words.size() > 1 ? words[1] : "";
    switch (verb->Verb) {
        case SIM_LIFE_KEY:
        case SIM_LIFE_ENGINE:
            if (second != verb->OnWord && second != verb->OffWord)
                return fail(1, std::string(verb->Word) + " takes " + verb->OnWord + " or " + verb->OffWord);
            w.On = second == verb->OnWord;
            used = 2;
            break;
        case SIM_LIFE_DRIVE:
            // Tests the word count, not the text, so an explicitly empty profile is refused while
            // a missing one leaves Name empty.
            if (words.size() > 1) {
                if (!SimIsLifeName(second)) return fail(1, "\"" + second + "\" is not the name of a drive");
                w.Name = second;
                used = 2;
            }
            break;
        case SIM_LIFE_IDLE:
        case SIM_LIFE_PASS:
            // A missing argument arrives here as an empty string and fails as a bad number does.
            if (!Number(second, 1, SIM_MAX_IDLE_S, &w.Number))
                return fail(1, std::string(verb->Word) + " takes seconds from 1 to " + std::to_string(SIM_MAX_IDLE_S));
            used = 2;
            break;
        case SIM_LIFE_INDUCE:
        case SIM_LIFE_REPAIR:
            if (second != "induce" && second != "repair")
                return fail(1, "fault takes induce or repair and the fault's name");
            // The size test must come first, since it guards the read of words[2].
            if (words.size() < 3 || !SimIsLifeName(words[2]))
                return fail(2, "fault takes induce or repair and the fault's name");
            w.Verb = second == "induce" ? SIM_LIFE_INDUCE : SIM_LIFE_REPAIR;
            w.Name = words[2];
            used = 3;
            break;
        case SIM_LIFE_TIME_SCALE:
            if (!Number(second, 1, SIM_MAX_TIME_SCALE, &w.Number))
                return fail(1, "time-scale takes a whole number from 1 to " + std::to_string(SIM_MAX_TIME_SCALE));
            used = 2;
            break;
    }
    // For "key on now", used is 2 and the size is 3, so index 2, "now", is reported.
    if (words.size() > used) return fail(used, "\"" + words[used] + "\" is one word too many for " + verb->Word);
    *out = w;
    return true;
}

bool SimParseLifeText(const std::string &text, SimLifeWords *out, std::string *error) {
    std::istringstream in(text);
    std::vector<std::string> words;
    // Extraction skips runs of whitespace, so blank text gives no words and fails as "no action".
    for (std::string w; in >> w;) words.push_back(w);
    return SimParseLifeWords(words, out, error);
}

// Spelling is normalised: "ignition off" comes back as "key off", and "idle 007" as "idle 7".
std::string SimFormatLifeWords(const SimLifeWords &w) {
    switch (w.Verb) {
        case SIM_LIFE_KEY:
            return w.On ? "key on" : "key off";
        case SIM_LIFE_ENGINE:
            return w.On ? "engine start" : "engine stop";
        case SIM_LIFE_DRIVE:
            return w.Name.empty() ? "drive" : "drive " + w.Name;
        case SIM_LIFE_IDLE:
            return "idle " + std::to_string(w.Number);
        case SIM_LIFE_INDUCE:
            return "fault induce " + w.Name;
        case SIM_LIFE_REPAIR:
            return "fault repair " + w.Name;
        case SIM_LIFE_TIME_SCALE:
            return "time-scale " + std::to_string(w.Number);
        case SIM_LIFE_PASS:
            return "pass " + std::to_string(w.Number);
    }
    return "";
}

bool SimCheckLifeWords(const SimLifeWords &w, const SimVehicle &v, std::string *error) {
    if (w.Verb == SIM_LIFE_DRIVE) return SimDriveNamed(v, w.Name, error) != nullptr;
    // The lookup gives an index, so 0 is a fault that was found and only a negative result fails.
    if (w.Verb == SIM_LIFE_INDUCE || w.Verb == SIM_LIFE_REPAIR) return SimFaultNamed(v, w.Name, error) >= 0;
    return true;
}

// Key and engine actions report success unconditionally; the others pass on the life function's
// own result and error.
bool SimDoLifeWords(const SimLifeWords &w, std::string *error) {
    switch (w.Verb) {
        case SIM_LIFE_KEY:
            SimLifeKey(w.On);
            return true;
        case SIM_LIFE_ENGINE:
            SimLifeEngine(w.On);
            return true;
        case SIM_LIFE_DRIVE:
            return SimLifeDrive(w.Name, error);
        case SIM_LIFE_IDLE:
            return SimLifeIdle(w.Number, error);
        case SIM_LIFE_INDUCE:
            return SimLifeInduce(w.Name, error);
        case SIM_LIFE_REPAIR:
            return SimLifeRepair(w.Name, error);
        case SIM_LIFE_TIME_SCALE:
            return SimLifeSetTimeScale(w.Number, error);
        case SIM_LIFE_PASS:
            return SimLifePass(w.Number, error);
    }
    return false;
}
