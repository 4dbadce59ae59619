// fault_life.cc - the operator of sections 5 to 11 on the simulated vehicle, its car, and the outline of its run
#include "tests/sequences/fault_life.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/clock.h"
#include "sim/sim_control.h"

using nlohmann::json;

// The instructions of sections 5 to 9 and what the operator does at each. A
// row's text picks out its instructions among all of them: the first row
// that matches is taken, so the longer texts come before the shorter ones
// they contain. Enter (or Yes) is typed after the actions.
const std::vector<OperatorAction> kFaultOperator = {
    // Section 5: the MIL bulb check and the start of Test 5.8.
    {"Turn key ON with engine OFF. Do not crank engine.", "key on"},
    {"Let idle for one (1) minute.", "engine start; wait 60"},
    // Section 6: the fault induced, found at idle (the pending-code wait
    // lets the time pass); for some compliance types one more cycle.
    {"Turn key off and induce a failure", "key off; fault induce FAULT"},
    {"Let idle.\n", "engine start"},
    {"and keep sensor disconnected.", "key off; wait 30"},
    {"Let idle for 1 minute or whatever time it takes to set a pending DTC.", "engine start; wait 60"},
    // Section 7: the second cycle with the fault confirms it.
    {"and keep the failure present.", "key off; wait 30"},
    {"Let idle for 1 minute or whatever time it takes to set\na confirmed DTC", "engine start; wait 60"},
    // Section 8: repaired, one good cycle, the next one started.
    {"Reconnect sensor", "fault repair FAULT"},
    {"Let idle for whatever time it takes to run the monitor", "engine start; wait 60"},
    // Section 9: good cycles until the MIL is off.
    {"Let idle for 1 minute or whatever time it takes\nto run the monitor", "engine start; wait 60"},
    // The permanent-code drive cycle: the fault again, two cycles with it.
    {"Let idle for one minute or whatever time it takes to set a pending DTC.", "engine start; wait 60"},
    {"and keep failure present.", "key off; wait 30"},
    {"a confirmed DTC. The MIL may or may not illuminate", "engine start; wait 60"},
    {"a confirmed DTC and illuminate the MIL.", "engine start; wait 60"},
    {"Turn ignition on. DO NOT crank engine.", "key on"},
    // Repaired with the key off, one good cycle, then the drive from idle.
    {"Connect sensor.", "fault repair FAULT"},
    {"Turn ignition on.  DO NOT crank engine.", "key on"},
    {"(Monitor may have already run with engine off).", "engine start; wait 60"},
    {"REMAIN AT IDLE until directed to start drive cycle", "engine start"},
    {"Continue to idle until the ECU detects that there is no malfunction.", "wait 30"},
    // Test 9.19's drive (OperateFault starts it when the monitor's screen is
    // up), stopped.
    {"Stop the vehicle in a safe location and turn the ignition off.", "idle 60; key off; wait 30"},
    {"Turn ignition on and Start engine", "engine start"},
    // Every other key off: 30 s and more.
    {"Turn key OFF for 30 seconds or longer", "key off; wait 30"},
    {"Turn ignition OFF (engine OFF) for 30 seconds or longer", "key off; wait 30"},
};

// Runs a row's semicolon-separated actions in order. "key off; fault induce FAULT" with the fault
// "ect-open" becomes two calls of SimLifeAction, "key off" and then "fault induce ect-open". A
// wait is handled here and does not reach the simulator. The call returns only when the last
// action is done, so a prompt handler that uses it holds its prompt until then.
void DoOnVehicle(const std::string &words, const std::string &fault) {
    std::stringstream in(words);
    for (std::string action; std::getline(in, action, ';');) {
        // Drops the blank that follows each semicolon. For a piece of blanks only,
        // find_first_not_of gives npos, erase empties the string and the next line skips it, so a
        // trailing semicolon does no harm.
        action.erase(0, action.find_first_not_of(' '));
        if (action.empty()) continue;
        unsigned seconds = 0;
        // Needs both the word and a number. A "wait" without a number gives 0 here and goes on to
        // SimLifeAction like any other action.
        if (sscanf(action.c_str(), "wait %u", &seconds) == 1) {
            // The seconds are widened to 64 bits before the multiplication: in 32 bits the product
            // would wrap from 4295 s on, since 4295 * 1000000 is more than 4294967295. The wait
            // ends at a time of the platform clock, the one the rest of the run reads through
            // PlatformNowUs.
            PlatformSleepUntilUs(PlatformNowUs() + uint64_t{seconds} * 1000000u);
            continue;
        }
        // Replaces the first FAULT of an action only, so an action can name the fault once. The 5
        // is the length of that word and has to change with it.
        if (const size_t at = action.find("FAULT"); at != std::string::npos) action.replace(at, 5, fault);
        char error[256] = "";
        // EXPECT_TRUE records a failure and goes on, so the remaining actions still run after one
        // is refused. The message gives the action after the fault's name was put in, with the
        // error text, which starts out empty for the case that nothing is written to it.
        EXPECT_TRUE(SimLifeAction(action.c_str(), error, sizeof error)) << action << ": " << error;
    }
}

