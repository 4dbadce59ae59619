// fuzz_log.cc - kavel-report's log reader as the fuzzer writes a log: results, JSON, JUnit, HTML
#include <cstddef>
#include <cstdint>
#include <string>

#include "results/results.h"
#include "results/writers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    LogResults results;
    std::string error;
    if (!ReadKavelLog(text, &results, &error)) return 0;
    ResultsJsonText(results, ResultsWriter{"kavel-report", "fuzz", "fuzz"});
    ResultsJunitText(results);
    ResultsHtmlText(results);
    return 0;
}
