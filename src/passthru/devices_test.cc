/*
 * Tests device enumeration and selection against device files written into a test home folder. A
 * test writes the files it needs, calls EnumeratePassThruDevices or SelectPassThruDevice, then
 * checks the global table and the log or screen text. Typed answers are queued on the console
 * before the call that reads them. The tests that select a device load a fake library through the
 * binding, so they can check or call the bound entry points.
 */
#include "passthru/devices.h"

#include "passthru/binding.h"
#include "tests/support/device_home.h"
#include "log/log.h"
#include "tests/support/log_fixture.h"

namespace {

class DevicesTest : public LogTest {
  protected:
    // The bound entry points are global, so the library is unloaded to leave nothing behind for
    // the next test. This body runs before `home_` is destroyed.
    ~DevicesTest() override { UnloadPassThruLibrary(); }
    DeviceHome home_;
};

TEST_F(DevicesTest, ListsDevicesInFileNameOrderAndSkipsBadFiles) {
    home_.WriteDeviceFile("b-vendor.json",
                          R"({"NAME": "Vendor B", "FUNCTION_LIB": "~/lib/b.so", "CAN": 1, "ISO9141": 0,
                              "ISO15765": true, "J1850PWM": true, "LONG_SIZE": 8})");
    home_.WriteDeviceFile("a-broken.json", "{ \"NAME\": \"half");
    home_.WriteDeviceFile("c-number-name.json", R"({"NAME": 7, "FUNCTION_LIB": "/x.so"})");
    home_.WriteDeviceFile("d-flag.json", R"({"NAME": "D", "FUNCTION_LIB": "/d.so", "CAN": "yes"})");
    home_.WriteDeviceFile("e-width.json", R"({"NAME": "E", "FUNCTION_LIB": "/e.so", "LONG_SIZE": 2})");
    // Neither a name nor LONG_SIZE is required: the row gets an empty name and the default width
    // of 4.
    home_.WriteDeviceFile("f-noname.json", R"({"FUNCTION_LIB": "/f.so"})");
    home_.WriteDeviceFile("readme.txt", "not a device");
    ASSERT_EQ(EnumeratePassThruDevices(), PASS);
    ASSERT_EQ(gDeviceCount, 2);
    EXPECT_STREQ(gDeviceTable[0].Name, "Vendor B");
    EXPECT_EQ(std::string(gDeviceTable[0].Library), home_.Path() + "/lib/b.so");
    EXPECT_EQ(gDeviceTable[0].LongSize, 8);
    EXPECT_STREQ(gDeviceTable[1].Name, "");  // a device without a name is listed with an empty one
    EXPECT_EQ(gDeviceTable[1].LongSize, 4);
    const std::string dir = home_.DeviceFolder();
    // Warnings stand where their files sort: a-broken comes before the first usable device, and c,
    // d and e come between the two. ISO9141 was given as 0 and is missing from the list, the
    // nameless device has no Device line, and readme.txt is passed over without a warning.
    std::vector<std::string> expected = {
        "+000000ms INFORMATION: Searching for pass-thru devices in " + dir,
        "+000000ms WARNING: Device file " + dir + "/a-broken.json skipped: is not valid JSON",
        "+000000ms INFORMATION: Device = Vendor B",
        "+000000ms INFORMATION: ProtocolsSupported = CAN,ISO15765,J1850PWM,",
        "+000000ms WARNING: Device file " + dir + "/c-number-name.json skipped: \"NAME\" is not a string",
        "+000000ms WARNING: Device file " + dir + "/d-flag.json skipped: \"CAN\" is neither true, false, 0 nor 1",
        "+000000ms WARNING: Device file " + dir + "/e-width.json skipped: \"LONG_SIZE\" is neither 4 nor 8",
        "+000000ms INFORMATION: ProtocolsSupported = ",
    };
    EXPECT_EQ(LogLines(), expected);
}

// Only usable devices count towards the fifty; the rest are named or counted.
TEST_F(DevicesTest, AtMostFiftyUsableDevices) {
    // Fifteen more than the table's 50 rows. The zero-padded numbers make file-name order match
    // counting order, so the fiftieth row must be dev49.
    for (int i = 0; i < 65; i++) {
        char name[32];
        snprintf(name, sizeof name, "dev%02d.json", i);
        home_.AddDevice(name, name, "/lib.so");
    }
    ASSERT_EQ(EnumeratePassThruDevices(), PASS);
    EXPECT_EQ(gDeviceCount, 50);
    EXPECT_STREQ(gDeviceTable[49].Name, "dev49.json");
    EXPECT_EQ(LogLines().back(),
              "+000000ms WARNING: 15 more pass-thru devices are installed; only the first 50 are offered");
}

TEST_F(DevicesTest, FiftyBadFilesDoNotHideAGoodDevice) {
    // As many bad files as the table has rows, and "bad" sorts before "good", so the good one
    // comes last. If bad files used up rows, it would be lost.
    for (int i = 0; i < 50; i++) home_.WriteDeviceFile("bad" + std::to_string(100 + i) + ".json", "{");
    home_.AddDevice("good.json", "Good", "/good.so");
    ASSERT_EQ(EnumeratePassThruDevices(), PASS);
    ASSERT_EQ(gDeviceCount, 1);
    EXPECT_STREQ(gDeviceTable[0].Name, "Good");
    EXPECT_EQ(gDeviceTable[0].Source, home_.DeviceFolder() + "/good.json");
}

