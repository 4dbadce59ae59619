// inf_ipt_test.cc - the INF $08, $0B and $12 checks, the IPT records and log block, the baseline and FEOCNTR captures
#include "verify/sid09/inf_ipt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/buffers.h"
#include "log/user_input.h"
#include "log/log.h"
#include "obd/store.h"
#include "sim/sim_control.h"
#include "tests/sid01/sid01_fixture.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/vehicle_json.h"
#include "verify/sid01/support.h"
#include "verify/sid09/inf_checkers.h"

namespace {

// Value passed to UseProtocol. The tables also use it to pick the answer builder: a row with CAN
// reads its size and nodi fields, while a KLINE row reads its messages.
constexpr int CAN = 5;    // 500K ISO15765 11 Bit
constexpr int KLINE = 2;  // ISO9141

// ---- The checks on hand-built answers -----------------------------------------

class IptAnswerTest : public EngineTest {
  protected:
    IptAnswerTest() : EngineTest(1) {}

    // The operator's vehicle and the protocol, with ECU 7E8 (or ECU 10) in slot 0.
    void Vehicle(int protocolClass, int engine, int compliance, int year) {
        // The protocol decides which of the two headers below is copied, so the identifier in the
        // expected lines follows from it: 7E8 on CAN, 10 on the K-line.
        UseProtocol(protocolClass);
        gUserInput.EngineType = engine;
        // Derived from the engine type, so a row cannot describe a diesel engine with spark
        // ignition or the other way round.
        gUserInput.CompressionIgnition = engine == DIESEL;
        gUserInput.ComplianceType = compliance;
        // Both model years get the same value, so a row's year applies whichever of the two a
        // check reads.
        gUserInput.ModelYear = gUserInput.VinModelYear = year;
        // The CAN identifier is stored as four bytes with the high byte first, so 00 00 07 E8 is
        // logged as 7E8. On the K-line the ECU's address is the third byte, $10.
        const uint8_t can[4] = {0x00, 0x00, 0x07, 0xE8}, kline[4] = {0x48, 0x6B, 0x10, 0x00};
        memcpy(gstResponse[0].Header, protocolClass == CAN ? can : kline, 4);
        // Marking last means that Logged() returns only what the check under test writes. A test
        // that stores a second answer without calling Vehicle again has to mark the log itself.
        MarkLog();
    }
    // Stores the bytes as the ECU's service $09 answer.
    void Store(const std::vector<uint8_t> &bytes) {
        EcuResponse &r = gstResponse[0];
        // Clears what a longer earlier answer left behind. When 32 data bytes follow 40, the old
        // counters 17 to 20 would otherwise still lie behind the new data and could be taken for
        // counters of this answer.
        r.Sid09Data.fill(0);
        std::copy(bytes.begin(), bytes.end(), r.Sid09Data.begin());
        // The stored size counts the INF and NODI bytes too, or on the K-line the INF and message
        // number of each message. An answer with 40 data bytes is therefore stored as 42 bytes.
        r.Sid09Size = static_cast<uint16_t>(bytes.size());
    }
};

// ISO 15765: INF, NODI and `size` data bytes; counter k (two bytes) is k + 1.
std::vector<uint8_t> CanAnswer(uint8_t inf, int nodi, int size) {
    // NODI and size are independent arguments, so that a row can make them contradict each other.
    // In a sound answer NODI is half the size, as in 56 bytes with NODI 28.
    std::vector<uint8_t> bytes = {inf, static_cast<uint8_t>(nodi)};
    // Even offsets are the high byte and stay 0, odd offsets are the low byte. Offset 0 gives 0
    // and offset 1 gives 1, so counter 0 reads 1; offsets 38 and 39 give 0 and 20, so counter 19
    // reads 20.
    for (int i = 0; i < size; i++) bytes.push_back(static_cast<uint8_t>(i % 2 ? i / 2 + 1 : 0));
    return bytes;
}
// K-line: one message per number given, two counters a message (k + 1 again).
std::vector<uint8_t> KlineAnswer(uint8_t inf, const std::vector<int> &numbers) {
    std::vector<uint8_t> bytes;
    // The counter values follow the message's position, not the number it claims. In the list {1,
    // 2, 3, 4, 5, 6, 7, 8, 7} the ninth message is numbered 7 but still carries the values 17 and
    // 18. Each message takes six bytes: INF, number and two counters of two bytes.
    for (size_t m = 0; m < numbers.size(); m++)
        bytes.insert(bytes.end(), {inf, static_cast<uint8_t>(numbers[m]), 0x00, static_cast<uint8_t>(2 * m + 1), 0x00,
                                   static_cast<uint8_t>(2 * m + 2)});
    return bytes;
}
// The numbers of a complete K-line answer: Numbered(8) is 1 to 8, which makes 8 messages with 16
// counters, or 32 data bytes.
std::vector<int> Numbered(int count) {
    std::vector<int> numbers;
    for (int n = 1; n <= count; n++) numbers.push_back(n);
    return numbers;
}

// Columns: what the row shows; protocol; operator's engine type, compliance
// type and model year; ISO 15765 data size and NODI, or the K-line message
// numbers; the result; the lines.
struct FormCase {
    const char *name;
    int protocol;
    int engine, compliance, year;
    // Used by the CAN rows only; the K-line rows leave both at 0 and describe the answer through
    // messages instead.
    int size, nodi;
    // The number byte of each message in order. The length of the list sets the data size and its
    // last entry the message count that is checked, so a row can break one rule without the other.
    std::vector<int> messages;
    // In the INF $08 table this separates FAIL, where the vehicle must not report the INF at all,
    // from INF08_FORM_ERROR, where the counters can still be read. The INF $0B table has only PASS
    // and FAIL.
    int result;
    // The complete log output in order; an empty list demands that the check writes nothing.
    Lines lines;
};

// Rows sit in pairs on both sides of a model-year limit: 2009 and 2010, 2018 and 2019 for US OBD
// II, 2019 and 2020 for China. A warning keeps the result at PASS, a FAILURE line does not. The
// K-line rows show that size and message count are separate rules: 8 messages ending in number 9
// break only the count, 11 messages ending in number 10 break only the size.
const FormCase kInf08Cases[] = {
    {"US 2019: 40 bytes are two warnings", CAN, GASOLINE, US_OBDII, 2019, 40, 20, {}, PASS,
     {"WARNING: ECU 7E8  INF $08 (IPT) Data Size = 40 (Must be 56 bytes!)",
      "WARNING: ECU 7E8  INF $08 NODI = 20 (Must be 28 ($1C))"}},
    {"US 2018: 40 bytes are sound", CAN, GASOLINE, US_OBDII, 2018, 40, 20, {}, PASS, {}},
    {"US 2018: 56 bytes are sound", CAN, GASOLINE, US_OBDII, 2018, 56, 28, {}, PASS, {}},
    {"US 2010: 32 bytes fail size and NODI", CAN, GASOLINE, US_OBDII, 2010, 32, 16, {}, INF08_FORM_ERROR,
     {"FAILURE: ECU 7E8  INF $08 (IPT) Data Size = 32 (Must be 40 or 56 bytes!)",
      "FAILURE: ECU 7E8  INF $08 (IPT) NODI = 16 (Must be 20 ($14) or 28 ($1C))"}},
    {"US 2010: a NODI that does not fit the size", CAN, GASOLINE, US_OBDII, 2010, 56, 16, {}, INF08_FORM_ERROR,
     {"FAILURE: ECU 7E8  INF $08 (IPT) NODI = 16 (Must be 20 ($14) or 28 ($1C))"}},
    {"US 2009: 32 bytes are sound", CAN, GASOLINE, US_OBDII, 2009, 32, 16, {}, PASS, {}},
    {"US 2022: a wrong NODI with 56 bytes is a warning", CAN, GASOLINE, US_OBDII, 2022, 56, 20, {}, PASS,
     {"WARNING: ECU 7E8  INF $08 NODI = 20 (Must be 28 ($1C))"}},
    {"China 2019: 32 bytes are sound", CAN, GASOLINE, CNOBD, 2019, 32, 16, {}, PASS, {}},
    {"China 2020: 32 bytes are two warnings", CAN, GASOLINE, CNOBD, 2020, 32, 16, {}, PASS,
     {"WARNING: ECU 7E8  INF $08 (IPT) Data Size = 32 (Must be 56 bytes!)",
      "WARNING: ECU 7E8  INF $08 NODI = 16 (Must be 28 ($1C))"}},
    {"compression ignition where INF $08 is allowed: 56 bytes", CAN, DIESEL, EOBD_WITH_IUMPR, 2015, 56, 28, {},
     INF08_FORM_ERROR,
     {"FAILURE: ECU 7E8  INF $08 (IPT) Data Size = 56 (Must be 32 or 40 bytes!)",
      "FAILURE: ECU 7E8  INF $08 NODI = 28 (Must be 16 ($10) or 20 ($14))"}},
    {"compression ignition, US 2009: 40 bytes", CAN, DIESEL, US_OBDII, 2009, 40, 20, {}, PASS, {}},
    {"compression ignition, US 2010: not allowed", CAN, DIESEL, US_OBDII, 2010, 40, 20, {}, FAIL,
     {"FAILURE: ECU 7E8  INF $08 response! (Not allowed for MY 2010 and later compression ignition vehicles)"}},
    {"compression ignition, HD OBD 2010: not allowed", CAN, DIESEL, HD_OBD, 2010, 40, 20, {}, FAIL,
     {"FAILURE: ECU 7E8  INF $08 response! (Not allowed for MY 2010 and later compression ignition vehicles)"}},
    {"without IUMPR: a warning, then the form", CAN, GASOLINE, EOBD_NO_IUMPR, 2015, 40, 17, {}, INF08_FORM_ERROR,
     {"WARNING: ECU 7E8  INF $8 response! (Conflicts with Compliance Type selected)",
      "FAILURE: ECU 7E8  INF $08 NODI = 17 (Must be 16 ($1C), 20 ($14), or 28 ($1C))"}},
    {"Brazil without IUMPR: a warning only", CAN, GASOLINE, OBDBR_NO_IUMPR, 2015, 32, 16, {}, PASS,
     {"WARNING: ECU 7E8  INF $8 response! (Conflicts with Compliance Type selected)"}},
    {"a size no IPT record has, and its NODI", CAN, GASOLINE, EOBD_WITH_IUMPR, 2015, 30, 15, {}, INF08_FORM_ERROR,
     {"FAILURE: ECU 7E8  INF $08 (IPT) Data Size = 30 (Must be 32, 40 or 56 bytes!)",
      "FAILURE: ECU 7E8  INF $08 (IPT) NODI = 15 (Must be 16 ($1C), 20 ($14), or 28 ($1C))"}},
    {"a size no IPT record has, with a sound NODI", CAN, GASOLINE, US_OBDII, 2022, 58, 28, {}, INF08_FORM_ERROR,
     {"FAILURE: ECU 7E8  INF $08 (IPT) Data Size = 58 (Must be 32, 40 or 56 bytes!)"}},
    {"K-line: 8 messages", KLINE, GASOLINE, US_OBDII, 2004, 0, 0, Numbered(8), PASS, {}},
    {"K-line: 10 messages", KLINE, GASOLINE, US_OBDII, 2004, 0, 0, Numbered(10), PASS, {}},
    {"K-line: 9 messages", KLINE, GASOLINE, US_OBDII, 2004, 0, 0, Numbered(9), INF08_FORM_ERROR,
     {"FAILURE: ECU 10  INF $08 (IPT) Data Size Error (Must be 32 or 40 bytes!)",
      "FAILURE: ECU 10  INF $08 Message Count = 9 (Must be 8 ($08) or 10 ($0A))"}},
    {"K-line: 8 messages, the last numbered 9", KLINE, GASOLINE, US_OBDII, 2004, 0, 0, {1, 2, 3, 4, 5, 6, 7, 9},
     INF08_FORM_ERROR, {"FAILURE: ECU 10  INF $08 Message Count = 9 (Must be 8 ($08) or 10 ($0A))"}},
    {"K-line: 11 messages, the last numbered 10", KLINE, GASOLINE, US_OBDII, 2004, 0, 0,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}, INF08_FORM_ERROR,
     {"FAILURE: ECU 10  INF $08 (IPT) Data Size Error (Must be 32 or 40 bytes!)"}},
    {"K-line: compression ignition, US 2010", KLINE, DIESEL, US_OBDII, 2010, 0, 0, Numbered(8), FAIL,
     {"FAILURE: ECU 10  INF $08 response! (Not allowed for MY 2010 and later compression ignition vehicles)"}},
};

