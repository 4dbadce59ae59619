// protocol.cc - find the vehicle's OBD protocol and its ECUs, and check them against the first determination
//
// Every candidate protocol is tried, even after one has answered, so that a
// vehicle on which a second protocol family answers OBD is caught.
#include "obd/protocol.h"

#include <cstring>

#include "log/user_input.h"
#include "log/countdown.h"
#include "log/log.h"
#include "obd/request.h"
#include "obd/store.h"
#include "passthru/passthru_api.h"
#include "platform/clock.h"

std::array<ProtocolEntry, MAX_PROTOCOLS> gProtocolList = {};
int gProtocolCount = 0;
int gProtocolIndex = 0;
int gProtocolFound = 0;
int gProtocolRotation = 0;
int gLinkEstablished = 0;
int gDetermining = 0;
int gFirstConnect = 1;
std::array<uint8_t, MAX_29BIT_ADDRESSES> gIso15765_29BitAddresses = {};
int gIso15765_29BitAddressCount = 0;
std::array<ProtocolAttempt, MAX_PROTOCOLS> gProtocolAttempts = {};
int gProtocolAttemptCount = 0;

namespace {

constexpr uint32_t K_LINE_REST_MS = 5000;    // a K-line bus needs this long before the next initialisation
constexpr uint32_t BUSY_RETRY_DELAY_MS = 200;
constexpr uint32_t SCAN_READ_TIMEOUT_MS = 500;
constexpr int SCAN_ATTEMPTS = 6;

// The OBD protocols a vehicle may use; the row number is the entry's class.
// Columns: name; protocol id; options (as in ProtocolEntry); header bytes; baud rate.
struct MasterRow {
    const char *Name;
    uint32_t ProtocolID;
    uint32_t Options;
    uint8_t HeaderSize;
    uint32_t BaudRate;
};
constexpr MasterRow kMasterProtocols[MAX_PROTOCOLS] = {
    {"J1850PWM", J1850PWM, 0, 3, 41600},
    {"J1850VPW", J1850VPW, 0, 3, 10400},
    {"ISO9141", ISO9141, ISO9141_K_LINE_ONLY, 3, 10400},
    {"ISO14230 Fast Init", ISO14230, FAST_INIT, 3, 10400},
    {"ISO14230", ISO14230, 0, 3, 10400},
    {"500K ISO15765 11 Bit", ISO15765, 0, 4, 500000},
    {"500K ISO15765 29 Bit", ISO15765, CAN_29BIT_ID, 4, 500000},
    {"250K ISO15765 11 Bit", ISO15765, 0, 4, 250000},
    {"250K ISO15765 29 Bit", ISO15765, CAN_29BIT_ID, 4, 250000},
};

// The orders in which the protocols are tried, so that consecutive sections
// try them differently. Per ISO 15765 type (500k only, 500k and 250k, 250k
// only): ten rows of master-table classes in the order tried, and the number
// of entries a row holds.
constexpr int kRotationLength[3] = {7, 9, 7};
constexpr uint8_t kRotations[3][PROTOCOL_ROTATIONS][MAX_PROTOCOLS] = {
    {
        {0, 1, 2, 3, 4, 5, 6}, {0, 1, 3, 2, 4, 6, 5}, {0, 1, 3, 4, 2, 5, 6}, {0, 1, 2, 4, 3, 6, 5},
        {1, 0, 2, 4, 3, 6, 5}, {5, 6, 0, 1, 2, 3, 4}, {6, 5, 0, 1, 2, 4, 3}, {0, 1, 2, 4, 3, 6, 5},
        {6, 5, 1, 0, 2, 4, 3}, {5, 6, 0, 1, 2, 3, 4},
    },
    {
        {0, 1, 2, 3, 4, 5, 7, 6, 8}, {0, 1, 3, 2, 4, 6, 8, 5, 7}, {0, 1, 3, 4, 2, 5, 7, 6, 8},
        {0, 1, 2, 4, 3, 6, 8, 5, 7}, {1, 0, 2, 4, 3, 6, 8, 5, 7}, {5, 7, 6, 8, 0, 1, 2, 3, 4},
        {6, 8, 5, 7, 0, 1, 2, 4, 3}, {0, 1, 2, 4, 3, 6, 8, 5, 7}, {6, 8, 5, 7, 1, 0, 2, 4, 3},
        {5, 7, 6, 8, 0, 1, 2, 3, 4},
    },
    {
        {0, 1, 2, 3, 4, 7, 8}, {0, 1, 3, 2, 4, 8, 7}, {0, 1, 3, 4, 2, 7, 8}, {0, 1, 2, 4, 3, 8, 7},
        {1, 0, 2, 4, 3, 8, 7}, {7, 8, 0, 1, 2, 3, 4}, {8, 7, 0, 1, 2, 4, 3}, {0, 1, 2, 4, 3, 8, 7},
        {8, 7, 1, 0, 2, 4, 3}, {7, 8, 0, 1, 2, 3, 4},
    },
};

// Which protocol classes each compliance type allows, from which model year.
// Columns: compliance type; first model year the rule applies; lowest and
// highest allowed class; the FAILURE text otherwise.
struct ProtocolRuleRow {
    int ComplianceType;
    int FromYear;
    uint32_t LowestClass, HighestClass;
    const char *Failure;
};
constexpr ProtocolRuleRow kProtocolRules[] = {
    {US_OBDII, 2008, 5, 6, "Current protocol is not allowed for OBD\n"},
    {HD_OBD, 2008, 5, 6, "Current protocol is not allowed for OBD\n"},
    {EOBD_WITH_IUMPR, 2014, 5, 8, "Current protocol is not allowed for EOBD\n"},
    {EOBD_NO_IUMPR, 2014, 5, 8, "Current protocol is not allowed for EOBD\n"},
    {HD_EOBD, 2014, 5, 8, "Current protocol is not allowed for EOBD\n"},
    {HD_IOBD_NO_IUMPR, 0, 5, 8, "Current protocol is not allowed for HD_IOBD\n"},
    {CNOBD, 0, 5, 6, "Current protocol is not allowed for China OBD\n"},
};

bool IsKLine(const ProtocolEntry &entry) { return entry.ProtocolID == ISO9141 || entry.ProtocolID == ISO14230; }
bool Is29Bit(const ProtocolEntry &entry) {
    return entry.ProtocolID == ISO15765 && (entry.Options & CAN_29BIT_ID);
}

void Failure(const char *text) { Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s", text); }

bool Failed(int32_t status, const char *call) {
    if (status == STATUS_NOERROR) return false;
    LogJ2534Error(call, status);
    return true;
}

// During a determination a silent bus is no error (ERR_TIMEOUT included:
// many devices answer an empty timed read so).
bool QuietReadError(int32_t status) { return gDetermining && (status == ERR_TIMEOUT || status == ERR_BUFFER_EMPTY); }

int CheckProtocolAllowed(const ProtocolEntry &entry) {
    for (const ProtocolRuleRow &rule : kProtocolRules) {
        if (rule.ComplianceType != gUserInput.ComplianceType || gUserInput.ModelYear < rule.FromYear) continue;
        if (entry.ProtocolClass < rule.LowestClass || entry.ProtocolClass > rule.HighestClass) {
            Failure(rule.Failure);
            return FAIL;
        }
    }
    return PASS;
}

// Remembers the protocol and the ECUs of the first determination.
void SaveInitialEcuList(const ProtocolEntry &entry, int answers) {
    gInitialEcuList.ProtocolID = entry.ProtocolID;
    gInitialEcuList.HeaderSize = entry.HeaderSize;
    gInitialEcuList.EcuCount = answers < MAX_ECU_SLOTS ? answers : MAX_ECU_SLOTS;
    if (gInitialEcuList.EcuCount > gEcuSlots) gInitialEcuList.EcuCount = gEcuSlots;
    for (int i = 0; i < gInitialEcuList.EcuCount; i++) memcpy(gInitialEcuList.Header[i], gstResponse[i].Header, 4);
    gFirstConnect = 0;
}

// A later determination must find what the first one found.
int CompareInitialEcuList(const ProtocolEntry &entry, int answers) {
    if (entry.ProtocolID != gInitialEcuList.ProtocolID) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Different protocol (%s) than initial connect.\n",
            entry.Name);
        return FAIL;
    }
    if (answers != gInitialEcuList.EcuCount) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
            "Number of ECUs responding (%d) different than number of ECUs from initial connect (%d)\n", answers,
            gInitialEcuList.EcuCount);
        return FAIL;
    }
    for (int i = 0; i < gEcuCount && i < gEcuSlots; i++) {
        if (!gstResponse[i].Answered || IsInInitialEcuList(gstResponse[i].Header) == PASS) continue;
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU ID %02X doesn't match IDs from initial connect\n",
            GetEcuId(i));
        return FAIL;
    }
    return PASS;
}

