// faulty_vehicles_test.cc - a car and a truck with one wrong service $09 answer per kind of rule, through Tests 5.17, 9.22 and 9.23
#include <algorithm>
#include <string>

#include "log/user_input.h"
#include "log/log.h"
#include "sim/sim_control.h"
#include "tests/sid09/inf_fixture.h"
#include "verify/sid09/vehicle_information.h"
#include "verify/sid09/vin_calid_cvn.h"

namespace {

// For the vehicle files that belong to the tests; the directory comes from a macro set outside
// this code. Samples such as compliant-car.json are passed to ConnectWithSupport() by bare name
// and do not go through here.
std::string TestVehicleFile(const char *name) { return std::string(KAVEL_TEST_VEHICLES) + "/" + name; }

// The run of the static sections that these checks live in: the code clear
// with the engine running (Test 5.9), a minute of idling before Test 5.17.
void ClearAndIdle(VirtualClock &clock) {
    // The engine has to start before the clear. Started afterwards, its ignition cycle would count
    // as a recent one, and the minute below would not begin with a running engine.
    SimSetEngineRunning(true);
    ClearCodes();
    // Gives the recent run times 60 simulated seconds, where Test 5.17 wants more than 1. The
    // clock is passed by reference because it must be the one the simulation reads.
    clock.AdvanceMs(60000);
}

TEST_F(InfTest, TheFaultyCarGivesOneLinePerFault) {
    ConnectWithSupport(TestVehicleFile("faulty-infs-car.json"), InfOperator(2, US_OBDII, 2022));
    RequestInf(0x02);
    // An assertion and not an expectation: without an accepted VIN the comparison of the year
    // characters further down would mean nothing, so the test stops here.
    ASSERT_EQ(VerifyInf02(0, 0), PASS);  // the VIN the TG/EFN is held against
    ClearAndIdle(clock_);

    // Goes through the INFs from $0A to $29 that the car announces, which puts the findings below
    // in rising INF order.
    EXPECT_EQ(CheckAnnounced(5, 17, 0x0A, 0x29), FAIL);
    // The year character appears twice because it is held against two things: M is the code for
    // 2021, while the operator entered 2022 and the VIN has N, the code for 2022. In INF $16 the
    // car answers 2 for both IGNCNTR values, so 2 is above the limit of 1 and the lifetime value
    // is not greater than the recent one. ERT-R is stuck at 1, which is not greater than 1, and
    // DT-R at 0.1 km, which is not 0.
    EXPECT_EQ(Findings(),
              (Lines{"FAILURE: ECU 7E8  ECU acronym and text name do not match",
                     "FAILURE: ECU 7E9  ECU acronym and text name do not match",
                     "FAILURE: ECU 7E9 and ECU 7E8  INF $A, Duplicate ECU names",
                     "FAILURE: ECU 7E8  Invalid or missing INF $0D data",
                     "FAILURE: ECU 7E8  INF $13 (TG/EFN) year character (M) does not match user entry (2022)",
                     "FAILURE: ECU 7E8  INF $13 (TG/EFN) year character (M) does not match INF $02 (VIN) year "
                     "character (N)",
                     "FAILURE: ECU 7E8  INF $14 should return a value of $FFFF or $0000 after a Service $04 code clear",
                     "FAILURE: ECU 7E8  INF $16 IGNCNTR-R must return a value of 0 or 1 after a Service $04 code clear",
                     "FAILURE: ECU 7E8  INF $16 IGNCNTR-L must return a value of 1 or greater and greater than "
                     "IGNCNTR-R after a Service $04 code clear",
                     "FAILURE: ECU 7E8  INF $16 ERT-R must return a value of greater than 1 after a Service $04 code "
                     "clear",
                     "FAILURE: ECU 7E8  INF $17 DT-R must return a value of 0 after a Service $04 code clear"}));
}

TEST_F(InfTest, TheFaultyCarsCountersInTests922And923) {
    ConnectWithSupport(TestVehicleFile("faulty-infs-car.json"), InfOperator(2, US_OBDII, 2022));
    ClearAndIdle(clock_);
    // Run for the values it saves, which Test 9.22 compares with. That it fails is covered by the
    // test above, so the result is not checked again.
    CheckAnnounced(5, 17, 0x16, 0x19);
    // Findings() keeps the lines of all steps so far, so this count marks where those of Test 9.22
    // will begin.
    const size_t in517 = Findings().size();

    // After the drive: the run times have grown, the answers the car keeps
    // giving have not, and it never accumulates CPSA.
    clock_.AdvanceMs(600000);
    EXPECT_EQ(CheckAnnounced(9, 22, 0x16, 0x19), FAIL);
    // Kept in a variable because both iterators below must come from the same list; two calls of
    // Findings() would give iterators into two different ones.
    const Lines findings = Findings();
    // The saved values in brackets are the ones the car gave in Test 5.17. IERT-R, PSA and IPSA
    // are not listed, since they did grow during the 600 simulated seconds.
    EXPECT_EQ(Lines(findings.begin() + static_cast<long>(in517), findings.end()),
              (Lines{"FAILURE: ECU 7E8  INF $16 IGNCNTR-R must return a value greater than the value returned in Test "
                     "5.17 (2)",
                     "FAILURE: ECU 7E8  INF $16 IGNCNTR-L must return a value greater than the value returned in Test "
                     "5.17 (2)",
                     "FAILURE: ECU 7E8  INF $16 FEOCNTR-R must return a value greater than the value returned in Test "
                     "5.17 (0)",
                     "FAILURE: ECU 7E8  INF $16 FEOCNTR-L must return a value greater than the value returned in Test "
                     "5.17 (1440)",
                     "FAILURE: ECU 7E8  INF $16 ERT-R must return a value greater than the value returned in Test 5.17 "
                     "(1)",
                     "FAILURE: ECU 7E8  INF $16 ERT-L must return a value greater than the value returned in Test 5.17 "
                     "(360000)",
                     "FAILURE: ECU 7E8  INF $16 IERT-L must return a value greater than the value returned in Test "
                     "5.17 (90000)",
                     "FAILURE: ECU 7E8  INF $17 DT-R must return a value greater than the value returned in Test 5.17 "
                     "(0.1)",
                     "FAILURE: ECU 7E8  INF $17 DT-L must return a value greater than the value returned in Test 5.17 "
                     "(12345.6)",
                     "FAILURE: ECU 7E8  INF $17 FC-R must return a value greater than the value returned in Test 5.17 "
                     "(0.00)",
                     "FAILURE: ECU 7E8  INF $17 FC-L must return a value greater than the value returned in Test 5.17 "
                     "(9876.54)",
                     "FAILURE: ECU 7E8  INF $19 CPSA-R must return a value greater than the value returned in Test "
                     "5.17 (0)",
                     "FAILURE: ECU 7E8  INF $19 CPSA-L must return a value greater than the value returned in Test "
                     "5.17 (0)"}));

    // Right after a code clear with the engine off.
    SimSetEngineRunning(false);
    // Cleared with the engine off, so that recent run times which work properly are 0 and stay
    // there until they are read.
    ClearCodes();
    // Taken again, as the list now also holds the findings of Test 9.22.
    const size_t before923 = Findings().size();
    EXPECT_EQ(CheckAnnounced(9, 23, 0x16, 0x29), FAIL);
    const Lines after = Findings();
    // Test 9.23 looks at recent values alone, so the stuck lifetime values are not reported this
    // time. FEOCNTR-R has dropped out as well: its constant 0 failed to grow in Test 9.22 but is
    // just what is wanted after a clear.
    EXPECT_EQ(Lines(after.begin() + static_cast<long>(before923), after.end()),
              (Lines{"FAILURE: ECU 7E8  INF $16 IGNCNTR-R must return a value of 0 after a Service $04 code clear",
                     "FAILURE: ECU 7E8  INF $16 ERT-R must return a value of 0 after a Service $04 code clear",
                     "FAILURE: ECU 7E8  INF $16 IERT-R must return a value of 0 after a Service $04 code clear",
                     "FAILURE: ECU 7E8  INF $17 DT-R must return a value of 0 after a Service $04 code clear"}));
}

TEST_F(InfTest, TheFaultyTruckGivesOneLinePerFault) {
    ConnectWithSupport(TestVehicleFile("faulty-infs-truck.json"), InfOperator(1, HD_OBD, 2024, CONV, HD, DIESEL));
    ClearAndIdle(clock_);
    // The range runs up to $78 here, because the truck's faults reach into the heavy-duty INFs
    // from $41 on.
    EXPECT_EQ(CheckAnnounced(5, 17, 0x0A, 0x78), FAIL);
    // The bin sum shows the tolerance at work: 1% of 100.000 allows up to 101.000, and the bins
    // add up to 101.250. The ECU is named by its 29-bit response ID, where the car's ECUs have
    // 11-bit ones.
    EXPECT_EQ(Findings(),
              (Lines{"FAILURE: ECU 18DAF100  INF $41 DT-A must return a value of 0 after a Service $04 code clear",
                     "FAILURE: ECU 18DAF100  INF $F42 EFC-A must return a value of greater than 0",
                     "FAILURE: ECU 18DAF100  INF $45 VFC-L must return a value of greater than VFC-A",
                     "FAILURE: ECU 18DAF100  INF $64 the sum of DTB-A[bin2] through DTB-A[bin14] = 101.250 (Must be "
                     "equal to DTB-A[bin1] (100.000 +-1%))",
                     "FAILURE: ECU 18DAF100  INF $70 DTB-L[bin2] must be greater than DTB-A[bin2] (50.000)",
                     "FAILURE: ECU 18DAF100  INF $78  PWR_RATING Must be greater than 0"}));
}

// The compliant samples pass the same loop.
TEST_F(InfTest, TheCompliantSamplesPass) {
    ConnectWithSupport("compliant-car.json", InfOperator(2, US_OBDII, 2022));
    RequestInf(0x02);
    // INF $02 is read first here too, so that a TG/EFN year has a VIN to be compared with.
    ASSERT_EQ(VerifyInf02(0, 0), PASS);
    ClearAndIdle(clock_);
    EXPECT_EQ(CheckAnnounced(5, 17, 0x0A, 0x78), PASS);
    EXPECT_EQ(Findings(), Lines{});

    // No clear and no idling for this car: on the K-line the counter checkers look no further than
    // whether an answer is there.
    ConnectWithSupport("iso14230-car.json", InfOperator(2, EOBD_NO_IUMPR, 2005));
    EXPECT_EQ(CheckAnnounced(5, 17, 0x0A, 0x78), PASS);
    // Checked() is used in place of Findings() to show that the INF $0A checker did run on both
    // ECUs. The trailing spaces belong to the answer, whose name is filled up to 15 characters,
    // and must not be trimmed.
    EXPECT_EQ(Checked(), (Lines{"INFORMATION: ECU 10  INF $0A  ECU acronym and name = ECM -EngineControl  ",
                                "INFORMATION: ECU 1A  INF $0A  ECU acronym and name = TCM -TransmisCtrl   "}));

    // Held in a variable because Iso15765Type has to be changed before the connect uses the
    // answers.
    VehicleAnswers truck = InfOperator(12, HD_EOBD, 2023, CONV, HD, DIESEL);
    truck.Iso15765Type = 3;
    ConnectWithSupport("heavy-duty-diesel.json", truck);
    ClearAndIdle(clock_);
    EXPECT_EQ(CheckAnnounced(5, 17, 0x0A, 0x78), PASS);
    EXPECT_EQ(Findings(), Lines{});
}

// The whole service $09 step of Test 5.17 on the faulty vehicles: every
// checker's line reaches the step, in the order the driver asks the INFs.
TEST_F(InfTest, TheWholeStepOnTheFaultyVehicles) {
    ConnectWithSupport(TestVehicleFile("faulty-infs-car.json"), InfOperator(2, US_OBDII, 2022));
    ClearAndIdle(clock_);
    // VerifyVehicleInformation() takes no test number, so it is set here, after the connect and
    // the clear and right before the call.
    gTestSection = 5;
    gTestSubsection = 17;
    // Requests the INFs itself, so unlike the tests above nothing has to be read beforehand.
    EXPECT_EQ(VerifyVehicleInformation(), FAIL);
    const Lines car = FindingLines();
    // A sample from early, middle and late checkers rather than the full list, which the tests
    // above pin down. Each line is looked for anywhere in the log, and a missing one is printed
    // with the failure.
    for (const char *line : {"FAILURE: ECU 7E9 and ECU 7E8  INF $A, Duplicate ECU names",
                             "FAILURE: ECU 7E8  Invalid or missing INF $0D data",
                             "FAILURE: ECU 7E8  INF $17 DT-R must return a value of 0 after a Service $04 code clear"})
        EXPECT_NE(std::find(car.begin(), car.end(), line), car.end()) << line;

    ConnectWithSupport(TestVehicleFile("faulty-infs-truck.json"), InfOperator(1, HD_OBD, 2024, CONV, HD, DIESEL));
    ClearAndIdle(clock_);
    // Set once more for the second vehicle, so that this half does not depend on what the connect
    // and the clear leave in the test number.
    gTestSection = 5;
    gTestSubsection = 17;
    EXPECT_EQ(VerifyVehicleInformation(), FAIL);
    const Lines truck = FindingLines();
    // One line from near the start of the heavy-duty INFs and one from $78, the last INF in the
    // truck's list, so a step that broke off early would be noticed.
    for (const char *line : {"FAILURE: ECU 18DAF100  INF $41 DT-A must return a value of 0 after a Service $04 code clear",
                             "FAILURE: ECU 18DAF100  INF $78  PWR_RATING Must be greater than 0"})
        EXPECT_NE(std::find(truck.begin(), truck.end(), line), truck.end()) << line;
}

}  // namespace
