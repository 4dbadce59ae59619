// system.cc - temporary folders and environment variables for the tests
#include "tests/support/system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>

#include "platform/environment.h"

namespace fs = std::filesystem;

namespace {

constexpr int TEMP_FOLDER_TRIES = 100;  // names tried before MakeTempFolder gives up

}  // namespace

std::string MakeTempFolder(const char *prefix) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) return "";
    // Creating a folder fails when the name is taken, so a folder made here
    // is this test's alone, whoever else picks names in the same place.
    static std::mt19937 names(std::random_device{}());
    for (int i = 0; i < TEMP_FOLDER_TRIES; i++) {
        char suffix[16];
        snprintf(suffix, sizeof suffix, "-%06X", static_cast<unsigned>(names() & 0xFFFFFFu));
        fs::path folder = base / (std::string(prefix) + suffix);
        if (fs::create_directory(folder, ec)) return folder.string();
        if (ec) return "";
    }
    return "";
}

ScopedEnv::ScopedEnv(const char *name, const char *value) : name_(name) {
    if (const char *old = getenv(name)) old_ = old;
    PlatformSetEnv(name, value);
}

ScopedEnv::~ScopedEnv() { PlatformSetEnv(name_.c_str(), old_ ? old_->c_str() : nullptr); }

std::vector<std::string> WithResults(std::vector<std::string> logs) {
    const size_t n = logs.size();
    for (size_t i = 0; i < n; i++) {
        std::string base = logs[i];
        if (base.size() > 4 && base.compare(base.size() - 4, 4, ".log") == 0) base.resize(base.size() - 4);
        logs.push_back(base + ".json");
    }
    std::sort(logs.begin(), logs.end());
    return logs;
}

std::vector<std::string> WithoutResults(const std::vector<std::string> &files) {
    std::vector<std::string> out;
    for (const std::string &f : files)
        if (f.size() < 5 || f.compare(f.size() - 5, 5, ".json") != 0) out.push_back(f);
    return out;
}

std::string FileText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