// Asks service $01 PID $00, again while ECUs answer busy (up to the limit
// counted over the whole determination).
int AskPid00(int *busyCount) {
    const SidRequest request = {0x01, 1, {0x00}};
    for (;;) {
        int result = RequestSid(request, 0);
        if (result != REPEAT_REQUEST) return result;
        if (++*busyCount >= MAX_REQUEST_RETRIES) {
            Failure("Maximum number of Request retries\n");
            return REPEAT_REQUEST;
        }
        PlatformSleepMs(BUSY_RETRY_DELAY_MS);
    }
}

// A K-line bus must rest before the next initialisation.
void KLineRest(const ProtocolEntry &entry) {
    if (IsKLine(entry)) SleepWithCountdown(K_LINE_REST_MS, "%s K-line rest", entry.Name);
}

void FinishEntry(const ProtocolEntry &entry, bool disconnect) {
    if (disconnect) DisconnectProtocol();
    KLineRest(entry);
}

// What each outcome is called in the account of a failed determination.
// Columns: outcome; its text (the details follow it).
struct OutcomeRow {
    ProtocolOutcome Outcome;
    const char *Text;
};
constexpr OutcomeRow kOutcomeTexts[] = {
    {OUTCOME_NO_ANSWER, "no answer"},
    {OUTCOME_CONNECT_FAILED, "the interface would not connect"},
    {OUTCOME_SETUP_FAILED, "the channel could not be set up"},
    {OUTCOME_INIT_FAILED, "initialisation failed"},
    {OUTCOME_NOT_OBD, "answered, but not OBD"},
    {OUTCOME_NOT_OBD_ANSWER, "answered, but not as OBD requires"},
    {OUTCOME_DEVICE_ERROR, "the interface reported an error"},
    {OUTCOME_BUSY, "ECUs answered busy until the retries ran out"},
    {OUTCOME_OBD, "OBD answered"},
};

