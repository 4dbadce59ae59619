// freeze_frame.cc - service $02: the freeze frame's DTC, its support chain, its PIDs and the group requests
//
// Every request asks for frame $00: a single PID is the bytes $02, PID, $00;
// a group request carries up to three PID and frame pairs. An ECU's support
// answers (support PID, frame, A to D) are kept in its FfSupport list; bit 0
// of D announces the next support PID.
#include "verify/dtc/freeze_frame.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/decode.h"
#include "obd/link.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "verify/dtc/dtc.h"

FreezeFrameDtcTable gPendingFreezeFrameDTCs = {};

namespace {

constexpr uint8_t FF_PID_DTC = 0x02;  // names the DTC that stored the frame
constexpr uint8_t FF_FRAME = 0x00;    // the one frame kavel asks for
constexpr uint8_t CHAIN_BIT = 0x01;   // bit 0 of D: the next support PID is announced
constexpr unsigned SUPPORT_STEP = 0x20;
constexpr unsigned LAST_SUPPORT_PID = 0xE0;
constexpr int GROUP_PIDS = 3;  // PID and frame pairs one group request carries

// The PIDs a frame must carry. Columns: the PIDs of which one must be
// supported (0: unused); whether only US OBD II and HD OBD require them.
struct RequiredFfPids {
    uint8_t AnyOf[3];
    bool UsRulesOnly;
};
constexpr RequiredFfPids kRequiredFfPids[] = {
    {{0x02}, false},              // the frame's DTC
    {{0x04}, false},              // calculated load
    {{0x05, 0x67}, false},        // coolant temperature
    {{0x0C}, false},              // engine speed
    {{0x0D}, true},               // vehicle speed
    {{0x11, 0x45, 0x49}, true},   // throttle or accelerator pedal position
};

// The missing-PID messages. Columns: US OBD II and HD OBD; per ECU; for the
// whole vehicle (one ECU answered PID $02).
struct RequiredFfTexts {
    const char *PerEcu;
    const char *Vehicle;
};
constexpr RequiredFfTexts kUsRequiredTexts = {
    "ECU %X  One or more required SID $02 PIDs (02, 04, either 05 or 67, 0C, 0D and either 11, 45 or 49) are not "
    "supported\n",
    "ECU %X  One or more required SID $02 PIDs (02, 04, either 05 or 67, 0C, 0D, and either 11, 45 or 49) are not "
    "supported on this vehicle\n"};
constexpr RequiredFfTexts kOtherRequiredTexts = {
    "ECU %X  One or more required SID $02 PIDs (02, 04, either 05 or 67, 0C) are not supported\n",
    "ECU %X  One or more required SID $02 PIDs (02, 04, either 05 or 67, 0C) are not supported\n"};

using PidFlags = std::array<bool, 256>;  // by PID: announced by the ECU (or some ECU)

int EcusInUse() { return std::min({gEcuCount, gEcuSlots, MAX_ECU_SLOTS}); }

// A service $02 request for frame $00 of each PID of `pids`.
SidRequest FfRequest(const uint8_t *pids, int count) {
    SidRequest request{0x02, 0, {}};
    for (int i = 0; i < count; i++) {
        request.Ids[request.NumIds++] = pids[i];
        request.Ids[request.NumIds++] = FF_FRAME;
    }
    return request;
}
SidRequest FfRequest(std::initializer_list<uint8_t> pids) {
    return FfRequest(pids.begin(), static_cast<int>(pids.size()));
}

// Byte `at` of the ECU's stored service $02 answer, 0 beyond what it sent.
uint8_t Sid02Byte(int ecu, int at) {
    const EcuResponse &r = gstResponse[ecu];
    return at < r.Sid02Size ? r.Sid02Data[static_cast<size_t>(at)] : 0;
}
// The DTC of the ECU's stored PID $02 answer (PID, frame, two DTC bytes).
uint16_t StoredFrameDtc(int ecu) { return static_cast<uint16_t>(Sid02Byte(ecu, 2) << 8 | Sid02Byte(ecu, 3)); }

bool EntryEmpty(const FfSupportEntry &e) {
    return e.Bitmap[0] == 0 && e.Bitmap[1] == 0 && e.Bitmap[2] == 0 && (e.Bitmap[3] & ~CHAIN_BIT) == 0;
}
// Whether some record of the ECU's support list announces a PID.
bool AnnouncesAnyPid(int ecu) {
    const FfSupportList &list = gstResponse[ecu].FfSupport;
    for (unsigned k = 0; k < list.RangeCount && k < MAX_SUPPORT_ENTRIES; k++)
        if (!EntryEmpty(list.Entries[k])) return true;
    return false;
}
bool Chains(int ecu, unsigned supportPid) {
    return gstResponse[ecu].FfSupport.Entries[supportPid / SUPPORT_STEP].Bitmap[3] & CHAIN_BIT;
}
bool AnyEcuChains(unsigned supportPid) {
    for (int i = 0; i < EcusInUse(); i++)
        if (Chains(i, supportPid)) return true;
    return false;
}
// Whether an ECU that reported a frame announces the support PID after `supportPid`.
bool AnyFrameEcuChains(const FreezeFrameDtcTable &table, unsigned supportPid) {
    for (int i = 0; i < EcusInUse(); i++)
        if (table[static_cast<size_t>(i)] != 0 && Chains(i, supportPid)) return true;
    return false;
}

// Whether the PIDs `supported` hold the required set for the vehicle's compliance type.
bool HasRequiredPids(const PidFlags &supported) {
    const bool usRules = IsUsOrHd(gUserInput.ComplianceType);
    for (const RequiredFfPids &row : kRequiredFfPids) {
        if (row.UsRulesOnly && !usRules) continue;
        if (std::none_of(std::begin(row.AnyOf), std::end(row.AnyOf),
                         [&](uint8_t pid) { return pid != 0 && supported[pid]; }))
            return false;
    }
    return true;
}
const RequiredFfTexts &RequiredTexts() {
    return IsUsOrHd(gUserInput.ComplianceType) ? kUsRequiredTexts : kOtherRequiredTexts;
}

void LogEcuFailure(int ecu, const char *format) __attribute__((format(printf, 2, 0)));
void LogEcuFailure(int ecu, const char *format) {
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, format, GetEcuId(ecu));
}

