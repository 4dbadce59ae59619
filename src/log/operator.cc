// operator.cc - the operator's rule file: answers for prompts, and the actions taken before them
#include "log/operator.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "log/log.h"
#include "log/printable.h"
#include "platform/command.h"
#include "platform/console.h"

void (*gOperatorEndHandler)(int code, const char *message) = nullptr;
char gOperatorCommandFolder[OPERATOR_FOLDER_SIZE] = "";

namespace {

// How a rule names its prompt, in the order rules are chosen: a question
// number beats the whole text, which beats the longest matching start.
enum RuleMatch { MATCH_QUESTION = 0, MATCH_PROMPT = 1, MATCH_STARTS = 2 };

// One rule of the file. Columns: how it names the prompt; the question
// number ("Q03"), the whole text or its start, with white space as one
// blank; the answers, used in turn (the last one again and again); the
// command run before each answer (empty: none); how often it has answered.
struct OperatorRule {
    RuleMatch Match;
    std::string Text;
    std::vector<std::string> Answers;
    std::vector<std::string> Command;
    size_t Used = 0;
};

bool gActive = false;
std::vector<OperatorRule> gRules;  // the loaded rule file
std::string gPrompt;               // the text of the prompt being asked
std::string gLastPrompt;           // the prompt the latest answer was for
std::string gLastAnswer;
uint32_t gLinesAtLastAnswer = 0;   // LogLinesWritten() when it was given

// `text` with every run of white space as one blank, none at the ends.
std::string Normalised(const std::string &text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// "Q03" for a question's text "(Q03) Enter ...", "" for any other prompt.
std::string QuestionNumber(const std::string &prompt) {
    if (prompt.size() >= 5 && prompt[0] == '(' && prompt[1] == 'Q' && isdigit(static_cast<unsigned char>(prompt[2])) &&
        isdigit(static_cast<unsigned char>(prompt[3])) && prompt[4] == ')')
        return prompt.substr(1, 3);
    return "";
}

bool Fail(std::string *error, size_t index, const std::string &why) {
    *error = "rule " + std::to_string(index + 1) + ": " + why;
    return false;
}

bool ReadRule(const nlohmann::json &j, size_t index, OperatorRule *rule, std::string *error) {
    if (!j.is_object()) return Fail(error, index, "not an object");
    int named = 0;
    for (const auto &[key, value] : j.items()) {
        if (key == "question" || key == "prompt" || key == "starts") {
            if (!value.is_string() || value.get<std::string>().empty())
                return Fail(error, index, "\"" + key + "\" must be a text");
            named++;
            rule->Match = key == "question" ? MATCH_QUESTION : key == "prompt" ? MATCH_PROMPT : MATCH_STARTS;
            rule->Text = Normalised(value.get<std::string>());
        } else if (key == "answer") {
            if (!value.is_string()) return Fail(error, index, "\"answer\" must be a text");
            rule->Answers = {value.get<std::string>()};
        } else if (key == "answers") {
            if (!value.is_array() || value.empty()) return Fail(error, index, "\"answers\" must be a list of texts");
            rule->Answers.clear();
            for (const auto &a : value) {
                if (!a.is_string()) return Fail(error, index, "\"answers\" must be a list of texts");
                rule->Answers.push_back(a.get<std::string>());
            }
        } else if (key == "run") {
            if (!value.is_array() || value.empty())
                return Fail(error, index, "\"run\" must be a list: the program and its arguments");
            for (const auto &a : value) {
                if (!a.is_string() || a.get<std::string>().empty())
                    return Fail(error, index, "\"run\" must be a list of texts, none empty");
                rule->Command.push_back(a.get<std::string>());
            }
        } else if (key != "note") {
            return Fail(error, index, "unknown key \"" + key + "\"");
        }
    }
    if (named != 1) return Fail(error, index, "needs exactly one of \"question\", \"prompt\" and \"starts\"");
    if (rule->Match == MATCH_QUESTION && QuestionNumber("(" + rule->Text + ")") != rule->Text)
        return Fail(error, index, "\"question\" is a question number such as \"Q03\"");
    if (rule->Answers.empty()) rule->Answers = {""};  // Enter
    for (const std::string &a : rule->Answers)
        if (a.size() > ANSWER_LINE_MAX || a.find_first_of("\r\n") != std::string::npos)
            return Fail(error, index, "an answer is one line of at most 254 characters");
    return true;
}

// The rule for `prompt`, or null.
OperatorRule *Find(const std::string &prompt) {
    const std::string number = QuestionNumber(prompt);
    const std::string text = Normalised(prompt);
    OperatorRule *best = nullptr;
    for (OperatorRule &r : gRules) {
        bool matches = false;
        switch (r.Match) {
        case MATCH_QUESTION: matches = !number.empty() && r.Text == number; break;
        case MATCH_PROMPT: matches = r.Text == text; break;
        case MATCH_STARTS: matches = text.compare(0, r.Text.size(), r.Text) == 0; break;
        }
        if (!matches) continue;
        if (!best || r.Match < best->Match || (r.Match == MATCH_STARTS && best->Match == MATCH_STARTS &&
                                                r.Text.size() > best->Text.size()))
            best = &r;
    }
    return best;
}

// Ends the program through the run flow's handler; returns -1 without one.
int End(int code, const char *why, const std::string &prompt) {
    char shown[PrintableSize(400)];
    const std::string one = Normalised(prompt);
    ShowableText(one.c_str(), one.size() < 400 ? one.size() : 400, shown, sizeof shown);
    char message[sizeof shown + 256];
    snprintf(message, sizeof message, "%s: \"%s\"", why, shown);
    if (gOperatorEndHandler) gOperatorEndHandler(code, message);
    return -1;
}

}  // namespace

bool LoadOperatorRules(const char *path, std::string *error) {
    ClearOperatorRules();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = std::string("cannot read ") + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded()) {
        *error = "not JSON";
        return false;
    }
    if (!j.is_object() || !j.contains("rules") || !j["rules"].is_array()) {
        *error = "the file is an object with a list \"rules\"";
        return false;
    }
    for (const auto &[key, value] : j.items())
        if (key != "rules" && key != "note") {
            *error = "unknown key \"" + key + "\"";
            return false;
        }
    std::vector<OperatorRule> rules;
    for (size_t i = 0; i < j["rules"].size(); i++) {
        OperatorRule rule{MATCH_PROMPT, "", {}, {}, 0};
        if (!ReadRule(j["rules"][i], i, &rule, error)) return false;
        rules.push_back(rule);
    }
    gRules = rules;
    gActive = true;
    return true;
}

