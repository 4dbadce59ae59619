// demo_run.cc - the course and statistics that the demo's unattended run of the compliant car must log
#include "tests/support/demo_run.h"

#include <algorithm>
#include <regex>

namespace {

// The steps of the demo's run in order. Columns: the step's number; its
// title, as its header shows it.
struct DemoStep {
    // Kept as text because the numbers are labels: "5.1" and "5.10" are different steps, and as
    // decimal values they would be equal.
    const char *Number;
    // Brings its own outer parentheses, so AddSteps puts only a space before it and " ****" after
    // it.
    const char *Title;
};
// Row order is the order of the expected outline, so a step moved here moves both of its lines
// there. The number alone appears in the verdict line; the title appears only in the header line.
constexpr DemoStep kStaticSteps[] = {
    {"5.1", "(MIL bulb check, Engine Off, No DTC set)"},
    {"5.2", "(Determine Protocol, Ignition On, Engine Off)"},
    {"5.3", "(Clear DTCs (Service $04), Engine Off)"},
    {"5.4", "(Verify MIL status bit, Verify no Permanent DTCs, Engine Off)"},
    {"5.5", "(Verify Monitor Test Results (Service $06), Engine Off)"},
    {"5.6", "(Verify Diagnostic Data (Service $01), Engine Off)"},
    {"5.7", "(Verify Control of System, Test or Component (Service $08), Engine Off)"},
    {"5.8", "(Determine Protocol, Engine Running)"},
    {"5.9", "(Clear DTCs (Service $04), Engine Running)"},
    {"5.10", "(Verify Diagnostic Data (Service $01), Engine Running)"},
    {"5.11", "(Verify Freeze Frame Data (Service $02), Engine Running)"},
    {"5.12", "(Verify Stored DTCs (Service $03), Engine Running)"},
    {"5.13", "(Verify Oxygen Sensor Monitoring Test Results (Service $05), Engine Running)"},
    {"5.14", "(Verify Monitor Test Results (Service $06), Engine Running)"},
    {"5.15", "(Verify Pending DTCs (Service $07), Engine Running)"},
    {"5.16", "(Verify Control of System, Test or Component (Service $08), Engine Running)"},
    {"5.17", "(Verify Vehicle Information (Service $09), Engine Running)"},
    {"5.18", "(Verify Diagnostic Data (Service $01) in reverse order)"},
    {"5.19", "(Verify Diagnostic Data (Service $01) idle message timing)"},
    {"5.20", "(Verify Diagnostic Data (Service $01) burst message timing)"},
    {"5.21", "(Verify Reserved/Unused Services, Engine Running)"},
    {"6.1", "(Induce Fault)"},
    {"6.2", "(Determine Protocol, Engine Running)"},
    {"6.3", "(Verify Pending DTCs (Service $07), Engine Running)"},
    {"6.4", "(Verify Stored DTCs (Service $03), Engine Running)"},
    {"6.5", "(Verify Freeze Frame Data (Service $02), Engine Running)"},
    {"7.1", "(Continue to induce fault)"},
    {"7.2", "(Determine Protocol, Engine Running)"},
    {"7.3", "(Verify Pending DTCs (Service $07), Engine Running)"},
    {"7.4", "(Verify Stored DTCs (Service $03), Engine Running)"},
    {"7.5", "(Verify Freeze Frame Data (Service $02), Engine Running)"},
    {"8.1", "(Repair Fault and Complete One Drive Cycle, MIL Illuminated)"},
    {"8.2", "(Determine Protocol, Engine Running)"},
    {"8.3", "(Verify Pending DTCs (Service $07), Engine Running)"},
    {"8.4", "(Verify Stored DTCs (Service $03), Engine Running)"},
    {"8.5", "(Verify Freeze Frame Data (Service $02), Engine Running)"},
    {"8.6", "(Verify Permanent DTCs (Service $0A), Engine Running)"},
    {"9.1", "(Complete Two or More Additional Drive Cycles)"},
    {"9.2", "(Determine Protocol, Engine Running)"},
    {"9.3", "(Verify Pending DTCs (Service $07), Engine Running)"},
    {"9.4", "(Verify Stored DTCs (Service $03), Engine Running)"},
    {"9.5", "(Verify Freeze Frame Data (Service $02), Engine Running)"},
    {"9.6", "(Verify Permanent DTCs (Service $0A), Engine Running)"},
    {"9.7", "(Complete Static Test or Continue to Permanent Code Drive Cycle)"},
    {"9.8", "(Induce Circuit Fault to Set Pending DTC)"},
    {"9.9", "(Determine Protocol, Engine Off)"},
    {"9.10", "(Verify Stored DTCs (Service $03), Engine Off)"},
    {"9.11", "(Verify Permanent DTCs (Service $0A), Engine Off)"},
    {"9.12", "(Repair Circuit Fault)"},
    {"9.13", "(Determine Protocol and Clear DTCs (Service $04), Engine Off)"},
    {"9.14", "(Verify MIL Status, Engine Off)"},
    {"9.15", "(Verify Permanent DTCs (Service $0A), Engine Off)"},
    {"9.16", "(Complete One Driving Cycle With Fault Repaired)"},
    {"9.17", "(Determine Protocol, Engine Running)"},
    {"9.18", "(Verify Permanent DTCs (Service $0A), Engine Running)"},
    {"9.19", "(Complete Permanent Code Drive Cycle)"},
    {"9.20", "(Key On)"},
    {"9.21", "(Determine Protocol, Engine Running)"},
    {"9.22", "(Verify Permanent DTCs (Service $0A), Engine Running)"},
    {"9.23", "(Clear DTCs (Service $04) with Engine Off)"},
};
// The title of step 11.3 is two adjacent string literals that the compiler joins into one. A comma
// between them would give the row one initializer too many.
constexpr DemoStep kDynamicSteps[] = {
    {"10.1", "(Establish Communication, Engine Off)"},
    {"10.2", "(Verify Diagnostic Data (Service $01), Engine Off)"},
    {"10.3", "(Verify Vehicle Information (Service $09), Engine Off)"},
    {"10.4", "(Request current powertrain diagnostic data (Service $01), Engine Off)"},
    {"10.5", "(Clear DTCs (Service $04), Engine Off)"},
    {"10.6", "(Verify IM Readiness (Service $01), Engine Off)"},
    {"10.7", "(Verify Monitor Test Results (Service $06), Engine Off)"},
    {"10.8", "(Verify Pending DTCs (Service $07), Engine Off)"},
    {"10.9", "(Verify DTCs (Service $03), Engine Off)"},
    {"10.10", "(Verify Vehicle Information (Service $09), Engine Off)"},
    {"10.11", "(Establish Communication, Engine Running)"},
    {"10.12", "(Complete CARB drive cycle)"},
    {"10.13", "(Verify Diagnostic Data (Service $01), Engine Running)"},
    {"10.14", "(Verify Vehicle Information (Service $09), Engine Running)"},
    {"11.1", "(Verify performance counters)"},
    {"11.2", "(Manufacture Specific Drive Cycle)"},
    {"11.3", "(Turn engine off to allow drive cycle data to be collected without it changing during data collection "
             "process.))"},
    {"11.4", "(Re-establish communication, ignition on, engine off)"},
    {"11.5", "(Verify Diagnostic Data (Service $01), Engine Off)"},
    {"11.6", "(Verify Monitor Test Results (Service $06), Engine Off)"},
    {"11.7", "(Verify Vehicle Information (Sevice $09), Engine Off)"},
    {"11.8", "(Verify Diagnostic Data (Service $01), Engine Off)"},
    {"11.9", "(Verify DTCs (Service $03), Engine Off)"},
    {"11.10", "(Verify Pending DTCs (Service $07), Engine Off)"},
    {"11.11", "(Clear DTCs (Service $04), Engine Off)"},
    {"11.12", "(Verify Vehicle Information (Service $09), Engine Off)"},
};

// Taking the table by reference to an array lets the compiler deduce N, so rows can be added to
// either table without a count to keep in step. The lines are appended to whatever `out` already
// holds.
template <size_t N>
void AddSteps(std::vector<std::string> *out, const DemoStep (&steps)[N]) {
    for (const DemoStep &s : steps) {
        // The first row of kStaticSteps gives "TEST: **** Test 5.1 (MIL bulb check, Engine Off, No
        // DTC set) ****". The std::string at the front is needed because two plain char pointers
        // cannot be added.
        out->push_back(std::string("TEST: **** Test ") + s.Number + " " + s.Title + " ****");
        // The same row gives "RESULTS: **** Test 5.1 PASSED ****". Both lines begin with prefixes
        // that RunOutline keeps, so an outline taken from a log can equal this one.
        out->push_back(std::string("RESULTS: **** Test ") + s.Number + " PASSED ****");
    }
}

// Giving rfind position 0 lets it match only at the very start, so the rest of the line is not
// searched. A line shorter than `start` yields false.
bool StartsWith(const std::string &line, const char *start) { return line.rfind(start, 0) == 0; }

// The statistics block of a demo log, a pattern a line, from the first ECU's
// heading to the compliance type. The figures of the response times vary
// with the machine's timing in real time; every other line is exact.
std::vector<std::string> StatisticsPatterns(int failures, int comments) {
    // The figures must have at least one digit but may have any value: "12msec (340 requests)"
    // fits. The parentheses are escaped because a regex would otherwise take them as a group and
    // not as characters of the line.
    const std::string times = "RESULTS: Average Initial Response Time = [0-9]+msec \\([0-9]+ requests\\)";
    std::vector<std::string> p;
    // The order of the ECUs matters, as the caller compares line by line. 7E8 contributes nine
    // patterns, 7E9 eight because it has no VIN line, and the closing lines six: 23 in all.
    for (const char *ecu : {"7E8", "7E9"}) {
        p.push_back(std::string("RESULTS: ECU ") + ecu + ":");
        p.push_back(times);
        p.push_back("RESULTS: Longest Initial Response Time = [0-9]+msec");
        // The run of spaces before "=" is part of the pattern, so the column alignment of the log
        // is checked along with the zero.
        p.push_back("RESULTS: Responses Out Of Range        = 0");
        p.push_back("RESULTS: Responses Sooner Than Allowed = 0");
        p.push_back("RESULTS: Responses Later  Than Allowed = 0");
        // The conversion to std::string makes this compare the text; == on two char pointers would
        // compare addresses.
        if (std::string(ecu) == "7E8") {
            p.push_back("RESULTS: VIN     = 1KAVLSM25NC000042");
            // An unescaped "$" is the regex's end anchor, so the pattern could not match the
            // dollar signs in the line.
            p.push_back("RESULTS: CVN     = \\$1A \\$2B \\$3C \\$4D");
            p.push_back("RESULTS: CALID   = KAVELECM22000001");
        } else {
            p.push_back("RESULTS: CVN     = \\$5E \\$6F \\$70 \\$81");
            p.push_back("RESULTS: CALID   = KAVELTCM22000001");
        }
    }
    p.push_back("RESULTS: Total number of USER WARNINGS = 0\\.");
    p.push_back("RESULTS: Total number of J2534 FAILURES = 0\\.");
    p.push_back("RESULTS: Total number of WARNINGS = 0\\.");
    // The caller's count becomes part of the pattern. With `failures` 2 the line must end in "=
    // 2."; "= 20." does not fit, since the escaped full stop has to follow the digit directly.
    p.push_back("RESULTS: Total number of FAILURES = " + std::to_string(failures) + "\\.");
    p.push_back("RESULTS: Total number of COMMENTS = " + std::to_string(comments) + "\\.");
    p.push_back("RESULTS: What type of compliance test is to be performed\\?  US OBD II");
    return p;
}

}  // namespace

