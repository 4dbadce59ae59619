// services.cc - answer OBD services $01-$0A for one simulated ECU in its protocol's form
#include "sim/services.h"

#include <algorithm>
#include <iterator>

#include "sim/life.h"

namespace {

constexpr uint8_t NRC_RESPONSE_PENDING = 0x78;
constexpr uint8_t NRC_CONDITIONS_NOT_CORRECT = 0x22;
constexpr uint32_t DEFAULT_PENDING_INTERVAL_US = 200000;
constexpr size_t MAX_CAN_IDS_PER_REQUEST = 6;  // PIDs, MIDs, TIDs, INFs
constexpr size_t MAX_CAN_FF_PAIRS = 3;
constexpr size_t DTCS_PER_KLINE_MESSAGE = 3;

// The identifier spaces that have support IDs ($00, $20 ... $E0).
enum IdKind : uint8_t { KIND_PID, KIND_FF, KIND_MID, KIND_TID, KIND_INF, KIND_O2 };

// INFs that exist only on the K-line and J1850: the number of messages of
// another INF. Columns: count INF, the INF whose messages it counts.
constexpr uint8_t kCountInfs[][2] = {
    {0x01, 0x02},  // VIN
    {0x03, 0x04},  // CALIDs
    {0x05, 0x06},  // CVNs
    {0x07, 0x08},  // IPT, spark ignition
    {0x07, 0x0B},  // IPT, compression ignition
    {0x09, 0x0A},  // ECU name
    {0x0C, 0x0D},  // ESN
    {0x0E, 0x0F},  // EROTAN
};

// INFs whose value is one number, sent on the K-line and J1850 in the first
// data bytes of its message: FEOCNTR.
constexpr uint8_t kNumberInfs[] = {0x12};

bool IsSupportId(uint8_t id) { return id % 32 == 0; }

// The INF counted by count INF `inf`, when the ECU has it; 0 otherwise.
uint8_t CountedInf(const SimEcu &e, uint8_t inf) {
    for (const auto &row : kCountInfs)
        if (row[0] == inf && e.Infs[row[1]].Present) return row[1];
    return 0;
}

bool Listed(const SimEcu &e, IdKind kind, uint8_t id, SimFamily family) {
    if (IsSupportId(id)) return false;
    switch (kind) {
        case KIND_PID:
            return e.Pids[id].Present;
        case KIND_FF:
            // PID $02 names the frame's DTC, and is answered without a frame too.
            return id == 0x02 || (e.HasFreezeFrame && e.FreezeFrame[id].Present);
        case KIND_MID:
            return std::any_of(e.MonitorTests.begin(), e.MonitorTests.end(),
                               [id](const SimMonitorTest &t) { return t.Mid == id; });
        case KIND_TID:
            return e.Tids[id].Present;
        case KIND_INF:
            return e.Infs[id].Present || (family != SIM_FAMILY_CAN && CountedInf(e, id) != 0);
        case KIND_O2:
            return std::any_of(e.O2Tests.begin(), e.O2Tests.end(),
                               [id](const auto &t) { return !t.first.empty() && t.first[0] == id; });
    }
    return false;
}

bool AnyListedAbove(const SimEcu &e, IdKind kind, unsigned first, SimFamily family) {
    for (unsigned id = first + 1; id <= 0xFF; id++)
        if (Listed(e, kind, static_cast<uint8_t>(id), family)) return true;
    return false;
}

// A support ID is answered when it is announced: $00 by every ECU that has
// something of the kind (PIDs and freeze frames always), the next one by the
// last bit of the one before.
bool SupportIdAnswered(const SimEcu &e, IdKind kind, uint8_t id, SimFamily family) {
    if (id == 0 && (kind == KIND_PID || kind == KIND_FF)) return true;
    return AnyListedAbove(e, kind, id, family);
}

void AppendBitmap(SimBytes &out, const SimEcu &e, IdKind kind, uint8_t base, SimFamily family) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    for (unsigned b = 1; b <= 32; b++) {
        unsigned id = base + b;
        bool set = b == 32 ? AnyListedAbove(e, kind, id, family) : Listed(e, kind, static_cast<uint8_t>(id), family);
        if (set) bytes[(b - 1) / 8] |= static_cast<uint8_t>(0x80u >> ((b - 1) % 8));
    }
    out.insert(out.end(), bytes, bytes + 4);
}