const char *OutcomeText(ProtocolOutcome outcome) {
    for (const OutcomeRow &row : kOutcomeTexts)
        if (row.Outcome == outcome) return row.Text;
    return "";
}

// Starts the record of the current entry.
ProtocolAttempt *StartAttempt(const ProtocolEntry &entry) {
    if (gProtocolAttemptCount >= MAX_PROTOCOLS) return nullptr;
    ProtocolAttempt &a = gProtocolAttempts[static_cast<size_t>(gProtocolAttemptCount++)];
    a = ProtocolAttempt{};
    snprintf(a.Name, sizeof a.Name, "%s", entry.Name);
    a.Outcome = OUTCOME_NO_ANSWER;
    return &a;
}

void NoteFailedCall(ProtocolAttempt *a, ProtocolOutcome outcome, const char *call, int32_t status) {
    if (!a) return;
    a->Outcome = outcome;
    snprintf(a->Call, sizeof a->Call, "%s", call ? call : "");
    a->Status = status;
}

// A connect that did not end in PASS, from what ConnectProtocol says of it.
void NoteConnect(ProtocolAttempt *a) {
    if (!a) return;
    const ConnectOutcome &c = gConnectOutcome;
    switch (c.Stage) {
    case CONNECT_REFUSED: NoteFailedCall(a, OUTCOME_CONNECT_FAILED, c.Call, c.Status); break;
    case CONNECT_INIT_FAILED:
    case CONNECT_NOT_OBD:
        NoteFailedCall(a, c.Stage == CONNECT_INIT_FAILED ? OUTCOME_INIT_FAILED : OUTCOME_NOT_OBD, c.Call, c.Status);
        a->KeyBytes[0] = gKeyBytes[0];
        a->KeyBytes[1] = gKeyBytes[1];
        break;
    default: NoteFailedCall(a, OUTCOME_SETUP_FAILED, c.Call, c.Status); break;
    }
}

// A request (or the 29-bit scan) that found no OBD: silence, answers that
// failed a check (a FAILURE was logged), or a device error.
void NoteNoObd(ProtocolAttempt *a, uint32_t failuresBefore, uint32_t j2534Before, bool answered) {
    if (!a) return;
    if (answered || GetFailureCount() != failuresBefore)
        a->Outcome = OUTCOME_NOT_OBD_ANSWER;
    else if (gJ2534FailureCount != j2534Before)
        NoteFailedCall(a, OUTCOME_DEVICE_ERROR, gLastJ2534Failure.Call, gLastJ2534Failure.Status);
}

