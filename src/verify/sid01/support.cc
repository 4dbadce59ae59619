// support.cc - verify the support bitmaps of services $01, $06, $08 and $09, and the O2 sensor layout
//
// A support ID ($00, $20 ... $E0) is answered with four bitmap bytes A to D:
// bit 7 of A announces ID + 1, bit 0 of D ID + 32, which is the next support
// ID (the chaining bit). The decoder keeps each ECU's answers in support lists
// (obd/store.h); these verifiers ask in every way an ECU must answer alike and
// compare the lists.
#include "verify/sid01/support.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "log/log.h"
#include "obd/decode.h"
#include "obd/link.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "platform/console.h"

int gO2SensorLayout = O2_LAYOUT_UNKNOWN;

namespace {

constexpr uint8_t CHAIN_BIT = 0x01;  // bit 0 of D: the next support ID is announced
constexpr unsigned SUPPORT_ID_STEP = 0x20;
constexpr unsigned LAST_SUPPORT_ID = 0xE0;  // no support ID follows it
constexpr int GROUP_MAX_IDS = 6;            // identifiers one ISO 15765 request may carry

// The identifier kinds, indexed by IdType. Columns: service; name in every
// message; the support list in an ECU's record (null: no verifier, service
// $02 lists carry frame numbers); the service's data size in the record.
struct IdKind {
    uint8_t Sid;
    const char *Name;
    SupportList EcuResponse::*List;
    uint16_t EcuResponse::*Size;
};
constexpr IdKind kIdKinds[] = {
    {0x01, "PID", &EcuResponse::PidSupport, &EcuResponse::Sid01Size},  // ID_PID
    {0x02, "FF", nullptr, &EcuResponse::Sid02Size},                    // ID_FF
    {0x06, "MID", &EcuResponse::MidSupport, &EcuResponse::Sid06Size},  // ID_MID
    {0x08, "TID", &EcuResponse::TidSupport, &EcuResponse::Sid08Size},  // ID_TID
    {0x09, "INF", &EcuResponse::InfSupport, &EcuResponse::Sid09Size},  // ID_INF
};
static_assert(sizeof kIdKinds / sizeof kIdKinds[0] == ID_INF + 1, "one row per IdType");

const IdKind *Kind(int type) { return type >= ID_PID && type <= ID_INF ? &kIdKinds[type] : nullptr; }
// The kinds the verifiers take.
const IdKind *VerifiedKind(int type) {
    const IdKind *k = Kind(type);
    return k && k->List ? k : nullptr;
}

// How two ways of asking are named in the comparison's messages. Columns: the
// kind of comparison; the labels of the first and the second list in the
// data lines (printed "%7s"); the words for each in the invalid-ID lines.
struct CompareLabels {
    const char *Kind;
    const char *FirstLabel, *SecondLabel;
    const char *FirstWord, *SecondWord;
};
constexpr CompareLabels kGroupLabels = {"group/single", "Group ", "Single", "group", "single"};
constexpr CompareLabels kReverseLabels = {"reverse/normal", "Reverse", "Normal ", "reverse", "normal"};

// Slots of the ECUs known to respond.
int EcusInUse() { return std::min(gEcuCount, gEcuSlots); }

const SupportList &ListOf(const EcuResponse &r, const IdKind &k) { return r.*k.List; }

// A request for the support IDs `ids` of kind `k`. Off ISO 15765 a service
// $08 request carries the TID and five zero bytes.
SidRequest SupportRequest(const IdKind &k, std::initializer_list<unsigned> ids) {
    SidRequest request{k.Sid, 0, {}};
    for (unsigned id : ids) request.Ids[request.NumIds++] = static_cast<uint8_t>(id);
    if (k.Sid == 0x08 && !IsIso15765()) request.NumIds = 6;
    return request;
}
// An ECU need not have test IDs at all, so silence to service $08 is no fault.
uint32_t SupportOptions(const IdKind &k) { return k.Sid == 0x08 ? uint32_t{REQ_ALLOW_NO_RESPONSE} : 0u; }

// An entry that announces nothing, the next support ID apart.
bool EntryEmpty(const SupportEntry &e) {
    return e.Bitmap[0] == 0 && e.Bitmap[1] == 0 && e.Bitmap[2] == 0 && (e.Bitmap[3] & ~CHAIN_BIT) == 0;
}

// Whether some ECU's answer to support ID `id` announces the next one.
bool AnyEcuChains(const IdKind &k, unsigned id) {
    for (int i = 0; i < EcusInUse(); i++)
        if (ListOf(gstResponse[i], k).Entries[id / SUPPORT_ID_STEP].Bitmap[3] & CHAIN_BIT) return true;
    return false;
}

// Logs, and returns true, when ECU `i` announces further support IDs whose
// answers announce nothing. The first entry is not examined: an ECU may
// support no identifier of the kind at all.
bool LogEmptyRange(int i, const IdKind &k) {
    const SupportList &list = ListOf(gstResponse[i], k);
    if (list.RangeCount <= 1) return false;
    for (unsigned e = 1; e < list.RangeCount && e < MAX_SUPPORT_ENTRIES; e++)
        if (!EntryEmpty(list.Entries[e])) return false;
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
        "ECU %X  SID $%02X  %s-Supported %ss indicate no %ss supported\n", GetEcuId(i), k.Sid, k.Name, k.Name, k.Name);
    return true;
}

