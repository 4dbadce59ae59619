// config.cc - read kavel_config.ini: echo it into the log and fill the ignore lists
//
// The file is small and read once per run, so it is taken into memory whole;
// each line is then echoed exactly once, in file order, as it is handled.
#include "config/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "log/log.h"
#include "log/printable.h"
#include "platform/files.h"
#include "platform/process.h"

char gConfigFolder[CONFIG_FOLDER_SIZE] = "";
uint16_t *gpDTC_Ignore_List = nullptr;
uint16_t gDtcIgnoreCount = 0;
uint32_t *gpECU_Ignore_List = nullptr;
uint16_t gEcuIgnoreCount = 0;

namespace {

// Entries each list can hold: fixed by the first allocation, kept for the program.
uint16_t gDtcIgnoreCapacity = 0;
uint16_t gEcuIgnoreCapacity = 0;

enum SectionKind { SECTION_NONE = 0, SECTION_DTC = 1, SECTION_ECU = 2 };

// The sections the file may hold. Columns: the name between the brackets
// (compared exactly, case-sensitive); the kind of entry it lists.
struct SectionRow {
    const char *Name;
    SectionKind Kind;
};
constexpr SectionRow kSections[] = {
    {"PendDTC_Aft_Repair_To_Ignore", SECTION_DTC},
    {"ECU_IDs_To_Ignore", SECTION_ECU},
};

// DTC letters and the code bits they stand for. Columns: the letter as written
// (either case is accepted); the top two bits of the packed code.
struct DtcLetterRow {
    char Letter;
    uint16_t Bits;
};
constexpr DtcLetterRow kDtcLetters[] = {
    {'P', 0x0000},
    {'C', 0x4000},
    {'B', 0x8000},
    {'U', 0xC000},
};

using FileCloser = int (*)(FILE *);

// The file's lines, each with its line end (a last line without one gets it, so
// that its echo does not run into the next log line). A carriage return before
// a line end is dropped, as text mode does where the files are written.
bool ReadLines(const char *path, std::vector<std::string> &lines) {
    bool notRegular = false;
    std::unique_ptr<FILE, FileCloser> file(OpenRegularFileForReading(path, &notRegular), fclose);
    if (notRegular)
        Log(LOG_WARNING, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s is not a regular file; it is not read\n", path);
    if (!file) return false;
    std::string line;
    int c;
    while ((c = fgetc(file.get())) != EOF) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            line.push_back('\n');
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    if (!line.empty()) lines.push_back(line + "\n");
    return true;
}

// A line as it was read, its line end kept: any byte that could act on the
// terminal or cut the line short (a NUL) is shown escaped.
void Echo(const std::string &line) {
    const size_t body = !line.empty() && line.back() == '\n' ? line.size() - 1 : line.size();
    std::vector<char> shown(PrintableSize(body));
    ShowableText(line.data(), body, shown.data(), shown.size());
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s\n", shown.data());
}

void Report(const char *text) { Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "%s\n", text); }

// Blank lines and comments: the first character is a tab, a line end, a blank or ';'.
bool IsBlankOrComment(const std::string &line) {
    char c = line.empty() ? '\n' : line[0];
    return c == '\t' || c == '\n' || c == ' ' || c == ';';
}

bool IsHeader(const std::string &line) { return !line.empty() && line[0] == '['; }

// The kind of section a header line opens, SECTION_NONE when it is malformed
// or unknown (reported).
SectionKind ParseHeader(const std::string &line) {
    std::string name;
    bool badCharacter = false;
    bool terminated = false;
    for (size_t i = 1; i < line.size() && line[i] != '\n'; i++) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == ']') {
            terminated = true;
            break;
        }
        if (c < '!' || c > '}') badCharacter = true;
        name.push_back(static_cast<char>(c));
    }
    if (badCharacter) {
        Report("INI SECTION name contains non-standard text character.");
        return SECTION_NONE;
    }
    if (!terminated) {
        Report("INI SECTION name not properly terminated with ].");
        return SECTION_NONE;
    }
    for (const SectionRow &row : kSections)
        if (name == row.Name) return row.Kind;
    Report("Unrecognized INI SECTION");
    return SECTION_NONE;
}

