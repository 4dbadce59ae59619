// Protocol determination against the simulated vehicle: every protocol class, and the cases that must fail.
#include <algorithm>
#include <string>
#include <vector>

#include "log/log.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "passthru/channel.h"
#include "sim/sim_control.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/vehicle_json.h"

namespace {

using Lines = std::vector<std::string>;

// Tests of DetermineProtocol() that judge it by its return value, the engine globals it leaves and
// the exact lines it logs. The helpers build on one another: Findings() drops the message trace,
// and Block() and Failures() pick from what Findings() returns. They see the log since the latest
// MarkLog(), so a test with several determinations has to mark the log before the one it wants to
// judge.
class DetermineTest : public EngineSimTest {
  protected:
    // The log lines other than the message trace.
    Lines Findings() {
        Lines out;
        // rfind with start 0 matches at the beginning of the line only, so a line that mentions
        // "NETWORK: " further in is kept.
        for (const std::string &line : Logged())
            if (line.rfind("NETWORK: ", 0) != 0) out.push_back(line);
        return out;
    }
    // The lines from "Checking for OBD on <name> protocol" up to and
    // including the next "Checking" line's predecessor.
    Lines Block(const std::string &name) {
        // The first matching header decides, so an entry checked twice since the mark gives its
        // first block. The block of the last entry tried runs to the end of the log and so
        // includes whatever the determination logs after its search.
        Lines all = Findings(), out;
        auto it = std::find(all.begin(), all.end(), "INFORMATION: Checking for OBD on " + name + " protocol");
        // An entry that was not tried gives an empty block, which the retry-limit test uses as
        // proof that the search had stopped.
        if (it == all.end()) return out;
        out.push_back(*it);
        // The iterator steps past the entry's own header before the loop tests anything; that
        // header has the "Checking" prefix too and would end the block at once.
        for (++it; it != all.end() && it->rfind("INFORMATION: Checking for OBD on ", 0) != 0; ++it) out.push_back(*it);
        return out;
    }
    // Two prefixes are needed because a device failure begins with "J2534", so a test for
    // "FAILURE: " at position 0 would miss it. An empty result therefore means that neither the
    // engine nor the device calls logged a failure.
    Lines Failures() {
        Lines out;
        for (const std::string &line : Findings())
            if (line.rfind("FAILURE: ", 0) == 0 || line.rfind("J2534 FAILURE:", 0) == 0) out.push_back(line);
        return out;
    }
    // Ids come out in slot order, so comparing this list with an expected one checks which slot an
    // ECU has as well as which ECUs were found.
    std::vector<uint32_t> EcuIds() {
        std::vector<uint32_t> ids;
        for (int i = 0; i < gEcuCount; i++) ids.push_back(GetEcuId(i));
        return ids;
    }
};

// Row 0 of the rotation with 500 and 250 kbit/s: the order every entry is tried in.
const Lines kAllChecked = {
    "INFORMATION: Checking for OBD on J1850PWM protocol",
    "INFORMATION: Checking for OBD on J1850VPW protocol",
    "INFORMATION: Checking for OBD on ISO9141 protocol",
    "INFORMATION: Checking for OBD on ISO14230 Fast Init protocol",
    "INFORMATION: Checking for OBD on ISO14230 protocol",
    "INFORMATION: Checking for OBD on 500K ISO15765 11 Bit protocol",
    "INFORMATION: Checking for OBD on 250K ISO15765 11 Bit protocol",
    "INFORMATION: Checking for OBD on 500K ISO15765 29 Bit protocol",
    "INFORMATION: Checking for OBD on 250K ISO15765 29 Bit protocol",
};

// One vehicle per row, with the lines and ids its determination must give. On 29-bit CAN the ECU
// address is the low byte of the id: address 3D in the last row is expected as 0x18DAF13D, while
// an 11-bit id such as 7E8 is used unchanged.
struct ClassCase {
    // Used both as the index into kProtocolNames and as the ProtocolClass the current entry must
    // have after the search, so the name table and the master table have to agree.
    int protocolClass;
    std::vector<std::string> ecus;  // ECU ids; K-line ECUs get key bytes
    // Null for the protocols without K-line initialisation; the test hands EcuJson an empty string
    // in its place.
    const char *keyBytes;
    Lines block;                    // the found entry's lines
    std::vector<uint32_t> ids;      // GetEcuId of each slot
} const kClassCases[] = {
    {0, {"10"}, nullptr,
     {"INFORMATION: Checking for OBD on J1850PWM protocol", "INFORMATION: 1 OBD ECU(s) found",
      "INFORMATION: OBD on J1850PWM protocol detected"},
     {0x10}},
    {1, {"10", "18", "28"}, nullptr,
     {"INFORMATION: Checking for OBD on J1850VPW protocol", "INFORMATION: 3 OBD ECU(s) found",
      "INFORMATION: OBD on J1850VPW protocol detected"},
     {0x10, 0x18, 0x28}},
    {2, {"10", "1A"}, "08 08",
     {"INFORMATION: Checking for OBD on ISO9141 protocol", "INFORMATION: Keyword 1 = $08   Keyword 2 = $08",
      "INFORMATION: 2 OBD ECU(s) found", "INFORMATION: OBD on ISO9141 protocol detected"},
     {0x10, 0x1A}},
    {2, {"10"}, "94 94",
     {"INFORMATION: Checking for OBD on ISO9141 protocol", "INFORMATION: Keyword 1 = $94   Keyword 2 = $94",
      "INFORMATION: 1 OBD ECU(s) found", "INFORMATION: OBD on ISO9141 protocol detected"},
     {0x10}},
    {3, {"10"}, "EF 8F",
     {"INFORMATION: Checking for OBD on ISO14230 Fast Init protocol",
      "INFORMATION: ECU $10   Keyword 1 = $EF   Keyword 2 = $8F", "INFORMATION: 1 OBD ECU(s) found",
      "INFORMATION: OBD on ISO14230 Fast Init protocol detected"},
     {0x10}},
    {4, {"10", "11"}, "E9 8F",
     {"INFORMATION: Checking for OBD on ISO14230 protocol", "INFORMATION: Keyword 1 = $E9   Keyword 2 = $8F",
      "INFORMATION: 2 OBD ECU(s) found", "INFORMATION: OBD on ISO14230 protocol detected"},
     {0x10, 0x11}},
    {5, {"7E8", "7E9", "7EA"}, nullptr,
     {"INFORMATION: Checking for OBD on 500K ISO15765 11 Bit protocol", "INFORMATION: 3 OBD ECU(s) found",
      "INFORMATION: OBD on 500K ISO15765 11 Bit protocol detected"},
     {0x7E8, 0x7E9, 0x7EA}},
    {6, {"10"}, nullptr,
     {"INFORMATION: Checking for OBD on 500K ISO15765 29 Bit protocol",
      "INFORMATION: ECU#1: Target Address 10(hex)", "INFORMATION: 1 OBD ECU(s) found",
      "INFORMATION: OBD on 500K ISO15765 29 Bit protocol detected"},
     {0x18DAF110}},
    {7, {"7E8"}, nullptr,
     {"INFORMATION: Checking for OBD on 250K ISO15765 11 Bit protocol", "INFORMATION: 1 OBD ECU(s) found",
      "INFORMATION: OBD on 250K ISO15765 11 Bit protocol detected"},
     {0x7E8}},
    {8, {"00", "3D"}, nullptr,
     {"INFORMATION: Checking for OBD on 250K ISO15765 29 Bit protocol",
      "INFORMATION: ECU#1: Target Address 00(hex)", "INFORMATION: ECU#2: Target Address 3D(hex)",
      "INFORMATION: 2 OBD ECU(s) found", "INFORMATION: OBD on 250K ISO15765 29 Bit protocol detected"},
     {0x18DAF100, 0x18DAF13D}},
};

// Puts a vehicle of each class before the same search list. A hit must not end the search: even
// the J1850PWM vehicle, found at the first entry, has to show all nine "Checking" lines. Without
// that a second protocol family on the vehicle would go unnoticed.
TEST_F(DetermineTest, FindsEveryProtocolClassAndTriesTheWholeList) {
    for (const ClassCase &c : kClassCases) {
        SCOPED_TRACE(kProtocolNames[c.protocolClass]);
        MarkLog();
        // Failure counts are compared with zero at the end of the pass, and the ECU list of a
        // first determination is held against later ones, so nothing may carry over from the row
        // before.
        ResetEngineGlobals();
        ResetLogGlobals();
        VehicleAnswers answers;
        answers.Ecus = static_cast<int>(c.ecus.size());
        // A year before 2008 keeps the older protocols acceptable; the table of allowed protocols
        // below has ISO9141 refused for US_OBDII in 2008 and accepted in 2007.
        answers.ModelYear = 2005;
        // This answer puts both bit rates on the search list. Classes 7 and 8 need it, as they are
        // 250K entries.
        answers.Iso15765Type = 2;
        Answer(answers);
        UnbindSimulator();
        BindSimulator();
        std::vector<std::string> ecus;
        for (const std::string &id : c.ecus) ecus.push_back(EcuJson(id, c.keyBytes ? c.keyBytes : ""));
        LoadVehicleJson(VehicleJson(kProtocolNames[c.protocolClass], ecus));

        EXPECT_EQ(DetermineProtocol(), PASS);
        EXPECT_EQ(gLinkEstablished, 1);
        // The search goes on after the hit, so this also checks that the current entry is set back
        // to the one found and does not stay at the last one tried.
        EXPECT_EQ(CurrentProtocol().ProtocolClass, static_cast<uint32_t>(c.protocolClass));
        EXPECT_EQ(Block(kProtocolNames[c.protocolClass]), c.block);
        Lines checked;
        for (const std::string &line : Findings())
            if (line.rfind("INFORMATION: Checking for OBD on ", 0) == 0) checked.push_back(line);
        EXPECT_EQ(checked, kAllChecked);
        EXPECT_EQ(EcuIds(), c.ids);
        EXPECT_EQ(GetFailureCount(), 0u);
        EXPECT_EQ(gJ2534FailureCount, 0u);
        DisconnectProtocol();
    }
}

// Two protocol families answering OBD is a failure, even when each is fine alone.
struct MultipleCase {
    // The second ECU of each vehicle carries its own "protocol" member, which places it on another
    // protocol than the vehicle's. That is how one simulated vehicle answers on two.
    const char *name;
    std::string vehicle;
} const kMultipleCases[] = {
    {"500K 11-bit and 29-bit",
     VehicleJson("500K ISO15765 11 Bit",
                 {EcuJson("7E8"), EcuJson("10", "", "\"protocol\": \"500K ISO15765 29 Bit\"")})},
    {"ISO 14230 fast and five-baud initialisation",
     VehicleJson("ISO14230 Fast Init",
                 {EcuJson("10", "E9 8F"), EcuJson("11", "E9 8F", "\"protocol\": \"ISO14230\"")})},
};

// Both families answer correctly and with the right ECU count, so the conflict is the one reason
// left to fail. It has to be logged exactly once and as the last line, and the link must not count
// as established.
TEST_F(DetermineTest, ASecondProtocolFamilyFails) {
    for (const MultipleCase &c : kMultipleCases) {
        SCOPED_TRACE(c.name);
        MarkLog();
        ResetEngineGlobals();
        answers_.Ecus = 1;  // each family on its own has the operator's count
        Answer(answers_);
        UnbindSimulator();
        BindSimulator();
        LoadVehicleJson(c.vehicle);
        EXPECT_EQ(DetermineProtocol(), FAIL);
        EXPECT_EQ(gLinkEstablished, 0);
        const Lines findings = Findings();
        EXPECT_EQ(std::count(findings.begin(), findings.end(), "FAILURE: Multiple protocols supporting OBD detected"), 1);
        EXPECT_EQ(findings.back(), "FAILURE: Multiple protocols supporting OBD detected");
    }
}

// Which protocols a compliance type allows, from which model year.
struct AllowedCase {
    // Compliance type, model year and protocol class together decide the result. The first three
    // rows show the limit: for US_OBDII class 2 is refused in 2008 but accepted in 2007, and class
    // 6 is still accepted in 2008. The refusal text depends on the compliance type, so it is part
    // of the row.
    int complianceType;
    int modelYear;
    int protocolClass;
    const char *failure;  // null: allowed
} const kAllowedCases[] = {
    {US_OBDII, 2008, 2, "FAILURE: Current protocol is not allowed for OBD"},
    {US_OBDII, 2007, 2, nullptr},
    {US_OBDII, 2008, 6, nullptr},
    {HD_OBD, 2010, 7, "FAILURE: Current protocol is not allowed for OBD"},
    {EOBD_WITH_IUMPR, 2014, 7, nullptr},
    {EOBD_NO_IUMPR, 2014, 1, "FAILURE: Current protocol is not allowed for EOBD"},
    {HD_EOBD, 2013, 1, nullptr},
    {HD_IOBD_NO_IUMPR, 2001, 4, "FAILURE: Current protocol is not allowed for HD_IOBD"},
    {CNOBD, 2001, 7, "FAILURE: Current protocol is not allowed for China OBD"},
    {IOBD_NO_IUMPR, 2020, 0, nullptr},  // no rule for India light duty
};

// The vehicle itself is faultless in each row, with one ECU and key bytes its protocol accepts, so
// a failure can come from the compliance rule alone.
TEST_F(DetermineTest, TheProtocolMustBeAllowedForTheComplianceTypeAndYear) {
    for (const AllowedCase &c : kAllowedCases) {
        SCOPED_TRACE(testing::Message() << c.complianceType << " " << c.modelYear << " " << c.protocolClass);
        MarkLog();
        ResetEngineGlobals();
        VehicleAnswers answers;
        answers.Ecus = 1;
        answers.ComplianceType = c.complianceType;
        answers.ModelYear = c.modelYear;
        answers.Iso15765Type = 2;
        Answer(answers);
        UnbindSimulator();
        BindSimulator();
        // Classes 2 to 4 are the K-line ones and need key bytes; classes 6 and 8 are 29-bit CAN
        // and take an ECU address instead of an 11-bit id. Class 4 thus gives "10" with "E9 8F",
        // class 2 gives "10" with "08 08", and class 7 gives "7E8" with no key bytes.
        const bool kLine = c.protocolClass >= 2 && c.protocolClass <= 4;
        const bool can29 = c.protocolClass == 6 || c.protocolClass == 8;
        LoadVehicleJson(VehicleJson(kProtocolNames[c.protocolClass],
                                    {EcuJson(can29 ? "10" : c.protocolClass >= 5 ? "7E8" : "10",
                                             kLine ? (c.protocolClass == 2 ? "08 08" : "E9 8F") : "")}));
        EXPECT_EQ(DetermineProtocol(), c.failure ? FAIL : PASS);
        const Lines findings = Findings();
        // A refusal has to be the last thing logged. An allowed protocol must leave no failure
        // line of either kind, which is stricter than looking at the result alone.
        if (c.failure)
            EXPECT_EQ(findings.back(), c.failure);
        else
            EXPECT_EQ(Failures(), Lines{});
        DisconnectProtocol();
    }
}

// The override has no "times" member, so the ECU answers busy to every PID $00 request and the
// retry limit is what ends the exchange.
TEST_F(DetermineTest, BusyAnswersEndAtTheRetryLimit) {
    answers_.Ecus = 1;
    Answer(answers_);
    LoadVehicleJson(VehicleJson("500K ISO15765 11 Bit",
                                {EcuJson("7E8", "", "\"overrides\": [{\"request\": \"01 00\", \"nrc\": \"21\"}]")}));
    EXPECT_EQ(DetermineProtocol(), FAIL);
    Lines expected = {"INFORMATION: Checking for OBD on 500K ISO15765 11 Bit protocol"};
    // One busy answer logs two lines, so the block holds 2 * MAX_REQUEST_RETRIES lines between its
    // header and the final failure. Taking the count from the constant keeps the test valid if the
    // limit changes.
    for (int i = 0; i < MAX_REQUEST_RETRIES; i++) {
        expected.push_back("INFORMATION: ECU 7E8  Received negative response code");
        expected.push_back("INFORMATION: ECU 7E8  SID $01 supported. Busy.");
    }
    expected.push_back("FAILURE: Maximum number of Request retries");
    EXPECT_EQ(Block("500K ISO15765 11 Bit"), expected);
    // The failure ends the search: the 29-bit entry is not tried.
    EXPECT_TRUE(Block("500K ISO15765 29 Bit").empty());
}

// With "times" at 1 the ECU is busy once and then answers normally. The scan has to repeat the
// request to the same address, so address 10 appears twice in the log but is counted as one ECU.
TEST_F(DetermineTest, BusyDuringThe29BitScanIsAskedAgain) {
    answers_.Ecus = 1;
    Answer(answers_);
    LoadVehicleJson(VehicleJson(
        "500K ISO15765 29 Bit",
        {EcuJson("10", "", "\"overrides\": [{\"request\": \"01 00\", \"nrc\": \"21\", \"times\": 1}]")}));
    EXPECT_EQ(DetermineProtocol(), PASS);
    EXPECT_EQ(Block("500K ISO15765 29 Bit"),
              (Lines{"INFORMATION: Checking for OBD on 500K ISO15765 29 Bit protocol",
                     "INFORMATION: ECU#1: Target Address 10(hex) BUSY REPEAT REQUEST",
                     "INFORMATION: ECU#1: Target Address 10(hex)", "INFORMATION: 1 OBD ECU(s) found",
                     "INFORMATION: OBD on 500K ISO15765 29 Bit protocol detected"}));
}

// Three determinations without a reset of the engine globals between them. The first stores its
// ECUs in gInitialEcuList and clears gFirstConnect; the later ones are measured against that and
// against the operator's count.
TEST_F(DetermineTest, ALaterDeterminationMustFindTheSameEcus) {
    answers_.Ecus = 3;
    Answer(answers_);
    LoadVehicleJson(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8"), EcuJson("7E9"), EcuJson("7EA")}));
    ASSERT_EQ(DetermineProtocol(), PASS);
    EXPECT_EQ(gInitialEcuList.EcuCount, 3);
    EXPECT_EQ(gFirstConnect, 0);

    // The same vehicle again: the device is re-opened and the same ECUs answer.
    MarkLog();
    EXPECT_EQ(DetermineProtocol(), PASS);
    EXPECT_EQ(GetFailureCount(), 0u);

    // One ECU has stopped answering.
    std::string error;
    // The vehicle is replaced under a bound device and the globals are left alone; a reset here
    // would turn the next determination into a first one.
    ASSERT_TRUE(LoadSimVehicleJson(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8"), EcuJson("7EA")}), &error));
    MarkLog();
    EXPECT_EQ(DetermineProtocol(), FAIL);
    // Two ECUs against the three entered fail on the count, and the block holds no complaint about
    // ids, although 7E9 is gone.
    EXPECT_EQ(Block("500K ISO15765 11 Bit"),
              (Lines{"INFORMATION: Checking for OBD on 500K ISO15765 11 Bit protocol", "INFORMATION: 2 OBD ECU(s) found",
                     "FAILURE: Number of OBD-II ECUs currently detected (2) does not match the number previously "
                     "entered (3)."}));
    EXPECT_EQ(gLinkEstablished, 0);
}

// What a later determination finds instead of the first one's single ECU 7E8.
struct LaterCase {
    // The vehicles here have one ECU, as the operator entered, so the count check passes and the
    // comparison with the first determination has to catch the change. A move from 11-bit to
    // 29-bit CAN is expected as an id mismatch, while a move to ISO9141 is reported as a different
    // protocol.
    const char *name;
    std::string vehicle;
    const char *failure;  // the determination's last line
} const kLaterCases[] = {
    {"another protocol", VehicleJson("ISO9141", {EcuJson("10", "08 08")}),
     "FAILURE: Different protocol (ISO9141) than initial connect."},
    {"another ECU on the same protocol", VehicleJson("500K ISO15765 29 Bit", {EcuJson("10")}),
     "FAILURE: ECU ID 18DAF110 doesn't match IDs from initial connect"},
    {"another 11-bit ECU", VehicleJson("500K ISO15765 11 Bit", {EcuJson("7EB")}),
     "FAILURE: ECU ID 7EB doesn't match IDs from initial connect"},
};

// Each pass makes a first determination with 7E8, swaps the vehicle without resetting the globals,
// and determines again. The mark between the two keeps the first run's lines out of the check.
TEST_F(DetermineTest, ALaterDeterminationFindingOtherEcusFails) {
    for (const LaterCase &c : kLaterCases) {
        SCOPED_TRACE(c.name);
        ResetEngineGlobals();
        answers_.Ecus = 1;
        Answer(answers_);
        UnbindSimulator();
        BindSimulator();
        LoadVehicleJson(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8")}));
        ASSERT_EQ(DetermineProtocol(), PASS);
        std::string error;
        ASSERT_TRUE(LoadSimVehicleJson(c.vehicle, &error)) << error;
        MarkLog();
        EXPECT_EQ(DetermineProtocol(), FAIL);
        EXPECT_EQ(Findings().back(), c.failure);
    }
}

// Twelve 29-bit ECUs face a device with ten flow control filters, so the first attempt cannot
// serve them all. The engine has to warn, change to J2534-2 mode and still find all twelve in the
// same determination, with no failure counted on the way.
TEST_F(DetermineTest, MoreEcusThanTheDeviceHasFiltersSwitchesToJ2534Mode2) {
    answers_.Ecus = 12;
    answers_.Iso15765Type = 3;
    answers_.ModelYear = 2007;  // 250 kbit/s is allowed before 2008
    Answer(answers_);
    std::vector<std::string> ecus;
    for (int i = 0; i < 12; i++) {
        // Two hex digits and the terminating null. The addresses run from 10 to 1B (0x10 + 11),
        // which is why slot 11 must hold 0x18DAF11B.
        char id[3];
        snprintf(id, sizeof id, "%02X", 0x10 + i);
        ecus.push_back(EcuJson(id));
    }
    LoadVehicleJson(VehicleJson("250K ISO15765 29 Bit", ecus, "\"device\": {\"flow_control_filters\": 10}"));
    EXPECT_EQ(DetermineProtocol(), PASS);
    EXPECT_EQ(gJ2534Mode2, 1);
    // The mode change shortens the delay between requests as well: the channel tests expect 300
    // after an ordinary connect.
    EXPECT_EQ(gInterRequestDelay, 50u);
    const Lines findings = Findings();
    EXPECT_EQ(std::count(findings.begin(), findings.end(),
                         "WARNING: J2534-1 mode will not support required number of ECUs."),
              1);
    EXPECT_EQ(std::count(findings.begin(), findings.end(), "Atempting J2534-2 mode."), 1);
    EXPECT_EQ(std::count(findings.begin(), findings.end(), "INFORMATION: 12 OBD ECU(s) found"), 1);
    EXPECT_EQ(gEcuCount, 12);
    EXPECT_EQ(GetEcuId(11), 0x18DAF11Bu);
    EXPECT_EQ(GetFailureCount(), 0u);
    EXPECT_EQ(gJ2534FailureCount, 0u);

    // The next determination re-opens the device in J2534-2 mode at once.
    MarkLog();
    // gJ2534Mode2 is still set from the run before, so the warning and the switch are not
    // repeated; the twelve ECUs must be found at the first attempt.
    EXPECT_EQ(DetermineProtocol(), PASS);
    const Lines again = Findings();
    EXPECT_EQ(std::count(again.begin(), again.end(), "Atempting J2534-2 mode."), 0);
    EXPECT_EQ(std::count(again.begin(), again.end(), "INFORMATION: 12 OBD ECU(s) found"), 1);
    EXPECT_EQ(Failures(), Lines{});
}

// A real vehicle's ECUs do not answer in a fixed order. A later
// determination that hears them in another order gives each ECU back its own
// slot, with its support lists and the values saved for it.
TEST_F(DetermineTest, EcusKeepTheirSlotsWhateverOrderTheyAnswerIn) {
    answers_.Ecus = 2;
    Answer(answers_);
    // 7E8 knows the vehicle speed (PID $0D), 7E9 does not; the quicker answers first.
    auto vehicle = [](int delay7E8, int delay7E9) {
        // The delays decide who answers first: (5, 9) lets 7E8 lead and (9, 5) lets 7E9 lead, with
        // the same PIDs in both vehicles.
        return VehicleJson("500K ISO15765 11 Bit",
                           {"{\"id\": \"7E8\", \"delay_ms\": " + std::to_string(delay7E8) +
                                ", \"pids\": {\"05\": 90, \"0D\": 50}}",
                            "{\"id\": \"7E9\", \"delay_ms\": " + std::to_string(delay7E9) + ", \"pids\": {\"05\": 90}}"});
    };
    LoadVehicleJson(vehicle(5, 9));
    ASSERT_EQ(DetermineProtocol(), PASS);
    ASSERT_EQ(EcuIds(), (std::vector<uint32_t>{0x7E8, 0x7E9}));
    // The Vin field serves as a label here. Each slot is marked with the id of its ECU, "7E8" in
    // slot 0 and "7E9" in slot 1, so data that ends up with the wrong ECU after the second
    // determination can be seen.
    for (int i = 0; i < gEcuCount; i++) snprintf(gstEcuSIDData[i].Vin, sizeof gstEcuSIDData[i].Vin, "%X", GetEcuId(i));

    std::string error;
    ASSERT_TRUE(LoadSimVehicleJson(vehicle(9, 5), &error)) << error;
    MarkLog();
    ASSERT_EQ(DetermineProtocol(), PASS);
    EXPECT_EQ(Failures(), Lines{});
    EXPECT_EQ(EcuIds(), (std::vector<uint32_t>{0x7E8, 0x7E9}));
    // Correct ids alone would not be enough, since they could be put in order while the stored
    // data stayed behind. The label must still match the id of its slot.
    for (int i = 0; i < gEcuCount; i++) {
        char id[20];
        snprintf(id, sizeof id, "%X", GetEcuId(i));
        EXPECT_STREQ(gstEcuSIDData[i].Vin, id);
    }
    // Each ECU is judged by its own support list: no "Unsupported SID $01 PID $0D".
    MarkLog();
    EXPECT_EQ(RequestSid({0x01, 1, {0x0D}}, 0), PASS);
    EXPECT_EQ(Findings(), Lines{});
    // Slot 0 holds the PID byte and one byte of speed. Slot 1 stays empty, and its silence must
    // not be an error because 7E9 does not list the PID as supported.
    EXPECT_EQ(gstResponse[0].Sid01Size, 2);
    EXPECT_EQ(gstResponse[1].Sid01Size, 0);
}

}  // namespace

namespace {

// More ECUs answer than the operator entered, more even than there are slots
// (the number entered + 5): the count and every identifier are the real ones.
struct TooManyCase {
    // With one ECU entered there are 1 + 5 = 6 slots. In the first row 7E8 to 7ED fill them, and
    // 7EE and 7EF each give a failure and a line with their id. The three ECUs of the second row
    // fit, so only the count is wrong. The total in the last line includes ECUs without a slot.
    const char *protocol;
    std::vector<std::string> ecus;  // in answer order
    int entered;
    const char *keyBytes;
    Lines block;  // the found entry's lines
} const kTooManyCases[] = {
    {"500K ISO15765 11 Bit",
     {"7E8", "7E9", "7EA", "7EB", "7EC", "7ED", "7EE", "7EF"},
     1,
     nullptr,
     {"INFORMATION: Checking for OBD on 500K ISO15765 11 Bit protocol", "FAILURE: Too many OBD ECU responses",
      "INFORMATION: ECU 7EE  has no slot: kavel keeps the answers of 6 ECUs (the number entered + 5)",
      "FAILURE: Too many OBD ECU responses",
      "INFORMATION: ECU 7EF  has no slot: kavel keeps the answers of 6 ECUs (the number entered + 5)",
      "INFORMATION: 8 OBD ECU(s) found",
      "FAILURE: Number of OBD-II ECUs currently detected (8) does not match the number previously entered (1)."}},
    {"500K ISO15765 11 Bit",
     {"7E8", "7E9", "7EA"},
     1,
     nullptr,
     {"INFORMATION: Checking for OBD on 500K ISO15765 11 Bit protocol", "INFORMATION: 3 OBD ECU(s) found",
      "FAILURE: Number of OBD-II ECUs currently detected (3) does not match the number previously entered (1)."}},
};

}  // namespace

// Runs a first determination per row and checks that running out of slots neither cuts the ECU
// count short nor hides who answered.
TEST_F(DetermineTest, MoreEcusThanEnteredAreCountedAndNamed) {
    for (const TooManyCase &c : kTooManyCases) {
        SCOPED_TRACE(c.ecus.size());
        ResetEngineGlobals();
        answers_.Ecus = c.entered;
        Answer(answers_);
        UnbindSimulator();
        BindSimulator();
        std::vector<std::string> ecus;
        for (const std::string &id : c.ecus) ecus.push_back(EcuJson(id, c.keyBytes ? c.keyBytes : ""));
        LoadVehicleJson(VehicleJson(c.protocol, ecus));
        MarkLog();
        EXPECT_EQ(DetermineProtocol(), FAIL);
        // Lines after the expected ones are cut off before the comparison. Taking the smaller size
        // matters: a block that is too short keeps its length, where a plain resize would pad it
        // with empty lines.
        Lines block = Block(c.protocol);
        // The first request of the check (PID $00) is what counts the ECUs.
        block.resize(std::min(block.size(), c.block.size()));
        EXPECT_EQ(block, c.block);
        // An ECU without a slot has no stored id to print, so a line naming "ECU 0" would mean the
        // id was read from somewhere other than the answer itself.
        for (const std::string &line : Findings()) EXPECT_EQ(line.find("ECU 0 "), std::string::npos) << line;
    }
}

namespace {

// What a failed determination says it tried. Columns: what the case shows;
// the vehicle; the operator's ECU count; an entry point made to fail on
// every call (SIM_ENTRY_COUNT: none) and its status; the lines that follow
// "Protocol determination unsuccessful." (the 500k-only list, row 0).
struct AccountCase {
    const char *name;
    std::string vehicle;
    int ecus;
    // SIM_ENTRY_COUNT stands for no fault. The test then injects nothing and the status column is
    // not used.
    SimEntryPoint failing;
    int32_t status;
    Lines account;
};

// The voltage is part of the text. None of the vehicles below sets "battery_mv", so 12.600V is
// what the simulated device reads by default. The string has to be defined above the table that
// copies it, because objects in one source file are initialised in order.
const std::string kNoObdHint =
    "INFORMATION: No ECU answered OBD on any protocol: check that the ignition is on, that the interface sits "
    "firmly in the vehicle's diagnostic connector, and the battery voltage read at the start (12.600V)";

// The hint closes each account in which no protocol was accepted, including the one where an ECU
// answered but was rejected. The last row ends without it. In the row with the failing connect,
// the 29-bit entry has a wording of its own: it names PassThruConnect(29Bit) and an interface
// error.
const AccountCase kAccountCases[] = {
    // A five-baud ECU wakes to either K-line initialisation; its key bytes
    // are neither ISO 9141's nor ISO 14230's.
    {"K-line key bytes that are not OBD's",
     VehicleJson("ISO14230", {EcuJson("10", "EF 0F")}),
     1,
     SIM_ENTRY_COUNT,
     0,
     {"INFORMATION: Tried J1850PWM: no answer", "INFORMATION: Tried J1850VPW: no answer",
      "INFORMATION: Tried ISO9141: answered, but not OBD: key bytes $EF $0F",
      "INFORMATION: Tried ISO14230 Fast Init: initialisation failed: no key bytes (PassThruIoctl(FAST_INIT) returned "
      "ERR_FAILED)",
      "INFORMATION: Tried ISO14230: answered, but not OBD: key bytes $EF $0F",
      "INFORMATION: Tried 500K ISO15765 11 Bit: no answer", "INFORMATION: Tried 500K ISO15765 29 Bit: no answer",
      kNoObdHint}},
    {"a library without the protocols",
     VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8")}),
     1,
     SIM_CONNECT,
     ERR_NOT_SUPPORTED,
     {"INFORMATION: Tried J1850PWM: the interface would not connect (PassThruConnect returned ERR_NOT_SUPPORTED)",
      "INFORMATION: Tried J1850VPW: the interface would not connect (PassThruConnect returned ERR_NOT_SUPPORTED)",
      "INFORMATION: Tried ISO9141: the interface would not connect (PassThruConnect returned ERR_NOT_SUPPORTED)",
      "INFORMATION: Tried ISO14230 Fast Init: the interface would not connect (PassThruConnect returned "
      "ERR_NOT_SUPPORTED)",
      "INFORMATION: Tried ISO14230: the interface would not connect (PassThruConnect returned ERR_NOT_SUPPORTED)",
      "INFORMATION: Tried 500K ISO15765 11 Bit: the interface would not connect (PassThruConnect returned "
      "ERR_NOT_SUPPORTED)",
      "INFORMATION: Tried 500K ISO15765 29 Bit: the interface reported an error (PassThruConnect(29Bit) returned "
      "ERR_NOT_SUPPORTED)",
      kNoObdHint}},
    // The request engine rejects the answer (one ECU where the operator said two).
    {"answers that fail a check",
     VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8")}),
     2,
     SIM_ENTRY_COUNT,
     0,
     JoinLines({{"INFORMATION: Tried J1850PWM: no answer", "INFORMATION: Tried J1850VPW: no answer"},
                SilentKLineAccount(),
                {"INFORMATION: Tried 500K ISO15765 11 Bit: answered, but not as OBD requires",
                 "INFORMATION: Tried 500K ISO15765 29 Bit: no answer", kNoObdHint}})},
    // OBD was found, twice: nothing to check at the vehicle.
    {"two protocol families",
     VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8"), EcuJson("10", "", "\"protocol\": \"500K ISO15765 29 Bit\"")}),
     1,
     SIM_ENTRY_COUNT,
     0,
     JoinLines({{"INFORMATION: Tried J1850PWM: no answer", "INFORMATION: Tried J1850VPW: no answer"},
                SilentKLineAccount(),
                {"INFORMATION: Tried 500K ISO15765 11 Bit: OBD answered (1 ECU(s))",
                 "INFORMATION: Tried 500K ISO15765 29 Bit: OBD answered (1 ECU(s))"}})},
};

}  // namespace

// The account is written by LogProtocolDeterminationFailure() from what DetermineProtocol() left
// behind, so the two must run in this order with no reset between them. The log is marked in
// between so that the search's own lines do not mix with the account.
TEST_F(DetermineTest, AFailedDeterminationSaysWhatEachProtocolCameTo) {
    for (const AccountCase &c : kAccountCases) {
        SCOPED_TRACE(c.name);
        ResetEngineGlobals();
        answers_.Ecus = c.ecus;
        Answer(answers_);
        UnbindSimulator();
        BindSimulator();
        LoadVehicleJson(c.vehicle);
        // The fault is set after the device is bound and the vehicle loaded, and just before the
        // determination, so it is the search that meets it.
        if (c.failing != SIM_ENTRY_COUNT) {
            ASSERT_TRUE(SimInjectError(c.failing, 0, c.status, SIM_FAIL_ALWAYS));
        }
        EXPECT_EQ(DetermineProtocol(), FAIL);
        MarkLog();
        LogProtocolDeterminationFailure();
        Lines expected = {"FAILURE: Protocol determination unsuccessful."};
        expected.insert(expected.end(), c.account.begin(), c.account.end());
        EXPECT_EQ(Findings(), expected);
        // A SIM_FAIL_ALWAYS fault does not wear off by itself, so it is lifted before the next
        // row.
        SimClearInjectedErrors();
    }
}

// A connect the interface refuses while it reads no battery voltage: the
// vehicle is not powered, and the status line says so.
TEST_F(DetermineTest, AConnectFailingWithoutBatteryVoltageSaysWhatToCheck) {
    // The same refused connect is run twice. 12600 mV is the counter-check: the failure is
    // identical, but the advice about the battery must be missing.
    for (const int mv : {0, 12600}) {
        SCOPED_TRACE(mv);
        ResetEngineGlobals();
        answers_.Ecus = 1;
        Answer(answers_);
        UnbindSimulator();
        BindSimulator();
        LoadVehicleJson(VehicleJson("500K ISO15765 11 Bit", {EcuJson("7E8")}, "\"battery_mv\": " + std::to_string(mv)));
        ASSERT_TRUE(SimInjectError(SIM_CONNECT, 0, ERR_FAILED, SIM_FAIL_ALWAYS));
        // 0 mV is below the 11.000V limit, so the engine asks whether to continue, and the search
        // is reached only with a Yes. At 12600 mV there is no question, and an answer left in the
        // queue would fail the check at the end of the pass.
        if (mv == 0) console_.Answer("y");  // go on with a LOW battery
        MarkLog();
        EXPECT_EQ(DetermineProtocol(), FAIL);
        const Lines block = Block("J1850PWM");
        // The advice is the one extra line at 0 mV. This has to be an ASSERT, since the lines
        // below index the block and would read past its end if it were shorter.
        ASSERT_EQ(block.size(), mv == 0 ? 4u : 3u);
        EXPECT_EQ(block[1].rfind("J2534 FAILURE:  PassThruConnect returned 7  PassThruGetLastError=simulated fault", 0),
                  0u)
            << block[1];
        EXPECT_EQ(block[2], "INFORMATION: J2534 status 7 is ERR_FAILED");
        if (mv == 0) {
            EXPECT_EQ(block[3],
                      "INFORMATION: The interface reads no battery voltage: check that the vehicle's battery is "
                      "connected and charged, that the ignition is on and that the interface sits firmly in the "
                      "vehicle's diagnostic connector");
        }
        EXPECT_EQ(console_.AnswersLeft(), 0u);
        SimClearInjectedErrors();
    }
}
