// inf_ident.cc - the service $09 checkers of the ECU name and identification INFs
#include "verify/sid09/inf_ident.h"

#include <cctype>
#include <cstring>

#include "log/user_input.h"
#include "log/log.h"
#include "log/printable.h"
#include "obd/protocol.h"
#include "obd/store.h"
#include "verify/sid09/inf_answer.h"
#include "verify/sid09/inf_checkers.h"
#include "verify/sid09/vin_calid_cvn.h"

namespace {

constexpr int ACRONYM_BYTES = 4;         // bytes 0 to 3 of the ECU name
constexpr int DELIMITER_BYTE = 4;        // '-'
constexpr int TEXT_NAME_BYTE = 5;        // bytes 5 to 19
constexpr int NAME_MESSAGES = 5;         // the other protocols: four name bytes a message
constexpr int NAME_RULES_YEAR = 2010;    // the ECU name rules are FAILUREs from this model year
constexpr int IDENTIFIER_SIZE = 17;      // ESN, EROTAN
constexpr int IDENTIFIER_MESSAGES = 5;   // the first carries three pad bytes and one character
constexpr int TG_EFN_MAX = 12;           // data bytes of INF $13
constexpr uint16_t EVAP_DIST_NOT_RUN = 0xFFFF;  // the evaporative monitor has not run since the clear

// The approved ECU names. A row pairs one text name with its acronyms: the
// base acronym and the numbered ones, the stem followed by '1' to '8'. A name
// is approved when its acronym and its text name come from the same row and
// carry the same instance digit (or none). Lookups take the first row that
// matches, so the order matters. Columns: text name; base acronym; stem of
// the numbered acronyms.
struct ApprovedEcuName {
    const char *TextName;
    const char *Acronym;
    const char *Stem;
};
// clang-format off
constexpr ApprovedEcuName kApprovedEcuNames[] = {
    {"AntiLockBrake",  "ABS",  "ABS"},  // 0
    {"AltFuelCtrl",    "AFCM", "AFC"},
    {"AuxHeatCtrl",    "AHCM", "AHC"},
    {"AirPumpCtrl",    "APCM", "APC"},
    {"AllWhlDrvCtrl",  "AWDC", "AWD"},
    {"AutDrivingCtrl", "ADCM", "ADC"},  // 5
    {"B+ChargerCtrl",  "BCCM", "BCC"},
    {"B+EnergyCtrl",   "BECM", "BEC"},
    {"B+ManageCtrl",   "BMCM", "BMC"},
    {"BodyControl",    "BCM",  "BCM"},
    {"BrakeSystem",    "BSCM", "BSC"},  // 10
    {"CatHeaterCtrl",  "CATM", "CAT"},
    {"CamPosCtrl",     "CMPM", "CMP"},
    {"ChassisCtrl",    "CHCM", "CHC"},
    {"CruiseControl",  "CRCM", "CRC"},
    {"CoolTempCtrl",   "CTCM", "CTC"},  // 15
    {"DCDCConvCtrl",   "DCDC", "DCD"},
    {"DriveMotorCtrl", "DMCM", "DMC"},
    {"DrvMtrCtrlFnt",  "DMFM", "DMF"},
    {"DrvMtrCtrlRr",   "DMRM", "DMR"},
    {"ElecACCompCtrl", "EACC", "EAC"},  // 20
    {"ExhaustAftCtrl", "EACM", "EAM"},
    {"ElecVehiclCtrl", "EVCM", "EVC"},
    {"ElecBrkBstCtrl", "EBBC", "EBB"},
    {"EmisCritInfo",   "ECCI", "ECC"},
    {"EngineControl",  "ECM",  "ECM"},  // 25
    {"FuelAddCtrl",    "FACM", "FAC"},
    {"FuelCellCtrl",   "FCCM", "FCC"},
    {"FuelInjCtrl",    "FICM", "FIC"},
    {"FuelPumpCtrl",   "FPCM", "FPC"},
    {"4WhlDrvClCtrl",  "4WDC", "4WD"},  // 30
    {"Gateway",        "GWM",  "GWM"},
    {"GlowPlugCtrl",   "GPCM", "GPC"},
    {"GearShiftCtrl",  "GSM",  "GSM"},
    {"HighCompCtrl",   "HCCM", "HCC"},
    {"HVACCtrl",       "HVAC", "HVA"},  // 35
    {"HybridPtCtrl",   "HPCM", "HPC"},
    {"InfotainCtrl",   "ICM",  "ICM"},
    {"InstPanelClust", "IPC",  "IPC"},
    {"OfBChargerCtrl", "OFBC", "OFB"},
    {"PowerDistCtrl",  "PDCM", "PDC"},  // 40
    {"PowertrainCtrl", "PCM",  "PCM"},
    {"ReductantCtrl",  "RDCM", "RDC"},
    {"Start/GenCtrl",  "SGCM", "SGC"},
    {"ThrotActCtrl",   "TACM", "TAC"},
    {"TransfCaseCtrl", "TCCM", "TCC"},  // 45
    {"TrqVecDiffCtl",  "TVDC", "TVD"},
    {"TransmisCtrl",   "TCM",  "TCM"},
    {"TrboSupercCtrl", "TSCM", "TSC"},
    {"VehDynCtrl",     "VDCM", "VDC"},
    {"ThermalMgmt",    "VTMC", "VTM"},  // 50
    {"ZonalCtrl",      "ZCM",  "ZCM"},
    {"ZonalCtrlFnt",   "ZFM",  "ZF"},
    {"ZonalCtrlRr",    "ZRM",  "ZR"},
};
// clang-format on
constexpr int NUMBERED_ACRONYMS = 8;  // stem + '1' to stem + '8'
constexpr int NO_ROW = -1;            // an unmatched lookup: a row of its own, the same for acronym and text

bool IsInstanceDigit(uint8_t b) { return b >= '1' && b <= '9'; }
bool IsAcronymCharacter(uint8_t b) { return IsInstanceDigit(b) || (b >= 'A' && b <= 'Z'); }
bool IsTextNameCharacter(uint8_t b) { return IsAcronymCharacter(b) || (b >= 'a' && b <= 'z') || b == '+' || b == '/'; }
// ESN and EROTAN characters: digits and capitals other than I, O and Q.
bool IsIdentifierCharacter(uint8_t b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z' && b != 'I' && b != 'O' && b != 'Q');
}

// The first row with a word whose first `length` characters are the
// acronym's, the words of a row taken base acronym first; NO_ROW.
int FindAcronymRow(const char *acronym, size_t length) {
    for (size_t row = 0; row < sizeof kApprovedEcuNames / sizeof kApprovedEcuNames[0]; row++) {
        const ApprovedEcuName &name = kApprovedEcuNames[row];
        if (strncmp(name.Acronym, acronym, length) == 0) return static_cast<int>(row);
        for (int n = 1; n <= NUMBERED_ACRONYMS; n++) {
            char word[8];
            snprintf(word, sizeof word, "%s%d", name.Stem, n);
            if (strncmp(word, acronym, length) == 0) return static_cast<int>(row);
        }
    }
    return NO_ROW;
}

// The first row whose text name begins with `text`; NO_ROW.
int FindTextNameRow(const char *text, size_t length) {
    for (size_t row = 0; row < sizeof kApprovedEcuNames / sizeof kApprovedEcuNames[0]; row++)
        if (strncmp(kApprovedEcuNames[row].TextName, text, length) == 0) return static_cast<int>(row);
    return NO_ROW;
}

// The ECU's 20 name bytes from its stored answer, after the form checks of
// the protocol; false (logged) when the answer cannot hold a name.
bool ReadEcuName(int ecu, uint32_t ecuId, uint8_t (&name)[ECU_NAME_SIZE]) {
    if (IsIso15765()) {
        if (InfDataSize(ecu) != ECU_NAME_SIZE) {
            InfFailure("ECU %X  INF $0A (ECU NAME) Data Size Error = %d (Must be 20 bytes!)\n", ecuId,
                       InfDataSize(ecu));
            return false;
        }
        if (InfNodi(ecu) != 1) InfFailure("ECU %X  INF $0A (ECU NAME) NODI = %d (Must be 1)\n", ecuId, InfNodi(ecu));
        memcpy(name, InfDataBytes(ecu), ECU_NAME_SIZE);
        return true;
    }
    if (!InfHasMessages(ecu, NAME_MESSAGES)) {
        InfFailure("ECU %X  INF $0A (ECU Name)  Data Size Error (Must be 20 bytes!)\n", ecuId);
        return false;
    }
    if (InfMessageCount(ecu) != NAME_MESSAGES)
        InfFailure("ECU %X  INF $0A  Message Count = %d (Must be 5 ($05))\n", ecuId, InfMessageCount(ecu));
    for (int m = 0; m < NAME_MESSAGES; m++) memcpy(name + m * INF_MESSAGE_DATA, InfMessageData(ecu, m), INF_MESSAGE_DATA);
    return true;
}

// The acronym: its characters, its row, its instance digit and its padding.
// Returns the row; *digit the instance digit (0: none).
int CheckAcronym(uint32_t ecuId, const uint8_t (&name)[ECU_NAME_SIZE], uint8_t *digit) {
    size_t length = 0;
    while (length < ACRONYM_BYTES && name[length] != 0) length++;
    for (size_t i = 0; i < length; i++)
        if (!IsAcronymCharacter(name[i]))
            InfFailureFrom(NAME_RULES_YEAR, "ECU %X  Invalid ECU acronym/number character (byte %d)\n", ecuId,
                           static_cast<int>(i));
    char acronym[ACRONYM_BYTES + 1] = {};
    memcpy(acronym, name, length);
    // An empty acronym would match the first word of every row.
    const int row = length == 0 ? NO_ROW : FindAcronymRow(acronym, length);
    if (length == 0)
        InfFailure("ECU %X  Not an approved ECU acronym/number\n", ecuId);
    else if (row == NO_ROW)
        InfFailureFrom(NAME_RULES_YEAR, "ECU %X  Not an approved ECU acronym/number\n", ecuId);
    *digit = length > 0 && IsInstanceDigit(name[length - 1]) ? name[length - 1] : 0;
    for (size_t i = length; i < ACRONYM_BYTES; i++)
        if (name[i] != 0)
            InfFailureFrom(NAME_RULES_YEAR, "ECU %X  ECU acronym/number not zero padded on right\n", ecuId);
    return row;
}

// The text name: its characters, its row, its instance digit and its
// padding. Returns the row; *digit the instance digit (0: none).
int CheckTextName(uint32_t ecuId, const uint8_t (&name)[ECU_NAME_SIZE], uint8_t *digit) {
    size_t end = TEXT_NAME_BYTE;
    while (end < ECU_NAME_SIZE && name[end] != 0) end++;
    for (size_t i = TEXT_NAME_BYTE; i < end; i++)
        if (!IsTextNameCharacter(name[i]))
            InfFailureFrom(NAME_RULES_YEAR, "ECU %X  Invalid ECU text name character (byte %d)\n", ecuId,
                           static_cast<int>(i));
    size_t length = end - TEXT_NAME_BYTE;
    *digit = length > 0 && IsInstanceDigit(name[end - 1]) ? name[end - 1] : 0;
    if (*digit) length--;  // the digit is not part of the name looked up
    char text[ECU_NAME_SIZE - TEXT_NAME_BYTE + 1] = {};
    memcpy(text, name + TEXT_NAME_BYTE, length);
    // An empty name would be the beginning of every row's.
    const int row = length == 0 ? NO_ROW : FindTextNameRow(text, length);
    if (length == 0)
        InfFailure("ECU %X  Not an approved ECU text name\n", ecuId);
    else if (row == NO_ROW)
        InfFailureFrom(NAME_RULES_YEAR, "ECU %X  Not an approved ECU text name\n", ecuId);
    for (size_t i = end; i < ECU_NAME_SIZE; i++)
        if (name[i] != 0) InfFailureFrom(NAME_RULES_YEAR, "ECU %X  ECU text name not zero padded on right\n", ecuId);
    return row;
}

// The ECU's 17 identifier bytes (INF $0D or $0F) after the form checks of the
// protocol; false (logged) when the answer cannot hold them.
bool ReadIdentifier(int ecu, uint32_t ecuId, uint8_t inf, uint8_t (&id)[IDENTIFIER_SIZE]) {
    if (IsIso15765()) {
        if (InfDataSize(ecu) != IDENTIFIER_SIZE) {
            InfFailure("ECU %X  INF $%02X Data Size Error = %d (Must be 17 bytes!)\n", ecuId, inf, InfDataSize(ecu));
            return false;
        }
        if (InfNodi(ecu) != 1) InfFailure("ECU %X  INF $%02X NODI = %d (Must be 1)\n", ecuId, inf, InfNodi(ecu));
        memcpy(id, InfDataBytes(ecu), IDENTIFIER_SIZE);
        return true;
    }
    if (!InfHasMessages(ecu, IDENTIFIER_MESSAGES)) {
        InfFailure("ECU %X  INF $%02X Data Size Error (Must be 20 bytes!)\n", ecuId, inf);
        return false;
    }
    if (InfMessageCount(ecu) != IDENTIFIER_MESSAGES)
        InfFailure("ECU %X  INF $%02X Message Count = %d (Must be 5)\n", ecuId, inf, InfMessageCount(ecu));
    id[0] = InfMessageData(ecu, 0)[INF_MESSAGE_DATA - 1];
    for (int m = 1; m < IDENTIFIER_MESSAGES; m++)
        memcpy(id + 1 + (m - 1) * INF_MESSAGE_DATA, InfMessageData(ecu, m), INF_MESSAGE_DATA);
    return true;
}

// INF $0D and $0F; `inf` names the lines.
int CheckIdentifier(int ecu, uint8_t inf) {
    const uint32_t before = GetFailureCount();
    const uint32_t ecuId = GetEcuId(ecu);
    if (InfStoredSize(ecu) == 0) {
        InfFailure("ECU %X  No INF $%02X data\n", ecuId, inf);
        return FAIL;
    }
    uint8_t id[IDENTIFIER_SIZE];
    if (!ReadIdentifier(ecu, ecuId, inf, id)) return FAIL;
    size_t first = 0;  // leading zero bytes are padding
    while (first < IDENTIFIER_SIZE && id[first] == 0) first++;
    char text[IDENTIFIER_SIZE + 1] = {};
    if (first == IDENTIFIER_SIZE) InfFailure("ECU %X  INF $%02X contains all pad bytes\n", ecuId, inf);
    for (size_t i = first, n = 0; i < IDENTIFIER_SIZE; i++) {
        if (!IsIdentifierCharacter(id[i])) {
            InfFailure("ECU %X  Invalid or missing INF $%02X data\n", ecuId, inf);
            break;
        }
        text[n++] = static_cast<char>(id[i]);
    }
    InfInformation("ECU %X  INF $%02X  %s    = %s\n", ecuId, inf, inf == 0x0D ? "ESN   " : "EROTAN", text);
    return GetFailureCount() != before ? FAIL : PASS;
}

// A year character as the lines show it: nothing for no character, a byte
// that cannot be shown escaped.
const char *ShownCharacter(char c, char (&out)[PrintableSize(1)]) {
    out[0] = '\0';
    if (c != '\0') PrintableText(reinterpret_cast<const uint8_t *>(&c), 1, out, sizeof out);
    return out;
}

// A stored answer's bytes alike, letters of either case the same.
bool SameIgnoringCase(const EcuResponse &a, const EcuResponse &b) {
    if (a.Sid09Size != b.Sid09Size) return false;
    for (size_t i = 0; i < a.Sid09Size; i++)
        if (tolower(a.Sid09Data[i]) != tolower(b.Sid09Data[i])) return false;
    return true;
}

// clang-format off
const InfCheckerRow kIdentRows[] = {
    {0x0A, VerifyEcuName},
    {0x0D, InfCheckerOf<CheckIdentifier, 0x0D>},
    {0x0F, InfCheckerOf<CheckIdentifier, 0x0F>},
    {0x10, VerifyInf10},
    {0x11, VerifyInf11},
    {0x13, VerifyInf13},
    {0x14, VerifyInf14},
};
// clang-format on

}  // namespace

