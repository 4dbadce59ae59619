// report_cases.cc - the sample vehicles' reports, and the dialogue that asks for them
#include "tests/report/report_cases.h"

#include <algorithm>
#include <sstream>

#include "tests/support/engine_fixture.h"
#include "tests/support/pty_kavel.h"

namespace {

// Builds the two halves of a vehicle report test: what the operator types and which lines must
// come out. The dialogue builders return prompt and answer pairs; ReportRun joins the questions to
// the report's prompts and leaves at the menu, and Converse plays such a list against a running
// program. On the output side, fixed line lists and the sample table hold the expected text,
// FileLines turns a log into comparable lines, and MissingInOrder looks for the expected ones. The
// steps must stand in the order the program asks, because an in-process run queues the answers
// without their prompts.
constexpr const char *ENTER = "(Press Enter to continue):  ";

}  // namespace

// The optional steps follow the values in `a`, so the length varies. {.year = 2005, .ecus = 2,
// .compliance = 4, .iso15765 = 1} gives ten answers: 3, 2005, 2, 2, 1, 1, 4, 1, 1, n. Prompts are
// just the tail of the screen text and several are identical, so position alone tells which
// question a step answers.
Dialogue ReportQuestions(const ReportAnswers &a) {
    Dialogue d = {{"(E to exit): ", "3"}, {"(1981 to 2039): ", std::to_string(a.year)}};
    // One count answers both ECU questions, which is why the expected line lists print the same
    // number twice. On a later pass of the same run these steps must be left out, or the two extra
    // answers would go to the questions that follow.
    if (a.askEcus) {
        d.push_back({"(239 for 29-Bit ID)):  ", std::to_string(a.ecus)});
        d.push_back({"(239 for 29-Bit ID)):  ", std::to_string(a.ecus)});
    }
    d.push_back({"(1 to 2)? ", std::to_string(a.engine)});
    // Fixed at 1: ReportAnswers has no field to vary it.
    d.push_back({"(1 to 4)? ", "1"});
    d.push_back({"(1 to 10)? ", std::to_string(a.compliance)});
    // Zero means the question does not come up, so 0 can never be typed as an answer here.
    if (a.iso15765) d.push_back({"(1 to 3)? ", std::to_string(a.iso15765)});
    // `vehicle` defaults to 1, unlike the other optional answers, so a case without this question
    // has to set it to 0 explicitly, as the heavy-duty sample does.
    if (a.vehicle) d.push_back({"(1 to 3)? ", std::to_string(a.vehicle)});
    // Has the same prompt text as the model year in the second step; only its place after the menu
    // answers distinguishes it.
    if (a.engineYear) d.push_back({"(1981 to 2039): ", std::to_string(a.engineYear)});
    // "No" to disabling the messages is what makes the expected "Tester Present Messages Enabled"
    // line appear.
    d.push_back({"(Enter Yes or No):  ", "n"});
    return d;
}

Dialogue ReportPrompts(bool batteryQuestion) {
    Dialogue d = {{ENTER, ""}};
    // Comes between the first Enter and the other two, since the battery is read during protocol
    // determination, after the key is turned on. With it the list has four steps, otherwise three.
    if (batteryQuestion) d.push_back({"(Enter Yes, No, All yes, or Comment):  ", "y"});
    d.push_back({ENTER, ""});
    d.push_back({ENTER, ""});
    return d;
}

// For {.year = 2022, .ecus = 2} without the battery question this gives nine question steps, three
// Enters and the final E: thirteen answers, which a test can expect to be used up exactly.
Dialogue ReportRun(const ReportAnswers &a, bool batteryQuestion) {
    Dialogue d = ReportQuestions(a);
    // Kept in a named variable because begin() and end() below must come from the same vector; two
    // calls would give iterators into two different ones.
    const Dialogue prompts = ReportPrompts(batteryQuestion);
    d.insert(d.end(), prompts.begin(), prompts.end());
    // The menu returns after the report with the same prompt as the first step; without this
    // answer the run would not leave there.
    d.push_back({"(E to exit): ", "E"});
    return d;
}