// Each row is run twice on the same stored answer: once directly, where the three results are told
// apart, and once through the checker table, which knows only PASS and FAIL.
TEST_F(IptAnswerTest, Inf08FormByVehicle) {
    for (const FormCase &c : kInf08Cases) {
        SCOPED_TRACE(c.name);
        Vehicle(c.protocol, c.engine, c.compliance, c.year);
        Store(c.protocol == CAN ? CanAnswer(0x08, c.nodi, c.size) : KlineAnswer(0x08, c.messages));
        EXPECT_EQ(VerifyInf08(0), c.result);
        EXPECT_EQ(Logged(), c.lines);
        // In the driver's table a form error fails the step like a FAIL.
        MarkLog();
        EXPECT_EQ(FindInfChecker(0x08)(0), c.result == PASS ? PASS : FAIL);
    }
}

// NODI has to match the size that was sent, 16 for 32 bytes and 18 for 36, so each valid NODI also
// appears with the wrong size and fails. A wrong size ends the check: 40 bytes with NODI 20 log
// the size line alone, where INF $08 would go on to report its NODI as well.
const FormCase kInf0BCases[] = {
    {"32 bytes, NODI 16", CAN, DIESEL, EOBD_WITH_IUMPR, 2015, 32, 16, {}, PASS, {}},
    {"36 bytes, NODI 18", CAN, DIESEL, HD_OBD, 2015, 36, 18, {}, PASS, {}},
    {"36 bytes, NODI 16", CAN, DIESEL, HD_EOBD, 2015, 36, 16, {}, FAIL,
     {"FAILURE: ECU 7E8  INF $0B NODI = 16 (Must be 18)"}},
    {"32 bytes, NODI 18", CAN, DIESEL, HD_EOBD, 2015, 32, 18, {}, FAIL,
     {"FAILURE: ECU 7E8  INF $0B NODI = 18 (Must be 16)"}},
    {"40 bytes", CAN, DIESEL, HD_EOBD, 2015, 40, 20, {}, FAIL,
     {"FAILURE: ECU 7E8  INF $0B (IPT) Data Size Error = 40 (Must be 32 or 36 bytes!)"}},
    {"spark ignition, US 2010: not allowed", CAN, GASOLINE, US_OBDII, 2010, 32, 16, {}, FAIL,
     {"FAILURE: ECU 7E8  INF $0B response! (Not allowed for MY 2010 and later spark ignition vehicles)"}},
    {"spark ignition, US 2009", CAN, GASOLINE, US_OBDII, 2009, 32, 16, {}, PASS, {}},
    {"India without IUMPR: a warning only", CAN, DIESEL, IOBD_NO_IUMPR, 2015, 36, 18, {}, PASS,
     {"WARNING: ECU 7E8  INF $0B response! (Conflicts with Compliance Type selected)"}},
    {"K-line: 8 messages", KLINE, DIESEL, EOBD_WITH_IUMPR, 2004, 0, 0, Numbered(8), PASS, {}},
    {"K-line: 9 messages", KLINE, DIESEL, EOBD_WITH_IUMPR, 2004, 0, 0, Numbered(9), PASS, {}},
    {"K-line: 10 messages end the check", KLINE, DIESEL, EOBD_WITH_IUMPR, 2004, 0, 0, Numbered(10), FAIL,
     {"FAILURE: ECU 10  INF $0B (IPT) Data Size Error (Must be 32 or 36 bytes!)"}},
    {"K-line: 9 messages, the last numbered 7", KLINE, DIESEL, EOBD_WITH_IUMPR, 2004, 0, 0,
     {1, 2, 3, 4, 5, 6, 7, 8, 7}, FAIL, {"FAILURE: ECU 10  INF $0B Message Count = 7 (Must be 8 ($08) or 9 ($09))"}},
};