// The INF $0A checker runs for every ECU that answers; the driver adds the
// duplicate-name check and, on the other protocols, the message count rule.
const InfCheckerTable kInfCheckersIdent = {kIdentRows, sizeof kIdentRows / sizeof kIdentRows[0]};

int VerifyEcuName(int ecuIndex) {
    const uint32_t before = GetFailureCount();
    const uint32_t ecuId = GetEcuId(ecuIndex);
    if (InfStoredSize(ecuIndex) == 0) {
        InfFailure("ECU %X  No INF $A data\n", ecuId);
        return FAIL;
    }
    uint8_t name[ECU_NAME_SIZE];
    if (!ReadEcuName(ecuIndex, ecuId, name)) return FAIL;

    uint8_t shown[ECU_NAME_SIZE];
    for (int i = 0; i < ECU_NAME_SIZE; i++) shown[i] = name[i] == 0 ? ' ' : name[i];
    char text[PrintableSize(ECU_NAME_SIZE)];
    PrintableText(shown, sizeof shown, text, sizeof text);
    InfInformation("ECU %X  INF $0A  ECU acronym and name = %s\n", ecuId, text);

    uint8_t acronymDigit, textDigit;
    const int acronymRow = CheckAcronym(ecuId, name, &acronymDigit);
    if (name[DELIMITER_BYTE] != '-')
        InfFailureFrom(NAME_RULES_YEAR, "ECU %X  Invalid ECU Name delimiter character (byte %d)\n", ecuId,
                       DELIMITER_BYTE + 1);
    const int textRow = CheckTextName(ecuId, name, &textDigit);
    if (acronymRow != textRow || acronymDigit != textDigit)
        InfFailureFrom(NAME_RULES_YEAR, "ECU %X  ECU acronym and text name do not match\n", ecuId);
    return GetFailureCount() != before ? FAIL : PASS;
}

