// demo_binary_test.cc - `make demo`'s whole unattended run through the real binary on the simulator's library
//
// kavel runs as tools/demo.sh runs it: the simulator installed in a fresh
// $HOME, `kavel --operator tools/demo/operator.json` with nothing on its
// standard input, every answer and every action on the car (kavel-sim on
// PATH) taken from the rules. The run takes real time: section 5's mandated
// waits alone are about four minutes, and each determination of the later
// sections some twenty seconds; the rules run the drives at time scale 30.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/report/report_cases.h"
#include "tests/support/demo_run.h"
#include "tests/support/installed_sim.h"
#include "tests/support/results_check.h"
#include "tests/support/system.h"

namespace {

std::vector<std::string> FilesIn(const std::string &folder) {
    std::vector<std::string> files;
    for (const auto &e : std::filesystem::directory_iterator(folder)) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(DemoBinaryTest, TheDemoRulesCarryTheCompliantCarThroughTheWholeTest) {
    InstalledSim sim;
    ASSERT_TRUE(sim.installed);
    ASSERT_TRUE(sim.Command({"vehicle", std::string(KAVEL_SIM_VEHICLES) + "/compliant-car.json"}));
    const std::string folder = MakeTempFolder("kavel-demo");
    ASSERT_FALSE(folder.empty());
    const std::string logs = folder + "/logs";
    std::filesystem::create_directory(logs);
    // kavel and the rules' kavel-sim steer this home's simulator.
    const std::string control = sim.Environment().front();
    ScopedEnv controlVariable("KAVEL_SIM_CONTROL", control.substr(control.find('=') + 1).c_str());
    const std::string command = KAVEL_SIM_COMMAND;
    const char *path = getenv("PATH");
    ScopedEnv withSim("PATH", (command.substr(0, command.rfind('/')) + ":" + (path ? path : "")).c_str());

    const auto start = std::chrono::steady_clock::now();
    const int code = RunProgram("/bin/sh",
                                {"-c", "exec \"$0\" \"$@\" </dev/null", KAVEL_BINARY, "--operator", KAVEL_DEMO_RULES,
                                 "--log-dir", logs},
                                folder + "/screen.txt");
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    printf("the demo's whole run took %lld s\n", static_cast<long long>(seconds));
    RecordProperty("wall_seconds", static_cast<int>(seconds));
    const std::string screen = FileText(folder + "/screen.txt");

    // The static run handed over to the dynamic one, and both passed.
    EXPECT_EQ(code, 0) << screen.substr(screen.size() > 4000 ? screen.size() - 4000 : 0);
    EXPECT_EQ(FilesIn(logs), WithResults({DEMO_DYNAMIC_LOG, DEMO_STATIC_LOG}));
    const std::string staticLog = FileText(logs + "/" + DEMO_STATIC_LOG);
    const std::string dynamicLog = FileText(logs + "/" + DEMO_DYNAMIC_LOG);
    EXPECT_EQ(RunOutline(FileLines(staticLog)), DemoStaticOutline());
    EXPECT_EQ(RunOutline(FileLines(dynamicLog)), DemoDynamicOutline());
    EXPECT_EQ(DemoStatisticsProblems(FileLines(staticLog), 0, 1), "");
    EXPECT_EQ(DemoStatisticsProblems(FileLines(dynamicLog), 0, 2), "");
    EXPECT_EQ(ResultsProblems(staticLog, FileText(logs + "/2022-Kavel-Demo-1.json"), -1), "");
    EXPECT_EQ(ResultsProblems(dynamicLog, FileText(logs + "/1KAVLSM25NC000042.json"), code), "");
    // Nobody was asked anything: no rule missed, no command failed, and the
    // screen ends with the dynamic statistics, without a closing line (a run
    // that passed names no file to look at).
    EXPECT_EQ(screen.find("No operator rule"), std::string::npos);
    EXPECT_EQ(screen.find("operator rule's"), std::string::npos);
    EXPECT_EQ(screen.find("view " + std::string(DEMO_DYNAMIC_LOG)), std::string::npos);
    const std::string last = "RESULTS: What type of compliance test is to be performed?  US OBD II";
    const size_t lastAt = screen.rfind(last);
    ASSERT_NE(lastAt, std::string::npos);
    EXPECT_EQ(screen.find_first_not_of("\r\n", lastAt + last.size()), std::string::npos) << screen.substr(lastAt);
    std::filesystem::remove_all(folder);
}

}  // namespace
