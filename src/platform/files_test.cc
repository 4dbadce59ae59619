// files_test.cc - checked writes and closes, the tests' write fault, renaming without replacing
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

// A fresh folder of the system's temporary folder for each test.
class FileWritesTest : public ::testing::Test {
  protected:
    FileWritesTest() {
        std::random_device random;
        folder_ = std::filesystem::temp_directory_path() / ("kavel-files-" + std::to_string(random()));
        std::filesystem::create_directories(folder_);
    }
    ~FileWritesTest() override {
        PlatformSetFileFault(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::string Path(const char *name) const { return (folder_ / name).string(); }
    std::string Text(const char *name) const {
        std::ifstream in(Path(name));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    FILE *Create(const char *name) const {
        bool existed = false;
        return CreateNewFile(Path(name).c_str(), &existed);
    }

    std::filesystem::path folder_;
};

// The fault of the tests: the file it fails, with ENOSPC, from its `from`-th call on.
FILE *gFaultyFile = nullptr;
int gCallsBeforeFault = 0;
int FullDisk(FILE *file, const char *, size_t) {
    if (file != gFaultyFile) return 0;
    return gCallsBeforeFault-- > 0 ? 0 : ENOSPC;
}
const PlatformFileFault kFullDisk = {FullDisk};

TEST_F(FileWritesTest, AppendWritesAndFlushes) {
    FILE *f = Create("a.log");
    ASSERT_NE(f, nullptr);
    char why[128] = "untouched";
    EXPECT_TRUE(FileAppend(f, "one\n", 4, why, sizeof why));
    EXPECT_TRUE(FileAppend(f, "two\n", 4, why, sizeof why));
    EXPECT_EQ(Text("a.log"), "one\ntwo\n");  // flushed: another reader sees it at once
    EXPECT_STREQ(why, "untouched");
    EXPECT_TRUE(FileClose(f, why, sizeof why));
}

// A full disk at the second write: the first line stays, the call says why,
// and every other file is written as before.
TEST_F(FileWritesTest, AFaultFailsOnlyItsFileAndKeepsWhatWasWritten) {
    FILE *f = Create("full.log");
    FILE *other = Create("other.log");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(other, nullptr);
    gFaultyFile = f;
    gCallsBeforeFault = 1;
    PlatformSetFileFault(&kFullDisk);
    char why[128] = "";
    EXPECT_TRUE(FileAppend(f, "kept\n", 5, why, sizeof why));
    EXPECT_FALSE(FileAppend(f, "lost\n", 5, why, sizeof why));
    EXPECT_STREQ(why, strerror(ENOSPC));
    EXPECT_TRUE(FileAppend(other, "fine\n", 5, why, sizeof why));
    EXPECT_FALSE(FileClose(f, why, sizeof why));  // closed all the same
    EXPECT_STREQ(why, strerror(ENOSPC));
    EXPECT_TRUE(FileClose(other, why, sizeof why));
    PlatformSetFileFault(nullptr);
    EXPECT_EQ(Text("full.log"), "kept\n");
    EXPECT_EQ(Text("other.log"), "fine\n");
}

#ifndef _WIN32
// /dev/full is what a full disk looks like to a program: the buffer takes
// the bytes, the flush fails.
TEST_F(FileWritesTest, TheSystemsFullDevice) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    FILE *f = fopen("/dev/full", "w");
    ASSERT_NE(f, nullptr);
    char why[128] = "";
    EXPECT_FALSE(FileAppend(f, "x\n", 2, why, sizeof why));
    EXPECT_STREQ(why, strerror(ENOSPC));
    FileClose(f, why, sizeof why);
}
#endif

TEST_F(FileWritesTest, RenameNewNeverReplaces) {
    std::ofstream(Path("from.log")) << "earlier\n";
    std::ofstream(Path("taken.log")) << "someone else's\n";
    bool existed = false;
    EXPECT_FALSE(FileRenameNew(Path("from.log").c_str(), Path("taken.log").c_str(), &existed));
    EXPECT_TRUE(existed);
    EXPECT_EQ(Text("taken.log"), "someone else's\n");
    EXPECT_EQ(Text("from.log"), "earlier\n");
    EXPECT_TRUE(FileRenameNew(Path("from.log").c_str(), Path("free.log").c_str(), &existed));
    EXPECT_FALSE(existed);
    EXPECT_EQ(Text("free.log"), "earlier\n");
    EXPECT_FALSE(FileExists(Path("from.log").c_str()));
    // A name that is not there cannot be moved, and that is not a taken name.
    EXPECT_FALSE(FileRenameNew(Path("gone.log").c_str(), Path("other.log").c_str(), &existed));
    EXPECT_FALSE(existed);
}

}  // namespace
