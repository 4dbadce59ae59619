#include "passthru/binding.h"

#include <cstring>
#include <string>
#include <vector>

#include "log/log.h"
#include "tests/support/log_fixture.h"

namespace {

class BindingTest : public LogTest {
  protected:
    // Runs even when an ASSERT has ended the test early, so no library stays loaded for the next
    // test. It also runs after a test that has already unloaded or never loaded, so unloading
    // twice has to be harmless.
    ~BindingTest() override { UnloadPassThruLibrary(); }
};

// Both widths of unsigned long: every value must cross the boundary intact.
struct WidthCase {
    const char *library;
    // Passed to LoadPassThruLibrary as the width of the library's longs; it has to agree with the
    // library or PassThruOpen refuses.
    int longSize;
    const char *firmware;  // the library reports its own width
} const kWidthCases[] = {
    {FAKE_PASSTHRU_32, 4, "fake firmware 4"},
    // Windows' unsigned long is 32 bits wide, so there the "wide" library is an ordinary one.
    {FAKE_PASSTHRU_64, 8, sizeof(unsigned long) == 8 ? "fake firmware 8" : "fake firmware 4"},
};

// The operating system's reason, logged after the FAILURE, for a library that does not exist.
#if defined(_WIN32)
constexpr const char *kNoSuchLibraryReason = "+000000ms INFORMATION: LoadLibrary: error 126";
#else
constexpr const char *kNoSuchLibraryReason =
    "+000000ms INFORMATION: /nonexistent/libvendor.so: cannot open shared object file";
#endif

#if !defined(_WIN32)
// A device file whose LONG_SIZE is not the library's: found at PassThruOpen,
// before the library could write past anything, and the device is not used.
struct MismatchCase {
    const char *library;
    int claimed;  // the device file's LONG_SIZE
    int actual;
} const kMismatchCases[] = {
    {FAKE_PASSTHRU_64, 4, 8},  // would write 8 bytes into a 4-byte device id
    {FAKE_PASSTHRU_32, 8, 4},  // would read every record at the wrong offsets
};

TEST_F(BindingTest, ALongSizeThatDoesNotMatchTheLibraryIsRefused) {
    for (const MismatchCase &c : kMismatchCases) {
        SCOPED_TRACE(c.library);
        // The log keeps growing over the loop, so only the lines after this position belong to the
        // current case.
        const size_t before = LogLines().size();
        // Loading passes despite the wrong size, because the mismatch only shows once PassThruOpen
        // is called. The path is given so that the message can name the device file.
        ASSERT_EQ(LoadPassThruLibrary(c.library, c.claimed, "/home/op/.passthru/acme.json"), PASS);
        // A recognisable start value: still finding 0x77 afterwards shows that the refused open
        // wrote nothing to the caller's id.
        uint32_t device = 0x77;
        EXPECT_EQ(gPassThruApi.PassThruOpen(nullptr, &device), ERR_FAILED);
        EXPECT_EQ(device, 0x77u);
        std::vector<std::string> expected = {
            "+000000ms FAILURE: Device file /home/op/.passthru/acme.json gives \"LONG_SIZE\": " +
                std::to_string(c.claimed) + ", but its library " + c.library + " uses " + std::to_string(c.actual) +
                "-byte longs; the device is not used"};
        std::vector<std::string> lines = LogLines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(before), lines.end()), expected);
        UnloadPassThruLibrary();
    }
}
#endif

// An empty library name would load kavel's own executable.
TEST_F(BindingTest, ADeviceWithoutALibraryIsRefused) {
    EXPECT_EQ(LoadPassThruLibrary("", 4), FAIL);
    // The first line ends in a blank because the library name after it is empty.
    std::vector<std::string> expected = {
        "+000000ms FAILURE: Cannot load ",
        "+000000ms INFORMATION: The device names no function library (FUNCTION_LIB is missing or empty)"};
    EXPECT_EQ(LogLines(), expected);
    EXPECT_EQ(gPassThruLibrary, nullptr);
}

