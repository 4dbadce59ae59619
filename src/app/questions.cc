// questions.cc - the menu and the vehicle questions (Q02 to Q15) and their answer lines
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/run.h"
#include "log/user_input.h"
#include "log/log.h"
#include "obd/decode.h"
#include "obd/protocol.h"
#include "obd/store.h"
#include "platform/process.h"

namespace {

// Characters allowed in make and model: they become part of the static log's file name.
const char kFileNameAlphabet[] =
    " !#$%&' ( )+,-.0123456789;=@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]_`abcdefghijklmnopqrstuvwxyz{}~^";

// Shows a numbered question on the screen (not in the log) and reads the
// operator's line into `answer`. The keyboard is flushed first.
__attribute__((format(printf, 3, 4))) void Ask(char *answer, size_t size, const char *format, ...) {
    char question[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(question, sizeof question, format, ap);
    va_end(ap);
    FlushKeyboard();
    Log(LOG_PROMPT, SCREEN_ON, LOGFILE_OFF, PROMPT_NO_WAIT, "%s", question);
    if (ReadOperatorLine(answer, size) < 0) answer[0] = '\0';
    Log(LOG_PLAIN, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "\n");
}

// The answer read with "%1d": one digit after optional blanks, -1 when none.
int ReadDigit(const char *answer) {
    int v;
    return sscanf(answer, "%1d", &v) == 1 ? v : -1;
}

// The answer read with "%d": a decimal number, -1 when none.
long ReadNumber(const char *answer) {
    long v;
    return sscanf(answer, "%ld", &v) == 1 ? v : -1;
}

// The model-year answer read with "%4s" and converted: at most four characters.
int ReadYear(const char *answer) {
    char word[5];
    return sscanf(answer, "%4s", word) == 1 ? atoi(word) : 0;
}

// A menu choice or a numbered selection from 1 to `max`.
int AskSelection(const char *number, const char *question, const char *choices, int max, bool oneDigit) {
    for (;;) {
        char answer[ANSWER_LINE_MAX + 1];
        Ask(answer, sizeof answer, "(%s) %s\n%sEnter selection number (1 to %d)? ", number, question, choices, max);
        long v = oneDigit ? ReadDigit(answer) : ReadNumber(answer);
        if (v >= 1 && v <= max) return static_cast<int>(v);
        if (gInputClosed) AbortRun();
    }
}

// Q03 and Q15: `subject` names the year, `indicator` where it is read off the vehicle.
int AskYear(const char *number, const char *subject, const char *indicator) {
    for (;;) {
        char answer[ANSWER_LINE_MAX + 1];
        Ask(answer, sizeof answer, "(%s) Enter %s (model year as indicated by\n%s) (%d to %d): ", number, subject,
            indicator, MIN_MODEL_YEAR, MAX_MODEL_YEAR);
        int y = ReadYear(answer);
        if (y >= MIN_MODEL_YEAR && y <= MAX_MODEL_YEAR) return y;
        if (gInputClosed) AbortRun();
    }
}

// Make or model: one word of the file-name alphabet, at most 79 characters.
void AskName(const char *question, char *out) {
    for (;;) {
        char answer[ANSWER_LINE_MAX + 1], word[256];
        Ask(answer, sizeof answer, "%s", question);
        if (sscanf(answer, "%255s", word) == 1 && strlen(word) <= MAKE_MODEL_MAX &&
            strspn(word, kFileNameAlphabet) == strlen(word)) {
            snprintf(out, MAKE_MODEL_MAX + 1, "%s", word);
            return;
        }
        if (gInputClosed) AbortRun();
    }
}

// Q06 and Q07: a count from 1 to 239, kept from an earlier pass when valid.
void AskEcuCount(const char *number, const char *question, uint8_t *count) {
    while (*count < 1 || *count > MAX_ECUS) {
        char answer[ANSWER_LINE_MAX + 1];
        Ask(answer, sizeof answer, "(%s) %s\n(1 to 8 (239 for 29-Bit ID)):  ", number, question);
        long v = ReadNumber(answer);  // read whole: 495 must not wrap to 239
        if (v >= 1 && v <= MAX_ECUS) *count = static_cast<uint8_t>(v);
        else if (gInputClosed) AbortRun();
    }
}

// What each Q10 answer stores and which questions follow.
struct ComplianceChoice {
    int code;          // stored ComplianceType
    int iso15765Type;  // default Iso15765Type
    bool askQ14;       // the ISO 15765 question follows
    bool askQ11;       // the vehicle-type question follows (else a heavy-duty truck)
} const kComplianceChoices[] = {
    {US_OBDII, 1, false, true},           // 1  US OBD-II
    {HD_OBD, 1, false, false},            // 2  Heavy Duty US OBD
    {EOBD_WITH_IUMPR, 2, true, true},     // 3  European OBD with IUMPR
    {EOBD_NO_IUMPR, 2, true, true},       // 4  European OBD without IUMPR
    {HD_EOBD, 2, true, false},            // 5  Heavy Duty European OBD
    {IOBD_NO_IUMPR, 2, true, true},       // 6  India OBD without IUMPR
    {HD_IOBD_NO_IUMPR, 2, true, false},   // 7  Heavy Duty India OBD without IUMPR
    {OBDBR_WITH_IUMPR, 2, true, true},    // 8  Brazil OBD with IUMPR
    {OBDBR_NO_IUMPR, 2, true, true},      // 9  Brazil OBD without IUMPR
    {CNOBD, 1, false, true},              // 10 China OBD with IUMPR
};

// Q14 answer 1..3 -> Iso15765Type.
const int kIso15765ByAnswer[] = {0, 2, 1, 3};

}  // namespace

int AskVehicleQuestions() {
    UserInput &u = gUserInput;
    u.VinModelYear = u.ModelYear = 0;
    u.EngineType = u.CompressionIgnition = u.PowertrainType = u.Hybrid = u.PlugInHybrid = 0;
    u.ComplianceType = u.VehicleType = 0;
    u.Iso15765Type = 0;
    gIso15765Answer = 0;
    gRunPart = RUN_NONE;

    // Q02: the menu.
    while (gRunPart == RUN_NONE) {
        char answer[ANSWER_LINE_MAX + 1];
        Ask(answer, sizeof answer, "%s",
            "(Q02) Select the sections of test to be run from following list:\n"
            "    1. Run Static  Tests contained in Sections 5  through 9.\n"
            "    2. Run Dynamic Tests contained in Sections 10 through 11.\n"
            "    3. Generate Vehicle Report.\n"
            "    E. Exit.\n"
            "Enter choice (1, 2 or 3) (E to exit): ");
        char c = answer[0];  // read as "%1c": the first character typed
        if (c == 'E' || c == 'e') ExitAtMenu();
        if (c >= '1' && c <= '3') gRunPart = c - '0';
        else if (gInputClosed) AbortRun();
    }

    u.VinModelYear = u.ModelYear = AskYear("Q03", "VIN Model Year of vehicle", "year character in VIN");
    if (gRunPart == RUN_STATIC) {
        AskName("(Q04) Enter make of vehicle\n(e.g. Dodge, Ford, GMC, Honda, Toyota...): ", u.Make);
        AskName("(Q05) Enter vehicle model\n(e.g. F-150, A5, CR-V...): ", u.Model);
    }
    AskEcuCount("Q06", QUESTION_OBD_ECUS, &u.ObdEcuCount);
    AskEcuCount("Q07", QUESTION_REPROG_ECUS, &u.ReprogEcuCount);
    gEcuCount = u.ObdEcuCount;

    u.EngineType = AskSelection("Q08", QUESTION_ENGINE,
                                "    1 Spark Ignition\n    2 Compression Ignition (i.e. Diesel)\n", 2, true);
    u.CompressionIgnition = u.EngineType == DIESEL;

    u.PowertrainType = AskSelection("Q09", QUESTION_POWERTRAIN,
                                    "    1 Conventional\n    2 Stop/Start Vehicle\n    3 Hybrid Electric Vehicle\n"
                                    "    4 Plug-In Hybrid Electric Vehicle\n",
                                    4, true);
    u.Hybrid = u.PowertrainType == SS || u.PowertrainType == HEV || u.PowertrainType == PHEV;
    u.PlugInHybrid = u.PowertrainType == PHEV;
    if (u.PowertrainType == PHEV && gRunPart == RUN_STATIC)
        Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER, "NOTE: Do NOT plug-in charge the vehicle during static test.\n");