// Sets up the console's reactions and returns; the actions run later, when the prompts and screens
// appear. The handlers hold copies of own and fault, so the caller may pass temporaries, but the
// console is held by reference and must still exist whenever its handler runs.
void OperateFault(ScriptedConsole &console, const std::vector<OperatorAction> &own, const std::string &fault) {
    console.OnPrompt("PROMPT: ", [&console, own, fault] {
        const std::string &prompt = console.Prompt();
        // A test's own rows are searched before the common ones, so a test can replace the
        // reaction to a prompt by giving a row with the same text or a part of it. The first match
        // returns; a prompt that matches no row causes no action. The search is case sensitive and
        // takes spaces literally, which is why "Turn ignition on. DO NOT" and the same text with
        // two spaces are separate rows.
        for (const std::vector<OperatorAction> *rows : {&own, &kFaultOperator})
            for (const OperatorAction &row : *rows)
                if (prompt.find(row.prompt) != std::string::npos) return DoOnVehicle(row.words, fault);
    });
    console.OnShown("so that the OBD Condition Counter will increment:", [fault] { DoOnVehicle("drive carb", fault); });
    for (const char *wait : {"Waiting for pending DTC...", "Checking for a pending DTC..."})
        console.KeyWhenShown(wait, 1200000);
}

// Further instructions, searched before those of kFaultOperator when OperateDynamic is used.
// Capitals keep similar prompts apart: "Turn ignition off (engine off)" waits 60 s here, while
// "Turn ignition OFF (engine OFF)" is a row of kFaultOperator and waits 30 s. The stop without
// turning the ignition off only idles, so the engine keeps running.
const std::vector<OperatorAction> kDynamicOperator = {
    {"Turn key on without cranking or starting engine.", "key on"},
    {"Turn ignition off (engine off) for 60 seconds.", "key off; wait 60"},
    {"Turn ignition to crank position and start engine.", "engine start"},
    {"Stop the vehicle in a safe location without turning the ignition off.", "idle 600"},
    {"Pull over to a safe spot and turn the ignition off for at least 30 sec.", "key off; wait 30"},
};
// Has to be text that the monitor's screen really shows, since the drive of OperateDynamic hangs
// on it. If the wording differs, the handler does not run and the car stays where it is.
const char *const IM_MONITOR_SCREEN = "Press ESC to exit, a number to change ECU display, or F to FAIL";
const char *const IM_MONITOR_DRIVE = "drive highway";

// Joins the rows so that the search order is the test's own, then kDynamicOperator, then
// kFaultOperator. The joined list is a local, which works because OperateFault's handler keeps a
// copy of it. No fault is named here, so the default of OperateFault applies.
void OperateDynamic(ScriptedConsole &console, const std::vector<OperatorAction> &own) {
    std::vector<OperatorAction> rows = own;
    rows.insert(rows.end(), kDynamicOperator.begin(), kDynamicOperator.end());
    OperateFault(console, rows);
    // The drive's words contain no FAULT, so the name passed with them is not used.
    console.OnShown(IM_MONITOR_SCREEN, [] { DoOnVehicle(IM_MONITOR_DRIVE, ""); });
}

const Lines kDynamicQuestions = {"2", "2022", "2", "2", "1", "1", "1", "1", "n"};
const Lines kSection10Answers = {"", "", "", "", ""};

