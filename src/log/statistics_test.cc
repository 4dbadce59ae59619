// statistics_test.cc - the statistics block, byte for byte: a later run reads its totals back
#include "log/statistics.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/store.h"
#include "tests/support/engine_fixture.h"

namespace {

// The stores of a two-ECU run (seven slots), the log fresh.
class StatisticsTest : public EngineTest {
  protected:
    StatisticsTest() : EngineTest(2) {}

    static void Timing(int slot, uint32_t id, uint32_t total, uint32_t requests, uint32_t longest, uint32_t outOfRange,
                       uint32_t early, uint32_t late) {
        EcuTiming &t = gstEcuTimingData[slot];
        t.EcuId = id;
        t.TotalTime = total;
        t.Requests = requests;
        t.LongestTime = longest;
        t.OutOfRange = outOfRange;
        t.Early = early;
        t.Late = late;
    }
    template <size_t N>
    static void List(char (*&list)[N], uint32_t &count, std::initializer_list<const char *> texts) {
        list = new char[texts.size()][N]();
        count = 0;
        for (const char *t : texts) snprintf(list[count++], N, "%s", t);
    }
    // The log's text from `from` on.
    std::string LoggedSince(size_t from) { return LogText().substr(from); }
};

// The stamps are all +000000ms on the virtual clock; the empty comment is a
// bare line end; LOG_PLAIN pairs carry no stamp.
const char kFirstBlock[] =
    "\n"
    "\n\n"
    "+000000ms RESULTS: ECU 7E8:\n"
    "+000000ms RESULTS: Average Initial Response Time = 12msec (3 requests)\n"
    "+000000ms RESULTS: Longest Initial Response Time = 30msec\n"
    "+000000ms RESULTS: Responses Out Of Range        = 1\n"
    "+000000ms RESULTS: Responses Sooner Than Allowed = 0\n"
    "+000000ms RESULTS: Responses Later  Than Allowed = 1\n"
    "+000000ms RESULTS: VIN     = 1KAVLSM25NC000042\n"
    "+000000ms RESULTS: CVN01   = $1A $2B $3C $4D\n"
    "+000000ms RESULTS: CVN02   = $5E $6F $70 $81\n"
    "+000000ms RESULTS: CVN03   = $00 $00 $00 $01\n"
    "+000000ms RESULTS: CALID   = KAVELECM22000001\n"
    "\n\n"
    "+000000ms RESULTS: ECU 7E9:\n"
    "+000000ms RESULTS: Average Initial Response Time = 0msec (0 requests)\n"
    "+000000ms RESULTS: Longest Initial Response Time = 0msec\n"
    "+000000ms RESULTS: Responses Out Of Range        = 0\n"
    "+000000ms RESULTS: Responses Sooner Than Allowed = 0\n"
    "+000000ms RESULTS: Responses Later  Than Allowed = 0\n"
    "+000000ms RESULTS: CVN     = $0A $0B $0C $0D\n"
    "+000000ms RESULTS: CALID01 = KAVELTCM22000001\n"
    "+000000ms RESULTS: CALID02 = KAVELTCM22000002\n"
    "\n\n"
    "+000000ms RESULTS: Total number of USER WARNINGS = 1.\n"
    "+000000ms RESULTS: Total number of J2534 FAILURES = 2.\n"
    "+000000ms RESULTS: Total number of WARNINGS = 3.\n"
    "+000000ms RESULTS: Total number of FAILURES = 4.\n"
    "+000000ms RESULTS: Total number of COMMENTS = 5.\n"
    "\n\n"
    "+000000ms RESULTS: What type of compliance test is to be performed?  US OBD II\n";

// An ECU with three CVNs and one CALID, one without a timed answer (an
// average of 0) and with two CALIDs; then a second block in the same program
// run shows only what came after the first.
TEST_F(StatisticsTest, TwoBlocksInOneRun) {
    Timing(0, 0x7E8, 37, 3, 30, 1, 0, 1);
    gstEcuSIDData[0].VinSaved = 1;
    snprintf(gstEcuSIDData[0].Vin, sizeof gstEcuSIDData[0].Vin, "1KAVLSM25NC000042");
    List(gstEcuSIDData[0].pCvn, gstEcuSIDData[0].CvnCount, {"$1A $2B $3C $4D", "$5E $6F $70 $81", "$00 $00 $00 $01"});
    List(gstEcuSIDData[0].pCalid, gstEcuSIDData[0].CalidCount, {"KAVELECM22000001"});
    Timing(1, 0x7E9, 0, 0, 0, 0, 0, 0);
    List(gstEcuSIDData[1].pCvn, gstEcuSIDData[1].CvnCount, {"$0A $0B $0C $0D"});
    List(gstEcuSIDData[1].pCalid, gstEcuSIDData[1].CalidCount, {"KAVELTCM22000001", "KAVELTCM22000002"});
    gUserWarningCount = 1;
    gJ2534FailureCount = 2;
    gWarningCount = 3;
    gFailureCount = 4;
    gCommentCount = 5;
    console_.Answer("");  // no comment

    LogRunStatistics();
    EXPECT_EQ(LogText(), kFirstBlock);
    EXPECT_NE(console_.Screen().find("\nPROMPT: The statistics for the test so far are about to be written\n"
                                     "to the log file.\n  Type a comment (639 chars max) (Press Enter to continue):  "),
              std::string::npos);
    // The figures are reset, the identifiers kept, the lists released.
    for (int i = 0; i < 2; i++) {
        const EcuTiming &t = gstEcuTimingData[i];
        EXPECT_EQ(t.EcuId, i == 0 ? 0x7E8u : 0x7E9u);
        EXPECT_EQ(t.TotalTime + t.Requests + t.LongestTime + t.OutOfRange + t.Early + t.Late, 0u);
        EXPECT_EQ(gstEcuSIDData[i].pCvn, nullptr);
        EXPECT_EQ(gstEcuSIDData[i].CvnCount, 0u);
        EXPECT_EQ(gstEcuSIDData[i].pCalid, nullptr);
        EXPECT_EQ(gstEcuSIDData[i].CalidCount, 0u);
    }
    EXPECT_EQ(gUserWarningCount + gJ2534FailureCount + gWarningCount + gFailureCount, 0u);
    EXPECT_EQ(gCommentCount, 5u);

    // The second block: one warning and one failure since, and a comment.
    Log(LOG_WARNING, SCREEN_OFF, LOGFILE_OFF, PROMPT_NONE, "later\n");
    Log(LOG_FAILURE, SCREEN_OFF, LOGFILE_OFF, PROMPT_NONE, "later\n");
    gstEcuTimingData[1].TotalTime = 90;
    gstEcuTimingData[1].Requests = 2;
    gstEcuTimingData[1].LongestTime = 50;
    console_.Answer("second part done");
    const size_t before = LogText().size();
    LogRunStatistics();
    EXPECT_EQ(LoggedSince(before),
              "+000000ms COMMENT: second part done\n"
              "\n\n"
              "+000000ms RESULTS: ECU 7E8:\n"
              "+000000ms RESULTS: Average Initial Response Time = 0msec (0 requests)\n"
              "+000000ms RESULTS: Longest Initial Response Time = 0msec\n"
              "+000000ms RESULTS: Responses Out Of Range        = 0\n"
              "+000000ms RESULTS: Responses Sooner Than Allowed = 0\n"
              "+000000ms RESULTS: Responses Later  Than Allowed = 0\n"
              "+000000ms RESULTS: VIN     = 1KAVLSM25NC000042\n"
              "\n\n"
              "+000000ms RESULTS: ECU 7E9:\n"
              "+000000ms RESULTS: Average Initial Response Time = 45msec (2 requests)\n"
              "+000000ms RESULTS: Longest Initial Response Time = 50msec\n"
              "+000000ms RESULTS: Responses Out Of Range        = 0\n"
              "+000000ms RESULTS: Responses Sooner Than Allowed = 0\n"
              "+000000ms RESULTS: Responses Later  Than Allowed = 0\n"
              "\n\n"
              "+000000ms RESULTS: Total number of USER WARNINGS = 0.\n"
              "+000000ms RESULTS: Total number of J2534 FAILURES = 0.\n"
              "+000000ms RESULTS: Total number of WARNINGS = 1.\n"
              "+000000ms RESULTS: Total number of FAILURES = 1.\n"
              "+000000ms RESULTS: Total number of COMMENTS = 6.\n"
              "\n\n"
              "+000000ms RESULTS: What type of compliance test is to be performed?  US OBD II\n");
}

// Where the records end, and what a vehicle's text may hold. Columns: what
// the case shows; the ECU ids of the slots (0 = free); the ECU lines the
// block must hold (each "ECU %X:" header, in order).
struct EndCase {
    const char *name;
    std::vector<uint32_t> ids;
    std::vector<std::string> headers;
} const kEndCases[] = {
    {"the first free record ends the list", {0x10, 0, 0x18}, {"ECU 10:"}},
    {"no ECU answered anything", {}, {}},
    // Every one of the seven slots in use: the list ends with the store.
    {"all slots in use", {1, 2, 3, 4, 5, 6, 7}, {"ECU 1:", "ECU 2:", "ECU 3:", "ECU 4:", "ECU 5:", "ECU 6:", "ECU 7:"}},
};

TEST_F(StatisticsTest, TheListEndsAtTheFirstFreeRecordOrTheStoresEnd) {
    ASSERT_EQ(gEcuSlots, 7);
    for (const EndCase &c : kEndCases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < gEcuSlots; i++) gstEcuTimingData[i] = EcuTiming{};
        for (size_t i = 0; i < c.ids.size(); i++) gstEcuTimingData[i].EcuId = c.ids[i];
        const size_t before = LogText().size();
        LogRunStatistics();
        std::vector<std::string> headers;
        std::stringstream block(LoggedSince(before));
        for (std::string line; std::getline(block, line);)
            if (line.rfind("+000000ms RESULTS: ECU ", 0) == 0) headers.push_back(line.substr(19));
        EXPECT_EQ(headers, c.headers);
    }
}