bool PidSupportedFor(const SimEcu &e, uint8_t pid, SimFamily family) {
    if (IsSupportId(pid)) return SupportIdAnswered(e, KIND_PID, pid, family);
    return Listed(e, KIND_PID, pid, family);
}

SimBytes Pid01(const SimEcu &e) {
    const SimMonitors &m = e.Monitors;
    size_t count = std::min<size_t>(e.StoredDtcs.size(), 0x7F);
    uint8_t ignition = e.Ignition == SIM_IGNITION_COMPRESSION ? 0x08 : 0x00;
    return {static_cast<uint8_t>((e.Mil ? 0x80 : 0x00) | count),
            static_cast<uint8_t>(m.SupportedB | ignition | ((m.IncompleteB & m.SupportedB) << 4)), m.SupportedC,
            static_cast<uint8_t>(m.IncompleteC & m.SupportedC)};
}

// Monitor status this drive cycle: every supported monitor is enabled, the
// continuous ones are complete, the others until they have run.
SimBytes Pid41(const SimEcu &e) {
    const SimMonitors &m = e.Monitors;
    uint8_t ignition = e.Ignition == SIM_IGNITION_COMPRESSION ? 0x08 : 0x00;
    return {0x00, static_cast<uint8_t>(m.SupportedB | ignition), m.SupportedC,
            static_cast<uint8_t>(m.SupportedC & ~m.CycleCompleteC)};
}

SimBytes PidData(const SimEcu &e, uint8_t pid) {
    if (!e.PidAuto[pid]) return SimValueNow(e.Pids[pid]);
    if (pid == 0x01) return Pid01(e);
    if (pid == 0x41) return Pid41(e);
    uint32_t seconds = std::min<uint32_t>(SimLifeRunSeconds(gSimVehicle), 0xFFFF);  // $1F
    return {static_cast<uint8_t>(seconds >> 8), static_cast<uint8_t>(seconds)};
}

// The counters of service $09 grow in the vehicle's data with its life.
SimBytes InfData(const SimEcu &e, uint8_t inf) { return SimValueNow(e.Infs[inf]); }

void AppendDtc(SimBytes &out, uint16_t dtc) {
    out.push_back(static_cast<uint8_t>(dtc >> 8));
    out.push_back(static_cast<uint8_t>(dtc));
}

// Support IDs may be asked for several at a time on CAN, data IDs one at a
// time; a request mixing the two, or with too many, is not answered.
bool SupportOnly(const uint8_t *ids, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (!IsSupportId(ids[i])) return false;
    return true;
}

bool UsableIdRequest(SimFamily family, const uint8_t *ids, size_t n) {
    if (n == 0) return false;
    if (family != SIM_FAMILY_CAN) return n == 1;
    return n == 1 || (n <= MAX_CAN_IDS_PER_REQUEST && SupportOnly(ids, n));
}

// Support answers of kinds that answer several support IDs in one message.
void SupportAnswer(std::vector<SimBytes> &out, const SimEcu &e, IdKind kind, uint8_t sid, const uint8_t *ids, size_t n,
                   SimFamily family) {
    SimBytes msg{static_cast<uint8_t>(sid + 0x40)};
    for (size_t i = 0; i < n; i++) {
        if (!SupportIdAnswered(e, kind, ids[i], family)) continue;
        msg.push_back(ids[i]);
        if (kind == KIND_INF && family != SIM_FAMILY_CAN) msg.push_back(0x01);  // message number
        AppendBitmap(msg, e, kind, ids[i], family);
    }
    if (msg.size() > 1) out.push_back(msg);
}

