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

// Whether two headers of `headerSize` bytes come from the same ECU on a
// protocol of `protocolID`.
bool SameHeader(const uint8_t *a, const uint8_t *b, int headerSize, uint32_t protocolID) {
    if (protocolID == ISO14230)
        return ((a[0] ^ b[0]) & 0xC0) == 0 && memcmp(a + 1, b + 1, static_cast<size_t>(headerSize - 1)) == 0;
    return memcmp(a, b, static_cast<size_t>(headerSize)) == 0;
}

// The slots of the ECUs by the last byte of their identifiers (the source
// address, or the low byte of the CAN identifier, which tells the OBD ECUs
// apart on every protocol), so that an answer finds its slot without walking
// the slots. Every hit is checked against the slot's header, for headers are
// also written directly (verifiers' copies, tests): a miss or a stale entry
// walks the slots as before and puts the slot found here. -1: none.
int16_t gSlotByLowByte[256];
// The same for the timing records, by the low byte of the ECU's identifier.
int16_t gTimingByLowByte[256];

bool IsFreeSlot(int i) {
    static const uint8_t kFree[4] = {0, 0, 0, 0};
    return memcmp(gstResponse[i].Header, kFree, sizeof kFree) == 0;
}

// The slot a new ECU takes among the first `slots`: `own` (its slot from the
// initial list, or -1) when that is free, else the first free one from
// `from`, else the first free one; `slots` when none is free.
int FreeSlot(int own, int from, int slots) {
    if (own >= 0 && own < slots && IsFreeSlot(own)) return own;
    for (int i = from; i < slots; i++)
        if (IsFreeSlot(i)) return i;
    for (int i = 0; i < from && i < slots; i++)
        if (IsFreeSlot(i)) return i;
    return slots;
}

// The ECUs of the current request that found no slot (their identifiers):
// counted once each, so that the number of answering ECUs is the real one.
uint32_t gUnslottedEcus[MAX_ECU_SLOTS];
int gUnslottedEcuCount = 0;

// Notes an ECU without a slot; true the first time it answers this request.
bool NoteUnslottedEcu(uint32_t id) {
    for (int i = 0; i < gUnslottedEcuCount; i++)
        if (gUnslottedEcus[i] == id) return false;
    if (gUnslottedEcuCount < MAX_ECU_SLOTS) gUnslottedEcus[gUnslottedEcuCount++] = id;
    return true;
}

void ForgetSlotIndex() {
    for (int16_t &slot : gSlotByLowByte) slot = -1;
}
void ForgetTimingIndex() {
    for (int16_t &slot : gTimingByLowByte) slot = -1;
}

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
    ForgetSlotIndex();
    ForgetTimingIndex();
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
    ForgetSlotIndex();
    ForgetTimingIndex();
    ForgetUnslottedEcus();
}

bool SameEcuHeader(const uint8_t *a, const uint8_t *b, int headerSize) {
    return SameHeader(a, b, headerSize, CurrentProtocol().ProtocolID);
}

namespace {

// An ECU's identifier from its header: the CAN identifier on ISO 15765, else
// the source address.
uint32_t EcuIdOfHeader(const uint8_t *h) {
    if (IsIso15765())
        return static_cast<uint32_t>(h[0]) << 24 | static_cast<uint32_t>(h[1]) << 16 |
               static_cast<uint32_t>(h[2]) << 8 | h[3];
    return h[2];
}

// The `size` header bytes as one big-endian number.
uint32_t HeaderNumber(const uint8_t *h, int size) {
    uint32_t id = 0;
    for (int b = 0; b < size; b++) id = id << 8 | h[b];
    return id;
}

}  // namespace

uint32_t GetEcuId(int index) {
    // Every slot in use has its ECU's identifier, also one beyond the ECUs
    // known to respond (an ECU more than the operator entered).
    if (index < 0 || index >= gEcuSlots || !gstResponse) return 0;
    return EcuIdOfHeader(gstResponse[index].Header);
}

void ClearEcuHeaders() {
    for (int i = 0; i < gEcuSlots && gstResponse; i++) memset(gstResponse[i].Header, 0, sizeof gstResponse[i].Header);
    ForgetSlotIndex();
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
    return InitialEcuPosition(header, CurrentProtocol().ProtocolID) >= 0 ? PASS : FAIL;
}

int InitialEcuPosition(const uint8_t *header, uint32_t protocolID) {
    for (int i = 0; i < gInitialEcuList.EcuCount && i < MAX_ECU_SLOTS; i++)
        if (SameHeader(header, gInitialEcuList.Header[i], gInitialEcuList.HeaderSize, protocolID)) return i;
    return -1;
}

