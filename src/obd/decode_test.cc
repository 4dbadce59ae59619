/*
 * Hands hand-built device messages to the saving code and checks the verdict, the bytes kept in
 * gstResponse, the running answer count and the exact log lines. Most tests go through the
 * fixture's Save and Reset: Reset empties the store for a request, Save judges one answer against
 * that request. Mode switches such as gDetermining, gO2SensorLayout and gReverseOrderState are
 * globals set directly by the tests, and some tests prefill a slot's header and support list.
 * Logged() is compared as a whole list, so an extra warning fails a test just as a missing one
 * does.
 */
#include "obd/decode.h"

#include <string>
#include <vector>

#include "log/log.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "tests/support/engine_fixture.h"
#include "verify/sid01/support.h"

namespace {

using Lines = std::vector<std::string>;

// Save accumulates into count_ over a whole test, while Reset leaves it alone. A test that checks
// count_ therefore sees the sum over all its Save calls.
class DecodeTest : public EngineTest {
  protected:
    // Saves `msg` as an answer to `request`; the result, with the answer count in count_.
    int Save(const PASSTHRU_MSG &msg, const SidRequest &request) {
        return SaveSidResponseData(msg, request, &count_);
    }
    // Clears the stored answers as before `request` is sent.
    void Reset(const SidRequest &request) {
        // The reset takes a finished message, not a SidRequest, so the request is first built with
        // SetupRequestMsg. A failing ASSERT leaves only this helper; the calling test runs on.
        PASSTHRU_MSG msg{};
        SetupRequestMsg(request, &msg);
        ASSERT_EQ(ResetSidResponseData(msg), PASS);
    }
    // Copying exactly the stored size makes a vector comparison check the length along with the
    // contents.
    std::vector<uint8_t> Bytes(const uint8_t *data, int size) { return {data, data + size}; }

    // GoogleTest builds a new fixture object for each test, so the count starts from zero every
    // time.
    int count_ = 0;
};

// The fields are the service, the number of ids and the ids themselves.
const SidRequest kPid0C = {0x01, 1, {0x0C}};
const SidRequest kPid01 = {0x01, 1, {0x01}};
const SidRequest kPid00 = {0x01, 1, {0x00}};

TEST_F(DecodeTest, SinglePidAnswersHaveTheirTableSize) {
    // Keeps the warning for unannounced ids out of the log, which is compared in full below.
    gUnsupportedIdWarningOff = 1;
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41, 0x0C, 0x0B}), kPid0C), FAIL);
    // The message has four header bytes, the service byte and the PID, which leaves one data byte
    // where the table wants two for $0C.
    EXPECT_EQ(Logged(), Lines{"FAILURE: ECU 7E8  SID $01 PID $0C  has 1 data bytes (should be 2)"});
    EXPECT_EQ(gstResponse[0].Sid01Size, 0);

    // The same answer to a multi-PID request is not checked against the table.
    const SidRequest multi = {0x01, 2, {0x0C, 0x0D}};
    // Clears what the single-PID request left, so that the next size check sees only the answer to
    // the multi-PID request.
    Reset(multi);
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41, 0x0C, 0x0B}), multi), PASS);
    // The stored bytes start at the PID; header and service byte are dropped.
    EXPECT_EQ(Bytes(gstResponse[0].Sid01Data.data(), gstResponse[0].Sid01Size), (std::vector<uint8_t>{0x0C, 0x0B}));
}

// A failed O2 sensor layout determination must not fail every later answer
// to the O2 sensor PIDs: without a layout their size is not checked.
TEST_F(DecodeTest, O2SensorAnswersAfterAFailedLayoutDetermination) {
    gUnsupportedIdWarningOff = 1;
    gO2SensorLayout = O2_LAYOUT_UNDETERMINED;
    const SidRequest pid06 = {0x01, 1, {0x06}};
    // The two messages carry one and two data bytes. Both must pass, since without a layout
    // neither length can be called wrong.
    for (const PASSTHRU_MSG &msg : {DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41, 0x06, 0x80}),
                                    DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41, 0x06, 0x80, 0x7F})}) {
        Reset(pid06);
        EXPECT_EQ(Save(msg, pid06), PASS);
        // Five bytes, the header and the service, are not stored: a message of 7 bytes leaves 2,
        // one of 8 leaves 3.
        EXPECT_EQ(gstResponse[0].Sid01Size, msg.DataSize - 5);
    }
    // With a layout the count is checked again.
    gO2SensorLayout = O2_LAYOUT_ONE_BYTE;
    Reset(pid06);
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41, 0x06, 0x80, 0x7F}), pid06), FAIL);
    // The single line also proves that the two accepted answers above logged nothing.
    EXPECT_EQ(Logged(), Lines{"FAILURE: ECU 7E8  SID $01 PID $06  has 2 data bytes (should be 1)"});
}

