// log_reader.cc - read a kavel log back into its results: steps, findings, answers, figures, verdict
//
// The log is read as kavel writes it: a line "+NNNNNNms CATEGORY: text"
// starts a message, the lines under it without a stamp continue it until an
// empty line, and lines without a stamp elsewhere are plain text. Nothing is
// taken from anywhere but the log, and nothing is dropped that the results
// describe: every FAILURE, J2534 FAILURE, WARNING, USER WARNING and COMMENT
// line lands in its step or, outside every step, in OtherLines.
#include "results/results.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace {

// Message categories by the word that starts the line. Columns: the prefix
// (with its blanks); the category as the results name it; whether the
// results keep the line with its step.
struct CategoryRow {
    const char *Prefix;
    const char *Category;
    bool Kept;
};
const CategoryRow kCategories[] = {
    {"J2534 FAILURE:  ", "J2534 FAILURE", true},  // before FAILURE: no prefix is another's start
    {"FAILURE: ", "FAILURE", true},
    {"USER WARNING: ", "USER WARNING", true},
    {"WARNING: ", "WARNING", true},
    {"COMMENT: ", "COMMENT", true},
    {"INFORMATION: ", "INFORMATION", false},
    {"NETWORK: ", "NETWORK", false},
    {"RESULTS: ", "RESULTS", false},
    {"PROMPT: ", "PROMPT", false},
    {"TEST: ", "TEST", false},
};

// The vehicle questions' answer lines. Columns: the question text that
// starts the INFORMATION line; which answer it gives; whether the value is
// a number.
enum AnswerField { A_MODEL_YEAR, A_ENGINE_YEAR, A_OBD_ECUS, A_REPROG_ECUS, A_ENGINE, A_POWERTRAIN, A_VEHICLE,
                   A_ISO15765, A_COMPLIANCE };
struct AnswerRow {
    const char *Question;
    AnswerField Field;
};
const AnswerRow kAnswerLines[] = {
    {"Model Year of this vehicle? ", A_MODEL_YEAR},
    {"Engine Certification Year of this vehicle?  ", A_ENGINE_YEAR},
    {"How many OBD-II ECUs, which communicate with an off-board device, are on this vehicle?  ", A_OBD_ECUS},
    {"How many reprogrammable OBD-II ECUs are on this vehicle?  ", A_REPROG_ECUS},
    {"What type of engine is in this vehicle?  ", A_ENGINE},
    {"What type of powertrain is in this vehicle?  ", A_POWERTRAIN},
    {"What type of vehicle is being tested?  ", A_VEHICLE},
    {"What type of ISO15765 is to be used?  ", A_ISO15765},
    {"What type of compliance test is to be performed?  ", A_COMPLIANCE},
};

// The forms a prompt line ends in, before the answer.
const char *const kPromptForms[] = {
    " (Press Enter to continue):  ",
    " (Enter Yes or No):  ",
    " (Enter Yes, No, All yes, or Comment):  ",
    " (Enter Quit or Continue):  ",
    "  Type a comment (639 chars max) (Press Enter to continue):  ",
};

// How a program run ends, by the line that shows it. Columns: the category;
// the start of the message; the ending's name; the exit code it implies.
struct EndingRow {
    const char *Category;
    const char *Start;
    const char *EndedBy;
    int ExitCode;
};
const EndingRow kEndings[] = {
    {"FAILURE", "Ctrl-C :: terminating application", "Ctrl-C", 32},
    {"FAILURE", "User Aborted :: terminating application", "operator abort", 4},
    {"FAILURE", "No operator rule answers the prompt", "no operator rule", 5},
    {"FAILURE", "The operator rule's answer was not accepted", "no operator rule", 5},
    {"FAILURE", "The operator rule's command failed", "operator rule command", 6},
    {"WARNING", "Dynamic Tests have already been completed!", "already completed", 64},
    {"FAILURE", "Cannot open log file ", "cannot open log file", 2},
};

bool StartsWith(const std::string &s, const char *prefix) { return s.compare(0, strlen(prefix), prefix) == 0; }

