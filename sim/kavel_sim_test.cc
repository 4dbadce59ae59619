// kavel_sim_test.cc - the kavel-sim command: installing the device, writing the control file
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "sim/control_file.h"
#include "sim/sim_test_support.h"
#include "tests/support/system.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path &p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The command runs with a home and a control file of the test's own.
class SimCommandTest : public ::testing::Test {
  protected:
    fs::path home;
    void SetUp() override {
        home = MakeTempFolder("kavel-sim-home");
        ASSERT_FALSE(home.empty());
    }
    void TearDown() override { fs::remove_all(home); }
    // The command with `args` (split at spaces); its exit code.
    int Run(const std::string &args) {
        ScopedEnv homeVariable("HOME", home.string().c_str());
        ScopedEnv control("KAVEL_SIM_CONTROL", (home / "control").string().c_str());
        std::vector<std::string> words;
        std::istringstream in(args);
        for (std::string w; in >> w;) words.push_back(w);
        return RunProgram(KAVEL_SIM_COMMAND, words, (home / "out").string());
    }
    std::string Output() { return ReadFile(home / "out"); }
};

}  // namespace

#if !defined(_WIN32)
// Device files in $HOME and a shell script are the POSIX way; on Windows the
// command writes the registry key (install-win32_test.cc).

// kavel finds the device by this file, like any Linux pass-thru driver's.
TEST_F(SimCommandTest, InstallWritesTheDeviceFile) {
    ASSERT_EQ(Run("install"), 0) << Output();
    nlohmann::json j = nlohmann::json::parse(ReadFile(home / ".passthru/kavel-sim.json"));
    EXPECT_EQ(j["NAME"], "kavel SIMULATED VEHICLE (not a real vehicle)");
    std::string lib = j["FUNCTION_LIB"];
    EXPECT_TRUE(fs::path(lib).is_absolute());
    EXPECT_TRUE(fs::exists(lib)) << lib;
    EXPECT_EQ(fs::path(lib).filename(), "libkavel-sim.so");
    for (const char *p : {"CAN", "ISO9141", "ISO14230", "ISO15765", "J1850VPW", "J1850PWM"}) EXPECT_EQ(j[p], true) << p;
    EXPECT_EQ(j["LONG_SIZE"], 4);
    // The 64-bit library replaces it, so that exactly one simulated device is listed.
    ASSERT_EQ(Run("install --long-size 8"), 0) << Output();
    EXPECT_FALSE(fs::exists(home / ".passthru/kavel-sim.json"));
    j = nlohmann::json::parse(ReadFile(home / ".passthru/kavel-sim64.json"));
    EXPECT_EQ(j["LONG_SIZE"], 8);
    EXPECT_EQ(fs::path(j["FUNCTION_LIB"].get<std::string>()).filename(), "libkavel-sim64.so");
    ASSERT_EQ(Run("uninstall"), 0);
    EXPECT_FALSE(fs::exists(home / ".passthru/kavel-sim64.json"));
}

// The script the README's run command calls, given the build folder.
TEST_F(SimCommandTest, InstallScriptInstallsTheBuiltLibrary) {
    fs::path build = fs::path(KAVEL_SIM_COMMAND).parent_path().parent_path();
    fs::path script = fs::path(KAVEL_SIM_VEHICLES).parent_path() / "install-device.sh";
    std::string cmd = "HOME='" + home.string() + "' sh '" + script.string() + "' '" + build.string() + "' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    nlohmann::json j = nlohmann::json::parse(ReadFile(home / ".passthru/kavel-sim.json"));
    EXPECT_EQ(fs::path(j["FUNCTION_LIB"].get<std::string>()), fs::absolute(build / "sim/libkavel-sim.so"));
    cmd = "HOME='" + home.string() + "' sh '" + script.string() + "' '" + home.string() + "' 2>/dev/null";
    EXPECT_NE(std::system(cmd.c_str()), 0);  // no build there
}
#endif