// Text an ECU sent is shown escaped, never as control bytes.
TEST_F(StatisticsTest, VehicleTextIsShownEscaped) {
    gstEcuTimingData[0].EcuId = 0x7E8;
    gstEcuSIDData[0].VinSaved = 1;
    memcpy(gstEcuSIDData[0].Vin, "1KAVL\x1b[2JC000042", 17);
    List(gstEcuSIDData[0].pCalid, gstEcuSIDData[0].CalidCount, {"KA\x1b[2J"});
    LogRunStatistics();
    EXPECT_NE(LogText().find("RESULTS: VIN     = 1KAVL\\x1B[2JC000042\n"), std::string::npos);
    EXPECT_NE(LogText().find("RESULTS: CALID   = KA\\x1B[2J\n"), std::string::npos);
    EXPECT_EQ(LogText().find('\x1b'), std::string::npos);
    EXPECT_EQ(console_.Screen().find('\x1b'), std::string::npos);
}

// Before the vehicle questions were answered there are no stores: the block
// holds the totals and the compliance type alone.
TEST_F(StatisticsTest, WithoutStores) {
    ReleaseEcuStores();
    gUserInput.ComplianceType = COMPLIANCE_UNKNOWN;
    LogRunStatistics();
    const std::vector<std::string> lines = Unstamped(LogLines());
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[3], "RESULTS: Total number of USER WARNINGS = 0.");
    EXPECT_EQ(lines[10], "RESULTS: What type of compliance test is to be performed?  UNKNOWN");
}

}  // namespace