bool EndsWith(const std::string &s, const char *suffix) {
    const size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string TrimEnd(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t')) s.pop_back();
    return s;
}

// A decimal number at the start of `s` (after blanks); false when none.
bool Number(const std::string &s, size_t at, long *value) {
    while (at < s.size() && s[at] == ' ') at++;
    size_t end = at;
    if (end < s.size() && s[end] == '-') end++;
    const size_t digits = end;
    while (end < s.size() && end - digits < 12 && s[end] >= '0' && s[end] <= '9') end++;
    if (end == digits) return false;
    *value = strtol(s.substr(at, end - at).c_str(), nullptr, 10);
    return true;
}

// "+NNNNNNms " at the start of a line: the stamp's milliseconds and where the text begins.
bool Stamp(const std::string &line, long *ms, size_t *text) {
    if (line.size() < 10 || line[0] != '+') return false;
    size_t i = 1;
    while (i < line.size() && i < 12 && line[i] >= '0' && line[i] <= '9') i++;
    if (i < 7 || line.compare(i, 3, "ms ") != 0) return false;
    *ms = strtol(line.substr(1, i - 1).c_str(), nullptr, 10);
    *text = i + 3;
    return true;
}

// "S.N" at `at`; the numbers and where they end.
bool StepNumber(const std::string &s, size_t at, int *section, int *subsection, size_t *end) {
    long a, b;
    if (!Number(s, at, &a)) return false;
    size_t dot = s.find('.', at);
    if (dot == std::string::npos || dot > at + 12 || !Number(s, dot + 1, &b)) return false;
    size_t e = dot + 1;
    while (e < s.size() && s[e] >= '0' && s[e] <= '9') e++;
    if (a < -1000000 || a > 1000000 || b < -1000000 || b > 1000000) return false;
    *section = static_cast<int>(a);
    *subsection = static_cast<int>(b);
    *end = e;
    return true;
}

// One traced message: "TX MSG:  123usec ISO15765 [indication words] 00 00 07 E8 41 00 ...".
struct TracedMessage {
    bool Received = false;    // RX (else TX)
    bool Indication = false;  // a Tx Done indication (no data of its own)
    bool FirstFrame = false;
    uint32_t Usec = 0;
    std::string Protocol;
    std::vector<uint8_t> Bytes;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool ParseTrace(const std::string &text, TracedMessage *m) {
    const bool rx = StartsWith(text, "RX MSG:");
    if (!rx && !StartsWith(text, "TX MSG:")) return false;
    m->Received = rx;
    size_t at = 7;
    while (at < text.size() && text[at] == ' ') at++;
    const size_t digits = at;
    while (at < text.size() && at - digits < 11 && text[at] >= '0' && text[at] <= '9') at++;
    if (at == digits || text.compare(at, 5, "usec ") != 0) return false;
    m->Usec = static_cast<uint32_t>(strtoull(text.substr(digits, at - digits).c_str(), nullptr, 10));
    at += 5;
    size_t space = text.find(' ', at);
    if (space == std::string::npos) return false;
    m->Protocol = text.substr(at, space - at);
    at = space + 1;
    // The words between the protocol and the bytes, then two-digit bytes up
    // to anything else (the K line's checksum in parentheses).
    for (;;) {
        while (at < text.size() && text[at] == ' ') at++;
        if (at >= text.size()) break;
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        at = end;
        if (word.size() == 2 && HexDigit(word[0]) >= 0 && HexDigit(word[1]) >= 0) {
            m->Bytes.push_back(static_cast<uint8_t>(HexDigit(word[0]) << 4 | HexDigit(word[1])));
            continue;
        }
        if (!m->Bytes.empty()) break;
        if (word == "FirstFrame") m->FirstFrame = true;
        if (word == "Tx") m->Indication = true;
    }
    return true;
}

// The header's length in a traced message of `protocol`: the CAN identifier,
// or the three header bytes of J1850 and the K line.
size_t HeaderSize(const std::string &protocol) { return protocol == "ISO15765" || protocol == "CAN" ? 4 : 3; }

// The ECU identifier of a received message, as kavel prints it ("ECU %X").
std::string EcuId(const TracedMessage &m) {
    const size_t header = HeaderSize(m.Protocol);
    if (m.Bytes.size() < header) return "";
    uint32_t id = header == 4 ? static_cast<uint32_t>(m.Bytes[0]) << 24 | static_cast<uint32_t>(m.Bytes[1]) << 16 |
                                    static_cast<uint32_t>(m.Bytes[2]) << 8 | m.Bytes[3]
                              : m.Bytes[2];
    char text[16];
    snprintf(text, sizeof text, "%X", id);
    return text;
}

// The reader's state between lines.
class Reader {
  public:
    explicit Reader(LogResults *out) : r_(out) {}
    void Line(const std::string &line, long number);
    void Finish();

  private:
    // The message being read (its continuation lines may follow).
    struct Entry {
        bool Open = false;
        std::string Category;
        std::string Text;
        long Line = 0;
        long TimeMs = 0;
        bool Prompt = false;
        bool PromptDone = false;  // its answer has been read
    };

    void Start(const std::string &body, long number);
    void Close();
    void Message(const Entry &e);
    void PromptEntry(const Entry &e);
    void Results(const Entry &e);
    void Information(const Entry &e);
    void Network(const Entry &e);
    void Ending(const char *endedBy, int exitCode);
    ResultStatistics &Block(bool startsNew);
    ResultEcu &Ecu(const std::string &id);
    ResultStep *CurrentStep() { return stepOpen_ ? &r_->Steps.back() : nullptr; }
    void PromptAnswered(const std::string &text, const std::string &answer, const Entry &e);

    LogResults *r_;
    Entry e_;
    long cumulativeMs_ = 0;
    long originMs_ = 0;
    long lastInformationMs_ = 0;  // the sum of the stamps at the latest INFORMATION line
    bool stepOpen_ = false;         // the latest step takes the lines that follow
    bool afterVerdict_ = false;     // ... only its continue question and comments, after its verdict
    bool statisticsOpen_ = false;   // RESULTS lines belong to the latest statistics block
    std::vector<std::string> deviceNames_, deviceProtocols_;
    long deviceChosen_ = 0;
    // The trace: the latest request's time and the ECUs that have answered it.
    bool haveRequest_ = false;
    uint32_t requestUsec_ = 0;
    std::set<std::string> answered_;
    std::map<std::string, double> tracedTotalMs_;
    // The drive-cycle timeline of the current step.
    DriveCycle drive_;
    bool driveClock_ = false;
    uint32_t driveStartUsec_ = 0;
};

void Reader::Line(const std::string &line, long number) {
    long ms;
    size_t text;
    if (Stamp(line, &ms, &text)) {
        Close();
        cumulativeMs_ += ms;
        Start(line.substr(text), number);
        return;
    }
    if (line.empty()) {
        // A prompt's text may hold empty lines; it goes on to its answer form.
        if (e_.Open && e_.Prompt && !e_.PromptDone)
            e_.Text += "\n";
        else
            Close();
        return;
    }
    if (e_.Open) {
        if (e_.Prompt && e_.PromptDone) {
            Close();
        } else {
            e_.Text += "\n" + line;
            if (e_.Prompt) {
                for (const char *form : kPromptForms)
                    if (line.find(form) != std::string::npos) e_.PromptDone = true;
            }
            return;
        }
    }
    // Plain text, outside every message.
    if (line == "**** END OF VECHICLE REPORT ****") Ending("report", -1);
}

void Reader::Start(const std::string &body, long number) {
    e_ = Entry();
    e_.Open = true;
    e_.Line = number;
    e_.TimeMs = cumulativeMs_ - originMs_;
    for (const CategoryRow &row : kCategories) {
        if (StartsWith(body, row.Prefix)) {
            e_.Category = row.Category;
            e_.Text = body.substr(strlen(row.Prefix));
            break;
        }
    }
    if (e_.Category.empty()) e_.Text = body;
    if (e_.Category == "PROMPT") {
        e_.Prompt = true;
        for (const char *form : kPromptForms)
            if (body.find(form) != std::string::npos) e_.PromptDone = true;
    }
    // A header's date line, the INFORMATION line before its file name, is
    // the origin of the times of its part of the log.
    if (e_.Category == "INFORMATION") {
        if (StartsWith(e_.Text, "**** LOG FILENAME ")) {
            originMs_ = lastInformationMs_;
            e_.TimeMs = cumulativeMs_ - originMs_;
        }
        lastInformationMs_ = cumulativeMs_;
    }
}

void Reader::Close() {
    if (!e_.Open) return;
    Entry e = e_;
    e_ = Entry();
    Message(e);
}

void Reader::Message(const Entry &e) {
    const std::string &c = e.Category;
    if (c == "TEST") {
        int section, subsection;
        size_t end;
        if (StartsWith(e.Text, "**** Test ") && StepNumber(e.Text, 10, &section, &subsection, &end)) {
            ResultStep step;
            step.Section = section;
            step.Subsection = subsection;
            step.Number = std::to_string(section) + "." + std::to_string(subsection);
            std::string title = TrimEnd(e.Text.substr(end));
            if (EndsWith(title, "****")) title = TrimEnd(title.substr(0, title.size() - 4));
            while (!title.empty() && title[0] == ' ') title.erase(0, 1);
            step.Title = title;
            step.Verdict = "NONE";
            step.Line = e.Line;
            step.TimeMs = e.TimeMs;
            if (!drive_.Events.empty()) r_->DriveCycles.push_back(drive_);
            drive_ = DriveCycle();
            drive_.Step = step.Number;
            driveClock_ = false;
            r_->Steps.push_back(step);
            stepOpen_ = true;
            afterVerdict_ = false;
            statisticsOpen_ = false;
        }
        return;
    }
    if (c == "PROMPT") {
        PromptEntry(e);
        return;
    }
    // Past a step's verdict only its continue question and comments are its own.
    if (afterVerdict_ && c != "COMMENT") stepOpen_ = afterVerdict_ = false;
    if (c == "RESULTS") {
        Results(e);
        return;
    }
    if (c == "INFORMATION") {
        Information(e);
        return;
    }
    if (c == "NETWORK") {
        Network(e);
        return;
    }
    for (const CategoryRow &row : kCategories) {
        if (c != row.Category || !row.Kept) continue;
        ResultLine line{c, TrimEnd(e.Text), e.Line, e.TimeMs};
        if (ResultStep *step = CurrentStep())
            step->Lines.push_back(line);
        else
            r_->OtherLines.push_back(line);
        if (c == "FAILURE") r_->Failures++;
        if (c == "J2534 FAILURE") r_->J2534Failures++;
        if (c == "WARNING") r_->Warnings++;
        if (c == "USER WARNING") r_->UserWarnings++;
        if (c == "COMMENT") r_->CommentLines++;
    }
    for (const EndingRow &row : kEndings)
        if (c == row.Category && StartsWith(e.Text, row.Start)) {
            // "Cannot open log file" ends the program only before any step ran.
            if (row.ExitCode == 2 && !r_->Steps.empty()) continue;
            Ending(row.EndedBy, row.ExitCode);
        }
}

void Reader::PromptEntry(const Entry &e) {
    // The prompt's text up to its form; the answer after it.
    std::string text = e.Text, answer;
    bool answered = false;
    for (const char *form : kPromptForms) {
        size_t at = text.rfind(form);
        if (at == std::string::npos) continue;
        answer = text.substr(at + strlen(form));
        text = text.substr(0, at);
        answered = true;
        break;
    }
    // A prompt that is answered elsewhere (a numbered question, the device
    // list) ends at its first empty line: what follows is plain text.
    if (!answered && text.find("\n\n") != std::string::npos) text = text.substr(0, text.find("\n\n"));
    PromptAnswered(TrimEnd(text), answer, e);
}

void Reader::PromptAnswered(const std::string &text, const std::string &answer, const Entry &e) {
    ResultPrompt p;
    p.Text = text;
    p.Answer = answer;
    if (const ResultStep *step = CurrentStep()) p.Step = step->Number;
    p.Line = e.Line;
    p.TimeMs = e.TimeMs;
    r_->Prompts.push_back(p);
    if (StartsWith(text, "(Q12) ")) r_->Answers.Contact = answer;
    if (text == "Would you like to run dynamic tests?" && !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y'))
        Ending("continued to the dynamic tests", -1);
}

void Reader::Ending(const char *endedBy, int exitCode) {
    r_->EndedBy = endedBy;
    r_->ExitCode = exitCode;
}

ResultStatistics &Reader::Block(bool startsNew) {
    if (!statisticsOpen_ || startsNew || r_->Statistics.empty()) {
        r_->Statistics.emplace_back();
        statisticsOpen_ = true;
    }
    return r_->Statistics.back();
}

void Reader::Results(const Entry &e) {
    const std::string t = TrimEnd(e.Text);
    int section, subsection;
    size_t end;
    if (StartsWith(t, "**** Test ") && StepNumber(t, 10, &section, &subsection, &end)) {
        std::string verdict = TrimEnd(t.substr(end));
        if (EndsWith(verdict, "****")) verdict = TrimEnd(verdict.substr(0, verdict.size() - 4));
        while (!verdict.empty() && verdict[0] == ' ') verdict.erase(0, 1);
        if (verdict != "PASSED" && verdict != "FAILED" && verdict != "INCOMPLETE") return;
        ResultStep *step = CurrentStep();
        const std::string number = std::to_string(section) + "." + std::to_string(subsection);
        if (!step || step->Number != number || step->VerdictLine) return;
        step->Verdict = verdict;
        step->VerdictLine = e.Line;
        afterVerdict_ = true;
        return;
    }
    // The run verdicts: "**** All Kavel-3 Static Tests PASSED ****", "**** Kavel-3 Static Test FAILED ****".
    struct RunForm {
        const char *Start;
        const char *End;
        const char *Verdict;
    };
    static const RunForm kRunForms[] = {
        {"**** All Kavel-3 ", " Tests PASSED ****", "PASSED"},
        {"**** Kavel-3 ", " Test FAILED ****", "FAILED"},
        {"**** Kavel-3 ", " Test INCOMPLETE ****", "INCOMPLETE"},
    };
    for (const RunForm &f : kRunForms) {
        if (!StartsWith(t, f.Start) || !EndsWith(t, f.End) || t.size() < strlen(f.Start) + strlen(f.End)) continue;
        ResultRun run;
        run.Name = t.substr(strlen(f.Start), t.size() - strlen(f.Start) - strlen(f.End));
        run.Verdict = f.Verdict;
        run.Line = e.Line;
        run.TimeMs = e.TimeMs;
        r_->Runs.push_back(run);
        stepOpen_ = afterVerdict_ = false;
        Ending("verdict", run.Verdict == "PASSED" ? 0 : run.Verdict == "FAILED" ? 2 : 4);
        return;
    }
    if (StartsWith(t, "**** Failures detected, view ") || StartsWith(t, "**** Test terminated by user, view ")) {
        r_->ClosingLine = t;
        return;
    }
    // The statistics block.
    if (StartsWith(t, "ECU ") && EndsWith(t, ":") && t.size() > 5) {
        ResultStatistics &block = Block(!r_->Statistics.empty() && r_->Statistics.back().Failures >= 0);
        if (block.Line == 0) block.Line = e.Line;
        ResultEcuStatistics ecu;
        ecu.Ecu = t.substr(4, t.size() - 5);
        block.Ecus.push_back(ecu);
        return;
    }
    if (!statisticsOpen_ && !StartsWith(t, "Total number of ")) return;
    // Figures of the block's latest ECU. Columns: the label; the field.
    struct FigureRow {
        const char *Label;
        long ResultEcuStatistics::*Field;
    };
    static const FigureRow kFigures[] = {
        {"Average Initial Response Time = ", &ResultEcuStatistics::AverageMs},
        {"Longest Initial Response Time = ", &ResultEcuStatistics::LongestMs},
        {"Responses Out Of Range        = ", &ResultEcuStatistics::OutOfRange},
        {"Responses Sooner Than Allowed = ", &ResultEcuStatistics::Sooner},
        {"Responses Later  Than Allowed = ", &ResultEcuStatistics::Later},
    };
    ResultStatistics &block = Block(StartsWith(t, "Total number of USER WARNINGS = ") &&
                                    (r_->Statistics.empty() || r_->Statistics.back().UserWarnings >= 0));
    if (block.Line == 0) block.Line = e.Line;
    ResultEcuStatistics *ecu = block.Ecus.empty() ? nullptr : &block.Ecus.back();
    for (const FigureRow &f : kFigures) {
        if (!ecu || !StartsWith(t, f.Label)) continue;
        Number(t, strlen(f.Label), &(ecu->*f.Field));
        if (f.Field == &ResultEcuStatistics::AverageMs) {
            size_t open = t.find("msec (");
            if (open != std::string::npos) Number(t, open + 6, &ecu->Requests);
        }
        return;
    }
    if (ecu && StartsWith(t, "VIN     = ")) {
        ecu->Vin = t.substr(10);
        return;
    }
    if (ecu && (StartsWith(t, "CVN     = ") || (StartsWith(t, "CVN") && t.find("   = ") == 5))) {
        ecu->Cvns.push_back(t.substr(10));
        return;
    }
    if (ecu && (StartsWith(t, "CALID   = ") || (StartsWith(t, "CALID") && t.find(" = ") == 7))) {
        ecu->Calids.push_back(t.substr(10));
        return;
    }
    // Columns: the label; the total.
    struct TotalRow {
        const char *Label;
        long ResultStatistics::*Field;
    };
    static const TotalRow kTotals[] = {
        {"Total number of USER WARNINGS = ", &ResultStatistics::UserWarnings},
        {"Total number of J2534 FAILURES = ", &ResultStatistics::J2534Failures},
        {"Total number of WARNINGS = ", &ResultStatistics::Warnings},
        {"Total number of FAILURES = ", &ResultStatistics::Failures},
        {"Total number of COMMENTS = ", &ResultStatistics::Comments},
    };
    for (const TotalRow &row : kTotals)
        if (StartsWith(t, row.Label)) {
            Number(t, strlen(row.Label), &(block.*row.Field));
            return;
        }
    const char *compliance = "What type of compliance test is to be performed?  ";
    if (StartsWith(t, compliance)) {
        block.Compliance = t.substr(strlen(compliance));
        statisticsOpen_ = false;
    }
}

void Reader::Information(const Entry &e) {
    const std::string t = TrimEnd(e.Text);
    if (StartsWith(t, "**** LOG FILENAME ") && EndsWith(t, " ****") && t.size() > 23) {
        if (r_->LogFileName.empty()) r_->LogFileName = t.substr(18, t.size() - 23);
        return;
    }
    if (StartsWith(t, "**** Norvik ")) {
        // "**** Norvik Kavel-3 Build Revision 17.07.00  (Build Date: Jun 20 2025) ****"
        const size_t revision = t.find(" Build Revision ");
        const size_t date = t.find("  (Build Date: ");
        if (r_->Version.empty() && revision != std::string::npos && date != std::string::npos && date > revision) {
            r_->Product = t.substr(12, revision - 12);
            r_->Version = t.substr(revision + 16, date - revision - 16);
            const size_t close = t.find(')', date);
            if (close != std::string::npos) r_->BuildDate = t.substr(date + 15, close - date - 15);
        }
        return;
    }
    if (r_->Date.empty() && r_->LogFileName.empty() && r_->Steps.empty() && t.size() == 24 && t[3] == ' ')
        r_->Date = t;  // the calendar line that starts the header (kept if the file name follows)
    // Columns: the start of the line; where its text goes (the first one found).
    struct DeviceRow {
        const char *Start;
        std::string ResultDevice::*Field;
    };
    static const DeviceRow kDeviceLines[] = {
        {"Firmware Version: ", &ResultDevice::Firmware},
        {"DLL Version: ", &ResultDevice::Dll},
        {"API Version: ", &ResultDevice::Api},
    };
    for (const DeviceRow &row : kDeviceLines)
        if (StartsWith(t, row.Start)) {
            if ((r_->Device.*row.Field).empty()) r_->Device.*row.Field = t.substr(strlen(row.Start));
            return;
        }
    if (StartsWith(t, "Device = ")) {
        deviceNames_.push_back(t.substr(9));
        return;
    }
    if (StartsWith(t, "ProtocolsSupported = ")) {
        deviceProtocols_.push_back(t.substr(21));
        return;
    }
    long n;
    if (StartsWith(t, "Device ") && EndsWith(t, " selected") && Number(t, 7, &n)) {
        deviceChosen_ = n;
        return;
    }
    if (StartsWith(t, "Loading ") && EndsWith(t, " library")) {
        if (r_->Device.Library.empty()) r_->Device.Library = t.substr(8, t.size() - 16);
        return;
    }
    if (StartsWith(t, "OBD on ") && EndsWith(t, " protocol detected")) {
        if (r_->Protocol.empty()) r_->Protocol = t.substr(7, t.size() - 25);
        return;
    }
    if (EndsWith(t, " OBD ECU(s) found") && Number(t, 0, &n)) {
        if (r_->EcusFound < 0) r_->EcusFound = n;
        return;
    }
    if (StartsWith(t, "Tester Present Messages ") && EndsWith(t, "abled")) {
        if (r_->Answers.TesterPresent.empty()) r_->Answers.TesterPresent = t.substr(24);
        return;
    }
    if (StartsWith(t, "Idle Time = ")) {
        DriveEvent ev;
        long idle = 0, speed = 0, run = 0;
        size_t s = t.find("Speed Time = "), rt = t.find("Run Time = ");
        if (!Number(t, 12, &idle) || s == std::string::npos || rt == std::string::npos || !Number(t, s + 13, &speed) ||
            !Number(t, rt + 11, &run))
            return;
        ev.IdleS = static_cast<int>(idle);
        ev.SpeedS = static_cast<int>(speed);
        ev.RunS = static_cast<int>(run);
        size_t star = t.find('*', rt);
        if (star != std::string::npos && t.size() > star + 1 && t.back() == '*')
            ev.Label = t.substr(star + 1, t.size() - star - 2);
        ev.Line = e.Line;
        ev.TimeMs = e.TimeMs;
        if (stepOpen_) drive_.Events.push_back(ev);
        return;
    }
    for (const AnswerRow &row : kAnswerLines) {
        if (!StartsWith(t, row.Question)) continue;
        const std::string value = t.substr(strlen(row.Question));
        ResultAnswers &a = r_->Answers;
        long number = -1;
        Number(value, 0, &number);
        switch (row.Field) {
        case A_MODEL_YEAR: if (a.ModelYear < 0) a.ModelYear = number; break;
        case A_ENGINE_YEAR: if (a.EngineYear < 0) a.EngineYear = number; break;
        case A_OBD_ECUS: if (a.ObdEcus < 0) a.ObdEcus = number; break;
        case A_REPROG_ECUS: if (a.ReprogrammableEcus < 0) a.ReprogrammableEcus = number; break;
        case A_ENGINE: if (a.Engine.empty()) a.Engine = value; break;
        case A_POWERTRAIN: if (a.Powertrain.empty()) a.Powertrain = value; break;
        case A_VEHICLE: if (a.VehicleType.empty()) a.VehicleType = value; break;
        case A_ISO15765: if (a.Iso15765.empty()) a.Iso15765 = value; break;
        case A_COMPLIANCE: if (a.Compliance.empty()) a.Compliance = value; break;
        }
        return;
    }
    if (StartsWith(t, "End of operator input")) Ending("end of input", 4);
}

ResultEcu &Reader::Ecu(const std::string &id) {
    for (ResultEcu &e : r_->Ecus)
        if (e.Id == id) return e;
    r_->Ecus.push_back(ResultEcu{id, 0, 0, 0});
    return r_->Ecus.back();
}

void Reader::Network(const Entry &e) {
    TracedMessage m;
    if (!ParseTrace(e.Text, &m)) return;
    if (!m.Received) {
        haveRequest_ = true;
        requestUsec_ = m.Usec;
        answered_.clear();
        return;
    }
    const std::string id = EcuId(m);
    if (id.empty()) return;
    if (haveRequest_ && !answered_.count(id)) {
        answered_.insert(id);
        const uint32_t us = m.Usec - requestUsec_;  // the interface's clock wraps at 2^32 µs
        if (us < 60u * 1000u * 1000u) {
            ResultEcu &ecu = Ecu(id);
            const double ms = us / 1000.0;
            ecu.TracedAnswers++;
            tracedTotalMs_[id] += ms;
            if (ms > ecu.TracedLongestMs) ecu.TracedLongestMs = ms;
        }
    } else {
        Ecu(id);
    }
    // The drive-cycle timeline: speed, run time and engine speed, OBDCOND.
    if (!stepOpen_ || m.FirstFrame || m.Indication) return;
    if (!driveClock_) {
        driveClock_ = true;
        driveStartUsec_ = m.Usec;
    }
    const double t = static_cast<uint32_t>(m.Usec - driveStartUsec_) / 1e6;
    const size_t h = HeaderSize(m.Protocol);
    const std::vector<uint8_t> &b = m.Bytes;
    if (b.size() >= h + 3 && b[h] == 0x41) {
        DriveSample s;
        s.TimeS = t;
        if (b[h + 1] == 0x0D) s.SpeedKmh = b[h + 2];
        if (b[h + 1] == 0x1F && b.size() >= h + 4) s.RunTimeS = b[h + 2] << 8 | b[h + 3];
        if (b[h + 1] == 0x0C && b.size() >= h + 4) s.Rpm = (b[h + 2] << 8 | b[h + 3]) / 4;
        if (s.SpeedKmh >= 0 || s.RunTimeS >= 0 || s.Rpm >= 0) drive_.Samples.push_back(s);
    }
    if (h == 4 && b.size() >= h + 5 && b[h] == 0x49 && (b[h + 1] == 0x08 || b[h + 1] == 0x0B))
        drive_.Obdcond.push_back(DriveObdcond{t, id, b[h + 3] << 8 | b[h + 4]});
}

void Reader::Finish() {
    Close();
    if (!drive_.Events.empty()) r_->DriveCycles.push_back(drive_);
    for (ResultEcu &ecu : r_->Ecus)
        if (ecu.TracedAnswers) ecu.TracedAverageMs = tracedTotalMs_[ecu.Id] / ecu.TracedAnswers;
    // The statistics name ECUs that the trace may not show (a log without its trace).
    for (const ResultStatistics &block : r_->Statistics)
        for (const ResultEcuStatistics &s : block.Ecus) Ecu(s.Ecu);
    if (deviceChosen_ >= 1 && deviceChosen_ <= static_cast<long>(deviceNames_.size())) {
        r_->Device.Name = deviceNames_[static_cast<size_t>(deviceChosen_ - 1)];
        if (deviceChosen_ <= static_cast<long>(deviceProtocols_.size()))
            r_->Device.Protocols = deviceProtocols_[static_cast<size_t>(deviceChosen_ - 1)];
    } else if (!deviceNames_.empty()) {
        r_->Device.Name = deviceNames_[0];
        if (!deviceProtocols_.empty()) r_->Device.Protocols = deviceProtocols_[0];
    }
    r_->Complete = !r_->EndedBy.empty();
    bool report = r_->LogFileName == "Vehicle Report.log" || r_->EndedBy == "report";
    if (!report && !r_->Steps.empty()) {
        report = true;
        for (const ResultStep &s : r_->Steps)
            if (s.Section != 0) report = false;
    }
    if (!r_->Runs.empty())
        r_->Verdict = r_->Runs.back().Verdict;
    else
        r_->Verdict = report ? "NONE" : "INCOMPLETE";
}

}  // namespace

bool ReadKavelLog(const std::string &text, LogResults *out, std::string *error) {
    *out = LogResults();
    // A kavel log starts with a time-stamped line of one of its categories
    // (a prompt's line after an empty one).
    size_t first = 0;
    while (first < text.size() && (text[first] == '\n' || text[first] == '\r')) first++;
    if (first == text.size()) {
        *error = "the file is empty";
        return false;
    }
    const size_t firstEnd = text.find('\n', first);
    std::string head = text.substr(first, firstEnd == std::string::npos ? std::string::npos : firstEnd - first);
    if (!head.empty() && head.back() == '\r') head.pop_back();
    long ms;
    size_t at;
    bool known = false;
    if (Stamp(head, &ms, &at))
        for (const CategoryRow &row : kCategories)
            if (head.compare(at, strlen(row.Prefix), row.Prefix) == 0) known = true;
    if (!known) {
        *error = "not a kavel log: it does not begin with a time-stamped line (\"+000000ms INFORMATION: ...\")";
        return false;
    }

    Reader reader(out);
    long number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        reader.Line(line, ++number);
        start = end + 1;
    }
    out->LineCount = number;
    reader.Finish();
    return true;
}