    int q10 = AskSelection("Q10", QUESTION_COMPLIANCE,
                           "    1  US OBD-II\n"
                           "    2  Heavy Duty US OBD (vehicle > 14,000 lb GVWR US, >= 2610 kg RW Europe)\n"
                           "    3  European OBD with IUMPR\n"
                           "    4  European OBD without IUMPR\n"
                           "    5  Heavy Duty European OBD (vehicle > 14,000lb GVWR US, >= 2610kg RW Europe)\n"
                           "    6  India OBD without IUMPR\n"
                           "    7  Heavy Duty India OBD without IUMPR (vehicle > 3.5T GVW)\n"
                           "    8  Brazil OBD with IUMPR\n"
                           "    9  Brazil OBD without IUMPR\n"
                           "    10 China OBD with IUMPR\n",
                           10, false);
    const ComplianceChoice &choice = kComplianceChoices[q10 - 1];
    u.ComplianceType = choice.code;
    u.Iso15765Type = choice.iso15765Type;

    if (choice.askQ14) {
        gIso15765Answer = AskSelection("Q14", QUESTION_ISO15765,
                                       "    1 ISO15765 @ 500k and 250k\n"
                                       "    2 ISO15765 @ 500k only, BUS_OFF work-around\n"
                                       "    3 ISO15765 @ 250k only, BUS_OFF work-around\n",
                                       3, true);
        u.Iso15765Type = kIso15765ByAnswer[gIso15765Answer];
    }

