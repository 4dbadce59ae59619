// section5_cases.cc - the operator's script of a static run, the sample vehicles of section 5 and the faulty car
#include "tests/sequences/section5_cases.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "log/log.h"

namespace {

// Many questions end in the same tail, so a step that uses one of these also needs a marker naming
// the particular question. The two trailing spaces are part of the text to match.
constexpr const char *ENTER = "(Press Enter to continue):  ";
constexpr const char *YES_NO = "(Enter Yes or No):  ";
constexpr const char *CONTINUE = "(Enter Yes, No, All yes, or Comment):  ";

// The titles of Tests 5.1 to 5.21.
const char *const kTitles[] = {
    "(MIL bulb check, Engine Off, No DTC set)",
    "(Determine Protocol, Ignition On, Engine Off)",
    "(Clear DTCs (Service $04), Engine Off)",
    "(Verify MIL status bit, Verify no Permanent DTCs, Engine Off)",
    "(Verify Monitor Test Results (Service $06), Engine Off)",
    "(Verify Diagnostic Data (Service $01), Engine Off)",
    "(Verify Control of System, Test or Component (Service $08), Engine Off)",
    "(Determine Protocol, Engine Running)",
    "(Clear DTCs (Service $04), Engine Running)",
    "(Verify Diagnostic Data (Service $01), Engine Running)",
    "(Verify Freeze Frame Data (Service $02), Engine Running)",
    "(Verify Stored DTCs (Service $03), Engine Running)",
    "(Verify Oxygen Sensor Monitoring Test Results (Service $05), Engine Running)",
    "(Verify Monitor Test Results (Service $06), Engine Running)",
    "(Verify Pending DTCs (Service $07), Engine Running)",
    "(Verify Control of System, Test or Component (Service $08), Engine Running)",
    "(Verify Vehicle Information (Service $09), Engine Running)",
    "(Verify Diagnostic Data (Service $01) in reverse order)",
    "(Verify Diagnostic Data (Service $01) idle message timing)",
    "(Verify Diagnostic Data (Service $01) burst message timing)",
    "(Verify Reserved/Unused Services, Engine Running)",
};

// Searching backwards from position 0 can match only at the very start, so a prefix text later in
// the line does not count.
bool StartsWith(const std::string &line, const char *prefix) { return line.rfind(prefix, 0) == 0; }

}  // namespace

// A nonzero engine year takes precedence over the model year: engineYear 0 with year 2003 gives
// "2003-Kavel-Sim-1.log".
std::string StaticLogName(const ReportAnswers &a) {
    return std::to_string(a.engineYear ? a.engineYear : a.year) + "-" + STATIC_MAKE + "-" + STATIC_MODEL + "-1.log";
}

OperatorScript StaticRunScript(const ReportAnswers &a, const OperatorScript &section) {
    // The report's questions, with menu choice 1 and make and model after the model year.
    Dialogue questions = ReportQuestions(a);
    // The edits here go by position: entry 0 must be the menu question, and at least two entries
    // must exist for the insertion before index 2 to be valid.
    questions[0].answer = "1";
    questions.insert(questions.begin() + 2, {{"(e.g. Dodge, Ford, GMC, Honda, Toyota...): ", STATIC_MAKE},
                                             {"(e.g. F-150, A5, CR-V...): ", STATIC_MODEL}});
    OperatorScript script;
    // A null marker means that the prompt text alone identifies the question.
    for (const DialogueStep &q : questions) script.push_back({nullptr, q.prompt, q.answer});
    script.push_back({"(Q12) Enter your name", ENTER, "A. Tester"});
    // The comment step must stay last, because the binary test pops it off when it ends the run
    // with Ctrl-C.
    return Then(Then(script, section), {{"Type a comment (639 chars max)", ENTER, ""}});
}

// With "n" Test 5.1 fails and the continue question follows, so the caller must put a Continue
// step directly after this script.
OperatorScript MilBulbCheck(const char *milSeen) {
    return {{"Turn key OFF for 30 seconds", ENTER, ""},
            {"Turn key ON with engine OFF", ENTER, ""},
            {"Was the MIL ON for at least 15 seconds?", YES_NO, milSeen}};
}