// Compares the ECU's support records asked in groups (gstResponse) with those
// asked one at a time (gstCompareResponse); true when they differ (logged).
bool SupportRecordsDiffer(int ecu) {
    const FfSupportList &group = gstResponse[ecu].FfSupport, &single = gstCompareResponse[ecu].FfSupport;
    const uint32_t id = GetEcuId(ecu);
    bool differ = false;
    if (group.RangeCount != single.RangeCount) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  SID $02 group/individual support response size mismatch\n"
            "                          group response size = %d\n"
            "                          individual response size = %d\n",
            id, group.RangeCount, single.RangeCount);
        differ = true;
    }
    for (unsigned k = 0; k < MAX_SUPPORT_ENTRIES; k++) {
        const unsigned s = k * SUPPORT_STEP;
        const FfSupportEntry &g = group.Entries[k], &n = single.Entries[k];
        if (g.Id != n.Id) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "ECU %X  SID $02 PID $%02X group/individual response Support ID mismatch\n", id, s);
            if (n.Id != s)
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  SID $02 PID $%02X invalid individual response Support ID ($%02X)\n", id, s, n.Id);
            if (g.Id != s)
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  SID $02 PID $%02X invalid group response Support ID ($%02X)\n", id, s, g.Id);
            differ = true;
        }
        if (memcmp(g.Bitmap, n.Bitmap, sizeof g.Bitmap) == 0) continue;
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  SID $02 PID $%02X group/individual support response mismatch\n"
            "                              group response = %02X  %02X  %02X  %02X\n"
            "                         individual response = %02X  %02X  %02X  %02X\n",
            id, s, g.Bitmap[0], g.Bitmap[1], g.Bitmap[2], g.Bitmap[3], n.Bitmap[0], n.Bitmap[1], n.Bitmap[2],
            n.Bitmap[3]);
        for (unsigned byte = 0; byte < 4; byte++)
            for (unsigned bit = 0; bit < 8; bit++)  // from the most significant down
                if ((g.Bitmap[byte] ^ n.Bitmap[byte]) & (0x80u >> bit))
                    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                        "ECU %X  SID $02 PID $%02X Byte %d:  PID $%02X support response mismatch\n", id, s,
                        static_cast<int>(byte), s + 8 * byte + bit + 1);
        differ = true;
    }
    return differ;
}

void CopyRecords(EcuResponse *to, const EcuResponse *from) {
    memcpy(static_cast<void *>(to), from, sizeof(EcuResponse) * static_cast<size_t>(gEcuSlots));
}

}  // namespace

