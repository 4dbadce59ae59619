// vin_calid_cvn.cc - assemble, check, log and save the VIN, the CALIDs and the CVNs of each ECU
#include "verify/sid09/vin_calid_cvn.h"

#include "verify/sid09/inf_answer.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "log/user_input.h"
#include "log/log.h"
#include "log/printable.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "verify/sid01/support.h"
#include "verify/sid09/vehicle_information.h"

char gVIN[VIN_LENGTH + 1] = {};

namespace {

constexpr int VIN_MESSAGES = 5;    // the first carries three pad bytes and one character
constexpr int CALID_MESSAGES = CALID_LENGTH / INF_MESSAGE_DATA;
constexpr int SINGLE_ITEM_MODEL_YEAR = 2009;  // from this year one CALID and one CVN per ECU

// The years the tenth character of a VIN stands for. Columns: character;
// first year; second year (0: none).
struct VinYear {
    char Code;
    int16_t First, Second;
};
// clang-format off
constexpr VinYear kVinYears[] = {
    {'1', 2001, 2031}, {'2', 2002, 2032}, {'3', 2003, 2033}, {'4', 2004, 2034}, {'5', 2005, 2035},
    {'6', 2006, 2036}, {'7', 2007, 2037}, {'8', 2008, 2038}, {'9', 2009, 2039}, {'A', 2010, 0},
    {'B', 1981, 2011}, {'C', 1982, 2012}, {'D', 1983, 2013}, {'E', 1984, 2014}, {'F', 1985, 2015},
    {'G', 1986, 2016}, {'H', 1987, 2017}, {'J', 1988, 2018}, {'K', 1989, 2019}, {'L', 1990, 2020},
    {'M', 1991, 2021}, {'N', 1992, 2022}, {'P', 1993, 2023}, {'R', 1994, 2024}, {'S', 1995, 2025},
    {'T', 1996, 2026}, {'V', 1997, 2027}, {'W', 1998, 2028}, {'X', 1999, 2029}, {'Y', 2000, 2030},
};
// clang-format on
// Tenth characters that stand for no year at all.
constexpr char kUndefinedYearCodes[] = "0IOQUZ";
// The model years that have a year character.
constexpr int FIRST_VIN_YEAR = 1981, LAST_VIN_YEAR = 2039;

// What a second ECU answering INF $02 gives, by compliance type. Columns:
// compliance type; the line's log type (0: no line).
struct MultipleVinRule {
    int Compliance;
    int Type;
};
// clang-format off
constexpr MultipleVinRule kMultipleVinRules[] = {
    {US_OBDII, LOG_FAILURE},         {HD_OBD, LOG_FAILURE},
    {OBDBR_WITH_IUMPR, LOG_FAILURE}, {OBDBR_NO_IUMPR, LOG_FAILURE},
    {EOBD_WITH_IUMPR, LOG_WARNING},  {EOBD_NO_IUMPR, LOG_WARNING},
    {IOBD_NO_IUMPR, LOG_WARNING},    {CNOBD, LOG_WARNING},
    {HD_EOBD, 0},                    {HD_IOBD_NO_IUMPR, 0},
};
// clang-format on

bool UsOrHd() { return IsUsOrHd(gUserInput.ComplianceType); }

const EcuResponse &Stored(int ecu) { return gstResponse[ecu]; }
// ISO 15765: the data bytes after INF and NODI (negative when not even those came).
int DataSize(int ecu) { return InfStoredSize(ecu) - 2; }
// The other protocols: the messages stored.
int Messages(int ecu) { return InfStoredSize(ecu) / INF_MESSAGE_SIZE; }

// gVIN from the ECU's stored INF $02 answer: the first 17 data bytes on ISO
// 15765; elsewhere the last data byte of the first message and the four of
// each of the next four. What the answer lacks stays empty.
void AssembleVin(int ecu) {
    memset(gVIN, 0, sizeof gVIN);
    const EcuResponse &r = Stored(ecu);
    if (IsIso15765()) {
        const int size = DataSize(ecu);
        const size_t n = size < 0 ? 0 : static_cast<size_t>(size) < VIN_LENGTH ? static_cast<size_t>(size) : VIN_LENGTH;
        memcpy(gVIN, r.Sid09Data.data() + 2, n);
        return;
    }
    const int messages = Messages(ecu) < VIN_MESSAGES ? Messages(ecu) : VIN_MESSAGES;
    size_t at = 0;
    for (int m = 0; m < messages; m++) {
        const uint8_t *data = InfMessageData(ecu, m);
        const int first = m == 0 ? INF_MESSAGE_DATA - 1 : 0;
        for (int b = first; b < INF_MESSAGE_DATA && at < VIN_LENGTH; b++) gVIN[at++] = static_cast<char>(data[b]);
    }
}

// ISO 15765: an INF $02 answer carries exactly the 17 characters, no pad
// byte and nothing after them.
bool VinIsWhole(int ecu) { return DataSize(ecu) == static_cast<int>(VIN_LENGTH); }

bool VinCharacterAllowed(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z' && c != 'I' && c != 'O' && c != 'Q');
}

// The tenth character against the model year the operator read off the VIN.
void CheckVinYear(uint32_t ecuId) {
    const char code = gVIN[9];
    const int year = gUserInput.VinModelYear;
    for (const VinYear &y : kVinYears) {
        if (y.Code != code) continue;
        if (year != y.First && year != y.Second) {
            if (UsOrHd())
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  VIN year character (%c) does not match user entry (%d)\n", ecuId, code, year);
            return;
        }
        break;
    }
    if (code != '\0' && strchr(kUndefinedYearCodes, code)) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  Invalid VIN year character (%c) not currently defined)\n", ecuId, code);
        return;
    }
    if (UsOrHd() && (year < FIRST_VIN_YEAR || year > LAST_VIN_YEAR))
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  Model Year %d does not currently have a VIN character defined)\n", ecuId, year);
}