// The marker is the closing line of the instruction. The engine has to run before Enter is sent,
// since the step's state check then expects a running engine.
OperatorStep StartEngine() { return {"stop the engine without regard to ignition position.", ENTER, "", true}; }

OperatorStep PendingCodesCleared() { return {"Pending DTCs have been cleared", ENTER, ""}; }

// One step answers one question. After "all" the program answers the later ones itself, so the
// faulty car needs a single Continue there although four tests fail.
OperatorStep Continue(const char *answer) { return {"Failure(s) detected.", CONTINUE, answer}; }

OperatorStep NoDynamicTests() { return {"Would you like to run dynamic tests?", YES_NO, "n"}; }

// Pass false when the run is cut short in section 6, as the dynamic question is then not reached.
OperatorScript CompliantSection(bool dynamicQuestion) {
    OperatorScript section = Then(MilBulbCheck(), {StartEngine(), PendingCodesCleared()});
    if (dynamicQuestion) section.push_back(NoDynamicTests());
    return section;
}

int Section6LeftOut() {
    // Skips the 9 characters of "FAILURE: ", which the log type supplies, so that the logged line
    // equals SECTION6_LEFT_OUT exactly.
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s\n", SECTION6_LEFT_OUT + strlen("FAILURE: "));
    return FAIL;
}

