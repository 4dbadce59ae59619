// screen_test.cc - the screen primitives on the scripted console's screen buffer
#include "console/screen.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>

#include "log/log.h"
#include "tests/support/log_fixture.h"

namespace {

using ScreenTest = LogTest;
using Cell = std::pair<int, int>;

TEST(ScreenColours, EachIndexHasItsAttribute) {
    const struct {
        int colour;
        uint8_t attribute;
    } kCases[] = {
        {0, 15},       // bright white on black
        {1, 12},       // bright red on black: a disabled readiness monitor
        {6, 11},       // bright cyan on black, the last of the black row
        {7, 136},      // dark grey on dark grey
        {8, 248},      // dark grey on bright white: the monitors' highlight
        {15, 255},     // bright white on bright white, the last index
        {16, 7},       // one past the table: the default, light grey on black
        {-1, 7},       // what the monitors pass to go back to the default
        {INT_MIN, 7},  // any other index
        {INT_MAX, 7},
    };
    for (const auto &c : kCases) EXPECT_EQ(TextColourAttribute(c.colour), c.attribute) << c.colour;
}

TEST_F(ScreenTest, SetTextColourColoursTheTextWrittenAfterIt) {
    const struct {
        int colour;
        uint8_t attribute;
    } kCases[] = {
        {COLOUR_HIGHLIGHT, 248},
        {16, 7},  // outside the table: light grey on black
        {COLOUR_DISABLED, 12},
        {COLOUR_DEFAULT, 7},
    };
    int x = 0;
    for (const auto &c : kCases) {
        SetTextColour(c.colour);
        Log(LOG_PLAIN, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "%s", "ab");
        EXPECT_EQ(console_.Attribute(x, 0), c.attribute) << c.colour;
        EXPECT_EQ(console_.Attribute(x + 1, 0), c.attribute) << c.colour;
        x += 2;
    }
    EXPECT_EQ(console_.Row(0), "abababab");
}

TEST_F(ScreenTest, ClearScreenBlanksTheWholeBufferInTheDefaultColour) {
    SetTextColour(COLOUR_HIGHLIGHT);
    // Enough lines to fill the buffer and scroll the first ones out of it.
    for (int i = 0; i < ScriptedConsole::kRows + 20; i++)
        Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "line %d of a long run\n", i);
    SetCursorPosition(40, 150);
    ClearScreen();
    for (int y = 0; y < ScriptedConsole::kRows; y++)
        for (int x = 0; x < ScriptedConsole::kColumns; x++) {
            ASSERT_EQ(console_.Cell(x, y), ' ') << x << "," << y;
            ASSERT_EQ(console_.Attribute(x, y), DEFAULT_TEXT_ATTRIBUTE) << x << "," << y;
        }
    EXPECT_EQ(console_.Cursor(), Cell(0, 0));
    EXPECT_EQ(console_.CurrentAttribute(), DEFAULT_TEXT_ATTRIBUTE);
}

// A layout as the monitors draw it: later items over earlier ones, and an
// empty last item that leaves the cursor below the display.
const ScreenText kLayout[] = {
    {"OBD Drive Cycle Status", 1, 13},
    {"BARO:    in Hg      AAT:     C (    F)", 38, 13},
    {" 30 Seconds Idle Timer:", 1, 15},
    {"300 Seconds at speeds > 25MPH/40KPH Timer:", 1, 16},
    {"300 Seconds at speeds > 1150  RPM  Timer:", 1, 16},  // drawn over the row before
    {"Press ESC to abort the Drive Cycle and fail the test", 1, 31},
    {"", 0, 32},
};
constexpr int kLayoutItems = sizeof kLayout / sizeof kLayout[0];