// Replaces an ECU's owned list with `count` cleared entries. False (the old
// list gone) when memory cannot be had.
template <size_t N>
bool ReplaceList(char (*&list)[N], uint32_t &listCount, int count) {
    delete[] list;
    list = nullptr;
    listCount = 0;
    if (count <= 0) return true;
    list = new (std::nothrow) char[static_cast<size_t>(count)][N]();
    if (!list) return false;
    listCount = static_cast<uint32_t>(count);
    return true;
}

// The ECU's CALID (or CVN) list replaced by `count` empty entries; false
// after the FAILURE when memory cannot be had.
bool ReplaceCalids(int ecu, uint32_t ecuId, int count) {
    EcuSidData &saved = gstEcuSIDData[ecu];
    if (ReplaceList(saved.pCalid, saved.CalidCount, count)) return true;
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Unable to allocate memory for ECU %X CALID storage\n", ecuId);
    return false;
}
bool ReplaceCvns(int ecu, uint32_t ecuId, int count) {
    EcuSidData &saved = gstEcuSIDData[ecu];
    if (ReplaceList(saved.pCvn, saved.CvnCount, count)) return true;
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Unable to allocate memory for ECU %X CVN storage\n", ecuId);
    return false;
}

// ISO 15765: whether NODI items of `itemSize` bytes make up the data; when
// not, the FAILURE `mismatch` (ECU, NODI).
bool NodiFillsData(int ecu, uint32_t ecuId, size_t itemSize, const char *mismatch)
    __attribute__((format(printf, 4, 0)));
bool NodiFillsData(int ecu, uint32_t ecuId, size_t itemSize, const char *mismatch) {
    if (InfNodi(ecu) * static_cast<int>(itemSize) == DataSize(ecu)) return true;
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, mismatch, ecuId, InfNodi(ecu));
    return false;
}

