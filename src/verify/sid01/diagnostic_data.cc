// diagnostic_data.cc - the service $01 data step: every PID an ECU announces, read and judged
#include "verify/sid01/diagnostic_data.h"

#include <algorithm>
#include <cstring>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/decode.h"
#include "obd/link.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "verify/sid01/obd_sup.h"
#include "verify/sid01/pid_handlers.h"
#include "verify/sid01/readiness.h"
#include "verify/sid01/support.h"

namespace {

// ---- The required-support rules ----

constexpr unsigned Bit(int value) { return 1u << value; }
// Compliance types.
constexpr unsigned US = Bit(US_OBDII), HD_US = Bit(HD_OBD), US_HD = US | HD_US, CHINA = Bit(CNOBD);
// Bit(CNOBD + 1) - 1 sets every bit from 0 through CNOBD, and the two OBDBR bits are then cleared.
// A compliance type numbered above CNOBD would be outside the set, so rows using it would not
// match that type.
constexpr unsigned NOT_BRAZIL = (Bit(CNOBD + 1) - 1) & ~(Bit(OBDBR_WITH_IUMPR) | Bit(OBDBR_NO_IUMPR));
// Vehicle types: chassis certified light and medium duty; medium duty engine
// dyno certified; heavy duty.
constexpr unsigned LD_MD = Bit(LD) | Bit(MD), MD_DYNO = Bit(MDDC), DYNO_HD = Bit(MDDC) | Bit(HD);
// Powertrains.
constexpr unsigned HYBRIDS = Bit(SS) | Bit(HEV) | Bit(PHEV), ELECTRIC_HYBRIDS = Bit(HEV) | Bit(PHEV),
                   PLUG_IN = Bit(PHEV);

// ANY_ENGINE must stay the neutral value: it is the default of VehicleKind, and IsOfKind tests
// just the other two against the operator's CompressionIgnition answer.
enum EngineKind : uint8_t { ANY_ENGINE, SPARK, COMPRESSION };

// The vehicles a rule applies to; a zero field does not restrict.
struct VehicleKind {
    EngineKind Engine = ANY_ENGINE;
    // False means no restriction, not "other protocols only"; a rule for vehicles off ISO 15765
    // cannot be expressed with this field.
    bool Iso15765 = false;         // on ISO 15765 only
    // Zero leaves that end open: FromYear = 2010 alone takes 2010 and later, while 2019 with 2020
    // takes exactly those two years.
    int FromYear = 0, ToYear = 0;  // model years, both included
    // This set and the two below are bit masks, so one rule can name several types; bits within
    // one mask are alternatives, while the masks themselves must all match.
    unsigned Compliance = 0;       // Bit(ComplianceType) of the types
    unsigned Vehicles = 0;         // Bit(VehicleType) of the types
    unsigned Powertrains = 0;      // Bit(PowertrainType) of the powertrains
};

// Tests a rule's vehicles against the operator's entries and the current protocol. Each
// restriction given must hold, so an empty {} matches every vehicle. All three rule tables rely on
// this to pick the deciding row.
bool IsOfKind(const VehicleKind &k) {
    const UserInput &u = gUserInput;
    // An empty set accepts any value, even one out of range. Otherwise the range is tested before
    // Bit shifts, because shifting a 32-bit 1 by a negative count or by 32 or more is undefined;
    // such a value matches no non-empty set.
    auto in = [](unsigned set, int value) { return set == 0 || (value >= 0 && value < 32 && (set & Bit(value))); };
    if ((k.Engine == SPARK && u.CompressionIgnition) || (k.Engine == COMPRESSION && !u.CompressionIgnition))
        return false;
    if (k.Iso15765 && !IsIso15765()) return false;
    if ((k.FromYear && u.ModelYear < k.FromYear) || (k.ToYear && u.ModelYear > k.ToYear)) return false;
    return in(k.Compliance, u.ComplianceType) && in(k.Vehicles, u.VehicleType) && in(k.Powertrains, u.PowertrainType);
}

// What a rule does when its PIDs are missing.
enum Outcome : uint8_t {
    NOTHING,  // the vehicle's kind needs them not
    WARNS,
    FAILS,
};

// Support of one PID of a group is required. Columns: the vehicles; the
// PIDs (0 ends the list), any one of which answered meets the rule; what a
// missing group gives; whether that counts towards the summary line; the
// line. Rows of the same first PID are alternatives: the first row whose
// vehicles match decides.
struct GroupRule {
    VehicleKind When;
    // A list shorter than four is filled with zeros, which the check skips. The first PID doubles
    // as the key of the group, so alternative rows must begin with the same PID and stand next to
    // each other.
    uint8_t Pids[4];
    Outcome Result;
    // When false, the line is still logged but the closing summary can still say that all required
    // PIDs are supported.
    bool Marks;
    const char *Message;
};
// clang-format off
constexpr GroupRule kGroupRules[] = {
    {{}, {0x05, 0x67}, FAILS, true,
     "Neither SID $01 PID $05 nor $67 supported (Support of one required for all vehicles)\n"},
    {{.Engine = SPARK}, {0x0B, 0x87, 0x10, 0x66}, WARNS, true,
     "SID $01 PID $0B, $87, $10 nor $66 supported (Support of one required for gasoline vehicles)\n"},
    {{.Engine = SPARK}, {0x0F, 0x68}, WARNS, true,
     "Neither SID $01 PID $0F nor $68 supported (Support of one required for gasoline vehicles)\n"},
    {{.Engine = SPARK}, {0x13, 0x1D}, WARNS, true,
     "Neither SID $01 PID $13 nor $1D supported (Support of one required for gasoline vehicles)\n"},
    {{.Iso15765 = true}, {0x21, 0x4D}, FAILS, true,
     "Neither SID $01 PID $21 nor $4D supported (Support of one required for ISO15765 vehicles)\n"},
    {{.Engine = COMPRESSION, .FromYear = 2010, .Compliance = US_HD | CHINA}, {0x2C, 0x69}, FAILS, true,
     "Neither SID $01 PID $2C nor $69 supported (Support of one required for MY 2010 and beyond diesel vehicles)\n"},
    {{.Iso15765 = true}, {0x31, 0x4E}, FAILS, true,
     "Neither SID $01 PID $31 nor $4E supported (Support of one required for ISO15765 vehicles)\n"},
    {{.Engine = SPARK, .Iso15765 = true, .Compliance = US_HD}, {0x45, 0x6C}, FAILS, true,
     "Neither SID $01 PID $45 nor $6C supported (Support of one required for ISO15765 gasoline vehicles)\n"},
    {{.Engine = SPARK, .Iso15765 = true}, {0x45, 0x6C}, WARNS, false,
     "Neither SID $01 PID $45 nor $6C supported (Support of one required for ISO15765 gasoline vehicles)\n"},
    {{.Engine = COMPRESSION, .FromYear = 2013, .Compliance = US_HD}, {0x85, 0x9B}, FAILS, true,
     "Neither SID $01 PID $85 nor $9B supported (Support required for MY 2013 and beyond diesel vehicles)\n"},
};
// clang-format on

// A monitor PID $01 must (or, with Present, must not) announce: a FAILURE
// that counts towards the summary. Columns: the flag of the monitor support
// mask; the vehicles; whether the flag's presence is the fault; the line.
// Rows of the same flag are alternatives, the first that matches decides.
struct MonitorRule {
    // Must not be 0, because the search in VerifyRequiredPidSupport uses 0 for "no flag decided
    // yet". Rows of one flag must be adjacent, since just the last decided flag is remembered.
    uint32_t Flag;
    VehicleKind When;
    // The state of the flag that is reported: false reports a clear flag, true a set one.
    bool Present;
    const char *Message;
};
// clang-format off
constexpr MonitorRule kMonitorRules[] = {
    {MON_SUP_B0, {.Compliance = US_HD}, false,
     "SID $01 PID $01 DATA_B Bit 0 not supported (Support required for all vehicles)\n"},
    {MON_SUP_B0, {.Engine = SPARK}, false,
     "SID $01 PID $01 DATA_B Bit 0 not supported (Support required for all vehicles)\n"},
    {MON_SUP_B1, {.Compliance = US_HD}, false,
     "SID $01 PID $01 DATA_B Bit 1 not supported (Support required for all vehicles)\n"},
    {MON_SUP_C0, {.Engine = SPARK}, false,
     "SID $01 PID $01 DATA_C Bit 0 not supported (Support required for all vehicles)\n"},
    {MON_SUP_C2, {.Engine = SPARK, .Compliance = US_HD | CHINA}, false,
     "SID $01 PID $01 DATA_C Bit 2 not supported (Support required for all vehicles)\n"},
    // VerifyPid01 records no C bit 2 for compression ignition (it fails the
    // reserved bit itself), so this row holds only should it ever do.
    {MON_SUP_C2, {.Engine = COMPRESSION}, true,
     "SID $01 PID $01 DATA_C Bit 2 supported (Must be reserved for all diesel vehicles)\n"},
    {MON_SUP_C3, {.Engine = COMPRESSION, .Compliance = US_HD}, false,
     "SID $01 PID $01 DATA_C Bit 3 not supported (Support required for all vehicles)\n"},
    {MON_SUP_C7, {.Engine = COMPRESSION, .Compliance = US_HD}, false,
     "SID $01 PID $01 DATA_C Bit 7 not supported (Support required for all vehicles)\n"},
    {MON_SUP_C5, {.Compliance = US_HD}, false, "SID $01 PID $01 DATA_C Bit 5 not supported (Support required)\n"},
    {MON_SUP_C5, {.Engine = SPARK}, false, "SID $01 PID $01 DATA_C Bit 5 not supported (Support required)\n"},
    {MON_SUP_C6, {}, false, "SID $01 PID $01 DATA_C Bit 6 not supported (Support required for all vehicles)\n"},
};
// clang-format on

// Support of a single PID is required. Columns: the PID; the vehicles; what
// a missing PID gives; whether that counts towards the summary; the line
// (the PID in its placeholder). Rows of the same PID are alternatives, the
// first that matches decides (NOTHING rows end the search without a line).
struct PidRequirement {
    // The table must be sorted by this PID; the static_assert below the table enforces it.
    uint8_t Pid;
    VehicleKind When;
    Outcome Result;
    bool Marks;
    // A format that takes the PID, or nullptr exactly when Result is NOTHING.
    const char *Message;
};
// These shared lines are used as formats by Report, so each needs one hexadecimal placeholder for
// the PID.
constexpr char kGasoline[] = "SID $01 PID $%02X not supported (Support required for gasoline vehicles)\n";
constexpr char kAll[] = "SID $01 PID $%02X not supported (Support required for all vehicles)\n";
constexpr char kIsoProtocol[] = "SID $01 PID $%02X not supported (Support required for ISO15765 protocol vehicles)\n";
constexpr char kIsoGasoline[] = "SID $01 PID $%02X not supported (Support required for ISO15765 gasoline vehicles)\n";
constexpr char kPlain[] = "SID $01 PID $%02X not supported\n";
constexpr char kDiesel2010[] =
    "SID $01 PID $%02X not supported (Support required for MY 2010 and beyond diesel vehicles)\n";
constexpr char kHdDiesel2010[] =
    "SID $01 PID $%02X not supported (Support required for MY 2010 and beyond heavy duty diesel vehicles)\n";
constexpr char kHdDiesel2016[] =
    "SID $01 PID $%02X not supported (Support required for MY 2016 and beyond heavy duty diesel vehicles)\n";
constexpr char kMdDiesel2019[] =
    "SID $01 PID $%02X not supported (Support required for MY 2019 and beyond medium duty diesel vehicles)\n";
constexpr char kObdIi2019[] =
    "SID $01 PID $%02X not supported (Support required for MY 2019 and beyond OBD-II vehicles)\n";
constexpr char kObdIi2021[] =
    "SID $01 PID $%02X not supported (Support required for MY 2021 and beyond OBD-II vehicles)\n";
// The OBD-II year rule, the last alternatives of several PIDs.
constexpr VehicleKind kUs2019To2020 = {.FromYear = 2019, .ToYear = 2020, .Compliance = US};
// Follows on from kUs2019To2020 without a gap: in the rows below, a PID missing on a 2020 vehicle
// gives a warning and on a 2021 vehicle a failure, unless an earlier row of that PID has already
// matched.
constexpr VehicleKind kUsFrom2021 = {.FromYear = 2021, .Compliance = US};
// clang-format off
constexpr PidRequirement kPidRequirements[] = {
    {0x03, {.Engine = SPARK}, FAILS, true, kGasoline},
    {0x04, {}, FAILS, true, kAll},
    {0x06, {.Engine = SPARK, .Compliance = NOT_BRAZIL}, WARNS, true, kGasoline},
    {0x07, {.Engine = SPARK, .Compliance = NOT_BRAZIL}, WARNS, true, kGasoline},
    {0x0C, {}, FAILS, true, kAll},
    {0x0D, {.Vehicles = LD_MD}, FAILS, true,
     "SID $01 PID $%02X not supported (Support required for all light and medium duty vehicles)\n"},
    {0x0D, {.Vehicles = DYNO_HD}, WARNS, false,
     "SID $01 PID $%02X not supported (Support required for all medium (dyno certified) and heavy duty vehicles)\n"},
    {0x0E, {.Engine = SPARK, .Powertrains = HYBRIDS}, WARNS, true, kGasoline},
    {0x0E, {.Engine = SPARK}, FAILS, true, kGasoline},
    {0x11, {.Engine = SPARK}, FAILS, true, kGasoline},
    {0x1C, {}, FAILS, true, kAll},
    {0x1F, {.Iso15765 = true}, FAILS, true, kIsoProtocol},
    {0x2E, {.Engine = SPARK, .Iso15765 = true}, WARNS, true, kIsoGasoline},
    {0x2F, {.Iso15765 = true}, WARNS, true, "SID $01 PID $%02X not supported (Support required for ISO15765 vehicles)\n"},
    {0x30, {.Iso15765 = true}, FAILS, true, kIsoProtocol},
    {0x33, {.Iso15765 = true}, FAILS, true, kIsoProtocol},
    {0x41, {.Iso15765 = true, .Compliance = US}, FAILS, true, kIsoProtocol},
    {0x41, {.Iso15765 = true, .Compliance = HD_US}, NOTHING, false, nullptr},
    {0x41, {.Iso15765 = true}, WARNS, false, kPlain},
    {0x42, {.Iso15765 = true}, FAILS, true, kIsoProtocol},
    {0x43, {.Iso15765 = true, .Compliance = US}, FAILS, true, kIsoProtocol},
    {0x43, {.Iso15765 = true, .Compliance = HD_US}, NOTHING, false, nullptr},
    {0x43, {.Iso15765 = true}, WARNS, false, kPlain},
    {0x44, {.Engine = SPARK, .Iso15765 = true, .Compliance = US_HD}, FAILS, true, kIsoGasoline},
    {0x44, {.Engine = SPARK, .Iso15765 = true}, WARNS, false, kPlain},
    {0x46, {.Compliance = US_HD}, WARNS, true, kAll},
    {0x49, {.Engine = COMPRESSION, .Iso15765 = true}, FAILS, true,
     "SID $01 PID $%02X not supported (Support required for ISO15765 diesel vehicles)\n"},
    {0x51, {.FromYear = 2015, .Compliance = US_HD}, FAILS, true,
     "SID $01 PID $%02X not supported (Support required for MY 2015 and beyond vehicles)\n"},
    {0x5B, {.FromYear = 2013, .Compliance = US_HD, .Powertrains = ELECTRIC_HYBRIDS}, FAILS, true,
     "SID $01 PID $%02X not supported (Support required for MY 2013 and beyond hybrid vehicles)\n"},
    {0x5C, {.Engine = COMPRESSION, .FromYear = 2010, .Compliance = US_HD}, WARNS, false, kDiesel2010},
    {0x5D, {.Engine = COMPRESSION, .FromYear = 2010, .Compliance = US_HD}, WARNS, false, kDiesel2010},
    {0x5E, {.Engine = COMPRESSION, .FromYear = 2010, .Compliance = US_HD}, WARNS, false, kDiesel2010},
    {0x61, {.Engine = COMPRESSION, .FromYear = 2010, .Compliance = US_HD}, FAILS, true, kDiesel2010},
    {0x62, {.Engine = COMPRESSION, .FromYear = 2010, .Compliance = US_HD}, FAILS, true, kDiesel2010},
    {0x62, kUs2019To2020, WARNS, true, kObdIi2019},
    {0x62, kUsFrom2021, FAILS, true, kObdIi2021},
    {0x63, {.Engine = COMPRESSION, .FromYear = 2010, .Compliance = HD_US}, FAILS, true, kHdDiesel2010},
    {0x63, {.Engine = COMPRESSION, .FromYear = 2019, .Compliance = US, .Vehicles = MD_DYNO}, FAILS, true, kMdDiesel2019},
    {0x63, kUs2019To2020, WARNS, true, kObdIi2019},
    {0x63, kUsFrom2021, FAILS, true, kObdIi2021},
    {0x65, {.Engine = COMPRESSION, .FromYear = 2010, .Compliance = US_HD}, WARNS, false, kDiesel2010},
    {0x7D, {.Engine = COMPRESSION, .FromYear = 2010, .Compliance = US_HD, .Vehicles = DYNO_HD}, FAILS, true, kHdDiesel2010},
    {0x7E, {.Engine = COMPRESSION, .FromYear = 2010, .Compliance = US_HD, .Vehicles = DYNO_HD}, FAILS, true, kHdDiesel2010},
    {0x7F, {.FromYear = 2010, .Compliance = HD_US}, FAILS, true,
     "SID $01 PID $%02X not supported (Support required for MY 2010 and beyond heavy duty vehicles)\n"},
    {0x7F, {.Engine = COMPRESSION, .FromYear = 2010, .Vehicles = MD_DYNO}, FAILS, true,
     "SID $01 PID $%02X not supported (Support required for MY 2010 and beyond heavy duty vehicles)\n"},
    {0x81, {.Engine = COMPRESSION, .FromYear = 2010, .Compliance = US_HD, .Vehicles = DYNO_HD}, FAILS, true, kHdDiesel2010},
    {0x88, {.Engine = COMPRESSION, .FromYear = 2013, .Compliance = US_HD, .Vehicles = DYNO_HD}, FAILS, true,
     "SID $01 PID $%02X not supported (Support required for MY 2013 and beyond heavy duty diesel vehicles)\n"},
    {0x8B, {.Engine = COMPRESSION, .FromYear = 2013, .Compliance = US_HD}, FAILS, true,
     "SID $01 PID $%02X not supported (Support required for MY 2013 and beyond diesel vehicles)\n"},
    {0x8E, {.Engine = COMPRESSION, .FromYear = 2010, .Compliance = HD_US}, WARNS, false, kHdDiesel2010},
    {0x8E, {.Engine = COMPRESSION, .FromYear = 2019, .Compliance = US, .Vehicles = MD_DYNO}, FAILS, false,
     "SID $01 PID $%02X not supported (Support required for MY 2019 and beyond heavy duty diesel vehicles)\n"},
    {0x8E, kUs2019To2020, WARNS, true, kObdIi2019},
    {0x8E, kUsFrom2021, FAILS, true, kObdIi2021},
    {0x9A, {.FromYear = 2019, .Compliance = US, .Powertrains = PLUG_IN}, FAILS, false,
     "SID $01 PID $%02X not supported (Support required for MY 2019 and beyond plug-in hybrid electric vehicles)\n"},
    {0x9D, {.Engine = COMPRESSION, .FromYear = 2016, .Compliance = HD_US}, WARNS, false, kHdDiesel2016},
    {0x9D, {.Engine = COMPRESSION, .FromYear = 2019, .Compliance = US, .Vehicles = MD_DYNO}, FAILS, false, kMdDiesel2019},
    {0x9D, kUs2019To2020, WARNS, true, kObdIi2019},
    {0x9D, kUsFrom2021, FAILS, true, kObdIi2021},
    {0x9E, {.Engine = COMPRESSION, .FromYear = 2016, .Compliance = HD_US}, WARNS, false, kHdDiesel2016},
    {0x9E, {.Engine = COMPRESSION, .FromYear = 2019, .Compliance = US, .Vehicles = MD_DYNO}, FAILS, false, kMdDiesel2019},
    {0x9E, kUs2019To2020, WARNS, true, kObdIi2019},
    {0x9E, kUsFrom2021, FAILS, true, kObdIi2021},
    {0xA2, {.Engine = COMPRESSION, .FromYear = 2016, .Compliance = HD_US}, WARNS, false, kHdDiesel2016},
    {0xA5, {.Engine = COMPRESSION, .FromYear = 2019, .Compliance = US}, FAILS, true,
     "SID $01 PID $%02X not supported (Support required for MY 2019 and beyond OBD-II diesel vehicles)\n"},
    {0xA6, kUs2019To2020, WARNS, true, kObdIi2019},
    {0xA6, kUsFrom2021, FAILS, true, kObdIi2021},
};
// clang-format on

constexpr bool RequirementsInPidOrderTakingThePid() {
    // Runs at compile time through the static_assert below, so a badly ordered row or a wrong
    // placeholder stops the build instead of showing up in a vehicle test.
    for (size_t i = 0; i < sizeof kPidRequirements / sizeof kPidRequirements[0]; i++) {
        const PidRequirement &r = kPidRequirements[i];
        // Equal neighbours are allowed, as they are alternatives. A PID that came back later in
        // the table would be judged a second time, because the search remembers just the last PID
        // it decided.
        if (i > 0 && r.Pid < kPidRequirements[i - 1].Pid) return false;
        // Checked in both directions: a NOTHING row may not carry a line that would never be
        // logged, and a warning or failure may not pass a null format to Log.
        if ((r.Result == NOTHING) != (r.Message == nullptr)) return false;
        if (r.Message && !FormatTakes(r.Message, "x")) return false;
    }
    // Only the placeholders of these two tables are checked, not their row order. Whoever adds a
    // row must keep alternatives together by hand.
    for (const GroupRule &r : kGroupRules)
        if (!FormatTakes(r.Message, "")) return false;
    for (const MonitorRule &r : kMonitorRules)
        if (!FormatTakes(r.Message, "")) return false;
    return true;
}
static_assert(RequirementsInPidOrderTakingThePid(),
              "single-PID rules in PID order, each line taking the PID; the other lines take nothing");

// Logs one missing requirement; true when it counts towards the summary.
bool Report(Outcome result, bool marks, const char *message, unsigned pid) {
    // Leaves before the message is used, since NOTHING rows have a null one.
    if (result == NOTHING) return false;
    // The message itself is the format. Group and monitor lines have no placeholder, so the 0
    // their callers pass as the PID is ignored.
    Log(result == FAILS ? LOG_FAILURE : LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, message, pid);
    // The mark does not depend on the severity: a missing PID $2F is a mere warning yet changes
    // the summary, while a missing PID $8E on a 2019 medium duty dyno certified US diesel is a
    // failure that does not.
    return marks;
}

// ---- The data step ----

// Slots of the ECUs known to respond.
int EcusInUse() { return std::min(gEcuCount, gEcuSlots); }

// A problem before or after the PID pass: a FAILURE after which the operator
// chooses whether to go on. False when the answer is No.
bool GoOnAfter(const char *problem) {
    // Any answer but 'N' goes on. Callers put this behind a failed check with &&, so the operator
    // is asked only when something went wrong.
    return Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO_ALL_COMMENT, "%s", problem) != 'N';
}

