#include "obd/store.h"

#include <cstring>

#include "log/log.h"
#include "obd/decode.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "tests/support/engine_fixture.h"

namespace {

class StoreTest : public EngineTest {
  protected:
    int Lookup(const PASSTHRU_MSG &msg) {
        int index = -1;
        return LookupEcuIndex(msg, &index) == PASS ? index : -1;
    }
};

TEST_F(StoreTest, EcuIdIsTheCanIdentifierOrTheSourceAddress) {
    UseProtocol(6);  // 500K 29-bit
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x18, 0xDA, 0xF1, 0x10, 0x41, 0x00})), 0);
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x18, 0xDA, 0xF1, 0x7A, 0x41, 0x00})), 1);
    EXPECT_EQ(GetEcuId(0), 0x18DAF110u);
    EXPECT_EQ(GetEcuId(1), 0x18DAF17Au);
    EXPECT_EQ(GetEcuId(2), 0u);  // not in use
    EXPECT_EQ(GetEcuId(-1), 0u);

    ReleaseEcuStores();
    ASSERT_EQ(AllocateEcuStores(), PASS);
    UseProtocol(1);  // J1850 VPW
    EXPECT_EQ(Lookup(DeviceMsg(J1850VPW, {0x48, 0x6B, 0x10, 0x41, 0x00})), 0);
    EXPECT_EQ(GetEcuId(0), 0x10u);
}

TEST_F(StoreTest, SlotsAreTakenInTheOrderOfFirstAnswers) {
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE9, 0x41})), 0);
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41})), 1);
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE9, 0x41})), 0);
    // A third ECU with both known slots taken takes a spare slot, as itself.
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xEA, 0x41})), 2);
    EXPECT_EQ(GetEcuId(2), 0x7EAu);
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xEA, 0x41})), 2);
    // Once the protocol is determined, only the slots of the ECUs known to respond.
    gLinkEstablished = 1;
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xEB, 0x41})), -1);
}

TEST_F(StoreTest, Iso14230LengthBitsDoNotMakeAnotherEcu) {
    UseProtocol(3);
    EXPECT_EQ(Lookup(DeviceMsg(ISO14230, {0x86, 0xF1, 0x10, 0x41, 0x00, 0xBE, 0x1F, 0xB8, 0x10})), 0);
    EXPECT_EQ(Lookup(DeviceMsg(ISO14230, {0x83, 0xF1, 0x10, 0x41, 0x0C, 0x00})), 0);
    EXPECT_EQ(Lookup(DeviceMsg(ISO14230, {0x83, 0xF1, 0x11, 0x41, 0x0C, 0x00})), 1);
}

TEST_F(StoreTest, ANinthNonCanEcuIsTooMany) {
    SetEcuCount(8);
    UseProtocol(1);
    for (uint8_t i = 0; i < 8; i++) EXPECT_EQ(Lookup(DeviceMsg(J1850VPW, {0x48, 0x6B, uint8_t(0x10 + i), 0x41})), i);
    EXPECT_EQ(Lookup(DeviceMsg(J1850VPW, {0x48, 0x6B, 0x20, 0x41})), -1);
    EXPECT_EQ(Unstamped(LogLines()),
              (std::vector<std::string>{"FAILURE: Too many OBD ECU responses",
                                        "INFORMATION: ECU 20  has no slot: at most 8 OBD ECUs answer on this protocol"}));
    EXPECT_EQ(UnslottedEcuCount(), 1);
}

TEST_F(StoreTest, NoAnswerIsStoredPastTheLastSlot) {
    // One ECU expected: 6 slots. Test 5.2 may raise gEcuCount up to the slots;
    // an answer beyond them has no room and is refused.
    SetEcuCount(1);
    gEcuCount = gEcuSlots;
    for (uint8_t i = 0; i < 6; i++) EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, uint8_t(0xE8 + i), 0x41})), i);
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xEF, 0x41})), -1);
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xEF, 0x41})), -1);  // named once a request
    EXPECT_EQ(Unstamped(LogLines()),
              (std::vector<std::string>{
                  "FAILURE: Too many OBD ECU responses",
                  "INFORMATION: ECU 7EF  has no slot: kavel keeps the answers of 6 ECUs (the number entered + 5)"}));
    EXPECT_EQ(UnslottedEcuCount(), 1);
}