// The character rules of one 16-byte CALID: printable bytes, then (when it
// is shorter) zero padding to the end. Writes the text up to the first byte
// that is not part of it into `text`. False when a rule is broken.
bool CheckCalidCharacters(uint32_t ecuId, const uint8_t *calid, char (&text)[CALID_TEXT_SIZE]) {
    memset(text, 0, sizeof text);
    bool padding = false;
    for (size_t i = 0; i < CALID_LENGTH; i++) {
        const uint8_t b = calid[i];
        if (b == 0) {
            if (i == 0) {
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  CALID can not start with pad byte\n",
                    ecuId);
                return false;
            }
            padding = true;
        } else if (padding) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  CALID not zero padded on right\n", ecuId);
            return false;
        } else if (!IsPrintableByte(b)) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "ECU %X  CALID contains one or more invalid characters\n", ecuId);
            return false;
        } else {
            text[i] = static_cast<char>(b);
        }
    }
    return true;
}

int VerifyCalidIso15765(int ecu, uint32_t ecuId) {
    const int nodi = InfNodi(ecu);
    if (!NodiFillsData(ecu, ecuId, CALID_LENGTH, "ECU %X  INF $04 (CALID) NODI = %d mis-matched with Data Size\n") ||
        !ReplaceCalids(ecu, ecuId, nodi))
        return FAIL;
    EcuSidData &saved = gstEcuSIDData[ecu];
    int result = PASS;
    for (int k = 0; k < nodi; k++) {
        const uint8_t *calid = Stored(ecu).Sid09Data.data() + 2 + static_cast<size_t>(k) * CALID_LENGTH;
        char shown[PrintableSize(CALID_LENGTH)];
        PrintableText(calid, strnlen(reinterpret_cast<const char *>(calid), CALID_LENGTH), shown, sizeof shown);
        if (nodi == 1)
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  INF $04  CALID   = %s\n", ecuId, shown);
        else
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  INF $04  CALID%02d = %s\n", ecuId, k + 1,
                shown);
        if (!CheckCalidCharacters(ecuId, calid, saved.pCalid[k])) result = FAIL;
    }
    if (gUserInput.ModelYear >= SINGLE_ITEM_MODEL_YEAR && nodi != 1)
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  INF $04 (CALID) NODI = %d (should be 1 for MY 2009 and later, unless EO approved)\n", ecuId, nodi);
    return result;
}

// Four messages make one CALID; a last group of fewer messages is read as
// far as it goes, the rest counting as padding (its message count is
// reported below).
int VerifyCalidNonCan(int ecu, uint32_t ecuId, int expectedCount) {
    const int messages = Messages(ecu);
    const int groups = (messages + CALID_MESSAGES - 1) / CALID_MESSAGES;
    if (!ReplaceCalids(ecu, ecuId, groups)) return FAIL;
    EcuSidData &saved = gstEcuSIDData[ecu];
    int result = PASS;
    for (int g = 0; g < groups; g++) {
        uint8_t calid[CALID_LENGTH] = {};
        for (int m = 0; m < CALID_MESSAGES && g * CALID_MESSAGES + m < messages; m++)
            memcpy(calid + m * INF_MESSAGE_DATA, InfMessageData(ecu, g * CALID_MESSAGES + m), INF_MESSAGE_DATA);
        if (!CheckCalidCharacters(ecuId, calid, saved.pCalid[g])) result = FAIL;
        char shown[PrintableSize(CALID_LENGTH)];
        PrintableString(saved.pCalid[g], CALID_LENGTH, shown, sizeof shown);
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  CALID: %s\n", ecuId, shown);
    }
    const int count = InfMessageCount(ecu);
    if (count != expectedCount)
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  INF $4 (CALID) NODI = %d (should match INF $3 CALID Count %d)\n", ecuId, count, expectedCount);
    if (gUserInput.ModelYear >= SINGLE_ITEM_MODEL_YEAR && count != CALID_MESSAGES)
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  INF $4 (CALID) NODI = %d (should be 4 (for 1 16-byte CALID) for MY 2009 and later, unless EO "
            "approved)\n",
            ecuId, count);
    return result;
}