// Asks PID `pid` ($4F or $50) and keeps each announcing ECU's four scaling
// bytes in `scaling`. False when the request failed and the operator chose to stop.
bool ReadScaling(uint8_t pid, uint8_t (*scaling)[4]) {
    // With no ECU announcing the PID there is nothing to ask, and the zeros set by
    // VerifyDiagnosticData remain as the scaling.
    if (!IsIdSupported(ANY_ECU, ID_PID, pid)) return true;
    if (RequestSid(SidRequest{0x01, 1, {pid}}, 0) == FAIL) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $01 PID $%02X request\n", unsigned{pid});
        // The failed request has its own line above; this second one carries the question whether
        // to go on.
        return Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO_ALL_COMMENT, "Problems getting PID $%02X.\n",
                   unsigned{pid}) != 'N';
    }
    for (int i = 0; i < EcusInUse(); i++) {
        const EcuResponse &r = gstResponse[i];
        // The first data byte must repeat the PID, otherwise the bytes behind it belong to some
        // other answer. An ECU skipped here keeps zeros and causes no failure.
        if (!IsIdSupported(i, ID_PID, pid) || r.Sid01Size == 0 || r.Sid01Data[0] != pid) continue;
        // Byte 0 is the PID, so the scaling starts at byte 1. A size of 3 copies two bytes and
        // leaves the other two zero; a size of 7 still copies four, the width of the row. The size
        // is at least 1 here, so the subtraction cannot wrap.
        memcpy(scaling[i], &r.Sid01Data[1], std::min<size_t>(r.Sid01Size - 1u, 4));
    }
    return true;
}

}  // namespace