// One attempt of the 29-bit scan: PASS, REPEAT_REQUEST (an ECU was busy) or
// FAIL; the addresses found go into `found`.
int ScanAttempt(ProtocolEntry &entry, std::array<uint8_t, MAX_29BIT_ADDRESSES> &found, int &foundCount) {
    if (Failed(gPassThruApi.PassThruConnect(gDeviceID, CAN, CAN_29BIT_ID, entry.BaudRate, &entry.ChannelID),
               "PassThruConnect(29Bit)"))
        return FAIL;
    gChannelOpen = 1;
    if (Failed(gPassThruApi.PassThruIoctl(entry.ChannelID, CLEAR_MSG_FILTERS, nullptr, nullptr),
               "PassThruIoctl(CLEAR_MSG_FILTERS)"))
        return FAIL;
    // Every frame sent to the tester, from any ECU address.
    const uint8_t mask[] = {0xFF, 0xFF, 0xFF, 0x00};
    const uint8_t pattern[] = {0x18, 0xDA, 0xF1, 0x00};
    PASSTHRU_MSG maskMsg = MakePassThruMsg(CAN, CAN_29BIT_ID, mask, sizeof mask);
    PASSTHRU_MSG patternMsg = MakePassThruMsg(CAN, CAN_29BIT_ID, pattern, sizeof pattern);
    uint32_t filterID = 0;
    if (Failed(gPassThruApi.PassThruStartMsgFilter(entry.ChannelID, PASS_FILTER, &maskMsg, &patternMsg, nullptr,
                                                   &filterID),
               "PassThruStartMsgFilter"))
        return FAIL;
    if (Failed(gPassThruApi.PassThruIoctl(entry.ChannelID, CLEAR_RX_BUFFER, nullptr, nullptr),
               "PassThruIoctl(CLEAR_RX_BUFFER)"))
        return FAIL;

    // A single-frame service $01 PID $00 request to the functional address, padded.
    const uint8_t frame[] = {0x18, 0xDB, 0x33, 0xF1, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    PASSTHRU_MSG msg = MakePassThruMsg(CAN, CAN_29BIT_ID, frame, sizeof frame);
    uint32_t count = 1;
    int32_t status = gPassThruApi.PassThruWriteMsgs(entry.ChannelID, &msg, &count, WRITE_TIMEOUT_MS);
    if (status != STATUS_NOERROR) {
        if (!(status == ERR_TIMEOUT && gDetermining)) LogJ2534Error("PassThruWriteMsgs", status);
        return FAIL;
    }
    LogPassThruMsg(msg, true);

    int result = FAIL;
    bool busySeen = false;
    for (bool first = true;; first = false) {
        count = 1;
        status = gPassThruApi.PassThruReadMsgs(entry.ChannelID, &msg, &count, SCAN_READ_TIMEOUT_MS);
        if (status != STATUS_NOERROR || count == 0) {
            if (status != STATUS_NOERROR && !QuietReadError(status)) LogJ2534Error("PassThruReadMsgs", status);
            if (first) return FAIL;
            break;
        }
        LogPassThruMsg(msg, false);
        const bool positive = msg.DataSize >= 6 && msg.Data[5] == 0x41;
        const bool busy = msg.DataSize >= 8 && msg.Data[5] == 0x7F && msg.Data[7] == 0x21;
        if (!positive && !busy) continue;
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "ECU#%d: Target Address %02X(hex)%s\n", foundCount + 1,
            static_cast<unsigned>(msg.Data[3]), busy ? " BUSY REPEAT REQUEST" : "");
        if (foundCount >= MAX_29BIT_ADDRESSES) {
            Failure("Too many ISO 15765-4 (29 bit) OBD ECU responses\n");
            result = FAIL;
            continue;
        }
        found[static_cast<size_t>(foundCount++)] = msg.Data[3];
        if (busy) busySeen = true;
        result = busySeen ? REPEAT_REQUEST : PASS;
    }
    if (result == PASS || result == REPEAT_REQUEST) {
        status = gPassThruApi.PassThruDisconnect(entry.ChannelID);
        if (status != STATUS_NOERROR) LogJ2534Error("PassThruDisconnect", status);
        // Closed either way, as DisconnectProtocol does.
        entry.ChannelID = 0;
        gChannelOpen = 0;
    }
    return result;
}

}  // namespace

void ClearProtocolList() {
    gProtocolList = {};
    gProtocolCount = 0;
    gProtocolIndex = 0;
    gProtocolFound = 0;
}