// Cuts section 11 out of a whole run and reduces it with Outline. The cut starts at the exact
// header of Test 11.1 and includes the closing result line. Without that header the result is
// empty; without a closing line it runs to the end of the log.
Lines Section11Outline(const Lines &lines) {
    const auto from = std::find(lines.begin(), lines.end(), "TEST: **** Test 11.1 (Verify performance counters) ****");
    auto to = from;
    // rfind(text, 0) looks at position 0 only, so it is a test for a prefix. The check for the end
    // must come first, as the iterator may not be dereferenced there. Either of the two closing
    // texts stops the loop.
    while (to != lines.end() && to->rfind("RESULTS: **** All Kavel-3 Dynamic", 0) != 0 &&
           to->rfind("RESULTS: **** Kavel-3 Dynamic", 0) != 0)
        ++to;
    // The end of the range is exclusive, so one is added to take in the closing line, but not when
    // the loop ran to the end, where it would point past the list.
    return Outline(Lines(from, to == lines.end() ? to : to + 1));
}

// The expected outline from the header of test `from` to the passed verdict of test `to`.
// PassedOutline11("11.3", "11.4") gives six lines: the header, two prompts and verdict of 11.3,
// then the header and verdict of 11.4.
Lines PassedOutline11(const std::string &from, const std::string &to) {
    // One element per log line. The header of Test 11.3 is written as two adjacent literals that
    // the compiler joins; a comma between them would make two lines of it and break every
    // comparison that includes it.
    static const Lines kPassed = {
        "TEST: **** Test 11.1 (Verify performance counters) ****",
        "RESULTS: **** Test 11.1 PASSED ****",
        "TEST: **** Test 11.2 (Manufacture Specific Drive Cycle) ****",
        "RESULTS: **** Test 11.2 PASSED ****",
        "TEST: **** Test 11.3 (Turn engine off to allow drive cycle data to be collected without it changing during "
        "data collection process.)) ****",
        "PROMPT: Pull over to a safe spot and turn the ignition off for at least 30 sec.",
        "PROMPT: Turn key on without cranking or starting engine.",
        "RESULTS: **** Test 11.3 PASSED ****",
        "TEST: **** Test 11.4 (Re-establish communication, ignition on, engine off) ****",
        "RESULTS: **** Test 11.4 PASSED ****",
        "TEST: **** Test 11.5 (Verify Diagnostic Data (Service $01), Engine Off) ****",
        "RESULTS: **** Test 11.5 PASSED ****",
        "TEST: **** Test 11.6 (Verify Monitor Test Results (Service $06), Engine Off) ****",
        "RESULTS: **** Test 11.6 PASSED ****",
        "TEST: **** Test 11.7 (Verify Vehicle Information (Sevice $09), Engine Off) ****",
        "RESULTS: **** Test 11.7 PASSED ****",
        "TEST: **** Test 11.8 (Verify Diagnostic Data (Service $01), Engine Off) ****",
        "RESULTS: **** Test 11.8 PASSED ****",
        "TEST: **** Test 11.9 (Verify DTCs (Service $03), Engine Off) ****",
        "RESULTS: **** Test 11.9 PASSED ****",
        "TEST: **** Test 11.10 (Verify Pending DTCs (Service $07), Engine Off) ****",
        "PROMPT: Pending DTCs have been cleared",
        "RESULTS: **** Test 11.10 PASSED ****",
        "TEST: **** Test 11.11 (Clear DTCs (Service $04), Engine Off) ****",
        "RESULTS: **** Test 11.11 PASSED ****",
        "TEST: **** Test 11.12 (Verify Vehicle Information (Service $09), Engine Off) ****",
        "RESULTS: **** Test 11.12 PASSED ****",
    };
    // The " (" after the number keeps "11.1" from matching the headers of 11.10, 11.11 and 11.12.
    const std::string header = "TEST: **** Test " + from + " (", verdict = "RESULTS: **** Test " + to + " PASSED ****";
    auto first = std::find_if(kPassed.begin(), kPassed.end(), [&](const std::string &l) { return l.rfind(header, 0) == 0; });
    // The search begins at the header found, so an unknown number, or a `to` that lies before
    // `from`, ends at the end of the list and gives an empty outline instead of a wrong piece.
    auto last = std::find(first, kPassed.end(), verdict);
    return last == kPassed.end() ? Lines{} : Lines(first, last + 1);
}

