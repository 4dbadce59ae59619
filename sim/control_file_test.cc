// control_file_test.cc - the control file: its text, and what a library applies when it changes
#include "sim/control_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/environment.h"
#include "sim/sim_api.h"
#include "sim/sim_control.h"
#include "sim/sim_test_support.h"
#include "tests/support/system.h"

namespace fs = std::filesystem;

TEST(SimControlText, SettingsRoundTrip) {
    SimControlSettings s;
    s.Ignition = 1;
    s.Engine = 0;
    s.Vehicle = "/cars/my car.json";
    s.Reload = 3;
    s.FlowControlFiltersJ2534_1 = 4;
    s.KAndLLineInit = 0;
    s.EmptyReadTimesOut = 1;
    s.EmptyLastError = 1;
    s.Presence = SIM_DEVICE_IN_USE;
    s.Faults.push_back({7, SIM_READ_MSGS, 0, 0x07, 2});
    s.Faults.push_back({8, SIM_IOCTL, 0x03, 0x08, -1});
    s.TimeScale = 30;
    s.Induced = {"ect-open", "misfire"};
    s.Actions.push_back({1, 1234567890123, "fault induce ect-open"});
    s.Actions.push_back({2, 1234567990123, "key off"});
    std::string text = SimFormatControl(s);
    EXPECT_NE(text.find("ignition on\nengine off\nvehicle /cars/my car.json\nreload 3\ntime-scale 30\n"
                        "induced ect-open\ninduced misfire\nlimit fc1 4\nlimit kl off\n"
                        "limit empty timeout\nlimit lasterror empty\ndevice in-use\n"
                        "fail 7 PassThruReadMsgs 0x0 0x7 2\nfail 8 PassThruIoctl 0x3 0x8 -1\n"
                        "life 1 1234567890123 fault induce ect-open\nlife 2 1234567990123 key off\n"),
              std::string::npos)
        << text;
    SimControlSettings back;
    std::string error;
    ASSERT_TRUE(SimParseControl(text, &back, &error)) << error;
    EXPECT_EQ(SimFormatControl(back), text);
}

TEST(SimControlText, LinesItDoesNotUnderstand) {
    const char *kCases[] = {
        "engine on",                  // running or off
        "fail 1 PassThruFly 0x7 1",   // no such entry point
        "fail 1 PassThruOpen 0 7",    // count missing
        "fail 1 PassThruOpen 0 0 1",  // status 0 is no failure
        "limit fc3 4",
        "limit empty on",             // timeout or empty
        "limit lasterror none",       // text or empty
        "device gone",                // ready, unplugged or in-use
        "device",
        "vehicle",
        "reload x",
        "time-scale 0",               // 1 to 1000
        "induced",                    // the fault's name
        "life 1 99 honk",             // no action of the life
        "life 1 99 idle",             // the seconds missing
        "life 0 99 key off",          // ids start at 1
        "life 1 -5 key off",          // a device time
    };
    for (const char *line : kCases) {
        SCOPED_TRACE(line);
        SimControlSettings s;
        std::string error;
        EXPECT_FALSE(SimParseControl(std::string("# ok\n\nignition on\n") + line + "\n", &s, &error));
        EXPECT_EQ(error, std::string("line 4 is not understood: ") + line);
    }
}

// A library applies the settings of the control file when it changes:
// operator state at once, faults only when they are new to it.
class SimControlPoll : public SimTest {
  protected:
    fs::path dir;
    std::string control;

    void SetUp() override {
        SimTest::SetUp();
        dir = MakeTempFolder("kavel-sim-control");
        ASSERT_FALSE(dir.empty());
        control = (dir / "control").string();
        PlatformSetEnv("KAVEL_SIM_CONTROL", control.c_str());
        LoadSample("compliant-car.json");
    }
    void TearDown() override {
        PlatformSetEnv("KAVEL_SIM_CONTROL", nullptr);
        SimForgetControlFile();
        SimRefuseOpen(nullptr);
        fs::remove_all(dir);
        SimTest::TearDown();
    }
    void Write(const SimControlSettings &s) {
        std::string error;
        ASSERT_TRUE(SimWriteControlFile(control, s, &error)) << error;
    }
};

