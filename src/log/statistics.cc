// statistics.cc - the statistics block: per ECU response times, VIN, CVNs and CALIDs, then the run's totals
#include "log/statistics.h"

#include <cstdint>

#include "log/user_input.h"
#include "log/log.h"
#include "log/printable.h"
#include "obd/store.h"

namespace {

// The totals, in the order they are written. Columns: the text before the
// number (a later run finds each total by it); the counter.
struct TotalLine {
    const char *Label;
    const uint32_t *Counter;
};
const TotalLine kTotals[] = {
    {"Total number of USER WARNINGS = ", &gUserWarningCount},
    {"Total number of J2534 FAILURES = ", &gJ2534FailureCount},
    {"Total number of WARNINGS = ", &gWarningCount},
    {"Total number of FAILURES = ", &gFailureCount},
    {"Total number of COMMENTS = ", &gCommentCount},
};

// A saved list of texts: one entry with the format `single`, more each with
// `numbered` and its number from 01. The list is released and marked empty.
template <size_t N>
void LogAndReleaseList(char (*&list)[N], uint32_t &count, const char *single, const char *numbered)
    __attribute__((format(printf, 3, 0))) __attribute__((format(printf, 4, 0)));
template <size_t N>
void LogAndReleaseList(char (*&list)[N], uint32_t &count, const char *single, const char *numbered) {
    for (uint32_t k = 0; list && k < count; k++) {
        char shown[PrintableSize(N)];
        PrintableString(list[k], N - 1, shown, sizeof shown);
        if (count == 1)
            Log(LOG_RESULTS, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, single, shown);
        else
            Log(LOG_RESULTS, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, numbered, static_cast<int>(k + 1), shown);
    }
    delete[] list;
    list = nullptr;
    count = 0;
}

void LogEcu(EcuTiming &t, EcuSidData *saved) {
    Log(LOG_PLAIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "\n\n");
    Log(LOG_RESULTS, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU %X:\n", t.EcuId);
    // An ECU without a timed answer has an average of 0.
    const long average = t.Requests ? static_cast<long>(t.TotalTime / t.Requests) : 0;
    Log(LOG_RESULTS, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Average Initial Response Time = %ldmsec (%ld requests)\n",
        average, static_cast<long>(t.Requests));
    Log(LOG_RESULTS, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Longest Initial Response Time = %ldmsec\n",
        static_cast<long>(t.LongestTime));
    Log(LOG_RESULTS, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Responses Out Of Range        = %d\n",
        static_cast<int>(t.OutOfRange));
    Log(LOG_RESULTS, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Responses Sooner Than Allowed = %d\n",
        static_cast<int>(t.Early));
    Log(LOG_RESULTS, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Responses Later  Than Allowed = %d\n",
        static_cast<int>(t.Late));
    if (saved) {
        if (saved->VinSaved) {
            char vin[PrintableSize(sizeof saved->Vin)];
            PrintableString(saved->Vin, sizeof saved->Vin - 1, vin, sizeof vin);
            Log(LOG_RESULTS, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "VIN     = %s\n", vin);
        }
        LogAndReleaseList(saved->pCvn, saved->CvnCount, "CVN     = %s\n", "CVN%02d   = %s\n");
        LogAndReleaseList(saved->pCalid, saved->CalidCount, "CALID   = %s\n", "CALID%02d = %s\n");
    }
    // The identifier stays: the ECU keeps its record for the rest of the run.
    t.TotalTime = t.Requests = t.LongestTime = t.OutOfRange = t.Early = t.Late = 0;
}

}  // namespace

void LogRunStatistics() {
    Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_COMMENT,
        "The statistics for the test so far are about to be written\nto the log file.\n");
    // The records end at the first free one; the stores may not exist yet (a
    // run cut short before its questions were answered) and hold gEcuSlots
    // records at most.
    const int slots = gEcuSlots < MAX_ECU_SLOTS ? gEcuSlots : MAX_ECU_SLOTS;
    for (int i = 0; gstEcuTimingData && i < slots && gstEcuTimingData[i].EcuId != 0; i++)
        LogEcu(gstEcuTimingData[i], gstEcuSIDData ? &gstEcuSIDData[i] : nullptr);

    Log(LOG_PLAIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "\n\n");
    for (const TotalLine &total : kTotals)
        Log(LOG_RESULTS, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s%d.\n", total.Label, static_cast<int>(*total.Counter));
    Log(LOG_PLAIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "\n\n");
    Log(LOG_RESULTS, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s%s\n", QUESTION_COMPLIANCE,
        ComplianceName(gUserInput.ComplianceType));
    ResetMessageCounters();
}
