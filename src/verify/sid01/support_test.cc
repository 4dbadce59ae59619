#include "verify/sid01/support.h"

#include <algorithm>
#include <string>
#include <vector>

#include "log/log.h"
#include "obd/store.h"
#include "tests/support/engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// A support list from its entries, as the decoder stores them: entry id / 32,
// the range count one more than the highest.
SupportList List(std::initializer_list<SupportEntry> entries) {
    SupportList list{};
    for (const SupportEntry &e : entries) {
        list.Entries[e.Id / 0x20u] = e;
        list.RangeCount = std::max<uint8_t>(list.RangeCount, static_cast<uint8_t>(e.Id / 0x20u + 1));
    }
    return list;
}

class SupportTest : public EngineTest {
  protected:
    SupportTest() {
        const uint8_t ids[2][4] = {{0x00, 0x00, 0x07, 0xE8}, {0x00, 0x00, 0x07, 0xE9}};
        for (int i = 0; i < 2; i++) std::copy(ids[i], ids[i] + 4, gstResponse[i].Header);
    }
};

// CompareIdSupport. Columns: what the row shows; the kind; the mode; the
// first and the second list; the result; the lines logged.
struct CompareCase {
    const char *name;
    int type;
    bool groupMode;
    SupportList first, second;
    int result;
    Lines lines;
};

TEST_F(SupportTest, CompareIdSupportNamesEveryDifferingIdentifier) {
    const SupportList normal = List({{0x00, {0xBE, 0x3F, 0xB8, 0x13}}, {0x20, {0x80, 0x07, 0xA0, 0x11}}});
    const CompareCase cases[] = {
        {"equal lists", ID_PID, true, normal, normal, PASS, {}},
        // Byte C bit 5 of the $20 entry is identifier $20 + 16 + 2 + 1; the
        // labels are padded to seven characters so that the data lines align.
        {"one bit",
         ID_PID,
         false,
         List({{0x00, {0xBE, 0x3F, 0xB8, 0x13}}, {0x20, {0x80, 0x07, 0x80, 0x11}}}),
         normal,
         FAIL,
         {"FAILURE: ECU 7E9  SID $01 PID $20 reverse/normal support response data mismatch",
          "                         Reverse response = 80  07  80  11",
          "                         Normal  response = 80  07  A0  11",
          "FAILURE: ECU 7E9  SID $01 PID $20 Byte 2:  PID $33 support response mismatch"}},
        // The group answer lacks the $40 entry the single requests stored.
        {"an entry missing",
         ID_MID,
         true,
         List({{0x00, {0xC0, 0x00, 0x00, 0x01}}, {0x20, {0x00, 0x00, 0x00, 0x01}}}),
         List({{0x00, {0xC0, 0x00, 0x00, 0x01}}, {0x20, {0x00, 0x00, 0x00, 0x01}}, {0x40, {0x00, 0x00, 0x00, 0x41}}}),
         FAIL,
         {"FAILURE: ECU 7E9  SID $06 MID Supported MID group/single size mismatch",
          "                          Group  response size = 2", "                          Single response size = 3",
          "FAILURE: ECU 7E9  SID $06 MID $40 group/single support response Support ID mismatch ($40)",
          "FAILURE: ECU 7E9  SID $06 MID $40 invalid group support response Support ID ($00)",
          "FAILURE: ECU 7E9  SID $06 MID $40 group/single support response data mismatch",
          "                          Group  response = 00  00  00  00",
          "                          Single response = 00  00  00  41",
          "FAILURE: ECU 7E9  SID $06 MID $40 Byte 3:  MID $5A support response mismatch",
          "FAILURE: ECU 7E9  SID $06 MID $40 Byte 3:  MID $60 support response mismatch"}},
        // An answer that put a support ID where it does not belong.
        {"a wrong support ID in both",
         ID_INF,
         false,
         List({{0x00, {0x55, 0x40, 0x00, 0x00}}}),
         [] {
             SupportList l = List({{0x00, {0x55, 0x40, 0x00, 0x00}}});
             l.Entries[0].Id = 0x01;
             return l;
         }(),
         FAIL,
         {"FAILURE: ECU 7E9  SID $09 INF $00 reverse/normal support response Support ID mismatch ($01)",
          "FAILURE: ECU 7E9  SID $09 INF $00 invalid normal support response Support ID ($01)"}},
    };
    for (const CompareCase &c : cases) {
        SCOPED_TRACE(c.name);
        MarkLog();
        EXPECT_EQ(CompareIdSupport(1, c.type, c.first.RangeCount, c.second.RangeCount, c.first, c.second, c.groupMode),
                  c.result);
        EXPECT_EQ(Logged(), c.lines);
    }
}

TEST_F(SupportTest, AnAnnouncedRangeMustAnnounceSomething) {
    // Columns: ECU 7E8's PID list; ECU 7E9's; the result; the lines logged.
    struct Case {
        const char *name;
        SupportList first, second;
        int result;
        Lines lines;
    } const cases[] = {
        // The first entry is not examined: an ECU may support no PID at all.
        {"only $00, announcing nothing", List({{0x00, {0, 0, 0, 0}}}), List({{0x00, {0, 0, 0, 0}}}), PASS, {}},
        {"$20 announcing nothing",
         List({{0x00, {0x80, 0, 0, 0x01}}, {0x20, {0, 0, 0, 0}}}),
         List({{0x00, {0x80, 0, 0, 0}}}),
         FAIL,
         {"FAILURE: ECU 7E8  SID $01  PID-Supported PIDs indicate no PIDs supported"}},
        // A chaining bit alone is nothing, but one PID anywhere further on is.
        {"$20 chaining on to $40, which announces one",
         List({{0x00, {0x80, 0, 0, 0x01}}, {0x20, {0, 0, 0, 0x01}}, {0x40, {0, 0, 0x02, 0}}}),
         List({{0x00, {0x80, 0, 0, 0x01}}, {0x20, {0, 0, 0, 0x01}}, {0x40, {0, 0, 0, 0}}}),
         FAIL,
         {"FAILURE: ECU 7E9  SID $01  PID-Supported PIDs indicate no PIDs supported"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MarkLog();
        gstResponse[0].PidSupport = c.first;
        gstResponse[1].PidSupport = c.second;
        EXPECT_EQ(VerifyIdSupportNotEmpty(ID_PID), c.result);
        EXPECT_EQ(Logged(), c.lines);
    }
}

TEST_F(SupportTest, ServiceTwoListsHaveNoVerifier) {
    EXPECT_EQ(VerifyIdSupportNotEmpty(ID_FF), FAIL);
    EXPECT_EQ(CompareIdSupport(0, ID_FF, 0, 0, SupportList{}, SupportList{}, true), FAIL);
    EXPECT_EQ(Logged(), Lines{});
}

}  // namespace