// PID $01 is brought to a fixed length instead of being rejected: a surplus byte is cut off and a
// short answer is filled up with zeros, so readers find four data bytes after the PID.
TEST_F(DecodeTest, Pid01IsKeptAsFourDataBytes) {
    gUnsupportedIdWarningOff = 1;
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41, 0x01, 0x00, 0x07, 0xE5, 0x00, 0x99}), kPid01), PASS);
    EXPECT_EQ(Bytes(gstResponse[0].Sid01Data.data(), gstResponse[0].Sid01Size),
              (std::vector<uint8_t>{0x01, 0x00, 0x07, 0xE5, 0x00}));
    Reset(kPid01);
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41, 0x01, 0x81}), kPid01), PASS);
    // One data byte, 0x81, arrived; the three zeros after it are the filling.
    EXPECT_EQ(Bytes(gstResponse[0].Sid01Data.data(), gstResponse[0].Sid01Size),
              (std::vector<uint8_t>{0x01, 0x81, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Logged(), Lines{});
}

// The size of the O2 sensor PIDs depends on gO2SensorLayout, so each case sets the layout before
// asking. For instance $06 is unchecked with layout 0 but has one byte with layout 1.
TEST_F(DecodeTest, DataSizeTable) {
    struct Case {
        uint8_t pid;
        int o2Layout;
        int size;
    } const kCases[] = {
        {0x00, 0, 4}, {0x0C, 0, 2}, {0x0D, 0, 1}, {0x6D, 0, 11}, {0x81, 0, 41}, {0x94, 0, 12},
        {0x95, 0, DATA_SIZE_UNCHECKED},  // not checked
        {0xC1, 0, DATA_SIZE_UNCHECKED}, {0xE1, 0, DATA_SIZE_UNCHECKED},
        {0x06, 0, DATA_SIZE_UNCHECKED},  // O2 sensor PIDs while the layout is unknown
        {0x06, 1, 1}, {0x58, 2, 2},
        {0x55, -1, DATA_SIZE_UNCHECKED},  // undeterminable layout: nothing to check against
        {0x09, -1, DATA_SIZE_UNCHECKED}, {0x07, 2, 2},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.pid);
        gO2SensorLayout = c.o2Layout;
        EXPECT_EQ(Sid01DataSize(c.pid), c.size);
    }
}

// Each group is a support id followed by a four-byte bitmap, whose highest bit stands for the id
// after the support id. Ten bytes after the service byte therefore give two ranges.
TEST_F(DecodeTest, SupportAnswersFillTheSupportList) {
    // A multi-PID support answer: two groups of five.
    const SidRequest both = {0x01, 2, {0x00, 0x20}};
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41, 0x00, 0xBE, 0x1F, 0xB8, 0x11, 0x20, 0x80, 0x00,
                                        0x00, 0x01}),
                   both),
              PASS);
    const SupportList &list = gstResponse[0].PidSupport;
    EXPECT_EQ(list.RangeCount, 2);
    EXPECT_EQ(list.Entries[1].Id, 0x20);
    // In the bitmap 80 00 00 01 of group $20 the first bit is $21 and the last is $40.
    EXPECT_EQ(IsIdSupported(0, ID_PID, 0x21), 1);
    EXPECT_EQ(IsIdSupported(0, ID_PID, 0x40), 1);
    // Second bitmap byte of group $00 is 0x1F; its bits run from $09 to $10, and 0x10 is the one
    // for $0C.
    EXPECT_EQ(IsIdSupported(0, ID_PID, 0x0C), 1);
    // Too short to be a support answer.
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE9, 0x41, 0x00, 0xBE, 0x1F, 0xB8}), kPid00), FAIL);
    // Only three bitmap bytes followed the PID, one short of a group.
    EXPECT_EQ(Logged(), Lines{"FAILURE: ECU 7E9  Not enough data in SID $01 PID $00 support response message to process"});
}

