// writers.h - the results of a log as the files people and lab systems read: JSON, JUnit XML, HTML
#pragma once

#include <string>

#include "results/results.h"

// Which program wrote a results file (the JSON's "written_by").
struct ResultsWriter {
    const char *Program;  // "kavel", "kavel-report"
    const char *Version;  // KAVEL_VERSION
    const char *Build;    // KavelBuildId()
};

// The format version of the JSON results file: raised when a field changes
// its meaning or goes away (fields are only ever added otherwise).
constexpr int RESULTS_FORMAT_VERSION = 1;

// The JSON results file (src/results/kavel-results.schema.json describes it).
std::string ResultsJsonText(const LogResults &results, const ResultsWriter &writer);

// JUnit XML for CI systems: one test case per test step, failed with its
// FAILURE lines, and one for the run's verdict, so that a failure outside
// every step is never hidden behind passing steps.
std::string ResultsJunitText(const LogResults &results);

// One self-contained HTML page: the verdict first, the vehicle and the
// answers, the steps, each ECU's response times and the drive cycles as SVG
// charts. It loads nothing and runs no script; every text is escaped.
std::string ResultsHtmlText(const LogResults &results);
