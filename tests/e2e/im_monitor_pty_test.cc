// im_monitor_pty_test.cc - the I/M readiness monitor on a pseudo-terminal: pages, keys, colours, the exit summary
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_kavel.h"
#include "tests/support/vt_screen.h"

namespace {

using Lines = std::vector<std::string>;

constexpr int kRows = 40;  // room below the layout: nothing scrolls

VtScreen Shown(const PtyKavel &probe) {
    VtScreen screen(80, kRows);
    screen.Feed(probe.Screen());
    return screen;
}

// The cells' attribute from (x, y) on, `n` of them, when they are all alike; 0 otherwise.
uint8_t CellsAttribute(const VtScreen &s, int x, int y, int n) {
    for (int i = 1; i < n; i++)
        if (s.Attribute(x + i, y) != s.Attribute(x, y)) return 0;
    return s.Attribute(x, y);
}

// The log's lines without their "+000000ms " stamps.
Lines Unstamped(const std::string &text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.size() > 10 && line[0] == '+' && line.compare(7, 3, "ms ") == 0) line = line.substr(10);
        lines.push_back(line);
    }
    return lines;
}

// The last cells an ECU's details write (row 23's "Not Supported", from
// column 60), as the terminal's cursor address of row 24, column 61 has them.
const char *const kDetailsDrawn = "\x1b[24;61HNot Supported       ";

const char *const kColumnNumbers = " Page:  1    1        2        3        4        5        6        7        8";

TEST(ImMonitorOnATerminal, PagesKeysColoursAndTheSummary) {
    PtyKavel probe(std::filesystem::temp_directory_path().string(), {}, MONITOR_PROBE_BINARY);
    // The first pass shows its Test Status, then counts the ECUs done, the
    // eighth column's last.
    ASSERT_TRUE(probe.Expect("Normal")) << probe.Screen();
    ASSERT_TRUE(probe.Expect("\x1b[4;77HDone")) << probe.Screen();
    VtScreen screen = Shown(probe);
    EXPECT_EQ(screen.Row(1), kColumnNumbers);
    // Nine ECUs on 29-bit CAN: the last column's id ends at the screen's edge.
    EXPECT_EQ(screen.Row(2), " ECU List:   18DAF110 18DAF111 18DAF112 18DAF113 18DAF114 18DAF115 18DAF116 F117");
    EXPECT_EQ(screen.Row(3), " ECU Status:          Done     Done     Done     Done     Done     Done     Done");
    EXPECT_EQ(screen.Row(8), " Catalyst Monitor        Incomplete");
    EXPECT_EQ(screen.Row(25), " Test Status: Normal");
    EXPECT_EQ(screen.Row(26), " Press ESC to exit, a number to change ECU display, or F to FAIL");
    EXPECT_EQ(CellsAttribute(screen, 13, 2, 8), 248);  // the selected ECU, highlighted
    EXPECT_EQ(CellsAttribute(screen, 25, 8, 13), 248); // "Incomplete", highlighted
    EXPECT_EQ(CellsAttribute(screen, 70, 6, 5), 248);  // OBDCOND has not advanced
    EXPECT_EQ(screen.Attribute(60, 11), 7);            // the baseline never is
    EXPECT_EQ(screen.Cursor(), std::make_pair(0, 27));

    probe.Send("2");
    ASSERT_TRUE(probe.Expect("18DAF111")) << probe.Screen();
    ASSERT_TRUE(probe.Expect(kDetailsDrawn)) << probe.Screen();
    screen = Shown(probe);
    EXPECT_EQ(CellsAttribute(screen, 22, 2, 8), 248);
    EXPECT_EQ(CellsAttribute(screen, 13, 2, 8), 7);
    EXPECT_EQ(screen.Row(6), " Oxygen Sensor Monitor   Not Supported  OBD Monitoring Conditions     No Support");
    EXPECT_EQ(screen.Row(8), " Catalyst Monitor        Not Supported");
    EXPECT_EQ(screen.Row(16), " Comp / Comp             Complete       AIR                 Not Supported");

    probe.Send("\x1b[5~");  // Page Up: the ninth ECU on page 2
    ASSERT_TRUE(probe.Expect("18DAF118")) << probe.Screen();
    ASSERT_TRUE(probe.Expect(kDetailsDrawn)) << probe.Screen();
    screen = Shown(probe);
    EXPECT_EQ(screen.Row(1), " Page:  2    1        2        3        4        5        6        7        8");
    EXPECT_EQ(screen.Row(2), " ECU List:   18DAF118");
    EXPECT_EQ(screen.Row(3), " ECU Status: Done");
    EXPECT_EQ(CellsAttribute(screen, 13, 2, 8), 248);

    probe.Send("\x1b[6~");  // Page Down: back to page 1, the first column selected
    ASSERT_TRUE(probe.Expect("F117")) << probe.Screen();
    ASSERT_TRUE(probe.Expect(kDetailsDrawn)) << probe.Screen();
    screen = Shown(probe);
    EXPECT_EQ(screen.Row(1), kColumnNumbers);
    EXPECT_EQ(screen.Row(3), " ECU Status:          Done     Done     Done     Done     Done     Done     Done");
    EXPECT_EQ(screen.Row(8), " Catalyst Monitor        Incomplete");

    probe.Send("\x1b");  // Escape alone
    ASSERT_TRUE(probe.Expect("RESULT 4\r\n")) << probe.Screen();  // INCOMPLETE
    ASSERT_TRUE(probe.Expect("DONE\r\n")) << probe.Screen();
    EXPECT_EQ(probe.Wait(), 0);
    screen = Shown(probe);
    EXPECT_EQ(screen.Row(27), "INFORMATION: Test 11 aborted by user");

    const Lines log = Unstamped(probe.File("monitor-probe.log"));
    auto at = std::find(log.begin(), log.end(), "INFORMATION: On exit from Test 11.2 the following were the conditions:");
    ASSERT_NE(at, log.end());
    const Lines summary(at, log.end());
    ASSERT_GE(summary.size(), 30u);
    EXPECT_EQ(summary[1], "INFORMATION: ECU ID: 18DAF110    Status:     ");
    EXPECT_EQ(summary[2], "INFORMATION: I/M STATUS");
    EXPECT_EQ(summary[5], "INFORMATION: Catalyst Monitor           Incomplete");
    EXPECT_EQ(summary[14], "INFORMATION: RATE BASED COUNTER         Initial     Current");
    EXPECT_EQ(summary[15], "INFORMATION: OBD Monitoring Conditions  100         100     ");
    EXPECT_EQ(summary[18], "INFORMATION: Catalyst B1                20   90     20   90  ");
    EXPECT_EQ(std::count(summary.begin(), summary.end(), "INFORMATION: I/M STATUS"), 9);
    EXPECT_EQ(std::count(summary.begin(), summary.end(),
                         "INFORMATION: No IUMPR data because SID $09 IPT (INF $08 or INF $0B) not supported."),
              8);
    EXPECT_NE(std::find(summary.begin(), summary.end(), "INFORMATION: ECU ID: 18DAF118    Status: Done"), summary.end());
}

}  // namespace