// Sends one ECU's stored answer to the check for its PID, chosen by the first byte of the answer
// and not by the PID that was asked. Nothing is returned: problems are logged, and
// VerifyDiagnosticData notices them by comparing failure counts.
void JudgePidAnswer(int ecuIndex, int logOnly, uint32_t *monitorMask) {
    const int i = ecuIndex;
    const EcuResponse &r = gstResponse[i];
    const uint8_t *data = r.Sid01Data.data();
    const size_t size = r.Sid01Size;
    // Must come before the switch, which reads the first byte.
    if (size == 0) return;
    switch (data[0]) {
    case 0x01:
        // Done ahead of the tests below, so the answer is saved in a log-only pass and also when
        // its size is wrong.
        SavePid01Data(i);
        // A log-only pass leaves here without touching monitorMask. That does no harm in
        // VerifyDiagnosticData, which skips the required-support rules in such a pass.
        if (logOnly || !PidDataFits(i, data, size, 4)) return;
        if (VerifyPid01(data, i, monitorMask) != PASS)
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $01 PID $01 failures detected.\n");
        return;
    case 0x41:
        // Unlike PID $01, this check also runs in a log-only pass and is told so by logOnly. A
        // wrong size stops before VerifyPid41, and then the summary line below is not logged
        // either.
        if (PidDataFits(i, data, size, 4) && VerifyPid41(data, i, logOnly) != PASS)
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $01 PID $41 failures detected.\n");
        return;
    case 0x1C:
        if (PidDataFits(i, data, size, 1) && VerifyObdSup(data, i) != PASS)
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $01 PID $1C failures detected.\n");
        return;
    default:
        // A PID without a handler is accepted unjudged; the caller has already counted it as
        // answered.
        if (PidHandler handler = FindPidHandler(data[0])) handler(i, data, size, logOnly);
        return;
    }
}

