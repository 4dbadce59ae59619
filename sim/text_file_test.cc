// text_file_test.cc - whole text files replaced while another program reads them
#include "sim/text_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/system.h"

// Windows cannot replace a file that is open; the reader lets go a moment
// later, and the new text must then be there, not an error.
TEST(SimTextFile, AReaderHoldingTheFileDelaysTheWriteButDoesNotFailIt) {
    std::string dir = MakeTempFolder("kavel-sim-text");
    ASSERT_FALSE(dir.empty());
    std::string path = dir + "/control", error, text;
    ASSERT_TRUE(SimWriteTextFile(path, "old\n", &error)) << error;
    auto reader = std::make_unique<std::ifstream>(path);
    ASSERT_TRUE(reader->is_open());
    std::thread letGo([&reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        reader.reset();
    });
    EXPECT_TRUE(SimWriteTextFile(path, "new\n", &error)) << error;
    letGo.join();
    ASSERT_TRUE(SimReadTextFile(path, &text));
    EXPECT_EQ(text, "new\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    std::filesystem::remove_all(dir);
}
