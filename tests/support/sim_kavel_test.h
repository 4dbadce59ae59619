// sim_kavel_test.h - a GoogleTest fixture: the whole program in-process, the simulated vehicle behind it
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/sim_control.h"
#include "tests/support/kavel_run.h"
#include "tests/support/sim_binding.h"
#include "tests/support/sim_library.h"

// A fresh program run (KavelRun) whose device is the simulator, reached
// through kavel's own device loading, with the request engine's state as at
// program start; the vehicle is loaded by the test.
class SimKavelTest : public ::testing::Test {
  protected:
    SimKavelTest() {
        ResetEngineGlobals();
        SimLibrary::AddDevice(kavel.home);
    }
    ~SimKavelTest() override { ResetEngineGlobals(); }

    // A file of sim/vehicles (or a path), or a vehicle file's JSON text.
    void Vehicle(const std::string &file) {
        std::string error;
        ASSERT_TRUE(LoadSimVehicle(file, &error)) << error;
    }
    void VehicleText(const std::string &json) {
        std::string error;
        ASSERT_TRUE(LoadSimVehicleJson(json, &error)) << error;
    }
    // A program run of its own, for one of a table's cases (the fixture's is
    // not used): the engine's state as at program start, the simulator reset
    // (a run before may have left the device open), its device file written
    // and `vehicle` (a file of sim/vehicles, or a path) loaded.
    std::unique_ptr<KavelRun> FreshRun(const std::string &vehicle) {
        ResetEngineGlobals();
        SimReset();
        auto run = std::make_unique<KavelRun>();
        SimLibrary::AddDevice(run->home);
        Vehicle(vehicle);
        return run;
    }

    SimLibrary sim;
    KavelRun kavel;
};
