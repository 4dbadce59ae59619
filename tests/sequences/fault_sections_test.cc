// fault_sections_test.cc - static sections 6 to 9 against the simulated vehicle, the operator acting at each prompt
//
// The vehicle's fault is played by vehicle files: when the operator has done
// what a prompt asks (induced the fault, driven a cycle with it, repaired
// it), the vehicle takes the state of its codes that this gives.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/user_input.h"
#include "log/log.h"
#include "obd/protocol.h"
#include "platform/clock.h"
#include "sequences/sections.h"
#include "sim/sim_control.h"
#include "tests/support/engine_fixture.h"
#include "verify/dtc/dtc.h"
#include "verify/sid09/vehicle_information.h"

namespace {

using Lines = std::vector<std::string>;
using nlohmann::json;

// The codes of the ECM's fault, as the vehicle reports them.
struct Codes {
    bool pending, stored, permanent, mil;
};

json ReadVehicle(const std::string &file) {
    std::ifstream in(std::string(KAVEL_SIM_VEHICLES) + "/" + file);
    std::stringstream ss;
    ss << in.rdbuf();
    return json::parse(ss.str(), nullptr, true, true);
}

class FaultSectionsTest : public EngineSimTest {
  protected:
    FaultSectionsTest() {}
    ~FaultSectionsTest() override {
        ReleaseDtcList();
        gPendingDTCExpected = gConfirmedDTCExpected = gFaultRepairedCycles = gPermanentDTCExpected = 0;
        gEngineRunning = 0;
    }

    // The car with the ECM's codes in `codes` (its freeze frame with the
    // stored code), keeping the key and the engine as they are.
    void Become(const Codes &codes) {
        json car = base_;
        json &ecm = car["ecus"][0];
        const json fault = json::array({"P0118"}), none = json::array();
        ecm["dtcs"] = {{"pending", codes.pending ? fault : none},
                       {"stored", codes.stored ? fault : none},
                       {"permanent", codes.permanent ? fault : none}};
        ecm["mil"] = codes.mil;
        if (codes.stored)
            ecm["freeze_frame"] = {{"dtc", "P0118"},
                                   {"pids", {{"04", 40}, {"05", 70}, {"0C", 750}, {"0D", 0},
                                             {"11", 15}}}};
        const bool ignition = SimIgnitionOn(), engine = SimEngineRunning();
        std::string error;
        ASSERT_TRUE(LoadSimVehicleJson(car.dump(), &error)) << error;
        SimSetIgnition(ignition);
        SimSetEngineRunning(engine);
    }

    // The operator: key and engine as the prompts say.
    void Operator() {
        for (const char *off : {"Turn key off", "Turn key OFF", "Turn ignition OFF", "turn the ignition off"})
            console_.OnPrompt(off, [] { SimSetIgnition(false); });
        for (const char *on : {"Turn key ON", "Turn ignition on"}) console_.OnPrompt(on, [] { SimSetIgnition(true); });
        console_.OnPrompt("Start engine", [] { SimSetEngineRunning(true); });
    }

    // What section 5 leaves: the protocol found, the codes cleared with the
    // engine running, the counters of Test 5.17 saved, the engine idling.
    void AfterSection5(const std::string &vehicle, const VehicleAnswers &answers) {
        base_ = ReadVehicle(vehicle);
        Connect(vehicle, answers);
        ASSERT_EQ(AllocateDtcList(), PASS);
        SimSetEngineRunning(true);
        gEngineRunning = 1;
        gTestSection = 5;
        gTestSubsection = 9;
        ASSERT_EQ(ClearDTCs(), PASS);
        gTestSubsection = 17;
        EXPECT_EQ(VerifyVehicleInformation(), PASS);
        MarkLog();
    }

    // Sections 6 to 9 as the static run chains them.
    int RunSections() {
        int (*const sections[])() = {TestSection6, TestSection7, TestSection8, TestSection9};
        for (int s = 6; s <= 9; s++) {
            PlatformSleepMs(5000);
            gTestSection = s;
            if (sections[s - 6]() != PASS) return FAIL;
        }
        return PASS;
    }

    json base_;
};

TEST_F(FaultSectionsTest, Explore) {
    AfterSection5("compliant-car.json", DescribedVehicle(2, US_OBDII, 2022));
    Operator();
    console_.OnPrompt("induce a failure", [this] { Become({true, false, false, false}); });
    console_.OnPrompt("illuminate the MIL", [this] { Become({true, true, true, true}); });
    console_.OnPrompt("(this completes one driving cycle)", [this] { Become({false, true, true, true}); });
    console_.OnPrompt("Is MIL OFF?", [this] { Become({false, true, false, false}); });
    console_.OnPrompt("allows permanent code", [this] { Become({true, true, true, true}); });
    console_.OnPrompt("Stop the vehicle", [this] { Become({false, false, false, false}); });
    for (int i = 0; i < 200; i++) console_.Answer("y");
    int r = RunSections();
    for (const std::string &l : WithoutTrace(Logged())) printf("%s\n", l.c_str());
    printf("result %d left %zu\n", r, console_.AnswersLeft());
}

}  // namespace