TEST_F(BindingTest, BothWidthsOfUnsignedLongWork) {
    for (const WidthCase &c : kWidthCases) {
        SCOPED_TRACE(c.library);
        ASSERT_EQ(LoadPassThruLibrary(c.library, c.longSize), PASS);
        uint32_t device = 0;
        ASSERT_EQ(gPassThruApi.PassThruOpen(nullptr, &device), STATUS_NOERROR);
        EXPECT_EQ(device, 0x1234u);
        char fw[80], dll[80], api[80];
        ASSERT_EQ(gPassThruApi.PassThruReadVersion(device, fw, dll, api), STATUS_NOERROR);
        EXPECT_STREQ(fw, c.firmware);
        EXPECT_STREQ(api, "04.04");

        uint32_t channel = 0;
        ASSERT_EQ(gPassThruApi.PassThruConnect(device, ISO15765, CAN_29BIT_ID, 500000, &channel), STATUS_NOERROR);
        // The sum carries all four inputs: 0x1234 (4660) + 6 + 256 + 500000 = 504922, which also
        // needs more than 16 bits on the way back.
        EXPECT_EQ(channel, 0x1234u + ISO15765 + CAN_29BIT_ID + 500000u);

        PASSTHRU_MSG out = {};
        out.ProtocolID = ISO15765;
        out.TxFlags = ISO15765_FRAME_PAD | CAN_29BIT_ID;
        out.DataSize = 6;
        out.ExtraDataIndex = 6;
        const unsigned char req[] = {0x18, 0xDB, 0x33, 0xF1, 0x01, 0x00};
        memcpy(out.Data, req, sizeof req);
        uint32_t n = 1;
        ASSERT_EQ(gPassThruApi.PassThruWriteMsgs(channel, &out, &n, 500), STATUS_NOERROR);
        PASSTHRU_MSG in[2] = {};
        // On input the count is the room in the array, on return the number of messages read: 2
        // goes in and 1 comes back.
        n = 2;
        ASSERT_EQ(gPassThruApi.PassThruReadMsgs(channel, in, &n, 250), STATUS_NOERROR);
        ASSERT_EQ(n, 1u);
        EXPECT_EQ(in[0].ProtocolID, static_cast<uint32_t>(ISO15765));
        EXPECT_EQ(in[0].RxStatus, static_cast<uint32_t>(TX_MSG_TYPE));
        // ISO15765_FRAME_PAD (0x40) and CAN_29BIT_ID (0x100) together, as set in the message
        // written above.
        EXPECT_EQ(in[0].TxFlags, 0x140u);
        // The top bit is set, so a sign extension or a shifted field between 4-byte and 8-byte
        // longs would show here.
        EXPECT_EQ(in[0].Timestamp, 0xFEDCBA98u);
        EXPECT_EQ(in[0].DataSize, 6u);
        EXPECT_EQ(memcmp(in[0].Data, req, sizeof req), 0);
        n = 1;
        EXPECT_EQ(gPassThruApi.PassThruReadMsgs(channel, in, &n, 250), ERR_BUFFER_EMPTY);
        // The count has to come back even with an error status, otherwise the caller would keep
        // its own 1.
        EXPECT_EQ(n, 0u);

        uint32_t id = 0;
        ASSERT_EQ(gPassThruApi.PassThruStartPeriodicMsg(channel, &out, &id, 2000), STATUS_NOERROR);
        EXPECT_EQ(id, 6u * 10000 + 2000);
        PASSTHRU_MSG mask = out, pattern = out;
        // Mask, pattern and flow-control message get the different sizes 4, 3 and 6, so that
        // swapped arguments give a different filter id.
        mask.DataSize = 4;
        pattern.DataSize = 3;
        ASSERT_EQ(gPassThruApi.PassThruStartMsgFilter(channel, FLOW_CONTROL_FILTER, &mask, &pattern, &out, &id),
                  STATUS_NOERROR);
        // One decimal digit per argument: filter type 3, mask size 4, pattern size 3, flow-control
        // size 6, giving 3436.
        EXPECT_EQ(id, 3u * 1000 + 400 + 30 + 6);
        ASSERT_EQ(gPassThruApi.PassThruStartMsgFilter(channel, PASS_FILTER, &mask, &pattern, nullptr, &id),
                  STATUS_NOERROR);
        // A null flow-control message must reach the library as null; it adds nothing, so the id
        // is 1430.
        EXPECT_EQ(id, 1u * 1000 + 400 + 30);

        // PassThruIoctl takes untyped pointers, so what lies behind them depends on the ioctl id.
        // The calls from here on cover a single number, a parameter list, byte arrays and whole
        // messages.
        uint32_t mv = 0;
        ASSERT_EQ(gPassThruApi.PassThruIoctl(device, READ_VBATT, nullptr, &mv), STATUS_NOERROR);
        EXPECT_EQ(mv, 12345u);
        SCONFIG params[2] = {{LOOPBACK, 0}, {W4, 0}};
        SCONFIG_LIST list = {2, params};
        ASSERT_EQ(gPassThruApi.PassThruIoctl(channel, GET_CONFIG, &list, nullptr), STATUS_NOERROR);
        // The values have to be copied back into the caller's own array, behind the pointer inside
        // the list.
        EXPECT_EQ(params[0].Value, 2u * LOOPBACK);
        EXPECT_EQ(params[1].Value, 2u * W4);
        params[0].Value = 0xBAD;
        // GET_CONFIG tests values coming out of the library, this one a value going in; the error
        // status must return unchanged.
        EXPECT_EQ(gPassThruApi.PassThruIoctl(channel, SET_CONFIG, &list, nullptr), ERR_INVALID_IOCTL_VALUE);
        unsigned char init = 0x33, keys[2] = {};
        SBYTE_ARRAY inBytes = {1, &init}, outBytes = {2, keys};
        ASSERT_EQ(gPassThruApi.PassThruIoctl(channel, FIVE_BAUD_INIT, &inBytes, &outBytes), STATUS_NOERROR);
        EXPECT_EQ(outBytes.NumOfBytes, 2u);
        EXPECT_EQ(keys[0], 0x94);
        PASSTHRU_MSG fastIn = {}, fastOut = {};
        fastIn.ProtocolID = ISO14230;
        ASSERT_EQ(gPassThruApi.PassThruIoctl(channel, FAST_INIT, &fastIn, &fastOut), STATUS_NOERROR);
        EXPECT_EQ(fastOut.DataSize, 7u);
        EXPECT_EQ(fastOut.ExtraDataIndex, 6u);
        EXPECT_EQ(fastOut.Data[3], 0xC1);

        char text[80];
        ASSERT_EQ(gPassThruApi.PassThruGetLastError(text), STATUS_NOERROR);
        EXPECT_STREQ(text, "fake last error");
        EXPECT_EQ(gPassThruApi.PassThruClose(device), STATUS_NOERROR);
        EXPECT_TRUE(UnloadPassThruLibrary());
        // Unloading clears the table, so no entry is left pointing into code that is no longer
        // mapped.
        EXPECT_EQ(gPassThruApi.PassThruOpen, nullptr);
    }
    // Covers both widths, and the two error statuses above as well: the binding hands them to the
    // caller without logging.
    EXPECT_EQ(LogText(), "");
}

TEST_F(BindingTest, MissingLibraryOrEntryPointFails) {
    EXPECT_EQ(LoadPassThruLibrary("/nonexistent/libvendor.so", 4), FAIL);
    EXPECT_EQ(LoadPassThruLibrary(FAKE_PASSTHRU_NOPROGV, 4), FAIL);
    std::vector<std::string> lines = LogLines();
    // Two lines for the missing file and one for the missing entry point; the ASSERT also keeps
    // the indexing below within bounds.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "+000000ms FAILURE: Cannot load /nonexistent/libvendor.so");
    // Compares only the start of the line, since the system's text may continue after it.
    EXPECT_EQ(lines[1].rfind(kNoSuchLibraryReason, 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], std::string("+000000ms FAILURE: Cannot find PassThruSetProgrammingVoltage function in ") +
                            FAKE_PASSTHRU_NOPROGV);
    // Two failures for three lines: the INFORMATION line with the reason is not counted.
    EXPECT_EQ(gFailureCount, 2u);
}

}  // namespace