// An answer to a PID missing from the support list is still accepted; the result stays PASS and
// only a warning is logged.
TEST_F(DecodeTest, UnannouncedPidsAreWarnedUnlessSwitchedOff) {
    gstResponse[0].PidSupport.Entries[0] = {0x00, {0x00, 0x10, 0x00, 0x00}};  // only $0C
    // The header ties slot 0 to ECU 7E8, so that the answer is judged against the support list
    // just placed there.
    memcpy(gstResponse[0].Header, "\x00\x00\x07\xE8", 4);
    const SidRequest pid0D = {0x01, 1, {0x0D}};
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41, 0x0D, 0x20}), pid0D), PASS);
    gUnsupportedIdWarningOff = 1;
    Reset(pid0D);
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41, 0x0D, 0x20}), pid0D), PASS);
    // Two answers were saved but one warning is expected, because the second came with the warning
    // switched off.
    EXPECT_EQ(Logged(), Lines{"WARNING: ECU 7E8  Unsupported SID $01 PID $0D detected"});
}

// While gDetermining is set, a later PID $00 answer updates Pid00Answered but leaves the support
// list from the first one in place.
TEST_F(DecodeTest, DuringDeterminationTheFirstPid00AnswerStays) {
    gDetermining = 1;
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41, 0x00, 0xBE, 0x1F, 0xB8, 0x11}), kPid00), PASS);
    Reset(kPid00);
    EXPECT_EQ(gstResponse[0].Pid00Answered, 0u);
    EXPECT_EQ(gstResponse[0].PidSupport.RangeCount, 1);  // kept: only Pid00Answered is cleared
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}), kPid00), PASS);
    EXPECT_EQ(gstResponse[0].Pid00Answered, 1u);
    // The second answer carried 0xFF here, so 0xBE shows that the first bitmap survived.
    EXPECT_EQ(gstResponse[0].PidSupport.Entries[0].Bitmap[0], 0xBE);
    // Outside determination a PID $00 request clears the list.
    gDetermining = 0;
    Reset(kPid00);
    EXPECT_EQ(gstResponse[0].PidSupport.RangeCount, 0);
}

// A repeat is not an error: it returns PASS with a warning, and the count stays at one.
TEST_F(DecodeTest, RepeatedAnswerIsWarnedAndNotCounted) {
    gUnsupportedIdWarningOff = 1;
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41, 0x0C, 0x0B, 0xB8}), kPid0C), PASS);
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41, 0x0C, 0x0B, 0xB8}), kPid0C), PASS);
    EXPECT_EQ(count_, 1);
    EXPECT_EQ(Logged(), Lines{"WARNING: ECU 7E8  has already responded"});
}

// On CAN a count byte comes before the DTCs, two bytes each. It is checked against the bytes that
// follow and is not stored.
TEST_F(DecodeTest, CanDtcAnswersCarryACount) {
    const SidRequest sid03 = {0x03, 0, {}};
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x43, 0x00}), sid03), PASS);
    // A count of zero leaves no DTC bytes, yet two zero bytes are stored, so an answer without
    // DTCs differs from no answer, whose size is 0.
    EXPECT_EQ(Bytes(gstResponse[0].Sid03Data.data(), gstResponse[0].Sid03Size), (std::vector<uint8_t>{0x00, 0x00}));
    EXPECT_EQ(gstResponse[0].Sid03Answered, 1u);
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE9, 0x43, 0x02, 0x01, 0x43, 0x02, 0x01, 0xC1, 0x00}), sid03),
              FAIL);
    // The count said two but six bytes, three DTCs, followed; nothing of the rejected answer is
    // kept.
    EXPECT_EQ(gstResponse[1].Sid03Size, 0);
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xEA, 0x43, 0x01, 0x04, 0x20}), sid03), PASS);
    EXPECT_EQ(Bytes(gstResponse[2].Sid03Data.data(), gstResponse[2].Sid03Size), (std::vector<uint8_t>{0x04, 0x20}));
    EXPECT_EQ(Logged(), Lines{"FAILURE: ECU 7E9  SID $03 DTC Count must match the # of DTC's reported."});
}

