// beside.cc - the results file kavel writes beside each log it closes
#include "results/beside.h"

#include <cstdio>

#include "log/version.h"
#include "platform/console.h"
#include "platform/files.h"
#include "results/results.h"
#include "results/writers.h"

// Only a lower-case ".log" with something before it is cut off: "run.log" gives "run.json", while
// "run.txt" gives "run.txt.json" and a bare ".log" gives ".log.json".
std::string ResultsPathFor(const std::string &logPath, const char *extension) {
    std::string base = logPath;
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".log") == 0) base.resize(base.size() - 4);
    return base + extension;
}

bool IsPlainFileName(const std::string &name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The bytes are taken as unsigned: with a signed char, a byte from 0x80 up would be negative,
    // fall below 0x20 and get an accented name refused.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7F) return false;
    return true;
}

bool ReadWholeFile(const std::string &path, std::string *text) {
    bool notRegular = false;
    FILE *f = OpenRegularFileForReading(path.c_str(), &notRegular);
    if (!f) return false;
    text->clear();
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
    // fread returns 0 at the end and on an error alike; ferror tells them apart and must be asked
    // before fclose. After a failure `text` holds what was read so far.
    const bool ok = !ferror(f);
    fclose(f);
    return ok;
}

bool WriteWholeFile(const std::string &path, const std::string &text) {
    const std::string partial = path + ".partial";
    FILE *f = fopen(partial.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It stands first
    // in the condition so that the file is closed even after a short write.
    ok = fclose(f) == 0 && ok;
    if (ok) ok = FileRename(partial.c_str(), path.c_str());
    if (!ok) FileDelete(partial.c_str());
    return ok;
}

bool WriteResultsBeside(const char *logName, int exitCode) {
    const std::string log = logName ? logName : "";
    char line[600];
    if (!IsPlainFileName(log)) {
        snprintf(line, sizeof line, "No results file for the log %.400s: not a file name of this folder\n", log.c_str());
        ConsoleWrite(line);
        return false;
    }
    const std::string json = ResultsPathFor(log, ".json");
    std::string text, error;
    LogResults results;
    bool ok = ReadWholeFile(log, &text) && ReadKavelLog(text, &results, &error);
    if (ok) {
        // The caller's exit code takes the place of whatever the reader found in the log, and the
        // flag records that.
        results.ExitCode = exitCode;
        results.ExitCodeFromLog = false;
        ok = WriteWholeFile(json, ResultsJsonText(results, ResultsWriter{"kavel", KAVEL_VERSION, KavelBuildId()}));
    }
    if (!ok) {
        snprintf(line, sizeof line, "Unable to write the results file %.400s\n", json.c_str());
        ConsoleWrite(line);
    }
    return ok;
}