// Compares every ECU's list in gstResponse (first) with its copy in
// gstCompareResponse (second).
bool CompareEveryEcu(int type, bool groupMode) {
    const IdKind &k = *VerifiedKind(type);
    bool failed = false;
    for (int i = 0; i < EcusInUse(); i++) {
        const SupportList &first = ListOf(gstResponse[i], k), &second = ListOf(gstCompareResponse[i], k);
        if (CompareIdSupport(i, type, first.RangeCount, second.RangeCount, first, second, groupMode) != PASS)
            failed = true;
    }
    return failed;
}

void SaveEcuRecords() {
    for (int i = 0; i < EcusInUse(); i++) gstCompareResponse[i] = gstResponse[i];
}
void RestoreEcuRecords() {
    for (int i = 0; i < EcusInUse(); i++) gstResponse[i] = gstCompareResponse[i];
}

}  // namespace

int VerifyIdSupport(int type, int linkCheck) {
    const IdKind *k = VerifiedKind(type);
    if (!k) return FAIL;
    bool failed = false;

    // The chain: each support ID whose answer some ECU chains on is asked next.
    unsigned id = 0;
    for (;;) {
        if (RequestSid(SupportRequest(*k, {id}), SupportOptions(*k)) == FAIL) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "Error in response to SID $%02X %s-Supported %s $%02X request\n", k->Sid, k->Name, k->Name, id);
            failed = true;
        }
        if (id == LAST_SUPPORT_ID || !AnyEcuChains(*k, id)) break;
        id += SUPPORT_ID_STEP;
    }

    VerifyIdSupportNotEmpty(type);  // its lines fail the step, not this verifier

    if (id == LAST_SUPPORT_ID) {
        // Nothing follows $E0 to probe; an ECU that chained on to it must
        // announce something there.
        bool announced = false;
        for (int i = 0; i < EcusInUse(); i++)
            if (!EntryEmpty(ListOf(gstResponse[i], *k).Entries[LAST_SUPPORT_ID / SUPPORT_ID_STEP])) announced = true;
        if (!announced) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "SID %02X %s $%04X support failure.  No ID support indicated!\n", k->Sid, k->Name, LAST_SUPPORT_ID);
            failed = true;
        }
    } else if (!(type == ID_INF && gTestSection == 5 && gTestSubsection == 17)) {
        // The first support ID nobody announced must stay unanswered.
        const unsigned probe = id + SUPPORT_ID_STEP;
        if (RequestSid(SupportRequest(*k, {probe}), REQ_RESPONSE_NOT_EXPECTED) != FAIL) {
            for (int i = 0; i < EcusInUse(); i++)
                if (gstResponse[i].*k->Size != 0)
                    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                        "ECU %X  Unexpected response to unsupported SID $%02X %s $%02X!\n", GetEcuId(i), k->Sid,
                        k->Name, probe);
            failed = true;  // a negative answer stores nothing, but it is an answer
        }
    }

    if (linkCheck && VerifyLinkActive() != PASS) return FAIL;
    return failed ? FAIL : PASS;
}