TEST_F(SimCommandTest, CommandsWriteTheControlFile) {
    ASSERT_EQ(Run("engine start"), 0) << Output();
    ASSERT_EQ(Run("fail PassThruReadMsgs 0x7 2"), 0) << Output();
    ASSERT_EQ(Run(std::string("vehicle ") + KAVEL_SIM_VEHICLES + "/iso9141-car.json"), 0) << Output();
    ASSERT_EQ(Run("limit fc1 4"), 0) << Output();
    ASSERT_EQ(Run("limit lasterror empty"), 0) << Output();
    ASSERT_EQ(Run("device unplugged"), 0) << Output();
    std::string control = ReadFile(home / "control");
    EXPECT_NE(control.find("ignition on\nengine running\nvehicle "), std::string::npos) << control;
    EXPECT_NE(control.find("iso9141-car.json\nreload 1\nlimit fc1 4\nlimit lasterror empty\ndevice unplugged\n"
                           "fail 1 PassThruReadMsgs 0x0 0x7 2\n"),
              std::string::npos)
        << control;
    ASSERT_EQ(Run("ignition off"), 0);
    EXPECT_NE(ReadFile(home / "control").find("ignition off\nengine off\n"), std::string::npos);
    EXPECT_EQ(Run("engine idle"), 2);
    EXPECT_NE(Output().find("usage: kavel-sim COMMAND"), std::string::npos);
    EXPECT_EQ(Output().find("kavel-sim: \"idle\" is not understood\n"), 0u) << Output();
    EXPECT_EQ(Run("vehicle /nonexistent.json"), 1);
    EXPECT_EQ(Output(), "/nonexistent.json: cannot be read\n");
    ASSERT_EQ(Run("reset"), 0);
    EXPECT_FALSE(fs::exists(home / "control"));
}

TEST_F(SimCommandTest, CheckReadsAVehicleFile) {
    EXPECT_EQ(Run(std::string("check ") + KAVEL_SIM_VEHICLES + "/heavy-duty-diesel.json"), 0);
    EXPECT_NE(Output().find("\"2023 European heavy-duty diesel truck\", 250K ISO15765 29 Bit, 12 ECUs"), std::string::npos)
        << Output();
}

// A word the command does not understand is named; --help is not an error.
// Columns: the command line; the exit code; how the output starts.
struct WordCase {
    const char *args;
    int exitCode;
    const char *starts;
} const kWordCases[] = {
    {"--help", 0, "usage: kavel-sim COMMAND\n"},
    {"ignition", 2, "kavel-sim: \"ignition\" needs another word\n"},
    {"ignition on now", 2, "kavel-sim: \"now\" is not understood\n"},
    {"limit fc3 4", 2, "kavel-sim: \"fc3\" is not understood\n"},
    {"limit fc1 256", 2, "kavel-sim: \"256\" is not understood\n"},
    {"fail PassThruRead 0x7", 2, "kavel-sim: \"PassThruRead\" is not understood\n"},
    {"install --long-size 6", 2, "kavel-sim: \"6\" is not understood\n"},
    {"status now", 2, "kavel-sim: \"now\" is not understood\n"},
    {"ignite", 2, "kavel-sim: \"ignite\" is not understood\n"},
    {"device gone", 2, "kavel-sim: \"gone\" is not understood\n"},
    {"device", 2, "kavel-sim: \"device\" needs another word\n"},
    {"limit lasterror none", 2, "kavel-sim: \"none\" is not understood\n"},
};