int CheckDuplicateEcuNames(int ecuIndex) {
    int result = PASS;
    for (int d = 0; d < ecuIndex; d++) {
        if (gstResponse[d].Sid09Size == 0 || !SameIgnoringCase(gstResponse[d], gstResponse[ecuIndex])) continue;
        InfFailure("ECU %X and ECU %X  INF $A, Duplicate ECU names\n", GetEcuId(ecuIndex), GetEcuId(d));
        result = FAIL;
    }
    return result;
}

int VerifyInfIdentifier(int ecuIndex) {
    uint8_t inf;
    return StoredInfOneOf(ecuIndex, {0x0D, 0x0F}, &inf) ? CheckIdentifier(ecuIndex, inf) : FAIL;
}

int VerifyInf10(int ecuIndex) {
    const uint32_t ecuId = GetEcuId(ecuIndex);
    if (InfStoredSize(ecuIndex) == 0) {
        InfFailure("ECU %X  No INF $10 data\n", ecuId);
        return FAIL;
    }
    if (InfDataSize(ecuIndex) != 1) {
        InfFailure("ECU %X  INF $10 Data Size = %d (Must be 1 byte!)\n", ecuId, InfDataSize(ecuIndex));
        return FAIL;
    }
    int result = PASS;
    if (InfNodi(ecuIndex) != 1) {
        InfFailure("ECU %X  INF $10 NODI = %d (Must be 1)\n", ecuId, InfNodi(ecuIndex));
        result = FAIL;
    }
    InfInformation("ECU %X  INF $10  PROTID    = $%02X\n", ecuId, InfDataBytes(ecuIndex)[0]);
    return result;
}