// Judges the vehicle as a whole: a PID is met when any ECU that announces it returned data. The
// three tables are searched in turn, and `marked` gathers whether any of them found something for
// the summary line. Failures reach the caller through the failure count.
void VerifyRequiredPidSupport(const std::array<bool, 256> &answered, uint32_t monitorMask) {
    bool marked = false;

    // Each group's rows are alternatives: the first that matches decides.
    int decided = -1;
    // -1 can equal no PID, so the first row is never skipped as already decided.
    for (const GroupRule &rule : kGroupRules) {
        // For PIDs $45 and $6C, a US spark-ignition vehicle on ISO 15765 matches the failure row,
        // which makes $45 decided and skips the warning row that would match too. With EOBD the
        // first row does not match and the warning row decides.
        if (rule.Pids[0] == decided || !IsOfKind(rule.When)) continue;
        decided = rule.Pids[0];
        // The zeros that fill a short list are left out, so they can never meet the rule.
        const bool any = std::any_of(std::begin(rule.Pids), std::end(rule.Pids),
                                     [&](uint8_t pid) { return pid != 0 && answered[pid]; });
        if (!any && Report(rule.Result, rule.Marks, rule.Message, 0)) marked = true;
    }

    // Without PID $01 the monitor mask says nothing, so this one failure replaces the monitor
    // rules; running them would add a line for each monitor that seems absent.
    if (!answered[0x01]) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "SID $01 PID $01 not supported (Support required for all vehicles)\n");
        marked = true;
    } else {
        uint32_t decidedFlag = 0;
        for (const MonitorRule &rule : kMonitorRules) {
            if (rule.Flag == decidedFlag || !IsOfKind(rule.When)) continue;
            decidedFlag = rule.Flag;
            // With Present false the comparison holds for a clear flag, with Present true for a
            // set one. Report returns true here because it is given FAILS and a mark.
            if (((monitorMask & rule.Flag) != 0) == rule.Present && Report(FAILS, true, rule.Message, 0))
                marked = true;
        }
    }

    decided = -1;
    for (const PidRequirement &rule : kPidRequirements) {
        // An answered PID skips all its rows. For a missing $0E on a spark-ignition hybrid, the
        // warning row decides and the stricter row after it is passed over. For a missing $41 with
        // HD_OBD on ISO 15765, the NOTHING row decides, so the general warning is not reached.
        if (rule.Pid == decided || answered[rule.Pid] || !IsOfKind(rule.When)) continue;
        decided = rule.Pid;
        if (Report(rule.Result, rule.Marks, rule.Message, rule.Pid)) marked = true;
    }

    // Purely informative, and not the verdict: a missing $44 outside the US types logs a warning
    // without a mark, so this line can still report full support.
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
        marked ? "Not all required SID $01 PIDs are supported\n" : "All required SID $01 PIDs supported!\n");
}