TEST_F(DecodeTest, KLineDtcMessagesAreAppendedAndRepeatsTakenBack) {
    UseProtocol(2);  // ISO 9141
    const SidRequest sid07 = {0x07, 0, {}};
    // Three DTCs and the checksum, which the device marks as extra data.
    const PASSTHRU_MSG msg =
        DeviceMsg(ISO9141, {0x48, 0x6B, 0x10, 0x47, 0x01, 0x71, 0x01, 0x72, 0x04, 0x20, 0x5E}, 0, 0, 10);
    // The extra data begins at index 10, after three header bytes, the service byte and six DTC
    // bytes, so 0x5E must not reach the store.
    EXPECT_EQ(Save(msg, sid07), PASS);
    EXPECT_EQ(Save(msg, sid07), PASS);
    // The repeat was appended nowhere: six bytes, not twelve.
    EXPECT_EQ(Bytes(gstResponse[0].Sid07Data.data(), gstResponse[0].Sid07Size),
              (std::vector<uint8_t>{0x01, 0x71, 0x01, 0x72, 0x04, 0x20}));
    EXPECT_EQ(count_, 1);
    EXPECT_EQ(gstResponse[0].Answered, 0u);  // each message counts: the repeat was taken back
    EXPECT_EQ(Logged(), Lines{"WARNING: ECU 10  has already responded (SID $7)"});
}

TEST_F(DecodeTest, KLineVinIsStoredMessageByMessage) {
    UseProtocol(1);  // J1850 VPW
    const SidRequest inf02 = {0x09, 1, {0x02}};
    // 0x40 is the second bit of the first bitmap byte and announces INF $02, so no warning is
    // logged.
    gstResponse[0].InfSupport.Entries[0] = {0x00, {0x40, 0x00, 0x00, 0x00}};
    memcpy(gstResponse[0].Header, "\x48\x6B\x10", 3);
    // Three zero bytes fill the 17 characters up to 20, five messages of four. The literal is
    // split because an octal escape would otherwise take in the digit that follows it.
    const char *vin = "\0\0\0" "1G1ZT53826F109149";
    for (uint8_t n = 1; n <= 5; n++) {
        const char *p = vin + (n - 1) * 4;
        PASSTHRU_MSG msg = DeviceMsg(J1850VPW, {0x48, 0x6B, 0x10, 0x49, 0x02, n, uint8_t(p[0]), uint8_t(p[1]),
                                                uint8_t(p[2]), uint8_t(p[3]), 0xAA},
                                     0, 0, 10);
        EXPECT_EQ(Save(msg, inf02), PASS);
    }
    // Each message stores six bytes: the INF id, the message number and four characters, so five
    // messages make 30.
    EXPECT_EQ(gstResponse[0].Sid09Size, 30);
    for (int n = 0; n < 5; n++) EXPECT_EQ(gstResponse[0].Sid09Data[static_cast<size_t>(n * 6 + 1)], n + 1);
    // Offset 26 is 4 * 6 + 2, the first character of the fifth message.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&gstResponse[0].Sid09Data[26]), 4), "9149");
    EXPECT_EQ(count_, 5);
    EXPECT_EQ(Logged(), Lines{});
}

// Non-CAN test results are widened to nine bytes: test id, component, a zero byte, then value,
// minimum and maximum of two bytes each. The limit that was not sent is filled with its extreme,
// 0xFFFF for a maximum or 0x0000 for a minimum.
TEST_F(DecodeTest, KLineTestResultsBecomeCanRecords) {
    UseProtocol(0);  // J1850 PWM
    const SidRequest tid01 = {0x06, 1, {0x01}};
    gstResponse[0].MidSupport.Entries[0] = {0x00, {0x80, 0x00, 0x00, 0x00}};
    memcpy(gstResponse[0].Header, "\x41\x6B\x10", 3);
    // Component $85 (bit 7 set): the limit is a minimum.
    EXPECT_EQ(Save(DeviceMsg(J1850PWM, {0x41, 0x6B, 0x10, 0x46, 0x01, 0x85, 0x01, 0x23, 0x00, 0x40}), tid01), PASS);
    // Component $05: the limit is a maximum.
    EXPECT_EQ(Save(DeviceMsg(J1850PWM, {0x41, 0x6B, 0x10, 0x46, 0x01, 0x05, 0x00, 0x10, 0x00, 0x80}), tid01), PASS);
    EXPECT_EQ(Bytes(gstResponse[0].Sid06Data.data(), gstResponse[0].Sid06Size),
              (std::vector<uint8_t>{0x01, 0x85, 0x00, 0x01, 0x23, 0x00, 0x40, 0xFF, 0xFF,  //
                                    0x01, 0x05, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x80}));
    // The same message again is a repeat.
    EXPECT_EQ(Save(DeviceMsg(J1850PWM, {0x41, 0x6B, 0x10, 0x46, 0x01, 0x05, 0x00, 0x10, 0x00, 0x80}), tid01), PASS);
    // Two different components under one test id count as two answers; the third message matches a
    // stored record and is taken back.
    EXPECT_EQ(count_, 2);
    EXPECT_EQ(Logged(), Lines{"WARNING: ECU 10  has already responded (SID $6)"});
}