int VerifyFreezeFrameDTC(FreezeFrameDtcTable &table, int *answered, int *frames, int *pendingFrame) {
    table.fill(0);
    *answered = *frames = *pendingFrame = 0;
    // An ECU without a frame may not announce PID $02; its answer is no fault.
    const int warningWas = gUnsupportedIdWarningOff;
    gUnsupportedIdWarningOff = 1;
    const int request = RequestSid(FfRequest({FF_PID_DTC}), REQ_ALLOW_NO_RESPONSE);
    gUnsupportedIdWarningOff = warningWas;
    if (request == FAIL) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $02 PID $02 request error\n");
        return FAIL;
    }

    int result = PASS;
    for (int i = 0; i < EcusInUse(); i++) {
        if (gstResponse[i].Sid02Size == 0) continue;
        (*answered)++;
        const uint8_t frame = Sid02Byte(i, 1);
        const uint16_t dtc = StoredFrameDtc(i);
        if (frame == 0 && dtc == 0) continue;
        (*frames)++;
        table[static_cast<size_t>(i)] = dtc;
        if (!gConfirmedDTCExpected && !gPendingDTCExpected && !gFaultRepairedCycles) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  SID $02 PID $02 Frame %d DTC stored\n",
                GetEcuId(i), frame);
            result = FAIL;
        } else if (gPendingDTCExpected && !gConfirmedDTCExpected) {
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "ECU %X  SID $02 PID $02 Frame %d DTC stored on pending fault\n", GetEcuId(i), frame);
            *pendingFrame = 1;
        }
    }
    // A fault-free vehicle: at least one ECU must be free of frames.
    if (gTestSection == 5 && gTestSubsection == 11 && *answered > 0 && *frames == *answered) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "All ECUs reported Freeze Frame DTCs stored\n");
        result = FAIL;
    }
    return result;
}

int VerifyFreezeFrameSupport(const FreezeFrameDtcTable &table, int frames) {
    int result = PASS;
    unsigned pid = 0;
    for (;;) {
        // Without a frame an ECU need not answer the first support PID.
        if (RequestSid(FfRequest({static_cast<uint8_t>(pid)}), REQ_ALLOW_NO_RESPONSE) == FAIL &&
            !(pid == 0 && frames == 0)) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "No Response to SID $02 PID-Supported PID $%02X request\n", pid);
            return FAIL;
        }
        if (pid == LAST_SUPPORT_PID || !AnyEcuChains(pid)) break;
        pid += SUPPORT_STEP;
    }

    for (int i = 0; i < EcusInUse(); i++) {
        if (table[static_cast<size_t>(i)] == 0 || gstResponse[i].FfSupport.RangeCount == 0 || AnnouncesAnyPid(i))
            continue;
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  SID $02 PID-Supported PIDs indicate no PIDs supported\n", GetEcuId(i));
        result = FAIL;
    }

    if (pid < LAST_SUPPORT_PID) {
        // The first support PID nobody announced must stay unanswered.
        const unsigned probe = pid + SUPPORT_STEP;
        if (RequestSid(FfRequest({static_cast<uint8_t>(probe)}), REQ_RESPONSE_NOT_EXPECTED) != FAIL && IsIso15765())
            for (int i = 0; i < EcusInUse(); i++) {
                if (gstResponse[i].Sid02Size == 0) continue;
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  Unexpected response to unsupported SID $02 PID $%02X!\n", GetEcuId(i), probe);
                result = FAIL;
            }
    }

    if (VerifyLinkActive() != PASS) result = FAIL;
    return result;
}