// Meant for MissingInOrder, so other lines may stand between these. Each string is matched whole,
// double spaces included. The model year line is listed twice on purpose: one match must come from
// the copied temporary log and a later one from the report's own answer lines.
Lines ReportFrame(int modelYear, int ecus) {
    const std::string year = std::to_string(modelYear), n = std::to_string(ecus);
    return {
        "INFORMATION: **** LOG FILENAME Vehicle Report.log ****",
        "INFORMATION: **** Norvik Kavel-3 Build Revision 17.07.00  (Build Date: Jun 20 2025) ****",
        // the temporary log, copied
        "PROMPT: (Q13) Disable Tester Present Messages for ISO15765 vehicles?",
        "INFORMATION: Model Year of this vehicle? " + year,
        "INFORMATION: Tester Present Messages Enabled",
        // the report's answer lines
        "INFORMATION: Model Year of this vehicle? " + year,
        "INFORMATION: How many OBD-II ECUs, which communicate with an off-board device, are on this vehicle?  " + n,
        "INFORMATION: How many reprogrammable OBD-II ECUs are on this vehicle?  " + n,
        "PROMPT: Turn key ON with engine OFF. Do not crank engine.",
        "TEST: **** Test 0.1 Vehicle Report: Determine Protocol ****",
        "TEST: **** Test 0.2 Vehicle Report: Read VIN ****",
        "TEST: **** Test 0.3 Vehicle Report: Read CALIDs ****",
        "TEST: **** Test 0.4 Vehicle Report: Read CVNs  ****",
        "TEST: **** Test 0.5 Vehicle Report: Read Pending DTCs ****",
        "TEST: **** Test 0.6 Vehicle Report: Read Stored DTCs ****",
        "TEST: **** Test 0.7 Vehicle Report: Read Permanent DTCs ****",
        "TEST: **** Test 0.8 Vehicle Report: Read SID $01  PID $1C ****",
        "PROMPT: Turn key OFF.",
        "**** END OF VECHICLE REPORT ****",
    };
}

// Meant for exact comparison, so the empty strings stand for real blank lines and count. Engine,
// powertrain, vehicle and compliance texts are fixed to the default answers; a case that changes
// those cannot use this list. `modelYear` also fills the engine certification year, although that
// question is not asked with the defaults.
Lines ReportAnswerLines(int modelYear, int ecus) {
    const std::string year = std::to_string(modelYear), n = std::to_string(ecus);
    return {
        "PROMPT: (Q13) Disable Tester Present Messages for ISO15765 vehicles?",
        "(All other protocols will send Tester Present Messages regardless",
        "of the response to this prompt)   (Enter Yes or No):  n",
        "",
        "INFORMATION: Model Year of this vehicle? " + year,
        "INFORMATION: Engine Certification Year of this vehicle?  " + year,
        "INFORMATION: How many OBD-II ECUs, which communicate with an off-board device, are on this vehicle?  " + n,
        "INFORMATION: How many reprogrammable OBD-II ECUs are on this vehicle?  " + n,
        "INFORMATION: What type of engine is in this vehicle?  GASOLINE",
        "INFORMATION: What type of powertrain is in this vehicle?  CONVENTIONAL",
        "INFORMATION: What type of vehicle is being tested?  LIGHT DUTY VEHICLE",
        "INFORMATION: What type of ISO15765 is to be used?  ISO15765 @ 500k only",
        "INFORMATION: What type of compliance test is to be performed?  US OBD II",
        "",
        "INFORMATION: Tester Present Messages Enabled",
        "",
        "INFORMATION: Model Year of this vehicle? " + year,
        "INFORMATION: How many OBD-II ECUs, which communicate with an off-board device, are on this vehicle?  " + n,
        "INFORMATION: How many reprogrammable OBD-II ECUs are on this vehicle?  " + n,
        "INFORMATION: What type of engine is in this vehicle?  GASOLINE",
        "INFORMATION: What type of powertrain is in this vehicle?  CONVENTIONAL",
        "INFORMATION: What type of vehicle is being tested?  LIGHT DUTY VEHICLE",
        "INFORMATION: What type of compliance test is to be performed?  US OBD II",
        "",
        "",
        "PROMPT: Turn key ON with engine OFF. Do not crank engine.",
        " (Press Enter to continue):  ",
        "",
    };
}

