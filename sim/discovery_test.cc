// discovery_test.cc - kavel, given the simulated device as its only device file, lists, loads and opens it
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "passthru/binding.h"
#include "passthru/devices.h"
#include "sim/sim_test_support.h"
#include "tests/support/device_home.h"
#include "tests/support/log_fixture.h"

namespace {

// The device is installed by the command the README's run command uses.
class SimDiscoveryTest : public LogTest {
  protected:
    // Runs even when an ASSERT ends the test halfway, so a library still loaded at that point does
    // not stay loaded into the next test.
    ~SimDiscoveryTest() override { UnloadPassThruLibrary(); }
    void Install(const char *args) {
        // The single quotes keep a command path with spaces in one piece, while args stays outside
        // them so that the shell splits "--long-size 8" into two words.
        std::string cmd = std::string("'") + KAVEL_SIM_COMMAND + "' install " + args + " >/dev/null";
        // A failed ASSERT returns from this helper alone, which is why the test wraps the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    DeviceHome home_;
};

}  // namespace

TEST_F(SimDiscoveryTest, KavelListsLoadsAndOpensTheSimulatedDevice) {
    struct Case {
        const char *InstallArgs;
        const char *Library;
        const char *Name;
    };
    const Case kCases[] = {
        {"", KAVEL_SIM_LIBRARY, "kavel SIMULATED VEHICLE (not a real vehicle)"},
        {"--long-size 8", KAVEL_SIM64_LIBRARY, "kavel SIMULATED VEHICLE, 64-bit longs (not a real vehicle)"},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.Library);
        // The log keeps growing across both cases, so each one compares just the lines added after
        // this count.
        size_t before = LogLines().size();
        ASSERT_NO_FATAL_FAILURE(Install(c.InstallArgs));
        ASSERT_EQ(SelectPassThruDevice(), PASS);
        // Both cases share one home folder, so the second install must not leave the first device
        // listed beside its own.
        ASSERT_EQ(gDeviceCount, 1);
        std::vector<std::string> lines = LogLines();
        std::vector<std::string> expected = {
            "+000000ms INFORMATION: Searching for pass-thru devices in " + home_.DeviceFolder(),
            std::string("+000000ms INFORMATION: Device = ") + c.Name,
            "+000000ms INFORMATION: ProtocolsSupported = CAN,ISO9141,ISO14230,ISO15765,J1850VPW,J1850PWM,",
            std::string("+000000ms INFORMATION: Loading ") + c.Library + " library",
            "",
        };
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()), expected);
        ASSERT_NO_FATAL_FAILURE(SimExpectBoundDefaultVehicle());
        // The second case needs the first library gone before it selects its own.
        EXPECT_TRUE(UnloadPassThruLibrary());
    }
}
