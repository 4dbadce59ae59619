// browser_test.cc - the HTML report in a real browser: headless Chromium's DOM, screenshot and console
//
// Chromium is found through $KAVEL_CHROMIUM or on PATH (chromium,
// chromium-browser). Without one the test is skipped, unless
// $KAVEL_REQUIRE_BROWSER is set (CI sets it): then a missing browser fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "results/results.h"
#include "results/writers.h"
#include "tests/report/report_cases.h"
#include "tests/support/sim_kavel_test.h"
#include "tests/support/system.h"

namespace {

std::string FindChromium() {
    if (const char *set = getenv("KAVEL_CHROMIUM"); set && *set) return set;
    const char *path = getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        for (const char *name : {"chromium", "chromium-browser"}) {
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    return "";
}

// What the browser made of a page: its DOM after loading, its console's
// errors, and whether it drew a screenshot.
struct BrowserView {
    int exitCode = -1;
    std::string Dom;
    std::string ConsoleErrors;  // the console lines of the log that report an error
    bool Screenshot = false;
};

BrowserView Open(const std::string &chromium, const std::string &page, const std::string &scratch) {
    std::vector<std::string> common = {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                                       "--disable-background-networking", "--disable-component-update",
                                       "--disable-sync", "--enable-logging=stderr", "--v=0"};
    if (geteuid() == 0) common.push_back("--no-sandbox");  // the sandbox refuses to run as root
    BrowserView view;
    auto run = [&](const std::string &name, std::vector<std::string> args) {
        const std::string profile = scratch + "/profile-" + name;
        std::filesystem::create_directories(profile);
        args.insert(args.begin(), common.begin(), common.end());
        args.push_back("--user-data-dir=" + profile);
        args.push_back("file://" + page);
        const std::string output = scratch + "/" + name + ".txt";
        const int code = RunProgram(chromium, args, output);
        return std::make_pair(code, FileText(output));
    };
    auto [code, dom] = run("dom", {"--dump-dom"});
    view.exitCode = code;
    view.Dom = dom;
    std::stringstream lines(dom);
    std::string line;
    while (std::getline(lines, line))
        if (line.find(":CONSOLE") != std::string::npos &&
            (line.find("Uncaught") != std::string::npos || line.find("Error") != std::string::npos ||
             line.find("Refused") != std::string::npos))
            view.ConsoleErrors += line + "\n";
    const std::string png = scratch + "/page.png";
    run("shot", {"--screenshot=" + png, "--window-size=1200,2400"});
    view.Screenshot = std::filesystem::exists(png) && std::filesystem::file_size(png) > 1000;
    return view;
}

class BrowserTest : public SimKavelTest {
  protected:
    void SetUp() override {
        chromium_ = FindChromium();
        if (chromium_.empty()) {
            if (getenv("KAVEL_REQUIRE_BROWSER")) FAIL() << "no Chromium on PATH or in $KAVEL_CHROMIUM";
            GTEST_SKIP() << "no Chromium on PATH or in $KAVEL_CHROMIUM";
        }
    }
    std::string Page(const std::string &name, const std::string &html) {
        const std::string path = kavel.Folder() + "/" + name;
        std::ofstream(path, std::ios::binary) << html;
        return path;
    }
    std::string chromium_;
};

// The checker itself: a page whose script throws is seen to have an error.
TEST_F(BrowserTest, AScriptErrorIsSeen) {
    const BrowserView view =
        Open(chromium_, Page("broken.html", "<!DOCTYPE html><html><body><p id=\"x\">x</p>"
                                            "<script>undefinedFunction();</script></body></html>"),
             kavel.Folder());
    EXPECT_NE(view.Dom.find("<p id=\"x\">x</p>"), std::string::npos) << view.Dom;
    EXPECT_NE(view.ConsoleErrors.find("undefinedFunction"), std::string::npos) << view.Dom;
}

// The vehicle report of a real run and a log with a drive cycle, as the
// browser shows them: title, verdict, step table, charts; no console error.
TEST_F(BrowserTest, TheReportReadsWellInABrowser) {
    Vehicle("compliant-car.json");
    for (const DialogueStep &step : ReportRun({.year = 2022, .ecus = 2})) kavel.console.Answer(step.answer);
    ASSERT_EQ(kavel.Run(), 0);
    // Columns: the log's text; the elements the page must show.
    const struct {
        std::string log;
        std::vector<std::string> elements;
    } kCases[] = {
        {kavel.File("Vehicle Report.log"),
         {"<title>kavel NONE: Vehicle Report.log</title>", "<h1 id=\"verdict-word\">REPORT</h1>",
          "<table id=\"step-table\">", "Vehicle Report: Read VIN", "id=\"chart-response-times\"",
          "data-ecu=\"7E8\"", "data-ecu=\"7E9\""}},
        {FileText(KAVEL_LOG_SEEDS "/every-kind.log"),
         {"<title>kavel FAILED: 2022-Kavel-Demo-1.log</title>", "<h1 id=\"verdict-word\">FAILED</h1>",
          "<table id=\"step-table\">", "<details open=\"\">", "id=\"chart-response-times\"",
          "id=\"chart-drive-0\"", "class=\"speed\"", "class=\"criterion\"", "class=\"obdcond\""}},
    };
    int n = 0;
    for (const auto &c : kCases) {
        LogResults r;
        std::string error;
        ASSERT_TRUE(ReadKavelLog(c.log, &r, &error)) << error;
        const std::string scratch = kavel.Folder() + "/view" + std::to_string(n);
        std::filesystem::create_directories(scratch);
        const BrowserView view = Open(chromium_, Page("page" + std::to_string(n++) + ".html", ResultsHtmlText(r)), scratch);
        EXPECT_EQ(view.exitCode, 0);
        for (const std::string &e : c.elements) EXPECT_NE(view.Dom.find(e), std::string::npos) << e;
        EXPECT_EQ(view.ConsoleErrors, "");
        EXPECT_TRUE(view.Screenshot);
    }
}

}  // namespace
