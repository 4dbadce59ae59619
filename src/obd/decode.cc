// decode.cc - clear the stored answers before a request, check and save every answer after it
//
// Every copy into a store is checked against the width of its field first: an
// answer whose bytes would not fit is rejected whole, whatever it claims.
#include "obd/decode.h"

#include <cstring>

#include "log/log.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "verify/sid01/support.h"  // gO2SensorLayout

int gLinkCheckMode = 0;
std::array<uint8_t, MAX_ECU_SLOTS> gReverseOrderState = {};
int gUnsupportedIdWarningOff = 0;

namespace {

constexpr int8_t SIZE_O2 = -2;  // the O2 sensor PIDs: 1 or 2 bytes by the sensor layout

// Data bytes after the PID of a single-PID service $01 answer. Columns: first
// PID; last PID; data bytes (SIZE_O2: by the O2 sensor layout). PIDs in no row
// are not checked.
struct PidSizeRow {
    uint8_t First, Last;
    int8_t Size;
};
constexpr PidSizeRow kPidSizes[] = {
    {0x00, 0x01, 4},  {0x02, 0x03, 2},  {0x04, 0x05, 1},  {0x06, 0x09, SIZE_O2}, {0x0A, 0x0B, 1},
    {0x0C, 0x0C, 2},  {0x0D, 0x0F, 1},  {0x10, 0x10, 2},  {0x11, 0x13, 1},  {0x14, 0x1B, 2},
    {0x1C, 0x1E, 1},  {0x1F, 0x1F, 2},  {0x20, 0x20, 4},  {0x21, 0x23, 2},  {0x24, 0x2B, 4},
    {0x2C, 0x30, 1},  {0x31, 0x32, 2},  {0x33, 0x33, 1},  {0x34, 0x3B, 4},  {0x3C, 0x3F, 2},
    {0x40, 0x41, 4},  {0x42, 0x44, 2},  {0x45, 0x4C, 1},  {0x4D, 0x4E, 2},  {0x4F, 0x50, 4},
    {0x51, 0x52, 1},  {0x53, 0x54, 2},  {0x55, 0x58, SIZE_O2}, {0x59, 0x59, 2}, {0x5A, 0x5C, 1},
    {0x5D, 0x5E, 2},  {0x5F, 0x5F, 1},  {0x60, 0x60, 4},  {0x61, 0x62, 1},  {0x63, 0x63, 2},
    {0x64, 0x64, 5},  {0x65, 0x65, 2},  {0x66, 0x66, 5},  {0x67, 0x67, 3},  {0x68, 0x69, 7},
    {0x6A, 0x6C, 5},  {0x6D, 0x6D, 11}, {0x6E, 0x6E, 9},  {0x6F, 0x6F, 3},  {0x70, 0x70, 10},
    {0x71, 0x71, 6},  {0x72, 0x74, 5},  {0x75, 0x76, 7},  {0x77, 0x77, 5},  {0x78, 0x79, 9},
    {0x7A, 0x7B, 7},  {0x7C, 0x7C, 9},  {0x7D, 0x7E, 1},  {0x7F, 0x7F, 13}, {0x80, 0x80, 4},
    {0x81, 0x82, 41}, {0x83, 0x83, 9},  {0x84, 0x84, 1},  {0x85, 0x85, 10}, {0x86, 0x87, 5},
    {0x88, 0x88, 13}, {0x89, 0x8A, 41}, {0x8B, 0x8B, 7},  {0x8C, 0x8C, 17}, {0x8D, 0x8E, 1},
    {0x8F, 0x8F, 7},  {0x90, 0x90, 3},  {0x91, 0x91, 5},  {0x92, 0x92, 2},  {0x93, 0x93, 3},
    {0x94, 0x94, 12}, {0x98, 0x99, 9},  {0x9A, 0x9A, 6},  {0x9B, 0x9B, 4},  {0x9C, 0x9C, 17},
    {0x9D, 0x9D, 4},  {0x9E, 0x9E, 2},  {0x9F, 0x9F, 9},  {0xA0, 0xA0, 4},  {0xA1, 0xA1, 9},
    {0xA2, 0xA2, 2},  {0xA3, 0xA3, 9},  {0xA4, 0xA6, 4},  {0xC0, 0xC0, 4},  {0xE0, 0xE0, 4},
};

// kPidSizes spread over every PID, so that the hot path looks a PID up at once.
constexpr std::array<int8_t, 256> MakePidSizeIndex() {
    std::array<int8_t, 256> index{};
    for (const PidSizeRow &row : kPidSizes)
        for (int pid = row.First; pid <= row.Last; pid++) index[static_cast<size_t>(pid)] = row.Size;
    return index;
}
constexpr std::array<int8_t, 256> kPidSizeIndex = MakePidSizeIndex();

// One received answer as the decoder sees it.
struct Answer {
    const uint8_t *Data;  // the message's data: header, service byte, data bytes
    int Size;             // data bytes without the trailing checksum
    int H;                // header bytes
    int Slot;
    uint32_t EcuId;       // what "ECU %X" prints
    bool Can;
    int Rest() const { return Size - H - 1; }  // bytes after the service byte
    const uint8_t *After() const { return Data + H + 1; }
};

void Failure(const Answer &a, const char *format) __attribute__((format(printf, 2, 0)));
void Failure(const Answer &a, const char *format) {
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, format, a.EcuId);
}
void Warning(const Answer &a, const char *format) __attribute__((format(printf, 2, 0)));
void Warning(const Answer &a, const char *format) {
    Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, format, a.EcuId);
}

