// The support-bitmap verifiers against the simulated vehicle.
#include <string>
#include <vector>

#include "log/log.h"
#include "obd/protocol.h"
#include "obd/store.h"
#include "tests/sid01/sid01_fixture.h"
#include "verify/sid01/support.h"

namespace {

class SupportFlowTest : public Sid01SimTest {
  protected:
    void Reset() {
        ResetEngineGlobals();
        UnbindSimulator();
        BindSimulator();
        gTestSection = gTestSubsection = 0;
    }
};

std::string CanCar(const std::vector<std::string> &ecus) {
    std::string vehicle = "{\"protocol\": \"500K ISO15765 11 Bit\", \"ecus\": [";
    for (size_t i = 0; i < ecus.size(); i++) vehicle += (i ? ", " : "") + ecus[i];
    return vehicle + "]}";
}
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
    int ecus;
    std::string then;
    int type;
    int linkCheck;
    int section, subsection;
    int result;
    Lines findings;
    Lines requests;
};

TEST_F(SupportFlowTest, VerifyIdSupportFollowsTheChainAndProbesTheNextId) {
    const std::string suv = TestVehicle("suv-2008-recorded.json");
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
        SCOPED_TRACE(c.name);
        Reset();
        Connect(c.vehicle, Sid01Answers(c.ecus, c.vehicle.find("ISO9141") != std::string::npos ? 2005 : 2010));
        if (HasFatalFailure()) return;
        if (!c.then.empty()) ThenAnswer(c.then);
        gTestSection = c.section;
        gTestSubsection = c.subsection;
        EXPECT_EQ(VerifyIdSupport(c.type, c.linkCheck), c.result);
        EXPECT_EQ(Findings(), c.findings);
        EXPECT_EQ(Requests(), c.requests);
    }
}

}  // namespace
