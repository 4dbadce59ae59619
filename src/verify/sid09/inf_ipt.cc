// inf_ipt.cc - the in-use performance counters (INF $08, $0B) and FEOCNTR (INF $12): checked, read, logged, captured
#include "verify/sid09/inf_ipt.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "log/dynamic_log.h"
#include "log/user_input.h"
#include "obd/protocol.h"
#include "obd/store.h"
#include "verify/sid09/inf_answer.h"
#include "verify/sid09/inf_checkers.h"
#include "verify/sid09/vehicle_information.h"
#include "verify/sid09/vin_calid_cvn.h"

namespace {

// The counter names of each IPT INF, in answer order (10-byte entries, as the
// log block and its reader name them).
constexpr char kInf08Names[][IPT_NAME_SIZE] = {
    "OBDCOND",   "IGNCNTR",   "CATCOMP1",  "CATCOND1",  "CATCOMP2",  "CATCOND2",  "O2SCOMP1",
    "O2SCOND1",  "O2SCOMP2",  "O2SCOND2",  "EGRCOMP",   "EGRCOND",   "AIRCOMP",   "AIRCOND",
    "EVAPCOMP",  "EVAPCOND",  "SO2SCOMP1", "SO2SCOND1", "SO2SCOMP2", "SO2SCOND2", "AFRICOMP1",
    "AFRICOND1", "AFRICOMP2", "AFRICOND2", "PFCOMP1",   "PFCOND1",   "PFCOMP2",   "PFCOND2",
};
constexpr char kInf0BNames[][IPT_NAME_SIZE] = {
    "OBDCOND", "IGNCNTR", "HCCATCOMP", "HCCATCOND", "NCATCOMP", "NCATCOND", "NADSCOMP", "NADSCOND", "PMCOMP",
    "PMCOND",  "EGSCOMP", "EGSCOND",   "EGRCOMP",   "EGRCOND",  "BPCOMP",   "BPCOND",   "FUELCOMP", "FUELCOND",
};
static_assert(std::size(kInf08Names) == IPT_MAX_COUNTERS && std::size(kInf0BNames) == 18);

constexpr uint8_t INF_FEOCNTR = 0x12;
constexpr int IPT_RULES_MODEL_YEAR = 2010;     // INF $08 or $0B of the other ignition type is not allowed from here
constexpr int IPT_REQUIRED_MODEL_YEAR = 2005;  // US and HD vehicles report IPT from here
constexpr int FEOCNTR_MODEL_YEAR = 2014;       // a US plug-in hybrid reports FEOCNTR from here

// The compliance types that do not report in-use performance: an IPT answer
// conflicts with them.
constexpr uint16_t WITHOUT_IUMPR = ComplianceBit(EOBD_NO_IUMPR) | ComplianceBit(IOBD_NO_IUMPR) |
                                   ComplianceBit(HD_IOBD_NO_IUMPR) | ComplianceBit(OBDBR_NO_IUMPR);
// Those that require an IPT INF whatever the model year (US and HD from 2005).
constexpr uint16_t IPT_ALWAYS_REQUIRED =
    ComplianceBit(EOBD_WITH_IUMPR) | ComplianceBit(HD_EOBD) | ComplianceBit(OBDBR_WITH_IUMPR);

// In Tests 9.19, 10.12 and 11.2 the counters are polled while the vehicle is
// driven: the form checks are left out and FEOCNTR is not logged.
bool InDriveCycleTest() { return InTest(9, 19) || InTest(10, 12) || InTest(11, 2); }

// K-line and J1850: the whole messages stored.
int StoredMessages(int ecu) { return InfStoredSize(ecu) / INF_MESSAGE_SIZE; }

// The vehicles an IPT INF is for. Columns: INF; the engine type that must
// not report it (US and HD, from model year 2010); the FAILURE line for such
// a vehicle; the WARNING line for a compliance type without in-use
// performance ratios.
struct IptUse {
    uint8_t Inf;
    int OtherEngine;
    const char *NotAllowed;
    const char *Conflict;
};
constexpr IptUse kIptUses[] = {
    {INF_IPT_SPARK, DIESEL,
     "ECU %X  INF $08 response! (Not allowed for MY 2010 and later compression ignition vehicles)\n",
     "ECU %X  INF $8 response! (Conflicts with Compliance Type selected)\n"},
    {INF_IPT_COMPRESSION, GASOLINE,
     "ECU %X  INF $0B response! (Not allowed for MY 2010 and later spark ignition vehicles)\n",
     "ECU %X  INF $0B response! (Conflicts with Compliance Type selected)\n"},
};

// False (after the FAILURE) when the vehicle must not report `inf` at all.
bool IptAllowed(int ecu, uint8_t inf) {
    for (const IptUse &use : kIptUses) {
        if (use.Inf != inf) continue;
        if (gUserInput.EngineType == use.OtherEngine && gUserInput.ModelYear >= IPT_RULES_MODEL_YEAR &&
            ComplianceIn(US_AND_HD)) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, use.NotAllowed, GetEcuId(ecu));
            return false;
        }
        if (ComplianceIn(WITHOUT_IUMPR))
            Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, use.Conflict, GetEcuId(ecu));
    }
    return true;
}

