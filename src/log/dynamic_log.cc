// dynamic_log.cc - the dynamic tests' log: its name, the check of an existing log, continuing it
#include "log/dynamic_log.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "log/log.h"
#include "log/printable.h"
#include "log/statistics.h"
#include "log/user_input.h"
#include "log/version.h"
#include "platform/files.h"

const char *const DYNAMIC_LOG_NAME_ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890 -_.";

namespace {

const char LOG_SUFFIX[] = ".log";
constexpr int NAME_QUESTION_LIMIT = 80;  // the "(<%d characters)" of the name question

// Names Windows keeps for its devices, also with an extension ("nul.log"):
// a log of such a name would be the device, not a file.
const char *const kDeviceNames[] = {"CON", "PRN", "AUX", "NUL"};
const char *const kNumberedDeviceNames[] = {"COM", "LPT"};  // followed by one digit

bool SameLetters(const char *a, const char *b, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (toupper(static_cast<unsigned char>(a[i])) != toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool IsDeviceName(const char *name) {
    size_t stem = strcspn(name, ".");
    while (stem > 0 && name[stem - 1] == ' ') stem--;  // Windows ignores blanks before the extension
    for (const char *device : kDeviceNames)
        if (stem == strlen(device) && SameLetters(name, device, stem)) return true;
    for (const char *device : kNumberedDeviceNames)
        if (stem == strlen(device) + 1 && SameLetters(name, device, stem - 1) &&
            isdigit(static_cast<unsigned char>(name[stem - 1])))
            return true;
    return false;
}

// The operator's name for the log: the first word of the answer, asked
// again until it is allowed. False when operator input has ended.
bool AskLogName(char *name, size_t size) {
    for (;;) {
        Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_NO_WAIT,
            "Enter a valid filename (<%d characters) for the log file: ", NAME_QUESTION_LIMIT);
        char answer[ANSWER_LINE_MAX + 1];
        const int read = ReadOperatorLine(answer, sizeof answer);
        if (read < 0 || gInputClosed) return false;
        const char *word = answer + strspn(answer, " \t");
        const size_t length = strcspn(word, " \t");
        char candidate[ANSWER_LINE_MAX + 1];
        snprintf(candidate, sizeof candidate, "%.*s", static_cast<int>(length), word);
        if (DynamicLogNameAllowed(candidate)) {
            snprintf(name, size, "%s", candidate);
            return true;
        }
    }
}

// The answer lines of the first run that wrote the log (the question text,
// then the answer), compared with this run's answers. Columns: the
// question; whether the answer is a number (else a display name); this
// run's number or display name; the FAILURE of a mismatch (the log's
// answer, then this run's); whether the line ends the answers.
struct AnswerCheck {
    const char *const *Question;
    bool IsNumber;
    int (*Number)();
    const char *(*Name)();
    const char *Mismatch;
    bool EndsAnswers;
};
// clang-format off
const AnswerCheck kAnswerChecks[] = {
    {&QUESTION_MODEL_YEAR, true, [] { return static_cast<int>(gUserInput.VinModelYear); }, nullptr,
     "Model Year in log file (%d) does not match user input (%d)", false},
    {&QUESTION_ENGINE_YEAR, true, [] { return static_cast<int>(gUserInput.ModelYear); }, nullptr,
     "Engine Certification Model Year in log file (%d) does not match user input (%d)", false},
    {&QUESTION_OBD_ECUS, true, [] { return static_cast<int>(gUserInput.ObdEcuCount); }, nullptr,
     "Number of OBD-II ECUs in log file (%d) does not match user input (%d)", false},
    {&QUESTION_REPROG_ECUS, true, [] { return static_cast<int>(gUserInput.ReprogEcuCount); }, nullptr,
     "Number of reprogrammable OBD-II ECUs in log file (%d) does not match user input (%d)", false},
    {&QUESTION_ENGINE, false, nullptr, [] { return EngineName(gUserInput.EngineType); },
     "Engine type in log file (%s) does not match user input (%s)\n", false},
    {&QUESTION_POWERTRAIN, false, nullptr, [] { return PowertrainName(gUserInput.PowertrainType); },
     "Powertrain type in log file (%s) does not match user input (%s)\n", false},
    {&QUESTION_VEHICLE, false, nullptr, [] { return VehicleTypeName(gUserInput.VehicleType); },
     "Vehicle type in log file (%s) does not match user input (%s)\n", false},
    {&QUESTION_COMPLIANCE, false, nullptr, [] { return ComplianceName(gUserInput.ComplianceType); },
     "Compliance type in log file (%s) does not match user input (%s)\n", true},
};
// clang-format on

// The decimal number at the start of `text` (blanks before it skipped),
// bounded to 0 .. INT_MAX; 0 when there is none.
long LeadingNumber(const char *text) {
    char *end = nullptr;
    long value = strtol(text, &end, 10);
    if (end == text) return 0;
    return value < 0 ? 0 : value > INT_MAX ? INT_MAX : value;
}

// The answer after the question, without the blanks and line end after it.
void AnswerText(const char *text, char *out, size_t size) {
    size_t length = strlen(text);
    while (length > 0 && isspace(static_cast<unsigned char>(text[length - 1]))) length--;
    snprintf(out, size, "%.*s", static_cast<int>(length), text);
}

void NumberMismatch(const char *format, int logged, int answered) __attribute__((format(printf, 1, 0)));
void NumberMismatch(const char *format, int logged, int answered) {
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER, format, logged, answered);
}
void NameMismatch(const char *format, const char *logged, const char *answered) __attribute__((format(printf, 1, 0)));
void NameMismatch(const char *format, const char *logged, const char *answered) {
    Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER, format, logged, answered);
}

