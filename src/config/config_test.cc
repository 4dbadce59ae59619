#include "config/config.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/log_fixture.h"
#include "tests/support/system.h"

namespace {

// Each test runs in a directory of its own, where it writes kavel_config.ini.
class ConfigTest : public LogTest {
  protected:
    ConfigTest() {
        dir_ = MakeTempFolder("kavel-config");
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        ReleaseConfigLists();
    }
    ~ConfigTest() override {
        ReleaseConfigLists();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    void WriteConfig(const std::string &text) {
        std::ofstream out(CONFIG_FILE_NAME, std::ios::binary);
        out << text;
    }
    // The log lines without their "+000000ms " stamps.
    std::vector<std::string> Logged() {
        std::vector<std::string> lines;
        for (const std::string &line : LogLines()) lines.push_back(line.substr(line.find(' ') + 1));
        return lines;
    }
    std::vector<uint16_t> Dtcs() { return {gpDTC_Ignore_List, gpDTC_Ignore_List + gDtcIgnoreCount}; }
    std::vector<uint32_t> Ecus() { return {gpECU_Ignore_List, gpECU_Ignore_List + gEcuIgnoreCount}; }

    std::string dir_;
    std::filesystem::path old_;
};

const char *const kBegin = "INFORMATION: **** CONTENTS OF KAVEL_CONFIG.INI ****";
const char *const kEnd = "INFORMATION: **** END OF KAVEL_CONFIG.INI ****";

struct ConfigCase {
    const char *name;
    std::string file;
    std::vector<std::string> logged;  // between the two frame lines
    std::vector<uint16_t> dtcs;
    std::vector<uint32_t> ecus;
} const kCases[] = {
    // Both letters' cases; the comment is echoed and skipped.
    {"dtc section",
     "[PendDTC_Aft_Repair_To_Ignore]\nP0420\n; the cat monitor\nu0100\n",
     {"INFORMATION: [PendDTC_Aft_Repair_To_Ignore]", "INFORMATION: P0420", "INFORMATION: ; the cat monitor",
      "INFORMATION: u0100"},
     {0x0420, 0xC100},
     {}},
    // ECU identifiers are hexadecimal; what follows a blank, ';' or '=' is not the token.
    {"ecu section",
     "[ECU_IDs_To_Ignore]\n7E9 ; transmission\n18=body\n",
     {"INFORMATION: [ECU_IDs_To_Ignore]", "INFORMATION: 7E9 ; transmission", "INFORMATION: 18=body"},
     {},
     {0x7E9, 0x18}},
    // Section names are compared exactly: its entry lines are ignored.
    {"lower-case section name",
     "[pendDTC_Aft_Repair_To_Ignore]\nP0420\n",
     {"INFORMATION: [pendDTC_Aft_Repair_To_Ignore]", "INFORMATION: Unrecognized INI SECTION", "INFORMATION: P0420"},
     {},
     {}},
    {"header without closing bracket",
     "[ECU_IDs_To_Ignore\n7E8\n",
     {"INFORMATION: [ECU_IDs_To_Ignore", "INFORMATION: INI SECTION name not properly terminated with ].",
      "INFORMATION: 7E8"},
     {},
     {}},
    {"header with a blank in its name",
     "[ECU IDs]\n7E8\n",
     {"INFORMATION: [ECU IDs]", "INFORMATION: INI SECTION name contains non-standard text character.",
      "INFORMATION: 7E8"},
     {},
     {}},
    // An unknown letter stores nothing; the next header is still read.
    {"unknown DTC letter",
     "[PendDTC_Aft_Repair_To_Ignore]\nX0420\n[ECU_IDs_To_Ignore]\n7EA\n",
     {"INFORMATION: [PendDTC_Aft_Repair_To_Ignore]", "INFORMATION: X0420", "INFORMATION: Unknown DTC type X0420",
      "INFORMATION: [ECU_IDs_To_Ignore]", "INFORMATION: 7EA"},
     {},
     {0x7EA}},
    // "~" makes the line invalid; the other entry is kept.
    {"non-standard key character",
     "[PendDTC_Aft_Repair_To_Ignore]\nP04~20\nC0035\n",
     {"INFORMATION: [PendDTC_Aft_Repair_To_Ignore]", "INFORMATION: P04~20",
      "INFORMATION: INI KEY name contains non-standard text.", "INFORMATION: C0035"},
     {0x4035},
     {}},
    // Entry lines before any header are echoed and ignored; B codes get $8000.
    {"entries outside a section",
     "P0101\n[PendDTC_Aft_Repair_To_Ignore]\nB1234\n",
     {"INFORMATION: P0101", "INFORMATION: [PendDTC_Aft_Repair_To_Ignore]", "INFORMATION: B1234"},
     {0x9234},
     {}},
    // A second occurrence restarts the list, within the first one's capacity.
    {"section repeated",
     "[ECU_IDs_To_Ignore]\n7E8\n[ECU_IDs_To_Ignore]\n7E9\n7EA\n",
     {"INFORMATION: [ECU_IDs_To_Ignore]", "INFORMATION: 7E8", "INFORMATION: [ECU_IDs_To_Ignore]",
      "INFORMATION: 7E9", "INFORMATION: 7EA"},
     {},
     {0x7E9}},
    // Bytes that would act on the terminal, or cut the line short, are shown escaped;
    // the line end stays, so the next line is not glued on.
    {"control bytes and a NUL",
     std::string("; \x1b[2J\rFAILURE: fake\n") + std::string("; a\0b\tc\n", 8),
     {"INFORMATION: ; \\x1B[2J\\x0DFAILURE: fake", "INFORMATION: ; a\\x00b\tc"},
     {},
     {}},
    // Lines ended by CR LF read as in text mode; a last line without its end counts.
    {"carriage returns",
     "[ECU_IDs_To_Ignore]\r\n7E8\r\n7EB",
     {"INFORMATION: [ECU_IDs_To_Ignore]", "INFORMATION: 7E8", "INFORMATION: 7EB"},
     {},
     {0x7E8, 0x7EB}},
};

TEST_F(ConfigTest, EchoesTheFileAndFillsTheLists) {
    for (const ConfigCase &c : kCases) {
        SCOPED_TRACE(c.name);
        ReleaseConfigLists();
        long before = static_cast<long>(LogLines().size());
        WriteConfig(c.file);
        ReadConfigFile();
        std::vector<std::string> lines = Logged();
        std::vector<std::string> expected = {kBegin};
        expected.insert(expected.end(), c.logged.begin(), c.logged.end());
        expected.push_back(kEnd);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + before, lines.end()), expected);
        EXPECT_EQ(Dtcs(), c.dtcs);
        EXPECT_EQ(Ecus(), c.ecus);
    }
}

