// options_binary_test.cc - the real kavel and kavel-report binaries: options, exit codes, results of any log
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "log/version.h"
#include "tests/support/device_home.h"
#include "tests/support/results_check.h"
#include "tests/support/system.h"

namespace {

// Each test works in a temporary folder of its own, which the constructor makes and the destructor
// removes with all it holds. Run and Write both place their files there, so a test can name inputs
// and results by joining folder_ with a file name.
class OptionsBinaryTest : public ::testing::Test {
  protected:
    OptionsBinaryTest() : folder_(MakeTempFolder("kavel-options")) {}
    ~OptionsBinaryTest() override {
        // The error code form of remove_all reports a failure instead of throwing; an exception
        // leaving this destructor would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    // Runs `program` with `args`; its exit code, its output in *output.
    int Run(const char *program, const std::vector<std::string> &args, std::string *output) {
        // The same file serves each call, and *output is replaced each time, so a test has to
        // check one run's output before it starts the next.
        const std::string file = folder_ + "/output.txt";
        const int code = RunProgram(program, args, file);
        *output = FileText(file);
        return code;
    }
    std::string Write(const std::string &name, const std::string &text) {
        const std::string path = folder_ + "/" + name;
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a program is started on it. Binary mode keeps the bytes exactly as
        // given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string folder_;
};

TEST_F(OptionsBinaryTest, KavelsOptions) {
    // Columns: the arguments; the exit code; a text of the output.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string output;
    } kCases[] = {
        {{"--help"}, 0, "usage: kavel [--operator FILE] [--log-dir DIR]"},
        {{"--help"}, 0, "5 no operator rule answers a prompt"},
        {{"--version"}, 0, std::string("kavel ") + KAVEL_VERSION + " (Kavel-3 Build Revision " + KAVEL_VERSION},
        {{"--version"}, 0, std::string("build ") + KavelBuildId()},
        {{"--frobnicate"}, 3, "kavel: unknown option --frobnicate\nusage: kavel"},
        {{"extra"}, 3, "kavel: kavel takes no argument: extra"},
        {{"--operator"}, 3, "kavel: --operator needs a rule file"},
        {{"--log-dir"}, 3, "kavel: --log-dir needs a folder"},
        {{"--log-dir", "/nonexistent/folder"}, 3, "kavel: --log-dir /nonexistent/folder: not a folder"},
        {{"--operator", "/nonexistent/rules.json"}, 3, "kavel: the operator rule file /nonexistent/rules.json: cannot read"},
    };
    for (const auto &c : kCases) {
        std::string output;
        EXPECT_EQ(Run(KAVEL_BINARY, c.args, &output), c.exitCode) << c.args[0];
        // The text may stand anywhere in the output, which is why --help and --version are each
        // run twice, once for each text looked for.
        EXPECT_NE(output.find(c.output), std::string::npos) << output;
    }
}

// --log-dir: the log and its results go there, whatever the working folder.
TEST_F(OptionsBinaryTest, TheLogFolder) {
    DeviceHome home;
    home.AddDevice("fake.json", "Fake pass-thru", FAKE_PASSTHRU_32);
    const std::string logs = folder_ + "/logs";
    std::filesystem::create_directory(logs);
    // The answers come from rules: the static run to its verdict.
    const std::string rules = Write("rules.json", R"({"rules": [
        {"question": "Q02", "answer": "1"}, {"question": "Q03", "answer": "2012"},
        {"question": "Q04", "answer": "Honda"}, {"question": "Q05", "answer": "CR-V"},
        {"question": "Q06", "answer": "2"}, {"question": "Q07", "answer": "2"},
        {"question": "Q08", "answer": "1"}, {"question": "Q09", "answer": "1"},
        {"question": "Q10", "answer": "1"}, {"question": "Q11", "answer": "1"},
        {"question": "Q13", "answer": "n"}, {"question": "Q12", "answer": "unattended"},
        {"starts": "The statistics for the test so far"}]})");
    ScopedEnv env("HOME", home.Path().c_str());
    std::string output;
    EXPECT_EQ(Run(KAVEL_BINARY, {"--operator", rules, "--log-dir", logs}, &output), 2) << output;
    std::vector<std::string> files;
    for (const auto &e : std::filesystem::directory_iterator(logs)) files.push_back(e.path().filename().string());
    // A directory iterator returns entries in no fixed order, so the names are sorted before they
    // are compared as a list.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, WithResults({"2012-Honda-CR-V-1.log"}));
    const std::string log = FileText(logs + "/2012-Honda-CR-V-1.log");
    EXPECT_EQ(ResultsProblems(log, FileText(logs + "/2012-Honda-CR-V-1.json"), 2), "");
    EXPECT_NE(log.find(" (Press Enter to continue):  unattended\n"), std::string::npos);
}