void Service01(std::vector<SimBytes> &out, const SimEcu &e, SimFamily family, const uint8_t *d, size_t n) {
    if (n == 0 || n > MAX_CAN_IDS_PER_REQUEST || (family != SIM_FAMILY_CAN && n != 1)) return;
    SimBytes msg{0x41};
    for (size_t i = 0; i < n; i++) {
        uint8_t pid = d[i];
        if (!PidSupportedFor(e, pid, family)) continue;
        msg.push_back(pid);
        if (IsSupportId(pid)) {
            AppendBitmap(msg, e, KIND_PID, pid, family);
        } else {
            SimBytes data = PidData(e, pid);
            msg.insert(msg.end(), data.begin(), data.end());
        }
    }
    if (msg.size() > 1) out.push_back(msg);
}

void Service02(std::vector<SimBytes> &out, const SimEcu &e, SimFamily family, const uint8_t *d, size_t n) {
    size_t pairs = n / 2;
    if (n % 2 != 0 || pairs == 0 || pairs > (family == SIM_FAMILY_CAN ? MAX_CAN_FF_PAIRS : 1)) return;
    SimBytes msg{0x42};
    for (size_t i = 0; i < pairs; i++) {
        uint8_t pid = d[2 * i], frame = d[2 * i + 1];
        if (frame != 0) continue;  // only frame 0 is kept
        if (IsSupportId(pid)) {
            if (!SupportIdAnswered(e, KIND_FF, pid, family)) continue;
            msg.insert(msg.end(), {pid, frame});
            AppendBitmap(msg, e, KIND_FF, pid, family);
        } else if (pid == 0x02) {
            msg.insert(msg.end(), {pid, frame});
            AppendDtc(msg, e.HasFreezeFrame ? e.FreezeFrameDtc : 0);
        } else if (Listed(e, KIND_FF, pid, family)) {
            msg.insert(msg.end(), {pid, frame});
            const SimBytes &data = e.FreezeFrame[pid].Off;
            msg.insert(msg.end(), data.begin(), data.end());
        }
    }
    if (msg.size() > 1) out.push_back(msg);
}

// Stored, pending or permanent DTCs: on CAN one message with a count byte;
// on the other protocols three DTCs a message, padded with 00 00, one
// message of zeros when there is none. Permanent DTCs keep the count byte.
void DtcService(std::vector<SimBytes> &out, uint8_t sid, const std::vector<uint16_t> &dtcs, SimFamily family,
                size_t n) {
    if (n != 0) return;
    uint8_t rsid = static_cast<uint8_t>(sid + 0x40);
    if (family == SIM_FAMILY_CAN || sid == 0x0A) {
        SimBytes msg{rsid, static_cast<uint8_t>(dtcs.size())};
        for (uint16_t dtc : dtcs) AppendDtc(msg, dtc);
        out.push_back(msg);
        return;
    }
    size_t i = 0;
    do {
        SimBytes msg{rsid};
        for (size_t k = 0; k < DTCS_PER_KLINE_MESSAGE; k++, i++) AppendDtc(msg, i < dtcs.size() ? dtcs[i] : 0);
        out.push_back(msg);
    } while (i < dtcs.size());
}

void Service04(std::vector<SimBytes> &out, SimEcu &e, size_t n) {
    if (n != 0) return;
    if (e.RefuseClearRunning && gSimVehicle.EngineRunning) {
        out.push_back({0x7F, 0x04, NRC_CONDITIONS_NOT_CORRECT});
        return;
    }
    SimClearCodes(e);
    out.push_back({0x44});
}

// Oxygen sensor monitoring results exist only before CAN.
void Service05(std::vector<SimBytes> &out, const SimEcu &e, SimFamily family, const uint8_t *d, size_t n) {
    if (family == SIM_FAMILY_CAN || n != 2) return;
    uint8_t tid = d[0], sensor = d[1];
    if (IsSupportId(tid)) {
        if (!SupportIdAnswered(e, KIND_O2, tid, family)) return;
        SimBytes msg{0x45, tid, sensor};
        AppendBitmap(msg, e, KIND_O2, tid, family);
        out.push_back(msg);
        return;
    }
    for (const auto &test : e.O2Tests) {
        if (test.first.size() != 2 || test.first[0] != tid || test.first[1] != sensor) continue;
        SimBytes msg{0x45, tid, sensor};
        msg.insert(msg.end(), test.second.begin(), test.second.end());
        out.push_back(msg);
    }
}

