// console-win32_test.cc - the console as pipes (answers piped in) and as a real console screen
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

// The screen operations on a real console: a screen buffer of the test's
// own, taller than any window, is standard output for the test. Without a
// console (CTest runs the tests with pipes) there is nothing to draw on; the
// terminal test of tools/windows-smoke.sh runs these in a terminal.
class ConsoleScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        buffer_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (buffer_ == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console to draw on";
        ASSERT_TRUE(SetConsoleScreenBufferSize(buffer_, COORD{kWidth, kHeight}));
        DWORD n = 0;
        FillConsoleOutputCharacterA(buffer_, '#', kWidth * kHeight, COORD{0, 0}, &n);
        FillConsoleOutputAttribute(buffer_, 0x1F, kWidth * kHeight, COORD{0, 0}, &n);
        SetConsoleCursorPosition(buffer_, COORD{7, 7});
        old_ = GetStdHandle(STD_OUTPUT_HANDLE);
        SetStdHandle(STD_OUTPUT_HANDLE, buffer_);
    }
    void TearDown() override {
        if (buffer_ == INVALID_HANDLE_VALUE) return;
        SetStdHandle(STD_OUTPUT_HANDLE, old_);
        CloseHandle(buffer_);
    }

    char Cell(SHORT x, SHORT y) {
        char c = 0;
        DWORD n = 0;
        ReadConsoleOutputCharacterA(buffer_, &c, 1, COORD{x, y}, &n);
        return c;
    }
    WORD Attribute(SHORT x, SHORT y) {
        WORD a = 0;
        DWORD n = 0;
        ReadConsoleOutputAttribute(buffer_, &a, 1, COORD{x, y}, &n);
        return a;
    }

    static constexpr SHORT kWidth = 80, kHeight = 300;
    HANDLE buffer_ = INVALID_HANDLE_VALUE;
    HANDLE old_ = nullptr;
};

TEST_F(ConsoleScreen, ClearingBlanksEveryCellOfTheBuffer) {
    ConsoleClearScreen(7);
    const COORD kCells[] = {
        {0, 0},                       // the first cell
        {kWidth - 1, kHeight - 1},    // the last, far below the window
        {40, 150},                    // one in between
    };
    for (COORD c : kCells) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
        EXPECT_EQ(Cell(c.X, c.Y), ' ');
        EXPECT_EQ(Attribute(c.X, c.Y), 7);
    }
    int column = -1, row = -1;
    ASSERT_TRUE(ConsoleGetCursor(&column, &row));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
    ConsoleWrite("x");
    EXPECT_EQ(Attribute(0, 0), 7);  // the default colour is also the current one
}

TEST_F(ConsoleScreen, TextGoesWhereTheCursorIsInTheCurrentColour) {
    ConsoleClearScreen(7);
    ConsoleSetCursor(10, 5);
    ConsoleSetAttribute(248);  // dark grey on bright white, the monitors' highlight
    ConsoleWrite("AB");
    ConsoleSetAttribute(7);
    ConsoleWrite("C");
    EXPECT_EQ(Cell(10, 5), 'A');
    EXPECT_EQ(Attribute(10, 5), 248);
    EXPECT_EQ(Cell(11, 5), 'B');
    EXPECT_EQ(Attribute(11, 5), 248);
    EXPECT_EQ(Cell(12, 5), 'C');
    EXPECT_EQ(Attribute(12, 5), 7);
    int column = -1, row = -1;
    ASSERT_TRUE(ConsoleGetCursor(&column, &row));
    EXPECT_EQ(column, 13);
    EXPECT_EQ(row, 5);
    ConsoleSetCursor(-1, 2);  // off the buffer: the cursor stays
    ASSERT_TRUE(ConsoleGetCursor(&column, &row));
    EXPECT_EQ(column, 13);
}

TEST_F(ConsoleScreen, TheSavedCursorCellComesBack) {
    ConsoleClearScreen(7);
    ConsoleSetCursor(0, 33);  // below a monitor's layout
    ConsoleSaveCursor();
    ConsoleSetCursor(73, 18);
    ConsoleWrite("Normal ");
    ConsoleRestoreCursor();
    int column = -1, row = -1;
    ASSERT_TRUE(ConsoleGetCursor(&column, &row));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 33);
    EXPECT_EQ(Cell(73, 18), 'N');
    EXPECT_EQ(Cell(78, 18), 'l');
}

}  // namespace