// ISO 15765: the form of an INF $08 answer, by vehicle (the first row that
// applies). Columns: engine type (0: any); from model year; compliance types;
// the data sizes allowed (0: none more) with the line for another size (null:
// no size rule) and its type; the NODIs allowed with their line and its type.
struct Inf08Form {
    int Engine;
    int16_t FromYear;
    uint16_t Compliance;
    uint8_t Sizes[3];
    const char *SizeLine;
    LogType SizeType;
    uint8_t Nodis[3];
    const char *NodiLine;
    LogType NodiType;
};
// clang-format off
constexpr Inf08Form kInf08Forms[] = {
    {DIESEL, 0, ANY_COMPLIANCE,
     {32, 40}, "ECU %X  INF $08 (IPT) Data Size = %d (Must be 32 or 40 bytes!)\n", LOG_FAILURE,
     {16, 20}, "ECU %X  INF $08 NODI = %d (Must be 16 ($10) or 20 ($14))\n", LOG_FAILURE},
    {0, 2020, ComplianceBit(CNOBD),
     {56}, "ECU %X  INF $08 (IPT) Data Size = %d (Must be 56 bytes!)\n", LOG_WARNING,
     {28}, "ECU %X  INF $08 NODI = %d (Must be 28 ($1C))\n", LOG_WARNING},
    {0, 2019, ComplianceBit(US_OBDII),
     {56}, "ECU %X  INF $08 (IPT) Data Size = %d (Must be 56 bytes!)\n", LOG_WARNING,
     {28}, "ECU %X  INF $08 NODI = %d (Must be 28 ($1C))\n", LOG_WARNING},
    {0, 2010, ComplianceBit(US_OBDII),
     {40, 56}, "ECU %X  INF $08 (IPT) Data Size = %d (Must be 40 or 56 bytes!)\n", LOG_FAILURE,
     {20, 28}, "ECU %X  INF $08 (IPT) NODI = %d (Must be 20 ($14) or 28 ($1C))\n", LOG_FAILURE},
    {0, 0, ANY_COMPLIANCE,
     {}, nullptr, LOG_FAILURE,
     {16, 20, 28}, "ECU %X  INF $08 NODI = %d (Must be 16 ($1C), 20 ($14), or 28 ($1C))\n", LOG_FAILURE},
};
// clang-format on
constexpr uint8_t kInf08Sizes[] = {32, 40, 56};  // ISO 15765: an INF $08 answer of any other size is no IPT record