// Replaces a field's contents with `length` bytes, when they fit.
template <size_t N>
bool StoreBytes(std::array<uint8_t, N> &field, uint16_t &size, const uint8_t *bytes, int length,
                size_t limit = N) {
    if (length < 0 || static_cast<size_t>(length) > limit) return false;
    memcpy(field.data(), bytes, static_cast<size_t>(length));
    size = static_cast<uint16_t>(length);
    return true;
}
// Appends `length` bytes to a field, when they fit.
template <size_t N>
bool AppendBytes(std::array<uint8_t, N> &field, uint16_t &size, const uint8_t *bytes, int length,
                 size_t limit = N) {
    if (length < 0 || size + static_cast<size_t>(length) > limit) return false;
    memcpy(field.data() + size, bytes, static_cast<size_t>(length));
    size = static_cast<uint16_t>(size + length);
    return true;
}

// Stores the support groups (`groupSize` bytes: id, ..., A to D) found from
// `from` to the end of the answer into entry id / 32 of `list`.
template <typename Entry>
void StoreSupportGroups(SupportListOf<Entry> &list, const uint8_t *from, int bytes) {
    constexpr int groupSize = static_cast<int>(sizeof(Entry));
    for (int off = 0; off + groupSize <= bytes; off += groupSize) {
        const unsigned entry = from[off] / 0x20u;  // below 8 for every byte value
        memcpy(&list.Entries[entry], from + off, sizeof(Entry));
        if (list.RangeCount < entry + 1) list.RangeCount = static_cast<uint8_t>(entry + 1);
    }
}

// A support answer into `list`: groups of five (id, A to D) from the id on.
// On the non-CAN protocols services $06 and $09 carry one byte more after the
// id (component ID, message number), which is not part of the group. False
// when the answer is too short to hold a group.
bool SaveSupport(SupportList &list, const Answer &a, bool byteAfterId) {
    const int extra = byteAfterId && !a.Can ? 1 : 0;
    if (a.Size < a.H + 6 + extra) return false;
    if (extra == 0) {
        StoreSupportGroups(list, a.After(), a.Rest());
    } else {
        const uint8_t *m = a.After();
        const uint8_t group[5] = {m[0], m[2], m[3], m[4], m[5]};
        StoreSupportGroups(list, group, sizeof group);
    }
    return true;
}

// The texts of a service whose answers start with an identifier that has
// support IDs (services $06, $08, $09): no identifier, a support answer too
// short, an identifier the ECU does not announce (ECU, identifier).
struct IdTexts {
    const char *NoId;
    const char *ShortSupport;
    const char *Unsupported;
};

// Reads the answer's identifier into *id, stores a support answer into
// `list`, warns about an identifier the ECU does not announce. PASS or FAIL.
int ReadIdentifier(const Answer &a, SupportList &list, int idType, bool byteAfterId, const IdTexts &texts,
                   uint8_t *id) {
    if (a.Rest() < 1) {
        Failure(a, texts.NoId);
        return FAIL;
    }
    *id = a.After()[0];
    if (IsSupportId(*id) && !SaveSupport(list, a, byteAfterId)) {
        Failure(a, texts.ShortSupport);
        return FAIL;
    }
    if (!IsIdSupported(a.Slot, idType, *id))
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, texts.Unsupported, a.EcuId, static_cast<unsigned>(*id));
    return PASS;
}

