// kavel_report.cc - kavel-report: the results of any kavel log as JSON, JUnit XML and an HTML page
#include <cstdio>
#include <cstring>
#include <string>

#include "log/version.h"
#include "results/beside.h"
#include "results/results.h"
#include "results/writers.h"

namespace {

// The exit codes of kavel-report.
constexpr int REPORT_OK = 0;           // every file was written
constexpr int REPORT_WRITE_FAILED = 1; // an output file could not be written
constexpr int REPORT_NOT_A_LOG = 2;    // the input cannot be read or is not a kavel log
constexpr int REPORT_USAGE = 3;        // the command line is wrong

// Repeats the options parsed in main and the exit codes above, so a change to either must be made
// here too.
const char kUsage[] =
    "usage: kavel-report [--json FILE | --no-json] [--junit FILE] [--html[=FILE]] LOG\n"
    "       kavel-report --help | --version\n"
    "\n"
    "Reads the kavel log LOG and writes its results:\n"
    "  (default)       the JSON results file beside the log (LOG without .log, and .json)\n"
    "  --json FILE     the JSON results file as FILE instead\n"
    "  --no-json       no JSON results file\n"
    "  --junit FILE    JUnit XML: one test case per test step, and one for the run's verdict\n"
    "  --html[=FILE]   one self-contained HTML page (default: beside the log, .html)\n"
    "\n"
    "Exit codes: 0 written, 1 a file could not be written, 2 LOG cannot be read or is not\n"
    "a kavel log, 3 the command line is wrong.\n";

// "--name=VALUE" or "--name VALUE": the value, advancing `i` past it; null when missing.
const char *Value(int argc, char **argv, int *i, const char *name) {
    // The result points into argv, so it needs no freeing and stays valid for the whole run.
    const size_t n = strlen(name);
    const char *arg = argv[*i];
    if (strncmp(arg, name, n) != 0) return nullptr;
    // "--json=" gives an empty string, not null, which is why the callers also test the first
    // character.
    if (arg[n] == '=') return arg + n + 1;
    // A longer name that merely begins the same, such as "--jsonx", is refused here, as is an
    // option that ends the command line.
    if (arg[n] != '\0' || *i + 1 >= argc) return nullptr;
    // Moving the caller's index keeps its loop from reading the value again as the log's name.
    return argv[++*i];
}

bool Write(const std::string &path, const std::string &text, const char *what) {
    if (WriteWholeFile(path, text)) {
        printf("kavel-report: %s written to %s\n", what, path.c_str());
        return true;
    }
    fprintf(stderr, "kavel-report: cannot write the %s to %s\n", what, path.c_str());
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    std::string log, json, junit, html;
    bool wantJson = true, wantHtml = false;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        const char *v;
        // Options act in the order given: help after a wrong option is not reached, and help
        // before one hides it.
        if (!strcmp(arg, "--help") || !strcmp(arg, "-h")) {
            fputs(kUsage, stdout);
            return REPORT_OK;
        }
        if (!strcmp(arg, "--version")) {
            printf("kavel-report %s (%s %s, build %s)\n", KAVEL_VERSION, KAVEL_PRODUCT, KAVEL_BUILD_DATE, KavelBuildId());
            return REPORT_OK;
        }
        if (!strcmp(arg, "--no-json")) {
            // This wins over --json FILE in either order, because the path is looked at only while
            // wantJson is set.
            wantJson = false;
        } else if (!strcmp(arg, "--html")) {
            // The bare form takes no following word: in "--html run.log" that word is the log. The
            // page's path is worked out from the log's name once parsing is done.
            wantHtml = true;
        } else if (!strncmp(arg, "--html=", 7) && arg[7]) {
            wantHtml = true;
            html = arg + 7;
        } else if (!strncmp(arg, "--junit", 7) && (v = Value(argc, argv, &i, "--junit")) && *v) {
            junit = v;
        } else if (!strncmp(arg, "--json", 6) && (v = Value(argc, argv, &i, "--json")) && *v) {
            json = v;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            // An empty or missing value for --json or --junit also falls through to here. The
            // message names the option itself, since arg was taken before Value could advance the
            // index.
            fprintf(stderr, "kavel-report: unknown option or missing value: %s\n%s", arg, kUsage);
            return REPORT_USAGE;
        } else if (log.empty()) {
            // A lone "-" does not count as an option and is taken as the log's name.
            log = arg;
        } else {
            fprintf(stderr, "kavel-report: one log at a time (%s and %s)\n%s", log.c_str(), arg, kUsage);
            return REPORT_USAGE;
        }
    }
    if (log.empty()) {
        fprintf(stderr, "kavel-report: no log given\n%s", kUsage);
        return REPORT_USAGE;
    }

    std::string text, error;
    if (!ReadWholeFile(log, &text)) {
        fprintf(stderr, "kavel-report: cannot read %s\n", log.c_str());
        return REPORT_NOT_A_LOG;
    }
    LogResults results;
    // The error text is set only when the reader returns false, and the results are reset before
    // anything is read into them.
    if (!ReadKavelLog(text, &results, &error)) {
        fprintf(stderr, "kavel-report: %s: %s\n", log.c_str(), error.c_str());
        return REPORT_NOT_A_LOG;
    }
    // The verdict is only printed and has no part in the exit code: a report on a FAILED run still
    // ends with 0 once its files are written.
    printf("kavel-report: %s: %s, %zu test step(s), %ld FAILURE line(s)%s\n", log.c_str(), results.Verdict.c_str(),
           results.Steps.size(), results.Failures + results.J2534Failures,
           results.Complete ? "" : " (the log is cut short)");

    // Each Write stands to the left of "&& ok" so that it runs even after an earlier one failed.
    // If the JSON file cannot be written, the JUnit file is still tried and the program ends with
    // 1.
    bool ok = true;
    if (wantJson)
        ok = Write(json.empty() ? ResultsPathFor(log, ".json") : json,
                   ResultsJsonText(results, ResultsWriter{"kavel-report", KAVEL_VERSION, KavelBuildId()}),
                   "JSON results") && ok;
    // JUnit has no default place beside the log, so the path itself serves as the switch.
    if (!junit.empty()) ok = Write(junit, ResultsJunitText(results), "JUnit XML") && ok;
    if (wantHtml) ok = Write(html.empty() ? ResultsPathFor(log, ".html") : html, ResultsHtmlText(results), "HTML report") && ok;
    return ok ? REPORT_OK : REPORT_WRITE_FAILED;
}