template <size_t N>
bool Allowed(const uint8_t (&values)[N], int value) {
    for (uint8_t v : values)
        if (v != 0 && v == value) return true;
    return false;
}

const Inf08Form &Inf08FormOfVehicle() {
    for (const Inf08Form &form : kInf08Forms)
        if ((form.Engine == 0 || form.Engine == gUserInput.EngineType) && gUserInput.ModelYear >= form.FromYear &&
            ComplianceIn(form.Compliance))
            return form;
    return kInf08Forms[std::size(kInf08Forms) - 1];
}

// ISO 15765: the NODIs of an INF $0B answer, by its data size. Columns: data
// size; the NODI it needs; the FAILURE line for another NODI.
struct Inf0BForm {
    int Size;
    int Nodi;
    const char *NodiLine;
};
constexpr Inf0BForm kInf0BForms[] = {
    {32, 16, "ECU %X  INF $0B NODI = %d (Must be 16)\n"},
    {36, 18, "ECU %X  INF $0B NODI = %d (Must be 18)\n"},
};

// K-line and J1850: an IPT answer carries two counters a message. Columns:
// INF; the message counts allowed (also the messages stored); the FAILURE
// line for another number of messages; the FAILURE line for another message
// count (ECU, count); whether a wrong number of messages ends the check.
struct NonCanIptForm {
    uint8_t Inf;
    uint8_t Messages[2];
    const char *SizeLine;
    const char *CountLine;
    bool SizeEndsCheck;
};
// clang-format off
constexpr NonCanIptForm kNonCanIptForms[] = {
    {INF_IPT_SPARK, {8, 10}, "ECU %X  INF $08 (IPT) Data Size Error (Must be 32 or 40 bytes!)\n",
     "ECU %X  INF $08 Message Count = %d (Must be 8 ($08) or 10 ($0A))\n", false},
    {INF_IPT_COMPRESSION, {8, 9}, "ECU %X  INF $0B (IPT) Data Size Error (Must be 32 or 36 bytes!)\n",
     "ECU %X  INF $0B Message Count = %d (Must be 8 ($08) or 9 ($09))\n", true},
};
// clang-format on

// The K-line and J1850 form of an IPT answer: true when it is sound.
bool NonCanIptFormSound(int ecu, uint8_t inf) {
    for (const NonCanIptForm &form : kNonCanIptForms) {
        if (form.Inf != inf) continue;
        bool sound = true;
        if (!Allowed(form.Messages, StoredMessages(ecu))) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, form.SizeLine, GetEcuId(ecu));
            if (form.SizeEndsCheck) return false;
            sound = false;
        }
        if (!Allowed(form.Messages, InfMessageCount(ecu))) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, form.CountLine, GetEcuId(ecu), InfMessageCount(ecu));
            sound = false;
        }
        return sound;
    }
    return true;
}

// The line of a size or NODI rule that the answer breaks. True for a FAILURE.
bool FormLine(LogType type, const char *line, uint32_t ecuId, int value) __attribute__((format(printf, 2, 0)));
bool FormLine(LogType type, const char *line, uint32_t ecuId, int value) {
    Log(type, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, line, ecuId, value);
    return type == LOG_FAILURE;
}

// Neither IPT INF is announced: a FAILURE where the vehicle must report one,
// else the same line as information.
int IptNotSupported() {
    const bool required = (ComplianceIn(US_AND_HD) && gUserInput.ModelYear >= IPT_REQUIRED_MODEL_YEAR) ||
                          ComplianceIn(IPT_ALWAYS_REQUIRED);
    Log(required ? LOG_FAILURE : LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
        "SID $09 IPT (INF $8 or INF $B) not supported\n");
    return required ? FAIL : PASS;
}

