// vin_calid_cvn_test.cc - the VIN, CALID and CVN checks against the simulated vehicle on the virtual clock
#include "verify/sid09/vin_calid_cvn.h"

#include <cstring>
#include <string>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/request.h"
#include "obd/store.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/vehicle_json.h"
#include "verify/sid01/support.h"

namespace {

using Lines = std::vector<std::string>;

// Both names are handed to the simulated vehicle as they stand, so their spelling matters. The
// expected lines differ between the two: on ISO 15765 one answer holds the INF, NODI and the data,
// on the K-line it comes as messages with four data bytes each.
constexpr const char *CAN11 = "500K ISO15765 11 Bit";
constexpr const char *KLINE = "ISO9141";

// An ECU of `protocol` (K-line ECUs get the key bytes 08 08) with further keys.
std::string Ecu(const char *protocol, const std::string &id, const std::string &more) {
    // The std::string makes this a comparison of text; two const char pointers would be compared
    // by address.
    return EcuJson(id, std::string(protocol) == KLINE ? "08 08" : "", more);
}

// The ECU's saved texts.
Lines SavedCalids(int ecu) {
    // CalidCount bounds the loop. ReplaceList sets it to 0 whenever the list is null, so an ECU
    // with nothing saved gives an empty result and the null pointer is not read.
    Lines out;
    // Each entry becomes a string up to its first zero byte. CheckCalidCharacters clears the text
    // first and stops at the first byte that breaks a rule, so a rejected CALID still yields the
    // characters before that byte.
    for (uint32_t k = 0; k < gstEcuSIDData[ecu].CalidCount; k++) out.push_back(gstEcuSIDData[ecu].pCalid[k]);
    return out;
}
Lines SavedCvns(int ecu) {
    Lines out;
    // FormatCvn fills every entry with text such as "$1A $2B $3C $4D", so unlike a CALID a saved
    // CVN is not cut short by a zero data byte.
    for (uint32_t k = 0; k < gstEcuSIDData[ecu].CvnCount; k++) out.push_back(gstEcuSIDData[ecu].pCvn[k]);
    return out;
}

// ---- VerifyVin: the characters and the year character -----------------------

class VerifyVinTest : public EngineTest {
  protected:
    VerifyVinTest() : EngineTest(1) {
        // VerifyVin takes the ECU's id from the stored answer. With these header bytes the log
        // lines name ECU 7E8, which the expected texts below spell out.
        const uint8_t header[4] = {0x00, 0x00, 0x07, 0xE8};
        memcpy(gstResponse[0].Header, header, sizeof header);
    }
};

// One call of VerifyVin with gVIN set by hand, so no vehicle and no request take part. The line
// that shows the VIN is the same in form for each case and is added by the test.
struct VinCase {
    std::string vin;   // gVIN: up to 17 bytes, the rest zero
    int compliance;
    int vinYear;       // the operator's VIN model year
    // VerifyVin returns FAIL when the failure count rose during the call, so a case that lists a
    // FAILURE line must have FAIL here and a case without one PASS.
    int result;
    // The character line comes before the year line, because VerifyVin checks the characters first
    // and goes on to the year even after a bad one.
    Lines lines;       // after the VIN line
} const kVinCases[] = {
    // '3' stands for 2003 and 2033.
    {"1KAVLSM253C000042", US_OBDII, 2003, PASS, {}},
    {"1KAVLSM253C000042", US_OBDII, 2033, PASS, {}},
    {"1KAVLSM253C000042", US_OBDII, 2004, FAIL,
     {"FAILURE: ECU 7E8  VIN year character (3) does not match user entry (2004)"}},
    {"1KAVLSM253C000042", HD_OBD, 2004, FAIL,
     {"FAILURE: ECU 7E8  VIN year character (3) does not match user entry (2004)"}},
    // Outside the US rules a year that does not match is no finding.
    {"1KAVLSM253C000042", EOBD_WITH_IUMPR, 2004, PASS, {}},
    // 'A' stands for 2010 only.
    {"1KAVLSM25AC000042", US_OBDII, 2010, PASS, {}},
    {"1KAVLSM25AC000042", US_OBDII, 2011, FAIL,
     {"FAILURE: ECU 7E8  VIN year character (A) does not match user entry (2011)"}},
    // 'U' is a VIN character but stands for no year, whatever the compliance type.
    {"1KAVLSM25UC000042", US_OBDII, 2022, FAIL,
     {"FAILURE: ECU 7E8  Invalid VIN year character (U) not currently defined)"}},
    {"1KAVLSM25UC000042", HD_EOBD, 2022, FAIL,
     {"FAILURE: ECU 7E8  Invalid VIN year character (U) not currently defined)"}},
    // Sixteen characters: the 17th byte is zero.
    {"1KAVLSM25NC00004", US_OBDII, 2022, FAIL, {"FAILURE: ECU 7E8  Invalid VIN information"}},
    // I, O, Q and lower-case letters are not VIN characters; one line however many.
    {"1KAVLSM25NC0000I", US_OBDII, 2022, FAIL, {"FAILURE: ECU 7E8  Invalid VIN information"}},
    {"1KAVOSM25NC0000Q", US_OBDII, 2022, FAIL, {"FAILURE: ECU 7E8  Invalid VIN information"}},
    {"1kavlsm25NC000042", US_OBDII, 2022, FAIL, {"FAILURE: ECU 7E8  Invalid VIN information"}},
    // The year is still checked when a character is invalid.
    {"1KAVLSM25IC00004Q", US_OBDII, 2022, FAIL,
     {"FAILURE: ECU 7E8  Invalid VIN information",
      "FAILURE: ECU 7E8  Invalid VIN year character (I) not currently defined)"}},
    // A year character that is no VIN character at all: only the character line.
    {"1KAVLSM25*C000042", US_OBDII, 2022, FAIL, {"FAILURE: ECU 7E8  Invalid VIN information"}},
    // A year that has no character (the questions never let one through).
    {"1KAVLSM25*C000042", US_OBDII, 1980, FAIL,
     {"FAILURE: ECU 7E8  Invalid VIN information",
      "FAILURE: ECU 7E8  Model Year 1980 does not currently have a VIN character defined)"}},
    {"1KAVLSM25*C000042", EOBD_NO_IUMPR, 1980, FAIL, {"FAILURE: ECU 7E8  Invalid VIN information"}},
    // An empty VIN.
    {"", US_OBDII, 2022, FAIL, {"FAILURE: ECU 7E8  Invalid VIN information"}},
};

// The year rules are traced through the tenth character, gVIN[9]. In 1KAVLSM253C000042 it is '3',
// found in the year table as 2003 and 2033, so 2004 fails under the US rules. A '*' is in neither
// the table nor the list of undefined codes, so only the range 1981 to 2039 is left to test: 2022
// passes that and 1980 does not.
TEST_F(VerifyVinTest, CharactersAndYearCharacter) {
    for (const VinCase &c : kVinCases) {
        SCOPED_TRACE(c.vin + " " + std::to_string(c.vinYear));
        gUserInput.ComplianceType = c.compliance;
        gUserInput.VinModelYear = c.vinYear;
        gUserInput.ModelYear = 2039;  // the engine year must not be the one checked
        // The copy below writes no terminator and leaves the rest alone. Without the clearing, the
        // sixteen-character case would keep the 17th character of the case before it and pass.
        memset(gVIN, 0, sizeof gVIN);
        // The length comes from the case, and gVIN has room for 17 characters and the closing
        // zero. A case with a longer VIN would write past the array.
        memcpy(gVIN, c.vin.data(), c.vin.size());
        // Clears the copy saved by the case before, so that the comparison at the end of the loop
        // shows what this call saved. Neighbouring cases often share the same VIN.
        memset(&gstEcuSIDData[0].Vin, 0, sizeof gstEcuSIDData[0].Vin);
        // The mark is set after the preparation and right before the call, so the log compared
        // below holds this case's lines alone.
        MarkLog();
        EXPECT_EQ(VerifyVin(0), c.result);
        // The VIN can be put in unchanged because the cases of this table hold printable
        // characters only. Escaped bytes have a test of their own.
        Lines expected = {"INFORMATION: ECU 7E8  INF $02  VIN = " + c.vin};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(Logged(), expected);
        EXPECT_EQ(gstEcuSIDData[0].VinSaved, 1u);
        EXPECT_EQ(std::string(gstEcuSIDData[0].Vin), c.vin);  // saved whatever the outcome
    }
}

TEST_F(VerifyVinTest, ControlBytesAreShownEscaped) {
    gUserInput.ComplianceType = US_OBDII;
    gUserInput.VinModelYear = 2022;
    // The hex escape ends at '[', which is no hex digit, so the text is 17 bytes long: five
    // characters, the control byte, "[2J" and "NC000042". The tenth byte is still 'N', which
    // stands for 2022, and so the year check adds no line.
    memcpy(gVIN, "1KAVL\x1B[2JNC000042", VIN_LENGTH);
    EXPECT_EQ(VerifyVin(0), FAIL);
    // The doubled backslash stands for a real backslash in the log: the control byte appears as
    // the four characters \x1B. The byte and the '[' after it are both invalid, but the check
    // stops at the first, so there is one FAILURE.
    EXPECT_EQ(Logged(), (Lines{"INFORMATION: ECU 7E8  INF $02  VIN = 1KAVL\\x1B[2JNC000042",
                               "FAILURE: ECU 7E8  Invalid VIN information"}));
    // A raw escape byte on the screen would start a terminal control sequence, so the screen
    // output is searched for the byte itself.
    EXPECT_EQ(console_.Screen().find('\x1B'), std::string::npos);
}

// ---- ReadVin against the vehicle ---------------------------------------------

class IdentificationTest : public EngineSimTest {
  protected:
    // Connected to the vehicle with the ECUs' INF support read, as every
    // caller of these checks has it.
    void ConnectWithSupport(const std::string &vehicle, const VehicleAnswers &answers) {
        // The fixture is set up once for a whole TEST_F, while the tests here run many vehicles in
        // one loop. Globals and simulator are therefore renewed by hand for each vehicle, before
        // connecting to it.
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        Connect(vehicle, answers);
        // ReadCalids, ReadCvns and VerifyInf02 ask IsIdSupported without reading the support
        // themselves, so it must be known before they run. The ASSERT needs a function that
        // returns void, and when it fails it leaves this helper, not the test that called it.
        ASSERT_EQ(VerifyIdSupport(ID_INF, 0), PASS);
        // Puts the lines of connecting and of the support read before the mark, so the callers
        // compare what their own calls log.
        MarkLog();
    }
};

// One whole ReadVin run against a simulated vehicle, from the support request to the VIN left in
// gVIN.
struct ReadVinCase {
    const char *name;
    std::string vehicle;
    VehicleAnswers answers;
    // Null means that nothing is planted. Where it is set, the case shows that ReadVin clears gVIN
    // before it does anything that can fail.
    const char *staleVin;  // what an earlier read left in gVIN
    int result;
    Lines lines;           // the findings of ReadVin
    // Compared as a C string, so it ends at the first zero byte. In the case with three pad bytes
    // gVIN does hold characters, but behind leading zeros, and it therefore compares as empty.
    const char *vin;       // gVIN afterwards
};

// The tenth character is 'N', which stands for 1992 and 2022, so the cases with this VIN use 2022
// unless a mismatch is wanted. The strings are built at start-up in the order of their
// definitions, so this one and the next must stay above the tables that use them.
const std::string kVin = "\"vin\": \"1KAVLSM25NC000042\"";
// Sixteen characters fill a CALID exactly, so no padding is involved. An ECU described with this
// key alone also serves as one that reports no VIN and no CVN.
const std::string kCalid = "\"calids\": [\"KAVELECM22000001\"]";

// The year line with 'M' comes from the shift caused by pad bytes. gVIN takes the first 17 of 20
// data bytes, three zeros and 14 characters, so gVIN[9] is the seventh character of the VIN, 'M',
// which stands for 1991 and 2021. In the short K-line answer, three messages give 1 + 4 + 4 = 9
// characters; gVIN[9] is then zero, which matches no year code, and 2003 lies in the known range,
// so just the character line appears.
const ReadVinCase kReadVinCases[] = {
    {"one ECU on CAN", VehicleJson(CAN11, {Ecu(CAN11, "7E8", kVin), Ecu(CAN11, "7E9", kCalid)}),
     DescribedVehicle(2, US_OBDII, 2022), nullptr, PASS,
     {"INFORMATION: ECU 7E8 Responded to INF $2 (VIN) request.",
      "INFORMATION: ECU 7E8  INF $02  VIN = 1KAVLSM25NC000042"},
     "1KAVLSM25NC000042"},
    {"two ECUs, US", VehicleJson(CAN11, {Ecu(CAN11, "7E8", kVin), Ecu(CAN11, "7E9", kVin)}),
     DescribedVehicle(2, US_OBDII, 2022), nullptr, FAIL,
     {"INFORMATION: ECU 7E8 Responded to INF $2 (VIN) request.",
      "INFORMATION: ECU 7E8  INF $02  VIN = 1KAVLSM25NC000042",
      "INFORMATION: ECU 7E9 Responded to INF $2 (VIN) request.",
      "INFORMATION: ECU 7E9  INF $02  VIN = 1KAVLSM25NC000042",
      "FAILURE: 2 ECUs responded to INF $2 (VIN).  Only 1 is allowed."},
     "1KAVLSM25NC000042"},
    {"two ECUs, European", VehicleJson(CAN11, {Ecu(CAN11, "7E8", kVin), Ecu(CAN11, "7E9", kVin)}),
     DescribedVehicle(2, EOBD_WITH_IUMPR, 2022), nullptr, PASS,
     {"INFORMATION: ECU 7E8 Responded to INF $2 (VIN) request.",
      "INFORMATION: ECU 7E8  INF $02  VIN = 1KAVLSM25NC000042",
      "INFORMATION: ECU 7E9 Responded to INF $2 (VIN) request.",
      "INFORMATION: ECU 7E9  INF $02  VIN = 1KAVLSM25NC000042"},
     "1KAVLSM25NC000042"},
    {"no VIN, US", VehicleJson(CAN11, {Ecu(CAN11, "7E8", kCalid)}), DescribedVehicle(1, US_OBDII, 2022),
     "1KAVLSM25NC000042",
     FAIL, {"FAILURE: INF $2 (VIN) must be reported by one ECU"}, ""},
    // No VIN is a failed read under every compliance type: the dynamic log is
    // named after the VIN, so an earlier vehicle's VIN must not stay.
    {"no VIN, European", VehicleJson(CAN11, {Ecu(CAN11, "7E8", kCalid)}), DescribedVehicle(1, EOBD_NO_IUMPR, 2022),
     "1KAVLSM25NC000042", FAIL, {"WARNING: INF $2 (VIN) not reported by any ECUs"}, ""},
    {"only a negative answer, European",
     VehicleJson(CAN11, {Ecu(CAN11, "7E8", kVin + ", \"overrides\": [{\"request\": \"09 02\", \"nrc\": \"22\"}]")}),
     DescribedVehicle(1, EOBD_NO_IUMPR, 2022), "1KAVLSM25NC000042", FAIL,
     {"INFORMATION: ECU 7E8  Received negative response code",
      "INFORMATION: ECU 7E8  SID $09 supported. Conditions not correct."},
     ""},
    {"three pad bytes on CAN",
     VehicleJson(CAN11, {Ecu(CAN11, "7E8",
                             kVin + ", \"overrides\": [{\"request\": \"09 02\", \"answer\": \"49 02 01 00 00 00 31 4B 41 "
                                    "56 4C 53 4D 32 35 4E 43 30 30 30 30 34 32\"}]")}),
     DescribedVehicle(1, US_OBDII, 2022), nullptr, FAIL,
     {"FAILURE: ECU 7E8  INF $2 (VIN) format error, must be 17 chars!",
      "INFORMATION: ECU 7E8 Responded to INF $2 (VIN) request.", "INFORMATION: ECU 7E8  INF $02  VIN = ",
      "FAILURE: ECU 7E8  Invalid VIN information",
      "FAILURE: ECU 7E8  VIN year character (M) does not match user entry (2022)"},
     ""},
    // An 18th character is as wrong as a missing 17th.
    {"eighteen characters on CAN",
     VehicleJson(CAN11, {Ecu(CAN11, "7E8",
                             kVin + ", \"overrides\": [{\"request\": \"09 02\", \"answer\": \"49 02 01 31 4B 41 56 4C "
                                    "53 4D 32 35 4E 43 30 30 30 30 34 32 39\"}]")}),
     DescribedVehicle(1, US_OBDII, 2022), nullptr, FAIL,
     {"FAILURE: ECU 7E8  INF $2 (VIN) format error, must be 17 chars!",
      "INFORMATION: ECU 7E8 Responded to INF $2 (VIN) request.",
      "INFORMATION: ECU 7E8  INF $02  VIN = 1KAVLSM25NC000042"},
     "1KAVLSM25NC000042"},
    {"K-line with its message count", VehicleJson(KLINE, {Ecu(KLINE, "10", "\"vin\": \"1KAVLSM2X3C000903\"")}),
     DescribedVehicle(1, US_OBDII, 2003), nullptr, PASS,
     {"INFORMATION: ECU 10  Responded to INF $1 (VIN COUNT) request.",
      "INFORMATION: ECU 10 Responded to INF $2 (VIN) request.",
      "INFORMATION: ECU 10  INF $02  VIN = 1KAVLSM2X3C000903"},
     "1KAVLSM2X3C000903"},
    {"K-line message count not 5",
     VehicleJson(KLINE, {Ecu(KLINE, "10",
                             "\"vin\": \"1KAVLSM2X3C000903\", \"overrides\": [{\"request\": \"09 01\", \"answer\": "
                             "\"49 01 04\"}]")}),
     DescribedVehicle(1, US_OBDII, 2003), nullptr, FAIL,
     {"INFORMATION: ECU 10  Responded to INF $1 (VIN COUNT) request.",
      "FAILURE: ECU 10  INF $1 (VIN Count) NODI = 4 (should be 5)",
      "INFORMATION: ECU 10 Responded to INF $2 (VIN) request.",
      "INFORMATION: ECU 10  INF $02  VIN = 1KAVLSM2X3C000903"},
     "1KAVLSM2X3C000903"},
    // The ECU announces INF $02, $04 and $06 but not the VIN count.
    {"K-line without INF $01",
     VehicleJson(KLINE, {Ecu(KLINE, "10",
                             "\"vin\": \"1KAVLSM2X3C000903\", \"overrides\": [{\"request\": \"09 00\", \"answer\": "
                             "\"49 00 01 54 00 00 00\"}]")}),
     DescribedVehicle(1, US_OBDII, 2003), nullptr, FAIL,
     {"FAILURE: ECU 10  INF $2 (VIN) is supported but not INF $1 (VIN msg count)",
      "INFORMATION: ECU 10 Responded to INF $2 (VIN) request.",
      "INFORMATION: ECU 10  INF $02  VIN = 1KAVLSM2X3C000903"},
     "1KAVLSM2X3C000903"},
    // Three of the five messages: what is missing must not come from the VIN read before.
    {"K-line short answer after another vehicle's VIN",
     VehicleJson(KLINE, {Ecu(KLINE, "10",
                             "\"vin\": \"1KAVLSM2X3C000903\", \"overrides\": [{\"request\": \"09 02\", \"answer\": "
                             "[\"49 02 01 00 00 00 31\", \"49 02 02 4B 41 56 4C\", \"49 02 03 53 4D 32 58\"]}]")}),
     DescribedVehicle(1, US_OBDII, 2003), "9ZZZZZZZZZZ999999", FAIL,
     {"INFORMATION: ECU 10  Responded to INF $1 (VIN COUNT) request.",
      "INFORMATION: ECU 10 Responded to INF $2 (VIN) request.", "INFORMATION: ECU 10  INF $02  VIN = 1KAVLSM2X",
      "FAILURE: ECU 10  Invalid VIN information"},
     "1KAVLSM2X"},
    {"year character of another year, US",
     VehicleJson(CAN11, {Ecu(CAN11, "7E8", kVin)}), DescribedVehicle(1, US_OBDII, 2021), nullptr, FAIL,
     {"INFORMATION: ECU 7E8 Responded to INF $2 (VIN) request.",
      "INFORMATION: ECU 7E8  INF $02  VIN = 1KAVLSM25NC000042",
      "FAILURE: ECU 7E8  VIN year character (N) does not match user entry (2021)"},
     "1KAVLSM25NC000042"},
};

// ConnectWithSupport is not used here, because ReadVin reads the INF support itself and that step
// belongs to what is tested.
TEST_F(IdentificationTest, ReadVin) {
    for (const ReadVinCase &c : kReadVinCases) {
        SCOPED_TRACE(c.name);
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        Connect(c.vehicle, c.answers);
        // Planted after connecting and right before the call, so that ReadVin alone decides what
        // becomes of it.
        if (c.staleVin) snprintf(gVIN, sizeof gVIN, "%s", c.staleVin);
        EXPECT_EQ(ReadVin(), c.result);
        // The order counts too. On CAN the length is checked before the ECU is reported as having
        // responded, so the format FAILURE stands ahead of that line.
        EXPECT_EQ(FindingLines(), c.lines);
        EXPECT_STREQ(gVIN, c.vin);
    }
}

// ---- The INF $02 step of Test 5.17 -------------------------------------------

struct Inf02Case {
    const char *name;
    std::string vehicle;
    // The number of ECUs the operator states; it has to agree with the ECUs in the vehicle's
    // description.
    int ecus;
    int compliance;
    // The lines of the ECUs follow one another in index order. The line about multiple controllers
    // belongs to the second ECU and stands before its VIN, since VerifyInf02 logs it before it
    // calls VerifyVin.
    Lines lines;  // the findings of the step for each answering ECU
} const kInf02Cases[] = {
    {"second ECU, HD EOBD", VehicleJson(CAN11, {Ecu(CAN11, "7E8", kVin), Ecu(CAN11, "7E9", kVin)}), 2, HD_EOBD,
     {"INFORMATION: ECU 7E8  INF $02  VIN = 1KAVLSM25NC000042",
      "INFORMATION: ECU 7E9  INF $02  VIN = 1KAVLSM25NC000042"}},
    {"second ECU, Brazil with IUMPR", VehicleJson(CAN11, {Ecu(CAN11, "7E8", kVin), Ecu(CAN11, "7E9", kVin)}), 2,
     OBDBR_WITH_IUMPR,
     {"INFORMATION: ECU 7E8  INF $02  VIN = 1KAVLSM25NC000042",
      "FAILURE: INF $02 (VIN) response from multiple controllers!",
      "INFORMATION: ECU 7E9  INF $02  VIN = 1KAVLSM25NC000042"}},
    {"second ECU, European", VehicleJson(CAN11, {Ecu(CAN11, "7E8", kVin), Ecu(CAN11, "7E9", kVin)}), 2, EOBD_WITH_IUMPR,
     {"INFORMATION: ECU 7E8  INF $02  VIN = 1KAVLSM25NC000042",
      "WARNING: INF $02 (VIN) response from multiple controllers!",
      "INFORMATION: ECU 7E9  INF $02  VIN = 1KAVLSM25NC000042"}},
    {"NODI 2 and pad bytes on CAN",
     VehicleJson(CAN11, {Ecu(CAN11, "7E8",
                             kVin + ", \"overrides\": [{\"request\": \"09 02\", \"answer\": \"49 02 02 00 00 00 31 4B 41 "
                                    "56 4C 53 4D 32 35 4E 43 30 30 30 30 34 32\"}]")}),
     1, US_OBDII,
     {"FAILURE: ECU 7E8  INF $2 format error! (Must be 17 chars and no pad bytes)",
      "FAILURE: ECU 7E8  INF $2 NODI = 2 (Must be 1)", "INFORMATION: ECU 7E8  INF $02  VIN = ",
      "FAILURE: ECU 7E8  Invalid VIN information",
      "FAILURE: ECU 7E8  VIN year character (M) does not match user entry (2022)"}},
    // Exactly 17 characters: one more, or one fewer, is a format error.
    {"eighteen characters on CAN",
     VehicleJson(CAN11, {Ecu(CAN11, "7E8",
                             kVin + ", \"overrides\": [{\"request\": \"09 02\", \"answer\": \"49 02 01 31 4B 41 56 4C "
                                    "53 4D 32 35 4E 43 30 30 30 30 34 32 39\"}]")}),
     1, US_OBDII,
     {"FAILURE: ECU 7E8  INF $2 format error! (Must be 17 chars and no pad bytes)",
      "INFORMATION: ECU 7E8  INF $02  VIN = 1KAVLSM25NC000042"}},
    {"sixteen characters on CAN",
     VehicleJson(CAN11, {Ecu(CAN11, "7E8",
                             kVin + ", \"overrides\": [{\"request\": \"09 02\", \"answer\": \"49 02 01 31 4B 41 56 4C "
                                    "53 4D 32 35 4E 43 30 30 30 30 34\"}]")}),
     1, US_OBDII,
     {"FAILURE: ECU 7E8  INF $2 format error! (Must be 17 chars and no pad bytes)",
      "INFORMATION: ECU 7E8  INF $02  VIN = 1KAVLSM25NC00004", "FAILURE: ECU 7E8  Invalid VIN information"}},
    {"K-line without INF $01",
     VehicleJson(KLINE, {Ecu(KLINE, "10",
                             "\"vin\": \"1KAVLSM2X3C000903\", \"overrides\": [{\"request\": \"09 00\", \"answer\": "
                             "\"49 00 01 54 00 00 00\"}]")}),
     1, IOBD_NO_IUMPR,
     {"FAILURE: ECU 10  INF $2 (VIN) is supported but not INF $1 (VIN msg count)",
      "INFORMATION: ECU 10  INF $02  VIN = 1KAVLSM2X3C000903"}},
};

// The result is checked against the log: a step must fail exactly when it lists a FAILURE. A
// second VIN shows the three outcomes of the compliance table: no line for HD EOBD, a FAILURE for
// Brazil, and for Europe a WARNING that leaves the result PASS.
TEST_F(IdentificationTest, Inf02StepOfEachAnsweringEcu) {
    for (const Inf02Case &c : kInf02Cases) {
        SCOPED_TRACE(c.name);
        // The year 2022 serves every case. The K-line VIN has '3' as its tenth character, 2003 or
        // 2033, and so does not match, but outside the US and heavy-duty rules CheckVinYear logs
        // nothing for that.
        ConnectWithSupport(c.vehicle, DescribedVehicle(c.ecus, c.compliance, 2022));
        ASSERT_EQ(RequestInf(0x02), PASS);
        // A second mark, as the request made since the first one may have logged lines of its own.
        MarkLog();
        bool failed = false;
        // The counter goes up only when an ECU has answered, so the first one to answer passes 0
        // and the next 1. Any value above 0 makes VerifyInf02 apply the rule for multiple
        // controllers.
        for (int i = 0, reported = 0; i < gEcuCount; i++) {
            if (gstResponse[i].Sid09Size == 0) continue;
            // The comparison binds tighter than the assignment, and |= does not short-circuit, so
            // each answering ECU is checked even after one has failed.
            failed |= VerifyInf02(i, reported++) == FAIL;
        }
        EXPECT_EQ(FindingLines(), c.lines);
        bool anyFailure = false;
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        for (const std::string &line : c.lines) anyFailure |= line.rfind("FAILURE", 0) == 0;
        EXPECT_EQ(failed, anyFailure);
    }
}

// ---- CALIDs and CVNs -----------------------------------------------------------

std::string Answer(const std::string &request, const std::string &hex) {
    // Builds an override for an answer given as one string. An answer of several messages needs a
    // JSON array, which the tests write out by hand.
    return "{\"request\": \"" + request + "\", \"answer\": \"" + hex + "\"}";
}
// The bytes are the CALID data alone, 16 in each case here, without INF or NODI. This lets a case
// place zeros and control bytes that a plain text could not express.
std::string CalidInf(const std::string &hex) { return "\"infs\": {\"04\": \"" + hex + "\"}"; }

// Columns: what the case shows; protocol; the keys of each ECU (the first
// is 7E8 or 10, the second 7E9 or 18); model year; ReadCalids' (or
// ReadCvns') result; VerifyCalid's (VerifyCvn's) result on the first ECU's
// answer; the findings; the first ECU's saved texts.
struct ItemCase {
    // Shared by the CALID and the CVN table, so that both run through the same loop with their own
    // functions.
    const char *name;
    const char *protocol;
    // At most two entries, because CaseVehicle has two ids for each protocol.
    std::vector<std::string> ecus;
    int modelYear;
    // The two differ on purpose. ReadCalids and ReadCvns drop the result of checking each ECU and
    // fail only on a request or count, so a CALID with a bad byte gives PASS for read and FAIL for
    // verify. Where read is FAIL, verify is not looked at.
    int read, verify;
    Lines lines;
    // Empty when NODI does not fit the data, because that check comes before the list is
    // allocated. After a character error the list exists and holds the text up to the bad byte.
    Lines saved;
};

// On CAN the raw bytes are logged before the check, so a DEL shows as AB\x7FC; on the K-line the
// checked text is logged after it, so a bad byte gives the FAILURE first and then just AB. The
// NODI case announces 2 x 16 = 32 bytes but brings 31. Eight K-line messages make (8 + 3) / 4 = 2
// CALIDs. With a count of 6 ReadCalids stops before it asks for INF $04, so nothing is saved.
const ItemCase kCalidCases[] = {
    {"a whole CALID", CAN11, {kCalid}, 2022, PASS, PASS,
     {"INFORMATION: ECU 7E8  INF $04  CALID   = KAVELECM22000001"}, {"KAVELECM22000001"}},
    {"three characters and padding", CAN11, {CalidInf("41 42 43 00 00 00 00 00 00 00 00 00 00 00 00 00")}, 2022, PASS,
     PASS, {"INFORMATION: ECU 7E8  INF $04  CALID   = ABC"}, {"ABC"}},
    {"a character after the padding", CAN11, {CalidInf("41 42 43 00 44 00 00 00 00 00 00 00 00 00 00 00")}, 2022,
     PASS, FAIL, {"INFORMATION: ECU 7E8  INF $04  CALID   = ABC", "FAILURE: ECU 7E8  CALID not zero padded on right"},
     {"ABC"}},
    {"a pad byte first", CAN11, {CalidInf("00 41 42 43 00 00 00 00 00 00 00 00 00 00 00 00")}, 2022, PASS, FAIL,
     {"INFORMATION: ECU 7E8  INF $04  CALID   = ", "FAILURE: ECU 7E8  CALID can not start with pad byte"}, {""}},
    {"DEL", CAN11, {CalidInf("41 42 7F 43 00 00 00 00 00 00 00 00 00 00 00 00")}, 2022, PASS, FAIL,
     {"INFORMATION: ECU 7E8  INF $04  CALID   = AB\\x7FC",
      "FAILURE: ECU 7E8  CALID contains one or more invalid characters"},
     {"AB"}},
    {"a byte above $7F", CAN11, {CalidInf("41 42 80 43 00 00 00 00 00 00 00 00 00 00 00 00")}, 2022, PASS, FAIL,
     {"INFORMATION: ECU 7E8  INF $04  CALID   = AB\\x80C",
      "FAILURE: ECU 7E8  CALID contains one or more invalid characters"},
     {"AB"}},
    // An escape sequence in a CALID reaches neither the screen nor the log as such.
    {"an escape sequence", CAN11, {CalidInf("41 42 1B 5B 32 4A 43 00 00 00 00 00 00 00 00 00")}, 2022, PASS, FAIL,
     {"INFORMATION: ECU 7E8  INF $04  CALID   = AB\\x1B[2JC",
      "FAILURE: ECU 7E8  CALID contains one or more invalid characters"},
     {"AB"}},
    {"sixteen characters and no padding", CAN11, {CalidInf("30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46")}, 2022,
     PASS, PASS, {"INFORMATION: ECU 7E8  INF $04  CALID   = 0123456789ABCDEF"}, {"0123456789ABCDEF"}},
    {"two CALIDs from 2009", CAN11, {"\"calids\": [\"KAVELECM22000001\", \"KAVELECM22000002\"]"}, 2009, PASS, PASS,
     {"INFORMATION: ECU 7E8  INF $04  CALID01 = KAVELECM22000001",
      "INFORMATION: ECU 7E8  INF $04  CALID02 = KAVELECM22000002",
      "WARNING: ECU 7E8  INF $04 (CALID) NODI = 2 (should be 1 for MY 2009 and later, unless EO approved)"},
     {"KAVELECM22000001", "KAVELECM22000002"}},
    {"two CALIDs before 2009", CAN11, {"\"calids\": [\"KAVELECM22000001\", \"KAVELECM22000002\"]"}, 2008, PASS, PASS,
     {"INFORMATION: ECU 7E8  INF $04  CALID01 = KAVELECM22000001",
      "INFORMATION: ECU 7E8  INF $04  CALID02 = KAVELECM22000002"},
     {"KAVELECM22000001", "KAVELECM22000002"}},
    // NODI 2 with 31 bytes: nothing is saved.
    {"NODI and data size differ", CAN11,
     {kCalid + ", " +
      OverridesJson({Answer("09 04", "49 04 02 4B 41 56 45 4C 45 43 4D 32 32 30 30 30 30 30 31 4B 41 56 45 4C 45 43 4D "
                                 "32 32 30 30 30 30 30")})},
     2022, PASS, FAIL,
     {"FAILURE: ECU 7E8  INF $4, All CALIDs must contain 16 HEX bytes.",
      "FAILURE: ECU 7E8  INF $04 (CALID) NODI = 2 mis-matched with Data Size"},
     {}},
    // Every OBD ECU has a CALID: one that does not answer is a finding.
    {"an ECU without CALID", CAN11, {kCalid, ""}, 2022, PASS, PASS,
     {"INFORMATION: ECU 7E8  INF $04  CALID   = KAVELECM22000001", "FAILURE: ECU 7E9  No INF $04 data"},
     {"KAVELECM22000001"}},
    {"no ECU answers", CAN11, {"\"cvns\": [\"1A2B3C4D\"]"}, 2022, FAIL, FAIL,
     {"WARNING: No response to OBD request", "FAILURE: INF $4 (CALID) request"}, {}},
    {"K-line: one CALID in four messages", KLINE, {"\"calids\": [\"KAVEL9141ECM0003\"]"}, 2003, PASS, PASS,
     {"INFORMATION: ECU 10  CALID: KAVEL9141ECM0003"}, {"KAVEL9141ECM0003"}},
    {"K-line: a character after the padding", KLINE, {CalidInf("41 42 43 00 44 00 00 00 00 00 00 00 00 00 00 00")},
     2003, PASS, FAIL, {"FAILURE: ECU 10  CALID not zero padded on right", "INFORMATION: ECU 10  CALID: ABC"},
     {"ABC"}},
    {"K-line: a control byte", KLINE, {CalidInf("41 42 0D 43 00 00 00 00 00 00 00 00 00 00 00 00")}, 2003, PASS, FAIL,
     {"FAILURE: ECU 10  CALID contains one or more invalid characters", "INFORMATION: ECU 10  CALID: AB"}, {"AB"}},
    {"K-line: two CALIDs from 2009", KLINE, {"\"calids\": [\"KAVEL9141ECM0003\", \"KAVEL9141ECM0004\"]"}, 2009, PASS,
     PASS,
     {"INFORMATION: ECU 10  CALID: KAVEL9141ECM0003", "INFORMATION: ECU 10  CALID: KAVEL9141ECM0004",
      "WARNING: ECU 10  INF $4 (CALID) NODI = 8 (should be 4 (for 1 16-byte CALID) for MY 2009 and later, unless EO "
      "approved)"},
     {"KAVEL9141ECM0003", "KAVEL9141ECM0004"}},
    {"K-line: the count INF says otherwise", KLINE,
     {"\"calids\": [\"KAVEL9141ECM0003\"], " + OverridesJson({Answer("09 03", "49 03 08")})}, 2003, PASS, PASS,
     {"INFORMATION: ECU 10  CALID: KAVEL9141ECM0003",
      "WARNING: ECU 10  INF $4 (CALID) NODI = 4 (should match INF $3 CALID Count 8)"},
     {"KAVEL9141ECM0003"}},
    {"K-line: a count that is no multiple of 4", KLINE,
     {"\"calids\": [\"KAVEL9141ECM0003\"], " + OverridesJson({Answer("09 03", "49 03 06")})}, 2003, FAIL, PASS,
     {"FAILURE: ECU 10  INF $3 (CALID Count) NODI = 6 (should be a multiple of 4)"}, {}},
};

// The vehicle of a case: the ECUs of its protocol with their keys.
std::string CaseVehicle(const ItemCase &c) {
    const bool kline = std::string(c.protocol) == KLINE;
    // Indexed by the ECU's place in the case. The first ECU is 7E8 or 10, which the expected lines
    // name.
    const char *const ids[2] = {kline ? "10" : "7E8", kline ? "18" : "7E9"};
    std::vector<std::string> ecus;
    for (size_t i = 0; i < c.ecus.size(); i++) ecus.push_back(Ecu(c.protocol, ids[i], c.ecus[i]));
    return VehicleJson(c.protocol, ecus);
}

// US OBD II on CAN; on the K-line (no longer allowed there from 2008 under
// the US rules) European OBD.
VehicleAnswers CaseOperator(const ItemCase &c) {
    // The number of ECUs is taken from the case, so what the operator states agrees with the
    // simulated vehicle. The model year decides whether the checks for a single item from 2009 on
    // apply.
    return DescribedVehicle(static_cast<int>(c.ecus.size()),
                            std::string(c.protocol) == KLINE ? EOBD_NO_IUMPR : US_OBDII, c.modelYear);
}

// Each case covers the full read and then a single VerifyCalid on the answer that the read left
// stored.
TEST_F(IdentificationTest, ReadCalids) {
    for (const ItemCase &c : kCalidCases) {
        SCOPED_TRACE(c.name);
        ConnectWithSupport(CaseVehicle(c), CaseOperator(c));
        EXPECT_EQ(ReadCalids(), c.read);
        // Log and saved list must be compared before VerifyCalid is called below, since that call
        // logs again and replaces the list.
        EXPECT_EQ(FindingLines(), c.lines);
        EXPECT_EQ(SavedCalids(0), c.saved);
        // After a failed read the store need not hold an INF $04 answer: the read may have ended
        // at the count request, or no ECU replied. Checking it would say nothing about CALIDs.
        if (c.read == PASS) {
            // The count 0 matches no K-line answer and adds a WARNING there, but a warning does
            // not change the result.
            EXPECT_EQ(VerifyCalid(0, 0) == PASS, c.verify == PASS);
        }
    }
}

// Six messages make (6 + 3) / 4 = 2 groups. The second has two messages, 58 59 5A 57 and 31 32 00
// 00, and the other eight bytes of its buffer stay zero, so it reads as "XYZW12" with valid
// padding.
TEST_F(IdentificationTest, AnIncompleteLastCalidIsReadAsFarAsItGoes) {
    ConnectWithSupport(VehicleJson(KLINE, {Ecu(KLINE, "10",
                                    "\"calids\": [\"KAVEL9141ECM0003\"], " + OverridesJson({"{\"request\": \"09 04\", \"answer\": [\"49 04 01 4B 41 56 45\", "
                                               "\"49 04 02 4C 39 31 34\", \"49 04 03 31 45 43 4D\", \"49 04 04 30 30 "
                                               "30 33\", \"49 04 05 58 59 5A 57\", \"49 04 06 31 32 00 00\"]}"}))}),
            DescribedVehicle(1, US_OBDII, 2003));
    ASSERT_EQ(RequestInf(0x04), PASS);
    MarkLog();
    // The expected count 6 equals the number of messages, and the model year is 2003, so neither
    // of the two count warnings appears.
    EXPECT_EQ(VerifyCalid(0, 6), PASS);
    EXPECT_EQ(FindingLines(), (Lines{"INFORMATION: ECU 10  CALID: KAVEL9141ECM0003", "INFORMATION: ECU 10  CALID: XYZW12"}));
    EXPECT_EQ(SavedCalids(0), (Lines{"KAVEL9141ECM0003", "XYZW12"}));
}

// On the K-line each message is one CVN, so there is no grouping as with CALIDs. The NODI case
// announces 2 x 4 = 8 bytes and brings 4. In "00FF0001" the zeros must show as $00, two digits for
// each byte. The INF $05 count is taken as it comes, without the multiple-of-4 rule of INF $03,
// and a difference is just a WARNING.
const ItemCase kCvnCases[] = {
    {"one CVN", CAN11, {"\"cvns\": [\"1A2B3C4D\"]"}, 2022, PASS, PASS,
     {"INFORMATION: ECU 7E8  INF $06  CVN   = $1A $2B $3C $4D"}, {"$1A $2B $3C $4D"}},
    {"two CVNs from 2009", CAN11, {"\"cvns\": [\"1A2B3C4D\", \"00FF0001\"]"}, 2009, PASS, PASS,
     {"INFORMATION: ECU 7E8  INF $06  CVN01 = $1A $2B $3C $4D", "INFORMATION: ECU 7E8  INF $06  CVN02 = $00 $FF $00 $01",
      "WARNING: ECU 7E8  INF $06 (CVN) NODI = 2 (should be 1 for MY 2009 and later, unless EO approved)"},
     {"$1A $2B $3C $4D", "$00 $FF $00 $01"}},
    {"NODI and data size differ", CAN11,
     {"\"cvns\": [\"1A2B3C4D\"], " + OverridesJson({Answer("09 06", "49 06 02 1A 2B 3C 4D")})}, 2022, PASS, FAIL,
     {"FAILURE: ECU 7E8  INF $06 (CVN) NODI = 2 mis-matched with Data Size"}, {}},
    // Only the ECUs that announce CVNs are read.
    {"an ECU without CVN", CAN11, {"\"cvns\": [\"1A2B3C4D\"]", kCalid}, 2022, PASS, PASS,
     {"INFORMATION: ECU 7E8  INF $06  CVN   = $1A $2B $3C $4D"}, {"$1A $2B $3C $4D"}},
    {"no ECU answers, US", CAN11, {kCalid}, 2022, FAIL, FAIL,
     {"WARNING: No response to OBD request", "FAILURE: INF $6 (CVN) request"}, {}},
    {"K-line: one CVN", KLINE, {"\"cvns\": [\"0A0B0C0D\"]"}, 2003, PASS, PASS,
     {"INFORMATION: ECU 10  CVN: $0A $0B $0C $0D"}, {"$0A $0B $0C $0D"}},
    {"K-line: two CVNs from 2009", KLINE, {"\"cvns\": [\"0A0B0C0D\", \"01020304\"]"}, 2009, PASS, PASS,
     {"INFORMATION: ECU 10  CVN: $0A $0B $0C $0D", "INFORMATION: ECU 10  CVN: $01 $02 $03 $04",
      "WARNING: ECU 10  INF $6 (CVN) NODI = 2 (should be 1 for MY 2009 and later, unless EO approved)"},
     {"$0A $0B $0C $0D", "$01 $02 $03 $04"}},
    {"K-line: the count INF says otherwise", KLINE,
     {"\"cvns\": [\"0A0B0C0D\"], " + OverridesJson({Answer("09 05", "49 05 02")})}, 2003, PASS, PASS,
     {"INFORMATION: ECU 10  CVN: $0A $0B $0C $0D",
      "WARNING: ECU 10  INF $06 NODI = 1 (should match INF $5 CVN Count 2)"},
     {"$0A $0B $0C $0D"}},
};

// Runs like the CALID test, with one difference in what is read: ReadCvns skips ECUs that do not
// announce INF $06, so the ECU without CVNs causes no line, whereas an ECU without a CALID is a
// FAILURE.
TEST_F(IdentificationTest, ReadCvns) {
    for (const ItemCase &c : kCvnCases) {
        SCOPED_TRACE(c.name);
        ConnectWithSupport(CaseVehicle(c), CaseOperator(c));
        EXPECT_EQ(ReadCvns(), c.read);
        EXPECT_EQ(FindingLines(), c.lines);
        EXPECT_EQ(SavedCvns(0), c.saved);
        // As with the CALIDs, the stored answer is checked again only if the read got as far as
        // INF $06.
        if (c.read == PASS) {
            EXPECT_EQ(VerifyCvn(0, 0) == PASS, c.verify == PASS);
        }
    }
}

// The counterpart of the US case in the table above: the same vehicle, but ReadCvns returns PASS
// without a line of its own when the request fails. The remaining WARNING comes from the request.
TEST_F(IdentificationTest, OutsideTheUsRulesNoCvnAnswerIsNoFinding) {
    ConnectWithSupport(VehicleJson(CAN11, {Ecu(CAN11, "7E8", kCalid)}), DescribedVehicle(1, EOBD_WITH_IUMPR, 2022));
    EXPECT_EQ(ReadCvns(), PASS);
    EXPECT_EQ(FindingLines(), (Lines{"WARNING: No response to OBD request"}));
}

// Reads everything twice, first by the vehicle report's functions and then by those of Test 10.3.
// ReplaceList frees the old list and allocates a new one, so each ECU must end with one entry, not
// two.
TEST_F(IdentificationTest, ARereadReplacesTheSavedLists) {
    ConnectWithSupport("compliant-car.json", DescribedVehicle(2, US_OBDII, 2022));
    ASSERT_EQ(ReadCalids(), PASS);
    ASSERT_EQ(ReadCvns(), PASS);
    EXPECT_EQ(SavedCalids(1), (Lines{"KAVELTCM22000001"}));
    EXPECT_EQ(RequestCalids(), PASS);
    EXPECT_EQ(RequestCvns(), PASS);
    // No mark is set between the two rounds, so the log holds both: four lines from the first and
    // the same four from the second.
    EXPECT_EQ(FindingLines(), (Lines{"INFORMATION: ECU 7E8  INF $04  CALID   = KAVELECM22000001",
                                 "INFORMATION: ECU 7E9  INF $04  CALID   = KAVELTCM22000001",
                                 "INFORMATION: ECU 7E8  INF $06  CVN   = $1A $2B $3C $4D",
                                 "INFORMATION: ECU 7E9  INF $06  CVN   = $5E $6F $70 $81",
                                 "INFORMATION: ECU 7E8  INF $04  CALID   = KAVELECM22000001",
                                 "INFORMATION: ECU 7E9  INF $04  CALID   = KAVELTCM22000001",
                                 "INFORMATION: ECU 7E8  INF $06  CVN   = $1A $2B $3C $4D",
                                 "INFORMATION: ECU 7E9  INF $06  CVN   = $5E $6F $70 $81"}));
    EXPECT_EQ(SavedCalids(0), (Lines{"KAVELECM22000001"}));
    EXPECT_EQ(SavedCvns(1), (Lines{"$5E $6F $70 $81"}));
}

// Test 10.3 reads without counts: on the K-line each comparison with the
// (unknown) count warns; an ECU without CVNs is not asked for them.
TEST_F(IdentificationTest, RequestCalidsAndCvnsWithoutCounts) {
    // The second ECU has no CVNs. RequestCvns must pass it over without a finding, so ECU 18 has
    // CALID lines and no CVN line.
    ConnectWithSupport(VehicleJson(KLINE, {Ecu(KLINE, "10", "\"calids\": [\"KAVEL9141ECM0003\"], \"cvns\": [\"0A0B0C0D\"]"),
                                Ecu(KLINE, "18", "\"calids\": [\"KAVEL9141TCM0003\"]")}),
            DescribedVehicle(2, EOBD_NO_IUMPR, 2003));
    // PASS in spite of the warnings: the comparison with the count 0 does not touch the result on
    // the K-line.
    EXPECT_EQ(RequestCalids(), PASS);
    EXPECT_EQ(RequestCvns(), PASS);
    EXPECT_EQ(FindingLines(), (Lines{"INFORMATION: ECU 10  CALID: KAVEL9141ECM0003",
                                 "WARNING: ECU 10  INF $4 (CALID) NODI = 4 (should match INF $3 CALID Count 0)",
                                 "INFORMATION: ECU 18  CALID: KAVEL9141TCM0003",
                                 "WARNING: ECU 18  INF $4 (CALID) NODI = 4 (should match INF $3 CALID Count 0)",
                                 "INFORMATION: ECU 10  CVN: $0A $0B $0C $0D",
                                 "WARNING: ECU 10  INF $06 NODI = 1 (should match INF $5 CVN Count 0)"}));
}

// RequestCalids carries the result of each ECU into its own, unlike ReadCalids, which returns PASS
// for such a vehicle.
TEST_F(IdentificationTest, RequestCalidsFailsForAnEcuWithoutCalid) {
    ConnectWithSupport(VehicleJson(CAN11, {Ecu(CAN11, "7E8", kCalid), Ecu(CAN11, "7E9", "\"cvns\": [\"1A2B3C4D\"]")}),
            DescribedVehicle(2, US_OBDII, 2022));
    // The request itself succeeds because 7E8 answers. The failure comes from 7E9, whose empty
    // answer VerifyCalid reports; support is not consulted, so the ECU is not skipped.
    EXPECT_EQ(RequestCalids(), FAIL);
    EXPECT_EQ(FindingLines(), (Lines{"INFORMATION: ECU 7E8  INF $04  CALID   = KAVELECM22000001",
                                 "FAILURE: ECU 7E9  No INF $04 data"}));
}

}  // namespace