void ClearOperatorRules() {
    gRules.clear();
    gActive = false;
    gPrompt.clear();
    gLastPrompt.clear();
    gLastAnswer.clear();
}

bool OperatorRulesActive() { return gActive; }

void OperatorPrompt(const char *text) { gPrompt = text ? text : ""; }

int OperatorAnswer(char *buf, size_t size) {
    if (size == 0) return -1;
    buf[0] = '\0';
    const std::string prompt = gPrompt;
    OperatorRule *rule = Find(prompt);
    if (!rule) return End(EXIT_NO_OPERATOR_RULE, "No operator rule answers the prompt", prompt);
    const std::string &answer = rule->Answers[rule->Used < rule->Answers.size() ? rule->Used : rule->Answers.size() - 1];
    // The same prompt again with nothing logged since, to be given the same
    // answer: kavel refused it, and would refuse it for ever.
    if (!gLastPrompt.empty() && Normalised(prompt) == gLastPrompt && answer == gLastAnswer &&
        LogLinesWritten() == gLinesAtLastAnswer)
        return End(EXIT_NO_OPERATOR_RULE, "The operator rule's answer was not accepted", prompt);
    rule->Used++;
    gLastPrompt = Normalised(prompt);
    gLastAnswer = answer;
    gLinesAtLastAnswer = LogLinesWritten();
    if (!rule->Command.empty()) {
        std::string shown = "kavel: operator rule runs:";
        std::vector<const char *> argv;
        for (const std::string &a : rule->Command) {
            argv.push_back(a.c_str());
            shown += " " + a;
        }
        argv.push_back(nullptr);
        ConsoleWrite((shown + "\n").c_str());
        const int code = PlatformRunCommand(argv.data(), gOperatorCommandFolder[0] ? gOperatorCommandFolder : nullptr);
        if (code != 0) {
            char why[160];
            snprintf(why, sizeof why, "The operator rule's command failed (%s %d) at the prompt",
                     code < 0 ? "not run, code" : "exit code", code);
            return End(EXIT_OPERATOR_COMMAND, why, prompt);
        }
    }
    snprintf(buf, size, "%s", answer.c_str());
    ConsoleWrite((answer + "\n").c_str());  // the answer shows as if typed
    return static_cast<int>(strlen(buf));
}
