// install-win32_test.cc - kavel-sim's registry key, and kavel finding, loading and opening kavel-sim.dll through it
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "passthru/binding.h"
#include "passthru/devices.h"
#include "platform/devices.h"
#include "sim/install.h"
#include "sim/sim_test_support.h"
#include "tests/support/log_fixture.h"
#include "tests/support/scratch_registry.h"
#include "tests/support/system.h"

namespace {

// The key goes into a scratch HKEY_LOCAL_MACHINE; the DLL, loaded for real,
// keeps its control and status files in a folder of the test's own.
class SimInstallTest : public LogTest {
  protected:
    SimInstallTest() : dir_(MakeTempFolder("kavel-sim-install")), control_("KAVEL_SIM_CONTROL", Control().c_str()) {}
    ~SimInstallTest() override {
        UnloadPassThruLibrary();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Control() const { return dir_ + "\\control"; }

    ScratchRegistry registry_;
    std::string dir_;
    ScopedEnv control_;
};

}  // namespace

TEST_F(SimInstallTest, KavelListsLoadsAndOpensTheRegisteredDevice) {
    ASSERT_EQ(kSimDeviceCount, 1);  // the 32-bit-long DLL only
    const SimDeviceEntry &d = kSimDevices[0];
    std::string where, error;
    ASSERT_TRUE(SimInstallEntry(d, &where, &error)) << error;
    EXPECT_EQ(where, "HKEY_LOCAL_MACHINE\\Software\\PassThruSupport.04.04\\kavel-sim");
    std::string library = std::filesystem::absolute(KAVEL_SIM_LIBRARY).string();

    ASSERT_EQ(SelectPassThruDevice(), PASS);
    ASSERT_EQ(gDeviceCount, 1);
    const std::vector<std::string> expected = {
        "+000000ms INFORMATION: Device = kavel SIMULATED VEHICLE (not a real vehicle)",
        "+000000ms INFORMATION: ProtocolsSupported = CAN,ISO9141,ISO14230,ISO15765,J1850VPW,J1850PWM,",
        "+000000ms INFORMATION: Loading " + library + " library",
        "",
    };
    EXPECT_EQ(LogLines(), expected);
    ASSERT_NO_FATAL_FAILURE(SimExpectBoundDefaultVehicle());
    EXPECT_TRUE(UnloadPassThruLibrary());
    // The library wrote what it presents beside its control file.
    EXPECT_TRUE(std::filesystem::exists(Control() + ".status"));
}

// Installing twice leaves one device; uninstalling leaves the key of all
// pass-thru devices, empty, as a vendor's uninstaller does.
TEST_F(SimInstallTest, InstallReplacesAndUninstallRemoves) {
    std::string where, error;
    ASSERT_TRUE(SimInstallEntry(kSimDevices[0], &where, &error)) << error;
    ASSERT_TRUE(SimInstallEntry(kSimDevices[0], &where, &error)) << error;
    PlatformDevice found[MAX_PASSTHRU_DEVICES];
    int count = -1, leftOut = -1;
    char place[64];
    ASSERT_EQ(PlatformListDevices(found, MAX_PASSTHRU_DEVICES, &count, &leftOut, nullptr, place, sizeof place), DEVICES_OK);
    ASSERT_EQ(count, 1);
    for (int i = 0; i < DEVICE_PROTOCOL_COUNT; i++) {
        SCOPED_TRACE(kDeviceProtocolNames[i]);
        EXPECT_TRUE(found[0].HasProtocol[i]);
        EXPECT_EQ(found[0].Protocol[i], 1u);
    }
    EXPECT_TRUE(SimRemoveEntry(kSimDevices[0], &where));
    EXPECT_FALSE(SimRemoveEntry(kSimDevices[0], &where));  // nothing left to remove
    ASSERT_EQ(PlatformListDevices(found, MAX_PASSTHRU_DEVICES, &count, &leftOut, nullptr, place, sizeof place), DEVICES_OK);
    EXPECT_EQ(count, 0);
}
