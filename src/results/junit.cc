// junit.cc - the results as JUnit XML: a test case per test step and one for the run's verdict
#include <cstdio>
#include <string>
#include <vector>

#include "results/markup.h"
#include "results/writers.h"

namespace {

// "line 123  +4567ms  FAILURE: text" for the body of a failure.
std::string Listed(const ResultLine &l) {
    // Two 64-bit numbers take at most 20 characters each and the fixed text 11, so 64 bytes hold
    // the longest head with its end.
    char head[64];
    snprintf(head, sizeof head, "line %ld  %ldms  ", l.Line, l.TimeMs);
    return head + l.Category + ": " + l.Text + "\n";
}

// These are the exact category names the log reader stores. Both kinds weigh the same here, while
// a WARNING, USER WARNING or COMMENT is only output.
bool IsFailure(const ResultLine &l) { return l.Category == "FAILURE" || l.Category == "J2534 FAILURE"; }

// What a test case reports besides passing.
struct Outcome {
    // Points at a string literal, so copies of an Outcome own nothing. The value is both the XML
    // tag and what the counter in ResultsJunitText compares, so a new kind must be added there
    // too.
    const char *Element = nullptr;  // "failure", "error", "skipped"; null: passed
    std::string Message;
    std::string Body;   // the failure lines
    std::string Other;  // the other kept lines (warnings, comments), as system-out
};

// The failure lines into the outcome's body, the others as its output; returns how many failed.
size_t Collect(const std::vector<ResultLine> &lines, Outcome *o) {
    // Both texts keep the order of the log, since each line is appended as it is met.
    size_t failures = 0;
    for (const ResultLine &l : lines) {
        if (IsFailure(l)) {
            o->Body += Listed(l);
            failures++;
        } else {
            o->Other += Listed(l);
        }
    }
    return failures;
}

Outcome StepOutcome(const LogResults &r, const ResultStep &s, bool last) {
    Outcome o;
    const size_t failures = Collect(s.Lines, &o);
    char count[64];
    snprintf(count, sizeof count, "%zu FAILURE line(s)", failures);
    // A verdict written in the log decides first; the number of failure lines decides only for a
    // step with verdict NONE. A step 5.3 without a verdict but with two such lines becomes a
    // failure with the message "Test 5.3: 2 FAILURE line(s)".
    if (s.Verdict == "FAILED") {
        o.Element = "failure";
        o.Message = std::string("Test ") + s.Number + " FAILED: " + count;
    } else if (s.Verdict == "INCOMPLETE") {
        o.Element = "skipped";
        o.Message = std::string("Test ") + s.Number + " INCOMPLETE";
    } else if (s.Verdict == "NONE" && failures) {
        o.Element = "failure";
        o.Message = std::string("Test ") + s.Number + ": " + count;
    } else if (s.Verdict == "NONE" && last && r.EndedBy != "report" && r.EndedBy != "verdict") {
        // Only the last step can be the one the log broke off in, as the others were followed by a
        // further step. Endings "report" and "verdict" are regular ones. Ended by Ctrl-C, step 5.3
        // gives "the log ends in Test 5.3 (Ctrl-C)".
        o.Element = "error";
        o.Message = std::string("the log ends in Test ") + s.Number +
                    (r.EndedBy.empty() ? std::string(" (the log is cut short)") : " (" + r.EndedBy + ")");
    }
    return o;
}

Outcome RunOutcome(const LogResults &r) {
    Outcome o;
    // OtherLines holds just the lines outside every step, so no line is reported both here and in
    // a step's case.
    const size_t failures = Collect(r.OtherLines, &o);
    std::string how = r.EndedBy.empty() ? std::string("the log is cut short") : "ended by " + r.EndedBy;
    // A negative code means that the ending implies none, while 0 is a real one. A run stopped by
    // Ctrl-C reads "ended by Ctrl-C, exit code 32".
    if (r.ExitCode >= 0) how += ", exit code " + std::to_string(r.ExitCode);
    // With verdict NONE, only failure lines outside the steps fail the run; those inside a step
    // are left to that step's own case.
    if (r.Verdict == "FAILED" || (r.Verdict == "NONE" && failures)) {
        o.Element = "failure";
        o.Message = "verdict " + r.Verdict + " (" + how + ")";
    } else if (r.Verdict == "INCOMPLETE") {
        // An incomplete run is an error, unlike an incomplete step, which is skipped.
        o.Element = "error";
        o.Message = "verdict INCOMPLETE (" + how + ")";
    }
    return o;
}

void TestCase(std::string &out, const std::string &classname, const std::string &name, double seconds,
              const Outcome &o) {
    char time[32];
    snprintf(time, sizeof time, "%.3f", seconds);
    out += "    <testcase classname=\"" + Markup(classname) + "\" name=\"" + Markup(name) + "\" time=\"" + time + "\"";
    // A passed case without other lines needs no children, so its tag closes itself.
    if (!o.Element && o.Other.empty()) {
        out += "/>\n";
        return;
    }
    out += ">\n";
    if (o.Element) {
        out += std::string("      <") + o.Element + " message=\"" + Markup(o.Message) + "\"";
        if (o.Body.empty()) {
            out += "/>\n";
        } else {
            out += ">" + Markup(o.Body) + "</" + o.Element + ">\n";
        }
    }
    // The output follows the failure, error or skipped element, the order that JUnit schemas
    // expect.
    if (!o.Other.empty()) out += "      <system-out>" + Markup(o.Other) + "</system-out>\n";
    out += "    </testcase>\n";
}

}  // namespace

