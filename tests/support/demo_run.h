// demo_run.h - what the unattended demo run of the compliant car writes: its steps, verdicts and statistics
//
// `make demo` answers every prompt from tools/demo/operator.json; the tests
// run those rules in-process on the virtual clock and through the real
// binary, and both logs must say the same: the headers, FAILURE lines and
// verdicts in order, and the statistics block that ends each run part.
#pragma once

#include <string>
#include <vector>

// The static log (sections 5 to 9, the permanent-code drive cycle included)
// and the dynamic log (named after the VIN: sections 10 and 11) of the
// demo's run.
constexpr const char *DEMO_STATIC_LOG = "2022-Kavel-Demo-1.log";
constexpr const char *DEMO_DYNAMIC_LOG = "1KAVLSM25NC000042.log";

// The lines of `lines` (a log's, without stamps) that tell the run's course:
// each step's header and verdict, every FAILURE and J2534 FAILURE line, the
// run part's verdict and the closing line, in order.
std::vector<std::string> RunOutline(const std::vector<std::string> &lines);

// The outline of the demo's static and dynamic log: every step passed, and
// the run parts' verdicts.
std::vector<std::string> DemoStaticOutline();
std::vector<std::string> DemoDynamicOutline();

// "" when the statistics block of a demo log (its lines without stamps) is
// the compliant car's: both ECUs answering in time, their VIN, CVNs and
// CALIDs, and the totals with `failures` FAILURE and `comments` COMMENT
// lines; otherwise what differs.
std::string DemoStatisticsProblems(const std::vector<std::string> &lines, int failures, int comments);
