// obd_sup.cc - PID $1C: the OBD requirements an ECU reports, against the vehicle's compliance type
#include "verify/sid01/obd_sup.h"

#include <initializer_list>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/store.h"

namespace {

// The names of the OBDSUP values, by value. Values $3C to $3F are not
// assigned yet: they are in range, and show as reserved.
constexpr const char *kObdSupNames[] = {
    "UNKNOWN",                     // $00
    "OBD II",                      // $01
    "OBD",                         // $02
    "OBD and OBDII",               // $03
    "OBD I",                       // $04
    "NO OBD",                      // $05
    "EOBD",                        // $06
    "EOBD and OBD II",             // $07
    "EOBD and OBD",                // $08
    "EOBD, OBD, and OBD II",       // $09
    "JOBD",                        // $0A
    "JOBD and OBD II",             // $0B
    "JOBD and EOBD",               // $0C
    "JOBD, EOBD, and OBD II",      // $0D
    "OBD, EOBD, and KOBD",         // $0E
    "OBD, OBDII, EOBD, and KOBD",  // $0F
    "reserved",                    // $10
    "EMD",                         // $11
    "EMD+",                        // $12
    "HD OBD-C",                    // $13
    "HD OBD",                      // $14
    "WWH OBD",                     // $15
    "reserved",                    // $16
    "HD EOBD-I",                   // $17
    "HD EOBD-I N",                 // $18
    "HD EOBD-II",                  // $19
    "HD EOBD-II N",                // $1A
    "HD-ZEV",                      // $1B
    "OBDBr-1",                     // $1C
    "OBDBr-2 and 2+",              // $1D
    "KOBD",                        // $1E
    "IOBD I",                      // $1F
    "IOBD II",                     // $20
    "HD EOBD-VI",                  // $21
    "OBD, OBDII, and HD OBD",      // $22
    "OBDBr-3",                     // $23
    "MC EOBD-I",                   // $24
    "MC EOBD-II",                  // $25
    "MC COBD-I",                   // $26
    "MC TOBD-I",                   // $27
    "MC JOBD-I",                   // $28
    "CN-OBD-6",                    // $29
    "OBDBr-P7",                    // $2A
    "CN-HDOBD-VI",                 // $2B
    "IOBD-I-BS6",                  // $2C
    "IOBD-II-BS6",                 // $2D
    "IHDOBD-BSVI",                 // $2E
    "OBDBr-P8",                    // $2F
    "HD-JOBD-II",                  // $30
    "HD-KOBD-II",                  // $31
    "CN-OROBD-IV",                 // $32
    "CARB ACC-II",                 // $33
    "MC JOBD-II",                  // $34
    "MC CARB OBD",                 // $35
    "MC EPA OBD",                  // $36
    "MC CARB & EPA OBD",           // $37
    "HD ZEV CARB ZEP",             // $38
    "CARB ACC-II & EPA TIER 4",    // $39
    "EPA TIER4",                   // $3A
    "EPA HD",                      // $3B
    "reserved",                    // $3C
    "reserved",                    // $3D
    "reserved",                    // $3E
    "reserved",                    // $3F
};
static_assert(sizeof kObdSupNames / sizeof kObdSupNames[0] == OBDSUP_VALUES, "every OBDSUP value in range has a name");

// A set of OBDSUP values, one bit per value.
constexpr uint64_t Values(std::initializer_list<unsigned> values) {
    uint64_t set = 0;
    for (unsigned v : values) set |= uint64_t{1} << v;
    return set;
}
constexpr uint64_t ValueRange(unsigned first, unsigned last) {
    uint64_t set = 0;
    for (unsigned v = first; v <= last; v++) set |= uint64_t{1} << v;
    return set;
}

// The OBDSUP values each compliance type accepts. Columns: compliance type;
// the accepted values; the FAILURE for any other value (ECU). Compliance
// types without a row (Brazil OBD with IUMPR, unknown) accept every value.
struct ObdSupRule {
    int Compliance;
    uint64_t Accepted;
    const char *Failure;
};
constexpr ObdSupRule kObdSupRules[] = {
    {US_OBDII, Values({0x01, 0x03, 0x07, 0x09, 0x0B, 0x0D, 0x0F, 0x22}), "ECU %X  Not a Light Duty OBD II ECU\n"},
    {EOBD_WITH_IUMPR, ValueRange(0x06, 0x09) | ValueRange(0x0C, 0x0F), "ECU %X  Not a Light Duty EOBD ECU\n"},
    {EOBD_NO_IUMPR, ValueRange(0x06, 0x09) | ValueRange(0x0C, 0x0F), "ECU %X  Not a Light Duty EOBD ECU\n"},
    {HD_OBD, Values({0x13, 0x14, 0x22, 0x38, 0x3B}), "ECU %X  Not a Heavy Duty OBD II ECU\n"},
    {HD_EOBD, ValueRange(0x17, 0x1A) | Values({0x21}), "ECU %X  Not a Heavy Duty EOBD ECU\n"},
    {IOBD_NO_IUMPR, Values({0x20, 0x2D, 0x2E}), "ECU %X  Not a IOBD II ECU\n"},
    {HD_IOBD_NO_IUMPR, Values({0x20, 0x2D, 0x2E}), "ECU %X  Not a IOBD II ECU\n"},
    {OBDBR_NO_IUMPR, Values({0x1C, 0x1D, 0x23, 0x2A, 0x2F}), "ECU %X  Not a OBDBr ECU\n"},
    {CNOBD, Values({0x29, 0x2B, 0x32}), "ECU %X  Not a CNOBD ECU\n"},
};

}  // namespace

int VerifyObdSup(const uint8_t *data, int ecuIndex) {
    const unsigned value = data[1];
    const uint32_t ecu = GetEcuId(ecuIndex);
    if (value >= OBDSUP_VALUES) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  PID $F41C  OBDSUP   = $%02X (Should be in the range 0-%d)\n", ecu, value, OBDSUP_VALUES - 1);
        return FAIL;
    }
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $F41C  OBDSUP   = $%02X (%s)\n", ecu, value,
        kObdSupNames[value]);
    for (const ObdSupRule &rule : kObdSupRules) {
        if (rule.Compliance != gUserInput.ComplianceType) continue;
        if (rule.Accepted & (uint64_t{1} << value)) return PASS;
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, rule.Failure, ecu);
        return FAIL;
    }
    return PASS;
}