int VerifyGroupIdSupport(int type) {
    const IdKind *k = VerifiedKind(type);
    if (!k) return FAIL;
    memcpy(static_cast<void *>(gstCompareResponse), gstResponse, sizeof(EcuResponse) * static_cast<size_t>(gEcuSlots));
    bool failed = false;
    if (RequestSid(SupportRequest(*k, {0x00, 0x20, 0x40, 0x60, 0x80, 0xA0}), SupportOptions(*k)) == FAIL) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $%02X %s group $%02X-$%02X support request failed\n",
            k->Sid, k->Name, 0x00u, 0xA0u);
        failed = true;
    } else if (AnyEcuChains(*k, 0xA0) && RequestSid(SupportRequest(*k, {0xC0, 0xE0}), SupportOptions(*k)) == FAIL) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $%02X %s group $%02X-$%02X support request failed\n",
            k->Sid, k->Name, 0xC0u, 0xE0u);
        failed = true;
    }
    if (CompareEveryEcu(type, true)) failed = true;
    if (!failed) return PASS;
    memcpy(static_cast<void *>(gstResponse), gstCompareResponse, sizeof(EcuResponse) * static_cast<size_t>(gEcuSlots));
    return FAIL;
}

int CompareIdSupport(int ecu, int type, int firstCount, int secondCount, const SupportList &first,
                     const SupportList &second, bool groupMode) {
    const IdKind *k = VerifiedKind(type);
    if (!k) return FAIL;
    const CompareLabels &l = groupMode ? kGroupLabels : kReverseLabels;
    const uint32_t id = GetEcuId(ecu);
    bool logged = false;

    if (firstCount != secondCount) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  SID $%02X %s Supported %s %s size mismatch\n"
            "                          %s response size = %d\n"
            "                          %s response size = %d\n",
            id, k->Sid, k->Name, k->Name, l.Kind, l.FirstLabel, firstCount, l.SecondLabel, secondCount);
        logged = true;
    }
    for (unsigned e = 0; e < MAX_SUPPORT_ENTRIES; e++) {
        const unsigned s = e * SUPPORT_ID_STEP;
        const SupportEntry &a = first.Entries[e], &b = second.Entries[e];
        if (a.Id != b.Id) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "ECU %X  SID $%02X %s $%02X %s support response Support ID mismatch ($%02X)\n", id, k->Sid, k->Name, s,
                l.Kind, b.Id);
            if (b.Id != s)
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  SID $%02X %s $%02X invalid %s support response Support ID ($%02X)\n", id, k->Sid, k->Name,
                    s, l.SecondWord, b.Id);
            if (a.Id != s)
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  SID $%02X %s $%02X invalid %s support response Support ID ($%02X)\n", id, k->Sid, k->Name,
                    s, l.FirstWord, a.Id);
            logged = true;
        }
        if (memcmp(a.Bitmap, b.Bitmap, sizeof a.Bitmap) == 0) continue;
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  SID $%02X %s $%02X %s support response data mismatch\n"
            "                         %7s response = %02X  %02X  %02X  %02X\n"
            "                         %7s response = %02X  %02X  %02X  %02X\n",
            id, k->Sid, k->Name, s, l.Kind, l.FirstLabel, a.Bitmap[0], a.Bitmap[1], a.Bitmap[2], a.Bitmap[3],
            l.SecondLabel, b.Bitmap[0], b.Bitmap[1], b.Bitmap[2], b.Bitmap[3]);
        for (unsigned byte = 0; byte < 4; byte++)
            for (unsigned bit = 0; bit < 8; bit++)  // from the most significant down
                if ((a.Bitmap[byte] ^ b.Bitmap[byte]) & (0x80u >> bit))
                    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                        "ECU %X  SID $%02X %s $%02X Byte %d:  %s $%02X support response mismatch\n", id, k->Sid,
                        k->Name, s, static_cast<int>(byte), k->Name, s + 8 * byte + bit + 1);
        logged = true;
    }
    return logged ? FAIL : PASS;
}