void Service06(std::vector<SimBytes> &out, const SimEcu &e, SimFamily family, const uint8_t *d, size_t n) {
    if (!UsableIdRequest(family, d, n)) return;
    if (family == SIM_FAMILY_CAN) {
        if (SupportOnly(d, n)) {
            SupportAnswer(out, e, KIND_MID, 0x06, d, n, family);
            return;
        }
        // Every record repeats its MID: MID, test id, unit and scaling, value, minimum, maximum.
        SimBytes msg{0x46};
        for (const SimMonitorTest &t : e.MonitorTests) {
            if (t.Mid != d[0]) continue;
            msg.insert(msg.end(), {t.Mid, t.Tid, t.Uasid});
            for (uint16_t v : {t.Value, t.Min, t.Max}) AppendDtc(msg, v);
        }
        if (msg.size() > 1) out.push_back(msg);
        return;
    }
    // K-line and J1850: test id, component id, value and one limit, one
    // message per component; bit 7 of the component id marks a minimum.
    uint8_t tid = d[0];
    if (IsSupportId(tid)) {
        if (!SupportIdAnswered(e, KIND_MID, tid, family)) return;
        SimBytes msg{0x46, tid, 0x00};
        AppendBitmap(msg, e, KIND_MID, tid, family);
        out.push_back(msg);
        return;
    }
    for (const SimMonitorTest &t : e.MonitorTests) {
        if (t.Mid != tid) continue;
        bool hasMin = t.Min != 0;
        SimBytes msg{0x46, tid, static_cast<uint8_t>(hasMin ? (t.Tid | 0x80) : (t.Tid & 0x7F))};
        AppendDtc(msg, t.Value);
        AppendDtc(msg, hasMin ? t.Min : t.Max);
        out.push_back(msg);
    }
}

void Service08(std::vector<SimBytes> &out, const SimEcu &e, SimFamily family, const uint8_t *d, size_t n) {
    // The K-line and J1850 request carries the TID and five data bytes.
    if (family != SIM_FAMILY_CAN && n == 6) n = 1;
    if (!UsableIdRequest(family, d, n)) return;
    if (SupportOnly(d, n)) {
        SupportAnswer(out, e, KIND_TID, 0x08, d, n, family);
        if (family != SIM_FAMILY_CAN && !out.empty()) out.back().push_back(0x00);
        return;
    }
    if (!e.Tids[d[0]].Present) return;
    SimBytes msg{0x48, d[0]};
    const SimBytes &data = SimValueNow(e.Tids[d[0]]);
    msg.insert(msg.end(), data.begin(), data.end());
    out.push_back(msg);
}

void Service09(std::vector<SimBytes> &out, const SimEcu &e, SimFamily family, const uint8_t *d, size_t n) {
    if (!UsableIdRequest(family, d, n)) return;
    if (SupportOnly(d, n)) {
        SupportAnswer(out, e, KIND_INF, 0x09, d, n, family);
        return;
    }
    uint8_t inf = d[0];
    if (family == SIM_FAMILY_CAN) {
        if (!e.Infs[inf].Present) return;
        SimBytes msg{0x49, inf, e.InfNodi[inf]};
        SimBytes data = InfData(e, inf);
        msg.insert(msg.end(), data.begin(), data.end());
        out.push_back(msg);
        return;
    }
    if (uint8_t counted = CountedInf(e, inf)) {
        size_t count = SimInfMessageCount(SimValueNow(e.Infs[counted]));
        out.push_back({0x49, inf, static_cast<uint8_t>(count)});
        return;
    }
    if (!e.Infs[inf].Present) return;
    // Four data bytes a message, numbered from 1; a text that does not fill
    // the first message is padded in front (a VIN starts with three zero
    // bytes), a number leads its message.
    SimBytes data = InfData(e, inf);
    const bool number = std::find(std::begin(kNumberInfs), std::end(kNumberInfs), inf) != std::end(kNumberInfs);
    data.insert(number ? data.end() : data.begin(), (4 - data.size() % 4) % 4, 0x00);
    for (size_t i = 0; i < data.size(); i += 4) {
        SimBytes msg{0x49, inf, static_cast<uint8_t>(i / 4 + 1)};
        msg.insert(msg.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + 4));
        out.push_back(msg);
    }
}