TEST_F(StoreTest, AfterDeterminationOnlyEcusOfTheInitialListGetASlot) {
    gInitialEcuList.ProtocolID = ISO15765;
    gInitialEcuList.HeaderSize = 4;
    gInitialEcuList.EcuCount = 1;
    memcpy(gInitialEcuList.Header[0], "\x00\x00\x07\xE8", 4);
    gLinkEstablished = 1;
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41})), 0);
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xEB, 0x41})), -1);
    EXPECT_EQ(Unstamped(LogLines()), std::vector<std::string>{"FAILURE: Response from ECU 7EB not in initial list"});
    EXPECT_EQ(IsInInitialEcuList(gstResponse[0].Header), PASS);
}

TEST_F(StoreTest, EcusOfTheInitialListTakeBackTheirOwnSlots) {
    SetEcuCount(3);
    gInitialEcuList.ProtocolID = ISO15765;
    gInitialEcuList.HeaderSize = 4;
    gInitialEcuList.EcuCount = 2;
    memcpy(gInitialEcuList.Header[0], "\x00\x00\x07\xE8", 4);
    memcpy(gInitialEcuList.Header[1], "\x00\x00\x07\xE9", 4);
    // The second ECU answers first, and a third the list does not know.
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE9, 0x41})), 1);
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xEA, 0x41})), 2);
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41})), 0);
    // On another protocol the list says nothing: first come, first slot.
    ClearEcuHeaders();
    UseProtocol(1);
    EXPECT_EQ(Lookup(DeviceMsg(J1850VPW, {0x48, 0x6B, 0x18, 0x41})), 0);
}

TEST_F(StoreTest, HeadersWrittenDirectlyAreFound) {
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41})), 0);
    // A verifier's test lays the slots out itself, the other way round.
    memcpy(gstResponse[0].Header, "\x00\x00\x07\xE9", 4);
    memcpy(gstResponse[1].Header, "\x00\x00\x07\xE8", 4);
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE8, 0x41})), 1);
    EXPECT_EQ(Lookup(DeviceMsg(ISO15765, {0x00, 0x00, 0x07, 0xE9, 0x41})), 0);
}

TEST_F(StoreTest, SupportBits) {
    gstResponse[0].PidSupport.Entries[0] = {0x00, {0x00, 0x00, 0x00, 0x01}};  // only $20
    gstResponse[1].PidSupport.Entries[1] = {0x20, {0x80, 0x00, 0x00, 0x00}};  // only $21
    gstResponse[1].InfSupport.Entries[0] = {0x00, {0x40, 0x00, 0x00, 0x00}};  // only INF $02
    struct Case {
        int index, type;
        unsigned id;
        int supported;
    } const kCases[] = {
        {0, ID_PID, 0x00, 1},     // identifier 0 is always supported
        {0, ID_MID, 0x00, 1},     // ... of every kind, with nothing stored
        {0, ID_PID, 0x20, 1},     // bit 0 of D in entry 0
        {0, ID_PID, 0x1F, 0},
        {0, ID_PID, 0x21, 0},
        {1, ID_PID, 0x21, 1},     // bit 7 of A in entry 1
        {1, ID_PID, 0x20, 0},
        {1, ID_INF, 0x02, 1},
        {1, ID_FF, 0x02, 0},      // another kind's list
        {ANY_ECU, ID_PID, 0x20, 1},
        {ANY_ECU, ID_PID, 0x21, 1},
        {ANY_ECU, ID_PID, 0x22, 0},
        {0, 7, 0x20, 0},          // no such kind
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.type << " " << c.id);
        EXPECT_EQ(IsIdSupported(c.index, c.type, c.id), c.supported);
    }
}

}  // namespace