// Runs the table as the INF $08 test does, but without a second pass through the checker table,
// since this check already returns plain PASS or FAIL.
TEST_F(IptAnswerTest, Inf0BForm) {
    for (const FormCase &c : kInf0BCases) {
        SCOPED_TRACE(c.name);
        Vehicle(c.protocol, c.engine, c.compliance, c.year);
        Store(c.protocol == CAN ? CanAnswer(0x0B, c.nodi, c.size) : KlineAnswer(0x0B, c.messages));
        EXPECT_EQ(VerifyInf0B(0), c.result);
        EXPECT_EQ(Logged(), c.lines);
    }
}

// Columns: what the row shows; protocol; the stored answer; the test number
// S.N; the result; the lines.
struct Inf12Case {
    const char *name;
    int protocol;
    // INF, NODI and value as they are stored, with the high byte of the value first: $01 $2C is 1
    // * 256 + 44 = 300. The size in the failure lines leaves out INF and NODI, so three stored
    // bytes are reported as size 1.
    std::vector<uint8_t> answer;
    // Decides whether the value is logged: Test 5.17 shows it, while the drive-cycle Test 10.12
    // polls the counter and must not fill the log with it.
    int section, subsection;
    int result;
    Lines lines;
} const kInf12Cases[] = {
    {"sound", CAN, {0x12, 0x01, 0x01, 0x2C}, 5, 17, PASS, {"INFORMATION: ECU 7E8  INF $12  FEOCNTR   = 300"}},
    {"no data", CAN, {}, 5, 17, FAIL, {"FAILURE: ECU 7E8  No INF $12 data"}},
    {"one byte", CAN, {0x12, 0x01, 0x01}, 5, 17, FAIL, {"FAILURE: ECU 7E8  INF $12 Data Size = 1 (Must be 2 bytes!)"}},
    {"three bytes", CAN, {0x12, 0x01, 0x01, 0x2C, 0x00}, 5, 17, FAIL,
     {"FAILURE: ECU 7E8  INF $12 Data Size = 3 (Must be 2 bytes!)"}},
    {"NODI 2: the value is still shown", CAN, {0x12, 0x02, 0x01, 0x2C}, 5, 17, FAIL,
     {"FAILURE: ECU 7E8  INF $12 NODI = 2 (Must be 1)", "INFORMATION: ECU 7E8  INF $12  FEOCNTR   = 300"}},
    {"while the vehicle is driven: not shown", CAN, {0x12, 0x01, 0xFF, 0xFF}, 10, 12, PASS, {}},
    {"K-line: not checked", KLINE, {0x12, 0x05}, 5, 17, PASS, {}},
    {"K-line: no data", KLINE, {}, 5, 17, FAIL, {"FAILURE: ECU 10  No INF $12 data"}},
};

// An empty answer fails on both protocols because that check comes before the protocol is looked
// at. The K-line row with data passes even though its NODI position holds 5, as the form rules
// apply to ISO 15765 only.
TEST_F(IptAnswerTest, Inf12Form) {
    for (const Inf12Case &c : kInf12Cases) {
        SCOPED_TRACE(c.name);
        Vehicle(c.protocol, GASOLINE, US_OBDII, 2022);
        // Set anew for each row, because the row for Test 10.12 would otherwise suppress the value
        // line in the rows after it.
        gTestSection = c.section;
        gTestSubsection = c.subsection;
        Store(c.answer);
        EXPECT_EQ(VerifyInf12(0), c.result);
        EXPECT_EQ(Logged(), c.lines);
    }
}

TEST_F(IptAnswerTest, GetIptDataFillsTheRecordAndTheLatestCounters) {
    // Gives the ECU its pIpt record, which GetIptData fills beside the caller's record and which
    // this test dereferences below.
    AllocateDynamicBuffers();
    // Left uninitialised and then reused for each answer, so that the zeros expected further down
    // can only come from GetIptData clearing the record itself.
    IptRecord record;
    // INF $08 with 20 counters.
    Vehicle(CAN, GASOLINE, US_OBDII, 2018);
    // 20 counters of two bytes are 40 data bytes, a form that is accepted for model year 2018, so
    // this first read logs nothing.
    Store(CanAnswer(0x08, 20, 40));
    ASSERT_EQ(GetIptData(0, &record), PASS);
    EXPECT_EQ(record.Inf, 0x08);
    EXPECT_EQ(record.Count, 20);
    EXPECT_EQ(record.Valid, 1);
    EXPECT_EQ(record.Counters[0], 1);
    EXPECT_EQ(record.Counters[19], 20);
    // The first place behind the 20 counters of the answer; it has to be 0 rather than whatever
    // the stack held.
    EXPECT_EQ(record.Counters[20], 0);
    const IptRecord &latest = *gstEcuSIDData[0].pIpt;
    EXPECT_EQ(latest.Inf, 0x08);
    EXPECT_EQ(latest.Count, 20);
    EXPECT_EQ(latest.Counters[19], 20);

    // A NODI of 28 over the data of 16 counters: a form error that leaves the
    // counters the answer does not hold at 0.
    Store(CanAnswer(0x08, 28, 32));
    // Store does not mark the log, so this is needed to see only the lines of the next read.
    MarkLog();
    // On ISO 15765 a form error is logged but does not stop the read: VerifyInf08 returns
    // INF08_FORM_ERROR and GetIptData still passes. Only a FAIL, as for a forbidden INF, ends it.
    ASSERT_EQ(GetIptData(0, &record), PASS);
    EXPECT_EQ(Logged(), (Lines{"FAILURE: ECU 7E8  INF $08 (IPT) Data Size = 32 (Must be 40 or 56 bytes!)"}));
    // The count is taken from NODI and not from the amount of data: NODI says 28 although 32 bytes
    // hold only 16 counters.
    EXPECT_EQ(record.Count, 28);
    EXPECT_EQ(record.Counters[15], 16);
    // This place held 17 after the first read, so the 0 shows both that the record was cleared and
    // that reading stopped at the end of the data.
    EXPECT_EQ(record.Counters[16], 0);
    EXPECT_EQ(record.Counters[27], 0);

    // NODI 30: 28 counters are held, the count stays 30.
    Vehicle(CAN, GASOLINE, EOBD_WITH_IUMPR, 2018);
    gTestSection = 11;
    gTestSubsection = 2;
    // 60 data bytes would break the size rule. That this passes without a line depends on the test
    // number set above, 11.2, where the form check is left out.
    Store(CanAnswer(0x08, 30, 60));
    ASSERT_EQ(GetIptData(0, &record), PASS);
    EXPECT_EQ(Logged(), Lines{});  // no form check while the vehicle is driven
    // Count can be larger than the array, so code that walks Counters has to stop at the smaller
    // of Count and IPT_MAX_COUNTERS. Here 30 are announced, 28 are held and the last two values
    // are dropped.
    EXPECT_EQ(record.Count, 30);
    EXPECT_EQ(record.Counters[27], 28);

    // Neither IPT INF, nothing stored, or an INF $0B the vehicle must not report.
    gTestSection = gTestSubsection = 0;
    // With the test number back at 0 the form checks apply again. INF $0A is refused because it is
    // neither of the two INFs that carry these counters.
    Store({0x0A, 0x01, 0x41});
    EXPECT_EQ(GetIptData(0, &record), FAIL);
    Store({});
    EXPECT_EQ(GetIptData(0, &record), FAIL);
    Vehicle(CAN, GASOLINE, US_OBDII, 2018);
    // The form itself is sound, 32 bytes with NODI 16. The read fails because a spark-ignition US
    // vehicle of 2018 must not report INF $0B, and VerifyInf0B answers that with FAIL.
    Store(CanAnswer(0x0B, 16, 32));
    EXPECT_EQ(GetIptData(0, &record), FAIL);
    // The record was valid after the read in Test 11.2; a failed read must not leave old counters
    // that look current.
    EXPECT_EQ(record.Valid, 0);
    // A missing record is answered with FAIL instead of being written through.
    EXPECT_EQ(GetIptData(0, nullptr), FAIL);
}

