// fault_life.cc - the fault of sections 6 to 9 on the simulated vehicle, and the outline of its run
#include "tests/sequences/fault_life.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sim/sim_control.h"
#include "tests/support/sim_binding.h"

using nlohmann::json;

namespace {

json ReadVehicle(const std::string &file) {
    std::ifstream in(std::string(KAVEL_SIM_VEHICLES) + "/" + file);
    std::stringstream ss;
    ss << in.rdbuf();
    return json::parse(ss.str(), nullptr, true, true);
}

}  // namespace

void OperateKeyAndEngine(ScriptedConsole &console) {
    for (const char *off : {"Turn key off", "Turn key OFF", "Turn ignition OFF", "turn the ignition off"})
        console.OnPrompt(off, [] { SimSetIgnition(false); });
    for (const char *on : {"Turn key ON", "Turn ignition on"}) console.OnPrompt(on, [] { SimSetIgnition(true); });
    console.OnPrompt("Start engine", [] { SimSetEngineRunning(true); });
}

FaultLife::FaultLife(const std::string &vehicle, const std::string &dtc) : base_(ReadVehicle(vehicle)), dtc_(dtc) {}

void FaultLife::Play(ScriptedConsole &console, const std::vector<Change> &changes) {
    for (const Change &c : kFaultLife) console.OnPrompt(c.prompt, [this, c] { Become(c.codes); });
    for (const Change &c : changes) console.OnPrompt(c.prompt, [this, c] { Become(c.codes); });
}

void FaultLife::Become(const Codes &codes) {
    json car = base_;
    json &ecm = car["ecus"][0];
    const json fault = json::array({dtc_}), none = json::array();
    ecm["dtcs"]["pending"] = codes.pending ? fault : none;
    ecm["dtcs"]["stored"] = codes.stored ? fault : none;
    if (ecm["dtcs"].contains("permanent")) ecm["dtcs"]["permanent"] = codes.permanent ? fault : none;
    ecm["mil"] = codes.mil;
    if (codes.stored)
        ecm["freeze_frame"] = {{"dtc", dtc_},
                               {"pids", {{"04", 40}, {"05", 70}, {"0C", 750}, {"0D", 0}, {"11", 15}}}};
    if (codes.grown) {
        // Lifetime and recent values beyond those of Test 5.17, recent
        // ones counted since the clear of Test 9.13.
        ecm["infs"]["16"] = {2, 1452, 2, 1442, 1500, 361500, 600, 90600};
        ecm["infs"]["17"] = {150, 123606, 1020, 988674};
        ecm["infs"]["19"] = {1500, 361500, 600, 90600, 300, 300};
    }
    if (codes.stuckRecent)
        ecm["overrides"] = {{{"request", "09 16"},
                             {"answer", {"49 16 01 00 00 00 03 00 00 05 AC 00 00 00 03 00 00 05 A2 00 00 00 00 "
                                         "00 05 7E 58 00 00 00 00 00 01 5F A8"}}}};
    const bool ignition = SimIgnitionOn(), engine = SimEngineRunning();
    std::string error;
    ASSERT_TRUE(LoadSimVehicleJson(car.dump(), &error)) << error;
    SimSetIgnition(ignition);
    SimSetEngineRunning(engine);
}

Lines TestLines(const Lines &lines, const std::string &number) {
    const std::string header = "TEST: **** Test " + number + " ";
    Lines out;
    for (const std::string &l : lines) {
        if (l.rfind("TEST: ", 0) == 0) {
            if (!out.empty()) break;
            if (l.rfind(header, 0) != 0) continue;
        }
        if (!out.empty() || l.rfind(header, 0) == 0) out.push_back(l);
    }
    return out;
}

Lines Outline(const Lines &lines) {
    Lines out;
    for (const std::string &l : lines)
        for (const char *start : {"TEST: ", "RESULTS: ", "PROMPT: ", "FAILURE: ", "WARNING: "})
            if (l.rfind(start, 0) == 0) out.push_back(l);
    return out;
}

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
const Lines kOutline6_6 = {
    "TEST: **** Test 6.6 (Continue to induce fault - EOBD/IOBD/OBDBr only) ****",
    "PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU,",
    "PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.",
    "RESULTS: **** Test 6.6 PASSED ****",
};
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
Lines Outline9(int milQuestions) {
    Lines lines = {
        "TEST: **** Test 9.1 (Complete Two or More Additional Drive Cycles) ****",
        "PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU",
        "PROMPT: Start engine or activate propulsion system for Hybrid/PHEV.",
    };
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
const Lines kOutline9_7Chosen = {
    "TEST: **** Test 9.7 (Complete Static Test or Continue to Permanent Code Drive Cycle) ****",
    "PROMPT: Do you wish to run the CARB drive cycle portion for Permanent DTCs (Tests 9.8-9.22)? (Enter Yes or No):  "
    "y",
    "RESULTS: **** Test 9.7 PASSED ****",
};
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
    "FAILURE: Test 9.19 is not available in this version of kavel",
    "RESULTS: **** Test 9.19 FAILED ****",
    ContinueAnswered("y"),
    "PROMPT: Stop the vehicle in a safe location and turn the ignition off.",
    "TEST: **** Test 9.20 (Key On) ****",
    "PROMPT: Turn ignition on and Start engine or activate propulsion system for Hybrid/PHEV.",
    "RESULTS: **** Test 9.20 PASSED ****",
    "TEST: **** Test 9.21 (Determine Protocol, Engine Running) ****",
    "RESULTS: **** Test 9.21 PASSED ****",
    "TEST: **** Test 9.22 (Verify Permanent DTCs (Service $0A), Engine Running) ****",
    "RESULTS: **** Test 9.22 PASSED ****",
};
const Lines kOutline9_23 = {
    "TEST: **** Test 9.23 (Clear DTCs (Service $04) with Engine Off) ****",
    "PROMPT: Turn key OFF for 30 seconds or longer, as appropriate for the ECU.",
    "PROMPT: Turn key ON with engine OFF. Do not crank engine.",
    "RESULTS: **** Test 9.23 PASSED ****",
};

