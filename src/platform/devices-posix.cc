// devices-posix.cc - pass-thru devices from the JSON files in $HOME/.passthru/
//
// Linux pass-thru drivers install themselves by dropping one JSON file per
// device into $HOME/.passthru/, for example
//   { "NAME": "Acme Link", "FUNCTION_LIB": "~/lib/libacme.so",
//     "CAN": true, "ISO15765": true, "J1850VPW": false, "LONG_SIZE": 8 }
// The files are taken in file-name order. A file that cannot be used is still
// listed (Usable = false, Problem set) so that kavel can name it in a warning.
#include "platform/devices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

// Returns false when the text had to be cut. The size counts the whole string, but "%s" stops at
// the first NUL, so a string with a NUL inside is stored shortened and can still return true;
// ReadDeviceFile tests the library path for that before copying.
bool Copy(char *dst, const std::string &src) {
    if (src.size() >= DEVICE_TEXT_SIZE) {
        snprintf(dst, DEVICE_TEXT_SIZE, "%s", src.substr(0, DEVICE_TEXT_SIZE - 1).c_str());
        return false;
    }
    snprintf(dst, DEVICE_TEXT_SIZE, "%s", src.c_str());
    return true;
}

// Fields already filled, such as Source, stay in place, so the skipped callback can still tell
// which file is meant. It returns void so that ReadDeviceFile can leave with "return Reject(...)".
void Reject(PlatformDevice &d, const char *problem) {
    d.Usable = false;
    snprintf(d.Problem, sizeof d.Problem, "%s", problem);
}

// Reads one device file into `d`.
void ReadDeviceFile(const std::string &path, const std::string &home, PlatformDevice &d) {
    d = PlatformDevice{};
    // Usable starts out true and only Reject clears it, so a file without any of the known keys
    // still counts as a device.
    d.Usable = true;
    d.LongSize = 4;
    Copy(d.Source, path);

    std::ifstream in(path);
    if (!in) return Reject(d, "cannot be read");
    // The false turns exceptions off: a syntax error comes back as a discarded value, tested next.
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded()) return Reject(d, "is not valid JSON");
    if (!j.is_object()) return Reject(d, "does not hold a JSON object");

    if (j.contains("NAME")) {
        if (!j["NAME"].is_string()) return Reject(d, "\"NAME\" is not a string");
        d.HasName = true;
        Copy(d.Name, j["NAME"].get<std::string>());
    }
    if (j.contains("FUNCTION_LIB")) {
        if (!j["FUNCTION_LIB"].is_string()) return Reject(d, "\"FUNCTION_LIB\" is not a string");
        std::string lib = j["FUNCTION_LIB"].get<std::string>();
        // A cut path would name another file.
        if (lib.find('\0') != std::string::npos) return Reject(d, "\"FUNCTION_LIB\" holds a NUL character");
        // Expanded before the copy, so the length limit applies to the full path: with
        // HOME=/home/u, "~/lib/a.so" is measured as "/home/u/lib/a.so".
        if (!lib.empty() && lib[0] == '~') lib = home + lib.substr(1);
        if (!Copy(d.Library, lib)) return Reject(d, "\"FUNCTION_LIB\" is longer than 299 characters");
        d.HasLibrary = true;
    }
    for (int i = 0; i < DEVICE_PROTOCOL_COUNT; i++) {
        const char *key = kDeviceProtocolNames[i];
        if (!j.contains(key)) continue;
        const json &v = j[key];
        // The JSON library does not count booleans as numbers, so they need their own branch. A
        // value written 1.0 is a float and is rejected below.
        if (v.is_boolean()) {
            d.Protocol[i] = v.get<bool>() ? 1 : 0;
        } else if (v.is_number_integer() && (v.get<long long>() == 0 || v.get<long long>() == 1)) {
            d.Protocol[i] = static_cast<uint32_t>(v.get<long long>());
        } else {
            char problem[80];
            snprintf(problem, sizeof problem, "\"%s\" is neither true, false, 0 nor 1", key);
            return Reject(d, problem);
        }
        d.HasProtocol[i] = true;
    }
    if (j.contains("LONG_SIZE")) {
        const json &v = j["LONG_SIZE"];
        if (!v.is_number_integer() || (v.get<long long>() != 4 && v.get<long long>() != 8))
            return Reject(d, "\"LONG_SIZE\" is neither 4 nor 8");
        d.LongSize = static_cast<int>(v.get<long long>());
    }
}

}  // namespace

DeviceListResult PlatformListDevices(PlatformDevice *out, int max, int *count, int *leftOut,
                                     void (*skipped)(const PlatformDevice &, int usableBefore), char *where, size_t whereSize) {
    *count = 0;
    *leftOut = 0;
    const char *homeEnv = getenv("HOME");
    std::string home = homeEnv ? homeEnv : "";
    std::string folder = home + "/.passthru";
    DIR *dir = homeEnv ? opendir(folder.c_str()) : nullptr;
    snprintf(where, whereSize, "%s%s", homeEnv ? folder.c_str() : "$HOME/.passthru",
             !homeEnv ? " (HOME is not set)" : dir ? "" : " (folder not found)");
    // A missing folder is not a failure: the caller gets DEVICES_OK with a count of 0, and the
    // reason in `where`.
    if (!dir) return DEVICES_OK;

    std::vector<std::string> names;
    while (dirent *e = readdir(dir)) {
        std::string n = e->d_name;
        // The length test rules out a file named just ".json" and also keeps size() - 5 from
        // wrapping below zero.
        if (n.size() <= 5 || n.compare(n.size() - 5, 5, ".json") != 0) continue;
        struct stat st;
        // stat follows symbolic links, so a link to a regular file is accepted, while a directory
        // named x.json is not.
        if (stat((folder + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(n);
    }
    closedir(dir);
    // readdir promises no order. This one compares bytes, so "B.json" comes before "a.json".
    std::sort(names.begin(), names.end());

    for (const std::string &n : names) {
        PlatformDevice d;
        ReadDeviceFile(folder + "/" + n, home, d);
        if (!d.Usable) {
            // Left-out devices count as well: with max 50 and 2 left out so far, the callback gets
            // 52. A skipped file takes no slot in `out`.
            if (skipped) skipped(d, *count + *leftOut);
        } else if (*count < max) {
            out[(*count)++] = d;
        } else {
            (*leftOut)++;
        }
    }
    return DEVICES_OK;
}

// Expects the text PlatformListDevices put in `where`, including its note on HOME or the folder.
void PlatformNoDeviceHint(const char *where, char *out, size_t size) {
    snprintf(out, size,
             "No usable device file (*.json) in %s: a pass-thru device is installed by its driver as one "
             "JSON file there (the simulated vehicle: kavel-sim install)",
             where);
}