TEST_F(DecodeTest, AnswersThatDoNotFitAreRejectedWhole) {
    // A segmented service $02 answer longer than the field.
    PASSTHRU_MSG msg = DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x42, 0x02, 0x00});
    // Four header bytes, the service byte and 2049 data bytes. Both size fields are raised
    // together so that none of it is treated as extra data.
    msg.DataSize = msg.ExtraDataIndex = 4 + 1 + 2049;
    const SidRequest ff = {0x02, 2, {0x02, 0x00}};
    gUnsupportedIdWarningOff = 1;
    EXPECT_EQ(Save(msg, ff), FAIL);
    // An oversized answer is not stored in part.
    EXPECT_EQ(gstResponse[0].Sid02Size, 0);
    // A device that claims more data than a message holds cannot make the decoder read past it.
    msg.DataSize = 0xFFFFFFFFu;
    msg.ExtraDataIndex = 0;
    EXPECT_EQ(Save(msg, ff), FAIL);
    // Service $01 data is at most 246 bytes.
    PASSTHRU_MSG big = DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE9, 0x41, 0x0C});
    // 247 data bytes is one more than the limit.
    big.DataSize = big.ExtraDataIndex = 4 + 1 + 247;
    const SidRequest multi = {0x01, 2, {0x0C, 0x0D}};
    EXPECT_EQ(Save(big, multi), FAIL);
    // The second line shows that the ECU counts as having responded even though its first answer
    // was refused.
    EXPECT_EQ(Logged(), (Lines{"FAILURE: ECU 7E8  SID $02 response data exceeded buffer size",
                               "WARNING: ECU 7E8  has already responded",
                               "FAILURE: ECU 7E8  SID $02 response data exceeded buffer size",
                               "FAILURE: ECU 7E9  SID $01 response data exceeded buffer size"}));
}

TEST_F(DecodeTest, NonCanAppendsStopAtTheFieldWidth) {
    UseProtocol(2);
    const SidRequest sid03 = {0x03, 0, {}};
    int stored = 0;
    for (int n = 0; n < 400; n++) {
        // Distinct messages of three DTCs each: 6 bytes, 341 fit in 2048.
        uint8_t hi = static_cast<uint8_t>(n >> 8), lo = static_cast<uint8_t>(n);
        // The loop number in the first DTC makes every message different, so none is dropped as a
        // repeat and only the space decides.
        if (Save(DeviceMsg(ISO9141, {0x48, 0x6B, 0x10, 0x43, hi, lo, 0x00, 0x01, 0x00, 0x02}), sid03) == PASS) stored++;
    }
    EXPECT_EQ(stored, 341);
    // 341 * 6 = 2046; the two bytes left cannot take another message, and no part of one is
    // stored.
    EXPECT_EQ(gstResponse[0].Sid03Size, 2046);
}

TEST_F(DecodeTest, ServiceInfChecks) {
    const SidRequest inf06 = {0x09, 1, {0x06}};
    // 0x54 is 0101 0100, the bits of ids 2, 4 and 6.
    gstResponse[0].InfSupport.Entries[0] = {0x00, {0x54, 0x00, 0x00, 0x00}};  // INF $02, $04, $06
    memcpy(gstResponse[0].Header, "\x00\x00\x07\xE8", 4);
    // One CVN and a stray byte.
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x49, 0x06, 0x01, 0x11, 0x22, 0x33, 0x44, 0x55}), inf06),
              PASS);
    // INF id, count and all five bytes are kept: the length check logs a FAILURE but does not
    // reject the answer.
    EXPECT_EQ(gstResponse[0].Sid09Size, 7);
    EXPECT_EQ(Logged(), Lines{"FAILURE: ECU 7E8  INF $6, All CVNs must contain 4 HEX bytes."});
}