// "$12 $34 $56 $78" for one CVN's four bytes.
void FormatCvn(const uint8_t *cvn, char (&text)[CVN_TEXT_SIZE]) {
    snprintf(text, sizeof text, "$%02X $%02X $%02X $%02X", cvn[0], cvn[1], cvn[2], cvn[3]);
}

int VerifyCvnIso15765(int ecu, uint32_t ecuId) {
    const int nodi = InfNodi(ecu);
    if (!NodiFillsData(ecu, ecuId, CVN_LENGTH, "ECU %X  INF $06 (CVN) NODI = %d mis-matched with Data Size\n") ||
        !ReplaceCvns(ecu, ecuId, nodi))
        return FAIL;
    EcuSidData &saved = gstEcuSIDData[ecu];
    for (int k = 0; k < nodi; k++) {
        FormatCvn(Stored(ecu).Sid09Data.data() + 2 + static_cast<size_t>(k) * CVN_LENGTH, saved.pCvn[k]);
        if (nodi == 1)
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  INF $06  CVN   = %s\n", ecuId,
                saved.pCvn[k]);
        else
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  INF $06  CVN%02d = %s\n", ecuId, k + 1,
                saved.pCvn[k]);
    }
    if (gUserInput.ModelYear >= SINGLE_ITEM_MODEL_YEAR && nodi != 1)
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  INF $06 (CVN) NODI = %d (should be 1 for MY 2009 and later, unless EO approved)\n", ecuId, nodi);
    return PASS;
}

int VerifyCvnNonCan(int ecu, uint32_t ecuId, int expectedCount) {
    const int messages = Messages(ecu);
    if (!ReplaceCvns(ecu, ecuId, messages)) return FAIL;
    EcuSidData &saved = gstEcuSIDData[ecu];
    for (int m = 0; m < messages; m++) {
        FormatCvn(InfMessageData(ecu, m), saved.pCvn[m]);
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  CVN: %s\n", ecuId, saved.pCvn[m]);
    }
    const int count = InfMessageCount(ecu);
    if (count != expectedCount)
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  INF $06 NODI = %d (should match INF $5 CVN Count %d)\n", ecuId, count, expectedCount);
    if (gUserInput.ModelYear >= SINGLE_ITEM_MODEL_YEAR && count != 1)
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  INF $6 (CVN) NODI = %d (should be 1 for MY 2009 and later, unless EO approved)\n", ecuId, count);
    return PASS;
}

// On the K-line and J1850 protocols a VIN needs its message count.
bool AnnouncesVinCount(int ecu, uint32_t ecuId) {
    if (IsIdSupported(ecu, ID_INF, 0x01)) return true;
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
        "ECU %X  INF $2 (VIN) is supported but not INF $1 (VIN msg count)\n", ecuId);
    return false;
}

// ReadVin's INF $01 request: PASS or FAIL.
int ReadVinCount() {
    if (RequestInf(0x01) == FAIL) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "INF $1 (VIN COUNT) request\n");
        return FAIL;
    }
    int result = PASS;
    unsigned answered = 0;
    for (int i = 0; i < gEcuCount; i++) {
        if (Stored(i).Sid09Size == 0) continue;
        answered++;
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  Responded to INF $1 (VIN COUNT) request.\n",
            GetEcuId(i));
        if (InfStoredInf(i) == 0x01 && !CheckCountInf(i, 0x01)) result = FAIL;
    }
    if (answered > 1 && UsOrHd()) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "%u ECUs responded to INF $1 (VIN COUNT).  Only 1 is allowed.\n", answered);
        result = FAIL;
    }
    return result;
}