Lines Iso9141ReportBody() {
    // The first element of this list also serves the in-process test as the mark where the
    // comparison starts in the log, so it has to stay the Q13 line.
    Lines body = ReportAnswerLines(2003, 1);
    // Determination does not stop at the first protocol found: after ISO9141 is detected the
    // remaining ones are still checked and logged. The same key words, $08 $08, come up again
    // under ISO14230, where they are reported as non-OBD.
    const Lines steps = {
        "TEST: **** Test 0.1 Vehicle Report: Determine Protocol ****",
        "INFORMATION: Firmware Version: kavel-sim 1.0 SIMULATED VEHICLE",
        "INFORMATION: DLL Version: kavel-sim 1.0 simulation library",
        "INFORMATION: API Version: 04.04 (simulated device)",
        "INFORMATION: Battery = 12.500V",
        "INFORMATION: Checking for OBD on J1850PWM protocol",
        "INFORMATION: Checking for OBD on J1850VPW protocol",
        "INFORMATION: Checking for OBD on ISO9141 protocol",
        "INFORMATION: Keyword 1 = $08   Keyword 2 = $08",
        "INFORMATION: 1 OBD ECU(s) found",
        "INFORMATION: OBD on ISO9141 protocol detected",
        "INFORMATION: Checking for OBD on ISO14230 Fast Init protocol",
        "INFORMATION: Checking for OBD on ISO14230 protocol",
        "INFORMATION: Keyword 1 = $08   Keyword 2 = $08",
        "INFORMATION: Non-OBD Key Bytes detected",
        "INFORMATION: Checking for OBD on 500K ISO15765 11 Bit protocol",
        "INFORMATION: Checking for OBD on 500K ISO15765 29 Bit protocol",
        "INFORMATION: Keyword 1 = $08   Keyword 2 = $08",
        "",
        "",
        "TEST: **** Test 0.2 Vehicle Report: Read VIN ****",
        "INFORMATION: ECU 10  Responded to INF $1 (VIN COUNT) request.",
        "INFORMATION: ECU 10 Responded to INF $2 (VIN) request.",
        "INFORMATION: ECU 10  INF $02  VIN = 1KAVLSM2X3C000903",
        "",
        "",
        "TEST: **** Test 0.3 Vehicle Report: Read CALIDs ****",
        "INFORMATION: ECU 10  CALID: KAVEL9141ECM0003",
        "",
        "",
        "TEST: **** Test 0.4 Vehicle Report: Read CVNs  ****",
        "INFORMATION: ECU 10  CVN: $0A $0B $0C $0D",
        "",
        "",
        "TEST: **** Test 0.5 Vehicle Report: Read Pending DTCs ****",
        "",
        "PROMPT: Pending DTCs have been cleared",
        " (Press Enter to continue):  ",
        "",
        "INFORMATION: Verify Link Active",
        "INFORMATION: ECU 10  Link Active on OBD ISO9141 protocol",
        "INFORMATION: Link Active",
        "",
        "",
        "TEST: **** Test 0.6 Vehicle Report: Read Stored DTCs ****",
        "INFORMATION: Verify Link Active",
        "INFORMATION: ECU 10  Link Active on OBD ISO9141 protocol",
        "INFORMATION: Link Active",
        "",
        "",
        "TEST: **** Test 0.7 Vehicle Report: Read Permanent DTCs ****",
        "",
        "",
        "TEST: **** Test 0.8 Vehicle Report: Read SID $01  PID $1C ****",
        "INFORMATION: SID $01 PID $1C = 1",
        "INFORMATION: ECU 10  PID $F41C  OBDSUP   = $01 (OBD II)",
        "",
        "PROMPT: Turn key OFF.",
        " (Press Enter to continue):  ",
        "",
        "",
        "",
        "**** END OF VECHICLE REPORT ****",
    };
    body.insert(body.end(), steps.begin(), steps.end());
    return body;
}

namespace {

// A countdown line as the screen gets it, and the blanking after the longest.
std::string CountdownText(const std::string &what, int seconds) {
    // The closing carriage return moves the cursor back to the start of the line without a new
    // one, so the next text overwrites this one.
    return "INFORMATION: " + what + " Time Remaining = " + std::to_string(seconds) + " sec  \r";
}
// One is subtracted for the carriage return at the end of `longest`, which takes no column. The
// five-second ISO9141 rest line has 58 characters, so 57 spaces are written. `longest` must not be
// empty, as size() - 1 is unsigned and would wrap.
std::string Blanked(const std::string &longest) { return "\r" + std::string(longest.size() - 1, ' ') + "\r"; }

}  // namespace

std::string KLineRestOnScreen(const std::string &protocol) {
    std::string screen;
    // Counts 5, 4, 3, 2, 1; no line for zero is shown.
    for (int seconds = 5; seconds >= 1; seconds--) screen += CountdownText(protocol + " K-line rest", seconds);
    // Each count is a single digit, so the five lines are equally long and the first can stand for
    // the longest.
    return screen + Blanked(CountdownText(protocol + " K-line rest", 5));
}