// No ECU announces INF $12: a FAILURE for a US plug-in hybrid from 2014.
int FeocntrNotSupported() {
    if (gUserInput.ComplianceType == US_OBDII && gUserInput.PowertrainType == PHEV &&
        gUserInput.ModelYear >= FEOCNTR_MODEL_YEAR) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "INF $12 not supported (Required for Plug-In Hybrid vehicles MY 2014 and later).\n");
        return FAIL;
    }
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "INF $12 not supported\n");
    return PASS;
}

// FEOCNTR is data bytes 1 and 2 of an INF $12 answer, high byte first, in the
// stored answer (INF, NODI or message number, data) and in the records it is
// copied into alike.
unsigned FeocntrValue(const uint8_t *answer) { return answer[2] * 256u + answer[3]; }

// The ECU's stored answer is an INF $12 answer: else the FAILURE.
bool FeocntrAnswered(int ecu) {
    if (InfStoredSize(ecu) != 0 && InfStoredInf(ecu) == INF_FEOCNTR) return true;
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  Invalid response to INF $12 request\n",
        GetEcuId(ecu));
    return false;
}
// ... and it holds the two bytes of the value (an answer too short for them
// would be read as a value it does not hold): else the same FAILURE.
bool FeocntrValueAnswered(int ecu) {
    const int needed = IsIso15765() ? 4 : INF_MESSAGE_SIZE;
    if (InfStoredSize(ecu) >= needed) return true;
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  Invalid response to INF $12 request\n",
        GetEcuId(ecu));
    return false;
}

// The IPT INF that the ECUs announce; 0 when they announce both or neither,
// with that case logged and its result in *result (`listBoth`: first the
// lines of which ECU announces which).
uint8_t AnnouncedIpt(bool listBoth, int *result) {
    const bool spark = IsIdSupported(ANY_ECU, ID_INF, INF_IPT_SPARK);
    const bool compression = IsIdSupported(ANY_ECU, ID_INF, INF_IPT_COMPRESSION);
    if (spark && compression) {
        for (int i = 0; listBoth && i < gEcuCount; i++) {
            if (IsIdSupported(i, ID_INF, INF_IPT_SPARK))
                Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  INF $8 (IPT) supported\n",
                    GetEcuId(i));
            if (IsIdSupported(i, ID_INF, INF_IPT_COMPRESSION))
                Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  INF $B (IPT) supported\n",
                    GetEcuId(i));
        }
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $09 IPT (INF $8 and INF $B) both supported\n");
        *result = FAIL;
        return 0;
    }
    if (!spark && !compression) {
        *result = IptNotSupported();
        return 0;
    }
    return spark ? INF_IPT_SPARK : INF_IPT_COMPRESSION;
}

// Asks every ECU for the IPT INF they announce; its number, or 0 when they
// announce both or neither (that case logged, its result in *result) or the
// request failed (`requestFailed` logged with the INF, *result FAIL).
uint8_t RequestIpt(bool listBoth, const char *requestFailed, int *result) __attribute__((format(printf, 2, 0)));
uint8_t RequestIpt(bool listBoth, const char *requestFailed, int *result) {
    const uint8_t inf = AnnouncedIpt(listBoth, result);
    if (!inf || RequestInf(inf) != FAIL) return inf;
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, requestFailed, inf);
    *result = FAIL;
    return 0;
}

// The labels of the IPT log block.
const char IPT_ECU_LABEL[] = "ECU ID:";
const char IPT_SIZE_LABEL[] = "INF SIZE:";

// The block that ReadIptFromLog reads back (by its labels, the hexadecimal
// values after "0x" and the decimal ones after the count or "="): keep its shape.
void LogIptBlock(uint32_t ecuId, const IptRecord &record) {
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%-9s 0x%X\n", IPT_ECU_LABEL, ecuId);
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%-9s 0x%X %d\n", IPT_SIZE_LABEL, record.Inf,
        record.Count);
    const int lines = std::min({static_cast<int>(record.Count), IPT_MAX_COUNTERS, IptCounterNameCount(record.Inf)});
    for (int k = 0; k < lines; k++)
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%-9s = %u\n", IptCounterName(record.Inf, k),
            static_cast<unsigned>(record.Counters[k]));
}