int VerifyIdSupportNotEmpty(int type) {
    const IdKind *k = VerifiedKind(type);
    if (!k) return FAIL;
    bool failed = false;
    for (int i = 0; i < EcusInUse(); i++)
        if (LogEmptyRange(i, *k)) failed = true;
    return failed ? FAIL : PASS;
}

int VerifyTidSupport() {
    const uint32_t failures = GetFailureCount();
    if (VerifyIdSupport(ID_TID, 1) != PASS) return FAIL;
    if (IsIso15765() && VerifyGroupIdSupport(ID_TID) != PASS) return FAIL;
    if (VerifyLinkActive() != PASS || GetFailureCount() != failures) return FAIL;
    return PASS;
}

void EnterReverseOrderMode() {
    gUnsupportedIdWarningOff = 1;
    for (int i = 0; i < gEcuSlots && i < MAX_ECU_SLOTS; i++) gReverseOrderState[static_cast<size_t>(i)] = REVERSE_ARMED;
}

void LeaveReverseOrderMode() {
    gUnsupportedIdWarningOff = 0;
    for (int i = 0; i < gEcuSlots && i < MAX_ECU_SLOTS; i++) gReverseOrderState[static_cast<size_t>(i)] = REVERSE_OFF;
}

int VerifyPidSupportReverseOrder() {
    SaveEcuRecords();  // the lists asked in ascending order
    const uint32_t failures = GetFailureCount();
    bool failed = false;

    // The support PIDs from $E0 down, each list rebuilt from its ECU's answers.
    EnterReverseOrderMode();
    for (int s = static_cast<int>(LAST_SUPPORT_ID); s >= 0; s -= static_cast<int>(SUPPORT_ID_STEP)) {
        const SidRequest request{0x01, 1, {static_cast<uint8_t>(s)}};
        const bool silent = RequestSid(request, REQ_RESPONSE_NOT_EXPECTED) == FAIL;
        if (silent && s == 0) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "No response to SID $01 PID $00 request\n");
            failed = true;
            break;
        }
        if (s == 0 || (!silent && !IsIso15765())) continue;
        // An ECU that has begun to answer must answer every support PID it announced, and no other.
        for (int i = 0; i < EcusInUse(); i++) {
            if (gstResponse[i].PidSupport.RangeCount == 0) continue;
            const bool announced = ListSupportsId(gstCompareResponse[i].PidSupport, static_cast<unsigned>(s));
            if (silent && announced) {
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  No response to SID $01 PID $%02X request\n", GetEcuId(i), s);
                failed = true;
            } else if (!silent && !announced) {
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  Unsupported SID $01 PID $%02X response\n",
                    GetEcuId(i), s);
                failed = true;
            }
        }
    }
    if (VerifyIdSupportNotEmpty(ID_PID) != PASS) failed = true;
    LeaveReverseOrderMode();
    if (CompareEveryEcu(ID_PID, false)) failed = true;
    if (DetermineO2SensorLayout() != PASS) failed = true;

    // Every PID from $FF down, one request each.
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "Please wait (press any key to abort)...\n");
    FlushKeyboard();
    for (unsigned p = 0xFF; p >= 0x01; p--) {
        if (!IsSupportId(p)) {
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "Checking PID $%02X\r", p);
            RequestSid(SidRequest{0x01, 1, {static_cast<uint8_t>(p)}}, REQ_RESPONSE_NOT_EXPECTED);
            for (int i = 0; i < EcusInUse(); i++) {
                const bool answered = gstResponse[i].Sid01Size != 0;
                const bool announced = IsIdSupported(i, ID_PID, p);
                if (answered && !announced && IsIso15765())
                    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                        "ECU %X  Unsupported SID $01 PID $%02X response\n", GetEcuId(i), p);
                else if (!answered && announced)
                    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                        "ECU %X  SID $01 PID $%02X in reverse order failed\n", GetEcuId(i), p);
            }
        }
        if (ConsoleKeyPending()) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "User abort\n");
            FlushKeyboard();
            return FAIL;
        }
    }
    Log(LOG_PLAIN, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "\n");

    if (IsIso15765()) {
        // The support PIDs again in descending order, several in one request.
        EnterReverseOrderMode();
        if (RequestSid(SidRequest{0x01, 2, {0xE0, 0xC0}}, REQ_ALLOW_NO_RESPONSE | REQ_RESPONSE_NOT_EXPECTED) == FAIL) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "SID $01 reverse group ($E0-$C0) support request failed\n");
            failed = true;
        }
        if (RequestSid(SidRequest{0x01, 6, {0xA0, 0x80, 0x60, 0x40, 0x20, 0x00}}, 0) == FAIL) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "SID $01 reverse group ($A0-$00) support request failed\n");
            failed = true;
        }
        LeaveReverseOrderMode();
        if (CompareEveryEcu(ID_PID, false)) failed = true;
        RestoreEcuRecords();
        // Several PIDs in one request exist on ISO 15765 only.
        if (VerifyGroupPidData() != PASS) failed = true;
    }

    if (VerifyLinkActive() != PASS || failed) return FAIL;
    return GetFailureCount() == failures ? PASS : FAIL;
}