// Code 0x78 leaves the count alone, while another negative code such as 0x22 is a final answer and
// counts.
TEST_F(DecodeTest, NegativeAnswers) {
    SetEcuCount(3);
    const SidRequest sid04 = {0x04, 0, {}};
    // Response pending does not count; the final answer will.
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x7F, 0x04, 0x78}), sid04), PASS);
    EXPECT_EQ(count_, 0);
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE9, 0x7F, 0x04, 0x22}), sid04), PASS);
    EXPECT_EQ(count_, 1);
    // A positive answer carries the service plus 0x40, so 0x51 belongs to service $11 and not to
    // the requested $04.
    EXPECT_EQ(Save(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xEA, 0x51}), sid04), FAIL);
    EXPECT_EQ(Logged(), (Lines{"INFORMATION: ECU 7E8  Received negative response code",
                               "INFORMATION: ECU 7E9  Received negative response code",
                               "FAILURE: ECU 7EA  Unexpected SID $11 response"}));
}

TEST_F(DecodeTest, ResetClearsTheRequestedService) {
    EcuResponse &r = gstResponse[0];
    r.Answered = 1;
    r.Sid03Answered = 1;
    r.Sid03Size = 2;
    r.Sid07Size = 2;
    r.MidSupport.RangeCount = 1;
    r.Sid06Size = 9;
    Reset({0x03, 0, {}});
    // Answered is shared by the services and is cleared along with the service's own flag and
    // data.
    EXPECT_EQ(r.Answered, 0u);
    EXPECT_EQ(r.Sid03Answered, 0u);
    EXPECT_EQ(r.Sid03Size, 0);
    EXPECT_EQ(r.Sid07Size, 2);  // another service: untouched
    Reset({0x06, 1, {0x01}});
    EXPECT_EQ(r.Sid06Size, 0);
    EXPECT_EQ(r.MidSupport.RangeCount, 1);  // only MID $00 clears the support list
    Reset({0x06, 1, {0x00}});
    EXPECT_EQ(r.MidSupport.RangeCount, 0);

    PASSTHRU_MSG msg{};
    // Service $10 is just above the highest one the reset accepts, $0F.
    SetupRequestMsg({0x10, 0, {}}, &msg);
    EXPECT_EQ(ResetSidResponseData(msg), FAIL);
    EXPECT_EQ(Logged(), Lines{"FAILURE: ECU 0  Unexpected reset of data for SID $10"});
}

// Follows one slot from armed through cleared to off. In the cleared state the list being
// collected must survive a PID $00 request, which would otherwise empty it.
TEST_F(DecodeTest, ReverseOrderStateGuardsTheSupportList) {
    EcuResponse &r = gstResponse[0];
    r.PidSupport.RangeCount = 3;
    gReverseOrderState[0] = REVERSE_ARMED;
    Reset({0x01, 1, {0x40}});  // the first support request of the reverse pass clears the list once
    EXPECT_EQ(gReverseOrderState[0], REVERSE_CLEARED);
    EXPECT_EQ(r.PidSupport.RangeCount, 0);
    r.PidSupport.RangeCount = 3;
    Reset({0x01, 1, {0x00}});  // while the test runs, PID $00 does not clear it
    EXPECT_EQ(r.PidSupport.RangeCount, 3);
    // ClearReverseOrderState covers only the first gEcuCount slots, so the count must be at least
    // 1 for slot 0 to be switched off.
    gEcuCount = 2;
    ClearReverseOrderState();
    EXPECT_EQ(gReverseOrderState[0], REVERSE_OFF);
    Reset({0x01, 1, {0x00}});
    EXPECT_EQ(r.PidSupport.RangeCount, 0);
}

TEST_F(DecodeTest, FindDuplicateData) {
    const uint8_t stored[] = {1, 2, 3, 4, 5, 6};
    const uint8_t second[] = {4, 5, 6};
    const uint8_t straddling[] = {3, 4, 5};
    EXPECT_EQ(FindDuplicateData(stored, 6, second, 3), FIND_DUPLICATE);
    EXPECT_EQ(FindDuplicateData(stored, 6, straddling, 3), 0);  // chunks start at multiples of the length
    // A chunk length of zero, like an empty store on the next line, yields no match.
    EXPECT_EQ(FindDuplicateData(stored, 6, second, 0), 0);
    EXPECT_EQ(FindDuplicateData(stored, 0, second, 3), 0);
}

}  // namespace