using LogLine = char[LOG_LINE_READ_MAX + 1];

// Reads log lines up to one that holds `label`; *at points at the label.
// False at the end marker or the end of the file.
bool ReadUpToLabel(const char *label, const char *endMarker, LogLine &line, const char **at) {
    while (ReadLogLine(gLogFile, line)) {
        if (strstr(line, endMarker)) return false;
        if ((*at = strstr(line, label))) return true;
    }
    return false;
}

// The value of a counter line: the line must name the counter (a whole
// word, so that O2SCOMP1 is not found in SO2SCOMP1) and give a 16-bit
// decimal number after "=".
bool CounterLineValue(const char *line, const char *name, uint16_t *value) {
    const size_t length = strlen(name);
    for (const char *at = strstr(line, name); at; at = strstr(at + 1, name)) {
        const bool wordStart = at == line || at[-1] == ' ';
        if (!wordStart || (at[length] != ' ' && at[length] != '=')) continue;
        const char *equals = strchr(at + length, '=');
        if (!equals) return false;
        const char *digits = equals + 1 + strspn(equals + 1, " ");
        if (!isdigit(static_cast<unsigned char>(*digits))) return false;
        char *end = nullptr;
        const unsigned long v = strtoul(digits, &end, 10);
        if (v > UINT16_MAX) return false;
        *value = static_cast<uint16_t>(v);
        return true;
    }
    return false;
}

// The ECU whose identifier is `id`, or -1.
int EcuOfId(unsigned long id) {
    for (int i = 0; i < gEcuCount; i++)
        if (id != 0 && GetEcuId(i) == id) return i;
    return -1;
}

// The IPT blocks from the line after the start marker on, one an ECU, into
// the ECUs' baselines; stops at the end marker, at a block of an ECU that is
// not on the bus, or at a line that is not the next counter.
void ReadIptBlocks(const char *endMarker) {
    LogLine line;
    const char *at = nullptr;
    for (int block = 0; block < gEcuCount; block++) {
        if (!ReadUpToLabel(IPT_ECU_LABEL, endMarker, line, &at)) return;
        const int ecu = EcuOfId(strtoul(at + strlen(IPT_ECU_LABEL), nullptr, 16));
        if (ecu < 0) return;
        if (!ReadUpToLabel(IPT_SIZE_LABEL, endMarker, line, &at)) return;
        char *end = nullptr;
        const unsigned long inf = strtoul(at + strlen(IPT_SIZE_LABEL), &end, 16);
        const unsigned long count = strtoul(end, nullptr, 10);
        IptRecord *baseline = gstEcuSIDData[ecu].pTest10_10_Ipt;
        IptRecord record{};
        record.Inf = static_cast<uint8_t>(inf <= UINT8_MAX ? inf : 0);
        // An INF without counter names has no counters to read: no baseline.
        const int names = inf <= UINT8_MAX ? IptCounterNameCount(record.Inf) : 0;
        record.Count = static_cast<uint8_t>(std::min<unsigned long>(count, static_cast<unsigned long>(names)));
        bool complete = names > 0 && record.Count > 0;
        for (int k = 0; complete && k < record.Count; k++)
            complete = ReadLogLine(gLogFile, line) && CounterLineValue(line, IptCounterName(record.Inf, k),
                                                                       &record.Counters[k]);
        record.Valid = complete ? 1 : 0;
        if (baseline) *baseline = record;
        if (!complete) return;
    }
}

// INF $08 in the driver's table: a form error fails the step like any FAIL.
int CheckInf08(int ecuIndex) { return VerifyInf08(ecuIndex) == PASS ? PASS : FAIL; }

const InfCheckerRow kIptCheckerRows[] = {
    {INF_IPT_SPARK, CheckInf08},
    {INF_IPT_COMPRESSION, VerifyInf0B},
    {INF_FEOCNTR, VerifyInf12},
};

}  // namespace