// Prefixes are tested at the start of each line, so a stamp left in front would hide the line.
// Repeated lines stay and nothing is sorted. As the expected outlines hold no FAILURE lines, a
// single one in the log is enough to make the two differ.
std::vector<std::string> RunOutline(const std::vector<std::string> &lines) {
    std::vector<std::string> outline;
    for (const std::string &l : lines)
        if (StartsWith(l, "TEST: **** ") || StartsWith(l, "RESULTS: **** ") || StartsWith(l, "FAILURE: ") ||
            StartsWith(l, "J2534 FAILURE: "))
            outline.push_back(l);
    return outline;
}

std::vector<std::string> DemoStaticOutline() {
    std::vector<std::string> out;
    AddSteps(&out, kStaticSteps);
    // This line also starts with "RESULTS: **** ", so RunOutline keeps it. The 60 static steps at
    // two lines each and this one make 121 lines.
    out.push_back("RESULTS: **** All Kavel-3 Static Tests PASSED ****");
    return out;
}

std::vector<std::string> DemoDynamicOutline() {
    std::vector<std::string> out;
    AddSteps(&out, kDynamicSteps);
    // With 26 dynamic steps the outline comes to 53 lines, this one last.
    out.push_back("RESULTS: **** All Kavel-3 Dynamic Tests PASSED ****");
    return out;
}

