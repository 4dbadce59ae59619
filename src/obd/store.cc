// store.cc - the per-ECU stores, an ECU's slot and identifier, and its support bitmaps
#include "obd/store.h"

#include <cstdlib>
#include <cstring>

#include "log/log.h"
#include "obd/protocol.h"

int gEcuSlots = 0;
int gEcuCount = 0;
uint8_t gResponseCount = 0;
EcuResponse *gstResponse = nullptr;
EcuResponse *gstCompareResponse = nullptr;
EcuTiming *gstEcuTimingData = nullptr;
EcuSidData *gstEcuSIDData = nullptr;
InitialEcuList gInitialEcuList = {};

namespace {

int gAllocatedSlots = 0;  // records in each store now; gEcuSlots may change before they are released

// Zero-filled memory for `slots` records of T, or null after logging the failure.
template <typename T>
T *AllocateStore(const char *name) {
    const size_t bytes = sizeof(T) * static_cast<size_t>(gEcuSlots);
    T *store = static_cast<T *>(calloc(static_cast<size_t>(gEcuSlots > 0 ? gEcuSlots : 1), sizeof(T)));
    if (!store)
        Log(LOG_FAILURE_ALT, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO, "Unable to allocate memory (%d bytes) for %s.",
            static_cast<int>(bytes), name);
    return store;
}

}  // namespace

int AllocateEcuStores() {
    ReleaseEcuStores();
    if (gEcuSlots > MAX_ECU_SLOTS) gEcuSlots = MAX_ECU_SLOTS;
    if (!(gstResponse = AllocateStore<EcuResponse>("gstResponse"))) return FAIL;
    if (!(gstCompareResponse = AllocateStore<EcuResponse>("gstCompareResponse"))) return FAIL;
    if (!(gstEcuTimingData = AllocateStore<EcuTiming>("gstEcuTimingData"))) return FAIL;
    if (!(gstEcuSIDData = AllocateStore<EcuSidData>("gstEcuSIDData"))) return FAIL;
    gAllocatedSlots = gEcuSlots;
    return PASS;
}

void ReleaseEcuStores() {
    if (gstEcuSIDData) {
        for (int i = 0; i < gAllocatedSlots; i++) {
            EcuSidData &d = gstEcuSIDData[i];
            delete[] d.pCvn;
            delete[] d.pCalid;
            // The dynamic sections' records (calloc'ed by the run flow) that a
            // run which ended early did not release.
            free(d.pTest10_10_Ipt);
            free(d.pIpt);
            free(d.pFEOCNTR);
            free(d.pLatestFEOCNTR);
        }
    }
    free(gstResponse);
    free(gstCompareResponse);
    free(gstEcuTimingData);
    free(gstEcuSIDData);
    gstResponse = gstCompareResponse = nullptr;
    gstEcuTimingData = nullptr;
    gstEcuSIDData = nullptr;
    gAllocatedSlots = 0;
}

bool SameEcuHeader(const uint8_t *a, const uint8_t *b, int headerSize) {
    if (CurrentProtocol().ProtocolID == ISO14230)
        return ((a[0] ^ b[0]) & 0xC0) == 0 && memcmp(a + 1, b + 1, static_cast<size_t>(headerSize - 1)) == 0;
    return memcmp(a, b, static_cast<size_t>(headerSize)) == 0;
}

uint32_t GetEcuId(int index) {
    if (index < 0 || index >= gEcuCount || index >= gEcuSlots || !gstResponse) return 0;
    const uint8_t *h = gstResponse[index].Header;
    if (IsIso15765())
        return static_cast<uint32_t>(h[0]) << 24 | static_cast<uint32_t>(h[1]) << 16 |
               static_cast<uint32_t>(h[2]) << 8 | h[3];
    return h[2];
}

void ClearEcuHeaders() {
    for (int i = 0; i < gEcuSlots && gstResponse; i++) memset(gstResponse[i].Header, 0, sizeof gstResponse[i].Header);
}

namespace {

// The bitmap bytes of support entry `entry` of the ECU's list of `type`, or null.
const uint8_t *SupportBitmap(const EcuResponse &r, int type, unsigned entry) {
    switch (type) {
    case ID_PID: return r.PidSupport.Entries[entry].Bitmap;
    case ID_FF: return r.FfSupport.Entries[entry].Bitmap;
    case ID_MID: return r.MidSupport.Entries[entry].Bitmap;
    case ID_TID: return r.TidSupport.Entries[entry].Bitmap;
    case ID_INF: return r.InfSupport.Entries[entry].Bitmap;
    default: return nullptr;
    }
}

// Whether the entry's bitmap announces `id` (1 to $FF): the bit for id lives
// in entry (id - 1) / 32, byte ((id - 1) / 8) mod 4, from the top bit down.
int BitmapAnnounces(const uint8_t *bitmap, unsigned id) {
    const unsigned bit = id - 1;
    return bitmap && (bitmap[(bit / 8) % 4] & (0x80u >> (bit % 8))) ? 1 : 0;
}

int SlotSupports(int index, int type, unsigned id) {
    return BitmapAnnounces(SupportBitmap(gstResponse[index], type, (id - 1) / 32), id);
}

}  // namespace

int IsIdSupported(int index, int type, unsigned id) {
    if (type < ID_PID || type > ID_INF) return 0;
    if (id == 0) return 1;
    if (id > 0xFF || !gstResponse) return 0;
    if (index == ANY_ECU) {
        for (int i = 0; i < gEcuCount && i < gEcuSlots; i++)
            if (SlotSupports(i, type, id)) return 1;
        return 0;
    }
    if (index < 0 || index >= gEcuSlots) return 0;
    return SlotSupports(index, type, id);
}

int ListSupportsId(const SupportList &list, unsigned id) {
    if (id == 0) return 1;
    if (id > 0xFF) return 0;
    return BitmapAnnounces(list.Entries[(id - 1) / 32].Bitmap, id);
}

int IsInInitialEcuList(const uint8_t *header) {
    for (int i = 0; i < gInitialEcuList.EcuCount && i < MAX_ECU_SLOTS; i++)
        if (SameEcuHeader(header, gInitialEcuList.Header[i], gInitialEcuList.HeaderSize)) return PASS;
    return FAIL;
}

int LookupEcuIndex(const PASSTHRU_MSG &msg, int *index) {
    const int h = CurrentProtocol().HeaderSize;
    static const uint8_t kFree[4] = {0, 0, 0, 0};
    int i = 0;
    for (; i < gEcuCount && i < gEcuSlots; i++) {
        uint8_t *slotHeader = gstResponse[i].Header;
        if (SameEcuHeader(msg.Data, slotHeader, h)) break;
        if (memcmp(slotHeader, kFree, 4) == 0) {
            if (gLinkEstablished && IsInInitialEcuList(msg.Data) != PASS) {
                uint32_t id = 0;
                for (int b = 0; b < h; b++) id = id << 8 | msg.Data[b];
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Response from ECU %X not in initial list\n", id);
                return FAIL;
            }
            memcpy(slotHeader, msg.Data, static_cast<size_t>(h));
            break;
        }
    }
    // With every known slot taken by another ECU the answer is kept in the
    // next slot without registering it; past the last slot there is no room.
    const int limit = IsIso15765() ? MAX_ECU_SLOTS - 1 : MAX_NON_CAN_ECUS - 1;
    if (i > limit || i >= gEcuSlots) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Too many OBD ECU responses\n");
        return FAIL;
    }
    *index = i;
    return PASS;
}