const InfCheckerTable kInfCheckersIpt = {kIptCheckerRows, std::size(kIptCheckerRows)};

bool AnnouncesIpt(int ecuIndex) {
    return IsIdSupported(ecuIndex, ID_INF, INF_IPT_SPARK) || IsIdSupported(ecuIndex, ID_INF, INF_IPT_COMPRESSION);
}

int IptCounterNameCount(uint8_t inf) {
    if (inf == INF_IPT_SPARK) return static_cast<int>(std::size(kInf08Names));
    if (inf == INF_IPT_COMPRESSION) return static_cast<int>(std::size(kInf0BNames));
    return 0;
}

const char *IptCounterName(uint8_t inf, int index) {
    if (index < 0 || index >= IptCounterNameCount(inf)) return nullptr;
    return inf == INF_IPT_SPARK ? kInf08Names[index] : kInf0BNames[index];
}

int VerifyInf08(int ecuIndex) {
    if (!IptAllowed(ecuIndex, INF_IPT_SPARK)) return FAIL;
    if (!IsIso15765()) return NonCanIptFormSound(ecuIndex, INF_IPT_SPARK) ? PASS : INF08_FORM_ERROR;

    const uint32_t ecuId = GetEcuId(ecuIndex);
    const int size = InfDataSize(ecuIndex), nodi = InfNodi(ecuIndex);
    const Inf08Form &any = kInf08Forms[std::size(kInf08Forms) - 1];
    if (!Allowed(kInf08Sizes, size)) {
        FormLine(LOG_FAILURE, "ECU %X  INF $08 (IPT) Data Size = %d (Must be 32, 40 or 56 bytes!)\n", ecuId, size);
        if (!Allowed(any.Nodis, nodi))
            FormLine(LOG_FAILURE, "ECU %X  INF $08 (IPT) NODI = %d (Must be 16 ($1C), 20 ($14), or 28 ($1C))\n", ecuId,
                     nodi);
        return INF08_FORM_ERROR;
    }
    const Inf08Form &form = Inf08FormOfVehicle();
    bool broken = false;
    if (form.SizeLine && !Allowed(form.Sizes, size)) broken |= FormLine(form.SizeType, form.SizeLine, ecuId, size);
    if (!Allowed(form.Nodis, nodi)) broken |= FormLine(form.NodiType, form.NodiLine, ecuId, nodi);
    return broken ? INF08_FORM_ERROR : PASS;
}

int VerifyInf0B(int ecuIndex) {
    const uint32_t before = GetFailureCount();
    if (!IptAllowed(ecuIndex, INF_IPT_COMPRESSION)) return FAIL;
    if (!IsIso15765()) return NonCanIptFormSound(ecuIndex, INF_IPT_COMPRESSION) ? PASS : FAIL;

    const uint32_t ecuId = GetEcuId(ecuIndex);
    const int size = InfDataSize(ecuIndex), nodi = InfNodi(ecuIndex);
    const Inf0BForm *form = nullptr;
    for (const Inf0BForm &f : kInf0BForms)
        if (f.Size == size) form = &f;
    if (!form)
        FormLine(LOG_FAILURE, "ECU %X  INF $0B (IPT) Data Size Error = %d (Must be 32 or 36 bytes!)\n", ecuId, size);
    else if (nodi != form->Nodi)
        FormLine(LOG_FAILURE, form->NodiLine, ecuId, nodi);
    return GetFailureCount() != before ? FAIL : PASS;
}