int VerifyGroupPidData() {
    // Each ECU's highest announced PIDs, then one request of up to six taking
    // them in turns, so that every ECU has some in it.
    const int ecus = EcusInUse();
    uint8_t highest[MAX_ECU_SLOTS][GROUP_MAX_IDS];
    int highestCount[MAX_ECU_SLOTS] = {};
    for (int i = 0; i < ecus; i++)
        for (unsigned p = 0xFF; p >= 0x01 && highestCount[i] < GROUP_MAX_IDS; p--)
            if (!IsSupportId(p) && IsIdSupported(i, ID_PID, p)) highest[i][highestCount[i]++] = static_cast<uint8_t>(p);
    SidRequest group{0x01, 0, {}};
    for (int rank = 0; rank < GROUP_MAX_IDS; rank++)
        for (int i = 0; i < ecus && group.NumIds < GROUP_MAX_IDS; i++) {
            if (rank >= highestCount[i]) continue;
            const uint8_t pid = highest[i][rank];
            if (std::find(group.Ids, group.Ids + group.NumIds, pid) == group.Ids + group.NumIds)
                group.Ids[group.NumIds++] = pid;
        }
    if (group.NumIds == 0) return PASS;

    bool failed = false;
    uint16_t singleSize[GROUP_MAX_IDS][MAX_ECU_SLOTS] = {};  // bytes saved, PID byte included
    for (int j = 0; j < group.NumIds; j++) {
        if (RequestSid(SidRequest{0x01, 1, {group.Ids[j]}}, 0) == FAIL) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $01 single PID $%02X request failed\n",
                group.Ids[j]);
            failed = true;
        }
        for (int i = 0; i < ecus; i++) singleSize[j][i] = gstResponse[i].Sid01Size;
    }
    if (RequestSid(group, 0) == FAIL) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $01 group PID request failed\n");
        return FAIL;
    }

    // Only sizes and the places of the PIDs are compared, never values.
    for (int i = 0; i < ecus; i++) {
        int expected = 0, announced = 0;
        for (int j = 0; j < group.NumIds; j++)
            if (IsIdSupported(i, ID_PID, group.Ids[j])) {
                expected += singleSize[j][i];
                announced++;
            }
        const EcuResponse &r = gstResponse[i];
        if (r.Sid01Size != expected) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "ECU %X  SID $01 group/single PID size mismatch (Response = %d bytes  Expected = %d bytes)\n",
                GetEcuId(i), static_cast<int>(r.Sid01Size), expected);
            failed = true;
            continue;
        }
        for (int at = 0; announced > 0 && at < r.Sid01Size; announced--) {
            const uint8_t pid = r.Sid01Data[static_cast<size_t>(at)];
            const uint8_t *j = std::find(group.Ids, group.Ids + group.NumIds, pid);
            if (j == group.Ids + group.NumIds || !IsIdSupported(i, ID_PID, pid)) {
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  SID $01 group/single PID mismatch (PID $%02X)\n", GetEcuId(i), pid);
                failed = true;
                break;
            }
            at += singleSize[j - group.Ids][i];
        }
    }
    return failed ? FAIL : PASS;
}