// The same kind of error that is tolerated on ISO 15765 ends the read here: 9 messages give
// INF08_FORM_ERROR and no record. Only the drive-cycle tests, which skip the form check, still
// read such an answer.
TEST_F(IptAnswerTest, GetIptDataOnTheKLineStopsAtAFormError) {
    IptRecord record;
    Vehicle(KLINE, GASOLINE, US_OBDII, 2004);
    Store(KlineAnswer(0x08, Numbered(10)));
    ASSERT_EQ(GetIptData(0, &record), PASS);
    // There is no NODI on the K-line, so the count comes from the messages, two counters each: 10
    // messages give 20, and the 9 messages read below give 18.
    EXPECT_EQ(record.Count, 20);
    EXPECT_EQ(record.Counters[0], 1);
    EXPECT_EQ(record.Counters[19], 20);
    Store(KlineAnswer(0x08, Numbered(9)));
    EXPECT_EQ(GetIptData(0, &record), FAIL);
    EXPECT_EQ(record.Valid, 0);
    // In the drive-cycle tests the same answer is read: 18 counters.
    gTestSection = 10;
    gTestSubsection = 12;
    // The identical answer that failed just above now passes, because in Test 10.12 the form check
    // is not run.
    ASSERT_EQ(GetIptData(0, &record), PASS);
    EXPECT_EQ(record.Count, 18);
    EXPECT_EQ(record.Counters[17], 18);
}

TEST(IptCounterNames, TablesOfBothInfs) {
    // As many names as an IptRecord holds counters. INF $0B has only 18, so a record of that INF
    // can hold more counters than there are names, and a caller has to expect null for the rest.
    EXPECT_EQ(IptCounterNameCount(0x08), 28);
    EXPECT_EQ(IptCounterNameCount(0x0B), 18);
    EXPECT_EQ(IptCounterNameCount(0x12), 0);
    EXPECT_STREQ(IptCounterName(0x08, 27), "PFCOND2");
    EXPECT_STREQ(IptCounterName(0x0B, 17), "FUELCOND");
    // One past the last name of INF $0B; together with the negative index below it covers both
    // ends of the range.
    EXPECT_EQ(IptCounterName(0x0B, 18), nullptr);
    EXPECT_EQ(IptCounterName(0x08, -1), nullptr);
}

// ---- Against the simulated vehicle ---------------------------------------------

class IptSimTest : public Sid01SimTest {
  protected:
    // A fresh start with `vehicle` connected and its INF support read, the
    // dynamic buffers allocated; the log marked.
    void ConnectWithSupport(const std::string &vehicle, const VehicleAnswers &answers) {
        // Lets a table-driven test connect a new vehicle for each row without anything left over
        // from the row before.
        Reset();
        Connect(vehicle, answers);
        // A fatal assertion leaves only the function it stands in, so a failure inside Connect
        // would return here and carry on. Without this check the support request would run without
        // a connected vehicle.
        if (HasFatalFailure()) return;
        // Has to come before any capture: whether an ECU announces INF $08, $0B or $12 is known
        // only from the support data read here.
        ASSERT_EQ(VerifyIdSupport(ID_INF, 0), PASS);
        AllocateDynamicBuffers();
        // Marked last, so that the lines written while connecting and reading the support are not
        // counted among a test's findings.
        MarkLog();
    }
    // The test number changes behaviour, not just labels: 9.19, 10.12 and 11.2 skip the form
    // checks, and only 10.10 stores the FEOCNTR baseline.
    void InTest(int section, int subsection) {
        gTestSection = section;
        gTestSubsection = subsection;
    }
};

const char *const CAN11 = "500K ISO15765 11 Bit";

// An ECU with these IPT counters (and the engine type they go with).
std::string IptEcu(const std::string &id, const std::vector<int> &counters, const std::string &more = "") {
    std::string list;
    // The separator goes before each value except the first, so {153, 420} becomes 153, 420
    // without a trailing comma, which JSON does not allow.
    for (size_t i = 0; i < counters.size(); i++) list += (i ? ", " : "") + std::to_string(counters[i]);
    // Further keys are passed in `more` without a leading comma, as it is added here and only when
    // there is something to add.
    return EcuJson(id, "", "\"ipt\": [" + list + "]" + (more.empty() ? "" : ", " + more));
}

// Counter values of the log-block cases, different from each other, 0 and the largest among them.
const std::vector<int> kCounters = {153, 420, 95,  110, 0,   0,   88,  110, 65535, 1,  2,  3,  4,  5,
                                    60,  110, 90,  110, 7,   8,   9,   10,  11,    12, 13, 14, 15, 16};
// n must not exceed the 28 values of kCounters, as the end of the range is not checked;
// CaseCounters caps it for the rows that need more.
std::vector<int> First(size_t n) { return std::vector<int>(kCounters.begin(), kCounters.begin() + n); }