// A device file's texts can neither act on the terminal nor forge a log line,
// and a library path with a NUL in it (which would name another file) is refused.
TEST_F(DevicesTest, OutsideTextIsShownEscaped) {
    // The raw string leaves these escapes to the JSON parser, so the name really holds ESC, CR, LF
    // and BEL. The log must show them as \x1B, \x0D, \x0A and \x07 on a single line.
    home_.WriteDeviceFile("a.json", R"({"NAME": "Acme\u001b[2J\r\nFAILURE: fake line\u0007", "FUNCTION_LIB": "/a.so"})");
    home_.WriteDeviceFile("b.json", R"({"NAME": "B", "FUNCTION_LIB": "/lib/b.so\u0000/tmp/evil.so"})");
    // Letters outside ASCII are not control bytes and must come through unchanged.
    home_.WriteDeviceFile("c.json", R"({"NAME": "Bäcker", "FUNCTION_LIB": "/c.so"})");
    ASSERT_EQ(EnumeratePassThruDevices(), PASS);
    ASSERT_EQ(gDeviceCount, 2);
    const std::string dir = home_.DeviceFolder();
    std::vector<std::string> expected = {
        "+000000ms INFORMATION: Searching for pass-thru devices in " + dir,
        "+000000ms INFORMATION: Device = Acme\\x1B[2J\\x0D\\x0AFAILURE: fake line\\x07",
        "+000000ms INFORMATION: ProtocolsSupported = ",
        "+000000ms WARNING: Device file " + dir + "/b.json skipped: \"FUNCTION_LIB\" holds a NUL character",
        "+000000ms INFORMATION: Device = Bäcker",
        "+000000ms INFORMATION: ProtocolsSupported = ",
    };
    EXPECT_EQ(LogLines(), expected);
    EXPECT_EQ(console_.Screen().find('\x1b'), std::string::npos);
}

TEST_F(DevicesTest, NoDeviceFails) {
    // Enumeration itself passes with no device files; the FAIL comes from the check for zero
    // devices in SelectPassThruDevice.
    EXPECT_EQ(SelectPassThruDevice(), FAIL);
    std::vector<std::string> expected = {
        "+000000ms INFORMATION: Searching for pass-thru devices in " + home_.DeviceFolder(),
        "+000000ms FAILURE: No interfaces found in registry",
        "+000000ms INFORMATION: No usable device file (*.json) in " + home_.DeviceFolder() +
            ": a pass-thru device is installed by its driver as one JSON file there (the simulated vehicle: "
            "kavel-sim install)",
    };
    EXPECT_EQ(LogLines(), expected);
}

TEST_F(DevicesTest, OneDeviceIsTakenWithoutAQuestion) {
    home_.AddDevice("one.json", "Only", FAKE_PASSTHRU_32);
    ASSERT_EQ(SelectPassThruDevice(), PASS);
    EXPECT_EQ(console_.Screen().find("(Q01)"), std::string::npos);
    // The "Device %d selected" line belongs to the question, so it must be missing too.
    EXPECT_EQ(LogText().find("selected"), std::string::npos);
    EXPECT_NE(LogText().find("INFORMATION: Loading " FAKE_PASSTHRU_32 " library\n\n"), std::string::npos);
    // The build line goes to the screen only.
    EXPECT_NE(console_.Screen().find("**** Norvik Kavel-3 Build Revision 17.07.00"), std::string::npos);
    EXPECT_EQ(LogText().find("Norvik"), std::string::npos);
    EXPECT_NE(gPassThruApi.PassThruOpen, nullptr);
}

TEST_F(DevicesTest, TheOperatorPicksOneOfSeveral) {
    home_.AddDevice("1.json", "First", "/first.so");
    // The last argument is the width of the library's longs, which sends its calls through the
    // 64-bit adapters. The other two paths are only listed, never loaded.
    home_.AddDevice("2.json", "Second", FAKE_PASSTHRU_64, 8);
    home_.AddDevice("3.json", "Third", "/third.so");
    // 0 and 4 lie outside 1-3; "x" and the empty line both turn into 0. The input is still open,
    // so the empty line asks again instead of ending in FAIL.
    for (const char *a : {"0", "4", "x", "", "2"}) console_.Answer(a);  // only 2 is a device number
    ASSERT_EQ(SelectPassThruDevice(), PASS);
    EXPECT_EQ(console_.AnswersLeft(), 0u);
    std::string screen = console_.Screen();
    EXPECT_NE(screen.find("\nPROMPT: (Q01) Select tool from following list:\n\n"
                          "    1 First (/first.so)\n    2 Second (" FAKE_PASSTHRU_64 ")\n    3 Third (/third.so)\n"),
              std::string::npos);
    size_t asked = 0;
    for (size_t at = screen.find("\nEnter device number (1-3): "); at != std::string::npos;
         at = screen.find("\nEnter device number (1-3): ", at + 1))
        asked++;
    EXPECT_EQ(asked, 5u);
    // The log holds the question and the list as the screen shows them (not the device-number prompts).
    EXPECT_NE(LogText().find("\n+000000ms PROMPT: (Q01) Select tool from following list:\n\n"
                             "    1 First (/first.so)\n    2 Second (" FAKE_PASSTHRU_64 ")\n    3 Third (/third.so)\n"
                             "+000000ms INFORMATION: Device 2 selected\n"),
              std::string::npos)
        << LogText();
    uint32_t device = 0;
    EXPECT_EQ(gPassThruApi.PassThruOpen(nullptr, &device), STATUS_NOERROR);  // through the 64-bit adapters
    // The library works with 64-bit longs while `device` has 32 bits, so the id must arrive
    // converted.
    EXPECT_EQ(device, 0x1234u);
}

}  // namespace