TEST_F(ConfigTest, TheEchoGoesToTheScreenToo) {
    WriteConfig("; nothing to ignore\n");
    ReadConfigFile();
    EXPECT_EQ(console_.Screen(),
              "INFORMATION: **** CONTENTS OF KAVEL_CONFIG.INI ****\nINFORMATION: ; nothing to ignore\n"
              "INFORMATION: **** END OF KAVEL_CONFIG.INI ****\n");
}

// A line longer than a log message is cut, but keeps its line end.
TEST_F(ConfigTest, AnOverlongLineKeepsItsLineEnd) {
    WriteConfig("; " + std::string(3000, 'x') + "\n[ECU_IDs_To_Ignore]\n7E8\n");
    ReadConfigFile();
    std::vector<std::string> lines = Logged();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].size(), std::string("INFORMATION: ").size() + LOG_MESSAGE_MAX - 1);
    EXPECT_EQ(lines[2], "INFORMATION: [ECU_IDs_To_Ignore]");
    EXPECT_EQ(Ecus(), std::vector<uint32_t>{0x7E8});
}

#if !defined(_WIN32)
// A FIFO of that name would make the open wait for a writer for ever.
TEST_F(ConfigTest, SomethingThatIsNotARegularFileIsNotRead) {
    ASSERT_EQ(MakeFifo(CONFIG_FILE_NAME), 0);
    ReadConfigFile();
    EXPECT_EQ(Logged(), std::vector<std::string>{"WARNING: kavel_config.ini is not a regular file; it is not read"});
    EXPECT_EQ(gpECU_Ignore_List, nullptr);
}
#endif

TEST_F(ConfigTest, NoFileLogsNothingAndLeavesTheListsEmpty) {
    ReadConfigFile();
    EXPECT_EQ(LogText(), "");
    EXPECT_EQ(gpDTC_Ignore_List, nullptr);
    EXPECT_EQ(gpECU_Ignore_List, nullptr);
    EXPECT_EQ(gDtcIgnoreCount, 0);
    EXPECT_EQ(gEcuIgnoreCount, 0);
}

}  // namespace