// The block LogIptData writes for ECU 7E8, byte for byte after Log's stamp.
const Lines kInf08Block = {
    "INFORMATION: OBDCOND   = 153",   "INFORMATION: IGNCNTR   = 420",   "INFORMATION: CATCOMP1  = 95",
    "INFORMATION: CATCOND1  = 110",   "INFORMATION: CATCOMP2  = 0",     "INFORMATION: CATCOND2  = 0",
    "INFORMATION: O2SCOMP1  = 88",    "INFORMATION: O2SCOND1  = 110",   "INFORMATION: O2SCOMP2  = 65535",
    "INFORMATION: O2SCOND2  = 1",     "INFORMATION: EGRCOMP   = 2",     "INFORMATION: EGRCOND   = 3",
    "INFORMATION: AIRCOMP   = 4",     "INFORMATION: AIRCOND   = 5",     "INFORMATION: EVAPCOMP  = 60",
    "INFORMATION: EVAPCOND  = 110",   "INFORMATION: SO2SCOMP1 = 90",    "INFORMATION: SO2SCOND1 = 110",
    "INFORMATION: SO2SCOMP2 = 7",     "INFORMATION: SO2SCOND2 = 8",     "INFORMATION: AFRICOMP1 = 9",
    "INFORMATION: AFRICOND1 = 10",    "INFORMATION: AFRICOMP2 = 11",    "INFORMATION: AFRICOND2 = 12",
    "INFORMATION: PFCOMP1   = 13",    "INFORMATION: PFCOND1   = 14",    "INFORMATION: PFCOMP2   = 15",
    "INFORMATION: PFCOND2   = 16",
};
// The same counter values as in the INF $08 block, since both come from the front of kCounters.
// Only the names differ, from the third line on, so a block written with the wrong name table is
// noticed.
const Lines kInf0BBlock = {
    "INFORMATION: OBDCOND   = 153",   "INFORMATION: IGNCNTR   = 420",   "INFORMATION: HCCATCOMP = 95",
    "INFORMATION: HCCATCOND = 110",   "INFORMATION: NCATCOMP  = 0",     "INFORMATION: NCATCOND  = 0",
    "INFORMATION: NADSCOMP  = 88",    "INFORMATION: NADSCOND  = 110",   "INFORMATION: PMCOMP    = 65535",
    "INFORMATION: PMCOND    = 1",     "INFORMATION: EGSCOMP   = 2",     "INFORMATION: EGSCOND   = 3",
    "INFORMATION: EGRCOMP   = 4",     "INFORMATION: EGRCOND   = 5",     "INFORMATION: BPCOMP    = 60",
    "INFORMATION: BPCOND    = 110",   "INFORMATION: FUELCOMP  = 90",    "INFORMATION: FUELCOND  = 110",
};

// Columns: what the row shows; engine type; counters in the answer; the test
// number S.N; the lines before the block; the block's INF SIZE line; the
// counter lines of the block.
struct BlockCase {
    const char *name;
    int engine;
    // Both NODI and the data size of the simulated answer follow from this, so 30 counters give
    // NODI 30 and 60 data bytes.
    size_t counters;
    int section, subsection;
    // The lines of the form check, which come before the block because the answer is checked
    // before its counters are written.
    Lines before;
    // The INF in hexadecimal without a leading zero, then the count in decimal as the answer gave
    // it, even when fewer counter lines follow.
    const char *size;
    Lines counterLines;
};

// The number of counter lines is the smallest of three limits: the count of the answer, the 28
// places of the record and the names of the INF. NODI 30 of INF $08 gives 28 lines, and 20
// counters of INF $0B give 18.
const BlockCase kBlockCases[] = {
    {"INF $08, 16 counters", GASOLINE, 16, 10, 14, {}, "INFORMATION: INF SIZE: 0x8 16",
     Lines(kInf08Block.begin(), kInf08Block.begin() + 16)},
    {"INF $08, 20 counters", GASOLINE, 20, 10, 14, {}, "INFORMATION: INF SIZE: 0x8 20",
     Lines(kInf08Block.begin(), kInf08Block.begin() + 20)},
    {"INF $08, 28 counters", GASOLINE, 28, 10, 14, {}, "INFORMATION: INF SIZE: 0x8 28", kInf08Block},
    {"INF $0B, 16 counters", DIESEL, 16, 10, 14, {}, "INFORMATION: INF SIZE: 0xB 16",
     Lines(kInf0BBlock.begin(), kInf0BBlock.begin() + 16)},
    {"INF $0B, 18 counters", DIESEL, 18, 10, 14, {}, "INFORMATION: INF SIZE: 0xB 18", kInf0BBlock},
    // The count as the answer gave it; no more counter lines than the record holds.
    {"INF $08, NODI 30", GASOLINE, 30, 10, 14,
     {"FAILURE: ECU 7E8  INF $08 (IPT) Data Size = 60 (Must be 32, 40 or 56 bytes!)",
      "FAILURE: ECU 7E8  INF $08 (IPT) NODI = 30 (Must be 16 ($1C), 20 ($14), or 28 ($1C))"},
     "INFORMATION: INF SIZE: 0x8 30", kInf08Block},
    // While the vehicle is driven the form is not checked: 20 counters of INF
    // $0B, of which only the 18 that have a name are shown.
    {"INF $0B, 20 counters while driven", DIESEL, 20, 9, 19, {}, "INFORMATION: INF SIZE: 0xB 20", kInf0BBlock},
};

std::vector<int> CaseCounters(size_t n) {
    std::vector<int> counters = First(std::min(n, kCounters.size()));
    // Fills up past the 28 known values with the index itself: for n = 30 the values 28 and 29 are
    // added. Neither may appear in the block, as the record has no place for them.
    for (size_t i = counters.size(); i < n; i++) counters.push_back(static_cast<int>(i));
    return counters;
}

TEST_F(IptSimTest, LogIptDataWritesTheBlockByteForByte) {
    for (const BlockCase &c : kBlockCases) {
        SCOPED_TRACE(c.name);
        ConnectWithSupport(VehicleJson(CAN11, {IptEcu("7E8", CaseCounters(c.counters),
                                                      c.engine == DIESEL ? "\"ignition\": \"compression\"" : "")}),
                           DescribedVehicle(1, EOBD_WITH_IUMPR, 2015, c.engine));
        // Tests 10.14 and 9.19 differ in the form check: the first reports a wrong size or NODI,
        // the second reads 20 counters of INF $0B without a word.
        InTest(c.section, c.subsection);
        // Holds for the NODI 30 row as well: a form error of INF $08 is logged, but the block is
        // still written and the result stays PASS.
        EXPECT_EQ(LogIptData(), PASS);
        Lines expected = c.before;
        expected.push_back("INFORMATION: ECU ID:   0x7E8");
        expected.push_back(c.size);
        expected.insert(expected.end(), c.counterLines.begin(), c.counterLines.end());
        EXPECT_EQ(FindingLines(), expected);
    }
}