namespace {

// Reads a vehicle description from the directory KAVEL_SIM_VEHICLES. A file that cannot be opened
// leaves the text empty, and parsing that throws.
json ReadVehicle(const std::string &file) {
    std::ifstream in(std::string(KAVEL_SIM_VEHICLES) + "/" + file);
    std::stringstream ss;
    ss << in.rdbuf();
    // The arguments after the text are: no callback, throw on errors, and ignore comments. The
    // last one lets the vehicle files carry comments, which plain JSON forbids.
    return json::parse(ss.str(), nullptr, true, true);
}

// INF `inf`'s answer on CAN with the four-byte `values`, as hex bytes.
std::string InfAnswer(int inf, const std::vector<uint32_t> &values) {
    char text[16];
    snprintf(text, sizeof text, "49 %02X 01", inf);
    std::string answer = text;
    for (uint32_t v : values)
        for (int shift = 24; shift >= 0; shift -= 8) {
            // Writes the value high byte first: 1450 is 0x5AA and becomes " 00 00 05 AA". The mask
            // keeps the single byte that the shift brought down. Eight values thus give 32 bytes
            // after the three of the head.
            snprintf(text, sizeof text, " %02X", (v >> shift) & 0xFF);
            answer += text;
        }
    return answer;
}

}  // namespace

// Each call reads the compliant car afresh and changes only what the variant needs, so variants do
// not affect one another and a change in compliant-car.json reaches them all. CAR_COMPLIANT gives
// the same content, written out again without the file's comments.
std::string CarJson(CarVariant variant) {
    json car = ReadVehicle("compliant-car.json");
    // A reference, so that the edits below change the car itself and not a copy. It goes by
    // position: another fault placed first in the file would get the edits of the lingering and
    // early-erase variants instead.
    json &fault = car["faults"][0];  // ect-open
    switch (variant) {
    case CAR_LINGERING_PENDING:
        fault["linger_cycles"] = 3;
        break;
    case CAR_EARLY_ERASE:
        fault["permanent_erase"] = "early";
        break;
    case CAR_STUCK_COUNTERS: {
        // The values of a car cleared in Test 5.9 whose counters then stop:
        // the rules of Test 5.17 hold, those of Tests 9.22 and 9.23 do not.
        constexpr uint32_t NA = 0xFFFFFFFFu;
        // Braced pairs that begin with a string become JSON objects, and the list of these three
        // objects becomes an array. The assignment replaces the whole of "overrides" for the first
        // ECU. Each entry ties one request to a complete answer; the NA values go out as FF FF FF
        // FF.
        car["ecus"][0]["overrides"] = {
            {{"request", "09 16"}, {"answer", InfAnswer(0x16, {0, 1450, 0, 1440, 5, 360000, 5, 90000})}},
            {{"request", "09 17"}, {"answer", InfAnswer(0x17, {0, 123456, 0, 987654})}},
            {{"request", "09 19"}, {"answer", InfAnswer(0x19, {0, 360000, 0, 90000, NA, NA})}},
        };
        break;
    }
    case CAR_LATE_EVAP:
        car["ecus"][0]["monitors"]["EVAP"] = "incomplete";
        // EVAP starts out incomplete and gets its own run conditions. Assigning "life" replaces
        // all of it, so anything the vehicle file had there is gone for this variant.
        car["life"] = {{"monitor_runs", {{"EVAP", {{"run_s", 700}, {"speed_s", 400}, {"idle_s", 30}}}}}};
        break;
    case CAR_EVAP_NEVER:
        // The doubled braces matter: {{"EVAP", "never"}} is an object with one member, while
        // {"EVAP", "never"} would be an array of two strings. The monitor's state in the vehicle
        // file is left as it is, unlike in CAR_LATE_EVAP.
        car["life"] = {{"monitor_runs", {{"EVAP", "never"}}}};
        break;
    case CAR_AIR_COUNTERS:
        // Indices count from zero, so these are the 13th and 14th entries of the list. Inserting
        // an entry before them in the vehicle file would move the edit to other counters.
        car["ecus"][0]["ipt"][12] = 5;  // AIRCOMP
        car["ecus"][0]["ipt"][13] = 10;  // AIRCOND
        break;
    case CAR_COMPLIANT:
        break;
    }
    return car.dump();
}