// The entry's token: the line up to the first tab, line end, blank, ';' or '='.
// Control characters, '~', DEL and bytes above 127 are dropped from it and make
// the line invalid (reported once). Returns false for an invalid line.
bool EntryToken(const std::string &line, std::string &token) {
    token.clear();
    bool valid = true;
    for (char ch : line) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\t' || c == '\n' || c == ' ' || c == ';' || c == '=') break;
        if (c < 33 || c == '~' || c >= 127) {
            valid = false;
            continue;
        }
        token.push_back(ch);
    }
    if (!valid) Report("INI KEY name contains non-standard text.");
    return valid;
}

// Allocates the list at its first use, for `entries` entries; a failure ends
// the program.
template <typename T>
void AllocateList(T *&list, uint16_t &capacity, size_t entries, const char *name) {
    if (list) return;
    list = new (std::nothrow) T[entries > 0 ? entries : 1];
    if (!list) {
        Log(LOG_FAILURE, SCREEN_ON, LOGFILE_ON, PROMPT_YES_NO, "Unable to allocate memory (%d bytes) for %s.",
            static_cast<int>(entries * sizeof(T)), name);
        PlatformExit(2);
    }
    capacity = static_cast<uint16_t>(entries > 0xFFFF ? 0xFFFF : entries);
}

// Reads the entries of a section whose header is lines[next - 1]. Returns the
// index of the first line not consumed (a header, or the end of the file).
size_t ReadSection(SectionKind kind, const std::vector<std::string> &lines, size_t next) {
    size_t entries = 0;
    for (size_t i = next; i < lines.size() && !IsHeader(lines[i]); i++)
        if (!IsBlankOrComment(lines[i])) entries++;

    if (kind == SECTION_DTC) {
        AllocateList(gpDTC_Ignore_List, gDtcIgnoreCapacity, entries, "gpDTC_Ignore_List");
        gDtcIgnoreCount = 0;
    } else {
        AllocateList(gpECU_Ignore_List, gEcuIgnoreCapacity, entries, "gpECU_Ignore_List");
        gEcuIgnoreCount = 0;
    }
    uint16_t &count = kind == SECTION_DTC ? gDtcIgnoreCount : gEcuIgnoreCount;
    const uint16_t capacity = kind == SECTION_DTC ? gDtcIgnoreCapacity : gEcuIgnoreCapacity;
    if (entries == 0) return next;

    std::string token;
    while (next < lines.size() && count < entries && !IsHeader(lines[next])) {
        const std::string &line = lines[next++];
        Echo(line);
        if (IsBlankOrComment(line) || !EntryToken(line, token)) continue;
        if (kind == SECTION_DTC) {
            uint16_t bits = 0;
            bool known = false;
            for (const DtcLetterRow &row : kDtcLetters)
                if (!token.empty() && (token[0] == row.Letter || token[0] == row.Letter + ('a' - 'A'))) {
                    bits = row.Bits;
                    known = true;
                }
            if (!known) {
                Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_ON, PROMPT_NONE, "Unknown DTC type %s\n", token.c_str());
                continue;
            }
            unsigned long digits = strtoul(token.c_str() + 1, nullptr, 16);
            if (count < capacity) gpDTC_Ignore_List[count++] = static_cast<uint16_t>(bits | digits);
        } else {
            unsigned long id = strtoul(token.c_str(), nullptr, 16);
            if (count < capacity) gpECU_Ignore_List[count++] = static_cast<uint32_t>(id);
        }
    }
    return next;
}

}  // namespace

void ReadConfigFile() {
    std::vector<std::string> lines;
    const std::string path = gConfigFolder[0] ? std::string(gConfigFolder) + "/" + CONFIG_FILE_NAME : CONFIG_FILE_NAME;
    if (!ReadLines(path.c_str(), lines)) return;

    Report("**** CONTENTS OF KAVEL_CONFIG.INI ****");
    size_t next = 0;
    while (next < lines.size()) {
        const std::string &line = lines[next++];
        Echo(line);
        if (!IsHeader(line)) continue;  // comments, and entries outside a known section
        SectionKind kind = ParseHeader(line);
        if (kind != SECTION_NONE) next = ReadSection(kind, lines, next);
    }
    Report("**** END OF KAVEL_CONFIG.INI ****");
}

void ReleaseConfigLists() {
    delete[] gpDTC_Ignore_List;
    delete[] gpECU_Ignore_List;
    gpDTC_Ignore_List = nullptr;
    gpECU_Ignore_List = nullptr;
    gDtcIgnoreCount = gEcuIgnoreCount = 0;
    gDtcIgnoreCapacity = gEcuIgnoreCapacity = 0;
}