// The expected counts of the K-line and J1850 protocols from a count INF
// ($03 or $05) into `expected`. PASS or FAIL.
int ReadItemCounts(uint8_t countInf, const char *requestFailed, std::vector<int> &expected) {
    if (IsIso15765() || !IsIdSupported(ANY_ECU, ID_INF, countInf)) return PASS;
    if (RequestInf(countInf) == FAIL) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", requestFailed);
        return FAIL;
    }
    for (int i = 0; i < gEcuCount; i++) {
        if (!IsIdSupported(i, ID_INF, countInf)) continue;
        if (countInf == 0x03) {
            if (Stored(i).Sid09Size == 0) {
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  No INF $3 (CALID Count) data\n",
                    GetEcuId(i));
                return FAIL;
            }
            if (!CheckCountInf(i, countInf)) return FAIL;
        }
        expected[static_cast<size_t>(i)] = InfNodi(i);
    }
    return PASS;
}

}  // namespace

bool FindVinYear(char code, int *first, int *second) {
    for (const VinYear &y : kVinYears) {
        if (y.Code != code) continue;
        *first = y.First;
        *second = y.Second;
        return true;
    }
    return false;
}

int RequestInf(uint8_t inf) {
    SidRequest request = {};
    request.Sid = 0x09;
    request.NumIds = 1;
    request.Ids[0] = inf;
    return RequestSid(request, 0);
}

int VerifyInf02(int ecuIndex, int reportedSoFar) {
    const uint32_t before = GetFailureCount();
    const uint32_t ecuId = GetEcuId(ecuIndex);
    if (IsIso15765()) {
        AssembleVin(ecuIndex);
        if (!VinIsWhole(ecuIndex))
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "ECU %X  INF $2 format error! (Must be 17 chars and no pad bytes)\n", ecuId);
        if (InfNodi(ecuIndex) != 1)
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  INF $2 NODI = %d (Must be 1)\n", ecuId,
                InfNodi(ecuIndex));
    } else {
        AnnouncesVinCount(ecuIndex, ecuId);
        AssembleVin(ecuIndex);
    }
    if (reportedSoFar > 0) {
        for (const MultipleVinRule &rule : kMultipleVinRules)
            if (rule.Compliance == gUserInput.ComplianceType && rule.Type != 0)
                Log(static_cast<LogType>(rule.Type), SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "INF $02 (VIN) response from multiple controllers!\n");
    }
    const int vin = VerifyVin(ecuIndex);
    return vin == FAIL || GetFailureCount() != before ? FAIL : PASS;
}

int VerifyVin(int ecuIndex) {
    const uint32_t before = GetFailureCount();
    const uint32_t ecuId = GetEcuId(ecuIndex);
    char shown[PrintableSize(VIN_LENGTH)];
    PrintableString(gVIN, VIN_LENGTH, shown, sizeof shown);
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  INF $02  VIN = %s\n", ecuId, shown);
    for (size_t i = 0; i < VIN_LENGTH; i++) {
        if (!VinCharacterAllowed(gVIN[i])) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  Invalid VIN information\n", ecuId);
            break;
        }
    }
    CheckVinYear(ecuId);
    EcuSidData &saved = gstEcuSIDData[ecuIndex];
    saved.VinSaved = 1;
    memcpy(saved.Vin, gVIN, sizeof gVIN);
    return GetFailureCount() != before ? FAIL : PASS;
}

