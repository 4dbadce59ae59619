// sim_kavel_test.h - a GoogleTest fixture: the whole program in-process, the simulated vehicle behind it
#pragma once

#include <gtest/gtest.h>

#include <string>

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

    SimLibrary sim;
    KavelRun kavel;
};