int VerifyInf12(int ecuIndex) {
    const uint32_t ecuId = GetEcuId(ecuIndex);
    if (InfStoredSize(ecuIndex) == 0) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  No INF $12 data\n", ecuId);
        return FAIL;
    }
    if (!IsIso15765()) return PASS;
    const int size = InfDataSize(ecuIndex);
    if (size != 2) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  INF $12 Data Size = %d (Must be 2 bytes!)\n",
            ecuId, size);
        return FAIL;
    }
    int result = PASS;
    if (InfNodi(ecuIndex) != 1) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  INF $12 NODI = %d (Must be 1)\n", ecuId,
            InfNodi(ecuIndex));
        result = FAIL;
    }
    if (!InDriveCycleTest())
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  INF $12  FEOCNTR   = %d\n", ecuId,
            static_cast<int>(FeocntrValue(gstResponse[ecuIndex].Sid09Data.data())));
    return result;
}

int GetIptData(int ecuIndex, IptRecord *record) {
    if (!record) return FAIL;
    *record = IptRecord{};
    if (InfStoredSize(ecuIndex) == 0) return FAIL;
    const uint8_t inf = InfStoredInf(ecuIndex);
    if (inf != INF_IPT_SPARK && inf != INF_IPT_COMPRESSION) return FAIL;

    const bool can = IsIso15765();
    const int count = can ? InfNodi(ecuIndex) : 2 * StoredMessages(ecuIndex);
    record->Inf = inf;
    record->Count = static_cast<uint8_t>(std::min(count, 0xFF));
    IptRecord *latest = gstEcuSIDData[ecuIndex].pIpt;
    if (latest && latest != record) {
        latest->Inf = record->Inf;
        latest->Count = record->Count;
    }
    if (!InDriveCycleTest()) {
        const int check = inf == INF_IPT_SPARK ? VerifyInf08(ecuIndex) : VerifyInf0B(ecuIndex);
        if (can ? check == FAIL : check != PASS) return FAIL;
    }

    // Counters the answer is too short for are read as 0, never from outside it.
    const int held = std::min(count, IPT_MAX_COUNTERS);
    for (int k = 0; k < held; k++) {
        const uint8_t *bytes;
        if (can) {
            if (2 * k + 2 > InfDataSize(ecuIndex)) break;
            bytes = InfDataBytes(ecuIndex) + 2 * k;
        } else {
            bytes = InfMessageData(ecuIndex, k / 2) + 2 * (k % 2);
        }
        record->Counters[k] = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    }
    record->Valid = 1;
    if (latest && latest != record) memcpy(latest->Counters, record->Counters, sizeof latest->Counters);
    return PASS;
}

int LogIptData() {
    int result = PASS;
    if (!RequestIpt(false, "INF $%02X (IPT) request\n", &result)) return result;
    for (int i = 0; i < gEcuCount; i++) {
        IptRecord record;
        if (GetIptData(i, &record) == PASS) LogIptBlock(GetEcuId(i), record);
    }
    return PASS;
}

int ReadIptFromLog(const char *startMarker, const char *endMarker) {
    if (!gLogFile) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "Log File not open\n");
        return 0;
    }
    fflush(gLogFile);
    rewind(gLogFile);
    LogLine line;
    bool found = false;
    while (!found && ReadLogLine(gLogFile, line)) found = strstr(line, startMarker) != nullptr;
    if (found) ReadIptBlocks(endMarker);
    fseek(gLogFile, 0, SEEK_END);
    return found ? 1 : 0;
}

