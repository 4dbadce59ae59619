// report.cc - the vehicle report: identification, trouble codes and OBD type into "Vehicle Report.log"
//
// Menu choice 3. With the ignition on and the engine off kavel finds the
// protocol and the ECUs, reads the VIN, the CALIDs and CVNs, the pending,
// stored and permanent DTCs and the OBD type, and goes back to the menu. The
// report has no verdict: the verifiers' lines are the findings.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "log/user_input.h"
#include "log/log.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "passthru/channel.h"
#include "platform/files.h"
#include "platform/process.h"
#include "results/beside.h"
#include "sequences/sections.h"
#include "session/ending.h"
#include "verify/dtc/dtc.h"
#include "verify/sid01/obd_sup.h"
#include "verify/sid09/vin_calid_cvn.h"

namespace {

constexpr const char *REPORT_FILE_NAME = "Vehicle Report.log";
constexpr const char *REPORT_END_LINE = "**** END OF VECHICLE REPORT ****";
constexpr int KEPT_NAME_TRIES = 99;  // names an earlier report may be kept under

// The header's date ("Sat Dec 19 04:37:39 2026", after the category word) as
// "2026-12-19 04-37-39"; false when `line` holds none.
bool HeaderDate(const char *line, char *out, size_t size) {
    static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char *date = strstr(line, "INFORMATION: ");
    char month[4] = "";
    int day, hour, minute, second, year;
    if (!date || sscanf(date, "INFORMATION: %*3s %3s %d %d:%d:%d %d", month, &day, &hour, &minute, &second,
                        &year) != 6)
        return false;
    const char *m = strlen(month) == 3 ? strstr(kMonths, month) : nullptr;
    if (!m || (m - kMonths) % 3 != 0) return false;
    snprintf(out, size, "%04d-%02d-%02d %02d-%02d-%02d", year, static_cast<int>((m - kMonths) / 3 + 1), day, hour,
             minute, second);
    return true;
}

// Whether the file under the report's name is a completed report (its end
// line is there); `date` gets its header's date, "" when it has none.
bool IsCompletedReport(char *date, size_t size) {
    date[0] = '\0';
    bool notRegular = false;
    FILE *f = OpenRegularFileForReading(REPORT_FILE_NAME, &notRegular);
    if (!f) return false;
    char line[1024];
    bool completed = false, first = true, lineStart = true;
    while (fgets(line, sizeof line, f)) {
        if (first && !HeaderDate(line, date, size)) date[0] = '\0';
        first = false;
        const size_t length = strcspn(line, "\r\n");
        const bool whole = line[length] != '\0';  // the rest of a longer line comes next
        if (lineStart && whole && length == strlen(REPORT_END_LINE) && strncmp(line, REPORT_END_LINE, length) == 0)
            completed = true;
        lineStart = whole;
    }
    fclose(f);
    return completed;
}

// A completed earlier report is kept under a name of its own, with its date
// ("Vehicle Report 2026-12-19 04-37-39.log", " (2)" and on when that or its
// results file's name is taken), never over another file, so that the new
// report does not empty it; its results file goes with it. One that did not
// reach its end is replaced. PASS, or FAIL (logged) when it cannot be kept.
int KeepEarlierReport() {
    char date[32];
    if (!IsCompletedReport(date, sizeof date)) return PASS;
    char base[64];
    snprintf(base, sizeof base, "Vehicle Report %s", date[0] ? date : "earlier");
    const std::string results = ResultsPathFor(REPORT_FILE_NAME, ".json");
    char name[96];
    for (int n = 1; n <= KEPT_NAME_TRIES; n++) {
        if (n == 1)
            snprintf(name, sizeof name, "%s.log", base);
        else
            snprintf(name, sizeof name, "%s (%d).log", base, n);
        const std::string keptResults = ResultsPathFor(name, ".json");
        bool existed = FileExists(keptResults.c_str());
        if (!existed && FileRenameNew(REPORT_FILE_NAME, name, &existed)) {
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Earlier vehicle report kept as %s\n", name);
            bool taken = false;
            if (FileExists(results.c_str()) && !FileRenameNew(results.c_str(), keptResults.c_str(), &taken))
                Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Cannot keep its results file %s as %s\n",
                    results.c_str(), keptResults.c_str());
            return PASS;
        }
        if (!existed) break;
    }
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Cannot keep the earlier vehicle report %s as %s\n",
        REPORT_FILE_NAME, name);
    return FAIL;
}

// The report file, created or emptied, as the log file; null when it cannot be opened.
FILE *OpenReport() {
    FILE *file = fopen(REPORT_FILE_NAME, "w+");
    if (!file) return nullptr;
    gLogFile = file;
    snprintf(gLogFileName, sizeof gLogFileName, "%s", REPORT_FILE_NAME);
    return file;
}

