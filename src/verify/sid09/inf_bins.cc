// inf_bins.cc - the service $09 checkers of the lifetime bins, INF $61 to $76
//
// A bin INF carries 17 bins of one quantity: bin 1 is the total, bins 2 to
// 14 share it out (their sum must lie within 1 % of it), bins 15 to 17 are
// only logged. The -A bins of each family are kept when they are read; the
// lifetime (-L) and engine-lifetime (-EAL) bins of the family must not be
// below them, unless they are 0.
#include <cstdio>

#include "log/log.h"
#include "obd/store.h"
#include "verify/sid09/inf_answer.h"
#include "verify/sid09/inf_lifetime.h"
#include "verify/sid09/inf_saved.h"

namespace {

// What a bin answer is to its family.
enum BinRole : uint8_t {
    ROLE_A = 0,  // writes the family's saved -A bins
    ROLE_S = 1,  // logged only
    ROLE_L = 2,  // -L and -EAL: held against the saved -A bins
};

// The bin INFs. Columns: INF; label; bytes a bin; scale of a bin; family;
// role.
struct BinInf {
    uint8_t Inf;
    const char *Label;
    uint8_t Bytes;
    double Scale;
    InfBinFamily Family;
    BinRole Role;
};
// clang-format off
constexpr BinInf kBinInfs[] = {
    {0x61, "NOxEOB-A", 4, 0.000005, BINS_NOX_EOB,  ROLE_A},  // kg
    {0x62, "NOxTPB-A", 4, 0.000002, BINS_NOX_TPB,  ROLE_A},
    {0x63, "EOEB-A",   2, 0.001,    BINS_ENERGY,   ROLE_A},  // MWh
    {0x64, "DTB-A",    2, 0.25,     BINS_DISTANCE, ROLE_A},  // km
    {0x65, "ERTB-A",   2, 10,       BINS_RUN_TIME, ROLE_A},  // sec
    {0x66, "FCB-A",    2, 0.5,      BINS_FUEL,     ROLE_A},  // l
    {0x67, "NOxEOB-S", 4, 0.000005, BINS_NOX_EOB,  ROLE_S},
    {0x68, "NOxTPB-S", 4, 0.000002, BINS_NOX_TPB,  ROLE_S},
    {0x69, "EOEB-S",   2, 0.001,    BINS_ENERGY,   ROLE_S},
    {0x6A, "DTB-S",    2, 0.25,     BINS_DISTANCE, ROLE_S},
    {0x6B, "ERTB-S",   2, 10,       BINS_RUN_TIME, ROLE_S},
    {0x6C, "FCB-S",    2, 0.5,      BINS_FUEL,     ROLE_S},
    {0x6D, "NOxEOB-L", 4, 0.001,    BINS_NOX_EOB,  ROLE_L},
    {0x6E, "NOxTPB-L", 4, 0.001,    BINS_NOX_TPB,  ROLE_L},
    {0x6F, "EOEB-L",   4, 0.001,    BINS_ENERGY,   ROLE_L},
    {0x70, "DTB-L",    4, 0.005,    BINS_DISTANCE, ROLE_L},
    {0x71, "ERTB-L",   4, 1,        BINS_RUN_TIME, ROLE_L},
    {0x72, "IFCB-L",   4, 0.5,      BINS_FUEL,     ROLE_L},
    {0x73, "EOEB-EAL", 4, 0.001,    BINS_ENERGY,   ROLE_L},
    {0x74, "DTB-EAL",  4, 0.005,    BINS_DISTANCE, ROLE_L},
    {0x75, "ERTB-EAL", 4, 1,        BINS_RUN_TIME, ROLE_L},
    {0x76, "FCB-EAL",  4, 0.5,      BINS_FUEL,     ROLE_L},
};
// clang-format on
constexpr int SHARE_FIRST = 2, SHARE_LAST = 14;  // the bins that share out bin 1
constexpr double SHARE_TOLERANCE = 0.01;

const BinInf *FindBinInf(uint8_t inf) {
    for (const BinInf &row : kBinInfs)
        if (row.Inf == inf) return &row;
    return nullptr;
}

// The label of a family's -A answer.
const char *ALabel(InfBinFamily family) {
    for (const BinInf &row : kBinInfs)
        if (row.Family == family && row.Role == ROLE_A) return row.Label;
    return "";
}

void LogBin(const BinInf &row, uint32_t ecuId, int k, uint32_t raw, double value) {
    switch (row.Family) {
        case BINS_NOX_EOB:
        case BINS_NOX_TPB:
            InfInformation("ECU %X  INF $%02X  %s[bin%d] = %11.7f kg\n", ecuId, row.Inf, row.Label, k, value);
            break;
        case BINS_ENERGY:
            InfInformation("ECU %X  INF $%02X  %s[bin%d] = %10.6f MWh\n", ecuId, row.Inf, row.Label, k, value);
            break;
        case BINS_DISTANCE:
            InfInformation("ECU %X  INF $%02X  %s[bin%d] = %11.3f km\n", ecuId, row.Inf, row.Label, k, value);
            break;
        case BINS_RUN_TIME:
            InfInformation("ECU %X  INF $%02X  %s[bin%d] = %10llu sec\n", ecuId, row.Inf, row.Label, k,
                           static_cast<unsigned long long>(raw) * static_cast<unsigned>(row.Scale));
            break;
        case BINS_FUEL:
            InfInformation("ECU %X  INF $%02X  %s[bin%d] = %11.1f l\n", ecuId, row.Inf, row.Label, k, value);
            break;
        case BIN_FAMILIES: break;
    }
}

// A lifetime bin below the family's -A bin.
void LogBinBelowA(const BinInf &row, uint32_t ecuId, int k, double a) {
    switch (row.Family) {
        case BINS_NOX_EOB:
        case BINS_NOX_TPB:
            InfFailure("ECU %X  INF $%02X %s[bin%d] must be greater than %s[bin%d] (%.7f)\n", ecuId, row.Inf, row.Label,
                       k, ALabel(row.Family), k, a);
            break;
        case BINS_ENERGY:
            InfFailure("ECU %X  INF $%02X %s[bin%d] must be greater than EOEB-A[bin%d] (%.6f)\n", ecuId, row.Inf,
                       row.Label, k, k, a);
            break;
        case BINS_DISTANCE:
            InfFailure("ECU %X  INF $%02X %s[bin%d] must be greater than DTB-A[bin%d] (%.3f)\n", ecuId, row.Inf,
                       row.Label, k, k, a);
            break;
        case BINS_RUN_TIME:
            InfFailure("ECU %X  INF $F8%02X %s[bin%d] must be greater than ERTB-A[bin%d] (%.3f)\n", ecuId, row.Inf,
                       row.Label, k, k, a);
            break;
        case BINS_FUEL:
            InfFailure("ECU %X  INF $F8%02X %s[bin%d] must be greater than FCB-A[bin%d] (%.3f)\n", ecuId, row.Inf,
                       row.Label, k, k, a);
            break;
        case BIN_FAMILIES: break;
    }
}

// Bins 2 to 14 that do not add up to bin 1.
void LogShareMismatch(const BinInf &row, uint32_t ecuId, double sum, double total) {
    const char *l = row.Label;
    switch (row.Family) {
        case BINS_NOX_EOB:
        case BINS_NOX_TPB:
            InfFailure("ECU %X  INF $%02X the sum of %s[bin2] through %s[bin14] = %.7f (Must be equal to %s[bin1] "
                       "(%.7f +-1%%))\n",
                       ecuId, row.Inf, l, l, sum, l, total);
            break;
        case BINS_ENERGY:
        case BINS_DISTANCE:
            InfFailure("ECU %X  INF $%02X the sum of %s[bin2] through %s[bin14] = %.3f (Must be equal to %s[bin1] "
                       "(%.3f +-1%%))\n",
                       ecuId, row.Inf, l, l, sum, l, total);
            break;
        case BINS_RUN_TIME:
        case BINS_FUEL:
            InfFailure("ECU %X  INF $F8%02X the sum of %s[bin2] through %s[bin14] = %.3f (Must be equal to %s[bin1] "
                       "(%.3f +-1%%))\n",
                       ecuId, row.Inf, l, l, sum, l, total);
            break;
        case BIN_FAMILIES: break;
    }
}

}  // namespace

