#include "verify/sid01/readiness.h"

#include <algorithm>
#include <string>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/store.h"
#include "tests/support/engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class ReadinessTest : public EngineTest {
  protected:
    ReadinessTest() {
        const uint8_t header[4] = {0x00, 0x00, 0x07, 0xE8};
        std::copy(header, header + 4, gstResponse[0].Header);
    }
    // ECU 7E8's saved PID $01 answer.
    void Saved(std::initializer_list<uint8_t> abcd) {
        uint8_t *record = gstEcuSIDData[0].Pid01;
        record[0] = 0x01;
        std::copy(abcd.begin(), abcd.end(), record + 1);
    }
};

// The form shown before a code clear: bytes B to D of the last answer, and no
// EGR line; the names follow the operator's engine type, not bit B3.
TEST_F(ReadinessTest, TheWordFromTheLastRequestOfADiesel) {
    gUserInput.CompressionIgnition = 1;
    Saved({0x81, 0x07, 0xE9, 0x09});
    LogImReadiness(0, 1);
    EXPECT_EQ(
        Logged(),
        (Lines{"INFORMATION: ECU 7E8  PID $01  IM Readiness (from the last SID $01 PID $01 request)  B = $07  C = "
               "$E9  D = $09",
               "INFORMATION:                   MIS_SUP   = 1 (YES)    MIS_RDY   = 0 (YES)",
               "INFORMATION:                   FUEL_SUP  = 1 (YES)    FUEL_RDY  = 0 (YES)",
               "INFORMATION:                   CCM_SUP   = 1 (YES)    CCM_RDY   = 0 (YES)",
               "INFORMATION:                   HCCAT_SUP = 1 (YES)    HCCAT_RDY = 1 (NO)",
               "INFORMATION:                   NCAT_SUP  = 0 (NO)     NCAT_RDY  = 0 (YES)",
               "INFORMATION:                   reserved  = 0 (NO)     reserved  = 0 (YES)",
               "INFORMATION:                   BP_SUP    = 1 (YES)    BP_RDY    = 1 (NO)",
               "INFORMATION:                   reserved  = 0 (NO)     reserved  = 0 (YES)",
               "INFORMATION:                   EGS_SUP   = 1 (YES)    EGS_RDY   = 0 (YES)",
               "INFORMATION:                   PM_SUP    = 1 (YES)    PM_RDY    = 0 (YES)"}));
}

TEST_F(ReadinessTest, SavingKeepsTheFirstBytesOfTheAnswer) {
    EcuResponse &r = gstResponse[0];
    r.Sid01Size = 5;
    const uint8_t answer[5] = {0x01, 0x00, 0x07, 0x65, 0x25};
    std::copy(answer, answer + 5, r.Sid01Data.begin());
    gstEcuSIDData[0].Pid01[7] = 0xAA;  // from an earlier, longer answer
    SavePid01Data(0);
    EXPECT_TRUE(std::equal(answer, answer + 5, gstEcuSIDData[0].Pid01));
    EXPECT_EQ(gstEcuSIDData[0].Pid01[7], 0);

    // A multi-PID answer is cut to the record's 42 bytes.
    r.Sid01Size = SID01_DATA_SIZE;
    std::fill(r.Sid01Data.begin(), r.Sid01Data.end(), 0x5A);
    SavePid01Data(0);
    EXPECT_EQ(gstEcuSIDData[0].Pid01[SID_PID01_RECORD_SIZE - 1], 0x5A);
    EXPECT_EQ(gstEcuSIDData[0].Pid41[0], 0);  // the next field is untouched
}

}  // namespace
