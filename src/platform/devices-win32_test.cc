// devices-win32_test.cc - pass-thru devices from a registry that the test writes itself
#include "platform/devices.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log.h"
#include "passthru/binding.h"
#include "passthru/devices.h"
#include "tests/support/log_fixture.h"
#include "tests/support/scratch_registry.h"

namespace {

// Every test writes its devices into a scratch HKEY_LOCAL_MACHINE.
class RegistryTest : public LogTest {
  protected:
    ~RegistryTest() override { UnloadPassThruLibrary(); }

    // Creates the key `path` below the scratch HKEY_LOCAL_MACHINE.
    void CreateKey(const std::string &path) {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(registry_.Key(), path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void SetValue(const std::string &path, const char *name, DWORD type, const void *data, DWORD size) {
        CreateKey(path);
        ASSERT_EQ(RegSetKeyValueA(registry_.Key(), path.c_str(), name, type, data, size), ERROR_SUCCESS);
    }
    void SetText(const std::string &device, const char *name, const std::string &text) {
        SetValue(kPassThru + device, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
    }
    void SetFlag(const std::string &device, const char *name, DWORD value) {
        SetValue(kPassThru + device, name, REG_DWORD, &value, sizeof value);
    }
    // A device as an installer registers it, with the CAN and ISO15765 flags.
    void AddDevice(const std::string &device, const std::string &name, const std::string &library) {
        SetText(device, "Name", name);
        SetText(device, "FunctionLibrary", library);
        SetFlag(device, "CAN", 1);
        SetFlag(device, "ISO15765", 1);
    }

    DeviceListResult List() {
        gSkipped.clear();
        return PlatformListDevices(found_, MAX_PASSTHRU_DEVICES, &count_, &leftOut_, Skip, where_, sizeof where_);
    }
    static void Skip(const PlatformDevice &d, int) { gSkipped.push_back(d); }
    static std::vector<PlatformDevice> gSkipped;  // the unusable entries of the latest List

    bool Logged(const std::string &line) {
        for (const std::string &l : LogLines())
            if (l.find(line) != std::string::npos) return true;
        return false;
    }

    const std::string kPassThru = "Software\\PassThruSupport.04.04\\";
    PlatformDevice found_[MAX_PASSTHRU_DEVICES];
    int count_ = -1;
    int leftOut_ = -1;
    char where_[256] = "unchanged";

  private:
    ScratchRegistry registry_;
};
std::vector<PlatformDevice> RegistryTest::gSkipped;

// What is there to open decides the result before any device is read.
struct OpenCase {
    const char *create;  // key created below HKEY_LOCAL_MACHINE, null for none
    DeviceListResult result;
} const kOpenCases[] = {
    {nullptr, DEVICES_NO_SOFTWARE_KEY},                              // not even Software
    {"Software", DEVICES_NO_PASSTHRU_KEY},                           // no pass-thru software installed
    {"Software\\PassThruSupport.04.04", DEVICES_OK},                 // installed and removed again: empty
    {"Software\\PassThruSupport.04.04\\", DEVICES_OK},               // the same, written with a backslash
};

TEST_F(RegistryTest, OpeningTheKeys) {
    for (const OpenCase &c : kOpenCases) {
        SCOPED_TRACE(c.create ? c.create : "(nothing)");
        if (c.create) CreateKey(c.create);
        EXPECT_EQ(List(), c.result);
        EXPECT_EQ(count_, 0);
        EXPECT_STREQ(where_, "");  // the registry needs no explanation
    }
}

TEST_F(RegistryTest, ReadsNameLibraryAndProtocolFlags) {
    SetText("Acme", "Name", "Acme Link");
    SetText("Acme", "FunctionLibrary", "C:\\Program Files\\Acme\\acme32.dll");
    SetFlag("Acme", "CAN", 1);
    SetFlag("Acme", "ISO9141", 0);  // present but 0: not supported
    SetFlag("Acme", "ISO15765", 7);  // any non-zero value means supported
    SetText("Acme", "J1850VPW", "1");  // not a DWORD: as if absent
    ASSERT_EQ(List(), DEVICES_OK);
    ASSERT_EQ(count_, 1);
    const PlatformDevice &d = found_[0];
    EXPECT_TRUE(d.Usable);
    EXPECT_STREQ(d.Source, "HKEY_LOCAL_MACHINE\\Software\\PassThruSupport.04.04\\Acme");
    EXPECT_TRUE(d.HasName);
    EXPECT_STREQ(d.Name, "Acme Link");
    EXPECT_TRUE(d.HasLibrary);
    EXPECT_STREQ(d.Library, "C:\\Program Files\\Acme\\acme32.dll");
    EXPECT_EQ(d.LongSize, 4);
    const bool present[DEVICE_PROTOCOL_COUNT] = {true, true, false, true, false, false};
    const uint32_t value[DEVICE_PROTOCOL_COUNT] = {1, 0, 0, 7, 0, 0};
    for (int i = 0; i < DEVICE_PROTOCOL_COUNT; i++) {
        SCOPED_TRACE(kDeviceProtocolNames[i]);
        EXPECT_EQ(d.HasProtocol[i], present[i]);
        if (present[i]) {
            EXPECT_EQ(d.Protocol[i], value[i]);
        }
    }
}

TEST_F(RegistryTest, AKeyWithoutValuesIsStillADevice) {
    CreateKey(kPassThru + "Bare");
    ASSERT_EQ(List(), DEVICES_OK);
    ASSERT_EQ(count_, 1);
    EXPECT_TRUE(found_[0].Usable);
    EXPECT_FALSE(found_[0].HasName);
    EXPECT_FALSE(found_[0].HasLibrary);
    for (int i = 0; i < DEVICE_PROTOCOL_COUNT; i++) EXPECT_FALSE(found_[0].HasProtocol[i]);
}

TEST_F(RegistryTest, AtMostFiftyDevices) {
    for (int i = 0; i < 60; i++) {
        char key[16];
        snprintf(key, sizeof key, "dev%02d", i);
        CreateKey(kPassThru + key);
    }
    ASSERT_EQ(List(), DEVICES_OK);
    EXPECT_EQ(count_, 50);
    EXPECT_EQ(leftOut_, 10);  // counted, so that kavel can say how many were left out
    EXPECT_STREQ(found_[49].Source, "HKEY_LOCAL_MACHINE\\Software\\PassThruSupport.04.04\\dev49");
}

// A cut name only looks different; a cut library path names another file.
TEST_F(RegistryTest, OverlongValues) {
    SetText("Long", "Name", std::string(400, 'n'));
    SetText("Long", "FunctionLibrary", "C:\\" + std::string(296, 'l'));  // 299 characters: still fits
    SetText("TooLong", "FunctionLibrary", "C:\\" + std::string(297, 'l') + ".dll");
    SetValue(kPassThru + "WithNul", "FunctionLibrary", REG_SZ, "C:\\a.dll\0C:\\b.dll", 19);
    ASSERT_EQ(List(), DEVICES_OK);
    ASSERT_EQ(count_, 1);
    EXPECT_TRUE(found_[0].Usable);
    EXPECT_EQ(std::string(found_[0].Name), std::string(299, 'n'));
    EXPECT_EQ(strlen(found_[0].Library), 299u);
    ASSERT_EQ(gSkipped.size(), 2u);
    EXPECT_FALSE(gSkipped[0].Usable);
    EXPECT_STREQ(gSkipped[0].Problem, "FunctionLibrary is longer than 299 characters");
    EXPECT_FALSE(gSkipped[0].HasLibrary);
    EXPECT_STREQ(gSkipped[1].Problem, "FunctionLibrary holds a NUL character");
}

// The whole start-up path: the registry's device is listed, its DLL loaded
// and its entry points bound by their plain names.
TEST_F(RegistryTest, TheRegisteredDeviceIsLoadedAndBound) {
    AddDevice("Fake", "Fake pass-thru", FAKE_PASSTHRU_32);
    ASSERT_EQ(SelectPassThruDevice(), PASS);
    EXPECT_TRUE(Logged("INFORMATION: Device = Fake pass-thru"));
    EXPECT_TRUE(Logged("INFORMATION: ProtocolsSupported = CAN,ISO15765,"));
    EXPECT_FALSE(Logged("Searching for pass-thru devices"));
    uint32_t device = 0;
    ASSERT_EQ(gPassThruApi.PassThruOpen(nullptr, &device), STATUS_NOERROR);
    EXPECT_EQ(device, 0x1234u);
}

struct LoadFailureCase {
    const char *library;
    const char *failure;  // the FAILURE line's text after the library path
} const kLoadFailures[] = {
    {FAKE_PASSTHRU_NOPROGV, "Cannot find PassThruSetProgrammingVoltage function in "},  // one entry point missing
    {"Z:\\no\\such\\passthru.dll", "Cannot load "},                                     // no such file
};

TEST_F(RegistryTest, LoadFailuresNameTheLibrary) {
    for (const LoadFailureCase &c : kLoadFailures) {
        SCOPED_TRACE(c.library);
        AddDevice("Fake", "Fake pass-thru", c.library);
        EXPECT_EQ(SelectPassThruDevice(), FAIL);
        EXPECT_TRUE(Logged(std::string("FAILURE: ") + c.failure + c.library));
        UnloadPassThruLibrary();
    }
    EXPECT_TRUE(Logged("INFORMATION: LoadLibrary: error 126"));  // Windows' own reason for the missing file
}

TEST_F(RegistryTest, MissingKeysAreLoggedAsFailures) {
    EXPECT_EQ(SelectPassThruDevice(), FAIL);
    CreateKey("Software");
    EXPECT_EQ(SelectPassThruDevice(), FAIL);
    CreateKey(kPassThru);
    EXPECT_EQ(SelectPassThruDevice(), FAIL);
    EXPECT_TRUE(Logged("FAILURE: Cannot open HKEY_LOCAL_MACHINE->Software key"));
    EXPECT_TRUE(Logged("FAILURE: Cannot open HKEY_LOCAL_MACHINE->Software->PassThruSupport key"));
    EXPECT_TRUE(Logged("FAILURE: No interfaces found in registry"));
}

}  // namespace
