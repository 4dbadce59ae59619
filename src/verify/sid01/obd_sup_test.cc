/*
 * Runs VerifyObdSup over a table of compliance types and OBDSUP values, and compares its result,
 * its log lines and its effect on the failure count with what each row expects. The fixture gives
 * ECU index 1 a known ID, and the test passes that index in the call. The compliance type, the log
 * and the failure count are shared state, so each row sets or samples them before it makes the
 * call.
 */
#include "verify/sid01/obd_sup.h"

#include <string>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/store.h"
#include "tests/support/engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class ObdSupTest : public EngineTest {
  protected:
    ObdSupTest() {
        // The last two bytes, 0x07 and 0xE9, make the ID that the expected lines print as "ECU
        // 7E9"; changing them means changing every row's text.
        const uint8_t header[4] = {0x00, 0x00, 0x07, 0xE9};
        std::copy(header, header + 4, gstResponse[1].Header);
    }
};

// Columns: the operator's compliance type; the ECU's OBDSUP value; the result;
// the lines logged.
struct ObdSupCase {
    int compliance;
    uint8_t value;
    int result;
    // The whole list is compared, in order, so an extra line fails the row too. A value in range
    // but not accepted logs two lines, the value and then the failure; a value out of range logs
    // the failure alone.
    Lines lines;
} const kCases[] = {
    {US_OBDII, 0x01, PASS, {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $01 (OBD II)"}},
    // The combined light and heavy duty value suits both US compliance types.
    {US_OBDII, 0x22, PASS, {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $22 (OBD, OBDII, and HD OBD)"}},
    {HD_OBD, 0x22, PASS, {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $22 (OBD, OBDII, and HD OBD)"}},
    {HD_OBD, 0x3B, PASS, {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $3B (EPA HD)"}},
    {US_OBDII, 0x06, FAIL,
     {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $06 (EOBD)", "FAILURE: ECU 7E9  Not a Light Duty OBD II ECU"}},
    {EOBD_WITH_IUMPR, 0x0F, PASS, {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $0F (OBD, OBDII, EOBD, and KOBD)"}},
    {EOBD_NO_IUMPR, 0x0A, FAIL,
     {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $0A (JOBD)", "FAILURE: ECU 7E9  Not a Light Duty EOBD ECU"}},
    {HD_OBD, 0x01, FAIL,
     {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $01 (OBD II)", "FAILURE: ECU 7E9  Not a Heavy Duty OBD II ECU"}},
    {HD_EOBD, 0x21, PASS, {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $21 (HD EOBD-VI)"}},
    {HD_EOBD, 0x1B, FAIL,
     {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $1B (HD-ZEV)", "FAILURE: ECU 7E9  Not a Heavy Duty EOBD ECU"}},
    {HD_IOBD_NO_IUMPR, 0x2E, PASS, {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $2E (IHDOBD-BSVI)"}},
    {IOBD_NO_IUMPR, 0x1F, FAIL,
     {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $1F (IOBD I)", "FAILURE: ECU 7E9  Not a IOBD II ECU"}},
    {OBDBR_NO_IUMPR, 0x2A, PASS, {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $2A (OBDBr-P7)"}},
    {OBDBR_NO_IUMPR, 0x01, FAIL,
     {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $01 (OBD II)", "FAILURE: ECU 7E9  Not a OBDBr ECU"}},
    {CNOBD, 0x32, PASS, {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $32 (CN-OROBD-IV)"}},
    {CNOBD, 0x2C, FAIL,
     {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $2C (IOBD-I-BS6)", "FAILURE: ECU 7E9  Not a CNOBD ECU"}},
    // Brazil with IUMPR accepts any value in range, also an unassigned one.
    {OBDBR_WITH_IUMPR, 0x05, PASS, {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $05 (NO OBD)"}},
    {OBDBR_WITH_IUMPR, 0x3C, PASS, {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $3C (reserved)"}},
    {COMPLIANCE_UNKNOWN, 0x16, PASS, {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $16 (reserved)"}},
    // The four values above the last name are in range and show as reserved.
    {US_OBDII, 0x3F, FAIL,
     {"INFORMATION: ECU 7E9  PID $F41C  OBDSUP   = $3F (reserved)", "FAILURE: ECU 7E9  Not a Light Duty OBD II ECU"}},
    // Out of range: no name is looked up, whatever the compliance type.
    {OBDBR_WITH_IUMPR, 0x40, FAIL, {"FAILURE: ECU 7E9  PID $F41C  OBDSUP   = $40 (Should be in the range 0-63)"}},
    {US_OBDII, 0xFF, FAIL, {"FAILURE: ECU 7E9  PID $F41C  OBDSUP   = $FF (Should be in the range 0-63)"}},
};

TEST_F(ObdSupTest, EachComplianceTypeAcceptsItsValues) {
    for (const ObdSupCase &c : kCases) {
        // The cast makes the trace show a number, since a uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(testing::Message() << "compliance " << c.compliance << " value " << int(c.value));
        gUserInput.ComplianceType = c.compliance;
        MarkLog();
        const uint8_t data[2] = {0x1C, c.value};
        // The count is sampled before the call because only its growth matters: the FAIL rows
        // before this one have already raised it.
        const uint32_t failures = GetFailureCount();
        // EXPECT rather than ASSERT lets the remaining checks and rows run after a mismatch.
        EXPECT_EQ(VerifyObdSup(data, 1), c.result);
        EXPECT_EQ(Logged(), c.lines);
        EXPECT_EQ(GetFailureCount() - failures, c.result == FAIL ? 1u : 0u);
    }
}

}  // namespace
