// vehicle_life_flow_test.cc - the compliant car through the checks of sections 6 to 11, by the operator's actions
//
// The steps' verifiers, with the expectation flags the sequences set, after
// the actions an operator takes at each step's instructions (kavel-sim's
// words): the vehicle's fault must mature and heal, its readiness complete
// and its counters grow as the checks expect, so that every step passes.
#include <string>
#include <vector>

#include "app/buffers.h"
#include "log/user_input.h"
#include "log/log.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "platform/clock.h"
#include "sim/sim_control.h"
#include "sim/sim_test_support.h"
#include "tests/sid01/sid01_fixture.h"
#include "verify/dtc/dtc.h"
#include "verify/dtc/freeze_frame.h"
#include "verify/sid01/diagnostic_data.h"
#include "verify/sid01/pid_handlers.h"
#include "verify/sid01/readiness.h"
#include "verify/sid01/support.h"
#include "verify/sid09/inf_ident.h"
#include "verify/sid09/inf_ipt.h"
#include "verify/sid09/vehicle_information.h"

namespace {

class VehicleLifeFlowTest : public Sid01SimTest {
  protected:
    VehicleLifeFlowTest() { AllocateDtcList(); }
    ~VehicleLifeFlowTest() override {
        gPendingDTCExpected = gConfirmedDTCExpected = gFaultRepairedCycles = gPermanentDTCExpected = 0;
        gAfterDriveCycle = 0;
        ReleaseDtcList();
        ReleaseSection11Buffers();  // the counter records of the dynamic sections
    }

    // Test S.N begins, with the engine state it expects.
    void Step(int section, int subsection, int engineRunning) {
        gTestSection = section;
        gTestSubsection = subsection;
        gEngineRunning = engineRunning;
        step_ = "Test " + std::to_string(section) + "." + std::to_string(subsection);
        MarkLog();
    }
    // The step's verifiers passed and logged no FAILURE.
    void Passed(const std::vector<int> &results) {
        for (int r : results) EXPECT_EQ(r, PASS) << step_;
        for (const std::string &line : Failures())
            EXPECT_EQ(line.rfind("FAILURE", 0), std::string::npos) << step_ << ": " << line;
    }
    // Polls for a pending code every 500 ms, as Tests 6.3 and 7.3 wait; false
    // after `seconds`.
    bool WaitForPendingDtc(int seconds) {
        for (int i = 0; i < 2 * seconds; i++) {
            if (PollPendingDTC(REQ_ALLOW_NO_RESPONSE) == DTC_PRESENT) return true;
            PlatformSleepMs(500);
        }
        return false;
    }

    std::string step_;
};

}  // namespace

