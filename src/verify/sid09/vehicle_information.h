// vehicle_information.h - the service $09 step of Test 5.17 and the counter checks of Tests 9.22 and 9.23
//
// The driver decides from the vehicle the operator described which INFs each
// ECU must, may or must not announce, asks every ECU for each INF that some
// ECU announces, hands each answer to the checker of that INF (its own steps
// for the count INFs, the VIN, CALIDs and CVNs, the others through
// FindInfChecker), and ends with the rules over the whole vehicle. Every
// finding is a FAILURE or WARNING line through Log; a WARNING never fails.
#pragma once

#include <cstdint>

#include "log/user_input.h"

// One bit per ComplianceType, for the sets of compliance types the rules name.
constexpr uint16_t ComplianceBit(int type) { return type >= 0 && type < 16 ? static_cast<uint16_t>(1u << type) : 0; }

// The compliance-type sets of the service $09 rules. Columns: compliance
// type; US set (the ECU-name and CVN rules apply); IUMPR set; Neither set
// (INF $08 or $0B must be supported); No-IPT set (an IPT answer is required
// whatever the model year). The sets are as uneven as the rules that use them.
struct ComplianceSetRow {
    int Type;
    bool Us, Iumpr, Neither, NoIpt;
};
// clang-format off
inline constexpr ComplianceSetRow kComplianceSets[] = {
    {US_OBDII,         true,  true,  false, false},
    {EOBD_WITH_IUMPR,  false, true,  true,  true},
    {EOBD_NO_IUMPR,    false, false, false, false},
    {HD_OBD,           true,  true,  false, false},
    {HD_EOBD,          false, true,  true,  true},
    {IOBD_NO_IUMPR,    false, false, true,  true},
    {HD_IOBD_NO_IUMPR, false, false, true,  true},
    {OBDBR_WITH_IUMPR, false, false, false, false},
    {OBDBR_NO_IUMPR,   false, false, false, true},
    {CNOBD,            true,  true,  true,  true},
};
// clang-format on

// The compliance types of one column of kComplianceSets.
constexpr uint16_t ComplianceColumn(bool ComplianceSetRow::*column) {
    uint16_t set = 0;
    for (const ComplianceSetRow &row : kComplianceSets)
        if (row.*column) set = static_cast<uint16_t>(set | ComplianceBit(row.Type));
    return set;
}
constexpr uint16_t US_SET = ComplianceColumn(&ComplianceSetRow::Us);
constexpr uint16_t IUMPR_SET = ComplianceColumn(&ComplianceSetRow::Iumpr);
constexpr uint16_t NEITHER_SET = ComplianceColumn(&ComplianceSetRow::Neither);
constexpr uint16_t NO_IPT_SET = ComplianceColumn(&ComplianceSetRow::NoIpt);
constexpr uint16_t US_AND_HD = ComplianceBit(US_OBDII) | ComplianceBit(HD_OBD);  // "US OBD II" and "HD OBD"
constexpr uint16_t ANY_COMPLIANCE = 0xFFFF;

// Whether the operator's compliance type is in `set`.
inline bool ComplianceIn(uint16_t set) { return (set & ComplianceBit(gUserInput.ComplianceType)) != 0; }

// Test 5.17: the INF support check, the support rules, every announced INF
// asked and checked, the rules over the whole vehicle and, on ISO 15765, the
// group support requests. PASS only when no FAILURE was logged during the
// call and no checker failed.
int VerifyVehicleInformation();

// Tests 9.22 and 9.23: the activity counters (and in Test 9.22 the lifetime
// counters of a heavy-duty vehicle from model year 2022) asked and checked by
// the rules of the test. PASS or FAIL as above.
int VerifyVehicleInformationCounters();

// The part of VerifyVehicleInformation that reads only what the ECUs
// announce (the support list in gstResponse): the pre-check of each ECU (the
// ignition type its IPT INF stands for, INF $0A and $15) and the rules on how
// many ECUs announce each INF. PASS, or FAIL when it logged a FAILURE.
int VerifyInfSupportRules();

// K-line and J1850: whether `inf` is a count INF (the number of messages of
// another INF: $01, $03, $05, $07, $09, $0C, $0E).
bool IsCountInf(uint8_t inf);
// The ECU's answer to count INF `inf`: its number (NODI) must be one the INF
// allows, else the FAILURE line (ECU, number). True when it is.
bool CheckCountInf(int ecuIndex, uint8_t inf);
