/*
 * Follows the buffers through their whole life: their contents after allocation, then which
 * release call sets which pointers to null. The pointers are globals shared with the code under
 * test, so each test releases what it allocates. The order of calls matters, because section 11
 * frees records that the earlier allocation made.
 */
#include "sequences/buffers.h"

#include "log/log.h"
#include "obd/store.h"
#include "tests/support/engine_fixture.h"

namespace {

class BuffersTest : public EngineTest {
  protected:
    BuffersTest() : EngineTest(3) {}
};

// The plain 2 and 4 pin the values of IM_NOT_SUPPORTED and IM_ROW_START, so changing either
// constant fails here.
TEST_F(BuffersTest, Section11BuffersStartAsTheMonitorsExpect) {
    AllocateSection11Buffers();
    const size_t bytes = static_cast<size_t>(gEcuSlots) * SID_PID01_RECORD_SIZE;
    for (size_t i = 0; i < bytes; i++) {
        ASSERT_EQ(pPid41[i], 0xFF) << i;  // no PID $41 answer yet
        ASSERT_EQ(pTest11_Pid01[i], 0x00) << i;
    }
    for (int e = 0; e < gEcuCount; e++)
        for (int m = 0; m < IM_STATUS_COUNT; m++) EXPECT_EQ(Test11IMStatus[e][m], 2);  // not supported
    // Readable only while gEcuSlots is greater than gEcuCount.
    EXPECT_EQ(Test11IMStatus[gEcuCount], nullptr);  // only the ECUs known to respond
    for (int32_t s : gTest11IMStatusRow) EXPECT_EQ(s, 4);
    ReleaseSection11Buffers();
    EXPECT_EQ(pPid41, nullptr);
    EXPECT_EQ(pTest11CurrentDisplayData, nullptr);
    EXPECT_EQ(Test11IMStatus, nullptr);
    // An empty log shows that no allocation failure was reported.
    EXPECT_EQ(LogText(), "");
}

TEST_F(BuffersTest, CounterRecordsStayForSection11UnlessTest9_19) {
    AllocateDynamicBuffers();
    ReleaseDynamicBuffers();  // after section 10: the counters stay for section 11
    EXPECT_EQ(gstEcuSIDData[0].pLatestFEOCNTR, nullptr);
    ASSERT_NE(gstEcuSIDData[0].pIpt, nullptr);
    AllocateSection11Buffers();
    ReleaseSection11Buffers();  // section 11 frees them
    EXPECT_EQ(gstEcuSIDData[0].pIpt, nullptr);
    EXPECT_EQ(gstEcuSIDData[0].pFEOCNTR, nullptr);

    AllocateDynamicBuffers();
    // Set before the release, which reads both values to choose what to free.
    gTestSection = 9;
    gTestSubsection = 19;
    ReleaseDynamicBuffers();  // the permanent-code drive cycle frees everything
    for (int e = 0; e < gEcuCount; e++) {
        EXPECT_EQ(gstEcuSIDData[e].pTest10_10_Ipt, nullptr);
        EXPECT_EQ(gstEcuSIDData[e].pIpt, nullptr);
        EXPECT_EQ(gstEcuSIDData[e].pFEOCNTR, nullptr);
        EXPECT_EQ(gstEcuSIDData[e].pLatestFEOCNTR, nullptr);
    }
}

}  // namespace