void FillProtocolEntry(ProtocolEntry &entry, int protocolClass) {
    const MasterRow &m = kMasterProtocols[protocolClass >= 0 && protocolClass < MAX_PROTOCOLS ? protocolClass : 0];
    entry = ProtocolEntry{};
    entry.ProtocolID = m.ProtocolID;
    entry.Options = m.Options;
    entry.HeaderSize = m.HeaderSize;
    entry.BaudRate = m.BaudRate;
    entry.ProtocolClass = static_cast<uint32_t>(protocolClass);
    entry.PeriodicMsgID = NO_PERIODIC_MSG;
    snprintf(entry.Name, sizeof entry.Name, "%s", m.Name);
}

void BuildProtocolList() {
    int type = gUserInput.Iso15765Type;
    if (type < 1 || type > 3) type = 2;  // unknown: try every protocol
    const int table = type - 1;
    const int row = gProtocolRotation >= 0 && gProtocolRotation < PROTOCOL_ROTATIONS ? gProtocolRotation : 0;
    gProtocolList = {};
    gProtocolCount = kRotationLength[table];
    for (int i = 0; i < gProtocolCount; i++)
        FillProtocolEntry(gProtocolList[static_cast<size_t>(i)], kRotations[table][row][i]);
    gProtocolRotation = (row + 1) % PROTOCOL_ROTATIONS;
}

int ScanIso15765_29BitAddresses() {
    ProtocolEntry &entry = CurrentProtocol();
    // Each attempt collects afresh; the list kept for the flow-control filters
    // is only replaced by a scan that found ECUs.
    std::array<uint8_t, MAX_29BIT_ADDRESSES> found;
    for (int attempt = 1; attempt <= SCAN_ATTEMPTS; attempt++) {
        if (attempt > 1) PlatformSleepMs(BUSY_RETRY_DELAY_MS);
        int foundCount = 0;
        int result = ScanAttempt(entry, found, foundCount);
        if (result == REPEAT_REQUEST) continue;
        if (result == PASS) {
            gIso15765_29BitAddresses = found;
            gIso15765_29BitAddressCount = foundCount;
        }
        return result;
    }
    return FAIL;
}

int FindObdProtocol(int *found) {
    *found = 0;
    int busyCount = 0;
    int result = PASS;
    // Each entry's ECUs take the slots afresh, so that a second protocol
    // family is counted by its own answers (not taken for ECUs that have
    // already answered); the found entry's slots are put back at the end.
    // After the first determination the ECUs it found take back their own
    // slots (LookupEcuIndex), whatever order they answer in.
    static uint8_t foundHeaders[MAX_ECU_SLOTS][4];
    for (int i = 0; i < gProtocolCount && result == PASS; i++) {
        gProtocolIndex = i;
        ProtocolEntry &entry = CurrentProtocol();
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Checking for OBD on %s protocol\n", entry.Name);
        ProtocolAttempt *attempt = StartAttempt(entry);
        uint32_t failures = GetFailureCount(), j2534Failures = gJ2534FailureCount;
        if (Is29Bit(entry) && ScanIso15765_29BitAddresses() != PASS) {
            NoteNoObd(attempt, failures, j2534Failures, false);
            FinishEntry(entry, true);
            continue;
        }
        const int connect = ConnectProtocol();
        if (connect != PASS) {
            NoteConnect(attempt);
            FinishEntry(entry, connect == ERRORS);
            continue;
        }
        ClearEcuHeaders();
        failures = GetFailureCount();
        j2534Failures = gJ2534FailureCount;
        const int answer = AskPid00(&busyCount);
        if (answer == REPEAT_REQUEST) {
            if (attempt) attempt->Outcome = OUTCOME_BUSY;
            result = FAIL;  // too many busy answers
        } else if (answer == FAIL) {
            NoteNoObd(attempt, failures, j2534Failures, gResponseCount > 0);
        } else {
            Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "OBD on %s protocol detected\n", entry.Name);
            const int answers = gResponseCount;
            if (attempt) {
                attempt->Outcome = OUTCOME_OBD;
                attempt->Ecus = answers;
            }
            const int most = entry.ProtocolID == ISO15765 ? MAX_ECU_SLOTS : MAX_NON_CAN_ECUS;
            if (answers > most)
                Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
                    "%d ECUs responding to OBD detection.  %s only supports up to %d ECUs\n", answers, entry.Name, most);
            if (*found && gProtocolList[static_cast<size_t>(gProtocolFound)].ProtocolClass != entry.ProtocolClass) {
                Failure("Multiple protocols supporting OBD detected\n");
                result = FAIL;
            } else {
                if (gFirstConnect) {
                    SaveInitialEcuList(entry, answers);
                } else if (CompareInitialEcuList(entry, answers) != PASS) {
                    FinishEntry(entry, true);
                    return FAIL;
                }
                *found = 1;
                gProtocolFound = i;
                for (int slot = 0; slot < gEcuSlots && slot < MAX_ECU_SLOTS; slot++)
                    memcpy(foundHeaders[slot], gstResponse[slot].Header, 4);
            }
        }
        FinishEntry(entry, true);
    }
    if (*found)
        for (int slot = 0; slot < gEcuSlots && slot < MAX_ECU_SLOTS; slot++)
            memcpy(gstResponse[slot].Header, foundHeaders[slot], 4);
    return result;
}

