// kavel_run.cc - the whole program in-process for the end-to-end tests
#include "tests/support/kavel_run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/run.h"
#include "log/log.h"
#include "passthru/binding.h"
#include "platform/process.h"
#include "tests/support/log_fixture.h"
#include "tests/support/system.h"

namespace {

struct KavelExit {
    int code;  // the exit code kavel ended with
};

[[noreturn]] void ThrowExit(int code) { throw KavelExit{code}; }

}  // namespace

KavelRun::KavelRun() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) oldFolder_ = cwd;
    folder_ = MakeTempFolder("kavel-run");
    if (chdir(folder_.c_str()) != 0) throw std::runtime_error("cannot enter " + folder_);
    ResetLogGlobals();
    PlatformSetExitHook(ThrowExit);
    // A whole static run takes well under an hour of virtual time; a run
    // that waits for something that never comes ends the test instead of
    // filling the disk with its polls.
    clock.LimitUs(clock.NowUs() + KAVEL_RUN_LIMIT_US);
}

KavelRun::~KavelRun() {
    PlatformSetExitHook(nullptr);
    if (gLogFile && gLogFile != gTempLogFile) fclose(gLogFile);
    if (gTempLogFile) fclose(gTempLogFile);
    gLogFile = gTempLogFile = nullptr;
    gLogFileName[0] = gTempLogFileName[0] = '\0';
    UnloadPassThruLibrary();
    ResetLogGlobals();
    if (chdir(oldFolder_.c_str()) != 0) {
    }
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void KavelRun::Answers(const std::vector<std::string> &lines) {
    for (const std::string &l : lines) console.Answer(l);
}

int KavelRun::Run() {
    try {
        return KavelMain();
    } catch (const KavelExit &e) {
        return e.code;
    }
}

std::string KavelRun::File(const std::string &name) const {
    std::ifstream in(folder_ + "/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool KavelRun::Exists(const std::string &name) const { return std::filesystem::exists(folder_ + "/" + name); }

std::vector<std::string> KavelRun::Files() const {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(folder_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> KavelRun::Lines(const std::string &name) const {
    std::vector<std::string> lines;
    std::stringstream ss(File(name));
    std::string line;
    while (std::getline(ss, line)) {
        if (line.size() > 10 && line[0] == '+' && line.compare(7, 3, "ms ") == 0) line = line.substr(10);
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> StaticAnswers(const std::string &year) {
    return {"1", year, "Ford", "F-150", "2", "1", "1", "1", "1", "1"};
}