// What resuming reads back: the identifier after "ECU ID:", the INF and the
// count at their places after "INF SIZE:", the value after "=" in each line
// that names its counter; and every line carries Log's stamp.
TEST_F(IptSimTest, TheBlockReadsBackAtItsPlaces) {
    // Two ECUs with the same counters, so the blocks can only be told apart by the identifier each
    // of them names.
    ConnectWithSupport(VehicleJson(CAN11, {IptEcu("7E8", First(20)), IptEcu("7E9", First(20))}),
                       DescribedVehicle(2, EOBD_WITH_IUMPR, 2015, GASOLINE));
    ASSERT_EQ(LogIptData(), PASS);
    std::vector<std::string> lines = LogLines();
    // Keeps the lines from the mark on. They are the raw lines with their stamp, which the last
    // checks of the loop look at.
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(mark_));
    int blocks = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        const size_t id = lines[i].find("ECU ID:");
        // Only the first line of a block names an ECU; the others are reached from it by their
        // distance and are passed over here.
        if (id == std::string::npos) continue;
        ASSERT_LT(i + 21, lines.size() + 1);
        // The label has 7 characters and three spaces follow, so the offset 9 points at the last
        // space. strtoul skips it and accepts the 0x prefix in base 16.
        EXPECT_EQ(strtoul(lines[i].c_str() + id + 9, nullptr, 16), blocks == 0 ? 0x7E8u : 0x7E9u);
        const std::string &size = lines[i + 1];
        const size_t label = size.find("INF SIZE:");
        ASSERT_NE(label, std::string::npos);
        // The label has 9 characters and one space follows, so the INF starts at offset 10, and
        // strtoul stops at the space after it.
        EXPECT_EQ(strtoul(size.c_str() + label + 10, nullptr, 16), 0x8u);
        // Offset 13 is right only while the INF is written with a single digit, as 0x8 takes the
        // offsets 10 to 12. Writing 0x08 would move the count and break reading the block back.
        EXPECT_EQ(atoi(size.c_str() + label + 13), 20);
        for (int k = 0; k < 20; k++) {
            const std::string &line = lines[i + 2 + static_cast<size_t>(k)];
            EXPECT_NE(line.find(IptCounterName(0x08, k)), std::string::npos) << line;
            // Reading starts behind the equals sign, and atoi skips the space. The padding between
            // name and sign may therefore vary, but a name must not contain an equals sign.
            EXPECT_EQ(atoi(line.c_str() + line.find('=') + 1), kCounters[static_cast<size_t>(k)]) << line;
        }
        // A block of 20 counters is 22 lines: the identifier, the size and one line for each
        // counter.
        for (size_t k = i; k < i + 22; k++) {
            EXPECT_EQ(lines[k].compare(0, 1, "+"), 0) << lines[k];
            // The stamp is a plus sign, six more characters and ms, which puts the text after it
            // at a fixed column.
            EXPECT_EQ(lines[k].compare(7, 16, "ms INFORMATION: "), 0) << lines[k];
        }
        blocks++;
    }
    // Without this the test would also pass if no block was found, since all the other checks sit
    // inside the loop.
    EXPECT_EQ(blocks, 2);
}

TEST_F(IptSimTest, LogIptDataBothNeitherAndSilence) {
    // An ECU that does not answer gets no block and no line.
    ConnectWithSupport(VehicleJson(CAN11, {IptEcu("7E8", First(16)),
                                           IptEcu("7E9", First(16), "\"overrides\": [{\"request\": \"09 08\", "
                                                                    "\"silent\": true}]")}),
                       DescribedVehicle(2, EOBD_WITH_IUMPR, 2015, GASOLINE));
    // One ECU that stays silent does not make logging fail as long as another answers.
    // CaptureIptBaseline is stricter and reports such an ECU as a failure.
    EXPECT_EQ(LogIptData(), PASS);
    Lines expected = {"INFORMATION: ECU ID:   0x7E8", "INFORMATION: INF SIZE: 0x8 16"};
    expected.insert(expected.end(), kInf08Block.begin(), kInf08Block.begin() + 16);
    EXPECT_EQ(FindingLines(), expected);

    // One ECU announces INF $08 and the other INF $0B. The conflict ends the call before a block
    // is written, so the single FAILURE line is the whole output.
    ConnectWithSupport(VehicleJson(CAN11, {IptEcu("7E8", First(16)),
                                           IptEcu("7E9", First(16), "\"ignition\": \"compression\"")}),
                       DescribedVehicle(2, EOBD_WITH_IUMPR, 2015, GASOLINE));
    EXPECT_EQ(LogIptData(), FAIL);
    EXPECT_EQ(FindingLines(), (Lines{"FAILURE: SID $09 IPT (INF $8 and INF $B) both supported"}));

    // No ECU answers: the request fails (capturing names the INF without its leading zero).
    const std::string silent = VehicleJson(
        CAN11, {IptEcu("7E8", First(16), "\"overrides\": [{\"request\": \"09 08\", \"silent\": true}]")});
    ConnectWithSupport(silent, DescribedVehicle(1, EOBD_WITH_IUMPR, 2015, GASOLINE));
    EXPECT_EQ(LogIptData(), FAIL);
    int supported = 0;
    // Called on the same vehicle without a new mark, so the lines expected below are those of both
    // calls, two from each.
    EXPECT_EQ(CaptureIptBaseline(&supported), FAIL);
    EXPECT_EQ(FindingLines(), (Lines{"WARNING: No response to OBD request", "FAILURE: INF $08 (IPT) request",
                                     "WARNING: No response to OBD request", "FAILURE: INF $8 (IPT) request"}));

    // Neither: required for US and HD from 2005 and for the types with IUMPR.
    const struct {
        // The year limit for US OBD II lies between the 2004 and 2005 rows. HD_EOBD and
        // OBDBR_WITH_IUMPR fail with 2004 already, so the year does not excuse them here.
        int compliance, year, result;
        const char *line;
    } kNeither[] = {
        {US_OBDII, 2005, FAIL, "FAILURE: SID $09 IPT (INF $8 or INF $B) not supported"},
        {US_OBDII, 2004, PASS, "INFORMATION: SID $09 IPT (INF $8 or INF $B) not supported"},
        {HD_EOBD, 2004, FAIL, "FAILURE: SID $09 IPT (INF $8 or INF $B) not supported"},
        {OBDBR_WITH_IUMPR, 2004, FAIL, "FAILURE: SID $09 IPT (INF $8 or INF $B) not supported"},
        {EOBD_NO_IUMPR, 2015, PASS, "INFORMATION: SID $09 IPT (INF $8 or INF $B) not supported"},
    };
    for (const auto &c : kNeither) {
        SCOPED_TRACE(c.line);
        // An ECU that has a VIN but no counters, so it announces neither INF $08 nor INF $0B.
        ConnectWithSupport(VehicleJson(CAN11, {EcuJson("7E8", "", "\"vin\": \"1KAVLSM25NC000042\"")}),
                           DescribedVehicle(1, c.compliance, c.year, GASOLINE));
        EXPECT_EQ(LogIptData(), c.result);
        EXPECT_EQ(FindingLines(), Lines{c.line});
    }
}

// Three ECUs; the first answers INF $0B with a size no IPT record has, the
// second does not answer, the third is sound: it still gets its baseline, and
// the first two are left without one.
TEST_F(IptSimTest, CaptureIptBaselineTakesEveryEcuThatCanBeRead) {
    const std::string diesel = "\"ignition\": \"compression\"";
    ConnectWithSupport(
        VehicleJson(CAN11, {IptEcu("7E8", First(16),
                                   diesel + ", \"overrides\": [{\"request\": \"09 0B\", \"answer\": \"49 0B 14 "
                                            "00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B 00 0C "
                                            "00 0D 00 0E 00 0F 00 10 00 11 00 12 00 13 00 14\"}]"),
                            IptEcu("7E9", First(16),
                                   diesel + ", \"overrides\": [{\"request\": \"09 0B\", \"silent\": true}]"),
                            IptEcu("7EA", First(18), diesel)}),
        DescribedVehicle(3, HD_EOBD, 2015, DIESEL));
    InTest(10, 10);
    // Starting from valid records shows that a capture removes an older baseline. Otherwise Test
    // 10.14 could compare against counters of an earlier run for an ECU that could not be read
    // this time.
    for (int i = 0; i < 3; i++) gstEcuSIDData[i].pTest10_10_Ipt->Valid = 1;  // an earlier capture's
    int supported = 0;
    // FAIL reports that some ECU could not be read, not that nothing was captured: the record of
    // the third ECU is still filled and can be used.
    EXPECT_EQ(CaptureIptBaseline(&supported), FAIL);
    // Depends only on what the ECUs announce, so it is set even though two of the three could not
    // be read.
    EXPECT_EQ(supported, 1);
    // The first two lines come from filling the baselines. LogIptData then asks again, which
    // repeats the form failure of 7E8, leaves out the silent 7E9 and writes the block of 7EA.
    Lines expected = {"FAILURE: ECU 7E8  INF $0B (IPT) Data Size Error = 40 (Must be 32 or 36 bytes!)",
                      "FAILURE: ECU 7E9  Get SID $09 IPT Data",
                      "FAILURE: ECU 7E8  INF $0B (IPT) Data Size Error = 40 (Must be 32 or 36 bytes!)",
                      "INFORMATION: ECU ID:   0x7EA", "INFORMATION: INF SIZE: 0xB 18"};
    expected.insert(expected.end(), kInf0BBlock.begin(), kInf0BBlock.end());
    EXPECT_EQ(FindingLines(), expected);
    EXPECT_EQ(gstEcuSIDData[0].pTest10_10_Ipt->Valid, 0);
    EXPECT_EQ(gstEcuSIDData[1].pTest10_10_Ipt->Valid, 0);
    const IptRecord &third = *gstEcuSIDData[2].pTest10_10_Ipt;
    EXPECT_EQ(third.Valid, 1);
    EXPECT_EQ(third.Inf, 0x0B);
    EXPECT_EQ(third.Count, 18);
    EXPECT_EQ(third.Counters[0], 153);
    // The last of the 18 counters, so the whole answer was read and not just its first 16.
    EXPECT_EQ(third.Counters[17], 110);
}