// Unlike the bus rest, a single line with 3 seconds is expected and then blanked, with no 2 or 1
// in between.
std::string FiveBaudInitOnScreen(const std::string &protocol) {
    const std::string line = CountdownText(protocol + " five-baud initialisation", 3);
    return line + Blanked(line);
}

::testing::AssertionResult Converse(PtyKavel &kavel, const Dialogue &dialogue) {
    for (const DialogueStep &step : dialogue) {
        // The wait comes before the typing, so an answer is not sent ahead of its question. The
        // limit applies to each prompt, not to the whole dialogue, and the first prompt that fails
        // to come ends the conversation with the remaining answers unsent.
        if (!kavel.Expect(step.prompt, STEP_SECONDS))
            return ::testing::AssertionFailure() << "no prompt \"" << step.prompt << "\"\n" << kavel.Screen();
        // The newline is the Enter key; for steps with an empty answer it is all that is sent.
        kavel.Send(step.answer + "\n");
    }
    return ::testing::AssertionSuccess();
}

// Blank lines are kept, which exact comparisons rely on, while a final newline adds no extra
// element: "a\n\nb\n" splits into "a", "" and "b". Empty text gives no lines.
Lines FileLines(const std::string &text) {
    Lines lines;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line)) lines.push_back(line);
    return Unstamped(lines);
}

// Has to be in the same namespace as SampleReport, because GoogleTest finds it by
// argument-dependent lookup.
void PrintTo(const SampleReport &c, std::ostream *os) { *os << c.file; }

// One forward pass that takes the earliest match for each wanted line. With lines A, B, C, wanting
// A, C returns "", but wanting C, A returns "A", since the search never goes back. `wanted` should
// hold no empty string: if that were the missing one, the result would look like success.
std::string MissingInOrder(const Lines &lines, const Lines &wanted) {
    auto at = lines.begin();
    for (const std::string &w : wanted) {
        at = std::find(at, lines.end(), w);
        if (at == lines.end()) return w;
        // Steps past the match so that a line wanted twice needs two occurrences, as with the
        // model year in ReportFrame.
        ++at;
    }
    return "";
}