TEST_F(ScreenTest, ALayoutIsDrawnOnAClearScreenInOrder) {
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "before the monitor\n");
    ClearScreenAndDrawText(kLayout, kLayoutItems);
    EXPECT_EQ(console_.Row(0), "");  // the line before is gone
    EXPECT_EQ(console_.Row(13), " OBD Drive Cycle Status               BARO:    in Hg      AAT:     C (    F)");
    EXPECT_EQ(console_.Row(15), "  30 Seconds Idle Timer:");
    // The shorter text over the longer one leaves the longer one's tail.
    EXPECT_EQ(console_.Row(16), " 300 Seconds at speeds > 1150  RPM  Timer::");
    EXPECT_EQ(console_.Row(31), " Press ESC to abort the Drive Cycle and fail the test");
    EXPECT_EQ(console_.Cursor(), Cell(0, 32));
    // What Log prints while the screen is up lands below the layout.
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "Idle Time = 30;  Speed Time = 0;  Run Time = 31\n");
    EXPECT_EQ(console_.Row(32), "INFORMATION: Idle Time = 30;  Speed Time = 0;  Run Time = 31");
}

TEST_F(ScreenTest, DrawTextItemsClearsNothing) {
    ClearScreenAndDrawText(kLayout, kLayoutItems);
    const ScreenText extra[] = {{"- Cumulative fueled engine time", 1, 11}, {"", 0, 33}};
    DrawTextItems(extra, 2);
    EXPECT_EQ(console_.Row(11), " - Cumulative fueled engine time");
    EXPECT_EQ(console_.Row(15), "  30 Seconds Idle Timer:");
    EXPECT_EQ(console_.Cursor(), Cell(0, 33));
}

TEST_F(ScreenTest, AnEmptyLayoutOnlyClears) {
    Log(LOG_INFORMATION, SCREEN_ON, LOGFILE_OFF, PROMPT_NONE, "text\n");
    ClearScreenAndDrawText(kLayout, 0);
    EXPECT_EQ(console_.Row(0), "");
    EXPECT_EQ(console_.Cursor(), Cell(0, 0));
    ClearScreenAndDrawText(nullptr, 3);
    DrawTextItems(kLayout, -2);
    for (int y = 0; y < 40; y++) EXPECT_EQ(console_.Row(y), "") << y;
}

// The monitors' timer and ECU fields: 87 fields, as in the largest table.
struct Fields {
    ScreenField table[87];
    Fields() {
        for (int i = 0; i < 87; i++) table[i] = {static_cast<uint16_t>(18 + 7 * (i % 8)),
                                                 static_cast<uint16_t>(20 + i / 8), 5};
        table[0] = {26, 15, 5};   // the idle timer
        table[1] = {6, 20, 2};    // the page number: width 2
        table[2] = {73, 18, 7};   // the test status, near the right edge
        table[3] = {18, 20, 7};   // an ECU id
    }
};