TEST_F(SimControlPoll, AppliesWhatChanged) {
    SimControlSettings s;
    s.Engine = 1;
    s.Faults.push_back({1, SIM_OPEN, 0, ERR_DEVICE_NOT_CONNECTED, 1});  // there before the library: an earlier run's
    Write(s);
    EXPECT_TRUE(SimPollControlFile());
    EXPECT_TRUE(SimEngineRunning());
    EXPECT_FALSE(SimPollControlFile());
    Open();
    SimPassThruClose(device);

    s.Ignition = 0;
    s.Engine = 0;
    s.Faults.push_back({2, SIM_OPEN, 0, ERR_DEVICE_NOT_CONNECTED, 1});
    Write(s);
    EXPECT_TRUE(SimPollControlFile());
    EXPECT_FALSE(SimIgnitionOn());
    uint32_t id;
    EXPECT_EQ(SimPassThruOpen(nullptr, &id), ERR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(SimPassThruOpen(nullptr, &id), STATUS_NOERROR);

    // The status file says what the simulator presents.
    std::ifstream status(control + ".status");
    std::string text((std::istreambuf_iterator<char>(status)), {});
    EXPECT_NE(text.find("vehicle:  Compliant 2022 US light-duty gasoline car"), std::string::npos) << text;
    EXPECT_NE(text.find("ignition: off\nengine:   off\n"), std::string::npos) << text;
}

// The interface's state is a setting like the ignition: a library that
// starts after it was written applies it at once.
TEST_F(SimControlPoll, AnInterfaceUnpluggedBeforeTheLibraryStarts) {
    SimControlSettings s;
    s.Presence = SIM_DEVICE_UNPLUGGED;
    s.EmptyLastError = 1;
    Write(s);
    EXPECT_TRUE(SimPollControlFile());
    uint32_t id;
    EXPECT_EQ(SimPassThruOpen(nullptr, &id), ERR_DEVICE_NOT_CONNECTED);
    char error[80] = "x";
    EXPECT_EQ(SimPassThruGetLastError(error), STATUS_NOERROR);
    EXPECT_STREQ(error, "");
    s.Presence = SIM_DEVICE_READY;
    Write(s);
    EXPECT_TRUE(SimPollControlFile());
    EXPECT_EQ(SimPassThruOpen(nullptr, &id), STATUS_NOERROR);
    SimPassThruClose(id);
}

TEST_F(SimControlPoll, LoadsTheVehicleItNames) {
    SimControlSettings s;
    s.Vehicle = std::string(KAVEL_SIM_VEHICLES) + "/iso9141-car.json";
    Write(s);
    EXPECT_TRUE(SimPollControlFile());
    char text[1024];
    SimDescribe(text, sizeof text);
    EXPECT_NE(std::string(text).find("protocol: ISO9141, 1 ECUs"), std::string::npos) << text;
    // A file that cannot be read keeps the old vehicle, and opening says why.
    s.Vehicle = (dir / "missing.json").string();
    s.Reload++;
    Write(s);
    EXPECT_TRUE(SimPollControlFile());
    uint32_t id;
    EXPECT_EQ(SimPassThruOpen(nullptr, &id), ERR_FAILED);
    char error[80];
    SimPassThruGetLastError(error);
    EXPECT_EQ(std::string(error), (dir / "missing.json").string() + ": cannot be read");
}

// The operator's actions happen at their own times, even when the library
// sees them all at once later (kavel waited at a prompt meanwhile): here the
// fault was found in the first driving cycle, which the key ended, and
// confirmed in the second.
TEST_F(SimControlPoll, ActionsHappenAtTheirTimes) {
    SimControlSettings s;
    Write(s);
    ASSERT_TRUE(SimPollControlFile());
    const uint64_t t0 = clock.NowUs();
    const char *kActions[][2] = {
        {"0", "fault induce ect-open"}, {"0", "engine start"}, {"11", "key off"}, {"41", "engine start"},
    };
    unsigned id = 1;
    for (const auto &a : kActions)
        s.Actions.push_back({id++, t0 + std::stoull(a[0]) * 1000000, a[1]});
    s.Induced = {"ect-open"};
    s.Ignition = s.Engine = 1;
    clock.AdvanceMs(60000);
    Write(s);
    ASSERT_TRUE(SimPollControlFile());
    char text[4096];
    SimDescribe(text, sizeof text);
    EXPECT_NE(std::string(text).find("run time 19 s"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("cycles:   1 ignition, 2 driving"), std::string::npos) << text;
    EXPECT_NE(std::string(text).find("fault:    ect-open (ECM P0118, 2 trips): induced, pending, confirmed, MIL on, "
                                     "permanent"),
              std::string::npos)
        << text;
    // The file changed in another setting: the actions are not done twice.
    s.FlowControlFiltersJ2534_1 = 5;
    Write(s);
    ASSERT_TRUE(SimPollControlFile());
    SimDescribe(text, sizeof text);
    EXPECT_NE(std::string(text).find("cycles:   1 ignition, 2 driving"), std::string::npos) << text;
}

// An action stamped by another clock than the device's (in-process the
// device runs on the tests' virtual clock, kavel-sim on the machine's) is
// done when the library reads it: the engine started then runs from then on,
// instead of the life standing still until the device's clock reached the
// stamp, or the start going back before the life's last step.
TEST_F(SimControlPoll, AnActionFromAnotherClockIsDoneWhenRead) {
    struct Case {
        const char *what;
        int64_t offsetS;  // the stamp, from the device's time when the library reads it
    } kCases[] = {
        {"a clock hours ahead", 5 * 3600},
        {"a clock behind the life's last step", -600},
    };
    unsigned id = 1;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        SimControlSettings s;
        s.Ignition = s.Engine = 0;
        Write(s);
        SimPollControlFile();
        clock.AdvanceMs(1000);
        char text[4096];
        SimDescribe(text, sizeof text);  // the life followed up to now
        s.Engine = s.Ignition = 1;
        s.Actions.push_back({id++, clock.NowUs() + c.offsetS * 1000000, "engine start"});
        Write(s);
        ASSERT_TRUE(SimPollControlFile());
        clock.AdvanceMs(20000);
        SimDescribe(text, sizeof text);
        EXPECT_NE(std::string(text).find("engine running, 0 km/h, 720 rpm, run time 20 s"), std::string::npos)
            << text;
        s.Engine = s.Ignition = 0;
        s.Actions.push_back({id++, clock.NowUs(), "key off"});
        Write(s);
        ASSERT_TRUE(SimPollControlFile());
    }
}

// A library that starts takes up the state the actions left, not the
// actions; one the vehicle cannot do is refused, and the status says so.
TEST_F(SimControlPoll, AStartingLibraryTakesUpTheState) {
    SimControlSettings s;
    s.Ignition = s.Engine = 1;
    s.TimeScale = 30;
    s.Induced = {"ect-open"};
    s.Actions.push_back({1, clock.NowUs(), "drive carb"});  // an earlier run's
    Write(s);
    ASSERT_TRUE(SimPollControlFile());
    clock.AdvanceMs(1000);
    char text[4096];
    SimDescribe(text, sizeof text);
    EXPECT_NE(std::string(text).find("life:     key on, engine running, 0 km/h, 720 rpm, run time 30 s, standing; "
                                     "time scale 30"),
              std::string::npos)
        << text;
    EXPECT_NE(std::string(text).find("fault:    ect-open (ECM P0118, 2 trips): induced, pending"), std::string::npos)
        << text;
    s.Ignition = s.Engine = 0;
    s.Actions.push_back({2, clock.NowUs(), "key off"});
    s.Actions.push_back({3, clock.NowUs(), "drive carb"});
    Write(s);
    ASSERT_TRUE(SimPollControlFile());
    std::ifstream status(control + ".status");
    std::string written((std::istreambuf_iterator<char>(status)), {});
    EXPECT_NE(written.find("life:     \"drive carb\" not done: the engine is off: start it before driving\n"),
              std::string::npos)
        << written;
}