void LogProtocolDeterminationFailure() {
    Failure("Protocol determination unsuccessful.\n");
    bool obd = false;
    for (int i = 0; i < gProtocolAttemptCount; i++) {
        const ProtocolAttempt &a = gProtocolAttempts[static_cast<size_t>(i)];
        char detail[128] = "";
        const char *name = J2534StatusName(a.Status);
        char status[48];
        if (name)
            snprintf(status, sizeof status, "%s", name);
        else
            snprintf(status, sizeof status, "%ld", static_cast<long>(a.Status));
        if (a.Outcome == OUTCOME_OBD) {
            obd = true;
            snprintf(detail, sizeof detail, " (%d ECU(s))", a.Ecus);
        } else if (a.Outcome == OUTCOME_INIT_FAILED && a.Call[0]) {
            snprintf(detail, sizeof detail, ": no key bytes (%s returned %s)", a.Call, status);
        } else if (a.Outcome == OUTCOME_INIT_FAILED || a.Outcome == OUTCOME_NOT_OBD) {
            snprintf(detail, sizeof detail, ": key bytes $%02X $%02X", a.KeyBytes[0], a.KeyBytes[1]);
        } else if (a.Call[0]) {
            snprintf(detail, sizeof detail, " (%s returned %s)", a.Call, status);
        }
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Tried %s: %s%s\n", a.Name, OutcomeText(a.Outcome),
            detail);
    }
    if (gProtocolAttemptCount == 0 || obd) return;
    char battery[32];
    if (gBatteryMillivolts >= 0)
        snprintf(battery, sizeof battery, "%ld.%03ldV", static_cast<long>(gBatteryMillivolts / 1000),
                 static_cast<long>(gBatteryMillivolts % 1000));
    else
        snprintf(battery, sizeof battery, "not read");
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE,
        "No ECU answered OBD on any protocol: check that the ignition is on, that the interface sits firmly in the "
        "vehicle's diagnostic connector, and the battery voltage read at the start (%s)\n",
        battery);
}

int DetermineProtocol() {
    gProtocolAttemptCount = 0;
    LogDeviceVersions();
    if (CheckBatteryVoltage() != PASS) return FAIL;

    if (gLinkEstablished) {
        DisconnectProtocol();
        gLinkEstablished = 0;
        gPassThruApi.PassThruClose(gDeviceID);
        KLineRest(CurrentProtocol());
        char mode2Name[] = "J2534-2:";
        int32_t status = gPassThruApi.PassThruOpen(gJ2534Mode2 ? mode2Name : nullptr, &gDeviceID);
        if (status != STATUS_NOERROR) {
            LogJ2534Error(gJ2534Mode2 ? "PassThruOpen (\"J2534-2:\", &gDeviceID)" : "PassThruOpen (NULL, &gDeviceID)",
                          status);
            EndTheRun(2);  // with its statistics and closing line
        }
    }

    gProtocolIndex = 0;
    BuildProtocolList();
    // The slots are taken again as the ECUs answer now, so that an ECU that
    // was not there before shows as one; the ECUs of the first determination
    // each take back their own slot.
    ClearEcuHeaders();
    gDetermining = 1;
    int found = 0;
    int result = FindObdProtocol(&found);
    if (result == PASS && found) {
        gProtocolIndex = gProtocolFound;
        gLinkEstablished = 1;
        if (ConnectProtocol() != PASS) {
            Failure("Connect to protocol failed\n");
            result = FAIL;
        } else if (CheckProtocolAllowed(CurrentProtocol()) != PASS || StartTesterPresent() != PASS) {
            result = FAIL;
        }
    } else {
        result = FAIL;
    }
    gDetermining = 0;
    return result;
}
