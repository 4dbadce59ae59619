// The monitor-status and IM readiness rules against the simulated vehicle.
#include <string>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/request.h"
#include "obd/store.h"
#include "tests/sid01/sid01_fixture.h"
#include "verify/dtc/dtc.h"
#include "verify/sid01/readiness.h"

namespace {

// The check context of one case.
struct Context {
    // Goes into the operator's answers, not into the simulated ECU, so a row can make the user
    // input and the data bytes disagree.
    int engine = GASOLINE;
    int compliance = US_OBDII;
    int year = 2010;
    int engineRunning = 0;
    // Copied to gTestSection. With 11 the rules for the time after the drive cycle apply: a
    // supported monitor still incomplete then fails, where with 0 and the engine off a complete
    // catalyst does.
    int section = 0;
    int dtcExpected = 0;
};
// These helpers take a context by value and return the changed copy, so calls nest and settings
// add up: Compliance(CNOBD, Diesel()) is a Chinese diesel, with the other fields at their
// defaults.
Context Diesel(Context c = {}) {
    c.engine = DIESEL;
    return c;
}
Context Year(int year, Context c = {}) {
    c.year = year;
    return c;
}
Context Compliance(int compliance, Context c = {}) {
    c.compliance = compliance;
    return c;
}
// Sets only the verifier's view through gEngineRunning; the simulated ECU is not told and keeps
// the fixed bytes of its row.
Context Running(Context c = {}) {
    c.engineRunning = 1;
    return c;
}
Context Section11(Context c = {}) {
    c.section = 11;
    return c;
}

// Loads one simulated ECU with fixed PID $01 and $41 bytes and sets the globals the rules read.
// Its Connect hides the one of the base class, which a test needing other ECUs calls by its
// qualified name.
class ReadinessFlowTest : public Sid01SimTest {
  protected:
    // The flag is a global that outlives the fixture object, so a 1 left by a row must not reach
    // the next test.
    ~ReadinessFlowTest() override { gConfirmedDTCExpected = 0; }