int SaveSid01(EcuResponse &r, const Answer &a, const SidRequest &request) {
    r.Answered = 1;
    if (a.Rest() < 1) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  Not enough data in SID $01 PID $%02X response message to process\n", a.EcuId,
            request.NumIds > 0 ? request.Ids[0] : 0u);
        return FAIL;
    }
    const uint8_t pid = a.After()[0];
    if (pid == 0x00 && (gLinkCheckMode || gDetermining)) {
        r.Pid00Answered = 1;
        if (r.PidSupport.RangeCount > 0) return PASS;  // the first answer stays as stored
    }
    if (IsSupportId(pid) && !SaveSupport(r.PidSupport, a, false)) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  Not enough data in SID $01 PID $%02X support response message to process\n", a.EcuId, pid);
        return FAIL;
    }
    if (!gUnsupportedIdWarningOff && pid != 0x00 && !IsIdSupported(a.Slot, ID_PID, pid))
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  Unsupported SID $01 PID $%02X detected\n",
            a.EcuId, pid);

    int length = a.Rest();  // PID and data
    uint8_t padded[5] = {};
    const uint8_t *bytes = a.After();
    if (request.NumIds == 1) {
        const int actual = length - 1;
        if (pid == 0x01 && actual != 4) {
            // PID $01 is kept as exactly four data bytes, whatever arrived.
            memcpy(padded, bytes, static_cast<size_t>(length < 5 ? length : 5));
            bytes = padded;
            length = 5;
        } else if (pid != 0x01) {
            const int expected = Sid01DataSize(pid);
            if (expected != DATA_SIZE_UNCHECKED && actual != expected) {
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  SID $01 PID $%02X  has %d data bytes (should be %d)\n", a.EcuId, pid, actual, expected);
                return FAIL;
            }
        }
    }
    if (!StoreBytes(r.Sid01Data, r.Sid01Size, bytes, length)) {
        Failure(a, "ECU %X  SID $01 response data exceeded buffer size\n");
        return FAIL;
    }
    return PASS;
}

int SaveSid02(EcuResponse &r, const Answer &a) {
    r.Answered = 1;
    if (a.Rest() < 1) {
        Failure(a, "ECU %X  Not enough data in SID $02 response message to process\n");
        return FAIL;
    }
    const uint8_t pid = a.After()[0];
    if (IsSupportId(pid)) {
        // One support group is the PID, the frame number and four bitmap bytes.
        if (a.Size < a.H + 1 + static_cast<int>(sizeof(FfSupportEntry))) {
            Failure(a, "ECU %X  Not enough data in SID $02 support response message to process\n");
            return FAIL;
        }
        StoreSupportGroups(r.FfSupport, a.After(), a.Rest());
    }
    if (!gUnsupportedIdWarningOff && !IsIdSupported(a.Slot, ID_FF, pid))
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  Unsupported SID $02 PID $%02X detected\n",
            a.EcuId, pid);
    if (!StoreBytes(r.Sid02Data, r.Sid02Size, a.After(), a.Rest())) {
        Failure(a, "ECU %X  SID $02 response data exceeded buffer size\n");
        return FAIL;
    }
    return PASS;
}

// The DTC services: on ISO 15765 (and always for $0A) a count byte and the
// DTCs; on the other protocols up to three DTCs per message, each message
// appended.
struct DtcField {
    uint32_t *AnsweredFlag;
    uint16_t *Size;
    std::array<uint8_t, SID_DATA_SIZE> *Data;
};