int VerifyFreezeFramePIDs(const FreezeFrameDtcTable &table, int answered, int frames) {
    // With several ECUs answering PID $02, each ECU with a frame carries the
    // required PIDs itself; with one, the vehicle's ECUs together do.
    const bool perEcu = answered >= 2;
    const bool test511 = gTestSection == 5 && gTestSubsection == 11;
    PidFlags supported = {};
    int result = PASS;
    for (int i = 0; i < EcusInUse(); i++) {
        const bool hasFrame = table[static_cast<size_t>(i)] != 0;
        if (perEcu) supported.fill(false);
        for (unsigned pid = 0x01; pid <= 0xFF; pid++) {
            if (IsSupportId(pid) || !IsIdSupported(i, ID_FF, pid)) continue;
            supported[pid] = true;
            const int request = RequestSid(FfRequest({static_cast<uint8_t>(pid)}), REQ_RESPONSE_NOT_EXPECTED);
            if (request == FAIL) {
                if (IsIso15765() && hasFrame) {
                    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                        "ECU %X  No response to SID $02 PID $%02X request\n", GetEcuId(i), pid);
                    result = FAIL;
                }
                continue;
            }
            if (test511 && pid == FF_PID_DTC && StoredFrameDtc(i) != 0) {
                LogEcuFailure(i, "ECU %X  Response to SID $02 PID $02 request indicates DTC present\n");
                result = FAIL;
            }
            if (request != PASS) result = FAIL;  // late or malformed: logged by the request engine
            const bool stored = gstResponse[i].Sid02Size != 0;
            if (IsIso15765() && pid != FF_PID_DTC && stored && !hasFrame) {
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  Response to SID $02 PID $%02X request when PID $02 is 0\n", GetEcuId(i), pid);
                result = FAIL;
            }
            if (hasFrame && !stored) {
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  No SID $02 PID $%02X data\n",
                    GetEcuId(i), pid);
                result = FAIL;
            }
        }
        if (!hasFrame) continue;
        if (!AnnouncesAnyPid(i)) {
            LogEcuFailure(i, "ECU %X  SID $02 no PIDs are supported\n");
            result = FAIL;
        }
        if (perEcu && !HasRequiredPids(supported)) {
            LogEcuFailure(i, RequiredTexts().PerEcu);
            result = FAIL;
        }
    }

    // One ECU answered PID $02 and has a frame: the vehicle's set, named by that ECU.
    int frameEcu = -1;
    for (int i = 0; i < EcusInUse() && frameEcu < 0; i++)
        if (table[static_cast<size_t>(i)] != 0) frameEcu = i;
    if (answered == 1 && frames == 1 && frameEcu >= 0 && !HasRequiredPids(supported)) {
        LogEcuFailure(frameEcu, RequiredTexts().Vehicle);
        return FAIL;
    }
    return result;
}

int VerifyFreezeFrameDTCInList(const FreezeFrameDtcTable &table) {
    const int ecus = gstDTCList ? EcusInUse() : 0;
    auto listed = [&](int ecu, int off) {
        const DtcList &entry = gstDTCList[ecu];
        return static_cast<uint16_t>(entry.Dtcs[off] << 8 | entry.Dtcs[off + 1]);
    };
    int inList = 0;
    for (int j = 0; j < ecus; j++)
        for (int off = 0; off + 1 < gstDTCList[j].Size; off += 2)
            if (listed(j, off) != 0) inList++;

    int result = PASS, matches = 0;
    for (int i = 0; i < EcusInUse(); i++) {
        const uint16_t dtc = table[static_cast<size_t>(i)];
        if (dtc == 0) continue;
        bool found = false;
        for (int j = 0; j < ecus && !found; j++)
            for (int off = 0; off + 1 < gstDTCList[j].Size && !found; off += 2) found = listed(j, off) == dtc;
        if (found) {
            matches++;
            continue;
        }
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "ECU %X  Freeze Frame DTC $%04X not found in list of stored or pending DTCs on any ECU\n", GetEcuId(i),
            dtc);
        result = FAIL;
    }
    if (inList > 0 && matches == 0) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Stored DTC with no Freeze Frame DTC on any ECU\n");
        result = FAIL;
    }
    return result;
}

int VerifyFreezeFrameGroupSupport(const FreezeFrameDtcTable &table) {
    CopyRecords(gstCompareResponse, gstResponse);  // the records of the single support requests
    if (RequestSid(FfRequest({0x00, 0x20, 0x40}), REQ_ALLOW_NO_RESPONSE) == FAIL) {
        // Nothing to compare: the single-request records go back.
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $02 group ($00-$40) support request failed\n");
        CopyRecords(gstResponse, gstCompareResponse);
        return FAIL;
    }
    bool failed = false;
    if (AnyFrameEcuChains(table, 0x40)) {
        if (RequestSid(FfRequest({0x60, 0x80, 0xA0}), 0) == FAIL) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $02 group ($60-$A0) support request failed\n");
            failed = true;
        }
        if (AnyFrameEcuChains(table, 0xA0) && RequestSid(FfRequest({0xC0, 0xE0}), 0) == FAIL) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $02 group ($C0,$E0) support request failed\n");
            failed = true;
        }
    }
    for (int i = 0; i < EcusInUse(); i++)
        if (table[static_cast<size_t>(i)] != 0 && SupportRecordsDiffer(i)) failed = true;
    if (!failed) return PASS;
    CopyRecords(gstResponse, gstCompareResponse);
    return FAIL;
}