TEST_F(IptSimTest, CaptureIptBaselineOfASoundVehicle) {
    ConnectWithSupport("compliant-car.json", DescribedVehicle(2, US_OBDII, 2022, GASOLINE));
    InTest(9, 19);
    int supported = 0;
    EXPECT_EQ(CaptureIptBaseline(&supported), PASS);
    EXPECT_EQ(supported, 1);
    const IptRecord &ecm = *gstEcuSIDData[0].pTest10_10_Ipt;
    EXPECT_EQ(ecm.Valid, 1);
    EXPECT_EQ(ecm.Count, 28);
    EXPECT_EQ(ecm.Counters[0], 120);  // OBDCOND
    EXPECT_EQ(ecm.Counters[1], 350);  // IGNCNTR
    // An ECU that does not announce the INF is no failure: the capture passes and this record
    // simply stays invalid.
    EXPECT_EQ(gstEcuSIDData[1].pTest10_10_Ipt->Valid, 0);  // the TCM has no IPT
    const Lines lines = FindingLines();
    // One block only: identifier, size and 28 counters make 30 lines. The second ECU adds none.
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[0], "INFORMATION: ECU ID:   0x7E8");
    EXPECT_EQ(lines[1], "INFORMATION: INF SIZE: 0x8 28");
}

TEST_F(IptSimTest, CaptureIptBaselineWhenBothOrNeitherAreAnnounced) {
    ConnectWithSupport(VehicleJson(CAN11, {IptEcu("7E8", First(16)),
                                           IptEcu("7E9", First(16), "\"ignition\": \"compression\"")}),
                       DescribedVehicle(2, US_OBDII, 2015, GASOLINE));
    int supported = 0;
    EXPECT_EQ(CaptureIptBaseline(&supported), FAIL);
    // Announcing both INFs is a failure, but the counters are announced all the same, so the flag
    // is set.
    EXPECT_EQ(supported, 1);
    // The INFORMATION lines name which ECU announces which INF, which the failure line alone does
    // not tell. They belong to this conflict and are absent from the captures above that had a
    // single INF.
    EXPECT_EQ(FindingLines(), (Lines{"INFORMATION: ECU 7E8  INF $8 (IPT) supported",
                                     "INFORMATION: ECU 7E9  INF $B (IPT) supported",
                                     "FAILURE: SID $09 IPT (INF $8 and INF $B) both supported"}));

    ConnectWithSupport(VehicleJson(CAN11, {EcuJson("7E8", "", "\"vin\": \"1KAVLSM25NC000042\"")}),
                       DescribedVehicle(1, US_OBDII, 2004, GASOLINE));
    // A value that is neither 0 nor 1 shows that the flag is not written at all when no ECU
    // announces the counters, so the caller has to initialise it.
    supported = 7;  // left as the caller set it
    EXPECT_EQ(CaptureIptBaseline(&supported), PASS);
    EXPECT_EQ(supported, 7);
    EXPECT_EQ(FindingLines(), (Lines{"INFORMATION: SID $09 IPT (INF $8 or INF $B) not supported"}));
}

// ---- FEOCNTR --------------------------------------------------------------------

std::string PhevCar(const std::string &protocol, const std::string &feocntr) {
    // Picks the identifier form that belongs to the protocol, which has to agree with the ECU
    // named in the expected lines.
    const bool kline = protocol == "ISO9141";
    return VehicleJson(protocol, {EcuJson(kline ? "10" : "7E8", kline ? "08 08" : "", feocntr)});
}
std::string CanFeocntr(int value) { return "\"feocntr\": " + std::to_string(value); }
// On the K-line the value is data bytes 1 and 2 of its message.
std::string KlineFeocntr(int value) {
    char hex[32];
    // High byte first, then low byte, then two unused bytes that fill the four data bytes of a
    // message: 301 becomes 01 2D 00 00.
    snprintf(hex, sizeof hex, "%02X %02X 00 00", value >> 8, value & 0xFF);
    return std::string("\"infs\": {\"12\": \"") + hex + "\"}";
}
// The first INF $12 answer (Test 10.10's) given, the later ones from the data.
std::string FirstAnswer(const std::string &hex) {
    // Starts with a comma because it is appended to an ECU's other keys. The answer is given once,
    // so it serves the capture of Test 10.10, and the request of Test 10.14 gets the value from
    // the vehicle data.
    return ", \"overrides\": [{\"request\": \"09 12\", \"times\": 1, \"answer\": \"" + hex + "\"}]";
}

// Columns: what the row shows; protocol; the ECU's FEOCNTR as vehicle-file
// keys with the answer it gives in Test 10.10 (FEOCNTR 300); the result of
// Test 10.14; its lines.
struct FeocntrCase {
    const char *name;
    const char *protocol;
    // The value here is the one for Test 10.14; the baseline of 300 comes from the one-time answer
    // $01 $2C.
    std::string ecu;
    int result;
    // Only the output of Test 10.14. The value is logged before it is compared, so a counter that
    // did not grow shows both its value and the failure.
    Lines lines;
} const kFeocntrCases[] = {
    {"CAN: incremented", CAN11, CanFeocntr(301) + FirstAnswer("49 12 01 01 2C"), PASS,
     {"INFORMATION: ECU 7E8  INF $12  FEOCNTR = 301"}},
    {"CAN: the same", CAN11, CanFeocntr(300) + FirstAnswer("49 12 01 01 2C"), FAIL,
     {"INFORMATION: ECU 7E8  INF $12  FEOCNTR = 300",
      "FAILURE: ECU 7E8  INF $12 FEOCNTR has not incremented since Test 10.10.4"}},
    // The K-line baseline is taken too: an unchanged value fails there as well.
    {"K-line: incremented", "ISO9141", KlineFeocntr(301) + FirstAnswer("49 12 01 01 2C 00 00"), PASS,
     {"INFORMATION: ECU 10  INF $12  FEOCNTR = 301"}},
    {"K-line: the same", "ISO9141", KlineFeocntr(300) + FirstAnswer("49 12 01 01 2C 00 00"), FAIL,
     {"INFORMATION: ECU 10  INF $12  FEOCNTR = 300",
      "FAILURE: ECU 10  INF $12 FEOCNTR has not incremented since Test 10.10.4"}},
    {"K-line: fewer", "ISO9141", KlineFeocntr(2) + FirstAnswer("49 12 01 01 2C 00 00"), FAIL,
     {"INFORMATION: ECU 10  INF $12  FEOCNTR = 2",
      "FAILURE: ECU 10  INF $12 FEOCNTR has not incremented since Test 10.10.4"}},
    {"CAN: silent in Test 10.14", CAN11,
     CanFeocntr(301) + ", \"overrides\": [{\"request\": \"09 12\", \"times\": 1, \"answer\": \"49 12 01 01 2C\"}, "
                       "{\"request\": \"09 12\", \"silent\": true}]",
     FAIL, {"WARNING: No response to OBD request", "FAILURE: INF $12 request"}},
    // The request engine keeps no answer to an INF that was not asked.
    {"CAN: an answer to another INF", CAN11,
     CanFeocntr(301) + ", \"overrides\": [{\"request\": \"09 12\", \"times\": 1, \"answer\": \"49 12 01 01 2C\"}, "
                       "{\"request\": \"09 12\", \"answer\": \"49 14 01 00 00\"}]",
     FAIL, {"FAILURE: ECU 7E8  Invalid PID response to request", "FAILURE: INF $12 request"}},
    {"CAN: one byte of the value", CAN11,
     CanFeocntr(301) + ", \"overrides\": [{\"request\": \"09 12\", \"times\": 1, \"answer\": \"49 12 01 01 2C\"}, "
                       "{\"request\": \"09 12\", \"answer\": \"49 12 01 05\"}]",
     FAIL, {"FAILURE: ECU 7E8  Invalid response to INF $12 request"}},
};