// The lines of one test, from its header up to the next line that starts with "TEST: ", with all
// the unlabelled output between. If a test appears more than once, only its first run is returned;
// if it does not appear, the result is empty. The space after the number keeps "9.2" from matching
// "9.22".
Lines TestLines(const Lines &lines, const std::string &number) {
    const std::string header = "TEST: **** Test " + number + " ";
    Lines out;
    for (const std::string &l : lines) {
        if (l.rfind("TEST: ", 0) == 0) {
            // A non-empty list means the wanted test has begun, so any further header, even a
            // repeat of the same one, ends it. Lines after the verdict still belong to the test
            // until then.
            if (!out.empty()) break;
            if (l.rfind(header, 0) != 0) continue;
        }
        if (!out.empty() || l.rfind(header, 0) == 0) out.push_back(l);
    }
    return out;
}

// Reduces a log to its labelled lines in their order, which is the form of the expected lists
// below. Only a line that itself starts with a label is kept, so a prompt of several lines leaves
// its first line alone; that is why some expected prompts stop in mid-sentence.
Lines Outline(const Lines &lines) {
    Lines out;
    for (const std::string &l : lines)
        for (const char *start : {"TEST: ", "RESULTS: ", "PROMPT: ", "FAILURE: ", "WARNING: "})
            if (l.rfind(start, 0) == 0) out.push_back(l);
    return out;
}

// The line as it stands in the log, with the typed answer directly after the question. The spaces
// within and at the end of the question are part of the comparison.
std::string ContinueAnswered(const std::string &answer) {
    return "PROMPT: Failure(s) detected.  Do you wish to continue?   (Enter Yes, No, All yes, or Comment):  " + answer;
}