int VerifyFreezeFrameGroupData(const FreezeFrameDtcTable &table) {
    int result = PASS;
    for (int i = 0; i < EcusInUse(); i++) {
        if (table[static_cast<size_t>(i)] == 0) continue;
        uint8_t pids[GROUP_PIDS];
        int count = 0;
        for (unsigned pid = 0x01; pid <= 0xFF && count < GROUP_PIDS; pid++)
            if (!IsSupportId(pid) && IsIdSupported(i, ID_FF, pid)) pids[count++] = static_cast<uint8_t>(pid);
        if (count == 0) continue;
        if (RequestSid(FfRequest(pids, count), 0) == FAIL) {
            LogEcuFailure(i, "ECU %X  SID $02 group request failed\n");
            result = FAIL;
            continue;
        }
        const EcuResponse &r = gstResponse[i];
        std::array<uint8_t, SID_DATA_SIZE> group;
        const int groupSize = r.Sid02Size;
        memcpy(group.data(), r.Sid02Data.data(), static_cast<size_t>(groupSize));

        // Each single answer (PID, frame, data) holds at most one stored
        // answer's bytes, so the three fit side by side.
        std::array<uint8_t, GROUP_PIDS * SID_DATA_SIZE> single;
        int start[GROUP_PIDS] = {}, size[GROUP_PIDS] = {}, singleSize = 0;
        for (int j = 0; j < count; j++) {
            if (RequestSid(FfRequest({pids[j]}), REQ_ALLOW_NO_RESPONSE) == FAIL) {
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X  SID $02 PID %02X request failed\n",
                    GetEcuId(i), pids[j]);
                result = FAIL;
            }
            start[j] = singleSize;
            size[j] = r.Sid02Size;
            memcpy(single.data() + singleSize, r.Sid02Data.data(), static_cast<size_t>(size[j]));
            singleSize += size[j];
        }
        if (singleSize != groupSize) {
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                "ECU %X  SID $02 PID group request length (%d) / individual request length (%d) mismatch\n",
                GetEcuId(i), groupSize, singleSize);
            result = FAIL;
        }

        // The group answer is the single answers one after the other, in any order.
        int at = 0;
        for (int segment = 0; segment < count && at < groupSize; segment++) {
            int j = 0;
            while (j < count && !(size[j] > 0 && single[static_cast<size_t>(start[j])] == group[static_cast<size_t>(at)]))
                j++;
            if (j == count) {
                LogEcuFailure(i, "ECU %X  SID $02 PID group response / individual response mismatch\n");
                result = FAIL;
                break;
            }
            if (at + size[j] > groupSize ||
                memcmp(group.data() + at, single.data() + start[j], static_cast<size_t>(size[j])) != 0) {
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "ECU %X  SID $02 PID $%02X group data / individual data mismatch\n", GetEcuId(i),
                    group[static_cast<size_t>(at)]);
                result = FAIL;
            }
            at += size[j];
        }
    }
    return result;
}

int VerifyFreezeFrameData() {
    FreezeFrameDtcTable table;
    int answered = 0, frames = 0, pendingFrame = 0;
    const uint32_t failures = GetFailureCount();
    int result = PASS;

    if (VerifyFreezeFrameDTC(table, &answered, &frames, &pendingFrame) != PASS) result = FAIL;
    if (VerifyFreezeFrameSupport(table, frames) != PASS) result = FAIL;
    // Once a fault is confirmed (or a frame was stored on the pending one),
    // each frame must name a DTC the vehicle reports.
    if ((gConfirmedDTCExpected || pendingFrame) && VerifyFreezeFrameDTCInList(table) != PASS) result = FAIL;
    if (VerifyFreezeFramePIDs(table, answered, frames) != PASS) result = FAIL;

    if (gTestSection == 6) {
        gPendingFreezeFrameDTCs = table;
    } else if (gTestSection == 7) {
        // The frame stored on the pending fault must belong to the same DTC once confirmed.
        for (int i = 0; i < EcusInUse(); i++) {
            const uint16_t pending = gPendingFreezeFrameDTCs[static_cast<size_t>(i)];
            if (pending == 0 || pending == table[static_cast<size_t>(i)]) continue;
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO_ALL_COMMENT,
                "ECU %X  Confirmed Freeze Frame DTC doesn't match Pending FF DTC\n", GetEcuId(i));
            result = FAIL;
        }
    }

    // Their findings count through the FAILURE lines they log.
    if (IsIso15765() && frames > 0) {
        VerifyFreezeFrameGroupSupport(table);
        if (gTestSection >= 6 && gTestSection <= 9) VerifyFreezeFrameGroupData(table);
    }
    return GetFailureCount() != failures ? FAIL : result;
}