TEST_F(VehicleLifeFlowTest, TheCompliantCarPassesSectionsSixToNine) {
    Connect("compliant-car.json", OperatorAnswers(2, US_OBDII, 2022));
    // Section 5 leaves the engine idling and the codes cleared.
    SimLifeScript("engine start; wait 60");
    Step(5, 9, 1);
    ASSERT_EQ(DetermineProtocol(), PASS);
    Passed({ClearDTCs()});
    Step(5, 17, 1);
    Passed({VerifyVehicleInformation()});

    // 6.1: key off, the sensor unplugged, the engine started and idling.
    SimLifeScript("key off; fault induce ect-open; engine start");
    Step(6, 2, 1);
    Passed({DetermineProtocol()});
    Step(6, 3, 1);
    ASSERT_TRUE(WaitForPendingDtc(60));
    gPendingDTCExpected = 1;
    EXPECT_EQ(PollPendingDTC(REQ_ALLOW_NO_RESPONSE), DTC_PRESENT);
    SaveDTCList(7);
    EXPECT_EQ(PollStoredDTC(REQ_ALLOW_NO_RESPONSE), DTC_NONE);  // no type A fault
    Passed({VerifyPendingDTCs()});
    Step(6, 4, 1);
    Passed({VerifyStoredDTCs(), VerifyMILStatus()});
    Step(6, 5, 1);
    Passed({VerifyFreezeFrameData()});

    // 7.1: key off for 30 s with the fault, the engine started, a minute of idle.
    SimLifeScript("key off; wait 30; engine start; wait 60");
    Step(7, 2, 1);
    Passed({DetermineProtocol()});
    Step(7, 3, 1);
    ASSERT_TRUE(WaitForPendingDtc(60));
    gConfirmedDTCExpected = 1;
    Passed({VerifyPendingDTCs()});
    Step(7, 4, 1);
    const int stored = VerifyStoredDTCs();
    SaveDTCList(3);
    Passed({stored, VerifyMILStatus()});
    Step(7, 5, 1);
    Passed({VerifyFreezeFrameData()});

    // 8.1: key off, the sensor reconnected, a cycle in which the monitor
    // finds no fault, key off, the engine started again.
    SimLifeScript("key off; wait 30; fault repair ect-open; engine start; wait 60; key off; wait 30; engine start");
    Step(8, 2, 1);
    Passed({DetermineProtocol()});
    Step(8, 3, 1);
    gPendingDTCExpected = 0;
    Passed({VerifyPendingDTCs()});
    Step(8, 4, 1);
    Passed({VerifyStoredDTCs(), VerifyMILStatus()});
    Step(8, 5, 1);
    Passed({VerifyFreezeFrameData()});
    gPermanentDTCExpected = 1;
    Step(8, 6, 1);
    Passed({VerifyPermanentDTCs()});

    // 9.1: two more good cycles; the MIL is off after the third.
    SimLifeScript("wait 60; key off; wait 30; engine start; wait 60; key off; wait 30; engine start");
    gFaultRepairedCycles = 1;
    gPermanentDTCExpected = 0;
    Step(9, 2, 1);
    Passed({DetermineProtocol()});
    Step(9, 3, 1);
    Passed({VerifyPendingDTCs()});
    Step(9, 4, 1);
    Passed({VerifyStoredDTCs(), VerifyMILStatus()});
    Step(9, 5, 1);
    Passed({VerifyFreezeFrameData()});
    Step(9, 6, 1);
    Passed({VerifyPermanentDTCs()});
    EXPECT_EQ(gSid0AEcuCount, 2);  // 9.7: the permanent-code drive cycle is offered

    // 9.8: the fault induced again, two cycles to confirm it, key on with the engine off.
    SimLifeScript(
        "key off; fault induce ect-open; engine start; wait 60; key off; wait 30; engine start; wait 60; "
        "key off; wait 30; key on");
    Step(9, 9, 0);
    Passed({DetermineProtocol()});
    gPermanentDTCExpected = 1;
    Step(9, 10, 0);
    Passed({VerifyStoredDTCs()});
    Step(9, 11, 0);
    Passed({VerifyPermanentDTCs()});
    // 9.12: repaired with the key off; 9.13 codes cleared with the engine off.
    SimLifeScript("key off; wait 30; fault repair ect-open; key on");
    Step(9, 13, 0);
    Passed({DetermineProtocol(), ClearDTCs()});
    Step(9, 14, 0);
    Passed({VerifyMILStatus()});
    Step(9, 15, 0);
    Passed({VerifyPermanentDTCs()});  // a clear does not erase a permanent code
    // 9.16: one good cycle at idle, then the engine started for the drive.
    SimLifeScript("engine start; wait 60; key off; wait 30; engine start; wait 30");
    Step(9, 17, 1);
    Passed({DetermineProtocol()});
    Step(9, 18, 1);
    Passed({VerifyPermanentDTCs()});
    // 9.19: the drive that meets the general denominator; the permanent code
    // stays all through it (the monitor's "erased prematurely" check).
    SimLifeScript("drive carb");
    for (int minute = 0; minute < 12; minute++) {
        SimLifeScript("wait 60");
        Step(9, 19, 1);
        ASSERT_EQ(RequestDtcService(0x0A, REQ_ALLOW_NO_RESPONSE), PASS);
        EXPECT_EQ(LogEachCode(0, 0x0A, "Permanent"), 1) << "minute " << minute;
    }
    // 9.20: stopped, key off, key on and the engine started: the code is gone.
    SimLifeScript("idle 10; wait 10; key off; wait 30; engine start");
    gPermanentDTCExpected = 0;
    Step(9, 21, 1);
    Passed({DetermineProtocol()});
    Step(9, 22, 1);
    Passed({VerifyPermanentDTCs(), VerifyVehicleInformationCounters()});
    // 9.23: codes cleared with the engine off.
    SimLifeScript("key off; wait 30; key on");
    Step(9, 23, 0);
    Passed({DetermineProtocol(), ClearDTCs(), VerifyVehicleInformationCounters()});
}