int VerifyInf11(int ecuIndex) {
    constexpr size_t GTR_SIZE = 11, GTR_SHOWN = 10;
    const uint32_t ecuId = GetEcuId(ecuIndex);
    if (InfStoredSize(ecuIndex) == 0) {
        InfFailure("ECU %X  No INF $11 data\n", ecuId);
        return FAIL;
    }
    if (InfDataSize(ecuIndex) != static_cast<int>(GTR_SIZE)) {
        InfFailure("ECU %X  INF $11 Data Size = %d (Must be 11 byte!)\n", ecuId, InfDataSize(ecuIndex));
        return FAIL;
    }
    int result = PASS;
    if (InfNodi(ecuIndex) != 1) {
        InfFailure("ECU %X  INF $11 NODI = %d (Must be 1)\n", ecuId, InfNodi(ecuIndex));
        result = FAIL;
    }
    const uint8_t *gtr = InfDataBytes(ecuIndex);
    char text[PrintableSize(GTR_SHOWN)];
    PrintableText(gtr, strnlen(reinterpret_cast<const char *>(gtr), GTR_SHOWN), text, sizeof text);
    InfInformation("ECU %X  INF $11  WWH-OBD GTR Number = %s\n", ecuId, text);
    return result;
}

int VerifyInf13(int ecuIndex) {
    const uint32_t ecuId = GetEcuId(ecuIndex);
    if (InfStoredSize(ecuIndex) == 0) {
        InfFailure("ECU %X  No INF $13 data\n", ecuId);
        return FAIL;
    }
    if (!IsIso15765()) return PASS;
    const int size = InfDataSize(ecuIndex);
    if (size == 0 || size > TG_EFN_MAX) {
        InfFailure("ECU %X  INF $13 Data Size Error = %d (Must be 1-12 bytes!)\n", ecuId, size);
        return FAIL;
    }
    int result = PASS;
    if (InfNodi(ecuIndex) != 1) {
        InfFailure("ECU %X  INF $13 NODI = %d (Must be 1)\n", ecuId, InfNodi(ecuIndex));
        result = FAIL;
    }
    char text[TG_EFN_MAX + 1] = {};
    size_t length = 0;
    for (int k = 1; k <= size; k++) {
        const uint8_t b = InfDataBytes(ecuIndex)[k - 1];
        if (b == 0) continue;
        if (!IsPrintableByte(b)) {
            InfFailure("ECU %X  INF $13 byte %d  Invalid Character = $%2X (Must be $20-$7E)\n", ecuId, k, b);
            result = FAIL;
            continue;
        }
        text[length++] = static_cast<char>(b);
    }
    InfInformation("ECU %X  INF $13  TG/EFN    = %s\n", ecuId, text);

    const int year = gUserInput.ModelYear;
    int first, second;
    if (FindVinYear(text[0], &first, &second) && year != first && year != second) {
        InfFailure("ECU %X  INF $13 (TG/EFN) year character (%c) does not match user entry (%d)\n", ecuId, text[0],
                   year);
        result = FAIL;
    }
    const int type = gUserInput.VehicleType;
    if (year == gUserInput.VinModelYear && (type == LD || type == MD) && text[0] != gVIN[9]) {
        char tgEfn[PrintableSize(1)], vin[PrintableSize(1)];
        InfFailure("ECU %X  INF $13 (TG/EFN) year character (%s) does not match INF $02 (VIN) year character (%s)\n",
                   ecuId, ShownCharacter(text[0], tgEfn), ShownCharacter(gVIN[9], vin));
        result = FAIL;
    }
    return result;
}

