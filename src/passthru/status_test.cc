// status_test.cc - the lines that follow a J2534 FAILURE: the status by name and what to check
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "passthru/channel.h"
#include "passthru/passthru_api.h"
#include "passthru/status.h"
#include "tests/support/log_fixture.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kUnplugged =
    "INFORMATION: Check that the pass-thru interface is plugged into this computer and switched on, and that its "
    "driver is installed";
const std::string kInUse =
    "INFORMATION: The pass-thru interface is in use by another program: end that program's use of it and start "
    "kavel again";
const std::string kNoBattery =
    "INFORMATION: The interface reads no battery voltage: check that the vehicle's battery is connected and charged, "
    "that the ignition is on and that the interface sits firmly in the vehicle's diagnostic connector";
const std::string kUnsupported =
    "INFORMATION: The interface's library does not support this protocol or function: the vehicle needs an interface "
    "that does";

// Columns: the call; its status; the battery reading before it (mV, -1 not
// read); the lines after the J2534 FAILURE line.
struct StatusCase {
    const char *call;
    int32_t status;
    int32_t batteryMv;
    Lines lines;
} const kCases[] = {
    {"PassThruOpen", ERR_DEVICE_NOT_CONNECTED, -1, {"INFORMATION: J2534 status 8 is ERR_DEVICE_NOT_CONNECTED", kUnplugged}},
    {"PassThruOpen", ERR_DEVICE_IN_USE, -1, {"INFORMATION: J2534 status 14 is ERR_DEVICE_IN_USE", kInUse}},
    {"PassThruConnect", ERR_NOT_SUPPORTED, 12600, {"INFORMATION: J2534 status 1 is ERR_NOT_SUPPORTED", kUnsupported}},
    {"PassThruConnect", ERR_INVALID_PROTOCOL_ID, 12600,
     {"INFORMATION: J2534 status 3 is ERR_INVALID_PROTOCOL_ID", kUnsupported}},
    // ERR_FAILED says what to check only for a connect without battery voltage.
    {"PassThruConnect", ERR_FAILED, 0, {"INFORMATION: J2534 status 7 is ERR_FAILED", kNoBattery}},
    {"PassThruConnect(29Bit)", ERR_FAILED, 4999, {"INFORMATION: J2534 status 7 is ERR_FAILED", kNoBattery}},
    {"PassThruConnect", ERR_FAILED, 5000, {"INFORMATION: J2534 status 7 is ERR_FAILED"}},
    {"PassThruConnect", ERR_FAILED, -1, {"INFORMATION: J2534 status 7 is ERR_FAILED"}},
    {"PassThruIoctl(LOOPBACK)", ERR_FAILED, 0, {"INFORMATION: J2534 status 7 is ERR_FAILED"}},
    {"In RequestSid - Initial PassThruReadMsgs", ERR_TIMEOUT, 12600, {"INFORMATION: J2534 status 9 is ERR_TIMEOUT"}},
    {"PassThruClose", ERR_INVALID_DEVICE_ID, 12600, {"INFORMATION: J2534 status 26 is ERR_INVALID_DEVICE_ID"}},
    // A vendor's own code.
    {"PassThruIoctl(W4)", 0x10000, 12600,
     {"INFORMATION: J2534 status 65536 is not defined by J2534-1 (the device's own code)"}},
};

TEST_F(LogTest, EveryJ2534FailureIsFollowedByItsStatusByName) {
    const PassThruApi bound = gPassThruApi;
    gPassThruApi = PassThruApi{};  // no device: no text after "PassThruGetLastError="
    for (const StatusCase &c : kCases) {
        SCOPED_TRACE(testing::Message() << c.call << " " << c.status << " " << c.batteryMv);
        gBatteryMillivolts = c.batteryMv;
        const size_t before = LogLines().size();
        LogJ2534Error(c.call, c.status);
        Lines lines = LogLines();
        lines.erase(lines.begin(), lines.begin() + static_cast<long>(before));
        for (std::string &line : lines) line = line.substr(10);  // the "+000000ms " stamp
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "J2534 FAILURE:  " + std::string(c.call) + " returned " + std::to_string(c.status) +
                                "  PassThruGetLastError=(empty)");
        EXPECT_EQ(Lines(lines.begin() + 1, lines.end()), c.lines);
        EXPECT_EQ(std::string(gLastJ2534Failure.Call), c.call);
        EXPECT_EQ(gLastJ2534Failure.Status, c.status);
    }
    gBatteryMillivolts = -1;
    gPassThruApi = bound;
    EXPECT_EQ(gJ2534FailureCount, sizeof kCases / sizeof kCases[0]);
    EXPECT_EQ(GetFailureCount(), 0u);  // the lines after it are no failures of their own
}

TEST(J2534StatusName, EveryCodeOfJ2534Dash1HasItsName) {
    EXPECT_STREQ(J2534StatusName(STATUS_NOERROR), "STATUS_NOERROR");
    EXPECT_STREQ(J2534StatusName(ERR_BUFFER_EMPTY), "ERR_BUFFER_EMPTY");
    for (int32_t code = 0; code <= ERR_INVALID_DEVICE_ID; code++) EXPECT_NE(J2534StatusName(code), nullptr) << code;
    EXPECT_EQ(J2534StatusName(ERR_INVALID_DEVICE_ID + 1), nullptr);
    EXPECT_EQ(J2534StatusName(-1), nullptr);
}

// The screen shows the lines too, unless the failure is for the log only.
TEST_F(LogTest, TheStatusLinesGoWhereTheFailureGoes) {
    console_.ClearScreen();
    LogJ2534Error("PassThruDisconnect", ERR_DEVICE_NOT_CONNECTED, SCREEN_OFF);
    EXPECT_EQ(console_.Screen(), "");
    // Kept off the screen it is expected noise: named, but nothing to check.
    EXPECT_EQ(LogLines().size(), 2u);
    LogJ2534Error("PassThruDisconnect", ERR_DEVICE_NOT_CONNECTED);
    EXPECT_NE(console_.Screen().find("INFORMATION: J2534 status 8 is ERR_DEVICE_NOT_CONNECTED\n" + kUnplugged + "\n"),
              std::string::npos);
}

}  // namespace