std::string ResultsJunitText(const LogResults &r) {
    // The cases are built apart from the document, because the opening tags before them carry
    // totals known only after the last case.
    std::string cases;
    int failures = 0, errors = 0, skipped = 0;
    auto count = [&](const Outcome &o) {
        // A passed case has a null Element, which must not reach the string constructor below.
        if (!o.Element) return;
        const std::string e = o.Element;
        failures += e == "failure";
        errors += e == "error";
        skipped += e == "skipped";
    };
    for (size_t i = 0; i < r.Steps.size(); i++) {
        const ResultStep &s = r.Steps[i];
        const Outcome o = StepOutcome(r, s, i + 1 == r.Steps.size());
        count(o);
        // A step lasts until the next one starts in the same part of the log.
        double seconds = 0;
        // TimeMs starts again from a new origin at each log header, so the next step can have a
        // smaller time; the duration then stays 0, as it does for the last step. Starts at 12000
        // and 15500 give 3.5 seconds, written as "3.500".
        if (i + 1 < r.Steps.size() && r.Steps[i + 1].TimeMs >= s.TimeMs)
            seconds = (r.Steps[i + 1].TimeMs - s.TimeMs) / 1000.0;
        TestCase(cases, "kavel.section" + std::to_string(s.Section), "Test " + s.Number + " " + s.Title, seconds, o);
    }
    const Outcome run = RunOutcome(r);
    count(run);
    TestCase(cases, "kavel.run", "Run verdict " + r.Verdict, 0, run);

    const std::string name = "kavel " + (r.LogFileName.empty() ? std::string("log") : r.LogFileName);
    // The one added is the run's verdict, so the total matches the cases written even for a log
    // without steps.
    const std::string tests = std::to_string(r.Steps.size() + 1);
    // There is a single suite, so the same totals serve both it and the enclosing element.
    const std::string counts = " tests=\"" + tests + "\" failures=\"" + std::to_string(failures) + "\" errors=\"" +
                               std::to_string(errors) + "\" skipped=\"" + std::to_string(skipped) + "\"";
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<testsuites name=\"kavel\"" + counts + ">\n";
    out += "  <testsuite name=\"" + Markup(name) + "\"" + counts + ">\n";
    out += "    <properties>\n";
    auto property = [&](const char *key, const std::string &value) {
        out += std::string("      <property name=\"") + key + "\" value=\"" + Markup(value) + "\"/>\n";
    };
    property("verdict", r.Verdict);
    property("exit_code", r.ExitCode < 0 ? std::string("none") : std::to_string(r.ExitCode));
    property("ended_by", r.EndedBy);
    property("version", r.Version);
    property("device", r.Device.Name);
    property("protocol", r.Protocol);
    out += "    </properties>\n";
    out += cases;
    out += "  </testsuite>\n</testsuites>\n";
    return out;
}