// However the report ends (but for an ending of the program, which closes
// it in EndRun), the temporary log, started over empty, is the log file
// again, so that the next run from the menu logs where it should; the
// report's failures and totals stay in the report (LogStartOver). Then the
// report file is closed. A file that cannot be closed or started over is a
// log file that cannot be written.
void CloseReport(FILE *report) {
    gLogFile = nullptr;
    LogStartOver();
    char why[128] = "";
    if (gTempLogFile && !(gTempLogFile = freopen(gTempLogFileName, "w+", gTempLogFile)))
        snprintf(why, sizeof why, "%s", strerror(errno));
    UseTempLog();
    LogCloseFile(report, REPORT_FILE_NAME);
    WriteResultsBeside(REPORT_FILE_NAME, -1);  // the menu comes back: no exit code
    if (why[0]) LogWriteFailed(gTempLogFileName, why);
}

// The report cannot start (its file cannot be had): the program ends.
[[noreturn]] void ReportCannotStart() {
    EndRun(FAIL, gTestSection);
    PlatformExit(FAIL);
}

int DetermineProtocolStep() {
    if (DetermineProtocol() == PASS) return PASS;
    LogProtocolDeterminationFailure();
    return FAIL;
}

// The OBD type (PID $1C): the first ECU that gives it as the report's value,
// then every ECU's named and checked.
int ReadObdType() {
    SidRequest request = {};
    request.Sid = 0x01;
    request.NumIds = 1;
    request.Ids[0] = 0x1C;
    if (RequestSid(request, REQ_RESPONSE_NOT_EXPECTED | REQ_KEEP_PERIODIC) != PASS) return FAIL;
    bool answered = false;
    int result = PASS;
    for (int i = 0; i < gEcuCount; i++) {
        const EcuResponse &r = gstResponse[i];
        if (r.Sid01Size < 2 || r.Sid01Data[0] != 0x1C) continue;
        if (!answered)
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "SID $01 PID $1C = %d\n", r.Sid01Data[1]);
        answered = true;
        if (VerifyObdSup(r.Sid01Data.data(), i) != PASS) result = FAIL;
    }
    return answered ? result : FAIL;
}

// The report names every code it finds: the checks, with no code expected,
// report a stored or permanent code without naming it.
void NameCodes(uint8_t service, const char *kind) {
    for (int i = 0; i < gEcuCount; i++)
        if (StoredDtcs(i, service).Answered) LogEachCode(i, service, kind);
}

int ReadStoredDtcs() {
    const int result = VerifyStoredDTCs();
    if (!gConfirmedDTCExpected && !gFaultRepairedCycles) NameCodes(0x03, "Stored");
    return result;
}

int ReadPermanentDtcs() {
    const int result = VerifyPermanentDTCs();
    if (!gPermanentDTCExpected && IsIso15765()) NameCodes(0x0A, "Permanent");  // only ISO 15765 has them
    return result;
}

// The report's steps, in order. Columns: title (the header shows it as Test
// 0.<step number>); what the step does; whether a failure ends the report.
struct ReportStep {
    const char *Title;
    int (*Run)();
    bool EndsReport;
};
const ReportStep kReportSteps[] = {
    {"Vehicle Report: Determine Protocol", DetermineProtocolStep, true},
    {"Vehicle Report: Read VIN", ReadVin, false},
    {"Vehicle Report: Read CALIDs", ReadCalids, false},
    {"Vehicle Report: Read CVNs ", ReadCvns, false},
    {"Vehicle Report: Read Pending DTCs", VerifyPendingDTCs, false},
    {"Vehicle Report: Read Stored DTCs", ReadStoredDtcs, false},
    {"Vehicle Report: Read Permanent DTCs", ReadPermanentDtcs, false},
    {"Vehicle Report: Read SID $01  PID $1C", ReadObdType, false},
};

void LogAnswers() {
    const UserInput &u = gUserInput;
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s%d\n", QUESTION_MODEL_YEAR, u.ModelYear);
    LogEcuAndVehicleAnswers();
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s%s\n\n", QUESTION_COMPLIANCE,
        ComplianceName(u.ComplianceType));
}

}  // namespace

int VehicleReport() {
    // The reasons go into the temporary log as well: the closing line names it.
    if (KeepEarlierReport() != PASS) ReportCannotStart();
    FILE *report = OpenReport();
    if (!report) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Cannot open log file %s\n", REPORT_FILE_NAME);
        ReportCannotStart();
    }
    LogHeader(SCREEN_ON, LOGFILE_ON);
    CopyTempLog();
    LogAnswers();
    Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER, "Turn key ON with engine OFF. Do not crank engine.\n");

    int step = 1;
    for (const ReportStep &s : kReportSteps) {
        gTestSubsection = step++;
        if (gTestSubsection > 1) Log(LOG_PLAIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "\n\n");
        Log(LOG_TEST_BEGIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", s.Title);
        if (s.Run() != PASS && s.EndsReport) {
            CloseReport(report);
            return FAIL;
        }
    }

    Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER, "Turn key OFF.\n");
    Log(LOG_PLAIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "\n\n%s\n", REPORT_END_LINE);
    DisconnectProtocol();
    gLinkEstablished = 0;  // the next determination starts from the device without a channel
    CloseReport(report);
    return PASS;
}