int CaptureIptBaseline(int *iptSupported) {
    if (iptSupported &&
        (IsIdSupported(ANY_ECU, ID_INF, INF_IPT_SPARK) || IsIdSupported(ANY_ECU, ID_INF, INF_IPT_COMPRESSION)))
        *iptSupported = 1;
    int result = PASS;
    if (!RequestIpt(true, "INF $%X (IPT) request\n", &result)) return result;

    // Every ECU that can be read gets its baseline; one that cannot is left
    // without (its record invalid), so that no later comparison takes zeros
    // for its counters.
    bool failed = false;
    for (int i = 0; i < gEcuCount; i++) {
        IptRecord *baseline = gstEcuSIDData[i].pTest10_10_Ipt;
        if (baseline) *baseline = IptRecord{};
        const bool spark = IsIdSupported(i, ID_INF, INF_IPT_SPARK);
        if (!spark && !IsIdSupported(i, ID_INF, INF_IPT_COMPRESSION)) continue;
        if (InfStoredSize(i) != 0 && (spark ? VerifyInf08(i) : VerifyInf0B(i)) == FAIL) {
            failed = true;
            continue;
        }
        if (GetIptData(i, baseline) == FAIL) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  Get SID $09 IPT Data\n", GetEcuId(i));
            failed = true;
        }
    }
    if (LogIptData() != PASS) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Log SID $09 IPT Data\n");
        return FAIL;
    }
    return failed ? FAIL : PASS;
}

int CaptureFeocntr(uint32_t requestOptions) {
    if (!IsIdSupported(ANY_ECU, ID_INF, INF_FEOCNTR)) return FeocntrNotSupported();
    if (RequestInf(INF_FEOCNTR, requestOptions) == FAIL) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "INF $%02X request\n", INF_FEOCNTR);
        return FAIL;
    }
    // The baseline is taken in Test 10.10 on every protocol, so that Test
    // 10.14 always has a value to compare with.
    const bool baseline = InTest(10, 10);
    bool failed = false;
    for (int i = 0; i < gEcuCount; i++) {
        EcuSidData &saved = gstEcuSIDData[i];
        if (saved.pLatestFEOCNTR) memset(saved.pLatestFEOCNTR, 0, FEOCNTR_RECORD_SIZE);
        if (!IsIdSupported(i, ID_INF, INF_FEOCNTR)) continue;
        if (!FeocntrAnswered(i) || VerifyInf12(i) != PASS || !FeocntrValueAnswered(i)) {
            failed = true;
            continue;
        }
        // ISO 15765: the whole answer; elsewhere INF, counter bytes and the value.
        uint8_t record[FEOCNTR_RECORD_SIZE] = {};
        const EcuResponse &answer = gstResponse[i];
        if (IsIso15765()) {
            memcpy(record, answer.Sid09Data.data(), std::min<size_t>(answer.Sid09Size, sizeof record));
        } else {
            record[0] = INF_FEOCNTR;
            record[1] = static_cast<uint8_t>(std::min(2 * StoredMessages(i), 0xFF));
            record[2] = answer.Sid09Data[2];
            record[3] = answer.Sid09Data[3];
        }
        if (saved.pLatestFEOCNTR) memcpy(saved.pLatestFEOCNTR, record, sizeof record);
        if (baseline && saved.pFEOCNTR) memcpy(saved.pFEOCNTR, record, sizeof record);
    }
    return failed ? FAIL : PASS;
}

int VerifyFeocntrIncremented() {
    if (!IsIdSupported(ANY_ECU, ID_INF, INF_FEOCNTR)) return FeocntrNotSupported();
    if (RequestInf(INF_FEOCNTR) == FAIL) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "INF $12 request\n");
        return FAIL;
    }
    const uint32_t before = GetFailureCount();
    for (int i = 0; i < gEcuCount; i++) {
        if (!IsIdSupported(i, ID_INF, INF_FEOCNTR) || !FeocntrAnswered(i) || !FeocntrValueAnswered(i)) continue;
        const unsigned value = FeocntrValue(gstResponse[i].Sid09Data.data());
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  INF $12  FEOCNTR = %d\n", GetEcuId(i),
            static_cast<int>(value));
        const uint8_t *baseline = gstEcuSIDData[i].pFEOCNTR;
        if ((baseline ? FeocntrValue(baseline) : 0) >= value)
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "ECU %X  INF $12 FEOCNTR has not incremented since Test 10.10.4\n", GetEcuId(i));
    }
    return GetFailureCount() != before ? FAIL : PASS;
}
