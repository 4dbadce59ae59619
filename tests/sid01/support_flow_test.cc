// The support-bitmap verifiers against the simulated vehicle.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "log/log.h"
#include "obd/decode.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "platform/console.h"
#include "tests/sid01/sid01_fixture.h"
#include "verify/sid01/support.h"

namespace {

// Drives the support verifiers against a simulated vehicle and checks three things for nearly
// every scenario: the returned result, the logged lines and the requests sent. Most tests are
// tables whose rows build a vehicle as JSON text from CanCar, Sid01Ecu and Overrides, connect to
// it and call one verifier. VerifyIdSupport has to come before the group and reverse-order checks,
// because they compare their answers with the lists it leaves in gstResponse. MarkLog then
// separates that preparation from the lines under test, and ThenAnswer can change the vehicle
// between the two. Engine state is global, so each further vehicle within a test starts with
// Reset.
std::string CanCar(const std::vector<std::string> &ecus);

// Adds a connection helper for the tests that start from PID support already asked singly. Tests
// of VerifyIdSupport itself call Reset and Connect directly, since the helper would already have
// made the call they examine.
class SupportFlowTest : public Sid01SimTest {
  protected:
    // Starts over with a CAN car of `ecus`, connected, its PID support asked
    // in ascending order; marks the log.
    void ConnectCan(const std::vector<std::string> &ecus) {
        // Rows share one process and the engine keeps its results in globals. A sensor layout
        // determined for one row, for instance, would make the next DetermineO2SensorLayout return
        // PASS without a request.
        Reset();
        // The operator's ECU count is taken from the list, so the number stated and the number of
        // simulated ECUs cannot drift apart when a row gains an ECU.
        Connect(CanCar(ecus), Sid01Answers(static_cast<int>(ecus.size())));
        // A fatal assertion inside Connect returns only from Connect, so the failure has to be
        // looked for here. Callers of ConnectCan repeat the check for the same reason.
        if (HasFatalFailure()) return;
        // Leaves the single-request lists in gstResponse as the reference for later comparisons. A
        // failure here is fatal because every expectation after it rests on those lists.
        ASSERT_EQ(VerifyIdSupport(ID_PID, 0), PASS);
        MarkLog();
    }
};

// Wraps complete ECU objects in a vehicle on 11-bit CAN at 500K. Vehicles on another protocol are
// written out by hand in the tests, because the protocol text is fixed here.
std::string CanCar(const std::vector<std::string> &ecus) {
    std::string vehicle = "{\"protocol\": \"500K ISO15765 11 Bit\", \"ecus\": [";
    // The separator goes before each element except the first, which keeps the JSON valid for one
    // ECU as well as several. The parentheses are needed because + binds tighter than the
    // conditional operator.
    for (size_t i = 0; i < ecus.size(); i++) vehicle += (i ? ", " : "") + ecus[i];
    return vehicle + "]}";
}
// Yields only the "overrides" member, without braces around it, so it fits the last parameter of
// Sid01Ecu and can follow other members after a comma, as in the "monitor_tests" row. Rows that
// need a negative response code write the member by hand, since Answers takes answer bytes only.
std::string Overrides(const std::vector<std::string> &overrides) {
    std::string text = "\"overrides\": [";
    for (size_t i = 0; i < overrides.size(); i++) text += (i ? ", " : "") + overrides[i];
    return text + "]";
}

// VerifyIdSupport. Columns: what the row shows; the vehicle; the operator's
// ECU count; the vehicle's answers from the call on ("": the same); the
// identifier kind; the link check; the test number S.N; the result; the lines
// logged (without the trace); the requests sent.
struct IdSupportCase {
    const char *name;
    std::string vehicle;
    // Has to match the vehicle: 2 for compliant-car.json, 1 for the single-ECU rows. The link
    // check measures the number of answers against the expected count, as in "1 responses, 2
    // expected".
    int ecus;
    std::string then;
    // Selects the service asked, as the expected requests show: ID_PID gives 01, ID_MID 06, ID_TID
    // 08 and ID_INF 09.
    int type;
    int linkCheck;
    // Part of the input, not just a label: the same vehicle with the same negative answer to 09 20
    // fails under 0.0, where the probe is sent, and passes under 5.17, where it is not.
    int section, subsection;
    int result;
    // Compared as a whole and in order, so an empty list demands that nothing but the message
    // trace was logged.
    Lines findings;
    Lines requests;
};

// Support IDs lie $20 apart, and the last bit of each four-byte bitmap announces the next one. In
// "41 00 80 00 00 01" the first bit, $80, stands for PID $01 and the final $01 for PID $20, so 01
// 20 is asked as announced and 01 40 becomes the probe. Silence to the probe is the good outcome
// and an answer to it fails. After $E0 no further support ID exists, so that chain ends without a
// probe.
TEST_F(SupportFlowTest, VerifyIdSupportFollowsTheChainAndProbesTheNextId) {
    // TestVehicle is needed because this file belongs to tests/vehicles, while a bare name such as
    // compliant-car.json is looked up in sim/vehicles.
    const std::string suv = TestVehicle("suv-2008-recorded.json");
    // Result and log are expected independently of each other. A row can log a FAILURE line and
    // still return PASS, as when $20 answers with an empty bitmap, whereas the same empty bitmap
    // at $E0 returns FAIL.
    const std::vector<IdSupportCase> cases = {
        {"the recorded SUV: $00, $20 and $40, then the probe of $60", suv, 1, "", ID_PID, 0, 0, 0, PASS, {},
         {"01 00", "01 20", "01 40", "01 60"}},
        {"only the $00 entry, announcing nothing: not an empty range", CanCar({Sid01Ecu("7E8", "")}), 1, "", ID_PID,
         0, 0, 0, PASS, {}, {"01 00", "01 20"}},
        {"$20 announced, but its answer announces nothing",
         CanCar({Sid01Ecu("7E8", "\"0D\": 0",
                          Overrides({Answers("01 00", "41 00 80 00 00 01"), Answers("01 20", "41 20 00 00 00 00")}))}),
         1, "", ID_PID, 0, 0, 0, PASS,
         {"FAILURE: ECU 7E8  SID $01  PID-Supported PIDs indicate no PIDs supported"}, {"01 00", "01 20", "01 40"}},
        {"an answer to the first unannounced support ID",
         CanCar({Sid01Ecu("7E8", "\"0D\": 0", Overrides({Answers("01 20", "41 20 00 00 00 00")}))}), 1, "",
         ID_PID, 0, 0, 0, FAIL,
         {"WARNING: ECU 7E8  Unsupported SID $01 PID $20 detected",
          "FAILURE: ECU 7E8  Unexpected response to unsupported SID $01 PID $20!"},
         {"01 00", "01 20"}},
        {"a negative answer to the probe stores nothing, and still fails",
         CanCar({Sid01Ecu("7E8", "\"0D\": 0",
                          "\"vin\": \"1KAVLSM25AC000042\", \"overrides\": [{\"request\": \"09 20\", \"nrc\": \"12\"}]")}),
         1, "", ID_INF, 0, 0, 0, FAIL,
         {"INFORMATION: ECU 7E8  Received negative response code",
          "INFORMATION: ECU 7E8  SID $09 supported. Unsupported PID request."},
         {"09 00", "09 20"}},
        {"Test 5.17 sends no probe for INFs",
         CanCar({Sid01Ecu("7E8", "\"0D\": 0",
                          "\"vin\": \"1KAVLSM25AC000042\", \"overrides\": [{\"request\": \"09 20\", \"nrc\": \"12\"}]")}),
         1, "", ID_INF, 0, 5, 17, PASS, {}, {"09 00"}},
        {"the request engine rejects a negative answer to service $01 itself",
         CanCar({Sid01Ecu("7E8", "\"0D\": 0", "\"overrides\": [{\"request\": \"01 20\", \"nrc\": \"31\"}]")}), 1,
         "", ID_PID, 0, 0, 0, PASS,
         {"INFORMATION: ECU 7E8  Received negative response code",
          "INFORMATION: ECU 7E8  Unknown negative response to SID $01.", "FAILURE: ECU 7E8  SID $01 NAK response error!"},
         {"01 00", "01 20"}},
        {"no test IDs at all: silence to service $08 is allowed", CanCar({Sid01Ecu("7E8", "\"0D\": 0")}), 1, "",
         ID_TID, 0, 0, 0, PASS, {}, {"08 00", "08 20"}},
        {"K-line service $08 requests carry five zero bytes",
         "{\"protocol\": \"ISO9141\", \"ecus\": [" +
             Sid01Ecu("10", "\"0D\": 0", "\"key_bytes\": \"08 08\", \"test_ids\": {\"05\": \"00 00 00 00 00\"}") +
             "]}",
         1, "", ID_TID, 0, 0, 0, PASS, {}, {"08 00 00 00 00 00 00", "08 20 00 00 00 00 00"}},
        {"a failed request is logged, and the chain goes on with what was stored",
         CanCar({Sid01Ecu("7E8", "\"0D\": 0",
                          "\"monitor_tests\": [{\"mid\": \"01\", \"tid\": \"81\", \"uasid\": \"0A\", \"value\": 450, "
                          "\"min\": 300, \"max\": 600}], " +
                              Overrides({Answers("06 00", "")}))}),
         1, "", ID_MID, 0, 0, 0, FAIL,
         {"WARNING: No response to OBD request", "FAILURE: Error in response to SID $06 MID-Supported MID $00 request"},
         {"06 00", "06 20"}},
        {"the chain to $E0: $E0 is asked, and nothing follows it to probe",
         CanCar({Sid01Ecu("7E8", "\"0D\": 0, \"E5\": \"00\"")}), 1, "", ID_PID, 0, 0, 0, PASS, {},
         {"01 00", "01 20", "01 40", "01 60", "01 80", "01 A0", "01 C0", "01 E0"}},
        {"the chain to $E0, whose answer announces nothing",
         CanCar({Sid01Ecu("7E8", "\"0D\": 0, \"E5\": \"00\"", Overrides({Answers("01 E0", "41 E0 00 00 00 00")}))}),
         1, "", ID_PID, 0, 0, 0, FAIL,
         {"FAILURE: ECU 7E8  SID $01  PID-Supported PIDs indicate no PIDs supported",
          "FAILURE: SID 01 PID $00E0 support failure.  No ID support indicated!"},
         {"01 00", "01 20", "01 40", "01 60", "01 80", "01 A0", "01 C0", "01 E0"}},
        {"the link check", "compliant-car.json", 2, "", ID_PID, 1, 0, 0, PASS,
         {"INFORMATION: Verify Link Active", "INFORMATION: ECU 7E8  Link Active on OBD 500K ISO15765 11 Bit protocol",
          "INFORMATION: ECU 7E9  Link Active on OBD 500K ISO15765 11 Bit protocol", "INFORMATION: Link Active"},
         {"01 00", "01 20", "01 40", "01 60", "01 80", "01 A0", "01 C0", "01 00"}},
        {"the link check fails when an ECU has gone quiet", "compliant-car.json", 2,
         CanCar({Sid01Ecu("7E8", "\"0D\": 0")}), ID_PID, 1, 0, 0, FAIL,
         {"INFORMATION: Verify Link Active", "INFORMATION: ECU 7E8  Link Active on OBD 500K ISO15765 11 Bit protocol",
          "INFORMATION: ECU 7E9  No Response!",
          "FAILURE: Incorrect number of responses to SID $01 PID $00 request (1 responses, 2 expected)!"},
         {"01 00", "01 20", "01 00"}},
    };
    for (const IdSupportCase &c : cases) {
        // Adds the row's name to each failure message, since all rows share the same assertion
        // lines.
        SCOPED_TRACE(c.name);
        Reset();
        // The K-line row gets model year 2005, because US rules require CAN from 2008 on. The
        // search runs over the row's own text and not over a file's contents, so a row that names
        // a K-line file would still be given 2010.
        Connect(c.vehicle, Sid01Answers(c.ecus, c.vehicle.find("ISO9141") != std::string::npos ? 2005 : 2010));
        if (HasFatalFailure()) return;
        // Switching after Connect lets the protocol determination see the full vehicle and the
        // verifier a changed one. In the last row two ECUs connect, then only 7E8 answers, and the
        // link check misses 7E9.
        if (!c.then.empty()) ThenAnswer(c.then);
        // Set after Reset, which also resets the test number, and after Connect, so that the
        // determination does not run under the row's number.
        gTestSection = c.section;
        gTestSubsection = c.subsection;
        EXPECT_EQ(VerifyIdSupport(c.type, c.linkCheck), c.result);
        EXPECT_EQ(Findings(), c.findings);
        EXPECT_EQ(Requests(), c.requests);
    }
}

// Group requests give the same bitmaps as single ones; a mismatch puts the
// single-request lists back.
TEST_F(SupportFlowTest, GroupSupportRequestsMatchTheSingleOnes) {
    const std::string ecu0D = Sid01Ecu("7E8", "\"0D\": 0");
    // Columns: what the row shows; the vehicle; the lines logged; the requests
    // sent; the result.
    struct Case {
        const char *name;
        std::string vehicle;
        int result;
        // PIDs map to bitmap bits from the top: $0D is bit $08 of byte 1 and $0C is bit $10. The
        // group answer 00 18 00 00 therefore differs from the single answer 00 08 00 00 by PID $0C
        // alone, which is the PID the last line names.
        Lines findings;
        // One group request carries up to six support IDs. $00 to $A0 fill the first, and $C0 and
        // $E0 follow in a second one only where the chain reaches past $A0, as PID $C5 makes it
        // do.
        Lines requests;
    } const cases[] = {
        // Six support answers in one: several frames.
        {"the compliant car", "compliant-car.json", PASS,
         {"INFORMATION: Receiving segmented responses, please wait..."}, {"01 00 20 40 60 80 A0"}},
        {"a chain past $A0 asks $C0 and $E0 together", CanCar({Sid01Ecu("7E8", "\"0D\": 0, \"C5\": \"00\"")}), PASS,
         {"INFORMATION: Receiving segmented responses, please wait..."}, {"01 00 20 40 60 80 A0", "01 C0 E0"}},
        {"a bit that only the group answer sets",
         CanCar({Sid01Ecu("7E8", "\"0D\": 0", Overrides({Answers("01 00 20 40 60 80 A0", "41 00 00 18 00 00")}))}),
         FAIL,
         {"FAILURE: ECU 7E8  SID $01 PID $00 group/single support response data mismatch",
          "                          Group  response = 00  18  00  00",
          "                          Single response = 00  08  00  00",
          "FAILURE: ECU 7E8  SID $01 PID $00 Byte 1:  PID $0C support response mismatch"},
         {"01 00 20 40 60 80 A0"}},
        // Asking $00 cleared the lists: nothing to compare with but silence.
        {"no answer to the group request",
         CanCar({Sid01Ecu("7E8", "\"0D\": 0", Overrides({Answers("01 00 20 40 60 80 A0", "")}))}), FAIL,
         {"WARNING: No response to OBD request", "FAILURE: SID $01 PID group $00-$A0 support request failed",
          "FAILURE: ECU 7E8  SID $01 PID Supported PID group/single size mismatch",
          "                          Group  response size = 0", "                          Single response size = 1",
          "FAILURE: ECU 7E8  SID $01 PID $00 group/single support response data mismatch",
          "                          Group  response = 00  00  00  00",
          "                          Single response = 00  08  00  00",
          "FAILURE: ECU 7E8  SID $01 PID $00 Byte 1:  PID $0D support response mismatch"},
         {"01 00 20 40 60 80 A0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        Connect(c.vehicle, Sid01Answers(c.vehicle == "compliant-car.json" ? 2 : 1, 2010));
        if (HasFatalFailure()) return;
        // Fatal on failure, because the copy taken next would otherwise hold a useless reference.
        ASSERT_EQ(VerifyIdSupport(ID_PID, 0), PASS);
        // A copy and not a reference: the group request overwrites the list in gstResponse, and a
        // reference would end up being compared with itself.
        const SupportList single = gstResponse[0].PidSupport;
        MarkLog();
        EXPECT_EQ(VerifyGroupIdSupport(ID_PID), c.result);
        EXPECT_EQ(Findings(), c.findings);
        EXPECT_EQ(Requests(), c.requests);
        // Matching or put back, the lists are the single requests' again.
        EXPECT_EQ(memcmp(&gstResponse[0].PidSupport, &single, sizeof single), 0);
    }
}

TEST_F(SupportFlowTest, TestIdSupportIsCheckedSingleGroupAndLink) {
    // No test IDs on a CAN car: silence everywhere is allowed.
    Connect("compliant-car.json", Sid01Answers(2, 2022));
    // The call makes a single pass, a link check, a group pass and a second link check. The
    // vehicle stays silent to service $08 throughout, so only the link checks leave lines in the
    // log.
    EXPECT_EQ(VerifyTidSupport(), PASS);
    const Lines linkActive = {"INFORMATION: Verify Link Active",
                              "INFORMATION: ECU 7E8  Link Active on OBD 500K ISO15765 11 Bit protocol",
                              "INFORMATION: ECU 7E9  Link Active on OBD 500K ISO15765 11 Bit protocol",
                              "INFORMATION: Link Active"};
    // Both link checks log the same four lines, so the expected log is that block twice, with
    // nothing from the group pass in between.
    Lines twice = linkActive;
    twice.insert(twice.end(), linkActive.begin(), linkActive.end());
    EXPECT_EQ(Findings(), twice);
    // 08 20 is the probe after the unanswered 08 00. Each 01 00 is a link check, one after the
    // single pass and one after the group pass.
    EXPECT_EQ(Requests(), (Lines{"08 00", "08 20", "01 00", "08 00 20 40 60 80 A0", "01 00"}));

    // K-line: no group request.
    Reset();
    Connect("{\"protocol\": \"ISO9141\", \"ecus\": [" +
                Sid01Ecu("10", "\"0D\": 0",
                         "\"key_bytes\": \"08 08\", \"test_ids\": {\"05\": \"00 00 00 00 00\"}") +
                "]}",
            Sid01Answers(1, 2005));
    EXPECT_EQ(VerifyTidSupport(), PASS);
    // Both link checks still run, which is why 01 00 appears twice in a row with no group request
    // between them.
    EXPECT_EQ(Requests(), (Lines{"08 00 00 00 00 00 00", "08 20 00 00 00 00 00", "01 00", "01 00"}));

    // A failed single pass ends it before the group requests.
    Reset();
    // The probe 08 20 is answered although nothing announced it. $48 is the positive answer to
    // service $08, the service number plus $40.
    Connect(CanCar({Sid01Ecu("7E8", "\"0D\": 0", Overrides({Answers("08 20", "48 20 00 00 00 00")}))}),
            Sid01Answers(1));
    EXPECT_EQ(VerifyTidSupport(), FAIL);
    // The failed single pass does not skip its link check: 01 00 is still sent, and only the group
    // request and the second link check are absent.
    EXPECT_EQ(Requests(), (Lines{"08 00", "08 20", "01 00"}));
    EXPECT_EQ(Findings()[1], "FAILURE: ECU 7E8  Unexpected response to unsupported SID $08 TID $20!");
}

// The PIDs of a reverse pass: the support PIDs from $E0 down, the layout's
// PID (`o2Pid`, 0 for none), then every other PID from $FF down.
Lines ReversePass(int o2Pid) {
    // Builds 8 support requests, the optional layout PID and 248 others, which makes 257 entries
    // when a layout PID is given. That PID appears twice, since the countdown from $FF reaches it
    // again.
    Lines out;
    char text[16];
    // The counter has to be signed: after $00 it becomes -$20 and ends the loop, whereas an
    // unsigned counter would wrap round and never stop.
    for (int s = 0xE0; s >= 0; s -= 0x20) {
        snprintf(text, sizeof text, "01 %02X", s);
        out.push_back(text);
    }
    if (o2Pid) {
        snprintf(text, sizeof text, "01 %02X", o2Pid);
        out.push_back(text);
    }
    for (int p = 0xFF; p >= 1; p--) {
        // Multiples of $20 are the support PIDs already listed by the first loop. PID $00 is kept
        // out by the loop's lower bound.
        if (p % 0x20 == 0) continue;
        snprintf(text, sizeof text, "01 %02X", p);
        out.push_back(text);
    }
    return out;
}
// The first list is taken by value, so the caller's list stays as it was and calls can be nested
// to string several parts together.
Lines Concat(Lines a, const Lines &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(SupportFlowTest, ReverseOrderOnTheCompliantCar) {
    Connect("compliant-car.json", Sid01Answers(2, 2022));
    ASSERT_EQ(VerifyIdSupport(ID_PID, 0), PASS);
    MarkLog();
    // Empties the captured screen so that the searches below see only what the reverse pass
    // writes.
    console_.ClearScreen();
    EXPECT_EQ(VerifyPidSupportReverseOrder(), PASS);
    EXPECT_EQ(Findings(), (Lines{"INFORMATION: ECU 7E8  PID $13  O2SLOC = $03",
                                 // the group answers come in several frames
                                 "INFORMATION: Receiving segmented responses, please wait...",
                                 "INFORMATION: Receiving segmented responses, please wait...",
                                 "INFORMATION: Receiving segmented responses, please wait...",
                                 "INFORMATION: Verify Link Active",
                                 "INFORMATION: ECU 7E8  Link Active on OBD 500K ISO15765 11 Bit protocol",
                                 "INFORMATION: ECU 7E9  Link Active on OBD 500K ISO15765 11 Bit protocol",
                                 "INFORMATION: Link Active"}));
    // The ECM's highest PIDs and the TCM's in turns, six in all.
    const Lines groupCheck = {"01 A6", "01 1C", "01 9E", "01 0D", "01 9D", "01 01", "01 A6 1C 9E 0D 9D 01"};
    // The full order is the reverse single pass, the support IDs again in descending groups, the
    // PID data check and the link check. The eight support IDs exceed the six of one request, so
    // $E0 and $C0 go first and the other six follow. The data check asks its six PIDs singly
    // before asking them together, to have something to compare with.
    EXPECT_EQ(Requests(), Concat(Concat(ReversePass(0x13), {"01 E0 C0", "01 A0 80 60 40 20 00"}),
                                 Concat(groupCheck, {"01 00"})));
    EXPECT_EQ(gO2SensorLayout, O2_LAYOUT_ONE_BYTE);
    // The reverse pass deliberately asks for PIDs that no ECU announced. Both modes have to be off
    // again afterwards so that later requests are decoded in the normal way.
    EXPECT_EQ(gUnsupportedIdWarningOff, 0);
    EXPECT_EQ(gReverseOrderState[0], REVERSE_OFF);
    // The PID being asked overwrites itself on the console; the log has none of it.
    const std::string &screen = console_.Screen();
    EXPECT_NE(screen.find("INFORMATION: Please wait (press any key to abort)...\n"), std::string::npos);
    // The carriage return without a newline puts the cursor back to the start of the line, so each
    // PID overwrites the one before it.
    EXPECT_NE(screen.find("INFORMATION: Checking PID $FF\rINFORMATION: Checking PID $FE\r"), std::string::npos);
    EXPECT_EQ(LogText().find("Checking PID"), std::string::npos);
}

// Faults of the reverse pass, on one ECU (7E8) that supports PIDs $05, $0C and $0D.
TEST_F(SupportFlowTest, ReverseOrderFaults) {
    // These three PIDs give the bitmap 08 18 00 00: $05 is bit $08 of byte 0, while $0C ($10) and
    // $0D ($08) add up to $18 in byte 1. Announcing $0F as well adds bit $02, which gives the 1A
    // expected in the row with differing support.
    const std::string pids = "\"05\": 90, \"0C\": 0, \"0D\": 0";
    const Lines linkActive = {"INFORMATION: Verify Link Active",
                              "INFORMATION: ECU 7E8  Link Active on OBD 500K ISO15765 11 Bit protocol",
                              "INFORMATION: Link Active"};
    // Columns: what the row shows; the ECU's answers from the reverse pass on;
    // the result; the lines logged.
    struct Case {
        const char *name;
        std::string then;
        int result;
        // The sizes in the size mismatch count each PID byte with its data: $0D takes 2 bytes, $0C
        // takes 3 and $05 takes 2, 7 in all. Without a single answer for $0D only 5 are expected.
        Lines findings;
    } const cases[] = {
        {"an announced PID without an answer",
         CanCar({Sid01Ecu("7E8", pids, Overrides({Answers("01 0D", "")}))}), FAIL,
         Concat({"FAILURE: ECU 7E8  SID $01 PID $0D in reverse order failed", "WARNING: No response to OBD request",
                 "FAILURE: SID $01 single PID $0D request failed",
                 // the group request has $0D's answer, the single one had not
                 "INFORMATION: Receiving segmented responses, please wait...",
                 "FAILURE: ECU 7E8  SID $01 group/single PID size mismatch (Response = 7 bytes  Expected = 5 bytes)"},
                linkActive)},
        {"an answer to a PID not announced",
         CanCar({Sid01Ecu("7E8", pids, Overrides({Answers("01 0E", "41 0E 80")}))}), FAIL,
         // the decoder warns again once the reverse-order mode is left
         Concat({"WARNING: ECU 7E8  Unsupported SID $01 PID $0E detected",
                 "FAILURE: ECU 7E8  Unsupported SID $01 PID $0E response",
                 "INFORMATION: Receiving segmented responses, please wait..."},
                linkActive)},
        // PID $0F now announced: both reverse passes differ from the normal one.
        {"support that differs in reverse order", CanCar({Sid01Ecu("7E8", pids + ", \"0F\": 25")}), FAIL,
         Concat({"FAILURE: ECU 7E8  SID $01 PID $00 reverse/normal support response data mismatch",
                 "                         Reverse response = 08  1A  00  00",
                 "                         Normal  response = 08  18  00  00",
                 "FAILURE: ECU 7E8  SID $01 PID $00 Byte 1:  PID $0F support response mismatch",
                 "FAILURE: ECU 7E8  SID $01 PID $00 reverse/normal support response data mismatch",
                 "                         Reverse response = 08  1A  00  00",
                 "                         Normal  response = 08  18  00  00",
                 "FAILURE: ECU 7E8  SID $01 PID $00 Byte 1:  PID $0F support response mismatch",
                 "INFORMATION: Receiving segmented responses, please wait..."},
                linkActive)},
        // Without PID $00 the pass ends there; every PID answered then is unannounced.
        {"no answer to PID $00", CanCar({Sid01Ecu("7E8", pids, Overrides({Answers("01 00", "")}))}), FAIL,
         {"FAILURE: No response to SID $01 PID $00 request",
          "FAILURE: ECU 7E8  SID $01 PID Supported PID reverse/normal size mismatch",
          "                          Reverse response size = 0", "                          Normal  response size = 1",
          "FAILURE: ECU 7E8  SID $01 PID $00 reverse/normal support response data mismatch",
          "                         Reverse response = 00  00  00  00",
          "                         Normal  response = 08  18  00  00",
          "FAILURE: ECU 7E8  SID $01 PID $00 Byte 0:  PID $05 support response mismatch",
          "FAILURE: ECU 7E8  SID $01 PID $00 Byte 1:  PID $0C support response mismatch",
          "FAILURE: ECU 7E8  SID $01 PID $00 Byte 1:  PID $0D support response mismatch",
          "WARNING: ECU 7E8  Unsupported SID $01 PID $0D detected",
          "FAILURE: ECU 7E8  Unsupported SID $01 PID $0D response",
          "WARNING: ECU 7E8  Unsupported SID $01 PID $0C detected",
          "FAILURE: ECU 7E8  Unsupported SID $01 PID $0C response",
          "WARNING: ECU 7E8  Unsupported SID $01 PID $05 detected",
          "FAILURE: ECU 7E8  Unsupported SID $01 PID $05 response",
          // the reverse group requests answer as the normal ones did
          "INFORMATION: Receiving segmented responses, please wait...", "INFORMATION: Verify Link Active",
          "WARNING: No response to OBD request",
          "FAILURE: Incorrect number of responses to SID $01 PID $00 request (0 responses, 1 expected)!"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every row first records the normal-order lists from a vehicle without faults. Were the
        // fault present from the start, the normal pass would record it too, and the differing
        // support would go unnoticed.
        ConnectCan({Sid01Ecu("7E8", pids)});
        if (HasFatalFailure()) return;
        ThenAnswer(c.then);
        EXPECT_EQ(VerifyPidSupportReverseOrder(), c.result);
        EXPECT_EQ(Findings(), c.findings);
        // The normal-order lists are back after the reverse group check.
        EXPECT_EQ(gstResponse[0].PidSupport.Entries[0].Bitmap[1], 0x18);
        // Checked in every row, including the one where PID $00 stays silent, so the flag has to
        // be restored on the failing paths too.
        EXPECT_EQ(gUnsupportedIdWarningOff, 0);
    }
}

TEST_F(SupportFlowTest, ReverseOrderOffCanHasNoGroupRequests) {
    Connect("iso9141-car.json", Sid01Answers(1, 2003));
    ASSERT_EQ(VerifyIdSupport(ID_PID, 0), PASS);
    MarkLog();
    EXPECT_EQ(VerifyPidSupportReverseOrder(), PASS);
    // Off CAN the pass goes straight from the last single PID to the link check, without the
    // descending support groups and without the PID data check.
    EXPECT_EQ(Requests(), Concat(ReversePass(0x13), {"01 00"}));
    EXPECT_EQ(gO2SensorLayout, O2_LAYOUT_ONE_BYTE);
}

// A console on which the operator presses a key once PID $F0 is being asked.
std::string gKeyScreen;
// Limits the operator to one key press: once it is read, KeyPending reports nothing more.
bool gKeyRead = false;
// Keeps everything the engine writes, because KeyPending finds out from this text how far the pass
// has come.
void KeyWrite(const char *text) { gKeyScreen += text; }
int KeyReadLine(char *, size_t) { return -1; }
// The text is only appended to, so the key stays pending from the moment $F0 is shown until
// KeyRead takes it, however often this is polled.
int KeyPending() { return !gKeyRead && gKeyScreen.find("Checking PID $F0") != std::string::npos; }
int KeyRead() {
    if (!KeyPending()) return -1;
    gKeyRead = true;
    return 'x';
}
// Does nothing, so discarding waiting input cannot lose the key press that the test depends on.
void KeyDiscard() {}
// The initializers are positional and have to keep the member order of PlatformConsole.
const PlatformConsole kKeyConsole = {KeyWrite, KeyReadLine, KeyPending, KeyRead, KeyDiscard};

TEST_F(SupportFlowTest, AKeyAbortsTheReversePass) {
    Connect("compliant-car.json", Sid01Answers(2, 2022));
    ASSERT_EQ(VerifyIdSupport(ID_PID, 0), PASS);
    MarkLog();
    // These globals outlive the test. If it is repeated in one process, old text or a key already
    // read would change when the abort happens.
    gKeyScreen.clear();
    gKeyRead = false;
    // Installed only now, so that connecting and the normal support pass run on the fixture's own
    // console.
    PlatformSetConsole(&kKeyConsole);
    EXPECT_EQ(VerifyPidSupportReverseOrder(), FAIL);
    // Removes the key console before the results are examined. The call before it uses EXPECT and
    // not ASSERT, since a fatal failure would return and leave the console installed for later
    // tests.
    PlatformSetConsole(nullptr);
    EXPECT_EQ(Findings(), (Lines{"INFORMATION: ECU 7E8  PID $13  O2SLOC = $03", "FAILURE: User abort"}));
    // The key appears when $F0 is shown, yet 01 F0 is still sent and is the last request. An abort
    // therefore takes effect after the current PID and skips the group checks and the link check.
    EXPECT_EQ(Requests().back(), "01 F0");
    EXPECT_TRUE(gKeyRead);
}

// DetermineO2SensorLayout. Columns: what the row shows; the ECUs (their PIDs);
// the result; the layout; the lines logged; the requests sent.
struct LayoutCase {
    const char *name;
    std::vector<std::string> ecus;
    int result;
    // Checked apart from the result, because PASS does not imply a known layout: with no PID of
    // variable size the call passes and the layout stays undetermined.
    int layout;
    Lines findings;
    Lines requests;
};

TEST_F(SupportFlowTest, TheO2SensorLayoutFromPid13Or1D) {
    // Announces PID $06, one of $06 to $09 whose length depends on the layout. Without such a PID
    // there is nothing to determine and no request is sent. The trailing comma lets each row
    // append its PID $13 or $1D.
    const std::string o2 = "\"06\": \"80\", ";
    // PID $1D has two bits for each of four banks. $FF uses all four, which gives two bytes, while
    // $33 uses only two banks and gives one. With two ECUs the banks count together: $F0 and $0F
    // cover all four, but $F0 twice covers the same two.
    const std::vector<LayoutCase> cases = {
        {"no O2 sensor PID of variable size", {Sid01Ecu("7E8", "\"0D\": 0")}, PASS, O2_LAYOUT_UNDETERMINED, {}, {}},
        {"two banks of four sensors", {Sid01Ecu("7E8", o2 + "\"13\": \"03\"")}, PASS, O2_LAYOUT_ONE_BYTE,
         {"INFORMATION: ECU 7E8  PID $13  O2SLOC = $03"}, {"01 13"}},
        {"four banks, all used: two bytes", {Sid01Ecu("7E8", o2 + "\"1D\": \"FF\"")}, PASS, O2_LAYOUT_TWO_BYTES,
         {"INFORMATION: ECU 7E8  PID $1D  O2SLOC = $FF"}, {"01 1D"}},
        {"four banks, two used", {Sid01Ecu("7E8", o2 + "\"1D\": \"33\"")}, PASS, O2_LAYOUT_ONE_BYTE,
         {"INFORMATION: ECU 7E8  PID $1D  O2SLOC = $33"}, {"01 1D"}},
        {"two ECUs, two banks each", {Sid01Ecu("7E8", o2 + "\"1D\": \"F0\""), Sid01Ecu("7E9", "\"1D\": \"0F\"")},
         PASS, O2_LAYOUT_TWO_BYTES,
         {"INFORMATION: ECU 7E8  PID $1D  O2SLOC = $F0", "INFORMATION: ECU 7E9  PID $1D  O2SLOC = $0F"}, {"01 1D"}},
        {"two ECUs, the same banks", {Sid01Ecu("7E8", o2 + "\"1D\": \"F0\""), Sid01Ecu("7E9", "\"1D\": \"F0\"")},
         PASS, O2_LAYOUT_ONE_BYTE,
         {"INFORMATION: ECU 7E8  PID $1D  O2SLOC = $F0", "INFORMATION: ECU 7E9  PID $1D  O2SLOC = $F0"}, {"01 1D"}},
        {"two ECUs, one with every bank", {Sid01Ecu("7E8", o2 + "\"1D\": \"FF\""), Sid01Ecu("7E9", "\"1D\": \"00\"")},
         FAIL, O2_LAYOUT_UNDETERMINED,
         {"INFORMATION: ECU 7E8  PID $1D  O2SLOC = $FF", "INFORMATION: ECU 7E9  PID $1D  O2SLOC = $00",
          "FAILURE: Unable to determine number of data bytes in PIDs $06 - $09"},
         {"01 1D"}},
        {"three ECUs with PID $1D",
         {Sid01Ecu("7E8", o2 + "\"1D\": \"03\""), Sid01Ecu("7E9", "\"1D\": \"0C\""), Sid01Ecu("7EA", "\"1D\": \"30\"")},
         FAIL, O2_LAYOUT_UNDETERMINED,
         {"INFORMATION: ECU 7E8  PID $1D  O2SLOC = $03", "INFORMATION: ECU 7E9  PID $1D  O2SLOC = $0C",
          "INFORMATION: ECU 7EA  PID $1D  O2SLOC = $30", "FAILURE:  SID $01 PID $1D supported by 3 ECUs ( 1 to 2 expected)"},
         {"01 1D"}},
        {"three ECUs with PID $13",
         {Sid01Ecu("7E8", o2 + "\"13\": \"01\""), Sid01Ecu("7E9", "\"13\": \"10\""), Sid01Ecu("7EA", "\"13\": \"02\"")},
         FAIL, O2_LAYOUT_UNDETERMINED,
         {"INFORMATION: ECU 7E8  PID $13  O2SLOC = $01", "INFORMATION: ECU 7E9  PID $13  O2SLOC = $10",
          "INFORMATION: ECU 7EA  PID $13  O2SLOC = $02", "FAILURE: SID $01 PID $13 supported by 3 ECUs (1 to 2 expected)"},
         {"01 13"}},
        {"PID $13 and PID $1D", {Sid01Ecu("7E8", o2 + "\"13\": \"03\""), Sid01Ecu("7E9", "\"1D\": \"03\"")}, FAIL,
         O2_LAYOUT_UNDETERMINED,
         {"INFORMATION: ECU 7E8  Supports SID $01 PID $13", "INFORMATION: ECU 7E9  Supports SID $01 PID $1D",
          "FAILURE: Both PID $13 and $1D are supported"},
         {}},
        {"neither PID $13 nor PID $1D", {Sid01Ecu("7E8", "\"07\": \"80\"")}, FAIL, O2_LAYOUT_UNDETERMINED,
         {"FAILURE: Neither SID $01 PID $13 nor $1D are supported"}, {}},
        {"PID $13 announced, not answered", {Sid01Ecu("7E8", o2 + "\"13\": \"03\"", Overrides({Answers("01 13", "")}))},
         FAIL, O2_LAYOUT_UNDETERMINED, {"WARNING: No response to OBD request", "FAILURE: SID $01 PID $13 request"},
         {"01 13"}},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        ConnectCan(c.ecus);
        if (HasFatalFailure()) return;
        EXPECT_EQ(DetermineO2SensorLayout(), c.result);
        EXPECT_EQ(gO2SensorLayout, c.layout);
        EXPECT_EQ(Findings(), c.findings);
        EXPECT_EQ(Requests(), c.requests);
        // Once per program run: determined or given up, it is not asked again.
        MarkLog();
        // The second call returns PASS even in rows where the first one failed, so only the first
        // call reports the problem.
        EXPECT_EQ(DetermineO2SensorLayout(), PASS);
        EXPECT_EQ(gO2SensorLayout, c.layout);
        // Logged keeps the message trace that Findings drops, so an empty list also shows that no
        // request went out.
        EXPECT_EQ(Logged(), Lines{});
    }
}

// VerifyGroupPidData. Columns: what the row shows; the ECUs; the result; the
// lines logged; the requests sent.
TEST_F(SupportFlowTest, SeveralPidsInOneRequestAnswerAsTheSingleOnes) {
    const std::string pids = "\"05\": 90, \"0C\": 0, \"0D\": 0";
    // The PIDs of the single ECU, highest first, which is the order in which the check asks them
    // before combining them into one request.
    const Lines single = {"01 0D", "01 0C", "01 05"};
    struct Case {
        const char *name;
        std::vector<std::string> ecus;
        int result;
        // The expected 7 bytes are 2 for $0D, 3 for $0C and 2 for $05. Leaving out $05 gives 5 and
        // fails on size. Putting 0E 80 in its place keeps 7, so only the comparison of the PIDs
        // themselves finds it.
        Lines findings;
        // With two ECUs the six places are shared in turns: $11, $0F and $0D from 7E8 alternate
        // with $46, $33 and $1C from 7E9. The lower PIDs $05 and $0C of 7E8 no longer fit and are
        // not asked.
        Lines requests;
    } const cases[] = {
        // Each ECU's highest PIDs, taken in turns.
        {"two ECUs",
         {Sid01Ecu("7E8", pids + ", \"0F\": 25, \"11\": 15"), Sid01Ecu("7E9", "\"0D\": 0, \"1C\": \"01\", \"33\": 99, \"46\": 20")},
         PASS,
         {"INFORMATION: Receiving segmented responses, please wait..."},
         {"01 11", "01 46", "01 0F", "01 33", "01 0D", "01 1C", "01 11 46 0F 33 0D 1C"}},
        {"an answer without one of the PIDs",
         {Sid01Ecu("7E8", pids, Overrides({Answers("01 0D 0C 05", "41 0D 00 0C 00 00")}))}, FAIL,
         {"FAILURE: ECU 7E8  SID $01 group/single PID size mismatch (Response = 5 bytes  Expected = 7 bytes)"},
         Concat(single, {"01 0D 0C 05"})},
        {"an answer with a PID not asked for, in the same size",
         {Sid01Ecu("7E8", pids, Overrides({Answers("01 0D 0C 05", "41 0D 00 0C 00 00 0E 80")}))}, FAIL,
         {"INFORMATION: Receiving segmented responses, please wait...",
          "FAILURE: ECU 7E8  SID $01 group/single PID mismatch (PID $0E)"},
         Concat(single, {"01 0D 0C 05"})},
        {"no answer to the group request", {Sid01Ecu("7E8", pids, Overrides({Answers("01 0D 0C 05", "")}))}, FAIL,
         {"WARNING: No response to OBD request", "FAILURE: SID $01 group PID request failed"},
         Concat(single, {"01 0D 0C 05"})},
        {"no PID announced", {Sid01Ecu("7E8", "")}, PASS, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConnectCan(c.ecus);
        if (HasFatalFailure()) return;
        EXPECT_EQ(VerifyGroupPidData(), c.result);
        EXPECT_EQ(Findings(), c.findings);
        EXPECT_EQ(Requests(), c.requests);
    }
}

// The recorded SUV answers the support PIDs asked in every way alike.
TEST_F(SupportFlowTest, TheRecordedSuvPassesEveryWayOfAsking) {
    Connect(TestVehicle("suv-2008-recorded.json"), Sid01Answers(1, 2008));
    ASSERT_EQ(VerifyIdSupport(ID_PID, 1), PASS);
    const EcuResponse &r = gstResponse[0];
    EXPECT_EQ(r.PidSupport.RangeCount, 3);
    // The last bit of each row continues the chain: $13 and $11 end in a set bit and announce $20
    // and $40, while the final $00 ends it after three ranges. $FC in the third row stands for
    // PIDs $41 to $46.
    const uint8_t recorded[3][4] = {{0xBE, 0x3F, 0xB8, 0x13}, {0xC0, 0x17, 0xE0, 0x11}, {0xFC, 0x00, 0x00, 0x00}};
    for (int e = 0; e < 3; e++) EXPECT_EQ(memcmp(r.PidSupport.Entries[e].Bitmap, recorded[e], 4), 0) << e;
    EXPECT_EQ(VerifyGroupIdSupport(ID_PID), PASS);
    MarkLog();
    EXPECT_EQ(VerifyPidSupportReverseOrder(), PASS);
    EXPECT_EQ(gO2SensorLayout, O2_LAYOUT_ONE_BYTE);  // PID $13: two banks of four sensors
    const Lines findings = Findings();
    // Fatal when the list is empty, because the next check reads its first element.
    ASSERT_FALSE(findings.empty());
    EXPECT_EQ(findings[0], "INFORMATION: ECU 7E8  PID $13  O2SLOC = $33");
    for (const std::string &line : findings) EXPECT_EQ(line.find("FAILURE"), std::string::npos) << line;
    // The group check takes the six highest PIDs: $46 down to $41.
    const Lines requests = Requests();
    // Only the last two requests are compared: the combined PID request and the closing link
    // check.
    EXPECT_EQ(Lines(requests.end() - 2, requests.end()), (Lines{"01 46 45 44 43 42 41", "01 00"}));

    // Service $0A came later than this car: it says so, which is no fault of the answer.
    MarkLog();
    // The vehicle does answer, but negatively. The call still has to return PASS, since this
    // request is made with no positive answer expected.
    EXPECT_EQ(RequestSid(SidRequest{0x0A, 0, {}}, REQ_RESPONSE_NOT_EXPECTED), PASS);
    // Logged is used here because the raw answer looked for next is part of the message trace,
    // which Findings leaves out.
    const Lines trace = Logged();
    // In 7F 0A 11, 7F marks a negative answer, 0A repeats the service and 11 means that the
    // service is not supported. A substring search is used because the traced line has more text
    // around these bytes.
    EXPECT_NE(std::find_if(trace.begin(), trace.end(),
                           [](const std::string &l) { return l.find("ISO15765 00 00 07 E8 7F 0A 11 ") != std::string::npos; }),
              trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "INFORMATION: ECU 7E8  SID $0A not supported."), trace.end());
    // The counterpart to service $01, where a negative answer does log a NAK response error. For
    // $0A that line must not appear.
    EXPECT_EQ(std::find(trace.begin(), trace.end(), "FAILURE: ECU 7E8  SID $0A NAK response error!"), trace.end());
}

}  // namespace