int DetermineO2SensorLayout() {
    if (gO2SensorLayout != O2_LAYOUT_UNKNOWN) return PASS;
    gO2SensorLayout = O2_LAYOUT_UNDETERMINED;  // unless found below, for the rest of the run

    static constexpr uint8_t kVariableSizePids[] = {0x06, 0x07, 0x08, 0x09, 0x55, 0x56, 0x57, 0x58};
    if (std::none_of(std::begin(kVariableSizePids), std::end(kVariableSizePids),
                     [](uint8_t pid) { return IsIdSupported(ANY_ECU, ID_PID, pid); }))
        return PASS;

    const bool pid13 = IsIdSupported(ANY_ECU, ID_PID, 0x13), pid1D = IsIdSupported(ANY_ECU, ID_PID, 0x1D);
    if (pid13 && pid1D) {
        for (int i = 0; i < EcusInUse(); i++)
            for (unsigned pid : {0x13u, 0x1Du})
                if (IsIdSupported(i, ID_PID, pid))
                    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  Supports SID $01 PID $%02X\n",
                        GetEcuId(i), pid);
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Both PID $13 and $1D are supported\n");
        return FAIL;
    }
    if (!pid13 && !pid1D) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Neither SID $01 PID $13 nor $1D are supported\n");
        return FAIL;
    }

    // PID $13 counts two banks of four sensors, PID $1D four banks of two.
    const uint8_t pid = pid13 ? 0x13 : 0x1D;
    if (RequestSid(SidRequest{0x01, 1, {pid}}, 0) == FAIL && IsIso15765()) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $01 PID $%02X request\n", pid);
        return FAIL;
    }
    int answering = 0;
    uint8_t location[2] = {};  // O2SLOC of the first two answering ECUs
    for (int i = 0; i < EcusInUse(); i++) {
        const EcuResponse &r = gstResponse[i];
        if (r.Sid01Size < 2 || r.Sid01Data[0] != pid || (pid == 0x13 && !IsIdSupported(i, ID_PID, pid))) continue;
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  PID $%02X  O2SLOC = $%02X\n", GetEcuId(i),
            pid, r.Sid01Data[1]);
        if (answering < 2) location[answering] = r.Sid01Data[1];
        answering++;
    }

    if (pid == 0x13) {
        if (answering == 1 || answering == 2) {
            gO2SensorLayout = O2_LAYOUT_ONE_BYTE;
            return PASS;
        }
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $01 PID $13 supported by %d ECUs (1 to 2 expected)\n",
            answering);
        return FAIL;
    }
    if (answering == 1) {
        gO2SensorLayout = location[0] == 0xFF ? O2_LAYOUT_TWO_BYTES : O2_LAYOUT_ONE_BYTE;
        return PASS;
    }
    if (answering == 2) {
        // Two ECUs that together have sensors in all four banks split them
        // between them, two banks each.
        static constexpr uint8_t kSplitBanks[][2] = {{0xF0, 0x0F}, {0xCC, 0x33}};
        if ((location[0] | location[1]) != 0xFF) {
            gO2SensorLayout = O2_LAYOUT_ONE_BYTE;
            return PASS;
        }
        for (const auto &pair : kSplitBanks)
            if ((location[0] == pair[0] && location[1] == pair[1]) ||
                (location[0] == pair[1] && location[1] == pair[0])) {
                gO2SensorLayout = O2_LAYOUT_TWO_BYTES;
                return PASS;
            }
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "Unable to determine number of data bytes in PIDs $06 - $09\n");
        return FAIL;
    }
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, " SID $01 PID $1D supported by %d ECUs ( 1 to 2 expected)\n",
        answering);
    return FAIL;
}