// Runs the whole step in a fixed order: support, link and O2 sensor layout, then scaling, then one
// request for each announced PID, then the rules on required support. A log-only pass leaves out
// that last part, with the group support and final link checks.
int VerifyDiagnosticData(int logOnly) {
    // The result at the end is the difference from this count, so failures of earlier steps do not
    // fail this one.
    const uint32_t failuresAtStart = GetFailureCount();

    // Comes first because IsIdSupported chooses the PIDs asked in the rest of the step.
    if (VerifyIdSupport(ID_PID, 0) != PASS && !GoOnAfter("Problems verifying PID supported data.\n")) return FAIL;
    if (VerifyLinkActive() != PASS && !GoOnAfter("Problems verifying link active.\n")) return FAIL;
    if (DetermineO2SensorLayout() != PASS && !GoOnAfter("Problems determining the size of variable PIDs.\n"))
        return FAIL;

    // ReadScaling writes just the ECUs that answer, so without clearing, the values of an earlier
    // run or vehicle could remain for the others.
    memset(gPid4FScaling, 0, sizeof gPid4FScaling);
    memset(gPid50Scaling, 0, sizeof gPid50Scaling);
    // A No after PID $4F ends the step before $50 is asked. Both PIDs are asked again in the pass
    // below if announced, which is where they count as answered.
    if (!ReadScaling(0x4F, gPid4FScaling) || !ReadScaling(0x50, gPid50Scaling)) return FAIL;

    // Every PID some ECU announces, one request each.
    std::array<bool, 256> answered = {};
    // One mask is handed on for all ECUs, as the monitor rules are judged for the vehicle and not
    // for each ECU.
    uint32_t monitorMask = 0;
    // The counter is wider than a byte on purpose: a uint8_t would wrap from $FF to $00 and the
    // loop would never end.
    for (unsigned p = 0x01; p <= 0xFF; p++) {
        if (IsSupportId(p) || !IsIdSupported(ANY_ECU, ID_PID, p)) continue;
        const uint8_t pid = static_cast<uint8_t>(p);
        // The request stands first in the condition, so it is sent on every protocol; the protocol
        // only decides whether a failure ends this PID.
        if (RequestSid(SidRequest{0x01, 1, {pid}}, 0) == FAIL && IsIso15765()) {
            // Off ISO 15765 a failed request is silent: what did arrive is judged.
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $01 PID $%02X request\n", p);
            // The PID stays unanswered, so a rule that requires it reports it as missing as well.
            continue;
        }
        // Looks at all ECUs, announcing or not. When nobody sent data, a single line covers the
        // PID instead of one for each ECU.
        bool anyData = false;
        for (int i = 0; i < EcusInUse(); i++)
            if (gstResponse[i].Sid01Size != 0) anyData = true;
        if (!anyData) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "No SID $01 PID $%02X data\n", p);
            continue;
        }
        // Taken after the request, so the closing "Invalid" line depends only on what the loop
        // over the ECUs finds.
        const uint32_t failuresBefore = GetFailureCount();
        for (int i = 0; i < EcusInUse(); i++) {
            // Data from an ECU that did not announce the PID is neither judged nor counted as an
            // answer.
            if (!IsIdSupported(i, ID_PID, p)) continue;
            if (gstResponse[i].Sid01Size == 0) {
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $%02X supported but no data\n",
                    GetEcuId(i), p);
                // The other ECUs are still judged, and one of them can make the PID count as
                // answered.
                continue;
            }
            // Counted even when the handler rejects the value.
            answered[p] = true;
            JudgePidAnswer(i, logOnly, &monitorMask);
        }
        // Also true when an announcing ECU sent no data, not just when a value was rejected.
        if (GetFailureCount() != failuresBefore)
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Invalid SID $01 PID $%02X Data\n", p);
    }

    if (!logOnly) {
        VerifyRequiredPidSupport(answered, monitorMask);
        // A failed group check can be passed over by the operator, but No ends the step at once,
        // before the last link check.
        if (IsIso15765() && VerifyGroupIdSupport(ID_PID) != PASS &&
            !GoOnAfter("Problems verifying group diagnostic support.\n"))
            return FAIL;
        // No question is asked this time, unlike at the start: a lost link fails the step.
        if (VerifyLinkActive() != PASS) return FAIL;
    }
    // Covers failures logged by functions that return nothing, such as JudgePidAnswer and
    // VerifyRequiredPidSupport. Going on after a question does not take back a failure already
    // counted.
    return GetFailureCount() == failuresAtStart ? PASS : FAIL;
}