TEST_F(ScreenTest, FieldWritersWriteInPlaceAndLeaveTheCursor) {
    Fields f;
    ClearScreenAndDrawText(kLayout, kLayoutItems);
    const struct {
        const char *what;
        void (*write)(const ScreenField *fields);
        int row;
        const char *text;  // the row afterwards
    } kCases[] = {
        {"a decimal value, padded to the width",
         [](const ScreenField *t) { PrintDecField(t, 87, 0, 12); }, 15, "  30 Seconds Idle Timer:  12"},
        {"a shorter value blanks the rest of the field",
         [](const ScreenField *t) {
             PrintDecField(t, 87, 0, 12345);
             PrintDecField(t, 87, 0, 7);
         },
         15, "  30 Seconds Idle Timer:  7"},
        {"a negative value", [](const ScreenField *t) { PrintDecField(t, 87, 0, -40); }, 15,
         "  30 Seconds Idle Timer:  -40"},
        {"four digits in a field of width 2 are written whole",
         [](const ScreenField *t) { PrintDecField(t, 87, 1, 1234); }, 20, "      1234"},
        {"hexadecimal: upper case, no prefix", [](const ScreenField *t) { PrintHexField(t, 87, 3, 0x7e8); }, 20,
         "      1234        7E8"},
        {"hexadecimal of a negative value is unsigned",
         [](const ScreenField *t) { PrintHexField(t, 87, 3, -1); }, 20, "      1234        FFFFFFFF"},
        {"index 87 of 87 fields changes nothing", [](const ScreenField *t) { PrintDecField(t, 87, 87, 99); }, 31,
         " Press ESC to abort the Drive Cycle and fail the test"},
        {"index -1 changes nothing", [](const ScreenField *t) { PrintTextField(t, 87, -1, "FAILURE"); }, 20,
         "      1234        FFFFFFFF"},
        {"a text", [](const ScreenField *t) { PrintTextField(t, 87, 2, "Normal"); }, 18,
         "                                                                         Normal"},
        {"control bytes in a text are shown, not obeyed",
         [](const ScreenField *t) { PrintTextField(t, 87, 3, "A\nB\x1b"); }, 20, "      1234        A\\x0AB\\x1B"},
        {"a null text blanks the field", [](const ScreenField *t) { PrintTextField(t, 87, 2, nullptr); }, 18, ""},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.what);
        c.write(f.table);
        EXPECT_EQ(console_.Row(c.row), c.text);
        EXPECT_EQ(console_.Cursor(), Cell(0, 32));  // where the layout left it
    }
    // Nothing but the fields changed: the rest of the layout is intact.
    EXPECT_EQ(console_.Row(13), " OBD Drive Cycle Status               BARO:    in Hg      AAT:     C (    F)");
    EXPECT_EQ(console_.Row(16), " 300 Seconds at speeds > 1150  RPM  Timer::");
    EXPECT_EQ(console_.Row(32), "");
}

TEST_F(ScreenTest, AFieldWithoutATableOrWithANegativeWidth) {
    ClearScreen();
    PrintDecField(nullptr, 5, 0, 1);
    const ScreenField odd[] = {{2, 1, -3}};
    PrintDecField(odd, 1, 0, 42);  // no padding, the value whole
    EXPECT_EQ(console_.Row(0), "");
    EXPECT_EQ(console_.Row(1), "  42");
}

TEST_F(ScreenTest, AHighlightedFieldIsColouredAcrossItsWidth) {
    const ScreenField status[] = {{73, 18, 7}};
    ClearScreen();
    SetCursorPosition(0, 33);
    SetTextColour(COLOUR_HIGHLIGHT);
    PrintTextField(status, 1, 0, "FAILURE");
    SetTextColour(COLOUR_DEFAULT);
    for (int x = 73; x < 80; x++) EXPECT_EQ(console_.Attribute(x, 18), 248) << x;
    EXPECT_EQ(console_.Attribute(72, 18), DEFAULT_TEXT_ATTRIBUTE);
    PrintTextField(status, 1, 0, "Normal");
    EXPECT_EQ(console_.Row(18).substr(73), "Normal");
    for (int x = 73; x < 80; x++) EXPECT_EQ(console_.Attribute(x, 18), DEFAULT_TEXT_ATTRIBUTE) << x;
    EXPECT_EQ(console_.Cursor(), Cell(0, 33));
    // The writer saves the cursor, moves, writes and puts it back, in that order.
    const std::vector<std::string> last(console_.Operations().end() - 4, console_.Operations().end());
    EXPECT_EQ(last, (std::vector<std::string>{"save cursor", "cursor 73,18", "text Normal ", "restore cursor"}));
}

TEST_F(ScreenTest, TheCursorCanBeReadAndPutBack) {
    ClearScreenAndDrawText(kLayout, kLayoutItems);
    int x = -1, y = -1;
    ASSERT_TRUE(GetCursorPosition(&x, &y));
    EXPECT_EQ(Cell(x, y), Cell(0, 32));
    const ScreenText extra[] = {{"Initial FEOCNTR:", 1, 28}};
    DrawTextItems(extra, 1);
    SetCursorPosition(x, y);
    EXPECT_EQ(console_.Cursor(), Cell(0, 32));
    SetCursorPosition(-1, 5);  // not a cell: the cursor stays
    EXPECT_EQ(console_.Cursor(), Cell(0, 32));
}

}  // namespace
