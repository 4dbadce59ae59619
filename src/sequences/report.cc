// report.cc - the vehicle report: identification, trouble codes and OBD type into "Vehicle Report.log"
//
// Menu choice 3. With the ignition on and the engine off kavel finds the
// protocol and the ECUs, reads the VIN, the CALIDs and CVNs, the pending,
// stored and permanent DTCs and the OBD type, and goes back to the menu. The
// report has no verdict: the verifiers' lines are the findings.
#include <cstdio>

#include "app/run.h"
#include "app/user_input.h"
#include "log/log.h"
#include "obd/protocol.h"
#include "obd/request.h"
#include "obd/store.h"
#include "passthru/channel.h"
#include "platform/process.h"
#include "results/beside.h"
#include "sequences/sections.h"
#include "verify/dtc/dtc.h"
#include "verify/sid01/obd_sup.h"
#include "verify/sid09/vin_calid_cvn.h"

namespace {

constexpr const char *REPORT_FILE_NAME = "Vehicle Report.log";

// The report file is the log file while the report runs. However the report
// ends, the file is closed and the temporary log, started over empty, is the
// log file again, so that the next run from the menu logs where it should;
// the report's failures and totals stay in the report (LogStartOver). When
// the run flow has already closed both (an operator abort ends the program
// through EndRun), there is nothing left to do.
class ReportLogFile {
  public:
    ReportLogFile() : file_(fopen(REPORT_FILE_NAME, "w+")) {
        if (!file_) return;
        gLogFile = file_;
        snprintf(gLogFileName, sizeof gLogFileName, "%s", REPORT_FILE_NAME);
    }
    ~ReportLogFile() {
        if (!file_ || gLogFile != file_) return;
        fclose(file_);
        WriteResultsBeside(REPORT_FILE_NAME, -1);  // the menu comes back: no exit code
        if (gTempLogFile) gTempLogFile = freopen(gTempLogFileName, "w+", gTempLogFile);
        UseTempLog();
        LogStartOver();
    }
    ReportLogFile(const ReportLogFile &) = delete;
    ReportLogFile &operator=(const ReportLogFile &) = delete;

    bool IsOpen() const { return file_ != nullptr; }

  private:
    FILE *file_;
};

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
    ReportLogFile report;
    if (!report.IsOpen()) {
        // Into the temporary log as well: the closing line names it.
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Cannot open log file %s\n", REPORT_FILE_NAME);
        EndRun(FAIL, gTestSection);
        PlatformExit(FAIL);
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
        if (s.Run() != PASS && s.EndsReport) return FAIL;
    }

    Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER, "Turn key OFF.\n");
    Log(LOG_PLAIN, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "\n\n**** END OF VECHICLE REPORT ****\n");
    DisconnectProtocol();
    gLinkEstablished = 0;  // the next determination starts from the device without a channel
    return PASS;
}
