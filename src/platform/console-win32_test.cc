// console-win32_test.cc - the console when standard input and output are pipes, not a console
#include "platform/console.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Standard input is a pipe holding the given bytes and then its end, and
// standard output a pipe whose bytes the test reads back: answers piped into
// kavel and its screen captured.
class PipedConsole : public ::testing::Test {
  protected:
    PipedConsole() {
        oldIn_ = GetStdHandle(STD_INPUT_HANDLE);
        oldOut_ = GetStdHandle(STD_OUTPUT_HANDLE);
        EXPECT_TRUE(CreatePipe(&outRead_, &outWrite_, nullptr, 1 << 16));
        SetStdHandle(STD_OUTPUT_HANDLE, outWrite_);
    }
    ~PipedConsole() override {
        SetStdHandle(STD_INPUT_HANDLE, oldIn_);
        SetStdHandle(STD_OUTPUT_HANDLE, oldOut_);
        if (inRead_) CloseHandle(inRead_);
        CloseHandle(outRead_);
        CloseHandle(outWrite_);
    }

    void Input(const std::string &bytes) {
        HANDLE write;
        ASSERT_TRUE(CreatePipe(&inRead_, &write, nullptr, 1 << 16));
        DWORD n = 0;
        ASSERT_TRUE(WriteFile(write, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
        CloseHandle(write);  // the end of input follows the bytes
        SetStdHandle(STD_INPUT_HANDLE, inRead_);
    }

    // Everything written to standard output so far.
    std::string Output() {
        std::string text;
        DWORD avail = 0;
        while (PeekNamedPipe(outRead_, nullptr, 0, nullptr, &avail, nullptr) && avail > 0) {
            char buf[512];
            DWORD n = 0;
            if (!ReadFile(outRead_, buf, avail < sizeof buf ? avail : sizeof buf, &n, nullptr)) break;
            text.append(buf, n);
        }
        return text;
    }

    std::string Line(int *length) {
        char buf[8];
        *length = ConsoleReadLine(buf, sizeof buf);
        return *length < 0 ? "(end)" : buf;
    }

  private:
    HANDLE oldIn_, oldOut_;
    HANDLE inRead_ = nullptr, outRead_ = nullptr, outWrite_ = nullptr;
};

TEST_F(PipedConsole, LinesFromAPipe) {
    Input("1\r\n2012\nHonda CR-V is long\r\nlast");
    const struct {
        const char *line;  // the line read, in buffers of 8 bytes
        int length;        // ConsoleReadLine's result
    } kLines[] = {
        {"1", 1},          // CR LF, the Windows line end
        {"2012", 4},       // LF alone
        {"Honda C", 7},    // cut to the buffer, the rest of the line discarded
        {"last", 4},       // the last line without its line end
        {"(end)", -1},     // then the end of input, every time it is asked
        {"(end)", -1},
    };
    for (const auto &expected : kLines) {
        int length = 0;
        EXPECT_EQ(Line(&length), expected.line);
        EXPECT_EQ(length, expected.length);
    }
}

TEST_F(PipedConsole, APipeHasNoKeysAndKeepsItsAnswers) {
    Input("y\nab\n");
    EXPECT_EQ(ConsoleKeyPending(), 0);
    ConsoleDiscardInput();  // piped answers are not typed ahead: they stay
    int length = 0;
    EXPECT_EQ(Line(&length), "y");
    EXPECT_EQ(ConsoleReadKey(), 'a');
    EXPECT_EQ(ConsoleReadKey(), 'b');
    EXPECT_EQ(ConsoleReadKey(), '\r');  // a line end reads as Enter
    EXPECT_EQ(ConsoleReadKey(), -1);
}

TEST_F(PipedConsole, ScreenOperationsOnAPipeWriteNothing) {
    ConsoleWrite("INFORMATION: before\n");
    ConsoleClearScreen(7);
    ConsoleSetAttribute(248);
    ConsoleSetCursor(5, 3);
    int column = -1, row = -1;
    EXPECT_FALSE(ConsoleGetCursor(&column, &row));
    ConsoleRestore();
    ConsoleWrite("INFORMATION: after\n");
    EXPECT_EQ(Output(), "INFORMATION: before\nINFORMATION: after\n");
}

}  // namespace