int CheckBins(int ecuIndex, uint8_t inf) {
    const BinInf *row = FindBinInf(inf);
    if (!row) return FAIL;
    const uint32_t ecuId = GetEcuId(ecuIndex);
    bool failed = false;
    const InfForm form = CheckInfForm(ecuIndex, inf, INF_BINS * row->Bytes, &failed);
    if (form != INF_FORM_READ) return form == INF_FORM_NOT_CAN ? PASS : FAIL;

    InfSavedValues *record = InfSavedRecord(ecuIndex);
    double value[INF_BINS + 1] = {};  // bin k is value[k]
    for (int k = 1; k <= INF_BINS; k++) {
        const uint32_t raw = InfValue(InfDataBytes(ecuIndex) + (k - 1) * row->Bytes, row->Bytes);
        value[k] = raw * row->Scale;
        LogBin(*row, ecuId, k, raw, value[k]);
        if (!record) continue;
        double &a = record->BinsA[row->Family][k - 1];
        if (row->Role == ROLE_A) a = value[k];
        if (row->Role == ROLE_L && value[k] != 0 && value[k] < a) {
            LogBinBelowA(*row, ecuId, k, a);
            failed = true;
        }
    }
    double sum = 0;
    for (int k = SHARE_FIRST; k <= SHARE_LAST; k++) sum += value[k];
    const double total = value[1];
    if (sum < total - total * SHARE_TOLERANCE || sum > total + total * SHARE_TOLERANCE) {
        LogShareMismatch(*row, ecuId, sum, total);
        failed = true;
    }
    return failed ? FAIL : PASS;
}

int VerifyInfNoxBins(int ecuIndex) {
    uint8_t inf;
    return StoredInfOneOf(ecuIndex, {0x61, 0x62, 0x67, 0x68, 0x6D, 0x6E}, &inf) ? CheckBins(ecuIndex, inf) : FAIL;
}
int VerifyInfEnergyBins(int ecuIndex) {
    uint8_t inf;
    return StoredInfOneOf(ecuIndex, {0x63, 0x69, 0x6F, 0x73}, &inf) ? CheckBins(ecuIndex, inf) : FAIL;
}
int VerifyInfDistanceBins(int ecuIndex) {
    uint8_t inf;
    return StoredInfOneOf(ecuIndex, {0x64, 0x6A, 0x70, 0x74}, &inf) ? CheckBins(ecuIndex, inf) : FAIL;
}
int VerifyInfRunTimeBins(int ecuIndex) {
    uint8_t inf;
    return StoredInfOneOf(ecuIndex, {0x65, 0x6B, 0x71, 0x75}, &inf) ? CheckBins(ecuIndex, inf) : FAIL;
}
int VerifyInfFuelBins(int ecuIndex) {
    uint8_t inf;
    return StoredInfOneOf(ecuIndex, {0x66, 0x6C, 0x72, 0x76}, &inf) ? CheckBins(ecuIndex, inf) : FAIL;
}