// kavel-report on a log of every ending kavel writes, cut short, and on files that are no log.
TEST_F(OptionsBinaryTest, KavelReport) {
    // A small log with one failed test, one FAILURE line and a failed verdict. The checks below
    // depend on these counts: the JUnit text says 1 FAILURE line, and the failed verdict implies
    // exit code 2.
    const std::string log = Write("run.log",
                                  "+000000ms INFORMATION: **** LOG FILENAME run.log ****\n"
                                  "+000000ms TEST: **** Test 5.1 (MIL bulb check) ****\n"
                                  "+000000ms FAILURE: MIL light check failed.\n"
                                  "+000000ms RESULTS: **** Test 5.1 FAILED ****\n\n"
                                  "+000000ms RESULTS: **** Kavel-3 Static Test FAILED ****\n");
    std::string output;
    // Only --junit is given a path. The JSON needs no option and --html takes no value here; both
    // are then read beside the log as run.json and run.html.
    EXPECT_EQ(Run(KAVEL_REPORT_BINARY, {log, "--junit", folder_ + "/run.xml", "--html"}, &output), 0) << output;
    EXPECT_EQ(ResultsProblems(FileText(log), FileText(folder_ + "/run.json"), 2), "");  // the exit code the log implies
    EXPECT_NE(FileText(folder_ + "/run.json").find("\"exit_code_from\": \"log\""), std::string::npos);
    EXPECT_NE(FileText(folder_ + "/run.xml").find("<failure message=\"Test 5.1 FAILED: 1 FAILURE line(s)\">"),
              std::string::npos);
    EXPECT_NE(FileText(folder_ + "/run.html").find("<title>kavel FAILED: run.log</title>"), std::string::npos);

    // The first two lines take 54 and 52 characters, 106 together, so 120 keeps 14 characters of
    // the third: the text stops at "+000000ms FAIL", inside the word FAILURE and before any
    // result.
    const std::string cut = Write("cut.log", FileText(log).substr(0, 120));
    EXPECT_EQ(Run(KAVEL_REPORT_BINARY, {cut, "--json", folder_ + "/cut-results.json"}, &output), 0) << output;
    EXPECT_NE(output.find("(the log is cut short)"), std::string::npos);
    EXPECT_EQ(ResultsProblems(FileText(cut), FileText(folder_ + "/cut-results.json"), -1), "");

    // Columns: the arguments; the exit code; a text of the output.
    const struct {
        // The Write calls run while the table is built, so the input files exist before the first
        // case starts. The binary text needs its explicit length of 4: it begins with a zero byte,
        // and without the length it would become an empty string.
        std::vector<std::string> args;
        // The codes form groups: 2 when the input cannot be read as a log, 3 for a wrong command
        // line, 1 when a results file cannot be written.
        int exitCode;
        std::string output;
    } kCases[] = {
        {{Write("text.log", "just some text\n")}, 2, "not a kavel log"},
        {{Write("empty.log", "")}, 2, "the file is empty"},
        {{Write("binary.log", std::string("\0\x01\x02\xff", 4))}, 2, "not a kavel log"},
        {{folder_ + "/missing.log"}, 2, "cannot read"},
        {{folder_}, 2, "cannot read"},  // a folder
        {{}, 3, "no log given"},
        {{"--bogus", log}, 3, "unknown option"},
        {{log, log}, 3, "one log at a time"},
        {{"--junit"}, 3, "unknown option or missing value: --junit"},
        {{"--help"}, 0, "usage: kavel-report"},
        {{log, "--junit", folder_ + "/no/such/folder/x.xml"}, 1, "cannot write the JUnit XML"},
    };
    for (const auto &c : kCases) {
        // One case has no arguments at all, so args[0] may be read only after the check for an
        // empty list.
        EXPECT_EQ(Run(KAVEL_REPORT_BINARY, c.args, &output), c.exitCode) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_NE(output.find(c.output), std::string::npos) << output;
    }
}

}  // namespace