// Captures the baseline of 300 in Test 10.10 and then asks again in Test 10.14. The counter has to
// be strictly larger: 301 passes, 300 and 2 fail, and so does an answer that is missing or cannot
// be read.
TEST_F(IptSimTest, FeocntrFromTest10_10ToTest10_14) {
    for (const FeocntrCase &c : kFeocntrCases) {
        SCOPED_TRACE(c.name);
        // The K-line is no longer allowed for US OBD II vehicles of this age.
        const bool can = std::string(c.protocol) == CAN11;
        ConnectWithSupport(PhevCar(c.protocol, c.ecu),
                           DescribedVehicle(1, can ? US_OBDII : IOBD_NO_IUMPR, 2022, GASOLINE, LD, PHEV));
        // Has to be set before the capture, as the baseline is written in this test only.
        InTest(10, 10);
        // Also uses up the one-time answer. If anything asked for INF $12 before this, the
        // baseline would be the later value and no row could show an increment.
        ASSERT_EQ(CaptureFeocntr(), PASS);
        // The value line is written by the INF $12 check, which does nothing beyond the no-data
        // test on the K-line, hence no line there.
        EXPECT_EQ(FindingLines(), can ? Lines{"INFORMATION: ECU 7E8  INF $12  FEOCNTR   = 300"} : Lines{});
        EXPECT_EQ(gstEcuSIDData[0].pFEOCNTR[0], 0x12);
        // The record keeps the answer as received: INF in byte 0, then NODI or the message number,
        // then the value with its high byte first. Here that is 1 * 256 + 44 = 300 on both
        // protocols.
        EXPECT_EQ(gstEcuSIDData[0].pFEOCNTR[2] * 256 + gstEcuSIDData[0].pFEOCNTR[3], 300);
        EXPECT_EQ(memcmp(gstEcuSIDData[0].pFEOCNTR, gstEcuSIDData[0].pLatestFEOCNTR, FEOCNTR_RECORD_SIZE), 0);

        InTest(10, 14);
        // Drops the lines of the capture, so the row's lines cover Test 10.14 alone.
        MarkLog();
        EXPECT_EQ(VerifyFeocntrIncremented(), c.result);
        EXPECT_EQ(FindingLines(), c.lines);
    }
}

TEST_F(IptSimTest, CaptureFeocntrOutsideTest10_10KeepsTheBaseline) {
    ConnectWithSupport(PhevCar(CAN11, CanFeocntr(300)), DescribedVehicle(1, US_OBDII, 2022, GASOLINE, LD, PHEV));
    InTest(10, 10);
    ASSERT_EQ(CaptureFeocntr(), PASS);
    ThenAnswer(PhevCar(CAN11, CanFeocntr(305)));
    // Outside Test 10.10 only the latest record may change; if polling during the drive moved the
    // baseline along, Test 10.14 would never see the growth.
    InTest(10, 12);  // the drive-cycle display: no value line
    MarkLog();
    EXPECT_EQ(CaptureFeocntr(), PASS);
    EXPECT_EQ(FindingLines(), Lines{});
    // 300 is $012C and 305 is $0131. The high byte is the same in both, so comparing the low byte
    // is enough to tell them apart: $31 here, $2C in the baseline.
    EXPECT_EQ(gstEcuSIDData[0].pLatestFEOCNTR[3], 305 & 0xFF);
    EXPECT_EQ(gstEcuSIDData[0].pFEOCNTR[3], 300 & 0xFF);

    // A failed check leaves the latest record cleared.
    ThenAnswer(PhevCar(CAN11, CanFeocntr(306) + ", \"overrides\": [{\"request\": \"09 12\", \"answer\": \"49 12 02 01 "
                                                "32\"}]"));
    // Back in the test that writes the baseline, so that only the failed check can be the reason
    // why it is kept.
    InTest(10, 10);
    MarkLog();
    EXPECT_EQ(CaptureFeocntr(), FAIL);
    EXPECT_EQ(FindingLines(), (Lines{"FAILURE: ECU 7E8  INF $12 NODI = 2 (Must be 1)",
                                     "INFORMATION: ECU 7E8  INF $12  FEOCNTR   = 306"}));
    // Byte 0 holds the INF of a filled record, so 0 marks it as empty, although the value 306 was
    // still logged.
    EXPECT_EQ(gstEcuSIDData[0].pLatestFEOCNTR[0], 0);
    // The baseline of the earlier successful capture survives a failed one, even in Test 10.10.
    EXPECT_EQ(gstEcuSIDData[0].pFEOCNTR[3], 300 & 0xFF);
}

TEST_F(IptSimTest, FeocntrNotAnnounced) {
    const struct {
        // Each row after the first changes one condition, the year, the compliance type or the
        // powertrain, and each change alone turns the failure into an information line.
        int compliance, year, powertrain, result;
        const char *line;
    } kCases[] = {
        {US_OBDII, 2014, PHEV, FAIL,
         "FAILURE: INF $12 not supported (Required for Plug-In Hybrid vehicles MY 2014 and later)."},
        {US_OBDII, 2013, PHEV, PASS, "INFORMATION: INF $12 not supported"},
        {CNOBD, 2022, PHEV, PASS, "INFORMATION: INF $12 not supported"},
        {US_OBDII, 2022, HEV, PASS, "INFORMATION: INF $12 not supported"},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.line);
        ConnectWithSupport(VehicleJson(CAN11, {EcuJson("7E8", "", "\"vin\": \"1KAVLSM25NC000042\"")}),
                           DescribedVehicle(1, c.compliance, c.year, GASOLINE, LD, c.powertrain));
        EXPECT_EQ(CaptureFeocntr(), c.result);
        // Needs no capture before it: without an announced INF $12 there is nothing to compare,
        // and it gives the same result and line as CaptureFeocntr. That is why each line is
        // expected twice.
        EXPECT_EQ(VerifyFeocntrIncremented(), c.result);
        EXPECT_EQ(FindingLines(), (Lines{c.line, c.line}));
    }
}

}  // namespace