const Lines kOutline6 = {
    "TEST: **** Test 6.1 (Induce Fault) ****",
    "PROMPT: Turn key off and induce a failure that will generate a MIL light.",
    "PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.",
    "RESULTS: **** Test 6.1 PASSED ****",
    "TEST: **** Test 6.2 (Determine Protocol, Engine Running) ****",
    "RESULTS: **** Test 6.2 PASSED ****",
    "TEST: **** Test 6.3 (Verify Pending DTCs (Service $07), Engine Running) ****",
    "RESULTS: **** Test 6.3 PASSED ****",
    "TEST: **** Test 6.4 (Verify Stored DTCs (Service $03), Engine Running) ****",
    "RESULTS: **** Test 6.4 PASSED ****",
    "TEST: **** Test 6.5 (Verify Freeze Frame Data (Service $02), Engine Running) ****",
    "RESULTS: **** Test 6.5 PASSED ****",
};
// Kept apart from kOutline6 because Test 6.6 applies to some compliance types only; a run that has
// it shows these lines after those of Test 6.5.
const Lines kOutline6_6 = {
    "TEST: **** Test 6.6 (Continue to induce fault - EOBD/IOBD/OBDBr only) ****",
    "PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU,",
    "PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.",
    "RESULTS: **** Test 6.6 PASSED ****",
};
// The second cycle with the fault present. Unlike in Test 6.4, the check of the stored codes in
// Test 7.4 now asks about the MIL, and the answer is yes.
const Lines kOutline7 = {
    "TEST: **** Test 7.1 (Continue to induce fault) ****",
    "PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU,",
    "PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.",
    "RESULTS: **** Test 7.1 PASSED ****",
    "TEST: **** Test 7.2 (Determine Protocol, Engine Running) ****",
    "RESULTS: **** Test 7.2 PASSED ****",
    "TEST: **** Test 7.3 (Verify Pending DTCs (Service $07), Engine Running) ****",
    "RESULTS: **** Test 7.3 PASSED ****",
    "TEST: **** Test 7.4 (Verify Stored DTCs (Service $03), Engine Running) ****",
    "PROMPT: Is MIL light ON? (Enter Yes or No):  y",
    "RESULTS: **** Test 7.4 PASSED ****",
    "TEST: **** Test 7.5 (Verify Freeze Frame Data (Service $02), Engine Running) ****",
    "RESULTS: **** Test 7.5 PASSED ****",
};
// One good cycle after the repair: pending codes are gone, but the MIL is still answered as on in
// Test 8.4. The two key-off prompts of Test 8.1 differ, as the first waits for Enter and so
// carries its answer on the line, while the second does not.
const Lines kOutline8 = {
    "TEST: **** Test 8.1 (Repair Fault and Complete One Drive Cycle, MIL Illuminated) ****",
    "PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU (Press Enter to continue):  y",
    "PROMPT: Reconnect sensor (Press Enter to continue):  y",
    "PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.",
    "PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU",
    "PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.",
    "RESULTS: **** Test 8.1 PASSED ****",
    "TEST: **** Test 8.2 (Determine Protocol, Engine Running) ****",
    "RESULTS: **** Test 8.2 PASSED ****",
    "TEST: **** Test 8.3 (Verify Pending DTCs (Service $07), Engine Running) ****",
    "PROMPT: Pending DTCs have been cleared",
    "RESULTS: **** Test 8.3 PASSED ****",
    "TEST: **** Test 8.4 (Verify Stored DTCs (Service $03), Engine Running) ****",
    "PROMPT: Is MIL light ON? (Enter Yes or No):  y",
    "RESULTS: **** Test 8.4 PASSED ****",
    "TEST: **** Test 8.5 (Verify Freeze Frame Data (Service $02), Engine Running) ****",
    "RESULTS: **** Test 8.5 PASSED ****",
    "TEST: **** Test 8.6 (Verify Permanent DTCs (Service $0A), Engine Running) ****",
    "RESULTS: **** Test 8.6 PASSED ****",
};
// Builds the outline for a run in which the MIL prompt appears milQuestions times. The length is
// 15 lines plus 3 for each question, so 2 questions give 21 lines; with 0 only the first cycle
// remains in Test 9.1.
Lines Outline9(int milQuestions) {
    Lines lines = {
        "TEST: **** Test 9.1 (Complete Two or More Additional Drive Cycles) ****",
        "PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU",
        "PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.",
    };
    // Each question comes after one more key-off and start, so the three lines are added as a
    // group, ahead of the verdict of Test 9.1.
    for (int i = 0; i < milQuestions; i++) {
        lines.insert(lines.end(), {
            "PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU",
            "PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.",
            "PROMPT: The MIL should now be OFF.  If it is, the test will continue to",
        });
    }
    lines.insert(lines.end(), {
        "RESULTS: **** Test 9.1 PASSED ****",
        "TEST: **** Test 9.2 (Determine Protocol, Engine Running) ****",
        "RESULTS: **** Test 9.2 PASSED ****",
        "TEST: **** Test 9.3 (Verify Pending DTCs (Service $07), Engine Running) ****",
        "PROMPT: Pending DTCs have been cleared",
        "RESULTS: **** Test 9.3 PASSED ****",
        "TEST: **** Test 9.4 (Verify Stored DTCs (Service $03), Engine Running) ****",
        "RESULTS: **** Test 9.4 PASSED ****",
        "TEST: **** Test 9.5 (Verify Freeze Frame Data (Service $02), Engine Running) ****",
        "RESULTS: **** Test 9.5 PASSED ****",
        "TEST: **** Test 9.6 (Verify Permanent DTCs (Service $0A), Engine Running) ****",
        "RESULTS: **** Test 9.6 PASSED ****",
    });
    return lines;
}
// The lone "y" is the end of the prompt above it, joined by the compiler, and not a line of its
// own.
const Lines kOutline9_7Chosen = {
    "TEST: **** Test 9.7 (Complete Static Test or Continue to Permanent Code Drive Cycle) ****",
    "PROMPT: Do you wish to run the CARB drive cycle portion for Permanent DTCs (Tests 9.8-9.22)? (Enter Yes or No):  "
    "y",
    "RESULTS: **** Test 9.7 PASSED ****",
};
// Tests 9.8 to 9.22, which follow when the question of Test 9.7 is answered with yes. The prompt
// to stop the vehicle comes after the verdict of Test 9.19 and before the header of 9.20, so
// TestLines would count it to 9.19. The one space in the ignition prompt of 9.8 and the two in
// that of 9.12 are both intended to match the log and the operator's rows.
const Lines kOutlinePermanentDrive = {
    "TEST: **** Test 9.8 (Induce Circuit Fault to Set Pending DTC) ****",
    "PROMPT: Turn key off and induce a failure that will generate a MIL light.",
    "PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.",
    "PROMPT: Turn ignition OFF (engine OFF) for 30 seconds or longer, as appropriate",
    "PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.",
    "PROMPT: Turn ignition OFF (engine OFF) for 30 seconds or longer, as appropriate",
    "PROMPT: Turn ignition on. DO NOT crank engine.",
    "RESULTS: **** Test 9.8 PASSED ****",
    "TEST: **** Test 9.9 (Determine Protocol, Engine Off) ****",
    "RESULTS: **** Test 9.9 PASSED ****",
    "TEST: **** Test 9.10 (Verify Stored DTCs (Service $03), Engine Off) ****",
    "RESULTS: **** Test 9.10 PASSED ****",
    "TEST: **** Test 9.11 (Verify Permanent DTCs (Service $0A), Engine Off) ****",
    "RESULTS: **** Test 9.11 PASSED ****",
    "TEST: **** Test 9.12 (Repair Circuit Fault) ****",
    "PROMPT: Turn ignition OFF (engine OFF) for 30 seconds or longer, as appropriate",
    "PROMPT: Connect sensor. (Press Enter to continue):  y",
    "PROMPT: Turn ignition on.  DO NOT crank engine.",
    "RESULTS: **** Test 9.12 PASSED ****",
    "TEST: **** Test 9.13 (Determine Protocol and Clear DTCs (Service $04), Engine Off) ****",
    "RESULTS: **** Test 9.13 PASSED ****",
    "TEST: **** Test 9.14 (Verify MIL Status, Engine Off) ****",
    "RESULTS: **** Test 9.14 PASSED ****",
    "TEST: **** Test 9.15 (Verify Permanent DTCs (Service $0A), Engine Off) ****",
    "RESULTS: **** Test 9.15 PASSED ****",
    "TEST: **** Test 9.16 (Complete One Driving Cycle With Fault Repaired) ****",
    "PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.",
    "PROMPT: Turn ignition OFF (engine OFF) for 30 seconds or longer, as appropriate",
    "PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.",
    "PROMPT: Continue to idle until the ECU detects that there is no malfunction.",
    "RESULTS: **** Test 9.16 PASSED ****",
    "TEST: **** Test 9.17 (Determine Protocol, Engine Running) ****",
    "RESULTS: **** Test 9.17 PASSED ****",
    "TEST: **** Test 9.18 (Verify Permanent DTCs (Service $0A), Engine Running) ****",
    "RESULTS: **** Test 9.18 PASSED ****",
    "TEST: **** Test 9.19 (Complete Permanent Code Drive Cycle) ****",
    "RESULTS: **** Test 9.19 PASSED ****",
    "PROMPT: Stop the vehicle in a safe location and turn the ignition off.",
    "TEST: **** Test 9.20 (Key On) ****",
    "PROMPT: Turn ignition on and Start engine or activate propulsion system for Hybrid/PHEV.",
    "RESULTS: **** Test 9.20 PASSED ****",
    "TEST: **** Test 9.21 (Determine Protocol, Engine Running) ****",
    "RESULTS: **** Test 9.21 PASSED ****",
    "TEST: **** Test 9.22 (Verify Permanent DTCs (Service $0A), Engine Running) ****",
    "RESULTS: **** Test 9.22 PASSED ****",
};
// The key-off prompt ends with a full stop here, where Test 7.1 has a comma and Test 9.1 nothing,
// so these lines cannot be shared between the lists. The operator only turns the key on
// afterwards, which leaves the engine off for the clearing.
const Lines kOutline9_23 = {
    "TEST: **** Test 9.23 (Clear DTCs (Service $04) with Engine Off) ****",
    "PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU.",
    "PROMPT: Turn key ON with engine OFF. Do not crank engine.",
    "RESULTS: **** Test 9.23 PASSED ****",
};

