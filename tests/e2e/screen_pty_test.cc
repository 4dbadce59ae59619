// screen_pty_test.cc - the monitors' screen primitives and key reads on a pseudo-terminal
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/pty_kavel.h"
#include "tests/support/vt_screen.h"

namespace {

std::string Blanks(size_t n) { return std::string(n, ' '); }

TEST(ScreenOnATerminal, ALayoutFieldsInPlaceColoursAndKeys) {
    PtyKavel probe(std::filesystem::temp_directory_path().string(), {}, SCREEN_PROBE_BINARY);
    // The probe asks the terminal where the cursor is; the terminal answers.
    // A key typed just before the answer must not be lost.
    ASSERT_TRUE(probe.Expect("\x1b[6n")) << probe.Screen();
    VtScreen screen;
    screen.Feed(probe.Screen());
    ASSERT_EQ(screen.Cursor(), std::make_pair(0, 7));  // below the layout, where its last item left it
    probe.Send("a\x1b[8;1R");
    ASSERT_TRUE(probe.Expect("READY\r\n")) << probe.Screen();

    screen = VtScreen();
    screen.Feed(probe.Screen());
    EXPECT_EQ(screen.CursorRequests(), 1);
    EXPECT_EQ(screen.Row(0), " kavel screen probe");
    EXPECT_EQ(screen.Row(1), "");
    // A field written twice shows the shorter value, its rest blanked; an item
    // drawn over a longer one leaves that one's tail.
    EXPECT_EQ(screen.Row(2), " Idle Timer:  30" + Blanks(14) + "overwrittenX");
    EXPECT_EQ(screen.Row(3), " Speed Timer: 1234");  // four digits in a field of width 2
    EXPECT_EQ(screen.Row(4), " ECU ID:" + Blanks(6) + "7E8" + Blanks(13) + "Disabled");
    EXPECT_EQ(screen.Row(5), " Test Status: FAILURE");
    EXPECT_EQ(screen.Row(6), "");  // the fields of no index wrote nothing
    EXPECT_EQ(screen.Row(7), "CURSOR 0,7");
    EXPECT_EQ(screen.Row(8), "READY");
    for (int x = 14; x < 21; x++) EXPECT_EQ(screen.Attribute(x, 5), 248) << x;  // the highlight
    EXPECT_EQ(screen.Attribute(13, 5), 7);
    EXPECT_EQ(screen.Attribute(21, 5), 7);
    for (int x = 30; x < 38; x++) EXPECT_EQ(screen.Attribute(x, 4), 12) << x;  // bright red on black
    EXPECT_EQ(screen.Attribute(1, 0), 7);   // light grey on black, the default
    EXPECT_EQ(screen.Attribute(79, 23), 7);  // the clearing's colour, everywhere

    // Keys as the terminal sends them, and the console's codes they read as.
    const struct {
        const char *typed;  // "" for the key typed ahead above
        const char *read;
    } kKeys[] = {
        {"", "KEY 61"},                  // 'a', kept while the cursor answer was awaited
        {"\x1b[5~", "KEY E0 49"},        // Page Up
        {"\x1b[6~", "KEY E0 51"},        // Page Down
        {"\x1b", "KEY 1B"},              // Escape alone
        {"\x1b[A", "KEY E0 48"},         // Up
        {"\x1bOA", "KEY E0 48"},         // Up, in the terminal's application mode
        {"\x1bOP", "KEY 00 3B"},         // F1
        {"\x1b[24~", "KEY E0 86"},       // F12
        {"\x1b[5;5~", "KEY 00 00"},      // Ctrl+Page Up: not a key kavel knows, and not Escape
        {"\x1bx", "KEY 00 00"},          // Alt+x: not Escape either
        {"\x1b\x1b[6~", "KEY 1B"},       // Escape, then Page Down at once: two keys
        {"", "KEY E0 51"},
        {"\r", "KEY 0D"},                // Enter
        {"\x7f", "KEY 08"},              // Backspace, as the console reports it
        {"q", "KEY 71"},
    };
    for (const auto &k : kKeys) {
        SCOPED_TRACE(k.read);
        probe.Send(k.typed);
        ASSERT_TRUE(probe.Expect(std::string(k.read) + "\r\n")) << probe.Screen();
    }
    ASSERT_TRUE(probe.Expect("DONE\r\n"));
    EXPECT_EQ(probe.Wait(), 0);
    // The terminal's colours are put back at the end.
    EXPECT_EQ(probe.Screen().substr(probe.Screen().size() - 4), "\x1b[0m");
}

}  // namespace