    // One ECU answering PIDs $01 and $41 (hex data bytes) on 500 kbit/s CAN.
    void Connect(const Context &c, const std::string &pid01, const std::string &pid41 = "00 00 00 00") {
        // Has to come first: it rebinds the simulator and sets gTestSection to 0, so a section
        // written before it would be lost. It also lets a loop connect a new vehicle for each row.
        Reset();
        VehicleAnswers a = Sid01Answers(1, c.year);
        a.EngineType = c.engine;
        a.ComplianceType = c.compliance;
        Sid01SimTest::Connect("{\"protocol\": \"500K ISO15765 11 Bit\", \"ecus\": [" +
                                  Sid01Ecu("7E8", "\"01\": \"" + pid01 + "\", \"41\": \"" + pid41 + "\", \"0D\": 0") +
                                  "]}",
                              a);
        // PID $00 reports which of PIDs $01 to $20 are supported and PID $20 covers the next 32,
        // so the store holds the announcements before a verifier looks for PID $01.
        ASSERT_EQ(RequestSid(SidRequest{0x01, 1, {0x00}}, 0), PASS);
        ASSERT_EQ(RequestSid(SidRequest{0x01, 1, {0x20}}, 0), PASS);
        // Set only after protocol detection and the support requests. Each row writes all three
        // values, so nothing of the row before remains in them.
        gEngineRunning = c.engineRunning;
        gTestSection = c.section;
        gConfirmedDTCExpected = c.dtcExpected;
        MarkLog();
    }
};

// VerifyPid01 through VerifyImReadiness. Columns: what the row shows; the
// context; PID $01 data A to D; the result; the FAILURE lines.
struct Pid01Case {
    const char *name;
    Context context;
    const char *data;
    int result;
    Lines failures;
};
// Start of a failure line for the one ECU, with two spaces after the ID. The EGR line of PID $01
// has " : " there instead, which is why those rows spell it out in full.
const std::string E = "FAILURE: ECU 7E8  ";

// Each row gets its own vehicle, and VerifyImReadiness sends the PID $01 request itself. Byte B
// holds support in bits 0 to 2 (misfire, fuel system, CCM), the ignition type in bit 3 and the
// not-complete flags in bits 4 to 6. Byte C holds support and byte D the not-complete flag, with
// the same bit for the same monitor; which monitor a bit stands for depends on the engine type.
TEST_F(ReadinessFlowTest, Pid01RulesByEngineComplianceAndState) {
    // After a clear, engine off: misfire, fuel system and CCM complete; the
    // catalyst, EVAP and O2 sensor monitors incomplete, the heater complete.
    const char *sparkCleared = "00 07 65 25";
    // Compression ignition: NMHC catalyst, boost pressure, exhaust gas
    // sensor, PM filter and EGR, all incomplete.
    const char *dieselCleared = "00 0F E9 E9";
    // Many rows change a bit or two of the patterns above. $65 is 0110 0101: catalyst (bit 0),
    // EVAP (2), O2 sensor (5) and heater (6) are supported. $25 is 0010 0101, so of these only the
    // heater is complete. Changing $25 to $24 completes the catalyst, and $07 to $17 makes the
    // misfire monitor incomplete. A bit set in D but not in C is an unsupported monitor claiming
    // to be incomplete.
    const std::vector<Pid01Case> cases = {
        {"a spark engine right after a clear", {}, sparkCleared, PASS, {}},
        {"a diesel right after a clear", Diesel(), dieselCleared, PASS, {}},
        {"MIL on and a DTC counted while none is expected", {}, "81 07 65 25", FAIL,
         {E + "MIL status failure.", E + "DTC status failure."}},
        {"MIL on and a DTC counted while one is expected", [] {
             Context c;
             c.dtcExpected = 1;
             return c;
         }(),
         "81 07 65 25", PASS, {}},
        {"CCM not supported", {}, "00 03 65 25", FAIL, {E + "CCM monitor must be supported (CCM_SUP = 1 (YES))"}},
        // The ignition-type rule starts with model year 2010.
        {"compression-ignition bit on a 2009 spark engine", Year(2009), "00 0F 65 25", PASS, {}},
        {"compression-ignition bit on a 2010 spark engine", {}, "00 0F 65 25", FAIL,
         {E + "SID $01 PID $01 Data B bit 3 set (Compression Ignition) does not match user input (Non Diesel)"}},
        {"spark-ignition bit on a diesel", Diesel(), "00 07 E9 E9", FAIL,
         {E + "SID $01 PID $01 Data B bit 3 clear (Spark Ignition) does not match user input (Diesel)"}},
        // An ECU that supports no monitor need not say which engine it has.
        {"no monitor supported, compression-ignition bit", {}, "00 0C 00 00", PASS, {}},
        {"spark engine misfire monitor incomplete", {}, "00 17 65 25", FAIL,
         {E + "Misfire Monitor must be 0 (MIS_SUP = NO) for spark ignition vehicles or controllers that do not "
              "support misfire."}},
        {"diesel misfire monitor incomplete", Diesel(), "00 1F E9 E9", PASS, {}},
        {"diesel misfire monitor incomplete after the drive cycle", Section11(Diesel()), "00 1F E9 00", FAIL,
         {E + "Misfire Monitor must be 0 (MIS_SUP = NO) for compression ignition vehicles."}},
        {"unsupported misfire monitor incomplete", {}, "00 16 65 25", FAIL,
         {E + "Unsupported Misfire Monitor (MIS_SUP = 0 (NO) ) must indicate complete (MIS_RDY = 0 (YES))."}},
        {"fuel system monitor incomplete", {}, "00 27 65 25", PASS, {}},
        {"fuel system monitor incomplete after the drive cycle", Section11(), "00 27 65 00", FAIL,
         {E + "Supported Fuel System Monitor (FUEL_SUP = 1 (YES)) must indicate complete (FUEL_RDY = 0 (YES))."}},
        {"unsupported fuel system monitor incomplete", {}, "00 25 65 25", FAIL,
         {E + "Unsupported Fuel System Monitor (FUEL_SUP = 0 (NO)) must indicate complete (FUEL_RDY = 0 (YES))."}},
        {"CCM incomplete", {}, "00 47 65 25", FAIL, {E + "CCM must indicate complete (CCM_RDY = 0 (YES))."}},
        {"byte B bit 7", {}, "00 87 65 25", FAIL, {E + "Reserved I/M readiness Data B bit 7 set"}},
        {"a diesel with byte C bit 2", Diesel(), "00 0F ED E9", FAIL,
         {E + "Reserved I/M readiness Data C bit 2 set",
          E + "Supported monitor (RESERVED2_SUP = 1 (YES)) must indicate incomplete (RESERVED2_RDY = 1 (NO))"}},
        {"a diesel with byte D bit 2", Diesel(), "00 0F E9 ED", FAIL,
         {E + "Reserved I/M readiness Data D bit 2 set",
          E + "SID $01 PID $01 Data D bit 2 must be 0 for compression ignition vehicles",
          E + "Unsupported monitor (RESERVED2_SUP = 0 (NO)) must indicate complete (RESERVED2_RDY = 0 (YES))"}},
        // Bit 4 is the particulate filter monitor of a spark engine where the
        // compliance type defines it (as in PID $41): supported and incomplete
        // after a clear, as it must be.
        {"a US spark engine with a particulate filter", {}, "00 07 75 35", PASS, {}},
        {"a European spark engine with a particulate filter", Compliance(EOBD_WITH_IUMPR), "00 07 75 35", PASS, {}},
        {"a Chinese spark engine with a particulate filter", Compliance(CNOBD), "00 07 75 35", PASS, {}},
        {"a European spark engine's particulate filter complete right after a clear", Compliance(EOBD_NO_IUMPR),
         "00 07 75 25", FAIL, {E + "Supported monitor (GPF_SUP = 1 (YES)) must indicate incomplete (GPF_RDY = 1 (NO))"}},
        // Elsewhere it stays reserved; the diesel-only rule for a set D bit 4 does not apply.
        {"a Brazilian spark engine with the particulate filter bits", Compliance(OBDBR_NO_IUMPR), "00 07 75 35", FAIL,
         {E + "Reserved I/M readiness Data C bit 4 set", E + "Reserved I/M readiness Data D bit 4 set"}},
        {"a US diesel with bit 4", Diesel(), "00 0F F9 F9", FAIL,
         {E + "Reserved I/M readiness Data C bit 4 set", E + "Reserved I/M readiness Data D bit 4 set",
          E + "SID $01 PID $01 Data D bit 4 must be 0 for compression ignition vehicles"}},
        {"a Chinese diesel with bit 4", Compliance(CNOBD, Diesel()), "00 0F F9 F9", FAIL,
         {E + "Reserved I/M readiness Data C bit 4 set", E + "Reserved I/M readiness Data D bit 4 set",
          E + "SID $01 PID $01 Data D bit 4 must be 0 for compression ignition vehicles"}},
        // India leaves bit 4 alone, but a supported monitor must still be incomplete.
        {"an Indian diesel with bit 4 supported and complete", Compliance(IOBD_NO_IUMPR, Diesel()), "00 0F F9 E9",
         FAIL, {E + "Supported monitor (RESERVED = 1 (YES)) must indicate incomplete (RESERVED = 1 (NO))"}},
        {"a supported catalyst complete right after a clear", {}, "00 07 65 24", FAIL,
         {E + "Supported monitor (CAT_SUP = 1 (YES)) must indicate incomplete (CAT_RDY = 1 (NO))"}},
        {"a supported PM filter complete right after a clear", Diesel(), "00 0F E9 A9", FAIL,
         {E + "Supported monitor (PM_SUP = 1 (YES)) must indicate incomplete (PM_RDY = 1 (NO))"}},
        {"the same catalyst with the engine running", Running(), "00 07 65 24", PASS, {}},
        // After the drive cycle that rule is off, but every monitor must be complete.
        {"the same catalyst after the drive cycle", Section11(), "00 07 65 24", FAIL,
         {E + "Supported monitors (SUP = 1 (YES)) must be complete (RDY = 0 (YES)) after I/M drive cycle"}},
        {"everything complete after the drive cycle", Section11(), "00 07 65 00", PASS, {}},
        {"every unsupported spark monitor incomplete", Running(), "00 07 00 FF", FAIL,
         {E + "Unsupported monitor (CAT_SUP = N) must indicate complete (CAT_RDY = 0 (YES))",
          E + "Unsupported monitor (HCAT_SUP = 0 (NO)) must indicate complete (HCAT_RDY = 0 (YES))",
          E + "Unsupported monitor (EVAP_SUP = 0 (NO)) must indicate complete (EVAP_RDY = 0 (YES))",
          E + "Unsupported monitor (AIR_SUP = 0 (NO)) must indicate complete (AIR_RDY = 0 (YES))",
          E + "ERVED4: Unsupported (GPF_SUP = 0 (NO)) monitor must indicate (GPF_RDY = 0 (YES))'complete'",
          E + "Unsupported monitor (O2S_SUP = 0 (NO)) must indicate complete (O2S_RDY = 0 (YES))",
          E + "Unsupported monitor (HTR_SUP = 0 (NO)) must indicate complete (HTR_RDY = 0 (YES))",
          "FAILURE: ECU 7E8 : Unsupported monitor (EGR_SUP = 0 (NO)) must indicate complete (EGR_RDY = 0 (YES))"}},
        {"every unsupported diesel monitor incomplete", Running(Diesel()), "00 0F 00 FF", FAIL,
         {E + "Reserved I/M readiness Data D bit 2 set", E + "Reserved I/M readiness Data D bit 4 set",
          E + "Unsupported monitor (HCCAT_SUP = N) must indicate complete (HCCAT_RDY = 0 (YES))",
          E + "Unsupported monitor (NCAT_SUP = 0 (NO)) must indicate complete (NCAT_RDY = 0 (YES))",
          E + "Unsupported monitor (RESERVED2_SUP = 0 (NO)) must indicate complete (RESERVED2_RDY = 0 (YES))",
          E + "Unsupported monitor (BP_SUP = 0 (NO)) must indicate complete (BP_RDY = 0 (YES))",
          E + "ERVED4: Unsupported (RESERVED4_SUP = 0 (NO)) monitor must indicate (RESERVED4_RDY = 0 (YES))'complete'",
          E + "Unsupported monitor (EGS_SUP = 0 (NO)) must indicate complete (EGS_RDY = 0 (YES))",
          E + "Unsupported monitor (PM_SUP = 0 (NO)) must indicate complete (PM_RDY = 0 (YES))",
          "FAILURE: ECU 7E8 : Unsupported monitor (EGR_SUP = 0 (NO)) must indicate complete (EGR_RDY = 0 (YES))"}},
    };
    for (const Pid01Case &c : cases) {
        SCOPED_TRACE(c.name);
        Connect(c.context, c.data);
        // An ASSERT inside Connect only returns from Connect, so a failed connection has to be
        // caught here, or the row would be judged without its vehicle. This ends the whole table,
        // not just the row.
        if (HasFatalFailure()) return;
        EXPECT_EQ(VerifyImReadiness(), c.result);
        // The whole list is compared, so a missing, extra or reordered line fails, and a row with
        // an empty list demands that no FAILURE line is logged at all.
        EXPECT_EQ(Failures(), c.failures);
    }
}

// Fixes the text, columns and order of the decoded word, which the rule table leaves open because
// it looks at FAILURE lines only. $83 is bit 7 (MIL) plus a count of 3 in the low seven bits; no
// DTC is expected here, so both status failures follow the 13 information lines.
TEST_F(ReadinessFlowTest, TheReadinessWordAsLogged) {
    Connect({}, "83 07 65 25");
    EXPECT_EQ(VerifyImReadiness(), FAIL);
    EXPECT_EQ(Findings(), (Lines{"INFORMATION: ECU 7E8  PID $01  IM Readiness  A = $83  B = $07  C = $65  D = $25",
                                 "INFORMATION:                   DTC_CNT   = 3          MIL       = ON",
                                 "INFORMATION:                   MIS_SUP   = 1 (YES)    MIS_RDY   = 0 (YES)",
                                 "INFORMATION:                   FUEL_SUP  = 1 (YES)    FUEL_RDY  = 0 (YES)",
                                 "INFORMATION:                   CCM_SUP   = 1 (YES)    CCM_RDY   = 0 (YES)",
                                 "INFORMATION:                   CAT_SUP   = 1 (YES)    CAT_RDY   = 1 (NO)",
                                 "INFORMATION:                   HCAT_SUP  = 0 (NO)     HCAT_RDY  = 0 (YES)",
                                 "INFORMATION:                   EVAP_SUP  = 1 (YES)    EVAP_RDY  = 1 (NO)",
                                 "INFORMATION:                   AIR_SUP   = 0 (NO)     AIR_RDY   = 0 (YES)",
                                 "INFORMATION:                   GPF_SUP   = 0 (NO)     GPF_RDY   = 0 (YES)",
                                 "INFORMATION:                   O2S_SUP   = 1 (YES)    O2S_RDY   = 1 (NO)",
                                 "INFORMATION:                   HTR_SUP   = 1 (YES)    HTR_RDY   = 0 (YES)",
                                 "INFORMATION:                   EGR_SUP   = 0 (NO)     EGR_RDY   = 0 (YES)",
                                 "FAILURE: ECU 7E8  MIL status failure.", "FAILURE: ECU 7E8  DTC status failure."}));
    // Kept for the readiness lines of the code clear.
    const uint8_t saved[5] = {0x01, 0x83, 0x07, 0x65, 0x25};
    // The saved copy begins with the PID byte, so bytes A to D are at indexes 1 to 4.
    // VerifyImReadiness has to do the saving, as this test does not call SavePid01Data.
    EXPECT_EQ(memcmp(gstEcuSIDData[0].Pid01, saved, sizeof saved), 0);
}

// Checks the flags VerifyPid01 reports through its last argument. B $07 sets three support bits,
// but only misfire and fuel system are recorded: CCM has no part in the mask, as the last row
// shows with $04 giving 0. For the diesel, C $16 is 0001 0110, and none of its bits 1, 2 and 4
// adds a flag.
TEST_F(ReadinessFlowTest, TheMonitorSupportMask) {
    // Columns: the context; byte C; the flags recorded (bytes B are 03: misfire and fuel system).
    struct Case {
        Context context;
        const char *data;
        uint32_t mask;
    } const cases[] = {
        {{}, "00 07 FF FF", MON_SUP_B0 | MON_SUP_B1 | MON_SUP_C0 | MON_SUP_C2 | MON_SUP_C3 | MON_SUP_C5 | MON_SUP_C6 |
                                MON_SUP_C7},
        // EVAP counts for the compliance types that require it, HCAT and GPF never.
        {Compliance(EOBD_WITH_IUMPR), "00 07 FF FF",
         MON_SUP_B0 | MON_SUP_B1 | MON_SUP_C0 | MON_SUP_C3 | MON_SUP_C5 | MON_SUP_C6 | MON_SUP_C7},
        {Diesel(), "00 0F 16 00", MON_SUP_B0 | MON_SUP_B1},
        {{}, "00 04 00 00", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        Connect(c.context, c.data);
        if (HasFatalFailure()) return;
        ASSERT_EQ(RequestSid(SidRequest{0x01, 1, {0x01}}, 0), PASS);
        SavePid01Data(0);
        uint32_t mask = 0;
        // The return value is not checked: the diesel row sets C bits 2 and 4, which are reserved
        // on a US diesel and fail the rules, and its mask still has to be right.
        VerifyPid01(gstResponse[0].Sid01Data.data(), 0, &mask);
        EXPECT_EQ(mask, c.mask);
    }
}

// Three vehicles give three ways of missing PID $01 data: not announced, announced but silent
// beside an ECU that answers, and silent as the only ECU on a K-line. Each ends in FAIL, and the
// logged lines tell which step found it. The fixture's own Connect cannot be used, since it
// announces PID $01 and loads a single CAN ECU.
TEST_F(ReadinessFlowTest, PidOneMustBeAnnouncedAndAnswered) {
    // Nobody announces PID $01: it is asked anyway, in vain.
    Sid01SimTest::Connect("{\"protocol\": \"500K ISO15765 11 Bit\", \"ecus\": [" + Sid01Ecu("7E8", "\"0D\": 0") + "]}",
                          Sid01Answers(1));
    EXPECT_EQ(VerifyImReadiness(), FAIL);
    EXPECT_EQ(Findings(), (Lines{"FAILURE: SID $01 PID $01 not supported", "WARNING: No response to OBD request",
                                 "FAILURE: SID $01 PID $01 request"}));

    // Of two ECUs that announce it, one does not answer.
    Reset();
    // ECU 7E9 lists PID $01, so it is announced, while the override for the request 01 01 keeps it
    // from answering; the empty answer text is what makes Answers() build a silent entry.
    Sid01SimTest::Connect("{\"protocol\": \"500K ISO15765 11 Bit\", \"ecus\": [" +
                              Sid01Ecu("7E8", "\"01\": \"00 07 65 25\"") + ", " +
                              Sid01Ecu("7E9", "\"01\": \"00 04 00 00\"", "\"overrides\": [" + Answers("01 01", "") + "]") +
                              "]}",
                          Sid01Answers(2));
    ASSERT_EQ(RequestSid(SidRequest{0x01, 1, {0x00}}, 0), PASS);
    MarkLog();
    EXPECT_EQ(VerifyImReadiness(), FAIL);
    const Lines findings = Findings();
    // One answer is enough for the request itself to pass, so the silent ECU shows up only later,
    // as an empty data size after ECU 7E8 was decoded.
    EXPECT_EQ(findings.back(), "FAILURE: ECU 7E9  SID $01 PID $01 data size is 0");
    EXPECT_EQ(findings.size(), 14u);  // ECU 7E8's readiness word, and that line

    // On the K-line a request nobody answers is not a failure of its own.
    Reset();
    Sid01SimTest::Connect("{\"protocol\": \"ISO9141\", \"ecus\": [" +
                              Sid01Ecu("10", "\"01\": \"00 07 65 25\"",
                                       "\"key_bytes\": \"08 08\", \"overrides\": [" + Answers("01 01", "") + "]") +
                              "]}",
                          Sid01Answers(1, 2005));
    ASSERT_EQ(RequestSid(SidRequest{0x01, 1, {0x00}}, 0), PASS);
    MarkLog();
    EXPECT_EQ(VerifyImReadiness(), FAIL);
    // Unlike on CAN in the first case, no line blames the request; the check goes on and fails
    // because there is no data to judge.
    EXPECT_EQ(Findings(), (Lines{"WARNING: No response to OBD request", "FAILURE: No SID $01 PID $01 data"}));
}

// VerifyPid41 on the ECU's PID $41 answer, against its saved PID $01 answer.
// Columns: what the row shows; the context; PID $01 data; PID $41 data; the
// log-only flag; the result; the FAILURE lines.
struct Pid41Case {
    const char *name;
    Context context;
    const char *pid01, *pid41;
    // Passed on as the last argument of VerifyPid41. With 1, the catalyst row that fails with 0
    // passes without a FAILURE line.
    int logOnly;
    int result;
    Lines failures;
};

// PID $41 is judged against the saved PID $01 answer: a monitor enabled or not complete in $41
// must be supported in $01, and with the engine off a supported one must be incomplete, the spark
// heater excepted. With the engine running that last demand is dropped.
TEST_F(ReadinessFlowTest, Pid41AgainstPid01) {
    const char *spark01 = "00 07 65 25";
    const char *diesel01 = "00 0F E9 E9";
    // Two rules can hit one bit: D $27 instead of $25 sets bit 1 (HCAT), which $65 in PID $01 does
    // not support. The check from $41 to $01 and the one from $01 to $41 both log it, so the row
    // expects two lines. B $16 against $06 trips only the not-complete rule, since enable bit 0 is
    // clear.
    const std::vector<Pid41Case> cases = {
        // The heater of a spark engine may be complete at once.
        {"every supported monitor enabled and incomplete", {}, spark01, "00 07 65 25", 0, PASS, {}},
        {"misfire enabled but not supported", {}, "00 06 65 25", "00 07 65 25", 0, FAIL,
         {E + "If monitor enabled (MIS_ENA = 1 (YES)) in PID $41 it must indicate supported (MIS_SUP = 1 (YES)) in "
              "PID $01"}},
        {"misfire not complete but not supported", {}, "00 06 65 25", "00 16 65 25", 0, FAIL,
         {E + "If monitor not complete (MIS_CMPL = 1 (NO)) in PID $41 it must indicate supported (MIS_SUP = 1 (YES)) "
              "in PID $01"}},
        {"compression-ignition bit on a spark engine", {}, spark01, "00 0F 65 25", 0, FAIL,
         {E + "SID $01 PID $41 Data B bit 3 set (Compression Ignition) does not match user input (Non Diesel)"}},
        {"spark-ignition bit on a diesel", Diesel(), diesel01, "00 07 E9 E9", 0, FAIL,
         {E + "SID $01 PID $41 Data B bit 3 clear (Spark Ignition) does not match user input (Diesel)"}},
        // Reserved bits are reported and do not fail the PID.
        {"byte B bit 7", {}, spark01, "00 87 65 25", 0, PASS,
         {E + "PID $41 Reserved Bit (Byte B Bit 7) set (1) (must be clear (0))"}},
        {"a diesel's bit 4", Diesel(), diesel01, "00 0F F9 F9", 0, PASS,
         {E + "PID $41 Reserved Bit (Byte C Bit 4) set (1) (must be clear (0))",
          E + "PID $41 Reserved Bit (Byte D Bit 4) set (1) (must be clear (0))"}},
        // A US spark engine may have a particulate filter: then bit 4 is checked as any other.
        {"a spark engine's bit 4 enabled, not supported", {}, spark01, "00 07 75 25", 0, FAIL,
         {E + "If monitor enabled (reserved_ENA = 1 (YES)) in PID $41 it must indicate supported (reserved_SUP = 1 "
              "(YES)) in PID $01"}},
        {"an Indian spark engine's bit 4", Compliance(IOBD_NO_IUMPR), spark01, "00 07 75 25", 0, PASS,
         {E + "PID $41 Reserved Bit (Byte C Bit 4) set (1) (must be clear (0))"}},
        {"an unsupported monitor not complete", {}, spark01, "00 07 65 27", 0, FAIL,
         {E + "If monitor not complete (HCAT_CMPL = 1 (NO)) in PID $41 it must indicate supported (HCAT_SUP = 1 "
              "(YES)) in PID $01",
          E + "If monitor unsupported (HCAT_SUP = 0 (NO)) in PID $01 it must indicate complete (HCAT_CMPL = 0 (YES)) "
              "in PID $41"}},
        {"a supported catalyst complete with the engine off", {}, spark01, "00 07 65 24", 0, FAIL,
         {E + "If monitor supported (CAT_SUP = 1 (YES)) in PID $01 it must indicate incomplete (CAT_CMPL = 1 (NO)) "
              "in PID $41"}},
        {"the same, logging only", {}, spark01, "00 07 65 24", 1, PASS, {}},
        {"the same with the engine running", Running(), spark01, "00 07 65 24", 0, PASS, {}},
        {"a diesel's PM filter complete with the engine off", Diesel(), diesel01, "00 0F E9 A9", 0, FAIL,
         {E + "If monitor supported (PM_SUP = 1 (YES)) in PID $01 it must indicate incomplete (PM_CMPL = 1 (NO)) in "
              "PID $41"}},
    };
    for (const Pid41Case &c : cases) {
        SCOPED_TRACE(c.name);
        Connect(c.context, c.pid01, c.pid41);
        if (HasFatalFailure()) return;
        ASSERT_EQ(RequestSid(SidRequest{0x01, 1, {0x01}}, 0), PASS);
        // Needed before the next request: Sid01Data holds the latest answer, so the PID $41
        // request replaces the PID $01 bytes, and VerifyPid41 has to find them in the saved copy.
        SavePid01Data(0);
        ASSERT_EQ(RequestSid(SidRequest{0x01, 1, {0x41}}, 0), PASS);
        MarkLog();
        EXPECT_EQ(VerifyPid41(gstResponse[0].Sid01Data.data(), 0, c.logOnly), c.result);
        // Result and lines are checked apart because one does not follow from the other: the
        // reserved-bit rows log FAILURE lines and still return PASS.
        EXPECT_EQ(Failures(), c.failures);
    }
}

// Fixes the diesel names of the bits. $E9 is 1110 1001, so bits 0, 3, 5, 6 and 7 (HCCAT, BP, EGS,
// PM, EGR) read enabled and not complete, while bits 1, 2 and 4 are clear in both bytes. In the
// right column the digit is the raw bit and the word says whether the monitor is complete, so 1
// prints as NO. Byte A gets no DTC count or MIL line here, as it does for PID $01.
TEST_F(ReadinessFlowTest, ThePid41LinesOfADiesel) {
    Connect(Diesel(), "00 0F E9 E9", "00 0F E9 E9");
    ASSERT_EQ(RequestSid(SidRequest{0x01, 1, {0x01}}, 0), PASS);
    SavePid01Data(0);
    ASSERT_EQ(RequestSid(SidRequest{0x01, 1, {0x41}}, 0), PASS);
    MarkLog();
    EXPECT_EQ(VerifyPid41(gstResponse[0].Sid01Data.data(), 0, 0), PASS);
    EXPECT_EQ(Findings(), (Lines{"INFORMATION: ECU 7E8  PID $41  Monitor Status  Byte A = $00  B = $0F  C = $E9  D = $E9",
                                 "INFORMATION:                   MIS_ENA   = 1 (YES)    MIS_CMPL   = 0 (YES)",
                                 "INFORMATION:                   FUEL_ENA  = 1 (YES)    FUEL_CMPL  = 0 (YES)",
                                 "INFORMATION:                   CCM_ENA   = 1 (YES)    CCM_CMPL   = 0 (YES)",
                                 "INFORMATION:                   HCCAT_ENA = 1 (YES)    HCCAT_CMPL = 1 (NO)",
                                 "INFORMATION:                   NCAT_ENA  = 0 (NO)     NCAT_CMPL  = 0 (YES)",
                                 "INFORMATION:                   reserved  = 0 (NO)     reserved   = 0 (YES)",
                                 "INFORMATION:                   BP_ENA    = 1 (YES)    BP_CMPL    = 1 (NO)",
                                 "INFORMATION:                   reserved  = 0 (NO)     reserved   = 0 (YES)",
                                 "INFORMATION:                   EGS_ENA   = 1 (YES)    EGS_CMPL   = 1 (NO)",
                                 "INFORMATION:                   PM_ENA    = 1 (YES)    PM_CMPL    = 1 (NO)",
                                 "INFORMATION:                   EGR_ENA   = 1 (YES)    EGR_CMPL   = 1 (NO)"}));
}

}  // namespace