    if (choice.askQ11) {
        for (;;) {
            char answer[ANSWER_LINE_MAX + 1];
            Ask(answer, sizeof answer,
                "(Q11) %s\n%s\nNOTE: The U.S. OBD classifications are based upon the CARB defintions of\n"
                "      light-duty, medium-duty and heavy duty.  For example trucks marketed\n"
                "      as light duty trucks fall between 8500-14000 pounds GVWR, so they\n"
                "      should be evaluated as medium-duty vehicles, not light duty.\n"
                "Enter selection number (1 to %d)? ",
                QUESTION_VEHICLE,
                "    1 Light Duty Vehicle Chassis Certified (< 8500 lbs GVWR)\n"
                "    2 Medium Duty Truck Chassis Certified (8,500 - 14,000 lbs GVWR)\n"
                "    3 Medium Duty Truck Engine Dyno Certified (< 14,000 lbs GVWR)\n",
                3);
            int v = ReadDigit(answer);
            if (v >= 1 && v <= 3) {
                u.VehicleType = v;
                break;
            }
            if (gInputClosed) AbortRun();
        }
    } else {
        u.VehicleType = HD;
    }

    if (u.VehicleType == MDDC || u.VehicleType == HD) {
        u.ModelYear = AskYear("Q15", "Engine Certification Model Year", "engine certification label");
        if (u.ModelYear != u.VinModelYear)
            Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_ENTER,
                "NOTE: The Engine Certification Year does not match the VIN Year\n"
                "entered previously.\n"
                "It is assumed that the user is engaged in development work and the\n"
                "engine certification year will be used to for year-based criteria\n"
                "(beside VIN) during this test. ");
    }

    if (Log(LOG_PROMPT, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO,
            "(Q13) Disable Tester Present Messages for ISO15765 vehicles?\n"
            "(All other protocols will send Tester Present Messages regardless\n"
            "of the response to this prompt)  ") == 'Y')
        gTesterPresentEnabled = 0;

    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s%d\n", QUESTION_MODEL_YEAR, u.VinModelYear);
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s%d\n", QUESTION_ENGINE_YEAR, u.ModelYear);
    LogEcuAndVehicleAnswers();
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s%s\n", QUESTION_ISO15765, Iso15765Name(gIso15765Answer));
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s%s\n\n", QUESTION_COMPLIANCE,
        ComplianceName(u.ComplianceType));
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Tester Present Messages %sabled\n\n",
        gTesterPresentEnabled ? "En" : "Dis");

    gEcuSlots = u.ObdEcuCount + 5 > MAX_ECUS ? MAX_ECUS : u.ObdEcuCount + 5;
    if (AllocateEcuStores() != PASS) PlatformExit(EXIT_STARTUP_FAILED);
    ClearProtocolList();
    ClearReverseOrderState();
    return gRunPart;
}
