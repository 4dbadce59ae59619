/*
 * Checks the log ring by what reaches the log file: with gLogBuffered on, Log fills the ring, and
 * WriteNewestLogEntry or DumpLogRing copies entries out. Each request must open its entry with
 * StartLogEntry before it logs. A dump empties the ring, while writing the newest entry leaves it
 * there for a later dump.
 */
#include "log/ring.h"

#include <string>

#include "log/log.h"
#include "tests/support/log_fixture.h"

namespace {

class LogRingTest : public LogTest {};

// One request's worth of traffic in buffered mode.
void Request(int n) {
    // Without a new entry first, the line would be added to the previous request's entry.
    StartLogEntry();
    Log(LOG_NETWORK, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "REQ %d\n", n);
}

TEST_F(LogRingTest, BufferedLinesStayOutOfTheFileUntilWritten) {
    gLogBuffered = 1;
    Request(1);
    Request(2);
    EXPECT_EQ(LogText(), "");
    WriteNewestLogEntry();
    EXPECT_EQ(LogText(), "+000000ms NETWORK: REQ 2\n");
}

TEST_F(LogRingTest, DumpWritesTheLastEightEntriesOldestFirstAndResets) {
    gLogBuffered = 1;
    for (int n = 1; n <= 20; n++) Request(n);
    DumpLogRing();
    std::string expected = "\n******** Buffer dump start (Failure detected) ********\n";
    // Nine slots are remembered but a dump takes at most eight, so 13 is the oldest of the 20
    // requests written.
    for (int n = 13; n <= 20; n++) expected += "+000000ms NETWORK: REQ " + std::to_string(n) + "\n";
    expected += "******** Buffer dump end (Failure detected) ********\n\n";
    EXPECT_EQ(LogText(), expected);
    // After the dump the ring is empty.
    size_t before = LogText().size();
    DumpLogRing();
    EXPECT_EQ(LogText().substr(before),
              "\n******** Buffer dump start (Failure detected) ********\n"
              "******** Buffer dump end (Failure detected) ********\n\n");
}

TEST_F(LogRingTest, EntriesThatWrapAroundTheBufferComeOutWhole) {
    gLogBuffered = 1;
    std::string line(1999, 'a');
    std::string big = line + "\n" + line + "\n" + line;  // one entry: three lines, 6000 bytes
    for (int n = 0; n < 5; n++) {  // 5 x 6000 bytes: wraps the 16384-byte buffer
        StartLogEntry();
        Log(LOG_PLAIN, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "%d%s\n", n, line.c_str());
        Log(LOG_PLAIN, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "%s\n", line.c_str());
        Log(LOG_PLAIN, SCREEN_OFF, LOGFILE_ON, PROMPT_NONE, "%s\n", line.c_str());
    }
    WriteNewestLogEntry();
    EXPECT_EQ(LogText(), "4" + big + "\n");
    size_t before = LogText().size();
    DumpLogRing();
    // Only the two newest entries fit in the buffer.
    std::string dumped = LogText().substr(before);
    EXPECT_NE(dumped.find("3" + big + "\n4" + big + "\n"), std::string::npos);
    // An entry is 6001 bytes with its digit and last line end: two make 12002, a third would make
    // 18003, over 16384.
    EXPECT_EQ(dumped.find("2" + big), std::string::npos);
}

}  // namespace