int SaveDtcs(EcuResponse &r, const Answer &a, uint8_t service, int *answerCount) {
    DtcField f = service == 0x03   ? DtcField{&r.Sid03Answered, &r.Sid03Size, &r.Sid03Data}
                 : service == 0x07 ? DtcField{&r.Sid07Answered, &r.Sid07Size, &r.Sid07Data}
                                   : DtcField{&r.Sid0AAnswered, &r.Sid0ASize, &r.Sid0AData};
    *f.AnsweredFlag = 1;
    if (a.Can || service == 0x0A) {
        r.Answered = 1;
        const int rest = a.Rest();
        if (rest > static_cast<int>(SID_DATA_SIZE)) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  SID $%02X response data exceeded buffer size\n",
                a.EcuId, service);
            return FAIL;
        }
        const int count = rest >= 1 ? a.After()[0] : 0;
        const int dtcBytes = rest >= 1 ? rest - 1 : 0;
        if (count != dtcBytes / 2) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "ECU %X  SID $%02X DTC Count must match the # of DTC's reported.\n", a.EcuId, service);
            return FAIL;
        }
        static const uint8_t kNoDtc[2] = {0, 0};
        if (rest >= 2 && count != 0)
            StoreBytes(*f.Data, *f.Size, a.After() + 1, dtcBytes);
        else
            StoreBytes(*f.Data, *f.Size, kNoDtc, 2);
        return PASS;
    }
    if (FindDuplicateData(f.Data->data(), *f.Size, a.After(), static_cast<unsigned>(a.Rest())) == FIND_DUPLICATE) {
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  has already responded (SID $%X)\n", a.EcuId,
            service);
        (*answerCount)--;
        return PASS;
    }
    if (!AppendBytes(*f.Data, *f.Size, a.After(), a.Rest())) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  SID $%02X response data exceeded buffer size\n",
            a.EcuId, service);
        return FAIL;
    }
    return PASS;
}

int SaveSid06(EcuResponse &r, const Answer &a, int *answerCount) {
    if (a.Can) r.Answered = 1;
    static const IdTexts kTexts = {"ECU %X  Not enough data in SID $06 response message to process\n",
                                   "ECU %X  Not enough data in SID $06 support response message to process\n",
                                   "ECU %X  Unsupported SID $06 MID $%02X detected\n"};
    uint8_t mid;
    if (ReadIdentifier(a, r.MidSupport, ID_MID, true, kTexts, &mid) != PASS) return FAIL;
    if (a.Can) {
        if (!StoreBytes(r.Sid06Data, r.Sid06Size, a.After(), a.Rest())) {
            Failure(a, "ECU %X  SID $06 response data exceeded buffer size\n");
            return FAIL;
        }
        return PASS;
    }
    // Test ID, component ID, value, limit: rewritten into the record form of
    // ISO 15765 (MID, test ID, unit and scaling, value, minimum, maximum). A
    // component ID with bit 7 set carries a minimum, else a maximum.
    if (a.Rest() < 6) {
        Failure(a, "ECU %X  Not enough data in SID $06 response message to process\n");
        return FAIL;
    }
    const uint8_t *m = a.After();
    const bool minimum = m[1] & 0x80;
    const uint8_t record[9] = {m[0],
                               m[1],
                               0x00,
                               m[2],
                               m[3],
                               static_cast<uint8_t>(minimum ? m[4] : 0x00),
                               static_cast<uint8_t>(minimum ? m[5] : 0x00),
                               static_cast<uint8_t>(minimum ? 0xFF : m[4]),
                               static_cast<uint8_t>(minimum ? 0xFF : m[5])};
    if (FindDuplicateData(r.Sid06Data.data(), r.Sid06Size, record, sizeof record) == FIND_DUPLICATE) {
        Warning(a, "ECU %X  has already responded (SID $6)\n");
        (*answerCount)--;
        return PASS;
    }
    if (!AppendBytes(r.Sid06Data, r.Sid06Size, record, sizeof record)) {
        Failure(a, "ECU %X  SID $06 response data exceeded buffer size\n");
        return FAIL;
    }
    return PASS;
}

int SaveSid08(EcuResponse &r, const Answer &a) {
    r.Answered = 1;
    static const IdTexts kTexts = {"ECU %X  Not enough data in SID $08 response message to process\n",
                                   "ECU %X  Not enough data in SID $08 support response message to process\n",
                                   "ECU %X  Unsupported SID $08 TID $%02X detected\n"};
    uint8_t tid;
    if (ReadIdentifier(a, r.TidSupport, ID_TID, false, kTexts, &tid) != PASS) return FAIL;
    if (a.Rest() <= 1) {
        Failure(a, "ECU %X  Not enough data in SID $08 response message to process\n");
        return FAIL;
    }
    const bool fits = a.Can ? StoreBytes(r.Sid08Data, r.Sid08Size, a.After(), a.Rest())
                            : AppendBytes(r.Sid08Data, r.Sid08Size, a.After(), a.Rest());
    if (!fits) {
        Failure(a, "ECU %X  SID $08 response data exceeded buffer size\n");
        return FAIL;
    }
    return PASS;
}