// Cuts the block out of the log, then compares it with the patterns position by position. One line
// too many or too few therefore shifts all that follow, and a single cause can be reported as
// several differing lines; the first one reported is the place to look.
std::string DemoStatisticsProblems(const std::vector<std::string> &lines, int failures, int comments) {
    std::vector<std::string> block;  // the block's lines, blank ones left out
    // The heading must equal the whole line, and the first such line in the log starts the block.
    auto first = std::find(lines.begin(), lines.end(), "RESULTS: ECU 7E8:");
    if (first == lines.end()) return "no statistics block (no line \"RESULTS: ECU 7E8:\")";
    // The block runs up to the next verdict line, or to the end of the log if none follows. Blank
    // lines are dropped here, so they neither count as differences nor take a number in the
    // report.
    for (auto l = first; l != lines.end() && !StartsWith(*l, "RESULTS: **** "); ++l)
        if (!l->empty()) block.push_back(*l);
    const std::vector<std::string> patterns = StatisticsPatterns(failures, comments);
    std::string problems;
    for (size_t i = 0; i < std::max(block.size(), patterns.size()); i++) {
        const std::string line = i < block.size() ? block[i] : "(no line)";
        // The size test must come first, because it keeps patterns[i] from being read past the
        // end. regex_match requires the pattern to cover the whole line, so extra text at either
        // end counts as a difference.
        if (i >= patterns.size() || !std::regex_match(line, std::regex(patterns[i])))
            problems += "statistics line " + std::to_string(i + 1) + ": \"" + line + "\", expected " +
                        (i < patterns.size() ? patterns[i] : "no more lines") + "\n";
    }
    return problems;
}
