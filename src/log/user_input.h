// user_input.h - the operator's answers about the vehicle, and the run state every part reads
#pragma once

#include <cstdint>

constexpr int MIN_MODEL_YEAR = 1981;
constexpr int MAX_MODEL_YEAR = 2039;
constexpr int MAX_ECUS = 239;           // OBD ECUs on ISO 15765 29-bit
constexpr int MAKE_MODEL_MAX = 79;      // characters of Make and Model

// Compliance types as stored (the Q10 answer maps onto these codes).
enum ComplianceType {
    COMPLIANCE_UNKNOWN = 0,
    US_OBDII = 1,
    EOBD_WITH_IUMPR = 2,
    EOBD_NO_IUMPR = 3,
    HD_OBD = 4,
    HD_EOBD = 5,
    IOBD_NO_IUMPR = 6,
    HD_IOBD_NO_IUMPR = 7,
    OBDBR_WITH_IUMPR = 8,
    OBDBR_NO_IUMPR = 9,
    CNOBD = 10,
};

// "US OBD II" and "HD OBD": the compliance types of the US rules.
inline bool IsUsOrHd(int complianceType) { return complianceType == US_OBDII || complianceType == HD_OBD; }

enum EngineType { ENGINE_UNKNOWN = 0, GASOLINE = 1, DIESEL = 2 };
enum PowertrainType { PWRTRN_UNKNOWN = 0, CONV = 1, SS = 2, HEV = 3, PHEV = 4 };
enum VehicleType { VEHICLE_UNKNOWN = 0, LD = 1, MD = 2, MDDC = 3, HD = 4 };

// The operator's answers (filled on each pass through the questions; Q06 and
// Q07 keep an earlier valid answer).
struct UserInput {
    int32_t VinModelYear;      // Q03, 1981 to 2039
    int32_t ModelYear;         // the year every year-based rule uses: Q15 when asked, else Q03
    char Make[MAKE_MODEL_MAX + 1];   // Q04 (static run only)
    char Model[MAKE_MODEL_MAX + 1];  // Q05 (static run only)
    uint8_t ObdEcuCount;       // Q06, 1 to 239
    uint8_t ReprogEcuCount;    // Q07, 1 to 239
    int32_t EngineType;        // Q08: GASOLINE (spark ignition) or DIESEL (compression ignition)
    int32_t CompressionIgnition;  // 1 when EngineType is DIESEL
    int32_t PowertrainType;    // Q09: CONV, SS, HEV, PHEV
    int32_t Hybrid;            // 1 for SS, HEV and PHEV
    int32_t PlugInHybrid;      // 1 for PHEV
    int32_t ComplianceType;    // from Q10 (enum ComplianceType)
    int32_t Iso15765Type;      // 1 = 500 kbit/s only, 2 = 500 and 250, 3 = 250 only
    int32_t VehicleType;       // Q11: LD, MD, MDDC, HD
};

extern UserInput gUserInput;        // the operator's answers; written by the question pass
extern int gTesterPresentEnabled;   // 0 once Q13 was answered Yes; never set again
extern int gEngineRunning;          // engine state the current test step expects: 0 off, 1 running

// The question texts: the "%s" of the numbered questions and the start of each
// answer line in the log (a later run finds its earlier answers by them).
extern const char *const QUESTION_MODEL_YEAR;     // "Model Year of this vehicle? "
extern const char *const QUESTION_ENGINE_YEAR;    // "Engine Certification Year of this vehicle?  "
extern const char *const QUESTION_OBD_ECUS;
extern const char *const QUESTION_REPROG_ECUS;
extern const char *const QUESTION_ENGINE;
extern const char *const QUESTION_POWERTRAIN;
extern const char *const QUESTION_COMPLIANCE;
extern const char *const QUESTION_VEHICLE;
extern const char *const QUESTION_ISO15765;

// Display names, by stored value; "UNKNOWN" for 0 and anything out of range.
const char *ComplianceName(int complianceType);
const char *EngineName(int engineType);
const char *PowertrainName(int powertrainType);
const char *VehicleTypeName(int vehicleType);
// By the Q14 answer itself (0 when Q14 was not asked).
const char *Iso15765Name(int q14Answer);

// The answer lines of the ECU counts and the engine, powertrain and vehicle
// types (question text, then the answer), to screen and log: the part of the
// answers that the run and the vehicle report both log.
void LogEcuAndVehicleAnswers();