int ReadVin() {
    // A VIN of an earlier read must never stand for this vehicle's.
    memset(gVIN, 0, sizeof gVIN);
    if (VerifyIdSupport(ID_INF, 0) != PASS) return FAIL;
    int result = PASS;
    if (!IsIso15765() && IsIdSupported(ANY_ECU, ID_INF, 0x01) && ReadVinCount() != PASS) result = FAIL;

    if (!IsIdSupported(ANY_ECU, ID_INF, 0x02)) {
        if (UsOrHd())
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "INF $2 (VIN) must be reported by one ECU\n");
        else
            Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "INF $2 (VIN) not reported by any ECUs\n");
        return FAIL;  // no VIN was read
    }
    if (RequestInf(0x02) == FAIL) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "INF $2 (VIN) request\n");
        return FAIL;
    }
    unsigned counted = 0;
    for (int i = 0; i < gEcuCount; i++) {
        if (Stored(i).Sid09Size == 0 || InfStoredInf(i) != 0x02) continue;
        const uint32_t ecuId = GetEcuId(i);
        if (IsIso15765()) {
            AssembleVin(i);
            if (!VinIsWhole(i)) {
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  INF $2 (VIN) format error, must be 17 chars!\n", ecuId);
                result = FAIL;
            }
        } else {
            if (!AnnouncesVinCount(i, ecuId)) result = FAIL;
            AssembleVin(i);
        }
        counted++;
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X Responded to INF $2 (VIN) request.\n", ecuId);
        if (VerifyVin(i) == FAIL) result = FAIL;
    }
    if (counted != 1 && UsOrHd()) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%u ECUs responded to INF $2 (VIN).  Only 1 is allowed.\n",
            counted);
        return FAIL;
    }
    return counted == 0 ? FAIL : result;  // only negative answers: no VIN was read
}

int VerifyCalid(int ecuIndex, int expectedCount) {
    const uint32_t ecuId = GetEcuId(ecuIndex);
    if (Stored(ecuIndex).Sid09Size == 0) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  No INF $04 data\n", ecuId);
        return FAIL;
    }
    return IsIso15765() ? VerifyCalidIso15765(ecuIndex, ecuId) : VerifyCalidNonCan(ecuIndex, ecuId, expectedCount);
}

int VerifyCvn(int ecuIndex, int expectedCount) {
    const uint32_t ecuId = GetEcuId(ecuIndex);
    if (Stored(ecuIndex).Sid09Size == 0) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  No INF $06 (CVN) data\n", ecuId);
        return FAIL;
    }
    return IsIso15765() ? VerifyCvnIso15765(ecuIndex, ecuId) : VerifyCvnNonCan(ecuIndex, ecuId, expectedCount);
}

int ReadCalids() {
    std::vector<int> expected(static_cast<size_t>(gEcuCount > 0 ? gEcuCount : 0), 0);
    if (ReadItemCounts(0x03, "INF $3 (CALID Count) request\n", expected) != PASS) return FAIL;
    if (RequestInf(0x04) == FAIL) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "INF $4 (CALID) request\n");
        return FAIL;
    }
    for (int i = 0; i < gEcuCount; i++) VerifyCalid(i, expected[static_cast<size_t>(i)]);
    return PASS;
}

int ReadCvns() {
    std::vector<int> expected(static_cast<size_t>(gEcuCount > 0 ? gEcuCount : 0), 0);
    if (ReadItemCounts(0x05, "INF $5 (CVN Count) request\n", expected) != PASS) return FAIL;
    if (RequestInf(0x06) == FAIL) {
        if (!UsOrHd()) return PASS;
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "INF $6 (CVN) request\n");
        return FAIL;
    }
    for (int i = 0; i < gEcuCount; i++)
        if (IsIdSupported(i, ID_INF, 0x06)) VerifyCvn(i, expected[static_cast<size_t>(i)]);
    return PASS;
}

int RequestCalids() {
    if (RequestInf(0x04) == FAIL) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "INF $04 (CALID) request\n");
        return FAIL;
    }
    int result = PASS;
    for (int i = 0; i < gEcuCount; i++)
        if (VerifyCalid(i, 0) != PASS) result = FAIL;
    return result;
}

// Only the ECUs that announce CVNs are read: an ECU that cannot be
// reprogrammed has none, and that is no fault.
int RequestCvns() {
    if (RequestInf(0x06) == FAIL) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "INF $06 (CVN) request\n");
        return FAIL;
    }
    int result = PASS;
    for (int i = 0; i < gEcuCount; i++)
        if (IsIdSupported(i, ID_INF, 0x06) && VerifyCvn(i, 0) != PASS) result = FAIL;
    return result;
}
