// kavel_run.h - run the whole program in-process: scripted operator, virtual clock, real device loading
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/device_home.h"
#include "tests/support/scripted_console.h"
#include "tests/support/virtual_clock.h"

// A fresh working folder (where kavel writes its logs), a $HOME with device
// files, the scripted console and the virtual clock. Run() starts kavel as
// main() would and returns its exit code, also when it ends through an exit;
// a run that would go on past KAVEL_RUN_LIMIT_US of virtual time throws
// VirtualClock::LimitPassed instead, which fails the test.
constexpr uint64_t KAVEL_RUN_LIMIT_US = 6ull * 3600 * 1000000;  // virtual time a run may take (VirtualClock::LimitUs)

class KavelRun {
  public:
    KavelRun();
    ~KavelRun();

    // Answers for the operator, one line each, in order.
    void Answers(const std::vector<std::string> &lines);
    int Run();

    // The text of a file in the working folder ("" when it does not exist).
    std::string File(const std::string &name) const;
    bool Exists(const std::string &name) const;
    // The names of the files in the working folder, sorted.
    std::vector<std::string> Files() const;
    // A file's lines with the "+000000ms " stamps removed.
    std::vector<std::string> Lines(const std::string &name) const;

    const std::string &Folder() const { return folder_; }
    DeviceHome home;
    ScriptedConsole console;
    VirtualClock clock;

  private:
    std::string folder_;
    std::string oldFolder_;
};

// Answers that walk the vehicle questions of a static run up to the Q13
// question: model year, make, model, 2 ECUs, 1 reprogrammable, spark
// ignition, conventional, US OBD-II, light duty.
std::vector<std::string> StaticAnswers(const std::string &year = "2010");
