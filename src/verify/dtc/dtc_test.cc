// dtc_test.cc - the DTC services, code clearing and the MIL against the simulated vehicle on the virtual clock
#include "verify/dtc/dtc.h"

#include <cstring>
#include <string>
#include <vector>

#include "log/user_input.h"
#include "config/config.h"
#include "log/log.h"
#include "obd/request.h"
#include "obd/store.h"
#include "sim/sim_control.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/vehicle_json.h"

namespace {

using Lines = std::vector<std::string>;

constexpr const char *CAN11 = "500K ISO15765 11 Bit";
constexpr const char *KLINE = "ISO9141";
constexpr const char *VPW = "J1850VPW";

// What the verifiers expect: the flags the test sequences set.
struct Expect {
    int Pending = 0, Confirmed = 0, Repaired = 0, Permanent = 0;
};

void SetExpectations(const Expect &e) {
    gPendingDTCExpected = e.Pending;
    gConfirmedDTCExpected = e.Confirmed;
    gFaultRepairedCycles = e.Repaired;
    gPermanentDTCExpected = e.Permanent;
}

// An ECU of `protocol` (K-line ECUs get key bytes) with service $01 PID $01
// and further keys.
std::string Ecu(const char *protocol, const std::string &id, const std::string &more = "") {
    std::string keys = "\"pids\": {\"01\": \"auto\", \"0C\": {\"off\": 0, \"running\": 750}}, "
                       "\"monitors\": {\"MIS\": \"complete\", \"CCM\": \"complete\"}";
    if (!more.empty()) keys += ", " + more;
    const bool kline = std::string(protocol) == KLINE;
    std::string ecu = "{\"id\": \"" + id + "\"" + (kline ? ", \"key_bytes\": \"08 08\"" : "") + ", " + keys + "}";
    return ecu;
}
std::string Dtcs(const std::string &kind, const std::string &codes) {
    return "\"dtcs\": {\"" + kind + "\": [" + codes + "]}";
}
std::string Override(const std::string &request, const std::string &what) {
    return "\"overrides\": [{\"request\": \"" + request + "\", " + what + "}]";
}

// The ids of the first and second ECU of each protocol.
const char *EcuId(const char *protocol, int n) {
    if (std::string(protocol) == CAN11) return n == 0 ? "7E8" : "7E9";
    return n == 0 ? "10" : "18";
}

// One case of a DTC verifier. Columns: what it shows; protocol; the keys of
// each ECU; the expectation flags; the current section; the DTCs (P...) of
// the ignore list; the verifier's result; its findings.
struct DtcCase {
    const char *name;
    const char *protocol;
    std::vector<std::string> ecus;
    Expect expect;
    int section;
    std::vector<uint16_t> ignore;
    int result;
    Lines lines;
};

class DtcTest : public EngineSimTest {
  protected:
    ~DtcTest() override { SetExpectations({}); }