int SaveSid09(EcuResponse &r, const Answer &a, int *answerCount) {
    if (a.Can) r.Answered = 1;
    static const IdTexts kTexts = {"ECU %X  Not enough data in SID $09 response message to process\n",
                                   "ECU %X  Not enough data in SID $09 support response message to process.\n",
                                   "ECU %X  Unsupported INF $%02X detected\n"};
    uint8_t inf;
    if (ReadIdentifier(a, r.InfSupport, ID_INF, true, kTexts, &inf) != PASS) return FAIL;
    if (a.Rest() <= 1) {
        Failure(a, "ECU %X  Not enough data in SID $09 response message to process\n");
        return FAIL;
    }
    if (a.Can) {
        if (!StoreBytes(r.Sid09Data, r.Sid09Size, a.After(), a.Rest(), SID_DATA_SIZE)) {
            Failure(a, "ECU %X  SID $09 response data exceeded buffer size\n");
            return FAIL;
        }
        if (inf == 0x06 && (a.Rest() + 2) % 4 != 0) Failure(a, "ECU %X  INF $6, All CVNs must contain 4 HEX bytes.\n");
        if (inf == 0x04 && (a.Rest() - 2) % 16 != 0)
            Failure(a, "ECU %X  INF $4, All CALIDs must contain 16 HEX bytes.\n");
        return PASS;
    }
    if (FindDuplicateData(r.Sid09Data.data(), r.Sid09Size, a.After(), static_cast<unsigned>(a.Rest())) ==
        FIND_DUPLICATE) {
        Warning(a, "ECU %X  has already responded (SID $9)\n");
        (*answerCount)--;
        return PASS;
    }
    if (!AppendBytes(r.Sid09Data, r.Sid09Size, a.After(), a.Rest(), SID_DATA_SIZE)) {
        Failure(a, "ECU %X  SID $09 response data exceeded buffer size\n");
        return FAIL;
    }
    if ((inf == 0x06 || inf == 0x04) && a.Size != 10)
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  INF $%X response must contain 4 bytes of HEX data!\n",
            a.EcuId, inf);
    return PASS;
}

void ClearSupport(SupportList &list) { list = SupportList{}; }
void ClearSupport(FfSupportList &list) { list = FfSupportList{}; }
template <size_t N>
void ClearData(std::array<uint8_t, N> &data, uint16_t &size) {
    data.fill(0);
    size = 0;
}

}  // namespace

int Sid01DataSize(uint8_t pid) {
    const int size = kPidSizeIndex[pid];
    if (size != SIZE_O2) return size;
    // Until the layout is known, or once it could not be found, the O2 sensor
    // PIDs carry no size to check against.
    if (gO2SensorLayout != O2_LAYOUT_ONE_BYTE && gO2SensorLayout != O2_LAYOUT_TWO_BYTES) return DATA_SIZE_UNCHECKED;
    return gO2SensorLayout;
}

int FindDuplicateData(const uint8_t *stored, unsigned storedSize, const uint8_t *bytes, unsigned length) {
    if (length == 0) return 0;
    for (unsigned off = 0; off + length <= storedSize; off += length)
        if (memcmp(stored + off, bytes, length) == 0) return FIND_DUPLICATE;
    return 0;
}

void ClearReverseOrderState() {
    for (int i = 0; i < gEcuCount && i < MAX_ECU_SLOTS; i++) gReverseOrderState[static_cast<size_t>(i)] = REVERSE_OFF;
}