int LookupEcuIndex(const PASSTHRU_MSG &msg, int *index) {
    const ProtocolEntry &protocol = CurrentProtocol();
    const int h = protocol.HeaderSize;
    const uint8_t lowByte = msg.Data[h - 1];
    // During a determination every slot may be taken, so that each ECU that
    // answers is counted and named as itself; afterwards only the slots of
    // the ECUs known to respond.
    const int slots = gLinkEstablished && gEcuCount < gEcuSlots ? gEcuCount : gEcuSlots;
    const int known = gSlotByLowByte[lowByte];
    if (known >= 0 && known < slots && SameHeader(msg.Data, gstResponse[known].Header, h, protocol.ProtocolID)) {
        *index = known;
        return PASS;
    }

    // The ECUs of the first determination keep their slots for the whole run,
    // whatever order they answer a later determination in: each slot holds
    // that ECU's saved values. Other ECUs take the free slots after theirs
    // (or, with none left, a free one of theirs: such a determination fails).
    const bool initialListApplies = gInitialEcuList.EcuCount > 0 && gInitialEcuList.ProtocolID == protocol.ProtocolID &&
                                    gInitialEcuList.HeaderSize == h;
    const int initialPosition = initialListApplies ? InitialEcuPosition(msg.Data, protocol.ProtocolID) : -1;
    int i = 0;
    while (i < slots && !SameHeader(msg.Data, gstResponse[i].Header, h, protocol.ProtocolID)) i++;
    if (i == slots) {
        // A new ECU: among the slots of the ECUs known to respond first (so
        // that a determination compares it with the initial list), then,
        // during a determination, in a spare slot.
        const int knownSlots = gEcuCount < gEcuSlots ? gEcuCount : gEcuSlots;
        i = FreeSlot(initialPosition, initialListApplies ? gInitialEcuList.EcuCount : 0, knownSlots);
        if (i == knownSlots) i = FreeSlot(-1, knownSlots, slots);
        if (i < slots && gLinkEstablished && initialPosition < 0) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Response from ECU %X not in initial list\n",
                HeaderNumber(msg.Data, h));
            return FAIL;
        }
    }
    // Past the last slot, or past the ECUs the protocol can have, there is no
    // room: the ECU is counted and named, its answer is not kept.
    const int limit = IsIso15765() ? MAX_ECU_SLOTS : MAX_NON_CAN_ECUS;
    if (i >= slots || i >= limit) {
        const uint32_t id = EcuIdOfHeader(msg.Data);
        if (NoteUnslottedEcu(id)) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Too many OBD ECU responses\n");
            if (slots < limit)
                Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  has no slot: kavel keeps the answers of %d ECUs (the number entered + 5)\n", id, slots);
            else
                Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  has no slot: at most %d OBD ECUs answer on this protocol\n", id, limit);
        }
        return FAIL;
    }
    memcpy(gstResponse[i].Header, msg.Data, static_cast<size_t>(h));
    gSlotByLowByte[lowByte] = static_cast<int16_t>(i);
    *index = i;
    return PASS;
}

void ForgetUnslottedEcus() { gUnslottedEcuCount = 0; }
int UnslottedEcuCount() { return gUnslottedEcuCount; }

uint32_t TimingIdOfHeader(const uint8_t *header) {
    if (IsIso15765()) return EcuIdOfHeader(header);
    const uint8_t format = CurrentProtocol().ProtocolID == ISO14230 ? header[0] & 0xC0 : header[0];
    return static_cast<uint32_t>(format) << 16 | static_cast<uint32_t>(header[1]) << 8 | header[2];
}

int SlotOfTimingId(uint32_t timingId) {
    for (int i = 0; gstResponse && i < gEcuSlots; i++)
        if (!IsFreeSlot(i) && TimingIdOfHeader(gstResponse[i].Header) == timingId) return i;
    return -1;
}

EcuTiming *FindEcuTiming(uint32_t id, int slots) {
    const uint8_t lowByte = static_cast<uint8_t>(id);
    const int known = gTimingByLowByte[lowByte];
    if (known >= 0 && known < slots && gstEcuTimingData[known].EcuId == id) return &gstEcuTimingData[known];
    for (int i = 0; i < slots; i++) {
        EcuTiming &t = gstEcuTimingData[i];
        if (t.EcuId == 0) t.EcuId = id;
        if (t.EcuId == id) {
            gTimingByLowByte[lowByte] = static_cast<int16_t>(i);
            return &t;
        }
    }
    return nullptr;
}
