// results_check.cc - a results file checked against its schema and against the log it came from
#include "tests/support/results_check.h"

#include <cctype>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/json_schema.h"

namespace {

using nlohmann::json;

// The log's own lines of one kind, found here without the results' reader:
// line number -> the text after the prefix (the message's first line).
std::map<long, std::string> LinesOf(const std::string &log, const std::string &prefix) {
    std::map<long, std::string> out;
    std::stringstream ss(log);
    std::string line;
    long number = 0;
    while (std::getline(ss, line)) {
        number++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 10 || line[0] != '+') continue;
        const size_t ms = line.find("ms ");
        if (ms == std::string::npos || line.compare(ms + 3, prefix.size(), prefix) != 0) continue;
        out[number] = line.substr(ms + 3 + prefix.size());
    }
    return out;
}

std::string FirstLine(const std::string &text) { return text.substr(0, text.find('\n')); }

}  // namespace

const std::string &ResultsSchemaText() {
    static const std::string text = [] {
        std::ifstream in(KAVEL_RESULTS_SCHEMA);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }();
    return text;
}

std::string ResultsProblems(const std::string &log, const std::string &text, int exitCode) {
    const json schema = json::parse(ResultsSchemaText(), nullptr, false);
    if (schema.is_discarded()) return "the schema is not JSON";
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) return "the results are not JSON";
    std::string problem = SchemaProblem(schema, j);
    if (!problem.empty()) return "schema: " + problem;

    // The FAILURE lines, each once, none invented.
    std::map<long, std::string> failures = LinesOf(log, "FAILURE: ");
    for (const auto &[n, t] : LinesOf(log, "J2534 FAILURE:  ")) failures[n] = t;
    std::map<long, std::string> found;
    auto collect = [&](const json &lines) {
        for (const json &l : lines) {
            const std::string c = l["category"];
            if (c != "FAILURE" && c != "J2534 FAILURE") continue;
            if (found.count(l["line"].get<long>())) problem += "line " + l["line"].dump() + " twice; ";
            found[l["line"].get<long>()] = FirstLine(l["text"].get<std::string>());
        }
    };
    for (const json &s : j["steps"]) collect(s["lines"]);
    collect(j["other_lines"]);
    for (const auto &[n, t] : failures) {
        auto it = found.find(n);
        std::string want = t;
        while (!want.empty() && (want.back() == ' ' || want.back() == '\t')) want.pop_back();
        if (it == found.end()) problem += "the FAILURE of line " + std::to_string(n) + " is missing: " + t + "; ";
        else if (it->second != want) problem += "line " + std::to_string(n) + " reads \"" + it->second + "\"; ";
    }
    for (const auto &[n, t] : found)
        if (!failures.count(n)) problem += "line " + std::to_string(n) + " is no FAILURE of the log: " + t + "; ";
    const long counted = j["counts"]["failures"].get<long>() + j["counts"]["j2534_failures"].get<long>();
    if (counted != static_cast<long>(failures.size())) problem += "the counts do not match the FAILURE lines; ";

    // Every step header is a step, every step verdict its verdict.
    const std::map<long, std::string> headers = LinesOf(log, "TEST: **** Test ");
    std::map<long, std::string> steps, verdicts;
    for (const json &s : j["steps"]) {
        steps[s["line"].get<long>()] = s["number"];
        if (!s["verdict_line"].is_null()) verdicts[s["verdict_line"].get<long>()] = s["verdict"];
    }
    // A header's text starts with S.N (a log cut inside a header may keep no more).
    auto numbered = [](const std::string &t) {
        size_t i = 0;
        while (i < t.size() && isdigit(static_cast<unsigned char>(t[i]))) i++;
        if (i == 0 || i >= t.size() || t[i] != '.') return false;
        size_t j = ++i;
        while (j < t.size() && isdigit(static_cast<unsigned char>(t[j]))) j++;
        return j > i && (j == t.size() || t[j] == ' ');
    };
    size_t headerCount = 0;
    for (const auto &[n, t] : headers) {
        if (!numbered(t)) continue;
        headerCount++;
        if (!steps.count(n) || t.rfind(steps[n], 0) != 0) problem += "the header of line " + std::to_string(n) + " is no step; ";
    }
    if (steps.size() != headerCount) problem += "steps that are no header; ";
    for (const auto &[n, t] : LinesOf(log, "RESULTS: **** Test "))
        if (t.size() < 4 || t.compare(t.size() - 4, 4, "****") != 0)
            continue;  // cut short
        else if (!verdicts.count(n))
            problem += "the verdict of line " + std::to_string(n) + " is no step's; ";
        else if (t.find(" " + verdicts[n] + " ****") == std::string::npos)
            problem += "the verdict of line " + std::to_string(n) + " is another step's; ";

    const json want = exitCode < 0 ? json(nullptr) : json(exitCode);
    if (exitCode != RESULTS_ANY_EXIT_CODE && j["exit_code"] != want) problem += "exit code " + j["exit_code"].dump() + ", expected " + want.dump() + "; ";
    return problem;
}