// Every answer the line holds, against this run's. FAIL when one does not
// match; *answersEnd is set by the compliance type's line.
int CheckAnswers(const char *line, bool *answersEnd) {
    int result = PASS;
    for (const AnswerCheck &check : kAnswerChecks) {
        const char *at = strstr(line, *check.Question);
        if (!at) continue;
        const char *value = at + strlen(*check.Question);
        if (check.IsNumber) {
            const int logged = static_cast<int>(LeadingNumber(value));
            if (logged != check.Number()) {
                NumberMismatch(check.Mismatch, logged, check.Number());
                result = FAIL;
            }
        } else {
            // The whole answer, so that a name inside another (HEV in PHEV)
            // is no match.
            char logged[LOG_LINE_READ_MAX + 1];
            AnswerText(value, logged, sizeof logged);
            if (strcmp(logged, check.Name()) != 0) {
                NameMismatch(check.Mismatch, Showable<LOG_LINE_READ_MAX>(logged).c_str(), check.Name());
                result = FAIL;
            }
        }
        if (check.EndsAnswers) *answersEnd = true;
    }
    return result;
}

// The totals the line holds; a later line overrides an earlier one. The
// failure total marks the totals as found.
void ReadTotals(const char *line, uint32_t (&totals)[STATISTICS_TOTALS], bool *found) {
    for (int t = 0; t < STATISTICS_TOTALS; t++) {
        const StatisticsTotal &total = kStatisticsTotals[t];
        const char *at = strstr(line, total.Label);
        if (!at) continue;
        totals[t] = static_cast<uint32_t>(LeadingNumber(at + strlen(total.Label)));
        if (total.Failures && totals[t] > 0) gRunFailureSeen = 1;
        if (total.Counter == &gFailureCount) *found = true;
    }
}

// Adds without wrapping: a count that wrapped would hide failures.
void AddTotal(uint32_t *counter, uint32_t total) {
    *counter = total > UINT32_MAX - *counter ? UINT32_MAX : *counter + total;
}

}  // namespace

bool DynamicLogNameAllowed(const char *name) {
    const size_t length = strlen(name);
    if (length == 0 || length + strlen(LOG_SUFFIX) > DYNAMIC_LOG_NAME_MAX) return false;
    if (strspn(name, DYNAMIC_LOG_NAME_ALPHABET) != length) return false;
    return !IsDeviceName(name);
}

