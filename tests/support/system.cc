// system.cc - temporary folders and environment variables for the tests
#include "tests/support/system.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