int VerifyInf14(int ecuIndex) {
    const uint32_t ecuId = GetEcuId(ecuIndex);
    if (InfStoredSize(ecuIndex) == 0) {
        InfFailure("ECU %X  No INF $14 data\n", ecuId);
        return FAIL;
    }
    if (!IsIso15765()) return PASS;
    if (InfDataSize(ecuIndex) != 2) {
        InfFailure("ECU %X  INF $14 Data Size Error = %d (Must be 2 bytes!)\n", ecuId, InfDataSize(ecuIndex));
        return FAIL;
    }
    int result = PASS;
    if (InfNodi(ecuIndex) != 1) {
        InfFailure("ECU %X  INF $14 NODI = %d (Must be 1)\n", ecuId, InfNodi(ecuIndex));
        result = FAIL;
    }
    const uint32_t distance = InfValue(InfDataBytes(ecuIndex), 2);
    InfInformation("ECU %X  INF $14  EVAP_DIST = %d km\n", ecuId, static_cast<int>(distance));
    if (InTest(11, 7) && distance == EVAP_DIST_NOT_RUN) {
        InfFailure("ECU %X  INF $14 should not return a value of $FFFF after evap monitor runs\n", ecuId);
        return FAIL;
    }
    if (InTest(5, 17) && distance != EVAP_DIST_NOT_RUN && distance != 0) {
        InfFailure("ECU %X  INF $14 should return a value of $FFFF or $0000 after a Service $04 code clear\n", ecuId);
        return FAIL;
    }
    return result;
}