bool ReadLogLine(FILE *file, char (&line)[LOG_LINE_READ_MAX + 1]) {
    size_t kept = 0;
    int c = EOF;
    bool any = false;
    while ((c = getc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (c != '\0' && kept < LOG_LINE_READ_MAX) line[kept++] = static_cast<char>(c);
    }
    if (kept > 0 && line[kept - 1] == '\r') kept--;
    line[kept] = '\0';
    return any;
}

int VerifyLogFileConsistency(FILE *file) {
    rewind(file);
    bool versionFound = false, answersEnd = false, totalsFound = false, section11Unfinished = false;
    uint32_t totals[STATISTICS_TOTALS] = {};
    int result = PASS;
    char line[LOG_LINE_READ_MAX + 1];
    while (ReadLogLine(file, line)) {
        if (!versionFound && strstr(line, "Revision ")) {
            versionFound = true;
            if (!strstr(line, KAVEL_VERSION))
                Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER,
                    "kavel-3 software version in log file (%s) does not match currently running version (%s)\n",
                    Showable<LOG_LINE_READ_MAX>(line).c_str(), KAVEL_VERSION);
        }
        if (strstr(line, "**** Test 11.2 INCOMPLETE") || strstr(line, "Test 11 aborted by user")) {
            section11Unfinished = true;
        } else if (strstr(line, "**** Test 11.11 (") && !section11Unfinished) {
            fseek(file, 0, SEEK_END);
            Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER, "Dynamic Tests have already been completed!\n");
            return ALREADY_COMPLETED;
        }
        if (!answersEnd && CheckAnswers(line, &answersEnd) != PASS) result = FAIL;
        ReadTotals(line, totals, &totalsFound);
    }

    if (!versionFound) {
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Software version for log file not found\n");
        if (result != FAIL) result = ERRORS;
    }
    if (!answersEnd) {
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "User Input could not be found in log file\n");
        if (result != FAIL) result = ERRORS;
    }
    if (!totalsFound) {
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Results Totals could not be found in log file\n");
        if (result != FAIL) result = ERRORS;
    } else if (result != FAIL) {
        for (int t = 0; t < STATISTICS_TOTALS; t++) AddTotal(kStatisticsTotals[t].Counter, totals[t]);
    }
    fseek(file, 0, SEEK_END);
    return result;
}

int OpenDynamicLogFile(const char *vin, int *existing) {
    *existing = 0;
    char base[DYNAMIC_LOG_NAME_MAX + 1];
    if (vin && DynamicLogNameAllowed(vin)) {
        snprintf(base, sizeof base, "%s", vin);
    } else {
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Unable to obtain VIN\n");
        if (!AskLogName(base, sizeof base)) return FAIL;
    }
    char name[DYNAMIC_LOG_NAME_MAX + 1];
    snprintf(name, sizeof name, "%s%s", base, LOG_SUFFIX);
    if (gLogFile && gLogFile != gTempLogFile) {
        FILE *previous = gLogFile;
        char previousName[LOG_FILE_NAME_SIZE];
        snprintf(previousName, sizeof previousName, "%s", gLogFileName);
        UseTempLog();
        LogCloseFile(previous, previousName);
    }

    // An existing log is opened, never created anew: whatever stands in the
    // way of opening it, it is not truncated.
    bool notRegular = false;
    FILE *file = OpenRegularFileForUpdate(name, &notRegular);
    if (file) {
        // Checked while the temporary log is the log file: what the check
        // finds is logged there, never into the file being read.
        const int check = VerifyLogFileConsistency(file);
        if (check == FAIL || check == ALREADY_COMPLETED) {
            fclose(file);
            return check;
        }
        *existing = 1;
    } else {
        bool existed = false;
        if (!notRegular) file = CreateNewFile(name, &existed);
        if (!file) {
            // Into the temporary log as well: it keeps the results of a
            // section 10 that ended here.
            Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Cannot open log file %s\n", name);
            return FAIL;
        }
    }
    gLogFile = file;
    snprintf(gLogFileName, sizeof gLogFileName, "%s", name);
    if (*existing)
        Log(LOG_PLAIN, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "\n****************************************************\n");
    LogHeader(SCREEN_OFF, LOGFILE_ON);
    CopyTempLog();
    return PASS;
}