int ResetSidResponseData(const PASSTHRU_MSG &request) {
    const int h = CurrentProtocol().HeaderSize;
    const uint8_t s = request.Data[h];
    const int p = static_cast<int>(request.DataSize) > h + 1 ? request.Data[h + 1] : -1;  // -1: no data byte
    for (int i = 0; i < gEcuSlots; i++) {
        EcuResponse &r = gstResponse[i];
        r.Answered = 0;
        if (s > 0x0F) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  Unexpected reset of data for SID $%02X\n",
                GetEcuId(i), s);
            return FAIL;
        }
        uint8_t &reverse = gReverseOrderState[static_cast<size_t>(i)];
        switch (s) {
        case 0x01:
            if (p == 0x00) {
                if (gLinkCheckMode || gDetermining)
                    r.Pid00Answered = 0;
                else if (reverse == REVERSE_OFF)
                    ClearSupport(r.PidSupport);
            }
            if (p >= 0 && IsSupportId(static_cast<unsigned>(p)) && reverse == REVERSE_ARMED) {
                reverse = REVERSE_CLEARED;
                ClearSupport(r.PidSupport);
            }
            ClearData(r.Sid01Data, r.Sid01Size);
            break;
        case 0x02:
            if (p == 0x00) ClearSupport(r.FfSupport);
            ClearData(r.Sid02Data, r.Sid02Size);
            break;
        case 0x03:
            r.Sid03Answered = 0;
            ClearData(r.Sid03Data, r.Sid03Size);
            break;
        case 0x04:
            ClearData(r.Sid04Data, r.Sid04Size);
            break;
        case 0x05:
            if (p == 0x00)
                ClearSupport(r.Sid05Support);
            else if (p < 0 || !IsSupportId(static_cast<unsigned>(p)))
                ClearData(r.Sid05Data, r.Sid05Size);
            break;
        case 0x06:
            if (p == 0x00) ClearSupport(r.MidSupport);
            ClearData(r.Sid06Data, r.Sid06Size);
            break;
        case 0x07:
            r.Sid07Answered = 0;
            ClearData(r.Sid07Data, r.Sid07Size);
            break;
        case 0x08:
            if (p == 0x00) ClearSupport(r.TidSupport);
            ClearData(r.Sid08Data, r.Sid08Size);
            break;
        case 0x09:
            if (p == 0x00) ClearSupport(r.InfSupport);
            ClearData(r.Sid09Data, r.Sid09Size);
            break;
        case 0x0A:
            r.Sid0AAnswered = 0;
            ClearData(r.Sid0AData, r.Sid0ASize);
            break;
        default:
            break;
        }
    }
    return PASS;
}

int SaveSidResponseData(const PASSTHRU_MSG &msg, const SidRequest &request, int *answerCount) {
    int slot;
    if (LookupEcuIndex(msg, &slot) != PASS) return FAIL;
    return SaveSidResponseDataInSlot(msg, request, answerCount, slot);
}

int SaveSidResponseDataInSlot(const PASSTHRU_MSG &msg, const SidRequest &request, int *answerCount, int slot) {
    Answer a;
    a.Data = msg.Data;
    a.H = CurrentProtocol().HeaderSize;
    a.Can = IsIso15765();
    uint32_t size = msg.DataSize < PASSTHRU_MSG_DATA_SIZE ? msg.DataSize : PASSTHRU_MSG_DATA_SIZE;
    // The trailing checksum of the K-line and J1850 protocols is not data.
    if (msg.ExtraDataIndex != 0 && msg.ExtraDataIndex < size) size = msg.ExtraDataIndex;
    a.Size = static_cast<int>(size);
    if (a.Size <= a.H) return FAIL;  // no service byte: nothing to decode

    a.Slot = slot;
    EcuResponse &r = gstResponse[a.Slot];
    a.EcuId = GetEcuId(a.Slot);
    if (r.Answered)
        Warning(a, "ECU %X  has already responded\n");
    else
        (*answerCount)++;

    const uint8_t service = a.Data[a.H];
    switch (service) {
    case 0x41: return SaveSid01(r, a, request);
    case 0x42: return SaveSid02(r, a);
    case 0x43: return SaveDtcs(r, a, 0x03, answerCount);
    case 0x47: return SaveDtcs(r, a, 0x07, answerCount);
    case 0x4A: return SaveDtcs(r, a, 0x0A, answerCount);
    case 0x44:
        r.Answered = 1;
        r.Sid04Data[0] = 0x44;
        r.Sid04Size = 1;
        return PASS;
    case 0x45:
        r.Answered = 1;
        r.Sid05Data[0] = 0x45;
        r.Sid05Size = 1;
        return PASS;
    case 0x46: return SaveSid06(r, a, answerCount);
    case 0x48: return SaveSid08(r, a);
    case 0x49: return SaveSid09(r, a, answerCount);
    case 0x7F:
        r.Answered = 1;
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  Received negative response code\n", a.EcuId);
        // A response-pending answer does not count: the ECU's final answer will.
        if (a.Rest() >= 2 && a.After()[1] == 0x78) (*answerCount)--;
        return PASS;
    default:
        r.Answered = 1;
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  Unexpected SID $%02X response\n", a.EcuId,
            static_cast<unsigned>((service - 0x40) & 0xFF));
        return FAIL;
    }
}