    // The case's vehicle connected. Model year 0: 2010 on CAN, 2007 elsewhere
    // (from 2008 the US rules allow CAN only).
    void ConnectCase(const DtcCase &c, int modelYear = 0, int compliance = US_OBDII) {
        const bool can = std::string(c.protocol) == CAN11;
        if (modelYear == 0) modelYear = can ? 2010 : 2007;
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        std::vector<std::string> ecus;
        for (size_t i = 0; i < c.ecus.size(); i++) ecus.push_back(Ecu(c.protocol, EcuId(c.protocol, int(i)), c.ecus[i]));
        VehicleAnswers a;
        a.Ecus = static_cast<int>(ecus.size());
        a.ModelYear = modelYear;
        a.ComplianceType = compliance;
        Connect(VehicleJson(c.protocol, ecus), a);
        SetExpectations(c.expect);
        gTestSection = c.section;
        gTestSubsection = 1;
        if (!c.ignore.empty()) {
            gpDTC_Ignore_List = new uint16_t[c.ignore.size()];
            std::copy(c.ignore.begin(), c.ignore.end(), gpDTC_Ignore_List);
            gDtcIgnoreCount = static_cast<uint16_t>(c.ignore.size());
        }
    }
    void RunCases(const std::vector<DtcCase> &cases, int (*verifier)()) {
        for (const DtcCase &c : cases) {
            SCOPED_TRACE(c.name);
            ConnectCase(c);
            EXPECT_EQ(verifier(), c.result);
            EXPECT_EQ(FindingLines(), c.lines);
        }
    }
};

// The operator's Enter after a verifier's closing prompt, as the log shows it.
Lines Prompt(const std::string &text) { return {"", "PROMPT: " + text, " (Press Enter to continue):  ", ""}; }

TEST(DtcText, LetterAndNumber) {
    const struct {
        uint8_t a, b;
        const char *text;
    } kCases[] = {
        {0x01, 0x23, "P0123"},  // bits 7-6 00: powertrain
        {0x41, 0x00, "C0100"},  // 01: chassis
        {0x80, 0x01, "B0001"},  // 10: body
        {0xC1, 0x55, "U0155"},  // 11: network
        {0x3F, 0xFF, "P3FFF"},  // the highest powertrain code
    };
    for (const auto &c : kCases) {
        char text[6];
        FormatDtc(c.a, c.b, text);
        EXPECT_STREQ(text, c.text);
    }
}

// ---- Pending DTCs --------------------------------------------------------------

const std::vector<DtcCase> kPendingCases = {
    {"none on CAN", CAN11, {"", ""}, {}, 5, {}, PASS,
     JoinLines({Prompt("Pending DTCs have been cleared"), LinkActiveLines(CAN11, {"7E8", "7E9"})})},
    {"one on CAN", CAN11, {"", Dtcs("pending", "\"P0301\"")}, {}, 5, {}, FAIL,
     JoinLines({{"INFORMATION: ECU 7E9  DTC P0301 detected", "FAILURE: ECU 7E9  SID $07 indicates DTC pending"},
           Prompt("Test failed with DTC pending")})},
    // A code of the ignore list counts in every section but 8 and 9.
    {"ignored in section 8", CAN11, {Dtcs("pending", "\"P0301\"")}, {}, 8, {0x0301}, PASS,
     JoinLines({{"INFORMATION: ECU 7E8  DTC P0301 detected but ignored"}, Prompt("Pending DTCs have been cleared"),
           LinkActiveLines(CAN11, {"7E8"})})},
    {"ignored in section 9, one of two codes counts", CAN11, {Dtcs("pending", "\"P0301\", \"U0155\"")}, {}, 9,
     {0x0301}, FAIL,
     JoinLines({{"INFORMATION: ECU 7E8  DTC P0301 detected but ignored", "INFORMATION: ECU 7E8  DTC U0155 detected",
            "FAILURE: ECU 7E8  SID $07 indicates DTC pending"},
           Prompt("Test failed with DTC pending")})},
    {"on the ignore list in section 5", CAN11, {Dtcs("pending", "\"P0301\"")}, {}, 5, {0x0301}, FAIL,
     JoinLines({{"INFORMATION: ECU 7E8  DTC P0301 detected", "FAILURE: ECU 7E8  SID $07 indicates DTC pending"},
           Prompt("Test failed with DTC pending")})},
    // On the other protocols the ignore list is not consulted.
    {"K-line, on the ignore list in section 8", KLINE, {Dtcs("pending", "\"P0301\"")}, {}, 8, {0x0301}, FAIL,
     JoinLines({{"FAILURE: ECU 10  SID $07 indicates DTC pending"}, Prompt("Test failed with DTC pending")})},
    {"J1850: no answer at all", VPW, {Override("07", "\"silent\": true")}, {}, 5, {}, PASS,
     {"WARNING: No response to OBD request"}},
    {"CAN: no answer at all", CAN11, {Override("07", "\"silent\": true")}, {}, 5, {}, FAIL,
     {"WARNING: No response to OBD request", "FAILURE: SID $07 request failed"}},
    {"CAN: one ECU silent", CAN11, {"", Override("07", "\"silent\": true")}, {}, 5, {}, PASS,
     JoinLines({{"WARNING: ECU 7E9  No response to SID $07 request!"}, Prompt("Pending DTCs have been cleared"),
           LinkActiveLines(CAN11, {"7E8", "7E9"})})},
    {"K-line: eight bytes", KLINE, {Override("07", "\"answer\": \"47 00 00 00 00 00 00 00 00\"")}, {}, 5, {}, FAIL,
     JoinLines({{"FAILURE: ECU 10  SID $07 response size error"}, Prompt("Pending DTCs have been cleared")})},
    {"expected and there", VPW, {Dtcs("pending", "\"P0301\", \"P0171\", \"C0035\", \"B1000\""), ""}, {.Pending = 1},
     6, {}, PASS,
     JoinLines({{"INFORMATION: ECU 10  Pending DTC P0301 detected", "INFORMATION: ECU 10  Pending DTC P0171 detected",
            "INFORMATION: ECU 10  Pending DTC C0035 detected", "INFORMATION: ECU 10  Pending DTC B1000 detected"},
           LinkActiveLines(VPW, {"10", "18"})})},
    {"expected and missing", CAN11, {"", Override("07", "\"silent\": true")}, {.Pending = 1}, 6, {}, FAIL,
     {"WARNING: ECU 7E9  No response to SID $07 request", "FAILURE: No ECU indicates SID $07 DTC pending"}},
};

TEST_F(DtcTest, PendingDtcs) { RunCases(kPendingCases, VerifyPendingDTCs); }

// ---- Stored DTCs ---------------------------------------------------------------

const std::vector<DtcCase> kStoredCases = {
    {"none on CAN", CAN11, {"", ""}, {}, 5, {}, PASS, LinkActiveLines(CAN11, {"7E8", "7E9"})},
    // The first ECU with a code ends the check.
    {"two ECUs with codes", CAN11, {Dtcs("stored", "\"P0420\""), Dtcs("stored", "\"P0300\"")}, {}, 5, {}, FAIL,
     {"FAILURE: ECU 7E8  SID $03 indicates DTC stored"}},
    {"K-line: a code in the second message", KLINE,
     {Override("03", "\"answer\": [\"43 00 00 00 00 00 00\", \"43 00 00 04 20 00 00\"]")}, {}, 5, {}, FAIL,
     {"FAILURE: ECU 10  SID $03 indicates DTC stored"}},
    // Eight bytes are a size error only when no code is expected.
    {"K-line: eight bytes, none expected", KLINE, {Override("03", "\"answer\": \"43 00 00 00 00 00 00 00 00\"")}, {}, 5,
     {}, FAIL, {"FAILURE: ECU 10  SID $03 response size error"}},
    {"K-line: eight bytes, expected", KLINE, {Override("03", "\"answer\": \"43 04 20 00 00 00 00 C1 55\"")},
     {.Confirmed = 1}, 7, {}, PASS,
     JoinLines({{"INFORMATION: ECU 10  Stored DTC P0420 detected", "INFORMATION: ECU 10  Stored DTC U0155 detected"},
           LinkActiveLines(KLINE, {"10"})})},
    {"J1850: no answer, none expected", VPW, {Override("03", "\"silent\": true")}, {}, 5, {}, PASS,
     {"WARNING: No response to OBD request"}},
    {"J1850: no answer, one expected", VPW, {Override("03", "\"silent\": true")}, {.Confirmed = 1}, 7, {}, FAIL,
     {"WARNING: No response to OBD request", "FAILURE: SID $03 request failed"}},
    {"J1850: no answer after the repair", VPW, {Override("03", "\"silent\": true")}, {.Repaired = 1}, 9, {}, FAIL,
     {"WARNING: No response to OBD request", "FAILURE: SID $03 request failed"}},
    {"CAN: no answer, none expected", CAN11, {Override("03", "\"silent\": true")}, {}, 5, {}, FAIL,
     {"WARNING: No response to OBD request", "FAILURE: SID $03 request failed"}},
    {"expected, one ECU silent", CAN11, {Dtcs("stored", "\"P0420\""), Override("03", "\"silent\": true")},
     {.Confirmed = 1}, 7, {}, PASS,
     JoinLines({{"INFORMATION: ECU 7E8  Stored DTC P0420 detected", "WARNING: ECU 7E9  No response to SID $03 request"},
           LinkActiveLines(CAN11, {"7E8", "7E9"})})},
    {"expected and missing", CAN11, {""}, {.Confirmed = 1}, 7, {}, FAIL,
     {"FAILURE: No ECU indicates SID $03 DTC stored"}},
};

TEST_F(DtcTest, StoredDtcs) { RunCases(kStoredCases, VerifyStoredDTCs); }

// ---- Permanent DTCs ------------------------------------------------------------

// Columns as DtcCase, with the model year and the compliance type.
struct PermanentCase {
    DtcCase c;
    int modelYear;
    int compliance;
};

// A 2008 SUV on 11-bit CAN, recorded: it answers service $0A with 7F 0A 11.
const char *const kSuv = KAVEL_TEST_VEHICLES "/suv-2008-recorded.json";

const PermanentCase kPermanentCases[] = {
    {{"K-line: not asked", KLINE, {Dtcs("permanent", "\"P0420\"")}, {}, 5, {}, PASS, {}}, 2007, US_OBDII},
    {{"none", CAN11, {"", ""}, {}, 5, {}, PASS, {}}, 2010, US_OBDII},
    {{"one, none expected", CAN11, {"", Dtcs("permanent", "\"P0420\"")}, {}, 5, {}, FAIL,
      {"FAILURE: ECU 7E9  SID $0A reports Permanent DTC stored"}},
     2010, US_OBDII},
    {{"expected and there", CAN11, {Dtcs("permanent", "\"P0420\", \"P0301\"")}, {.Permanent = 1}, 8, {}, PASS,
      {"INFORMATION: ECU 7E8  Permanent DTC P0420 detected", "INFORMATION: ECU 7E8  Permanent DTC P0301 detected"}},
     2010, US_OBDII},
    // A missing permanent code is a FAILURE from 2010 under the US and Chinese rules.
    {{"expected and missing, 2009", CAN11, {""}, {.Permanent = 1}, 8, {}, PASS,
      {"WARNING: All ECUs  SID $0A report no Permanent DTC stored"}},
     2009, US_OBDII},
    {{"expected and missing, 2010", CAN11, {""}, {.Permanent = 1}, 8, {}, FAIL,
      {"FAILURE: All ECUs  SID $0A report no Permanent DTC stored"}},
     2010, US_OBDII},
    {{"expected and missing, China", CAN11, {""}, {.Permanent = 1}, 8, {}, FAIL,
      {"FAILURE: All ECUs  SID $0A report no Permanent DTC stored"}},
     2010, CNOBD},
    {{"expected and missing, European", CAN11, {""}, {.Permanent = 1}, 8, {}, PASS,
      {"WARNING: All ECUs  SID $0A report no Permanent DTC stored"}},
     2022, EOBD_WITH_IUMPR},
    {{"no ECU answers, 2009", CAN11, {Override("0A", "\"silent\": true")}, {}, 5, {}, PASS, {}}, 2009, US_OBDII},
    {{"no ECU answers, 2010", CAN11, {Override("0A", "\"silent\": true")}, {}, 5, {}, FAIL,
      {"FAILURE: SID $0A request failed"}},
     2010, HD_OBD},
};

TEST_F(DtcTest, PermanentDtcs) {
    for (const PermanentCase &p : kPermanentCases) {
        SCOPED_TRACE(p.c.name);
        ConnectCase(p.c, p.modelYear, p.compliance);
        EXPECT_EQ(VerifyPermanentDTCs(), p.c.result);
        EXPECT_EQ(Logged().empty(), std::string(p.c.protocol) == KLINE);  // not even a request on the K-line
        EXPECT_EQ(FindingLines(), p.c.lines);
    }
}

// From 2010 an ECU that answers the other DTC services must answer $0A too.
TEST_F(DtcTest, AnEcuWithoutPermanentDtcsFromModelYear2010) {
    ConnectCase({"", CAN11, {"", Override("0A", "\"silent\": true")}, {}, 5, {}, FAIL, {}});
    ASSERT_EQ(RequestDtcService(0x03, 0), PASS);
    ASSERT_EQ(RequestDtcService(0x07, 0), PASS);
    MarkLog();
    EXPECT_EQ(VerifyPermanentDTCs(), FAIL);
    EXPECT_EQ(FindingLines(), (Lines{"FAILURE: ECU 7E9  Supports SID $03 and SID $07 but not SID $0A"}));
    EXPECT_EQ(gSid0AEcuCount, 1);
    EXPECT_EQ(gSid0AEcuIds[0], 0x7E8u);
}

// The recorded SUV: a negative answer to $0A is the request engine's FAILURE,
// and from 2010 the missing service is one more.
TEST_F(DtcTest, TheRecordedSuvRefusesService0A) {
    // "Service not supported" is the right answer of a car from before
    // permanent codes; from 2010 a US car must have service $0A in every ECU
    // that reports codes.
    for (int year : {2008, 2010}) {
        SCOPED_TRACE(year);
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        VehicleAnswers a;
        a.Ecus = 1;
        a.ModelYear = year;
        Connect(kSuv, a);
        ASSERT_EQ(RequestSid(SidRequest{0x03, 0, {}}, 0), PASS);
        MarkLog();
        EXPECT_EQ(VerifyPermanentDTCs(), year == 2008 ? PASS : FAIL);
        Lines expected = {"INFORMATION: ECU 7E8  Received negative response code",
                          "INFORMATION: ECU 7E8  SID $0A not supported."};
        if (year == 2010) expected.push_back("FAILURE: ECU 7E8  Supports SID $03 and SID $07 but not SID $0A");
        EXPECT_EQ(FindingLines(), expected);
        EXPECT_EQ(gSid0AEcuCount, 0);  // a negative answer is no service $0A answer
    }
}

// ---- MIL and DTC count of PID $01 ------------------------------------------------

struct MilCase {
    DtcCase c;
    int engineRunning;
    int subsection;
};

const MilCase kMilCases[] = {
    {{"no codes, MIL off", CAN11, {"", ""}, {}, 5, {}, PASS,
      {"INFORMATION: ECU 7E8  MIL NOT Illuminated", "INFORMATION: ECU 7E9  MIL NOT Illuminated"}},
     0, 1},
    {{"a stored code where none is expected", CAN11, {Dtcs("stored", "\"P0420\""), ""}, {}, 5, {}, FAIL,
      {"INFORMATION: ECU 7E8  MIL Illuminated", "INFORMATION: ECU 7E9  MIL NOT Illuminated",
       "FAILURE: ECU 7E8  MIL/DTC status bit(s) set"}},
     0, 1},
    {{"confirmed and lit", CAN11, {Dtcs("stored", "\"P0420\""), ""}, {.Confirmed = 1}, 7, {}, PASS,
      {"INFORMATION: ECU 7E8  MIL Illuminated", "INFORMATION: ECU 7E9  MIL NOT Illuminated"}},
     0, 4},
    // In Test 9.4 the MIL must be off.
    {{"lit in Test 9.4", CAN11, {Dtcs("stored", "\"P0420\""), ""}, {.Confirmed = 1, .Repaired = 1}, 9, {}, FAIL,
      {"FAILURE: ECU 7E8  MIL Illuminated", "INFORMATION: ECU 7E9  MIL NOT Illuminated",
       "FAILURE: SID $01 indicates MIL light ON after 3 driving cycles with fault repaired"}},
     0, 4},
    {{"confirmed but not lit", CAN11, {Dtcs("stored", "\"P0420\"") + ", \"mil\": false"}, {.Confirmed = 1}, 7, {}, FAIL,
      {"INFORMATION: ECU 7E8  MIL NOT Illuminated",
       "FAILURE: SID $01 indicates MIL light OFF before 3 driving cycles with fault repaired"}},
     0, 1},
    {{"repaired: off with the code kept", CAN11, {Dtcs("stored", "\"P0420\"") + ", \"mil\": false"},
      {.Confirmed = 1, .Repaired = 1}, 9, {}, PASS, {"INFORMATION: ECU 7E8  MIL NOT Illuminated"}},
     0, 5},
    {{"confirmed without a count", CAN11, {""}, {.Confirmed = 1}, 7, {}, FAIL,
      {"INFORMATION: ECU 7E8  MIL NOT Illuminated", "FAILURE: SID $01 indicates no ECU has DTC stored",
       "FAILURE: SID $01 indicates MIL light OFF before 3 driving cycles with fault repaired"}},
     0, 1},
    // With the engine off no answer at all is a wrong count of answers.
    {{"no answer, engine off", CAN11, {Override("01 01", "\"silent\": true"), Override("01 01", "\"silent\": true")},
      {}, 5, {}, FAIL,
      {"WARNING: No response to OBD request", "FAILURE: SID $01 PID $01 request failed",
       "INFORMATION: ECU 7E8  MIL NOT Illuminated", "INFORMATION: ECU 7E9  MIL NOT Illuminated",
       "FAILURE: ECU 7E8  Insufficient data returned for SID $01 request",
       "FAILURE: ECU 7E9  Insufficient data returned for SID $01 request",
       "FAILURE: Number of SID $01 responses in error (0 responses, 1 to 2 expected"}},
     0, 1},
    {{"no answer, engine running", CAN11, {Override("01 01", "\"silent\": true")}, {}, 5, {}, FAIL,
      {"WARNING: No response to OBD request", "FAILURE: SID $01 PID $01 request failed",
       "INFORMATION: ECU 7E8  MIL NOT Illuminated", "FAILURE: ECU 7E8  Insufficient data returned for SID $01 request"}},
     1, 1},
};

TEST_F(DtcTest, MilStatus) {
    for (const MilCase &m : kMilCases) {
        SCOPED_TRACE(m.c.name);
        ConnectCase(m.c);
        gEngineRunning = m.engineRunning;
        gTestSubsection = m.subsection;
        EXPECT_EQ(VerifyMILStatus(), m.c.result);
        EXPECT_EQ(FindingLines(), m.c.lines);
    }
}

TEST_F(DtcTest, AnEcuWithoutPid01) {
    ResetEngineGlobals();
    UnbindSimulator();
    BindSimulator();
    VehicleAnswers a;
    Connect(VehicleJson(CAN11, {Ecu(CAN11, "7E8"), EcuJson("7E9")}), a);
    EXPECT_EQ(VerifyMILStatus(), PASS);
    EXPECT_EQ(FindingLines(), (Lines{"INFORMATION: ECU 7E8  MIL NOT Illuminated",
                                     "INFORMATION: ECU 7E9  SID $01 PID $01 not supported"}));
}

// ---- Clearing the codes ----------------------------------------------------------------

// Columns: what the case shows; the keys of each ECU on 11-bit CAN; the
// engine state the step expects; the compliance type; the saved PID $01 data
// B and C of each ECU; ClearDTCs' result; its findings (of the readiness
// word that is shown before the clear, only its first line).
struct ClearCase {
    const char *name;
    std::vector<std::string> ecus;
    int engineRunning;
    int compliance;
    std::vector<std::pair<uint8_t, uint8_t>> pid01;
    int result;
    Lines lines;
};

const std::string kRefuseRunning = "\"refuse_clear_running\": true";

const ClearCase kClearCases[] = {
    {"engine off, both clear", {"", ""}, 0, US_OBDII, {{0x03, 0x00}, {0x04, 0x00}}, PASS,
     {"INFORMATION: ECU 7E8  Positive response to SID $04 request",
      "INFORMATION: ECU 7E9  Positive response to SID $04 request"}},
    {"engine off, one refuses", {"", Override("04", "\"nrc\": \"22\"")}, 0, US_OBDII, {}, FAIL,
     {"INFORMATION: ECU 7E9  Received negative response code",
      "INFORMATION: ECU 7E9  SID $04 supported. Conditions not correct.",
      "INFORMATION: ECU 7E8  Positive response to SID $04 request", "FAILURE: Not all ECU responses positive."}},
    {"engine off, no answer", {Override("04", "\"silent\": true"), Override("04", "\"silent\": true")}, 0, US_OBDII,
     {}, FAIL, {"FAILURE: No response to SID $04 request"}},
    {"engine running, no answer", {Override("04", "\"silent\": true"), Override("04", "\"silent\": true")}, 1,
     US_OBDII, {}, PASS, {"WARNING: No response to SID $04 request"}},
    // The readiness ECU refuses while the other clears.
    {"engine running, mixed answers, US", {kRefuseRunning, ""}, 1, US_OBDII, {{0x03, 0x00}, {0x04, 0x00}}, FAIL,
     {"INFORMATION: ECU 7E8  Received negative response code",
      "INFORMATION: ECU 7E8  SID $04 supported. Conditions not correct.", "INFORMATION: ECU 7E8  PID $01  IM Readiness (from the last SID $01 PID $01 request)  B = $03  C = $00  D = $00",
      "INFORMATION: ECU 7E9  Positive response to SID $04 request",
      "INFORMATION: ECU 7E9  PID $01  IM Readiness (from the last SID $01 PID $01 request)  B = $04  C = $00  D = $00",
      "FAILURE: Received both positive and negative responses from ECUs containing IM Readiness."}},
    {"engine running, mixed answers, European", {kRefuseRunning, ""}, 1, EOBD_WITH_IUMPR, {{0x03, 0x00}, {0x04, 0x00}},
     PASS,
     {"INFORMATION: ECU 7E8  Received negative response code",
      "INFORMATION: ECU 7E8  SID $04 supported. Conditions not correct.", "INFORMATION: ECU 7E8  PID $01  IM Readiness (from the last SID $01 PID $01 request)  B = $03  C = $00  D = $00",
      "INFORMATION: ECU 7E9  Positive response to SID $04 request",
      "INFORMATION: ECU 7E9  PID $01  IM Readiness (from the last SID $01 PID $01 request)  B = $04  C = $00  D = $00"}},
    {"engine running, both readiness ECUs clear", {"", ""}, 1, US_OBDII, {{0x00, 0x01}, {0x01, 0x00}}, PASS,
     {"INFORMATION: ECU 7E8  Positive response to SID $04 request",
      "INFORMATION: ECU 7E8  PID $01  IM Readiness (from the last SID $01 PID $01 request)  B = $00  C = $01  D = $00",
      "INFORMATION: ECU 7E9  Positive response to SID $04 request",
      "INFORMATION: ECU 7E9  PID $01  IM Readiness (from the last SID $01 PID $01 request)  B = $01  C = $00  D = $00"}},
    {"a refusal that is not allowed", {Override("04", "\"nrc\": \"31\""), ""}, 0, US_OBDII, {}, FAIL,
     {"INFORMATION: ECU 7E8  Received negative response code",
      "INFORMATION: ECU 7E8  Unknown negative response to SID $04.", "FAILURE: ECU 7E8  SID $04 NAK response error!"}},
};

TEST_F(DtcTest, ClearDtcs) {
    for (const ClearCase &c : kClearCases) {
        SCOPED_TRACE(c.name);
        ConnectCase({"", CAN11, c.ecus, {.Pending = 1, .Confirmed = 1, .Repaired = 1}, 6, {}, PASS, {}}, 2010,
                    c.compliance);
        for (size_t i = 0; i < c.pid01.size(); i++) {
            gstEcuSIDData[i].Pid01[0] = 0x01;
            gstEcuSIDData[i].Pid01[2] = c.pid01[i].first;
            gstEcuSIDData[i].Pid01[3] = c.pid01[i].second;
        }
        gEngineRunning = c.engineRunning;
        SimSetEngineRunning(c.engineRunning != 0);
        const uint64_t start = clock_.NowUs();
        EXPECT_EQ(ClearDTCs(), c.result);
        EXPECT_GE(clock_.NowUs() - start, 2000000u);  // the ECUs get two seconds, whatever the outcome
        Lines lines;
        for (const std::string &line : FindingLines())
            if (line.rfind("INFORMATION:                   ", 0) != 0) lines.push_back(line);  // one line a monitor
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(gPendingDTCExpected, 0);
        EXPECT_EQ(gConfirmedDTCExpected, 0);
        EXPECT_EQ(gFaultRepairedCycles, 1);  // not the clear's to change
    }
}

// ---- The polls and the codes kept for the freeze frames ---------------------------

TEST_F(DtcTest, Polls) {
    ConnectCase({"", CAN11, {Dtcs("pending", "\"P0301\""), Dtcs("stored", "\"P0420\"")}, {}, 6, {}, PASS, {}});
    EXPECT_EQ(PollPendingDTC(REQ_ALLOW_NO_RESPONSE), DTC_PRESENT);
    EXPECT_EQ(PollStoredDTC(REQ_ALLOW_NO_RESPONSE), DTC_PRESENT);
    EXPECT_EQ(FindingLines(), (Lines{"INFORMATION: ECU 7E8  DTC P0301 detected"}));  // only pending codes are listed

    ConnectCase({"", VPW, {"", Override("03", "\"silent\": true")}, {}, 6, {}, PASS, {}});
    EXPECT_EQ(PollPendingDTC(REQ_ALLOW_NO_RESPONSE), DTC_NONE);
    EXPECT_EQ(PollStoredDTC(REQ_ALLOW_NO_RESPONSE), DTC_NONE);  // the silence of one ECU is allowed

    ConnectCase({"", CAN11, {Override("07", "\"silent\": true")}, {}, 6, {}, PASS, {}});
    EXPECT_EQ(PollPendingDTC(0), DTC_POLL_FAILED);
    EXPECT_EQ(PollPendingDTC(REQ_ALLOW_NO_RESPONSE), DTC_NONE);
}

Lines Kept(int ecu) {
    Lines out;
    for (int off = 0; off + 1 < gstDTCList[ecu].Size; off += 2) {
        char text[6];
        FormatDtc(gstDTCList[ecu].Dtcs[off], gstDTCList[ecu].Dtcs[off + 1], text);
        out.push_back(text);
    }
    return out;
}

TEST_F(DtcTest, SaveDtcListKeepsTheCodesOfTheService) {
    const DtcCase vehicle = {"",  CAN11, {Dtcs("stored", "\"P0420\""), "\"dtcs\": {\"pending\": [\"P0301\"]}"},
                             {},  6,     {},
                             PASS, {}};
    ConnectCase(vehicle);
    ASSERT_EQ(AllocateDtcList(), PASS);
    ASSERT_EQ(RequestDtcService(0x03, 0), PASS);
    ASSERT_EQ(RequestDtcService(0x07, 0), PASS);
    SaveDTCList(3);
    EXPECT_EQ(Kept(0), (Lines{"P0420"}));
    EXPECT_EQ(Kept(1), (Lines{"P0000"}));  // an answer without codes is one filler DTC
    SaveDTCList(7);
    EXPECT_EQ(Kept(0), (Lines{"P0000"}));
    EXPECT_EQ(Kept(1), (Lines{"P0301"}));
    SaveDTCList(4);  // not a DTC service: nothing changes
    EXPECT_EQ(Kept(1), (Lines{"P0301"}));

    // In section 7 the pending codes follow the stored ones when there are any.
    gTestSection = 7;
    MarkLog();
    SaveDTCList(3);
    EXPECT_EQ(Kept(0), (Lines{"P0420", "P0000"}));
    EXPECT_EQ(Kept(1), (Lines{"P0000", "P0301"}));
    EXPECT_EQ(FindingLines(), (Lines{"INFORMATION: ECU 7E9  DTC P0301 detected"}));
    ReleaseDtcList();
}

TEST_F(DtcTest, SaveDtcListWithoutPendingCodesKeepsOnlyTheStored) {
    ConnectCase({"", CAN11, {Dtcs("stored", "\"P0420\"")}, {}, 7, {}, PASS, {}});
    ASSERT_EQ(AllocateDtcList(), PASS);
    ASSERT_EQ(RequestDtcService(0x03, 0), PASS);
    SaveDTCList(3);
    EXPECT_EQ(Kept(0), (Lines{"P0420"}));
    ReleaseDtcList();
}

// The stored and the pending codes together may not fit in one entry: what
// fits is kept, and the log says that the list was cut.
TEST_F(DtcTest, SaveDtcListNeverWritesPastTheEntry) {
    ConnectCase({"", CAN11, {Dtcs("pending", "\"P0301\", \"P0302\", \"P0303\", \"P0304\", \"P0305\", \"P0306\"")}, {},
                 7, {}, PASS, {}});
    ASSERT_EQ(AllocateDtcList(), PASS);
    EcuResponse &r = gstResponse[0];
    r.Sid03Size = DTC_LIST_SIZE - 8;  // an ECU's stored codes that almost fill the entry
    for (size_t i = 0; i < r.Sid03Size; i += 2) {
        r.Sid03Data[i] = 0x04;
        r.Sid03Data[i + 1] = static_cast<uint8_t>(i / 2);
    }
    SaveDTCList(3);
    EXPECT_EQ(gstDTCList[0].Size, DTC_LIST_SIZE);
    const Lines kept = Kept(0);
    EXPECT_EQ(Lines(kept.end() - 5, kept.end()), (Lines{"P04FB", "P0301", "P0302", "P0303", "P0304"}));
    EXPECT_EQ(FindingLines(), (Lines{"INFORMATION: ECU 7E8  DTC P0301 detected", "INFORMATION: ECU 7E8  DTC P0302 detected",
                                     "INFORMATION: ECU 7E8  DTC P0303 detected", "INFORMATION: ECU 7E8  DTC P0304 detected",
                                     "INFORMATION: ECU 7E8  DTC P0305 detected", "INFORMATION: ECU 7E8  DTC P0306 detected",
                                     "WARNING: ECU 7E8  DTC list full: 8 of 12 bytes of SID $07 DTCs kept"}));
    ReleaseDtcList();
}

// The static run's list: one zeroed entry per slot, gone after the release.
TEST_F(DtcTest, TheDtcListHasAnEntryPerSlot) {
    ConnectCase({"", CAN11, {""}, {}, 6, {}, PASS, {}});
    ASSERT_EQ(AllocateDtcList(), PASS);
    ASSERT_NE(gstDTCList, nullptr);
    for (int i = 0; i < gEcuSlots; i++) EXPECT_EQ(gstDTCList[i].Size, 0) << i;
    EXPECT_EQ(sizeof(DtcList), 2u + DTC_LIST_SIZE);  // a byte count and 2048 bytes of DTCs
    ReleaseDtcList();
    EXPECT_EQ(gstDTCList, nullptr);
    SaveDTCList(3);  // nothing to keep them in: nothing happens
}

// ---- LogDTCs -----------------------------------------------------------------------

TEST_F(DtcTest, LogDtcsSkipsFillerAndMarksIgnoredCodes) {
    ConnectCase({"", CAN11, {""}, {}, 8, {0x0301, 0xC155}, PASS, {}});
    const uint8_t bytes[] = {0x03, 0x01, 0x00, 0x00, 0xC1, 0x55, 0x04, 0x20};
    EXPECT_EQ(LogDTCs(0, sizeof bytes, bytes), DTC_COUNTED);
    EXPECT_EQ(LogDTCs(0, 6, bytes), 0);  // only ignored codes and filler
    EXPECT_EQ(Logged(), (Lines{"INFORMATION: ECU 7E8  DTC P0301 detected but ignored",
                               "INFORMATION: ECU 7E8  DTC U0155 detected but ignored",
                               "INFORMATION: ECU 7E8  DTC P0420 detected",
                               "INFORMATION: ECU 7E8  DTC P0301 detected but ignored",
                               "INFORMATION: ECU 7E8  DTC U0155 detected but ignored"}));
    EXPECT_EQ(LogDTCs(0, 0, bytes), 0);
}

// ---- The operator's MIL check ---------------------------------------------------------

TEST_F(DtcTest, MilBulbCheck) {
    console_.Answer("");
    console_.Answer("");
    console_.Answer("yes");
    EXPECT_EQ(MilBulbCheck(), PASS);
    console_.Answer("");
    console_.Answer("");
    console_.Answer("n");
    EXPECT_EQ(MilBulbCheck(), FAIL);
    const Lines lines = Logged();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "FAILURE: MIL light check failed.");
    EXPECT_EQ(GetFailureCount(), 1u);
}

}  // namespace
