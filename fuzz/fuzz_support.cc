// fuzz_support.cc - the quiet, deterministic surroundings of the fuzz targets
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "log/log.h"
#include "tests/support/scripted_console.h"
#include "tests/support/system.h"
#include "tests/support/virtual_clock.h"

namespace {
// Set once by FuzzSetUp and kept until the process ends; a non-null gClock marks the setup as
// done.
VirtualClock *gClock = nullptr;
ScriptedConsole *gConsole = nullptr;
std::string gFolder;
}  // namespace

const std::string &FuzzSetUp(const char *name) {
    // A later call returns the first folder, whatever name it passes.
    if (gClock) return gFolder;
    gClock = new VirtualClock();
    gConsole = new ScriptedConsole();
    gEndOfInputHandler = nullptr;
    gLogFile = fopen("/dev/null", "w");  // every line is still formatted and written
    gFolder = MakeTempFolder(name);
    return gFolder;
}

void FuzzWriteFile(const std::string &path, const uint8_t *data, size_t size) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return;
    // With size 0 the open has still truncated the file to empty, and data is not touched.
    if (size) fwrite(data, 1, size, f);
    fclose(f);
}

// Needs FuzzSetUp first, since gConsole is null until then.
void FuzzNextInput() {
    gConsole->ClearScreen();
    gConsole->ClearOperations();
    gUserWarningCount = gFailureCount = gWarningCount = gJ2534FailureCount = gCommentCount = 0;
    gTestStepFailed = gRunFailureSeen = gProgramFailed = 0;
}