// Fields not named in the answers keep their defaults, and those named must follow the declaration
// order of ReportAnswers. Expected lines need not be complete but must follow the report's order.
// The PID $1C value appears in decimal in one line and in hexadecimal in the other: the heavy-duty
// truck's 33 is $21, 2 * 16 + 1. The header's extern declaration gives this const table external
// linkage, so the test files can share it.
const std::vector<SampleReport> kSampleReports = {
    {"compliant-car.json",
     {.year = 2022, .ecus = 2},
     false,
     {"INFORMATION: ECU 7E8  INF $02  VIN = 1KAVLSM25NC000042",
      "INFORMATION: ECU 7E8  INF $04  CALID   = KAVELECM22000001",
      "INFORMATION: ECU 7E9  INF $04  CALID   = KAVELTCM22000001",
      "INFORMATION: ECU 7E8  INF $06  CVN   = $1A $2B $3C $4D", "INFORMATION: ECU 7E9  INF $06  CVN   = $5E $6F $70 $81",
      "PROMPT: Pending DTCs have been cleared", "INFORMATION: SID $01 PID $1C = 1",
      "INFORMATION: ECU 7E8  PID $F41C  OBDSUP   = $01 (OBD II)"}},
    // A confirmed fault: every kind of code, where the report expects none.
    {KAVEL_TEST_VEHICLES "/report-dtc-car.json",
     {.year = 2022, .ecus = 2},
     false,
     {"INFORMATION: ECU 7E8  INF $02  VIN = 1KAVLDT25NC000420",
      "TEST: **** Test 0.5 Vehicle Report: Read Pending DTCs ****", "INFORMATION: ECU 7E8  DTC P0420 detected",
      "INFORMATION: ECU 7E8  DTC P0301 detected", "FAILURE: ECU 7E8  SID $07 indicates DTC pending",
      "INFORMATION: ECU 7E9  DTC U0101 detected", "FAILURE: ECU 7E9  SID $07 indicates DTC pending",
      "PROMPT: Test failed with DTC pending", "TEST: **** Test 0.6 Vehicle Report: Read Stored DTCs ****",
      "FAILURE: ECU 7E8  SID $03 indicates DTC stored", "INFORMATION: ECU 7E8  Stored DTC P0420 detected",
      "TEST: **** Test 0.7 Vehicle Report: Read Permanent DTCs ****",
      "FAILURE: ECU 7E8  SID $0A reports Permanent DTC stored", "INFORMATION: ECU 7E8  Permanent DTC P0420 detected",
      "INFORMATION: SID $01 PID $1C = 1"}},
    {"iso9141-car.json",
     {.year = 2003, .ecus = 1},
     false,
     {"INFORMATION: Keyword 1 = $08   Keyword 2 = $08", "INFORMATION: OBD on ISO9141 protocol detected",
      "INFORMATION: ECU 10  Responded to INF $1 (VIN COUNT) request.",
      "INFORMATION: ECU 10  INF $02  VIN = 1KAVLSM2X3C000903", "INFORMATION: ECU 10  CALID: KAVEL9141ECM0003",
      "INFORMATION: ECU 10  CVN: $0A $0B $0C $0D", "PROMPT: Pending DTCs have been cleared",
      "INFORMATION: SID $01 PID $1C = 1", "INFORMATION: ECU 10  PID $F41C  OBDSUP   = $01 (OBD II)"}},
    // European, both bit rates of ISO 15765 (the K-line is found first anyway).
    {"iso14230-car.json",
     {.year = 2005, .ecus = 2, .compliance = 4, .iso15765 = 1},
     false,
     {"INFORMATION: OBD on ISO14230 Fast Init protocol detected",
      "INFORMATION: ECU 10  INF $02  VIN = WKAVL14235F000005", "INFORMATION: ECU 10  CALID: KAVEL14230ECM005",
      "INFORMATION: ECU 1A  CALID: KAVEL14230TCM005", "INFORMATION: ECU 10  CVN: $11 $22 $33 $44",
      "INFORMATION: ECU 1A  CVN: $55 $66 $77 $88", "INFORMATION: SID $01 PID $1C = 6",
      "INFORMATION: ECU 10  PID $F41C  OBDSUP   = $06 (EOBD)"}},
    {"j1850pwm-car.json",
     {.year = 2003, .ecus = 1},
     false,
     {"INFORMATION: OBD on J1850PWM protocol detected", "INFORMATION: ECU 10  INF $02  VIN = 1KAVLPW5X3C000203",
      "INFORMATION: ECU 10  CALID: KAVELPWMPCM00003", "INFORMATION: ECU 10  CVN: $01 $02 $03 $04",
      "INFORMATION: SID $01 PID $1C = 1"}},
    {"j1850vpw-car.json",
     {.year = 2004, .ecus = 2},
     false,
     {"INFORMATION: OBD on J1850VPW protocol detected", "INFORMATION: ECU 10  INF $02  VIN = 1KAVLVP5X4C000104",
      "INFORMATION: ECU 10  CALID: KAVELVPWPCM00004", "INFORMATION: ECU 18  CALID: KAVELVPWTCM00004",
      "INFORMATION: ECU 10  CVN: $0F $1E $2D $3C", "INFORMATION: ECU 18  Link Active on OBD J1850VPW protocol",
      "INFORMATION: SID $01 PID $1C = 1"}},
    // Twelve ECUs on 250 kbit/s 29-bit CAN: Heavy Duty European OBD.
    {"heavy-duty-diesel.json",
     {.year = 2023, .ecus = 12, .engine = 2, .compliance = 5, .iso15765 = 3, .vehicle = 0, .engineYear = 2023},
     false,
     {"WARNING: J2534-1 mode will not support required number of ECUs.",
      "INFORMATION: OBD on 250K ISO15765 29 Bit protocol detected",
      "INFORMATION: ECU 18DAF100  INF $02  VIN = WKAVLHD27P1000123",
      "INFORMATION: ECU 18DAF100  INF $04  CALID   = KAVELHDECM002301",
      "INFORMATION: ECU 18DAF1E8  INF $04  CALID   = KAVELHDVDCM02301",
      "INFORMATION: ECU 18DAF100  INF $06  CVN   = $A1 $B2 $C3 $D4",
      "INFORMATION: ECU 18DAF1E8  INF $06  CVN   = $19 $29 $39 $49", "INFORMATION: SID $01 PID $1C = 33",
      "INFORMATION: ECU 18DAF100  PID $F41C  OBDSUP   = $21 (HD EOBD-VI)"}},
};
