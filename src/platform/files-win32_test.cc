// files-win32_test.cc - temporary log names, never overwriting, renaming, text mode on Windows
#include "platform/files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// Runs each test in a fresh, empty current directory.
class FilesTest : public ::testing::Test {
  protected:
    // The old directory is saved before the switch, since the destructor must return to it.
    // Process id and tick count keep the folder apart from those of other runs, and the tests can
    // then use bare relative names.
    FilesTest() {
        old_ = std::filesystem::current_path();
        folder_ = std::filesystem::temp_directory_path() /
                  ("kavel-files-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount()));
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
    }
    ~FilesTest() override {
        // Windows does not remove a directory that is a process's current one, so the way back
        // comes first. The error_code overload reports a failed removal without throwing out of
        // the destructor.
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    // Binary mode keeps CR LF as two bytes; a text-mode read would turn it into a plain newline
    // and hide what the file really holds.
    static std::string Bytes(const std::string &name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void Write(const std::string &name, const std::string &bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }

    std::filesystem::path old_, folder_;
};

// The files are closed but not deleted, so each later call meets the names already taken and has
// to find a free one. A repeated name would leave the set smaller than 20.
TEST_F(FilesTest, TempLogsAreNewKavelFiles) {
    std::set<std::string> names;
    for (int i = 0; i < 20; i++) {
        char name[64];
        FILE *f = CreateTempLogFile(name, sizeof name);
        ASSERT_NE(f, nullptr);
        fclose(f);
        std::string n = name;
        ASSERT_EQ(n.size(), 11u) << n;  // "kavel" and six hex digits
        EXPECT_EQ(n.substr(0, 5), "kavel");
        for (char c : n.substr(5)) EXPECT_TRUE(isxdigit(static_cast<unsigned char>(c))) << n;
        EXPECT_TRUE(FileExists(name));
        names.insert(n);
    }
    EXPECT_EQ(names.size(), 20u);  // each one a new file
}

// The name takes 11 characters and a terminator, 12 bytes, which is more than 8. The size is
// checked before the file is opened, so the refusal leaves nothing behind in the folder.
TEST_F(FilesTest, TempLogNameMustFit) {
    char name[8];
    EXPECT_EQ(CreateTempLogFile(name, sizeof name), nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST_F(FilesTest, CreateNewFileNeverOverwrites) {
    Write("2012-Honda-CR-V-1.log", "earlier run\r\n");
    bool existed = false;
    EXPECT_EQ(CreateNewFile("2012-Honda-CR-V-1.log", &existed), nullptr);
    EXPECT_TRUE(existed);
    EXPECT_EQ(Bytes("2012-Honda-CR-V-1.log"), "earlier run\r\n");

    // existed is still true from the call before, so this also checks that CreateNewFile resets
    // it.
    EXPECT_EQ(CreateNewFile("no-such-folder\\x.log", &existed), nullptr);
    EXPECT_FALSE(existed);  // failed, but not because the name was taken

    FILE *f = CreateNewFile("2012-Honda-CR-V-2.log", &existed);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(existed);
    fclose(f);
}

// Logs are text files with Windows line ends, read back as plain lines.
TEST_F(FilesTest, LogsAreWrittenInTextMode) {
    bool existed = false;
    FILE *f = CreateNewFile("a.log", &existed);
    ASSERT_NE(f, nullptr);
    fputs("INFORMATION: one\nINFORMATION: two\n", f);
    // On an update stream a read may follow a write only after a flush or a repositioning; rewind
    // does both and goes back to the first line.
    rewind(f);
    char line[64];
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "INFORMATION: one\n");
    fclose(f);
    EXPECT_EQ(Bytes("a.log"), "INFORMATION: one\r\nINFORMATION: two\r\n");
}

TEST_F(FilesTest, RenameReplacesAndDeleteRemoves) {
    Write("from", "new");
    Write("to", "old");
    EXPECT_TRUE(FileRename("from", "to"));
    EXPECT_FALSE(FileExists("from"));
    EXPECT_EQ(Bytes("to"), "new");
    // The first rename used up the source name, so this one fails and leaves the target in place
    // for the delete below.
    EXPECT_FALSE(FileRename("from", "to"));  // nothing left to rename
    EXPECT_TRUE(FileDelete("to"));
    EXPECT_FALSE(FileExists("to"));
    EXPECT_FALSE(FileDelete("to"));
}

}  // namespace