// Section 10 clears the codes with the engine off and takes the counters;
// the drive the drive-cycle monitor asks for completes every monitor and
// counts OBDCOND, IGNCNTR and the monitors' counters once; section 11 finds
// readiness complete, EVAP_DIST no longer $FFFF, and a clear leaves the
// counters alone.
TEST_F(VehicleLifeFlowTest, TheCompliantCarCompletesItsDriveCycle) {
    Connect("compliant-car.json", OperatorAnswers(2, US_OBDII, 2022));
    ASSERT_EQ(VerifyIdSupport(ID_INF, 0), PASS);
    AllocateDynamicBuffers();
    Step(10, 5, 0);
    Passed({ClearDTCs()});
    Step(10, 6, 0);
    Passed({VerifyImReadiness()});  // engine off after a clear: the non-continuous monitors incomplete
    Step(10, 10, 0);
    int iptSupported = 0;
    Passed({CaptureIptBaseline(&iptSupported)});
    const IptRecord baseline = *gstEcuSIDData[0].pTest10_10_Ipt;
    ASSERT_EQ(baseline.Valid, 1);
    // 10.10: key off for a minute, the engine started; 10.12 the drive.
    SimLifeScript("key off; wait 60; engine start; wait 5");
    Step(10, 11, 1);
    Passed({DetermineProtocol()});
    SimLifeScript("drive carb; wait 705");
    Step(10, 13, 1);
    gAfterDriveCycle = 1;
    Passed({VerifyDiagnosticData(0)});
    Step(10, 14, 1);
    Passed({LogIptData()});

    // 11.3: ignition off 30 s, key on with the engine off.
    SimLifeScript("key off; wait 30; key on");
    Step(11, 4, 0);
    Passed({DetermineProtocol()});
    Step(11, 5, 0);
    Passed({VerifyImReadiness()});  // every supported monitor complete after the drive
    Step(11, 7, 0);
    ASSERT_EQ(RequestSid(SidRequest{0x09, 1, {0x08}}, 0), PASS);
    IptRecord now{};
    ASSERT_EQ(GetIptData(0, &now), PASS);
    EXPECT_EQ(now.Counters[0], baseline.Counters[0] + 1);  // OBDCOND
    EXPECT_EQ(now.Counters[1], baseline.Counters[1] + 1);  // IGNCNTR
    // The catalyst, oxygen sensor, EVAP and secondary O2 sensor monitors ran
    // (COMP) and were counted by the denominator (COND); unused banks stay 0.
    for (int k : {2, 3, 6, 7, 14, 15, 16, 17}) EXPECT_EQ(now.Counters[k], baseline.Counters[k] + 1) << "counter " << k;
    for (int k : {4, 5, 8, 9, 10, 11, 12, 13}) EXPECT_EQ(now.Counters[k], 0) << "counter " << k;
    ASSERT_EQ(RequestSid(SidRequest{0x09, 1, {0x14}}, 0), PASS);
    Passed({VerifyInf14(0)});
    Step(11, 11, 0);
    Passed({ClearDTCs()});
    Step(11, 12, 0);
    ASSERT_EQ(RequestSid(SidRequest{0x09, 1, {0x08}}, 0), PASS);
    IptRecord after{};
    ASSERT_EQ(GetIptData(0, &after), PASS);
    for (int k = 0; k < now.Count && k < IPT_MAX_COUNTERS; k++)
        EXPECT_EQ(after.Counters[k], now.Counters[k]) << "counter " << k;  // a clear leaves them alone
}
