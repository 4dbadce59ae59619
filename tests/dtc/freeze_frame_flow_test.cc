// freeze_frame_flow_test.cc - the freeze-frame checks of service $02 against the simulated vehicle
#include <algorithm>
#include <string>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "passthru/j2534.h"
#include "sim/sim_control.h"
#include "obd/store.h"
#include "tests/sid01/sid01_fixture.h"
#include "tests/support/vehicle_json.h"
#include "verify/dtc/dtc.h"
#include "verify/dtc/freeze_frame.h"

namespace {

// Runs VerifyFreezeFrameData against vehicles described as JSON and compares both its return value
// and the full list of findings it logs. FrameEcu builds the ECUs, a table holds one vehicle with
// its test state per case, and ConnectCase turns a case into a connected simulator plus the
// globals the checked code reads: the expectation flags, the test section and gstDTCList. That has
// to happen before the check is called. Further tests look at the exact requests, at the DTC
// carried from a pending run to a confirmed one, and at VerifyFreezeFrameSupport alone when a read
// fails. The fixture clears the globals afterwards.
constexpr const char *CAN11 = "500K ISO15765 11 Bit";
// Serves three ends: the vehicle's JSON, the name in the expected link lines, and the model year,
// since ConnectCase takes 2004 for any protocol but CAN11. ECU ids on it have one byte, such as 10
// and 18.
constexpr const char *VPW = "J1850VPW";

// An ECU whose frame (when `dtc` is not empty) carries `pids` (members of a
// "pids" object), with further keys of the ECU.
std::string FrameEcu(const std::string &id, const std::string &dtc, const std::string &pids,
                     const std::string &more = "") {
    // The keys are pasted together as raw JSON text, so `pids` and `more` must be well-formed
    // members without a leading or trailing comma. With an empty `dtc` the whole freeze_frame
    // object is left out and `pids` is ignored. Such an ECU is still expected to answer PID $02; a
    // silent one needs an override with an empty answer, passed in `more`.
    std::string keys = "\"monitors\": {\"CCM\": \"complete\"}";
    if (!dtc.empty()) keys += ", \"freeze_frame\": {\"dtc\": \"" + dtc + "\", \"pids\": {" + pids + "}}";
    if (!more.empty()) keys += ", " + more;
    return Sid01Ecu(id, "\"01\": \"auto\", \"0C\": 0", keys);
}
// The PIDs every frame of a US car must carry.
const std::string kUsFramePids = "\"04\": \"33\", \"05\": \"7B\", \"0C\": \"0B B8\", \"0D\": \"00\", \"11\": \"20\"";
// The set of the other compliance types.
const std::string kEuFramePids = "\"04\": \"33\", \"05\": \"7B\", \"0C\": \"0B B8\"";


// The expectation flags of the test step.
struct Expect {
    // The zero defaults let a case name only the flag it sets: {} stands for a fault-free vehicle
    // and {.Pending = 1} for a pending fault.
    int Pending = 0, Confirmed = 0, Repaired = 0;
};

// One case of VerifyFreezeFrameData. Columns: what it shows; the vehicle;
// its protocol's name in the link lines; the compliance type; the flags; the
// test S.N; each ECU's DTCs kept in gstDTCList; the result; the findings.
struct FfCase {
    const char *name;
    std::string vehicle;
    const char *protocol;
    int compliance;
    Expect expect;
    int section, subsection;
    // Indexed like gstDTCList, one inner list per ECU, with P0301 written as 0x0301. It may be
    // shorter than the number of ECUs but must not be longer, because ConnectCase writes an entry
    // for each element.
    std::vector<std::vector<uint16_t>> kept;
    int result;
    // Compared whole and in order, so a passing case still lists its link lines. The order shows
    // the flow: findings on stored frames and on the support PIDs come before the link lines,
    // those on required PIDs, single answers and group answers after them.
    Lines lines;
};

class FreezeFrameFlowTest : public Sid01SimTest {
  protected:
    // The globals outlive the fixture, so without this a later test would start with the flags,
    // DTC list and pending frame DTCs of the one before.
    ~FreezeFrameFlowTest() override {
        SetExpect({});
        ReleaseDtcList();
        gPendingFreezeFrameDTCs.fill(0);
    }
    static void SetExpect(const Expect &e) {
        gPendingDTCExpected = e.Pending;
        gConfirmedDTCExpected = e.Confirmed;
        gFaultRepairedCycles = e.Repaired;
    }
    void ConnectCase(const FfCase &c) {
        // The table test connects many vehicles within one fixture object, and the destructor runs
        // only after the last, so each case has to start with its own reset.
        Reset();
        VehicleAnswers a = Sid01Answers(EcuCount(c.vehicle));
        a.ComplianceType = c.compliance;
        // The std::string makes this a comparison of the text; two const char pointers would be
        // compared by address.
        a.ModelYear = std::string(c.protocol) == CAN11 ? 2010 : 2004;
        Connect(c.vehicle, a);
        SetExpect(c.expect);
        gTestSection = c.section;
        gTestSubsection = c.subsection;
        // The list must be allocated before the loop below writes into it. A failed ASSERT leaves
        // only ConnectCase, not the test that called it.
        ASSERT_EQ(AllocateDtcList(), PASS);
        for (size_t i = 0; i < c.kept.size(); i++) {
            DtcList &entry = gstDTCList[i];
            for (uint16_t dtc : c.kept[i]) {
                // Each DTC takes two bytes, high byte first, and Size counts bytes: 0x0301 is
                // stored as 03 01 and raises Size by 2.
                entry.Dtcs[entry.Size++] = static_cast<uint8_t>(dtc >> 8);
                entry.Dtcs[entry.Size++] = static_cast<uint8_t>(dtc);
            }
        }
    }
    static int EcuCount(const std::string &vehicle) {
        int n = 0;
        // Counts every quoted id key in the JSON text, so the key may appear once per ECU and
        // nowhere else in a vehicle. A further one would raise the ECU count given to
        // Sid01Answers.
        for (size_t at = vehicle.find("\"id\""); at != std::string::npos; at = vehicle.find("\"id\"", at + 1)) n++;
        return n;
    }
};

// `count` bytes of data after a PID's service $02 answer.
std::string Filler(int count) {
    // Each byte brings its own leading space, so the result can be appended directly to an answer
    // such as "42 04 00". With 1997 bytes, PIDs $04 and $05 each give 1999 bytes after the service
    // byte, and PID $02 gives 4 (02 00 03 01): 4 + 1999 + 1999 = 4002, the individual length in
    // the expected finding. The group answer has 4 + 3 + 3 = 10.
    std::string bytes;
    for (int i = 0; i < count; i++) bytes += " 5A";
    return bytes;
}


const std::string kFrame = FrameEcu("7E8", "P0301", kUsFramePids);  // the ECU's frame has every PID a US car needs
// Used as the second ECU, it makes two ECUs answer PID $02 while only one has a frame, which
// decides how the required PIDs are judged.
const std::string kNoFrame = FrameEcu("7E9", "", "");
const Lines kLink1 = LinkActiveLines(CAN11, {"7E8"});
const Lines kLink2 = LinkActiveLines(CAN11, {"7E8", "7E9"});
const Expect kConfirmed = {.Confirmed = 1};

// Other tests take element 0 by position, so the fault-free car with one ECU must stay first. In
// the support answers the top bit of the first byte is PID $01. The US frame's 58 18 80 00 thus
// reads: 58 for $02, $04 and $05, 18 for $0C and $0D, 80 for $11. Clearing the third byte drops
// just $11, as the group mismatch case does. A new PID in kUsFramePids changes these bytes and the
// mismatch lines expected here.
const FfCase kFfCases[] = {
    // Test 5.11: a fault-free vehicle.
    {"no ECU has a frame", VehicleJson(CAN11, {FrameEcu("7E8", "", "")}), CAN11, US_OBDII, {}, 5, 11, {}, PASS, kLink1},
    {"the one ECU has a frame: stored, all ECUs, and the DTC in its PID $02 answer",
     VehicleJson(CAN11, {kFrame}), CAN11, US_OBDII, {}, 5, 11, {}, FAIL,
     JoinLines({{"FAILURE: ECU 7E8  SID $02 PID $02 Frame 0 DTC stored",
            "FAILURE: All ECUs reported Freeze Frame DTCs stored"},
           kLink1, {"FAILURE: ECU 7E8  Response to SID $02 PID $02 request indicates DTC present"}})},
    {"one of two ECUs has a frame", VehicleJson(CAN11, {kFrame, kNoFrame}), CAN11, US_OBDII, {}, 5, 11, {}, FAIL,
     JoinLines({{"FAILURE: ECU 7E8  SID $02 PID $02 Frame 0 DTC stored"}, kLink2,
           {"FAILURE: ECU 7E8  Response to SID $02 PID $02 request indicates DTC present"}})},
    // Silence to PID $02 is no frame, so not "all ECUs" with one.
    {"nobody answers PID $02", VehicleJson(CAN11, {FrameEcu("7E8", "", "", OverridesJson({Answers("02 02 00", "")}))}),
     CAN11, US_OBDII, {}, 5, 11, {}, PASS, kLink1},
    {"a frame number without a DTC is a frame too",
     VehicleJson(CAN11, {FrameEcu("7E8", "", "", OverridesJson({Answers("02 02 00", "42 02 01 00 00")}))}), CAN11, US_OBDII,
     {}, 5, 11, {}, FAIL,
     JoinLines({{"FAILURE: ECU 7E8  SID $02 PID $02 Frame 1 DTC stored", "FAILURE: All ECUs reported Freeze Frame DTCs stored"},
           kLink1})},
    {"the first unannounced support PID answered",
     VehicleJson(CAN11, {FrameEcu("7E8", "", "", OverridesJson({Answers("02 20 00", "42 20 00 00 00 00 00")}))}), CAN11,
     US_OBDII, {}, 5, 11, {}, FAIL,
     JoinLines({{"WARNING: ECU 7E8  Unsupported SID $02 PID $20 detected",
            "FAILURE: ECU 7E8  Unexpected response to unsupported SID $02 PID $20!"},
           kLink1})},
    // Section 6: a frame on the pending fault.
    {"a frame on the pending fault", VehicleJson(CAN11, {kFrame}), CAN11, US_OBDII, {.Pending = 1}, 6, 6, {{0x0301}}, PASS,
     JoinLines({{"INFORMATION: ECU 7E8  SID $02 PID $02 Frame 0 DTC stored on pending fault"}, kLink1})},
    // Section 7: the confirmed fault's frame.
    {"the frame's DTC in no ECU's list", VehicleJson(CAN11, {kFrame}), CAN11, US_OBDII, kConfirmed, 7, 6, {{0x0420}},
     FAIL,
     JoinLines({kLink1,
           {"FAILURE: ECU 7E8  Freeze Frame DTC $0301 not found in list of stored or pending DTCs on any ECU",
            "FAILURE: Stored DTC with no Freeze Frame DTC on any ECU"}})},
    {"the frame's DTC in the other ECU's list", VehicleJson(CAN11, {kFrame, kNoFrame}), CAN11, US_OBDII, kConfirmed, 7,
     6, {{}, {0x0301}}, PASS, kLink2},
    // Two ECUs answer PID $02: the frame's ECU carries the set itself.
    {"a US car's frame without vehicle speed and throttle",
     VehicleJson(CAN11, {FrameEcu("7E8", "P0301", kEuFramePids), kNoFrame}), CAN11, US_OBDII, kConfirmed, 7, 6,
     {{0x0301}}, FAIL,
     JoinLines({kLink2, {"FAILURE: ECU 7E8  One or more required SID $02 PIDs (02, 04, either 05 or 67, 0C, 0D and either "
                    "11, 45 or 49) are not supported"}})},
    {"the same frame of a European car", VehicleJson(CAN11, {FrameEcu("7E8", "P0301", kEuFramePids), kNoFrame}), CAN11,
     EOBD_WITH_IUMPR, kConfirmed, 7, 6, {{0x0301}}, PASS, kLink2},
    {"PID $67 instead of $05",
     VehicleJson(CAN11, {FrameEcu("7E8", "P0301", "\"04\": \"33\", \"67\": \"01 7B 00\", \"0C\": \"0B B8\""), kNoFrame}),
     CAN11, EOBD_WITH_IUMPR, kConfirmed, 7, 6, {{0x0301}}, PASS, kLink2},
    {"neither $05 nor $67", VehicleJson(CAN11, {FrameEcu("7E8", "P0301", "\"04\": \"33\", \"0C\": \"0B B8\""), kNoFrame}),
     CAN11, EOBD_WITH_IUMPR, kConfirmed, 7, 6, {{0x0301}}, FAIL,
     JoinLines({kLink2,
           {"FAILURE: ECU 7E8  One or more required SID $02 PIDs (02, 04, either 05 or 67, 0C) are not supported"}})},
    // One ECU answers PID $02: the vehicle's ECUs together carry the set.
    {"the other ECU announces vehicle speed and throttle",
     VehicleJson(VPW, {FrameEcu("10", "P0301", kEuFramePids),
                   FrameEcu("18", "P0301", "\"0D\": \"00\", \"11\": \"20\"", OverridesJson({Answers("02 02 00", "")}))}),
     VPW, US_OBDII, kConfirmed, 7, 6, {{0x0301}}, PASS, LinkActiveLines(VPW, {"10", "18"})},
    {"no ECU announces them",
     VehicleJson(VPW, {FrameEcu("10", "P0301", kEuFramePids), FrameEcu("18", "", "", OverridesJson({Answers("02 02 00", "")}))}),
     VPW, US_OBDII, kConfirmed, 7, 6, {{0x0301}}, FAIL,
     JoinLines({LinkActiveLines(VPW, {"10", "18"}),
           {"FAILURE: ECU 10  One or more required SID $02 PIDs (02, 04, either 05 or 67, 0C, 0D, and either 11, 45 or "
            "49) are not supported on this vehicle"}})},
    // The frame's PIDs, each asked alone.
    {"a frame's PID unanswered", VehicleJson(CAN11, {FrameEcu("7E8", "P0301", kUsFramePids, OverridesJson({Answers("02 0D 00", "")}))}),
     CAN11, US_OBDII, kConfirmed, 7, 6, {{0x0301}}, FAIL,
     JoinLines({kLink1, {"FAILURE: ECU 7E8  No response to SID $02 PID $0D request"}})},
    {"a frame's PID answered by the other ECU only",
     VehicleJson(CAN11, {FrameEcu("7E8", "P0301", kUsFramePids, OverridesJson({Answers("02 0D 00", "")})),
                     FrameEcu("7E9", "P0301", kUsFramePids)}),
     CAN11, US_OBDII, kConfirmed, 7, 6, {{0x0301}}, FAIL,
     JoinLines({kLink2, {"FAILURE: ECU 7E8  No SID $02 PID $0D data"}})},
    {"PIDs answered while PID $02 says there is no frame",
     VehicleJson(CAN11, {kFrame, FrameEcu("7E9", "P0301", "\"04\": \"33\"", OverridesJson({Answers("02 02 00", "42 02 00 00 00")}))}),
     CAN11, US_OBDII, kConfirmed, 7, 6, {{0x0301}}, FAIL,
     JoinLines({kLink2, {"FAILURE: ECU 7E9  Response to SID $02 PID $04 request when PID $02 is 0"}})},
    // Support answers that announce nothing: each line has its own line end.
    {"a frame's ECU announcing no PID",
     VehicleJson(CAN11, {FrameEcu("7E8", "P0301", kUsFramePids, OverridesJson({Answers("02 00 00", "42 00 00 00 00 00 00")}))}),
     CAN11, US_OBDII, kConfirmed, 7, 6, {{0x0301}}, FAIL,
     JoinLines({{"INFORMATION: ECU 7E8  SID $02 PID-Supported PIDs indicate no PIDs supported"}, kLink1,
           {"FAILURE: ECU 7E8  SID $02 no PIDs are supported",
            "FAILURE: ECU 7E8  One or more required SID $02 PIDs (02, 04, either 05 or 67, 0C, 0D, and either 11, 45 or "
            "49) are not supported on this vehicle",
            // The group request announces what the single one did not.
            "FAILURE: ECU 7E8  SID $02 PID $00 group/individual support response mismatch",
            "                              group response = 58  18  80  00",
            "                         individual response = 00  00  00  00",
            "FAILURE: ECU 7E8  SID $02 PID $00 Byte 0:  PID $02 support response mismatch",
            "FAILURE: ECU 7E8  SID $02 PID $00 Byte 0:  PID $04 support response mismatch",
            "FAILURE: ECU 7E8  SID $02 PID $00 Byte 0:  PID $05 support response mismatch",
            "FAILURE: ECU 7E8  SID $02 PID $00 Byte 1:  PID $0C support response mismatch",
            "FAILURE: ECU 7E8  SID $02 PID $00 Byte 1:  PID $0D support response mismatch",
            "FAILURE: ECU 7E8  SID $02 PID $00 Byte 2:  PID $11 support response mismatch"}})},
    // ISO 15765 group requests.
    {"the group support answer leaves out PID $11",
     VehicleJson(CAN11, {FrameEcu("7E8", "P0301", kUsFramePids,
                              OverridesJson({Answers("02 00 00 20 00 40 00", "42 00 00 58 18 00 00")}))}),
     CAN11, US_OBDII, kConfirmed, 7, 6, {{0x0301}}, FAIL,
     JoinLines({kLink1,
           {"FAILURE: ECU 7E8  SID $02 PID $00 group/individual support response mismatch",
            "                              group response = 58  18  00  00",
            "                         individual response = 58  18  80  00",
            "FAILURE: ECU 7E8  SID $02 PID $00 Byte 2:  PID $11 support response mismatch"}})},
    {"the group answer's PID $04 differs from the single one",
     VehicleJson(CAN11, {FrameEcu("7E8", "P0301", kUsFramePids,
                              OverridesJson({Answers("02 02 00 04 00 05 00", "42 02 00 03 01 04 00 34 05 00 7B")}))}),
     CAN11, US_OBDII, kConfirmed, 7, 6, {{0x0301}}, FAIL,
     JoinLines({kLink1, {"FAILURE: ECU 7E8  SID $02 PID $04 group data / individual data mismatch"}})},
    // Single answers of almost 2000 bytes each: together more than one answer holds.
    {"single answers longer than the group answer",
     VehicleJson(CAN11, {FrameEcu("7E8", "P0301", kUsFramePids,
                              OverridesJson({Answers("02 04 00", "42 04 00" + Filler(1997)),
                                         Answers("02 05 00", "42 05 00" + Filler(1997))}))}),
     CAN11, US_OBDII, kConfirmed, 7, 6, {{0x0301}}, FAIL,
     JoinLines({kLink1,
           {"FAILURE: ECU 7E8  SID $02 PID group request length (10) / individual request length (4002) mismatch",
            "FAILURE: ECU 7E8  SID $02 PID $04 group data / individual data mismatch"}})},
};

TEST_F(FreezeFrameFlowTest, VerifyFreezeFrameData) {
    for (const FfCase &c : kFfCases) {
        SCOPED_TRACE(c.name);
        ConnectCase(c);
        // Stops the whole test when the setup failed, since the check would otherwise run without
        // a prepared DTC list. A failed EXPECT below does not count as fatal, so the remaining
        // cases still run.
        if (HasFatalFailure()) return;
        EXPECT_EQ(VerifyFreezeFrameData(), c.result);
        EXPECT_EQ(FindingLines(), c.lines);
    }
}

// The requests of Test 5.11 on a fault-free car: PID $02, the support chain
// and the probe after it, the link check, then every announced PID.
TEST_F(FreezeFrameFlowTest, TheRequestsOfAFaultFreeCar) {
    ConnectCase(kFfCases[0]);
    ASSERT_EQ(VerifyFreezeFrameData(), PASS);
    // The comparison is exact, so one more, one fewer or a reordered request fails. PID $02 is
    // asked again at the end because it is the only PID this car announces.
    EXPECT_EQ(Requests(), (Lines{"02 02 00", "02 00 00", "02 20 00", "01 00", "02 02 00"}));
}

// A frame stored on the pending fault in section 6 must name the same DTC
// once the fault is confirmed in section 7.
TEST_F(FreezeFrameFlowTest, TheConfirmedFrameMustNameThePendingFramesDtc) {
    // ConnectCase does not read the name, result and lines, so they are left empty or nominal
    // here.
    ConnectCase({"", VehicleJson(CAN11, {kFrame, kNoFrame}), CAN11, US_OBDII, {.Pending = 1}, 6, 6, {{0x0301}, {}}, PASS, {}});
    ASSERT_EQ(VerifyFreezeFrameData(), PASS);
    // One slot per ECU, in the same order as gstDTCList; zero means that ECU had no frame. The
    // section 7 run below compares against these values.
    EXPECT_EQ(gPendingFreezeFrameDTCs[0], 0x0301u);
    EXPECT_EQ(gPendingFreezeFrameDTCs[1], 0u);

    // Only the vehicle's answers change. Calling ConnectCase again would reset the state, while
    // the second run has to see what the section 6 run stored.
    ThenAnswer(VehicleJson(CAN11, {FrameEcu("7E8", "P0302", kUsFramePids), kNoFrame}));
    SetExpect(kConfirmed);
    gTestSection = 7;
    // Index 1 is the low byte of the first DTC, so 03 01 becomes 03 02. Without this the new
    // frame's DTC would be in no ECU's list, and that finding would join the mismatch this test is
    // about.
    gstDTCList[0].Dtcs[1] = 0x02;  // the stored DTC is P0302 now
    // The mismatch ends in a prompt, so the reply must be queued before the call. The last check
    // of this test proves that it was used up.
    console_.Answer("y");
    // Sets the first run's lines apart, so that the comparison below sees only those of the
    // second.
    MarkLog();
    EXPECT_EQ(VerifyFreezeFrameData(), FAIL);
    EXPECT_EQ(FindingLines(),
              JoinLines({LinkActiveLines(CAN11, {"7E8", "7E9"}),
                    {"FAILURE: ECU 7E8  Confirmed Freeze Frame DTC doesn't match Pending FF DTC", "",
                     "PROMPT: Failure(s) detected.  Do you wish to continue?   (Enter Yes, No, All yes, or Comment):  y",
                     ""}}));
    EXPECT_EQ(console_.AnswersLeft(), 0u);
}

// Without a frame an ECU need not answer the first support PID; with one, a
// failed request ends the support check.
TEST_F(FreezeFrameFlowTest, AFailedFirstSupportRequestCountsOnlyWithAFrame) {
    // The simulated car has no frame in either pass. Only this table and the frame count passed
    // with it tell VerifyFreezeFrameSupport that there is one.
    FreezeFrameDtcTable table = {};
    for (int frames : {0, 1}) {
        SCOPED_TRACE(frames);
        ConnectCase(kFfCases[0]);
        // Injected after ConnectCase, so that the error hits the first support request and not the
        // setup.
        ASSERT_TRUE(SimInjectError(SIM_READ_MSGS, 0, ERR_FAILED, 1));
        table[0] = frames ? 0x0301 : 0;
        EXPECT_EQ(VerifyFreezeFrameSupport(table, frames), frames ? FAIL : PASS);
        Lines lines = FindingLines();
        // This check and the size check below guard the indexing and the erase of two lines; on a
        // shorter log those would run past the end.
        ASSERT_FALSE(lines.empty());
        // rfind with position 0 matches only at the start of the line, so the text after the
        // status number is left open.
        EXPECT_EQ(lines[0].rfind("J2534 FAILURE:  In RequestSid - Initial PassThruReadMsgs returned 7", 0), 0u)
            << lines[0];
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], "INFORMATION: J2534 status 7 is ERR_FAILED");
        // Drops the two lines about the failed read, which are the same in both passes, and leaves
        // what the support check itself concluded.
        lines.erase(lines.begin(), lines.begin() + 2);
        // With a frame the failure is the last line, as the check ends before the link check.
        // Without one it carries on, and the usual link lines follow.
        EXPECT_EQ(lines, frames ? Lines{"FAILURE: No Response to SID $02 PID-Supported PID $00 request"} : kLink1);
    }
}

}  // namespace