// The normal answer of the ECU's data, without timing.
std::vector<SimBytes> DataAnswers(SimEcu &e, SimFamily family, const uint8_t *req, size_t size) {
    std::vector<SimBytes> out;
    const uint8_t *d = req + 1;
    size_t n = size - 1;
    switch (req[0]) {
        case 0x01:
            Service01(out, e, family, d, n);
            break;
        case 0x02:
            Service02(out, e, family, d, n);
            break;
        case 0x03:
            DtcService(out, 0x03, e.StoredDtcs, family, n);
            break;
        case 0x04:
            Service04(out, e, n);
            break;
        case 0x05:
            Service05(out, e, family, d, n);
            break;
        case 0x06:
            Service06(out, e, family, d, n);
            break;
        case 0x07:
            DtcService(out, 0x07, e.PendingDtcs, family, n);
            break;
        case 0x08:
            Service08(out, e, family, d, n);
            break;
        case 0x09:
            Service09(out, e, family, d, n);
            break;
        case 0x0A:
            if (e.AnswersPermanent) DtcService(out, 0x0A, e.PermanentDtcs, family, n);
            break;
        default:
            break;  // reserved and unsupported services are not answered
    }
    return out;
}

bool Matches(const SimOverride &o, const uint8_t *req, size_t size) {
    if (o.Times == 0) return false;
    if (o.Prefix ? size < o.Request.size() : size != o.Request.size()) return false;
    return std::equal(o.Request.begin(), o.Request.end(), req);
}

std::vector<SimAnswer> Timed(const std::vector<SimBytes> &messages, uint32_t firstDelayUs, uint32_t nextDelayUs) {
    std::vector<SimAnswer> out;
    for (const SimBytes &m : messages) out.push_back({m, out.empty() ? firstDelayUs : nextDelayUs});
    return out;
}

}  // namespace

bool SimPidSupported(const SimEcu &ecu, uint8_t pid) {
    return PidSupportedFor(ecu, pid, kSimProtocolClasses[ecu.ProtocolClass].Family);
}

SimBytes SimPidNow(const SimEcu &ecu, uint8_t pid) { return PidData(ecu, pid); }

size_t SimInfMessageCount(const SimBytes &data) { return (data.size() + 3) / 4; }

std::vector<SimAnswer> SimEcuAnswers(SimEcu &ecu, SimFamily family, const uint8_t *request, size_t size) {
    if (size == 0) return {};
    SimOverride *o = nullptr;
    for (SimOverride &candidate : ecu.Overrides)
        if (Matches(candidate, request, size)) {
            o = &candidate;
            break;
        }
    if (o == nullptr) return Timed(DataAnswers(ecu, family, request, size), ecu.DelayUs, ecu.DelayUs);

    if (o->Times > 0) o->Times--;
    if (o->Silent) return {};
    std::vector<SimBytes> base;
    if (!o->Answer.empty())
        base = o->Answer;
    else if (o->HasNrc)
        base.push_back({0x7F, request[0], o->Nrc});
    else
        base = DataAnswers(ecu, family, request, size);
    std::vector<SimBytes> all;
    for (int r = 0; r < std::max(o->Repeat, 1); r++) all.insert(all.end(), base.begin(), base.end());

    uint32_t first = o->HasDelay ? o->DelayUs : ecu.DelayUs;
    if (o->Pending <= 0) return Timed(all, first, ecu.DelayUs);
    uint32_t interval = o->PendingIntervalUs ? o->PendingIntervalUs : DEFAULT_PENDING_INTERVAL_US;
    std::vector<SimBytes> pending(static_cast<size_t>(o->Pending), SimBytes{0x7F, request[0], NRC_RESPONSE_PENDING});
    std::vector<SimAnswer> out = Timed(pending, first, interval);
    std::vector<SimAnswer> rest = Timed(all, interval, ecu.DelayUs);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}