// The first script is taken by value, so the caller's own copy stays unchanged and calls can be
// nested.
OperatorScript Then(OperatorScript first, const OperatorScript &second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// `last` may not exceed 21, the number of titles. Each test adds exactly two lines, header then
// verdict, and the flow test relies on this to pick the header of test n at index 2 * (n - 1).
Lines Section5Verdicts(const std::vector<int> &failed, int last) {
    Lines lines;
    for (int n = 1; n <= last; n++) {
        const std::string number = "Test 5." + std::to_string(n);
        const bool fails = std::find(failed.begin(), failed.end(), n) != failed.end();
        lines.push_back("TEST: **** " + number + " " + kTitles[n - 1] + " ****");
        lines.push_back("RESULTS: **** " + number + (fails ? " FAILED ****" : " PASSED ****"));
    }
    return lines;
}

// Order and repeats are kept, so a step run twice or out of turn shows up in the comparison.
Lines StepLines(const Lines &log) {
    Lines out;
    for (const std::string &line : log)
        if (StartsWith(line, "TEST: **** Test 5.") || StartsWith(line, "RESULTS: **** Test 5.")) out.push_back(line);
    return out;
}

// Lines must come without time stamps, because the prefixes are matched at the line start. J2534
// failures count as well, while FAILED verdicts and the failure total begin with "RESULTS: " and
// stay out.
Lines Findings(const Lines &log) {
    Lines out;
    for (const std::string &line : log)
        if (StartsWith(line, "FAILURE: ") || StartsWith(line, "WARNING: ") || StartsWith(line, "USER WARNING: ") ||
            StartsWith(line, "J2534 FAILURE: "))
            out.push_back(line);
    return out;
}

// GoogleTest finds this overload by the argument's type and names the vehicle file in its messages
// instead of dumping the object's bytes.
void PrintTo(const Section5Sample &c, std::ostream *os) { *os << c.file; }

// Each answers as the vehicle report's sample of the same file does.
const std::vector<Section5Sample> kSection5Samples = {
    {"Iso15765At500k11Bit", "compliant-car.json", {.year = 2022, .ecus = 2}, {}},
    {"Iso9141",
     "iso9141-car.json",
     {.year = 2003, .ecus = 1},
     {"WARNING: SID $01 PID $46 not supported (Support required for all vehicles)",
      "WARNING: SID $01 PID $46 not supported (Support required for all vehicles)"}},
    {"Iso14230",
     "iso14230-car.json",
     {.year = 2005, .ecus = 2, .compliance = 4, .iso15765 = 1},
     {"WARNING: ECU 10  INF $8 response! (Conflicts with Compliance Type selected)"}},
    {"J1850Pwm",
     "j1850pwm-car.json",
     {.year = 2003, .ecus = 1},
     {"WARNING: SID $01 PID $46 not supported (Support required for all vehicles)",
      "WARNING: SID $01 PID $46 not supported (Support required for all vehicles)"}},
    {"J1850Vpw",
     "j1850vpw-car.json",
     {.year = 2004, .ecus = 2},
     {"WARNING: SID $01 PID $46 not supported (Support required for all vehicles)",
      "WARNING: SID $01 PID $46 not supported (Support required for all vehicles)"}},
    {"Iso15765At250k29Bit",
     "heavy-duty-diesel.json",
     {.year = 2023, .ecus = 12, .engine = 2, .compliance = 5, .iso15765 = 3, .vehicle = 0, .engineYear = 2023},
     {"WARNING: J2534-1 mode will not support required number of ECUs.",
      "WARNING: SID $01 PID $43 not supported", "WARNING: SID $01 PID $43 not supported"}},
};

namespace {

// The compliant car's file as JSON, renamed.
nlohmann::json CompliantCar(const char *name) {
    std::ifstream in(std::string(KAVEL_SIM_VEHICLES) + "/compliant-car.json");
    std::stringstream text;
    text << in.rdbuf();
    // The arguments after the text mean no callback, exceptions on and comments ignored, so
    // malformed JSON throws here.
    nlohmann::json car = nlohmann::json::parse(text.str(), nullptr, true, true);
    car["name"] = name;
    return car;
}

}  // namespace

std::string FaultyCarJson() {
    nlohmann::json car = CompliantCar("Compliant car with a fault in each of Tests 5.11, 5.13, 5.14 and 5.21");
    nlohmann::json &ecm = car["ecus"][0], &tcm = car["ecus"][1];
    // Assignment replaces any overrides the file had, while the monitor test below is appended to
    // the existing ones. The explicit array call prevents a braced list of string pairs from being
    // read as an object.
    ecm["overrides"] = nlohmann::json::array({
        {{"request", "02 02 00"}, {"answer", {"42 02 00 01 71"}}},        // frame 0 stored for P0171
        {{"request", "05 00 02"}, {"answer", {"45 00 02 80 00 00 00"}}},  // service $05 on CAN
    });
    ecm["monitor_tests"].push_back(  // the prohibited MID $15
        {{"mid", "15"}, {"tid", "81"}, {"uasid", "0A"}, {"value", 0}, {"min", 0}, {"max", 0}});
    // This single override on the second ECU accounts for both lines of kFaultyCar521.
    tcm["overrides"] = nlohmann::json::array({{{"request", "0B"}, {"nrc", "11"}}});  // a reserved service answered
    // The text begins with a brace, by which the flow test's Run tells vehicle text from a file
    // name.
    return car.dump(2);
}

// Three findings belong to one failed step, so they lead to one FAILED verdict and one continue
// question.
const Lines kFaultyCar511 = {
    "FAILURE: ECU 7E8  SID $02 PID $02 Frame 0 DTC stored",
    "FAILURE: ECU 7E8  Response to SID $02 PID $02 request indicates DTC present",
    "FAILURE: ECU 7E8  One or more required SID $02 PIDs (02, 04, either 05 or 67, 0C, 0D and either 11, 45 or 49) are "
    "not supported",
};
const Lines kFaultyCar513 = {"FAILURE: ECU 7E8  Response received for SID $05 (Not allowed for ISO15765 protocol)!"};
const Lines kFaultyCar514 = {"FAILURE: ECU 7E8  SID $06 MID $15 support prohibited"};
const Lines kFaultyCar521 = {"FAILURE: ECU 7E9  SID $0B NAK response error!", "FAILURE: Sid $0B response"};

std::string LateEngineSpeedCarJson() {
    nlohmann::json car = CompliantCar("Compliant car answering the first engine-speed request late");
    // The 60 ms delay exceeds the 50 ms limit named in the expected failure. It applies once, so
    // later engine-speed requests are on time and only Test 5.2 fails.
    car["ecus"][0]["overrides"] = nlohmann::json::array({{{"request", "01 0C"}, {"delay_ms", 60}, {"times", 1}}});
    return car.dump(2);
}
