// dtc_list.cc - DTC texts, the ignore list, the polls for a code, and the codes kept for the freeze-frame check
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "log/log.h"
#include "obd/request.h"
#include "obd/store.h"
#include "verify/dtc/dtc.h"

// Turns the stored answers to services $03, $07 and $0A into what the checks need: a pointer and
// size, a yes or no on codes, printed text, or a kept copy. Polls send a request first and then
// read every ECU's answer back through StoredDtcs. SaveDTCList copies answers into gstDTCList, so
// it does nothing until AllocateDtcList has run.
int gPendingDTCExpected = 0;
int gConfirmedDTCExpected = 0;
int gFaultRepairedCycles = 0;
int gPermanentDTCExpected = 0;
DtcList *gstDTCList = nullptr;
uint8_t gSid0AEcuCount = 0;
uint32_t gSid0AEcuIds[MAX_ECU_SLOTS] = {};

namespace {

// The DTC letter by bits 7-6 of the first byte.
constexpr char kDtcLetters[] = {'P', 'C', 'B', 'U'};

bool Ignored(uint8_t a, uint8_t b) {
    // The first byte is the high one, so $01 $23 (P0123) matches a list entry of 0x0123.
    const uint16_t dtc = static_cast<uint16_t>(a << 8 | b);
    for (int i = 0; i < gDtcIgnoreCount && gpDTC_Ignore_List; i++)
        if (gpDTC_Ignore_List[i] == dtc) return true;
    return false;
}

// The codes of one service's poll; the pending poll logs them.
int Poll(uint8_t service, uint32_t options, bool logCodes) {
    // A failed request gets its own result, so a caller can tell it from a poll that found no
    // code.
    if (RequestDtcService(service, options) != PASS) return DTC_POLL_FAILED;
    int result = DTC_NONE;
    for (int i = 0; i < gEcuCount; i++) {
        const StoredDtcAnswer answer = StoredDtcs(i, service);
        // Only the first pair decides here: an answer that begins with filler adds nothing to the
        // result or the log.
        if (answer.Size == 0 || !FirstDtcIsCode(answer)) continue;
        result = DTC_PRESENT;
        if (logCodes) LogDTCs(i, answer.Size, answer.Dtcs);
    }
    return result;
}

}  // namespace

int AllocateDtcList() {
    // Releasing first lets a repeated call start afresh without leaking the earlier list.
    ReleaseDtcList();
    const size_t bytes = sizeof(DtcList) * static_cast<size_t>(gEcuSlots);
    // At least one entry is requested because calloc may return null for zero elements, which
    // would pass for a failed allocation. Zeroed memory also starts each Size at 0.
    gstDTCList = static_cast<DtcList *>(calloc(static_cast<size_t>(gEcuSlots > 0 ? gEcuSlots : 1), sizeof(DtcList)));
    if (gstDTCList) return PASS;
    Log(LOG_FAILURE_ALT, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO, "Unable to allocate memory (%d) for gstDTCList.",
        static_cast<int>(bytes));
    return FAIL;
}

void ReleaseDtcList() {
    free(gstDTCList);
    gstDTCList = nullptr;
}

int RequestDtcService(uint8_t service, uint32_t options) {
    SidRequest request = {};
    request.Sid = service;
    return RequestSid(request, options);
}

StoredDtcAnswer StoredDtcs(int ecuIndex, uint8_t service) {
    // Dtcs points into gstResponse and is not a copy, so codes that must outlast the stored answer
    // have to be copied, as SaveDTCList does.
    const EcuResponse &r = gstResponse[ecuIndex];
    switch (service) {
        case 0x03:
            return {r.Sid03Answered != 0, r.Sid03Size, r.Sid03Data.data()};
        case 0x07:
            return {r.Sid07Answered != 0, r.Sid07Size, r.Sid07Data.data()};
        default:
            return {r.Sid0AAnswered != 0, r.Sid0ASize, r.Sid0AData.data()};
    }
}

bool FirstDtcIsCode(const StoredDtcAnswer &answer) {
    return answer.Size >= 2 && (answer.Dtcs[0] != 0 || answer.Dtcs[1] != 0);
}

bool AnyDtcIsCode(const StoredDtcAnswer &answer) {
    // Testing single bytes is enough, since a pair is filler only when both its bytes are zero.
    for (int off = 0; off < answer.Size; off++)
        if (answer.Dtcs[off] != 0) return true;
    return false;
}

void FormatDtc(uint8_t a, uint8_t b, char (&text)[6]) {
    // Bytes $C1 $23 give index 3 and number $01, hence "U0123"; five characters and the terminator
    // fill the buffer exactly.
    snprintf(text, sizeof text, "%c%02X%02X", kDtcLetters[a >> 6], a & 0x3F, b);
}

int LogDTCs(int ecuIndex, int size, const uint8_t *bytes) {
    int result = 0;
    const bool ignoring = gTestSection == 8 || gTestSection == 9;
    for (int off = 0; off < size; off += 2) {
        // An odd last byte is paired with 0 rather than reading past the end.
        const uint8_t a = bytes[off], b = off + 1 < size ? bytes[off + 1] : 0;
        if (a == 0 && b == 0) continue;  // filler, no code
        char dtc[6];
        FormatDtc(a, b, dtc);
        if (ignoring && Ignored(a, b)) {
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  DTC %s detected but ignored\n",
                GetEcuId(ecuIndex), dtc);
            continue;
        }
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  DTC %s detected\n", GetEcuId(ecuIndex), dtc);
        // Ignored codes never reach this line, so an answer holding nothing else returns 0.
        result = DTC_COUNTED;
    }
    return result;
}

int PollPendingDTC(uint32_t options) { return Poll(0x07, options, true); }
int PollStoredDTC(uint32_t options) { return Poll(0x03, options, false); }

void SaveDTCList(int service) {
    if ((service != 3 && service != 7) || !gstDTCList) return;
    for (int i = 0; i < gEcuCount && i < gEcuSlots; i++) {
        const StoredDtcAnswer answer = StoredDtcs(i, static_cast<uint8_t>(service));
        DtcList &entry = gstDTCList[i];
        entry.Size = static_cast<uint16_t>(answer.Size);
        memcpy(entry.Dtcs, answer.Dtcs, static_cast<size_t>(answer.Size));
    }
    // In section 7 the fault is confirmed: the freeze frame may belong to a
    // code that is still pending, so the pending codes are kept as well.
    if (service != 3 || gTestSection != 7) return;
    if (PollPendingDTC(REQ_ALLOW_NO_RESPONSE) == DTC_NONE) return;
    for (int i = 0; i < gEcuCount && i < gEcuSlots; i++) {
        const StoredDtcAnswer pending = StoredDtcs(i, 0x07);
        DtcList &entry = gstDTCList[i];
        // With 2040 bytes used, room is 8; 12 pending bytes are then cut to 8, and the warning
        // reports 8 of 12.
        const int room = static_cast<int>(DTC_LIST_SIZE) - entry.Size;
        const int kept = pending.Size < room ? pending.Size : room;
        memcpy(entry.Dtcs + entry.Size, pending.Dtcs, static_cast<size_t>(kept));
        entry.Size = static_cast<uint16_t>(entry.Size + kept);
        if (kept < pending.Size)
            Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "ECU %X  DTC list full: %d of %d bytes of SID $07 DTCs kept\n", GetEcuId(i), kept, pending.Size);
    }
}
