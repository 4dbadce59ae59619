// results_check.h - a results file checked against its schema and against the log it came from
#pragma once

#include <string>

// "" when the JSON results `json` are valid against
// src/results/kavel-results.schema.json and faithful to the log text `log`:
// every FAILURE and J2534 FAILURE line of the log is in the results with its
// line number and text, and no other; every step header and verdict line is
// a step; `exitCode` (-1: null) is the exit code (RESULTS_ANY_EXIT_CODE: not
// checked). Otherwise what is wrong.
constexpr int RESULTS_ANY_EXIT_CODE = -2;
std::string ResultsProblems(const std::string &log, const std::string &json, int exitCode);

// The schema's text.
const std::string &ResultsSchemaText();