TEST_F(SimCommandTest, NamesTheWordItDoesNotUnderstand) {
    for (const WordCase &c : kWordCases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(Run(c.args), c.exitCode);
        EXPECT_EQ(Output().rfind(c.starts, 0), 0u) << Output();
        EXPECT_NE(Output().find("usage: kavel-sim COMMAND\n"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(home / "control"));  // nothing was changed
}

// The vehicle the control file requests shows beside the one the library
// presents until the library has taken it up.
TEST_F(SimCommandTest, StatusShowsARequestedVehicleUntilItIsPresented) {
    const std::string iso9141 = std::string(KAVEL_SIM_VEHICLES) + "/iso9141-car.json";
    ASSERT_EQ(Run("vehicle " + iso9141), 0) << Output();
    ASSERT_EQ(Run("status"), 0);
    EXPECT_NE(Output().find("no simulator library has run yet"), std::string::npos) << Output();
    const std::string waiting = "requested: " + fs::absolute(iso9141).string() +
                                " (not presented yet: the library reads it at its next call)\n";
    EXPECT_NE(Output().find(waiting), std::string::npos) << Output();

    // The library (its own code, in-process) takes the request up at its next call.
    {
        ScopedEnv control("KAVEL_SIM_CONTROL", (home / "control").string().c_str());
        SimForgetControlFile();
        ASSERT_TRUE(SimPollControlFile());
        SimForgetControlFile();
    }
    ASSERT_EQ(Run("status"), 0);
    EXPECT_EQ(Output().rfind("vehicle:  ", 0), 0u) << Output();
    EXPECT_NE(Output().find("protocol: ISO9141, 1 ECUs\n"), std::string::npos) << Output();
    EXPECT_EQ(Output().find("requested: "), std::string::npos) << Output();

    // Asked again (a reload): waiting until the library has read it again.
    ASSERT_EQ(Run("vehicle " + iso9141), 0) << Output();
    ASSERT_EQ(Run("status"), 0);
    const std::string out = Output();
    EXPECT_NE(out.find("\n" + waiting + "protocol: ISO9141"), std::string::npos) << out;  // beside the vehicle line
}

// Which vehicle a library presents when it starts: what make run says.
TEST_F(SimCommandTest, VehicleWithoutAFileSaysWhatIsPresented) {
    ScopedEnv vehicle("KAVEL_SIM_VEHICLE", nullptr);
    ASSERT_EQ(Run("vehicle"), 0) << Output();
    EXPECT_NE(Output().find("compliant-car.json: \"Compliant 2022 US light-duty gasoline car\", 500K ISO15765 11 Bit, "
                            "2 ECUs (the default; another: kavel-sim vehicle FILE)\n"),
              std::string::npos)
        << Output();
    ASSERT_EQ(Run(std::string("vehicle ") + KAVEL_SIM_VEHICLES + "/iso9141-car.json"), 0);
    ASSERT_EQ(Run("vehicle"), 0) << Output();
    EXPECT_NE(Output().find("iso9141-car.json: \""), std::string::npos) << Output();
    EXPECT_NE(Output().find("(kavel-sim vehicle, in "), std::string::npos) << Output();
}

// The actions of the vehicle's life go into the control file with their
// time and the state they leave; one the vehicle cannot do is refused with
// its reason and leaves the file as it was.
TEST_F(SimCommandTest, LifeActionsWriteTheControlFile) {
    struct Case {
        const char *args;
        int exitCode;
        const char *output;  // the start of it
    } const kCases[] = {
        {"fault repair ect-open", 1,
         "kavel-sim: fault \"ect-open\" is not induced: there is nothing to repair; nothing changed\n"},
        {"drive carb", 1, "kavel-sim: the engine is off: start it before driving; nothing changed\n"},
        {"fault induce oil-leak", 1,
         "kavel-sim: no fault \"oil-leak\" (this vehicle's faults: ect-open, misfire); nothing changed\n"},
        {"time-scale 0", 2, "kavel-sim: \"0\" is not understood\nkavel-sim: time-scale takes a whole number"},
        {"fault induce", 2, "kavel-sim: \"induce\" needs another word\n"},
        {"fault induce ect-open", 0, ""},
        {"fault induce ect-open", 1, "kavel-sim: fault \"ect-open\" is induced already; nothing changed\n"},
        {"engine start", 0, ""},
        {"drive moon", 1, "kavel-sim: no drive \"moon\" (this vehicle's drives: carb, short, highway); nothing changed\n"},
        {"drive", 0, ""},
        {"time-scale 30", 0, ""},
        {"pass 0", 2, "kavel-sim: \"0\" is not understood\nkavel-sim: pass takes seconds from 1 to 86400"},
        {"key off", 0, ""},
        {"pass 30", 0, ""},  // a wait with the key off
        {"idle 60", 1, "kavel-sim: the engine is off: start it before idling; nothing changed\n"},
        {"fault repair ect-open", 0, ""},
    };
    std::string before;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(Run(c.args), c.exitCode);
        EXPECT_EQ(Output().rfind(c.output, 0), 0u) << Output();
        const std::string control = ReadFile(home / "control");
        if (c.exitCode != 0) {
            EXPECT_EQ(control, before);
        }
        before = control;
    }
    // What a starting library takes up, and the actions with their stamps.
    EXPECT_NE(before.find("ignition off\nengine off\ntime-scale 30\n"), std::string::npos) << before;
    EXPECT_EQ(before.find("induced"), std::string::npos) << before;
    std::vector<std::string> actions;
    std::istringstream in(before);
    for (std::string line; std::getline(in, line);) {
        unsigned id;
        unsigned long long at;
        char words[64];
        if (sscanf(line.c_str(), "life %u %llu %63[^\n]", &id, &at, words) == 3) actions.push_back(words);
    }
    EXPECT_EQ(actions, (std::vector<std::string>{"fault induce ect-open", "engine start", "drive", "time-scale 30",
                                                 "key off", "pass 30", "fault repair ect-open"}));
    // No vehicle was requested, so the status names none as waiting.
    ASSERT_EQ(Run("status"), 0);
    EXPECT_EQ(Output().find("requested: "), std::string::npos) << Output();
}
